// The switch emulator as a program under test sees it through its pty.
#include "emulator_control.h"
#include "pty_peer.h"

#include "platform/clock.h"
#include "platform/serial.h"

#include <QtTest>

// Sends a command on the line and compares the whole answer.
#define COMPARE_REPLY(command, reply)                                                   \
    do {                                                                                \
        const QByteArray expected_(reply);                                              \
        QCOMPARE(peer_.exchange(command, expected_.size()), expected_);                 \
    } while (false)

namespace {
// Fixed bytes a unit in the garbage fault sends (reply_shaping.cpp).
const QByteArray kGarbage("#?x\x7f%~@!\r");
} // namespace

// Drives a running emulator through its control interface and, like a host, talks to it over the
// pty. Each slot checks the bytes that come back.
class TestSwitchEmulator : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void answersCommand_data();
    void answersCommand();
    void commandsChangeState();
    void addressZeroIsAnsweredOnce();
    void framesOnCrAcrossWrites();
    void faultModes_data();
    void faultModes();
    void splitReplyArrivesLater();
    void floodStopsWhenSwitchedOff();
    void corruptsChosenBytes_data();
    void corruptsChosenBytes();
    void noiseIsSeededAndCounted();
    void sendsUnaskedBytes();
    void logsEveryCommandWithTime();
    void peerMayCloseAndReopen();
    void startedByHand();
    void controlRejectsBadInput_data();
    void controlRejectsBadInput();

private:
    SwitchEmulator emu_;
    // Opened once in initTestCase and kept open across tests; init drains anything left in it.
    PtyPeer peer_;
};

void TestSwitchEmulator::initTestCase()
{
    // lastError is printed on failure so a start problem shows in the test output.
    QVERIFY2(emu_.start(), qPrintable(emu_.lastError()));
    QVERIFY(!emu_.ptyPath().isEmpty());
    QVERIFY(peer_.open(emu_.ptyPath()));
}

// Every test starts from the same line: unit 1 full 4x8, unit 2 without KVM,
// unit 3 without audio, unit 4 with output mute only; no faults, empty log.
void TestSwitchEmulator::init()
{
    // Removes every possible address, so units added by an earlier test cannot survive.
    for (int address = 1; address <= 15; ++address)
        emu_.removeUnit(address);
    EmulatedUnitConfig full;
    full.inputs = 4;
    full.outputs = 8;
    QVERIFY(emu_.addUnit(1, full));
    EmulatedUnitConfig noKvm;
    noKvm.kvm = false;
    QVERIFY(emu_.addUnit(2, noKvm));
    EmulatedUnitConfig noAudio;
    noAudio.audio = false;
    QVERIFY(emu_.addUnit(3, noAudio));
    EmulatedUnitConfig muteOnly;
    muteOnly.inputMute = false;
    muteOnly.inputVolume = false;
    muteOnly.outputVolume = false;
    muteOnly.version = "V2 in:04 out:04";
    QVERIFY(emu_.addUnit(4, muteOnly));
    // Clears corruptions and noise from earlier tests; init's other steps reset units, faults and
    // the log.
    QVERIFY(emu_.command("corrupt clear"));
    QVERIFY(emu_.setNoise(0, 0));
    QVERIFY(emu_.clearLog());
    peer_.readFor(10); // nothing left over from the last test
}

