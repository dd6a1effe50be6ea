// Serial devices addressed by COM number, with the behaviour both programs
// were written against: exclusive open, raw 8N1 line, reads that return at
// once with whatever the driver holds, and a time-out record kept beside the
// descriptor (reads never block, whatever it says).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// An open serial device; kInvalidSerial when none.
using SerialHandle = int;
constexpr SerialHandle kInvalidSerial = -1;

// Stand-in for the device control block: the line settings the programs read
// and write. Fields left alone by a caller keep what GetSerialState read.
struct SerialState {
    int baudRate = 9600;      // bits per second
    int byteSize = 8;         // data bits, 5..8
    bool parityCheck = false; // input parity checking enabled
    int parity = 0;           // 0 none, 1 odd, 2 even
    int stopBits = 0;         // 0 one stop bit, 2 two stop bits
    bool dtrControl = true;   // DTR raised while the device is open
};

// Stand-in for the time-out record. Only kept and handed back: reads on a
// SerialHandle always return at once.
struct SerialTimeouts {
    std::uint32_t readInterval = 0;
    std::uint32_t readTotalMultiplier = 0;
    std::uint32_t readTotalConstant = 0;
    std::uint32_t writeTotalMultiplier = 0;
    std::uint32_t writeTotalConstant = 0;
};

// The device for COM port n: the value of the environment variable "COMn"
// when set and not empty, else /dev/ttyS<n-1>. Empty for n < 1.
std::string ComDevicePath(int n);

// The COM number in a name such as "COM3" or "COM3:"; 0 when it is none.
int ComNumberFromName(const char* name);

// Opens COM port n for exclusive use (TIOCEXCL and flock), without making it
// the controlling terminal, non-blocking, raw, 8 data bits, one stop bit,
// parity checking off. kInvalidSerial when the device is missing or busy.
// The settings it had are kept for CloseSerial, and for a signal that ends
// the process (held_ports.h).
// A device that is there but cannot be used (busy, no permission) is named
// with the system's reason in one line on standard error, once per port
// until the reason changes ("COM1 (/dev/ttyUSB0): cannot be opened: Device
// or resource busy"); a missing device is passed over in silence.
// On kInvalidSerial, errno tells why, for a caller that says so itself.
SerialHandle OpenComPort(int n);

// What became of the last OpenComPort(n) of this process: 0 when it opened
// the device (or none was tried), else the system's error number.
int LastOpenError(int n);

// The line OpenComPort says (or would have said) for the last failed open
// of COM port n, without a line end; empty when that open succeeded, found
// no device, or none was tried.
std::string OpenFailureLine(int n);

// While one lives on a thread, OpenComPort there notes why a device could
// not be used but does not say it: the caller says it in its own line,
// which tells what follows from it (OpenFailureLine gives the words).
class QuietOpenFailures {
public:
    QuietOpenFailures();
    ~QuietOpenFailures();
    QuietOpenFailures(const QuietOpenFailures&) = delete;
    QuietOpenFailures& operator=(const QuietOpenFailures&) = delete;
};

// Whether an open that failed with error found no device behind the name
// (a missing node, or a serial node without hardware), rather than a device
// that cannot be used.
bool DeviceIsAbsent(int error);

// A device path as it can be shown in one line: control characters (a line
// end swallowed into a setting, say) written as escapes such as \n.
std::string PrintablePath(const std::string& path);

// Same by name ("COM1:" .. "COM4:" or "COM7"); errno ENODEV for a name that
// is no COM port.
SerialHandle OpenComPortByName(const char* name);

// Closes the device and forgets its time-out record. First the terminal
// gets back the settings it had when it was opened and loses the exclusive
// flag, so that the next program, run by any user, finds it as it was.
// False for an invalid handle.
bool CloseSerial(SerialHandle h);

bool GetSerialState(SerialHandle h, SerialState& state);
bool SetSerialState(SerialHandle h, const SerialState& state);

bool GetSerialTimeouts(SerialHandle h, SerialTimeouts& timeouts);
bool SetSerialTimeouts(SerialHandle h, const SerialTimeouts& timeouts);

// Driver queue sizes have no Linux counterpart: true for a valid handle.
bool SetupSerialQueues(SerialHandle h, int inputBytes, int outputBytes);

// Reads up to length bytes that have already arrived; never waits.
// True with received 0 when nothing is there; false on an error.
bool ReadSerial(SerialHandle h, void* buffer, int length, int& received);

// Writes the whole buffer (waiting for room in the driver when needed) and
// reports how many bytes went out. True exactly when all of them did.
bool WriteSerial(SerialHandle h, const void* data, int length, int& written);

// Waits until input is there to read or the monotonic clock reaches
// deadlineMs (see clock.h). True when input is there.
bool WaitSerialInput(SerialHandle h, std::int64_t deadlineMs);

// The same wait, which also ends as soon as `wakeFd` (unless -1) is
// readable, checked first; it tells what ended it.
enum class SerialWait { Input, Deadline, Woken };
SerialWait WaitSerialInput(SerialHandle h, std::int64_t deadlineMs, int wakeFd);

} // namespace platform
