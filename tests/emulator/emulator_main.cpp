// switch_emulator: switch units on one serial line behind a pseudo-terminal.
//
//   switch_emulator [--units 1:4x8,3:16x16] [--control] [--trace]
//
// Prints "pty <slave path>" as its first line; the program under test opens
// that path (for example COM1=<path>). With --control, stdin carries control
// commands (control_commands.h) and end of input ends the emulator; without
// it the emulator runs until SIGINT or SIGTERM. --trace writes every received
// command to stderr as it arrives.
#include "byte_escape.h"
#include "control_commands.h"
#include "pty_master.h"
#include "switch_line.h"

#include "platform/clock.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void OnStopSignal(int) { stopSignal = 1; }

// While no peer holds the slave open the master cannot be polled for input
// (it reports a hang-up at once), so the loop looks again after this pause.
constexpr int kNoPeerRetryMs = 10;

// A unit answers within the host's read window (the monitor's is 100 ms
// after a 50 ms pause); on a machine busy with other work the emulator must
// not wait that long for a turn. It asks for the lowest real-time priority,
// else a raised nice level, where the user may; it sleeps between commands,
// so it takes little time from anyone. Where neither is allowed it runs as
// it was started.
void AnswerPromptly()
{
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    if (sched_setscheduler(0, SCHED_FIFO, &param) == 0)
        return;
    setpriority(PRIO_PROCESS, 0, -10);
}

struct Options {
    std::string units;
    bool control = false;
    bool trace = false;
};

bool ParseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--units" && i + 1 < argc)
            options.units = argv[++i];
        else if (arg.rfind("--units=", 0) == 0)
            options.units = arg.substr(8);
        else if (arg == "--control")
            options.control = true;
        else if (arg == "--trace")
            options.trace = true;
        else
            return false;
    }
    return true;
}

// "1:4x8,3:16x16" -> units 1 and 3 with those sizes.
bool AddUnitsFromList(const std::string& list, emulator::SwitchLine& line)
{
    std::istringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) {
        size_t colon = item.find(':');
        if (colon == std::string::npos)
            return false;
        emulator::UnitConfig config;
        int address = 0;
        try {
            address = std::stoi(item.substr(0, colon));
        } catch (...) {
            return false;
        }
        if (!emulator::ParseUnitSize(item.substr(colon + 1), config.inputs, config.outputs)
            || !line.AddUnit(address, config))
            return false;
    }
    return true;
}

void WriteLines(const std::vector<std::string>& lines)
{
    for (const std::string& l : lines)
        std::fprintf(stdout, "%s\n", l.c_str());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s [--units 1:4x8,3:16x16] [--control] [--trace]\n", argv[0]);
        return 2;
    }
    emulator::SwitchLine line;
    if (!AddUnitsFromList(options.units, line)) {
        std::fprintf(stderr, "bad --units list '%s' (expected e.g. 1:4x8,3:16x16)\n",
                     options.units.c_str());
        return 2;
    }
    AnswerPromptly();
    emulator::PtyMaster pty;
    if (!pty.Open()) {
        std::fprintf(stderr, "cannot create a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }

    struct sigaction sa{};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    WriteLines({"pty " + pty.SlavePath()});
    if (!options.control) {
        std::fprintf(stderr, "switch emulator on %s (e.g. COM1=%s); Ctrl-C ends it\n",
                     pty.SlavePath().c_str(), pty.SlavePath().c_str());
    }

    emulator::ControlInterpreter control(line, pty.SlavePath());
    std::string controlInput;
    if (options.trace) {
        line.SetCommandObserver([](const emulator::LogEntry& entry) {
            std::fprintf(stderr, "%lld %s\n", static_cast<long long>(entry.timeMs),
                         emulator::EscapeBytes(entry.command).c_str());
        });
    }

    while (!stopSignal && !control.QuitRequested()) {
        std::int64_t now = platform::MonotonicMs();
        bool peer = pty.PeerPresent();

        int timeout = -1;
        std::int64_t due = line.NextDue();
        if (due >= 0)
            timeout = int(std::max<std::int64_t>(0, due - now));
        if (!peer)
            timeout = timeout < 0 ? kNoPeerRetryMs : std::min(timeout, kNoPeerRetryMs);

        pollfd fds[2];
        nfds_t count = 0;
        int ptyIndex = -1;
        int controlIndex = -1;
        if (peer) {
            ptyIndex = int(count);
            fds[count++] = pollfd{pty.Fd(), POLLIN, 0};
        }
        if (options.control) {
            controlIndex = int(count);
            fds[count++] = pollfd{STDIN_FILENO, POLLIN, 0};
        }
        int ready = ::poll(fds, count, timeout);
        if (ready < 0 && errno != EINTR)
            break;
        now = platform::MonotonicMs();

        if (ready > 0 && ptyIndex >= 0 && fds[ptyIndex].revents)
            line.Receive(pty.ReadAvailable(), now);

        if (ready > 0 && controlIndex >= 0 && fds[controlIndex].revents) {
            char buffer[4096];
            ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0 && !(n < 0 && errno == EINTR))
                break; // the controlling test went away
            if (n > 0)
                controlInput.append(buffer, size_t(n));
            size_t newline;
            while ((newline = controlInput.find('\n')) != std::string::npos) {
                std::string command = controlInput.substr(0, newline);
                controlInput.erase(0, newline + 1);
                if (!command.empty() && command.back() == '\r')
                    command.pop_back();
                WriteLines(control.Handle(command));
            }
        }

        std::string out = line.TakeDue(now);
        // Nobody to hear it: dropped, so a later peer does not find stale bytes.
        if (!out.empty() && pty.PeerPresent())
            pty.Write(out);
    }
    return 0;
}
