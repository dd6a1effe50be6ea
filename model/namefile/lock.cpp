#include "model/namefile/lock.h"

#include <QElapsedTimer>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/namefile/disk.h"

namespace {

bool NoRightToMake(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// The descriptor to lock: the lock file, made when missing; opened for
// reading when it is another user's; or the file itself when no lock file
// can be made. -1 with `error` set when the system refuses, -1 with 0 when
// there is nothing to lock (no lock file and no file: the save then fails
// at its write).
int LockTarget(const QByteArray& path, int& error)
{
    error = 0;
    const QByteArray lockPath = path + ".lock";
    int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd >= 0 || !NoRightToMake(errno)) {
        error = fd < 0 ? errno : 0;
        return fd;
    }
    fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0 || errno != ENOENT) {
        error = fd < 0 ? errno : 0;
        return fd;
    }
    // Only a regular file is opened: opening a device may act on it.
    struct stat info {};
    if (::stat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0 && errno != ENOENT && errno != EACCES)
        error = errno;
    return fd;
}

} // namespace

NameFileLock::~NameFileLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool NameFileLock::Take(const QByteArray& path, int waitMs, QString& error)
{
    int failure = 0;
    m_fd = LockTarget(path, failure);
    if (m_fd < 0) {
        if (failure == 0)
            return true;
        error = QStringLiteral("its lock file %1 cannot be opened (%2)")
                    .arg(ShownPath(path + ".lock"), SystemReason(failure));
        return false;
    }
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error = QStringLiteral("it cannot be locked (%1)").arg(SystemReason(errno));
            return false;
        }
        if (waited.elapsed() >= waitMs) {
            error = QStringLiteral("another program kept it locked for %1 seconds (%2)")
                        .arg(QString::number(waitMs / 1000.0), ShownPath(path + ".lock"));
            return false;
        }
        QThread::msleep(10);
    }
}
