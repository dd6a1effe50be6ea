/*
 * Keeps each entry's connection links in two slots per entry, picked by CTIndex, one slot for each
 * connection type.
 */
#include "model/portentries.h"

int CTIndex(const CT& type)
{
    return type == CT::Audio ? 1 : 0;
}

const QList<OutputPortEntry*>& InputPortEntry::ConnectedOutputs(const CT& type) const
{
    return m_outputs[CTIndex(type)];
}

void InputPortEntry::AppendOutput(const CT& type, OutputPortEntry* output)
{
    m_outputs[CTIndex(type)].append(output);
}

// Removes only the first matching pointer; a pointer not in the list leaves it unchanged.
void InputPortEntry::RemoveOutput(const CT& type, const OutputPortEntry* output)
{
    QList<OutputPortEntry*>& list = m_outputs[CTIndex(type)];
    const qsizetype i = list.indexOf(output);
    if (i >= 0)
        list.removeAt(i);
}

InputPortEntry* OutputPortEntry::ConnectedInput(const CT& type) const
{
    return m_inputs[CTIndex(type)];
}

// Sets only this output's side; the input's list is kept through AppendOutput and RemoveOutput.
void OutputPortEntry::SetConnectedInput(const CT& type, InputPortEntry* input)
{
    m_inputs[CTIndex(type)] = input;
}
