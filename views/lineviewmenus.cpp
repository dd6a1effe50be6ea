// What the line view makes of the user's drops and right clicks: connection
// requests, connect-to-all, rename, and the volume and mute control.
#include "views/lineview.h"

#include <QCursor>
#include <cctype>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidgetAction>

#include "model/port.h"
#include "model/virtualswitch.h"
#include "views/viewicon.h"
#include "views/volume.h"

namespace {

QIcon IconOf(const QIcon* icon)
{
    return icon ? *icon : QIcon();
}

// The port number at the end of a tile's identity text ("Output 12" gives
// 12, "Input 3" gives 3); -1 when the text does not end in a digit.
int TrailingPortNumber(const QByteArray& text)
{
    const int n = text.size();
    if (n < 1 || !std::isdigit(static_cast<unsigned char>(text.at(n - 1))))
        return -1;
    const int last = text.at(n - 1) - '0';
    if (n >= 2 && std::isdigit(static_cast<unsigned char>(text.at(n - 2))))
        return (text.at(n - 2) - '0') * 10 + last;
    return last;
}

int TileNumber(const ViewIcon* tile)
{
    const Port* port = tile ? tile->port() : nullptr;
    return port ? port->GetNumber() : 0;
}

} // namespace

void LineView::requestConnection(int output, int input, CT type)
{
    QPointer<LineView> self(this);
    emit doConnection(output, input, type);
    if (self)
        setRequireUpdate();
}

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
    droppedInput = input;
    droppedOutput = output;

    const bool kvm = m_switch->SupportsKVMSwitching();
    const bool audio = m_switch->SupportsAudioSwitching();
    if (kvm && audio) {
        // The drop arrives inside the dragging tile's drag loop, where a menu
        // may not get the mouse and the tile may be deleted under it: the
        // popup waits until the drag is over.
        const QPoint pos = QCursor::pos();
        QMetaObject::invokeMethod(
            this, [this, output, input, pos] { openDropPopup(output, input, pos); },
            Qt::QueuedConnection);
    } else if (audio) {
        requestConnection(output, input, CT::Audio);
    } else if (kvm) {
        requestConnection(output, input, CT::Kvm);
    }
}

void LineView::openDropPopup(int output, int input, QPoint globalPos)
{
    // Still inside a tile's drag: come back once its loop has returned.
    if (ViewIcon::dragRunning()) {
        QTimer::singleShot(10, this, [this, output, input, globalPos] {
            openDropPopup(output, input, globalPos);
        });
        return;
    }
    // The switch may have changed since the drop.
    if (!m_switch || output < 1 || output > numOutputs() || input < 1 || input > numInputs())
        return;
    if (!m_switch->SupportsKVMSwitching() || !m_switch->SupportsAudioSwitching())
        return;
    droppedOutput = output;
    droppedInput = input;
    const bool audioConnected = m_switch->IsConnected(output, input, CT::Audio);
    const bool kvmConnected = m_switch->IsConnected(output, input, CT::Kvm);
    if (audioConnected && kvmConnected)
        return;

    auto* popup = new QMenu(this);
    if (!audioConnected && !kvmConnected) {
        popup->addAction(IconOf(connectBothIcon), QStringLiteral("Connect Ports -> Kvm/Video and Audio"),
                         this, &LineView::popupInputMenu_connectInputToOutputBoth);
        popup->addAction(IconOf(connectKvmIcon), QStringLiteral("Connect Ports -> Kvm/Video"), this,
                         &LineView::popupInputMenu_connectInputToOutputKvm);
        popup->addAction(IconOf(connectAudioIcon), QStringLiteral("Connect Ports -> Audio"), this,
                         &LineView::popupInputMenu_connectInputToOutputAudio);
    } else if (audioConnected) {
        popup->addAction(IconOf(connectBothIcon), QStringLiteral("Connect Kvm/Video Too"), this,
                         &LineView::popupInputMenu_connectInputToOutputKvm);
    } else {
        popup->addAction(IconOf(connectBothIcon), QStringLiteral("Connect Audio Too"), this,
                         &LineView::popupInputMenu_connectInputToOutputAudio);
    }
    runMenu(popup, globalPos);
}

void LineView::popupInputMenu_connectInputToOutputBoth()
{
    QPointer<LineView> self(this);
    const int output = droppedOutput;
    const int input = droppedInput;
    requestConnection(output, input, CT::Kvm);
    if (self)
        requestConnection(output, input, CT::Audio);
}

void LineView::popupInputMenu_connectInputToOutputKvm()
{
    requestConnection(droppedOutput, droppedInput, CT::Kvm);
}

void LineView::popupInputMenu_connectInputToOutputAudio()
{
    requestConnection(droppedOutput, droppedInput, CT::Audio);
}

void LineView::popupConnectInputToOutputKvm(int output)
{
    requestConnection(output, clickedInput, CT::Kvm);
}

