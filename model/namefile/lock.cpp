#include "model/namefile/lock.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/namefile/disk.h"

namespace {

// Refused: the file system locks it only through a descriptor open for
// writing, and this user may only read it. Unsupported: the file system
// gives no locks.
enum class Got { Held, Nothing, Refused, Unsupported, Failed, TimedOut };

constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;

bool NoRight(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// NFS without its lock service, some FUSE mounts.
bool NoLocksHere(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

// The lock file, made when missing with the port-name file's rights (while
// there is none, with those any new file gets here); -1 with error 0 when
// none can be made or opened here. `made`: this call made it. Anything but
// a regular file under its name is left as it is (`planted` says what it
// is): it is looked at before it is opened (opening a named pipe or a
// device may act on it), and one put there meanwhile is closed at once.
int OpenLockFile(const QByteArray& lockPath, const QByteArray& path, bool& writable, bool& made, int& error,
                 QString& planted)
{
    error = 0;
    made = false;
    for (;;) {
        int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
        if (fd >= 0) {
            made = writable = true;
            struct stat file {};
            // Best effort: a lock file with narrower rights only makes the
            // others lock the file itself.
            if (::stat(path.constData(), &file) == 0 && S_ISREG(file.st_mode)) {
                [[maybe_unused]] const int widened = ::fchmod(fd, 0600 | (file.st_mode & 0066));
            }
            return fd;
        }
        // Where none can be made, one left there earlier may still be used.
        const bool there = errno == EEXIST;
        if (!there && !NoRight(errno)) {
            error = errno;
            return -1;
        }
        struct stat entry {};
        if (::lstat(lockPath.constData(), &entry) != 0) {
            // Gone meanwhile: made again.
            if (errno == ENOENT && there)
                continue;
            if (errno != ENOENT && !NoRight(errno))
                error = errno;
            return -1;
        }
        if (!S_ISREG(entry.st_mode)) {
            planted = EntryKind(entry.st_mode);
            return -1;
        }
        fd = OpenToLock(lockPath, writable);
        if (fd >= 0) {
            if (::fstat(fd, &entry) == 0 && S_ISREG(entry.st_mode))
                return fd;
            ::close(fd);
            planted = EntryKind(entry.st_mode);
            return -1;
        }
        // Removed or replaced meanwhile: looked at again.
        if (errno == ENOENT || errno == ELOOP || errno == EISDIR || errno == ENXIO)
            continue;
        // One this user may not open: the file itself is locked instead.
        if (!NoRight(errno))
            error = errno;
        return -1;
    }
}

// The file itself, when it is a regular file this user may open; -1 with
// error 0 when there is none such (the read then says what it is). With
// `make`, a missing file is made (empty, with the rights any new file gets
// here) or the one another program made meanwhile is opened; `makeFailure`
// says why none could be made.
int OpenFileItself(const QByteArray& path, bool make, bool& writable, int& error, int& makeFailure)
{
    error = 0;
    for (;;) {
        // Only a regular file is opened: opening a device may act on it.
        struct stat info {};
        if (::stat(path.constData(), &info) == 0) {
            if (!S_ISREG(info.st_mode))
                return -1;
            const int fd = OpenToLock(path, writable);
            // Removed meanwhile: made again.
            if (fd < 0 && errno == ENOENT && make)
                continue;
            if (fd < 0 && errno != ENOENT && !NoRight(errno))
                error = errno;
            return fd;
        }
        if (errno != ENOENT || !make)
            return -1;
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666);
        if (fd >= 0) {
            writable = true;
            return fd;
        }
        if (errno != EEXIST) {
            makeFailure = errno;
            return -1;
        }
    }
}

// Locks what `open` gives until it is still the file under `name`.
Got LockNamed(const std::function<int(bool&, int&)>& open, const QByteArray& name, const QElapsedTimer& waited,
              int waitMs, int& fd, int& error)
{
    for (;;) {
        bool writable = false;
        fd = open(writable, error);
        if (fd < 0)
            return error == 0 ? Got::Nothing : Got::Failed;
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int failure = errno;
            if ((failure != EWOULDBLOCK && failure != EINTR) || waited.elapsed() >= waitMs) {
                ::close(fd);
                fd = -1;
                error = failure;
                if (NoLocksHere(failure))
                    return Got::Unsupported;
                if (failure == EBADF && !writable)
                    return Got::Refused;
                return failure == EWOULDBLOCK ? Got::TimedOut : Got::Failed;
            }
            QThread::msleep(10);
        }
        if (StillNamed(fd, name))
            return Got::Held;
        // Removed or replaced by its last holder: lock what is there now.
        ::close(fd);
        fd = -1;
    }
}

// The wait as it was: whole seconds, tenths below ten.
QString Seconds(qint64 ms)
{
    return ms >= 10000 ? QString::number((ms + 500) / 1000) : QString::number(double((ms + 50) / 100) / 10.0);
}

} // namespace

