// The monitor's server side over TCP on loopback: listening, new clients and
// the 01 lines they trigger, line framing, immediate writes, closing from
// either end, and the bounds on what one client can make the monitor hold.
#include <QHostAddress>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "monitor/smclientconnection.h"
#include "monitor/smserver.h"
#include "monitor/terminaltrace.h"
#include "monitorfixture.h"

namespace {
// Builds the exact line a client should get for one unit: "01:(", the unit's text form, then
// "):\r\n", so each expected line ends in CR LF.
QString Msg01(const SwitchState* record)
{
    return QStringLiteral("01:(%1):\r\n").arg(SwitchStateToText(*record));
}

// Debug messages caught by CaptureDebug, in the order they were logged; the test clears this list
// before installing the handler.
QStringList debugLines;
// Handler that was in place before CaptureDebug; it gets every non-debug message and is put back
// when capturing ends.
QtMessageHandler previousHandler = nullptr;

// Keeps only QtDebugMsg text and forwards warnings and worse to the earlier handler, so test
// failures and warnings still show while debug output is being captured.
void CaptureDebug(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg)
        debugLines << text;
    else
        previousHandler(type, context, text);
}
} // namespace

class TestMonitorServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { IsolateEnvironment(); }

    void listensOnEveryIPv4Address();
    void secondMonitorCannotListen();
    void newClientMakesEveryClientHearKnownUnits();
    void linesAreHandedOverWhole_data();
    void linesAreHandedOverWhole();
    void messagesReachTheSocketWhenWritten();
    void peerThatClosesLeaves();
    void closeConnectionPicksEarlierOfEqualAddresses();
    void closeConnectionWithoutSelectionDoesNothing();
    void inputWithoutLineEndIsBounded();
    void unsentOutputIsBounded();
    void terminalTraceText_data();
    void terminalTraceText();
    void terminalShowsWhatClientsGetEscaped();
};

// Checks that the server listens on every IPv4 address, on port 9901 with a backlog of 5, and that
// a loopback client is listed under its peer address.
void TestMonitorServer::listensOnEveryIPv4Address()
{
    TestMonitor monitor;
    QVERIFY(monitor.Listen());
    auto* server = monitor.findChild<SmServer*>(QStringLiteral("smserver"));
    QVERIFY(server);
    QCOMPARE(server->serverAddress(), QHostAddress(QHostAddress::AnyIPv4));
    QCOMPARE(server->serverPort(), quint16(9901));
    QCOMPARE(server->listenBacklogSize(), 5);

    RawClient client;
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));
    QCOMPARE(monitor.Clients().first()->peeraddress(), QStringLiteral("127.0.0.1"));
    QStringList entries;
    QVERIFY(monitor.ConnectionEntries(entries));
    QCOMPARE(entries, QStringList{QStringLiteral("127.0.0.1")});
}

// With the first monitor holding port 9901, a second one fails to start, creates no SmServer
// child, and a new client is only ever counted by the first monitor.
void TestMonitorServer::secondMonitorCannotListen()
{
    TestMonitor first;
    QVERIFY(first.Listen());
    TestMonitor second;
    QVERIFY(!second.StartServer());
    QVERIFY(!second.HasServer());
    QVERIFY(second.findChild<SmServer*>() == nullptr);

    RawClient client;
    QVERIFY(WaitUntil([&] { return first.Clients().size() == 1; }, 20000));
    QVERIFY(second.Clients().isEmpty());
}

// Each new client makes the monitor send an 01 line for each unit up to the highest configured
// port to every client, not only to the one that just joined.
void TestMonitorServer::newClientMakesEveryClientHearKnownUnits()
{
    TestMonitor monitor;
    monitor.SetMaxComport(4);
    const SwitchState* a = monitor.AddUnit(1, 2);
    const SwitchState* b = monitor.AddUnit(3, 5, 8, 2);
    monitor.AddUnit(6, 1);  // above the highest configured port: not sent
    QVERIFY(monitor.Listen());
    const QStringList expected{Msg01(a), Msg01(b)};

    RawClient first;
    // Waits for two line ends, then settles for 50 ms so that any third, unexpected line would
    // arrive and fail the comparison.
    QVERIFY(WaitUntil([&] { return first.received.count('\n') >= 2; }, 20000, {&first}));
    Settle(50, {&first});
    QCOMPARE(first.TakeLines(), expected);
    QCOMPARE(monitor.traces, expected);

    RawClient second;
    // The second client's arrival repeats the 01 lines to the first client too, so both must hold
    // exactly the same two lines.
    QVERIFY(WaitUntil([&] { return second.received.count('\n') >= 2; }, 20000, {&first, &second}));
    Settle(50, {&first, &second});
    QCOMPARE(second.TakeLines(), expected);
    QCOMPARE(first.TakeLines(), expected);
}

