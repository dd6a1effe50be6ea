/*
 * Runs the emulator as a child process for tests and speaks its control language. start launches
 * it with "--control" and takes the pty path from its first output line. command writes one line
 * and gathers the data lines until "ok" or an "error" line. The typed helpers build command text
 * and parse answers back into structs. Every call blocks with a timeout. pendingOutput_ keeps
 * bytes read past a newline for the next readLine.
 */
#include "emulator_control.h"

#include "byte_escape.h"

#include <QDeadlineTimer>

namespace {

constexpr int kStartTimeoutMs = 10000;
constexpr int kAnswerTimeoutMs = 10000;

QVector<int> Numbers(const QString& text)
{
    QVector<int> values;
    const QStringList parts = text.split(' ', Qt::SkipEmptyParts);
    for (const QString& part : parts)
        values.append(part.toInt());
    return values;
}

QByteArray Unescape(const QString& text)
{
    // Uses the same decoder as the emulator, so both read escapes alike.
    return QByteArray::fromStdString(emulator::UnescapeBytes(text.toStdString()));
}

const char* FaultWord(EmulatorFault fault)
{
    // These words must match the names the emulator's fault command accepts. A value outside the
    // switch falls back to "none".
    switch (fault) {
    case EmulatorFault::None: return "none";
    case EmulatorFault::Silent: return "silent";
    case EmulatorFault::NoAck: return "noack";
    case EmulatorFault::Garbage: return "garbage";
    case EmulatorFault::CrLf: return "crlf";
    case EmulatorFault::Split: return "split";
    case EmulatorFault::Late: return "late";
    case EmulatorFault::Long: return "long";
    case EmulatorFault::Flood: return "flood";
    }
    return "none";
}

} // namespace

SwitchEmulator::~SwitchEmulator()
{
    stop();
}

bool SwitchEmulator::start(const QString& program)
{
    // Stopping first means a second start replaces a running process and drops buffered output and
    // the old pty path.
    stop();
    QString path = program.isEmpty() ? qEnvironmentVariable("EMULATOR_BIN") : program;
    if (path.isEmpty()) {
        lastError_ = "no emulator program (EMULATOR_BIN is not set)";
        return false;
    }
    // Stderr goes to the test's own stderr, so stdout carries only protocol lines.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(path, {"--control"});
    if (!process_.waitForStarted(kStartTimeoutMs)) {
        lastError_ = "cannot start " + path + ": " + process_.errorString();
        return false;
    }
    QByteArray first;
    // The first stdout line must be "pty <path>". Otherwise the process is stopped and start
    // fails.
    if (!readLine(first, kStartTimeoutMs) || !first.startsWith("pty ")) {
        lastError_ = "emulator did not report its pty";
        stop();
        return false;
    }
    ptyPath_ = QString::fromLocal8Bit(first.mid(4));
    return true;
}

