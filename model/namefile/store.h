// The port-name file of one name over one run of the control program: the
// changes that wait to be saved, the contents already kept aside, and the
// save, which reads top to bottom in Write(): find the file (through a
// link), lock, read, merge, keep aside what the write would lose, write;
// then SaveAll() tells, and keeps the changes of a failure for the next
// save.
//
// - Before a save would drop or change something the file holds (it exists
//   but could not be read, did not parse, had records skipped, text outside
//   its records or bytes that are not UTF-8), the file as it was is kept
//   beside it, once per content and run, and the user is told, naming both
//   files.
// - A save that fails says why on standard error, each time, and tells the
//   user once per run and file; its changes stay in memory, are seen by
//   later reads, and go with the next save that works. Once the program is
//   ending (notice.h) it says only that it failed: the end retries, drops
//   or puts apart what waits (session.h).
//
// The pieces of the folder, in the order a save uses them: place.h (the
// file behind a link), lock.h, read.h (bytes; encoding.h, parse.h with
// tagindex.h), changes.h and match.h (the merge), keep.h, write.h (the
// bytes of the records), replace.h (on disk; journal.h in place, and a
// rewrite cut short settled by the read), notice.h (telling); disk.h
// holds the small system steps they share. session.h keeps one store per
// file for the program, notes.h what its end leaves for the next start.
#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include "model/namefile/changes.h"
#include "model/namefile/place.h"
#include "model/namefile/read.h"
#include "model/namefile/record.h"

class NameFileStore {
public:
    explicit NameFileStore(const QString& fileName = QString());

    // The records of the file with the changes that wait on top.
    QList<NameFileRecord> Records();

    // Saves the changes that wait and this one; true when written (or when
    // nothing needed writing).
    bool Save(const NameChange& change);

    // Changes of saves that failed, oldest first, and the system's reason
    // of the last failure.
    const QList<NameChange>& Pending() const { return m_pending; }
    const QString& LastError() const { return m_lastError; }

    // Saves what waits now; true when nothing waits any more.
    bool Retry();

    // Forgets what waits: the user ends without it.
    void DropPending() { m_pending.clear(); }

    // The file as this run last read or wrote it; null when it could not
    // be read in this run. A save that fails still knows what it would
    // have written: these records with what waits on top.
    const NameFileContents* LastRead() const { return m_lastRead ? &*m_lastRead : nullptr; }

private:
    bool SaveAll(const QList<NameChange>& changes);
    // `kept` says what was kept aside, for the user.
    bool Write(const QList<NameChange>& changes, QString& error, QString& kept);
    bool KeepWhatWouldBeLost(const NameFilePlace& place, NameFileContents& contents, QString& error,
                             QString& told);
    void TellFailure(const QString& error);
    // Once per run: the file system gives no locks here (`why`).
    void TellUnlocked(const QString& why);
    void Remember(const NameFileContents& contents);

    QString m_fileName;
    QList<NameChange> m_pending;
    std::optional<NameFileContents> m_lastRead;
    QString m_lastError;
    // Contents already kept beside the file in this run (hash of the bytes).
    QSet<QByteArray> m_kept;
    // The user heard of a failed save of this file (standard error has
    // every one).
    bool m_failureTold = false;
    // The end waited the whole time for another program's lock once.
    bool m_lockWaitedOut = false;
    bool m_unlockedTold = false;
};
