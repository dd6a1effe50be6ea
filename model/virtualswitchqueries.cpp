// Read access to the switch: counts, ports and connections. Port numbers
// outside 1..count answer none, 0 or an empty list.
#include "model/virtualswitch.h"

// SetSize and ClearPorts keep these counts equal to the vector lengths, which keeps the indexing
// in GetOutputPort and GetInputPort in range.
int VirtualSwitch::NumberOfOutputs() const { return m_outputCount; }
int VirtualSwitch::NumberOfInputs() const { return m_inputCount; }
int VirtualSwitch::GetSwitchNumber() const { return m_switchNumber; }
QString VirtualSwitch::GetVersionString() const { return m_versionString; }
bool VirtualSwitch::IsValid() const { return m_valid; }

OutputPortEntry* VirtualSwitch::GetOutputPort(int output) const
{
    if (output < 1 || output > m_outputCount)
        return nullptr;
    // Port n sits at index n-1: output 3 of 4 is m_outputs[2], while 0 or 5 gives null.
    return m_outputs[std::size_t(output - 1)].get();
}

InputPortEntry* VirtualSwitch::GetInputPort(int input) const
{
    if (input < 1 || input > m_inputCount)
        return nullptr;
    return m_inputs[std::size_t(input - 1)].get();
}

InputPortEntry* VirtualSwitch::GetConnectedInputPort(int output, const CT& type) const
{
    const OutputPortEntry* port = GetOutputPort(output);
    // Null both for a missing output and for one connected to nothing for this type, as after
    // SetConnection with input 0.
    return port ? port->ConnectedInput(type) : nullptr;
}

int VirtualSwitch::GetConnectedInputNumber(int output, const CT& type) const
{
    const InputPortEntry* port = GetConnectedInputPort(output, type);
    // 0 cannot tell a missing output from an unconnected one.
    return port ? port->GetNumber() : 0;
}

QString VirtualSwitch::GetConnectedInputId(int output, const CT& type) const
{
    const InputPortEntry* port = GetConnectedInputPort(output, type);
    // The empty string likewise covers both a missing and an unconnected output.
    return port ? port->GetIdText() : QString();
}

QList<OutputPortEntry*> VirtualSwitch::GetConnectedOutputPorts(int input, const CT& type) const
{
    const InputPortEntry* port = GetInputPort(input);
    // Empty for a missing input as well as for an input that no output uses.
    return port ? port->ConnectedOutputs(type) : QList<OutputPortEntry*>();
}

QList<int> VirtualSwitch::GetConnectedOutputNumbers(int input, const CT& type) const
{
    QList<int> numbers;
    // The numbers follow the order of the input entry's list.
    for (const OutputPortEntry* port : GetConnectedOutputPorts(input, type))
        numbers.append(port->GetNumber());
    return numbers;
}

QStringList VirtualSwitch::GetConnectedOutputIds(int input, const CT& type) const
{
    QStringList ids;
    for (const OutputPortEntry* port : GetConnectedOutputPorts(input, type))
        ids.append(port->GetIdText());
    return ids;
}

// By identity of the entries, which equals comparing numbers as long as
// numbers are unique (up to 64 ports).
bool VirtualSwitch::IsConnected(int output, int input, const CT& type) const
{
    const InputPortEntry* in = GetInputPort(input);
    // A real input is required: IsConnected(o, 0, type) is false even when output o is connected
    // to nothing.
    return in && GetConnectedInputPort(output, type) == in;
}

// This overload and the ones below use only the port's number and resolve it again in this switch.
InputPortEntry* VirtualSwitch::GetConnectedInputPort(const OutputPort& output, const CT& type) const
{
    return GetConnectedInputPort(output.GetNumber(), type);
}

int VirtualSwitch::GetConnectedInputNumber(const OutputPort& output, const CT& type) const
{
    return GetConnectedInputNumber(output.GetNumber(), type);
}

QString VirtualSwitch::GetConnectedInputId(const OutputPort& output, const CT& type) const
{
    return GetConnectedInputId(output.GetNumber(), type);
}

QList<OutputPortEntry*> VirtualSwitch::GetConnectedOutputPorts(const InputPort& input, const CT& type) const
{
    return GetConnectedOutputPorts(input.GetNumber(), type);
}

QList<int> VirtualSwitch::GetConnectedOutputNumbers(const InputPort& input, const CT& type) const
{
    return GetConnectedOutputNumbers(input.GetNumber(), type);
}

QStringList VirtualSwitch::GetConnectedOutputIds(const InputPort& input, const CT& type) const
{
    return GetConnectedOutputIds(input.GetNumber(), type);
}

bool VirtualSwitch::IsConnected(const OutputPort& output, const InputPort& input, const CT& type) const
{
    return IsConnected(output.GetNumber(), input.GetNumber(), type);
}

bool VirtualSwitch::IsConnected(const OutputPort& output, int input, const CT& type) const
{
    return IsConnected(output.GetNumber(), input, type);
}

bool VirtualSwitch::IsConnected(int output, const InputPort& input, const CT& type) const
{
    return IsConnected(output, input.GetNumber(), type);
}
