// Getting a COM port ready for the switch commands, and the raw write and
// read window every command goes through.
#include "monitor/switchmonitor.h"

#include <QByteArray>

#include <cstring>
#include <new>

#include "model/tristate.h"
#include "common/endonsignals.h"
#include "common/nullcheck.h"
#include "common/standarderror.h"
#include "monitor/win32comport.h"
#include "platform/clock.h"
#include "platform/serial.h"

namespace {

// Every write is followed by this pause before its answer is read.
constexpr int kWritePauseMs = 50;

// How long after a missed answer bytes on the line are taken as that late
// answer: one read window of the port's usual length.
constexpr int kLateAnswerWindowMs = 100;

// Ends the start line of a port that failed its first open.
constexpr char kNotTriedAgain[] = "; not tried again until the monitor restarts";

// Tags of the allocation diagnostics, one per place a port object is made.
constexpr int kOpenAllocLine = 1095;
constexpr int kWriteAllocLine = 1114;
constexpr int kReadAllocLine = 1143;

Win32_Comport_v1_0_0* NewPortObject(int line)
{
    auto* port = new (std::nothrow) Win32_Comport_v1_0_0;
    CheckPtr(port, "sm", line);
    // An end signal ends the read window under way: the command's tries
    // stop after it anyway.
    if (port)
        port->SetWakeDescriptor(EndSignalDescriptor());
    return port;
}

// Says what became of a COM port the first time it is tried, so that a
// wrong device setting (a typo, a comment after the value, lines swallowed
// by a quote) shows at start: one line per port. A port that failed is
// settled for the run, and the line says so: a user who frees it or plugs
// it in later learns that the monitor has to be started again.
void SayPortOutcome(int comPort, bool opened)
{
    const std::string path = platform::PrintablePath(platform::ComDevicePath(comPort));
    // One pass over the pattern: a "%" in the path stays as it is.
    const QString head = QStringLiteral("COM%1 (%2): ")
                             .arg(QString::number(comPort), QString::fromLocal8Bit(path.c_str()));
    if (opened) {
        SayOnStandardError(head + QStringLiteral("opened"));
        return;
    }
    const int error = platform::LastOpenError(comPort);
    QString line = QString::fromLocal8Bit(platform::OpenFailureLine(comPort).c_str());
    if (error == 0)
        line = head + QStringLiteral("cannot be opened");
    else if (platform::DeviceIsAbsent(error))
        line = head + QStringLiteral("does not exist (%1)")
                          .arg(QString::fromLocal8Bit(std::strerror(error)));
    SayOnStandardError(line + QLatin1String(kNotTriedAgain));
}

} // namespace

void SwitchMonitor::CreatePortTables()
{
    portState = new TriState[kComPorts];
    portObjects = new Win32_Comport_v1_0_0*[kComPorts]();
    readBuffer = new char[kReadBufferSize]();
}

void SwitchMonitor::DeletePortTables()
{
    if (portObjects) {
        // A port object closes its device when it is destroyed.
        for (int i = 0; i < kComPorts; ++i)
            delete portObjects[i];
        delete[] portObjects;
        portObjects = nullptr;
    }
    delete[] portState;
    portState = nullptr;
    delete[] readBuffer;
    readBuffer = nullptr;
}

bool SwitchMonitor::ProbePort(int comPort)
{
    if (!IsComPort(comPort))
        return false;
    TriState& state = portState[comPort - 1];
    if (state.IsUnknown()) {
        // Settled once for the whole run: a port that cannot be opened now is
        // never tried again. Its line is said below, with that consequence.
        bool opened = false;
        {
            platform::QuietOpenFailures quiet;
            opened = OpenComport(comPort);
        }
        CloseComport(comPort);
        state = opened;
        SayPortOutcome(comPort, opened);
    }
    return state.IsYes();
}

bool SwitchMonitor::AcquirePort(int comPort)
{
    return ProbePort(comPort) && OpenComport(comPort);
}

bool SwitchMonitor::OpenComport(int comPort)
{
    if (!IsComPort(comPort))
        return false;
    Win32_Comport_v1_0_0*& port = portObjects[comPort - 1];
    if (port)
        return port->IsOpen() || port->Open(comPort);
    port = NewPortObject(kOpenAllocLine);
    if (!port)
        return false;
    port->SetPort(comPort);
    return port->Open(comPort);
}

