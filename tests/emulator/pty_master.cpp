/*
 * Owns the master side of a pseudo-terminal. Open makes the pair and sets both ends raw. After
 * that, PeerPresent polls the master without waiting, ReadAvailable drains it, and Write pushes
 * bytes until the non-blocking master refuses them. All of them use the one descriptor from Open,
 * which the destructor closes.
 */
#include "pty_master.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace emulator {

PtyMaster::~PtyMaster()
{
    if (fd_ >= 0)
        ::close(fd_);
}

static bool MakeRaw(int fd)
{
    termios tio{};
    if (tcgetattr(fd, &tio) != 0)
        return false;
    cfmakeraw(&tio);
    // CLOCAL ignores modem control lines, and CREAD keeps the receiver on.
    tio.c_cflag |= CLOCAL | CREAD;
    return tcsetattr(fd, TCSANOW, &tio) == 0;
}

bool PtyMaster::Open()
{
    fd_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        return false;
    // A failure after posix_openpt leaves the descriptor in fd_, for the destructor to close.
    if (grantpt(fd_) != 0 || unlockpt(fd_) != 0)
        return false;
    const char* name = ptsname(fd_);
    if (!name)
        return false;
    slavePath_ = name;
    // The master's result is ignored; only the slave's setting decides what Open returns.
    MakeRaw(fd_);
    // Settings of the slave outlive its close while the master stays open,
    // so a peer that opens it finds it raw even if it sets nothing itself.
    int slave = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave < 0)
        return false;
    bool raw = MakeRaw(slave);
    ::close(slave);
    return raw;
}

bool PtyMaster::PeerPresent() const
{
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) < 0)
        return false;
    // A hang-up that still has input pending counts as present, so bytes the peer wrote before
    // closing are read.
    return !(p.revents & (POLLHUP | POLLERR)) || (p.revents & POLLIN);
}

std::string PtyMaster::ReadAvailable()
{
    std::string out;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            out.append(buffer, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: drained; EIO: the peer closed
    }
    return out;
}

void PtyMaster::Write(const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // On EAGAIN or any error the rest of bytes is dropped, with no retry.
            return;
        }
    }
}

} // namespace emulator
