// The sidebar: its row texts, the slots that keep the lists current, the
// buttons' states and signals, and both lists' context menus.
#include <QContextMenuEvent>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItem>

#include <functional>
#include <map>

#include "control/connectionlistview.h"
#include "control/floatwindow.h"
#include "control/monitorhub.h"
#include "control/switchlistview.h"
#include "control/wizard.h"
#include "popupanswer.h"
#include "textswhole.h"

namespace {

// Every row of a list as "text|text|...", in the list's order.
QStringList Rows(const QTreeWidget* list)
{
    // Only top-level rows are read, each column's text joined by '|': a local switch on COM1
    // numbered 3 reads "Local|COM1| 3", with the number padded to two characters.
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = list->topLevelItem(i);
        QStringList texts;
        for (int c = 0; c < list->columnCount(); ++c)
            texts << row->text(c);
        rows << texts.join('|');
    }
    return rows;
}

// Takes its list by value and sorts the copy, for comparisons where the sidebar's row order is not
// under test.
QStringList Sorted(QStringList rows)
{
    rows.sort();
    return rows;
}

// Stands in for the main window around the sidebar: the wizard talks to
// the window that holds the sidebar.
class FakeMainWindow : public MonitorHub {
    Q_OBJECT
public:
    // Each SendMsgToSm call stored as "host line", with the line trimmed; webServerEntry reads the
    // first entry.
    QStringList sent;
public slots:
    // Records the request in sent instead of passing it on.
    void SendMsgToSm(QString line, QString host) override { sent << host + ' ' + line.trimmed(); }
};

} // namespace

// init gives each test function a new main window and sidebar, and cleanup deletes the main
// window, so rows, selections and signal connections made in one test do not reach the next.
class TestSidebar : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<FakeMainWindow> main;
    FloatWindow* sidebar = nullptr;

    // The sidebar's connection list is found by type; the switch list comes from SwitchList().
    ConnectionListView* Connections() { return sidebar->findChild<ConnectionListView*>(); }
    // Matches the exact text, mnemonic ampersand included, as EnabledButtons and the click tests
    // pass it.
    QPushButton* Button(const QString& text)
    {
        for (QPushButton* button : sidebar->findChildren<QPushButton*>()) {
            if (button->text() == text)
                return button;
        }
        return nullptr;
    }
    QStringList EnabledButtons()
    {
        // Names come in this fixed order, not the layout's, so a comparison shows just which
        // buttons are enabled.
        QStringList names;
        for (const char* text : {"&Line", "&Matrix", "&Table", "&Open", "&Close"}) {
            if (Button(text)->isEnabled())
                names << text;
        }
        return names;
    }
    // Selects the row whose texts, joined as Rows() writes them, are `row`.
    void Select(QTreeWidget* list, const QString& row)
    {
        const int index = Rows(list).indexOf(row);
        // A row that is not there fails the test; as with any QVERIFY in a helper, only this
        // helper returns and the caller goes on.
        QVERIFY2(index >= 0, qPrintable(row));
        // Making the row current selects it as a click would; the button states that buttonStates
        // checks follow from it.
        list->setCurrentItem(list->topLevelItem(index));
    }
    // Writes each of the six view requests the sidebar emits as
    // "signal host comport switch" (no host for the local ones).
    void RecordViewRequests(QStringList& emitted)
    {
        // Connects one local signal (comport, switch) so each emission appends "name  c s"; the
        // double space stands for the empty host, e.g. "OpenLocalLineView  2 3".
        const auto local = [this, &emitted](void (FloatWindow::*signal)(int, int), const char* name) {
            connect(sidebar, signal, this, [&emitted, name](int c, int s) {
                emitted << QStringLiteral("%1  %2 %3").arg(name).arg(c).arg(s);
            });
        };
        const auto remote = [this, &emitted](void (FloatWindow::*signal)(QString, int, int), const char* name) {
            connect(sidebar, signal, this, [&emitted, name](QString h, int c, int s) {
                emitted << QStringLiteral("%1 %2 %3 %4").arg(name, h).arg(c).arg(s);
            });
        };
        local(&FloatWindow::OpenLocalLineView, "OpenLocalLineView");
        local(&FloatWindow::OpenLocalMatrixView, "OpenLocalMatrixView");
        local(&FloatWindow::OpenLocalTableView, "OpenLocalTableView");
        remote(&FloatWindow::OpenRemoteLineView, "OpenRemoteLineView");
        remote(&FloatWindow::OpenRemoteMatrixView, "OpenRemoteMatrixView");
        remote(&FloatWindow::OpenRemoteTableView, "OpenRemoteTableView");
    }
    // A right click inside the list; answers whether the list took it.
    bool RightClick(QTreeWidget* list)
    {
        // A mouse context-menu event at (5, 5) in the viewport, sent straight to it. sendEvent
        // returns only after the handler does, so a menu that the handler runs with exec must be
        // answered by RunPopup's timer.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                                list->viewport()->mapToGlobal(QPoint(5, 5)));
        // Starting unaccepted lets the result show whether the list's handler accepted the event
        // or left it to go on to the parents.
        event.setAccepted(false);
        QCoreApplication::sendEvent(list->viewport(), &event);
        return event.isAccepted();
    }
    // A fixture of local and remote rows on two hosts, and a third remote
    // host with a connection row only.
    void Fill()
    {
        sidebar->AddRemoteSwitch("127.0.0.1", 1, 3);
        sidebar->AddLocalSwitch(1, 12);
        sidebar->AddLocalSwitch(1, 16);
        sidebar->AddLocalSwitch(2, 3);
        sidebar->AddRemoteSwitch("10.0.0.5", 1, 3);
        sidebar->AddRemoteSwitch("10.0.0.5", 2, 4);
        sidebar->AddRemoteSwitch("10.0.0.6", 1, 3);
        sidebar->AddConnection("10.0.0.7");
    }

