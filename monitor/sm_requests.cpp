#include "monitor/switchmonitor.h"

// Placeholder body until request handling lands.
void SwitchMonitor::ProcessClientMessage(SmClientConnection*, const QString&) {}
