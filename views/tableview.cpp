/*
 * Builds the table view of one switch as two columns of number tiles, outputs on the left and the
 * inputs they are on to the right, and turns clicks on those tiles into input menus whose choices
 * go out through requestConnection or requestBothConnections. Row i of outputCells, kvmCells and
 * audioCells all belong to output i+1, because each column body is filled by a loop over outputs 1
 * to numOutputs(); menus and redraws find a row by that index. A click records clickedOutput or
 * clickedInputTile before its menu opens, and the menu actions read that record. setRequireUpdate
 * only marks a redraw as due, and considerUpdating runs recalculateAndRedraw when one is due.
 */
#include "views/tableview.h"

#include <QAction>
#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QVBoxLayout>

#include "common/childmenu.h"
#include "model/virtualswitch.h"
#include "views/viewicon.h"

namespace {

// Frameless container parented to parent; every level of the table (table, column, header, body)
// is one of these.
QFrame* plainFrame(QWidget* parent)
{
    auto* frame = new QFrame(parent);
    frame->setFrameStyle(QFrame::NoFrame);
    return frame;
}

// Creates a Layout installed on on with no margins, so nested frames add no gaps; spacing defaults
// to 0 and only buildTable passes another value.
template <class Layout>
Layout* tightLayout(QWidget* on, int spacing = 0)
{
    auto* layout = new Layout(on);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Sets both text roles to black: labels draw with WindowText and other text widgets use Text, so
// the text is black whatever palette the widget inherits.
void setTextBlack(QWidget* widget)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    pal.setColor(QPalette::Text, Qt::black);
    widget->setPalette(pal);
}

// Bold title in the view's font family, at least 170 pixels wide; its vertical policy lets
// buildTable raise its height to match the other column's header.
QLabel* headerLabel(QWidget* parent, const QString& text, int pointSize)
{
    auto* label = new QLabel(text, parent);
    QFont font(CommonView::fontFamily(), pointSize);
    font.setBold(true);
    label->setFont(font);
    setTextBlack(label);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    label->setMinimumWidth(170);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    return label;
}

// A tile lays itself out again whenever it is pointed at another port and
// then takes the policy of its mode; the table keeps its own.
void keepCellPolicy(ViewIcon* tile)
{
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
}

// A tile without a port (an output on no input, or a row the switch no
// longer has) stays empty rather than show a port number 0.
void pointCell(ViewIcon* tile, Port* port)
{
    tile->setPort(port);
    keepCellPolicy(tile);
    // Clearing has to follow setPort, because setPort lays the label out again and would write the
    // number back.
    if (!port)
        tile->label()->clear();
}

} // namespace

TableView::TableView(VirtualSwitch* vswitch, QWidget* parent, const char* name, Qt::WindowFlags flags)
    : CommonView(vswitch, parent, name, flags)
{
    // Without a switch the view is left bare: no tooltip, timer or layout, and all three tile
    // lists stay empty.
    if (!m_switch)
        return;

    setToolTip(QStringLiteral("Click a number to change ports."));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, backgroundColor());
    setPalette(pal);
    setAutoFillBackground(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    startRedrawTimer(QStringLiteral("tbv update timer"));

    // The table frame fills the view through a margin-free layout of its own.
    auto* layout = tightLayout<QHBoxLayout>(this);
    layout->addWidget(buildTable());
}

TableView::~TableView() = default;

QFrame* TableView::buildTable()
{
    // The output and input columns are 5 pixels apart only when two input tiles sit in each row;
    // otherwise the columns touch.
    const bool both = m_switch->SupportsKVMSwitching() && m_switch->SupportsAudioSwitching();
    QFrame* table = plainFrame(this);
    auto* layout = tightLayout<QHBoxLayout>(table, both ? 5 : 0);
    QFrame* outputHeader = nullptr;
    QFrame* inputHeader = nullptr;
    // Each call hands back its column's header, so the two header heights can be compared once
    // both columns exist.
    layout->addWidget(buildColumn(table, Side::Outputs, &outputHeader));
    layout->addWidget(buildColumn(table, Side::Inputs, &inputHeader));
    // The output title is set larger than the input titles: both headers
    // get the same height so that the rows below them line up.
    const int height = qMax(outputHeader->sizeHint().height(), inputHeader->sizeHint().height());
    outputHeader->setMinimumHeight(height);
    inputHeader->setMinimumHeight(height);
    return table;
}

QFrame* TableView::buildColumn(QWidget* parent, Side side, QFrame** header)
{
    // header must point at a writable QFrame*; it is set before the body is built and read
    // afterwards by buildTable.
    QFrame* column = plainFrame(parent);
    auto* layout = tightLayout<QVBoxLayout>(column);
    *header = buildColumnHeader(column, side);
    layout->addWidget(*header);
    // Extra height goes to the rows, shared alike by the outputs and their
    // input boxes, so that each output stands level with its inputs.
    layout->addWidget(buildColumnBody(column, side), 1);
    return column;
}

