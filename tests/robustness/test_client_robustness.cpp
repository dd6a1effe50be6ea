// The monitor against clients that send rubbish, too much or never read,
// and against many short connections: it answers every line, drops only the
// offenders, keeps its memory bounded and serves everyone else.
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "emulator_control.h"
#include "model/switchstate.h"
#include "monitor/smclientconnection.h"
#include "tests/monitor_server/monitorfixture.h"
#include "tests/common/process_memory.h"

namespace {

// Answers to a client's own lines, as opposed to broadcasts (01, 02).
int CountAnswers(const QStringList& lines)
{
    int n = 0;
    for (const QString& line : lines)
        n += line.startsWith(QLatin1String("03:")) || line.startsWith(QLatin1String("04:"))
             || line.startsWith(QLatin1String("05:"));
    return n;
}

int Count(const QStringList& lines, const QString& prefix)
{
    int n = 0;
    for (const QString& line : lines)
        n += line.startsWith(prefix);
    return n;
}

// A line of a random message number (00..25) and random fields, mostly
// aimed at the emulated unit (c1,s1) or at a port that does not exist
// (c2), sometimes cut short or without its closing part.
QByteArray RandomMessageLine(QRandomGenerator& random)
{
    static const char kLetters[] = "csoipmvnx";
    QByteArray line = QByteArray::number(random.bounded(26)).rightJustified(2, '0') + ":(";
    line += random.bounded(4) == 0 ? "c2,s1" : "c1,s1";
    const int fields = random.bounded(4);
    for (int f = 0; f < fields; ++f)
        line += ',' + QByteArray(1, kLetters[random.bounded(9)])
                + QByteArray::number(random.bounded(7));
    if (random.bounded(5) != 0)
        line += "):";
    return line + "\r\n";
}

} // namespace

class TestClientRobustness : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void rubbishFromClientsDuringScans();
    void oversizedLineAndNonReaderAreDropped();
    void manyShortConnections();
};

void TestClientRobustness::initTestCase()
{
    IsolateEnvironment();
    // Every broadcast line also goes to the debug output: thousands here.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

void TestClientRobustness::rubbishFromClientsDuringScans()
{
    SwitchEmulator emu;
    QVERIFY2(emu.start(), qPrintable(emu.lastError()));
    QVERIFY(emu.addUnit(1, 4, 4));
    qputenv("COM1", emu.ptyPath().toLocal8Bit());
    const auto restore = qScopeGuard([] { qputenv("COM1", "/nonexistent/com1"); });

    TestMonitor monitor;
    monitor.SetMaxComport(1);
    monitor.AddUnit(1, 1, 4, 4);
    QVERIFY(monitor.StartServer());

    RawClient bytesClient;
    RawClient linesClient;
    RawClient goodClient;
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 3; }, 20000,
                      {&bytesClient, &linesClient, &goodClient}));

    const quint32 seed = QRandomGenerator::global()->generate();
    qInfo("random seed %u", seed);
    QRandomGenerator random(seed);
    // Random bytes: every LF ends a line, each to be answered. The chunks
    // stay below the monitor's bound on input without a line end.
    QList<QByteArray> byteChunks;
    int byteLines = 0;
    for (int i = 0; i < 16; ++i) {
        QByteArray chunk(512, '\0');
        for (char& b : chunk)
            b = char(random.bounded(256));
        chunk += '\n';
        byteLines += int(chunk.count('\n'));
        byteChunks.append(chunk);
    }
    QList<QByteArray> messageLines;
    for (int i = 0; i < 15; ++i)
        messageLines.append(RandomMessageLine(random));
    const QByteArray goodRequest = "10:(c1,s1,o2,i3):\r\n";

    // Fed in while the unit is scanned, so the lines are handled inside the
    // scans' event pumps.
    std::atomic<bool> fed{false};
    std::thread feeder([&] {
        for (int i = 0; i < 16; ++i) {
            bytesClient.Send(byteChunks.at(i));
            if (i < messageLines.size())
                linesClient.Send(messageLines.at(i));
            if (i % 4 == 0)
                goodClient.Send(goodRequest);
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        fed = true;
    });
    while (!fed)
        monitor.KnownSwitchScan();
    feeder.join();

    QStringList bytesAnswers;
    QStringList linesAnswers;
    QStringList goodAnswers;
    const bool answered = WaitUntil(
        [&] {
            bytesAnswers += bytesClient.TakeLines();
            linesAnswers += linesClient.TakeLines();
            goodAnswers += goodClient.TakeLines();
            return CountAnswers(bytesAnswers) >= byteLines
                   && CountAnswers(linesAnswers) >= messageLines.size()
                   && CountAnswers(goodAnswers) >= 4;
        },
        60000, {&bytesClient, &linesClient, &goodClient});
    QVERIFY2(answered, qPrintable(QStringLiteral("answers: bytes %1/%2, lines %3/%4, good %5/4")
                                      .arg(CountAnswers(bytesAnswers))
                                      .arg(byteLines)
                                      .arg(CountAnswers(linesAnswers))
                                      .arg(messageLines.size())
                                      .arg(CountAnswers(goodAnswers))));
    Settle(300, {&bytesClient, &linesClient, &goodClient});
    bytesAnswers += bytesClient.TakeLines();
    linesAnswers += linesClient.TakeLines();
    goodAnswers += goodClient.TakeLines();
    // One answer per line, never more.
    QCOMPARE(CountAnswers(bytesAnswers), byteLines);
    QCOMPARE(CountAnswers(linesAnswers), int(messageLines.size()));
    QCOMPARE(Count(goodAnswers, QStringLiteral("03:(c1,s1,n10):")), 4);

    // Nobody was dropped, the unit is still known and still served.
    QCOMPARE(monitor.Clients().size(), 3);
    QVERIFY(!bytesClient.PeerClosed() && !linesClient.PeerClosed() && !goodClient.PeerClosed());
    QVERIFY(monitor.Record(1, 1));
    QVERIFY(Count(goodAnswers, QStringLiteral("01:(c1;s1;")) > 0);
    goodClient.Send("11:(c1,s1,o1,i4):\r\n");
    QVERIFY(WaitUntil([&] {
        goodAnswers += goodClient.TakeLines();
        return goodAnswers.contains(QStringLiteral("03:(c1,s1,n11):\r\n"));
    }, 20000, {&goodClient}));
    QCOMPARE(emu.unitState(1).audio.value(0), 4);
}

