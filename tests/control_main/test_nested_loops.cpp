// A view goes while a nested event loop runs inside its own code: a dialog
// or box opened from one of its menus or its toolbar, or the event pump of
// a matrix connect action. The local link resets, or the monitor reports
// the unit removed, while that loop runs. The widget whose handler started
// it (the tile, the matrix, the button) outlives the loop and Qt's handler
// around it; the view goes afterwards, writes its port names and sends
// nothing once it is gone. The menus are answered with the keyboard, so
// that Qt's own key handler is on the stack as it is for a user.
// A toolbar click whose work is still queued when its view goes (in a
// nested loop) opens nothing and sends nothing, and the view that went
// takes no more descriptions from the monitor.

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/ioctl.h>

#include <chrono>
#include <functional>
#include <thread>

#include "common/nestedloop.h"
#include "control/matrixswitcher.h"
#include "control/monitorlink.h"
#include "controltestkit.h"
#include "model/namefile/session.h"
#include "model/msgbuilders.h"
#include "model/virtualswitch.h"
#include "views/baseswitchview.h"
#include "views/lineview.h"
#include "views/matrixlayout.h"
#include "views/matrixview.h"
#include "views/viewicon.h"
#include "views/viewtoolbar.h"
#include "views/viewtype.h"
#include "views/viewwindow.h"

namespace {

const QString kLocal = QStringLiteral("127.0.0.1");
const char kLostText[] = "The connection to the local Switch Monitor has been lost. Please "
                         "launch the Switch Monitor or reconnect.\n";

QTcpSocket* LocalSocket(MatrixSwitcher* window)
{
    for (MonitorLink* link : window->findChildren<MonitorLink*>()) {
        if (link->Host() == kLocal && link->GetState() != MonitorLink::State::Ended)
            return link->Socket();
    }
    return nullptr;
}

// Blocks, without running any event, until the kernel holds bytes for the
// socket: the next event loop, and no earlier one, reads them.
bool WaitForKernelBytes(QTcpSocket* socket)
{
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        int pending = 0;
        if (::ioctl(int(socket->socketDescriptor()), FIONREAD, &pending) == 0 && pending > 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

QAction* ItemOf(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

// A user's click of one button on a widget, press and release.
void Click(QWidget* widget, const QPoint& at, Qt::MouseButton button)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), button,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QApplication::sendEvent(widget, &release);
}

// Answers what opens, each from a timer of its own so that the nested loops
// an answer opens go on being watched: the menu along `path` with the keys
// (the failure first when `failInMenu`), the dialog or box under test with
// the failure, the lost-link box with its default button.
class Script : public QObject {
public:
    QStringList path;
    bool failInMenu = false;
    // When set, the target box is closed once the failure is made and this
    // says so.
    std::function<bool()> closeTarget;
    std::function<bool(QWidget*)> isTarget;
    std::function<void()> fail;

    bool failed = false;
    int lostBoxes = 0;
    QStringList problems;

    Script()
    {
        connect(&timer, &QTimer::timeout, this, &Script::poll);
        timer.start(10);
    }

private:
    void poll()
    {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            if (menu != handledMenu) {
                handledMenu = menu;
                QTimer::singleShot(0, this, [this, m = QPointer<QMenu>(menu)] { choose(m); });
            }
            return;
        }
        QWidget* modal = QApplication::activeModalWidget();
        if (failed && closeTarget && modal && modal->isVisible() && isTarget(modal) && closeTarget()) {
            auto* target = qobject_cast<QMessageBox*>(modal);
            if (target && target != closedTarget) {
                closedTarget = target;
                QTimer::singleShot(0, target, [target] { target->done(QMessageBox::Ok); });
            }
            return;
        }
        if (!modal || !modal->isVisible() || modal == handledModal)
            return;
        handledModal = modal;
        auto* box = qobject_cast<QMessageBox*>(modal);
        if (box && box->text() == QLatin1String(kLostText)) {
            ++lostBoxes;
            QTimer::singleShot(0, box, [box] { box->defaultButton()->click(); });
        } else if (!failed && isTarget(modal)) {
            QTimer::singleShot(0, this, [this] { failNow(); });
        } else {
            problems << QStringLiteral("unexpected %1").arg(modal->metaObject()->className());
        }
    }

    void failNow()
    {
        failed = true;
        fail();
    }

    // Down the path with the keys; Return on the last item.
    void choose(QPointer<QMenu> menu)
    {
        for (qsizetype i = 0; menu && i < path.size(); ++i) {
            QAction* item = ItemOf(menu, path.at(i));
            if (!item) {
                problems << QStringLiteral("no item %1").arg(path.at(i));
                menu->close();
                return;
            }
            menu->setActiveAction(item);
            if (i + 1 < path.size()) {
                QTest::keyClick(menu, Qt::Key_Right);
                menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                handledMenu = menu;
                continue;
            }
            if (failInMenu)
                failNow();
            QTest::keyClick(menu, Qt::Key_Return);
        }
    }

    QTimer timer;
    QPointer<QMenu> handledMenu;
    QPointer<QWidget> handledModal;
    QPointer<QMessageBox> closedTarget;
};

} // namespace

