// The common view base, the port tiles and the volume control.
#include <QCheckBox>
#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <functional>
#include <memory>

#include "model/inoutports.h"
#include "views/commonview.h"
#include "views/viewpictures.h"
#include "views/viewicon.h"
#include "views/volume.h"
#include "viewfixture.h"

namespace {

// A concrete CommonView whose two update hooks do nothing. It passes null as the first constructor
// argument, so a test can create and destroy views just to make the class-wide images exist or go
// away.
class PlainView : public CommonView {
public:
    explicit PlainView(QWidget* parent = nullptr) : CommonView(nullptr, parent, "PlainView") {}
    void setRequireUpdate() override {}
    void considerUpdating() override {}
};

// These are the addresses of CommonView's class-wide pixmap pointers, so the tests see them change
// as views come and go. The order is shared with pictureData, with the size table in
// classWideImagesFollowTheViews and with imageUseCount indices 0 to 7.
QPixmap* const* const allPixmaps[] = {
    &CommonView::inputPixmap,          &CommonView::outputPixmap,       &CommonView::connectBothPixmap,
    &CommonView::connectAudioPixmap,   &CommonView::connectKvmPixmap,   &CommonView::connectAllBothPixmap,
    &CommonView::connectAllAudioPixmap, &CommonView::connectAllKvmPixmap,
};
// The picture data of each of allPixmaps.
const char* const* const pictureData[] = {
    ViewPictures::inputXpm,          ViewPictures::outputXpm,          ViewPictures::connectBothXpm,
    ViewPictures::connectAudioXpm,   ViewPictures::connectKvmXpm,      ViewPictures::connectAllBothXpm,
    ViewPictures::connectAllAudioXpm, ViewPictures::connectAllKvmXpm,
};
// These are the class-wide icon pointers. Their use counts sit at imageUseCount indices 8 to 13,
// right after the eight pixmaps.
QIcon* const* const allIcons[] = {
    &CommonView::connectBothIcon,    &CommonView::connectAudioIcon,    &CommonView::connectKvmIcon,
    &CommonView::connectAllBothIcon, &CommonView::connectAllAudioIcon, &CommonView::connectAllKvmIcon,
};

// A drag loop the test controls: exec runs `during` with the drag, then
// returns as Qt's loop would, leaving the drag to a deferred deletion as Qt
// does; or, with `freedInLoop`, after freeing it, as Qt's deferred deletion
// does when a box runs its own loop inside the drag's.
class ScriptedDrag : public ViewIconDragDriver {
public:
    // Runs inside exec while the drag is still open; an empty function is skipped. Tests use it to
    // send enter and drop events, or to delete things, mid-drag.
    std::function<void(QDrag*)> during;
    // Holds the mime text of every drag that reached exec, in order. An empty list means no drag
    // was started.
    QStringList texts;
    // Counts the calls to cancel(). tileDeletedDuringItsDrag expects exactly one after the source
    // tile is destroyed mid-drag.
    int cancels = 0;
    bool freedInLoop = false;
    // Records the text, runs `during`, and then frees the drag at once or schedules its deletion.
    // It always reports IgnoreAction, so a tile never sees a completed drop action from the loop
    // itself.
    Qt::DropAction exec(QDrag* drag) override
    {
        texts << drag->mimeData()->text();
        if (during)
            during(drag);
        if (freedInLoop)
            delete drag;
        else
            drag->deleteLater();
        return Qt::IgnoreAction;
    }
    void cancel() override { ++cancels; }
};

// Holds one linkObjects emission: the dragged text and the receiving tile's own text. Both are
// copied into byte arrays while the signal is delivered.
struct Link {
    QByteArray dropped;
    QByteArray own;
};

std::unique_ptr<InputPort> makeInput(int number, const QString& name)
{
    auto port = std::make_unique<InputPort>();
    port->SetNumber(number);
    port->SetName(name);
    return port;
}

std::unique_ptr<OutputPort> makeOutput(int number, const QString& name)
{
    auto port = std::make_unique<OutputPort>();
    port->SetNumber(number);
    port->SetName(name);
    return port;
}

// Sends one drag-enter event and returns whether the tile accepted it. With asText false the same
// bytes go under an octet-stream type, so the mime data carries no text at all.
bool sendDragEnter(QWidget* tile, const QString& text, bool asText = true)
{
    QMimeData mime;
    if (asText)
        mime.setText(text);
    else
        mime.setData(QStringLiteral("application/octet-stream"), text.toLatin1());
    // The point (2, 2) lies inside the tile. The offered action is copy with the left button.
    QDragEnterEvent event(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &event);
    return event.isAccepted();
}

// Qt delivers a drop only to a widget that a drag entered first.
void sendDrop(QWidget* tile, const QString& text)
{
    // The enter uses the same text as the drop, so whatever the tile decided on entering applies
    // to this drop.
    sendDragEnter(tile, text);
    QMimeData mime;
    mime.setText(text);
    QDropEvent event(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tile, &event);
}

// `button` is the button that changed; `held` is the set still down. A MouseMove with LeftButton
// held and NoButton changed is how the tests start a drag.
void sendMouse(QWidget* tile, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held)
{
    // The global position is derived with mapToGlobal, so slots can compare it against
    // tile.mapToGlobal(QPoint(3, 3)).
    QMouseEvent event(type, QPointF(3, 3), tile->mapToGlobal(QPointF(3, 3)), button, held, Qt::NoModifier);
    QApplication::sendEvent(tile, &event);
}

// Colours of the pictures' data.
constexpr QRgb kScreen = 0xFF60A8F0;
// This is the loudspeaker cone's grey. Regions counts a cone only when black surrounds it on every
// side.
constexpr QRgb kCone = 0xFFC0C0C0;
constexpr QRgb kBlack = 0xFF000000;

// Regions of 4-connected pixels of one colour that `counts` accepts every
// pixel around of (outside the image counts as transparent).
int Regions(const QImage& image, QRgb colour, const std::function<bool(QRgb around)>& counts)
{
    // `seen` marks every pixel already put in some region, so each pixel is flood-filled at most
    // once across the whole scan.
    QSet<QPoint> seen;
    int regions = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Pixels of another colour are skipped, and so are pixels already claimed by an
            // earlier region. That way each region is counted once, starting from its
            // top-left-most pixel in scan order.
            if (image.pixel(x, y) != colour || seen.contains(QPoint(x, y)))
                continue;
            // A region stays accepted only if `counts` approves every neighbour of every one of
            // its pixels that is of a different colour.
            bool accepted = true;
            QList<QPoint> todo{QPoint(x, y)};
            seen.insert(QPoint(x, y));
            while (!todo.isEmpty()) {
                // The list is used as a stack (takeLast), which gives a depth-first fill. The
                // order does not change which pixels join the region.
                const QPoint p = todo.takeLast();
                for (const QPoint step : {QPoint(1, 0), QPoint(-1, 0), QPoint(0, 1), QPoint(0, -1)}) {
                    const QPoint q = p + step;
                    // Neighbours outside the image are read as 0. The cone filter rejects 0, so a
                    // grey area touching the border never counts as a loudspeaker.
                    const QRgb around = image.valid(q) ? image.pixel(q) : 0;
                    if (around != colour)
                        accepted = accepted && counts(around);
                    else if (!seen.contains(q)) {
                        seen.insert(q);
                        todo.append(q);
                    }
                }
            }
            // The bool adds one when accepted, else zero. For example, two grey blobs both ringed
            // in black give 2.
            regions += accepted;
        }
    }
    return regions;
}

