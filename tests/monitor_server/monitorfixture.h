// Shared by the monitor's server and request tests: a monitor whose trace
// hook records, and plain TCP clients on loopback that the tests drive byte
// by byte, without event handling of their own.
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QVector>

#include <initializer_list>

#include "monitor/switchmonitor.h"

class SwitchState;

class TestMonitor : public SwitchMonitor {
public:
    TestMonitor();
    ~TestMonitor() override;

    void DebugTrace(const QString& text) override { traces.append(text); }
    void LineActivityDone(const LineActivity& step) override { steps.append(step); }

    // StartServer, retried for a while: outside ctest's lock another program
    // on this machine may hold the port for a moment.
    bool Listen();

    // Puts a record for (comPort, unit) into the table, sized inputs x outputs.
    SwitchState* AddUnit(int comPort, int unit, int inputs = 4, int outputs = 4);
    void SetMaxComport(int n) { maxComport = n; }
    const QList<SmClientConnection*>& Clients() const { return clients; }
    bool HasServer() const { return server != nullptr; }
    // The entries of the window's Connections list; false when the window
    // has no such list yet.
    bool ConnectionEntries(QStringList& entries) const;
    // Makes the entry at row current (-1: none); false without the list.
    bool SelectConnection(int row);

    QStringList traces;
    // Every write, pause and read window, as the monitor timed them.
    QVector<LineActivity> steps;
};

// A non-blocking TCP client of 127.0.0.1:9901, bound to the given loopback
// address so that the monitor can see different peers.
class RawClient {
public:
    explicit RawClient(const char* localAddress = "127.0.0.1", int receiveBuffer = 0);
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    void Send(const QByteArray& bytes);
    // Moves whatever the system holds now into received; notes the end of
    // the stream when the peer has closed.
    void Poll();
    bool PeerClosed() const { return peerClosed; }
    void Close();
    // Whole lines (LF-terminated) received so far, taken from the front.
    QStringList TakeLines();

    QByteArray received;

private:
    int fd = -1;
    bool peerClosed = false;
};

// Runs the event loop until pred holds or ms pass, polling the clients
// before every check.
template <typename Pred>
bool WaitUntil(Pred pred, int ms, std::initializer_list<RawClient*> clients = {})
{
    QDeadlineTimer deadline(ms);
    for (;;) {
        for (RawClient* c : clients)
            c->Poll();
        if (pred())
            return true;
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
}

// Lets the event loop run for ms, polling the clients at the end.
void Settle(int ms, std::initializer_list<RawClient*> clients);

// Points COM1..COM10 at paths that cannot exist and the options at a fresh
// folder, so that no test touches a real device or the user's options.
void IsolateEnvironment();
