#include "common/regularfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ReadRegularFile(const QString& path, QByteArray& contents)
{
    contents.clear();
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return false;
    // Looked at before it is opened: opening a device may already act on it
    // (a line's modem signals, a tape's position).
    struct stat info {};
    if (::stat(name.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    // Without O_NONBLOCK, opening a named pipe waits for a writer; the path
    // may have been replaced by one since the look above.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            contents.append(buffer, qsizetype(n));
        else if (n == 0)
            break;
        else if (errno != EINTR)
            ok = false;
    }
    ::close(fd);
    if (!ok)
        contents.clear();
    return ok;
}
