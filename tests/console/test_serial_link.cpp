/*
 * Tests SerialLink against a FakePort whose clock, queued input and recorded writes each test
 * sets, while a MemOut captures everything the link prints. Each test builds its own Rig, or its
 * own port, settings and output, so no state carries over between tests. checkEcho and
 * openPortFailures are table-driven: the _data method fills rows that QFETCH reads back, and the
 * test runs once per row. Times come from the fake clock in milliseconds, so the elapsed-time
 * checks are exact and do not depend on the wall clock.
 */
#include <QtTest>

#include "console/serial_link.h"
#include "tests/console/fake_port.h"
#include "tests/console/mem_out.h"

#include <string>
#include <vector>

// One piece of a scripted reply: bytes that the fake port makes readable afterMs milliseconds
// later.
struct Arrival {
    int afterMs; // from the moment the command went out
    std::string bytes;
};
using Arrivals = std::vector<Arrival>;
// Both declarations are needed so that QTest::addColumn and QFETCH can carry Arrivals and
// std::string as row data.
Q_DECLARE_METATYPE(Arrivals)
Q_DECLARE_METATYPE(std::string)

namespace {

// A link on a fake port that has been opened and set up.
struct Rig {
    FakePort port;
    ConsoleSettings settings;
    MemOut out;
    // Declared after port, settings and out, so those exist before the link is built from them.
    SerialLink link{port, settings, out.file()};
    Rig()
    {
        link.OpenPort();
        out.text();
    }
    // Everything written since the last skipOutput. It does not move the mark, so a second call
    // returns the same text plus anything new.
    std::string output()
    {
        const std::string all = out.text();
        return all.substr(consumed_);
    }
    void skipOutput() { consumed_ = out.text().size(); }

private:
    // Offset into the captured text where output() starts. It stays 0 until skipOutput is called,
    // so output() also includes anything OpenPort printed.
    std::size_t consumed_ = 0;
};

} // namespace

class TestSerialLink : public QObject {
    Q_OBJECT
private slots:
    void sendCommandDrainsThenWritesTextAndCr()
    {
        Rig rig;
        // Stale bytes are queued before the command. SendCommand must read all of them away before
        // writing, so unread() ends at 0 and a later echo check never sees them.
        rig.port.send("CS 01,03,02\r*\r16,08\r"); // left over from an earlier answer
        QCOMPARE(rig.link.SendCommand("RU 01"), 0);
        // The command text and its CR go out as two separate writes.
        QCOMPARE(rig.port.writes, (std::vector<std::string>{"RU 01", "\r"}));
        QCOMPARE(rig.port.unread(), std::size_t(0));
    }

    void drainStopsAfterOneSecond()
    {
        Rig rig;
        // A line that never goes quiet: a byte every millisecond for 3 s,
        // and every read takes a millisecond.
        for (int ms = 0; ms < 3000; ++ms)
            rig.port.send("x", ms);
        rig.port.readCostMs = 1;
        // 3000 bytes arrive one per ms and each read costs 1 ms. Draining gives up after 1000 ms,
        // having taken about 1000 bytes, which leaves 2000 queued. The command is still written
        // afterwards.
        const std::int64_t start = rig.port.now;
        rig.link.SendCommand("RU 01");
        QCOMPARE(rig.port.now - start, std::int64_t(1000));
        QCOMPARE(rig.port.writes, (std::vector<std::string>{"RU 01", "\r"}));
        QCOMPARE(rig.port.unread(), std::size_t(2000));
    }

