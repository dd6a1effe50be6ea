// The monitor's switch command layer against an emulated unit on a
// pseudo-terminal: tries, echo, stores, read windows, the bounded setting
// loop and the refusal of fields the line or the record cannot carry.
#include <QApplication>
#include <QtTest>

#include <algorithm>
#include <functional>

#include "emulator_control.h"
#include "model/switchstate.h"
#include "tests/common/line_steps.h"
#include "monitor/switchmonitor.h"
#include "monitor/win32comport.h"

namespace {

// Debug lines the code under test writes while a test runs.
QStringList debugLines;
QtMessageHandler previousHandler = nullptr;

void CaptureDebug(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg)
        debugLines << text;
    else
        previousHandler(type, context, text);
}

// The monitor with access to its table and port objects.
class CommandMonitor : public SwitchMonitor {
public:
    ~CommandMonitor() override
    {
        for (auto& row : switchTable) {
            for (SwitchState*& record : row) {
                delete record;
                record = nullptr;
            }
        }
    }

    SwitchState* AddRecord(int comPort, int unit, int inputs, int outputs)
    {
        auto* record = new SwitchState(comPort, unit);
        record->SetSize(quint8(inputs), quint8(outputs));
        delete switchTable[comPort - 1][unit - 1];
        switchTable[comPort - 1][unit - 1] = record;
        return record;
    }

    void LineActivityDone(const LineActivity& step) override { steps.append(step); }
    // Every write, pause and read window, as the monitor timed them.
    QVector<LineActivity> steps;

    // Read window of a port's object in ms; -1 when it has none.
    double ReadWindowMs(int comPort) const
    {
        const Win32_Comport_v1_0_0* port = portObjects[comPort - 1];
        return port ? port->GetReadTime() : -1;
    }
};

QList<QByteArray> Repeated(const QByteArray& command, int times)
{
    QList<QByteArray> list;
    for (int i = 0; i < times; ++i)
        list << command;
    return list;
}

// An operation under test and what it reports, as one comparable text.
using Operation = std::function<QString(CommandMonitor&)>;

QString Outcome(bool ok, bool echo)
{
    return QString("%1 echo=%2").arg(ok).arg(echo);
}

// What each try of one operation read, try by try: the reads that follow
// each write.
QList<QList<QByteArray>> ReadsByTry(const QVector<LineActivity>& steps)
{
    QList<QList<QByteArray>> tries;
    for (const LineActivity& step : steps) {
        if (step.kind == LineActivity::Kind::Write)
            tries.append(QList<QByteArray>());
        else if (step.kind == LineActivity::Kind::Read && !tries.isEmpty())
            tries.last().append(step.bytes);
    }
    return tries;
}

// Whether an operation that succeeded took the answer of its first try, or
// tried again only because an answer came late: every earlier try read
// nothing or only a beginning of what the last one read.
bool TriedAgainOnlyWhenLate(const QVector<LineActivity>& steps)
{
    const QList<QList<QByteArray>> tries = ReadsByTry(steps);
    if (tries.isEmpty() || tries.last().isEmpty())
        return false;
    const QByteArray& answer = tries.last().first();
    for (int i = 0; i + 1 < tries.size(); ++i) {
        const QByteArray got = tries.at(i).value(0);
        if (got.size() >= answer.size() || !answer.startsWith(got))
            return false;
    }
    return true;
}

constexpr int kUnitInputs = 4;
constexpr int kUnitOutputs = 8;

} // namespace

Q_DECLARE_METATYPE(EmulatorFault)

class TestMonitorCommands : public QObject {
    Q_OBJECT

private:
    SwitchEmulator* emu = nullptr;
    CommandMonitor* monitor = nullptr;

    bool Fault(EmulatorFault fault, int argument = 0) { return emu->setFault(1, fault, argument); }

private slots:
    void initTestCase()
    {
        // No test may reach a real device: every COM port is a missing path
        // unless a test points it at the emulator.
        for (int n = 1; n <= SwitchMonitor::kComPorts; ++n)
            qputenv(qPrintable(QString("COM%1").arg(n)), QString("/nonexistent/com%1").arg(n).toLatin1());
        previousHandler = qInstallMessageHandler(CaptureDebug);
        // The settings' traces are debug traces, shown only when turned on.
        QLoggingCategory::setFilterRules(QStringLiteral("pellor2.trace.debug=true"));
        emu = new SwitchEmulator;
        QVERIFY(emu->start());
    }

    void cleanupTestCase()
    {
        delete emu;
        emu = nullptr;
        qInstallMessageHandler(previousHandler);
    }

