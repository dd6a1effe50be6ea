/*
 * Drives loopback TCP clients against the monitor's port without blocking. Grow connects the
 * clients one at a time, and Request times one message from client 0 until every client holds the
 * burst it causes. Both rely on Pump, a single poll-and-read pass, and PumpUntil, which repeats
 * Pump until a predicate holds. Take counts line ends per client; only for client 0 does it also
 * collect text, to spot lines starting with 03: and to stamp times. RunSwarm grows the swarm to
 * plan.clients, then issues plan.requests requests round-robin over ports and units, sampling
 * memory along the way.
 */
#include "client_swarm.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "process_stats.h"

namespace bench {

namespace {

constexpr int kServerPort = 9901;
// A request met by a scan waits for the scan's serial step before it is
// read; this bounds only a failure.
constexpr double kStepTimeoutMs = 60000;
constexpr double kQuietMs = 500;

int Connect(int port)
{
    // The socket is non-blocking, so connect returns at once. A refused connection surfaces later
    // as a hangup in Pump.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(uint16_t(port));
    ::inet_pton(AF_INET, "127.0.0.1", &remote.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0
        && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

ClientSwarm::~ClientSwarm()
{
    for (Client& c : clients_)
        if (c.fd >= 0)
            ::close(c.fd);
}

bool ClientSwarm::Add()
{
    Client c;
    c.fd = Connect(port_);
    if (c.fd < 0)
        return false;
    clients_.push_back(c);
    return true;
}

bool ClientSwarm::Grow(size_t count, int linesPerBurst, std::string& error)
{
    while (clients_.size() < count) {
        if (!Add()) {
            error = "cannot connect client " + std::to_string(clients_.size());
            return false;
        }
        // Accepted once its own burst arrives: keeps the backlog short.
        Client& c = clients_.back();
        // The reference c stays usable because nothing is added to clients_ while PumpUntil runs.
        if (!PumpUntil([&] { return c.lines >= linesPerBurst; }, kStepTimeoutMs)) {
            error = "client " + std::to_string(clients_.size() - 1) + " got no burst";
            return false;
        }
    }
    // Lets bursts still in flight to earlier clients land before any request is timed.
    PumpUntilQuiet(kQuietMs);
    return true;
}

bool ClientSwarm::Pump(int waitMs)
{
    pollSet_.resize(clients_.size());
    for (size_t i = 0; i < clients_.size(); ++i)
        pollSet_[i] = {clients_[i].fd, POLLIN, 0};
    // A timeout and a poll error both count as "nothing read", not as a closed peer.
    if (::poll(pollSet_.data(), pollSet_.size(), waitMs) <= 0)
        return true;
    char buffer[65536];
    for (size_t i = 0; i < clients_.size(); ++i) {
        if (!(pollSet_[i].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        for (;;) {
            const ssize_t n = ::recv(clients_[i].fd, buffer, sizeof buffer, 0);
            // A zero-byte read means a peer closed; PumpUntil then stops with failure.
            if (n == 0)
                return false;
            if (n < 0)
                break;
            Take(clients_[i], i == 0, buffer, size_t(n));
            // A short read means the socket is drained, while a full 64 KiB read may have left
            // more, so the loop reads again.
            if (n < ssize_t(sizeof buffer))
                break;
        }
    }
    return true;
}

void ClientSwarm::PumpUntilQuiet(double quietMs)
{
    // Starting at -1 makes the first pass count as a change and start the quiet timer.
    long before = -1;
    double since = NowMs();
    for (;;) {
        // Pump's result is ignored, so a closed peer does not end the wait early.
        Pump(5);
        long total = 0;
        for (const Client& c : clients_)
            total += c.lines;
        if (total != before) {
            before = total;
            since = NowMs();
        } else if (NowMs() - since > quietMs) {
            return;
        }
    }
}

bool ClientSwarm::Send(size_t i, const std::string& line)
{
    size_t done = 0;
    // On EAGAIN this spins and retries until the whole line is taken. MSG_NOSIGNAL turns a broken
    // connection into an error return instead of a signal.
    while (done < line.size()) {
        const ssize_t n =
            ::send(clients_[i].fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno != EAGAIN)
            return false;
        if (n > 0)
            done += size_t(n);
    }
    return true;
}

bool ClientSwarm::Request(const std::string& line, int linesPerBurst, RequestTimes& times,
                          std::string& error)
{
    // A request meets an idle server: the tail of the last broadcast
    // (returning from its writes) is not part of this round trip. What
    // came meanwhile is not counted for this request.
    Pump(gapMs_);
    base_.resize(clients_.size());
    for (size_t i = 0; i < clients_.size(); ++i)
        base_[i] = clients_[i].lines;
    const int answersBefore = clients_[0].answers;
    clients_[0].target = base_[0] + linesPerBurst + 1;
    const double sent = NowMs();
    if (!Send(0, line)
        || !PumpUntil([&] { return clients_[0].answers > answersBefore; }, kStepTimeoutMs)) {
        error = "no 03 for " + line;
        return false;
    }
    // This is the time the 03 was read in Take, not the time the predicate noticed it.
    const double answered = clients_[0].answeredMs;
    const bool all = PumpUntil(
        [&] {
            // Client 0 also holds its 03.
            for (size_t i = 0; i < clients_.size(); ++i)
                if (clients_[i].lines < base_[i] + linesPerBurst + (i == 0 ? 1 : 0))
                    return false;
            return true;
        },
        kStepTimeoutMs);
    if (!all) {
        error = "not every client got the burst after " + line;
        return false;
    }
    // requesterMs uses reachedMs, which Take stamps only on an exact match with target.
    times.roundTripMs = answered - sent;
    times.fanOutMs = NowMs() - answered;
    times.requesterMs = clients_[0].reachedMs - sent;
    return true;
}

void ClientSwarm::Take(Client& c, bool watchAnswers, const char* data, size_t n)
{
    for (size_t k = 0; k < n; ++k) {
        if (watchAnswers)
            c.pending.push_back(data[k]);
        if (data[k] != '\n')
            continue;
        ++c.lines;
        if (watchAnswers) {
            if (c.lines == c.target)
                c.reachedMs = NowMs();
            // Pending holds the whole line, newline included, so only its first three bytes are
            // compared.
            if (c.pending.compare(0, 3, "03:") == 0) {
                ++c.answers;
                c.answeredMs = NowMs();
            }
            c.pending.clear();
        }
    }
}

SwarmResult RunSwarm(const SwarmPlan& plan)
{
    SwarmResult result;
    ClientSwarm swarm(kServerPort);
    const double connectStart = NowMs();
    if (!swarm.Grow(size_t(plan.clients), plan.unitsKnown, result.error))
        return result;
    result.connectMs = NowMs() - connectStart;
    result.residentAllConnectedKiB = ResidentKiB();

    for (int r = 0; r < plan.requests; ++r) {
        // With 2 ports and 15 units, r = 5 gives COM 2, unit 1 + 2 = 3, output 1 + 1 = 2 and input
        // 1 + 1 = 2.
        const int com = 1 + r % plan.comPorts;
        const int unit = 1 + (r / plan.comPorts) % plan.unitsPerPort;
        RequestTimes times;
        if (!swarm.Request(RequestLine(com, unit, 1 + r % 4, 1 + (r / 4) % 4), plan.unitsKnown,
                           times, result.error))
            return result;
        result.roundTripMs.push_back(times.roundTripMs);
        result.fanOutMs.push_back(times.fanOutMs);
        if ((r + 1) % 100 == 0) {
            std::printf("  %d requests\n", r + 1);
            std::fflush(stdout);
        }
        // Memory is sampled once, right after request number warmupRequests completes.
        if (r + 1 == plan.warmupRequests) {
            result.residentAfterWarmupKiB = ResidentKiB();
            result.heapAfterWarmupBytes = HeapInUseBytes();
        }
    }
    result.residentAtEndKiB = ResidentKiB();
    result.heapAtEndBytes = HeapInUseBytes();
    // Only a full run sets ok; every early return leaves ok false with error filled in.
    result.ok = true;
    return result;
}

std::string RequestLine(int com, int unit, int output, int input)
{
    // For example, (1, 3, 2, 2) becomes "10:(c1,s3,o2,i2):\r\n".
    return "10:(c" + std::to_string(com) + ",s" + std::to_string(unit) + ",o"
           + std::to_string(output) + ",i" + std::to_string(input) + "):\r\n";
}

} // namespace bench
