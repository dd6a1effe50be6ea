// Whose turn it is among the monitor's scan passes. A pass lets the event
// loop run between its serial steps, and a timer, "&Discover" or a
// configuration restart may ask for a pass from inside one of those pumps.
// Started there, the new pass would run inside the old one, and with passes
// longer than the timer periods every pass would begin one level deeper than
// the last, without end. So only one pass runs at a time: one asked for
// meanwhile waits, noted once per kind however often it is asked for, and
// runs when the pass under way has ended.
#pragma once

class ScanTurns {
public:
    enum class Pass { None, Full, Known };

    // True when no pass runs: the caller runs `pass` now, and then whatever
    // Next hands out. False when a pass runs: `pass` is noted instead.
    bool Claim(Pass pass);

    // The pass under way has ended: the one to run now, or None when none
    // waits (from then on no pass runs). A waiting full scan goes first and
    // stands for a waiting known-switch pass as well: it polls every address
    // the other would.
    Pass Next();

    bool Running() const { return running; }

private:
    bool running = false;
    bool fullWaiting = false;
    bool knownWaiting = false;
};
