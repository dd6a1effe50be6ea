// What an end of the control program leaves for the next start, and for
// whom:
// - notes show once, in the order left, never held up by something that is
//   not a file of ours in their place (a pipe there is passed over, the
//   note goes to the user's data folder); a notes file over the limit shows
//   its newest notes and is kept aside whole;
// - notes are the user's alone: a link or another user's file under their
//   name is never written, shown or removed, and members of a group who
//   share the folder each see and take only their own;
// - the names a failed end could not save go to a file that can take the
//   port-name file's place: byte for byte what a save that worked writes.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/namefile/changes.h"
#include "model/namefile/match.h"
#include "model/namefile/notes.h"
#include "model/namefile/session.h"
#include "model/namefile/write.h"
#include "model/virtualswitch.h"
#include "tests/model_namefile/file_bytes.h"
#include "tests/model_namefile/shared_members.h"

namespace {

const char kLeaveRun[] = "--leave-note";
const char kTakeRun[] = "--take-notes";
const QString kVersion = QStringLiteral("Unit 4x2\r");

QString NotesName(uid_t uid = ::getuid())
{
    return QStringLiteral("config.dat.end-notes-%1").arg(uid);
}

// A working folder of its own for the port-name file.
struct Work {
    QTemporaryDir dir;
    QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    QString File() const { return Path(QStringLiteral("config.dat")); }
};

bool Exists(const QString& name)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(name).constData(), &info) == 0;
}

std::unique_ptr<VirtualSwitch> Unit(int address, const QString& version = kVersion)
{
    auto unit = std::make_unique<VirtualSwitch>();
    unit->SetSize(4, 2);
    unit->SetSwitchNumber(address);
    unit->SetVersionString(version);
    unit->SetValid(true);
    return unit;
}

// A view of unit 1 opens, the user names an output, the view closes.
bool RenameInView(const QString& file)
{
    auto unit = Unit(1);
    unit->ApplyNamesFromFile(QFile::encodeName(file).constData());
    const NameFileRecord loaded = NameRecordFromSwitch(*unit);
    unit->SetOutputPortName(1, QStringLiteral("A longer name than before"));
    return SaveChangedNames(file, loaded, NameRecordFromSwitch(*unit));
}

// The text between the markers a child program prints its notes in.
QString NotesPrinted(const QString& output)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("notes\\[(.*)\\]notes"), QRegularExpression::DotMatchesEverythingOption)
            .match(output);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<none printed>: ") + output;
}

} // namespace

class TestNameFileEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void notesShowOnce_data();
    void notesShowOnce();
    void notesNotOursAreLeftAlone_data();
    void notesNotOursAreLeftAlone();
    void notesGoElsewhereFromAFullDisk_data();
    void notesGoElsewhereFromAFullDisk();
    void longNotesShowTheNewest_data();
    void longNotesShowTheNewest();
    void membersTakeOnlyTheirOwnNotes_data();
    void membersTakeOnlyTheirOwnNotes();
    void memberLinksNotesToAnothersFile();
    void unsavedFileIsWhole_data();
    void unsavedFileIsWhole();

private:
    QTemporaryDir data;
};

void TestNameFileEnd::initTestCase()
{
    QVERIFY(data.isValid());
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
}

void TestNameFileEnd::notesShowOnce_data()
{
    QTest::addColumn<bool>("pipeBeside");
    QTest::addColumn<bool>("oldNotes");
    QTest::newRow("beside the file") << false << false;
    QTest::newRow("a pipe beside it: in the data folder") << true << false;
    QTest::newRow("notes of the earlier version first") << false << true;
}

