/*
 * Gives an emulated unit its behaviour. Construction and Configure clamp the sizes, and
 * construction and any resize power the unit on, which resets the state and every memory bank.
 * Execute picks a branch by command code and exact field count, checks the fields against the
 * configuration, changes the state and fills the data lines of the answer. Reset, reached from
 * PowerOn and from "RS", restores only the connections, volumes and mutes.
 */
#include "emulated_unit.h"

#include <algorithm>
#include <cstdio>

namespace emulator {

static std::string TwoDigitText(int value)
{
    char text[16];
    // %02d pads to at least two digits, so 7 gives "07". Values of 100 and above come out with
    // three digits, and the 16-char buffer holds any int.
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

// The mute,volume line of AT and AR: "XX" marks what the port lacks.
static std::string MuteVolumeLine(bool muteSupported, int muted, bool volumeSupported, int volume)
{
    // For example muted 1 and volume 7 give "01,07". A port without volume gives "01,XX".
    return (muteSupported ? TwoDigitText(muted ? 1 : 0) : "XX") + ","
           + (volumeSupported ? TwoDigitText(volume) : "XX");
}

UnitConfig ClampedConfig(UnitConfig config)
{
    // For example 0 inputs become 1 and 40 outputs become 32.
    config.inputs = std::clamp(config.inputs, 1, kMaxPorts);
    config.outputs = std::clamp(config.outputs, 1, kMaxPorts);
    return config;
}

EmulatedUnit::EmulatedUnit(const UnitConfig& config) : config_(ClampedConfig(config))
{
    // config_ is already set by the initializer list, which PowerOnConnections needs.
    PowerOn();
}

ConnectionSet EmulatedUnit::PowerOnConnections() const
{
    ConnectionSet set;
    for (int o = 1; o <= config_.outputs; ++o) {
        // Outputs cycle through the inputs: 4 inputs and 8 outputs give 1,2,3,4,1,2,3,4. Entries
        // past the output count stay 0.
        set.kvm[o] = (o - 1) % config_.inputs + 1;
        set.audio[o] = set.kvm[o];
    }
    return set;
}

void EmulatedUnit::PowerOn()
{
    // Restores every default first, including web settings, timeout 300 and speed 96, before
    // filling the banks and resetting.
    state_ = UnitState();
    state_.banks.fill(PowerOnConnections());
    Reset();
}

void EmulatedUnit::Reset()
{
    state_.connections = PowerOnConnections();
    // All 32 entries are set, not only the configured ports.
    for (int p = 1; p <= kMaxPorts; ++p) {
        state_.inputVolume[p] = 50;
        state_.outputVolume[p] = 50;
        state_.inputMuted[p] = 0;
        state_.outputMuted[p] = 0;
    }
}

void EmulatedUnit::Configure(const UnitConfig& config)
{
    UnitConfig clamped = ClampedConfig(config);
    // The comparison uses the clamped sizes, so asking a 32-port unit for 40 is not a resize and
    // keeps the state. Flag and version changes never reset.
    bool resized = clamped.inputs != config_.inputs || clamped.outputs != config_.outputs;
    config_ = clamped;
    if (resized)
        PowerOn();
}

bool EmulatedUnit::ValidInput(const std::string& field, int& input) const
{
    return TwoDigitField(field, input) && input >= 1 && input <= config_.inputs;
}

bool EmulatedUnit::ValidConnectionInput(const std::string& field, int& input) const
{
    // 00 is "no input": the output is disconnected.
    return TwoDigitField(field, input) && input >= 0 && input <= config_.inputs;
}

bool EmulatedUnit::ValidOutput(const std::string& field, int& output) const
{
    return TwoDigitField(field, output) && output >= 1 && output <= config_.outputs;
}

bool EmulatedUnit::Execute(const UnitCommand& command, std::vector<std::string>& data)
{
    // Cleared first so that a rejected command carries no data lines.
    data.clear();
    const std::string& code = command.code;
    const std::vector<std::string>& f = command.fields;
    const size_t n = f.size();
    int a = 0;
    int b = 0;

    if ((code == "CS" || code == "AS") && n == 3) {
        bool kvm = code == "CS";
        // The unit must support that kind of switching. Input 00 is accepted and leaves the output
        // unconnected.
        if (!(kvm ? config_.kvm : config_.audio) || !ValidConnectionInput(f[1], a)
            || !ValidOutput(f[2], b))
            return false;
        (kvm ? state_.connections.kvm : state_.connections.audio)[b] = a;
        return true;
    }
    if ((code == "CA" || code == "AA") && n == 2) {
        bool kvm = code == "CA";
        if (!(kvm ? config_.kvm : config_.audio) || !ValidConnectionInput(f[1], a))
            return false;
        PortTable& table = kvm ? state_.connections.kvm : state_.connections.audio;
        // Only the configured outputs are set.
        for (int o = 1; o <= config_.outputs; ++o)
            table[o] = a;
        return true;
    }
    if ((code == "AN" || code == "AM") && n == 3) {
        bool input = code == "AN";
        bool ok = input ? config_.inputMute && ValidInput(f[1], a)
                        : config_.outputMute && ValidOutput(f[1], a);
        // The mute value must parse as two digits and be at most 1.
        if (!ok || !TwoDigitField(f[2], b) || b > 1)
            return false;
        (input ? state_.inputMuted : state_.outputMuted)[a] = b;
        return true;
    }
    if ((code == "AW" || code == "AV") && n == 3) {
        bool input = code == "AW";
        bool ok = input ? config_.inputVolume && ValidInput(f[1], a)
                        : config_.outputVolume && ValidOutput(f[1], a);
        // The volume is stored exactly as TwoDigitField gives it, with no further range check
        // here.
        if (!ok || !TwoDigitField(f[2], b))
            return false;
        (input ? state_.inputVolume : state_.outputVolume)[a] = b;
        return true;
    }
    if ((code == "CC" || code == "RC") && n == 2) {
        // The bank must be below kBanks (10). CC saves the live matrix into the bank and RC loads
        // it back. Both answer with the bank number.
        if (!TwoDigitField(f[1], a) || a >= kBanks)
            return false;
        if (code == "CC")
            state_.banks[a] = state_.connections;
        else
            state_.connections = state_.banks[a];
        data.push_back(TwoDigitText(a));
        return true;
    }
    if (code == "RU" && n == 1) {
        data.push_back(TwoDigitText(config_.inputs) + "," + TwoDigitText(config_.outputs));
        return true;
    }
    if ((code == "RO" || code == "AO") && n == 2) {
        bool kvm = code == "RO";
        if (!(kvm ? config_.kvm : config_.audio) || !ValidOutput(f[1], b))
            return false;
        data.push_back(TwoDigitText((kvm ? state_.connections.kvm : state_.connections.audio)[b]));
        return true;
    }
    if (code == "AT" && n == 2) {
        if (!ValidInput(f[1], a))
            return false;
        data.push_back(MuteVolumeLine(config_.inputMute, state_.inputMuted[a], config_.inputVolume,
                                      state_.inputVolume[a]));
        return true;
    }
    if (code == "AR" && n == 2) {
        if (!ValidOutput(f[1], b))
            return false;
        data.push_back(MuteVolumeLine(config_.outputMute, state_.outputMuted[b],
                                      config_.outputVolume, state_.outputVolume[b]));
        return true;
    }
    if (code == "RV" && n == 2) {
        // The field must parse as two digits, but its value does not choose anything: the answer
        // is always the configured version.
        if (!TwoDigitField(f[1], a))
            return false;
        data.push_back(config_.version);
        return true;
    }
    if ((code == "GM" || code == "GB") && n == 2) {
        bool kvm = code == "GM";
        // Only "00" is accepted. The answer is one "output:input" line per configured output, for
        // example "03:03" with the power-on matrix.
        if (!(kvm ? config_.kvm : config_.audio) || f[1] != "00")
            return false;
        const PortTable& table = kvm ? state_.connections.kvm : state_.connections.audio;
        for (int o = 1; o <= config_.outputs; ++o)
            data.push_back(TwoDigitText(o) + ":" + TwoDigitText(table[o]));
        return true;
    }
    if ((code == "EA" || code == "EM" || code == "EG") && n == 2) {
        // Stored only when DottedQuadField accepts it.
        if (!DottedQuadField(f[1]))
            return false;
        (code == "EA" ? state_.ipAddress : code == "EM" ? state_.subnetMask : state_.gateway) = f[1];
        return true;
    }
    if (code == "ET" && n == 2) {
        if (!DecimalField(f[1], a))
            return false;
        state_.timeoutSeconds = a;
        return true;
    }
    if ((code == "RA" || code == "RM" || code == "RG") && n == 1) {
        data.push_back(code == "RA" ? state_.ipAddress
                       : code == "RM" ? state_.subnetMask
                                      : state_.gateway);
        return true;
    }
    if (code == "RT" && n == 1) {
        data.push_back(std::to_string(state_.timeoutSeconds));
        return true;
    }
    if (code == "RS" && n == 1) {
        Reset();
        return true;
    }
    if (code == "CB" && n == 2) {
        // Only the codes 96, 48, 24 and 12 are accepted. The code is only stored, and "state"
        // reports it.
        if (!TwoDigitField(f[1], a) || (a != 96 && a != 48 && a != 24 && a != 12))
            return false;
        state_.speedCode = a;
        return true;
    }
    // Reached for an unknown code or a wrong field count.
    return false;
}

} // namespace emulator
