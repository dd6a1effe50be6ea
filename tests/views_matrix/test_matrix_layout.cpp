// Geometry of the matrix view without any widget: rectangles at the
// default and the two reduced spacings, the cache, scaling and fonts.
#include <QtTest>

#include "views/matrixlayout.h"

namespace {

// Names every rectangle MatrixLayout can report, so one table row can pick which accessor it
// checks; a new rectangle needs an entry here, a case in BoxOf and a place in kAllBoxes.
enum Box {
    Total, GridArea, InnerGrid, Cell, CellOutline, InputNumber, InputNumberOutline,
    InputPicture, InputPictureOutline, OutputNumber, OutputNumberOutline, OutputName,
    OutputPicture, OutputPictureOutline, InputsTitle, OutputsTitle
};

// Dispatches on box: whole-grid boxes use outputs and inputs, row boxes only r, column boxes only
// c, and the titles none, so any argument a box does not use is ignored.
QRect BoxOf(const MatrixLayout& l, Box box, int outputs, int inputs, int r, int c)
{
    switch (box) {
    case Total: return l.TotalRect(outputs, inputs);
    case GridArea: return l.GridAreaRect(outputs, inputs);
    case InnerGrid: return l.InnerGridRect(outputs, inputs);
    case Cell: return l.CellRect(r, c);
    case CellOutline: return l.CellOutlineRect(r, c);
    case InputNumber: return l.InputNumberRect(c);
    case InputNumberOutline: return l.InputNumberOutlineRect(c);
    case InputPicture: return l.InputPictureRect(c);
    case InputPictureOutline: return l.InputPictureOutlineRect(c);
    case OutputNumber: return l.OutputNumberRect(r);
    case OutputNumberOutline: return l.OutputNumberOutlineRect(r);
    case OutputName: return l.OutputNameRect(r);
    case OutputPicture: return l.OutputPictureRect(r);
    case OutputPictureOutline: return l.OutputPictureOutlineRect(r);
    case InputsTitle: return l.InputsTitleRect();
    case OutputsTitle: return l.OutputsTitleRect();
    }
    // Reached only by an int cast to Box outside the enumerators; the null QRect it yields matches
    // no expected rectangle, so such a row fails.
    return {};
}

// Holds each enumerator once, so cacheMatchesFormulas compares every accessor at every cell.
const Box kAllBoxes[] = {Total, GridArea, InnerGrid, Cell, CellOutline, InputNumber,
                         InputNumberOutline, InputPicture, InputPictureOutline, OutputNumber,
                         OutputNumberOutline, OutputName, OutputPicture, OutputPictureOutline,
                         InputsTitle, OutputsTitle};

}  // namespace

class TestMatrixLayout : public QObject {
    Q_OBJECT
private slots:
    void boxes_data();
    void boxes();
    void spacing_data();
    void spacing();
    void cacheKeepsComputedCounts();
    void headersWithoutOutputs();
    void cacheMatchesFormulas_data();
    void cacheMatchesFormulas();
    void portsBeyondCache();
    void scaleForDesktop_data();
    void scaleForDesktop();
    void fonts_data();
    void fonts();
};

