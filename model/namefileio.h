// Reading and writing the port-name file as a whole. The file is handled
// as bytes (UTF-8): a version string ends in the unit's CR, which a
// text-mode read would drop, so no record would match again.
#pragma once

#include <QList>
#include <QString>

#include "model/namefilerecord.h"

// The records of the file in file order; empty when the file is missing,
// cannot be read or is not version "1.1". When readable is given it is set
// false for a file that exists but cannot be read, which must then not be
// overwritten.
QList<NameFileRecord> ReadNameFile(const QString& fileName, bool* readable = nullptr);

// Rewrites the whole file through a temporary file that replaces the old
// one only when complete, so a failed write keeps the old names. False when
// the file could not be written.
bool WriteNameFile(const QString& fileName, const QList<NameFileRecord>& records);
