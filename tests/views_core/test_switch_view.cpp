// The client of one viewed switch, its window and toolbar: captions,
// message filtering, request lines, dialogs, the port-name file, and views
// deleted while a dialog or a drag is open.
#include <QDrag>
#include <QFile>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QMenu>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "model/inoutports.h"
#include "model/namefile/file.h"
#include "model/virtualswitch.h"
#include "views/baseswitchview.h"
#include "views/commonview.h"
#include "views/lineview.h"
#include "views/matrixlayout.h"
#include "views/matrixview.h"
#include "views/tableview.h"
#include "views/viewicon.h"
#include "views/viewtoolbar.h"
#include "views/viewtype.h"
#include "views/viewwindow.h"
#include "viewfixture.h"

namespace {

// Host text of the local monitor: `open` uses it unless a host is given, and the captions test
// shows views on it as "Local" rather than by address.
const QString kLocal = QStringLiteral("127.0.0.1");

// A view as the main window keeps it: the widget of a workspace window,
// both deleted when closed; requests collected as they leave.
struct Opened {
    // A QPointer turns null once the view is deleted, so tests can wait for a close with
    // QTRY_VERIFY(!o.view) without touching freed memory.
    QPointer<BaseSwitchView> view;
    QPointer<QMdiSubWindow> frame;
    // Shared so the lambda connected in `open` and every copy of Opened append to and read the
    // same list; `o` is returned by value, and a captured reference to it would dangle.
    std::shared_ptr<QStringList> sent = std::make_shared<QStringList>();
};

// Builds the view as the main window does, puts it in a workspace window, and collects its
// outgoing request lines. With `describe` false no 01 is fed, so the view has no window yet; the
// filtering test relies on that.
Opened open(QMdiArea& area, int type, const UnitSpec& unit, bool describe = true,
            const QString& host = kLocal)
{
    Opened o;
    auto* view = new BaseSwitchView(type, host, unit.comport, unit.unit);
    // With WA_DeleteOnClose on both widgets, closing deletes them; cleanup's closeAllSubWindows
    // plus the DeferredDelete flush then frees every view a test left open.
    view->setAttribute(Qt::WA_DeleteOnClose);
    o.frame = area.addSubWindow(view);
    o.frame->setAttribute(Qt::WA_DeleteOnClose);
    o.view = view;
    // Copied out of `o` so the lambda owns its own reference to the list.
    auto sent = o.sent;
    // QCOMPARE inside a lambda fails the test but only returns from the lambda, so the line is
    // still not appended after a host mismatch.
    QObject::connect(view, &BaseSwitchView::SendMsgToSm, [sent, host](const QString& line, const QString& h) {
        QCOMPARE(h, host);
        sent->append(line);
    });
    if (describe)
        view->RecvRemoteSmMsg(Msg01(unit), host);
    return o;
}

// Returns empty both when config.dat is missing and when it is empty, so a byte comparison treats
// the two alike.
QByteArray fileBytes()
{
    QFile f(QStringLiteral("config.dat"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Matches the button's text exactly, mnemonic ampersand included ("&Yes"), and returns nullptr
// when no button has it.
QPushButton* buttonText(QWidget* box, const QString& text)
{
    for (QPushButton* b : box->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// A default unit resized to the given counts, with `spread` set; every size step in the resize
// tests is built this way, so the check compares like with like.
UnitSpec sized(int outputs, int inputs)
{
    UnitSpec u;
    u.outputs = outputs;
    u.inputs = inputs;
    u.spread = true;
    return u;
}

// Only direct children count, so tiles nested deeper in a row are not taken as that row's ports.
QList<Port*> tilePorts(const QWidget* row)
{
    QList<Port*> ports;
    for (ViewIcon* tile : row->findChildren<ViewIcon*>(QString(), Qt::FindDirectChildrenOnly))
        ports << tile->port();
    return ports;
}

// The view shows the unit at its size with its connections: the model, the
// port widgets of the view, and the view's window as big as the view
// window in it, held whole by the workspace window around it.
void checkShows(const Opened& o, const UnitSpec& u)
{
    // Queued work runs first, so a rebuild that a new description has scheduled is done before
    // anything is compared.
    RunQueuedWork();
    QCOMPARE(o.view->virtualSwitch()->NumberOfOutputs(), u.outputs);
    VirtualSwitch* model = o.view->virtualSwitch();
    QCOMPARE(model->NumberOfInputs(), u.inputs);
    // Each output's KVM and audio input must be the ones the spec gives it.
    for (int n = 1; n <= u.outputs; ++n) {
        QCOMPARE(model->GetConnectedInputNumber(n, CT::Kvm), KvmInputOf(u, n));
        QCOMPARE(model->GetConnectedInputNumber(n, CT::Audio), AudioInputOf(u, n));
    }
    ViewWindow* w = o.view->viewWindow();
    QCOMPARE(w->view()->virtualSwitch(), model);
    // The checks depend on the view type; an unknown type checks only the model and sizes below.
    if (auto* matrix = qobject_cast<MatrixView*>(w->view())) {
        const MatrixLayout* grid = matrix->matrixLayout();
        QCOMPARE(matrix->size(), grid->TotalRect(u.outputs, u.inputs).size());
        int r = 0, c = 0;
        // The centre of the last cell must hit that cell: for 8x16, row 8 and column 16.
        QVERIFY(matrix->hitCell(grid->CellRect(u.outputs, u.inputs).center(), r, c));
        QCOMPARE(QPoint(r, c), QPoint(u.outputs, u.inputs));
    } else if (auto* line = qobject_cast<LineView*>(w->view())) {
        QCOMPARE(line->outputRows().size(), u.outputs);
        QCOMPARE(line->inputRows().size(), u.inputs);
        // Every tile in output row n must exist and belong to output port n; a tile of another
        // port would make the count smaller than the row's size.
        for (int n = 1; n <= u.outputs; ++n)
            QVERIFY(!tilePorts(line->outputRows().at(n - 1)).contains(nullptr) &&
                    tilePorts(line->outputRows().at(n - 1)).count(model->GetOutputPort(n)) ==
                        tilePorts(line->outputRows().at(n - 1)).size());
        for (int n = 1; n <= u.inputs; ++n)
            QCOMPARE(tilePorts(line->inputRows().at(n - 1)).count(model->GetInputPort(n)),
                     tilePorts(line->inputRows().at(n - 1)).size());
    } else if (auto* table = qobject_cast<TableView*>(w->view())) {
        // A table has exactly one output, one KVM and one audio tile per output.
        QCOMPARE(table->outputTiles().size(), u.outputs);
        QCOMPARE(table->kvmTiles().size(), u.outputs);
        QCOMPARE(table->audioTiles().size(), u.outputs);
        for (int n = 1; n <= u.outputs; ++n) {
            QCOMPARE(table->outputTiles().at(n - 1)->port(), model->GetOutputPort(n));
            // QTRY_COMPARE lets the event loop run until the KVM tile shows the connected input
            // port.
            QTRY_COMPARE(table->kvmTiles().at(n - 1)->port(), model->GetConnectedInputPort(n, CT::Kvm));
            QCOMPARE(table->audioTiles().at(n - 1)->port(), model->GetConnectedInputPort(n, CT::Audio));
        }
    }
    // The view window has one fixed size, the view takes exactly that size, and the workspace
    // window fits it at its own size hint.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QCOMPARE(o.view->minimumSize(), w->minimumSize());
    QCOMPARE(o.view->maximumSize(), w->maximumSize());
    QCOMPARE(o.view->size(), w->size());
    QVERIFY(QRect(QPoint(), o.frame->size()).contains(o.view->geometry()));
    QCOMPARE(o.frame->size(), o.frame->sizeHint());
}

// The workspace made as big as the window in it needs: how big a view
// stands follows the fonts of the machine (a table view of 32 ports is
// taller than 1,600 pixels with some), and a scroll bar over part of it
// would cover what a picture check compares.
void fitWorkspace(QMdiArea& area, const QMdiSubWindow* frame)
{
    // A frame placed at a negative offset counts from 0, and the border is added for both sides.
    // Example: a 500x300 frame at (10,20) with frame width 1 needs at least 512x322; expandedTo
    // never shrinks the area.
    const QRect held = frame->geometry();
    const int border = 2 * area.frameWidth();
    area.resize(area.size().expandedTo(QSize(qMax(0, held.x()) + held.width() + border,
                                             qMax(0, held.y()) + held.height() + border)));
}

// The first popup menu or modal dialog that opens.
void WhenOpen(std::function<void(QWidget*)> during)
{
    // A popup is looked for first: menus are popups, not modal widgets, so activeModalWidget alone
    // would never find the menus in resizeWaitsForNestedLoop.
    WhenFound(
        [] {
            QWidget* popup = QApplication::activePopupWidget();
            return popup ? popup : QApplication::activeModalWidget();
        },
        std::move(during));
}

// Shared by followsNewSizes and unusableSizes so both run once per view type.
void addViewTypeRows()
{
    QTest::addColumn<int>("type");
    QTest::newRow("matrix") << int(MatrixViewType);
    QTest::newRow("line") << int(LineViewType);
    QTest::newRow("table") << int(TableViewType);
}

// The first item of a menu, or of its submenus, with that text.
QAction* itemFor(QMenu* menu, const QString& text)
{
    // Depth-first: a submenu is searched before the items after it, and an entry that opens a
    // submenu is never matched itself; nullptr when nothing matches.
    for (QAction* a : menu->actions()) {
        if (a->menu()) {
            if (QAction* found = itemFor(a->menu(), text))
                return found;
        } else if (a->text() == text) {
            return a;
        }
    }
    return nullptr;
}

// A drag driver that runs a nested event loop the way a drag does, calls `during` once from inside
// it, ends on cancel() or after 3 s, and always reports no drop.
class LoopDrag : public ViewIconDragDriver {
public:
    std::function<void()> during;
    QEventLoop* loop = nullptr;
    // Number of cancel() calls; deletedDuringDrag expects exactly one when the view goes during
    // the drag.
    int cancels = 0;
    Qt::DropAction exec(QDrag* drag) override
    {
        // Qt's drag loop on a real screen: events run until the drop or a
        // cancel; a safety timer ends a test that never cancels.
        QEventLoop l;
        // Set only while exec runs, so a cancel() outside a drag is counted but quits nothing.
        loop = &l;
        // Queued with 0 ms so `during` runs inside the nested loop, not before it starts.
        QTimer::singleShot(0, [this] { if (during) during(); });
        // The timer is bound to the loop object, so it cannot fire on a loop that has already
        // gone.
        QTimer::singleShot(3000, &l, &QEventLoop::quit);
        l.exec();
        loop = nullptr;
        // Qt frees the drag it ran.
        drag->deleteLater();
        // Ignore means no drop is acted on, whatever `during` did.
        return Qt::IgnoreAction;
    }
    void cancel() override
    {
        ++cancels;
        if (loop)
            loop->quit();
    }
};

} // namespace

// One workspace serves every test; each test gets a fresh working folder, so config.dat never
// leaks from one test into the next.
class TestSwitchView : public QObject {
    Q_OBJECT
private slots:
    void init() { m_dir = std::make_unique<WorkDir>(); }
    void cleanup()
    {
        // Closing every window and then flushing deferred deletes destroys the views, and deleting
        // a view writes its names, before the working folder is removed.
        m_area.closeAllSubWindows();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_dir.reset();
    }

    void captions_data();
    void captions();
    void filtering_data();
    void filtering();
    void localLinesOnlyForALocalView();
    void sameDescriptionTwiceChangesNothing();
    void removedSwitchClosesTheView();
    void requests_data();
    void requests();
    void volumeAndMuteWiring_data();
    void volumeAndMuteWiring();
    void toolbar();
    void oneOutputHidesTheMemoryButtons();
    void choosers_data();
    void choosers();
    void revertBox_data();
    void revertBox();
    void renameCleaning_data();
    void renameCleaning();
    void renameDialog();
    void validityAndClose();
    void windowWithoutView();
    void namesWrittenWhenDeleted();
    void versionWithFileTagKeepsNoNames();
    void renamesOfTwoViewsSurvive_data();
    void renamesOfTwoViewsSurvive();
    void deletedDuringDialog_data();
    void deletedDuringDialog();
    void deletedDuringDrag_data();
    void deletedDuringDrag();
    void picture();
    void followsNewSizes_data();
    void followsNewSizes();
    void unusableSizes_data();
    void unusableSizes();
    void resizeWaitsForNestedLoop_data();
    void resizeWaitsForNestedLoop();

private:
    QMdiArea m_area;
    std::unique_ptr<WorkDir> m_dir;
};

void TestSwitchView::captions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("viewCaption");
    QTest::addColumn<QString>("windowCaption");
    const QString title = QStringLiteral("KVM & Audio Switch 8x16 - [Unit Address 3]");
    // Types 1 to 3 are matrix, line and table; the window caption ends with the type's name and
    // the view caption starts with it.
    QTest::newRow("matrix local") << 1 << kLocal << "MatrixView: Local - COM1 - Switch 3" << title + " - Matrix View";
    QTest::newRow("line remote") << 2 << "192.0.2.7" << "LineView: 192.0.2.7 - COM1 - Switch 3"
                                 << title + " - Line View";
    QTest::newRow("table") << 3 << kLocal << "TableView: Local - COM1 - Switch 3" << title + " - Table View";
    // Type 4 has no name of its own: the view caption starts with ": " and the window says "Switch
    // View".
    QTest::newRow("other type") << 4 << kLocal << ": Local - COM1 - Switch 3" << title + " - Switch View";
}

void TestSwitchView::captions()
{
    QFETCH(int, type);
    QFETCH(QString, host);
    QFETCH(QString, viewCaption);
    QFETCH(QString, windowCaption);
    Opened o = open(m_area, type, UnitSpec(), true, host);
    QCOMPARE(o.view->windowTitle(), viewCaption);
    QVERIFY(!o.view->windowIcon().isNull());
    QCOMPARE(o.view->viewWindow()->windowTitle(), windowCaption);
    QCOMPARE(o.view->virtualSwitch()->objectName(), QStringLiteral("VirtualSwitch"));
    QCOMPARE(o.view->viewWindow()->objectName(), QStringLiteral("ViewWindow"));
    // The type's name is the last " - " part of the window caption, e.g. "Matrix View".
    QCOMPARE(ViewTypeName(type), windowCaption.section(" - ", -1));
}

void TestSwitchView::filtering_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("built");
    UnitSpec other;
    other.comport = 2;
    UnitSpec otherUnit;
    otherUnit.unit = 4;
    // Only a 01 from this host for COM port 1 and unit 3 builds the window; each other row changes
    // one thing.
    QTest::newRow("own switch") << Msg01(UnitSpec()) << kLocal << true;
    QTest::newRow("another host") << Msg01(UnitSpec()) << "192.0.2.7" << false;
    QTest::newRow("another COM port") << Msg01(other) << kLocal << false;
    QTest::newRow("another unit") << Msg01(otherUnit) << kLocal << false;
    // The leading message number is not a number.
    QTest::newRow("unreadable number") << "x1:(" + StateText(UnitSpec()) + "):\r\n" << kLocal << false;
    QTest::newRow("no body") << "01:c1,s3\r\n" << kLocal << false;
    QTest::newRow("empty text") << "" << kLocal << false;
    // A valid line of another kind, which must not build a window.
    QTest::newRow("answer 03") << BuildMsg03(1, 3, 10) << kLocal << false;
}

void TestSwitchView::filtering()
{
    QFETCH(QString, line);
    QFETCH(QString, host);
    QFETCH(bool, built);
    m_area.show();
    // Opened undescribed, so the row's line is the first description the view sees.
    Opened o = open(m_area, MatrixViewType, UnitSpec(), false);
    o.view->RecvRemoteSmMsg(line, host);
    QCOMPARE(o.view->viewWindow() != nullptr, built);
    // The workspace is shown, so visibility means something: the frame appears only once a window
    // is built.
    QCOMPARE(o.frame->isVisible(), built);
    QVERIFY(o.sent->isEmpty());
}

void TestSwitchView::localLinesOnlyForALocalView()
{
    // Given a host the view is remote; without one it is local.
    BaseSwitchView remote(MatrixViewType, kLocal, 1, 3);
    BaseSwitchView local(MatrixViewType, 1, 3);
    QVERIFY(remote.IsRemote() && !remote.IsLocal());
    QVERIFY(local.IsLocal() && local.windowTitle().isEmpty());
    // Each view builds only from lines of its own kind: the remote one ignores local lines.
    remote.RecvLocalSmMsg(Msg01(UnitSpec()));
    local.RecvLocalSmMsg(Msg01(UnitSpec()));
    QVERIFY(!remote.viewWindow());
    QVERIFY(local.viewWindow());
    // Without a parent the view is never shown.
    QVERIFY(!local.isVisible());
}

void TestSwitchView::sameDescriptionTwiceChangesNothing()
{
    Opened o = open(m_area, MatrixViewType, UnitSpec());
    VirtualSwitch* model = o.view->virtualSwitch();
    // In the default description output 2's KVM goes to input 1.
    QCOMPARE(model->GetConnectedInputNumber(2, CT::Kvm), 1);
    // Only a differing description reaches the model.
    model->SetConnection(2, 5, CT::Kvm);
    o.view->RecvRemoteSmMsg(Msg01(UnitSpec()), kLocal);
    QCOMPARE(model->GetConnectedInputNumber(2, CT::Kvm), 5);
    // Changing "k{1,1," to "k{1,7," shows up as output 2's KVM input going to 7, so the
    // description now differs and is applied.
    QString changed = StateText(UnitSpec()).replace("k{1,1,", "k{1,7,");
    QVERIFY(changed != StateText(UnitSpec()));
    o.view->RecvRemoteSmMsg(BuildMsg01(changed), kLocal);
    QCOMPARE(model->GetConnectedInputNumber(2, CT::Kvm), 7);
}

void TestSwitchView::removedSwitchClosesTheView()
{
    Opened o = open(m_area, MatrixViewType, UnitSpec());
    // A 02 for unit 4 and one from another host are not for this view.
    o.view->RecvRemoteSmMsg(BuildMsg02(1, 4), kLocal);
    o.view->RecvRemoteSmMsg(BuildMsg02(1, 3), "192.0.2.7");
    // Pending deletions are flushed so a wrongly scheduled delete would already show here.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(o.view);
    o.view->RecvRemoteSmMsg(BuildMsg02(1, 3), kLocal);
    // The view's own 02 closes it; the deletion is deferred, so the test waits for it.
    QTRY_VERIFY(!o.view);
    QTRY_VERIFY(!o.frame);
}

void TestSwitchView::requests_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("line");
    // Lines read "NN:(c1,s3,...):" followed by CR LF; the number says which request it is.
    QTest::newRow("connect kvm") << "connect 0" << "10:(c1,s3,o2,i3):\r\n";
    QTest::newRow("connect audio") << "connect 1" << "11:(c1,s3,o2,i3):\r\n";
    // A connection type other than 0 (KVM) or 1 (audio) sends nothing.
    QTest::newRow("connect other type") << "connect 5" << "";
    QTest::newRow("all kvm") << "all 0" << "18:(c1,s3,p4):\r\n";
    QTest::newRow("all audio") << "all 1" << "19:(c1,s3,p4):\r\n";
    QTest::newRow("all other type") << "all 2" << "";
    QTest::newRow("save") << "save" << "16:(c1,s3,m6):\r\n";
    QTest::newRow("load") << "load" << "17:(c1,s3,m6):\r\n";
    QTest::newRow("default matrix") << "revert" << "17:(c1,s3,m0):\r\n";
    QTest::newRow("input volume") << "volume in" << "14:(c1,s3,p2,v40):\r\n";
    QTest::newRow("output volume") << "volume out" << "15:(c1,s3,p2,v40):\r\n";
    QTest::newRow("input mute") << "mute in" << "12:(c1,s3,p2,m1):\r\n";
    QTest::newRow("output unmute") << "mute out" << "13:(c1,s3,p2,m0):\r\n";
    QTest::newRow("web read") << "web 0" << "20:(c1,s3):\r\n";
    QTest::newRow("web set") << "web ip=192.0.2.9" << "20:(c1,s3,ip=192.0.2.9):\r\n";
}

void TestSwitchView::requests()
{
    QFETCH(QString, call);
    QFETCH(QString, line);
    Opened o = open(m_area, LineViewType, UnitSpec());
    ViewWindow* w = o.view->viewWindow();
    // The text after the first space: a type number, "in"/"out", or the web argument.
    const QString arg = call.section(' ', 1);
    // Through the view window, as the views send them.
    if (call.startsWith("connect"))
        w->viewMakeConnection(2, 3, CT(arg.toInt()));
    else if (call.startsWith("all"))
        w->viewMakeConnectionToAll(4, CT(arg.toInt()));
    else if (call == "save")
        emit w->saveToSwitch(o.view->virtualSwitch(), 6);
    else if (call == "load")
        emit w->loadFromSwitch(o.view->virtualSwitch(), 6);
    else if (call == "revert")
        emit w->revertToPowerOnState(o.view->virtualSwitch());
    else if (call.startsWith("volume"))
        emit w->vwVolumeChanged(40, 2, arg == "out");
    else if (call.startsWith("mute"))
        emit w->vwMuteChanged(arg == "in", 2, arg == "out");
    else if (call.startsWith("web"))
        o.view->SendWebServerRequest(arg);
    // Each call sends exactly the row's line, or nothing when the row gives none.
    QCOMPARE(*o.sent, line.isEmpty() ? QStringList() : QStringList(line));
}

void TestSwitchView::volumeAndMuteWiring_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("mute");
    QTest::addColumn<int>("expected");
    // The last column is how many lines one volume change and one mute change send: one per
    // feature the first description allows, Unknown counting as allowed, and never from a table
    // view.
    QTest::newRow("matrix, both") << 1 << int(TriState::Yes) << int(TriState::Yes) << 2;
    QTest::newRow("line, undetermined counts") << 2 << int(TriState::Unknown) << int(TriState::No) << 1;
    QTest::newRow("matrix, neither") << 1 << int(TriState::No) << int(TriState::No) << 0;
    QTest::newRow("table never") << 3 << int(TriState::Yes) << int(TriState::Yes) << 0;
}

void TestSwitchView::volumeAndMuteWiring()
{
    QFETCH(int, type);
    QFETCH(int, volume);
    QFETCH(int, mute);
    QFETCH(int, expected);
    UnitSpec unit;
    unit.volume = TriState::State(volume);
    unit.mute = TriState::State(mute);
    Opened o = open(m_area, type, unit);
    // Only the first description decides.
    UnitSpec later;
    later.outputs = unit.outputs;
    o.view->RecvRemoteSmMsg(Msg01(later), kLocal);
    emit o.view->viewWindow()->vwVolumeChanged(10, 1, false);
    emit o.view->viewWindow()->vwMuteChanged(true, 1, true);
    QCOMPARE(o.sent->size(), expected);
    if (type == 1 && expected == 2)
        QCOMPARE(*o.sent, QStringList({"14:(c1,s3,p1,v10):\r\n", "13:(c1,s3,p1,m1):\r\n"}));

    // A window built anew for another size goes by the description it is
    // built from.
    o.sent->clear();
    // Two outputs make a new size, so the window is rebuilt from `later`.
    later.outputs = 2;
    o.view->RecvRemoteSmMsg(Msg01(later), kLocal);
    RunQueuedWork();
    QCOMPARE(o.view->virtualSwitch()->NumberOfOutputs(), 2);
    emit o.view->viewWindow()->vwVolumeChanged(10, 1, false);
    emit o.view->viewWindow()->vwMuteChanged(true, 1, true);
    // Every non-table row then sends 2, including the "neither" row, so the rebuilt window follows
    // `later`'s defaults, not the first description.
    QCOMPARE(o.sent->size(), type == TableViewType ? 0 : 2);
}

void TestSwitchView::toolbar()
{
    // A toolbar on its own, checked for names, texts, tips, focus policy and layout.
    ViewToolbar bar;
    struct Expect {
        QPushButton* button;
        const char* name;
        const char* text;
        const char* tip;
    };
    const Expect expected[] = {
        {bar.revertButton, "revertbutton", "Default Matrix",
         "Revert the switch to it's default matrix configuration, as though it was just powered on."},
        {bar.loadPresetButton, "loadpresetbutton", "Load From Switch",
         "Load a configuration from an internal switch memory location."},
        {bar.savePresetButton, "savepresetbutton", "Save To Switch",
         "Save current configuration to an internal switch memory location."},
        {bar.closeViewButton, "closeviewbutton", "Close", "Close the view."},
        {bar.versionStringButton, "versionstringbutton", "ID String", "Read and display the switch's versionstring."},
    };
    for (const Expect& e : expected) {
        QCOMPARE(e.button->objectName(), QString(e.name));
        QCOMPARE(e.button->text(), QString(e.text));
        QCOMPARE(e.button->toolTip(), QString(e.tip));
        QCOMPARE(e.button->focusPolicy(), Qt::NoFocus);
    }
    QCOMPARE(bar.myLayout->objectName(), QStringLiteral("myLayout"));
    // Five items: revert, load, save, a spacer, then close; the version button is made but never
    // laid out.
    QCOMPARE(bar.myLayout->count(), 5);
    // The first three entries of `expected` are in layout order.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(bar.myLayout->itemAt(i)->widget(), expected[i].button);
    QVERIFY(bar.myLayout->itemAt(3)->spacerItem());
    QCOMPARE(bar.myLayout->itemAt(4)->widget(), bar.closeViewButton);
    QCOMPARE(bar.myLayout->indexOf(bar.versionStringButton), -1);
    // Close and version buttons start hidden.
    QVERIFY(bar.closeViewButton->isHidden());
    QVERIFY(bar.versionStringButton->isHidden());
}

void TestSwitchView::oneOutputHidesTheMemoryButtons()
{
    UnitSpec single;
    single.outputs = 1;
    // Runs once with the default unit and once with a single output.
    for (const UnitSpec& unit : {UnitSpec(), single}) {
        Opened o = open(m_area, MatrixViewType, unit);
        ViewToolbar* bar = o.view->viewWindow()->toolbar();
        // The memory buttons hide only for one output; revert always stays.
        QCOMPARE(bar->savePresetButton->isHidden(), unit.outputs == 1);
        QCOMPARE(bar->loadPresetButton->isHidden(), unit.outputs == 1);
        QVERIFY(!bar->revertButton->isHidden());
        // The window is as big as it asks to be, and no bigger.
        QCOMPARE(o.view->viewWindow()->minimumSize(), o.view->viewWindow()->maximumSize());
        QCOMPARE(o.view->size(), o.view->viewWindow()->size());
    }
}

void TestSwitchView::choosers_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<int>("typed");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QString>("line");
    QTest::newRow("save 4") << true << 4 << true << "16:(c1,s3,m4):\r\n";
    // 0 is below the save chooser's minimum of 1, so the dialog holds 1 and the request carries
    // m1.
    QTest::newRow("save never 0") << true << 0 << true << "16:(c1,s3,m1):\r\n";
    // Loading allows location 0, which is also what the default-matrix request sends.
    QTest::newRow("load 0") << false << 0 << true << "17:(c1,s3,m0):\r\n";
    QTest::newRow("load 9") << false << 9 << true << "17:(c1,s3,m9):\r\n";
    // A rejected chooser sends nothing.
    QTest::newRow("load cancelled") << false << 3 << false << "";
}

