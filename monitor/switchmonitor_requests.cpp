#include "model/msgbuilders.h"
#include "model/msgkinds.h"
#include "model/msgparsers.h"
#include "model/msgsettings.h"
#include "model/switchstate.h"
#include "common/endonsignals.h"
#include "monitor/smclientconnection.h"
#include "monitor/switchmonitor.h"

namespace {

// Pause between a failed command and the probe that tells whether the unit
// is still there.
constexpr int kProbeDelayMs = 200;

// What a request must keep to before anything goes to a unit: the table's
// COM ports and units, the record's 32 ports a side, and the two decimal
// digits of a command field (a unit would otherwise get the low 8 bits).
bool IsAddressed(int c, int s)
{
    return SwitchMonitor::IsComPort(c) && SwitchMonitor::IsUnit(s);
}
bool IsPort(int p) { return p >= 1 && p <= SwitchState::MaxPorts; }
// Input 0 disconnects: one output for 10 and 11, every output for 18 and 19.
bool IsInput(int i) { return i == 0 || IsPort(i); }
bool IsLevel(int v) { return v >= 0 && v <= 99; }  // volume or memory bank

// The fields of a request 10..19 after c and s, in the order of its text.
struct Fields {
    int c = 0;
    int s = 0;
    int first = 0;
    int second = 0;
    bool mute = false;
};

// One request 10..19: its parser with the range checks of its own fields,
// and the switch command that carries it out.
struct RequestKind {
    bool (*parse)(const QString& line, Fields& f);
    bool (*run)(SwitchMonitor& m, const Fields& f, bool& echo);
};

// Indexed by message number - 10.
const RequestKind kRequests[] = {
    {[](const QString& l, Fields& f) {  // 10 output o, input i
         return ParseMsg10(l, f.c, f.s, f.first, f.second) && IsPort(f.first) && IsInput(f.second);
     },
     [](SwitchMonitor& m, const Fields& f, bool& e) { return m.SendCS(f.c, f.s, f.first, f.second, e); }},
    {[](const QString& l, Fields& f) {  // 11 output o, input i
         return ParseMsg11(l, f.c, f.s, f.first, f.second) && IsPort(f.first) && IsInput(f.second);
     },
     [](SwitchMonitor& m, const Fields& f, bool& e) { return m.SendAS(f.c, f.s, f.first, f.second, e); }},
    {[](const QString& l, Fields& f) {  // 12 input p, mute m
         return ParseMsg12(l, f.c, f.s, f.first, f.mute) && IsPort(f.first);
     },
     [](SwitchMonitor& m, const Fields& f, bool& e) { return m.SendAN(f.c, f.s, f.first, f.mute, e); }},
    {[](const QString& l, Fields& f) {  // 13 output p, mute m
         return ParseMsg13(l, f.c, f.s, f.first, f.mute) && IsPort(f.first);
     },
     [](SwitchMonitor& m, const Fields& f, bool& e) { return m.SendAM(f.c, f.s, f.first, f.mute, e); }},
    {[](const QString& l, Fields& f) {  // 14 input p, volume v
         return ParseMsg14(l, f.c, f.s, f.first, f.second) && IsPort(f.first) && IsLevel(f.second);
     },
     [](SwitchMonitor& m, const Fields& f, bool& e) { return m.SendAW(f.c, f.s, f.first, f.second, e); }},
    {[](const QString& l, Fields& f) {  // 15 output p, volume v
         return ParseMsg15(l, f.c, f.s, f.first, f.second) && IsPort(f.first) && IsLevel(f.second);
     },
     [](SwitchMonitor& m, const Fields& f, bool& e) { return m.SendAV(f.c, f.s, f.first, f.second, e); }},
    {[](const QString& l, Fields& f) {  // 16 memory bank m
         return ParseMsg16(l, f.c, f.s, f.first) && IsLevel(f.first);
     },
     [](SwitchMonitor& m, const Fields& f, bool& e) { return m.SendCC(f.c, f.s, f.first, e); }},
    {[](const QString& l, Fields& f) {  // 17 memory bank m
         return ParseMsg17(l, f.c, f.s, f.first) && IsLevel(f.first);
     },
     [](SwitchMonitor& m, const Fields& f, bool& e) { return m.SendRC(f.c, f.s, f.first, e); }},
    {[](const QString& l, Fields& f) {  // 18 input p
         return ParseMsg18(l, f.c, f.s, f.first) && IsInput(f.first);
     },
     [](SwitchMonitor& m, const Fields& f, bool& e) { return m.SendCA(f.c, f.s, f.first, e); }},
    {[](const QString& l, Fields& f) {  // 19 input p
         return ParseMsg19(l, f.c, f.s, f.first) && IsInput(f.first);
     },
     [](SwitchMonitor& m, const Fields& f, bool& e) { return m.SendAA(f.c, f.s, f.first, e); }},
};

// Requests 10..19: the command, 03 or 04 to the sender, and after a failed
// command the probe that drops a unit that no longer answers.
void CarryOutRequest(SwitchMonitor& monitor, SmClientConnection* client, const QString& line,
                     const RequestKind& kind)
{
    Fields f;
    const bool runnable = kind.parse(line, f) && IsAddressed(f.c, f.s);
    bool echo = false;
    const bool ok = runnable && kind.run(monitor, f, echo);
    const QString answer = ok ? BuildMsg03ForRequest(line) : BuildMsg04ForRequest(line);
    monitor.DebugTrace(answer);
    client->sendtoclient(answer);
    // A command that an end signal stopped says nothing about the unit.
    if (!runnable || ok || EndSignalArrived())
        return;
    monitor.Pause(kProbeDelayMs);
    int inputs = 0;
    int outputs = 0;
    if (!monitor.SendRU(f.c, f.s, inputs, outputs, echo, false))
        monitor.RemoveSwitch(f.c, f.s);
}

// Request 20: the settings items the line carries, each applied with its
// own command, then all four read back and sent as 05. The 05 always names
// c1,s1: its receiver matches it by neither.
void CarryOutWebServerRequest(SwitchMonitor& monitor, SmClientConnection* client,
                              const QString& line)
{
    using Setter = bool (SwitchMonitor::*)(int, int, const QString&);
    static const struct {
        SettingsItem item;
        Setter set;
    } kItems[] = {
        {SettingsItem::Address, &SwitchMonitor::SendEA},
        {SettingsItem::Mask, &SwitchMonitor::SendEM},
        {SettingsItem::Gateway, &SwitchMonitor::SendEG},
        {SettingsItem::Timeout, &SwitchMonitor::SendET},
    };

    QString address;
    QString mask;
    QString gateway;
    QString timeout;
    int c = 0;
    int s = 0;
    if (ParseMsg20(line, c, s) && IsAddressed(c, s)) {
        // A malformed item is no item: nothing of it reaches the unit, and
        // the values read back show the sender what was applied.
        for (const auto& item : kItems) {
            bool found = false;
            const QString value = MsgSettingsItem(line, item.item, &found);
            if (found)
                (monitor.*item.set)(c, s, value);
        }
        bool echo = false;
        monitor.SendRA(c, s, echo, address);
        monitor.SendRM(c, s, echo, mask);
        monitor.SendRG(c, s, echo, gateway);
        monitor.SendRT(c, s, echo, timeout);
    }
    client->sendtoclient(QStringLiteral("05:(c1,s1,n20,ip=%1,m=%2,gw=%3,to=%4):\r\n")
                             .arg(address, mask, gateway, timeout));
}

} // namespace

void SwitchMonitor::ProcessClientMessage(SmClientConnection* client, const QString& line)
{
    bool hasNumber = false;
    const int number = MsgNumber(line, &hasNumber);
    if (!hasNumber) {
        const QString answer = BuildMsg04ForRequest(line);
        DebugTrace(answer);
        client->sendtoclient(answer);
        return;
    }

    if (number >= ConnectKvmMsg && number <= ConnectAudioToAllMsg)
        CarryOutRequest(*this, client, line, kRequests[number - ConnectKvmMsg]);
    else if (number == WebServerMsg)
        CarryOutWebServerRequest(*this, client, line);
    else
        client->sendtoclient(BuildMsg04ForRequest(line));

    BroadcastKnownUnits();
}
