// The serial port object over the platform's serial layer: one per COM
// port, used only from the monitor's thread.
#pragma once

#include "monitor/icomportobject.h"

class Win32_Comport_v1_0_0 : public IComportObject {
public:
    Win32_Comport_v1_0_0();
    ~Win32_Comport_v1_0_0() override;
    Win32_Comport_v1_0_0(const Win32_Comport_v1_0_0&) = delete;
    Win32_Comport_v1_0_0& operator=(const Win32_Comport_v1_0_0&) = delete;

    bool SetPort(int port) override;
    bool Open(int port) override;
    bool Open() override;
    bool Close() override;
    bool Reopen() override;
    bool Write(const char* data, int length, int& written) override;
    bool Read(char* buffer, unsigned int length, int& received) override;
    bool SetDrainTime(double seconds) override;
    bool SetReadTime(double seconds) override;
    bool GetBaudRate(int& rate) override;
    bool SetBaudRate(int rate) override;
    char* GetPortName(char* buffer, int length) override;
    bool IsOpen() override;
    bool IsClosed() override;
    int GetPort() override;
    bool SetTimeouts(platform::SerialTimeouts timeouts) override;
    bool SetTimeouts(const std::uint32_t& readInterval,
                     const std::uint32_t& readTotalMultiplier,
                     const std::uint32_t& readTotalConstant,
                     const std::uint32_t& writeTotalMultiplier,
                     const std::uint32_t& writeTotalConstant) override;
    bool GetTimeouts(platform::SerialTimeouts& timeouts) override;
    bool GetState(platform::SerialState& state) override;
    bool SetState(platform::SerialState state) override;

    // Window lengths in milliseconds.
    double GetDrainTime() const { return drainTime; }
    double GetReadTime() const { return readTime; }

    // A descriptor that ends every read window at once when it is readable
    // (the end signal's); -1, the default, for none.
    void SetWakeDescriptor(int fd) { wakeFd = fd; }

private:
    bool HasDevice() const;

    int portNumber = 1;
    bool opened = false;
    platform::SerialHandle handle = platform::kInvalidSerial;
    double drainTime = 10;
    double readTime = 100;
    int wakeFd = -1;
};
