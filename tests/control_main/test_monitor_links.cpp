// The main window's links to monitors: connecting (and starting the local
// monitor), routing the monitors' lines, the warnings, the cache of latest
// descriptions, requests, closing and losing links, and what a peer may not
// do to the program.

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLoggingCategory>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include "control/floatwindow.h"
#include "control/matrixswitcher.h"
#include "control/switchlistview.h"
#include "controltestkit.h"
#include "model/msgbuilders.h"
#include "model/settingshandler.h"
#include "model/virtualswitch.h"
#include "views/baseswitchview.h"

namespace {

// The addresses the window's two links are opened with. Every line the window passes on, every
// cached description and every view is labelled with one of these two strings.
const QString kLocal = QStringLiteral("127.0.0.1");
const QString kRemote = QStringLiteral("127.0.0.2");

// The sidebar's switch rows as "host|COM|switch".
QStringList SwitchRows(MatrixSwitcher* window)
{
    QStringList rows;
    QTreeWidget* list = window->Sidebar()->SwitchList();
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = list->topLevelItem(i);
        rows.append(item->text(0) + '|' + item->text(1) + '|' + item->text(2));
    }
    rows.sort();
    return rows;
}

// Collects column 0 of every sidebar tree except the switch list, in tree order and unsorted. In
// the tests below only remote addresses appear here, never the local link.
QStringList ConnectionRows(MatrixSwitcher* window)
{
    QStringList rows;
    const QList<QTreeWidget*> lists = window->Sidebar()->findChildren<QTreeWidget*>();
    for (QTreeWidget* list : lists) {
        // The switch list is a QTreeWidget too, so findChildren returns it, and it is skipped
        // here.
        if (list == window->Sidebar()->SwitchList())
            continue;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            rows.append(list->topLevelItem(i)->text(0));
    }
    return rows;
}

// Views as "kind host c s" in the order of the list.
QStringList ViewKeys(MatrixSwitcher* window)
{
    QStringList keys;
    // Keeps the order of OpenViews, so the comparisons below check the order in which views were
    // opened as well as which views exist.
    for (const BaseSwitchView* view : window->OpenViews())
        keys.append(QStringLiteral("%1 %2 %3 %4")
                        .arg(view->GetViewType())
                        .arg(view->GetHost())
                        .arg(view->GetComport())
                        .arg(view->GetSwitchNumber()));
    return keys;
}

} // namespace

// Each slot builds its own window and fake monitors, so no slot sees links, views, warnings or
// cache entries left by another.
class TestMonitorLinks : public QObject {
    Q_OBJECT
private slots:
    void routing_data();
    void routing();
    void linesAcrossWrites();
    void firstDescriptionListsEveryOneCaches();
    void defaultViewsFromFirstDescription();
    void switchRemoved();
    void warningTexts_data();
    void warningTexts();
    void requestsReachTheirMonitor();
    void addressDialog();
    void remoteConnectionFails();
    void remoteLinkClosedByMonitor();
    void closeRemoteConnection();
    void localLinkLost();
    void peerLimits_data();
    void peerLimits();
    void oversizedInputDropsLink();
    void monitorStartBounded();
    void monitorComingUpLater();
};

// One row per received line. The columns say which link sends it, whether the window re-emits it
// through RmtSmMsgRecvd, and whether a debug trace is expected.
void TestMonitorLinks::routing_data()
{
    QTest::addColumn<bool>("fromRemote");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("passedOn");
    QTest::addColumn<bool>("debugText");
    QTest::newRow("03 local") << false << BuildMsg03(1, 1, 10) << true << false;
    QTest::newRow("04 remote") << true << BuildMsg04(1, 1, 12) << true << false;
    QTest::newRow("05 remote") << true << QStringLiteral("05:(c1,s1,n20,ip1.2.3.4):\r\n")
                               << true << false;
    // Description lines are passed on as well, not only consumed for the sidebar.
    QTest::newRow("01 remote") << true << DescriptionLine(2, 3) << true << false;
    // A number that is unknown, or that cannot be read, is dropped with a debug trace. A line with
    // no c field is dropped with no trace expected.
    QTest::newRow("unknown number") << false << QStringLiteral("07:(c1,s1):\r\n") << false
                                    << true;
    QTest::newRow("number unreadable") << false << QStringLiteral("xx:(c1,s1):\r\n") << false
                                       << true;
    QTest::newRow("no c field") << true << QStringLiteral("03:(s1,n10):\r\n") << false
                                << false;
}

