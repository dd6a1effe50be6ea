// One switch command on one unit: write it, pause, read the answer window,
// test it, try up to three times, and on success record what the command
// changed in the unit's state record. Nothing here lets the event loop run,
// so a command is never interleaved with another one.
#include "monitor/switchmonitor.h"


#include <functional>
#include <utility>

#include "model/debugtrace.h"
#include "model/switchstate.h"
#include "monitor/switchprotocol.h"
#include "monitor/win32comport.h"

namespace {

constexpr int kTries = 3;

// Read windows in seconds: the port's usual one, and the longer one for the
// block answers of "GM" and "GB".
constexpr double kReadWindow = 0.1;
constexpr double kBlockReadWindow = 0.4;

// A unit that keeps sending ends a setting command's try after this many
// read windows (about 2 s) instead of holding the monitor for good.
constexpr int kMaxSettingPieces = 20;

// A port number indexes the state record; other numeric fields (volume,
// memory bank, mute flag, the version command's second field) are two
// decimal digits on the line. Anything outside is refused before sending:
// the command text keeps only the low 8 bits, so e.g. output 258 would
// silently address output 2.
bool IsPortNumber(int n)
{
    return n >= 1 && n <= SwitchState::MaxPorts;
}

// The input of a connection: a port, or 0 for none (a value in the record,
// not an index into it).
bool IsConnectionInput(int n)
{
    return n == 0 || IsPortNumber(n);
}

bool IsTwoDigitField(int value)
{
    return value >= 0 && value <= 99;
}

// The version line goes into message lines for every client: control
// characters in it become blanks, all but the closing CR that version
// comparisons rely on.
void BlankControlCharacters(QString& version)
{
    const int keep = version.endsWith(QLatin1Char('\r')) ? version.size() - 1 : version.size();
    for (int i = 0; i < keep; ++i) {
        const ushort c = version.at(i).unicode();
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0))
            version[i] = QLatin1Char(' ');
    }
}

} // namespace

// How one operation runs the shared try loop.
struct SwitchMonitor::CommandRules {
    using Test = std::function<bool(const QString& reply)>;
    using Store = std::function<void(SwitchState& record)>;

    CommandRules(Test replyTest, bool valid = true) : test(std::move(replyTest)), fieldsValid(valid)
    {
    }

    // The operation's reply test; it also fills the operation's outputs.
    Test test;
    // False when an argument cannot be sent as given: nothing is sent.
    bool fieldsValid = true;
    // What a success changes in the unit's record, when the unit has one.
    Store store;
    // Echo compared with white space trimmed at both ends of reply and command.
    bool trimmedEcho = false;
    // Also stop after a try that got an echo or no byte at all.
    bool quick = false;
    // When set, told whether any byte came back in any try.
    bool* heard = nullptr;
    // After a failed answer longer than the command, read one more window
    // and drop it.
    bool readRestAfterFailure = false;
    // Read window in seconds for these tries; 0 keeps the usual one.
    double readWindow = 0;
};

bool SwitchMonitor::RunCommand(int comPort, int unit, const QString& command,
                               const CommandRules& rules, bool& echo)
{
    echo = false;
    if (rules.heard)
        *rules.heard = false;
    if (!rules.fieldsValid || !IsComPort(comPort) || !IsUnit(unit) || !AcquirePort(comPort))
        return false;

    Win32_Comport_v1_0_0* port = portObjects[comPort - 1];
    if (rules.readWindow > 0)
        port->SetReadTime(rules.readWindow);

    bool success = false;
    bool missed = false;
    for (int attempt = 0; attempt < kTries && !success; ++attempt) {
        if (!WritePort(comPort, command, true))
            break;
        const QString reply = ReadPort(comPort);
        const bool silent = LastReadByteCount() == 0;
        if (rules.heard && !silent)
            *rules.heard = true;
        success = rules.test(reply);
        missed = missed || !success;
        echo = rules.trimmedEcho ? reply.trimmed().startsWith(command.trimmed())
                                 : reply.startsWith(command);
        if (!success && rules.readRestAfterFailure && reply.size() > command.size())
            ReadPort(comPort);
        if (rules.quick && (echo || silent))
            break;
    }
    // A try whose answer did not come in its window may still get it, and
    // after such a try even a success may have been that late answer, with
    // the last try's own still to come. Either would land in the next
    // command's window.
    if (missed)
        ExpectLateAnswer(comPort);

    if (rules.readWindow > 0)
        port->SetReadTime(kReadWindow);
    // A unit that answers but is not known yet has no record: still a success.
    if (success && rules.store) {
        if (SwitchState* record = Record(comPort, unit))
            rules.store(*record);
    }
    return success;
}

