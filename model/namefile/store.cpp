/*
 * Saves and reads one port-name file for the store. Records() reads the file while waiting a
 * bounded time for a save's lock, then lays the pending changes over what it read. Save() and
 * Retry() hand a full list of changes to SaveAll(), which runs Write() and then either clears the
 * pending list or replaces it with that list. Write() locates, locks, reads, merges, keeps aside
 * what the write would lose, and writes. Each readable read is remembered without its bytes for
 * LastRead(), and flags keep some messages to one per store.
 */
#include "model/namefile/store.h"

#include <QCryptographicHash>
#include <QStringList>

#include "model/namefile/disk.h"
#include "model/namefile/keep.h"
#include "model/namefile/lock.h"
#include "model/namefile/notice.h"
#include "model/namefile/replace.h"
#include "model/namefile/write.h"

namespace {

// Only the first case that holds is used: an unreadable file gets the first sentence, an unparsed
// one the second. Otherwise each loss found is joined with "; ". For example, skipped 2 with
// inexact bytes gives "2 record(s) could not be read and are left out of it; bytes that are not
// UTF-8 …".
QString WhyKept(const QString& file, const QString& copy, const NameFileContents& contents)
{
    if (!contents.readable)
        return QStringLiteral("The port-name file %1 could not be read (%2); it is moved to %3 as it is, "
                              "and a new %1 is written.")
            .arg(file, contents.readError, copy);
    if (!contents.parsed)
        return QStringLiteral("The port-name file %1 is damaged or of another version; it is kept as it was "
                              "in %2, and a new %1 is written.")
            .arg(file, copy);
    QStringList changes;
    if (contents.skipped > 0)
        changes << QStringLiteral("%1 record(s) could not be read and are left out of it")
                       .arg(contents.skipped);
    if (contents.unread)
        changes << QStringLiteral("text outside its records (such as a second file appended, a mistyped tag "
                                  "or a record after its end) is left out of it");
    if (!contents.exact)
        changes << QStringLiteral("bytes that are not UTF-8 are read as Latin-1 and written in UTF-8");
    return QStringLiteral("The port-name file %1 changes as it is saved: %2. The file as it was is kept in %3.")
        .arg(file, changes.join(QStringLiteral("; ")), copy);
}

} // namespace

NameFileStore::NameFileStore(const QString& fileName) : m_fileName(fileName) {}

QList<NameFileRecord> NameFileStore::Records()
{
    // These stay default when the file cannot be located or read, so the result is then the
    // pending changes applied to no records.
    NameFileContents contents;
    NameFilePlace place;
    QString error;
    if (LocateNameFile(m_fileName, place, error)) {
        // Waits for a save under way, which may be rewriting the file in
        // place; one that does not end in time is read past.
        NameFileLock lock;
        // The result of Take is not checked here.
        lock.Take(place.path, kNameFileLockWaitMs, error);
        TellUnlocked(lock.Unlocked());
        // Only the holder settles a rewrite cut short: one under way may
        // look the same.
        if (ReadNameFileContents(place, contents, error, lock.Held()))
            Remember(contents);
    }
    // The changes go onto a copy, in the order they failed, so the remembered contents keep the
    // file's own records.
    QList<NameFileRecord> records = contents.records;
    for (const NameChange& change : m_pending)
        ApplyNameChange(records, change);
    return records;
}

bool NameFileStore::Save(const NameChange& change)
{
    // The new change is applied after every pending one.
    QList<NameChange> changes = m_pending;
    changes.append(change);
    return SaveAll(changes);
}

bool NameFileStore::Retry()
{
    // With nothing pending, the file is neither locked nor touched.
    return m_pending.isEmpty() || SaveAll(m_pending);
}

bool NameFileStore::SaveAll(const QList<NameChange>& changes)
{
    QString error;
    QString kept;
    const bool written = Write(changes, error, kept);
    // Told once the lock is let go: whatever the telling runs meanwhile may
    // save again.
    if (!kept.isEmpty())
        TellOfNameFile(kept, true);
    if (written) {
        m_pending.clear();
        return true;
    }
    // The list tried already held the old pending changes, so replacing rather than appending
    // neither loses nor doubles any of them.
    m_pending = changes;
    m_lastError = error;
    TellFailure(error);
    return false;
}

