// One writer at a time for the port-name file, held from the read through
// the merge to the replace: a lock on a companion file beside it
// ("config.dat.lock"), and a lock on the file itself, which is all there is
// where no lock file can be made (a folder the user cannot write, where the
// file is rewritten in place). The system's file locks go with their
// holder, so the lock of a program that ended or was killed is free at
// once, whatever file it left. The holder removes the lock file as it lets
// go; a taker checks that what it locked is still the file under the name
// (not one removed or replaced meanwhile), else it locks again.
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
    // another holder has it. False, with the reason, when the wait runs out
    // or the system refuses.
    bool Take(const QByteArray& path, int waitMs, QString& error);

    // The last Take ran out of time (another holder kept it).
    bool TimedOut() const { return m_timedOut; }

private:
    void Release();

    int m_lockFd = -1;
    QByteArray m_lockPath; // the lock file held, removed when let go
    int m_fileFd = -1;
    bool m_timedOut = false;
};

// How long a save waits for another program's save.
constexpr int kNameFileLockWaitMs = 5000;
