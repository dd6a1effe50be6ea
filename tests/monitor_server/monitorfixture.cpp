/*
 * Implements the test fixtures declared in the header. TestMonitor owns the records it puts into
 * the switch table and reads the window's Connections list, found by object name. RawClient
 * connects once in its constructor; Send writes bytes, Poll drains them into received, and
 * TakeLines cuts whole lines from there. Settle pumps the event loop before polling, because the
 * clients have no event handling of their own.
 */
#include "monitorfixture.h"

#include <QDir>
#include <QListWidget>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "model/switchstate.h"

TestMonitor::TestMonitor() = default;

TestMonitor::~TestMonitor()
{
    // The records belong to the table; free them here so that the test does
    // not depend on what the monitor's own teardown does with them.
    for (auto& port : switchTable) {
        for (SwitchState*& record : port) {
            delete record;
            record = nullptr;
        }
    }
}

bool TestMonitor::Listen()
{
    // Retries every 200 ms for up to 60 s, which is about 300 tries, with the event loop running
    // in between.
    QDeadlineTimer deadline(60000);
    while (!StartServer()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(200);
    }
    return true;
}

SwitchState* TestMonitor::AddUnit(int comPort, int unit, int inputs, int outputs)
{
    auto* record = new SwitchState(comPort, unit);
    record->SetSize(static_cast<quint8>(inputs), static_cast<quint8>(outputs));
    record->SetKVMSwitching(TriState::Yes);
    // comPort and unit are 1-based. A record already in the slot is freed first, so adding the
    // same pair twice replaces it without leaking.
    delete switchTable[comPort - 1][unit - 1];
    switchTable[comPort - 1][unit - 1] = record;
    return record;
}

bool TestMonitor::ConnectionEntries(QStringList& entries) const
{
    const auto* box = findChild<QListWidget*>(QStringLiteral("connectionsbox"));
    if (!box)
        return false;
    entries.clear();
    for (int i = 0; i < box->count(); ++i)
        entries.append(box->item(i)->text());
    return true;
}

bool TestMonitor::SelectConnection(int row)
{
    auto* box = findChild<QListWidget*>(QStringLiteral("connectionsbox"));
    if (!box)
        return false;
    box->setCurrentRow(row);
    return true;
}

RawClient::RawClient(const char* localAddress, int receiveBuffer)
{
    // If any step fails, fd is left at -1. Send and Poll then do nothing, so the test sees the
    // failure only as silence.
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return;
    if (receiveBuffer > 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, localAddress, &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<uint16_t>(SwitchMonitor::GetServerPort()));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(fd);
        fd = -1;
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

RawClient::~RawClient()
{
    Close();
}

void RawClient::Close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

void RawClient::Send(const QByteArray& bytes)
{
    qsizetype done = 0;
    while (fd >= 0 && done < bytes.size()) {
        // With MSG_NOSIGNAL, a closed peer makes send return an error instead of raising SIGPIPE.
        // A partial send loops on; a failed one drops the rest.
        const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done),
                                 MSG_NOSIGNAL);
        if (n <= 0)
            return;
        done += n;
    }
}

void RawClient::Poll()
{
    char buffer[65536];
    // EAGAIN or EINTR ends only this call. End of stream or any other error sets peerClosed, and
    // after that no later call reads.
    while (fd >= 0 && !peerClosed) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0)
            received.append(buffer, n);
        else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            peerClosed = true;
        else
            return;
    }
}

QStringList RawClient::TakeLines()
{
    QStringList lines;
    qsizetype end;
    // For example, received "a\nb" yields ["a\n"] and leaves "b" for a later call. Each line keeps
    // its LF and any CR before it.
    while ((end = received.indexOf('\n')) >= 0) {
        lines.append(QString::fromLatin1(received.left(end + 1)));
        received.remove(0, end + 1);
    }
    return lines;
}

void Settle(int ms, std::initializer_list<RawClient*> clients)
{
    QTest::qWait(ms);
    for (RawClient* c : clients)
        c->Poll();
}

void IsolateEnvironment()
{
    // Static, so every call reuses the same folder, and it lives until the program exits.
    static QTemporaryDir options;
    qputenv("XDG_CONFIG_HOME", QDir(options.path()).absolutePath().toLocal8Bit());
    for (int n = 1; n <= SwitchMonitor::kComPorts; ++n)
        qputenv(qPrintable(QStringLiteral("COM%1").arg(n)),
                QByteArrayLiteral("/nonexistent/com") + QByteArray::number(n));
}