private slots:
    void init()
    {
        main = std::make_unique<FakeMainWindow>();
        sidebar = new FloatWindow(main.get(), "class FloatWindow");
        // Shown and waited for until exposed, so clicks, key presses and popup menus reach a real
        // window.
        main->resize(360, 500);
        sidebar->resize(360, 500);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }
    void cleanup() { main.reset(); }

    void rowTexts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("comport");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("connections");
        QTest::newRow("local, one digit") << "127.0.0.1" << 1 << 3 << "Local|COM1| 3" << QStringList{};
        QTest::newRow("local, two digits") << "127.0.0.1" << 10 << 15 << "Local|COM10|15" << QStringList{};
        QTest::newRow("remote") << "192.168.1.20" << 4 << 9 << "192.168.1.20|COM4| 9"
                                << QStringList{"192.168.1.20"};
        QTest::newRow("remote, ten") << "10.0.0.5" << 2 << 10 << "10.0.0.5|COM2|10"
                                     << QStringList{"10.0.0.5"};
    }
    void rowTexts()
    {
        QFETCH(QString, host);
        QFETCH(int, comport);
        QFETCH(int, number);
        QFETCH(QString, row);
        QFETCH(QStringList, connections);
        // The second identical report changes nothing in either list.
        for (int i = 0; i < 2; ++i) {
            sidebar->AddRemoteSwitch(host, comport, number);
            QCOMPARE(Rows(sidebar->SwitchList()), QStringList{row});
            QCOMPARE(Rows(Connections()), connections);
        }
        QVERIFY(sidebar->IsAlreadyInRemoteList(host, comport, number));
        // Reading the row back gives the numbers it was made from.
        const QTreeWidgetItem* item = sidebar->SwitchList()->topLevelItem(0);
        QCOMPARE(SwitchRowComport(item), comport);
        QCOMPARE(SwitchRowSwitch(item), number);
    }

    // Text the add slots would not make reads as 0: "COMx" and "ab" have no digits, "CO" is
    // shorter than the prefix, and an empty switch column gives 0 too; a leading space, as in "
    // 7", still reads 7.
    void readingBack_data()
    {
        QTest::addColumn<QString>("comportText");
        QTest::addColumn<QString>("switchText");
        QTest::addColumn<int>("comport");
        QTest::addColumn<int>("number");
        QTest::newRow("made by the add slots") << "COM10" << " 7" << 10 << 7;
        QTest::newRow("no numbers") << "COMx" << "ab" << 0 << 0;
        QTest::newRow("short texts") << "CO" << "" << 0 << 0;
    }
    void readingBack()
    {
        QFETCH(QString, comportText);
        QFETCH(QString, switchText);
        // Built by hand outside any list, with columns host, comport and switch, so the readers
        // meet texts the sidebar never writes.
        const QTreeWidgetItem row(QStringList{"h", comportText, switchText});
        QTEST(SwitchRowComport(&row), "comport");
        QTEST(SwitchRowSwitch(&row), "number");
    }

    void lookups_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("comport");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("listed");
        QTest::newRow("local address") << "127.0.0.1" << 1 << 3 << true;
        QTest::newRow("local text") << "Local" << 1 << 3 << true;
        QTest::newRow("local, other port") << "127.0.0.1" << 3 << 3 << false;
        QTest::newRow("remote") << "10.0.0.5" << 2 << 4 << true;
        QTest::newRow("remote, other host's switch") << "10.0.0.6" << 2 << 4 << false;
        QTest::newRow("host with a connection only") << "10.0.0.7" << 1 << 3 << false;
        QTest::newRow("case counts") << "local" << 1 << 3 << false;
    }
    void lookups()
    {
        Fill();
        QFETCH(QString, host);
        QFETCH(int, comport);
        QFETCH(int, number);
        QTEST(sidebar->IsAlreadyInRemoteList(host, comport, number), "listed");
        // For the local address, the local lookup, which takes no host, must give the same answer.
        if (host == "127.0.0.1")
            QTEST(sidebar->IsAlreadyInLocalList(comport, number), "listed");
    }

    void connectionRows()
    {
        sidebar->AddConnection("10.0.0.7");
        sidebar->AddConnection("10.0.0.7");
        QVERIFY(sidebar->AlreadyInConnectionsList("10.0.0.7"));
        QVERIFY(!sidebar->AlreadyInConnectionsList("10.0.0.70"));
        QCOMPARE(Rows(Connections()), QStringList{"10.0.0.7"});
        // A remote switch of a host that already has its row adds none.
        sidebar->AddRemoteSwitch("10.0.0.7", 1, 1);
        QCOMPARE(Rows(Connections()), QStringList{"10.0.0.7"});
        // Removing a host that has no row leaves the list as it was.
        sidebar->RemoveConnection("10.0.0.9");
        QCOMPARE(Rows(Connections()), QStringList{"10.0.0.7"});
        sidebar->RemoveConnection("10.0.0.7");
        QVERIFY(Rows(Connections()).isEmpty());
        // The switch row is no record of a connection.
        QCOMPARE(Rows(sidebar->SwitchList()), QStringList{"10.0.0.7|COM1| 1"});
    }

    void removals_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("gone");
        QTest::addColumn<QStringList>("connectionsGone");
        QTest::newRow("RemoveLocalSwitch") << "RemoveLocalSwitch 1 3" << QStringList{"Local|COM1| 3"} << QStringList{};
        QTest::newRow("RemoveRemoteSwitch local") << "RemoveRemoteSwitch 127.0.0.1 1 3"
                                                  << QStringList{"Local|COM1| 3"} << QStringList{};
        QTest::newRow("RemoveRemoteSwitch keeps the connection")
            << "RemoveRemoteSwitch 10.0.0.6 1 3" << QStringList{"10.0.0.6|COM1| 3"} << QStringList{};
        QTest::newRow("RemoveRemoteSwitch absent") << "RemoveRemoteSwitch 10.0.0.5 1 9" << QStringList{}
                                                   << QStringList{};
        QTest::newRow("ClearLocalCOMPort") << "ClearLocalCOMPort 1"
                                           << QStringList{"Local|COM1| 3", "Local|COM1|12"} << QStringList{};
        QTest::newRow("ClearRemoteCOMPort local") << "ClearRemoteCOMPort 127.0.0.1 1"
                                                  << QStringList{"Local|COM1| 3", "Local|COM1|12"}
                                                  << QStringList{};
        QTest::newRow("ClearRemoteCOMPort") << "ClearRemoteCOMPort 10.0.0.5 2"
                                            << QStringList{"10.0.0.5|COM2| 4"} << QStringList{};
        QTest::newRow("ClearRemoteHost local")
            << "ClearRemoteHost 127.0.0.1"
            << QStringList{"Local|COM1| 3", "Local|COM1|12", "Local|COM1|16", "Local|COM2| 3"}
            << QStringList{};
        QTest::newRow("ClearRemoteHost") << "ClearRemoteHost 10.0.0.5"
                                         << QStringList{"10.0.0.5|COM1| 3", "10.0.0.5|COM2| 4"}
                                         << QStringList{"10.0.0.5"};
        QTest::newRow("ClearRemoteHost, connection only") << "ClearRemoteHost 10.0.0.7" << QStringList{}
                                                          << QStringList{"10.0.0.7"};
        QTest::newRow("ClearAllLocal")
            << "ClearAllLocal"
            << QStringList{"Local|COM1| 3", "Local|COM1|12", "Local|COM1|16", "Local|COM2| 3"}
            << QStringList{};
        QTest::newRow("ClearAllRemote")
            << "ClearAllRemote" << QStringList{"10.0.0.5|COM1| 3", "10.0.0.5|COM2| 4", "10.0.0.6|COM1| 3"}
            << QStringList{};
        QTest::newRow("ClearAll") << "ClearAll"
                                  << QStringList{"Local|COM1| 3", "Local|COM1|12", "Local|COM1|16",
                                                 "Local|COM2| 3", "10.0.0.5|COM1| 3", "10.0.0.5|COM2| 4",
                                                 "10.0.0.6|COM1| 3"}
                                  << QStringList{};
        QTest::newRow("RemoveConnection") << "RemoveConnection 10.0.0.6" << QStringList{}
                                          << QStringList{"10.0.0.6"};
    }
    void removals()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, gone);
        QFETCH(QStringList, connectionsGone);
        Fill();
        const QStringList before = Rows(sidebar->SwitchList());
        const QStringList connectionsBefore = Rows(Connections());
        // Guards the fixture: three connection rows before the operation.
        QCOMPARE(connectionsBefore.size(), 3);

        // The first word picks the slot from the map below (at() throws on a name it lacks); later
        // words are read by position as a host or, through number, as integers.
        const QStringList words = operation.split(' ');
        const auto number = [&words](int i) { return words.at(i).toInt(); };
        const std::map<QString, std::function<void()>> operations{
            {"RemoveLocalSwitch", [&] { sidebar->RemoveLocalSwitch(number(1), number(2)); }},
            {"RemoveRemoteSwitch", [&] { sidebar->RemoveRemoteSwitch(words.at(1), number(2), number(3)); }},
            {"ClearLocalCOMPort", [&] { sidebar->ClearLocalCOMPort(number(1)); }},
            {"ClearRemoteCOMPort", [&] { sidebar->ClearRemoteCOMPort(words.at(1), number(2)); }},
            {"ClearRemoteHost", [&] { sidebar->ClearRemoteHost(words.at(1)); }},
            {"ClearAllLocal", [&] { sidebar->ClearAllLocal(); }},
            {"ClearAllRemote", [&] { sidebar->ClearAllRemote(); }},
            {"ClearAll", [&] { sidebar->ClearAll(); }},
            {"RemoveConnection", [&] { sidebar->RemoveConnection(words.at(1)); }},
        };
        operations.at(words.first())();

        // Each gone row must have been present exactly once, so a misspelt expectation fails
        // rather than passing because there was nothing to remove. Switch rows are compared
        // sorted, connection rows in their list order.
        QStringList expected = before;
        for (const QString& row : gone)
            QVERIFY2(expected.removeAll(row) == 1, qPrintable(row));
        QCOMPARE(Sorted(Rows(sidebar->SwitchList())), Sorted(expected));
        QStringList expectedConnections = connectionsBefore;
        for (const QString& row : connectionsGone)
            QVERIFY(expectedConnections.removeAll(row) == 1);
        QCOMPARE(Rows(Connections()), expectedConnections);
    }

    void sortedByHost()
    {
        sidebar->AddLocalSwitch(2, 1);
        sidebar->AddLocalSwitch(1, 10);
        sidebar->AddRemoteSwitch("10.0.0.5", 1, 1);
        sidebar->AddLocalSwitch(1, 3);
        QCOMPARE(Rows(sidebar->SwitchList()),
                 (QStringList{"10.0.0.5|COM1| 1", "Local|COM1| 3", "Local|COM1|10", "Local|COM2| 1"}));
    }

    // Open is enabled whatever is selected. The three view buttons need a selected switch row and
    // Close needs a selected connection row, and selecting in one list leaves the other list's
    // selection alone.
    void buttonStates()
    {
        Fill();
        QCOMPARE(EnabledButtons(), QStringList{"&Open"});
        Select(sidebar->SwitchList(), "Local|COM1| 3");
        QCOMPARE(EnabledButtons(), (QStringList{"&Line", "&Matrix", "&Table", "&Open"}));
        Select(Connections(), "10.0.0.6");
        QCOMPARE(EnabledButtons(), (QStringList{"&Line", "&Matrix", "&Table", "&Open", "&Close"}));

        // The monitor reports the selected switch gone: its row leaves the
        // list and the view buttons follow.
        sidebar->RemoveRemoteSwitch("127.0.0.1", 1, 3);
        QVERIFY(!sidebar->SwitchList()->SelectedRow());
        QCOMPARE(EnabledButtons(), (QStringList{"&Open", "&Close"}));

        // The link to the selected host ends.
        sidebar->ClearRemoteHost("10.0.0.6");
        QCOMPARE(EnabledButtons(), QStringList{"&Open"});

        Select(sidebar->SwitchList(), "10.0.0.5|COM2| 4");
        // Clearing every row after a new selection disables the view buttons again.
        sidebar->ClearAll();
        QCOMPARE(EnabledButtons(), QStringList{"&Open"});
    }

    void sidebarLooks()
    {
        Fill();
        Select(sidebar->SwitchList(), "10.0.0.5|COM2| 4");
        // Big enough for the size hint and at least 260 by 420; processEvents lets the new size
        // reach the layouts before the texts and columns are measured.
        main->resize(sidebar->sizeHint().expandedTo(QSize(260, 420)));
        sidebar->resize(main->size());
        QCoreApplication::processEvents();
        CheckTextsWhole(sidebar, "sidebar");
        // Each column is as wide as its widest text.
        SwitchListView* list = sidebar->SwitchList();
        for (int c = 0; c < list->columnCount(); ++c) {
            for (int i = 0; i < list->topLevelItemCount(); ++i) {
                const QString text = list->topLevelItem(i)->text(c);
                // Strictly wider than the text, so no text fills a column to its edge.
                QVERIFY2(list->columnWidth(c) > list->fontMetrics().horizontalAdvance(text), qPrintable(text));
            }
        }
    }

    // A view button emits the Local signal with no host for a "Local" row, and the Remote signal
    // with the host otherwise, both with the selected COM2 row's port and number.
    void viewButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("expected");
        QTest::newRow("line, local") << "&Line" << "Local" << "OpenLocalLineView  2 3";
        QTest::newRow("matrix, local") << "&Matrix" << "Local" << "OpenLocalMatrixView  2 3";
        QTest::newRow("table, local") << "&Table" << "Local" << "OpenLocalTableView  2 3";
        QTest::newRow("line, remote") << "&Line" << "10.0.0.5" << "OpenRemoteLineView 10.0.0.5 2 4";
        QTest::newRow("matrix, remote") << "&Matrix" << "10.0.0.5" << "OpenRemoteMatrixView 10.0.0.5 2 4";
        QTest::newRow("table, remote") << "&Table" << "10.0.0.5" << "OpenRemoteTableView 10.0.0.5 2 4";
    }
    void viewButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, host);
        QStringList emitted;
        RecordViewRequests(emitted);
        Fill();

        // Without a selected row the slot does nothing.
        const QByteArray slot = button.mid(1).toLatin1() + "Clicked";
        // The slot is called by name, e.g. "&Line" gives "LineClicked"; invokeMethod reports false
        // when no such slot exists.
        QVERIFY(QMetaObject::invokeMethod(sidebar, slot.constData()));
        QVERIFY(emitted.isEmpty());

        Select(sidebar->SwitchList(), host + (host == "Local" ? "|COM2| 3" : "|COM2| 4"));
        QTest::mouseClick(Button(button), Qt::LeftButton);
        QFETCH(QString, expected);
        QCOMPARE(emitted, QStringList{expected});
    }

    void closeAndOpenButtons()
    {
        QSignalSpy close(sidebar, &FloatWindow::CloseConnection);
        QSignalSpy open(sidebar, &FloatWindow::OpenNewConnection);
        Fill();
        QVERIFY(QMetaObject::invokeMethod(sidebar, "CloseClicked"));
        QCOMPARE(close.count(), 0);
        Select(Connections(), "10.0.0.7");
        QTest::mouseClick(Button("&Close"), Qt::LeftButton);
        QCOMPARE(close.count(), 1);
        QCOMPARE(close.at(0).at(0).toString(), QString("10.0.0.7"));
        QTest::mouseClick(Button("&Open"), Qt::LeftButton);
        QCOMPARE(open.count(), 1);
    }

    // Unlike the buttons, a menu entry on a "Local" row emits the Remote signal with host
    // 127.0.0.1. An empty entry matches no text, so RunPopup closes the menu and nothing is
    // emitted.
    void switchListMenu_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("expected");
        QTest::newRow("line, local") << "Local" << "Open &Line View" << "OpenRemoteLineView 127.0.0.1 1 3";
        QTest::newRow("matrix, local") << "Local" << "Open &Matrix View" << "OpenRemoteMatrixView 127.0.0.1 1 3";
        QTest::newRow("table, remote") << "10.0.0.6" << "Open &Table View" << "OpenRemoteTableView 10.0.0.6 1 3";
        QTest::newRow("no entry") << "10.0.0.6" << "" << "";
    }
    void switchListMenu()
    {
        QFETCH(QString, host);
        QFETCH(QString, entry);
        QFETCH(QString, expected);
        QStringList emitted;
        RecordViewRequests(emitted);
        Fill();
        SwitchListView* list = sidebar->SwitchList();

        // No selected row: no menu, and the event goes on to the parents.
        bool taken = true;
        QVERIFY(RunPopup([&] { taken = RightClick(list); }).isEmpty());
        // taken starts true, so this check shows that the handler really left the event
        // unaccepted.
        QVERIFY(!taken);

        Select(list, host + "|COM1| 3");
        const QStringList texts = RunPopup([&] { taken = RightClick(list); }, entry);
        QVERIFY(taken);
        // Every entry is listed whichever one is chosen, the web server entry included.
        QCOMPARE(texts, (QStringList{"Open &Line View", "Open &Matrix View", "Open &Table View",
                                     "Config &WebServer"}));
        QCOMPARE(emitted, expected.isEmpty() ? QStringList{} : QStringList{expected});
    }

    void webServerEntry()
    {
        Fill();
        Select(sidebar->SwitchList(), "Local|COM1|12");
        QString shown;
        // Armed before the menu opens, since the wizard only appears once the chosen entry runs
        // inside RunPopup's key press; the answer records the wizard's host, port and switch and
        // then closes it.
        AnswerNextModal([&](QWidget* modal) {
            auto* wizard = qobject_cast<Wizard*>(modal);
            if (wizard) {
                shown = QStringLiteral("%1 %2 %3").arg(wizard->host()).arg(wizard->comport()).arg(wizard->switchNumber());
                // The wizard belongs to the switch list, and the last check wants no Wizard child
                // of that list left once it has been closed.
                QCOMPARE(wizard->parentWidget(), sidebar->SwitchList());
            }
            modal->close();
        });
        RunPopup([&] { RightClick(sidebar->SwitchList()); }, "Config &WebServer");
        // The wizard reads the row's "Local" as the local monitor; its
        // requests reach the window that holds the sidebar.
        QCOMPARE(shown, QString("127.0.0.1 1 12"));
        QVERIFY(!main->sent.isEmpty());
        QVERIFY(main->sent.first().startsWith("127.0.0.1 20:"));
        QVERIFY(sidebar->SwitchList()->findChildren<Wizard*>().isEmpty());
    }

    // Without a selected connection the menu offers only Open New Connection; with one it offers
    // Close first. opens is the expected count of OpenNewConnection, and closes lists the hosts
    // that CloseConnection passes.
    void connectionListMenu_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("opens");
        QTest::addColumn<QStringList>("closes");
        const QStringList both{"&Close Connection", "&Open New Connection..."};
        QTest::newRow("no selection, open") << false << "&Open New Connection..."
                                            << QStringList{"&Open New Connection..."} << 1 << QStringList{};
        QTest::newRow("selected, close") << true << "&Close Connection" << both << 0
                                         << QStringList{"10.0.0.7"};
        QTest::newRow("selected, open") << true << "&Open New Connection..." << both << 1 << QStringList{};
    }
    void connectionListMenu()
    {
        QFETCH(bool, selected);
        QFETCH(QString, entry);
        QFETCH(int, opens);
        QFETCH(QStringList, closes);
        QSignalSpy open(sidebar, &FloatWindow::OpenNewConnection);
        QStringList closed;
        // A lambda rather than a QSignalSpy, so the closed hosts compare directly as a string
        // list.
        connect(sidebar, &FloatWindow::CloseConnection, this, [&](QString h) { closed << h; });
        Fill();
        if (selected)
            Select(Connections(), "10.0.0.7");
        bool taken = false;
        QTEST(RunPopup([&] { taken = RightClick(Connections()); }, entry), "entries");
        // Unlike the switch list, the connection list takes the event even with nothing selected,
        // since it still shows a menu.
        QVERIFY(taken);
        QCOMPARE(open.count(), opens);
        QCOMPARE(closed, closes);
    }
};

// Makes the application and runs each private slot, with init before and cleanup after every one.
QTEST_MAIN(TestSidebar)
#include "test_sidebar.moc"
