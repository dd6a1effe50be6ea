// What the monitor tells its clients about emulated units, held against the
// units themselves: the tests of a noisy line ask that no unit that still
// answers is said to be gone and that no announced value is one the unit
// never had.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include "emulator_control.h"
#include "model/switchstate.h"

// The unit a message 01 describes; false for any other line.
bool ParseAnnouncement(const QString& line, SwitchState& announced);

// Where an announced unit differs from the emulated one, one text per field
// ("size 32x8, unit has 4x8", "kvm output 3: 0, unit has 3"); empty when it
// agrees. A wrong size is reported alone.
QStringList Disagreements(const SwitchState& announced, const EmulatedUnitState& unit);

// The emulated units of one line, read once: their state does not change
// while no client asks for anything.
class UnitsOnLine {
public:
    explicit UnitsOnLine(SwitchEmulator& emulator) : emulator(emulator) {}
    const EmulatedUnitState& Unit(int address);

    // The first broadcast line that is false: a 02, or a 01 that differs
    // from its unit. Empty when every line holds.
    QString FirstFalseLine(const QStringList& sent);

private:
    SwitchEmulator& emulator;
    QMap<int, EmulatedUnitState> units;
};
