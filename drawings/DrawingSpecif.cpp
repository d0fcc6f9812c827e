/*
 * Holds, copies, splits and draws specification tables. Cells and merged ranges live in the
 * TStringTableMerged base, while the header, caption and footer lines are kept in lists here and
 * placed around the grid only in Draw. For output over several pages, HeadRows tells which rows
 * repeat, CanBreakBefore where a page may end, and PageCopy builds a separate table for each page.
 * Draw converts paper sizes to drawing units by dividing by the scale.
 */
#include "drawings/DrawingSpecif.h"

#include "core/Localization.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"

#include <algorithm>

namespace drawings {

// The destructors are defined here and not in the header, which gives each abstract class one home
// for its virtual table.
ISpecificTable::~ISpecificTable() = default;
ISpecificSheet::~ISpecificSheet() = default;
ISheetMaker::~ISheetMaker() = default;

TSpecificTable::TSpecificTable(int ACols, int ARows) : TStringTableMerged(ACols, ARows) {}

TSpecificTable::~TSpecificTable() = default;

QString TSpecificTable::HeaderName(int I) const
{
    const QString &line = Header.at(I);
    const qsizetype eq = line.indexOf(QChar('='));
    return eq < 0 ? line : line.left(eq);
}

QString TSpecificTable::HeaderValue(int I) const
{
    const QString &line = Header.at(I);
    const qsizetype eq = line.indexOf(QChar('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

// A source of another type, or the table itself, is ignored without notice. Without the self
// check, clearing the rows would destroy the content about to be copied.
void TSpecificTable::Assign(const TCustomItemDrawer &Src)
{
    const auto *s = dynamic_cast<const TSpecificTable *>(&Src);
    if (!s || s == this)
        return;
    TableName = s->TableName;
    BlockName = s->BlockName;
    Caption = s->Caption;
    Header = s->Header;
    Footer = s->Footer;
    ColKinds = s->ColKinds;
    TStringTableMerged::SetRowCount(0);
    TStringTableMerged::SetColCount(s->ColCount());
    TStringTableMerged::SetRowCount(s->RowCount());
    for (int r = 0; r < s->RowCount(); ++r) {
        SetRowHeights(r, s->RowHeights(r));
        for (int c = 0; c < s->ColCount(); ++c)
            SetCells(c, r, s->Cells(c, r));
    }
    for (int c = 0; c < s->ColCount(); ++c)
        SetColWidths(c, s->ColWidths(c));
    // Ranges from the earlier content must go first, or they would mix with the copied ones.
    MergedCells().Clear();
    for (int i = 0; i < s->MergedCells().Count(); ++i)
        MergedCells().Add(*s->MergedCells().Items(i));
}

std::unique_ptr<TSpecificTable> TSpecificTable::MakeCopy() const
{
    auto r = std::make_unique<TSpecificTable>(0, 0);
    r->Assign(*this);
    // Assign leaves the column adapter alone, so a full copy has to take it over separately.
    r->ColumnAdapter = ColumnAdapter;
    return r;
}

// A range over rows 0 to 1 gives 2 head rows, and a table without such ranges gives 1. The result
// never exceeds RowCount, which PageCopy needs for its clamping.
int TSpecificTable::HeadRows() const
{
    if (RowCount() == 0)
        return 0;
    int last = 0;
    for (int i = 0; i < MergedCells().Count(); ++i) {
        const TMergedCell &m = *MergedCells().Items(i);
        if (m.Row1 == 0)
            last = std::max(last, m.Row2);
    }
    return std::min(last + 1, RowCount());
}

// With a range over rows 2 to 4, breaks before rows 3 and 4 are refused, while those before 2 and
// 5 are allowed. The corners of a range may be stored in either order, hence min and max.
bool TSpecificTable::CanBreakBefore(int ARow) const
{
    for (int i = 0; i < MergedCells().Count(); ++i) {
        const TMergedCell &m = *MergedCells().Items(i);
        if (std::min(m.Row1, m.Row2) < ARow && std::max(m.Row1, m.Row2) >= ARow)
            return false;
    }
    return true;
}

std::unique_ptr<TSpecificTable> TSpecificTable::PageCopy(int AFirst, int ALast, bool AFooter) const
{
    const int head = HeadRows();
    // The limits are forced into the body, so head rows are never copied twice and a reversed
    // interval gives a page with the head alone.
    AFirst = std::clamp(AFirst, head, RowCount());
    ALast = std::clamp(ALast, AFirst, RowCount());
    auto r = std::make_unique<TSpecificTable>(0, 0);
    r->TableName = TableName;
    r->BlockName = BlockName;
    r->Caption = Caption;
    r->Header = Header;
    if (AFooter)
        r->Footer = Footer;
    r->ColKinds = ColKinds;
    r->PaperColWidths = PaperColWidths;
    r->ColumnAdapter = ColumnAdapter;
    r->TablesInBlocks = TablesInBlocks;
    r->TStringTableMerged::SetColCount(ColCount());
    r->TStringTableMerged::SetRowCount(head + ALast - AFirst);
    // Maps a row of this table to its row on the page. With 2 head rows and the body rows 10 to
    // 14, row 10 becomes 2, row 14 becomes 6, and the page has 7 rows.
    const auto row = [&](int R) { return R < head ? R : R - AFirst + head; };
    for (int s = 0; s < RowCount(); ++s) {
        if (s >= head && (s < AFirst || s >= ALast))
            continue;
        r->SetRowHeights(row(s), RowHeights(s));
        for (int c = 0; c < ColCount(); ++c)
            r->SetCells(c, row(s), Cells(c, s));
    }
    for (int c = 0; c < ColCount(); ++c)
        r->SetColWidths(c, ColWidths(c));
    for (int i = 0; i < MergedCells().Count(); ++i) {
        TMergedCell m = *MergedCells().Items(i);
        const int lo = std::min(m.Row1, m.Row2), hi = std::max(m.Row1, m.Row2);
        // A range cut by the page limits is left out, so callers should break only where
        // CanBreakBefore allows it.
        if (hi < head || (lo >= AFirst && hi < ALast)) {
            m.Row1 = row(m.Row1);
            m.Row2 = row(m.Row2);
            r->MergedCells().Add(m);
        }
    }
    return r;
}

void TSpecificTable::DeleteColumn(int ACol)
{
    if (ACol < 0 || ACol >= ColCount())
        return;
    // Cells are erased directly in the base class storage, which requires every row to hold
    // ColCount cells. ColKinds may be shorter or empty, hence its own check.
    for (TStringTableDrawerRow &row : FData)
        row.erase(row.begin() + ACol);
    FColWidths.erase(FColWidths.begin() + ACol);
    if (ACol < int(ColKinds.size()))
        ColKinds.erase(ColKinds.begin() + ACol);
    // The surviving ranges are gathered aside because the list is still being read. Deleting
    // column 2 turns a range over columns 3 to 4 into 2 to 3.
    TMergedCells kept;
    for (int i = 0; i < MergedCells().Count(); ++i) {
        TMergedCell m = *MergedCells().Items(i);
        if (m.Col2 == ACol)
            continue;
        if (m.Col1 > ACol) {
            --m.Col1;
            --m.Col2;
        }
        kept.Add(m);
    }
    MergedCells().Clear();
    for (int i = 0; i < kept.Count(); ++i)
        MergedCells().Add(*kept.Items(i));
}

void TSpecificTable::Draw()
{
    TDraftState &st = DraftState();
    const Tparraz80 &style = st.ParRazmer80;
    const double H = style.htxtrn;
    const double S = st.mstb;
    const TPColor colour = st.CurrentColor;

    // Output is redirected into the new block before the layer is fetched below, so that the added
    // texts and lines go into the block. RevertBufer at the end undoes this, so no path may return
    // in between.
    if (TablesInBlocks) {
        TDraftValueScope<TOblBufer *> target(st.OutBufer, st.OutBufer);
        TBlock *block = AddBlock(OblBufer(), TranslateText("Таблица"), false);
        SetDrBufer(&block->Structur);
    }
    TOblBufer &layer = OblBufer();

    // Line spacing: with H = 3.5 and S = 0.5 it is 1.4 * 3.5 / 0.5 = 9.8 drawing units.
    const double p = 1.4 * H / S;
    SetDefaultCellSize(2 * H / S);
    // Columns are only widened here, never narrowed, and this must come before the base class
    // draws the grid.
    for (int c = 0; c < ColCount() && c < int(PaperColWidths.size()); ++c)
        SetColWidths(c, std::max(ColWidths(c), PaperColWidths[size_t(c)] / S));
    TStringTableMerged::Draw();
    const double left = 0, right = Width();
    // The grid's upper edge is y = 0 and its rows run downwards. From here top moves up through
    // the headers and captions, and bottom moves down through the footer.
    double top = 0, bottom = -Height();

    auto width = [&](const QString &Text, double Height) {
        return Text.isEmpty() ? 0.0 : TextWidthMstb(style.FontName, style.Italic, Text, Height, 1);
    };
    // Lines are stacked upwards, so the loop runs backwards to leave the first header line
    // uppermost.
    for (int i = int(Header.size()) - 1; i >= 0; --i) {
        top += p;
        const QString name = HeaderName(i);
        AddText(layer, colour, style.FontName, style.Italic, 0, H, 1, 0, 0, Pnt{left, top},
                name + QChar(' ') + HeaderValue(i));
        const double y = top - 1.4 / S;
        // The rule runs under the value, from the end of the name to the table's right edge.
        AddLin(&layer, colour, 2, 0, 0, -1, LIN{Pnt{left + width(name, H), y}, Pnt{right, y}});
    }
    top += p + 1.4 / S;
    const double tableWidth = right - left;
    for (int i = int(Caption.size()) - 1; i >= 0; --i) {
        const QString &line = Caption.at(i);
        const double w = width(line, 1.4 * H);
        // A caption wider than the table is squeezed to fit: a width of 200 over a table of 150
        // gives k = 0.75, and the text then starts exactly at the left edge. An empty line has
        // width 0 and keeps k = 1, which avoids dividing by zero.
        const double k = w <= 0 || tableWidth >= w ? 1.0 : tableWidth / w;
        AddText(layer, colour, style.FontName, style.Italic, 0, 1.4 * H, k, 0, 0,
                Pnt{(left + right) / 2 - k * w / 2, top}, line);
        top += 2 * H / S;
    }
    for (const QString &line : Footer) {
        bottom -= p;
        AddText(layer, colour, style.FontName, style.Italic, 0, H, 1, 0, 0, Pnt{left, bottom}, line);
    }
    if (TablesInBlocks)
        RevertBufer();
}

} // namespace drawings
