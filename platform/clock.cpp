#include "platform/clock.h"

#include <cerrno>
#include <climits>
#include <ctime>

#include <poll.h>

namespace platform {

std::int64_t MonotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

int PollMs(std::int64_t deadlineMs)
{
    const std::int64_t left = deadlineMs - MonotonicMs();
    if (left <= 0)
        return 0;
    return left > INT_MAX ? INT_MAX : int(left);
}

bool SleepMs(int ms, int wakeFd)
{
    if (ms <= 0)
        return false;
    if (wakeFd < 0) {
        // Resume after a signal so the pause keeps its full length.
        timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
        while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
        }
        return false;
    }
    // One wait for both the time and the descriptor: whatever makes it
    // readable, from whichever thread and at whatever moment, ends it, even
    // before the wait has begun.
    const std::int64_t deadline = MonotonicMs() + ms;
    for (;;) {
        pollfd p{wakeFd, POLLIN, 0};
        const int ready = poll(&p, 1, PollMs(deadline));
        if (ready > 0)
            return true;
        if (ready == 0 && MonotonicMs() >= deadline)
            return false;
        if (ready < 0 && errno != EINTR)
            return SleepMs(PollMs(deadline));
    }
}

} // namespace platform
