// The matrix view as a widget: its size on each desktop width, what it
// draws, the mouse-tracking highlight, the redraw tick, and what every
// click and menu choice requests.
#include <QtTest>

#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSlider>
#include <QCheckBox>

#include <memory>

#include "matrixviewdriver.h"
#include "model/settingshandler.h"
#include "model/virtualswitch.h"
#include "views/matrixlayout.h"
#include "views/matrixview.h"
#include "views/viewpictures.h"
#include "views/viewtype.h"
#include "views/volume.h"
#include "tests/common/view_client.h"

using namespace matrixtest;

namespace {

// Drives a MatrixView widget through QtTest, with a VirtualSwitch from MakeSwitch as its model and
// the view's own layout and hit tests as the map of where things are. Target turns names such as
// "cell 2,3" into points, and WhatIsAt turns points back into names. PixelsOf, Outlined, CellShows
// and RowShows read a grabbed image cell by cell, and Record turns every signal the view emits
// into a line of text, so a test compares one list of strings. Menus and message boxes the view
// opens are handled by a UiDriver whose steps each test queues before the click that opens them.
// init rewrites the two matrix-view options before every test, under a temporary config home set
// once in initTestCase.
const char kRoot[] = "/Quenlor/Pellor2K";

// caps: k KVM switching, a audio switching, v input volume control, V
// output volume control. connections: "output:input:k|a|ka".
std::unique_ptr<VirtualSwitch> MakeSwitch(int outputs, int inputs, const QString& caps,
                                          const QStringList& connections = {})
{
    auto vs = std::make_unique<VirtualSwitch>();
    vs->SetSize(outputs, inputs);
    // Each capability letter is tested on its own and case matters, so "kaV" turns on KVM, audio
    // and output volume but not input volume.
    vs->SetSupportsKVMSwitching(caps.contains(QLatin1Char('k')));
    vs->SetSupportsAudioSwitching(caps.contains(QLatin1Char('a')));
    vs->SetSupportsInputVolumeControl(caps.contains(QLatin1Char('v')));
    vs->SetSupportsOutputVolumeControl(caps.contains(QLatin1Char('V')));
    vs->SetValid(true);
    // Each entry splits on ':' into output, input and type letters, so "3:5:ka" sets both a KVM
    // and an audio connection from output 3 to input 5. Every call in this file passes three
    // fields.
    for (const QString& c : connections) {
        const QStringList f = c.split(QLatin1Char(':'));
        if (f[2].contains(QLatin1Char('k')))
            vs->SetConnection(f[0].toInt(), f[1].toInt(), CT::Kvm);
        if (f[2].contains(QLatin1Char('a')))
            vs->SetConnection(f[0].toInt(), f[1].toInt(), CT::Audio);
    }
    return vs;
}

// Any type other than Audio prints as "kvm" in the log lines.
QString TypeName(CT type)
{
    return type == CT::Audio ? QStringLiteral("audio") : QStringLiteral("kvm");
}

// Every request the view emits, as text, into a list that may outlive it.
void Record(MatrixView* view, QStringList* log)
{
    // Each lambda has the view as its context object, so Qt drops these connections when the view
    // is destroyed, while the log, owned by the caller, stays readable.
    // viewDeletedDuringNestedLoop relies on that. A KVM connection of output 2 to input 3 logs
    // "conn 2,3,kvm".
    QObject::connect(view, &CommonView::doConnection, view, [log](int o, int i, CT t) {
        *log << QStringLiteral("conn %1,%2,%3").arg(o).arg(i).arg(TypeName(t));
    });
    QObject::connect(view, &CommonView::doConnectionToAll, view, [log](int i, CT t) {
        *log << QStringLiteral("all %1,%2").arg(i).arg(TypeName(t));
    });
    QObject::connect(view, &CommonView::pleaseRenameInput, view,
                     [log](int i) { *log << QStringLiteral("rename in %1").arg(i); });
    QObject::connect(view, &CommonView::pleaseRenameOutput, view,
                     [log](int o) { *log << QStringLiteral("rename out %1").arg(o); });
    // The bool goes through arg as a number, so an output-volume change to 89 on port 2 logs
    // "volume 89,2,1".
    QObject::connect(view, &CommonView::viewVolumeChanged, view, [log](int v, int p, bool out) {
        *log << QStringLiteral("volume %1,%2,%3").arg(v).arg(p).arg(out);
    });
    QObject::connect(view, &CommonView::viewMuteChanged, view, [log](bool m, int p, bool out) {
        *log << QStringLiteral("mute %1,%2,%3").arg(m).arg(p).arg(out);
    });
}

// "cell 2,3", "in# 2", "inpic 2", "out# 1", "outpic 1", "outname 1" or
// "nowhere": the centre of that box.
QPoint Target(const MatrixView& view, const QString& target)
{
    // The second word splits on ',' into a and b. For a one-number target like "in# 2", b comes
    // out 0 and is not used. For "nowhere", value(1) is empty, so both are 0.
    const MatrixLayout* l = view.matrixLayout();
    const QStringList f = target.split(QLatin1Char(' '));
    const QStringList n = f.value(1).split(QLatin1Char(','));
    const int a = n.value(0).toInt();
    const int b = n.value(1).toInt();
    if (f[0] == QLatin1String("cell"))
        return l->CellRect(a, b).center();
    if (f[0] == QLatin1String("in#"))
        return l->InputNumberRect(a).center();
    if (f[0] == QLatin1String("inpic"))
        return l->InputPictureRect(a).center();
    if (f[0] == QLatin1String("out#"))
        return l->OutputNumberRect(a).center();
    if (f[0] == QLatin1String("outpic"))
        return l->OutputPictureRect(a).center();
    if (f[0] == QLatin1String("outname"))
        return l->OutputNameRect(a).center();
    // Any other first word, "nowhere" included, lands two pixels inside the bottom-right corner.
    // The "released outside" row of clicks_data expects nothing to be hit there.
    return QPoint(view.width() - 2, view.height() - 2);
}

// What the view's hit tests find under a point, the first kind that hits.
QString WhatIsAt(const MatrixView& view, const QPoint& p)
{
    // The six hit tests run in a fixed order and the first one that succeeds names the point.
    // hitCell fills row then column, and "none" means all six missed.
    int r = 0, c = 0;
    if (view.hitCell(p, r, c))
        return QStringLiteral("cell %1,%2").arg(r).arg(c);
    int k = 0;
    if (view.hitInputNumber(p, k))
        return QStringLiteral("in# %1").arg(k);
    if (view.hitInputPicture(p, k))
        return QStringLiteral("inpic %1").arg(k);
    if (view.hitOutputNumber(p, k))
        return QStringLiteral("out# %1").arg(k);
    if (view.hitOutputPicture(p, k))
        return QStringLiteral("outpic %1").arg(k);
    if (view.hitOutputName(p, k))
        return QStringLiteral("outname %1").arg(k);
    return QStringLiteral("none");
}

// Pixels of that colour inside a cell, its black frame left out.
int PixelsOf(const QImage& image, const QRect& cell, const QColor& colour)
{
    // Only exact colour matches count, so pixels of a blended shade are left out. For
    // QRect(0,0,10,10) the scan covers x and y from 1 to 8, 64 pixels.
    int count = 0;
    const QRect inside = cell.adjusted(1, 1, -1, -1);
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (image.pixelColor(x, y) == colour)
                ++count;
    return count;
}

// A highlight outline of the row's colour lies on the cell's left edge.
bool Outlined(const QImage& image, const QRect& cell, const QColor& colour)
{
    // Only two pixels are sampled: the middle of the left edge and the middle of the top edge.
    // Both must carry the exact colour. connectionsDrawn expects black at the frame corners when
    // nothing is highlighted.
    return image.pixelColor(cell.left(), cell.center().y()) == colour
           && image.pixelColor(cell.center().x(), cell.top()) == colour;
}

// What a cell of row r shows: "" when it is all white inside its frame,
// else the connection picture ("kvm", "audio" or "both") scaled over the
// row's colour, exactly; "?" for anything else.
QString CellShows(const QImage& image, const QRect& cell, int r)
{
    // inside is in cell-local coordinates with origin (1,1), so it cuts the same region out of the
    // cell-sized expected image. Translated by the cell's top-left corner, it cuts the drawn
    // pixels out of the full grab.
    const QRect inside(1, 1, cell.width() - 2, cell.height() - 2);
    const QImage drawn = image.copy(inside.translated(cell.topLeft())).convertToFormat(QImage::Format_RGB32);
    // The white count equals the inner area only when every inner pixel is exactly white, meaning
    // no connection is drawn.
    if (PixelsOf(image, cell, Qt::white) == inside.width() * inside.height())
        return QString();
    // QMap iterates in key order (audio, both, kvm), and the first exact match wins.
    const QMap<QString, const char* const*> pictures{{"both", ViewPictures::connectBothXpm},
                                                     {"kvm", ViewPictures::connectKvmXpm},
                                                     {"audio", ViewPictures::connectAudioXpm}};
    for (auto it = pictures.begin(); it != pictures.end(); ++it) {
        // Rebuilds the cell as the row's line colour with the XPM scaled smoothly over the full
        // cell rect, frame included. Only the inner part is compared, pixel for pixel, so any
        // other scaling or fill colour ends in "?".
        QImage expected(cell.size(), QImage::Format_RGB32);
        expected.fill(CommonView::lineColor(r));
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(expected.rect(), QPixmap::fromImage(QImage(it.value())));
        painter.end();
        if (drawn == expected.copy(inside))
            return it.key();
    }
    return QStringLiteral("?");
}

// What each cell of a row shows, as CellShows tells it, "-" for white.
QStringList RowShows(MatrixView& view, int r)
{
    // One grab serves the whole row. Converting it to RGB32 matches the format of the images
    // CellShows builds. Columns run from 1 to numInputs.
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QStringList row;
    for (int c = 1; c <= view.numInputs(); ++c) {
        const QString shown = CellShows(image, view.matrixLayout()->CellRect(r, c), r);
        row << (shown.isEmpty() ? QStringLiteral("-") : shown);
    }
    return row;
}

}  // namespace

