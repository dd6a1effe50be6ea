// Answers the emulator does not give, from a scripted line: a size beyond
// the record's 32 ports, block reads that name every output or come
// garbled, and garbled answers in a pass that must not read as a silent
// line.
#include <QApplication>
#include <QtTest>

#include "model/msgbuilders.h"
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
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { PointComPortsNowhere(); }

    void sizeBeyondRecordsIsNoSize();
    void blockReadTakenWholeOrNotAtAll();
    void garbledAnswerIsNoSilentLine_data();
    void garbledAnswerIsNoSilentLine();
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

void TestScanScripted::garbledAnswerIsNoSilentLine_data()
{
    QTest::addColumn<bool>("full");
    QTest::addColumn<QList<int>>("units");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("inTurn");
    QTest::addColumn<QList<int>>("dropped");
    QTest::addColumn<int>("writes"); // of command, in the pass

    const QString garbledSize = QStringLiteral("RU 03\r*\r0X,02\r");
    QTest::newRow("empty address, the last try's echo garbled")
        << true << QList<int>{1, 3} << "RU 02" << QStringList{"", "", "R] 02\r"} << QList<int>{} << 6;
    QTest::newRow("unit-1 probe of an empty address, its echo garbled")
        << false << QList<int>{2, 3} << "RU 01" << QStringList{"R] 01\r", ""} << QList<int>{} << 2;
    // Treated as an echo without a size: a pause, one more "RU", and a
    // drop only when that fails too.
    QTest::newRow("known unit, garbled once, then silent")
        << false << QList<int>{1, 3} << "RU 03" << QStringList{garbledSize, "", ""}
        << QList<int>{} << 4;
    QTest::newRow("known unit, garbled at every try")
        << false << QList<int>{1, 3} << "RU 03" << QStringList(6, garbledSize) << QList<int>{3}
        << 6;
    // The line silent to every try: nobody is on it any more.
    QTest::newRow("known unit silent") << false << QList<int>{1, 3} << "RU 03"
                                       << QStringList{"", "", ""} << QList<int>{1, 3} << 3;
}

// A garbled answer, the echo's bytes included, means only that this
// address gave no valid answer this time; a line is given up, with every
// unit on it, only when no byte at all came back.
void TestScanScripted::garbledAnswerIsNoSilentLine()
{
    QFETCH(bool, full);
    QFETCH(QList<int>, units);
    QFETCH(QString, command);
    QFETCH(QStringList, inTurn);
    QFETCH(QList<int>, dropped);
    QFETCH(int, writes);

    // Every address echoes; the known units answer with a size, their
    // version and their connections, and have nothing else to read.
    ScriptedLine line(1);
    QVERIFY(line.ok());
    ScanMonitor monitor;
    monitor.SetMaxComport(1);
    for (int u = 1; u <= SwitchMonitor::kUnits; ++u) {
        const std::string ru = Bare(BuildRU(u)).toStdString();
        if (units.contains(u)) {
            line.Answer(Bare(BuildRU(u)), ru + "\r*\r02,02\r");
            const std::string rv = Bare(BuildRV(u, 0)).toStdString();
            line.Answer(Bare(BuildRV(u, 0)), rv + "\r*\rEMU V1\r");
            const std::string gm = Bare(BuildGM(u)).toStdString();
            line.Answer(Bare(BuildGM(u)), gm + "\r*\r01:01\r02:02\r");
            SwitchState* record = monitor.AddRecord(1, u, 2, 2);
            SetAllCapabilities(*record, TriState::No);
            record->SetKVMSwitching(TriState::Yes);
        } else {
            line.Answer(Bare(BuildRU(u)), ru + "\r");
        }
    }
    std::vector<std::string> replies;
    for (const QString& reply : inTurn)
        replies.push_back(reply.toStdString());
    line.AnswerInTurn(command, replies);

    // A full scan ends once it has passed the known units: the empty
    // addresses after them tell nothing more.
    monitor.show();
    CommandWatch watch(monitor);
    watch.After("RU 04", 1, [&] { monitor.close(); });
    if (full)
        monitor.FullScan();
    else
        monitor.KnownSwitchScan();

    QStringList removed;
    for (int u : dropped)
        removed << BuildMsg02(1, u);
    QCOMPARE(monitor.sent.filter(QStringLiteral("02:")), removed);
    for (int u : units) {
        QCOMPARE(monitor.Record(1, u) != nullptr, !dropped.contains(u));
        if (!dropped.contains(u))
            QVERIFY(!monitor.sent.filter(QStringLiteral("01:(c1;s%1;").arg(u)).isEmpty());
    }
    QCOMPARE(int(line.Received().count(command)), writes);
}

QTEST_MAIN(TestScanScripted)
#include "test_scan_scripted.moc"
