// The port-name file at its edges: whatever the folder, link, owner,
// encoding or second program, no name that was in the file or was typed is
// lost; what a save would drop is kept aside byte for byte, and the user is
// told. Each case is a view's life as the control program has it: its
// names read at set-up, one output renamed, the changed names saved.

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/namefile/changes.h"
#include "model/namefile/encoding.h"
#include "model/namefile/file.h"
#include "model/namefile/lock.h"
#include "model/namefile/match.h"
#include "model/namefile/session.h"
#include "model/virtualswitch.h"
#include "tests/common/ordinary_user.h"
#include "tests/model_namefile/fakefs_run.h"
#include "tests/model_namefile/shared_members.h"
#include "tests/model_namefile/file_bytes.h"
#include "tests/model_namefile/open_files.h"

namespace {

constexpr int kStepMs = 60000;
const char kRenameRun[] = "--rename";
const char kWriterRun[] = "--writer";
const char kHoldRun[] = "--hold-lock";
const char kEndRun[] = "--end-under-lock";
const char kRenamesRun[] = "--renames";
const char kGrowRun[] = "--grow-in-place";

const QByteArray Head = "<namefile>\r\n<header>\r\n<namefile_version>1.1</namefile_version>\r\n</header>\r\n";
const QByteArray Tail = "\r\n</namefile>";

// The views' unit: 4 outputs, 2 inputs at address 1.
const QString kVersion = QStringLiteral("Unit 4x2\r");

QByteArray Record(const QByteArray& version, int address, const QList<QByteArray>& outputs,
                  const QByteArray& recordTag = "record")
{
    QByteArray r = "\r\n<" + recordTag + ">\r\n<versionstring>" + version
        + "</versionstring>\r\n<output_user_ports_num>"
        + QByteArray::number(outputs.size()) + "</output_user_ports_num>\r\n<input_cpu_ports_num>0"
        + "</input_cpu_ports_num>\r\n<logical_address>" + QByteArray::number(address)
        + "</logical_address>\r\n<output_user_ports_names>\r\n";
    for (const QByteArray& name : outputs)
        r += "<name>" + name + "</name>\r\n";
    return r + "</output_user_ports_names>\r\n<input_cpu_ports_names>\r\n</input_cpu_ports_names>\r\n</"
        + recordTag + ">\r\n\r\n";
}

QByteArray OtherRecord(const QByteArray& name = "Rack")
{
    return Record("Other 1x0\r", 5, {name});
}

QByteArray UnitRecord(const QByteArray& out1, const QByteArray& out2 = "Out/User 2")
{
    QByteArray r = "\r\n<record>\r\n<versionstring>" + kVersion.toLatin1()
        + "</versionstring>\r\n<output_user_ports_num>4</output_user_ports_num>\r\n<input_cpu_ports_num>2"
          "</input_cpu_ports_num>\r\n<logical_address>1</logical_address>\r\n<output_user_ports_names>\r\n<name>"
        + out1 + "</name>\r\n<name>" + out2
        + "</name>\r\n<name>Out/User 3</name>\r\n<name>Out/User 4</name>\r\n</output_user_ports_names>\r\n"
          "<input_cpu_ports_names>\r\n<name>In/Cpu 1</name>\r\n<name>In/Cpu 2</name>\r\n"
          "</input_cpu_ports_names>\r\n</record>\r\n\r\n";
    return r;
}

std::unique_ptr<VirtualSwitch> Unit(int address = 1, const QString& version = kVersion, int outputs = 4)
{
    auto unit = std::make_unique<VirtualSwitch>();
    unit->SetSize(outputs, 2);
    unit->SetSwitchNumber(address);
    unit->SetVersionString(version);
    unit->SetValid(true);
    return unit;
}

// A view of the unit opens, the user names an output, the view closes.
bool RenameInView(const QString& file, int output, const QString& name, VirtualSwitch& unit)
{
    unit.ApplyNamesFromFile(QFile::encodeName(file).constData());
    const NameFileRecord loaded = NameRecordFromSwitch(unit);
    unit.SetOutputPortName(output, name);
    return SaveChangedNames(file, loaded, NameRecordFromSwitch(unit));
}

bool RenameInView(const QString& file, int output, const QString& name)
{
    return RenameInView(file, output, name, *Unit());
}

// The unit's output names as the file holds them now.
QStringList UnitNames(const QString& file)
{
    for (const NameFileRecord& r : ReadNameFile(file)) {
        if (r.versionString == kVersion && r.logicalAddress == 1)
            return r.outputNames;
    }
    return {};
}

QStringList KeptCopies(const QDir& dir)
{
    return dir.entryList({QStringLiteral("config.dat.unreadable-*")}, QDir::Files | QDir::System);
}

// ---- processes of their own ---------------------------------------------

// Renames one output of the unit; says the notices on standard output.
int RenameRun(const QString& file, int output, const QString& name)
{
    SetNameFileNotice([](const QString& text) { std::printf("told: %s\n", qPrintable(text)); });
    const bool saved = RenameInView(file, output, name);
    std::printf("%s\n", saved ? "saved" : "failed");
    return 0;
}

// On each line "<n>" from the test, names the output "<tag> <n>" and
// closes the view; answers "done <n>".
int WriterRun(const QString& file, int output, const QString& tag)
{
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    auto unit = Unit();
    unit->ApplyNamesFromFile(QFile::encodeName(file).constData());
    for (;;) {
        const QByteArray line = in.readLine().trimmed();
        if (line.isEmpty())
            return 0;
        const NameFileRecord loaded = NameRecordFromSwitch(*unit);
        unit->SetOutputPortName(output, tag + QLatin1Char(' ') + QString::fromLatin1(line));
        const bool saved = SaveChangedNames(file, loaded, NameRecordFromSwitch(*unit));
        std::printf("%s %s\n", saved ? "done" : "failed", line.constData());
        std::fflush(stdout);
    }
}

// Takes the file's lock and keeps it until killed.
int HoldRun(const QString& file)
{
    NameFileLock lock;
    QString error;
    if (!lock.Take(QFile::encodeName(file), 1000, error))
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// The program's end while another program holds the lock: two units'
// saves fail, the second without waiting again; once the lock is free
// (the test kills its holder when told "waiting"), the retry saves both.
int EndRun(const QString& file)
{
    BeginNameFileEnd();
    QElapsedTimer clock;
    for (int address : {1, 2}) {
        auto unit = Unit(address);
        const NameFileRecord loaded = NameRecordFromSwitch(*unit);
        unit->SetOutputPortName(1, QStringLiteral("Unit %1").arg(address));
        clock.start();
        const bool saved = SaveChangedNames(file, loaded, NameRecordFromSwitch(*unit));
        std::printf("%s after %lld ms\n", saved ? "saved" : "failed", static_cast<long long>(clock.elapsed()));
    }
    QString reason;
    std::printf("waiting %s\n", NamesWaiting(file, &reason) ? qPrintable(reason) : "nothing");
    std::fflush(stdout);
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    in.readLine();
    std::printf("%s\n", RetryPendingNames(file) ? "retried" : "retry failed");
    return 0;
}

// Renames output 1 `count` times, a view closing each time; says each
// notice and each outcome on standard output.
int RenamesRun(const QString& file, int count)
{
    SetNameFileNotice([](const QString& text) { std::printf("told: %s\n", qPrintable(text)); });
    for (int i = 1; i <= count; ++i)
        std::printf("%s\n", RenameInView(file, 1, QStringLiteral("Typed %1").arg(i)) ? "saved" : "failed");
    return 0;
}

// Renames output 1 to a longer name while the file may not grow beyond
// `limit` bytes, says the outcome and the reason, and once told on its
// standard input renames output 2 with no limit.
int GrowRun(const QString& file, qint64 limit)
{
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved {};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(limit);
    ::setrlimit(RLIMIT_FSIZE, &tight);
    const bool grew = RenameInView(file, 1, QStringLiteral("A longer name"));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    QString reason;
    NamesWaiting(file, &reason);
    std::printf("%s %s\n", grew ? "saved" : "failed", qPrintable(reason));
    std::fflush(stdout);
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    in.readLine();
    std::printf("%s\n", RenameInView(file, 2, QStringLiteral("Second")) ? "then saved" : "then failed");
    return 0;
}

// Round after round, two writers (WriterRun) rename their outputs at the
// same moment; after each, both renames must be in the file. The rounds
// where one was lost, or a save failed.
QStringList SaveInRounds(QProcess& a, QProcess& b, const QString& file, int rounds)
{
    QStringList lost;
    for (int round = 0; round < rounds; ++round) {
        const QByteArray line = QByteArray::number(round) + '\n';
        // Both lines leave before either answer is awaited.
        a.write(line);
        b.write(line);
        if (!a.waitForBytesWritten(kStepMs) || !b.waitForBytesWritten(kStepMs))
            return lost << QStringLiteral("round %1: not sent").arg(round);
        for (QProcess* p : {&a, &b}) {
            while (!p->canReadLine()) {
                if (!p->waitForReadyRead(kStepMs))
                    return lost << QStringLiteral("round %1: no answer (%2)")
                                       .arg(round)
                                       .arg(QString::fromLocal8Bit(p->readAllStandardError()));
            }
            const QByteArray answer = p->readLine();
            if (answer != "done " + line)
                lost << QStringLiteral("round %1: %2").arg(round).arg(QString::fromLocal8Bit(answer.trimmed()));
        }
        const QStringList names = UnitNames(file);
        if (names.value(2) != QStringLiteral("A %1").arg(round) || names.value(3) != QStringLiteral("B %1").arg(round))
            lost << QStringLiteral("round %1: %2").arg(round).arg(names.join(QLatin1Char(',')));
    }
    a.closeWriteChannel();
    b.closeWriteChannel();
    if (!a.waitForFinished(kStepMs) || !b.waitForFinished(kStepMs))
        lost << QStringLiteral("the writers did not end");
    return lost;
}

// True when this process has the file open (another inode under the name
// does not count).
bool OpenHere(const struct stat& file)
{
    return HasOpen(QStringLiteral("self"), file);
}

// The file's ACL as getfacl shows it, numerically.
QString Acl(const QString& file)
{
    QProcess getfacl;
    getfacl.start(QStringLiteral("getfacl"), {QStringLiteral("-n"), QStringLiteral("--omit-header"), file});
    getfacl.waitForFinished(kStepMs);
    return QString::fromLocal8Bit(getfacl.readAllStandardOutput());
}

bool SetAcl(const QStringList& args)
{
    QProcess setfacl;
    setfacl.start(QStringLiteral("setfacl"), args);
    return setfacl.waitForFinished(kStepMs) && setfacl.exitStatus() == QProcess::NormalExit
        && setfacl.exitCode() == 0;
}

struct User {
    uid_t uid;
    gid_t gid;
    QString groups; // for setpriv --groups; empty: none
};

// Runs this program as the user (or as this one when uid is ours).
QString RunAs(const User& user, const QStringList& args, const QString& folder)
{
    QProcess child;
    child.setWorkingDirectory(folder);
    const QString self = QCoreApplication::applicationFilePath();
    if (user.uid == ::geteuid()) {
        child.start(self, args);
    } else {
        QStringList setpriv = {QStringLiteral("--reuid=%1").arg(user.uid), QStringLiteral("--regid=%1").arg(user.gid)};
        setpriv << (user.groups.isEmpty() ? QStringLiteral("--clear-groups")
                                          : QStringLiteral("--groups=") + user.groups);
        child.start(QStringLiteral("setpriv"), setpriv + QStringList{self} + args);
    }
    if (!child.waitForFinished(kStepMs))
        return QStringLiteral("<no end>");
    return QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError());
}

} // namespace

