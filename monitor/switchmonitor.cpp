// Construction and teardown of the monitor, its start-up, the window's
// commands (configuration, help, launching the control program) and closing.

#include "monitor/switchmonitor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QListWidget>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include "model/settingshandler.h"
#include "model/switchstate.h"
#include "common/helpbrowser.h"
#include "common/helpfolder.h"
#include "common/nullcheck.h"
#include "common/programicon.h"
#include "common/standarderror.h"
#include "monitor/smclientconnection.h"
#include "monitor/smconfig.h"
#include "ui_ismgui.h"

namespace {

const char kSettingsRoot[] = "/Quenlor/Pellor2K";

} // namespace

SwitchMonitor::SwitchMonitor(QWidget* parent, const char* name, Qt::WindowFlags flags)
    : SmGui(parent, name, flags)
{
    settings = new SettingsHandler(this, "settingshandler");
    settings->Init(SettingsHandler::Windows, kSettingsRoot);

    resize(SizeShowingFrame(QSize(500, 200)));

    // Port states (all Unknown), port objects (none yet) and the read buffer.
    CreatePortTables();
    CheckPtr(portObjects, "sm", 101);

    fullScanTimer = new QTimer(this);
    knownScanTimer = new QTimer(this);

    connect(fullScanTimer, &QTimer::timeout, this, &SwitchMonitor::FullScan);
    connect(knownScanTimer, &QTimer::timeout, this, &SwitchMonitor::KnownSwitchScan);
    connect(this, &SmGui::CloseConnection, this, &SwitchMonitor::DisconnectClient);
    connect(this, &SmGui::QuitApplication, this, &QWidget::close);
    connect(form->configure, &QPushButton::clicked, this, &SwitchMonitor::RunConfig);
    connect(form->discover, &QPushButton::clicked, this, &SwitchMonitor::FullScan);
    connect(form->help, &QPushButton::clicked, this, &SwitchMonitor::ShowManual);
    connect(this, &SwitchMonitor::StartScan, this, &SwitchMonitor::FullScan);
    connect(form->switchbox, &QListWidget::itemDoubleClicked, this,
            &SwitchMonitor::openMatrixViewer);

    show();
}

SwitchMonitor::~SwitchMonitor()
{
    DeleteServer();
    DeleteAllClients();
    for (int comPort = 1; comPort <= kComPorts; ++comPort)
        ClosePort(comPort);
    for (auto& port : switchTable) {
        for (SwitchState*& record : port) {
            delete record;
            record = nullptr;
        }
    }
    DeletePortTables();
    // The help viewer is a window of its own while the monitor lives; it goes
    // with the monitor.
    delete helpBrowser;
    helpBrowser = nullptr;
}

SwitchState* SwitchMonitor::Record(int comPort, int unit) const
{
    if (comPort < 1 || comPort > kComPorts || unit < 1 || unit > kUnits)
        return nullptr;
    return switchTable[comPort - 1][unit - 1];
}

void SwitchMonitor::Go()
{
    // Copied as stored: the scans bound the COM ports to 1..10, and the
    // timers take a period of 0 or less as off (RestartFullScanTimer,
    // RestartKnownScanTimer), so no stored value can overflow an interval.
    maxComport = settings->GetSmMaxComport();
    fullScanFrequency = settings->GetSmFullScanFrequency();
    knownScanFrequency = settings->GetSmKnownScanFrequency();
    settings->IncrementSmRunTimes();
    // Otherwise such a monitor would look healthy while it never scans.
    if (maxComport < 1)
        SayOnStandardError(
            QStringLiteral("No COM port is watched: the highest COM port to watch is %1 (choose"
                           " one of COM1 to COM10 with Configure, or set sm\\options\\maxcmpt"
                           " in the options file)")
                .arg(maxComport));
    StartServerAndScan();
}

void SwitchMonitor::StartServerAndScan()
{
    // Without a listening server no client could hear of a unit: stay idle
    // until "&Discover" or a confirmed configuration, or end where no window
    // is seen.
    if (StartServer())
        emit StartScan();
    else
        ReportNotListening();
}

