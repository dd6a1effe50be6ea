// Whether a process has a file open: what a test waits on to know that a
// child (or a thread of its own) is at a step, such as waiting on a lock.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <sys/stat.h>

// True when the process ("self" or a process ID, as /proc names it) has
// the file open (another inode under its name does not count).
inline bool HasOpen(const QString& process, const struct stat& file)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(process));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        struct stat info {};
        if (::stat(QFile::encodeName(fds.filePath(fd)).constData(), &info) == 0 && info.st_dev == file.st_dev
            && info.st_ino == file.st_ino)
            return true;
    }
    return false;
}
