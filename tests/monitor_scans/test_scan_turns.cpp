// Scan passes driven by their timers at the shortest periods, against
// emulated units, with passes that outlast the other kind's period: the
// monitor never runs one pass inside another, every pass that came due runs
// when the one under way ends, the periods still count from the end of a
// pass, and a client's requests made during the passes are answered in
// order, between the passes' serial steps.
#include <QElapsedTimer>
#include <QTest>

#include "emulator_control.h"
#include "turnmonitor.h"

class TestScanTurns : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { IsolateEnvironment(); }
    void cleanup() { qputenv("COM1", "/nonexistent/com1"); }

    void timedPassesTakeTurns();
};

// Fifteen known units on COM1: a pass of either kind takes about seven
// seconds, so the full-scan timer (its minute shortened to 1.5 s) comes due
// several times during each known-switch pass; during a full scan both
// timers rest, as the full scan stops them.
void TestScanTurns::timedPassesTakeTurns()
{
    SwitchEmulator emulator;
    QVERIFY2(emulator.start(), qPrintable(emulator.lastError()));
    for (int unit = 1; unit <= SwitchMonitor::kUnits; ++unit)
        QVERIFY(emulator.addUnit(unit, 1, 1));
    qputenv("COM1", emulator.ptyPath().toLocal8Bit());

    TurnMonitor monitor;
    QVERIFY(monitor.Listen());
    monitor.SetMaxComport(1);
    for (int unit = 1; unit <= SwitchMonitor::kUnits; ++unit)
        monitor.AddBareUnit(1, unit);
    RawClient client;
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));

    // Each of the first three passes gets four requests in one write as it
    // starts; the pass's pumps carry them out.
    QStringList expected;
    int requestPasses = 0;
    QElapsedTimer clock;
    clock.start();
    QVector<qint64> starts;
    QVector<qint64> ends;
    monitor.onStart = [&](char) {
        starts << clock.elapsed();
        if (++requestPasses > 3)
            return;
        QByteArray batch;
        for (int i = 0; i < 4; ++i) {
            const int unit = int(expected.size()) % SwitchMonitor::kUnits + 1;
            const int number = 10 + int(expected.size()) % 2;  // KVM, then audio
            batch += QStringLiteral("%1:(c1,s%2,o1,i1):\r\n").arg(number).arg(unit).toLatin1();
            expected << QStringLiteral("03:(c1,s%1,n%2):").arg(unit).arg(number);
        }
        client.Send(batch);
    };
    // The third pass is the last with polls: closing the window makes every
    // later pass end at its first check.
    monitor.onEnd = [&](char) {
        ends << clock.elapsed();
        client.Poll();
        if (monitor.passesEnded == 2)
            monitor.close();
    };

    monitor.SetFullScanUnitMs(1500);
    monitor.SetScanPeriods(1, 1);
    monitor.StartTimers();
    QVERIFY2(WaitUntil([&] { return monitor.passesEnded >= 4; }, 120000, {&client}),
             qPrintable(monitor.log.join(QLatin1Char('\n'))));
    monitor.SetScanPeriods(0, 0);
    monitor.StartTimers();
    QVERIFY(WaitUntil([&] { return client.received.count("03:") >= expected.size(); }, 20000,
                      {&client}));

    const QString log = monitor.log.join(QLatin1Char('\n'));
    QCOMPARE(monitor.deepest, 1);
    const QString fault = TurnFault(monitor.log);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + QLatin1Char('\n') + log));
    // The known-switch timer comes first; the full scan that came due
    // during each known-switch pass follows it.
    QVERIFY2(PassOrder(monitor.log).startsWith(QLatin1String("KFKF")), qPrintable(log));
    QVERIFY2(monitor.log.count(QStringLiteral("due F")) >= 2, qPrintable(log));
    // The second known-switch pass began a whole period after the full
    // scan before it ended (a timer may fire up to 5 % early).
    QVERIFY2(starts.value(2) - ends.value(1) >= 950,
             qPrintable(QStringLiteral("%1 ms").arg(starts.value(2) - ends.value(1))));

    // Answered in the order asked, each during the pass it was made in.
    QStringList answers;
    for (const QString& line : client.TakeLines()) {
        if (line.startsWith(QLatin1String("03:")) || line.startsWith(QLatin1String("04:")))
            answers << line.trimmed();
    }
    QCOMPARE(answers, expected);
    QStringList answeredInPass;
    for (const QString& entry : monitor.log) {
        if (entry.startsWith(QLatin1String("answer ")))
            answeredInPass << entry;
    }
    QCOMPARE(answeredInPass.size(), expected.size());
    for (const QString& entry : answeredInPass)
        QVERIFY2(entry.endsWith(QLatin1String(" in pass 1")), qPrintable(log));
}

QTEST_MAIN(TestScanTurns)
#include "test_scan_turns.moc"
