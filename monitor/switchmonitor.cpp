#include "monitor/switchmonitor.h"

#include <QCloseEvent>
#include <QTimer>

// Placeholder bodies until construction, start-up and the window commands land.
SwitchMonitor::SwitchMonitor(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : SmGui(parent, name, flags)
{
    fullScanTimer = new QTimer(this);
    knownScanTimer = new QTimer(this);
    CreatePortTables();
}

SwitchMonitor::~SwitchMonitor()
{
    DeletePortTables();
}

SwitchState* SwitchMonitor::Record(int comPort, int unit) const
{
    if (comPort < 1 || comPort > kComPorts || unit < 1 || unit > kUnits)
        return nullptr;
    return switchTable[comPort - 1][unit - 1];
}

void SwitchMonitor::Go() {}
void SwitchMonitor::StartServerAndScan() {}
void SwitchMonitor::RunConfig() {}
void SwitchMonitor::ShowManual() {}
void SwitchMonitor::openMatrixViewer(QListWidgetItem*) {}
void SwitchMonitor::LaunchControlProgram() {}
void SwitchMonitor::closeEvent(QCloseEvent* event)
{
    quitting = true;
    event->accept();
}
