// Console keys the way a DOS-style console delivers them: one byte per call,
// Enter as 13, Backspace as 8, and every cursor, editing or function key as
// a pair of a prefix (0 or 224) and a scan code. The decoder turns the byte
// stream of a Unix terminal (escape sequences) into that form.
#pragma once

#include <deque>

namespace platform {

// Result of KeySource::ReadKey when the input has ended.
constexpr int kKeyEof = -1;
// Result of KeySource::ReadKey when the terminal came back after a stop
// (fg): what it showed before is no longer on the screen.
constexpr int kKeyContinued = -2;

// Anything that hands out keys one byte at a time.
class KeySource {
public:
    virtual ~KeySource() = default;
    // Next key byte 0..255 (blocks until there is one), kKeyEof or
    // kKeyContinued.
    virtual int ReadKey() = 0;
};

// Raw bytes as a terminal sends them, with a time limit per byte.
class KeyByteSource {
public:
    static constexpr int kTimeout = -2;   // nothing arrived within the wait
    static constexpr int kEof = -1;       // the input has ended
    static constexpr int kContinued = -3; // back in the foreground after a stop

    virtual ~KeyByteSource() = default;
    // Next byte 0..255, kTimeout, kEof or kContinued. A negative waitMs
    // waits without limit.
    virtual int NextByte(int waitMs) = 0;
};

// Pair prefixes and the scan codes of the keys the decoder knows.
namespace keycode {
constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kEscape = 27;
constexpr int kPrefixFunction = 0;   // F1..F10 and unknown keys
constexpr int kPrefixExtended = 224; // cursor and editing keys, F11, F12
constexpr int kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77;
constexpr int kEnd = 79, kDown = 80, kPgDn = 81, kIns = 82, kDel = 83;
constexpr int kF1 = 59;              // F1..F10 are 59..68
constexpr int kF11 = 133, kF12 = 134;
constexpr int kUnknown = 0;          // the pair 0,0
} // namespace keycode

class ConsoleKeyDecoder : public KeySource {
public:
    // How long a lone ESC waits for a following byte before it counts as the
    // Escape key, and how long a started sequence waits for its next byte.
    static constexpr int kEscapeWaitMs = 40;
    static constexpr int kSequenceByteWaitMs = 100;
    static constexpr int kMaxSequenceLength = 32;

    explicit ConsoleKeyDecoder(KeyByteSource& bytes) : bytes_(bytes) {}

    int ReadKey() override;

private:
    // Queues the pair for a key given as prefix and scan code.
    void QueuePair(int prefix, int code);
    // Called after ESC '[' or ESC 'O': reads the rest and queues its pair.
    void DecodeSequence(bool ss3);
    int NextByte(int waitMs);

    KeyByteSource& bytes_;
    std::deque<int> pending_;  // second bytes of pairs, and bytes put back
    std::deque<int> putBack_;  // raw bytes read ahead that belong to no sequence
    bool ended_ = false;
    bool continued_ = false;   // a continue came while a key's bytes were read
};

} // namespace platform
