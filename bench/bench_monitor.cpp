// The monitor measured against its protocol's fixed waits. One in-process
// monitor (this program's main thread) serves two emulated serial lines of
// 15 units each (emulator processes) and, later, 200 TCP clients driven
// from a second thread. Prints the result table; exits 1 when a bound is
// missed, 2 when the set-up fails.
#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "client_swarm.h"
#include "emulator_control.h"
#include "model/settingshandler.h"
#include "model/switchstate.h"
#include "monitor/switchmonitor.h"
#include "process_stats.h"
#include "report_table.h"
#include "scan_wait_model.h"

namespace {

// Each line is one emulator process with its own pty, exported as COM1 and COM2, and the same
// count is written as the monitor's highest port.
constexpr int kLines = 2;
constexpr int kUnitsPerLine = 15;
constexpr int kUnitSide = 4; // inputs and outputs of every unit
constexpr int kClients = 200;
constexpr int kRequests = 1000;
constexpr int kWarmupRequests = 100;
constexpr double kRequestFloorMs = 50 + 100; // pause after the write, read window

// The monitor with its scan options applied as its start-up applies them,
// without the rest of the start-up (server and scan are started here).
class BenchMonitor : public SwitchMonitor {
public:
    // Copies just the three scan settings into the monitor's fields; main calls this before the
    // full scan, with both scan frequencies written as 0.
    void ApplyOptions(const SettingsHandler& options)
    {
        maxComport = options.GetSmMaxComport();
        fullScanFrequency = options.GetSmFullScanFrequency();
        knownScanFrequency = options.GetSmKnownScanFrequency();
    }
    // Counts the non-null records in every port row of the table; after the full scan main needs 2
    // x 15 = 30, or set-up fails.
    int KnownUnits() const
    {
        int n = 0;
        for (const auto& port : switchTable)
            for (const SwitchState* record : port)
                n += record ? 1 : 0;
        return n;
    }
};

using bench::Fail;
using bench::Percentile;

} // namespace

