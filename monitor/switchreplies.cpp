#include "monitor/switchreplies.h"

#include <QRegularExpression>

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

// A whole line of decimal digits; the number must also fit an int.
bool ToDecimal(const QString &text, int &number)
{
    static const QRegularExpression digits(QRegularExpression::anchoredPattern(QStringLiteral("\\d+")));
    if (!digits.match(text).hasMatch())
        return false;
    bool ok = false;
    number = text.toInt(&ok);
    return ok;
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

bool ParseTwoDigitValue(const QString &command, const QString &reply, int &value)
{
    value = 0;
    QStringList lines;
    if (!SplitAndCheckHead(command, reply, 3, lines))
        return false;
    static const QRegularExpression twoDigits(QStringLiteral("(\\d\\d)"));
    const QRegularExpressionMatch m =
        twoDigits.match(lines.at(2), 0, QRegularExpression::NormalMatch,
                        QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch())
        return false;
    value = m.captured(1).toInt();
    return true;
}

bool ParseUnitSize(const QString &command, const QString &reply, int &inputs, int &outputs)
{
    inputs = 0;
    outputs = 0;
    QStringList lines;
    if (!SplitAndCheckHead(command, reply, 3, lines))
        return false;
    static const QRegularExpression size(QStringLiteral("(\\d{1,2}),(\\d{1,2})"));
    const QRegularExpressionMatch m = size.match(lines.at(2));
    if (!m.hasMatch())
        return false;
    inputs = m.captured(1).toInt();
    outputs = m.captured(2).toInt();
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

    // Two characters of mute state, a comma, and the volume as the whole rest
    // of the line: a three-digit volume such as "100" must not pass as "10".
    static const QRegularExpression fields(
        QRegularExpression::anchoredPattern(QStringLiteral("(..),(.*)\\r")),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = fields.match(lines.at(2));
    if (!m.hasMatch())
        return false;

    const QString muteField = m.captured(1);
    const QString volumeField = m.captured(2);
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
    if (volumeField != unsupported) {
        if (!ToDecimal(volumeField, level) || level > 99)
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

bool ParseBlock(const QString &command, const QString &reply, int n, unsigned char *inputs)
{
    QStringList lines;
    if (!SplitAndCheckHead(command, reply, n + 2, lines))
        return false;
    static const QRegularExpression entry(QStringLiteral("(\\d{2}):(\\d{2})"));
    bool any = false;
    for (int i = 2; i < lines.size(); ++i) {
        const QRegularExpressionMatch m = entry.match(lines.at(i));
        if (!m.hasMatch())
            continue;
        // A matched line counts even when it names an output the caller's
        // array does not hold (00, or above n): it is an answer in the
        // block's form, only its entry is not written outside 1..n.
        any = true;
        const int output = m.captured(1).toInt();
        if (output < 1 || output > n)
            continue;
        inputs[output - 1] = static_cast<unsigned char>(m.captured(2).toInt());
    }
    return any;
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
