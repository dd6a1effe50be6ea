// No port name is lost with the port-name file:
// - a damaged file, or one with a record that cannot be read, is kept
//   beside it byte for byte before a view's save rewrites it, and the user
//   is told; a good file leaves no copy;
// - a save that cannot be written says why on standard error each time,
//   tells the user once, keeps the old file, and the names go with the next
//   save that works: a removed working folder here; a read-only file and a
//   full file system in a process of its own (as an ordinary user, or in a
//   mount namespace with a 64 KiB tmpfs). A writable file in a read-only
//   folder is written in place at once.

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QtTest>

#include <cstdio>
#include <memory>
#include <fcntl.h>
#include <unistd.h>

#include "model/namefile/file.h"
#include "model/namefile/session.h"
#include "model/portentries.h"
#include "model/virtualswitch.h"
#include "tests/common/ordinary_user.h"
#include "views/baseswitchview.h"
#include "views/viewtype.h"
#include "viewfixture.h"

namespace {

const QString kLocal = QStringLiteral("127.0.0.1");
const char kChildRun[] = "--name-file-child";
constexpr int kStepMs = 60000;

// The unit of the views: 8 outputs, 16 inputs at address 3.
const UnitSpec kUnit;

const QByteArray Head = "<namefile>\r\n<header>\r\n<namefile_version>1.1</namefile_version>\r\n</header>\r\n";
const QByteArray Tail = "\r\n</namefile>";

QByteArray Record(const QByteArray& version, int outputs, int inputs, int address, const QByteArray& prefix)
{
    QByteArray r = "\r\n<record>\r\n<versionstring>" + version + "</versionstring>\r\n<output_user_ports_num>"
        + QByteArray::number(outputs) + "</output_user_ports_num>\r\n<input_cpu_ports_num>"
        + QByteArray::number(inputs) + "</input_cpu_ports_num>\r\n<logical_address>" + QByteArray::number(address)
        + "</logical_address>\r\n<output_user_ports_names>\r\n";
    for (int i = 1; i <= outputs; ++i)
        r += "<name>" + prefix + " out " + QByteArray::number(i) + "</name>\r\n";
    r += "</output_user_ports_names>\r\n<input_cpu_ports_names>\r\n";
    for (int i = 1; i <= inputs; ++i)
        r += "<name>" + prefix + " in " + QByteArray::number(i) + "</name>\r\n";
    return r + "</input_cpu_ports_names>\r\n</record>\r\n\r\n";
}

// The unit's own record with names of its own, and another switch's.
QByteArray UnitRecord()
{
    return Record(kUnit.version.toLatin1(), kUnit.outputs, kUnit.inputs, kUnit.unit, "Unit");
}
QByteArray OtherRecord()
{
    return Record("Other 4x4\r", 4, 4, 1, "Other");
}

QByteArray FileBytes(const QString& name = QStringLiteral("config.dat"))
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QByteArray& bytes)
{
    QFile file(QStringLiteral("config.dat"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

QStringList KeptFiles()
{
    return QDir::current().entryList({QStringLiteral("config.dat.unreadable-*")}, QDir::Files | QDir::System);
}

// Standard error of this process, read while alive.
class ErrorCapture {
public:
    ErrorCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), 2);
    }
    ~ErrorCapture()
    {
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        std::fclose(m_file);
    }
    QString Text() const
    {
        std::fflush(stderr);
        QFile file;
        file.open(::fileno(m_file), QIODevice::ReadOnly);
        file.seek(0);
        return QString::fromLocal8Bit(file.readAll());
    }

private:
    int m_saved = -1;
    std::FILE* m_file = nullptr;
};

// A view as the main window makes it, described by the monitor at once.
BaseSwitchView* OpenView(QMdiArea& area, const UnitSpec& unit = kUnit)
{
    auto* view = new BaseSwitchView(LineViewType, kLocal, unit.comport, unit.unit);
    area.addSubWindow(view);
    view->RecvRemoteSmMsg(Msg01(unit), kLocal);
    return view;
}

