// The switch's port names in the port-name file: applied when a view is
// set up, stored when it goes away. Both go through the run's name-file
// session, so names of a save that failed are seen and saved again.
#include "model/virtualswitch.h"

#include <QFile>

#include "model/namefile/match.h"
#include "model/namefile/session.h"

void VirtualSwitch::ApplyNamesFromFile(const char* fileName)
{
    // A missing file, or one without a record of this model, gets this
    // switch's names at once; should that wait, it never goes over a record
    // stored meanwhile.
    const QString name = QFile::decodeName(fileName);
    if (ApplyNameRecord(ReadNamesOfSession(name), *this))
        return;
    NameChange change;
    change.current = NameRecordFromSwitch(*this);
    change.setup = true;
    SaveNameChange(name, change);
}

void VirtualSwitch::SaveNamesToFile(const char* fileName)
{
    NameChange change;
    change.current = NameRecordFromSwitch(*this);
    change.whole = true;
    SaveNameChange(QFile::decodeName(fileName), change);
}
