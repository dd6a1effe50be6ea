// A scripted serial port with its own clock: bytes that the unit sends
// become readable at set times, and waiting moves the clock on.
#pragma once

#include "console/console_port.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class FakePort : public ConsolePort {
public:
    // Set-up steps that can be made to fail.
    bool failOpen = false;
    bool failGetState = false;
    bool failSetupQueues = false;
    bool failSetState = false;
    bool failGetTimeouts = false;
    bool failSetTimeouts = false;

    platform::SerialState state;
    platform::SerialTimeouts timeouts;
    int inputQueue = 0;
    int outputQueue = 0;

    std::vector<std::string> opened; // names passed to Open
    int closes = 0;
    std::vector<std::string> writes; // one entry per write call

    // Answers a command (its text without CR) once its CR is written; an
    // empty answer leaves the unit silent.
    std::function<std::string(const std::string&)> unit;

    std::int64_t now = 100000;
    int readCostMs = 0; // how far the clock moves with every read

    // Makes bytes readable afterMs from now.
    void send(const std::string& bytes, int afterMs = 0)
    {
        for (unsigned char b : bytes)
            input_.push_back({now + afterMs, b});
    }
    std::size_t unread() const { return input_.size(); }
    std::string written() const
    {
        std::string all;
        for (const std::string& w : writes)
            all += w;
        return all;
    }

    bool Open(const char* name) override
    {
        opened.push_back(name);
        open_ = !failOpen;
        return open_;
    }
    std::string OpenFailure() const override { return "/dev/fake: No such device"; }
    bool IsOpen() const override { return open_; }
    void Close() override
    {
        if (open_)
            ++closes;
        open_ = false;
    }
    bool GetState(platform::SerialState& s) override
    {
        if (!open_ || failGetState)
            return false;
        s = state;
        return true;
    }
    bool SetState(const platform::SerialState& s) override
    {
        if (!open_ || failSetState)
            return false;
        state = s;
        return true;
    }
    bool SetupQueues(int in, int out) override
    {
        if (!open_ || failSetupQueues)
            return false;
        inputQueue = in;
        outputQueue = out;
        return true;
    }
    bool GetTimeouts(platform::SerialTimeouts& t) override
    {
        if (!open_ || failGetTimeouts)
            return false;
        t = timeouts;
        return true;
    }
    bool SetTimeouts(const platform::SerialTimeouts& t) override
    {
        if (!open_ || failSetTimeouts)
            return false;
        timeouts = t;
        return true;
    }
    bool Read(void* buffer, int length, int& received) override
    {
        received = 0;
        if (!open_)
            return false;
        now += readCostMs;
        auto* out = static_cast<unsigned char*>(buffer);
        while (received < length && !input_.empty() && input_.front().first <= now) {
            out[received++] = static_cast<unsigned char>(input_.front().second);
            input_.pop_front();
        }
        return true;
    }
    bool Write(const void* data, int length, int& written) override
    {
        written = 0;
        if (!open_)
            return false;
        const std::string bytes(static_cast<const char*>(data), std::size_t(length));
        writes.push_back(bytes);
        written = length;
        pendingCommand_ += bytes;
        const auto cr = pendingCommand_.find('\r');
        if (cr != std::string::npos) {
            const std::string command = pendingCommand_.substr(0, cr);
            pendingCommand_.erase(0, cr + 1);
            if (unit)
                send(unit(command));
        }
        return true;
    }
    void WaitInput(std::int64_t deadlineMs) override
    {
        ++waits;
        if (open_ && !input_.empty() && input_.front().first <= deadlineMs) {
            if (input_.front().first > now)
                now = input_.front().first;
            return;
        }
        if (deadlineMs > now)
            now = deadlineMs;
    }
    std::int64_t NowMs() override { return now; }

    int waits = 0;

private:
    bool open_ = false;
    std::deque<std::pair<std::int64_t, int>> input_;
    std::string pendingCommand_;
};

// A unit that answers every command with its echo, "*" and one data line
// (which the next command's drain throws away when nobody reads it).
inline std::string EchoingUnit(const std::string& command)
{
    return command + "\r*\r16,08\r";
}
