// A request's receiver may delete the view that sent it (the monitor link
// closes, the switch goes away): a request for both types then stops after
// its first half, and nothing of the view is touched afterwards.
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>

#include "model/virtualswitch.h"
#include "views/lineview.h"
#include "views/matrixlayout.h"
#include "views/matrixview.h"
#include "views/tableview.h"
#include "views/viewicon.h"

namespace {

// Runs `open`, closing the first popup menu it shows.
void OpenAndCloseMenu(const std::function<void()>& open)
{
    // Every 5 ms the timer closes whatever popup is active, so the menu's loop inside `open`
    // returns. The timer lives on the stack until `open` returns.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [] {
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
    });
    poll.start();
    open();
}

}  // namespace

class TestViewRequests : public QObject {
    Q_OBJECT
private slots:
    void bothStopsWhenTheViewIsGone_data();
    void bothStopsWhenTheViewIsGone();
};

void TestViewRequests::bothStopsWhenTheViewIsGone_data()
{
    QTest::addColumn<QString>("view");
    QTest::newRow("line") << "line";
    QTest::newRow("matrix") << "matrix";
    QTest::newRow("table") << "table";
}

void TestViewRequests::bothStopsWhenTheViewIsGone()
{
    QFETCH(QString, view);
    // A valid 4-by-4 unit that switches both KVM and audio, so a request for both types has two
    // halves.
    VirtualSwitch vs;
    vs.SetValid(true);
    vs.SetSupportsKVMSwitching(true);
    vs.SetSupportsAudioSwitching(true);
    vs.SetSize(4, 4);

    // The output menu of output 1 names the output the request is for.
    QPointer<CommonView> shown;
    // This is the request for both types, bound to the view pointer. It runs only after the output
    // menu has set output 1 as the target.
    std::function<void()> both;
    if (view == "line") {
        auto* lv = new LineView(&vs);
        shown = lv;
        lv->show();
        QVERIFY(QTest::qWaitForWindowExposed(lv));
        ViewIcon* tile = lv->outputRows().first()->findChildren<ViewIcon*>().first();
        // Right-clicking output 1's tile opens the output menu, which records output 1. Closing
        // the menu chooses nothing.
        OpenAndCloseMenu([&] { lv->outputRightClicked(tile, tile->mapToGlobal(QPoint(2, 2))); });
        both = [lv] { lv->popupConnectOutputToInputAll(2); };
    } else if (view == "matrix") {
        auto* mv = new MatrixView(&vs);
        shown = mv;
        mv->show();
        QVERIFY(QTest::qWaitForWindowExposed(mv));
        // The matrix view takes a right press and release on output 1's name area instead of a
        // tile signal.
        const QPoint at = mv->matrixLayout()->OutputNameRect(1).center();
        OpenAndCloseMenu([&] {
            for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, at, mv->mapToGlobal(at), Qt::RightButton,
                                  type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                                  Qt::NoModifier);
                QCoreApplication::sendEvent(mv, &event);
            }
        });
        both = [mv] { mv->popupConnectionViaOutputMenuBoth(2); };
    } else {
        auto* tv = new TableView(&vs);
        shown = tv;
        tv->show();
        QVERIFY(QTest::qWaitForWindowExposed(tv));
        ViewIcon* tile = tv->outputTiles().first();
        OpenAndCloseMenu([&] { tv->outputRightClicked(tile, tile->mapToGlobal(QPoint(2, 2))); });
        both = [tv] { tv->popupConnectOutputToInputBoth(2); };
    }
    QVERIFY(shown);

    QStringList requests;
    // Each request is recorded as "output,input,K or A". The receiver then deletes the view, so
    // any later step would touch a destroyed view.
    connect(shown.data(), &CommonView::doConnection, this, [&](int output, int input, CT type) {
        requests << QStringLiteral("%1,%2,%3").arg(output).arg(input).arg(type == CT::Kvm ? "K" : "A");
        delete shown.data();
    });
    both();
    // The QPointer going null confirms the view was deleted during the first request.
    QVERIFY(!shown);
    // Only the KVM half, output 1 to input 2, ran. The audio half never started.
    QCOMPARE(requests, QStringList{"1,2,K"});
}

QTEST_MAIN(TestViewRequests)
#include "test_view_requests.moc"
