// The web-server settings dialog of a listed switch, through the real main
// window and the real monitor (in this process) on an emulated switch line:
// the unit's settings show, and the changed ones reach the unit.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <memory>

#include "control/floatwindow.h"
#include "control/matrixswitcher.h"
#include "control/switchlistview.h"
#include "control/wizard.h"
#include "controltestkit.h"
#include "emulator_control.h"
#include "model/settingshandler.h"
#include "monitorfixture.h"

class TestWizardWithMonitor : public QObject {
    Q_OBJECT
private slots:
    void readsAndChangesTheUnit();
};

void TestWizardWithMonitor::readsAndChangesTheUnit()
{
    ControlEnvironment env;
    SettingsHandler options;
    options.Init(SettingsHandler::Windows, "/Quenlor/Pellor2K");
    options.SetGuiRunTimes(1);
    options.SetRemoteOnly(false);
    options.SetDefaultViews({});

    SwitchEmulator emu;
    QVERIFY2(emu.start(), qPrintable(emu.lastError()));
    QVERIFY(emu.addUnit(1, 4, 4));
    // Address, mask, gateway and a timeout of 300 that the first wizard must show for unit 1.
    QVERIFY(emu.setWebSettings(1, "192.168.1.20", "255.255.255.0", "192.168.1.1", 300));
    PointComPortsAt(emu.ptyPath().toLocal8Bit());

    TestMonitor monitor;
    monitor.SetMaxComport(1);
    monitor.AddUnit(1, 1);
    // The monitor listens before the window starts, so the window finds it and never calls its
    // launcher.
    QVERIFY(monitor.Listen());

    int launches = 0;
    auto window = MakeWindow(&launches);
    window->Go();
    QTRY_COMPARE(window->Sidebar()->SwitchList()->topLevelItemCount(), 1);

    {
        Wizard w(window.get(), "Local", 1, 1);
        w.show();
        // Only the timeout field is waited for; the other three fields are then expected to be
        // filled already.
        QTRY_COMPARE_WITH_TIMEOUT(w.timeoutField()->text(), QString("300"), 10000);
        QCOMPARE(w.addressField()->text(), QString("192.168.1.20"));
        QCOMPARE(w.maskField()->text(), QString("255.255.255.0"));
        QCOMPARE(w.gatewayField()->text(), QString("192.168.1.1"));

        w.addressField()->clear();
        QTest::keyClicks(w.addressField(), "10.0.0.5");
        w.timeoutField()->clear();
        QTest::keyClicks(w.timeoutField(), "1000");
        w.submitButton()->click();
        // Right after submit the typed 1000 reads 1800, the value the unit later stores, and the
        // sent fields stay italic until the unit answers.
        QCOMPARE(w.timeoutField()->text(), QString("1800"));
        QVERIFY(w.addressField()->font().italic());
        // The unit's answer after the change clears the marks.
        QTRY_VERIFY_WITH_TIMEOUT(!w.addressField()->font().italic(), 10000);
        QVERIFY(!w.timeoutField()->font().italic());
        // The untouched mask and gateway keep the emulator's earlier values.
        const EmulatedUnitState unit = emu.unitState(1);
        QCOMPARE(unit.ipAddress, QByteArray("10.0.0.5"));
        QCOMPARE(unit.subnetMask, QByteArray("255.255.255.0"));
        QCOMPARE(unit.gateway, QByteArray("192.168.1.1"));
        QCOMPARE(unit.timeoutSeconds, 1800);
        QCOMPARE(w.addressField()->text(), QString("10.0.0.5"));
        QCOMPARE(w.timeoutField()->text(), QString("1800"));
    }

    // A second run reads what the unit holds now; OK with nothing changed
    // sends no setting.
    QVERIFY(emu.clearLog());
    {
        Wizard w(window.get(), "Local", 1, 1);
        QTRY_COMPARE_WITH_TIMEOUT(w.addressField()->text(), QString("10.0.0.5"), 10000);
        w.okButton()->click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    // The second wizard's reads give eight logged commands, and every one starts with 'R', so no
    // setting was written.
    QTRY_COMPARE_WITH_TIMEOUT(emu.logCommands().size(), 8, 10000);
    for (const QByteArray& command : emu.logCommands())
        QVERIFY2(command.startsWith('R'), command.constData());
    QCOMPARE(launches, 0);

    window.reset();
    // COM1 is pointed away from the emulator's pty once the window is gone.
    qputenv("COM1", "/nonexistent/com1");
}

QTEST_MAIN(TestWizardWithMonitor)
#include "test_wizard_with_monitor.moc"
