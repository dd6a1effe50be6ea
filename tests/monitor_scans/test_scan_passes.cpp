// Pass and timer handling that needs few or no units: timer periods, the
// bounds of the highest COM port, the final announcement loop, the
// "&Discover" button, the type code from the version string, and what the
// ports' first tries say.
#include <QApplication>
#include <QPushButton>
#include <QtTest>

#include <cerrno>
#include <climits>
#include <cstring>

#include "model/switchstate.h"
#include "scanfixture.h"
#include "tests/common/standard_error.h"

class TestScanPasses : public QObject {
    Q_OBJECT

private slots:
    void init() { PointComPortsNowhere(); }

    void fullScanStartsTimers_data();
    void fullScanStartsTimers();
    void knownScanRestartsOnlyItsTimer();
    void highestComPortBounds_data();
    void highestComPortBounds();
    void unitAboveHighestPortStaysAnnounced_data();
    void unitAboveHighestPortStaysAnnounced();
    void discoverDisabledDuringFullScan();
    void classifyVersion_data();
    void classifyVersion();
    void portsSayWhatBecameOfThem();
};

void TestScanPasses::fullScanStartsTimers_data()
{
    QTest::addColumn<int>("fullMinutes");
    QTest::addColumn<int>("knownSeconds");
    QTest::addColumn<int>("fullInterval"); // -1: stopped
    QTest::addColumn<int>("knownInterval");

    QTest::newRow("defaults") << 15 << 30 << 900000 << 30000;
    QTest::newRow("zero stops") << 0 << 0 << -1 << -1;
    QTest::newRow("negative stops") << -1 << -30 << -1 << -1;
    QTest::newRow("largest exact minutes") << 35791 << 1 << 35791 * 60000 << 1000;
    QTest::newRow("minutes beyond the timer") << 35792 << INT_MAX / 1000 + 1 << INT_MAX << INT_MAX;
    QTest::newRow("largest option") << INT_MAX << INT_MAX << INT_MAX << INT_MAX;
}

void TestScanPasses::fullScanStartsTimers()
{
    QFETCH(int, fullMinutes);
    QFETCH(int, knownSeconds);
    QFETCH(int, fullInterval);
    QFETCH(int, knownInterval);

    ScanMonitor monitor;
    monitor.SetMaxComport(0);
    // Running before: a period of 0 or less must leave them stopped.
    monitor.FullTimer()->start(5000);
    monitor.KnownTimer()->start(5000);
    monitor.SetScanPeriods(fullMinutes, knownSeconds);
    monitor.FullScan();

    QCOMPARE(monitor.FullTimer()->isActive(), fullInterval >= 0);
    QCOMPARE(monitor.KnownTimer()->isActive(), knownInterval >= 0);
    QVERIFY(!monitor.FullTimer()->isSingleShot());
    QVERIFY(!monitor.KnownTimer()->isSingleShot());
    if (fullInterval >= 0)
        QCOMPARE(monitor.FullTimer()->interval(), fullInterval);
    if (knownInterval >= 0)
        QCOMPARE(monitor.KnownTimer()->interval(), knownInterval);
}

void TestScanPasses::knownScanRestartsOnlyItsTimer()
{
    ScanMonitor monitor;
    monitor.SetMaxComport(0);
    monitor.SetScanPeriods(0, 7);
    monitor.FullTimer()->start(123456);
    monitor.KnownSwitchScan();

    QVERIFY(monitor.FullTimer()->isActive());
    QCOMPARE(monitor.FullTimer()->interval(), 123456);
    QVERIFY(monitor.KnownTimer()->isActive());
    QCOMPARE(monitor.KnownTimer()->interval(), 7000);

    monitor.SetScanPeriods(0, 0);
    monitor.KnownSwitchScan();
    QVERIFY(!monitor.KnownTimer()->isActive());
    QVERIFY(monitor.FullTimer()->isActive());
}

void TestScanPasses::highestComPortBounds_data()
{
    QTest::addColumn<int>("highest");
    QTest::addColumn<bool>("probesCom1");

    QTest::newRow("negative") << -3 << false;
    QTest::newRow("zero") << 0 << false;
    QTest::newRow("one") << 1 << true;
    QTest::newRow("above ten") << 11 << true;
    QTest::newRow("largest") << INT_MAX << true;
}

// A known-switch scan with no known unit probes every port up to the
// highest one and polls no address; a highest port of 0 or less scans
// nothing, one above 10 stops at COM10.
void TestScanPasses::highestComPortBounds()
{
    QFETCH(int, highest);
    QFETCH(bool, probesCom1);

    SwitchEmulator emulator;
    QString error;
    QVERIFY2(StartEmulatorAs(emulator, 1, &error), qPrintable(error));
    QVERIFY(emulator.addUnit(1, 4, 4));

    ScanMonitor monitor;
    monitor.SetMaxComport(highest);
    monitor.KnownSwitchScan();

    QCOMPARE(emulator.logCommands(),
             probesCom1 ? QList<QByteArray>{"RU 01"} : QList<QByteArray>{});
    QVERIFY(monitor.sent.isEmpty());
    QVERIFY(monitor.traces.isEmpty());
}