// Each row sends pieces one after another; handed[i] lists the lines the connection must emit once
// piece i has arrived, with an empty list meaning no emission yet.
void TestMonitorServer::linesAreHandedOverWhole_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces");
    // Lines handed to the monitor once each piece has arrived.
    QTest::addColumn<QList<QStringList>>("handed");

    QTest::newRow("line in two pieces")
        << QList<QByteArray>{"99:(c1,s1,", "n2):\r\n"}
        << QList<QStringList>{{}, {"99:(c1,s1,n2):\r\n"}};
    QTest::newRow("two lines in one write, in order")
        << QList<QByteArray>{"98:(c1):\r\n97:(c2):\r\n"}
        << QList<QStringList>{{"98:(c1):\r\n", "97:(c2):\r\n"}};
    // The CR inside the line and the CR without its LF at the end of the first piece must not end
    // a line; only the LF does.
    QTest::newRow("split at LF only")
        << QList<QByteArray>{"96:(\rc1):\r", "\n"}
        << QList<QStringList>{{}, {"96:(\rc1):\r\n"}};
    // Bytes above 0x7F and control bytes must reach the monitor unchanged, compared through
    // fromLatin1, which maps each byte to the code point of the same value.
    QTest::newRow("every byte passes unchanged")
        << QList<QByteArray>{"95:(\xe9\xff\x01):\r\n"}
        << QList<QStringList>{{QString::fromLatin1("95:(\xe9\xff\x01):\r\n")}};
}

void TestMonitorServer::linesAreHandedOverWhole()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(QList<QStringList>, handed);

    TestMonitor monitor;
    QVERIFY(monitor.Listen());
    RawClient client;
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));
    // gotmessage carries the complete lines as a string list in argument 1.
    QSignalSpy spy(monitor.Clients().first(), &SmClientConnection::gotmessage);

    for (int i = 0; i < pieces.size(); ++i) {
        // Cleared for each piece, so the lines compared are only the ones that this piece caused.
        spy.clear();
        client.Send(pieces[i]);
        // Waits only when lines are expected; for an empty expectation the settle below gives a
        // wrong early emission time to show up.
        if (!handed[i].isEmpty())
            QVERIFY(WaitUntil([&] { return !spy.isEmpty(); }, 20000));
        Settle(50, {});
        QStringList lines;
        // One emission may carry several lines; joining them in order checks that two lines from
        // one write keep their order.
        for (const QList<QVariant>& emission : std::as_const(spy))
            lines += emission.at(1).toStringList();
        QCOMPARE(lines, handed[i]);
    }
}

// qSleep blocks without running the event loop, so the client can only see these bytes if the
// monitor wrote them to the socket during the call itself.
void TestMonitorServer::messagesReachTheSocketWhenWritten()
{
    TestMonitor monitor;
    QVERIFY(monitor.Listen());
    RawClient client;
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));

    // No event loop runs between the write and the read below.
    const QByteArray bytes("02:(c1,s2):\r\n01:(vs{'\xe9\xff\r'};):\r\n");
    monitor.SendToAllClients(QString::fromLatin1(bytes));
    QTest::qSleep(20);
    client.Poll();
    QCOMPARE(client.received, bytes);

    // A write to a single connection has to reach the socket at once, just like a broadcast.
    monitor.Clients().first()->sendtoclient(QStringLiteral("03:(c1,s2,n10):\r\n"));
    QTest::qSleep(20);
    client.Poll();
    QCOMPARE(client.received, bytes + "03:(c1,s2,n10):\r\n");
}