// The volume control and every picture, three times their size, with
// the tile modes that show pictures.
void SavePictures(const QString& dir)
{
    // mkpath creates the directory and any missing parents, so SHOTS_DIR may name a new nested
    // path.
    QDir().mkpath(dir);
    Volume control;
    // The volume is set to 70 so the slider sits at a visible, non-end position in the saved
    // image.
    control.SetVolume(70);
    control.grab().save(dir + "/volume.png");
    QWidget board;
    board.setStyleSheet("background: white");
    // `x` is the left edge of the next picture. Each picture is scaled three times and followed by
    // an 8 px gap. For example, the 23 px input picture becomes 69 px, so the next one starts at 4
    // + 69 + 8 = 81.
    int x = 4;
    for (auto p : allPixmaps) {
        auto* l = new QLabel(&board);
        l->setPixmap((*p)->scaled((*p)->size() * 3));
        l->move(x, 4);
        l->adjustSize();
        x += (*p)->width() * 3 + 8;
    }
    auto in = makeInput(3, "PC");
    auto out = makeOutput(12, "Workstation-Seventeen");
    const int y = 110;
    // These are the tile modes that show a picture or name text. Modes 1 and 5 get the input port;
    // the rest get the output port with the long name, to show cutting.
    for (int mode : {1, 2, 4, 5, 6}) {
        auto* t = new ViewIcon(mode == 1 || mode == 5 ? static_cast<Port*>(in.get()) : out.get(), mode,
                               *CommonView::outputPixmap, &board);
        // Tiles sit 70 px apart by mode number: mode 1 at x = 4 and mode 6 at x = 354.
        t->move(4 + (mode - 1) * 70, y);
        t->adjustSize();
    }
    // The width is the running `x`, so the board ends just after the last picture's gap.
    board.resize(x, 160);
    board.grab().save(dir + "/pictures.png");
}

} // namespace