// Each private slot is a QtTest case. A slot whose name ends in _data supplies the rows that its
// namesake runs once each.
class TestMatrixView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void viewSize_data();
    void viewSize();
    void noSwitch();
    void hits_data();
    void hits();
    void connectionsDrawn_data();
    void connectionsDrawn();
    void redrawOnTick();
    void highlight();
    void clicks_data();
    void clicks();
    void handlersKeepTheirPorts_data();
    void handlersKeepTheirPorts();
    void volumeSubmenu();
    void togglesHoldForAllViews();
    void viewDeletedDuringNestedLoop_data();
    void viewDeletedDuringNestedLoop();
    void noInput_data();
    void noInput();

private:
    // Serves as XDG_CONFIG_HOME for the whole run. QTemporaryDir removes it when the test object
    // is destroyed.
    QTemporaryDir config;
};

void TestMatrixView::initTestCase()
{
    // Stops the run if the temporary directory could not be made, before the environment points at
    // it.
    QVERIFY(config.isValid());
    // Set before any SettingsHandler is created in this file, so settings that follow
    // XDG_CONFIG_HOME resolve under the temporary directory.
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    // initTestCase runs once, before every test case, so this single registration of CT covers
    // them all.
    RegisterCTMetaType();
}

void TestMatrixView::init()
{
    // The handler is local, but what it writes stays in the store. togglesHoldForAllViews reads
    // values back through a fresh handler later, and views created afterwards in each test start
    // from highlight on and connect-to-all off.
    SettingsHandler options;
    options.Init(SettingsHandler::Windows, kRoot);
    options.SetMatrixViewHighlightMouse(true);
    options.SetMatrixViewLeftClickConnectToAll(false);
}

void TestMatrixView::viewSize_data()
{
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    // Expected size on desktops 1280, 800 and 640 pixels wide.
    QTest::addColumn<QSize>("at1280");
    QTest::addColumn<QSize>("at800");
    QTest::addColumn<QSize>("at640");
    // Each output row adds 26 pixels of height and each input column adds 26 pixels of width. Zero
    // outputs give 70, and 4 outputs give 70+4*26=174. Eight inputs give 384, and 16 give
    // 384+8*26=592.
    QTest::newRow("4x8") << 4 << 8 << QSize(384, 174) << QSize(384, 174) << QSize(384, 174);
    QTest::newRow("8x8") << 8 << 8 << QSize(384, 278) << QSize(384, 278) << QSize(384, 278);
    QTest::newRow("16x16 never scales")
        << 16 << 16 << QSize(592, 486) << QSize(592, 486) << QSize(592, 486);
    // From 16x24 up, narrower desktops shrink the view. At 1280 the 24 inputs still follow the
    // 26-pixel step: 592+8*26=800.
    QTest::newRow("16x24") << 16 << 24 << QSize(800, 486) << QSize(616, 372) << QSize(494, 297);
    QTest::newRow("32x32") << 32 << 32 << QSize(1008, 902) << QSize(776, 692) << QSize(622, 553);
    // No outputs leave only the 70-pixel header band.
    QTest::newRow("0x8") << 0 << 8 << QSize(384, 70) << QSize(384, 70) << QSize(384, 70);
}

