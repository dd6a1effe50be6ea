// ConsolePort on a platform serial device.
#pragma once

#include "console/console_port.h"

// Owns one serial handle: copying is deleted and the destructor closes it, so the device is
// released when the object goes.
class DevicePort : public ConsolePort {
public:
    DevicePort() = default;
    ~DevicePort() override { Close(); }
    DevicePort(const DevicePort&) = delete;
    DevicePort& operator=(const DevicePort&) = delete;

    bool Open(const char* name) override;
    // Returns a copy of the text kept by the last failed Open.
    std::string OpenFailure() const override { return openFailure_; }
    bool IsOpen() const override { return handle_ != platform::kInvalidSerial; }
    void Close() override;

    bool GetState(platform::SerialState& state) override;
    bool SetState(const platform::SerialState& state) override;
    bool SetupQueues(int inputBytes, int outputBytes) override;
    bool GetTimeouts(platform::SerialTimeouts& timeouts) override;
    bool SetTimeouts(const platform::SerialTimeouts& timeouts) override;

    bool Read(void* buffer, int length, int& received) override;
    bool Write(const void* data, int length, int& written) override;
    void WaitInput(std::int64_t deadlineMs) override;

    std::int64_t NowMs() override;

private:
    // kInvalidSerial marks that no port is open; IsOpen and Close test for it.
    platform::SerialHandle handle_ = platform::kInvalidSerial;
    // Set only by a failed Open; a later successful Open leaves the old text in place.
    std::string openFailure_;
};
