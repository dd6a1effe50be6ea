// The mouse actions of the matrix view: hit tests, clicks, the port and
// cell menus and the slots that turn a menu choice into a request.
//
// Menus, the confirmation box and the event pumps all run nested event
// loops, in which monitor lines and redraws happen and the view may be
// released (common/nestedloop.h). So each handler takes the ports it acts
// on when it starts, and after every nested loop it checks that the view
// still stands.
#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QMenu>
#include <QMouseEvent>

#include "common/childmenu.h"
#include "common/nestedloop.h"
#include "model/virtualswitch.h"
#include "views/matrixlayout.h"
#include "views/matrixview.h"

namespace {

// The longest time, in milliseconds, that one pumpEvents call lets QCoreApplication::processEvents
// run; events still pending after that wait for the main loop.
constexpr int kPumpLimit = 3000;  // ms

// Texts of the three port submenus when the unit switches both KVM and audio; a unit that switches
// only one kind gets a single submenu titled kPortsText instead.
const char kBothText[] = "Connect Ports -> Kvm/Video and Audio";
const char kKvmText[] = "Connect Ports -> Kvm/Video";
const char kAudioText[] = "Connect Ports -> Audio";
const char kPortsText[] = "Connect Ports...";
// Used for the connect-to-all item at the head of each input submenu and for all three items of
// the left-click menu, which only their icons tell apart.
const char kToAllText[] = "Connect Input To All Outputs";
const char kRenameText[] = "Rename";
// Texts of the checkable items that toggle the two process-wide options held in highlightMouse and
// leftClickConnectsToAll.
const char kHighlightText[] = "Highlighted Mouse Tracking";
const char kLeftClickText[] = "Left Clicking = Connect To All";

// Adds a submenu owned by the given menu, with its icon looked up through iconOf; the object name
// is set only when a name is passed, and the input menu passes nullptr for all of its submenus.
QMenu* AddSubmenu(QMenu* menu, const QIcon* icon, const char* text, const char* name)
{
    QMenu* submenu = menu->addMenu(CommonView::iconOf(icon), QString::fromLatin1(text));
    if (name)
        submenu->setObjectName(QString::fromLatin1(name));
    return submenu;
}

// Turns the int carried by popupConnectOutputToInputType back into a kind: only int(CT::Audio)
// gives CT::Audio, and every other value, including one outside the enum, gives CT::Kvm.
CT TypeOf(int type)
{
    return type == int(CT::Audio) ? CT::Audio : CT::Kvm;
}

}  // namespace

// --- hit tests ----------------------------------------------------------------

bool MatrixView::hitCell(const QPoint& p, int& r, int& c) const
{
    const int outputs = numOutputs();
    const int inputs = numInputs();
    // A point outside the inner grid rectangle, or a view without a layout, misses at once without
    // scanning the cells.
    if (!layout || !layout->InnerGridRect(outputs, inputs).contains(p)) {
        // A miss clears both hints, so callers can rely on 0 meaning no cell.
        r = c = 0;
        return false;
    }
    // The hint is tried first: rightClicked and leftClicked pass the press's cell into the
    // release's test, so a release in the same cell returns without a scan.
    if (r >= 1 && r <= outputs && c >= 1 && c <= inputs
        && layout->CellOutlineRect(r, c).contains(p))
        return true;
    // Row-major scan of every cell outline, first match wins; a 4-output, 8-input switch tests up
    // to 32 boxes, and the found cell replaces the hint.
    for (int row = 1; row <= outputs; ++row)
        for (int column = 1; column <= inputs; ++column)
            if (layout->CellOutlineRect(row, column).contains(p)) {
                r = row;
                c = column;
                return true;
            }
    r = c = 0;
    return false;
}

namespace {

// The hint's box first, then the first outline that holds the point.
template <typename Box, typename Outline>
bool HitHeader(const QPoint& p, int& k, int count, Box box, Outline outline)
{
    // The hint is checked against the drawn box but the scan uses the outline, so a point in the
    // hint's outline and not its box still goes through the scan.
    if (k >= 1 && k <= count && box(k).contains(p))
        return true;
    for (int n = 1; n <= count; ++n)
        if (outline(n).contains(p)) {
            k = n;
            return true;
        }
    k = 0;
    return false;
}

}  // namespace

