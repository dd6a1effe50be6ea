/*
 * Tests ApplySwitchState, which carries a SwitchState record into a VirtualSwitch. The first
 * record applied to an empty switch sets validity, address, size and version and announces them in
 * a fixed order, followed by connection changes and capability flags. Later records leave size,
 * address and version as they were, and repeating a record emits nothing. SignalLog captures the
 * signals, and SmallUnit supplies a base record that each test varies.
 */
#include <QtTest>

#include "model/applyswitchstate.h"
#include "signallog.h"

namespace {

// A KVM and audio unit at address 3: 2 outputs, 4 inputs; KVM 2->3,
// 1 stays on 1; audio 1->2; output muting and input volume known.
SwitchState SmallUnit()
{
    // Comport 1, switch number 3; the number becomes the unit address in the title.
    SwitchState st(1, 3);
    // The record takes inputs first, while the switch reports outputs first, so the log shows
    // ChangedSize(2,4).
    st.SetSize(4, 2);
    st.SetKVMSwitching(TriState::Yes);
    st.SetAudioSwitching(TriState::Yes);
    st.SetInputVolumeControl(TriState::Yes);
    st.SetOutputVolumeControl(TriState::No);
    st.SetInputMuting(TriState::No);
    st.SetOutputMuting(TriState::Yes);
    // A new switch puts every output on input 1 for both types, so KVM 1 on 1 and audio 2 on 1
    // change nothing and only two MadeConnection lines appear.
    st.SetKVMConnection(1, 1);
    st.SetKVMConnection(2, 3);
    st.SetAudioConnection(1, 2);
    st.SetAudioConnection(2, 1);
    st.SetInputVolume(4, 80);
    st.SetOutputMute(2, 1);
    st.SetVersionString("V2 dim=<\r");
    return st;
}

} // namespace

class TestApplyState : public QObject {
    Q_OBJECT
private slots:
    void firstStateAnnouncesInOrder()
    {
        VirtualSwitch s;
        SignalLog log(s);
        ApplySwitchState(SmallUnit(), s);
        // Validity, address, size and version come first. Then come connections, KVM before audio.
        // Last is one ChangedSupports line per Yes flag; the No flags are already false and emit
        // nothing.
        QCOMPARE(log.take(), (QStringList{
                                 "ChangedValidity(true)",
                                 "ChangedSwitchNumber(3)",
                                 "ChangedSize(2,4)",
                                 "ChangedVersionString(V2 dim=<\r)",
                                 "MadeConnection(2,3,0)",
                                 "MadeConnection(1,2,1)",
                                 "ChangedSupportsInputVolumeControl(true)",
                                 "ChangedSupportsOutputMuting(true)",
                                 "ChangedSupportsAudioSwitching(true)",
                                 "ChangedSupportsKVMSwitching(true)",
                             }));
        QVERIFY(s.IsValid());
        QCOMPARE(s.GetVersionString(), QString("V2 dim=<\r"));
        QCOMPARE(int(s.GetInputPort(4)->GetVolume()), 80);
        QCOMPARE(int(s.GetInputPort(1)->GetVolume()), 0);
        QVERIFY(s.GetOutputPort(2)->IsMuted() && !s.GetOutputPort(1)->IsMuted());
        // The flags reach the ports: input volume support reaches input ports and output mute
        // support reaches output ports. Output volume reaches neither, since its flag is No.
        QVERIFY(s.GetInputPort(2)->IsVolumeSupported() && s.GetOutputPort(1)->IsMuteSupported());
        QVERIFY(!s.GetOutputPort(1)->IsVolumeSupported());
        QCOMPARE(s.GetConnectedOutputNumbers(1, CT::Kvm), QList<int>{1});
        QCOMPARE(s.GetConnectedOutputNumbers(1, CT::Audio), QList<int>{2});
        // The title reads outputs x inputs, so 2x4.
        QCOMPARE(s.GetTitle(), QString("KVM & Audio Switch 2x4 - [Unit Address 3]"));

        // An identical record changes nothing, so nothing is emitted.
        ApplySwitchState(SmallUnit(), s);
        QVERIFY(log.take().isEmpty());
    }

    void laterStatesKeepSizeAddressAndVersion()
    {
        VirtualSwitch s;
        ApplySwitchState(SmallUnit(), s);
        // Size, switch number and version all differ from the first record, and output 5 lies
        // beyond the 2 outputs the switch already has.
        SwitchState bigger = SmallUnit();
        bigger.SetSize(6, 5);
        bigger.SetSwitchNumber(9);
        bigger.SetVersionString("other");
        bigger.SetKVMConnection(5, 2);
        bigger.SetOutputMute(5, 1);
        SignalLog log(s);
        ApplySwitchState(bigger, s);
        // Nothing is announced. The differing fields keep their first values, output 5 is ignored,
        // and outputs 1 and 2 are already where this record puts them.
        QVERIFY(log.take().isEmpty());
        QCOMPARE(s.NumberOfOutputs(), 2);
        QCOMPARE(s.NumberOfInputs(), 4);
        QCOMPARE(s.GetSwitchNumber(), 3);
        QCOMPARE(s.GetVersionString(), QString("V2 dim=<\r"));
    }

