// The monitor's fan-out against the floor: one in-process monitor (this
// program's main thread) knows 15 units of 8 x 8 on one emulated line; 200,
// then 1,000 clients on loopback (a second thread) are connected to it and
// as many to a minimal broadcaster (min_broadcaster, a process of its own
// that writes the same burst with one write per client). Requests go to the
// two in turn; each is timed from the sender's 03 to the last client
// holding all 15 lines. Prints the table; exits 1 when a bound is missed, 2
// when the set-up fails.
#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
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
// Longer than the system's shortest delayed acknowledgement (40 ms): a
// client that sent soon after it last received delays its ACK of the 03,
// and the server's Nagle rule then holds that client's burst until the ACK
// comes, which measures the timer, not the fan-out.
constexpr int kGapMs = 60;
constexpr double kMaxRatio = 1.3;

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

struct Sample {
    size_t clients = 0;
    std::vector<double> monitorMs;
    std::vector<double> floorMs;
};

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
    std::string error;
    std::thread driver([&] {
        bench::ClientSwarm toMonitor(SwitchMonitor::GetServerPort());
        bench::ClientSwarm toFloor(kFloorPort);
        toMonitor.SetGapMs(kGapMs);
        toFloor.SetGapMs(kGapMs);
        int r = 0;
        for (size_t clients : kClientCounts) {
            if (!toMonitor.Grow(clients, kUnits, error) || !toFloor.Grow(clients, kUnits, error))
                break;
            Sample sample;
            sample.clients = clients;
            for (int i = 0; i < kRequests && error.empty(); ++i, ++r) {
                // Every request moves an output of the next unit, so every
                // burst carries a change.
                const std::string request =
                    bench::RequestLine(1, 1 + r % kUnits, 1 + r % kUnitSide,
                                       1 + (r / kUnits) % kUnitSide);
                double roundTripMs = 0;
                double fanOutMs = 0;
                if (!toMonitor.Request(request, kUnits, roundTripMs, fanOutMs, error))
                    break;
                sample.monitorMs.push_back(fanOutMs);
                if (!toFloor.Request(request, kUnits, roundTripMs, fanOutMs, error))
                    break;
                sample.floorMs.push_back(fanOutMs);
            }
            if (!error.empty())
                break;
            samples.push_back(sample);
            std::printf("  %zu clients done\n", clients);
            std::fflush(stdout);
        }
        QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    app.exec();
    driver.join();
    floor.kill();
    floor.waitForFinished();
    if (!error.empty())
        return Fail("clients", QString::fromStdString(error));

    bench::ReportTable table;
    for (const Sample& s : samples) {
        const std::string n = s.clients == 1000 ? "1,000" : std::to_string(s.clients);
        // The floor's own figure bounds the monitor's: both are read by the
        // same clients in the same minute.
        table.Add({"fan-out to " + n + " clients, median", Percentile(s.monitorMs, 0.5),
                   Percentile(s.floorMs, 0.5), "ms", kMaxRatio});
        table.Add({"fan-out to " + n + " clients, 95th percentile",
                   Percentile(s.monitorMs, 0.95), 0, "ms", 0, true});
        table.Add({"  minimal broadcaster, median", Percentile(s.floorMs, 0.5), 0, "ms", 0,
                   true});
        table.Add({"  minimal broadcaster, 95th percentile", Percentile(s.floorMs, 0.95), 0,
                   "ms", 0, true});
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
    table.Note("debug output of the broadcasts is formatted but dropped (no terminal cost)");
    table.Note(QStringLiteral("bench run %1 s")
                   .arg((bench::NowMs() - benchStart) / 1000.0, 0, 'f', 0)
                   .toStdString());
    return table.Print() ? 0 : 1;
}
