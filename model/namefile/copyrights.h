// Who may read a copy of the port-name file (a kept copy, an unsaved
// file): no one reads in the copy what the file keeps from them. The copy
// gets the file's mode and group, or its access ACL where it has one. The
// copy is this user's, not the file's owner's: this user gets the ACL's
// owner entry, and the file's owner, who would otherwise fall to the
// group's or others' entry, a named entry with the owner's rights (under
// the ACL's mask, as any named entry).
#pragma once

#include <QByteArray>

#include <sys/types.h>

struct CopyRights {
    mode_t mode = 0666;      // the file's read and write bits
    gid_t group = gid_t(-1); // the file's group; -1: the one the copy gets
    uid_t owner = uid_t(-1); // the file's owner
    QByteArray acl;          // its access ACL as the system keeps it; empty: none
};

struct NameFileContents;

// The rights of a copy of the file as it was read.
CopyRights CopyRightsOf(const NameFileContents& file);

// Gives the open copy of this user's the file's ACL. Where the copy cannot
// have the file's group, the group's entry gives nothing; where the ACL
// cannot be set (a file system without ACLs), the copy is left to its
// owner alone. 0, or the error number.
int GiveCopyTheAcl(int fd, const CopyRights& rights);
