// The line view: its panels and rows, the connection lines it draws from the
// model, the coalesced redraw, and the requests made from drops and menus.
#include <QApplication>
#include <QCheckBox>
#include <QDrag>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QWidgetAction>
#include <QtTest>

#include <functional>
#include <memory>

#include "model/virtualswitch.h"
#include "tests/common/connection_pictures.h"
#include "views/connectionarea.h"
#include "views/lineview.h"
#include "views/viewicon.h"
#include "views/viewtype.h"
#include "views/volume.h"
#include "tests/common/view_client.h"

namespace {

// Capabilities as letters: K KVM, A audio, i input volume, m input mute,
// o output volume, u output mute.
void Configure(VirtualSwitch& vs, int outputs, int inputs, const QString& caps)
{
    // Marks the unit valid, turns each capability on only when its letter is present and sets the
    // size last. Letter order does not matter, and "" leaves every capability off. For example,
    // "KAi" enables KVM, audio and input volume, and leaves muting and output volume off.
    vs.SetValid(true);
    vs.SetSupportsKVMSwitching(caps.contains('K'));
    vs.SetSupportsAudioSwitching(caps.contains('A'));
    vs.SetSupportsInputVolumeControl(caps.contains('i'));
    vs.SetSupportsInputMuting(caps.contains('m'));
    vs.SetSupportsOutputVolumeControl(caps.contains('o'));
    vs.SetSupportsOutputMuting(caps.contains('u'));
    vs.SetSize(outputs, inputs);
}

// "o,i,K" items: output o on input i for KVM (K) or audio (A).
void Connect(VirtualSwitch& vs, const QStringList& connections)
{
    // Each item is split on commas. The third field "A" selects audio and any other text selects
    // KVM, so "2,3,K" becomes SetConnection(2, 3, Kvm). A refused connection fails the QVERIFY and
    // ends this helper early, and the failure is recorded for the running test.
    for (const QString& c : connections) {
        const QStringList f = c.split(',');
        QVERIFY(vs.SetConnection(f[0].toInt(), f[1].toInt(), f[2] == "A" ? CT::Audio : CT::Kvm));
    }
}

// Only direct children are returned, in child order. The mode checks rely on that order to tell
// whether the picture tile comes before or after the numbered name.
QList<ViewIcon*> TilesOf(const QWidget* row)
{
    return row->findChildren<ViewIcon*>(QString(), Qt::FindDirectChildrenOnly);
}

// Every request the view sends, in order, as text.
class RequestLog : public QObject {
public:
    // Each request signal of the view gets its own lambda that appends one line, so the entries
    // keep the order of emission. Connection types print as "A" for audio and "K" for anything
    // else. Booleans print as 1 or 0, for example "mute 1,2,1".
    explicit RequestLog(LineView* view)
    {
        auto type = [](CT t) { return t == CT::Audio ? "A" : "K"; };
        connect(view, &CommonView::doConnection, this, [this, type](int o, int i, CT t) {
            entries << QStringLiteral("conn %1,%2,%3").arg(o).arg(i).arg(type(t));
        });
        connect(view, &CommonView::doConnectionToAll, this, [this, type](int i, CT t) {
            entries << QStringLiteral("all %1,%2").arg(i).arg(type(t));
        });
        connect(view, &CommonView::pleaseRenameInput, this,
                [this](int n) { entries << QStringLiteral("renameIn %1").arg(n); });
        connect(view, &CommonView::pleaseRenameOutput, this,
                [this](int n) { entries << QStringLiteral("renameOut %1").arg(n); });
        connect(view, &CommonView::viewVolumeChanged, this, [this](int v, int p, bool out) {
            entries << QStringLiteral("volume %1,%2,%3").arg(v).arg(p).arg(out);
        });
        connect(view, &CommonView::viewMuteChanged, this, [this](bool m, int p, bool out) {
            entries << QStringLiteral("mute %1,%2,%3").arg(m).arg(p).arg(out);
        });
    }
    // Appended to only by the lambdas above; tests compare it whole against the expected list.
    QStringList entries;
};

// Calls `step` every few milliseconds, also inside nested event loops, until
// it answers true. Menus and boxes block the code that opens them, so the
// test meets them from here.
class Poller {
public:
    // The timer fires every 5 ms in whichever event loop is running, including the ones
    // QMenu::exec and QMessageBox::exec start. A poller set up before a blocking call can
    // therefore act while that call waits. The lambda captures this, so the poller must stay alive
    // until its step has answered true.
    explicit Poller(std::function<bool()> step) : m_step(std::move(step))
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_step())
                m_timer.stop();
        });
        m_timer.start();
    }
    // True only once the step has answered true, because the constructor always starts the timer.
    bool done() const { return !m_timer.isActive(); }

private:
    std::function<bool()> m_step;
    QTimer m_timer;
};

// Yields null both when no popup is open and when the open popup is not a QMenu.
QMenu* OpenPopup()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Follows the texts one level per entry, descending into the submenu of each match. If two actions
// share a text, the last one wins. Null comes back when a text is not found or when a non-final
// step has no submenu. For example, {"Connect Ports -> Audio", "Connect Input To All Outputs"}
// returns the first entry of that submenu.
QAction* FindAction(QMenu* menu, const QStringList& path)
{
    QAction* found = nullptr;
    for (const QString& text : path) {
        // Reached after a previous step matched an action that has no submenu.
        if (!menu)
            return nullptr;
        found = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->text() == text)
                found = a;
        }
        if (!found)
            return nullptr;
        menu = found->menu();
    }
    return found;
}

// Which of the connection pictures an item shows, told by its pixels.
QString IconName(const QIcon& icon)
{
    // An unrecognised icon yields an empty name, so plain entries such as "Rename" print bare.
    // Recognised ones gain a suffix like " [kvm]".
    const QString name = connectionpictures::PictureName(icon);
    return name.isEmpty() ? name : QStringLiteral(" [%1]").arg(name);
}

// The menu tree as lines, submenus indented by two blanks.
QStringList DumpMenu(const QMenu* menu, const QString& indent = QString())
{
    // Separators print as "---" and embedded controls as "<volume>" or "<widget>". Every other
    // action prints its text and picture name, followed by its submenu one level deeper. For
    // example, a separator inside a submenu prints as "  ---".
    QStringList lines;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            lines << indent + "---";
        } else if (auto* w = qobject_cast<QWidgetAction*>(a); w && w->defaultWidget()) {
            lines << indent + (qobject_cast<Volume*>(w->defaultWidget()) ? "<volume>" : "<widget>");
        } else {
            lines << indent + a->text() + IconName(a->icon());
            if (a->menu())
                lines << DumpMenu(a->menu(), indent + "  ");
        }
    }
    return lines;
}

// Dumps the next popup menu into `seen`, then triggers its first item.
std::unique_ptr<Poller> TakeFirstItem(QStringList* seen)
{
    // The caller must hold the returned poller until the popup has appeared. Triggering happens
    // before closing so the chosen request is sent while the menu still exists.
    return std::make_unique<Poller>([seen] {
        QMenu* menu = OpenPopup();
        if (!menu)
            return false;
        *seen = DumpMenu(menu);
        menu->actions().first()->trigger();
        menu->close();
        return true;
    });
}

