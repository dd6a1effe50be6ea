// The switch's port names in the port-name file: applied when a view is
// set up, stored when it goes away. Both go through the run's name-file
// session, so names of a save that failed are seen and saved again.
#include "model/virtualswitch.h"

#include <QFile>

#include "model/namefilematch.h"
#include "model/namefilesession.h"

void VirtualSwitch::ApplyNamesFromFile(const char* fileName)
{
    // A missing file, or one without a record of this model, gets this
    // switch's names at once.
    if (!ApplyNameRecord(ReadNamesOfSession(QFile::decodeName(fileName)), *this))
        SaveNamesToFile(fileName);
}

void VirtualSwitch::SaveNamesToFile(const char* fileName)
{
    NameChange change;
    change.current = NameRecordFromSwitch(*this);
    change.whole = true;
    SaveNameChange(QFile::decodeName(fileName), change);
}
