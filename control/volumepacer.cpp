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
    const PortKey key{request.number, request.comport, request.unit, request.port};
    const auto it = underWay.find(key);
    if (it == underWay.end()) {
        underWay.emplace(key, PortRequests{request.volume, std::nullopt, 0});
        order[Series{request.number, request.comport, request.unit}].push_back(request.port);
        return true;
    }
    PortRequests& port = it->second;
    if (request.volume == port.sentVolume) {
        // Back where the request under way goes: nothing more to send.
        port.waiting.reset();
    } else {
        port.waiting = line;
        port.waitingVolume = request.volume;
    }
    return false;
}

QString VolumePacer::Answered(const QString& line)
{
    bool ok = false;
    const int number = MsgNumber(line, &ok);
    if (!ok)
        return QString();
    int comport = 0;
    int unit = 0;
    if (!ParseMsgCs(line, comport, unit))
        return QString();

    if (number == SwitchRemovedMsg) {
        // Its views are gone; answers to what is under way still come.
        for (auto& [key, port] : underWay) {
            if (std::get<1>(key) == comport && std::get<2>(key) == unit)
                port.waiting.reset();
        }
        return QString();
    }
    if (number != CommandSucceededMsg && number != CommandFailedMsg)
        return QString();
    const int request = MsgField(line, QLatin1Char('n'), &ok);
    if (!ok)
        return QString();

    const auto series = order.find(Series{request, comport, unit});
    if (series == order.end())
        return QString();
    const int portNumber = series->second.front();
    series->second.pop_front();
    if (series->second.empty())
        order.erase(series);

    const auto it = underWay.find(PortKey{request, comport, unit, portNumber});
    if (it == underWay.end())
        return QString();
    PortRequests& port = it->second;
    if (!port.waiting) {
        underWay.erase(it);
        return QString();
    }
    const QString next = *port.waiting;
    port.sentVolume = port.waitingVolume;
    port.waiting.reset();
    order[Series{request, comport, unit}].push_back(portNumber);
    return next;
}

void VolumePacer::Clear()
{
    underWay.clear();
    order.clear();
}
