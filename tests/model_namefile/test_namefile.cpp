/*
 * Tests the port-name file: a new file written byte for byte, records read back, names kept across
 * runs, and a record chosen by model and address. They also cover how ReadNameFile, WriteNameFile
 * and TagContent treat broken records, another file version, missing names and a path that is not
 * a file. All tests share one temporary folder. init() removes config.dat before each one, so
 * every test starts with no file. Expected bytes are built from Header, Trailer and Record, so the
 * comparisons check the exact layout, CRLFs included.
 */
#include <QtTest>

#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "model/namefile/file.h"
#include "model/namefile/tagcontent.h"
#include "model/virtualswitch.h"

namespace {

const QByteArray Header = "<namefile>\r\n<header>\r\n<namefile_version>1.1</namefile_version>\r\n</header>\r\n";
const QByteArray Trailer = "\r\n</namefile>";

// The file of one switch: 2 outputs, 4 inputs, address 1, default names,
// a version string that ends in the unit's CR.
const QByteArray OneSwitchFile = Header
    + "\r\n<record>\r\n"
      "<versionstring>V\r</versionstring>\r\n"
      "<output_user_ports_num>2</output_user_ports_num>\r\n"
      "<input_cpu_ports_num>4</input_cpu_ports_num>\r\n"
      "<logical_address>1</logical_address>\r\n"
      "<output_user_ports_names>\r\n<name>Out/User 1</name>\r\n<name>Out/User 2</name>\r\n"
      "</output_user_ports_names>\r\n"
      "<input_cpu_ports_names>\r\n<name>In/Cpu 1</name>\r\n<name>In/Cpu 2</name>\r\n<name>In/Cpu 3</name>\r\n"
      "<name>In/Cpu 4</name>\r\n</input_cpu_ports_names>\r\n"
      "</record>\r\n\r\n"
    + Trailer;

// Counts and address are passed as raw text so the tests can put non-numbers in them. Each record
// always holds exactly one output name and no input names, whatever counts it claims.
QByteArray Record(const QByteArray& version, const QByteArray& outputs, const QByteArray& inputs,
                  const QByteArray& address, const QByteArray& firstOutputName)
{
    return "\r\n<record>\r\n<versionstring>" + version + "</versionstring>\r\n<output_user_ports_num>" + outputs
        + "</output_user_ports_num>\r\n<input_cpu_ports_num>" + inputs
        + "</input_cpu_ports_num>\r\n<logical_address>" + address
        + "</logical_address>\r\n<output_user_ports_names>\r\n<name>" + firstOutputName
        + "</name>\r\n</output_user_ports_names>\r\n<input_cpu_ports_names>\r\n</input_cpu_ports_names>\r\n"
          "</record>\r\n\r\n";
}

// The size, address and version string set here are what the tests vary to make a unit match a
// record or not.
std::unique_ptr<VirtualSwitch> MakeSwitch(int outputs, int inputs, int address, const QString& version)
{
    auto s = std::make_unique<VirtualSwitch>();
    s->SetSize(outputs, inputs);
    s->SetSwitchNumber(address);
    s->SetVersionString(version);
    s->SetValid(true);
    return s;
}

} // namespace

class TestNameFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString path;
    QByteArray cpath;

    // A missing file reads as "<unreadable>", so it fails a comparison instead of matching an
    // expected empty file.
    QByteArray readBack() const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
    }
    // QVERIFY here returns only from this helper, so a failed open still lets the calling test go
    // on.
    void writeFile(const QByteArray& bytes) const
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private slots:
    // Runs before every test function; removing config.dat makes each test start from a missing
    // file.
    void init()
    {
        QVERIFY(dir.isValid());
        path = dir.filePath("config.dat");
        cpath = QFile::encodeName(path);
        QFile::remove(path);
    }

    // No file exists, so ApplyNamesFromFile alone must create one with the unit's default names,
    // matching OneSwitchFile byte for byte.
    void newFileIsByteExact()
    {
        auto s = MakeSwitch(2, 4, 1, "V\r");
        s->ApplyNamesFromFile(cpath.constData());
        QCOMPARE(readBack(), OneSwitchFile);
    }

    void readsBackWhatItWrote()
    {
        writeFile(OneSwitchFile);
        const QList<NameFileRecord> records = ReadNameFile(path);
        QCOMPARE(records.size(), 1);
        const NameFileRecord& r = records.first();
        QCOMPARE(r.versionString, QString("V\r"));
        QCOMPARE(r.outputs, 2);
        QCOMPARE(r.inputs, 4);
        QCOMPARE(r.logicalAddress, 1);
        QCOMPARE(r.outputNames, (QStringList{"Out/User 1", "Out/User 2"}));
        QCOMPARE(r.inputNames, (QStringList{"In/Cpu 1", "In/Cpu 2", "In/Cpu 3", "In/Cpu 4"}));
    }

    // The version's CR must survive, or the record never matches again and
    // every close appends another one.
    void namesSurviveTwoRuns()
    {
        // Run 0 finds no file and sees the default "In/Cpu 3", then saves the new name; run 1 must
        // load that name from the record saved by run 0.
        for (int run = 0; run < 2; ++run) {
            auto s = MakeSwitch(2, 4, 1, "V2.0 $$in:4$$out:2\r");
            s->ApplyNamesFromFile(cpath.constData());
            QCOMPARE(s->GetInputPort(3)->GetName(), QString(run == 0 ? "In/Cpu 3" : "Büro ✓"));
            s->SetInputPortName(3, "Büro ✓");
            s->SaveNamesToFile(cpath.constData());
        }
        const QByteArray bytes = readBack();
        QCOMPARE(bytes.count("<record>"), 1);
        // The renamed port is stored as its UTF-8 bytes.
        QVERIFY(bytes.contains("<name>B\xc3\xbcro \xe2\x9c\x93</name>"));
        QVERIFY(bytes.contains("$$out:2\r</versionstring>"));
    }

    // Two records of the model at addresses 2 and 5: a unit at 5 gets its
    // own, a unit at 7 the last one until its first save adds its own.
    void matchByAddressElseLast()
    {
        // The third record has 1 output, so it is another model. The unit at 5 takes the "five"
        // record; that record names only output 1, so output 2 keeps its default.
        writeFile(Header + Record("M", "2", "0", "2", "two") + Record("M", "2", "0", "5", "five")
                  + Record("M", "1", "0", "7", "other size") + Trailer);
        auto at5 = MakeSwitch(2, 0, 5, "M");
        at5->ApplyNamesFromFile(cpath.constData());
        QCOMPARE(at5->GetOutputPort(1)->GetName(), QString("five"));
        QCOMPARE(at5->GetOutputPort(2)->GetName(), QString("Out/User 2"));

        // Order reversed, with no record at 7: the last record of the model (address 2, "two")
        // applies. The save then adds a third record for address 7.
        writeFile(Header + Record("M", "2", "0", "5", "five") + Record("M", "2", "0", "2", "two") + Trailer);
        auto at7 = MakeSwitch(2, 0, 7, "M");
        at7->ApplyNamesFromFile(cpath.constData());
        QCOMPARE(at7->GetOutputPort(1)->GetName(), QString("two"));
        at7->SetOutputPortName(1, "seven");
        at7->SaveNamesToFile(cpath.constData());
        QCOMPARE(ReadNameFile(path).size(), 3);
        auto again = MakeSwitch(2, 0, 7, "M");
        again->ApplyNamesFromFile(cpath.constData());
        QCOMPARE(again->GetOutputPort(1)->GetName(), QString("seven"));
    }

    void otherModelNeverMatches_data()
    {
        QTest::addColumn<int>("outputs");
        QTest::addColumn<int>("inputs");
        QTest::addColumn<QString>("version");
        // Each row differs from the file's only record in one point: outputs, inputs, or the
        // version's trailing CR.
        QTest::newRow("more outputs") << 3 << 4 << "V\r";
        QTest::newRow("fewer inputs") << 2 << 3 << "V\r";
        QTest::newRow("version without CR") << 2 << 4 << "V";
    }
    void otherModelNeverMatches()
    {
        QFETCH(int, outputs);
        QFETCH(int, inputs);
        QFETCH(QString, version);
        writeFile(QByteArray(OneSwitchFile).replace("In/Cpu 1<", "Renamed<"));
        auto s = MakeSwitch(outputs, inputs, 1, version);
        s->ApplyNamesFromFile(cpath.constData());
        QCOMPARE(s->GetInputPort(1)->GetName(), QString("In/Cpu 1"));
        // No record of this model: one is added at once, the other kept.
        QCOMPARE(ReadNameFile(path).size(), 2);
        // Dropping the trailer leaves header plus the old record as a prefix, so the new record
        // must be appended after the kept one.
        QVERIFY(readBack().startsWith(QByteArray(OneSwitchFile).replace("In/Cpu 1<", "Renamed<").chopped(Trailer.size())));
    }

    void replaceInPlace()
    {
        // Two B records at the same address: the save rewrites both, and leaves A and C and the
        // order of all four as they were.
        writeFile(Header + Record("A", "1", "0", "1", "a") + Record("B", "1", "0", "2", "b")
                  + Record("B", "1", "0", "2", "b again") + Record("C", "1", "0", "3", "c") + Trailer);
        auto s = MakeSwitch(1, 0, 2, "B");
        s->SetOutputPortName(1, "renamed");
        s->SaveNamesToFile(cpath.constData());
        QCOMPARE(readBack(), Header + Record("A", "1", "0", "1", "a") + Record("B", "1", "0", "2", "renamed")
                                 + Record("B", "1", "0", "2", "renamed") + Record("C", "1", "0", "3", "c")
                                 + Trailer);
    }

    void otherFileVersionIsReplaced()
    {
        // A file of version 1.2 reads as no records, and the save replaces it with the unit's
        // single record.
        writeFile(QByteArray(OneSwitchFile).replace("1.1</namefile_version>", "1.2</namefile_version>"));
        QVERIFY(ReadNameFile(path).isEmpty());
        auto s = MakeSwitch(1, 0, 4, "X");
        s->SaveNamesToFile(cpath.constData());
        const QList<NameFileRecord> records = ReadNameFile(path);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().versionString, QString("X"));
    }

    void brokenRecordIsSkippedAlone_data()
    {
        QTest::addColumn<QByteArray>("broken");
        // Each row is one broken record placed between A and C. Only it may be dropped:
        // "999999999" is over 255, "-1" is negative, and the last row has no counts at all.
        QTest::newRow("count not a number") << Record("B", "x", "0", "1", "b");
        QTest::newRow("address not a number") << Record("B", "1", "0", "one", "b");
        QTest::newRow("count above 255") << Record("B", "1", "999999999", "1", "b");
        QTest::newRow("negative count") << Record("B", "-1", "0", "1", "b");
        QTest::newRow("missing element") << QByteArray("<record><versionstring>B</versionstring></record>");
    }
    void brokenRecordIsSkippedAlone()
    {
        QFETCH(QByteArray, broken);
        writeFile(Header + Record("A", "1", "0", "1", "a") + broken + Record("C", "1", "0", "3", "c") + Trailer);
        const QList<NameFileRecord> records = ReadNameFile(path);
        QCOMPARE(records.size(), 2);
        QCOMPARE(records.at(0).versionString, QString("A"));
        QCOMPARE(records.at(1).outputNames, QStringList{"c"});
    }

    void missingNamesGetDefaults_data()
    {
        QTest::addColumn<QByteArray>("version");
        QTest::addColumn<QString>("output2");
        QTest::addColumn<QString>("input1");
        QTest::newRow("dim") << QByteArray("v dim=<8>") << "User 2" << "Cpu 1";
        QTest::newRow("in/out") << QByteArray("$$in:1$$out:2") << "Output 2" << "Input 1";
        QTest::newRow("plain") << QByteArray("v") << "Out/User 2" << "In/Cpu 1";
    }
    void missingNamesGetDefaults()
    {
        QFETCH(QByteArray, version);
        // The record claims 2 outputs and 1 input but names only output 1, as empty. The missing
        // names get defaults chosen by the version: "dim=<8>" gives "User 2", "$$in:..$$out:.."
        // gives "Output 2", anything else "Out/User 2".
        writeFile(Header + Record(version, "2", "1", "1", "") + Trailer);
        const QList<NameFileRecord> records = ReadNameFile(path);
        QCOMPARE(records.size(), 1);
        // A name that is present but empty stays empty; it is not replaced by a default.
        QCOMPARE(records.first().outputNames.at(0), QString()); // present but empty
        QTEST(records.first().outputNames.at(1), "output2");
        QTEST(records.first().inputNames.at(0), "input1");
    }

    // Something under the name that is no file (here a socket, which even
    // root cannot open) is no name file of the user's to move aside: it
    // cannot be read or written, the save fails and it stays.
    void notAFileStays()
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un addr {};
        addr.sun_family = AF_UNIX;
        // Strictly less than sun_path, so the zeroed address keeps a terminating NUL after the
        // copied path.
        QVERIFY(size_t(cpath.size()) < sizeof(addr.sun_path));
        std::memcpy(addr.sun_path, cpath.constData(), size_t(cpath.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        bool readable = true;
        // A debug trace, shown only when turned on.
        QLoggingCategory::setFilterRules(QStringLiteral("pellor2.trace.debug=true"));
        QTest::ignoreMessage(QtDebugMsg, "vbe: didnt open file");
        QVERIFY(ReadNameFile(path, &readable).isEmpty());
        QVERIFY(!readable);
        QString error;
        QTest::ignoreMessage(QtDebugMsg, "vbe: didnt open file");
        QVERIFY(!WriteNameFile(path, {}, &error));
        QVERIFY2(error.contains(QStringLiteral("not a file but a socket")), qPrintable(error));
        auto s = MakeSwitch(1, 1, 1, "V");
        // Applying names is expected to log the message twice.
        QTest::ignoreMessage(QtDebugMsg, "vbe: didnt open file");
        QTest::ignoreMessage(QtDebugMsg, "vbe: didnt open file");
        s->ApplyNamesFromFile(cpath.constData());
        ::close(fd);
        // QDir::System lets sockets show too; no "config.dat.*" file may appear, so nothing was
        // moved aside.
        QCOMPARE(QDir(dir.path()).entryList({"config.dat.*"}, QDir::System), QStringList());
        QVERIFY(QFileInfo(path).exists() && !QFileInfo(path).isFile());
    }

    void tagContent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("content");
        QTest::newRow("empty text") << "" << 1 << false << "";
        QTest::newRow("first") << "<a>1</a><a>2</a>" << 1 << true << "1";
        QTest::newRow("second") << "<a>1</a>x<a>2</a>" << 2 << true << "2";
        QTest::newRow("too few") << "<a>1</a><a>2</a>" << 3 << false << "";
        QTest::newRow("across lines") << "<a>\r\nx\r\n</a>" << 1 << true << "\r\nx\r\n";
        // Content ends at the first closing tag, so "<name>a</name>b</name>" yields "a".
        QTest::newRow("cut at first close") << "<name>a</name>b</name>" << 1 << true << "a";
        QTest::newRow("empty element") << "<a></a>" << 1 << true << "";
    }
    void tagContent()
    {
        QFETCH(QString, text);
        QFETCH(int, n);
        // "stale" shows whether rows not found still clear the content to empty.
        QString content = "stale";
        // Only the row whose text starts with "<name>" uses tag "name"; all others use "a". n
        // counts from 1.
        const QString tag = text.startsWith("<name>") ? "name" : "a";
        QTEST(TagContent(text, tag, n, content), "found");
        QTEST(content, "content");
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestNameFile)
#include "test_namefile.moc"
