// Reading and writing the port-name file as a whole. The file is handled
// as bytes (UTF-8): a version string ends in the unit's CR, which a
// text-mode read would drop, so no record would match again.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "model/namefilerecord.h"

// What one read of the file found.
struct NameFileContents {
    bool exists = false;
    bool readable = true;     // false: it exists but could not be read
    QString readError;        // the system's reason when not readable
    QByteArray bytes;         // the file as read
    bool parsed = false;      // the right version, whatever the records
    int skipped = 0;          // record elements that did not parse
    QList<NameFileRecord> records;
};

// Reads and parses the file in one go.
NameFileContents ReadNameFileContents(const QString& fileName);

// The records of the file in file order; empty when the file is missing,
// cannot be read or is not version "1.1". When readable is given it is set
// false for a file that exists but cannot be read, which must then not be
// overwritten.
QList<NameFileRecord> ReadNameFile(const QString& fileName, bool* readable = nullptr);

// Rewrites the whole file through a new file beside it that replaces the
// old one only when complete and on disk, so a failed write keeps the old names. False when
// the file could not be written, with the system's reason in `error`.
bool WriteNameFile(const QString& fileName, const QList<NameFileRecord>& records, QString* error = nullptr);
