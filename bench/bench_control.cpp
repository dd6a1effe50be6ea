// The control program measured as a user meets it: start-up of the real
// executable, a changed description of a 32x32 unit applied and repainted
// in its three views, a stream of descriptions for 30 units from a fake
// monitor, and a click in a matrix view to the command's bytes on an
// emulated line (timed at a tap on the line, in microseconds), less the
// monitor's own share measured in the same run.
// Prints the result table; exits 1 when a bound is missed, 2 when the
// set-up fails.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "control/matrixswitcher.h"
#include "control/monitorlauncher.h"
#include "emulator_control.h"
#include "fake_monitor_feed.h"
#include "model/msgbuilders.h"
#include "model/settingshandler.h"
#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "model/virtualswitch.h"
#include "monitor/switchmonitor.h"
#include "process_stats.h"
#include "report_table.h"
#include "views/baseswitchview.h"
#include "views/matrixlayout.h"
#include "views/matrixview.h"
#include "views/viewwindow.h"
#include "wire_tap.h"

namespace {

constexpr int kStartups = 5;
constexpr int kRepaints = 200;
constexpr int kStormUnits = 30;
constexpr double kStormLinesPerSecond = 3000;
constexpr double kStormWarmupS = 1.5;
constexpr long long kStormUpdates = 10000;
constexpr int kClicks = 40;

// The monitor is started by the benchmark itself, or runs in this process.
class NoLauncher : public MonitorLauncher {
public:
    bool Launch() override { return true; }
};

int Fail(const char* what, const QString& detail = QString())
{
    std::fprintf(stderr, "bench set-up failed: %s %s\n", what, qPrintable(detail));
    return 2;
}

// Runs the event loop (sleeping when idle, as the program's own loop does)
// until pred holds or ms pass; pred is checked every pollMs.
template <typename Pred>
bool WaitFor(Pred pred, int ms, int pollMs = 1)
{
    if (pred())
        return true;
    QDeadlineTimer deadline(ms);
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(pollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (pred() || deadline.hasExpired())
            loop.quit();
    });
    poll.start();
    loop.exec();
    return pred();
}

double Mean(const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0 : sum / double(v.size());
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The description line of a unit with KVM and audio; output o on input
// ((o + shift) mod inputs) + 1.
QString Description(int comport, int unit, int side, int shift)
{
    SwitchState state(comport, unit);
    state.SetSize(quint8(side), quint8(side));
    state.SetKVMSwitching(TriState::Yes);
    state.SetAudioSwitching(TriState::Yes);
    state.SetVersionString(QStringLiteral("EMU-SWITCH V1.00\r"));
    for (int o = 1; o <= side; ++o) {
        state.SetKVMConnection(o, quint8((o + shift) % side + 1));
        state.SetAudioConnection(o, quint8((o + 2 * shift) % side + 1));
    }
    return BuildMsg01(SwitchStateToText(state));
}

// Fresh options for the control program: not a first start, the given
// default views, a local monitor.
void SetOptions(const QList<int>& views)
{
    SettingsHandler options;
    options.Init(SettingsHandler::Windows, "/Quenlor/Pellor2K");
    options.RemoveAllVariablesFromSettings();
    options.SetGuiRunTimes(1);
    options.SetSmRunTimes(1);
    options.SetRemoteOnly(false);
    options.SetDefaultViews(views);
}

std::unique_ptr<MatrixSwitcher> NewWindow()
{
    auto window = std::make_unique<MatrixSwitcher>(nullptr, "class MatrixSwitcher");
    window->SetMonitorLauncher(std::make_unique<NoLauncher>());
    window->resize(1200, 900);
    return window;
}

// From starting the executable to its first connection to the monitor port,
// which it opens right after showing its main window.
bool MeasureStartup(std::vector<double>& ms)
{
    SetOptions({1});
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, MatrixSwitcher::kMonitorPort))
        return false;
    for (int i = 0; i < kStartups; ++i) {
        QProcess program;
        program.setProgram(QStringLiteral(PELLOR2_BIN));
        const double start = bench::NowMs();
        program.start();
        if (!WaitFor([&] { return server.hasPendingConnections(); }, 20000))
            return false;
        ms.push_back(bench::NowMs() - start);
        delete server.nextPendingConnection();
        program.kill();
        program.waitForFinished(5000);
    }
    return true;
}

// CPU of this thread per changed description of a 32x32 unit, applied and
// its matrix, line and table views painted.
bool MeasureRepaint(double& cpuMsPerUpdate)
{
    SetOptions({1, 2, 3});
    auto window = NewWindow();
    window->show();
    window->ProcessLocalMessage(Description(1, 1, 32, 0));
    if (!WaitFor([&] { return window->OpenViews().size() == 3; }, 5000))
        return false;
    window->Workspace()->tileSubWindows();
    WaitFor([] { return false; }, 300);
    const double start = bench::ThreadCpuMs();
    for (int i = 1; i <= kRepaints; ++i) {
        window->ProcessLocalMessage(Description(1, 1, 32, i));
        for (BaseSwitchView* view : window->OpenViews())
            view->viewWindow()->repaint();
    }
    cpuMsPerUpdate = (bench::ThreadCpuMs() - start) / kRepaints;
    window->CloseAllOpenViews();
    return true;
}

