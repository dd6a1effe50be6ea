// The artwork the switch views share: the port pictures of tiles and rows
// and the connection pictures of the port menus, as XPM data.
#pragma once

namespace ViewPictures {

// 23 x 21: a computer case with status lights (input ports).
extern const char* const inputXpm[];
// 23 x 21: a monitor on a keyboard (output ports).
extern const char* const outputXpm[];
// 33 x 33: a monitor and a loudspeaker (KVM and audio).
extern const char* const connectBothXpm[];
// 33 x 33: a loudspeaker (audio).
extern const char* const connectAudioXpm[];
// 21 x 20: a monitor (KVM).
extern const char* const connectKvmXpm[];
// 33 x 33: two monitors with loudspeakers (both types to all outputs).
extern const char* const connectAllBothXpm[];
// 33 x 33: two loudspeakers (audio to all outputs).
extern const char* const connectAllAudioXpm[];
// 21 x 20: several monitors (KVM to all outputs).
extern const char* const connectAllKvmXpm[];

} // namespace ViewPictures