// Each lambda captures this and reads the current layout on every call; without a layout the hint
// is cleared and nothing is hit.
bool MatrixView::hitInputNumber(const QPoint& p, int& c) const
{
    if (!layout) {
        c = 0;
        return false;
    }
    return HitHeader(
        p, c, numInputs(), [this](int n) { return layout->InputNumberRect(n); },
        [this](int n) { return layout->InputNumberOutlineRect(n); });
}

bool MatrixView::hitInputPicture(const QPoint& p, int& c) const
{
    if (!layout) {
        c = 0;
        return false;
    }
    return HitHeader(
        p, c, numInputs(), [this](int n) { return layout->InputPictureRect(n); },
        [this](int n) { return layout->InputPictureOutlineRect(n); });
}

bool MatrixView::hitOutputNumber(const QPoint& p, int& r) const
{
    if (!layout) {
        r = 0;
        return false;
    }
    return HitHeader(
        p, r, numOutputs(), [this](int n) { return layout->OutputNumberRect(n); },
        [this](int n) { return layout->OutputNumberOutlineRect(n); });
}

bool MatrixView::hitOutputPicture(const QPoint& p, int& r) const
{
    if (!layout) {
        r = 0;
        return false;
    }
    return HitHeader(
        p, r, numOutputs(), [this](int n) { return layout->OutputPictureRect(n); },
        [this](int n) { return layout->OutputPictureOutlineRect(n); });
}

bool MatrixView::hitOutputName(const QPoint& p, int& r) const
{
    if (!layout) {
        r = 0;
        return false;
    }
    // An output name has no separate outline, so its rectangle serves both as the hint's box and
    // as the scan's outline.
    const auto name = [this](int n) { return layout->OutputNameRect(n); };
    return HitHeader(p, r, numOutputs(), name, name);
}

// --- clicks -------------------------------------------------------------------

void MatrixView::mousePressEvent(QMouseEvent* event)
{
    // A press only records where and with which button it happened; all actions wait for the
    // matching release.
    pressPosition = event->position().toPoint();
    pressButton = int(event->button());
}

void MatrixView::mouseReleaseEvent(QMouseEvent* event)
{
    // A release with another button than the press is ignored: pressing left and releasing right
    // does nothing.
    if (!layout || !m_switch || int(event->button()) != pressButton)
        return;
    // Only right and left releases act; any other button passes the check and falls through.
    if (event->button() == Qt::RightButton)
        rightClicked(event, pressPosition);
    else if (event->button() == Qt::LeftButton)
        leftClicked(event, pressPosition);
}

// A click counts only when the press and the release hit a target of the
// same kind; the port under the release is the one acted on.
void MatrixView::rightClicked(QMouseEvent* event, const QPoint& pressed)
{
    const QPoint released = event->position().toPoint();
    int r = 0, c = 0;
    // Press and release may lie in different cells: pressing on cell (1,1) and releasing on (2,3)
    // still opens the menu, which does not depend on the cell.
    if (hitCell(pressed, r, c) && hitCell(released, r, c)) {
        popupCellHighlightMenu(event);
        return;
    }
    // Kinds are tried in this order and the first kind hit by both points wins; pressing on an
    // input picture and releasing on that input's number matches no pair and opens nothing.
    int k = 0;
    if (hitInputPicture(pressed, k) && hitInputPicture(released, k)) {
        popupInputMenu(event, k);
        return;
    }
    k = 0;
    if (hitInputNumber(pressed, k) && hitInputNumber(released, k)) {
        popupInputMenu(event, k);
        return;
    }
    k = 0;
    // Output numbers, pictures and names all open the same output menu, for the port under the
    // release.
    if (hitOutputNumber(pressed, k) && hitOutputNumber(released, k)) {
        popupOutputMenu(event, k);
        return;
    }
    k = 0;
    if (hitOutputPicture(pressed, k) && hitOutputPicture(released, k)) {
        popupOutputMenu(event, k);
        return;
    }
    k = 0;
    if (hitOutputName(pressed, k) && hitOutputName(released, k))
        popupOutputMenu(event, k);
}

void MatrixView::leftClicked(QMouseEvent* event, const QPoint& pressed)
{
    const QPoint released = event->position().toPoint();
    int r = 0, c = 0;
    // The cell under the release is the one connected, since the second hitCell overwrites r and c
    // when the release lands elsewhere.
    if (hitCell(pressed, r, c) && hitCell(released, r, c)) {
        popupCellConnectMenu(event, r, c);
        return;
    }
    // Only input headers answer a left click; left clicks on output headers and titles do nothing.
    int k = 0;
    if (hitInputPicture(pressed, k) && hitInputPicture(released, k)) {
        popupInputLeftClickMenu(event, k);
        return;
    }
    k = 0;
    if (hitInputNumber(pressed, k) && hitInputNumber(released, k))
        popupInputLeftClickMenu(event, k);
}

