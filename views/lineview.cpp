/*
 * Builds the line view of a switch: one or two input panels and one output panel of port rows,
 * with a connection area between each input panel and the output panel. Each row holds two or
 * three tiles chosen by a row code. The tiles of input and output rows send drops and right clicks
 * to the view's slots. A port name change relabels one row, and a size or validity change points
 * every tile at the port of its number again. Redraws go through the shared redraw record:
 * setRequireUpdate marks one as due, and considerUpdating on the tick runs recalculateAndRedraw
 * once.
 */
#include "views/lineview.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include "model/port.h"
#include "model/virtualswitch.h"
#include "views/connectionarea.h"
#include "views/viewicon.h"

namespace {

// Fill of every port row, applied through its palette.
const QColor RowBackground(237, 234, 227);

// Tile modes of a row, left to right, by row code.
QList<ViewIconModeFlags> TileModesForCode(int code)
{
    enum { Pic = ViewIcon::ModePicture, Name = ViewIcon::ModeName, Num = ViewIcon::ModeNumber,
           NumName = ViewIcon::ModeNumber | ViewIcon::ModeName };
    // Codes 0..7 give two tiles and codes 8..15 give three. Code 14, like any code outside 0..15,
    // takes the default of number, name and picture. The left input panel is built with code 1
    // (numbered name, then picture); the output panel and the right input panel use code 5
    // (picture, then numbered name).
    switch (code) {
    case 0: return {Name, Pic};
    case 1: return {NumName, Pic};
    case 2: return {Name, Num};
    case 3: return {NumName, Num};
    case 4: return {Pic, Name};
    case 5: return {Pic, NumName};
    case 6: return {Num, Name};
    case 7: return {Num, NumName};
    case 8: return {Pic, Name, Pic};
    case 9: return {Pic, NumName, Pic};
    case 10: return {Num, Name, Num};
    case 11: return {Num, NumName, Num};
    case 12: return {Pic, Name, Num};
    case 13: return {Pic, NumName, Num};
    case 15: return {Num, NumName, Pic};
    default: return {Num, Name, Pic};
    }
}

void SetBackground(QWidget* widget, const QColor& color)
{
    // A palette built from one colour, together with auto-fill, paints that colour behind the
    // widget's children.
    widget->setPalette(QPalette(color));
    widget->setAutoFillBackground(true);
}

} // namespace

