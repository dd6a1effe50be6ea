// Units that stop answering in the middle of a pass: the second refresh
// after a pause, the drop after two failed refreshes (announced only for a
// unit known before), an echo without a size, and a unit dropped inside one
// of the pass's event pumps.
#include <QApplication>
#include <QtTest>

#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "scanfixture.h"
#include "tests/common/line_steps.h"

namespace {

const QString kRemoved = QStringLiteral("02:(c1,s1):\r\n");

// Index of the count-th (1-based) entry of command in the log; -1 if none.
int NthEntry(const QVector<EmulatorLogEntry>& log, const QByteArray& command, int count)
{
    for (int i = 0; i < log.size(); ++i) {
        if (log.at(i).command == command && --count == 0)
            return i;
    }
    return -1;
}

// The monitor's steps from its count-th write of command (without CR) on,
// at most n of them, as StepOutline gives them.
QStringList StepsFromWrite(const ScanMonitor& monitor, const QByteArray& command, int count, int n)
{
    const QStringList steps = StepOutline(monitor.steps);
    const QString write = QStringLiteral("write ") + QString::fromLatin1(command);
    for (int i = 0; i < steps.size(); ++i) {
        if (steps.at(i) == write && --count == 0)
            return steps.mid(i, n);
    }
    return {};
}

} // namespace

class TestScanFailures : public QObject {
    Q_OBJECT

private slots:
    void init() { PointComPortsNowhere(); }

    void secondRefreshAfterPause();
    void twoFailedRefreshes_data();
    void twoFailedRefreshes();
    void echoWithoutSize_data();
    void echoWithoutSize();
    void unitDroppedInsidePumpNotAnnouncedAgain();
};

// The first refresh finds the unit silent, the second one, a second later,
// reads it: the unit is kept and announced as usual.
void TestScanFailures::secondRefreshAfterPause()
{
    SwitchEmulator emulator;
    QString error;
    QVERIFY2(StartEmulatorAs(emulator, 1, &error), qPrintable(error));
    QVERIFY(emulator.addUnit(1, 4, 4));

    ScanMonitor monitor;
    monitor.SetMaxComport(1);
    SwitchState* record = monitor.AddRecord(1, 1, 4, 4);
    SetAllCapabilities(*record, TriState::No);
    record->SetKVMSwitching(TriState::Yes);

    CommandWatch watch(monitor);
    // The probe and the unit's own "RU" answer; the first refresh ends with
    // three unanswered tries of "RU".
    watch.After("RU 01", 2, [&] { emulator.setFault(1, EmulatorFault::Silent); });
    watch.After("RU 01", 5, [&] { emulator.setFault(1, EmulatorFault::None); });
    monitor.KnownSwitchScan();

    QVERIFY(watch.AllDone());
    QCOMPARE(monitor.Record(1, 1), record);
    QCOMPARE(record->GetKVMSwitching().value, int(TriState::Yes));
    for (int output = 1; output <= 4; ++output)
        QCOMPARE(int(record->GetKVMConnection(output)), output);
    QCOMPARE(monitor.sent.size(), 2);
    QVERIFY(monitor.sent.at(0).startsWith(QStringLiteral("01:(c1;s1;i4;o4;")));
    QCOMPARE(monitor.sent.at(1), monitor.sent.at(0));

    // The last try of the first refresh, a 1000 ms pause, the second one.
    QCOMPARE(StepsFromWrite(monitor, "RU 01", 5, 5),
             QStringList({"write RU 01", "pause 50 ms", "read 100 ms", "pause 1000 ms",
                          "write GM 01,00"}));
    const QString shortStep = FirstShortStep(monitor.steps);
    QVERIFY2(shortStep.isEmpty(), qPrintable(shortStep));
}

void TestScanFailures::twoFailedRefreshes_data()
{
    QTest::addColumn<bool>("knownBefore");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("traces");

    QTest::newRow("found in this pass")
        << false << QStringList{}
        << QStringList{QStringLiteral("squashed phantom switch message: ") + kRemoved};
    QTest::newRow("known before") << true << QStringList{kRemoved} << QStringList{kRemoved};
}

void TestScanFailures::twoFailedRefreshes()
{
    QFETCH(bool, knownBefore);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, traces);

    // Unit 2 never answers: it ends the full scan's walk over the line early.
    SwitchEmulator emulator;
    QString error;
    QVERIFY2(StartEmulatorAs(emulator, 1, &error), qPrintable(error));
    QVERIFY(emulator.addUnit(1, 2, 2));
    QVERIFY(emulator.addUnit(2, 2, 2));
    QVERIFY(emulator.setFault(2, EmulatorFault::Silent));

    ScanMonitor monitor;
    monitor.SetMaxComport(1);
    if (knownBefore) {
        SwitchState* record = monitor.AddRecord(1, 1, 2, 2);
        SetAllCapabilities(*record, TriState::No);
        record->SetKVMSwitching(TriState::Yes);
        monitor.AddSwitchToList(SwitchStateToText(*record));
        QCOMPARE(monitor.SwitchEntries().size(), 1);
    }

    CommandWatch watch(monitor);
    watch.After("RU 01", 2, [&] { emulator.setFault(1, EmulatorFault::Silent); });
    if (knownBefore)
        monitor.KnownSwitchScan();
    else
        monitor.FullScan();

    QVERIFY(watch.AllDone());
    QVERIFY(!monitor.Record(1, 1));
    QCOMPARE(monitor.sent, sent);
    QCOMPARE(monitor.traces, traces);
    QCOMPARE(monitor.SwitchEntries(), QStringList{});
}

