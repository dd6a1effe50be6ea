// What several clients receive when the monitor sends the state of every
// known unit at once: the bytes against a recorded copy, byte for byte, the
// same for every client, with a sender's own answer before them.
#include <QFile>
#include <QTest>

#include "model/switchstate.h"
#include "monitor/smclientconnection.h"
#include "monitorfixture.h"

namespace {

// Units whose lines exercise every part of the state text: all six lists,
// flags that are No, the largest size, a version ending in CR and one with
// bytes above 127. A unit above the highest configured port is never sent.
void AddKnownUnits(TestMonitor& monitor)
{
    monitor.SetMaxComport(3);
    SwitchState* full = monitor.AddUnit(1, 1, 8, 8);
    full->SetAudioSwitching(TriState::Yes);
    full->SetInputVolumeControl(TriState::Yes);
    full->SetOutputVolumeControl(TriState::Yes);
    full->SetInputMuting(TriState::Yes);
    full->SetOutputMuting(TriState::Yes);
    for (int n = 1; n <= 8; ++n) {
        full->SetKVMConnection(n, quint8(1 + (n * 3) % 8));
        full->SetAudioConnection(n, quint8(9 - n));
        full->SetInputVolume(n, quint8(n * 31));
        full->SetOutputVolume(n, quint8(255 - n));
        full->SetInputMute(n, quint8(n % 2));
        full->SetOutputMute(n, quint8(n % 3 == 0));
    }
    full->SetVersionString(QStringLiteral("EMU V2.1 in:8 out:8\r"));
    full->SetType(1);

    SwitchState* latin = monitor.AddUnit(1, 15, 2, 2);
    latin->SetVersionString(QString::fromLatin1("\xe9t\xe9 \xff dim=2"));
    latin->SetType(2);

    SwitchState* bare = monitor.AddUnit(2, 2, 4, 4);
    bare->SetKVMSwitching(TriState::No);
    bare->SetAudioSwitching(TriState::No);

    SwitchState* largest = monitor.AddUnit(3, 7, SwitchState::MaxPorts, SwitchState::MaxPorts);
    for (int n = 1; n <= SwitchState::MaxPorts; ++n)
        largest->SetKVMConnection(n, quint8(SwitchState::MaxPorts + 1 - n));

    monitor.AddUnit(5, 1);
}

QByteArray RecordedBurst()
{
    QFile file(QStringLiteral(BURST_RECORDING));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestMonitorBroadcast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { IsolateEnvironment(); }
    void burstBytesAreUnchangedForEveryClient();
};

void TestMonitorBroadcast::burstBytesAreUnchangedForEveryClient()
{
    const QByteArray burst = RecordedBurst();
    QVERIFY(burst.count('\n') == 4);

    TestMonitor monitor;
    AddKnownUnits(monitor);
    QVERIFY(monitor.Listen());

    // Every new client makes every client hear the known units.
    RawClient first;
    QVERIFY(WaitUntil([&] { return first.received.size() >= burst.size(); }, 20000, {&first}));
    RawClient second("127.0.0.12");
    RawClient third("127.0.0.13");
    QList<RawClient*> all{&first, &second, &third};
    QVERIFY(WaitUntil([&] { return monitor.Clients().size() == 3; }, 20000));
    QVERIFY(WaitUntil([&] { return third.received.size() >= burst.size(); }, 20000,
                      {&first, &second, &third}));
    Settle(50, {&first, &second, &third});
    QCOMPARE(first.received, burst + burst + burst);
    QCOMPARE(second.received, burst + burst);
    QCOMPARE(third.received, burst);

    // A request that needs no unit: its answer to the sender first, then
    // the same burst to everyone.
    for (RawClient* c : all)
        c->received.clear();
    const QByteArray answer("04:(c1,s1,n9):\r\n");
    second.Send("09:(c1,s1):\r\n");
    QVERIFY(WaitUntil([&] { return second.received.size() >= answer.size() + burst.size(); },
                      20000, {&first, &second, &third}));
    Settle(50, {&first, &second, &third});
    QCOMPARE(first.received, burst);
    QCOMPARE(second.received, answer + burst);
    QCOMPARE(third.received, burst);
}

QTEST_MAIN(TestMonitorBroadcast)
#include "test_monitor_broadcast.moc"
