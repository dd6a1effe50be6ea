// The port-name file as the running control program meets it:
// - a file (1.3 MB) of 1,500 other switches' records plus the unit's own: the view
//   opens with the stored names, and the program (in a process of its own:
//   this executable runs StartControlProgram with a script) ends on SIGTERM
//   with status 0 within 2 s, every record still in the file;
// - saves that fail while the program runs: the user sees one box for the
//   first, none for the later ones.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "control/guimain.h"
#include "control/matrixswitcher.h"
#include "controltestkit.h"
#include "model/namefile/file.h"
#include "model/portentries.h"
#include "model/settingshandler.h"
#include "model/virtualswitch.h"
#include "views/baseswitchview.h"
#include "views/viewtype.h"

namespace {

const char kScriptedRun[] = "--large-name-file-run";
constexpr int kStepMs = 30000;
// A view's read of the file, and the program's end on a signal, as built
// for use; the unoptimised build with the sanitizers parses and writes the
// file some ten times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr qint64 kSlowdown = 4;
#else
constexpr qint64 kSlowdown = 1;
#endif
constexpr qint64 kOpenMs = 5000 * kSlowdown;
constexpr qint64 kEndMs = 2000 * kSlowdown;
constexpr int kOthers = 1500;
const QString kVersion = QStringLiteral("EMU-SWITCH V1.00\r");

NameFileRecord Record(const QString& version, int address, const QString& prefix, int outputs, int inputs)
{
    NameFileRecord r;
    r.versionString = version;
    r.outputs = outputs;
    r.inputs = inputs;
    r.logicalAddress = address;
    for (int i = 1; i <= outputs; ++i)
        r.outputNames << QStringLiteral("%1 out %2").arg(prefix).arg(i);
    for (int i = 1; i <= inputs; ++i)
        r.inputNames << QStringLiteral("%1 in %2").arg(prefix).arg(i);
    return r;
}

// The scripted run: says "opened" with the name of output 1 once the view
// of the unit is up, and renames it so that the end has names to write.
void ArmScript()
{
    if (qApp->arguments().value(1) != QLatin1String(kScriptedRun))
        return;
    QTimer::singleShot(0, qApp, [] {
        ControlOptions().SetGuiRunTimes(1);
        ControlOptions().SetRemoteOnly(false);
        ControlOptions().SetDefaultViews({LineViewType});
        auto* step = new QTimer(qApp);
        QObject::connect(step, &QTimer::timeout, qApp, [step] {
            MatrixSwitcher* window = MainWindow();
            if (!window || window->OpenViews().size() != 1 || !window->OpenViews().at(0)->virtualSwitch())
                return;
            step->stop();
            VirtualSwitch* unit = window->OpenViews().at(0)->virtualSwitch();
            std::printf("opened %s\n", qPrintable(unit->GetOutputPort(1)->GetName()));
            std::fflush(stdout);
            unit->SetOutputPortName(1, QStringLiteral("Renamed"));
        });
        step->start(10);
    });
}
Q_COREAPP_STARTUP_FUNCTION(ArmScript)

} // namespace

class TestNameFileProgram : public QObject {
    Q_OBJECT
private slots:
    void largeFileOpensAndEndsPromptly();
    void failedSavesShowOneBox();
};

