// Tables of a sheet: a grid of text cells with a width per column and a
// height per row, merged ranges with a text alignment, column widths fitted
// to the texts (capped by the output column set), and the drawing of the
// grid (shared borders once) and the texts into the drawer's layer.
//
// Lengths are drawing units: sheet millimetres divided by the current sheet
// scale (DraftState().mstb). Texts use the dimension-text style
// (ParRazmer80: FontName, htxtrn, Italic).
#pragma once

#include "drawings/DrawingsDrawers.h"

#include <QString>

#include <memory>
#include <vector>

namespace drawings {

class TOutInfoFormat;

using TDoubleArray = std::vector<double>;
using TStringTableDrawerRow = std::vector<QString>;
using TStringTableDrawerData = std::vector<TStringTableDrawerRow>;

// A grid of texts. Every row holds ColCount cells.
class TStringTable : public TCustomItemDrawer
{
public:
    TStringTable(int ACols, int ARows);
    ~TStringTable() override;

    // The layer emptied, then no rows and no columns.
    void Clear() override;

    // The text of a cell; Exception "Строка = 5 не найдена в таблице.
    // Всего строк = 2" for a row, "Колонка = ..." for a column outside.
    const QString &Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const QString &Value);

    // ERangeError outside the arrays.
    double ColWidths(int Index) const;
    void SetColWidths(int Index, double Value);
    double RowHeights(int Index) const;
    void SetRowHeights(int Index, double Value);

    int ColCount() const noexcept { return int(FColWidths.size()); }
    int RowCount() const noexcept { return int(FRowHeights.size()); }
    // New columns 1 mm of paper wide; every row resized.
    void SetColCount(int Value);
    // New rows 2 htxtrn of paper high, with ColCount empty cells.
    void SetRowCount(int Value);

    // Sums of the widths and of the heights.
    double Width() const noexcept;
    double Height() const noexcept;
    // Every column width and every row height.
    void SetDefaultCellSize(double Value);

    const TStringTableDrawerData &Data() const noexcept { return FData; }

protected:
    TStringTableDrawerData FData;
    TDoubleArray FRowHeights;
    TDoubleArray FColWidths;
};

// A range of cells (corners included) and the alignment of its text.
class TMergedCell
{
public:
    TMergedCell() = default;
    TMergedCell(int ACol1, int ARow1, int ACol2, int ARow2, int ATextAlign)
        : Col1(ACol1), Row1(ARow1), Col2(ACol2), Row2(ARow2), TextAlign(ATextAlign) {}
    void Assign(const TMergedCell &Source) { *this = Source; }

    int Col1 = 0, Row1 = 0;   // top left
    int Col2 = 0, Row2 = 0;   // bottom right
    // 1..3 top left, centre, right; 4..6 middle; 7..9 bottom; 0 centred (and
    // middle for a range of several rows); -1 the range shows no text of its
    // top-left cell in the other cells; above 9 the default placement.
    int TextAlign = 0;
};

class TMergedCells
{
public:
    int Count() const noexcept { return int(FItems.size()); }
    TMergedCell *Items(int Index) const { return FItems.at(size_t(Index)).get(); }
    TMergedCell *Add(const TMergedCell &Cell);
    void Clear() noexcept { FItems.clear(); }
    // The entry whose top-left cell is exactly (ACol1, ARow1), else null.
    TMergedCell *FindMergedCell(int ACol1, int ARow1) const noexcept;
    // The first entry whose range holds the cell (Col1, Row1): the five
    // values become the entry's. False when no range holds it.
    bool GetMergeCell(int &Col1, int &Row1, int &Col2, int &Row2, int &TextAlign) const noexcept;

private:
    std::vector<std::unique_ptr<TMergedCell>> FItems;
};

// A table with merged ranges, fitted widths and its drawing. Table drawers
// derive from it and override FitColWidths.
class TStringTableMerged : public TStringTable
{
public:
    TStringTableMerged(int ACols, int ARows);
    ~TStringTableMerged() override;

    // Also forgets the merged ranges.
    void Clear() override;

    // A range with the top-left cell of an entry widens that entry (the
    // larger corners) and takes the new alignment; otherwise a new entry.
    void MergeCells(int ACol1, int ARow1, int ACol2, int ARow2, int ATextAlign);
    // The alignment of one cell.
    void AlignCell(int ACol, int ARow, int ATextAlign) { MergeCells(ACol, ARow, ACol, ARow, ATextAlign); }

    // Every column as wide as its widest shown text plus 4 mm of paper (a
    // merged cell's share), never narrower than it is; capped by the
    // column's WidthCol (from 1 mm) of ColumnAdapter.
    virtual void FitColWidths();
    // Fits the widths, then the grid and the texts into the layer. Every
    // text is measured once for both (FitColWidths must not change texts).
    virtual void Draw();

    TMergedCells &MergedCells() noexcept { return FMergedCells; }
    const TMergedCells &MergedCells() const noexcept { return FMergedCells; }
    // The output column set the table shows; not owned, may be null.
    TOutInfoFormat *ColumnAdapter = nullptr;

    // The text a cell shows: its own, or the top-left text of the merged
    // range it lies in (unless the range's alignment is -1).
    QString ShownText(int ACol, int ARow) const;
    // The rectangle of a cell (of its merged range unless ASingle); the top
    // edge of the table is y 0, rows go down.
    TBoundRect2P CellRect(int ACol, int ARow, bool ASingle) const;

private:
    // What Draw and FitColWidths look up per cell, made once per call: the
    // column and row edges, and the merged range of every cell (-1: none).
    struct TLayout
    {
        std::vector<double> X, Y;   // X[c]: left of column c; Y[r]: top of row r
        std::vector<int> Range;     // row by row
        int Cols = 0;
        int RangeOf(int ACol, int ARow) const { return Range[size_t(ARow) * size_t(Cols) + size_t(ACol)]; }
    };
    TLayout MakeLayout() const;
    // The width of a cell's own text: measured once per Draw (FTextWidths,
    // row by row, filled while Draw runs), else now.
    double OwnTextWidth(int ACol, int ARow) const;
    std::vector<double> FTextWidths;
    TBoundRect2P LayoutRect(const TLayout &L, int ACol, int ARow, bool ASingle) const;
    TMergedCells FMergedCells;
};

} // namespace drawings
