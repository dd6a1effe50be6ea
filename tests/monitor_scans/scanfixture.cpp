/*
 * Test fixtures around SwitchMonitor. ScanMonitor records each broadcast through its own signal,
 * along with every trace and every line activity the monitor reports, and frees the records left
 * in its switch table. CommandWatch checks that recorded activity on a 20 ms timer, which can only
 * fire while the monitor pumps events, and runs queued actions once a command has been written
 * often enough. ScriptedLine answers commands from a worker thread over a pty, with one mutex
 * guarding its answer tables and its log of received commands. The COMn environment variables
 * decide which lines the monitor can open.
 */
#include "scanfixture.h"

#include <QByteArray>
#include <QListWidget>

#include <chrono>

#include "model/switchstate.h"

void PointComPortsNowhere()
{
    for (int n = 1; n <= SwitchMonitor::kComPorts; ++n)
        qputenv(qPrintable(QStringLiteral("COM%1").arg(n)),
                QStringLiteral("/nonexistent/com%1").arg(n).toLocal8Bit());
}

bool StartEmulatorAs(SwitchEmulator& emulator, int comPort, QString* error)
{
    if (!emulator.start()) {
        *error = emulator.lastError();
        return false;
    }
    // The variable is set only after a successful start, so a failed start leaves COMn where it
    // pointed before.
    qputenv(qPrintable(QStringLiteral("COM%1").arg(comPort)), emulator.ptyPath().toLocal8Bit());
    return true;
}

ScanMonitor::ScanMonitor()
{
    connect(this, &SwitchMonitor::sig_send_to_all_clients, this,
            [this](const QString& text) { sent << text; });
}

ScanMonitor::~ScanMonitor()
{
    // Free what the table still holds, whatever the monitor's own teardown
    // does with it.
    for (auto& port : switchTable) {
        // Each entry is nulled after deletion, so a later teardown that deletes table entries
        // deletes only null pointers.
        for (SwitchState*& record : port) {
            delete record;
            record = nullptr;
        }
    }
}

SwitchState* ScanMonitor::AddRecord(int comPort, int unit, int inputs, int outputs)
{
    auto* record = new SwitchState(comPort, unit);
    record->SetSize(quint8(inputs), quint8(outputs));
    // Indices are 1-based, so AddRecord(1, 3, ...) replaces switchTable[0][2] and deletes any
    // record already there.
    delete switchTable[comPort - 1][unit - 1];
    switchTable[comPort - 1][unit - 1] = record;
    return record;
}

void ScanMonitor::DebugTrace(const QString& text)
{
    traces << text;
    // The callback runs after the append, so it already finds its text in traces.
    if (onTrace)
        onTrace(text);
}

QStringList ScanMonitor::SwitchEntries() const
{
    QStringList entries;
    if (const auto* box = findChild<QListWidget*>(QStringLiteral("switchbox"))) {
        for (int i = 0; i < box->count(); ++i)
            entries << box->item(i)->text();
    }
    return entries;
}

int ScanMonitor::Writes(int comPort, const QByteArray& command) const
{
    int n = 0;
    for (const LineActivity& step : steps)
        n += step.kind == LineActivity::Kind::Write && step.comPort == comPort
             && step.bytes == command + '\r';
    return n;
}

CommandWatch::CommandWatch(const ScanMonitor& monitor, int comPort)
    : monitor(monitor), comPort(comPort)
{
    connect(&timer, &QTimer::timeout, this, &CommandWatch::Poll);
    timer.start(20);
}

void CommandWatch::After(const QByteArray& command, int count, std::function<void()> action)
{
    steps.push_back({command, count, std::move(action)});
}

void CommandWatch::Poll()
{
    if (steps.empty())
        return;
    const Step& next = steps.front();
    // Only the front step is checked, so steps run in the order given. Counts are cumulative since
    // the monitor started: After("RU 01", 2, ...) fires once the second write is recorded.
    if (monitor.Writes(comPort, next.command) < next.count)
        return;
    // The action is copied and its step erased before the call, so an action that calls After
    // cannot invalidate what is being run.
    const std::function<void()> action = next.action;
    steps.erase(steps.begin());
    action();
}

ScriptedLine::ScriptedLine(int comPort) : line(comPort)
{
    // Without an open pty no thread runs, and Received stays empty.
    if (line.ok())
        worker = std::thread([this] { Run(); });
}

ScriptedLine::~ScriptedLine()
{
    // The worker checks the flag on every loop iteration, so join returns once the current receive
    // ends.
    stopping = true;
    if (worker.joinable())
        worker.join();
}

void ScriptedLine::Answer(const QString& command, const std::string& reply)
{
    std::lock_guard<std::mutex> lock(mutex);
    answers[command.toStdString()] = reply;
}

void ScriptedLine::AnswerInTurn(const QString& command, const std::vector<std::string>& replies)
{
    std::lock_guard<std::mutex> lock(mutex);
    auto& queue = answersInTurn[command.toStdString()];
    queue.insert(queue.end(), replies.begin(), replies.end());
}

QStringList ScriptedLine::Received()
{
    std::lock_guard<std::mutex> lock(mutex);
    return received;
}

void ScriptedLine::Run()
{
    std::string partial;
    while (!stopping) {
        const std::string got = line.receive(5);
        if (got.empty()) {
            // With no device side open the master reports a hang-up at once:
            // wait a little instead of spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        partial += got;
        std::string::size_type end;
        // A read may hold several commands or only part of one: "RU 01\rRU" yields "RU 01" and
        // keeps "RU" for the next read.
        while ((end = partial.find('\r')) != std::string::npos) {
            const std::string command = partial.substr(0, end);
            partial.erase(0, end + 1);
            std::string reply;
            {
                std::lock_guard<std::mutex> lock(mutex);
                received << QString::fromStdString(command);
                auto inTurn = answersInTurn.find(command);
                const auto found = answers.find(command);
                // A queued reply takes precedence while its queue is non-empty; after that the
                // Answer reply applies. The reply is chosen under the lock and sent outside it.
                if (inTurn != answersInTurn.end() && !inTurn->second.empty()) {
                    reply = inTurn->second.front();
                    inTurn->second.pop_front();
                } else if (found != answers.end()) {
                    reply = found->second;
                }
            }
            // An empty reply, whether queued or missing, means silence.
            if (!reply.empty())
                line.send(reply);
        }
    }
}

void SetAllCapabilities(SwitchState& record, TriState value)
{
    // The six setters are applied through member-function pointers, each with the same value.
    for (auto set : {&SwitchState::SetKVMSwitching, &SwitchState::SetAudioSwitching,
                     &SwitchState::SetInputMuting, &SwitchState::SetInputVolumeControl,
                     &SwitchState::SetOutputMuting, &SwitchState::SetOutputVolumeControl})
        (record.*set)(value);
}