// Opens a tile's context menu, hands the open menu to `inspect`, then
// closes it. Returns once the menu's event loop has ended.
void RunContextMenu(LineView* view, bool input, int port,
                    const std::function<void(QMenu*)>& inspect)
{
    // Rows are indexed from zero, so port 3 maps to row 2, and the first tile of that row receives
    // the click.
    ViewIcon* tile = TilesOf((input ? view->inputRows() : view->outputRows()).at(port - 1)).first();
    QPointer<LineView> guard(view);
    bool seen = false;
    // Installed before the click because the click handlers run the menu's own event loop and
    // return only after it closes. The menu is inspected from inside that loop.
    Poller poller([&] {
        QMenu* menu = OpenPopup();
        if (!menu)
            return false;
        seen = true;
        // Inspect may delete the menu, for example by deleting the view, so the close goes through
        // a guarded pointer.
        QPointer<QMenu> open(menu);
        inspect(menu);
        if (open)
            open->close();
        return true;
    });
    // A point just inside the tile's top-left corner, so the menu opens over the tile.
    const QPoint at = tile->mapToGlobal(QPoint(2, 2));
    if (input)
        view->inputRightClicked(tile, at);
    else
        view->outputRightClicked(tile, at);
    // Holds only if the menu opened and was handled before the right-click call returned.
    QVERIFY(seen);
}

// Row and edge of a line's end point: "I7" when it lies on the vertical
// centre of input row 7 at the given edge, "?" when on no row.
QString RowAt(const QList<QWidget*>& rows, const QString& kind, QPoint global, bool rightEdge)
{
    // Compares the point with the chosen edge of each row at its vertical centre. x may differ by
    // one pixel, but y must match exactly. A match on the seventh input row returns "I7".
    for (int k = 0; k < rows.size(); ++k) {
        const QRect r = rows[k]->rect();
        const QPoint edge = rows[k]->mapToGlobal(QPoint(rightEdge ? r.right() : r.left(), r.center().y()));
        if (qAbs(edge.x() - global.x()) <= 1 && edge.y() == global.y())
            return kind + QString::number(k + 1);
    }
    return QStringLiteral("?");
}

// Each line of both areas as "area:Iin-Oout:style:width:raised:colour",
// where raised is how far above the row centres it runs. The first area
// joins the right edge of an input row to the left edge of an output row,
// the second the other way round.
QStringList DescribeLines(const LineView& view)
{
    QStringList out;
    // The second area is null when the view has only two panels and is skipped. In the first area
    // a line starts at an input row's right edge and ends at an output row's left edge. In the
    // second area the edges swap, hence the rightEdge arguments a == 0 and a == 1.
    const ConnectionArea* areas[] = {view.firstArea(), view.secondArea()};
    for (int a = 0; a < 2; ++a) {
        if (!areas[a])
            continue;
        for (const LineDef& line : areas[a]->lines()) {
            QString rows = "?";
            int raised = -1;
            // Each line is tried unshifted and shifted down by 5 and 6 pixels, and the last offset
            // that lands both ends on rows is kept. A dashed audio line drawn 5 pixels above the
            // centres reports raised 5. A line that never lands on rows keeps "?" and -1.
            for (int dy : {0, 5, 6}) {
                const QPoint s = areas[a]->mapToGlobal(line.start) + QPoint(0, dy);
                const QPoint e = areas[a]->mapToGlobal(line.end) + QPoint(0, dy);
                const QString in = RowAt(view.inputRows(), "I", s, a == 0);
                const QString o = RowAt(view.outputRows(), "O", e, a == 1);
                if (in != "?" && o != "?") {
                    rows = in + "-" + o;
                    raised = dy;
                }
            }
            // Pen styles other than solid and dash print as their enum number.
            const QString style = line.penStyle == Qt::SolidLine ? "solid"
                : line.penStyle == Qt::DashLine                 ? "dash"
                                                                : QString::number(line.penStyle);
            // arg(rows, style) fills %2 and %3 in one call. The following calls fill %4 to %6 in
            // order, and the colour prints as "#rrggbb".
            out << QStringLiteral("%1:%2:%3:%4:%5:%6")
                       .arg(a + 1)
                       .arg(rows, style)
                       .arg(line.width)
                       .arg(raised)
                       .arg(line.color.name());
        }
    }
    return out;
}

// The offscreen plugin reports every window feature it lacks.
QtMessageHandler previousHandler = nullptr;
// Drops only warnings that begin with this text and hands every other message to the handler that
// was installed before.
void QuietPlugin(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg && text.startsWith("This plugin does not support"))
        return;
    previousHandler(type, context, text);
}

} // namespace

// QtTest runs each private slot as a test. A slot ending in _data supplies the rows for the slot
// of the same name. init and cleanup run around every test function and every data row.
class TestLineView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void structure_data();
    void structure();
    void viewWithoutSwitch();
    void lines_data();
    void lines();
    void burstOfChangesRedrawsOnce();
    void nameChangesReachTheirRow();
    void rowsOutliveAResize();
    void drop_data();
    void drop();
    void dropPopup_data();
    void dropPopup();
    void dropPopupWaitsForTheDrag();
    void menuContents_data();
    void menuContents();
    void menuRequests_data();
    void menuRequests();
    void volumeControl_data();
    void volumeControl();
    void viewDeletedWhileOpen_data();
    void viewDeletedWhileOpen();
    void noInput_data();
    void noInput();
};

void TestLineView::initTestCase()
{
    // Installed once for the whole run, so every test keeps the previous handler for all other
    // messages.
    previousHandler = qInstallMessageHandler(QuietPlugin);
}

void TestLineView::init()
{
    // Runs before every test function and every data row.
    RegisterCTMetaType();
}

