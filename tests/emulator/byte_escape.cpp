/*
 * Turns any byte string into one line of text and back. EscapeBytes rewrites byte by byte, and
 * UnescapeBytes reverses it with hex digits in either case.
 */
#include "byte_escape.h"

#include <cctype>
#include <cstdio>

namespace emulator {

std::string EscapeBytes(const std::string& bytes)
{
    std::string out;
    for (unsigned char c : bytes) {
        // The backslash is doubled first so that the four bytes backslash, x, 4, 1 escape to
        // "\\x41" and read back as themselves, not as one byte.
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7f) {
            out += char(c);
        } else {
            char hex[5];
            // Five chars hold the backslash, the x, two hex digits and the terminator.
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

static int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = char(std::toupper(static_cast<unsigned char>(c)));
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string UnescapeBytes(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x'
                   && HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
            // For example "\x0d" gives 0 * 16 + 13 = 13.
            out += char(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace emulator
