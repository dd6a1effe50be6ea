/*
 * The scans, refreshes, removals and timer restarts here change nothing; RefreshSwitch reports
 * failure.
 */
#include "monitor/switchmonitor.h"

// Placeholder bodies until the scans land.
void SwitchMonitor::FullScan() {}
void SwitchMonitor::KnownSwitchScan() {}
void SwitchMonitor::ScanPorts(bool) {}
bool SwitchMonitor::RefreshSwitch(int, int) { return false; }
void SwitchMonitor::ClassifyVersion(SwitchState*) {}
void SwitchMonitor::RemoveSwitch(int, int) {}
void SwitchMonitor::ProcessPendingEvents() {}
// Closing a port goes through CloseComport, whose result is dropped.
void SwitchMonitor::ClosePort(int comPort) { CloseComport(comPort); }
void SwitchMonitor::RestartFullScanTimer() {}
void SwitchMonitor::RestartKnownScanTimer() {}
