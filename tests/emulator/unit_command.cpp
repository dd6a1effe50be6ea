/*
 * Splits a unit command text into its two-letter code and comma-separated fields, and checks
 * single fields as two-digit numbers, short decimal numbers or dotted IPv4 addresses.
 * ParseUnitCommand splits first and then requires the first field to pass TwoDigitField;
 * DottedQuadField runs each group through DecimalField.
 */
#include "unit_command.h"

namespace emulator {

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool ParseUnitCommand(const std::string& text, UnitCommand& command)
{
    // Reset first so text rejected by the shape check leaves an empty command; when only the
    // address check fails, the code and fields already split stay filled.
    command = {};
    if (text.size() < 4 || text[0] < 'A' || text[0] > 'Z' || text[1] < 'A' || text[1] > 'Z'
        || text[2] != ' ')
        return false;
    command.code = text.substr(0, 2);
    size_t start = 3;
    for (;;) {
        size_t comma = text.find(',', start);
        // Empty fields are kept: "AB 1,,2" gives "1", "" and "2", and a trailing comma adds a
        // final empty field.
        command.fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos
                                                                               : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    int address = 0;
    return TwoDigitField(command.fields[0], address);
}

bool TwoDigitField(const std::string& field, int& value)
{
    if (field.size() != 2 || !IsDigit(field[0]) || !IsDigit(field[1]))
        return false;
    value = (field[0] - '0') * 10 + (field[1] - '0');
    return true;
}

bool DecimalField(const std::string& field, int& value)
{
    if (field.empty() || field.size() > 9)
        return false;
    value = 0;
    for (char c : field) {
        if (!IsDigit(c))
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

bool DottedQuadField(const std::string& field)
{
    int groups = 0;
    size_t start = 0;
    for (;;) {
        size_t dot = field.find('.', start);
        std::string group = field.substr(start, dot == std::string::npos ? std::string::npos
                                                                         : dot - start);
        int value = 0;
        // The size check keeps groups to three digits, since DecimalField alone would take nine;
        // an empty group, as in "1..2.3", fails in DecimalField.
        if (group.size() > 3 || !DecimalField(group, value) || value > 255)
            return false;
        ++groups;
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return groups == 4;
}

} // namespace emulator
