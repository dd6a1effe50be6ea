/*
 * Server start reports failure and most hooks do nothing; a broadcast only emits
 * sig_send_to_all_clients with the text.
 */
#include "monitor/switchmonitor.h"

// Placeholder bodies until the server lands.
bool SwitchMonitor::StartServer() { return false; }
void SwitchMonitor::SendToAllClients(const QString& text) { emit sig_send_to_all_clients(text); }
void SwitchMonitor::DebugTrace(const QString&) {}
void SwitchMonitor::DeleteServer() {}
void SwitchMonitor::DeleteAllClients() {}
void SwitchMonitor::ProcessNewSmClientConnection(qintptr) {}
void SwitchMonitor::handle_gotmessage(SmClientConnection* client, QStringList lines)
{
    // Each line goes to ProcessClientMessage in the order the client sent it.
    for (const QString& line : lines)
        ProcessClientMessage(client, line);
}
void SwitchMonitor::handle_clientclosed(SmClientConnection*) {}
void SwitchMonitor::DisconnectClient() {}
