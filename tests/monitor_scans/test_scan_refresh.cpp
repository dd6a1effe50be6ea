// Reading one known unit's whole state: connections, port audio, version and
// type, capabilities that settle once, and what a failing unit leaves.
#include <QApplication>
#include <QtTest>

#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "scanfixture.h"

// Tests that refreshing one known unit reads its connections, port volumes and mutes, version and
// type from an emulated unit, and that a unit that stops answering leaves the record as it was.
// Each test starts an emulator for COM1, adds a unit, gives a ScanMonitor a record with AddRecord
// and calls RefreshSwitch. Flags turns the record's six capabilities into one digit string for
// comparison. Q_DECLARE_METATYPE lets EmulatedUnitConfig serve as a QTest data column.
Q_DECLARE_METATYPE(EmulatedUnitConfig)

namespace {

// Capabilities in a fixed order: KVM, audio, input mute, input volume,
// output mute, output volume; one digit each (0 No, 1 Yes, 2 undetermined).
QString Flags(const SwitchState& r)
{
    // Digits go in the fixed order, so the unit without audio gives "101111".
    QString s;
    for (const TriState& t : {r.GetKVMSwitching(), r.GetAudioSwitching(), r.GetInputMuting(),
                              r.GetInputVolumeControl(), r.GetOutputMuting(),
                              r.GetOutputVolumeControl()})
        s += QString::number(t.value);
    return s;
}

} // namespace

class TestScanRefresh : public QObject {
    Q_OBJECT

private slots:
    // Runs before every test function, so each one starts from the same port setup.
    void init() { PointComPortsNowhere(); }

    void refreshReadsUnit_data();
    void refreshReadsUnit();
    void failingUnitKeepsValuesAndCapabilities();
    void refreshNeedsKnownUnit();
};

// Each row gives a unit configuration, the capability digits and type expected after one refresh,
// and command prefixes that must not appear in the second refresh.
void TestScanRefresh::refreshReadsUnit_data()
{
    QTest::addColumn<EmulatedUnitConfig>("config");
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<QByteArray>>("notAskedAgain");

    EmulatedUnitConfig all;
    all.version = "MX-44 dim=4x4";
    QTest::newRow("every capability") << all << "111111" << 2 << QList<QByteArray>{};

    EmulatedUnitConfig noKvm;
    noKvm.kvm = false;
    noKvm.version = "MX in:4 out:4";
    // With KVM found No, the second refresh must send no command starting with "GM" or "RO".
    QTest::newRow("no kvm") << noKvm << "011111" << 1 << QList<QByteArray>{"GM", "RO"};

    EmulatedUnitConfig noAudio;
    noAudio.audio = false;
    QTest::newRow("no audio") << noAudio << "101111" << 0 << QList<QByteArray>{"GB", "AO"};

    EmulatedUnitConfig noInputVolume;
    noInputVolume.inputVolume = false;
    QTest::newRow("input mute without volume")
        << noInputVolume << "111011" << 0 << QList<QByteArray>{};

    EmulatedUnitConfig noOutputAudio;
    noOutputAudio.outputMute = false;
    noOutputAudio.outputVolume = false;
    QTest::newRow("no output audio") << noOutputAudio << "111100" << 0 << QList<QByteArray>{"AR"};

    EmulatedUnitConfig noSwitching;
    noSwitching.kvm = false;
    noSwitching.audio = false;
    QTest::newRow("neither kvm nor audio")
        << noSwitching << "001111" << 0 << QList<QByteArray>{"GM", "RO", "GB", "AO"};
}

