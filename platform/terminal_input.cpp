#include "platform/terminal_input.h"

#include "platform/clock.h"
#include "platform/held_ports.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <iterator>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kEndSignalCount = int(std::size(kEndSignals));
// A stop from the terminal (Ctrl-Z) and the continue after it (fg, bg).
constexpr int kStopSignals[] = {SIGTSTP, SIGCONT};
constexpr int kStopSignalCount = int(std::size(kStopSignals));

termios savedSettings{};
termios rawSettings{};
// Set while the terminal is meant to be raw (also while a stop has handed it
// back), and while it has our raw settings.
volatile std::sig_atomic_t rawActive = 0;
volatile std::sig_atomic_t terminalRaw = 0;
struct sigaction savedEndActions[kEndSignalCount];
struct sigaction savedStopActions[kStopSignalCount];
bool endHandlersInstalled = false;
bool stopHandlersInstalled = false;
// A byte in this pipe tells the key reader that the terminal came back
// after a stop: the handler cannot say it any other way without a race
// between a check and the wait that follows it.
int continuedPipe[2] = {-1, -1};

// The handlers below run inside a signal handler: only async-signal-safe
// calls, and errno as the interrupted code left it.

void RestoreOnSignal(int sig)
{
    // Also from the background (SIGTTOU is blocked here): a job stopped
    // with SIGSTOP and killed keeps no raw terminal either.
    if (rawActive && terminalRaw)
        tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
    rawActive = 0;
    terminalRaw = 0;
    // Nothing after this handler runs: the serial ports are given back here
    // or stay exclusive and raw.
    GiveBackHeldPortsFromSignal();
    // End the way the signal would have ended us without the handler.
    signal(sig, SIG_DFL);
    raise(sig);
}

// The terminal's settings are ours to change only while this process is in
// its foreground: in the background the shell owns them (and a change would
// only stop us with SIGTTOU).
bool InForeground()
{
    return tcgetpgrp(STDIN_FILENO) == getpgrp();
}

// Raw mode again after a continue; one in the background leaves it to the
// continue after the next `fg`. True when the terminal is ours again.
bool ReapplyRaw()
{
    if (rawActive && InForeground()) {
        tcsetattr(STDIN_FILENO, TCSANOW, &rawSettings);
        terminalRaw = 1;
        return true;
    }
    return false;
}

// Installs handler for sig with every signal handled here blocked while it
// runs: one handler at a time, and a second end signal waits while the first
// ends us. With `found`, the action there before is kept in it, and a signal
// ignored from the start (nohup, a background job of a script) stays ignored.
void Install(int sig, void (*handler)(int), int flags, struct sigaction* found)
{
    if (found) {
        sigaction(sig, nullptr, found);
        if (found->sa_handler == SIG_IGN)
            return;
    }
    struct sigaction action{};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigemptyset(&action.sa_mask);
    for (const int other : kEndSignals)
        sigaddset(&action.sa_mask, other);
    for (const int other : kStopSignals)
        sigaddset(&action.sa_mask, other);
    sigaddset(&action.sa_mask, SIGTTOU);
    sigaction(sig, &action, nullptr);
}

// The program goes on after a stop or a continue: its terminal writes and
// waits are not to fail with EINTR.
constexpr int kStopHandlerFlags = SA_RESTART;

void OnStopSignal(int sig)
{
    const int savedErrno = errno;
    if (sig == SIGTSTP) {
        // The shell gets its terminal back as we found it. The serial port
        // stays as it is: we still hold it open, and a line left with the
        // settings it was found with could echo a unit's late answer back
        // onto the line as a command.
        if (terminalRaw && InForeground()) {
            tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
            terminalRaw = 0;
        }
        // Stop for real: the default action, delivered as soon as it is
        // unblocked. Without a stop (an orphaned process group ignores it)
        // raise simply returns.
        signal(SIGTSTP, SIG_DFL);
        sigset_t stop;
        sigemptyset(&stop);
        sigaddset(&stop, SIGTSTP);
        raise(SIGTSTP);
        sigprocmask(SIG_UNBLOCK, &stop, nullptr);
        // Continued (the mask goes back when the handler returns).
        sigprocmask(SIG_BLOCK, &stop, nullptr);
        Install(SIGTSTP, OnStopSignal, kStopHandlerFlags, nullptr);
    }
    // Back in the foreground: the shell has written over the screen since
    // the stop, so the key reader is told to show it again. A pipe that is
    // full already says so.
    if (ReapplyRaw() && sig == SIGCONT && continuedPipe[1] >= 0) {
        const char note = 'c';
        (void)!write(continuedPipe[1], &note, 1);
    }
    errno = savedErrno;
}

