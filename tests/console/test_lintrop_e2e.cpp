#include <QtTest>

#include "emulator_control.h"
#include "tests/common/ordinary_user.h"
#include "tests/common/terminal_settings.h"
#include "tests/console/tmux_console.h"

#include <csignal>
#include <memory>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

struct Step {
    QStringList keys;
    QString showsNext;
    int timeoutMs = 5000;
};
using Steps = QVector<Step>;
Q_DECLARE_METATYPE(Steps)

namespace {

const QString kMenuPrompt = "Enter value: ";

// Root passes a terminal's exclusive flag; the console's reopen is tested as
// this ordinary user instead.
constexpr int kNobody = 65534;

// A process's state letter from /proc ('T' stopped); 0 when it is gone.
char ProcessState(int pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const int end = text.lastIndexOf(')'); // the name in parentheses may hold anything
    return end >= 0 && end + 2 < text.size() ? text.at(end + 2) : 0;
}

// Waits until the pane's last text is text: what the console printed last
// (all of it, also where the pane draws a long write in parts).
bool EndsWith(TmuxConsole& console, const QString& text)
{
    return QTest::qWaitFor([&] { return console.screen().trimmed().endsWith(text.trimmed()); }, 20000);
}

QString SettingsText(const termios& t) { return QString::fromStdString(TerminalSettingsText(t)); }

bool IsRaw(const termios& t) { return !(t.c_lflag & ICANON) && !(t.c_lflag & ECHO) && !(t.c_iflag & ICRNL); }
bool IsCooked(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO) && (t.c_iflag & ICRNL); }

} // namespace

class TestLintropEndToEnd : public QObject {
    Q_OBJECT

    SwitchEmulator emu_;
    // The copy of lintrop that an ordinary user runs, while it runs.
    std::unique_ptr<OrdinaryUser> ordinary_;

    // A fresh line with units 1 and 12 (4 inputs, 4 outputs each) and
    // lintrop on it, at its main menu.
    void startConsole(TmuxConsole& console)
    {
        QVERIFY2(emu_.start(), qPrintable(emu_.lastError()));
        QVERIFY(emu_.addUnit(1, 4, 4));
        QVERIFY(emu_.addUnit(12, 4, 4));
        QVERIFY2(console.start(LINTROP_BIN, emu_.ptyPath()), qPrintable(console.lastError()));
        QVERIFY2(console.waitFor(kMenuPrompt), qPrintable(console.lastError()));
    }

    // A line with unit 1 that an ordinary user may open, and how lintrop is
    // started as that user.
    void startForOrdinaryUser(QString& program, QStringList& arguments)
    {
        ordinary_ = std::make_unique<OrdinaryUser>(QStringList{LINTROP_BIN});
        QVERIFY2(ordinary_->Error().isEmpty(), qPrintable(ordinary_->Error()));
        const OrdinaryUser::Command run = ordinary_->Run(LINTROP_BIN);
        program = run.program;
        arguments = run.arguments;
        QVERIFY2(emu_.start(), qPrintable(emu_.lastError()));
        QVERIFY(emu_.addUnit(1, 4, 4));
        if (OrdinaryUser::DropsRights())
            QVERIFY(chown(emu_.ptyPath().toLocal8Bit().constData(), kNobody, kNobody) == 0);
    }

    // lintrop on the line, its keys written to its standard input.
    void startWithKeysFromPipe(QProcess& lintrop, const QString& program, const QStringList& arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("COM1", emu_.ptyPath());
        lintrop.setProcessEnvironment(env);
        lintrop.start(program, arguments);
        QVERIFY(lintrop.waitForStarted());
    }

    void runSteps(TmuxConsole& console, const Steps& steps)
    {
        for (const Step& s : steps)
            QVERIFY2(console.step(s.keys, s.showsNext, s.timeoutMs), qPrintable(console.lastError()));
    }

private slots:
    void cleanup()
    {
        emu_.stop();
        ordinary_.reset();
    }

    void menuItems_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<bool>("silentUnit");
        QTest::addColumn<QList<QByteArray>>("line"); // every command that reached the line
        QTest::addColumn<QString>("shown");