// This test class drives CommonView, ViewIcon and Volume directly. Every drag goes through the
// scripted driver instead of Qt's real drag loop.
class TestViewParts : public QObject {
    Q_OBJECT
private slots:
    // The driver is installed first and then reset to a fresh ScriptedDrag. Because the installed
    // pointer is the same member, each test starts with no `during`, no texts, zero cancels and
    // freedInLoop off.
    void init() { ViewIcon::setDragDriver(&m_driver); m_driver = ScriptedDrag(); }
    // Clearing the driver after each test leaves no ViewIcon pointing at a test's state.
    void cleanup() { ViewIcon::setDragDriver(nullptr); }

    void lineColours_data();
    void lineColours();
    void classWideImagesFollowTheViews();
    void confirmConnectToAll_data();
    void confirmConnectToAll();
    void tileModes_data();
    void tileModes();
    void dragEnterRules_data();
    void dragEnterRules();
    void dropHandsOverBothTexts();
    void clicksByKindAndButton_data();
    void clicksByKindAndButton();
    void dragStartsOnlyWhenEnabled();
    void dragFromAnotherViewIsRefused();
    void tileDeletedDuringItsDrag();
    void dragFreedInsideItsLoop();
    void volumeSliderIsUpsideDown_data();
    void volumeSliderIsUpsideDown();
    void volumeSignals();
    void muteSignals();
    void pictures_data();
    void pictures();

private:
    // This is the drag driver that every ViewIcon uses while a test runs. It is reset in init.
    ScriptedDrag m_driver;
};

void TestViewParts::lineColours_data()
{
    // The rows pin down the colours for 1 to 8, show that 9 and 25 repeat 1 and that 32 repeats 8,
    // and show that 0, 33 and -1 all fall back to black.
    QTest::addColumn<int>("n");
    QTest::addColumn<QColor>("colour");
    const QColor red(255, 0, 0), black(0, 0, 0), brown(128, 64, 0);
    QTest::newRow("1 red") << 1 << red;
    QTest::newRow("9 red") << 9 << red;
    QTest::newRow("25 red") << 25 << red;
    QTest::newRow("2 black") << 2 << black;
    QTest::newRow("3 blue") << 3 << QColor(0, 0, 255);
    QTest::newRow("4 green") << 4 << QColor(0, 210, 0);
    QTest::newRow("5 dark red") << 5 << QColor(128, 0, 0);
    QTest::newRow("6 orange") << 6 << QColor(220, 100, 25);
    QTest::newRow("7 magenta") << 7 << QColor(240, 0, 240);
    QTest::newRow("8 brown") << 8 << brown;
    QTest::newRow("32 brown") << 32 << brown;
    QTest::newRow("0 black") << 0 << black;
    QTest::newRow("33 black") << 33 << black;
    QTest::newRow("-1 black") << -1 << black;
}

void TestViewParts::lineColours()
{
    QFETCH(int, n);
    QFETCH(QColor, colour);
    QCOMPARE(CommonView::lineColor(n), colour);
}

