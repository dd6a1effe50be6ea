// The control program's end when "config.dat" cannot be written, in
// processes of its own (this executable runs StartControlProgram with a
// script, as an ordinary user: user 65534 when the test runs as root, whom
// no file mode stops):
// - "E&xit" after a rename shows a box naming the file and the system's
//   reason; Retry while the file still cannot be written asks again, Retry
//   once it can saves the name, "End Without Saving" leaves the file as it
//   was and nothing behind;
// - SIGTERM after a rename ends promptly with no box and leaves the name in
//   a file of its own (beside the file, or in the user's data folder when
//   the file's folder cannot be written); the next start tells, once, in a
//   box naming that file. A copy of a damaged file kept aside by the end's
//   save is told the same way.
// Standard error never says that names are saved later.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

#include "control/guimain.h"
#include "control/matrixswitcher.h"
#include "controltestkit.h"
#include "model/namefile/file.h"
#include "model/virtualswitch.h"
#include "tests/common/ordinary_user.h"
#include "views/baseswitchview.h"
#include "views/viewtype.h"

namespace {

// argv[2]: "exit" (rename, then E&xit), "close" (rename, then close the
// main window), "rename" (rename, then wait for a signal) or "none" (wait
// for a signal).
const char kScriptedRun[] = "--end-saves-run";
constexpr int kStepMs = 30000;
#if defined(__SANITIZE_ADDRESS__)
constexpr int kEndMs = 8000;
#else
constexpr int kEndMs = 2000;
#endif
constexpr uid_t kNobody = 65534;
const QString kVersion = QStringLiteral("EMU-SWITCH V1.00\r");
const char kLaterText[] = "saved again";

void Report(const QByteArray& line)
{
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

// Every box is reported once; a box with Retry waits for "retry" or
// "discard" on standard input, any other is answered with its default.
void WatchBoxes()
{
    auto reported = std::make_shared<QPointer<QWidget>>();
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [reported] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == *reported)
            return;
        *reported = box;
        Report("box " + box->text().replace(QLatin1Char('\n'), QLatin1Char('|')).toUtf8());
        if (!box->button(QMessageBox::Retry))
            box->defaultButton()->click();
    });
    poll->start(20);
    auto* input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, qApp, [input] {
        char line[64] = {};
        if (read(STDIN_FILENO, line, sizeof line - 1) <= 0) {
            input->setEnabled(false);
            return;
        }
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        for (QAbstractButton* button : box->buttons()) {
            const bool retry = box->button(QMessageBox::Retry) == button;
            if (qstrncmp(line, retry ? "retry" : "discard", retry ? 5 : 7) == 0)
                button->click();
        }
    });
}

void ArmScript()
{
    if (qApp->arguments().value(1) != QLatin1String(kScriptedRun))
        return;
    const QString mode = qApp->arguments().value(2);
    QTimer::singleShot(0, qApp, [mode] {
        WatchBoxes();
        ScriptOneView(LineViewType, [mode](MatrixSwitcher* window) {
            if (mode != QLatin1String("none"))
                window->OpenViews().at(0)->virtualSwitch()->SetOutputPortName(1, QStringLiteral("Control Desk"));
            Report("ready");
            if (mode == QLatin1String("exit"))
                FindAction(window, QStringLiteral("E&xit"))->trigger();
            else if (mode == QLatin1String("close"))
                window->close();
        });
    });
}
Q_COREAPP_STARTUP_FUNCTION(ArmScript)

void SetMode(const QString& path, QFile::Permissions permissions)
{
    QVERIFY(QFile::setPermissions(path, permissions));
}

const QFile::Permissions kReadOnlyFile = QFile::ReadOwner | QFile::ReadUser;
const QFile::Permissions kWritableFile = kReadOnlyFile | QFile::WriteOwner | QFile::WriteUser;
const QFile::Permissions kReadOnlyFolder = kReadOnlyFile | QFile::ExeOwner | QFile::ExeUser;
const QFile::Permissions kWritableFolder = kReadOnlyFolder | QFile::WriteOwner | QFile::WriteUser;

