/*
 * Tests the serial port class on pseudo-terminal lines, where PtyLine(n) provides a device that
 * the port can open as COM n. Without a device the port refuses every call, and after Open it
 * holds the line until Close, with the settings the asserts read back. Read runs a time window set
 * by SetReadTime in seconds (0.4 gives at least 400 ms), and the tests pin down what ends a window
 * and which bytes belong to it. Timing checks pair a wall-clock lower bound from MonotonicMs with
 * upper bounds from OwnTime or process CPU time. Each test builds its own line and port.
 */
#include <QtTest>

#include "monitor/win32comport.h"
#include "platform/clock.h"
#include "tests/common/cpu_clock.h"
#include "tests/common/own_time.h"
#include "tests/common/pty_line.h"

#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using platform::MonotonicMs;

namespace {

// Returns true when length is zero or negative, since the loop then never runs.
bool AllZero(const char* buffer, int length)
{
    for (int i = 0; i < length; ++i) {
        if (buffer[i] != 0)
            return false;
    }
    return true;
}

} // namespace

class TestComport : public QObject {
    Q_OBJECT
private slots:
    void newObjectIsClosedOnPortOne()
    {
        // No PtyLine exists here, so the object is never opened.
        Win32_Comport_v1_0_0 port;
        QCOMPARE(port.GetPort(), 1);
        QVERIFY(port.IsClosed());
        QVERIFY(!port.IsOpen());
        QCOMPARE(port.GetDrainTime(), 10.0);
        QCOMPARE(port.GetReadTime(), 100.0);

        // Nothing reaches a device while closed.
        char buffer[8];
        // The buffer and the out-values are preset to non-zero values so that each call's effect
        // shows: the failed Read still zeroes the whole buffer and sets count to 0, while the
        // failed GetBaudRate leaves rate at 1234.
        std::memset(buffer, 'x', sizeof buffer);
        int count = -1;
        QVERIFY(!port.Read(buffer, sizeof buffer, count));
        QCOMPARE(count, 0);
        QVERIFY(AllZero(buffer, sizeof buffer));
        count = -1;
        QVERIFY(!port.Write("RU 01\r", 6, count));
        QCOMPARE(count, 0);
        int rate = 1234;
        QVERIFY(!port.GetBaudRate(rate));
        QCOMPARE(rate, 1234);
        QVERIFY(!port.SetBaudRate(9600));
        platform::SerialState state;
        platform::SerialTimeouts timeouts;
        QVERIFY(!port.GetState(state));
        QVERIFY(!port.SetState(state));
        QVERIFY(!port.GetTimeouts(timeouts));
        QVERIFY(!port.SetTimeouts(timeouts));
        // Close on a port that was never opened still reports success.
        QVERIFY(port.Close());
    }

    void openConfiguresTheLine()
    {
        PtyLine line(1);
        Win32_Comport_v1_0_0 port;
        QVERIFY(port.Open());
        QVERIFY(port.IsOpen());
        // A second Open on an open port returns true and keeps the same settings.
        QVERIFY(port.Open()); // already open: nothing happens
        int rate = 0;
        QVERIFY(port.GetBaudRate(rate));
        QCOMPARE(rate, 9600);
        platform::SerialState state;
        QVERIFY(port.GetState(state));
        QCOMPARE(state.byteSize, 8);
        QCOMPARE(state.parityCheck, false);
        QCOMPARE(state.stopBits, 0);
        QVERIFY(port.SetBaudRate(19200));
        QVERIFY(port.GetBaudRate(rate));
        QCOMPARE(rate, 19200);
        platform::SerialTimeouts t;
        QVERIFY(port.GetTimeouts(t));
        // Open writes this interval and a zero multiplier into the timeout record;
        // zeroTimeoutsKeepTheirField relies on the same values.
        QCOMPARE(t.readInterval, 0xFFFFFFFFu);
        QCOMPARE(t.readTotalMultiplier, 0u);

        // The device is held exclusively until Close.
        Win32_Comport_v1_0_0 other;
        QVERIFY(!other.Open());
        QVERIFY(other.IsClosed());
        QVERIFY(port.Close());
        QVERIFY(port.IsClosed());
        QVERIFY(other.Open());
        // The device is now held by other, so Reopen fails and the port ends up closed, not
        // half-open.
        QVERIFY(!port.Reopen());
        QVERIFY(port.IsClosed());
    }

