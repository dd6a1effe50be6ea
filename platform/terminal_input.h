// Key bytes from the process's standard input. While one of these exists and
// stdin is a terminal, the terminal is in raw mode (no echo, no line
// editing, Enter as CR); its settings come back when the object goes, at
// exit, and when SIGINT, SIGTERM, SIGHUP or SIGQUIT ends the process. Such a
// signal also gives back every serial port the process holds (held_ports.h),
// whether stdin is a terminal or not. A stop from the terminal (SIGTSTP,
// Ctrl-Z) hands the shell the terminal's own settings first; the continue
// (SIGCONT, fg) sets raw mode again. The serial ports stay held and as set
// through a stop.
#pragma once

#include "platform/console_keys.h"

namespace platform {

class TerminalInput : public KeyByteSource {
public:
    TerminalInput();
    ~TerminalInput() override;
    TerminalInput(const TerminalInput&) = delete;
    TerminalInput& operator=(const TerminalInput&) = delete;

    int NextByte(int waitMs) override;

    // Puts the terminal back as it was; safe to call more than once.
    static void Restore();
};

} // namespace platform