void TestSwitchEmulator::answersCommand_data()
{
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");

    // A fresh 4x8 unit connects output n to input ((n - 1) mod 4) + 1, so outputs 5 to 8 repeat
    // inputs 1 to 4.
    const QByteArray gm = "GM 01,00\r*\r01:01\r02:02\r03:03\r04:04\r05:01\r06:02\r07:03\r08:04\r";
    // "04,08" is unit 1's configured input and output count.
    QTest::newRow("RU") << QByteArray("RU 01\r") << QByteArray("RU 01\r*\r04,08\r");
    // No unit at 5, so the line gives only the echo, as it does for any refused command.
    QTest::newRow("RU absent") << QByteArray("RU 05\r") << QByteArray("RU 05\r");
    // 16 is above the highest address, so no unit can answer.
    QTest::newRow("RU above 15") << QByteArray("RU 16\r") << QByteArray("RU 16\r");
    QTest::newRow("CS") << QByteArray("CS 01,03,02\r") << QByteArray("CS 01,03,02\r*\r");
    QTest::newRow("CS input 5 of 4") << QByteArray("CS 01,05,02\r") << QByteArray("CS 01,05,02\r");
    QTest::newRow("CS output 9 of 8") << QByteArray("CS 01,01,09\r") << QByteArray("CS 01,01,09\r");
    QTest::newRow("CS one digit") << QByteArray("CS 01,3,02\r") << QByteArray("CS 01,3,02\r");
    QTest::newRow("AS") << QByteArray("AS 01,04,08\r") << QByteArray("AS 01,04,08\r*\r");
    // Input 00 is accepted as a disconnect, unlike input 5 of 4 above.
    QTest::newRow("CS input 00 disconnects") << QByteArray("CS 01,00,02\r") << QByteArray("CS 01,00,02\r*\r");
    QTest::newRow("AN") << QByteArray("AN 01,02,01\r") << QByteArray("AN 01,02,01\r*\r");
    QTest::newRow("AN flag 02") << QByteArray("AN 01,02,02\r") << QByteArray("AN 01,02,02\r");
    QTest::newRow("AM") << QByteArray("AM 01,08,00\r") << QByteArray("AM 01,08,00\r*\r");
    QTest::newRow("AW") << QByteArray("AW 01,01,99\r") << QByteArray("AW 01,01,99\r*\r");
    QTest::newRow("AV") << QByteArray("AV 01,08,00\r") << QByteArray("AV 01,08,00\r*\r");
    QTest::newRow("CA") << QByteArray("CA 01,04\r") << QByteArray("CA 01,04\r*\r");
    QTest::newRow("AA") << QByteArray("AA 01,01\r") << QByteArray("AA 01,01\r*\r");
    QTest::newRow("AA input 00 disconnects all") << QByteArray("AA 01,00\r") << QByteArray("AA 01,00\r*\r");
    QTest::newRow("CA input 5 of 4") << QByteArray("CA 01,05\r") << QByteArray("CA 01,05\r");
    QTest::newRow("CC") << QByteArray("CC 01,03\r") << QByteArray("CC 01,03\r*\r03\r");
    QTest::newRow("RC") << QByteArray("RC 01,09\r") << QByteArray("RC 01,09\r*\r09\r");
    QTest::newRow("RC bank 10") << QByteArray("RC 01,10\r") << QByteArray("RC 01,10\r");
    QTest::newRow("RO") << QByteArray("RO 01,06\r") << QByteArray("RO 01,06\r*\r02\r");
    QTest::newRow("AO") << QByteArray("AO 01,03\r") << QByteArray("AO 01,03\r*\r03\r");
    QTest::newRow("AT") << QByteArray("AT 01,02\r") << QByteArray("AT 01,02\r*\r00,50\r");
    QTest::newRow("AR") << QByteArray("AR 01,08\r") << QByteArray("AR 01,08\r*\r00,50\r");
    QTest::newRow("RV") << QByteArray("RV 01,00\r") << QByteArray("RV 01,00\r*\rEMU-SWITCH V1.00\r");
    QTest::newRow("GM") << QByteArray("GM 01,00\r") << gm;
    // GB shares GM's expected map on a fresh unit, differing only in the code.
    QTest::newRow("GB") << QByteArray("GB 01,00\r") << QByteArray(gm).replace("GM", "GB");
    QTest::newRow("EA") << QByteArray("EA 01,10.0.0.7\r") << QByteArray("EA 01,10.0.0.7\r*\r");
    QTest::newRow("EA three groups") << QByteArray("EA 01,10.0.7\r") << QByteArray("EA 01,10.0.7\r");
    QTest::newRow("EM") << QByteArray("EM 01,255.255.0.0\r") << QByteArray("EM 01,255.255.0.0\r*\r");
    QTest::newRow("EG") << QByteArray("EG 01,10.0.0.1\r") << QByteArray("EG 01,10.0.0.1\r*\r");
    QTest::newRow("ET") << QByteArray("ET 01,3600\r") << QByteArray("ET 01,3600\r*\r");
    QTest::newRow("RA") << QByteArray("RA 01\r") << QByteArray("RA 01\r*\r192.168.1.20\r");
    QTest::newRow("RM") << QByteArray("RM 01\r") << QByteArray("RM 01\r*\r255.255.255.0\r");
    QTest::newRow("RG") << QByteArray("RG 01\r") << QByteArray("RG 01\r*\r192.168.1.1\r");
    QTest::newRow("RT") << QByteArray("RT 01\r") << QByteArray("RT 01\r*\r300\r");
    QTest::newRow("RS") << QByteArray("RS 01\r") << QByteArray("RS 01\r*\r");
    QTest::newRow("CB") << QByteArray("CB 00,48\r") << QByteArray("CB 00,48\r*\r");
    QTest::newRow("unknown code") << QByteArray("XY 01\r") << QByteArray("XY 01\r");
    QTest::newRow("lower case") << QByteArray("ru 01\r") << QByteArray("ru 01\r");
    // An empty command cannot parse, so its echo is the CR alone.
    QTest::newRow("lone CR") << QByteArray("\r") << QByteArray("\r");
    QTest::newRow("GM without KVM") << QByteArray("GM 02,00\r") << QByteArray("GM 02,00\r");
    QTest::newRow("RO without KVM") << QByteArray("RO 02,01\r") << QByteArray("RO 02,01\r");
    QTest::newRow("GB without audio") << QByteArray("GB 03,00\r") << QByteArray("GB 03,00\r");
    QTest::newRow("AO without audio") << QByteArray("AO 03,01\r") << QByteArray("AO 03,01\r");
    // Unit 4 has neither input mute nor input volume, so both fields read XX.
    QTest::newRow("AT nothing") << QByteArray("AT 04,01\r") << QByteArray("AT 04,01\r*\rXX,XX\r");
    // Unit 4 keeps output mute but not output volume, so only the volume field is XX.
    QTest::newRow("AR mute only") << QByteArray("AR 04,01\r") << QByteArray("AR 04,01\r*\r00,XX\r");
    QTest::newRow("AW unsupported") << QByteArray("AW 04,01,10\r") << QByteArray("AW 04,01,10\r");
    QTest::newRow("RV other") << QByteArray("RV 04,00\r") << QByteArray("RV 04,00\r*\rV2 in:04 out:04\r");
}

