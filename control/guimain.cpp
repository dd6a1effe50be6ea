// The two role starts of pellor2.

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>

#include <memory>

#include "control/guimain.h"
#include "control/matrixswitcher.h"
#include "common/endonsignals.h"
#include "common/nullcheck.h"
#include "model/namefile/session.h"
#include "monitor/switchmonitor.h"
#include "views/baseswitchview.h"

int StartControlProgram(int argc, char** argv)
{
    auto* app = new QApplication(argc, argv);
    CheckPtr(app, "guimain", 51);
    // Ends the loop without the questions of "E&xit": the teardown below
    // keeps every name.
    EndOnSignals(app, [] {
        // From here on no failed save says its names are saved later.
        BeginNameFileEnd();
        QCoreApplication::quit();
    });
    // Deleted before main returns: every view still open writes its port
    // names as it goes.
    auto* window = new MatrixSwitcher(nullptr, "class MatrixSwitcher", Qt::WindowFlags{});
    CheckPtr(window, "guimain", 52);
    QObject::connect(app, &QApplication::lastWindowClosed, app, &QCoreApplication::quit);
    QTimer::singleShot(0, window, &MatrixSwitcher::Go);
    const int result = app->exec();
    // Nothing asks the user from here on, and nothing is saved later: the
    // names no save could write go to a file of their own, and the next
    // start says so.
    BeginNameFileEnd();
    window->CloseAllOpenViews();
    delete window;
    FinishNameFileEnd(BaseSwitchView::NameFile());
    delete app;
    return result;
}

namespace {

// Platforms that draw windows where no one sees them: the service's and
// the tests' (QT_QPA_PLATFORM=offscreen).
bool WindowsAreUnseen()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

} // namespace

int StartMonitor(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Shows itself. Deleted after the loop, before the application object,
    // so that its ports and server are closed in order.
    const auto monitor = std::make_unique<SwitchMonitor>(nullptr, nullptr, Qt::WindowFlags{});
    // An idle window that no one sees would look like a healthy monitor.
    monitor->EndWhenNotListening(WindowsAreUnseen());
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QCoreApplication::quit);
    // As its Quit button: the window closes, the running scan stops at its
    // next check, and the teardown closes the ports and the clients' links.
    SwitchMonitor* const quitting = monitor.get();
    EndOnSignals(quitting, [quitting] { emit quitting->QuitApplication(); });
    QTimer::singleShot(0, monitor.get(), &SwitchMonitor::Go);
    return app.exec();
}
