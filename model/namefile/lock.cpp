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

enum class Got { Held, Nothing, Failed, TimedOut };

// The lock file, made when missing, opened for reading when it is another
// user's; -1 with error 0 when none can be made here.
int OpenLockFile(const QByteArray& lockPath, int& error)
{
    int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd >= 0)
        return fd;
    if (errno != EACCES && errno != EPERM && errno != EROFS) {
        error = errno;
        return -1;
    }
    fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    error = fd >= 0 || errno == ENOENT ? 0 : errno;
    return fd;
}

// The file itself, when it is a regular file this user may read; -1 with
// error 0 when there is none such (the read then says what it is).
int OpenFileItself(const QByteArray& path, int& error)
{
    error = 0;
    // Only a regular file is opened: opening a device may act on it.
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno != ENOENT && errno != EACCES && errno != EPERM)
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
Got LockNamed(const std::function<int(int&)>& open, const QByteArray& name, const QElapsedTimer& waited,
              int waitMs, int& fd, int& error)
{
    for (;;) {
        fd = open(error);
        if (fd < 0)
            return error == 0 ? Got::Nothing : Got::Failed;
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int failure = errno;
            if ((failure != EWOULDBLOCK && failure != EINTR) || waited.elapsed() >= waitMs) {
                ::close(fd);
                fd = -1;
                error = failure;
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

} // namespace

NameFileLock::~NameFileLock()
{
    Release();
}

void NameFileLock::Release()
{
    // Removed while still held: whoever waits on it finds it gone and locks
    // a new one. A folder that does not let it go keeps it, harmless.
    if (m_lockFd >= 0 && !m_lockPath.isEmpty())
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
    QElapsedTimer waited;
    waited.start();
    const QByteArray lockPath = path + ".lock";
    int failure = 0;
    Got got = LockNamed([&](int& e) { return OpenLockFile(lockPath, e); }, lockPath, waited, waitMs, m_lockFd,
                        failure);
    if (got == Got::Held)
        m_lockPath = lockPath;
    if (got == Got::Held || got == Got::Nothing)
        got = LockNamed([&](int& e) { return OpenFileItself(path, e); }, path, waited, waitMs, m_fileFd, failure);
    if (got == Got::Held || got == Got::Nothing)
        return true;
    Release();
    m_timedOut = got == Got::TimedOut;
    if (m_timedOut)
        error = QStringLiteral("another program kept it locked for %1 seconds (%2)")
                    .arg(QString::number(waitMs / 1000.0), ShownPath(lockPath));
    else
        error = QStringLiteral("it cannot be locked (%1)").arg(SystemReason(failure));
    return false;
}
