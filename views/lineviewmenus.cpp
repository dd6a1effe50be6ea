// What the line view makes of the user's drops and right clicks: connection
// requests, connect-to-all, rename, and the volume and mute control.
#include "views/lineview.h"

#include <QCursor>
#include <QMenu>
#include <cctype>

#include "model/port.h"
#include "model/virtualswitch.h"
#include "common/childmenu.h"
#include "common/nestedloop.h"
#include "views/viewicon.h"

namespace {

// The port number at the end of a tile's identity text ("Output 12" gives
// 12, "Input 3" gives 3); -1 when the text does not end in a digit.
int TrailingPortNumber(const QByteArray& text)
{
    // The final digit alone is the answer unless the character before it is a digit too; then the
    // two form the number, as 1 * 10 + 2 for "Output 12". No more than two digits are read.
    const int n = text.size();
    if (n < 1 || !std::isdigit(static_cast<unsigned char>(text.at(n - 1))))
        return -1;
    const int last = text.at(n - 1) - '0';
    if (n >= 2 && std::isdigit(static_cast<unsigned char>(text.at(n - 2))))
        return (text.at(n - 2) - '0') * 10 + last;
    return last;
}

// Number of the port behind a tile, or 0 when there is no tile or the tile has no port.
int TileNumber(const ViewIcon* tile)
{
    const Port* port = tile ? tile->port() : nullptr;
    return port ? port->GetNumber() : 0;
}

} // namespace

// A drop names two tiles by their identity texts, in either drag direction. Whichever text holds
// "Output" is the output side and the other must hold "Input"; a drop of two outputs or two inputs
// does nothing. With both connection types the choice goes to a later popup, with one type that
// type is requested at once, and with neither nothing happens. For "Input 4" dropped on "Output 2"
// the request is output 2, input 4.
void LineView::slotDNDConnection(const char* dropped, const char* target)
{
    if (!m_switch || !dropped || !target)
        return;
    const QByteArray a(dropped);
    const QByteArray b(target);
    QByteArray outputText, inputText;
    if (a.contains("Output") && b.contains("Input")) {
        outputText = a;
        inputText = b;
    } else if (b.contains("Output") && a.contains("Input")) {
        outputText = b;
        inputText = a;
    } else {
        return;
    }
    const int output = TrailingPortNumber(outputText);
    const int input = TrailingPortNumber(inputText);
    // A drag from elsewhere can name any number, 0 included.
    if (output < 1 || output > numOutputs() || input < 1 || input > numInputs())
        return;
    // Stored before branching, because the popup's menu items act on these members rather than on
    // their own copies.
    m_droppedInput = input;
    m_droppedOutput = output;

    const bool kvm = m_switch->SupportsKVMSwitching();
    const bool audio = m_switch->SupportsAudioSwitching();
    if (kvm && audio) {
        // The drop arrives inside the dragging tile's drag loop, where a menu
        // may not get the mouse and the tile may be deleted under it: the
        // popup waits until the drag is over.
        const QPoint pos = QCursor::pos();
        // The cursor position is taken at the drop, and output, input and position are captured by
        // value, so the deferred popup does not depend on the cursor moving meanwhile.
        NestedLoop::WhenIdle(this, [this, output, input, pos] { openDropPopup(output, input, pos); });
    } else if (audio) {
        requestConnection(output, input, CT::Audio);
    } else if (kvm) {
        requestConnection(output, input, CT::Kvm);
    }
}

