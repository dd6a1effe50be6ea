// Odd port-name files, as users' hands, editors and cut-off writes leave
// them: the records read from each are fixed in this table. They were taken
// once from the first parser (one regular-expression search per element),
// so a faster parser has to give exactly the same records, skips and
// defaults; and on files mangled at random it reads what an element-by-
// element reading does.

#include <QtTest>

#include "model/namefile/parse.h"
#include "model/namefile/tagcontent.h"
#include "model/versionstyle.h"

namespace {

// Checks that ParseNameFile reads odd, cut or mangled port-name files into exactly the expected
// records. Test files are assembled from Head, any number of Rec records and Tail, in the layout
// the program writes. sameRecordsAsBefore compares Describe's text summary of each parse with a
// fixed string from the data table. sameRecordsAsElementByElement edits one base file at random
// and requires ParseNameFile to agree with ReferenceFile, a slower reader built on one TagContent
// lookup per element.
const QString Head = QStringLiteral(
    "<namefile>\r\n<header>\r\n<namefile_version>1.1</namefile_version>\r\n</header>\r\n");
const QString Tail = QStringLiteral("\r\n</namefile>");

// Each name is followed by CRLF, and an empty list gives only "\r\n". For example {"a","b"} gives
// "\r\n<name>a</name>\r\n<name>b</name>\r\n".
QString Names(const QStringList& names)
{
    QString text = QStringLiteral("\r\n");
    for (const QString& name : names)
        text += QStringLiteral("<name>") + name + QStringLiteral("</name>\r\n");
    return text;
}

// A record as the program writes it.
QString Rec(const QString& version, const QString& outputs, const QString& inputs,
            const QString& address, const QStringList& outputNames, const QStringList& inputNames)
{
    // The counts and the address are passed as text, so rows can write malformed values such as "
    // 2 ", "0x2" or "99999999999" into the file.
    return QStringLiteral("\r\n<record>\r\n<versionstring>") + version
        + QStringLiteral("</versionstring>\r\n<output_user_ports_num>") + outputs
        + QStringLiteral("</output_user_ports_num>\r\n<input_cpu_ports_num>") + inputs
        + QStringLiteral("</input_cpu_ports_num>\r\n<logical_address>") + address
        + QStringLiteral("</logical_address>\r\n<output_user_ports_names>") + Names(outputNames)
        + QStringLiteral("</output_user_ports_names>\r\n<input_cpu_ports_names>") + Names(inputNames)
        + QStringLiteral("</input_cpu_ports_names>\r\n</record>\r\n\r\n");
}

QString Shown(QString text)
{
    // Escaping CR and LF keeps each record on one line, so the newline-separated lines of Describe
    // cannot be confused. A version "A\r" is shown as A followed by a literal backslash and r.
    return text.replace(QLatin1Char('\r'), QLatin1String("\\r")).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

// The parser's answer and records in one line each, line breaks shown.
QString Describe(bool ok, const QList<NameFileRecord>& records)
{
    // The first line is "ok" or "rejected". Then one line per record gives address, outputs x
    // inputs, the quoted version and the names joined by '|'. For example: 1 2x1 'A\r'
    // out[desk|wall] in[pc].
    QStringList lines{ok ? QStringLiteral("ok") : QStringLiteral("rejected")};
    for (const NameFileRecord& r : records) {
        lines << QStringLiteral("%1 %2x%3 '%4' out[%5] in[%6]")
                     .arg(r.logicalAddress)
                     .arg(r.outputs)
                     .arg(r.inputs)
                     .arg(Shown(r.versionString), Shown(r.outputNames.join(QLatin1Char('|'))),
                          Shown(r.inputNames.join(QLatin1Char('|'))));
    }
    return lines.join(QLatin1Char('\n'));
}

// The file read element by element, each looked up in the text cut out for
// it (the element lookup of one text), as a reference for the one-pass
// parser.
bool ReferenceRecord(const QString& text, NameFileRecord& r)
{
    // Resetting first means a rejected record leaves no fields from an earlier call in r.
    r = NameFileRecord();
    QString v, o, i, on, in, a;
    // All six elements must be found, each taking its first occurrence. A record missing any of
    // them, or an empty record such as "<record></record>", is dropped.
    if (text.isEmpty() || !TagContent(text, "versionstring", 1, v) || !TagContent(text, "output_user_ports_num", 1, o)
        || !TagContent(text, "input_cpu_ports_num", 1, i) || !TagContent(text, "output_user_ports_names", 1, on)
        || !TagContent(text, "input_cpu_ports_names", 1, in) || !TagContent(text, "logical_address", 1, a))
        return false;
    bool ok[3];
    r.inputs = i.toInt(&ok[0]);
    r.outputs = o.toInt(&ok[1]);
    r.logicalAddress = a.toInt(&ok[2]);
    // Both port counts must lie in 0..255, so 256 outputs drops the record. The logical address
    // has no range check, but it must parse as an int, so a value too big for int also fails.
    if (!ok[0] || !ok[1] || !ok[2] || r.inputs < 0 || r.inputs > 255 || r.outputs < 0 || r.outputs > 255)
        return false;
    r.versionString = v;
    // The version's style chooses the default port names. The table expects "B dim=<8>\r" to give
    // "User 2", "$$in:1$$out:2" to give "Output 2" and a plain "P" to give "In/Cpu 3".
    const VersionStyle style = StyleOfVersion(v);
    const QString inFormat = style == VersionStyle::Dim ? "Cpu %1" : style == VersionStyle::InOut ? "Input %1" : "In/Cpu %1";
    const QString outFormat = style == VersionStyle::Dim ? "User %1" : style == VersionStyle::InOut ? "Output %1" : "Out/User %1";
    QString name;
    // Names are fetched by position up to the count. Names past the count are ignored, missing
    // positions get the default, and an empty <name></name> stays empty. For example, 3 inputs
    // with names {"i1",""} give i1||In/Cpu 3.
    for (int n = 1; n <= r.inputs; ++n)
        r.inputNames << (TagContent(in, "name", n, name) ? name : inFormat.arg(n));
    for (int n = 1; n <= r.outputs; ++n)
        r.outputNames << (TagContent(on, "name", n, name) ? name : outFormat.arg(n));
    return true;
}

bool ReferenceFile(const QString& text, QList<NameFileRecord>& records)
{
    QString body, header, version, recordText;
    // The header is searched only inside the first namefile body, and the version is compared
    // exactly. So "> 1.1 <", 1.2, or a version outside the header all reject the whole file.
    if (!TagContent(text, "namefile", 1, body) || !TagContent(body, "header", 1, header)
        || !TagContent(header, "namefile_version", 1, version) || version != "1.1")
        return false;
    // Records are fetched by increasing index until a lookup fails. A bad record is skipped while
    // the file still counts as accepted, so "ok" with no records is possible.
    for (int n = 1; TagContent(body, "record", n, recordText); ++n) {
        NameFileRecord r;
        if (ReferenceRecord(recordText, r))
            records << r;
    }
    return true;
}

} // namespace

// One table-driven check of fixed expectations and one randomized comparison against the
// element-by-element reference.
class TestNameFileOddFiles : public QObject {
    Q_OBJECT
private slots:
    void sameRecordsAsBefore_data();
    void sameRecordsAsBefore();
    void sameRecordsAsElementByElement();
};

void TestNameFileOddFiles::sameRecordsAsBefore_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // b uses a dim-style version and gives no input names, so its unnamed ports show the Cpu/User
    // defaults: u1|User 2 and Cpu 1|Cpu 2.
    const QString a = Rec("A\r", "2", "1", "1", {"desk", "wall"}, {"pc"});
    const QString b = Rec("B dim=<8>\r", "2", "2", "3", {"u1"}, {});
    const QString whole = Head + a + b + Tail;

