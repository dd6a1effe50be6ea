#include "scan_wait_model.h"

#include <QMap>

namespace bench {

namespace {

constexpr double kWritePauseMs = 50;
constexpr double kReadWindowMs = 100;
constexpr double kBlockReadWindowMs = 400;
constexpr double kNoSizePauseMs = 200;
constexpr double kRefreshRetryPauseMs = 1000;

// The address field: the two digits after the command code ("RU 05").
int Address(const QByteArray& command)
{
    return command.size() >= 5 ? command.mid(3, 2).toInt() : 0;
}

} // namespace

ScanWaits ModelFullScanWaits(const QList<QByteArray>& commands)
{
    ScanWaits waits;
    QMap<int, int> polls;     // "RU" per address
    QMap<int, int> refreshes; // "RV" per address: one per refresh
    for (const QByteArray& command : commands) {
        const QByteArray code = command.left(2);
        ++waits.commands;
        const bool block = code == "GM" || code == "GB";
        waits.totalMs += kWritePauseMs + (block ? kBlockReadWindowMs : kReadWindowMs);
        if (code == "RU")
            ++polls[Address(command)];
        else if (code == "RV")
            ++refreshes[Address(command)];
    }
    // A polled address that was never refreshed answered without a size.
    // The quick probe of address 1 alone does not count as a poll.
    for (auto it = polls.cbegin(); it != polls.cend(); ++it) {
        const int loopPolls = it.key() == 1 ? it.value() - 1 : it.value();
        if (loopPolls > 0 && !refreshes.contains(it.key()))
            ++waits.noSizePauses;
    }
    for (int count : refreshes)
        waits.refreshPauses += count > 1 ? count - 1 : 0;
    waits.totalMs += waits.noSizePauses * kNoSizePauseMs
                     + waits.refreshPauses * kRefreshRetryPauseMs;
    return waits;
}

} // namespace bench