struct StormResult {
    double cpuMs = 0;
    double wallMs = 0;
    long long updates = 0;
    long long heapBefore = 0;
    long long heapAfter = 0;
};

// 30 units, a matrix view each, fed 3,000 descriptions a second; every
// description changes its unit unless `unchanged`.
bool MeasureStorm(StormResult& result, bool unchanged)
{
    SetOptions({1});
    std::vector<std::string> rounds;
    for (int shift = 0; shift < (unchanged ? 1 : 4); ++shift) {
        std::string round;
        for (int u = 0; u < kStormUnits; ++u)
            round += Description(1 + u / 15, 1 + u % 15, 8, shift).toStdString();
        rounds.push_back(round);
    }
    bench::FakeMonitorFeed feed;
    if (!feed.Listen())
        return false;
    feed.Start(rounds, kStormLinesPerSecond / kStormUnits);
    auto window = NewWindow();
    window->Go();
    if (!WaitFor([&] { return window->OpenViews().size() == kStormUnits; }, 20000))
        return false;
    WaitFor([] { return false; }, int(kStormWarmupS * 1000), 50);
    const long long firstRound = feed.RoundsSent();
    result.heapBefore = HeapInUseBytes();
    const double cpu0 = bench::ThreadCpuMs();
    const double wall0 = bench::NowMs();
    WaitFor([&] { return (feed.RoundsSent() - firstRound) * kStormUnits >= kStormUpdates; },
            60000, 50);
    result.cpuMs = bench::ThreadCpuMs() - cpu0;
    result.wallMs = bench::NowMs() - wall0;
    result.heapAfter = HeapInUseBytes();
    result.updates = (feed.RoundsSent() - firstRound) * kStormUnits;
    feed.Stop();
    window->CloseAllOpenViews();
    window.reset();
    return true;
}

struct ClickResult {
    std::vector<double> clickToWireUs;
    std::vector<double> monitorShareUs;
};