// Registered once per desktop width; each run checks the column of its own.
void TestMatrixView::viewSize()
{
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    QFETCH(QSize, at1280);
    QFETCH(QSize, at800);
    QFETCH(QSize, at640);
    // virtualGeometry spans the whole desktop. The run fails unless its width is one of the three
    // pinned values.
    const int width = QGuiApplication::primaryScreen()->virtualGeometry().width();
    // The registration names the width it pinned.
    if (qEnvironmentVariableIsSet("PINNED_SCREEN_WIDTH"))
        QCOMPARE(width, qEnvironmentVariableIntValue("PINNED_SCREEN_WIDTH"));
    QVERIFY2(width == 1280 || width == 800 || width == 640,
             qPrintable(QStringLiteral("screen width %1 is not pinned").arg(width)));
    // Widths other than 800 and 640 fall to at1280, and the QVERIFY2 above has already rejected
    // anything but 1280 there.
    const QSize expected = width == 800 ? at800 : width == 640 ? at640 : at1280;

    auto vs = MakeSwitch(outputs, inputs, QStringLiteral("ka"));
    MatrixView view(vs.get());
    // Equal size, minimum and maximum, with a Fixed horizontal policy, keep any layout from
    // stretching the widget. The grab confirms that the painted pixmap has that size too.
    QCOMPARE(view.size(), expected);
    QCOMPARE(view.minimumSize(), expected);
    QCOMPARE(view.maximumSize(), expected);
    QCOMPARE(view.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    QCOMPARE(view.grab().size(), expected);
    QCOMPARE(view.toolTip(), QStringLiteral("Click a square in the matrix to make a connection."));
}

// A view without a switch shows nothing and ignores every event and slot.
void TestMatrixView::noSwitch()
{
    // With a null switch the view builds no layout. Every event and slot below must return without
    // emitting anything, and grab must still paint.
    MatrixView view(nullptr);
    QStringList requestLog;
    QStringList* log = &requestLog;
    Record(&view, log);
    QVERIFY(!view.matrixLayout());
    view.grab();
    // Press and release at the same point with both buttons. Neither may emit a request.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton})
        Click(&view, QPoint(5, 5), QPoint(5, 5), button);
    Move(&view, QPoint(10, 10));
    view.setRequireUpdate();
    view.considerUpdating();
    view.recalculateAndRedraw();
    view.handleChangedOutputPortName(1);
    // Menu slots are called directly with no menu open, and they must emit nothing either.
    view.popupConnectionMenu_connectOutputToSingleInputBoth();
    view.popupInputMenu_connectInputToAllOutputsBoth();
    view.popupConnectionViaOutputMenuBoth(1);
    view.popupConnectOutputToInputAllType();
    view.connectInputToAllOutputsKvm(1);
    QCOMPARE(*log, QStringList());
}

void TestMatrixView::hits_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QString>("expected");
    // Default spacing, 4 outputs and 8 inputs: cells from (170, 64) every 26
    // pixels; the inner grid ends at (371, 161); outlines tile the gaps.
    QTest::newRow("first cell's corner") << QPoint(170, 64) << "cell 1,1";
    QTest::newRow("left of the inner grid") << QPoint(169, 64) << "none";
    // Gap pixels split at the midpoint: x 192 still belongs to column 1 and x 193 to column 2. y
    // 86 and 87 split rows 1 and 2 the same way.
    QTest::newRow("gap, first half") << QPoint(192, 64) << "cell 1,1";
    QTest::newRow("gap, second half") << QPoint(193, 64) << "cell 1,2";
    QTest::newRow("row gap, first half") << QPoint(170, 86) << "cell 1,1";
    QTest::newRow("row gap, second half") << QPoint(170, 87) << "cell 2,1";
    // The last cell starts at (170+7*26, 64+3*26) = (352, 142). Its far corner, 19 pixels on, is
    // (371, 161).
    QTest::newRow("last cell's corner") << QPoint(371, 161) << "cell 4,8";
    QTest::newRow("right of the inner grid") << QPoint(372, 161) << "none";
    QTest::newRow("below the inner grid") << QPoint(371, 162) << "none";
    QTest::newRow("input number outline corner") << QPoint(167, 3) << "in# 1";
    QTest::newRow("left of the input numbers") << QPoint(166, 10) << "none";
    QTest::newRow("input number 2 outline") << QPoint(193, 28) << "in# 2";
    QTest::newRow("input picture outline top") << QPoint(180, 29) << "inpic 1";
    QTest::newRow("last input picture outline") << QPoint(374, 54) << "inpic 8";
    QTest::newRow("right of the input pictures") << QPoint(375, 40) << "none";
    QTest::newRow("output number outline corner") << QPoint(3, 61) << "out# 1";
    QTest::newRow("output number outline, row 2") << QPoint(28, 87) << "out# 2";
    QTest::newRow("between number and name") << QPoint(30, 70) << "none";
    QTest::newRow("name box corner") << QPoint(32, 64) << "outname 1";
    QTest::newRow("name box far corner") << QPoint(131, 83) << "outname 1";
    QTest::newRow("between two names") << QPoint(131, 85) << "none";
    QTest::newRow("output picture outline") << QPoint(135, 61) << "outpic 1";
    QTest::newRow("last output picture outline") << QPoint(160, 164) << "outpic 4";
    QTest::newRow("between pictures and grid") << QPoint(163, 100) << "none";
    QTest::newRow("titles") << QPoint(60, 10) << "none";
}

void TestMatrixView::hits()
{
    QFETCH(QPoint, point);
    QFETCH(QString, expected);
    // Every row uses the same 4x8 switch, so the coordinates in hits_data hold for all of them.
    auto vs = MakeSwitch(4, 8, QStringLiteral("ka"));
    MatrixView view(vs.get());
    QCOMPARE(WhatIsAt(view, point), expected);
}

void TestMatrixView::connectionsDrawn_data()
{
    QTest::addColumn<QString>("caps");
    // "row,column picture" of the cells filled in the row's colour.
    QTest::addColumn<QStringList>("filled");

    // Output 1 on input 3 for KVM (audio stays on 1), output 3 on input 5
    // for both, output 4 on input 6 for audio (KVM stays on 1).
    QTest::newRow("KVM and audio")
        << "ka" << QStringList{"1,1 audio", "1,3 kvm", "3,5 both", "4,1 kvm", "4,6 audio"};
    // With one capability only, only that type is drawn. The 3,5 connection, set for both types,
    // shows the kvm picture alone.
    QTest::newRow("KVM only") << "k" << QStringList{"1,3 kvm", "3,5 kvm", "4,1 kvm"};
    QTest::newRow("audio only") << "a" << QStringList{"1,1 audio", "3,5 audio", "4,6 audio"};
    // Without either capability no cell is filled, not even the ones on input 1.
    QTest::newRow("neither") << "" << QStringList{};
}

// Rows 1, 3 and 4 have colours no picture uses (red, blue, green): a
// connected cell shows its row's colour under the picture of its kind
// scaled into it, every other cell is white.
void TestMatrixView::connectionsDrawn()
{
    QFETCH(QString, caps);
    QFETCH(QStringList, filled);
    // Every row sets the same three connections, and caps alone decides what the view draws.
    auto vs = MakeSwitch(4, 8, caps, {"1:3:k", "3:5:ka", "4:6:a"});
    MatrixView view(vs.get());
    const QImage image = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const MatrixLayout* l = view.matrixLayout();
    for (int r : {1, 3, 4}) {
        for (int c = 1; c <= 8; ++c) {
            const QRect cell = l->CellRect(r, c);
            const QString at = QStringLiteral("%1,%2").arg(r).arg(c);
            // The leading ^ and trailing space keep "4,1" from matching "14,1" or "4,10", so at
            // most one entry fits a cell.
            const QStringList entry = filled.filter(QRegularExpression("^" + at + " "));
            // The row colour must appear exactly in the listed cells. This catches a drawn or
            // absent connection before the exact picture comparison.
            QVERIFY2((PixelsOf(image, cell, CommonView::lineColor(r)) > 0) == !entry.isEmpty(),
                     qPrintable(at));
            // section(' ', 1) takes the picture word after "r,c".
            QCOMPARE(CellShows(image, cell, r), entry.isEmpty() ? QString() : entry[0].section(' ', 1));
            // The frame corners stay black in every checked cell, connected or not.
            QCOMPARE(image.pixelColor(cell.topLeft()), QColor(Qt::black));
            QCOMPARE(image.pixelColor(cell.bottomRight()), QColor(Qt::black));
        }
    }
    // The background shows between the cells and around the grid.
    QCOMPARE(image.pixelColor(l->CellRect(1, 1).right() + 3, 70), QColor(227, 224, 217));
    QCOMPARE(image.pixelColor(2, 2), QColor(227, 224, 217));
}

