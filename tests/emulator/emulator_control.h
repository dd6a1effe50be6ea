// Test-side handle on a running switch_emulator: starts it, changes its units,
// reads its log and stops it. Talks to it over its stdin/stdout control
// channel (see README.md); every call waits for the emulator's answer.
//
//   SwitchEmulator emu;
//   QVERIFY(emu.start());                 // program from env EMULATOR_BIN
//   QVERIFY(emu.addUnit(1, 4, 8));
//   qputenv("COM1", emu.ptyPath().toLocal8Bit());
//   ... run the code under test ...
//   QCOMPARE(emu.logCommands(), QList<QByteArray>{"RU 01"});
#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QVector>

#include "line_faults.h"

// How a unit misbehaves on the line (switchable while it runs).
enum class EmulatorFault {
    None,    // answers normally
    Silent,  // sends nothing, not even the echo
    NoAck,   // sends the echo alone
    Garbage, // sends fixed bytes that are neither echo nor "*"
    CrLf,    // ends every line with CR LF
    Split,   // echo at once, the rest argument ms later (0: 180 ms)
    Late,    // the whole answer, echo included, argument ms later (0: 170 ms)
    Long,    // answer padded to argument bytes (0: 600)
    Flood,   // answer, then filler without end until the fault changes
};

// What a unit is; defaults match a unit added with addUnit(address, 4, 4).
struct EmulatedUnitConfig {
    int inputs = 4;
    int outputs = 4;
    bool kvm = true;
    bool audio = true;
    bool inputMute = true;
    bool inputVolume = true;
    bool outputMute = true;
    bool outputVolume = true;
    QByteArray version = "EMU-SWITCH V1.00"; // the version line without CR
};

// A unit's live state as the emulator holds it; lists are by port, from 1.
struct EmulatedUnitState {
    int inputs = 0;
    int outputs = 0;
    QVector<int> kvm;          // input per output
    QVector<int> audio;        // input per output
    QVector<int> inputVolume;
    QVector<int> inputMuted;   // 0 or 1
    QVector<int> outputVolume;
    QVector<int> outputMuted;
    QByteArray ipAddress;
    QByteArray subnetMask;
    QByteArray gateway;
    int timeoutSeconds = 0;
    int speedCode = 0;
    QByteArray version;
};

// What the line's byte faults have done since the emulator started.
using EmulatorTally = emulator::FaultTally;

struct EmulatorLogEntry {
    qint64 timeMs = 0;  // monotonic ms (platform::MonotonicMs) when its CR arrived
    QByteArray command; // without its CR
};

class SwitchEmulator {
public:
    SwitchEmulator() = default;
    ~SwitchEmulator(); // stops the emulator
    SwitchEmulator(const SwitchEmulator&) = delete;
    SwitchEmulator& operator=(const SwitchEmulator&) = delete;

    // Starts the program (empty: the path in env EMULATOR_BIN) with no units.
    bool start(const QString& program = QString());
    void stop();
    bool isRunning() const;
    QString ptyPath() const { return ptyPath_; }

    bool addUnit(int address, int inputs, int outputs);
    bool addUnit(int address, const EmulatedUnitConfig& config);
    bool removeUnit(int address);
    // Applies a whole configuration to a unit that exists; its connections,
    // volumes and mutes stay unless the size changes.
    bool setUnit(int address, const EmulatedUnitConfig& config);
    bool setFault(int address, EmulatorFault fault, int argument = 0);

    bool setConnection(int address, bool audio, int output, int input);
    bool setVolume(int address, bool output, int port, int volume);
    bool setMuted(int address, bool output, int port, bool muted);
    bool setWebSettings(int address, const QByteArray& ip, const QByteArray& mask,
                        const QByteArray& gateway, int timeoutSeconds);

    // Sends bytes to the host at once, as a line that babbles; dropped when
    // nobody has the line open.
    bool sendUnasked(const QByteArray& bytes);

    // Byte faults of the line (any unit, or none, behind the address).
    // Answers first..last (1 = the next) to commands beginning with prefix:
    // byte `byte` of each, counted from the echo's first, XORed with mask.
    bool corrupt(const QByteArray& prefix, int first, int last, int byte, quint8 mask);
    // Each byte of every answer, with probability perMillion / 1e6, flipped
    // in one bit, preceded by CR or LF, dropped or doubled; 0 ends it.
    bool setNoise(int perMillion, quint32 seed);
    EmulatorTally tally();

    // The unit's state; inputs == 0 when there is no such unit.
    EmulatedUnitState unitState(int address);

    QVector<EmulatorLogEntry> log();
    QList<QByteArray> logCommands(); // the log without times
    bool clearLog();

    // One raw control line; true on "ok". The data lines before it go to
    // *data when given. lastError() holds the "error ..." text on failure.
    bool command(const QString& line, QStringList* data = nullptr);
    QString lastError() const { return lastError_; }

private:
    bool readLine(QByteArray& line, int timeoutMs);

    QProcess process_;
    QByteArray pendingOutput_;
    QString ptyPath_;
    QString lastError_;
};