void TestNameFileProgram::largeFileOpensAndEndsPromptly()
{
    ControlEnvironment env;
    QList<NameFileRecord> records;
    for (int n = 0; n < kOthers; ++n)
        records << Record(QStringLiteral("OTHER V%1\r").arg(n), n % 15 + 1, QStringLiteral("Other %1").arg(n), 8, 16);
    records << Record(kVersion, 5, QStringLiteral("Unit"), 4, 4);
    QVERIFY(WriteNameFile(QDir(env.WorkDir()).filePath(QStringLiteral("config.dat")), records));
    QVERIFY(env.NameFile().size() > 1024 * 1024);

    FakeMonitor monitor;
    QVERIFY(monitor.Listen());
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setWorkingDirectory(env.WorkDir());
    program.start(QCoreApplication::applicationFilePath(), {QLatin1String(kScriptedRun)});
    QVERIFY(QTest::qWaitFor([&] { return monitor.Connected() == 1; }, kStepMs));

    QElapsedTimer clock;
    clock.start();
    monitor.Send(DescriptionLine(2, 5));
    QByteArray out;
    QVERIFY(QTest::qWaitFor(
        [&] {
            out += program.readAllStandardOutput();
            return out.contains('\n') || program.state() == QProcess::NotRunning;
        },
        kStepMs));
    const qint64 openedMs = clock.elapsed();
    QCOMPARE(out, QByteArray("opened Unit out 1\n"));
    QVERIFY2(openedMs < kOpenMs, qPrintable(QStringLiteral("view opened after %1 ms").arg(openedMs)));

    clock.restart();
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY(program.waitForFinished(kStepMs));
    const qint64 endedMs = clock.elapsed();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY2(endedMs < kEndMs, qPrintable(QStringLiteral("ended %1 ms after SIGTERM").arg(endedMs)));
    qInfo("view opened %lld ms after the description, program ended %lld ms after SIGTERM", openedMs, endedMs);

    const QList<NameFileRecord> after = ReadNameFile(QDir(env.WorkDir()).filePath(QStringLiteral("config.dat")));
    QCOMPARE(after.size(), kOthers + 1);
    QCOMPARE(after.at(kOthers - 1).inputNames.value(15), QStringLiteral("Other %1 in 16").arg(kOthers - 1));
    QCOMPARE(after.last().outputNames.value(0), QStringLiteral("Renamed"));
}

void TestNameFileProgram::failedSavesShowOneBox()
{
    LinkedWindow linked;
    QVERIFY(linked.Start({LineViewType}, false));
    BoxWatcher watcher;
    const QString folder = QDir::currentPath();
    for (int unit : {1, 2}) {
        linked.local.Send(DescriptionLine(1, unit));
        QVERIFY(QTest::qWaitFor([&] { return linked.window->OpenViews().size() == 1; }, kStepMs));
        BaseSwitchView* view = linked.window->OpenViews().first();
        view->virtualSwitch()->SetOutputPortName(1, QStringLiteral("Typed %1").arg(unit));
        // The working folder goes: the view's save on closing fails.
        if (unit == 1)
            QVERIFY(QDir(folder).removeRecursively());
        auto* frame = qobject_cast<QMdiSubWindow*>(view->parentWidget());
        QVERIFY(frame);
        QPointer<BaseSwitchView> going = view;
        frame->close();
        QVERIFY(QTest::qWaitFor([&] { return going.isNull(); }, kStepMs));
        if (unit == 1)
            QVERIFY(QTest::qWaitFor([&] { return !watcher.boxes.isEmpty(); }, kStepMs));
        // A box of this save would be queued before this.
        bool passed = false;
        QTimer::singleShot(0, [&] { passed = true; });
        QVERIFY(QTest::qWaitFor([&] { return passed; }, kStepMs));
        QVERIFY(QTest::qWaitFor([&] { return !QApplication::activeModalWidget(); }, kStepMs));
    }
    QCOMPARE(watcher.boxes.size(), 1);
    QVERIFY2(watcher.boxes.first().text.contains(QStringLiteral("could not be saved")),
             qPrintable(watcher.boxes.first().text));
    QCOMPARE(watcher.boxes.first().title, QStringLiteral("QNL Trevant"));
    QVERIFY(QDir().mkpath(folder));
}

int main(int argc, char** argv)
{
    if (argc >= 2 && qstrcmp(argv[1], kScriptedRun) == 0)
        return StartControlProgram(argc, argv);
    QApplication app(argc, argv);
    TestNameFileProgram test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_name_file_program.moc"
