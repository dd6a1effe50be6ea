// Reading the port-name file whole: its bytes, what they decode to and
// what the parser made of them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

#include "model/namefile/place.h"
#include "model/namefile/record.h"

struct NameFileContents {
    bool exists = false;
    // False for the user's own regular file that its permissions keep
    // from reading: it is moved aside as it is (if it is still the file
    // read: `device`, `inode`) before a save writes a new one. Anything
    // else there that cannot be read (another user's file, a folder, a
    // socket) fails the read instead, and stays.
    bool readable = true;
    QString readError; // why not, in the system's words
    QByteArray bytes;  // the file as read
    // What the file was when read, for writing it back as it was owned.
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    nlink_t links = 0;
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray acl; // its access ACL as the system keeps it; empty: none
    // Every byte was UTF-8: written back, the text stays the same bytes.
    bool exact = true;
    bool parsed = false; // the right version, whatever the records
    int skipped = 0;     // record elements that did not parse
    bool unread = false; // text the records do not carry
    QList<NameFileRecord> records;
};

// The extended attribute that holds a file's access ACL.
extern const char kAccessAcl[];

// Reads the file at the place. Only a regular file is opened, never
// through a link and without waiting on it. False, with the reason, when
// the file cannot be read for a cause that says nothing of the file (too
// many open files, a stale or failing disk), when it is no regular file
// (a folder, a pipe, a socket, a device), when it is another user's that
// this one may not read, or when a link's target cannot be read: a save
// must then fail and move nothing.
//
// A rewrite in place that a kill or power cut cut short is read as the
// whole old or the whole new file (journal.h); `underLock` (the caller
// holds the file's lock, or saves where there is none) settles it on disk
// too, where this user may write the file.
bool ReadNameFileContents(const NameFilePlace& place, NameFileContents& contents, QString& error,
                          bool underLock = false);

// True when writing the records back would drop or change something the
// file holds.
bool WouldLoseSomething(const NameFileContents& contents);
