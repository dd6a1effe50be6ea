// The port-name file's lock among members of a group who share a folder:
// one save at a time also before the file exists and where the lock file
// cannot be used, so a save said to work is in the file; whatever another
// member puts under the lock file's name is passed over and left as it
// is; and the lock file, while held, has the rights of the file it locks.
// Each save runs as a member (tests/model_namefile/shared_members.h),
// through the preloaded fakefs_shim.c, which can hold a save at a step
// until the test lets it go.

#include <QtTest>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/namefile/file.h"
#include "model/namefile/lock.h"
#include "model/namefile/session.h"
#include "tests/common/ordinary_user.h"
#include "tests/model_namefile/file_bytes.h"
#include "tests/model_namefile/open_files.h"
#include "tests/model_namefile/shared_members.h"

namespace {

constexpr int kStepMs = 60000;
const char kSaveRun[] = "--save";
const char kHoldRun[] = "--hold";
// A member of the group who is not running: its lock file, left by a
// save killed at umask 077, no one else may open.
constexpr uid_t kThirdMember = 4303;

NameFileRecord UnitAt(int address, const QString& name)
{
    NameFileRecord record;
    record.logicalAddress = address;
    record.outputs = 1;
    record.outputNames = {name};
    record.versionString = QStringLiteral("Unit 1x0\r");
    return record;
}

// The name of output 1 of the unit at the address, as the file holds it.
QString NameAt(const QString& file, int address)
{
    for (const NameFileRecord& record : ReadNameFile(file)) {
        if (record.logicalAddress == address)
            return record.outputNames.value(0);
    }
    return {};
}

// ---- processes of their own ---------------------------------------------

// A view of the unit at the address closes with output 1 named `name`;
// says the notices and the outcome, and ends with 1 when it failed.
int SaveRun(const QString& file, int address, const QString& name)
{
    SetNameFileNotice([](const QString& text) { std::printf("told: %s\n", qPrintable(text)); });
    const bool saved = SaveChangedNames(file, UnitAt(address, QStringLiteral("Out 1")), UnitAt(address, name));
    std::printf("%s\n", saved ? "saved" : "failed");
    return saved ? 0 : 1;
}

// Holds the file's lock until a line comes on standard input.
int HoldRun(const QString& file)
{
    NameFileLock lock;
    QString error;
    if (!lock.Take(QFile::encodeName(file), kStepMs, error))
        return 1;
    std::printf("held\n");
    std::fflush(stdout);
    QFile in;
    in.open(stdin, QIODevice::ReadOnly);
    in.readLine();
    return 0;
}

// Starts this program as the member, with the shim preloaded and its
// variables set ("VARIABLE=value").
void StartAs(const SharedMembers& members, SharedMembers::Member who, mode_t umask, const QStringList& settings,
             const QStringList& args, QProcess& child)
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString shim = QStringLiteral(FAKEFS_SHIM);
    static const OrdinaryUser copies({self, shim});
    if (!copies.Error().isEmpty())
        qWarning("%s", qPrintable(copies.Error()));
    // The sanitizers' runtime would refuse a library preloaded before it.
    const QStringList env = QStringList{QStringLiteral("LD_PRELOAD=") + copies.CopyOf(shim),
                                        QStringLiteral("ASAN_OPTIONS=") + qEnvironmentVariable("ASAN_OPTIONS")
                                            + QStringLiteral(":verify_asan_link_order=0")}
        + settings;
    members.Start(child, who, umask, QStringLiteral("env"), env + QStringList{copies.CopyOf(self)} + args);
}

struct Outcome {
    int exitCode = -1;
    QString said; // standard output and error
};

Outcome Finish(QProcess& child)
{
    // (Waiting on one that has ended already fails.)
    if (child.state() != QProcess::NotRunning && !child.waitForFinished(kStepMs)) {
        child.kill();
        child.waitForFinished();
        return {-1, QStringLiteral("<no end>")};
    }
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1,
            QString::fromLocal8Bit(child.readAllStandardOutput() + child.readAllStandardError())};
}

Outcome SaveAs(const SharedMembers& members, SharedMembers::Member who, mode_t umask, const QString& file,
               int address, const QString& name)
{
    QProcess child;
    StartAs(members, who, umask, {}, {kSaveRun, file, QString::number(address), name}, child);
    return Finish(child);
}

// True when the process has the file under the name open.
bool OpenIn(qint64 pid, const QString& name)
{
    struct stat file {};
    return pid > 0 && ::lstat(QFile::encodeName(name).constData(), &file) == 0
        && HasOpen(QString::number(pid), file);
}

QStringList Unfinished(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("config.dat.saving-*")}, QDir::AllEntries | QDir::System);
}

} // namespace

class TestNameFileLock : public QObject {
    Q_OBJECT
private slots:
    void firstSavesOverlap_data();
    void firstSavesOverlap();
    void plantedLockEntry_data();
    void plantedLockEntry();
    void lockFileHasTheFilesRights_data();
    void lockFileHasTheFilesRights();
};

