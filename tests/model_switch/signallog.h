// Records every signal of a switch model as one readable line, in the
// order they were emitted.
#pragma once

#include <QStringList>

#include "model/virtualswitch.h"

// Hooks each listed VirtualSwitch signal when built and turns every emission into one text line,
// so a test can compare the exact sequence of signals an action caused against a QStringList.
class SignalLog {
public:
    // Only signals emitted after construction are seen, so tests build the log after the setup
    // steps they do not want recorded.
    explicit SignalLog(VirtualSwitch& s)
    {
        // Turns a bool into "true" or "false" for the lines.
        auto b = [](bool v) { return QString(v ? "true" : "false"); };
        // The connections use context as receiver, so they end when the log is destroyed. The type
        // is written as its int value, so expected lines show it as a number.
        QObject::connect(&s, &VirtualSwitch::MadeConnection, &context, [this](int o, int i, CT t) {
            add(QString("MadeConnection(%1,%2,%3)").arg(o).arg(i).arg(int(t)));
        });
        QObject::connect(&s, &VirtualSwitch::ChangedSize, &context,
                         [this](int o, int i) { add(QString("ChangedSize(%1,%2)").arg(o).arg(i)); });
        QObject::connect(&s, &VirtualSwitch::ChangedValidity, &context,
                         [this, b](bool v) { add("ChangedValidity(" + b(v) + ")"); });
        QObject::connect(&s, &VirtualSwitch::ChangedSwitchNumber, &context,
                         [this](int n) { add(QString("ChangedSwitchNumber(%1)").arg(n)); });
        QObject::connect(&s, &VirtualSwitch::ChangedInputPortName, &context,
                         [this](int n) { add(QString("ChangedInputPortName(%1)").arg(n)); });
        QObject::connect(&s, &VirtualSwitch::ChangedOutputPortName, &context,
                         [this](int n) { add(QString("ChangedOutputPortName(%1)").arg(n)); });
        QObject::connect(&s, &VirtualSwitch::ChangedVersionString, &context,
                         [this](const QString& v) { add("ChangedVersionString(" + v + ")"); });
        // The eight capability signals share one bool signature, so a table of signal pointers and
        // display names lets one loop connect them all.
        const QList<QPair<void (VirtualSwitch::*)(bool), QString>> flags = {
            {&VirtualSwitch::ChangedSupportsInputVolumeControl, "InputVolumeControl"},
            {&VirtualSwitch::ChangedSupportsOutputVolumeControl, "OutputVolumeControl"},
            {&VirtualSwitch::ChangedSupportsInputMuting, "InputMuting"},
            {&VirtualSwitch::ChangedSupportsOutputMuting, "OutputMuting"},
            {&VirtualSwitch::ChangedSupportsAudioSwitching, "AudioSwitching"},
            {&VirtualSwitch::ChangedSupportsKVMSwitching, "KVMSwitching"},
            {&VirtualSwitch::ChangedSupportsSwitchInputNaming, "SwitchInputNaming"},
            {&VirtualSwitch::ChangedSupportsSwitchOutputNaming, "SwitchOutputNaming"},
        };
        // name is copied into each lambda, so every connection keeps its own label after the loop
        // ends.
        for (const auto& f : flags) {
            const QString name = f.second;
            QObject::connect(&s, f.first, &context,
                             [this, b, name](bool v) { add("ChangedSupports" + name + "(" + b(v) + ")"); });
        }
    }

    // Returns everything logged so far and empties the log, so the next take shows only later
    // signals.
    QStringList take()
    {
        QStringList out = lines;
        lines.clear();
        return out;
    }

    QStringList lines;

private:
    // Declared after lines, so it is destroyed first and its connections are gone before lines is.
    QObject context;  // drops the connections when the log goes away

    void add(const QString& line) { lines.append(line); }
};
