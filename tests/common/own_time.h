// Elapsed time of the calling thread without the time it spent ready to
// run but waiting for a CPU (the kernel's scheduling statistics), so that an
// upper bound on how long a call took holds on a busy machine too: the
// delays such a machine adds are exactly that waiting. Lower bounds take the
// plain elapsed time, which a busy machine only lengthens.
#pragma once

#include <cstdint>
#include <ctime>
#include <fstream>

class OwnTime {
public:
    OwnTime() : startNs(NowNs()), startWaitNs(RunQueueWaitNs()) {}

    // Milliseconds since construction, waiting for a CPU left out.
    std::int64_t Ms() const
    {
        const std::int64_t elapsed = NowNs() - startNs;
        const std::int64_t waited = RunQueueWaitNs() - startWaitNs;
        return (elapsed - waited) / 1000000;
    }

private:
    static std::int64_t NowNs()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }

    // The second field of the thread's schedstat: ns spent on a run queue.
    // 0 where the kernel keeps no such statistics: plain elapsed time then.
    static std::int64_t RunQueueWaitNs()
    {
        std::ifstream in("/proc/thread-self/schedstat");
        long long runNs = 0;
        long long waitNs = 0;
        if (!(in >> runNs >> waitNs))
            return 0;
        return waitNs;
    }

    std::int64_t startNs;
    std::int64_t startWaitNs;
};
