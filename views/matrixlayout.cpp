/*
 * Computes the pixel rectangles and fonts of the matrix view from a few spacing values.
 * SetDefaultSpacing or Scale sets those values, and ApplySpacing copies them into the style
 * elements. Every formula reads its sizes from the styles, with baseStyle's margin as the gap.
 * Compute runs each formula once and stores the results, and each getter returns the stored
 * rectangle when its port was computed, or runs the formula otherwise; restyling after Compute
 * leaves the cache stale until Compute runs again.
 */
#include "views/matrixlayout.h"

#include <algorithm>

#include "views/commonview.h"

namespace {

// Spacing at factor 1; Scale always starts again from these.
constexpr int kGap = 6;
// With these defaults LeftWidth is 4 * 6 + 20 + 100 + 20 = 164 and TopHeight is 3 * 6 + 20 + 20 =
// 58; the worked numbers below use them.
constexpr int kCell = 20;
constexpr int kFontSize = 10;
constexpr int kTitleFontSize = 12;
constexpr int kNameWidth = 100;
// Smaller text is no longer readable in the name column.
constexpr int kMinFontSize = 7;

// Sums holding half gaps are worked out in floating point and cut toward
// zero, so that neighbouring outlines touch without overlapping.
int Trunc(double value)
{
    return static_cast<int>(value);
}

// The outer box, around which the outline is drawn, is the inner box plus one gap per axis, and
// the margin is that gap; with defaults a 20 by 20 box gets a 26 by 26 outer size.
void SetBoxSizes(StyleElement& style, int w, int h, int gx, int gy)
{
    style.area.inner.SetX(w);
    style.area.inner.SetY(h);
    style.area.outer.SetX(w + gx);
    style.area.outer.SetY(h + gy);
    style.margin.SetX(gx);
    style.margin.SetY(gy);
}

void SetFont(StyleElement& style, int size, bool bold)
{
    style.font.size.Set(size);
    style.font.bold.Set(bold);
    style.font.italic.Set(false);
    style.font.underline.Set(false);
    style.font.family.Set(CommonView::fontFamily());
}

// A size of zero or less keeps QFont's default point size; the typewriter hint guides font
// matching when the family is not available.
QFont FontOf(const StyleElement& style)
{
    QFont font;
    font.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    font.setFamily(style.font.family.Value());
    if (style.font.size.Value() > 0)
        font.setPointSize(style.font.size.Value());
    font.setBold(style.font.bold.Value());
    font.setItalic(style.font.italic.Value());
    font.setUnderline(style.font.underline.Value());
    return font;
}

int W(const StyleElement& s) { return s.area.inner.X(); }
int H(const StyleElement& s) { return s.area.inner.Y(); }
int OuterW(const StyleElement& s) { return s.area.outer.X(); }
int OuterH(const StyleElement& s) { return s.area.outer.Y(); }

}  // namespace

MatrixLayout::MatrixLayout()
{
    SetDefaultSpacing();
}

// Restores the factor-1 values, including the title font size, and applies them at once.
void MatrixLayout::SetDefaultSpacing()
{
    gapX = kGap;
    cellWidth = kCell;
    gapY = kGap;
    cellHeight = kCell;
    fontSize = kFontSize;
    titleFontSize = kTitleFontSize;
    nameWidth = kNameWidth;
    ApplySpacing();
}

// Each value is the default times factor, truncated, with the font kept at 7 pt or more. At factor
// 0.5 the gaps become 3, the cells 10 by 10, the name width 50, and the font max(5, 7) = 7.
void MatrixLayout::Scale(double factor)
{
    gapX = Trunc(kGap * factor);
    gapY = Trunc(kGap * factor);
    cellWidth = Trunc(kCell * factor);
    cellHeight = Trunc(kCell * factor);
    fontSize = std::max(Trunc(kFontSize * factor), kMinFontSize);
    nameWidth = Trunc(kNameWidth * factor);
    ApplySpacing();
}