void RestoreAtExit() { TerminalInput::Restore(); }

} // namespace

TerminalInput::TerminalInput()
{
    // Also when keys come from a pipe: the ports are given back all the
    // same.
    for (int i = 0; i < kEndSignalCount; ++i)
        Install(kEndSignals[i], RestoreOnSignal, 0, &savedEndActions[i]);
    endHandlersInstalled = true;

    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedSettings) != 0)
        return;
    static bool exitHookSet = false;
    if (!exitHookSet) {
        std::atexit(RestoreAtExit);
        exitHookSet = true;
    }

    rawSettings = savedSettings;
    // Keys one by one without echo; CR stays CR; Ctrl+S/Ctrl+Q are keys.
    // Ctrl+C still raises SIGINT, and output processing stays as it was.
    rawSettings.c_lflag &= ~tcflag_t(ICANON | ECHO | IEXTEN);
    rawSettings.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    rawSettings.c_cc[VMIN] = 1;
    rawSettings.c_cc[VTIME] = 0;
    rawActive = 1;
    terminalRaw = 1;

    if (continuedPipe[0] < 0 && pipe2(continuedPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        continuedPipe[0] = continuedPipe[1] = -1;
    // Only a terminal in raw mode has anything to hand over on a stop.
    for (int i = 0; i < kStopSignalCount; ++i)
        Install(kStopSignals[i], OnStopSignal, kStopHandlerFlags, &savedStopActions[i]);
    stopHandlersInstalled = true;
    tcsetattr(STDIN_FILENO, TCSANOW, &rawSettings);
}

TerminalInput::~TerminalInput()
{
    Restore();
    if (stopHandlersInstalled) {
        for (int i = 0; i < kStopSignalCount; ++i)
            sigaction(kStopSignals[i], &savedStopActions[i], nullptr);
        stopHandlersInstalled = false;
    }
    for (int& fd : continuedPipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
    if (endHandlersInstalled) {
        for (int i = 0; i < kEndSignalCount; ++i)
            sigaction(kEndSignals[i], &savedEndActions[i], nullptr);
        endHandlersInstalled = false;
    }
}

void TerminalInput::Restore()
{
    if (!rawActive)
        return;
    rawActive = 0;
    if (terminalRaw) {
        terminalRaw = 0;
        tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
    }
}

int TerminalInput::NextByte(int waitMs)
{
    const std::int64_t deadline = waitMs < 0 ? 0 : MonotonicMs() + waitMs;
    for (;;) {
        int timeout = -1;
        if (waitMs >= 0) {
            const std::int64_t left = deadline - MonotonicMs();
            timeout = left > 0 ? int(left) : 0;
        }
        pollfd pfd[2] = {{STDIN_FILENO, POLLIN, 0}, {continuedPipe[0], POLLIN, 0}};
        const int ready = poll(pfd, continuedPipe[0] >= 0 ? 2 : 1, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return kEof;
        }
        if (ready == 0)
            return kTimeout;
        if (continuedPipe[0] >= 0 && (pfd[1].revents & POLLIN)) {
            char notes[16];
            while (read(continuedPipe[0], notes, sizeof notes) > 0) {
            }
            return kContinued;
        }
        if (!(pfd[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)))
            continue;
        unsigned char byte = 0;
        const ssize_t n = read(STDIN_FILENO, &byte, 1);
        if (n == 1)
            return byte;
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        return kEof; // end of input, or an error that input cannot recover from
    }
}

} // namespace platform
