// The switch monitor: the main widget of the "-sm" role. It owns the serial
// ports, the table of known units, the scan timers, the TCP server and the
// client connections. Its operations are split over several source files by
// concern:
//   switchmonitor.cpp           construction, start-up, window commands, teardown
//   switchmonitor_ports.cpp     getting a COM port ready, raw writes and read windows
//   switchmonitor_commands.cpp  one switch command with tries, tests and stores
//   switchmonitor_scans.cpp     discovery and refresh passes, timers, removal
//   switchmonitor_server.cpp    server, client list, broadcast
//   switchmonitor_requests.cpp  carrying out one client line
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "common/localmonitor.h"
#include "monitor/lineactivity.h"
#include "monitor/scanturns.h"
#include "monitor/smgui.h"

class QCloseEvent;
class QListWidgetItem;
class QProcess;
class QTextBrowser;
class QTimer;

class SettingsHandler;
class SmClientConnection;
class SmServer;
class SwitchState;
class TriState;
class Win32_Comport_v1_0_0;

class SwitchMonitor : public SmGui {
    Q_OBJECT

public:
    // Table sizes: COM ports 1..10, unit addresses 1..15; the serial read
    // buffer holds one read window.
    static constexpr int kComPorts = kComPortCount;
    static constexpr int kUnits = kUnitCount;
    static constexpr int kReadBufferSize = 500;

    static bool IsComPort(int comPort) { return comPort >= 1 && comPort <= kComPorts; }
    static bool IsUnit(int unit) { return unit >= 1 && unit <= kUnits; }

    explicit SwitchMonitor(QWidget* parent = nullptr, const char* name = nullptr,
                           Qt::WindowFlags flags = {});
    ~SwitchMonitor() override;

    // ---- ports (switchmonitor_ports.cpp) ----------------------------------
    bool ProbePort(int comPort);
    bool AcquirePort(int comPort);
    bool OpenComport(int comPort);
    bool CloseComport(int comPort);
    // False when nothing was written: no such port, or an end signal has
    // arrived (the command's tries stop then).
    bool WritePort(int comPort, const QString& text, bool pause);
    QString ReadPort(int comPort);
    // How many bytes the last ReadPort received, a zero byte and what
    // followed it included: a window that brought any byte was not silent,
    // even when its text is empty.
    int LastReadByteCount() const { return lastReadByteCount; }
    // A command on the port ended after a try whose answer did not come in
    // its window: the next write first waits out one more read window from
    // now and throws away what arrives meanwhile, so that a late answer is
    // never read as the next command's. Commands on a healthy line never
    // wait for it.
    void ExpectLateAnswer(int comPort);
    // Blocks the thread for ms: the pause after a write and those of the
    // scans and requests.
    void Pause(int ms);

    // ---- switch commands (switchmonitor_commands.cpp) ---------------------
    bool SendCS(int comPort, int unit, int output, int input, bool& echo);
    bool SendAS(int comPort, int unit, int output, int input, bool& echo);
    bool SendAN(int comPort, int unit, int input, int mute, bool& echo);
    bool SendAM(int comPort, int unit, int output, int mute, bool& echo);
    bool SendAW(int comPort, int unit, int input, int volume, bool& echo);
    bool SendAV(int comPort, int unit, int output, int volume, bool& echo);
    bool SendCC(int comPort, int unit, int bank, bool& echo);
    bool SendRC(int comPort, int unit, int bank, bool& echo);
    bool SendCA(int comPort, int unit, int input, bool& echo);
    bool SendAA(int comPort, int unit, int input, bool& echo);
    bool SendRU(int comPort, int unit, int& inputs, int& outputs, bool& echo, bool quick);
    // The same, and heard tells whether any byte at all came back in any
    // try. Only a line silent to every try has nobody on it; an answer that
    // did not pass (a byte garbled on the way, the echo's too) is a unit
    // that did not get through this time.
    bool SendRU(int comPort, int unit, int& inputs, int& outputs, bool& echo, bool& heard,
                bool quick);
    bool SendRO(int comPort, int unit, int output, int& input, bool& echo);
    bool SendAO(int comPort, int unit, int output, int& input, bool& echo);
    bool SendAT(int comPort, int unit, int input, bool& muteSupported, bool& volumeSupported,
                bool& muted, int& volume, bool& echo);
    bool SendAR(int comPort, int unit, int output, bool& muteSupported, bool& volumeSupported,
                bool& muted, int& volume, bool& echo);
    bool SendRV(int comPort, int unit, int field, QString& version, bool& echo);
    bool SendGM(int comPort, int unit, int n, unsigned char* inputsByOutput, bool& echo);
    bool SendGB(int comPort, int unit, int n, unsigned char* inputsByOutput, bool& echo);
    bool SendEA(int comPort, int unit, const QString& address);
    bool SendEM(int comPort, int unit, const QString& mask);
    bool SendEG(int comPort, int unit, const QString& gateway);
    bool SendET(int comPort, int unit, const QString& seconds);
    bool SendRA(int comPort, int unit, bool& echo, QString& address);
    bool SendRM(int comPort, int unit, bool& echo, QString& mask);
    bool SendRG(int comPort, int unit, bool& echo, QString& gateway);
    bool SendRT(int comPort, int unit, bool& echo, QString& seconds);