// --- menus --------------------------------------------------------------------

bool MatrixView::pumpEvents()
{
    // The guarded pointer goes null if the view is destroyed while events run, which a raw this
    // could not show.
    const QPointer<MatrixView> self(this);
    {
        // The nested-loop marker lives only for the duration of processEvents.
        NestedLoop loop;
        QCoreApplication::processEvents(QEventLoop::AllEvents, kPumpLimit);
    }
    // The null test comes first so IsReleased is never asked about a destroyed view; callers skip
    // their request on false.
    return self && !NestedLoop::IsReleased(self);
}

void MatrixView::addHighlightItem(QMenu* menu)
{
    // The check mark shows highlightMouse as it stands when the menu is built; choosing the item
    // flips the stored option and the shared flag for every matrix view.
    QAction* item = AddMenuItem(menu, QString::fromLatin1(kHighlightText), [this] { toggleHighlight(); });
    item->setCheckable(true);
    item->setChecked(highlightMouse);
}

void MatrixView::addVolumeItems(QMenu* menu, int port, bool output)
{
    // Only output volume submenus receive an object name; inputs pass nullptr. A separator always
    // follows the volume items.
    addVolumeMenu(menu, port, output, output ? "output menu subpopup for ports - Volume" : nullptr);
    menu->addSeparator();
}

void MatrixView::popupCellHighlightMenu(QMouseEvent* event)
{
    // A right click on any cell offers only the highlight toggle.
    QMenu* menu = newMenu();
    addHighlightItem(menu);
    runMenu(menu, event->globalPosition().toPoint());
}

void MatrixView::popupCellConnectMenu(QMouseEvent* event, int output, int input)
{
    const bool kvm = m_switch->SupportsKVMSwitching();
    const bool audio = m_switch->SupportsAudioSwitching();
    if (kvm && audio) {
        // The ports are stored before the menu runs because its items reach
        // popupConnectOutputToInputType and popupConnectOutputToInputAllType, which read them
        // afterwards.
        pendingInput = input;
        pendingOutput = output;
        const bool k = m_switch->IsConnected(output, input, CT::Kvm);
        const bool a = m_switch->IsConnected(output, input, CT::Audio);
        // A cell already connected for both kinds opens no menu at all.
        if (k && a)
            return;
        QMenu* menu = newMenu();
        // Only the missing kind is offered: with KVM on and audio off the single item passes
        // int(CT::Audio), which TypeOf turns back into CT::Audio.
        if (k) {
            AddMenuItem(menu, iconOf(connectBothIcon), QStringLiteral("Connect Audio Too"),
                        [this] { popupConnectOutputToInputType(int(CT::Audio)); });
        } else if (a) {
            AddMenuItem(menu, iconOf(connectBothIcon), QStringLiteral("Connect Kvm/Video Too"),
                        [this] { popupConnectOutputToInputType(int(CT::Kvm)); });
        } else {
            AddMenuItem(menu, iconOf(connectBothIcon), QStringLiteral("Connect Kvm/Video and Audio"),
                        [this] { popupConnectOutputToInputAllType(); });
            AddMenuItem(menu, iconOf(connectKvmIcon), QStringLiteral("Connect Kvm/Video"),
                        [this] { popupConnectOutputToInputType(int(CT::Kvm)); });
            AddMenuItem(menu, iconOf(connectAudioIcon), QStringLiteral("Connect Audio"),
                        [this] { popupConnectOutputToInputType(int(CT::Audio)); });
        }
        runMenu(menu, event->globalPosition().toPoint());
    } else if (audio) {
        requestConnection(output, input, CT::Audio);
    } else if (kvm) {
        requestConnection(output, input, CT::Kvm);
    }
}