class TestNameFileFaults : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void decoding_data();
    void decoding();
    void nothingLost_data();
    void nothingLost();
    void setupRecordNeverGoesOverARename();
    void otherUsers_data();
    void otherUsers();
    void rootKeepsTheOwner();
    void twoProgramsSaveAtOnce();
    void lockGoesWithItsHolder();
    void lockIsTheFileUnderItsName();
    void endMeetsALockHeldElsewhere();
    void noDescriptorsLeft();
    void inPlaceWriteThatFailsLeavesTheFile_data();
    void inPlaceWriteThatFailsLeavesTheFile();
    void savesWithoutLocks_data();
    void savesWithoutLocks();
    void sharedFolder_data();
    void sharedFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_file;
    QStringList m_told;
};

void TestNameFileFaults::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_file = m_dir->filePath(QStringLiteral("config.dat"));
    m_told.clear();
    SetNameFileNotice([this](const QString& text) { m_told << text; });
}

void TestNameFileFaults::cleanup()
{
    SetNameFileNotice({});
    m_dir.reset();
}

// UTF-8 where the bytes are UTF-8, Latin-1 for each byte that is not; a
// file mixing both keeps both.
void TestNameFileFaults::decoding_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exact");
    QTest::newRow("UTF-8") << QByteArray("B\xc3\xbcro \xf0\x9f\x96\xa5") << QStringLiteral("B\u00fcro \U0001F5A5")
                           << true;
    QTest::newRow("Latin-1") << QByteArray("B\xfcro") << QStringLiteral("B\u00fcro") << false;
    QTest::newRow("both in one file") << QByteArray("\xc3\xbc \xfc \xf0\x9f\x96\xa5")
                                      << QStringLiteral("\u00fc \u00fc \U0001F5A5") << false;
    QTest::newRow("sequence cut at the end") << QByteArray("x\xe2\x9c") << QStringLiteral("x\u00e2\u009c") << false;
    QTest::newRow("overlong form") << QByteArray("\xc0\xaf") << QStringLiteral("\u00c0\u00af") << false;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80\xc3\xbc")
                                       << QStringLiteral("\u00ed\u00a0\u0080\u00fc") << false;
}