void TestSwitchView::choosers()
{
    QFETCH(bool, save);
    QFETCH(int, typed);
    QFETCH(bool, accept);
    QFETCH(QString, line);
    Opened o = open(m_area, MatrixViewType, UnitSpec());
    ViewToolbar* bar = o.view->viewWindow()->toolbar();
    QString name, caption;
    int low = -1, high = -1, start = -1;
    // The handler records the dialog's settings, then types the row's value and answers.
    WhenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        QVERIFY(dialog);
        name = dialog->objectName();
        caption = dialog->windowTitle();
        low = dialog->intMinimum();
        high = dialog->intMaximum();
        start = dialog->intValue();
        dialog->setIntValue(typed);
        accept ? dialog->accept() : dialog->reject();
    });
    (save ? bar->savePresetButton : bar->loadPresetButton)->click();
    // The button's work runs from the event loop, after its handler.
    QTRY_VERIFY(!name.isEmpty());
    QCOMPARE(name, save ? QStringLiteral("memloc chooser") : QStringLiteral("memloc chooser2"));
    QCOMPARE(caption, save ? QStringLiteral("Save To Switch") : QStringLiteral("Load From Switch"));
    QCOMPARE(low, save ? 1 : 0);
    QCOMPARE(high, 9);
    // Each chooser starts at its minimum: 1 for save, 0 for load.
    QCOMPARE(start, low);
    QCOMPARE(*o.sent, line.isEmpty() ? QStringList() : QStringList(line));
}

