// Small pieces of file-system work the port-name file's save is made of.
// Paths are the system's bytes.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <sys/types.h>

#include "model/namefile/copyrights.h"

// The system's own words for an error number.
QString SystemReason(int error);

// The folder that holds the path ("." for a bare name).
QByteArray FolderOf(const QByteArray& path);

// Opens a file (never through a link, never a terminal, without waiting)
// to lock it: for writing where the user may, as some file systems (NFS)
// lock only through a descriptor open for writing, else for reading.
int OpenToLock(const QByteArray& path, bool& writable);

// True when the descriptor is still the file under the name (not one
// removed or replaced meanwhile).
bool StillNamed(int fd, const QByteArray& name);

// What stands under a name that is no regular file, as the user reads it
// ("folder", "named pipe", "socket", ...).
QString EntryKind(mode_t mode);

// Writes every byte at the file's current offset; the error number, or 0.
int WriteAll(int fd, const QByteArray& bytes);

// Makes the folder's entries durable (a new or renamed name in it); the
// error number, or 0.
int SyncFolder(const QByteArray& folder);

// Puts something under the name "<stem><n>", n the first number from 1
// whose name is free, and syncs the folder: `put` makes it there and
// answers an error number, EEXIST when the name was taken meanwhile (the
// next is tried). False, with the system's reason, when it cannot be put;
// `placed` names it.
bool PutUnderFreeName(const QByteArray& stem, const std::function<int(const QByteArray& name)>& put,
                      QByteArray& placed, QString& error);

// Writes the bytes to a new file under the first free "<stem><n>" (a file
// there is never written over), on disk with its folder; a copy of the
// port-name file, with its rights (copyrights.h): its mode and, where the
// user may give it that, its group (else the group gets nothing), or its
// ACL.
bool WriteNumberedFile(const QByteArray& stem, const QByteArray& bytes, const CopyRights& rights,
                       QByteArray& written, QString& error);

// The same for a file any program could make there: the mode under the
// kernel's umask or the folder's default ACL, the group the folder gives;
// where the port-name file has an ACL, that instead.
bool MakeNumberedFile(const QByteArray& stem, const QByteArray& bytes, const CopyRights& rights, QByteArray& made,
                      QString& error);

// The path or file name as the user reads it in a message.
QString ShownPath(const QByteArray& path);
QString ShownName(const QString& fileName);

// The user as the system names it ("user 1001" when it has no name).
QString UserName(uid_t user);
