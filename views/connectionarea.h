// The drawing area between two port panels of the line view: it holds the
// connection lines in its own coordinates and paints them in order.
#pragma once

#include <QFrame>
#include <QList>

#include "views/linedef.h"

class ConnectionArea : public QFrame {
    Q_OBJECT
public:
    explicit ConnectionArea(QWidget* parent = nullptr, const char* name = nullptr);

    // Empties the list and erases the area on its next paint.
    void clearLines();
    // Takes the end points in screen coordinates and keeps them in the
    // area's own, so the lines follow the area wherever the window goes.
    void addLine(const LineDef& line);
    // Appends the line as it is, in the area's own coordinates.
    void appendLine(const LineDef& line);
    // Removes every line that runs between exactly these two points.
    void removeLine(const QPoint& start, const QPoint& end);
    const QList<LineDef>& lines() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<LineDef> m_lines;
};
