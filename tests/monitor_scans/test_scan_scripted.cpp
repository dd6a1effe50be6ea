// Answers the emulator does not give, from a scripted line: a size beyond
// the record's 32 ports, and a block read that names only some outputs.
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

    void sizeClampedWhenRecordCreated();
    void blockReadStartsFromNothingKnown();
};

// A unit that reports 40 inputs: the record keeps 32, the outputs as given.
void TestScanScripted::sizeClampedWhenRecordCreated()
{
    ScriptedLine line(1);
    QVERIFY(line.ok());
    line.Answer(Bare(BuildRU(1)), "RU 01\r*\r40,06\r");
    line.Answer(Bare(BuildGM(1)), "GM 01,00\r*\r01:01\r02:02\r03:03\r04:04\r05:05\r06:06\r");

    ScanMonitor monitor;
    monitor.SetMaxComport(1);
    monitor.FullScan();

    // Announced once after its refresh; then the silent address 2 gives up
    // the line and drops it.
    QCOMPARE(monitor.sent.size(), 2);
    QVERIFY2(monitor.sent.at(0).startsWith(QStringLiteral("01:(c1;s1;i32;o6;t0;k{1,2,3,4,5,6};")),
             qPrintable(monitor.sent.at(0)));
    QCOMPARE(monitor.sent.at(1), QStringLiteral("02:(c1,s1):\r\n"));
}

// Outputs the answer does not name read as "none known" on every refresh,
// not as what an earlier refresh or the record held.
void TestScanScripted::blockReadStartsFromNothingKnown()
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

    line.Answer(gm, "GM 01,00\r*\r01:03\r--\r");
    QVERIFY(monitor.RefreshSwitch(1, 1));
    QCOMPARE(int(record->GetKVMConnection(1)), 3);
    QCOMPARE(int(record->GetKVMConnection(2)), 0);
    QVERIFY(!line.Received().contains(Bare(BuildRO(1, 1))));
}

QTEST_MAIN(TestScanScripted)
#include "test_scan_scripted.moc"