void TestSwitchEmulator::answersCommand()
{
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    COMPARE_REPLY(command, reply);
}

// Each step's reply is checked before the final state is compared, so a wrong step shows where it
// failed.
void TestSwitchEmulator::commandsChangeState()
{
    const struct {
        const char* command;
        const char* reply;
    } steps[] = {
        {"CS 01,03,02\r", "CS 01,03,02\r*\r"}, {"AS 01,04,08\r", "AS 01,04,08\r*\r"},
        {"AN 01,02,01\r", "AN 01,02,01\r*\r"}, {"AV 01,08,07\r", "AV 01,08,07\r*\r"},
        {"EA 01,10.0.0.9\r", "EA 01,10.0.0.9\r*\r"}, {"ET 01,600\r", "ET 01,600\r*\r"},
        {"RO 01,02\r", "RO 01,02\r*\r03\r"}, {"AT 01,02\r", "AT 01,02\r*\r01,50\r"},
        {"AR 01,08\r", "AR 01,08\r*\r00,07\r"}, {"RA 01\r", "RA 01\r*\r10.0.0.9\r"},
    };
    for (const auto& step : steps)
        COMPARE_REPLY(step.command, step.reply);

    EmulatedUnitState state = emu_.unitState(1);
    // After "CS 01,03,02", output 2 follows input 3, and the other outputs keep the fresh map.
    QCOMPARE(state.kvm, (QVector<int>{1, 3, 3, 4, 1, 2, 3, 4}));
    // Indexes are zero-based: value(7) is output 8, which "AS 01,04,08" moved to input 4.
    QCOMPARE(state.audio.value(7), 4);
    // "AN 01,02,01" muted input 2, which is why "AT 01,02" above answered "01,50".
    QCOMPARE(state.inputMuted, (QVector<int>{0, 1, 0, 0}));
    QCOMPARE(state.outputVolume.value(7), 7);
    QCOMPARE(state.timeoutSeconds, 600);

    // A bank keeps the connections; restoring brings them back.
    COMPARE_REPLY("CC 01,05\r", "CC 01,05\r*\r05\r");
    COMPARE_REPLY("CA 01,04\r", "CA 01,04\r*\r");
    QCOMPARE(emu_.unitState(1).kvm, QVector<int>(8, 4));
    COMPARE_REPLY("RC 01,05\r", "RC 01,05\r*\r05\r");
    QCOMPARE(emu_.unitState(1).kvm, (QVector<int>{1, 3, 3, 4, 1, 2, 3, 4}));

    // Changes from the control side show on the line.
    QVERIFY(emu_.setConnection(1, false, 8, 1));
    QVERIFY(emu_.setVolume(1, true, 8, 33));
    QVERIFY(emu_.setMuted(1, true, 8, true));
    COMPARE_REPLY("RO 01,08\r", "RO 01,08\r*\r01\r");
    COMPARE_REPLY("AR 01,08\r", "AR 01,08\r*\r01,33\r");
}

