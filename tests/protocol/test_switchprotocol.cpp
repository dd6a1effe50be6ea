// Command texts and answer parsers of the serial switch protocol.
#include "monitor/switchprotocol.h"

#include <QtTest>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Marks output values that a parser must overwrite, or keep, depending on the
// case.
const int kStale = 77;

// One reader of the monitor: its command, the unit's whole answer to it
// and the reader applied to a reply (true when it gives a value).
struct Reader {
    // The command as its builder made it, trailing CR included; the answer begins with exactly
    // this text, which lets the data function cut it off to make a reply with no echo.
    QString command;
    // Echo, star line, then the data lines, in the order add joins them; the data part is empty
    // for commands that only acknowledge.
    QString answer;
    // Takes only the reply, because the command is already bound in, so each test row varies the
    // reply alone.
    std::function<bool(const QString &)> read;
};

// Built on the first call and kept for the whole run; the data function records a reader by its
// index and the test function looks the same index up again, so the list must come out in the same
// order on both calls.
const std::vector<Reader> &Readers()
{
    static const std::vector<Reader> readers = [] {
        std::vector<Reader> list;
        // Turns a parser of (command, reply) into a one-argument reader; command and parser are
        // captured by value, so each reader keeps its own copy after add returns.
        const auto add = [&list](const QString &command, const QString &data,
                                 std::function<bool(const QString &, const QString &)> read) {
            list.push_back({command, command + "*\r" + data,
                            [command, read](const QString &reply) { return read(command, reply); }});
        };
        // CS and AV answer with echo and star line only, so their data part is empty and the
        // acknowledgement parser decides.
        add(BuildCS(1, 2, 3), "", ParseAck);
        add(BuildAV(1, 2, 45), "", ParseAck);
        // Out-values stay local in these lambdas: the rows here check only the bool each parser
        // returns, while the value checks are in the per-parser tests below.
        add(BuildRO(1, 2), "03\r", [](const QString &c, const QString &r) {
            int value = 0;
            return ParseTwoDigitValue(c, r, value);
        });
        add(BuildCC(1, 4), "04\r", [](const QString &c, const QString &r) {
            int value = 0;
            return ParseTwoDigitValue(c, r, value);
        });
        // 16 inputs and 8 outputs, a size the unit-size rows below also accept.
        add(BuildRU(1), "16,08\r", [](const QString &c, const QString &r) {
            int inputs = 0;
            int outputs = 0;
            return ParseUnitSize(c, r, inputs, outputs);
        });
        // Mute state 01 and volume 45, the same data line as the first mute-and-volume row.
        add(BuildAR(1, 2), "01,45\r", [](const QString &c, const QString &r) {
            bool ms = false, vs = false, muted = false;
            int volume = 0;
            return ParseMuteVolume(c, r, ms, vs, muted, volume);
        });
        add(BuildRV(1, 0), "EMU-SWITCH V1.00\r", [](const QString &c, const QString &r) {
            QString version;
            return ParseVersionLine(c, r, version);
        });
        // Two block lines for n = 2 outputs on a unit with 4 inputs; the array has exactly the n
        // entries the parser is told of.
        add(BuildGM(1), "01:03\r02:04\r", [](const QString &c, const QString &r) {
            unsigned char inputs[2] = {};
            return ParseBlock(c, r, 2, 4, inputs);
        });
        // One reader body shared by RA, RM and RG, which differ only in their command and so still
        // count as different answers to each other.
        const auto dottedQuad = [](const QString &c, const QString &r) {
            QString text;
            return ParseDottedQuad(c, r, text);
        };
        add(BuildRA(1), "192.168.1.20\r", dottedQuad);
        add(BuildRM(1), "255.255.255.0\r", dottedQuad);
        add(BuildRG(1), "192.168.1.1\r", dottedQuad);
        add(BuildRT(1), "300\r", [](const QString &c, const QString &r) {
            QString text;
            return ParseStarNumber(c, r, text);
        });
        // The setting acknowledgement accepts echo plus star line, so EM, like CS and AV, carries
        // no data.
        add(BuildEM(1, "255.255.255.0"), "", ParseSettingAck);
        return list;
    }();
    return readers;
}

} // namespace