void TestMonitorLinks::routing()
{
    QFETCH(bool, fromRemote);
    QFETCH(QString, line);
    QFETCH(bool, passedOn);
    QFETCH(bool, debugText);
    LinkedWindow linked;
    // The empty list opens no default views. The second argument also brings up the remote link,
    // so either fake can send.
    QVERIFY(linked.Start({}, true));
    QSignalSpy spy(linked.window.get(), &MatrixSwitcher::RmtSmMsgRecvd);
    if (debugText) {
        // A debug trace, shown only when turned on.
        QLoggingCategory::setFilterRules(QStringLiteral("pellor2.trace.debug=true"));
        // ignoreMessage also makes the row fail if the trace is never logged, so these rows prove
        // it is written. The filter rule stays set for the rows that run after.
        QTest::ignoreMessage(QtDebugMsg, "bad command received from SM");
    }

    (fromRemote ? linked.remote : linked.local).Send(line);
    if (passedOn) {
        QTRY_COMPARE(spy.size(), 1);
        // Labelled with the address the link was opened with.
        QCOMPARE(spy.at(0).at(0).toString(), line);
        QCOMPARE(spy.at(0).at(1).toString(), fromRemote ? kRemote : kLocal);
    } else {
        // No signal is expected, so nothing can be waited on; a fixed pause gives the window time
        // to handle the bytes before the count is read.
        QTest::qWait(150);
        QCOMPARE(spy.size(), 0);
    }
}

// The first five bytes hold no line end, so nothing is emitted. The second write completes two
// lines and starts a third, which stays buffered until the last write ends it.
void TestMonitorLinks::linesAcrossWrites()
{
    LinkedWindow linked;
    QVERIFY(linked.Start({}, false));
    QSignalSpy spy(linked.window.get(), &MatrixSwitcher::RmtSmMsgRecvd);
    // Half a line is kept until its end arrives; one write may hold several.
    const QByteArray two = (BuildMsg03(1, 1, 10) + BuildMsg04(1, 2, 11)).toLatin1();
    linked.local.Send(two.left(5));
    QTest::qWait(100);
    QCOMPARE(spy.size(), 0);
    linked.local.Send(two.mid(5) + QByteArray("03:(c1,"));
    QTRY_COMPARE(spy.size(), 2);
    // The second signal is exactly the 04 line. This shows the split point neither merged two
    // lines nor cut one.
    QCOMPARE(spy.at(1).at(0).toString(), BuildMsg04(1, 2, 11));
    // Bytes above 127 are Latin-1 characters.
    linked.local.Send(QByteArray("s1,n10,x\xe9):\r\n"));
    QTRY_COMPARE(spy.size(), 3);
    QCOMPARE(spy.at(2).at(0).toString(), QStringLiteral("03:(c1,s1,n10,x\u00e9):\r\n"));
}

