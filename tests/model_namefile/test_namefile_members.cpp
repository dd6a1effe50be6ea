// Members of a group who share the working folder, each running the
// control program as themselves: what one member leaves under the name
// `config.dat` (a link, a folder, a socket) never makes another member's
// save write, read or move what is not theirs, and a copy of the file (a
// kept copy, an unsaved file) is read by no one the file keeps out.

#include <QtTest>

#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "model/namefile/changes.h"
#include "model/namefile/file.h"
#include "model/namefile/match.h"
#include "model/namefile/notice.h"
#include "model/namefile/session.h"
#include "model/namefile/write.h"
#include "model/virtualswitch.h"
#include "tests/model_namefile/file_bytes.h"
#include "tests/model_namefile/shared_members.h"

namespace {

const char kSaveRun[] = "--save-then-end";
const QString kVersion = QStringLiteral("Unit 4x2\r");

std::unique_ptr<VirtualSwitch> Unit()
{
    auto unit = std::make_unique<VirtualSwitch>();
    unit->SetSize(4, 2);
    unit->SetSwitchNumber(1);
    unit->SetVersionString(kVersion);
    unit->SetValid(true);
    return unit;
}

// A port-name file whose unit's first output is named `name`, with a
// record of another unit whose name only who may read the file may see.
const QString kSecret = QStringLiteral("Secret rack");

QByteArray NamesFile(const QString& name)
{
    NameFileRecord record = NameRecordFromSwitch(*Unit());
    record.outputNames[0] = name;
    NameFileRecord other = record;
    other.logicalAddress = 5;
    other.outputNames[0] = kSecret;
    return NameFileBytes({record, other});
}

QString FirstName(const QString& file)
{
    for (const NameFileRecord& record : ReadNameFile(file)) {
        if (record.versionString == kVersion)
            return record.outputNames.value(0);
    }
    return QString();
}

// A member's view names the first output and closes, then the program
// ends: says the notices, "saved" or "failed", and "apart <file>" with the
// unsaved file the end wrote (none after a save that worked).
int SaveThenEnd(const QString& file, const QString& name)
{
    SetNameFileNotice([](const QString& text) { std::printf("told: %s\n", qPrintable(text)); });
    auto unit = Unit();
    unit->ApplyNamesFromFile(QFile::encodeName(file).constData());
    const NameFileRecord loaded = NameRecordFromSwitch(*unit);
    unit->SetOutputPortName(1, name);
    std::printf("%s\n", SaveChangedNames(file, loaded, NameRecordFromSwitch(*unit)) ? "saved" : "failed");
    BeginNameFileEnd();
    std::printf("apart %s\n", qPrintable(FinishNameFileEnd(file)));
    return 0;
}

// The child said the line.
bool Said(const QString& out, const QString& line)
{
    return (QLatin1Char('\n') + out).contains(QLatin1Char('\n') + line + QLatin1Char('\n'));
}

// The file the end wrote, from the child's words.
QString Apart(const QString& out)
{
    return QRegularExpression(QStringLiteral("^apart (.*)$"), QRegularExpression::MultilineOption)
        .match(out)
        .captured(1);
}

bool Own(const QString& path, uid_t user, gid_t group)
{
    return ::lchown(QFile::encodeName(path).constData(), user, group) == 0;
}

bool SetAcl(const QString& entries, const QString& file)
{
    QProcess setfacl;
    setfacl.start(QStringLiteral("setfacl"), {QStringLiteral("-m"), entries, file});
    return setfacl.waitForFinished(30000) && setfacl.exitStatus() == QProcess::NormalExit && setfacl.exitCode() == 0;
}

} // namespace

class TestNameFileMembers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void linksOfMembers_data();
    void linksOfMembers();
    void copiesNoWiderThanTheFile_data();
    void copiesNoWiderThanTheFile();
    void onlyTheUsersOwnFileIsMoved_data();
    void onlyTheUsersOwnFileIsMoved();

private:
    QString m_self;
};

void TestNameFileMembers::initTestCase()
{
    if (!SharedMembers::Possible())
        QSKIP("members of a shared folder need root to set up");
    m_self = QCoreApplication::applicationFilePath();
}

void TestNameFileMembers::linksOfMembers_data()
{
    // Who makes `config.dat` a link ("A" is the member who saves), to what
    // ("A's profile": a file of A's that is no name file; "A's names",
    // "B's names": a name file of that member's), in a folder of what mode.
    QTest::addColumn<QString>("linkBy");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<bool>("followed");
    QTest::newRow("another member's link to the user's file, 2775") << "B" << "A's profile" << 02775 << false;
    QTest::newRow("another member's link to the user's file, 1777") << "B" << "A's profile" << 01777 << false;
    QTest::newRow("the user's own link, 2775") << "A" << "A's names" << 02775 << true;
    QTest::newRow("the user's own link, 1777") << "A" << "A's names" << 01777 << true;
    QTest::newRow("root's link") << "root" << "A's names" << 02775 << true;
    QTest::newRow("a member's link to that member's own file") << "B" << "B's names" << 02775 << true;
}

