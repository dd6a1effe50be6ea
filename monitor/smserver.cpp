#include "monitor/smserver.h"

#include <QHostAddress>

#include "monitor/switchmonitor.h"

SmServer::SmServer(SwitchMonitor* monitor, int port, int backlog, QObject* parent,
                   const char* name)
    : QTcpServer(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    connect(this, &SmServer::sig_newconnection, monitor,
            &SwitchMonitor::ProcessNewSmClientConnection);
    // IPv4 only, so that peers read as dotted quads ("127.0.0.1") rather
    // than as IPv4-mapped IPv6 addresses.
    setListenBacklogSize(backlog);
    listen(QHostAddress::AnyIPv4, static_cast<quint16>(port));
}

void SmServer::incomingConnection(qintptr socketDescriptor)
{
    emit sig_newconnection(socketDescriptor);
}
