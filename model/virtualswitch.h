// The control side's model of one switch unit as a view shows it: address,
// size, version string, capabilities, named ports with mute and volume, and
// for every output its input per connection type. It changes only from the
// monitor's descriptions (ApplySwitchState) and from renames, and announces
// every change but a port's mute state and volume by a signal.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "model/ct.h"
#include "model/portentries.h"

class VirtualSwitch : public QObject {
    Q_OBJECT
public:
    explicit VirtualSwitch(QObject* parent = nullptr, const char* name = nullptr);
    ~VirtualSwitch() override;

    int NumberOfOutputs() const;
    int NumberOfInputs() const;
    int GetSwitchNumber() const;
    QString GetVersionString() const;
    bool IsValid() const;
    bool SupportsInputVolumeControl() const;
    bool SupportsOutputVolumeControl() const;
    bool SupportsInputMuting() const;
    bool SupportsOutputMuting() const;
    bool SupportsAudioSwitching() const;
    bool SupportsKVMSwitching() const;
    bool SupportsSwitchInputNaming() const;
    bool SupportsSwitchOutputNaming() const;

    // None outside 1..count. Entries stay at their address until SetSize
    // rebuilds the ports.
    OutputPortEntry* GetOutputPort(int output) const;
    InputPortEntry* GetInputPort(int input) const;

    InputPortEntry* GetConnectedInputPort(int output, const CT& type) const;
    InputPortEntry* GetConnectedInputPort(const OutputPort& output, const CT& type) const;
    int GetConnectedInputNumber(int output, const CT& type) const;
    int GetConnectedInputNumber(const OutputPort& output, const CT& type) const;
    QString GetConnectedInputId(int output, const CT& type) const;
    QString GetConnectedInputId(const OutputPort& output, const CT& type) const;
    QList<OutputPortEntry*> GetConnectedOutputPorts(int input, const CT& type) const;
    QList<OutputPortEntry*> GetConnectedOutputPorts(const InputPort& input, const CT& type) const;
    QList<int> GetConnectedOutputNumbers(int input, const CT& type) const;
    QList<int> GetConnectedOutputNumbers(const InputPort& input, const CT& type) const;
    QStringList GetConnectedOutputIds(int input, const CT& type) const;
    QStringList GetConnectedOutputIds(const InputPort& input, const CT& type) const;
    bool IsConnected(int output, int input, const CT& type) const;
    bool IsConnected(const OutputPort& output, const InputPort& input, const CT& type) const;
    bool IsConnected(const OutputPort& output, int input, const CT& type) const;
    bool IsConnected(int output, const InputPort& input, const CT& type) const;

    // Side titles and the unit's description, chosen by capabilities, the
    // output count and the version string's product markers.
    QString GetInputsLabel(bool capitals) const;
    QString GetOutputsLabel(bool capitals) const;
    QString GetTitle() const;