// A model change shows at the next tick after setRequireUpdate, not before.
void TestMatrixView::redrawOnTick()
{
    auto vs = MakeSwitch(4, 8, QStringLiteral("ka"));
    MatrixView view(vs.get());
    view.considerUpdating();
    const QRect cell = view.matrixLayout()->CellRect(1, 7);
    const QColor red = CommonView::lineColor(1);
    QCOMPARE(PixelsOf(view.grab().toImage(), cell, red), 0);

    // Changing the model alone repaints nothing, so cell 1,7 still holds no red.
    vs->SetConnection(1, 7, CT::Audio);
    QCOMPARE(PixelsOf(view.grab().toImage(), cell, red), 0);
    view.setRequireUpdate();
    // QTRY_VERIFY keeps the event loop turning, up to its default timeout, until a tick repaints
    // the cell.
    QTRY_VERIFY(PixelsOf(view.grab().toImage(), cell, red) > 0);
}

void TestMatrixView::highlight()
{
    auto vs = MakeSwitch(4, 8, QStringLiteral("ka"));
    MatrixView view(vs.get());
    const MatrixLayout* l = view.matrixLayout();
    // The hovered cells are in row 3, so the outline is expected in row 3's line colour.
    const QColor blue = CommonView::lineColor(3);
    const auto outlined = [&](int r, int c) {
        return Outlined(view.grab().toImage(), l->CellRect(r, c), blue);
    };

    // Not before the event loop has run once.
    Move(&view, l->CellRect(3, 5).center());
    QVERIFY(!outlined(3, 5));
    // After one pass of the event loop, later moves start to draw.
    QCoreApplication::processEvents();

    // A move inside the same cell leaves the outline off. The test then leaves for 3,4 and comes
    // back to 3,5 to enter the cell anew.
    Move(&view, l->CellRect(3, 5).center() + QPoint(1, 1));
    QVERIFY2(!outlined(3, 5), "moving within a cell draws nothing new");
    Move(&view, l->CellRect(3, 4).center());
    Move(&view, l->CellRect(3, 5).center());
    const QImage image = view.grab().toImage();
    // The highlight traces an L: row 3 from column 1 to the hovered column 5, and column 5 from
    // row 1 down to row 3.
    for (int c = 1; c <= 5; ++c)
        QVERIFY2(Outlined(image, l->CellRect(3, c), blue), qPrintable(QString::number(c)));
    for (int r = 1; r <= 3; ++r)
        QVERIFY2(Outlined(image, l->CellRect(r, 5), blue), qPrintable(QString::number(r)));
    // Nothing past the corner is outlined: column 6 of row 3, row 4 of column 5, and cell 2,4,
    // which lies on neither arm.
    QVERIFY(!Outlined(image, l->CellRect(3, 6), blue));
    QVERIFY(!Outlined(image, l->CellRect(4, 5), blue));
    QVERIFY(!Outlined(image, l->CellRect(2, 4), blue));

    // A Leave event clears the outline.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view, &leave);
    QVERIFY(!outlined(3, 5));

    // Switched off, moving draws nothing.
    MatrixView::highlightMouse = false;
    Move(&view, l->CellRect(3, 2).center());
    Move(&view, l->CellRect(3, 5).center());
    // The flag is static, shared by every view and kept across tests, so it is set back at once.
    // The grab must still show no outline from the moves made while it was off.
    MatrixView::highlightMouse = true;
    QVERIFY(!outlined(3, 5));
}

