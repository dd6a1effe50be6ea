// The four line speeds the console offers, as typed and as shown.
#pragma once

// 1 or 1200, 2 or 2400, 4 or 4800, 9 or 9600 select that speed; 0 for anything else.
inline int BaudRateFromEntry(int value)
{
    switch (value) {
    case 1: case 1200: return 1200;
    case 2: case 2400: return 2400;
    case 4: case 4800: return 4800;
    case 9: case 9600: return 9600;
    default: return 0;
    }
}

inline const char* BaudRateName(int baudRate)
{
    switch (baudRate) {
    case 1200: return "1200";
    case 2400: return "2400";
    case 4800: return "4800";
    case 9600: return "9600";
    default: return "Unknown";
    }
}
