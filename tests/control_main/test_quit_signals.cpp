// SIGTERM, SIGHUP and SIGINT end both roles of pellor2 as their own quit
// does, also while a modal dialog or box is open:
// - the control program (StartControlProgram, in a process of its own: this
//   executable runs itself with a script, as the program's main would) with
//   a port renamed through the rename dialog writes the name to
//   "config.dat" and returns 0;
// - the monitor ("pellor2 -sm" itself; with its configuration dialog open,
//   this executable as StartMonitor) returns 0, its client's link closes and
//   its serial line can be opened at once by an ordinary user.
// Each signal is sent twice in a row: the second must not end the program
// before its teardown has kept what the first one asked for. A program
// started with SIGHUP ignored (nohup) keeps ignoring it.
// A monitor that gets SIGTERM in the middle of refreshing a unit ends after
// the serial command under way, without reporting the unit gone or half
// read; one that gets it in one of its long pauses ends at once, whichever
// of its threads the signal interrupts.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QInputDialog>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/syscall.h>
#include <unistd.h>

#include "control/guimain.h"
#include "control/matrixswitcher.h"
#include "controltestkit.h"
#include "emulator_control.h"
#include "tests/common/ordinary_user.h"
#include "tests/common/pty_line.h"
#include "tests/common/terminal_settings.h"
#include "model/portentries.h"
#include "model/settingshandler.h"
#include "model/virtualswitch.h"
#include "monitor/switchmonitor.h"
#include "platform/clock.h"
#include "views/baseswitchview.h"
#include "views/viewwindow.h"

namespace {

// argv[1] of a scripted run; argv[2] is the role ("control" or "monitor"),
// argv[3] "dialog" to open a dialog once the run is ready, "quit" for a
// monitor that presses its Quit button when a line comes on its standard
// input, or "none".
const char kScriptedRun[] = "--signalled-role";
QByteArray scriptRole;
bool scriptOpensDialog = false;
bool scriptQuitsOnInput = false;

// Program ends are bounded by this; everything else waits generously.
constexpr int kEndMs = 5000;
constexpr int kStepMs = 30000;
// A full scan of a line with one unit: some 20 s, longer on a busy machine.
constexpr int kScanMs = 120000;

constexpr uid_t kNobody = 65534;

// ---- the scripted runs ---------------------------------------------------

void Report(const QByteArray& word)
{
    std::printf("%s\n", word.constData());
    std::fflush(stdout);
}

template <class T>
T* TopLevel()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* found = qobject_cast<T*>(widget))
            return found;
    }
    return nullptr;
}

// Calls step every 20 ms until it answers true.
void Poll(std::function<bool()> step)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, step] {
        if (step()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start(20);
}

// Tells the test the class of every modal widget that comes on top.
void ReportModals()
{
    auto last = std::make_shared<QPointer<QWidget>>();
    Poll([last] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != *last)
            Report(QByteArray("modal ") + modal->metaObject()->className() + ' '
                   + modal->objectName().toLatin1());
        *last = modal;
        return false;
    });
}

// A line view of the unit the test describes; output 1 renamed through the
// rename dialog, then (when asked) the dialog for output 2 left open.
void ScriptControlProgram()
{
    ControlOptions().SetGuiRunTimes(1);
    ControlOptions().SetRemoteOnly(false);
    ControlOptions().SetDefaultViews({2});
    Poll([] {
        auto* window = TopLevel<MatrixSwitcher>();
        if (!window || window->OpenViews().size() != 1)
            return false;
        BaseSwitchView* view = window->OpenViews().at(0);
        if (!view->virtualSwitch() || !view->viewWindow())
            return false;
        AnswerNextModal("QInputDialog", [](QWidget* dialog) {
            static_cast<QInputDialog*>(dialog)->setTextValue(QStringLiteral("Control Desk"));
            static_cast<QInputDialog*>(dialog)->accept();
        });
        QPointer<ViewWindow> viewWindow = view->viewWindow();
        viewWindow->handleRenameOutput(1);
        if (viewWindow && view->virtualSwitch()->GetOutputPort(1)->GetName() == "Control Desk")
            Report("renamed");
        ReportModals();
        if (scriptOpensDialog && viewWindow)
            QTimer::singleShot(0, viewWindow, [viewWindow] { viewWindow->handleRenameOutput(2); });
        return true;
    });
}

