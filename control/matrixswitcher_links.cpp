// The TCP links to the monitors: the local one on 127.0.0.1 (started when
// none answers) and remote ones by address; closing and losing them.

#include "control/matrixswitcher.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include "control/floatwindow.h"
#include "control/ipdialog.h"
#include "control/monitorlauncher.h"
#include "views/baseswitchview.h"

namespace {

const char kCaption[] = "QNL Trevant";
const char kLocalLostText[] = "The connection to the local Switch Monitor has been lost. "
                              "Please launch the Switch Monitor or reconnect.\n";
const char kRemoteFailedText[] =
    "Unable to connect to host. Please make sure the address is correct and that the host is "
    "running the QNL Switch Monitor";

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

} // namespace

QStringList MatrixSwitcher::RemoteHosts() const
{
    QStringList hosts;
    for (const RemoteLink& link : remoteLinks)
        hosts.append(link.host);
    return hosts;
}

int MatrixSwitcher::RemoteLinkIndex(const QTcpSocket* socket) const
{
    for (qsizetype i = 0; i < remoteLinks.size(); ++i) {
        if (remoteLinks.at(i).socket == socket)
            return int(i);
    }
    return -1;
}

int MatrixSwitcher::RemoteLinkIndex(const QString& host) const
{
    for (qsizetype i = 0; i < remoteLinks.size(); ++i) {
        if (remoteLinks.at(i).host == host)
            return int(i);
    }
    return -1;
}

QString MatrixSwitcher::HostOf(const QTcpSocket* socket) const
{
    if (socket && socket == localSocket)
        return QString::fromLatin1(kLocalHost);
    const int index = RemoteLinkIndex(socket);
    return index < 0 ? QString() : remoteLinks.at(index).host;
}

void MatrixSwitcher::ReleaseSocket(QTcpSocket* socket)
{
    // Our own close must not come back as a lost link, and the socket may
    // be in the middle of one of its own notifications.
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void MatrixSwitcher::OpenConnectionToLocalSmServer()
{
    if (!localSocket) {
        localSocket = new QTcpSocket(this);
        localUp = false;
        connect(localSocket, &QTcpSocket::connected, this, &MatrixSwitcher::slot_connected);
        connect(localSocket, &QTcpSocket::disconnected, this,
                &MatrixSwitcher::slot_local_connectionClosed);
        connect(localSocket, &QTcpSocket::readyRead, this, &MatrixSwitcher::slot_readyRead);
        connect(localSocket, &QTcpSocket::errorOccurred, this, &MatrixSwitcher::slot_local_error);
    }
    // A link that is up or under way, or a monitor start still being waited
    // for, is left alone: one request never starts a second monitor.
    if (localSocket->state() != QAbstractSocket::UnconnectedState || localStartDeadline != 0)
        return;
    ConnectLocal();
}

void MatrixSwitcher::LaunchSM()
{
    OpenConnectionToLocalSmServer();
}

void MatrixSwitcher::ConnectLocal()
{
    localSocket->connectToHost(QString::fromLatin1(kLocalHost), kMonitorPort);
}

void MatrixSwitcher::slot_local_error(int error)
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket || socket != localSocket)
        return;
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;  // the link's disconnection follows and is handled there
    if (localUp) {
        // Any other failure of a link that was up ends it.
        QTimer::singleShot(0, this, [this, guard = QPointer<QTcpSocket>(socket)] {
            if (guard && guard == localSocket)
                LocalLinkLost();
        });
        return;
    }
    const bool refused = error == QAbstractSocket::ConnectionRefusedError
                         || error == QAbstractSocket::SocketTimeoutError;
    if (refused && localStartDeadline == 0) {
        // No monitor answers: start one, once for this request, and give it
        // time to come up.
        localStartDeadline = NowMs() + monitorStartTotalMs;
        launcher->Launch();
    }
    // Other failures of an attempt count only while a started monitor is
    // being waited for.
    if (localStartDeadline == 0)
        return;
    if (NowMs() >= localStartDeadline)
        GiveUpLocal();
    else
        localRetryTimer->start(monitorStartRetryMs);
}

void MatrixSwitcher::RetryLocal()
{
    if (localSocket && localSocket->state() == QAbstractSocket::UnconnectedState)
        ConnectLocal();
}

void MatrixSwitcher::GiveUpLocal()
{
    localStartDeadline = 0;
    LocalLinkLost();
}

void MatrixSwitcher::slot_local_connectionClosed()
{
    if (sender() && sender() != localSocket)
        return;
    LocalLinkLost();
}

