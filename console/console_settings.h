// The console's settings: chosen in its menus, used by every command, never saved.
#pragma once

#include <cstdint>

struct ConsoleSettings {
    const char* portName = "COM1:"; // one of "COM1:".."COM4:"
    std::int32_t baudRate = 9600;   // 1200, 2400, 4800 or 9600
    std::int8_t unitAddress = 1;    // 1..15, first field of every command
    std::int8_t replyTimeout = 5;   // seconds a line read waits for the next byte, 1..60
};
