// The serial line with its units: frames the incoming bytes on CR, echoes
// every command, lets the addressed unit answer through its fault mode, keeps
// the log of received commands, and holds the bytes that are due later
// (split answers, floods). Knows nothing of file descriptors: the caller
// feeds bytes in and takes due bytes out, with the time in ms.
#pragma once

#include "emulated_unit.h"
#include "line_faults.h"
#include "reply_shaping.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace emulator {

constexpr int kMaxUnitAddress = 15;
// Of a command longer than this (bytes without a CR) only the first
// kMaxCommandBytes are kept, so a babbling host cannot grow memory.
constexpr size_t kMaxCommandBytes = 4096;

struct LogEntry {
    std::int64_t timeMs; // monotonic ms at which the command's CR arrived
    std::string command; // without its CR
};

class SwitchLine {
public:
    // Address 1..15. AddUnit replaces a unit already there.
    bool AddUnit(int address, const UnitConfig& config);
    bool RemoveUnit(int address);
    EmulatedUnit* Unit(int address);
    const std::map<int, EmulatedUnit>& Units() const { return units_; }

    bool SetFault(int address, Fault fault, int argument);

    // Bytes that arrived from the host at time now.
    void Receive(const std::string& bytes, std::int64_t now);
    // Bytes the line sends unasked, due at once (a babbling line).
    void SendUnasked(const std::string& bytes) { Schedule(0, bytes); }

    // Removes and returns the bytes due at or before now, in order.
    std::string TakeDue(std::int64_t now);
    // Time of the next pending output; -1 when none.
    std::int64_t NextDue() const;

    // Byte faults of the line, over every answer (line_faults.h).
    LineFaults& Faults() { return lineFaults_; }

    const std::vector<LogEntry>& Log() const { return log_; }
    void ClearLog() { log_.clear(); }
    // Called with every command as it is logged.
    void SetCommandObserver(std::function<void(const LogEntry&)> observer)
    {
        observer_ = std::move(observer);
    }

private:
    struct Pending {
        std::int64_t at;
        std::string bytes;
        int floodAddress; // not 0: a flood tick of that unit
    };

    void HandleCommand(const std::string& command, std::int64_t now);
    // Schedules an answer to command through the line's byte faults.
    void SendAnswer(const std::string& command, std::int64_t now, std::string atOnce,
                    std::string later = std::string(), int laterDelayMs = 0);
    void Schedule(std::int64_t at, std::string bytes, int floodAddress = 0);

    struct FaultSetting {
        Fault fault = Fault::None;
        int argument = 0;
        bool flooding = false;
    };

    std::map<int, EmulatedUnit> units_;
    std::map<int, FaultSetting> faults_;
    LineFaults lineFaults_;
    std::string partial_;
    std::vector<Pending> pending_; // kept sorted by time, stable
    std::vector<LogEntry> log_;
    std::function<void(const LogEntry&)> observer_;
};

} // namespace emulator