void TestViewParts::classWideImagesFollowTheViews()
{
    // No view may exist yet, so every class-wide pixmap pointer must start null. This holds only
    // because every earlier test destroys its views.
    for (auto p : allPixmaps)
        QVERIFY(!*p);
    auto first = std::make_unique<PlainView>();
    auto second = std::make_unique<PlainView>();
    // These are the expected sizes in allPixmaps order. Input and output are 23×21, the single and
    // all-both or all-audio pictures are 33×33, and the two KVM pictures are 21×20.
    const QSize sizes[] = {{23, 21}, {23, 21}, {33, 33}, {33, 33}, {21, 20}, {33, 33}, {33, 33}, {21, 20}};
    for (int i = 0; i < 8; ++i) {
        QVERIFY(*allPixmaps[i]);
        QCOMPARE((*allPixmaps[i])->size(), sizes[i]);
        // With two views alive, each image's use count is 2, one per view.
        QCOMPARE(CommonView::imageUseCount(i), 2);
    }
    for (int i = 0; i < 6; ++i) {
        QVERIFY(*allIcons[i] && !(*allIcons[i])->isNull());
        QCOMPARE(CommonView::imageUseCount(8 + i), 2);
    }
    const QImage before = CommonView::inputPixmap->toImage();

    // Freeing one view must leave the images in place, because the second view still uses them.
    first.reset();
    for (auto p : allPixmaps)
        QVERIFY(*p);
    second.reset();
    // Indices 0 to 13 cover the 8 pixmaps and the 6 icons. All must be back to zero once the last
    // view is gone.
    for (int i = 0; i < 14; ++i)
        QCOMPARE(CommonView::imageUseCount(i), 0);
    for (auto p : allPixmaps)
        QVERIFY(!*p);
    for (auto icon : allIcons)
        QVERIFY(!*icon);

    // A new view rebuilds the images from nothing. The input picture must come out pixel-identical
    // to the one taken before.
    PlainView again;
    for (auto p : allPixmaps)
        QVERIFY(*p);
    QCOMPARE(CommonView::inputPixmap->toImage(), before);
}

void TestViewParts::confirmConnectToAll_data()
{
    // Each row pairs a way of answering the box with the result confirmConnectToAll must return.
    // Return must pick No, so No is the default button.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("enter chooses no") << "enter" << false;
    QTest::newRow("escape cancels") << "escape" << false;
    QTest::newRow("yes") << "&Yes" << true;
    QTest::newRow("no") << "&No" << false;
}

void TestViewParts::confirmConnectToAll()
{
    QFETCH(QString, answer);
    QFETCH(bool, confirmed);
    PlainView view;
    QString caption, text;
    QStringList buttons;
    // The box is modal. WhenModal answers it from inside its own event loop and records the
    // caption, text and button labels before pressing.
    WhenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        caption = box->windowTitle();
        text = box->text();
        for (QAbstractButton* b : box->buttons())
            buttons << b->text();
        if (answer == QLatin1String("enter"))
            QTest::keyClick(box, Qt::Key_Return);
        else if (answer == QLatin1String("escape"))
            QTest::keyClick(box, Qt::Key_Escape);
        else
            for (QAbstractButton* b : box->buttons())
                if (b->text() == answer)
                    b->click();
    });
    // The call blocks in the box's loop until the answer above is given.
    QCOMPARE(view.confirmConnectToAll(), confirmed);
    QCOMPARE(caption, QStringLiteral("Connect Input To All Outputs"));
    QCOMPARE(text, QStringLiteral("Are you sure you wish to Connect To All?"));
    // Sorting makes the check independent of the order in which the box lays out its buttons.
    buttons.sort();
    QCOMPARE(buttons, QStringList({"&No", "&Yes", "Cancel"}));
}

