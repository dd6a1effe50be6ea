// One writer at a time for the port-name file: a lock on a companion file
// beside it ("config.dat.lock"), held from the read through the merge to
// the replace. The system's file lock goes with its holder, so a lock of a
// program that ended or was killed is free at once; the lock file itself
// stays, as removing it would let two programs lock two different files.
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
    // another holder has it. Where no lock file can be made (a folder the
    // user cannot write) the file itself is locked. False, with the reason,
    // when the wait runs out or the system refuses.
    bool Take(const QByteArray& path, int waitMs, QString& error);

private:
    int m_fd = -1;
};

// How long a save waits for another program's save.
constexpr int kNameFileLockWaitMs = 5000;
