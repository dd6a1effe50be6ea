// Volume requests at the pace of the monitor's answers: a shown switch
// driven through volume controls as the port menus hold them, against a
// scripted monitor. A drag against a monitor that needs 150 ms per request
// keeps one request per port under way, never repeats a volume and ends on
// the last position; a second port goes out at once; answers are matched
// to ports in the order their requests left; mute clicks are never held
// back; a position whose request failed goes once more when its unit is
// described again; a unit reported gone and a lost link drop what waits.

#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QTimer>

#include <map>
#include <memory>
#include <utility>

#include "control/matrixswitcher.h"
#include "control/monitorlink.h"
#include "controltestkit.h"
#include "model/msgbuilders.h"
#include "model/msgkinds.h"
#include "model/msgparsers.h"
#include "views/baseswitchview.h"
#include "views/viewwindow.h"
#include "views/volume.h"

namespace {

const QString kLocal = QStringLiteral("127.0.0.1");

// A volume control for one port of a shown switch, wired as a view's port
// menu wires its own: both of its signals reach the view window's.
class PortControl {
public:
    PortControl(BaseSwitchView* view, int port, bool output, int volume = 50)
    {
        // Set up before it is wired, as the menus do.
        control.SetVolume(volume);
        control.SetPort(port);
        control.EnableOutput(output);
        ViewWindow* window = view->viewWindow();
        QObject::connect(&control, &Volume::VolumeChanged, window, &ViewWindow::vwVolumeChanged);
        QObject::connect(&control, &Volume::MuteChanged, window, &ViewWindow::vwMuteChanged);
    }
    // A key press or a click on the groove: one signal.
    void Set(int volume) { control.slider()->setValue(99 - volume); }
    // One step of a drag: sliderMoved and valueChanged.
    void DragTo(int volume)
    {
        control.slider()->setSliderDown(true);
        control.slider()->setSliderPosition(99 - volume);
    }
    void Release() { control.slider()->setSliderDown(false); }
    void Mute(bool on) { control.muteBox()->setChecked(on); }

private:
    Volume control;
};

// The window linked to a scripted local monitor that describes unit 1 on
// COM1 (and unit 2 when asked), each with its matrix view open.
struct Shown {
    LinkedWindow linked;
    MonitorLink* link = nullptr;

    // Check QTest::currentTestFailed() after it.
    void Start(int units = 1)
    {
        QVERIFY(linked.Start({1}, false));
        for (int unit = 1; unit <= units; ++unit)
            linked.local.Send(VolumeDescriptionLine(1, unit));
        QTRY_COMPARE(linked.window->OpenViews().size(), qsizetype(units));
        for (BaseSwitchView* view : linked.window->OpenViews())
            QTRY_VERIFY(view->viewWindow());
        link = linked.window->findChild<MonitorLink*>();
        QVERIFY(link && link->IsUp());
    }
    BaseSwitchView* View(int unit) const
    {
        for (BaseSwitchView* view : linked.window->OpenViews()) {
            if (view->GetSwitchNumber() == unit)
                return view;
        }
        return nullptr;
    }
    // The next `count` request lines the monitor gets, line ends cut.
    QStringList Next(int count)
    {
        QStringList lines;
        // Fewer lines than asked for fail the caller's comparison.
        (void)QTest::qWaitFor(
            [&] {
                for (const QString& line : linked.local.TakeLines())
                    lines << line.trimmed();
                return lines.size() >= count;
            },
            10000);
        return lines;
    }
    void Answer(const QString& line) { linked.local.Send(line); }
};

// A monitor on a slow line: it takes up the requests in the order they
// came, answers each one `answerMs` after taking it up, and notes how many
// requests of the same port it had not yet answered when each one came.
class SlowMonitor : public QObject {
public:
    struct Request {
        int port = 0;  // outputs as 100 + number
        int volume = 0;
        int unansweredBefore = 0;
    };

    SlowMonitor(FakeMonitor& fake, int answerMs) : fake(fake)
    {
        connect(&poll, &QTimer::timeout, this, &SlowMonitor::Poll);
        poll.start(2);
        work.setSingleShot(true);
        work.setInterval(answerMs);
        connect(&work, &QTimer::timeout, this, &SlowMonitor::AnswerFirst);
    }

