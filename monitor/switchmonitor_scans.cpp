// Discovery and refresh passes over the COM ports, the two scan timers and
// the removal of units that stopped answering.
//
// A pass lets the event loop run between its serial steps, so client
// requests, new connections, the window's buttons and the configuration
// dialog may run inside any ProcessPendingEvents() call; another pass does
// not: one that comes due meanwhile waits until this one has ended
// (ScanTurns). Nothing below keeps a SwitchState pointer across a pump:
// after every pump the table is read again.
//
// An end signal stops the line's traffic at once (WritePort): a pass then
// returns right after the serial step under way, before it acts on that
// step's answer, since a unit that was not asked to the end has not gone.

#include "monitor/switchmonitor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <limits>

#include "model/msgbuilders.h"
#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "common/endonsignals.h"
#include "common/nullcheck.h"

namespace {

constexpr int kPumpBoundMs = 3000;
constexpr int kRefreshRetryPauseMs = 1000;
constexpr int kNoSizePauseFullMs = 200;
constexpr int kNoSizePauseKnownMs = 2000;
constexpr int kMsPerSecond = 1000;

const char kPhantomTrace[] = "squashed phantom switch message: ";

// Starts a repeating timer with period x unitMs, or stops it for a period of
// 0 or less. The product is formed in 64 bits and clamped to the largest
// interval a QTimer takes, so a huge option neither overflows nor wraps.
void StartRepeating(QTimer* timer, int period, int unitMs)
{
    if (!timer)
        return;
    if (period <= 0) {
        timer->stop();
        return;
    }
    const qint64 ms = qMin<qint64>(qint64(period) * unitMs, std::numeric_limits<int>::max());
    timer->setSingleShot(false);
    timer->start(int(ms));
}

// The "&Discover" button of the window's form, when the form has one.
QPushButton* DiscoverButton(QWidget* window)
{
    return window->findChild<QPushButton*>(QStringLiteral("discover"));
}

// How one refresh section reads and stores connections: KVM ("GM", then
// "RO" per output) or audio ("GB", then "AO" per output).
struct ConnectionReads {
    bool (SwitchMonitor::*readBlock)(int, int, int, unsigned char*, bool&);
    bool (SwitchMonitor::*readOne)(int, int, int, int&, bool&);
    TriState (SwitchState::*flag)() const;
    void (SwitchState::*setFlag)(TriState);
    void (SwitchState::*store)(int, quint8);
};

const ConnectionReads kKvmReads = {&SwitchMonitor::SendGM, &SwitchMonitor::SendRO,
                                   &SwitchState::GetKVMSwitching, &SwitchState::SetKVMSwitching,
                                   &SwitchState::SetKVMConnection};
const ConnectionReads kAudioReads = {&SwitchMonitor::SendGB, &SwitchMonitor::SendAO,
                                     &SwitchState::GetAudioSwitching,
                                     &SwitchState::SetAudioSwitching,
                                     &SwitchState::SetAudioConnection};

// How one refresh section reads and stores port audio: inputs ("AT") or
// outputs ("AR").
struct PortAudioReads {
    bool (SwitchMonitor::*read)(int, int, int, bool&, bool&, bool&, int&, bool&);
    TriState (SwitchState::*muting)() const;
    void (SwitchState::*setMuting)(TriState);
    TriState (SwitchState::*volumeControl)() const;
    void (SwitchState::*setVolumeControl)(TriState);
    void (SwitchState::*storeVolume)(int, quint8);
    void (SwitchState::*storeMute)(int, quint8);
};

const PortAudioReads kInputAudioReads = {
    &SwitchMonitor::SendAT,           &SwitchState::GetInputMuting,
    &SwitchState::SetInputMuting,     &SwitchState::GetInputVolumeControl,
    &SwitchState::SetInputVolumeControl, &SwitchState::SetInputVolume,
    &SwitchState::SetInputMute};
const PortAudioReads kOutputAudioReads = {
    &SwitchMonitor::SendAR,            &SwitchState::GetOutputMuting,
    &SwitchState::SetOutputMuting,     &SwitchState::GetOutputVolumeControl,
    &SwitchState::SetOutputVolumeControl, &SwitchState::SetOutputVolume,
    &SwitchState::SetOutputMute};

// Reads the connections of outputs 1..n: one block read, else one read per
// output. The first single read settles an undetermined capability. A read
// that fails after its tries ends the section and writes nothing: the
// outputs not read keep what the record had, since a unit that answers
// garbled once has not changed its connections. A capability that is No is
// not asked.
void RefreshConnections(SwitchMonitor& monitor, SwitchState& record, int comPort, int unit,
                        int n, const ConnectionReads& reads)
{
    if (!(record.*reads.flag)().IsNotNo())
        return;
    bool echo = false;
    // A block read that succeeds names every output.
    unsigned char inputsByOutput[SwitchState::MaxPorts] = {};
    if ((monitor.*reads.readBlock)(comPort, unit, n, inputsByOutput, echo)) {
        for (int o = 1; o <= n; ++o)
            (record.*reads.store)(o, inputsByOutput[o - 1]);
        if ((record.*reads.flag)().IsUnknown())
            (record.*reads.setFlag)(TriState::Yes);
        return;
    }
    for (int o = 1; o <= n; ++o) {
        int input = 0;
        const bool ok = (monitor.*reads.readOne)(comPort, unit, o, input, echo);
        if (o == 1 && (record.*reads.flag)().IsUnknown())
            (record.*reads.setFlag)(ok ? TriState::Yes : TriState::No);
        if (!ok)
            return;
        (record.*reads.store)(o, quint8(input));
    }
}

// Reads volume and mute of ports 1..count. The first read settles both
// capabilities while the volume capability is undetermined; a failed read
// ends the section, and the ports not read keep what the record had.
void RefreshPortAudio(SwitchMonitor& monitor, SwitchState& record, int comPort, int unit,
                      int count, const PortAudioReads& reads)
{
    if (!(record.*reads.muting)().IsNotNo() && !(record.*reads.volumeControl)().IsNotNo())
        return;
    for (int port = 1; port <= count; ++port) {
        bool muteSupported = false;
        bool volumeSupported = false;
        bool muted = false;
        int volume = 0;
        bool echo = false;
        const bool ok = (monitor.*reads.read)(comPort, unit, port, muteSupported,
                                              volumeSupported, muted, volume, echo);
        if (port == 1 && (record.*reads.volumeControl)().IsUnknown()) {
            (record.*reads.setMuting)(muteSupported ? TriState::Yes : TriState::No);
            (record.*reads.setVolumeControl)(volumeSupported ? TriState::Yes : TriState::No);
        }
        if (!ok)
            return;
        (record.*reads.storeVolume)(port, volumeSupported ? quint8(volume) : 0);
        (record.*reads.storeMute)(port, (muteSupported && muted) ? 1 : 0);
    }
}

// Whether a known unit's record holds another size than the one it reports.
bool SizeDiffers(const SwitchState* record, int inputs, int outputs)
{
    return record
           && (record->GetNumberOfInputs() != inputs || record->GetNumberOfOutputs() != outputs);
}

} // namespace

