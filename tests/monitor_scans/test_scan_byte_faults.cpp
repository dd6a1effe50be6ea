// One garbled byte in one chosen answer of an emulated line, during the
// monitor's passes: it costs the command a try, never a unit or a value.
// Afterwards no client has heard that a unit is gone, every message 01
// agrees with the units, and both units are still announced.
#include <QtTest>

#include "announcementcheck.h"
#include "scanfixture.h"

namespace {

// Passes in order: F a full scan, K a known-switch pass.
void RunPasses(ScanMonitor& monitor, const QString& passes)
{
    for (const QChar pass : passes) {
        if (pass == QLatin1Char('F'))
            monitor.FullScan();
        else
            monitor.KnownSwitchScan();
    }
}

// Whether a message 01 of the unit is among the lines.
bool Announced(const QStringList& lines, int unit)
{
    SwitchState announced(0, 0);
    for (const QString& line : lines) {
        if (ParseAnnouncement(line, announced) && announced.GetSwitchNumber() == unit)
            return true;
    }
    return false;
}

} // namespace

class TestScanByteFaults : public QObject {
    Q_OBJECT

private slots:
    void init() { PointComPortsNowhere(); }

    void garbledByteIsAFailedTry_data();
    void garbledByteIsAFailedTry();
};

void TestScanByteFaults::garbledByteIsAFailedTry_data()
{
    QTest::addColumn<bool>("known");      // the monitor knows both units at start
    QTest::addColumn<QString>("before");  // clean passes first
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<int>("first");       // answers to commands with prefix, 1 = the next
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("passes");  // passes that meet the garbled answers

    // The third answer to "RU 02" (no unit there): "R] 02".
    QTest::newRow("echo of an empty address's probe")
        << true << "" << QByteArray("RU 02") << 3 << 3 << 1 << 0x08 << "F";
    // Unit 1 answers its block read with "03203" for "03:03".
    QTest::newRow("a data line of a block read")
        << true << "K" << QByteArray("GM 01") << 1 << 1 << 25 << 0x08 << "K";
    // " 0,50" for "00,50" in every try of one output's read.
    QTest::newRow("every try of one output's audio read")
        << true << "K" << QByteArray("AR 01,02") << 1 << 3 << 11 << 0x10 << "K";
    // "84,08" for "04,08" in the line's probe and in the unit's size read.
    QTest::newRow("the size at discovery")
        << false << "" << QByteArray("RU 01") << 1 << 2 << 8 << 0x08 << "F";
}

void TestScanByteFaults::garbledByteIsAFailedTry()
{
    QFETCH(bool, known);
    QFETCH(QString, before);
    QFETCH(QByteArray, prefix);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, byte);
    QFETCH(int, mask);
    QFETCH(QString, passes);

    SwitchEmulator emulator;
    QString error;
    QVERIFY2(StartEmulatorAs(emulator, 1, &error), qPrintable(error));
    QVERIFY(emulator.addUnit(1, 4, 8));
    QVERIFY(emulator.addUnit(3, 2, 2));

    ScanMonitor monitor;
    monitor.SetMaxComport(1);
    monitor.SetScanPeriods(0, 0);
    if (known) {
        monitor.AddRecord(1, 1, 4, 8);
        monitor.AddRecord(1, 3, 2, 2);
    }
    RunPasses(monitor, before);

    const long corruptedBefore = emulator.tally().corrupted;
    QVERIFY(emulator.corrupt(prefix, first, last, byte, quint8(mask)));
    const int from = monitor.sent.size();
    RunPasses(monitor, passes);
    // The monitor did meet every garbled answer.
    QCOMPARE(emulator.tally().corrupted - corruptedBefore, long(last - first + 1));

    UnitsOnLine units(emulator);
    const QString falseLine = units.FirstFalseLine(monitor.sent);
    QVERIFY2(falseLine.isEmpty(), qPrintable(falseLine));
    const QStringList after = monitor.sent.mid(from);
    QVERIFY2(Announced(after, 1) && Announced(after, 3), qPrintable(after.join(QString())));
}

QTEST_MAIN(TestScanByteFaults)
#include "test_scan_byte_faults.moc"
