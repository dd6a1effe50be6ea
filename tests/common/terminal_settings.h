// A terminal's settings as a test compares them: read without taking the
// terminal over, and written out field by field so that a difference shows.
#pragma once

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

// The settings of the terminal at path, read through a descriptor of its own
// (which changes nothing on the terminal); false when it cannot be opened.
inline bool ReadTerminalSettings(const std::string& path, termios& settings)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = tcgetattr(fd, &settings) == 0;
    close(fd);
    return ok;
}

// Every field tcsetattr sets, as text: equal texts, equal settings.
inline std::string TerminalSettingsText(const termios& t)
{
    char text[96];
    std::snprintf(text, sizeof text, "iflag %o oflag %o cflag %o lflag %o speed %u/%u cc",
                  unsigned(t.c_iflag), unsigned(t.c_oflag), unsigned(t.c_cflag),
                  unsigned(t.c_lflag), unsigned(cfgetispeed(&t)), unsigned(cfgetospeed(&t)));
    std::string all = text;
    for (int i = 0; i < NCCS; ++i)
        all += ' ' + std::to_string(unsigned(t.c_cc[i]));
    return all;
}

// A line-editing terminal as a fresh one starts, at 2400 baud so that a
// speed left behind shows too.
inline termios CookedTerminalSettings(termios t)
{
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ICANON | ECHO | ECHOE | ISIG | IEXTEN;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B2400);
    cfsetospeed(&t, B2400);
    return t;
}

// Sets the terminal at path through a descriptor of its own; false when it
// cannot be opened or refuses the settings.
inline bool WriteTerminalSettings(const std::string& path, const termios& settings)
{
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = tcsetattr(fd, TCSANOW, &settings) == 0;
    close(fd);
    return ok;
}