    // Input 0 puts an output on no input, from the first description on; a
    // number the switch does not have is still ignored.
    void inputZeroMeansNoInput()
    {
        SwitchState first = SmallUnit();
        // Audio output 2 on input 0 yields MadeConnection(2,0,1) on the very first record. With
        // output 1 on input 2, input 1 then has no audio outputs.
        first.SetAudioConnection(2, 0);
        VirtualSwitch s;
        SignalLog log(s);
        ApplySwitchState(first, s);
        QVERIFY(log.take().contains("MadeConnection(2,0,1)"));
        QCOMPARE(s.GetConnectedInputNumber(2, CT::Audio), 0);
        QCOMPARE(s.GetConnectedOutputNumbers(1, CT::Audio), QList<int>{});

        SwitchState st = SmallUnit();
        st.SetKVMConnection(2, 0);
        st.SetAudioConnection(1, 0);
        // Input 9 does not exist on a 4-input switch, so audio output 2 stays on no input and adds
        // no line.
        st.SetAudioConnection(2, 9);
        ApplySwitchState(st, s);
        QCOMPARE(log.take(), (QStringList{"MadeConnection(2,0,0)", "MadeConnection(1,0,1)"}));
        QCOMPARE(s.GetConnectedInputNumber(2, CT::Kvm), 0);
        QCOMPARE(s.GetConnectedInputNumber(1, CT::Kvm), 1);
        QCOMPARE(s.GetConnectedInputNumber(1, CT::Audio), 0);
        QCOMPARE(s.GetConnectedInputNumber(2, CT::Audio), 0);
        // Output 2 left input 3, so that input's KVM list is now empty; input 2 lost audio output
        // 1 the same way.
        QVERIFY(s.GetConnectedOutputNumbers(3, CT::Kvm).isEmpty());
        QVERIFY(s.GetConnectedOutputNumbers(2, CT::Audio).isEmpty());
        ApplySwitchState(st, s);
        QVERIFY(log.take().isEmpty());

        // Back from none to an input.
        ApplySwitchState(SmallUnit(), s);
        // Restoring SmallUnit moves each of the three outputs back, KVM first, then audio by
        // output number.
        QCOMPARE(log.take(), (QStringList{"MadeConnection(2,3,0)", "MadeConnection(1,2,1)",
                                          "MadeConnection(2,1,1)"}));
    }

    void flagsUnknownAndNo_data()
    {
        // Each row gives the KVM flag, whether its connections are applied, and whether the switch
        // ends up supporting KVM switching.
        QTest::addColumn<int>("kvmFlag");
        QTest::addColumn<bool>("kvmApplied");
        QTest::addColumn<bool>("kvmSupported");
        QTest::newRow("yes") << int(TriState::Yes) << true << true;
        // Unknown still applies the record's connections but does not turn support on. No skips
        // them, leaving output 2 on the default input 1.
        QTest::newRow("unknown") << int(TriState::Unknown) << true << false;
        QTest::newRow("no") << int(TriState::No) << false << false;
    }
    void flagsUnknownAndNo()
    {
        QFETCH(int, kvmFlag);
        QFETCH(bool, kvmApplied);
        QFETCH(bool, kvmSupported);
        SwitchState st = SmallUnit();
        st.SetKVMSwitching(TriState(TriState::State(kvmFlag)));
        VirtualSwitch s;
        ApplySwitchState(st, s);
        // SmallUnit puts KVM output 2 on input 3; the default is input 1.
        QCOMPARE(s.GetConnectedInputNumber(2, CT::Kvm), kvmApplied ? 3 : 1);
        QCOMPARE(s.SupportsKVMSwitching(), kvmSupported);
    }

    // The record holds 32 ports per side: larger counts are capped.
    void countsCappedAtRecordSize()
    {
        // This constructor leaves input muting Unknown, yet the test expects the mute of input 32
        // to arrive.
        SwitchState st(1, 1);
        // 200 inputs and 40 outputs both exceed the record and become 32.
        st.SetSize(200, 40);
        st.SetKVMSwitching(TriState::Yes);
        st.SetAudioSwitching(TriState::No);
        st.SetKVMConnection(32, 7);
        st.SetInputMute(32, 1);
        VirtualSwitch s;
        ApplySwitchState(st, s);
        QCOMPARE(s.NumberOfOutputs(), 32);
        QCOMPARE(s.NumberOfInputs(), 32);
        QCOMPARE(s.GetConnectedInputNumber(32, CT::Kvm), 7);
        QVERIFY(s.GetInputPort(32)->IsMuted());
    }
};

QTEST_GUILESS_MAIN(TestApplyState)
#include "test_applystate.moc"
