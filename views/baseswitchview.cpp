#include "views/baseswitchview.h"

#include <QHBoxLayout>
#include <QMdiSubWindow>

#include <utility>

#include "model/applyswitchstate.h"
#include "model/msgbuilders.h"
#include "model/msgkinds.h"
#include "model/msgparsers.h"
#include "model/namefile/match.h"
#include "model/namefile/session.h"
#include "model/switchstatetext.h"
#include "model/virtualswitch.h"
#include "common/localmonitor.h"
#include "common/nestedloop.h"
#include "common/programicon.h"
#include "views/viewtype.h"
#include "views/viewwindow.h"

namespace {

const char* const kNameFile = "config.dat";

QString CaptionTypeName(int viewType)
{
    switch (viewType) {
    case MatrixViewType: return QStringLiteral("MatrixView");
    case LineViewType: return QStringLiteral("LineView");
    case TableViewType: return QStringLiteral("TableView");
    default: return QString();
    }
}

} // namespace

BaseSwitchView::BaseSwitchView(int viewType, const QString& host, int comport, int switchNumber,
                               QWidget* parent, const char* name, Qt::WindowFlags flags)
    : QFrame(parent, flags), m_switchNumber(switchNumber), m_comport(comport), m_host(host),
      m_viewType(viewType)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    RegisterCTMetaType();
    const QString shownHost =
        host == QLatin1String(kLocalMonitorAddress) ? QString::fromLatin1(kLocalHostText) : host;
    setWindowTitle(QStringLiteral("%1: %2 - COM%3 - Switch %4")
                       .arg(CaptionTypeName(viewType), shownHost, QString::number(comport),
                            QString::number(switchNumber)));
    setWindowIcon(ProgramIcon());
}

BaseSwitchView::BaseSwitchView(int viewType, int comport, int switchNumber, QWidget* parent,
                               const char* name, Qt::WindowFlags flags)
    : QFrame(parent, flags), m_local(true), m_switchNumber(switchNumber), m_comport(comport),
      m_viewType(viewType)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    RegisterCTMetaType();
}

BaseSwitchView::~BaseSwitchView()
{
    if (m_switch && m_namesLoaded && namesStorable())
        SaveChangedNames(NameFile(), m_loadedNames, NameRecordFromSwitch(*m_switch));
    // The window and its view read the switch until they are gone.
    delete m_viewWindow;
    m_viewWindow = nullptr;
    delete m_switch;
    m_switch = nullptr;
}

QString BaseSwitchView::NameFile()
{
    return QString::fromLatin1(kNameFile);
}

bool BaseSwitchView::StoreNames()
{
    if (!m_switch || !m_namesLoaded || !namesStorable())
        return true;
    const NameFileRecord current = NameRecordFromSwitch(*m_switch);
    const bool saved = SaveChangedNames(NameFile(), m_loadedNames, current);
    // Stored or waiting in the session: either way no longer the view's to
    // store again.
    m_loadedNames = current;
    return saved;
}

void BaseSwitchView::ForgetNames()
{
    m_namesLoaded = false;
    // Nor does a model built after this for a new size.
    m_namesForgotten = true;
}

void BaseSwitchView::Retire()
{
    // Its window goes with it; the window deletes itself once the view is
    // gone.
    NestedLoop::Release(frameWidget());
}

void BaseSwitchView::Send(const QString& line)
{
    // A view gone for the user asks nothing more while it waits.
    if (!NestedLoop::IsReleased(this))
        emit SendMsgToSm(line, m_host);
}

// A version string holding a tag of the port-name file would make the file
// unreadable for every switch: such a switch keeps its names in memory only.
bool BaseSwitchView::namesStorable() const
{
    return m_switch && !HoldsNameFileTag(m_switch->GetVersionString());
}

QWidget* BaseSwitchView::frameWidget()
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return sub;
    return this;
}

void BaseSwitchView::RecvRemoteSmMsg(QString line, QString host)
{
    if (host != m_host)
        return;
    Dispatch(line);
}

void BaseSwitchView::RecvLocalSmMsg(QString line)
{
    if (!m_local)
        return;
    Dispatch(line);
}

