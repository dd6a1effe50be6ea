// The far end of a serial line for tests: a pseudo-terminal master whose
// slave is published as a COM port through the COMn environment variable.
#pragma once

#include <string>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

class PtyLine {
public:
    explicit PtyLine(int comNumber)
        : var_("COM" + std::to_string(comNumber))
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        const char* name = ptsname(master_);
        if (!name)
            return;
        slave_ = name;
        setenv(var_.c_str(), slave_.c_str(), 1);
    }
    ~PtyLine()
    {
        unsetenv(var_.c_str());
        hangUp();
    }
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    bool ok() const { return !slave_.empty(); }
    const std::string& slavePath() const { return slave_; }

    // Closes the master, as a device that went away.
    void hangUp()
    {
        if (master_ >= 0)
            close(master_);
        master_ = -1;
    }

    // The device side's terminal settings, read and set from this end (so
    // also while a program holds the device for exclusive use).
    bool settings(termios& t) const { return tcgetattr(master_, &t) == 0; }
    bool setSettings(const termios& t) const { return tcsetattr(master_, TCSANOW, &t) == 0; }

    // Sends bytes to the device side; true when all went out.
    bool send(const std::string& bytes) const
    {
        return write(master_, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    }

    // What the device side wrote, collected until quietMs pass without a byte.
    std::string receive(int quietMs = 100) const
    {
        std::string got;
        pollfd p{master_, POLLIN, 0};
        while (poll(&p, 1, quietMs) > 0 && (p.revents & POLLIN)) {
            char chunk[512];
            const ssize_t n = read(master_, chunk, sizeof chunk);
            if (n <= 0)
                break;
            got.append(chunk, size_t(n));
        }
        return got;
    }

private:
    std::string var_;
    std::string slave_;
    int master_ = -1;
};
