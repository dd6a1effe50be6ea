#include "monitor/switchreplies.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

#include "model/switchstate.h"

namespace {

const QLatin1String kAckLine("*\r");

// Echo of the command as line 0 and the acknowledgement as line 1. A reply
// whose first line is not the command answers another one (a late answer
// to an earlier command, or the line's echo followed by such an answer's
// data), however well the rest reads.
bool HeadMatches(const QString &command, const QStringList &lines)
{
    return lines.size() >= 2 && lines.at(0) == command && lines.at(1) == kAckLine;
}

// The head every line test shares: exactly the expected number of lines,
// the head above, and a CR at the end. SplitReply gives the last piece its
// CR even when the read window closed in the middle of that line, and a
// cut data line may still read as a value ("01,4" of "01,45").
bool SplitAndCheckHead(const QString &command, const QString &reply, int expectedLines,
                       QStringList &lines)
{
    return SplitReply(reply, lines) == expectedLines && HeadMatches(command, lines)
           && reply.endsWith(QLatin1Char('\r'));
}

// Two decimal digits at position at of text, as a number.
bool TwoDigitsAt(const QString &text, int at, int &number)
{
    if (at < 0 || at + 2 > text.size())
        return false;
    const auto digit = [&text](int i) {
        const ushort c = text.at(i).unicode();
        return c >= '0' && c <= '9' ? int(c - '0') : -1;
    };
    const int high = digit(at);
    const int low = digit(at + 1);
    if (high < 0 || low < 0)
        return false;
    number = high * 10 + low;
    return true;
}

// A data line of exactly two fields of two characters around a separator,
// and its CR: "OO:II\r", "II,OO\r", "01,45\r".
bool IsTwoFieldLine(const QString &line, QChar separator)
{
    return line.size() == 6 && line.at(2) == separator && line.at(5) == QLatin1Char('\r');
}

// Exactly "DD<separator>DD\r", both numbers.
bool TwoNumberLine(const QString &line, QChar separator, int &first, int &second)
{
    return IsTwoFieldLine(line, separator) && TwoDigitsAt(line, 0, first)
           && TwoDigitsAt(line, 3, second);
}

bool IsPortCount(int n)
{
    return n >= 1 && n <= SwitchState::MaxPorts;
}

} // namespace

int SplitReply(const QString &reply, QStringList &lines)
{
    lines.clear();
    const QStringList pieces = reply.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
    for (const QString &piece : pieces)
        lines.append(piece + QLatin1Char('\r'));
    return lines.size();
}

bool ParseAck(const QString &command, const QString &reply)
{
    QStringList lines;
    return SplitAndCheckHead(command, reply, 2, lines);
}

bool ParseTwoDigitValue(const QString &command, const QString &reply, int &value, int maxValue)
{
    value = 0;
    QStringList lines;
    if (!SplitAndCheckHead(command, reply, 3, lines))
        return false;
    const QString &line = lines.at(2);
    int number = 0;
    if (line.size() != 3 || !TwoDigitsAt(line, 0, number) || number > maxValue)
        return false;
    value = number;
    return true;
}

bool ParseUnitSize(const QString &command, const QString &reply, int &inputs, int &outputs)
{
    inputs = 0;
    outputs = 0;
    QStringList lines;
    if (!SplitAndCheckHead(command, reply, 3, lines))
        return false;
    int in = 0;
    int out = 0;
    // A size the records cannot hold is a garbled one ("84,08" for "04,08"):
    // no unit has more ports.
    if (!TwoNumberLine(lines.at(2), QLatin1Char(','), in, out) || !IsPortCount(in)
        || !IsPortCount(out))
        return false;
    inputs = in;
    outputs = out;
    return true;
}