void SwitchMonitor::ShowNotListeningBox(const QString& reason)
{
    // Not modal: the window stays usable for a user who started a second
    // monitor on purpose.
    auto* box = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Switch Monitor"),
        reason
            + QStringLiteral(".\n\nNo control program can connect to this monitor (another"
                             " monitor may be running on this machine). It scans its COM ports"
                             " only when you press Discover."),
        QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("not listening box"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}

void SwitchMonitor::RunConfig()
{
    // Read afresh from the options, not from the members.
    SmConfig dialog(settings->GetSmMaxComport(), settings->GetSmFullScanFrequency(),
                    settings->GetSmKnownScanFrequency(), this, "Sm config dialog", true,
                    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog.move(20, 20);
    if (dialog.exec() != QDialog::Accepted)
        return;

    dialog.ReadValues();
    settings->SetSmMaxComport(dialog.GetMaxComport());
    settings->SetSmFullScanFrequency(dialog.GetFullScanFrequency());
    settings->SetSmKnownScanFrequency(dialog.GetKnownScanFrequency());
    maxComport = dialog.GetMaxComport();
    fullScanFrequency = dialog.GetFullScanFrequency();
    knownScanFrequency = dialog.GetKnownScanFrequency();
    // Takes effect at once, also in the middle of a pass; a started timer
    // begins its period anew. A pass that one of them brings due while
    // another runs waits for that one to end.
    RestartFullScanTimer();
    RestartKnownScanTimer();
}

void SwitchMonitor::ShowManual()
{
    if (!helpBrowser) {
        // A top-level window of its own that lives for the rest of the run.
        helpBrowser = new HelpBrowser(nullptr);
        helpBrowser->setObjectName(QStringLiteral("help file viewer"));
        QPalette paper = helpBrowser->palette();
        paper.setColor(QPalette::Base, QColor(227, 224, 217));
        helpBrowser->setPalette(paper);
        helpBrowser->hide();
        helpBrowser->setWindowIcon(ProgramIcon());
        helpBrowser->setWindowTitle(QStringLiteral("Switch Monitor Help File"));
        helpBrowser->setSource(QUrl::fromLocalFile(HelpFolder() + "/smhelp.htm"));
        helpBrowser->reload();
    }

    if (helpShown) {
        if (!helpBrowser->isVisible())
            helpBrowser->show();
        return;
    }

    helpBrowser->reload();
    // The document's plain text: an empty document still has a long HTML form.
    if (helpBrowser->toPlainText().length() < kMinHelpTextLength) {
        helpShown = false;
        helpBrowser->hide();
        QMessageBox::information(this, QString::fromLatin1(kHelpNotFoundCaption),
                                 HelpNotFoundText(), QMessageBox::Ok);
        return;
    }
    helpBrowser->resize(630, 470);
    helpBrowser->move(0, 0);
    helpShown = true;
    helpBrowser->show();
}

void SwitchMonitor::openMatrixViewer(QListWidgetItem* item)
{
    if (!item)
        return;
    // A control program on this machine is connected already.
    for (const SmClientConnection* client : std::as_const(clients)) {
        if (client->peeraddress() == QLatin1String(kLocalMonitorAddress))
            return;
    }
    LaunchControlProgram();
}

void SwitchMonitor::LaunchControlProgram()
{
    // This very executable, without arguments, in the same working directory;
    // detached, so it outlives the monitor. The outcome is not checked.
    controlProcess = new QProcess(this);
    controlProcess->setProgram(QCoreApplication::applicationFilePath());
    controlProcess->setWorkingDirectory(QDir::currentPath());
    controlProcess->startDetached();
}

void SwitchMonitor::closeEvent(QCloseEvent* event)
{
    // Running and later passes stop at their next check; the window always
    // closes. The help viewer goes with it: left open as a window of its own
    // it would keep the monitor running, and operating switches for every
    // client, with no window left to stop it.
    quitting = true;
    if (helpBrowser)
        helpBrowser->close();
    event->accept();
}