// The files of a folder whose names begin with the text.
QStringList FilesIn(const QString& folder, const QString& start)
{
    return QDir(folder).entryList({start + QLatin1Char('*')}, QDir::Files | QDir::Hidden, QDir::Name);
}

// One run of the scripted program as an ordinary user in a folder of its
// own, with options, data and home folders of its own.
class Run : public QProcess {
public:
    Run(const QString& work, const QString& home)
    {
        setWorkingDirectory(work);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        setProcessEnvironment(env);
        setChildProcessModifier([] {
            for (int signo : {SIGTERM, SIGINT, SIGHUP})
                ::signal(signo, SIG_DFL);
        });
    }
    ~Run() override
    {
        if (state() != QProcess::NotRunning) {
            kill();
            waitForFinished();
        }
    }
    void Start(const QString& mode)
    {
        // Run from a copy the ordinary user can reach wherever the build lies.
        static const OrdinaryUser user(QStringList{QCoreApplication::applicationFilePath()});
        if (!user.Error().isEmpty()) {
            qWarning("%s", qPrintable(user.Error()));
            return;
        }
        const OrdinaryUser::Command run
            = user.Run(QCoreApplication::applicationFilePath(), {QLatin1String(kScriptedRun), mode});
        start(run.program, run.arguments);
    }
    // Waits for a line that begins with the text; every line read is kept.
    bool WaitForLine(const QByteArray& begin)
    {
        return QTest::qWaitFor(
                   [&] {
                       while (canReadLine()) {
                           lines << readLine().trimmed();
                           if (lines.last().startsWith(begin))
                               return true;
                       }
                       return state() == QProcess::NotRunning;
                   },
                   kStepMs)
            && !lines.isEmpty() && lines.last().startsWith(begin);
    }
    bool EndsWithZero()
    {
        if (!waitForFinished(kStepMs))
            return false;
        lines += QString::fromUtf8(readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        errors = QString::fromLocal8Bit(readAllStandardError());
        return exitStatus() == QProcess::NormalExit && exitCode() == 0;
    }
    QStringList Boxes() const { return lines.filter(QRegularExpression(QStringLiteral("^box "))); }

    QStringList lines;
    QString errors;
};

} // namespace

class TestEndSaves : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exitAsksWhileTheSaveFails_data();
    void exitAsksWhileTheSaveFails();
    void signalPutsNamesApart_data();
    void signalPutsNamesApart();

private:
    // The working folder with a "config.dat" that holds the unit's record
    // (and, when asked, a damaged record the parser skips).
    void WriteNameFile(bool damaged);
    QString NameFilePath() const { return QDir(work->path()).filePath(QStringLiteral("config.dat")); }
    QString DataFolder() const
    {
        return QDir(home->path()).filePath(QStringLiteral("data/")
                                           + QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    }

    std::unique_ptr<QTemporaryDir> work;
    std::unique_ptr<QTemporaryDir> home;
};

void TestEndSaves::init()
{
    work = std::make_unique<QTemporaryDir>();
    home = std::make_unique<QTemporaryDir>();
    QVERIFY(work->isValid() && home->isValid());
    for (const char* sub : {"config", "data", "cache"})
        QVERIFY(QDir(home->path()).mkpath(QLatin1String(sub)));
    if (::geteuid() == 0) {
        QProcess chown;
        chown.start(QStringLiteral("chown"), {"-R", "65534:65534", work->path(), home->path()});
        QVERIFY(chown.waitForFinished(kStepMs) && chown.exitCode() == 0);
    }
}

void TestEndSaves::cleanup()
{
    // Removable again, whatever the test left.
    QFile::setPermissions(work->path(), kWritableFolder);
    work.reset();
    home.reset();
}