        const QString done = "ENTER/ESC Continue";
        QTest::newRow("connect KVM")
            << Steps{{{"1"}, "MATRIX OPERATIONS"}, {{"1"}, "Enter KVM Output: "},
                     {{"2", "Enter"}, "Enter KVM Input: "}, {{"3", "Enter"}, done}}
            << false << QList<QByteArray>{"CS 01,03,02"}
            << "CS 01,03,02<CR>\nCS 01,03,02<CR>\n\n*<CR>\n\nENTER/ESC Continue";
        QTest::newRow("IP address")
            << Steps{{{"2"}, "ETHERNET OPERATIONS"}, {{"1"}, "xxx.xxx.xxx.xxx>: "},
                     {{"192.168.001.010", "Enter"}, done}}
            << false << QList<QByteArray>{"EA 01,192.168.1.10"}
            << "xxx.xxx.xxx.xxx>: 192.168.001.010\n\nEA 01,192.168.1.10<CR>\nEA 01,192.168.1.10<CR>\n\n*<CR>";
        QTest::newRow("all units to 2400 baud")
            << Steps{{{"1"}, "MATRIX OPERATIONS"}, {{"c"}, "Enter BAUD rate"},
                     {{"2400", "Enter"}, done}, {{"Enter"}, "(2400/COM1:)"}}
            << false << QList<QByteArray>{"CB 00,24"}
            << "CB 00,24<CR>\nCB 00,24<CR>\n\nENTER/ESC Continue";
        QTest::newRow("unit address 12")
            << Steps{{{"3"}, "SETUP OPTIONS"}, {{"3"}, "Enter UNIT ADDRESS"},
                     {{"1", "2", "Enter"}, "set unit Address (12)"}, {{"Escape"}, "MAIN OPTIONS"},
                     {{"1"}, "MATRIX OPERATIONS"}, {{"f"}, done}}
            << false << QList<QByteArray>{"RU 12"}
            << "RU 12<CR>\nRU 12<CR>\n\n*<CR>\n\n04,04<CR>\n\nENTER/ESC Continue";
        QTest::newRow("silent unit, 1 s time-out")
            << Steps{{{"3"}, "SETUP OPTIONS"}, {{"4"}, "Enter timeout"},
                     {{"1", "Enter"}, "set read Timeout (1)"}, {{"Escape"}, "MAIN OPTIONS"},
                     {{"1"}, "MATRIX OPERATIONS"}, {{"f"}, " ** Error **", 4000}}
            << true << QList<QByteArray>{"RU 01"}
            << "\nRU 01<CR>\n\n ** Error **\n\n\n         **** MATRIX OPERATIONS ****";
        QTest::newRow("editing and cursor keys leak no digits")
            << Steps{{{"1"}, "MATRIX OPERATIONS"}, {{"7"}, "Enter KVM Output: "},
                     {{"4", "BSpace", "Up", "F5", "DC", "F11", "3", "Enter"}, done}}
            << false << QList<QByteArray>{"RO 01,03"}
            << "RO 01,03<CR>\nRO 01,03<CR>\n\n*<CR>\n\n03<CR>\n\nENTER/ESC Continue";
    }
    void menuItems()
    {
        QFETCH(Steps, steps);
        QFETCH(bool, silentUnit);
        QFETCH(QList<QByteArray>, line);
        QFETCH(QString, shown);
        TmuxConsole console;
        startConsole(console);
        if (silentUnit)
            QVERIFY(emu_.setFault(1, EmulatorFault::Silent));
        runSteps(console, steps);
        QVERIFY2(console.waitFor(shown, 20000), qPrintable(console.lastError()));
        QCOMPARE(emu_.logCommands(), line);
    }

    void baudChangeReachesTheLine()
    {
        TmuxConsole console;
        startConsole(console);
        runSteps(console, {{{"1"}, "MATRIX OPERATIONS"}, {{"c"}, "Enter BAUD rate"},
                           {{"4", "Enter"}, "ENTER/ESC Continue"}, {{"Enter"}, "(4800/COM1:)"},
                           {{"f"}, "ENTER/ESC Continue"}});
        QCOMPARE(emu_.logCommands(), (QList<QByteArray>{"CB 00,48", "RU 01"}));
        QCOMPARE(emu_.unitState(1).speedCode, 48);
        // The console's own end of the line: only root gets past its
        // exclusive open to look.
        const int fd = open(emu_.ptyPath().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        if (fd >= 0) {
            termios t{};
            QVERIFY(tcgetattr(fd, &t) == 0);
            close(fd);
            QCOMPARE(cfgetospeed(&t), speed_t(B4800));
        }
    }

    void exitAfterYesRestoresTheTerminal()
    {
        TmuxConsole console;
        startConsole(console);
        termios t{};
        QVERIFY(console.terminalSettings(t));
        QVERIFY(IsRaw(t));
        runSteps(console, {{{"Escape"}, "Are you sure? <Y/N> "}, {{"n"}, "MAIN OPTIONS"},
                           {{"Escape"}, "Are you sure? <Y/N> "}});
        QVERIFY(console.send({"y"}));
        int status = -1;
        QVERIFY2(console.waitForExit(status), qPrintable(console.lastError()));
        QCOMPARE(status, 0);
        QVERIFY(console.terminalSettings(t));
        QVERIFY(IsCooked(t));
        QVERIFY(console.screen().contains("Are you sure? <Y/N> n"));
        QVERIFY(emu_.logCommands().isEmpty());
    }

    void signalRestoresTheTerminal_data()
    {
        QTest::addColumn<int>("sig");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGQUIT") << int(SIGQUIT);
    }
    void signalRestoresTheTerminal()
    {
        QFETCH(int, sig);
        TmuxConsole console;
        startConsole(console);
        runSteps(console, {{{"1"}, "MATRIX OPERATIONS"}, {{"1"}, "Enter KVM Output: "}});
        termios t{};
        QVERIFY(console.terminalSettings(t));
        QVERIFY(IsRaw(t));
        const int pid = console.pid();
        QVERIFY(pid > 0);
        QVERIFY(kill(pid, sig) == 0);
        int status = -1;
        QVERIFY2(console.waitForExit(status), qPrintable(console.lastError()));
        QCOMPARE(status, 128 + sig); // ended by the signal itself
        QVERIFY(console.terminalSettings(t));
        QVERIFY(IsCooked(t));
    }

    // As a user without root rights: the setup menu closes and reopens the
    // port and changes the speed, and the console still talks to the unit;
    // a second console started after the first ended gets the port too.
    void unprivilegedConsoleKeepsTheLine()
    {
        QString program;
        QStringList prefix;
        startForOrdinaryUser(program, prefix);
        if (QTest::currentTestFailed())
            return;

        const QByteArray answered = "RU 01<CR>\nRU 01<CR>\n\n*<CR>\n\n04,04<CR>";
        const QList<QByteArray> runs = {
            // Setup: port COM1 again (close and open), 4800 baud; then "RU".
            "31" "1" "2" "4800\r" "\x1b" "1f",
            "1f",
        };
        for (const QByteArray& keys : runs) {
            QProcess lintrop;
            startWithKeysFromPipe(lintrop, program, prefix);
            lintrop.write(keys);
            lintrop.closeWriteChannel();
            QVERIFY(lintrop.waitForFinished(15000));
            QCOMPARE(lintrop.exitCode(), 0);
            const QByteArray out = lintrop.readAllStandardOutput();
            const QByteArray err = lintrop.readAllStandardError();
            QVERIFY2(!out.contains("Could not open"), (out.right(600) + err).constData());
            QVERIFY2(out.contains(answered), (out.right(600) + err).constData());
        }
        QCOMPARE(emu_.logCommands(), (QList<QByteArray>{"RU 01", "RU 01"}));
    }

    // However lintrop ends, as an ordinary user, the line it used is left as
    // it found it: with its settings (here those of a line-editing terminal
    // at 2400 baud) and free for the next program of any user.
    void lineIsLeftAsFound_data()
    {
        QTest::addColumn<int>("sig"); // 0: the exit question answered with Y
        QTest::addColumn<bool>("keysFromTerminal");
        QTest::newRow("exit") << 0 << true;
        QTest::newRow("SIGINT") << int(SIGINT) << true;
        QTest::newRow("SIGTERM") << int(SIGTERM) << true;
        QTest::newRow("SIGHUP") << int(SIGHUP) << true;
        QTest::newRow("SIGQUIT") << int(SIGQUIT) << true;
        QTest::newRow("SIGTERM, keys from a pipe") << int(SIGTERM) << false;
    }
    void lineIsLeftAsFound()
    {
        QFETCH(int, sig);
        QFETCH(bool, keysFromTerminal);
        QString program;
        QStringList arguments;
        startForOrdinaryUser(program, arguments);
        if (QTest::currentTestFailed())
            return;
        const std::string line = emu_.ptyPath().toStdString();
        termios before{};
        QVERIFY(ReadTerminalSettings(line, before));
        QVERIFY(WriteTerminalSettings(line, CookedTerminalSettings(before)));
        QVERIFY(ReadTerminalSettings(line, before));

        // One exchange with the unit, so the line is in use when it ends.
        const QString answered = "04,04<CR>";
        if (keysFromTerminal) {
            TmuxConsole console;
            QVERIFY2(console.start(program, emu_.ptyPath(), arguments), qPrintable(console.lastError()));
            QVERIFY2(console.waitFor(kMenuPrompt), qPrintable(console.lastError()));
            runSteps(console, {{{"1"}, "MATRIX OPERATIONS"}, {{"f"}, answered}});
            if (sig == 0) {
                runSteps(console, {{{"Enter"}, "MATRIX OPERATIONS"}, {{"Escape"}, "MAIN OPTIONS"},
                                   {{"Escape"}, "Are you sure? <Y/N> "}});
                QVERIFY(console.send({"y"}));
            } else {
                const int pid = console.pid();
                QVERIFY(pid > 0);
                QVERIFY(kill(pid, sig) == 0);
            }
            int status = -1;
            QVERIFY2(console.waitForExit(status), qPrintable(console.lastError()));
            QCOMPARE(status, sig == 0 ? 0 : 128 + sig);
        } else {
            QProcess lintrop;
            startWithKeysFromPipe(lintrop, program, arguments);
            lintrop.write("1f"); // the pipe stays open: lintrop waits for more
            QByteArray out;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    out += lintrop.readAllStandardOutput();
                    return out.contains(answered.toLatin1());
                },
                15000));
            QVERIFY(kill(pid_t(lintrop.processId()), sig) == 0);
            QVERIFY(lintrop.waitForFinished(15000));
            QCOMPARE(lintrop.exitStatus(), QProcess::CrashExit); // ended by the signal
        }
        QCOMPARE(emu_.logCommands(), QList<QByteArray>{"RU 01"});

        termios after{};
        QVERIFY(ReadTerminalSettings(line, after));
        QCOMPARE(QString::fromStdString(TerminalSettingsText(after)),
                 QString::fromStdString(TerminalSettingsText(before)));
        QVERIFY(OrdinaryUser::CanOpen(emu_.ptyPath()));
    }

    // In a shell with job control: Ctrl-Z hands the shell its terminal with
    // the settings it had, while the line stays held as lintrop set it; `fg`
    // brings raw mode back (one key works without Enter) and shows the menu
    // and its prompt again at once, with what was typed at it; Ctrl-\ ends
    // lintrop as the other end signals do, terminal and line as before it
    // started.
    void stopContinueAndQuitKeepSettings()
    {
        QVERIFY2(emu_.start(), qPrintable(emu_.lastError()));
        QVERIFY(emu_.addUnit(1, 4, 4));
        const std::string line = emu_.ptyPath().toStdString();
        const QString prompt = "lintrop-test$ ";
        TmuxConsole console;
        QVERIFY2(console.startShell(emu_.ptyPath(), prompt), qPrintable(console.lastError()));
        QVERIFY2(console.waitFor(prompt), qPrintable(console.lastError()));
        termios t{};
        QVERIFY(console.terminalSettings(t));
        const QString shellTerminal = SettingsText(t);
        QVERIFY(ReadTerminalSettings(line, t));
        const QString lineFound = SettingsText(t);

        QVERIFY(console.send({LINTROP_BIN, "Enter"}));
        QVERIFY2(console.waitFor(kMenuPrompt), qPrintable(console.lastError()));
        runSteps(console, {{{"1"}, "MATRIX OPERATIONS"}, {{"f"}, "04,04<CR>"}, {{"Enter"}, "MATRIX OPERATIONS"}});
        QVERIFY(console.terminalSettings(t));
        QVERIFY(IsRaw(t));
        const QString raw = SettingsText(t);
        // Only root gets past the line's exclusive open to look while it is held.
        termios held{};
        const bool canLook = ReadTerminalSettings(line, held);
        const int pid = console.pid();
        QVERIFY(pid > 0);

        QVERIFY(console.send({"C-z"}));
        QVERIFY(QTest::qWaitFor([&] { return ProcessState(pid) == 'T'; }, 20000));
        QVERIFY(console.terminalSettings(t));
        QCOMPARE(SettingsText(t), shellTerminal);
        if (canLook) {
            QVERIFY(ReadTerminalSettings(line, t));
            QCOMPARE(SettingsText(t), SettingsText(held));
        }

        runSteps(console, {{{"fg", "Enter"}, "MATRIX OPERATIONS", 20000}});
        QVERIFY(QTest::qWaitFor(
            [&] { return ProcessState(pid) != 'T' && console.terminalSettings(t) && SettingsText(t) == raw; },
            20000));
        QVERIFY2(EndsWith(console, kMenuPrompt), qPrintable(console.screen().right(300)));

        const QString entry = "Enter KVM Output: 2";
        runSteps(console, {{{"1"}, "Enter KVM Output: "}, {{"2"}, entry}});
        QVERIFY(console.send({"C-z"}));
        QVERIFY(QTest::qWaitFor([&] { return ProcessState(pid) == 'T'; }, 20000));
        runSteps(console, {{{"fg", "Enter"}, "MATRIX OPERATIONS", 20000}});
        QVERIFY2(EndsWith(console, entry), qPrintable(console.screen().right(300)));
        runSteps(console, {{{"Escape"}, "MATRIX OPERATIONS"}, {{"f"}, "04,04<CR>"}});
        if (canLook) {
            QVERIFY(ReadTerminalSettings(line, t));
            QCOMPARE(SettingsText(t), SettingsText(held));
        }

        QVERIFY(console.send({"C-\\"}));
        runSteps(console, {{{"echo ended $?", "Enter"}, "ended 131"}}); // 128 + SIGQUIT
        QVERIFY(console.terminalSettings(t));
        QCOMPARE(SettingsText(t), shellTerminal);
        QVERIFY(ReadTerminalSettings(line, t));
        QCOMPARE(SettingsText(t), lineFound);
        QCOMPARE(emu_.logCommands(), (QList<QByteArray>{"RU 01", "RU 01"}));
    }

    // Started where nothing can stop it (no job control: the stop is not
    // carried out), Ctrl-Z leaves lintrop running in raw mode.
    void ctrlZWithoutJobControlKeepsRawMode()
    {
        TmuxConsole console;
        startConsole(console);
        termios t{};
        QVERIFY(console.terminalSettings(t));
        const QString raw = SettingsText(t);
        runSteps(console, {{{"1"}, "MATRIX OPERATIONS"}});
        QVERIFY(console.send({"C-z"}));
        runSteps(console, {{{"f"}, "04,04<CR>"}});
        QVERIFY(console.terminalSettings(t));
        QCOMPARE(SettingsText(t), raw);
    }

    void endOfInputEndsCleanly()
    {
        QVERIFY2(emu_.start(), qPrintable(emu_.lastError()));
        QVERIFY(emu_.addUnit(12, 4, 4));
        QProcess lintrop;
        startWithKeysFromPipe(lintrop, LINTROP_BIN, {});
        lintrop.write("3312\r\x1b" "1f");
        lintrop.closeWriteChannel();
        QVERIFY(lintrop.waitForFinished(10000));
        QCOMPARE(lintrop.exitStatus(), QProcess::NormalExit);
        QCOMPARE(lintrop.exitCode(), 0);
        const QByteArray out = lintrop.readAllStandardOutput();
        QVERIFY2(out.endsWith("Are you sure? <Y/N> \n"), out.right(300).constData());
        QCOMPARE(emu_.logCommands(), QList<QByteArray>{"RU 12"});
    }
};

QTEST_GUILESS_MAIN(TestLintropEndToEnd)
#include "test_lintrop_e2e.moc"
