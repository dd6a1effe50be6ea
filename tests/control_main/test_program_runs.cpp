// The control program as it runs, in processes of its own:
// - StartControlProgram itself, ended by "E&xit" or by closing its window
//   while a view with a renamed port is open: the name is in "config.dat"
//   and the program's result is 0. This test's executable runs itself for
//   that, with a script armed when the program's application object is made.
// - The real monitor start: "pellor2" finds no monitor, starts "pellor2 -sm"
//   once, and is connected to it.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "control/guimain.h"
#include "control/matrixswitcher.h"
#include "controltestkit.h"
#include "model/virtualswitch.h"
#include "monitorprocess.h"
#include "views/baseswitchview.h"

namespace {

const char kScriptedRun[] = "--scripted-control-program";
// How the scripted run ends: "exit" or "close".
QByteArray scriptEnding;

// Armed when the program makes its application object; the first zero
// timer runs before the program's own call of Go.
void ArmScript()
{
    if (scriptEnding.isEmpty())
        return;
    QTimer::singleShot(0, qApp, [] {
        ScriptOneView(1, [](MatrixSwitcher* window) {
            window->OpenViews().at(0)->virtualSwitch()->SetOutputPortName(
                1, QStringLiteral("Control Desk"));
            // A view that never got its description.
            window->slot_OpenLocalTableView(3, 3);
            if (scriptEnding == "exit")
                FindAction(window, QStringLiteral("E&xit"))->trigger();
            else
                window->close();
        });
    });
}
Q_COREAPP_STARTUP_FUNCTION(ArmScript)

// Whether the process has a TCP link established with port 9901 at its far
// end (`farEnd`) or at its own end.
bool HasLinkOnMonitorPort(qint64 pid, bool farEnd)
{
    QSet<QByteArray> inodes;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
        char target[256] = {};
        const QByteArray path = (fds + QLatin1Char('/') + fd).toLocal8Bit();
        const ssize_t n = ::readlink(path.constData(), target, sizeof(target) - 1);
        const QByteArray text(target, n > 0 ? int(n) : 0);
        if (text.startsWith("socket:[") && text.endsWith(']'))
            inodes.insert(text.mid(8, text.size() - 9));
    }
    QFile tcp(QStringLiteral("/proc/net/tcp"));
    if (!tcp.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = tcp.readAll().split('\n');
    for (const QByteArray& line : lines) {
        // sl, local address, remote address, state, ..., inode (the tenth)
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 9 && f.at(farEnd ? 2 : 1).endsWith(":26AD") && f.at(3) == "01"
            && inodes.contains(f.at(9)))
            return true;
    }
    return false;
}

// Processes running `program -sm` in the folder.
QList<qint64> MonitorsIn(const QString& program, const QString& folder)
{
    QList<qint64> pids;
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> args = cmdline.readAll().split('\0');
        if (args.size() < 2 || args.at(0) != program.toLocal8Bit() || args.at(1) != "-sm")
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/cwd").arg(pid)).canonicalFilePath() == canonical)
            pids.append(pid);
    }
    return pids;
}

} // namespace

class TestProgramRuns : public QObject {
    Q_OBJECT
private slots:
    void teardownWritesNames_data();
    void teardownWritesNames();
    void startsTheMonitorOnce();
};

void TestProgramRuns::teardownWritesNames_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("E&xit") << "exit";
    QTest::newRow("closing the window") << "close";
}

void TestProgramRuns::teardownWritesNames()
{
    QFETCH(QString, ending);
    ControlEnvironment env;
    QProcess program;
    program.setWorkingDirectory(env.WorkDir());
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QCoreApplication::applicationFilePath(), {QLatin1String(kScriptedRun), ending});
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(env.NameFile().contains("Control Desk"));
}

void TestProgramRuns::startsTheMonitorOnce()
{
    ControlEnvironment env;
    PointComPortsAt("/nonexistent/com1");
    const QString pellor2 = QStringLiteral(PELLOR2_BIN);
    QProcess control;
    control.setWorkingDirectory(env.WorkDir());
    control.start(pellor2, QStringList());
    QVERIFY(control.waitForStarted());
    MonitorProcesses monitors;

    const bool linked = QTest::qWaitFor(
        [&] {
            monitors.pids = MonitorsIn(pellor2, env.WorkDir());
            return monitors.pids.size() == 1 && HasLinkOnMonitorPort(control.processId(), true)
                   && HasLinkOnMonitorPort(monitors.pids.first(), false);
        },
        30000);
    // Given time to start another, it does not.
    QTest::qWait(700);
    monitors.pids = MonitorsIn(pellor2, env.WorkDir());
    control.kill();
    control.waitForFinished();
    QVERIFY(linked);
    QCOMPARE(monitors.pids.size(), 1);
}

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], kScriptedRun) == 0) {
        scriptEnding = argv[2];
        return StartControlProgram(argc, argv);
    }
    QApplication app(argc, argv);
    TestProgramRuns test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_program_runs.moc"
