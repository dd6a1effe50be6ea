// A port tile's drag on a real X display: Qt's own drag loop (QDrag::exec
// on the xcb platform of a virtual X server) driven by pointer events from
// xdotool, in a line view with a port renamed before. While the drag runs
// a link fails and its box opens inside the drag loop (a view that goes
// with the link ends the drag at once); the button is released while the
// box is up, then the box is answered. The program keeps running, drops what the failure took, and its
// own Ctrl+Q ends it with 0, the renamed port in "config.dat".
//
// This executable runs itself as the control program, with a script armed
// when the program makes its application object; CTest starts the test on a
// virtual X server of its own (tests/common/on_virtual_x.sh).

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <memory>

#include "control/guimain.h"
#include "control/matrixswitcher.h"
#include "control/monitorlink.h"
#include "controltestkit.h"
#include "model/settingshandler.h"
#include "model/virtualswitch.h"
#include "views/baseswitchview.h"
#include "views/lineview.h"
#include "views/viewicon.h"
#include "views/viewwindow.h"

namespace {

const char kScriptedRun[] = "--scripted-drag";
const char kName[] = "Drag Desk";
const char kStalledHost[] = "127.0.0.3";
const char kLostText[] = "The connection to the local Switch Monitor has been lost. Please "
                         "launch the Switch Monitor or reconnect.\n";
const char kRemoteFailedText[] =
    "Unable to connect to host. Please make sure the address is correct and that the host is "
    "running the QNL Switch Monitor";
// What fails during the drag in the scripted run: "local" or "remote".
QByteArray scriptCase;

bool Xdo(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}

// The shown tile of output 1 in the one open line view.
ViewIcon* OutputTile(MatrixSwitcher* window)
{
    if (window->OpenViews().size() != 1)
        return nullptr;
    const BaseSwitchView* view = window->OpenViews().first();
    auto* line = view->findChild<LineView*>();
    if (!view->virtualSwitch() || !line)
        return nullptr;
    const Port* output = view->virtualSwitch()->GetOutputPort(1);
    for (ViewIcon* tile : line->findChildren<ViewIcon*>()) {
        if (tile->port() == output && tile->isVisible())
            return tile;
    }
    return nullptr;
}

bool Exposed(QWidget* widget)
{
    return widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed();
}

// The modal box with this text, once it is on the screen.
QMessageBox* ShownBox(const char* text)
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->text() == QLatin1String(text) && Exposed(box) ? box : nullptr;
}

bool Attempting(MatrixSwitcher* window, const QString& host)
{
    for (const MonitorLink* link : window->findChildren<MonitorLink*>()) {
        if (link->Host() == host && link->GetState() == MonitorLink::State::Connecting)
            return true;
    }
    return false;
}

// A host on port 9901 that takes no new link: its listener's queue is full
// with a link never accepted, so the kernel drops the program's SYN and the
// attempt waits (the SYN is sent again after 1 s, 3 s, ...). Once the
// listener is closed, the next SYN is refused.
class StalledHost {
public:
    ~StalledHost()
    {
        Close();
        if (filler >= 0)
            ::close(filler);
    }
    bool Open()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(9901);
        ::inet_pton(AF_INET, kStalledHost, &address.sin_addr);
        const auto* at = reinterpret_cast<const sockaddr*>(&address);
        const int one = 1;
        listener = ::socket(AF_INET, SOCK_STREAM, 0);
        filler = ::socket(AF_INET, SOCK_STREAM, 0);
        return listener >= 0 && filler >= 0
               && ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one)) == 0
               && ::bind(listener, at, sizeof(address)) == 0 && ::listen(listener, 0) == 0
               && ::connect(filler, at, sizeof(address)) == 0;
    }
    void Close()
    {
        if (listener >= 0)
            ::close(listener);
        listener = -1;
    }

private:
    int listener = -1;
    int filler = -1;
};

