// The monitor's fan-out against the floor: one in-process monitor (this
// program's main thread) knows 15 units of 8 x 8 on one emulated line; 200,
// then 1,000 clients on loopback (a second thread) are connected to it and
// as many to a minimal broadcaster (min_broadcaster, a process of its own
// that writes the same burst with one write per client). Requests go to the
// two in turn, each as soon as every client holds the last burst; each is
// timed from the sender's 03 to the last client holding all 15 lines, and
// for the sender itself from its request to its last line. Then, with the
// 1,000 clients, requests go to the monitor alone while its refresh scans
// of the 15 units run back to back. Prints the table; exits 1 when a bound
// is missed, 2 when the set-up fails.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include "bench_support.h"
#include "client_swarm.h"
#include "emulator_control.h"
#include "model/msgbuilders.h"
#include "model/msglines.h"
#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "monitor/switchmonitor.h"
#include "report_table.h"

namespace {

constexpr int kUnits = 15;
constexpr int kUnitSide = 8;
constexpr int kFloorPort = 9902;
const size_t kClientCounts[] = {200, 1000};
// Per client count and server; the two take turns request by request, so
// that a change of load on the machine meets both alike.
constexpr int kRequests = 60;
// While the scans run: a scan is about a minute of serial steps, and a
// request waits for the step under way before it is read, so these meet
// every part of a scan.
constexpr int kScanRequests = 30;
constexpr double kMaxRatio = 1.3;
// The sender's 03 and its lines are two writes: sent at once, the second
// follows the first by far less than a delayed acknowledgement (40 ms).
constexpr double kRequesterGapMs = 20;

// The monitor with the table filled as a scan of the emulated line would
// leave it, without the scan's minute of serial traffic.
class BenchMonitor : public SwitchMonitor {
public:
    void KnowUnits()
    {
        maxComport = 1;
        for (int unit = 1; unit <= kUnits; ++unit) {
            auto* record = new SwitchState(1, unit);
            record->SetSize(kUnitSide, kUnitSide);
            record->SetKVMSwitching(TriState::Yes);
            record->SetAudioSwitching(TriState::Yes);
            record->SetInputVolumeControl(TriState::Yes);
            record->SetOutputVolumeControl(TriState::Yes);
            record->SetInputMuting(TriState::Yes);
            record->SetOutputMuting(TriState::Yes);
            for (int n = 1; n <= kUnitSide; ++n) {
                record->SetKVMConnection(n, quint8(n));
                record->SetAudioConnection(n, quint8(n));
                record->SetInputVolume(n, 128);
                record->SetOutputVolume(n, 128);
            }
            record->SetVersionString(QStringLiteral("EMU-SWITCH V1.00\r"));
            switchTable[0][unit - 1] = record;
        }
    }
    // Refresh scans of the known units back to back, from now on; the
    // first starts at once. Call on the monitor's thread.
    void RunRefreshScans()
    {
        knownScanFrequency = 1;
        KnownSwitchScan();
    }
    // The scan under way returns at its next step; no further one starts.
    void StopScans()
    {
        knownScanFrequency = 0;
        RestartKnownScanTimer();
        quitting = true;
    }
    // The bytes of one burst as the monitor sends them now.
    QByteArray Burst() const
    {
        QByteArray bytes;
        for (int unit = 1; unit <= kUnits; ++unit)
            bytes += MsgLineToBytes(BuildMsg01(SwitchStateToText(*Record(1, unit))));
        return bytes;
    }
};

using bench::Fail;
using bench::Percentile;

// Every client costs three descriptors in this process (its own sockets to
// the monitor and to the broadcaster, and the monitor's end); the soft
// limit often stops at 1024.
bool RaiseDescriptorLimit(rlim_t needed)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    if (limit.rlim_cur >= needed)
        return true;
    limit.rlim_cur = std::min(limit.rlim_max, std::max(needed, limit.rlim_cur));
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur >= needed;
}

