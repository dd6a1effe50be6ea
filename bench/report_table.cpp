/*
 * Prints each added figure as one row of a fixed-width table, with measured value, bound, ratio
 * and verdict, then any notes, and returns whether every bounded figure met its bound.
 */
#include "report_table.h"

#include <cstdio>

namespace bench {

bool ReportTable::Print() const
{
    bool allOk = true;
    std::printf("\n%-44s %14s %26s %9s  %s\n", "figure", "measured", "bound", "ratio",
                "verdict");
    for (const Figure& f : figures_) {
        char measured[64];
        char bound[64];
        std::snprintf(measured, sizeof measured, "%.1f %s", f.measured, f.unit.c_str());
        if (f.informational) {
            std::printf("%-44s %14s %26s %9s  %s\n", f.name.c_str(), measured, "-", "-", "info");
            continue;
        }
        std::snprintf(bound, sizeof bound, "<= %.3g x %.1f %s", f.maxRatio, f.reference,
                      f.unit.c_str());
        // A zero reference yields ratio 0 but counts as missed, so it never passes; for example,
        // 120 against 100 with maxRatio 1.5 gives 1.2000 and "ok". Informational rows skipped
        // above never affect allOk.
        const double ratio = f.reference != 0 ? f.measured / f.reference : 0;
        const bool ok = f.reference != 0 && ratio <= f.maxRatio;
        allOk = allOk && ok;
        std::printf("%-44s %14s %26s %9.4f  %s\n", f.name.c_str(), measured, bound, ratio,
                    ok ? "ok" : "MISSED");
    }
    if (!notes_.empty())
        std::printf("\nnotes:\n");
    for (const std::string& n : notes_)
        std::printf("  - %s\n", n.c_str());
    return allOk;
}

} // namespace bench
