#include "common/endonsignals.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Both ends stay open for the life of the process: the handler stays
// installed until the very end, and a descriptor closed under it could be
// reused for a file it would then write to. Nothing reads the pipe: once
// the first signal has written to it, it stays readable, so that a wait
// that polls it ends whenever it begins, and whichever thread the signal
// interrupted.
int wakeFds[2] = {-1, -1};

// Set by the handler, never cleared; read by any thread. Only a lock-free
// atomic may be both.
std::atomic<bool> endSignalArrived{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// All a handler may safely do: a flag and one write to the pipe. The event
// loop does the rest.
void OnEndSignal(int signo)
{
    endSignalArrived.store(true);
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signo);
    // A full pipe already holds a wake-up.
    [[maybe_unused]] const ssize_t n = write(wakeFds[1], &byte, 1);
    errno = savedErrno;
}

// Opened once, before any handler can write to it.
bool OpenWakePipe()
{
    static const bool opened = [] {
        if (pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) == 0)
            return true;
        wakeFds[0] = wakeFds[1] = -1;
        return false;
    }();
    return opened;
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

} // namespace

bool EndSignalArrived()
{
    return endSignalArrived.load();
}

int EndSignalDescriptor()
{
    return OpenWakePipe() ? wakeFds[0] : -1;
}

void EndOnSignals(QObject* context, std::function<void()> quit)
{
    if (!OpenWakePipe())
        return;
    auto* notifier = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [notifier, quit = std::move(quit)] {
                         // The pipe stays readable from now on: the notifier
                         // is done with, and later signals change nothing.
                         notifier->setEnabled(false);
                         quit();
                     });
    CatchEndSignals();
}