    // The columns are: the timed reply; whether the data line after the echo is read too;
    // replyTimeout in seconds; CheckEcho's result (0 good, 1 failed); the printed text; the bytes
    // left unread; and the fake milliseconds spent.
    void checkEcho_data()
    {
        QTest::addColumn<Arrivals>("reply");
        QTest::addColumn<bool>("showData");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<int>("result");
        QTest::addColumn<std::string>("output");
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("elapsedMs");

        // Every expected output starts with the sent command, with its CR printed as <CR>. A
        // failure ends with the error line.
        const std::string sent = "\nRU 01<CR>\n";
        const std::string error = "\n ** Error **\n";
        // The reply is 14 bytes: the echo "RU 01\r" is 6, "*\r" is 2 and "16,08\r" is 6. Reading
        // the echo and the data line leaves 6 unread; reading the echo alone, in the next row,
        // leaves 8.
        QTest::newRow("good, data line shown")
            << Arrivals{{0, "RU 01\r*\r16,08\r"}} << true << 5 << 0
            << sent + "RU 01<CR>\n\n*<CR>\n" << 6 << 0;
        QTest::newRow("good, data line not read")
            << Arrivals{{0, "RU 01\r*\r16,08\r"}} << false << 5 << 0
            << sent + "RU 01<CR>\n" << 8 << 0;
        // A blank in the data line is printed as [032], while a good echo keeps its plain blank.
        QTest::newRow("blank in the data line")
            << Arrivals{{0, "RU 01\r* x\r"}} << true << 5 << 0
            << sent + "RU 01<CR>\n\n*[032]x<CR>\n" << 0 << 0;
        // A different unit number fails. The echo is then printed byte-coded, with the blank as
        // [032] and the CR position as [000].
        QTest::newRow("other unit's echo")
            << Arrivals{{0, "RU 02\r"}} << true << 5 << 1
            << sent + "RU[032]02[000]" + error << 0 << 0;
        // Case counts, so "ru 01" fails. Only the 6-byte echo is read and the 2-byte "*\r" stays
        // queued.
        QTest::newRow("lower case echo")
            << Arrivals{{0, "ru 01\r*\r"}} << true << 5 << 1
            << sent + "ru[032]01[000]" + error << 2 << 0;
        // A zero byte inside the echo is printed as [000] as well, and reading goes on to the CR.
        QTest::newRow("zero byte inside the echo")
            << Arrivals{{0, std::string("RU 01\0X\r", 8)}} << true << 5 << 1
            << sent + "RU[032]01[000]X[000]" + error << 0 << 0;
        // The byte 0xC8 is printed as its decimal value, [200].
        QTest::newRow("byte above 127")
            << Arrivals{{0, "RU 01\xc8\r"}} << true << 5 << 1
            << sent + "RU[032]01[200][000]" + error << 0 << 0;
        // With no CR the link waits out the whole time-out (2 s, so 2000 ms) and prints the
        // partial echo without a [000].
        QTest::newRow("echo without CR")
            << Arrivals{{0, "RU 01"}} << true << 2 << 1
            << sent + "RU[032]01" + error << 0 << 2000;
        // The time-out is replyTimeout in seconds: 5 gives 5000 ms and 1 gives 1000 ms.
        QTest::newRow("silent unit, 5 s")
            << Arrivals{} << true << 5 << 1 << sent + error << 0 << 5000;
        QTest::newRow("silent unit, 1 s")
            << Arrivals{} << true << 1 << 1 << sent + error << 0 << 1000;
        // A reply that arrives exactly at 1000 ms under a 1 s time-out still counts.
        QTest::newRow("answer at the end of the time-out")
            << Arrivals{{1000, "RU 01\r"}} << false << 1 << 0
            << sent + "RU 01<CR>\n" << 0 << 1000;
        // "RU" arrives at 500 ms and is read. " 01\r" comes at 1600 ms, after the window has
        // closed at 1001 ms, so its 4 bytes stay unread.
        QTest::newRow("line stops past the time-out")
            << Arrivals{{500, "RU"}, {1600, " 01\r"}} << false << 1 << 1
            << sent + "RU" + error << 4 << 1001;
        // The echo is cut at 80 bytes: of 90 Zs, 80 are printed and 10 stay queued, and the check
        // fails at once without waiting.
        QTest::newRow("90 bytes without CR")
            << Arrivals{{0, std::string(90, 'Z')}} << true << 5 << 1
            << sent + std::string(80, 'Z') + error << 10 << 0;
    }
    void checkEcho()
    {
        QFETCH(Arrivals, reply);
        QFETCH(bool, showData);
        QFETCH(int, timeout);
        QFETCH(int, result);
        QFETCH(std::string, output);
        QFETCH(int, unread);
        QFETCH(int, elapsedMs);
        Rig rig;
        // replyTimeout holds whole seconds in a signed byte, so row values must fit in -128..127.
        rig.settings.replyTimeout = static_cast<std::int8_t>(timeout);
        // Arrivals are queued against the fake clock as it stands here, before start is taken.
        for (const Arrival& a : reply)
            rig.port.send(a.bytes, a.afterMs);
        const std::int64_t start = rig.port.now;
        QCOMPARE(rig.link.CheckEcho("RU 01", showData), result);
        QCOMPARE(rig.output(), output);
        QCOMPARE(int(rig.port.unread()), unread);
        const std::int64_t elapsed = rig.port.now - start;
        // One millisecond of slack covers the final read that finds the window closed, as in the
        // 1001 ms row.
        QVERIFY2(elapsed >= elapsedMs && elapsed <= elapsedMs + 1, qPrintable(QString::number(elapsed)));
        // Fewer than 10 port waits, even over a 5 s window, is what this check treats as waiting
        // rather than polling.
        QVERIFY2(rig.port.waits < 10, "the read window polls instead of waiting");
    }

    void showReplyText()
    {
        Rig rig;
        // The 9-byte line keeps its blank as-is and prints 0x01 as [001]. Reading stops at its CR
        // and leaves the 2-byte "*\r".
        rig.port.send("16,08 A\x01\r*\r");
        rig.link.ShowReplyText();
        QCOMPARE(rig.output(), std::string("\n16,08 A[001]<CR>\n"));
        QCOMPARE(rig.port.unread(), std::size_t(2)); // one line only
    }

    void showReplyTextStopsAt160()
    {
        Rig rig;
        rig.port.send(std::string(170, 'a'));
        rig.link.ShowReplyText();
        // Without a CR, reading stops at 160 bytes: 170 are sent, 160 printed and 10 left.
        QCOMPARE(rig.output(), "\n" + std::string(160, 'a') + "\n");
        QCOMPARE(rig.port.unread(), std::size_t(10));
    }

