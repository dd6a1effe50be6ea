// The switch's port names in the port-name file: applied when a view is
// set up, stored when it goes away.
#include "model/virtualswitch.h"

#include <QFile>

#include "model/namefileio.h"
#include "model/namefilematch.h"

void VirtualSwitch::ApplyNamesFromFile(const char* fileName)
{
    const QString name = QFile::decodeName(fileName);
    if (!QFile::exists(name)) {
        SaveNamesToFile(fileName);
        return;
    }
    if (!ApplyNameRecord(ReadNameFile(name), *this))
        SaveNamesToFile(fileName);
}

void VirtualSwitch::SaveNamesToFile(const char* fileName)
{
    const QString name = QFile::decodeName(fileName);
    QList<NameFileRecord> records;
    if (QFile::exists(name)) {
        bool readable = true;
        records = ReadNameFile(name, &readable);
        // Rewriting a file that could not be read would lose the names of
        // every other switch in it.
        if (!readable)
            return;
    }
    StoreNameRecord(records, NameRecordFromSwitch(*this));
    WriteNameFile(name, records);
}
