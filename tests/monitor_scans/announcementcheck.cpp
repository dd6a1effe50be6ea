/*
 * Checks the monitor's broadcast lines against the emulated units. ParseAnnouncement extracts a
 * message 01 and rebuilds its SwitchState. Disagreements compares that state with the emulator's
 * unit: first the size, then each per-port field listed in kPortLists. UnitsOnLine reads each
 * unit's emulated state once, on first request. FirstFalseLine walks the sent lines in order and
 * stops at the first 02 or the first 01 that disagrees.
 */
#include "announcementcheck.h"

#include <QRegularExpression>
#include <QVector>

#include "model/switchstatetext.h"

namespace {

// One per-port list of a unit, as the record and the emulator hold it.
struct PortList {
    const char* name;
    quint8 (SwitchState::*announced)(int) const;
    QVector<int> EmulatedUnitState::*unit;
    bool byInputs;
};

// Each row pairs a SwitchState getter with the emulator's vector for the same field. byInputs
// picks whether ports run up to the input count or the output count, so a new field needs only a
// new row.
const PortList kPortLists[] = {
    {"kvm output", &SwitchState::GetKVMConnection, &EmulatedUnitState::kvm, false},
    {"audio output", &SwitchState::GetAudioConnection, &EmulatedUnitState::audio, false},
    {"volume input", &SwitchState::GetInputVolume, &EmulatedUnitState::inputVolume, true},
    {"mute input", &SwitchState::GetInputMute, &EmulatedUnitState::inputMuted, true},
    {"volume output", &SwitchState::GetOutputVolume, &EmulatedUnitState::outputVolume, false},
    {"mute output", &SwitchState::GetOutputMute, &EmulatedUnitState::outputMuted, false},
};

} // namespace

bool ParseAnnouncement(const QString& line, SwitchState& announced)
{
    // The state text may hold the version's CR.
    static const QRegularExpression message(QStringLiteral("^01:\\((.*)\\):\\r\\n$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = message.match(line);
    if (!match.hasMatch())
        return false;
    announced = SwitchStateFromText(match.captured(1));
    return true;
}

QStringList Disagreements(const SwitchState& announced, const EmulatedUnitState& unit)
{
    const int inputs = announced.GetNumberOfInputs();
    const int outputs = announced.GetNumberOfOutputs();
    // Per-port values cannot be lined up across different sizes, so the size text is the only one
    // returned.
    if (inputs != unit.inputs || outputs != unit.outputs)
        return {QStringLiteral("size %1x%2, unit has %3x%4")
                    .arg(inputs)
                    .arg(outputs)
                    .arg(unit.inputs)
                    .arg(unit.outputs)};
    QStringList differences;
    for (const PortList& list : kPortLists) {
        const int ports = list.byInputs ? inputs : outputs;
        for (int port = 1; port <= ports; ++port) {
            const int said = (announced.*list.announced)(port);
            // Ports are 1-based in SwitchState and 0-based in the emulator's vectors. A port past
            // the vector's end reads as -1, which never equals a quint8 value, so it always
            // disagrees.
            const int has = (unit.*list.unit).value(port - 1, -1);
            if (said != has)
                differences << QStringLiteral("%1 %2: %3, unit has %4")
                                   .arg(QLatin1String(list.name))
                                   .arg(port)
                                   .arg(said)
                                   .arg(has);
        }
    }
    return differences;
}

const EmulatedUnitState& UnitsOnLine::Unit(int address)
{
    auto found = units.find(address);
    // The emulator is asked only the first time an address is used. Later calls return the cached
    // copy, so changes made to the emulator after that are not seen.
    if (found == units.end())
        found = units.insert(address, emulator.unitState(address));
    return *found;
}

QString UnitsOnLine::FirstFalseLine(const QStringList& sent)
{
    for (const QString& line : sent) {
        // Any 02 counts as false, and it is returned without its line end.
        if (line.startsWith(QLatin1String("02:")))
            return line.trimmed();
        SwitchState announced(0, 0);
        // Trace lines and any other non-01 lines are skipped.
        if (!ParseAnnouncement(line, announced))
            continue;
        const QStringList differences =
            Disagreements(announced, Unit(announced.GetSwitchNumber()));
        if (!differences.isEmpty())
            return QStringLiteral("unit %1: %2")
                .arg(announced.GetSwitchNumber())
                .arg(differences.join(QLatin1String("; ")));
    }
    return QString();
}
