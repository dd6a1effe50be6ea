/*
 * Maps a monitor's SwitchState onto a VirtualSwitch model. Both functions cap the state's port
 * counts with the same helper, so the size that HasStateSize compares is the size ApplySwitchState
 * would give a new model. ApplySwitchState sizes a model only while it is invalid, but rewrites
 * ports, connections and capability flags on every call.
 */
#include "model/applyswitchstate.h"

#include <algorithm>

namespace {

// The record holds ports 1..32 only.
int UsedPorts(int count)
{
    // A state that claims 40 outputs yields 32 here, and so does one that claims exactly 32.
    return std::min(count, int(SwitchState::MaxPorts));
}

} // namespace

bool HasStateSize(const VirtualSwitch& vswitch, const SwitchState& state)
{
    return vswitch.NumberOfOutputs() == UsedPorts(state.GetNumberOfOutputs())
           && vswitch.NumberOfInputs() == UsedPorts(state.GetNumberOfInputs());
}

void ApplySwitchState(const SwitchState& state, VirtualSwitch& vswitch)
{
    const int inputs = UsedPorts(state.GetNumberOfInputs());
    const int outputs = UsedPorts(state.GetNumberOfOutputs());
    if (!vswitch.IsValid()) {
        vswitch.SetValid(true);
        vswitch.SetSwitchNumber(state.GetSwitchNumber());
        vswitch.SetSize(outputs, inputs);
        vswitch.SetVersionString(state.GetVersionString());
    }
    // Ports are numbered from 1, and a nonzero mute value counts as muted.
    for (int i = 1; i <= inputs; ++i) {
        vswitch.SetInputPortMuteStateByNumber(i, state.GetInputMute(i) != 0);
        vswitch.SetInputPortVolumeByNumber(i, state.GetInputVolume(i));
    }
    for (int i = 1; i <= outputs; ++i) {
        vswitch.SetOutputPortMuteStateByNumber(i, state.GetOutputMute(i) != 0);
        vswitch.SetOutputPortVolumeByNumber(i, state.GetOutputVolume(i));
    }
    // Input 0 puts the output on no input.
    if (state.GetKVMSwitching().IsNotNo()) {
        // Connections load whenever IsNotNo holds, but the capability flag further down needs
        // IsYes. A value for which only IsNotNo holds therefore loads connections while reporting
        // no KVM support.
        for (int i = 1; i <= outputs; ++i)
            vswitch.SetConnection(i, int(state.GetKVMConnection(i)), CT::Kvm);
    }
    if (state.GetAudioSwitching().IsNotNo()) {
        for (int i = 1; i <= outputs; ++i)
            vswitch.SetConnection(i, int(state.GetAudioConnection(i)), CT::Audio);
    }
    // The flags are rewritten on every call, also for a switch that was already valid.
    vswitch.SetSupportsInputVolumeControl(state.GetInputVolumeControl().IsYes());
    vswitch.SetSupportsOutputVolumeControl(state.GetOutputVolumeControl().IsYes());
    vswitch.SetSupportsInputMuting(state.GetInputMuting().IsYes());
    vswitch.SetSupportsOutputMuting(state.GetOutputMuting().IsYes());
    vswitch.SetSupportsAudioSwitching(state.GetAudioSwitching().IsYes());
    vswitch.SetSupportsKVMSwitching(state.GetKVMSwitching().IsYes());
}
