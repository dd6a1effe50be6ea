// A switch view as the main window opens it: in a client of its own, built
// from the monitor's first description of a small KVM and audio unit, kept
// in a working directory of its own and deleted when closed.
#pragma once

#include <QDir>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTemporaryDir>

#include "model/msgbuilders.h"
#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "views/baseswitchview.h"

namespace viewclient {

inline const QString kHost = QStringLiteral("127.0.0.1");

// (output, input) pairs; input 0 is "no input".
using Connections = QList<QPair<int, int>>;

// Message 01 for a 4-output, 8-input KVM and audio unit at COM1, address 2:
// every output on input 1 for both types but for the given connections.
inline QString Describe(const Connections& kvm, const Connections& audio = {})
{
    SwitchState state(1, 2);
    state.SetSize(8, 4);
    state.SetKVMSwitching(TriState::Yes);
    state.SetAudioSwitching(TriState::Yes);
    state.SetVersionString(QStringLiteral("V2.01\r"));
    for (int o = 1; o <= 4; ++o) {
        state.SetKVMConnection(o, 1);
        state.SetAudioConnection(o, 1);
    }
    for (const auto& c : kvm)
        state.SetKVMConnection(c.first, quint8(c.second));
    for (const auto& c : audio)
        state.SetAudioConnection(c.first, quint8(c.second));
    return BuildMsg01(SwitchStateToText(state));
}

template <class View>
struct ViewClient {
    QTemporaryDir dir;
    QString oldDir = QDir::currentPath();
    QPointer<BaseSwitchView> client;
    View* view = nullptr;

    ViewClient(int viewType, const QString& firstDescription)
    {
        // The client keeps its port names in the working directory.
        QDir::setCurrent(dir.path());
        client = new BaseSwitchView(viewType, kHost, 1, 2);
        client->setAttribute(Qt::WA_DeleteOnClose);
        client->RecvRemoteSmMsg(firstDescription, kHost);
        view = client->template findChild<View*>();
        client->show();
    }
    ~ViewClient()
    {
        delete client.data();
        QDir::setCurrent(oldDir);
    }
    void describe(const QString& description) { client->RecvRemoteSmMsg(description, kHost); }
};

}  // namespace viewclient
