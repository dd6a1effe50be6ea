#include "model/namefilesession.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <utility>

#include "model/namefileio.h"
#include "model/namefilenotes.h"
#include "model/namefilewrite.h"

namespace {

struct FileSession {
    // Changes of saves that failed, oldest first.
    QList<NameChange> pending;
    // Contents already kept beside the file in this run (hash of the bytes).
    QSet<QByteArray> kept;
    // The system's reason of the last save that failed.
    QString lastError;
};

QHash<QString, FileSession>& Sessions()
{
    static QHash<QString, FileSession> sessions;
    return sessions;
}

std::function<void(const QString&)>& Notice()
{
    static std::function<void(const QString&)> notice;
    return notice;
}

bool failureTold = false;

// Once the program is ending nobody is there to read a box: what the user
// must hear waits for the next start.
bool ending = false;
QStringList& EndNotes()
{
    static QStringList notes;
    return notes;
}

void Tell(const QString& text, bool toUser)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (toUser && ending)
        EndNotes().append(text);
    else if (toUser && Notice())
        Notice()(text);
}

QString Shown(const QString& fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

bool Taken(const QString& name)
{
    return QFileInfo::exists(name) || QFileInfo(name).isSymLink();
}

// Puts the file as it was beside it under the first free keep name: a copy
// of the bytes read, or, for a file that could not be read, the file itself.
bool KeepAside(const QString& fileName, const NameFileContents& contents, QString& keptName, QString& error)
{
    const QString stem = fileName + QStringLiteral(".unreadable-")
        + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-');
    for (int n = 1; n <= 9999; ++n) {
        const QString name = stem + QString::number(n);
        if (Taken(name))
            continue;
        if (!contents.readable) {
            QFile file(fileName);
            if (file.rename(name)) {
                keptName = name;
                return true;
            }
            if (Taken(name))
                continue;
            error = file.errorString();
            return false;
        }
        QFile copy(name);
        // NewOnly: a name taken meanwhile is never written over.
        if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (Taken(name))
                continue;
            error = copy.errorString();
            return false;
        }
        if (copy.write(contents.bytes) != contents.bytes.size() || !copy.flush()) {
            error = copy.errorString();
            copy.close();
            copy.remove();
            return false;
        }
        copy.close();
        keptName = name;
        return true;
    }
    error = QStringLiteral("no free name beside it");
    return false;
}

// Keeps the file before a save drops what it could not read. True when
// nothing needed keeping or it was kept (now or earlier in this run).
bool KeepWhatWouldBeLost(const QString& fileName, const NameFileContents& contents, FileSession& session,
                         QString& error)
{
    const bool lost = contents.exists
        && (!contents.readable || (!contents.parsed && !contents.bytes.isEmpty()) || contents.skipped > 0);
    if (!lost)
        return true;
    const QByteArray hash = QCryptographicHash::hash(contents.bytes, QCryptographicHash::Sha1);
    if (contents.readable && session.kept.contains(hash))
        return true;
    QString keptName;
    if (!KeepAside(fileName, contents, keptName, error)) {
        error = QStringLiteral("the file as it was could not be kept beside it (%1)").arg(error);
        return false;
    }
    if (contents.readable)
        session.kept.insert(hash);
    const QString file = Shown(fileName);
    const QString copy = Shown(keptName);
    if (!contents.readable)
        Tell(QStringLiteral("The port-name file %1 could not be read (%2); it is moved to %3 as it is, "
                            "and a new %1 is written.")
                 .arg(file, contents.readError, copy),
             true);
    else if (!contents.parsed)
        Tell(QStringLiteral("The port-name file %1 is damaged or of another version; it is kept as it was "
                            "in %2, and a new %1 is written.")
                 .arg(file, copy),
             true);
    else
        Tell(QStringLiteral("%1 record(s) of the port-name file %2 could not be read and are left out of it; "
                            "the file as it was is kept in %3.")
                 .arg(QString::number(contents.skipped), file, copy),
             true);
    return true;
}

} // namespace

QList<NameFileRecord> ReadNamesOfSession(const QString& fileName)
{
    QList<NameFileRecord> records = ReadNameFile(fileName);
    const auto session = Sessions().constFind(fileName);
    if (session != Sessions().constEnd()) {
        for (const NameChange& change : session->pending)
            ApplyNameChange(records, change);
    }
    return records;
}

