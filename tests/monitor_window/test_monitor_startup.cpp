// Start-up of the monitor on TCP port 9901: the first start with fresh
// options, a second monitor that cannot listen (with a window and without
// a display), launching the control program from the switch list, and the
// role choice of pellor2's entry.

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextDocument>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

#include <unistd.h>

#include "emulator_control.h"
#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "platform/serial.h"
#include "tests/common/standard_error.h"
#include "windowmonitor.h"

namespace {

// A line whose unit 1 never answers: the monitor's probe of the port is its
// only command there, so a scan of it is quick and leaves one "RU 01".
bool StartSilentLine(SwitchEmulator& emulator)
{
    if (!emulator.start() || !emulator.addUnit(1, 1, 1)
        || !emulator.setFault(1, EmulatorFault::Silent))
        return false;
    qputenv("COM1", emulator.ptyPath().toLocal8Bit());
    return true;
}

// Waits until port 9901 is free: outside ctest's lock another program on
// this machine may hold it for a moment, and Go tries to listen only once.
bool WaitForFreePort()
{
    return WaitUntil(
        [] {
            QTcpServer probe;
            return probe.listen(QHostAddress::AnyIPv4, 9901);
        },
        10000);
}

int StoredRunTimes()
{
    return OptionsStore().value(QStringLiteral("/defaults/sm/startup/usagenum")).toInt();
}

// Double-clicks the first entry of the Switches list as a user would.
void DoubleClickFirstSwitch(WindowMonitor& monitor)
{
    QListWidget* list = monitor.SwitchList();
    const QPoint centre = list->visualItemRect(list->item(0)).center();
    // The view takes a double click only on the item the press was on.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

// The words a reader sees in a shipped document: the help page as its
// viewer shows it, the README as it is written; blanks and line ends
// collapsed to single blanks.
QString ShippedText(const QString& relativePath)
{
    QFile file(QStringLiteral(SOURCE_DIR "/") + relativePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(file.readAll());
    if (relativePath.endsWith(QLatin1String(".htm"))) {
        QTextDocument page;
        page.setHtml(text);
        text = page.toPlainText();
    }
    return text.simplified();
}

} // namespace

class TestMonitorStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void firstStartCountsListensScansAndArmsTimers();
    void storedPeriodsFollowTheTimerRules_data();
    void storedPeriodsFollowTheTimerRules();
    void monitorThatCannotListenStaysIdleUntilDiscover();
    void startLinesAreSaidAsTheDocsQuoteThem_data();
    void startLinesAreSaidAsTheDocsQuoteThem();
    void programThatCannotListen_data();
    void programThatCannotListen();
    void doubleClickLaunchesUnlessLocalClient();
    void firstArgumentChoosesRole_data();
    void firstArgumentChoosesRole();
};

void TestMonitorStartup::initTestCase()
{
    IsolateEnvironment();
}

void TestMonitorStartup::init()
{
    ClearOptions();
    qputenv("COM1", "/nonexistent/com1");
}

void TestMonitorStartup::firstStartCountsListensScansAndArmsTimers()
{
    SwitchEmulator emulator;
    QVERIFY2(StartSilentLine(emulator), qPrintable(emulator.lastError()));
    QVERIFY(WaitForFreePort());
    WindowMonitor monitor;
    monitor.Go();

    QCOMPARE(StoredRunTimes(), 1);
    QVERIFY(monitor.HasServer());
    QCOMPARE(monitor.MaxComport(), 4);
    // The first full scan ran inside Go and armed both timers at its end.
    QCOMPARE(emulator.logCommands(), QList<QByteArray>{"RU 01"});
    QVERIFY(monitor.FullTimer()->isActive());
    QCOMPARE(monitor.FullTimer()->interval(), 15 * 60000);
    QVERIFY(monitor.KnownTimer()->isActive());
    QCOMPARE(monitor.KnownTimer()->interval(), 30 * 1000);
    QVERIFY(monitor.Button("discover")->isEnabled());

    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), 9901);
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));
}