void TestMatrixView::clicks_data()
{
    QTest::addColumn<QString>("caps");
    QTest::addColumn<QSize>("size");  // outputs x inputs
    QTest::addColumn<QStringList>("connections");
    QTest::addColumn<bool>("leftClickToAll");
    // Buttons are stored as int and cast back to Qt::MouseButton in clicks.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("press");
    QTest::addColumn<QString>("release");
    // "describe", "choose:Item::Subitem" or "answer:Button", one per menu or box.
    QTest::addColumn<QStringList>("steps");
    // Each entry is one menu as the driver describes it: items split by '|', a submenu's items in
    // braces, '-' for a separator, '(x)' and '( )' for checked and unchecked toggles, and a
    // "<...>" tag on items that carry one. "*" skips the comparison.
    QTest::addColumn<QStringList>("menus");
    QTest::addColumn<QStringList>("requests");

    const int left = Qt::LeftButton;
    const int right = Qt::RightButton;
    // Width holds outputs and height holds inputs, as clicks passes them to MakeSwitch.
    const QSize s48(4, 8);
    const QSize s22(2, 2);
    const QString both = QStringLiteral("ka");
    const QStringList none;
    const QString confirm = QStringLiteral("Are you sure you wish to Connect To All?");
    // The ending shared by input menus of switching units: rename, then connect-to-all unchecked
    // and highlight checked, matching init's defaults.
    const QString tail = QStringLiteral("Rename|Left Clicking = Connect To All( )|"
                                        "Highlighted Mouse Tracking(x)");

    // Cells.
    QTest::newRow("right click on a cell")
        << both << s48 << none << false << right << "cell 2,3" << "cell 2,3"
        << QStringList{"describe"} << QStringList{"Highlighted Mouse Tracking(x)"} << none;
    // Cell 2,3 already on for KVM offers only the other half, and choosing it requests audio
    // alone.
    QTest::newRow("KVM only: connect audio too")
        << both << s48 << QStringList{"2:3:k"} << false << left << "cell 2,3" << "cell 2,3"
        << QStringList{"choose:Connect Audio Too"} << QStringList{"<both>Connect Audio Too"}
        << QStringList{"conn 2,3,audio"};
    QTest::newRow("audio only: connect KVM too")
        << both << s48 << QStringList{"2:3:a"} << false << left << "cell 2,3" << "cell 2,3"
        << QStringList{"choose:Connect Kvm/Video Too"}
        << QStringList{"<both>Connect Kvm/Video Too"} << QStringList{"conn 2,3,kvm"};
    const QString cellMenu = QStringLiteral(
        "<both>Connect Kvm/Video and Audio|<kvm>Connect Kvm/Video|<audio>Connect Audio");
    // An unconnected cell on a two-type unit opens a three-item menu. Choosing both requests kvm
    // first, then audio.
    QTest::newRow("unconnected: both")
        << both << s48 << none << false << left << "cell 2,3" << "cell 2,3"
        << QStringList{"choose:Connect Kvm/Video and Audio"} << QStringList{cellMenu}
        << QStringList{"conn 2,3,kvm", "conn 2,3,audio"};
    QTest::newRow("unconnected: KVM")
        << both << s48 << none << false << left << "cell 2,3" << "cell 2,3"
        << QStringList{"choose:Connect Kvm/Video"} << QStringList{cellMenu}
        << QStringList{"conn 2,3,kvm"};
    QTest::newRow("unconnected: audio")
        << both << s48 << none << false << left << "cell 4,8" << "cell 4,8"
        << QStringList{"choose:Connect Audio"} << QStringList{cellMenu}
        << QStringList{"conn 4,8,audio"};
    // Output 2 already sits on input 1 for both types, so the click opens nothing and requests
    // nothing.
    QTest::newRow("connected for both: no menu")
        << both << s48 << none << false << left << "cell 2,1" << "cell 2,1" << none << none
        << none;
    // A single-type unit connects at once, with no menu.
    QTest::newRow("audio-only unit: at once")
        << "a" << s48 << none << false << left << "cell 2,3" << "cell 2,3" << none << none
        << QStringList{"conn 2,3,audio"};
    QTest::newRow("KVM-only unit: at once")
        << "k" << s48 << none << false << left << "cell 2,3" << "cell 2,3" << none << none
        << QStringList{"conn 2,3,kvm"};
    QTest::newRow("unit without switching: nothing")
        << "" << s48 << none << false << left << "cell 2,3" << "cell 2,3" << none << none
        << none;
    // The cell under the release is the one connected. A release on a header or off the grid
    // requests nothing.
    QTest::newRow("released on another cell: that cell")
        << "a" << s48 << none << false << left << "cell 1,1" << "cell 2,2" << none << none
        << QStringList{"conn 2,2,audio"};
    QTest::newRow("released on a header: nothing")
        << "a" << s48 << none << false << left << "cell 1,1" << "in# 1" << none << none << none;
    QTest::newRow("released outside: nothing")
        << "a" << s48 << none << false << left << "cell 1,1" << "nowhere" << none << none
        << none;
    QTest::newRow("middle button: nothing")
        << "a" << s48 << none << false << int(Qt::MiddleButton) << "cell 1,1" << "cell 1,1"
        << none << none << none;

    // Left clicks on headers.
    QTest::newRow("input number, connect-to-all off")
        << "k" << s48 << none << false << left << "in# 3" << "in# 3" << none << none << none;
    // A single-type unit goes straight to the confirmation box, and &Yes requests all for kvm.
    QTest::newRow("input number, KVM-only unit, yes")
        << "k" << s48 << none << true << left << "in# 3" << "in# 3"
        << QStringList{"answer:&Yes"} << none << QStringList{"all 3,kvm"};
    QTest::newRow("input picture, audio-only unit, no")
        << "a" << s48 << none << true << left << "inpic 3" << "inpic 3"
        << QStringList{"answer:&No"} << none << none;
    const QString toAllMenu = QStringLiteral(
        "<allboth>Connect Input To All Outputs|<allkvm>Connect Input To All Outputs|"
        "<allaudio>Connect Input To All Outputs");
    // A two-type unit first opens a three-item menu whose entries share their text and differ in
    // tag, then the box.
    QTest::newRow("input picture, both: KVM")
        << both << s48 << none << true << left << "inpic 3" << "inpic 3"
        << QStringList{"choose:<allkvm>Connect Input To All Outputs", "answer:&Yes"}
        << QStringList{toAllMenu} << QStringList{"all 3,kvm"};
    QTest::newRow("input number, both: both")
        << both << s48 << none << true << left << "in# 8" << "in# 8"
        << QStringList{"choose:<allboth>Connect Input To All Outputs", "answer:&Yes"}
        << QStringList{toAllMenu} << QStringList{"all 8,kvm", "all 8,audio"};
    // Cancel on the box, even after a choice, requests nothing.
    QTest::newRow("input number, both: cancelled")
        << both << s48 << none << true << left << "in# 8" << "in# 8"
        << QStringList{"choose:<allaudio>Connect Input To All Outputs", "answer:Cancel"}
        << QStringList{toAllMenu} << none;
    // Output headers have no left-click action even with connect-to-all on.
    QTest::newRow("output number: nothing")
        << both << s48 << none << true << left << "out# 1" << "out# 1" << none << none << none;

    // Input menus. Output 1 on input 2 for both, output 3 for KVM only.
    QTest::newRow("input menu, both")
        << both << s48 << QStringList{"1:2:ka", "3:2:k"} << false << right << "in# 2" << "in# 2"
        << QStringList{"describe"}
        << QStringList{
               "<both>Connect Ports -> Kvm/Video and Audio{<allboth>Connect Input To All Outputs|-|"
               "<both>2. Out/User 2|<both>3. Out/User 3|<both>4. Out/User 4}|"
               "<kvm>Connect Ports -> Kvm/Video{<allkvm>Connect Input To All Outputs|-|"
               "<kvm>2. Out/User 2|<kvm>4. Out/User 4}|"
               "<audio>Connect Ports -> Audio{<allaudio>Connect Input To All Outputs|-|"
               "<audio>2. Out/User 2|<audio>3. Out/User 3|<audio>4. Out/User 4}|-|" + tail}
        << none;
    // Input volume support adds an audio-tagged volume submenu holding a widget.
    QTest::newRow("input menu, both, input volume")
        << "kav" << s22 << QStringList{"1:2:k"} << false << right << "inpic 2" << "inpic 2"
        << QStringList{"describe"}
        << QStringList{
               "<both>Connect Ports -> Kvm/Video and Audio{<allboth>Connect Input To All Outputs|-|"
               "<both>1. Out/User 1|<both>2. Out/User 2}|"
               "<kvm>Connect Ports -> Kvm/Video{<allkvm>Connect Input To All Outputs|-|"
               "<kvm>2. Out/User 2}|"
               "<audio>Connect Ports -> Audio{<allaudio>Connect Input To All Outputs|-|"
               "<audio>1. Out/User 1|<audio>2. Out/User 2}|-|"
               "<audio>Adjust Volume Settings{[widget]}|-|" + tail}
        << none;
    // A KVM-only unit gets one flat "Connect Ports..." submenu and no volume item, though input
    // volume is supported.
    QTest::newRow("input menu, KVM only, volume not offered")
        << "kv" << s22 << none << false << right << "in# 2" << "in# 2"
        << QStringList{"describe"}
        << QStringList{"<kvm>Connect Ports...{<allkvm>Connect Input To All Outputs|-|"
                       "<kvm>1. Out/User 1|<kvm>2. Out/User 2}|-|" + tail}
        << none;
    // Both outputs already sit on input 1, so the submenu holds only connect-to-all and a
    // separator.
    QTest::newRow("input menu, audio only, volume")
        << "av" << s22 << none << false << right << "in# 1" << "in# 1"
        << QStringList{"describe"}
        << QStringList{"<audio>Connect Ports...{<allaudio>Connect Input To All Outputs|-}|-|"
                       "<audio>Adjust Volume Settings{[widget]}|-|" + tail}
        << none;
    // Without switching, only rename and highlight remain. There is no connect-to-all toggle.
    QTest::newRow("input menu, no switching")
        << "v" << s22 << none << false << right << "in# 1" << "in# 1"
        << QStringList{"describe"} << QStringList{"Rename|Highlighted Mouse Tracking(x)"}
        << none;
    // A "choose:" path names the submenu, then "::", then the item.
    QTest::newRow("input menu: one output for audio")
        << both << s22 << none << false << right << "in# 2" << "in# 2"
        << QStringList{"choose:Connect Ports -> Audio::2. Out/User 2"} << QStringList{"*"}
        << QStringList{"conn 2,2,audio"};
    QTest::newRow("input menu: one output for both")
        << both << s22 << none << false << right << "in# 2" << "in# 2"
        << QStringList{"choose:Connect Ports -> Kvm/Video and Audio::1. Out/User 1"}
        << QStringList{"*"} << QStringList{"conn 1,2,kvm", "conn 1,2,audio"};
    QTest::newRow("input menu: all outputs for KVM")
        << both << s22 << none << false << right << "in# 2" << "in# 2"
        << QStringList{"choose:Connect Ports -> Kvm/Video::Connect Input To All Outputs",
                       "answer:&Yes"}
        << QStringList{"*"} << QStringList{"all 2,kvm"};
    QTest::newRow("input menu: rename")
        << "k" << s22 << none << false << right << "inpic 2" << "inpic 2"
        << QStringList{"choose:Rename"} << QStringList{"*"} << QStringList{"rename in 2"};

    // Output menus. Output 1 is on input 1 for both.
    QTest::newRow("output menu, both, output volume")
        << "kaV" << s22 << none << false << right << "out# 1" << "out# 1"
        << QStringList{"describe"}
        << QStringList{"<both>Connect Ports -> Kvm/Video and Audio{<both>2. In/Cpu 2}|"
                       "<kvm>Connect Ports -> Kvm/Video{<kvm>2. In/Cpu 2}|"
                       "<audio>Connect Ports -> Audio{<audio>2. In/Cpu 2}|-|"
                       "<audio>Adjust Volume Settings{[widget]}|-|"
                       "Rename|Highlighted Mouse Tracking(x)"}
        << none;
    QTest::newRow("output menu, audio only")
        << "a" << s22 << QStringList{"1:2:a"} << false << right << "outname 1" << "outname 1"
        << QStringList{"describe"}
        << QStringList{"<audio>Connect Ports...{<audio>1. In/Cpu 1}|-|"
                       "Rename|Highlighted Mouse Tracking(x)"}
        << none;
    QTest::newRow("output menu, KVM only, volume not offered")
        << "kV" << s22 << none << false << right << "outpic 2" << "outpic 2"
        << QStringList{"describe"}
        << QStringList{"<kvm>Connect Ports...{<kvm>2. In/Cpu 2}|-|"
                       "Rename|Highlighted Mouse Tracking(x)"}
        << none;
    QTest::newRow("output menu, no switching")
        << "V" << s22 << none << false << right << "out# 2" << "out# 2"
        << QStringList{"describe"} << QStringList{"Rename|Highlighted Mouse Tracking(x)"}
        << none;
    QTest::newRow("output menu: both")
        << both << s22 << none << false << right << "out# 2" << "out# 2"
        << QStringList{"choose:Connect Ports -> Kvm/Video and Audio::2. In/Cpu 2"}
        << QStringList{"*"} << QStringList{"conn 2,2,kvm", "conn 2,2,audio"};
    QTest::newRow("output menu: KVM")
        << "k" << s22 << none << false << right << "outname 2" << "outname 2"
        << QStringList{"choose:Connect Ports...::2. In/Cpu 2"} << QStringList{"*"}
        << QStringList{"conn 2,2,kvm"};
    QTest::newRow("output menu: rename")
        << "" << s22 << none << false << right << "out# 2" << "out# 2"
        << QStringList{"choose:Rename"} << QStringList{"*"} << QStringList{"rename out 2"};
    // Press and release on different boxes of the same output count as no click.
    QTest::newRow("pressed on a number, released on the name: nothing")
        << both << s22 << none << false << right << "out# 2" << "outname 2" << none << none
        << none;
}

