#include "monitor/smserver.h"

#include <cstring>

#include <unistd.h>

#include "monitor/switchmonitor.h"
#include "platform/tcp_listen.h"

SmServer::SmServer(SwitchMonitor* monitor, int port, int backlog, QObject* parent,
                   const char* name)
    : QTcpServer(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    connect(this, &SmServer::sig_newconnection, monitor,
            &SwitchMonitor::ProcessNewSmClientConnection);
    // IPv4 only, so that peers read as dotted quads ("127.0.0.1") rather
    // than as IPv4-mapped IPv6 addresses. The socket is made here and not by
    // listen(): only then does a failure keep the system's own reason.
    setListenBacklogSize(backlog);
    int error = 0;
    const int fd = platform::ListenOnEveryIPv4Address(static_cast<quint16>(port), backlog, error);
    if (fd < 0) {
        listenFailure = QString::fromLocal8Bit(std::strerror(error));
        return;
    }
    if (!setSocketDescriptor(fd)) {
        listenFailure = errorString();
        ::close(fd);
    }
}

void SmServer::incomingConnection(qintptr socketDescriptor)
{
    emit sig_newconnection(socketDescriptor);
}
