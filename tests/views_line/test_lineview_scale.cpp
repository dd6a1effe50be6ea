// The line view's scaling by desktop width. CTest runs this once per pinned
// screen width; each run checks the rule for the width it finds.
#include <QFontInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QtTest>

#include "model/virtualswitch.h"
#include "views/connectionarea.h"
#include "views/lineview.h"
#include "views/viewicon.h"

class TestLineViewScale : public QObject {
    Q_OBJECT
private slots:
    void scalesByDesktopWidth();
};

void TestLineViewScale::scalesByDesktopWidth()
{
    struct Rule {
        int width, percent, points;
    };
    // Only exactly 800 is the middle size; 641..799 keep the full size.
    const Rule rules[] = {{640, 66, 8}, {800, 80, 10}, {1024, 100, 10}};
    const int width = QGuiApplication::primaryScreen()->geometry().width();
    // The registration names the width it pinned.
    if (qEnvironmentVariableIsSet("PINNED_SCREEN_WIDTH"))
        QCOMPARE(width, qEnvironmentVariableIntValue("PINNED_SCREEN_WIDTH"));
    const Rule* rule = nullptr;
    for (const Rule& r : rules) {
        if (r.width == width)
            rule = &r;
    }
    QVERIFY2(rule, qPrintable(QStringLiteral("screen width %1 is not pinned").arg(width)));

    VirtualSwitch vs;
    vs.SetValid(true);
    vs.EnableSupportsKVMSwitching();
    vs.SetSize(4, 9);
    LineView view(&vs);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QCOMPARE(view.scalePercent(), rule->percent);
    QVERIFY(view.firstArea() && view.secondArea());
    QCOMPARE(view.firstArea()->minimumWidth(), rule->percent);
    QCOMPARE(view.secondArea()->minimumWidth(), rule->percent);
    QVERIFY(view.firstArea()->width() >= rule->percent);
    QCOMPARE(view.font().pointSize(), rule->points);
    // The padded names only line up in a fixed-pitch font.
    QVERIFY(QFontInfo(view.font()).fixedPitch());

    // Tiles inherit the view's size; titles stay at 12 points.
    const auto tiles = view.findChildren<ViewIcon*>();
    QVERIFY(!tiles.isEmpty());
    QCOMPARE(tiles.first()->font().pointSize(), rule->points);
    const auto titles = view.findChildren<QLabel*>(QStringLiteral("title label"));
    QCOMPARE(titles.size(), 3);
    QCOMPARE(titles.first()->font().pointSize(), 12);
}

QTEST_MAIN(TestLineViewScale)
#include "test_lineview_scale.moc"
