/*
 * Unit tests that run the whole ConsoleMenus program against a FakePort, feeding it a script of
 * keys and then checking what reached the port, what was printed, and how the port and settings
 * were left. Each test builds a Console from its script, calls run(), and then inspects
 * out.text(), port.written(), port.writes, port.opened, port.closes and the settings. The
 * data-driven sends() test maps each key script to the exact command line expected on the wire.
 * The other tests cover the start screen, the echo/acknowledge display, error paths, setup changes
 * and the exit question.
 */
#include <QtTest>

#include "console/console_menus.h"
#include "tests/console/fake_keys.h"
#include "tests/console/fake_port.h"
#include "tests/console/mem_out.h"

#include <string>

// Registers std::string with Qt's meta-type system so it can be a QTest data column and be read
// back with QFETCH.
Q_DECLARE_METATYPE(std::string)

namespace {

// The whole program on a fake port with an answering unit; the keys run
// out at the end of each script, which unwinds every menu.
struct Console {
    FakePort port;
    ConsoleSettings settings;
    MemOut out;
    FakeKeys keys;
    // These members are declared after port, settings, out and keys because members are built in
    // declaration order, and link, entry and menus are given those objects when they are
    // constructed.
    SerialLink link{port, settings, out.file()};
    KeyEntry entry{keys, out.file()};
    ConsoleMenus menus{settings, link, entry, out.file()};

    // Tests may still replace port.unit or change settings after construction, as long as they do
    // so before run().
    explicit Console(const std::string& script) : keys(script) { port.unit = EchoingUnit; }
    int run() { return menus.Run(); }
};

// A substring test; an empty part always matches, because std::string::find returns 0 for it.
bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

class TestMenus : public QObject {
    Q_OBJECT
private slots:
    void sends_data()
    {
        QTest::addColumn<std::string>("keys");
        QTest::addColumn<std::string>("written");

        // Matrix operations: main menu "1", then the item.
        QTest::newRow("connect KVM") << std::string("112\r3\r") << std::string("CS 01,03,02\r");
        QTest::newRow("connect all KVM") << std::string("125\r") << std::string("CA 01,05\r");
        QTest::newRow("connect audio") << std::string("134\r6\r") << std::string("AS 01,06,04\r");
        QTest::newRow("connect all audio") << std::string("147\r") << std::string("AA 01,07\r");
        // The mute value 7 goes out as 01, so any non-zero entry means mute.
        QTest::newRow("mute, any non-zero") << std::string("153\r7\r") << std::string("AM 01,03,01\r");
        QTest::newRow("unmute") << std::string("153\r0\r") << std::string("AM 01,03,00\r");
        QTest::newRow("volume") << std::string("162\r45\r") << std::string("AV 01,02,45\r");
        QTest::newRow("read KVM") << std::string("172\r") << std::string("RO 01,02\r");
        QTest::newRow("read audio") << std::string("182\r") << std::string("AO 01,02\r");
        QTest::newRow("read mute and volume") << std::string("192\r") << std::string("AR 01,02\r");
        QTest::newRow("save, lower case") << std::string("1a3\r") << std::string("CC 01,03\r");
        QTest::newRow("save, capital") << std::string("1A3\r") << std::string("CC 01,03\r");
        // After "a", the keys "3" and "7" give bank 07: in this one-digit field the later digit
        // replaces the earlier one.
        QTest::newRow("bank takes one digit") << std::string("1a37\r") << std::string("CC 01,07\r");
        QTest::newRow("restore") << std::string("1b0\r") << std::string("RC 01,00\r");
        QTest::newRow("reset unit") << std::string("1d") << std::string("RS 01\r");
        QTest::newRow("reset all") << std::string("1e") << std::string("RS 00\r");
        QTest::newRow("read size") << std::string("1f") << std::string("RU 01\r");
        QTest::newRow("read version") << std::string("1g") << std::string("RV 01,00\r");
        QTest::newRow("save all") << std::string("1h5\r") << std::string("CC 00,05\r");
        QTest::newRow("restore all") << std::string("1i5\r") << std::string("RC 00,05\r");
        // Output 99 and input 0 are sent unchanged as "CS 01,00,99", with the input first, just as
        // "connect KVM" sends "03,02" for output 2 and input 3.
        QTest::newRow("no range check") << std::string("1199\r0\r") << std::string("CS 01,00,99\r");
        QTest::newRow("baud 2400") << std::string("1c2400\r") << std::string("CB 00,24\r");
        // Typing "2400" sends code 24, and the short form "1" sends code 12.
        QTest::newRow("baud short form") << std::string("1c1\r") << std::string("CB 00,12\r");
        QTest::newRow("baud wrong") << std::string("1c3\r") << std::string();
        // Escape at the first number cancels the item, and a bare Enter at the second number does
        // the same; neither writes anything.
        QTest::newRow("cancelled first number") << std::string("11\x1b") << std::string();
        QTest::newRow("cancelled second number") << std::string("112\r\r") << std::string();
        QTest::newRow("unlisted key") << std::string("1jz") << std::string();

        // Ethernet operations: main menu "2".
        QTest::newRow("IP address") << std::string("21192.168.001.010\r")
                                    << std::string("EA 01,192.168.1.10\r");
        QTest::newRow("mask") << std::string("22255.255.0.0\r") << std::string("EM 01,255.255.0.0\r");
        QTest::newRow("gateway") << std::string("2310.0.0.1\r") << std::string("EG 01,10.0.0.1\r");
        QTest::newRow("three groups") << std::string("211.2.3\r") << std::string();
        QTest::newRow("300 in a group") << std::string("21300.1.1.1\r") << std::string();
        QTest::newRow("website timeout") << std::string("24300\r") << std::string("ET 01,300\r");
        // 28800 is the largest timeout accepted; 301 is refused and nothing is sent.
        QTest::newRow("longest website timeout") << std::string("2428800\r") << std::string("ET 01,28800\r");
        QTest::newRow("unlisted website timeout") << std::string("24301\r") << std::string();
        QTest::newRow("read IP address") << std::string("25") << std::string("RA 01\r");
        QTest::newRow("read mask") << std::string("26") << std::string("RM 01\r");
        QTest::newRow("read gateway") << std::string("27") << std::string("RG 01\r");
        QTest::newRow("read website timeout") << std::string("28") << std::string("RT 01\r");

        // Setup, then a command that carries the unit address.
        QTest::newRow("address 12") << std::string("3312\r\x1b" "1f") << std::string("RU 12\r");
        // The two-digit address field keeps only the last two keys, 56; the address stays 1, as
        // "RU 01" shows.
        QTest::newRow("address 456 slides to 56, ignored")
            << std::string("33456\r\x1b" "1f") << std::string("RU 01\r");
        QTest::newRow("address 0 ignored") << std::string("330\r\x1b" "1f") << std::string("RU 01\r");
        // In the Ethernet menu "e" writes nothing, and "5" reads the IP address of unit 15.
        QTest::newRow("address 15") << std::string("3a15\r\x1b" "2e5") << std::string("RA 15\r");
    }
    void sends()
    {
        QFETCH(std::string, keys);
        QFETCH(std::string, written);
        Console console(keys);
        QCOMPARE(console.run(), 0);
        QCOMPARE(console.port.written(), written);
        // The command text and its closing CR are sent as separate writes, so the last write is
        // the CR alone.
        if (!written.empty())
            QCOMPARE(console.port.writes.back(), std::string("\r")); // CR on its own
    }

