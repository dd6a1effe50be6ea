// One command as it arrives on the line: two capital letters, a blank and
// comma-separated fields, the first of them the unit address.
#pragma once

#include <string>
#include <vector>

namespace emulator {

struct UnitCommand {
    std::string code;                // "RU", "CS", ...
    std::vector<std::string> fields; // fields[0] is the address
};

// Splits a command text (without its CR). False when it does not have the
// shape "XX a[,b...]" with a two-digit address.
bool ParseUnitCommand(const std::string& text, UnitCommand& command);

// A numeric field as the units take it: exactly two decimal digits.
bool TwoDigitField(const std::string& field, int& value);

// A field of decimal digits only (at least one, at most nine).
bool DecimalField(const std::string& field, int& value);

// An IPv4 address in dotted decimal, each group 0..255.
bool DottedQuadField(const std::string& field);

} // namespace emulator
