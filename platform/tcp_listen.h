// A TCP listener made with the system's own calls, so that a failure keeps
// the system's reason (the toolkit's server says only its own words).
#pragma once

#include <cstdint>

namespace platform {

// A socket listening on every IPv4 address of this machine at port, with
// the given backlog, close-on-exec and non-blocking, the address reusable
// at once after an earlier listener (as the toolkit's servers do). The
// descriptor, or -1 with the system's error number in error.
int ListenOnEveryIPv4Address(std::uint16_t port, int backlog, int& error);

} // namespace platform