void TestNameFileEnd::notesShowOnce()
{
    QFETCH(bool, pipeBeside);
    QFETCH(bool, oldNotes);
    const Work work;
    const QString file = work.File();
    const QString beside = work.Path(NotesName());
    const QString old = file + QStringLiteral(".end-notes");
    if (pipeBeside)
        QVERIFY(::mkfifo(QFile::encodeName(beside).constData(), 0600) == 0);
    if (oldNotes)
        QVERIFY(Put(old, "Older note.\n\n"));

    QElapsedTimer clock;
    clock.start();
    const QString first = LeaveNameFileNote(file, QStringLiteral("First note."));
    QVERIFY(!first.isEmpty());
    QCOMPARE(LeaveNameFileNote(file, QStringLiteral("Second note,\nover two lines.\n")), first);
    QCOMPARE(first == beside, !pipeBeside);
    QCOMPARE(QFileInfo(first).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QCOMPARE(TakeNameFileNotes(file), QStringLiteral("%1First note.\n\nSecond note,\nover two lines.")
                                          .arg(oldNotes ? QStringLiteral("Older note.\n\n") : QString()));
    QVERIFY(!QFile::exists(first));
    QVERIFY(!QFile::exists(old));
    QCOMPARE(TakeNameFileNotes(file), QString());
    QVERIFY(clock.elapsed() < 5000);
    // The pipe is not ours to remove.
    QCOMPARE(QFileInfo(beside).exists(), pipeBeside);
}

void TestNameFileEnd::notesNotOursAreLeftAlone_data()
{
    QTest::addColumn<bool>("oldName");
    QTest::addColumn<QString>("kind");
    for (bool oldName : {false, true}) {
        const char* name = oldName ? "the earlier name" : "the user's name";
        for (const char* kind : {"symbolic link", "hard link", "another user's file"})
            QTest::addRow("%s: %s", name, kind) << oldName << QString::fromLatin1(kind);
    }
}

// Whatever is under the name, the file it leads to keeps its bytes, does
// not show, and stays; the user's own note goes to the data folder and
// shows.
void TestNameFileEnd::notesNotOursAreLeftAlone()
{
    QFETCH(bool, oldName);
    QFETCH(QString, kind);
    if (kind == QLatin1String("another user's file") && ::geteuid() != 0)
        QSKIP("files of other users need root to set up");
    const Work work;
    const QString file = work.File();
    const QString name = oldName ? file + QStringLiteral(".end-notes") : work.Path(NotesName());
    const QString target = work.Path(QStringLiteral("profile"));
    const QByteArray theirs = "export SECRET=1\n";
    QVERIFY(Put(target, theirs));
    const QByteArray from = QFile::encodeName(target);
    const QByteArray to = QFile::encodeName(name);
    if (kind == QLatin1String("symbolic link"))
        QCOMPARE(::symlink(from.constData(), to.constData()), 0);
    else if (kind == QLatin1String("hard link"))
        QCOMPARE(::link(from.constData(), to.constData()), 0);
    else
        QVERIFY(::rename(from.constData(), to.constData()) == 0 && ::chown(to.constData(), 65534, 65534) == 0);

    // The earlier name is only read: the note goes beside the file.
    const QString left = LeaveNameFileNote(file, QStringLiteral("Mine."));
    QVERIFY2(left.startsWith(oldName ? work.dir.path() : data.path()), qPrintable(left));
    QCOMPARE(TakeNameFileNotes(file), QStringLiteral("Mine."));
    QVERIFY(Exists(name));
    QCOMPARE(Bytes(name), theirs);
    QCOMPARE(TakeNameFileNotes(file), QString());
}

void TestNameFileEnd::notesGoElsewhereFromAFullDisk_data()
{
    QTest::addColumn<QByteArray>("earlier"); // notes beside the file before; "" none
    QTest::newRow("no notes beside the file") << QByteArray();
    QTest::newRow("earlier notes beside the file") << QByteArray("Earlier.\n\n");
}

// The folder of the port-name file is on a full disk: the note goes to the
// user's data folder, and beside the file is left only what was there.
void TestNameFileEnd::notesGoElsewhereFromAFullDisk()
{
    QFETCH(QByteArray, earlier);
    const Work work;
    const QString file = work.File();
    const QString beside = work.Path(NotesName());
    if (!earlier.isEmpty())
        QVERIFY(Put(beside, earlier));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(FAKEFS_SHIM));
    env.insert(QStringLiteral("FAKEFS_FULL"), QFileInfo(work.dir.path()).canonicalFilePath());
    // The sanitizers' runtime would refuse a library preloaded before it.
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {kLeaveRun, file, QStringLiteral("Mine.")});
    QVERIFY(child.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    QVERIFY2(out.startsWith(QStringLiteral("left %1").arg(data.path())), qPrintable(out));
    QCOMPARE(Exists(beside), !earlier.isEmpty());
    QCOMPARE(Bytes(beside), earlier);
    QCOMPARE(TakeNameFileNotes(file), QString::fromUtf8(earlier + "Mine.").trimmed());
}

