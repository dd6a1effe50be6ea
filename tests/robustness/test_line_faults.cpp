// Units that misbehave on the serial line, while they are scanned and while
// clients' requests go to them: the monitor answers every request, keeps
// serving its clients, drops a unit that no longer answers and finds it
// again once it does.
#include <QLoggingCategory>
#include <QTest>
#include <QTimer>

#include <memory>

#include "emulator_control.h"
#include "model/switchstate.h"
#include "tests/common/line_steps.h"
#include "tests/monitor_server/monitorfixture.h"

Q_DECLARE_METATYPE(EmulatorFault)

namespace {

// What a fault does to a known unit that meets it: dropped (with 02) or
// kept.
enum class Outcome { Dropped, Kept };

const QString kRemoved = QStringLiteral("02:(c1,s1):\r\n");

int Count(const QStringList& lines, const QString& prefix)
{
    int n = 0;
    for (const QString& line : lines)
        n += line.startsWith(prefix);
    return n;
}

// One emulated line on COM1 with unit 1, a monitor that knows it, and two
// clients: one that sends requests and one that only listens.
struct Line {
    SwitchEmulator emu;
    std::unique_ptr<TestMonitor> monitor;
    std::unique_ptr<RawClient> requester;
    std::unique_ptr<RawClient> observer;
    QStringList requesterLines;
    QStringList observerLines;

    bool Start()
    {
        if (!emu.start() || !emu.addUnit(1, 2, 2))
            return false;
        qputenv("COM1", emu.ptyPath().toLocal8Bit());
        monitor = std::make_unique<TestMonitor>();
        monitor->SetMaxComport(1);
        monitor->AddUnit(1, 1, 2, 2);
        if (!monitor->StartServer())
            return false;
        requester = std::make_unique<RawClient>();
        observer = std::make_unique<RawClient>();
        const bool connected = WaitUntil([&] { return monitor->Clients().size() == 2; }, 20000);
        Collect(200);
        requesterLines.clear();
        observerLines.clear();
        return connected;
    }
    ~Line()
    {
        monitor.reset();
        qputenv("COM1", "/nonexistent/com1");
    }

    void Collect(int ms)
    {
        Settle(ms, {requester.get(), observer.get()});
        requesterLines += requester->TakeLines();
        observerLines += observer->TakeLines();
    }

    // Waits for the requester's next answer with the given prefix.
    bool AwaitAnswer(const QString& prefix, int count, int ms)
    {
        return WaitUntil(
            [&] {
                requesterLines += requester->TakeLines();
                observerLines += observer->TakeLines();
                return Count(requesterLines, prefix) >= count;
            },
            ms, {requester.get(), observer.get()});
    }

    // Ends the fault and lets what the unit still sends die away.
    bool Heal()
    {
        const bool healed = emu.setFault(1, EmulatorFault::None);
        Collect(300);
        requesterLines.clear();
        return healed;
    }

    bool StillServing()
    {
        return monitor->Clients().size() == 2 && !requester->PeerClosed()
               && !observer->PeerClosed();
    }
};

void CheckOutcome(Line& line, Outcome expected)
{
    line.Collect(100);
    const int removals = line.observerLines.count(kRemoved);
    QVERIFY(removals <= 1);
    if (expected == Outcome::Dropped) {
        QCOMPARE(removals, 1);
        QVERIFY(!line.monitor->Record(1, 1));
    } else {
        QCOMPARE(removals, 0);
        QVERIFY(line.monitor->Record(1, 1));
    }
}

// Whether the scan that just ran can have missed unit 1 by timing alone:
// a line whose units all answer echoes every command, so a read window
// that brought nothing got its answer late (the emulator, the system's
// delivery of the bytes or the monitor itself not run in time). One such
// window loses the unit: the probe's, or the last try at any address,
// after which the line counts as silent and its units are dropped.
bool ScanHadSilentWindow(const QVector<LineActivity>& steps)
{
    for (const LineActivity& step : steps) {
        if (step.kind == LineActivity::Kind::Read && step.bytes.isEmpty())
            return true;
    }
    return false;
}

void FaultTable()
{
    QTest::addColumn<EmulatorFault>("fault");
    QTest::addColumn<int>("argument");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("silent") << EmulatorFault::Silent << 0 << Outcome::Dropped;
    QTest::newRow("garbage") << EmulatorFault::Garbage << 0 << Outcome::Dropped;
    QTest::newRow("CR LF") << EmulatorFault::CrLf << 0 << Outcome::Dropped;
    // An answer in two pieces: the second within the command's read window
    // (50 ms pause and 100 ms) counts; one that comes only after every try,
    // the probe and the pass's second look is no answer. (A second piece
    // between the two would fall into a later try's window, by timing.)
    QTest::newRow("split 20 ms") << EmulatorFault::Split << 20 << Outcome::Kept;
    QTest::newRow("split 5000 ms") << EmulatorFault::Split << 5000 << Outcome::Dropped;
    QTest::newRow("flood") << EmulatorFault::Flood << 0 << Outcome::Dropped;
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestLineFaults : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        IsolateEnvironment();
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    }
    void faultDuringRequest_data() { FaultTable(); }
    void faultDuringRequest();
    void faultDuringScan_data() { FaultTable(); }
    void faultDuringScan();
    void floodDuringSettingsRequestEnds();
    void silentUnitIsFoundAgain();
};

