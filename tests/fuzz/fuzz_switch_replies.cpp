// What a unit answers on the serial line: the input is a command and a reply
// separated by the first zero byte. The block parser gets an array with a
// guard byte on each side that must never change.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <QString>

#include "monitor/switchreplies.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* zero = std::memchr(bytes, 0, size);
    const std::size_t split = zero ? std::size_t(static_cast<const char*>(zero) - bytes) : size / 2;
    const QString command = QString::fromLatin1(bytes, int(split));
    const std::size_t rest = zero ? split + 1 : split;
    const QString reply = QString::fromLatin1(bytes + rest, int(size - rest));

    QStringList lines;
    SplitReply(reply, lines);
    ParseAck(command, reply);
    int a = 0, b = 0;
    bool x = false, y = false, z = false;
    QString text;
    ParseTwoDigitValue(command, reply, a);
    ParseTwoDigitValue(command, reply, a, 4);
    ParseUnitSize(command, reply, a, b);
    ParseMuteVolume(command, reply, x, y, z, a);
    ParseVersionLine(command, reply, text);
    ParseDottedQuad(command, reply, text);
    ParseStarNumber(command, reply, text);
    ParseSettingAck(command, reply);

    for (int n : {0, 1, 4, 32}) {
        unsigned char guarded[34];
        std::memset(guarded, 0xA5, sizeof guarded);
        ParseBlock(command, reply, n, n == 0 ? 99 : n, guarded + 1);
        if (guarded[0] != 0xA5)
            std::abort();
        for (int i = n + 1; i < 34; ++i)
            if (guarded[i] != 0xA5)
                std::abort();
    }
    return 0;
}