// Offers only the connection types the pair lacks: all three choices when neither is connected,
// the missing one when exactly one is, and no menu when both are.
void LineView::openDropPopup(int output, int input, QPoint globalPos)
{
    // The switch may have changed since the drop.
    if (!m_switch || output < 1 || output > numOutputs() || input < 1 || input > numInputs())
        return;
    if (!m_switch->SupportsKVMSwitching() || !m_switch->SupportsAudioSwitching())
        return;
    // Written again because another drop may have overwritten them between the drop and this
    // deferred call, and the item handlers read these members.
    m_droppedOutput = output;
    m_droppedInput = input;
    const bool audioConnected = m_switch->IsConnected(output, input, CT::Audio);
    const bool kvmConnected = m_switch->IsConnected(output, input, CT::Kvm);
    if (audioConnected && kvmConnected)
        return;

    // Each item only calls a handler; the pair it acts on comes from the members set above.
    QMenu* popup = newMenu();
    if (!audioConnected && !kvmConnected) {
        AddMenuItem(popup, iconOf(connectBothIcon), QStringLiteral("Connect Ports -> Kvm/Video and Audio"),
                    [this] { popupInputMenu_connectInputToOutputBoth(); });
        AddMenuItem(popup, iconOf(connectKvmIcon), QStringLiteral("Connect Ports -> Kvm/Video"),
                    [this] { popupInputMenu_connectInputToOutputKvm(); });
        AddMenuItem(popup, iconOf(connectAudioIcon), QStringLiteral("Connect Ports -> Audio"),
                    [this] { popupInputMenu_connectInputToOutputAudio(); });
    } else if (audioConnected) {
        AddMenuItem(popup, iconOf(connectBothIcon), QStringLiteral("Connect Kvm/Video Too"),
                    [this] { popupInputMenu_connectInputToOutputKvm(); });
    } else {
        AddMenuItem(popup, iconOf(connectBothIcon), QStringLiteral("Connect Audio Too"),
                    [this] { popupInputMenu_connectInputToOutputAudio(); });
    }
    runMenu(popup, globalPos);
}

// The three drop handlers act on the pair stored by the last drop or popup, so they must run after
// slotDNDConnection or openDropPopup has set it.
void LineView::popupInputMenu_connectInputToOutputBoth()
{
    requestBothConnections(m_droppedOutput, m_droppedInput);
}

void LineView::popupInputMenu_connectInputToOutputKvm()
{
    requestConnection(m_droppedOutput, m_droppedInput, CT::Kvm);
}

void LineView::popupInputMenu_connectInputToOutputAudio()
{
    requestConnection(m_droppedOutput, m_droppedInput, CT::Audio);
}

// The clicked-input handlers combine the output chosen in the submenu with the input stored by
// inputRightClicked.
void LineView::popupConnectInputToOutputKvm(int output)
{
    requestConnection(output, m_clickedInput, CT::Kvm);
}

void LineView::popupConnectInputToOutputAudio(int output)
{
    requestConnection(output, m_clickedInput, CT::Audio);
}

void LineView::popupConnectInputToOutputAll(int output)
{
    requestBothConnections(output, m_clickedInput);
}

// The clicked-output handlers mirror this: the submenu supplies the input, and outputRightClicked
// stored the output.
void LineView::popupConnectOutputToInputKvm(int input)
{
    requestConnection(m_clickedOutput, input, CT::Kvm);
}

void LineView::popupConnectOutputToInputAudio(int input)
{
    requestConnection(m_clickedOutput, input, CT::Audio);
}

void LineView::popupConnectOutputToInputAll(int input)
{
    requestBothConnections(m_clickedOutput, input);
}

// requestConnectionToAll takes the KVM flag before the audio flag; the three wrappers differ only
// in that pair.
void LineView::connectInputToAllOutputsKvm(int input)
{
    requestConnectionToAll(input, true, false);
}

void LineView::connectInputToAllOutputsAudio(int input)
{
    requestConnectionToAll(input, false, true);
}

void LineView::connectInputToAllOutputsAll(int input)
{
    requestConnectionToAll(input, true, true);
}

