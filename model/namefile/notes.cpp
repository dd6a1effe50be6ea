#include "model/namefile/notes.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "model/namefile/disk.h"
#include "model/namefile/ownfile.h"

namespace {

// What a message box shows whole, even on a small screen (a few notes of
// an end): a longer notes file shows its newest notes and is kept aside
// whole, so that the newest never fall below the screen's edge.
constexpr qint64 kNotesLimit = 1536;

// Notes are private to the user who ended: each has a name of their own,
// so that users who share the folder never see or take each other's.
QString NotesName(const QString& fileName)
{
    return QFileInfo(fileName).fileName() + QStringLiteral(".end-notes-") + QString::number(::getuid());
}

// The one name of the earlier versions, read while it is the user's own.
QString OldNotesName(const QString& fileName)
{
    return QFileInfo(fileName).fileName() + QStringLiteral(".end-notes");
}

// The folders to try, in order: the file's own, then the user's data
// folder (once, when it is another).
QStringList Folders(const QString& fileName)
{
    const QFileInfo file(fileName);
    QStringList folders{file.absolutePath()};
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty() && QDir(data).absolutePath() != QDir(file.absolutePath()).absolutePath()
        && QFileInfo(data).canonicalFilePath() != QFileInfo(file.absolutePath()).canonicalFilePath())
        folders << QDir(data).absolutePath();
    return folders;
}

bool MakeFolder(const QString& folder, QString& error)
{
    if (QDir().mkpath(folder))
        return true;
    error = QStringLiteral("%1: the folder cannot be made").arg(QDir::toNativeSeparators(folder));
    return false;
}

QString WriteNewIn(const QString& folder, const QString& base, const QByteArray& bytes, const CopyRights& rights,
                   QString& error)
{
    if (!MakeFolder(folder, error))
        return QString();
    QByteArray made;
    QString reason;
    if (!MakeNumberedFile(QFile::encodeName(QDir(folder).filePath(base)), bytes, rights, made, reason)) {
        error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), reason);
        return QString();
    }
    return QFile::decodeName(made);
}

QString AppendIn(const QString& folder, const QString& name, const QByteArray& bytes, QString& error)
{
    if (!MakeFolder(folder, error))
        return QString();
    const QString path = QDir(folder).filePath(name);
    const QByteArray file = QFile::encodeName(path);
    struct stat info {};
    QString reason;
    bool made = false;
    const int fd = OpenOwnFile(file, O_WRONLY | O_APPEND, true, 0600, info, reason, nullptr, &made);
    // One write in append mode: notes of two ends of the user's at once do
    // not mix. Synced: the end may be followed by a power-off.
    int failure = fd < 0 ? 0 : WriteAll(fd, bytes);
    if (fd >= 0 && failure == 0 && ::fsync(fd) != 0)
        failure = errno;
    // The notes go elsewhere: a file this attempt made is not left behind
    // (empty, or with part of them); one grown past them holds another end's
    // notes too, and stays.
    struct stat now {};
    if (failure != 0 && made && ::fstat(fd, &now) == 0 && now.st_size <= off_t(bytes.size()))
        RemoveOwnFile(file, info);
    if (fd >= 0)
        ::close(fd);
    if (failure != 0)
        reason = SystemReason(failure);
    if (!reason.isEmpty()) {
        error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
        return QString();
    }
    return path;
}

// The newest notes of a file longer than the limit: its end, from the
// first note that begins there (or the first whole line or character).
QString NewestNotes(QByteArray end)
{
    // The last note's own end is no boundary.
    while (end.endsWith('\n'))
        end.chop(1);
    qsizetype from = end.indexOf("\n\n");
    if (from >= 0) {
        from += 2;
    } else if (const qsizetype line = end.indexOf('\n'); line >= 0) {
        from = line + 1;
    } else {
        // Not inside a character's bytes.
        from = 0;
        while (from < end.size() && (uchar(end.at(from)) & 0xC0) == 0x80)
            ++from;
    }
    return QString::fromUtf8(end.mid(from)).trimmed();
}