void TestMonitorLinks::firstDescriptionListsEveryOneCaches()
{
    LinkedWindow linked;
    // One default view kind, so each newly listed switch gets one view. Both links send the same
    // description, giving two rows and two views.
    QVERIFY(linked.Start({1}, true));
    MatrixSwitcher* window = linked.window.get();
    const QString first = DescriptionLine(1, 3);
    // Differs from first in what output 1 reads back for Kvm: 3, as checked below.
    const QString second = DescriptionLine(1, 3, 4, 4, 3);

    linked.local.Send(first);
    linked.remote.Send(first);
    QTRY_COMPARE(SwitchRows(window),
                 (QStringList{"127.0.0.2|COM1| 3", "Local|COM1| 3"}));
    QCOMPARE(ConnectionRows(window), QStringList{kRemote});
    // The local view comes first because the local line was sent first.
    QCOMPARE(ViewKeys(window), (QStringList{"1 127.0.0.1 1 3", "1 127.0.0.2 1 3"}));
    QCOMPARE(window->FindSwitchInfo(kLocal, 1, 3), first);

    // A second description of a listed switch: no row, no view, but the
    // open views get it and it replaces the cached one of that switch only.
    QSignalSpy spy(window, &MatrixSwitcher::RmtSmMsgRecvd);
    linked.local.Send(second);
    QTRY_COMPARE(spy.size(), 1);
    QCOMPARE(SwitchRows(window).size(), 2);
    QCOMPARE(window->OpenViews().size(), 2);
    QCOMPARE(window->FindSwitchInfo(kLocal, 1, 3), second);
    QCOMPARE(window->FindSwitchInfo(kRemote, 1, 3), first);
    // QTRY, because the view's model may be updated after the signal has already been counted.
    QTRY_COMPARE(FindView(window, kLocal, 1)->virtualSwitch()->GetConnectedInputNumber(1, CT::Kvm),
                 3);
    // The remote view of the same COM and switch numbers keeps the first description.
    QVERIFY(FindView(window, kRemote, 1)->virtualSwitch()->GetConnectedInputNumber(1, CT::Kvm)
            != 3);

    // A view opened later shows the switch as last described, at once,
    // without waiting for the monitor's next description.
    const struct {
        QString host;
        bool onInput3;
    } later[] = {{kLocal, true}, {kRemote, false}};
    for (const auto& each : later) {
        // The new view is appended last. It is checked with no wait, so it is filled from
        // FindSwitchInfo as it opens.
        window->slot_OpenRemoteLineView(each.host, 1, 3);
        BaseSwitchView* view = window->OpenViews().last();
        QCOMPARE(view->GetHost(), each.host);
        QVERIFY(view->virtualSwitch());
        QCOMPARE(view->virtualSwitch()->GetConnectedInputNumber(1, CT::Kvm) == 3, each.onInput3);
        QVERIFY(view->parentWidget()->isVisible());
    }
    // A switch never described yields an empty string, not a stale entry.
    QCOMPARE(window->FindSwitchInfo(kLocal, 9, 9), QString());

    // Described at another size: the cache and every open view of that
    // switch follow, those of the other host's keep theirs.
    const QString resized = DescriptionLine(1, 3, 8, 2);
    linked.local.Send(resized);
    QTRY_COMPARE(window->FindSwitchInfo(kLocal, 1, 3), resized);
    for (BaseSwitchView* view : window->OpenViews()) {
        const bool local = view->GetHost() == kLocal;
        // Both local views, the default one and the one opened later, resize. Remote views stay at
        // 4 by 4.
        QTRY_COMPARE(view->virtualSwitch()->NumberOfInputs(), local ? 8 : 4);
        QCOMPARE(view->virtualSwitch()->NumberOfOutputs(), local ? 2 : 4);
    }
}

void TestMonitorLinks::defaultViewsFromFirstDescription()
{
    LinkedWindow linked;
    // Two default kinds are given as {3, 1}, yet the keys below list kind 1 first, so the view
    // order does not follow this list.
    QVERIFY(linked.Start({3, 1}, false));
    linked.local.Send(DescriptionLine(2, 7, 6, 5));
    QTRY_COMPARE(linked.window->OpenViews().size(), 2);
    QCOMPARE(ViewKeys(linked.window.get()),
             (QStringList{"1 127.0.0.1 2 7", "3 127.0.0.1 2 7"}));
    for (BaseSwitchView* view : linked.window->OpenViews()) {
        QVERIFY(view->virtualSwitch());
        // Every default view gets a model from the first description and a visible frame.
        QCOMPARE(view->virtualSwitch()->NumberOfOutputs(), 5);
        QVERIFY(view->parentWidget()->isVisible());
    }
}

