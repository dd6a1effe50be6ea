// The console's serial link: set-up of its one port, sending a command, and
// reading and showing the answer line by line.
#pragma once

#include "console/console_port.h"
#include "console/console_settings.h"

#include <cstdio>

class SerialLink {
public:
    // Sizes of the answer buffers (terminating zero not counted).
    static constexpr int kEchoLimit = 80;
    static constexpr int kDataLimit = 15;
    static constexpr int kTextLimit = 160;

    SerialLink(ConsolePort& port, const ConsoleSettings& settings, std::FILE* out)
        : port_(port), settings_(settings), out_(out) {}

    // Applies speed and line format; 0 good, 1 failed (a message is printed).
    int ConfigurePort();
    // Opens the settings' port and sets it up; 0 good, 1 failed.
    int OpenPort();
    void ClosePort() { port_.Close(); }

    // Drains stale input, writes the command, then a CR byte on its own.
    // Returns how many bytes of the text did not go out.
    int SendCommand(const char* command);
    // One answer line of at most limit bytes (its CR included) into buffer,
    // which must hold limit + 1 bytes; returns the count.
    int ReadReplyLine(char* buffer, int limit);
    // 0 when the first answer line is exactly the command, 1 otherwise.
    int CheckEcho(const char* command, bool showDataLine);
    void ShowReplyData();
    void ShowReplyText();

private:
    // Shows one line; bytes from firstShown to 126 as characters.
    void ShowLine(int limit, int firstShown);

    ConsolePort& port_;
    const ConsoleSettings& settings_;
    std::FILE* out_;
};
