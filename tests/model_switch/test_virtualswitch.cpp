/*
 * Tests VirtualSwitch in several areas: sizing and default ports, and connecting outputs to inputs
 * per type, with input 0 meaning none. It also covers port naming, capability flags and how they
 * reach the ports, invalidation and its signal order, and the title and labels derived from size,
 * flags and version text. SignalLog checks which signals each call emits and in what order.
 * VerifyConnectionLists checks that each output's connected input and each input's list of outputs
 * agree. Ports exist only after SetSize(outputs, inputs), so tests size the switch before
 * connecting.
 */
#include <QtTest>

#include <QRandomGenerator>

#include "model/virtualswitch.h"
#include "signallog.h"

namespace {

// Every output sits on the list of the input it refers to per type, and
// on no other; an output on no input is on no list.
void VerifyConnectionLists(const VirtualSwitch& s)
{
    // For each type and output, the output must appear exactly once, on the list of its own input,
    // and on no other list; an output on no input appears on none.
    for (CT type : {CT::Kvm, CT::Audio}) {
        for (int o = 1; o <= s.NumberOfOutputs(); ++o) {
            OutputPortEntry* out = s.GetOutputPort(o);
            int seen = 0;
            for (int i = 1; i <= s.NumberOfInputs(); ++i) {
                // count rather than contains, so a duplicate entry on a list is also caught.
                const int count = int(s.GetInputPort(i)->ConnectedOutputs(type).count(out));
                seen += count;
                QCOMPARE(count, out->ConnectedInput(type) == s.GetInputPort(i) ? 1 : 0);
            }
            // Summed over all inputs, the output appears once when it has an input and never when
            // it has none.
            QCOMPARE(seen, out->ConnectedInput(type) ? 1 : 0);
        }
    }
}

} // namespace

class TestVirtualSwitch : public QObject {
    Q_OBJECT
private slots:
    void newSwitchIsEmpty()
    {
        // The second argument becomes the object name.
        VirtualSwitch s(nullptr, "VirtualSwitch");
        QCOMPARE(s.objectName(), QString("VirtualSwitch"));
        QVERIFY(!s.IsValid());
        QCOMPARE(s.NumberOfOutputs(), 0);
        // No ports exist before SetSize, so port lookups give null.
        QCOMPARE(s.GetOutputPort(1), nullptr);
        QCOMPARE(s.GetConnectedInputId(1, CT::Kvm), QString());
        // The id of a missing connection is a null string, not just an empty one.
        QVERIFY(s.GetConnectedInputId(1, CT::Kvm).isNull());
    }

