// The table view on its own: the rows and headers it builds per capability,
// how it follows the model on its redraw tick, the menus behind its tiles
// and the requests they send.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

#include "model/msgbuilders.h"
#include "model/switchstate.h"
#include "model/switchstatetext.h"
#include "model/virtualswitch.h"
#include "tests/common/connection_pictures.h"
#include "tests/common/view_client.h"
#include "views/baseswitchview.h"
#include "views/commonview.h"
#include "views/tableview.h"
#include "views/viewicon.h"
#include "views/viewtype.h"

namespace {

// Builds a valid switch of the given size and capabilities. SetSize comes first because rebuilding
// the ports invalidates the switch and drops its capabilities, so validity and the two capability
// flags must be set afterwards. Input 1 is named "Server", which the menus list as "1. Server";
// with zero inputs there is no port to name.
std::unique_ptr<VirtualSwitch> makeSwitch(int outputs, int inputs, bool kvm, bool audio)
{
    auto s = std::make_unique<VirtualSwitch>();
    s->SetSize(outputs, inputs);
    s->SetValid(true);
    s->SetSupportsKVMSwitching(kvm);
    s->SetSupportsAudioSwitching(audio);
    if (inputs > 0)
        s->SetInputPortName(1, QStringLiteral("Server"));
    return s;
}

// One label text per tile, in the list's order; a blank tile gives an empty string, so blank rows
// show up as "" in the comparisons.
QStringList texts(const QList<ViewIcon*>& tiles)
{
    QStringList out;
    for (ViewIcon* tile : tiles)
        out << tile->label()->text();
    return out;
}

// The column headers, left to right: the labels that are not a tile's.
QList<QLabel*> headerLabels(const TableView& view)
{
    // Collects every QLabel under the view, at any depth, before filtering out the ones that
    // belong to tiles.
    QList<QLabel*> labels;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        // A tile's text sits in a label whose parent is the ViewIcon; every other label counts as
        // a column header.
        if (!qobject_cast<ViewIcon*>(label->parentWidget()))
            labels << label;
    }
    // findChildren order follows creation, not layout, so the headers are sorted by their x
    // position in the view's coordinates to read left to right.
    std::sort(labels.begin(), labels.end(), [&view](QLabel* a, QLabel* b) {
        return a->mapTo(&view, QPoint()).x() < b->mapTo(&view, QPoint()).x();
    });
    return labels;
}

// Maps the widget's origin into the view's coordinates, so tiles held in different parent layouts
// can be compared for alignment.
QRect geometryIn(const QWidget* view, const QWidget* w)
{
    return QRect(w->mapTo(view, QPoint()), w->size());
}

// Formats one doConnection emission as "output,input,type"; the arguments (3, 2, CT::Kvm) become
// "3,2,Kvm", and any type other than Kvm prints as "Audio".
QString requestText(const QList<QVariant>& args)
{
    return QStringLiteral("%1,%2,%3")
        .arg(args.at(0).toInt())
        .arg(args.at(1).toInt())
        .arg(args.at(2).value<CT>() == CT::Kvm ? "Kvm" : "Audio");
}

// One string per emission, in emission order, so a request for both types reads as two entries,
// Kvm first.
QStringList requests(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& args : spy)
        out << requestText(args);
    return out;
}

// Answers the popup menu that opens while `act` runs: reports what it shows,
// triggers one item and closes it.
struct MenuAnswer {
    // objectName of the menu that opened; it stays empty when no popup was found.
    QString name;
    // Texts of the menu's own actions, whether or not they lead to submenus.
    QStringList top;
    // objectName of the submenu that was read; it stays empty when the items came from the menu
    // itself.
    QString subName;
    // Texts of the list the pick is made from: the submenu when one was entered, else the menu
    // itself.
    QStringList items;
    // The connection pictures of the items and of the submenu's entry.
    QStringList itemIcons;
    QString subIcon;
    // Set only when a popup was active when the timer fired; tests compare it with whether a menu
    // was expected.
    bool opened = false;

