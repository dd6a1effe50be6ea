// A port's volume (0..99, 50 at start) and whether its unit can set it.
// Only stored here: changing a volume on the unit is a monitor request.
#pragma once

#include <cstdint>

class VolumeObj {
public:
    enum { MinVolume = 0, MaxVolume = 99, HalfVolume = 50 };

    VolumeObj();
    virtual ~VolumeObj() = default;

    virtual std::uint8_t GetVolume() const;
    virtual bool IsVolumeSupported() const;
    virtual bool IsVolumeUnsupported() const;
    // The volume rounded up to an even value (51 gives 52, 99 gives 100).
    virtual int GetEvenVolume() const;
    virtual VolumeObj& SetVolumeMinimum();
    virtual VolumeObj& SetVolumeMaximum();
    virtual VolumeObj& SetVolumeHalf();
    virtual VolumeObj& SetVolumeQuarter();
    virtual VolumeObj& SetVolumeThreeQuarters();
    virtual VolumeObj& EnableVolumeSupport();
    virtual VolumeObj& DisableVolumeSupport();
    // Steps of any sign; the result always stays within 0..99.
    virtual VolumeObj& DecreaseVolume(int n);
    virtual VolumeObj& LowerVolume(int n);
    virtual VolumeObj& IncreaseVolume(int n);
    virtual VolumeObj& RaiseVolume(int n);
    virtual VolumeObj& SetVolumeSupported(bool supported);
    virtual VolumeObj& ToggleVolumeSupported();
    virtual VolumeObj& SetVolume(int volume);
    virtual VolumeObj& ResetVolume();

private:
    void StoreVolume(long long volume);

    int m_volume = HalfVolume;
    bool m_volumeSupported = false;
};
