// Where the port-name file of a name lives. A symbolic link is never moved
// or replaced: it is followed to the file it names, which is read and
// written, kept aside and locked in its own folder.
#pragma once

#include <QByteArray>
#include <QString>

struct NameFilePlace {
    QByteArray path;   // the file read and written
    bool link = false; // the name is a symbolic link to `path`
};

// False, with the reason, for a link whose target is missing or cannot be
// reached, and for another user's link that may not be followed (one not
// of root's or the folder's owner's, to a file its owner does not own):
// the names then wait, and nothing is made or locked in the link's place
// or the target's folder.
bool LocateNameFile(const QString& fileName, NameFilePlace& place, QString& error);
