/*
 * Merges a name change into the list of name-file records. A switch is identified by its version
 * string, port counts and logical address together. ApplyNameChange either stores the current
 * record whole, or copies into each matching record only the port names that differ from the
 * loaded ones, leaving that record's other names as they are. HoldsNameFileTag tells whether a
 * text contains an opening or closing tag of any of the file's tag names.
 */
#include "model/namefile/changes.h"

#include "model/namefile/match.h"

namespace {

// Port names are not compared, so two records of one unit with different names still count as the
// same switch.
bool SameSwitch(const NameFileRecord& a, const NameFileRecord& b)
{
    return a.versionString == b.versionString && a.inputs == b.inputs && a.outputs == b.outputs
        && a.logicalAddress == b.logicalAddress;
}

// Indices of the names that differ between the two lists.
QList<int> ChangedNames(const QStringList& loaded, const QStringList& current)
{
    QList<int> changed;
    for (int i = 0; i < current.size(); ++i) {
        // A name past the end of the loaded list counts as changed. Names that only the loaded
        // list has are never reported, so a list that got shorter changes nothing.
        if (i >= loaded.size() || loaded.at(i) != current.at(i))
            changed.append(i);
    }
    return changed;
}

void Overwrite(QStringList& names, const QStringList& from, const QList<int>& indices)
{
    for (int i : indices) {
        // The record's list is padded with empty names up to the index, so the assignment below
        // stays in range.
        while (names.size() <= i)
            names.append(QString());
        names[i] = from.at(i);
    }
}

} // namespace

bool HoldsNameFileTag(const QString& text)
{
    static const char* const tags[] = {
        "namefile",          "header",
        "namefile_version",  "record",
        "versionstring",     "output_user_ports_num",
        "input_cpu_ports_num", "logical_address",
        "output_user_ports_names", "input_cpu_ports_names",
        "name",
    };
    for (const char* tag : tags) {
        const QString name = QString::fromLatin1(tag);
        if (text.contains(QLatin1Char('<') + name + QLatin1Char('>'))
            || text.contains(QLatin1String("</") + name + QLatin1Char('>')))
            return true;
    }
    return false;
}

bool ApplyNameChange(QList<NameFileRecord>& records, const NameChange& change)
{
    const NameFileRecord& current = change.current;
    bool present = false;
    for (const NameFileRecord& r : records)
        present = present || SameSwitch(r, current);
    // During setup, a switch already in the list is left as it is, and false reports that nothing
    // was stored.
    if (change.setup && present)
        return false;
    // A whole change, a switch not yet listed, or a loaded record whose identity differs from the
    // current one is stored by StoreNameRecord instead of a name-by-name merge.
    if (change.whole || !present || !SameSwitch(change.loaded, current)) {
        StoreNameRecord(records, current);
        return true;
    }
    const QList<int> inputs = ChangedNames(change.loaded.inputNames, current.inputNames);
    const QList<int> outputs = ChangedNames(change.loaded.outputNames, current.outputNames);
    if (inputs.isEmpty() && outputs.isEmpty())
        return false;
    // Every record of that switch gets the changed names, so duplicates stay alike.
    for (NameFileRecord& r : records) {
        if (!SameSwitch(r, current))
            continue;
        Overwrite(r.inputNames, current.inputNames, inputs);
        Overwrite(r.outputNames, current.outputNames, outputs);
    }
    return true;
}