void TestLineFaults::faultDuringRequest()
{
    QFETCH(EmulatorFault, fault);
    QFETCH(int, argument);
    QFETCH(Outcome, outcome);
    Line line;
    QVERIFY2(line.Start(), qPrintable(line.emu.lastError()));
    QVERIFY(line.emu.setFault(1, fault, argument));

    line.requester->Send("10:(c1,s1,o2,i1):\r\n");
    QVERIFY(line.AwaitAnswer(QStringLiteral("0"), 1, 20000));
    QCOMPARE(Count(line.requesterLines, QStringLiteral("03:(c1,s1,n10):"))
                 + Count(line.requesterLines, QStringLiteral("04:(c1,s1,n10):")),
             1);
    CheckOutcome(line, outcome);
    QVERIFY(line.StillServing());

    // Healthy again: the next request goes through.
    QVERIFY(line.Heal());
    line.requester->Send("10:(c1,s1,o2,i1):\r\n");
    QVERIFY2(line.AwaitAnswer(QStringLiteral("03:(c1,s1,n10):"), 1, 20000),
             qPrintable(line.requesterLines.join(QString())));
    QCOMPARE(line.emu.unitState(1).kvm.value(1), 1);
    QVERIFY(line.StillServing());
}

void TestLineFaults::faultDuringScan()
{
    QFETCH(EmulatorFault, fault);
    QFETCH(int, argument);
    QFETCH(Outcome, outcome);
    Line line;
    QVERIFY2(line.Start(), qPrintable(line.emu.lastError()));
    QVERIFY(line.emu.setFault(1, fault, argument));

    // A request for a unit that does not exist arrives in the middle of
    // the scan; it is answered from inside the scan's event pumps.
    QTimer::singleShot(50, [&] { line.requester->Send("21:(c1,s1):\r\n"); });
    line.monitor->KnownSwitchScan();
    QVERIFY(line.AwaitAnswer(QStringLiteral("04:(c1,s1,n21):"), 1, 20000));
    CheckOutcome(line, outcome);
    QVERIFY(line.StillServing());

    // Healthy again: a unit that was kept is refreshed and announced.
    QVERIFY(line.Heal());
    const bool known = line.monitor->Record(1, 1) != nullptr;
    line.observerLines.clear();
    line.monitor->KnownSwitchScan();
    line.Collect(100);
    QCOMPARE(Count(line.observerLines, QStringLiteral("01:(c1;s1;")), known ? 2 : 0);
    QCOMPARE(line.observerLines.count(kRemoved), 0);
    QVERIFY(line.StillServing());
}

void TestLineFaults::floodDuringSettingsRequestEnds()
{
    // Setting commands read until the line goes quiet; a unit that never
    // does must not hold the monitor for good.
    Line line;
    QVERIFY2(line.Start(), qPrintable(line.emu.lastError()));
    QVERIFY(line.emu.setFault(1, EmulatorFault::Flood));
    line.requester->Send("20:(c1,s1,ip=10.0.0.9):\r\n");
    QVERIFY(line.AwaitAnswer(QStringLiteral("05:(c1,s1,n20,"), 1, 30000));
    QVERIFY(line.StillServing());
    QVERIFY(line.Heal());
    line.requester->Send("20:(c1,s1):\r\n");
    QVERIFY(line.AwaitAnswer(QStringLiteral("05:"), 1, 20000));
    QCOMPARE(line.requesterLines.filter(QStringLiteral("05:")).value(0),
             QStringLiteral("05:(c1,s1,n20,ip=10.0.0.9,m=255.255.255.0,gw=192.168.1.1,to=300):\r\n"));
}

void TestLineFaults::silentUnitIsFoundAgain()
{
    Line line;
    QVERIFY2(line.Start(), qPrintable(line.emu.lastError()));
    QVERIFY(line.emu.setFault(1, EmulatorFault::Silent));
    line.monitor->FullScan();
    CheckOutcome(line, Outcome::Dropped);

    // The next full scan finds it again and every client hears of it.
    QVERIFY(line.emu.setFault(1, EmulatorFault::None));
    line.observerLines.clear();
    // A scan that missed it by timing alone is followed by the next one;
    // what the clients heard of that scan (it may have found the unit and
    // dropped it again) is left behind.
    for (int scan = 1; scan <= 3; ++scan) {
        if (scan > 1) {
            line.Collect(100);
            line.observerLines.clear();
        }
        line.monitor->steps.clear();
        line.monitor->FullScan();
        if (line.monitor->Record(1, 1) || scan == 3)
            break;
        if (!ScanHadSilentWindow(line.monitor->steps))
            qWarning("%s", qPrintable(StepTexts(line.monitor->steps).join('|')));
        QVERIFY(ScanHadSilentWindow(line.monitor->steps));
    }
    line.Collect(100);
    QVERIFY(line.monitor->Record(1, 1));
    QCOMPARE(Count(line.observerLines, QStringLiteral("01:(c1;s1;i2;o2;")), 2);
    QVERIFY(line.StillServing());
}

QTEST_MAIN(TestLineFaults)
#include "test_line_faults.moc"