void TestSwitchView::revertBox_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("sends");
    QTest::newRow("escape") << "escape" << false;
    // Return does not send either, so Yes is not the box's default button.
    QTest::newRow("enter") << "enter" << false;
    QTest::newRow("no") << "&No" << false;
    // Only Yes sends the default-matrix request.
    QTest::newRow("yes") << "&Yes" << true;
}

void TestSwitchView::revertBox()
{
    QFETCH(QString, answer);
    QFETCH(bool, sends);
    Opened o = open(m_area, MatrixViewType, UnitSpec());
    QString caption, text;
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        if (answer == "escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else if (answer == "enter")
            QTest::keyClick(box, Qt::Key_Return);
        else
            buttonText(box, answer)->click();
    });
    o.view->viewWindow()->toolbar()->revertButton->click();
    QTRY_VERIFY(!caption.isEmpty());
    QCOMPARE(caption, QStringLiteral("Revert To Default Matrix Configuration"));
    QCOMPARE(text, QStringLiteral("Are you sure you wish to revert the matrix to it's default state?  "
                                  "This will connect ports 1->1, 2->2, etc..."));
    QCOMPARE(*o.sent, sends ? QStringList("17:(c1,s3,m0):\r\n") : QStringList());
}

void TestSwitchView::renameCleaning_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");
    // Names are cut to 12 UTF-16 units: "ABCDEFGHIJKLMNOPQRST" keeps "ABCDEFGHIJKL".
    QTest::newRow("twenty characters") << "ABCDEFGHIJKLMNOPQRST" << "ABCDEFGHIJKL";
    QTest::newRow("short") << "PC" << "PC";
    QTest::newRow("empty") << "" << "";
    // Angle brackets are dropped, so no name can hold a tag of the file.
    QTest::newRow("file tag") << "</namefile>" << "/namefile";
    // Brackets go before the cut: the four "<" are removed first, leaving "Server-Room-1", which
    // is cut to "Server-Room-".
    QTest::newRow("brackets before the cut") << "<<<<Server-Room-1" << "Server-Room-";
    // U+1F5A5 (desktop computer) is two UTF-16 units; the cut falls between.
    QTest::newRow("pair across the cut") << QStringLiteral("Desk 12345 \U0001F5A5") << "Desk 12345 ";
    // "Desk 1234 " is 10 units and the pair fills 11 and 12, so it stays and only "x" is cut.
    QTest::newRow("pair before the cut") << QStringLiteral("Desk 1234 \U0001F5A5x") << QStringLiteral("Desk 1234 \U0001F5A5");
}

