/*
 * Keeps process-wide state: the notice callback, a flag that is set once the end begins and is
 * never cleared, and the texts gathered after that. TellOfNameFile reads the flag to choose
 * between the list and the callback.
 */
#include "model/namefile/notice.h"

#include <cstdio>
#include <utility>

namespace {

std::function<void(const QString&)>& Notice()
{
    static std::function<void(const QString&)> notice;
    return notice;
}

bool ending = false;

QStringList& EndNotes()
{
    static QStringList notes;
    return notes;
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
    // Once ending, texts for the user go to the list even when a notice is set.
    if (toUser && ending)
        EndNotes().append(text);
    else if (toUser && Notice())
        Notice()(text);
}

void BeginNameFileEnd()
{
    ending = true;
}

bool NameFileEnding()
{
    return ending;
}

QStringList TakeNameFileEndNotes()
{
    // Returns the gathered texts and leaves the list empty, so each text is taken only once.
    return std::exchange(EndNotes(), {});
}
