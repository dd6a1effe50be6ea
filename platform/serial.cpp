// Serial devices on POSIX terminals: exclusive raw 8N1 line, non-blocking
// reads and writes, and a per-handle record of what the callers set but the
// line does not use (time-outs, DTR on a device without modem lines).
#include "platform/serial.h"

#include "platform/clock.h"
#include "platform/device_group.h"
#include "platform/held_ports.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace platform {
namespace {

// What the device itself cannot hand back.
struct HandleRecord {
    SerialTimeouts timeouts;
    bool dtr = true;
};

std::mutex recordsMutex;
std::map<SerialHandle, HandleRecord> records;

bool FindRecord(SerialHandle h, HandleRecord* copy = nullptr)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    const auto it = records.find(h);
    if (it == records.end())
        return false;
    if (copy)
        *copy = it->second;
    return true;
}

template <typename Change>
bool ChangeRecord(SerialHandle h, Change change)
{
    std::lock_guard<std::mutex> lock(recordsMutex);
    const auto it = records.find(h);
    if (it == records.end())
        return false;
    change(it->second);
    return true;
}

struct Speed {
    int rate;
    speed_t code;
};

constexpr Speed kSpeeds[] = {
    {50, B50},         {75, B75},         {110, B110},       {134, B134},
    {150, B150},       {200, B200},       {300, B300},       {600, B600},
    {1200, B1200},     {1800, B1800},     {2400, B2400},     {4800, B4800},
    {9600, B9600},     {19200, B19200},   {38400, B38400},   {57600, B57600},
    {115200, B115200}, {230400, B230400}, {460800, B460800}, {921600, B921600},
};

bool SpeedCode(int rate, speed_t& code)
{
    for (const Speed& s : kSpeeds) {
        if (s.rate == rate) {
            code = s.code;
            return true;
        }
    }
    return false;
}

int SpeedRate(speed_t code)
{
    for (const Speed& s : kSpeeds) {
        if (s.code == code)
            return s.rate;
    }
    return 0;
}

int DataBits(tcflag_t cflag)
{
    switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    default: return 8;
    }
}

tcflag_t SizeFlag(int bits)
{
    switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

// Best effort: a pseudo-terminal has no modem lines and refuses this.
void SetDtr(int fd, bool raised)
{
    int bits = TIOCM_DTR;
    (void)ioctl(fd, raised ? TIOCMBIS : TIOCMBIC, &bits);
}

// How long a write may wait without the driver taking a single byte.
constexpr int kWriteStallMs = 2000;

// The last reason each COM port could not be opened, so that a port that
// stays busy is reported once and not on every pass of a scan; and the
// outcome of its last open, for LastOpenError and OpenFailureLine.
struct OpenOutcome {
    int error = 0;
    std::string path;
};
std::mutex reasonsMutex;
std::map<int, int> lastReasons;
std::map<int, OpenOutcome> lastOutcomes;

// Above 0 while a QuietOpenFailures lives on this thread.
thread_local int quietOpens = 0;

std::string FailureLine(int n, const std::string& path, int reason)
{
    std::string line = "COM" + std::to_string(n) + " (" + PrintablePath(path)
                       + "): cannot be opened: " + std::strerror(reason);
    if (reason == EACCES || reason == EPERM)
        line += DeviceGroupHint(path);
    return line;
}

// One line on standard error for a device that exists but cannot be used,
// once per port until the reason changes. error 0 notes a successful open.
void NoteOpenResult(int n, const std::string& path, int error)
{
    const int reason = DeviceIsAbsent(error) ? 0 : error;
    {
        std::lock_guard<std::mutex> lock(reasonsMutex);
        lastOutcomes[n] = {error, path};
        int& last = lastReasons[n];
        if (last == reason)
            return;
        last = reason;
    }
    if (reason == 0 || quietOpens > 0)
        return;
    std::fprintf(stderr, "%s\n", FailureLine(n, path, reason).c_str());
    std::fflush(stderr);
}

// Reports why COM port n could not be opened; errno keeps the reason for the
// caller.
SerialHandle FailOpen(int n, const std::string& path, int fd, int error)
{
    if (fd >= 0)
        close(fd);
    NoteOpenResult(n, path, error);
    errno = error;
    return kInvalidSerial;
}

} // namespace

