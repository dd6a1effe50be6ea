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
constexpr double kStepTimeoutMs = 10000;
constexpr double kQuietMs = 500;
constexpr int kGapMs = 20;

struct Client {
    int fd = -1;
    long lines = 0;      // line ends received so far
    std::string pending; // unfinished line (client 0 only: it looks for 03)
    int answers = 0;     // 03 lines received (client 0)
};

int Connect()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(kServerPort);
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

class Swarm {
public:
    ~Swarm()
    {
        for (Client& c : clients_)
            if (c.fd >= 0)
                ::close(c.fd);
    }

    bool Add()
    {
        Client c;
        c.fd = Connect();
        if (c.fd < 0)
            return false;
        clients_.push_back(c);
        return true;
    }

    Client& operator[](size_t i) { return clients_[i]; }
    size_t size() const { return clients_.size(); }

    // Reads whatever is there (waiting at most waitMs for something);
    // false when a peer closed.
    bool Pump(int waitMs)
    {
        std::vector<pollfd> fds(clients_.size());
        for (size_t i = 0; i < clients_.size(); ++i)
            fds[i] = {clients_[i].fd, POLLIN, 0};
        if (::poll(fds.data(), fds.size(), waitMs) <= 0)
            return true;
        char buffer[65536];
        for (size_t i = 0; i < clients_.size(); ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            for (;;) {
                const ssize_t n = ::recv(clients_[i].fd, buffer, sizeof buffer, 0);
                if (n == 0)
                    return false;
                if (n < 0)
                    break;
                Take(clients_[i], i == 0, buffer, size_t(n));
                if (n < ssize_t(sizeof buffer))
                    break;
            }
        }
        return true;
    }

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
    void PumpUntilQuiet(double quietMs)
    {
        long before = -1;
        double since = NowMs();
        for (;;) {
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

    bool Send(size_t i, const std::string& line)
    {
        size_t done = 0;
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

private:
    static void Take(Client& c, bool watchAnswers, const char* data, size_t n)
    {
        for (size_t k = 0; k < n; ++k) {
            if (watchAnswers)
                c.pending.push_back(data[k]);
            if (data[k] != '\n')
                continue;
            ++c.lines;
            if (watchAnswers) {
                if (c.pending.compare(0, 3, "03:") == 0)
                    ++c.answers;
                c.pending.clear();
            }
        }
    }

    std::vector<Client> clients_;
};


} // namespace

SwarmResult RunSwarm(const SwarmPlan& plan)
{
    SwarmResult result;
    Swarm swarm;
    const double connectStart = NowMs();
    for (int i = 0; i < plan.clients; ++i) {
        if (!swarm.Add()) {
            result.error = "cannot connect client " + std::to_string(i);
            return result;
        }
        // Accepted once its own 01 lines arrive: keeps the backlog short.
        Client& c = swarm[size_t(i)];
        if (!swarm.PumpUntil([&] { return c.lines >= plan.unitsKnown; }, kStepTimeoutMs)) {
            result.error = "client " + std::to_string(i) + " got no 01 lines";
            return result;
        }
    }
    swarm.PumpUntilQuiet(kQuietMs);
    result.connectMs = NowMs() - connectStart;
    result.residentAllConnectedKiB = ResidentKiB();

    std::vector<long> base(swarm.size());
    for (int r = 0; r < plan.requests; ++r) {
        for (size_t i = 0; i < swarm.size(); ++i)
            base[i] = swarm[i].lines;
        const int answersBefore = swarm[0].answers;
        const int com = 1 + r % plan.comPorts;
        const int unit = 1 + (r / plan.comPorts) % plan.unitsPerPort;
        const std::string line = "10:(c" + std::to_string(com) + ",s" + std::to_string(unit)
                                 + ",o" + std::to_string(1 + r % 4) + ",i"
                                 + std::to_string(1 + (r / 4) % 4) + "):\r\n";
        // A request meets an idle monitor: the tail of the last broadcast
        // (returning from its writes) is not part of this round trip.
        swarm.Pump(kGapMs);
        const double sent = NowMs();
        if (!swarm.Send(0, line)
            || !swarm.PumpUntil([&] { return swarm[0].answers > answersBefore; },
                                kStepTimeoutMs)) {
            result.error = "request " + std::to_string(r) + " got no 03";
            return result;
        }
        const double answered = NowMs();
        const bool all = swarm.PumpUntil(
            [&] {
                // Client 0 also holds its 03.
                for (size_t i = 0; i < swarm.size(); ++i)
                    if (swarm[i].lines < base[i] + plan.unitsKnown + (i == 0 ? 1 : 0))
                        return false;
                return true;
            },
            kStepTimeoutMs);
        if (!all) {
            result.error = "request " + std::to_string(r) + ": not every client got its 01 lines";
            return result;
        }
        result.roundTripMs.push_back(answered - sent);
        result.fanOutMs.push_back(NowMs() - answered);
        if ((r + 1) % 100 == 0) {
            std::printf("  %d requests\n", r + 1);
            std::fflush(stdout);
        }
        if (r + 1 == plan.warmupRequests) {
            result.residentAfterWarmupKiB = ResidentKiB();
            result.heapAfterWarmupBytes = HeapInUseBytes();
        }
    }
    result.residentAtEndKiB = ResidentKiB();
    result.heapAtEndBytes = HeapInUseBytes();
    result.ok = true;
    return result;
}

} // namespace bench