class TestNestedLoops : public QObject {
    Q_OBJECT
private slots:
    void viewGoesWhileItsLoopRuns_data();
    void viewGoesWhileItsLoopRuns();
    void queuedClickOfViewThatWent_data();
    void queuedClickOfViewThatWent();
    void viewsGoWhileNameFileBoxIsOpen_data();
    void viewsGoWhileNameFileBoxIsOpen();
};

void TestNestedLoops::viewGoesWhileItsLoopRuns_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("removed");
    for (const char* way : {"line rename", "matrix rename", "line connect to all",
                            "matrix connect pump", "toolbar memory dialog"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, link reset").arg(way))) << way << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, unit removed").arg(way))) << way << true;
    }
}

void TestNestedLoops::viewGoesWhileItsLoopRuns()
{
    QFETCH(QString, way);
    QFETCH(bool, removed);
    LinkedWindow linked;
    QVERIFY(linked.Start({1, 2}, false));
    linked.local.Send(DescriptionLine(1, 1));
    MatrixSwitcher* window = linked.window.get();
    QTRY_COMPARE(window->OpenViews().size(), 2);
    for (BaseSwitchView* view : window->OpenViews())
        QTRY_VERIFY(view->virtualSwitch() && view->isVisible());

    const bool line = way.startsWith(QLatin1String("line"));
    QPointer<BaseSwitchView> view =
        FindView(window, kLocal, line ? LineViewType : MatrixViewType);
    QVERIFY(view->virtualSwitch()->SetOutputPortName(2, QStringLiteral("Lost Desk")));
    CommonView* shown = view->viewWindow()->view();
    QTcpSocket* socket = LocalSocket(window);
    QVERIFY(socket);
    linked.local.TakeLines();

    Script script;
    script.fail = [&] {
        if (removed) {
            linked.local.Send(BuildMsg02(1, 1));
            QVERIFY(WaitForKernelBytes(socket));
        } else {
            linked.local.ResetClients();
        }
    };
    script.isTarget = [](QWidget* modal) {
        return qobject_cast<QInputDialog*>(modal) || qobject_cast<QMessageBox*>(modal);
    };
    // The widget whose handler starts it all.
    QPointer<QWidget> starter;
    std::function<void()> start;
    VirtualSwitch* model = view->virtualSwitch();
    if (way == QLatin1String("line rename") || way == QLatin1String("line connect to all")) {
        const bool rename = way == QLatin1String("line rename");
        ViewIcon* tile = TileOf(shown, rename ? static_cast<const Port*>(model->GetOutputPort(1))
                                              : static_cast<const Port*>(model->GetInputPort(1)));
        QVERIFY(tile);
        starter = tile;
        script.path = rename ? QStringList{QStringLiteral("Rename")}
                             : QStringList{QStringLiteral("Connect Ports -> Kvm/Video"),
                                           QStringLiteral("Connect Input To All Outputs")};
        start = [tile] { Click(tile, QPoint(2, 2), Qt::RightButton); };
    } else if (way == QLatin1String("matrix rename")) {
        auto* matrix = static_cast<MatrixView*>(shown);
        starter = matrix;
        script.path = {QStringLiteral("Rename")};
        const QPoint at = matrix->matrixLayout()->OutputNumberRect(1).center();
        start = [matrix, at] { Click(matrix, at, Qt::RightButton); };
    } else if (way == QLatin1String("matrix connect pump")) {
        auto* matrix = static_cast<MatrixView*>(shown);
        starter = matrix;
        script.path = {QStringLiteral("Connect Kvm/Video and Audio")};
        script.failInMenu = true;
        const QPoint at = matrix->matrixLayout()->CellOutlineRect(1, 1).center();
        start = [matrix, at] { Click(matrix, at, Qt::LeftButton); };
    } else {
        QPushButton* button = view->viewWindow()->toolbar()->savePresetButton;
        starter = button;
        start = [button] { QTest::mouseClick(button, Qt::LeftButton); };
    }

    start();
    // Qt's handler of the click has unwound.
    QVERIFY(starter);
    QTRY_VERIFY(script.failed);
    QTRY_VERIFY(!view);
    QVERIFY(!starter);
    QCOMPARE(FindView(window, kLocal, line ? LineViewType : MatrixViewType), nullptr);
    QVERIFY(linked.env.NameFile().contains("Lost Desk"));
    QCOMPARE(script.problems, QStringList());
    QCOMPARE(script.lostBoxes, removed ? 0 : 1);

    // Only what was asked before the view went reaches the monitor: the
    // pump's first request of two. A line sent through the link after it
    // marks the end.
    QStringList expected;
    if (removed) {
        if (way == QLatin1String("matrix connect pump"))
            expected << QStringLiteral("10:(c1,s1,o1,i1):\r\n");
        const QString marker = BuildMsg16(9, 9, 9);
        window->SendMsgToSm(marker, kLocal);
        QTRY_VERIFY(linked.local.received.endsWith(marker.toLatin1()));
        expected << marker;
    }
    QCOMPARE(linked.local.TakeLines(), expected);
}

