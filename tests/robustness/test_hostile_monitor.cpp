// The control program against a monitor that talks rubbish: random bytes,
// lines without end, descriptions (01) and removals (02) with fields out of
// range, and storms of removals, while views and dialogs are open. The
// program stays up, keeps its windows bounded, still sends the user's
// requests, and its heap does not grow with the traffic.
#include <QApplication>
#include <QDialog>
#include <QInputDialog>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <memory>

#include "control/floatwindow.h"
#include "control/matrixswitcher.h"
#include "control/switchlistview.h"
#include "model/ct.h"
#include "model/msgbuilders.h"
#include "model/settingshandler.h"
#include "model/portentries.h"
#include "model/virtualswitch.h"
#include "tests/common/process_memory.h"
#include "tests/control_main/controltestkit.h"
#include "views/baseswitchview.h"
#include "views/viewwindow.h"

namespace {

// Rounds of rubbish; the heap is measured from the third on.
constexpr int kRounds = 20;

QByteArray Description(int comport, int unit)
{
    return DescriptionLine(comport, unit).toLatin1();
}

// Descriptions and removals whose numbers no monitor sends.
QList<QByteArray> BrokenLines()
{
    const QByteArray body = "i4;o4;t0;k{1,2,3,4};a{1,2,3,4};vi{50,50,50,50};vo{50,50,50,50};"
                            "mi{0,0,0,0};mo{0,0,0,0};vs{'X\r'};";
    return {
        "01:(c0;s1;" + body + "):\r\n",
        "01:(c11;s1;" + body + "):\r\n",
        "01:(c1;s0;" + body + "):\r\n",
        "01:(c1;s16;" + body + "):\r\n",
        "01:(c-1;s-1;" + body + "):\r\n",
        "01:(c99999999999;s1;" + body + "):\r\n",
        "01:(c1;s3;i99;o99;t0;k{1,2};a{};):\r\n",
        "01:(c1;s3;i0;o0;t0;):\r\n",
        "01:(c1;s3;i4;o4;t0;k{99,-5,0,2147483648};a{1,1,1,1,1,1,1,1,1,1,1,1};vi{999,999};):\r\n",
        "01:(c1;s4;i40;o40;t7;k{" + QByteArray("1,").repeated(40) + "};):\r\n",
        "01:(c1;s4;i4;o4;t0;k{1,2,3,4};vs{'" + QByteArray(5000, 'v') + "'};):\r\n",
        "01:():\r\n",
        "01\r\n",
        "02:(c0,s0):\r\n",
        "02:(c11,s1):\r\n",
        "02:(c1,s99):\r\n",
        "02:(cX,sY):\r\n",
        "03:(c1,s1,n999):\r\n",
        "05:(c1,s1,n20,ip=" + QByteArray(3000, '9') + "):\r\n",
        "99:(c1,s1):\r\n",
        QByteArray(20000, 'x') + "\n",  // long, but ended
    };
}

QByteArray RandomBytes(int n)
{
    QByteArray bytes(n, '\0');
    for (char& b : bytes)
        b = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

} // namespace

class TestHostileMonitor : public QObject {
    Q_OBJECT
private slots:
    void staysUpAndBounded();
};

void TestHostileMonitor::staysUpAndBounded()
{
    ControlEnvironment env;
    SettingsHandler options;
    options.Init(SettingsHandler::Windows, "/Quenlor/Pellor2K");
    options.SetGuiRunTimes(1);
    options.SetRemoteOnly(false);
    options.SetDefaultViews({1, 2, 3});

    FakeMonitor monitor;
    QVERIFY(monitor.Listen());
    BoxWatcher boxes;
    int launches = 0;
    auto window = MakeWindow(&launches);
    window->Go();
    QTRY_COMPARE(monitor.Connected(), 1);
    monitor.Send(Description(1, 1) + Description(1, 2));
    QTRY_COMPARE(window->OpenViews().size(), 6);

    // One round of rubbish: random bytes, broken lines, a storm of
    // removals for every address, and the real units again.
    const QList<QByteArray> broken = BrokenLines();
    auto round = [&] {
        for (int i = 0; i < 20; ++i)
            monitor.Send(RandomBytes(512));
        monitor.Send(QByteArray("\r\n"));
        for (const QByteArray& line : broken)
            monitor.Send(line);
        QByteArray storm;
        for (int c = 1; c <= 10; ++c) {
            for (int s = 1; s <= 15; ++s)
                storm += "02:(c" + QByteArray::number(c) + ",s" + QByteArray::number(s) + "):\r\n";
        }
        monitor.Send(storm.repeated(3));
        monitor.Send(Description(1, 1) + Description(1, 2));
    };

    // While the rubbish flows a rename dialog stays open on a view of a
    // second monitor that talks sense: its nested loop delivers the lines
    // of every round, and the name typed at the end is taken.
    FakeMonitor other(QStringLiteral("127.0.0.2"));
    QVERIFY(other.Listen());
    AnswerAddress(QStringLiteral("127.0.0.2"));
    window->slot_OpenNewConnection();
    QTRY_COMPARE(other.Connected(), 1);
    other.Send(Description(1, 1));
    QTRY_COMPARE(window->OpenViews().size(), 9);
    QPointer<BaseSwitchView> renamed;
    for (BaseSwitchView* view : window->OpenViews()) {
        if (view->GetHost() == QLatin1String("127.0.0.2") && view->GetViewType() == 1)
            renamed = view;
    }
    QVERIFY(renamed && renamed->viewWindow());

    int rounds = 0;
    long long heapAfterWarmup = 0;
    QPointer<QInputDialog> dialog;
    bool openThroughout = false;
    QTimer feeder;
    feeder.setInterval(20);
    connect(&feeder, &QTimer::timeout, this, [&] {
        if (rounds == 0)
            dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        round();
        ++rounds;
        if (rounds == 3)
            heapAfterWarmup = HeapInUseBytes();
        if (rounds == kRounds) {
            feeder.stop();
            openThroughout = dialog && QApplication::activeModalWidget() == dialog;
            if (dialog) {
                dialog->setTextValue(QStringLiteral("Storm Proof"));
                dialog->accept();
            }
        }
    });
    feeder.start();
    renamed->viewWindow()->handleRenameInput(1);
    QCOMPARE(rounds, kRounds);
    QVERIFY(openThroughout);
    QVERIFY(renamed);
    QCOMPARE(renamed->virtualSwitch()->GetInputPort(1)->GetName(), QStringLiteral("Storm Proof"));

    // The view may go away under its dialog: here its link ends.
    QTimer::singleShot(50, &other, [&] {
        if (qobject_cast<QInputDialog*>(QApplication::activeModalWidget()))
            other.CloseClients();
    });
    renamed->viewWindow()->handleRenameInput(2);
    QTRY_VERIFY(renamed.isNull());
    QVERIFY(!QApplication::activeModalWidget());

    // Let the last lines arrive and the views settle.
    monitor.Send(Description(1, 1) + Description(1, 2));
    QTest::qWait(300);

    // One warning per switch address the storm removed (10 COM ports times
    // 15 units), however often it was removed.
    QTRY_COMPARE(window->Warnings().size(), 150);
    const QList<QDialog*> warnings = window->Warnings();
    for (QDialog* w : warnings)
        w->reject();
    QTest::qWait(50);
    const long long growth = HeapInUseBytes() - heapAfterWarmup;
    QVERIFY2(growth < 4 * 1024 * 1024, qPrintable(QString::number(growth)));

    // The user still gets through: a fresh description opens its views and a
    // view's request reaches the monitor.
    monitor.Send(QByteArray("02:(c3,s7):\r\n") + Description(3, 7));
    QTRY_VERIFY(window->IsMatrixViewOpen(QStringLiteral("127.0.0.1"), 3, 7));
    BaseSwitchView* view = nullptr;
    for (BaseSwitchView* v : window->OpenViews()) {
        if (v->GetComport() == 3 && v->GetSwitchNumber() == 7)
            view = v;
    }
    QVERIFY(view);
    monitor.TakeLines();
    view->makeConnection(view->virtualSwitch(), 2, 3, CT::Kvm);
    QStringList sent;
    QTRY_VERIFY((sent += monitor.TakeLines()).contains(BuildMsg10(3, 7, 2, 3)));

    // A line that never ends is no monitor: the link is dropped with the
    // lost-link warning, and the local switches go.
    const int shownBefore = int(boxes.boxes.size());
    monitor.Send(QByteArray(200 * 1024, 'z'));
    QTRY_COMPARE_WITH_TIMEOUT(int(boxes.boxes.size()), shownBefore + 1, 10000);
    QVERIFY(boxes.boxes.last().text.startsWith(
        "The connection to the local Switch Monitor has been lost."));
    QTRY_COMPARE(window->OpenViews().size(), 0);
    QCOMPARE(window->Sidebar()->SwitchList()->topLevelItemCount(), 0);
    QCOMPARE(launches, 0);
    window.reset();
}

QTEST_MAIN(TestHostileMonitor)
#include "test_hostile_monitor.moc"