bool NameFileStore::Write(const QList<NameChange>& changes, QString& error, QString& kept)
{
    NameFilePlace place;
    if (!LocateNameFile(m_fileName, place, error))
        return false;

    // Ending, the wait for another program's lock is waited out once: the
    // end stays prompt however many views save after it.
    NameFileLock lock;
    // The wait drops to 0 only while ending, and only after a take has already timed out during
    // the ending.
    if (!lock.Take(place.path, m_lockWaitedOut && NameFileEnding() ? 0 : kNameFileLockWaitMs, error, true)) {
        // This is set only by a timeout while ending, and nothing here clears it again.
        m_lockWaitedOut = m_lockWaitedOut || (lock.TimedOut() && NameFileEnding());
        return false;
    }
    TellUnlocked(lock.Unlocked());
    // Without a lock another program's save may be under way.
    if (lock.Held())
        RemoveUnfinishedSaves(place.path);

    NameFileContents contents;
    if (!ReadNameFileContents(place, contents, error, true))
        return false;
    // This is remembered even when the merge changes nothing, so LastRead() follows the latest
    // read.
    Remember(contents);

    QList<NameFileRecord> records = contents.records;
    bool changed = false;
    for (const NameChange& change : changes)
        changed = ApplyNameChange(records, change) || changed;
    // Nothing changed means no copy is kept and nothing is written. It still counts as success, so
    // SaveAll() clears the pending list.
    if (!changed)
        return true;

    // The copy is made before the write. If it fails, the save stops with the file untouched.
    if (!KeepWhatWouldBeLost(place, contents, error, kept))
        return false;

    if (!WriteNameFileBytes(place.path, contents, NameFileBytes(records), error))
        return false;
    // m_lastRead is null after an unreadable read. Otherwise it takes the merged records, so it
    // matches the bytes just written.
    if (m_lastRead)
        m_lastRead->records = records;
    return true;
}

void NameFileStore::Remember(const NameFileContents& contents)
{
    if (!contents.readable) {
        m_lastRead.reset();
        return;
    }
    m_lastRead = contents;
    // The records and flags are kept and the file's bytes are not.
    m_lastRead->bytes.clear();
}

bool NameFileStore::KeepWhatWouldBeLost(const NameFilePlace& place, NameFileContents& contents, QString& error,
                                        QString& told)
{
    if (!WouldLoseSomething(contents))
        return true;
    const QByteArray hash = QCryptographicHash::hash(contents.bytes, QCryptographicHash::Sha1);
    // Skipping by hash applies only to readable contents, so an unreadable file is moved aside on
    // each attempt.
    if (contents.readable && m_kept.contains(hash))
        return true;
    QByteArray kept;
    QString reason;
    if (!KeepNameFileAside(place.path, contents, kept, reason)) {
        error = QStringLiteral("the file as it was could not be kept beside it (%1)").arg(reason);
        return false;
    }
    // Through a link, the real file's path is shown; otherwise the name as given.
    const QString file = place.link ? ShownPath(place.path) : ShownName(m_fileName);
    told = WhyKept(file, ShownPath(kept), contents);
    if (contents.readable) {
        m_kept.insert(hash);
    } else {
        // Moved: the write makes a new file.
        contents = NameFileContents();
    }
    return true;
}

void NameFileStore::TellFailure(const QString& error)
{
    // Ending, nothing is saved later: the end deals with what waits and
    // says so itself.
    if (NameFileEnding()) {
        // While ending, the second argument is always false. Otherwise it is true only for this
        // store's first failure.
        TellOfNameFile(QStringLiteral("Port names could not be saved to %1: %2.").arg(ShownName(m_fileName), error),
                       false);
        return;
    }
    TellOfNameFile(QStringLiteral("Port names could not be saved to %1: %2. They are kept while the program "
                                  "runs and saved again when the next view closes.")
                       .arg(ShownName(m_fileName), error),
                   !m_failureTold);
    m_failureTold = true;
}

void NameFileStore::TellUnlocked(const QString& why)
{
    // An empty reason means the lock worked.
    if (why.isEmpty() || m_unlockedTold)
        return;
    m_unlockedTold = true;
    TellOfNameFile(QStringLiteral("Port names are saved to %1 without a lock: %2. Another program saving to that "
                                  "folder at the same moment could overwrite these names.")
                       .arg(ShownName(m_fileName), why),
                   true);
}