    QList<Request> requests;

private:
    static bool ReadRequest(const QString& line, Request& request)
    {
        int comport = 0;
        int unit = 0;
        switch (MsgNumber(line)) {
        case InputVolumeMsg:
            return ParseMsg14(line, comport, unit, request.port, request.volume);
        case OutputVolumeMsg:
            if (!ParseMsg15(line, comport, unit, request.port, request.volume))
                return false;
            request.port += 100;
            return true;
        default:
            return false;
        }
    }
    void Poll()
    {
        for (const QString& line : fake.TakeLines()) {
            Request request;
            if (ReadRequest(line, request)) {
                request.unansweredBefore = unanswered[request.port]++;
                requests << request;
            }
            queue << line;
        }
        if (!work.isActive() && !queue.isEmpty())
            work.start();
    }
    void AnswerFirst()
    {
        const QString line = queue.takeFirst();
        Request request;
        if (ReadRequest(line, request))
            --unanswered[request.port];
        fake.Send(BuildMsg03ForRequest(line));
        if (!queue.isEmpty())
            work.start();
    }

    FakeMonitor& fake;
    QTimer poll;
    QTimer work;
    QStringList queue;
    std::map<int, int> unanswered;
};

} // namespace

class TestVolumePacing : public QObject {
    Q_OBJECT
private slots:
    void dragAgainstSlowMonitor();
    void answersMatchedInOrder();
    void unitGoneDropsWaiting_data();
    void unitGoneDropsWaiting();
    void failedPositionSentOnceMore_data();
    void failedPositionSentOnceMore();
    void linkLostWhileRequestWaits();
};

// 200 positions of output 2 in about a second, each through both slider
// signals, while output 3 and input 1 are set now and then by key.
void TestVolumePacing::dragAgainstSlowMonitor()
{
    Shown s;
    s.Start();
    if (QTest::currentTestFailed())
        return;
    SlowMonitor monitor(s.linked.local, 150);
    BaseSwitchView* view = s.View(1);
    PortControl output2(view, 2, true);
    PortControl output3(view, 3, true);
    PortControl input1(view, 1, false);

    std::map<int, int> lastGiven;
    int step = 0;
    QTimer drag;
    connect(&drag, &QTimer::timeout, this, [&] {
        // Down from full volume to silence.
        const int volume = 99 - step * 99 / 199;
        output2.DragTo(volume);
        lastGiven[102] = volume;
        if (step % 25 == 7) {
            output3.Set(step / 3);
            lastGiven[103] = step / 3;
        }
        if (step % 40 == 20) {
            input1.Set(60 - step / 5);
            lastGiven[1] = 60 - step / 5;
        }
        if (++step == 200) {
            output2.Release();
            drag.stop();
        }
    });
    drag.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(step == 200 && s.link->VolumeRequestsDone(), 60000);

    std::map<int, QList<int>> sent;
    for (const SlowMonitor::Request& request : std::as_const(monitor.requests)) {
        QVERIFY2(request.unansweredBefore == 0,
                 qPrintable(QStringLiteral("port %1: %2 sent before the answer to the one "
                                           "under way")
                                .arg(request.port)
                                .arg(request.volume)));
        sent[request.port] << request.volume;
    }
    QCOMPARE(int(sent.size()), 3);
    for (const auto& [port, volumes] : sent) {
        for (qsizetype i = 1; i < volumes.size(); ++i)
            QVERIFY2(volumes.at(i) != volumes.at(i - 1), qPrintable(QString::number(port)));
        QCOMPARE(volumes.last(), lastGiven[port]);
    }
    QCOMPARE(sent[102].last(), 0);
    qInfo("output 2: %d requests for 200 positions", int(sent[102].size()));
}

