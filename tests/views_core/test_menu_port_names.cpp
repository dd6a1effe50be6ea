// Port names in the views' menus show as the user typed them: an ampersand
// is a character, never a shortcut marker, in every menu that lists ports.
#include <QApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "model/virtualswitch.h"
#include "views/lineview.h"
#include "views/matrixlayout.h"
#include "views/matrixview.h"
#include "views/tableview.h"
#include "views/viewicon.h"

namespace {

// The item texts of a menu and all its submenus.
QStringList ItemTexts(const QMenu* menu)
{
    // Separators are skipped. A submenu's title comes first, then its items, depth first.
    QStringList texts;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        texts << a->text();
        if (a->menu())
            texts << ItemTexts(a->menu());
    }
    return texts;
}

// What a menu shows for an item text: "&&" is one ampersand, a single "&"
// marks the next character as the shortcut and is not shown.
QString Shown(const QString& text)
{
    // Examples: "R&&D" shows as "R&D", "&&&&" shows as "&&", and a lone '&' at the end is kept
    // because nothing follows it.
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

// Opens a menu by `open`, collects its item texts while it is up, then
// closes it.
QStringList TextsOfMenu(const std::function<void()>& open)
{
    // Both opening paths call the views' right-click handlers. If such a handler runs the menu's
    // own event loop, the timer fires inside that loop, takes the items of the active popup and
    // closes it, which lets open() return. If no popup ever appears, the list stays empty and a
    // warning is logged.
    QStringList texts;
    bool seen = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen = true;
        texts = ItemTexts(menu);
        menu->close();
    });
    poll.start();
    open();
    poll.stop();
    if (!seen)
        qWarning("no menu opened");
    return texts;
}

ViewIcon* FirstTile(const QWidget* row)
{
    // The tiles are looked up only among the row widget's direct children.
    return row->findChildren<ViewIcon*>(QString(), Qt::FindDirectChildrenOnly).first();
}

void RightClick(QWidget* view, const QPoint& at)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // The press reports the right button as held and the release reports none. Both events go
        // straight to the view with sendEvent.
        QMouseEvent event(type, at, view->mapToGlobal(at), Qt::RightButton,
                          type == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(view, &event);
    }
}

}  // namespace

class TestMenuPortNames : public QObject {
    Q_OBJECT
private slots:
    void namesShowLiterally_data();
    void namesShowLiterally();
};

void TestMenuPortNames::namesShowLiterally_data()
{
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<bool>("audioOnly");
    // Each view's input and output menus are covered, along with both table input menus. The
    // audio-only row turns off KVM switching for the table's output menu.
    for (const char* menu : {"input", "output"}) {
        QTest::addRow("line %s", menu) << "line" << menu << false;
        QTest::addRow("matrix %s", menu) << "matrix" << menu << false;
    }
    QTest::newRow("table output") << "table" << "output" << false;
    QTest::newRow("table output, audio only") << "table" << "output" << true;
    QTest::newRow("table input kvm") << "table" << "input kvm" << false;
    QTest::newRow("table input audio") << "table" << "input audio" << false;
}

void TestMenuPortNames::namesShowLiterally()
{
    QFETCH(QString, view);
    QFETCH(QString, menu);
    QFETCH(bool, audioOnly);

    // Every output is on input 1, ports 2 and 3 carry the names: the menus
    // of output 1 and of input 4 list them all.
    VirtualSwitch vs;
    vs.SetValid(true);
    vs.SetSupportsKVMSwitching(!audioOnly);
    vs.SetSupportsAudioSwitching(true);
    vs.SetSize(4, 4);
    for (int o = 1; o <= 4; ++o) {
        for (CT type : {CT::Kvm, CT::Audio})
            QVERIFY(vs.SetConnection(o, 1, type));
    }
    for (int n : {2, 3}) {
        // Port 2 is named "R&D" and port 3 is named "&&". Unescaped, the first would turn D into a
        // shortcut and the second would show as a single ampersand.
        const QString name = n == 2 ? QStringLiteral("R&D") : QStringLiteral("&&");
        QVERIFY(vs.SetInputPortName(n, name));
        QVERIFY(vs.SetOutputPortName(n, name));
    }
    // "input", "input kvm" and "input audio" all count as input menus.
    const bool inputMenu = menu.startsWith("input");

    QStringList texts;
    if (view == "line") {
        LineView lv(&vs);
        lv.show();
        QVERIFY(QTest::qWaitForWindowExposed(&lv));
        ViewIcon* tile = FirstTile(inputMenu ? lv.inputRows().at(3) : lv.outputRows().first());
        const QPoint at = tile->mapToGlobal(QPoint(2, 2));
        texts = TextsOfMenu([&] {
            if (inputMenu)
                lv.inputRightClicked(tile, at);
            else
                lv.outputRightClicked(tile, at);
        });
    } else if (view == "matrix") {
        MatrixView mv(&vs);
        mv.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mv));
        const MatrixLayout* layout = mv.matrixLayout();
        // The matrix is right-clicked at the centre of input 4's picture or of output 1's name.
        const QPoint at = inputMenu ? layout->InputPictureRect(4).center()
                                    : layout->OutputNameRect(1).center();
        texts = TextsOfMenu([&] { RightClick(&mv, at); });
    } else {
        TableView tv(&vs);
        tv.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tv));
        ViewIcon* tile = menu == "output"        ? tv.outputTiles().first()
                         : menu == "input audio" ? tv.audioTiles().first()
                                                 : tv.kvmTiles().first();
        const QPoint at = tile->mapToGlobal(QPoint(2, 2));
        texts = TextsOfMenu([&] {
            if (menu == "output")
                tv.outputRightClicked(tile, at);
            else if (menu == "input audio")
                tv.inputRightClickedAudio(tile, at);
            else
                tv.inputRightClickedKvm(tile, at);
        });
    }

    // Only items that show "2. " or "3. " are port entries. Each must show its name exactly as
    // typed, and QKeySequence::mnemonic must find no shortcut in the raw text. For example, the
    // raw text "2. R&&D" shows as "2. R&D" and has no mnemonic.
    int named = 0;
    for (const QString& text : texts) {
        const QString shown = Shown(text);
        if (!shown.contains(QLatin1String("2. ")) && !shown.contains(QLatin1String("3. ")))
            continue;
        ++named;
        QVERIFY2(shown.endsWith(QLatin1String("2. R&D")) || shown.endsWith(QLatin1String("3. &&")),
                 qPrintable(text));
        QVERIFY2(QKeySequence::mnemonic(text).isEmpty(), qPrintable(text));
    }
    // At least two such entries must appear, one for port 2 and one for port 3.
    QVERIFY2(named >= 2, qPrintable(texts.join(QLatin1Char('|'))));
}

QTEST_MAIN(TestMenuPortNames)
#include "test_menu_port_names.moc"
