#pragma once

#include <QString>

#include "model/switchstate.h"

// The one-line text form of a SwitchState that travels inside monitor
// message 01, for example
//   c1;s2;i4;o2;t0;k{3,1};mi{0,1,0,0};vs{'V2\r'};
// Both ends of the connection rely on it byte for byte.

// Empty when the unit switches neither KVM nor audio. A flag that is still
// undetermined writes its list like Yes. Lists stop at 32 entries.
QString SwitchStateToText(const SwitchState &state);

// Never fails: whatever cannot be used reads as 0, No or an empty version.
// Keys may stand in any order; the first occurrence of a key counts.
SwitchState SwitchStateFromText(const QString &text);