// A's save goes through a link only where the link's owner could have
// written the file themselves; else it fails naming the link and its
// owner, nothing is written, kept aside or locked beside the target, and
// the names go to the unsaved file at the end.
void TestNameFileMembers::linksOfMembers()
{
    QFETCH(QString, linkBy);
    QFETCH(QString, target);
    QFETCH(int, folderMode);
    QFETCH(bool, followed);
    const SharedMembers members({m_self});
    QVERIFY2(members.Error().isEmpty(), qPrintable(members.Error()));
    const QDir shared(members.Folder());
    QCOMPARE(::chmod(QFile::encodeName(shared.path()).constData(), mode_t(folderMode)), 0);
    const QString file = shared.filePath(QStringLiteral("config.dat"));
    const uid_t a = members.Uid(SharedMembers::A);
    const uid_t b = members.Uid(SharedMembers::B);

    const QDir home(members.Home(SharedMembers::A));
    QString path;
    QByteArray before;
    if (target == "A's profile") {
        path = home.filePath(QStringLiteral(".profile"));
        before = "export PATH=$HOME/bin:$PATH\n";
        QVERIFY(Put(path, before) && Own(path, a, a));
    } else if (target == "A's names") {
        path = home.filePath(QStringLiteral("names.dat"));
        before = NamesFile(QStringLiteral("Desk"));
        QVERIFY(Put(path, before) && Own(path, a, a));
    } else {
        path = shared.filePath(QStringLiteral("names-of-b.dat"));
        before = NamesFile(QStringLiteral("Desk"));
        QVERIFY(Put(path, before) && Own(path, b, members.Group()));
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0660), 0);
    }
    if (linkBy == "root") {
        QVERIFY(QFile::link(path, file));
    } else {
        const auto who = linkBy == "A" ? SharedMembers::A : SharedMembers::B;
        QCOMPARE(members.Run(who, 002, QStringLiteral("ln"), {QStringLiteral("-s"), path, file}), QString());
    }
    const QStringList homeBefore = home.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    const QString out = members.Run(SharedMembers::A, 022, m_self, {kSaveRun, file, QStringLiteral("A's")});
    QVERIFY(QFileInfo(file).isSymLink());
    QCOMPARE(QFileInfo(file).symLinkTarget(), path);
    if (followed) {
        QVERIFY2(Said(out, QStringLiteral("saved")) && !out.contains(QStringLiteral("told")), qPrintable(out));
        QCOMPARE(FirstName(path), QStringLiteral("A's"));
        QCOMPARE(Apart(out), QString());
        return;
    }
    QVERIFY2(Said(out, QStringLiteral("failed")), qPrintable(out));
    // Said to the user: the link, whose it is and where it leads.
    QVERIFY2(out.contains(QStringLiteral("told: Port names could not be saved to %1: %1 is a symbolic link that "
                                         "user %2 made to %3")
                              .arg(file)
                              .arg(b)
                              .arg(path)),
             qPrintable(out));
    QCOMPARE(Bytes(path), before);
    QCOMPARE(home.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), homeBefore);
    const QString apart = Apart(out);
    QVERIFY2(apart.startsWith(shared.filePath(QStringLiteral("config.dat.unsaved-"))), qPrintable(out));
    QCOMPARE(FirstName(apart), QStringLiteral("A's"));
}

void TestNameFileMembers::copiesNoWiderThanTheFile_data()
{
    // A's file, whose ACL lets D in and keeps the group (C) out. "kept": a
    // file D may write, with text outside its records, kept aside as D
    // saves; "unsaved": a read-only one, so D's names go to an unsaved file
    // at D's end.
    QTest::addColumn<QString>("copy");
    QTest::newRow("kept copy") << "kept";
    QTest::newRow("unsaved file") << "unsaved";
}

