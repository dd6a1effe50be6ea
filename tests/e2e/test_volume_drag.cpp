// A volume slider dragged end to end against the real monitor process on an
// emulated line: 200 positions of output 2 in about a second. The line is
// quiet again within 3 s of the last position, a client that connects
// right after the release is greeted within 3 s, the unit ends at the last
// position and the view shows it.

#include <QSlider>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <memory>

#include "control/matrixswitcher.h"
#include "control/monitorlink.h"
#include "controltestkit.h"
#include "emulator_control.h"
#include "model/port.h"
#include "model/settingshandler.h"
#include "model/virtualswitch.h"
#include "monitorprocess.h"
#include "platform/clock.h"
#include "views/baseswitchview.h"
#include "views/viewwindow.h"
#include "views/volume.h"

namespace {

constexpr int kDiscoveryMs = 60000;  // the first full scan of one line
constexpr std::int64_t kQuietMs = 3000;

} // namespace

class TestVolumeDrag : public QObject {
    Q_OBJECT
private slots:
    void dragLeavesTheMonitorFree();
};

void TestVolumeDrag::dragLeavesTheMonitorFree()
{
    ControlEnvironment env;
    SettingsHandler options;
    options.Init(SettingsHandler::Windows, "/Quenlor/Pellor2K");
    options.SetGuiRunTimes(1);
    options.SetRemoteOnly(false);
    options.SetDefaultViews({1});
    // One line and no scans after the first: the line carries requests only.
    options.SetSmMaxComport(1);
    options.SetSmFullScanFrequency(0);
    options.SetSmKnownScanFrequency(0);

    SwitchEmulator emu;
    QVERIFY2(emu.start(), qPrintable(emu.lastError()));
    QVERIFY(emu.addUnit(1, 4, 4));
    PointComPortsAt(emu.ptyPath().toLocal8Bit());

    MonitorProcesses monitors;
    auto window = std::make_unique<MatrixSwitcher>(nullptr, "class MatrixSwitcher");
    window->SetMonitorLauncher(
        std::make_unique<ProcessLauncher>(&monitors, QStringLiteral(PELLOR2_BIN)));
    window->SetMonitorStartBounds(30000, 300);
    // When each description came: the one after the first scan's last
    // command marks the end of the scan.
    QList<std::int64_t> descriptionsAt;
    connect(window.get(), &MatrixSwitcher::RmtSmMsgRecvd, this, [&](const QString& line) {
        if (line.startsWith(QLatin1String("01:")))
            descriptionsAt << platform::MonotonicMs();
    });
    window->Go();
    QTRY_COMPARE_WITH_TIMEOUT(window->OpenViews().size(), 1, kDiscoveryMs);
    BaseSwitchView* view = window->OpenViews().first();
    QTRY_VERIFY(view->viewWindow());
    auto scanDone = [&] {
        std::int64_t lastScanCommand = -1;
        for (const EmulatorLogEntry& entry : emu.log()) {
            if (entry.command == "RU 15")
                lastScanCommand = entry.timeMs;
        }
        return lastScanCommand >= 0 && !descriptionsAt.isEmpty()
               && descriptionsAt.last() > lastScanCommand;
    };
    QTRY_VERIFY_WITH_TIMEOUT(scanDone(), kDiscoveryMs);
    QVERIFY(emu.clearLog());

    Volume control;
    control.SetVolume(view->virtualSwitch()->GetOutputPort(2)->GetVolume());
    control.SetPort(2);
    control.EnableOutput(true);
    connect(&control, &Volume::VolumeChanged, view->viewWindow(), &ViewWindow::vwVolumeChanged);

    // From full volume to silence, as the pointer goes; the unit starts at 50.
    QSlider* slider = control.slider();
    slider->setSliderDown(true);
    int step = 0;
    std::int64_t lastPositionAt = 0;
    QTimer drag;
    connect(&drag, &QTimer::timeout, this, [&] {
        slider->setSliderPosition(step * 99 / 199);
        if (++step == 200) {
            slider->setSliderDown(false);
            lastPositionAt = platform::MonotonicMs();
            drag.stop();
        }
    });
    drag.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(step == 200, 30000);

    // A client that comes right after the release.
    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), MatrixSwitcher::kMonitorPort);
    QByteArray greeting;
    QTRY_VERIFY_WITH_TIMEOUT((greeting += client.readAll()).contains("01:("), 30000);
    const std::int64_t greetedAfter = platform::MonotonicMs() - lastPositionAt;

    QTRY_COMPARE_WITH_TIMEOUT(int(view->virtualSwitch()->GetOutputPort(2)->GetVolume()), 0, 30000);
    const auto* link = window->findChild<MonitorLink*>();
    QVERIFY(link && link->VolumeRequestsDone());
    QCOMPARE(emu.unitState(1).outputVolume.value(1), 0);

    const QVector<EmulatorLogEntry> log = emu.log();
    QVERIFY(!log.isEmpty());
    // Output 2's volume commands (a try repeated after a late answer
    // included); anything else only when a command failed.
    QList<QByteArray> volumes;
    for (const EmulatorLogEntry& entry : log) {
        if (entry.command.startsWith("AV 01,02,"))
            volumes << entry.command.mid(9);
    }
    QVERIFY(!volumes.isEmpty());
    QCOMPARE(volumes.last(), QByteArray("00"));
    const std::int64_t quietAfter = log.last().timeMs - lastPositionAt;
    qInfo("%d volume commands for 200 positions; last %lld ms and greeting %lld ms after the "
          "release",
          int(volumes.size()), static_cast<long long>(quietAfter),
          static_cast<long long>(greetedAfter));
    QVERIFY2(quietAfter <= kQuietMs, qPrintable(QString::number(quietAfter)));
    QVERIFY2(greetedAfter <= kQuietMs, qPrintable(QString::number(greetedAfter)));

    client.abort();
    window.reset();
    monitors.KillAll();
}

QTEST_MAIN(TestVolumeDrag)
#include "test_volume_drag.moc"
