// A full scan over four lines: the unit-1 probe on every port, every address
// on a live port, one record for the one unit there, and its announcement
// twice (after its refresh and in the closing loop).
#include <QApplication>
#include <QtTest>

#include "model/switchstate.h"
#include "scanfixture.h"

class TestScanDiscovery : public QObject {
    Q_OBJECT

private slots:
    void fullScanFindsOneUnit();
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

QTEST_MAIN(TestScanDiscovery)
#include "test_scan_discovery.moc"
