// One user session end to end: the control program starts the real monitor
// process on an emulated switch line, lists the units and opens their
// default views; a click in a matrix view and a drop in a line view reach
// the line as the exact switch commands and come back in the next
// description; a second control program shares the monitor; a port name
// survives a restart of the control program; the monitor's end gives the
// lost-link warning and takes the local rows and views away.
//
// The steps share one monitor (its first full scan costs about 15 s), so
// they run in order and each builds on the one before.

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "control/floatwindow.h"
#include "control/matrixswitcher.h"
#include "control/switchlistview.h"
#include "controltestkit.h"
#include "emulator_control.h"
#include "model/portentries.h"
#include "model/settingshandler.h"
#include "model/virtualswitch.h"
#include "monitorprocess.h"
#include "views/baseswitchview.h"
#include "views/lineview.h"
#include "views/matrixlayout.h"
#include "views/matrixview.h"
#include "views/viewwindow.h"

namespace {

constexpr int kDiscoveryMs = 60000;  // the first full scan of one line
constexpr int kRequestMs = 15000;    // a request waits at most for one refresh

// Chooses the entry with the text in the next popup menu that opens.
void ChooseInNextPopup(const QString& text)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, text] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll->stop();
        poll->deleteLater();
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                break;
            }
        }
        menu->close();
    });
    poll->start(10);
}

QStringList SwitchRows(MatrixSwitcher* window)
{
    QStringList rows;
    QTreeWidget* list = window->Sidebar()->SwitchList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows << item->text(0) + QLatin1Char('|') + item->text(1) + QLatin1Char('|') +
                    item->text(2).trimmed();
    }
    rows.sort();
    return rows;
}

BaseSwitchView* FindView(MatrixSwitcher* window, int viewType, int unit)
{
    for (BaseSwitchView* view : window->OpenViews()) {
        if (view->GetViewType() == viewType && view->GetComport() == 1 &&
            view->GetSwitchNumber() == unit)
            return view;
    }
    return nullptr;
}

// The switching commands the line received since the log was last cleared.
QList<QByteArray> SwitchCommands(SwitchEmulator& emu)
{
    QList<QByteArray> commands;
    for (const QByteArray& c : emu.logCommands()) {
        if (c.startsWith("CS ") || c.startsWith("AS "))
            commands << c;
    }
    return commands;
}

} // namespace

class TestE2eSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void startsMonitorAndOpensDefaultViews();
    void matrixClickReachesTheLine();
    void lineDropReachesTheLine();
    void secondControlProgramSharesTheMonitor();
    void portNameSurvivesRestart();
    void monitorEndRemovesLocalSwitches();
    void cleanupTestCase();

private:
    std::unique_ptr<MatrixSwitcher> NewWindow();

    std::unique_ptr<ControlEnvironment> env;
    SwitchEmulator emu;
    MonitorProcesses monitors;
    std::unique_ptr<MatrixSwitcher> window;
};

std::unique_ptr<MatrixSwitcher> TestE2eSession::NewWindow()
{
    auto w = std::make_unique<MatrixSwitcher>(nullptr, "class MatrixSwitcher");
    w->SetMonitorLauncher(std::make_unique<ProcessLauncher>(&monitors, QStringLiteral(PELLOR2_BIN)));
    // The started monitor opens its port at once, but an ASan build starts slowly.
    w->SetMonitorStartBounds(30000, 300);
    return w;
}

void TestE2eSession::initTestCase()
{
    env = std::make_unique<ControlEnvironment>();
    SettingsHandler options;
    options.Init(SettingsHandler::Windows, "/Quenlor/Pellor2K");
    options.SetGuiRunTimes(1);
    options.SetRemoteOnly(false);
    options.SetDefaultViews({1});
    options.SetSmMaxComport(1);

    QVERIFY2(emu.start(), qPrintable(emu.lastError()));
    QVERIFY(emu.addUnit(1, 4, 4));
    QVERIFY(emu.addUnit(2, 4, 4));
    // The started monitor inherits these.
    PointComPortsAt(emu.ptyPath().toLocal8Bit());
}

