// Byte faults of the line itself, as a noisy cable or a flaky level shifter
// makes them: applied to every answer the line sends after a command (the
// echo of an empty address included), after the unit's own fault mode has
// shaped it. Unasked bytes and a flood's filler are left alone.
//
// Two kinds, both off until asked for:
//   - corruptions: one chosen byte of chosen answers to commands that begin
//     with a given text, XORed with a mask; for single, exactly placed faults;
//   - noise: each byte, with a given probability, has a bit flipped, gets a
//     CR or LF put before it, is dropped or is doubled; the choices come from
//     a generator seeded by the test, so a run can be told again.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace emulator {

// What the faults have done.
struct FaultTally {
    long answers = 0;    // answers that went through the faults
    long corrupted = 0;  // answers a corruption changed
    long noiseBytes = 0; // bytes the noise looked at
    long flipped = 0;
    long crInserted = 0;
    long lfInserted = 0;
    long dropped = 0;
    long doubled = 0;
};

// The counts by their names on the control channel ("tally").
struct TallyField {
    const char* name;
    long FaultTally::*count;
};
inline constexpr TallyField kTallyFields[] = {
    {"answers", &FaultTally::answers},      {"corrupted", &FaultTally::corrupted},
    {"noisebytes", &FaultTally::noiseBytes}, {"flipped", &FaultTally::flipped},
    {"cr", &FaultTally::crInserted},         {"lf", &FaultTally::lfInserted},
    {"dropped", &FaultTally::dropped},       {"doubled", &FaultTally::doubled},
};

class LineFaults {
public:
    // Answers first..last (1 = the next) to commands that begin with prefix,
    // counted from now: byte `byte` of each (0 = the first byte of the
    // echo) is XORed with mask. An answer shorter than that stays whole.
    void AddCorruption(const std::string& prefix, int first, int last, int byte,
                       unsigned char mask);
    void ClearCorruptions() { corruptions_.clear(); }

    // perMillion 0 turns the noise off. Setting it restarts the generator.
    void SetNoise(int perMillion, std::uint32_t seed);

    // The answer to command (without its CR), sent now and later; either
    // part may be empty.
    void Apply(const std::string& command, std::string& now, std::string& later);

    // Counts since the emulator started.
    const FaultTally& Tally() const { return tally_; }

private:
    struct Corruption {
        std::string prefix;
        int first;
        int last;
        int byte;
        unsigned char mask;
        int seen = 0; // matching commands so far
    };

    void Corrupt(const std::string& command, std::string& now, std::string& later);
    std::string Noise(const std::string& bytes);

    std::vector<Corruption> corruptions_;
    int perMillion_ = 0;
    std::mt19937 random_;
    FaultTally tally_;
};

} // namespace emulator