void TestMatrixLayout::boxes_data()
{
    QTest::addColumn<double>("factor");  // 1: default spacing
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("r");
    QTest::addColumn<int>("c");
    QTest::addColumn<QRect>("expected");

    // The box travels through the data table as an int and is cast back with Box(box) in boxes().
    struct Row { const char* name; double f; int o, i; Box box; int r, c; QRect rect; };
    // At the default spacing a 4x8 grid works out as: left header 6+20+6+100+6+20+6 = 164, top
    // header 6+20+6+20+6 = 58, grid 8*26+6 = 214 wide and 4*26+6 = 110 high, total 164+214+6 = 384
    // by 58+110+6 = 174. Cells count from 1, so cell 2,3 sits at 170+2*26 = 222 across and 64+1*26
    // = 90 down.
    const Row rows[] = {
        {"4x8 total", 1, 4, 8, Total, 0, 0, {0, 0, 384, 174}},
        {"4x8 grid area", 1, 4, 8, GridArea, 0, 0, {164, 58, 214, 110}},
        {"4x8 inner grid", 1, 4, 8, InnerGrid, 0, 0, {170, 64, 202, 98}},
        {"4x8 cell 1,1", 1, 4, 8, Cell, 1, 1, {170, 64, 20, 20}},
        {"4x8 cell outline 1,1", 1, 4, 8, CellOutline, 1, 1, {167, 61, 26, 26}},
        {"4x8 cell 2,3", 1, 4, 8, Cell, 2, 3, {222, 90, 20, 20}},
        {"4x8 input number 1", 1, 4, 8, InputNumber, 0, 1, {170, 6, 20, 20}},
        {"4x8 input number outline 1", 1, 4, 8, InputNumberOutline, 0, 1, {167, 3, 26, 26}},
        {"4x8 input picture 1", 1, 4, 8, InputPicture, 0, 1, {170, 32, 20, 20}},
        {"4x8 input picture outline 1", 1, 4, 8, InputPictureOutline, 0, 1, {167, 29, 26, 26}},
        {"4x8 output number 1", 1, 4, 8, OutputNumber, 1, 0, {6, 64, 20, 20}},
        {"4x8 output number outline 1", 1, 4, 8, OutputNumberOutline, 1, 0, {3, 61, 26, 26}},
        {"4x8 output name 1", 1, 4, 8, OutputName, 1, 0, {32, 64, 100, 20}},
        {"4x8 output picture 1", 1, 4, 8, OutputPicture, 1, 0, {138, 64, 20, 20}},
        {"4x8 output picture outline 1", 1, 4, 8, OutputPictureOutline, 1, 0, {135, 61, 26, 26}},
        {"4x8 inputs title", 1, 4, 8, InputsTitle, 0, 0, {58, 6, 100, 20}},
        {"4x8 outputs title", 1, 4, 8, OutputsTitle, 0, 0, {6, 32, 100, 20}},
        {"4x8 last cell", 1, 4, 8, Cell, 4, 8, {352, 142, 20, 20}},
        {"8x8 total", 1, 8, 8, Total, 0, 0, {0, 0, 384, 278}},
        {"8x8 grid area", 1, 8, 8, GridArea, 0, 0, {164, 58, 214, 214}},
        {"16x24 at 0.8 total", 0.8, 16, 24, Total, 0, 0, {0, 0, 616, 372}},
        {"16x24 at 0.8 cell 1,1", 0.8, 16, 24, Cell, 1, 1, {132, 48, 16, 16}},
        {"16x24 at 0.8 cell outline 1,1", 0.8, 16, 24, CellOutline, 1, 1, {130, 46, 20, 20}},
        {"16x24 at 0.66 total", 0.66, 16, 24, Total, 0, 0, {0, 0, 494, 297}},
        {"16x24 at 0.66 cell outline 1,1", 0.66, 16, 24, CellOutline, 1, 1, {105, 36, 16, 16}},
        {"16x24 at 0.66 cell outline 2,2", 0.66, 16, 24, CellOutline, 2, 2, {121, 52, 16, 16}},
        {"16x24 at 0.66 output picture outline 1", 0.66, 16, 24, OutputPictureOutline, 1, 0,
         {86, 36, 16, 16}},
        {"32x32 total", 1, 32, 32, Total, 0, 0, {0, 0, 1008, 902}},
        {"32x32 last cell", 1, 32, 32, Cell, 32, 32, {976, 870, 20, 20}},
    };
    // Each row becomes one data tag named by row.name, with the enum widened to int to fit the
    // "box" column.
    for (const Row& row : rows)
        QTest::newRow(row.name) << row.f << row.o << row.i << int(row.box) << row.r << row.c
                                << row.rect;
}