void TestMonitorLinks::switchRemoved()
{
    LinkedWindow linked;
    QVERIFY(linked.Start({1}, false));
    MatrixSwitcher* window = linked.window.get();
    // Two switches on COM1 in one write; each gets one view of the single default kind.
    linked.local.Send(DescriptionLine(1, 1) + DescriptionLine(1, 2));
    QTRY_COMPARE(window->OpenViews().size(), 2);
    // A name typed on switch 1's view, used to show that the view's removal writes its names to
    // the file.
    QVERIFY(window->OpenViews().at(0)->virtualSwitch()->SetInputPortName(1, "Rack A"));

    // The same switch three times: one window. One for a switch never
    // listed still warns; the other switch on the same COM port too.
    linked.local.Send(BuildMsg02(1, 1));
    QTRY_COMPARE(window->Warnings().size(), 1);
    QCOMPARE(SwitchRows(window), QStringList{"Local|COM1| 2"});
    QTRY_COMPARE(ViewKeys(window), QStringList{"1 127.0.0.1 1 2"});
    QVERIFY(linked.env.NameFile().contains("Rack A"));
    // Two more removals of the same switch add no warning while the first is still open.
    linked.local.Send(BuildMsg02(1, 1) + BuildMsg02(1, 1));
    QTest::qWait(150);
    QCOMPARE(window->Warnings().size(), 1);
    // A switch never listed still warns, and the open views are untouched.
    linked.local.Send(BuildMsg02(4, 9));
    QTRY_COMPARE(window->Warnings().size(), 2);
    QCOMPARE(window->OpenViews().size(), 1);
    linked.local.Send(BuildMsg02(1, 2));
    QTRY_COMPARE(window->Warnings().size(), 3);
    QStringList texts;
    for (QDialog* warning : window->Warnings())
        texts.append(warning->findChild<QLabel*>()->text());
    // Each switch has exactly one warning, told apart by its text.
    QCOMPARE(texts.filter(QLatin1String("Switch 1 on COM1")).size(), 1);
    QCOMPARE(texts.filter(QLatin1String("Switch 2 on COM1")).size(), 1);
    QVERIFY(SwitchRows(window).isEmpty());
    QTRY_VERIFY(window->OpenViews().isEmpty());

    // A closed warning is freed; the next loss opens a new one.
    QPointer<QDialog> first;
    for (QDialog* warning : window->Warnings()) {
        if (warning->findChild<QLabel*>()->text().contains(QLatin1String("Switch 1 on COM1")))
            first = warning;
    }
    QVERIFY(first);
    first->findChild<QPushButton*>()->click();
    QTRY_VERIFY(first.isNull());
    QCOMPARE(window->Warnings().size(), 2);
    // The switch is no longer listed, yet a removal after its warning was closed opens a fresh
    // one.
    linked.local.Send(BuildMsg02(1, 1));
    QTRY_COMPARE(window->Warnings().size(), 3);
    // The cache outlives the switch.
    QVERIFY(!window->FindSwitchInfo(kLocal, 1, 1).isEmpty());
}

void TestMonitorLinks::warningTexts_data()
{
    // The local text names only the switch and COM port. The remote text adds the host's address.
    QTest::addColumn<bool>("fromRemote");
    QTest::addColumn<QString>("text");
    QTest::newRow("local") << false
                           << QStringLiteral(
                                  "Communication with Switch 12 on COM3 has been delayed or "
                                  "lost.  Verify connections and then press 'Discover' to "
                                  "attempt to reestablish communication.");
    QTest::newRow("remote") << true
                            << QStringLiteral(
                                   "Communication with Switch 12, COM3 on 127.0.0.2 has been "
                                   "delayed or lost.  Verify connections and then press "
                                   "'Discover' to attempt to reestablish communication.");
}

void TestMonitorLinks::warningTexts()
{
    QFETCH(bool, fromRemote);
    QFETCH(QString, text);
    LinkedWindow linked;
    QVERIFY(linked.Start({}, fromRemote));
    (fromRemote ? linked.remote : linked.local).Send(BuildMsg02(3, 12));
    QTRY_COMPARE(linked.window->Warnings().size(), 1);
    QDialog* warning = linked.window->Warnings().at(0);
    QCOMPARE(warning->objectName(), QStringLiteral("warning"));
    QCOMPARE(warning->windowTitle(), QStringLiteral("QNL Trevant"));
    // Not modal, so several warnings can stay open together, as switchRemoved relies on.
    QVERIFY(!warning->isModal());
    QCOMPARE(warning->width(), 408);
    QCOMPARE(warning->findChild<QLabel*>()->text(), text);
    QCOMPARE(warning->findChild<QPushButton*>()->text(), QStringLiteral("&Ok"));
    // The whole text fits.
    QLabel* label = warning->findChild<QLabel*>();
    // The label is at least as tall as its wrapped text needs at its width, so no line is clipped.
    QVERIFY(label->height() >= label->heightForWidth(label->width()));
}