void TestNestedLoops::viewsGoWhileNameFileBoxIsOpen_data()
{
    QTest::addColumn<bool>("removed");
    QTest::newRow("link reset") << false;
    QTest::newRow("unit removed") << true;
}

// The box that says a save of port names failed runs its loop over the main
// window; the views that go meanwhile are hidden at once and freed after it.
void TestNestedLoops::viewsGoWhileNameFileBoxIsOpen()
{
    QFETCH(bool, removed);
    LinkedWindow linked;
    QVERIFY(linked.Start({1, 2}, false));
    linked.local.Send(DescriptionLine(1, 1));
    MatrixSwitcher* window = linked.window.get();
    QTRY_COMPARE(window->OpenViews().size(), 2);
    QList<QPointer<BaseSwitchView>> views;
    for (BaseSwitchView* view : window->OpenViews()) {
        QTRY_VERIFY(view->virtualSwitch() && view->isVisible());
        views << view;
    }
    QTcpSocket* socket = LocalSocket(window);
    QVERIFY(socket);

    Script script;
    // Once every view has gone (hidden at once, freed later).
    script.closeTarget = [&views] {
        for (const QPointer<BaseSwitchView>& view : views) {
            if (view && view->isVisible())
                return false;
        }
        return true;
    };
    script.fail = [&] {
        if (removed) {
            linked.local.Send(BuildMsg02(1, 1));
            QVERIFY(WaitForKernelBytes(socket));
        } else {
            linked.local.ResetClients();
        }
    };
    script.isTarget = [](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        return box && box->text().startsWith(QLatin1String("The port-name file"));
    };
    // A damaged names file (of this row's own) that a save keeps aside: the
    // user is told in a box.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString damaged = folder.filePath(QStringLiteral("config.dat"));
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("<namefile>") + QTest::currentDataTag());
    file.close();
    NameChange change;
    change.current.outputNames << QStringLiteral("Lost Desk");
    change.whole = true;
    QVERIFY(SaveNameChange(damaged, change));

    QTRY_VERIFY(script.failed);
    for (const QPointer<BaseSwitchView>& view : views)
        QTRY_VERIFY(!view);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(script.problems, QStringList());
    QCOMPARE(script.lostBoxes, removed ? 0 : 1);
    QCOMPARE(window->OpenViews().size(), 0);
}

namespace {

// Runs a loop until every event posted so far has been handled.
void RunPostedEvents()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

void TestNestedLoops::queuedClickOfViewThatWent_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("clickInLoop");
    for (const char* button : {"savepresetbutton", "loadpresetbutton", "revertbutton"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1, clicked before the loop").arg(button)))
            << button << false;
        QTest::newRow(qPrintable(QStringLiteral("%1, clicked in the loop").arg(button)))
            << button << true;
    }
}

void TestNestedLoops::queuedClickOfViewThatWent()
{
    QFETCH(QString, button);
    QFETCH(bool, clickInLoop);
    LinkedWindow linked;
    QVERIFY(linked.Start({1}, false));
    linked.local.Send(DescriptionLine(1, 1));
    MatrixSwitcher* window = linked.window.get();
    QTRY_COMPARE(window->OpenViews().size(), 1);
    QPointer<BaseSwitchView> view = window->OpenViews().at(0);
    QTRY_VERIFY(view->virtualSwitch() && view->isVisible());
    auto* pushed = view->viewWindow()->toolbar()->findChild<QPushButton*>(button);
    QVERIFY(pushed && pushed->isVisible());
    linked.local.TakeLines();

    // Whatever opens is answered as a user who wants it done would.
    int opened = 0;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&opened] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ++opened;
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                for (QAbstractButton* yes : box->buttons()) {
                    if (box->buttonRole(yes) == QMessageBox::YesRole)
                        return yes->click();
                }
            }
            dialog->accept();
        }
    });
    answer.start(10);

    VirtualSwitch* model = view->virtualSwitch();
    const int before = model->GetConnectedInputNumber(1, CT::Kvm);
    if (!clickInLoop)
        QTest::mouseClick(pushed, Qt::LeftButton);
    {
        NestedLoop loop;
        if (clickInLoop)
            QTest::mouseClick(pushed, Qt::LeftButton);
        // The monitor reports the unit gone, then describes it once more.
        view->RecvRemoteSmMsg(BuildMsg02(1, 1), kLocal);
        view->RecvRemoteSmMsg(DescriptionLine(1, 1, 4, 4, before == 3 ? 2 : 3), kLocal);
        RunPostedEvents();
    }
    QVERIFY(view);
    QCOMPARE(model->GetConnectedInputNumber(1, CT::Kvm), before);
    // The work a click queued in the loop runs once the loop is over.
    RunPostedEvents();
    QTRY_VERIFY(!view);
    QCOMPARE(opened, 0);

    const QString marker = BuildMsg16(9, 9, 9);
    window->SendMsgToSm(marker, kLocal);
    QTRY_VERIFY(linked.local.received.endsWith(marker.toLatin1()));
    QCOMPARE(linked.local.TakeLines(), QStringList{marker});
}

QTEST_MAIN(TestNestedLoops)
#include "test_nested_loops.moc"