void TestViewParts::tileModes_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<int>("hPolicy");
    QTest::addColumn<int>("vPolicy");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("align");
    const int P = QSizePolicy::Preferred, M = QSizePolicy::Maximum, X = QSizePolicy::MinimumExpanding,
              N = QSizePolicy::Minimum;
    const int C = Qt::AlignCenter, L = Qt::AlignLeft | Qt::AlignVCenter;
    // "PC" plus ten spaces makes 12 characters, the same length as the cut name "Workstation-". So
    // text modes 2 and 6 pad or cut the name to 12 characters.
    const QString pc10 = QStringLiteral("PC") + QString(10, ' ');
    QTest::newRow("0 empty") << 5 << 0 << "PC" << 3 << "" << false << P << P << int(QFrame::NoFrame) << false << C;
    QTest::newRow("1 picture") << -1 << 1 << "PC" << 3 << "" << true << M << M << int(QFrame::NoFrame) << false << C;
    // Switching from mode 5, which is boxed, to mode 1 keeps the Box frame. Built directly in mode
    // 1, the tile has no frame.
    QTest::newRow("1 keeps the box") << 5 << 1 << "PC" << 3 << "" << true << M << M << int(QFrame::Box) << false << C;
    QTest::newRow("2 cut") << 5 << 2 << "Workstation-Seventeen" << 3 << "Workstation-" << false << X << P
                           << int(QFrame::NoFrame) << false << L;
    QTest::newRow("2 padded") << -1 << 2 << "PC" << 3 << pc10 << false << X << P << int(QFrame::NoFrame) << false << L;
    QTest::newRow("4 bold number") << 5 << 4 << "PC" << 3 << "3" << false << N << N << int(QFrame::Box) << true << C;
    // Mode 6 prefixes the port number and ". " to the 12-character name. For port 12,
    // "Workstation-Seventeen" becomes "12. Workstation-".
    QTest::newRow("6 numbered") << -1 << 6 << "PC" << 3 << ("3. " + pc10) << false << X << P
                                << int(QFrame::NoFrame) << false << L;
    QTest::newRow("6 numbered cut") << -1 << 6 << "Workstation-Seventeen" << 12 << "12. Workstation-" << false << X
                                    << P << int(QFrame::NoFrame) << false << L;
    QTest::newRow("3 boxed picture") << -1 << 3 << "PC" << 3 << "" << true << P << P << int(QFrame::Box) << false << C;
    QTest::newRow("5 boxed picture") << -1 << 5 << "PC" << 3 << "" << true << P << P << int(QFrame::Box) << false << C;
    QTest::newRow("7 boxed picture") << -1 << 7 << "PC" << 3 << "" << true << P << P << int(QFrame::Box) << false << C;
    // Mode 9 is read as 9 & 7 = 1, so it looks exactly like the "1 picture" row.
    QTest::newRow("high bits ignored") << -1 << 9 << "PC" << 3 << "" << true << M << M << int(QFrame::NoFrame)
                                       << false << C;
}

void TestViewParts::tileModes()
{
    QFETCH(int, before);
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(bool, picture);
    QFETCH(int, hPolicy);
    QFETCH(int, vPolicy);
    QFETCH(int, frame);
    QFETCH(bool, bold);
    QFETCH(int, align);
    PlainView view;
    auto port = makeInput(number, name);
    // The view is built first, so CommonView::inputPixmap is non-null when the tile copies it.
    ViewIcon tile(port.get(), before < 0 ? mode : before, *CommonView::inputPixmap, &view);
    if (before >= 0)
        tile.setMode(mode);
    // Only the low three bits of the mode are kept.
    QCOMPARE(tile.mode(), mode & 7);
    QCOMPARE(tile.label()->text(), text);
    QCOMPARE(!tile.label()->pixmap().isNull(), picture);
    QCOMPARE(int(tile.sizePolicy().horizontalPolicy()), hPolicy);
    QCOMPARE(int(tile.sizePolicy().verticalPolicy()), vPolicy);
    QCOMPARE(int(tile.frameShape()), frame);
    QCOMPARE(tile.label()->font().bold(), bold);
    QCOMPARE(int(tile.label()->alignment()), align);
}

void TestViewParts::dragEnterRules_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asText");
    QTest::addColumn<bool>("outputTile");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("output over output") << "Output 2" << true << true << true << false;
    QTest::newRow("output over input") << "Output 2" << true << false << true << true;
    QTest::newRow("input over input") << "Input 5" << true << false << true << false;
    QTest::newRow("input over output") << "Input 5" << true << true << true << true;
    QTest::newRow("other text") << "hello" << true << false << true << true;
    QTest::newRow("case counts") << "output 2" << true << true << true << true;
    QTest::newRow("not text") << "Output 2" << false << false << true << false;
    QTest::newRow("drag and drop off") << "Output 2" << true << false << false << false;
}

void TestViewParts::dragEnterRules()
{
    QFETCH(QString, text);
    QFETCH(bool, asText);
    QFETCH(bool, outputTile);
    QFETCH(bool, enabled);
    QFETCH(bool, accepted);
    PlainView view;
    auto in = makeInput(3, "PC");
    auto out = makeOutput(3, "Desk");
    ViewIcon tile(outputTile ? static_cast<Port*>(out.get()) : in.get(), 2, QPixmap(), &view);
    tile.setEnableDragNDrop(enabled);
    QCOMPARE(sendDragEnter(&tile, text, asText), accepted);
    // The highlight follows acceptance exactly, and a drag-leave always clears it.
    QCOMPARE(tile.isHighlighted(), accepted);
    QDragLeaveEvent leave;
    QApplication::sendEvent(&tile, &leave);
    QVERIFY(!tile.isHighlighted());
}