// Each _data slot fills a table whose rows QTest runs, one by one, through the slot of the same
// name, which fetches the columns by name and compares.
class TestSwitchProtocol : public QObject
{
    Q_OBJECT

private slots:
    void twoDigits_data();
    void twoDigits();
    void builders_data();
    void builders();
    void splitReply_data();
    void splitReply();
    void parseAck_data();
    void parseAck();
    void parseTwoDigitValue_data();
    void parseTwoDigitValue();
    void parseUnitSize_data();
    void parseUnitSize();
    void parseMuteVolume_data();
    void parseMuteVolume();
    void parseVersionLine_data();
    void parseVersionLine();
    void parseBlock_data();
    void parseBlock();
    void parseDottedQuad_data();
    void parseDottedQuad();
    void parseStarNumber_data();
    void parseStarNumber();
    void parseSettingAck_data();
    void parseSettingAck();
    void readersTakeOnlyTheirOwnAnswer_data();
    void readersTakeOnlyTheirOwnAnswer();
};

void TestSwitchProtocol::twoDigits_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "00";
    QTest::newRow("9") << 9 << "09";
    QTest::newRow("10") << 10 << "10";
    QTest::newRow("99") << 99 << "99";
    // Values from 100 to 255 print three digits: two digits is a minimum width, not a limit.
    QTest::newRow("100") << 100 << "100";
    // Only the low byte is printed: 300 = 256 + 44 gives "44", and 256 gives "00".
    QTest::newRow("300 keeps the low byte") << 300 << "44";
    QTest::newRow("256 wraps to 0") << 256 << "00";
    // -1 taken as an unsigned byte is 255, hence three digits.
    QTest::newRow("-1 is byte 255") << -1 << "255";
}

void TestSwitchProtocol::twoDigits()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    QCOMPARE(TwoDigits(value), text);
}

void TestSwitchProtocol::builders_data()
{
    QTest::addColumn<QString>("built");
    QTest::addColumn<QString>("text");
    // Output before input in the arguments, input first in the text.
    QTest::newRow("CS") << BuildCS(1, 2, 3) << "CS 01,03,02\r";
    // Same swap as CS: arguments 4, 12, 7 print as 04,07,12, the third argument before the second.
    QTest::newRow("AS") << BuildAS(4, 12, 7) << "AS 04,07,12\r";
    QTest::newRow("CA") << BuildCA(1, 5) << "CA 01,05\r";
    QTest::newRow("AA") << BuildAA(2, 6) << "AA 02,06\r";
    // The flag prints as the field 01 when set and 00 when clear.
    QTest::newRow("AN set") << BuildAN(1, 4, true) << "AN 01,04,01\r";
    QTest::newRow("AN clear") << BuildAN(1, 4, false) << "AN 01,04,00\r";
    QTest::newRow("AM set") << BuildAM(3, 2, true) << "AM 03,02,01\r";
    QTest::newRow("AM clear") << BuildAM(3, 2, false) << "AM 03,02,00\r";
    QTest::newRow("AW") << BuildAW(1, 2, 45) << "AW 01,02,45\r";
    QTest::newRow("AV") << BuildAV(1, 3, 0) << "AV 01,03,00\r";
    QTest::newRow("CC") << BuildCC(5, 1) << "CC 05,01\r";
    QTest::newRow("RC") << BuildRC(5, 9) << "RC 05,09\r";
    QTest::newRow("RU") << BuildRU(1) << "RU 01\r";
    QTest::newRow("RO") << BuildRO(1, 8) << "RO 01,08\r";
    QTest::newRow("AO") << BuildAO(1, 16) << "AO 01,16\r";
    QTest::newRow("AT") << BuildAT(2, 3) << "AT 02,03\r";
    QTest::newRow("AR") << BuildAR(2, 4) << "AR 02,04\r";
    QTest::newRow("RV") << BuildRV(15, 0) << "RV 15,00\r";
    // GM and GB take one argument but still print a second field, 00, as RV does when given 0.
    QTest::newRow("GM") << BuildGM(3) << "GM 03,00\r";
    QTest::newRow("GB") << BuildGB(3) << "GB 03,00\r";
    // Text arguments go into the command as given, with no padding to two digits.
    QTest::newRow("EA text unchanged") << BuildEA(2, "10.0.0.7") << "EA 02,10.0.0.7\r";
    QTest::newRow("EM") << BuildEM(1, "255.255.255.0") << "EM 01,255.255.255.0\r";
    QTest::newRow("EG") << BuildEG(1, "10.0.0.1") << "EG 01,10.0.0.1\r";
    QTest::newRow("ET no leading zero") << BuildET(1, "60") << "ET 01,60\r";
    // A "%1" in the text comes out literally, so nothing in the builder replaces it as an argument
    // marker.
    QTest::newRow("ET text with a marker") << BuildET(1, "%1") << "ET 01,%1\r";
    QTest::newRow("RA") << BuildRA(1) << "RA 01\r";
    QTest::newRow("RM") << BuildRM(1) << "RM 01\r";
    QTest::newRow("RG") << BuildRG(1) << "RG 01\r";
    QTest::newRow("RT") << BuildRT(1) << "RT 01\r";
}

