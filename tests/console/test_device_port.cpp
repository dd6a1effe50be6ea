/*
 * Tests DevicePort, the console's serial device, against a pseudo-terminal that PtyLine publishes
 * as COM1, or against paths that cannot be opened. Most tests wrap the port in a SerialLink with
 * default ConsoleSettings and a MemOut for what the console prints. They then check three things:
 * what the link prints, what reaches the far end of the line, and how a one-second reply time-out
 * behaves. ExpectQuietTimeout is shared by the two time-out tests: it sends one command and
 * measures the wait that follows.
 */
#include <QtTest>

#include "console/device_port.h"
#include "console/serial_link.h"
#include "tests/common/cpu_clock.h"
#include "tests/common/own_time.h"
#include "tests/common/pty_line.h"
#include "tests/console/mem_out.h"

#include "platform/clock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A 1 s reply time-out on a silent line lasts about 1 s and does not spin.
void ExpectQuietTimeout(SerialLink& link)
{
    // Plain elapsed time gives the lower bound, at least the full second, which a busy machine
    // only lengthens. OwnTime gives the upper bound, because it leaves out time spent waiting for
    // a CPU. The CPU time taken meanwhile must stay under 200 ms, a fifth of the wait, so the link
    // must block rather than poll in a loop.
    const auto t0 = platform::MonotonicMs();
    const OwnTime own;
    const auto cpu0 = ProcessCpuMicros();
    link.SendCommand("RU 01");
    // On a line where nothing answers, CheckEcho gives 1, whereas linkOnAPty gets 0 once the echo
    // has come.
    QCOMPARE(link.CheckEcho("RU 01", true), 1);
    const auto spent = platform::MonotonicMs() - t0;
    const auto cpu = ProcessCpuMicros() - cpu0;
    QVERIFY2(spent >= 1000 && own.Ms() < 1500, qPrintable(QString::number(spent)));
    QVERIFY2(cpu < 200000, qPrintable(QString("CPU %1 us").arg(cpu)));
}

} // namespace

class TestDevicePort : public QObject {
    Q_OBJECT
private slots:
    // After Close the port must forget its descriptor number. pipe takes the lowest free numbers,
    // which is likely the one the port just gave up. A second Close, a Write and a Read must then
    // all fail without touching the pipe. F_GETFD and the byte sent through show that both ends
    // are still open and still work.
    void closedHandleIsForgotten()
    {
        PtyLine line(1);
        QVERIFY(line.ok());
        DevicePort port;
        QVERIFY(port.Open("COM1:"));
        port.Close();
        QVERIFY(!port.IsOpen());
        // The number the port had is free again: let a pipe take it.
        int fds[2];
        QVERIFY(pipe(fds) == 0);
        // Closing again must not close the same number a second time, because that number may now
        // belong to the pipe.
        port.Close();
        int written = 0;
        QVERIFY(!port.Write("x", 1, written));
        char c = 0;
        int received = 0;
        QVERIFY(!port.Read(&c, 1, received));
        QVERIFY(fcntl(fds[0], F_GETFD) != -1);
        QVERIFY(fcntl(fds[1], F_GETFD) != -1);
        QCOMPARE(write(fds[1], "y", 1), ssize_t(1));
        QCOMPARE(read(fds[0], &c, 1), ssize_t(1));
        QCOMPARE(c, 'y');
        close(fds[0]);
        close(fds[1]);
    }

    void linkOnAPty()
    {
        PtyLine line(1);
        QVERIFY(line.ok());
        DevicePort port;
        ConsoleSettings settings;
        MemOut out;
        SerialLink link(port, settings, out.file());
        QCOMPARE(link.OpenPort(), 0); // DTR on a pty is no failure
        QCOMPARE(out.text(), std::string());
        link.SendCommand("RU 01");
        // receive collects bytes until 100 ms pass with nothing, so this is the whole command the
        // link sent, ended by its CR.
        QCOMPARE(line.receive(), std::string("RU 01\r"));
        line.send("RU 01\r*\r16,08\r");
        QCOMPARE(link.CheckEcho("RU 01", true), 0);
        link.ShowReplyText();
        // Each CR in the console's output is printed as <CR>; the output ends with the three lines
        // the unit sent.
        QCOMPARE(out.text(), std::string("\nRU 01<CR>\nRU 01<CR>\n\n*<CR>\n\n16,08<CR>\n"));
    }

    void missingPortTimesOutWithoutSpinning()
    {
        // Points COM1 at a path that does not exist, so OpenPort gives 1. The link must still wait
        // out the whole one-second reply time-out and not return early or spin.
        setenv("COM1", "/nonexistent/device", 1);
        DevicePort port;
        ConsoleSettings settings;
        settings.replyTimeout = 1;
        MemOut out;
        SerialLink link(port, settings, out.file());
        QCOMPARE(link.OpenPort(), 1);
        // Removed so that the setting does not carry over into the other tests run in this
        // process.
        unsetenv("COM1");
        ExpectQuietTimeout(link);
    }

    // The console says why its port did not open, naming the device the
    // port name stands for.
    void openFailureSaysWhy_data()
    {
        // The "held by another port" row needs EBUSY, so the pty must already be open through a
        // second DevicePort.
        QTest::addColumn<QString>("device"); // "pty": a pty that another port holds
        QTest::addColumn<int>("error");
        QTest::newRow("missing") << "/nonexistent/device" << ENOENT;
        QTest::newRow("not a terminal") << "/dev/null" << ENOTTY;
        QTest::newRow("held by another port") << "pty" << EBUSY;
    }
    // The PtyLine is made for every row. For the rows other than "pty", setenv replaces the COM1
    // it published, and its destructor removes COM1 afterwards. Only the start of the output is
    // compared, up to the length of the expected message, so anything printed after it does not
    // matter.
    void openFailureSaysWhy()
    {
        QFETCH(QString, device);
        QFETCH(int, error);
        PtyLine line(1);
        QVERIFY(line.ok());
        DevicePort holder;
        if (device == "pty") {
            // The holder takes the pty first, so the port opened next finds it in use. The message
            // must then name the slave's path rather than the COM1 variable.
            QVERIFY(holder.Open("COM1:"));
            device = QString::fromStdString(line.slavePath());
        } else {
            setenv("COM1", device.toLocal8Bit().constData(), 1);
        }
        DevicePort port;
        ConsoleSettings settings;
        MemOut out;
        SerialLink link(port, settings, out.file());
        QCOMPARE(link.OpenPort(), 1);
        const std::string said = "\nCould not open Comm port COM1: (" + device.toStdString() + ": "
                                 + std::strerror(error) + ")\n";
        QCOMPARE(out.text().substr(0, said.size()), said);
    }

    // The pty opens (OpenPort gives 0) but nobody answers, so the same one-second time-out must
    // run its full length without spinning.
    void silentUnitTimesOutWithoutSpinning()
    {
        PtyLine line(1);
        QVERIFY(line.ok());
        DevicePort port;
        ConsoleSettings settings;
        settings.replyTimeout = 1;
        MemOut out;
        SerialLink link(port, settings, out.file());
        QCOMPARE(link.OpenPort(), 0);
        ExpectQuietTimeout(link);
    }
};

QTEST_GUILESS_MAIN(TestDevicePort)
#include "test_device_port.moc"
