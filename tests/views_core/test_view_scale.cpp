// The line and the matrix view scale by one reading of the desktop. CTest
// runs this once per screen set-up and names the scale that set-up must
// give (EXPECTED_SCALE_PERCENT).
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>

#include "model/virtualswitch.h"
#include "views/lineview.h"
#include "views/matrixlayout.h"
#include "views/matrixview.h"

class TestViewScale : public QObject {
    Q_OBJECT
private slots:
    void viewsAgree();
};

void TestViewScale::viewsAgree()
{
    QVERIFY(qEnvironmentVariableIsSet("EXPECTED_SCALE_PERCENT"));
    const int percent = qEnvironmentVariableIntValue("EXPECTED_SCALE_PERCENT");
    const int screens = QGuiApplication::screens().size();
    QCOMPARE(screens, qEnvironmentVariableIntValue("PINNED_SCREENS"));

    // A unit wide enough for the matrix view to scale at all.
    VirtualSwitch vs;
    vs.SetValid(true);
    vs.SetSupportsKVMSwitching(true);
    vs.SetSize(8, 24);

    LineView line(&vs);
    QCOMPARE(line.scalePercent(), percent);
    QCOMPARE(line.font().pointSize(), percent == 66 ? 8 : 10);

    MatrixView matrix(&vs);
    MatrixLayout expected;
    if (percent != 100)
        expected.Scale(percent / 100.0);
    expected.Compute(8, 24);
    QCOMPARE(matrix.size(), expected.TotalRect(8, 24).size());
}

QTEST_MAIN(TestViewScale)
#include "test_view_scale.moc"