    // via is the index of the top-level action whose submenu is read, and -1 reads the menu
    // itself; pick is 1-based, and 0 triggers nothing. The click in act opens the popup in its own
    // event loop, and the zero-interval timer fires inside that loop, while the menu is on screen.
    void run(int via, int pick, const std::function<void()>& act)
    {
        // A local timer, destroyed on return, so an answer never fires during a later test.
        QTimer answer;
        answer.setSingleShot(true);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            // No popup means act opened no menu; the fields keep their defaults and opened stays
            // false.
            if (!menu)
                return;
            opened = true;
            name = menu->objectName();
            for (QAction* a : menu->actions())
                top << a->text();
            QMenu* list = menu;
            // The index is checked and the action must carry a submenu; otherwise the items are
            // read from the menu itself.
            if (via >= 0 && via < menu->actions().size() && menu->actions().at(via)->menu()) {
                list = menu->actions().at(via)->menu();
                subName = list->objectName();
                // Picture of the submenu's entry in the menu above it, compared with the same
                // expected icon as the items.
                subIcon = connectionpictures::PictureName(menu->actions().at(via)->icon());
            }
            for (QAction* a : list->actions()) {
                items << a->text();
                itemIcons << connectionpictures::PictureName(a->icon());
            }
            // Out-of-range picks, 0 among them, trigger nothing, so a test can inspect a menu
            // without sending a request.
            if (pick >= 1 && pick <= list->actions().size())
                list->actions().at(pick - 1)->trigger();
            // Closing ends the popup's event loop, so the click in act returns.
            menu->close();
        });
        // Started before act, because act does not return until the popup closes.
        answer.start(0);
        act();
        // When act opened no menu, the timer has not fired yet; this gives it its turn, so opened
        // is settled before returning.
        QCoreApplication::processEvents();
    }
};

// Expected input item texts: "1. Server", then "n. In/Cpu n" up to inputs. inputs 3 gives "1.
// Server", "2. In/Cpu 2", "3. In/Cpu 3"; any count below 2 still yields the first item.
QStringList inputItems(int inputs, const QString& prefix = QString())
{
    QStringList out{prefix + QStringLiteral("1. Server")};
    for (int n = 2; n <= inputs; ++n)
        out << prefix + QStringLiteral("%1. In/Cpu %1").arg(n);
    return out;
}


} // namespace

class TestTableView : public QObject {
    Q_OBJECT

private slots:
    // Registers CT with the meta-type system, so the signal spies can store CT arguments and
    // requestText can read them back with value<CT>().
    void initTestCase() { RegisterCTMetaType(); }

    void structure_data();
    void structure();
    void followsModelOncePerTick();
    void menus_data();
    void menus();
    void rebuiltSwitchLeavesNoStalePorts();
    void clientRequestsAndFollows();
    void noInput_data();
    void noInput();
    void switchRemovedWhileMenuOpen();
    void viewDeletedByItsRequest();
    void withoutSwitch();
};

// Each row gives the switch's shape, the expected headers left to right, the point size of the
// input headers and the text that every input tile shows.
void TestTableView::structure_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<bool>("kvm");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QStringList>("headers");
    QTest::addColumn<int>("inputPointSize");
    QTest::addColumn<QString>("inputText");

    const QStringList both{"OUT/USERS", "IN/CPUS (KVM)", "IN/CPUS (Audio)"};
    // A single output and input use the singular header texts.
    QTest::newRow("1x1 kvm and audio") << 1 << 1 << true << true
                                       << QStringList{"USER", "CPUS (KVM)", "CPUS (Audio)"} << 10 << "1";
    QTest::newRow("4x8 kvm and audio") << 4 << 8 << true << true << both << 10 << "1";
    QTest::newRow("32x32 kvm and audio") << 32 << 32 << true << true << both << 10 << "1";
    QTest::newRow("4x8 kvm only") << 4 << 8 << true << false << QStringList{"OUT/USERS", "IN/CPUS"} << 12 << "1";
    QTest::newRow("4x8 audio only") << 4 << 8 << false << true << QStringList{"OUTPUTS", "INPUTS"} << 12 << "1";
    // Only the output header exists, so the input point size is never read and is given as 0.
    QTest::newRow("4x8 neither") << 4 << 8 << false << false << QStringList{"OUTPUTS"} << 0 << "";
    // Outputs without inputs are on no input: their tiles stay blank.
    QTest::newRow("3x0 kvm and audio") << 3 << 0 << true << true << both << 10 << "";
}