// The order matters: the environment is isolated before QApplication, each COMn is set before the
// monitor exists, the server starts before the scan, and the scan runs to its end on this thread
// before the client thread starts.
int main(int argc, char** argv)
{
    QTemporaryDir options;
    bench::IsolateMonitorEnvironment(options);

    QApplication app(argc, argv);
    qInstallMessageHandler(bench::DropDebugOutput);
    const double benchStart = bench::NowMs();

    SettingsHandler settings;
    // The values set here are read back by ApplyOptions below; no other code in this file reads
    // them.
    settings.Init(SettingsHandler::Windows);
    settings.SetSmMaxComport(kLines);
    settings.SetSmFullScanFrequency(0);
    settings.SetSmKnownScanFrequency(0);

    // Each emulator is held by a unique_ptr in this vector, so it stays alive until main returns.
    std::vector<std::unique_ptr<SwitchEmulator>> lines;
    for (int com = 1; com <= kLines; ++com) {
        auto emulator = std::make_unique<SwitchEmulator>();
        if (!emulator->start(QStringLiteral(EMULATOR_PATH)))
            return Fail("emulator", emulator->lastError());
        for (int unit = 1; unit <= kUnitsPerLine; ++unit)
            if (!emulator->addUnit(unit, kUnitSide, kUnitSide))
                return Fail("unit", emulator->lastError());
        // Points COMn at the pty of the emulator just started; for example, the second pass sets
        // COM2 to the second emulator's pty.
        qputenv(qPrintable(QStringLiteral("COM%1").arg(com)), emulator->ptyPath().toLocal8Bit());
        lines.push_back(std::move(emulator));
    }

    BenchMonitor monitor;
    monitor.ApplyOptions(settings);
    // Runs the events already pending once, so the empty-process resident size is read after them.
    app.processEvents();
    // Read before any scan or client, and shown in the resident-size note at the end as the
    // baseline.
    const long residentEmpty = ResidentKiB();

    // The server first, as at start-up.
    if (!bench::StartServerWaiting(monitor))
        return Fail("server", QStringLiteral("port 9901 stays taken"));

    // ---- one full scan: its CPU share and its length against the waits --
    for (auto& line : lines)
        line->clearLog();
    std::printf("full scan of %d lines x %d units ...\n", kLines, kUnitsPerLine);
    std::fflush(stdout);
    // This thread's CPU is the monitor's, since the monitor runs here. FullScan is timed as one
    // blocking call, so both clocks are read as soon as it returns.
    const double cpu0 = bench::ThreadCpuMs();
    const double wall0 = bench::NowMs();
    monitor.FullScan();
    const double scanWallMs = bench::NowMs() - wall0;
    const double scanCpuMs = bench::ThreadCpuMs() - cpu0;
    // Sums the modelled fixed waits of each line's logged commands. The scan's wall time may be at
    // most 1.05 times this sum: 10,000 ms of modelled waits allow 10,500 ms.
    bench::ScanWaits waits;
    for (auto& line : lines) {
        const bench::ScanWaits one = bench::ModelFullScanWaits(line->logCommands());
        waits.commands += one.commands;
        waits.noSizePauses += one.noSizePauses;
        waits.refreshPauses += one.refreshPauses;
        waits.totalMs += one.totalMs;
    }
    if (monitor.KnownUnits() != kLines * kUnitsPerLine)
        return Fail("scan", QStringLiteral("found %1 units").arg(monitor.KnownUnits()));

    // ---- 200 clients: round trips, fan-out, memory -----------------------
    // BENCH_REQUESTS shortens a trial run; the table wants the full count.
    const int requests = qEnvironmentVariableIntValue("BENCH_REQUESTS") > 0
                             ? qEnvironmentVariableIntValue("BENCH_REQUESTS")
                             : kRequests;
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so only a
    // positive value replaces the 1,000 requests.
    std::printf("%d clients, %d requests ...\n", kClients, requests);
    std::fflush(stdout);
    bench::SwarmPlan plan;
    plan.clients = kClients;
    plan.unitsKnown = kLines * kUnitsPerLine;
    plan.requests = requests;
    // Half the run at most: 1,000 requests keep 100 for warm-up, while BENCH_REQUESTS=50 keeps 25.
    plan.warmupRequests = std::min(kWarmupRequests, requests / 2);
    plan.comPorts = kLines;
    plan.unitsPerPort = kUnitsPerLine;
    bench::SwarmResult swarm;
    // The swarm runs on its own thread while the main thread serves the monitor inside app.exec.
    // quit is queued to the application's thread after swarm has been written, and the join comes
    // before swarm is read.
    std::thread driver([&] {
        swarm = bench::RunSwarm(plan);
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    driver.join();
    if (!swarm.ok)
        return Fail("clients", QString::fromStdString(swarm.error));

    bench::ReportTable table;
    // The floor is 150 ms and the factor 1.05, so the median passes up to 157.5 ms.
    table.Add({"request round trip, median (10 -> 03)", Percentile(swarm.roundTripMs, 0.5),
               kRequestFloorMs, "ms", 1.05});
    table.Add({"request round trip, 95th percentile", Percentile(swarm.roundTripMs, 0.95),
               kRequestFloorMs, "ms", 1.05});
    // The factor 0.02 lets the monitor's CPU during the scan reach 2% of the scan's wall time.
    table.Add({"monitor CPU during a full scan / wall", scanCpuMs, scanWallMs, "ms", 0.02});
    table.Add({"full scan length / sum of fixed waits", scanWallMs, waits.totalMs, "ms", 1.05});
    // The 50 ms bound has a factor of 1.0, so it holds for both the median and the 95th
    // percentile.
    table.Add({"fan-out to 200 clients, median", Percentile(swarm.fanOutMs, 0.5), 50, "ms", 1.0});
    table.Add({"fan-out to 200 clients, 95th percentile", Percentile(swarm.fanOutMs, 0.95), 50,
               "ms", 1.0});
    table.Add({"resident size: 30 units, 200 clients", double(swarm.residentAfterWarmupKiB), 0,
               "KiB", 0, true});
    // Heap bytes in use, not resident pages: the resident size moves by
    // whole pages as the allocator touches them. One leaked allocation per
    // request (32 bytes at least) would add some 28 KiB over 900 requests.
    table.Add({"heap growth over requests 100..1000",
               double(swarm.heapAtEndBytes - swarm.heapAfterWarmupBytes) / 1024.0, 16, "KiB",
               1.0});
    table.Note("in-process SwitchMonitor on the main thread (not a separate monitor "
               "process); the units are switch_emulator processes on ptys; the 200 clients "
               "are plain sockets on a second thread (their few KiB count in the resident "
               "size); each request is sent 20 ms after the last broadcast arrived");
    // The last figure is the CPU share of the wall time, in percent: 30 ms of CPU over 60,000 ms
    // of wall time prints 0.050%.
    table.Note(QStringLiteral("full scan: %1 commands, %2 no-size pauses, %3 refresh pauses "
                              "modelled; wall %4 ms, CPU %5 ms (%6%)")
                   .arg(waits.commands)
                   .arg(waits.noSizePauses)
                   .arg(waits.refreshPauses)
                   .arg(scanWallMs, 0, 'f', 0)
                   .arg(scanCpuMs, 0, 'f', 1)
                   .arg(100.0 * scanCpuMs / scanWallMs, 0, 'f', 3)
                   .toStdString());
    table.Note(QStringLiteral("round trip max %1 ms; fan-out max %2 ms; %3 requests")
                   .arg(*std::max_element(swarm.roundTripMs.begin(), swarm.roundTripMs.end()),
                        0, 'f', 1)
                   .arg(*std::max_element(swarm.fanOutMs.begin(), swarm.fanOutMs.end()), 0,
                        'f', 1)
                   .arg(swarm.roundTripMs.size())
                   .toStdString());
    // Four snapshots, in order: before the scan, with all clients connected, after the warm-up
    // requests, and after the last request.
    table.Note(QStringLiteral("resident size: %1 KiB before the scan, %2 KiB with 200 clients "
                              "connected, %3 KiB after request %4, %5 KiB after request %6")
                   .arg(residentEmpty)
                   .arg(swarm.residentAllConnectedKiB)
                   .arg(swarm.residentAfterWarmupKiB)
                   .arg(plan.warmupRequests)
                   .arg(swarm.residentAtEndKiB)
                   .arg(requests)
                   .toStdString());
    table.Note(QStringLiteral("heap in use: %1 KiB after request %2, %3 KiB after request %4")
                   .arg(swarm.heapAfterWarmupBytes / 1024)
                   .arg(plan.warmupRequests)
                   .arg(swarm.heapAtEndBytes / 1024)
                   .arg(requests)
                   .toStdString());
    table.Note("debug output of the broadcasts is formatted but dropped (no terminal cost)");
    table.Note(QStringLiteral("connecting the clients took %1 ms; bench run %2 s")
                   .arg(swarm.connectMs, 0, 'f', 0)
                   .arg((bench::NowMs() - benchStart) / 1000.0, 0, 'f', 0)
                   .toStdString());
    return table.Print() ? 0 : 1;
}
