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

// A file that is there but is no name file for these reasons may be moved
// aside; any other failure says nothing of the file.
bool NotForUs(int error)
{
    return error == EACCES || error == EPERM || error == ENXIO || error == EISDIR;
}

// A file there that cannot be read: one that is no name file may be moved
// aside; one behind a link, or one failing for any other cause, fails the
// save and stays.
bool Unreadable(const NameFilePlace& place, NameFileContents& contents, int failure, QString& error)
{
    qCDebug(debugTrace) << "vbe: didnt open file";
    contents.readError = SystemReason(failure);
    if (place.link || !NotForUs(failure)) {
        error = QStringLiteral("it cannot be read (%1)").arg(contents.readError);
        return false;
    }
    contents.readable = false;
    return true;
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
    if (::stat(place.path.constData(), &info) != 0) {
        if (errno == ENOENT && !place.link)
            return true;
        error = QStringLiteral("it cannot be read (%1)").arg(SystemReason(errno));
        return false;
    }
    contents.exists = true;
    if (S_ISFIFO(info.st_mode) || S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        error = QStringLiteral("it is not a file but a %1").arg(S_ISFIFO(info.st_mode) ? "named pipe" : "device");
        return false;
    }
    if (!S_ISREG(info.st_mode))
        return Unreadable(place, contents, S_ISDIR(info.st_mode) ? EISDIR : ENXIO, error);
    const int fd = ::open(place.path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT && !place.link) {
            contents.exists = false;
            return true;
        }
        // Another user's file that its rights keep from this one is theirs
        // to keep: moved aside, its owner would find no names and no word.
        if ((errno == EACCES || errno == EPERM) && info.st_uid != ::geteuid()) {
            error = QStringLiteral("it belongs to %1, and its permissions (%2) keep this user from reading it")
                        .arg(UserName(info.st_uid), QString::number(info.st_mode & 07777, 8).rightJustified(4, '0'));
            return false;
        }
        return Unreadable(place, contents, errno, error);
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
