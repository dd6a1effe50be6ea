// Geometry and fonts of the matrix view: one grid row per output and one
// column per input, with number and picture boxes above the columns, number,
// name and picture boxes left of the rows, and the two side titles.
// Rectangles are (left, top, width, height) in the view's pixels; rows and
// columns count from 1. Compute fills a cache for ports 1..32; anything
// else is worked out from the styles on every call.
#pragma once

#include <QFont>
#include <QRect>

#include "views/matrixstyleelement.h"

class MatrixLayout {
public:
    // The most ports per side that the cache holds, as many as a switch
    // state record carries.
    enum { MaxPorts = 32 };

    MatrixLayout();
    MatrixLayout(const MatrixLayout&) = delete;
    MatrixLayout& operator=(const MatrixLayout&) = delete;

    void SetDefaultSpacing();
    // Shrinks every spacing value but the title font from the defaults, so
    // scaling twice does not compound; the name font stays readable (7 pt).
    void Scale(double factor);
    // Copies the spacing values into the styles; the cache is left alone,
    // so callers scale before they compute.
    void ApplySpacing();
    void Compute(int outputs, int inputs);
    bool IsComputed() const { return computed; }

    // The factor a view of that many inputs gets on a desktop that wide,
    // 1.0 when it keeps the default spacing.
    static double ScaleForDesktop(int desktopWidth, int inputs);

    // Rectangles; once computed, those that take counts answer for the
    // counts given to Compute.
    QRect TotalRect(int outputs, int inputs) const;
    QRect GridAreaRect(int outputs, int inputs) const;
    QRect InnerGridRect(int outputs, int inputs) const;
    QRect CellRect(int r, int c) const;
    QRect CellOutlineRect(int r, int c) const;
    QRect InputNumberRect(int c) const;
    QRect InputNumberOutlineRect(int c) const;
    QRect InputPictureRect(int c) const;
    QRect InputPictureOutlineRect(int c) const;
    QRect OutputNumberRect(int r) const;
    QRect OutputNumberOutlineRect(int r) const;
    QRect OutputNameRect(int r) const;
    QRect OutputPictureRect(int r) const;
    QRect OutputPictureOutlineRect(int r) const;
    QRect InputsTitleRect() const;
    QRect OutputsTitleRect() const;

    int LeftWidth() const;
    int TopHeight() const;

    QFont InputNumberFont() const;
    QFont OutputNumberFont() const;
    QFont OutputNameFont() const;
    QFont InputsTitleFont() const;
    QFont OutputsTitleFont() const;

    StyleElement baseStyle;
    StyleElement cellStyle;
    StyleElement inputNumberStyle;
    StyleElement inputPictureStyle;
    StyleElement outputNumberStyle;
    StyleElement outputNameStyle;
    StyleElement outputPictureStyle;
    StyleElement inputsTitleStyle;
    StyleElement outputsTitleStyle;

    int gapX = 0;
    int cellWidth = 0;
    int gapY = 0;
    int cellHeight = 0;
    int fontSize = 0;
    int titleFontSize = 0;
    int nameWidth = 0;

private:
    // The formulas, independent of the cache.
    QRect CalcTotal(int outputs, int inputs) const;
    QRect CalcGridArea(int outputs, int inputs) const;
    QRect CalcInnerGrid(int outputs, int inputs) const;
    QRect CalcCell(int r, int c) const;
    QRect CalcCellOutline(int r, int c) const;
    QRect CalcInputNumber(int c) const;
    QRect CalcInputNumberOutline(int c) const;
    QRect CalcInputPicture(int c) const;
    QRect CalcInputPictureOutline(int c) const;
    QRect CalcOutputNumber(int r) const;
    QRect CalcOutputNumberOutline(int r) const;
    QRect CalcOutputName(int r) const;
    QRect CalcOutputPicture(int r) const;
    QRect CalcOutputPictureOutline(int r) const;
    QRect CalcInputsTitle() const;
    QRect CalcOutputsTitle() const;

    // True when Compute wrote the entry of that port.
    bool RowCached(int r) const;
    bool ColumnCached(int c) const;

    struct Cache {
        QRect total, gridArea, innerGrid, inputsTitle, outputsTitle;
        QRect inputNumber[MaxPorts], inputNumberOutline[MaxPorts];
        QRect inputPicture[MaxPorts], inputPictureOutline[MaxPorts];
        QRect outputNumber[MaxPorts], outputNumberOutline[MaxPorts];
        QRect outputName[MaxPorts];
        QRect outputPicture[MaxPorts], outputPictureOutline[MaxPorts];
        QRect cell[MaxPorts][MaxPorts], cellOutline[MaxPorts][MaxPorts];
    };
    Cache cache;
    int cachedRows = 0;
    int cachedColumns = 0;
    bool computed = false;
};