void BaseSwitchView::Dispatch(const QString& line)
{
    // A view gone for the user is not set up or shown again while it waits.
    if (NestedLoop::IsReleased(this))
        return;
    if (MsgComport(line) != m_comport || MsgSwitchNumber(line) != m_switchNumber)
        return;
    bool ok = false;
    const int number = MsgNumber(line, &ok);
    if (!ok)
        return;
    int comport = 0;
    int unit = 0;
    int request = 0;
    switch (number) {
    case SwitchInfoMsg: {
        QString body;
        if (!ParseMsgBody(line, body))
            return;
        bool okC = false;
        bool okS = false;
        comport = MsgComport(line, &okC);
        unit = MsgSwitchNumber(line, &okS);
        if (okC && okS && comport == m_comport && unit == m_switchNumber)
            UpdateSwitchInfo(body);
        break;
    }
    case SwitchRemovedMsg:
        if (ParseMsgCs(line, comport, unit) && comport == m_comport && unit == m_switchNumber)
            Retire();
        break;
    case CommandSucceededMsg:
        if (ParseMsg03(line, comport, unit, request) && comport == m_comport && unit == m_switchNumber)
            CommandSucceeded(comport, unit, request);
        break;
    case CommandFailedMsg:
        if (ParseMsg04(line, comport, unit, request) && comport == m_comport && unit == m_switchNumber)
            CommandFailed(comport, unit, request);
        break;
    default:
        break;
    }
}

void BaseSwitchView::UpdateSwitchInfo(const QString& description)
{
    if (m_lastDescription.isEmpty())
        Setup(description);
    if (!m_switch)
        return;
    if (!HasStateSize(*m_switch, SwitchStateFromText(description))) {
        m_pendingDescription = description;
        RebuildWhenIdle();
        return;
    }
    // The unit is back at the size shown before a waiting rebuild ran.
    m_pendingDescription.clear();
    ApplyDescription(description);
}

void BaseSwitchView::ApplyDescription(const QString& description)
{
    if (description == m_lastDescription)
        return;
    m_lastDescription = description;
    ApplySwitchState(SwitchStateFromText(description), *m_switch);
    if (m_viewWindow)
        m_viewWindow->updateView();
}

void BaseSwitchView::RebuildWhenIdle()
{
    if (m_rebuildScheduled)
        return;
    m_rebuildScheduled = true;
    NestedLoop::WhenIdle(this, [this] {
        m_rebuildScheduled = false;
        // Queued work may come up inside a loop opened meanwhile.
        if (NestedLoop::Running())
            RebuildWhenIdle();
        else
            Rebuild();
    });
}

