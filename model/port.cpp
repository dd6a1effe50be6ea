/*
 * Copies a port one part at a time through its setters, and gives it a numbered label and two
 * orderings by port number.
 */
#include "model/port.h"

// The qualified calls run the base versions, and other's type is read from its stored value rather
// than from any override of GetType.
Port::Port(const Port& other) : PortIdObj(), NameObj(), MuteObj(), VolumeObj()
{
    PortIdObj::SetNumber(other.GetNumber());
    PortIdObj::SetType(other.PortIdObj::GetType());
    NameObj::SetName(other.GetName());
    MuteObj::SetMuteSupported(other.IsMuteSupported());
    MuteObj::SetMuted(other.IsMuted());
    VolumeObj::SetVolumeSupported(other.IsVolumeSupported());
    VolumeObj::SetVolume(other.GetVolume());
}

Port& Port::operator=(const Port& other)
{
    SetNumber(other.GetNumber());
    SetType(other.PortIdObj::GetType());
    SetName(other.GetName());
    SetMuteSupported(other.IsMuteSupported());
    SetMuted(other.IsMuted());
    SetVolumeSupported(other.IsVolumeSupported());
    SetVolume(other.GetVolume());
    return *this;
}

QString Port::GetNumberedName() const
{
    return QStringLiteral("%1. ").arg(GetNumber()) + GetName();
}

bool PortNumberLess(const PortIdObj& a, const PortIdObj& b)
{
    return a.GetNumber() < b.GetNumber();
}

// Swaps the operands of the same less-than test, so equal numbers compare false both ways, as
// sorting needs.
bool PortNumberGreater(const PortIdObj& a, const PortIdObj& b)
{
    return b.GetNumber() < a.GetNumber();
}
