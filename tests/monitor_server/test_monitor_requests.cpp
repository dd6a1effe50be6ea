// Client requests over TCP on loopback against a monitor whose COM1 is an
// emulated serial line: the command each request sends, the answer, the 01
// lines that follow, the requests refused without touching the line, and
// a lagging client's lines while the line is busy.
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include <sys/socket.h>

#include "emulator_control.h"
#include "model/switchstate.h"
#include "model/msgparsers.h"
#include "model/switchstatetext.h"
#include "monitor/smclientconnection.h"
#include "monitorfixture.h"
#include "tests/common/line_steps.h"

namespace {

using RecordChange = std::function<void(SwitchState&)>;

QString Msg01(const SwitchState& record)
{
    return QStringLiteral("01:(%1):\r\n").arg(SwitchStateToText(record));
}

// Requests 18 and 19: every output of the unit on one input.
RecordChange AllOutputsTo(void (SwitchState::*connect)(int, quint8), quint8 input)
{
    return [connect, input](SwitchState& s) {
        for (int o = 1; o <= s.GetNumberOfOutputs(); ++o)
            (s.*connect)(o, input);
    };
}

} // namespace

Q_DECLARE_METATYPE(RecordChange)
Q_DECLARE_METATYPE(EmulatorFault)

class TestMonitorRequests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { IsolateEnvironment(); }
    void init();
    void cleanup();

    void requestDrivesTheUnit_data();
    void requestDrivesTheUnit();
    void refusedRequestSendsNothing_data();
    void refusedRequestSendsNothing();
    void bankTheUnitLacksGoesOut_data();
    void bankTheUnitLacksGoesOut();
    void requestsInPiecesAndTogether();
    void restoreRefreshesTheUnit();
    void silentUnitIsProbedAndDropped();
    void queuedOutputMovesWhileTheLineIsBusy();
    void webServerRequest_data();
    void webServerRequest();
    void lateUnitGivesNoForeignValue_data();
    void lateUnitGivesNoForeignValue();

private:
    // Sends a line and waits for n lines to come back to the sender.
    QStringList Exchange(const QByteArray& line, int n);
    // The 01 lines every client gets after a request: units (1,1) and (1,2).
    // Unit 2 has 32 ports a side, the most a request may name.
    QStringList Broadcast() const;

    std::unique_ptr<SwitchEmulator> emu;
    std::unique_ptr<TestMonitor> monitor;
    std::unique_ptr<RawClient> client;
};

void TestMonitorRequests::init()
{
    emu = std::make_unique<SwitchEmulator>();
    QVERIFY2(emu->start(), qPrintable(emu->lastError()));
    QVERIFY(emu->addUnit(1, 4, 4));
    QVERIFY(emu->addUnit(2, 32, 32));
    qputenv("COM1", emu->ptyPath().toLocal8Bit());

    monitor = std::make_unique<TestMonitor>();
    monitor->SetMaxComport(1);
    monitor->AddUnit(1, 1);
    monitor->AddUnit(1, 2, 32, 32);
    QVERIFY(monitor->Listen());
    client = std::make_unique<RawClient>();
    // On connecting, the client hears of both known units.
    QVERIFY(WaitUntil([&] { return client->received.count('\n') == 2; }, 20000, {client.get()}));
    QCOMPARE(client->TakeLines(), Broadcast());
    monitor->traces.clear();
    QVERIFY(emu->clearLog());
}

void TestMonitorRequests::cleanup()
{
    client.reset();
    monitor.reset();
    emu.reset();
    qputenv("COM1", "/nonexistent/com1");
}

QStringList TestMonitorRequests::Exchange(const QByteArray& line, int n)
{
    client->Send(line);
    WaitUntil([&] { return client->received.count('\n') >= n; }, 20000, {client.get()});
    // Anything beyond the expected lines would show up now.
    Settle(50, {client.get()});
    return client->TakeLines();
}

QStringList TestMonitorRequests::Broadcast() const
{
    return {Msg01(*monitor->Record(1, 1)), Msg01(*monitor->Record(1, 2))};
}