void MatrixView::popupInputLeftClickMenu(QMouseEvent* event, int input)
{
    // Unless the left-click option is on, left clicks on input headers are ignored.
    if (!leftClickConnectsToAll)
        return;
    // Read later by the popupInputMenu_ slots, which connect this input to every output.
    menuInput = input;
    const bool kvm = m_switch->SupportsKVMSwitching();
    const bool audio = m_switch->SupportsAudioSwitching();
    if (kvm && audio) {
        const QString text = QString::fromLatin1(kToAllText);
        QMenu* menu = newMenu();
        AddMenuItem(menu, iconOf(connectAllBothIcon), text,
                    [this] { popupInputMenu_connectInputToAllOutputsBoth(); });
        AddMenuItem(menu, iconOf(connectAllKvmIcon), text,
                    [this] { popupInputMenu_connectInputToAllOutputsKvm(); });
        AddMenuItem(menu, iconOf(connectAllAudioIcon), text,
                    [this] { popupInputMenu_connectInputToAllOutputsAudio(); });
        runMenu(menu, event->globalPosition().toPoint());
    } else if (audio) {
        connectInputToAllOutputsAudio(input);
    } else if (kvm) {
        connectInputToAllOutputsKvm(input);
    }
}

void MatrixView::popupInputMenu(QMouseEvent* event, int input)
{
    // Read later by the popupInputMenu_ and popupConnectionViaInputMenu slots chosen from this
    // menu.
    menuInput = input;
    const bool kvm = m_switch->SupportsKVMSwitching();
    const bool audio = m_switch->SupportsAudioSwitching();
    const int outputs = numOutputs();
    QMenu* menu = newMenu("input menu popup");

    // A port submenu: connect-to-all, then every output not yet on this
    // input that way.
    const auto addPorts = [&](QMenu* submenu, const QIcon* allIcon, void (MatrixView::*toAll)(),
                              const QIcon* portIcon, void (MatrixView::*viaInput)(int),
                              bool (*connected)(bool, bool)) {
        // Item lambdas capture this, the member pointer and the port number by value, so they stay
        // usable after this method's locals are gone.
        AddMenuItem(submenu, iconOf(allIcon), QString::fromLatin1(kToAllText), [this, toAll] { (this->*toAll)(); });
        submenu->addSeparator();
        for (int o = 1; o <= outputs; ++o) {
            const bool k = m_switch->IsConnected(o, input, CT::Kvm);
            const bool a = m_switch->IsConnected(o, input, CT::Audio);
            const OutputPortEntry* port = m_switch->GetOutputPort(o);
            // Outputs with no port entry, or already connected in the submenu's sense, are left
            // out: an output on KVM only still appears under both kinds, but not under KVM.
            if (!port || connected(k, a))
                continue;
            AddMenuItem(submenu, iconOf(portIcon), menuText(port->GetNumberedName()),
                        [this, viaInput, o] { (this->*viaInput)(o); });
        }
    };
    // These lambdas capture nothing, so they convert to the function pointers addPorts takes.
    const auto both = [](bool k, bool a) { return k && a; };
    const auto onKvm = [](bool k, bool) { return k; };
    const auto onAudio = [](bool, bool a) { return a; };
    // Volume items are added only in the both-kinds and audio-only branches, so a KVM-only unit
    // never shows them.
    const bool volumeItems = m_switch->SupportsInputMuting()
                             || m_switch->SupportsInputVolumeControl();

    if (kvm && audio) {
        addPorts(AddSubmenu(menu, connectBothIcon, kBothText, nullptr), connectAllBothIcon,
                 &MatrixView::popupInputMenu_connectInputToAllOutputsBoth, connectBothIcon,
                 &MatrixView::popupConnectionViaInputMenuBoth, both);
        addPorts(AddSubmenu(menu, connectKvmIcon, kKvmText, nullptr), connectAllKvmIcon,
                 &MatrixView::popupInputMenu_connectInputToAllOutputsKvm, connectKvmIcon,
                 &MatrixView::popupConnectionViaInputMenuKvm, onKvm);
        addPorts(AddSubmenu(menu, connectAudioIcon, kAudioText, nullptr), connectAllAudioIcon,
                 &MatrixView::popupInputMenu_connectInputToAllOutputsAudio, connectAudioIcon,
                 &MatrixView::popupConnectionViaInputMenuAudio, onAudio);
        menu->addSeparator();
        if (volumeItems)
            addVolumeItems(menu, input, false);
    } else if (kvm) {
        addPorts(AddSubmenu(menu, connectKvmIcon, kPortsText, nullptr), connectAllKvmIcon,
                 &MatrixView::popupInputMenu_connectInputToAllOutputsKvm, connectKvmIcon,
                 &MatrixView::popupConnectionViaInputMenuKvm, onKvm);
        menu->addSeparator();
    } else if (audio) {
        addPorts(AddSubmenu(menu, connectAudioIcon, kPortsText, nullptr), connectAllAudioIcon,
                 &MatrixView::popupInputMenu_connectInputToAllOutputsAudio, connectAudioIcon,
                 &MatrixView::popupConnectionViaInputMenuAudio, onAudio);
        menu->addSeparator();
        if (volumeItems)
            addVolumeItems(menu, input, false);
    }
    // Rename is always present and emits the input number captured when the menu was built.
    AddMenuItem(menu, QString::fromLatin1(kRenameText), [this, input] { emit pleaseRenameInput(input); });
    // The left-click option is offered only when the unit switches at least one kind.
    if (kvm || audio) {
        QAction* item = AddMenuItem(menu, QString::fromLatin1(kLeftClickText),
                                    [this] { toggleInputLeftClickMeansConnectToAll(); });
        item->setCheckable(true);
        item->setChecked(leftClickConnectsToAll);
    }
    addHighlightItem(menu);

    // After a menu that ran its course the highlight is cleared and events pumped so the view
    // repaints; the pump's result goes unused since nothing follows it.
    if (!runMenu(menu, event->globalPosition().toPoint()))
        return;
    wipeHighlight();
    pumpEvents();
}