// Notes that a mouse button release has reached the program from the X
// server, core or XInput 2 event, whether or not the box lets it through to
// a window: the drag of a view that went ends at once, before the box.
class ReleaseSeen : public QAbstractNativeEventFilter {
public:
    bool seen = false;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const int kind = event->response_type & 0x7f;
        // XI_ButtonRelease is 5 as the core event's number.
        if (kind == XCB_BUTTON_RELEASE
            || (kind == XCB_GE_GENERIC
                && reinterpret_cast<const xcb_ge_generic_event_t*>(event)->event_type
                       == XCB_BUTTON_RELEASE))
            seen = true;
        return false;
    }
};

enum class Stage {
    AwaitLink,
    AwaitView,
    AwaitRename,
    AwaitAttempt,
    Press,
    AwaitDrag,
    AwaitBox,
    AwaitRelease,
    AwaitAftermath,
    AwaitActive,
    Quitting,
};

struct Script {
    Stage stage = Stage::AwaitLink;
    QDeadlineTimer deadline{40000};
    FakeMonitor* monitor = nullptr;
    StalledHost stalled;
    ReleaseSeen release;
    QPoint start;
    int moves = 0;
};

void Fail(const char* what, Stage stage)
{
    std::fprintf(stderr, "scripted drag: %s (stage %d)\n", what, int(stage));
    qApp->exit(3);
}

void Step(Script& s)
{
    const bool remote = scriptCase == "remote";
    MatrixSwitcher* window = MainWindow();
    if (s.deadline.hasExpired()) {
        Fail("timed out", s.stage);
        s.deadline = QDeadlineTimer::Forever;
        return;
    }
    if (!window)
        return;
    switch (s.stage) {
    case Stage::AwaitLink:
        if (s.monitor->Connected() != 1)
            return;
        s.monitor->Send(DescriptionLine(1, 1));
        s.stage = Stage::AwaitView;
        return;
    case Stage::AwaitView: {
        if (!OutputTile(window) || !Exposed(window))
            return;
        // Renamed as a user does, the dialog confirmed.
        AnswerNextModal("QInputDialog", [](QWidget* dialog) {
            static_cast<QInputDialog*>(dialog)->setTextValue(QLatin1String(kName));
            static_cast<QInputDialog*>(dialog)->accept();
        });
        ViewWindow* frame = window->OpenViews().first()->viewWindow();
        QTimer::singleShot(0, frame, [frame] { frame->handleRenameOutput(2); });
        s.stage = Stage::AwaitRename;
        return;
    }
    case Stage::AwaitRename:
        if (QApplication::activeModalWidget()
            || window->OpenViews().first()->virtualSwitch()->GetOutputPort(2)->GetName()
                   != QLatin1String(kName))
            return;
        s.stage = Stage::Press;
        if (remote) {
            if (!s.stalled.Open())
                return Fail("no stalled host", s.stage);
            AnswerAddress(QLatin1String(kStalledHost));
            QTimer::singleShot(0, window, &MatrixSwitcher::slot_OpenNewConnection);
            s.stage = Stage::AwaitAttempt;
        }
        return;
    case Stage::AwaitAttempt:
        if (QApplication::activeModalWidget() || !Attempting(window, QLatin1String(kStalledHost)))
            return;
        s.stage = Stage::Press;
        return;
    case Stage::Press: {
        ViewIcon* tile = OutputTile(window);
        s.start = tile->mapToGlobal(tile->rect().center());
        if (!Xdo({QStringLiteral("mousemove"), QString::number(s.start.x()),
                  QString::number(s.start.y()), QStringLiteral("mousedown"), QStringLiteral("1")}))
            return Fail("xdotool failed", s.stage);
        s.stage = Stage::AwaitDrag;
        return;
    }
    case Stage::AwaitDrag:
        if (!ViewIcon::dragRunning()) {
            // Moves with the button held, until the tile starts its drag.
            ++s.moves;
            Xdo({QStringLiteral("mousemove"), QString::number(s.start.x() + 3 * (s.moves % 8)),
                 QString::number(s.start.y() + 2 * (s.moves % 8))});
            return;
        }
        if (remote)
            s.stalled.Close();
        else
            s.monitor->ResetClients();
        s.stage = Stage::AwaitBox;
        return;
    case Stage::AwaitBox:
        if (!ShownBox(remote ? kRemoteFailedText : kLostText))
            return;
        if (!ViewIcon::dragRunning())
            return Fail("the drag ended before the box opened", s.stage);
        qApp->installNativeEventFilter(&s.release);
        if (!Xdo({QStringLiteral("mouseup"), QStringLiteral("1")}))
            return Fail("xdotool failed", s.stage);
        s.stage = Stage::AwaitRelease;
        return;
    case Stage::AwaitRelease: {
        QMessageBox* box = ShownBox(remote ? kRemoteFailedText : kLostText);
        if (!box)
            return Fail("the box went before the release", s.stage);
        if (!s.release.seen)
            return;
        qApp->removeNativeEventFilter(&s.release);
        box->button(QMessageBox::Ok)->click();
        s.stage = Stage::AwaitAftermath;
        return;
    }
    case Stage::AwaitAftermath: {
        if (QApplication::activeModalWidget() || ViewIcon::dragRunning())
            return;
        QFile names(QStringLiteral("config.dat"));
        const bool named = names.open(QIODevice::ReadOnly) && names.readAll().contains(kName);
        const bool settled = remote ? window->RemoteHosts().isEmpty() && window->OpenViews().size() == 1
                                    : window->OpenViews().isEmpty() && named;
        if (!settled)
            return;
        window->activateWindow();
        s.stage = Stage::AwaitActive;
        return;
    }
    case Stage::AwaitActive:
        if (QApplication::activeWindow() != window)
            return;
        if (!Xdo({QStringLiteral("key"), QStringLiteral("ctrl+q")}))
            return Fail("xdotool failed", s.stage);
        s.stage = Stage::Quitting;
        return;
    case Stage::Quitting:
        return;
    }
}