void TestSwitchProtocol::builders()
{
    QFETCH(QString, built);
    QFETCH(QString, text);
    QCOMPARE(built, text);
}

void TestSwitchProtocol::splitReply_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("answer") << "CS 01,03,02\r*\r" << QStringList{"CS 01,03,02\r", "*\r"};
    // Each piece keeps its CR; pieces that are empty between CRs disappear, and so do leading
    // ones.
    QTest::newRow("empty pieces dropped") << "\r\rRU 01\r\r*\r" << QStringList{"RU 01\r", "*\r"};
    QTest::newRow("empty") << "" << QStringList{};
    QTest::newRow("only CRs") << "\r\r\r" << QStringList{};
    // A last piece with no CR, as when a read window ends early, is still returned, with a CR
    // added.
    QTest::newRow("last line without CR gets one") << "RU 01\r*" << QStringList{"RU 01\r", "*\r"};
    // Only CR splits: each LF starts the following piece, and a trailing LF alone becomes the
    // piece "\n\r".
    QTest::newRow("LF stays in front of the next line")
        << "RU 01\r\n*\r\n" << QStringList{"RU 01\r", "\n*\r", "\n\r"};
}

void TestSwitchProtocol::splitReply()
{
    QFETCH(QString, reply);
    QFETCH(QStringList, lines);
    // Starts non-empty, so a match shows that SplitReply replaces the list rather than appending,
    // and returns the number of pieces.
    QStringList got{"stale"};
    QCOMPARE(SplitReply(reply, got), lines.size());
    QCOMPARE(got, lines);
}

void TestSwitchProtocol::parseAck_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("ok");
    QTest::newRow("echo and star") << "CA 01,05\r*\r" << true;
    // ParseAck wants exactly two lines, echo and star; any third line refuses, unlike the setting
    // acknowledgement further down.
    QTest::newRow("extra line") << "CA 01,05\r*\r00\r" << false;
    QTest::newRow("echo only") << "CA 01,05\r" << false;
    // The echo must match the built command character for character, case included.
    QTest::newRow("lower case echo") << "ca 01,05\r*\r" << false;
    QTest::newRow("other command") << "CA 01,06\r*\r" << false;
    QTest::newRow("no star") << "CA 01,05\rX\r" << false;
    // CR LF endings are refused here and by every parser below that has a CR LF row.
    QTest::newRow("CR LF") << "CA 01,05\r\n*\r\n" << false;
    QTest::newRow("silence") << "" << false;
}

void TestSwitchProtocol::parseAck()
{
    QFETCH(QString, reply);
    QFETCH(bool, ok);
    QCOMPARE(ParseAck(BuildCA(1, 5), reply), ok);
}

