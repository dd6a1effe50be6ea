// The console's serial port, as the operations its serial link uses. The
// program runs on a platform serial device; tests put a scripted unit here.
#pragma once

#include "platform/serial.h"

#include <cstdint>
#include <string>

class ConsolePort {
public:
    virtual ~ConsolePort() = default;

    // Opens the device named "COM1:".."COM4:"; false when that failed. The
    // caller closes an open port first.
    virtual bool Open(const char* name) = 0;
    // Why the last Open failed, in the system's words, such as
    // "/dev/ttyS2: No such file or directory".
    virtual std::string OpenFailure() const = 0;
    virtual bool IsOpen() const = 0;
    // Closes the port and forgets it at once; nothing happens when none is open.
    virtual void Close() = 0;

    virtual bool GetState(platform::SerialState& state) = 0;
    virtual bool SetState(const platform::SerialState& state) = 0;
    virtual bool SetupQueues(int inputBytes, int outputBytes) = 0;
    virtual bool GetTimeouts(platform::SerialTimeouts& timeouts) = 0;
    virtual bool SetTimeouts(const platform::SerialTimeouts& timeouts) = 0;

    // Reads what has arrived, never waiting; false on an error or no port.
    virtual bool Read(void* buffer, int length, int& received) = 0;
    virtual bool Write(const void* data, int length, int& written) = 0;
    // Waits until input is there or the clock reaches deadlineMs; never
    // returns early without input, so a read window cannot spin.
    virtual void WaitInput(std::int64_t deadlineMs) = 0;

    // The millisecond clock the read windows are timed on.
    virtual std::int64_t NowMs() = 0;
};