// The configuration dialog opens once the first unit is listed, inside
// the scan that found it.
void ScriptMonitor()
{
    ReportModals();
    Poll([] {
        auto* monitor = TopLevel<SwitchMonitor>();
        auto* units = monitor ? monitor->findChild<QListWidget*>(QStringLiteral("switchbox"))
                              : nullptr;
        if (!units || units->count() == 0)
            return false;
        monitor->findChild<QPushButton*>(QStringLiteral("configure"))->click();
        return true;
    });
}

// The Quit button, pressed as soon as a line comes on standard input.
void QuitMonitorOnInput()
{
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, qApp, [input] {
        char line[64];
        if (read(STDIN_FILENO, line, sizeof line) <= 0)
            input->setEnabled(false);
        if (auto* monitor = TopLevel<SwitchMonitor>())
            monitor->findChild<QPushButton*>(QStringLiteral("Quit"))->click();
    });
}

// Armed when the program makes its application object; the first zero
// timer runs before the program's own call of Go.
void ArmScript()
{
    if (scriptRole == "control")
        QTimer::singleShot(0, qApp, ScriptControlProgram);
    else if (scriptRole == "monitor" && scriptOpensDialog)
        QTimer::singleShot(0, qApp, ScriptMonitor);
    else if (scriptRole == "monitor" && scriptQuitsOnInput)
        QTimer::singleShot(0, qApp, QuitMonitorOnInput);
}
Q_COREAPP_STARTUP_FUNCTION(ArmScript)

// ---- the test's side -----------------------------------------------------

// A child process whose standard output is read line by line.
class Child : public QProcess {
public:
    // Whatever this test inherited, the child starts with the default
    // actions, as from a terminal; or with SIGHUP ignored, as under nohup.
    explicit Child(bool hangUpIgnored = false)
    {
        setProcessChannelMode(QProcess::ForwardedErrorChannel);
        setChildProcessModifier([hangUpIgnored] {
            for (int signo : {SIGTERM, SIGINT, SIGHUP})
                ::signal(signo, SIG_DFL);
            if (hangUpIgnored)
                ::signal(SIGHUP, SIG_IGN);
        });
    }
    // Waits for a line that begins with the text.
    bool WaitForLine(const QByteArray& start)
    {
        return QTest::qWaitFor(
            [&] {
                while (canReadLine()) {
                    if (readLine().startsWith(start))
                        return true;
                }
                return state() == QProcess::NotRunning;
            },
            kStepMs)
            && state() != QProcess::NotRunning;
    }
    // Two signals in a row; true when the process then ends by itself with
    // status 0 within the bound.
    bool EndsOn(int signo)
    {
        ::kill(pid_t(processId()), signo);
        ::kill(pid_t(processId()), signo);
        return waitForFinished(kEndMs) && exitStatus() == QProcess::NormalExit
               && exitCode() == 0;
    }
    ~Child() override
    {
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished();
        }
    }
};

// The signals the process ignores or catches: "SigIgn" or "SigCgt" of its
// status, one bit per signal.
quint64 SignalSet(qint64 pid, const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().toULongLong(nullptr, 16);
    }
    return 0;
}

bool InSet(quint64 set, int signo)
{
    return (set >> (signo - 1)) & 1U;
}

// "pellor2 -sm" in the environment's folder with COM1 on the line.
void StartMonitorOn(Child& monitor, const ControlEnvironment& env, const SwitchEmulator& line)
{
    monitor.setWorkingDirectory(env.WorkDir());
    QProcessEnvironment monitorEnv = QProcessEnvironment::systemEnvironment();
    monitorEnv.insert(QStringLiteral("COM1"), line.ptyPath());
    monitor.setProcessEnvironment(monitorEnv);
    monitor.start(QStringLiteral(PELLOR2_BIN), {QStringLiteral("-sm")});
}

// The threads of a process: the main one first, then the others by id.
QList<qint64> Threads(qint64 pid)
{
    QList<qint64> threads;
    const QStringList names = QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& name : names)
        threads << name.toLongLong();
    std::sort(threads.begin(), threads.end(),
              [pid](qint64 a, qint64 b) { return (a == pid) != (b == pid) ? a == pid : a < b; });
    return threads;
}

// The options of a monitor that scans only COM1 and repeats a known-switch
// scan `knownSeconds` after the last one ended, never a full one.
void SetMonitorScans(int knownSeconds)
{
    QSettings options(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quenlor"),
                      QStringLiteral("Pellor2K"));
    options.setValue(QStringLiteral("defaults/sm/options/maxcmpt"), 1);
    options.setValue(QStringLiteral("defaults/sm/options/fullscan"), 0);
    options.setValue(QStringLiteral("defaults/sm/options/knownscan"), knownSeconds);
}

