// The two role starts of pellor2.

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "control/guimain.h"
#include "monitor/switchmonitor.h"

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
