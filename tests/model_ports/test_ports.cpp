/*
 * Checks the port model with Qt Test: the defaults of a new InputPort and OutputPort, how number
 * setters clamp and which calls may change a port's type, how volume clamps and steps, what resets
 * and copies keep, the CT index lookup, and the ordering helpers. Each data-driven slot pairs a
 * _data table with a body that fetches one row at a time, so adding a case means one more newRow
 * whose values follow the addColumn order. Every slot builds its own objects, so no state passes
 * from one slot to the next.
 */
#include <QtTest>

#include <climits>
#include <functional>

#include "model/portentries.h"

class TestPorts : public QObject {
    Q_OBJECT
private slots:
    // A new port must report number 0, type 1 for input or 2 for output, volume 50, mute and both
    // support flags off, and an id text made of its type name and number.
    void newPorts()
    {
        InputPort in;
        OutputPort out;
        QCOMPARE(in.GetNumber(), 0);
        QCOMPARE(in.GetName(), QString("In/Cpu"));
        QCOMPARE(in.GetType(), 1);
        // GetVolume is cast to int so that QCOMPARE compares two values of the same type against
        // the int literal.
        QCOMPARE(int(in.GetVolume()), 50);
        QVERIFY(!in.IsMuted() && !in.IsMuteSupported() && !in.IsVolumeSupported());
        QCOMPARE(in.GetIdText(), QString("Input 0"));
        QCOMPARE(out.GetName(), QString("Out/User"));
        QCOMPARE(out.GetType(), 2);
        QCOMPARE(out.GetIdText(), QString("Output 0"));
        QVERIFY(out.IsOutput() && !out.IsInput() && !out.IsGenericPort());
    }