void TestMonitorRequests::requestDrivesTheUnit_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<RecordChange>("change");

    QTest::newRow("10 connect KVM")
        << QByteArray("10:(c1,s1,o2,i3):\r\n") << QByteArray("CS 01,03,02")
        << "03:(c1,s1,n10):\r\n" << RecordChange([](SwitchState& s) { s.SetKVMConnection(2, 3); });
    QTest::newRow("11 connect audio")
        << QByteArray("11:(c1,s1,o4,i1):\r\n") << QByteArray("AS 01,01,04")
        << "03:(c1,s1,n11):\r\n" << RecordChange([](SwitchState& s) { s.SetAudioConnection(4, 1); });
    QTest::newRow("12 mute input")
        << QByteArray("12:(c1,s1,p2,m1):\r\n") << QByteArray("AN 01,02,01")
        << "03:(c1,s1,n12):\r\n" << RecordChange([](SwitchState& s) { s.SetInputMute(2, 1); });
    QTest::newRow("13 mute output")
        << QByteArray("13:(c1,s1,p3,m1):\r\n") << QByteArray("AM 01,03,01")
        << "03:(c1,s1,n13):\r\n" << RecordChange([](SwitchState& s) { s.SetOutputMute(3, 1); });
    QTest::newRow("14 input volume")
        << QByteArray("14:(c1,s1,p1,v42):\r\n") << QByteArray("AW 01,01,42")
        << "03:(c1,s1,n14):\r\n" << RecordChange([](SwitchState& s) { s.SetInputVolume(1, 42); });
    QTest::newRow("15 output volume")
        << QByteArray("15:(c1,s1,p4,v7):\r\n") << QByteArray("AV 01,04,07")
        << "03:(c1,s1,n15):\r\n" << RecordChange([](SwitchState& s) { s.SetOutputVolume(4, 7); });
    QTest::newRow("16 save to bank")
        << QByteArray("16:(c1,s2,m3):\r\n") << QByteArray("CC 02,03")
        << "03:(c1,s2,n16):\r\n" << RecordChange([](SwitchState&) {});
    QTest::newRow("18 KVM to all")
        << QByteArray("18:(c1,s1,p3):\r\n") << QByteArray("CA 01,03")
        << "03:(c1,s1,n18):\r\n" << AllOutputsTo(&SwitchState::SetKVMConnection, 3);
    QTest::newRow("19 audio to all")
        << QByteArray("19:(c1,s1,p2):\r\n") << QByteArray("AA 01,02")
        << "03:(c1,s1,n19):\r\n" << AllOutputsTo(&SwitchState::SetAudioConnection, 2);
    // Input 0 is "none": every output is disconnected.
    QTest::newRow("18 KVM to all, input 0")
        << QByteArray("18:(c1,s2,p0):\r\n") << QByteArray("CA 02,00")
        << "03:(c1,s2,n18):\r\n" << AllOutputsTo(&SwitchState::SetKVMConnection, 0);
    QTest::newRow("19 audio to all, input 0")
        << QByteArray("19:(c1,s2,p0):\r\n") << QByteArray("AA 02,00")
        << "03:(c1,s2,n19):\r\n" << AllOutputsTo(&SwitchState::SetAudioConnection, 0);
    // The largest port, input and volume a request may name go out as they
    // are (33 and 100 are refused below).
    QTest::newRow("10 output 32, input 32")
        << QByteArray("10:(c1,s2,o32,i32):\r\n") << QByteArray("CS 02,32,32")
        << "03:(c1,s2,n10):\r\n" << RecordChange([](SwitchState& s) { s.SetKVMConnection(32, 32); });
    QTest::newRow("11 output 32, input 32")
        << QByteArray("11:(c1,s2,o32,i32):\r\n") << QByteArray("AS 02,32,32")
        << "03:(c1,s2,n11):\r\n" << RecordChange([](SwitchState& s) { s.SetAudioConnection(32, 32); });
    QTest::newRow("12 mute input 32")
        << QByteArray("12:(c1,s2,p32,m1):\r\n") << QByteArray("AN 02,32,01")
        << "03:(c1,s2,n12):\r\n" << RecordChange([](SwitchState& s) { s.SetInputMute(32, 1); });
    QTest::newRow("13 mute output 32")
        << QByteArray("13:(c1,s2,p32,m1):\r\n") << QByteArray("AM 02,32,01")
        << "03:(c1,s2,n13):\r\n" << RecordChange([](SwitchState& s) { s.SetOutputMute(32, 1); });
    QTest::newRow("14 input 32, volume 99")
        << QByteArray("14:(c1,s2,p32,v99):\r\n") << QByteArray("AW 02,32,99")
        << "03:(c1,s2,n14):\r\n" << RecordChange([](SwitchState& s) { s.SetInputVolume(32, 99); });
    QTest::newRow("15 output 32, volume 99")
        << QByteArray("15:(c1,s2,p32,v99):\r\n") << QByteArray("AV 02,32,99")
        << "03:(c1,s2,n15):\r\n" << RecordChange([](SwitchState& s) { s.SetOutputVolume(32, 99); });
    QTest::newRow("18 KVM to all, input 32")
        << QByteArray("18:(c1,s2,p32):\r\n") << QByteArray("CA 02,32")
        << "03:(c1,s2,n18):\r\n" << AllOutputsTo(&SwitchState::SetKVMConnection, 32);
    QTest::newRow("19 audio to all, input 32")
        << QByteArray("19:(c1,s2,p32):\r\n") << QByteArray("AA 02,32")
        << "03:(c1,s2,n19):\r\n" << AllOutputsTo(&SwitchState::SetAudioConnection, 32);
}