namespace {

// The test of the commands that are answered by echo and "*" only.
std::function<bool(const QString&)> AckTest(const QString& command)
{
    return [command](const QString& reply) { return ParseAck(command, reply); };
}

// One input on every output of the unit, for one connection type.
void ConnectAllOutputs(SwitchState& record, int input,
                       void (SwitchState::*setConnection)(int, quint8))
{
    for (int output = 1; output <= record.GetNumberOfOutputs(); ++output)
        (record.*setConnection)(output, quint8(input));
}

} // namespace

// ---- connections, mute and volume -----------------------------------------

bool SwitchMonitor::SendCS(int comPort, int unit, int output, int input, bool& echo)
{
    const QString command = BuildCS(unit, output, input);
    CommandRules rules(AckTest(command), IsPortNumber(output) && IsConnectionInput(input));
    rules.store = [=](SwitchState& record) { record.SetKVMConnection(output, quint8(input)); };
    return RunCommand(comPort, unit, command, rules, echo);
}

bool SwitchMonitor::SendAS(int comPort, int unit, int output, int input, bool& echo)
{
    const QString command = BuildAS(unit, output, input);
    CommandRules rules(AckTest(command), IsPortNumber(output) && IsConnectionInput(input));
    rules.store = [=](SwitchState& record) { record.SetAudioConnection(output, quint8(input)); };
    return RunCommand(comPort, unit, command, rules, echo);
}

bool SwitchMonitor::SendAN(int comPort, int unit, int input, int mute, bool& echo)
{
    const QString command = BuildAN(unit, input, mute != 0);
    CommandRules rules(AckTest(command), IsPortNumber(input) && IsTwoDigitField(mute));
    rules.store = [=](SwitchState& record) { record.SetInputMute(input, quint8(mute)); };
    return RunCommand(comPort, unit, command, rules, echo);
}

bool SwitchMonitor::SendAM(int comPort, int unit, int output, int mute, bool& echo)
{
    const QString command = BuildAM(unit, output, mute != 0);
    CommandRules rules(AckTest(command), IsPortNumber(output) && IsTwoDigitField(mute));
    rules.store = [=](SwitchState& record) { record.SetOutputMute(output, quint8(mute)); };
    return RunCommand(comPort, unit, command, rules, echo);
}

bool SwitchMonitor::SendAW(int comPort, int unit, int input, int volume, bool& echo)
{
    const QString command = BuildAW(unit, input, volume);
    CommandRules rules(AckTest(command), IsPortNumber(input) && IsTwoDigitField(volume));
    rules.store = [=](SwitchState& record) { record.SetInputVolume(input, quint8(volume)); };
    return RunCommand(comPort, unit, command, rules, echo);
}

bool SwitchMonitor::SendAV(int comPort, int unit, int output, int volume, bool& echo)
{
    const QString command = BuildAV(unit, output, volume);
    CommandRules rules(AckTest(command), IsPortNumber(output) && IsTwoDigitField(volume));
    rules.store = [=](SwitchState& record) { record.SetOutputVolume(output, quint8(volume)); };
    return RunCommand(comPort, unit, command, rules, echo);
}

bool SwitchMonitor::SendCA(int comPort, int unit, int input, bool& echo)
{
    const QString command = BuildCA(unit, input);
    CommandRules rules(AckTest(command), IsConnectionInput(input));
    rules.store = [=](SwitchState& record) {
        ConnectAllOutputs(record, input, &SwitchState::SetKVMConnection);
    };
    return RunCommand(comPort, unit, command, rules, echo);
}

bool SwitchMonitor::SendAA(int comPort, int unit, int input, bool& echo)
{
    const QString command = BuildAA(unit, input);
    CommandRules rules(AckTest(command), IsConnectionInput(input));
    rules.store = [=](SwitchState& record) {
        ConnectAllOutputs(record, input, &SwitchState::SetAudioConnection);
    };
    return RunCommand(comPort, unit, command, rules, echo);
}

// ---- memory banks ----------------------------------------------------------

bool SwitchMonitor::SendCC(int comPort, int unit, int bank, bool& echo)
{
    const QString command = BuildCC(unit, bank);
    int dropped = 0;
    CommandRules rules(
        [&](const QString& reply) { return ParseTwoDigitValue(command, reply, dropped); },
        IsTwoDigitField(bank));
    return RunCommand(comPort, unit, command, rules, echo);
}

