// Safe use of the port-name file by several views: a view stores only the
// names it changed, and a switch whose version string would break the
// file's tags keeps no names in it.
#pragma once

#include <QString>

#include <QList>

#include "model/namefile/record.h"

// True when the text holds an opening or closing tag of the port-name file
// ("<record>", "</namefile>", ...): written into the file it would end or
// open an element early and make the file unreadable.
bool HoldsNameFileTag(const QString& text);

// One view's names to store: `current` over `loaded` (the same switch's
// names as they were when the view loaded them), or, when `whole`, the
// switch's whole record; or, when `setup`, the record a view stores when it
// found none of its switch, which is added only while there still is none.
struct NameChange {
    NameFileRecord loaded;
    NameFileRecord current;
    bool whole = false;
    bool setup = false;
};

// Brings the records up to the change. A set-up record never goes over a
// record of its switch that is there (another program may have stored the
// user's names meanwhile). A whole record replaces every record
// of the same model and address, or is appended. Otherwise only the names
// of `current` that differ from `loaded` are set, over the record as it
// stands now, so that another view's renames of other ports survive; a
// switch whose record is missing gets its whole record, and so does one
// whose version string, counts or address changed since loading. False
// when the records needed no change.
bool ApplyNameChange(QList<NameFileRecord>& records, const NameChange& change);
