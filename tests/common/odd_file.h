// Something at a path that is not a regular file, as any local user could
// leave it in a shared folder: a named pipe with no writer, a directory, or
// a symbolic link to a terminal whose other end stays open. Opening or
// reading the first and the last waits for good.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

class OddFile {
public:
    enum class Kind { Pipe, Directory, Device };

    OddFile(const QString& path, Kind kind)
    {
        const QByteArray name = QFile::encodeName(path);
        switch (kind) {
        case Kind::Pipe:
            made = ::mkfifo(name.constData(), 0600) == 0;
            break;
        case Kind::Directory:
            made = QDir().mkdir(path);
            break;
        case Kind::Device:
            terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
            if (terminal >= 0 && ::grantpt(terminal) == 0 && ::unlockpt(terminal) == 0) {
                const char* device = ::ptsname(terminal);
                made = device && ::symlink(device, name.constData()) == 0;
            }
            break;
        }
    }
    ~OddFile()
    {
        if (terminal >= 0)
            ::close(terminal);
    }
    OddFile(const OddFile&) = delete;
    OddFile& operator=(const OddFile&) = delete;

    bool ok() const { return made; }

private:
    bool made = false;
    int terminal = -1;
};
