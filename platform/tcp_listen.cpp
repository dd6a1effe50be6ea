#include "platform/tcp_listen.h"

#include <cerrno>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {

int ListenOnEveryIPv4Address(std::uint16_t port, int backlog, int& error)
{
    error = 0;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // A listener whose connections of a moment ago still wait out their
    // close (TIME_WAIT) must not keep a restarted monitor off its port.
    const int reuse = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse) != 0
        || bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || listen(fd, backlog) != 0) {
        error = errno;
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace platform