bool DeviceIsAbsent(int error)
{
    return error == ENOENT || error == ENODEV || error == ENXIO || error == EIO
           || error == ENOTDIR;
}

int LastOpenError(int n)
{
    std::lock_guard<std::mutex> lock(reasonsMutex);
    const auto it = lastOutcomes.find(n);
    return it == lastOutcomes.end() ? 0 : it->second.error;
}

std::string OpenFailureLine(int n)
{
    OpenOutcome outcome;
    {
        std::lock_guard<std::mutex> lock(reasonsMutex);
        const auto it = lastOutcomes.find(n);
        if (it != lastOutcomes.end())
            outcome = it->second;
    }
    if (outcome.error == 0 || DeviceIsAbsent(outcome.error))
        return {};
    return FailureLine(n, outcome.path, outcome.error);
}

QuietOpenFailures::QuietOpenFailures() { ++quietOpens; }
QuietOpenFailures::~QuietOpenFailures() { --quietOpens; }

SerialHandle OpenComPort(int n)
{
    const std::string path = ComDevicePath(n);
    if (path.empty()) {
        errno = ENODEV;
        return kInvalidSerial;
    }
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FailOpen(n, path, fd, errno);

    // TIOCEXCL keeps other programs out (root passes it); the lock also keeps
    // out a second open from this process and from root. The settings found
    // are noted before anything changes, so that every way out gives the
    // terminal back as it was.
    termios found{};
    if (!isatty(fd))
        return FailOpen(n, path, fd, ENOTTY);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        return FailOpen(n, path, fd, errno == EWOULDBLOCK ? EBUSY : errno);
    if (tcgetattr(fd, &found) != 0)
        return FailOpen(n, path, fd, errno);
    if (!NoteHeldPort(fd, found))
        return FailOpen(n, path, fd, EMFILE);
    // A terminal starts with line editing, echo and CR/LF translation, each
    // of which would corrupt the byte stream; the speed is left as it was.
    termios tio = found;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
    tio.c_cflag |= CS8 | CREAD | CLOCAL;
    tio.c_iflag &= ~INPCK;
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    if (ioctl(fd, TIOCEXCL) != 0 || tcsetattr(fd, TCSANOW, &tio) != 0) {
        const int error = errno;
        GiveBackHeldPort(fd);
        return FailOpen(n, path, fd, error);
    }
    NoteOpenResult(n, path, 0);

    HandleRecord record;
    int lines = 0;
    if (ioctl(fd, TIOCMGET, &lines) == 0)
        record.dtr = (lines & TIOCM_DTR) != 0;
    std::lock_guard<std::mutex> lock(recordsMutex);
    records[fd] = record;
    return fd;
}

bool CloseSerial(SerialHandle h)
{
    {
        std::lock_guard<std::mutex> lock(recordsMutex);
        if (records.erase(h) == 0)
            return false;
    }
    // Settings and the exclusive flag belong to the terminal, not to this
    // descriptor: both would outlive the close (on a pseudo-terminal whose
    // other side stays open, the flag turns every later open by a user
    // without root rights away), so the terminal gets them back as found.
    GiveBackHeldPort(h);
    close(h); // also releases the lock
    return true;
}

bool GetSerialState(SerialHandle h, SerialState& state)
{
    HandleRecord record;
    termios tio{};
    if (!FindRecord(h, &record) || tcgetattr(h, &tio) != 0)
        return false;
    state.baudRate = SpeedRate(cfgetospeed(&tio));
    state.byteSize = DataBits(tio.c_cflag);
    state.parityCheck = (tio.c_iflag & INPCK) != 0;
    state.parity = (tio.c_cflag & PARENB) ? ((tio.c_cflag & PARODD) ? 1 : 2) : 0;
    state.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 0;
    state.dtrControl = record.dtr;
    return true;
}

