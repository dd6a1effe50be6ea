// Shared by the control program's tests: a scripted monitor on port 9901 of
// a loopback address, a watcher that records and answers message boxes,
// answers for the address and configuration dialogs, a fake monitor start
// and a fresh options store and working folder per test.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>
#include <memory>

#include "control/monitorlauncher.h"

class BaseSwitchView;
class CommonView;
class MatrixSwitcher;
class Port;
class QAction;
class QTcpSocket;
class QWidget;
class SettingsHandler;
class ViewIcon;

// A monitor that only says what the test tells it and records what it gets.
class FakeMonitor : public QObject {
    Q_OBJECT
public:
    explicit FakeMonitor(const QString& address = QStringLiteral("127.0.0.1"));
    ~FakeMonitor() override;

    // Listens on port 9901; retried for a while, another program may hold
    // the port for a moment.
    bool Listen();
    void Send(const QByteArray& bytes);  // to every connected client
    void Send(const QString& line) { Send(line.toLatin1()); }
    void CloseClients();
    // Resets every link at once (TCP RST); the other end learns it only
    // when it next reads or writes.
    void ResetClients();
    int Accepted() const { return accepted; }
    int Connected() const;
    // Whole lines received so far (LF-terminated), taken from the front.
    QStringList TakeLines();
    QByteArray received;

private:
    QString address;
    QTcpServer server;
    QList<QTcpSocket*> clients;
    int accepted = 0;
};

// Counts the monitor starts instead of starting anything; may run an action
// at each start (a monitor that comes up later).
class CountingLauncher : public MonitorLauncher {
public:
    explicit CountingLauncher(int* counter, std::function<void()> onLaunch = {})
        : counter(counter), onLaunch(std::move(onLaunch))
    {
    }
    bool Launch() override
    {
        ++*counter;
        if (onLaunch)
            onLaunch();
        return true;
    }

private:
    int* counter;
    std::function<void()> onLaunch;
};

struct ShownBox {
    QString title;
    QString text;
};

// While alive, every message box that shows is recorded and answered with
// its default button.
class BoxWatcher : public QObject {
    Q_OBJECT
public:
    BoxWatcher();
    QList<ShownBox> boxes;

private:
    void Poll();
    QTimer timer;
};

// Answers the next modal dialog of class T with the action, once.
void AnswerNextModal(const char* className, std::function<void(QWidget*)> action);
// Answers the address dialog with the text and "&Ok".
void AnswerAddress(const QString& address);

// Empty options (in a store of this process's own) and an empty working
// folder while alive.
class ControlEnvironment {
public:
    ControlEnvironment();
    ~ControlEnvironment();
    QString WorkDir() const { return work.path(); }
    // The "config.dat" of the working folder; empty when there is none.
    QByteArray NameFile() const;

private:
    QTemporaryDir work;
    QString previousDir;
};

// A 01 line of an inputs x outputs unit with KVM and audio; output 1 on
// the given input for KVM when it is not 0.
QString DescriptionLine(int comport, int unit, int inputs = 4, int outputs = 4,
                        int inputOnOutput1 = 0);

// A 01 line of a 4x4 unit with KVM and audio switching, and volume control
// and muting on every port.
QString VolumeDescriptionLine(int comport, int unit);

// The control program's options, opened once per process under its root.
SettingsHandler& ControlOptions();

// COM1 at the given serial device and every other COM port at a path that
// does not exist; a monitor started later inherits them.
void PointComPortsAt(const QByteArray& com1Device);

// The program's main window among the top-level widgets; null before it is made.
MatrixSwitcher* MainWindow();
// The open view of a host and kind; null when there is none.
BaseSwitchView* FindView(MatrixSwitcher* window, const QString& host, int viewType);
// The tile of a port in a line or table view; null when there is none.
ViewIcon* TileOf(CommonView* view, const Port* port);
// The action of a window (menus, toolbar, keys) with exactly this text.
QAction* FindAction(QWidget* window, const QString& text);

// For a scripted run of the program in a process of its own: the options
// of a started program with one default view of this type, a fake monitor
// in this process that describes unit 5 of COM2 once the program is
// linked, and `ready` with the main window once the unit's view is up.
// When the port cannot be had or the view is not up within 20 s, the
// program ends with status 2 or 3 and says why on standard error.
void ScriptOneView(int viewType, std::function<void(MatrixSwitcher*)> ready);

// A main window whose monitor starts are counted, not made.
std::unique_ptr<MatrixSwitcher> MakeWindow(int* launches, std::function<void()> onLaunch = {});

// A main window linked to a fake monitor on 127.0.0.1 (and to one on
// 127.0.0.2 when asked), in a fresh environment, with the default views as
// given.
struct LinkedWindow {
    LinkedWindow();
    ~LinkedWindow();
    bool Start(QList<int> defaultViews, bool withRemote);

    ControlEnvironment env;
    FakeMonitor local;
    FakeMonitor remote;
    int launches = 0;
    std::unique_ptr<MatrixSwitcher> window;
};
