/*
 * Keeps one switch unit's state and wires its ports. The output and input entries are owned by two
 * vectors, and index i-1 holds port i. Each connection is stored on both sides: the output's input
 * per type, and the input's list of outputs. Ports are built only in SetSize, while SetConnection
 * relinks them and the rename, mute and volume slots edit single entries. Setters compare first
 * and emit their signal only on a real change. Invalidation goes through the capability setters,
 * which emit their own signals before ChangedValidity.
 */
#include "model/virtualswitch.h"

#include <algorithm>

namespace {

// Ports 1..count with the default name followed by the number
// ("Out/User 1"); numbers above 64 read 64.
template <class Entry>
void BuildPorts(std::vector<std::unique_ptr<Entry>>& list, int count)
{
    for (int i = 1; i <= count; ++i) {
        auto entry = std::make_unique<Entry>();
        entry->SetNumber(i);
        entry->SetName(QStringLiteral("%1 %2").arg(entry->GetName(), QString::number(i)));
        // Entries are appended in number order, which GetOutputPort and GetInputPort rely on when
        // they read port n at index n-1.
        list.push_back(std::move(entry));
    }
}

enum class Rename { NoPort, Same, Changed };

Rename RenamePort(Port* port, const QString& name)
{
    if (!port)
        return Rename::NoPort;
    if (port->GetName() == name)
        return Rename::Same;
    // Only a differing name is stored, so Same lets the slots skip the signal and still report
    // success.
    port->SetName(name);
    return Rename::Changed;
}

} // namespace

VirtualSwitch::VirtualSwitch(QObject* parent, const char* name) : QObject(parent)
{
    setObjectName(QString::fromLatin1(name));
    RegisterCTMetaType();
    // ResetState runs before any listener can be connected, so its emptying of the ports signals
    // nobody.
    ResetState();
}

VirtualSwitch::~VirtualSwitch()
{
    // Listeners see the switch go invalid before it goes away.
    SetValid(false);
    RemoveAllPorts();
}

void VirtualSwitch::ResetState()
{
    std::fill(std::begin(m_capabilities), std::end(m_capabilities), false);
    m_valid = false;
    m_outputCount = 0;
    m_inputCount = 0;
    m_switchNumber = 0;
    m_versionString.clear();
    ClearPorts();
    // ClearPorts has already zeroed the counts, so this SetSize(0, 0) finds nothing to change and
    // returns at once.
    RemoveAllPorts();
}

void VirtualSwitch::ClearPorts()
{
    m_outputs.clear();
    m_inputs.clear();
    m_outputCount = 0;
    m_inputCount = 0;
}

void VirtualSwitch::RemoveAllPorts() { SetSize(0, 0); }

void VirtualSwitch::SetSize(int outputs, int inputs)
{
    // The counts must equal the list lengths; a negative count means none.
    outputs = std::max(outputs, 0);
    inputs = std::max(inputs, 0);
    // A repeated size keeps the current ports: SetSize(8, 4) twice leaves renames and connections
    // as they were.
    if (outputs == m_outputCount && inputs == m_inputCount)
        return;
    // Dropping every port emits no ChangedSize, only ChangedValidity, and that only when the
    // switch was valid.
    if (outputs == 0 && inputs == 0) {
        ClearPorts();
        SetValid(false);
        return;
    }
    // This zeroes the counts, so the counts stay equal to the list lengths while the new lists are
    // filled.
    RemoveAllPorts();
    BuildPorts(m_outputs, outputs);
    m_outputCount = outputs;
    BuildPorts(m_inputs, inputs);
    m_inputCount = inputs;
    // With no inputs the outputs stay connected to nothing, as in SetSize(4, 0).
    if (!m_inputs.empty()) {
        InputPortEntry* first = m_inputs.front().get();
        for (const auto& output : m_outputs) {
            // The initial wiring is linked on both sides but announces no MadeConnection;
            // listeners learn of it through ChangedSize alone.
            for (CT type : {CT::Kvm, CT::Audio}) {
                first->AppendOutput(type, output.get());
                output->SetConnectedInput(type, first);
            }
        }
    }
    emit ChangedSize(outputs, inputs);
}

