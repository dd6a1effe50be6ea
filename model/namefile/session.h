// The port-name file over one run of the control program, for the views:
// one store per file name (store.h) keeps what no save could write yet.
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
