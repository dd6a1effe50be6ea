/*
 * Shared helpers for tests of the control program. FakeMonitor listens on the monitor port of one
 * loopback address, keeps its accepted sockets in a list and appends every byte from any client to
 * one buffer, which TakeLines splits into lines. BoxWatcher and AnswerNextModal act from polling
 * timers, so they can answer dialogs that are running their own event loop. ControlEnvironment
 * redirects the settings store and the current folder. ScriptOneView and LinkedWindow set options
 * first, then bring up the monitors, then the window.
 */
#include "controltestkit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTcpSocket>
#include <QTest>

#include <cstdio>
#include <memory>
#include <sys/socket.h>

#include "control/ipdialog.h"
#include "control/matrixswitcher.h"
#include "model/msgbuilders.h"
#include "model/settingshandler.h"
#include "tests/common/open_loops.h"
#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "views/baseswitchview.h"
#include "views/commonview.h"
#include "views/viewicon.h"

FakeMonitor::FakeMonitor(const QString& address) : address(address)
{
    connect(&server, &QTcpServer::newConnection, this, [this] {
        // One newConnection signal can stand for several pending sockets, so all of them are
        // taken.
        while (QTcpSocket* client = server.nextPendingConnection()) {
            ++accepted;
            clients.append(client);
            connect(client, &QTcpSocket::readyRead, this,
                    [this, client] { received.append(client->readAll()); });
            connect(client, &QTcpSocket::disconnected, this, [this, client] {
                clients.removeAll(client);
                // deleteLater, because the socket is still emitting this signal.
                client->deleteLater();
            });
        }
    });
}

FakeMonitor::~FakeMonitor()
{
    for (QTcpSocket* client : std::as_const(clients)) {
        // Disconnected first, so the disconnected signal from abort does not run the handler above
        // on a socket that is deleted right here.
        client->disconnect(this);
        client->abort();
        delete client;
    }
}

bool FakeMonitor::Listen()
{
    QDeadlineTimer deadline(20000);
    // Retries every 100 ms for up to 20 s, processing events in between.
    while (!server.listen(QHostAddress(address), MatrixSwitcher::kMonitorPort)) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(100);
    }
    return true;
}

void FakeMonitor::Send(const QByteArray& bytes)
{
    for (QTcpSocket* client : std::as_const(clients)) {
        client->write(bytes);
        // flush pushes the bytes out now rather than on the next pass of the event loop.
        client->flush();
    }
}

void FakeMonitor::CloseClients()
{
    // Iterates over a copy, because disconnectFromHost may emit disconnected at once and that
    // handler removes the socket from clients.
    const QList<QTcpSocket*> all = clients;
    for (QTcpSocket* client : all)
        client->disconnectFromHost();
}

void FakeMonitor::ResetClients()
{
    const QList<QTcpSocket*> all = clients;
    // Emptied first, so Connected() reads 0 straight away and these sockets are no longer tracked.
    clients.clear();
    for (QTcpSocket* client : all) {
        // Closing with a zero linger time sends a reset, not a close.
        const linger reset{1, 0};
        ::setsockopt(int(client->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset,
                     sizeof(reset));
        client->disconnect(this);
        client->abort();
        client->deleteLater();
    }
}

int FakeMonitor::Connected() const
{
    return int(clients.size());
}

QStringList FakeMonitor::TakeLines()
{
    QStringList lines;
    qsizetype end;
    while ((end = received.indexOf('\n')) >= 0) {
        // Each line keeps its '\n', and a trailing part without one stays in received: "a\nbc"
        // gives ["a\n"] and leaves "bc".
        lines.append(QString::fromLatin1(received.left(end + 1)));
        received.remove(0, end + 1);
    }
    return lines;
}

BoxWatcher::BoxWatcher()
{
    connect(&timer, &QTimer::timeout, this, &BoxWatcher::Poll);
    // Polls every 10 ms for as long as the watcher lives.
    timer.start(10);
}

void BoxWatcher::Poll()
{
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows) {
        auto* box = qobject_cast<QMessageBox*>(w);
        if (!box || !box->isVisible())
            continue;
        // Each box is recorded before it is answered.
        boxes.append(ShownBox{box->windowTitle(), box->text()});
        if (QAbstractButton* button = box->defaultButton())
            button->click();
        else
            box->reject();
    }
}