void TestSwitchEmulator::addressZeroIsAnsweredOnce()
{
    // Units 1 and 3 are first given different maps so that a later broadcast restore can be told
    // apart per unit.
    COMPARE_REPLY("CA 01,02\r", "CA 01,02\r*\r");
    COMPARE_REPLY("CA 03,03\r", "CA 03,03\r*\r");
    // Address 0 makes every unit store bank 1, but the line carries one answer, the lowest unit's
    // "01".
    COMPARE_REPLY("CC 00,01\r", "CC 00,01\r*\r01\r");
    COMPARE_REPLY("RS 00\r", "RS 00\r*\r");
    // The broadcast reset moved unit 3's output 1 from input 3 back to 1.
    QCOMPARE(emu_.unitState(3).kvm.value(0), 1);
    COMPARE_REPLY("RC 00,01\r", "RC 00,01\r*\r01\r");
    // Restoring bank 1 gives each unit its own stored map: eight outputs on 2 for unit 1, four on
    // 3 for unit 3.
    QCOMPARE(emu_.unitState(1).kvm, QVector<int>(8, 2));
    QCOMPARE(emu_.unitState(3).kvm, QVector<int>(4, 3));
}

void TestSwitchEmulator::framesOnCrAcrossWrites()
{
    // The console's way: text, then the CR on its own.
    QVERIFY(peer_.write("RU 0"));
    // No CR has arrived, so nothing is framed and not even an echo comes back.
    QCOMPARE(peer_.readFor(40), QByteArray());
    QVERIFY(peer_.write("1"));
    QCOMPARE(peer_.readFor(40), QByteArray());
    // The CR alone completes "RU 01" from the two earlier writes.
    COMPARE_REPLY("\r", "RU 01\r*\r04,08\r");
    // Two commands in one write, both answered in order.
    COMPARE_REPLY("RU 05\rRU 01\r", "RU 05\rRU 01\r*\r04,08\r");
    // A line feed is not a separator: it stays part of the next command.
    COMPARE_REPLY("\nRU 01\r", "\nRU 01\r");
}

void TestSwitchEmulator::faultModes_data()
{
    QTest::addColumn<EmulatorFault>("fault");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("none") << EmulatorFault::None << QByteArray("RU 01\r*\r04,08\r");
    QTest::newRow("silent") << EmulatorFault::Silent << QByteArray();
    QTest::newRow("noack") << EmulatorFault::NoAck << QByteArray("RU 01\r");
    QTest::newRow("garbage") << EmulatorFault::Garbage << kGarbage;
    // Each CR of the normal answer is followed by LF.
    QTest::newRow("crlf") << EmulatorFault::CrLf << QByteArray("RU 01\r\n*\r\n04,08\r\n");
}

