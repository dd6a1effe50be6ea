// Renders the windows of both programs against emulated units into PNG
// files: the monitor window, and the control program's main window with a
// matrix, a line and a table view. Run by tools/screenshots.sh:
//
//   screenshot_tour <output folder>
//
// The monitor and the control program run in this one process, on port 9901
// and on an emulated line behind COM1 (EMULATOR_BIN names the emulator).

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <memory>

#include "control/floatwindow.h"
#include "control/matrixswitcher.h"
#include "control/monitorlauncher.h"
#include "control/switchlistview.h"
#include "emulator_control.h"
#include "model/settingshandler.h"
#include "model/virtualswitch.h"
#include "monitor/switchmonitor.h"
#include "views/baseswitchview.h"

namespace {

// The monitor already runs in this process.
class NoLauncher : public MonitorLauncher {
public:
    bool Launch() override { return true; }
};

template <typename Pred>
bool WaitFor(Pred pred, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

void Settle(int ms)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

bool Save(QWidget* widget, const QDir& out, const QString& name)
{
    const QString path = out.filePath(name);
    if (!widget->grab().save(path)) {
        std::fprintf(stderr, "could not write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

BaseSwitchView* FindView(MatrixSwitcher& window, int viewType, int unit)
{
    for (BaseSwitchView* view : window.OpenViews()) {
        if (view->GetViewType() == viewType && view->GetSwitchNumber() == unit)
            return view;
    }
    return nullptr;
}

QMdiSubWindow* FrameOf(MatrixSwitcher& window, BaseSwitchView* view)
{
    for (QMdiSubWindow* frame : window.Workspace()->subWindowList()) {
        if (frame->widget() == view)
            return frame;
    }
    return nullptr;
}

int Fail(const char* what)
{
    std::fprintf(stderr, "screenshot_tour: %s\n", what);
    return 1;
}

int Run(const QDir& out)
{
    // Options and port names of this run only.
    QTemporaryDir options;
    QTemporaryDir work;
    qputenv("XDG_CONFIG_HOME", options.path().toLocal8Bit());
    QDir::setCurrent(work.path());
    SettingsHandler settings;
    settings.Init(SettingsHandler::Windows, "/Quenlor/Pellor2K");
    settings.SetSmMaxComport(1);
    settings.SetSmRunTimes(1);
    settings.SetGuiRunTimes(1);
    settings.SetRemoteOnly(false);
    settings.SetDefaultViews({1});

    SwitchEmulator emu;
    if (!emu.start())
        return Fail(qPrintable(emu.lastError()));
    if (!emu.addUnit(1, 8, 8) || !emu.addUnit(2, 4, 4))
        return Fail("the emulator refused a unit");
    // A matrix that is not just the power-on diagonal.
    const int kvm[] = {3, 3, 1, 5, 8, 2, 2, 7};
    for (int o = 1; o <= 8; ++o) {
        emu.setConnection(1, false, o, kvm[o - 1]);
        emu.setConnection(1, true, o, o % 2 ? kvm[o - 1] : 4);
    }
    qputenv("COM1", emu.ptyPath().toLocal8Bit());
    for (int n = 2; n <= SwitchMonitor::kComPorts; ++n)
        qputenv(qPrintable(QStringLiteral("COM%1").arg(n)), "/nonexistent/com");

    auto monitor = std::make_unique<SwitchMonitor>(nullptr, nullptr, Qt::WindowFlags{});
    monitor->Go();
    monitor->show();

    auto window = std::make_unique<MatrixSwitcher>(nullptr, "class MatrixSwitcher");
    window->SetMonitorLauncher(std::make_unique<NoLauncher>());
    window->resize(1180, 820);
    window->Go();
    std::printf("waiting for the monitor's first scan (about 20 s)\n");
    std::fflush(stdout);
    if (!WaitFor([&] { return window->OpenViews().size() == 2; }, 90000))
        return Fail("the units did not show up");

    window->slot_OpenLocalLineView(1, 1);
    window->slot_OpenLocalTableView(1, 1);
    if (!WaitFor([&] { return FindView(*window, 2, 1) && FindView(*window, 3, 1); }, 5000))
        return Fail("the line and table views did not open");
    const char* inputs[] = {"Server A", "Server B", "Build host", "Mail", "Web", "Backup",
                            "Test rig", "Spare"};
    const char* outputs[] = {"Desk 1", "Desk 2", "Lab", "Rack KVM", "Desk 3", "Office",
                             "Projector", "NOC"};
    // Every view has a model of its own: each gets the names, as each
    // would read them from the name file.
    for (BaseSwitchView* view : window->OpenViews()) {
        if (view->GetSwitchNumber() != 1)
            continue;
        for (int p = 1; p <= 8; ++p) {
            view->virtualSwitch()->SetInputPortName(p, QString::fromLatin1(inputs[p - 1]));
            view->virtualSwitch()->SetOutputPortName(p, QString::fromLatin1(outputs[p - 1]));
        }
    }
    Settle(500);

    // Each view of unit 1 alone in the workspace's corner.
    bool ok = true;
    const struct { int type; const char* file; } shots[] = {
        {1, "control-matrix.png"}, {2, "control-line.png"}, {3, "control-table.png"}};
    const QList<QMdiSubWindow*> frames = window->Workspace()->subWindowList();
    for (const auto& shot : shots) {
        QMdiSubWindow* frame = FrameOf(*window, FindView(*window, shot.type, 1));
        if (!frame)
            return Fail("a view has no window");
        for (QMdiSubWindow* other : frames)
            other->setVisible(other == frame);
        frame->move(8, 8);
        window->Workspace()->setActiveSubWindow(frame);
        Settle(400);
        ok = Save(window.get(), out, QString::fromLatin1(shot.file)) && ok;
    }
    for (QMdiSubWindow* frame : frames)
        frame->show();

    Settle(300);
    ok = Save(monitor.get(), out, QStringLiteral("monitor.png")) && ok;

    window->CloseAllOpenViews();
    window.reset();
    monitor.reset();
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return Fail("usage: screenshot_tour <output folder>");
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral(".")))
        return Fail("cannot make the output folder");
    return Run(QDir(out.absolutePath()));
}