void TestMonitorRequests::requestDrivesTheUnit()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, command);
    QFETCH(QString, answer);
    QFETCH(RecordChange, change);

    const int unit = MsgSwitchNumber(QString::fromLatin1(request));
    SwitchState expected = *monitor->Record(1, unit);
    change(expected);
    RawClient other("127.0.0.12");
    QVERIFY(WaitUntil([&] { return monitor->Clients().size() == 2; }, 20000));
    Settle(50, {client.get(), &other});
    client->TakeLines();
    other.TakeLines();
    monitor->traces.clear();

    const QStringList lines = Exchange(request, 3);
    QCOMPARE(emu->logCommands(), QList<QByteArray>{command});
    const QStringList broadcast = Broadcast();
    QCOMPARE(lines, QStringList{answer} + broadcast);
    QCOMPARE(Msg01(*monitor->Record(1, unit)), Msg01(expected));
    QCOMPARE(monitor->traces, QStringList{answer} + broadcast);
    // Every client hears the 01 lines, only the sender the answer.
    QVERIFY(WaitUntil([&] { return other.received.count('\n') >= 2; }, 20000, {&other}));
    QCOMPARE(other.TakeLines(), broadcast);
}

void TestMonitorRequests::refusedRequestSendsNothing_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("traced");     // the answer passes the trace hook
    QTest::addColumn<bool>("broadcast");  // the 01 lines follow

    QTest::newRow("10 without i") << QByteArray("10:(c1,s1,o2):\r\n")
                                  << "04:(c1,s1,n10):\r\n" << true << true;
    QTest::newRow("10 without s") << QByteArray("10:(c1,o2,i3):\r\n")
                                  << "04:(c1,s0,n10):\r\n" << true << true;
    // Fields that do not convert: the answer still names the request.
    QTest::newRow("COM port beyond int") << QByteArray("10:(c4294967297,s1,o1,i1):\r\n")
                                         << "04:(c0,s0,n10):\r\n" << true << true;
    QTest::newRow("unit beyond int") << QByteArray("16:(c1,s99999999999,m1):\r\n")
                                     << "04:(c1,s0,n16):\r\n" << true << true;
    QTest::newRow("volume beyond int") << QByteArray("14:(c1,s1,p1,v2147483648):\r\n")
                                       << "04:(c1,s1,n14):\r\n" << true << true;
    QTest::newRow("COM port 11") << QByteArray("10:(c11,s1,o2,i3):\r\n")
                                 << "04:(c11,s1,n10):\r\n" << true << true;
    QTest::newRow("COM port 0") << QByteArray("18:(c0,s1,p2):\r\n")
                                << "04:(c0,s1,n18):\r\n" << true << true;
    QTest::newRow("unit 16") << QByteArray("10:(c1,s16,o2,i3):\r\n")
                             << "04:(c1,s16,n10):\r\n" << true << true;
    QTest::newRow("output 33") << QByteArray("10:(c1,s1,o33,i3):\r\n")
                               << "04:(c1,s1,n10):\r\n" << true << true;
    QTest::newRow("output 0") << QByteArray("11:(c1,s1,o0,i3):\r\n")
                              << "04:(c1,s1,n11):\r\n" << true << true;
    QTest::newRow("input 33") << QByteArray("11:(c1,s1,o1,i33):\r\n")
                              << "04:(c1,s1,n11):\r\n" << true << true;
    QTest::newRow("port 258 (low byte 2)") << QByteArray("12:(c1,s1,p258,m1):\r\n")
                                           << "04:(c1,s1,n12):\r\n" << true << true;
    QTest::newRow("volume 100") << QByteArray("15:(c1,s1,p1,v100):\r\n")
                                << "04:(c1,s1,n15):\r\n" << true << true;
    QTest::newRow("bank 100") << QByteArray("17:(c1,s1,m100):\r\n")
                              << "04:(c1,s1,n17):\r\n" << true << true;
    QTest::newRow("all-input 33") << QByteArray("19:(c1,s1,p33):\r\n")
                                  << "04:(c1,s1,n19):\r\n" << true << true;
    QTest::newRow("number 09") << QByteArray("09:(c1,s1):\r\n")
                               << "04:(c1,s1,n9):\r\n" << false << true;
    QTest::newRow("number 21") << QByteArray("21:(c1,s2):\r\n")
                               << "04:(c1,s2,n21):\r\n" << false << true;
    QTest::newRow("number that does not convert") << QByteArray("x1:(c1,s1):\r\n")
                                                  << "04:(c1,s1,n0):\r\n" << true << false;
    QTest::newRow("line of line end only") << QByteArray("\r\n")
                                           << "04:(c0,s0,n0):\r\n" << true << false;
}

