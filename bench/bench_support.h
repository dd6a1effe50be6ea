// What the monitor's benchmarks share: their environment, quiet debug
// output, the server's start, percentiles and the set-up failure exit.
#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

class QTemporaryDir;
class SwitchMonitor;

namespace bench {

// Offscreen unless told otherwise, options in the given folder (no timed
// scan disturbs a measurement), COM ports that lead nowhere until a bench
// points one at an emulated line.
void IsolateMonitorEnvironment(const QTemporaryDir& options);
// Drops the debug output (the terminal copy of every broadcast) and prints
// the rest.
void DropDebugOutput(QtMsgType type, const QMessageLogContext& context, const QString& text);
// StartServer, as at start-up. Tests of other checkouts may hold the port
// for a while: waits for it rather than fail; false when it stays taken.
bool StartServerWaiting(SwitchMonitor& monitor);
double Percentile(std::vector<double> values, double p);
// Prints the failed step; returns the set-up failure exit code.
int Fail(const char* what, const QString& detail = QString());

} // namespace bench