bool ParseMuteVolume(const QString &command, const QString &reply, bool &muteSupported,
                     bool &volumeSupported, bool &muted, int &volume)
{
    muteSupported = false;
    volumeSupported = false;
    muted = false;
    volume = 0;
    QStringList lines;
    if (!SplitAndCheckHead(command, reply, 3, lines))
        return false;

    const QString &line = lines.at(2);
    if (!IsTwoFieldLine(line, QLatin1Char(',')))
        return false;
    const QStringView muteField = QStringView(line).left(2);
    const QLatin1String unsupported("XX");

    bool hasMute = false;
    bool isMuted = false;
    if (muteField == QLatin1String("00") || muteField == QLatin1String("01")) {
        hasMute = true;
        isMuted = muteField == QLatin1String("01");
    } else if (muteField != unsupported) {
        return false;
    }

    bool hasVolume = false;
    int level = 0;
    if (QStringView(line).mid(3, 2) != unsupported) {
        if (!TwoDigitsAt(line, 3, level))
            return false;
        hasVolume = true;
    }

    // Written only here, so a failed answer leaves all four cleared.
    muteSupported = hasMute;
    muted = isMuted;
    volumeSupported = hasVolume;
    volume = level;
    return true;
}

bool ParseVersionLine(const QString &command, const QString &reply, QString &version)
{
    version.clear();
    QStringList lines;
    if (!SplitAndCheckHead(command, reply, 3, lines))
        return false;
    // The CR stays part of the version text: that is how it is stored and
    // compared everywhere.
    version = lines.at(2);
    return version.size() > 3;
}

bool ParseBlock(const QString &command, const QString &reply, int n, int maxInput,
                unsigned char *inputs)
{
    QStringList lines;
    if (n < 1 || !SplitAndCheckHead(command, reply, n + 2, lines))
        return false;
    // Every output once: with n lines, an output named twice means another
    // is missing, and one of the two lines is a garbled one.
    std::vector<unsigned char> read(size_t(n), 0);
    std::vector<bool> named(size_t(n), false);
    for (int i = 2; i < lines.size(); ++i) {
        int output = 0;
        int input = 0;
        if (!TwoNumberLine(lines.at(i), QLatin1Char(':'), output, input) || output < 1
            || output > n || named[size_t(output - 1)] || input > maxInput)
            return false;
        named[size_t(output - 1)] = true;
        read[size_t(output - 1)] = static_cast<unsigned char>(input);
    }
    std::copy(read.begin(), read.end(), inputs);
    return true;
}

bool ParseDottedQuad(const QString &command, const QString &reply, QString &text)
{
    QStringList lines;
    if (!SplitAndCheckHead(command, reply, 3, lines))
        return false;
    // The address opens the data line. A fourth group of more than three
    // digits, or a fifth group, is no address of this form: the greedy
    // groups would otherwise take a part of it as a wrong one.
    static const QRegularExpression quad(
        QStringLiteral("(\\d{1,3}\\.\\d{1,3}\\.\\d{1,3}\\.\\d{1,3})(?![\\d.])"));
    const QRegularExpressionMatch m =
        quad.match(lines.at(2), 0, QRegularExpression::NormalMatch,
                   QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch())
        return false;
    text = m.captured(1);
    return true;
}

bool ParseStarNumber(const QString &command, const QString &reply, QString &text)
{
    QStringList lines;
    const int count = SplitReply(reply, lines);
    // An empty data line is an answer without digits; SplitReply drops it,
    // so it shows only as the CR right after the acknowledgement's.
    const bool emptyDataLine = count == 2 && reply.endsWith(QLatin1String("*\r\r"));
    if ((count != 3 && !emptyDataLine) || !HeadMatches(command, lines)
        || !reply.endsWith(QLatin1Char('\r')))
        return false;
    static const QRegularExpression digits(QStringLiteral("\\d*"));
    text = emptyDataLine ? QString()
                         : digits.match(lines.at(2), 0, QRegularExpression::NormalMatch,
                                        QRegularExpression::AnchorAtOffsetMatchOption)
                               .captured(0);
    return true;
}

bool ParseSettingAck(const QString &command, const QString &reply)
{
    // Only whole lines count: the acknowledgement's CR may still be to come.
    QStringList lines;
    SplitReply(reply.left(reply.lastIndexOf(QLatin1Char('\r')) + 1), lines);
    return HeadMatches(command, lines);
}
