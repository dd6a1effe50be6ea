// Key and number entry of the console menus: menu keys, the continue prompt,
// decimal numbers and dotted IPv4 addresses typed with echo and Backspace.
#pragma once

#include "console/screen_record.h"
#include "platform/console_keys.h"

#include <cstdio>

class KeyEntry {
public:
    static constexpr int kEntered = 0;
    static constexpr int kCancelled = 27;
    static constexpr int kWrong = 255;
    static constexpr unsigned kMaxChars = 15;

    // With a screen record, the screen is shown again whenever the terminal
    // comes back after a stop while a key is awaited.
    KeyEntry(platform::KeySource& keys, std::FILE* out, ScreenRecord* screen = nullptr)
        : keys_(keys), out_(out), screen_(screen) {}

    // A new screen (a menu) begins: what a comeback shows starts here.
    void StartScreen();

    // A menu key raised to a capital; ESC (27) for ESC, CR, LF and the blank;
    // 0 for a cursor or function key and anything not printable.
    int ReadMenuKey();
    // Prints the prompt and waits for ENTER, LF, ESC or the blank.
    void WaitContinue();
    // Reads up to maxCount digits (0 or more than 15 mean 15); when the entry
    // is full, a further digit pushes out the first. 0 entered, 27 cancelled.
    int ReadDigits(unsigned maxCount);
    // The decimal value of the last digits entered (0 when none).
    int DigitsValue() const;
    // Reads an IPv4 address in dotted decimal into destination: 0 good,
    // 27 cancelled, 255 wrong (a group of 256 or more, not four groups).
    int ReadDottedQuad(unsigned char destination[4]);

    // True once the input has ended; every read then gives ESC, so each
    // menu and entry unwinds as if the user had cancelled it.
    bool InputEnded() const { return inputEnded_; }
    const char* Digits() const { return digitBuffer_; }

private:
    // Flushes the output, then reads one key; shows the screen again after
    // a stop in between.
    int ReadKey();
    // Reads a key and swallows the scan code of a two-byte key, giving 0.
    int ReadSingleKey();
    // The shared line editor of ReadDigits and ReadDottedQuad.
    int EditEntry(char* buffer, unsigned maxCount, bool acceptDot);

    platform::KeySource& keys_;
    std::FILE* out_;
    ScreenRecord* screen_;
    bool inputEnded_ = false;
    char digitBuffer_[kMaxChars + 1] = {};
    char quadBuffer_[kMaxChars + 1] = {};
};