LineView::LineView(VirtualSwitch* vswitch, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : CommonView(vswitch, parent, name, flags)
{
    RegisterCTMetaType();
    // Without a switch the view stays bare: it gets no tick, no layout and no connections.
    if (!m_switch)
        return;

    setToolTip(QStringLiteral("Drag and drop ports to make connections."));

    // The tick must exist before any resize or switch signal reaches setRequireUpdate, since
    // markRedrawDue does nothing without it.
    startRedrawTimer(QStringLiteral("lineview update timer"));

    SetBackground(this, backgroundColor());

    const int inputs = numInputs();
    const int outputs = numOutputs();
    // Splits more than eight inputs in two. For example, 16 inputs become 1-8 and 9-16, and 9
    // inputs become 1-4 and 5-9.
    const int half = inputs / 2;

    // Small desktops get a smaller font and narrower areas. Only exactly
    // 800 pixels counts as the middle size.
    QFont viewFont = font();
    viewFont.setFamily(fontFamily());
    viewFont.setStyleHint(QFont::TypeWriter);
    viewFont.setFixedPitch(true);
    // A scale of 0.8 gives 80, 0.66 gives 66 and 1.0 gives 100. Only 66 is below 80, so only the
    // smallest desktops get the 8-point font.
    m_scalePercent = qRound(100 * desktopScaleFor(desktopWidth()));
    viewFont.setPointSize(m_scalePercent < 80 ? 8 : 10);
    setFont(viewFont);

    const QString inputsLabel = m_switch->GetInputsLabel(true);
    const QString outputsLabel = m_switch->GetOutputsLabel(true);

    m_mainLayout = new QHBoxLayout(this);
    m_mainLayout->setContentsMargins(10, 10, 10, 10);
    m_mainLayout->setSpacing(0);

    // Up to eight inputs fit in one column left of the outputs. With more, the inputs are split
    // across panels on both sides of the output panel, each with its own area.
    if (inputs <= 8) {
        m_leftInputPanel = createInputPanel(
            this, QStringLiteral("%1 1-%2").arg(inputsLabel).arg(inputs), 1, inputs, 1);
        // m_inputRows is still empty here, so its size is the number of rows in the left panel.
        // The right panel appends its rows after these.
        m_leftInputRows = m_inputRows.size();
        m_outputPanel = createOutputPanel(this, outputsLabel, 1, outputs, 5);
        m_firstArea = new ConnectionArea(this, "connection area");
        // The scale percent doubles as the area's least width in pixels: 100, 80 or 66.
        m_firstArea->setMinimumWidth(m_scalePercent);
        m_mainLayout->setObjectName(QStringLiteral("main line view layout when there is 2 panels"));
        m_mainLayout->addWidget(m_leftInputPanel);
        m_mainLayout->addWidget(m_firstArea);
        m_mainLayout->addWidget(m_outputPanel);
    } else {
        m_leftInputPanel = createInputPanel(
            this, QStringLiteral("%1 1-%2").arg(inputsLabel).arg(half), 1, half, 1);
        m_leftInputRows = m_inputRows.size();
        m_outputPanel = createOutputPanel(this, outputsLabel, 1, outputs, 5);
        m_rightInputPanel = createInputPanel(
            this, QStringLiteral("%1 %2-%3").arg(inputsLabel).arg(half + 1).arg(inputs),
            half + 1, inputs, 5);
        m_firstArea = new ConnectionArea(this, "connection area");
        m_firstArea->setMinimumWidth(m_scalePercent);
        m_secondArea = new ConnectionArea(this, "connection area");
        m_secondArea->setMinimumWidth(m_scalePercent);
        m_mainLayout->setObjectName(QStringLiteral("main line view layout when there is 3 panels"));
        m_mainLayout->addWidget(m_leftInputPanel);
        m_mainLayout->addWidget(m_firstArea);
        m_mainLayout->addWidget(m_outputPanel);
        m_mainLayout->addWidget(m_secondArea);
        m_mainLayout->addWidget(m_rightInputPanel);
    }

    // The first computation of the lines runs from the event loop, after the constructor has
    // returned.
    QTimer::singleShot(0, this, &LineView::recalculateAndRedraw);

    // Only the row with that number is relabelled; resetRow ignores numbers outside the rows
    // built.
    connect(m_switch, &VirtualSwitch::ChangedInputPortName, this,
            &LineView::handleChangedInputPortName);
    connect(m_switch, &VirtualSwitch::ChangedOutputPortName, this,
            &LineView::handleChangedOutputPortName);
    // The view keeps its rows for the life of the switch, but a new size
    // (announced by size, or by validity when the ports are dropped) frees
    // the ports its tiles show.
    connect(m_switch, &VirtualSwitch::ChangedSize, this, &LineView::portsRebuilt);
    connect(m_switch, &VirtualSwitch::ChangedValidity, this, &LineView::portsRebuilt);
}

// The rows and tiles are children of the view; the row lists only refer to them.
LineView::~LineView() = default;

QFrame* LineView::createInputPanel(QWidget* parent, const QString& title, int first, int last,
                                   int code)
{
    return createPanel(parent, title, first, last, code, true);
}

QFrame* LineView::createOutputPanel(QWidget* parent, const QString& title, int first, int last,
                                    int code)
{
    return createPanel(parent, title, first, last, code, false);
}

QFrame* LineView::createPanel(QWidget* parent, const QString& title, int first, int last,
                              int code, bool inputs)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(QStringLiteral("panel"));
    panel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);

    auto* panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(3);
    // Input and output panels differ only in their object names, the kind of port they show and
    // the row list they fill.
    panelLayout->setObjectName(inputs ? QStringLiteral("input panel vlayout")
                                      : QStringLiteral("output panel layout"));

    auto* titleHolder = new QWidget(panel);
    titleHolder->setObjectName(inputs ? QStringLiteral("holder for the title")
                                      : QStringLiteral("title holder"));
    auto* iconHolder = new QWidget(panel);
    iconHolder->setObjectName(inputs ? QStringLiteral("holder for the icons")
                                     : QStringLiteral("icon holder"));
    auto* titleLayout = new QVBoxLayout(titleHolder);
    titleLayout->setContentsMargins(0, 0, 0, 0);
    titleLayout->setSpacing(0);
    titleLayout->setObjectName(inputs ? QStringLiteral("vlayout for the titleholder")
                                      : QStringLiteral("vlayout for title holder"));
    auto* iconLayout = new QVBoxLayout(iconHolder);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->setSpacing(5);
    iconLayout->setObjectName(inputs ? QStringLiteral("vlayout for the iconholder")
                                     : QStringLiteral("vlayout for icon holder"));
    panelLayout->addWidget(titleHolder);
    panelLayout->addWidget(iconHolder);

    auto* titleLabel = new QLabel(title, titleHolder);
    titleLabel->setObjectName(QStringLiteral("title label"));
    titleLabel->setAlignment(Qt::AlignCenter);
    QPalette titlePalette = titleLabel->palette();
    titlePalette.setColor(QPalette::WindowText, Qt::black);
    titleLabel->setPalette(titlePalette);
    QFont titleFont = font();
    titleFont.setBold(true);
    titleFont.setUnderline(true);
    titleFont.setPointSize(12);
    titleLabel->setFont(titleFont);
    titleLayout->addWidget(titleLabel);

    // Rows run from first to last, clamped to 1 and to the port count. For example, first 5 and
    // last 12 with 9 inputs build rows 5 to 9.
    const int count = inputs ? numInputs() : numOutputs();
    // A missing class-wide picture gives the tiles an empty pixmap.
    const QPixmap picture = inputs ? (inputPixmap ? *inputPixmap : QPixmap())
                                   : (outputPixmap ? *outputPixmap : QPixmap());
    // Rows are appended in port order, so row k holds port k+1 across both input panels.
    QList<QWidget*>& rows = inputs ? m_inputRows : m_outputRows;
    for (int n = std::max(first, 1); n <= std::min(last, count); ++n) {
        Port* port = inputs ? static_cast<Port*>(m_switch->GetInputPort(n))
                            : static_cast<Port*>(m_switch->GetOutputPort(n));
        QFrame* row = createIconRow(iconHolder, port, picture, code);
        iconLayout->addWidget(row);
        rows.append(row);
    }

    // Keeps the rows packed at the top of a taller panel.
    panelLayout->addItem(
        new QSpacerItem(1, 1, QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding));
    return panel;
}