// Every box both before Compute (from the formulas) and after it (from the
// cache) must give the same rectangle.
void TestMatrixLayout::boxes()
{
    QFETCH(double, factor);
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    QFETCH(int, box);
    QFETCH(int, r);
    QFETCH(int, c);
    QFETCH(QRect, expected);

    MatrixLayout layout;
    // A factor of 1 leaves the layout as constructed, so the default rows check the constructor's
    // values with no Scale call at all.
    if (factor != 1)
        layout.Scale(factor);
    QCOMPARE(BoxOf(layout, Box(box), outputs, inputs, r, c), expected);
    // Compute fills the cache for these counts; the second comparison then reads the same box back
    // from it.
    layout.Compute(outputs, inputs);
    QVERIFY(layout.IsComputed());
    QCOMPARE(BoxOf(layout, Box(box), outputs, inputs, r, c), expected);
}

void TestMatrixLayout::spacing_data()
{
    QTest::addColumn<QList<double>>("factors");
    // gapX, gapY, cellWidth, cellHeight, fontSize, titleFontSize, nameWidth, L, T
    QTest::addColumn<QList<int>>("expected");

    QTest::newRow("defaults") << QList<double>{} << QList<int>{6, 6, 20, 20, 10, 12, 100, 164, 58};
    // The expected values are the defaults times the factor cut to a whole number: 0.8*6 = 4.8
    // gives a 4 gap, so L = 4+16+4+80+4+16+4 = 128 and T = 4+16+4+16+4 = 44, while the title font
    // stays 12.
    QTest::newRow("0.8") << QList<double>{0.8} << QList<int>{4, 4, 16, 16, 8, 12, 80, 128, 44};
    // 0.66*6 = 3.96 gives 3 and 0.66*20 = 13.2 gives 13, but 0.66*10 = 6.6 would give a 6-point
    // font, which the expected 7 shows is raised.
    QTest::newRow("0.66 raises the font to 7")
        << QList<double>{0.66} << QList<int>{3, 3, 13, 13, 7, 12, 66, 104, 35};
    // Scale works from the default values each time, not from the current ones, so a second factor
    // replaces the first.
    QTest::newRow("0.8 then 0.66 does not compound")
        << QList<double>{0.8, 0.66} << QList<int>{3, 3, 13, 13, 7, 12, 66, 104, 35};
    QTest::newRow("1 restores the defaults")
        << QList<double>{0.66, 1.0} << QList<int>{6, 6, 20, 20, 10, 12, 100, 164, 58};
}

void TestMatrixLayout::spacing()
{
    QFETCH(QList<double>, factors);
    QFETCH(QList<int>, expected);

    MatrixLayout layout;
    for (double f : factors)
        layout.Scale(f);
    // LeftWidth and TopHeight are the header sums, so they must move with the scaled gaps and
    // sizes.
    const QList<int> actual{layout.gapX, layout.gapY, layout.cellWidth, layout.cellHeight,
                            layout.fontSize, layout.titleFontSize, layout.nameWidth,
                            layout.LeftWidth(), layout.TopHeight()};
    QCOMPARE(actual, expected);
    // The styles follow the spacing values.
    QCOMPARE(layout.cellStyle.area.inner.X(), layout.cellWidth);
    // A cell's outer box is the cell plus one gap, 26 at the defaults, which is the step between
    // neighbouring cells in the table above.
    QCOMPARE(layout.cellStyle.area.outer.Y(), layout.cellHeight + layout.gapY);
    QCOMPARE(layout.outputNameStyle.area.inner.X(), layout.nameWidth);
    QCOMPARE(layout.outputNameStyle.margin.X(), 0);
    QCOMPARE(layout.inputsTitleStyle.font.size.Value(), 12);
}

