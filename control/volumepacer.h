// Volume requests of one monitor link, paced by the monitor's answers.
//
// A dragged slider gives a new position every few milliseconds, each one
// twice (through both of its signals), while the monitor needs about 150 ms
// of serial line for one volume command and carries out every request it
// gets. Written as they come, the positions of one drag keep the monitor
// and its line busy long after the release. So a port has at most one
// volume request under way (written, its answer not yet back): positions
// given meanwhile replace each other, and the newest is written when the
// answer arrives. A position equal to the one under way is not written
// again. Every other request goes out as it comes.
//
// Which request an answer belongs to: a 03 or 04 names the unit and the
// request's number (14 input volume, 15 output volume), not the port. The
// monitor carries out one client's lines in the order they came and
// answers each before it carries out the next, so on one link the answers
// to the volume requests of one unit and number arrive in the order the
// requests were written: an answer belongs to the oldest of them still
// under way. That holds only while every request of the link passes
// through here.
//
// "Not twice in a row" holds while a port has requests under way. Once
// its last answer is in, the next position goes out whatever it is: the
// unit may have changed meanwhile (its front panel, another client), or
// the request failed.
#pragma once

#include <QString>

#include <deque>
#include <map>
#include <optional>
#include <tuple>

class VolumePacer {
public:
    // A request line about to be written: true when it goes out now, false
    // when it waits for the answer to its port's request under way (or
    // repeats that request and is dropped).
    bool Offer(const QString& line);
    // A line from the monitor. The request that its answer lets go, to be
    // written now; empty when there is none. A unit reported gone drops
    // what waits for it.
    QString Answered(const QString& line);
    // The link has ended: nothing is under way or waits any more.
    void Clear();
    bool Idle() const { return underWay.empty(); }

private:
    // (message number, COM port, unit)
    using Series = std::tuple<int, int, int>;
    // (message number, COM port, unit, port)
    using PortKey = std::tuple<int, int, int, int>;
    struct PortRequests {
        int sentVolume = 0;
        std::optional<QString> waiting;
        int waitingVolume = 0;
    };

    std::map<PortKey, PortRequests> underWay;
    // Per series, the ports whose requests are under way, oldest first.
    std::map<Series, std::deque<int>> order;
};