// Commands of the line's log since it was last cleared, and how long ago
// the last one arrived.
struct LineQuiet {
    QList<QByteArray> commands;
    qint64 quietMs = 0;
};

LineQuiet Quiet(SwitchEmulator& line)
{
    LineQuiet quiet;
    const QVector<EmulatorLogEntry> log = line.log();
    for (const EmulatorLogEntry& entry : log)
        quiet.commands << entry.command;
    if (!log.isEmpty())
        quiet.quietMs = platform::MonotonicMs() - log.last().timeMs;
    return quiet;
}

void AddSignalRows()
{
    QTest::addColumn<int>("signo");
    QTest::addColumn<QString>("modal");
    QTest::addColumn<bool>("hangUpIgnored");
    QTest::newRow("SIGTERM") << int(SIGTERM) << QString() << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << QString() << false;
    QTest::newRow("SIGINT") << int(SIGINT) << QString() << false;
}

} // namespace

class TestQuitSignals : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void controlProgramKeepsNames_data();
    void controlProgramKeepsNames();
    void monitorReleasesLineAndClients_data();
    void monitorReleasesLineAndClients();
    void monitorEndsWithinACommand();
    void monitorLeavesLineAsFound_data();
    void monitorLeavesLineAsFound();
    void cleanup();
    void monitorEndsInAPause_data();
    void monitorEndsInAPause();

private:
    SwitchEmulator emu;
};

void TestQuitSignals::initTestCase()
{
    // The terminals are tried as an ordinary user (root passes the
    // exclusive flag).
    const OrdinaryUser ordinary;
    QVERIFY2(ordinary.Error().isEmpty(), qPrintable(ordinary.Error()));
    QVERIFY2(emu.start(), qPrintable(emu.lastError()));
    QVERIFY(emu.addUnit(1, 1, 1));
    if (geteuid() == 0)
        QVERIFY(chown(emu.ptyPath().toLocal8Bit().constData(), kNobody, kNobody) == 0);
    PointComPortsAt(emu.ptyPath().toLocal8Bit());
}

void TestQuitSignals::controlProgramKeepsNames_data()
{
    AddSignalRows();
    // The rename dialog of another port; the lost-link box; that box over
    // the dialog, opened inside the dialog's loop.
    QTest::newRow("SIGTERM, rename dialog open") << int(SIGTERM) << "dialog" << false;
    QTest::newRow("SIGHUP, lost-link box open") << int(SIGHUP) << "box" << false;
    QTest::newRow("SIGINT, box over the rename dialog")
        << int(SIGINT) << "box over dialog" << false;
    // Started under nohup: a closed terminal must not end it.
    QTest::newRow("SIGTERM, SIGHUP ignored from the start") << int(SIGTERM) << QString() << true;
}

void TestQuitSignals::controlProgramKeepsNames()
{
    QFETCH(int, signo);
    QFETCH(QString, modal);
    QFETCH(bool, hangUpIgnored);
    ControlEnvironment env;
    FakeMonitor monitor;
    QVERIFY(monitor.Listen());
    Child program(hangUpIgnored);
    program.setWorkingDirectory(env.WorkDir());
    program.start(QCoreApplication::applicationFilePath(),
                  {QLatin1String(kScriptedRun), QStringLiteral("control"),
                   modal.contains(QLatin1String("dialog")) ? QStringLiteral("dialog")
                                                           : QStringLiteral("none")});
    QVERIFY(QTest::qWaitFor([&] { return monitor.Connected() == 1; }, kStepMs));
    monitor.Send(DescriptionLine(2, 5));
    QVERIFY(program.WaitForLine("renamed\n"));
    if (modal.contains(QLatin1String("dialog")))
        QVERIFY(program.WaitForLine("modal QInputDialog"));
    if (modal.contains(QLatin1String("box"))) {
        monitor.CloseClients();
        QVERIFY(program.WaitForLine("modal QMessageBox"));
    }
    if (hangUpIgnored) {
        QVERIFY(InSet(SignalSet(program.processId(), "SigIgn"), SIGHUP));
        QVERIFY(InSet(SignalSet(program.processId(), "SigCgt"), SIGTERM));
    }

    QVERIFY(program.EndsOn(signo));
    QVERIFY(env.NameFile().contains("Control Desk"));
}