// The copy D makes is read by D and by A, the file's owner, and not by C,
// whom the file's ACL keeps out; C's own save says it is the ACL.
void TestNameFileMembers::copiesNoWiderThanTheFile()
{
    QFETCH(QString, copy);
    const SharedMembers members({m_self});
    QVERIFY2(members.Error().isEmpty(), qPrintable(members.Error()));
    const QDir shared(members.Folder());
    const QString file = shared.filePath(QStringLiteral("config.dat"));
    const bool kept = copy == "kept";
    const QByteArray before = NamesFile(QStringLiteral("Desk")) + (kept ? "\r\nnotes after the file" : "");
    QVERIFY(Put(file, before) && Own(file, members.Uid(SharedMembers::A), members.Group()));
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), kept ? 0660 : 0440), 0);
    QVERIFY2(SetAcl(QStringLiteral("u:%1:%2,g::---").arg(members.Uid(SharedMembers::D)).arg(kept ? "rw" : "r"), file),
             "setfacl (package acl) is needed");

    const QString out = members.Run(SharedMembers::D, 002, m_self, {kSaveRun, file, QStringLiteral("D's")});
    QVERIFY2(Said(out, kept ? QStringLiteral("saved") : QStringLiteral("failed")), qPrintable(out));
    const QStringList copies = shared.entryList(
        {kept ? QStringLiteral("config.dat.unreadable-*") : QStringLiteral("config.dat.unsaved-*")}, QDir::Files);
    QCOMPARE(copies.size(), 1);
    const QString path = shared.filePath(copies.first());
    QVERIFY(Bytes(path).contains(kSecret.toUtf8()));

    for (auto [who, reads] : {std::pair{SharedMembers::C, false}, {SharedMembers::A, true}, {SharedMembers::D, true}}) {
        const QString seen = members.Run(who, 022, QStringLiteral("cat"), {path});
        QVERIFY2(seen.contains(kSecret) == reads, qPrintable(QStringLiteral("member %1: %2").arg(int(who)).arg(seen)));
    }
    const QString refused = members.Run(SharedMembers::C, 022, m_self, {kSaveRun, file, QStringLiteral("C's")});
    QVERIFY2(refused.contains(QStringLiteral("its ACL keeps this user from reading it")), qPrintable(refused));
}

void TestNameFileMembers::onlyTheUsersOwnFileIsMoved_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("said"); // "": moved aside, and the save works
    QTest::newRow("another member's folder") << "B's folder" << "not a file but a folder";
    QTest::newRow("the user's own folder") << "A's folder" << "not a file but a folder";
    QTest::newRow("another member's socket") << "B's socket" << "not a file but a socket";
    QTest::newRow("the user's own file it may not read") << "A's file, mode 0000" << "";
}

// What is under the name and is not the user's own regular file stays
// where it is: the save fails saying what is there, and the names go to
// the unsaved file at the end. The user's own file that its mode keeps
// from reading is moved aside and a new one written.
void TestNameFileMembers::onlyTheUsersOwnFileIsMoved()
{
    QFETCH(QString, entry);
    QFETCH(QString, said);
    const SharedMembers members({m_self});
    QVERIFY2(members.Error().isEmpty(), qPrintable(members.Error()));
    const QDir shared(members.Folder());
    const QString file = shared.filePath(QStringLiteral("config.dat"));
    const QByteArray path = QFile::encodeName(file);
    const uid_t owner = members.Uid(entry.startsWith("A") ? SharedMembers::A : SharedMembers::B);
    if (entry.endsWith("folder")) {
        QCOMPARE(::mkdir(path.constData(), 0775), 0);
    } else if (entry.endsWith("socket")) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        QVERIFY(size_t(path.size()) < sizeof address.sun_path);
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    } else {
        QVERIFY(Put(file, NamesFile(QStringLiteral("Desk"))));
        QCOMPARE(::chmod(path.constData(), 0), 0);
    }
    QVERIFY(Own(file, owner, members.Group()));
    struct stat was {};
    QCOMPARE(::lstat(path.constData(), &was), 0);

    const QString out = members.Run(SharedMembers::A, 022, m_self, {kSaveRun, file, QStringLiteral("A's")});
    const QStringList moved =
        shared.entryList({QStringLiteral("config.dat.unreadable-*")}, QDir::AllEntries | QDir::System);
    if (said.isEmpty()) {
        QVERIFY2(Said(out, QStringLiteral("saved")), qPrintable(out));
        QCOMPARE(moved.size(), 1);
        QCOMPARE(FirstName(file), QStringLiteral("A's"));
        return;
    }
    QVERIFY2(Said(out, QStringLiteral("failed")) && out.contains(said), qPrintable(out));
    QCOMPARE(moved, QStringList());
    struct stat now {};
    QCOMPARE(::lstat(path.constData(), &now), 0);
    QVERIFY(now.st_ino == was.st_ino && now.st_mode == was.st_mode && now.st_uid == owner);
    const QString apart = Apart(out);
    QVERIFY2(apart.startsWith(shared.filePath(QStringLiteral("config.dat.unsaved-"))), qPrintable(out));
    QCOMPARE(FirstName(apart), QStringLiteral("A's"));
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], kSaveRun) == 0)
        return SaveThenEnd(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestNameFileMembers test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_namefile_members.moc"
