/*
 * Puts a relay between the monitor and an emulated serial line. Start opens the line, creates a
 * pseudo-terminal for the monitor to open, then starts a thread that copies bytes both ways until
 * the tap is destroyed. Bytes going from the monitor to the line are split into commands at each
 * CR, with line feeds dropped. Each command is stamped with the steady clock and kept under a
 * mutex that Clear and CommandTime share with the relay thread.
 */
#include "wire_tap.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "process_stats.h"

namespace bench {

namespace {

bool MakeRaw(int fd)
{
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        return false;
    ::cfmakeraw(&tio);
    return ::tcsetattr(fd, TCSANOW, &tio) == 0;
}

// Writes everything, waiting briefly while the other side is full.
void WriteAll(int fd, const char* data, ssize_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n > 0) {
            data += n;
            size -= n;
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return;
        } else {
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 10);
        }
    }
}

} // namespace

WireTap::~WireTap()
{
    // Set first, so the relay loop stops at its next check and is joined before the descriptors it
    // polls are closed.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (master_ >= 0)
        ::close(master_);
    if (line_ >= 0)
        ::close(line_);
}

bool WireTap::Start(const QString& linePath, QString* error)
{
    line_ = ::open(linePath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    // Only the line is made raw, so the terminal layer neither translates nor buffers the bytes
    // passing to and from the emulator.
    if (line_ < 0 || master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0
        || !MakeRaw(line_)) {
        *error = QStringLiteral("wire tap: cannot open the line or a pseudo-terminal");
        return false;
    }
    const char* name = ::ptsname(master_);
    if (!name) {
        *error = QStringLiteral("wire tap: no name for the pseudo-terminal");
        return false;
    }
    portPath_ = QString::fromLocal8Bit(name);
    thread_ = std::thread([this] { Relay(); });
    return true;
}

void WireTap::Clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    commands_.clear();
}

bool WireTap::CommandTime(const QByteArray& command, double& atMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The first match wins, so a command sent twice reports its earliest time until Clear empties
    // the list.
    for (const auto& [text, at] : commands_) {
        if (text == command) {
            atMs = at;
            return true;
        }
    }
    return false;
}

void WireTap::Relay()
{
    char buffer[4096];
    while (!stop_) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {line_, POLLIN, 0}};
        if (::poll(fds, 2, 20) <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0) {
                // The time first: the relay's own write is not the monitor's.
                const double now = NowMs();
                {
                    std::lock_guard<std::mutex> lock(mutex_);
                    for (ssize_t i = 0; i < n; ++i) {
                        if (buffer[i] == '\r') {
                            // partial_ carries a command split across reads, and the stamp is the
                            // time of the read that held its CR.
                            commands_.emplace_back(partial_, now);
                            partial_.clear();
                        } else if (buffer[i] != '\n') {
                            partial_.append(buffer[i]);
                        }
                    }
                }
                WriteAll(line_, buffer, n);
            }
        }
        if (fds[1].revents & POLLIN) {
            const ssize_t n = ::read(line_, buffer, sizeof buffer);
            if (n > 0)
                WriteAll(master_, buffer, n);
        }
    }
}

} // namespace bench
