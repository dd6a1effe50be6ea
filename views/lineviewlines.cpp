// The connection lines of the line view, computed from the model.
#include "views/lineview.h"

#include "model/virtualswitch.h"
#include "views/connectionarea.h"

namespace {

// End point on the vertical centre of a row, at its left or right edge, in
// screen coordinates.
QPoint RowEdge(const QWidget* row, bool rightEdge)
{
    const QRect r = row->rect();
    return row->mapToGlobal(QPoint(rightEdge ? r.right() : r.left(), r.center().y()));
}

} // namespace

void LineView::recalculateAndRedraw()
{
    if (!m_switch)
        return;
    ++m_redrawCount;
    for (ConnectionArea* area : {m_firstArea, m_secondArea}) {
        if (area)
            area->clearLines();
    }

    // Which area and which rows a connection uses come from the rows built,
    // not from today's counts: the view keeps its rows when the unit's size
    // changes.
    const int outputs = numOutputs();
    auto addLines = [&](CT type) {
        for (int o = 1; o <= outputs; ++o) {
            const int c = m_switch->GetConnectedInputNumber(o, type);
            if (c < 1 || c > m_inputRows.size() || o > m_outputRows.size())
                continue;
            const bool inFirst = c <= m_leftInputRows;
            ConnectionArea* area = inFirst ? m_firstArea : m_secondArea;
            if (!area)
                continue;
            // The first area lies right of its inputs and left of the
            // outputs; the second the other way round.
            QPoint start = RowEdge(m_inputRows.at(c - 1), inFirst);
            QPoint end = RowEdge(m_outputRows.at(o - 1), !inFirst);
            const QColor color = lineColor(o);
            if (type == CT::Kvm) {
                area->addLine(LineDef(start, end, color, 2, Qt::SolidLine));
            } else {
                // Two thin dashed lines read as one dashed line two pixels
                // thick, just above the KVM line.
                const QPoint up5(0, 5), up6(0, 6);
                area->addLine(LineDef(start - up5, end - up5, color, 1, Qt::DashLine));
                area->addLine(LineDef(start - up6, end - up6, color, 1, Qt::DashLine));
            }
        }
    };
    if (m_switch->SupportsKVMSwitching())
        addLines(CT::Kvm);
    if (m_switch->SupportsAudioSwitching())
        addLines(CT::Audio);

    for (ConnectionArea* area : {m_firstArea, m_secondArea}) {
        if (area)
            area->update();
    }
}
