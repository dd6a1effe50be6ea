/*
 * Tests SwitchState's scalar fields, TriState flags and per-port arrays, and its text form as
 * written by SwitchStateToText and read by SwitchStateFromText. Data rows hold builder functions
 * rather than records, so each row gets a fresh record when it runs. Records are compared through
 * Describe strings, which spell out every field and every port up to MaxPorts. Writing is checked
 * against exact texts and reading against built records. Random round trips use records that keep
 * to what the text form can carry.
 */
#include <QRandomGenerator>
#include <QtTest>

#include "model/ct.h"
#include "model/switchstate.h"
#include "model/switchstatetext.h"

using StateBuilder = SwitchState (*)();
// QTest::addColumn and QFETCH only accept types known to the meta-type system, so this declaration
// lets data rows carry a StateBuilder function pointer.
Q_DECLARE_METATYPE(StateBuilder)

namespace {

// Every field of a record in one text, so that a mismatch shows where.
QString Describe(const SwitchState &s)
{
    // The six flags print as their raw TriState values back to back, in the order the text form
    // lists its items: KVM, audio, input volume, output volume, input mute, output mute.
    QString d = QStringLiteral("c%1 s%2 i%3 o%4 t%5 flags %6%7%8%9%10%11 vs[%12]")
                    .arg(s.GetComport())
                    .arg(s.GetSwitchNumber())
                    .arg(s.GetNumberOfInputs())
                    .arg(s.GetNumberOfOutputs())
                    .arg(s.GetType())
                    .arg(s.GetKVMSwitching().value)
                    .arg(s.GetAudioSwitching().value)
                    .arg(s.GetInputVolumeControl().value)
                    .arg(s.GetOutputVolumeControl().value)
                    .arg(s.GetInputMuting().value)
                    .arg(s.GetOutputMuting().value)
                    .arg(s.GetVersionString());
    using Getter = quint8 (SwitchState::*)(int) const;
    // All six per-port getters share one signature, a quint8 for a port number, so a table of
    // member-function pointers lets a single loop print every array.
    const std::pair<const char *, Getter> arrays[] = {
        {"k", &SwitchState::GetKVMConnection},  {"a", &SwitchState::GetAudioConnection},
        {"vi", &SwitchState::GetInputVolume},   {"vo", &SwitchState::GetOutputVolume},
        {"mi", &SwitchState::GetInputMute},     {"mo", &SwitchState::GetOutputMute},
    };
    // Each array prints as name=v1,...; with a comma between ports and a semicolon after port
    // MaxPorts, so every port is compared, not only those within the record's counts.
    for (const auto &[name, get] : arrays) {
        d += QLatin1Char(' ') + QLatin1String(name) + QLatin1Char('=');
        // Ports are numbered from 1; port 0 lies outside the record, as
        // portsOutsideTheRecordAreIgnored shows.
        for (int n = 1; n <= SwitchState::MaxPorts; ++n)
            d += QString::number((s.*get)(n)) + QLatin1Char(n < SwitchState::MaxPorts ? ',' : ';');
    }
    return d;
}

// A record as the reader starts it, with every flag No.
SwitchState AllNo()
{
    // Comport and switch number 0 match the "c0;s0" the writer prints for a record never given
    // either, as in the row "counts above 32 list 32 ports".
    SwitchState s(0, 0);
    // A new record starts with every flag Unknown (see newRecord), so each must be set to No
    // explicitly; fromText_data expects this record from empty text.
    s.SetKVMSwitching(TriState::No);
    s.SetAudioSwitching(TriState::No);
    s.SetInputVolumeControl(TriState::No);
    s.SetOutputVolumeControl(TriState::No);
    s.SetInputMuting(TriState::No);
    s.SetOutputMuting(TriState::No);
    return s;
}

// The documented example: c1;s2;i4;o2;t0;k{3,1};mi{0,1,0,0};vs{'V2'};
SwitchState Example()
{
    // Starting from AllNo leaves only KVM and input muting at Yes, so the writer emits only the k
    // and mi lists.
    SwitchState s = AllNo();
    s.SetComport(1);
    s.SetSwitchNumber(2);
    // SetSize takes inputs first, then outputs: i4 and o2, so k lists two outputs and mi lists
    // four inputs.
    s.SetSize(4, 2);
    s.SetKVMSwitching(TriState::Yes);
    s.SetInputMuting(TriState::Yes);
    // Output 1 on input 3 and output 2 on input 1 give k{3,1}; input 2 muted gives mi{0,1,0,0}.
    s.SetKVMConnection(1, 3);
    s.SetKVMConnection(2, 1);
    s.SetInputMute(2, 1);
    s.SetVersionString(QStringLiteral("V2"));
    return s;
}

}  // namespace