// The fault is set on unit 1 only; unit 3 checks isolation and the final step checks that clearing
// restores the normal answer.
void TestSwitchEmulator::faultModes()
{
    QFETCH(EmulatorFault, fault);
    QFETCH(QByteArray, reply);
    QVERIFY(emu_.setFault(1, fault));
    COMPARE_REPLY("RU 01\r", reply);
    // Other units on the line are not affected.
    COMPARE_REPLY("RU 03\r", "RU 03\r*\r04,04\r");
    // Switched off, the unit answers normally again.
    QVERIFY(emu_.setFault(1, EmulatorFault::None));
    COMPARE_REPLY("RU 01\r", "RU 01\r*\r04,08\r");
}

void TestSwitchEmulator::splitReplyArrivesLater()
{
    // Split: the echo comes at once, the rest after the delay: 180 ms by
    // default, past the monitor's first window (50 ms pause, 100 ms of
    // reading). Late: all of it after the delay, 170 ms by default.
    const struct {
        EmulatorFault fault;
        int delayMs;
        QByteArray command;
        QByteArray echo;
        QByteArray rest;
    } cases[] = {
        {EmulatorFault::Split, 0, "EA 01,10.0.0.9\r", "EA 01,10.0.0.9\r", "*\r"},
        {EmulatorFault::Split, 60, "RU 01\r", "RU 01\r", "*\r04,08\r"},
        {EmulatorFault::Late, 0, "RO 01,02\r", "", "RO 01,02\r*\r02\r"},
        {EmulatorFault::Late, 60, "RU 01\r", "", "RU 01\r*\r04,08\r"},
    };
    for (const auto& c : cases) {
        QVERIFY(emu_.setFault(1, c.fault, c.delayMs));
        const qint64 sent = platform::MonotonicMs();
        QVERIFY(peer_.write(c.command));
        // For Late the expected echo is empty, so this read expects no bytes and the whole answer
        // comes in the next read.
        QCOMPARE(peer_.readExpecting(c.echo.size(), 1000, 0), c.echo);
        QCOMPARE(peer_.readExpecting(c.rest.size()), c.rest);
        const qint64 gap = platform::MonotonicMs() - sent;
        const int defaultMs = c.fault == EmulatorFault::Split ? 180 : 170;
        // The gap runs from the write to the end of the answer, so it must reach the explicit
        // delay or, when 0 was given, the default.
        QVERIFY2(gap >= (c.delayMs ? c.delayMs : defaultMs), qPrintable(QString::number(gap)));
    }

    // A long reply is one block of the asked size, beginning with the answer.
    QVERIFY(emu_.setFault(1, EmulatorFault::Long));
    // With no argument the default of 600 applies: the 14-byte answer plus 585 '#' and a closing
    // CR.
    QByteArray longReply = peer_.exchange("RU 01\r", 600);
    QCOMPARE(longReply.size(), 600);
    QVERIFY(longReply.startsWith("RU 01\r*\r04,08\r"));
    QVERIFY(longReply.endsWith('\r'));
}

void TestSwitchEmulator::floodStopsWhenSwitchedOff()
{
    QVERIFY(emu_.setFault(1, EmulatorFault::Flood));
    // The first 14 bytes are the real answer; filler only follows it.
    QVERIFY(peer_.exchange("RU 01\r", 14).startsWith("RU 01\r*\r04,08\r"));
    QByteArray stream = peer_.readFor(200);
    // About 20 ticks of 10 bytes fit in 200 ms, so 50 bytes leaves room for scheduling delays.
    QVERIFY2(stream.size() >= 50, stream.constData());
    // The filler holds no CR, so a host cannot mistake it for an answer line.
    QVERIFY(!stream.contains('\r'));
    // The stream still runs after the first read, so it does not stop by itself.
    QVERIFY(peer_.readFor(100).size() > 0);
    QVERIFY(emu_.setFault(1, EmulatorFault::None));
    // Bytes already queued or in transit when the fault was cleared are drained before checking
    // for silence.
    peer_.readFor(50);
    QCOMPARE(peer_.readFor(100), QByteArray());
}

