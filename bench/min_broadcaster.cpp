// The floor the monitor's fan-out is held against: a broadcaster with
// nothing but the system calls. It listens on loopback, keeps its clients in
// the order they connected, and whenever a client connects or sends a whole
// line it writes one fixed burst to every client with one write each (a line
// from a client is first answered to that client alone). No Qt, no event
// loop beyond one epoll set; socket options as the monitor's (Nagle's rule
// off: every write goes out at once).
//
//   min_broadcaster PORT BURST_FILE    prints "ready" once it listens
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <unordered_map>
#include <vector>

namespace {

struct Peer {
    std::string input;   // bytes after the last line end
    std::string unsent;  // what the system did not take yet
};

std::string burst;
std::vector<int> order;                 // clients in the order they connected
std::unordered_map<int, Peer> peers;
int epollFd = -1;

void Drop(int fd)
{
    ::epoll_ctl(epollFd, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    peers.erase(fd);
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == fd) {
            order.erase(order.begin() + long(i));
            break;
        }
}

// Writes at once; keeps what the system refuses and waits until it can take it.
bool Write(int fd, const char* data, size_t size)
{
    Peer& peer = peers[fd];
    if (!peer.unsent.empty()) {
        peer.unsent.append(data, size);
        return true;
    }
    const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        return false;
    const size_t done = n > 0 ? size_t(n) : 0;
    if (done < size) {
        peer.unsent.assign(data + done, size - done);
        epoll_event ev{};
        ev.events = EPOLLIN | EPOLLOUT;
        ev.data.fd = fd;
        ::epoll_ctl(epollFd, EPOLL_CTL_MOD, fd, &ev);
    }
    return true;
}

void Broadcast()
{
    std::vector<int> failed;
    for (int fd : order)
        if (!Write(fd, burst.data(), burst.size()))
            failed.push_back(fd);
    for (int fd : failed)
        Drop(fd);
}

bool ReadLines(int fd)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n == 0)
            return false;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        Peer& peer = peers[fd];
        peer.input.append(buffer, size_t(n));
        size_t end;
        while ((end = peer.input.find('\n')) != std::string::npos) {
            peer.input.erase(0, end + 1);
            static const char answer[] = "03:(c1,s1,n10):\r\n";
            if (!Write(fd, answer, sizeof answer - 1))
                return false;
            Broadcast();
        }
    }
}

void Flush(int fd)
{
    Peer& peer = peers[fd];
    const ssize_t n = ::send(fd, peer.unsent.data(), peer.unsent.size(), MSG_NOSIGNAL);
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
        Drop(fd);
        return;
    }
    peer.unsent.erase(0, n > 0 ? size_t(n) : 0);
    if (peer.unsent.empty()) {
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        ::epoll_ctl(epollFd, EPOLL_CTL_MOD, fd, &ev);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PORT BURST_FILE\n", argv[0]);
        return 2;
    }
    if (FILE* f = std::fopen(argv[2], "rb")) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            burst.append(chunk, n);
        std::fclose(f);
    }
    if (burst.empty()) {
        std::fprintf(stderr, "no burst in %s\n", argv[2]);
        return 2;
    }

    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    const int one = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(uint16_t(std::atoi(argv[1])));
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0
        || ::listen(listener, 128) != 0) {
        std::perror("listen");
        return 2;
    }
    epollFd = ::epoll_create1(0);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = listener;
    ::epoll_ctl(epollFd, EPOLL_CTL_ADD, listener, &ev);
    std::printf("ready\n");
    std::fflush(stdout);

    std::vector<epoll_event> events(256);
    for (;;) {
        const int n = ::epoll_wait(epollFd, events.data(), int(events.size()), -1);
        if (n < 0 && errno != EINTR)
            return 1;
        for (int i = 0; i < n; ++i) {
            const int fd = events[size_t(i)].data.fd;
            if (fd == listener) {
                int client;
                while ((client = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK)) >= 0) {
                    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    epoll_event add{};
                    add.events = EPOLLIN;
                    add.data.fd = client;
                    ::epoll_ctl(epollFd, EPOLL_CTL_ADD, client, &add);
                    peers[client];
                    order.push_back(client);
                    Broadcast();
                }
                continue;
            }
            if (!peers.count(fd))
                continue;
            const uint32_t what = events[size_t(i)].events;
            if ((what & EPOLLOUT) && peers.count(fd))
                Flush(fd);
            if ((what & (EPOLLIN | EPOLLHUP | EPOLLERR)) && peers.count(fd) && !ReadLines(fd))
                Drop(fd);
        }
    }
}
