// A full scan over four lines: the unit-1 probe on every port, every address
// on a live port, one record for the one unit there, and its announcement
// twice (after its refresh and in the closing loop). A known unit's size,
// checked by full scans.
#include <QApplication>
#include <QtTest>

#include "model/msgbuilders.h"
#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "scanfixture.h"

class TestScanDiscovery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void fullScanFindsOneUnit();
    void sizeCheckedByFullScan_data();
    void sizeCheckedByFullScan();
};

void TestScanDiscovery::fullScanFindsOneUnit()
{
    PointComPortsNowhere();
    // COM1, COM3 and COM4 each hold a unit 1 that never answers, so the
    // probe finds those lines silent; COM2 holds one unit at address 3.
    SwitchEmulator lines[4];
    QString error;
    for (int com = 1; com <= 4; ++com) {
        QVERIFY2(StartEmulatorAs(lines[com - 1], com, &error), qPrintable(error));
        if (com != 2) {
            QVERIFY(lines[com - 1].addUnit(1, 4, 4));
            QVERIFY(lines[com - 1].setFault(1, EmulatorFault::Silent));
        }
    }
    QVERIFY(lines[1].addUnit(3, 4, 8));

    ScanMonitor monitor;
    monitor.SetMaxComport(4);
    monitor.FullScan();

    for (int com : {1, 3, 4})
        QCOMPARE(lines[com - 1].logCommands(), QList<QByteArray>{"RU 01"});

    // On COM2: the probe, then "RU" to every address in turn.
    QList<QByteArray> addressed;
    for (const QByteArray& command : lines[1].logCommands()) {
        if (command.startsWith("RU ") && (addressed.isEmpty() || addressed.last() != command))
            addressed << command;
    }
    QList<QByteArray> expected;
    for (int unit = 1; unit <= 15; ++unit)
        expected << QByteArray("RU ") + QByteArray::number(unit).rightJustified(2, '0');
    QCOMPARE(addressed, expected);

    for (int com = 1; com <= SwitchMonitor::kComPorts; ++com) {
        for (int unit = 1; unit <= SwitchMonitor::kUnits; ++unit)
            QCOMPARE(monitor.Record(com, unit) != nullptr, com == 2 && unit == 3);
    }
    const SwitchState* record = monitor.Record(2, 3);
    QCOMPARE(int(record->GetNumberOfInputs()), 4);
    QCOMPARE(int(record->GetNumberOfOutputs()), 8);
    QCOMPARE(record->GetKVMSwitching().value, int(TriState::Yes));
    // Power-on matrix of the emulated unit: output o on input (o-1) mod 4 + 1.
    for (int output = 1; output <= 8; ++output)
        QCOMPARE(int(record->GetKVMConnection(output)), (output - 1) % 4 + 1);

    QCOMPARE(monitor.sent.size(), 2);
    QVERIFY(monitor.sent.at(0).startsWith(QStringLiteral("01:(c2;s3;i4;o8;")));
    QCOMPARE(monitor.sent.at(1), monitor.sent.at(0));
    QCOMPARE(monitor.traces, monitor.sent);
    // Outputs first, then inputs.
    QCOMPARE(monitor.SwitchEntries(), QStringList{QStringLiteral("COM2 - Switch 3 - Size: 8x4")});
}

void TestScanDiscovery::sizeCheckedByFullScan_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<bool>("silentAfterSize");
    QTest::addColumn<QStringList>("sent"); // the beginnings of the lines
    QTest::addColumn<QStringList>("entries");

    const QString newSize = QStringLiteral("01:(c1;s1;i2;o2;");
    QTest::newRow("full scan: the new size, no 02")
        << true << false << QStringList{newSize} << QStringList{"COM1 - Switch 1 - Size: 2x2"};
    QTest::newRow("known-switch scan keeps the record's")
        << false << false << QStringList(2, QStringLiteral("01:(c1;s1;i4;o8;"))
        << QStringList{"COM1 - Switch 1 - Size: 8x4"};
    QTest::newRow("full scan, then two failed refreshes: gone")
        << true << true << QStringList{BuildMsg02(1, 1)} << QStringList{};
}

// A known unit that reports another size in a full scan (a size read wrong
// once, or a unit really reconfigured) is announced at its new size with a
// fresh record whose capabilities are found again; it has not gone, so the
// clients get no 02 for it unless it then stops answering.
void TestScanDiscovery::sizeCheckedByFullScan()
{
    QFETCH(bool, full);
    QFETCH(bool, silentAfterSize);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, entries);

    PointComPortsNowhere();
    SwitchEmulator line;
    QString error;
    QVERIFY2(StartEmulatorAs(line, 1, &error), qPrintable(error));
    QVERIFY(line.addUnit(1, 2, 2));
    QVERIFY(line.setConnection(1, false, 2, 1));

    ScanMonitor monitor;
    monitor.SetMaxComport(1);
    SwitchState* old = monitor.AddRecord(1, 1, 4, 8);
    SetAllCapabilities(*old, TriState::No);
    old->SetKVMSwitching(TriState::Yes);
    monitor.AddSwitchToList(SwitchStateToText(*old));

    // The pass ends once it has passed the unit: the empty addresses after
    // it tell nothing more.
    monitor.show();
    CommandWatch watch(monitor);
    if (silentAfterSize)
        watch.After("RU 01", 2, [&] { line.setFault(1, EmulatorFault::Silent); });
    watch.After("RU 02", 1, [&] { monitor.close(); });
    if (full)
        monitor.FullScan();
    else
        monitor.KnownSwitchScan();

    QCOMPARE(monitor.sent.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i)
        QVERIFY2(monitor.sent.at(i).startsWith(sent.at(i)), qPrintable(monitor.sent.at(i)));
    QCOMPARE(monitor.SwitchEntries(), entries);
    if (full && !silentAfterSize) {
        const SwitchState* record = monitor.Record(1, 1);
        QVERIFY(record);
        QCOMPARE(record->GetAudioSwitching().value, int(TriState::Yes));
        QCOMPARE(int(record->GetKVMConnection(2)), 1);
    }
}

QTEST_MAIN(TestScanDiscovery)
#include "test_scan_discovery.moc"
