// A monitor link that fails under the user's hand: the peer resets the link
// and the next request, from a view's menu, a volume slider or straight
// from code, is the first to find out. The request's own code runs to its
// end, the loss is handled once from the event loop (one box for the local
// monitor, none for a remote one), the host's views go and write their
// port names. Also a link that was up and reports some other failure, and
// a link lost while a view's dialog is open.

#include <QAbstractSlider>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <functional>

#include "control/matrixswitcher.h"
#include "control/monitorlink.h"
#include "controltestkit.h"
#include "model/msgbuilders.h"
#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "model/virtualswitch.h"
#include "views/baseswitchview.h"
#include "views/lineview.h"
#include "views/matrixlayout.h"
#include "views/matrixview.h"
#include "views/tableview.h"
#include "views/viewicon.h"
#include "views/viewwindow.h"
#include "views/viewtype.h"
#include "views/volume.h"

namespace {

const QString kLocal = QStringLiteral("127.0.0.1");
const QString kRemote = QStringLiteral("127.0.0.2");
const char kLostText[] = "The connection to the local Switch Monitor has been lost. Please "
                         "launch the Switch Monitor or reconnect.\n";

int ViewsOf(MatrixSwitcher* window, const QString& host)
{
    int n = 0;
    for (const BaseSwitchView* view : window->OpenViews())
        n += view->GetHost() == host ? 1 : 0;
    return n;
}

QTcpSocket* SocketOf(MatrixSwitcher* window, const QString& host)
{
    for (MonitorLink* link : window->findChildren<MonitorLink*>()) {
        if (link->Host() == host && link->GetState() != MonitorLink::State::Ended)
            return link->Socket();
    }
    return nullptr;
}

// Starts the window linked to both monitors, each describing unit 1 on
// COM1 with `line`; true once the default views of both are open.
bool StartDescribed(LinkedWindow& linked, const QList<int>& defaultViews, const QString& line)
{
    if (!linked.Start(defaultViews, true))
        return false;
    linked.local.Send(line);
    linked.remote.Send(line);
    const qsizetype views = 2 * defaultViews.size();
    return QTest::qWaitFor([&] { return linked.window->OpenViews().size() == views; }, 20000);
}

// The tile of output 1 in a line or table view.
ViewIcon* OutputTile(CommonView* view)
{
    return TileOf(view, view->virtualSwitch()->GetOutputPort(1));
}

// The first item of a submenu, found by the submenu's text.
QAction* FirstItemOf(QMenu* menu, const QString& submenu)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == submenu && action->menu() && !action->menu()->actions().isEmpty())
            return action->menu()->actions().first();
    }
    return nullptr;
}

// Runs `inMenu` on the next popup menu that opens, then closes the menu if
// it is still there.
void OnNextMenu(std::function<void(QMenu*)> inMenu)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, inMenu] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        poll->stop();
        poll->deleteLater();
        QPointer<QMenu> alive(menu);
        inMenu(menu);
        if (alive)
            alive->close();
    });
    poll->start(10);
}

} // namespace

class TestLinkFailures : public QObject {
    Q_OBJECT
private slots:
    void requestOnResetLink_data();
    void requestOnResetLink();
    void failureOfLinkThatWasUp_data();
    void failureOfLinkThatWasUp();
    void lostDuringViewDialog_data();
    void lostDuringViewDialog();
};

void TestLinkFailures::requestOnResetLink_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("remote");
    for (const char* action : {"table both", "matrix both", "line both", "volume slider",
                               "without event loop"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 local").arg(action))) << action << false;
        QTest::newRow(qPrintable(QStringLiteral("%1 remote").arg(action))) << action << true;
    }
}

