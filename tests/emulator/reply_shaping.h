// Fault modes of a unit: how its answer reaches the line. The unit decides
// what it answers (emulated_unit.h); a fault decides what of it is sent, and
// when.
#pragma once

#include <string>
#include <vector>

namespace emulator {

enum class Fault {
    None,    // echo, "*" and the data lines
    Silent,  // nothing at all, not even the echo
    NoAck,   // the echo alone
    Garbage, // fixed bytes that are neither echo nor "*"
    CrLf,    // every CR of the answer followed by LF
    Split,   // the echo at once, the rest argument ms later (default 180)
    Late,    // the whole answer, echo included, argument ms later (default 170)
    Long,    // the answer padded to argument bytes (default 600)
    Flood,   // the answer, then filler without end until the fault changes
};

constexpr int kDefaultSplitDelayMs = 180;
// Just past the monitor's window (50 ms pause, 100 ms of reading).
constexpr int kDefaultLateDelayMs = 170;
constexpr int kDefaultLongBytes = 600;
// Filler of a flooding unit: one chunk every kFloodIntervalMs, about the
// rate of a 9600 baud line. It holds no CR and no "*".
constexpr int kFloodIntervalMs = 10;
extern const char* const kFloodChunk;
extern const char* const kGarbageReply;

// Names on the control channel: none silent noack garbage crlf split late long
// flood.
bool FaultFromName(const std::string& name, Fault& fault);
const char* FaultName(Fault fault);

struct ReplyPlan {
    std::string now;     // bytes to send at once
    std::string later;   // bytes to send after laterDelayMs
    int laterDelayMs = 0;
    bool flood = false;  // start streaming filler after the answer
};

// echo: the command as received, CR included. accepted: the unit acks it;
// data: its data lines without CR. argument: the fault's number, 0 = default.
ReplyPlan ShapeReply(Fault fault, int argument, const std::string& echo, bool accepted,
                     const std::vector<std::string>& data);

} // namespace emulator
