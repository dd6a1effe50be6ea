// Construction of the main window, its menus and toolbar, start-up and
// teardown.

#include "control/matrixswitcher.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "control/floatwindow.h"
#include "control/mainwindowicons.h"
#include "control/monitorlauncher.h"
#include "control/monitorlink.h"
#include "model/namefile/session.h"
#include "model/settingshandler.h"
#include "common/nullcheck.h"
#include "common/programicon.h"
#include "views/baseswitchview.h"

namespace {
// Its two parts match the organization and application names that infooptions.cpp gives QSettings.
const char kSettingsRoot[] = "/Quenlor/Pellor2K";
}

// Builds the splitter with the sidebar on the left and the view area on the right, then the F9
// action, the menus and the toolbar. It then wires each sidebar request to the matching open-view
// or connection slot. Settings and the name-file watch come last. Connecting to the local monitor
// waits for Go.
MatrixSwitcher::MatrixSwitcher(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : MonitorHub(parent, flags), launcher(std::make_unique<MonitorLauncher>())
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    setWindowTitle(QStringLiteral("QNL Trevant"));
    setWindowIcon(ProgramIcon());

    // The sidebar becomes index 0 and the workspace index 1. The stretch factors and
    // setCollapsible below rely on that order.
    auto* splitter = new QSplitter(Qt::Horizontal, this);

    sidebar = new FloatWindow(splitter, "class FloatWindow");
    sidebar->show();

    workspace = new QMdiArea(splitter);
    CheckPtr(workspace, "matrixswitcher", 171);
    workspace->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    workspace->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Only the views' area grows and shrinks with the window.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setCollapsible(0, false);
    // ToggleSidebar and ViewAboutToShow read this flag, not the widget, so it must start true to
    // match the show() above.
    sidebarVisible = true;

    // One action serves both the F9 shortcut and the Views menu. ViewAboutToShow rewrites its text
    // from sidebarVisible.
    sidebarAction = new QAction(QStringLiteral("&Hide Sidebar"), this);
    sidebarAction->setToolTip(QStringLiteral("Toggles Sidebar"));
    sidebarAction->setShortcut(QKeySequence(Qt::Key_F9));
    // Part of the window, so that F9 works before the menu ever opened.
    addAction(sidebarAction);
    connect(sidebarAction, &QAction::triggered, this, &MatrixSwitcher::ToggleSidebar);

    setCentralWidget(splitter);
    CreateMenus();
    CreateToolbar();

    // The local requests carry only the COM port and switch; the remote ones also name the host.
    connect(sidebar, &FloatWindow::OpenRemoteMatrixView, this,
            &MatrixSwitcher::slot_OpenRemoteMatrixView);
    connect(sidebar, &FloatWindow::OpenRemoteLineView, this,
            &MatrixSwitcher::slot_OpenRemoteLineView);
    connect(sidebar, &FloatWindow::OpenRemoteTableView, this,
            &MatrixSwitcher::slot_OpenRemoteTableView);
    connect(sidebar, &FloatWindow::OpenLocalMatrixView, this,
            &MatrixSwitcher::slot_OpenLocalMatrixView);
    connect(sidebar, &FloatWindow::OpenLocalLineView, this,
            &MatrixSwitcher::slot_OpenLocalLineView);
    connect(sidebar, &FloatWindow::OpenLocalTableView, this,
            &MatrixSwitcher::slot_OpenLocalTableView);
    connect(sidebar, &FloatWindow::CloseConnection, this, &MatrixSwitcher::slot_CloseConnection);
    connect(sidebar, &FloatWindow::OpenNewConnection, this,
            &MatrixSwitcher::slot_OpenNewConnection);

    // Init must come before Go, which reads and updates the run count and the remote-only flag
    // through this handler.
    settings = new SettingsHandler(this, "settingshandler");
    settings->Init(SettingsHandler::Windows, kSettingsRoot);
    WatchNameFile();
}

MatrixSwitcher::~MatrixSwitcher()
{
    // The toolkit frees the children after this body, while their
    // connections still stand: a view reports its destruction while being
    // destroyed. Nothing of theirs may reach this window any more.
    SetNameFileNotice({});
    // The links are collected before any is closed. Each link's signals to this window are cut
    // before its Close, so closing reports nothing back to a window being destroyed.
    const QList<MonitorLink*> links = findChildren<MonitorLink*>();
    for (MonitorLink* link : links) {
        link->disconnect(this);
        link->Close();
    }
    // Both directions are cut: the view's signals to this window and this window's signals to the
    // view.
    const QList<BaseSwitchView*> allViews = findChildren<BaseSwitchView*>();
    for (BaseSwitchView* view : allViews) {
        view->disconnect(this);
        disconnect(view);
    }

    // Every view still open writes its port names now.
    const QList<BaseSwitchView*> views = openViews;
    // openViews is emptied before the deletes, so nothing that reads it while a view is destroyed
    // finds a freed pointer.
    openViews.clear();
    for (BaseSwitchView* view : views)
        delete view;
    // Cleared before the links are freed, so no member still refers to a deleted link.
    localLink = nullptr;
    remoteLinks.clear();
    qDeleteAll(links);
    // The manual viewer is a window of its own, without a parent.
    delete helpViewer;
    helpViewer = nullptr;
}

void MatrixSwitcher::SetMonitorLauncher(std::unique_ptr<MonitorLauncher> replacement)
{
    // Takes ownership; the previous launcher is destroyed here.
    launcher = std::move(replacement);
}

