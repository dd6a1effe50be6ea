/*
 * Tests KeyEntry, which reads typed digits, dotted addresses, menu keys and continue prompts from
 * a KeySource and echoes to a stdio stream. Keys come from FakeKeys, built with K or Feed, or from
 * a hand-made source, and the echo goes to a MemOut. Each row checks three things: the result
 * code, the value read, and the exact bytes echoed, backspaces included. A result of 0 means the
 * entry was taken and 27 means it was cancelled; ReadDottedQuad gives 255 for an address it
 * rejects. The last two tests check that the screen shown since StartScreen comes back after a
 * stop, and that output is flushed before every key is read.
 */
#include <QtTest>

#include "console/key_entry.h"
#include "tests/console/fake_keys.h"
#include "tests/console/mem_out.h"

#include <string>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using Keys = std::vector<int>;
Q_DECLARE_METATYPE(Keys)
Q_DECLARE_METATYPE(std::string)

namespace {

// Reads the bytes as unsigned char, so a byte above 127 gives a key from 128 to 255 rather than a
// negative one.
Keys K(const std::string& s)
{
    Keys k;
    for (unsigned char c : s)
        k.push_back(c);
    return k;
}

// Takes ints, so scan-code prefixes and keys outside the byte range such as
// platform::kKeyContinued can be fed unchanged.
FakeKeys Feed(const Keys& keys)
{
    FakeKeys f;
    for (int k : keys)
        f.add({k});
    return f;
}

} // namespace

class TestKeyEntry : public QObject {
    Q_OBJECT
private slots:
    void readDigits_data()
    {
        QTest::addColumn<int>("maxCount");
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<std::string>("echo");

        QTest::newRow("two digits") << 2 << K("12\r") << 0 << "12" << std::string("12");
        QTest::newRow("LF ends too") << 2 << K("7\n") << 0 << "7" << std::string("7");
        // With room for 2 digits, the 3 slides the entry along. The echo backs over "12" with two
        // backspaces and prints "23", so the last maxCount digits are kept.
        QTest::newRow("full entry slides") << 2 << K("123\r") << 0 << "23" << std::string("12\b\b23");
        QTest::newRow("456 keeps 56") << 2 << K("456\r") << 0 << "56" << std::string("45\b\b56");
        QTest::newRow("slides over four") << 4 << K("96001\r") << 0 << "6001"
                                          << std::string("9600\b\b\b\b6001");
        // A backspace erases the digit on screen with backspace, blank, backspace.
        QTest::newRow("backspace") << 2 << K("1\b2\r") << 0 << "2" << std::string("1\b \b2");
        QTest::newRow("backspace on empty ignored") << 2 << K("\b\b5\r") << 0 << "5" << std::string("5");
        QTest::newRow("other keys ignored") << 2 << K("a.-3\r") << 0 << "3" << std::string("3");
        // 0 followed by '5' is a scan-code pair, so the '5' is swallowed and only the '1' is kept.
        QTest::newRow("scan code swallowed") << 2 << Keys{0, '5', '1', 13} << 0 << "1" << std::string("1");
        QTest::newRow("extended scan code swallowed") << 2 << Keys{224, '7', '4', 13} << 0 << "4"
                                                      << std::string("4");
        QTest::newRow("ESC cancels") << 2 << K("1\x1b") << 27 << "" << std::string("1");
        // ENTER with no digits cancels just as ESC does, whether nothing was typed or every digit
        // was backspaced away.
        QTest::newRow("ENTER alone cancels") << 2 << K("\r") << 27 << "" << std::string();
        QTest::newRow("emptied by backspace") << 2 << K("1\b\r") << 27 << "" << std::string("1\b \b");
        // A maxCount of 0, and one above 15, both mean 15 digits. Sixteen digits therefore show
        // the first 15, then 15 backspaces, then the last 15.
        QTest::newRow("zero means 15") << 0 << K("1234567890123456\r") << 0 << "234567890123456"
                                       << std::string("123456789012345") + std::string(15, '\b')
                                              + "234567890123456";
        QTest::newRow("above 15 means 15") << 40 << K("1234567890123456\r") << 0 << "234567890123456"
                                           << std::string("123456789012345") + std::string(15, '\b')
                                                  + "234567890123456";
        // FakeKeys reports the end of input once its keys run out, and that cancels the entry with
        // 27.
        QTest::newRow("end of input cancels") << 2 << K("1") << 27 << "" << std::string("1");
    }
    void readDigits()
    {
        QFETCH(int, maxCount);
        QFETCH(Keys, keys);
        QFETCH(int, result);
        QFETCH(QString, digits);
        QFETCH(std::string, echo);
        FakeKeys source = Feed(keys);
        MemOut out;
        KeyEntry entry(source, out.file());
        QCOMPARE(entry.ReadDigits(unsigned(maxCount)), result);
        // Digits are only meaningful when the entry was taken; a cancelled entry is checked by its
        // echo alone.
        if (result == 0)
            QCOMPARE(QString(entry.Digits()), digits);
        QCOMPARE(out.text(), echo);
    }