bool SaveNameChange(const QString& fileName, const NameChange& change)
{
    FileSession& session = Sessions()[fileName];
    QList<NameChange> changes = session.pending;
    changes.append(change);
    const NameFileContents contents = ReadNameFileContents(fileName);
    QList<NameFileRecord> records = contents.records;
    bool changed = !session.pending.isEmpty();
    for (const NameChange& c : changes)
        changed = ApplyNameChange(records, c) || changed;
    if (!changed)
        return true;
    QString error;
    if (KeepWhatWouldBeLost(fileName, contents, session, error) && WriteNameFile(fileName, records, &error)) {
        session.pending.clear();
        return true;
    }
    session.pending = changes;
    session.lastError = error;
    // Ending, the names are not saved later: the end puts them in a file of
    // their own (FinishNameFileEnd) and says so there.
    if (ending) {
        Tell(QStringLiteral("Port names could not be saved to %1: %2.").arg(Shown(fileName), error), false);
        return false;
    }
    Tell(QStringLiteral("Port names could not be saved to %1: %2. They are kept while the program runs "
                        "and saved again when the next view closes.")
             .arg(Shown(fileName), error),
         !failureTold);
    failureTold = true;
    return false;
}

void SetNameFileNotice(std::function<void(const QString& text)> notice)
{
    Notice() = std::move(notice);
}

bool NamesWaiting(const QString& fileName, QString* reason)
{
    const auto session = Sessions().constFind(fileName);
    if (session == Sessions().constEnd() || session->pending.isEmpty())
        return false;
    if (reason)
        *reason = session->lastError;
    return true;
}

bool RetryPendingNames(const QString& fileName, QString* reason)
{
    FileSession& session = Sessions()[fileName];
    if (session.pending.isEmpty())
        return true;
    // Saved again as the latest change, with the others before it; a
    // failure puts it back in its place.
    const NameChange latest = session.pending.takeLast();
    if (SaveNameChange(fileName, latest))
        return true;
    if (reason)
        *reason = Sessions()[fileName].lastError;
    return false;
}

void DropPendingNames(const QString& fileName)
{
    Sessions()[fileName].pending.clear();
}

void BeginNameFileEnd()
{
    ending = true;
}

QString FinishNameFileEnd(const QString& fileName)
{
    QStringList notes = std::exchange(EndNotes(), {});
    FileSession& session = Sessions()[fileName];
    QString apart;
    if (!session.pending.isEmpty()) {
        // Each switch's whole record, with every name it had when its view
        // went: the file can take the place of the port-name file, or its
        // names can be typed again.
        QList<NameFileRecord> records;
        for (const NameChange& change : std::as_const(session.pending))
            ApplyNameChange(records, change);
        QByteArray bytes;
        QTextStream out(&bytes, QIODevice::WriteOnly);
        out.setEncoding(QStringConverter::Utf8);
        WriteNameFileHeader(out);
        for (const NameFileRecord& record : std::as_const(records))
            WriteNameRecord(out, record);
        WriteNameFileTrailer(out);
        out.flush();
        QString error;
        apart = WriteApartFromNameFile(fileName, QStringLiteral("unsaved"), bytes, &error);
        if (apart.isEmpty()) {
            // Nowhere to put them: standard error (the journal) is the last
            // place that keeps them.
            Tell(QStringLiteral("The port names that could not be saved to %1 could not be written to a "
                                "file of their own either (%2); they were:\n%3")
                     .arg(Shown(fileName), error, QString::fromUtf8(bytes)),
                 false);
            notes.prepend(QStringLiteral("Port names could not be saved to %1 (%2) when the program ended, "
                                         "nor written to a file of their own (%3); they went to standard "
                                         "error only.")
                              .arg(Shown(fileName), session.lastError, error));
        } else {
            const QString text = QStringLiteral("Port names could not be saved to %1 (%2) when the program "
                                                "ended. They are written whole to %3, a port-name file of "
                                                "their own that can take the place of %1.")
                                     .arg(Shown(fileName), session.lastError, Shown(apart));
            Tell(text, false);
            notes.prepend(text);
        }
        session.pending.clear();
    }
    for (const QString& note : std::as_const(notes)) {
        QString error;
        if (LeaveNameFileNote(fileName, note, &error).isEmpty())
            Tell(QStringLiteral("The next start cannot be told of this (%1).").arg(error), false);
    }
    return apart;
}