void AnswerNextModal(const char* className, std::function<void(QWidget*)> action)
{
    // The timer has no parent and deletes itself once it has found the dialog. className is
    // captured as a pointer, so it must stay valid until then.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, className, action] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->inherits(className))
            return;
        // Stopped before answering, so no later tick acts on the same dialog again.
        poll->stop();
        poll->deleteLater();
        AnswerInLoop(modal, action);
    });
    poll->start(10);
}

void AnswerAddress(const QString& address)
{
    AnswerNextModal("IPDialog", [address](QWidget* dialog) {
        // The address goes into the dialog's first line edit. OkClicked is then invoked by name
        // through the meta-object, the way a click on Ok would run it.
        dialog->findChild<QLineEdit*>()->setText(address);
        QMetaObject::invokeMethod(dialog, "OkClicked");
    });
}

ControlEnvironment::ControlEnvironment() : previousDir(QDir::currentPath())
{
    // The store's folder is fixed at its first use in a process.
    static QTemporaryDir options;
    // On Unix, QSettings takes its user-scope folder from XDG_CONFIG_HOME, so the store lands in
    // the static temporary folder.
    qputenv("XDG_CONFIG_HOME", QDir(options.path()).absolutePath().toLocal8Bit());
    // Clearing removes options left by an earlier test, since every test in the process shares
    // that folder.
    QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quenlor"),
              QStringLiteral("Pellor2K"))
        .clear();
    // The test runs in a fresh working folder, which is where NameFile looks for config.dat.
    QDir::setCurrent(work.path());
}

QByteArray ControlEnvironment::NameFile() const
{
    QFile file(QDir(work.path()).filePath(QStringLiteral("config.dat")));
    // A missing file and an empty one both give an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ControlEnvironment::~ControlEnvironment()
{
    QDir::setCurrent(previousDir);
}

SettingsHandler& ControlOptions()
{
    // Init runs on the first call only; every caller shares this one object.
    static SettingsHandler options;
    static bool initialised = false;
    if (!initialised) {
        options.Init(SettingsHandler::Windows, "/Quenlor/Pellor2K");
        initialised = true;
    }
    return options;
}

void PointComPortsAt(const QByteArray& com1Device)
{
    qputenv("COM1", com1Device);
    // Only COM1 leads to a device; COM2 to COM10 point nowhere.
    for (int n = 2; n <= 10; ++n)
        qputenv(qPrintable(QStringLiteral("COM%1").arg(n)), "/nonexistent/com");
}

QString DescriptionLine(int comport, int unit, int inputs, int outputs, int inputOnOutput1)
{
    SwitchState state(comport, unit);
    state.SetSize(quint8(inputs), quint8(outputs));
    state.SetKVMSwitching(TriState::Yes);
    state.SetAudioSwitching(TriState::Yes);
    state.SetVersionString(QStringLiteral("EMU-SWITCH V1.00\r"));
    // 0 leaves output 1 unconnected.
    if (inputOnOutput1)
        state.SetKVMConnection(1, quint8(inputOnOutput1));
    return BuildMsg01(SwitchStateToText(state));
}

QString VolumeDescriptionLine(int comport, int unit)
{
    SwitchState state(comport, unit);
    state.SetSize(4, 4);
    state.SetKVMSwitching(TriState::Yes);
    state.SetAudioSwitching(TriState::Yes);
    state.SetInputVolumeControl(TriState::Yes);
    state.SetOutputVolumeControl(TriState::Yes);
    state.SetInputMuting(TriState::Yes);
    state.SetOutputMuting(TriState::Yes);
    state.SetVersionString(QStringLiteral("EMU-SWITCH V1.00\r"));
    return BuildMsg01(SwitchStateToText(state));
}

MatrixSwitcher* MainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<MatrixSwitcher*>(widget))
            return window;
    }
    return nullptr;
}

