// An end signal that arrives after a pause has checked for one and before
// it blocks ends the pause at once, and a read window that begins after the
// signal ends at once too. An executable of its own: the signal's mark
// stays for the rest of the process.
#include <QApplication>
#include <QtTest>

#include <csignal>

#include "common/endonsignals.h"
#include "monitor/win32comport.h"
#include "platform/clock.h"
#include "scanfixture.h"

namespace {

// Long enough that a wait that missed the signal cannot pass for one that
// ended on it, even on a busy machine.
constexpr int kPauseMs = 3000;
constexpr double kWindowSeconds = 3.0;
constexpr qint64 kAtOnceMs = 500;

// Delivers the signal to its own thread from inside Pause, between the
// check for an earlier one and the wait: the handler has run before the
// wait begins, so no interruption is left to end it.
class RacingMonitor : public ScanMonitor {
public:
    void PauseWaitStarting() override
    {
        ++racedPauses;
        std::raise(SIGTERM);
    }
    void SetReadWindow(int comPort, double seconds)
    {
        portObjects[comPort - 1]->SetReadTime(seconds);
    }
    int racedPauses = 0;
};

} // namespace

class TestScanWakeup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void signalBeforeTheWait();
};

void TestScanWakeup::signalBeforeTheWait()
{
    PointComPortsNowhere();
    ScriptedLine silent(1);
    QVERIFY(silent.ok());
    RacingMonitor monitor;
    QVERIFY(monitor.AcquirePort(1));
    bool quitAsked = false;
    EndOnSignals(&monitor, [&quitAsked] { quitAsked = true; });

    qint64 start = platform::MonotonicMs();
    monitor.Pause(kPauseMs);
    const qint64 pauseMs = platform::MonotonicMs() - start;
    QCOMPARE(monitor.racedPauses, 1);
    QVERIFY(EndSignalArrived());
    QVERIFY2(pauseMs < kAtOnceMs, qPrintable(QStringLiteral("pause of %1 ms").arg(pauseMs)));

    // A window that opens after the signal, on a line that says nothing.
    monitor.SetReadWindow(1, kWindowSeconds);
    start = platform::MonotonicMs();
    QCOMPARE(monitor.ReadPort(1), QString());
    const qint64 windowMs = platform::MonotonicMs() - start;
    QVERIFY2(windowMs < kAtOnceMs, qPrintable(QStringLiteral("window of %1 ms").arg(windowMs)));

    // The event loop hears of the signal all the same.
    QVERIFY(QTest::qWaitFor([&] { return quitAsked; }, 5000));
}

QTEST_MAIN(TestScanWakeup)
#include "test_scan_wakeup.moc"