void TestE2eSession::startsMonitorAndOpensDefaultViews()
{
    window = NewWindow();
    window->Go();
    QTRY_COMPARE_WITH_TIMEOUT(monitors.pids.size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(SwitchRows(window.get()),
                              (QStringList{"Local|COM1|1", "Local|COM1|2"}), kDiscoveryMs);
    QTRY_COMPARE(window->OpenViews().size(), 2);
    for (BaseSwitchView* view : window->OpenViews()) {
        QCOMPARE(view->GetViewType(), 1);
        QVERIFY(view->virtualSwitch()->IsValid());
    }
    QCOMPARE(monitors.pids.size(), 1);
}

void TestE2eSession::matrixClickReachesTheLine()
{
    BaseSwitchView* view = FindView(window.get(), 1, 2);
    QVERIFY(view);
    auto* matrix = qobject_cast<MatrixView*>(view->viewWindow()->view());
    QVERIFY(matrix);
    VirtualSwitch* model = view->virtualSwitch();
    // Power-on state: output 2 on input 2, so the cell (2, 3) is free.
    QCOMPARE(model->GetConnectedInputNumber(2, CT::Kvm), 2);
    QVERIFY(emu.clearLog());

    const QPoint at = matrix->matrixLayout()->CellRect(2, 3).center();
    ChooseInNextPopup(QStringLiteral("Connect Kvm/Video"));
    QTest::mouseClick(matrix, Qt::LeftButton, Qt::NoModifier, at);

    QTRY_COMPARE_WITH_TIMEOUT(SwitchCommands(emu), QList<QByteArray>{"CS 02,03,02"}, kRequestMs);
    QTRY_COMPARE_WITH_TIMEOUT(model->GetConnectedInputNumber(2, CT::Kvm), 3, kRequestMs);
    QCOMPARE(model->GetConnectedInputNumber(2, CT::Audio), 2);
    QCOMPARE(emu.unitState(2).kvm.value(1), 3);
}

void TestE2eSession::lineDropReachesTheLine()
{
    window->slot_OpenLocalLineView(1, 1);
    QTRY_VERIFY(FindView(window.get(), 2, 1));
    BaseSwitchView* view = FindView(window.get(), 2, 1);
    auto* line = qobject_cast<LineView*>(view->viewWindow()->view());
    QVERIFY(line);
    VirtualSwitch* model = view->virtualSwitch();
    QTRY_VERIFY(model->IsValid());
    QVERIFY(emu.clearLog());

    ChooseInNextPopup(QStringLiteral("Connect Ports -> Audio"));
    line->slotDNDConnection("Output 4", "Input 1");

    QTRY_COMPARE_WITH_TIMEOUT(SwitchCommands(emu), QList<QByteArray>{"AS 01,01,04"}, kRequestMs);
    // Both views of unit 1 show it from the next description.
    BaseSwitchView* matrixView = FindView(window.get(), 1, 1);
    QVERIFY(matrixView);
    QTRY_COMPARE_WITH_TIMEOUT(model->GetConnectedInputNumber(4, CT::Audio), 1, kRequestMs);
    QTRY_COMPARE(matrixView->virtualSwitch()->GetConnectedInputNumber(4, CT::Audio), 1);
    QCOMPARE(model->GetConnectedInputNumber(4, CT::Kvm), 4);
}

void TestE2eSession::secondControlProgramSharesTheMonitor()
{
    auto second = NewWindow();
    second->Go();
    QTRY_COMPARE_WITH_TIMEOUT(SwitchRows(second.get()),
                              (QStringList{"Local|COM1|1", "Local|COM1|2"}), kRequestMs);
    QTRY_COMPARE(second->OpenViews().size(), 2);
    // It found the running monitor: nothing was started.
    QCOMPARE(monitors.pids.size(), 1);
    // It sees what the first program did.
    QCOMPARE(FindView(second.get(), 1, 2)->virtualSwitch()->GetConnectedInputNumber(2, CT::Kvm),
             3);
    second.reset();
    QCOMPARE(SwitchRows(window.get()).size(), 2);
}

void TestE2eSession::portNameSurvivesRestart()
{
    BaseSwitchView* view = FindView(window.get(), 1, 1);
    QVERIFY(view);
    AnswerNextModal("QInputDialog", [](QWidget* dialog) {
        auto* input = static_cast<QInputDialog*>(dialog);
        input->setTextValue(QStringLiteral("Rack <B> server"));
        input->accept();
    });
    view->viewWindow()->handleRenameInput(2);
    // Cleaned for the name file and cut to 12 characters.
    QCOMPARE(view->virtualSwitch()->GetInputPort(2)->GetName(), QStringLiteral("Rack B serve"));

    window->CloseAllOpenViews();
    window.reset();
    QVERIFY(env->NameFile().contains("Rack B serve"));

    window = NewWindow();
    window->Go();
    QTRY_COMPARE_WITH_TIMEOUT(window->OpenViews().size(), 2, kRequestMs);
    QTRY_VERIFY(FindView(window.get(), 1, 1));
    QTRY_COMPARE(FindView(window.get(), 1, 1)->virtualSwitch()->GetInputPort(2)->GetName(),
                 QStringLiteral("Rack B serve"));
    QCOMPARE(monitors.pids.size(), 1);
}

void TestE2eSession::monitorEndRemovesLocalSwitches()
{
    QCOMPARE(monitors.pids.size(), 1);
    BoxWatcher boxes;
    monitors.KillAll();
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 1, 10000);
    QVERIFY2(boxes.boxes.at(0).text.startsWith(
                 "The connection to the local Switch Monitor has been lost."),
             qPrintable(boxes.boxes.at(0).text));
    QTRY_COMPARE(SwitchRows(window.get()), QStringList{});
    QTRY_COMPARE(window->OpenViews().size(), 0);
    // Only the user's request starts a monitor again.
    QTest::qWait(500);
    QCOMPARE(monitors.pids.size(), 0);
}

void TestE2eSession::cleanupTestCase()
{
    window.reset();
    monitors.KillAll();
    emu.stop();
    env.reset();
}

QTEST_MAIN(TestE2eSession)
#include "test_e2e_session.moc"