// Armed when the program makes its application object; the first zero
// timer runs before the program's own call of Go.
void ArmScript()
{
    if (scriptCase.isEmpty())
        return;
    QTimer::singleShot(0, qApp, [] {
        ControlOptions().SetGuiRunTimes(1);
        ControlOptions().SetRemoteOnly(false);
        ControlOptions().SetDefaultViews({2});
        auto script = std::make_shared<Script>();
        script->monitor = new FakeMonitor;
        script->monitor->setParent(qApp);
        if (!script->monitor->Listen())
            return Fail("no port 9901", script->stage);
        auto* step = new QTimer(qApp);
        QObject::connect(step, &QTimer::timeout, qApp, [script] { Step(*script); });
        step->start(20);
    });
}
Q_COREAPP_STARTUP_FUNCTION(ArmScript)

} // namespace

class TestX11Drag : public QObject {
    Q_OBJECT
private slots:
    void linkFailsDuringDrag_data();
    void linkFailsDuringDrag();
};

void TestX11Drag::linkFailsDuringDrag_data()
{
    QTest::addColumn<QString>("failure");
    QTest::newRow("local link reset") << "local";
    QTest::newRow("remote attempt refused") << "remote";
}

void TestX11Drag::linkFailsDuringDrag()
{
    QFETCH(QString, failure);
    QCOMPARE(QGuiApplication::platformName(), QLatin1String("xcb"));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
             "xdotool is missing (tools/install-deps.sh installs it)");
    ControlEnvironment env;
    QProcess program;
    program.setWorkingDirectory(env.WorkDir());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QCoreApplication::applicationFilePath(), {QLatin1String(kScriptedRun), failure});
    QVERIFY(program.waitForFinished(50000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(env.NameFile().contains(kName));
}

int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], kScriptedRun) == 0) {
        scriptCase = argv[2];
        return StartControlProgram(argc, argv);
    }
    QApplication app(argc, argv);
    TestX11Drag test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_x11_drag.moc"
