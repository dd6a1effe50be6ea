// One TCP link of the control program to a switch monitor: its socket, the
// monitor's lines cut at their line ends, the state of the link and, for the
// monitor on this machine, the start of a monitor when none answers.
//
// The socket may report a failure from inside write() or flush(), that is
// inside a user's request, with the requesting view's code on the stack.
// The link only notes such a failure there; what follows from it (Lost, a
// failed attempt, a further try) is done on the next turn of the event
// loop, once per failure. A write to a link that is failing does nothing.
//
// Volume requests pass through the link's VolumePacer: the monitor's
// answers, which arrive here, set their pace.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

#include <functional>
#include <optional>

#include "control/volumepacer.h"

class QTimer;

class MonitorLink : public QObject {
    Q_OBJECT
public:
    // A monitor's lines are short; pending input without a line end beyond
    // this is no monitor talking, and the link is dropped.
    static constexpr qint64 kMaxPendingInput = 64 * 1024;

    enum class State {
        Idle,        // no attempt under way; Open() tries
        Connecting,  // an attempt is under way
        Up,          // connected
        Ended,       // lost or closed; the link is not used again
    };

    MonitorLink(const QString& host, quint16 port, QObject* parent);
    ~MonitorLink() override;

    // The host text the link was asked for; lines and requests name it.
    const QString& Host() const { return host; }
    State GetState() const { return state; }
    // Connected and not failing: requests are written.
    bool IsUp() const { return state == State::Up && !failing; }
    QTcpSocket* Socket() const { return socket; }

    // A refused attempt starts a monitor, once until the link comes up or
    // gives up, and tries again every `retryMs` until `totalMs` have passed;
    // then the link reports Lost.
    void SetMonitorStart(std::function<void()> start, int totalMs, int retryMs);

    // Tries to connect; nothing while an attempt is under way, the link is
    // up, or a started monitor is being waited for.
    void Open();
    // Writes one request line as it stands; a volume request may wait for
    // the answer to the one under way for its port (control/volumepacer.h).
    void Send(const QByteArray& line);
    // No volume request is under way or waits.
    bool VolumeRequestsDone() const { return volumePacer.Idle(); }
    // Our own close: no notification follows, the socket goes quietly.
    void Close();
    // The complete lines received since the last call, in order.
    QStringList TakeLines();

signals:
    void Connected();
    // Complete lines are waiting in TakeLines().
    void LinesReady();
    // A link that was up has ended (closed by the peer, failed, or fed a
    // line without end), or a started monitor never answered. Once.
    void Lost();
    // An attempt failed and the link does not try again by itself; the
    // link is idle again.
    void AttemptFailed(int error);

private:
    void OnConnected();
    void OnReadyRead();
    void OnError(QAbstractSocket::SocketError error);
    void OnDisconnected();
    // Notes a failure and has it handled on the next turn of the loop.
    void Fail();
    void HandleFailure();
    void Retry();
    void End();
    void Write(const QByteArray& line);

    QString host;
    quint16 port;
    QTcpSocket* socket = nullptr;
    State state = State::Idle;
    bool failing = false;
    bool failureQueued = false;
    std::optional<QAbstractSocket::SocketError> firstError;
    QStringList pending;
    VolumePacer volumePacer;

    std::function<void()> startMonitor;
    int startTotalMs = 0;
    int retryMs = 0;
    // Set while a started monitor is being waited for.
    std::optional<QDeadlineTimer> startDeadline;
    QTimer* retryTimer = nullptr;
};