void TestMonitorLinks::requestsReachTheirMonitor()
{
    LinkedWindow linked;
    // The description comes only from the remote link, so the one view belongs to that host.
    QVERIFY(linked.Start({1}, true));
    MatrixSwitcher* window = linked.window.get();
    linked.remote.Send(DescriptionLine(1, 4));
    QTRY_COMPARE(window->OpenViews().size(), 1);

    // The view's request goes to the monitor of its host, unchanged.
    BaseSwitchView* view = window->OpenViews().at(0);
    // A connection made in the remote view becomes one line, sent unchanged to the remote fake
    // only.
    view->makeConnection(view->virtualSwitch(), 2, 3, CT::Kvm);
    // Waits for a full line end before taking lines, so a partly received line is not split.
    QTRY_VERIFY(linked.remote.received.endsWith('\n'));
    QCOMPARE(linked.remote.TakeLines(), QStringList{BuildMsg10(1, 4, 2, 3)});
    window->SendMsgToSm(BuildMsg16(1, 1, 2), kLocal);
    QTRY_VERIFY(linked.local.received.endsWith('\n'));
    QCOMPARE(linked.local.TakeLines(), QStringList{BuildMsg16(1, 1, 2)});
    // Hosts without a link get nothing.
    window->SendMsgToSm(BuildMsg16(1, 1, 3), QStringLiteral("127.0.0.3"));
    window->CloseConnectionToLocalSmServer();
    window->SendMsgToSm(BuildMsg16(1, 1, 4), kLocal);
    QTest::qWait(150);
    QVERIFY(linked.local.TakeLines().isEmpty());
    QVERIFY(linked.remote.TakeLines().isEmpty());
}

void TestMonitorLinks::addressDialog()
{
    LinkedWindow linked;
    QVERIFY(linked.Start({}, true));
    MatrixSwitcher* window = linked.window.get();

    // An address already linked, and the local address while its link is
    // up, open nothing new.
    for (const QString& address : {kRemote, kLocal}) {
        // Each address is typed as the answer to the dialog that slot_OpenNewConnection opens.
        AnswerAddress(address);
        window->slot_OpenNewConnection();
    }
    QTest::qWait(150);
    // Each fake accepted exactly one connection, the one made by Start.
    QCOMPARE(linked.remote.Accepted(), 1);
    QCOMPARE(linked.local.Accepted(), 1);
    QCOMPARE(window->RemoteHosts(), QStringList{kRemote});

    // Without a local link, typing its address is "Reconnect To Local".
    window->CloseConnectionToLocalSmServer();
    AnswerAddress(kLocal);
    window->slot_OpenNewConnection();
    QTRY_COMPARE(linked.local.Accepted(), 2);
    QCOMPARE(window->RemoteHosts(), QStringList{kRemote});

    // A cancelled dialog does nothing.
    AnswerNextModal("IPDialog", [](QWidget* dialog) { static_cast<QDialog*>(dialog)->reject(); });
    window->slot_OpenNewConnection();
    QCOMPARE(window->RemoteHosts(), QStringList{kRemote});
}

void TestMonitorLinks::remoteConnectionFails()
{
    LinkedWindow linked;
    // The remote fake is not started, so the connection attempt fails.
    QVERIFY(linked.Start({}, false));
    MatrixSwitcher* window = linked.window.get();
    BoxWatcher boxes;
    AnswerAddress(kRemote);
    window->slot_OpenNewConnection();
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).title, QStringLiteral("QNL Trevant"));
    QCOMPARE(boxes.boxes.at(0).text,
             QStringLiteral("Unable to connect to host. Please make sure the address is correct "
                            "and that the host is running the QNL Switch Monitor"));
    // Dropped, so that the address can be tried again.
    QCOMPARE(window->RemoteHosts(), QStringList{});
    QVERIFY(ConnectionRows(window).isEmpty());
    // Once the fake listens, the same address connects, and no second box appears.
    QVERIFY(linked.remote.Listen());
    AnswerAddress(kRemote);
    window->slot_OpenNewConnection();
    QTRY_COMPARE(linked.remote.Connected(), 1);
    QTRY_COMPARE(ConnectionRows(window), QStringList{kRemote});
    QCOMPARE(boxes.boxes.size(), 1);
}

void TestMonitorLinks::remoteLinkClosedByMonitor()
{
    LinkedWindow linked;
    QVERIFY(linked.Start({1}, true));
    MatrixSwitcher* window = linked.window.get();
    BoxWatcher boxes;
    // Two remote switches on different COM ports plus one local one give three views.
    linked.remote.Send(DescriptionLine(1, 1) + DescriptionLine(2, 2));
    linked.local.Send(DescriptionLine(1, 1));
    QTRY_COMPARE(window->OpenViews().size(), 3);
    for (BaseSwitchView* view : window->OpenViews()) {
        if (view->GetHost() == kRemote && view->GetComport() == 2)
            QVERIFY(view->virtualSwitch()->SetOutputPortName(2, "Remote Desk"));
    }

    // Only the remote host's views, rows and connection row go, and its typed names are saved. A
    // remote loss raises no box.
    linked.remote.CloseClients();
    QTRY_COMPARE(ViewKeys(window), QStringList{"1 127.0.0.1 1 1"});
    QCOMPARE(SwitchRows(window), QStringList{"Local|COM1| 1"});
    QVERIFY(ConnectionRows(window).isEmpty());
    QCOMPARE(window->RemoteHosts(), QStringList{});
    QVERIFY(linked.env.NameFile().contains("Remote Desk"));
    QTest::qWait(100);
    QCOMPARE(boxes.boxes.size(), 0);
}