    void startScreenAndSetupDefaults()
    {
        Console console("3");
        console.run();
        const std::string out = console.out.text();
        // rfind(..., 0) == 0 tests whether the output starts with the banner.
        QVERIFY(out.rfind("Quenlor\nSerial Test/Control for QNL Switches - v.1.005\n\n", 0) == 0);
        QVERIFY(Contains(out, "   1) select Com port  (COM1:)\n"
                              "   2) select Baud rate (9600)\n"
                              "   3) set unit Address (1)\n"
                              "   4) set read Timeout (5)\n"));
        // At start-up the port is opened once, as COM1: at 9600 baud, which matches the defaults
        // shown in the setup menu.
        QCOMPARE(console.port.opened, std::vector<std::string>{"COM1:"});
        QCOMPARE(console.port.state.baudRate, 9600);
    }

    void goodExchangeShowsEchoAckAndData()
    {
        // Main menu "1", item "7" (read KVM), output "2" and Enter; the screen shows the command
        // as it was sent, the unit's echo, the "*" acknowledgement, and then the unit's data.
        Console console("172\r");
        console.run();
        QVERIFY(Contains(console.out.text(), "\nEnter KVM Output: 2\n"
                                             "\nRO 01,02<CR>\nRO 01,02<CR>\n\n*<CR>\n"
                                             "\n16,08<CR>\n\nENTER/ESC Continue"));
    }