// Closing a popup can leave another one active, such as the menu under a closed submenu, so the
// loop repeats until none is left.
void TestLineView::cleanup()
{
    // A failed check must not leave a popup for the next test.
    while (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

void TestLineView::structure_data()
{
    // leftRows is how many input rows the left panel holds. layoutName is the object name expected
    // on the view's layout.
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<QStringList>("titles"); // left inputs, outputs, right inputs
    QTest::addColumn<int>("leftRows");
    QTest::addColumn<QString>("layoutName");

    const QString two = "main line view layout when there is 2 panels";
    const QString three = "main line view layout when there is 3 panels";
    // With eight inputs or fewer the view keeps two panels. With 9 inputs the left panel takes 4
    // and the right takes 5, and with 32 inputs each side takes 16. The 4x0 row shows that the
    // title prints "1-0" when there are no inputs.
    QTest::newRow("4x8") << 4 << 8 << QStringList{"IN/CPUS 1-8", "OUT/USERS"} << 8 << two;
    QTest::newRow("8x8") << 8 << 8 << QStringList{"IN/CPUS 1-8", "OUT/USERS"} << 8 << two;
    QTest::newRow("16x9") << 16 << 9 << QStringList{"IN/CPUS 1-4", "OUT/USERS", "IN/CPUS 5-9"} << 4
                          << three;
    QTest::newRow("32x32") << 32 << 32
                           << QStringList{"IN/CPUS 1-16", "OUT/USERS", "IN/CPUS 17-32"} << 16
                           << three;
    QTest::newRow("2x1") << 2 << 1 << QStringList{"IN/CPUS 1-1", "OUT/USERS"} << 1 << two;
    QTest::newRow("4x0") << 4 << 0 << QStringList{"IN/CPUS 1-0", "OUT/USERS"} << 0 << two;
}

void TestLineView::structure()
{
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    QFETCH(QStringList, titles);
    QFETCH(int, leftRows);
    QFETCH(QString, layoutName);

    VirtualSwitch vs;
    Configure(vs, outputs, inputs, "KA");
    LineView view(&vs);

    // These values belong to a view built on a valid switch; the null-switch test expects an empty
    // tooltip.
    QCOMPARE(view.toolTip(), QStringLiteral("Drag and drop ports to make connections."));
    QVERIFY(view.autoFillBackground());
    QCOMPARE(view.palette().color(QPalette::Window), QColor(227, 224, 217));
    QCOMPARE(view.layout()->objectName(), layoutName);

    // Panels and areas left to right, as the layout holds them.
    const bool three = titles.size() == 3;
    // The layout order is left input panel, first area, output panel and then, only with three
    // panels, second area and right input panel.
    QList<QWidget*> expected{view.leftInputPanel(), view.firstArea(), view.outputPanel()};
    if (three)
        expected << view.secondArea() << view.rightInputPanel();
    else
        QVERIFY(!view.secondArea() && !view.rightInputPanel());
    // An exact count, so the layout may hold no items beyond the panels and areas.
    QCOMPARE(view.layout()->count(), expected.size());
    for (int k = 0; k < expected.size(); ++k) {
        QVERIFY(expected[k]);
        QCOMPARE(view.layout()->itemAt(k)->widget(), expected[k]);
    }

    QList<QFrame*> panels{view.leftInputPanel(), view.outputPanel()};
    if (three)
        panels << view.rightInputPanel();
    for (int k = 0; k < panels.size(); ++k) {
        // Each panel must hold exactly one child named "title label" showing its title.
        const auto labels = panels[k]->findChildren<QLabel*>("title label");
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first()->text(), titles[k]);
    }

    // Row k holds port k+1; the left panel holds the first inputs, the
    // right one the rest. Input rows of the left panel end in the picture,
    // all other rows begin with it.
    const QList<int> numberedNameThenPicture{ViewIcon::ModeNumber | ViewIcon::ModeName,
                                             ViewIcon::ModePicture};
    const QList<int> pictureThenNumberedName{ViewIcon::ModePicture,
                                             ViewIcon::ModeNumber | ViewIcon::ModeName};
    // Lists the modes of a row's tiles in child order, for comparison against the two expected
    // orders.
    auto modes = [](const QWidget* row) {
        QList<int> m;
        for (const ViewIcon* t : TilesOf(row))
            m << t->mode();
        return m;
    };
    QCOMPARE(view.inputRows().size(), inputs);
    for (int k = 0; k < inputs; ++k) {
        const QWidget* row = view.inputRows()[k];
        // The port number appears twice in the name, for example "3. In/Cpu 3 Row".
        QCOMPARE(row->objectName(), QStringLiteral("%1. In/Cpu %1 Row").arg(k + 1));
        // For 16x9, zero-based rows 0 to 3 (inputs 1 to 4) belong to the left panel and rows 4 to
        // 8 to the right panel.
        const bool left = k < leftRows;
        QVERIFY((left ? view.leftInputPanel() : view.rightInputPanel())->isAncestorOf(row));
        QCOMPARE(modes(row), left ? numberedNameThenPicture : pictureThenNumberedName);
        // Every tile in the row must point at the model's port for the same number, not at a copy.
        for (const ViewIcon* t : TilesOf(row))
            QCOMPARE(t->port(), static_cast<Port*>(vs.GetInputPort(k + 1)));
    }
    QCOMPARE(view.outputRows().size(), outputs);
    for (int k = 0; k < outputs; ++k) {
        const QWidget* row = view.outputRows()[k];
        QCOMPARE(row->objectName(), QStringLiteral("%1. Out/User %1 Row").arg(k + 1));
        QVERIFY(view.outputPanel()->isAncestorOf(row));
        QCOMPARE(modes(row), pictureThenNumberedName);
        // Output rows fill their own background in a lighter colour than the view's (227, 224,
        // 217).
        QVERIFY(row->autoFillBackground());
        QCOMPARE(row->palette().color(QPalette::Window), QColor(237, 234, 227));
    }
}

void TestLineView::viewWithoutSwitch()
{
    // With no switch the view builds no children, and every entry point below must do nothing. The
    // 80 ms wait is longer than the 50 ms redraw delay, so any redraw that had been scheduled
    // would already have run.
    LineView view(nullptr);
    QVERIFY(view.toolTip().isEmpty());
    QVERIFY(!view.firstArea() && !view.secondArea() && !view.leftInputPanel());
    QVERIFY(view.findChildren<QWidget*>().isEmpty());
    view.setRequireUpdate();
    view.considerUpdating();
    view.recalculateAndRedraw();
    view.slotDNDConnection("Output 1", "Input 1");
    view.handleChangedInputPortName(1);
    QTest::qWait(80);
    QCOMPARE(view.redrawCount(), 0);
    QVERIFY(!QApplication::activePopupWidget());
}

void TestLineView::lines_data()
{
    // Expected lines use the DescribeLines format. onlyOutput keeps just the lines ending at that
    // output.
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<QString>("caps");
    QTest::addColumn<QStringList>("connections");
    QTest::addColumn<int>("onlyOutput"); // 0: every line
    QTest::addColumn<QStringList>("expected");

    // Sizing puts every output on input 1 for both types.
    QTest::newRow("kvm in both areas of three panels")
        << 2 << 9 << "K" << QStringList{"1,3,K", "2,7,K"} << 0
        << QStringList{"1:I3-O1:solid:2:0:#ff0000", "2:I7-O2:solid:2:0:#000000"};
    QTest::newRow("last input and last output")
        << 4 << 8 << "K" << QStringList{"4,8,K"} << 4 << QStringList{"1:I8-O4:solid:2:0:#00d200"};
    // No explicit connections, so output 9 stays on input 1 for both types. It shows one solid
    // line of width 2 and two dashed lines of width 1, raised 5 and 6. Outputs 1, 9 and 17 all
    // appear in #ff0000 in these rows.
    QTest::newRow("kvm and audio, output 9 red")
        << 9 << 4 << "KA" << QStringList{} << 9
        << QStringList{"1:I1-O9:solid:2:0:#ff0000", "1:I1-O9:dash:1:5:#ff0000",
                       "1:I1-O9:dash:1:6:#ff0000"};
    // The model accepts the "2,3,K" connection, but without KVM switching no solid line appears.
    QTest::newRow("audio only: dashed lines only")
        << 2 << 4 << "A" << QStringList{"1,2,A", "2,4,A", "2,3,K"} << 0
        << QStringList{"1:I2-O1:dash:1:5:#ff0000", "1:I2-O1:dash:1:6:#ff0000",
                       "1:I4-O2:dash:1:5:#000000", "1:I4-O2:dash:1:6:#000000"};
    QTest::newRow("no switching: no lines") << 2 << 4 << "" << QStringList{} << 0 << QStringList{};
    // With 32 inputs, 16 is the last left row, so its line lies in the first area. Input 17 opens
    // the right panel, which is why the next row expects area 2.
    QTest::newRow("32x32 split: input 16 left") << 32 << 32 << "K" << QStringList{"17,16,K"} << 17
                                               << QStringList{"1:I16-O17:solid:2:0:#ff0000"};
    QTest::newRow("32x32 last rows, kvm and audio apart")
        << 32 << 32 << "KA" << QStringList{"32,32,K", "32,17,A"} << 32
        << QStringList{"2:I32-O32:solid:2:0:#804000", "2:I17-O32:dash:1:5:#804000",
                       "2:I17-O32:dash:1:6:#804000"};
    QTest::newRow("one input") << 2 << 1 << "KA" << QStringList{} << 2
                               << QStringList{"1:I1-O2:solid:2:0:#000000", "1:I1-O2:dash:1:5:#000000",
                                              "1:I1-O2:dash:1:6:#000000"};
    QTest::newRow("no inputs") << 3 << 0 << "KA" << QStringList{} << 0 << QStringList{};
}

// The explicit redraw runs after the window is exposed, so the rows have their final geometry when
// the line ends are mapped to global coordinates.
void TestLineView::lines()
{
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    QFETCH(QString, caps);
    QFETCH(QStringList, connections);
    QFETCH(int, onlyOutput);
    QFETCH(QStringList, expected);

    VirtualSwitch vs;
    Configure(vs, outputs, inputs, caps);
    Connect(vs, connections);
    LineView view(&vs);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.recalculateAndRedraw();

    QStringList lines = DescribeLines(view);
    if (onlyOutput) {
        // The trailing colon keeps "-O1:" from also matching outputs 17 or 32.
        const QString suffix = QStringLiteral("-O%1:").arg(onlyOutput);
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](const QString& l) { return !l.contains(suffix); }),
                    lines.end());
    } else {
        // Only the unfiltered case checks the count first. Both cases compare the sorted lists,
        // because the test does not fix the order in which lines are drawn.
        QCOMPARE(lines.size(), expected.size());
    }
    lines.sort();
    expected.sort();
    QCOMPARE(lines, expected);
}