void TestQuitSignals::monitorReleasesLineAndClients_data()
{
    AddSignalRows();
    // The signal is caught alike for all three: one is enough here.
    QTest::newRow("SIGHUP, configuration dialog open") << int(SIGHUP) << "dialog" << false;
}

void TestQuitSignals::monitorReleasesLineAndClients()
{
    QFETCH(int, signo);
    QFETCH(QString, modal);
    ControlEnvironment env;
    Child monitor;
    monitor.setWorkingDirectory(env.WorkDir());
    if (modal.isEmpty())
        monitor.start(QStringLiteral(PELLOR2_BIN), {QStringLiteral("-sm")});
    else
        monitor.start(QCoreApplication::applicationFilePath(),
                      {QLatin1String(kScriptedRun), QStringLiteral("monitor"), modal});

    // A client that hears of the unit: accepted, and the line is open.
    QTcpSocket client;
    QByteArray heard;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { heard += client.readAll(); });
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (client.state() == QAbstractSocket::UnconnectedState)
                client.connectToHost(QStringLiteral("127.0.0.1"), 9901);
            return heard.contains("01:(c1;s1;");
        },
        kStepMs));
    if (!modal.isEmpty())
        QVERIFY(monitor.WaitForLine("modal QDialog Sm config dialog"));

    QVERIFY(monitor.EndsOn(signo));
    QVERIFY(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; },
                            kEndMs));
    QVERIFY(OrdinaryUser::CanOpen(emu.ptyPath()));
}

void TestQuitSignals::monitorEndsWithinACommand()
{
    // One large unit; after the first full scan a known-switch scan every
    // second, so that the signal reaches a refresh of a unit that clients
    // already know.
    SwitchEmulator line;
    QVERIFY2(line.start(), qPrintable(line.lastError()));
    QVERIFY(line.addUnit(3, 16, 16));
    ControlEnvironment env;
    {
        QSettings options(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quenlor"),
                          QStringLiteral("Pellor2K"));
        options.setValue(QStringLiteral("defaults/sm/options/fullscan"), 0);
        options.setValue(QStringLiteral("defaults/sm/options/knownscan"), 1);
    }
    Child monitor;
    StartMonitorOn(monitor, env, line);

    QTcpSocket client;
    QByteArray heard;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { heard += client.readAll(); });
    const QByteArray unit3 = "01:(c1;s3;";
    QVERIFY(QTest::qWaitFor(
        [&] {
            if (client.state() == QAbstractSocket::UnconnectedState)
                client.connectToHost(QStringLiteral("127.0.0.1"), 9901);
            return heard.contains(unit3);
        },
        kScanMs));

    // The full scan's refresh of the unit is over; the next inputs' audio
    // reads are those of a known-switch scan. The signal comes after the
    // fourth of its sixteen: a dozen reads and the outputs' sixteen are
    // still to go, several seconds of commands.
    QVERIFY(line.clearLog());
    QVERIFY(QTest::qWaitFor(
        [&] {
            int reads = 0;
            for (const QByteArray& command : line.logCommands())
                reads += command.startsWith("AT 03,") ? 1 : 0;
            return reads >= 4;
        },
        kScanMs));
    // The last description before the signal: the one of the previous pass,
    // sent a second or more ago.
    const qsizetype heardBefore = heard.size();
    const qsizetype lastBefore = heard.lastIndexOf(unit3);
    const QByteArray before = heard.mid(lastBefore, heard.indexOf('\n', lastBefore) - lastBefore);
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ::kill(pid_t(monitor.processId()), SIGTERM);
    // A request that arrives after the signal is not carried out, and the
    // unit is not probed for it.
    client.write("10:(c1,s3,o1,i2):\r\n");
    QVERIFY(monitor.waitForFinished(kEndMs));
    const qint64 endedMs = sinceSignal.elapsed();
    qInfo("the monitor ended %lld ms after SIGTERM", endedMs);
    QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
    QCOMPARE(monitor.exitCode(), 0);
    QVERIFY(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; },
                            kEndMs));
    heard += client.readAll();
    QVERIFY2(!heard.contains("02:"), heard.constData());
    // A description sent after the signal is the last whole one, not the
    // refresh that the signal cut short.
    for (const QByteArray& received : heard.mid(heardBefore).split('\n')) {
        if (received.startsWith(unit3))
            QCOMPARE(received, before);
    }
    QVERIFY(!line.logCommands().contains("AR 03,16"));
    // The read under way takes one try: a 50 ms pause and a 100 ms window.
    constexpr qint64 kOneCommandMs = 150;
    QVERIFY2(endedMs <= 1000 + kOneCommandMs,
             qPrintable(QStringLiteral("ended %1 ms after the signal").arg(endedMs)));
}