void TestViewParts::dropHandsOverBothTexts()
{
    PlainView view;
    auto in = makeInput(3, "PC");
    ViewIcon tile(in.get(), 2, QPixmap(), &view);
    QList<Link> links;
    // linkObjects hands over the dropped text and the tile's own "Kind number" text. For input 3
    // that is "Input 3".
    connect(&tile, &ViewIcon::linkObjects, this,
            [&](const char* dropped, const char* own) { links.append(Link{dropped, own}); });
    sendDrop(&tile, "Output 2");
    QCOMPARE(links.size(), 1);
    QCOMPARE(links[0].dropped, QByteArray("Output 2"));
    QCOMPARE(links[0].own, QByteArray("Input 3"));
    // The drop clears the highlight that the preceding enter switched on.
    QVERIFY(!tile.isHighlighted());
    // Text from another application naming neither kind still links; with
    // drag and drop off nothing does.
    sendDrop(&tile, "anything");
    QCOMPARE(links.size(), 2);
    QCOMPARE(links[1].dropped, QByteArray("anything"));
    tile.setEnableDragNDrop(false);
    sendDrop(&tile, "Output 2");
    QCOMPARE(links.size(), 2);
}

void TestViewParts::clicksByKindAndButton_data()
{
    QTest::addColumn<bool>("outputTile");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("signal");
    // The signal is chosen by port kind and by button. The middle button emits none of the four.
    QTest::newRow("input right") << false << int(Qt::RightButton) << "inputRight";
    QTest::newRow("input left") << false << int(Qt::LeftButton) << "inputLeft";
    QTest::newRow("output right") << true << int(Qt::RightButton) << "outputRight";
    QTest::newRow("output left") << true << int(Qt::LeftButton) << "outputLeft";
    QTest::newRow("middle") << true << int(Qt::MiddleButton) << "";
}

void TestViewParts::clicksByKindAndButton()
{
    QFETCH(bool, outputTile);
    QFETCH(int, button);
    QFETCH(QString, signal);
    PlainView view;
    auto in = makeInput(3, "PC");
    auto out = makeOutput(3, "Desk");
    ViewIcon tile(outputTile ? static_cast<Port*>(out.get()) : in.get(), 2, QPixmap(), &view);
    // Clicks do not depend on drag and drop.
    tile.setEnableDragNDrop(false);
    QStringList seen;
    QPoint where;
    // The outer lambda captures `name` by value, so each connection reports its own signal name.
    // It also checks that the emitted tile is this one and keeps the global position.
    auto note = [&](const char* name) {
        return [&seen, &where, name, &tile](ViewIcon* t, QPoint global) {
            QCOMPARE(t, &tile);
            seen << name;
            where = global;
        };
    };
    connect(&tile, &ViewIcon::inputRightClicked, this, note("inputRight"));
    connect(&tile, &ViewIcon::inputLeftClicked, this, note("inputLeft"));
    connect(&tile, &ViewIcon::outputRightClicked, this, note("outputRight"));
    connect(&tile, &ViewIcon::outputLeftClicked, this, note("outputLeft"));
    // A release alone, with no press before it, is enough to emit the click signal.
    sendMouse(&tile, QEvent::MouseButtonRelease, Qt::MouseButton(button), Qt::NoButton);
    QCOMPARE(seen, signal.isEmpty() ? QStringList() : QStringList(signal));
    if (!signal.isEmpty())
        QCOMPARE(where, tile.mapToGlobal(QPoint(3, 3)));
}

