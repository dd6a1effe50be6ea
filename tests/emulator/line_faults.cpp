/*
 * Applies the line's byte faults to each answer. Apply counts the answer and lets Corrupt change
 * single bytes for the matching corruption entries. When noise is on, it then runs the part sent
 * now and the part sent later through Noise. Each corruption entry keeps its own count of matching
 * commands and is erased once that count reaches its last. The tally only grows.
 */
#include "line_faults.h"

namespace emulator {

void LineFaults::AddCorruption(const std::string& prefix, int first, int last, int byte,
                               unsigned char mask)
{
    corruptions_.push_back({prefix, first, last, byte, mask});
}

void LineFaults::SetNoise(int perMillion, std::uint32_t seed)
{
    perMillion_ = perMillion;
    // Reseeding restarts the sequence, so the same seed over the same answers gives the same
    // faults.
    random_.seed(seed);
}

void LineFaults::Apply(const std::string& command, std::string& now, std::string& later)
{
    ++tally_.answers;
    Corrupt(command, now, later);
    if (perMillion_ > 0) {
        // The two parts are noised one after the other, so the draws for the part sent now come
        // first.
        now = Noise(now);
        later = Noise(later);
    }
}

void LineFaults::Corrupt(const std::string& command, std::string& now, std::string& later)
{
    bool changed = false;
    // Every matching command is counted, even before first. With first 2 and last 3, the second
    // and third matching answers change, and the entry is erased after the third.
    for (auto it = corruptions_.begin(); it != corruptions_.end();) {
        Corruption& c = *it;
        if (command.compare(0, c.prefix.size(), c.prefix) != 0) {
            ++it;
            continue;
        }
        ++c.seen;
        if (c.seen >= c.first) {
            // The byte's place counts over the whole answer, split or not.
            const size_t at = size_t(c.byte);
            // The place runs on from now into later. With a 4-byte now, byte 6 is later[2]. Past
            // both parts, nothing changes, but the answer still counts toward last.
            if (at < now.size()) {
                now[at] = char(now[at] ^ c.mask);
                changed = true;
            } else if (at - now.size() < later.size()) {
                later[at - now.size()] = char(later[at - now.size()] ^ c.mask);
                changed = true;
            }
        }
        if (c.seen >= c.last)
            it = corruptions_.erase(it);
        else
            ++it;
    }
    // Counted once per answer, however many entries changed it.
    tally_.corrupted += changed;
}

std::string LineFaults::Noise(const std::string& bytes)
{
    enum Action { Flip, Cr, Lf, Drop, Double, kActions };
    std::string out;
    for (char c : bytes) {
        ++tally_.noiseBytes;
        // One draw per byte decides whether it is hit. A hit draws again for the action, and a
        // flip draws once more for the bit.
        if (random_() % 1000000u >= unsigned(perMillion_)) {
            out += c;
            continue;
        }
        // The five actions are equally likely; the default case is Double.
        switch (random_() % kActions) {
        case Flip:
            out += char(c ^ (1 << (random_() % 8)));
            ++tally_.flipped;
            break;
        case Cr:
            out += '\r';
            out += c;
            ++tally_.crInserted;
            break;
        case Lf:
            out += '\n';
            out += c;
            ++tally_.lfInserted;
            break;
        case Drop:
            ++tally_.dropped;
            break;
        default:
            out += c;
            out += c;
            ++tally_.doubled;
            break;
        }
    }
    return out;
}

} // namespace emulator