void TestMonitorRequests::refusedRequestSendsNothing()
{
    QFETCH(QByteArray, request);
    QFETCH(QString, answer);
    QFETCH(bool, traced);
    QFETCH(bool, broadcast);

    const QStringList expected = broadcast ? QStringList{answer} + Broadcast() : QStringList{answer};
    QCOMPARE(Exchange(request, int(expected.size())), expected);
    QStringList expectedTraces = broadcast ? Broadcast() : QStringList{};
    if (traced)
        expectedTraces.prepend(answer);
    QCOMPARE(monitor->traces, expectedTraces);
    QCOMPARE(emu->logCommands(), QList<QByteArray>{});
}

void TestMonitorRequests::bankTheUnitLacksGoesOut_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QString>("answer");

    QTest::newRow("16 save to bank 99") << QByteArray("16:(c1,s2,m99):\r\n")
                                        << QByteArray("CC 02,99") << "04:(c1,s2,n16):\r\n";
    QTest::newRow("17 restore bank 99") << QByteArray("17:(c1,s2,m99):\r\n")
                                        << QByteArray("RC 02,99") << "04:(c1,s2,n17):\r\n";
}

// Bank 99 is the largest a request may name (100 is refused above). The
// monitor does not know how many banks a unit has: it passes 99 on, and this
// unit, with banks 0..9 like the switches it stands for, refuses it: three
// tries, the probe that finds the unit still there, and 04.
void TestMonitorRequests::bankTheUnitLacksGoesOut()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, command);
    QFETCH(QString, answer);

    const QStringList lines = Exchange(request, 3);
    QCOMPARE(emu->logCommands(), (QList<QByteArray>{command, command, command, "RU 02"}));
    QCOMPARE(lines, QStringList{answer} + Broadcast());
    QVERIFY(monitor->Record(1, 2) != nullptr);
}