void TestLinkFailures::requestOnResetLink()
{
    QFETCH(QString, action);
    QFETCH(bool, remote);
    LinkedWindow linked;
    QVERIFY(StartDescribed(linked, {1, 2, 3}, VolumeDescriptionLine(1, 1)));
    MatrixSwitcher* window = linked.window.get();
    BoxWatcher boxes;
    for (BaseSwitchView* view : window->OpenViews())
        QTRY_VERIFY(view->virtualSwitch() && view->isVisible());

    const QString host = remote ? kRemote : kLocal;
    const QString other = remote ? kLocal : kRemote;
    FakeMonitor& peer = remote ? linked.remote : linked.local;
    QVERIFY(FindView(window, host, LineViewType)
                ->virtualSwitch()
                ->SetOutputPortName(2, QStringLiteral("Lost Desk")));
    QPointer<QTcpSocket> socket = SocketOf(window, host);
    QVERIFY(socket);

    // The reset reaches the socket in the kernel only: the program sees it
    // when the request is written.
    bool connectedBeforeRequest = false;
    auto resetPeer = [&] {
        peer.ResetClients();
        connectedBeforeRequest = socket && socket->state() == QAbstractSocket::ConnectedState;
    };
    // The loss is handled from the event loop, never inside the request.
    int viewsRightAfterRequest = -1;
    auto requestDone = [&] { viewsRightAfterRequest = ViewsOf(window, host); };
    auto chooseFirstOf = [&](const QString& submenu) {
        OnNextMenu([&, submenu](QMenu* menu) {
            QAction* item = FirstItemOf(menu, submenu);
            QVERIFY(item);
            resetPeer();
            item->trigger();
            requestDone();
        });
    };

    bool returned = false;
    if (action == QLatin1String("table both")) {
        auto* table = FindView(window, host, TableViewType)->findChild<TableView*>();
        ViewIcon* tile = OutputTile(table);
        QVERIFY(tile);
        chooseFirstOf(QStringLiteral("Connect to Input -> Kvm/Video and Audio"));
        table->outputRightClicked(tile, tile->mapToGlobal(QPoint(2, 2)));
        returned = true;
    } else if (action == QLatin1String("matrix both")) {
        auto* matrix = FindView(window, host, MatrixViewType)->findChild<MatrixView*>();
        const QPoint at = matrix->matrixLayout()->OutputNumberRect(1).center();
        chooseFirstOf(QStringLiteral("Connect Ports -> Kvm/Video and Audio"));
        QMouseEvent press(QEvent::MouseButtonPress, at, matrix->mapToGlobal(at), Qt::RightButton,
                          Qt::RightButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, matrix->mapToGlobal(at),
                            Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(matrix, &press);
        QCoreApplication::sendEvent(matrix, &release);
        returned = true;
    } else if (action == QLatin1String("line both") || action == QLatin1String("volume slider")) {
        auto* line = FindView(window, host, LineViewType)->findChild<LineView*>();
        ViewIcon* tile = OutputTile(line);
        QVERIFY(tile);
        if (action == QLatin1String("line both")) {
            chooseFirstOf(QStringLiteral("Connect Ports -> Kvm/Video and Audio"));
        } else {
            // A drag of the slider: every step is a request.
            OnNextMenu([&](QMenu* menu) {
                auto* volume = menu->findChild<Volume*>();
                QVERIFY(volume);
                QPointer<QSlider> slider = volume->slider();
                resetPeer();
                slider->setSliderDown(true);
                slider->setSliderPosition(slider->value() - 5);
                QVERIFY(slider);
                slider->setSliderPosition(slider->value() - 5);
                slider->setSliderDown(false);
                requestDone();
            });
        }
        line->outputRightClicked(tile, tile->mapToGlobal(QPoint(2, 2)));
        returned = true;
    } else {
        // No event loop runs between the reset and the requests.
        BaseSwitchView* view = FindView(window, host, MatrixViewType);
        resetPeer();
        view->makeConnection(view->virtualSwitch(), 1, 2, CT::Kvm);
        view->makeConnection(view->virtualSwitch(), 1, 2, CT::Audio);
        window->SendMsgToSm(BuildMsg16(1, 1, 2), host);
        requestDone();
        returned = true;
    }
    QVERIFY(returned);
    QVERIFY(connectedBeforeRequest);
    QCOMPARE(viewsRightAfterRequest, 3);
    // The write found the reset.
    QVERIFY(!socket || socket->state() != QAbstractSocket::ConnectedState);

    QTRY_COMPARE(ViewsOf(window, host), 0);
    QTRY_VERIFY(linked.env.NameFile().contains("Lost Desk"));
    QCOMPARE(ViewsOf(window, other), 3);
    QTest::qWait(200);
    QCOMPARE(boxes.boxes.size(), remote ? 0 : 1);
    if (!remote)
        QCOMPARE(boxes.boxes.at(0).text, QLatin1String(kLostText));
    QCOMPARE(window->RemoteHosts(), remote ? QStringList{} : QStringList{kRemote});
    QCOMPARE(window->LocalSocket() == nullptr, !remote);
    QCOMPARE(linked.launches, 0);
}

void TestLinkFailures::failureOfLinkThatWasUp_data()
{
    QTest::addColumn<bool>("remote");
    QTest::newRow("local") << false;
    QTest::newRow("remote") << true;
}

// A failure other than the peer's close, then the socket's disconnection:
// one loss.
void TestLinkFailures::failureOfLinkThatWasUp()
{
    QFETCH(bool, remote);
    LinkedWindow linked;
    QVERIFY(StartDescribed(linked, {1}, DescriptionLine(1, 1)));
    MatrixSwitcher* window = linked.window.get();
    BoxWatcher boxes;

    const QString host = remote ? kRemote : kLocal;
    QTcpSocket* socket = SocketOf(window, host);
    QVERIFY(socket);
    emit socket->errorOccurred(QAbstractSocket::NetworkError);
    socket->abort();
    QTRY_COMPARE(ViewsOf(window, host), 0);
    QCOMPARE(ViewsOf(window, remote ? kLocal : kRemote), 1);
    QTest::qWait(200);
    QCOMPARE(boxes.boxes.size(), remote ? 0 : 1);
    QCOMPARE(window->RemoteHosts(), remote ? QStringList{} : QStringList{kRemote});
    QCOMPARE(window->LocalSocket() == nullptr, !remote);
    QTRY_COMPARE((remote ? linked.remote : linked.local).Connected(), 0);
}

void TestLinkFailures::lostDuringViewDialog_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("rename") << "rename";
    QTest::newRow("save to switch") << "save";
}

