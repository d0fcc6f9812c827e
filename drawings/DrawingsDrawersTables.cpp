#include "drawings/DrawingsDrawersTables.h"

#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeText.h"
#include "drawings/DrawingsObjects3DHLOptimizer.h"
#include "drawings/DrawingsOutInfoFormat.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <deque>

namespace drawings {

namespace {

// The narrowest width factor a cell's text is drawn with: a column capped
// below the text margins would otherwise give a zero or negative factor (an
// invisible or mirrored text).
constexpr double TableMinTextScale = 0.1;

double TableSheetMm(double Mm)
{
    return Mm / DraftState().mstb;
}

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

void TStringTable::Clear()
{
    TCustomItemDrawer::Clear();
    SetRowCount(0);
    SetColCount(0);
}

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

void TStringTable::SetColCount(int Value)
{
    Value = std::max(Value, 0);
    if (Value == ColCount())
        return;
    FColWidths.resize(size_t(Value), TableSheetMm(1));
    for (TStringTableDrawerRow &row : FData)
        row.resize(size_t(Value));
}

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

TMergedCell *TMergedCells::FindMergedCell(int ACol1, int ARow1) const noexcept
{
    for (const auto &m : FItems)
        if (m->Col1 == ACol1 && m->Row1 == ARow1)
            return m.get();
    return nullptr;
}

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

QString TStringTableMerged::ShownText(int ACol, int ARow) const
{
    int c1 = ACol, r1 = ARow, c2 = 0, r2 = 0, align = 0;
    if (FMergedCells.GetMergeCell(c1, r1, c2, r2, align) && align != -1 && (c1 != ACol || r1 != ARow))
        return Cells(c1, r1);
    return Cells(ACol, ARow);
}

TBoundRect2P TStringTableMerged::CellRect(int ACol, int ARow, bool ASingle) const
{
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

void TStringTableMerged::FitColWidths()
{
    for (int c = 0; c < ColCount(); ++c) {
        TOutInfoFormatItem *item = ColumnAdapter ? ColumnAdapter->VisibleColItem(c) : nullptr;
        if (item && item->WidthCol() < 1)
            item = nullptr;
        double need = 0;
        for (int r = 0; r < RowCount(); ++r) {
            double w = TableTextWidth(ShownText(c, r)) + TableSheetMm(4);
            int c1 = c, r1 = r, c2 = 0, r2 = 0, align = 0;
            if (FMergedCells.GetMergeCell(c1, r1, c2, r2, align))
                w /= double(c2 - c1 + 1);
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
    FitColWidths();
    TDraftState &st = DraftState();
    TOblBufer &layer = OblBufer();
    const TPColor colour = st.CurrentColor;

    // The grid: the sides of every cell (of its range for merged cells),
    // shared sides fused into one line.
    std::deque<THLLine> store;
    THLLines lines;
    auto side = [&](const Pnt &A, const Pnt &B) {
        store.emplace_back(TVector3d{A.xp, A.yp, 0}, TVector3d{B.xp, B.yp, 0}, nullptr);
        lines.Add(&store.back());
    };
    for (int c = 0; c < ColCount(); ++c)
        for (int r = 0; r < RowCount(); ++r) {
            const TBoundRect2P R = CellRect(c, r, false);
            side(R.TopLeft(), R.TopRight);
            side(R.TopRight, R.BottomRight());
            side(R.BottomRight(), R.BottomLeft);
            side(R.BottomLeft, R.TopLeft());
        }
    lines.FuseByPointKD(nullptr);
    lines.FuseByLinesKD(nullptr);
    for (const THLLine *l : lines)
        AddLin(&layer, colour, 2, 0, 0, 0, LIN{Pnt{l->Pos1.x, l->Pos1.y}, Pnt{l->Pos2.x, l->Pos2.y}});

    // The texts.
    const Tparraz80 &style = TableTextStyle();
    const double th = TableSheetMm(style.htxtrn);
    const double m = TableSheetMm(2);
    auto factor = [&](const TBoundRect2P &R, double w) {
        return std::max(TableMinTextScale, std::min(1.0, (R.Width() - 2 * m) / w));
    };
    for (int c = 0; c < ColCount(); ++c)
        for (int r = 0; r < RowCount(); ++r) {
            const QString &text = Cells(c, r);
            if (text.isEmpty())
                continue;
            const double w = TableTextWidth(text);
            TBoundRect2P R = CellRect(c, r, true);
            double k = factor(R, w);
            double x = R.BottomLeft.xp + m;
            double y = R.Center().yp - th / 2;
            uint8_t align = 0;   // left
            int c1 = c, r1 = r, c2 = 0, r2 = 0, ta = 0;
            if (FMergedCells.GetMergeCell(c1, r1, c2, r2, ta)) {
                R = CellRect(c, r, false);
                k = factor(R, w);
                const double sw = w * k;
                const double left = std::min(R.BottomLeft.xp, R.TopRight.xp);
                const double right = std::max(R.BottomLeft.xp, R.TopRight.xp);
                const double top = std::max(R.BottomLeft.yp, R.TopRight.yp);
                const double bottom = std::min(R.BottomLeft.yp, R.TopRight.yp);
                switch (ta) {
                case 1: case 4: case 7:
                    x = left + m;
                    align = 0;
                    break;
                case 3: case 6: case 9:
                    x = right - sw - m;
                    align = 2;
                    break;
                case 0: case 2: case 5: case 8:
                    x = R.Center().xp - sw / 2;
                    align = 1;
                    break;
                default:
                    break;
                }
                switch (ta) {
                case 1: case 2: case 3:
                    y = top - th - m;
                    break;
                case 4: case 5: case 6:
                    y = R.Center().yp - th / 2;
                    break;
                case 7: case 8: case 9:
                    y = bottom + m;
                    break;
                case 0:
                    if (r2 > r1)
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
