// Renders the windows of both programs against the demo's emulated units
// (those tools/run.sh starts) into PNG files: the monitor window, and the
// control program's main window with a matrix, a line and a table view.
// Run by tools/screenshots.sh:
//
//   screenshot_tour <output folder>
//
// The monitor and the control program run in this one process, on port 9901
// and on two emulated lines behind COM1 and COM2 (EMULATOR_BIN names the
// emulator). Names and a connection are made as a user makes them: a click
// in a view, its menu, the rename dialog.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include "control/matrixswitcher.h"
#include "control/monitorlauncher.h"
#include "emulator_control.h"
#include "model/settingshandler.h"
#include "model/virtualswitch.h"
#include "monitor/switchmonitor.h"
#include "tests/views_matrix/matrixviewdriver.h"
#include "views/baseswitchview.h"
#include "views/lineview.h"
#include "views/matrixlayout.h"
#include "views/matrixview.h"
#include "views/viewicon.h"
#include "views/viewtype.h"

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

BaseSwitchView* FindView(MatrixSwitcher& window, int viewType, int comport, int unit)
{
    for (BaseSwitchView* view : window.OpenViews()) {
        if (view->GetViewType() == viewType && view->GetComport() == comport
            && view->GetSwitchNumber() == unit)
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

// The rename dialog, answered as a user types a name and presses OK.
void TypeName(matrixtest::UiDriver& ui, const QString& name)
{
    ui.then([&ui, name](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        if (!dialog) {
            ui.unexpected << QString::fromLatin1(w->metaObject()->className());
            w->close();
            return;
        }
        dialog->setTextValue(name);
        dialog->accept();
    });
}

// A right click on an output's name in a matrix view, "Rename", the dialog.
void RenameOutput(matrixtest::UiDriver& ui, MatrixView* view, int output, const QString& name)
{
    ui.choose({QStringLiteral("Rename")});
    TypeName(ui, name);
    const QPoint at = view->matrixLayout()->OutputNameRect(output).center();
    matrixtest::Click(view, at, at, Qt::RightButton);
}

// The same on an input's tile in a line view.
bool RenameInput(matrixtest::UiDriver& ui, LineView* view, int input, const QString& name)
{
    QWidget* row = view->inputRows().value(input - 1);
    ViewIcon* tile = row ? row->findChild<ViewIcon*>() : nullptr;
    if (!tile)
        return false;
    ui.choose({QStringLiteral("Rename")});
    TypeName(ui, name);
    const QPoint at = tile->rect().center();
    matrixtest::Click(tile, at, at, Qt::RightButton);
    return true;
}

// Shows the one view alone in the workspace's corner, then the main window.
bool SaveAlone(MatrixSwitcher& window, BaseSwitchView* view, const QDir& out, const char* file)
{
    QMdiSubWindow* frame = FrameOf(window, view);
    if (!frame)
        return false;
    for (QMdiSubWindow* other : window.Workspace()->subWindowList())
        other->setVisible(other == frame);
    frame->move(8, 8);
    window.Workspace()->setActiveSubWindow(frame);
    Settle(400);
    const bool saved = Save(&window, out, QString::fromLatin1(file));
    for (QMdiSubWindow* other : window.Workspace()->subWindowList())
        other->show();
    return saved;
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
    settings.SetSmMaxComport(2);
    settings.SetSmRunTimes(1);
    settings.SetGuiRunTimes(1);
    settings.SetRemoteOnly(false);
    settings.SetDefaultViews({1});

    // The demo's lines: units 1 (4 inputs, 8 outputs) and 3 (16 x 16) on
    // COM1, unit 2 (8 inputs, 4 outputs) on COM2, in their power-on state.
    SwitchEmulator com1;
    SwitchEmulator com2;
    if (!com1.start())
        return Fail(qPrintable(com1.lastError()));
    if (!com2.start())
        return Fail(qPrintable(com2.lastError()));
    if (!com1.addUnit(1, 4, 8) || !com1.addUnit(3, 16, 16) || !com2.addUnit(2, 8, 4))
        return Fail("the emulator refused a unit");
    qputenv("COM1", com1.ptyPath().toLocal8Bit());
    qputenv("COM2", com2.ptyPath().toLocal8Bit());
    for (int n = 3; n <= SwitchMonitor::kComPorts; ++n)
        qputenv(qPrintable(QStringLiteral("COM%1").arg(n)), "/nonexistent/com");

    auto monitor = std::make_unique<SwitchMonitor>(nullptr, nullptr, Qt::WindowFlags{});
    monitor->Go();
    monitor->show();

    auto window = std::make_unique<MatrixSwitcher>(nullptr, "class MatrixSwitcher");
    window->SetMonitorLauncher(std::make_unique<NoLauncher>());
    window->resize(1180, 820);
    window->Go();
    std::printf("waiting for the monitor's first scan to find the three units (about 30 s)\n");
    std::fflush(stdout);
    if (!WaitFor([&] { return window->OpenViews().size() == 3; }, 180000))
        return Fail("the units did not show up");
    Settle(300);

    BaseSwitchView* unit1 = FindView(*window, MatrixViewType, 1, 1);
    BaseSwitchView* unit2 = FindView(*window, MatrixViewType, 2, 2);
    BaseSwitchView* unit3 = FindView(*window, MatrixViewType, 1, 3);
    auto* matrix = unit1 ? unit1->findChild<MatrixView*>() : nullptr;
    if (!matrix || !unit2 || !unit3)
        return Fail("a matrix view is missing");

    // Two outputs renamed and output 2 put on input 3 for keyboard/video,
    // all with the mouse in unit 1's matrix view.
    matrixtest::UiDriver ui;
    RenameOutput(ui, matrix, 1, QStringLiteral("Front desk"));
    RenameOutput(ui, matrix, 2, QStringLiteral("Lab bench"));
    ui.choose({QStringLiteral("Connect Kvm/Video")});
    const QPoint cell = matrix->matrixLayout()->CellRect(2, 3).center();
    matrixtest::Click(matrix, cell, cell, Qt::LeftButton);
    const QPointer<BaseSwitchView> watched(unit1);
    if (!WaitFor([&] {
            return watched && watched->virtualSwitch()->GetConnectedInputNumber(2, CT::Kvm) == 3;
        }, 60000))
        return Fail("the connection did not arrive");
    if (!ui.unexpected.isEmpty() || ui.pending() != 0)
        return Fail(qPrintable(QStringLiteral("the clicks went astray: ") + ui.unexpected.join(", ")));
    if (watched->virtualSwitch()->GetOutputPort(2)->GetName() != QLatin1String("Lab bench"))
        return Fail("the matrix view's renames went astray");

    // The three side by side, none over another, as a user drags them.
    window->resize(1340, 700);
    FrameOf(*window, unit1)->move(0, 0);
    FrameOf(*window, unit2)->move(0, FrameOf(*window, unit1)->height());
    FrameOf(*window, unit3)->move(FrameOf(*window, unit2)->width(), 0);
    Settle(400);
    bool ok = Save(window.get(), out, QStringLiteral("control-matrix.png"));

    // Closed, the view keeps its names in the name file, where the views
    // opened next find them; an input gets a name in the line view.
    FrameOf(*window, unit1)->close();
    if (!WaitFor([&] { return !watched; }, 5000))
        return Fail("the matrix view did not close");
    window->slot_OpenLocalLineView(1, 1);
    window->slot_OpenLocalTableView(1, 1);
    BaseSwitchView* line = nullptr;
    BaseSwitchView* table = nullptr;
    if (!WaitFor([&] {
            line = FindView(*window, LineViewType, 1, 1);
            table = FindView(*window, TableViewType, 1, 1);
            const QMdiSubWindow* lineFrame = line ? FrameOf(*window, line) : nullptr;
            const QMdiSubWindow* tableFrame = table ? FrameOf(*window, table) : nullptr;
            return lineFrame && tableFrame && lineFrame->isVisible() && tableFrame->isVisible();
        }, 10000))
        return Fail("the line and table views did not open");
    auto* lines = line->findChild<LineView*>();
    if (!lines)
        return Fail("the line view has no lines");
    if (!RenameInput(ui, lines, 1, QStringLiteral("Web server"))
        || !RenameInput(ui, lines, 3, QStringLiteral("Build host")) || ui.pending() != 0
        || !ui.unexpected.isEmpty())
        return Fail("the line view's renames went astray");
    const VirtualSwitch* named = line->virtualSwitch();
    if (named->GetOutputPort(1)->GetName() != QLatin1String("Front desk")
        || named->GetInputPort(3)->GetName() != QLatin1String("Build host"))
        return Fail("the line view shows other names");

    window->resize(1000, 640);
    ok = SaveAlone(*window, line, out, "control-line.png") && ok;
    ok = SaveAlone(*window, table, out, "control-table.png") && ok;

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
