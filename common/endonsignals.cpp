#include "common/endonsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Both ends stay open for the life of the process: the handler stays
// installed until the very end, and a descriptor closed under it could be
// reused for a file it would then write to.
int wakeFds[2] = {-1, -1};

// Set by the handler, never cleared.
volatile std::sig_atomic_t endSignalArrived = 0;

// All a handler may safely do: a flag and one write to the pipe. The event
// loop does the rest.
void OnEndSignal(int signo)
{
    endSignalArrived = 1;
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signo);
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = write(wakeFds[1], &byte, 1);
    errno = savedErrno;
}

bool OpenWakePipe()
{
    if (wakeFds[0] >= 0)
        return true;
    if (pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakeFds[0] = wakeFds[1] = -1;
        return false;
    }
    return true;
}

void CatchEndSignals()
{
    for (const int signo : kEndSignals) {
        struct sigaction previous {};
        if (sigaction(signo, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = OnEndSignal;
        sigemptyset(&action.sa_mask);
        // The serial code busy-polls with plain reads and writes: they go
        // on rather than fail with EINTR.
        action.sa_flags = SA_RESTART;
        sigaction(signo, &action, nullptr);
    }
}

void DrainWakePipe()
{
    unsigned char bytes[64];
    while (read(wakeFds[0], bytes, sizeof bytes) > 0) {
    }
}

} // namespace

bool EndSignalArrived()
{
    return endSignalArrived != 0;
}

void EndOnSignals(QObject* context, std::function<void()> quit)
{
    if (!OpenWakePipe())
        return;
    auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, context);
    auto ending = std::make_shared<bool>(false);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [ending, quit = std::move(quit)] {
                         DrainWakePipe();
                         if (*ending)
                             return;
                         *ending = true;
                         quit();
                     });
    CatchEndSignals();
}
