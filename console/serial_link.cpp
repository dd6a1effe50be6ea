/*
 * Drives the console's one serial port. ConfigurePort and OpenPort prepare the port, and
 * SendCommand drains stale input before it writes a command. ReadReplyLine collects one CR-ended
 * answer line, which CheckEcho, ShowReplyData and ShowReplyText print to out_. Reading polls one
 * byte at a time, and waits are measured against millisecond deadlines from NowMs. The settings
 * are read at each call, so a changed port name, speed or reply timeout applies to the next open,
 * configure or read.
 */
#include "console/serial_link.h"

#include <cstring>

namespace {

constexpr char kCr = 13;
constexpr int kQueueBytes = 300;
constexpr int kDrainMs = 1000;

} // namespace

int SerialLink::ConfigurePort()
{
    // The current state is read first, so the fields not set below keep the port's values; only
    // speed, 8 data bits, parity, stop bits and DTR are changed.
    platform::SerialState state;
    if (!port_.GetState(state)) {
        std::fprintf(out_, "\nError in Getting status for the serial port %s\n", settings_.portName);
        return 1;
    }
    state.baudRate = settings_.baudRate;
    state.byteSize = 8;
    state.parity = 0;
    state.stopBits = 0;
    state.dtrControl = false;
    // Each failing step prints which step failed and returns 1 at once; the later steps are then
    // not tried.
    if (!port_.SetupQueues(kQueueBytes, kQueueBytes)) {
        std::fprintf(out_, "\nError in Specifying I/O buffer size for the serial port %s\n",
                     settings_.portName);
        return 1;
    }
    if (!port_.SetState(state)) {
        std::fprintf(out_, "\nError in Setting status for the serial port %s\n", settings_.portName);
        return 1;
    }
    return 0;
}

int SerialLink::OpenPort()
{
    if (!port_.Open(settings_.portName))
        std::fprintf(out_, "\nCould not open Comm port %s (%s)\n", settings_.portName,
                     port_.OpenFailure().c_str());
    if (ConfigurePort() != 0)
        return 1;
    platform::SerialTimeouts timeouts;
    if (!port_.GetTimeouts(timeouts)) {
        std::fprintf(out_, "\nError in Getting Timeouts for %s\n", settings_.portName);
        port_.Close();
        return 1;
    }
    // Reads return at once with whatever has arrived.
    timeouts.readInterval = 0xFFFFFFFFu;
    timeouts.readTotalMultiplier = 0;
    timeouts.readTotalConstant = 0;
    timeouts.writeTotalMultiplier = 0;
    timeouts.writeTotalConstant = 0;
    if (!port_.SetTimeouts(timeouts)) {
        std::fprintf(out_, "\nError in Setting Timeouts for %s\n", settings_.portName);
        port_.Close();
        return 1;
    }
    return 0;
}

int SerialLink::SendCommand(const char* command)
{
    // Throw away what an earlier answer left, up to the first empty read.
    const std::int64_t deadline = port_.NowMs() + kDrainMs;
    bool gotByte = false;
    do {
        char byte = 0;
        int received = 0;
        gotByte = port_.Read(&byte, 1, received) && received == 1;
    } while (gotByte && port_.NowMs() < deadline);

    const int length = int(std::strlen(command));
    int written = 0;
    port_.Write(command, length, written);
    int crWritten = 0;
    port_.Write(&kCr, 1, crWritten);
    // Only the command's bytes count: for "A1" with both bytes written, the result is 2 - 2 = 0;
    // the CR's own write result is not part of it.
    return length - written;
}

int SerialLink::ReadReplyLine(char* buffer, int limit)
{
    // The deadline is fixed at the start and only counts while the line is
    // silent: a unit that keeps sending is read up to CR or the limit.
    const std::int64_t deadline = port_.NowMs() + std::int64_t(settings_.replyTimeout) * 1000;
    int count = 0;
    while (count < limit) {
        char byte = 0;
        int received = 0;
        if (port_.Read(&byte, 1, received) && received == 1) {
            buffer[count++] = byte;
            if (byte == kCr)
                break;
            continue;
        }
        if (port_.NowMs() > deadline)
            break;
        // No byte yet: the port is handed the deadline plus one ms, the point at which the check
        // above ends the line.
        port_.WaitInput(deadline + 1);
    }
    // buffer needs limit + 1 bytes for this zero; count never exceeds limit.
    buffer[count] = 0;
    return count;
}

int SerialLink::CheckEcho(const char* command, bool showDataLine)
{
    // One byte more than ReadReplyLine may fill, for its terminating zero.
    char line[kEchoLimit + 1];
    const int count = ReadReplyLine(line, kEchoLimit);
    std::fprintf(out_, "\n%s<CR>\n", command);
    // A line cut off by the limit or the timeout has no CR at its end and fails here.
    if (count > 0 && line[count - 1] == kCr) {
        line[count - 1] = 0;
        // By length and bytes: a zero byte inside the echo must not end the
        // comparison early.
        const std::size_t length = std::strlen(command);
        if (std::size_t(count - 1) == length && std::memcmp(line, command, length) == 0) {
            std::fprintf(out_, "%s<CR>\n", command);
            if (showDataLine)
                ShowReplyData();
            return 0;
        }
    }
    // A wrong echo is shown byte by byte: printable characters as they are, anything else (blank
    // and CR included) as its three-digit code, e.g. CR as [013].
    for (int i = 0; i < count; ++i) {
        const unsigned char b = static_cast<unsigned char>(line[i]);
        if (b >= 33 && b <= 126)
            std::fprintf(out_, "%c", b);
        else
            std::fprintf(out_, "[%03d]", b);
    }
    std::fprintf(out_, "\n ** Error **\n");
    return 1;
}

void SerialLink::ShowLine(int limit, int firstShown)
{
    // limit must not exceed kTextLimit, the size of this buffer; kDataLimit (15) and kTextLimit
    // (160) both fit.
    char line[kTextLimit + 1];
    const int count = ReadReplyLine(line, limit);
    std::fprintf(out_, "\n");
    for (int i = 0; i < count; ++i) {
        const unsigned char b = static_cast<unsigned char>(line[i]);
        // With firstShown 32 a blank prints as itself; CR lies below both starting points, so it
        // always takes the <CR> branch.
        if (b >= firstShown && b <= 126)
            std::fprintf(out_, "%c", b);
        else if (b == kCr)
            std::fprintf(out_, "<CR>");
        else
            std::fprintf(out_, "[%03d]", b);
    }
    std::fprintf(out_, "\n");
}

void SerialLink::ShowReplyData()
{
    // The acknowledgement line: a blank shows as [032].
    ShowLine(kDataLimit, 33);
}

void SerialLink::ShowReplyText()
{
    ShowLine(kTextLimit, 32);
}
