// Time for the protocol's windows and pauses: a monotonic millisecond clock
// (wall time, never CPU time) and a sleep.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary fixed point; never goes back.
std::int64_t MonotonicMs();

// Blocks the calling thread for ms milliseconds (0 or less returns at once).
// A signal that interrupts the pause ends it early when `cut` is given and
// then answers true; otherwise the pause keeps its full length.
void SleepMs(int ms, bool (*cut)() = nullptr);

} // namespace platform