void TestNameFileFaults::decoding()
{
    QFETCH(QByteArray, bytes);
    bool exact = false;
    QTEST(DecodeNameFileBytes(bytes, exact), "text");
    QTEST(exact, "exact");
}

void TestNameFileFaults::nothingLost_data()
{
    // The place: "file" (config.dat holds `before`), "pipe" (a named pipe),
    // "dangling" (a link to a file of a share not there yet, which then
    // comes with `before`), "link" (a link to a file holding `before`).
    QTest::addColumn<QString>("place");
    QTest::addColumn<QByteArray>("before");
    // The first save writes (else it fails, and the next one after the
    // cause is gone writes).
    QTest::addColumn<bool>("saved");
    // What the user is told ("" nothing); a copy of `before` is kept aside
    // exactly when it is about a file that changes.
    QTest::addColumn<QString>("told");
    // Names that are in the file afterwards, or else in the kept copy.
    QTest::addColumn<QStringList>("names");

    const QByteArray good = Head + UnitRecord("Desk") + OtherRecord() + Tail;
    QTest::newRow("good file") << "file" << good << true << "" << QStringList{"Rack"};
    QTest::newRow("Latin-1 names")
        << "file" << Head + UnitRecord("Desk") + OtherRecord("B\xfcro") + Tail << true << "not UTF-8"
        << QStringList{QStringLiteral("B\u00fcro")};
    QTest::newRow("two files concatenated")
        << "file" << Head + UnitRecord("Desk") + Tail + Head + OtherRecord() + Tail << true << "outside its records"
        << QStringList{"Rack"};
    QTest::newRow("mistyped record tag")
        << "file" << Head + UnitRecord("Desk") + Record("Other 1x0\r", 5, {"Rack"}, "Record") + Tail << true
        << "outside its records" << QStringList{"Rack"};
    QTest::newRow("record after the end")
        << "file" << Head + UnitRecord("Desk") + Tail + OtherRecord() << true << "outside its records"
        << QStringList{"Rack"};
    QTest::newRow("name </namefile>")
        << "file" << Head + OtherRecord("</namefile>") + UnitRecord("Desk") + OtherRecord("Lab") + Tail << true
        << "outside its records" << QStringList{"Lab"};
    QTest::newRow("record of a model that is not there")
        << "file" << Head + Record("Gone 1x0\r", 2, {"x"}).replace("<logical_address>2", "<logical_address>two")
               + UnitRecord("Desk") + Tail
        << true << "could not be read" << QStringList{"x"};
    const QByteArray unclosed = "<namefile>\r\n<header>\r\n<record>\r\n<name>Lost</name>\r\n"
                                "<namefile_version>1.1</namefile_version>\r\n</header>\r\n";
    QTest::newRow("unclosed record in the header")
        << "file" << unclosed + Tail << true << "outside its records" << QStringList{"Lost"};
    QTest::newRow("unclosed record in the header, records after it")
        << "file" << unclosed + UnitRecord("Desk") + OtherRecord() + Tail << true << "outside its records"
        << QStringList{"Lost", "Rack"};
    QTest::newRow("named pipe") << "pipe" << good << false << "named pipe" << QStringList{"Rack"};
    QTest::newRow("dangling link") << "dangling" << good << false << "which cannot be reached"
                                   << QStringList{"Rack"};
    QTest::newRow("link to a good file") << "link" << good << true << "" << QStringList{"Rack"};
}