// Builds the input tile's context menu from what the switch supports: three submenus when it
// switches both KVM and audio, one submenu labelled "Connect Ports..." when it switches one type,
// and none when it switches neither; Rename is always added. The KVM-only menu has no volume
// entry, while the other two add one when the unit supports input muting or volume.
void LineView::inputRightClicked(ViewIcon* tile, QPoint globalPos)
{
    if (!m_switch)
        return;
    // Kept in a member because the submenu items call handlers that read it later, once a choice
    // has been made.
    m_clickedInput = TileNumber(tile);
    const int input = m_clickedInput;
    const bool kvm = m_switch->SupportsKVMSwitching();
    const bool audio = m_switch->SupportsAudioSwitching();

    QMenu* menu = newMenu("input context menu popup");

    // One submenu per connection type (or both): connect-to-all first, then
    // every output not yet on this input for that type.
    auto fillSubmenu = [&](QMenu* sub, const QIcon& allIcon, void (LineView::*toAll)(int),
                           const QIcon& itemIcon, void (LineView::*connectOne)(int),
                           auto isListed) {
        AddMenuItem(sub, allIcon, QStringLiteral("Connect Input To All Outputs"),
                    [this, toAll, input] { (this->*toAll)(input); });
        sub->addSeparator();
        // numOutputs is read on every pass, so the list follows the switch's current size.
        for (int o = 1; o <= numOutputs(); ++o) {
            if (!isListed(o))
                continue;
            AddMenuItem(sub, itemIcon, menuText(m_switch->GetOutputPort(o)->GetNumberedName()),
                        [this, connectOne, o] { (this->*connectOne)(o); });
        }
    };
    auto notKvm = [this, input](int o) { return !m_switch->IsConnected(o, input, CT::Kvm); };
    auto notAudio = [this, input](int o) { return !m_switch->IsConnected(o, input, CT::Audio); };
    // An output on just one of the two types is still listed under the combined choice; only
    // outputs carrying both are left out.
    auto notBoth = [this, input](int o) {
        return !(m_switch->IsConnected(o, input, CT::Kvm)
                 && m_switch->IsConnected(o, input, CT::Audio));
    };

    const bool volumeEntry = m_switch->SupportsInputMuting()
        || m_switch->SupportsInputVolumeControl();
    if (kvm && audio) {
        fillSubmenu(menu->addMenu(iconOf(connectBothIcon),
                                  QStringLiteral("Connect Ports -> Kvm/Video and Audio")),
                    iconOf(connectAllBothIcon), &LineView::connectInputToAllOutputsAll,
                    iconOf(connectBothIcon), &LineView::popupConnectInputToOutputAll, notBoth);
        fillSubmenu(menu->addMenu(iconOf(connectKvmIcon), QStringLiteral("Connect Ports -> Kvm/Video")),
                    iconOf(connectAllKvmIcon), &LineView::connectInputToAllOutputsKvm,
                    iconOf(connectKvmIcon), &LineView::popupConnectInputToOutputKvm, notKvm);
        fillSubmenu(menu->addMenu(iconOf(connectAudioIcon), QStringLiteral("Connect Ports -> Audio")),
                    iconOf(connectAllAudioIcon), &LineView::connectInputToAllOutputsAudio,
                    iconOf(connectAudioIcon), &LineView::popupConnectInputToOutputAudio, notAudio);
        menu->addSeparator();
        if (volumeEntry)
            addVolumeMenu(menu, input, false);
    } else if (kvm) {
        fillSubmenu(menu->addMenu(iconOf(connectKvmIcon), QStringLiteral("Connect Ports...")),
                    iconOf(connectAllKvmIcon), &LineView::connectInputToAllOutputsKvm,
                    iconOf(connectKvmIcon), &LineView::popupConnectInputToOutputKvm, notKvm);
        menu->addSeparator();
    } else if (audio) {
        fillSubmenu(menu->addMenu(iconOf(connectAudioIcon), QStringLiteral("Connect Ports...")),
                    iconOf(connectBothIcon), &LineView::connectInputToAllOutputsAudio,
                    iconOf(connectAllAudioIcon), &LineView::popupConnectInputToOutputAudio,
                    notAudio);
        menu->addSeparator();
        if (volumeEntry)
            addVolumeMenu(menu, input, false);
    }
    // Renaming goes out as a signal with the port number; the view does not rename anything
    // itself.
    AddMenuItem(menu, QStringLiteral("Rename"), [this, input] { emit pleaseRenameInput(input); });
    runMenu(menu, globalPos);
}