void SwitchEmulator::stop()
{
    if (process_.state() != QProcess::NotRunning) {
        // The emulator gets 3 s to exit after end of input, then it is killed and given another 3
        // s.
        process_.closeWriteChannel(); // end of input ends the emulator
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    pendingOutput_.clear();
    ptyPath_.clear();
}

bool SwitchEmulator::isRunning() const
{
    return process_.state() == QProcess::Running;
}

bool SwitchEmulator::readLine(QByteArray& line, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Takes everything available, returns the text before the first newline without it, and
        // keeps the rest buffered for the next call.
        pendingOutput_ += process_.readAllStandardOutput();
        int newline = pendingOutput_.indexOf('\n');
        if (newline >= 0) {
            line = pendingOutput_.left(newline);
            pendingOutput_.remove(0, newline + 1);
            return true;
        }
        // Fails once the deadline passes or the process is no longer running, even if a partial
        // line is buffered.
        if (deadline.hasExpired() || process_.state() != QProcess::Running)
            return false;
        // At least 1 ms, so the wait never gets 0 or a negative value.
        process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

bool SwitchEmulator::command(const QString& line, QStringList* data)
{
    lastError_.clear();
    if (data)
        data->clear();
    if (!isRunning()) {
        lastError_ = "emulator not running";
        return false;
    }
    // The newline ends the command for the emulator's line reader.
    process_.write(line.toUtf8() + '\n');
    process_.waitForBytesWritten(kAnswerTimeoutMs);
    QByteArray answer;
    // Every line before "ok" or an "error" line is data. Each line gets its own 10 s timeout.
    while (readLine(answer, kAnswerTimeoutMs)) {
        if (answer == "ok")
            return true;
        if (answer.startsWith("error")) {
            lastError_ = QString::fromUtf8(answer);
            return false;
        }
        if (data)
            data->append(QString::fromUtf8(answer));
    }
    lastError_ = "no answer from the emulator to: " + line;
    return false;
}

bool SwitchEmulator::addUnit(int address, int inputs, int outputs)
{
    return command(QString("add %1 %2x%3").arg(address).arg(inputs).arg(outputs));
}

bool SwitchEmulator::addUnit(int address, const EmulatedUnitConfig& config)
{
    // The unit is added at the given size, and setUnit then writes every field. Resending the same
    // inputs and outputs is no resize, so the state is kept.
    return addUnit(address, config.inputs, config.outputs) && setUnit(address, config);
}

bool SwitchEmulator::removeUnit(int address)
{
    return command(QString("remove %1").arg(address));
}

bool SwitchEmulator::setUnit(int address, const EmulatedUnitConfig& config)
{
    const QString set = QString("set %1 ").arg(address);
    // The version is escaped so control bytes stay on one line. Spaces survive because the
    // emulator reads everything after the third word.
    const std::string version = emulator::EscapeBytes(config.version.toStdString());
    // Stops at the first failing command, and any settings already sent stay applied.
    return command(set + QString("inputs %1").arg(config.inputs))
           && command(set + QString("outputs %1").arg(config.outputs))
           && command(set + QString("kvm %1").arg(int(config.kvm)))
           && command(set + QString("audio %1").arg(int(config.audio)))
           && command(set + QString("inmute %1").arg(int(config.inputMute)))
           && command(set + QString("involume %1").arg(int(config.inputVolume)))
           && command(set + QString("outmute %1").arg(int(config.outputMute)))
           && command(set + QString("outvolume %1").arg(int(config.outputVolume)))
           && command(set + "version " + QString::fromStdString(version));
}

bool SwitchEmulator::setFault(int address, EmulatorFault fault, int argument)
{
    // The argument is always sent, so the emulator always gets the four-word form.
    return command(QString("fault %1 %2 %3").arg(address).arg(FaultWord(fault)).arg(argument));
}

bool SwitchEmulator::setConnection(int address, bool audio, int output, int input)
{
    // For example "set 1 connect audio 2 3" plays input 3 on output 2.
    return command(QString("set %1 connect %2 %3 %4")
                       .arg(address)
                       .arg(audio ? "audio" : "kvm")
                       .arg(output)
                       .arg(input));
}

bool SwitchEmulator::setVolume(int address, bool output, int port, int volume)
{
    return command(
        QString("set %1 volume %2 %3 %4").arg(address).arg(output ? "out" : "in").arg(port).arg(volume));
}

bool SwitchEmulator::setMuted(int address, bool output, int port, bool muted)
{
    return command(QString("set %1 mute %2 %3 %4")
                       .arg(address)
                       .arg(output ? "out" : "in")
                       .arg(port)
                       .arg(int(muted)));
}

bool SwitchEmulator::sendUnasked(const QByteArray& bytes)
{
    // Escaping carries bytes such as CR through the one-line control channel.
    return command("send " + QString::fromStdString(emulator::EscapeBytes(bytes.toStdString())));
}

bool SwitchEmulator::setWebSettings(int address, const QByteArray& ip, const QByteArray& mask,
                                    const QByteArray& gateway, int timeoutSeconds)
{
    const QString set = QString("set %1 ").arg(address);
    return command(set + "ip " + QString::fromLatin1(ip))
           && command(set + "mask " + QString::fromLatin1(mask))
           && command(set + "gateway " + QString::fromLatin1(gateway))
           && command(set + QString("timeout %1").arg(timeoutSeconds));
}

EmulatedUnitState SwitchEmulator::unitState(int address)
{
    EmulatedUnitState state;
    QStringList lines;
    // On failure the default EmulatedUnitState comes back, and lastError_ says why.
    if (!command(QString("state %1").arg(address), &lines))
        return state;
    for (const QString& line : lines) {
        const int space = line.indexOf(' ');
        const QString key = line.left(space);
        // A line without a space has an empty value.
        const QString value = space < 0 ? QString() : line.mid(space + 1);
        if (key == "inputs") state.inputs = value.toInt();
        else if (key == "outputs") state.outputs = value.toInt();
        else if (key == "kvm") state.kvm = Numbers(value);
        else if (key == "audio") state.audio = Numbers(value);
        else if (key == "involume") state.inputVolume = Numbers(value);
        else if (key == "inmute") state.inputMuted = Numbers(value);
        else if (key == "outvolume") state.outputVolume = Numbers(value);
        else if (key == "outmute") state.outputMuted = Numbers(value);
        else if (key == "ip") state.ipAddress = value.toLatin1();
        else if (key == "mask") state.subnetMask = value.toLatin1();
        else if (key == "gateway") state.gateway = value.toLatin1();
        else if (key == "timeout") state.timeoutSeconds = value.toInt();
        else if (key == "speed") state.speedCode = value.toInt();
        else if (key == "version") state.version = Unescape(value);
    }
    return state;
}

QVector<EmulatorLogEntry> SwitchEmulator::log()
{
    QVector<EmulatorLogEntry> entries;
    QStringList lines;
    if (!command("log", &lines))
        return entries;
    for (const QString& line : lines) {
        // "log <ms> <escaped command>"
        const int timeEnd = line.indexOf(' ', 4);
        if (!line.startsWith("log ") || timeEnd < 0)
            continue;
        entries.append({line.mid(4, timeEnd - 4).toLongLong(), Unescape(line.mid(timeEnd + 1))});
    }
    return entries;
}

QList<QByteArray> SwitchEmulator::logCommands()
{
    QList<QByteArray> commands;
    for (const EmulatorLogEntry& entry : log())
        commands.append(entry.command);
    return commands;
}

bool SwitchEmulator::clearLog()
{
    return command("clearlog");
}

bool SwitchEmulator::corrupt(const QByteArray& prefix, int first, int last, int byte, quint8 mask)
{
    // Both ends of the range are always sent, so "3-3" is one command. The mask goes out as two
    // zero-padded lowercase hex digits, which is the exact form the emulator requires. A prefix
    // with spaces is sent as several words, and the emulator joins them again with single spaces.
    return command(QString("corrupt %1 %2-%3 %4 0x%5")
                       .arg(QString::fromLatin1(prefix))
                       .arg(first)
                       .arg(last)
                       .arg(byte)
                       .arg(int(mask), 2, 16, QLatin1Char('0')));
}

bool SwitchEmulator::setNoise(int perMillion, quint32 seed)
{
    // Zero or a negative rate sends "noise off", so a negative value never reaches the emulator's
    // range check.
    return perMillion > 0 ? command(QString("noise %1 %2").arg(perMillion).arg(seed))
                          : command("noise off");
}

EmulatorTally SwitchEmulator::tally()
{
    EmulatorTally t;
    QStringList lines;
    if (!command("tally", &lines))
        return t;
    for (const QString& line : lines) {
        const QStringList parts = line.split(' ');
        // Each "name count" line is matched against the shared table. Unknown names are ignored,
        // and a counter with no line stays at its default.
        for (const emulator::TallyField& field : emulator::kTallyFields) {
            if (parts.size() == 2 && parts[0] == QLatin1String(field.name))
                t.*field.count = parts[1].toLong();
        }
    }
    return t;
}
