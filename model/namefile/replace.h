// Putting the port-name file's new bytes on disk.
//
// Through a new file beside it ("config.dat.saving-XXXXXX") that replaces
// it only once complete and synced with its folder, so a failure at any
// step leaves the old file as it was. The new file takes the old one's
// mode, group and ACL, and its owner when the program runs as root; a file
// new to the folder gets the rights any program's new file gets there
// (0666 under the umask or the folder's default ACL). Where no
// new file can be made (a folder the user cannot write), or it could not
// be owned as the old one (another member's file in a shared folder), or
// the file has other hard links, the file is rewritten in place through a
// journal after its end (journal.h): a kill or a power cut at any byte
// leaves the whole old or the whole new file for the next read, and a
// write that fails puts the old bytes back.
#pragma once

#include <QByteArray>
#include <QString>

#include "model/namefile/read.h"

// `old` is the file as read under the lock (not existing: a new file).
bool WriteNameFileBytes(const QByteArray& path, const NameFileContents& old, const QByteArray& bytes,
                        QString& error);

// Removes new files of saves that never finished (killed, power cut). Only
// called under the lock, when no save of a program that locks is under
// way; a save holds a lock on its new file until it is renamed, and one
// that cannot be locked stays.
void RemoveUnfinishedSaves(const QByteArray& path);
