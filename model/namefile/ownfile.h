// The files the program's end leaves for one user (notes.h) sit in folders
// other users may write: a name there may be a symbolic link to a file of
// the user's, a hard link to one, or another user's file. Such a file is
// never opened, shown or removed: only a regular file owned by this user
// and known by this one name is. The port-name file that the user's own
// rights keep from reading is moved aside the same way (keep.h).
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

// Opens the user's own file at the path for the flags (O_RDONLY, or
// O_WRONLY | O_APPEND), never through a link; with `create`, a file that is
// not there is made (never over one that appeared meanwhile) with the mode
// under the kernel's umask or the folder's default ACL. The descriptor,
// with what it opened in `info` and `made` set when this call made it; -1
// with the reason in `error`, and `missing` set when there was no file and
// none was made.
int OpenOwnFile(const QByteArray& path, int flags, bool create, mode_t mode, struct stat& info, QString& error,
                bool* missing = nullptr, bool* made = nullptr);

// Removes the name when it still names the file opened (`info`); the
// error number, or 0.
int RemoveOwnFile(const QByteArray& path, const struct stat& info);

// Moves the file opened (`info`) to the first free "<path><infix><n>";
// false with the reason when it cannot, `moved` names where it went.
bool MoveOwnFileAside(const QByteArray& path, const struct stat& info, const QByteArray& infix,
                      QByteArray& moved, QString& error);