void TestNameFileEnd::longNotesShowTheNewest_data()
{
    QTest::addColumn<QByteArray>("note");
    QTest::addColumn<int>("count");
    // The last note's own text is what must show.
    QTest::newRow("many notes") << QByteArray("Note of an end, with a reason and a file name to read.") << 200;
    // Its two ends differ: its head shown would not pass for its end.
    QTest::newRow("one note over the limit, no line breaks")
        << QByteArray("First words, ") + QByteArray("Gr\xc3\xbc\xc3\x9f\x65 ").repeated(2000) + "last words." << 1;
}

void TestNameFileEnd::longNotesShowTheNewest()
{
    QFETCH(QByteArray, note);
    QFETCH(int, count);
    const Work work;
    const QString file = work.File();
    const QString notes = work.Path(NotesName());
    QByteArray bytes;
    for (int i = 1; i < count; ++i)
        bytes += "Older " + QByteArray::number(i) + ". " + note + "\n\n";
    bytes += "Newest. " + note + "\n\n";
    QVERIFY(Put(notes, bytes));

    const QString shown = TakeNameFileNotes(file);
    const QString kept = notes + QStringLiteral(".kept-1");
    QVERIFY2(shown.startsWith(QStringLiteral("(Only the newest notes are shown; all of them are kept in %1.)\n\n")
                                  .arg(kept)),
             qPrintable(shown.left(300)));
    QVERIFY(shown.endsWith(QString::fromUtf8(note.trimmed()).right(1000)));
    QVERIFY(!shown.contains(QChar::ReplacementCharacter));
    if (count > 1) {
        QVERIFY(shown.contains(QStringLiteral("\n\nNewest. ")));
        // Whole notes from the first one shown on.
        QVERIFY2(shown.section(QStringLiteral("\n\n"), 1, 1).startsWith(QStringLiteral("Older ")),
                 qPrintable(shown.left(300)));
        QVERIFY(!shown.contains(QStringLiteral("Older 1. ")));
    }
    QCOMPARE(Bytes(kept), bytes);
    QVERIFY(!Exists(notes));
    QCOMPARE(TakeNameFileNotes(file), QString());
}

void TestNameFileEnd::membersTakeOnlyTheirOwnNotes_data()
{
    QTest::addColumn<int>("umask");
    QTest::newRow("umask 077") << 077;
    QTest::newRow("umask 002") << 002;
}

// B ends, leaving notes (also under the earlier name); A starts and ends:
// A sees only A's note, B's stay for B, who sees them at B's start.
void TestNameFileEnd::membersTakeOnlyTheirOwnNotes()
{
    QFETCH(int, umask);
    if (!SharedMembers::Possible())
        QSKIP("two members of a group need root to set up");
    const QString self = QCoreApplication::applicationFilePath();
    const SharedMembers members({self});
    QVERIFY2(members.Error().isEmpty(), qPrintable(members.Error()));
    const QDir shared(members.Folder());
    const QString old = shared.filePath(QStringLiteral("config.dat.end-notes"));
    QVERIFY(Put(old, "B's older note.\n\n"));
    QCOMPARE(::chown(QFile::encodeName(old).constData(), members.Uid(SharedMembers::B), members.Group()), 0);

    QString out = members.Run(SharedMembers::B, mode_t(umask), self, {kLeaveRun, "config.dat", "B's note."});
    QVERIFY2(out.contains(QStringLiteral("left %1").arg(shared.filePath(NotesName(members.Uid(SharedMembers::B))))),
             qPrintable(out));
    out = members.Run(SharedMembers::A, mode_t(umask), self, {kLeaveRun, "config.dat", "A's note."});
    QVERIFY2(out.contains(QStringLiteral("left %1").arg(shared.filePath(NotesName(members.Uid(SharedMembers::A))))),
             qPrintable(out));
    const QStringList before = shared.entryList(QDir::Files, QDir::Name);

    QCOMPARE(NotesPrinted(members.Run(SharedMembers::A, mode_t(umask), self, {kTakeRun, "config.dat"})),
             QStringLiteral("A's note."));
    QStringList afterA = before;
    afterA.removeOne(NotesName(members.Uid(SharedMembers::A)));
    QCOMPARE(shared.entryList(QDir::Files, QDir::Name), afterA);

    QCOMPARE(NotesPrinted(members.Run(SharedMembers::B, mode_t(umask), self, {kTakeRun, "config.dat"})),
             QStringLiteral("B's older note.\n\nB's note."));
    QCOMPARE(shared.entryList(QDir::Files, QDir::Name), QStringList());
}

