/*
 * Moves port names between a VirtualSwitch and the port-name file's records. NameRecordFromSwitch
 * builds a record from the switch; MatchNameRecord picks a record of the switch's model (same
 * version string and port counts) and prefers one at its logical address; ApplyNameRecord sets
 * that record's names on the switch; StoreNameRecord puts a record into the list by replacing or
 * appending.
 */
#include "model/namefile/match.h"

#include "model/virtualswitch.h"

NameFileRecord NameRecordFromSwitch(const VirtualSwitch& vswitch)
{
    NameFileRecord record;
    record.versionString = vswitch.GetVersionString();
    record.inputs = vswitch.NumberOfInputs();
    record.outputs = vswitch.NumberOfOutputs();
    record.logicalAddress = vswitch.GetSwitchNumber();
    // Ports are numbered from 1, so list index i - 1 holds the name of port i.
    for (int i = 1; i <= record.inputs; ++i)
        record.inputNames.append(vswitch.GetInputPort(i)->GetName());
    for (int i = 1; i <= record.outputs; ++i)
        record.outputNames.append(vswitch.GetOutputPort(i)->GetName());
    return record;
}

NameFileRecord MatchNameRecord(const QList<NameFileRecord>& records, const VirtualSwitch& vswitch, bool& found)
{
    found = false;
    NameFileRecord last;
    for (const NameFileRecord& record : records) {
        if (record.versionString != vswitch.GetVersionString() || record.inputs != vswitch.NumberOfInputs()
            || record.outputs != vswitch.NumberOfOutputs())
            continue;
        found = true;
        if (record.logicalAddress == vswitch.GetSwitchNumber())
            return record;
        // Each later record of the model overwrites this one. With records at addresses 2 and 3
        // and the switch at 5, the one at 3 is returned.
        last = record;
    }
    return last;
}

bool ApplyNameRecord(const QList<NameFileRecord>& records, VirtualSwitch& vswitch)
{
    bool found = false;
    const NameFileRecord record = MatchNameRecord(records, vswitch, found);
    if (!found)
        return false;
    // record.inputs equals the switch's count because it matched. QList::value gives an empty name
    // where the record lists fewer names than that.
    for (int i = 1; i <= record.inputs; ++i)
        vswitch.SetInputPortName(i, record.inputNames.value(i - 1));
    for (int i = 1; i <= record.outputs; ++i)
        vswitch.SetOutputPortName(i, record.outputNames.value(i - 1));
    return true;
}

void StoreNameRecord(QList<NameFileRecord>& records, const NameFileRecord& record)
{
    bool replaced = false;
    // Every record that matches is overwritten, not only the first, so duplicates all take the new
    // names.
    for (NameFileRecord& r : records) {
        if (r.versionString == record.versionString && r.inputs == record.inputs && r.outputs == record.outputs
            && r.logicalAddress == record.logicalAddress) {
            r = record;
            replaced = true;
        }
    }
    if (!replaced)
        records.append(record);
}
