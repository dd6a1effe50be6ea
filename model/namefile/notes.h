// Files the control program leaves of its own for the port-name file when
// it ends: the names a save could not write, and notes the next start shows
// once. Each goes beside the port-name file ("config.dat" + a suffix) or,
// when that folder cannot be written, in the user's data folder
// (QStandardPaths::AppDataLocation).
#pragma once

#include <QByteArray>
#include <QString>

// Writes the bytes to a new file "<file>.<stem>-<date>-<n>" (the first n
// not taken; an existing file is never written over), synced to disk.
// The path written, or empty with the reasons of both places in `error`.
QString WriteApartFromNameFile(const QString& fileName, const QString& stem, const QByteArray& bytes,
                               QString* error = nullptr);

// Adds a note (a paragraph of text) for the next start to "<file>.end-notes".
// The path written, or empty with the reasons in `error`.
QString LeaveNameFileNote(const QString& fileName, const QString& text, QString* error = nullptr);

// The notes left for this start, beside the file and in the user's data
// folder, which are removed so that each shows once; empty when there are
// none. A notes file that cannot be removed is said on standard error (it
// then shows again at the next start rather than be lost).
QString TakeNameFileNotes(const QString& fileName);