void TestSwitchView::renameCleaning()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QCOMPARE(ViewWindow::CleanPortName(typed), stored);
}

void TestSwitchView::renameDialog()
{
    Opened o = open(m_area, LineViewType, UnitSpec());
    ViewWindow* w = o.view->viewWindow();
    VirtualSwitch* model = o.view->virtualSwitch();
    // Counts the model's rename signals for inputs.
    QSignalSpy renamed(model, &VirtualSwitch::ChangedInputPortName);
    QString caption, prompt, start;
    WhenModal([&](QWidget* m) {
        auto* dialog = qobject_cast<QInputDialog*>(m);
        QVERIFY(dialog);
        caption = dialog->windowTitle();
        prompt = dialog->labelText();
        start = dialog->textValue();
        // Brackets are removed and the rest is cut to 12 units, giving "Workstation-".
        dialog->setTextValue("Workstation-Seventeen<>");
        dialog->accept();
    });
    w->handleRenameInput(2);
    QCOMPARE(caption, QStringLiteral("Rename Input"));
    QCOMPARE(prompt, QStringLiteral("Enter a new name (12 characters)"));
    QCOMPARE(start, QStringLiteral("In/Cpu 2"));
    QCOMPARE(model->GetInputPort(2)->GetName(), QStringLiteral("Workstation-"));
    // One accepted rename emits the signal once.
    QCOMPARE(renamed.size(), 1);

    WhenModal([&](QWidget* m) {
        caption = m->windowTitle();
        static_cast<QDialog*>(m)->reject();
    });
    w->handleRenameOutput(1);
    QCOMPARE(caption, QStringLiteral("Rename Output"));
    QCOMPARE(model->GetOutputPort(1)->GetName(), QStringLiteral("Out/User 1"));
    // A port the switch does not have opens nothing.
    w->handleRenameOutput(9);
    // Output 9 is past the unit's 8 outputs.
    QVERIFY(!QApplication::activeModalWidget());
    // Renames are never sent to the switch.
    QVERIFY(o.sent->isEmpty());
}

