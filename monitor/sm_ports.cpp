/*
 * Each port operation leaves the port alone: probe, acquire, open and write report failure, close
 * reports success, and read returns empty text.
 */
#include "monitor/switchmonitor.h"

// Placeholder bodies until the port handling lands.
bool SwitchMonitor::ProbePort(int) { return false; }
bool SwitchMonitor::AcquirePort(int) { return false; }
bool SwitchMonitor::OpenComport(int) { return false; }
bool SwitchMonitor::CloseComport(int) { return true; }
bool SwitchMonitor::WritePort(int, const QString&, bool) { return false; }
QString SwitchMonitor::ReadPort(int) { return {}; }