NameFileLock::~NameFileLock()
{
    Release();
}

void NameFileLock::Release()
{
    // Removed while still held: whoever waits on it finds it gone and locks
    // a new one. A folder that does not let it go keeps it, harmless.
    if (m_lockFd >= 0 && !m_lockPath.isEmpty() && StillNamed(m_lockFd, m_lockPath))
        ::unlink(m_lockPath.constData());
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    if (m_fileFd >= 0)
        ::close(m_fileFd);
    m_lockFd = m_fileFd = -1;
    m_lockPath.clear();
}

bool NameFileLock::Take(const QByteArray& path, int waitMs, QString& error, bool makeFile)
{
    Release();
    m_timedOut = false;
    m_unlocked.clear();
    QElapsedTimer waited;
    waited.start();
    const QByteArray lockPath = path + ".lock";
    int failure = 0;
    bool made = false;
    QString planted;
    const Got onLockFile = LockNamed(
        [&](bool& writable, int& e) { return OpenLockFile(lockPath, path, writable, made, e, planted); }, lockPath,
        waited, waitMs, m_lockFd, failure);
    if (onLockFile == Got::Held)
        m_lockPath = lockPath;
    // One made where no lock can be had is left to nobody. (One that
    // another program locked the moment it was made is theirs.)
    else if (made && onLockFile == Got::Unsupported)
        ::unlink(lockPath.constData());
    Got onFile = onLockFile;
    // A file made here stays, also where no lock can be had: empty, it
    // reads as no records, and another program may be writing under its
    // name by then.
    int makeFailure = 0;
    if (onLockFile == Got::Held || onLockFile == Got::Nothing || onLockFile == Got::Refused)
        onFile = LockNamed(
            [&](bool& writable, int& e) { return OpenFileItself(path, makeFile, writable, e, makeFailure); }, path,
            waited, waitMs, m_fileFd, failure);
    const bool held = onLockFile == Got::Held || onFile == Got::Held;
    if (onFile == Got::Unsupported || (!held && (onLockFile == Got::Refused || onFile == Got::Refused))) {
        Release();
        m_unlocked = onFile == Got::Unsupported
            ? QStringLiteral("its file system gives no file locks (%1)").arg(SystemReason(failure))
            : QStringLiteral("its file system locks only files this user may write");
        return true;
    }
    // A lock file that is no regular file is named where the save fails.
    const QString left = planted.isEmpty()
        ? QString()
        : QStringLiteral("; %1 is a %2, which is left as it is").arg(ShownPath(lockPath), planted);
    if (onFile == Got::Held || onFile == Got::Nothing || onFile == Got::Refused) {
        // Holding nothing, a read goes on, and so does a save that finds a
        // file it cannot lock (its read says why); a save that can make no
        // file to lock fails as its write would.
        if (held || makeFailure == 0)
            return true;
        Release();
        error = SystemReason(makeFailure) + left;
        return false;
    }
    Release();
    m_timedOut = onFile == Got::TimedOut;
    const QString locked = ShownPath(onLockFile == Got::TimedOut ? lockPath : path);
    if (m_timedOut && waitMs <= 0)
        error = QStringLiteral("another program holds its lock (%1)").arg(locked);
    else if (m_timedOut)
        error = QStringLiteral("another program kept it locked for %1 seconds (%2)")
                    .arg(Seconds(waited.elapsed()), locked);
    else
        error = QStringLiteral("it cannot be locked (%1)").arg(SystemReason(failure));
    error += left;
    return false;
}