void TestLineView::burstOfChangesRedrawsOnce()
{
    VirtualSwitch vs;
    Configure(vs, 4, 8, "K");
    LineView view(&vs);
    // As the view window does on every model change.
    connect(&vs, &VirtualSwitch::MadeConnection, &view, &LineView::setRequireUpdate);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // A burst: each change follows the one before well within the redraw
    // delay (50 ms). A machine that holds the loop up longer than that
    // between two of them splits the burst in two; such a try is made again.
    int before = 0;
    qint64 longestGap = 0;
    QElapsedTimer sinceLast;
    // The first try always runs. Another try follows only while the previous one had a gap of 40
    // ms or more, up to five tries in total.
    for (int burst = 0; burst < 5 && (burst == 0 || longestGap >= 40); ++burst) {
        // Each try starts with no redraw pending and 120 ms of quiet, so redrawCount is stable
        // when it is read.
        QTRY_VERIFY(!view.needsRedraw());
        QTest::qWait(120);
        before = view.redrawCount();
        longestGap = 0;
        sinceLast.start();
        for (int k = 0; k < 20; ++k) {
            // k % 4 and k % 7 keep the connections within outputs 1 to 4 and inputs 2 to 8.
            vs.SetConnection(1 + k % 4, 2 + k % 7, CT::Kvm);
            longestGap = qMax(longestGap, sinceLast.restart());
            QCoreApplication::processEvents();
        }
        // The last change puts output 3 on input 5, which is the line checked once the single
        // redraw has run.
        vs.SetConnection(3, 5, CT::Kvm);
        longestGap = qMax(longestGap, sinceLast.restart());
    }
    QVERIFY2(longestGap < 40, qPrintable(QString("changes %1 ms apart").arg(longestGap)));
    // No redraw has happened yet straight after the burst; the delayed one follows.
    QCOMPARE(view.redrawCount(), before);
    QTRY_COMPARE(view.redrawCount(), before + 1);
    // Coarse timers may fire up to 5% early.
    QVERIFY2(sinceLast.elapsed() >= 47, qPrintable(QString::number(sinceLast.elapsed())));
    QVERIFY(DescribeLines(view).contains("1:I5-O3:solid:2:0:#0000ff"));
    QTest::qWait(120);
    // After a further 120 ms there is still only one redraw, so the burst caused exactly one.
    QCOMPARE(view.redrawCount(), before + 1);
}

void TestLineView::nameChangesReachTheirRow()
{
    VirtualSwitch vs;
    Configure(vs, 4, 8, "KA");
    LineView view(&vs);
    // Joins the label texts of all tiles in a row. For input rows the name comes first and the
    // picture tile follows.
    auto rowText = [](const QWidget* row) {
        QString text;
        for (const ViewIcon* t : TilesOf(row))
            text += t->label()->text();
        return text;
    };
    QStringList before;
    for (const QWidget* row : view.inputRows() + view.outputRows())
        before << rowText(row);

    // Numbers without a row change nothing.
    for (int n : {0, -1, 9})
        view.handleChangedInputPortName(n);
    for (int n : {0, 5})
        view.handleChangedOutputPortName(n);
    QStringList after;
    for (const QWidget* row : view.inputRows() + view.outputRows())
        after << rowText(row);
    QCOMPARE(after, before);

    // The handlers are not called here, so the rows must pick up the model's own rename.
    QVERIFY(vs.SetInputPortName(3, "Server"));
    QVERIFY(vs.SetInputPortName(8, "Last"));
    QVERIFY(vs.SetOutputPortName(4, "Desk"));
    QVERIFY(rowText(view.inputRows()[2]).startsWith("3. Server"));
    QVERIFY(rowText(view.inputRows()[7]).startsWith("8. Last"));
    // contains rather than startsWith, because output rows begin with the picture tile.
    QVERIFY(rowText(view.outputRows()[3]).contains("4. Desk"));
    QCOMPARE(rowText(view.inputRows()[1]), before[1]);
    // Output rows follow the 8 input rows in before, so output 3 sits at index 8 + 2.
    QCOMPARE(rowText(view.outputRows()[2]), before[8 + 2]);
}

// The rows stay as built when the unit changes size, but the ports they
// showed are freed: tiles must follow the switch's new ports.
void TestLineView::rowsOutliveAResize()
{
    VirtualSwitch vs;
    Configure(vs, 4, 8, "KA");
    LineView view(&vs);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // As a new description does: the unit comes back valid with new ports.
    vs.SetSize(2, 3);
    vs.SetValid(true);
    vs.EnableSupportsKVMSwitching();
    // The rows are not rebuilt: all 8 input rows remain even though the unit now has 3 inputs.
    QCOMPARE(view.inputRows().size(), 8);
    for (int k = 0; k < 8; ++k) {
        // Each tile must hold whatever GetInputPort returns for its number after the resize,
        // including for rows past the new size.
        for (const ViewIcon* t : TilesOf(view.inputRows()[k]))
            QCOMPARE(t->port(), static_cast<Port*>(vs.GetInputPort(k + 1)));
    }
    QVERIFY(vs.SetInputPortName(3, "Server"));
    QVERIFY(TilesOf(view.inputRows()[2]).first()->label()->text().startsWith("3. Server"));
    // Both numbers are valid for the old rows but lie past the new size.
    view.handleChangedInputPortName(7);
    view.handleChangedOutputPortName(4);
    view.recalculateAndRedraw();
    // Output 2 is on input 1 after the resize and is drawn in #000000, as output 2 is in the lines
    // rows.
    QVERIFY(DescribeLines(view).contains("1:I1-O2:solid:2:0:#000000"));

    vs.RemoveAllPorts();
    // After all ports are removed, every tile must hold no port, and no lines remain.
    for (const QWidget* row : view.inputRows() + view.outputRows()) {
        for (const ViewIcon* t : TilesOf(row))
            QVERIFY(!t->port());
    }
    view.handleChangedOutputPortName(1);
    view.recalculateAndRedraw();
    QVERIFY(DescribeLines(view).isEmpty());
}

