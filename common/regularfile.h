// Reading a file that may be anything a folder can hold.
#pragma once

#include <QByteArray>
#include <QString>

// The whole contents of path when it names a regular file (after symbolic
// links) that can be read; false for anything else: missing, unreadable, a
// directory, a named pipe, a device or a socket. Neither the open nor a read
// waits for a writer or for a device.
bool ReadRegularFile(const QString& path, QByteArray& contents);
