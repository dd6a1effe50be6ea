#include <QtTest>

#include "platform/clock.h"
#include "platform/held_ports.h"
#include "platform/serial.h"
#include "tests/common/cpu_clock.h"
#include "tests/common/own_time.h"
#include "tests/common/standard_error.h"
#include "tests/common/pty_line.h"
#include "tests/common/terminal_settings.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include <grp.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

constexpr int kPort = 7;

// Everything the device has to read within waitMs.
std::string ReadAll(SerialHandle h, int waitMs = 300)
{
    std::string got;
    const auto deadline = MonotonicMs() + waitMs;
    while (WaitSerialInput(h, deadline)) {
        char chunk[64];
        int n = 0;
        if (!ReadSerial(h, chunk, sizeof chunk, n))
            break;
        got.append(chunk, size_t(n));
    }
    return got;
}

// The user and group a test drops to when it runs as root: root passes the
// exclusive flag of a terminal, so only an ordinary user shows what it does.
constexpr uid_t kNobody = 65534;
// Exit code of a child that could not give up its rights.
constexpr int kCannotDrop = 97;

bool RunsAsRoot() { return geteuid() == 0; }

// Runs body in a child process as an ordinary user (user and group 65534
// when this process is root, else as it is) and returns its exit code.
int RunUnprivileged(const std::function<int()>& body)
{
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (RunsAsRoot()
            && (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0
                || setresuid(kNobody, kNobody, kNobody) != 0))
            _exit(kCannotDrop);
        const int code = body();
        std::fflush(nullptr);
        _exit(code);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A COM port on a fresh pty, opened through the layer and closed at the end.
struct OpenLine {
    PtyLine line{kPort};
    SerialHandle h = OpenComPort(kPort);
    ~OpenLine() { CloseSerial(h); }
};

} // namespace

