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

// Another user's link in a folder this user shares with them would have
// this user's program write (and read) what the link's owner may not: a
// file of this user's, or anyone's. It is followed only where the link's
// owner could have done the same themselves: a link of the user's own, of
// root's or of the folder's owner's, or one to a file of the link's owner's
// (the kernel's rule for links in sticky folders, kept in every folder,
// since the program opens the file behind the link by its own path).
// Reading is refused alike: the records read show in the views and go
// with the names into files of their own (session.h) beside the link,
// where its owner reads them. Why `link` may not be followed to
// `resolved`; empty when it may.
QString RefusedLink(const QByteArray& link, const struct stat& info, const QByteArray& resolved)
{
    const uid_t owner = info.st_uid;
    struct stat folder {};
    if (owner == ::geteuid() || owner == 0
        || (::stat(FolderOf(link).constData(), &folder) == 0 && folder.st_uid == owner))
        return QString();
    struct stat target {};
    if (::stat(resolved.constData(), &target) == 0 && target.st_uid == owner)
        return QString();
    return QStringLiteral("%1 is a symbolic link that %2 made to %3, which %2 does not own; another user's link "
                          "is followed only to a file of that user's")
        .arg(ShownPath(link), UserName(owner), QFile::decodeName(LinkText(link)));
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
    const QByteArray target(resolved);
    std::free(resolved);
    // Every link on the way to the file, as the kernel checks each one it
    // follows.
    QByteArray hop = place.path;
    for (int n = 0; n < 40 && ::lstat(hop.constData(), &info) == 0 && S_ISLNK(info.st_mode); ++n) {
        error = RefusedLink(hop, info, target);
        if (!error.isEmpty())
            return false;
        const QByteArray next = LinkText(hop);
        hop = next.startsWith('/') ? next : FolderOf(hop) + '/' + next;
    }
    place.path = target;
    return true;
}
