/*
 * Constructs a line from its five fields and compares lines field by field, so two lines are equal
 * only when all five match.
 */
#include "views/linedef.h"

LineDef::LineDef(const QPoint& start, const QPoint& end, const QColor& color, int width,
                 int penStyle)
    : start(start), end(end), color(color), width(width), penStyle(penStyle)
{
}

LineDef::~LineDef() = default;

bool LineDef::operator==(const LineDef& other) const
{
    return start == other.start && end == other.end && color == other.color
        && width == other.width && penStyle == other.penStyle;
}
