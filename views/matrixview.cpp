// Construction, drawing, redraw ticks and the mouse-tracking highlight of
// the matrix view. Clicks and menus are in matrixviewmenus.cpp.
#include "views/matrixview.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include "model/settingshandler.h"
#include "model/virtualswitch.h"
#include "views/matrixlayout.h"

namespace {

const char kSettingsRoot[] = "/Quenlor/Pellor2K";

const QColor kNumberFill(192, 192, 192);

// A 1-pixel outline drawn with this rectangle covers exactly the pixels of
// the given box: Qt draws a rectangle's outline one pixel wider and taller.
QRect OutlineOf(const QRect& box)
{
    return box.adjusted(0, 0, -1, -1);
}

void DrawPicture(QPainter& painter, const QRect& box, const QPixmap* picture)
{
    if (picture && !picture->isNull())
        painter.drawPixmap(box, *picture);
}

// One port's header: its picture in a 1-pixel frame and its number in a
// rounded grey box. Inputs head the columns, outputs the rows.
void DrawPortHeader(QPainter& painter, const QRect& pictureBox, const QPixmap* picture,
                    const QRect& numberBox, const QFont& numberFont, int number)
{
    DrawPicture(painter, pictureBox, picture);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(OutlineOf(pictureBox));

    painter.setBrush(kNumberFill);
    painter.drawRoundedRect(OutlineOf(numberBox), 20, 20, Qt::RelativeSize);
    painter.setFont(numberFont);
    painter.drawText(numberBox, Qt::AlignCenter, QString::number(number));
}

}  // namespace

bool MatrixView::highlightMouse = true;
bool MatrixView::leftClickConnectsToAll = false;

MatrixView::MatrixView(VirtualSwitch* vswitch, QWidget* parent, const char* name,
                       Qt::WindowFlags flags)
    : CommonView(vswitch, parent, name, flags)
{
    options = new SettingsHandler(nullptr, "settingshandler");
    if (!m_switch)
        return;

    setToolTip(QStringLiteral("Click a square in the matrix to make a connection."));
    setMouseTracking(true);
    // Every pixel comes from the clean picture; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Right clicks open the port menus on release, from mouseReleaseEvent.
    setContextMenuPolicy(Qt::PreventContextMenu);

    layout = new MatrixLayout;
    const int inputs = numInputs();
    const int outputs = numOutputs();
    const double factor = MatrixLayout::ScaleForDesktop(desktopWidth(), inputs);
    if (factor != 1.0)
        layout->Scale(factor);
    layout->Compute(outputs, inputs);
    applyFixedSize();

    options->Init(SettingsHandler::Windows, kSettingsRoot);
    highlightMouse = options->GetMatrixViewHighlightMouse();
    leftClickConnectsToAll = options->GetMatrixViewLeftClickConnectToAll();

    startRedrawTimer(QStringLiteral("update timer"));
    highlightApproved = false;
    // Highlighting starts once the event loop has run after construction.
    QTimer::singleShot(0, this, &MatrixView::approveHighlighting);
}

MatrixView::~MatrixView()
{
    delete layout;
    delete options;
    delete cleanImage;
}

void MatrixView::applyFixedSize()
{
    const QSize size = layout->TotalRect(numOutputs(), numInputs()).size();
    setFixedSize(size);
    resize(size);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateGeometry();
}

void MatrixView::setRequireUpdate()
{
    markRedrawDue();
}

void MatrixView::considerUpdating()
{
    if (!takeRedrawDue())
        return;
    recalculateAndRedraw();
    wipeHighlight();
}

void MatrixView::approveHighlighting()
{
    highlightApproved = true;
}

void MatrixView::toggleHighlight()
{
    options->ToggleMatrixViewHighlightMouse();
    highlightMouse = options->GetMatrixViewHighlightMouse();
}

void MatrixView::toggleInputLeftClickMeansConnectToAll()
{
    options->ToggleMatrixViewLeftClickConnectToAll();
    leftClickConnectsToAll = options->GetMatrixViewLeftClickConnectToAll();
}

void MatrixView::VolumeMuteControlForInput() {}

void MatrixView::VolumeMuteControlForOutput() {}

void MatrixView::handleChangedInputPortName(int)
{
    recalculateAndRedraw();
    wipeHighlight();
}

void MatrixView::handleChangedOutputPortName(int)
{
    recalculateAndRedraw();
    wipeHighlight();
}

// --- drawing ----------------------------------------------------------------