void TestNameFileFaults::nothingLost()
{
    QFETCH(QString, place);
    QFETCH(QByteArray, before);
    QFETCH(bool, saved);
    QFETCH(QString, told);
    QFETCH(QStringList, names);
    const QDir dir(m_dir->path());
    const QString target = place == "dangling" || place == "link" ? dir.filePath("share/config.dat") : m_file;
    if (place == "link")
        QVERIFY(dir.mkdir("share"));
    if (place == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(m_file).constData(), 0644), 0);
    else if (place != "dangling")
        QVERIFY(Put(target, before));
    if (place == "dangling" || place == "link")
        QVERIFY(QFile::link(QStringLiteral("share/config.dat"), m_file));
    // A new file of a save that never ended (beside the file saved), and a
    // user's own copy.
    const QString unfinished = (place == "dangling" ? m_file : target) + ".saving-Ab12Cd";
    QVERIFY(Put(unfinished, "half"));
    QVERIFY(Put(m_file + ".backup", before));

    QCOMPARE(RenameInView(m_file, 1, QStringLiteral("Typed")), saved);

    // The user heard what happened to the file, naming it.
    QStringList kept = KeptCopies(dir);
    if (told.isEmpty()) {
        QCOMPARE(m_told, QStringList());
    } else {
        QCOMPARE(m_told.size(), 1);
        QVERIFY2(m_told.first().contains(told), qPrintable(m_told.first()));
        QVERIFY2(m_told.first().contains(QStringLiteral("/config.dat")), qPrintable(m_told.first()));
    }
    // A copy is kept exactly when the file changes as it is written, with
    // the bytes it had; a failed save moves and makes nothing.
    QCOMPARE(kept.size(), saved && !told.isEmpty() ? 1 : 0);
    if (!kept.isEmpty()) {
        QCOMPARE(Bytes(dir.filePath(kept.first())), before);
        QVERIFY(m_told.first().contains(dir.filePath(kept.first())));
    }
    if (place == "dangling" || place == "link")
        QCOMPARE(QFileInfo(m_file).symLinkTarget(), dir.filePath("share/config.dat"));
    if (place == "pipe")
        QVERIFY(QFileInfo(m_file).exists() && !QFileInfo(m_file).isFile());

    if (!saved) {
        // Once the cause is gone, the next view's save writes the names.
        if (place == "pipe")
            QVERIFY(QFile::remove(m_file) && Put(m_file, before));
        else
            QVERIFY(dir.mkdir("share") && Put(target, before));
        QVERIFY(RenameInView(m_file, 2, QStringLiteral("Second")));
        QCOMPARE(UnitNames(m_file).mid(0, 2), (QStringList{"Typed", "Second"}));
    } else {
        QCOMPARE(UnitNames(m_file).value(0), QStringLiteral("Typed"));
    }
    if (place == "dangling" || place == "link")
        QVERIFY(QFileInfo(m_file).isSymLink());
    QVERIFY(!Bytes(target).contains("\xef\xbf\xbd"));

    // Every name of the file is in it, or in the copy kept of it.
    QString all = QString::fromUtf8(Bytes(m_file));
    for (const QString& copy : kept)
        all += QString::fromLatin1(Bytes(dir.filePath(copy)));
    for (const QString& name : names)
        QVERIFY2(all.contains(QLatin1String("<name>") + name + QLatin1String("</name>")), qPrintable(name));
    // The unfinished save is gone; the user's copy is not.
    QVERIFY(place == "dangling" || !QFileInfo::exists(unfinished));
    QCOMPARE(Bytes(m_file + ".backup"), before);
}

// A view of a unit with no record stores the default names at set-up. When
// that fails and another program stores the user's names of the unit
// meanwhile, a later save of this program leaves them.
void TestNameFileFaults::setupRecordNeverGoesOverARename()
{
    const QDir dir(m_dir->path());
    QVERIFY(QFile::link(QStringLiteral("share/config.dat"), m_file));
    auto unit = Unit();
    unit->ApplyNamesFromFile(QFile::encodeName(m_file).constData());
    QCOMPARE(m_told.size(), 1);

    QVERIFY(dir.mkdir("share") && Put(dir.filePath("share/config.dat"), Head + UnitRecord("Theirs") + Tail));
    auto other = Unit(7, QStringLiteral("Other 1x0\r"), 1);
    QVERIFY(RenameInView(m_file, 1, QStringLiteral("Mine"), *other));
    QCOMPARE(UnitNames(m_file).value(0), QStringLiteral("Theirs"));
    QCOMPARE(ReadNameFile(m_file).size(), 2);
}

void TestNameFileFaults::otherUsers_data()
{
    QTest::addColumn<QString>("folderMode");
    QTest::addColumn<QString>("fileOwner");   // uid:gid
    QTest::addColumn<QString>("fileMode");
    QTest::addColumn<QString>("saver");       // uid:gid:groups
    QTest::addColumn<QString>("reader");      // another user who reads and saves next; "" none
    QTest::newRow("read-only folder, writable file") << "555" << "65534:65534" << "644" << "65534:65534:" << "";
    QTest::newRow("shared folder, another member's file")
        << "770" << "4001:4242" << "660" << "4002:4002:4242" << "4001:4001:4242";
    QTest::newRow("shared folder, own file of the group")
        << "770" << "4002:4242" << "660" << "4002:4002:4242" << "4001:4001:4242";
}