void TestMonitorRequests::requestsInPiecesAndTogether()
{
    client->Send("10:(c1,s1,o2");
    Settle(100, {client.get()});
    QVERIFY(client->received.isEmpty());
    QCOMPARE(emu->logCommands(), QList<QByteArray>{});

    // The rest of the first request and a whole second one in one write.
    const QStringList lines = Exchange(",i3):\r\n11:(c1,s2,o1,i4):\r\n", 6);
    QCOMPARE(emu->logCommands(), (QList<QByteArray>{"CS 01,03,02", "AS 02,04,01"}));
    QCOMPARE(lines.size(), 6);
    QCOMPARE(lines.at(0), QStringLiteral("03:(c1,s1,n10):\r\n"));
    QCOMPARE(lines.at(3), QStringLiteral("03:(c1,s2,n11):\r\n"));
    // The first broadcast already shows the first change, not yet the second.
    QCOMPARE(SwitchStateFromText(lines.at(1).mid(4).chopped(4)).GetKVMConnection(2), 3);
    QCOMPARE(SwitchStateFromText(lines.at(2).mid(4).chopped(4)).GetAudioConnection(1), 0);
    QCOMPARE(lines.mid(4), Broadcast());
}

void TestMonitorRequests::restoreRefreshesTheUnit()
{
    // The unit's output 2 sits on input 4; bank 0 holds the power-on matrix,
    // which has output 2 on input 2.
    QVERIFY(emu->setConnection(1, false, 2, 4));
    QVERIFY(emu->clearLog());
    const QStringList lines = Exchange("17:(c1,s1,m0):\r\n", 3);
    QCOMPARE(emu->logCommands().value(0), QByteArray("RC 01,00"));
    QVERIFY(emu->logCommands().size() > 1);  // the unit is read again
    QCOMPARE(lines.value(0), QStringLiteral("03:(c1,s1,n17):\r\n"));
    QCOMPARE(lines.mid(1), Broadcast());
    QCOMPARE(monitor->Record(1, 1)->GetKVMConnection(2), quint8(2));
}

void TestMonitorRequests::silentUnitIsProbedAndDropped()
{
    RawClient other("127.0.0.12");
    QVERIFY(WaitUntil([&] { return monitor->Clients().size() == 2; }, 20000));
    Settle(50, {client.get(), &other});
    client->TakeLines();
    other.TakeLines();
    monitor->traces.clear();
    QVERIFY(emu->setFault(1, EmulatorFault::Silent));
    monitor->steps.clear();

    const QStringList lines = Exchange("10:(c1,s1,o2,i3):\r\n", 3);
    const QString remaining = Msg01(*monitor->Record(1, 2));
    QCOMPARE(lines, (QStringList{"04:(c1,s1,n10):\r\n", "02:(c1,s1):\r\n", remaining}));
    QVERIFY(monitor->Record(1, 1) == nullptr);
    QVERIFY(WaitUntil([&] { return other.received.count('\n') >= 2; }, 20000, {&other}));
    QCOMPARE(other.TakeLines(), (QStringList{"02:(c1,s1):\r\n", remaining}));
    QCOMPARE(monitor->traces, (QStringList{"04:(c1,s1,n10):\r\n", "02:(c1,s1):\r\n", remaining}));

    // Three tries of the command, a 200 ms pause, then the probe's tries.
    const QStringList oneTry{"write CS 01,03,02", "pause 50 ms", "read 100 ms"};
    QCOMPARE(StepOutline(monitor->steps).mid(0, 11),
             oneTry + oneTry + oneTry + QStringList({"pause 200 ms", "write RU 01"}));
    const QString shortStep = FirstShortStep(monitor->steps);
    QVERIFY2(shortStep.isEmpty(), qPrintable(shortStep));
}

