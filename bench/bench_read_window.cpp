// CPU time that read windows cost, as a share of their wall time: a monitor
// that scans for hours spends most of it inside read windows, so they must
// sleep while the line is quiet. Runs on a pty; prints one line per kind of
// window and fails when a share reaches 2%.
#include <cstdio>
#include <ctime>
#include <string>
#include <thread>

#include "monitor/win32comport.h"
#include "bench/process_stats.h"
#include "platform/clock.h"
#include "tests/common/pty_line.h"

namespace {

constexpr int kPort = 1;
constexpr int kWindows = 20;
constexpr double kWindowSeconds = 0.1;
constexpr double kLimitPercent = 2.0;

// Runs kWindows read windows; before each, replyAfterMs >= 0 makes a unit
// answer that long into the window. Returns the CPU share in percent.
double Measure(Win32_Comport_v1_0_0& port, PtyLine& line, int replyAfterMs)
{
    char buffer[500];
    double cpu = 0;
    std::int64_t wall = 0;
    for (int i = 0; i < kWindows; ++i) {
        std::thread unit;
        if (replyAfterMs >= 0) {
            unit = std::thread([&line, replyAfterMs] {
                platform::SleepMs(replyAfterMs);
                line.send("RU 01\r*\r08,16\r");
            });
        }
        int received = 0;
        const double cpu0 = bench::ThreadCpuMs();
        const std::int64_t t0 = platform::MonotonicMs();
        port.Read(buffer, sizeof buffer, received);
        wall += platform::MonotonicMs() - t0;
        cpu += bench::ThreadCpuMs() - cpu0;
        if (unit.joinable())
            unit.join();
    }
    return wall > 0 ? 100.0 * cpu / double(wall) : 0.0;
}

} // namespace

int main()
{
    PtyLine line(kPort);
    Win32_Comport_v1_0_0 port;
    if (!line.ok() || !port.Open(kPort)) {
        std::fprintf(stderr, "cannot open a pty as COM%d\n", kPort);
        return 2;
    }
    port.SetReadTime(kWindowSeconds);

    bool within = true;
    const struct {
        const char* name;
        int replyAfterMs;
    } kinds[] = {{"silent line", -1}, {"reply 30 ms into the window", 30}};
    for (const auto& kind : kinds) {
        const double share = Measure(port, line, kind.replyAfterMs);
        std::printf("%-30s %d windows of %.0f ms: CPU %.3f%% of wall time\n", kind.name,
                    kWindows, kWindowSeconds * 1000.0, share);
        within = within && share < kLimitPercent;
    }
    std::printf(within ? "within the %.0f%% limit\n" : "OVER the %.0f%% limit\n", kLimitPercent);
    return within ? 0 : 1;
}