void TestMatrixLayout::cacheKeepsComputedCounts()
{
    MatrixLayout layout;
    QVERIFY(!layout.IsComputed());
    layout.Compute(4, 8);
    // Once computed, TotalRect and GridAreaRect give the 4x8 results whatever counts they are
    // passed, here 10x10.
    QCOMPARE(layout.TotalRect(10, 10), QRect(0, 0, 384, 174));
    QCOMPARE(layout.GridAreaRect(10, 10), QRect(164, 58, 214, 110));

    // Scaling after Compute changes the fonts and the header sizes, but the
    // cached rectangles stay.
    layout.Scale(0.66);
    // The cell still comes from the 4x8 cache at default spacing, while LeftWidth already gives
    // the 0.66 sum 3+13+3+66+3+13+3 = 104.
    QCOMPARE(layout.CellRect(1, 1), QRect(170, 64, 20, 20));
    QCOMPARE(layout.LeftWidth(), 104);
    QCOMPARE(layout.OutputNameFont().pointSize(), 7);

    // A new Compute starts from the current styles.
    layout.Compute(4, 8);
    // Rebuilt at 0.66: cell 1,1 starts at 104+3 = 107 across and 35+3 = 38 down, 13 pixels square.
    QCOMPARE(layout.CellRect(1, 1), QRect(107, 38, 13, 13));
}

// The column headers of a switch without outputs come from the cache too.
void TestMatrixLayout::headersWithoutOutputs()
{
    MatrixLayout layout;
    // Zero outputs still fill the column-header entries for all 8 inputs.
    layout.Compute(0, 8);
    QCOMPARE(layout.InputNumberRect(1), QRect(170, 6, 20, 20));
    QCOMPARE(layout.InputPictureOutlineRect(1), QRect(167, 29, 26, 26));
    // Input 8's outline is seven 26-pixel steps right of input 1's: 167+7*26 = 349.
    QCOMPARE(layout.InputNumberOutlineRect(8), QRect(349, 3, 26, 26));
    // With no rows the grid area keeps its two gaps, so the height is 58+6+6 = 70.
    QCOMPARE(layout.TotalRect(0, 8), QRect(0, 0, 384, 70));
}

void TestMatrixLayout::cacheMatchesFormulas_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("outputs");
    QTest::addColumn<int>("inputs");
    QTest::newRow("1x1") << 1.0 << 1 << 1;
    QTest::newRow("32x32") << 1.0 << 32 << 32;
    QTest::newRow("7x13 at 0.66") << 0.66 << 7 << 13;
    QTest::newRow("24x17 at 0.8") << 0.8 << 24 << 17;
}

// Every cached rectangle equals what an uncomputed layout works out.
void TestMatrixLayout::cacheMatchesFormulas()
{
    QFETCH(double, factor);
    QFETCH(int, outputs);
    QFETCH(int, inputs);
    // plain is never computed, so each accessor on it uses the formulas; both get the same factor
    // so their styles agree.
    MatrixLayout plain, cached;
    plain.Scale(factor);
    cached.Scale(factor);
    cached.Compute(outputs, inputs);
    // Rows and columns start at 1 and run to the counts; whole-grid and title boxes are compared
    // once per cell as well.
    for (int r = 1; r <= outputs; ++r)
        for (int c = 1; c <= inputs; ++c)
            for (Box box : kAllBoxes)
                QCOMPARE(BoxOf(cached, box, outputs, inputs, r, c),
                         BoxOf(plain, box, outputs, inputs, r, c));
}

// Ports outside 1..32 (or outside the computed counts) are never read from
// or written to the cache: they are worked out every time.
void TestMatrixLayout::portsBeyondCache()
{
    MatrixLayout plain, layout;
    layout.Compute(40, 40);
    // The total follows the computed 40x40 counts although the arguments are 0,0: 164+40*26+12 =
    // 1216 across and 58+40*26+12 = 1110 down.
    QCOMPARE(layout.TotalRect(0, 0), QRect(0, 0, 1216, 1110));
    QCOMPARE(layout.CellRect(40, 40), plain.CellRect(40, 40));
    // Row 33 lies past the cache yet follows the same formula: 64+32*26 = 896 down.
    QCOMPARE(layout.CellRect(33, 1), QRect(170, 896, 20, 20));
    QCOMPARE(layout.InputPictureRect(33), plain.InputPictureRect(33));
    QCOMPARE(layout.OutputNameRect(0), plain.OutputNameRect(0));
    QCOMPARE(layout.CellOutlineRect(-1, 0), plain.CellOutlineRect(-1, 0));

    layout.Compute(2, 2);
    // After recomputing for 2x2, cell 3,3 is outside the computed counts and is worked out:
    // 170+2*26 = 222 across, 64+2*26 = 116 down.
    QCOMPARE(layout.CellRect(3, 3), QRect(222, 116, 20, 20));
    QCOMPARE(layout.OutputNumberRect(5), plain.OutputNumberRect(5));
}

