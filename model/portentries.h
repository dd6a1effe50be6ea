// The ports of a switch with their connections, one per connection type.
// The cross-references are non-owning: the switch keeps its entries at
// fixed addresses and rebuilds all of them at once.
#pragma once

#include <QList>

#include "model/ct.h"
#include "model/inoutports.h"

class OutputPortEntry;

// Index of a connection type in the entries' per-type tables: 1 for audio,
// 0 for KVM and for any other value.
int CTIndex(const CT& type);

class InputPortEntry : public InputPort {
public:
    // The outputs on this input for that type, in the order they came.
    const QList<OutputPortEntry*>& ConnectedOutputs(const CT& type) const;
    void AppendOutput(const CT& type, OutputPortEntry* output);
    // Takes that very entry off the list (numbers need not be unique).
    void RemoveOutput(const CT& type, const OutputPortEntry* output);

private:
    QList<OutputPortEntry*> m_outputs[2];
};

class OutputPortEntry : public OutputPort {
public:
    // The input this output is on for that type, or none.
    InputPortEntry* ConnectedInput(const CT& type) const;
    void SetConnectedInput(const CT& type, InputPortEntry* input);

private:
    InputPortEntry* m_inputs[2] = {nullptr, nullptr};
};
