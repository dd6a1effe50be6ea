/*
 * Reads numbered fields out of monitor lines by letter. MsgField finds the first occurrence of a
 * letter anywhere in the line and converts the digits right after it. ReadFields runs MsgField
 * over a list of letter and target pairs, so each ParseMsg function is one call naming its
 * letters. Letters are looked up anywhere, not at a field position, so the first 'c' in the whole
 * line is the one read.
 */
#include "model/msgparsers.h"

#include <QRegularExpression>

#include <initializer_list>
#include <utility>

namespace {

// A null ok pointer means the caller does not want the flag.
void SetOk(bool *ok, bool value)
{
    if (ok)
        *ok = value;
}

using FieldTarget = std::pair<char, int *>;

// Zeroes every target, then reads the fields in order up to the first one
// that fails.
bool ReadFields(const QString &line, std::initializer_list<FieldTarget> fields)
{
    // All targets are zeroed before any is read, so a failure at one field leaves the later ones
    // at 0 rather than at old values.
    for (const auto &field : fields)
        *field.second = 0;
    for (const auto &[letter, target] : fields) {
        // For example, with c and s and the line "10:(c3,sx):", comport becomes 3. The 's' has no
        // digits after it, so unit stays 0 and the function returns false.
        bool ok = false;
        *target = MsgField(line, QLatin1Char(letter), &ok);
        if (!ok)
            return false;
    }
    return true;
}

// c, s and the line's own number.
bool ReadReply(const QString &line, int &comport, int &unit, int &number)
{
    // number is cleared first, so it reads 0 whenever c or s fails and the line's number is never
    // looked at.
    number = 0;
    if (!ReadFields(line, {{'c', &comport}, {'s', &unit}}))
        return false;
    bool ok = false;
    // The line's own first two characters are read here, so a "03:(...)" line yields 3. Their ok
    // decides the result.
    number = MsgNumber(line, &ok);
    return ok;
}

bool ReadMute(const QString &line, int &comport, int &unit, int &port, bool &mute)
{
    int m = 0;
    mute = false;
    const bool ok = ReadFields(line, {{'c', &comport}, {'s', &unit}, {'p', &port}, {'m', &m}});
    // Only m1 mutes; m0, m2 or a missing m all give false. The return value still reports whether
    // all four fields were read.
    mute = (m == 1);
    return ok;
}

}  // namespace

int MsgNumber(const QString &line, bool *ok)
{
    SetOk(ok, false);
    // "03" alone gives 0 with ok false, while "03:" gives 3.
    if (line.size() < 3)
        return 0;
    bool converted = false;
    // A one-digit number fails: for "1:(", the two characters "1:" do not convert.
    const int n = line.left(2).toInt(&converted, 10);
    SetOk(ok, converted);
    return converted ? n : 0;
}

int MsgField(const QString &line, QChar letter, bool *ok)
{
    SetOk(ok, false);
    const qsizetype at = line.indexOf(letter);
    if (at < 0)
        return 0;
    qsizetype end = at + 1;
    // The digit run is cut out by hand because toInt on the rest of the line fails. For
    // "10:(c12,s4)" and 'c': at is 4, end stops at 7, and mid(5, 2) is "12".
    while (end < line.size() && line.at(end) >= QLatin1Char('0') && line.at(end) <= QLatin1Char('9'))
        ++end;
    bool converted = false;
    // An empty run, where the letter is followed by a non-digit, fails to convert. So does a run
    // too big for int. Both yield 0 with ok false.
    const int value = line.mid(at + 1, end - at - 1).toInt(&converted, 10);
    SetOk(ok, converted);
    return converted ? value : 0;
}

int MsgComport(const QString &line, bool *ok) { return MsgField(line, QLatin1Char('c'), ok); }
int MsgSwitchNumber(const QString &line, bool *ok) { return MsgField(line, QLatin1Char('s'), ok); }
int MsgOutput(const QString &line, bool *ok) { return MsgField(line, QLatin1Char('o'), ok); }
int MsgInput(const QString &line, bool *ok) { return MsgField(line, QLatin1Char('i'), ok); }
int MsgPort(const QString &line, bool *ok) { return MsgField(line, QLatin1Char('p'), ok); }
int MsgMute(const QString &line, bool *ok) { return MsgField(line, QLatin1Char('m'), ok); }
int MsgVolume(const QString &line, bool *ok) { return MsgField(line, QLatin1Char('v'), ok); }
// Mute and memory share the letter m, so MsgMute and MsgMemory are the same lookup.
int MsgMemory(const QString &line, bool *ok) { return MsgField(line, QLatin1Char('m'), ok); }

bool ParseMsgBody(const QString &line, QString &body)
{
    // Minimal matching stops the body at the first "):"; "." takes the CR
    // that a unit's version string carries inside a 01 body.
    static const QRegularExpression re(QStringLiteral("(\\d*):\\((.*)\\):"),
                                       QRegularExpression::InvertedGreedinessOption
                                           | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(line);
    if (!m.hasMatch())
        return false;
    // The pattern is not anchored and its number may be empty, so ":(x):" also matches, with body
    // "x".
    body = m.captured(2);
    return true;
}

bool ParseMsgCs(const QString &line, int &comport, int &unit)
{
    return ReadFields(line, {{'c', &comport}, {'s', &unit}});
}

bool ParseMsg03(const QString &line, int &comport, int &unit, int &number)
{
    return ReadReply(line, comport, unit, number);
}

bool ParseMsg04(const QString &line, int &comport, int &unit, int &number)
{
    return ReadReply(line, comport, unit, number);
}

bool ParseMsg10(const QString &line, int &comport, int &unit, int &output, int &input)
{
    return ReadFields(line, {{'c', &comport}, {'s', &unit}, {'o', &output}, {'i', &input}});
}

bool ParseMsg11(const QString &line, int &comport, int &unit, int &output, int &input)
{
    // 11 carries the same fields as 10. The line number is not checked here, so either parser
    // reads either line.
    return ParseMsg10(line, comport, unit, output, input);
}

bool ParseMsg12(const QString &line, int &comport, int &unit, int &port, bool &mute)
{
    return ReadMute(line, comport, unit, port, mute);
}

bool ParseMsg13(const QString &line, int &comport, int &unit, int &port, bool &mute)
{
    return ReadMute(line, comport, unit, port, mute);
}

bool ParseMsg14(const QString &line, int &comport, int &unit, int &port, int &volume)
{
    return ReadFields(line, {{'c', &comport}, {'s', &unit}, {'p', &port}, {'v', &volume}});
}

bool ParseMsg15(const QString &line, int &comport, int &unit, int &port, int &volume)
{
    // Same fields as 14, read the same way. The line number is again not checked.
    return ParseMsg14(line, comport, unit, port, volume);
}

bool ParseMsg16(const QString &line, int &comport, int &unit, int &memory)
{
    return ReadFields(line, {{'c', &comport}, {'s', &unit}, {'m', &memory}});
}

bool ParseMsg17(const QString &line, int &comport, int &unit, int &memory)
{
    // Same fields as 16; m here is the memory location, not mute.
    return ParseMsg16(line, comport, unit, memory);
}

bool ParseMsg18(const QString &line, int &comport, int &unit, int &input)
{
    return ReadFields(line, {{'c', &comport}, {'s', &unit}, {'p', &input}});
}

bool ParseMsg19(const QString &line, int &comport, int &unit, int &input)
{
    // Same fields as 18, with the input under the letter p.
    return ParseMsg18(line, comport, unit, input);
}

bool ParseMsg20(const QString &line, int &comport, int &unit)
{
    return ParseMsgCs(line, comport, unit);
}
