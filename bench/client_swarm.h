// Many TCP clients of the monitor on loopback, driven from a thread of their
// own so that the monitor's thread does nothing but serve them. Client 0
// sends the requests; every client counts the lines it receives.
#pragma once

#include <string>
#include <vector>

namespace bench {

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

// Connects the clients (one at a time, each once its first 01 lines have
// arrived), then runs the requests. Blocks; call it off the monitor's thread.
SwarmResult RunSwarm(const SwarmPlan& plan);

} // namespace bench