void TestSwitchView::validityAndClose()
{
    m_area.show();
    Opened o = open(m_area, MatrixViewType, UnitSpec());
    ViewWindow* w = o.view->viewWindow();
    QVERIFY(w->isVisible());
    // A valid switch keeps the window shown; an invalid one hides it.
    w->Vs_ChangedValidity(true);
    QVERIFY(w->isVisible());
    w->Vs_ChangedValidity(false);
    QVERIFY(!w->isVisible());
    w->show();
    // close() is refused, so the window stays open after showing it again.
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    // Only the inner window closes; the workspace window stays.
    QVERIFY(o.view && o.view->isVisible());
}

void TestSwitchView::windowWithoutView()
{
    // This type gets a toolbar but no view.
    Opened o = open(m_area, WizardViewType, UnitSpec());
    ViewWindow* w = o.view->viewWindow();
    QVERIFY(w->windowTitle().endsWith(" - Switch View"));
    QVERIFY(w->toolbar());
    QVERIFY(!w->view());
    o.view->virtualSwitch()->SetInputPortName(1, "PC");
    // Both calls work without a view; the connection request is still sent.
    w->updateView();
    w->viewMakeConnection(1, 2, CT::Kvm);
    QCOMPARE(o.sent->size(), 1);

    // Without a switch the window makes nothing and closes at once.
    ViewWindow empty(MatrixViewType, nullptr);
    QVERIFY(!empty.toolbar());
    QVERIFY(!empty.close());
}