// The notes of one file of the user's own: whole, or the newest of a
// longer one, which is then kept aside (said with them) rather than
// removed unseen. Empty when there are none; a file that is not the user's
// own is left alone, said on standard error when it has the user's name.
QString TakeNotesFile(const QString& path, bool ownName)
{
    const QByteArray name = QFile::encodeName(path);
    const QString shown = QDir::toNativeSeparators(path);
    struct stat info {};
    QString reason;
    bool missing = false;
    const int fd = OpenOwnFile(name, O_RDONLY, false, 0, info, reason, &missing);
    if (fd < 0) {
        if (!missing && ownName)
            std::fprintf(stderr, "The notes of the last end in %s are left alone: %s.\n", qPrintable(shown),
                         qPrintable(reason));
        return QString();
    }
    const bool whole = info.st_size <= kNotesLimit;
    const off_t from = whole ? 0 : info.st_size - kNotesLimit;
    QByteArray bytes(qsizetype(info.st_size - from), '\0');
    qsizetype n = 0;
    int readFailure = 0;
    while (n < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + n, size_t(bytes.size() - n), from + n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            readFailure = got < 0 ? errno : 0;
            break;
        }
        n += got;
    }
    ::close(fd);
    if (readFailure != 0) {
        std::fprintf(stderr, "The notes of the last end in %s cannot be read: %s\n", qPrintable(shown),
                     qPrintable(SystemReason(readFailure)));
        return QString();
    }
    bytes.truncate(n);
    if (whole) {
        if (const int failure = RemoveOwnFile(name, info))
            std::fprintf(stderr, "The notes of the last end in %s cannot be removed (%s); "
                                 "they show again at the next start.\n",
                         qPrintable(shown), qPrintable(SystemReason(failure)));
        return QString::fromUtf8(bytes).trimmed();
    }
    QByteArray kept;
    QString error;
    if (!MoveOwnFileAside(name, info, ".kept-", kept, error)) {
        std::fprintf(stderr, "The notes of the last end in %s cannot be kept aside (%s); "
                             "they show again at the next start.\n",
                     qPrintable(shown), qPrintable(error));
        return QStringLiteral("(Only the newest notes are shown; all of them are in %1.)\n\n").arg(shown)
            + NewestNotes(bytes);
    }
    return QStringLiteral("(Only the newest notes are shown; all of them are kept in %1.)\n\n")
               .arg(ShownPath(kept))
        + NewestNotes(bytes);
}

// The path `write` wrote to in the first folder where it worked, or empty
// with every folder's reason.
QString InFirstFolder(const QString& fileName, QString* error,
                      const std::function<QString(const QString& folder, QString& reason)>& write)
{
    QStringList reasons;
    for (const QString& folder : Folders(fileName)) {
        QString reason;
        const QString written = write(folder, reason);
        if (!written.isEmpty())
            return written;
        reasons << reason;
    }
    if (error)
        *error = reasons.join(QStringLiteral("; "));
    return QString();
}

} // namespace

QString WriteApartFromNameFile(const QString& fileName, const QString& stem, const QByteArray& bytes,
                               const CopyRights& rights, QString* error)
{
    const QString base = QFileInfo(fileName).fileName() + QLatin1Char('.') + stem + QLatin1Char('-')
        + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-');
    return InFirstFolder(fileName, error, [&](const QString& folder, QString& reason) {
        return WriteNewIn(folder, base, bytes, rights, reason);
    });
}

QString LeaveNameFileNote(const QString& fileName, const QString& text, QString* error)
{
    const QByteArray bytes = text.trimmed().toUtf8() + "\n\n";
    const QString name = NotesName(fileName);
    return InFirstFolder(fileName, error, [&](const QString& folder, QString& reason) {
        return AppendIn(folder, name, bytes, reason);
    });
}

QString TakeNameFileNotes(const QString& fileName)
{
    QStringList notes;
    for (const QString& folder : Folders(fileName)) {
        // The older name first: its notes are older.
        for (const QString& name : {OldNotesName(fileName), NotesName(fileName)}) {
            const QString text = TakeNotesFile(QDir(folder).filePath(name), name == NotesName(fileName));
            if (!text.isEmpty())
                notes << text;
        }
    }
    std::fflush(stderr);
    return notes.join(QStringLiteral("\n\n"));
}
