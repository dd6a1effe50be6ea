// How COM numbers map to device paths and back.
#include "platform/serial.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

namespace platform {

// Example: n=3 reads the variable COM3 and returns its value; when it is unset or empty, the
// result is /dev/ttyS2. Any n below 1 gives an empty string.
std::string ComDevicePath(int n)
{
    if (n < 1)
        return {};
    const std::string var = "COM" + std::to_string(n);
    const char* configured = std::getenv(var.c_str());
    if (configured && *configured)
        return configured;
    return "/dev/ttyS" + std::to_string(n - 1);
}

std::string PrintablePath(const std::string& path)
{
    static const char kHex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes from 0x20 up, except 0x7f, pass through as they are, including those of 0x80 and
        // above. Other bytes become \n, \t, \r or \x with two lowercase hex digits; byte 0x1b
        // shows as \x1b.
        if (byte >= 0x20 && byte != 0x7f)
            shown += c;
        else if (c == '\n')
            shown += "\\n";
        else if (c == '\t')
            shown += "\\t";
        else if (c == '\r')
            shown += "\\r";
        else
            shown += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 0xf];
    }
    return shown;
}

int ComNumberFromName(const char* name)
{
    if (!name)
        return 0;
    // Device names are case-blind, as on the system the names come from.
    for (const char c : {'C', 'O', 'M'}) {
        // Example: "com12:" gives 12. "COM", "COM1x", seven digits, "COM0" and a null name all
        // give 0.
        if (std::toupper(static_cast<unsigned char>(*name)) != c)
            return 0;
        ++name;
    }
    int n = 0;
    int digits = 0;
    for (; std::isdigit(static_cast<unsigned char>(*name)); ++name) {
        if (++digits > 6) // far beyond any port; also keeps n from overflowing
            return 0;
        n = n * 10 + (*name - '0');
    }
    if (digits == 0)
        return 0;
    if (*name == ':')
        ++name;
    return *name == '\0' ? n : 0;
}

SerialHandle OpenComPortByName(const char* name)
{
    // A result of 0, which includes COM0, opens nothing and leaves errno set to ENODEV.
    const int n = ComNumberFromName(name);
    if (n > 0)
        return OpenComPort(n);
    errno = ENODEV;
    return kInvalidSerial;
}

} // namespace platform