void TestSwitchView::namesWrittenWhenDeleted()
{
    // An undescribed view knows no unit, so deleting it writes no file.
    Opened never = open(m_area, MatrixViewType, UnitSpec(), false);
    delete never.view;
    QVERIFY(!QFile::exists("config.dat"));

    // A new switch's first view writes its whole record, at once and again
    // when it goes; a later view that renames nothing leaves it alone.
    Opened first = open(m_area, MatrixViewType, UnitSpec());
    // Describing is enough to write the record.
    QVERIFY(QFile::exists("config.dat"));
    first.view->virtualSwitch()->SetOutputPortName(2, "Desk");
    delete first.view;
    QList<NameFileRecord> records = ReadNameFile("config.dat");
    QCOMPARE(records.size(), 1);
    QCOMPARE(records[0].outputNames.value(1), QStringLiteral("Desk"));
    // The whole record is written: all 16 input names, not only the renamed port.
    QCOMPARE(records[0].inputNames.size(), 16);

    Opened second = open(m_area, TableViewType, UnitSpec());
    QCOMPARE(second.view->virtualSwitch()->GetOutputPort(2)->GetName(), QStringLiteral("Desk"));
    // The file is changed behind the second view's back.
    records[0].outputNames[0] = QStringLiteral("Elsewhere");
    QVERIFY(WriteNameFile("config.dat", records));
    // The second view renamed nothing, so deleting it must keep the file's "Elsewhere".
    delete second.view;
    records = ReadNameFile("config.dat");
    QCOMPARE(records[0].outputNames.value(0), QStringLiteral("Elsewhere"));
    QCOMPARE(records[0].outputNames.value(1), QStringLiteral("Desk"));
}

void TestSwitchView::versionWithFileTagKeepsNoNames()
{
    UnitSpec a, b, bad;
    a.unit = 1;
    b.unit = 2;
    // Angle brackets in a version string that closes no tag are stored and read back as they are.
    b.version = "dim=<8> V3\r";
    bad.unit = 5;
    // This version holds the file's closing tag: the view keeps it, but deleting the view writes
    // nothing.
    bad.version = "X</namefile><record>\r";
    delete open(m_area, LineViewType, a).view;
    delete open(m_area, LineViewType, b).view;
    const QByteArray before = fileBytes();
    QCOMPARE(ReadNameFile("config.dat").size(), 2);

    Opened o = open(m_area, LineViewType, bad);
    QCOMPARE(o.view->virtualSwitch()->GetVersionString(), bad.version);
    o.view->virtualSwitch()->SetInputPortName(1, "PC");
    delete o.view;
    // The file is byte for byte what the two good units left.
    QCOMPARE(fileBytes(), before);
    const QList<NameFileRecord> records = ReadNameFile("config.dat");
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[1].versionString, b.version);
}

void TestSwitchView::renamesOfTwoViewsSurvive_data()
{
    QTest::addColumn<bool>("firstClosesFirst");
    QTest::newRow("first view closed first") << true;
    QTest::newRow("second view closed first") << false;
}

void TestSwitchView::renamesOfTwoViewsSurvive()
{
    QFETCH(bool, firstClosesFirst);
    UnitSpec other;
    other.unit = 9;
    // Unit 9 is written first, so its record comes first.
    delete open(m_area, MatrixViewType, other).view;
    Opened first = open(m_area, MatrixViewType, UnitSpec());
    Opened second = open(m_area, LineViewType, UnitSpec());
    first.view->virtualSwitch()->SetInputPortName(1, "Server");
    second.view->virtualSwitch()->SetOutputPortName(3, "Desk");
    // Either order leaves both renames: the view that closes last writes over none of the other's
    // changes.
    delete (firstClosesFirst ? first : second).view;
    delete (firstClosesFirst ? second : first).view;
    const QList<NameFileRecord> records = ReadNameFile("config.dat");
    QCOMPARE(records.size(), 2);
    QCOMPARE(records[0].logicalAddress, 9);
    QCOMPARE(records[1].inputNames.value(0), QStringLiteral("Server"));
    QCOMPARE(records[1].outputNames.value(2), QStringLiteral("Desk"));
    // A port neither view renamed keeps its default.
    QCOMPARE(records[1].outputNames.value(0), QStringLiteral("Out/User 1"));
}

void TestSwitchView::deletedDuringDialog_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::newRow("rename") << "rename";
    QTest::newRow("revert box") << "revert";
    QTest::newRow("save chooser") << "save";
    QTest::newRow("load chooser") << "load";
    // The "all" row calls the confirm box directly and must get false once the view is gone.
    QTest::newRow("connect to all box") << "all";
}

// A 02 arrives while the dialog is open: the view goes in the dialog's own
// event loop, and nothing runs on it afterwards.
void TestSwitchView::deletedDuringDialog()
{
    QFETCH(QString, dialog);
    Opened o = open(m_area, MatrixViewType, UnitSpec());
    ViewWindow* w = o.view->viewWindow();
    bool seen = false;
    WhenModal([&](QWidget* m) {
        seen = true;
        // A guarded pointer, so the timer does nothing to a dialog that has already been deleted.
        QPointer<QWidget> modal(m);
        o.view->RecvRemoteSmMsg(BuildMsg02(1, 3), kLocal);
        // Should the view survive, the test must not hang.
        QTimer::singleShot(2000, [modal] {
            if (modal)
                modal->close();
        });
    });
    if (dialog == "rename")
        w->handleRenameInput(2);
    else if (dialog == "revert")
        w->revertToPoweron();
    else if (dialog == "save")
        w->saveToSwitch();
    else if (dialog == "load")
        w->loadFromSwitch();
    else
        QVERIFY(!w->view()->confirmConnectToAll());
    // Proves a dialog really opened, so the checks below say something.
    QVERIFY(seen);
    QTRY_VERIFY(!o.view);
    // No request goes out from the answer of a dialog whose view is gone.
    QVERIFY(o.sent->isEmpty());
}

