/*
 * Carries out the emulator's control commands against one SwitchLine. Handle splits a line into
 * words, sends it to a per-command helper, and appends that helper's single result line after any
 * data lines the helper wrote. The client reads the answer up to that line. Most helpers check
 * word counts and number ranges with ToInt before they touch the line or a unit. "send" and "set
 * ... version" reread the raw text so that their spacing survives.
 */
#include "control_commands.h"

#include "byte_escape.h"

#include <cstdint>
#include <sstream>

namespace emulator {

namespace {

// Splits on any run of whitespace, so the original spacing is lost. Commands whose tail must keep
// it use RestAfterWords instead.
std::vector<std::string> SplitWords(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

bool ToInt(const std::string& text, int& value, int low, int high)
{
    // Only plain digits, with no sign and at most nine of them, so std::stoi cannot overflow an
    // int (999999999 fits). An empty text fails.
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // The value is written before the range check, so on a false return the caller's variable may
    // already hold the out-of-range number.
    value = std::stoi(text);
    return value >= low && value <= high;
}

// The text after the first `skip` words of a line, as written.
std::string RestAfterWords(const std::string& text, int skip)
{
    // Each round skips leading spaces and then moves to the space after the next word. For "set 3
    // version A  B" with skip 3, pos ends at the space before "A", and the result is "A  B" with
    // its inner spaces kept. Too few words gives an empty string.
    size_t pos = 0;
    for (int i = 0; i < skip; ++i) {
        pos = text.find_first_not_of(' ', pos);
        pos = text.find(' ', pos);
        if (pos == std::string::npos)
            return std::string();
    }
    return text.substr(pos + 1);
}

std::string PortList(const PortTable& table, int count)
{
    std::string out;
    // Ports 1..count, each with a leading space, so "kvm" + PortList gives for example "kvm 1 2 3
    // 4".
    for (int p = 1; p <= count; ++p)
        out += " " + std::to_string(table[p]);
    return out;
}

const char* const kOk = "ok";

} // namespace

bool ParseUnitSize(const std::string& text, int& inputs, int& outputs)
{
    // "4x8" splits at the x into "4" and "8". "x8" fails on the empty left part, and "4x8x2" fails
    // because "8x2" is not all digits.
    size_t x = text.find('x');
    return x != std::string::npos && ToInt(text.substr(0, x), inputs, 1, kMaxPorts)
           && ToInt(text.substr(x + 1), outputs, 1, kMaxPorts);
}

// Exactly one result line ends every answer, either "ok" or text starting with "error", and it
// comes after any data lines.
std::vector<std::string> ControlInterpreter::Handle(const std::string& text)
{
    std::vector<std::string> out;
    std::vector<std::string> words = SplitWords(text);
    std::string result;
    if (words.empty()) {
        result = "error empty command";
    } else if (words[0] == "add") {
        result = Add(words);
    } else if (words[0] == "remove") {
        int address = 0;
        // The address must be 1..kMaxUnitAddress and RemoveUnit must succeed. Otherwise the answer
        // is the same "no such unit" error.
        result = words.size() == 2 && ToInt(words[1], address, 1, kMaxUnitAddress)
                         && line_.RemoveUnit(address)
                     ? kOk
                     : "error no such unit";
    } else if (words[0] == "set") {
        result = Set(words, text);
    } else if (words[0] == "fault") {
        result = SetFault(words);
    } else if (words[0] == "send" && words.size() >= 2) {
        // The payload is taken from the raw text after the first word, so spaces inside it reach
        // UnescapeBytes unchanged. A bare "send" with no payload ends as an unknown command.
        line_.SendUnasked(UnescapeBytes(RestAfterWords(text, 1)));
        result = kOk;
    } else if (words[0] == "corrupt") {
        result = Corrupt(words);
    } else if (words[0] == "noise") {
        result = Noise(words);
    } else if (words[0] == "tally") {
        Tally(out);
        result = kOk;
    } else if (words[0] == "state") {
        result = State(words, out);
    } else if (words[0] == "log") {
        for (const LogEntry& entry : line_.Log())
            out.push_back("log " + std::to_string(entry.timeMs) + " " + EscapeBytes(entry.command));
        result = kOk;
    } else if (words[0] == "clearlog") {
        line_.ClearLog();
        result = kOk;
    } else if (words[0] == "path") {
        out.push_back("pty " + ptyPath_);
        result = kOk;
    } else if (words[0] == "quit") {
        // Only sets the flag. The caller reads QuitRequested after sending the answer.
        quit_ = true;
        result = kOk;
    } else {
        result = "error unknown command " + words[0];
    }
    out.push_back(result);
    return out;
}

std::string ControlInterpreter::Add(const std::vector<std::string>& words)
{
    int address = 0;
    UnitConfig config;
    // Needs exactly three words, and the size goes through ParseUnitSize, so each dimension is
    // 1..32.
    if (words.size() != 3 || !ToInt(words[1], address, 1, kMaxUnitAddress)
        || !ParseUnitSize(words[2], config.inputs, config.outputs))
        return "error usage: add <address 1..15> <inputs>x<outputs>";
    line_.AddUnit(address, config);
    return kOk;
}

std::string ControlInterpreter::Set(const std::vector<std::string>& words, const std::string& text)
{
    int address = 0;
    if (words.size() < 3 || !ToInt(words[1], address, 1, kMaxUnitAddress))
        return "error usage: set <address> <key> <value...>";
    EmulatedUnit* unit = line_.Unit(address);
    if (!unit)
        return "error no such unit";
    const std::string& key = words[2];
    // config is a copy that takes effect only through Configure, while state is a reference, so
    // ip, timeout, connection, volume and mute changes apply at once.
    UnitConfig config = unit->Config();
    UnitState& state = unit->State();
    int a = 0;
    int b = 0;

    // The version is checked before the four-word branch because its text may contain spaces and
    // can span any number of words.
    if (key == "version") {
        config.version = UnescapeBytes(RestAfterWords(text, 3));
        unit->Configure(config);
        return kOk;
    }
    if (words.size() == 4) {
        const std::string& value = words[3];
        struct Flag {
            const char* key;
            bool UnitConfig::*member;
        };
        static const Flag flags[] = {
            {"kvm", &UnitConfig::kvm},
            {"audio", &UnitConfig::audio},
            {"inmute", &UnitConfig::inputMute},
            {"involume", &UnitConfig::inputVolume},
            {"outmute", &UnitConfig::outputMute},
            {"outvolume", &UnitConfig::outputVolume},
        };
        for (const Flag& flag : flags) {
            if (key == flag.key) {
                if (!ToInt(value, a, 0, 1))
                    return "error flag must be 0 or 1";
                config.*flag.member = a == 1;
                unit->Configure(config);
                return kOk;
            }
        }
        if (key == "inputs" || key == "outputs") {
            if (!ToInt(value, a, 1, kMaxPorts))
                return "error size must be 1..32";
            (key == "inputs" ? config.inputs : config.outputs) = a;
            unit->Configure(config);
            return kOk;
        }
        if (key == "ip" || key == "mask" || key == "gateway") {
            (key == "ip" ? state.ipAddress : key == "mask" ? state.subnetMask : state.gateway) = value;
            return kOk;
        }
        if (key == "timeout") {
            if (!ToInt(value, a, 0, 999999999))
                return "error timeout must be a number";
            state.timeoutSeconds = a;
            return kOk;
        }
    }
    // Six words: "set <a> connect kvm|audio <output> <input>" or "set <a> volume|mute in|out
    // <port> <value>". For connect, "first" means kvm; for volume and mute it means in.
    if (words.size() == 6 && (key == "connect" || key == "volume" || key == "mute")) {
        const std::string& side = words[3];
        bool first = key == "connect" ? side == "kvm" : side == "in";
        bool second = key == "connect" ? side == "audio" : side == "out";
        if (!first && !second)
            return "error side must be kvm/audio or in/out";
        if (key == "connect") {
            // connect kvm|audio <output> <input>
            if (!ToInt(words[4], a, 1, config.outputs) || !ToInt(words[5], b, 1, config.inputs))
                return "error port out of range";
            (first ? state.connections.kvm : state.connections.audio)[a] = b;
            return kOk;
        }
        int ports = first ? config.inputs : config.outputs;
        // For example "set 1 volume out 2 0": first is false, ports is the output count, a = 2, b
        // = 0, so outputVolume[2] becomes 0. Mute values are limited to 0..1 and volumes to 0..99.
        if (!ToInt(words[4], a, 1, ports) || !ToInt(words[5], b, 0, key == "mute" ? 1 : 99))
            return "error value out of range";
        if (key == "volume")
            (first ? state.inputVolume : state.outputVolume)[a] = b;
        else
            (first ? state.inputMuted : state.outputMuted)[a] = b;
        return kOk;
    }
    return "error unknown setting " + key;
}

std::string ControlInterpreter::SetFault(const std::vector<std::string>& words)
{
    int address = 0;
    int argument = 0;
    Fault fault = Fault::None;
    // Three or four words; without a count the argument stays 0. A name that FaultFromName rejects
    // gives the usage text.
    if (words.size() < 3 || words.size() > 4 || !ToInt(words[1], address, 1, kMaxUnitAddress)
        || !FaultFromName(words[2], fault)
        || (words.size() == 4 && !ToInt(words[3], argument, 0, 100000)))
        return "error usage: fault <address> none|silent|noack|garbage|crlf|split|late|long|flood [n]";
    return line_.SetFault(address, fault, argument) ? kOk : "error no such unit";
}

// corrupt <command prefix...> <n>[-<m>] <byte> <mask>, or corrupt clear.
std::string ControlInterpreter::Corrupt(const std::vector<std::string>& words)
{
    if (words.size() == 2 && words[1] == "clear") {
        line_.Faults().ClearCorruptions();
        return kOk;
    }
    const char* usage = "error usage: corrupt <command prefix> <n>[-<m>] <byte> <mask 0x01..0xff>";
    if (words.size() < 5)
        return usage;
    const size_t n = words.size();
    std::string prefix = words[1];
    // Every word between "corrupt" and the last three is joined with single spaces. For "corrupt
    // AV 01 3-5 2 0x10", n = 6, prefix is "AV 01", range is "3-5", byte is 2 and mask is 0x10.
    for (size_t i = 2; i + 3 < n; ++i)
        prefix += " " + words[i];
    const std::string& range = words[n - 3];
    const size_t dash = range.find('-');
    int first = 0;
    int last = 0;
    int byte = 0;
    int mask = 0;
    const std::string& maskText = words[n - 1];
    // Without a dash, substr(0, npos) is the whole range text. With a dash, the upper bound must
    // be at least the first. The mask must be "0x" plus exactly two hex digits.
    if (!ToInt(range.substr(0, dash), first, 1, 1000000)
        || (dash != std::string::npos && !ToInt(range.substr(dash + 1), last, first, 1000000))
        || !ToInt(words[n - 2], byte, 0, 100000) || maskText.rfind("0x", 0) != 0
        || maskText.size() != 4
        || maskText.find_first_not_of("0123456789abcdefABCDEF", 2) != std::string::npos)
        return usage;
    mask = std::stoi(maskText.substr(2), nullptr, 16);
    // A zero mask is refused.
    if (mask == 0)
        return usage;
    // A single number gives a one-item range, first to first.
    line_.Faults().AddCorruption(prefix, first, dash == std::string::npos ? first : last, byte,
                                 static_cast<unsigned char>(mask));
    return kOk;
}

// noise <bytes per million> <seed>, or noise off.
std::string ControlInterpreter::Noise(const std::vector<std::string>& words)
{
    int rate = 0;
    int seed = 0;
    if (words.size() == 2 && words[1] == "off") {
        // "off" sets the rate and the seed to zero.
        line_.Faults().SetNoise(0, 0);
        return kOk;
    }
    if (words.size() != 3 || !ToInt(words[1], rate, 0, 1000000)
        || !ToInt(words[2], seed, 0, 999999999))
        return "error usage: noise <bytes per million 0..1000000> <seed> | noise off";
    // The seed is at most 999999999, so the cast to uint32 keeps its value.
    line_.Faults().SetNoise(rate, std::uint32_t(seed));
    return kOk;
}

void ControlInterpreter::Tally(std::vector<std::string>& out)
{
    const FaultTally& tally = line_.Faults().Tally();
    // One "name count" line per entry of kTallyFields. SwitchEmulator::tally reads the same table,
    // so both sides use the same names.
    for (const TallyField& field : kTallyFields)
        out.push_back(std::string(field.name) + " " + std::to_string(tally.*field.count));
}

std::string ControlInterpreter::State(const std::vector<std::string>& words,
                                      std::vector<std::string>& out)
{
    int address = 0;
    if (words.size() != 2 || !ToInt(words[1], address, 1, kMaxUnitAddress))
        return "error usage: state <address>";
    const EmulatedUnit* unit = line_.Unit(address);
    if (!unit)
        return "error no such unit";
    const UnitConfig& c = unit->Config();
    const UnitState& s = unit->State();
    // The fixed key-and-value lines are what SwitchEmulator::unitState parses. Port lists cover
    // only the configured ports.
    out.push_back("inputs " + std::to_string(c.inputs));
    out.push_back("outputs " + std::to_string(c.outputs));
    out.push_back("kvm" + PortList(s.connections.kvm, c.outputs));
    out.push_back("audio" + PortList(s.connections.audio, c.outputs));
    out.push_back("involume" + PortList(s.inputVolume, c.inputs));
    out.push_back("inmute" + PortList(s.inputMuted, c.inputs));
    out.push_back("outvolume" + PortList(s.outputVolume, c.outputs));
    out.push_back("outmute" + PortList(s.outputMuted, c.outputs));
    out.push_back("ip " + s.ipAddress);
    out.push_back("mask " + s.subnetMask);
    out.push_back("gateway " + s.gateway);
    out.push_back("timeout " + std::to_string(s.timeoutSeconds));
    out.push_back("speed " + std::to_string(s.speedCode));
    // Escaped because the version may hold any bytes.
    out.push_back("version " + EscapeBytes(c.version));
    return kOk;
}

} // namespace emulator