// The file keeps its owner, group and mode whoever saves it, and every
// member keeps reading it; a writable file in a folder the user cannot
// write is written in place.
void TestNameFileFaults::otherUsers()
{
    if (::geteuid() != 0)
        QSKIP("files of other users need root to set up");
    QFETCH(QString, folderMode);
    QFETCH(QString, fileOwner);
    QFETCH(QString, fileMode);
    QFETCH(QString, saver);
    QFETCH(QString, reader);
    const QByteArray folder = QFile::encodeName(m_dir->path());
    const QByteArray file = QFile::encodeName(m_file);
    const QByteArray before = Head + UnitRecord("Desk") + OtherRecord() + Tail;
    QVERIFY(Put(m_file, before));
    const uid_t owner = fileOwner.section(':', 0, 0).toUInt();
    const gid_t group = fileOwner.section(':', 1, 1).toUInt();
    QCOMPARE(::chown(file.constData(), owner, group), 0);
    QCOMPARE(::chmod(file.constData(), fileMode.toUInt(nullptr, 8)), 0);
    QCOMPARE(::chown(folder.constData(), owner, group), 0);
    QCOMPARE(::chmod(folder.constData(), folderMode.toUInt(nullptr, 8)), 0);

    auto user = [](const QString& text) {
        return User{text.section(':', 0, 0).toUInt(), gid_t(text.section(':', 1, 1).toUInt()), text.section(':', 2, 2)};
    };
    QString out = RunAs(user(saver), {kRenameRun, m_file, "1", "Typed"}, m_dir->path());
    QVERIFY2(out.contains("saved\n") && !out.contains("told"), qPrintable(out));
    if (!reader.isEmpty()) {
        out = RunAs(user(reader), {kRenameRun, m_file, "2", "Second"}, m_dir->path());
        QVERIFY2(out.contains("saved\n") && !out.contains("told"), qPrintable(out));
    }
    struct stat info {};
    QCOMPARE(::stat(file.constData(), &info), 0);
    QCOMPARE(info.st_uid, owner);
    QCOMPARE(info.st_gid, group);
    QCOMPARE(info.st_mode & 07777, mode_t(fileMode.toUInt(nullptr, 8)));
    QCOMPARE(UnitNames(m_file).mid(0, 2),
             (QStringList{"Typed", reader.isEmpty() ? QStringLiteral("Out/User 2") : QStringLiteral("Second")}));
    QVERIFY(Bytes(m_file).contains("<name>Rack</name>"));
    QCOMPARE(KeptCopies(QDir(m_dir->path())), QStringList());
    QCOMPARE(::chmod(folder.constData(), 0700), 0);
}

// A save under sudo leaves the user's file the user's.
void TestNameFileFaults::rootKeepsTheOwner()
{
    if (::geteuid() != 0)
        QSKIP("runs as root only");
    const QByteArray file = QFile::encodeName(m_file);
    QVERIFY(Put(m_file, Head + OtherRecord() + Tail));
    QCOMPARE(::chown(file.constData(), 65534, 65534), 0);
    QCOMPARE(::chmod(file.constData(), 0640), 0);
    QVERIFY(RenameInView(m_file, 1, QStringLiteral("Typed")));
    struct stat info {};
    QCOMPARE(::stat(file.constData(), &info), 0);
    QCOMPARE(info.st_uid, uid_t(65534));
    QCOMPARE(info.st_gid, gid_t(65534));
    QCOMPARE(info.st_mode & 07777, mode_t(0640));
    QCOMPARE(UnitNames(m_file).value(0), QStringLiteral("Typed"));
}

// Two control programs rename different outputs of one unit and close
// their views at the same moment, round after round: both renames are in
// the file after every round.
void TestNameFileFaults::twoProgramsSaveAtOnce()
{
    // Many records make each save take a while, as a real file's would.
    constexpr int kOthers = 400;
    QByteArray others;
    for (int i = 0; i < kOthers; ++i)
        others += Record("Other 2x0\r", i % 15 + 1, {"Rack " + QByteArray::number(i), "Desk"});
    QVERIFY(Put(m_file, Head + UnitRecord("Desk") + others + Tail));
    const QString self = QCoreApplication::applicationFilePath();
    QProcess a, b;
    a.start(self, {kWriterRun, m_file, "3", "A"});
    b.start(self, {kWriterRun, m_file, "4", "B"});
    QVERIFY(a.waitForStarted(kStepMs) && b.waitForStarted(kStepMs));
    QCOMPARE(SaveInRounds(a, b, m_file, 40), QStringList());
    QCOMPARE(ReadNameFile(m_file).size(), kOthers + 1);
}

// The lock holds while its holder lives and is free as soon as it is gone,
// killed or not; a wait that runs out says so.
void TestNameFileFaults::lockGoesWithItsHolder()
{
    QVERIFY(Put(m_file, Head + Tail));
    QProcess holder;
    holder.start(QCoreApplication::applicationFilePath(), {kHoldRun, m_file});
    QVERIFY(holder.waitForReadyRead(kStepMs));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));

    QString error;
    QElapsedTimer waited;
    waited.start();
    {
        NameFileLock lock;
        QVERIFY(!lock.Take(QFile::encodeName(m_file), 200, error));
    }
    QVERIFY(waited.elapsed() >= 200);
    QVERIFY2(error.contains(QStringLiteral("another program")), qPrintable(error));

    ::kill(pid_t(holder.processId()), SIGKILL);
    QVERIFY(holder.waitForFinished(kStepMs));
    QVERIFY(QFileInfo::exists(m_file + ".lock"));
    {
        NameFileLock lock;
        QVERIFY2(lock.Take(QFile::encodeName(m_file), 0, error), qPrintable(error));
    }
    // Let go, the lock leaves no file behind.
    QVERIFY(!QFileInfo::exists(m_file + ".lock"));
}