    void digitsValue()
    {
        FakeKeys source("056\r");
        MemOut out;
        KeyEntry entry(source, out.file());
        QCOMPARE(entry.ReadDigits(5), 0);
        // A leading zero does not change the value: "056" reads as 56.
        QCOMPARE(entry.DigitsValue(), 56);
    }

    void readDottedQuad_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("address");

        QTest::newRow("leading zeros") << K("192.168.001.010\r") << 0 << "192.168.1.10";
        QTest::newRow("empty group is 0") << K("10..0.1\r") << 0 << "10.0.0.1";
        QTest::newRow("only dots") << K("...\r") << 0 << "0.0.0.0";
        QTest::newRow("top values") << K("255.255.255.255\r") << 0 << "255.255.255.255";
        QTest::newRow("backspace") << K("1.2.3.45\b\r") << 0 << "1.2.3.4";
        QTest::newRow("three groups") << K("1.2.3\r") << 255 << "";
        QTest::newRow("five groups") << K("1.2.3.4.5\r") << 255 << "";
        // A dot after the fourth group makes a fifth, empty group, so the address is rejected like
        // "five groups".
        QTest::newRow("trailing dot") << K("1.2.3.4.\r") << 255 << "";
        QTest::newRow("300") << K("300.1.1.1\r") << 255 << "";
        QTest::newRow("256 in the last group") << K("1.1.1.256\r") << 255 << "";
        // 4294967306 is 2^32 + 10, which wraps to 10 in 32-bit unsigned arithmetic and would pass
        // as a valid group. It must be rejected.
        QTest::newRow("no overflow") << K("4294967306.1.1.1\r") << 255 << "";
        QTest::newRow("fifteen digits") << K("999999999999999\r") << 255 << "";
        QTest::newRow("ESC") << K("1.2\x1b") << 27 << "";
        QTest::newRow("ENTER alone") << K("\r") << 27 << "";
    }
    void readDottedQuad()
    {
        QFETCH(Keys, keys);
        QFETCH(int, result);
        QFETCH(QString, address);
        FakeKeys source = Feed(keys);
        MemOut out;
        KeyEntry entry(source, out.file());
        // Prefilled with 9s so that a group left unwritten would show. The address is only
        // compared when the result is 0.
        unsigned char quad[4] = {9, 9, 9, 9};
        QCOMPARE(entry.ReadDottedQuad(quad), result);
        if (result == 0)
            QCOMPARE(QString("%1.%2.%3.%4").arg(quad[0]).arg(quad[1]).arg(quad[2]).arg(quad[3]), address);
    }

    void readMenuKey_data()
    {
        QTest::addColumn<Keys>("keys");
        QTest::addColumn<int>("key");
        QTest::addColumn<std::string>("echo");

        // The key comes back in upper case, while the echo shows it as typed.
        QTest::newRow("lower case raised") << K("a") << int('A') << std::string("a");
        QTest::newRow("digit") << K("1") << int('1') << std::string("1");
        QTest::newRow("ESC") << K("\x1b") << 27 << std::string();
        // ENTER, LF and a blank cancel a menu choice just as ESC does, and none of them is echoed.
        QTest::newRow("CR") << K("\r") << 27 << std::string();
        QTest::newRow("LF") << K("\n") << 27 << std::string();
        QTest::newRow("blank") << K(" ") << 27 << std::string();
        // Scan-code pairs, backspace and bytes above the printable range give 0 without an echo.
        QTest::newRow("cursor key") << Keys{224, 72} << 0 << std::string();
        QTest::newRow("function key") << Keys{0, 59} << 0 << std::string();
        QTest::newRow("backspace") << Keys{8} << 0 << std::string();
        QTest::newRow("high byte") << Keys{200} << 0 << std::string();
        QTest::newRow("end of input") << Keys{} << 27 << std::string();
    }
    void readMenuKey()
    {
        QFETCH(Keys, keys);
        QFETCH(int, key);
        QFETCH(std::string, echo);
        FakeKeys source = Feed(keys);
        MemOut out;
        KeyEntry entry(source, out.file());
        QCOMPARE(entry.ReadMenuKey(), key);
        QCOMPARE(out.text(), echo);
        // Both keys of a pair must be taken, so that the second one cannot be read later as a menu
        // choice.
        QCOMPARE(source.left(), std::size_t(0)); // the scan code was swallowed
        // InputEnded is true only in the row where the keys ran out.
        QCOMPARE(entry.InputEnded(), keys.empty());
    }

    void waitContinueTakesOnlyItsKeys()
    {
        FakeKeys source;
        // 'x' is ignored. The 13 after 224 and the 32 after 0 belong to pairs, so neither counts
        // as ENTER or a blank. The lone blank ends the wait, leaving only 'z' unread.
        source.add({'x', 224, 13, 0, 32, ' ', 'z'}); // 224,13 and 0,32 are key pairs
        MemOut out;
        KeyEntry entry(source, out.file());
        entry.WaitContinue();
        QCOMPARE(out.text(), std::string("\nENTER/ESC Continue"));
        QCOMPARE(source.left(), std::size_t(1));
    }

    // Back from a stop in the middle of an entry: the screen since the menu
    // began comes again, prompt and typed digits included, and the entry
    // goes on.
    void continueShowsTheScreenAgain()
    {
        FakeKeys source;
        // Each platform::kKeyContinued stands for a return from a stop: the prompt and the "1"
        // typed so far are shown again, and the entry then goes on to take "2".
        source.add({'1', platform::kKeyContinued, platform::kKeyContinued, '2', 13});
        MemOut out;
        ScreenRecord screen(out.file());
        QVERIFY(screen.file());
        KeyEntry entry(source, screen.file(), &screen);
        // Printed before StartScreen, so it is not part of the screen that is shown again.
        std::fprintf(screen.file(), "earlier menu\n");
        entry.StartScreen();
        std::fprintf(screen.file(), "MENU\nEnter: ");
        QCOMPARE(entry.ReadDigits(2), 0);
        QCOMPARE(entry.DigitsValue(), 12);
        // Flushed so that everything written through the screen record has reached out before it
        // is compared.
        std::fflush(screen.file());
        QCOMPARE(out.text(), std::string("earlier menu\nMENU\nEnter: 1"
                                         "MENU\nEnter: 1MENU\nEnter: 12"));
    }

    void outputIsFlushedBeforeEveryKeyRead()
    {
        // The output goes into a buffered pipe; the key source looks at what
        // has come through the pipe when it is asked for a key.
        int fds[2];
        // Output is fully buffered in 4096 bytes, so nothing reaches the pipe unless KeyEntry
        // flushes before asking for a key. The read end is non-blocking, so Peek sees an empty
        // string when nothing came. Peek always answers 13, which ends both ReadMenuKey and
        // WaitContinue.
        QVERIFY(pipe(fds) == 0);
        fcntl(fds[0], F_SETFL, O_NONBLOCK);
        std::FILE* out = fdopen(fds[1], "w");
        setvbuf(out, nullptr, _IOFBF, 4096);
        struct Peek : platform::KeySource {
            int fd = -1;
            std::string seen;
            int ReadKey() override
            {
                char buf[64];
                const ssize_t n = read(fd, buf, sizeof buf);
                seen = n > 0 ? std::string(buf, std::size_t(n)) : std::string();
                return 13;
            }
        } keys;
        keys.fd = fds[0];
        KeyEntry entry(keys, out);
        std::fprintf(out, "prompt: ");
        entry.ReadMenuKey();
        QCOMPARE(keys.seen, std::string("prompt: "));
        entry.WaitContinue();
        // Only the continue prompt may be new here: "prompt: " was read from the pipe at the first
        // key.
        QCOMPARE(keys.seen, std::string("\nENTER/ESC Continue"));
        std::fclose(out);
        close(fds[0]);
    }
};

QTEST_GUILESS_MAIN(TestKeyEntry)
#include "test_key_entry.moc"
