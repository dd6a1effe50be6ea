// The emulator's end of a pseudo-terminal. The peer (the program under test)
// opens the slave path. Both ends are raw so nothing is translated or echoed
// by the terminal layer. The emulator does not keep the slave open itself: a
// held slave would keep a peer's exclusive-use flag alive after the peer
// closed, and the next open would fail. While no peer has the slave open the
// master reports a hang-up; the caller then simply waits and looks again.
#pragma once

#include <string>

namespace emulator {

class PtyMaster {
public:
    PtyMaster() = default;
    ~PtyMaster();
    PtyMaster(const PtyMaster&) = delete;
    PtyMaster& operator=(const PtyMaster&) = delete;

    // Creates the pair; false with errno set on failure.
    bool Open();
    int Fd() const { return fd_; }
    const std::string& SlavePath() const { return slavePath_; }

    // True when a peer holds the slave open (no hang-up on the master).
    bool PeerPresent() const;

    // Reads what is there without waiting; empty when nothing or no peer.
    std::string ReadAvailable();

    // Writes without blocking; what the terminal cannot take is dropped
    // (a peer that never reads must not stall the emulator).
    void Write(const std::string& bytes);

private:
    int fd_ = -1;
    std::string slavePath_;
};

} // namespace emulator
