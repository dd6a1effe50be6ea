/*
 * Starts detached monitor processes, records their pids, and ends them with SIGKILL, waiting until
 * each has left or become a zombie.
 */
#include "monitorprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <sys/types.h>

namespace {

bool Alive(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return false;
    // Detached children are reaped by whoever adopted them; until then the
    // zombie still answers kill(pid, 0).
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    // The state letter sits two bytes after the last ')', since the command name in parentheses
    // may itself hold ')'; no ')' counts as alive.
    return close < 0 || text.mid(close + 2, 1) != "Z";
}

} // namespace

bool MonitorProcesses::Start(const QString& program)
{
    qint64 pid = 0;
    if (!QProcess::startDetached(program, QStringList{QStringLiteral("-sm")}, QDir::currentPath(),
                                 &pid))
        return false;
    pids.append(pid);
    return true;
}

void MonitorProcesses::Kill(qint64 pid)
{
    ::kill(pid_t(pid), SIGKILL);
    QDeadlineTimer deadline(10000);
    while (Alive(pid) && !deadline.hasExpired())
        QThread::msleep(10);
    // The pid is dropped even if the 10 s wait ran out.
    pids.removeAll(pid);
}

void MonitorProcesses::KillAll()
{
    // A copy, as Kill removes entries from pids.
    const QList<qint64> all = pids;
    for (qint64 pid : all)
        Kill(pid);
}
