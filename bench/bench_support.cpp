/*
 * Helpers shared by the monitor benchmarks. Environment changes are made before a SwitchMonitor
 * exists, so the monitor reads its options and COM ports from places that lead nowhere. Debug
 * messages are filtered by a Qt message handler. The server start is retried once a second. A
 * nearest-rank percentile works on a sorted copy. Set-up failures map to exit code 2.
 */
#include "bench_support.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>

#include "monitor/switchmonitor.h"

namespace bench {

namespace {
constexpr int kPortWaitS = 180;
} // namespace

void IsolateMonitorEnvironment(const QTemporaryDir& options)
{
    // The offscreen platform is set only when the variable is empty, so a caller's own platform
    // wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QDir(options.path()).absolutePath().toLocal8Bit());
    // Each port from 1 to kComPorts gets a dead path, e.g. COM2 becomes /nonexistent/com2.
    for (int n = 1; n <= SwitchMonitor::kComPorts; ++n)
        qputenv(qPrintable(QStringLiteral("COM%1").arg(n)),
                QByteArrayLiteral("/nonexistent/com") + QByteArray::number(n));
}

void DropDebugOutput(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(text));
}

bool StartServerWaiting(SwitchMonitor& monitor)
{
    // Gives up after 181 failed starts and 180 one-second sleeps. The first failure, tries = 0,
    // prints the notice, and the failure at tries = kPortWaitS returns false without sleeping
    // again.
    for (int tries = 0; !monitor.StartServer(); ++tries) {
        if (tries == 0)
            std::printf("port 9901 is taken; waiting up to %d s ...\n", kPortWaitS);
        if (tries >= kPortWaitS)
            return false;
        QThread::sleep(1);
    }
    return true;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Rounds to the nearest rank, e.g. p = 0.95 over 200 values gives 0.95 × 199 + 0.5 = 189.55,
    // so index 189. The min keeps a p above 1 in range.
    const size_t i = std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5));
    return values[i];
}

int Fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "bench set-up failed: %s %s\n", what, qPrintable(detail));
    return 2;
}

} // namespace bench