QFrame* LineView::createIconRow(QWidget* parent, Port* port, const QPixmap& picture, int code)
{
    // A null port gives a row with an empty name and type. Its tiles then match neither kind below
    // and get no connections.
    const QString numberedName = port ? port->GetNumberedName() : QString();
    auto* row = new QFrame(parent);
    row->setObjectName(QStringLiteral("%1 Row").arg(numberedName));
    row->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(2, 2, 2, 2);
    rowLayout->setSpacing(0);
    rowLayout->setObjectName(QStringLiteral("viewicon row hlayout"));
    row->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    row->setLineWidth(1);
    SetBackground(row, RowBackground);

    const QString typeName = port ? port->GetTypeName() : QString();
    // The kind of port is read from its type name; a type name containing both words counts as an
    // output.
    const bool isOutput = typeName.contains(QLatin1String("Output"));
    const bool isInput = typeName.contains(QLatin1String("Input"));
    // Every tile of the row gets the row's numbered name, as Latin-1, for its object name.
    const QByteArray tileName = numberedName.toLatin1();
    for (ViewIconModeFlags mode : TileModesForCode(code)) {
        // The tiles are children of the row and live exactly as long as it does.
        auto* tile = new ViewIcon(port, mode, picture, row, tileName.constData());
        if (isOutput) {
            connect(tile, &ViewIcon::linkObjects, this, &LineView::slotDNDConnection);
            connect(tile, &ViewIcon::outputRightClicked, this, &LineView::outputRightClicked);
        } else if (isInput) {
            connect(tile, &ViewIcon::linkObjects, this, &LineView::slotDNDConnection);
            connect(tile, &ViewIcon::inputRightClicked, this, &LineView::inputRightClicked);
        }
        rowLayout->addWidget(tile);
    }
    return row;
}

void LineView::VolumeMuteControlForOutput() {}

void LineView::VolumeMuteControlForInput() {}

void LineView::setRequireUpdate()
{
    // Records the redraw and pushes the tick back, so a burst of changes leads to one
    // recalculation.
    markRedrawDue();
}

void LineView::considerUpdating()
{
    // Only a recorded redraw recomputes the lines, and the record is cleared in the same step.
    if (takeRedrawDue())
        recalculateAndRedraw();
}

void LineView::paintEvent(QPaintEvent*)
{
    // Nothing of its own: the palette fills the background.
}

void LineView::resizeEvent(QResizeEvent* event)
{
    CommonView::resizeEvent(event);
    // The lines hold end points of the rows as they stood; rows that moved
    // need the lines computed again.
    setRequireUpdate();
}

void LineView::resetRow(const QList<QWidget*>& rows, int number)
{
    // Numbers are 1-based: 0, negative numbers and numbers beyond the rows built are ignored.
    if (number < 1 || number > rows.size())
        return;
    // Direct children only: the row's own tiles, not any widgets inside them.
    const auto tiles = rows.at(number - 1)->findChildren<ViewIcon*>(QString(),
                                                                      Qt::FindDirectChildrenOnly);
    for (ViewIcon* tile : tiles)
        tile->resetLabel();
}

void LineView::handleChangedInputPortName(int input)
{
    resetRow(m_inputRows, input);
}

void LineView::handleChangedOutputPortName(int output)
{
    resetRow(m_outputRows, output);
}

void LineView::portsRebuilt()
{
    // The switch has freed the ports the tiles show: point every tile at the
    // port of its number now, or at none when the port is gone.
    auto repoint = [](const QList<QWidget*>& rows, auto portOf) {
        // No rows are added or removed here, so a switch that grew keeps the row count it had when
        // the view was built.
        for (int k = 0; k < rows.size(); ++k) {
            Port* port = portOf(k + 1);
            const auto tiles = rows.at(k)->findChildren<ViewIcon*>(QString(),
                                                                    Qt::FindDirectChildrenOnly);
            for (ViewIcon* tile : tiles)
                tile->setPort(port);
        }
    };
    // Inputs and outputs are repointed the same way; only the port lookup differs.
    repoint(m_inputRows, [this](int n) { return static_cast<Port*>(m_switch->GetInputPort(n)); });
    repoint(m_outputRows, [this](int n) { return static_cast<Port*>(m_switch->GetOutputPort(n)); });
}