    void openPortSetsTheLineUp()
    {
        FakePort port;
        // The port starts from values other than the expected ones, so each check below proves
        // that OpenPort overwrote that field.
        port.state.baudRate = 19200;
        port.state.byteSize = 7;
        port.state.parity = 2;
        port.state.stopBits = 2;
        port.state.parityCheck = true;
        port.state.dtrControl = true;
        port.timeouts = {1, 2, 3, 4, 5};
        ConsoleSettings settings;
        settings.baudRate = 2400;
        MemOut out;
        SerialLink link(port, settings, out.file());
        // A good open prints nothing.
        QCOMPARE(link.OpenPort(), 0);
        QCOMPARE(out.text(), std::string());
        // With no port name set, the link opens COM1:.
        QCOMPARE(port.opened, std::vector<std::string>{"COM1:"});
        QCOMPARE(port.state.baudRate, 2400);
        QCOMPARE(port.state.byteSize, 8);
        QCOMPARE(port.state.parity, 0);
        QCOMPARE(port.state.stopBits, 0);
        QCOMPARE(port.state.parityCheck, true); // left as the driver has it
        QCOMPARE(port.state.dtrControl, false);
        QCOMPARE(port.inputQueue, 300);
        QCOMPARE(port.outputQueue, 300);
        QCOMPARE(port.timeouts.readInterval, 0xFFFFFFFFu);
        QCOMPARE(port.timeouts.readTotalMultiplier, 0u);
        QCOMPARE(port.timeouts.readTotalConstant, 0u);
        QCOMPARE(port.timeouts.writeTotalMultiplier, 0u);
        QCOMPARE(port.timeouts.writeTotalConstant, 0u);
    }

    void openPortFailures_data()
    {
        // failing names the one fake operation that fails; the row also gives the expected
        // messages and whether the port is still open afterwards.
        QTest::addColumn<QString>("failing");
        QTest::addColumn<std::string>("output");
        QTest::addColumn<bool>("leftOpen");

        // A failed open does not stop the set-up: the state read that follows fails too, so both
        // messages print.
        QTest::newRow("open") << "open"
                              << std::string("\nCould not open Comm port COM3: (/dev/fake: No such device)\n"
                                             "\nError in Getting status for the serial port COM3:\n")
                              << false;
        QTest::newRow("get state") << "getState"
                                   << std::string("\nError in Getting status for the serial port COM3:\n")
                                   << true;
        QTest::newRow("queues") << "queues"
                                << std::string("\nError in Specifying I/O buffer size for the serial port COM3:\n")
                                << true;
        QTest::newRow("set state") << "setState"
                                   << std::string("\nError in Setting status for the serial port COM3:\n")
                                   << true;
        // A time-out failure closes the port inside OpenPort, whereas the earlier set-up failures
        // leave it open.
        QTest::newRow("get time-outs") << "getTimeouts"
                                       << std::string("\nError in Getting Timeouts for COM3:\n") << false;
        QTest::newRow("set time-outs") << "setTimeouts"
                                       << std::string("\nError in Setting Timeouts for COM3:\n") << false;
    }
    void openPortFailures()
    {
        QFETCH(QString, failing);
        QFETCH(std::string, output);
        QFETCH(bool, leftOpen);
        FakePort port;
        port.failOpen = failing == "open";
        port.failGetState = failing == "getState";
        port.failSetupQueues = failing == "queues";
        port.failSetState = failing == "setState";
        port.failGetTimeouts = failing == "getTimeouts";
        port.failSetTimeouts = failing == "setTimeouts";
        ConsoleSettings settings;
        // A name other than the default, so the messages are seen to use the configured name.
        settings.portName = "COM3:";
        MemOut out;
        SerialLink link(port, settings, out.file());
        QCOMPARE(link.OpenPort(), 1);
        QCOMPARE(out.text(), output);
        QCOMPARE(port.IsOpen(), leftOpen);
        // A port closed on a failed set-up is not closed a second time.
        link.ClosePort();
        // The port is closed exactly once: by OpenPort after a time-out failure, by ClosePort
        // otherwise, and never when it was not opened.
        QCOMPARE(port.closes, failing == "open" ? 0 : 1);
    }

    void commandOnAFailedPortTimesOutWithoutPolling()
    {
        FakePort port;
        // The port never opens, so nothing is written and reads find nothing.
        port.failOpen = true;
        ConsoleSettings settings;
        settings.replyTimeout = 1;
        MemOut out;
        SerialLink link(port, settings, out.file());
        link.OpenPort();
        const std::int64_t start = port.now;
        link.SendCommand("RU 01");
        QCOMPARE(link.CheckEcho("RU 01", true), 1);
        QVERIFY(out.text().find("\nRU 01<CR>\n\n ** Error **\n") != std::string::npos);
        // SendCommand plus CheckEcho take 1001 fake ms under a 1 s time-out, with at most 2 waits,
        // so a dead port is not spun on.
        QCOMPARE(port.now - start, std::int64_t(1001));
        QVERIFY(port.waits <= 2);
        QVERIFY(port.writes.empty());
    }
};

QTEST_GUILESS_MAIN(TestSerialLink)
#include "test_serial_link.moc"
