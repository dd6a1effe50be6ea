// Keeping the port-name file as it was beside it, under a name of its own
// ("config.dat.unreadable-<date>-<n>", never one already there), on disk
// with its folder before anything replaces the file.
#pragma once

#include <QByteArray>
#include <QString>

#include "model/namefile/read.h"

// A copy of the bytes read, with the file's rights (copyrights.h), or, for
// the user's own file that could not be read, the file itself moved while
// it is still the file read. `keptPath` names the copy.
bool KeepNameFileAside(const QByteArray& path, const NameFileContents& contents, QByteArray& keptPath,
                       QString& error);
