// The port-name file over one run of the control program, for the views
// and the program's end: one store per file name (store.h) keeps what no
// save could write yet. Once the program ends, nothing is saved later: the
// end retries or drops what waits (the user's own end, with a box) or puts
// it in a file of its own (an end on a signal), and what the user must hear
// is left in notes that the next start shows (notes.h).
#pragma once

#include <QList>
#include <QString>

#include "model/namefile/changes.h"
#include "model/namefile/notice.h"
#include "model/namefile/record.h"

// The records of the file with this run's unsaved changes on top.
QList<NameFileRecord> ReadNamesOfSession(const QString& fileName);

// Writes the file with the unsaved changes and this one; true when written
// (or when nothing needed writing).
bool SaveNameChange(const QString& fileName, const NameChange& change);

// A view's entry: stores the names it changed since it loaded them
// (ApplyNameChange over what the file holds now). False when they could not
// be written.
bool SaveChangedNames(const QString& fileName, const NameFileRecord& loaded, const NameFileRecord& current);

// ---- the end of the program (BeginNameFileEnd in notice.h) ----

// True when changes of saves that failed wait for the file, with the
// system's reason of the last failure in `reason`.
bool NamesWaiting(const QString& fileName, QString* reason = nullptr);

// Writes the waiting changes now: true when none wait any more (also when
// none waited), otherwise false with the system's reason in `reason`.
bool RetryPendingNames(const QString& fileName, QString* reason = nullptr);

// Forgets the waiting changes: the user ends without them.
void DropPendingNames(const QString& fileName);

// The end's last step for the file: the file a save of the names still
// waiting would have written (the records as last read, with them merged)
// goes to a file of its own beside it or in the user's data folder, and
// they are dropped; that file and what this end kept aside
// are left in notes for the next start (TakeNameFileNotes). Returns that
// file; empty when nothing waited or it could not be written (then the
// names go to standard error).
QString FinishNameFileEnd(const QString& fileName);