bool SwitchMonitor::SendRC(int comPort, int unit, int bank, bool& echo)
{
    const QString command = BuildRC(unit, bank);
    int dropped = 0;
    CommandRules rules(
        [&](const QString& reply) { return ParseTwoDigitValue(command, reply, dropped); },
        IsTwoDigitField(bank));
    // The restored connections reach the record before anyone announces it.
    rules.store = [=](SwitchState&) { RefreshSwitch(comPort, unit); };
    return RunCommand(comPort, unit, command, rules, echo);
}

// ---- reading the unit --------------------------------------------------------

int SwitchMonitor::InputsOf(int comPort, int unit) const
{
    // A unit not known yet may have any number the records can hold.
    const SwitchState* record = Record(comPort, unit);
    return record ? qMin<int>(record->GetNumberOfInputs(), SwitchState::MaxPorts)
                  : SwitchState::MaxPorts;
}

namespace {

// Tests that fill one output of the operation; each parser clears it first.
std::function<bool(const QString&)> TwoDigitTest(const QString& command, int& value,
                                                 int maxValue)
{
    return [&command, &value, maxValue](const QString& reply) {
        return ParseTwoDigitValue(command, reply, value, maxValue);
    };
}

std::function<bool(const QString&)> MuteVolumeTest(const QString& command, bool& muteSupported,
                                                   bool& volumeSupported, bool& muted,
                                                   int& volume)
{
    return [&](const QString& reply) {
        return ParseMuteVolume(command, reply, muteSupported, volumeSupported, muted, volume);
    };
}

} // namespace

bool SwitchMonitor::SendRU(int comPort, int unit, int& inputs, int& outputs, bool& echo,
                           bool quick)
{
    bool heard = false;
    return SendRU(comPort, unit, inputs, outputs, echo, heard, quick);
}

bool SwitchMonitor::SendRU(int comPort, int unit, int& inputs, int& outputs, bool& echo,
                           bool& heard, bool quick)
{
    inputs = 0;
    outputs = 0;
    const QString command = BuildRU(unit);
    CommandRules rules([&](const QString& reply) {
        return ParseUnitSize(command, reply, inputs, outputs);
    });
    rules.trimmedEcho = true;
    rules.quick = quick;
    rules.heard = &heard;
    rules.readRestAfterFailure = true;
    return RunCommand(comPort, unit, command, rules, echo);
}

bool SwitchMonitor::SendRO(int comPort, int unit, int output, int& input, bool& echo)
{
    input = 0;
    const QString command = BuildRO(unit, output);
    return RunCommand(comPort, unit, command,
                      {TwoDigitTest(command, input, InputsOf(comPort, unit)),
                       IsPortNumber(output)},
                      echo);
}

bool SwitchMonitor::SendAO(int comPort, int unit, int output, int& input, bool& echo)
{
    input = 0;
    const QString command = BuildAO(unit, output);
    return RunCommand(comPort, unit, command,
                      {TwoDigitTest(command, input, InputsOf(comPort, unit)),
                       IsPortNumber(output)},
                      echo);
}

bool SwitchMonitor::SendAT(int comPort, int unit, int input, bool& muteSupported,
                           bool& volumeSupported, bool& muted, int& volume, bool& echo)
{
    muteSupported = volumeSupported = muted = false;
    volume = 0;
    const QString command = BuildAT(unit, input);
    return RunCommand(comPort, unit, command,
                      {MuteVolumeTest(command, muteSupported, volumeSupported, muted, volume),
                       IsPortNumber(input)},
                      echo);
}

bool SwitchMonitor::SendAR(int comPort, int unit, int output, bool& muteSupported,
                           bool& volumeSupported, bool& muted, int& volume, bool& echo)
{
    muteSupported = volumeSupported = muted = false;
    volume = 0;
    const QString command = BuildAR(unit, output);
    return RunCommand(comPort, unit, command,
                      {MuteVolumeTest(command, muteSupported, volumeSupported, muted, volume),
                       IsPortNumber(output)},
                      echo);
}

bool SwitchMonitor::SendRV(int comPort, int unit, int field, QString& version, bool& echo)
{
    version.clear();
    const QString command = BuildRV(unit, field);
    const bool ok = RunCommand(
        comPort, unit, command,
        {[&](const QString& reply) { return ParseVersionLine(command, reply, version); },
         IsTwoDigitField(field)},
        echo);
    BlankControlCharacters(version);
    return ok;
}