class TestSwitchState : public QObject {
    Q_OBJECT
private slots:
    void newRecord()
    {
        // The two constructor arguments are the comport and the switch number.
        const SwitchState s(3, 7);
        QCOMPARE(s.GetComport(), 3);
        QCOMPARE(s.GetSwitchNumber(), 7);
        // IsNotNo holds for Unknown while IsYes does not, so Unknown counts as neither Yes nor No.
        QVERIFY(s.GetKVMSwitching().IsUnknown());
        QVERIFY(s.GetOutputMuting().IsNotNo());
        QVERIFY(!s.GetOutputMuting().IsYes());
        QCOMPARE(s.GetNumberOfInputs(), quint8(0));
        QCOMPARE(s.GetType(), 0);
        QVERIFY(s.GetVersionString().isEmpty());
    }

    void triStateFromBool()
    {
        TriState t;
        // Assigning a bool picks Yes for true and No for false, so IsNotNo turns false after the
        // second assignment.
        t = true;
        QCOMPARE(t.value, int(TriState::Yes));
        t = false;
        QCOMPARE(t.value, int(TriState::No));
        QVERIFY(!t.IsNotNo());
    }

    void portsOutsideTheRecordAreIgnored()
    {
        SwitchState s(1, 1);
        // Port numbers outside 1 to 32, zero and negatives included, are ignored by setters and
        // read back as 0 from getters.
        for (int n : {-1, 0, 33, 1000}) {
            s.SetKVMConnection(n, 9);
            s.SetOutputMute(n, 1);
            QCOMPARE(s.GetKVMConnection(n), quint8(0));
            QCOMPARE(s.GetOutputMute(n), quint8(0));
        }
        // Port 32 is the last one the record holds; writing it leaves its neighbour 31 at 0.
        s.SetInputVolume(32, 99);
        QCOMPARE(s.GetInputVolume(32), quint8(99));
        QCOMPARE(s.GetInputVolume(31), quint8(0));
        // The copy must match the original in every field, per-port arrays included.
        QCOMPARE(Describe(SwitchState(s)), Describe(s));  // copies carry every field
    }

    void ctIsAMetaType()
    {
        // RegisterCTMetaType must return a positive type id; the type must then be found under the
        // name "CT" and survive a QVariant round trip.
        QVERIFY(RegisterCTMetaType() > 0);
        QCOMPARE(QMetaType::fromName("CT"), QMetaType::fromType<CT>());
        QCOMPARE(QVariant::fromValue(CT::Audio).value<CT>(), CT::Audio);
    }

    void toText_data()
    {
        // Each row stores a builder rather than a record, so the record is built only when the row
        // runs.
        QTest::addColumn<StateBuilder>("build");
        QTest::addColumn<QString>("text");

        QTest::newRow("example") << StateBuilder(Example)
                                 << "c1;s2;i4;o2;t0;k{3,1};mi{0,1,0,0};vs{'V2'};";
        // The unary plus turns a captureless lambda into a plain function pointer, which is what
        // StateBuilder holds. With KVM and audio switching both No, the writer emits nothing, even
        // with output volume control Yes.
        QTest::newRow("kvm and audio No: empty") << StateBuilder(+[] {
            SwitchState s = Example();
            s.SetKVMSwitching(TriState::No);
            s.SetOutputVolumeControl(TriState::Yes);
            return s;
        }) << "";
        // With KVM No and audio Yes only the a list appears: output 1 keeps its 0 and output 2
        // reads 4. Input muting No and a null version leave out mi and vs.
        QTest::newRow("audio only") << StateBuilder(+[] {
            SwitchState s = Example();
            s.SetKVMSwitching(TriState::No);
            s.SetAudioSwitching(TriState::Yes);
            s.SetInputMuting(TriState::No);
            s.SetAudioConnection(2, 4);
            s.SetVersionString(QString());
            return s;
        }) << "c1;s2;i4;o2;t0;a{0,4};";
        // A fresh record has every flag Unknown, yet every list is written: k, a, vo and mo with 2
        // zeros for o2, and vi and mi with 1 zero for i1. No version means no vs item.
        QTest::newRow("unknown flags list like yes") << StateBuilder(+[] {
            SwitchState s(3, 15);
            s.SetSize(1, 2);
            s.SetType(2);
            return s;
        }) << "c3;s15;i1;o2;t2;k{0,0};a{0,0};vi{0};vo{0,0};mi{0};mo{0,0};";
        // With zero outputs the k list is written with no entries; emptyListReadsAsNo shows how
        // that reads back.
        QTest::newRow("no outputs: empty list") << StateBuilder(+[] {
            SwitchState s = AllNo();
            s.SetComport(1);
            s.SetSwitchNumber(1);
            s.SetKVMSwitching(TriState::Yes);
            return s;
        }) << "c1;s1;i0;o0;t0;k{};";
        // The version is written between quotes exactly as held, carriage return included.
        QTest::newRow("version keeps its CR") << StateBuilder(+[] {
            SwitchState s = Example();
            s.SetVersionString(QStringLiteral("V2.1 in:4 out:2\r"));
            return s;
        }) << "c1;s2;i4;o2;t0;k{3,1};mi{0,1,0,0};vs{'V2.1 in:4 out:2\r'};";
        // The counts are written as given, but the list stops at the 32 ports the record holds: 31
        // zeros, then 7 for port 32.
        QTest::newRow("counts above 32 list 32 ports") << StateBuilder(+[] {
            SwitchState s = AllNo();
            s.SetKVMSwitching(TriState::Yes);
            s.SetSize(200, 40);
            s.SetKVMConnection(32, 7);
            return s;
        }) << "c0;s0;i200;o40;t0;k{" + QStringLiteral("0,").repeated(31) + "7};";
    }
    void toText()
    {
        QFETCH(StateBuilder, build);
        QFETCH(QString, text);
        // The comparison is exact, so item order and separators matter.
        QCOMPARE(SwitchStateToText(build()), text);
    }