void BaseSwitchView::Rebuild()
{
    const QString description = std::exchange(m_pendingDescription, QString());
    if (description.isEmpty() || !m_switch)
        return;
    const SwitchState state = SwitchStateFromText(description);
    if (HasStateSize(*m_switch, state)) {
        ApplyDescription(description);
        return;
    }
    // Names are kept per model: the old one's changes are stored as its
    // view's deletion would store them, the new one's are read afresh.
    StoreNames();
    m_namesLoaded = false;
    delete m_viewWindow;
    m_viewWindow = nullptr;
    delete m_switch;
    m_switch = nullptr;
    m_lastDescription = description;
    Build(state);
    FitToWindow();
    // The workspace window follows, unless the user folded it away.
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (frame && !frame->isShaded()
        && !(frame->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
        frame->adjustSize();
}

void BaseSwitchView::Setup(const QString& description)
{
    if (m_switch)
        return;
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Build(SwitchStateFromText(description));
    FitToWindow();
    // A view made without a parent (the wizard's) is never shown.
    if (parentWidget()) {
        show();
        QWidget* frame = frameWidget();
        if (frame != this) {
            frame->adjustSize();
            frame->show();
        }
    }
}

void BaseSwitchView::FitToWindow()
{
    // Limits of an earlier, larger window would hold a smaller one apart.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(m_viewWindow->minimumSize());
    setMaximumSize(m_viewWindow->maximumSize());
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    resize(minimumSize());
}

void BaseSwitchView::Build(const SwitchState& state)
{
    m_switch = new VirtualSwitch(this, "VirtualSwitch");
    ApplySwitchState(state, *m_switch);
    if (!m_namesForgotten)
        LoadPortNames();

    m_viewWindow = new ViewWindow(m_viewType, m_switch, this, "ViewWindow");
    layout()->addWidget(m_viewWindow);

    connect(m_viewWindow, &ViewWindow::makeConnectionToAll, this, &BaseSwitchView::makeConnectionToAll);
    connect(m_viewWindow, &ViewWindow::makeConnection, this, &BaseSwitchView::makeConnection);
    connect(m_viewWindow, qOverload<VirtualSwitch*, int>(&ViewWindow::saveToSwitch), this,
            &BaseSwitchView::saveToSwitch);
    connect(m_viewWindow, qOverload<VirtualSwitch*, int>(&ViewWindow::loadFromSwitch), this,
            &BaseSwitchView::loadFromSwitch);
    connect(m_viewWindow, &ViewWindow::revertToPowerOnState, this, &BaseSwitchView::revertToPowerOnState);

    // Decided on the description the window is built from: a unit that
    // reported no volume control or muting then is never sent such requests
    // from this window.
    if (m_viewType != TableViewType) {
        if (state.GetInputVolumeControl().IsNotNo() || state.GetOutputVolumeControl().IsNotNo())
            connect(m_viewWindow, &ViewWindow::vwVolumeChanged, this, &BaseSwitchView::VolumeChanged);
        if (state.GetInputMuting().IsNotNo() || state.GetOutputMuting().IsNotNo())
            connect(m_viewWindow, &ViewWindow::vwMuteChanged, this, &BaseSwitchView::MuteChanged);
    }
    m_viewWindow->show();
}

void BaseSwitchView::CommandSucceeded(int, int, int) {}

void BaseSwitchView::CommandFailed(int, int, int) {}

void BaseSwitchView::LoadPortNames()
{
    if (!namesStorable())
        return;
    m_switch->ApplyNamesFromFile(kNameFile);
    m_loadedNames = NameRecordFromSwitch(*m_switch);
    m_namesLoaded = true;
}

void BaseSwitchView::makeConnectionToAll(VirtualSwitch*, int input, CT type)
{
    if (type == CT::Kvm)
        Send(BuildMsg18(m_comport, m_switchNumber, input));
    else if (type == CT::Audio)
        Send(BuildMsg19(m_comport, m_switchNumber, input));
}

void BaseSwitchView::makeConnection(VirtualSwitch*, int output, int input, CT type)
{
    if (type == CT::Kvm)
        Send(BuildMsg10(m_comport, m_switchNumber, output, input));
    else if (type == CT::Audio)
        Send(BuildMsg11(m_comport, m_switchNumber, output, input));
}

void BaseSwitchView::saveToSwitch(VirtualSwitch*, int memory)
{
    Send(BuildMsg16(m_comport, m_switchNumber, memory));
}

void BaseSwitchView::loadFromSwitch(VirtualSwitch*, int memory)
{
    Send(BuildMsg17(m_comport, m_switchNumber, memory));
}

void BaseSwitchView::revertToPowerOnState(VirtualSwitch*)
{
    Send(BuildMsg17(m_comport, m_switchNumber, 0));
}

void BaseSwitchView::VolumeChanged(int volume, int port, bool output)
{
    if (output)
        Send(BuildMsg15(m_comport, m_switchNumber, port, volume));
    else
        Send(BuildMsg14(m_comport, m_switchNumber, port, volume));
}

void BaseSwitchView::MuteChanged(bool muted, int port, bool output)
{
    if (output)
        Send(BuildMsg13(m_comport, m_switchNumber, port, muted));
    else
        Send(BuildMsg12(m_comport, m_switchNumber, port, muted));
}

void BaseSwitchView::SendWebServerRequest(const QString& settings)
{
    Send(BuildMsg20(m_comport, m_switchNumber, settings));
}