void TestLineView::drop_data()
{
    // dropped and target are the texts of the two tiles involved. Any order of "Output N" and
    // "Input N" yields the same request, while lower case, a missing number, a number out of range
    // and a repeated kind yield nothing.
    QTest::addColumn<QString>("caps");
    QTest::addColumn<QString>("dropped");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("expected");

    // A unit of 16 outputs and 8 inputs.
    QTest::newRow("output on input") << "K" << "Output 2" << "Input 3" << QStringList{"conn 2,3,K"};
    QTest::newRow("input on output") << "K" << "Input 3" << "Output 2" << QStringList{"conn 2,3,K"};
    QTest::newRow("two digits") << "K" << "Output 12" << "Input 8" << QStringList{"conn 12,8,K"};
    QTest::newRow("audio only") << "A" << "Output 2" << "Input 3" << QStringList{"conn 2,3,A"};
    QTest::newRow("no switching") << "" << "Output 2" << "Input 3" << QStringList{};
    QTest::newRow("same kind") << "K" << "Output 2" << "Output 3" << QStringList{};
    QTest::newRow("lower case") << "K" << "output 2" << "Input 3" << QStringList{};
    QTest::newRow("foreign text") << "K" << "hello" << "Input 3" << QStringList{};
    QTest::newRow("no number") << "K" << "Output" << "Input 3" << QStringList{};
    QTest::newRow("output above count") << "K" << "Output 17" << "Input 3" << QStringList{};
    QTest::newRow("input above count") << "K" << "Input 99" << "Output 2" << QStringList{};
    QTest::newRow("output 0") << "K" << "Output 0" << "Input 3" << QStringList{};
    QTest::newRow("input 0") << "A" << "Output 2" << "Input 0" << QStringList{};
    QTest::newRow("empty") << "K" << "" << "" << QStringList{};
}

void TestLineView::drop()
{
    QFETCH(QString, caps);
    QFETCH(QString, dropped);
    QFETCH(QString, target);
    QFETCH(QStringList, expected);

    VirtualSwitch vs;
    Configure(vs, 16, 8, caps);
    LineView view(&vs);
    RequestLog log(&view);
    // Clears the redraw flag so that needsRedraw afterwards reflects only this drop.
    view.setRedrawDue(false);
    // The slot takes byte strings, hence the Latin-1 conversion.
    view.slotDNDConnection(dropped.toLatin1().constData(), target.toLatin1().constData());
    QCOMPARE(log.entries, expected);
    // A request marks the view for redraw; the model is left alone.
    QCOMPARE(view.needsRedraw(), !expected.isEmpty());
    // Output 2 stays on input 1 for KVM as the sizing placed it: the drop only sends a request.
    QCOMPARE(vs.GetConnectedInputNumber(2, CT::Kvm), 1);
    // With a single switching type the request goes out directly and no popup follows, even after
    // the wait.
    QTest::qWait(30);
    QVERIFY(!QApplication::activePopupWidget());
    QCOMPARE(log.entries, expected);
}

void TestLineView::dropPopup_data()
{
    // entries is the popup as DumpMenu prints it. firstEntrySends is what triggering its first
    // item sends.
    QTest::addColumn<QStringList>("connections");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QStringList>("firstEntrySends");

    QTest::newRow("not connected")
        << QStringList{}
        << QStringList{"Connect Ports -> Kvm/Video and Audio [both]", "Connect Ports -> Kvm/Video [kvm]",
                       "Connect Ports -> Audio [audio]"}
        << QStringList{"conn 2,3,K", "conn 2,3,A"};
    QTest::newRow("audio connected") << QStringList{"2,3,A"}
                                     << QStringList{"Connect Kvm/Video Too [both]"}
                                     << QStringList{"conn 2,3,K"};
    QTest::newRow("kvm connected") << QStringList{"2,3,K"} << QStringList{"Connect Audio Too [both]"}
                                   << QStringList{"conn 2,3,A"};
    // When both types are already connected, no popup appears at all.
    QTest::newRow("both connected") << QStringList{"2,3,K", "2,3,A"} << QStringList{}
                                    << QStringList{};
}

void TestLineView::dropPopup()
{
    QFETCH(QStringList, connections);
    QFETCH(QStringList, entries);
    QFETCH(QStringList, firstEntrySends);

    VirtualSwitch vs;
    Configure(vs, 4, 8, "KA");
    Connect(vs, connections);
    LineView view(&vs);
    view.show();
    RequestLog log(&view);

    QStringList seen;
    // Created before the drop so it is already watching when the deferred popup opens.
    const auto poller = TakeFirstItem(&seen);
    view.slotDNDConnection("Input 3", "Output 2");
    // The popup waits until the drop handler (and the drag) is over.
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(log.entries.isEmpty());
    // The numbers are recorded at once, output first, even though the input was named first in the
    // drop.
    QCOMPARE(view.droppedOutput(), 2);
    QCOMPARE(view.droppedInput(), 3);

    if (entries.isEmpty()) {
        // No popup is expected here, so after the wait the poller must still be looking.
        QTest::qWait(60);
        QVERIFY(!poller->done());
    } else {
        QTRY_VERIFY(poller->done());
    }
    QCOMPARE(seen, entries);
    QCOMPARE(log.entries, firstEntrySends);
}

