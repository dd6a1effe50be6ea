// One port of a switch unit: identity, name, mute and volume in one object
// that can be handed out as any of its four parts.
#pragma once

#include "model/portid.h"
#include "model/portmute.h"
#include "model/portname.h"
#include "model/portvolume.h"

class Port : public PortIdObj, public NameObj, public MuteObj, public VolumeObj {
public:
    Port() = default;
    // Takes number (clamped), type, name, mute and volume values; the
    // identity text is rebuilt on first use.
    Port(const Port& other);
    // The same values through this object's virtual setters, so an input or
    // output keeps its own type whatever it is assigned from.
    Port& operator=(const Port& other);

    // "3. Server": the number, a point, a blank and the name.
    virtual QString GetNumberedName() const;
};

// Orderings by port number, for sorting.
bool PortNumberLess(const PortIdObj& a, const PortIdObj& b);
bool PortNumberGreater(const PortIdObj& a, const PortIdObj& b);
