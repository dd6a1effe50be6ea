// A monitor stand-in for the control-side benchmarks: listens on
// 127.0.0.1:9901 in a thread of its own, accepts one control program and
// writes it prepared lines at a fixed pace. Its work never counts in the
// main thread's CPU time.
#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace bench {

class FakeMonitorFeed {
public:
    ~FakeMonitorFeed() { Stop(); }
    // Binds the port (retried for a while); false when it stays taken.
    bool Listen();
    // Sends the rounds one after another, each round's lines in one write,
    // `roundsPerSecond` rounds a second, until Stop(); round r is
    // rounds[r % rounds.size()]. The first round goes out when the control
    // program has connected.
    void Start(std::vector<std::string> rounds, double roundsPerSecond);
    void Stop();
    bool Connected() const { return connected.load(); }
    long long RoundsSent() const { return sent.load(); }

private:
    void Run(std::vector<std::string> rounds, double roundsPerSecond);

    int listener = -1;
    std::thread worker;
    std::atomic<bool> stop{false};
    std::atomic<bool> connected{false};
    std::atomic<long long> sent{0};
};

} // namespace bench
