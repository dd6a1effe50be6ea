/*
 * Keeps one store per port-name file name for the whole run and routes every read, save, retry and
 * drop of that name to it, so pending changes and the last error carry over from call to call. At
 * the program's end, changes still pending are merged into the records last read and written whole
 * to a file of their own. Notes about this are then left for the next start, and each failure
 * along the way is reported on standard error.
 */
#include "model/namefile/session.h"

#include <QStringList>

#include <map>
#include <utility>

#include "model/namefile/disk.h"
#include "model/namefile/notes.h"
#include "model/namefile/store.h"
#include "model/namefile/write.h"

namespace {

// A map: a store stays where it is while others are added.
NameFileStore& StoreOf(const QString& fileName)
{
    static std::map<QString, NameFileStore> stores;
    // try_emplace builds a store from the name only when the map holds none, so every later call
    // with the same name reaches the same store.
    return stores.try_emplace(fileName, fileName).first->second;
}

} // namespace

QList<NameFileRecord> ReadNamesOfSession(const QString& fileName)
{
    return StoreOf(fileName).Records();
}

bool SaveNameChange(const QString& fileName, const NameChange& change)
{
    return StoreOf(fileName).Save(change);
}

bool SaveChangedNames(const QString& fileName, const NameFileRecord& loaded, const NameFileRecord& current)
{
    return SaveNameChange(fileName, NameChange{loaded, current, false});
}

bool NamesWaiting(const QString& fileName, QString* reason)
{
    const NameFileStore& store = StoreOf(fileName);
    // With nothing pending, `reason` is left as the caller passed it.
    if (store.Pending().isEmpty())
        return false;
    if (reason)
        *reason = store.LastError();
    return true;
}

bool RetryPendingNames(const QString& fileName, QString* reason)
{
    NameFileStore& store = StoreOf(fileName);
    // On success `reason` stays untouched; only a failed retry fills it with the store's last
    // error.
    if (store.Retry())
        return true;
    if (reason)
        *reason = store.LastError();
    return false;
}

void DropPendingNames(const QString& fileName)
{
    StoreOf(fileName).DropPending();
}

QString FinishNameFileEnd(const QString& fileName)
{
    // The end notes are taken before anything is written here, so the note about unsaved names can
    // be put ahead of them.
    QStringList notes = TakeNameFileEndNotes();
    NameFileStore& store = StoreOf(fileName);
    QString apart;
    if (!store.Pending().isEmpty()) {
        // The whole file the failed save would have written: the records
        // as last read with the changes merged, so that it can take the
        // place of the port-name file and lose nothing. A file never read
        // in this run gives only the closing views' records.
        const NameFileContents* read = store.LastRead();
        // Each pending change is applied in order on top of the records last read, as the failed
        // save would have done.
        QList<NameFileRecord> records = read ? read->records : QList<NameFileRecord>();
        for (const NameChange& change : store.Pending())
            ApplyNameChange(records, change);
        const QByteArray bytes = NameFileBytes(records);
        // Readable by whom the port-name file was.
        CopyRights rights;
        if (read && read->exists)
            rights = CopyRightsOf(*read);
        QString error;
        apart = WriteApartFromNameFile(fileName, QStringLiteral("unsaved"), bytes, rights, &error);
        // An empty path means the file apart could not be written, and `error` says why.
        if (apart.isEmpty()) {
            // Nowhere to put them: standard error (the journal) is the last
            // place that keeps them.
            TellOfNameFile(QStringLiteral("The port names that could not be saved to %1 could not be written to "
                                          "a file of their own either (%2); they were:\n%3")
                               .arg(ShownName(fileName), error, QString::fromUtf8(bytes)),
                           false);
            // Prepended, so the next start shows this note before any earlier ones.
            notes.prepend(QStringLiteral("Port names could not be saved to %1 (%2) when the program ended, "
                                         "nor written to a file of their own (%3); they went to standard "
                                         "error only.")
                              .arg(ShownName(fileName), store.LastError(), error));
        } else {
            const QString text = read
                ? QStringLiteral("Port names could not be saved to %1 (%2) when the program ended. They are "
                                 "written whole to %3, a port-name file of their own that can take the place "
                                 "of %1.")
                      .arg(ShownName(fileName), store.LastError(), ShownName(apart))
                : QStringLiteral("Port names could not be saved to %1 (%2) when the program ended. They are "
                                 "written to %3, a port-name file of their own; as %1 could not be read, it "
                                 "holds only the names of the views that closed.")
                      .arg(ShownName(fileName), store.LastError(), ShownName(apart));
            TellOfNameFile(text, false);
            notes.prepend(text);
        }
        // Dropped once the names are written apart or sent to standard error, so a second call
        // finds nothing pending and writes no second copy.
        store.DropPending();
    }
    for (const QString& note : std::as_const(notes)) {
        QString error;
        // Each note is left on its own, so a failure with one does not stop the rest.
        if (LeaveNameFileNote(fileName, note, &error).isEmpty())
            TellOfNameFile(QStringLiteral("The next start cannot be told of this (%1).").arg(error), false);
    }
    // The file apart, or empty when nothing was pending or it could not be written.
    return apart;
}
