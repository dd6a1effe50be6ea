#include "control/monitorlink.h"

#include <QMetaObject>
#include <QTimer>

#include <utility>

MonitorLink::MonitorLink(const QString& host, quint16 port, QObject* parent)
    : QObject(parent), host(host), port(port), socket(new QTcpSocket(this)),
      retryTimer(new QTimer(this))
{
    retryTimer->setSingleShot(true);
    connect(retryTimer, &QTimer::timeout, this, &MonitorLink::Retry);
    // Direct: these only take note, so they are safe inside write() and
    // flush(), where the socket may emit its failure.
    connect(socket, &QTcpSocket::connected, this, &MonitorLink::OnConnected);
    connect(socket, &QTcpSocket::readyRead, this, &MonitorLink::OnReadyRead);
    connect(socket, &QTcpSocket::errorOccurred, this, &MonitorLink::OnError);
    connect(socket, &QTcpSocket::disconnected, this, &MonitorLink::OnDisconnected);
}

MonitorLink::~MonitorLink()
{
    // The socket, our child, reports its own abort while being destroyed.
    socket->disconnect(this);
}

void MonitorLink::SetMonitorStart(std::function<void()> start, int totalMs, int retryEveryMs)
{
    startMonitor = std::move(start);
    startTotalMs = totalMs;
    retryMs = retryEveryMs;
}

void MonitorLink::Open()
{
    // A started monitor is given its time: one request never starts a
    // second one.
    if (state != State::Idle || failing || startDeadline)
        return;
    Retry();
}

void MonitorLink::Retry()
{
    if (state != State::Idle || failing || socket->state() != QAbstractSocket::UnconnectedState)
        return;
    state = State::Connecting;
    socket->connectToHost(host, port);
}

void MonitorLink::Send(const QByteArray& line)
{
    if (!IsUp() || socket->state() != QAbstractSocket::ConnectedState)
        return;
    if (volumePacer.Offer(QString::fromLatin1(line)))
        Write(line);
}

void MonitorLink::Write(const QByteArray& line)
{
    if (!IsUp() || socket->state() != QAbstractSocket::ConnectedState)
        return;
    socket->write(line);
    socket->flush();
}

void MonitorLink::Close()
{
    if (state != State::Ended)
        End();
}

void MonitorLink::End()
{
    state = State::Ended;
    retryTimer->stop();
    startDeadline.reset();
    pending.clear();
    // What waits for an answer goes with the link.
    volumePacer.Clear();
    // Our own close must not come back as a lost link.
    socket->disconnect(this);
    socket->abort();
}

QStringList MonitorLink::TakeLines()
{
    return std::exchange(pending, QStringList());
}

void MonitorLink::OnConnected()
{
    if (state == State::Ended)
        return;
    state = State::Up;
    // Each write is one whole request line: it goes out at once, not after
    // the monitor's acknowledgement of the one before.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    startDeadline.reset();
    retryTimer->stop();
    emit Connected();
}

void MonitorLink::OnReadyRead()
{
    if (state != State::Up || failing)
        return;
    bool overflow = false;
    const qsizetype before = pending.size();
    while (socket->canReadLine()) {
        const QByteArray bytes = socket->readLine(kMaxPendingInput + 1);
        if (!bytes.endsWith('\n')) {
            overflow = true;
            break;
        }
        const QString line = QString::fromLatin1(bytes);
        pending.append(line);
        // What the line lets go (control/volumepacer.h) leaves at once.
        for (const QString& next : volumePacer.Answered(line))
            Write(next.toLatin1());
    }
    if (socket->bytesAvailable() > kMaxPendingInput)
        overflow = true;
    // The lines before an endless one still count; the link ends after them.
    if (overflow)
        Fail();
    if (pending.size() > before)
        emit LinesReady();
}

void MonitorLink::OnError(QAbstractSocket::SocketError error)
{
    if (state == State::Ended)
        return;
    if (!firstError)
        firstError = error;
    Fail();
}

void MonitorLink::OnDisconnected()
{
    if (state != State::Ended)
        Fail();
}

void MonitorLink::Fail()
{
    failing = true;
    if (failureQueued)
        return;
    failureQueued = true;
    QMetaObject::invokeMethod(this, &MonitorLink::HandleFailure, Qt::QueuedConnection);
}

void MonitorLink::HandleFailure()
{
    failureQueued = false;
    if (state == State::Ended)
        return;
    if (state == State::Up) {
        End();
        emit Lost();
        return;
    }

    // An attempt failed: the socket is idle again.
    const QAbstractSocket::SocketError error =
        firstError.value_or(QAbstractSocket::UnknownSocketError);
    firstError.reset();
    failing = false;
    state = State::Idle;
    if (startMonitor) {
        const bool refused = error == QAbstractSocket::ConnectionRefusedError
                             || error == QAbstractSocket::SocketTimeoutError;
        if (refused && !startDeadline) {
            // No monitor answers: start one and give it time to come up.
            startDeadline = QDeadlineTimer(startTotalMs);
            startMonitor();
        }
        if (startDeadline) {
            if (startDeadline->hasExpired()) {
                End();
                emit Lost();
            } else {
                retryTimer->start(retryMs);
            }
            return;
        }
    }
    emit AttemptFailed(int(error));
}
