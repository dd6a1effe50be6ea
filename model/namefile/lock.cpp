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

// Opened for writing where the user may, else for reading.
int OpenToLock(const QByteArray& path, bool& writable)
{
    int fd = ::open(path.constData(), O_RDWR | kOpenFlags);
    writable = fd >= 0;
    if (fd < 0 && NoRight(errno))
        fd = ::open(path.constData(), O_RDONLY | kOpenFlags);
    return fd;
}

// The lock file, made when missing with the port-name file's rights (while
// there is none, with those any new file gets here); -1 with error 0 when
// none can be made or opened here. `made`: this call made it.
int OpenLockFile(const QByteArray& lockPath, const QByteArray& path, bool& writable, bool& made, int& error)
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
        const bool there = errno == EEXIST;
        if (!there && !NoRight(errno)) {
            error = errno;
            return -1;
        }
        fd = OpenToLock(lockPath, writable);
        if (fd >= 0)
            return fd;
        // Gone meanwhile: made again. Not there where none can be made, or
        // one this user may not open: the file itself is locked instead.
        if (errno == ENOENT && there)
            continue;
        if (errno != ENOENT && !NoRight(errno))
            error = errno;
        return -1;
    }
}

// The file itself, when it is a regular file this user may open; -1 with
// error 0 when there is none such (the read then says what it is).
int OpenFileItself(const QByteArray& path, bool& writable, int& error)
{
    error = 0;
    // Only a regular file is opened: opening a device may act on it.
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    const int fd = OpenToLock(path, writable);
    if (fd < 0 && errno != ENOENT && !NoRight(errno))
        error = errno;
    return fd;
}

// True when the descriptor is still the file under the name.
bool StillNamed(int fd, const QByteArray& name)
{
    struct stat held {}, named {};
    return ::fstat(fd, &held) == 0 && ::lstat(name.constData(), &named) == 0 && held.st_dev == named.st_dev
        && held.st_ino == named.st_ino;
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

bool NameFileLock::Take(const QByteArray& path, int waitMs, QString& error)
{
    Release();
    m_timedOut = false;
    m_unlocked.clear();
    QElapsedTimer waited;
    waited.start();
    const QByteArray lockPath = path + ".lock";
    int failure = 0;
    bool made = false;
    const Got onLockFile = LockNamed(
        [&](bool& writable, int& e) { return OpenLockFile(lockPath, path, writable, made, e); }, lockPath, waited,
        waitMs, m_lockFd, failure);
    if (onLockFile == Got::Held)
        m_lockPath = lockPath;
    // One made where no lock can be had is left to nobody. (One that
    // another program locked the moment it was made is theirs.)
    else if (made && onLockFile == Got::Unsupported)
        ::unlink(lockPath.constData());
    Got onFile = onLockFile;
    if (onLockFile == Got::Held || onLockFile == Got::Nothing || onLockFile == Got::Refused)
        onFile = LockNamed([&](bool& writable, int& e) { return OpenFileItself(path, writable, e); }, path, waited,
                           waitMs, m_fileFd, failure);
    const bool held = onLockFile == Got::Held || onFile == Got::Held;
    if (onFile == Got::Unsupported || (!held && (onLockFile == Got::Refused || onFile == Got::Refused))) {
        Release();
        m_unlocked = onFile == Got::Unsupported
            ? QStringLiteral("its file system gives no file locks (%1)").arg(SystemReason(failure))
            : QStringLiteral("its file system locks only files this user may write");
        return true;
    }
    if (onFile == Got::Held || onFile == Got::Nothing || onFile == Got::Refused)
        return true;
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
    return false;
}