// The answers name the unit and the kind of request, not the port: they
// are taken in the order the requests went out.
void TestVolumePacing::answersMatchedInOrder()
{
    Shown s;
    s.Start();
    if (QTest::currentTestFailed())
        return;
    BaseSwitchView* view = s.View(1);
    PortControl output2(view, 2, true);
    PortControl output3(view, 3, true);
    PortControl input1(view, 1, false);

    output2.Set(10);
    QCOMPARE(s.Next(1), QStringList{"15:(c1,s1,p2,v10):"});
    // Output 2's next two wait, the newer replacing the older; output 3,
    // input 1 and a mute click go out at once.
    output2.Set(11);
    output2.Set(12);
    output3.Set(40);
    input1.Set(5);
    output2.Mute(true);
    output2.Set(12);
    QCOMPARE(s.Next(3),
             (QStringList{"15:(c1,s1,p3,v40):", "14:(c1,s1,p1,v5):", "13:(c1,s1,p2,m1):"}));

    // The first answer to a 15 is output 2's: its waiting position goes.
    s.Answer(QStringLiteral("03:(c1,s1,n15):\r\n"));
    QCOMPARE(s.Next(1), QStringList{"15:(c1,s1,p2,v12):"});
    // The next is output 3's, failed: its next position goes out.
    s.Answer(QStringLiteral("04:(c1,s1,n15):\r\n"));
    output3.Set(41);
    QCOMPARE(s.Next(1), QStringList{"15:(c1,s1,p3,v41):"});

    // Output 2 moves away and back while its 12 is under way: nothing
    // more for it after the answer. Output 3 still waits for its own.
    output2.Set(13);
    output2.Set(12);
    output3.Set(42);
    s.Answer(QStringLiteral("03:(c1,s1,n15):\r\n"));
    s.Answer(QStringLiteral("03:(c1,s1,n14):\r\n"));
    s.Answer(QStringLiteral("03:(c1,s1,n15):\r\n"));
    QCOMPARE(s.Next(1), QStringList{"15:(c1,s1,p3,v42):"});
    output2.Mute(false);
    QCOMPARE(s.Next(1), QStringList{"13:(c1,s1,p2,m0):"});
    s.Answer(QStringLiteral("03:(c1,s1,n15):\r\n"));
    QTRY_VERIFY(s.link->VolumeRequestsDone());
    // A port whose requests are all answered takes any position again (the
    // unit may have changed meanwhile), here from its menu opened anew.
    PortControl reopened(view, 2, true);
    reopened.Set(12);
    QCOMPARE(s.Next(1), QStringList{"15:(c1,s1,p2,v12):"});
}

// A unit reported gone drops what waits for it, and a failed position is
// never sent to it again, not even once it is described anew; the answers
// still due are taken as usual and other units' requests go on, a failed
// one of theirs once more. The monitor says 02 after a failed request's 04
// (its probe found the unit gone) or before the answer to one under way
// (a scan dropped the unit).
void TestVolumePacing::unitGoneDropsWaiting_data()
{
    QTest::addColumn<bool>("failedFirst");
    QTest::newRow("gone while its request is under way") << false;
    QTest::newRow("gone after its request failed") << true;
}

void TestVolumePacing::unitGoneDropsWaiting()
{
    QFETCH(bool, failedFirst);
    Shown s;
    s.Start(2);
    if (QTest::currentTestFailed())
        return;
    auto gone = std::make_unique<PortControl>(s.View(1), 2, true);
    PortControl other(s.View(2), 2, true);

    gone->Set(10);
    gone->Set(20);
    other.Set(30);
    QCOMPARE(s.Next(2), (QStringList{"15:(c1,s1,p2,v10):", "15:(c1,s2,p2,v30):"}));
    if (failedFirst) {
        s.Answer(QStringLiteral("04:(c1,s1,n15):\r\n"));
        QCOMPARE(s.Next(1), QStringList{"15:(c1,s1,p2,v20):"});
        s.Answer(QStringLiteral("04:(c1,s1,n15):\r\n"));
    }
    QPointer<BaseSwitchView> view = s.View(1);
    s.Answer(QStringLiteral("02:(c1,s1):\r\n"));
    QTRY_VERIFY(!view || !view->isVisible());
    gone.reset();
    if (!failedFirst)
        s.Answer(QStringLiteral("04:(c1,s1,n15):\r\n"));
    s.Answer(QStringLiteral("04:(c1,s2,n15):\r\n"));
    s.Answer(VolumeDescriptionLine(1, 1));
    s.Answer(VolumeDescriptionLine(1, 2));
    QCOMPARE(s.Next(1), QStringList{"15:(c1,s2,p2,v30):"});
    s.Answer(QStringLiteral("03:(c1,s2,n15):\r\n"));
    QTRY_VERIFY(s.link->VolumeRequestsDone());
    other.Mute(true);
    QCOMPARE(s.Next(1), QStringList{"13:(c1,s2,p2,m1):"});
}

