#include "model/namefile/keep.h"

#include <QDate>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>

#include "model/namefile/disk.h"

namespace {

// Moves without ever replacing a name that appeared meanwhile.
int MoveNoReplace(const QByteArray& from, const QByteArray& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without it: the name was free a moment ago.
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

} // namespace

bool KeepNameFileAside(const QByteArray& path, const NameFileContents& contents, QByteArray& keptPath,
                       QString& error)
{
    const QByteArray stem =
        path + ".unreadable-" + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1() + '-';
    // The copy is readable by whom the file was.
    if (contents.readable)
        return WriteNumberedFile(stem, contents.bytes, contents.mode & 0666, contents.group, keptPath, error);
    return PutUnderFreeName(
        stem, [&](const QByteArray& name) { return MoveNoReplace(path, name); }, keptPath, error);
}