QString Sha(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

// ---- a process of its own ------------------------------------------------
// In its working folder: the unit's record is written by a first view,
// the folder or file is made unwritable as `how` says ("file", "folder",
// "full"), a second view renames output 1 and closes, and once the cause is
// gone a third view opens and closes. Lines on standard output tell the
// test what it saw.

void Say(const QString& line)
{
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

bool FillUp()
{
    QFile filler(QStringLiteral("filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(512, 'x');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // What the buffer still held may not fit: a byte at a time up to the brim.
    filler.close();
    QFile more(QStringLiteral("filler2"));
    if (more.open(QIODevice::WriteOnly)) {
        while (more.write("x", 1) == 1 && more.flush()) {
        }
    }
    return true;
}

int ChildRun(const QByteArray& how)
{
    QMdiArea area;
    delete OpenView(area);
    const QByteArray before = FileBytes();
    Say(QStringLiteral("written %1").arg(Sha(before)));
    if (how == "file")
        QFile::setPermissions(QStringLiteral("config.dat"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    else if (how == "folder")
        QFile::setPermissions(QStringLiteral("."), QFile::ReadOwner | QFile::ExeOwner);
    else if (how == "full" && !FillUp())
        Say(QStringLiteral("cannot fill"));

    BaseSwitchView* renaming = OpenView(area);
    renaming->virtualSwitch()->SetOutputPortName(1, QStringLiteral("Typed"));
    delete renaming;
    Say(QStringLiteral("after failure %1").arg(Sha(FileBytes())));

    if (how == "file")
        QFile::setPermissions(QStringLiteral("config.dat"), QFile::ReadOwner | QFile::WriteOwner);
    else if (how == "folder")
        QFile::setPermissions(QStringLiteral("."), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    else if (how == "full") {
        QFile::remove(QStringLiteral("filler"));
        QFile::remove(QStringLiteral("filler2"));
    }
    BaseSwitchView* later = OpenView(area);
    Say(QStringLiteral("shown %1").arg(later->virtualSwitch()->GetOutputPort(1)->GetName()));
    delete later;
    const QList<NameFileRecord> records = ReadNameFile(QStringLiteral("config.dat"));
    Say(QStringLiteral("saved %1").arg(records.size() == 1 ? records.first().outputNames.value(0) : QString()));
    return 0;
}

} // namespace

class TestNameFileKeeping : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void damagedFileIsKeptBeforeItIsRewritten_data();
    void damagedFileIsKeptBeforeItIsRewritten();
    void failedSaveIsSaidAndTriedAgain();
    void unwritableFile_data();
    void unwritableFile();

private:
    std::unique_ptr<WorkDir> m_dir;
    std::unique_ptr<QMdiArea> m_area;
    QStringList m_notices;
};

void TestNameFileKeeping::init()
{
    m_dir = std::make_unique<WorkDir>();
    m_area = std::make_unique<QMdiArea>();
    m_notices.clear();
    SetNameFileNotice([this](const QString& text) { m_notices << text; });
}

void TestNameFileKeeping::cleanup()
{
    SetNameFileNotice({});
    m_area.reset();
    m_dir.reset();
}

void TestNameFileKeeping::damagedFileIsKeptBeforeItIsRewritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("kept");
    // What config.dat holds afterwards: the other switch's record (true) or
    // not, and the unit's record with its stored names (true) or defaults.
    QTest::addColumn<bool>("otherAfter");
    QTest::addColumn<bool>("unitNamesAfter");

    const QByteArray whole = Head + UnitRecord() + OtherRecord() + Tail;
    QTest::newRow("tail missing") << whole.chopped(Tail.size()) << true << false << false;
    QTest::newRow("cut in the middle") << whole.left(whole.size() / 2) << true << false << false;
    QTest::newRow("other version") << QByteArray(whole).replace(">1.1<", ">1.2<") << true << false << false;
    QTest::newRow("one record skipped")
        << Head + UnitRecord() + QByteArray(OtherRecord()).replace(">4</input", ">four</input") + Tail << true
        << false << true;
    QTest::newRow("good file") << whole << false << true << true;
}

void TestNameFileKeeping::damagedFileIsKeptBeforeItIsRewritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, kept);
    QFETCH(bool, otherAfter);
    QFETCH(bool, unitNamesAfter);
    WriteBytes(bytes);
    QString told;
    {
        ErrorCapture error;
        BaseSwitchView* view = OpenView(*m_area);
        view->virtualSwitch()->SetOutputPortName(1, QStringLiteral("Typed"));
        delete view;
        told = error.Text();
    }

    const QStringList copies = KeptFiles();
    QCOMPARE(copies.size(), kept ? 1 : 0);
    if (kept) {
        QCOMPARE(FileBytes(copies.first()), bytes);
        // Said once, on standard error and to the user, naming both files.
        QCOMPARE(told.count(QStringLiteral("is kept")), 1);
        QVERIFY2(told.contains(QDir::current().absoluteFilePath(copies.first())), qPrintable(told));
        QVERIFY(told.contains(QDir::current().absoluteFilePath(QStringLiteral("config.dat"))));
        QCOMPARE(m_notices.size(), 1);
    } else {
        QVERIFY2(!told.contains(QStringLiteral("kept")), qPrintable(told));
        QVERIFY(m_notices.isEmpty());
    }

    const QList<NameFileRecord> records = ReadNameFile(QStringLiteral("config.dat"));
    QCOMPARE(records.size(), otherAfter ? 2 : 1);
    const NameFileRecord& unit = records.first();
    QCOMPARE(unit.logicalAddress, kUnit.unit);
    QCOMPARE(unit.outputNames.value(0), QStringLiteral("Typed"));
    QCOMPARE(unit.outputNames.value(1), unitNamesAfter ? QStringLiteral("Unit out 2") : QStringLiteral("Out/User 2"));

    // The next view rewrites a file that now reads whole: no second copy.
    BaseSwitchView* next = OpenView(*m_area);
    next->virtualSwitch()->SetOutputPortName(1, QStringLiteral("Typed again"));
    delete next;
    QCOMPARE(KeptFiles().size(), copies.size());
}

void TestNameFileKeeping::failedSaveIsSaidAndTriedAgain()
{
    WriteBytes(Head + OtherRecord() + Tail);
    BaseSwitchView* first = OpenView(*m_area);
    first->virtualSwitch()->SetOutputPortName(1, QStringLiteral("Typed first"));
    const QString folder = QDir::currentPath();
    QVERIFY(QDir(folder).removeRecursively());

    UnitSpec second = kUnit;
    second.unit = 9;
    QString told;
    {
        ErrorCapture error;
        delete first;
        // A view opened now sees the names that wait to be saved.
        BaseSwitchView* again = OpenView(*m_area);
        QCOMPARE(again->virtualSwitch()->GetOutputPort(1)->GetName(), QStringLiteral("Typed first"));
        delete again;
        BaseSwitchView* other = OpenView(*m_area, second);
        other->virtualSwitch()->SetInputPortName(2, QStringLiteral("Typed second"));
        told = error.Text();

        // Once the folder is there again, the next save writes them all.
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir::setCurrent(folder));
        delete other;
    }
    // Every failed save said why, naming the file; the user heard it once.
    // (The folder is gone: the file goes by the name it was given.)
    QVERIFY2(told.count(QStringLiteral("could not be saved to config.dat: ")) >= 2, qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("No such file or directory")), qPrintable(told));
    QCOMPARE(m_notices.size(), 1);

    const QList<NameFileRecord> records = ReadNameFile(QStringLiteral("config.dat"));
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0).outputNames.value(0), QStringLiteral("Typed first"));
    QCOMPARE(records.at(1).inputNames.value(1), QStringLiteral("Typed second"));
    // The other switch's names were not in memory and are gone with the
    // folder; nothing of them can come back.
}

