// The port-name file read or written whole, outside any run's session:
// for tools and tests. A write takes the file's lock and keeps its link,
// owner and group as a save does.
#pragma once

#include <QList>
#include <QString>

#include "model/namefile/record.h"

// The records of the file in file order; empty when the file is missing,
// cannot be read or is not version "1.1". When readable is given it is set
// false for a file that exists but cannot be read, which must then not be
// overwritten.
QList<NameFileRecord> ReadNameFile(const QString& fileName, bool* readable = nullptr);

// Rewrites the whole file; false when it could not be written, with the
// system's reason in `error`.
bool WriteNameFile(const QString& fileName, const QList<NameFileRecord>& records, QString* error = nullptr);