void TestEndSaves::WriteNameFile(bool damaged)
{
    NameFileRecord unit;
    unit.versionString = kVersion;
    unit.inputs = unit.outputs = 4;
    unit.logicalAddress = 5;
    for (int i = 1; i <= 4; ++i) {
        unit.inputNames << QStringLiteral("Desk in %1").arg(i);
        unit.outputNames << QStringLiteral("Desk out %1").arg(i);
    }
    QVERIFY(::WriteNameFile(NameFilePath(), {unit}));
    if (damaged) {
        QFile file(NameFilePath());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        bytes.replace("</namefile>", "<record><versionstring>X</versionstring></record>\r\n</namefile>");
        QVERIFY(file.resize(0) && file.write(bytes) == bytes.size());
    }
    if (::geteuid() == 0)
        QVERIFY(::chown(QFile::encodeName(NameFilePath()).constData(), kNobody, kNobody) == 0);
}

void TestEndSaves::exitAsksWhileTheSaveFails_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("answer");
    QTest::newRow("E&xit, Retry") << "exit" << "retry";
    QTest::newRow("closing the window, Retry") << "close" << "retry";
    QTest::newRow("E&xit, End Without Saving") << "exit" << "discard";
    QTest::newRow("E&xit, SIGTERM while asked") << "exit" << "signal";
}