// B makes A's notes name, and the earlier one, links to a file of A's:
// A's end and start never write, show or remove through them.
void TestNameFileEnd::memberLinksNotesToAnothersFile()
{
    if (!SharedMembers::Possible())
        QSKIP("two members of a group need root to set up");
    const QString self = QCoreApplication::applicationFilePath();
    const SharedMembers members({self});
    QVERIFY2(members.Error().isEmpty(), qPrintable(members.Error()));
    const QDir shared(members.Folder());
    const QString profile = QDir(members.Home(SharedMembers::A)).filePath(QStringLiteral(".profile"));
    const QByteArray theirs = "export PATH=$HOME/bin:$PATH\n";
    QVERIFY(Put(profile, theirs));
    QCOMPARE(::chown(QFile::encodeName(profile).constData(), members.Uid(SharedMembers::A), members.Group()), 0);
    const QStringList links = {NotesName(members.Uid(SharedMembers::A)), QStringLiteral("config.dat.end-notes")};
    for (const QString& link : links)
        QVERIFY(members.Run(SharedMembers::B, 002, QStringLiteral("ln"), {"-s", profile, link}).isEmpty());

    const QString out = members.Run(SharedMembers::A, 022, self, {kLeaveRun, "config.dat", "A's note."});
    QVERIFY2(out.contains(QStringLiteral("left %1").arg(members.Home(SharedMembers::A))), qPrintable(out));
    QCOMPARE(NotesPrinted(members.Run(SharedMembers::A, 022, self, {kTakeRun, "config.dat"})),
             QStringLiteral("A's note."));
    QCOMPARE(Bytes(profile), theirs);
    for (const QString& link : links)
        QVERIFY(QFileInfo(shared.filePath(link)).isSymLink());
}

void TestNameFileEnd::unsavedFileIsWhole_data()
{
    QTest::addColumn<bool>("read");
    QTest::newRow("read, its write fails: every record") << true;
    QTest::newRow("never read: the closing view's names") << false;
}

// An end whose save failed leaves the file the save would have written:
// the same bytes as a save of the same change that worked, with the
// records of the other units, readable by whom the file was.
void TestNameFileEnd::unsavedFileIsWhole()
{
    QFETCH(bool, read);
    const Work failing;
    const Work saving;
    const QString failed = failing.File();
    const QString saved = saving.File();
    QList<NameFileRecord> records;
    for (auto [address, version] : {std::pair{2, kVersion}, {1, kVersion}, {5, QStringLiteral("Other 4x2\r")}}) {
        NameFileRecord record = NameRecordFromSwitch(*Unit(address, version));
        record.outputNames[0] = QStringLiteral("Rack %1").arg(address);
        records << record;
    }
    const QByteArray before = NameFileBytes(records);
    if (read) {
        QVERIFY(Put(failed, before) && Put(saved, before));
        QVERIFY(QFile::setPermissions(failed, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    } else {
        // A link to a share that is not there.
        QCOMPARE(::symlink("/nonexistent/config.dat", QFile::encodeName(failed).constData()), 0);
    }

    QVERIFY(RenameInView(saved));
    // The file may not grow: its write fails, as a full disk's would.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    rlimit tight = limit;
    tight.rlim_cur = rlim_t(before.size());
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool written = RenameInView(failed);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    std::signal(SIGXFSZ, oldHandler);
    QVERIFY(!written);

    const QString apart = FinishNameFileEnd(failed);
    QVERIFY(apart.startsWith(failing.Path(QStringLiteral("config.dat.unsaved-"))));
    QCOMPARE(Bytes(apart), Bytes(saved));
    QCOMPARE(Bytes(apart).contains("Rack 2"), read);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(apart).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, (read ? 0640 : 0666) & ~mask);
    const QString notes = TakeNameFileNotes(failed);
    QVERIFY2(notes.contains(apart), qPrintable(notes));
    QCOMPARE(notes.contains(QStringLiteral("holds only the names of the views that closed")), !read);
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A member's end and start, as the shared-folder cases run them.
    if (argc >= 4 && qstrcmp(argv[1], kLeaveRun) == 0) {
        QString error;
        const QString left = LeaveNameFileNote(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), &error);
        std::printf("left %s%s\n", qPrintable(left), qPrintable(error));
        return 0;
    }
    if (argc >= 3 && qstrcmp(argv[1], kTakeRun) == 0) {
        std::printf("notes[%s]notes\n", qPrintable(TakeNameFileNotes(QString::fromLocal8Bit(argv[2]))));
        return 0;
    }
    TestNameFileEnd test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_namefile_end.moc"
