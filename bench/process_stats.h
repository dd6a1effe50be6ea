// What the benchmarks read about their own process: CPU time of the calling
// thread, resident size (ResidentKiB, shared with the tests), and a monotonic
// clock with sub-millisecond steps.
#pragma once

#include <chrono>
#include <ctime>

#include "tests/common/process_memory.h"

namespace bench {

// CPU time of the calling thread only (other threads and processes, such
// as the emulators, do not count).
inline double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1000.0 + double(ts.tv_nsec) / 1e6;
}

inline double NowMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace bench