void TestMatrixLayout::scaleForDesktop_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("inputs");
    QTest::addColumn<double>("factor");
    // Only a width of exactly 800 gives 0.8, and 640 and 320 give 0.66; 641..799 and widths above
    // 800 keep 1.
    QTest::newRow("1280, 24 inputs") << 1280 << 24 << 1.0;
    QTest::newRow("1024, 24 inputs") << 1024 << 24 << 1.0;
    QTest::newRow("801, 24 inputs") << 801 << 24 << 1.0;
    QTest::newRow("800, 24 inputs") << 800 << 24 << 0.8;
    QTest::newRow("800, 17 inputs") << 800 << 17 << 0.8;
    QTest::newRow("799, 24 inputs") << 799 << 24 << 1.0;
    QTest::newRow("641, 24 inputs") << 641 << 24 << 1.0;
    QTest::newRow("640, 24 inputs") << 640 << 24 << 0.66;
    QTest::newRow("320, 32 inputs") << 320 << 32 << 0.66;
    // With 16 inputs no width scales, while 17 inputs are enough to scale at 800.
    QTest::newRow("800, 16 inputs") << 800 << 16 << 1.0;
    QTest::newRow("640, 16 inputs") << 640 << 16 << 1.0;
    QTest::newRow("320, 16 inputs") << 320 << 16 << 1.0;
}

void TestMatrixLayout::scaleForDesktop()
{
    QFETCH(int, width);
    QFETCH(int, inputs);
    QFETCH(double, factor);
    // QCOMPARE on doubles compares fuzzily, so a computed 0.66 need not equal the literal bit for
    // bit.
    QCOMPARE(MatrixLayout::ScaleForDesktop(width, inputs), factor);
}

void TestMatrixLayout::fonts_data()
{
    QTest::addColumn<double>("factor");
    QTest::addColumn<QList<int>>("sizes");  // input number, output number, name, titles
    // Only the numbers and the name scale, down to the 7-point floor at 0.66; both titles keep 12
    // at any factor.
    QTest::newRow("defaults") << 1.0 << QList<int>{10, 10, 10, 12, 12};
    QTest::newRow("0.66") << 0.66 << QList<int>{7, 7, 7, 12, 12};
}

void TestMatrixLayout::fonts()
{
    QFETCH(double, factor);
    QFETCH(QList<int>, sizes);
    MatrixLayout layout;
    layout.Scale(factor);
    const QFont fonts[] = {layout.InputNumberFont(), layout.OutputNumberFont(),
                           layout.OutputNameFont(), layout.InputsTitleFont(),
                           layout.OutputsTitleFont()};
    // Every font but the output name is bold.
    const bool bold[] = {true, true, false, true, true};
    for (int k = 0; k < 5; ++k) {
        QCOMPARE(fonts[k].pointSize(), sizes[k]);
        QCOMPARE(fonts[k].bold(), bold[k]);
        QCOMPARE(fonts[k].family(), QStringLiteral("Courier"));
        QCOMPARE(fonts[k].styleHint(), QFont::TypeWriter);
        QVERIFY(!fonts[k].italic());
        QVERIFY(!fonts[k].underline());
    }
}

// A core application is enough, since no test here creates a window.
QTEST_GUILESS_MAIN(TestMatrixLayout)
#include "test_matrix_layout.moc"
