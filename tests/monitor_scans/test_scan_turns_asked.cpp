// "&Discover" and a confirmed configuration dialog during a known-switch
// pass: one full scan follows that pass, none runs inside it, and the
// window shows nothing of the waiting scan until it starts. And a
// known-switch pass that comes due during a full scan runs when it ends.
#include <QComboBox>
#include <QSpinBox>
#include <QTest>

#include "emulator_control.h"
#include "turnmonitor.h"

namespace {

// Units 1..3, one input and one output each, on an emulated COM1.
bool StartThreeUnits(SwitchEmulator& emulator)
{
    if (!emulator.start())
        return false;
    for (int unit = 1; unit <= 3; ++unit) {
        if (!emulator.addUnit(unit, 1, 1))
            return false;
    }
    qputenv("COM1", emulator.ptyPath().toLocal8Bit());
    return true;
}

// The monitor knows those units, scans COM1 alone and no timer runs.
void KnowThreeUnits(TurnMonitor& monitor)
{
    monitor.SetMaxComport(1);
    monitor.SetScanPeriods(0, 0);
    for (int unit = 1; unit <= 3; ++unit)
        monitor.AddBareUnit(1, unit);
}

} // namespace

class TestScanTurnsAsked : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { IsolateEnvironment(); }
    void cleanup() { qputenv("COM1", "/nonexistent/com1"); }

    void fullScanAskedForDuringKnownPass_data();
    void fullScanAskedForDuringKnownPass();
    void knownPassDueDuringFullScanRuns();
};

void TestScanTurnsAsked::fullScanAskedForDuringKnownPass_data()
{
    QTest::addColumn<bool>("byDialog");
    QTest::newRow("discover, twice") << false;
    // Both periods at their shortest, the minute shortened: both timers come
    // due during the rest of the pass, and the full scan stands for both.
    QTest::newRow("configuration dialog") << true;
}

// Three known units on COM1: the known-switch pass takes well over a second
// after its first pump, where the test acts.
void TestScanTurnsAsked::fullScanAskedForDuringKnownPass()
{
    QFETCH(bool, byDialog);

    SwitchEmulator emulator;
    QVERIFY2(StartThreeUnits(emulator), qPrintable(emulator.lastError()));
    TurnMonitor monitor;
    KnowThreeUnits(monitor);
    monitor.SetFullScanUnitMs(300);
    QPushButton* discover = monitor.Button("discover");

    bool shownAfterAsking = true;   // button enabled, arrow cursor
    bool shownDuringFullScan = false;
    bool dialogConfirmed = false;
    monitor.onStart = [&](char kind) {
        if (kind == 'F') {
            shownDuringFullScan = !discover->isEnabled()
                                  && monitor.cursor().shape() == Qt::WaitCursor;
            // What the full scan polls is not what is tested here: it
            // only announces the known units and sets the timers.
            monitor.SetMaxComport(0);
            return;
        }
        // In the pass's first pump.
        QTimer::singleShot(0, &monitor, [&] {
            if (byDialog) {
                OnNextModal([&](QWidget* modal) {
                    modal->findChild<QComboBox*>(QStringLiteral("comports"))->setCurrentIndex(0);
                    modal->findChild<QSpinBox*>(QStringLiteral("fullscanSpinbox"))->setValue(1);
                    modal->findChild<QSpinBox*>(QStringLiteral("knownscanSpinbox"))->setValue(1);
                    modal->findChild<QPushButton*>(QStringLiteral("buttonOk"))->click();
                    dialogConfirmed = true;
                });
                monitor.Button("configure")->click();
                return;
            }
            discover->click();
            monitor.NoteDue('F');
            shownAfterAsking = discover->isEnabled() && monitor.cursor().shape() == Qt::ArrowCursor;
            // Once more, in a later pump of the same pass.
            QTimer::singleShot(0, &monitor, [&] {
                discover->click();
                monitor.NoteDue('F');
            });
        });
    };
    // Nothing more after the full scan.
    monitor.onEnd = [&](char kind) {
        if (kind == 'F')
            monitor.SetScanPeriods(0, 0);
    };

    // Returns once every pass that came due has run.
    monitor.KnownSwitchScan();

    const QString log = monitor.log.join(QLatin1Char('\n'));
    QCOMPARE(monitor.deepest, 1);
    QCOMPARE(PassOrder(monitor.log), QStringLiteral("KF"));
    const QString fault = TurnFault(monitor.log);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + QLatin1Char('\n') + log));
    // The full scan came due inside the known-switch pass.
    const qsizetype due = monitor.log.indexOf(QStringLiteral("due F"));
    QVERIFY2(due >= 0 && due < monitor.log.indexOf(QStringLiteral("end K")), qPrintable(log));
    if (byDialog) {
        QVERIFY(dialogConfirmed);
        QVERIFY2(monitor.log.contains(QStringLiteral("due K")), qPrintable(log));
    } else {
        QVERIFY(shownAfterAsking);
    }
    QVERIFY(shownDuringFullScan);
    QVERIFY(discover->isEnabled());
    QCOMPARE(monitor.cursor().shape(), Qt::ArrowCursor);
}

// The known-switch timer, started inside a full scan (as a confirmed
// configuration dialog does), fires there: the pass it brings due runs as
// soon as the full scan ends and polls the emulated units, although the
// full scan's end leaves both timers stopped.
void TestScanTurnsAsked::knownPassDueDuringFullScanRuns()
{
    SwitchEmulator emulator;
    QVERIFY2(StartThreeUnits(emulator), qPrintable(emulator.lastError()));
    TurnMonitor monitor;
    KnowThreeUnits(monitor);

    bool cameDue = false;
    monitor.onStart = [&](char kind) {
        if (kind != 'F')
            return;
        // The full scan polls no port: only the pass after it is tested.
        monitor.SetMaxComport(0);
        monitor.SetScanPeriods(0, 1);
        monitor.StartTimers();
        // In the full scan, as its pumps would, until the timer has fired.
        cameDue = WaitUntil([&] { return monitor.log.contains(QStringLiteral("due K")); }, 10000);
    };
    monitor.onEnd = [&](char kind) {
        if (kind != 'F')
            return;
        monitor.SetMaxComport(1);
        monitor.SetScanPeriods(0, 0);
        emulator.clearLog();
    };

    // Returns once every pass that came due has run.
    monitor.FullScan();

    const QString log = monitor.log.join(QLatin1Char('\n'));
    QVERIFY2(cameDue, qPrintable(log));
    QCOMPARE(PassOrder(monitor.log), QStringLiteral("FK"));
    const QString fault = TurnFault(monitor.log);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + QLatin1Char('\n') + log));
    QVERIFY(!monitor.KnownTimer()->isActive());
    const QList<QByteArray> polled = emulator.logCommands();
    for (const QByteArray command : {"RU 01", "RU 02", "RU 03"})
        QVERIFY2(polled.contains(command), qPrintable(QString::fromLatin1(polled.join(' '))));
}

QTEST_MAIN(TestScanTurnsAsked)
#include "test_scan_turns_asked.moc"
