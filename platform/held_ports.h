// The terminals this process holds for exclusive use, each with the settings
// it had before the process changed them. They are kept where a signal
// handler can reach them, so that a process a signal ends can still give
// every one of them back as it found it.
#pragma once

#include <termios.h>

namespace platform {

// Notes fd as held, with found as the settings to give back. Call it before
// the exclusive flag is set or a setting changes. False when too many ports
// are held already.
bool NoteHeldPort(int fd, const termios& found);

// Gives the terminal back: its settings as found, the exclusive flag
// cleared; then forgets it. The descriptor stays open. False when fd is not
// held.
bool GiveBackHeldPort(int fd);

// The same for every held port, from a signal handler that is about to end
// the process (async-signal-safe; the descriptors stay open and the process
// end closes them).
void GiveBackHeldPortsFromSignal();

} // namespace platform