    void badEchoReturnsToTheMenuAtOnce()
    {
        Console console("1f");
        // A one-second timeout and a unit that never answers make the echo check fail quickly; the
        // menu then comes back without waiting for Continue.
        console.settings.replyTimeout = 1;
        console.port.unit = [](const std::string&) { return std::string(); };
        console.run();
        const std::string out = console.out.text();
        QVERIFY(Contains(out, "\nRU 01<CR>\n\n ** Error **\n\n\n         **** MATRIX OPERATIONS ****"));
        QVERIFY(!Contains(out, "ENTER/ESC Continue"));
    }

    void baudItemFollowsTheUnitsWhateverTheEcho()
    {
        Console console("1c4800\r");
        // The unit answers with garbage, yet both the port and the settings still move to 4800 and
        // the menu line shows the new rate.
        console.port.unit = [](const std::string&) { return std::string("garbage\r"); };
        console.run();
        const std::string out = console.out.text();
        QCOMPARE(console.port.state.baudRate, 4800);
        QCOMPARE(console.settings.baudRate, 4800);
        QVERIFY(Contains(out, " ** Error **\n\nENTER/ESC Continue"));
        QVERIFY(Contains(out, " c) Change All Units Baud Rate (4800/COM1:)\n"));
    }

    void wrongBaudInItemWaits()
    {
        Console console("1c3\r");
        console.run();
        // A wrong baud rate waits for ENTER/ESC; a wrong IP address (see the next test) returns to
        // its menu at once.
        QVERIFY(Contains(console.out.text(), "\nWrong value\n\nENTER/ESC Continue"));
    }

    void wrongAddressReturnsAtOnce()
    {
        Console console("211.2.3\r");
        console.run();
        const std::string out = console.out.text();
        QVERIFY(Contains(out, "\nEnter IP Address <xxx.xxx.xxx.xxx>: 1.2.3\nWrong value\n\n\n"
                              "         **** ETHERNET OPERATIONS ****"));
    }

    void setupSpeedReconfiguresThePort()
    {
        // Setup "3", item "2", then "2400" and Enter.
        Console console("322400\r");
        console.run();
        QCOMPARE(console.port.state.baudRate, 2400);
        QVERIFY(Contains(console.out.text(), "   2) select Baud rate (2400)\n"));
    }

    void setupPortReopens()
    {
        // Setup "3", item "1" (port), then "2" reopens the port as COM2:.
        Console console("312");
        console.run();
        QCOMPARE(console.port.opened, (std::vector<std::string>{"COM1:", "COM2:"}));
        QVERIFY(Contains(console.out.text(), "\n\nWhich COM PORT 1-4: 2 Please wait..."));
        QVERIFY(Contains(console.out.text(), "   1) select Com port  (COM2:)\n"));
        QCOMPARE(console.port.closes, 2); // the old port, and the new one at exit
    }

    void setupPortOtherKeyChangesNothing()
    {
        // The key "5" lies outside the 1-4 range of the port prompt, so the port is not reopened.
        Console console("315");
        console.run();
        QCOMPARE(console.port.opened, std::vector<std::string>{"COM1:"});
    }

    void setupTimeout()
    {
        // 60 is accepted as the timeout; 61 is refused, which leaves the default of 5.
        Console console("3460\r");
        console.run();
        QCOMPARE(int(console.settings.replyTimeout), 60);
        Console other("3461\r");
        other.run();
        QCOMPARE(int(other.settings.replyTimeout), 5);
    }

    void exitNeedsYes()
    {
        // Escape, then "n" stays in the program; Escape, then "y" exits, so the trailing "1f" is
        // never read.
        Console console(std::string("\x1bn\x1by") + "1f");
        QCOMPARE(console.run(), 0);
        const std::string out = console.out.text();
        QVERIFY(Contains(out, "Are you sure? <Y/N> n"));
        QVERIFY(Contains(out, "Are you sure? <Y/N> y\n"));
        QCOMPARE(console.keys.left(), std::size_t(2)); // nothing read after the yes
        QVERIFY(console.port.writes.empty());
        // The exit closes the port exactly once and sends nothing to it.
        QVERIFY(!console.port.IsOpen());
        QCOMPARE(console.port.closes, 1);
    }

    void aboutScreenWaits()
    {
        // "4" opens the about screen, which shows the version and waits for ENTER/ESC.
        Console console("4");
        console.run();
        const std::string out = console.out.text();
        QVERIFY(Contains(out, "v.1.005"));
        QVERIFY(Contains(out, "ENTER/ESC Continue"));
    }
};

QTEST_GUILESS_MAIN(TestMenus)
#include "test_menus.moc"
