/*
 * Implements the launcher's start: runs this same executable again with "-sm", detached, in the
 * current working directory.
 */
#include "control/monitorlauncher.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStringList>

MonitorLauncher::~MonitorLauncher() = default;

bool MonitorLauncher::Launch()
{
    return QProcess::startDetached(QCoreApplication::applicationFilePath(),
                                   QStringList{QStringLiteral("-sm")}, QDir::currentPath());
}
