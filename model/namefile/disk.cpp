/*
 * POSIX helpers for the port-name file's save: error text, a path's folder, names for entry kinds,
 * opening a file to lock it, checking its identity, complete writes and folder syncs.
 * PutUnderFreeName tries "<stem>1" up to "<stem>9999" through a callback that creates with O_EXCL,
 * then syncs the folder. WriteNew and the MakeNumberedFile callback differ in how rights are set,
 * and both end in FillNew, which writes, syncs, closes and removes the file on failure.
 */
#include "model/namefile/disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// "a/b" gives "a", "/x" gives "/", and "x" gives ".".
QByteArray FolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    if (slash == 0)
        return QByteArrayLiteral("/");
    return path.left(slash);
}

QString EntryKind(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("device");
    if (S_ISSOCK(mode))
        return QStringLiteral("socket");
    if (S_ISLNK(mode))
        return QStringLiteral("symbolic link");
    return QStringLiteral("special file");
}

int OpenToLock(const QByteArray& path, bool& writable)
{
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.constData(), O_RDWR | flags);
    writable = fd >= 0;
    // `writable` tells whether the descriptor is open for writing. The read-only retry happens
    // only after a refusal of rights or a read-only file system, so a missing file still fails.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open(path.constData(), O_RDONLY | flags);
    return fd;
}

bool StillNamed(int fd, const QByteArray& name)
{
    struct stat held {}, named {};
    // lstat compares the entry under the name itself, so a link put there now counts as a
    // different file.
    return ::fstat(fd, &held) == 0 && ::lstat(name.constData(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
}

int WriteAll(int fd, const QByteArray& bytes)
{
    // A short write resumes at the first unwritten byte, and EINTR retries the write. Empty bytes
    // write nothing and give 0.
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += n;
    }
    return 0;
}

int SyncFolder(const QByteArray& folder)
{
    // O_DIRECTORY makes a name that is not a folder fail here.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // Some file systems cannot sync a folder; their entries are then as
    // durable as they get.
    const int failure = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
    ::close(fd);
    return failure;
}

namespace {

// Writes the bytes to a file just made and syncs it; one that cannot be
// finished is removed.
int FillNew(int fd, const QByteArray& name, const QByteArray& bytes, int failure)
{
    // A failure passed in from setting rights skips the write, but the file is still closed and
    // removed. A close error counts only when nothing failed before it.
    if (failure == 0)
        failure = WriteAll(fd, bytes);
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0)
        ::unlink(name.constData());
    return failure;
}

int WriteNew(const QByteArray& name, const QByteArray& bytes, const CopyRights& rights)
{
    // The file is created 0600, so no one else can read the bytes before the rights below are set.
    // O_EXCL answers EEXIST when the name was taken meanwhile.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    if (!rights.acl.isEmpty())
        return FillNew(fd, name, bytes, GiveCopyTheAcl(fd, rights));
    // A group the user is no member of stays the user's own, and gets none
    // of the rights the file's group has.
    const bool grouped = rights.group == gid_t(-1) || ::fchown(fd, uid_t(-1), rights.group) == 0;
    // Example: mode 0664 with a group that could not be set gives 0604.
    const mode_t mode = grouped ? rights.mode : rights.mode & ~mode_t(070);
    return FillNew(fd, name, bytes, ::fchmod(fd, mode) == 0 ? 0 : errno);
}

} // namespace

bool PutUnderFreeName(const QByteArray& stem, const std::function<int(const QByteArray& name)>& put,
                      QByteArray& placed, QString& error)
{
    struct stat info {};
    for (int n = 1; n <= 9999; ++n) {
        const QByteArray name = stem + QByteArray::number(n);
        // lstat counts a dangling link as taken, so no name is ever reached through a link.
        if (::lstat(name.constData(), &info) == 0)
            continue;
        int failure = put(name);
        // Any other failure ends the search at once. `placed` is set only on success, after the
        // folder sync.
        if (failure == EEXIST)
            continue;
        if (failure == 0)
            failure = SyncFolder(FolderOf(name));
        if (failure != 0) {
            error = SystemReason(failure);
            return false;
        }
        placed = name;
        return true;
    }
    error = QStringLiteral("no free name");
    return false;
}

bool WriteNumberedFile(const QByteArray& stem, const QByteArray& bytes, const CopyRights& rights,
                       QByteArray& written, QString& error)
{
    return PutUnderFreeName(
        stem, [&](const QByteArray& name) { return WriteNew(name, bytes, rights); }, written, error);
}

bool MakeNumberedFile(const QByteArray& stem, const QByteArray& bytes, const CopyRights& rights, QByteArray& made,
                      QString& error)
{
    return PutUnderFreeName(
        stem,
        [&](const QByteArray& name) {
            const int fd =
                ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, rights.mode);
            if (fd < 0)
                return errno;
            return FillNew(fd, name, bytes, rights.acl.isEmpty() ? 0 : GiveCopyTheAcl(fd, rights));
        },
        made, error);
}

QString ShownPath(const QByteArray& path)
{
    // decodeName turns the system's bytes into text; ShownName then makes the path absolute, with
    // native separators.
    return ShownName(QFile::decodeName(path));
}

QString ShownName(const QString& fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

QString UserName(uid_t user)
{
    const passwd* entry = ::getpwuid(user);
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QStringLiteral("user %1").arg(user);
}