    void fromText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<StateBuilder>("expected");

        QTest::newRow("example") << "c1;s2;i4;o2;t0;k{3,1};mi{0,1,0,0};vs{'V2'};"
                                 << StateBuilder(Example);
        // Items are found by key, not by position, so any order gives the same record.
        QTest::newRow("keys in another order")
            << "t0;o2;i4;s2;c1;vs{'V2'};mi{0,1,0,0};k{3,1};" << StateBuilder(Example);
        // Empty text gives every flag No and every other field zero, which is AllNo.
        QTest::newRow("empty text") << "" << StateBuilder(AllNo);
        // The empty part between the commas takes no port, so 1 goes to output 1 and 2 to output
        // 2. The list counts as all integers, so KVM switching becomes Yes.
        QTest::newRow("empty parts dropped") << "k{1,,2};" << StateBuilder(+[] {
            SwitchState s = AllNo();
            s.SetKVMSwitching(TriState::Yes);
            s.SetKVMConnection(1, 1);
            s.SetKVMConnection(2, 2);
            return s;
        });
        // Unlike an empty part, the x keeps its place, so the 1 still lands on input 3. The list
        // is not all integers, so input muting stays No.
        QTest::newRow("non-integer part") << "mi{0,x,1};" << StateBuilder(+[] {
            SwitchState s = AllNo();
            s.SetInputMute(3, 1);
            return s;
        });
        // Quotes inside the version do not end it; only a quote followed by "};" does, so the
        // inner 'a' and the carriage return are kept.
        QTest::newRow("version with CR and quote") << "c4;vs{'V1 'a'\r'};" << StateBuilder(+[] {
            SwitchState s = AllNo();
            s.SetComport(4);
            s.SetVersionString(QStringLiteral("V1 'a'\r"));
            return s;
        });
        // The version ends at the first "'};", so "ab" is read and the trailing "cd'};" leaves no
        // trace.
        QTest::newRow("version cut at its first '};") << "vs{'ab'};cd'};" << StateBuilder(+[] {
            SwitchState s = AllNo();
            s.SetVersionString(QStringLiteral("ab"));
            return s;
        });
        // Only the first s counts, so the switch number is 3. The comport does not fit and reads
        // 0. Counts keep their low 8 bits: i300 becomes 300 - 256 = 44. No flag key appears, so
        // all flags stay No.
        QTest::newRow("first occurrence counts, overflow is 0, counts keep 8 bits")
            << "c99999999999;s3;s4;i300;o2;" << StateBuilder(+[] {
                   SwitchState s = AllNo();
                   s.SetSwitchNumber(3);
                   s.SetSize(44, 2);
                   return s;
               });
        // Part 32 is 257, kept as 257 - 256 = 1. The parts after it, the non-integer x included,
        // are ignored, so audio switching still becomes Yes.
        QTest::newRow("list values keep 8 bits, parts past 32 ignored")
            << "a{" + QStringLiteral("1,").repeated(31) + "257,9,x,9};" << StateBuilder(+[] {
                   SwitchState s = AllNo();
                   s.SetAudioSwitching(TriState::Yes);
                   for (int n = 1; n <= 31; ++n)
                       s.SetAudioConnection(n, 1);
                   s.SetAudioConnection(32, 1);
                   return s;
               });
    }
    void fromText()
    {
        QFETCH(QString, text);
        QFETCH(StateBuilder, expected);
        // Comparing through Describe means every port must match, not only those within the
        // counts.
        QCOMPARE(Describe(SwitchStateFromText(text)), Describe(expected()));
    }

    // An empty list is written for a unit without outputs; it does not read
    // back as a list of integers.
    void emptyListReadsAsNo()
    {
        // KVM Yes with no size set gives o0, which the writer prints as k{} (row "no outputs:
        // empty list").
        SwitchState s = AllNo();
        s.SetKVMSwitching(TriState::Yes);
        s.SetComport(2);
        const SwitchState back = SwitchStateFromText(SwitchStateToText(s));
        // Reading k{} leaves KVM switching at No, as empty text would, while the c item beside it
        // still reads back as 2.
        QCOMPARE(back.GetKVMSwitching().value, int(TriState::No));
        QCOMPARE(back.GetComport(), 2);
    }

    void unknownReadsBackAsYes()
    {
        // The flags of a fresh record are Unknown. The writer lists each of them, and reading a
        // listed key gives Yes, so Unknown does not survive the round trip.
        SwitchState s(1, 1);
        s.SetSize(2, 2);
        const SwitchState back = SwitchStateFromText(SwitchStateToText(s));
        QVERIFY(back.GetKVMSwitching().IsYes());
        QVERIFY(back.GetOutputMuting().IsYes());
    }

    void randomRecordsRoundTrip()
    {
        // A fixed seed makes every run draw the same 300 records, so a failure repeats.
        QRandomGenerator rng(20261214);
        for (int round = 0; round < 300; ++round) {
            // The bounds are half-open: comport 1 to 10, switch number 1 to 15, counts 1 to 32 and
            // type 0 to 2.
            SwitchState s(int(rng.bounded(1, 11)), int(rng.bounded(1, 16)));
            const int inputs = int(rng.bounded(1, 33));
            const int outputs = int(rng.bounded(1, 33));
            s.SetSize(quint8(inputs), quint8(outputs));
            s.SetType(int(rng.bounded(3)));

            using Getter = TriState (SwitchState::*)() const;
            using Setter = void (SwitchState::*)(TriState);
            using PortSetter = void (SwitchState::*)(int, quint8);
            // Each row ties a flag to its port array and to the count that sizes its list in the
            // text: outputs for KVM, audio, output volume and output mute; inputs for input volume
            // and input mute.
            const struct {
                Setter setFlag;
                Getter getFlag;
                PortSetter set;
                int count;
            } lists[] = {
                {&SwitchState::SetKVMSwitching, &SwitchState::GetKVMSwitching,
                 &SwitchState::SetKVMConnection, outputs},
                {&SwitchState::SetAudioSwitching, &SwitchState::GetAudioSwitching,
                 &SwitchState::SetAudioConnection, outputs},
                {&SwitchState::SetInputVolumeControl, &SwitchState::GetInputVolumeControl,
                 &SwitchState::SetInputVolume, inputs},
                {&SwitchState::SetOutputVolumeControl, &SwitchState::GetOutputVolumeControl,
                 &SwitchState::SetOutputVolume, outputs},
                {&SwitchState::SetInputMuting, &SwitchState::GetInputMuting,
                 &SwitchState::SetInputMute, inputs},
                {&SwitchState::SetOutputMuting, &SwitchState::GetOutputMuting,
                 &SwitchState::SetOutputMute, outputs},
            };
            // Values are drawn only for Yes flags and only for ports within the count. No lists
            // are not written and a list holds just count entries, so any other value would read
            // back as 0 and fail the comparison.
            for (const auto &l : lists) {
                (s.*l.setFlag)(rng.bounded(2) ? TriState::Yes : TriState::No);
                if ((s.*l.getFlag)().IsYes())
                    for (int n = 1; n <= l.count; ++n)
                        (s.*l.set)(n, quint8(rng.bounded(256)));
            }
            // Audio's port values are all still 0 when it is forced to Yes, so its list
            // round-trips as written.
            if (!s.GetKVMSwitching().IsYes() && !s.GetAudioSwitching().IsYes())
                s.SetAudioSwitching(TriState::Yes);  // both No would write nothing

            // Any Latin-1 character but the braces that delimit the items.
            QString version;
            // The length is 0 to 39 before the carriage return is added.
            const int length = int(rng.bounded(0, 40));
            while (version.size() < length) {
                // Character codes come from 1 to 255, so no NUL is drawn.
                const QChar ch(ushort(rng.bounded(1, 256)));
                // Without '}', the sequence "'};" cannot occur inside the version; the version-cut
                // row shows that it would end the version early.
                if (ch != QLatin1Char('{') && ch != QLatin1Char('}'))
                    version += ch;
            }
            s.SetVersionString(version + QLatin1Char('\r'));

            const QString text = SwitchStateToText(s);
            // The record read back must equal the one written in every field, including ports
            // beyond the counts, which stay 0 on both sides.
            QCOMPARE(Describe(SwitchStateFromText(text)), Describe(s));
        }
    }
};

QTEST_GUILESS_MAIN(TestSwitchState)
#include "test_switchstate.moc"