void TestMonitorRequests::queuedOutputMovesWhileTheLineIsBusy()
{
    // A client that fell behind: what the system does not take waits in the
    // connection. Small buffers at both ends, as on a network, make it wait
    // there. A refresh keeps the event loop from running for seconds; the
    // lines must not wait for it once the client reads again.
    RawClient behind("127.0.0.12", 4096);
    QVERIFY(WaitUntil([&] { return monitor->Clients().size() == 2; }, 20000));
    SmClientConnection* connection = monitor->Clients().last();
    const auto* socket = connection->findChild<QTcpSocket*>();
    QVERIFY(socket);
    const int sendBuffer = 4096;
    QCOMPARE(::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_SNDBUF, &sendBuffer,
                          sizeof sendBuffer),
             0);
    const QByteArray bytes(64 * 1024, 'z');
    connection->sendbytes(bytes);
    QVERIFY(socket->bytesToWrite() > 0);

    // The client reads from now on, on a thread of its own; this thread
    // only runs commands on the line, as a refresh does.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            behind.Poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    QDeadlineTimer deadline(20000);
    int inputs = 0;
    int outputs = 0;
    bool echo = false;
    while (socket->bytesToWrite() > 0 && !deadline.hasExpired())
        monitor->SendRU(1, 2, inputs, outputs, echo, false);
    stop = true;
    reader.join();
    QCOMPARE(socket->bytesToWrite(), qint64(0));
    QVERIFY(WaitUntil([&] { return behind.received.endsWith(bytes); }, 20000, {&behind}));
    QCOMPARE(behind.received.size(), Msg01(*monitor->Record(1, 1)).size()
                                         + Msg01(*monitor->Record(1, 2)).size() + bytes.size());
}

void TestMonitorRequests::webServerRequest_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QList<QByteArray>>("commands");
    QTest::addColumn<QString>("answer");

    const QString factory =
        "05:(c1,s1,n20,ip=192.168.1.20,m=255.255.255.0,gw=192.168.1.1,to=300):\r\n";
    QTest::newRow("read only")
        << QByteArray("20:(c1,s1):\r\n")
        << QList<QByteArray>{"RA 01", "RM 01", "RG 01", "RT 01"} << factory;
    QTest::newRow("05 names c1,s1 whatever the unit")
        << QByteArray("20:(c1,s2):\r\n")
        << QList<QByteArray>{"RA 02", "RM 02", "RG 02", "RT 02"} << factory;
    QTest::newRow("time-out only")
        << QByteArray("20:(c1,s1,to=600):\r\n")
        << QList<QByteArray>{"ET 01,600", "RA 01", "RM 01", "RG 01", "RT 01"}
        << "05:(c1,s1,n20,ip=192.168.1.20,m=255.255.255.0,gw=192.168.1.1,to=600):\r\n";
    QTest::newRow("address and mask run together")
        << QByteArray("20:(c1,s1,ip=10.0.0.5m=255.255.0.0):\r\n")
        << QList<QByteArray>{"EA 01,10.0.0.5", "EM 01,255.255.0.0", "RA 01", "RM 01", "RG 01", "RT 01"}
        << "05:(c1,s1,n20,ip=10.0.0.5,m=255.255.0.0,gw=192.168.1.1,to=300):\r\n";
    // The unit refuses the empty time-out: three tries, then the reads.
    QTest::newRow("time-out without digits")
        << QByteArray("20:(c1,s1,to=):\r\n")
        << QList<QByteArray>{"ET 01,", "ET 01,", "ET 01,", "RA 01", "RM 01", "RG 01", "RT 01"}
        << factory;
    const QList<QByteArray> reads{"RA 01", "RM 01", "RG 01", "RT 01"};
    QTest::newRow("all four run together, as the wizard writes them")
        << QByteArray("20:(c1,s1,ip=10.0.0.5m=255.255.0.0gw=10.0.0.1to=900):\r\n")
        << QList<QByteArray>{"EA 01,10.0.0.5", "EM 01,255.255.0.0", "EG 01,10.0.0.1", "ET 01,900"}
               + reads
        << "05:(c1,s1,n20,ip=10.0.0.5,m=255.255.0.0,gw=10.0.0.1,to=900):\r\n";
    QTest::newRow("empty settings field") << QByteArray("20:(c1,s1,):\r\n") << reads << factory;
    // A malformed address is no item: no shorter address reaches the unit.
    QTest::newRow("address with a longer last group")
        << QByteArray("20:(c1,s1,ip=10.0.0.123456):\r\n") << reads << factory;
    QTest::newRow("gateway with more groups")
        << QByteArray("20:(c1,s1,gw=1.2.3.4.5.6.7):\r\n") << reads << factory;
    QTest::newRow("mask with a four-digit group")
        << QByteArray("20:(c1,s1,m=255.255.255.0000):\r\n") << reads << factory;
    QTest::newRow("malformed address beside a good time-out")
        << QByteArray("20:(c1,s1,ip=10.0.0.123456to=600):\r\n")
        << QList<QByteArray>{"ET 01,600"} + reads
        << "05:(c1,s1,n20,ip=192.168.1.20,m=255.255.255.0,gw=192.168.1.1,to=600):\r\n";
    // A well-formed address with a group above 255 is the unit's to judge;
    // this one refuses it three times.
    QTest::newRow("group above 255")
        << QByteArray("20:(c1,s1,ip=10.0.0.300):\r\n")
        << QList<QByteArray>{"EA 01,10.0.0.300", "EA 01,10.0.0.300", "EA 01,10.0.0.300"} + reads
        << factory;
    QTest::newRow("COM port out of range")
        << QByteArray("20:(c11,s1,ip=10.0.0.5):\r\n") << QList<QByteArray>{}
        << "05:(c1,s1,n20,ip=,m=,gw=,to=):\r\n";
    QTest::newRow("unit that is not there")
        << QByteArray("20:(c1,s9):\r\n")
        << QList<QByteArray>{"RA 09", "RA 09", "RA 09", "RM 09", "RM 09", "RM 09",
                             "RG 09", "RG 09", "RG 09", "RT 09", "RT 09", "RT 09"}
        << "05:(c1,s1,n20,ip=,m=,gw=,to=):\r\n";
}

