// One writer at a time for the port-name file, held from the read through
// the merge to the replace: a lock on a companion file beside it
// ("config.dat.lock"), and a lock on the file itself, which is all there is
// where no lock file can be made (a folder the user cannot write, where the
// file is rewritten in place) or the one there cannot be used (another
// member's of a shared folder, made before its rights followed the file's;
// or anything but a regular file under its name, which is never opened for
// long, locked or removed). Every holder locks the file itself, so either
// lock keeps the others out; a save makes the file first (empty, as any
// new file) where there is none yet, so that also the first saves of a
// folder wait for each other. The system's file locks go with their
// holder, so the lock of a program that ended or was killed is free at
// once, whatever file it left. The holder removes the lock file as it lets
// go; a taker checks that what it locked is still the file under the name
// (not one removed or replaced meanwhile), else it locks again.
//
// The lock file is made with the rights of the port-name file, so that
// whoever may write that file may open its lock for writing too: some file
// systems (NFS) lock a file only through a descriptor open for writing, so
// each lock is opened for writing wherever it can be. Where the file
// system gives no locks at all, the save goes on without them, as it did
// before there was a lock, and Unlocked() says why.
#pragma once

#include <QByteArray>
#include <QString>

class NameFileLock {
public:
    NameFileLock() = default;
    ~NameFileLock();
    NameFileLock(const NameFileLock&) = delete;
    NameFileLock& operator=(const NameFileLock&) = delete;

    // Takes the lock for the file at `path`, waiting up to waitMs while
    // another holder has it; `makeFile` (a save about to write it) makes
    // the file when it is missing. False, with the reason, when the wait
    // runs out or the system refuses, and for a save where nothing can be
    // locked: no lock file can be used and the file cannot be made. True
    // without a lock (Held() false) where the file system gives none
    // (Unlocked()), or where the file is there but this user cannot open
    // it, or it is no regular file (the read then says what it is), or a
    // read finds no file.
    bool Take(const QByteArray& path, int waitMs, QString& error, bool makeFile = false);

    // A lock is held: no other program's save is under way (on this file
    // system, among programs that lock).
    bool Held() const { return m_lockFd >= 0 || m_fileFd >= 0; }

    // The last Take ran out of time (another holder kept it).
    bool TimedOut() const { return m_timedOut; }

    // Why the last Take went on without a lock (the file system gives none
    // here); empty when it holds one or none could be made.
    const QString& Unlocked() const { return m_unlocked; }

private:
    void Release();

    int m_lockFd = -1;
    QByteArray m_lockPath; // the lock file held, removed when let go
    int m_fileFd = -1;
    bool m_timedOut = false;
    QString m_unlocked;
};

// How long a save waits for another program's save.
constexpr int kNameFileLockWaitMs = 5000;
