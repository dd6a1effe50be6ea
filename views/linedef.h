// One line drawn by a connection area: two end points, a colour, a width in
// pixels and a pen style (Qt::PenStyle values: 1 solid, 2 dashed).
#pragma once

#include <QColor>
#include <QPoint>

class LineDef {
public:
    LineDef() = default;
    LineDef(const QPoint& start, const QPoint& end, const QColor& color, int width, int penStyle);
    LineDef(const LineDef& other) = default;
    LineDef& operator=(const LineDef& other) = default;
    virtual ~LineDef();

    bool operator==(const LineDef& other) const;
    bool operator!=(const LineDef& other) const { return !(*this == other); }

    QPoint start;
    QPoint end;
    QColor color = Qt::black;
    int width = 1;
    int penStyle = 1;
};