// A taker that waited on a lock file while its holder let it go (removed
// it) and another program made and locked a new one must not count the
// removed one as the lock: it waits for the new one. With no port-name
// file yet, the lock file is all that keeps the two apart.
void TestNameFileFaults::lockIsTheFileUnderItsName()
{
    const QByteArray lockPath = QFile::encodeName(m_file) + ".lock";
    const QString self = QCoreApplication::applicationFilePath();
    QProcess first, second;
    first.start(self, {kHoldRun, m_file});
    QVERIFY(first.waitForReadyRead(kStepMs));
    QCOMPARE(first.readLine(), QByteArray("held\n"));
    struct stat removed {}, made {};
    QCOMPARE(::stat(lockPath.constData(), &removed), 0);

    std::atomic<int> taken {-1};
    std::atomic<bool> letGo {false};
    std::thread taker([&] {
        NameFileLock lock;
        QString error;
        taken = lock.Take(QFile::encodeName(m_file), kStepMs, error) ? 1 : 0;
        while (!letGo)
            QThread::msleep(5);
    });
    const auto release = qScopeGuard([&] {
        letGo = true;
        taker.join();
    });
    QTRY_VERIFY_WITH_TIMEOUT(OpenHere(removed), kStepMs);

    QCOMPARE(::unlink(lockPath.constData()), 0);
    second.start(self, {kHoldRun, m_file});
    QVERIFY(second.waitForReadyRead(kStepMs));
    QCOMPARE(second.readLine(), QByteArray("held\n"));
    QCOMPARE(::stat(lockPath.constData(), &made), 0);
    ::kill(pid_t(first.processId()), SIGKILL);
    QVERIFY(first.waitForFinished(kStepMs));

    QTRY_VERIFY_WITH_TIMEOUT(taken != -1 || OpenHere(made), kStepMs);
    QCOMPARE(int(taken), -1);
    ::kill(pid_t(second.processId()), SIGKILL);
    QVERIFY(second.waitForFinished(kStepMs));
    QTRY_COMPARE_WITH_TIMEOUT(int(taken), 1, kStepMs);
}

// A save that cannot get the lock within its wait fails, says why and
// keeps the names for the retry; at the program's end the wait is waited
// out only once, so the end stays prompt.
void TestNameFileFaults::endMeetsALockHeldElsewhere()
{
    QVERIFY(Put(m_file, Head + OtherRecord() + Tail));
    const QString self = QCoreApplication::applicationFilePath();
    QProcess holder;
    holder.start(self, {kHoldRun, m_file});
    QVERIFY(holder.waitForReadyRead(kStepMs));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));

    QProcess ending;
    ending.start(self, {kEndRun, m_file});
    QStringList lines;
    while (lines.size() < 3) {
        QVERIFY(ending.canReadLine() || ending.waitForReadyRead(kStepMs));
        while (ending.canReadLine())
            lines << QString::fromLocal8Bit(ending.readLine()).trimmed();
    }
    ::kill(pid_t(holder.processId()), SIGKILL);
    QVERIFY(holder.waitForFinished(kStepMs));
    ending.write("go\n");
    QVERIFY(ending.waitForFinished(kStepMs));
    lines << QString::fromLocal8Bit(ending.readAllStandardOutput()).trimmed();
    const QString err = QString::fromLocal8Bit(ending.readAllStandardError());

    const int first = lines.at(0).section(' ', 2, 2).toInt();
    const int second = lines.at(1).section(' ', 2, 2).toInt();
    QVERIFY2(lines.at(0).startsWith("failed") && first >= kNameFileLockWaitMs, qPrintable(lines.join('\n')));
    QVERIFY2(lines.at(1).startsWith("failed") && second < kNameFileLockWaitMs / 2, qPrintable(lines.join('\n')));
    QVERIFY2(lines.at(2).contains("another program holds its lock"), qPrintable(lines.join('\n')));
    QCOMPARE(lines.at(3), QStringLiteral("retried"));
    // Said on standard error, never as saved later; the wait as it was.
    QVERIFY2(err.contains("could not be saved") && !err.contains("saved again"), qPrintable(err));
    QVERIFY2(err.contains(QRegularExpression(QStringLiteral("kept it locked for 5(\\.\\d)? seconds"))), qPrintable(err));
    QCOMPARE(UnitNames(m_file).value(0), QStringLiteral("Unit 1"));
    QCOMPARE(ReadNameFile(m_file).size(), 3);
}

// Out of file descriptors at any step of a save: it fails with the real
// reason and moves nothing, or it writes with every record kept. Never is
// the file taken for one that cannot be read.
void TestNameFileFaults::noDescriptorsLeft()
{
    const QByteArray before = Head + UnitRecord("Desk") + OtherRecord() + Tail;
    QVERIFY(Put(m_file, before));
    rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    for (int spare = 0; spare <= 6; ++spare) {
        auto unit = Unit();
        const NameFileRecord loaded = NameRecordFromSwitch(*unit);
        unit->SetOutputPortName(1, QStringLiteral("Typed %1").arg(spare));
        {
            // Every descriptor but `spare` in use.
            const int first = ::dup(0);
            QVERIFY(first >= 0);
            ::close(first);
            rlimit tight = saved;
            tight.rlim_cur = rlim_t(first + spare);
            QCOMPARE(::setrlimit(RLIMIT_NOFILE, &tight), 0);
        }
        const bool saved_ = SaveChangedNames(m_file, loaded, NameRecordFromSwitch(*unit));
        QCOMPARE(::setrlimit(RLIMIT_NOFILE, &saved), 0);
        QCOMPARE(KeptCopies(QDir(m_dir->path())), QStringList());
        const QByteArray after = Bytes(m_file);
        QVERIFY2(after.contains("<name>Rack</name>"), qPrintable(QString::number(spare)));
        if (!saved_) {
            QString reason;
            QVERIFY(NamesWaiting(m_file, &reason));
            QVERIFY2(reason.contains(QStringLiteral("Too many open files")), qPrintable(reason));
            // What waits goes with the next save that works.
            QVERIFY(SaveChangedNames(m_file, loaded, loaded));
        }
        QCOMPARE(UnitNames(m_file).value(0), QStringLiteral("Typed %1").arg(spare));
    }
}

