// CPU time of this process, to show that a wait does not spin.
#pragma once

#include <cstdint>
#include <ctime>

inline std::int64_t ProcessCpuMicros()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return std::int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