void TestMonitorStartup::storedPeriodsFollowTheTimerRules_data()
{
    QTest::addColumn<int>("fullScan");
    QTest::addColumn<int>("knownScan");
    QTest::addColumn<int>("fullIntervalMs");   // -1: stopped
    QTest::addColumn<int>("knownIntervalMs");  // -1: stopped
    QTest::newRow("zero is off") << 0 << 0 << -1 << -1;
    QTest::newRow("negative is off") << -5 << INT_MIN << -1 << -1;
    QTest::newRow("huge does not overflow") << INT_MAX << 3000000 << INT_MAX << INT_MAX;
    QTest::newRow("dialog's upper ends") << 99 << 6000 << 99 * 60000 << 6000 * 1000;
}

void TestMonitorStartup::storedPeriodsFollowTheTimerRules()
{
    QFETCH(int, fullScan);
    QFETCH(int, knownScan);
    QFETCH(int, fullIntervalMs);
    QFETCH(int, knownIntervalMs);
    {
        QSettings store = OptionsStore();
        store.setValue(QStringLiteral("/defaults/sm/options/fullscan"), fullScan);
        store.setValue(QStringLiteral("/defaults/sm/options/knownscan"), knownScan);
    }
    QVERIFY(WaitForFreePort());
    WindowMonitor monitor;
    monitor.Go();
    QVERIFY(monitor.HasServer());
    VerifyScanTimers(monitor, fullIntervalMs, knownIntervalMs);
}

void TestMonitorStartup::monitorThatCannotListenStaysIdleUntilDiscover()
{
    QVERIFY(WaitForFreePort());
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::AnyIPv4, 9901));
    SwitchEmulator emulator;
    QVERIFY2(StartSilentLine(emulator), qPrintable(emulator.lastError()));

    WindowMonitor monitor;
    const QString said = QString::fromStdString(StandardErrorOf([&] { monitor.Go(); }));
    QTest::qWait(100);
    QCOMPARE(StoredRunTimes(), 1);
    QVERIFY(!monitor.HasServer());
    QVERIFY(monitor.isVisible());
    // Said on standard error and in a box over the window, which stays.
    const QString reason =
        QStringLiteral("Cannot listen on TCP port 9901: ") + QString::fromLocal8Bit(strerror(EADDRINUSE));
    QVERIFY2(said.startsWith(reason) || said.contains('\n' + reason), qPrintable(said));
    auto* box = monitor.findChild<QMessageBox*>(QStringLiteral("not listening box"));
    QVERIFY(box);
    QVERIFY(box->isVisible());
    QVERIFY(!box->isModal());
    QVERIFY2(box->text().startsWith(reason), qPrintable(box->text()));
    box->button(QMessageBox::Ok)->click();
    QVERIFY(WaitUntil([&] { return !monitor.findChild<QMessageBox*>(); }, 5000));
    QVERIFY(monitor.isVisible());
    QVERIFY(emulator.logCommands().isEmpty());
    QVERIFY(!monitor.FullTimer()->isActive());
    QVERIFY(!monitor.KnownTimer()->isActive());

    monitor.Button("discover")->click();
    QCOMPARE(emulator.logCommands(), QList<QByteArray>{"RU 01"});
    QVERIFY(monitor.FullTimer()->isActive());
    QVERIFY(monitor.KnownTimer()->isActive());
    QVERIFY(!monitor.HasServer());  // never retried
}

