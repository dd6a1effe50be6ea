// Brings a switch model up to a monitor's description of its unit.
#pragma once

#include "model/switchstate.h"
#include "model/virtualswitch.h"

// The first description of an invalid switch also validates, numbers,
// sizes and versions it; every description sets mute, volume, connections
// and capabilities. Counts are capped at the record's 32 ports.
void ApplySwitchState(const SwitchState& state, VirtualSwitch& vswitch);

// True when the switch has as many outputs and inputs as ApplySwitchState
// gives a new model of this state. A valid switch keeps its size whatever
// a state says, so a state of another size needs a model of its own.
bool HasStateSize(const VirtualSwitch& vswitch, const SwitchState& state);