    void silentWindowRunsFullLengthAsleep()
    {
        PtyLine line(1);
        Win32_Comport_v1_0_0 port;
        QVERIFY(port.Open());
        QVERIFY(port.SetReadTime(0.4));
        char buffer[500];
        std::memset(buffer, 'x', sizeof buffer);
        int received = -1;
        const auto cpu0 = ProcessCpuMicros();
        const auto t0 = MonotonicMs();
        const OwnTime own;
        // No bytes are sent, yet Read returns true once the whole window has run. The assertions
        // require at least 400 ms of wall time but under 20 ms of CPU, so the wait sleeps instead
        // of polling.
        QVERIFY(port.Read(buffer, sizeof buffer, received));
        const auto spent = MonotonicMs() - t0;
        const auto cpuMs = (ProcessCpuMicros() - cpu0) / 1000;
        QCOMPARE(received, 0);
        QVERIFY(AllZero(buffer, sizeof buffer));
        QVERIFY2(spent >= 400 && own.Ms() < 550, qPrintable(QString::number(spent)));
        QVERIFY2(cpuMs < 20, qPrintable(QString::number(cpuMs)));
    }

    void fullBufferEndsTheWindow()
    {
        PtyLine line(1);
        Win32_Comport_v1_0_0 port;
        QVERIFY(port.Open());
        QVERIFY(port.SetReadTime(0.4));
        std::string sent;
        // 600 bytes against a 500-byte buffer: Read returns as soon as the buffer is full, well
        // inside the 400 ms window, and the other 100 (600 − 500) come back from the next Read.
        for (int i = 0; i < 600; ++i)
            sent += char('A' + i % 26);
        QVERIFY(line.send(sent));
        char buffer[500];
        int received = 0;
        const OwnTime own;
        QVERIFY(port.Read(buffer, sizeof buffer, received));
        QVERIFY(own.Ms() < 200);
        QCOMPARE(received, 500);
        QCOMPARE(std::string(buffer, 500), sent.substr(0, 500));

        // The rest waits in the driver for the next window.
        QVERIFY(port.SetReadTime(0.05));
        QVERIFY(port.Read(buffer, sizeof buffer, received));
        QCOMPARE(received, 100);
        QCOMPARE(std::string(buffer, 100), sent.substr(500));
    }

    void lateBytesJoinTheWindow()
    {
        PtyLine line(1);
        Win32_Comport_v1_0_0 port;
        QVERIFY(port.Open());
        // A long window: the helper thread's bytes fall into it also when
        // that thread gets its turn late.
        QVERIFY(port.SetReadTime(0.4));
        QVERIFY(line.send("RU 01\r"));
        // The first 6 bytes are already waiting, and the next 8 arrive about 60 ms later. All 14
        // come back from one Read, and the call still lasts the full 400 ms, so a buffer that is
        // only partly filled never ends a window early.
        std::thread unit([&line] {
            platform::SleepMs(60);
            line.send("*\r08,16\r");
        });
        char buffer[500];
        int received = 0;
        const auto t0 = MonotonicMs();
        const bool ok = port.Read(buffer, sizeof buffer, received);
        const auto spent = MonotonicMs() - t0;
        unit.join();
        QVERIFY(ok);
        QCOMPARE(std::string(buffer, size_t(received)), std::string("RU 01\r*\r08,16\r"));
        QVERIFY2(spent >= 400, qPrintable(QString::number(spent)));
    }