void TestViewParts::dragStartsOnlyWhenEnabled()
{
    PlainView view;
    auto out = makeOutput(2, "Desk");
    ViewIcon tile(out.get(), 2, QPixmap(), &view);
    tile.setEnableDragNDrop(false);
    // A left-held move with drag and drop off must not reach the driver at all.
    sendMouse(&tile, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    QVERIFY(m_driver.texts.isEmpty());
    tile.setEnableDragNDrop(true);
    bool runningInside = false;
    // Inside the loop, the session must report a running drag sourced from this tile, and the
    // QDrag must be parented to the tile.
    m_driver.during = [&](QDrag* drag) {
        runningInside = ViewIcon::dragRunning() && ViewIcon::dragSource() == &tile;
        QCOMPARE(drag->parent(), &tile);
        // A tile refuses its own drag.
        QVERIFY(!sendDragEnter(&tile, drag->mimeData()->text()));
    };
    sendMouse(&tile, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    // The drag text is the port kind and number, "Output 2" for output 2. Exactly one drag ran.
    QCOMPARE(m_driver.texts, QStringList({"Output 2"}));
    QVERIFY(runningInside);
    // Once exec returns, the session is over.
    QVERIFY(!ViewIcon::dragRunning());
}

void TestViewParts::dragFromAnotherViewIsRefused()
{
    PlainView first, second;
    auto out2 = makeOutput(2, "Desk");
    auto in3 = makeInput(3, "PC");
    auto in4 = makeInput(4, "Server");
    ViewIcon source(out2.get(), 2, QPixmap(), &first);
    ViewIcon sameView(in4.get(), 2, QPixmap(), &first);
    ViewIcon otherView(in3.get(), 2, QPixmap(), &second);
    QList<Link> links;
    for (ViewIcon* t : {&sameView, &otherView})
        connect(t, &ViewIcon::linkObjects, this,
                [&](const char* dropped, const char* own) { links.append(Link{dropped, own}); });
    // While a drag from the first view runs, a tile in the second view refuses both enter and
    // drop. A tile in the same view accepts both.
    m_driver.during = [&](QDrag* drag) {
        const QString text = drag->mimeData()->text();
        QVERIFY(!sendDragEnter(&otherView, text));
        sendDrop(&otherView, text);
        QVERIFY(sendDragEnter(&sameView, text));
        sendDrop(&sameView, text);
    };
    sendMouse(&source, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    // Only the same-view tile linked, so its own text is "Input 4".
    QCOMPARE(links.size(), 1);
    QCOMPARE(links[0].own, QByteArray("Input 4"));
    // Once the drag is over, text from outside follows the plain rules again.
    QVERIFY(sendDragEnter(&otherView, "Output 2"));
}

void TestViewParts::tileDeletedDuringItsDrag()
{
    // The view is on the heap so it can be deleted mid-drag. The tile, its child, goes with it.
    auto view = new PlainView;
    auto out = makeOutput(2, "Desk");
    auto* tile = new ViewIcon(out.get(), 2, QPixmap(), view);
    QPointer<QDrag> dragSeen;
    m_driver.during = [&](QDrag* drag) {
        dragSeen = drag;
        delete view;
        // The drag object must outlive the loop that still runs it.
        QVERIFY(dragSeen);
        // With the tile gone, the session no longer reports a source.
        QVERIFY(!ViewIcon::dragSource());
    };
    sendMouse(tile, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    // Destroying the source tile mid-drag cancels the drag once.
    QCOMPARE(m_driver.cancels, 1);
    QVERIFY(!ViewIcon::dragRunning());
    // The drag survives the tile and is freed only by the driver's deferred deletion. QTRY_VERIFY
    // spins the event loop until the QPointer turns null.
    QTRY_VERIFY(!dragSeen);
}

// Qt owns the drag once its loop runs and may free it before the loop
// returns; the tile and the session end without touching it.
void TestViewParts::dragFreedInsideItsLoop()
{
    PlainView view;
    auto out = makeOutput(2, "Desk");
    ViewIcon tile(out.get(), 2, QPixmap(), &view);
    // Here exec deletes the drag itself before returning, instead of deferring the deletion.
    m_driver.freedInLoop = true;
    sendMouse(&tile, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    QCOMPARE(m_driver.texts, QStringList({"Output 2"}));
    QVERIFY(!ViewIcon::dragRunning());
    // After the loop, no QDrag is left among the tile's children.
    QVERIFY(tile.findChildren<QDrag*>().isEmpty());
}

void TestViewParts::volumeSliderIsUpsideDown_data()
{
    QTest::addColumn<int>("volume");
    QTest::addColumn<int>("slider");
    // The slider value is 99 minus the volume: 0 gives 99, 99 gives 0, and 50 gives 49.
    QTest::newRow("silence") << 0 << 99;
    QTest::newRow("full") << 99 << 0;
    QTest::newRow("half") << 50 << 49;
}

void TestViewParts::volumeSliderIsUpsideDown()
{
    QFETCH(int, volume);
    QFETCH(int, slider);
    Volume control;
    control.SetVolume(volume);
    QCOMPARE(control.slider()->value(), slider);
    // Full volume stands at the top.
    QVERIFY(control.slider()->invertedAppearance());
}

void TestViewParts::volumeSignals()
{
    Volume control;
    // The control has a fixed object name, size and child geometry.
    QCOMPARE(control.objectName(), QStringLiteral("VolumeWidget"));
    QCOMPARE(control.size(), QSize(124, 194));
    QCOMPARE(control.slider()->objectName(), QStringLiteral("Volume"));
    QCOMPARE(control.slider()->geometry(), QRect(20, 10, 20, 84));
    QCOMPARE(control.muteBox()->geometry(), QRect(9, 100, 50, 20));
    // Port 3 and output true are carried unchanged in every VolumeChanged emission.
    control.SetVolume(40);
    control.SetPort(3);
    control.EnableOutput(true);
    QSignalSpy spy(&control, &Volume::VolumeChanged);
    // Slider 0 maps to volume 99, so one signal carries (99, 3, true).
    control.slider()->setValue(0);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.takeFirst(), QList<QVariant>({99, 3, true}));
    // One dragged step arrives twice.
    control.slider()->setSliderDown(true);
    control.slider()->setSliderPosition(1);
    control.slider()->setSliderDown(false);
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0), QList<QVariant>({98, 3, true}));
    QCOMPARE(spy.at(1), spy.at(0));
}

void TestViewParts::muteSignals()
{
    Volume control;
    // Each click toggles the mute box. It sends the new checked state, the port set here and the
    // output flag, so two clicks give true and then false.
    control.MuteEnable(false);
    control.SetPort(2);
    control.EnableOutput(false);
    QSignalSpy spy(&control, &Volume::MuteChanged);
    control.muteBox()->click();
    control.muteBox()->click();
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0), QList<QVariant>({true, 2, false}));
    QCOMPARE(spy.at(1), QList<QVariant>({false, 2, false}));
}