void TestSwitchProtocol::parseTwoDigitValue_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("maxValue");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("value") << "RO 01,02\r*\r05\r" << 99 << true << 5;
    // maxValue is inclusive: 4 passes with a bound of 4, while 5 is refused in the row after next.
    QTest::newRow("the highest input") << "RO 01,02\r*\r04\r" << 4 << true << 4;
    // 00 is accepted at any bound and reads as no input.
    QTest::newRow("0, no input") << "RO 01,02\r*\r00\r" << 4 << true << 0;
    QTest::newRow("above the unit's inputs") << "RO 01,02\r*\r05\r" << 4 << false << 0;
    // The digits are the whole line: whatever follows them is a garbled
    // byte, not a comment.
    QTest::newRow("text after the digits") << "RO 01,02\r*\r12 in\r" << 99 << false << 0;
    QTest::newRow("three digits") << "RO 01,02\r*\r123\r" << 99 << false << 0;
    QTest::newRow("one digit") << "RO 01,02\r*\r5\r" << 99 << false << 0;
    QTest::newRow("garbled digit") << "RO 01,02\r*\r0X\r" << 99 << false << 0;
    QTest::newRow("digits not at the start") << "RO 01,02\r*\rx05\r" << 99 << false << 0;
    QTest::newRow("leading blank") << "RO 01,02\r*\r 05\r" << 99 << false << 0;
    QTest::newRow("no data line") << "RO 01,02\r*\r" << 99 << false << 0;
    QTest::newRow("wrong echo") << "RO 01,03\r*\r05\r" << 99 << false << 0;
    QTest::newRow("CR LF") << "RO 01,02\r\n*\r\n05\r\n" << 99 << false << 0;
}

void TestSwitchProtocol::parseTwoDigitValue()
{
    QFETCH(QString, reply);
    QFETCH(int, maxValue);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // Starts at kStale while the failing rows expect 0, so a refusal writes 0 over the old value
    // instead of leaving it.
    int got = kStale;
    QCOMPARE(ParseTwoDigitValue(BuildRO(1, 2), reply, got, maxValue), ok);
    QCOMPARE(got, value);
}

void TestSwitchProtocol::parseUnitSize_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("outputs");
    // Inputs and outputs each lie in 1 to 32 and take exactly two digits, with a comma between.
    QTest::newRow("size") << "RU 02\r*\r16,08\r" << true << 16 << 8;
    QTest::newRow("largest") << "RU 02\r*\r32,32\r" << true << 32 << 32;
    QTest::newRow("smallest") << "RU 02\r*\r01,01\r" << true << 1 << 1;
    // Sizes no record holds, and lines not of the exact form, are garbled
    // answers.
    QTest::newRow("flipped bit, 84 inputs") << "RU 02\r*\r84,08\r" << false << 0 << 0;
    QTest::newRow("33 outputs") << "RU 02\r*\r04,33\r" << false << 0 << 0;
    QTest::newRow("no inputs") << "RU 02\r*\r00,08\r" << false << 0 << 0;
    QTest::newRow("garbled digit") << "RU 02\r*\r0X,45\r" << false << 0 << 0;
    QTest::newRow("comma lost") << "RU 02\r*\r04408\r" << false << 0 << 0;
    QTest::newRow("one digit each") << "RU 02\r*\r4,4\r" << false << 0 << 0;
    QTest::newRow("text around") << "RU 02\r*\rsize 32,02 ok\r" << false << 0 << 0;
    QTest::newRow("byte doubled") << "RU 02\r*\r04,088\r" << false << 0 << 0;
    QTest::newRow("no comma") << "RU 02\r*\r4x4\r" << false << 0 << 0;
    QTest::newRow("echo only") << "RU 02\r" << false << 0 << 0;
    QTest::newRow("star missing") << "RU 02\r16,08\r" << false << 0 << 0;
    QTest::newRow("CR LF") << "RU 02\r\n*\r\n16,08\r\n" << false << 0 << 0;
}

void TestSwitchProtocol::parseUnitSize()
{
    QFETCH(QString, reply);
    QFETCH(bool, ok);
    QFETCH(int, inputs);
    QFETCH(int, outputs);
    // Both begin at kStale and the failing rows expect 0 and 0, so a refusal zeroes both counts.
    int gotInputs = kStale;
    int gotOutputs = kStale;
    QCOMPARE(ParseUnitSize(BuildRU(2), reply, gotInputs, gotOutputs), ok);
    QCOMPARE(gotInputs, inputs);
    QCOMPARE(gotOutputs, outputs);
}

