#include "fake_monitor_feed.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>

namespace bench {

bool FakeMonitorFeed::Listen()
{
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0)
        return false;
    int on = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(9901);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The bind is tried 100 times, 100 ms apart, which is about ten seconds before giving up.
    for (int attempt = 0; attempt < 100; ++attempt) {
        if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
            return ::listen(listener, 4) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

void FakeMonitorFeed::Start(std::vector<std::string> rounds, double roundsPerSecond)
{
    worker = std::thread(&FakeMonitorFeed::Run, this, std::move(rounds), roundsPerSecond);
}

void FakeMonitorFeed::Stop()
{
    stop = true;
    if (worker.joinable())
        worker.join();
    if (listener >= 0)
        ::close(listener);
    listener = -1;
}

void FakeMonitorFeed::Run(std::vector<std::string> rounds, double roundsPerSecond)
{
    int client = -1;
    // The 50 ms poll lets a Stop be noticed while no client has connected.
    while (!stop && client < 0) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0)
            client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    }
    // If Stop came before any client connected, this returns with connected still false.
    if (client < 0)
        return;
    connected = true;
    using Clock = std::chrono::steady_clock;
    // For example, 20 rounds a second gives a period of 50 ms.
    const auto period = std::chrono::duration<double>(1.0 / roundsPerSecond);
    const auto start = Clock::now();
    long long r = 0;
    char drain[4096];
    while (!stop) {
        const std::string& round = rounds[size_t(r % (long long)rounds.size())];
        size_t done = 0;
        while (done < round.size() && !stop) {
            const ssize_t n = ::send(client, round.data() + done, round.size() - done,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                done += size_t(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{client, POLLOUT, 0};
                ::poll(&p, 1, 20);
            } else {
                stop = true;
            }
        }
        // Whatever the control program sends is read and dropped.
        while (::recv(client, drain, sizeof drain, MSG_DONTWAIT) > 0) {
        }
        ++r;
        sent = r;
        // Deadlines are absolute, start + r × period, so a late round does not push later rounds
        // back. At 20 rounds a second, round 3 is due 150 ms after start, and when behind schedule
        // there is no sleep at all.
        std::this_thread::sleep_until(
            start + std::chrono::duration_cast<Clock::duration>(period * double(r)));
    }
    ::close(client);
}

} // namespace bench
