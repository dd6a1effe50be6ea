// The port-name file rewritten in place (it has a second hard link, or its
// folder cannot be written) by a save killed at any byte: the next read,
// by the next save or by a reader who may only read, finds the whole old
// or the whole new file, and the next save keeps every record.

#include <QtTest>

#include <memory>

#include <sys/stat.h>
#include <unistd.h>

#include "model/namefile/file.h"
#include "model/namefile/journal.h"
#include "model/namefile/session.h"
#include "model/namefile/write.h"
#include "tests/model_namefile/fakefs_run.h"
#include "tests/model_namefile/file_bytes.h"

namespace {

constexpr int kStepMs = 60000;
const char kRenameRun[] = "--rename";
const char kReadRun[] = "--read";

// `count` units of 4 outputs and 2 inputs at addresses 1.., output 1 of the
// first named `name`.
QList<NameFileRecord> Units(int count, const QString& name)
{
    QList<NameFileRecord> records;
    for (int address = 1; address <= count; ++address) {
        NameFileRecord r;
        r.versionString = QStringLiteral("Unit 4x2");
        r.logicalAddress = address;
        r.outputs = 4;
        r.inputs = 2;
        for (int i = 1; i <= 4; ++i)
            r.outputNames << QStringLiteral("Desk %1.%2").arg(address).arg(i);
        for (int i = 1; i <= 2; ++i)
            r.inputNames << QStringLiteral("Host %1.%2").arg(address).arg(i);
        records << r;
    }
    records[0].outputNames[0] = name;
    return records;
}

// A view of unit 1, loaded with output 1 named `loaded`, names output
// `output` (0 for the first) `to` and closes.
bool Rename(const QString& file, const QString& loaded, int output, const QString& to)
{
    const NameFileRecord before = Units(1, loaded).first();
    NameFileRecord after = before;
    after.outputNames[output] = to;
    return SaveChangedNames(file, before, after);
}

QByteArray Digest(const QList<NameFileRecord>& records)
{
    return QCryptographicHash::hash(NameFileBytes(records), QCryptographicHash::Sha1).toHex();
}

// A view's read, under the lock: the digest of the records.
int ReadRun(const QString& file)
{
    std::printf("%s\n", Digest(ReadNamesOfSession(file)).constData());
    return 0;
}

int RenameRun(const QString& file, const QString& from, const QString& to)
{
    std::printf("%s\n", Rename(file, from, 0, to) ? "saved" : "failed");
    return 0;
}

enum Cut { BeforeJournal, InMark, InHeaderEnd, InOldCopy, AfterJournal, InRewrite, BeforeCut };

// The bytes written before the kill, for a file of n bytes rewritten with m.
qint64 KillAfter(Cut cut, qint64 n, qint64 m)
{
    const qint64 header = RewriteJournalSize(0);
    const qint64 journal = RewriteJournalSize(n);
    switch (cut) {
    case BeforeJournal: return 0;
    case InMark: return 5;
    case InHeaderEnd: return header - 5;
    case InOldCopy: return header + n / 2;
    case AfterJournal: return journal;
    case InRewrite: return journal + m / 2;
    case BeforeCut: return journal + m;
    }
    return 0;
}

QStringList KeptCopies(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("config.dat.*")}, QDir::Files | QDir::System | QDir::Hidden);
}

} // namespace

class TestNameFileInPlace : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void killedAnywhere_data();
    void killedAnywhere();
    void markInNamesIsReadAsItIs_data();
    void markInNamesIsReadAsItIs();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_folder;
    QString m_file;
};

void TestNameFileInPlace::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The ordinary user's way to the file: root would write any folder.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("share")));
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::Permissions(0x7711)));
    m_folder = m_dir->filePath(QStringLiteral("share"));
    QVERIFY(QFile::setPermissions(m_folder, QFile::Permissions(0x7777)));
    m_file = m_folder + QStringLiteral("/config.dat");
}

void TestNameFileInPlace::cleanup()
{
    QFile::setPermissions(m_folder, QFile::Permissions(0x7777));
    m_dir.reset();
}

void TestNameFileInPlace::killedAnywhere_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("lf"); // line ends as a script or an editor writes them
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("readOnlyFolder"); // else a second hard link
    QTest::addColumn<int>("cut");
    const QString longName = QStringLiteral("The long name of the first desk");
    const QString shortName = QStringLiteral("Desk");
    struct Kind {
        const char* name;
        bool lf;
        QString from, to;
    };
    const Kind kinds[] = {{"CR LF, made shorter", false, longName, shortName},
                          {"CR LF, made longer", false, shortName, longName},
                          {"LF, made longer by its line ends", true, longName, shortName}};
    const QPair<Cut, const char*> cuts[] = {{BeforeJournal, "before the journal"},
                                            {InMark, "in the journal's mark"},
                                            {InHeaderEnd, "at the end of the journal's header"},
                                            {InOldCopy, "in the journal's copy"},
                                            {AfterJournal, "after the journal"},
                                            {InRewrite, "in the rewrite"},
                                            {BeforeCut, "before the file is cut to size"}};
    for (const Kind& kind : kinds) {
        for (const auto& [cut, where] : cuts)
            QTest::addRow("%s, killed %s", kind.name, where) << 40 << kind.lf << kind.from << kind.to << false << int(cut);
    }
    // A save that cannot make a new file beside it, killed half way.
    QTest::newRow("1,500 records, LF, folder the user cannot write, killed in the rewrite")
        << 1500 << true << longName << shortName << true << int(InRewrite);
    QTest::newRow("1,500 records, CR LF, folder the user cannot write, killed after the journal")
        << 1500 << false << shortName << longName << true << int(AfterJournal);
}

