/*
 * Claim starts a pass only when none is running, and otherwise notes it; Next, called as each pass
 * ends, hands out a waiting full pass before a known one.
 */
#include "monitor/scanturns.h"

bool ScanTurns::Claim(Pass pass)
{
    if (running) {
        if (pass == Pass::Full)
            fullWaiting = true;
        else if (pass == Pass::Known)
            knownWaiting = true;
        return false;
    }
    // Claim(None) with nothing running starts nothing and returns false.
    running = pass != Pass::None;
    return running;
}

ScanTurns::Pass ScanTurns::Next()
{
    if (fullWaiting) {
        fullWaiting = false;
        knownWaiting = false;
        return Pass::Full;
    }
    if (knownWaiting) {
        knownWaiting = false;
        return Pass::Known;
    }
    // Running is cleared only here, when nothing waits.
    running = false;
    return Pass::None;
}