void TestMatrixView::clicks()
{
    QFETCH(QString, caps);
    QFETCH(QSize, size);
    QFETCH(QStringList, connections);
    QFETCH(bool, leftClickToAll);
    QFETCH(int, button);
    QFETCH(QString, press);
    QFETCH(QString, release);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, menus);
    QFETCH(QStringList, requests);

    SettingsHandler options;
    options.Init(SettingsHandler::Windows, kRoot);
    // Written before the view is constructed, on top of init's reset.
    options.SetMatrixViewLeftClickConnectToAll(leftClickToAll);
    auto vs = MakeSwitch(size.width(), size.height(), caps, connections);
    MatrixView view(vs.get());
    QStringList requestLog;
    QStringList* log = &requestLog;
    Record(&view, log);

    UiDriver driver;
    // Steps are queued in order before the click, because the click opens the menus and boxes they
    // handle. "choose:" and "answer:" are both seven characters long, so mid(7) leaves the
    // payload.
    for (const QString& step : steps) {
        if (step == QLatin1String("describe"))
            driver.describeAndClose();
        else if (step.startsWith(QLatin1String("choose:")))
            driver.choose(step.mid(7).split(QStringLiteral("::")));
        else
            driver.answer(step.mid(7));
    }
    Click(&view, Target(view, press), Target(view, release), Qt::MouseButton(button));
    // Every queued step must have been consumed, and nothing the driver had no step for may have
    // opened.
    QTRY_COMPARE(driver.pending(), 0);
    QCOMPARE(driver.unexpected, QStringList());
    // Requests may arrive after the nested menu and box loops end, hence QTRY.
    QTRY_COMPARE(*log, requests);
    if (menus != QStringList{"*"})
        QCOMPARE(driver.menus, menus);
    // Every box shown must ask the connect-to-all question.
    for (const QString& text : driver.boxes)
        QCOMPARE(text, QStringLiteral("Are you sure you wish to Connect To All?"));
}

void TestMatrixView::handlersKeepTheirPorts_data()
{
    QTest::addColumn<QString>("first");    // left-clicked target
    QTest::addColumn<QString>("item");     // chosen in its menu
    QTest::addColumn<QString>("meanwhile");  // left-clicked while the handler pumps events
    QTest::addColumn<QStringList>("requests");

    QTest::newRow("connect-to-all keeps its input")
        << "in# 2" << "<allkvm>Connect Input To All Outputs" << "in# 5"
        << QStringList{"all 2,kvm"};
    QTest::newRow("both halves keep their cell")
        << "cell 2,3" << "Connect Kvm/Video and Audio" << "cell 3,4"
        << QStringList{"conn 2,3,kvm", "conn 2,3,audio"};
}