void TestScanRefresh::refreshReadsUnit()
{
    QFETCH(EmulatedUnitConfig, config);
    QFETCH(QString, flags);
    QFETCH(int, type);
    QFETCH(QList<QByteArray>, notAskedAgain);

    SwitchEmulator emulator;
    QString error;
    // On failure, QVERIFY2 prints the text that StartEmulatorAs wrote to error.
    QVERIFY2(StartEmulatorAs(emulator, 1, &error), qPrintable(error));
    QVERIFY(emulator.addUnit(1, config));
    // Something other than the power-on state on every kind of port.
    QVERIFY(emulator.setConnection(1, false, 2, 4));
    QVERIFY(emulator.setConnection(1, true, 3, 1));
    emulator.setVolume(1, false, 2, 70);
    emulator.setMuted(1, false, 3, true);
    emulator.setVolume(1, true, 1, 20);
    emulator.setMuted(1, true, 4, true);
    // Snapshot taken after the changes above; its arrays are the values the record must end up
    // with.
    const EmulatedUnitState unit = emulator.unitState(1);

    ScanMonitor monitor;
    // The record is sized from the configuration, so the port loops below stay within both the
    // record and the emulated unit.
    SwitchState* record = monitor.AddRecord(1, 1, config.inputs, config.outputs);
    QVERIFY(monitor.RefreshSwitch(1, 1));

    QCOMPARE(Flags(*record), flags);
    QCOMPARE(record->GetType(), type);
    QVERIFY(record->GetVersionString().contains(QString::fromLatin1(config.version)));
    // A value is expected only where its capability came out Yes, and 0 otherwise: in the "no
    // audio" row every audio connection must read 0, whatever the unit holds.
    auto known = [](TriState t, int value) { return t.IsYes() ? value : 0; };
    for (int o = 1; o <= config.outputs; ++o) {
        // The emulator's arrays are zero-based and the record's ports one-based, hence o - 1.
        QCOMPARE(int(record->GetKVMConnection(o)), known(record->GetKVMSwitching(), unit.kvm[o - 1]));
        QCOMPARE(int(record->GetAudioConnection(o)),
                 known(record->GetAudioSwitching(), unit.audio[o - 1]));
        QCOMPARE(int(record->GetOutputVolume(o)),
                 known(record->GetOutputVolumeControl(), unit.outputVolume[o - 1]));
        QCOMPARE(int(record->GetOutputMute(o)),
                 known(record->GetOutputMuting(), unit.outputMuted[o - 1]));
    }
    for (int i = 1; i <= config.inputs; ++i) {
        QCOMPARE(int(record->GetInputVolume(i)),
                 known(record->GetInputVolumeControl(), unit.inputVolume[i - 1]));
        QCOMPARE(int(record->GetInputMute(i)), known(record->GetInputMuting(), unit.inputMuted[i - 1]));
    }
    if (!config.kvm && !config.audio)
        QCOMPARE(SwitchStateToText(*record), QString());

    // Capabilities that came out No are not asked about again.
    QVERIFY(emulator.clearLog());
    QVERIFY(monitor.RefreshSwitch(1, 1));
    // The second refresh must not change any capability.
    QCOMPARE(Flags(*record), flags);
    for (const QByteArray& command : emulator.logCommands()) {
        for (const QByteArray& absent : notAskedAgain)
            QVERIFY2(!command.startsWith(absent), command.constData());
    }
}

// A unit that stops answering: no read writes anything, so every value,
// the version and the type stay as they were, capabilities that were Yes
// stay Yes, and the refresh fails.
void TestScanRefresh::failingUnitKeepsValuesAndCapabilities()
{
    SwitchEmulator emulator;
    QString error;
    QVERIFY2(StartEmulatorAs(emulator, 1, &error), qPrintable(error));
    // Two inputs and two outputs, matching the record added below.
    QVERIFY(emulator.addUnit(1, 2, 2));
    QVERIFY(emulator.setFault(1, EmulatorFault::Silent));

    ScanMonitor monitor;
    SwitchState* record = monitor.AddRecord(1, 1, 2, 2);
    SetAllCapabilities(*record, TriState::Yes);
    for (int p = 1; p <= 2; ++p) {
        // Member function pointers store 1 in every kind of port value, so any write by the failed
        // refresh would show up as a change.
        for (auto store : {&SwitchState::SetKVMConnection, &SwitchState::SetAudioConnection,
                           &SwitchState::SetInputVolume, &SwitchState::SetOutputVolume,
                           &SwitchState::SetInputMute, &SwitchState::SetOutputMute})
            (record->*store)(p, 1);
    }
    // The trailing CR is compared exactly below, so the version text must stay as it was stored.
    record->SetVersionString(QStringLiteral("MX dim=2x2\r"));
    record->SetType(2);

    // With the unit silent, the refresh must report failure.
    QVERIFY(!monitor.RefreshSwitch(1, 1));

    QCOMPARE(Flags(*record), QStringLiteral("111111"));
    for (int p = 1; p <= 2; ++p) {
        for (auto read : {&SwitchState::GetKVMConnection, &SwitchState::GetAudioConnection,
                          &SwitchState::GetInputVolume, &SwitchState::GetOutputVolume,
                          &SwitchState::GetInputMute, &SwitchState::GetOutputMute})
            QCOMPARE(int((record->*read)(p)), 1);
    }
    QCOMPARE(record->GetVersionString(), QStringLiteral("MX dim=2x2\r"));
    QCOMPARE(record->GetType(), 2);
}

void TestScanRefresh::refreshNeedsKnownUnit()
{
    SwitchEmulator emulator;
    QString error;
    QVERIFY2(StartEmulatorAs(emulator, 1, &error), qPrintable(error));
    QVERIFY(emulator.addUnit(1, 2, 2));

    ScanMonitor monitor;
    // No record was added, so even a unit that is present cannot be refreshed.
    QVERIFY(!monitor.RefreshSwitch(1, 1));
    QVERIFY(!monitor.RefreshSwitch(0, 1));
    QVERIFY(!monitor.RefreshSwitch(1, 0));
    // An empty log shows that none of the three refused refreshes sent a command to the line.
    QCOMPARE(emulator.logCommands(), QList<QByteArray>{});
}

QTEST_MAIN(TestScanRefresh)
#include "test_scan_refresh.moc"