// A corruption counts the answers to matching commands from when it is set,
// at line level: the echo of an address no unit has is hit as well, and
// other commands do not count.
void TestSwitchEmulator::corruptsChosenBytes_data()
{
    QTest::addColumn<QByteArray>("prefix");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QByteArrayList>("exchange"); // command, reply, command, reply...
    QTest::addColumn<int>("corrupted");

    // Byte 1 is 'U' and bit 0x08 flips it to ']'. Only the third "RU 05" answer is hit, because
    // the "RU 01" exchange does not match the prefix and is not counted.
    QTest::newRow("third echo of an empty address")
        << QByteArray("RU 05") << 3 << 3 << 1 << 0x08
        << QByteArrayList{"RU 05\r", "RU 05\r", "RU 05\r", "RU 05\r", "RU 01\r", "RU 01\r*\r04,08\r",
                          "RU 05\r", "R] 05\r", "RU 05\r", "RU 05\r"}
        << 1;
    // Byte 25 is the colon of "03:03", and flipping bit 0x08 turns it into '2'.
    QTest::newRow("a data line of a block")
        << QByteArray("GM 01") << 1 << 1 << 25 << 0x08
        << QByteArrayList{"GM 01,00\r", "GM 01,00\r*\r01:01\r02:02\r03203\r04:04\r05:01\r06:02\r07:03\r08:04\r",
                          "RO 01,03\r", "RO 01,03\r*\r03\r"}
        << 1;
    // Byte 11 is the first '0' of "00,50", and bit 0x10 makes it a space. "AR 01,03" does not
    // match the prefix, so the first three "AR 01,02" answers are hit and the fourth is not.
    QTest::newRow("every try of one read")
        << QByteArray("AR 01,02") << 1 << 3 << 11 << 0x10
        << QByteArrayList{"AR 01,02\r", "AR 01,02\r*\r 0,50\r", "AR 01,03\r", "AR 01,03\r*\r00,50\r",
                          "AR 01,02\r", "AR 01,02\r*\r 0,50\r", "AR 01,02\r", "AR 01,02\r*\r 0,50\r",
                          "AR 01,02\r", "AR 01,02\r*\r00,50\r"}
        << 3;
    // The answer has bytes 0 to 13, so byte 14 does not exist: nothing changes and the tally stays
    // the same.
    QTest::newRow("byte past the answer's end")
        << QByteArray("RU 01") << 1 << 1 << 14 << 0x01
        << QByteArrayList{"RU 01\r", "RU 01\r*\r04,08\r"} << 0;
}

void TestSwitchEmulator::corruptsChosenBytes()
{
    QFETCH(QByteArray, prefix);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, byte);
    QFETCH(int, mask);
    QFETCH(QByteArrayList, exchange);
    QFETCH(int, corrupted);

    // The tally is cumulative across tests, so only the change during this test is compared.
    const long before = emu_.tally().corrupted;
    QVERIFY(emu_.corrupt(prefix, first, last, byte, quint8(mask)));
    // The list alternates command and expected reply, so it is stepped in pairs.
    for (int i = 0; i + 1 < exchange.size(); i += 2)
        COMPARE_REPLY(exchange.at(i), exchange.at(i + 1));
    QCOMPARE(emu_.tally().corrupted - before, long(corrupted));
}