void TestMonitorLinks::closeRemoteConnection()
{
    LinkedWindow linked;
    QVERIFY(linked.Start({1}, true));
    MatrixSwitcher* window = linked.window.get();
    BoxWatcher boxes;
    linked.remote.Send(DescriptionLine(1, 1));
    QTRY_COMPARE(window->OpenViews().size(), 1);

    // An unknown host is ignored.
    window->slot_CloseConnection(QStringLiteral("127.0.0.9"));  // no such link
    QCOMPARE(window->RemoteHosts(), QStringList{kRemote});
    window->slot_CloseConnection(kRemote);
    // Closing the link removes the host, its views and its rows before returning, as the checks
    // here do not wait.
    QCOMPARE(window->RemoteHosts(), QStringList{});
    QVERIFY(window->OpenViews().isEmpty());
    QVERIFY(SwitchRows(window).isEmpty());
    QVERIFY(ConnectionRows(window).isEmpty());
    // The fake sees the disconnect only later.
    QTRY_COMPARE(linked.remote.Connected(), 0);
    // Our own close is no lost link.
    QTest::qWait(100);
    QCOMPARE(boxes.boxes.size(), 0);
}

void TestMonitorLinks::localLinkLost()
{
    LinkedWindow linked;
    // Two default kinds and one switch per host give four views.
    QVERIFY(linked.Start({1, 2}, true));
    MatrixSwitcher* window = linked.window.get();
    BoxWatcher boxes;
    linked.local.Send(DescriptionLine(1, 1));
    linked.remote.Send(DescriptionLine(1, 1));
    QTRY_COMPARE(window->OpenViews().size(), 4);
    QVERIFY(FindView(window, kLocal, 2)->virtualSwitch()->SetInputPortName(3, "Local Rack"));

    linked.local.CloseClients();
    // Losing the local link shows a single box with this text.
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).title, QStringLiteral("QNL Trevant"));
    QCOMPARE(boxes.boxes.at(0).text,
             QStringLiteral("The connection to the local Switch Monitor has been lost. Please "
                            "launch the Switch Monitor or reconnect.\n"));
    // Only the remote host's rows and views remain.
    QCOMPARE(SwitchRows(window), QStringList{"127.0.0.2|COM1| 1"});
    QCOMPARE(ViewKeys(window), (QStringList{"1 127.0.0.2 1 1", "2 127.0.0.2 1 1"}));
    QVERIFY(window->LocalSocket() == nullptr);
    QVERIFY(linked.env.NameFile().contains("Local Rack"));
    QTest::qWait(100);
    QCOMPARE(boxes.boxes.size(), 1);
    // A lost link does not start the monitor again.
    QCOMPARE(linked.launches, 0);
}

// Rows accept COM 1 to 10 and switch 1 to 15, reject 0 and the values just beyond those ranges,
// and reject a description with no s field. A 02 line outside the ranges raises no warning.
void TestMonitorLinks::peerLimits_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("listed");
    QTest::newRow("01 COM 10 switch 15") << DescriptionLine(10, 15) << true;
    QTest::newRow("01 COM 11") << DescriptionLine(11, 1) << false;
    QTest::newRow("01 COM 0") << DescriptionLine(0, 1) << false;
    QTest::newRow("01 switch 16") << DescriptionLine(1, 16) << false;
    QTest::newRow("01 switch 0") << DescriptionLine(1, 0) << false;
    QTest::newRow("01 without s") << QStringLiteral("01:(c1;i4;o4):\r\n") << false;
    QTest::newRow("02 COM 11") << BuildMsg02(11, 1) << false;
    QTest::newRow("02 switch 99") << BuildMsg02(1, 99) << false;
}

