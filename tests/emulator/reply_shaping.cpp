/*
 * Turns what a unit decided to answer (the echo, whether it accepts, its data lines) into the
 * bytes that reach the line under one fault mode. It also holds the name table that maps the modes
 * to and from control-channel names. ShapeReply first builds the acknowledged tail, then its
 * switch chooses which part is sent now and which after a delay, and whether a flood follows. The
 * caller queues those parts and runs the flood.
 */
#include "reply_shaping.h"

namespace emulator {

const char* const kFloodChunk = "0123456789";
const char* const kGarbageReply = "#?x\x7f%~@!\r";

namespace {
struct FaultNameEntry {
    Fault fault;
    const char* name;
};
// One entry per mode, and both lookups scan this table: a mode left out here cannot be named from
// the control channel, and FaultName would report it as none.
const FaultNameEntry kFaultNames[] = {
    {Fault::None, "none"},   {Fault::Silent, "silent"}, {Fault::NoAck, "noack"},
    {Fault::Garbage, "garbage"}, {Fault::CrLf, "crlf"}, {Fault::Split, "split"},
    {Fault::Late, "late"},
    {Fault::Long, "long"},   {Fault::Flood, "flood"},
};
} // namespace

bool FaultFromName(const std::string& name, Fault& fault)
{
    for (const FaultNameEntry& entry : kFaultNames) {
        if (name == entry.name) {
            fault = entry.fault;
            return true;
        }
    }
    return false;
}

const char* FaultName(Fault fault)
{
    for (const FaultNameEntry& entry : kFaultNames) {
        if (entry.fault == fault)
            return entry.name;
    }
    // Reached only for a value that has no entry in the table.
    return "none";
}

ReplyPlan ShapeReply(Fault fault, int argument, const std::string& echo, bool accepted,
                     const std::vector<std::string>& data)
{
    // The tail after the echo is "*" and each data line, each ended by CR. It stays empty when the
    // unit refuses, so under None a refused command yields the echo alone.
    std::string rest;
    if (accepted) {
        rest = "*\r";
        for (const std::string& line : data)
            rest += line + "\r";
    }

    ReplyPlan plan;
    switch (fault) {
    case Fault::None:
        plan.now = echo + rest;
        break;
    case Fault::Silent:
        break;
    case Fault::NoAck:
        plan.now = echo;
        break;
    case Fault::Garbage:
        plan.now = kGarbageReply;
        break;
    case Fault::CrLf:
        // Example: echo "RU 01\r" plus tail "*\r04,08\r" becomes "RU 01\r\n*\r\n04,08\r\n".
        for (char c : echo + rest) {
            plan.now += c;
            if (c == '\r')
                plan.now += '\n';
        }
        break;
    case Fault::Split:
        plan.now = echo;
        plan.later = rest;
        // A zero or negative argument selects the default delay, here and for Late and Long.
        plan.laterDelayMs = argument > 0 ? argument : kDefaultSplitDelayMs;
        break;
    case Fault::Late:
        plan.later = echo + rest;
        plan.laterDelayMs = argument > 0 ? argument : kDefaultLateDelayMs;
        break;
    case Fault::Long: {
        plan.now = echo + rest;
        size_t total = size_t(argument > 0 ? argument : kDefaultLongBytes);
        // Pads with '#' and one closing CR up to exactly total bytes. A 14-byte answer with total
        // 600 gets 585 '#' plus CR. An answer of total - 1 bytes or more is sent unpadded.
        if (plan.now.size() + 1 < total)
            plan.now += std::string(total - plan.now.size() - 1, '#') + "\r";
        break;
    }
    case Fault::Flood:
        plan.now = echo + rest;
        // Only marks the flood; the line starts the filler stream and ends it when the fault
        // changes.
        plan.flood = true;
        break;
    }
    return plan;
}

} // namespace emulator
