// A monitor that keeps a log of its scan passes for the tests of their
// turns: when each pass starts and ends, how deep passes are nested then,
// and what the tests note in between (a pass that came due, an answer to a
// client). Also the seams these tests need: a short full-scan period unit
// and both timers started as a finished full scan leaves them.
#pragma once

#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <functional>

#include "model/switchstate.h"
#include "scanfixture.h"
#include "tests/monitor_window/windowmonitor.h"

class TurnMonitor : public WindowMonitor {
public:
    TurnMonitor()
    {
        // Noted only while a pass runs: one that came due outside a pass
        // has started and ended before these slots run (the monitor's own
        // slot is connected first).
        QObject::connect(fullScanTimer, &QTimer::timeout, this, [this] { NoteDue('F'); });
        QObject::connect(knownScanTimer, &QTimer::timeout, this, [this] { NoteDue('K'); });
    }

    void SetFullScanUnitMs(int ms) { fullScanUnitMs = ms; }
    void SetScanPeriods(int fullMinutes, int knownSeconds)
    {
        fullScanFrequency = fullMinutes;
        knownScanFrequency = knownSeconds;
    }
    void StartTimers()
    {
        RestartFullScanTimer();
        RestartKnownScanTimer();
    }

    // A known unit that the monitor asks nothing but its version and size:
    // the cheapest refresh there is.
    void AddBareUnit(int comPort, int unit)
    {
        SetAllCapabilities(*AddUnit(comPort, unit, 1, 1), TriState::No);
    }

    // A pass of kind 'F' or 'K' came due while one runs.
    void NoteDue(char kind)
    {
        if (depth > 0)
            log << QStringLiteral("due %1").arg(kind);
    }

    // "start F", "end K", "due F", "answer 03:(...)" in the order they
    // happened.
    QStringList log;
    int depth = 0;
    int deepest = 0;
    int passesEnded = 0;
    // Called as a pass starts (after it is logged) and as it ends (before).
    std::function<void(char kind)> onStart;
    std::function<void(char kind)> onEnd;

    void DebugTrace(const QString& text) override
    {
        WindowMonitor::DebugTrace(text);
        if (text.startsWith(QLatin1String("03:")) || text.startsWith(QLatin1String("04:")))
            log << QStringLiteral("answer %1 in pass %2").arg(text.trimmed()).arg(depth);
    }

protected:
    void PassStarting(bool knownOnly) override
    {
        ++depth;
        deepest = std::max(deepest, depth);
        const char kind = knownOnly ? 'K' : 'F';
        log << QStringLiteral("start %1").arg(kind);
        if (onStart)
            onStart(kind);
    }
    void PassEnded(bool knownOnly) override
    {
        const char kind = knownOnly ? 'K' : 'F';
        if (onEnd)
            onEnd(kind);
        log << QStringLiteral("end %1").arg(kind);
        ++passesEnded;
        --depth;
    }
};

// The passes in the order they started, e.g. "KFK".
inline QString PassOrder(const QStringList& log)
{
    QString order;
    for (const QString& entry : log) {
        if (entry.startsWith(QLatin1String("start ")))
            order += entry.back();
    }
    return order;
}

// Empty when the log keeps the rules of turns, else what broke first:
// passes never overlap, and a pass that came due during another starts as
// soon as that one ends -- a full scan first, standing for a known-switch
// pass that came due with it.
inline QString TurnFault(const QStringList& log)
{
    bool running = false;
    bool fullDue = false;
    bool knownDue = false;
    for (int i = 0; i < log.size(); ++i) {
        const QString& entry = log.at(i);
        if (entry.startsWith(QLatin1String("start "))) {
            if (running)
                return QStringLiteral("entry %1: a pass starts inside another").arg(i);
            running = true;
        } else if (entry.startsWith(QLatin1String("end "))) {
            running = false;
            const QString next = log.value(i + 1);
            if (fullDue && next != QLatin1String("start F"))
                return QStringLiteral("entry %1: a full scan came due, next is '%2'")
                    .arg(i)
                    .arg(next);
            if (!fullDue && knownDue && next != QLatin1String("start K"))
                return QStringLiteral("entry %1: a known-switch pass came due, next is '%2'")
                    .arg(i)
                    .arg(next);
            fullDue = false;
            knownDue = false;
        } else if (entry == QLatin1String("due F")) {
            fullDue = true;
        } else if (entry == QLatin1String("due K")) {
            knownDue = true;
        }
    }
    return QString();
}