namespace {

// A drag loop the test runs itself: it drops the dragged text on a tile,
// then keeps the loop going for a while, as Qt's drag loop does after a
// drop until it returns.
class DropDriver : public ViewIconDragDriver {
public:
    // Must be set before exec runs; exec dereferences it without a check.
    ViewIcon* target = nullptr;
    Qt::DropAction exec(QDrag* drag) override
    {
        // Both events target the tile's centre, an enter and then a drop, as a real drag would
        // deliver them.
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, drag->mimeData(), Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        QDropEvent drop(at, Qt::CopyAction, drag->mimeData(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &drop);
        QElapsedTimer t;
        t.start();
        // The 60 ms of event processing in 5 ms slices stands for the time a real drag loop keeps
        // running after the drop.
        while (t.elapsed() < 60)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Qt frees the drag it ran.
        drag->deleteLater();
        return Qt::CopyAction;
    }
    void cancel() override {}
};

} // namespace

void TestLineView::dropPopupWaitsForTheDrag()
{
    VirtualSwitch vs;
    Configure(vs, 4, 8, "KA");
    LineView view(&vs);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    RequestLog log(&view);

    DropDriver driver;
    driver.target = TilesOf(view.inputRows()[2]).first();
    // From here on, a drag started from a tile runs exec above instead of a real drag.
    ViewIcon::setDragDriver(&driver);
    QStringList seen;
    bool openedDuringDrag = false;
    Poller poller([&] {
        QMenu* menu = OpenPopup();
        if (!menu)
            return false;
        // Records whether the drag loop was still running when the popup appeared, which must be
        // false.
        openedDuringDrag = ViewIcon::dragRunning();
        seen = DumpMenu(menu);
        // The second entry of the three-entry popup is the KVM-only connection, hence "conn
        // 2,3,K".
        menu->actions().at(1)->trigger();
        menu->close();
        return true;
    });
    // Dragging output 2's tile starts the drag loop above.
    ViewIcon* source = TilesOf(view.outputRows()[1]).first();
    // A move with the left button held on output 2's tile starts the drag. sendEvent returns only
    // after the driver's exec has finished.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), source->mapToGlobal(QPointF(3, 3)),
                     Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(source, &move);
    // Reset right away so that no later test uses this driver.
    ViewIcon::setDragDriver(nullptr);

    QTRY_VERIFY(poller.done());
    QVERIFY(!openedDuringDrag);
    QCOMPARE(seen.size(), 3);
    QCOMPARE(log.entries, QStringList{"conn 2,3,K"});
}

void TestLineView::menuContents_data()
{
    QTest::addColumn<QString>("caps");
    QTest::addColumn<bool>("input");
    QTest::addColumn<QStringList>("expected");

    // Three outputs and two inputs; output 1 is on input 2 for KVM, output
    // 2 for KVM and audio, output 3 on input 1 for both. Menus of input 2
    // and of output 1.
    const QStringList inputBoth{
        "Connect Ports -> Kvm/Video and Audio [both]",
        "  Connect Input To All Outputs [allboth]",
        "  ---",
        "  1. Out/User 1 [both]",
        "  3. Out/User 3 [both]",
        "Connect Ports -> Kvm/Video [kvm]",
        "  Connect Input To All Outputs [allkvm]",
        "  ---",
        "  3. Out/User 3 [kvm]",
        "Connect Ports -> Audio [audio]",
        "  Connect Input To All Outputs [allaudio]",
        "  ---",
        "  1. Out/User 1 [audio]",
        "  3. Out/User 3 [audio]",
        "---"};
    // In these rows the volume entry appears only when audio switching and the menu's own side's
    // volume or mute letter are both present.
    const QStringList volume{"Adjust Volume Settings [audio]", "  <volume>"};
    QTest::newRow("input, kvm and audio, volume") << "KAi" << true << inputBoth + volume + QStringList{"Rename"};
    QTest::newRow("input, kvm and audio, mute") << "KAm" << true << inputBoth + volume + QStringList{"Rename"};
    QTest::newRow("input, kvm and audio, output volume only")
        << "KAou" << true << inputBoth + QStringList{"Rename"};
    QTest::newRow("input, kvm only") << "Kim" << true
                                     << QStringList{"Connect Ports... [kvm]",
                                                    "  Connect Input To All Outputs [allkvm]",
                                                    "  ---",
                                                    "  3. Out/User 3 [kvm]",
                                                    "---",
                                                    "Rename"};
    QTest::newRow("input, audio only") << "Ai" << true
                                       << QStringList{"Connect Ports... [audio]",
                                                      "  Connect Input To All Outputs [both]",
                                                      "  ---",
                                                      "  1. Out/User 1 [allaudio]",
                                                      "  3. Out/User 3 [allaudio]",
                                                      "---"} + volume + QStringList{"Rename"};
    QTest::newRow("input, no switching") << "imou" << true << QStringList{"Rename"};

    // Output 1 is on input 2 for KVM and, from the sizing, on input 1 for audio. So KVM offers
    // input 1, audio offers input 2, and both offers inputs 1 and 2.
    const QStringList outputBoth{"Connect Ports -> Kvm/Video and Audio [both]",
                                 "  1. In/Cpu 1 [both]",
                                 "  2. In/Cpu 2 [both]",
                                 "Connect Ports -> Kvm/Video [kvm]",
                                 "  1. In/Cpu 1 [kvm]",
                                 "Connect Ports -> Audio [audio]",
                                 "  2. In/Cpu 2 [audio]",
                                 "---"};
    QTest::newRow("output, kvm and audio, mute") << "KAu" << false << outputBoth + volume + QStringList{"Rename"};
    QTest::newRow("output, kvm and audio, input volume only")
        << "KAim" << false << outputBoth + QStringList{"Rename"};
    QTest::newRow("output, kvm only") << "Kou" << false
                                      << QStringList{"Connect Ports... [kvm]", "  1. In/Cpu 1 [kvm]",
                                                     "---", "Rename"};
    QTest::newRow("output, audio only") << "Ao" << false
                                        << QStringList{"Connect Ports... [audio]",
                                                       "  2. In/Cpu 2 [audio]", "---"}
            + volume + QStringList{"Rename"};
    QTest::newRow("output, no switching") << "imou" << false << QStringList{"Rename"};
}

void TestLineView::menuContents()
{
    QFETCH(QString, caps);
    QFETCH(bool, input);
    QFETCH(QStringList, expected);

    VirtualSwitch vs;
    Configure(vs, 3, 2, caps);
    Connect(vs, {"1,2,K", "2,2,K", "2,2,A"});
    LineView view(&vs);
    view.show();
    RequestLog log(&view);
    QStringList seen;
    const int port = input ? 2 : 1;
    RunContextMenu(&view, input, port, [&](QMenu* menu) {
        // The two menus differ by object name.
        QCOMPARE(menu->objectName(), input ? "input context menu popup" : "output context menu popup");
        seen = DumpMenu(menu);
    });
    QCOMPARE(seen, expected);
    // The clicked port is recorded as soon as the menu opens, even though nothing is chosen.
    QCOMPARE(input ? view.clickedInput() : view.clickedOutput(), port);
    QVERIFY(log.entries.isEmpty());
    // The menu is freed once it has closed.
    QVERIFY(view.findChildren<QMenu*>().isEmpty());
}

void TestLineView::menuRequests_data()
{
    QTest::addColumn<QString>("caps");
    QTest::addColumn<bool>("input");
    QTest::addColumn<QStringList>("path");
    // An empty answer means no confirmation box is expected. Otherwise it is the exact text of the
    // button to press.
    QTest::addColumn<QString>("answer"); // the confirmation box's button
    QTest::addColumn<QStringList>("expected");

    // Three outputs and two inputs, all on input 1: menus of input 2 and
    // of output 3.
    const QString both = "Connect Ports -> Kvm/Video and Audio";
    const QString kvm = "Connect Ports -> Kvm/Video";
    const QString audio = "Connect Ports -> Audio";
    const QString all = "Connect Input To All Outputs";
    QTest::newRow("input: kvm") << "KA" << true << QStringList{kvm, "3. Out/User 3"} << ""
                                << QStringList{"conn 3,2,K"};
    QTest::newRow("input: audio") << "KA" << true << QStringList{audio, "1. Out/User 1"} << ""
                                  << QStringList{"conn 1,2,A"};
    QTest::newRow("input: both") << "KA" << true << QStringList{both, "2. Out/User 2"} << ""
                                 << QStringList{"conn 2,2,K", "conn 2,2,A"};
    QTest::newRow("input: all kvm") << "KA" << true << QStringList{kvm, all} << "&Yes"
                                    << QStringList{"all 2,K"};
    QTest::newRow("input: all audio") << "KA" << true << QStringList{audio, all} << "&Yes"
                                      << QStringList{"all 2,A"};
    // Choosing all outputs from the both submenu asks once and then sends both types.
    QTest::newRow("input: all both, one box") << "KA" << true << QStringList{both, all} << "&Yes"
                                              << QStringList{"all 2,K", "all 2,A"};
    QTest::newRow("input: all, no") << "KA" << true << QStringList{both, all} << "&No" << QStringList{};
    QTest::newRow("input: all, cancel") << "KA" << true << QStringList{kvm, all} << "Cancel"
                                        << QStringList{};
    QTest::newRow("input: rename") << "KA" << true << QStringList{"Rename"} << ""
                                   << QStringList{"renameIn 2"};
    QTest::newRow("input, kvm only") << "K" << true << QStringList{"Connect Ports...", "3. Out/User 3"}
                                     << "" << QStringList{"conn 3,2,K"};
    QTest::newRow("input, audio only: all") << "A" << true << QStringList{"Connect Ports...", all}
                                            << "&Yes" << QStringList{"all 2,A"};
    QTest::newRow("output: kvm") << "KA" << false << QStringList{kvm, "2. In/Cpu 2"} << ""
                                 << QStringList{"conn 3,2,K"};
    QTest::newRow("output: audio") << "KA" << false << QStringList{audio, "2. In/Cpu 2"} << ""
                                   << QStringList{"conn 3,2,A"};
    QTest::newRow("output: both") << "KA" << false << QStringList{both, "2. In/Cpu 2"} << ""
                                  << QStringList{"conn 3,2,K", "conn 3,2,A"};
    QTest::newRow("output: rename") << "KA" << false << QStringList{"Rename"} << ""
                                    << QStringList{"renameOut 3"};
    QTest::newRow("output, audio only") << "A" << false << QStringList{"Connect Ports...", "2. In/Cpu 2"}
                                        << "" << QStringList{"conn 3,2,A"};
}

void TestLineView::menuRequests()
{
    QFETCH(QString, caps);
    QFETCH(bool, input);
    QFETCH(QStringList, path);
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);