void TestNameFileFaults::inPlaceWriteThatFailsLeavesTheFile_data()
{
    QTest::addColumn<QString>("room");
    QTest::newRow("room reserved first") << "FAKEFS_FALLOCATE=0";
    // The write fails part way, over the old bytes.
    QTest::newRow("no room can be reserved") << "FAKEFS_FALLOCATE=1";
}

// A file with a second hard link is rewritten in place, so both names keep
// showing one file. When that write cannot be done (here: the file may not
// grow), the file keeps its old bytes and the names wait.
void TestNameFileFaults::inPlaceWriteThatFailsLeavesTheFile()
{
    QFETCH(QString, room);
    const QByteArray before = Head + UnitRecord("Desk") + OtherRecord() + Tail;
    QVERIFY(Put(m_file, before));
    const QString second = m_dir->filePath(QStringLiteral("names.dat"));
    QCOMPARE(::link(QFile::encodeName(m_file).constData(), QFile::encodeName(second).constData()), 0);

    QProcess child;
    StartOnFakeFs(child, {room}, {kGrowRun, m_file, QString::number(before.size())});
    QVERIFY(child.waitForReadyRead(kStepMs));
    const QString grew = QString::fromLocal8Bit(child.readLine());
    QVERIFY2(grew.startsWith(QStringLiteral("failed")) && grew.contains(QStringLiteral("File too large")),
             qPrintable(grew));
    QCOMPARE(Bytes(m_file), before);

    child.write("go\n");
    QVERIFY(child.waitForFinished(kStepMs));
    QCOMPARE(child.readAllStandardOutput(), QByteArray("then saved\n"));
    QCOMPARE(UnitNames(second).mid(0, 2), (QStringList{"A longer name", "Second"}));
    QCOMPARE(QFileInfo(m_file).size(), QFileInfo(second).size());
    QVERIFY(Bytes(second).contains("<name>Rack</name>"));
}

void TestNameFileFaults::savesWithoutLocks_data()
{
    QTest::addColumn<QString>("locks");
    // A folder this user cannot write: no lock file, the file rewritten in
    // place.
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<bool>("told"); // the saves are said to go without a lock
    QTest::newRow("no locks at all") << "ENOLCK" << false << true;
    QTest::newRow("no locks at all, read-only folder") << "ENOLCK" << true << true;
    // Each lock is opened for writing, so it is had.
    QTest::newRow("locks only through a descriptor open for writing") << "EBADF" << false << false;
    QTest::newRow("locks only through a descriptor open for writing, read-only folder") << "EBADF" << true << false;
}

// Where the file system gives no locks, every save lands as it did before
// there was a lock, the user hears once that another program could save
// over it, and no lock file is left.
void TestNameFileFaults::savesWithoutLocks()
{
    QFETCH(QString, locks);
    QFETCH(bool, readOnlyFolder);
    QFETCH(bool, told);
    // The ordinary user's way to the file: root would write any folder.
    const QString folder = m_dir->filePath(QStringLiteral("share"));
    const QString file = folder + QStringLiteral("/config.dat");
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("share")));
    QVERIFY(QFile::setPermissions(m_dir->path(), QFile::Permissions(0x7711)));
    QVERIFY(Put(file, Head + UnitRecord("Desk") + OtherRecord() + Tail));
    QVERIFY(QFile::setPermissions(file, QFile::Permissions(0x6666)));
    QVERIFY(QFile::setPermissions(folder, QFile::Permissions(readOnlyFolder ? 0x5555 : 0x7777)));
    const auto writable = qScopeGuard([&] { QFile::setPermissions(folder, QFile::Permissions(0x7777)); });
    QProcess child;
    StartOnFakeFs(child, {QStringLiteral("FAKEFS_FLOCK=") + locks}, {kRenamesRun, file, "3"}, readOnlyFolder);
    QVERIFY(child.waitForFinished(kStepMs));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    QCOMPARE(out.count(QStringLiteral("saved\n")), 3);
    QCOMPARE(out.count(QStringLiteral("told: ")), told ? 1 : 0);
    QCOMPARE(err.count(QStringLiteral("without a lock")), told ? 1 : 0);
    QVERIFY2(!told || out.contains(QStringLiteral("could overwrite these names")), qPrintable(out));
    QCOMPARE(UnitNames(file).value(0), QStringLiteral("Typed 3"));
    QVERIFY(Bytes(file).contains("<name>Rack</name>"));
    QVERIFY(!QFileInfo::exists(file + ".lock"));
}

void TestNameFileFaults::sharedFolder_data()
{
    QTest::addColumn<QString>("situation");
    QTest::addColumn<int>("umaskA");
    QTest::addColumn<int>("umaskB");
    const char* const situations[] = {"killed member's lock", "earlier version's lock file", "saving in turn",
                                      "another member's private file", "default ACL gives B rw",
                                      "the file's own ACL"};
    for (const char* situation : situations) {
        QTest::addRow("%s, umask 077 and 002", situation) << situation << 077 << 002;
        QTest::addRow("%s, umask 002 and 077", situation) << situation << 002 << 077;
    }
}

