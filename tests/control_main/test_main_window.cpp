// The control program's main window: start-up, menus and keys, views and
// their duplicates, the guide, the manual and the configuration run.

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>

#include "control/floatwindow.h"
#include "control/matrixswitcher.h"
#include "controltestkit.h"
#include "model/settingshandler.h"
#include "model/virtualswitch.h"
#include "views/baseswitchview.h"
#include "tests/common/odd_file.h"

#include <unistd.h>

namespace {

// Flattens a menu into the texts of its actions in menu order, writing "-" for each separator, so
// a whole menu can be checked with one string-list comparison, '&' mnemonics included.
QStringList MenuTexts(QMenu* menu)
{
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

// Shows the window, asks the application to make it active, and returns whether it became active
// within QTest's default wait; the key-press tests check this first so their keys go to this
// window.
bool Activate(QWidget* window)
{
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// The views' frames that are on screen.
int VisibleFrames(QMdiArea* area)
{
    int n = 0;
    for (QMdiSubWindow* frame : area->subWindowList()) {
        // Only frames whose widget is a BaseSwitchView count, so the guide's frame and hidden
        // frames are left out.
        if (frame->isVisible() && qobject_cast<BaseSwitchView*>(frame->widget()))
            ++n;
    }
    return n;
}

} // namespace

// Each slot ending in _data adds the rows that the slot of the same name reads back with QFETCH,
// running once per row.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void startUp_data();
    void startUp();
    void remoteOnlyStillConnectsOnRequest_data();
    void remoteOnlyStillConnectsOnRequest();
    void menusAndToolbar();
    void sidebarKeyAndViewsMenu();
    void duplicateViews_data();
    void duplicateViews();
    void closeAllViews();
    void viewFramesFollowTheirViews();
    void manual();
    void manualThatIsNoFile_data();
    void manualThatIsNoFile();
    void helpComesToTheFront();
    void configuration_data();
    void configuration();
};

void TestMainWindow::startUp_data()
{
    QTest::addColumn<int>("runsBefore");
    QTest::addColumn<bool>("guideShown");
    QTest::addColumn<QList<int>>("defaultViews");
    QTest::addColumn<int>("runsAfter");
    // A first start (0 runs) should end with 1 run, show the guide and keep the environment's
    // default view list {1}; a later start (4 runs, views {2} stored) should end with 5 runs and
    // leave {2} untouched.
    QTest::newRow("first start") << 0 << true << QList<int>{1} << 1;
    QTest::newRow("later start") << 4 << false << QList<int>{2} << 5;
}

void TestMainWindow::startUp()
{
    QFETCH(int, runsBefore);
    QFETCH(bool, guideShown);
    QFETCH(QList<int>, defaultViews);
    QFETCH(int, runsAfter);

    // Locals are destroyed in reverse order, so the window goes first, then the fake monitor, and
    // the environment last.
    ControlEnvironment env;
    FakeMonitor monitor;
    // The monitor must listen before Go(), or the Accepted() checks below would read 0 in both
    // rows.
    QVERIFY(monitor.Listen());
    // A first start stores nothing here, so that row sees the environment's default view list.
    if (runsBefore > 0) {
        ControlOptions().SetGuiRunTimes(runsBefore);
        ControlOptions().SetDefaultViews({2});
    }
    ControlOptions().SetRemoteOnly(true);  // a first start clears it

    int launches = 0;
    // The counter handed to the window is checked at the end to stay 0 in both rows.
    auto window = MakeWindow(&launches);
    window->Go();

    QVERIFY(window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("QNL Trevant"));
    QCOMPARE(ControlOptions().GetGuiRunTimes(), runsAfter);
    QCOMPARE(ControlOptions().GetDefaultViewList(), defaultViews);
    // Only the first-start row builds a guide; otherwise Guide() stays null.
    QCOMPARE(window->Guide() != nullptr, guideShown);
    if (guideShown) {
        QCOMPARE(ControlOptions().GetRemoteOnly(), false);
        QMdiSubWindow* frame = window->Workspace()->subWindowList().value(0);
        QVERIFY(frame && frame->isVisible());
        QCOMPARE(frame->widget(), window->Guide());
        // The guide's frame is placed at the origin at 400 by 400, which the move to (30, 30)
        // below relies on.
        QCOMPARE(frame->geometry(), QRect(0, 0, 400, 400));
        QCOMPARE(frame->windowTitle(), QStringLiteral("Mini-Help"));
        QCOMPARE(window->Guide()->objectName(), QStringLiteral("mini help guide viewer"));
        const QString guide = window->Guide()->toPlainText();
        // QVERIFY2 names the key text that is missing from the guide.
        for (const char* key : {"Useful Keyboard Shortcuts", "Ctrl-N", "Ctrl-L", "Ctrl-F4",
                                "Ctrl-Tab", "F9", "Shift-F1", "Ctrl-Q", "Alt-"})
            QVERIFY2(guide.contains(QLatin1String(key)), key);

        // Closing the guide only hides it; asking again shows the same one.
        frame->close();
        // QTRY_VERIFY is used because the frame may not hide at once after close().
        QTRY_VERIFY(!frame->isVisible());
        QTextBrowser* guideBefore = window->Guide();
        // Moving the hidden frame before asking again shows that the same frame comes back. A
        // rebuilt one would be expected at (0, 0) as above, not at (30, 30).
        frame->move(30, 30);
        window->ShowFirstTimeDialog();
        QCOMPARE(window->Guide(), guideBefore);
        QVERIFY(frame->isVisible());
        QCOMPARE(frame->pos(), QPoint(30, 30));
        // A first start connects to the local monitor.
        QTRY_COMPARE(monitor.Accepted(), 1);
    } else {
        // Remote-only stays as it was: no local link.
        QTest::qWait(200);
        QCOMPARE(monitor.Accepted(), 0);
    }
    QCOMPARE(launches, 0);
}

void TestMainWindow::remoteOnlyStillConnectsOnRequest_data()
{
    QTest::addColumn<QString>("command");
    // Each row names one Connect-menu action by its full text, '&' included.
    QTest::newRow("launch") << QStringLiteral("&Launch Monitor");
    QTest::newRow("reconnect") << QStringLiteral("Re&connect To Local");
}

void TestMainWindow::remoteOnlyStillConnectsOnRequest()
{
    QFETCH(QString, command);
    ControlEnvironment env;
    FakeMonitor monitor;
    QVERIFY(monitor.Listen());
    ControlOptions().SetGuiRunTimes(3);
    ControlOptions().SetRemoteOnly(true);

    int launches = 0;
    auto window = MakeWindow(&launches);
    window->Go();
    // With remote-only set and 3 earlier runs, Go() must neither connect nor create a local
    // socket.
    QTest::qWait(200);
    QCOMPARE(monitor.Accepted(), 0);
    QVERIFY(window->LocalSocket() == nullptr);

    QAction* action = FindAction(window.get(), command);
    QVERIFY(action);
    action->trigger();
    // The requested action connects even though remote-only is set.
    QTRY_COMPARE(monitor.Connected(), 1);
    // Asking again while the link is up opens nothing new.
    action->trigger();
    QTest::qWait(100);
    QCOMPARE(monitor.Accepted(), 1);
    QCOMPARE(launches, 0);
}

void TestMainWindow::menusAndToolbar()
{
    ControlEnvironment env;
    int launches = 0;
    auto window = MakeWindow(&launches);

    // The menu bar holds a separator between Views and Help, which the "-" entry in the expected
    // list stands for.
    const QList<QAction*> bar = window->menuBar()->actions();
    QStringList titles;
    for (QAction* action : bar)
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(titles, (QStringList{"&Connect", "&Views", "-", "&Help"}));

    struct Item {
        const char* text;
        QKeySequence key;
    };
    // Each action is looked up by its full text and must carry exactly this shortcut; QVERIFY2
    // names the missing text.
    const Item items[] = {
        {"&Open Connection...", QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"&Launch Monitor", QKeySequence(Qt::CTRL | Qt::Key_L)},
        {"Re&connect To Local", QKeySequence(Qt::CTRL | Qt::Key_C)},
        {"Con&figure...", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {"E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {"Quic&k Info", QKeySequence(Qt::SHIFT | Qt::Key_F1)},
        {"&Manual", QKeySequence(Qt::Key_F1)},
        {"&About", QKeySequence(Qt::CTRL | Qt::Key_F1)},
        {"&Hide Sidebar", QKeySequence(Qt::Key_F9)},
    };
    for (const Item& item : items) {
        QAction* action = FindAction(window.get(), QLatin1String(item.text));
        QVERIFY2(action, item.text);
        QCOMPARE(action->shortcut(), item.key);
    }
    // Index 0 is the Connect menu and index 3 is Help, because index 2 is the separator.
    QCOMPARE(MenuTexts(bar.at(0)->menu()),
             (QStringList{"&Open Connection...", "&Launch Monitor", "Re&connect To Local",
                          "Con&figure...", "-", "E&xit"}));
    QCOMPARE(MenuTexts(bar.at(3)->menu()), (QStringList{"Quic&k Info", "&Manual", "&About"}));

    // The toolbar and its buttons are found by object name, which differs from their displayed
    // text.
    auto* toolbar = window->findChild<QToolBar*>(
        QStringLiteral("the only toolbar in the program that holds the 3 icons"));
    QVERIFY(toolbar);
    QCOMPARE(toolbar->windowTitle(), QStringLiteral("File Operations"));
    auto* open = toolbar->findChild<QToolButton*>(QStringLiteral("open new connection"));
    auto* closeAll = toolbar->findChild<QToolButton*>(QStringLiteral("Close All Views"));
    QVERIFY(open && closeAll);
    QCOMPARE(open->text(), QStringLiteral("Open New Connection (Ctrl-N)"));
    // actualSize() gives the largest size the icon provides up to the request, so asking for 64 by
    // 64 returns the open icon's 16 by 16 and the close-all icon's 32 by 32.
    QCOMPARE(open->icon().actualSize(QSize(64, 64)), QSize(16, 16));
    QCOMPARE(closeAll->icon().actualSize(QSize(64, 64)), QSize(32, 32));
    QVERIFY(!window->windowIcon().isNull());

    // BoxWatcher records each message box that opens; About must open exactly one.
    BoxWatcher boxes;
    FindAction(window.get(), QStringLiteral("&About"))->trigger();
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.at(0).title, QStringLiteral("QNL Trevant"));
}

void TestMainWindow::sidebarKeyAndViewsMenu()
{
    ControlEnvironment env;
    int launches = 0;
    auto window = MakeWindow(&launches);
    QVERIFY(Activate(window.get()));
    QVERIFY(window->Sidebar()->isVisible());

    // F9 works before the menu was ever opened.
    const struct {
        bool visible;
        const char* menuText;
    } steps[] = {{false, "&Show Sidebar"}, {true, "&Hide Sidebar"}};
    for (const auto& step : steps) {
        QTest::keyClick(window.get(), Qt::Key_F9);
        QCOMPARE(window->Sidebar()->isVisible(), step.visible);
        emit window->ViewsMenu()->aboutToShow();
        QCOMPARE(MenuTexts(window->ViewsMenu()),
                 (QStringList{"Close All Views", QLatin1String(step.menuText),
                              "&Cascade Views"}));
    }
    // So do the other menus' keys.
    QVERIFY(!window->Guide());
    QTest::keyClick(window.get(), Qt::Key_F1, Qt::ShiftModifier);
    QVERIFY(window->Guide() && window->Guide()->isVisible());
}

void TestMainWindow::duplicateViews_data()
{
    QTest::addColumn<QStringList>("requests");
    QTest::addColumn<int>("views");
    // Requests: kind, host, COM port, switch.
    QTest::newRow("same twice") << QStringList{"m 127.0.0.1 1 1", "m 127.0.0.1 1 1"} << 1;
    QTest::newRow("local and remote slot of one switch")
        << QStringList{"l local 1 1", "l 127.0.0.1 1 1"} << 1;
    QTest::newRow("other kind") << QStringList{"m 127.0.0.1 1 1", "t 127.0.0.1 1 1"} << 2;
    QTest::newRow("other switch") << QStringList{"m 127.0.0.1 1 1", "m 127.0.0.1 1 2"} << 2;
    QTest::newRow("other COM port") << QStringList{"m 127.0.0.1 1 1", "m 127.0.0.1 2 1"} << 2;
    QTest::newRow("other host") << QStringList{"m 127.0.0.1 1 1", "m 10.0.0.1 1 1"} << 2;
    QTest::newRow("host compared exactly") << QStringList{"m 10.0.0.1 1 1", "m Local 1 1"} << 2;
}

void TestMainWindow::duplicateViews()
{
    QFETCH(QStringList, requests);
    QFETCH(int, views);
    ControlEnvironment env;
    int launches = 0;
    auto window = MakeWindow(&launches);
    for (const QString& request : requests) {
        // Fields are kind letter, host, COM port and switch. For example, "l local 1 1" calls
        // slot_OpenLocalLineView(1, 1). Any kind other than m or l opens a table view.
        const QStringList f = request.split(' ');
        const int c = f.at(2).toInt();
        const int s = f.at(3).toInt();
        if (f.at(1) == QLatin1String("local")) {
            if (f.at(0) == QLatin1String("m"))
                window->slot_OpenLocalMatrixView(c, s);
            else if (f.at(0) == QLatin1String("l"))
                window->slot_OpenLocalLineView(c, s);
            else
                window->slot_OpenLocalTableView(c, s);
        } else if (f.at(0) == QLatin1String("m")) {
            window->slot_OpenRemoteMatrixView(f.at(1), c, s);
        } else if (f.at(0) == QLatin1String("l")) {
            window->slot_OpenRemoteLineView(f.at(1), c, s);
        } else {
            window->slot_OpenRemoteTableView(f.at(1), c, s);
        }
    }
    // OpenViews() counts views whether or not they got a description.
    QCOMPARE(window->OpenViews().size(), views);
    // Without a description a view has nothing to show, not even a frame.
    QCOMPARE(VisibleFrames(window->Workspace()), 0);
}

void TestMainWindow::closeAllViews()
{
    ControlEnvironment env;
    int launches = 0;
    auto window = MakeWindow(&launches);
    window->show();

    // With no view open it does nothing.
    window->CloseAllOpenViews();
    QVERIFY(window->OpenViews().isEmpty());

    // Two described views and one still waiting for its description.
    window->StoreSwitchInfo(QStringLiteral("127.0.0.1"), 1, 1, DescriptionLine(1, 1));
    window->slot_OpenLocalMatrixView(1, 1);
    window->slot_OpenLocalTableView(1, 1);
    window->slot_OpenLocalLineView(1, 2);
    QCOMPARE(window->OpenViews().size(), 3);
    QTRY_COMPARE(VisibleFrames(window->Workspace()), 2);
    // The first listed view is the matrix view. Renaming its input port 2 gives close-all a change
    // that must end up in the environment's name file.
    VirtualSwitch* model = window->OpenViews().at(0)->virtualSwitch();
    QVERIFY(model);
    QVERIFY(model->SetInputPortName(2, QStringLiteral("Server Room")));

    QAction* closeAll = FindAction(window.get(), QStringLiteral("Close All Views"));
    QVERIFY(closeAll);
    closeAll->trigger();
    QVERIFY(window->OpenViews().isEmpty());
    // QTRY_VERIFY is used because the name file is only checked until the text appears, not right
    // after the trigger.
    QTRY_VERIFY(env.NameFile().contains("Server Room"));
    // No empty frame stays behind.
    QTRY_COMPARE(window->Workspace()->subWindowList().size(), 0);
}

void TestMainWindow::viewFramesFollowTheirViews()
{
    ControlEnvironment env;
    int launches = 0;
    auto window = MakeWindow(&launches);
    window->show();
    window->StoreSwitchInfo(QStringLiteral("127.0.0.1"), 1, 3, DescriptionLine(1, 3));
    window->slot_OpenLocalMatrixView(1, 3);
    window->slot_OpenLocalLineView(1, 3);
    QTRY_COMPARE(VisibleFrames(window->Workspace()), 2);

    // Closing a frame deletes its view, which leaves the list.
    QMdiSubWindow* frame = window->Workspace()->subWindowList().at(0);
    // QPointer becomes null once the view is deleted, which lets the test wait for the deletion.
    QPointer<QWidget> view = frame->widget();
    frame->close();
    QTRY_VERIFY(view.isNull());
    QCOMPARE(window->OpenViews().size(), 1);

    // Ctrl+Tab moves to the next view, Ctrl+F4 closes the active one.
    window->slot_OpenLocalTableView(1, 3);
    QTRY_COMPARE(VisibleFrames(window->Workspace()), 2);
    QVERIFY(Activate(window.get()));
    const QList<QMdiSubWindow*> frames = window->Workspace()->subWindowList();
    // After Ctrl+Tab moves from frame 0 to frame 1, Ctrl+F4 closes the table view. That leaves the
    // matrix view, whose parent must still be frame 0.
    window->Workspace()->setActiveSubWindow(frames.at(0));
    QTest::keyClick(window->Workspace()->activeSubWindow(), Qt::Key_Tab, Qt::ControlModifier);
    QTRY_COMPARE(window->Workspace()->activeSubWindow(), frames.at(1));
    QTest::keyClick(window->Workspace()->activeSubWindow(), Qt::Key_F4, Qt::ControlModifier);
    QTRY_COMPARE(window->OpenViews().size(), 1);
    QCOMPARE(window->OpenViews().at(0)->parentWidget(), frames.at(0));
    QTRY_COMPARE(window->Workspace()->subWindowList().size(), 1);
}

void TestMainWindow::manual()
{
    ControlEnvironment env;
    int launches = 0;
    auto window = MakeWindow(&launches);
    BoxWatcher boxes;

    // Without a help folder every call says so.
    for (int i = 0; i < 2; ++i) {
        window->ShowManual();
        QCOMPARE(boxes.boxes.size(), i + 1);
        QCOMPARE(boxes.boxes.last().title, QStringLiteral("Help File Not Found"));
        // It names the folder that was searched.
        QCOMPARE(boxes.boxes.last().text,
                 QStringLiteral("<p>The help file was not found.  See if there is a HELP folder "
                                "in the directory in which the TVT was installed (usually "
                                "%1/help/).  If there isn't, then reinstall the TVT.")
                     .arg(QFileInfo(env.WorkDir()).canonicalFilePath()));
        // HelpViewer() is expected to return a viewer even when nothing was found; it only stays
        // hidden.
        QVERIFY(!window->HelpViewer()->isVisible());
    }

    // A file too short to be a manual counts as missing.
    QVERIFY(QDir(env.WorkDir()).mkdir(QStringLiteral("help")));
    QFile file(QDir(env.WorkDir()).filePath(QStringLiteral("help/pellorhelp.htm")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // This 38-byte file is refused while the 97-byte one below is shown, so whatever minimum
    // applies lies between those sizes.
    file.write("<html><body><p>short</p></body></html>");
    file.close();
    window->ShowManual();
    // The refused file adds a third box, the same as a missing one.
    QCOMPARE(boxes.boxes.size(), 3);

    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("<html><body><h1>Manual</h1><p>How to operate the switches of this "
               "installation.</p></body></html>");
    file.close();
    window->ShowManual();
    QCOMPARE(boxes.boxes.size(), 3);
    QTextBrowser* viewer = window->HelpViewer();
    QVERIFY(viewer->isVisible());
    // The viewer opens as its own top-level window of 630 by 470, with no parent.
    QCOMPARE(viewer->size(), QSize(630, 470));
    QCOMPARE(viewer->windowTitle(), QStringLiteral("TVT Help File"));
    QVERIFY(viewer->parent() == nullptr);

    // Once found, it is only shown again, even when the file has gone.
    viewer->close();
    // After the viewer has shown the file once, deleting the file and calling ShowManual() again
    // only shows the viewer again, with no new box.
    QVERIFY(QFile::remove(file.fileName()));
    window->ShowManual();
    QVERIFY(viewer->isVisible());
    QCOMPARE(boxes.boxes.size(), 3);
}

void TestMainWindow::manualThatIsNoFile_data()
{
    QTest::addColumn<int>("kind");
    // Kinds are stored as int, a type QTest columns already handle, and cast back to OddFile::Kind
    // below.
    QTest::newRow("named pipe") << int(OddFile::Kind::Pipe);
    QTest::newRow("directory") << int(OddFile::Kind::Directory);
    QTest::newRow("device") << int(OddFile::Kind::Device);
}

// A manual that is no file counts as missing, at once; the monitor's lines
// are still taken while the box is open.
void TestMainWindow::manualThatIsNoFile()
{
    QFETCH(int, kind);
    LinkedWindow linked;
    QVERIFY(linked.Start({}, false));
    QVERIFY(QDir(linked.env.WorkDir()).mkdir(QStringLiteral("help")));
    // An object of the row's kind is put where the manual is looked for; ok() confirms it was
    // created.
    const OddFile odd(QDir(linked.env.WorkDir()).filePath(QStringLiteral("help/pellorhelp.htm")),
                      OddFile::Kind(kind));
    QVERIFY(odd.ok());

    // The spy counts each RmtSmMsgRecvd emission, so the test can see when a monitor line has been
    // taken.
    QSignalSpy lines(linked.window.get(), &MatrixSwitcher::RmtSmMsgRecvd);
    QString caption;
    qint64 takenMs = -1;
    // The handler runs while the box is open. It sends one description line and waits up to 1000
    // ms for the window to take it, recording the time only on success. It then presses OK so
    // ShowManual() can return.
    AnswerNextModal("QMessageBox", [&](QWidget* box) {
        caption = box->windowTitle();
        QElapsedTimer clock;
        clock.start();
        linked.local.Send(DescriptionLine(1, 3));
        if (QTest::qWaitFor([&] { return lines.size() == 1; }, 1000))
            takenMs = clock.elapsed();
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::Ok)->click();
    });
    // A read that blocks would never return: end the test instead of hanging.
    ::alarm(60);
    linked.window->ShowManual();
    ::alarm(0);
    QCOMPARE(caption, QStringLiteral("Help File Not Found"));
    QVERIFY(!linked.window->HelpViewer()->isVisible());
    // takenMs stays at -1 when the line did not arrive within the wait.
    QVERIFY2(takenMs >= 0, "the monitor's line was not taken within 1 s");
}

void TestMainWindow::helpComesToTheFront()
{
    ControlEnvironment env;
    QVERIFY(QDir(env.WorkDir()).mkdir(QStringLiteral("help")));
    QFile file(QDir(env.WorkDir()).filePath(QStringLiteral("help/pellorhelp.htm")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<html><body><h1>Manual</h1><p>How to operate the switches of this "
               "installation.</p></body></html>");
    file.close();
    int launches = 0;
    auto window = MakeWindow(&launches);
    QVERIFY(Activate(window.get()));

    // The guide, then two views over it.
    window->ShowFirstTimeDialog();
    // The guide's frame is the guide browser's parent widget.
    auto* guide = qobject_cast<QMdiSubWindow*>(window->Guide()->parentWidget());
    QVERIFY(guide);
    window->StoreSwitchInfo(QStringLiteral("127.0.0.1"), 1, 3, DescriptionLine(1, 3));
    window->slot_OpenLocalMatrixView(1, 3);
    window->slot_OpenLocalLineView(1, 3);
    QTRY_COMPARE(VisibleFrames(window->Workspace()), 2);
    // Activating the last view's frame raises it, so the guide is no longer topmost, the last
    // entry in stacking order.
    window->Workspace()->setActiveSubWindow(
        qobject_cast<QMdiSubWindow*>(window->OpenViews().last()->parentWidget()));
    QVERIFY(window->Workspace()->subWindowList(QMdiArea::StackingOrder).last() != guide);
    // Shift-F1 with an existing guide must make the guide's frame active and bring it to the top.
    QTest::keyClick(window.get(), Qt::Key_F1, Qt::ShiftModifier);
    QCOMPARE(window->Workspace()->activeSubWindow(), guide);
    QCOMPARE(window->Workspace()->subWindowList(QMdiArea::StackingOrder).last(), guide);

    // The manual, first shown, then covered by the main window.
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(window.get(), Qt::Key_F1);
        QVERIFY(window->HelpViewer()->isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), window->HelpViewer());
        QVERIFY(Activate(window.get()));
    }
}

void TestMainWindow::configuration_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("remoteOnlyAfter");
    QTest::addColumn<QList<int>>("viewsAfter");
    // OK should store remote-only and the views {2, 3} chosen in the dialog; Cancel should keep
    // false and {1}.
    QTest::newRow("OK") << true << true << QList<int>{2, 3};
    QTest::newRow("Cancel") << false << false << QList<int>{1};
}

void TestMainWindow::configuration()
{
    QFETCH(bool, accept);
    QFETCH(bool, remoteOnlyAfter);
    QFETCH(QList<int>, viewsAfter);
    ControlEnvironment env;
    FakeMonitor monitor;
    QVERIFY(monitor.Listen());
    // One earlier run avoids the guide, and remote-only false lets Go() connect, which is awaited
    // before the dialog opens.
    ControlOptions().SetGuiRunTimes(1);
    ControlOptions().SetRemoteOnly(false);
    ControlOptions().SetDefaultViews({1});
    int launches = 0;
    auto window = MakeWindow(&launches);
    window->Go();
    QTRY_COMPARE(monitor.Connected(), 1);

    bool shownValues = false;
    // The handler first records whether the dialog shows the stored settings. Only matrix among
    // the view boxes is checked, for the stored {1}. It then sets ro, swaps matrix for line and
    // table, and closes with OK or Cancel as the row says.
    AnswerNextModal("GuiConfig", [&](QWidget* dialog) {
        auto box = [dialog](const char* name) {
            return dialog->findChild<QAbstractButton*>(QLatin1String(name));
        };
        shownValues = box("lnr")->isChecked() && box("matrix")->isChecked()
                      && !box("line")->isChecked() && !box("table")->isChecked();
        box("ro")->setChecked(true);
        box("matrix")->setChecked(false);
        box("line")->setChecked(true);
        box("table")->setChecked(true);
        box(accept ? "buttonOk" : "buttonCancel")->click();
    });
    FindAction(window.get(), QStringLiteral("Con&figure..."))->trigger();
    QVERIFY(shownValues);
    QCOMPARE(ControlOptions().GetRemoteOnly(), remoteOnlyAfter);
    QCOMPARE(ControlOptions().GetDefaultViewList(), viewsAfter);
    // The mode changes nothing before the next start.
    QTest::qWait(100);
    QCOMPARE(monitor.Connected(), 1);
    QCOMPARE(window->findChildren<QDialog*>().size(), 0);
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