BaseSwitchView* FindView(MatrixSwitcher* window, const QString& host, int viewType)
{
    for (BaseSwitchView* view : window->OpenViews()) {
        if (view->GetHost() == host && view->GetViewType() == viewType)
            return view;
    }
    return nullptr;
}

ViewIcon* TileOf(CommonView* view, const Port* port)
{
    for (ViewIcon* tile : view->findChildren<ViewIcon*>()) {
        if (tile->port() == port)
            return tile;
    }
    return nullptr;
}

QAction* FindAction(QWidget* window, const QString& text)
{
    const QList<QAction*> actions = window->findChildren<QAction*>();
    for (QAction* action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

void ScriptOneView(int viewType, std::function<void(MatrixSwitcher*)> ready)
{
    // Options are set before the program starts, so its first read sees one default view of this
    // type.
    ControlOptions().SetGuiRunTimes(1);
    ControlOptions().SetRemoteOnly(false);
    ControlOptions().SetDefaultViews({viewType});
    auto* monitor = new FakeMonitor;
    // Parented to qApp so it lives for the whole run.
    monitor->setParent(qApp);
    if (!monitor->Listen()) {
        std::fprintf(stderr, "no port 9901\n");
        qApp->exit(2);
        return;
    }
    auto* step = new QTimer(qApp);
    // Held in shared_ptr so that the [=] lambda, which is not mutable, can still change the one
    // deadline and flag it shares.
    auto deadline = std::make_shared<QDeadlineTimer>(20000);
    auto described = std::make_shared<bool>(false);
    QObject::connect(step, &QTimer::timeout, qApp, [=] {
        MatrixSwitcher* window = MainWindow();
        // The deadline is checked first, so the script ends even if no window ever appears.
        if (deadline->hasExpired()) {
            std::fprintf(stderr, "script timed out\n");
            step->stop();
            qApp->exit(3);
            return;
        }
        if (!window || monitor->Connected() != 1)
            return;
        if (!*described) {
            // The first tick that finds the window with one link only sends the description; later
            // ticks wait for its view.
            monitor->Send(DescriptionLine(2, 5));
            *described = true;
            return;
        }
        // Ready only once there is exactly one view and that view has a virtual switch.
        if (window->OpenViews().size() != 1 || !window->OpenViews().at(0)->virtualSwitch())
            return;
        step->stop();
        // Runs once, since the timer is already stopped.
        ready(window);
    });
    step->start(20);
}

std::unique_ptr<MatrixSwitcher> MakeWindow(int* launches, std::function<void()> onLaunch)
{
    auto window = std::make_unique<MatrixSwitcher>(nullptr, "class MatrixSwitcher");
    // The counting launcher stands in, so Go never starts a real monitor.
    window->SetMonitorLauncher(std::make_unique<CountingLauncher>(launches, std::move(onLaunch)));
    return window;
}

// A second loopback address lets both fake monitors listen on the same port.
LinkedWindow::LinkedWindow()
    : local(QStringLiteral("127.0.0.1")), remote(QStringLiteral("127.0.0.2"))
{
}

LinkedWindow::~LinkedWindow() = default;

bool LinkedWindow::Start(QList<int> defaultViews, bool withRemote)
{
    ControlOptions().SetGuiRunTimes(1);
    ControlOptions().SetRemoteOnly(false);
    ControlOptions().SetDefaultViews(defaultViews);
    // The monitors listen before the window exists, so its first connect finds them.
    if (!local.Listen() || (withRemote && !remote.Listen()))
        return false;
    window = MakeWindow(&launches);
    window->Go();
    if (!QTest::qWaitFor([&] { return local.Connected() == 1; }, 20000))
        return false;
    if (withRemote) {
        // The answer is armed before the call that asks for the address.
        AnswerAddress(QStringLiteral("127.0.0.2"));
        window->slot_OpenNewConnection();
        // Each wait allows 20 s. On false, whatever has started stays up until the destructors end
        // it.
        if (!QTest::qWaitFor([&] { return remote.Connected() == 1; }, 20000))
            return false;
    }
    return true;
}
