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
