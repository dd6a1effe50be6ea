// Starts the real monitor executable ("pellor2 -sm") detached, as the
// control program does, and remembers every process so that a test can end
// them all.
#pragma once

#include <QList>
#include <QString>

#include "control/monitorlauncher.h"

class MonitorProcesses {
public:
    ~MonitorProcesses() { KillAll(); }
    bool Start(const QString& program);
    // SIGKILL to one process; waits until it is gone (a zombie counts as gone).
    void Kill(qint64 pid);
    void KillAll();
    QList<qint64> pids;
};

// A launcher that starts the given executable with "-sm" instead of the
// running program (which, in a test, is the test itself).
class ProcessLauncher : public MonitorLauncher {
public:
    ProcessLauncher(MonitorProcesses* processes, QString program)
        : processes(processes), program(std::move(program))
    {
    }
    bool Launch() override { return processes->Start(program); }

private:
    MonitorProcesses* processes;
    QString program;
};