void TestMonitorRequests::webServerRequest()
{
    QFETCH(QByteArray, request);
    QFETCH(QList<QByteArray>, commands);
    QFETCH(QString, answer);

    const QStringList lines = Exchange(request, 3);
    QCOMPARE(emu->logCommands(), commands);
    QCOMPARE(lines, QStringList{answer} + Broadcast());
    // The 05 answer does not pass the trace hook; the 01 lines do.
    QCOMPARE(monitor->traces, Broadcast());
}

// A unit that answers every command 170 ms late, just past the window of a
// try: each late answer falls in what follows its command. The settings are
// told apart, so a value read for another command shows.
void TestMonitorRequests::lateUnitGivesNoForeignValue_data()
{
    QTest::addColumn<EmulatorFault>("fault");
    QTest::addColumn<QByteArray>("request");
    QTest::newRow("whole answer late") << EmulatorFault::Late << QByteArray("20:(c1,s1):\r\n");
    QTest::newRow("line's echo at once, the unit's answer late")
        << EmulatorFault::Split << QByteArray("20:(c1,s1):\r\n");
    QTest::newRow("time-out set, then read, answers late")
        << EmulatorFault::Split << QByteArray("20:(c1,s1,to=900):\r\n");
}

void TestMonitorRequests::lateUnitGivesNoForeignValue()
{
    QFETCH(EmulatorFault, fault);
    QFETCH(QByteArray, request);
    QVERIFY(emu->setWebSettings(1, "10.1.2.3", "255.255.0.0", "10.1.2.254", 600));
    QVERIFY(emu->setFault(1, fault, 170));

    const QStringList lines = Exchange(request, 1);
    const QString answer = lines.value(0);
    const QRegularExpression fields(QStringLiteral(
        "^05:\\(c1,s1,n20,ip=([^,]*),m=([^,]*),gw=([^,]*),to=([^,]*)\\):\r\n$"));
    const QRegularExpressionMatch m = fields.match(answer);
    QVERIFY2(m.hasMatch(), qPrintable(answer));
    const EmulatedUnitState unit = emu->unitState(1);
    const QStringList own{QString::fromLatin1(unit.ipAddress), QString::fromLatin1(unit.subnetMask),
                          QString::fromLatin1(unit.gateway), QString::number(unit.timeoutSeconds)};
    // A read may fail on such a unit; one that gives a value gives its own.
    for (int i = 0; i < own.size(); ++i) {
        const QString got = m.captured(i + 1);
        QVERIFY2(got.isEmpty() || got == own.at(i), qPrintable(answer));
    }
}

QTEST_MAIN(TestMonitorRequests)
#include "test_monitor_requests.moc"
