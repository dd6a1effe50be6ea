// A tap on an emulated serial line: a pseudo-terminal of its own that the
// monitor opens as its COM port, every byte relayed both ways to the
// emulator's line by a thread, and the moment each command's CR goes by
// read from the steady clock (the emulator's own log has 1 ms steps).
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace bench {

class WireTap {
public:
    WireTap() = default;
    ~WireTap();
    WireTap(const WireTap&) = delete;
    WireTap& operator=(const WireTap&) = delete;

    // Opens the line at linePath and a pseudo-terminal for the monitor.
    bool Start(const QString& linePath, QString* error);
    // What the monitor opens as its COM port.
    QString PortPath() const { return portPath_; }
    void Clear();
    // When (bench::NowMs) the CR after command went by; false if it did not.
    bool CommandTime(const QByteArray& command, double& atMs);

private:
    void Relay();

    int master_ = -1;  // the monitor's side
    int line_ = -1;    // the emulator's side
    QString portPath_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    QByteArray partial_;  // bytes of a command whose CR has not come yet
    std::vector<std::pair<QByteArray, double>> commands_;
};

} // namespace bench