void LineView::popupConnectInputToOutputAudio(int output)
{
    requestConnection(output, clickedInput, CT::Audio);
}

void LineView::popupConnectInputToOutputAll(int output)
{
    QPointer<LineView> self(this);
    const int input = clickedInput;
    requestConnection(output, input, CT::Kvm);
    if (self)
        requestConnection(output, input, CT::Audio);
}

void LineView::popupConnectOutputToInputKvm(int input)
{
    requestConnection(clickedOutput, input, CT::Kvm);
}

void LineView::popupConnectOutputToInputAudio(int input)
{
    requestConnection(clickedOutput, input, CT::Audio);
}

void LineView::popupConnectOutputToInputAll(int input)
{
    QPointer<LineView> self(this);
    const int output = clickedOutput;
    requestConnection(output, input, CT::Kvm);
    if (self)
        requestConnection(output, input, CT::Audio);
}

void LineView::connectInputToAllOutputsKvm(int input)
{
    QPointer<LineView> self(this);
    if (confirmConnectToAll() && self)
        emit doConnectionToAll(input, CT::Kvm);
}

void LineView::connectInputToAllOutputsAudio(int input)
{
    QPointer<LineView> self(this);
    if (confirmConnectToAll() && self)
        emit doConnectionToAll(input, CT::Audio);
}

void LineView::connectInputToAllOutputsAll(int input)
{
    QPointer<LineView> self(this);
    if (!confirmConnectToAll() || !self)
        return;
    emit doConnectionToAll(input, CT::Kvm);
    if (self)
        emit doConnectionToAll(input, CT::Audio);
}

void LineView::inputRightClicked(ViewIcon* tile, QPoint globalPos)
{
    if (!m_switch)
        return;
    clickedInput = TileNumber(tile);
    const int input = clickedInput;
    const bool kvm = m_switch->SupportsKVMSwitching();
    const bool audio = m_switch->SupportsAudioSwitching();

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("input context menu popup"));

    // One submenu per connection type (or both): connect-to-all first, then
    // every output not yet on this input for that type.
    auto fillSubmenu = [&](QMenu* sub, const QIcon& allIcon, void (LineView::*toAll)(int),
                           const QIcon& itemIcon, void (LineView::*connectOne)(int),
                           auto isListed) {
        sub->addAction(allIcon, QStringLiteral("Connect Input To All Outputs"), this,
                       [this, toAll, input] { (this->*toAll)(input); });
        sub->addSeparator();
        for (int o = 1; o <= numOutputs(); ++o) {
            if (!isListed(o))
                continue;
            sub->addAction(itemIcon, m_switch->GetOutputPort(o)->GetNumberedName(), this,
                           [this, connectOne, o] { (this->*connectOne)(o); });
        }
    };
    auto notKvm = [this, input](int o) { return !m_switch->IsConnected(o, input, CT::Kvm); };
    auto notAudio = [this, input](int o) { return !m_switch->IsConnected(o, input, CT::Audio); };
    auto notBoth = [this, input](int o) {
        return !(m_switch->IsConnected(o, input, CT::Kvm)
                 && m_switch->IsConnected(o, input, CT::Audio));
    };

    const bool volumeEntry = m_switch->SupportsInputMuting()
        || m_switch->SupportsInputVolumeControl();
    if (kvm && audio) {
        fillSubmenu(menu->addMenu(IconOf(connectBothIcon),
                                  QStringLiteral("Connect Ports -> Kvm/Video and Audio")),
                    IconOf(connectAllBothIcon), &LineView::connectInputToAllOutputsAll,
                    IconOf(connectBothIcon), &LineView::popupConnectInputToOutputAll, notBoth);
        fillSubmenu(menu->addMenu(IconOf(connectKvmIcon), QStringLiteral("Connect Ports -> Kvm/Video")),
                    IconOf(connectAllKvmIcon), &LineView::connectInputToAllOutputsKvm,
                    IconOf(connectKvmIcon), &LineView::popupConnectInputToOutputKvm, notKvm);
        fillSubmenu(menu->addMenu(IconOf(connectAudioIcon), QStringLiteral("Connect Ports -> Audio")),
                    IconOf(connectAllAudioIcon), &LineView::connectInputToAllOutputsAudio,
                    IconOf(connectAudioIcon), &LineView::popupConnectInputToOutputAudio, notAudio);
        menu->addSeparator();
        if (volumeEntry)
            addVolumeEntry(menu, m_switch->GetInputPort(input), false);
    } else if (kvm) {
        fillSubmenu(menu->addMenu(IconOf(connectKvmIcon), QStringLiteral("Connect Ports...")),
                    IconOf(connectAllKvmIcon), &LineView::connectInputToAllOutputsKvm,
                    IconOf(connectKvmIcon), &LineView::popupConnectInputToOutputKvm, notKvm);
        menu->addSeparator();
    } else if (audio) {
        fillSubmenu(menu->addMenu(IconOf(connectAudioIcon), QStringLiteral("Connect Ports...")),
                    IconOf(connectBothIcon), &LineView::connectInputToAllOutputsAudio,
                    IconOf(connectAllAudioIcon), &LineView::popupConnectInputToOutputAudio,
                    notAudio);
        menu->addSeparator();
        if (volumeEntry)
            addVolumeEntry(menu, m_switch->GetInputPort(input), false);
    }
    menu->addAction(QStringLiteral("Rename"), this, [this, input] { emit pleaseRenameInput(input); });
    runMenu(menu, globalPos);
}

