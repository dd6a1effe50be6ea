// Closing the monitor window during a pass: the pass ends at its next check,
// skips its closing announcement loop, and every later pass returns at once.
#include <QApplication>
#include <QtTest>

#include "model/switchstate.h"
#include "scanfixture.h"

class TestScanQuitting : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void closingEndsPass();
};

void TestScanQuitting::closingEndsPass()
{
    PointComPortsNowhere();
    SwitchEmulator com1;
    SwitchEmulator com2;
    QString error;
    QVERIFY2(StartEmulatorAs(com1, 1, &error), qPrintable(error));
    QVERIFY2(StartEmulatorAs(com2, 2, &error), qPrintable(error));
    QVERIFY(com1.addUnit(1, 2, 2));
    QVERIFY(com1.addUnit(2, 2, 2));
    QVERIFY(com2.addUnit(1, 2, 2));

    ScanMonitor monitor;
    monitor.SetMaxComport(2);
    monitor.SetScanPeriods(15, 30);
    for (auto [com, unit] : {std::pair{1, 1}, {1, 2}, {2, 1}}) {
        SwitchState* record = monitor.AddRecord(com, unit, 2, 2);
        SetAllCapabilities(*record, TriState::No);
        record->SetKVMSwitching(TriState::Yes);
    }
    monitor.show();

    CommandWatch watch(monitor);
    // The probe, the unit's "RU", the end of its refresh: the window closes
    // in the pump right after that refresh.
    watch.After("RU 01", 3, [&] { monitor.close(); });
    monitor.KnownSwitchScan();

    QVERIFY(watch.AllDone());
    QVERIFY(monitor.IsQuitting());
    QVERIFY(!com1.logCommands().contains("RU 02"));
    QCOMPARE(com2.logCommands(), QList<QByteArray>{});
    // Unit 1 was announced after its refresh; no closing loop followed.
    QCOMPARE(monitor.sent.size(), 1);
    QVERIFY(monitor.sent.at(0).startsWith(QStringLiteral("01:(c1;s1;")));
    QVERIFY(monitor.KnownTimer()->isActive());

    QVERIFY(com1.clearLog());
    monitor.KnownSwitchScan();
    monitor.FullScan();
    QCOMPARE(com1.logCommands(), QList<QByteArray>{});
    QCOMPARE(monitor.sent.size(), 1);
    QVERIFY(monitor.Record(1, 2));
    QVERIFY(monitor.KnownTimer()->isActive());
    QVERIFY(monitor.FullTimer()->isActive());
}

QTEST_MAIN(TestScanQuitting)
#include "test_scan_quitting.moc"