// The local monitor resets the link while a view's dialog is open: the
// "connection lost" box opens inside the dialog's loop, and once it is
// answered the view goes with its dialog, under the dialog's own code.
void TestLinkFailures::lostDuringViewDialog()
{
    QFETCH(QString, dialog);
    LinkedWindow linked;
    QVERIFY(StartDescribed(linked, {2}, VolumeDescriptionLine(1, 1)));
    MatrixSwitcher* window = linked.window.get();
    BoxWatcher boxes;
    BaseSwitchView* view = FindView(window, kLocal, LineViewType);
    QTRY_VERIFY(view->virtualSwitch());
    QVERIFY(view->virtualSwitch()->SetOutputPortName(2, QStringLiteral("Lost Desk")));

    bool opened = false;
    AnswerNextModal("QInputDialog", [&](QWidget*) {
        opened = true;
        linked.local.ResetClients();
    });
    QPointer<ViewWindow> frame = view->viewWindow();
    if (dialog == QLatin1String("rename"))
        frame->handleRenameOutput(1);
    else
        frame->saveToSwitch();
    QVERIFY(opened);
    QTRY_COMPARE(ViewsOf(window, kLocal), 0);
    QTRY_VERIFY(!frame);
    QVERIFY(linked.env.NameFile().contains("Lost Desk"));
    QCOMPARE(ViewsOf(window, kRemote), 1);
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).text, QLatin1String(kLostText));
}

QTEST_MAIN(TestLinkFailures)
#include "test_link_failures.moc"
