/*
 * Holds everything the monitor knows about one switch unit as plain fields with getters and
 * setters. Six capability flags say which per-port lists are meaningful. Six 32-byte arrays hold
 * those lists, and every per-port accessor goes through the private Get and Set helpers, which
 * turn port n into slot n-1. The input and output counts are stored apart from the arrays and are
 * not checked against port numbers here.
 */
#pragma once

#include <QString>
#include <QtGlobal>

#include "model/tristate.h"

// The monitor's flat record of one switch unit: where it is, its size, its
// capabilities, its connections, the volume and mute state of its ports and
// its version string. Per-port entries are addressed by port number 1..32;
// a number outside that range reads 0 and stores nothing.
class SwitchState {
public:
    // Length of every per-port array; the text form also caps each list at this many entries.
    static constexpr int MaxPorts = 32;

    // Only the location is given; arrays, counts and type start at zero and the version string
    // empty.
    SwitchState(int comport, int switchNumber);

    TriState GetKVMSwitching() const { return kvmSwitching; }
    void SetKVMSwitching(TriState t) { kvmSwitching = t; }
    TriState GetAudioSwitching() const { return audioSwitching; }
    void SetAudioSwitching(TriState t) { audioSwitching = t; }
    TriState GetInputVolumeControl() const { return inputVolumeControl; }
    void SetInputVolumeControl(TriState t) { inputVolumeControl = t; }
    TriState GetOutputVolumeControl() const { return outputVolumeControl; }
    void SetOutputVolumeControl(TriState t) { outputVolumeControl = t; }
    TriState GetInputMuting() const { return inputMuting; }
    void SetInputMuting(TriState t) { inputMuting = t; }
    TriState GetOutputMuting() const { return outputMuting; }
    void SetOutputMuting(TriState t) { outputMuting = t; }

    // KVM / audio input connected to output n (0: none known).
    quint8 GetKVMConnection(int n) const { return Get(kvmConnection, n); }
    void SetKVMConnection(int n, quint8 input) { Set(kvmConnection, n, input); }
    quint8 GetAudioConnection(int n) const { return Get(audioConnection, n); }
    void SetAudioConnection(int n, quint8 input) { Set(audioConnection, n, input); }
    // Volume and mute of inputs are indexed by input port; the text writer emits as many entries
    // as the input count, the other lists as many as the output count.
    quint8 GetInputVolume(int n) const { return Get(inputVolume, n); }
    void SetInputVolume(int n, quint8 volume) { Set(inputVolume, n, volume); }
    quint8 GetOutputVolume(int n) const { return Get(outputVolume, n); }
    void SetOutputVolume(int n, quint8 volume) { Set(outputVolume, n, volume); }
    quint8 GetInputMute(int n) const { return Get(inputMute, n); }
    void SetInputMute(int n, quint8 state) { Set(inputMute, n, state); }
    quint8 GetOutputMute(int n) const { return Get(outputMute, n); }
    void SetOutputMute(int n, quint8 state) { Set(outputMute, n, state); }

    int GetComport() const { return comport; }
    void SetComport(int c) { comport = c; }
    int GetSwitchNumber() const { return switchNumber; }
    void SetSwitchNumber(int s) { switchNumber = s; }
    quint8 GetNumberOfInputs() const { return numberOfInputs; }
    void SetNumberOfInputs(quint8 n) { numberOfInputs = n; }
    quint8 GetNumberOfOutputs() const { return numberOfOutputs; }
    void SetNumberOfOutputs(quint8 n) { numberOfOutputs = n; }
    // For example, SetSize(4, 8) makes the text writer emit four input-volume entries and eight
    // KVM entries.
    void SetSize(quint8 inputs, quint8 outputs)
    {
        numberOfInputs = inputs;
        numberOfOutputs = outputs;
    }

    // The whole version reply line of the unit, its closing CR included.
    QString GetVersionString() const { return versionString; }
    void SetVersionString(const QString &v) { versionString = v; }
    int GetType() const { return type; }
    void SetType(int t) { type = t; }

private:
    using PortBytes = quint8[MaxPorts];

    // Port 0 or 33 fails, so Get answers 0 and Set stores nothing.
    static bool InRange(int n) { return n >= 1 && n <= MaxPorts; }
    static quint8 Get(const PortBytes &a, int n) { return InRange(n) ? a[n - 1] : 0; }
    static void Set(PortBytes &a, int n, quint8 v)
    {
        if (InRange(n))
            a[n - 1] = v;
    }

    // A list whose flag reads No is left out of the text form, and a unit with both switching
    // flags No gives no text at all.
    TriState kvmSwitching;
    TriState audioSwitching;
    TriState inputVolumeControl;
    TriState outputVolumeControl;
    TriState inputMuting;
    TriState outputMuting;
    PortBytes kvmConnection = {};
    PortBytes audioConnection = {};
    PortBytes inputVolume = {};
    PortBytes outputVolume = {};
    PortBytes inputMute = {};
    PortBytes outputMute = {};
    int comport;
    int switchNumber;
    quint8 numberOfInputs = 0;
    quint8 numberOfOutputs = 0;
    QString versionString;
    int type = 0;
};