    QTest::newRow("whole") << whole
        << "ok\n" "1 2x1 'A\\r' out[desk|wall] in[pc]\n" "3 2x2 'B dim=<8>\\r' out[u1|User 2] in[Cpu 1|Cpu 2]";
    QTest::newRow("empty") << QString()
        << "rejected";
    QTest::newRow("tail missing") << Head + a + b
        << "rejected";
    // Cutting just before "wall" leaves the record, its names section and namefile all unclosed.
    QTest::newRow("cut in a record") << whole.left(whole.indexOf("wall"))
        << "rejected";
    QTest::newRow("cut after a record") << Head + a + b.left(20)
        << "rejected";
    QTest::newRow("version 1.2") << QString(whole).replace(">1.1<", ">1.2<")
        << "rejected";
    QTest::newRow("version with blanks") << QString(whole).replace(">1.1<", "> 1.1 <")
        << "rejected";
    QTest::newRow("no header") << "<namefile>" + a + Tail
        << "rejected";
    QTest::newRow("version outside the header")
        << "<namefile><header></header><namefile_version>1.1</namefile_version>" + a + Tail
        << "rejected";
    // The junk record before <namefile> and the copy of a after </namefile> are not counted,
    // because records are looked up only inside the first namefile body.
    QTest::newRow("text around the file") << "junk<record>x</record>" + whole + a + "more"
        << "ok\n" "1 2x1 'A\\r' out[desk|wall] in[pc]\n" "3 2x2 'B dim=<8>\\r' out[u1|User 2] in[Cpu 1|Cpu 2]";
    QTest::newRow("text between elements")
        << Head + "note\r\n" + QString(a).replace("<logical_address>", "x <logical_address>") + "--" + b + Tail
        << "ok\n" "1 2x1 'A\\r' out[desk|wall] in[pc]\n" "3 2x2 'B dim=<8>\\r' out[u1|User 2] in[Cpu 1|Cpu 2]";
    QTest::newRow("elements out of order")
        << Head
               + "<record><input_cpu_ports_names><name>i</name></input_cpu_ports_names><logical_address>4"
                 "</logical_address><output_user_ports_names><name>o</name></output_user_ports_names>"
                 "<input_cpu_ports_num>1</input_cpu_ports_num><output_user_ports_num>2"
                 "</output_user_ports_num><versionstring>$$in:1$$out:2</versionstring></record>"
               + Tail
        << "ok\n" "4 2x1 '$$in:1$$out:2' out[o|Output 2] in[i]";
    QTest::newRow("extra and missing names")
        << Head + Rec("P", "2", "3", "1", {"o1", "o2", "o3"}, {"i1", ""}) + Tail
        << "ok\n" "1 2x3 'P' out[o1|o2] in[i1||In/Cpu 3]";
    QTest::newRow("record without elements") << Head + "<record></record>" + a + "<record> </record>" + Tail
        << "ok\n" "1 2x1 'A\\r' out[desk|wall] in[pc]";
    QTest::newRow("record missing an element")
        << Head + QString(a).remove("<logical_address>1</logical_address>") + b + Tail
        << "ok\n" "3 2x2 'B dim=<8>\\r' out[u1|User 2] in[Cpu 1|Cpu 2]";
    // Per the expected line, " 2 ", "+1" and "07" read as 2, 1 and 7. A negative address is kept,
    // while "0x2", 256 outputs and an address beyond int drop their records.
    QTest::newRow("numbers odd")
        << Head + Rec("N", " 2 ", "+1", "07", {}, {}) + Rec("N", "0x2", "1", "1", {}, {})
               + Rec("N", "2", "1", "-3", {}, {}) + Rec("N", "256", "1", "1", {}, {})
               + Rec("N", "0", "0", "99999999999", {}, {}) + Tail
        << "ok\n" "7 2x1 'N' out[Out/User 1|Out/User 2] in[In/Cpu 1]\n" "-3 2x1 'N' out[Out/User 1|Out/User 2] in[In/Cpu 1]";
    QTest::newRow("record not closed")
        << Head + QString(a).remove("</record>") + b + Tail
        << "ok\n" "1 2x1 'A\\r' out[desk|wall] in[pc]\n" "3 2x2 'B dim=<8>\\r' out[u1|User 2] in[Cpu 1|Cpu 2]";
    QTest::newRow("last record not closed")
        << Head + a + QString(b).remove("</record>") + Tail
        << "ok\n" "1 2x1 'A\\r' out[desk|wall] in[pc]";
    QTest::newRow("names section not closed")
        << Head + QString(a).remove("</output_user_ports_names>") + b + Tail
        << "ok\n" "3 2x2 'B dim=<8>\\r' out[u1|User 2] in[Cpu 1|Cpu 2]";
    // Per the expected line, without the first </name> the first name runs across CRLF and the
    // next <name> up to the first </name>. The later positions then read "b<name>c" and "c".
    QTest::newRow("name not closed")
        << Head + Rec("C", "3", "0", "1", {"a", "b<name>c", "d"}, {}).replace("a</name>", "a") + Tail
        << "ok\n" "1 3x0 'C' out[a\\r\\n<name>b<name>c|b<name>c|c] in[]";
    QTest::newRow("tags inside names")
        << Head + Rec("T", "2", "1", "1", {"x<name>y", "z</name>w"}, {"<record>"}) + b + Tail
        << "ok\n" "1 2x1 'T' out[x<name>y|y] in[<record>]\n" "3 2x2 'B dim=<8>\\r' out[u1|User 2] in[Cpu 1|Cpu 2]";
    QTest::newRow("record inside the header")
        << "<namefile><header>" + a + "<namefile_version>1.1</namefile_version></header>" + b + Tail
        << "ok\n" "1 2x1 'A\\r' out[desk|wall] in[pc]\n" "3 2x2 'B dim=<8>\\r' out[u1|User 2] in[Cpu 1|Cpu 2]";
    // Only the first namefile element is read, so record Z in the second one never appears.
    QTest::newRow("two namefile elements") << whole + "\r\n" + Head + Rec("Z", "1", "0", "9", {"z"}, {}) + Tail
        << "ok\n" "1 2x1 'A\\r' out[desk|wall] in[pc]\n" "3 2x2 'B dim=<8>\\r' out[u1|User 2] in[Cpu 1|Cpu 2]";
    QTest::newRow("line feeds only, no blank lines")
        << QString(whole).remove(QLatin1Char('\r')).replace("\n\n", "\n")
        << "ok\n" "1 2x1 'A' out[desk|wall] in[pc]\n" "3 2x2 'B dim=<8>' out[u1|User 2] in[Cpu 1|Cpu 2]";
    QTest::newRow("names across lines")
        << Head + Rec("L", "1", "0", "1", {"two\r\nlines"}, {}) + Tail
        << "ok\n" "1 1x0 'L' out[two\\r\\nlines] in[]";
}

