#pragma once

#include <QMetaType>

// Connection type of a connection request and of a connection in the model.
// A request for both types travels as two requests, KVM first.
enum class CT : int {
    Kvm = 0,   // keyboard, video and mouse
    Audio = 1,
};

// CT travels in signals such as doConnection(int,int,CT).
Q_DECLARE_METATYPE(CT)

// Registers CT by name for queued connections and signal spies; owners of
// signals that carry a CT call it once (more calls do no harm).
inline int RegisterCTMetaType()
{
    return qRegisterMetaType<CT>("CT");
}
