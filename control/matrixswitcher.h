// The control program's main window: the sidebar of switches and
// connections beside the area of switch views, the menus and toolbar, and
// the links to the local and remote monitors whose lines it routes to the
// views and whose requests it writes back to the right monitor.
//
// The class is split over several files: matrixswitcher.cpp (construction,
// menus, start-up, teardown), matrixswitcher_views.cpp (opening and closing
// views, configuration), matrixswitcher_help.cpp (guide, manual, about),
// matrixswitcher_links.cpp (the links, each a MonitorLink),
// matrixswitcher_routing.cpp (the monitor's lines, the switch cache,
// requests), matrixswitcher_names.cpp (the port-name file's notices) and
// matrixswitcher_end.cpp (the user's end: the names saved first).
#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include <memory>

#include "common/localmonitor.h"
#include "control/monitorhub.h"

class BaseSwitchView;
class FloatWindow;
class QCloseEvent;
class MonitorLauncher;
class MonitorLink;
class QAction;
class QDialog;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTcpSocket;
class QTextBrowser;
class SettingsHandler;

// The latest description line (01) of one switch of one monitor.
struct CachedSwitchInfo {
    QString host;
    int comport = 0;
    int switchNumber = 0;
    QString line;
};

class MatrixSwitcher : public MonitorHub {
    Q_OBJECT
public:
    // Every link goes to this port of the monitor.
    static constexpr quint16 kMonitorPort = 9901;
    // Host text of the monitor on this machine.
    static constexpr const char* kLocalHost = kLocalMonitorAddress;

    explicit MatrixSwitcher(QWidget* parent = nullptr, const char* name = nullptr,
                            Qt::WindowFlags flags = {});
    ~MatrixSwitcher() override;

    // Replaces the way a local monitor is started (tests count starts).
    void SetMonitorLauncher(std::unique_ptr<MonitorLauncher> launcher);
    // How long a started monitor is waited for, and the pause between tries.
    void SetMonitorStartBounds(int totalMs, int retryMs);

    bool IsMatrixViewOpen(const QString& host, int comport, int switchNumber) const;
    bool IsLineViewOpen(const QString& host, int comport, int switchNumber) const;
    bool IsTableViewOpen(const QString& host, int comport, int switchNumber) const;

    FloatWindow* Sidebar() const { return sidebar; }
    QMdiArea* Workspace() const { return workspace; }
    QTextBrowser* Guide() const { return guideViewer; }
    QTextBrowser* HelpViewer() const { return helpViewer; }
    QMenu* ViewsMenu() const { return viewsMenu; }
    const QList<BaseSwitchView*>& OpenViews() const { return openViews; }
    // Host texts of the remote links, in the order they were asked for.
    QStringList RemoteHosts() const;
    // The socket of the local link; null when there is none.
    QTcpSocket* LocalSocket() const;
    // The open communication warnings.
    QList<QDialog*> Warnings() const;

    // The cached latest description of a switch, or an empty text.
    QString FindSwitchInfo(const QString& host, int comport, int switchNumber) const;
    void StoreSwitchInfo(const QString& host, int comport, int switchNumber,
                         const QString& line);

public slots:
    void Go();
    void slot_OpenLocalMatrixView(int comport, int switchNumber);
    void slot_OpenLocalTableView(int comport, int switchNumber);
    void slot_OpenLocalLineView(int comport, int switchNumber);
    void slot_OpenRemoteMatrixView(QString host, int comport, int switchNumber);
    void slot_OpenRemoteTableView(QString host, int comport, int switchNumber);
    void slot_OpenRemoteLineView(QString host, int comport, int switchNumber);
    void slot_OpenNewConnection();
    void slot_CloseConnection(QString host);
    void slot_exit();
    void slot_connected();
    void slot_local_connectionClosed();
    void slot_remote_connectionClosed();
    void slot_readyRead();
    void slot_local_error(int error);
    void slot_remote_error(int error);
    void slot_bsv_destroyed(QObject* view);
    void CloseAllOpenViews();
    void RunConfig();
    void ShowFirstTimeDialog();
    void ShowManual();
    void About();
    void OpenConnectionToLocalSmServer();
    void CloseConnectionToLocalSmServer();
    void ProcessLocalMessage(const QString& line);
    void ProcessRemoteMessage(const QString& host, const QString& line);
    void LaunchSM();
    void SendMsgToSm(QString line, QString host) override;
    void ViewAboutToShow();
    void ToggleSidebar();

protected:
    // Closing the window by the user ends the program: the names first.
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateMenus();
    void CreateToolbar();
    bool IsViewOpen(int viewType, const QString& host, int comport, int switchNumber) const;
    void OpenView(int viewType, const QString& host, int comport, int switchNumber);
    void ConnectView(BaseSwitchView* view);
    // Takes every view of the host (and switch, when given) out of the list.
    QList<BaseSwitchView*> TakeViews(const QString& host, int comport = 0,
                                     int switchNumber = 0);
    // Frees the views once the event loop has them no more on its stack.
    void DeleteViews(const QList<BaseSwitchView*>& views);

    MonitorLink* NewLink(const QString& host);
    // Closes the link quietly and frees it after the current notification.
    void ReleaseLink(MonitorLink* link);
    void RemoveHost(const QString& host, MonitorLink* link);
    // The link that sent the current notification, when it is one of ours.
    MonitorLink* SendingLink() const;
    int RemoteLinkIndex(const MonitorLink* link) const;
    int RemoteLinkIndex(const QString& host) const;
    void LocalLinkLost();
    void ShowCommunicationWarning(const QString& host, int comport, int switchNumber);
    // Port-name file notices in a box over this window (matrixswitcher_names.cpp).
    void WatchNameFile();
    void ShowNameFileNotice(const QString& text);
    // What the last end left for this start, in a box.
    void ShowEndNotes();

    // The user's own end ("E&xit"): the names saved first, then the
    // application quits (matrixswitcher_end.cpp).
    void EndByUser();
    // Stores every view's names now; true when none wait unsaved.
    bool StoreNamesForEnd();
    // While names wait unsaved, asks the user to retry or end without
    // them. True when the program may end; false when an end signal came
    // meanwhile (that end keeps the names apart itself).
    bool AskUntilNamesSaved();

    QAction* sidebarAction = nullptr;
    QMdiArea* workspace = nullptr;
    QTextBrowser* guideViewer = nullptr;
    QMdiSubWindow* guideWindow = nullptr;
    QTextBrowser* helpViewer = nullptr;
    FloatWindow* sidebar = nullptr;
    QMenu* viewsMenu = nullptr;
    MonitorLink* localLink = nullptr;
    SettingsHandler* settings = nullptr;
    bool remoteOnly = false;
    bool sidebarVisible = true;
    bool helpFound = false;
    // The event loop is ending: no box any more.
    bool ending = false;
    // The user's end has its names saved (or given up): the window closes.
    bool endAgreed = false;
    // The box of unsaved names is open.
    bool askingToEnd = false;
    QList<BaseSwitchView*> openViews;
    // In the order they were asked for.
    QList<MonitorLink*> remoteLinks;
    QList<CachedSwitchInfo> switchInfoCache;

    // Starting the local monitor: at most one start per user request, then
    // tries at a pace until the deadline (done by the local link).
    std::unique_ptr<MonitorLauncher> launcher;
    int monitorStartTotalMs = 10000;
    int monitorStartRetryMs = 300;

    // One open warning per (host, COM port, switch).
    QHash<QString, QPointer<QDialog>> warnings;
};