void TestQuitSignals::cleanup()
{
    // A test may have put another line at COM1.
    PointComPortsAt(emu.ptyPath().toLocal8Bit());
}

void TestQuitSignals::monitorLeavesLineAsFound_data()
{
    QTest::addColumn<bool>("byQuit"); // else by SIGTERM
    QTest::newRow("Quit") << true;
    QTest::newRow("SIGTERM") << false;
}

// A COM port that is a line-editing terminal (the monitor's own, say) on
// which no unit answers: the monitor, run by an ordinary user, leaves it with
// the settings it had and free for the next program of any user.
void TestQuitSignals::monitorLeavesLineAsFound()
{
    QFETCH(bool, byQuit);
    PtyLine line(1);
    QVERIFY(line.ok());
    termios before{};
    QVERIFY(line.settings(before));
    QVERIFY(line.setSettings(CookedTerminalSettings(before)));
    QVERIFY(line.settings(before));

    // Options and working folder of the ordinary user's own.
    QTemporaryDir home;
    QVERIFY(QFile::setPermissions(home.path(), QFile::Permissions(0x7777)));
    QProcessEnvironment monitorEnv = QProcessEnvironment::systemEnvironment();
    monitorEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path());
    monitorEnv.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QStringList args = byQuit ? QStringList{QCoreApplication::applicationFilePath(),
                                            QLatin1String(kScriptedRun),
                                            QStringLiteral("monitor"), QStringLiteral("quit")}
                              : QStringList{QStringLiteral(PELLOR2_BIN), QStringLiteral("-sm")};
    const QString program = args.takeFirst();
    const OrdinaryUser ordinary({program});
    QVERIFY2(ordinary.Error().isEmpty(), qPrintable(ordinary.Error()));
    if (OrdinaryUser::DropsRights())
        QVERIFY(chown(line.slavePath().c_str(), kNobody, kNobody) == 0);
    const OrdinaryUser::Command run = ordinary.Run(program, args);
    Child monitor;
    monitor.setWorkingDirectory(home.path());
    monitor.setProcessEnvironment(monitorEnv);
    monitor.start(run.program, run.arguments);

    // Its first command on the line: the port is open. A monitor that could
    // not start is said at once, not after the wait.
    std::string written;
    QVERIFY(QTest::qWaitFor(
        [&] {
            written += line.receive(20);
            return !written.empty() || monitor.state() == QProcess::NotRunning;
        },
        kScanMs));
    QVERIFY2(!written.empty(), qPrintable(QStringLiteral("the monitor ended with status %1 "
                                                         "before it wrote to the line")
                                              .arg(monitor.exitCode())));
    if (byQuit) {
        monitor.write("quit\n");
        QVERIFY(monitor.waitForFinished(kEndMs));
        QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(monitor.exitCode(), 0);
    } else {
        QVERIFY(monitor.EndsOn(SIGTERM));
    }

    termios after{};
    QVERIFY(line.settings(after));
    QCOMPARE(QString::fromStdString(TerminalSettingsText(after)),
             QString::fromStdString(TerminalSettingsText(before)));
    QVERIFY(OrdinaryUser::CanOpen(QString::fromStdString(line.slavePath())));
}

void TestQuitSignals::monitorEndsInAPause_data()
{
    QTest::addColumn<int>("pauseMs");
    // A known unit that echoes its size request without the size: the
    // known-switch scan waits before it asks once more.
    QTest::newRow("2 s pause, unit without its size") << 2000;
    // A unit whose refresh fails in the full scan: the wait before the
    // second refresh.
    QTest::newRow("1 s pause, refresh failed") << 1000;
}

