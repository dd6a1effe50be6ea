/*
 * Runs a program, or an interactive shell, inside a detached 120x50 tmux session on a server
 * socket of this object's own, and reads the pane back for end-to-end tests. start and startShell
 * both go through startScript. It writes the tmux.conf that every later tmux call loads, makes the
 * session "t" and records its terminal device, so it must run before send, screen, pid or
 * terminalSettings. Each tmux call is a separate process. The waiting methods poll every 20 ms and
 * leave an excerpt of the pane in lastError when they time out.
 */
#include "tests/console/tmux_console.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <atomic>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Entries in this list are sent as tmux key names; any other entry is sent with -l and typed
// literally.
const QStringList kKeyNames = {"Enter", "Escape", "BSpace", "Up", "Down", "Left", "Right", "Home", "End",
                               "DC", "IC", "PPage", "NPage", "F1", "F5", "F11", "F12",
                               "C-z", "C-\\"};

// Single-quotes the text for sh and turns each ' into '\'', so it's becomes 'it'\''s'.
QString ShellQuote(const QString& s)
{
    QString q = s;
    q.replace("'", "'\\''");
    return "'" + q + "'";
}

} // namespace

TmuxConsole::TmuxConsole()
{
    // The pid plus a per-process count keeps apart the servers of parallel test processes and of
    // several consoles in one process.
    static std::atomic<int> counter{0};
    socket_ = QString("lintrop-e2e-%1-%2").arg(getpid()).arg(counter++);
}

TmuxConsole::~TmuxConsole()
{
    // Ends the server and every process in its panes. A failure here is only recorded in
    // lastError.
    tmux({"kill-server"});
}

bool TmuxConsole::tmux(const QStringList& args, QByteArray* out)
{
    QProcess p;
    p.start("tmux", QStringList{"-L", socket_, "-f", dir_.filePath("tmux.conf")} + args);
    // Waits up to 30 s. A time-out, a crash or a non-zero exit all count as failure, and lastError
    // then gets the arguments, Qt's error text and tmux's stderr.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        lastError_ = "tmux " + args.join(' ') + ": " + p.errorString() + " "
                     + QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    // Output is handed back only on success.
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

bool TmuxConsole::start(const QString& program, const QString& comPath,
                        const QStringList& arguments)
{
    QString command = ShellQuote(program);
    for (const QString& argument : arguments)
        command += ' ' + ShellQuote(argument);
    // COM1 is set for the program alone. echo writes the status plus a newline to the exit file.
    // sleep 600 keeps the pane and its history alive after the program ends, so screen() still
    // works.
    return startScript(QString("COM1=%1 %2; echo $? > %3; sleep 600")
                           .arg(ShellQuote(comPath), command, ShellQuote(dir_.filePath("exit"))));
}

bool TmuxConsole::startShell(const QString& comPath, const QString& prompt)
{
    // Unsetting ENV stops sh -i from reading a start-up file that could change the prompt. exec
    // makes the interactive shell the pane's own process.
    return startScript(QString("unset ENV; export COM1=%1 PS1=%2; exec sh -i")
                           .arg(ShellQuote(comPath), ShellQuote(prompt)));
}

bool TmuxConsole::startScript(const QString& script)
{
    // The temporary folder could not be made.
    if (!dir_.isValid())
        return false;
    QFile conf(dir_.filePath("tmux.conf"));
    if (!conf.open(QIODevice::WriteOnly))
        return false;
    // A large history so that a capture from "-" still holds the whole run.
    conf.write("set -g history-limit 100000\n");
    conf.close();
    // A program that a signal such as SIGQUIT ends leaves no core file.
    if (!tmux({"new-session", "-d", "-s", "t", "-x", "120", "-y", "50", "ulimit -c 0; " + script}))
        return false;
    QByteArray tty;
    if (!tmux({"display-message", "-p", "-t", "t", "#{pane_tty}"}, &tty))
        return false;
    // Kept for terminalSettings.
    paneTty_ = QString::fromLocal8Bit(tty.trimmed());
    return true;
}

bool TmuxConsole::send(const QStringList& keys)
{
    for (const QString& k : keys) {
        const bool named = kKeyNames.contains(k);
        QStringList args{"send-keys", "-t", "t"};
        if (!named)
            args << "-l";
        // Each entry is its own tmux call; after a failure, the keys before it have already been
        // sent.
        if (!tmux(args << k))
            return false;
    }
    return true;
}

QString TmuxConsole::screen()
{
    QByteArray out;
    // -J joins wrapped lines and -S - starts at the oldest history line. A failed capture leaves
    // out empty, so the result is an empty string.
    tmux({"capture-pane", "-p", "-J", "-S", "-", "-t", "t"}, &out);
    return QString::fromLocal8Bit(out);
}

bool TmuxConsole::waitForCount(const QString& text, int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (screen().count(text) >= count)
            return true;
        QThread::msleep(20);
    }
    // The last 1500 characters of the pane.
    lastError_ = "no \"" + text + "\" on the pane; it shows:\n" + screen().right(1500);
    return false;
}

bool TmuxConsole::waitFor(const QString& text, int timeoutMs)
{
    return waitForCount(text, 1, timeoutMs);
}

bool TmuxConsole::step(const QStringList& keys, const QString& text, int timeoutMs)
{
    // Counted before sending, so text left on the pane by earlier steps cannot satisfy the wait: a
    // prompt already shown 3 times must appear a 4th time.
    const int before = screen().count(text);
    return send(keys) && waitForCount(text, before + 1, timeoutMs);
}

int TmuxConsole::pid()
{
    QByteArray shell;
    // pane_pid is the shell that runs the script; its children are looked up with pgrep -P.
    if (!tmux({"display-message", "-p", "-t", "t", "#{pane_pid}"}, &shell))
        return 0;
    QProcess p;
    p.start("pgrep", {"-P", QString::fromLocal8Bit(shell.trimmed())});
    p.waitForFinished(30000);
    const QList<QByteArray> pids = p.readAllStandardOutput().split('\n');
    // The shell's children: the program, or sleep once it has ended.
    for (const QByteArray& id : pids) {
        const int n = id.trimmed().toInt();
        if (n <= 0)
            continue;
        QFile comm(QString("/proc/%1/comm").arg(n));
        // A child whose comm starts with "sleep" is the sleep 600 that follows the program, so it
        // is skipped.
        if (comm.open(QIODevice::ReadOnly) && !comm.readAll().startsWith("sleep"))
            return n;
    }
    return 0;
}

bool TmuxConsole::waitForExit(int& status, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    QFile file(dir_.filePath("exit"));
    while (!deadline.hasExpired()) {
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray text = file.readAll();
            file.close();
            // Without the final newline the echo may still be writing, so the file is read again
            // on a later round. status is the shell's $? value.
            if (text.endsWith('\n')) {
                status = text.trimmed().toInt();
                return true;
            }
        }
        QThread::msleep(20);
    }
    lastError_ = "the program did not end; screen:\n" + screen().right(1500);
    return false;
}

bool TmuxConsole::terminalSettings(termios& settings)
{
    // O_NOCTTY keeps the pane's terminal from becoming this process's controlling terminal, and
    // O_NONBLOCK keeps open from waiting on the line.
    const int fd = open(paneTty_.toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool ok = tcgetattr(fd, &settings) == 0;
    close(fd);
    return ok;
}