void TestNameFileLock::firstSavesOverlap_data()
{
    QTest::addColumn<int>("umaskA");
    QTest::addColumn<int>("umaskB");
    QTest::addColumn<bool>("thirdsLockFile"); // left 0600 by a member not running
    // B's save works; else it fails saying whose file it meets.
    QTest::addColumn<bool>("bSaves");
    // A's lock file is A's alone; so is the file A makes.
    QTest::newRow("no lock file, umask 077 and 002") << 077 << 002 << false << false;
    QTest::newRow("a third member's lock file, umask 002 and 002") << 002 << 002 << true << true;
}

// No config.dat yet. A's save is held before it writes its new file; B
// saves meanwhile, and A goes on once B waits for A's lock (or, where B
// went on without it, has ended). Every save said to work is in the file.
void TestNameFileLock::firstSavesOverlap()
{
    if (!SharedMembers::Possible())
        QSKIP("members of a shared folder need root to set up");
    QFETCH(int, umaskA);
    QFETCH(int, umaskB);
    QFETCH(bool, thirdsLockFile);
    QFETCH(bool, bSaves);
    const SharedMembers members({});
    QVERIFY2(members.Error().isEmpty(), qPrintable(members.Error()));
    const QString file = QDir(members.Folder()).filePath(QStringLiteral("config.dat"));
    const QByteArray lockPath = QFile::encodeName(file) + ".lock";
    if (thirdsLockFile) {
        QVERIFY(Put(QFile::decodeName(lockPath), QByteArray()));
        QCOMPARE(::chown(lockPath.constData(), kThirdMember, members.Group()), 0);
        QCOMPARE(::chmod(lockPath.constData(), 0600), 0);
    }
    QTemporaryDir gate;
    QVERIFY(gate.isValid() && ::chmod(QFile::encodeName(gate.path()).constData(), 0777) == 0);
    const QString held = gate.filePath(QStringLiteral("held"));

    QProcess a, b;
    StartAs(members, SharedMembers::A, mode_t(umaskA), {QStringLiteral("FAKEFS_HOLD_SAVING=") + held},
            {kSaveRun, file, "1", "A's"}, a);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(held) || a.state() == QProcess::NotRunning, kStepMs);
    if (!QFileInfo::exists(held))
        QFAIL(qPrintable(Finish(a).said));
    StartAs(members, SharedMembers::B, mode_t(umaskB), {}, {kSaveRun, file, "2", "B's"}, b);
    QVERIFY(b.waitForStarted(kStepMs));
    QTRY_VERIFY_WITH_TIMEOUT(b.state() == QProcess::NotRunning || OpenIn(b.processId(), file)
                                 || OpenIn(b.processId(), QFile::decodeName(lockPath)),
                             kStepMs);
    QVERIFY(QFile::remove(held));
    const Outcome savedA = Finish(a);
    const Outcome savedB = Finish(b);

    QVERIFY2(savedA.exitCode == 0 && savedA.said.contains(QStringLiteral("saved\n")), qPrintable(savedA.said));
    QCOMPARE(NameAt(file, 1), QStringLiteral("A's"));
    if (bSaves) {
        QVERIFY2(savedB.exitCode == 0 && savedB.said.contains(QStringLiteral("saved\n")), qPrintable(savedB.said));
        QCOMPARE(NameAt(file, 2), QStringLiteral("B's"));
    } else {
        QVERIFY2(savedB.exitCode == 1 && savedB.said.contains(QStringLiteral("failed\n"))
                     && savedB.said.contains(members.Name(SharedMembers::A)),
                 qPrintable(savedB.said + QStringLiteral("\nin the file: ") + NameAt(file, 2)));
        QCOMPARE(NameAt(file, 2), QString());
    }
    QCOMPARE(Unfinished(members.Folder()), QStringList());
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    QCOMPARE(info.st_gid, members.Group());
    if (thirdsLockFile) {
        QCOMPARE(::lstat(lockPath.constData(), &info), 0);
        QCOMPARE(info.st_uid, kThirdMember);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
    }
}

void TestNameFileLock::plantedLockEntry_data()
{
    QTest::addColumn<QString>("entry");
    // A's save works; else it fails (the folder is not the group's to
    // write) and names what is under the lock file's name.
    QTest::addColumn<bool>("saves");
    QTest::addColumn<QString>("named");
    QTest::newRow("link to A's own file") << "link" << true << "";
    QTest::newRow("dangling link") << "dangling" << true << "";
    QTest::newRow("directory") << "directory" << true << "";
    QTest::newRow("named pipe") << "pipe" << true << "";
    QTest::newRow("directory, in a folder A cannot write") << "directory" << false << "a folder";
}