void TestNameFileOddFiles::sameRecordsAsBefore()
{
    QFETCH(QString, text);
    QList<NameFileRecord> records;
    const bool ok = ParseNameFile(text, records);
    QTEST(Describe(ok, records), "expected");
}

// Files cut, spliced and sprinkled with tags at random (a fixed seed):
// the one-pass parser reads what the reference reads from each.
void TestNameFileOddFiles::sameRecordsAsElementByElement()
{
    const QString base = Head + Rec("A\r", "2", "3", "1", {"a1", "a2"}, {"i1", "", "i3"})
        + Rec("B dim=<1>", "3", "1", "2", {"b1"}, {"c1", "c2"}) + Rec("$$in:$$out:", "1", "1", "x", {}, {})
        + Rec("C", "2", "2", "3", {"n<name>m", "o"}, {"p"}) + Tail;
    const QStringList pieces = {"<record>", "</record>", "<name>", "</name>", "<namefile>", "</namefile>",
                                "<header>", "</header>", "<logical_address>", "</input_cpu_ports_names>",
                                "<output_user_ports_num>", "7", "<", ">", "</", "\r\n"};
    // A fixed seed makes all 3000 rounds identical on every run, so a failure repeats with the
    // same text.
    QRandomGenerator random(4511);
    for (int round = 0; round < 3000; ++round) {
        QString text = base;
        // Each round makes 1 to 4 edits at a position from 0 to the text's length, so insertion at
        // the very end can happen. An edit either inserts a piece, removes 0 to 39 characters, or
        // splices in 0 to 199 characters.
        for (int edits = 1 + random.bounded(4); edits > 0; --edits) {
            const int at = random.bounded(int(text.size()) + 1);
            switch (random.bounded(3)) {
            case 0: text.insert(at, pieces.at(random.bounded(int(pieces.size())))); break;
            case 1: text.remove(at, random.bounded(40)); break;
            default: {
                // Spliced text is drawn from base, not from the edited text, so it carries whole
                // and partial tags of real records.
                const int from = random.bounded(int(base.size()));
                text.insert(at, base.mid(from, random.bounded(200)));
            }
            }
        }
        QList<NameFileRecord> expected, actual;
        const bool expectedOk = ReferenceFile(text, expected);
        const bool actualOk = ParseNameFile(text, actual);
        // Comparing Describe strings requires the accept/reject answer and every field of every
        // record to match. On a mismatch both summaries are shown.
        QCOMPARE(Describe(actualOk, actual), Describe(expectedOk, expected));
    }
}

QTEST_GUILESS_MAIN(TestNameFileOddFiles)
#include "test_namefile_oddfiles.moc"