bool SwitchMonitor::ReadBlock(int comPort, int unit, const QString& command, int n,
                              unsigned char* inputsByOutput, bool trimmedEcho, bool& echo)
{
    // The array holds one entry per output 1..n and those outputs index the
    // state record. Only a whole answer writes it.
    const int maxInput = InputsOf(comPort, unit);
    CommandRules rules(
        [&](const QString& reply) {
            return ParseBlock(command, reply, n, maxInput, inputsByOutput);
        },
        inputsByOutput && IsPortNumber(n));
    rules.trimmedEcho = trimmedEcho;
    rules.readWindow = kBlockReadWindow;
    return RunCommand(comPort, unit, command, rules, echo);
}

bool SwitchMonitor::SendGM(int comPort, int unit, int n, unsigned char* inputsByOutput,
                           bool& echo)
{
    return ReadBlock(comPort, unit, BuildGM(unit), n, inputsByOutput, true, echo);
}

bool SwitchMonitor::SendGB(int comPort, int unit, int n, unsigned char* inputsByOutput,
                           bool& echo)
{
    return ReadBlock(comPort, unit, BuildGB(unit), n, inputsByOutput, false, echo);
}

// ---- web-server settings ---------------------------------------------------

namespace {

// A unit may answer a setting command over several windows: pieces are read
// until a window stays silent, and a try succeeds once what it has read so
// far opens with the echo and "*". Each piece is traced with the try's state
// so far.
bool RunSetting(SwitchMonitor& monitor, int comPort, int unit, const QString& command,
                const char* okText, const char* nokText)
{
    if (!SwitchMonitor::IsComPort(comPort) || !SwitchMonitor::IsUnit(unit)
        || !monitor.AcquirePort(comPort))
        return false;
    bool success = false;
    bool missed = false;
    for (int attempt = 0; attempt < kTries && !success; ++attempt) {
        if (!monitor.WritePort(comPort, command, true))
            break;
        QString answer;
        QString piece = monitor.ReadPort(comPort);
        for (int pieces = 1; !piece.isEmpty(); ++pieces) {
            answer += piece;
            if (ParseSettingAck(command, answer))
                success = true;
            qCDebug(debugTrace, "%s", success ? okText : nokText);
            if (pieces == kMaxSettingPieces)
                break;
            piece = monitor.ReadPort(comPort);
        }
        missed = missed || !success;
    }
    // As for the other commands: an answer may still be under way.
    if (missed)
        monitor.ExpectLateAnswer(comPort);
    return success;
}

} // namespace

bool SwitchMonitor::SendEA(int comPort, int unit, const QString& address)
{
    return RunSetting(*this, comPort, unit, BuildEA(unit, address), "IP ok=", "IP nok=");
}

bool SwitchMonitor::SendEM(int comPort, int unit, const QString& mask)
{
    return RunSetting(*this, comPort, unit, BuildEM(unit, mask), "MASK ok=", "MASK nok=");
}

bool SwitchMonitor::SendEG(int comPort, int unit, const QString& gateway)
{
    return RunSetting(*this, comPort, unit, BuildEG(unit, gateway), "Gateway ok=",
                      "Gateway  nok=");
}

bool SwitchMonitor::SendET(int comPort, int unit, const QString& seconds)
{
    return RunSetting(*this, comPort, unit, BuildET(unit, seconds), "TO ok=", "TO nok=");
}

// ---- web-server settings read back -----------------------------------------
// The text output is written only when an answer holds the value.

namespace {

std::function<bool(const QString&)> DottedQuadTest(const QString& command, QString& text)
{
    return [&command, &text](const QString& reply) {
        return ParseDottedQuad(command, reply, text);
    };
}

} // namespace

bool SwitchMonitor::SendRA(int comPort, int unit, bool& echo, QString& address)
{
    const QString command = BuildRA(unit);
    return RunCommand(comPort, unit, command, DottedQuadTest(command, address), echo);
}

bool SwitchMonitor::SendRM(int comPort, int unit, bool& echo, QString& mask)
{
    const QString command = BuildRM(unit);
    return RunCommand(comPort, unit, command, DottedQuadTest(command, mask), echo);
}

bool SwitchMonitor::SendRG(int comPort, int unit, bool& echo, QString& gateway)
{
    const QString command = BuildRG(unit);
    return RunCommand(comPort, unit, command, DottedQuadTest(command, gateway), echo);
}

bool SwitchMonitor::SendRT(int comPort, int unit, bool& echo, QString& seconds)
{
    const QString command = BuildRT(unit);
    return RunCommand(
        comPort, unit, command,
        {[&](const QString& reply) { return ParseStarNumber(command, reply, seconds); }}, echo);
}