// After a 04 the monitor probes the unit and then describes the units it
// still knows: at the unit's 01 the last position the user gave goes once
// more, also when the user had moved away and back to the failed one, and
// not a third time. What the user does meanwhile goes out as usual.
void TestVolumePacing::failedPositionSentOnceMore_data()
{
    QTest::addColumn<QList<int>>("positions"); // given while the first is under way
    QTest::addColumn<QString>("again");
    QTest::newRow("the failed one was the last")
        << QList<int>{} << QStringLiteral("15:(c1,s1,p2,v10):");
    QTest::newRow("away and back to the failed one")
        << QList<int>{11, 10} << QStringLiteral("15:(c1,s1,p2,v10):");
    QTest::newRow("a newer one failed after it")
        << QList<int>{11, 12} << QStringLiteral("15:(c1,s1,p2,v12):");
}

void TestVolumePacing::failedPositionSentOnceMore()
{
    QFETCH(QList<int>, positions);
    QFETCH(QString, again);
    Shown s;
    s.Start();
    if (QTest::currentTestFailed())
        return;
    BaseSwitchView* view = s.View(1);
    PortControl output2(view, 2, true);
    PortControl output3(view, 3, true);

    output2.Set(10);
    QCOMPARE(s.Next(1), QStringList{"15:(c1,s1,p2,v10):"});
    for (int volume : positions)
        output2.Set(volume);
    s.Answer(QStringLiteral("04:(c1,s1,n15):\r\n"));
    if (again != "15:(c1,s1,p2,v10):") {
        // The newer position goes at once, as after any answer, and fails.
        QCOMPARE(s.Next(1), QStringList{again});
        s.Answer(QStringLiteral("04:(c1,s1,n15):\r\n"));
    }
    // Nothing before the unit's 01: a mute click comes first.
    output3.Mute(true);
    QCOMPARE(s.Next(1), QStringList{"13:(c1,s1,p3,m1):"});
    s.Answer(VolumeDescriptionLine(1, 1));
    QCOMPARE(s.Next(1), QStringList{again});
    QVERIFY(!s.link->VolumeRequestsDone());

    // It fails again: not a third time.
    s.Answer(QStringLiteral("04:(c1,s1,n15):\r\n"));
    s.Answer(VolumeDescriptionLine(1, 1));
    QTRY_VERIFY(s.link->VolumeRequestsDone());
    output3.Mute(false);
    QCOMPARE(s.Next(1), QStringList{"13:(c1,s1,p3,m0):"});

    // A position the user gives while the failed one waits for its 01
    // takes its place and goes at once.
    output2.Set(20);
    QCOMPARE(s.Next(1), QStringList{"15:(c1,s1,p2,v20):"});
    s.Answer(QStringLiteral("04:(c1,s1,n15):\r\n"));
    output2.Set(21);
    QCOMPARE(s.Next(1), QStringList{"15:(c1,s1,p2,v21):"});
    s.Answer(QStringLiteral("03:(c1,s1,n15):\r\n"));
    s.Answer(VolumeDescriptionLine(1, 1));
    QTRY_VERIFY(s.link->VolumeRequestsDone());
    output3.Mute(true);
    QCOMPARE(s.Next(1), QStringList{"13:(c1,s1,p3,m1):"});
}


// The link goes while output 2's request is under way and another waits:
// nothing of it reaches the monitor on the next link, nothing crashes.
void TestVolumePacing::linkLostWhileRequestWaits()
{
    Shown s;
    s.Start();
    if (QTest::currentTestFailed())
        return;
    BoxWatcher boxes;
    auto control = std::make_unique<PortControl>(s.View(1), 2, true);
    control->Set(10);
    QCOMPARE(s.Next(1), QStringList{"15:(c1,s1,p2,v10):"});
    control->Set(20);

    s.linked.local.CloseClients();
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QTRY_VERIFY(s.linked.window->OpenViews().isEmpty());
    control.reset();

    s.linked.window->OpenConnectionToLocalSmServer();
    QTRY_COMPARE(s.linked.local.Connected(), 1);
    // An answer on the new link to what the old one sent lets nothing go.
    s.Answer(QStringLiteral("03:(c1,s1,n15):\r\n"));
    s.Answer(VolumeDescriptionLine(1, 1));
    QTRY_COMPARE(s.linked.window->OpenViews().size(), 1);
    BaseSwitchView* view = s.linked.window->OpenViews().first();
    QTRY_VERIFY(view->viewWindow());
    PortControl again(view, 2, true);
    again.Mute(true);
    QCOMPARE(s.Next(1), QStringList{"13:(c1,s1,p2,m1):"});
    QCOMPARE(boxes.boxes.size(), 1);
}

QTEST_MAIN(TestVolumePacing)
#include "test_volume_pacing.moc"
