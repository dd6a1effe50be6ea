// What the console has shown since its current menu began, so that the
// screen can be shown again when the terminal comes back after a stop (fg):
// the menu, the prompt and what was typed at it.
#pragma once

#include <cstdio>
#include <string>

class ScreenRecord {
public:
    // Everything written to file() goes on to target and is recorded.
    explicit ScreenRecord(std::FILE* target);
    ~ScreenRecord();
    ScreenRecord(const ScreenRecord&) = delete;
    ScreenRecord& operator=(const ScreenRecord&) = delete;

    // Null when the stream could not be made; write to the target then.
    std::FILE* file() const { return file_; }
    // A new screen begins: what was recorded so far is no longer shown.
    void Start();
    // Writes the record to the target once more.
    void Replay();

private:
    static ssize_t Write(void* cookie, const char* bytes, size_t size);

    // The most a record keeps: its latest part (a menu and its answers are
    // a few KiB; an entry held down could grow it without end).
    static constexpr std::size_t kMaxKept = 64 * 1024;

    std::FILE* target_;
    std::FILE* file_ = nullptr;
    std::string text_;
};