    void setSizeBuildsDefaultPorts()
    {
        VirtualSwitch s;
        SignalLog log(s);
        // The arguments are outputs, then inputs; sizing alone does not make the switch valid.
        s.SetSize(4, 8);
        QCOMPARE(log.take(), QStringList{"ChangedSize(4,8)"});
        QVERIFY(!s.IsValid());
        QCOMPARE(s.NumberOfOutputs(), 4);
        QCOMPARE(s.NumberOfInputs(), 8);
        QCOMPARE(s.GetOutputPort(4)->GetName(), QString("Out/User 4"));
        QCOMPARE(s.GetInputPort(8)->GetName(), QString("In/Cpu 8"));
        QCOMPARE(s.GetInputPort(8)->GetIdText(), QString("Input 8"));
        // Every output starts on input 1 for both types, listed in output order.
        QCOMPARE(s.GetConnectedOutputNumbers(1, CT::Kvm), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(s.GetConnectedOutputNumbers(1, CT::Audio), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(s.GetConnectedOutputIds(1, CT::Kvm).first(), QString("Output 1"));
        QVERIFY(s.GetConnectedOutputNumbers(2, CT::Kvm).isEmpty());
        // The same size again emits nothing.
        s.SetSize(4, 8);
        QVERIFY(log.take().isEmpty());
        VerifyConnectionLists(s);
    }

    void setSizeWithoutInputs()
    {
        VirtualSwitch s;
        // With no inputs, every output starts on no input.
        s.SetSize(3, 0);
        for (int o = 1; o <= 3; ++o)
            QCOMPARE(s.GetConnectedInputNumber(o, CT::Kvm), 0);
        // Already on no input: nothing to change.
        SignalLog log(s);
        // Moving an output to 0 while it is already on none returns true and emits nothing.
        QVERIFY(s.SetConnection(1, 0, CT::Kvm));
        QVERIFY(log.take().isEmpty());
    }

    void resizeOrEmptyInvalidates()
    {
        VirtualSwitch s;
        s.SetSize(2, 2);
        s.SetValid(true);
        s.EnableSupportsKVMSwitching();
        SignalLog log(s);
        // Resizing a valid switch first drops the enabled capabilities, then validity, and then
        // announces the new size.
        s.SetSize(3, 2);
        QCOMPARE(log.take(),
                 (QStringList{"ChangedSupportsKVMSwitching(false)", "ChangedValidity(false)", "ChangedSize(3,2)"}));
        QVERIFY(!s.IsValid());
        s.SetValid(true);
        log.take();
        // Emptying a valid switch announces only the loss of validity, and all ports are gone.
        s.SetSize(0, 0);
        QCOMPARE(log.take(), QStringList{"ChangedValidity(false)"});
        QCOMPARE(s.NumberOfOutputs() + s.NumberOfInputs(), 0);
        QCOMPARE(s.GetInputPort(1), nullptr);
        s.SetSize(2, 2);
        log.take();
        s.SetSize(0, 0); // already invalid: nothing to announce
        QVERIFY(log.take().isEmpty());
    }

    void setConnection_data()
    {
        QTest::addColumn<int>("output");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("signals");
        // A failed call changes nothing and emits nothing. Reconnecting output 2 to input 1, where
        // it already is, still returns true.
        QTest::newRow("kvm 2 to 3") << 2 << 3 << 0 << true << QStringList{"MadeConnection(2,3,0)"};
        QTest::newRow("audio 4 to 8") << 4 << 8 << 1 << true << QStringList{"MadeConnection(4,8,1)"};
        QTest::newRow("already there") << 2 << 1 << 0 << true << QStringList();
        QTest::newRow("input 9 of 8") << 2 << 9 << 0 << false << QStringList();
        QTest::newRow("output 0") << 0 << 3 << 0 << false << QStringList();
        QTest::newRow("output 5 of 4") << 5 << 3 << 0 << false << QStringList();
        // The row expects the signal to carry 7 exactly as given.
        QTest::newRow("other type acts on kvm") << 2 << 3 << 7 << true << QStringList{"MadeConnection(2,3,7)"};
    }
    void setConnection()
    {
        QFETCH(int, output);
        QFETCH(int, input);
        QFETCH(int, type);
        QFETCH(bool, result);
        VirtualSwitch s;
        s.SetSize(4, 8);
        SignalLog log(s);
        QSignalSpy spy(&s, &VirtualSwitch::MadeConnection);
        QCOMPARE(s.SetConnection(output, input, CT(type)), result);
        QTEST(log.take(), "signals");
        // The signal's third argument is the type as passed in.
        if (!spy.isEmpty())
            QCOMPARE(spy.first().at(2).value<CT>(), CT(type));
        // other is the type this call must leave alone.
        const CT other = CTIndex(CT(type)) == 0 ? CT::Audio : CT::Kvm;
        // On success the output reads the new input. On failure an output within 1 to 4 keeps its
        // default input 1, and one outside the switch reads 0.
        const int expected = result ? input : (output >= 1 && output <= 4 ? 1 : 0);
        QCOMPARE(s.GetConnectedInputNumber(output, CT(type)), expected);
        QCOMPARE(s.GetConnectedInputNumber(output, other), output >= 1 && output <= 4 ? 1 : 0);
        QCOMPARE(s.IsConnected(output, input, CT(type)), result);
        // Input 1 is skipped because the output was already on it. Otherwise the output must have
        // left input 1's list for this type only.
        if (result && input != 1) {
            QCOMPARE(s.GetConnectedOutputNumbers(input, CT(type)), QList<int>{output});
            QVERIFY(!s.GetConnectedOutputNumbers(1, CT(type)).contains(output));
            QVERIFY(s.GetConnectedOutputNumbers(1, other).contains(output));
        }
        // Repeating the call gives the same result and emits nothing.
        QCOMPARE(s.SetConnection(output, input, CT(type)), result);
        QVERIFY(log.take().isEmpty());
        VerifyConnectionLists(s);
    }

    // Output 2 of a 4x8 switch starts on `previous` (0: no input) for both
    // types; then `value` is set for `type` alone.
    void noInput_data()
    {
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("after");
        QTest::addColumn<QStringList>("signals");
        QTest::newRow("kvm 3 to none") << 3 << 0 << 0 << true << 0 << QStringList{"MadeConnection(2,0,0)"};
        QTest::newRow("audio 1 to none") << 1 << 0 << 1 << true << 0 << QStringList{"MadeConnection(2,0,1)"};
        QTest::newRow("other type to none acts on kvm") << 3 << 0 << 7 << true << 0
                                                        << QStringList{"MadeConnection(2,0,7)"};
        // Moving from none to none returns true and stays silent.
        QTest::newRow("none to none") << 0 << 0 << 0 << true << 0 << QStringList();
        QTest::newRow("none to 4") << 0 << 4 << 1 << true << 4 << QStringList{"MadeConnection(2,4,1)"};
        QTest::newRow("none to 1") << 0 << 1 << 0 << true << 1 << QStringList{"MadeConnection(2,1,0)"};
        // Input 9 of 8 and input -1 fail and leave the output where it was, on no input included.
        QTest::newRow("none, 9 of 8") << 0 << 9 << 0 << false << 0 << QStringList();
        QTest::newRow("3, 9 of 8") << 3 << 9 << 1 << false << 3 << QStringList();
        QTest::newRow("3, -1") << 3 << -1 << 0 << false << 3 << QStringList();
    }
    void noInput()
    {
        QFETCH(int, previous);
        QFETCH(int, value);
        QFETCH(int, type);
        QFETCH(bool, result);
        QFETCH(int, after);
        VirtualSwitch s;
        s.SetSize(4, 8);
        // Both types start on previous, so the test can check that the other type stays there.
        QVERIFY(s.SetConnection(2, previous, CT::Kvm) && s.SetConnection(2, previous, CT::Audio));
        const CT other = CTIndex(CT(type)) == 0 ? CT::Audio : CT::Kvm;
        SignalLog log(s);
        QCOMPARE(s.SetConnection(2, value, CT(type)), result);
        QTEST(log.take(), "signals");
        QCOMPARE(s.GetConnectedInputNumber(2, CT(type)), after);
        QCOMPARE(s.GetConnectedInputPort(2, CT(type)), s.GetInputPort(after));
        // The id is null exactly when the output is on no input.
        QCOMPARE(s.GetConnectedInputId(2, CT(type)).isNull(), after == 0);
        QCOMPARE(s.GetConnectedInputNumber(2, other), previous);
        // Across all 8 inputs, only the new input lists output 2 for this type, and only the old
        // one for the other type.
        for (int i = 1; i <= 8; ++i) {
            QCOMPARE(s.GetConnectedOutputNumbers(i, CT(type)).contains(2), i == after);
            QCOMPARE(s.GetConnectedOutputNumbers(i, other).contains(2), i == previous);
            QCOMPARE(s.IsConnected(2, i, CT(type)), i == after);
        }
        // The other outputs stay on input 1, in their order.
        QCOMPARE(s.GetConnectedOutputNumbers(1, CT(type)), after == 1 ? (QList<int>{1, 3, 4, 2}) : (QList<int>{1, 3, 4}));
        // Input 0 is never reported as connected, even while the output is on no input.
        QVERIFY(!s.IsConnected(2, 0, CT(type)));
        QCOMPARE(s.SetConnection(2, value, CT(type)), result);
        QVERIFY(log.take().isEmpty());
        VerifyConnectionLists(s);
    }

    void portOverloadsAnswerByNumber()
    {
        VirtualSwitch s;
        s.SetSize(4, 8);
        // Free-standing port objects: only their numbers, 2 and 3, are used to find the switch's
        // own ports.
        OutputPort out;
        out.SetNumber(2);
        InputPort in;
        in.SetNumber(3);
        QVERIFY(s.SetConnection(out, in, CT::Audio));
        QVERIFY(s.IsConnected(out, in, CT::Audio));
        QVERIFY(s.IsConnected(2, in, CT::Audio) && s.IsConnected(out, 3, CT::Audio));
        QCOMPARE(s.GetConnectedInputPort(out, CT::Audio), s.GetInputPort(3));
        QCOMPARE(s.GetConnectedInputId(out, CT::Audio), QString("Input 3"));
        QCOMPARE(s.GetConnectedOutputIds(in, CT::Audio), QStringList{"Output 2"});
        // Number and port arguments can be mixed in either position.
        QVERIFY(s.SetConnection(2, in, CT::Kvm) && s.SetConnection(out, 4, CT::Kvm));
        QCOMPARE(s.GetConnectedInputNumber(out, CT::Kvm), 4);
    }

    // Numbers clamp at 64, so outputs 64 to 70 all read 64: moving one of
    // them must not take another off its input's list.
    void randomConnectionsKeepListsConsistent_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("inputs");
        QTest::newRow("4x8") << 4 << 8;
        QTest::newRow("70x3, clamped numbers") << 70 << 3;
        QTest::newRow("2x66, clamped numbers") << 2 << 66;
    }
    void randomConnectionsKeepListsConsistent()
    {
        QFETCH(int, outputs);
        QFETCH(int, inputs);
        VirtualSwitch s;
        s.SetSize(outputs, inputs);
        QRandomGenerator rng(12345);
        for (int step = 0; step < 2000; ++step) {
            // The draws include output 0 and output outputs+1, which must fail, input 0, which
            // means none, and input inputs+1, which must fail.
            const int o = rng.bounded(0, outputs + 2);
            const int i = rng.bounded(0, inputs + 2);
            const CT type = CT(rng.bounded(0, 3));
            const bool ok = s.SetConnection(o, i, type);
            // Success comes exactly for outputs 1 to outputs and inputs 0 to inputs, whatever type
            // is drawn.
            QCOMPARE(ok, o >= 1 && o <= outputs && i >= 0 && i <= inputs);
            if (ok)
                QCOMPARE(s.GetOutputPort(o)->ConnectedInput(type), s.GetInputPort(i));
        }
        // After 2000 steps, every output must still sit on exactly the list its own input pointer
        // names.
        VerifyConnectionLists(s);
    }

    void renames()
    {
        VirtualSwitch s;
        s.SetSize(4, 8);
        SignalLog log(s);
        QVERIFY(s.SetInputPortName(3, "Server"));
        // Setting the same name again still returns true but emits nothing.
        QVERIFY(s.SetInputPortName(3, "Server"));
        QVERIFY(s.SetOutputPortName(4, "Desk"));
        // Numbers outside the switch return false and emit nothing.
        QVERIFY(!s.SetInputPortName(9, "Nine"));
        QVERIFY(!s.SetOutputPortName(0, "Zero"));
        QCOMPARE(log.take(), (QStringList{"ChangedInputPortName(3)", "ChangedOutputPortName(4)"}));
        // The numbered name is the port number, a dot and a space, then the name.
        QCOMPARE(s.GetInputPort(3)->GetNumberedName(), QString("3. Server"));
    }

    void invalidatingDropsCapabilitiesInOrder()
    {
        VirtualSwitch s;
        s.SetSize(2, 2);
        s.SetValid(true);
        s.EnableSupportsKVMSwitching();
        s.EnableSupportsAudioSwitching();
        s.EnableSupportsSwitchInputNaming();
        s.SetVersionString("V1\r");
        SignalLog log(s);
        // Going invalid drops audio, then KVM. It then clears the version, seen as the empty
        // ChangedVersionString, and then announces validity. Naming support and the size are kept.
        s.SetValid(false);
        QCOMPARE(log.take(), (QStringList{"ChangedSupportsAudioSwitching(false)", "ChangedSupportsKVMSwitching(false)",
                                          "ChangedVersionString()", "ChangedValidity(false)"}));
        QVERIFY(s.SupportsSwitchInputNaming());
        QCOMPARE(s.NumberOfOutputs(), 2);
        // Already invalid, so nothing is emitted.
        s.SetValid(false);
        QVERIFY(log.take().isEmpty());
    }

    void invalidatingOrderOfAllSix()
    {
        VirtualSwitch s;
        s.SetValid(true);
        // The drop order checked below is not the order of enabling, so the order is set by the
        // switch itself.
        for (auto slot : {&VirtualSwitch::EnableSupportsInputVolumeControl, &VirtualSwitch::EnableSupportsOutputVolumeControl,
                          &VirtualSwitch::EnableSupportsInputMuting, &VirtualSwitch::EnableSupportsOutputMuting,
                          &VirtualSwitch::EnableSupportsAudioSwitching, &VirtualSwitch::EnableSupportsKVMSwitching})
            (s.*slot)();
        SignalLog log(s);
        s.SetValid(false);
        QCOMPARE(log.take(), (QStringList{"ChangedSupportsOutputMuting(false)", "ChangedSupportsInputMuting(false)",
                                          "ChangedSupportsOutputVolumeControl(false)",
                                          "ChangedSupportsInputVolumeControl(false)",
                                          "ChangedSupportsAudioSwitching(false)", "ChangedSupportsKVMSwitching(false)",
                                          "ChangedValidity(false)"}));
    }

    void destructionInvalidatesFirst()
    {
        auto* s = new VirtualSwitch;
        s->SetSize(2, 2);
        s->SetValid(true);
        SignalLog log(*s);
        // The destructor announces the loss of validity while the log is still connected.
        delete s;
        QCOMPARE(log.take(), QStringList{"ChangedValidity(false)"});
    }

    void capabilitySlots_data()
    {
        QTest::addColumn<QString>("name");
        for (const char* n : {"InputVolumeControl", "OutputVolumeControl", "InputMuting", "OutputMuting",
                              "AudioSwitching", "KVMSwitching", "SwitchInputNaming", "SwitchOutputNaming"})
            QTest::newRow(n) << QString(n);
    }
    void capabilitySlots()
    {
        QFETCH(QString, name);
        VirtualSwitch s;
        SignalLog log(s);
        bool invoked = true;
        // Calls Enable, Disable or Toggle by name through the meta-object, so each must be an
        // invokable slot returning bool; invoked turns false if any call cannot be made.
        auto call = [&](const QString& slot) {
            bool result = false;
            invoked &= QMetaObject::invokeMethod(&s, qPrintable(slot + "Supports" + name), Q_RETURN_ARG(bool, result));
            return result;
        };
        auto set = [&](bool v) {
            // result starts as the opposite of v, so a call that never writes it fails the check.
            bool result = !v;
            invoked &= QMetaObject::invokeMethod(&s, qPrintable("SetSupports" + name), Q_RETURN_ARG(bool, result),
                                                 Q_ARG(bool, v));
            return result;
        };
        const QString on = "ChangedSupports" + name + "(true)";
        const QString off = "ChangedSupports" + name + "(false)";
        // Toggle from off returns the new state, true, and announces it.
        QCOMPARE(call("Toggle"), true);
        QCOMPARE(log.take(), QStringList{on});
        // Enable and SetSupports(true) on a flag already set both return true and emit nothing.
        QCOMPARE(call("Enable"), true);
        QCOMPARE(set(true), true);
        QVERIFY(log.take().isEmpty());
        QCOMPARE(call("Disable"), false);
        QCOMPARE(log.take(), QStringList{off});
        // After the disable, set(true) announces on, then Toggle returns false and announces off.
        QCOMPARE(set(true), true);
        QCOMPARE(call("Toggle"), false);
        QCOMPARE(log.take(), (QStringList{on, off}));
        QVERIFY(invoked);
    }

    void portSupportFollowsSwitch_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("inputs");
        QTest::addColumn<bool>("mute");
        QTest::newRow("input volume") << "InputVolumeControl" << true << false;
        QTest::newRow("output volume") << "OutputVolumeControl" << false << false;
        QTest::newRow("input muting") << "InputMuting" << true << true;
        QTest::newRow("output muting") << "OutputMuting" << false << true;
    }
    void portSupportFollowsSwitch()
    {
        QFETCH(QString, name);
        QFETCH(bool, inputs);
        QFETCH(bool, mute);
        VirtualSwitch s;
        s.SetSize(3, 8);
        // mute chooses which support the row checks, mute or volume.
        auto supported = [&](Port* p) { return mute ? p->IsMuteSupported() : p->IsVolumeSupported(); };
        auto all = [&](bool side) {
            const int n = side ? 8 : 3;
            int count = 0;
            for (int i = 1; i <= n; ++i)
                count += supported(side ? static_cast<Port*>(s.GetInputPort(i)) : s.GetOutputPort(i)) ? 1 : 0;
            return count;
        };
        // Enabling a flag marks every port on its own side and none on the other.
        QVERIFY(QMetaObject::invokeMethod(&s, qPrintable("EnableSupports" + name)));
        QCOMPARE(all(inputs), inputs ? 8 : 3);
        QCOMPARE(all(!inputs), 0);
        // Unchanged flag: the ports are left alone.
        Port* first = inputs ? static_cast<Port*>(s.GetInputPort(1)) : s.GetOutputPort(1);
        if (mute)
            first->SetMuteSupported(false);
        else
            first->SetVolumeSupported(false);
        // Enabling a flag that is already on leaves the ports alone, so the one cleared by hand
        // stays cleared: 7 of 8 inputs or 2 of 3 outputs.
        QVERIFY(QMetaObject::invokeMethod(&s, qPrintable("EnableSupports" + name)));
        QCOMPARE(all(inputs), (inputs ? 8 : 3) - 1);
    }