void TestSwitchProtocol::parseMuteVolume_data()
{
    QTest::addColumn<QString>("dataLine");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("muteSupported");
    QTest::addColumn<bool>("volumeSupported");
    QTest::addColumn<bool>("muted");
    QTest::addColumn<int>("volume");
    QTest::newRow("muted, 45") << "01,45\r" << true << true << true << true << 45;
    QTest::newRow("not muted, 0") << "00,00\r" << true << true << true << false << 0;
    QTest::newRow("99") << "00,99\r" << true << true << true << false << 99;
    // XX, upper case only, marks a field the unit does not support: the answer is still good, and
    // that field reads as false or 0.
    QTest::newRow("nothing supported") << "XX,XX\r" << true << false << false << false << 0;
    // Mute states are only 00 and 01; the row "mute state 02" below is refused.
    QTest::newRow("mute only") << "01,XX\r" << true << true << false << true << 0;
    QTest::newRow("volume only") << "XX,30\r" << true << false << true << false << 30;
    // A field that does not parse clears everything, the valid field too.
    QTest::newRow("mute state 02") << "02,45\r" << false << false << false << false << 0;
    QTest::newRow("volume 100") << "01,100\r" << false << false << false << false << 0;
    QTest::newRow("lower case xx") << "xx,45\r" << false << false << false << false << 0;
    QTest::newRow("lower case volume xx") << "01,xx\r" << false << false << false << false << 0;
    QTest::newRow("empty volume") << "01,\r" << false << false << false << false << 0;
    QTest::newRow("signed volume") << "01,+5\r" << false << false << false << false << 0;
    QTest::newRow("volume with a blank") << "01,45 \r" << false << false << false << false << 0;
    QTest::newRow("no comma") << "0145\r" << false << false << false << false << 0;
    QTest::newRow("garbled mute digit") << "0X,45\r" << false << false << false << false << 0;
    QTest::newRow("garbled volume digit") << "01,4X\r" << false << false << false << false << 0;
    QTest::newRow("one-digit volume") << "00,7\r" << false << false << false << false << 0;
    QTest::newRow("semicolon for comma") << "01;45\r" << false << false << false << false << 0;
}

void TestSwitchProtocol::parseMuteVolume()
{
    QFETCH(QString, dataLine);
    QFETCH(bool, ok);
    QFETCH(bool, muteSupported);
    QFETCH(bool, volumeSupported);
    QFETCH(bool, muted);
    QFETCH(int, volume);
    // Every output starts at a value the rows rarely expect, so a field the parser failed to write
    // shows up as a mismatch.
    bool gotMuteSupported = true;
    bool gotVolumeSupported = true;
    bool gotMuted = true;
    int gotVolume = kStale;
    // The reply is the command's own echo, the star line and the row's data line, so the rows vary
    // only the data.
    const QString command = BuildAR(1, 2);
    QCOMPARE(ParseMuteVolume(command, command + "*\r" + dataLine, gotMuteSupported,
                             gotVolumeSupported, gotMuted, gotVolume),
             ok);
    QCOMPARE(gotMuteSupported, muteSupported);
    QCOMPARE(gotVolumeSupported, volumeSupported);
    QCOMPARE(gotMuted, muted);
    QCOMPARE(gotVolume, volume);
}

void TestSwitchProtocol::parseVersionLine_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("version");
    // The version text is the whole data line, its CR included.
    QTest::newRow("keeps its CR") << "RV 01,00\r*\rABC\r" << true << "ABC\r";
    QTest::newRow("long line") << "RV 01,00\r*\rV2.10 KVM\r" << true << "V2.10 KVM\r";
    // Too short, but the text still replaces the empty one.
    QTest::newRow("too short") << "RV 01,00\r*\rAB\r" << false << "AB\r";
    // Here the output ends empty rather than "stale": on these refusals the parser clears it.
    QTest::newRow("extra line") << "RV 01,00\r*\rABC\rDEF\r" << false << "";
    QTest::newRow("CR LF") << "RV 01,00\r\n*\r\nABC\r\n" << false << "";
}

void TestSwitchProtocol::parseVersionLine()
{
    QFETCH(QString, reply);
    QFETCH(bool, ok);
    QFETCH(QString, version);
    QString got = "stale";
    QCOMPARE(ParseVersionLine(BuildRV(1, 0), reply, got), ok);
    QCOMPARE(got, version);
}

