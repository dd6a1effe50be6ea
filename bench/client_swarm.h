// Many TCP clients of the monitor on loopback, driven from a thread of their
// own so that the monitor's thread does nothing but serve them. Client 0
// sends the requests; every client counts the lines it receives.
#pragma once

#include <poll.h>

#include <string>
#include <vector>

#include "process_stats.h"

namespace bench {

// The times of one request, in ms.
struct RequestTimes {
    double roundTripMs = 0; // request sent -> its 03 read
    double fanOutMs = 0;    // 03 read -> every client holds the burst
    double requesterMs = 0; // request sent -> the sender holds its 03 and the burst
};

// Plain non-blocking sockets to one loopback port, read with poll().
class ClientSwarm {
public:
    explicit ClientSwarm(int port) : port_(port) {}
    ~ClientSwarm();
    ClientSwarm(const ClientSwarm&) = delete;
    ClientSwarm& operator=(const ClientSwarm&) = delete;

    // Connects clients until there are count, one at a time, each once the
    // burst of linesPerBurst lines its arrival causes has reached it; then
    // waits until nothing more arrives.
    bool Grow(size_t count, int linesPerBurst, std::string& error);
    // Client 0 sends line and every client waits for linesPerBurst more
    // lines (client 0 also for its 03).
    bool Request(const std::string& line, int linesPerBurst, RequestTimes& times,
                 std::string& error);
    size_t size() const { return clients_.size(); }
    // The quiet time before each request (20 ms unless set).
    void SetGapMs(int ms) { gapMs_ = ms; }

private:
    struct Client {
        int fd = -1;
        long lines = 0;      // line ends received so far
        std::string pending; // unfinished line (client 0 only: it looks for 03)
        int answers = 0;     // 03 lines received (client 0)
        // When the last 03 was read, and when the line count reached
        // target (client 0): as read, before the other clients of the same
        // pass, whose bytes may have come in the meantime.
        double answeredMs = 0;
        long target = 0;
        double reachedMs = 0;
    };

    bool Add();
    // Reads whatever is there (waiting at most waitMs for something);
    // false when a peer closed.
    bool Pump(int waitMs);
    template <typename Pred>
    bool PumpUntil(Pred pred, double timeoutMs)
    {
        const double deadline = NowMs() + timeoutMs;
        while (!pred()) {
            if (NowMs() > deadline || !Pump(1))
                return false;
        }
        return true;
    }
    // Pumps until nothing has arrived for quietMs.
    void PumpUntilQuiet(double quietMs);
    bool Send(size_t i, const std::string& line);
    static void Take(Client& c, bool watchAnswers, const char* data, size_t n);

    int port_;
    int gapMs_ = 20;
    std::vector<Client> clients_;
    std::vector<pollfd> pollSet_;
    std::vector<long> base_;
};

// Message 10 for (com, unit): connect input to output.
std::string RequestLine(int com, int unit, int output, int input);

struct SwarmPlan {
    int clients = 200;
    int unitsKnown = 30;   // 01 lines every client gets after each request
    int requests = 1000;
    int warmupRequests = 100; // resident size is taken after these and at the end
    int comPorts = 2;         // requests go round COM 1..comPorts
    int unitsPerPort = 15;    // and units 1..unitsPerPort
};

struct SwarmResult {
    bool ok = false;
    std::string error;
    double connectMs = 0;
    std::vector<double> roundTripMs; // message 10 sent -> its 03 received
    std::vector<double> fanOutMs;    // 03 received -> every client holds its 01 lines
    long long heapAfterWarmupBytes = 0; // heap in use, C library allocator
    long long heapAtEndBytes = 0;
    long residentAfterWarmupKiB = -1;
    long residentAtEndKiB = -1;
    long residentAllConnectedKiB = -1;
};

// Connects the clients to the monitor's port (one at a time, each once its
// first 01 lines have arrived), then runs the requests. Blocks; call it off
// the monitor's thread.
SwarmResult RunSwarm(const SwarmPlan& plan);

} // namespace bench
