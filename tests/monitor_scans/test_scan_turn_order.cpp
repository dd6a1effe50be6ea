// Which pass runs next when the one under way ends, for every mix of passes
// asked for meanwhile: each kind at most once, a full scan first and
// standing for a known-switch pass asked for with it.
#include <QTest>

#include "monitor/scanturns.h"

Q_DECLARE_METATYPE(ScanTurns::Pass)

class TestScanTurnOrder : public QObject {
    Q_OBJECT

private slots:
    void nextPasses_data();
    void nextPasses();
};

void TestScanTurnOrder::nextPasses_data()
{
    QTest::addColumn<ScanTurns::Pass>("running");
    QTest::addColumn<QString>("asked");  // F full, K known, in the order asked
    QTest::addColumn<QString>("next");   // the passes run after the running one

    using P = ScanTurns::Pass;
    QTest::newRow("nothing asked") << P::Known << "" << "";
    QTest::newRow("full during known, three times") << P::Known << "FFF" << "F";
    QTest::newRow("known during full") << P::Full << "K" << "K";
    QTest::newRow("its own kind") << P::Known << "KK" << "K";
    QTest::newRow("both: full first and alone") << P::Known << "KFK" << "F";
    QTest::newRow("both during full") << P::Full << "KF" << "F";
}

void TestScanTurnOrder::nextPasses()
{
    QFETCH(ScanTurns::Pass, running);
    QFETCH(QString, asked);
    QFETCH(QString, next);

    ScanTurns turns;
    QVERIFY(!turns.Running());
    QVERIFY(turns.Claim(running));
    for (const QChar kind : asked)
        QVERIFY(!turns.Claim(kind == QLatin1Char('F') ? ScanTurns::Pass::Full
                                                      : ScanTurns::Pass::Known));
    QString ran;
    for (ScanTurns::Pass pass = turns.Next(); pass != ScanTurns::Pass::None; pass = turns.Next()) {
        QVERIFY(turns.Running());
        ran += pass == ScanTurns::Pass::Full ? QLatin1Char('F') : QLatin1Char('K');
    }
    QCOMPARE(ran, next);
    // Idle again: the next pass asked for runs at once.
    QVERIFY(!turns.Running());
    QVERIFY(turns.Claim(ScanTurns::Pass::Known));
}

QTEST_MAIN(TestScanTurnOrder)
#include "test_scan_turn_order.moc"