// Members A and B of a group save in the folder the group shares. One
// writes at a time, each waits for the other's lock and gets it, a lock
// left behind stops nobody the file lets write, another member's file is
// never moved, and the rights of the folder and the file are kept.
void TestNameFileFaults::sharedFolder()
{
    if (!SharedMembers::Possible())
        QSKIP("members of a shared folder need root to set up");
    QFETCH(QString, situation);
    QFETCH(int, umaskA);
    QFETCH(int, umaskB);
    const QString self = QCoreApplication::applicationFilePath();
    const SharedMembers members({self});
    QVERIFY2(members.Error().isEmpty(), qPrintable(members.Error()));
    const QString file = QDir(members.Folder()).filePath(QStringLiteral("config.dat"));
    const QByteArray path = QFile::encodeName(file);
    const uid_t a = members.Uid(SharedMembers::A);
    const QString b = QString::number(members.Uid(SharedMembers::B));
    auto rename = [&](SharedMembers::Member who, int output, const QString& name) {
        return members.Run(who, mode_t(who == SharedMembers::A ? umaskA : umaskB), self,
                           {kRenameRun, file, QString::number(output), name});
    };

    // A's file, which the group may write (private in one case); none
    // where the folder's default ACL gives it its rights.
    const QByteArray before = Head + UnitRecord("Desk") + OtherRecord() + Tail;
    if (situation != "default ACL gives B rw") {
        QVERIFY(Put(file, before));
        QCOMPARE(::chown(path.constData(), a, members.Group()), 0);
        QCOMPARE(::chmod(path.constData(), situation == "another member's private file" ? 0600 : 0660), 0);
    }
    QString acl;
    if (situation == "default ACL gives B rw") {
        QVERIFY2(SetAcl({QStringLiteral("-d"), QStringLiteral("-m"), QStringLiteral("u:%1:rw").arg(b),
                         members.Folder()}),
                 "setfacl (package acl) is needed");
    } else if (situation == "the file's own ACL") {
        QCOMPARE(::chmod(path.constData(), 0640), 0);
        QVERIFY2(SetAcl({QStringLiteral("-m"), QStringLiteral("u:%1:rw").arg(b), file}),
                 "setfacl (package acl) is needed");
        acl = Acl(file);
    }

    QString out;
    if (situation == "killed member's lock") {
        QProcess holder;
        members.Start(holder, SharedMembers::A, mode_t(umaskA), self, {kHoldRun, file});
        QVERIFY(holder.waitForReadyRead(kStepMs));
        QCOMPARE(holder.readLine(), QByteArray("held\n"));
        ::kill(pid_t(holder.processId()), SIGKILL);
        QVERIFY(holder.waitForFinished(kStepMs));
        QVERIFY(QFileInfo::exists(file + ".lock"));
    } else if (situation == "earlier version's lock file") {
        const QByteArray lockPath = path + ".lock";
        QVERIFY(Put(file + ".lock", QByteArray()));
        QCOMPARE(::chown(lockPath.constData(), a, members.Group()), 0);
        QCOMPARE(::chmod(lockPath.constData(), 0600), 0);
    }

    if (situation == "saving in turn") {
        QProcess writerA, writerB;
        members.Start(writerA, SharedMembers::A, mode_t(umaskA), self, {kWriterRun, file, "3", "A"});
        members.Start(writerB, SharedMembers::B, mode_t(umaskB), self, {kWriterRun, file, "4", "B"});
        QVERIFY(writerA.waitForStarted(kStepMs) && writerB.waitForStarted(kStepMs));
        QCOMPARE(SaveInRounds(writerA, writerB, file, 30), QStringList());
    } else if (situation == "another member's private file") {
        out = rename(SharedMembers::B, 2, QStringLiteral("B's"));
        // B is told whose file it is and why it fails; nothing is moved.
        QVERIFY2(out.contains(QStringLiteral("failed\n")) && out.contains(members.Name(SharedMembers::A))
                     && out.contains(QStringLiteral("keep this user from reading it")),
                 qPrintable(out));
        QCOMPARE(Bytes(file), before);
    } else {
        // B first where A's lock was left behind, else A first, and then
        // the other over it.
        const bool lockLeft = situation == "killed member's lock" || situation == "earlier version's lock file";
        for (SharedMembers::Member who : lockLeft ? QList{SharedMembers::B, SharedMembers::A}
                                                  : QList{SharedMembers::A, SharedMembers::B}) {
            out = who == SharedMembers::A ? rename(who, 1, QStringLiteral("A's")) : rename(who, 2, QStringLiteral("B's"));
            QVERIFY2(out.contains(QStringLiteral("saved\n")) && !out.contains(QStringLiteral("told")), qPrintable(out));
        }
        QCOMPARE(UnitNames(file).mid(0, 2), (QStringList{"A's", "B's"}));
    }
    if (!acl.isEmpty())
        QCOMPARE(Acl(file), acl);
    QStringList left = QDir(members.Folder()).entryList({QStringLiteral("config.dat.*")}, QDir::Files | QDir::System);
    left.removeAll(QStringLiteral("config.dat.lock"));
    QCOMPARE(left, QStringList());
    struct stat info {};
    QCOMPARE(::stat(path.constData(), &info), 0);
    QCOMPARE(info.st_gid, members.Group());
    if (situation != "default ACL gives B rw")
        QCOMPARE(info.st_uid, a);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 5 && qstrcmp(argv[1], kRenameRun) == 0)
        return RenameRun(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QString::fromLocal8Bit(argv[4]));
    if (argc >= 5 && qstrcmp(argv[1], kWriterRun) == 0)
        return WriterRun(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QString::fromLocal8Bit(argv[4]));
    if (argc >= 3 && qstrcmp(argv[1], kHoldRun) == 0)
        return HoldRun(QString::fromLocal8Bit(argv[2]));
    if (argc >= 3 && qstrcmp(argv[1], kEndRun) == 0)
        return EndRun(QString::fromLocal8Bit(argv[2]));
    if (argc >= 4 && qstrcmp(argv[1], kRenamesRun) == 0)
        return RenamesRun(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    if (argc >= 4 && qstrcmp(argv[1], kGrowRun) == 0)
        return GrowRun(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
    TestNameFileFaults test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_namefile_faults.moc"
