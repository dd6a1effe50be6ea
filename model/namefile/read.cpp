#include "model/namefile/read.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "model/debugtrace.h"
#include "model/namefile/disk.h"
#include "model/namefile/encoding.h"
#include "model/namefile/journal.h"
#include "model/namefile/parse.h"

namespace {

// The user's own regular file cannot be read. One that its rights keep
// from reading is no name file and may be moved aside; any other failure
// says nothing of the file, and one behind a link is not the user's to
// move: the save fails and the file stays.
bool Unreadable(const NameFilePlace& place, NameFileContents& contents, int failure, QString& error)
{
    contents.readError = SystemReason(failure);
    if (place.link || (failure != EACCES && failure != EPERM)) {
        error = QStringLiteral("it cannot be read (%1)").arg(contents.readError);
        return false;
    }
    contents.readable = false;
    return true;
}

// Why another user's file may not be read: its permissions, or its ACL
// where it has one (the mode's group bits are then the ACL's mask).
QString KeptOut(const QByteArray& path, const struct stat& info)
{
    const QString mode = QString::number(info.st_mode & 07777, 8).rightJustified(4, '0');
    if (::getxattr(path.constData(), kAccessAcl, nullptr, 0) > 0)
        return QStringLiteral("it belongs to %1, and its ACL keeps this user from reading it (its permissions: %2)")
            .arg(UserName(info.st_uid), mode);
    return QStringLiteral("it belongs to %1, and its permissions (%2) keep this user from reading it")
        .arg(UserName(info.st_uid), mode);
}

int ReadAll(int fd, QByteArray& bytes, off_t sizeHint)
{
    bytes.reserve(qsizetype(sizeHint) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        bytes.append(buffer, n);
    }
}

// The access ACL of the open file; empty when it has none or the file
// system keeps none.
QByteArray AclOf(int fd)
{
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, kAccessAcl, nullptr, 0);
        if (size <= 0)
            return {};
        QByteArray acl(size, '\0');
        const ssize_t got = ::fgetxattr(fd, kAccessAcl, acl.data(), size_t(acl.size()));
        if (got >= 0)
            return acl.left(got);
        // Grown meanwhile: asked again.
        if (errno != ERANGE)
            return {};
    }
}

} // namespace

const char kAccessAcl[] = "system.posix_acl_access";

bool ReadNameFileContents(const NameFilePlace& place, NameFileContents& contents, QString& error, bool underLock)
{
    contents = NameFileContents();
    struct stat info {};
    // Never through a link: the place is the file itself (a link was
    // followed, and checked, when it was located).
    if (::lstat(place.path.constData(), &info) != 0) {
        if (errno == ENOENT && !place.link)
            return true;
        error = QStringLiteral("it cannot be read (%1)").arg(SystemReason(errno));
        return false;
    }
    contents.exists = true;
    contents.device = info.st_dev;
    contents.inode = info.st_ino;
    if (!S_ISREG(info.st_mode)) {
        qCDebug(debugTrace) << "vbe: didnt open file";
        error = QStringLiteral("it is not a file but a %1").arg(EntryKind(info.st_mode));
        return false;
    }
    const int fd = ::open(place.path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) {
        // Taken at once: the trace below may change errno.
        const int failure = errno;
        if (failure == ENOENT && !place.link) {
            contents.exists = false;
            return true;
        }
        qCDebug(debugTrace) << "vbe: didnt open file";
        // Another user's file that its rights keep from this one is theirs
        // to keep: moved aside, its owner would find no names and no word.
        if ((failure == EACCES || failure == EPERM) && info.st_uid != ::geteuid()) {
            error = KeptOut(place.path, info);
            return false;
        }
        return Unreadable(place, contents, failure, error);
    }
    int failure = ::fstat(fd, &info) != 0 ? errno : 0;
    if (failure == 0 && !S_ISREG(info.st_mode))
        failure = ENXIO;
    if (failure == 0)
        failure = ReadAll(fd, contents.bytes, info.st_size);
    if (failure == 0)
        failure = SettleInterruptedRewrite(place.path, fd, contents.bytes, underLock);
    if (failure == 0)
        contents.acl = AclOf(fd);
    ::close(fd);
    if (failure != 0) {
        contents.bytes.clear();
        error = QStringLiteral("it cannot be read (%1)").arg(SystemReason(failure));
        return false;
    }
    contents.owner = info.st_uid;
    contents.group = info.st_gid;
    contents.mode = info.st_mode & 07777;
    contents.links = info.st_nlink;
    contents.device = info.st_dev;
    contents.inode = info.st_ino;
    ParsedNameFile parsed = ParseNameFileText(DecodeNameFileBytes(contents.bytes, contents.exact));
    contents.parsed = parsed.parsed;
    contents.skipped = parsed.skipped;
    contents.unread = parsed.unread;
    contents.records = std::move(parsed.records);
    return true;
}

bool WouldLoseSomething(const NameFileContents& contents)
{
    if (!contents.exists)
        return false;
    if (!contents.readable)
        return true;
    if (!contents.parsed)
        return !contents.bytes.trimmed().isEmpty();
    return contents.skipped > 0 || contents.unread || !contents.exact;
}
