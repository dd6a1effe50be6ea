/*
 * Holds a volume that one clamping store keeps within 0..99, plus a support flag, with named
 * presets and steps built on that store.
 */
#include "model/portvolume.h"

#include <algorithm>

// ResetVolume also clears the support flag, so a new object starts at 50 and unsupported.
VolumeObj::VolumeObj() { VolumeObj::ResetVolume(); }

std::uint8_t VolumeObj::GetVolume() const { return std::uint8_t(m_volume); }
bool VolumeObj::IsVolumeSupported() const { return m_volumeSupported; }
bool VolumeObj::IsVolumeUnsupported() const { return !m_volumeSupported; }
// The result is not clamped, so it can exceed MaxVolume.
int VolumeObj::GetEvenVolume() const { return m_volume + (m_volume % 2); }

// Wide arithmetic: a step of any int size can neither overflow nor leave
// the range.
void VolumeObj::StoreVolume(long long volume)
{
    m_volume = int(std::clamp<long long>(volume, MinVolume, MaxVolume));
}

VolumeObj& VolumeObj::SetVolume(int volume)
{
    StoreVolume(volume);
    return *this;
}

VolumeObj& VolumeObj::SetVolumeMinimum() { return SetVolume(MinVolume); }
VolumeObj& VolumeObj::SetVolumeMaximum() { return SetVolume(MaxVolume); }
VolumeObj& VolumeObj::SetVolumeHalf() { return SetVolume(HalfVolume); }
VolumeObj& VolumeObj::SetVolumeQuarter() { return SetVolume(25); }
VolumeObj& VolumeObj::SetVolumeThreeQuarters() { return SetVolume(75); }
VolumeObj& VolumeObj::EnableVolumeSupport() { return SetVolumeSupported(true); }
VolumeObj& VolumeObj::DisableVolumeSupport() { return SetVolumeSupported(false); }

VolumeObj& VolumeObj::DecreaseVolume(int n)
{
    // The difference is taken in long long: with a volume of 50 and n of INT_MIN it is 2147483698,
    // which the store clamps to 99.
    StoreVolume(static_cast<long long>(m_volume) - n);
    return *this;
}

VolumeObj& VolumeObj::LowerVolume(int n) { return DecreaseVolume(n); }

VolumeObj& VolumeObj::IncreaseVolume(int n)
{
    StoreVolume(static_cast<long long>(m_volume) + n);
    return *this;
}

VolumeObj& VolumeObj::RaiseVolume(int n) { return IncreaseVolume(n); }

VolumeObj& VolumeObj::SetVolumeSupported(bool supported)
{
    m_volumeSupported = supported;
    return *this;
}

VolumeObj& VolumeObj::ToggleVolumeSupported()
{
    m_volumeSupported = !m_volumeSupported;
    return *this;
}

// Clears the support flag as well as the level, unlike SetVolumeHalf, which leaves the flag alone.
VolumeObj& VolumeObj::ResetVolume()
{
    m_volumeSupported = false;
    m_volume = HalfVolume;
    return *this;
}