// The six outlined boxes all share the cell size, so the number and picture boxes line up with the
// grid columns and rows they head.
void MatrixLayout::ApplySpacing()
{
    for (StyleElement* style : {&baseStyle, &cellStyle, &inputNumberStyle, &inputPictureStyle,
                                &outputNumberStyle, &outputPictureStyle})
        SetBoxSizes(*style, cellWidth, cellHeight, gapX, gapY);
    SetFont(inputNumberStyle, fontSize, true);
    SetFont(outputNumberStyle, fontSize, true);

    // The name and title boxes have no outline, hence no outer size or margin.
    for (StyleElement* style : {&outputNameStyle, &inputsTitleStyle, &outputsTitleStyle}) {
        style->area.inner.SetX(nameWidth);
        style->area.inner.SetY(cellHeight);
    }
    SetFont(outputNameStyle, fontSize, false);
    SetFont(inputsTitleStyle, titleFontSize, true);
    SetFont(outputsTitleStyle, titleFontSize, true);
}

// At 16 inputs or fewer the default spacing is kept whatever the desktop width; from 17 inputs on,
// the factor is CommonView's.
double MatrixLayout::ScaleForDesktop(int desktopWidth, int inputs)
{
    // Only wide units need the room; the rule by width is every view's.
    return inputs <= 16 ? 1.0 : CommonView::desktopScaleFor(desktopWidth);
}

// computed stays false while the entries are written, so the getters use the formulas until the
// cache is complete. The five whole-view rectangles are stored for the counts as given, but
// per-port entries stop at 32: for 40 outputs, rows 1 to 32 come from the cache and rows 33 to 40
// are worked out on each call.
void MatrixLayout::Compute(int outputs, int inputs)
{
    computed = false;
    cachedRows = 0;
    cachedColumns = 0;

    cache.total = CalcTotal(outputs, inputs);
    cache.outputsTitle = CalcOutputsTitle();
    cache.innerGrid = CalcInnerGrid(outputs, inputs);
    cache.gridArea = CalcGridArea(outputs, inputs);
    cache.inputsTitle = CalcInputsTitle();

    const int rows = std::clamp(outputs, 0, int(MaxPorts));
    const int columns = std::clamp(inputs, 0, int(MaxPorts));
    // The column headers get a loop of their own: they must be there even
    // for a switch without outputs.
    for (int c = 1; c <= columns; ++c) {
        cache.inputPicture[c - 1] = CalcInputPicture(c);
        cache.inputNumber[c - 1] = CalcInputNumber(c);
        cache.inputPictureOutline[c - 1] = CalcInputPictureOutline(c);
        cache.inputNumberOutline[c - 1] = CalcInputNumberOutline(c);
    }
    for (int r = 1; r <= rows; ++r) {
        cache.outputPicture[r - 1] = CalcOutputPicture(r);
        cache.outputNumber[r - 1] = CalcOutputNumber(r);
        cache.outputName[r - 1] = CalcOutputName(r);
        cache.outputPictureOutline[r - 1] = CalcOutputPictureOutline(r);
        cache.outputNumberOutline[r - 1] = CalcOutputNumberOutline(r);
        for (int c = 1; c <= columns; ++c) {
            cache.cell[r - 1][c - 1] = CalcCell(r, c);
            cache.cellOutline[r - 1][c - 1] = CalcCellOutline(r, c);
        }
    }
    cachedRows = rows;
    cachedColumns = columns;
    computed = true;
}

// Ports 0 and below, or past the computed count, fall back to the formulas, so the getters accept
// any number.
bool MatrixLayout::RowCached(int r) const
{
    return computed && r >= 1 && r <= cachedRows;
}

bool MatrixLayout::ColumnCached(int c) const
{
    return computed && c >= 1 && c <= cachedColumns;
}