bool MeasureClicks(ClickResult& result, QString& error)
{
    SetOptions({1});
    SettingsHandler options;
    options.Init(SettingsHandler::Windows, "/Quenlor/Pellor2K");
    options.SetSmMaxComport(1);
    options.SetSmKnownScanFrequency(0);  // no refresh between the samples
    options.SetSmFullScanFrequency(0);

    SwitchEmulator emu;
    if (!emu.start(QStringLiteral(EMULATOR_PATH))) {
        error = emu.lastError();
        return false;
    }
    // KVM only: a click on a free cell connects at once, without a menu.
    EmulatedUnitConfig kvmOnly;
    kvmOnly.audio = kvmOnly.inputMute = kvmOnly.inputVolume = false;
    kvmOnly.outputMute = kvmOnly.outputVolume = false;
    if (!emu.addUnit(1, kvmOnly)) {
        error = emu.lastError();
        return false;
    }
    // The monitor's port is the tap, which times each command's CR.
    bench::WireTap tap;
    if (!tap.Start(emu.ptyPath(), &error))
        return false;
    qputenv("COM1", tap.PortPath().toLocal8Bit());

    auto monitor = std::make_unique<SwitchMonitor>(nullptr, nullptr, Qt::WindowFlags{});
    monitor->Go();
    auto window = NewWindow();
    window->Go();
    if (!WaitFor([&] { return window->OpenViews().size() == 1; }, 90000)) {
        error = QStringLiteral("the unit was not found");
        return false;
    }
    BaseSwitchView* view = window->OpenViews().at(0);
    auto* matrix = qobject_cast<MatrixView*>(view->viewWindow()->view());
    VirtualSwitch* model = view->virtualSwitch();
    if (!matrix || !WaitFor([&] { return model->IsValid(); }, 5000)) {
        error = QStringLiteral("no matrix view");
        return false;
    }
    window->show();
    WaitFor([] { return false; }, 300);

    QTcpSocket raw;
    raw.connectToHost(QHostAddress::LocalHost, MatrixSwitcher::kMonitorPort);
    if (!raw.waitForConnected(5000)) {
        error = QStringLiteral("no raw client");
        return false;
    }
    for (int i = 0; i < 2 * kClicks; ++i) {
        const bool click = i % 2 == 0;
        // Output 2 (clicks) and 3 (requests) start on inputs 2 and 3; each
        // sample moves its output to the other of two inputs.
        const int output = click ? 2 : 3;
        const int input = (click ? 3 : 1) + (i / 2) % 2;
        const QByteArray command = QStringLiteral("CS 01,%1,%2")
                                       .arg(input, 2, 10, QLatin1Char('0'))
                                       .arg(output, 2, 10, QLatin1Char('0'))
                                       .toLatin1();
        tap.Clear();
        raw.readAll();
        const double start = bench::NowMs();
        if (click) {
            const QPoint at = matrix->matrixLayout()->CellRect(output, input).center();
            QMouseEvent press(QEvent::MouseButtonPress, at, matrix->mapToGlobal(at),
                              Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, matrix->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(matrix, &press);
            QCoreApplication::sendEvent(matrix, &release);
        } else {
            raw.write(BuildMsg10(1, 1, output, input).toLatin1());
            raw.flush();
        }
        if (!WaitFor([&] { return model->GetConnectedInputNumber(output, CT::Kvm) == input; },
                     10000)) {
            error = QStringLiteral("no connection after request %1").arg(i);
            return false;
        }
        double wire = 0;
        if (!tap.CommandTime(command, wire)) {
            error = QStringLiteral("no %1 on the line").arg(QString::fromLatin1(command));
            return false;
        }
        (click ? result.clickToWireUs : result.monitorShareUs).push_back(1000.0 * (wire - start));
    }
    window->CloseAllOpenViews();
    window.reset();
    monitor.reset();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty()
                                   ? QByteArray("offscreen")
                                   : qgetenv("QT_QPA_PLATFORM"));
    // Options, port names and the started program's options of this run only.
    QTemporaryDir options;
    QTemporaryDir work;
    qputenv("XDG_CONFIG_HOME", options.path().toLocal8Bit());
    for (int n = 1; n <= SwitchMonitor::kComPorts; ++n)
        qputenv(qPrintable(QStringLiteral("COM%1").arg(n)), "/nonexistent/com");
    QApplication app(argc, argv);
    QDir::setCurrent(work.path());
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg)
            std::fprintf(stderr, "%s\n", qPrintable(text));
    });

    std::vector<double> startup;
    if (!MeasureStartup(startup))
        return Fail("start-up", QStringLiteral("the control program did not connect"));
    double repaintCpu = 0;
    if (!MeasureRepaint(repaintCpu))
        return Fail("repaint", QStringLiteral("the views did not open"));
    StormResult storm;
    StormResult steady;
    if (!MeasureStorm(storm, false) || !MeasureStorm(steady, true))
        return Fail("stream", QStringLiteral("the 30 views did not open"));
    ClickResult clicks;
    QString error;
    if (!MeasureClicks(clicks, error))
        return Fail("click", error);

    // Medians: both ends are read from the same steady clock in
    // microseconds, and a stray sample on a busy machine moves no median.
    const double clickUs = Median(clicks.clickToWireUs);
    const double monitorUs = Median(clicks.monitorShareUs);
    bench::ReportTable table;
    table.Add({"start-up to the main window shown, median", Median(startup), 1000, "ms", 1.0});
    table.Add({"32x32 description to 3 views painted, CPU", repaintCpu, 5, "ms", 1.0});
    table.Add({"3,000 lines/s for 30 views: CPU / wall", storm.cpuMs, storm.wallMs, "ms", 0.10});
    table.Add({"the same, descriptions unchanged: CPU / wall", steady.cpuMs, steady.wallMs, "ms",
               0.10});
    // Heap bytes in use: one leaked allocation per update (32 bytes at
    // least) would add over 300 KiB.
    table.Add({"heap growth over 10,000 updates",
               double(storm.heapAfter - storm.heapBefore) / 1024.0, 64, "KiB", 1.0});
    // Signed: the control program's part is small against the monitor's,
    // and a difference within the spread of either shows as it is.
    table.Add({"click to wire, less the monitor's share (median)", clickUs - monitorUs, 5000,
               "us", 1.0});
    table.Add({"click to wire (median)", clickUs, 0, "us", 0, true});
    table.Note(QStringLiteral("start-up: %1 runs of the real executable, from QProcess::start "
                              "to its first connection to port 9901 (made right after show)")
                   .arg(kStartups)
                   .toStdString());
    table.Note(QStringLiteral("repaint: %1 changed descriptions (every output moves) applied "
                              "and the three view windows repainted at once")
                   .arg(kRepaints)
                   .toStdString());
    table.Note(QStringLiteral("stream: %1 descriptions of 8x8 units in %2 ms from a sender "
                              "thread; heap %3 KiB before, %4 KiB after")
                   .arg(storm.updates)
                   .arg(storm.wallMs, 0, 'f', 0)
                   .arg(storm.heapBefore / 1024)
                   .arg(storm.heapAfter / 1024)
                   .toStdString());
    table.Note(QStringLiteral("click to wire: median %1 us, mean %2 us (click to CR on the "
                              "line); monitor share median %3 us, mean %4 us (request line to "
                              "CR); %5 samples each; monitor in this process; the CR is timed "
                              "by a relay on the line with the steady clock")
                   .arg(clickUs, 0, 'f', 0)
                   .arg(Mean(clicks.clickToWireUs), 0, 'f', 0)
                   .arg(monitorUs, 0, 'f', 0)
                   .arg(Mean(clicks.monitorShareUs), 0, 'f', 0)
                   .arg(kClicks)
                   .toStdString());
    return table.Print() ? 0 : 1;
}