    // ---- scans (switchmonitor_scans.cpp) ----------------------------------
    // One pass over the COM ports. FullScan and KnownSwitchScan call it one
    // pass at a time (ScanTurns).
    void ScanPorts(bool knownOnly);
    bool RefreshSwitch(int comPort, int unit);
    void ClassifyVersion(SwitchState* record);
    void RemoveSwitch(int comPort, int unit);
    void ProcessPendingEvents();
    bool IsQuitting() const { return quitting; }
    void ClosePort(int comPort);
    // Tells the window and every client about a known unit (list entry, 01).
    void AnnounceSwitch(int comPort, int unit);
    // Message 01 of a known unit, traced and sent to every client; notes
    // that the clients have heard of the unit when any is connected.
    void SendSwitchInfo(int comPort, int unit, const QString& stateText);
    // Whether message 01 of the unit in (comPort, unit) has gone to a client
    // since its record was made.
    bool ClientsHeardOf(int comPort, int unit) const;
    // RemoveSwitch for every unit address of one COM port.
    void RemovePortSwitches(int comPort);
    // Takes a known unit off the list and deletes its record, without any
    // message; false when there was none.
    bool DiscardRecord(int comPort, int unit);

    // ---- server and clients (switchmonitor_server.cpp) --------------------
    // On failure, the reason is kept for ReportNotListening.
    bool StartServer();
    // Says on standard error that port 9901 could not be listened on, and
    // why; then ends the event loop (EndWhenNotListening) or says it in a
    // box over the window, which stays idle.
    void ReportNotListening();
    // The terminal copy, then the text to every client. Inside a burst the
    // bytes wait for the burst's end.
    void SendToAllClients(const QString& text);
    // What every message 01 and 02 to all clients goes through: the trace
    // hook first, then the broadcast.
    void TraceAndSendToAllClients(const QString& message);
    // Trace hook: silent in the product, overridden by tests.
    virtual void DebugTrace(const QString& text);
    void DeleteServer();
    void DeleteAllClients();
    static int GetServerPort() { return 9901; }
    static int GetServerBacklog() { return 5; }
    // What waits in the clients' sockets goes to the system as far as it
    // takes it now. Every serial command calls it: a scan lets the event
    // loop run only between its steps, seconds apart, and a client that
    // fell behind would get its lines no sooner. A client may leave the
    // list in here.
    void PassOnQueuedOutput();
    // Message 01 of every known unit on COM 1 up to the highest configured
    // port, traced and sent to every client as one burst.
    void BroadcastKnownUnits();
    // Between the two, what SendToAllClients sends collects in one buffer,
    // encoded once, which EndBurst hands to every client in one write each
    // (in the order they connected). Nothing may pump events in between:
    // the lines would otherwise wait behind what the pump sends.
    void BeginBurst();
    void EndBurst();

    // ---- client requests (switchmonitor_requests.cpp) ---------------------
    void ProcessClientMessage(SmClientConnection* client, const QString& line);

    // ---- start-up and window (switchmonitor.cpp) ------------------------
    void StartServerAndScan();

    // Where no one sees the window (no display): a monitor that cannot
    // listen ends with kNotListeningStatus instead of staying idle, so that
    // whoever started it (a service manager) sees the failure.
    void EndWhenNotListening(bool end) { endWhenNotListening = end; }
    static constexpr int kNotListeningStatus = 1;

