/*
 * Host side for the emulator's tests. open makes a raw, non-blocking descriptor, and write sends
 * each buffer in one call. Every read goes through ReadUntil, which polls until a deadline, an
 * optional size or the emulator's end. readExpecting reads in two phases: up to the expected size,
 * then a quiet window for extra bytes.
 */
#include "pty_peer.h"

#include "platform/clock.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyPeer::~PtyPeer()
{
    close();
}

bool PtyPeer::open(const QString& path)
{
    close();
    fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        return false;
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    // Only the result of applying the raw settings is reported.
    return tcsetattr(fd_, TCSANOW, &tio) == 0;
}

void PtyPeer::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool PtyPeer::write(const QByteArray& bytes)
{
    // A partial write reports false.
    return fd_ >= 0 && ::write(fd_, bytes.constData(), size_t(bytes.size())) == bytes.size();
}

static void ReadUntil(int fd, QByteArray& out, std::int64_t deadline, int stopAtSize)
{
    for (;;) {
        if (stopAtSize >= 0 && out.size() >= stopAtSize)
            return;
        std::int64_t left = deadline - platform::MonotonicMs();
        if (left <= 0)
            return;
        pollfd p{fd, POLLIN, 0};
        // A poll that returns nothing loops back to the deadline check.
        if (::poll(&p, 1, int(left)) <= 0)
            continue;
        char buffer[4096];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0)
            out.append(buffer, int(n));
        else if (n == 0 || errno != EAGAIN)
            return; // the emulator is gone
    }
}

QByteArray PtyPeer::readFor(int windowMs)
{
    QByteArray out;
    ReadUntil(fd_, out, platform::MonotonicMs() + windowMs, -1);
    return out;
}

QByteArray PtyPeer::readExpecting(int expected, int windowMs, int quietMs)
{
    QByteArray out;
    ReadUntil(fd_, out, platform::MonotonicMs() + windowMs, expected);
    // The quiet window starts when the first phase ends. If 5 expected bytes arrive at 40 ms, the
    // call returns near 60 ms.
    ReadUntil(fd_, out, platform::MonotonicMs() + quietMs, -1);
    return out;
}

QByteArray PtyPeer::exchange(const QByteArray& command, int expected)
{
    // A failed write gives this marker text in place of an answer.
    if (!write(command))
        return QByteArray("<write failed>");
    // No answer expected: one read window of the monitor's length.
    return expected > 0 ? readExpecting(expected) : readFor(150);
}