void LineView::outputRightClicked(ViewIcon* tile, QPoint globalPos)
{
    if (!m_switch)
        return;
    clickedOutput = TileNumber(tile);
    const int output = clickedOutput;
    const bool kvm = m_switch->SupportsKVMSwitching();
    const bool audio = m_switch->SupportsAudioSwitching();

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("output context menu popup"));

    // Every input this output is not yet on for that type (or both).
    auto fillSubmenu = [&](QMenu* sub, const QIcon& itemIcon, void (LineView::*connectOne)(int),
                           auto isListed) {
        for (int i = 1; i <= numInputs(); ++i) {
            if (!isListed(i))
                continue;
            sub->addAction(itemIcon, m_switch->GetInputPort(i)->GetNumberedName(), this,
                           [this, connectOne, i] { (this->*connectOne)(i); });
        }
    };
    auto notKvm = [this, output](int i) { return !m_switch->IsConnected(output, i, CT::Kvm); };
    auto notAudio = [this, output](int i) { return !m_switch->IsConnected(output, i, CT::Audio); };
    auto notBoth = [this, output](int i) {
        return !(m_switch->IsConnected(output, i, CT::Kvm)
                 && m_switch->IsConnected(output, i, CT::Audio));
    };

    const bool volumeEntry = m_switch->SupportsOutputMuting()
        || m_switch->SupportsOutputVolumeControl();
    if (kvm && audio) {
        fillSubmenu(menu->addMenu(IconOf(connectBothIcon),
                                  QStringLiteral("Connect Ports -> Kvm/Video and Audio")),
                    IconOf(connectBothIcon), &LineView::popupConnectOutputToInputAll, notBoth);
        fillSubmenu(menu->addMenu(IconOf(connectKvmIcon), QStringLiteral("Connect Ports -> Kvm/Video")),
                    IconOf(connectKvmIcon), &LineView::popupConnectOutputToInputKvm, notKvm);
        fillSubmenu(menu->addMenu(IconOf(connectAudioIcon), QStringLiteral("Connect Ports -> Audio")),
                    IconOf(connectAudioIcon), &LineView::popupConnectOutputToInputAudio, notAudio);
        menu->addSeparator();
        if (volumeEntry)
            addVolumeEntry(menu, m_switch->GetOutputPort(output), true);
    } else if (kvm) {
        fillSubmenu(menu->addMenu(IconOf(connectKvmIcon), QStringLiteral("Connect Ports...")),
                    IconOf(connectKvmIcon), &LineView::popupConnectOutputToInputKvm, notKvm);
        menu->addSeparator();
    } else if (audio) {
        fillSubmenu(menu->addMenu(IconOf(connectAudioIcon), QStringLiteral("Connect Ports...")),
                    IconOf(connectAudioIcon), &LineView::popupConnectOutputToInputAudio, notAudio);
        menu->addSeparator();
        if (volumeEntry)
            addVolumeEntry(menu, m_switch->GetOutputPort(output), true);
    }
    menu->addAction(QStringLiteral("Rename"), this,
                    [this, output] { emit pleaseRenameOutput(output); });
    runMenu(menu, globalPos);
}

void LineView::addVolumeEntry(QMenu* menu, Port* port, bool output)
{
    if (!port)
        return;
    auto* sub = new QMenu(QStringLiteral("Adjust Volume Settings"), menu);
    sub->setIcon(IconOf(connectAudioIcon));
    auto* control = new Volume(sub);
    control->SetVolume(port->GetVolume());
    control->MuteEnable(port->IsMuted());
    control->SetPort(port->GetNumber());
    control->EnableOutput(output);
    auto* item = new QWidgetAction(sub);
    item->setDefaultWidget(control);
    sub->addAction(item);
    sub->resize(60, 121);
    // Connected only now, so the set-up above reaches nobody.
    connect(control, &Volume::VolumeChanged, this, &CommonView::viewVolumeChanged);
    connect(control, &Volume::MuteChanged, this, &CommonView::viewMuteChanged);
    menu->addMenu(sub);
}

void LineView::runMenu(QMenu* menu, QPoint globalPos)
{
    // The menu's event loop may see the view deleted (its switch gone, its
    // link closed): after it, touch only what still exists.
    QPointer<LineView> self(this);
    QPointer<QMenu> guard(menu);
    menu->exec(globalPos);
    delete guard.data();
    if (self)
        update();
}