    // The record of (comPort, unit), null when none or out of range.
    SwitchState* Record(int comPort, int unit) const;

public slots:
    void Go();
    void handle_gotmessage(SmClientConnection* client, QStringList lines);
    void handle_clientclosed(SmClientConnection* client);
    void ProcessNewSmClientConnection(qintptr socketDescriptor);
    void DisconnectClient();
    void RunConfig();
    void FullScan();
    void KnownSwitchScan();
    void ShowManual();
    void openMatrixViewer(QListWidgetItem* item);

signals:
    // Every broadcast message as text, for whoever listens; the clients
    // themselves take the bytes of the signal below.
    void sig_send_to_all_clients(QString text);
    // One or more whole messages, encoded once and shared by every client.
    void sig_send_bytes_to_all_clients(const QByteArray& bytes);
    void StartScan();

protected:
    void closeEvent(QCloseEvent* event) override;

    // Starts the control program; a seam so tests can count launches.
    virtual void LaunchControlProgram();

    // Every write, pause and read window of WritePort, Pause and ReadPort,
    // as it ends: silent in the product, recorded by tests of the timing.
    virtual void LineActivityDone(const LineActivity& activity);
    // Called by Pause after its check for an end signal, right before it
    // blocks: silent in the product; tests deliver a signal here.
    virtual void PauseWaitStarting();

    // Port states, port objects and the read buffer: made by the
    // constructor, released (ports closed) by the destructor (switchmonitor_ports.cpp).
    void CreatePortTables();
    void DeletePortTables();

    // The box over the window that says the monitor cannot listen.
    void ShowNotListeningBox(const QString& reason);

    // Scan timers' periods applied: minutes and seconds; 0 or less stops.
    void RestartFullScanTimer();
    void RestartKnownScanTimer();

    // Called as every pass of ScanPorts begins and as it ends (also when it
    // ends early): silent in the product; tests record the passes.
    virtual void PassStarting(bool knownOnly);
    virtual void PassEnded(bool knownOnly);

    // Known units by COM port 1..10 and unit 1..15 (index with port-1, unit-1).
    SwitchState* switchTable[kComPorts][kUnits] = {};
    // Per table entry: a client has had message 01 of the unit it holds. A
    // unit the clients know must end with a 02, whenever it is dropped.
    bool heardOf[kComPorts][kUnits] = {};
    TriState* portState = nullptr;                 // kComPorts entries
    Win32_Comport_v1_0_0** portObjects = nullptr;  // kComPorts entries
    // Per COM port: until when a late answer is thrown away before the next
    // write (monotonic ms; 0 for none).
    std::int64_t lateAnswerUntil[kComPorts] = {};
    QProcess* controlProcess = nullptr;
    QTimer* fullScanTimer = nullptr;
    QTimer* knownScanTimer = nullptr;
    char* readBuffer = nullptr;                    // kReadBufferSize bytes
    int lastReadByteCount = 0;
    SmServer* server = nullptr;
    // Why the last StartServer failed, and what follows.
    QString listenFailure;
    bool endWhenNotListening = false;
    bool quitting = false;
    QList<SmClientConnection*> clients;
    // The bytes of the burst under way, and whether one is.
    QByteArray burst;
    bool inBurst = false;
    SettingsHandler* settings = nullptr;
    int maxComport = 4;
    int fullScanFrequency = 15;
    int knownScanFrequency = 30;
    // The length of one full-scan period unit, a minute; tests shorten it.
    int fullScanUnitMs = 60000;
    // Which pass runs and which wait their turn.
    ScanTurns scanTurns;
    QTextBrowser* helpBrowser = nullptr;
    bool helpShown = false;

private:
    // Runs `pass` unless one runs already (it waits its turn then), and
    // after it every pass that came due meanwhile.
    void RunScanPasses(ScanTurns::Pass pass);
    void FullScanPass();
    void KnownSwitchScanPass();
    void ScanPortSteps(bool knownOnly);

    // The try loop the command operations share, with its variants
    // (switchmonitor_commands.cpp).
    struct CommandRules;
    bool RunCommand(int comPort, int unit, const QString& command, const CommandRules& rules,
                    bool& echo);
    // Before a write: waits out what is left of the window ExpectLateAnswer
    // opened, throwing away what arrives (switchmonitor_ports.cpp).
    void DropLateAnswer(int comPort);
    bool ReadBlock(int comPort, int unit, const QString& command, int n,
                   unsigned char* inputsByOutput, bool trimmedEcho, bool& echo);
    // The highest input a connection read of the unit may name: its
    // record's inputs, or what a record holds when it has none.
    int InputsOf(int comPort, int unit) const;
};