// B puts something that is no lock file under config.dat.lock. Both still
// save, one after the other (each locks config.dat itself); the entry is
// left as it was, and the file a link names is neither written nor opened
// for writing.
void TestNameFileLock::plantedLockEntry()
{
    if (!SharedMembers::Possible())
        QSKIP("members of a shared folder need root to set up");
    QFETCH(QString, entry);
    QFETCH(bool, saves);
    QFETCH(QString, named);
    const SharedMembers members({});
    QVERIFY2(members.Error().isEmpty(), qPrintable(members.Error()));
    const QString file = QDir(members.Folder()).filePath(QStringLiteral("config.dat"));
    const QByteArray lockPath = QFile::encodeName(file) + ".lock";
    const uid_t a = members.Uid(SharedMembers::A);
    const uid_t b = members.Uid(SharedMembers::B);
    const QByteArray victim = QFile::encodeName(members.Home(SharedMembers::A)) + "/private";
    QVERIFY(Put(QFile::decodeName(victim), "A's own\n"));
    QCOMPARE(::chown(victim.constData(), a, a), 0);
    QCOMPARE(::chmod(victim.constData(), 0600), 0);

    if (entry == "link")
        QCOMPARE(::symlink(victim.constData(), lockPath.constData()), 0);
    else if (entry == "dangling")
        QCOMPARE(::symlink("config.dat.gone", lockPath.constData()), 0);
    else if (entry == "directory")
        QCOMPARE(::mkdir(lockPath.constData(), 0775), 0);
    else
        QCOMPARE(::mkfifo(lockPath.constData(), 0666), 0);
    QCOMPARE(::lchown(lockPath.constData(), b, members.Group()), 0);
    struct stat before {};
    QCOMPARE(::lstat(lockPath.constData(), &before), 0);
    const QString target = QFile::symLinkTarget(QFile::decodeName(lockPath));
    if (!saves)
        QCOMPARE(::chmod(QFile::encodeName(members.Folder()).constData(), 02755), 0);

    const Outcome savedA = SaveAs(members, SharedMembers::A, 002, file, 1, QStringLiteral("A's"));
    if (saves) {
        QVERIFY2(savedA.exitCode == 0 && savedA.said == QStringLiteral("saved\n"), qPrintable(savedA.said));
        const Outcome savedB = SaveAs(members, SharedMembers::B, 002, file, 2, QStringLiteral("B's"));
        QVERIFY2(savedB.exitCode == 0 && savedB.said == QStringLiteral("saved\n"), qPrintable(savedB.said));
        QCOMPARE(NameAt(file, 1), QStringLiteral("A's"));
        QCOMPARE(NameAt(file, 2), QStringLiteral("B's"));
    } else {
        QVERIFY2(savedA.exitCode == 1 && savedA.said.contains(QStringLiteral("%1 is %2").arg(file + ".lock", named)),
                 qPrintable(savedA.said));
        QVERIFY(!QFileInfo::exists(file));
    }

    struct stat after {};
    QCOMPARE(::lstat(lockPath.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mode, before.st_mode);
    QCOMPARE(after.st_uid, b);
    QCOMPARE(QFile::symLinkTarget(QFile::decodeName(lockPath)), target);
    QCOMPARE(Bytes(QFile::decodeName(victim)), QByteArray("A's own\n"));
    QCOMPARE(::stat(victim.constData(), &after), 0);
    QCOMPARE(after.st_mode & 07777, mode_t(0600));
    QCOMPARE(Unfinished(members.Folder()), QStringList());
}

void TestNameFileLock::lockFileHasTheFilesRights_data()
{
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("lockMode");
    QTest::newRow("the group may write") << 0660 << 0660;
    QTest::newRow("everyone may read") << 0644 << 0644;
    QTest::newRow("executable, set-group-ID") << 02775 << 0664;
}

// Made by a member at umask 077, the lock file has, while held, the
// rights config.dat gives to read and write (and its owner's), so that
// every member who may write the file may take its lock.
void TestNameFileLock::lockFileHasTheFilesRights()
{
    if (!SharedMembers::Possible())
        QSKIP("members of a shared folder need root to set up");
    QFETCH(int, fileMode);
    QFETCH(int, lockMode);
    const SharedMembers members({});
    QVERIFY2(members.Error().isEmpty(), qPrintable(members.Error()));
    const QString file = QDir(members.Folder()).filePath(QStringLiteral("config.dat"));
    const QByteArray path = QFile::encodeName(file);
    QVERIFY(Put(file, QByteArray()));
    QCOMPARE(::chown(path.constData(), members.Uid(SharedMembers::A), members.Group()), 0);
    QCOMPARE(::chmod(path.constData(), mode_t(fileMode)), 0);

    QProcess holder;
    StartAs(members, SharedMembers::A, 077, {}, {kHoldRun, file}, holder);
    QVERIFY(holder.waitForReadyRead(kStepMs));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));
    struct stat info {};
    QCOMPARE(::lstat((path + ".lock").constData(), &info), 0);
    holder.write("go\n");
    const Outcome held = Finish(holder);
    QCOMPARE(held.exitCode, 0);
    QCOMPARE(info.st_mode & 07777, mode_t(lockMode));
    QCOMPARE(info.st_uid, members.Uid(SharedMembers::A));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 5 && qstrcmp(argv[1], kSaveRun) == 0)
        return SaveRun(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(), QString::fromLocal8Bit(argv[4]));
    if (argc >= 3 && qstrcmp(argv[1], kHoldRun) == 0)
        return HoldRun(QString::fromLocal8Bit(argv[2]));
    TestNameFileLock test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_namefile_lock.moc"
