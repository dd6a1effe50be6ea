#include "model/msgbuilders.h"

#include <QStringList>

#include <initializer_list>
#include <utility>

#include "model/msgparsers.h"

namespace {

// "NN:(" + body + "):\r\n" with the number as two digits.
QString Line(int number, const QString &body)
{
    return QStringLiteral("%1:(").arg(number, 2, 10, QLatin1Char('0')) + body
           + QLatin1String("):\r\n");
}

// A body of fields, each a letter and a decimal number, joined by ",".
QString Fields(std::initializer_list<std::pair<char, int>> fields)
{
    QStringList parts;
    for (const auto &[letter, value] : fields)
        parts << QLatin1Char(letter) + QString::number(value);
    return parts.join(QLatin1Char(','));
}

// The answer to a request line: its c and s as far as they read (what
// fails stays 0), and its own number whenever that reads, so that the
// sender can match the answer also to a request whose fields do not convert.
QString AnswerTo(const QString &request, QString (*build)(int, int, int))
{
    int c, s;
    ParseMsgCs(request, c, s);
    return build(c, s, MsgNumber(request));
}

}  // namespace

QString BuildMsg01(const QString &stateText) { return Line(SwitchInfoMsg, stateText); }

QString BuildMsg02(int comport, int unit)
{
    return Line(SwitchRemovedMsg, Fields({{'c', comport}, {'s', unit}}));
}

QString BuildMsg03(int comport, int unit, int n)
{
    return Line(CommandSucceededMsg, Fields({{'c', comport}, {'s', unit}, {'n', n}}));
}

QString BuildMsg04(int comport, int unit, int n)
{
    return Line(CommandFailedMsg, Fields({{'c', comport}, {'s', unit}, {'n', n}}));
}

QString BuildMsg03ForRequest(const QString &request) { return AnswerTo(request, BuildMsg03); }

QString BuildMsg04ForRequest(const QString &request) { return AnswerTo(request, BuildMsg04); }

QString BuildMsg10(int comport, int unit, int output, int input)
{
    return Line(ConnectKvmMsg, Fields({{'c', comport}, {'s', unit}, {'o', output}, {'i', input}}));
}

QString BuildMsg11(int comport, int unit, int output, int input)
{
    return Line(ConnectAudioMsg, Fields({{'c', comport}, {'s', unit}, {'o', output}, {'i', input}}));
}

QString BuildMsg12(int comport, int unit, int port, bool mute)
{
    return Line(InputMuteMsg, Fields({{'c', comport}, {'s', unit}, {'p', port}, {'m', mute ? 1 : 0}}));
}

QString BuildMsg13(int comport, int unit, int port, bool mute)
{
    return Line(OutputMuteMsg, Fields({{'c', comport}, {'s', unit}, {'p', port}, {'m', mute ? 1 : 0}}));
}

QString BuildMsg14(int comport, int unit, int port, int volume)
{
    return Line(InputVolumeMsg, Fields({{'c', comport}, {'s', unit}, {'p', port}, {'v', volume}}));
}

QString BuildMsg15(int comport, int unit, int port, int volume)
{
    return Line(OutputVolumeMsg, Fields({{'c', comport}, {'s', unit}, {'p', port}, {'v', volume}}));
}

QString BuildMsg16(int comport, int unit, int memory)
{
    return Line(SaveToSwitchMsg, Fields({{'c', comport}, {'s', unit}, {'m', memory}}));
}

QString BuildMsg17(int comport, int unit, int memory)
{
    return Line(LoadFromSwitchMsg, Fields({{'c', comport}, {'s', unit}, {'m', memory}}));
}

QString BuildMsg18(int comport, int unit, int input)
{
    return Line(ConnectKvmToAllMsg, Fields({{'c', comport}, {'s', unit}, {'p', input}}));
}

QString BuildMsg19(int comport, int unit, int input)
{
    return Line(ConnectAudioToAllMsg, Fields({{'c', comport}, {'s', unit}, {'p', input}}));
}

QString BuildMsg20(int comport, int unit, const QString &settings)
{
    const QString cs = Fields({{'c', comport}, {'s', unit}});
    if (settings == QLatin1String("0"))
        return Line(WebServerMsg, cs);
    return Line(WebServerMsg, cs + QLatin1Char(',') + settings);
}
