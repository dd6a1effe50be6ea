#include "platform/terminal_input.h"

#include "platform/clock.h"
#include "platform/held_ports.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

termios savedSettings{};
volatile std::sig_atomic_t rawActive = 0;
struct sigaction savedActions[3];
bool handlersInstalled = false;

// Runs inside a signal handler: only async-signal-safe calls.
void RestoreOnSignal(int sig)
{
    if (rawActive) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
        rawActive = 0;
    }
    // Nothing after this handler runs: the serial ports are given back here
    // or stay exclusive and raw.
    GiveBackHeldPortsFromSignal();
    // End the way the signal would have ended us without the handler.
    signal(sig, SIG_DFL);
    raise(sig);
}

void RestoreAtExit() { TerminalInput::Restore(); }

} // namespace

TerminalInput::TerminalInput()
{
    // Also when keys come from a pipe: the ports are given back all the
    // same. A signal ignored from the start (nohup, a background job of a
    // script) stays ignored.
    struct sigaction action{};
    action.sa_handler = RestoreOnSignal;
    // One handler at a time: a second signal waits, and the first ends us.
    sigemptyset(&action.sa_mask);
    for (const int sig : kEndSignals)
        sigaddset(&action.sa_mask, sig);
    for (int i = 0; i < 3; ++i) {
        sigaction(kEndSignals[i], nullptr, &savedActions[i]);
        if (savedActions[i].sa_handler != SIG_IGN)
            sigaction(kEndSignals[i], &action, nullptr);
    }
    handlersInstalled = true;

    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedSettings) != 0)
        return;
    static bool exitHookSet = false;
    if (!exitHookSet) {
        std::atexit(RestoreAtExit);
        exitHookSet = true;
    }

    termios raw = savedSettings;
    // Keys one by one without echo; CR stays CR; Ctrl+S/Ctrl+Q are keys.
    // Ctrl+C still raises SIGINT, and output processing stays as it was.
    raw.c_lflag &= ~tcflag_t(ICANON | ECHO | IEXTEN);
    raw.c_iflag &= ~tcflag_t(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    rawActive = 1;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

TerminalInput::~TerminalInput()
{
    Restore();
    if (handlersInstalled) {
        for (int i = 0; i < 3; ++i)
            sigaction(kEndSignals[i], &savedActions[i], nullptr);
        handlersInstalled = false;
    }
}

void TerminalInput::Restore()
{
    if (!rawActive)
        return;
    rawActive = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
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
        pollfd pfd{STDIN_FILENO, POLLIN, 0};
        const int ready = poll(&pfd, 1, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return kEof;
        }
        if (ready == 0)
            return kTimeout;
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