void TestSwitchView::deletedDuringDrag_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("switch removed") << "02";
    QTest::newRow("view closed") << "close";
    QTest::newRow("view deleted") << "delete";
}

void TestSwitchView::deletedDuringDrag()
{
    QFETCH(QString, how);
    LoopDrag driver;
    // The driver is set globally for the tiles and reset below, so no later test uses a driver on
    // this stack frame.
    ViewIcon::setDragDriver(&driver);
    Opened o = open(m_area, LineViewType, UnitSpec());
    CommonView* view = o.view->viewWindow()->view();
    // A tile for output 2, made a child of the view so it goes with it.
    auto* tile = new ViewIcon(o.view->virtualSwitch()->GetOutputPort(2), 2, QPixmap(), view);
    bool aliveInLoop = false;
    driver.during = [&] {
        if (how == "02")
            o.view->RecvRemoteSmMsg(BuildMsg02(1, 3), kLocal);
        else if (how == "close")
            o.view->close();
        else
            delete o.view;
        // Qt's loop goes on handling events, deferred deletions included.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // After a 02 or a close the view outlives even a flush of deferred deletes while the drag
        // runs; only a direct delete ends it there.
        aliveInLoop = o.view;
    };
    // A move with the left button held, which makes the tile start its drag through the driver.
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), tile->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &move);
    ViewIcon::setDragDriver(nullptr);
    // The view going away cancels the drag exactly once.
    QCOMPARE(driver.cancels, 1);
    QCOMPARE(aliveInLoop, how != "delete");
    // In every row the view is gone once the drag has returned.
    QTRY_VERIFY(!o.view);
}

// A view window in the workspace shows its view whole: the workspace's
// picture holds the view's own, pixel for pixel. Saved for a look by eye
// when SHOTS_DIR is set.
void TestSwitchView::picture()
{
    m_area.resize(700, 400);
    m_area.show();
    Opened o = open(m_area, MatrixViewType, UnitSpec());
    // Grows the workspace until the window fits, so no scroll bar covers the view.
    fitWorkspace(m_area, o.frame);
    QVERIFY(QTest::qWaitForWindowExposed(&m_area));
    CommonView* view = o.view->viewWindow()->view();
    QVERIFY(view && view->isVisible());
    const QImage area = m_area.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The view's rectangle in workspace coordinates.
    const QRect at(view->mapTo(&m_area, QPoint(0, 0)), view->size());
    QVERIFY2(area.rect().contains(at), qPrintable(QStringLiteral("view at %1,%2 %3x%4")
                                                      .arg(at.x()).arg(at.y())
                                                      .arg(at.width()).arg(at.height())));
    // The two pictures must match pixel for pixel.
    QCOMPARE(area.copy(at), view->grab().toImage().convertToFormat(QImage::Format_RGB32));
    const QString dir = qEnvironmentVariable("SHOTS_DIR");
    if (!dir.isEmpty())
        QVERIFY(m_area.grab().save(dir + "/viewwindow.png"));
}

void TestSwitchView::followsNewSizes_data()
{
    addViewTypeRows();
}

// The unit is announced again at other sizes: each time the view shows the
// new size with its connections, and the names of each size are kept in a
// record of their own.
void TestSwitchView::followsNewSizes()
{
    QFETCH(int, type);
    m_area.show();
    // Starts at 4x8 and then walks through 2x2, 32x32 and back to 4x8.
    Opened o = open(m_area, type, sized(4, 8));
    checkShows(o, sized(4, 8));
    // checkShows' failed checks return only from checkShows, so the test stops here.
    QVERIFY(!QTest::currentTestFailed());
    o.view->virtualSwitch()->SetOutputPortName(2, "Desk");

    const UnitSpec steps[] = {sized(2, 2), sized(32, 32), sized(4, 8)};
    for (const UnitSpec& u : steps) {
        o.view->RecvRemoteSmMsg(Msg01(u), kLocal);
        checkShows(o, u);
        QVERIFY2(!QTest::currentTestFailed(), qPrintable(QStringLiteral("%1x%2").arg(u.outputs).arg(u.inputs)));
        VirtualSwitch* model = o.view->virtualSwitch();
        // "Desk" belongs to the 4x8 record, so it returns only when the unit is 4x8 again.
        QCOMPARE(model->GetOutputPort(2)->GetName(),
                 u.outputs == 4 ? QStringLiteral("Desk") : QStringLiteral("Out/User 2"));
        if (u.outputs == 2)
            model->SetInputPortName(1, "Rack");
        // Shown whole: the workspace's picture holds the view's own.
        fitWorkspace(m_area, o.frame);
        CommonView* view = o.view->viewWindow()->view();
        // Waits for the view's pending redraw, so the grab shows a finished picture.
        QTRY_VERIFY(!view->redrawDue());
        const QImage area = m_area.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect at(view->mapTo(&m_area, QPoint(0, 0)), view->size());
        QVERIFY2(area.rect().contains(at), qPrintable(QStringLiteral("view at %1,%2 %3x%4 in %5x%6")
                                                          .arg(at.x()).arg(at.y()).arg(at.width())
                                                          .arg(at.height()).arg(area.width()).arg(area.height())));
        QCOMPARE(area.copy(at), view->grab().toImage().convertToFormat(QImage::Format_RGB32));
        const QString dir = qEnvironmentVariable("SHOTS_DIR");
        if (!dir.isEmpty())
            QVERIFY(o.frame->grab().save(QStringLiteral("%1/resized-%2-%3x%4.png")
                                             .arg(dir).arg(type).arg(u.outputs).arg(u.inputs)));
    }
    // The same unit as later descriptions give it: the frame holds nothing
    // of the sizes before.
    QCOMPARE(o.view->findChildren<ViewWindow*>().size(), 1);
    QCOMPARE(o.view->findChildren<VirtualSwitch*>().size(), 1);

    delete o.view;
    const QList<NameFileRecord> records = ReadNameFile("config.dat");
    // One record per size, in the order the sizes first came: 4x8, 2x2, 32x32.
    QCOMPARE(records.size(), 3);
    const QList<QPoint> sizes = {{4, 8}, {2, 2}, {32, 32}};
    for (int k = 0; k < 3; ++k) {
        QCOMPARE(QPoint(records[k].outputs, records[k].inputs), sizes[k]);
        QCOMPARE(records[k].logicalAddress, 3);
    }
    QCOMPARE(records[0].outputNames.value(1), QStringLiteral("Desk"));
    QCOMPARE(records[1].inputNames.value(0), QStringLiteral("Rack"));
    // The 32x32 input was never renamed.
    QCOMPARE(records[2].inputNames.value(0), QStringLiteral("In/Cpu 1"));
}

void TestSwitchView::unusableSizes_data()
{
    addViewTypeRows();
}