void TestSwitchProtocol::parseBlock_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("inputs"); // n entries after the call

    // The unit has 4 inputs. A refused answer writes nothing at all, not
    // even the entries of its good lines.
    const QString head = "GM 01,00\r*\r";
    // kStale as a byte fills both the untouched arrays that failing rows expect and the array the
    // parser writes into.
    const char s = char(kStale);
    const QByteArray untouched2(2, s);
    const QByteArray untouched3(3, s);
    QTest::newRow("two outputs") << 2 << head + "01:03\r02:04\r" << true << QByteArray("\x03\x04");
    // Each line goes to the entry its output number names: 03:01, 01:02 and 02:00 give the entries
    // 02, 00, 01; input 00 means none.
    QTest::newRow("any order, input 0 for none") << 3 << head + "03:01\r01:02\r02:00\r" << true
                                                 << QByteArray("\x02\x00\x01", 3);
    // The number of block lines must equal n, neither fewer nor more.
    QTest::newRow("too few lines for n") << 3 << head + "01:03\r02:04\r" << false << untouched3;
    QTest::newRow("too many lines for n") << 1 << head + "01:03\r02:04\r" << false
                                          << QByteArray(1, s);
    QTest::newRow("colon garbled") << 3 << head + "01:01\r02:02\r03203\r" << false << untouched3;
    // Each output must appear once: a repeat leaves another entry unset and refuses the whole
    // block.
    QTest::newRow("output named twice, one missing") << 2 << head + "01:03\r01:04\r" << false
                                                     << untouched2;
    // Output numbers run from 1 to n, and inputs up to the 4 passed in as the unit's count.
    QTest::newRow("output 00") << 2 << head + "00:05\r02:04\r" << false << untouched2;
    QTest::newRow("output above n") << 2 << head + "01:03\r03:02\r" << false << untouched2;
    QTest::newRow("input above the unit's") << 2 << head + "01:03\r02:05\r" << false
                                            << untouched2;
    QTest::newRow("garbled digit") << 2 << head + "01:03\r02:0X\r" << false << untouched2;
    QTest::newRow("text around") << 2 << head + "o 01:03 x\r02:04\r" << false << untouched2;
    QTest::newRow("byte dropped") << 2 << head + "01:03\r02:4\r" << false << untouched2;
    QTest::newRow("one digit each") << 2 << head + "1:3\r2:4\r" << false << untouched2;
    // A GB answer given to a GM parser is refused by its echo even though its block line is well
    // formed.
    QTest::newRow("wrong echo") << 1 << "GB 01,00\r*\r01:03\r" << false << QByteArray(1, s);
    QTest::newRow("CR LF") << 1 << "GM 01,00\r\n*\r\n01:03\r\n" << false << QByteArray(1, s);
}

void TestSwitchProtocol::parseBlock()
{
    QFETCH(int, n);
    QFETCH(QString, reply);
    QFETCH(bool, ok);
    QFETCH(QByteArray, inputs);

    // Guard bytes after the n entries show any write outside the array.
    const int guard = 128;
    // n entries for the parser plus 128 guard bytes, all kStale; the parser is told only n.
    std::vector<unsigned char> array(size_t(n + guard), kStale);
    QCOMPARE(ParseBlock(BuildGM(1), reply, n, 4, array.data()), ok);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(array.data()), n), inputs);
    // std::count returns the iterator's difference type, so the guard count is widened to long for
    // the comparison.
    QCOMPARE(std::count(array.begin() + n, array.end(), kStale), long(guard));
}

void TestSwitchProtocol::parseDottedQuad_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    // Four groups of one to three digits, at the start of the only data line.
    QTest::newRow("address") << "RA 01\r*\r192.168.1.20\r" << true << "192.168.1.20";
    // Whatever follows the four groups is dropped, not refused: only the address is kept.
    QTest::newRow("anything after the address") << "RA 01\r*\r10.0.0.7 x\r" << true << "10.0.0.7";
    // Unlike the version and two-digit parsers, a refusal here leaves the output as it was.
    QTest::newRow("three groups") << "RA 01\r*\r192.168.1\r" << false << "stale";
    QTest::newRow("four-digit group") << "RA 01\r*\r192.168.1.2000\r" << false << "stale";
    QTest::newRow("five groups") << "RA 01\r*\r10.0.0.7.5\r" << false << "stale";
    QTest::newRow("address not first") << "RA 01\r*\rx10.0.0.7\r" << false << "stale";
    QTest::newRow("more lines") << "RA 01\r*\r10.0.0.7\rmore\r" << false << "stale";
    QTest::newRow("no star") << "RA 01\r192.168.1.20\r" << false << "stale";
    QTest::newRow("silence") << "" << false << "stale";
}