    // Unit 1 (4 inputs, 8 outputs) in its power-on state on COM1, and a fresh
    // monitor that knows that unit and has not tried any port yet.
    void init()
    {
        emu->removeUnit(1);
        emu->removeUnit(2);
        QVERIFY(emu->addUnit(1, kUnitInputs, kUnitOutputs));
        QVERIFY(emu->command("corrupt clear"));
        QVERIFY(emu->clearLog());
        qputenv("COM1", emu->ptyPath().toLocal8Bit());
        monitor = new CommandMonitor;
        monitor->AddRecord(1, 1, kUnitInputs, kUnitOutputs);
        debugLines.clear();
    }

    void cleanup()
    {
        // Ends a flood before the port closes, so the next test starts quiet.
        emu->setFault(1, EmulatorFault::None);
        delete monitor;
        monitor = nullptr;
        qputenv("COM1", "/nonexistent/com1");
    }

    // ---- the shared try loop ------------------------------------------------

    void tries_data()
    {
        QTest::addColumn<EmulatorFault>("fault");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("echo");
        QTest::addColumn<int>("writes");
        QTest::newRow("answers") << EmulatorFault::None << true << true << 1;
        QTest::newRow("silent") << EmulatorFault::Silent << false << false << 3;
        QTest::newRow("echo without star") << EmulatorFault::NoAck << false << true << 3;
        QTest::newRow("garbage") << EmulatorFault::Garbage << false << false << 3;
        QTest::newRow("CR LF line ends") << EmulatorFault::CrLf << false << true << 3;
    }

    void tries()
    {
        QFETCH(EmulatorFault, fault);
        QFETCH(bool, result);
        QFETCH(bool, echo);
        QFETCH(int, writes);
        QVERIFY(Fault(fault));

        bool gotEcho = !echo;
        QCOMPARE(monitor->SendCS(1, 1, 2, 3, gotEcho), result);
        QCOMPARE(gotEcho, echo);
        QCOMPARE(emu->logCommands(), Repeated("CS 01,03,02", writes));
        QCOMPARE(int(monitor->Record(1, 1)->GetKVMConnection(2)), result ? 3 : 0);
    }

    void silentUnitTakesThreeFullTries()
    {
        QVERIFY(Fault(EmulatorFault::Silent));
        bool echo = true;
        QVERIFY(!monitor->SendCS(1, 1, 2, 3, echo));

        // Each try: the write, a 50 ms pause and a whole 100 ms read window,
        // nothing more.
        const QStringList oneTry{"write CS 01,03,02", "pause 50 ms", "read 100 ms: 0 bytes"};
        QCOMPARE(StepTexts(monitor->steps), oneTry + oneTry + oneTry);
        const QString shortStep = FirstShortStep(monitor->steps);
        QVERIFY2(shortStep.isEmpty(), qPrintable(shortStep));
        QCOMPARE(emu->logCommands(), Repeated("CS 01,03,02", 3));
    }

    // After a command whose answer came late, the next command first waits
    // out one more window and throws away what arrives: the late answer
    // (whole, or its data after the line's echo) never reaches the next
    // command's test. A healthy line never waits so.
    void lateAnswerThrownAway_data()
    {
        QTest::addColumn<EmulatorFault>("fault");
        QTest::newRow("whole answer late") << EmulatorFault::Late;
        QTest::newRow("echo at once, the rest late") << EmulatorFault::Split;
    }

    void lateAnswerThrownAway()
    {
        QFETCH(EmulatorFault, fault);
        QVERIFY(Fault(fault, 170));
        bool echo = false;
        monitor->SendCS(1, 1, 2, 3, echo);
        QVERIFY(Fault(EmulatorFault::None));
        QVERIFY(monitor->SendAS(1, 1, 5, 4, echo));
        QVERIFY(monitor->SendAA(1, 1, 2, echo));

        const QVector<LineActivity>& steps = monitor->steps;
        int lastRead = -1;
        int drain = -1;
        QStringList readAfterDrain;
        for (int i = 0; i < steps.size(); ++i) {
            const LineActivity& step = steps.at(i);
            if (step.kind == LineActivity::Kind::Drain) {
                QCOMPARE(drain, -1);
                drain = i;
            } else if (step.kind == LineActivity::Kind::Read) {
                if (drain < 0)
                    lastRead = i;
                else
                    readAfterDrain << QString::fromLatin1(step.bytes);
            }
        }
        // One drain, right before the first write of "AS", up to one window
        // after the last read of "CS".
        QVERIFY(drain > 0 && lastRead >= 0);
        QCOMPARE(StepText(steps.at(drain + 1)), QStringLiteral("write AS 01,04,05"));
        QVERIFY2(steps.at(drain).endMs >= steps.at(lastRead).endMs + 100,
                 qPrintable(StepTexts(steps).join('|')));
        // What "AS" and "AA" took were their own answers, whole, at once.
        QCOMPARE(readAfterDrain, QStringList({"AS 01,04,05\r*\r", "AA 01,02\r*\r"}));
    }

