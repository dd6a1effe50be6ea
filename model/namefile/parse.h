// Parsing of the port-name file's text, in one pass over its tags.
#pragma once

#include <QList>
#include <QString>

#include "model/namefile/record.h"

// What the parser made of a file's text.
struct ParsedNameFile {
    // The namefile element with a header of version "1.1" was found.
    bool parsed = false;
    // Every record element that parsed, in file order.
    QList<NameFileRecord> records;
    // Record elements rejected.
    int skipped = 0;
    // The text holds more than the records carry: something other than
    // white space outside the header and the record elements entered, or
    // record tags never reached (another file appended after the end, a
    // mistyped tag, a name that closes the file early). A save would drop
    // it.
    bool unread = false;
};

ParsedNameFile ParseNameFileText(const QString& text);

// Checks the header (version "1.1") and appends every record that parses,
// in file order; a rejected record is skipped. False when the namefile
// element, its header or the right version is missing.
bool ParseNameFile(const QString& text, QList<NameFileRecord>& records);

// Fills the record from the content of one record element. Rejects a
// record that misses an element, or whose counts or address are not
// numbers, or whose counts lie outside 0..255. Names missing from a section
// get the default name of the record's product line.
bool ParseNameRecord(const QString& text, NameFileRecord& record);