void TestScanPasses::unitAboveHighestPortStaysAnnounced_data()
{
    QTest::addColumn<bool>("full");
    QTest::newRow("full scan") << true;
    QTest::newRow("known-switch scan") << false;
}

// COM1..COM4 cannot be opened here; the unit on COM7 was found while the
// highest port was higher.
void TestScanPasses::unitAboveHighestPortStaysAnnounced()
{
    QFETCH(bool, full);

    ScanMonitor monitor;
    monitor.SetMaxComport(4);
    SwitchState* record = monitor.AddRecord(7, 2, 4, 4);
    record->SetKVMSwitching(TriState::Yes);
    if (full)
        monitor.FullScan();
    else
        monitor.KnownSwitchScan();

    QCOMPARE(monitor.sent.size(), 1);
    QVERIFY(monitor.sent.at(0).startsWith(QStringLiteral("01:(c7;s2;i4;o4;")));
    QCOMPARE(monitor.traces, monitor.sent);
    QCOMPARE(monitor.Record(7, 2), record);
    QCOMPARE(monitor.SwitchEntries(), QStringList{QStringLiteral("COM7 - Switch 2 - Size: 4x4")});
}

void TestScanPasses::discoverDisabledDuringFullScan()
{
    ScanMonitor monitor;
    auto* discover = monitor.findChild<QPushButton*>(QStringLiteral("discover"));
    QVERIFY(discover);
    monitor.SetMaxComport(0);

    bool enabledInside = true;
    Qt::CursorShape cursorInside = Qt::ArrowCursor;
    QTimer::singleShot(0, &monitor, [&] {
        enabledInside = discover->isEnabled();
        cursorInside = monitor.cursor().shape();
    });
    monitor.FullScan();

    QVERIFY(!enabledInside);
    QCOMPARE(cursorInside, Qt::WaitCursor);
    QVERIFY(discover->isEnabled());
    QCOMPARE(monitor.cursor().shape(), Qt::ArrowCursor);
}

void TestScanPasses::classifyVersion_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("type");

    QTest::newRow("dim") << "MX V3 dim=16x16\r" << 2;
    QTest::newRow("dim wins over in/out") << "in:8 out:8 dim=8x8\r" << 2;
    QTest::newRow("in and out") << "MX in:8 out:4\r" << 1;
    QTest::newRow("in only") << "MX in:8\r" << 0;
    QTest::newRow("case matters") << "MX DIM=8x8 IN:8 OUT:8\r" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestScanPasses::classifyVersion()
{
    QFETCH(QString, version);
    QFETCH(int, type);

    ScanMonitor monitor;
    SwitchState record(1, 1);
    record.SetType(7);
    record.SetVersionString(version);
    monitor.ClassifyVersion(&record);
    QCOMPARE(record.GetType(), type);
    monitor.ClassifyVersion(nullptr);
}


// Every COM port a pass tries says at its first try, in one line each, what
// became of it, so that a wrong device setting shows at start; the rest of
// the run is silent about ports that stay as they were.
void TestScanPasses::portsSayWhatBecameOfThem()
{
    SwitchEmulator emulator;
    QString error;
    QVERIFY2(StartEmulatorAs(emulator, 1, &error), qPrintable(error));
    QVERIFY(emulator.addUnit(1, 4, 4));
    qputenv("COM3", "/dev/null");
    // As an unclosed quote in a service's environment file leaves it: the
    // comment and the next line swallowed into the value.
    qputenv("COM4", "/dev/ttyUSB0\" # first adapter\nCOM5=/dev/ttyUSB1");

    ScanMonitor monitor;
    monitor.SetMaxComport(4);
    const QString said = QString::fromStdString(StandardErrorOf([&] { monitor.KnownSwitchScan(); }));
    const QString absent = QString::fromLocal8Bit(strerror(ENOENT));
    const QString settled = "; not tried again until the monitor restarts";
    QCOMPARE(said.split('\n'),
             QStringList({"COM1 (" + emulator.ptyPath() + "): opened",
                          "COM2 (/nonexistent/com2): does not exist (" + absent + ")" + settled,
                          "COM3 (/dev/null): cannot be opened: "
                              + QString::fromLocal8Bit(strerror(ENOTTY)) + settled,
                          "COM4 (/dev/ttyUSB0\" # first adapter\\nCOM5=/dev/ttyUSB1): does not exist ("
                              + absent + ")" + settled,
                          ""}));
    QCOMPARE(emulator.logCommands(), QList<QByteArray>{"RU 01"});

    QCOMPARE(StandardErrorOf([&] { monitor.KnownSwitchScan(); }), std::string());
}

QTEST_MAIN(TestScanPasses)
#include "test_scan_passes.moc"
