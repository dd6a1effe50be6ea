// Every message line a client or a monitor may send goes through these
// parsers and the answer builders; the failure answer built for any line
// reads back with the line's c, s and number.
#include <cstdint>
#include <cstdlib>

#include <QString>

#include "model/msgbuilders.h"
#include "model/msgparsers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString line = QString::fromLatin1(reinterpret_cast<const char*>(data), int(size));
    bool ok = false;
    MsgNumber(line, &ok);
    int c = 0, s = 0, a = 0, b = 0;
    bool flag = false;
    QString body;
    ParseMsgBody(line, body);
    ParseMsgCs(line, c, s);
    ParseMsg03(line, c, s, a);
    ParseMsg04(line, c, s, a);
    ParseMsg10(line, c, s, a, b);
    ParseMsg11(line, c, s, a, b);
    ParseMsg12(line, c, s, a, flag);
    ParseMsg13(line, c, s, a, flag);
    ParseMsg14(line, c, s, a, b);
    ParseMsg15(line, c, s, a, b);
    ParseMsg16(line, c, s, a);
    ParseMsg17(line, c, s, a);
    ParseMsg18(line, c, s, a);
    ParseMsg19(line, c, s, a);
    ParseMsg20(line, c, s);
    BuildMsg03ForRequest(line);

    // The failure answer names the request: its c and s as far as they read,
    // and its own number whenever that reads, whatever the other fields hold.
    int requestC = 0, requestS = 0;
    ParseMsgCs(line, requestC, requestS);
    const int requestN = MsgNumber(line);
    const QString answer = BuildMsg04ForRequest(line);
    int answerC = -1, answerS = -1, answerN = -1;
    if (!ParseMsg04(answer, answerC, answerS, answerN) || answerN != 4 || answerC != requestC
        || answerS != requestS)
        std::abort();
    // A number read as negative ("-5:") is written with its sign, which no
    // field reads back.
    bool nRead = false;
    if (requestN >= 0 && (MsgField(answer, QLatin1Char('n'), &nRead) != requestN || !nRead))
        std::abort();
    return 0;
}