QFrame* TableView::buildColumnHeader(QWidget* parent, Side side)
{
    QFrame* header = plainFrame(parent);
    auto* layout = tightLayout<QHBoxLayout>(header);
    const bool kvm = m_switch->SupportsKVMSwitching();
    const bool audio = m_switch->SupportsAudioSwitching();
    // Outputs get one 12-point title. Inputs get two 10-point titles side by side when both types
    // switch (the inputs label with " (KVM)" and " (Audio)" appended), one 12-point title for a
    // single type, and only an empty frame when neither switches.
    if (side == Side::Outputs) {
        layout->addWidget(headerLabel(header, m_switch->GetOutputsLabel(true), 12));
    } else if (kvm && audio) {
        const QString inputs = m_switch->GetInputsLabel(true);
        layout->addWidget(headerLabel(header, inputs + QStringLiteral(" (KVM)"), 10));
        layout->addWidget(headerLabel(header, inputs + QStringLiteral(" (Audio)"), 10));
    } else if (kvm || audio) {
        layout->addWidget(headerLabel(header, m_switch->GetInputsLabel(true), 12));
    }
    return header;
}

QFrame* TableView::buildColumnBody(QWidget* parent, Side side)
{
    QFrame* body = plainFrame(parent);
    auto* layout = tightLayout<QVBoxLayout>(body);
    const bool kvm = m_switch->SupportsKVMSwitching();
    const bool audio = m_switch->SupportsAudioSwitching();
    // Appending in output order is what makes list index row refer to output row + 1; when neither
    // type switches, the input body gets no rows at all.
    for (int o = 1; o <= numOutputs(); ++o) {
        if (side == Side::Outputs) {
            // The type argument does not matter for an output tile; makeCell uses it only to pick
            // the input slots.
            ViewIcon* tile = makeCell(body, side, o, CT::Kvm);
            layout->addWidget(tile);
            outputCells.append(tile);
        } else if (kvm && audio) {
            // Both types: a box stacks the KVM tile above the audio tile, and the box is the row,
            // so the two tiles together take one output's height.
            auto* box = new QWidget(body);
            auto* boxLayout = tightLayout<QVBoxLayout>(box);
            ViewIcon* kvmTile = makeCell(box, side, m_switch->GetConnectedInputNumber(o, CT::Kvm), CT::Kvm);
            ViewIcon* audioTile =
                makeCell(box, side, m_switch->GetConnectedInputNumber(o, CT::Audio), CT::Audio);
            boxLayout->addWidget(kvmTile);
            boxLayout->addWidget(audioTile);
            layout->addWidget(box);
            kvmCells.append(kvmTile);
            audioCells.append(audioTile);
        } else if (kvm || audio) {
            // Only one type: a single tile per row, kept in that type's list, while the other list
            // stays empty.
            const CT type = kvm ? CT::Kvm : CT::Audio;
            ViewIcon* tile = makeCell(body, side, m_switch->GetConnectedInputNumber(o, type), type);
            layout->addWidget(tile);
            (kvm ? kvmCells : audioCells).append(tile);
        }
    }
    return body;
}

// An input number of 0 (an output on no input) gives a tile without a port:
// it shows nothing, yet its clicks open its row's input menu as any other.
ViewIcon* TableView::makeCell(QWidget* parent, Side side, int number, CT type)
{
    const bool output = side == Side::Outputs;
    // For inputs, number is the connected input, not the row.
    Port* port = output ? static_cast<Port*>(m_switch->GetOutputPort(number))
                        : static_cast<Port*>(m_switch->GetInputPort(number));
    // A missing picture becomes an empty pixmap; number mode does not show the picture anyway.
    const QPixmap* picture = output ? outputPixmap : inputPixmap;
    auto* tile = new ViewIcon(port, ViewIcon::ModeNumber, picture ? *picture : QPixmap(), parent, "viewicon");
    if (output) {
        connect(tile, &ViewIcon::outputLeftClicked, this, &TableView::outputLeftClicked);
        connect(tile, &ViewIcon::outputRightClicked, this, &TableView::outputRightClicked);
    } else if (type == CT::Kvm) {
        connect(tile, &ViewIcon::inputLeftClicked, this, &TableView::inputLeftClickedKvm);
        connect(tile, &ViewIcon::inputRightClicked, this, &TableView::inputRightClickedKvm);
    } else {
        connect(tile, &ViewIcon::inputLeftClicked, this, &TableView::inputLeftClickedAudio);
        connect(tile, &ViewIcon::inputRightClicked, this, &TableView::inputRightClickedAudio);
    }
    // A portless tile has no port type, so without this kind its clicks would emit nothing.
    if (!output)
        tile->setClickKindWithoutPort(QStringLiteral("Input"));
    // The number is drawn bold in the tile's font as it stands when the
    // label is laid out, so the family goes in first.
    QFont font = tile->font();
    font.setFamily(fontFamily());
    tile->setFont(font);
    setTextBlack(tile);
    // pointCell lays the label out in the final font and restores the cell policy; the frame set
    // next lasts, since number mode never changes the frame style.
    pointCell(tile, port);
    tile->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    // The table is changed only through menus: its tiles neither start drags nor accept drops.
    tile->setEnableDragNDrop(false);
    // Fixed at 30 pixels wide, so every number tile has the same width.
    tile->setMinimumWidth(30);
    tile->setMaximumWidth(30);
    return tile;
}

