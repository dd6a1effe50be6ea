#include "monitor/win32comport.h"

#include <climits>
#include <cstring>
#include <string>

#include "platform/clock.h"

namespace {

// "COM" and the number into a zeroed buffer; empty for port 0 or when the
// name and its terminating zero do not fit.
char* BuildComName(int port, char* buffer, int length)
{
    if (!buffer || length <= 0)
        return buffer;
    std::memset(buffer, 0, size_t(length));
    if (port == 0)
        return buffer;
    const std::string name = "COM" + std::to_string(port);
    if (int(name.size()) + 1 <= length)
        std::memcpy(buffer, name.data(), name.size());
    return buffer;
}

} // namespace

Win32_Comport_v1_0_0::Win32_Comport_v1_0_0()
{
    SetReadTime(0.1);
    SetDrainTime(0.01);
}

Win32_Comport_v1_0_0::~Win32_Comport_v1_0_0()
{
    Close();
}

bool Win32_Comport_v1_0_0::HasDevice() const
{
    return handle != platform::kInvalidSerial && opened;
}

bool Win32_Comport_v1_0_0::SetPort(int port)
{
    if (port == portNumber)
        return true;
    const bool closed = Close();
    portNumber = port;
    return closed;
}

bool Win32_Comport_v1_0_0::Open(int port)
{
    if (port == portNumber && opened)
        return true;
    return SetPort(port) && Open();
}

bool Win32_Comport_v1_0_0::Open()
{
    if (opened)
        return true;
    handle = platform::kInvalidSerial;
    opened = false;
    char name[30];
    GetPortName(name, sizeof name);
    handle = platform::OpenComPortByName(name);
    if (handle == platform::kInvalidSerial)
        return false;
    opened = true;

    // A maximal read interval with the totals kept: reads return at once.
    platform::SerialTimeouts timeouts;
    timeouts.readInterval = 0xFFFFFFFFu;
    if (!SetTimeouts(timeouts)) {
        Close();
        return false;
    }
    // A port that refuses the speed or the format still counts as open.
    SetBaudRate(9600);
    platform::SerialState state;
    if (GetState(state)) {
        state.byteSize = 8;
        state.parityCheck = false;
        state.stopBits = 0;
        SetState(state);
    }
    return true;
}

bool Win32_Comport_v1_0_0::Close()
{
    if (handle != platform::kInvalidSerial) {
        platform::CloseSerial(handle);
        handle = platform::kInvalidSerial;
    }
    opened = false;
    return true;
}

bool Win32_Comport_v1_0_0::Reopen()
{
    const bool closed = Close();
    const bool reopened = Open();
    return closed && reopened;
}

bool Win32_Comport_v1_0_0::Write(const char* data, int length, int& written)
{
    written = 0;
    if (!HasDevice() || !data || length <= 0)
        return false;

    // Throw away what arrived since the last read, for at most the drain
    // time; the first empty read ends it.
    const std::int64_t deadline = platform::MonotonicMs() + std::int64_t(drainTime);
    while (platform::MonotonicMs() <= deadline) {
        char stale;
        int got = 0;
        if (!platform::ReadSerial(handle, &stale, 1, got) || got == 0)
            break;
    }

    platform::WriteSerial(handle, data, length, written);
    return written == length;
}

bool Win32_Comport_v1_0_0::Read(char* buffer, unsigned int length, int& received)
{
    if (buffer)
        std::memset(buffer, 0, length);
    received = 0;
    if (!HasDevice() || !buffer || length == 0)
        return false;

    // The window always runs to its end unless the buffer fills or the wake
    // descriptor turns readable; between arrivals it sleeps on the device
    // and that descriptor instead of polling them. Every wake-up reads
    // before it looks at the clock: a thread that a busy machine wakes after
    // the deadline still takes what arrived inside the window.
    const std::int64_t deadline = platform::MonotonicMs() + std::int64_t(readTime);
    const unsigned int limit = length > unsigned(INT_MAX) ? unsigned(INT_MAX) : length;
    unsigned int i = 0;
    bool woken = false;
    while (i < limit) {
        int got = 0;
        if (!platform::ReadSerial(handle, buffer + i, int(limit - i), got)) {
            // A device that fails to read gives nothing more in this window.
            platform::SleepMs(int(deadline + 1 - platform::MonotonicMs()), wakeFd);
            break;
        }
        i += unsigned(got);
        if (woken || platform::MonotonicMs() > deadline)
            break;
        if (got == 0)
            woken = platform::WaitSerialInput(handle, deadline + 1, wakeFd)
                    == platform::SerialWait::Woken;
    }
    received = int(i);
    return true;
}

bool Win32_Comport_v1_0_0::SetDrainTime(double seconds)
{
    drainTime = seconds * 1000.0;
    return true;
}

bool Win32_Comport_v1_0_0::SetReadTime(double seconds)
{
    readTime = seconds * 1000.0;
    return true;
}

bool Win32_Comport_v1_0_0::GetBaudRate(int& rate)
{
    platform::SerialState state;
    if (!GetState(state))
        return false;
    rate = state.baudRate;
    return true;
}

bool Win32_Comport_v1_0_0::SetBaudRate(int rate)
{
    platform::SerialState state;
    if (!GetState(state))
        return false;
    state.baudRate = rate;
    return SetState(state);
}

char* Win32_Comport_v1_0_0::GetPortName(char* buffer, int length)
{
    return BuildComName(portNumber, buffer, length);
}

bool Win32_Comport_v1_0_0::IsOpen()
{
    return opened;
}

bool Win32_Comport_v1_0_0::IsClosed()
{
    return !opened;
}

int Win32_Comport_v1_0_0::GetPort()
{
    return portNumber;
}

bool Win32_Comport_v1_0_0::SetTimeouts(platform::SerialTimeouts timeouts)
{
    return SetTimeouts(timeouts.readInterval, timeouts.readTotalMultiplier,
                       timeouts.readTotalConstant, timeouts.writeTotalMultiplier,
                       timeouts.writeTotalConstant);
}

bool Win32_Comport_v1_0_0::SetTimeouts(const std::uint32_t& readInterval,
                                       const std::uint32_t& readTotalMultiplier,
                                       const std::uint32_t& readTotalConstant,
                                       const std::uint32_t& writeTotalMultiplier,
                                       const std::uint32_t& writeTotalConstant)
{
    platform::SerialTimeouts timeouts;
    if (!HasDevice() || !platform::GetSerialTimeouts(handle, timeouts))
        return false;
    // A zero keeps the field as it is.
    const auto keepOrSet = [](std::uint32_t& field, std::uint32_t value) {
        if (value != 0)
            field = value;
    };
    keepOrSet(timeouts.readInterval, readInterval);
    keepOrSet(timeouts.readTotalMultiplier, readTotalMultiplier);
    keepOrSet(timeouts.readTotalConstant, readTotalConstant);
    keepOrSet(timeouts.writeTotalMultiplier, writeTotalMultiplier);
    keepOrSet(timeouts.writeTotalConstant, writeTotalConstant);
    return platform::SetSerialTimeouts(handle, timeouts);
}

bool Win32_Comport_v1_0_0::GetTimeouts(platform::SerialTimeouts& timeouts)
{
    return HasDevice() && platform::GetSerialTimeouts(handle, timeouts);
}

bool Win32_Comport_v1_0_0::GetState(platform::SerialState& state)
{
    return HasDevice() && platform::GetSerialState(handle, state);
}

bool Win32_Comport_v1_0_0::SetState(platform::SerialState state)
{
    return HasDevice() && platform::SetSerialState(handle, state);
}