void TestMonitorServer::peerThatClosesLeaves()
{
    TestMonitor monitor;
    QVERIFY(monitor.Listen());
    RawClient leaving;
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));
    // The QPointer becomes null once the monitor deletes the connection object, which lets the
    // test confirm deletion.
    QPointer<SmClientConnection> gone = monitor.Clients().first();
    // A second loopback address tells the two clients apart in the lists.
    RawClient staying("127.0.0.12");
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 2; }, 20000));

    leaving.Close();
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));
    QCOMPARE(monitor.Clients().first()->peeraddress(), QStringLiteral("127.0.0.12"));
    QVERIFY(WaitUntil([&] { return gone.isNull(); }, 20000));
    QStringList entries;
    QVERIFY(monitor.ConnectionEntries(entries));
    QCOMPARE(entries, QStringList{QStringLiteral("127.0.0.12")});

    // Broadcasting after the departure must still reach the remaining client.
    monitor.SendToAllClients(QStringLiteral("02:(c1,s1):\r\n"));
    QVERIFY(WaitUntil([&] { return !staying.received.isEmpty(); }, 20000, {&staying}));
    QCOMPARE(staying.received, QByteArray("02:(c1,s1):\r\n"));

    // A second report of the same closing changes nothing.
    monitor.handle_clientclosed(gone);
    // By now gone is null, so both calls pass a null pointer and must leave the one live client in
    // place.
    monitor.handle_clientclosed(nullptr);
    QCOMPARE(monitor.Clients().size(), 1);
}

void TestMonitorServer::closeConnectionPicksEarlierOfEqualAddresses()
{
    TestMonitor monitor;
    QVERIFY(monitor.Listen());
    RawClient other("127.0.0.12");
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));
    RawClient earlier;
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 2; }, 20000));
    RawClient later;
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 3; }, 20000));
    // Connection order sets list order here: "other" is at 0, "earlier" at 1 and "later" at 2.
    QPointer<SmClientConnection> earlierConnection = monitor.Clients().at(1);

    QStringList entries;
    QVERIFY(monitor.ConnectionEntries(entries));
    QCOMPARE(entries, (QStringList{"127.0.0.12", "127.0.0.1", "127.0.0.1"}));

    QVERIFY(monitor.SelectConnection(1));
    monitor.DisconnectClient();
    // Gone from the list and the broadcast at once, before any event runs.
    QCOMPARE(monitor.Clients().size(), 2);
    QVERIFY(!monitor.Clients().contains(earlierConnection.data()));
    monitor.SendToAllClients(QStringLiteral("01:():\r\n"));

    QVERIFY(WaitUntil([&] { return earlier.PeerClosed(); }, 20000, {&earlier, &later, &other}));
    // The broadcast made right after DisconnectClient must not reach the closed client, while both
    // others get it.
    QVERIFY(earlier.received.isEmpty());
    QCOMPARE(later.received, QByteArray("01:():\r\n"));
    QCOMPARE(other.received, QByteArray("01:():\r\n"));
    QVERIFY(!later.PeerClosed());
    // The entry that equals the address goes, not one that merely begins with it.
    QVERIFY(monitor.ConnectionEntries(entries));
    QCOMPARE(entries, (QStringList{"127.0.0.12", "127.0.0.1"}));
    QVERIFY(WaitUntil([&] { return earlierConnection.isNull(); }, 20000));
}

// An index of -1 selects nothing, so DisconnectClient must leave the only client connected.
void TestMonitorServer::closeConnectionWithoutSelectionDoesNothing()
{
    TestMonitor monitor;
    QVERIFY(monitor.Listen());
    RawClient client;
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));
    QVERIFY(monitor.SelectConnection(-1));
    monitor.DisconnectClient();
    Settle(50, {&client});
    QCOMPARE(monitor.Clients().size(), 1);
    QVERIFY(!client.PeerClosed());
}

void TestMonitorServer::inputWithoutLineEndIsBounded()
{
    TestMonitor monitor;
    QVERIFY(monitor.Listen());
    RawClient flooding;
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));
    RawClient quiet("127.0.0.12");
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 2; }, 20000));

    // Whole lines of any number do not count; only what waits for a line end.
    flooding.Send(QByteArray(3000, 'x') + "\n" + QByteArray(SmClientConnection::kMaxPendingInput, 'y'));
    // After the newline, exactly kMaxPendingInput bytes wait for a line end; that count is still
    // allowed, so the client stays connected.
    Settle(100, {&flooding});
    QCOMPARE(monitor.Clients().size(), 2);
    QVERIFY(!flooding.PeerClosed());

    // One more byte puts the pending input at kMaxPendingInput + 1, which drops this client alone;
    // the quiet client remains in both lists.
    flooding.Send("y");
    QVERIFY(WaitUntil([&] { return flooding.PeerClosed(); }, 20000, {&flooding}));
    QCOMPARE(monitor.Clients().size(), 1);
    QCOMPARE(monitor.Clients().first()->peeraddress(), QStringLiteral("127.0.0.12"));
    QStringList entries;
    QVERIFY(monitor.ConnectionEntries(entries));
    QCOMPARE(entries, QStringList{QStringLiteral("127.0.0.12")});
}

