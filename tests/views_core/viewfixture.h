// Shared pieces of the switch view tests: unit descriptions as the monitor
// sends them, answering modal dialogs from a timer, and a working directory
// of its own for the port-name file.
#pragma once

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "model/msgbuilders.h"
#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "model/tristate.h"

struct UnitSpec {
    int comport = 1;
    int unit = 3;
    int outputs = 8;
    int inputs = 16;
    bool kvm = true;
    bool audio = true;
    TriState::State volume = TriState::Yes;
    TriState::State mute = TriState::Yes;
    QString version = QStringLiteral("QX-816 V2.1\r");
};

inline QString StateText(const UnitSpec& u)
{
    SwitchState s(u.comport, u.unit);
    s.SetSize(quint8(u.inputs), quint8(u.outputs));
    s.SetKVMSwitching(u.kvm ? TriState::Yes : TriState::No);
    s.SetAudioSwitching(u.audio ? TriState::Yes : TriState::No);
    s.SetInputVolumeControl(u.volume);
    s.SetOutputVolumeControl(u.volume);
    s.SetInputMuting(u.mute);
    s.SetOutputMuting(u.mute);
    for (int i = 1; i <= u.outputs; ++i) {
        s.SetKVMConnection(i, 1);
        s.SetAudioConnection(i, 1);
    }
    s.SetVersionString(u.version);
    return SwitchStateToText(s);
}

inline QString Msg01(const UnitSpec& u)
{
    return BuildMsg01(StateText(u));
}

// Runs `answer` on the first modal widget that appears (within 5 s) from
// inside its event loop; the widget is handed over as found.
inline void WhenModal(std::function<void(QWidget*)> answer)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, answer]() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && clock->elapsed() < 5000)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (modal)
            answer(modal);
    });
    timer->start();
}

// Each test runs in an empty directory of its own, where "config.dat" lives.
class WorkDir {
public:
    WorkDir() : m_old(QDir::currentPath()) { QDir::setCurrent(m_dir.path()); }
    ~WorkDir() { QDir::setCurrent(m_old); }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QString m_old;
};
