/*
 * Runs the monitor's TCP side: it starts the listening server, keeps the connected clients in the
 * clients list and sends text to all of them through sig_send_bytes_to_all_clients. A new
 * connection joins the list and the connections box, and then every client is sent the known unit
 * records again. BeginBurst and EndBurst gather SendToAllClients output into one byte block, so
 * that such a broadcast goes out in a single emission; the two calls must come in pairs. A closing
 * client leaves the list, the broadcast signal and the box at once, and its object is deleted
 * later.
 */
#include <QCoreApplication>
#include <QDebug>
#include <QListWidget>

#include <utility>

#include "model/msglines.h"
#include "model/switchstatetext.h"
#include "common/nullcheck.h"
#include "common/standarderror.h"
#include "monitor/smclientconnection.h"
#include "monitor/smserver.h"
#include "monitor/terminaltrace.h"
#include "monitor/switchmonitor.h"

// The server is created only when none exists. A server that is not listening is deleted and its
// failure text kept in listenFailure for ReportNotListening, so the next call builds a fresh one.
bool SwitchMonitor::StartServer()
{
    if (!server) {
        server = new SmServer(this, GetServerPort(), GetServerBacklog(), this, "smserver");
        CheckPtr(server, "sm", 684);
    }
    if (server && server->isListening())
        return true;
    // With no server object the reason is a fixed text.
    listenFailure = server ? server->ListenFailure() : QStringLiteral("out of memory");
    DeleteServer();
    return false;
}

void SwitchMonitor::ReportNotListening()
{
    const QString reason = QStringLiteral("Cannot listen on TCP port %1: %2")
                               .arg(GetServerPort())
                               .arg(listenFailure);
    // With endWhenNotListening set, the application exits with kNotListeningStatus. Otherwise it
    // keeps running without clients and shows a box.
    if (endWhenNotListening) {
        SayOnStandardError(reason + QStringLiteral(". No client can reach this monitor: it ends."));
        QCoreApplication::exit(kNotListeningStatus);
        return;
    }
    SayOnStandardError(reason
                       + QStringLiteral(". No client can reach this monitor; it scans only when"
                                        " Discover is pressed."));
    ShowNotListeningBox(reason);
}

void SwitchMonitor::ProcessNewSmClientConnection(qintptr socketDescriptor)
{
    auto* client = new SmClientConnection(this, socketDescriptor, this, nullptr);
    if (!CheckPtr(client, "sm", 758))
        return;
    clients.append(client);
    AddConnectionToList(client->peeraddress());
    BroadcastKnownUnits();
}

void SwitchMonitor::handle_gotmessage(SmClientConnection* client, QStringList lines)
{
    for (const QString& line : lines) {
        // A client dropped by one of its own lines gets no further answers.
        if (!clients.contains(client))
            return;
        ProcessClientMessage(client, line);
    }
}

void SwitchMonitor::handle_clientclosed(SmClientConnection* client)
{
    if (!client)
        return;
    // A second call for the same client finds it gone and returns, so a close from
    // DisconnectClient followed by a closed signal removes it only once.
    const qsizetype index = clients.indexOf(client);
    if (index < 0)
        return;
    clients.removeAt(index);
    // Out of the broadcast now, even if a broadcast is under way; the object
    // itself goes once the signal that brought us here has returned.
    disconnect(this, &SwitchMonitor::sig_send_bytes_to_all_clients, client,
               &SmClientConnection::sendbytes);
    RemoveConnectionFromList(client->peeraddress());
    client->deleteLater();
}

void SwitchMonitor::DisconnectClient()
{
    // The selected entry of the connectionsbox list is matched by its text. The first client whose
    // peer address equals that text is closed and removed at once.
    const auto* box = findChild<QListWidget*>(QStringLiteral("connectionsbox"));
    const QListWidgetItem* current = box ? box->currentItem() : nullptr;
    const QString address = current ? current->text() : QString();
    for (SmClientConnection* client : std::as_const(clients)) {
        if (client->peeraddress() == address) {
            client->closeconnection();
            handle_clientclosed(client);
            return;
        }
    }
}

void SwitchMonitor::SendToAllClients(const QString& text)
{
    // The terminal gets a readable copy; the clients get the bytes as they are.
    qDebug().noquote() << TerminalTraceText(text);
    // The text signal fires at once even inside a burst; only the byte emission waits for
    // EndBurst.
    emit sig_send_to_all_clients(text);
    const QByteArray bytes = MsgLineToBytes(text);
    if (inBurst)
        burst += bytes;
    else
        emit sig_send_bytes_to_all_clients(bytes);
}

void SwitchMonitor::BeginBurst()
{
    inBurst = true;
}

void SwitchMonitor::EndBurst()
{
    // inBurst is a single flag, so bursts do not nest: the first EndBurst ends any burst under
    // way.
    inBurst = false;
    if (burst.isEmpty())
        return;
    // Cleared before the emission: a client's write may end in a handler
    // that sends again.
    const QByteArray bytes = std::exchange(burst, QByteArray());
    emit sig_send_bytes_to_all_clients(bytes);
}

void SwitchMonitor::PassOnQueuedOutput()
{
    // A copy: a connection that fails in here leaves the list, and goes
    // only once the event loop runs.
    const QList<SmClientConnection*> all = clients;
    for (SmClientConnection* client : all)
        client->passonqueued();
}

// The body is empty, so TraceAndSendToAllClients only sends.
void SwitchMonitor::DebugTrace(const QString&) {}

void SwitchMonitor::DeleteServer()
{
    delete server;
    server = nullptr;
}

void SwitchMonitor::DeleteAllClients()
{
    // The list is emptied before the objects are deleted, so code reached from a destructor sees
    // no clients.
    const QList<SmClientConnection*> all = clients;
    clients.clear();
    qDeleteAll(all);
}

void SwitchMonitor::TraceAndSendToAllClients(const QString& message)
{
    DebugTrace(message);
    SendToAllClients(message);
}

void SwitchMonitor::BroadcastKnownUnits()
{
    BeginBurst();
    // The port range is capped at kComPorts. For example, maxComport 3 scans ports 1 to 3, each
    // with units 1 to kUnits, and skips slots without a record.
    const int lastPort = qMin(maxComport, kComPorts);
    for (int comPort = 1; comPort <= lastPort; ++comPort) {
        for (int unit = 1; unit <= kUnits; ++unit) {
            const SwitchState* record = Record(comPort, unit);
            if (!record)
                continue;
            SendSwitchInfo(comPort, unit, SwitchStateToText(*record));
        }
    }
    EndBurst();
}
