// Between a switch model and the records of the port-name file.
#pragma once

#include <QList>

#include "model/namefile/record.h"

class VirtualSwitch;

// The switch's version string, counts, unit address and port names.
NameFileRecord NameRecordFromSwitch(const VirtualSwitch& vswitch);

// The record for this switch: among those of its model (same version
// string and counts), the first at its unit address, else the last one.
// found is false, and the result meaningless, when there is none.
NameFileRecord MatchNameRecord(const QList<NameFileRecord>& records, const VirtualSwitch& vswitch, bool& found);

// Sets the matched record's names on the switch; false when none matched.
bool ApplyNameRecord(const QList<NameFileRecord>& records, VirtualSwitch& vswitch);

// Replaces every record of the same model and address in place, or appends
// the record when there is none.
void StoreNameRecord(QList<NameFileRecord>& records, const NameFileRecord& record);
