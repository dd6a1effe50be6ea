// An end signal in the middle of a unit's refresh: the pass returns after
// the command under way, sends nothing (no unit gone, no half-read state)
// and leaves the unit's record as the last whole refresh left it. An
// executable of its own: the signal's mark stays for the rest of the
// process.
#include <QApplication>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>
#include <unistd.h>

#include "common/endonsignals.h"
#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "platform/clock.h"
#include "scanfixture.h"

class TestScanEndSignal : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void signalEndsRefresh();
};

void TestScanEndSignal::signalEndsRefresh()
{
    PointComPortsNowhere();
    SwitchEmulator com1;
    QString error;
    QVERIFY2(StartEmulatorAs(com1, 1, &error), qPrintable(error));
    QVERIFY(com1.addUnit(1, 16, 16));

    ScanMonitor monitor;
    monitor.SetMaxComport(1);
    monitor.SetScanPeriods(0, 0);
    monitor.AddRecord(1, 1, 16, 16);
    QVERIFY(monitor.RefreshSwitch(1, 1));
    const QString whole = SwitchStateToText(*monitor.Record(1, 1));
    bool quitAsked = false;
    EndOnSignals(&monitor, [&quitAsked] { quitAsked = true; });

    // The refresh of a 16 x 16 unit takes some 6 s; the signal comes half a
    // second into it, wherever a busy machine puts that moment.
    std::atomic<qint64> signalMs{0};
    std::thread signaller;
    CommandWatch watch(monitor);
    watch.After("RU 01", 2, [&] {
        signaller = std::thread([&] {
            platform::SleepMs(500);
            signalMs = platform::MonotonicMs();
            ::kill(::getpid(), SIGTERM);
        });
    });
    QVERIFY(com1.clearLog());
    monitor.KnownSwitchScan();
    const qint64 returnedMs = platform::MonotonicMs();
    signaller.join();

    QVERIFY(watch.AllDone());
    // The command under way had its try (a 50 ms pause and a 100 ms window
    // at most, with the pumps around it); none started after the signal.
    QVERIFY2(returnedMs - signalMs <= 1000 + 150,
             qPrintable(QStringLiteral("%1 ms").arg(returnedMs - signalMs)));
    int after = 0;
    for (const EmulatorLogEntry& entry : com1.log())
        after += entry.timeMs > signalMs ? 1 : 0;
    QVERIFY2(after <= 1, qPrintable(QStringLiteral("%1 commands after the signal").arg(after)));
    QVERIFY(!com1.logCommands().contains("AR 01,16"));
    QCOMPARE(monitor.sent, QStringList{});
    QVERIFY(monitor.Record(1, 1));
    QCOMPARE(SwitchStateToText(*monitor.Record(1, 1)), whole);
    // The event loop learns of it too, and the program ends as its quit does.
    QVERIFY(QTest::qWaitFor([&] { return quitAsked; }, 5000));
}

QTEST_MAIN(TestScanEndSignal)
#include "test_scan_end_signal.moc"
