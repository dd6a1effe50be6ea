/*
 * Holds two independent flags, whether the port is muted and whether muting is supported, with
 * setters that return the object for chaining.
 */
#include "model/portmute.h"

bool MuteObj::IsMuteSupported() const { return m_muteSupported; }
bool MuteObj::IsMuteUnsupported() const { return !m_muteSupported; }
bool MuteObj::IsMuted() const { return m_muted; }
bool MuteObj::GetMuteState() const { return m_muted; }
bool MuteObj::IsUnmuted() const { return !m_muted; }
bool MuteObj::IsNotMuted() const { return !m_muted; }

MuteObj& MuteObj::ResetMute()
{
    m_muted = false;
    m_muteSupported = false;
    return *this;
}

MuteObj& MuteObj::ToggleMuteSupported()
{
    m_muteSupported = !m_muteSupported;
    return *this;
}

MuteObj& MuteObj::SetMuteSupported(bool supported)
{
    m_muteSupported = supported;
    return *this;
}

// Stores the state whatever the support flag says; nothing here ties the two flags together.
MuteObj& MuteObj::SetMuted(bool muted)
{
    m_muted = muted;
    return *this;
}

MuteObj& MuteObj::ToggleMuted()
{
    m_muted = !m_muted;
    return *this;
}

// These go through the virtual setters, so an override of SetMuteSupported or SetMuted also covers
// them.
MuteObj& MuteObj::DisableMuteSupport() { return SetMuteSupported(false); }
MuteObj& MuteObj::EnableMuteSupport() { return SetMuteSupported(true); }
MuteObj& MuteObj::Unmute() { return SetMuted(false); }
MuteObj& MuteObj::Mute() { return SetMuted(true); }
