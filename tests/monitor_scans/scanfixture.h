// Shared pieces of the scan tests: a monitor that records what it announces,
// a watch that acts during the monitor's event pumps once the emulator has
// seen a command, and a scripted line for answers the emulator cannot give.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator_control.h"
#include "model/tristate.h"
#include "monitor/switchmonitor.h"
#include "tests/common/pty_line.h"

class SwitchState;

// Points COM1..COM10 at paths that do not exist, so that a test touches only
// the lines it sets up itself.
void PointComPortsNowhere();

// Starts an emulator and publishes it as COMn; false (with the reason in
// *error) when it cannot run.
bool StartEmulatorAs(SwitchEmulator& emulator, int comPort, QString* error);

// The monitor with its table, options and timers within reach; keeps every
// trace and every broadcast line.
class ScanMonitor : public SwitchMonitor {
public:
    ScanMonitor();
    ~ScanMonitor() override;

    // A known unit as a scan would have left it: size set, capabilities
    // undetermined unless given.
    SwitchState* AddRecord(int comPort, int unit, int inputs, int outputs);
    void SetMaxComport(int highest) { maxComport = highest; }
    void SetScanPeriods(int fullMinutes, int knownSeconds)
    {
        fullScanFrequency = fullMinutes;
        knownScanFrequency = knownSeconds;
    }
    QTimer* FullTimer() const { return fullScanTimer; }
    QTimer* KnownTimer() const { return knownScanTimer; }

    void DebugTrace(const QString& text) override;
    void LineActivityDone(const LineActivity& step) override { steps.append(step); }
    // How often the monitor has written command (without its CR) to a port.
    int Writes(int comPort, const QByteArray& command) const;

    // Lines sent to all clients / traced, in order.
    QStringList sent;
    QStringList traces;
    // Every write, pause and read window, as the monitor timed them.
    QVector<LineActivity> steps;
    // Called after every trace has been recorded.
    std::function<void(const QString&)> onTrace;

    // The entries of the window's Switches list, top to bottom.
    QStringList SwitchEntries() const;
};

// Runs actions in the monitor's event pumps: each one once the monitor has
// written its command to the port the given number of times, in the order
// given. Every serial command blocks for far longer than the poll interval,
// so the action runs in the first pump after that command.
class CommandWatch : public QObject {
public:
    explicit CommandWatch(const ScanMonitor& monitor, int comPort = 1);
    void After(const QByteArray& command, int count, std::function<void()> action);
    bool AllDone() const { return steps.empty(); }

private:
    struct Step {
        QByteArray command;
        int count;
        std::function<void()> action;
    };
    void Poll();

    const ScanMonitor& monitor;
    const int comPort;
    QTimer timer;
    std::vector<Step> steps;
};

// A line that answers given commands with given bytes and stays silent to
// everything else; published as COMn. Answers come from a thread of its own,
// as a device would send them while the monitor blocks in its read window.
class ScriptedLine {
public:
    explicit ScriptedLine(int comPort);
    ~ScriptedLine();
    ScriptedLine(const ScriptedLine&) = delete;
    ScriptedLine& operator=(const ScriptedLine&) = delete;

    bool ok() const { return line.ok(); }
    // command without its CR; reply as sent, CRs included.
    void Answer(const QString& command, const std::string& reply);
    // The next receipts of command take these replies in turn (an empty one
    // is silence), before the one Answer gave.
    void AnswerInTurn(const QString& command, const std::vector<std::string>& replies);
    // Every command received so far, without CR.
    QStringList Received();

private:
    void Run();

    PtyLine line;
    std::mutex mutex;
    std::map<std::string, std::string> answers;
    std::map<std::string, std::deque<std::string>> answersInTurn;
    QStringList received;
    std::atomic<bool> stopping{false};
    std::thread worker;
};

// Sets all six capability flags of a record.
void SetAllCapabilities(SwitchState& record, TriState value);
