#include "platform/held_ports.h"

#include <atomic>
#include <cerrno>

#include <sys/ioctl.h>

namespace platform {
namespace {

// Slot markers besides a descriptor.
constexpr int kFree = -1;
constexpr int kFilling = -2;

// A signal handler reads the table while the code it interrupted may be
// changing it: a slot's descriptor is published only after its settings are
// written, and withdrawn only after the port was given back, so the handler
// sees either nothing or a whole entry (giving a port back twice is
// harmless).
struct Slot {
    std::atomic<int> fd{kFree};
    termios found{};
};
static_assert(std::atomic<int>::is_always_lock_free, "signal handlers need lock-free slots");

// Ten COM ports for the monitor, one for the console, and room to spare.
Slot slots[32];

void GiveBack(const Slot& slot, int fd)
{
    const int savedErrno = errno;
    (void)tcsetattr(fd, TCSANOW, &slot.found);
    // The flag belongs to the terminal and outlives the descriptor.
    (void)ioctl(fd, TIOCNXCL);
    errno = savedErrno;
}

} // namespace

bool NoteHeldPort(int fd, const termios& found)
{
    if (fd < 0)
        return false;
    for (Slot& slot : slots) {
        int expected = kFree;
        if (!slot.fd.compare_exchange_strong(expected, kFilling))
            continue;
        slot.found = found;
        slot.fd.store(fd, std::memory_order_release);
        return true;
    }
    return false;
}

bool GiveBackHeldPort(int fd)
{
    if (fd < 0)
        return false;
    for (Slot& slot : slots) {
        if (slot.fd.load(std::memory_order_acquire) != fd)
            continue;
        GiveBack(slot, fd);
        slot.fd.store(kFree, std::memory_order_release);
        return true;
    }
    return false;
}

void GiveBackHeldPortsFromSignal()
{
    for (const Slot& slot : slots) {
        const int fd = slot.fd.load(std::memory_order_acquire);
        if (fd >= 0)
            GiveBack(slot, fd);
    }
}

} // namespace platform