void MatrixView::recalculateAndRedraw()
{
    if (!layout || !m_switch)
        return;
    const int inputs = numInputs();
    const int outputs = numOutputs();
    applyFixedSize();

    delete cleanImage;
    cleanImage = new QPixmap(layout->TotalRect(outputs, inputs).size());
    QPainter painter(cleanImage);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(cleanImage->rect(), backgroundColor());

    const QPen frame(Qt::black, 1, Qt::SolidLine);
    painter.setPen(frame);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(OutlineOf(layout->GridAreaRect(outputs, inputs)));

    for (int c = 1; c <= inputs; ++c)
        DrawPortHeader(painter, layout->InputPictureRect(c), inputPixmap,
                       layout->InputNumberRect(c), layout->InputNumberFont(), c);

    for (int r = 1; r <= outputs; ++r) {
        DrawPortHeader(painter, layout->OutputPictureRect(r), outputPixmap,
                       layout->OutputNumberRect(r), layout->OutputNumberFont(), r);

        if (const OutputPortEntry* port = m_switch->GetOutputPort(r)) {
            painter.setFont(layout->OutputNameFont());
            painter.drawText(layout->OutputNameRect(r), Qt::AlignLeft | Qt::AlignTop,
                             port->GetName());
        }
    }

    for (int c = 1; c <= inputs; ++c)
        for (int r = 1; r <= outputs; ++r)
            drawCell(painter, r, c);

    // The titles stand in empty background; with a wide font they may run
    // past their boxes rather than lose letters.
    painter.setPen(frame);
    painter.setFont(layout->OutputsTitleFont());
    painter.drawText(layout->OutputsTitleRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
                     m_switch->GetOutputsLabel(true));
    painter.setFont(layout->InputsTitleFont());
    painter.drawText(layout->InputsTitleRect(), Qt::AlignRight | Qt::AlignTop | Qt::TextDontClip,
                     m_switch->GetInputsLabel(true));
}

void MatrixView::drawCell(QPainter& painter, int r, int c)
{
    const QRect cell = layout->CellRect(r, c);
    const bool kvmSwitching = m_switch->SupportsKVMSwitching();
    const bool audioSwitching = m_switch->SupportsAudioSwitching();
    const bool k = m_switch->IsConnected(r, c, CT::Kvm);
    const bool a = m_switch->IsConnected(r, c, CT::Audio);

    // A connection fills the cell in the row's colour, with the picture of
    // its kind on top; only the kinds the unit switches count.
    bool connected = false;
    const QPixmap* picture = nullptr;
    if (kvmSwitching && audioSwitching) {
        connected = k || a;
        picture = k && a ? connectBothPixmap : a ? connectAudioPixmap : connectKvmPixmap;
    } else if (audioSwitching) {
        connected = a;
        picture = connectAudioPixmap;
    } else if (kvmSwitching) {
        connected = k;
        picture = connectKvmPixmap;
    }

    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    painter.setBrush(connected ? lineColor(r) : QColor(Qt::white));
    painter.drawRect(OutlineOf(cell));
    if (connected)
        DrawPicture(painter, cell, picture);
}

void MatrixView::paintEvent(QPaintEvent*)
{
    if (!cleanImage)
        recalculateAndRedraw();
    if (!cleanImage)
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, *cleanImage);
    if (!highlightShown || !layout)
        return;

    // The runs of cells from the first input to the pointer's cell along its
    // row and from the first output down its column, in the row's colour.
    const QPoint p = highlightPoint;
    const int row = rowAt(p);
    const int column = columnAt(p);
    painter.setPen(QPen(lineColor(row), 2, Qt::SolidLine));
    painter.setBrush(Qt::NoBrush);
    if (row) {
        for (int c = 1; c <= numInputs(); ++c)
            if (layout->CellOutlineRect(row, c).left() < p.x())
                painter.drawRect(OutlineOf(layout->CellRect(row, c)));
    }
    if (column) {
        for (int o = 1; o <= numOutputs(); ++o)
            if (layout->CellOutlineRect(o, column).top() < p.y())
                painter.drawRect(OutlineOf(layout->CellRect(o, column)));
    }
}

// --- highlight ----------------------------------------------------------------

void MatrixView::wipeHighlight()
{
    highlightShown = false;
    update();
}

void MatrixView::enterEvent(QEnterEvent*)
{
    wipeHighlight();
}

void MatrixView::leaveEvent(QEvent*)
{
    wipeHighlight();
}

void MatrixView::mouseMoveEvent(QMouseEvent* event)
{
    if (!layout)
        return;
    const QPoint p = event->position().toPoint();
    if (!sameCell(lastMousePosition, p) && highlightMouse)
        highlightAt(p);
    lastMousePosition = p;
}

void MatrixView::highlightIcons()
{
    if (highlightApproved && layout)
        highlightAt(mapFromGlobal(QCursor::pos()));
}

// The outlines themselves are drawn by paintEvent, on top of the clean
// picture; here the view only notes where they belong.
void MatrixView::highlightAt(const QPoint& p)
{
    if (!highlightApproved || !layout)
        return;
    const int outputs = numOutputs();
    const int inputs = numInputs();
    highlightShown = layout->GridAreaRect(outputs, inputs).contains(p)
                     && layout->InnerGridRect(outputs, inputs).contains(p);
    highlightPoint = p;
    update();
}

bool MatrixView::sameCell(const QPoint& p, const QPoint& q) const
{
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    hitCell(p, r1, c1);
    hitCell(q, r2, c2);
    return r1 == r2 && c1 == c2;
}

int MatrixView::rowAt(const QPoint& p) const
{
    const QPoint probe(layout->OutputPictureRect(1).left() + 1, p.y());
    for (int r = 1; r <= numOutputs(); ++r)
        if (layout->OutputPictureOutlineRect(r).contains(probe))
            return r;
    return 0;
}

int MatrixView::columnAt(const QPoint& p) const
{
    const QPoint probe(p.x(), layout->InputPictureRect(1).top() + 1);
    for (int c = 1; c <= numInputs(); ++c)
        if (layout->InputPictureOutlineRect(c).contains(probe))
            return c;
    return 0;
}
