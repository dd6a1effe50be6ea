// The port-name file over one run of the control program: no name is lost
// to a file that cannot be read or written.
//
// - Before a save would drop something the file holds (it exists but could
//   not be read, did not parse, or had records skipped), the file as it was
//   is kept beside it under a name of its own ("config.dat.unreadable-
//   <date>-<n>", never an earlier one), once per content and run, and the
//   user is told, naming both files.
// - A save that fails says why on standard error, each time, and tells the
//   user once per run; its changes stay in memory, are seen by later reads,
//   and go with the next save that works.
// - Once the program ends, nothing is saved later: the end retries or drops
//   what waits (the user's own end, with a box) or puts it in a file of its
//   own (an end on a signal), and what the user must hear is left in notes
//   that the next start shows (namefilenotes.h).
#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "model/namefilechanges.h"
#include "model/namefilerecord.h"

// The records of the file with this run's unsaved changes on top.
QList<NameFileRecord> ReadNamesOfSession(const QString& fileName);

// Writes the file with the unsaved changes and this one; true when written
// (or when nothing needed writing).
bool SaveNameChange(const QString& fileName, const NameChange& change);

// Receives what the user must hear of (a kept file, the first failed save),
// besides standard error, where every such text goes. None by default.
void SetNameFileNotice(std::function<void(const QString& text)> notice);

// ---- the end of the program ----

// True when changes of saves that failed wait for the file, with the
// system's reason of the last failure in `reason`.
bool NamesWaiting(const QString& fileName, QString* reason = nullptr);

// Writes the waiting changes now: true when none wait any more (also when
// none waited), otherwise false with the system's reason in `reason`.
bool RetryPendingNames(const QString& fileName, QString* reason = nullptr);

// Forgets the waiting changes: the user ends without them.
void DropPendingNames(const QString& fileName);

// The program is ending; stays so for the rest of the run. From now on a
// failed save says only that it failed, never that it is saved later, and
// what the user must hear of the file (a kept copy) is gathered for the
// next start instead of going to the notice.
void BeginNameFileEnd();

// The end's last step for the file: the names still waiting are written
// whole, as a port-name file, to a file of their own beside it or in the
// user's data folder, and dropped; that file and what this end kept aside
// are left in notes for the next start (TakeNameFileNotes). Returns that
// file; empty when nothing waited or it could not be written (then the
// names go to standard error).
QString FinishNameFileEnd(const QString& fileName);
