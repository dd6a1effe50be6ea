#include "platform/console_keys.h"

#include <string>

namespace platform {

namespace {

using namespace keycode;

struct Pair {
    int prefix;
    int code;
};

constexpr Pair kUnknownPair{kPrefixFunction, kUnknown};

Pair FunctionKey(int n) // n = 1..12
{
    if (n >= 1 && n <= 10)
        return {kPrefixFunction, kF1 + n - 1};
    if (n == 11)
        return {kPrefixExtended, kF11};
    if (n == 12)
        return {kPrefixExtended, kF12};
    return kUnknownPair;
}

// Keys named by a final letter: CSI A, SS3 A, CSI 1;5A (a modifier
// parameter changes nothing), and rxvt's modified arrows in lower case.
Pair LetterKey(int final)
{
    switch (final) {
    case 'A': case 'a': return {kPrefixExtended, kUp};
    case 'B': case 'b': return {kPrefixExtended, kDown};
    case 'C': case 'c': return {kPrefixExtended, kRight};
    case 'D': case 'd': return {kPrefixExtended, kLeft};
    case 'H': return {kPrefixExtended, kHome};
    case 'F': return {kPrefixExtended, kEnd};
    case 'P': return FunctionKey(1);
    case 'Q': return FunctionKey(2);
    case 'R': return FunctionKey(3);
    case 'S': return FunctionKey(4);
    default: return kUnknownPair;
    }
}

// Keys named by a number before '~' (rxvt ends modified forms with '^',
// '$' or '@' instead).
Pair NumberedKey(int number)
{
    switch (number) {
    case 1: case 7: return {kPrefixExtended, kHome};
    case 2: return {kPrefixExtended, kIns};
    case 3: return {kPrefixExtended, kDel};
    case 4: case 8: return {kPrefixExtended, kEnd};
    case 5: return {kPrefixExtended, kPgUp};
    case 6: return {kPrefixExtended, kPgDn};
    case 11: case 12: case 13: case 14: case 15: return FunctionKey(number - 10);
    case 17: case 18: case 19: case 20: case 21: return FunctionKey(number - 11);
    case 23: return FunctionKey(11);
    case 24: return FunctionKey(12);
    default: return kUnknownPair;
    }
}

bool IsParameterByte(int b) { return b >= 0x20 && b <= 0x3F; }
bool IsFinalByte(int b) { return b >= 0x40 && b <= 0x7E; }

// The first number of a parameter text such as "3;5"; 0 when there is none.
int FirstNumber(const std::string& params)
{
    int n = 0;
    for (char c : params) {
        if (c < '0' || c > '9')
            break;
        n = n * 10 + (c - '0');
        if (n > 1000) // no key has such a number
            return 0;
    }
    return n;
}

} // namespace

int ConsoleKeyDecoder::NextByte(int waitMs)
{
    if (!putBack_.empty()) {
        const int b = putBack_.front();
        putBack_.pop_front();
        return b;
    }
    if (ended_)
        return KeyByteSource::kEof;
    const int b = bytes_.NextByte(waitMs);
    if (b == KeyByteSource::kEof)
        ended_ = true;
    // Inside a key the continue waits until that key is handed out.
    if (b == KeyByteSource::kContinued && waitMs >= 0) {
        continued_ = true;
        return KeyByteSource::kTimeout;
    }
    return b;
}

void ConsoleKeyDecoder::QueuePair(int prefix, int code)
{
    pending_.push_back(prefix);
    pending_.push_back(code);
}

void ConsoleKeyDecoder::DecodeSequence(bool ss3)
{
    std::string params;
    int b = NextByte(kSequenceByteWaitMs);
    // The Linux console sends F1..F5 as ESC [ [ A .. ESC [ [ E.
    if (!ss3 && b == '[') {
        b = NextByte(kSequenceByteWaitMs);
        if (b >= 'A' && b <= 'E') {
            const Pair p = FunctionKey(b - 'A' + 1);
            QueuePair(p.prefix, p.code);
            return;
        }
        if (b >= 0 && !IsFinalByte(b))
            putBack_.push_front(b);
        QueuePair(kUnknownPair.prefix, kUnknownPair.code);
        return;
    }
    while (IsParameterByte(b)) {
        if (params.size() < std::size_t(kMaxSequenceLength))
            params += char(b);
        b = NextByte(kSequenceByteWaitMs);
    }
    if (!IsFinalByte(b)) {
        // Cut short: the byte that broke it off (a control byte such as the
        // ESC of the next key) is not part of it and is read again.
        if (b >= 0)
            putBack_.push_front(b);
        QueuePair(kUnknownPair.prefix, kUnknownPair.code);
        return;
    }
    Pair p = kUnknownPair;
    if (b == '~' || b == '^' || b == '$' || b == '@')
        p = NumberedKey(FirstNumber(params));
    else
        p = LetterKey(b);
    QueuePair(p.prefix, p.code);
}

int ConsoleKeyDecoder::ReadKey()
{
    if (pending_.empty() && continued_) {
        continued_ = false;
        return kKeyContinued;
    }
    if (pending_.empty()) {
        const int b = NextByte(-1);
        switch (b) {
        case KeyByteSource::kContinued:
            return kKeyContinued;
        case KeyByteSource::kEof:
        case KeyByteSource::kTimeout: // only with a source that cannot wait
            return kKeyEof;
        case 127:
            return kBackspace;
        case kPrefixFunction:
        case kPrefixExtended:
            // A raw 0 (Ctrl+Space) or 224 would make a reader swallow the
            // next key as its scan code: pass it as an unknown key instead.
            QueuePair(kUnknownPair.prefix, kUnknownPair.code);
            break;
        case kEscape: {
            const int next = NextByte(kEscapeWaitMs);
            if (next == '[' || next == 'O') {
                DecodeSequence(next == 'O');
                break;
            }
            if (next >= 0)
                putBack_.push_front(next);
            return kEscape;
        }
        default:
            return b;
        }
    }
    const int key = pending_.front();
    pending_.pop_front();
    return key;
}

} // namespace platform