void MatrixView::popupOutputMenu(QMouseEvent* event, int output)
{
    // Read later by the popupConnectionViaOutputMenu slots chosen from this menu.
    menuOutput = output;
    const bool kvm = m_switch->SupportsKVMSwitching();
    const bool audio = m_switch->SupportsAudioSwitching();
    const int inputs = numInputs();
    QMenu* menu = newMenu("output menu popup");

    // A port submenu: every input this output is not yet on that way.
    const auto addPorts = [&](QMenu* submenu, const QIcon* portIcon,
                              void (MatrixView::*viaOutput)(int), bool (*connected)(bool, bool)) {
        for (int c = 1; c <= inputs; ++c) {
            const bool k = m_switch->IsConnected(output, c, CT::Kvm);
            const bool a = m_switch->IsConnected(output, c, CT::Audio);
            const InputPortEntry* port = m_switch->GetInputPort(c);
            if (!port || connected(k, a))
                continue;
            AddMenuItem(submenu, iconOf(portIcon), menuText(port->GetNumberedName()),
                        [this, viaOutput, c] { (this->*viaOutput)(c); });
        }
    };
    const auto both = [](bool k, bool a) { return k && a; };
    const auto onKvm = [](bool k, bool) { return k; };
    const auto onAudio = [](bool, bool a) { return a; };
    const bool volumeItems = m_switch->SupportsOutputMuting()
                             || m_switch->SupportsOutputVolumeControl();

    // Audio-only units get volume items here as in the both-kinds branch; KVM-only units get none.
    if (kvm && audio) {
        addPorts(AddSubmenu(menu, connectBothIcon, kBothText,
                            "output menu subpopup for ports - Kvm/Video and Audio"),
                 connectBothIcon, &MatrixView::popupConnectionViaOutputMenuBoth, both);
        addPorts(AddSubmenu(menu, connectKvmIcon, kKvmText,
                            "output menu subpopup for ports - Kvm/Video"),
                 connectKvmIcon, &MatrixView::popupConnectionViaOutputMenuKvm, onKvm);
        addPorts(AddSubmenu(menu, connectAudioIcon, kAudioText,
                            "output menu subpopup for ports - Audio"),
                 connectAudioIcon, &MatrixView::popupConnectionViaOutputMenuAudio, onAudio);
        menu->addSeparator();
        if (volumeItems)
            addVolumeItems(menu, output, true);
    } else if (audio) {
        addPorts(AddSubmenu(menu, connectAudioIcon, kPortsText,
                            "input menu subpopup for ports - Audio"),
                 connectAudioIcon, &MatrixView::popupConnectionViaOutputMenuAudio, onAudio);
        menu->addSeparator();
        if (volumeItems)
            addVolumeItems(menu, output, true);
    } else if (kvm) {
        addPorts(AddSubmenu(menu, connectKvmIcon, kPortsText,
                            "input menu subpopup for ports - Kvm/Video"),
                 connectKvmIcon, &MatrixView::popupConnectionViaOutputMenuKvm, onKvm);
        menu->addSeparator();
    }
    AddMenuItem(menu, QString::fromLatin1(kRenameText), [this, output] { emit pleaseRenameOutput(output); });
    addHighlightItem(menu);

    if (!runMenu(menu, event->globalPosition().toPoint()))
        return;
    wipeHighlight();
    pumpEvents();
}

