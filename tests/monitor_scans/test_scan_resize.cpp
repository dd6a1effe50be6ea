// A unit that really changes its size (reconfigured, a card added) while the
// monitor knows it: the next full scan announces it at its new size, with
// the values it has then, and without saying that it is gone.
#include <QtTest>

#include "announcementcheck.h"
#include "scanfixture.h"

class TestScanResize : public QObject {
    Q_OBJECT

private slots:
    void init() { PointComPortsNowhere(); }

    void resizedUnitAnnouncedAtNewSize();
};

void TestScanResize::resizedUnitAnnouncedAtNewSize()
{
    SwitchEmulator emulator;
    QString error;
    QVERIFY2(StartEmulatorAs(emulator, 1, &error), qPrintable(error));
    QVERIFY(emulator.addUnit(1, 4, 8));

    ScanMonitor monitor;
    monitor.SetMaxComport(1);
    monitor.SetScanPeriods(0, 0);
    monitor.AddRecord(1, 1, 4, 8);
    monitor.KnownSwitchScan();
    QVERIFY(UnitsOnLine(emulator).FirstFalseLine(monitor.sent).isEmpty());

    // Under the running monitor, which holds the line open.
    QVERIFY(emulator.command("set 1 inputs 2"));
    QVERIFY(emulator.command("set 1 outputs 3"));
    QVERIFY(emulator.setConnection(1, false, 3, 2));
    const int from = monitor.sent.size();
    monitor.FullScan();

    const QStringList sent = monitor.sent.mid(from);
    UnitsOnLine units(emulator);
    QCOMPARE(units.Unit(1).outputs, 3);
    const QString falseLine = units.FirstFalseLine(sent);
    QVERIFY2(falseLine.isEmpty(), qPrintable(falseLine));
    SwitchState announced(0, 0);
    QVERIFY2(!sent.isEmpty() && ParseAnnouncement(sent.last(), announced),
             qPrintable(sent.join(QString())));
    QCOMPARE(announced.GetSwitchNumber(), 1);
    QCOMPARE(int(announced.GetNumberOfOutputs()), 3);
}

QTEST_MAIN(TestScanResize)
#include "test_scan_resize.moc"