void TestSwitchProtocol::parseDottedQuad()
{
    QFETCH(QString, reply);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QString got = "stale";
    QCOMPARE(ParseDottedQuad(BuildRA(1), reply, got), ok);
    QCOMPARE(got, text);
}

void TestSwitchProtocol::parseStarNumber_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::newRow("seconds") << "RT 01\r*\r300\r" << true << "300";
    // An empty data line still passes: the text is the digits that open the line, here none.
    QTest::newRow("no digits") << "RT 01\r*\r\r" << true << "";
    QTest::newRow("digits open the line") << "RT 01\r*\r600 s\r" << true << "600";
    // The data line must be present and end in its CR, as must the star line before it.
    QTest::newRow("star ends the reply") << "RT 01\r*" << false << "stale";
    QTest::newRow("no data line") << "RT 01\r*\r" << false << "stale";
    QTest::newRow("no star") << "RT 01\r300\r" << false << "stale";
    // Exactly one data line; a second refuses the answer.
    QTest::newRow("more lines") << "RT 01\r*\r300\r5\r" << false << "stale";
}

void TestSwitchProtocol::parseStarNumber()
{
    QFETCH(QString, reply);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QString got = "stale";
    QCOMPARE(ParseStarNumber(BuildRT(1), reply, got), ok);
    QCOMPARE(got, text);
}

void TestSwitchProtocol::parseSettingAck_data()
{
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("ok");
    QTest::newRow("echo alone") << "EA 01,10.0.0.9\r" << false;
    // Echo then star line with its CR is enough, and anything after the star line is ignored,
    // where ParseAck would refuse a third line.
    QTest::newRow("whole answer") << "EA 01,10.0.0.9\r*\r" << true;
    QTest::newRow("star without its CR yet") << "EA 01,10.0.0.9\r*" << false;
    QTest::newRow("more after the star") << "EA 01,10.0.0.9\r*\r0123" << true;
    // The echo must come first: a star line alone is refused.
    QTest::newRow("star alone") << "*\r" << false;
    QTest::newRow("silence") << "" << false;
}

void TestSwitchProtocol::parseSettingAck()
{
    QFETCH(QString, reply);
    QFETCH(bool, ok);
    QCOMPARE(ParseSettingAck(BuildEA(1, "10.0.0.9"), reply), ok);
}

// Every reader against what may fill a read window after its command: its
// own answer; the answer to the command sent before it, come late; its own
// answer cut short wherever a window can end; the answer without its echo.
// Only the first gives a value. (The line's echo of this command followed
// by an earlier command's late data cannot be told by its text: the command
// layer keeps that off the line.)
void TestSwitchProtocol::readersTakeOnlyTheirOwnAnswer_data()
{
    QTest::addColumn<int>("reader");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("ok");

    for (int r = 0; r < int(Readers().size()); ++r) {
        const Reader& reader = Readers()[size_t(r)];
        const QString& own = reader.answer;
        // The answer minus its echo, leaving the star line and the data, used for the row that has
        // no echo.
        const QString ownData = own.mid(reader.command.size());
        // The answer of the reader after this one, wrapping from the last to the first; all 13
        // commands differ, so this is always some other command's answer.
        const QString& previous = Readers()[size_t((r + 1) % Readers().size())].answer;
        // Trimming drops the command's CR, giving row names such as "RU 01: own answer".
        const QString name = reader.command.trimmed();
        QTest::newRow(qPrintable(name + ": own answer")) << r << own << true;
        QTest::newRow(qPrintable(name + ": the previous command's, late")) << r << previous << false;
        // A window that closed inside the answer, at every length but the
        // whole: never a value, however much of the data line came in.
        for (int length = 1; length < own.size(); ++length) {
            QTest::newRow(qPrintable(name + QStringLiteral(": cut after %1").arg(length)))
                << r << own.left(length) << false;
        }
        QTest::newRow(qPrintable(name + ": no echo")) << r << ownData << false;
    }
}

void TestSwitchProtocol::readersTakeOnlyTheirOwnAnswer()
{
    QFETCH(int, reader);
    QFETCH(QString, reply);
    QFETCH(bool, ok);
    // Looks the reader up again by the index the data function stored.
    QCOMPARE(Readers()[size_t(reader)].read(reply), ok);
}

// Runs the slots without a GUI; the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_GUILESS_MAIN(TestSwitchProtocol)
#include "test_switchprotocol.moc"