// Noise changes answers at the given rate, the same way again for the same
// seed and the same commands, and says what it did.
void TestSwitchEmulator::noiseIsSeededAndCounted()
{
    // 14 bytes per answer, 40 answers: 560 bytes pass through the noise.
    const QByteArray clean("RU 01\r*\r04,08\r");
    const QByteArray commands = QByteArray("RU 01\r").repeated(40);
    QByteArray runs[2];
    EmulatorTally tallies[2];
    for (int run = 0; run < 2; ++run) {
        const EmulatorTally before = emu_.tally();
        // The rate is per million bytes: 100000 is one byte in ten. The same seed is used in both
        // runs.
        QVERIFY(emu_.setNoise(100000, 42)); // 1 byte in 10
        QVERIFY(peer_.write(commands));
        // Reads 20 bytes short of 560, with slack for bytes the noise drops.
        runs[run] = peer_.readExpecting(40 * clean.size() - 20, 2000, 100);
        QVERIFY(emu_.setNoise(0, 0));
        EmulatorTally& t = tallies[run];
        t = emu_.tally();
        // Each tally field is reached through a member pointer, so every count becomes the change
        // during this run.
        for (const emulator::TallyField& field : emulator::kTallyFields)
            t.*field.count -= before.*field.count;
    }
    QCOMPARE(runs[1], runs[0]);
    const EmulatorTally& t = tallies[0];
    QCOMPARE(t.noiseBytes, 40L * clean.size());
    // 560 bytes at 1 in 10: every kind of change, none of them all.
    for (long count : {t.flipped, t.crInserted, t.lfInserted, t.dropped, t.doubled})
        QVERIFY2(count > 0 && count < 40, qPrintable(QString::number(count)));
    // The received length is the noised bytes plus inserted CRs, LFs and doubled bytes, minus
    // dropped ones.
    QCOMPARE(long(runs[0].size()),
             t.noiseBytes + t.crInserted + t.lfInserted + t.doubled - t.dropped);
    QVERIFY(runs[0] != clean.repeated(40));
    // Off again: answers whole.
    COMPARE_REPLY("RU 01\r", clean);
}

// Bytes the test has the line send unasked reach the host as they are, and
// the log, which holds what the host sent, stays empty.
void TestSwitchEmulator::sendsUnaskedBytes()
{
    // The explicit length keeps the NUL byte and the byte after it.
    const QByteArray bytes("1e\r\x00\\", 5);
    QVERIFY(emu_.sendUnasked(bytes));
    QCOMPARE(peer_.readExpecting(5), bytes);
    // The log holds only commands the host sent, so unasked output leaves it empty.
    QVERIFY(emu_.logCommands().isEmpty());
}

void TestSwitchEmulator::logsEveryCommandWithTime()
{
    const qint64 before = platform::MonotonicMs();
    COMPARE_REPLY("RU 05\r", "RU 05\r");
    QVERIFY(peer_.write("CS 01,"));
    // The 30 ms wait before the CR is what the time check below relies on.
    QCOMPARE(peer_.readFor(30), QByteArray());
    COMPARE_REPLY("03,02\r", "CS 01,03,02\r*\r");
    COMPARE_REPLY("\x01\\z\r", "\x01\\z\r");
    const qint64 after = platform::MonotonicMs();

    const QVector<EmulatorLogEntry> log = emu_.log();
    QCOMPARE(log.size(), 3);
    QCOMPARE(log[0].command, QByteArray("RU 05"));
    QCOMPARE(log[1].command, QByteArray("CS 01,03,02"));
    QCOMPARE(log[2].command, QByteArray("\x01\\z"));
    QVERIFY(log[0].timeMs >= before && log[2].timeMs <= after);
    // A command's time is taken when its CR arrives, so the 30 ms pause before the CS command's CR
    // separates the two entries.
    QVERIFY(log[1].timeMs - log[0].timeMs >= 30);

    QVERIFY(emu_.clearLog());
    QVERIFY(emu_.logCommands().isEmpty());
}

// The program under test opens the line exclusively and may close and open it
// again; the emulator keeps answering.
void TestSwitchEmulator::peerMayCloseAndReopen()
{
    // peer_ is closed so the line is opened only through the platform serial layer, as the program
    // under test opens it.
    peer_.close();
    qputenv("COM9", emu_.ptyPath().toLocal8Bit());
    for (int round = 0; round < 2; ++round) {
        platform::SerialHandle h = platform::OpenComPort(9);
        QVERIFY(h != platform::kInvalidSerial);
        int count = 0;
        QVERIFY(platform::WriteSerial(h, "RU 01\r", 6, count));
        QByteArray reply;
        const std::int64_t deadline = platform::MonotonicMs() + 500;
        // Reads until the 14-byte answer is complete or the 500 ms deadline passes.
        while (reply.size() < 14 && platform::WaitSerialInput(h, deadline)) {
            char buffer[64];
            QVERIFY(platform::ReadSerial(h, buffer, sizeof buffer, count));
            reply.append(buffer, count);
        }
        QVERIFY(platform::CloseSerial(h));
        // Two rounds of open, exchange and close must both get a full answer.
        QCOMPARE(reply, QByteArray("RU 01\r*\r04,08\r"));
    }
    // Afterwards the test's own peer is reopened, and unit 3 is used to check that the line still
    // answers.
    QVERIFY(peer_.open(emu_.ptyPath()));
    COMPARE_REPLY("RU 03\r", "RU 03\r*\r04,04\r");
}