// --- requests -----------------------------------------------------------------

void MatrixView::popupConnectionMenu_connectOutputToSingleInputKvm()
{
    // Ports are copied into locals before the pump, because handlers run during it may overwrite
    // pendingOutput and pendingInput; a false pump skips the request.
    const int output = pendingOutput;
    const int input = pendingInput;
    wipeHighlight();
    if (pumpEvents())
        requestConnection(output, input, CT::Kvm);
}

void MatrixView::popupConnectionMenu_connectOutputToSingleInputAudio()
{
    const int output = pendingOutput;
    const int input = pendingInput;
    wipeHighlight();
    if (pumpEvents())
        requestConnection(output, input, CT::Audio);
}

void MatrixView::popupConnectionMenu_connectOutputToSingleInputBoth()
{
    const int output = pendingOutput;
    const int input = pendingInput;
    wipeHighlight();
    if (pumpEvents())
        requestBothConnections(output, input);
}

// Connect-to-all from the cell menu needs only the pending input.
void MatrixView::popupConnectionMenu_connectInputToAllOutputsKvm()
{
    const int input = pendingInput;
    wipeHighlight();
    if (pumpEvents())
        connectInputToAllOutputsKvm(input);
}

void MatrixView::popupConnectionMenu_connectInputToAllOutputsAudio()
{
    const int input = pendingInput;
    wipeHighlight();
    if (pumpEvents())
        connectInputToAllOutputsAudio(input);
}

void MatrixView::popupConnectionMenu_connectInputToAllOutputsBoth()
{
    const int input = pendingInput;
    wipeHighlight();
    if (pumpEvents())
        connectInputToAllOutputsBoth(input);
}

void MatrixView::popupInputMenu_connectInputToAllOutputsBoth()
{
    // These slots take menuInput, set when the input menu or left-click menu opened.
    const int input = menuInput;
    wipeHighlight();
    if (pumpEvents())
        connectInputToAllOutputsBoth(input);
}

void MatrixView::popupInputMenu_connectInputToAllOutputsKvm()
{
    const int input = menuInput;
    wipeHighlight();
    if (pumpEvents())
        connectInputToAllOutputsKvm(input);
}

void MatrixView::popupInputMenu_connectInputToAllOutputsAudio()
{
    const int input = menuInput;
    wipeHighlight();
    if (pumpEvents())
        connectInputToAllOutputsAudio(input);
}

void MatrixView::connectInputToAllOutputsAudio(int input)
{
    // The KVM slot passes (true, false) and this one (false, true), so the first flag goes with
    // KVM and the second with audio.
    requestConnectionToAll(input, false, true);
}

void MatrixView::connectInputToAllOutputsKvm(int input)
{
    requestConnectionToAll(input, true, false);
}

void MatrixView::connectInputToAllOutputsBoth(int input)
{
    requestConnectionToAll(input, true, true);
}

void MatrixView::popupConnectionViaOutputMenuKvm(int input)
{
    // These slots use the port stored when the menu opened and request at once, with no pump
    // before.
    requestConnection(menuOutput, input, CT::Kvm);
}

void MatrixView::popupConnectionViaInputMenuKvm(int output)
{
    requestConnection(output, menuInput, CT::Kvm);
}

void MatrixView::popupConnectionViaOutputMenuBoth(int input)
{
    requestBothConnections(menuOutput, input);
}

void MatrixView::popupConnectionViaInputMenuBoth(int output)
{
    requestBothConnections(output, menuInput);
}

void MatrixView::popupConnectionViaOutputMenuAudio(int input)
{
    requestConnection(menuOutput, input, CT::Audio);
}

void MatrixView::popupConnectionViaInputMenuAudio(int output)
{
    requestConnection(output, menuInput, CT::Audio);
}

void MatrixView::popupConnectOutputToInputType(int type)
{
    // Uses the pending ports as they stand when the item fires.
    requestConnection(pendingOutput, pendingInput, TypeOf(type));
}

void MatrixView::popupConnectOutputToInputAllType()
{
    const int output = pendingOutput;
    const int input = pendingInput;
    // Audio is requested only when the KVM request returns true and the view still stands after
    // the pump; a failed KVM request leaves audio unrequested.
    if (requestConnection(output, input, CT::Kvm) && pumpEvents())
        requestConnection(output, input, CT::Audio);
}
