// One step of the monitor's serial work as the monitor itself timed it:
// a write to a COM port, a pause, a read window, or the wait before a
// write that throws away a late answer. The times come from the
// monotonic clock of the thread that did the step, so they show what the
// monitor waited, whatever a device on the other end saw of it.
#pragma once

#include <QByteArray>

#include <cstdint>

struct LineActivity {
    enum class Kind { Write, Pause, Read, Drain };

    Kind kind = Kind::Write;
    int comPort = 0;          // 0 for a pause
    std::int64_t startMs = 0; // platform::MonotonicMs when the step began
    std::int64_t endMs = 0;   // and when it returned
    int lengthMs = 0;         // a pause's length, a read's or drain's window; 0 for a write
    QByteArray bytes;         // what went out or came in
};