void SwitchMonitor::FullScan()
{
    RunScanPasses(ScanTurns::Pass::Full);
}

void SwitchMonitor::KnownSwitchScan()
{
    RunScanPasses(ScanTurns::Pass::Known);
}

void SwitchMonitor::RunScanPasses(ScanTurns::Pass pass)
{
    // Asked for inside a running pass's pump: noted, and run by the loop
    // below in the call that runs that pass, once it has returned. The
    // window shows nothing of it until it starts.
    if (!scanTurns.Claim(pass))
        return;
    // One pass after the other, each from this same stack depth.
    for (; pass != ScanTurns::Pass::None; pass = scanTurns.Next()) {
        if (pass == ScanTurns::Pass::Full)
            FullScanPass();
        else
            KnownSwitchScanPass();
    }
}

void SwitchMonitor::FullScanPass()
{
    // The form's "&Discover" button, found by its object name; a window
    // without it scans all the same.
    if (QPushButton* discover = DiscoverButton(this))
        discover->setEnabled(false);
    setCursor(Qt::WaitCursor);

    fullScanTimer->stop();
    knownScanTimer->stop();
    ScanPorts(false);
    RestartFullScanTimer();
    RestartKnownScanTimer();

    if (QPushButton* discover = DiscoverButton(this))
        discover->setEnabled(true);
    setCursor(Qt::ArrowCursor);
}

void SwitchMonitor::KnownSwitchScanPass()
{
    knownScanTimer->stop();
    ScanPorts(true);
    RestartKnownScanTimer();
}

void SwitchMonitor::RestartFullScanTimer()
{
    StartRepeating(fullScanTimer, fullScanFrequency, fullScanUnitMs);
}

void SwitchMonitor::RestartKnownScanTimer()
{
    StartRepeating(knownScanTimer, knownScanFrequency, kMsPerSecond);
}

