// Small pieces of file-system work the port-name file's save is made of.
// Paths are the system's bytes.
#pragma once

#include <QByteArray>
#include <QString>

// The system's own words for an error number.
QString SystemReason(int error);

// The folder that holds the path ("." for a bare name).
QByteArray FolderOf(const QByteArray& path);

// Writes every byte at the file's current offset; the error number, or 0.
int WriteAll(int fd, const QByteArray& bytes);

// Makes the folder's entries durable (a new or renamed name in it); the
// error number, or 0.
int SyncFolder(const QByteArray& folder);

// The path or file name as the user reads it in a message.
QString ShownPath(const QByteArray& path);
QString ShownName(const QString& fileName);
