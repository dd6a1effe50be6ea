#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace platform {

std::int64_t MonotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void SleepMs(int ms, bool (*cut)())
{
    if (ms <= 0)
        return;
    timespec ts{ms / 1000, long(ms % 1000) * 1000000L};
    // Resume after a signal so the pause keeps its full length, unless the
    // signal asked for an end.
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
        if (cut && cut())
            return;
    }
}

} // namespace platform
