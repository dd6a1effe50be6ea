/*
 * Builds the command texts sent to the switch units. Each Build function hands its code and fields
 * to Command, which joins them into one line ending in CR. Numeric fields pass through TwoDigits,
 * which keeps the low byte and pads 0..9 to two digits.
 */
#include "monitor/switchcommands.h"

#include <QStringList>

#include <initializer_list>

QString TwoDigits(int value)
{
    // A field is one byte wide on the units' side: higher bits are dropped.
    const int low = value & 0xFF;
    const QString text = QString::number(low);
    // Only 0..9 get the leading zero, so 7 gives "07" while 42 and 255 stay as they are.
    return low <= 9 ? QLatin1Char('0') + text : text;
}

namespace {

// "XX f1,f2,...\r": every command has this shape.
QString Command(const char *code, std::initializer_list<QString> fields)
{
    // The commas go only between fields: Command("RU", {"01"}) gives "RU 01\r", and three fields
    // give "XX a,b,c\r".
    return QLatin1String(code) + QLatin1Char(' ') + QStringList(fields).join(QLatin1Char(','))
           + QLatin1Char('\r');
}

QString MuteFlag(bool mute)
{
    return TwoDigits(mute ? 1 : 0);
}

} // namespace

QString BuildCS(int unit, int output, int input)
{
    return Command("CS", {TwoDigits(unit), TwoDigits(input), TwoDigits(output)});
}

QString BuildAS(int unit, int output, int input)
{
    return Command("AS", {TwoDigits(unit), TwoDigits(input), TwoDigits(output)});
}

QString BuildCA(int unit, int input)
{
    return Command("CA", {TwoDigits(unit), TwoDigits(input)});
}

QString BuildAA(int unit, int input)
{
    return Command("AA", {TwoDigits(unit), TwoDigits(input)});
}

QString BuildAN(int unit, int input, bool mute)
{
    return Command("AN", {TwoDigits(unit), TwoDigits(input), MuteFlag(mute)});
}

QString BuildAM(int unit, int output, bool mute)
{
    return Command("AM", {TwoDigits(unit), TwoDigits(output), MuteFlag(mute)});
}

QString BuildAW(int unit, int input, int volume)
{
    // Volume is not bounded here: 150 gives "150" and 260 wraps to "04".
    return Command("AW", {TwoDigits(unit), TwoDigits(input), TwoDigits(volume)});
}

QString BuildAV(int unit, int output, int volume)
{
    return Command("AV", {TwoDigits(unit), TwoDigits(output), TwoDigits(volume)});
}

QString BuildCC(int unit, int bank)
{
    return Command("CC", {TwoDigits(unit), TwoDigits(bank)});
}

QString BuildRC(int unit, int bank)
{
    return Command("RC", {TwoDigits(unit), TwoDigits(bank)});
}

QString BuildRU(int unit)
{
    return Command("RU", {TwoDigits(unit)});
}

QString BuildRO(int unit, int output)
{
    return Command("RO", {TwoDigits(unit), TwoDigits(output)});
}

QString BuildAO(int unit, int output)
{
    return Command("AO", {TwoDigits(unit), TwoDigits(output)});
}

QString BuildAT(int unit, int input)
{
    return Command("AT", {TwoDigits(unit), TwoDigits(input)});
}

QString BuildAR(int unit, int output)
{
    return Command("AR", {TwoDigits(unit), TwoDigits(output)});
}

QString BuildRV(int unit, int second)
{
    // The second field comes straight from the caller through TwoDigits: BuildRV(2, 1) gives "RV
    // 02,01\r".
    return Command("RV", {TwoDigits(unit), TwoDigits(second)});
}

QString BuildGM(int unit)
{
    // GM and GB take no second argument but always send "00" as their second field: BuildGM(3)
    // gives "GM 03,00\r".
    return Command("GM", {TwoDigits(unit), TwoDigits(0)});
}

QString BuildGB(int unit)
{
    return Command("GB", {TwoDigits(unit), TwoDigits(0)});
}

QString BuildEA(int unit, const QString &address)
{
    return Command("EA", {TwoDigits(unit), address});
}

QString BuildEM(int unit, const QString &mask)
{
    return Command("EM", {TwoDigits(unit), mask});
}

QString BuildEG(int unit, const QString &gateway)
{
    return Command("EG", {TwoDigits(unit), gateway});
}

QString BuildET(int unit, const QString &seconds)
{
    return Command("ET", {TwoDigits(unit), seconds});
}

QString BuildRA(int unit)
{
    // The read-back commands carry only the unit field: BuildRA(12) gives "RA 12\r".
    return Command("RA", {TwoDigits(unit)});
}

QString BuildRM(int unit)
{
    return Command("RM", {TwoDigits(unit)});
}

QString BuildRG(int unit)
{
    return Command("RG", {TwoDigits(unit)});
}

QString BuildRT(int unit)
{
    return Command("RT", {TwoDigits(unit)});
}
