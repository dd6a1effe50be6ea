#include "model/namefile/keep.h"

#include <QDate>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/namefile/disk.h"

namespace {

bool Taken(const QByteArray& path)
{
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 || errno != ENOENT;
}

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

int WriteCopy(const QByteArray& to, const NameFileContents& contents)
{
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    // The copy is readable by whom the file was: of its group where the
    // user may give it that (a shared folder), else of the user's own.
    [[maybe_unused]] const int grouped = ::fchown(fd, uid_t(-1), contents.group);
    int failure = ::fchmod(fd, contents.mode & 0666) == 0 ? 0 : errno;
    if (failure == 0)
        failure = WriteAll(fd, contents.bytes);
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0)
        ::unlink(to.constData());
    return failure;
}

} // namespace

bool KeepNameFileAside(const QByteArray& path, const NameFileContents& contents, QByteArray& keptPath,
                       QString& error)
{
    const QByteArray stem = path + ".unreadable-" + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1() + '-';
    for (int n = 1; n <= 9999; ++n) {
        const QByteArray name = stem + QByteArray::number(n);
        if (Taken(name))
            continue;
        const int failure = contents.readable ? WriteCopy(name, contents) : MoveNoReplace(path, name);
        if (failure == EEXIST)
            continue;
        int synced = failure == 0 ? SyncFolder(FolderOf(path)) : 0;
        if (failure != 0 || synced != 0) {
            error = SystemReason(failure != 0 ? failure : synced);
            return false;
        }
        keptPath = name;
        return true;
    }
    error = QStringLiteral("no free name beside it");
    return false;
}