    // A setting command reads until the line is quiet; an acknowledgement
    // that comes after that (here: each try's "*" 300 ms after its echo, so
    // that the second try takes the first one's and ends before its own
    // arrives) is thrown away before the next command writes.
    void lateSettingAnswerThrownAway()
    {
        QVERIFY(Fault(EmulatorFault::Split, 300));
        QVERIFY(monitor->SendEA(1, 1, "10.0.0.9"));
        QVERIFY(Fault(EmulatorFault::None));
        bool echo = false;
        QVERIFY(monitor->SendAS(1, 1, 5, 4, echo));

        // The first read after the write of "AS" holds its own answer alone,
        // and one try was enough.
        const QVector<LineActivity>& steps = monitor->steps;
        const auto write = std::find_if(steps.begin(), steps.end(), [](const LineActivity& step) {
            return step.kind == LineActivity::Kind::Write && step.bytes.startsWith("AS ");
        });
        const auto read = std::find_if(write, steps.end(), [](const LineActivity& step) {
            return step.kind == LineActivity::Kind::Read;
        });
        QVERIFY2(read != steps.end(), qPrintable(StepTexts(steps).join('|')));
        QCOMPARE(read->bytes, QByteArray("AS 01,04,05\r*\r"));
        QCOMPARE(emu->logCommands().count("AS 01,04,05"), 1);
    }

