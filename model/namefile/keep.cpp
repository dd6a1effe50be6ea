#include "model/namefile/keep.h"

#include <QDate>

#include <sys/stat.h>

#include "model/namefile/disk.h"
#include "model/namefile/ownfile.h"

bool KeepNameFileAside(const QByteArray& path, const NameFileContents& contents, QByteArray& keptPath,
                       QString& error)
{
    const QByteArray infix =
        ".unreadable-" + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toLatin1() + '-';
    // The copy is readable by whom the file was.
    if (contents.readable)
        return WriteNumberedFile(path + infix, contents.bytes, CopyRightsOf(contents), keptPath, error);
    // Moved only while it is still the file read: what another user put
    // there meanwhile stays.
    struct stat read {};
    read.st_dev = contents.device;
    read.st_ino = contents.inode;
    return MoveOwnFileAside(path, read, infix, keptPath, error);
}