void TestEndSaves::exitAsksWhileTheSaveFails()
{
    QFETCH(QString, ending);
    QFETCH(QString, answer);
    const bool retry = answer == QLatin1String("retry");
    WriteNameFile(false);
    const QByteArray before = [&] {
        QFile file(NameFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    SetMode(NameFilePath(), kReadOnlyFile);
    SetMode(work->path(), kReadOnlyFolder);

    Run program(work->path(), home->path());
    program.Start(ending);
    QVERIFY(program.WaitForLine("ready"));
    QVERIFY2(program.WaitForLine("box "), qPrintable(program.lines.join(QLatin1Char('\n'))));
    QElapsedTimer clock;
    const QString box = program.lines.last();
    QVERIFY2(box.contains(NameFilePath() + QStringLiteral(":|Permission denied")), qPrintable(box));
    QVERIFY2(box.contains(QStringLiteral("the names typed will be lost")), qPrintable(box));

    if (retry) {
        // Still failing: asked again.
        program.write("retry\n");
        QVERIFY(program.WaitForLine("box "));
        SetMode(work->path(), kWritableFolder);
        SetMode(NameFilePath(), kWritableFile);
        program.write("retry\n");
    } else if (answer == QLatin1String("discard")) {
        program.write("discard\n");
    } else {
        clock.start();
        ::kill(pid_t(program.processId()), SIGTERM);
    }
    QVERIFY2(program.EndsWithZero(), qPrintable(program.errors));
    if (clock.isValid())
        QVERIFY2(clock.elapsed() < kEndMs, qPrintable(QStringLiteral("ended after %1 ms").arg(clock.elapsed())));
    QCOMPARE(program.Boxes().size(), retry ? 2 : 1);
    QVERIFY2(!program.errors.contains(QLatin1String(kLaterText)), qPrintable(program.errors));
    QFile file(NameFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QStringList apart = FilesIn(DataFolder(), QStringLiteral("config.dat."));
    if (answer == QLatin1String("signal")) {
        // Put apart as on any signal; the next start is told (in the other test).
        QCOMPARE(apart.size(), 2);
        QVERIFY(apart.first().startsWith(QStringLiteral("config.dat.end-notes")));
        QVERIFY(ReadNameFile(QDir(DataFolder()).filePath(apart.last())).value(0).outputNames.contains("Control Desk"));
        apart.clear();
    }
    if (retry) {
        const QList<NameFileRecord> records = ReadNameFile(NameFilePath());
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().outputNames.value(0), QStringLiteral("Control Desk"));
        QCOMPARE(records.first().outputNames.value(1), QStringLiteral("Desk out 2"));
    } else {
        QCOMPARE(file.readAll(), before);
    }
    // Nothing left apart, nothing for the next start.
    QCOMPARE(FilesIn(work->path(), QStringLiteral("config.dat.")), QStringList());
    QCOMPARE(apart, QStringList());
}

void TestEndSaves::signalPutsNamesApart_data()
{
    QTest::addColumn<bool>("fileWritable");
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("damaged");
    QTest::newRow("read-only file: names beside it") << false << true << false;
    QTest::newRow("read-only folder and file: names in the data folder") << false << false << false;
    QTest::newRow("damaged record: the kept copy told") << true << true << true;
}

void TestEndSaves::signalPutsNamesApart()
{
    QFETCH(bool, fileWritable);
    QFETCH(bool, folderWritable);
    QFETCH(bool, damaged);
    WriteNameFile(damaged);
    SetMode(NameFilePath(), fileWritable ? kWritableFile : kReadOnlyFile);
    SetMode(work->path(), folderWritable ? kWritableFolder : kReadOnlyFolder);

    {
        Run program(work->path(), home->path());
        program.Start(QStringLiteral("rename"));
        QVERIFY(program.WaitForLine("ready"));
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY2(program.EndsWithZero(), qPrintable(program.errors));
        QVERIFY2(clock.elapsed() < kEndMs, qPrintable(QStringLiteral("ended after %1 ms").arg(clock.elapsed())));
        QCOMPARE(program.Boxes(), QStringList());
        QVERIFY2(!program.errors.contains(QLatin1String(kLaterText)), qPrintable(program.errors));
    }

    // Where the names went: a whole port-name file of their own.
    const QString apartFolder = folderWritable ? work->path() : DataFolder();
    const QStringList apart = FilesIn(apartFolder, QStringLiteral("config.dat.unsaved-"));
    QString apartPath;
    if (fileWritable) {
        QCOMPARE(apart, QStringList());
        QCOMPARE(ReadNameFile(NameFilePath()).value(0).outputNames.value(0), QStringLiteral("Control Desk"));
    } else {
        QCOMPARE(apart.size(), 1);
        apartPath = QDir(apartFolder).filePath(apart.first());
        const QList<NameFileRecord> records = ReadNameFile(apartPath);
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first().outputNames, (QStringList{"Control Desk", "Desk out 2", "Desk out 3", "Desk out 4"}));
        QCOMPARE(records.first().inputNames.value(3), QStringLiteral("Desk in 4"));
    }
    const QStringList kept = FilesIn(work->path(), QStringLiteral("config.dat.unreadable-"));
    QCOMPARE(kept.size(), damaged ? 1 : 0);

    // The next start tells, in a box, once.
    SetMode(work->path(), kWritableFolder);
    SetMode(NameFilePath(), kWritableFile);
    for (int start = 0; start < 2; ++start) {
        Run program(work->path(), home->path());
        program.Start(QStringLiteral("none"));
        QVERIFY(program.WaitForLine("ready"));
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY2(program.EndsWithZero(), qPrintable(program.errors));
        const QStringList boxes = program.Boxes();
        if (start == 1) {
            QCOMPARE(boxes, QStringList());
            break;
        }
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().contains(QStringLiteral("When the program last ended")), qPrintable(boxes.first()));
        if (!apartPath.isEmpty())
            QVERIFY2(boxes.first().contains(apartPath) && boxes.first().contains(NameFilePath()),
                     qPrintable(boxes.first()));
        if (damaged)
            QVERIFY2(boxes.first().contains(QDir(work->path()).filePath(kept.value(0))), qPrintable(boxes.first()));
    }
    QCOMPARE(FilesIn(work->path(), QStringLiteral("config.dat.end-notes")), QStringList());
    QCOMPARE(FilesIn(DataFolder(), QStringLiteral("config.dat.end-notes")), QStringList());
}

int main(int argc, char** argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kScriptedRun) == 0)
        return StartControlProgram(argc, argv);
    QApplication app(argc, argv);
    TestEndSaves test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_end_saves.moc"
