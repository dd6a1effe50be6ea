// Files the control program leaves of its own for the port-name file when
// it ends: the names a save could not write, and notes the next start of
// the same user shows once. Each goes beside the port-name file
// ("config.dat" + a suffix) or, when that folder cannot be written or the
// name there is not the user's own file (ownfile.h), in the user's data
// folder (QStandardPaths::AppDataLocation).
#pragma once

#include <QByteArray>
#include <QString>

#include <sys/types.h>

#include "model/namefile/copyrights.h"

// Writes the bytes to a new file "<file>.<stem>-<date>-<n>" (the first n
// not taken; an existing file or link is never written over), synced to
// disk, with the mode of `rights` under the kernel's umask or the folder's
// default ACL, or with the port-name file's ACL where it has one
// (copyrights.h). The path written, or empty with the reasons of both
// places in `error`.
QString WriteApartFromNameFile(const QString& fileName, const QString& stem, const QByteArray& bytes,
                               const CopyRights& rights, QString* error = nullptr);

// Adds a note (a paragraph of text) for the user's next start to
// "<file>.end-notes-<user ID>", a file only the user may read. The path
// written, or empty with the reasons in `error`.
QString LeaveNameFileNote(const QString& fileName, const QString& text, QString* error = nullptr);

// The user's notes left for this start, beside the file and in the user's
// data folder (also under the earlier name "<file>.end-notes" when that is
// the user's own file), which are removed so that each shows once; empty
// when there are none. Other users' notes stay for them. A notes file
// longer than a box shows whole (1.5 KiB) shows its newest notes and is
// kept aside whole, said with them. A
// notes file that cannot be removed is said on standard error (it then
// shows again at the next start rather than be lost).
QString TakeNameFileNotes(const QString& fileName);
