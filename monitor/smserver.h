// The monitor's listening socket: every accepted descriptor goes to the
// monitor, which wraps it in a client connection.
#pragma once

#include <QTcpServer>

class SwitchMonitor;

class SmServer : public QTcpServer {
    Q_OBJECT

public:
    // Listens on port on every IPv4 address with the given listen backlog;
    // isListening() tells whether that worked.
    SmServer(SwitchMonitor* monitor, int port, int backlog, QObject* parent = nullptr,
             const char* name = nullptr);

signals:
    void sig_newconnection(qintptr socketDescriptor);

protected:
    // Hands the descriptor on and does nothing else: the monitor owns it.
    void incomingConnection(qintptr socketDescriptor) override;
};
