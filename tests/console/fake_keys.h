// Key input for tests: keys as a ready list, or raw terminal bytes that
// arrive at given times of a fake clock.
#pragma once

#include "platform/console_keys.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// Hands out the listed keys, then reports the end of input.
class FakeKeys : public platform::KeySource {
public:
    FakeKeys() = default;
    explicit FakeKeys(const std::string& keys) { add(keys); }
    void add(const std::string& keys)
    {
        for (unsigned char c : keys)
            keys_.push_back(c);
    }
    void add(std::initializer_list<int> keys) { keys_.insert(keys_.end(), keys); }
    int ReadKey() override
    {
        if (keys_.empty())
            return platform::kKeyEof;
        const int k = keys_.front();
        keys_.pop_front();
        return k;
    }
    std::size_t left() const { return keys_.size(); }

private:
    std::deque<int> keys_;
};

// Raw bytes in chunks, each arriving gapMs after the one before it.
class FakeTerminalBytes : public platform::KeyByteSource {
public:
    struct Chunk {
        int gapMs;
        std::string bytes;
    };

    explicit FakeTerminalBytes(const std::vector<Chunk>& chunks)
    {
        std::int64_t t = 0;
        for (const Chunk& c : chunks) {
            t += c.gapMs;
            for (unsigned char b : c.bytes)
                bytes_.push_back({t, b});
        }
    }

    int NextByte(int waitMs) override
    {
        if (bytes_.empty())
            return kEof;
        const std::int64_t at = bytes_.front().first;
        if (at > now_ && waitMs >= 0 && at - now_ > waitMs) {
            now_ += waitMs;
            return kTimeout;
        }
        if (at > now_)
            now_ = at;
        const int b = bytes_.front().second;
        bytes_.pop_front();
        return b;
    }

    std::int64_t now() const { return now_; }

private:
    std::deque<std::pair<std::int64_t, int>> bytes_;
    std::int64_t now_ = 0;
};