    // The monitor's thread may wake after its window has ended although the
    // answer came inside it (a busy machine). Here the process is stopped
    // through the end of the window and the answer arrives meanwhile: it
    // still belongs to that window.
    void answerInsideAWindowSleptThroughIsRead()
    {
        PtyLine line(1);
        Win32_Comport_v1_0_0 port;
        QVERIFY(port.Open());
        QVERIFY(port.SetReadTime(1.0));
        const std::string answer = "*\r08,16\r";
        const pid_t reader = getpid();
        // The child stops this process with SIGSTOP after 50 ms and writes the answer while the
        // process is stopped. It resumes the process 1.3 s later, past the 1.0 s window. The
        // reader therefore wakes only after its deadline, yet must still return the answer that
        // arrived inside the window.
        const pid_t helper = fork();
        QVERIFY(helper >= 0);
        if (helper == 0) {
            // Only calls that are safe after a fork in a threaded process.
            const timespec beforeStop{0, 50 * 1000 * 1000};
            const timespec pastTheWindow{1, 300 * 1000 * 1000};
            nanosleep(&beforeStop, nullptr);
            kill(reader, SIGSTOP);
            const bool sent = line.send(answer);
            nanosleep(&pastTheWindow, nullptr);
            kill(reader, SIGCONT);
            // _exit leaves the child without running the parent's exit handlers, and the exit
            // status reports whether the send worked.
            _exit(sent ? 0 : 1);
        }
        char buffer[500];
        int received = 0;
        const auto t0 = MonotonicMs();
        const bool ok = port.Read(buffer, sizeof buffer, received);
        const auto spent = MonotonicMs() - t0;
        int status = -1;
        // The child is reaped before the other checks, so a failing assertion cannot leave it
        // behind.
        QCOMPARE(waitpid(helper, &status, 0), helper);
        QVERIFY(ok);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        // Stopped until after the deadline, so woken only past it.
        QVERIFY2(spent >= 1300, qPrintable(QString::number(spent)));
        QCOMPARE(std::string(buffer, size_t(received)), answer);
    }

    void writeDrainsStaleInput()
    {
        PtyLine line(1);
        Win32_Comport_v1_0_0 port;
        QVERIFY(port.Open());
        // The stale reply reaches the driver before Write. The 50 ms Read after Write finds
        // nothing, so Write discards pending input before it sends.
        QVERIFY(line.send("stale reply\r"));
        platform::SleepMs(20); // let it reach the driver
        int written = 0;
        QVERIFY(port.Write("RU 01\r", 6, written));
        QCOMPARE(written, 6);
        QCOMPARE(line.receive(), std::string("RU 01\r"));
        char buffer[64];
        int received = -1;
        QVERIFY(port.SetReadTime(0.05));
        QVERIFY(port.Read(buffer, sizeof buffer, received));
        QCOMPARE(received, 0);

        // A null buffer or a zero length fails with written 0, and nothing reaches the line within
        // 50 ms.
        QVERIFY(!port.Write(nullptr, 6, written));
        QCOMPARE(written, 0);
        QVERIFY(!port.Write("x", 0, written));
        QCOMPARE(line.receive(50), std::string());
    }

    void openOtherPortClosesTheFirst()
    {
        PtyLine one(1);
        PtyLine three(3);
        Win32_Comport_v1_0_0 port;
        // Opening the port number that is already open, or setting it again, keeps the port open.
        QVERIFY(port.Open(1));
        QVERIFY(port.Open(1));
        QVERIFY(port.SetPort(1));
        QVERIFY(port.IsOpen());

        // Opening another number closes the first port. The check below shows this: COM1 can be
        // opened directly again, while COM3 cannot.
        QVERIFY(port.Open(3));
        QCOMPARE(port.GetPort(), 3);
        QVERIFY(port.IsOpen());
        // COM1 is free again, COM3 is held.
        const auto h1 = platform::OpenComPort(1);
        QVERIFY(h1 != platform::kInvalidSerial);
        platform::CloseSerial(h1);
        QCOMPARE(platform::OpenComPort(3), platform::kInvalidSerial);

        // Changing to a different number closes the port and records the new number, even with no
        // line for COM2.
        QVERIFY(port.SetPort(2));
        QVERIFY(port.IsClosed());
        QCOMPARE(port.GetPort(), 2);
    }

