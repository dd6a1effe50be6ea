/*
 * Offer writes a volume request only when its port has none under way and otherwise keeps the
 * newest position. Answered matches each 03 or 04 to the oldest request of its series. Settle then
 * frees the waiting position, or keeps a failed request in resends until its unit's next 01. Start
 * fills underWay and order together, and Settle empties them together. Clear empties all three
 * maps.
 */
#include "control/volumepacer.h"

#include "model/msgkinds.h"
#include "model/msgparsers.h"

namespace {

struct VolumeRequest {
    int number = 0;
    int comport = 0;
    int unit = 0;
    int port = 0;
    int volume = 0;
};

// A whole input or output volume request; anything else is not paced.
bool ReadVolumeRequest(const QString& line, VolumeRequest& request)
{
    bool ok = false;
    // A line without a message number is no volume request and goes out unpaced.
    request.number = MsgNumber(line, &ok);
    if (!ok)
        return false;
    if (request.number == InputVolumeMsg)
        return ParseMsg14(line, request.comport, request.unit, request.port, request.volume);
    if (request.number == OutputVolumeMsg)
        return ParseMsg15(line, request.comport, request.unit, request.port, request.volume);
    return false;
}

} // namespace

bool VolumePacer::Offer(const QString& line)
{
    VolumeRequest request;
    if (!ReadVolumeRequest(line, request))
        return true;
    // The message number is part of the key, so the input and output volume of one port are paced
    // apart.
    const PortKey key{request.number, request.comport, request.unit, request.port};
    // A newer position is the last one the user gave: it goes in place of
    // the failed one.
    resends.erase(key);
    const auto it = underWay.find(key);
    if (it == underWay.end()) {
        Start(key, line, request.volume, false);
        return true;
    }
    PortRequests& port = it->second;
    if (request.volume == port.sentVolume) {
        // Back where the request under way goes: nothing more to send.
        port.waiting.reset();
    } else {
        // Positions 10, 20 and 30 given while 5 is under way leave only 30 waiting.
        port.waiting = line;
        port.waitingVolume = request.volume;
    }
    return false;
}

void VolumePacer::Start(const PortKey& key, const QString& line, int volume, bool again)
{
    PortRequests& port = underWay[key];
    // Reset so that no field of an earlier request under this key carries over.
    port = PortRequests();
    port.sentLine = line;
    port.sentVolume = volume;
    port.sentAgain = again;
    const auto& [number, comport, unit, portNumber] = key;
    // Answers pop ports from the front of this queue, so appending keeps the written order.
    order[Series{number, comport, unit}].push_back(portNumber);
}

QStringList VolumePacer::Answered(const QString& line)
{
    bool ok = false;
    const int number = MsgNumber(line, &ok);
    if (!ok)
        return {};
    int comport = 0;
    int unit = 0;
    if (!ParseMsgCs(line, comport, unit))
        return {};
    // Only COM port and unit are compared, so every number and port of the unit matches.
    const auto ofUnit = [&](const PortKey& key) {
        return std::get<1>(key) == comport && std::get<2>(key) == unit;
    };

    if (number == SwitchRemovedMsg) {
        // Its views are gone; answers to what is under way still come.
        for (auto& [key, port] : underWay) {
            if (ofUnit(key)) {
                port.waiting.reset();
                // unitGone stops Settle from keeping a failed request for a resend when its answer
                // still arrives.
                port.unitGone = true;
            }
        }
        for (auto it = resends.begin(); it != resends.end();)
            it = ofUnit(it->first) ? resends.erase(it) : std::next(it);
        return {};
    }
    if (number == SwitchInfoMsg) {
        // The unit is still there: its failed positions go once more.
        QStringList again;
        for (auto it = resends.begin(); it != resends.end();) {
            if (!ofUnit(it->first)) {
                ++it;
                continue;
            }
            VolumeRequest request;
            // Each stored line was read as a volume request when offered, so the result is not
            // checked here.
            ReadVolumeRequest(it->second, request);
            // Marked as sent again, so a second failure is not resent.
            Start(it->first, it->second, request.volume, true);
            again << it->second;
            it = resends.erase(it);
        }
        return again;
    }
    if (number != CommandSucceededMsg && number != CommandFailedMsg)
        return {};
    // The answer's n field names the request number, such as 14, and the series is keyed by it.
    const int request = MsgField(line, QLatin1Char('n'), &ok);
    if (!ok)
        return {};
    return Settle(Series{request, comport, unit}, number == CommandFailedMsg);
}

QStringList VolumePacer::Settle(const Series& series, bool failed)
{
    const auto inOrder = order.find(series);
    // No paced request of this series is under way: the answer belongs to a request that was not
    // paced.
    if (inOrder == order.end())
        return {};
    const int portNumber = inOrder->second.front();
    inOrder->second.pop_front();
    if (inOrder->second.empty())
        order.erase(inOrder);

    const auto& [number, comport, unit] = series;
    const PortKey key{number, comport, unit, portNumber};
    const auto it = underWay.find(key);
    if (it == underWay.end())
        return {};
    // Copied, because erasing the entry would leave a reference dangling.
    const PortRequests port = it->second;
    underWay.erase(it);
    if (port.waiting) {
        // The waiting position starts as a fresh request, so a failure of it may still be resent.
        Start(key, *port.waiting, port.waitingVolume, false);
        return {*port.waiting};
    }
    if (failed && !port.sentAgain && !port.unitGone)
        resends[key] = port.sentLine;
    return {};
}

void VolumePacer::Clear()
{
    underWay.clear();
    order.clear();
    resends.clear();
}
