#include "console/device_port.h"

#include "platform/clock.h"

#include <cerrno>
#include <cstring>

bool DevicePort::Open(const char* name)
{
    handle_ = platform::OpenComPortByName(name);
    if (IsOpen())
        return true;
    const int error = errno;
    // The device the name stands for (COMn in the environment, or the
    // system's own), so that a wrong setting shows.
    const std::string device = platform::ComDevicePath(platform::ComNumberFromName(name));
    openFailure_ = (device.empty() ? std::string() : device + ": ") + std::strerror(error);
    return false;
}

void DevicePort::Close()
{
    if (!IsOpen())
        return;
    platform::CloseSerial(handle_);
    handle_ = platform::kInvalidSerial;
}

bool DevicePort::GetState(platform::SerialState& state)
{
    return platform::GetSerialState(handle_, state);
}

bool DevicePort::SetState(const platform::SerialState& state)
{
    return platform::SetSerialState(handle_, state);
}

bool DevicePort::SetupQueues(int inputBytes, int outputBytes)
{
    return platform::SetupSerialQueues(handle_, inputBytes, outputBytes);
}

bool DevicePort::GetTimeouts(platform::SerialTimeouts& timeouts)
{
    return platform::GetSerialTimeouts(handle_, timeouts);
}

bool DevicePort::SetTimeouts(const platform::SerialTimeouts& timeouts)
{
    return platform::SetSerialTimeouts(handle_, timeouts);
}

bool DevicePort::Read(void* buffer, int length, int& received)
{
    received = 0;
    return IsOpen() && platform::ReadSerial(handle_, buffer, length, received);
}

bool DevicePort::Write(const void* data, int length, int& written)
{
    written = 0;
    return IsOpen() && platform::WriteSerial(handle_, data, length, written);
}

void DevicePort::WaitInput(std::int64_t deadlineMs)
{
    if (IsOpen() && platform::WaitSerialInput(handle_, deadlineMs))
        return;
    // No port, or the wait ended without input: nothing can come before the
    // deadline, so sleep the rest of the window instead of polling again.
    const std::int64_t left = deadlineMs - NowMs();
    if (left > 0)
        platform::SleepMs(int(left));
}

std::int64_t DevicePort::NowMs()
{
    return platform::MonotonicMs();
}
