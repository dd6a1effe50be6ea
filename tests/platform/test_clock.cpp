#include <QtTest>

#include "platform/clock.h"

class TestClock : public QObject {
    Q_OBJECT
private slots:
    void sleepKeepsItsLength()
    {
        const auto t0 = platform::MonotonicMs();
        platform::SleepMs(120);
        const auto spent = platform::MonotonicMs() - t0;
        QVERIFY2(spent >= 120 && spent < 300, qPrintable(QString::number(spent)));
    }
    void zeroAndNegativeReturnAtOnce()
    {
        const auto t0 = platform::MonotonicMs();
        platform::SleepMs(0);
        platform::SleepMs(-5);
        QVERIFY(platform::MonotonicMs() - t0 < 20);
    }
};

QTEST_GUILESS_MAIN(TestClock)
#include "test_clock.moc"