// The lines a monitor says at start about the ports it cannot watch: a port
// another program holds is never tried again in the run, and a highest COM
// port of 0 or less watches none. The help page and the README quote them
// as printed (with /dev/ttyUSB0 for the device).
void TestMonitorStartup::startLinesAreSaidAsTheDocsQuoteThem_data()
{
    QTest::addColumn<int>("maxComport");
    QTest::addColumn<bool>("holdCom1");
    QTest::addColumn<QString>("line");  // %1: the device of COM1
    QTest::addColumn<bool>("quoted");
    const QString noPort = QStringLiteral(
        "No COM port is watched: the highest COM port to watch is %1 (choose one of COM1 to"
        " COM10 with Configure, or set sm\\options\\maxcmpt in the options file)");
    QTest::newRow("port held by another program")
        << 1 << true
        << "COM1 (%1): cannot be opened: " + QString::fromLocal8Bit(strerror(EBUSY))
               + "; not tried again until the monitor restarts"
        << true;
    QTest::newRow("highest port 0") << 0 << false << noPort.arg(0) << true;
    QTest::newRow("highest port below 0") << -3 << false << noPort.arg(-3) << false;
}

void TestMonitorStartup::startLinesAreSaidAsTheDocsQuoteThem()
{
    QFETCH(int, maxComport);
    QFETCH(bool, holdCom1);
    QFETCH(QString, line);
    QFETCH(bool, quoted);
    OptionsStore().setValue(QStringLiteral("/defaults/sm/options/maxcmpt"), maxComport);
    SwitchEmulator emulator;
    QVERIFY2(StartSilentLine(emulator), qPrintable(emulator.lastError()));
    platform::SerialHandle holder = platform::kInvalidSerial;
    if (holdCom1) {
        holder = platform::OpenComPort(1);
        QVERIFY(holder != platform::kInvalidSerial);
    }
    QVERIFY(WaitForFreePort());
    WindowMonitor monitor;
    const QString said = QString::fromStdString(StandardErrorOf([&] { monitor.Go(); }));
    if (holder != platform::kInvalidSerial)
        platform::CloseSerial(holder);

    const QString expected = line.contains(QLatin1String("%1")) ? line.arg(emulator.ptyPath()) : line;
    QStringList portLines;
    for (const QString& l : said.split('\n')) {
        if (l.startsWith(QLatin1String("COM")) || l.startsWith(QLatin1String("No COM")))
            portLines << l;
    }
    QCOMPARE(portLines, QStringList{expected});
    QVERIFY(monitor.HasServer());
    // As the line says: the port, free now, is not tried again.
    monitor.Button("discover")->click();
    monitor.KnownSwitchScan();
    QVERIFY(emulator.logCommands().isEmpty());

    if (!quoted)
        return;
    const QString asDocumented = line.contains(QLatin1String("%1"))
                                     ? line.arg(QStringLiteral("/dev/ttyUSB0"))
                                     : line;
    for (const QString& document : {QStringLiteral("help/smhelp.htm"), QStringLiteral("README.md")})
        QVERIFY2(ShippedText(document).contains(asDocumented),
                 qPrintable(document + " does not quote: " + asDocumented));
}

// The program as started: where no one sees a window (the service), an idle
// monitor would look healthy, so it ends, non-zero, saying why; on a
// display it says why and stays, its window idle.
void TestMonitorStartup::programThatCannotListen_data()
{
    QTest::addColumn<bool>("display");
    QTest::newRow("offscreen: ends") << false;
    QTest::newRow("on an X display: stays") << true;
}

