/*
 * Locates, locks, reads and writes the port-name file for one-shot use. ReadNameFile locates and
 * reads without a lock. WriteNameFile locates, takes the lock, reads the current contents under
 * it, and writes new bytes only when that read succeeded and the contents were readable.
 */
#include "model/namefile/file.h"

#include "model/namefile/lock.h"
#include "model/namefile/place.h"
#include "model/namefile/read.h"
#include "model/namefile/replace.h"
#include "model/namefile/write.h"

QList<NameFileRecord> ReadNameFile(const QString& fileName, bool* readable)
{
    NameFilePlace place;
    NameFileContents contents;
    QString error;
    const bool read = LocateNameFile(fileName, place, error) && ReadNameFileContents(place, contents, error);
    if (readable)
        *readable = read && contents.readable;
    return contents.records;
}

bool WriteNameFile(const QString& fileName, const QList<NameFileRecord>& records, QString* error)
{
    NameFilePlace place;
    NameFileLock lock;
    NameFileContents old;
    QString reason;
    // Each step runs only when the one before it succeeded, and `reason` holds the words of the
    // step that failed. The read comes after the lock, so the old contents passed to the write are
    // the ones read under the lock.
    bool written = LocateNameFile(fileName, place, reason)
        && lock.Take(place.path, kNameFileLockWaitMs, reason, true) && ReadNameFileContents(place, old, reason, true);
    // What cannot be read is not overwritten.
    if (written && !old.readable) {
        reason = old.readError;
        written = false;
    }
    written = written && WriteNameFileBytes(place.path, old, NameFileBytes(records), reason);
    if (!written && error)
        *error = reason;
    return written;
}