// --- getters ----------------------------------------------------------------

QRect MatrixLayout::TotalRect(int outputs, int inputs) const
{
    return computed ? cache.total : CalcTotal(outputs, inputs);
}

QRect MatrixLayout::GridAreaRect(int outputs, int inputs) const
{
    return computed ? cache.gridArea : CalcGridArea(outputs, inputs);
}

QRect MatrixLayout::InnerGridRect(int outputs, int inputs) const
{
    return computed ? cache.innerGrid : CalcInnerGrid(outputs, inputs);
}

QRect MatrixLayout::CellRect(int r, int c) const
{
    return RowCached(r) && ColumnCached(c) ? cache.cell[r - 1][c - 1] : CalcCell(r, c);
}

QRect MatrixLayout::CellOutlineRect(int r, int c) const
{
    return RowCached(r) && ColumnCached(c) ? cache.cellOutline[r - 1][c - 1]
                                           : CalcCellOutline(r, c);
}

QRect MatrixLayout::InputNumberRect(int c) const
{
    return ColumnCached(c) ? cache.inputNumber[c - 1] : CalcInputNumber(c);
}

QRect MatrixLayout::InputNumberOutlineRect(int c) const
{
    return ColumnCached(c) ? cache.inputNumberOutline[c - 1] : CalcInputNumberOutline(c);
}

QRect MatrixLayout::InputPictureRect(int c) const
{
    return ColumnCached(c) ? cache.inputPicture[c - 1] : CalcInputPicture(c);
}

QRect MatrixLayout::InputPictureOutlineRect(int c) const
{
    return ColumnCached(c) ? cache.inputPictureOutline[c - 1] : CalcInputPictureOutline(c);
}

QRect MatrixLayout::OutputNumberRect(int r) const
{
    return RowCached(r) ? cache.outputNumber[r - 1] : CalcOutputNumber(r);
}

QRect MatrixLayout::OutputNumberOutlineRect(int r) const
{
    return RowCached(r) ? cache.outputNumberOutline[r - 1] : CalcOutputNumberOutline(r);
}

QRect MatrixLayout::OutputNameRect(int r) const
{
    return RowCached(r) ? cache.outputName[r - 1] : CalcOutputName(r);
}

QRect MatrixLayout::OutputPictureRect(int r) const
{
    return RowCached(r) ? cache.outputPicture[r - 1] : CalcOutputPicture(r);
}

QRect MatrixLayout::OutputPictureOutlineRect(int r) const
{
    return RowCached(r) ? cache.outputPictureOutline[r - 1] : CalcOutputPictureOutline(r);
}

QRect MatrixLayout::InputsTitleRect() const
{
    return computed ? cache.inputsTitle : CalcInputsTitle();
}

QRect MatrixLayout::OutputsTitleRect() const
{
    return computed ? cache.outputsTitle : CalcOutputsTitle();
}

// Four gaps frame the three boxes left of the grid: before the number, between number and name,
// between name and picture, and after the picture.
int MatrixLayout::LeftWidth() const
{
    return 4 * baseStyle.margin.X() + W(outputNumberStyle) + W(outputNameStyle)
           + W(outputPictureStyle);
}

int MatrixLayout::TopHeight() const
{
    // Three gaps frame the two header boxes: above the number, between number and picture, and
    // below the picture.
    return 3 * baseStyle.margin.Y() + H(inputNumberStyle) + H(inputPictureStyle);
}

QFont MatrixLayout::InputNumberFont() const { return FontOf(inputNumberStyle); }
QFont MatrixLayout::OutputNumberFont() const { return FontOf(outputNumberStyle); }
QFont MatrixLayout::OutputNameFont() const { return FontOf(outputNameStyle); }
QFont MatrixLayout::InputsTitleFont() const { return FontOf(inputsTitleStyle); }
QFont MatrixLayout::OutputsTitleFont() const { return FontOf(outputsTitleStyle); }