// Mirrors inputRightClicked for an output tile, with two differences: the submenus list inputs
// instead of outputs, and there is no connect-to-all entry.
void LineView::outputRightClicked(ViewIcon* tile, QPoint globalPos)
{
    if (!m_switch)
        return;
    // Read later by the popupConnectOutputToInput handlers.
    m_clickedOutput = TileNumber(tile);
    const int output = m_clickedOutput;
    const bool kvm = m_switch->SupportsKVMSwitching();
    const bool audio = m_switch->SupportsAudioSwitching();

    QMenu* menu = newMenu("output context menu popup");

    // Every input this output is not yet on for that type (or both).
    auto fillSubmenu = [&](QMenu* sub, const QIcon& itemIcon, void (LineView::*connectOne)(int),
                           auto isListed) {
        for (int i = 1; i <= numInputs(); ++i) {
            if (!isListed(i))
                continue;
            AddMenuItem(sub, itemIcon, menuText(m_switch->GetInputPort(i)->GetNumberedName()),
                        [this, connectOne, i] { (this->*connectOne)(i); });
        }
    };
    // These checks fix this output and vary the input, so a submenu lists the inputs not yet
    // connected to it for that type.
    auto notKvm = [this, output](int i) { return !m_switch->IsConnected(output, i, CT::Kvm); };
    auto notAudio = [this, output](int i) { return !m_switch->IsConnected(output, i, CT::Audio); };
    auto notBoth = [this, output](int i) {
        return !(m_switch->IsConnected(output, i, CT::Kvm)
                 && m_switch->IsConnected(output, i, CT::Audio));
    };

    // Output muting and output volume decide here, not the input ones.
    const bool volumeEntry = m_switch->SupportsOutputMuting()
        || m_switch->SupportsOutputVolumeControl();
    if (kvm && audio) {
        fillSubmenu(menu->addMenu(iconOf(connectBothIcon),
                                  QStringLiteral("Connect Ports -> Kvm/Video and Audio")),
                    iconOf(connectBothIcon), &LineView::popupConnectOutputToInputAll, notBoth);
        fillSubmenu(menu->addMenu(iconOf(connectKvmIcon), QStringLiteral("Connect Ports -> Kvm/Video")),
                    iconOf(connectKvmIcon), &LineView::popupConnectOutputToInputKvm, notKvm);
        fillSubmenu(menu->addMenu(iconOf(connectAudioIcon), QStringLiteral("Connect Ports -> Audio")),
                    iconOf(connectAudioIcon), &LineView::popupConnectOutputToInputAudio, notAudio);
        menu->addSeparator();
        if (volumeEntry)
            addVolumeMenu(menu, output, true);
    } else if (kvm) {
        fillSubmenu(menu->addMenu(iconOf(connectKvmIcon), QStringLiteral("Connect Ports...")),
                    iconOf(connectKvmIcon), &LineView::popupConnectOutputToInputKvm, notKvm);
        menu->addSeparator();
    } else if (audio) {
        fillSubmenu(menu->addMenu(iconOf(connectAudioIcon), QStringLiteral("Connect Ports...")),
                    iconOf(connectAudioIcon), &LineView::popupConnectOutputToInputAudio, notAudio);
        menu->addSeparator();
        if (volumeEntry)
            addVolumeMenu(menu, output, true);
    }
    AddMenuItem(menu, QStringLiteral("Rename"), [this, output] { emit pleaseRenameOutput(output); });
    runMenu(menu, globalPos);
}