    // A reply whose echo names another command (here: another unit) fails
    // its try, however right the rest of it looks; the next try's is taken.
    void wrongEchoRefused_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(WrongEchoCases().size()); ++i)
            QTest::newRow(WrongEchoCases()[i].prefix) << i;
    }

    void wrongEchoRefused()
    {
        QFETCH(int, index);
        const WrongEchoCase& c = WrongEchoCases()[index];
        // Unit address "01" in the echo of the first answer becomes "03".
        QVERIFY(emu->corrupt(c.prefix, 1, 1, 4, 0x02));
        bool echo = false;
        QVERIFY(c.send(*monitor, echo));
        QVERIFY(echo);
        QCOMPARE(emu->logCommands(), Repeated(c.prefix, 2));
        const QList<QList<QByteArray>> tries = ReadsByTry(monitor->steps);
        QVERIFY(tries.value(0).value(0).startsWith(QByteArray(c.prefix).replace(3, 2, "03")));
    }

    // ---- what a success stores ------------------------------------------------

    void storesOnSuccess_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(StoreCases().size()); ++i)
            QTest::newRow(StoreCases()[i].name) << i;
    }

    void storesOnSuccess()
    {
        QFETCH(int, index);
        const StoreCase& c = StoreCases()[index];
        bool echo = false;
        QVERIFY(c.send(*monitor, echo));
        QVERIFY(echo);
        QCOMPARE(c.recorded(*monitor->Record(1, 1)), c.expected);
        QCOMPARE(c.onUnit(emu->unitState(1)), c.expected);
    }

    void unitWithoutRecordStillSucceeds()
    {
        QVERIFY(emu->addUnit(2, 2, 2));
        bool echo = false;
        QVERIFY(monitor->SendCS(1, 2, 1, 2, echo));
        QVERIFY(echo);
        QVERIFY(monitor->Record(1, 2) == nullptr);
        QCOMPARE(emu->unitState(2).kvm.value(0), 2);
    }

    void restoreReadsTheUnitAgain()
    {
        // Only the KVM side is read back: keeps the refresh short.
        SwitchState* record = monitor->Record(1, 1);
        for (auto set : {&SwitchState::SetAudioSwitching, &SwitchState::SetInputMuting,
                         &SwitchState::SetInputVolumeControl, &SwitchState::SetOutputMuting,
                         &SwitchState::SetOutputVolumeControl})
            (record->*set)(TriState::No);
        bool echo = false;
        QVERIFY(emu->setConnection(1, false, 2, 3));
        QVERIFY(monitor->SendCC(1, 1, 4, echo));
        QVERIFY(emu->setConnection(1, false, 2, 1));
        QVERIFY(emu->clearLog());

        QVERIFY(monitor->SendRC(1, 1, 4, echo));
        QVERIFY(echo);
        QCOMPARE(emu->unitState(1).kvm.value(1), 3);
        // The restored connections are in the record when the operation returns.
        QCOMPARE(int(record->GetKVMConnection(2)), 3);
        const QList<QByteArray> log = emu->logCommands();
        QCOMPARE(log.value(0), QByteArray("RC 01,04"));
        QVERIFY(log.size() > 1);
    }

    // ---- reading commands ---------------------------------------------------------

    void reads_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(ReadCases().size()); ++i)
            QTest::newRow(ReadCases()[i].name) << i;
    }

    void reads()
    {
        QFETCH(int, index);
        QVERIFY(emu->setConnection(1, false, 2, 3));
        QVERIFY(emu->setConnection(1, true, 7, 4));
        QVERIFY(emu->setVolume(1, false, 3, 42));
        QVERIFY(emu->setMuted(1, true, 5, true));
        QVERIFY(emu->setVolume(1, true, 5, 9));
        QVERIFY(emu->setWebSettings(1, "192.168.1.20", "255.255.255.0", "192.168.1.1", 300));
        const ReadCase& c = ReadCases()[index];
        QCOMPARE(c.run(*monitor), c.expected);
        // One try; another only after an answer that came late.
        QVERIFY2(TriedAgainOnlyWhenLate(monitor->steps),
                 qPrintable(StepTexts(monitor->steps).join('|')));
        const QList<QByteArray> sent = emu->logCommands();
        QCOMPARE(sent, Repeated(sent.value(0), ReadsByTry(monitor->steps).size()));
    }

    // ---- the unit-size probe --------------------------------------------------------

    void sizeProbe_data()
    {
        QTest::addColumn<EmulatorFault>("fault");
        QTest::addColumn<bool>("quick");
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("writes");
        // "heard": some byte came back in some try; only a silent line has none.
        QTest::newRow("answers") << EmulatorFault::None << true << "1 echo=1 heard=1 4x8" << 1;
        QTest::newRow("quick, silent") << EmulatorFault::Silent << true << "0 echo=0 heard=0 0x0" << 1;
        QTest::newRow("silent") << EmulatorFault::Silent << false << "0 echo=0 heard=0 0x0" << 3;
        QTest::newRow("quick, garbage") << EmulatorFault::Garbage << true << "0 echo=0 heard=1 0x0" << 3;
        QTest::newRow("quick, echo alone") << EmulatorFault::NoAck << true << "0 echo=1 heard=1 0x0" << 1;
        QTest::newRow("echo alone") << EmulatorFault::NoAck << false << "0 echo=1 heard=1 0x0" << 3;
        QTest::newRow("CR LF line ends") << EmulatorFault::CrLf << false << "0 echo=1 heard=1 0x0" << 3;
    }

    void sizeProbe()
    {
        QFETCH(EmulatorFault, fault);
        QFETCH(bool, quick);
        QFETCH(QString, outcome);
        QFETCH(int, writes);
        QVERIFY(Fault(fault));
        int inputs = -1;
        int outputs = -1;
        bool echo = false;
        bool heard = false;
        const bool ok = monitor->SendRU(1, 1, inputs, outputs, echo, heard, quick);
        QCOMPARE(Outcome(ok, echo) + QString(" heard=%1 %2x%3").arg(heard).arg(inputs).arg(outputs),
                 outcome);
        QCOMPARE(emu->logCommands(), Repeated("RU 01", writes));
    }

    // A connection read that names an input the unit does not have is a
    // garbled answer: refused at every try. A unit without a record may
    // name any input a record holds.
    void inputBeyondTheUnitsRefused()
    {
        QVERIFY(emu->setConnection(1, false, 2, 3));
        monitor->AddRecord(1, 1, 2, kUnitOutputs);
        int input = -1;
        bool echo = false;
        QVERIFY(!monitor->SendRO(1, 1, 2, input, echo));
        QVERIFY(echo);
        QCOMPARE(input, 0);
        unsigned char inputs[kUnitOutputs] = {};
        QVERIFY(!monitor->SendGM(1, 1, kUnitOutputs, inputs, echo));
        QCOMPARE(emu->logCommands(), Repeated("RO 01,02", 3) + Repeated("GM 01,00", 3));

        QVERIFY(emu->addUnit(2, kUnitInputs, kUnitOutputs));
        QVERIFY(emu->setConnection(2, false, 2, 3));
        QVERIFY(monitor->SendRO(1, 2, 2, input, echo));
        QCOMPARE(input, 3);
    }

    // ---- block reads --------------------------------------------------------------

    void blockReads_data()
    {
        QTest::addColumn<bool>("audio");
        QTest::addColumn<EmulatorFault>("fault");
        QTest::addColumn<bool>("result");
        QTest::newRow("GM answers") << false << EmulatorFault::None << true;
        QTest::newRow("GM silent") << false << EmulatorFault::Silent << false;
        QTest::newRow("GM echo alone") << false << EmulatorFault::NoAck << false;
        QTest::newRow("GB answers") << true << EmulatorFault::None << true;
    }

    void blockReads()
    {
        QFETCH(bool, audio);
        QFETCH(EmulatorFault, fault);
        QFETCH(bool, result);
        QVERIFY(emu->setConnection(1, audio, 3, 2));
        QVERIFY(emu->setConnection(1, audio, 8, 4));
        QVERIFY(Fault(fault));

        unsigned char inputs[kUnitOutputs];
        memset(inputs, 0xEE, sizeof inputs);
        bool echo = false;
        const bool ok = audio ? monitor->SendGB(1, 1, kUnitOutputs, inputs, echo)
                              : monitor->SendGM(1, 1, kUnitOutputs, inputs, echo);
        QCOMPARE(ok, result);
        QCOMPARE(echo, fault != EmulatorFault::Silent);
        const EmulatedUnitState unit = emu->unitState(1);
        const QVector<int>& expected = audio ? unit.audio : unit.kvm;
        for (int o = 0; o < kUnitOutputs; ++o)
            QCOMPARE(int(inputs[o]), result ? expected.value(o) : 0xEE);

        // Each try reads one whole long window; the usual one is back after.
        QStringList tries;
        for (int i = 0; i < (result ? 1 : 3); ++i)
            tries << (audio ? "write GB 01,00" : "write GM 01,00") << "pause 50 ms" << "read 400 ms";
        QCOMPARE(StepOutline(monitor->steps), tries);
        const QString shortStep = FirstShortStep(monitor->steps);
        QVERIFY2(shortStep.isEmpty(), qPrintable(shortStep));
        QCOMPARE(monitor->ReadWindowMs(1), 100.0);
    }

    // ---- web-server setting commands ----------------------------------------------

    void settingAnsweredOverTwoWindows()
    {
        // The echo lands in the first read window, the "*" 200 ms later in
        // the middle of the second. Every piece is traced with what its try
        // has had so far. A machine that runs either end late can put both
        // into one window; the case is then taken again.
        QVERIFY(Fault(EmulatorFault::Split, 200));
        QList<QList<QByteArray>> tries;
        for (int attempt = 0; attempt < 3 && tries.value(0).size() != 3; ++attempt) {
            debugLines.clear();
            monitor->steps.clear();
            QVERIFY(emu->clearLog());
            QVERIFY(monitor->SendEA(1, 1, "10.0.0.9"));
            tries = ReadsByTry(monitor->steps);
            QStringList traces;
            for (const QList<QByteArray>& pieces : tries) {
                bool star = false;
                for (const QByteArray& piece : pieces.mid(0, pieces.indexOf(QByteArray()))) {
                    star = star || piece.contains('*');
                    traces << (star ? "IP ok=" : "IP nok=");
                }
            }
            QCOMPARE(debugLines, traces);
        }
        QCOMPARE(tries, QList<QList<QByteArray>>({{"EA 01,10.0.0.9\r", "*\r", ""}}));
        QCOMPARE(debugLines, QStringList({"IP nok=", "IP ok="}));
        QCOMPARE(emu->logCommands(), Repeated("EA 01,10.0.0.9", 1));
        QCOMPARE(emu->unitState(1).ipAddress, QByteArray("10.0.0.9"));
    }

    void silentSettingFails()
    {
        QVERIFY(Fault(EmulatorFault::Silent));
        QVERIFY(!monitor->SendEG(1, 1, "10.0.0.1"));
        QVERIFY(debugLines.isEmpty());
        QCOMPARE(emu->logCommands(), Repeated("EG 01,10.0.0.1", 3));
    }

    void babblingUnitEndsTheSetting()
    {
        QVERIFY(Fault(EmulatorFault::Flood));
        QVERIFY(monitor->SendET(1, 1, "300"));
        // One try, its answer read for at most 20 windows.
        QCOMPARE(debugLines, QStringList(QVector<QString>(20, "TO ok=").toList()));
        QCOMPARE(StepOutline(monitor->steps),
                 QStringList({"write ET 01,300", "pause 50 ms"}) + QStringList(20, "read 100 ms"));
        QCOMPARE(emu->logCommands(), Repeated("ET 01,300", 1));
    }

    // ---- refusals -----------------------------------------------------------------

    void refusesFieldsOutOfRange_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(RefusedCases().size()); ++i)
            QTest::newRow(RefusedCases()[i].name) << i;
    }

    void refusesFieldsOutOfRange()
    {
        QFETCH(int, index);
        bool echo = true;
        QVERIFY(!RefusedCases()[index].send(*monitor, echo));
        QCOMPARE(echo, !RefusedCases()[index].reportsEcho);
        // Nothing written, no pause, no window.
        QCOMPARE(StepTexts(monitor->steps), QStringList());
        QVERIFY(emu->logCommands().isEmpty());
        QCOMPARE(int(monitor->Record(1, 1)->GetKVMConnection(2)), 0);
    }

    // Input 0 takes an output off every input: it goes out as a field, unlike
    // an input beyond the unit's 32 ports.
    void connectionToInputZeroIsSent()
    {
        bool echo = false;
        monitor->SendCS(1, 1, 2, 0, echo);
        QCOMPARE(emu->logCommands().value(0), QByteArray("CS 01,00,02"));
    }

    void unusablePortIsNeverTriedAgain()
    {
        delete monitor;
        monitor = new CommandMonitor;
        qputenv("COM1", "/nonexistent/com1");
        bool echo = true;
        QVERIFY(!monitor->SendCS(1, 1, 2, 3, echo));
        QVERIFY(!echo);

        // The device appears later: the port stays unusable for this run.
        qputenv("COM1", emu->ptyPath().toLocal8Bit());
        QVERIFY(!monitor->AcquirePort(1));
        int inputs = 0;
        int outputs = 0;
        QVERIFY(!monitor->SendRU(1, 1, inputs, outputs, echo, false));
        QVERIFY(!monitor->SendEA(1, 1, "10.0.0.9"));
        // At once: nothing written, no pause, no window.
        QCOMPARE(StepTexts(monitor->steps), QStringList());
        QVERIFY(emu->logCommands().isEmpty());
    }

    // ---- raw port access ----------------------------------------------------------

    void longReplyIsCutAt500Characters()
    {
        QVERIFY(Fault(EmulatorFault::Long, 600));
        QVERIFY(monitor->AcquirePort(1));
        QVERIFY(monitor->WritePort(1, "RU 01\r", true));
        const QString reply = monitor->ReadPort(1);
        QCOMPARE(reply.size(), SwitchMonitor::kReadBufferSize);
        QVERIFY(reply.startsWith("RU 01\r*\r"));
    }

    void portStaysOpenBetweenCommands()
    {
        bool echo = false;
        QVERIFY(monitor->SendCS(1, 1, 1, 1, echo));
        QVERIFY(monitor->SendCS(1, 1, 1, 2, echo));
        // A closed port is opened again on the next command.
        QVERIFY(monitor->CloseComport(1));
        QVERIFY(monitor->SendCS(1, 1, 1, 3, echo));
        QCOMPARE(int(monitor->Record(1, 1)->GetKVMConnection(1)), 3);
        QVERIFY(monitor->CloseComport(2)); // no object: nothing to close
    }

    // ---- version text -------------------------------------------------------------

    void versionControlCharactersBecomeBlanks_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("version");
        QTest::newRow("plain") << QByteArray("EMU V2 in:4 out:8") << "EMU V2 in:4 out:8\r";
        QTest::newRow("forged message")
            << QByteArray("V2\n02:(c1,s1):\n") << "V2 02:(c1,s1): \r";
        QTest::newRow("other controls") << QByteArray("A\tB\x01" "C\x7f" "D") << "A B C D\r";
    }

    void versionControlCharactersBecomeBlanks()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, version);
        EmulatedUnitConfig config;
        config.inputs = kUnitInputs;
        config.outputs = kUnitOutputs;
        config.version = line;
        QVERIFY(emu->setUnit(1, config));
        QString got;
        bool echo = false;
        QVERIFY(monitor->SendRV(1, 1, 0, got, echo));
        QVERIFY(echo);
        QCOMPARE(got, version);
    }

