// One emulated switch unit: its configuration, its state and how it answers
// a command addressed to it. Faults that change how the answer travels on the
// line live in reply_shaping.h; this class only decides what the answer says.
#pragma once

#include "unit_command.h"

#include <array>
#include <string>
#include <vector>

namespace emulator {

constexpr int kMaxPorts = 32;
constexpr int kBanks = 10;

// What a unit is and can do; fixed until the test changes it.
struct UnitConfig {
    int inputs = 4;            // 1..32
    int outputs = 4;           // 1..32
    bool kvm = true;           // KVM switching (CS, CA, RO, GM)
    bool audio = true;         // audio switching (AS, AA, AO, GB)
    bool inputMute = true;     // AN, and the mute field of AT
    bool inputVolume = true;   // AW, and the volume field of AT
    bool outputMute = true;    // AM, and the mute field of AR
    bool outputVolume = true;  // AV, and the volume field of AR
    std::string version = "EMU-SWITCH V1.00"; // the RV data line, without CR
};

// Per-port tables are indexed by port number; entry 0 is unused.
using PortTable = std::array<int, kMaxPorts + 1>;

struct ConnectionSet {
    PortTable kvm{};   // input shown on each output
    PortTable audio{}; // input played on each output
};

struct UnitState {
    ConnectionSet connections;
    PortTable inputVolume{};
    PortTable outputVolume{};
    PortTable inputMuted{};  // 0 or 1
    PortTable outputMuted{}; // 0 or 1
    std::array<ConnectionSet, kBanks> banks;
    std::string ipAddress = "192.168.1.20";
    std::string subnetMask = "255.255.255.0";
    std::string gateway = "192.168.1.1";
    int timeoutSeconds = 300;
    int speedCode = 96; // last "CB" speed code
};

class EmulatedUnit {
public:
    explicit EmulatedUnit(const UnitConfig& config = {});

    const UnitConfig& Config() const { return config_; }
    // Takes a new configuration; a new size starts the unit afresh.
    void Configure(const UnitConfig& config);

    UnitState& State() { return state_; }
    const UnitState& State() const { return state_; }

    // What "RS" does: output o on input ((o-1) mod inputs)+1 for KVM and
    // audio, volumes 50, nothing muted. Memory banks, web settings and the
    // line speed stay, as in a unit's non-volatile memory.
    void Reset();

    // Carries out a command meant for this unit. True when the unit accepts
    // it (it then answers "*" and the data lines, given without CR); false
    // when it does not (it then answers with the echo alone).
    bool Execute(const UnitCommand& command, std::vector<std::string>& data);

private:
    // First start: Reset, every bank holding the reset matrix, default web
    // settings.
    void PowerOn();
    bool ValidInput(const std::string& field, int& input) const;
    // An input, or 00 for none (CS, AS, CA, AA).
    bool ValidConnectionInput(const std::string& field, int& input) const;
    bool ValidOutput(const std::string& field, int& output) const;
    ConnectionSet PowerOnConnections() const;

    UnitConfig config_;
    UnitState state_;
};

// Clamps a configuration's sizes into 1..32.
UnitConfig ClampedConfig(UnitConfig config);

} // namespace emulator
