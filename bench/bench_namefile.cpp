// The port-name file at 10, 300 and 1,500 records of other switches plus
// the viewed unit's own (8 outputs, 16 inputs each, about 700 bytes a
// record): what a view costs when it opens (read, match, apply) and when it
// closes after a rename (read, merge, write to disk). Prints the median of
// 15 rounds in CPU and wall time, and fails when 1,500 records take 50 ms
// of CPU or more for the two together.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/process_stats.h"
#include "model/namefile/changes.h"
#include "model/namefile/file.h"
#include "model/namefile/match.h"
#include "model/namefile/session.h"
#include "model/virtualswitch.h"

namespace {

constexpr int kRounds = 15;
constexpr double kBoundMs = 50.0;
const QString kVersion = QStringLiteral("QX-816 V2.1\r");

NameFileRecord OtherRecord(int n)
{
    NameFileRecord r;
    // The n + 2 keeps every other record's version off kVersion: n = 0 gives V2.2 and n = 8 gives
    // V2.10, and the trailing \r keeps V2.10 distinct from V2.1.
    r.versionString = QStringLiteral("QX-816 V2.%1\r").arg(n + 2);
    r.outputs = 8;
    r.inputs = 16;
    // Addresses cycle through 1 to 15: n = 14 gives 15, and n = 15 wraps back to 1.
    r.logicalAddress = n % 15 + 1;
    for (int i = 1; i <= r.outputs; ++i)
        r.outputNames << QStringLiteral("Desk %1-%2").arg(n).arg(i);
    for (int i = 1; i <= r.inputs; ++i)
        r.inputNames << QStringLiteral("Server %1-%2").arg(n).arg(i);
    return r;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // With kRounds = 15 the index is 15 / 2 = 7, the middle of fifteen sorted values.
    return values[values.size() / 2];
}

struct Figures {
    double openCpu, openWall, closeCpu, closeWall;
};

// Each call rewrites the file from scratch with `others` records plus the unit's own, so a size
// never inherits records or renames from the previous call.
Figures Measure(const QString& file, int others)
{
    QList<NameFileRecord> records;
    for (int n = 0; n < others; ++n)
        records << OtherRecord(n);
    VirtualSwitch unit;
    unit.SetSize(8, 16);
    unit.SetSwitchNumber(3);
    unit.SetVersionString(kVersion);
    // The unit's own record goes last, after every other switch's record, and is built from the
    // same size, switch number and version as each round's view.
    records << NameRecordFromSwitch(unit);
    WriteNameFile(file, records);

    std::vector<double> openCpu, openWall, closeCpu, closeWall;
    for (int round = 0; round < kRounds; ++round) {
        VirtualSwitch view;
        view.SetSize(8, 16);
        view.SetSwitchNumber(3);
        view.SetVersionString(kVersion);
        double cpu = bench::ThreadCpuMs();
        double wall = bench::NowMs();
        // The open figure also includes turning the view back into a record, because that record
        // is the baseline the close compares against.
        view.ApplyNamesFromFile(QFile::encodeName(file).constData());
        const NameFileRecord loaded = NameRecordFromSwitch(view);
        openCpu.push_back(bench::ThreadCpuMs() - cpu);
        openWall.push_back(bench::NowMs() - wall);

        // A new name every round means each close has a real change to merge and write.
        view.SetOutputPortName(1, QStringLiteral("Round %1").arg(round));
        cpu = bench::ThreadCpuMs();
        wall = bench::NowMs();
        // The close time covers comparing the opened record with the renamed one and writing the
        // merged file.
        const bool saved = SaveChangedNames(file, loaded, NameRecordFromSwitch(view));
        closeCpu.push_back(bench::ThreadCpuMs() - cpu);
        closeWall.push_back(bench::NowMs() - wall);
        if (!saved)
            std::fprintf(stderr, "save failed\n");
    }
    // Fifteen saves must replace the unit's record rather than add to it, so the count must still
    // be others + 1.
    if (ReadNameFile(file).size() != others + 1)
        std::fprintf(stderr, "records lost\n");
    return {Median(openCpu), Median(openWall), Median(closeCpu), Median(closeWall)};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.dat"));
    std::printf("%8s %10s | %-22s | %-22s\n", "records", "file KiB", "view opens: CPU / wall", "view closes: CPU / wall");
    bool within = true;
    // One file path serves all three sizes, because Measure rewrites it each time.
    for (int others : {10, 300, 1500}) {
        const Figures f = Measure(file, others);
        // The file size is taken after the last round's save, so it includes that round's rename.
        std::printf("%8d %10.0f | %8.2f / %8.2f ms | %8.2f / %8.2f ms\n", others + 1,
                    double(QFileInfo(file).size()) / 1024.0, f.openCpu, f.openWall, f.closeCpu, f.closeWall);
        // Only the largest size decides the result: the median open CPU plus the median close CPU
        // must stay under kBoundMs.
        if (others == 1500)
            within = f.openCpu + f.closeCpu < kBoundMs;
    }
    std::printf("1,500 records opened and closed in under %.0f ms of CPU: %s\n", kBoundMs, within ? "yes" : "NO");
    return within ? 0 : 1;
}