void TestTableView::structure()
{
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    QFETCH(bool, kvm);
    QFETCH(bool, audio);
    QFETCH(QStringList, headers);
    QFETCH(int, inputPointSize);
    QFETCH(QString, inputText);

    auto sw = makeSwitch(outputs, inputs, kvm, audio);
    TableView view(sw.get());
    view.show();
    // Waiting for exposure lets the layout settle, so the widths and positions read below are
    // final.
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QStringList numbers;
    for (int o = 1; o <= outputs; ++o)
        numbers << QString::number(o);
    QCOMPARE(texts(view.outputTiles()), numbers);
    // No connections are made, so every output reads input 1 and shows "1"; with no inputs the
    // tiles are blank.
    const QStringList rowInputs = QStringList(QList<QString>(outputs, inputText));
    QCOMPARE(texts(view.kvmTiles()), kvm ? rowInputs : QStringList());
    QCOMPARE(texts(view.audioTiles()), audio ? rowInputs : QStringList());

    const QList<QLabel*> labels = headerLabels(view);
    QStringList shown;
    for (QLabel* label : labels) {
        shown << label->text();
        // The leftmost header is the output column and is always 12 points; the others take the
        // row's size, 10 with both types and 12 with one.
        const int size = label == labels.first() ? 12 : inputPointSize;
        QCOMPARE(label->font().family(), QStringLiteral("Courier"));
        QVERIFY(label->font().bold());
        QCOMPARE(label->font().pointSize(), size);
        QCOMPARE(label->frameStyle(), int(QFrame::StyledPanel | QFrame::Raised));
        QCOMPARE(label->minimumWidth(), 170);
        // Each header must be wide enough for its text, even above its 170 minimum.
        QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
    }
    QCOMPARE(shown, headers);

    const QList<ViewIcon*> all = view.outputTiles() + view.kvmTiles() + view.audioTiles();
    for (ViewIcon* tile : all) {
        QCOMPARE(tile->width(), 30);
        QVERIFY(!tile->dragEnabled());
        QVERIFY(tile->label()->font().bold());
        QCOMPARE(tile->frameStyle(), int(QFrame::StyledPanel | QFrame::Raised));
    }

    // Each row reads left to right, level: the output, then its KVM input
    // above its audio input.
    for (int row = 0; row < outputs; ++row) {
        const QRect out = geometryIn(&view, view.outputTiles().at(row));
        QRect inputs;
        // A column is empty when its capability is off, and it is skipped.
        for (const QList<ViewIcon*>* column : {&view.kvmTiles(), &view.audioTiles()}) {
            if (column->isEmpty())
                continue;
            const QRect in = geometryIn(&view, column->at(row));
            QVERIFY(in.left() > out.right());
            inputs = inputs.united(in);
        }
        // The union stays invalid only when neither input column exists, as in the row with
        // neither type.
        if (inputs.isValid()) {
            // The input tiles together span exactly the output tile's height: with both types, the
            // KVM tile starts at the output's top and the audio tile ends at its bottom.
            QCOMPARE(inputs.top(), out.top());
            QCOMPARE(inputs.bottom(), out.bottom());
        }
        if (kvm && audio) {
            const QRect k = geometryIn(&view, view.kvmTiles().at(row));
            const QRect a = geometryIn(&view, view.audioTiles().at(row));
            QCOMPARE(a.left(), k.left());
            QVERIFY(a.top() > k.top());
        }
    }

    QCOMPARE(view.toolTip(), QStringLiteral("Click a number to change ports."));
    QCOMPARE(view.palette().color(QPalette::Window), QColor(227, 224, 217));
    // Found by objectName; the checks pin a repeating timer with a 50 ms period that runs from
    // construction.
    QTimer* timer = view.findChild<QTimer*>(QStringLiteral("tbv update timer"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    QVERIFY(!timer->isSingleShot());
    QCOMPARE(timer->interval(), 50);
}

void TestTableView::followsModelOncePerTick()
{
    auto sw = makeSwitch(4, 8, true, true);
    // Set before the view exists, so construction alone must show output 2 on input 3.
    sw->SetConnection(2, 3, CT::Kvm);
    TableView view(sw.get());
    QCOMPARE(texts(view.kvmTiles()), (QStringList{"1", "3", "1", "1"}));
    QCOMPARE(texts(view.audioTiles()), (QStringList{"1", "1", "1", "1"}));

    QSignalSpy tick(view.redrawTimer(), &QTimer::timeout);
    // One full tick first, so the changes below begin after a redraw has already run.
    QVERIFY(tick.wait());

    // A change the view was not told of stays unseen, tick after tick.
    sw->SetConnection(2, 5, CT::Kvm);
    sw->SetConnection(4, 8, CT::Audio);
    QVERIFY(tick.wait());
    QCOMPARE(texts(view.kvmTiles()), (QStringList{"1", "3", "1", "1"}));

    // Marked: nothing at once, everything on the next tick.
    view.setRequireUpdate();
    // Marking twice is no different from marking once.
    view.setRequireUpdate();
    // Marking redraws nothing synchronously; the change waits for the timer.
    QCOMPARE(texts(view.kvmTiles()), (QStringList{"1", "3", "1", "1"}));
    QVERIFY(tick.wait());
    QCOMPARE(texts(view.kvmTiles()), (QStringList{"1", "5", "1", "1"}));
    QCOMPARE(texts(view.audioTiles()), (QStringList{"1", "1", "1", "8"}));

    // The redraw cleared the mark.
    sw->SetConnection(1, 2, CT::Kvm);
    // After the redraw the mark is gone, so output 1 moving to input 2 stays unseen and its tile
    // still shows "1".
    QVERIFY(tick.wait());
    QCOMPARE(texts(view.kvmTiles()).first(), QStringLiteral("1"));
    QCOMPARE(texts(view.outputTiles()), (QStringList{"1", "2", "3", "4"}));
}

// tile names the column and row is 1-based. An empty menuName means no menu should open, via and
// pick drive MenuAnswer, icon is the picture expected on every item and on the submenu entry, and
// sent lists the doConnection requests.
void TestTableView::menus_data()
{
    QTest::addColumn<int>("inputs");
    QTest::addColumn<bool>("kvm");
    QTest::addColumn<bool>("audio");
    QTest::addColumn<QString>("tile");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("menuName");
    QTest::addColumn<QStringList>("top");
    QTest::addColumn<int>("via");
    QTest::addColumn<QString>("subName");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<int>("pick");
    QTest::addColumn<QStringList>("sent");

    // Kept as int because the button column is typed int; menus() casts it back to
    // Qt::MouseButton.
    const int R = Qt::RightButton;
    const int L = Qt::LeftButton;
    const QStringList outputTop{"Connect to Input -> Kvm/Video and Audio", "Connect to Input -> Kvm/Video",
                                "Connect to Input -> Audio"};
    const QString sub = QStringLiteral("input menu subpopup for ports - ");
    const QStringList six = inputItems(6);
    const QStringList none;

    // Picking input 2 under the both-types entry emits two requests for output 3, Kvm then Audio.
    QTest::newRow("output, both types") << 6 << true << true << "output" << 3 << R << "output popup menu"
                                        << outputTop << 0 << sub + "Kvm/Video and Audio" << six << "both" << 2
                                        << QStringList{"3,2,Kvm", "3,2,Audio"};
    QTest::newRow("output, kvm of both, left") << 6 << true << true << "output" << 1 << L << "output popup menu"
                                               << outputTop << 1 << sub + "Kvm/Video" << six << "kvm" << 4
                                               << QStringList{"1,4,Kvm"};
    QTest::newRow("output, audio of both") << 6 << true << true << "output" << 4 << R << "output popup menu"
                                           << outputTop << 2 << sub + "Audio" << six << "audio" << 6
                                           << QStringList{"4,6,Audio"};
    // With one capability the output menu lists the inputs directly, prefixed "Connect to ", and
    // has no submenu.
    QTest::newRow("output, kvm only, left") << 6 << true << false << "output" << 2 << L << "output popup menu"
                                            << inputItems(6, "Connect to ") << -1 << "" << inputItems(6, "Connect to ")
                                            << "kvm" << 5 << QStringList{"2,5,Kvm"};
    QTest::newRow("output, audio only") << 6 << false << true << "output" << 1 << R << "output popup menu"
                                        << inputItems(6, "Connect to ") << -1 << "" << inputItems(6, "Connect to ")
                                        << "audio" << 1 << QStringList{"1,1,Audio"};
    // An input tile of a two-type switch wraps its inputs in a single "Change Connection" submenu
    // for its own type.
    QTest::newRow("kvm input of both") << 6 << true << true << "kvm" << 2 << R << "input popup menu"
                                       << QStringList{"Change Connection -> Kvm/Video"} << 0 << "" << six << "kvm"
                                       << 4 << QStringList{"2,4,Kvm"};
    QTest::newRow("audio input of both, left") << 6 << true << true << "audio" << 4 << L << "input popup menu"
                                               << QStringList{"Change Connection -> Audio"} << 0 << "" << six
                                               << "audio" << 3 << QStringList{"4,3,Audio"};
    // With one capability the input menu lists the inputs directly, without a prefix.
    QTest::newRow("kvm input, kvm only, left") << 6 << true << false << "kvm" << 2 << L << "input popup menu" << six
                                               << -1 << "" << six << "kvm" << 4 << QStringList{"2,4,Kvm"};
    QTest::newRow("audio input, audio only") << 6 << false << true << "audio" << 3 << R << "input popup menu"
                                             << six << -1 << "" << six << "audio" << 2 << QStringList{"3,2,Audio"};
    // No menu at all: nothing to switch, nothing to offer, a blank tile.
    QTest::newRow("output, neither type") << 6 << false << false << "output" << 1 << R << "" << none << -1 << ""
                                          << none << "" << 0 << none;
    // With zero inputs every input tile is blank, and neither output nor input tiles open a menu.
    QTest::newRow("output, no inputs") << 0 << true << true << "output" << 2 << R << "" << none << -1 << "" << none
                                       << "" << 0 << none;
    QTest::newRow("blank kvm input, right") << 0 << true << true << "kvm" << 2 << R << "" << none << -1 << ""
                                            << none << "" << 0 << none;
    QTest::newRow("blank audio input, left") << 0 << true << true << "audio" << 1 << L << "" << none << -1 << ""
                                             << none << "" << 0 << none;
}

void TestTableView::menus()
{
    QFETCH(int, inputs);
    QFETCH(bool, kvm);
    QFETCH(bool, audio);
    QFETCH(QString, tile);
    QFETCH(int, row);
    QFETCH(int, button);
    QFETCH(QString, menuName);
    QFETCH(QStringList, top);
    QFETCH(int, via);
    QFETCH(QString, subName);
    QFETCH(QStringList, items);
    QFETCH(QString, icon);
    QFETCH(int, pick);
    QFETCH(QStringList, sent);

    auto sw = makeSwitch(4, inputs, kvm, audio);
    TableView view(sw.get());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Binds a reference to the view's own list for the chosen column.
    const QList<ViewIcon*>& column = tile == QLatin1String("output") ? view.outputTiles()
                                     : tile == QLatin1String("kvm")  ? view.kvmTiles()
                                                                     : view.audioTiles();
    ViewIcon* clicked = column.at(row - 1);
    // Requests are observed at the CommonView signal, before any message is built.
    QSignalSpy spy(&view, &CommonView::doConnection);

    MenuAnswer answer;
    answer.run(via, pick, [&] {
        QTest::mouseClick(clicked, Qt::MouseButton(button), {}, clicked->rect().center());
    });

    // A menu opened exactly when the row names one.
    QCOMPARE(answer.opened, !menuName.isEmpty());
    QCOMPARE(answer.name, menuName);
    QCOMPARE(answer.top, top);
    QCOMPARE(answer.subName, subName);
    QCOMPARE(answer.items, items);
    // Every listed item carries the row's picture: "both", "kvm" or "audio".
    for (const QString& picture : answer.itemIcons)
        QCOMPARE(picture, icon);
    // The submenu entry's picture is checked only when a submenu was entered.
    if (via >= 0)
        QCOMPARE(answer.subIcon, icon);
    QCOMPARE(requests(spy), sent);
    // The menu went when it closed.
    QVERIFY(view.findChildren<QMenu*>().isEmpty());
    // A request never touches the model.
    QCOMPARE(sw->GetConnectedInputNumber(row, CT::Kvm), inputs > 0 ? 1 : 0);
}

// Should the switch rebuild its ports under a view built for its old size,
// the tiles follow the new ports and rows it no longer has go blank and dead.
void TestTableView::rebuiltSwitchLeavesNoStalePorts()
{
    auto sw = makeSwitch(4, 4, true, true);
    TableView view(sw.get());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The switch shrinks to 2 outputs and 3 inputs, while the view still holds four rows of tiles.
    sw->SetSize(2, 3);
    // Rebuilding invalidates the switch, which drops its capabilities.
    sw->SetValid(true);
    sw->SetSupportsKVMSwitching(true);
    sw->SetSupportsAudioSwitching(true);
    // Without the mark the next tick would leave the old tiles untouched.
    view.setRequireUpdate();
    QSignalSpy tick(view.redrawTimer(), &QTimer::timeout);
    QVERIFY(tick.wait());
    // Rows 3 and 4 have no output left, so all their tiles go blank.
    QCOMPARE(texts(view.outputTiles()), (QStringList{"1", "2", "", ""}));
    QCOMPARE(texts(view.kvmTiles()), (QStringList{"1", "1", "", ""}));
    QCOMPARE(texts(view.audioTiles()), (QStringList{"1", "1", "", ""}));

    QSignalSpy spy(&view, &CommonView::doConnection);
    MenuAnswer answer;
    // A blank row's tile opens no menu, so no request can name a port that is gone.
    answer.run(-1, 0, [&] { QTest::mouseClick(view.outputTiles().at(3), Qt::RightButton); });
    QVERIFY(!answer.opened);
    // Row 2, the "Connect to Input -> Kvm/Video" submenu, item 3, which sends "2,3,Kvm".
    answer.run(1, 3, [&] { QTest::mouseClick(view.outputTiles().at(1), Qt::RightButton); });
    // Items come from the rebuilt ports, so input 1 has no "Server" name and only three inputs are
    // listed.
    QCOMPARE(answer.items, (QStringList{"1. In/Cpu 1", "2. In/Cpu 2", "3. In/Cpu 3"}));
    QCOMPARE(requests(spy), QStringList{"2,3,Kvm"});
}

namespace {

// Host that the client's messages are addressed to; each SendMsgToSm emission carries it as its
// second argument.
const QString local = viewclient::kHost;
using viewclient::Describe;

// Output 2 of the unit on input 3 for KVM.
struct Client : viewclient::ViewClient<TableView> {
    Client() : ViewClient(TableViewType, Describe({{2, 3}})) {}
};

} // namespace

// A choice in the table leaves as monitor requests of the view's host, COM
// port and unit; the table follows the monitor's next description within
// one tick.
void TestTableView::clientRequestsAndFollows()
{
    // Each Client builds its own client window and table from the description.
    Client c;
    QVERIFY(c.view);
    QVERIFY(QTest::qWaitForWindowExposed(c.client));
    QCOMPARE(texts(c.view->kvmTiles()), (QStringList{"1", "3", "1", "1"}));
    // Spies on the messages leaving the client, in contrast to the view-level doConnection spy in
    // menus().
    QSignalSpy sent(c.client.data(), &BaseSwitchView::SendMsgToSm);

    MenuAnswer answer;
    ViewIcon* output3 = c.view->outputTiles().at(2);
    // Both-types submenu, input 2, on output 3: two messages, the one prefixed 10 for KVM and the
    // one prefixed 11 for audio.
    answer.run(0, 2, [&] { QTest::mouseClick(output3, Qt::RightButton); });
    QCOMPARE(sent.count(), 2);
    QCOMPARE(sent.at(0), (QList<QVariant>{"10:(c1,s2,o3,i2):\r\n", local}));
    QCOMPARE(sent.at(1), (QList<QVariant>{"11:(c1,s2,o3,i2):\r\n", local}));

    QSignalSpy tick(c.view->redrawTimer(), &QTimer::timeout);
    // Sending alone changes nothing shown; output 3 still reads input 1 after a tick.
    QVERIFY(tick.wait());
    QCOMPARE(texts(c.view->kvmTiles()).at(2), QStringLiteral("1"));

    // The new description puts output 3 on input 2 for both types and keeps output 2 on input 3
    // for KVM.
    c.describe(Describe({{2, 3}, {3, 2}}, {{3, 2}}));
    QVERIFY(tick.wait());
    QCOMPARE(texts(c.view->kvmTiles()), (QStringList{"1", "3", "2", "1"}));
    QCOMPARE(texts(c.view->audioTiles()), (QStringList{"1", "1", "2", "1"}));

    answer = MenuAnswer();
    // Opening an input menu and picking nothing sends nothing, so the count stays at 2.
    answer.run(-1, 0, [&] { QTest::mouseClick(c.view->audioTiles().at(0), Qt::LeftButton); });
    QCOMPARE(answer.name, QStringLiteral("input popup menu"));
    QCOMPARE(sent.count(), 2);
}

// Which of the two types the monitor puts output 2 on no input for.
void TestTableView::noInput_data()
{
    QTest::addColumn<bool>("kvmNone");
    QTest::addColumn<bool>("audioNone");
    QTest::newRow("kvm") << true << false;
    QTest::newRow("audio") << false << true;
    QTest::newRow("both") << true << true;
}

// The monitor puts output 2 (on input 3 for both types) on no input: an
// open table empties that tile within a tick, a table opened afterwards
// shows it empty from the start, and the empty tile still offers the inputs
// for its row.
void TestTableView::noInput()
{
    QFETCH(bool, kvmNone);
    QFETCH(bool, audioNone);
    using viewclient::ViewClient;
    // Input 0 in a description means no input.
    const QString none = Describe({{2, kvmNone ? 0 : 3}}, {{2, audioNone ? 0 : 3}});
    const QStringList kvmShown{"1", kvmNone ? "" : "3", "1", "1"};
    const QStringList audioShown{"1", audioNone ? "" : "3", "1", "1"};

    ViewClient<TableView> open(TableViewType, Describe({{2, 3}}, {{2, 3}}));
    QVERIFY(open.view);
    QVERIFY(QTest::qWaitForWindowExposed(open.client));
    QCOMPARE(texts(open.view->kvmTiles()), (QStringList{"1", "3", "1", "1"}));
    open.describe(none);
    // QTRY because the open table only redraws on its timer tick.
    QTRY_COMPARE(texts(open.view->kvmTiles()), kvmShown);
    QTRY_COMPARE(texts(open.view->audioTiles()), audioShown);

    ViewClient<TableView> later(TableViewType, none);
    QVERIFY(later.view);
    // Checked before the window is exposed and before any tick, so the blank tiles come from
    // construction.
    QCOMPARE(texts(later.view->kvmTiles()), kvmShown);
    QCOMPARE(texts(later.view->audioTiles()), audioShown);
    QVERIFY(QTest::qWaitForWindowExposed(later.client));
    QSignalSpy tick(later.view->redrawTimer(), &QTimer::timeout);
    QVERIFY(tick.wait());
    QCOMPARE(texts(later.view->kvmTiles()), kvmShown);
    QCOMPARE(texts(later.view->audioTiles()), audioShown);

    QSignalSpy sent(later.client.data(), &BaseSwitchView::SendMsgToSm);
    // One entry per type: its blank tile, its expected submenu and the request that input 3 should
    // send.
    const struct {
        bool none;
        ViewIcon* tile;
        const char* menu;
        const char* request;
    } empties[] = {
        {kvmNone, later.view->kvmTiles().at(1), "Change Connection -> Kvm/Video", "10:(c1,s2,o2,i3):\r\n"},
        {audioNone, later.view->audioTiles().at(1), "Change Connection -> Audio", "11:(c1,s2,o2,i3):\r\n"},
    };
    for (const auto& empty : empties) {
        if (!empty.none)
            continue;
        sent.clear();
        MenuAnswer answer;
        // Enters the single "Change Connection" submenu and picks input 3.
        answer.run(0, 3, [&] { QTest::mouseClick(empty.tile, Qt::LeftButton); });
        QCOMPARE(answer.name, QStringLiteral("input popup menu"));
        QCOMPARE(answer.top, QStringList{empty.menu});
        // The blank tile still lists the unit's full set of inputs.
        QCOMPARE(answer.items.size(), 8);
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toString(), QString::fromLatin1(empty.request));
    }
}

// The monitor reports the switch removed while a menu of its table is
// open: the menu closes, the client and its view go, and nothing is sent.
void TestTableView::switchRemovedWhileMenuOpen()
{
    Client c;
    QVERIFY(c.view);
    QVERIFY(QTest::qWaitForWindowExposed(c.client));
    // Guarded, because the view is deleted during the test and the pointer must turn null rather
    // than dangle.
    QPointer<TableView> view = c.view;
    QSignalSpy sent(c.client.data(), &BaseSwitchView::SendMsgToSm);

    QPointer<QMenu> menu;
    QTimer removed;
    removed.setSingleShot(true);
    // Fires inside the menu's event loop: records the open popup, then hands the client the
    // removal message as if from the monitor.
    connect(&removed, &QTimer::timeout, [&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        c.client->RecvRemoteSmMsg(BuildMsg02(1, 2), local);
    });
    // Should the deletion wait for the menu, the menu is closed for it.
    QTimer rescue;
    rescue.setSingleShot(true);
    connect(&rescue, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    removed.start(0);
    rescue.start(3000);
    // Returns only once the popup has closed.
    QTest::mouseClick(view->kvmTiles().at(1), Qt::RightButton);

    // Still pending means the removal closed the menu, not the fallback timer.
    QVERIFY(rescue.isActive());
    QVERIFY(menu.isNull());
    // Out of sight at once, freed once the click's handler has returned.
    QVERIFY(c.client && !c.client->isVisible());
    // Deletion is deferred, so this waits for the event loop to free the view.
    QTRY_VERIFY(view.isNull());
    QVERIFY(c.client.isNull());
    QCOMPARE(sent.count(), 0);
}

// A receiver of a request may delete the view on the spot, as a failing
// monitor link once did: a request for both types stops after its first
// half and nothing touches the view afterwards.
void TestTableView::viewDeletedByItsRequest()
{
    Client c;
    QVERIFY(c.view);
    QVERIFY(QTest::qWaitForWindowExposed(c.client));
    QSignalSpy sent(c.client.data(), &BaseSwitchView::SendMsgToSm);
    // Connected after the spy, so the spy records the first message before the client is deleted.
    connect(c.client.data(), &BaseSwitchView::SendMsgToSm, c.client.data(),
            [&] { delete c.client.data(); });

    QTimer answer;
    answer.setSingleShot(true);
    connect(&answer, &QTimer::timeout, [&] {
        // Guarded, since triggering the action deletes the client, and the menu may go with it.
        QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // "Connect to Input -> Kvm/Video and Audio", input 2.
        menu->actions().at(0)->menu()->actions().at(1)->trigger();
        if (menu)
            menu->close();
    });
    answer.start(0);
    QTest::mouseClick(c.view->outputTiles().at(2), Qt::RightButton);

    QVERIFY(c.client.isNull());
    // Only the KVM half was sent; the audio half never left after the deletion.
    QCOMPARE(sent.count(), 1);
    QCOMPARE(sent.at(0).at(0).toString(), QStringLiteral("10:(c1,s2,o3,i2):\r\n"));
}

void TestTableView::withoutSwitch()
{
    // A table with no switch: each update call below must return without work, building no timer,
    // children or tiles.
    TableView view(nullptr);
    view.setRequireUpdate();
    view.considerUpdating();
    view.recalculateAndRedraw();
    QVERIFY(!view.redrawTimer());
    QVERIFY(view.findChildren<QObject*>().isEmpty());
    QVERIFY(view.outputTiles().isEmpty());
}

QTEST_MAIN(TestTableView)
#include "test_tableview.moc"