    void RemoveAllPorts();

public slots:
    // True when the port exists; a differing name is stored and announced.
    bool SetOutputPortName(const int& output, const QString& name);
    bool SetInputPortName(const int& input, const QString& name);
    // True when both ports exist, or the output exists and the input is 0
    // (no input); a new connection is announced.
    bool SetConnection(const int& output, const int& input, const CT& type);
    bool SetConnection(const int& output, const InputPort& input, const CT& type);
    bool SetConnection(const OutputPort& output, const int& input, const CT& type);
    bool SetConnection(const OutputPort& output, const InputPort& input, const CT& type);
    // Each answers the capability's value afterwards.
    bool SetSupportsInputVolumeControl(const bool& value);
    bool SetSupportsOutputVolumeControl(const bool& value);
    bool SetSupportsInputMuting(const bool& value);
    bool SetSupportsOutputMuting(const bool& value);
    bool SetSupportsAudioSwitching(const bool& value);
    bool SetSupportsKVMSwitching(const bool& value);
    bool SetSupportsSwitchInputNaming(const bool& value);
    bool SetSupportsSwitchOutputNaming(const bool& value);
    bool DisableSupportsInputVolumeControl();
    bool DisableSupportsOutputVolumeControl();
    bool DisableSupportsInputMuting();
    bool DisableSupportsOutputMuting();
    bool DisableSupportsAudioSwitching();
    bool DisableSupportsKVMSwitching();
    bool DisableSupportsSwitchInputNaming();
    bool DisableSupportsSwitchOutputNaming();
    bool EnableSupportsInputVolumeControl();
    bool EnableSupportsOutputVolumeControl();
    bool EnableSupportsInputMuting();
    bool EnableSupportsOutputMuting();
    bool EnableSupportsAudioSwitching();
    bool EnableSupportsKVMSwitching();
    bool EnableSupportsSwitchInputNaming();
    bool EnableSupportsSwitchOutputNaming();
    bool ToggleSupportsInputVolumeControl();
    bool ToggleSupportsOutputVolumeControl();
    bool ToggleSupportsInputMuting();
    bool ToggleSupportsOutputMuting();
    bool ToggleSupportsAudioSwitching();
    bool ToggleSupportsKVMSwitching();
    bool ToggleSupportsSwitchInputNaming();
    bool ToggleSupportsSwitchOutputNaming();
    // Rebuilds all ports with default names, every output on input 1 for
    // both types; a switch that had ports becomes invalid on the way.
    void SetSize(int outputs, int inputs);
    void SetSwitchNumber(int switchNumber);
    // Invalidating also drops the unit capabilities and the version string.
    void SetValid(bool valid);
    void SetVersionString(const QString& versionString);
    // The port names in the port-name file.
    void SaveNamesToFile(const char* fileName);
    void ApplyNamesFromFile(const char* fileName);
    // Stored without a signal; numbers outside 1..count do nothing.
    void SetInputPortMuteStateByNumber(const int& input, const bool& muted);
    void SetOutputPortMuteStateByNumber(const int& output, const bool& muted);
    void SetOutputPortVolumeByNumber(const int& output, const int& volume);
    void SetInputPortVolumeByNumber(const int& input, const int& volume);

signals:
    void MadeConnection(int output, int input, CT type);
    void ChangedSize(int outputs, int inputs);
    void ChangedValidity(bool valid);
    void ChangedSwitchNumber(int switchNumber);
    void ChangedInputPortName(int input);
    void ChangedOutputPortName(int output);
    void ChangedVersionString(const QString& versionString);
    void ChangedSupportsInputVolumeControl(bool value);
    void ChangedSupportsOutputVolumeControl(bool value);
    void ChangedSupportsInputMuting(bool value);
    void ChangedSupportsOutputMuting(bool value);
    void ChangedSupportsAudioSwitching(bool value);
    void ChangedSupportsKVMSwitching(bool value);
    void ChangedSupportsSwitchInputNaming(bool value);
    void ChangedSupportsSwitchOutputNaming(bool value);
    // Declared for listeners of single port values; not emitted.
    void ChangedOutputVolume(int output, int volume);
    void ChangedInputVolume(int input, int volume);
    void ChangedOutputMuteState(int output, bool muted);
    void ChangedInputMuteState(int input, bool muted);

private:
    enum Capability {
        CapInputVolumeControl,
        CapOutputVolumeControl,
        CapInputMuting,
        CapOutputMuting,
        CapAudioSwitching,
        CapKVMSwitching,
        CapSwitchInputNaming,
        CapSwitchOutputNaming,
        CapabilityCount
    };

    void ResetState();
    bool SetCapability(Capability capability, bool value);
    void ClearPorts();

    bool m_capabilities[CapabilityCount] = {};
    bool m_valid = false;
    int m_outputCount = 0;
    int m_inputCount = 0;
    int m_switchNumber = 0;
    QString m_versionString;
    // Owned entries at fixed addresses: the entries refer to each other.
    std::vector<std::unique_ptr<OutputPortEntry>> m_outputs;
    std::vector<std::unique_ptr<InputPortEntry>> m_inputs;
};

// Orderings by unit address.
bool SwitchNumberLess(const VirtualSwitch& a, const VirtualSwitch& b);
bool SwitchNumberGreater(const VirtualSwitch& a, const VirtualSwitch& b);
