#include "model/namefile/replace.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "model/namefile/disk.h"
#include "model/namefile/journal.h"

namespace {

const char kSavingMark[] = ".saving-";

enum class Outcome { Written, Failed, InPlace };

bool NoRightToMake(int error)
{
    return error == EACCES || error == EPERM;
}

// A new file under "<path>.saving-XXXXXX", made as any program makes one:
// 0666 under the umask or the folder's default ACL (mkstemp's 0600 would
// narrow a default ACL's mask for good).
int MakeSavingFile(const QByteArray& path, QByteArray& temp)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int tries = 0; tries < 100; ++tries) {
        temp = path + kSavingMark;
        for (int i = 0; i < 6; ++i)
            temp += letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
        const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        // Locked while it is written, so that no other program's save
        // takes it for one that never finished; one removed (or about to
        // be) before it was locked is made again under another name.
        if (fd >= 0) {
            const int refused = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
            if ((refused == 0 && !StillNamed(fd, temp)) || refused == EWOULDBLOCK) {
                ::close(fd);
                continue;
            }
        }
        return fd;
    }
    return -1;
}

// Gives the new file the old one's owner (as root), group, ACL (or none,
// where the folder's default ACL gave it one the old file had not) and
// mode; chown would clear set-id bits, so the mode comes last, and with an
// ACL it sets the same mask the ACL has. A file new to the folder keeps
// the rights it was made with.
bool OwnLikeOld(int fd, const NameFileContents& old)
{
    if (!old.exists)
        return true;
    const bool root = ::geteuid() == 0;
    if (!root && old.owner != ::geteuid())
        return false;
    if (::fchown(fd, root ? old.owner : uid_t(-1), old.group) != 0)
        return false;
    if (!old.acl.isEmpty()) {
        if (::fsetxattr(fd, kAccessAcl, old.acl.constData(), size_t(old.acl.size()), 0) != 0)
            return false;
    } else if (::fremovexattr(fd, kAccessAcl) != 0 && errno != ENODATA && errno != EOPNOTSUPP) {
        return false;
    }
    return ::fchmod(fd, old.mode) == 0;
}

Outcome ReplaceWithNewFile(const QByteArray& path, const NameFileContents& old, const QByteArray& bytes,
                           int& failure)
{
    if (old.exists && old.links > 1)
        return Outcome::InPlace;
    QByteArray temp;
    const int fd = MakeSavingFile(path, temp);
    if (fd < 0) {
        failure = errno;
        return old.exists && NoRightToMake(failure) ? Outcome::InPlace : Outcome::Failed;
    }
    if (!OwnLikeOld(fd, old)) {
        ::close(fd);
        ::unlink(temp.constData());
        return Outcome::InPlace;
    }
    failure = WriteAll(fd, bytes);
    if (failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    // Its lock lasts until it has its name: a second descriptor outlives
    // the close that may report a failed write.
    const int locked = ::dup(fd);
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    const QByteArray folder = FolderOf(path);
    // The kept copy and the folder are on disk before the old file goes.
    if (failure == 0)
        failure = SyncFolder(folder);
    if (failure == 0 && ::rename(temp.constData(), path.constData()) != 0)
        failure = errno;
    if (failure != 0)
        ::unlink(temp.constData());
    if (locked >= 0)
        ::close(locked);
    if (failure != 0)
        return Outcome::Failed;
    SyncFolder(folder);
    return Outcome::Written;
}

bool RewriteInPlace(const QByteArray& path, const NameFileContents& old, const QByteArray& bytes, QString& error)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        error = SystemReason(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        error = SystemReason(ENXIO);
        return false;
    }
    int back = 0;
    const int failure = RewriteThroughJournal(fd, old.bytes, bytes, back);
    if (failure != 0) {
        error = SystemReason(failure);
        if (back != 0)
            error += QStringLiteral("; its old content could not be written back either (%1)")
                         .arg(SystemReason(back));
    }
    ::close(fd);
    return failure == 0;
}

// Removes a regular file that no save holds a lock on any more (its
// program ended before it was renamed). One that cannot be locked may
// still be written (where the file system gives no locks, by a save that
// goes on without them) and stays.
void RemoveIfUnfinished(const QByteArray& file)
{
    struct stat info {};
    if (::lstat(file.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    bool writable = false;
    const int fd = OpenToLock(file, writable);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, file))
        ::unlink(file.constData());
    ::close(fd);
}

} // namespace

bool WriteNameFileBytes(const QByteArray& path, const NameFileContents& old, const QByteArray& bytes,
                        QString& error)
{
    // A file the user made read-only stays as it is, although a rename
    // could replace it.
    if (old.exists && ::access(path.constData(), W_OK) != 0) {
        error = SystemReason(errno);
        return false;
    }
    int failure = 0;
    switch (ReplaceWithNewFile(path, old, bytes, failure)) {
    case Outcome::Written: return true;
    case Outcome::InPlace: return RewriteInPlace(path, old, bytes, error);
    case Outcome::Failed: break;
    }
    error = SystemReason(failure);
    return false;
}

void RemoveUnfinishedSaves(const QByteArray& path)
{
    const QByteArray folder = FolderOf(path);
    const QString base = QFile::decodeName(path.mid(path.lastIndexOf('/') + 1));
    const QRegularExpression unfinished(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(base + QLatin1String(kSavingMark)) + QStringLiteral("[A-Za-z0-9]{6}")));
    const QStringList names = QDir(QFile::decodeName(folder)).entryList({base + QLatin1String(kSavingMark) + "*"},
                                                                        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (unfinished.match(name).hasMatch())
            RemoveIfUnfinished(folder + '/' + QFile::encodeName(name));
    }
}