void TestViewParts::pictures_data()
{
    QTest::addColumn<int>("index");  // in allPixmaps
    QTest::addColumn<int>("screens");
    QTest::addColumn<int>("loudspeakers");
    QTest::newRow("input") << 0 << 0 << 0;
    QTest::newRow("output") << 1 << 1 << 0;
    QTest::newRow("connect both") << 2 << 1 << 1;
    QTest::newRow("connect audio") << 3 << 0 << 1;
    QTest::newRow("connect kvm") << 4 << 1 << 0;
    QTest::newRow("connect all both") << 5 << 2 << 2;
    QTest::newRow("connect all audio") << 6 << 0 << 2;
    QTest::newRow("connect all kvm") << 7 << 3 << 0;
}

// Each class-wide pixmap is its own picture, pixel for pixel, and the
// pictures show what their names say: a monitor has a screen, a
// loudspeaker a grey cone outlined in black. Saved for a look by eye when
// SHOTS_DIR is set.
void TestViewParts::pictures()
{
    QFETCH(int, index);
    QFETCH(int, screens);
    QFETCH(int, loudspeakers);
    // The view exists only so the class-wide pixmaps are built.
    PlainView view;
    const QImage image = (*allPixmaps[index])->toImage().convertToFormat(QImage::Format_ARGB32);
    // The stored pixmap must equal the picture built straight from its own data, pixel for pixel.
    QCOMPARE(image, QImage(pictureData[index]).convertToFormat(QImage::Format_ARGB32));
    // Every connected screen-coloured area counts, whatever surrounds it.
    QCOMPARE(Regions(image, kScreen, [](QRgb) { return true; }), screens);
    QCOMPARE(Regions(image, kCone, [](QRgb around) { return around == kBlack; }), loudspeakers);

    const QString dir = qEnvironmentVariable("SHOTS_DIR");
    // Pictures are saved only on the first row, so SavePictures runs once per run.
    if (!dir.isEmpty() && index == 0)
        SavePictures(dir);
}

QTEST_MAIN(TestViewParts)
#include "test_view_parts.moc"