    VirtualSwitch vs;
    Configure(vs, 3, 2, caps);
    LineView view(&vs);
    view.show();
    RequestLog log(&view);

    int boxes = 0;
    // Never answers true, so it watches for the whole test. Clicking a button closes the box on
    // the first poll that sees it, so boxes counts the boxes shown.
    Poller answerer([&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return false;
        ++boxes;
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == answer)
                b->click();
        }
        return false;
    });
    // The context menu is opened on input 2 or on output 3.
    RunContextMenu(&view, input, input ? 2 : 3, [&](QMenu* menu) {
        QAction* action = FindAction(menu, path);
        QVERIFY(action);
        action->trigger();
    });
    QCOMPARE(log.entries, expected);
    // Exactly one box appears for connect-to-all entries, and none for the others.
    QCOMPARE(boxes, answer.isEmpty() ? 0 : 1);
}

void TestLineView::volumeControl_data()
{
    QTest::addColumn<QString>("caps");
    QTest::addColumn<bool>("input");
    QTest::addColumn<int>("port");
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("muted");
    // "slider N" sets the slider to N and "mute" clicks the mute box.
    QTest::addColumn<QString>("act"); // "slider N" or "mute"
    QTest::addColumn<QStringList>("expected");

    // The slider runs opposite to the volume, with value 99 - volume. So "slider 0" requests 99
    // and "slider 90" requests 9.
    QTest::newRow("input 4 to full volume") << "KAi" << true << 4 << 20 << false << "slider 0"
                                            << QStringList{"volume 99,4,0"};
    QTest::newRow("audio-only input") << "Ai" << true << 2 << 50 << false << "slider 90"
                                      << QStringList{"volume 9,2,0"};
    QTest::newRow("mute output 2") << "KAu" << false << 2 << 30 << false << "mute"
                                   << QStringList{"mute 1,2,1"};
    QTest::newRow("unmute output 3") << "Au" << false << 3 << 99 << true << "mute"
                                     << QStringList{"mute 0,3,1"};
}

void TestLineView::volumeControl()
{
    QFETCH(QString, caps);
    QFETCH(bool, input);
    QFETCH(int, port);
    QFETCH(int, volume);
    QFETCH(bool, muted);
    QFETCH(QString, act);
    QFETCH(QStringList, expected);

    VirtualSwitch vs;
    Configure(vs, 4, 4, caps);
    if (input) {
        // The model values are set before the view exists, so the control must read them when it
        // is built.
        vs.SetInputPortVolumeByNumber(port, volume);
        vs.SetInputPortMuteStateByNumber(port, muted);
    } else {
        vs.SetOutputPortVolumeByNumber(port, volume);
        vs.SetOutputPortMuteStateByNumber(port, muted);
    }
    LineView view(&vs);
    view.show();
    RequestLog log(&view);
    RunContextMenu(&view, input, port, [&](QMenu* menu) {
        QAction* entry = FindAction(menu, {"Adjust Volume Settings"});
        QVERIFY(entry && entry->menu());
        QMenu* sub = entry->menu();
        // The volume submenu must be at least 60 by 121 pixels.
        QVERIFY(sub->width() >= 60 && sub->height() >= 121);
        auto* item = qobject_cast<QWidgetAction*>(sub->actions().value(0));
        QVERIFY(item);
        auto* control = qobject_cast<Volume*>(item->defaultWidget());
        QVERIFY(control);
        // The control shows the port's values; setting them up sent nothing.
        QCOMPARE(control->slider()->value(), 99 - volume);
        QCOMPARE(control->muteBox()->isChecked(), muted);
        QVERIFY(log.entries.isEmpty());
        if (act == "mute")
            control->muteBox()->click();
        else
            control->slider()->setValue(act.section(' ', 1).toInt());
        // Re-emitted at once, while the menu is still open.
        QCOMPARE(log.entries, expected);
    });
    // Nothing more is sent when the menu closes.
    QCOMPARE(log.entries, expected);
}

void TestLineView::viewDeletedWhileOpen_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("input menu") << "input menu";
    QTest::newRow("output menu") << "output menu";
    QTest::newRow("volume control") << "volume control";
    QTest::newRow("connect-to-all box") << "box";
    QTest::newRow("between drop and popup") << "before popup";
    QTest::newRow("drop popup") << "drop popup";
}

