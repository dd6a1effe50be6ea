// The control program against the real monitor (in this process) on an
// emulated switch line: the switch is listed and viewed, a view's request
// drives the unit, and the answer reaches the view.

#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "control/floatwindow.h"
#include "control/matrixswitcher.h"
#include "control/switchlistview.h"
#include "controltestkit.h"
#include "emulator_control.h"
#include "model/settingshandler.h"
#include "model/virtualswitch.h"
#include "monitorfixture.h"
#include "views/baseswitchview.h"

class TestControlWithMonitor : public QObject {
    Q_OBJECT
private slots:
    void viewDrivesTheUnit();
};

void TestControlWithMonitor::viewDrivesTheUnit()
{
    ControlEnvironment env;
    SettingsHandler options;
    options.Init(SettingsHandler::Windows, "/Quenlor/Pellor2K");
    options.SetGuiRunTimes(1);
    options.SetRemoteOnly(false);
    options.SetDefaultViews({1});

    SwitchEmulator emu;
    QVERIFY2(emu.start(), qPrintable(emu.lastError()));
    QVERIFY(emu.addUnit(1, 4, 4));
    PointComPortsAt(emu.ptyPath().toLocal8Bit());

    TestMonitor monitor;
    monitor.SetMaxComport(1);
    monitor.AddUnit(1, 1);
    QVERIFY(monitor.Listen());

    int launches = 0;
    auto window = MakeWindow(&launches);
    window->Go();

    QTreeWidget* switches = window->Sidebar()->SwitchList();
    QTRY_COMPARE(switches->topLevelItemCount(), 1);
    QCOMPARE(switches->topLevelItem(0)->text(0), QStringLiteral("Local"));
    QCOMPARE(switches->topLevelItem(0)->text(1), QStringLiteral("COM1"));
    QCOMPARE(switches->topLevelItem(0)->text(2), QStringLiteral(" 1"));
    QTRY_COMPARE(window->OpenViews().size(), 1);
    BaseSwitchView* view = window->OpenViews().at(0);
    VirtualSwitch* model = view->virtualSwitch();
    QVERIFY(model);
    QVERIFY(model->GetConnectedInputNumber(2, CT::Kvm) != 3);

    view->makeConnection(model, 2, 3, CT::Kvm);
    QTRY_COMPARE_WITH_TIMEOUT(emu.unitState(1).kvm.value(1), 3, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(model->GetConnectedInputNumber(2, CT::Kvm), 3, 30000);
    QCOMPARE(launches, 0);

    window.reset();
    qputenv("COM1", "/nonexistent/com1");
}

QTEST_MAIN(TestControlWithMonitor)
#include "test_control_with_monitor.moc"