// --- formulas ---------------------------------------------------------------

QRect MatrixLayout::CalcTotal(int outputs, int inputs) const
{
    const int gx = baseStyle.margin.X();
    const int gy = baseStyle.margin.Y();
    // Width is the left part, a gap, one cell plus gap per input, and a trailing gap; for 8 by 8
    // at defaults that is 164 + 6 + 8 * 26 + 6 = 384 wide and 58 + 6 + 208 + 6 = 278 high.
    return QRect(0, 0, LeftWidth() + gx + inputs * (W(baseStyle) + gx) + gx,
                 TopHeight() + gy + outputs * (H(baseStyle) + gy) + gy);
}

QRect MatrixLayout::CalcGridArea(int outputs, int inputs) const
{
    const int gx = baseStyle.margin.X();
    const int gy = baseStyle.margin.Y();
    // The grid area starts right after the left and top parts and counts a leading gap plus one
    // gap per cell, so for 8 inputs it is 6 + 8 * 26 = 214 wide.
    return QRect(LeftWidth(), TopHeight(), gx + inputs * (W(cellStyle) + gx),
                 gy + outputs * (H(cellStyle) + gy));
}

QRect MatrixLayout::CalcInnerGrid(int outputs, int inputs) const
{
    const int gx = baseStyle.margin.X();
    const int gy = baseStyle.margin.Y();
    // The inner grid spans from the first cell's left edge to the last cell's right edge, hence
    // one gap fewer than cells: 8 * 20 + 7 * 6 = 202 for 8 inputs.
    return QRect(LeftWidth() + gx, TopHeight() + gy, inputs * W(cellStyle) + (inputs - 1) * gx,
                 outputs * H(cellStyle) + (outputs - 1) * gy);
}

QRect MatrixLayout::CalcCell(int r, int c) const
{
    const int gx = baseStyle.margin.X();
    const int gy = baseStyle.margin.Y();
    // Cell (1, 1) at defaults is (164 + 6, 58 + 6, 20, 20) = (170, 64, 20, 20); each later row or
    // column moves by a cell plus a gap, 26.
    return QRect(LeftWidth() + gx + (c - 1) * (W(cellStyle) + gx),
                 TopHeight() + gy + (r - 1) * (H(cellStyle) + gy), W(cellStyle), H(cellStyle));
}

QRect MatrixLayout::CalcCellOutline(int r, int c) const
{
    const double gx = baseStyle.margin.X();
    const double gy = baseStyle.margin.Y();
    // The outline starts half a gap before the cell and is one gap larger, so it ends where the
    // next outline begins: cell (1, 1) gets x = Trunc(164 + 3) = 167 and width 26, and column 2
    // starts at 193.
    return QRect(Trunc(LeftWidth() + gx / 2 + (c - 1) * OuterW(cellStyle)),
                 Trunc(TopHeight() + gy / 2 + (r - 1) * (H(cellStyle) + gy)), OuterW(cellStyle),
                 OuterH(cellStyle));
}

QRect MatrixLayout::CalcInputNumber(int c) const
{
    const int gx = baseStyle.margin.X();
    const int gy = baseStyle.margin.Y();
    return QRect(LeftWidth() + gx + (c - 1) * (W(inputNumberStyle) + gx), gy,
                 W(inputNumberStyle), H(inputNumberStyle));
}

QRect MatrixLayout::CalcInputNumberOutline(int c) const
{
    const double gx = baseStyle.margin.X();
    const double gy = baseStyle.margin.Y();
    return QRect(Trunc(LeftWidth() + gx / 2 + (c - 1) * OuterW(inputNumberStyle)), Trunc(gy / 2),
                 OuterW(inputNumberStyle), OuterH(inputNumberStyle));
}