// Another click during a handler's event pump opens a menu of its own and
// changes the view's pending ports; the handler still acts on its own.
void TestMatrixView::handlersKeepTheirPorts()
{
    QFETCH(QString, first);
    QFETCH(QString, item);
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, requests);

    SettingsHandler options;
    options.Init(SettingsHandler::Windows, kRoot);
    // Connect-to-all on makes the in# left click open a menu, as the cell click does.
    options.SetMatrixViewLeftClickConnectToAll(true);
    auto vs = MakeSwitch(4, 8, QStringLiteral("ka"));
    MatrixView view(vs.get());
    QStringList requestLog;
    QStringList* log = &requestLog;
    Record(&view, log);

    UiDriver driver;
    // The first widget opened gets this handler. It posts the second click to wait in the queue,
    // closes the menu and triggers the item. The handler's event pump then delivers the second
    // click, whose menu describeAndClose takes.
    driver.then([&](QWidget* w) {
        PostClick(&view, Target(view, meanwhile), Qt::LeftButton);
        auto* menu = qobject_cast<QMenu*>(w);
        QAction* action = menu ? FindItem(menu, {item}) : nullptr;
        w->close();
        if (action)
            action->trigger();
    });
    driver.describeAndClose();  // the menu of the click in between
    // For an input header, the first handler's confirmation box follows and gets &Yes.
    if (first.startsWith(QLatin1String("in#")))
        driver.answer(QStringLiteral("&Yes"));
    Click(&view, Target(view, first), Target(view, first), Qt::LeftButton);
    QTRY_COMPARE(driver.pending(), 0);
    QTRY_COMPARE(*log, requests);
    // Only the in-between menu is described. One recorded menu shows the second click opened its
    // own, while the requests carry the first click's ports.
    QCOMPARE(driver.menus.size(), 1);
    QCOMPARE(driver.unexpected, QStringList());
}

// The volume control shows the port's values, requests nothing while it is
// set up, and reports the user's changes for that output.
void TestMatrixView::volumeSubmenu()
{
    // Audio switching with output volume, so output 2's menu carries the volume submenu.
    auto vs = MakeSwitch(2, 2, QStringLiteral("aV"));
    vs->SetOutputPortVolumeByNumber(2, 30);
    vs->SetOutputPortMuteStateByNumber(2, true);
    MatrixView view(vs.get());
    QStringList requestLog;
    QStringList* log = &requestLog;
    Record(&view, log);

    int sliderValue = -1;
    bool muteChecked = false;
    QStringList beforeUse;
    UiDriver driver;
    driver.then([&](QWidget* w) {
        auto* menu = qobject_cast<QMenu*>(w);
        QAction* item = menu ? FindItem(menu, {QStringLiteral("Adjust Volume Settings")}) : nullptr;
        Volume* control = item && item->menu() ? item->menu()->findChild<Volume*>() : nullptr;
        if (control) {
            // Snapshots the log at the moment the control is found, to show that filling it with
            // the port's values emitted nothing.
            beforeUse = *log;
            // The expectations pair the model's 30 with a slider value of 69, and the slider's 10
            // with "volume 89": each pair sums to 99.
            sliderValue = control->slider()->value();
            muteChecked = control->muteBox()->isChecked();
            control->slider()->setValue(10);
            // Clicking flips the mute box from checked to unchecked, hence "mute 0,2,1".
            control->muteBox()->click();
        }
        w->close();
    });
    Click(&view, Target(view, QStringLiteral("out# 2")), Target(view, QStringLiteral("out# 2")),
          Qt::RightButton);
    QTRY_COMPARE(driver.pending(), 0);
    QTRY_COMPARE(*log, (QStringList{"volume 89,2,1", "mute 0,2,1"}));
    QCOMPARE(beforeUse, QStringList());
    QCOMPARE(sliderValue, 69);
    QVERIFY(muteChecked);
}

// The two menu toggles write the options and hold for every matrix view.
void TestMatrixView::togglesHoldForAllViews()
{
    auto vs = MakeSwitch(2, 2, QStringLiteral("k"));
    // Two views share one switch, to show the toggles are not per view.
    MatrixView first(vs.get());
    MatrixView second(vs.get());
    QVERIFY(MatrixView::highlightMouse);
    QVERIFY(!MatrixView::leftClickConnectsToAll);

    UiDriver driver;
    // The first menu is the first view's cell menu, which flips highlight. The second is the
    // second view's input menu, which flips connect-to-all.
    driver.choose({QStringLiteral("Highlighted Mouse Tracking")});
    driver.choose({QStringLiteral("Left Clicking = Connect To All")});
    Click(&first, Target(first, QStringLiteral("cell 1,1")), Target(first, QStringLiteral("cell 1,1")),
          Qt::RightButton);
    Click(&second, Target(second, QStringLiteral("in# 1")), Target(second, QStringLiteral("in# 1")),
          Qt::RightButton);
    QTRY_COMPARE(driver.pending(), 0);
    // Both statics flipped after menus opened from different views.
    QVERIFY(!MatrixView::highlightMouse);
    QVERIFY(MatrixView::leftClickConnectsToAll);

    SettingsHandler options;
    // A fresh handler reads back what the toggles wrote.
    options.Init(SettingsHandler::Windows, kRoot);
    QVERIFY(!options.GetMatrixViewHighlightMouse());
    QVERIFY(options.GetMatrixViewLeftClickConnectToAll());
    // A left click on an input header of the first view now connects to all.
    QStringList requestLog;
    QStringList* log = &requestLog;
    // Record is attached only now, so the earlier right clicks stay out of the log.
    Record(&first, log);
    // A KVM-only unit goes straight to the confirmation box, so only the answer is queued.
    driver.answer(QStringLiteral("&Yes"));
    Click(&first, Target(first, QStringLiteral("in# 2")), Target(first, QStringLiteral("in# 2")),
          Qt::LeftButton);
    QTRY_COMPARE(*log, QStringList{"all 2,kvm"});
    QCOMPARE(driver.unexpected, QStringList());
}

void TestMatrixView::viewDeletedDuringNestedLoop_data()
{
    QTest::addColumn<QString>("caps");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("item");  // chosen first; none: the view goes at once
    QTest::addColumn<QStringList>("requests");

    // An empty item deletes the view as soon as its first menu or box opens.
    QTest::newRow("input menu open") << "ka" << int(Qt::RightButton) << "in# 2" << QString()
                                     << QStringList();
    QTest::newRow("output menu open") << "ka" << int(Qt::RightButton) << "outname 2"
                                      << QString() << QStringList();
    QTest::newRow("cell menu open") << "ka" << int(Qt::LeftButton) << "cell 2,3" << QString()
                                    << QStringList();
    QTest::newRow("confirmation box open") << "k" << int(Qt::LeftButton) << "in# 3" << QString()
                                           << QStringList();
    // The view is deleted after the kvm half is sent and before the audio half, so only kvm is
    // logged.
    QTest::newRow("between the two halves")
        << "ka" << int(Qt::LeftButton) << "cell 2,3" << "Connect Kvm/Video and Audio"
        << QStringList{"conn 2,3,kvm"};
    // The view is deleted in the pump before connect-to-all. No box may open, since none is queued
    // and unexpected must stay empty.
    QTest::newRow("pump before connect-to-all")
        << "ka" << int(Qt::LeftButton) << "in# 3" << "<allboth>Connect Input To All Outputs"
        << QStringList();
}

