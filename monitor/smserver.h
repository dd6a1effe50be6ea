// The monitor's listening socket: every accepted descriptor goes to the
// monitor, which wraps it in a client connection.
#pragma once

#include <QTcpServer>

class SwitchMonitor;

class SmServer : public QTcpServer {
    Q_OBJECT

public:
    // Listens on port on every IPv4 address with the given listen backlog;
    // isListening() tells whether that worked, and ListenFailure() why not.
    SmServer(SwitchMonitor* monitor, int port, int backlog, QObject* parent = nullptr,
             const char* name = nullptr);

    // The system's reason why the server does not listen ("Address already
    // in use"); empty while it listens.
    QString ListenFailure() const { return listenFailure; }

signals:
    void sig_newconnection(qintptr socketDescriptor);

protected:
    // Hands the descriptor on and does nothing else: the monitor owns it.
    void incomingConnection(qintptr socketDescriptor) override;

private:
    QString listenFailure;
};