// One server's requests: fan-out, the sender's own time, and the part of
// it from its 03 to its last line.
struct Times {
    std::vector<double> fanOutMs;
    std::vector<double> requesterMs;
    std::vector<double> requesterGapMs;
    std::vector<double> roundTripMs;
    void Add(const bench::RequestTimes& t)
    {
        fanOutMs.push_back(t.fanOutMs);
        requesterMs.push_back(t.requesterMs);
        requesterGapMs.push_back(t.requesterMs - t.roundTripMs);
        roundTripMs.push_back(t.roundTripMs);
    }
};

struct Sample {
    size_t clients = 0;
    Times monitor;
    Times floor;
};

double Max(const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

std::string Count(size_t clients)
{
    return clients == 1000 ? "1,000" : std::to_string(clients);
}

// Median, 95th percentile and maximum of the fan-out, the sender's own
// median and maximum, and its largest wait from 03 to its last line.
void AddRows(bench::ReportTable& table, const std::string& what, const Times& t)
{
    table.Add({what + ", median", Percentile(t.fanOutMs, 0.5), 0, "ms", 0, true});
    table.Add({what + ", 95th percentile", Percentile(t.fanOutMs, 0.95), 0, "ms", 0, true});
    table.Add({what + ", maximum", Max(t.fanOutMs), 0, "ms", 0, true});
    table.Add({"    sender: 10 to its last 01, median", Percentile(t.requesterMs, 0.5), 0, "ms", 0,
               true});
    table.Add({"    sender: 10 to its last 01, maximum", Max(t.requesterMs), 0, "ms", 0, true});
    table.Add({"    sender: 03 to its last 01, maximum", Max(t.requesterGapMs), kRequesterGapMs,
               "ms", 1.0});
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir options;
    bench::IsolateMonitorEnvironment(options);
    const size_t most = *std::max_element(std::begin(kClientCounts), std::end(kClientCounts));
    if (!RaiseDescriptorLimit(rlim_t(3 * most + 256)))
        return Fail("descriptors", QStringLiteral("the limit on open files is below %1")
                                       .arg(3 * most + 256));

    QApplication app(argc, argv);
    qInstallMessageHandler(bench::DropDebugOutput);
    const double benchStart = bench::NowMs();

    SwitchEmulator line;
    if (!line.start(QStringLiteral(EMULATOR_PATH)))
        return Fail("emulator", line.lastError());
    for (int unit = 1; unit <= kUnits; ++unit)
        if (!line.addUnit(unit, kUnitSide, kUnitSide))
            return Fail("unit", line.lastError());
    qputenv("COM1", line.ptyPath().toLocal8Bit());

    BenchMonitor monitor;
    monitor.KnowUnits();
    app.processEvents();
    if (!bench::StartServerWaiting(monitor))
        return Fail("server", QStringLiteral("port 9901 stays taken"));

    const QByteArray burst = monitor.Burst();
    QTemporaryDir work;
    const QString burstFile = work.filePath(QStringLiteral("burst"));
    QFile file(burstFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(burst) != burst.size())
        return Fail("burst file", burstFile);
    file.close();
    QProcess floor;
    floor.start(QStringLiteral(MIN_BROADCASTER_PATH),
                {QString::number(kFloorPort), burstFile});
    if (!floor.waitForReadyRead(5000) || !floor.readLine().startsWith("ready"))
        return Fail("minimal broadcaster", floor.readAllStandardError());

    std::printf("fan-out of %lld bytes (%d lines) to %zu, then %zu clients, %d requests "
                "each ...\n",
                qint64(burst.size()), kUnits, kClientCounts[0], most, kRequests);
    std::fflush(stdout);
    std::vector<Sample> samples;
    Times scanning;
    std::string error;
    std::thread driver([&] {
        bench::ClientSwarm toMonitor(SwitchMonitor::GetServerPort());
        bench::ClientSwarm toFloor(kFloorPort);
        // Each request as soon as every client holds the last burst.
        toMonitor.SetGapMs(0);
        toFloor.SetGapMs(0);
        int r = 0;
        // Every request moves an output of the next unit, so every burst
        // carries a change.
        auto next = [&r] {
            const std::string line = bench::RequestLine(1, 1 + r % kUnits, 1 + r % kUnitSide,
                                                        1 + (r / kUnits) % kUnitSide);
            ++r;
            return line;
        };
        for (size_t clients : kClientCounts) {
            if (!toMonitor.Grow(clients, kUnits, error) || !toFloor.Grow(clients, kUnits, error))
                break;
            Sample sample;
            sample.clients = clients;
            for (int i = 0; i < kRequests && error.empty(); ++i) {
                const std::string request = next();
                bench::RequestTimes times;
                if (!toMonitor.Request(request, kUnits, times, error))
                    break;
                sample.monitor.Add(times);
                if (!toFloor.Request(request, kUnits, times, error))
                    break;
                sample.floor.Add(times);
            }
            if (!error.empty())
                break;
            samples.push_back(sample);
            std::printf("  %zu clients done\n", clients);
            std::fflush(stdout);
        }
        if (error.empty()) {
            QMetaObject::invokeMethod(&monitor, [&] { monitor.RunRefreshScans(); },
                                      Qt::QueuedConnection);
            for (int i = 0; i < kScanRequests && error.empty(); ++i) {
                bench::RequestTimes times;
                if (toMonitor.Request(next(), kUnits, times, error))
                    scanning.Add(times);
            }
            std::printf("  %zu clients with scans running done\n", most);
            std::fflush(stdout);
        }
        QMetaObject::invokeMethod(
            &app,
            [&] {
                monitor.StopScans();
                QCoreApplication::quit();
            },
            Qt::QueuedConnection);
    });
    app.exec();
    driver.join();
    floor.kill();
    floor.waitForFinished();
    if (!error.empty())
        return Fail("clients", QString::fromStdString(error));

    bench::ReportTable table;
    for (const Sample& s : samples) {
        const std::string n = Count(s.clients);
        // The floor's own figure bounds the monitor's: both are read by the
        // same clients in the same minute.
        table.Add({"fan-out to " + n + " clients, median", Percentile(s.monitor.fanOutMs, 0.5),
                   Percentile(s.floor.fanOutMs, 0.5), "ms", kMaxRatio});
        AddRows(table, "  monitor", s.monitor);
        AddRows(table, "  minimal broadcaster", s.floor);
    }
    if (!scanning.fanOutMs.empty()) {
        AddRows(table, "fan-out, scans running", scanning);
        table.Add({"    sender: 10 to its 03, median", Percentile(scanning.roundTripMs, 0.5), 0,
                   "ms", 0, true});
        table.Add({"    sender: 10 to its 03, maximum", Max(scanning.roundTripMs), 0, "ms", 0,
                   true});
    }
    table.Note(QStringLiteral("in-process SwitchMonitor on the main thread, 15 units of 8 x 8 "
                              "on one emulated line; one burst is %1 bytes; the minimal "
                              "broadcaster (epoll, one write of the same bytes per client) "
                              "runs as a process of its own; the same client thread reads "
                              "both, requests alternate between them")
                   .arg(burst.size())
                   .toStdString());
    table.Note("fan-out: from the sender's 03 to the last client holding all 15 lines; "
               "the bound is the minimal broadcaster's median times 1.3");
    table.Note("sender: client 0, from its request to its last line; its 03 and its "
               "lines come as two writes, which must not wait for its acknowledgement of "
               "the first (a delayed acknowledgement is 40 ms or more)");
    table.Note(QStringLiteral("scans running: %1 requests to the monitor alone while refresh "
                              "scans of the 15 units run back to back; a request waits for "
                              "the scan's serial step under way before it is read")
                   .arg(kScanRequests)
                   .toStdString());
    table.Note("debug output of the broadcasts is formatted but dropped (no terminal cost)");
    table.Note(QStringLiteral("bench run %1 s")
                   .arg((bench::NowMs() - benchStart) / 1000.0, 0, 'f', 0)
                   .toStdString());
    return table.Print() ? 0 : 1;
}