    // kind: 0 plain identity, 1 input, 2 output.
    void numbersAndTypes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("arg");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("idText");
        // Set-style calls clamp the number to 0..64: -5 becomes 0 and 65 becomes 64, while
        // SetTypeAndNumber(1, 99) on a plain port sets type 1 and clamps 99 to 64.
        QTest::newRow("negative clamps") << 0 << "SetNumber" << -5 << 0 << 0 << "Port 0";
        QTest::newRow("65 clamps") << 0 << "SetNumber" << 65 << 64 << 0 << "Port 64";
        QTest::newRow("64 kept") << 1 << "SetNumber" << 64 << 64 << 1 << "Input 64";
        QTest::newRow("type and number") << 0 << "SetTypeAndNumber" << 99 << 64 << 1 << "Input 64";
        // On a plain PortIdObj the Make* calls store the number as given (100 stays 100, -3 stays
        // -3), whereas on InputPort and OutputPort they clamp it and leave the port's own type in
        // place.
        QTest::newRow("plain MakeInput unclamped") << 0 << "MakeInput" << 100 << 100 << 1 << "Input 100";
        QTest::newRow("plain MakeGeneric unclamped") << 0 << "MakeGenericPort" << -3 << -3 << 0 << "Port -3";
        QTest::newRow("input MakeInput clamps") << 1 << "MakeInput" << 100 << 64 << 1 << "Input 64";
        QTest::newRow("output MakeInput clamps, stays output") << 2 << "MakeInput" << 100 << 64 << 2 << "Output 64";
        QTest::newRow("input MakeOutput stays input") << 1 << "MakeOutput" << 7 << 7 << 1 << "Input 7";
        QTest::newRow("input SetTypeAndNumber stays input") << 1 << "SetTypeAndNumber" << 3 << 3 << 1 << "Input 3";
        // An input clamps -1 to 0 here, unlike the -3 kept by the plain port two rows earlier.
        QTest::newRow("input MakeGeneric stays input") << 1 << "MakeGenericPort" << -1 << 0 << 1 << "Input 0";
    }
    void numbersAndTypes()
    {
        QFETCH(int, kind);
        QFETCH(QString, op);
        QFETCH(int, arg);
        PortIdObj plain;
        InputPort in;
        OutputPort out;
        // The cast gives both branches of the inner conditional the same base reference type, so
        // the ops below act through PortIdObj& on whichever object the row's kind selects.
        PortIdObj& p = kind == 0 ? plain : kind == 1 ? static_cast<PortIdObj&>(in) : out;
        // The starting id text is checked per kind so that a row's expected id text can only come
        // from the operation it applies.
        QCOMPARE(p.GetIdText(), QString(kind == 2 ? "Output 0" : kind == 1 ? "Input 0" : "Port 0"));
        // Each lambda captures p and arg by reference; the SetTypeAndNumber entry always passes
        // type 1.
        const QMap<QString, std::function<void()>> ops = {
            {"SetNumber", [&] { p.SetNumber(arg); }},
            {"SetTypeAndNumber", [&] { p.SetTypeAndNumber(1, arg); }},
            {"MakeInput", [&] { p.MakeInput(arg); }},
            {"MakeOutput", [&] { p.MakeOutput(arg); }},
            {"MakeGenericPort", [&] { p.MakeGenericPort(arg); }},
        };
        // QMap::value gives an empty std::function for an unknown name, and calling that throws,
        // so every row's op must be one of the keys above.
        ops.value(op)();
        QTEST(p.GetNumber(), "number");
        QTEST(p.GetType(), "type");
        QTEST(p.GetIdText(), "idText");
    }

    // An InputPort ignores SetType, MakeOutput, MakeGenericPort and ClearType: after all four it
    // still reports type 1 and the name Input, and a later SetNumber rebuilds the id text from
    // that type.
    void fixedTypeCallsKeepTheType()
    {
        InputPort in;
        in.SetNumber(3);
        QCOMPARE(in.GetIdText(), QString("Input 3"));
        in.SetType(2);
        in.MakeOutput();
        in.MakeGenericPort();
        in.ClearType();
        QCOMPARE(in.GetType(), 1);
        QCOMPARE(in.GetTypeName(), QString("Input"));
        in.SetNumber(4);
        QCOMPARE(in.GetIdText(), QString("Input 4"));
    }

    void typeNames()
    {
        PortIdObj p;
        // SetType returns the object so SetNumber can chain; type 7 has no known name and shows as
        // NoType in the id text.
        p.SetType(7).SetNumber(2);
        QCOMPARE(p.GetIdText(), QString("NoType 2"));
        // On a plain port MakeGenericPort and MakeOutput replace both type and number, and the id
        // text follows each change.
        p.MakeGenericPort(5);
        QCOMPARE(p.GetIdText(), QString("Port 5"));
        p.MakeOutput(12);
        QCOMPARE(p.GetIdText(), QString("Output 12"));
    }

    void volume_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("arg");
        QTest::addColumn<int>("volume");
        // SetVolume clamps to 0..99 (-1 gives 0, 150 gives 99). Increase and Decrease keep the
        // result in that range even for negative or extreme amounts, so it saturates instead of
        // wrapping; for example, decreasing 50 by INT_MIN gives 99 and increasing it by INT_MIN
        // gives 0.
        QTest::newRow("set -1") << "set" << 50 << -1 << 0;
        QTest::newRow("set 150") << "set" << 50 << 150 << 99;
        QTest::newRow("increase past top") << "increase" << 95 << 10 << 99;
        QTest::newRow("decrease past bottom") << "decrease" << 5 << 10 << 0;
        QTest::newRow("negative increase stops at 0") << "increase" << 5 << -10 << 0;
        QTest::newRow("negative decrease stops at 99") << "decrease" << 95 << -10 << 99;
        QTest::newRow("huge increase") << "increase" << 50 << INT_MAX << 99;
        QTest::newRow("huge negative decrease") << "decrease" << 50 << INT_MIN << 99;
        QTest::newRow("huge negative increase") << "increase" << 50 << INT_MIN << 0;
        QTest::newRow("raise") << "raise" << 40 << 2 << 42;
        QTest::newRow("lower") << "lower" << 40 << 2 << 38;
    }
    void volume()
    {
        QFETCH(QString, op);
        QFETCH(int, start);
        QFETCH(int, arg);
        OutputPort p;
        // The start level is set first so each row steps from a known volume rather than from the
        // default 50.
        p.SetVolume(start);
        if (op == "set")
            p.SetVolume(arg);
        else if (op == "increase")
            p.IncreaseVolume(arg);
        else if (op == "decrease")
            p.DecreaseVolume(arg);
        else if (op == "raise")
            p.RaiseVolume(arg);
        else
            p.LowerVolume(arg);
        QTEST(int(p.GetVolume()), "volume");
    }

    void evenVolume_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<int>("even");
        // GetEvenVolume rounds an odd volume up to the next even number, so 51 gives 52 and 99
        // gives 100, one above the top that SetVolume allows on a port.
        QTest::newRow("50") << 50 << 50;
        QTest::newRow("51") << 51 << 52;
        QTest::newRow("99") << 99 << 100;
    }
    void evenVolume()
    {
        QFETCH(int, volume);
        VolumeObj v;
        v.SetVolume(volume);
        QTEST(v.GetEvenVolume(), "even");
    }

    void resets()
    {
        InputPort p;
        // SetVolume and Mute return the object so the support switches can chain. ResetVolume and
        // ResetMute must clear both the value and its support flag, bringing the volume back to
        // 50.
        p.SetVolume(80).EnableVolumeSupport();
        p.Mute().EnableMuteSupport();
        p.ResetVolume();
        p.ResetMute();
        QCOMPARE(int(p.GetVolume()), 50);
        QVERIFY(!p.IsVolumeSupported() && !p.IsMuted() && !p.IsMuteSupported());
    }

    void assignmentKeepsTargetType()
    {
        // Assigning an OutputPort to an InputPort copies the number, name, mute, volume and
        // support flags but keeps type 1, and the id text is rebuilt from the kept type, giving
        // "Input 2" rather than "Output 2".
        OutputPort out;
        out.SetNumber(2);
        out.SetName("Desk");
        out.EnableMuteSupport().Mute();
        out.EnableVolumeSupport().SetVolume(12);
        InputPort in;
        in.SetNumber(9);
        QCOMPARE(in.GetIdText(), QString("Input 9"));
        in = out;
        QCOMPARE(in.GetNumber(), 2);
        QCOMPARE(in.GetName(), QString("Desk"));
        QCOMPARE(in.GetType(), 1);
        QCOMPARE(in.GetIdText(), QString("Input 2"));
        QVERIFY(in.IsMuted() && in.IsMuteSupported() && in.IsVolumeSupported());
        QCOMPARE(int(in.GetVolume()), 12);
    }

    void copyTakesValuesAndRebuildsIdText()
    {
        InputPort a;
        a.SetNumber(5);
        a.SetName("Server");
        a.SetVolume(77);
        QCOMPARE(a.GetIdText(), QString("Input 5"));
        // Copy construction carries over the number, name and volume and produces the same id
        // text; GetNumberedName joins number and name as "5. Server".
        InputPort b(a);
        QCOMPARE(b.GetNumber(), 5);
        QCOMPARE(b.GetName(), QString("Server"));
        QCOMPARE(int(b.GetVolume()), 77);
        QCOMPARE(b.GetIdText(), QString("Input 5"));
        QCOMPARE(b.GetNumberedName(), QString("5. Server"));
    }

    void ctIndex_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("index");
        // CTIndex maps Kvm to 0 and Audio to 1; any other value, whether above the range or
        // negative, falls back to 0.
        QTest::newRow("kvm") << int(CT::Kvm) << 0;
        QTest::newRow("audio") << int(CT::Audio) << 1;
        QTest::newRow("out of range") << 5 << 0;
        QTest::newRow("negative") << -1 << 0;
    }
    void ctIndex()
    {
        QFETCH(int, type);
        // CT(type) converts any int to the enum, which is how the out-of-range rows reach CTIndex.
        QTEST(CTIndex(CT(type)), "index");
    }

    void entryCopiesShareTheirPartners()
    {
        InputPortEntry in;
        OutputPortEntry out;
        // Copies of entries hold pointers to the same partner objects: inCopy still lists &out and
        // outCopy still points to &in. A connection type with no link gives an empty list or
        // nullptr, including the out-of-range CT(9).
        in.AppendOutput(CT::Audio, &out);
        out.SetConnectedInput(CT::Audio, &in);
        const InputPortEntry inCopy(in);
        const OutputPortEntry outCopy(out);
        QCOMPARE(inCopy.ConnectedOutputs(CT::Audio), QList<OutputPortEntry*>{&out});
        QVERIFY(inCopy.ConnectedOutputs(CT::Kvm).isEmpty());
        QCOMPARE(outCopy.ConnectedInput(CT::Audio), &in);
        QCOMPARE(outCopy.ConnectedInput(CT(9)), nullptr);
    }

    void numberedNameAndOrder()
    {
        OutputPort a, b;
        a.SetNumber(12);
        a.SetName("Out/User 12");
        b.SetNumber(3);
        QCOMPARE(a.GetNumberedName(), QString("12. Out/User 12"));
        // The helpers compare port numbers, so b (3) orders before a (12).
        QVERIFY(PortNumberLess(b, a) && !PortNumberLess(a, b));
        QVERIFY(PortNumberGreater(a, b) && !PortNumberGreater(b, a));
    }
};

// Generates a main that needs no GUI application; the moc include supplies the meta-object for the
// Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(TestPorts)
#include "test_ports.moc"