bool SetSerialState(SerialHandle h, const SerialState& state)
{
    speed_t speed{};
    termios tio{};
    if (!FindRecord(h) || !SpeedCode(state.baudRate, speed) || state.byteSize < 5
        || state.byteSize > 8 || state.parity < 0 || state.parity > 2
        || (state.stopBits != 0 && state.stopBits != 2) || tcgetattr(h, &tio) != 0)
        return false;
    tio.c_cflag &= ~(CSIZE | CSTOPB | PARENB | PARODD);
    tio.c_cflag |= SizeFlag(state.byteSize);
    if (state.stopBits == 2)
        tio.c_cflag |= CSTOPB;
    if (state.parity != 0)
        tio.c_cflag |= PARENB | (state.parity == 1 ? PARODD : 0);
    if (state.parityCheck)
        tio.c_iflag |= INPCK;
    else
        tio.c_iflag &= ~INPCK;
    if (cfsetispeed(&tio, speed) != 0 || cfsetospeed(&tio, speed) != 0
        || tcsetattr(h, TCSANOW, &tio) != 0)
        return false;
    SetDtr(h, state.dtrControl);
    return ChangeRecord(h, [&](HandleRecord& r) { r.dtr = state.dtrControl; });
}

bool GetSerialTimeouts(SerialHandle h, SerialTimeouts& timeouts)
{
    HandleRecord record;
    if (!FindRecord(h, &record))
        return false;
    timeouts = record.timeouts;
    return true;
}

bool SetSerialTimeouts(SerialHandle h, const SerialTimeouts& timeouts)
{
    return ChangeRecord(h, [&](HandleRecord& r) { r.timeouts = timeouts; });
}

bool SetupSerialQueues(SerialHandle h, int, int)
{
    return FindRecord(h);
}

bool ReadSerial(SerialHandle h, void* buffer, int length, int& received)
{
    received = 0;
    if (!FindRecord(h) || length < 0 || (!buffer && length > 0))
        return false;
    if (length == 0)
        return true;
    for (;;) {
        const ssize_t got = read(h, buffer, size_t(length));
        if (got >= 0) {
            received = int(got);
            return true;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool WriteSerial(SerialHandle h, const void* data, int length, int& written)
{
    written = 0;
    if (!FindRecord(h) || length < 0 || (!data && length > 0))
        return false;
    const char* bytes = static_cast<const char*>(data);
    std::int64_t stallDeadline = MonotonicMs() + kWriteStallMs;
    while (written < length) {
        const ssize_t put = write(h, bytes + written, size_t(length - written));
        if (put > 0) {
            written += int(put);
            stallDeadline = MonotonicMs() + kWriteStallMs;
            continue;
        }
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        // The driver's queue is full: wait for room, but not forever.
        pollfd p{h, POLLOUT, 0};
        const int timeout = PollMs(stallDeadline);
        if (timeout == 0)
            return false;
        if (poll(&p, 1, timeout) < 0 && errno != EINTR)
            return false;
        if (p.revents & (POLLERR | POLLHUP | POLLNVAL))
            return false;
    }
    return true;
}

bool WaitSerialInput(SerialHandle h, std::int64_t deadlineMs)
{
    return WaitSerialInput(h, deadlineMs, -1) == SerialWait::Input;
}

SerialWait WaitSerialInput(SerialHandle h, std::int64_t deadlineMs, int wakeFd)
{
    if (!FindRecord(h))
        return SerialWait::Deadline;
    for (;;) {
        const int timeout = PollMs(deadlineMs);
        // A negative descriptor is passed over by poll.
        pollfd p[2] = {{h, POLLIN, 0}, {wakeFd, POLLIN, 0}};
        const int ready = poll(p, 2, timeout);
        if (ready > 0 && (p[1].revents & POLLIN))
            return SerialWait::Woken;
        if (ready > 0 && (p[0].revents & POLLIN)) {
            // A line that hung up reports itself readable for good; only
            // bytes still queued count as input then.
            int queued = 0;
            if (!(p[0].revents & (POLLHUP | POLLERR)) || (ioctl(h, FIONREAD, &queued) == 0 && queued > 0))
                return SerialWait::Input;
        }
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready != 0) {
            // Hang-up or error with nothing to read: poll would report it at
            // once every time, so sit out the rest of the wait instead of
            // letting the caller spin.
            return SleepMs(PollMs(deadlineMs), wakeFd) ? SerialWait::Woken : SerialWait::Deadline;
        }
        if (timeout == 0 || MonotonicMs() >= deadlineMs)
            return SerialWait::Deadline;
    }
}

} // namespace platform
