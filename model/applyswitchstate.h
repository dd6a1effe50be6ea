// Brings a switch model up to a monitor's description of its unit.
#pragma once

#include "model/switchstate.h"
#include "model/virtualswitch.h"

// The first description of an invalid switch also validates, numbers,
// sizes and versions it; every description sets mute, volume, connections
// and capabilities. Counts are capped at the record's 32 ports.
void ApplySwitchState(const SwitchState& state, VirtualSwitch& vswitch);
