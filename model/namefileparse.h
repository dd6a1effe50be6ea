// Parsing of the port-name file's text, in one pass over its tags.
#pragma once

#include <QList>
#include <QString>

#include "model/namefilerecord.h"

// Checks the header (version "1.1") and appends every record that parses,
// in file order; a rejected record is skipped. False when the namefile
// element, its header or the right version is missing.
bool ParseNameFile(const QString& text, QList<NameFileRecord>& records);
// The same; `skipped` (when given) counts the record elements rejected.
bool ParseNameFile(const QString& text, QList<NameFileRecord>& records, int* skipped);

// Fills the record from the content of one record element. Rejects a
// record that misses an element, or whose counts or address are not
// numbers, or whose counts lie outside 0..255. Names missing from a section
// get the default name of the record's product line.
bool ParseNameRecord(const QString& text, NameFileRecord& record);
