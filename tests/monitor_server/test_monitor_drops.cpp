// A unit that a full scan finds and then loses in its refreshes: the clients
// hear that it is gone exactly when they had heard of it, also when that
// happened inside the very pass that found it.
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include "emulator_control.h"
#include "monitorfixture.h"

namespace {

const QString kUnit3Removed = QStringLiteral("02:(c1,s3):\r\n");
const QString kUnit3Info = QStringLiteral("01:(c1;s3;");

// The monitor with its scan timers off, so that one pass is all that runs.
class DropMonitor : public TestMonitor {
public:
    DropMonitor()
    {
        maxComport = 1;
        fullScanFrequency = 0;
        knownScanFrequency = 0;
    }

    int Writes(const QByteArray& command) const
    {
        int n = 0;
        for (const LineActivity& step : steps)
            n += step.kind == LineActivity::Kind::Write && step.bytes == command + '\r';
        return n;
    }

    // Called as each serial step ends, inside the command that makes it.
    std::function<void(const LineActivity&)> onStep;

protected:
    void LineActivityDone(const LineActivity& step) override
    {
        TestMonitor::LineActivityDone(step);
        if (onStep)
            onStep(step);
    }
};

// Runs action once, in the first of the monitor's event pumps in which when()
// holds: a serial command never pumps, so the action falls between two
// steps of the pass.
class InPump : public QObject {
public:
    InPump(std::function<bool()> when, std::function<void()> action)
    {
        connect(&timer, &QTimer::timeout, this, [=] {
            if (done || !when())
                return;
            done = true;
            action();
        });
        timer.start(20);
    }
    bool done = false;

private:
    QTimer timer;
};

} // namespace

class TestMonitorDrops : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { IsolateEnvironment(); }
    void cleanup() { qputenv("COM1", "/nonexistent/com1"); }

    void unitLostInItsFirstPass_data();
    void unitLostInItsFirstPass();
};

void TestMonitorDrops::unitLostInItsFirstPass_data()
{
    QTest::addColumn<bool>("toldInsidePass");
    QTest::newRow("clients told of it inside the pass") << true;
    QTest::newRow("clients never told of it") << false;
}

// Units 1 and 3 answer the full scan's "RU"; unit 3 falls silent in its
// first refresh, after its "GM". While that refresh fails, a client's request (whose 01
// lines name every known unit) and a second client's greeting tell both
// clients of unit 3 -- or nothing happens. The second refresh fails too and
// the unit is dropped.
void TestMonitorDrops::unitLostInItsFirstPass()
{
    QFETCH(bool, toldInsidePass);

    SwitchEmulator emulator;
    QVERIFY2(emulator.start(), qPrintable(emulator.lastError()));
    QVERIFY(emulator.addUnit(1, 4, 4));
    QVERIFY(emulator.addUnit(3, 4, 4));
    qputenv("COM1", emulator.ptyPath().toLocal8Bit());

    DropMonitor monitor;
    QVERIFY(monitor.Listen());
    RawClient first;
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));

    // Unit 3 answers the first "GM" of its first refresh, then nothing more.
    bool silenced = false;
    bool gmSent = false;
    monitor.onStep = [&](const LineActivity& step) {
        if (step.kind == LineActivity::Kind::Write)
            gmSent = step.bytes.startsWith("GM 03,");
        else if (step.kind == LineActivity::Kind::Read && gmSent && !silenced)
            silenced = emulator.setFault(3, EmulatorFault::Silent);
    };
    // After the three tries of that refresh's closing "RU".
    std::unique_ptr<RawClient> second;
    InPump tell([&] { return monitor.Writes("RU 03") >= 4; }, [&] {
        if (!toldInsidePass)
            return;
        first.Send("10:(c1,s1,o1,i1):\r\n");
        second = std::make_unique<RawClient>("127.0.0.12");
        // Both handled here, inside the pass's pump, before its second refresh.
        QVERIFY(WaitUntil(
            [&] {
                return monitor.Clients().size() == 2
                       && first.received.contains("03:(c1,s1,n10):\r\n");
            },
            20000, {&first}));
    });
    // Once unit 3 is gone the rest of the line holds nothing: the pass ends.
    InPump stop([&] { return !monitor.traces.filter(kUnit3Removed).isEmpty(); },
                [&] { monitor.close(); });
    monitor.FullScan();
    QVERIFY(stop.done);
    QVERIFY(silenced);
    QVERIFY(tell.done);
    QVERIFY(!monitor.Record(1, 3));
    QVERIFY(monitor.Record(1, 1));
    QCOMPARE(monitor.Clients().size(), toldInsidePass ? 2 : 1);

    // A client that connects now makes every client hear the known units:
    // once that greeting has arrived, everything before it has too.
    RawClient last("127.0.0.13");
    QVERIFY(WaitUntil([&] { return last.received.endsWith("\n"); }, 20000, {&last}));
    Settle(50, {&last});
    const QStringList greeting = last.TakeLines();
    QCOMPARE(greeting.size(), 1);
    QVERIFY(greeting.first().startsWith(QStringLiteral("01:(c1;s1;")));

    QList<RawClient*> clients{&first};
    if (second)
        clients << second.get();
    for (RawClient* client : clients) {
        QVERIFY(WaitUntil([&] { return client->received.endsWith(greeting.first().toLatin1()); },
                          20000, {client}));
        const QStringList lines = client->TakeLines();
        const QString all = lines.join(QString());
        const int removed = lines.indexOf(kUnit3Removed);
        if (!toldInsidePass) {
            QVERIFY2(removed < 0 && !all.contains(kUnit3Info), qPrintable(all));
            continue;
        }
        // Heard of first, then gone once and for good.
        QVERIFY2(lines.count(kUnit3Removed) == 1, qPrintable(all));
        QVERIFY2(lines.mid(0, removed).join(QString()).contains(kUnit3Info), qPrintable(all));
        QVERIFY2(!lines.mid(removed + 1).join(QString()).contains(kUnit3Info), qPrintable(all));
    }
    QCOMPARE(monitor.traces.contains(QStringLiteral("squashed phantom switch message: ")
                                     + kUnit3Removed),
             !toldInsidePass);
}

QTEST_MAIN(TestMonitorDrops)
#include "test_monitor_drops.moc"
