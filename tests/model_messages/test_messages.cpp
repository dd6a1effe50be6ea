/*
 * Table-driven Qt tests for the message lines. Builders must produce exact text, and MsgNumber and
 * MsgField must read numbers along with an ok flag. Each ParseMsg function must write every
 * out-value whether it succeeds or not. ParseMsgBody and MsgSettingsItem must pull out bodies and
 * settings items, and a state line must survive a trip through a byte device. Each *_data slot
 * fills rows that QtTest feeds one at a time to the slot of the same name, which fetches the
 * columns and compares. Out-values and flags start opposite to the expected result, so a function
 * that leaves them untouched fails.
 */
#include <QBuffer>
#include <QtTest>

#include "model/msgbuilders.h"
#include "model/msglines.h"
#include "model/msgparsers.h"
#include "model/msgsettings.h"
#include "model/switchstatetext.h"

// Runs one parser with every out-value preset to -1 and returns what it left.
using Parser = bool (*)(const QString &line, QList<int> &values);
// Registers the function-pointer type so it can serve as a test column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Parser)

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void builders_data()
    {
        QTest::addColumn<QString>("built");
        QTest::addColumn<QString>("expected");

        // An empty state still gets the "():" frame and the CR LF ending.
        QTest::newRow("01 empty") << BuildMsg01(QString()) << "01:():\r\n";
        // The state text goes in unchanged, so the CR inside the version quotes comes before the
        // line's own CR LF.
        QTest::newRow("01 state") << BuildMsg01("c1;s2;i4;o2;t0;k{1,2};vs{'V\r'};")
                                  << "01:(c1;s2;i4;o2;t0;k{1,2};vs{'V\r'};):\r\n";
        QTest::newRow("02") << BuildMsg02(10, 15) << "02:(c10,s15):\r\n";
        QTest::newRow("03") << BuildMsg03(1, 2, 10) << "03:(c1,s2,n10):\r\n";
        QTest::newRow("04") << BuildMsg04(3, 4, 0) << "04:(c3,s4,n0):\r\n";
        QTest::newRow("10") << BuildMsg10(1, 1, 2, 3) << "10:(c1,s1,o2,i3):\r\n";
        QTest::newRow("11") << BuildMsg11(2, 3, 16, 32) << "11:(c2,s3,o16,i32):\r\n";
        QTest::newRow("12 mute") << BuildMsg12(1, 2, 3, true) << "12:(c1,s2,p3,m1):\r\n";
        QTest::newRow("13 unmute") << BuildMsg13(1, 2, 3, false) << "13:(c1,s2,p3,m0):\r\n";
        QTest::newRow("14") << BuildMsg14(1, 2, 3, 99) << "14:(c1,s2,p3,v99):\r\n";
        QTest::newRow("15") << BuildMsg15(1, 2, 4, 0) << "15:(c1,s2,p4,v0):\r\n";
        QTest::newRow("16") << BuildMsg16(1, 2, 9) << "16:(c1,s2,m9):\r\n";
        QTest::newRow("17") << BuildMsg17(1, 2, 0) << "17:(c1,s2,m0):\r\n";
        QTest::newRow("18") << BuildMsg18(1, 2, 5) << "18:(c1,s2,p5):\r\n";
        QTest::newRow("19") << BuildMsg19(1, 2, 6) << "19:(c1,s2,p6):\r\n";
        // A settings text of "0" builds the read form with no third field, while the empty text
        // further down still writes the trailing comma.
        QTest::newRow("20 read") << BuildMsg20(1, 2, "0") << "20:(c1,s2):\r\n";
        QTest::newRow("20 write") << BuildMsg20(1, 2, "ip=10.0.0.5")
                                  << "20:(c1,s2,ip=10.0.0.5):\r\n";
        QTest::newRow("20 write two items") << BuildMsg20(1, 2, "ip=10.0.0.5to=300")
                                            << "20:(c1,s2,ip=10.0.0.5to=300):\r\n";
        QTest::newRow("20 empty settings") << BuildMsg20(1, 1, "") << "20:(c1,s1,):\r\n";
        // The positive answer copies c and s and takes the request's own number, 10, as n.
        QTest::newRow("03 for request") << BuildMsg03ForRequest("10:(c1,s2,o3,i4):\r\n")
                                        << "03:(c1,s2,n10):\r\n";
        QTest::newRow("04 for unknown number") << BuildMsg04ForRequest("25:(c1,s2):\r\n")
                                               << "04:(c1,s2,n25):\r\n";
        // A number that does not read becomes n0, while c and s are still taken from the body.
        QTest::newRow("04 for line without number")
            << BuildMsg04ForRequest("xy:(c1,s2,o3,i4):\r\n") << "04:(c1,s2,n0):\r\n";
        QTest::newRow("04 for line without s") << BuildMsg04ForRequest("11:(c7,o3):\r\n")
                                               << "04:(c7,s0,n11):\r\n";
        // 4294967297 does not fit in int, so c does not read; the answer then carries c0 and also
        // s0, though s1 alone would read.
        QTest::newRow("04 for COM port beyond int")
            << BuildMsg04ForRequest("10:(c4294967297,s1,o1,i1):\r\n") << "04:(c0,s0,n10):\r\n";
    }
    void builders()
    {
        QFETCH(QString, built);
        QFETCH(QString, expected);
        QCOMPARE(built, expected);
    }

    void msgNumber_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("ok");
        QTest::newRow("01") << "01:(c1,s2):\r\n" << 1 << true;
        // "12" alone fails below, so two digits count only when more text follows them; no CR LF
        // is needed.
        QTest::newRow("20") << "20:(c1,s2):" << 20 << true;
        QTest::newRow("too short") << "ab" << 0 << false;
        QTest::newRow("two digits only") << "12" << 0 << false;
        QTest::newRow("not a number") << "x1:(c1):\r\n" << 0 << false;
        QTest::newRow("empty") << "" << 0 << false;
    }
    void msgNumber()
    {
        QFETCH(QString, line);
        QFETCH(int, number);
        QFETCH(bool, ok);
        // The flag starts opposite to the expected value, so the call must write it to pass.
        bool flag = !ok;
        QCOMPARE(MsgNumber(line, &flag), number);
        QCOMPARE(flag, ok);
        QCOMPARE(MsgNumber(line), number);  // the flag is optional
    }

    void msgField_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QChar>("letter");
        QTest::addColumn<int>("value");
        QTest::addColumn<bool>("ok");
        QTest::newRow("volume") << "14:(c1,s2,p3,v42):\r\n" << QChar('v') << 42 << true;
        // A letter with no digits after it gives 0 with ok false, unlike a present zero.
        QTest::newRow("no digits") << "14:(c1,s2,p3,v):\r\n" << QChar('v') << 0 << false;
        QTest::newRow("letter missing") << "01:():\r\n" << QChar('c') << 0 << false;
        QTest::newRow("case-sensitive") << "10:(C1,s2):" << QChar('c') << 0 << false;
        // Only the first s is looked at: it has no digits, so the later s2 is never reached.
        QTest::newRow("first occurrence counts") << "10:(s,s2):" << QChar('s') << 0 << false;
        QTest::newRow("longer run of digits") << "16:(c1,s2,m123):" << QChar('m') << 123 << true;
        // A run of digits too large for int fails and gives 0, not a wrapped value.
        QTest::newRow("overflow") << "10:(c99999999999,s1):" << QChar('c') << 0 << false;
        // Fields separated by semicolons, as in a state body, read the same as comma-separated
        // ones.
        QTest::newRow("state text") << "01:(c3;s4;i8;o8;t0;k{};):\r\n" << QChar('s') << 4 << true;
    }
    void msgField()
    {
        QFETCH(QString, line);
        QFETCH(QChar, letter);
        QFETCH(int, value);
        QFETCH(bool, ok);
        bool flag = !ok;
        QCOMPARE(MsgField(line, letter, &flag), value);
        QCOMPARE(flag, ok);
    }

    // MsgMute and MsgMemory both read the letter m, so both give 6 here.
    void wrappersReadTheirLetter()
    {
        const QString line = "99:(c1,s2,o3,i4,p5,m6,v7):";
        QCOMPARE(MsgComport(line), 1);
        QCOMPARE(MsgSwitchNumber(line), 2);
        QCOMPARE(MsgOutput(line), 3);
        QCOMPARE(MsgInput(line), 4);
        QCOMPARE(MsgPort(line), 5);
        QCOMPARE(MsgMute(line), 6);
        QCOMPARE(MsgMemory(line), 6);
        QCOMPARE(MsgVolume(line), 7);
    }

    void parsers_data()
    {
        QTest::addColumn<Parser>("parse");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QList<int>>("values");

        // Unary plus turns each captureless lambda into a plain function pointer that matches
        // Parser.
        const Parser cs = +[](const QString &l, QList<int> &v) { return ParseMsgCs(l, v[0], v[1]); };
        const Parser p03 = +[](const QString &l, QList<int> &v) { return ParseMsg03(l, v[0], v[1], v[2]); };
        const Parser p04 = +[](const QString &l, QList<int> &v) { return ParseMsg04(l, v[0], v[1], v[2]); };
        const Parser p10 = +[](const QString &l, QList<int> &v) { return ParseMsg10(l, v[0], v[1], v[2], v[3]); };
        const Parser p11 = +[](const QString &l, QList<int> &v) { return ParseMsg11(l, v[0], v[1], v[2], v[3]); };
        const Parser p12 = +[](const QString &l, QList<int> &v) {
            // The bool starts true and is copied into the list after the call, so a parser that
            // fails to clear it leaves 1 where 0 is expected.
            bool mute = true;
            const bool r = ParseMsg12(l, v[0], v[1], v[2], mute);
            v[3] = mute;
            return r;
        };
        const Parser p13 = +[](const QString &l, QList<int> &v) {
            bool mute = true;
            const bool r = ParseMsg13(l, v[0], v[1], v[2], mute);
            v[3] = mute;
            return r;
        };
        const Parser p14 = +[](const QString &l, QList<int> &v) { return ParseMsg14(l, v[0], v[1], v[2], v[3]); };
        const Parser p15 = +[](const QString &l, QList<int> &v) { return ParseMsg15(l, v[0], v[1], v[2], v[3]); };
        const Parser p16 = +[](const QString &l, QList<int> &v) { return ParseMsg16(l, v[0], v[1], v[2]); };
        const Parser p17 = +[](const QString &l, QList<int> &v) { return ParseMsg17(l, v[0], v[1], v[2]); };
        const Parser p18 = +[](const QString &l, QList<int> &v) { return ParseMsg18(l, v[0], v[1], v[2]); };
        const Parser p19 = +[](const QString &l, QList<int> &v) { return ParseMsg19(l, v[0], v[1], v[2]); };
        const Parser p20 = +[](const QString &l, QList<int> &v) { return ParseMsg20(l, v[0], v[1]); };

        using L = QList<int>;
        QTest::newRow("cs of 01") << cs << "01:(c1;s2;i4;o2;t0;k{1,2};):\r\n" << true << L{1, 2};
        // A failing parse still writes zeros, not the -1 preset.
        QTest::newRow("cs of empty 01") << cs << "01:():\r\n" << false << L{0, 0};
        // When s is missing, c keeps the value read (3) and the result is false.
        QTest::newRow("cs without s") << cs << "02:(c3):\r\n" << false << L{3, 0};
        // Message 03's parser takes n from the line's own number, 3, not from the n10 field.
        QTest::newRow("03 takes its own number") << p03 << "03:(c1,s2,n10):\r\n" << true << L{1, 2, 3};
        // Any request line reads: n becomes its number, 14 here.
        QTest::newRow("04 of a request") << p04 << "14:(c1,s2,p3,v9):\r\n" << true << L{1, 2, 14};
        QTest::newRow("04 without number") << p04 << "?4:(c1,s2,n10):\r\n" << false << L{1, 2, 0};
        QTest::newRow("10") << p10 << "10:(c1,s2,o3,i4):\r\n" << true << L{1, 2, 3, 4};
        QTest::newRow("10 without o") << p10 << "10:(c1,s2,i4):\r\n" << false << L{1, 2, 0, 0};
        // Once c is missing, o3 and i4 come back 0 as well.
        QTest::newRow("11 without c") << p11 << "11:(s2,o3,i4):\r\n" << false << L{0, 0, 0, 0};
        QTest::newRow("12 mute") << p12 << "12:(c1,s2,p3,m1):\r\n" << true << L{1, 2, 3, 1};
        // Only m1 means mute; m2 reads as false while the parse still succeeds.
        QTest::newRow("12 m2 is not mute") << p12 << "12:(c1,s2,p3,m2):\r\n" << true << L{1, 2, 3, 0};
        QTest::newRow("13 without m") << p13 << "13:(c1,s2,p3):\r\n" << false << L{1, 2, 3, 0};
        QTest::newRow("14 v without digits") << p14 << "14:(c1,s2,p3,v):\r\n" << false << L{1, 2, 3, 0};
        // No CR LF ending is needed for the fields to read.
        QTest::newRow("15") << p15 << "15:(c1,s2,p4,v99)" << true << L{1, 2, 4, 99};
        QTest::newRow("16") << p16 << "16:(c1,s2,m9):\r\n" << true << L{1, 2, 9};
        QTest::newRow("17 without m") << p17 << "17:(c1,s2):\r\n" << false << L{1, 2, 0};
        QTest::newRow("18") << p18 << "18:(c1,s2,p5):\r\n" << true << L{1, 2, 5};
        QTest::newRow("19 p without digits") << p19 << "19:(c1,s2,px):\r\n" << false << L{1, 2, 0};
        // Only c and s are checked; the settings text after them plays no part in the result.
        QTest::newRow("20 write form") << p20 << "20:(c1,s2,ip=10.0.0.5):\r\n" << true << L{1, 2};
        QTest::newRow("20 nothing") << p20 << "" << false << L{0, 0};
    }
    void parsers()
    {
        QFETCH(Parser, parse);
        QFETCH(QString, line);
        QFETCH(bool, result);
        QFETCH(QList<int>, values);
        // Any out-value the parser skipped keeps -1 and shows up in the comparison.
        QList<int> out(values.size(), -1);  // every out-value must be written
        QCOMPARE(parse(line, out), result);
        QCOMPARE(out, values);
    }

    void body_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("body");
        QTest::newRow("state") << "01:(c1;s2;i4;o2;t0;k{1,2};):\r\n" << true
                               << "c1;s2;i4;o2;t0;k{1,2};";
        QTest::newRow("version with CR") << "01:(c1;vs{'V1.2\r'};):\r\n" << true
                                         << "c1;vs{'V1.2\r'};";
        // The body ends at the first "):", even inside the version quotes.
        QTest::newRow("cut at the first ):") << "01:(c1;vs{'a):b'};):\r\n" << true << "c1;vs{'a";
        QTest::newRow("empty body") << "01:():\r\n" << true << "";
        // Without a closing "):" the call returns false and leaves the output as it was.
        QTest::newRow("no body") << "01:(c1\r\n" << false << "unchanged";
    }
    void body()
    {
        QFETCH(QString, line);
        QFETCH(bool, found);
        QFETCH(QString, body);
        QString out = "unchanged";
        QCOMPARE(ParseMsgBody(line, out), found);
        QCOMPARE(out, body);
    }

    // Settings items count whole or not at all; the monitor applies and the
    // wizard shows only what this finds.
    void settingsItems_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("item");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");

        // The enum goes through the column as int and is cast back in settingsItems.
        const int ip = int(SettingsItem::Address);
        const int m = int(SettingsItem::Mask);
        const int gw = int(SettingsItem::Gateway);
        const int to = int(SettingsItem::Timeout);
        // Items follow each other with no separator: each value ends where the next key begins, so
        // the address stops before "m=".
        const QString run = "20:(c1,s1,ip=10.0.0.5m=255.0.0.0gw=10.0.0.1to=300):\r\n";
        QTest::newRow("run together: address") << run << ip << true << "10.0.0.5";
        QTest::newRow("run together: mask") << run << m << true << "255.0.0.0";
        QTest::newRow("run together: gateway") << run << gw << true << "10.0.0.1";
        QTest::newRow("run together: time-out") << run << to << true << "300";
        // Answers carry three-digit groups, commas between items, and may leave values empty after
        // "=".
        const QString answer = "05:(c1,s1,n20,ip=010.000.000.005,m=,gw=,to=):\r\n";
        QTest::newRow("answer: three-digit groups") << answer << ip << true << "010.000.000.005";
        // An empty mask does not count as found, while the empty time-out in the next row does and
        // gives an empty value.
        QTest::newRow("answer: empty mask") << answer << m << false << QString();
        QTest::newRow("answer: empty time-out") << answer << to << true << QString();
        // A four-digit last group rejects the whole item rather than taking part of it.
        QTest::newRow("digit after the last group") << "20:(c1,s1,ip=1.2.3.4567):" << ip << false
                                                    << QString();
        QTest::newRow("fifth group") << "20:(c1,s1,gw=1.2.3.4.5):" << gw << false << QString();
        QTest::newRow("dot at the end") << "20:(c1,s1,m=1.2.3.4.):" << m << false << QString();
        QTest::newRow("four-digit first group") << "20:(c1,s1,ip=1234.1.1.1):" << ip << false
                                                << QString();
        QTest::newRow("three groups") << "20:(c1,s1,ip=1.2.3):" << ip << false << QString();
        // The malformed item is skipped and the next whole ip item is found.
        QTest::newRow("whole item after a malformed one")
            << "20:(c1,s1,ip=1.2.3.4.5ip=10.0.0.9):" << ip << true << "10.0.0.9";
        // Groups are not range-checked here: 300 comes back as written.
        QTest::newRow("group above 255 stands") << "20:(c1,s1,ip=10.0.0.300):" << ip << true
                                                << "10.0.0.300";
    }
    void settingsItems()
    {
        QFETCH(QString, line);
        QFETCH(int, item);
        QFETCH(bool, found);
        QFETCH(QString, value);
        bool ok = !found;
        QCOMPARE(MsgSettingsItem(line, SettingsItem(item), &ok), value);
        QCOMPARE(ok, found);
    }

    // A state whose version holds a CR and high Latin-1 bytes crosses the
    // wire as bytes and comes back whole; lines split at LF only.
    void stateLineCrossesTheWire()
    {
        // The 2 and 5 come back at the end as the line's c and s.
        SwitchState s(2, 5);
        s.SetSize(2, 2);
        s.SetKVMConnection(1, 2);
        // The bytes 0xE9 and 0xFF lie above 127, so they survive only when each character travels
        // as a single byte.
        const QString version = QString::fromLatin1("V2.0 \xe9\xff in:2 out:2\r");
        s.SetVersionString(version);
        const QString first = BuildMsg01(SwitchStateToText(s));
        const QString second = BuildMsg02(2, 6);

        QBuffer wire;
        wire.open(QIODevice::ReadWrite);
        // The trailing "03:(c2" has no line end, so it must stay unread.
        wire.write(MsgLineToBytes(first) + MsgLineToBytes(second) + "03:(c2");
        wire.seek(0);
        const QStringList lines = ReadCompleteMsgLines(wire);
        // Both complete lines come back exactly as built, CR LF included.
        QCOMPARE(lines, QStringList({first, second}));
        QCOMPARE(MsgLineToBytes(version).size(), version.size());  // one byte a character
        QCOMPARE(wire.readAll(), QByteArray("03:(c2"));  // the partial line waits

        QString body;
        QVERIFY(ParseMsgBody(lines.at(0), body));
        // Reading the state from the received body closes the trip from SwitchState to the wire
        // and back.
        const SwitchState back = SwitchStateFromText(body);
        QCOMPARE(back.GetVersionString(), version);
        QCOMPARE(back.GetKVMConnection(1), quint8(2));
        QCOMPARE(MsgComport(lines.at(0)), 2);
        QCOMPARE(MsgSwitchNumber(lines.at(0)), 5);
    }
};

// Runs the slots without a GUI application; the moc include supplies the Q_OBJECT code for a class
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMessages)
#include "test_messages.moc"
