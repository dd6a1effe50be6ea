// Answers the emulator does not give, from a scripted line: a size beyond
// the record's 32 ports, and block reads that name every output or come
// garbled.
#include <QApplication>
#include <QtTest>

#include "model/switchstate.h"
#include "monitor/switchcommands.h"
#include "scanfixture.h"

namespace {

// A command text as the line receives it, without its CR.
QString Bare(QString command)
{
    if (command.endsWith(QLatin1Char('\r')))
        command.chop(1);
    return command;
}

} // namespace

class TestScanScripted : public QObject {
    Q_OBJECT

private slots:
    void init() { PointComPortsNowhere(); }

    void sizeBeyondRecordsIsNoSize();
    void blockReadTakenWholeOrNotAtAll();
};

// A unit that reports 40 inputs gives no size a record can hold: it is
// not taken as a unit (a garbled "04" reads so), and a size is never
// clamped into a record.
void TestScanScripted::sizeBeyondRecordsIsNoSize()
{
    ScriptedLine line(1);
    QVERIFY(line.ok());
    line.Answer(Bare(BuildRU(1)), "RU 01\r*\r40,06\r");

    ScanMonitor monitor;
    monitor.SetMaxComport(1);
    monitor.FullScan();

    QVERIFY(!monitor.Record(1, 1));
    QCOMPARE(monitor.sent, QStringList());
    QVERIFY(!line.Received().contains(Bare(BuildGM(1))));
}

// A block answer that passes names every output and is stored whole. One
// with a garbled line writes nothing, not even its good lines: the single
// reads follow, and when they fail too the record keeps what it had.
void TestScanScripted::blockReadTakenWholeOrNotAtAll()
{
    ScriptedLine line(1);
    QVERIFY(line.ok());
    line.Answer(Bare(BuildRU(1)), "RU 01\r*\r04,02\r");
    const QString gm = Bare(BuildGM(1));
    line.Answer(gm, "GM 01,00\r*\r01:03\r02:04\r");

    ScanMonitor monitor;
    SwitchState* record = monitor.AddRecord(1, 1, 4, 2);
    SetAllCapabilities(*record, TriState::No);
    record->SetKVMSwitching(TriState::Yes);
    record->SetKVMConnection(2, 7);

    QVERIFY(monitor.RefreshSwitch(1, 1));
    QCOMPARE(int(record->GetKVMConnection(1)), 3);
    QCOMPARE(int(record->GetKVMConnection(2)), 4);

    line.Answer(gm, "GM 01,00\r*\r01:01\r02204\r");
    QVERIFY(monitor.RefreshSwitch(1, 1));
    QCOMPARE(int(record->GetKVMConnection(1)), 3);
    QCOMPARE(int(record->GetKVMConnection(2)), 4);
    QCOMPARE(line.Received().count(gm), 1 + 3);
    QVERIFY(line.Received().contains(Bare(BuildRO(1, 1))));
    QCOMPARE(record->GetKVMSwitching().value, int(TriState::Yes));
}

QTEST_MAIN(TestScanScripted)
#include "test_scan_scripted.moc"
