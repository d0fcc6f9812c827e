/*
 * Holds a table of texts with its own column widths and row heights, lets blocks of cells be
 * joined into ranges, and draws the result as lines and texts into the current drafting layer.
 * Sizes are kept in drawing units; the built-in defaults and margins are paper millimetres
 * converted at the scale in force at that moment. Drawing runs in a fixed order: measure the
 * texts, fit the columns, sum widths and heights into grid coordinates, then emit the grid and the
 * texts. The table's top-left corner is at 0,0 and rows go down into negative y. Fitting changes
 * the stored column widths, so the total width may differ before and after drawing.
 */
#include "drawings/DrawingsDrawersTables.h"

#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeText.h"
#include "drawings/DrawingsOutInfoFormat.h"
#include "platform/SysUtils.h"

#include <algorithm>

namespace drawings {

namespace {

// The narrowest width factor a cell's text is drawn with: a column capped
// below the text margins would otherwise give a zero or negative factor (an
// invisible or mirrored text).
constexpr double TableMinTextScale = 0.1;

// Dividing by the sheet scale gives the length in drawing units that measures Mm on paper: at a
// scale of 0.1, 4 mm becomes 40 units.
double TableSheetMm(double Mm)
{
    return Mm / DraftState().mstb;
}

// A reference into the live drafting state, not a copy: a change of the dimension style shows up
// in the next measurement or drawing.
const Tparraz80 &TableTextStyle()
{
    return DraftState().ParRazmer80;
}

// Width of a text in the dimension-text font, upright, factor 1, drawing units.
double TableTextWidth(const QString &Text)
{
    if (Text.isEmpty())
        return 0;
    const Tparraz80 &style = TableTextStyle();
    return TextWidthMstb(style.FontName, false, Text, style.htxtrn, 1);
}

} // namespace

// ---------------------------------------------------------------------------
// TStringTable

TStringTable::TStringTable(int ACols, int ARows)
{
    SetColCount(ACols);
    SetRowCount(ARows);
}

TStringTable::~TStringTable()
{
    FData.clear();
    FRowHeights.clear();
    FColWidths.clear();
}

// The sizes go together with the cells, so a table filled again after this starts from the default
// widths and heights.
void TStringTable::Clear()
{
    TCustomItemDrawer::Clear();
    SetRowCount(0);
    SetColCount(0);
}

// The row is checked before the column because the column limit is read from that row. The
// reference points into the table's storage, so it must not be kept across a change of the row or
// column count.
const QString &TStringTable::Cells(int ACol, int ARow) const
{
    if (ARow < 0 || ARow >= RowCount())
        throw Exception(QStringLiteral("Строка = %1 не найдена в таблице. Всего строк = %2").arg(ARow).arg(RowCount()));
    const TStringTableDrawerRow &row = FData[size_t(ARow)];
    if (ACol < 0 || ACol >= int(row.size()))
        throw Exception(
            QStringLiteral("Колонка = %1 не найдена в таблице. Всего колонок = %2").arg(ACol).arg(int(row.size())));
    return row[size_t(ACol)];
}

void TStringTable::SetCells(int ACol, int ARow, const QString &Value)
{
    Cells(ACol, ARow);   // the index checks
    FData[size_t(ARow)][size_t(ACol)] = Value;
}

double TStringTable::ColWidths(int Index) const
{
    if (Index < 0 || Index >= ColCount())
        throw ERangeError(QString::fromLatin1(SysConst::SRangeError));
    return FColWidths[size_t(Index)];
}

void TStringTable::SetColWidths(int Index, double Value)
{
    if (Index < 0 || Index >= ColCount())
        throw ERangeError(QString::fromLatin1(SysConst::SRangeError));
    FColWidths[size_t(Index)] = Value;
}

double TStringTable::RowHeights(int Index) const
{
    if (Index < 0 || Index >= RowCount())
        throw ERangeError(QString::fromLatin1(SysConst::SRangeError));
    return FRowHeights[size_t(Index)];
}

void TStringTable::SetRowHeights(int Index, double Value)
{
    if (Index < 0 || Index >= RowCount())
        throw ERangeError(QString::fromLatin1(SysConst::SRangeError));
    FRowHeights[size_t(Index)] = Value;
}

// Existing columns keep their width and text; added ones are 1 paper mm wide with empty cells, and
// shrinking drops the texts of the removed columns. A negative count is taken as 0. The default is
// converted at the current scale and is not recalculated when the scale changes later.
void TStringTable::SetColCount(int Value)
{
    Value = std::max(Value, 0);
    if (Value == ColCount())
        return;
    FColWidths.resize(size_t(Value), TableSheetMm(1));
    for (TStringTableDrawerRow &row : FData)
        row.resize(size_t(Value));
}

// Added rows are twice the text height, so a 3.5 mm text gives a 7 mm row on paper. Each new row
// gets ColCount() empty cells, which keeps all rows equally long, as the unchecked FData indexing
// elsewhere requires.
void TStringTable::SetRowCount(int Value)
{
    Value = std::max(Value, 0);
    if (Value == RowCount())
        return;
    FRowHeights.resize(size_t(Value), TableSheetMm(2 * TableTextStyle().htxtrn));
    FData.resize(size_t(Value), TStringTableDrawerRow(size_t(ColCount())));
}

double TStringTable::Width() const noexcept
{
    double w = 0;
    for (double c : FColWidths)
        w += c;
    return w;
}

double TStringTable::Height() const noexcept
{
    double h = 0;
    for (double r : FRowHeights)
        h += r;
    return h;
}

// Value is in drawing units and is not scaled. Only columns and rows that exist now are changed;
// those added later get the defaults of SetColCount and SetRowCount.
void TStringTable::SetDefaultCellSize(double Value)
{
    std::fill(FColWidths.begin(), FColWidths.end(), Value);
    std::fill(FRowHeights.begin(), FRowHeights.end(), Value);
}

// ---------------------------------------------------------------------------
// TMergedCells

TMergedCell *TMergedCells::Add(const TMergedCell &Cell)
{
    FItems.push_back(std::make_unique<TMergedCell>(Cell));
    return FItems.back().get();
}

// Matches the top-left corner exactly; to look up a range by any cell inside it, use GetMergeCell.
TMergedCell *TMergedCells::FindMergedCell(int ACol1, int ARow1) const noexcept
{
    for (const auto &m : FItems)
        if (m->Col1 == ACol1 && m->Row1 == ARow1)
            return m.get();
    return nullptr;
}

// Col1 and Row1 are both input and output: they come in as a cell and leave as its range's
// top-left corner. With a range from 1,0 to 2,0, asking for 2,0 returns 1,0 and 2,0. If ranges
// overlap, the earliest added wins. When nothing matches, no argument is touched.
bool TMergedCells::GetMergeCell(int &Col1, int &Row1, int &Col2, int &Row2, int &TextAlign) const noexcept
{
    for (const auto &m : FItems)
        if (m->Col1 <= Col1 && Col1 <= m->Col2 && m->Row1 <= Row1 && Row1 <= m->Row2) {
            Col1 = m->Col1;
            Row1 = m->Row1;
            Col2 = m->Col2;
            Row2 = m->Row2;
            TextAlign = m->TextAlign;
            return true;
        }
    return false;
}

// ---------------------------------------------------------------------------
// TStringTableMerged

TStringTableMerged::TStringTableMerged(int ACols, int ARows) : TStringTable(ACols, ARows) {}

TStringTableMerged::~TStringTableMerged() = default;

void TStringTableMerged::Clear()
{
    TStringTable::Clear();
    FMergedCells.Clear();
}

// A second call with the same top-left corner extends the range and never shrinks it: 0,0 to 2,0
// followed by 0,0 to 1,1 gives 0,0 to 2,1. The alignment of the last call replaces the earlier
// one. Indices are not checked against the table here; the layout code clips them.
void TStringTableMerged::MergeCells(int ACol1, int ARow1, int ACol2, int ARow2, int ATextAlign)
{
    if (TMergedCell *m = FMergedCells.FindMergedCell(ACol1, ARow1)) {
        m->Col2 = std::max(m->Col2, ACol2);
        m->Row2 = std::max(m->Row2, ARow2);
        m->TextAlign = ATextAlign;
        return;
    }
    FMergedCells.Add(TMergedCell(ACol1, ARow1, ACol2, ARow2, ATextAlign));
}

// A cell inside a range takes the text of the range's top-left cell, unless the alignment is -1,
// where each cell keeps its own text.
QString TStringTableMerged::ShownText(int ACol, int ARow) const
{
    int c1 = ACol, r1 = ARow, c2 = 0, r2 = 0, align = 0;
    if (FMergedCells.GetMergeCell(c1, r1, c2, r2, align) && align != -1 && (c1 != ACol || r1 != ARow))
        return Cells(c1, r1);
    return Cells(ACol, ARow);
}

TBoundRect2P TStringTableMerged::CellRect(int ACol, int ARow, bool ASingle) const
{
    // With widths 10 and 20 and a first row 5 high, cell 1,0 spans x from 10 to 30 and y from -5
    // to 0.
    auto single = [this](int c, int r) {
        double left = 0, top = 0;
        for (int i = 0; i < c; ++i)
            left += ColWidths(i);
        for (int i = 0; i < r; ++i)
            top -= RowHeights(i);
        return TBoundRect2P(left, top - RowHeights(r), left + ColWidths(c), top);
    };
    const TBoundRect2P r = single(ACol, ARow);
    if (ASingle)
        return r;
    int c1 = ACol, r1 = ARow, c2 = 0, r2 = 0, align = 0;
    if (!FMergedCells.GetMergeCell(c1, r1, c2, r2, align))
        return r;
    // Corners past the table's edge stay at its edge.
    c2 = std::min(c2, ColCount() - 1);
    r2 = std::min(r2, RowCount() - 1);
    return single(c1, r1) + single(c2, r2);
}

// A snapshot of running sums, so that a rectangle needs no loop over columns and rows. X and Y
// have one entry more than there are columns and rows, the last being the far edge. It goes stale
// as soon as a size, a count or a range changes.
TStringTableMerged::TLayout TStringTableMerged::MakeLayout() const
{
    TLayout L;
    L.Cols = ColCount();
    L.X.resize(size_t(ColCount()) + 1, 0);
    for (int c = 0; c < ColCount(); ++c)
        L.X[size_t(c) + 1] = L.X[size_t(c)] + FColWidths[size_t(c)];
    L.Y.resize(size_t(RowCount()) + 1, 0);
    for (int r = 0; r < RowCount(); ++r)
        L.Y[size_t(r) + 1] = L.Y[size_t(r)] - FRowHeights[size_t(r)];
    // One entry per cell, row by row: the index of its range in FMergedCells, or -1 for a cell
    // outside any range.
    L.Range.assign(size_t(ColCount()) * size_t(RowCount()), -1);
    // The first entry holding a cell wins: filled from the last entry on.
    for (int i = FMergedCells.Count() - 1; i >= 0; --i) {
        const TMergedCell &m = *FMergedCells.Items(i);
        for (int r = std::max(m.Row1, 0); r <= std::min(m.Row2, RowCount() - 1); ++r)
            for (int c = std::max(m.Col1, 0); c <= std::min(m.Col2, ColCount() - 1); ++c)
                L.Range[size_t(r) * size_t(L.Cols) + size_t(c)] = i;
    }
    return L;
}

// Takes the edges from the layout's sums; the range's corners are clipped to the table first, as
// they index X and Y directly.
TBoundRect2P TStringTableMerged::LayoutRect(const TLayout &L, int ACol, int ARow, bool ASingle) const
{
    int c1 = ACol, r1 = ARow, c2 = ACol, r2 = ARow;
    const int range = ASingle ? -1 : L.RangeOf(ACol, ARow);
    if (range >= 0) {
        const TMergedCell &m = *FMergedCells.Items(range);
        c1 = std::max(m.Col1, 0), r1 = std::max(m.Row1, 0);
        c2 = std::min(m.Col2, ColCount() - 1), r2 = std::min(m.Row2, RowCount() - 1);
    }
    return TBoundRect2P(L.X[size_t(c1)], L.Y[size_t(r2) + 1], L.X[size_t(c2) + 1], L.Y[size_t(r1)]);
}

// The cached widths exist only while Draw runs; at other times the size does not match and the
// text is measured afresh.
double TStringTableMerged::OwnTextWidth(int ACol, int ARow) const
{
    if (FTextWidths.size() == size_t(ColCount()) * size_t(RowCount()))
        return FTextWidths[size_t(ARow) * size_t(ColCount()) + size_t(ACol)];
    return TableTextWidth(FData[size_t(ARow)][size_t(ACol)]);
}

// Each column grows to its widest text plus 2 mm of margin on either side, and a range's text is
// shared equally among its columns: 56 wide plus 4 of margins over three columns asks 20 of each.
// A column is not narrowed to its text, but the adapter's WidthCol caps it, even below a width set
// earlier.
void TStringTableMerged::FitColWidths()
{
    // Only the range lookup of this layout is used below; its X values no longer hold once the
    // first width is stored.
    const TLayout L = MakeLayout();
    const double margins = TableSheetMm(4);
    for (int c = 0; c < ColCount(); ++c) {
        TOutInfoFormatItem *item = ColumnAdapter ? ColumnAdapter->VisibleColItem(c) : nullptr;
        // A column width below 1 in the adapter means no cap.
        if (item && item->WidthCol() < 1)
            item = nullptr;
        double need = 0;
        for (int r = 0; r < RowCount(); ++r) {
            const int range = L.RangeOf(c, r);
            const TMergedCell *m = range >= 0 ? FMergedCells.Items(range) : nullptr;
            // The shown text: a cell of a range shows its top-left text.
            const bool topLeft = m && m->TextAlign != -1;
            double w = (topLeft ? OwnTextWidth(std::max(m->Col1, 0), std::max(m->Row1, 0)) : OwnTextWidth(c, r)) +
                       margins;
            if (m)
                w /= double(m->Col2 - m->Col1 + 1);
            need = std::max(need, w);
        }
        double width = std::max(need, FColWidths[size_t(c)]);
        if (item && width > TableSheetMm(item->WidthCol()))
            width = TableSheetMm(item->WidthCol());
        FColWidths[size_t(c)] = width;
    }
}

void TStringTableMerged::Draw()
{
    // Empties the width cache on every way out of Draw, including the early return and an
    // exception, so that texts changed afterwards are not drawn with old widths.
    struct TForget
    {
        std::vector<double> &Widths;
        ~TForget() { Widths.clear(); }
    } forget{FTextWidths};
    FTextWidths.resize(size_t(ColCount()) * size_t(RowCount()));
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            FTextWidths[size_t(r) * size_t(ColCount()) + size_t(c)] = TableTextWidth(FData[size_t(r)][size_t(c)]);
    // Must come before MakeLayout below, which sums the column widths into the grid's x positions.
    FitColWidths();
    TDraftState &st = DraftState();
    TOblBufer &layer = OblBufer();
    const TPColor colour = st.CurrentColor;
    const TLayout L = MakeLayout();
    const int cols = ColCount(), rows = RowCount();

    // The grid: the sides of every cell, of its range for merged cells. A
    // side shared by two cells of one range is inside it and not drawn; the
    // others are drawn once, and the sides that continue each other along
    // one grid line make one line.
    auto id = [&](int c, int r) {
        // Ranges get negative ids (range 0 is -1) and single cells get ids from 0 up, so the two
        // cannot clash, and two neighbours have equal ids only inside one range.
        const int range = L.RangeOf(c, r);
        return range >= 0 ? -1 - range : r * cols + c;
    };
    auto line = [&](const Pnt &A, const Pnt &B) { AddLin(&layer, colour, 2, 0, 0, 0, LIN{A, B}); };
    if (rows == 0 || cols == 0)
        return;
    for (int r = 0; r <= rows; ++r) {
        int start = -1;
        // The extra step at c == cols is never a border, so it closes a line still open at the
        // right edge. With three columns and a range over columns 0 and 1 of rows 0 and 1, the
        // line at r = 1 runs only from X[2] to X[3].
        for (int c = 0; c <= cols; ++c) {
            const bool border = c < cols && (r == 0 || r == rows || id(c, r - 1) != id(c, r));
            if (border && start < 0)
                start = c;
            else if (!border && start >= 0) {
                line(Pnt{L.X[size_t(start)], L.Y[size_t(r)]}, Pnt{L.X[size_t(c)], L.Y[size_t(r)]});
                start = -1;
            }
        }
    }
    for (int c = 0; c <= cols; ++c) {
        int start = -1;
        for (int r = 0; r <= rows; ++r) {
            // The tests for the outer edges come first, so id is not asked for a column outside
            // the table.
            const bool border = r < rows && (c == 0 || c == cols || id(c - 1, r) != id(c, r));
            if (border && start < 0)
                start = r;
            else if (!border && start >= 0) {
                line(Pnt{L.X[size_t(c)], L.Y[size_t(start)]}, Pnt{L.X[size_t(c)], L.Y[size_t(r)]});
                start = -1;
            }
        }
    }

    // The texts.
    const Tparraz80 &style = TableTextStyle();
    const double th = TableSheetMm(style.htxtrn);
    const double m = TableSheetMm(2);
    // Narrows a text to fit between the margins but never widens it: in a cell 20 wide with m = 2,
    // a text of 32 gets 0.5 and a text of 10 gets 1.
    auto factor = [&](const TBoundRect2P &R, double w) {
        return std::max(TableMinTextScale, std::min(1.0, (R.Width() - 2 * m) / w));
    };
    for (int c = 0; c < cols; ++c)
        for (int r = 0; r < rows; ++r) {
            const QString &text = FData[size_t(r)][size_t(c)];
            if (text.isEmpty())
                continue;
            const double w = OwnTextWidth(c, r);
            // Placement starts from the cell alone: at the left margin and centred in height. A
            // range then overrides what its alignment defines; an alignment outside 0 to 9, such
            // as -1, leaves this position as it is.
            TBoundRect2P R = LayoutRect(L, c, r, true);
            double k = factor(R, w);
            double x = R.BottomLeft.xp + m;
            double y = R.Center().yp - th / 2;
            uint8_t align = 0;   // left
            const int range = L.RangeOf(c, r);
            if (range >= 0) {
                const TMergedCell &mc = *FMergedCells.Items(range);
                R = LayoutRect(L, c, r, false);
                k = factor(R, w);
                const double sw = w * k;
                // Alignments 1 to 9 run row by row from top left to bottom right, and 0 is
                // centred. In each case x is the left edge of the narrowed text, hence the use of
                // sw rather than w.
                switch (mc.TextAlign) {
                case 1: case 4: case 7:
                    x = R.BottomLeft.xp + m;
                    align = 0;
                    break;
                case 3: case 6: case 9:
                    x = R.TopRight.xp - sw - m;
                    align = 2;
                    break;
                case 0: case 2: case 5: case 8:
                    x = R.Center().xp - sw / 2;
                    align = 1;
                    break;
                default:
                    break;
                }
                switch (mc.TextAlign) {
                case 1: case 2: case 3:
                    // y is the lower edge of the text, so aligning to the top subtracts the text
                    // height as well as the margin: a top at 0 with th = 3.5 and m = 2 gives -5.5.
                    y = R.TopRight.yp - th - m;
                    break;
                case 4: case 5: case 6:
                    y = R.Center().yp - th / 2;
                    break;
                case 7: case 8: case 9:
                    y = R.BottomLeft.yp + m;
                    break;
                case 0:
                    // In a range of one row, the cell's own centre set above is already the
                    // range's centre in height.
                    if (mc.Row2 > mc.Row1)
                        y = R.Center().yp - th / 2;
                    break;
                default:
                    break;
                }
            }
            AddText(layer, colour, style.FontName, style.Italic, 0, style.htxtrn, k, align, 0, Pnt{x, y}, text);
        }
}

} // namespace drawings