// The view's owner may delete it while one of its menus, boxes or event
// pumps runs; the handler then returns without touching the view.
void TestMatrixView::viewDeletedDuringNestedLoop()
{
    QFETCH(QString, caps);
    QFETCH(int, button);
    QFETCH(QString, target);
    QFETCH(QString, item);
    QFETCH(QStringList, requests);

    SettingsHandler options;
    options.Init(SettingsHandler::Windows, kRoot);
    options.SetMatrixViewLeftClickConnectToAll(true);
    auto vs = MakeSwitch(4, 8, caps);
    // QPointer turns null when the view is deleted, which both the lambdas and QTRY_VERIFY rely
    // on.
    QPointer<MatrixView> view = new MatrixView(vs.get());
    QStringList log;
    // The log belongs to the test, and Record's connections end with the view.
    Record(view, &log);

    UiDriver driver;
    driver.then([&](QWidget* w) {
        if (item.isEmpty()) {
            // Deletes the view from inside the driver's handler, while the view's menu or box
            // still runs its loop.
            delete view.data();
            return;
        }
        // The next timer tick, inside the item's event pump, deletes it.
        QTimer::singleShot(0, [&] { delete view.data(); });
        auto* menu = qobject_cast<QMenu*>(w);
        QAction* action = menu ? FindItem(menu, {item}) : nullptr;
        w->close();
        if (action)
            action->trigger();
    });
    // The point is taken before the click, while the view is sure to exist.
    const QPoint at = Target(*view, target);
    Click(view, at, at, Qt::MouseButton(button));
    QTRY_VERIFY(view.isNull());
    QCOMPARE(driver.pending(), 0);
    QCOMPARE(log, requests);
    QCOMPARE(driver.unexpected, QStringList());
}

void TestMatrixView::noInput_data()
{
    QTest::addColumn<bool>("kvmNone");
    QTest::addColumn<bool>("audioNone");
    // Row 2's cells, inputs 1 to 8, once output 2 has left input 3.
    QTest::addColumn<QStringList>("row");
    QTest::addColumn<QString>("cellMenu");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QStringList>("sent");
    // Compared verbatim with the first argument of each SendMsgToSm emission. The both row expects
    // the kvm text, then the audio one.
    const QStringList kvm{"10:(c1,s2,o2,i3):\r\n"};
    const QStringList audio{"11:(c1,s2,o2,i3):\r\n"};
    // With KVM gone, cell 2,3 shows audio only, and the cell menu offers connecting KVM too.
    QTest::newRow("kvm") << true << false << QStringList{"-", "-", "audio", "-", "-", "-", "-", "-"}
                         << "<both>Connect Kvm/Video Too" << "Connect Kvm/Video Too" << kvm;
    QTest::newRow("audio") << false << true << QStringList{"-", "-", "kvm", "-", "-", "-", "-", "-"}
                           << "<both>Connect Audio Too" << "Connect Audio Too" << audio;
    QTest::newRow("both") << true << true << QStringList(8, "-")
                          << "<both>Connect Kvm/Video and Audio|<kvm>Connect Kvm/Video|<audio>Connect Audio"
                          << "Connect Kvm/Video and Audio" << kvm + audio;
}

// The monitor puts output 2 (on input 3 for both types) on no input for
// one type or both: an open view lights no cell of that type in row 2 and
// a view opened afterwards none from its first drawing; the cell and
// output menus treat the output as not on input 3 for that type.
void TestMatrixView::noInput()
{
    QFETCH(bool, kvmNone);
    QFETCH(bool, audioNone);
    QFETCH(QStringList, row);
    QFETCH(QString, cellMenu);
    QFETCH(QString, choice);
    QFETCH(QStringList, sent);
    using viewclient::Describe;
    // Each row's state puts 0 in place of input 3 for each type it drops.
    const QString none = Describe({{2, kvmNone ? 0 : 3}}, {{2, audioNone ? 0 : 3}});

    // open starts with output 2 on input 3 for both types, and shows that before anything changes.
    viewclient::ViewClient<MatrixView> open(MatrixViewType, Describe({{2, 3}}, {{2, 3}}));
    QVERIFY(open.view);
    QVERIFY(QTest::qWaitForWindowExposed(open.client));
    QCOMPARE(RowShows(*open.view, 2), (QStringList{"-", "-", "both", "-", "-", "-", "-", "-"}));
    // Pushes the new state to the view already on screen, and QTRY waits for the redraw.
    open.describe(none);
    QTRY_COMPARE(RowShows(*open.view, 2), row);
    // The other rows keep their pictures.
    QCOMPARE(RowShows(*open.view, 1), (QStringList{"both", "-", "-", "-", "-", "-", "-", "-"}));

    // later is built straight from the new state, so its first drawing must already match.
    viewclient::ViewClient<MatrixView> later(MatrixViewType, none);
    QVERIFY(later.view);
    QCOMPARE(RowShows(*later.view, 2), row);

    // Requests of the later view are counted as SendMsgToSm emissions of its client.
    QSignalSpy requests(later.client.data(), &BaseSwitchView::SendMsgToSm);
    UiDriver driver;
    driver.choose({choice});
    Click(later.view, Target(*later.view, "cell 2,3"), Target(*later.view, "cell 2,3"), Qt::LeftButton);
    QTRY_COMPARE(driver.pending(), 0);
    QCOMPARE(driver.menus, QStringList{cellMenu});
    // The count comes first, then each emission's first argument in order.
    QTRY_COMPARE(requests.count(), sent.size());
    for (int k = 0; k < sent.size(); ++k)
        QCOMPARE(requests.at(k).at(0).toString(), sent.at(k));

    // Input 3 is offered for each type the output is no longer on it.
    QStringList offered;
    // Only records which of the three submenus list input 3, then closes the menu without
    // choosing.
    driver.then([&offered](QWidget* w) {
        auto* menu = qobject_cast<QMenu*>(w);
        for (const char* sub : {"Connect Ports -> Kvm/Video and Audio", "Connect Ports -> Kvm/Video",
                                "Connect Ports -> Audio"}) {
            if (menu && FindItem(menu, {QString::fromLatin1(sub), QStringLiteral("3. In/Cpu 3")}))
                offered << QString::fromLatin1(sub);
        }
        w->close();
    });
    Click(later.view, Target(*later.view, "out# 2"), Target(*later.view, "out# 2"), Qt::RightButton);
    QTRY_COMPARE(driver.pending(), 0);
    // Output 2 is off input 3 for at least one type in every row, so the both submenu always lists
    // input 3.
    QStringList expected{"Connect Ports -> Kvm/Video and Audio"};
    if (kvmNone)
        expected << "Connect Ports -> Kvm/Video";
    if (audioNone)
        expected << "Connect Ports -> Audio";
    QCOMPARE(offered, expected);
    QCOMPARE(driver.unexpected, QStringList());
}

// QTEST_MAIN creates the application and runs every private slot in declaration order.
QTEST_MAIN(TestMatrixView)
#include "test_matrix_view.moc"