    void missingDeviceThenPresent()
    {
        qputenv("COM5", "/nonexistent/tty");
        Win32_Comport_v1_0_0 port;
        // The failed Open still records 5 as the port, so the plain Open below uses it once
        // PtyLine(5) provides the device.
        QVERIFY(!port.Open(5));
        QVERIFY(port.IsClosed());
        QCOMPARE(port.GetPort(), 5);
        PtyLine line(5);
        QVERIFY(port.Open());
        QVERIFY(port.IsOpen());
    }

    void portName_data()
    {
        // The length counts the terminating zero. "COM1" needs 5 bytes, so a length of 4 gives an
        // empty string, and "COM10" does not fit in 5. Port 0 gives no name at all.
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("length");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("COM1") << 1 << 30 << QByteArray("COM1");
        QTest::newRow("COM10") << 10 << 30 << QByteArray("COM10");
        QTest::newRow("port 0") << 0 << 30 << QByteArray("");
        QTest::newRow("4 bytes") << 1 << 4 << QByteArray("");
        QTest::newRow("5 bytes") << 1 << 5 << QByteArray("COM1");
        QTest::newRow("COM10 in 5") << 10 << 5 << QByteArray("");
    }
    void portName()
    {
        QFETCH(int, port);
        QFETCH(int, length);
        QFETCH(QByteArray, name);
        Win32_Comport_v1_0_0 object;
        QVERIFY(object.SetPort(port));
        // The buffer is one byte larger than the largest length and is prefilled with 'x'.
        char buffer[31];
        std::memset(buffer, 'x', sizeof buffer);
        QCOMPARE(object.GetPortName(buffer, length), buffer);
        QCOMPARE(QByteArray(buffer), name);
        // Everything after the name, up to the length, must be zero, and buffer[length] must stay
        // 'x', so the call writes exactly length bytes. For example, port 1 with length 5 gives
        // "COM1", one zero, then 'x' at index 5.
        QVERIFY(AllZero(buffer + name.size(), length - int(name.size())));
        QCOMPARE(buffer[length], 'x');
    }

    void zeroTimeoutsKeepTheirField()
    {
        PtyLine line(1);
        Win32_Comport_v1_0_0 port;
        QVERIFY(port.Open());
        platform::SerialTimeouts t;
        t.readTotalMultiplier = 1;
        t.readTotalConstant = 2;
        // The fields set here read back unchanged, and the interval keeps the value Open wrote.
        QVERIFY(port.SetTimeouts(t));
        platform::SerialTimeouts back;
        QVERIFY(port.GetTimeouts(back));
        QCOMPARE(back.readInterval, 0xFFFFFFFFu);
        QCOMPARE(back.readTotalMultiplier, 1u);
        QCOMPARE(back.readTotalConstant, 2u);
        QCOMPARE(back.writeTotalMultiplier, 0u);

        // A call with all five arguments zero changes none of the stored fields.
        QVERIFY(port.SetTimeouts(0, 0, 0, 0, 0));
        platform::SerialTimeouts same;
        QVERIFY(port.GetTimeouts(same));
        QCOMPARE(same.readInterval, back.readInterval);
        QCOMPARE(same.readTotalMultiplier, back.readTotalMultiplier);
        QCOMPARE(same.readTotalConstant, back.readTotalConstant);
        QCOMPARE(same.writeTotalMultiplier, back.writeTotalMultiplier);
        QCOMPARE(same.writeTotalConstant, back.writeTotalConstant);

        // Whatever the record holds, reads do not block beyond the window.
        QVERIFY(port.SetTimeouts(0, 5000, 5000, 0, 0));
        // Even with large read values in the record, a one-byte Read with nothing sent returns
        // within 150 ms, so the record never stretches the wait beyond the 50 ms window.
        QVERIFY(port.SetReadTime(0.05));
        char c;
        int received = 0;
        const OwnTime own;
        QVERIFY(port.Read(&c, 1, received));
        QVERIFY(own.Ms() < 150);
    }
};

QTEST_GUILESS_MAIN(TestComport)
#include "test_comport.moc"