void TestNameFileKeeping::unwritableFile_data()
{
    QTest::addColumn<QByteArray>("how");
    QTest::addColumn<QString>("reason"); // empty: the save works
    QTest::newRow("read-only file") << QByteArray("file") << "Permission denied";
    QTest::newRow("read-only folder") << QByteArray("folder") << "";
    QTest::newRow("full file system") << QByteArray("full") << "No space left on device";
}

void TestNameFileKeeping::unwritableFile()
{
    QFETCH(QByteArray, how);
    QFETCH(QString, reason);
    const bool root = ::geteuid() == 0;
    const QString self = QCoreApplication::applicationFilePath();
    QString program;
    QStringList args;
    // The copy of this program that the ordinary user runs.
    std::unique_ptr<OrdinaryUser> ordinary;
    if (how == "full") {
        // A 64 KiB file system of its own, mounted in a namespace of its own.
        program = QStringLiteral("unshare");
        args = root ? QStringList{"--mount"} : QStringList{"--user", "--map-root-user", "--mount"};
        args += {"sh", "-c",
                 "mount -t tmpfs -o size=64k tmpfs \"$PWD\" 2>&1 || { echo 'cannot mount'; exit 0; }; "
                 "cd \"$PWD\" && exec \"$0\" \"$@\"",
                 self, kChildRun, how};
    } else if (root) {
        // Root writes any file: an ordinary user's rights are what counts.
        QVERIFY(::chown(QFile::encodeName(m_dir->path()).constData(), 65534, 65534) == 0);
        ordinary = std::make_unique<OrdinaryUser>(QStringList{self});
        QVERIFY2(ordinary->Error().isEmpty(), qPrintable(ordinary->Error()));
        const OrdinaryUser::Command run = ordinary->Run(self, {kChildRun, how});
        program = run.program;
        args = run.arguments;
    } else {
        program = self;
        args = {kChildRun, how};
    }
    QProcess child;
    child.setWorkingDirectory(m_dir->path());
    child.start(program, args);
    QVERIFY(child.waitForFinished(kStepMs));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    if (out.contains(QStringLiteral("cannot mount")))
        QSKIP(qPrintable(QStringLiteral("no small file system can be mounted here: ") + out.trimmed()));
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, qPrintable(out + err));
    QVERIFY2(!out.contains(QStringLiteral("cannot fill")), qPrintable(out));

    // The failed save named the file and the system's reason, and left the
    // old file as it was.
    const QString written = out.section(QStringLiteral("written "), 1).section(QLatin1Char('\n'), 0, 0);
    QCOMPARE(out.contains(QStringLiteral("after failure ") + written + QLatin1Char('\n')), !reason.isEmpty());
    if (!reason.isEmpty())
        QVERIFY2(err.contains(QStringLiteral("/config.dat: ") + reason), qPrintable(err));
    else
        QVERIFY2(!err.contains(QStringLiteral("could not be saved")), qPrintable(err));
    // The names typed before went with the save that worked.
    QVERIFY2(out.contains(QStringLiteral("shown Typed\n")), qPrintable(out));
    QVERIFY2(out.contains(QStringLiteral("saved Typed\n")), qPrintable(out));
    if (how == "folder")
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], kChildRun) == 0)
        return ChildRun(argv[2]);
    TestNameFileKeeping test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_name_file_keeping.moc"
