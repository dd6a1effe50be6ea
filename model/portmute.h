// A port's mute state and whether its unit can mute it. Only stored here:
// muting a port on the unit is a monitor request.
#pragma once

class MuteObj {
public:
    MuteObj() = default;
    virtual ~MuteObj() = default;

    virtual bool IsMuteSupported() const;
    virtual bool IsMuteUnsupported() const;
    virtual bool IsMuted() const;
    virtual bool GetMuteState() const;
    virtual bool IsUnmuted() const;
    virtual bool IsNotMuted() const;
    virtual MuteObj& ResetMute();
    virtual MuteObj& ToggleMuteSupported();
    virtual MuteObj& SetMuteSupported(bool supported);
    virtual MuteObj& SetMuted(bool muted);
    virtual MuteObj& ToggleMuted();
    virtual MuteObj& DisableMuteSupport();
    virtual MuteObj& EnableMuteSupport();
    virtual MuteObj& Unmute();
    virtual MuteObj& Mute();

private:
    bool m_muted = false;
    bool m_muteSupported = false;
};