private:
    struct StoreCase {
        const char* name;
        std::function<bool(CommandMonitor&, bool&)> send;
        std::function<QString(const SwitchState&)> recorded;
        std::function<QString(const EmulatedUnitState&)> onUnit;
        QString expected;
    };

    static QString Join(const QVector<int>& values)
    {
        QStringList parts;
        for (int v : values)
            parts << QString::number(v);
        return parts.join(',');
    }

    static QString JoinRecord(const SwitchState& r, quint8 (SwitchState::*get)(int) const)
    {
        QVector<int> values;
        for (int o = 1; o <= r.GetNumberOfOutputs(); ++o)
            values << (r.*get)(o);
        return Join(values);
    }

    static const std::vector<StoreCase>& StoreCases()
    {
        using M = CommandMonitor;
        using S = SwitchState;
        using U = EmulatedUnitState;
        static const std::vector<StoreCase> cases = {
            {"CS output 2 to input 3", [](M& m, bool& e) { return m.SendCS(1, 1, 2, 3, e); },
             [](const S& r) { return QString::number(r.GetKVMConnection(2)); },
             [](const U& u) { return QString::number(u.kvm.value(1)); }, "3"},
            {"AS output 5 to input 4", [](M& m, bool& e) { return m.SendAS(1, 1, 5, 4, e); },
             [](const S& r) { return QString::number(r.GetAudioConnection(5)); },
             [](const U& u) { return QString::number(u.audio.value(4)); }, "4"},
            {"AN mutes input 3", [](M& m, bool& e) { return m.SendAN(1, 1, 3, 1, e); },
             [](const S& r) { return QString::number(r.GetInputMute(3)); },
             [](const U& u) { return QString::number(u.inputMuted.value(2)); }, "1"},
            {"AM mutes output 6", [](M& m, bool& e) { return m.SendAM(1, 1, 6, 1, e); },
             [](const S& r) { return QString::number(r.GetOutputMute(6)); },
             [](const U& u) { return QString::number(u.outputMuted.value(5)); }, "1"},
            {"AW input 2 volume 77", [](M& m, bool& e) { return m.SendAW(1, 1, 2, 77, e); },
             [](const S& r) { return QString::number(r.GetInputVolume(2)); },
             [](const U& u) { return QString::number(u.inputVolume.value(1)); }, "77"},
            {"AV output 8 volume 12", [](M& m, bool& e) { return m.SendAV(1, 1, 8, 12, e); },
             [](const S& r) { return QString::number(r.GetOutputVolume(8)); },
             [](const U& u) { return QString::number(u.outputVolume.value(7)); }, "12"},
            {"CA input 4 on every output", [](M& m, bool& e) { return m.SendCA(1, 1, 4, e); },
             [](const S& r) { return JoinRecord(r, &S::GetKVMConnection); },
             [](const U& u) { return Join(u.kvm); }, "4,4,4,4,4,4,4,4"},
            {"AA input 2 on every output", [](M& m, bool& e) { return m.SendAA(1, 1, 2, e); },
             [](const S& r) { return JoinRecord(r, &S::GetAudioConnection); },
             [](const U& u) { return Join(u.audio); }, "2,2,2,2,2,2,2,2"},
            {"CA input 0 disconnects every output", [](M& m, bool& e) { return m.SendCA(1, 1, 0, e); },
             [](const S& r) { return JoinRecord(r, &S::GetKVMConnection); },
             [](const U& u) { return Join(u.kvm); }, "0,0,0,0,0,0,0,0"},
        };
        return cases;
    }

    struct ReadCase {
        const char* name;
        Operation run;
        QString expected;
    };

    // A read of a web-server setting text, reported with echo and text.
    static Operation TextRead(bool (SwitchMonitor::*send)(int, int, bool&, QString&),
                              const QString& before = QString())
    {
        return [send, before](CommandMonitor& m) {
            bool echo = false;
            QString text = before;
            const bool ok = (m.*send)(1, 1, echo, text);
            return Outcome(ok, echo) + " " + text;
        };
    }

    static const std::vector<ReadCase>& ReadCases()
    {
        static const std::vector<ReadCase> cases = {
            {"RO", [](CommandMonitor& m) {
                 int input = -1;
                 bool echo = false;
                 const bool ok = m.SendRO(1, 1, 2, input, echo);
                 return Outcome(ok, echo) + QString(" %1").arg(input);
             }, "1 echo=1 3"},
            {"AO", [](CommandMonitor& m) {
                 int input = -1;
                 bool echo = false;
                 const bool ok = m.SendAO(1, 1, 7, input, echo);
                 return Outcome(ok, echo) + QString(" %1").arg(input);
             }, "1 echo=1 4"},
            {"AT", [](CommandMonitor& m) {
                 bool ms = false, vs = false, muted = true, echo = false;
                 int volume = -1;
                 const bool ok = m.SendAT(1, 1, 3, ms, vs, muted, volume, echo);
                 return Outcome(ok, echo) + QString(" %1%2%3 %4").arg(ms).arg(vs).arg(muted).arg(volume);
             }, "1 echo=1 110 42"},
            {"AR", [](CommandMonitor& m) {
                 bool ms = false, vs = false, muted = false, echo = false;
                 int volume = -1;
                 const bool ok = m.SendAR(1, 1, 5, ms, vs, muted, volume, echo);
                 return Outcome(ok, echo) + QString(" %1%2%3 %4").arg(ms).arg(vs).arg(muted).arg(volume);
             }, "1 echo=1 111 9"},
            {"CC", [](CommandMonitor& m) {
                 bool echo = false;
                 const bool ok = m.SendCC(1, 1, 3, echo);
                 return Outcome(ok, echo);
             }, "1 echo=1"},
            {"RA", TextRead(&SwitchMonitor::SendRA, "kept"), "1 echo=1 192.168.1.20"},
            {"RM", TextRead(&SwitchMonitor::SendRM), "1 echo=1 255.255.255.0"},
            {"RG", TextRead(&SwitchMonitor::SendRG), "1 echo=1 192.168.1.1"},
            {"RT", TextRead(&SwitchMonitor::SendRT), "1 echo=1 300"},
        };
        return cases;
    }

    struct WrongEchoCase {
        const char* prefix; // the command without its CR
        std::function<bool(CommandMonitor&, bool& echo)> send;
    };

    static const std::vector<WrongEchoCase>& WrongEchoCases()
    {
        using M = CommandMonitor;
        static const std::vector<WrongEchoCase> cases = {
            {"CS 01,03,02", [](M& m, bool& e) { return m.SendCS(1, 1, 2, 3, e); }},
            {"RO 01,02", [](M& m, bool& e) {
                 int input = 0;
                 return m.SendRO(1, 1, 2, input, e);
             }},
            {"GM 01,00", [](M& m, bool& e) {
                 unsigned char inputs[kUnitOutputs] = {};
                 return m.SendGM(1, 1, kUnitOutputs, inputs, e);
             }},
            {"RU 01", [](M& m, bool& e) {
                 int inputs = 0;
                 int outputs = 0;
                 return m.SendRU(1, 1, inputs, outputs, e, false);
             }},
        };
        return cases;
    }

    struct RefusedCase {
        const char* name;
        std::function<bool(CommandMonitor&, bool& echo)> send;
        // Setting commands have no echo to report: theirs stays untouched.
        bool reportsEcho = true;
    };

    static const std::vector<RefusedCase>& RefusedCases()
    {
        using M = CommandMonitor;
        static const std::vector<RefusedCase> cases = {
            {"COM port 0", [](M& m, bool& e) { return m.SendCS(0, 1, 2, 3, e); }},
            {"COM port 11", [](M& m, bool& e) { return m.SendCS(11, 1, 2, 3, e); }},
            {"unit 0", [](M& m, bool& e) { return m.SendCS(1, 0, 2, 3, e); }},
            {"unit 16", [](M& m, bool& e) { return m.SendCS(1, 16, 2, 3, e); }},
            {"output 258", [](M& m, bool& e) { return m.SendCS(1, 1, 258, 3, e); }},
            {"input 33", [](M& m, bool& e) { return m.SendCS(1, 1, 2, 33, e); }},
            {"output 0", [](M& m, bool& e) { return m.SendAS(1, 1, 0, 3, e); }},
            {"volume 100", [](M& m, bool& e) { return m.SendAV(1, 1, 2, 100, e); }},
            {"volume -1", [](M& m, bool& e) { return m.SendAW(1, 1, 2, -1, e); }},
            {"mute flag 256", [](M& m, bool& e) { return m.SendAM(1, 1, 2, 256, e); }},
            {"bank 100", [](M& m, bool& e) { return m.SendRC(1, 1, 100, e); }},
            {"version field 300", [](M& m, bool& e) {
                 QString version;
                 return m.SendRV(1, 1, 300, version, e);
             }},
            {"block of 33 outputs", [](M& m, bool& e) {
                 unsigned char inputs[33] = {};
                 return m.SendGM(1, 1, 33, inputs, e);
             }},
            {"no block array", [](M& m, bool& e) { return m.SendGB(1, 1, 4, nullptr, e); }},
            {"setting on unit 16", [](M& m, bool&) { return m.SendEA(1, 16, "10.0.0.9"); }, false},
        };
        return cases;
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestMonitorCommands test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_monitor_commands.moc"