// Sizes a description may carry that no unit has: whatever the reader makes
// of them, the view is built and drawn for it, and comes back afterwards.
void TestSwitchView::unusableSizes()
{
    QFETCH(int, type);
    m_area.show();
    Opened o = open(m_area, type, UnitSpec());
    const QString good = StateText(UnitSpec());
    const struct {
        QString text;
        int outputs;
        int inputs;
    } cases[] = {
        {StateText(sized(0, 0)), 0, 0},
        {StateText(sized(3, 0)), 3, 0},
        {QString(good).replace("i16;o8;", "i;o-2;"), 0, 0},
        {QString(good).replace("i16;o8;", "i300;o8;"), 8, 32},
        {QStringLiteral("c1;s3;garbage"), 0, 0},
        {good, 8, 16},
    };
    for (const auto& c : cases) {
        // An identical description changes nothing, so only the final, 8-output case may equal
        // `good`.
        QVERIFY2(c.text != good || c.outputs == 8, "the table's texts must change the size");
        o.view->RecvRemoteSmMsg(BuildMsg01(c.text), kLocal);
        RunQueuedWork();
        QCOMPARE(QPoint(o.view->virtualSwitch()->NumberOfOutputs(),
                            o.view->virtualSwitch()->NumberOfInputs()),
                     QPoint(c.outputs, c.inputs));
        // Drawn by its own tick, then as a whole.
        QTRY_VERIFY(!o.view->viewWindow()->view()->redrawDue());
        QVERIFY(!o.view->grab().isNull());
    }
    // The connections come back with the good description.
    QCOMPARE(o.view->virtualSwitch()->GetConnectedInputNumber(8, CT::Kvm), 1);
}

void TestSwitchView::resizeWaitsForNestedLoop_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("loop");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("sent");
    // The old view's ports: output 3 of 8 to input 5 of 16, or its input 3
    // to output 2.
    const QStringList both35 = {"10:(c1,s3,o3,i5):\r\n", "11:(c1,s3,o3,i5):\r\n"};
    const QStringList both23 = {"10:(c1,s3,o2,i3):\r\n", "11:(c1,s3,o2,i3):\r\n"};
    QTest::newRow("matrix output menu") << int(MatrixViewType) << "menu" << "5. In/Cpu 5" << both35;
    QTest::newRow("line input menu") << int(LineViewType) << "menu" << "2. Out/User 2" << both23;
    // The table's KVM tile menu sends only the KVM line.
    QTest::newRow("table input menu") << int(TableViewType) << "menu" << "5. In/Cpu 5"
                                      << QStringList(both35.first());
    // Renames and drags send no requests.
    QTest::newRow("rename dialog") << int(LineViewType) << "rename" << "" << QStringList();
    QTest::newRow("line drag") << int(LineViewType) << "drag" << "" << QStringList();
}

// A new size arrives while a menu, dialog or drag of the view runs: the
// view it was opened on stands until the loop has returned and its choice
// is done, then the view takes the new size.
void TestSwitchView::resizeWaitsForNestedLoop()
{
    QFETCH(int, type);
    QFETCH(QString, loop);
    QFETCH(QString, item);
    QFETCH(QStringList, sent);
    m_area.show();
    Opened o = open(m_area, type, UnitSpec());
    QVERIFY(QTest::qWaitForWindowExposed(&m_area));
    // Guarded, so the test can see the old window go.
    const QPointer<ViewWindow> oldWindow = o.view->viewWindow();
    CommonView* view = oldWindow->view();
    bool during = false;
    const auto resize = [&] {
        o.view->RecvRemoteSmMsg(Msg01(sized(2, 2)), kLocal);
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // True only if, inside the nested loop and after deferred deletes, the old window still
        // stands with 8 outputs.
        during = oldWindow && o.view->viewWindow() == oldWindow
                 && o.view->virtualSwitch()->NumberOfOutputs() == 8;
    };
    LoopDrag driver;
    if (loop == "drag") {
        ViewIcon::setDragDriver(&driver);
        driver.during = [&] {
            resize();
            // Ends the drag loop from inside, as a released button would.
            driver.cancel();
        };
        auto* line = qobject_cast<LineView*>(view);
        // Row 1 is output 2.
        ViewIcon* tile = line->outputRows().at(1)->findChildren<ViewIcon*>().first();
        QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), tile->mapToGlobal(QPointF(2, 2)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(tile, &move);
        ViewIcon::setDragDriver(nullptr);
    } else {
        WhenOpen([&](QWidget* w) {
            resize();
            if (auto* dialog = qobject_cast<QInputDialog*>(w)) {
                dialog->setTextValue("Rack");
                // The rename happens after the new size has arrived, on the old window's port.
                dialog->accept();
            } else if (QAction* chosen = itemFor(qobject_cast<QMenu*>(w), item)) {
                chosen->trigger();
            } else {
                QFAIL(qPrintable("no item " + item));
            }
        });
        if (loop == "rename") {
            oldWindow->handleRenameInput(2);
        } else if (auto* matrix = qobject_cast<MatrixView*>(view)) {
            // Right press and release on output 3's name open the output menu.
            const QPoint at = matrix->matrixLayout()->OutputNameRect(3).center();
            for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent e(t, at, matrix->mapToGlobal(at), Qt::RightButton,
                              t == QEvent::MouseButtonPress ? Qt::RightButton : Qt::NoButton, Qt::NoModifier);
                QCoreApplication::sendEvent(matrix, &e);
            }
        } else if (auto* line = qobject_cast<LineView*>(view)) {
            // Row 2 is input 3; the table row below uses output 3's KVM tile.
            ViewIcon* tile = line->inputRows().at(2)->findChildren<ViewIcon*>().first();
            line->inputRightClicked(tile, tile->mapToGlobal(QPoint(2, 2)));
        } else if (auto* table = qobject_cast<TableView*>(view)) {
            ViewIcon* tile = table->kvmTiles().at(2);
            table->inputRightClickedKvm(tile, tile->mapToGlobal(QPoint(2, 2)));
        }
    }
    QVERIFY(during);
    // Once the loop has returned, the view shows 2x2.
    checkShows(o, sized(2, 2));
    QVERIFY(!QTest::currentTestFailed());
    QVERIFY(!oldWindow);
    // The choice made in the loop went out with the old size's port numbers.
    QCOMPARE(*o.sent, sent);
    if (loop == "rename") {
        const QList<NameFileRecord> records = ReadNameFile("config.dat");
        QCOMPARE(records.size(), 2);
        // The rename went to the 8x16 record, while the 2x2 unit shows its default input 2 name.
        QCOMPARE(records[0].inputNames.value(1), QStringLiteral("Rack"));
        QCOMPARE(o.view->virtualSwitch()->GetInputPort(2)->GetName(), QStringLiteral("In/Cpu 2"));
    }
}

// QTEST_MAIN supplies main and runs every private slot of the class.
QTEST_MAIN(TestSwitchView)
#include "test_switch_view.moc"
