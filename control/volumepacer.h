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
//
// A request answered 04 with no newer position waiting was the last one
// the user gave: left alone, the port would stay where the slider was not
// let go. It is sent once more (even when the user had moved away and back
// to it), unless that was already the once-more. Not at once, though: after
// a 04 the monitor probes the unit and says 02 when it is gone, and only
// then describes the units it still knows (01). So the request waits for
// its unit's next 01, and a 02 drops it. A newer position replaces it and
// goes out as usual.
#pragma once

#include <QString>
#include <QStringList>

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
    // A line from the monitor. The requests that it lets go (the waiting
    // one its answer frees, or the failed ones its description of their
    // unit lets go again), to be written now in this order. A unit
    // reported gone drops what waits for it.
    QStringList Answered(const QString& line);
    // The link has ended: nothing is under way or waits any more.
    void Clear();
    bool Idle() const { return underWay.empty() && resends.empty(); }

private:
    // (message number, COM port, unit)
    using Series = std::tuple<int, int, int>;
    // (message number, COM port, unit, port)
    using PortKey = std::tuple<int, int, int, int>;
    struct PortRequests {
        QString sentLine;
        int sentVolume = 0;
        // The request under way is a failed one sent once more.
        bool sentAgain = false;
        // The monitor said 02 for the unit: nothing more goes to it.
        bool unitGone = false;
        std::optional<QString> waiting;
        int waitingVolume = 0;
    };

    // The answer to the oldest request of the series has come: what goes
    // out now.
    QStringList Settle(const Series& series, bool failed);
    void Start(const PortKey& key, const QString& line, int volume, bool again);

    std::map<PortKey, PortRequests> underWay;
    // Failed requests to send once more at their unit's next 01.
    std::map<PortKey, QString> resends;
    // Per series, the ports whose requests are under way, oldest first.
    std::map<Series, std::deque<int>> order;
};