void TestQuitSignals::monitorEndsInAPause()
{
    QFETCH(int, pauseMs);
    // A line that has been quiet this long after its last "RU" is in the
    // pause (a command's try takes 150 ms), some 150 ms into it.
    constexpr qint64 kInPauseMs = 300;
    // Longer than any quiet moment inside a full scan (a 200 ms pause
    // between two tries of an empty address), shorter than the wait before
    // the next known-switch scan.
    constexpr qint64 kScanOverMs = 800;
    constexpr int kKnownScanSeconds = 3;
    // About a second, as for a signal during a command; and in any case
    // well before the pause would have ended had the signal not cut it
    // (another 850 ms or more of the 1 s pause).
    const qint64 boundMs = qMin<qint64>(1000 + 150, pauseMs - 400);

    qsizetype threadCount = 1;
    for (qsizetype t = 0; t < threadCount; ++t) {
        SwitchEmulator line;
        QVERIFY2(line.start(), qPrintable(line.lastError()));
        QVERIFY(line.addUnit(1, 1, 1));
        ControlEnvironment env;
        SetMonitorScans(kKnownScanSeconds);
        Child monitor;
        StartMonitorOn(monitor, env, line);
        QVERIFY(monitor.waitForStarted(kStepMs));

        QTcpSocket client;
        QByteArray heard;
        QObject::connect(&client, &QTcpSocket::readyRead, [&] { heard += client.readAll(); });
        const auto connectClient = [&] {
            if (client.state() == QAbstractSocket::UnconnectedState)
                client.connectToHost(QStringLiteral("127.0.0.1"), 9901);
            return client.state() == QAbstractSocket::ConnectedState;
        };
        if (pauseMs == 2000) {
            // The full scan has found the unit and ended: the line is quiet
            // after the last address.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    const LineQuiet quiet = Quiet(line);
                    return connectClient() && heard.contains("01:(c1;s1;")
                           && quiet.commands.value(quiet.commands.size() - 1) == "RU 15"
                           && quiet.quietMs >= kScanOverMs;
                },
                kScanMs));
        } else {
            // The unit has answered its size: its refresh has begun.
            QVERIFY(QTest::qWaitFor(
                [&] {
                    connectClient();
                    const QList<QByteArray> commands = Quiet(line).commands;
                    return std::any_of(commands.begin(), commands.end(),
                                       [](const QByteArray& c) { return !c.startsWith("RU "); });
                },
                kScanMs));
        }
        QVERIFY(line.setFault(1, EmulatorFault::NoAck));
        QVERIFY(line.clearLog());
        QVERIFY(QTest::qWaitFor(
            [&] {
                connectClient();
                const LineQuiet quiet = Quiet(line);
                if (quiet.commands.isEmpty() || quiet.commands.last() != "RU 01"
                    || quiet.quietMs < kInPauseMs)
                    return false;
                // Only the scan's size requests: the probe and three tries.
                return pauseMs != 2000
                       || (quiet.commands.size() >= 4
                           && quiet.commands.count("RU 01") == quiet.commands.size());
            },
            kScanMs));
        QVERIFY(client.state() == QAbstractSocket::ConnectedState);

        // Pooled threads come and go: the last one stands in for any that
        // this run lacks.
        const QList<qint64> threads = Threads(monitor.processId());
        QVERIFY(!threads.isEmpty());
        threadCount = qMax(threadCount, threads.size());
        const qint64 thread = threads.at(qMin(t, threads.size() - 1));
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        QCOMPARE(::syscall(SYS_tgkill, pid_t(monitor.processId()), pid_t(thread), SIGTERM), 0L);
        QVERIFY(monitor.waitForFinished(kEndMs));
        const qint64 endedMs = sinceSignal.elapsed();
        qInfo("thread %lld of %lld (%lld): ended %lld ms after SIGTERM", qlonglong(t + 1),
              qlonglong(threads.size()), thread, endedMs);
        QCOMPARE(monitor.exitStatus(), QProcess::NormalExit);
        QCOMPARE(monitor.exitCode(), 0);
        QVERIFY(QTest::qWaitFor(
            [&] { return client.state() == QAbstractSocket::UnconnectedState; }, kEndMs));
        heard += client.readAll();
        QVERIFY2(!heard.contains("02:"), heard.constData());
        QVERIFY2(endedMs <= boundMs,
                 qPrintable(QStringLiteral("thread %1: ended %2 ms after the signal")
                                .arg(thread)
                                .arg(endedMs)));
    }
}

int main(int argc, char** argv)
{
    if (argc >= 4 && qstrcmp(argv[1], kScriptedRun) == 0) {
        scriptRole = argv[2];
        scriptOpensDialog = qstrcmp(argv[3], "dialog") == 0;
        scriptQuitsOnInput = qstrcmp(argv[3], "quit") == 0;
        return scriptRole == "monitor" ? StartMonitor(argc, argv)
                                       : StartControlProgram(argc, argv);
    }
    QApplication app(argc, argv);
    TestQuitSignals test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_quit_signals.moc"