bool SwitchMonitor::CloseComport(int comPort)
{
    if (!IsComPort(comPort) || !portObjects[comPort - 1])
        return true;
    return portObjects[comPort - 1]->Close();
}

bool SwitchMonitor::WritePort(int comPort, const QString& text, bool pause)
{
    // Once an end signal has arrived, the monitor is going: the command
    // under way has had its last try and no other starts, so the signal is
    // noticed within one try instead of at the scan's next pause.
    if (!IsComPort(comPort) || EndSignalArrived())
        return false;
    Win32_Comport_v1_0_0*& port = portObjects[comPort - 1];
    if (!port) {
        port = NewPortObject(kWriteAllocLine);
        if (!port)
            return false;
        port->Open(comPort);
    }
    // The command, its pause and its read window hold the event loop up.
    PassOnQueuedOutput();
    DropLateAnswer(comPort);
    // One byte per character. A failed write is not reported here: it shows
    // as silence in the read window that follows.
    const QByteArray bytes = text.toLatin1();
    int written = 0;
    const std::int64_t start = platform::MonotonicMs();
    port->Write(bytes.constData(), bytes.size(), written);
    LineActivityDone({LineActivity::Kind::Write, comPort, start, platform::MonotonicMs(), 0,
                      bytes.left(written)});
    if (pause)
        Pause(kWritePauseMs);
    return true;
}

void SwitchMonitor::ExpectLateAnswer(int comPort)
{
    if (IsComPort(comPort))
        lateAnswerUntil[comPort - 1] = platform::MonotonicMs() + kLateAnswerWindowMs;
}

void SwitchMonitor::DropLateAnswer(int comPort)
{
    std::int64_t& until = lateAnswerUntil[comPort - 1];
    const std::int64_t left = until - platform::MonotonicMs();
    until = 0;
    Win32_Comport_v1_0_0* port = portObjects[comPort - 1];
    // Once the window is over (a pause of a scan or of a failed request
    // lay between), the write's own drain takes what came meanwhile.
    if (left <= 0 || !port)
        return;
    const double window = port->GetReadTime();
    port->SetReadTime(double(left) / 1000.0);
    int received = 0;
    const std::int64_t start = platform::MonotonicMs();
    port->Read(readBuffer, kReadBufferSize, received);
    received = qBound(0, received, kReadBufferSize);
    port->SetReadTime(window / 1000.0);
    LineActivityDone({LineActivity::Kind::Drain, comPort, start, platform::MonotonicMs(),
                      int(left), QByteArray(readBuffer, received)});
}

void SwitchMonitor::Pause(int ms)
{
    const std::int64_t start = platform::MonotonicMs();
    // An end signal cuts a pause short: the pass returns after it anyway.
    // The wait ends on the signal's descriptor, not on an interruption: the
    // signal may come between the check and the wait, or be taken by
    // another thread.
    if (!EndSignalArrived()) {
        PauseWaitStarting();
        platform::SleepMs(ms, EndSignalDescriptor());
    }
    LineActivityDone({LineActivity::Kind::Pause, 0, start, platform::MonotonicMs(), ms, {}});
}

void SwitchMonitor::LineActivityDone(const LineActivity&) {}

void SwitchMonitor::PauseWaitStarting() {}

QString SwitchMonitor::ReadPort(int comPort)
{
    lastReadByteCount = 0;
    if (!IsComPort(comPort))
        return {};
    Win32_Comport_v1_0_0*& port = portObjects[comPort - 1];
    if (!port)
        port = NewPortObject(kReadAllocLine);
    if (!port)
        return {};
    int received = 0;
    const std::int64_t start = platform::MonotonicMs();
    port->Read(readBuffer, kReadBufferSize, received);
    received = qBound(0, received, kReadBufferSize);
    lastReadByteCount = received;
    LineActivityDone({LineActivity::Kind::Read, comPort, start, platform::MonotonicMs(),
                      int(port->GetReadTime()), QByteArray(readBuffer, received)});
    // The text ends at the first zero byte and never runs past what came in.
    const int length = int(strnlen(readBuffer, size_t(received)));
    return QString::fromLatin1(readBuffer, length);
}
