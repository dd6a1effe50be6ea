#include "model/namefile/place.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "model/namefile/disk.h"

namespace {

QByteArray LinkText(const QByteArray& path)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.constData(), target.data(), size_t(target.size()));
    return n < 0 ? QByteArray() : target.left(n);
}

} // namespace

bool LocateNameFile(const QString& fileName, NameFilePlace& place, QString& error)
{
    place = NameFilePlace();
    place.path = QFile::encodeName(fileName);
    struct stat info {};
    if (::lstat(place.path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
        return true;
    place.link = true;
    char* resolved = ::realpath(place.path.constData(), nullptr);
    if (!resolved) {
        error = QStringLiteral("it is a link to %1, which cannot be reached (%2)")
                    .arg(QFile::decodeName(LinkText(place.path)), SystemReason(errno));
        return false;
    }
    place.path = QByteArray(resolved);
    std::free(resolved);
    return true;
}