    void perPortMuteAndVolumeAreSilent()
    {
        VirtualSwitch s;
        s.SetSize(2, 3);
        SignalLog log(s);
        // Per-port setters emit no switch signal; numbers outside the switch, input 4 of 3 and
        // output 0, are ignored.
        s.SetInputPortMuteStateByNumber(3, true);
        s.SetOutputPortVolumeByNumber(2, 150);
        s.SetInputPortVolumeByNumber(1, 7);
        s.SetOutputPortMuteStateByNumber(2, true);
        s.SetInputPortMuteStateByNumber(4, true);
        s.SetOutputPortVolumeByNumber(0, 1);
        QVERIFY(log.take().isEmpty());
        QVERIFY(s.GetInputPort(3)->IsMuted() && s.GetOutputPort(2)->IsMuted());
        // The 150 set above is stored as 99.
        QCOMPARE(int(s.GetOutputPort(2)->GetVolume()), 99);
        QCOMPARE(int(s.GetInputPort(1)->GetVolume()), 7);
    }

    void titlesAndLabels_data()
    {
        QTest::addColumn<bool>("kvm");
        QTest::addColumn<bool>("audio");
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("inLabel");
        QTest::addColumn<QString>("outLabel");
        // "dim=<" in the version gives the VX prefix and the Cpus and Users labels.
        QTest::newRow("kvm dim") << true << false << 8 << 16 << 3 << "x dim=< y" << "VX - 8x16 - [Unit Address 3]"
                                 << "Cpus" << "Users";
        // Both the "$$in:" and the "$$out:" marker together give the RW prefix, size written
        // inputs first (16x8), and the Inputs and Outputs labels.
        QTest::newRow("kvm in/out") << true << false << 8 << 16 << 3 << "$$in:16$$out:8"
                                    << "RW - 16x8 - [Unit Address 3]" << "Inputs" << "Outputs";
        // Without markers a KVM title reads outputs x inputs, with the In/Cpus and Out/Users
        // labels.
        QTest::newRow("kvm plain") << true << false << 8 << 16 << 3 << "V1" << "8x16 - [Unit Address 3]" << "In/Cpus"
                                   << "Out/Users";
        // One marker alone is not enough for RW.
        QTest::newRow("kvm only in marker") << true << false << 8 << 16 << 3 << "$$in:16"
                                            << "8x16 - [Unit Address 3]" << "In/Cpus" << "Out/Users";
        // One output gives "8U" with no dash before the bracket, and a singular output label.
        QTest::newRow("kvm one output") << true << false << 1 << 8 << 2 << "dim=<" << "VX - 8U [Unit Address 2]"
                                        << "Cpus" << "User";
        // With audio added, the title becomes "KVM & Audio Switch" with no VX prefix, while the
        // labels still follow the marker.
        QTest::newRow("kvm and audio") << true << true << 4 << 8 << 1 << "dim=<"
                                       << "KVM & Audio Switch 4x8 - [Unit Address 1]" << "Cpus" << "Users";
        // Audio alone gives an "Audio Switch" title and Inputs and Outputs labels, singular for
        // one output, whatever the version.
        QTest::newRow("audio one output") << false << true << 1 << 8 << 5 << "V"
                                          << "Audio Switch 1x8 - [Unit Address 5]" << "Inputs" << "Output";
        QTest::newRow("audio") << false << true << 4 << 8 << 5 << "dim=<" << "Audio Switch 4x8 - [Unit Address 5]"
                               << "Inputs" << "Outputs";
        // With neither type supported, the title holds only size and address.
        QTest::newRow("neither") << false << false << 1 << 2 << 6 << "dim=<" << "1x2 - [Unit Address 6]" << "Inputs"
                                 << "Outputs";
    }
    void titlesAndLabels()
    {
        QFETCH(bool, kvm);
        QFETCH(bool, audio);
        QFETCH(int, outputs);
        QFETCH(int, inputs);
        QFETCH(int, address);
        QFETCH(QString, version);
        QFETCH(QString, inLabel);
        QFETCH(QString, outLabel);
        VirtualSwitch s;
        s.SetSize(outputs, inputs);
        s.SetSwitchNumber(address);
        s.SetVersionString(version);
        s.SetSupportsKVMSwitching(kvm);
        s.SetSupportsAudioSwitching(audio);
        QTEST(s.GetTitle(), "title");
        QCOMPARE(s.GetInputsLabel(false), inLabel);
        QCOMPARE(s.GetOutputsLabel(false), outLabel);
        // Passing true gives the same labels in upper case.
        QCOMPARE(s.GetInputsLabel(true), inLabel.toUpper());
        QCOMPARE(s.GetOutputsLabel(true), outLabel.toUpper());
    }

    void orderingBySwitchNumber()
    {
        VirtualSwitch a, b;
        a.SetSwitchNumber(2);
        b.SetSwitchNumber(5);
        // Both comparisons are strict.
        QVERIFY(SwitchNumberLess(a, b) && !SwitchNumberLess(b, a));
        QVERIFY(SwitchNumberGreater(b, a) && !SwitchNumberGreater(a, b));
    }
};

QTEST_GUILESS_MAIN(TestVirtualSwitch)
#include "test_virtualswitch.moc"
