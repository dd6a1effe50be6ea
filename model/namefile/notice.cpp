#include "model/namefile/notice.h"

#include <cstdio>

namespace {

std::function<void(const QString&)>& Notice()
{
    static std::function<void(const QString&)> notice;
    return notice;
}

} // namespace

void SetNameFileNotice(std::function<void(const QString& text)> notice)
{
    Notice() = std::move(notice);
}

void TellOfNameFile(const QString& text, bool toUser)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (toUser && Notice())
        Notice()(text);
}