void TestNameFileInPlace::killedAnywhere()
{
    QFETCH(int, count);
    QFETCH(bool, lf);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, readOnlyFolder);
    QFETCH(int, cut);
    QByteArray old = NameFileBytes(Units(count, from));
    if (lf)
        old.replace("\r\n", "\n");
    const QByteArray fresh = NameFileBytes(Units(count, to));
    QVERIFY(Put(m_file, old));
    QVERIFY(QFile::setPermissions(m_file, QFile::Permissions(0x6666)));
    const QString link = m_folder + QStringLiteral("/names.dat");
    if (!readOnlyFolder)
        QCOMPARE(::link(QFile::encodeName(m_file).constData(), QFile::encodeName(link).constData()), 0);
    QVERIFY(QFile::setPermissions(m_folder, QFile::Permissions(readOnlyFolder ? 0x5555 : 0x7777)));

    QProcess saver;
    const qint64 killAfter = KillAfter(Cut(cut), old.size(), fresh.size());
    StartOnFakeFs(saver, {QStringLiteral("FAKEFS_KILL_AFTER=%1").arg(killAfter)}, {kRenameRun, m_file, from, to},
                  readOnlyFolder);
    QVERIFY(saver.waitForFinished(kStepMs));
    QVERIFY2(saver.exitStatus() == QProcess::CrashExit,
             qPrintable(saver.readAllStandardOutput() + saver.readAllStandardError()));

    // Read without the lock, and by a view of a user who may only read:
    // the whole old or the whole new file, and the file left as it is.
    const QList<QByteArray> whole = {Digest(Units(count, from)), Digest(Units(count, to))};
    QVERIFY(whole.contains(Digest(ReadNameFile(m_file))));
    const QByteArray left = Bytes(m_file);
    QVERIFY(QFile::setPermissions(m_file, QFile::Permissions(0x4444)));
    QProcess reader;
    StartOnFakeFs(reader, {}, {kReadRun, m_file}, true);
    QVERIFY(reader.waitForFinished(kStepMs));
    const QByteArray seen = reader.readAllStandardOutput().trimmed();
    QVERIFY2(whole.contains(seen), qPrintable(seen + reader.readAllStandardError()));
    QCOMPARE(Bytes(m_file), left);
    QVERIFY(QFile::setPermissions(m_file, QFile::Permissions(0x6666)));
    // A view's read by a user who may write it settles the file itself.
    QVERIFY(whole.contains(Digest(ReadNamesOfSession(m_file))));
    QVERIFY(Bytes(m_file) == old || Bytes(m_file) == fresh);

    // The next save keeps every record; nothing is kept aside.
    QVERIFY(Rename(m_file, from, 1, QStringLiteral("Next")));
    QList<NameFileRecord> oldNext = Units(count, from), newNext = Units(count, to);
    oldNext[0].outputNames[1] = newNext[0].outputNames[1] = QStringLiteral("Next");
    const QByteArray saved = Bytes(m_file);
    QVERIFY(saved == NameFileBytes(oldNext) || saved == NameFileBytes(newNext));
    QCOMPARE(KeptCopies(m_folder), QStringList());
    if (!readOnlyFolder)
        QCOMPARE(Bytes(link), saved);
}

void TestNameFileInPlace::markInNamesIsReadAsItIs_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("read");
    const QByteArray mark = "\xff\xfe" "namefile rewrite" "\xfe\xff";
    QTest::newRow("its bytes, in a Latin-1 file") << mark << QString::fromLatin1(mark);
    QTest::newRow("as text") << QString::fromLatin1(mark).toUtf8() << QString::fromLatin1(mark);
}

// A name that holds the journal's mark, in the first record and at the
// end of the last, is a name: reading under the lock, the records are all
// there and the file stays as it is.
void TestNameFileInPlace::markInNamesIsReadAsItIs()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, read);
    QList<NameFileRecord> records = Units(3, QStringLiteral("@mark@"));
    records.last().inputNames.last() = QStringLiteral("@mark@");
    QByteArray bytes = NameFileBytes(records);
    bytes.replace("@mark@", name);
    QVERIFY(Put(m_file, bytes));
    records.first().outputNames.first() = records.last().inputNames.last() = read;

    QCOMPARE(NameFileBytes(ReadNamesOfSession(m_file)), NameFileBytes(records));
    QCOMPARE(Bytes(m_file), bytes);
    QCOMPARE(NameFileBytes(ReadNameFile(m_file)), NameFileBytes(records));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 5 && qstrcmp(argv[1], kRenameRun) == 0)
        return RenameRun(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                         QString::fromLocal8Bit(argv[4]));
    if (argc >= 3 && qstrcmp(argv[1], kReadRun) == 0)
        return ReadRun(QString::fromLocal8Bit(argv[2]));
    TestNameFileInPlace test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_namefile_inplace.moc"
