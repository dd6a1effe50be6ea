#pragma once

// A capability or port state that is known absent, known present, or not
// determined yet. New values are undetermined.
class TriState {
public:
    enum State : int { No = 0, Yes = 1, Unknown = 2 };

    TriState() = default;
    TriState(const TriState &other) = default;
    TriState(State s) : value(s) {}  // lets a State stand where a TriState is wanted

    TriState &operator=(const TriState &other) = default;
    TriState &operator=(bool b)
    {
        value = b ? Yes : No;
        return *this;
    }

    bool IsYes() const { return value == Yes; }
    bool IsUnknown() const { return value == Unknown; }
    bool IsNotNo() const { return value == Yes || value == Unknown; }

    // Read directly by the text writer and the monitor (0, 1 or 2).
    int value = Unknown;
};
