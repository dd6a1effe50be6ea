// Entry of pellor2: "-sm" as the very first argument starts the switch
// monitor, anything else the control program.

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

#include "monitor/switchmonitor.h"

int StartControlProgram(int argc, char** argv);
int StartMonitor(int argc, char** argv);

int main(int argc, char** argv)
{
    // Decided before the toolkit sees the command line: only the first
    // argument counts, and only exactly "-sm".
    if (argc >= 2 && std::strcmp(argv[1], "-sm") == 0)
        return StartMonitor(argc, argv);
    return StartControlProgram(argc, argv);
}

int StartControlProgram(int, char**)
{
    std::fputs("pellor2: the control program is not part of this build; start the monitor "
               "with -sm\n",
               stderr);
    return 1;
}

int StartMonitor(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Shows itself. Deleted after the loop, before the application object,
    // so that its ports and server are closed in order.
    const auto monitor = std::make_unique<SwitchMonitor>(nullptr, nullptr, Qt::WindowFlags{});
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    QTimer::singleShot(0, monitor.get(), &SwitchMonitor::Go);
    return app.exec();
}