void VirtualSwitch::SetValid(bool valid)
{
    if (valid == m_valid)
        return;
    // The flag is stored before the capabilities are dropped, so their signals already find the
    // switch invalid. The two naming capabilities are left as they are.
    m_valid = valid;
    if (!valid) {
        DisableSupportsOutputMuting();
        DisableSupportsInputMuting();
        DisableSupportsOutputVolumeControl();
        DisableSupportsInputVolumeControl();
        DisableSupportsAudioSwitching();
        DisableSupportsKVMSwitching();
        SetVersionString(QString());
    }
    // This is emitted last, after every capability and version signal that the invalidation
    // caused.
    emit ChangedValidity(valid);
}

void VirtualSwitch::SetSwitchNumber(int switchNumber)
{
    if (switchNumber == m_switchNumber)
        return;
    m_switchNumber = switchNumber;
    emit ChangedSwitchNumber(switchNumber);
}

void VirtualSwitch::SetVersionString(const QString& versionString)
{
    if (versionString == m_versionString)
        return;
    m_versionString = versionString;
    emit ChangedVersionString(versionString);
}

bool VirtualSwitch::SetConnection(const int& output, const int& input, const CT& type)
{
    OutputPortEntry* out = GetOutputPort(output);
    // Input 0 is "no input": the monitor reports an output that way when the
    // unit connects it to nothing.
    InputPortEntry* in = input == 0 ? nullptr : GetInputPort(input);
    // Input 0 is accepted only as a disconnect: with output 2 and input 0 the output is unlinked,
    // while a nonexistent input fails and changes nothing.
    if (!out || (input != 0 && !in))
        return false;
    // Compared and unlinked by identity: port numbers clamp at 64, so two
    // entries may carry the same number.
    InputPortEntry* old = out->ConnectedInput(type);
    // A connection that already holds returns true without a signal.
    if (old == in)
        return true;
    // The old input is unlinked first, then the new one is linked, and last the output's own
    // pointer is set, so that both sides agree before the signal.
    if (old)
        old->RemoveOutput(type, out);
    if (in)
        in->AppendOutput(type, out);
    out->SetConnectedInput(type, in);
    // The signal carries the numbers as passed, so a disconnect is announced with input 0.
    emit MadeConnection(output, input, type);
    return true;
}

bool VirtualSwitch::SetConnection(const int& output, const InputPort& input, const CT& type)
{
    // Only the port's number is used; the entry is looked up again in this switch.
    return SetConnection(output, input.GetNumber(), type);
}

bool VirtualSwitch::SetConnection(const OutputPort& output, const int& input, const CT& type)
{
    return SetConnection(output.GetNumber(), input, type);
}

bool VirtualSwitch::SetConnection(const OutputPort& output, const InputPort& input, const CT& type)
{
    return SetConnection(output.GetNumber(), input.GetNumber(), type);
}

bool VirtualSwitch::SetOutputPortName(const int& output, const QString& name)
{
    const Rename result = RenamePort(GetOutputPort(output), name);
    if (result == Rename::Changed)
        emit ChangedOutputPortName(output);
    // An unchanged name still counts as success; only a missing port returns false.
    return result != Rename::NoPort;
}

bool VirtualSwitch::SetInputPortName(const int& input, const QString& name)
{
    const Rename result = RenamePort(GetInputPort(input), name);
    if (result == Rename::Changed)
        emit ChangedInputPortName(input);
    return result != Rename::NoPort;
}

void VirtualSwitch::SetInputPortMuteStateByNumber(const int& input, const bool& muted)
{
    // Capability flags are not checked here; a missing port is ignored without a report.
    if (InputPortEntry* port = GetInputPort(input))
        port->SetMuted(muted);
}

void VirtualSwitch::SetOutputPortMuteStateByNumber(const int& output, const bool& muted)
{
    if (OutputPortEntry* port = GetOutputPort(output))
        port->SetMuted(muted);
}

void VirtualSwitch::SetOutputPortVolumeByNumber(const int& output, const int& volume)
{
    if (OutputPortEntry* port = GetOutputPort(output))
        port->SetVolume(volume);
}

void VirtualSwitch::SetInputPortVolumeByNumber(const int& input, const int& volume)
{
    if (InputPortEntry* port = GetInputPort(input))
        port->SetVolume(volume);
}

bool SwitchNumberLess(const VirtualSwitch& a, const VirtualSwitch& b)
{
    // Equal numbers compare neither less nor greater, which gives std::sort a strict weak
    // ordering.
    return a.GetSwitchNumber() < b.GetSwitchNumber();
}

bool SwitchNumberGreater(const VirtualSwitch& a, const VirtualSwitch& b)
{
    // This reverses the operands of <, so it sorts in descending order with the same tie rule.
    return b.GetSwitchNumber() < a.GetSwitchNumber();
}