void TableView::setRequireUpdate()
{
    // Only marks a redraw as due; no tile changes here.
    markRedrawDue();
}

void TableView::considerUpdating()
{
    // The tiles change only here, when a mark is due, not in setRequireUpdate.
    if (takeRedrawDue())
        recalculateAndRedraw();
}

void TableView::recalculateAndRedraw()
{
    if (!m_switch)
        return;
    // The rows were built from the counts at construction. Should the switch
    // have rebuilt its ports since, the tiles must not keep the old ones: a
    // row the switch no longer has shows nothing.
    for (int row = 0; row < outputCells.size(); ++row) {
        // An output tile is pointed again only when its port changed, which spares a label layout
        // on every redraw.
        Port* output = m_switch->GetOutputPort(row + 1);
        if (outputCells[row]->port() != output)
            pointCell(outputCells[row], output);
    }
    // Input tiles are always pointed again, since the connected input can change while the output
    // stays. Example: output 2 moved from input 3 to input 1 makes kvmCells[1] take input 1's port
    // and show 1.
    for (int row = 0; row < kvmCells.size(); ++row)
        pointCell(kvmCells[row], m_switch->GetConnectedInputPort(row + 1, CT::Kvm));
    for (int row = 0; row < audioCells.size(); ++row)
        pointCell(audioCells[row], m_switch->GetConnectedInputPort(row + 1, CT::Audio));
}

// A left click on an output does what a right click does: it opens the output menu. The input
// tiles below do the same for their menu.
void TableView::outputLeftClicked(ViewIcon* tile, QPoint globalPos) { outputRightClicked(tile, globalPos); }

void TableView::inputLeftClickedKvm(ViewIcon* tile, QPoint globalPos) { inputRightClickedKvm(tile, globalPos); }

void TableView::inputLeftClickedAudio(ViewIcon* tile, QPoint globalPos)
{
    inputRightClickedAudio(tile, globalPos);
}

void TableView::inputRightClickedKvm(ViewIcon* tile, QPoint globalPos) { inputMenu(tile, globalPos, CT::Kvm); }

void TableView::inputRightClickedAudio(ViewIcon* tile, QPoint globalPos)
{
    inputMenu(tile, globalPos, CT::Audio);
}

void TableView::inputMenu(ViewIcon* tile, const QPoint& globalPos, CT type)
{
    if (!m_switch || !tile)
        return;
    // Only a row whose output the switch has, and only with inputs to offer:
    // a unit without inputs, or a row the switch no longer has, gets none.
    const qsizetype row = (type == CT::Kvm ? kvmCells : audioCells).indexOf(tile);
    if (row < 0 || row >= outputCells.size() || !outputCells[row]->port() || numInputs() < 1)
        return;
    // The menu actions carry only the input number; connectClickedInputRow finds the row again
    // through this tile.
    clickedInputTile = tile;

    const bool kvm = type == CT::Kvm;
    const QIcon icon = iconOf(kvm ? connectKvmIcon : connectAudioIcon);
    QMenu* menu = newMenu("input popup menu");
    QMenu* list = menu;
    // With both types, a submenu names the type; with one type, the inputs sit directly in the
    // menu.
    if (m_switch->SupportsKVMSwitching() && m_switch->SupportsAudioSwitching()) {
        list = menu->addMenu(icon, kvm ? QStringLiteral("Change Connection -> Kvm/Video")
                                       : QStringLiteral("Change Connection -> Audio"));
    }
    for (int n = 1; n <= numInputs(); ++n) {
        // One item per input 1 to numInputs(), labelled by menuText of the port's numbered name;
        // the action calls the KVM or audio slot with n, and the item's data also holds n.
        QAction* item = AddMenuItem(list, icon, menuText(m_switch->GetInputPort(n)->GetNumberedName()),
                                    [this, kvm, n] {
                                        if (kvm)
                                            popupConnectInputToOutputKvm(n);
                                        else
                                            popupConnectInputToOutputAudio(n);
                                    });
        item->setData(n);
    }
    runMenu(menu, globalPos);
}

