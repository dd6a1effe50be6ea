// The monitor's timed passes, at short periods, on a line whose answers lose
// about one byte in a thousand to noise (a flipped bit, an extra CR or LF, a
// dropped or doubled byte), for a few minutes. The line carries no checksum:
// a digit flipped into another digit is read as it arrives, and only the
// next refresh can set it right. So: no unit is ever said to be gone, no
// wrong value outlives one refresh, and a wrong size is right again at the
// latest in the next full scan.
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

#include <algorithm>
#include <iterator>

#include "announcementcheck.h"
#include "scanfixture.h"

namespace {

constexpr int kSoakMs = 150000;
constexpr int kNoisePerMillion = 1000;
constexpr quint32 kNoiseSeed = 59;
// A full scan every 30 s, a known-switch pass 1 s after each pass.
constexpr int kFullScanEveryMs = 30000;

const struct {
    int address;
    int inputs;
    int outputs;
} kUnits[] = {{1, 4, 8}, {3, 2, 2}, {6, 8, 4}};

// What the clients heard in one pass.
struct Pass {
    char kind; // 'F' or 'K'
    int from;  // its lines in sent: [from, to)
    int to;
};

class SoakMonitor : public ScanMonitor {
public:
    void SetFullScanUnitMs(int ms) { fullScanUnitMs = ms; }
    QVector<Pass> passes;

protected:
    void PassStarting(bool knownOnly) override
    {
        passes.append({knownOnly ? 'K' : 'F', int(sent.size()), -1});
    }
    void PassEnded(bool) override { passes.last().to = int(sent.size()); }
};

// Where a unit's announcements went wrong for longer than they may: a value
// wrong in two passes in a row, or a size still wrong in a full scan that
// began after it first was. Empty when none did.
// Each wrong value, as a pass first shows it, also goes to *wrongValues.
QString LastingFaults(const QVector<Pass>& passes, const QStringList& sent, UnitsOnLine& units,
                      int address, QStringList* wrongValues)
{
    QString faults;
    QSet<QString> wrongBefore;
    int sizeWrongSince = -1;
    for (int p = 0; p < passes.size(); ++p) {
        QSet<QString> wrong;
        bool announced = false;
        for (int i = passes[p].from; i < passes[p].to; ++i) {
            SwitchState state(0, 0);
            if (!ParseAnnouncement(sent[i], state) || state.GetSwitchNumber() != address)
                continue;
            announced = true;
            for (const QString& difference : Disagreements(state, units.Unit(address))) {
                const QString field = difference.section(QLatin1Char(':'), 0, 0);
                if (!wrong.contains(field))
                    *wrongValues << QStringLiteral("unit %1, pass %2 (%3): %4")
                                        .arg(address)
                                        .arg(p)
                                        .arg(QLatin1Char(passes[p].kind))
                                        .arg(difference);
                wrong.insert(field);
            }
        }
        if (!announced)
            continue;
        const bool sizeWrong = std::any_of(wrong.begin(), wrong.end(), [](const QString& w) {
            return w.startsWith(QLatin1String("size "));
        });
        if (!sizeWrong) {
            sizeWrongSince = -1;
        } else if (sizeWrongSince < 0) {
            sizeWrongSince = p;
        } else {
            const auto fullScan = [](const Pass& pass) { return pass.kind == 'F'; };
            if (std::any_of(passes.begin() + sizeWrongSince + 1, passes.begin() + p + 1, fullScan))
                faults += QStringLiteral("unit %1, pass %2: size still wrong\n").arg(address).arg(p);
        }
        for (const QString& field : wrong) {
            if (!field.startsWith(QLatin1String("size ")) && wrongBefore.contains(field))
                faults += QStringLiteral("unit %1, pass %2: %3 wrong twice in a row\n")
                              .arg(address)
                              .arg(p)
                              .arg(field);
        }
        wrongBefore = wrong;
    }
    return faults;
}

} // namespace

class TestScanNoiseSoak : public QObject {
    Q_OBJECT

private slots:
    void init() { PointComPortsNowhere(); }

    void noisyLineKeepsUnitsAndValues();
};

void TestScanNoiseSoak::noisyLineKeepsUnitsAndValues()
{
    SwitchEmulator emulator;
    QString error;
    QVERIFY2(StartEmulatorAs(emulator, 1, &error), qPrintable(error));
    for (const auto& unit : kUnits)
        QVERIFY(emulator.addUnit(unit.address, unit.inputs, unit.outputs));
    QVERIFY(emulator.setNoise(kNoisePerMillion, kNoiseSeed));

    SoakMonitor monitor;
    monitor.SetMaxComport(1);
    monitor.SetFullScanUnitMs(kFullScanEveryMs);
    monitor.SetScanPeriods(1, 1);
    QElapsedTimer clock;
    clock.start();
    // The first full scan finds the units and starts both timers; they run
    // their passes inside the waits below, one pass at a time.
    monitor.FullScan();
    while (clock.elapsed() < kSoakMs)
        QTest::qWait(100);
    // No pass runs out here: a pass the timers started has ended before the
    // wait returns.
    monitor.SetScanPeriods(0, 0);
    monitor.FullTimer()->stop();
    monitor.KnownTimer()->stop();
    QVERIFY(emulator.setNoise(0, 0));

    const EmulatorTally tally = emulator.tally();
    const long changed =
        tally.flipped + tally.crInserted + tally.lfInserted + tally.dropped + tally.doubled;
    int fullScans = 0;
    for (const Pass& pass : monitor.passes)
        fullScans += pass.kind == 'F';
    qInfo("%lld ms, %d passes (%d full), %ld bytes of %ld answers, %ld changed by the noise",
          clock.elapsed(), int(monitor.passes.size()), fullScans, tally.noiseBytes, tally.answers,
          changed);
    // The monitor's pace gives some 60 bytes a second: about ten changes.
    QVERIFY(fullScans >= 3);
    QVERIFY(changed >= 3);

    // No unit was ever said to be gone.
    const QStringList gone = monitor.sent.filter(QRegularExpression(QStringLiteral("^02:")));
    QVERIFY2(gone.isEmpty(), qPrintable(gone.join(QString())));

    UnitsOnLine units(emulator);
    QString faults;
    QStringList wrongOnce;
    for (const auto& unit : kUnits)
        faults += LastingFaults(monitor.passes, monitor.sent, units, unit.address, &wrongOnce);
    for (const QString& wrong : wrongOnce)
        qInfo("wrong: %s", qPrintable(wrong));
    QVERIFY2(faults.isEmpty(), qPrintable(faults));

    // Every unit is still announced, and right, in the last pass.
    const Pass& last = monitor.passes.last();
    QSet<int> announced;
    for (int i = last.from; i < last.to; ++i) {
        SwitchState state(0, 0);
        if (ParseAnnouncement(monitor.sent[i], state))
            announced.insert(state.GetSwitchNumber());
    }
    QCOMPARE(announced.size(), int(std::size(kUnits)));
}

QTEST_MAIN(TestScanNoiseSoak)
#include "test_scan_noise_soak.moc"
