/*
 * Turns raw keys into menu choices and edited numbers. ReadKey flushes the output, replays the
 * recorded screen after a stop and maps end of input to ESC. ReadSingleKey drops two-byte keys,
 * and ReadMenuKey and WaitContinue build on it. EditEntry is the one line editor behind ReadDigits
 * and ReadDottedQuad, which keep their text in separate buffers.
 */
#include "console/key_entry.h"

namespace {

using namespace platform::keycode;

constexpr int kLineFeed = 10;
constexpr int kBlank = 32;

bool IsDigit(int key) { return key >= '0' && key <= '9'; }

} // namespace

void KeyEntry::StartScreen()
{
    if (screen_)
        screen_->Start();
}

int KeyEntry::ReadKey()
{
    // Prompts are written without a newline, so they have to be flushed before the wait or they
    // would stay in the buffer.
    std::fflush(out_);
    int key = keys_.ReadKey();
    while (key == platform::kKeyContinued) {
        if (screen_)
            screen_->Replay();
        key = keys_.ReadKey();
    }
    if (key == platform::kKeyEof) {
        inputEnded_ = true;
        return kEscape;
    }
    return key;
}

int KeyEntry::ReadSingleKey()
{
    const int key = ReadKey();
    if (key == kPrefixFunction || key == kPrefixExtended) {
        // The second byte is a scan code; it is read and dropped so that it is not taken as a menu
        // letter.
        ReadKey();
        return 0;
    }
    return key;
}

int KeyEntry::ReadMenuKey()
{
    const int key = ReadSingleKey();
    if (key == kEscape || key == kEnter || key == kLineFeed || key == kBlank)
        return kEscape;
    if (key >= 33 && key <= 126) {
        std::fprintf(out_, "%c", key);
        // Lower case is raised, so typing c selects the C entry of a menu.
        return (key >= 'a' && key <= 'z') ? key - 'a' + 'A' : key;
    }
    return 0;
}

void KeyEntry::WaitContinue()
{
    std::fprintf(out_, "\nENTER/ESC Continue");
    for (;;) {
        const int key = ReadSingleKey();
        if (key == kEnter || key == kLineFeed || key == kEscape || key == kBlank)
            return;
    }
}

int KeyEntry::EditEntry(char* buffer, unsigned maxCount, bool acceptDot)
{
    unsigned count = 0;
    buffer[0] = 0;
    for (;;) {
        const int key = ReadSingleKey();
        if (key == kEscape)
            return kCancelled;
        if (key == kEnter || key == kLineFeed) {
            // ENTER on an empty entry counts as a cancel, not as a zero.
            if (count == 0)
                return kCancelled;
            buffer[count] = 0;
            return kEntered;
        }
        if (key == kBackspace) {
            if (count > 0) {
                // Backspace, blank, Backspace erases the last echoed character on the screen.
                std::fprintf(out_, "%c %c", kBackspace, kBackspace);
                --count;
            }
            continue;
        }
        if (!IsDigit(key) && !(acceptDot && key == '.'))
            continue;
        if (count < maxCount) {
            buffer[count++] = char(key);
            std::fprintf(out_, "%c", key);
            continue;
        }
        // Full: the entry slides, the first character is lost.
        for (unsigned i = 0; i < maxCount; ++i)
            std::fprintf(out_, "%c", kBackspace);
        for (unsigned i = 0; i + 1 < maxCount; ++i) {
            buffer[i] = buffer[i + 1];
            std::fprintf(out_, "%c", buffer[i]);
        }
        // Example with maxCount 2: typing 1, 2 and then 3 leaves 23 in the buffer and on the
        // screen.
        buffer[maxCount - 1] = char(key);
        std::fprintf(out_, "%c", key);
    }
}

int KeyEntry::ReadDigits(unsigned maxCount)
{
    if (maxCount == 0 || maxCount > kMaxChars)
        maxCount = kMaxChars;
    return EditEntry(digitBuffer_, maxCount, false);
}

int KeyEntry::DigitsValue() const
{
    int value = 0;
    // Example: the entry 042 gives 42.
    for (const char* p = digitBuffer_; *p; ++p)
        value = value * 10 + (*p - '0');
    return value;
}

int KeyEntry::ReadDottedQuad(unsigned char destination[4])
{
    // Fifteen characters fit the longest address, 255.255.255.255.
    const int result = EditEntry(quadBuffer_, kMaxChars, true);
    if (result != kEntered)
        return result;
    int value = 0;
    int groups = 0;
    for (const char* p = quadBuffer_;; ++p) {
        if (IsDigit(*p)) {
            value = value * 10 + (*p - '0');
            // Wrong as soon as the group is too big, before it can grow further.
            if (value >= 256)
                return kWrong;
            continue;
        }
        // A dot or the terminating zero closes a group; an empty group is 0.
        if (groups == 4)
            return kWrong;
        destination[groups++] = static_cast<unsigned char>(value);
        value = 0;
        if (*p == 0)
            break;
    }
    // Fewer than four groups, as in 1.2.3, is wrong; 10.0..1 gives 10, 0, 0, 1.
    return groups == 4 ? kEntered : kWrong;
}