void TestScanFailures::echoWithoutSize_data()
{
    QTest::addColumn<bool>("knownBefore");
    QTest::addColumn<bool>("secondAnswers");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<int>("pauseMs");

    const QStringList none;
    const QStringList announced{QStringLiteral("01:(c1;s1;i2;o2;")};
    QTest::newRow("new unit, second fails") << false << false << false << none << 200;
    QTest::newRow("new unit, second answers") << false << true << false << none << 200;
    QTest::newRow("known unit, second fails") << true << false << false << QStringList{kRemoved} << 2000;
    QTest::newRow("known unit, second answers") << true << true << true << announced << 2000;
}

// An address that echoes "RU" but gives no size: a pause, one more "RU",
// and nothing else for that address in this pass.
void TestScanFailures::echoWithoutSize()
{
    QFETCH(bool, knownBefore);
    QFETCH(bool, secondAnswers);
    QFETCH(bool, kept);
    QFETCH(QStringList, sent);
    QFETCH(int, pauseMs);

    SwitchEmulator emulator;
    QString error;
    QVERIFY2(StartEmulatorAs(emulator, 1, &error), qPrintable(error));
    QVERIFY(emulator.addUnit(1, 2, 2));
    QVERIFY(emulator.setFault(1, EmulatorFault::NoAck));
    QVERIFY(emulator.addUnit(2, 2, 2));
    QVERIFY(emulator.setFault(2, EmulatorFault::Silent));

    ScanMonitor monitor;
    monitor.SetMaxComport(1);
    if (knownBefore) {
        SwitchState* record = monitor.AddRecord(1, 1, 2, 2);
        SetAllCapabilities(*record, TriState::No);
        record->SetKVMSwitching(TriState::Yes);
    }

    CommandWatch watch(monitor);
    // The probe (one try: it echoed) and three tries of the unit's "RU".
    if (secondAnswers)
        watch.After("RU 01", 4, [&] { emulator.setFault(1, EmulatorFault::None); });
    if (knownBefore)
        monitor.KnownSwitchScan();
    else
        monitor.FullScan();

    QVERIFY(watch.AllDone());
    QCOMPARE(monitor.Record(1, 1) != nullptr, kept);
    QCOMPARE(monitor.sent.size(), sent.size());
    for (int i = 0; i < sent.size(); ++i)
        QVERIFY2(monitor.sent.at(i).startsWith(sent.at(i)), qPrintable(monitor.sent.at(i)));

    const QVector<EmulatorLogEntry> log = emulator.log();
    QCOMPARE(NthEntry(log, "RU 01", 5), 4);
    // The last of the three tries, the pause, the one more "RU".
    QCOMPARE(StepsFromWrite(monitor, "RU 01", 4, 5),
             QStringList({"write RU 01", "pause 50 ms", "read 100 ms",
                          QStringLiteral("pause %1 ms").arg(pauseMs), "write RU 01"}));
    const QString shortStep = FirstShortStep(monitor.steps);
    QVERIFY2(shortStep.isEmpty(), qPrintable(shortStep));
    // Nothing but "RU" for unit 1 in this pass.
    for (const EmulatorLogEntry& entry : log)
        QVERIFY2(entry.command.startsWith("RU "), entry.command.constData());
}

// A client request drops the unit while the pass pumps events between its
// two refreshes: the pass finds the entry empty and says nothing more.
void TestScanFailures::unitDroppedInsidePumpNotAnnouncedAgain()
{
    SwitchEmulator emulator;
    QString error;
    QVERIFY2(StartEmulatorAs(emulator, 1, &error), qPrintable(error));
    QVERIFY(emulator.addUnit(1, 2, 2));

    ScanMonitor monitor;
    monitor.SetMaxComport(1);
    SetAllCapabilities(*monitor.AddRecord(1, 1, 2, 2), TriState::No);

    CommandWatch watch(monitor);
    watch.After("RU 01", 2, [&] { emulator.setFault(1, EmulatorFault::Silent); });
    watch.After("RU 01", 3, [&] { monitor.RemoveSwitch(1, 1); });
    monitor.KnownSwitchScan();

    QVERIFY(watch.AllDone());
    QVERIFY(!monitor.Record(1, 1));
    QCOMPARE(monitor.sent, QStringList{kRemoved});
    QCOMPARE(monitor.traces, QStringList{kRemoved});
}

QTEST_MAIN(TestScanFailures)
#include "test_scan_failures.moc"
