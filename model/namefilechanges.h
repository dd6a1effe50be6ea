// Safe use of the port-name file by several views: a view stores only the
// names it changed, and a switch whose version string would break the
// file's tags keeps no names in it.
#pragma once

#include <QString>

#include "model/namefilerecord.h"

// True when the text holds an opening or closing tag of the port-name file
// ("<record>", "</namefile>", ...): written into the file it would end or
// open an element early and make the file unreadable.
bool HoldsNameFileTag(const QString& text);

// Brings the file up to the names of `current` that differ from `loaded`
// (the same switch's names as they were when the view loaded them), over
// the record as it stands in the file now, so that another view's renames
// of other ports survive. A switch whose record is missing gets its whole
// record, and so does one whose version string, counts or address changed
// since loading. Nothing changed and a record present: the file stays as it
// is. False when the file could not be read or written.
bool SaveChangedNames(const QString& fileName, const NameFileRecord& loaded, const NameFileRecord& current);