void MatrixSwitcher::SetMonitorStartBounds(int totalMs, int retryMs)
{
    // Stored as given, in milliseconds, without checks; the defaults are 10000 and 300.
    monitorStartTotalMs = totalMs;
    monitorStartRetryMs = retryMs;
}

void MatrixSwitcher::CreateMenus()
{
    QMenu* connectMenu = new QMenu(QStringLiteral("&Connect"), this);
    QAction* action = connectMenu->addAction(QIcon(ConnectionIcon()),
                                             QStringLiteral("&Open Connection..."), this,
                                             &MatrixSwitcher::slot_OpenNewConnection);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    action = connectMenu->addAction(QStringLiteral("&Launch Monitor"), this,
                                    &MatrixSwitcher::LaunchSM);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    action = connectMenu->addAction(QStringLiteral("Re&connect To Local"), this,
                                    &MatrixSwitcher::OpenConnectionToLocalSmServer);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    action = connectMenu->addAction(QStringLiteral("Con&figure..."), this,
                                    &MatrixSwitcher::RunConfig);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    connectMenu->addSeparator();
    action = connectMenu->addAction(QStringLiteral("E&xit"), this, &MatrixSwitcher::EndByUser);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connectMenu->setObjectName(QStringLiteral("connect menu"));

    viewsMenu = new QMenu(QStringLiteral("&Views"), this);
    viewsMenu->setObjectName(QStringLiteral("views menu"));
    connect(viewsMenu, &QMenu::aboutToShow, this, &MatrixSwitcher::ViewAboutToShow);

    QMenu* helpMenu = new QMenu(QStringLiteral("&Help"), this);
    helpMenu->setObjectName(QStringLiteral("help menu"));
    action = helpMenu->addAction(QStringLiteral("Quic&k Info"), this,
                                 &MatrixSwitcher::ShowFirstTimeDialog);
    action->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F1));
    action = helpMenu->addAction(QStringLiteral("&Manual"), this, &MatrixSwitcher::ShowManual);
    action->setShortcut(QKeySequence(Qt::Key_F1));
    action = helpMenu->addAction(QStringLiteral("&About"), this, &MatrixSwitcher::About);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F1));

    menuBar()->addMenu(connectMenu);
    menuBar()->addMenu(viewsMenu);
    menuBar()->addSeparator();
    menuBar()->addMenu(helpMenu);

    // Filled once now so the Views menu already holds its entries. aboutToShow refills it before
    // every opening.
    ViewAboutToShow();
}

void MatrixSwitcher::ViewAboutToShow()
{
    // clear removes the menu's own actions. sidebarAction belongs to the window, so it survives
    // and is added back below.
    viewsMenu->clear();
    viewsMenu->addAction(QIcon(CloseAllIcon()), QStringLiteral("Close All Views"), this,
                         &MatrixSwitcher::CloseAllOpenViews);
    viewsMenu->addAction(sidebarAction);
    // For example, after F9 hid the sidebar, the entry reads Show Sidebar.
    sidebarAction->setText(sidebarVisible ? QStringLiteral("&Hide Sidebar")
                                          : QStringLiteral("&Show Sidebar"));
    viewsMenu->addAction(QStringLiteral("&Cascade Views"), workspace,
                         &QMdiArea::cascadeSubWindows);
}

void MatrixSwitcher::CreateToolbar()
{
    QToolBar* toolbar = addToolBar(QStringLiteral("File Operations"));
    // The object names give the toolbar and its two buttons fixed names that findChild can look
    // up.
    toolbar->setObjectName(QStringLiteral("the only toolbar in the program that holds the 3 icons"));

    QAction* open = toolbar->addAction(QIcon(ConnectionIcon()),
                                       QStringLiteral("Open New Connection (Ctrl-N)"), this,
                                       &MatrixSwitcher::slot_OpenNewConnection);
    toolbar->widgetForAction(open)->setObjectName(QStringLiteral("open new connection"));
    QAction* closeAll = toolbar->addAction(QIcon(CloseAllIcon()),
                                           QStringLiteral("Close All Views"), this,
                                           &MatrixSwitcher::CloseAllOpenViews);
    toolbar->widgetForAction(closeAll)->setObjectName(QStringLiteral("Close All Views"));
}

// Flips the widget and the flag together; the menu text follows only when the Views menu next
// opens.
void MatrixSwitcher::ToggleSidebar()
{
    if (sidebarVisible)
        sidebar->hide();
    else
        sidebar->show();
    sidebarVisible = !sidebarVisible;
}

// Order matters. The window is shown before any box. The first-run defaults are stored before the
// run count is raised. remoteOnly is read only after the first-run branch may have set it to
// false.
void MatrixSwitcher::Go()
{
    show();
    ShowEndNotes();
    // On a first run, remote-only is forced off and one default view is added, so the local
    // monitor is connected below.
    if (!settings->HasGuiRunBefore()) {
        settings->SetRemoteOnly(false);
        settings->AddDefaultView(1);
        ShowFirstTimeDialog();
    }
    settings->IncrementGuiRunTimes();
    remoteOnly = settings->GetRemoteOnly();
    if (!remoteOnly)
        OpenConnectionToLocalSmServer();
}

void MatrixSwitcher::slot_exit()
{
    // A zero timer defers the close until the calling handler has returned. closeAllWindows sends
    // each window a close event, so this window's closeEvent still saves the port names first.
    QTimer::singleShot(0, qApp, &QApplication::closeAllWindows);
}