void SwitchMonitor::ScanPorts(bool knownOnly)
{
    PassStarting(knownOnly);
    ScanPortSteps(knownOnly);
    PassEnded(knownOnly);
}

void SwitchMonitor::PassStarting(bool) {}

void SwitchMonitor::PassEnded(bool) {}

void SwitchMonitor::ScanPortSteps(bool knownOnly)
{
    // maxComport is read again for every port: a confirmed configuration
    // dialog inside a pump changes it mid-pass. The table has ten ports.
    for (int p = 1; p <= qMin(maxComport, kComPorts); ++p) {
        ProcessPendingEvents();
        if (quitting)
            return;

        bool abandoned = false;
        ProcessPendingEvents();
        if (!AcquirePort(p)) {
            RemovePortSwitches(p);
            continue;
        }

        int inputs = 0;
        int outputs = 0;
        bool echo = false;
        bool heard = false;
        // Probe: only whether anything answers on the line matters. A line
        // is silent only when no try brought a byte back: one garbled echo
        // must not drop every unit of the line.
        SendRU(p, 1, inputs, outputs, echo, heard, true);
        if (EndSignalArrived())
            return;
        if (!heard) {
            ProcessPendingEvents();
            RemovePortSwitches(p);
            ClosePort(p);
            continue;
        }

        for (int u = 1; u <= kUnits; ++u) {
            ProcessPendingEvents();
            if (knownOnly && !Record(p, u))
                continue;
            ProcessPendingEvents();
            if (quitting)
                return;
            ProcessPendingEvents();
            if (abandoned) {
                ClosePort(p);
                break;
            }

            bool created = false;
            inputs = 0;
            outputs = 0;
            const bool sized = SendRU(p, u, inputs, outputs, echo, heard, false);
            if (EndSignalArrived())
                return;
            ProcessPendingEvents();

            if (!heard) {
                // A silent line: the whole port is given up for this pass.
                abandoned = true;
                RemovePortSwitches(p);
                ClosePort(p);
                continue;
            }

            // An answer without a size: the line's echo alone (no unit at
            // this address), or a garbled one. Either way this address gave
            // no valid answer, and only this address is concerned.
            if (!sized) {
                ProcessPendingEvents();
                Pause(knownOnly ? kNoSizePauseKnownMs : kNoSizePauseFullMs);
                ProcessPendingEvents();
                const bool sizedNow = SendRU(p, u, inputs, outputs, echo, false);
                if (EndSignalArrived())
                    return;
                if (!sizedNow && Record(p, u))
                    RemoveSwitch(p, u);
                continue;
            }

            // A full scan checks the size of every known unit: one read
            // wrong when the unit was found, or a unit really changed (a
            // card added), is right from here on. The unit has not gone, so
            // no 02: its record gives way to a fresh one at the new size,
            // whose capabilities are found again as for a unit found anew,
            // and the 01 after its refresh tells the clients the new size.
            // A unit that then fails its refreshes is one the clients know.
            const bool resized = !knownOnly && SizeDiffers(Record(p, u), inputs, outputs);
            const bool heardBefore = ClientsHeardOf(p, u);
            if (resized)
                DiscardRecord(p, u);
            if (!Record(p, u)) {
                auto* record = new SwitchState(p, u);
                CheckPtr(record, "sm", 355);
                if (record) {
                    // The size parser takes only what the record holds.
                    record->SetSize(quint8(inputs), quint8(outputs));
                    switchTable[p - 1][u - 1] = record;
                    heardOf[p - 1][u - 1] = resized && heardBefore;
                    created = !resized;
                }
            }

            ProcessPendingEvents();
            bool refreshed = RefreshSwitch(p, u);
            if (EndSignalArrived())
                return;
            ProcessPendingEvents();
            if (!refreshed) {
                ProcessPendingEvents();
                Pause(kRefreshRetryPauseMs);
                ProcessPendingEvents();
                refreshed = RefreshSwitch(p, u);
                if (EndSignalArrived())
                    return;
                // A unit dropped inside a pump was announced then already.
                // One made in this pass may still have reached the clients
                // inside a pump (a greeting, the 01 lines after a request):
                // then they must hear that it is gone.
                const bool heard = ClientsHeardOf(p, u);
                if (!refreshed && DiscardRecord(p, u)) {
                    const QString removed = BuildMsg02(p, u);
                    if (created && !heard) {
                        // Clients never heard of it: only a trace.
                        DebugTrace(QString::fromLatin1(kPhantomTrace) + removed);
                    } else {
                        TraceAndSendToAllClients(removed);
                    }
                }
            }
            if (Record(p, u))
                AnnounceSwitch(p, u);
        }
    }

    // Every known unit, on all ten ports: a unit found on a port above a
    // since-lowered highest port stays announced. A monitor that began to
    // close meanwhile (also with no COM port to scan at all) announces
    // nothing more.
    ProcessPendingEvents();
    if (quitting)
        return;
    for (int p = 1; p <= kComPorts; ++p) {
        ProcessPendingEvents();
        // A port's lines leave together, before the next pump.
        BeginBurst();
        for (int u = 1; u <= kUnits; ++u) {
            if (Record(p, u))
                AnnounceSwitch(p, u);
        }
        EndBurst();
    }
}

