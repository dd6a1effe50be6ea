/*
 * Keeps the area's lines as a list of LineDef values and paints them over the frame in list order.
 * addLine converts screen end points to the area's own coordinates, appendLine stores a line as
 * given, and removeLine and clearLines drop entries.
 */
#include "views/connectionarea.h"

#include <QPainter>
#include <QPen>

ConnectionArea::ConnectionArea(QWidget* parent, const char* name)
    : QFrame(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    clearLines();
}

void ConnectionArea::clearLines()
{
    m_lines.clear();
    update();
}

void ConnectionArea::addLine(const LineDef& line)
{
    LineDef local(line);
    local.start = mapFromGlobal(line.start);
    local.end = mapFromGlobal(line.end);
    m_lines.append(local);
}

void ConnectionArea::appendLine(const LineDef& line)
{
    m_lines.append(line);
}

void ConnectionArea::removeLine(const QPoint& start, const QPoint& end)
{
    // Only the end points are compared, so lines between the same two points go whatever their
    // colour, width or style.
    m_lines.removeIf([&](const LineDef& l) { return l.start == start && l.end == end; });
}

void ConnectionArea::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    for (const LineDef& line : m_lines) {
        // penStyle is cast straight to Qt::PenStyle.
        painter.setPen(QPen(line.color, line.width, Qt::PenStyle(line.penStyle)));
        painter.drawLine(line.start, line.end);
    }
}
