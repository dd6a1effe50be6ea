/*
 * Checks platform::SleepMs against two clocks: the monotonic clock shows that a sleep lasts at
 * least its length, and OwnTime gives an upper bound on the time taken, including for zero and
 * negative lengths, which must return at once.
 */
#include <QtTest>

#include "platform/clock.h"
#include "tests/common/own_time.h"

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void sleepKeepsItsLength()
    {
        const auto t0 = platform::MonotonicMs();
        const OwnTime own;
        platform::SleepMs(120);
        const auto spent = platform::MonotonicMs() - t0;
        QVERIFY2(spent >= 120 && own.Ms() < 300, qPrintable(QString::number(spent)));
    }
    void zeroAndNegativeReturnAtOnce()
    {
        const OwnTime own;
        platform::SleepMs(0);
        platform::SleepMs(-5);
        QVERIFY(own.Ms() < 20);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "test_clock.moc"