bool SwitchMonitor::RefreshSwitch(int comPort, int unit)
{
    // No pump in here: the record stays valid for the whole refresh.
    SwitchState* record = Record(comPort, unit);
    if (!record)
        return false;
    // Read into a copy: a refresh that an end signal cuts short leaves the
    // record as the last whole refresh left it, and the monitor's last
    // messages (after a request, to a client that connects) describe it so.
    SwitchState fresh = *record;
    fresh.SetSwitchNumber(unit);
    fresh.SetComport(comPort);
    const int outputs = qMin<int>(fresh.GetNumberOfOutputs(), SwitchState::MaxPorts);
    const int inputs = qMin<int>(fresh.GetNumberOfInputs(), SwitchState::MaxPorts);

    RefreshConnections(*this, fresh, comPort, unit, outputs, kKvmReads);
    RefreshConnections(*this, fresh, comPort, unit, outputs, kAudioReads);
    RefreshPortAudio(*this, fresh, comPort, unit, inputs, kInputAudioReads);
    RefreshPortAudio(*this, fresh, comPort, unit, outputs, kOutputAudioReads);

    // A version that could not be read is kept like the other values: the
    // type code the clients see follows from it.
    bool echo = false;
    QString version;
    if (SendRV(comPort, unit, 0, version, echo) && version != fresh.GetVersionString()) {
        fresh.SetVersionString(version);
        ClassifyVersion(&fresh);
    }

    // Only this last "RU" decides whether the unit still answers.
    int unusedInputs = 0;
    int unusedOutputs = 0;
    const bool sized = SendRU(comPort, unit, unusedInputs, unusedOutputs, echo, false);
    if (EndSignalArrived())
        return false;
    *record = fresh;
    return sized && echo;
}

void SwitchMonitor::ClassifyVersion(SwitchState* record)
{
    if (!record)
        return;
    const QString version = record->GetVersionString();
    if (version.contains(QLatin1String("dim=")))
        record->SetType(2);
    else if (version.contains(QLatin1String("in:")) && version.contains(QLatin1String("out:")))
        record->SetType(1);
    else
        record->SetType(0);
}

void SwitchMonitor::RemoveSwitch(int comPort, int unit)
{
    if (!DiscardRecord(comPort, unit))
        return;
    TraceAndSendToAllClients(BuildMsg02(comPort, unit));
}

bool SwitchMonitor::DiscardRecord(int comPort, int unit)
{
    SwitchState* record = Record(comPort, unit);
    if (!record)
        return false;
    RemoveSwitchFromList(SwitchStateToText(*record));
    delete record;
    switchTable[comPort - 1][unit - 1] = nullptr;
    heardOf[comPort - 1][unit - 1] = false;
    return true;
}

void SwitchMonitor::RemovePortSwitches(int comPort)
{
    for (int u = 1; u <= kUnits; ++u)
        RemoveSwitch(comPort, u);
}

void SwitchMonitor::AnnounceSwitch(int comPort, int unit)
{
    const SwitchState* record = Record(comPort, unit);
    if (!record)
        return;
    const QString text = SwitchStateToText(*record);
    AddSwitchToList(text);
    SendSwitchInfo(comPort, unit, text);
}

void SwitchMonitor::SendSwitchInfo(int comPort, int unit, const QString& stateText)
{
    TraceAndSendToAllClients(BuildMsg01(stateText));
    if (Record(comPort, unit) && !clients.isEmpty())
        heardOf[comPort - 1][unit - 1] = true;
}

bool SwitchMonitor::ClientsHeardOf(int comPort, int unit) const
{
    return Record(comPort, unit) && heardOf[comPort - 1][unit - 1];
}

void SwitchMonitor::ProcessPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, kPumpBoundMs);
}

void SwitchMonitor::ClosePort(int comPort)
{
    CloseComport(comPort);
}