void TableView::outputRightClicked(ViewIcon* tile, QPoint globalPos)
{
    if (!m_switch || !tile || !tile->port())
        return;
    // Recorded before the checks below, so it is set even when no menu opens; the
    // popupConnectOutputToInput slots read it.
    clickedOutput = tile->port()->GetNumber();

    const bool kvm = m_switch->SupportsKVMSwitching();
    const bool audio = m_switch->SupportsAudioSwitching();
    // Without a type to switch, or without inputs to offer, there is no menu.
    if ((!kvm && !audio) || numInputs() < 1)
        return;

    QMenu* menu = newMenu("output popup menu");
    // Adds one item per input to list, labelled prefix plus the port's menu text, whose action
    // calls slot with that input number.
    auto addInputs = [this](QMenu* list, const QIcon& icon, const QString& prefix, void (TableView::*slot)(int)) {
        for (int n = 1; n <= numInputs(); ++n) {
            QAction* item = AddMenuItem(list, icon, prefix + menuText(m_switch->GetInputPort(n)->GetNumberedName()),
                                        [this, slot, n] { (this->*slot)(n); });
            item->setData(n);
        }
    };
    // Both types: three submenus (KVM and audio together, KVM only, audio only), each listing
    // every input, so 4 inputs give 12 actions. One type: a flat list with the prefix "Connect to
    // ".
    if (kvm && audio) {
        struct Entry {
            const char* text;
            const QIcon* icon;
            const char* submenuName;
            void (TableView::*slot)(int);
        };
        const Entry entries[] = {
            {"Connect to Input -> Kvm/Video and Audio", connectBothIcon,
             "input menu subpopup for ports - Kvm/Video and Audio", &TableView::popupConnectOutputToInputBoth},
            {"Connect to Input -> Kvm/Video", connectKvmIcon, "input menu subpopup for ports - Kvm/Video",
             &TableView::popupConnectOutputToInputKvm},
            {"Connect to Input -> Audio", connectAudioIcon, "input menu subpopup for ports - Audio",
             &TableView::popupConnectOutputToInputAudio},
        };
        for (const Entry& entry : entries) {
            const QIcon icon = iconOf(entry.icon);
            QMenu* sub = menu->addMenu(icon, QString::fromLatin1(entry.text));
            sub->setObjectName(QString::fromLatin1(entry.submenuName));
            addInputs(sub, icon, QString(), entry.slot);
        }
    } else if (audio) {
        addInputs(menu, iconOf(connectAudioIcon), QStringLiteral("Connect to "),
                  &TableView::popupConnectOutputToInputAudio);
    } else {
        addInputs(menu, iconOf(connectKvmIcon), QStringLiteral("Connect to "),
                  &TableView::popupConnectOutputToInputKvm);
    }
    runMenu(menu, globalPos);
}

void TableView::popupConnectInputToOutputAudio(int input) { connectClickedInputRow(input, CT::Audio); }

void TableView::popupConnectInputToOutputKvm(int input) { connectClickedInputRow(input, CT::Kvm); }

void TableView::connectClickedInputRow(int input, CT type)
{
    if (!m_switch)
        return;
    const bool kvm = type == CT::Kvm;
    // The chosen type must still switch; otherwise the choice is dropped.
    if (!(kvm ? m_switch->SupportsKVMSwitching() : m_switch->SupportsAudioSwitching()))
        return;
    const QList<ViewIcon*>& cells = kvm ? kvmCells : audioCells;
    // The row is where clickedInputTile sits in its type's list, bounded by the output list; a
    // tile not found, or a row whose output has no port, sends nothing.
    for (int row = 0; row < cells.size() && row < outputCells.size(); ++row) {
        if (cells[row] != clickedInputTile)
            continue;
        if (const Port* output = outputCells[row]->port())
            requestConnection(output->GetNumber(), input, type);
        return;
    }
}

// The output number is the one the last outputRightClicked recorded, here and in the two slots
// below.
void TableView::popupConnectOutputToInputKvm(int input) { requestConnection(clickedOutput, input, CT::Kvm); }

void TableView::popupConnectOutputToInputAudio(int input) { requestConnection(clickedOutput, input, CT::Audio); }

// Both types go out in one requestBothConnections call, not as two separate requests.
void TableView::popupConnectOutputToInputBoth(int input)
{
    requestBothConnections(clickedOutput, input);
}