void TestMonitorStartup::programThatCannotListen()
{
    QFETCH(bool, display);
    QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
    QVERIFY(WaitForFreePort());
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::AnyIPv4, 9901));
    QProcess program;
    // A process group of its own: on a display it is ended with the
    // virtual X server that the script around it starts.
    program.setChildProcessModifier([] { setpgid(0, 0); });
    if (display)
        program.start(QStringLiteral("sh"), {QStringLiteral(ON_VIRTUAL_X), QStringLiteral(PELLOR2_BIN),
                                              QStringLiteral("-sm")});
    else
        program.start(QStringLiteral(PELLOR2_BIN), {QStringLiteral("-sm")});
    QVERIFY(program.waitForStarted());
    const QString reason = QStringLiteral("Cannot listen on TCP port 9901: ")
                           + QString::fromLocal8Bit(strerror(EADDRINUSE));
    QString said;
    const bool reported = WaitUntil(
        [&] {
            said += QString::fromLocal8Bit(program.readAllStandardError());
            return said.contains(reason);
        },
        60000);
    if (display) {
        // Still there a while after it said so; then ended with its server.
        const bool ended = program.waitForFinished(1000);
        ::kill(-pid_t(program.processId()), SIGTERM);
        program.waitForFinished(30000);
        QVERIFY2(reported, qPrintable(said));
        QVERIFY(!ended);
        return;
    }
    QVERIFY(program.waitForFinished(60000));
    QVERIFY2(reported, qPrintable(said));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
}

void TestMonitorStartup::doubleClickLaunchesUnlessLocalClient()
{
    WindowMonitor monitor;
    QVERIFY(monitor.Listen());
    SwitchState unit(1, 2);
    unit.SetSize(4, 4);
    monitor.AddSwitchToList(SwitchStateToText(unit));
    QCoreApplication::processEvents();

    // Without clients, and with remote clients only: every time.
    DoubleClickFirstSwitch(monitor);
    QCOMPARE(monitor.launches, 1);
    RawClient remote("127.0.0.2");
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));
    DoubleClickFirstSwitch(monitor);
    DoubleClickFirstSwitch(monitor);
    QCOMPARE(monitor.launches, 3);
    monitor.openMatrixViewer(nullptr);
    QCOMPARE(monitor.launches, 3);

    // A control program on this machine is connected: nothing.
    RawClient local;
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 2; }, 20000));
    DoubleClickFirstSwitch(monitor);
    QCOMPARE(monitor.launches, 3);

    local.Close();
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));
    DoubleClickFirstSwitch(monitor);
    QCOMPARE(monitor.launches, 4);
}

void TestMonitorStartup::firstArgumentChoosesRole_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("monitor");
    QTest::newRow("none") << QStringList{} << false;
    QTest::newRow("capitals") << QStringList{"-SM"} << false;
    QTest::newRow("no dash") << QStringList{"sm"} << false;
    QTest::newRow("second argument") << QStringList{"-x", "-sm"} << false;
    QTest::newRow("toolkit option first") << QStringList{"-platform", "offscreen", "-sm"}
                                          << false;
    QTest::newRow("-sm") << QStringList{"-sm"} << true;
    QTest::newRow("-sm and more") << QStringList{"-sm", "extra"} << true;
}

void TestMonitorStartup::firstArgumentChoosesRole()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, monitor);
    QVERIFY(WaitForFreePort());
    QProcess program;
    if (!monitor) {
        // The control program connects to the local monitor at once: a
        // listener in the monitor's place sees it arrive, and as the link
        // is answered, no monitor is started.
        QTcpServer fakeMonitor;
        QVERIFY(fakeMonitor.listen(QHostAddress(QStringLiteral("127.0.0.1")), 9901));
        program.start(QStringLiteral(PELLOR2_BIN), arguments);
        QVERIFY(program.waitForStarted());
        const bool connected = fakeMonitor.waitForNewConnection(15000);
        program.kill();
        program.waitForFinished();
        QVERIFY(connected);
        return;
    }
    program.start(QStringLiteral(PELLOR2_BIN), arguments);
    QVERIFY(program.waitForStarted());
    // The monitor serves its port until it is stopped.
    QTcpSocket client;
    const bool served = WaitUntil(
        [&] {
            if (client.state() == QAbstractSocket::ConnectedState)
                return true;
            if (client.state() == QAbstractSocket::UnconnectedState)
                client.connectToHost(QStringLiteral("127.0.0.1"), 9901);
            return false;
        },
        10000);
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
    QVERIFY(served);
}

QTEST_MAIN(TestMonitorStartup)
#include "test_monitor_startup.moc"