void MatrixSwitcher::LocalLinkLost()
{
    CloseConnectionToLocalSmServer();
    QMessageBox::warning(this, QString::fromLatin1(kCaption), QString::fromLatin1(kLocalLostText),
                         QMessageBox::Ok);
}

void MatrixSwitcher::CloseConnectionToLocalSmServer()
{
    localRetryTimer->stop();
    localStartDeadline = 0;
    if (!localSocket)
        return;
    QTcpSocket* socket = localSocket;
    localSocket = nullptr;
    localUp = false;
    ReleaseSocket(socket);
    RemoveHost(QString::fromLatin1(kLocalHost), socket);
}

void MatrixSwitcher::slot_OpenNewConnection()
{
    auto* dialog = new IPDialog(this, nullptr, true, {});
    const bool accepted = dialog->exec() == QDialog::Accepted;
    const QString address = dialog->GetAddress();
    delete dialog;
    if (!accepted || address.isEmpty())
        return;
    if (address == QLatin1String(kLocalHost)) {
        OpenConnectionToLocalSmServer();
        return;
    }
    if (RemoteLinkIndex(address) >= 0)
        return;

    auto* socket = new QTcpSocket(this);
    remoteLinks.append(RemoteLink{address, socket, false});
    connect(socket, &QTcpSocket::connected, this, &MatrixSwitcher::slot_connected);
    connect(socket, &QTcpSocket::disconnected, this,
            &MatrixSwitcher::slot_remote_connectionClosed);
    connect(socket, &QTcpSocket::readyRead, this, &MatrixSwitcher::slot_readyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &MatrixSwitcher::slot_remote_error);
    socket->connectToHost(address, kMonitorPort);
}

void MatrixSwitcher::slot_connected()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (!socket)
        return;
    if (socket == localSocket) {
        localUp = true;
        localStartDeadline = 0;
        localRetryTimer->stop();
        return;
    }
    const int index = RemoteLinkIndex(socket);
    if (index < 0)
        return;
    remoteLinks[index].up = true;
    // The address as it was asked for, which is what requests name.
    sidebar->AddConnection(remoteLinks.at(index).host);
}

void MatrixSwitcher::slot_remote_error(int error)
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    const int index = RemoteLinkIndex(socket);
    if (index < 0)
        return;
    if (error == QAbstractSocket::RemoteHostClosedError)
        return;  // the disconnection follows and is handled there
    if (remoteLinks.at(index).up) {
        // A failure of a link that was up ends it like a close by the peer.
        QTimer::singleShot(0, this, [this, guard = QPointer<QTcpSocket>(socket)] {
            if (guard && RemoteLinkIndex(guard.data()) >= 0)
                RemoteLinkLost(guard.data());
        });
        return;
    }
    RemoteConnectFailed(socket);
}

void MatrixSwitcher::RemoteConnectFailed(QTcpSocket* socket)
{
    // Dropped, so that the address can be tried again.
    const int index = RemoteLinkIndex(socket);
    if (index < 0)
        return;
    remoteLinks.removeAt(index);
    ReleaseSocket(socket);
    QMessageBox::warning(this, QString::fromLatin1(kCaption),
                         QString::fromLatin1(kRemoteFailedText), QMessageBox::Ok);
}

void MatrixSwitcher::slot_remote_connectionClosed()
{
    auto* socket = qobject_cast<QTcpSocket*>(sender());
    if (RemoteLinkIndex(socket) >= 0)
        RemoteLinkLost(socket);
}

void MatrixSwitcher::RemoteLinkLost(QTcpSocket* socket)
{
    const int index = RemoteLinkIndex(socket);
    if (index < 0)
        return;
    const QString host = remoteLinks.at(index).host;
    sidebar->ClearRemoteHost(host);
    remoteLinks.removeAt(index);
    ReleaseSocket(socket);
    DeleteViews(TakeViews(host));
}

void MatrixSwitcher::slot_CloseConnection(QString host)
{
    const int index = RemoteLinkIndex(host);
    if (index < 0)
        return;
    QTcpSocket* socket = remoteLinks.at(index).socket;
    socket->disconnect(this);
    socket->abort();
    RemoveHost(host, socket);
}

void MatrixSwitcher::RemoveHost(const QString& host, QTcpSocket* socket)
{
    if (host == QLatin1String(kLocalHost)) {
        sidebar->ClearAllLocal();
    } else {
        const int index = RemoteLinkIndex(socket);
        if (index >= 0) {
            sidebar->ClearRemoteHost(host);
            remoteLinks.removeAt(index);
            ReleaseSocket(socket);
        }
    }
    DeleteViews(TakeViews(host));
}
