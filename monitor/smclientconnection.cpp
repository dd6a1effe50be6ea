#include "monitor/smclientconnection.h"

#include <QHostAddress>
#include <QTcpSocket>

#include <sys/socket.h>

#include "model/msglines.h"
#include "common/nullcheck.h"
#include "monitor/switchmonitor.h"

namespace {
// Bytes taken from the network per pass: enough for many lines, and a
// ceiling on what one client can park in the monitor before the
// pending-input check sees it.
constexpr qint64 kSocketReadBuffer = 16 * 1024;
} // namespace

SmClientConnection::SmClientConnection(SwitchMonitor* monitor, qintptr socketDescriptor,
                                       QObject* parent, const char* name)
    : QObject(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    socket = new QTcpSocket(this);
    CheckPtr(socket, "sm", 71);
    socket->setReadBufferSize(kSocketReadBuffer);
    socket->setSocketDescriptor(socketDescriptor);
    // Every write is one or more whole messages, so it goes out at once.
    // Under Nagle's rule a write that follows one the client has not yet
    // acknowledged (the state lines after the answer to its request) would
    // wait for the client's delayed acknowledgement, 40 ms or more.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(socket, &QTcpSocket::readyRead, this, &SmClientConnection::got_readyread_signal);
    connect(socket, &QTcpSocket::disconnected, this,
            &SmClientConnection::got_connectionclosed_signal);
    connect(this, &SmClientConnection::gotmessage, monitor, &SwitchMonitor::handle_gotmessage);
    connect(this, &SmClientConnection::clientclosed, monitor,
            &SwitchMonitor::handle_clientclosed);
    connect(monitor, &SwitchMonitor::sig_send_bytes_to_all_clients, this,
            &SmClientConnection::sendbytes);
    peerAddress = socket->peerAddress().toString();
}

SmClientConnection::~SmClientConnection()
{
    // Closing emits disconnected(); nobody must hear of it any more.
    socket->disconnect(this);
    socket->close();
    delete socket;
}

QStringList SmClientConnection::readlines()
{
    return ReadCompleteMsgLines(*socket);
}

QString SmClientConnection::peeraddress() const
{
    return peerAddress;
}

void SmClientConnection::passonqueued()
{
    if (!closed && socket->bytesToWrite() > 0)
        socket->flush();
}

void SmClientConnection::closeconnection()
{
    closed = true;
    socket->close();
}

void SmClientConnection::sendtoclient(QString text)
{
    sendbytes(MsgLineToBytes(text));
}

void SmClientConnection::sendbytes(const QByteArray& bytes)
{
    if (closed || bytes.isEmpty())
        return;
    // Bytes go to the system now, not when the event loop next runs: the
    // caller may block on a serial line for a while first. While nothing
    // waits in the socket's buffer they go straight to the descriptor: the
    // socket's own path arms and disarms its write notifier on every write,
    // which costs more the more clients the event loop watches, and a
    // broadcast pays it once per client.
    qsizetype done = 0;
    if (socket->bytesToWrite() == 0) {
        const ssize_t n = ::send(int(socket->socketDescriptor()), bytes.constData(),
                                 size_t(bytes.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n == bytes.size())
            return;
        // A full system buffer leaves the rest to the socket; a failed
        // connection too, which then finds the failure itself.
        if (n > 0)
            done = n;
    }
    socket->write(bytes.constData() + done, bytes.size() - done);
    socket->flush();
    if (!closed && socket->bytesToWrite() > kMaxUnsentOutput)
        drop();
}

void SmClientConnection::got_readyread_signal()
{
    if (closed)
        return;
    emit gotmessage(this, readlines());
    if (!closed && socket->bytesAvailable() > kMaxPendingInput)
        drop();
}

void SmClientConnection::got_connectionclosed_signal()
{
    drop();
}

void SmClientConnection::drop()
{
    if (closed)
        return;
    closed = true;
    // Discards unsent output at once; the disconnected() this may emit finds
    // the connection closed already.
    socket->abort();
    emit clientclosed(this);
}