void TestMonitorServer::unsentOutputIsBounded()
{
    TestMonitor monitor;
    QVERIFY(monitor.Listen());
    RawClient silent("127.0.0.1", 4096);  // never reads
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 1; }, 20000));
    RawClient reading("127.0.0.12");
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 2; }, 20000));

    // Straight to the connections, without the debug copy of SendToAllClients.
    // The silent client comes first in every broadcast, yet the reading one
    // holds each chunk at once: no event loop runs until the silent one is gone.
    const QByteArray chunk(4 * 1024, 'z');
    // Sends up to 4096 chunks of 4 KiB, which is 16 MiB, and stops as soon as the monitor has
    // dropped the silent client.
    for (int i = 0; i < 4096 && monitor.Clients().size() == 2; ++i) {
        emit monitor.sig_send_bytes_to_all_clients(chunk);
        // Polls for up to 2 s until the reading client holds a whole chunk, which shows that
        // delivery to it does not wait on the silent client.
        for (QDeadlineTimer deadline(2000);
             reading.received.size() < chunk.size() && !deadline.hasExpired(); QTest::qSleep(1))
            reading.Poll();
        // Keep the reading client drained so that only the silent one backs up.
        QCOMPARE(reading.received, chunk);
        reading.received.clear();
    }
    // The silent client was dropped for its unsent backlog, and the reading one is still
    // connected.
    QCOMPARE(monitor.Clients().size(), 1);
    QCOMPARE(monitor.Clients().first()->peeraddress(), QStringLiteral("127.0.0.12"));
    QVERIFY(!reading.PeerClosed());
}

// The rows pin down the rules: only a trailing CR LF is dropped, other controls become \t, \n or
// \xHH (ESC gives \x1b, 0x85 gives \x85), a backslash is doubled, Latin-1 letters are kept, and a
// lone CR or LF at the end is escaped instead of dropped.
void TestMonitorServer::terminalTraceText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("line end dropped") << "02:(c1,s2):\r\n" << "02:(c1,s2):";
    QTest::newRow("CR of a version inside")
        << "01:(c1;s1;vs{'V1.0\r'};):\r\n" << "01:(c1;s1;vs{'V1.0\\r'};):";
    QTest::newRow("other control characters")
        << QString("a\tb\nc\x1b[2Jd\x7f") + QChar(0x85) + "\r\n"
        << "a\\tb\\nc\\x1b[2Jd\\x7f\\x85";
    QTest::newRow("backslash doubled, Latin-1 kept")
        << QString::fromLatin1("C:\\x \xe9\r\n") << QString::fromLatin1("C:\\\\x \xe9");
    QTest::newRow("no line end: nothing dropped") << "x\r" << "x\\r";
    QTest::newRow("lone LF at the end") << "x\n" << "x\\n";
}

void TestMonitorServer::terminalTraceText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(TerminalTraceText(message), shown);
}

// The terminal gets the escaped copy of every broadcast; the bytes to the
// clients keep their CR.
void TestMonitorServer::terminalShowsWhatClientsGetEscaped()
{
    TestMonitor monitor;
    monitor.SetMaxComport(1);
    SwitchState* unit = monitor.AddUnit(1, 1, 2, 2);
    unit->SetVersionString(QStringLiteral("EMU V1\r"));
    QVERIFY(monitor.Listen());

    debugLines.clear();
    // Installed before the client connects, because that connection triggers the broadcast whose
    // debug copy is being checked.
    previousHandler = qInstallMessageHandler(CaptureDebug);
    RawClient client;
    const bool arrived = WaitUntil([&] { return client.received.contains('\n'); }, 20000, {&client});
    // Restored before QVERIFY, which returns early on failure, so the capturing handler never
    // stays installed for later tests.
    qInstallMessageHandler(previousHandler);
    QVERIFY(arrived);

    const QString raw = Msg01(unit);
    // The CR inside the version string must survive unescaped in the bytes sent to clients.
    QVERIFY(raw.contains(QLatin1String("V1\r'};):\r\n")));
    QCOMPARE(client.received, raw.toLatin1());
    // Exactly one debug line is logged, the escaped form of the raw line, so the terminal never
    // receives a bare CR.
    QCOMPARE(debugLines, QStringList{TerminalTraceText(raw)});
    QVERIFY(!debugLines.first().contains(QLatin1Char('\r')));
}

QTEST_MAIN(TestMonitorServer)
#include "test_monitor_server.moc"
