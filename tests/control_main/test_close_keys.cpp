// Ctrl+F4 and Ctrl+W close the active view whatever key bindings the
// platform brings: CTest runs this once on the offscreen platform, which
// binds both to closing a frame as Windows does, and once on X11 (xcb) on a
// virtual X server, where the toolkit binds only Ctrl+W.

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include "control/matrixswitcher.h"
#include "controltestkit.h"
#include "views/baseswitchview.h"

class TestCloseKeys : public QObject {
    Q_OBJECT
private slots:
    void closeActiveView_data();
    void closeActiveView();
};

void TestCloseKeys::closeActiveView_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl+F4") << int(Qt::Key_F4);
    QTest::newRow("Ctrl+W") << int(Qt::Key_W);
}

void TestCloseKeys::closeActiveView()
{
    QFETCH(int, key);
    const QString platform = qEnvironmentVariable("CLOSE_KEYS_PLATFORM");
    if (!platform.isEmpty())
        QCOMPARE(QGuiApplication::platformName(), platform);

    ControlEnvironment env;
    int launches = 0;
    auto window = MakeWindow(&launches);
    window->resize(1000, 700);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->StoreSwitchInfo(QStringLiteral("127.0.0.1"), 1, 3, DescriptionLine(1, 3));
    window->slot_OpenLocalMatrixView(1, 3);
    window->slot_OpenLocalLineView(1, 3);
    window->slot_OpenLocalTableView(1, 3);
    QCOMPARE(window->OpenViews().size(), 3);

    // The views one after the other, the middle one first.
    for (int index : {1, 1, 0}) {
        BaseSwitchView* view = window->OpenViews().at(index);
        auto* frame = qobject_cast<QMdiSubWindow*>(view->parentWidget());
        QVERIFY(frame);
        QTRY_VERIFY(frame->isVisible());
        window->Workspace()->setActiveSubWindow(frame);
        // The key goes where a user's would: to the widget with the focus.
        const auto focusInFrame = [frame] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == frame || frame->isAncestorOf(focus));
        };
        QTRY_VERIFY(focusInFrame());
        const int before = window->OpenViews().size();
        QPointer<BaseSwitchView> closing = view;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::ControlModifier);
        QTRY_VERIFY(closing.isNull());
        QCOMPARE(window->OpenViews().size(), before - 1);
    }
    QVERIFY(window->OpenViews().isEmpty());
    QTRY_COMPARE(window->Workspace()->subWindowList().size(), 0);
}

QTEST_MAIN(TestCloseKeys)
#include "test_close_keys.moc"