void TestMonitorLinks::peerLimits()
{
    QFETCH(QString, line);
    QFETCH(bool, listed);
    LinkedWindow linked;
    QVERIFY(linked.Start({1}, false));
    QSignalSpy spy(linked.window.get(), &MatrixSwitcher::RmtSmMsgRecvd);
    linked.local.Send(line);
    if (listed) {
        QTRY_COMPARE(spy.size(), 1);
        // The accepted row both passes the line on and lists one switch.
        QCOMPARE(SwitchRows(linked.window.get()).size(), 1);
    } else {
        QTest::qWait(150);
        QCOMPARE(spy.size(), 0);
        QVERIFY(SwitchRows(linked.window.get()).isEmpty());
        // A rejected line leaves no row, view or warning behind.
        QVERIFY(linked.window->OpenViews().isEmpty());
        QVERIFY(linked.window->Warnings().isEmpty());
    }
}

void TestMonitorLinks::oversizedInputDropsLink()
{
    LinkedWindow linked;
    QVERIFY(linked.Start({}, true));
    MatrixSwitcher* window = linked.window.get();
    BoxWatcher boxes;
    linked.remote.Send(DescriptionLine(1, 1));
    QTRY_COMPARE(SwitchRows(window).size(), 1);

    // A remote peer that never ends its line is dropped without a message;
    // the local one like a lost link.
    linked.remote.Send(QByteArray(70 * 1024, 'x'));
    QTRY_COMPARE(window->RemoteHosts(), QStringList{});
    QTRY_COMPARE(linked.remote.Connected(), 0);
    QVERIFY(SwitchRows(window).isEmpty());
    QCOMPARE(boxes.boxes.size(), 0);

    linked.local.Send(QByteArray(40 * 1024, 'y'));
    QTest::qWait(100);
    // One 40 KiB write leaves the local link up.
    QVERIFY(window->LocalSocket());
    // The second write makes 80 KiB of unended line, and the link is then handled as lost, with
    // the box.
    linked.local.Send(QByteArray(40 * 1024, 'y'));
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QVERIFY(window->LocalSocket() == nullptr);
}

void TestMonitorLinks::monitorStartBounded()
{
    ControlEnvironment env;
    // Nothing listens for the local link here, so the started monitor never answers.
    ControlOptions().SetGuiRunTimes(1);
    ControlOptions().SetRemoteOnly(false);
    int launches = 0;
    // The launches counter counts the times the window starts the monitor.
    auto window = MakeWindow(&launches);
    window->SetMonitorStartBounds(1000, 100);
    BoxWatcher boxes;

    // Go starts the first launch.
    window->Go();
    QTRY_COMPARE(launches, 1);
    // Further requests while the start is pending start nothing new.
    window->LaunchSM();
    window->OpenConnectionToLocalSmServer();
    // A long timeout, because the window gives up only after its own bounds run out.
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 1, 20000);
    QCOMPARE(launches, 1);
    QCOMPARE(boxes.boxes.at(0).text,
             QStringLiteral("The connection to the local Switch Monitor has been lost. Please "
                            "launch the Switch Monitor or reconnect.\n"));
    // After the box, the window starts nothing on its own.
    QTest::qWait(300);
    QCOMPARE(launches, 1);
    QCOMPARE(boxes.boxes.size(), 1);

    // A new request may start one more.
    window->LaunchSM();
    QTRY_COMPARE(launches, 2);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.boxes.size(), 2, 20000);
}

void TestMonitorLinks::monitorComingUpLater()
{
    ControlEnvironment env;
    ControlOptions().SetGuiRunTimes(1);
    ControlOptions().SetRemoteOnly(false);
    FakeMonitor monitor;
    int launches = 0;
    // The started monitor listens two seconds later.
    auto window = MakeWindow(&launches, [&monitor] {
        QTimer::singleShot(2000, &monitor, [&monitor] { QVERIFY(monitor.Listen()); });
    });
    BoxWatcher boxes;
    window->Go();
    // The window keeps trying until it connects, and it connects exactly once after one launch.
    QTRY_COMPARE_WITH_TIMEOUT(monitor.Connected(), 1, 20000);
    QCOMPARE(launches, 1);
    monitor.Send(DescriptionLine(1, 1));
    QTRY_COMPARE(SwitchRows(window.get()), QStringList{"Local|COM1| 1"});
    // A late-arriving monitor shows no lost-link box.
    QCOMPARE(boxes.boxes.size(), 0);
}

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TestMonitorLinks)
#include "test_monitor_links.moc"
