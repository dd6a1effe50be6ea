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
#include "tests/common/open_loops.h"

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
    // Every output on input 1, or spread: output n on KVM input n and on
    // audio input inputs + 1 - n, both counted round the inputs.
    bool spread = false;
};

inline int KvmInputOf(const UnitSpec& u, int output)
{
    return u.spread && u.inputs > 0 ? (output - 1) % u.inputs + 1 : 1;
}

inline int AudioInputOf(const UnitSpec& u, int output)
{
    return u.spread && u.inputs > 0 ? u.inputs - (output - 1) % u.inputs : 1;
}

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
        s.SetKVMConnection(i, quint8(KvmInputOf(u, i)));
        s.SetAudioConnection(i, quint8(AudioInputOf(u, i)));
    }
    s.SetVersionString(u.version);
    return SwitchStateToText(s);
}

inline QString Msg01(const UnitSpec& u)
{
    return BuildMsg01(StateText(u));
}

// Runs what the event loop holds queued, as its next pass would, and the
// deferred deletions that leaves: a view's rebuild for a new size waits
// there until no nested loop is open. Nothing timed, so a rebuild that never
// comes fails the check after it at once, not after a timed wait per row.
inline void RunQueuedWork()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Runs `answer` on the first widget that `find` gives (within 5 s) from
// inside its event loop; the widget is handed over as found.
inline void WhenFound(std::function<QWidget*()> find, std::function<void(QWidget*)> answer)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, find, answer]() {
        QWidget* found = find();
        if (!found && clock->elapsed() < 5000)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (found)
            AnswerInLoop(found, answer);
    });
    timer->start();
}

// The first modal widget that appears.
inline void WhenModal(std::function<void(QWidget*)> answer)
{
    WhenFound([] { return QApplication::activeModalWidget(); }, std::move(answer));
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