class TestSerial : public QObject {
    Q_OBJECT
private slots:
    void devicePath_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QByteArray>("env");   // value of COM<n>; null = unset
        QTest::addColumn<QString>("expected");
        QTest::newRow("default") << 5 << QByteArray() << "/dev/ttyS4";
        QTest::newRow("COM1") << 1 << QByteArray() << "/dev/ttyS0";
        QTest::newRow("empty variable") << 5 << QByteArray("") << "/dev/ttyS4";
        QTest::newRow("variable") << 12 << QByteArray("/dev/ttyUSB0") << "/dev/ttyUSB0";
        QTest::newRow("zero") << 0 << QByteArray("/dev/x") << "";
        QTest::newRow("negative") << -1 << QByteArray() << "";
    }
    void devicePath()
    {
        QFETCH(int, n);
        QFETCH(QByteArray, env);
        QFETCH(QString, expected);
        const QByteArray var = "COM" + QByteArray::number(n);
        if (env.isNull())
            qunsetenv(var);
        else
            qputenv(var, env);
        QCOMPARE(QString::fromStdString(ComDevicePath(n)), expected);
        qunsetenv(var);
    }

    void numberFromName_data()
    {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<int>("n");
        QTest::newRow("COM3") << QByteArray("COM3") << 3;
        QTest::newRow("colon") << QByteArray("COM1:") << 1;
        QTest::newRow("two digits") << QByteArray("COM10") << 10;
        QTest::newRow("lower case") << QByteArray("com2") << 2;
        QTest::newRow("no digits") << QByteArray("COM") << 0;
        QTest::newRow("trailing text") << QByteArray("COM3x") << 0;
        QTest::newRow("two colons") << QByteArray("COM3::") << 0;
        QTest::newRow("other device") << QByteArray("LPT1") << 0;
        QTest::newRow("empty") << QByteArray("") << 0;
        QTest::newRow("huge") << QByteArray("COM99999999999") << 0;
    }
    void numberFromName()
    {
        QFETCH(QByteArray, name);
        QFETCH(int, n);
        QCOMPARE(ComNumberFromName(name.constData()), n);
        QCOMPARE(ComNumberFromName(nullptr), 0);
    }

    void bytesPassUntranslated()
    {
        OpenLine l;
        QVERIFY(l.line.ok());
        QVERIFY(l.h != kInvalidSerial);
        // A reply full of CRs, a LF and bytes a terminal would act on
        // (erase, interrupt, end of file, XOFF).
        const std::string reply("RU 01\r*\r\r01,02\r\n\r\x7f\x03\x04\x13\xff\x00\r", 22);
        QVERIFY(l.line.send(reply));
        QCOMPARE(ReadAll(l.h), reply);
        // Nothing the device received went back onto the line.
        QCOMPARE(l.line.receive(50), std::string());

        const std::string command("GM 01\r\r\n", 8);
        int written = -1;
        QVERIFY(WriteSerial(l.h, command.data(), int(command.size()), written));
        QCOMPARE(written, int(command.size()));
        QCOMPARE(l.line.receive(), command);
    }

    void readReturnsAtOnceWhenEmpty()
    {
        OpenLine l;
        char buf[16];
        int n = -1;
        const OwnTime own;
        QVERIFY(ReadSerial(l.h, buf, sizeof buf, n));
        QCOMPARE(n, 0);
        QVERIFY(own.Ms() < 20);
    }

    void quietWaitSleeps()
    {
        OpenLine l;
        const auto cpu0 = ProcessCpuMicros();
        const auto t0 = MonotonicMs();
        const OwnTime own;
        QVERIFY(!WaitSerialInput(l.h, t0 + 400));
        const auto spent = MonotonicMs() - t0;
        const auto cpuMs = (ProcessCpuMicros() - cpu0) / 1000;
        QVERIFY2(spent >= 400 && own.Ms() < 550, qPrintable(QString::number(spent)));
        QVERIFY2(cpuMs < 20, qPrintable(QString::number(cpuMs)));
    }

    void waitWakesOnInput()
    {
        OpenLine l;
        QVERIFY(l.line.send("x"));
        const OwnTime own;
        QVERIFY(WaitSerialInput(l.h, MonotonicMs() + 400));
        QVERIFY(own.Ms() < 100);
    }

    void hungUpLineDoesNotSpin()
    {
        OpenLine l;
        l.line.hangUp();
        const auto cpu0 = ProcessCpuMicros();
        const auto t0 = MonotonicMs();
        QVERIFY(!WaitSerialInput(l.h, t0 + 200));
        QVERIFY(MonotonicMs() - t0 >= 200);
        QVERIFY((ProcessCpuMicros() - cpu0) / 1000 < 20);
    }

    void openIsExclusive()
    {
        OpenLine l;
        QVERIFY(l.h != kInvalidSerial);
        QCOMPARE(OpenComPort(kPort), kInvalidSerial);
        QCOMPARE(OpenComPortByName("COM7:"), kInvalidSerial);
        QVERIFY(CloseSerial(l.h));
        QVERIFY(!CloseSerial(l.h));
        l.h = OpenComPortByName("COM7");
        QVERIFY(l.h != kInvalidSerial);
    }

    // The exclusive flag of a terminal outlives a close while the other side
    // of a pty stays open, and turns an ordinary user's next open away
    // unless the close clears it.
    void reopenWithoutRootRights()
    {
        PtyLine line(kPort);
        QVERIFY(line.ok());
        if (RunsAsRoot())
            QVERIFY(chown(line.slavePath().c_str(), kNobody, kNobody) == 0);
        const int code = RunUnprivileged([] {
            for (int round = 1; round <= 3; ++round) {
                const SerialHandle h = OpenComPort(kPort);
                if (h == kInvalidSerial)
                    return round;
                CloseSerial(h);
            }
            return 0;
        });
        if (code == kCannotDrop)
            QFAIL("This machine does not let the test give up root rights (setresuid failed)");
        QVERIFY2(code == 0, qPrintable(QString("open number %1 failed").arg(code)));
    }

    // Settings and the exclusive flag belong to the terminal and outlive
    // every descriptor: a program that ends with the port, by closing it or
    // from a signal handler with the descriptor still open, gives both back.
    void portIsGivenBackAsFound_data()
    {
        QTest::addColumn<bool>("fromSignal");
        QTest::newRow("closed") << false;
        QTest::newRow("from a signal handler") << true;
    }
    void portIsGivenBackAsFound()
    {
        QFETCH(bool, fromSignal);
        PtyLine line(kPort);
        QVERIFY(line.ok());
        if (RunsAsRoot())
            QVERIFY(chown(line.slavePath().c_str(), kNobody, kNobody) == 0);
        termios before{};
        QVERIFY(line.settings(before));
        QVERIFY(line.setSettings(CookedTerminalSettings(before)));
        QVERIFY(line.settings(before));

        const int code = RunUnprivileged([&] {
            const SerialHandle h = OpenComPort(kPort);
            termios held{};
            if (h == kInvalidSerial || !line.settings(held))
                return 1;
            if (held.c_lflag & ICANON)
                return 2; // not raw while held
            if (fromSignal)
                GiveBackHeldPortsFromSignal(); // the process's end closes h
            else
                CloseSerial(h);
            return 0;
        });
        if (code == kCannotDrop)
            QFAIL("This machine does not let the test give up root rights (setresuid failed)");
        QCOMPARE(code, 0);
        termios after{};
        QVERIFY(line.settings(after));
        QCOMPARE(TerminalSettingsText(after), TerminalSettingsText(before));
        QCOMPARE(RunUnprivileged([] {
                     const SerialHandle h = OpenComPort(kPort);
                     return h == kInvalidSerial ? 1 : (CloseSerial(h), 0);
                 }),
                 0);
    }

    void openFailureSaysWhy_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QString>("message"); // on standard error, once
        QTest::newRow("missing: silent") << QByteArray("/nonexistent/tty") << QString();
        QTest::newRow("not a terminal")
            << QByteArray("/dev/null")
            << "COM9 (/dev/null): cannot be opened: " + QString(strerror(ENOTTY)) + "\n";
    }
    void openFailureSaysWhy()
    {
        QFETCH(QByteArray, path);
        QFETCH(QString, message);
        qputenv("COM9", path);
        const std::string said = StandardErrorOf([] {
            QCOMPARE(OpenComPort(9), kInvalidSerial);
            QCOMPARE(OpenComPort(9), kInvalidSerial);
        });
        qunsetenv("COM9");
        QCOMPARE(QString::fromStdString(said), message);
    }

    // A port held by someone else is named once while it stays busy, and
    // again once it has been free in between.
    void busyPortIsNamedOncePerReason()
    {
        OpenLine l;
        QVERIFY(l.h != kInvalidSerial);
        const std::string busy =
            "COM7 (" + l.line.slavePath() + "): cannot be opened: " + strerror(EBUSY) + "\n";
        QCOMPARE(StandardErrorOf([] {
                     QCOMPARE(OpenComPort(kPort), kInvalidSerial);
                     QCOMPARE(OpenComPort(kPort), kInvalidSerial);
                 }),
                 busy);
        QVERIFY(CloseSerial(l.h));
        QCOMPARE(StandardErrorOf([&] {
                     l.h = OpenComPort(kPort);
                     QVERIFY(l.h != kInvalidSerial);
                     QCOMPARE(OpenComPort(kPort), kInvalidSerial);
                 }),
                 busy);
    }

    // No permission: the reason and the group that owns the device, by the
    // name the machine gives it. Inside a user namespace that leaves the
    // group out of its map (a service's PrivateUsers=) the group shows as
    // the overflow id, whose name ("nogroup") would send the reader the
    // wrong way: no name then.
    void deniedPortNamesItsGroup_data()
    {
        QTest::addColumn<bool>("ownUserNamespace");
        QTest::newRow("as the machine") << false;
        QTest::newRow("in a user namespace") << true;
    }
    void deniedPortNamesItsGroup()
    {
        QFETCH(bool, ownUserNamespace);
        PtyLine line(kPort);
        QVERIFY(line.ok());
        QVERIFY(chmod(line.slavePath().c_str(), 0) == 0);
        struct stat st{};
        QVERIFY(stat(line.slavePath().c_str(), &st) == 0);
        const group* owner = getgrgid(st.st_gid);
        int code = -1;
        const std::string said = StandardErrorOf([&] {
            code = RunUnprivileged([&] {
                if (ownUserNamespace && unshare(CLONE_NEWUSER) != 0)
                    return kCannotDrop;
                return OpenComPort(kPort) == kInvalidSerial ? 0 : 1;
            });
        });
        if (code == kCannotDrop)
            QFAIL("This machine does not let the test give up root rights or make a user namespace");
        QCOMPARE(code, 0);
        std::string expected =
            "COM7 (" + line.slavePath() + "): cannot be opened: " + strerror(EACCES);
        if (ownUserNamespace)
            expected += " (join the group that owns the device)";
        else if (owner && st.st_gid != 0)
            expected += std::string(" (join the group \"") + owner->gr_name + "\" that owns the device)";
        QCOMPARE(QString::fromStdString(said), QString::fromStdString(expected + "\n"));
    }

    void unusableDevices_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::newRow("missing") << QByteArray("/nonexistent/tty");
        QTest::newRow("not a terminal") << QByteArray("/dev/null");
    }
    void unusableDevices()
    {
        QFETCH(QByteArray, path);
        qputenv("COM9", path);
        QCOMPARE(OpenComPort(9), kInvalidSerial);
        qunsetenv("COM9");
        QCOMPARE(OpenComPort(0), kInvalidSerial);
        QCOMPARE(OpenComPortByName("LPT1"), kInvalidSerial);
    }

    void lineStartsRaw8N1()
    {
        OpenLine l;
        SerialState s;
        s.byteSize = 0;
        s.parity = s.stopBits = 9;
        s.parityCheck = true;
        QVERIFY(GetSerialState(l.h, s));
        QCOMPARE(s.byteSize, 8);
        QCOMPARE(s.parity, 0);
        QCOMPARE(s.stopBits, 0);
        QCOMPARE(s.parityCheck, false);
    }

    void setState_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<bool>("dtr");
        QTest::addColumn<bool>("ok");
        QTest::newRow("1200") << 1200 << true << true;
        QTest::newRow("9600") << 9600 << true << true;
        QTest::newRow("19200") << 19200 << true << true;
        QTest::newRow("115200") << 115200 << true << true;
        // A pty has no DTR line: refusing to drop it is not a failure.
        QTest::newRow("DTR off") << 4800 << false << true;
        QTest::newRow("odd rate") << 12345 << true << false;
    }
    void setState()
    {
        QFETCH(int, rate);
        QFETCH(bool, dtr);
        QFETCH(bool, ok);
        OpenLine l;
        SerialState s;
        QVERIFY(GetSerialState(l.h, s));
        const int before = s.baudRate;
        s.baudRate = rate;
        s.dtrControl = dtr;
        QCOMPARE(SetSerialState(l.h, s), ok);
        SerialState back;
        QVERIFY(GetSerialState(l.h, back));
        QCOMPARE(back.baudRate, ok ? rate : before);
        QCOMPARE(back.dtrControl, ok ? dtr : true);
        QCOMPARE(back.byteSize, 8);
    }

    // A pty keeps 8 data bits and no parity whatever it is told; stop bits
    // and input parity checking it takes.
    void lineFormatChanges()
    {
        OpenLine l;
        SerialState s;
        QVERIFY(GetSerialState(l.h, s));
        s.parityCheck = true;
        s.stopBits = 2;
        QVERIFY(SetSerialState(l.h, s));
        SerialState back;
        QVERIFY(GetSerialState(l.h, back));
        QCOMPARE(back.parityCheck, true);
        QCOMPARE(back.stopBits, 2);
        s.stopBits = 1; // one and a half stop bits: not on this system
        QVERIFY(!SetSerialState(l.h, s));
        s.stopBits = 0;
        s.byteSize = 9;
        QVERIFY(!SetSerialState(l.h, s));
        s.byteSize = 8;
        s.parity = 3;
        QVERIFY(!SetSerialState(l.h, s));
    }

    void timeoutsAreKeptPerHandle()
    {
        OpenLine l;
        SerialTimeouts t;
        QVERIFY(GetSerialTimeouts(l.h, t));
        QCOMPARE(t.readInterval, 0u);
        t = {0xFFFFFFFFu, 1, 2, 3, 4};
        QVERIFY(SetSerialTimeouts(l.h, t));
        SerialTimeouts back;
        QVERIFY(GetSerialTimeouts(l.h, back));
        QCOMPARE(back.readInterval, 0xFFFFFFFFu);
        QCOMPARE(back.readTotalMultiplier, 1u);
        QCOMPARE(back.readTotalConstant, 2u);
        QCOMPARE(back.writeTotalMultiplier, 3u);
        QCOMPARE(back.writeTotalConstant, 4u);
        // Reads stay immediate whatever the record says.
        char c;
        int n = -1;
        const OwnTime own;
        QVERIFY(ReadSerial(l.h, &c, 1, n));
        QVERIFY(own.Ms() < 20);
        QVERIFY(SetupSerialQueues(l.h, 4096, 4096));
    }

    void invalidHandleFails()
    {
        for (const SerialHandle h : {kInvalidSerial, 12345}) {
            SerialState s;
            SerialTimeouts t;
            char c = 0;
            int n = -1;
            QVERIFY(!GetSerialState(h, s));
            QVERIFY(!SetSerialState(h, s));
            QVERIFY(!GetSerialTimeouts(h, t));
            QVERIFY(!SetSerialTimeouts(h, t));
            QVERIFY(!SetupSerialQueues(h, 1, 1));
            QVERIFY(!ReadSerial(h, &c, 1, n));
            QCOMPARE(n, 0);
            n = -1;
            QVERIFY(!WriteSerial(h, &c, 1, n));
            QCOMPARE(n, 0);
            QVERIFY(!WaitSerialInput(h, MonotonicMs() + 10));
            QVERIFY(!CloseSerial(h));
        }
    }
};

QTEST_GUILESS_MAIN(TestSerial)
#include "test_serial.moc"
