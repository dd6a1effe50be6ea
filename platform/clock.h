// Time for the protocol's windows and pauses: a monotonic millisecond clock
// (wall time, never CPU time) and a sleep.
#pragma once

#include <cstdint>

namespace platform {

// Milliseconds since an arbitrary fixed point; never goes back.
std::int64_t MonotonicMs();

// Milliseconds from now until deadlineMs, as a poll time-out: 0 once it has
// passed, at most INT_MAX.
int PollMs(std::int64_t deadlineMs);

// Blocks the calling thread for ms milliseconds (0 or less returns at once);
// a signal that interrupts it does not shorten it. With a `wakeFd` other
// than -1 the pause ends as soon as that descriptor is readable, also when
// it already is: then the answer is true.
bool SleepMs(int ms, int wakeFd = -1);

} // namespace platform
