// Byte strings as single-line text for the control channel: printable ASCII
// stays as it is, a backslash doubles, every other byte becomes \xHH.
// Shared by the emulator and its test helper so both read the same form.
#pragma once

#include <string>

namespace emulator {

std::string EscapeBytes(const std::string& bytes);

// Inverse of EscapeBytes; a malformed escape is kept as it stands.
std::string UnescapeBytes(const std::string& text);

} // namespace emulator
