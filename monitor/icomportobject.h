// A serial port as the monitor sees it: open by COM number, short write with
// stale input thrown away first, and reads that collect for a fixed window.
#pragma once

#include <cstdint>

#include "platform/serial.h"

class IComportObject {
public:
    virtual ~IComportObject() = default;

    virtual bool SetPort(int port) = 0;
    virtual bool Open(int port) = 0;
    virtual bool Open() = 0;
    virtual bool Close() = 0;
    virtual bool Reopen() = 0;
    virtual bool Write(const char* data, int length, int& written) = 0;
    virtual bool Read(char* buffer, unsigned int length, int& received) = 0;
    virtual bool SetDrainTime(double seconds) = 0;
    virtual bool SetReadTime(double seconds) = 0;
    virtual bool GetBaudRate(int& rate) = 0;
    virtual bool SetBaudRate(int rate) = 0;
    virtual char* GetPortName(char* buffer, int length) = 0;
    virtual bool IsOpen() = 0;
    virtual bool IsClosed() = 0;
    virtual int GetPort() = 0;
    virtual bool SetTimeouts(platform::SerialTimeouts timeouts) = 0;
    virtual bool SetTimeouts(const std::uint32_t& readInterval,
                             const std::uint32_t& readTotalMultiplier,
                             const std::uint32_t& readTotalConstant,
                             const std::uint32_t& writeTotalMultiplier,
                             const std::uint32_t& writeTotalConstant) = 0;
    virtual bool GetTimeouts(platform::SerialTimeouts& timeouts) = 0;
    virtual bool GetState(platform::SerialState& state) = 0;
    virtual bool SetState(platform::SerialState state) = 0;
};
