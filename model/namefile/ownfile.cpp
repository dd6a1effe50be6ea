#include "model/namefile/ownfile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "model/namefile/disk.h"

namespace {

// Why the file is not one of the user's own to touch; empty when it is.
QString NotOwn(const struct stat& info)
{
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a symbolic link");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("it is not a regular file");
    if (info.st_uid != ::getuid())
        return QStringLiteral("it belongs to another user (user ID %1)").arg(info.st_uid);
    if (info.st_nlink != 1)
        return QStringLiteral("it has another name too (a hard link)");
    return QString();
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The descriptor when what it opened is the user's own; else closed, -1.
int Checked(int fd, struct stat& info, QString& error)
{
    if (::fstat(fd, &info) != 0)
        error = SystemReason(errno);
    else
        error = NotOwn(info);
    if (error.isEmpty())
        return fd;
    ::close(fd);
    return -1;
}

} // namespace

int OpenOwnFile(const QByteArray& path, int flags, bool create, mode_t mode, struct stat& info, QString& error,
                bool* missing, bool* made)
{
    if (missing)
        *missing = false;
    if (made)
        *made = false;
    // A name that changes between the look and the open is looked at again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (::lstat(path.constData(), &info) != 0) {
            if (errno != ENOENT || !create) {
                if (missing)
                    *missing = errno == ENOENT;
                error = SystemReason(errno);
                return -1;
            }
            const int fd = ::open(path.constData(), flags | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                                  mode);
            if (fd >= 0) {
                // Made but not the user's (a server that maps root to
                // another user): not left behind.
                const int own = Checked(fd, info, error);
                if (own < 0)
                    ::unlink(path.constData());
                else if (made)
                    *made = true;
                return own;
            }
            if (errno == EEXIST)
                continue;
            error = SystemReason(errno);
            return -1;
        }
        // Looked at before it is opened: opening a pipe may wait, a device
        // may act.
        error = NotOwn(info);
        if (!error.isEmpty())
            return -1;
        const int fd = ::open(path.constData(), flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0)
            return Checked(fd, info, error);
        if (errno == ENOENT)
            continue;
        error = errno == ELOOP ? QStringLiteral("it is a symbolic link") : SystemReason(errno);
        return -1;
    }
    error = QStringLiteral("it is being replaced by another program");
    return -1;
}

int RemoveOwnFile(const QByteArray& path, const struct stat& info)
{
    struct stat now {};
    // Gone or replaced meanwhile: nothing of the user's is left to remove.
    if (::lstat(path.constData(), &now) != 0 || !SameFile(now, info))
        return 0;
    return ::unlink(path.constData()) == 0 || errno == ENOENT ? 0 : errno;
}

bool MoveOwnFileAside(const QByteArray& path, const struct stat& info, const QByteArray& infix,
                      QByteArray& moved, QString& error)
{
    return PutUnderFreeName(
        path + infix,
        [&](const QByteArray& name) {
            struct stat now {};
            if (::lstat(path.constData(), &now) != 0 || !SameFile(now, info))
                return ENOENT;
            // Never over a name that appeared meanwhile: EEXIST, the next
            // is tried.
            if (::renameat2(AT_FDCWD, path.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE) == 0)
                return 0;
            if (errno != EINVAL && errno != ENOSYS)
                return errno;
            return ::rename(path.constData(), name.constData()) == 0 ? 0 : errno;
        },
        moved, error);
}