void TestClientRobustness::oversizedLineAndNonReaderAreDropped()
{
    TestMonitor monitor;
    monitor.SetMaxComport(2);
    for (int unit = 1; unit <= 15; ++unit) {
        monitor.AddUnit(1, unit, 8, 8);
        monitor.AddUnit(2, unit, 8, 8);
    }
    QVERIFY(monitor.StartServer());

    RawClient worker;
    RawClient huge;
    RawClient nonReader("127.0.0.1", 4096);
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 3; }, 20000, {&worker, &huge}));
    Settle(200, {&worker, &huge});
    worker.TakeLines();
    huge.received.clear();
    monitor.traces = QStringList();
    const long long heapBefore = HeapInUseBytes();

    // 1 MiB without a line end, in pieces: the monitor drops the sender
    // long before it has all of it.
    const QByteArray piece(64 * 1024, 'x');
    for (int i = 0; i < 16 && !huge.PeerClosed(); ++i) {
        huge.Send(piece);
        Settle(10, {&worker, &huge});
    }
    QVERIFY(WaitUntil([&] { return huge.PeerClosed(); }, 20000, {&worker, &huge}));

    // Every numbered line makes every client hear the 30 units; a client
    // that reads nothing is dropped once its unsent output piles up.
    constexpr int kLines = 1500;
    QByteArray lines;
    for (int i = 0; i < kLines; ++i)
        lines += "21:(c1,s1):\r\n";
    // Counted as they come: the test keeps none of the lines, so the
    // resident size shows the monitor's memory.
    int answers = 0;
    int announcements = 0;
    const auto take = [&] {
        const QStringList lines = worker.TakeLines();
        answers += Count(lines, QStringLiteral("04:(c1,s1,n21):"));
        announcements += Count(lines, QStringLiteral("01:"));
        monitor.traces = QStringList(); // the fixture's record, not the monitor's
    };
    int sent = 0;
    const bool served = WaitUntil(
        [&] {
            if (sent < kLines) {
                worker.Send(lines.mid(sent * 13, 100 * 13));
                sent += 100;
            }
            take();
            return answers == kLines;
        },
        60000, {&worker});
    QVERIFY2(served, qPrintable(QStringLiteral("%1 of %2 answered").arg(answers).arg(kLines)));
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000, {&worker}));
    Settle(200, {&worker});
    take();
    QVERIFY(!worker.PeerClosed());
    QCOMPARE(announcements, kLines * 30);
    // The non-reader was sent some 6 MiB; the monitor may hold up to 1 MiB
    // of it before the drop, and frees it with the connection.
    const long long growth = HeapInUseBytes() - heapBefore;
    QVERIFY2(growth < 3 * 1024 * 1024,
             qPrintable(QStringLiteral("heap grew by %1 bytes").arg(growth)));
    // What the system held for the non-reader arrives, then its end.
    nonReader.Poll();
    QVERIFY(WaitUntil([&] { return nonReader.PeerClosed(); }, 20000, {&nonReader}));
}

void TestClientRobustness::manyShortConnections()
{
    TestMonitor monitor;
    monitor.SetMaxComport(1);
    monitor.AddUnit(1, 1);
    monitor.AddUnit(1, 2);
    QVERIFY(monitor.StartServer());

    // 500 connections in groups of 10: some say nothing, some leave half a
    // line, some a whole request whose answer finds them gone.
    constexpr int kGroup = 10;
    for (int round = 0; round < 500 / kGroup; ++round) {
        std::vector<std::unique_ptr<RawClient>> group;
        // One at a time: the listen backlog is short and a blocking connect
        // must not wait on a monitor that cannot accept meanwhile.
        for (int i = 0; i < kGroup; ++i) {
            group.push_back(std::make_unique<RawClient>());
            QVERIFY(WaitUntil([&] { return monitor.Clients().size() == i + 1; }, 20000));
        }
        for (int i = 0; i < kGroup; ++i) {
            if (i % 3 == 1)
                group[size_t(i)]->Send("10:(c1,s1,o");
            else if (i % 3 == 2)
                group[size_t(i)]->Send("21:(c1,s1):\r\n");
        }
        group.clear();
        QVERIFY2(WaitUntil([&] { return monitor.Clients().isEmpty(); }, 20000),
                 qPrintable(QStringLiteral("round %1: %2 clients left")
                                .arg(round)
                                .arg(monitor.Clients().size())));
    }

    // Still serving: a new client hears both units and gets its answer.
    RawClient client;
    client.Send("21:(c1,s1):\r\n");
    QStringList lines;
    QVERIFY(WaitUntil([&] {
        lines += client.TakeLines();
        return lines.contains(QStringLiteral("04:(c1,s1,n21):\r\n"));
    }, 20000, {&client}));
    QCOMPARE(Count(lines, QStringLiteral("01:")), 4);
    QCOMPARE(monitor.Clients().size(), 1);
}

QTEST_MAIN(TestClientRobustness)
#include "test_client_robustness.moc"
