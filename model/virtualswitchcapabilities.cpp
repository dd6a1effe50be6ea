// The switch's eight capability flags: one setter behind 40 slots and
// queries. Volume and mute support also reach every port of that side.
#include "model/virtualswitch.h"

// Returns the stored value either way; an unchanged flag returns early, so no port is touched and
// no signal goes out.
bool VirtualSwitch::SetCapability(Capability capability, bool value)
{
    if (m_capabilities[capability] == value)
        return value;
    m_capabilities[capability] = value;
    // The volume and mute flags are copied to every existing port of their side before the signal,
    // so listeners read ports that already agree. The other four flags only signal.
    switch (capability) {
    case CapInputVolumeControl:
        for (const auto& port : m_inputs)
            port->SetVolumeSupported(value);
        emit ChangedSupportsInputVolumeControl(value);
        break;
    case CapOutputVolumeControl:
        for (const auto& port : m_outputs)
            port->SetVolumeSupported(value);
        emit ChangedSupportsOutputVolumeControl(value);
        break;
    case CapInputMuting:
        for (const auto& port : m_inputs)
            port->SetMuteSupported(value);
        emit ChangedSupportsInputMuting(value);
        break;
    case CapOutputMuting:
        for (const auto& port : m_outputs)
            port->SetMuteSupported(value);
        emit ChangedSupportsOutputMuting(value);
        break;
    case CapAudioSwitching:
        emit ChangedSupportsAudioSwitching(value);
        break;
    case CapKVMSwitching:
        emit ChangedSupportsKVMSwitching(value);
        break;
    case CapSwitchInputNaming:
        emit ChangedSupportsSwitchInputNaming(value);
        break;
    case CapSwitchOutputNaming:
        emit ChangedSupportsSwitchOutputNaming(value);
        break;
    case CapabilityCount:
        break;
    }
    return value;
}

// Query, setter, Disable, Enable and Toggle of one capability.
#define VIRTUALSWITCH_CAPABILITY(Name)                                                            \
    bool VirtualSwitch::Supports##Name() const { return m_capabilities[Cap##Name]; }              \
    bool VirtualSwitch::SetSupports##Name(const bool& value) { return SetCapability(Cap##Name, value); } \
    bool VirtualSwitch::DisableSupports##Name() { return SetCapability(Cap##Name, false); }       \
    bool VirtualSwitch::EnableSupports##Name() { return SetCapability(Cap##Name, true); }         \
    bool VirtualSwitch::ToggleSupports##Name() { return SetCapability(Cap##Name, !m_capabilities[Cap##Name]); }

// Each expansion defines five members. Toggle passes the opposite of the current flag, so it
// always changes the flag and always emits that capability's signal.
VIRTUALSWITCH_CAPABILITY(InputVolumeControl)
VIRTUALSWITCH_CAPABILITY(OutputVolumeControl)
VIRTUALSWITCH_CAPABILITY(InputMuting)
VIRTUALSWITCH_CAPABILITY(OutputMuting)
VIRTUALSWITCH_CAPABILITY(AudioSwitching)
VIRTUALSWITCH_CAPABILITY(KVMSwitching)
VIRTUALSWITCH_CAPABILITY(SwitchInputNaming)
VIRTUALSWITCH_CAPABILITY(SwitchOutputNaming)

#undef VIRTUALSWITCH_CAPABILITY
