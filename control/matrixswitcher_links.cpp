// The links to the monitors: the local one on 127.0.0.1 (started when none
// answers) and remote ones by address; closing and losing them. Each link
// is a MonitorLink, which reports what happened to it from the event loop,
// never from inside a request that is being written.

#include "control/matrixswitcher.h"

#include <QMessageBox>
#include <QPointer>

#include "common/nestedloop.h"
#include "control/floatwindow.h"
#include "control/ipdialog.h"
#include "control/monitorlauncher.h"
#include "control/monitorlink.h"
#include "views/baseswitchview.h"

namespace {

const char kCaption[] = "QNL Trevant";
const char kLocalLostText[] = "The connection to the local Switch Monitor has been lost. "
                              "Please launch the Switch Monitor or reconnect.\n";
const char kRemoteFailedText[] =
    "Unable to connect to host. Please make sure the address is correct and that the host is "
    "running the QNL Switch Monitor";

} // namespace

QStringList MatrixSwitcher::RemoteHosts() const
{
    QStringList hosts;
    for (const MonitorLink* link : remoteLinks)
        hosts.append(link->Host());
    return hosts;
}

QTcpSocket* MatrixSwitcher::LocalSocket() const
{
    return localLink ? localLink->Socket() : nullptr;
}

int MatrixSwitcher::RemoteLinkIndex(const MonitorLink* link) const
{
    return int(remoteLinks.indexOf(link));
}

int MatrixSwitcher::RemoteLinkIndex(const QString& host) const
{
    for (qsizetype i = 0; i < remoteLinks.size(); ++i) {
        if (remoteLinks.at(i)->Host() == host)
            return int(i);
    }
    return -1;
}

MonitorLink* MatrixSwitcher::SendingLink() const
{
    auto* link = qobject_cast<MonitorLink*>(sender());
    if (link && (link == localLink || RemoteLinkIndex(link) >= 0))
        return link;
    return nullptr;
}

MonitorLink* MatrixSwitcher::NewLink(const QString& host)
{
    auto* link = new MonitorLink(host, kMonitorPort, this);
    connect(link, &MonitorLink::Connected, this, &MatrixSwitcher::slot_connected);
    connect(link, &MonitorLink::LinesReady, this, &MatrixSwitcher::slot_readyRead);
    return link;
}

void MatrixSwitcher::ReleaseLink(MonitorLink* link)
{
    link->disconnect(this);
    link->Close();
    link->deleteLater();
}

void MatrixSwitcher::OpenConnectionToLocalSmServer()
{
    if (!localLink) {
        localLink = NewLink(QString::fromLatin1(kLocalHost));
        connect(localLink, &MonitorLink::Lost, this, &MatrixSwitcher::slot_local_connectionClosed);
        connect(localLink, &MonitorLink::AttemptFailed, this, &MatrixSwitcher::slot_local_error);
        localLink->SetMonitorStart([this] { launcher->Launch(); }, monitorStartTotalMs,
                                   monitorStartRetryMs);
    }
    // A link that is up or under way, or a monitor start still being waited
    // for, is left alone.
    localLink->Open();
}

void MatrixSwitcher::LaunchSM()
{
    OpenConnectionToLocalSmServer();
}

void MatrixSwitcher::slot_local_error(int)
{
    // A refused attempt has already started a monitor and is tried again by
    // the link itself; other failures of an attempt are ignored.
}

void MatrixSwitcher::slot_local_connectionClosed()
{
    if (sender() && sender() != localLink)
        return;
    LocalLinkLost();
}

void MatrixSwitcher::LocalLinkLost()
{
    CloseConnectionToLocalSmServer();
    InNestedLoop([this] {
        return QMessageBox::warning(this, QString::fromLatin1(kCaption),
                                    QString::fromLatin1(kLocalLostText), QMessageBox::Ok);
    });
}

void MatrixSwitcher::CloseConnectionToLocalSmServer()
{
    if (!localLink)
        return;
    MonitorLink* link = localLink;
    localLink = nullptr;
    ReleaseLink(link);
    RemoveHost(QString::fromLatin1(kLocalHost), link);
}

void MatrixSwitcher::slot_OpenNewConnection()
{
    // The dialog is the window's child: nothing is read from it unless it
    // outlived its loop.
    QPointer<IPDialog> dialog = new IPDialog(this, nullptr, true, {});
    const bool accepted = InNestedLoop([&] { return dialog->exec(); }) == QDialog::Accepted;
    if (!dialog)
        return;
    const QString address = dialog->GetAddress();
    delete dialog.data();
    if (!accepted || address.isEmpty())
        return;
    if (address == QLatin1String(kLocalHost)) {
        OpenConnectionToLocalSmServer();
        return;
    }
    if (RemoteLinkIndex(address) >= 0)
        return;

    MonitorLink* link = NewLink(address);
    remoteLinks.append(link);
    connect(link, &MonitorLink::Lost, this, &MatrixSwitcher::slot_remote_connectionClosed);
    connect(link, &MonitorLink::AttemptFailed, this, &MatrixSwitcher::slot_remote_error);
    link->Open();
}

void MatrixSwitcher::slot_connected()
{
    MonitorLink* link = SendingLink();
    if (!link || link == localLink)
        return;
    // The address as it was asked for, which is what requests name.
    sidebar->AddConnection(link->Host());
}

void MatrixSwitcher::slot_remote_error(int)
{
    // Only failed attempts reach here: a link that was up and fails is
    // lost instead. Dropped, so that the address can be tried again.
    MonitorLink* link = SendingLink();
    if (!link || link == localLink)
        return;
    remoteLinks.removeAt(RemoteLinkIndex(link));
    ReleaseLink(link);
    InNestedLoop([this] {
        return QMessageBox::warning(this, QString::fromLatin1(kCaption),
                                    QString::fromLatin1(kRemoteFailedText), QMessageBox::Ok);
    });
}

void MatrixSwitcher::slot_remote_connectionClosed()
{
    MonitorLink* link = SendingLink();
    if (link && link != localLink)
        RemoveHost(link->Host(), link);
}

void MatrixSwitcher::slot_CloseConnection(QString host)
{
    const int index = RemoteLinkIndex(host);
    if (index >= 0)
        RemoveHost(host, remoteLinks.at(index));
}

void MatrixSwitcher::RemoveHost(const QString& host, MonitorLink* link)
{
    if (host == QLatin1String(kLocalHost)) {
        sidebar->ClearAllLocal();
    } else {
        const int index = RemoteLinkIndex(link);
        if (index >= 0) {
            sidebar->ClearRemoteHost(host);
            remoteLinks.removeAt(index);
            ReleaseLink(link);
        }
    }
    DeleteViews(TakeViews(host));
}
