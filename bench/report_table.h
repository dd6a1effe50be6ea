// The benchmark's result table: each figure as a ratio against a reference
// measured or modelled in the same run, with its largest allowed ratio.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct Figure {
    std::string name;
    double measured = 0;   // in unit
    double reference = 0;  // the floor, sum or limit the figure is held against
    std::string unit;      // of measured and reference
    double maxRatio = 1;   // verdict "ok" when measured / reference <= maxRatio
    bool informational = false; // no bound: shown, never fails
};

class ReportTable {
public:
    void Add(const Figure& figure) { figures_.push_back(figure); }
    void Note(const std::string& text) { notes_.push_back(text); }
    // Prints the table and its notes; true when every bound holds.
    bool Print() const;

private:
    std::vector<Figure> figures_;
    std::vector<std::string> notes_;
};

} // namespace bench
