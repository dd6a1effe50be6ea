#include "model/namefile/notes.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <unistd.h>

#include "model/namefile/disk.h"

namespace {

// More is not a note of ours: what is shown is cut there.
constexpr qint64 kNotesLimit = 64 * 1024;

QString NotesSuffix()
{
    return QStringLiteral(".end-notes");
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

bool Taken(const QString& name)
{
    return QFileInfo::exists(name) || QFileInfo(name).isSymLink();
}

// Writes all bytes and syncs them: the end may be followed by a power-off.
bool WriteSynced(QFile& file, const QByteArray& bytes)
{
    return file.write(bytes) == bytes.size() && file.flush() && ::fsync(file.handle()) == 0;
}

QString WriteNewIn(const QString& folder, const QString& base, const QByteArray& bytes, QString& error)
{
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("%1: the folder cannot be made").arg(QDir::toNativeSeparators(folder));
        return QString();
    }
    QByteArray written;
    QString reason;
    if (!WriteNumberedFile(QFile::encodeName(QDir(folder).filePath(base)), bytes, NewFileMode(), gid_t(-1),
                           written, reason)) {
        error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(folder), reason);
        return QString();
    }
    return QFile::decodeName(written);
}

QString AppendIn(const QString& folder, const QString& name, const QByteArray& bytes, QString& error)
{
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("%1: the folder cannot be made").arg(QDir::toNativeSeparators(folder));
        return QString();
    }
    const QString path = QDir(folder).filePath(name);
    // Only a file of ours: a pipe or device there would hold the end up.
    if (Taken(path) && !QFileInfo(path).isFile()) {
        error = QStringLiteral("%1: not a regular file").arg(QDir::toNativeSeparators(path));
        return QString();
    }
    QFile file(path);
    // One write in append mode: notes of two programs ending together do
    // not mix.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || !WriteSynced(file, bytes)) {
        error = QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return QString();
    }
    return path;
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
                               QString* error)
{
    const QString base = QFileInfo(fileName).fileName() + QLatin1Char('.') + stem + QLatin1Char('-')
        + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-');
    return InFirstFolder(fileName, error, [&](const QString& folder, QString& reason) {
        return WriteNewIn(folder, base, bytes, reason);
    });
}

QString LeaveNameFileNote(const QString& fileName, const QString& text, QString* error)
{
    const QByteArray bytes = text.trimmed().toUtf8() + "\n\n";
    const QString name = QFileInfo(fileName).fileName() + NotesSuffix();
    return InFirstFolder(fileName, error, [&](const QString& folder, QString& reason) {
        return AppendIn(folder, name, bytes, reason);
    });
}

QString TakeNameFileNotes(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName() + NotesSuffix();
    QStringList notes;
    for (const QString& folder : Folders(fileName)) {
        const QString path = QDir(folder).filePath(name);
        if (!QFileInfo(path).isFile())
            continue;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "The notes of the last end in %s cannot be read: %s\n",
                         qPrintable(QDir::toNativeSeparators(path)), qPrintable(file.errorString()));
            continue;
        }
        const QString text = QString::fromUtf8(file.read(kNotesLimit)).trimmed();
        file.close();
        if (!text.isEmpty())
            notes << text;
        if (!file.remove())
            std::fprintf(stderr, "The notes of the last end in %s cannot be removed (%s); "
                                 "they show again at the next start.\n",
                         qPrintable(QDir::toNativeSeparators(path)), qPrintable(file.errorString()));
    }
    std::fflush(stderr);
    return notes.join(QStringLiteral("\n\n"));
}
