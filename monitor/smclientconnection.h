// One connected client of the monitor: reads the client's lines and hands
// them to the monitor, writes the monitor's messages back. Bytes pass as
// Latin-1 both ways, so every byte of a message travels unchanged; lines end
// at LF (a CR before it stays part of the line).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

class QTcpSocket;
class SwitchMonitor;

class SmClientConnection : public QObject {
    Q_OBJECT

public:
    // A client whose pending input holds this much without a line end, or
    // whose unsent output grows beyond the second bound, is dropped: a peer
    // must not be able to grow the monitor's memory without limit.
    static constexpr qint64 kMaxPendingInput = 4 * 1024;
    static constexpr qint64 kMaxUnsentOutput = 1024 * 1024;

    SmClientConnection(SwitchMonitor* monitor, qintptr socketDescriptor,
                       QObject* parent = nullptr, const char* name = nullptr);
    ~SmClientConnection() override;

    // Every whole line the socket holds, line end included, in order.
    QStringList readlines();
    // The peer's dotted address, fixed when the connection was accepted.
    QString peeraddress() const;
    // Hands what waits in the socket's buffer to the system, as far as it
    // takes it now; without the event loop, which may be held up for a
    // while.
    void passonqueued();
    // Closes the socket from this end; the connection reports no closing
    // of its own afterwards (the caller removes it).
    void closeconnection();

public slots:
    void sendtoclient(QString text);
    // Messages already encoded, as the monitor's broadcast hands the same
    // buffer to every client: written as they are, in one piece, at once.
    // What the system does not take waits in the socket's buffer; a client
    // with too much waiting there is dropped.
    void sendbytes(const QByteArray& bytes);

protected slots:
    void got_readyread_signal();
    void got_connectionclosed_signal();

signals:
    void gotmessage(SmClientConnection* client, QStringList lines);
    void clientclosed(SmClientConnection* client);

private:
    // Ends the connection and reports it once through clientclosed.
    void drop();

    QTcpSocket* socket = nullptr;
    QString peerAddress;
    // Set once the connection has been reported closed or closed here:
    // nothing is read, written or reported any more.
    bool closed = false;
};