// A 02 for the switch deletes its view window with the view and the
// switch, whatever the view has open at that moment.
void TestLineView::viewDeletedWhileOpen()
{
    QFETCH(QString, where);

    // The holder owns both the switch and the view, so deleting it removes both. The QPointers
    // then report whether each is gone.
    auto* holder = new QWidget;
    auto* vs = new VirtualSwitch(holder);
    Configure(*vs, 4, 8, "KAimou");
    auto* view = new LineView(vs, holder);
    (new QHBoxLayout(holder))->addWidget(view);
    holder->show();
    QVERIFY(QTest::qWaitForWindowExposed(holder));
    QPointer<LineView> alive(view);
    RequestLog log(view);
    QPointer<QWidget> holderAlive(holder);
    // Deletes through a QPointer, so a second call finds null and deletes nothing.
    auto removeView = [&] { delete holderAlive.data(); };

    // "before popup" deletes right after the drop returns and before the deferred popup opens, so
    // the poller never sees a menu. "drop popup" deletes from inside the popup's loop.
    if (where == "before popup" || where == "drop popup") {
        Poller poller([&] {
            if (!OpenPopup())
                return false;
            removeView();
            return true;
        });
        view->slotDNDConnection("Output 2", "Input 3");
        if (where == "before popup")
            removeView();
        QTest::qWait(60);
        QVERIFY(!OpenPopup());
        QCOMPARE(poller.done(), where == "drop popup");
    } else {
        // Only the connect-to-all path opens a box. This watcher deletes the view from inside that
        // box's loop.
        Poller boxWatch([&] {
            if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
                return false;
            removeView();
            return true;
        });
        // Every case except the output menu uses an input tile. Row 1 is port 2.
        const bool input = where != "output menu";
        ViewIcon* tile = TilesOf((input ? view->inputRows() : view->outputRows()).at(1)).first();
        Poller menuWatch([&] {
            QMenu* menu = OpenPopup();
            if (!menu)
                return false;
            if (where == "box") {
                FindAction(menu, {"Connect Ports -> Kvm/Video", "Connect Input To All Outputs"})->trigger();
            } else if (where == "volume control") {
                // Opens the volume submenu beside the menu, so the control is showing when the
                // view goes.
                QMenu* sub = FindAction(menu, {"Adjust Volume Settings"})->menu();
                sub->popup(menu->mapToGlobal(QPoint(menu->width(), 0)));
                removeView();
            } else {
                removeView();
            }
            return true;
        });
        if (input)
            view->inputRightClicked(tile, tile->mapToGlobal(QPoint(1, 1)));
        else
            view->outputRightClicked(tile, tile->mapToGlobal(QPoint(1, 1)));
        // The right-click returns only after the menu's loop has ended, so the watcher has run by
        // now.
        QVERIFY(menuWatch.done());
        QCOMPARE(boxWatch.done(), where == "box");
    }
    // The view and the holder must both be gone, no request may have been sent, and no popup may
    // be left open.
    QVERIFY(!alive);
    QVERIFY(!holderAlive);
    QVERIFY(log.entries.isEmpty());
    QVERIFY(!QApplication::activePopupWidget());
}

void TestLineView::noInput_data()
{
    QTest::addColumn<bool>("kvmNone");
    QTest::addColumn<bool>("audioNone");
    QTest::addColumn<QStringList>("dropPopup");
    QTest::addColumn<QStringList>("sent");
    // The exact messages the view window is expected to send for the KVM and the audio connection,
    // compared verbatim.
    const QString kvm = "10:(c1,s2,o2,i3):\r\n";
    const QString audio = "11:(c1,s2,o2,i3):\r\n";
    QTest::newRow("kvm") << true << false << QStringList{"Connect Kvm/Video Too [both]"} << QStringList{kvm};
    QTest::newRow("audio") << false << true << QStringList{"Connect Audio Too [both]"} << QStringList{audio};
    QTest::newRow("both") << true << true
                          << QStringList{"Connect Ports -> Kvm/Video and Audio [both]",
                                         "Connect Ports -> Kvm/Video [kvm]", "Connect Ports -> Audio [audio]"}
                          << QStringList{kvm, audio};
}

// The monitor puts output 2 (on input 3 for both types) on no input for
// one type or both: an open view drops that type's line of output 2, a
// view opened afterwards draws none from its first drawing, and the drop
// popup and the output menu treat the output as not on input 3 that way.
void TestLineView::noInput()
{
    QFETCH(bool, kvmNone);
    QFETCH(bool, audioNone);
    QFETCH(QStringList, dropPopup);
    QFETCH(QStringList, sent);
    using viewclient::Describe;
    // Output 2 gets 0 for each type the row marks as having no input, and keeps input 3 otherwise.
    const QString none = Describe({{2, kvmNone ? 0 : 3}}, {{2, audioNone ? 0 : 3}});
    const auto output2Lines = [](const LineView& view) {
        return DescribeLines(view).filter(QStringLiteral("-O2:"));
    };

    viewclient::ViewClient<LineView> open(LineViewType, Describe({{2, 3}}, {{2, 3}}));
    QVERIFY(open.view);
    QVERIFY(QTest::qWaitForWindowExposed(open.client));
    // Output 2 starts on input 3 with three lines: one solid and two dashed.
    QTRY_COMPARE(output2Lines(*open.view).size(), 3);
    const QStringList before = output2Lines(*open.view);
    QVERIFY(before.first().startsWith("1:I3-O2:solid:"));
    QStringList expected;
    // A solid line is KVM and a dashed line is audio. Only the lines of a type still connected are
    // kept.
    for (const QString& line : before) {
        if (!(line.contains(":solid:") ? kvmNone : audioNone))
            expected << line;
    }
    const QStringList others = DescribeLines(*open.view).filter(QRegularExpression("-O[134]:"));
    // Three lines each for outputs 1, 3 and 4; they must stay unchanged when output 2 changes.
    QCOMPARE(others.size(), 9);
    open.describe(none);
    QTRY_COMPARE(output2Lines(*open.view), expected);
    QCOMPARE(DescribeLines(*open.view).filter(QRegularExpression("-O[134]:")), others);

    viewclient::ViewClient<LineView> later(LineViewType, none);
    QVERIFY(later.view);
    QVERIFY(QTest::qWaitForWindowExposed(later.client));
    // Waits for the first drawing before the lines are read.
    QTRY_VERIFY(later.view->redrawCount() > 0);
    QCOMPARE(output2Lines(*later.view), expected);

    // Counts the messages the client sends to the switch once the popup entry is chosen.
    QSignalSpy requests(later.client.data(), &BaseSwitchView::SendMsgToSm);
    QStringList seen;
    const auto poller = TakeFirstItem(&seen);
    later.view->slotDNDConnection("Input 3", "Output 2");
    QTRY_VERIFY(poller->done());
    QCOMPARE(seen, dropPopup);
    // The first popup entry sends one message per type that was cleared, in the order listed in
    // sent.
    QTRY_COMPARE(requests.count(), sent.size());
    for (int k = 0; k < sent.size(); ++k)
        QCOMPARE(requests.at(k).at(0).toString(), sent.at(k));

    // Input 3 is offered for each type the output is no longer on it.
    QStringList offered;
    RunContextMenu(later.view, false, 2, [&](QMenu* menu) {
        // Looks for input 3 in each connect submenu of output 2's menu.
        for (const char* sub : {"Connect Ports -> Kvm/Video and Audio", "Connect Ports -> Kvm/Video",
                                "Connect Ports -> Audio"}) {
            if (FindAction(menu, {QString::fromLatin1(sub), QStringLiteral("3. In/Cpu 3")}))
                offered << QString::fromLatin1(sub);
        }
    });
    // Input 3 is always offered in the both submenu, and in each single-type submenu only for a
    // type the output has left.
    QStringList offers{"Connect Ports -> Kvm/Video and Audio"};
    if (kvmNone)
        offers << "Connect Ports -> Kvm/Video";
    if (audioNone)
        offers << "Connect Ports -> Audio";
    QCOMPARE(offered, offers);
}

// Creates the application object and runs every private slot of the test class in declaration
// order.
QTEST_MAIN(TestLineView)
#include "test_lineview.moc"
