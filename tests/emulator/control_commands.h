// The emulator's control language: one command per text line, answered by
// zero or more data lines and then "ok" or "error <reason>". README.md lists
// the commands.
#pragma once

#include "switch_line.h"

#include <string>
#include <vector>

namespace emulator {

class ControlInterpreter {
public:
    ControlInterpreter(SwitchLine& line, std::string ptyPath)
        : line_(line), ptyPath_(std::move(ptyPath)) {}

    // Runs one control line (without its newline); returns the answer lines.
    std::vector<std::string> Handle(const std::string& text);

    bool QuitRequested() const { return quit_; }

private:
    std::string Add(const std::vector<std::string>& words);
    std::string Set(const std::vector<std::string>& words, const std::string& text);
    std::string SetFault(const std::vector<std::string>& words);
    std::string Corrupt(const std::vector<std::string>& words);
    std::string Noise(const std::vector<std::string>& words);
    void Tally(std::vector<std::string>& out);
    std::string State(const std::vector<std::string>& words, std::vector<std::string>& out);

    SwitchLine& line_;
    std::string ptyPath_;
    bool quit_ = false;
};

// "4x8" -> 4 inputs, 8 outputs, each 1..32.
bool ParseUnitSize(const std::string& text, int& inputs, int& outputs);

} // namespace emulator