// Without --control: units from the command line, the pty path on stdout,
// received commands traced on stderr, and a clean end on SIGTERM.
void TestSwitchEmulator::startedByHand()
{
    QProcess process;
    // Unit 3 is given 16x16 here, so its RU answer reads "16,16" and differs from the 4x4 units of
    // the other tests.
    process.start(qEnvironmentVariable("EMULATOR_BIN"), {"--units", "1:4x8,3:16x16", "--trace"});
    QVERIFY(process.waitForStarted());
    QVERIFY(process.waitForReadyRead(30000));
    const QByteArray first = process.readLine().trimmed();
    // The first stdout line is "pty " followed by the device path; mid(4) strips the prefix.
    QVERIFY2(first.startsWith("pty /dev/"), first.constData());

    PtyPeer peer;
    QVERIFY(peer.open(QString::fromLocal8Bit(first.mid(4))));
    QCOMPARE(peer.exchange("RU 01\r", 14), QByteArray("RU 01\r*\r04,08\r"));
    QCOMPARE(peer.exchange("RU 05\r", 6), QByteArray("RU 05\r"));
    // Unit 5 was not listed, so it gets the echo alone.
    QCOMPARE(peer.exchange("RU 03\r", 14), QByteArray("RU 03\r*\r16,16\r"));

    process.terminate();
    QVERIFY(process.waitForFinished(30000));
    // SIGTERM must lead to a normal exit with code 0, not death by the signal.
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 0);
    // "<ms> <command>" per received command.
    QStringList trace = QString::fromLatin1(process.readAllStandardError()).split('\n');
    // Keeps only trace lines for the three RU commands; they appear in the order sent, so the
    // second is RU 05.
    trace = trace.filter(QRegularExpression("^\\d+ RU 0\\d$"));
    QCOMPARE(trace.size(), 3);
    QVERIFY(trace[1].endsWith(" RU 05"));
}

void TestSwitchEmulator::controlRejectsBadInput_data()
{
    QTest::addColumn<QString>("line");
    QTest::newRow("address 16") << "add 16 4x4";
    QTest::newRow("address 0") << "add 0 4x4";
    QTest::newRow("33 inputs") << "add 5 33x4";
    QTest::newRow("no outputs") << "add 5 4x0";
    QTest::newRow("absent unit") << "set 9 kvm 0";
    QTest::newRow("flag 2") << "set 1 kvm 2";
    QTest::newRow("output 9 of 8") << "set 1 connect kvm 9 1";
    QTest::newRow("volume 100") << "set 1 volume out 1 100";
    QTest::newRow("fault name") << "fault 1 sleepy";
    QTest::newRow("corrupt without prefix") << "corrupt 1 0 0x01";
    QTest::newRow("corrupt range backwards") << "corrupt RU 01 3-2 0 0x01";
    QTest::newRow("corrupt mask 0") << "corrupt RU 01 1 0 0x00";
    QTest::newRow("noise above a million") << "noise 1000001 1";
    QTest::newRow("unknown") << "frobnicate";
}

void TestSwitchEmulator::controlRejectsBadInput()
{
    QFETCH(QString, line);
    // Each row is a control line that must be refused with a message starting with "error".
    QVERIFY(!emu_.command(line));
    QVERIFY(emu_.lastError().startsWith("error"));
    // The emulator is still there and the line unchanged.
    COMPARE_REPLY("RU 01\r", "RU 01\r*\r04,08\r");
    COMPARE_REPLY("RU 05\r", "RU 05\r");
}

QTEST_GUILESS_MAIN(TestSwitchEmulator)
#include "test_switch_emulator.moc"
