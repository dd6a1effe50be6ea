/*
 * Keeps the emulated units by address, each with a fault setting, frames host bytes on CR, and
 * turns each command into timed output. Receive hands each framed command to HandleCommand.
 * HandleCommand logs it and lets the addressed unit, or every unit for address 0, execute it. It
 * then shapes the answer through the answering unit's fault and the line's byte faults, and queues
 * the pieces with Schedule. The caller drains the time-sorted queue with TakeDue, using NextDue to
 * know when to return. Flood ticks queue their successor there for as long as their unit's
 * flooding flag stays set.
 */
#include "switch_line.h"

#include <algorithm>

namespace emulator {

bool SwitchLine::AddUnit(int address, const UnitConfig& config)
{
    if (address < 1 || address > kMaxUnitAddress)
        return false;
    // The erase is needed because emplace leaves an existing key untouched. The setting is reset
    // too, so a replaced unit starts with no fault and no flood.
    units_.erase(address);
    units_.emplace(address, EmulatedUnit(config));
    faults_[address] = FaultSetting();
    return true;
}

bool SwitchLine::RemoveUnit(int address)
{
    // Dropping the setting also ends a running flood: TakeDue no longer finds the address and
    // discards the next tick.
    faults_.erase(address);
    return units_.erase(address) > 0;
}

EmulatedUnit* SwitchLine::Unit(int address)
{
    auto it = units_.find(address);
    return it == units_.end() ? nullptr : &it->second;
}

bool SwitchLine::SetFault(int address, Fault fault, int argument)
{
    if (!Unit(address))
        return false;
    FaultSetting& setting = faults_[address];
    setting.fault = fault;
    setting.argument = argument;
    // Leaving Flood clears the flag, so queued ticks stop. Setting Flood again keeps a running
    // stream without starting a second chain.
    setting.flooding = setting.flooding && fault == Fault::Flood;
    return true;
}

void SwitchLine::Receive(const std::string& bytes, std::int64_t now)
{
    for (char c : bytes) {
        if (c == '\r') {
            std::string command;
            // The swap leaves partial_ empty for the next command before this one is handled.
            command.swap(partial_);
            HandleCommand(command, now);
        } else if (partial_.size() < kMaxCommandBytes) {
            partial_ += c;
        }
    }
}

void SwitchLine::HandleCommand(const std::string& command, std::int64_t now)
{
    // Every framed command is logged, including unparseable ones; a lone CR logs an empty command.
    log_.push_back({now, command});
    if (observer_)
        observer_(log_.back());
    const std::string echo = command + "\r";

    UnitCommand parsed;
    int address = 0;
    // A parse failure, an address field rejected by TwoDigitField, a line with no units, or an
    // address with no unit all give the echo alone.
    if (!ParseUnitCommand(command, parsed) || !TwoDigitField(parsed.fields[0], address)
        || units_.empty() || (address != 0 && !Unit(address))) {
        // No unit takes it: only the line's echo comes back.
        SendAnswer(command, now, echo);
        return;
    }

    std::vector<std::string> data;
    bool accepted = false;
    int answering = address;
    if (address == 0) {
        // Meant for every unit: each carries it out, the line answers once,
        // as the lowest unit does.
        answering = units_.begin()->first;
        for (auto& [unitAddress, unit] : units_) {
            std::vector<std::string> unitData;
            bool unitAccepted = unit.Execute(parsed, unitData);
            if (unitAddress == answering) {
                accepted = unitAccepted;
                data = unitData;
            }
        }
    } else {
        accepted = Unit(address)->Execute(parsed, data);
    }

    // Only the answering unit's fault shapes the reply, so for address 0 a fault on any higher
    // unit has no effect on the line.
    FaultSetting& setting = faults_[answering];
    ReplyPlan plan = ShapeReply(setting.fault, setting.argument, echo, accepted, data);
    SendAnswer(command, now, plan.now, plan.later, plan.laterDelayMs);
    // The flag stops a second tick chain from starting when another command arrives while this
    // unit is already flooding.
    if (plan.flood && !setting.flooding) {
        setting.flooding = true;
        Schedule(now + kFloodIntervalMs, kFloodChunk, answering);
    }
}

void SwitchLine::SendAnswer(const std::string& command, std::int64_t now, std::string atOnce,
                            std::string later, int laterDelayMs)
{
    // The line's byte faults may rewrite both parts before they are queued.
    lineFaults_.Apply(command, atOnce, later);
    Schedule(now, std::move(atOnce));
    Schedule(now + laterDelayMs, std::move(later));
}

void SwitchLine::Schedule(std::int64_t at, std::string bytes, int floodAddress)
{
    // Empty parts are never queued, so a Silent reply or an empty later part leaves nothing
    // pending.
    if (bytes.empty())
        return;
    // upper_bound places the item after all items due at the same time, keeping same-time bytes in
    // arrival order.
    auto pos = std::upper_bound(pending_.begin(), pending_.end(), at,
                                [](std::int64_t t, const Pending& p) { return t < p.at; });
    pending_.insert(pos, Pending{at, std::move(bytes), floodAddress});
}

std::string SwitchLine::TakeDue(std::int64_t now)
{
    std::string out;
    while (!pending_.empty() && pending_.front().at <= now) {
        Pending item = std::move(pending_.front());
        pending_.erase(pending_.begin());
        // A flood tick queues its successor before its bytes go out, but only while the unit is
        // still flooding.
        if (item.floodAddress != 0) {
            auto it = faults_.find(item.floodAddress);
            if (it == faults_.end() || !it->second.flooding)
                continue; // switched off or removed: the stream ends
            // After a stall the stream goes on from now rather than catching up.
            std::int64_t next = std::max(item.at, now) + kFloodIntervalMs;
            Schedule(next, item.bytes, item.floodAddress);
        }
        out += item.bytes;
    }
    return out;
}

std::int64_t SwitchLine::NextDue() const
{
    return pending_.empty() ? -1 : pending_.front().at;
}

} // namespace emulator