QRect MatrixLayout::CalcInputPicture(int c) const
{
    const int gx = baseStyle.margin.X();
    const int gy = baseStyle.margin.Y();
    // The picture row sits one number box and two gaps down: y = 6 + 20 + 6 = 32 at defaults.
    return QRect(LeftWidth() + gx + (c - 1) * (W(inputPictureStyle) + gx),
                 gy + H(inputNumberStyle) + gy, W(inputPictureStyle), H(inputPictureStyle));
}

QRect MatrixLayout::CalcInputPictureOutline(int c) const
{
    const double gx = baseStyle.margin.X();
    const double gy = baseStyle.margin.Y();
    return QRect(Trunc(LeftWidth() + gx / 2 + (c - 1) * OuterW(inputPictureStyle)),
                 Trunc(gy / 2 + gy + H(inputNumberStyle)), OuterW(inputPictureStyle),
                 OuterH(inputPictureStyle));
}

QRect MatrixLayout::CalcOutputNumber(int r) const
{
    const int gx = baseStyle.margin.X();
    const int gy = baseStyle.margin.Y();
    return QRect(gx, TopHeight() + gy + (r - 1) * (H(outputNumberStyle) + gy),
                 W(outputNumberStyle), H(outputNumberStyle));
}

QRect MatrixLayout::CalcOutputNumberOutline(int r) const
{
    const double gx = baseStyle.margin.X();
    const double gy = baseStyle.margin.Y();
    return QRect(Trunc(gx / 2), Trunc(TopHeight() + gy / 2 + (r - 1) * OuterH(outputNumberStyle)),
                 OuterW(outputNumberStyle), OuterH(outputNumberStyle));
}

QRect MatrixLayout::CalcOutputName(int r) const
{
    const int gx = baseStyle.margin.X();
    const int gy = baseStyle.margin.Y();
    return QRect(gx + W(outputNumberStyle) + gx,
                 TopHeight() + gy + (r - 1) * (H(outputNameStyle) + gy), W(outputNameStyle),
                 H(outputNameStyle));
}

QRect MatrixLayout::CalcOutputPicture(int r) const
{
    const int gx = baseStyle.margin.X();
    const int gy = baseStyle.margin.Y();
    return QRect(gx + W(outputNumberStyle) + gx + W(outputNameStyle) + gx,
                 TopHeight() + gy + (r - 1) * (H(outputPictureStyle) + gy),
                 W(outputPictureStyle), H(outputPictureStyle));
}

QRect MatrixLayout::CalcOutputPictureOutline(int r) const
{
    const double gx = baseStyle.margin.X();
    const double gy = baseStyle.margin.Y();
    // At defaults x = Trunc(3 + 6 + 20 + 6 + 100) = 135, half a gap left of the picture box at
    // 138.
    return QRect(Trunc(gx / 2 + gx + W(outputNumberStyle) + gx + W(outputNameStyle)),
                 Trunc(TopHeight() + gy / 2 + (r - 1) * (H(outputPictureStyle) + gy)),
                 OuterW(outputPictureStyle), OuterH(outputPictureStyle));
}

QRect MatrixLayout::CalcInputsTitle() const
{
    const int gx = baseStyle.margin.X();
    const int gy = baseStyle.margin.Y();
    // The inputs title sits in the top-left corner and ends a gap before the grid columns: x = 164
    // - 6 - 100 = 58, y = 6 at defaults.
    return QRect(LeftWidth() - gx - W(inputsTitleStyle), gy, W(inputsTitleStyle),
                 H(inputsTitleStyle));
}

QRect MatrixLayout::CalcOutputsTitle() const
{
    const int gx = baseStyle.margin.X();
    const int gy = baseStyle.margin.Y();
    // The outputs title sits in the same corner and ends a gap above the grid rows: x = 6, y = 58
    // - 6 - 20 = 32 at defaults.
    return QRect(gx, TopHeight() - gy - H(outputsTitleStyle), W(outputsTitleStyle),
                 H(outputsTitleStyle));
}
