// Members A, B, C and D of one group that shares a working folder, as a
// test running as root sets them up: the folder belongs to the group, is
// setgid and writable by it (2775); each member has a home of its own
// (HOME and the XDG folders point there), and a program runs as any
// member, at the umask given, in the shared folder.
//
// A is user 65534, a user the system names ("nobody" on Debian); B, C and
// D are user numbers the system has no name for. Each has a primary group
// of its own and the shared group as its only other one, so none passes a
// check as another. Only root can set this up: Possible() says whether
// this test can.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <sys/types.h>

#include "tests/common/ordinary_user.h"

class SharedMembers {
public:
    enum Member { A, B, C, D };

    static bool Possible();

    // Makes the folders and copies the programs (by their paths) where
    // every member reaches them; Error() then says what failed, if anything.
    explicit SharedMembers(const QStringList& programs);

    const QString& Error() const { return m_error; }
    QString Folder() const;
    QString Home(Member member) const;
    uid_t Uid(Member member) const;
    gid_t Group() const;
    // The user's name as the system knows it; empty when it has none.
    QString Name(Member member) const;

    // Starts the program (one given to the constructor, or a system
    // program) as the member at the umask, in the shared folder.
    void Start(QProcess& process, Member member, mode_t umask, const QString& program,
               const QStringList& arguments) const;

    // Runs it to its end: what it wrote on standard output and error, or
    // "<no end>" when it did not end within the time.
    QString Run(Member member, mode_t umask, const QString& program, const QStringList& arguments,
                int waitMs = 60000) const;

private:
    QTemporaryDir m_base;
    OrdinaryUser m_copies;
    QString m_error;
};
