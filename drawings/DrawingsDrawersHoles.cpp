// Holes of a panel view and their symbol and coordinate tables.
#include "drawings/DrawingsDrawersHoles.h"

#include "drawings/DrawingsAlignViewsParams.h"
#include "drawings/DrawingsClasses.h"
#include "drawings/DrawingsDrawersPlastics.h"
#include "drawings/DrawingsParams.h"
#include "drawings/DrawingsSymbols.h"

#include "core/Localization.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/ElemListConv.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "furniture/FastenersDrilling.h"
#include "geometry/Geometry2DElemList.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace drawings {

namespace {

// Draws the holes of a panel view and the two kinds of table that explain them: one of hole
// symbols with their counts, one of hole coordinates measured from a base corner. The coordinate
// table keeps its own sorted copies of the holes, and a hole's place in that order is both its row
// number and the number drawn beside its mark. A hole is therefore matched to its copy first, and
// numbered by that copy's address afterwards. Marks and numbers already placed are kept as boxes
// in a shared room, so each new number can look for a free side. Sizes given in paper millimetres
// are divided by the current scale before use.
constexpr double HoleTabEps = 0.001;

// Drawing units that come out as PaperMm on the sheet at the current scale: with mstb = 0.1, 4 mm
// on paper are 4 / 0.1 = 40 units. The result follows the scale in force at the call, so sizes
// computed before a scale change don't fit afterwards.
double HoleTabMm(double PaperMm)
{
    return PaperMm / DraftState().mstb;
}

// The sign is dropped: a hole 37 to the left of the base and one 37 to the right both read 37.
QString HoleTabNum(double Value)
{
    return FloatToStrRazmer(std::fabs(Value));
}

// Copies of Source's elements into Target, moved by (DX, DY).
void HoleTabCopyMoved(const TOblBufer &Source, TOblBufer &Target, double DX, double DY)
{
    // The shared temporary buffer is the carrier, so Source must not be that buffer: it is emptied
    // before Source is read. Whatever a caller had left in it is lost.
    TOblBufer &temp = TempBufer();
    temp.AllClear();
    temp.CopyObl(Source);
    {
        // DrawOff is raised just for the placing, which goes into Target with no turn (angle 0)
        // and at scale 1.
        TDraftValueScope<bool> quiet(DraftState().DrawOff, true);
        PlaceTempBufer(Pnt{DX, DY}, Pnt{0, 0}, true, 0, 1, true, &Target);
    }
    temp.AllClear();
}

// Null when no parameter set is active, so callers test the result before reading an option and
// treat null as the option being off.
const TCreateDrawingsParamsDrawingAdvanced *HoleTabAdv()
{
    const TCreateDrawingsParamsSet *set = CreateDrawingsParams().ActiveSet();
    return set ? set->Drawing->AdvParams.get() : nullptr;
}

// Less by more than the tolerance: 8 is not less than 8.0005, but it is less than 8.002. Two
// values of which neither is less count as equal, and the next key of the order decides.
bool HoleTabLess(double A, double B)
{
    return A < B - HoleTabEps;
}

// Diameter, depth, x, y, each within 0.001 counted equal.
bool HoleTabOrder(const TDrilledHole *A, const TDrilledHole *B)
{
    if (HoleTabLess(A->Diameter(), B->Diameter()) || HoleTabLess(B->Diameter(), A->Diameter()))
        return A->Diameter() < B->Diameter();
    if (HoleTabLess(A->Depth, B->Depth) || HoleTabLess(B->Depth, A->Depth))
        return A->Depth < B->Depth;
    if (HoleTabLess(A->Position.x, B->Position.x) || HoleTabLess(B->Position.x, A->Position.x))
        return A->Position.x < B->Position.x;
    return HoleTabLess(A->Position.y, B->Position.y);
}

void HoleTabSort(std::vector<TDrilledHole *> &Holes)
{
    // A stable sort keeps holes that tie on all four keys in the order they came in, so equal
    // holes don't swap row numbers between runs.
    std::stable_sort(Holes.begin(), Holes.end(), HoleTabOrder);
}

// Through, front, back and edge holes, each group sorted; a hole joins the
// first group it fits.
std::vector<std::vector<TDrilledHole *>> HoleTabSplitByType(const std::vector<TDrilledHole *> &Holes)
{
    std::vector<std::vector<TDrilledHole *>> groups(4);
    for (TDrilledHole *h : Holes) {
        // The order of the tests matters, since the first match wins: a through hole that also
        // passed the front test still goes to the through group.
        if (THoleType::IsSkvoznHole(*h))
            groups[0].push_back(h);
        else if (THoleType::IsFrontHole(*h))
            groups[1].push_back(h);
        else if (THoleType::IsBackHole(*h))
            groups[2].push_back(h);
        else if (THoleType::IsTorecHole(*h))
            groups[3].push_back(h);
    }
    // Empty groups go before the sort, so the result may hold fewer than four and an index no
    // longer tells the type.
    std::erase_if(groups, [](const auto &g) { return g.empty(); });
    for (auto &g : groups)
        HoleTabSort(g);
    return groups;
}

} // namespace

// ---------------------------------------------------------------------------
// Columns of the coordinate table

void TOutInfoFormatHolesCoord::Init()
{
    TOutInfoFormat::Init();
    AddNumberColumn(true);
    // The order of these entries is a contract with THolesCoordColumn: after the number column
    // they become indexes 1 to 6, and PreDraw casts the index back to choose what to write.
    struct TCol
    {
        const char *Caption;
        double Width;
        TOutInfoFormatItemColumnFormat Format;
    };
    static const TCol cols[] = {
        {"D", 8, cfFloat}, {"H", 8, cfFloat}, {"X", 16, cfFloat},
        {"Y", 16, cfFloat}, {"Z", 16, cfFloat}, {"Тип", 12, cfString},
    };
    Item(0)->SetWidth(GetAutoWidth(Item(0)->Width()));
    for (const TCol &c : cols)
        Add(gctNil, c.Caption, true, c.Format)->SetWidth(GetAutoWidth(c.Width));
    // The index is fixed over the full list, while the table walks the visible columns. A hidden
    // column therefore shifts positions but not meanings.
    for (int i = 0; i < Count(); ++i)
        Item(i)->Index = i;
}

// ---------------------------------------------------------------------------
// Symbol table

TTableFGRDrawer::TTableFGRDrawer() : TStringTableMerged(6, 1)
{
    // The qualified call fills in the header row at construction. A virtual call could not reach a
    // derived class from here anyway.
    TTableFGRDrawer::Clear();
}

TTableFGRDrawer::~TTableFGRDrawer() = default;

// Rows and drawers are dropped together because drawer i belongs to row i + 1. The header stays,
// and its column 0 has no caption, as that column holds the drawn symbols.
void TTableFGRDrawer::Clear()
{
    TStringTableMerged::Clear();
    FDrawerList.clear();
    SetColCount(6);
    SetRowCount(1);
    SetCells(1, 0, TranslateText("Наим."));
    SetCells(2, 0, TranslateText("Тип"));
    SetCells(3, 0, TranslateText("D"));
    SetCells(4, 0, TranslateText("H"));
    SetCells(5, 0, TranslateText("n"));
}

// Counts a hole into the table. An equal entry (same file, sign and type, diameter and depth
// within the tolerance) has its count raised and null is returned; otherwise a new row is made and
// its empty drawer returned for the caller to draw the symbol into. The table owns the drawer,
// which lives until Clear. With no symbol the sign is empty and both sizes are 0, so such holes
// merge by file and type alone.
TCustomItemDrawer *TTableFGRDrawer::Add(const QString &AFileName, TVtHoleSymbol *AHoleSymbol,
                                        TTableFGRHoleType AType)
{
    const QString sign = AHoleSymbol ? AHoleSymbol->GetShortName() : QString();
    const double diameter = AHoleSymbol ? AHoleSymbol->Diameter : 0;
    const double depth = AHoleSymbol ? AHoleSymbol->Depth : 0;
    for (size_t i = 0; i < FDrawerList.size(); ++i) {
        TTableFGRItem &item = *FDrawerList[i];
        if (item.FileName == AFileName && item.Sign == sign && item.HoleType == AType &&
            std::fabs(item.Diameter - diameter) <= HoleTabEps && std::fabs(item.Depth - depth) <= HoleTabEps) {
            ++item.Count;
            // Entry i sits in row i + 1, below the header: a second hole equal to entry 0 turns
            // the count in row 1 from 1 to 2.
            SetCells(5, int(i) + 1, QString::number(item.Count));
            return nullptr;
        }
    }
    auto item = std::make_unique<TTableFGRItem>();
    item->FileName = AFileName;
    item->Sign = sign;
    item->HoleType = AType;
    item->Diameter = diameter;
    item->Depth = depth;
    TTableFGRItem *p = item.get();
    FDrawerList.push_back(std::move(item));
    // Taken before the table grows, so it is the index of the new last row and keeps the pairing
    // with the drawer just appended.
    const int row = RowCount();
    SetRowCount(row + 1);
    static const char *const kinds[] = {"лиц", "обр", "скв", "торц"};
    SetCells(1, row, sign);
    // AType indexes the array directly, so it must lie between 0 and 3 and the words must follow
    // the order of the enumeration.
    SetCells(2, row, TranslateText(kinds[AType]) + QLatin1Char('.'));
    SetCells(3, row, HoleTabNum(diameter));
    SetCells(4, row, HoleTabNum(depth));
    SetCells(5, row, QStringLiteral("1"));
    return p;
}

void TTableFGRDrawer::FitColWidths()
{
    // The texts are fitted first, then the symbols are allowed for; in the other order the base
    // fit could undo the room made for them.
    TStringTableMerged::FitColWidths();
    double width = 0;
    for (size_t i = 0; i < FDrawerList.size(); ++i) {
        const TBoundRect2P r = FDrawerList[i]->Gabarits();
        const int row = int(i) + 1;
        // A row is only ever raised here: a symbol 50 high at mstb = 0.1 asks for 50 + 40 = 90,
        // and a row already taller keeps its height.
        if (row < RowCount())
            SetRowHeights(row, std::max(RowHeights(row), std::fabs(r.Height()) + HoleTabMm(4)));
        width = std::max(width, std::fabs(r.Width()));
    }
    // Column 0 takes its width from the widest symbol, not from text: symbols 20 and 35 wide at
    // mstb = 0.1 give 35 + 40 = 75. The floor of 1 keeps a width when there are no symbols or they
    // have none.
    if (ColCount() > 0)
        SetColWidths(0, std::max(width, 1.0) + HoleTabMm(4));
}

void TTableFGRDrawer::Draw()
{
    // The base Clear is named on purpose: this class's own Clear would also throw away the rows
    // and symbols about to be drawn.
    TCustomItemDrawer::Clear();
    TBlock *block;
    {
        // The scope is handed the buffer's present value, so it changes nothing on entry and
        // serves to put that value back once the block has been added.
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
        block = AddBlock(OblBufer(), TranslateText("Таблица условных обозначений отверстий"), false);
    }
    // The table draws into the block from here until RevertBufer, so a return added in between
    // must revert as well.
    SetDrBufer(&block->Structur);
    TStringTableMerged::Draw();
    double top = RowCount() ? RowHeights(0) : 0;
    for (size_t i = 0; i < FDrawerList.size() && int(i) + 1 < RowCount(); ++i) {
        const int row = int(i) + 1;
        const TBoundRect2P r = FDrawerList[i]->Gabarits();
        const Pnt c = r.Center();
        // Rows run downwards from y = 0, so centres are negative. With a header 60 high and a
        // first row of 80 the centre is at -(60 + 40) = -100; a second row of 100 starts from 140
        // and is centred at -190.
        const Pnt cell{ColWidths(0) / 2, -(top + RowHeights(row) / 2)};
        // The symbol is moved by the difference between cell centre and its own box centre, so it
        // may have been drawn anywhere in its own buffer.
        HoleTabCopyMoved(FDrawerList[i]->OblBufer(), block->Structur, cell.xp - c.xp, cell.yp - c.yp);
        top += RowHeights(row);
    }
    RevertBufer();
}

// ---------------------------------------------------------------------------
// Coordinate table

TTableHolesCoordDrawer::TTableHolesCoordDrawer()
    : TStringTableMerged(6, 0), FFormat(std::make_unique<TOutInfoFormatHolesCoord>()),
      FAllHoles(std::make_unique<TDrillHoleList>())
{
    // The base gets a plain pointer to the format that this object owns, so the format must not be
    // replaced without setting the adapter again.
    ColumnAdapter = FFormat.get();
}

TTableHolesCoordDrawer::~TTableHolesCoordDrawer() = default;

// Empties the cells and takes the column count from the visible columns. The holes and groups
// stay, so PreDraw can call this and then rebuild the rows from them.
void TTableHolesCoordDrawer::Clear()
{
    TStringTableMerged::Clear();
    SetColCount(FFormat->VisibleCount());
}

// Replaces the holes with copies of the used ones and settles their order. FSortedList and the
// groups hold plain pointers into FAllHoles, so all of them are emptied together, and addresses
// obtained earlier from GetHoleAddr become invalid. Rows already laid out are not touched: PreDraw
// has to run again to show the new holes.
void TTableHolesCoordDrawer::SetAllHoles(const std::vector<TDrilledHole *> &Holes)
{
    FAllHoles->Clear();
    FSortedList.clear();
    FGroups.clear();
    FFastenerNames.clear();
    std::vector<TDrilledHole *> all;
    for (const TDrilledHole *h : Holes) {
        if (!HoleIsUsed(*h))
            continue;
        all.push_back(FAllHoles->Add(h->MakeCopy()));
        const QString name = HoleFastName(*h);
        if (!FFastenerNames.contains(name))
            FFastenerNames << name;
    }
    // The names are complete and in order before the grouping receives them, and the holes are
    // sorted first so that groups are built from an ordered list.
    FFastenerNames.sort();
    HoleTabSort(all);
    const TCreateDrawingsParamsDrawingAdvanced *adv = HoleTabAdv();
    const bool group = adv && adv->TableHolesCoordGroup;
    const bool byType = adv && adv->TableHolesCoordSortByType;
    auto append = [this, byType](std::vector<TDrilledHole *> &G) {
        TCoordGroup g;
        if (byType) {
            for (auto &t : HoleTabSplitByType(G))
                g.Holes.insert(g.Holes.end(), t.begin(), t.end());
        } else {
            g.Holes = G;
        }
        // The flat list is extended in the same order as the groups. PreDraw counts rows through
        // the groups while DrawNumber counts through this list, so any difference would put wrong
        // numbers beside the holes.
        FSortedList.insert(FSortedList.end(), g.Holes.begin(), g.Holes.end());
        FGroups.push_back(std::move(g));
    };
    if (group) {
        GroupBy_Diam_Depth_Fast(all, append, &FFastenerNames);
    } else {
        append(all);
        // The ungrouped table is one group without a heading. append adds a group even for an
        // empty list, so back() is valid here.
        FGroups.back().Header = false;
    }
}

// Finds the table's copy of a hole by comparing properties, since the caller's object is not the
// one stored. The first match wins, and null means the hole has no copy here.
const TDrilledHole *TTableHolesCoordDrawer::GetHoleAddr(const TDrilledHole &Hole) const
{
    for (int i = 0; i < FAllHoles->Count(); ++i)
        if (THoleType::CompareHoles(*FAllHoles->Items(i), Hole))
            return FAllHoles->Items(i);
    return nullptr;
}

// Compares addresses, not properties, so Addr must come from this table, as GetHoleAddr returns
// it. The result counts from 0; null or a foreign address gives -1.
int TTableHolesCoordDrawer::IndexOfAddr(const TDrilledHole *Addr) const
{
    if (!Addr)
        return -1;
    const auto it = std::find(FSortedList.begin(), FSortedList.end(), Addr);
    return it == FSortedList.end() ? -1 : int(it - FSortedList.begin());
}

int TTableHolesCoordDrawer::GetIndexByAddr(const TDrilledHole &Hole) const
{
    return IndexOfAddr(GetHoleAddr(Hole));
}

// The corner of the contour box from which X and Y are measured. A base that doesn't name both a
// horizontal and a vertical side falls back to the origin.
Pnt TTableHolesCoordDrawer::BasePoint() const
{
    const TBoundRect2P &r = Data.ContourGabs;
    const TSizedBase b = Data.Base;
    if (b.Has(sLeft) && b.Has(sBottom))
        return r.BottomLeft;
    if (b.Has(sRight) && b.Has(sBottom))
        return r.BottomRight();
    if (b.Has(sRight) && b.Has(sTop))
        return r.TopRight;
    if (b.Has(sLeft) && b.Has(sTop))
        return r.TopLeft();
    return {0, 0};
}

// Lays out the rows without drawing, so that widths can be read and adjusted before Draw. It
// starts from Clear, so repeated calls don't pile up rows, and Data must be set beforehand because
// the base corner and the panel faces come from it.
void TTableHolesCoordDrawer::PreDraw()
{
    Clear();
    if (FSortedList.empty())
        return;
    const Pnt base = BasePoint();
    const int cols = ColCount();
    SetRowCount(1);
    // Cells start at twice the text height: text 3 mm high at mstb = 0.1 gives 60 units.
    SetDefaultCellSize(2 * DraftState().ParRazmer80.htxtrn / DraftState().mstb);
    for (int c = 0; c < cols; ++c) {
        SetCells(c, 0, FFormat->VisibleItem(c)->Caption());
        AlignCell(c, 0, 5);
    }
    // Runs on across the groups and skips heading rows, so it stays equal to the hole's index in
    // FSortedList plus 1.
    int number = 0;
    auto holeRow = [&](const TDrilledHole &H) {
        const int row = RowCount();
        SetRowCount(row + 1);
        ++number;
        const double z = H.Position.z;
        for (int c = 0; c < cols; ++c) {
            QString text;
            switch (THolesCoordColumn(FFormat->VisibleItem(c)->Index)) {
            case hccNumber:
                text = QString::number(number);
                AlignCell(c, row, 5);
                break;
            case hccD: text = HoleTabNum(H.Diameter()); break;
            case hccH:
                // A through hole leaves its depth cell empty.
                if (!THoleType::IsSkvoznHole(H))
                    text = HoleTabNum(H.Depth);
                break;
            // The distance from the base without its sign: with the base at x = 600 a hole at x =
            // 563 shows 37.
            case hccX: text = HoleTabNum(H.Position.x - base.xp); break;
            case hccY: text = HoleTabNum(H.Position.y - base.yp); break;
            case hccZ:
                // Z is written just for a hole that starts on neither face, as the distance down
                // from the high face: with faces at 16 and 0 a hole at z = 10 shows 6, one at z =
                // 16 nothing.
                if (std::fabs(z - Data.PanelHighZ) > HoleTabEps && std::fabs(z - Data.PanelLowZ) > HoleTabEps)
                    text = FloatToStrRazmer(Data.PanelHighZ - z);
                break;
            case hccType: text = THoleType::GetHoleStringName(H); break;
            }
            SetCells(c, row, text);
        }
    };
    for (const TCoordGroup &g : FGroups) {
        if (g.Holes.empty())
            continue;
        if (g.Header) {
            const int row = RowCount();
            SetRowCount(row + 1);
            // One hole can speak for the group in its heading, with the group's size as the count.
            // The text goes into column 0 and the merge then spreads it over the full width, which
            // needs at least one visible column.
            SetCells(0, row, TDrawingCalc::GetHolesText(*g.Holes.front(), int(g.Holes.size()), true, false));
            MergeCells(0, row, cols - 1, row, 5);
        }
        for (const TDrilledHole *h : g.Holes)
            holeRow(*h);
    }
    // The widths are fitted when the table is drawn (its texts measured once).
}

void TTableHolesCoordDrawer::Draw()
{
    TCustomItemDrawer::Clear();
    if (FSortedList.empty())
        return;
    // Rows laid out earlier are kept, along with column widths a caller has set since. After a
    // change of Data or holes the caller must therefore run PreDraw itself.
    if (RowCount() == 0)
        PreDraw();
    TBlock *block;
    {
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
        block = AddBlock(OblBufer(), TranslateText("Таблица координат отверстий"), false);
    }
    SetDrBufer(&block->Structur);
    TStringTableMerged::Draw();
    // The base mark: a small circle off the corner that matches the base
    // corner, with two arrows along the table's edges.
    const TSizedBase b = Data.Base;
    const bool left = b.Has(sLeft), right = b.Has(sRight), top = b.Has(sTop), bottom = b.Has(sBottom);
    // The mark needs one horizontal and one vertical side; without both there is no corner to put
    // it at.
    if ((left || right) && (top || bottom)) {
        const double s = HoleTabMm(3);
        const double w = Width(), h = Height();
        const double cx = left ? 0 : w, cy = top ? 0 : -h;
        const double ox = left ? -1 : 1, oy = top ? 1 : -1;
        // ox and oy point away from the table. For a left bottom base with s = 30, table height h
        // and a header 60 high, the circle of radius 15 sits at (-30, -h - 30), and len = 2 * 60 +
        // 30 = 150 takes the arrows back along the edges to x = 120 and y = -h + 120.
        const Pnt c{cx + ox * s, cy + oy * s};
        const double len = 2 * (RowCount() ? RowHeights(0) : 0) + s;
        const TPColor colour = DraftState().CurrentColor;
        AddOkr(&block->Structur, colour, 2, 0, OKR{c, s / 2});
        AddLin(&block->Structur, colour, 2, 0, 1, 0, LIN{c, Pnt{c.xp - ox * len, c.yp}});
        AddLin(&block->Structur, colour, 2, 0, 1, 0, LIN{c, Pnt{c.xp, c.yp - oy * len}});
    }
    RevertBufer();
}

// ---------------------------------------------------------------------------
// Two coordinate tables

TTableHolesCoordTwoDrawer::TTableHolesCoordTwoDrawer()
    : FItem1(std::make_unique<TTableHolesCoordDrawer>()), FItem2(std::make_unique<TTableHolesCoordDrawer>())
{
}

TTableHolesCoordTwoDrawer::~TTableHolesCoordTwoDrawer() = default;

void TTableHolesCoordTwoDrawer::Clear()
{
    TCustomItemDrawer::Clear();
    FItem1->Clear();
    FItem2->Clear();
}

void TTableHolesCoordTwoDrawer::Draw(const TTableHolesCoordDrawerData &Data1, const TTableHolesCoordDrawerData &Data2)
{
    TCustomItemDrawer::Clear();
    FItem1->Data = Data1;
    FItem2->Data = Data2;
    TBlock *block;
    {
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
        block = AddBlock(OblBufer(), TranslateText("Таблицы координат отверстий"), false);
    }
    // The order matters: rows must exist before widths can be fitted, and both tables must be
    // fitted before the wider of each column pair is known. Draw then finds the rows ready and
    // doesn't lay them out again.
    FItem1->PreDraw();
    FItem2->PreDraw();
    FItem1->FitColWidths();
    FItem2->FitColWidths();
    // Columns are paired by position, and the smaller count keeps the index valid in both tables.
    const int cols = std::min(FItem1->ColCount(), FItem2->ColCount());
    for (int c = 0; c < cols; ++c) {
        const double w = std::max(FItem1->ColWidths(c), FItem2->ColWidths(c));
        FItem1->SetColWidths(c, w);
        FItem2->SetColWidths(c, w);
    }
    FItem1->Draw();
    FItem2->Draw();
    HoleTabCopyMoved(FItem1->OblBufer(), block->Structur, 0, 0);
    // The second table hangs 10 mm on paper below the first, or takes the top place when the first
    // isn't visible.
    const double dy = FItem1->Visible() ? FItem1->Height() + HoleTabMm(10) : 0;
    HoleTabCopyMoved(FItem2->OblBufer(), block->Structur, 0, -dy);
}

// ---------------------------------------------------------------------------
// One hole

void TContourDrawerAddData::Assign(const TContourDrawerAddData &Src)
{
    TableFGR = Src.TableFGR;
    DrawingObj = Src.DrawingObj;
    HoleAddrInTableCoord = Src.HoleAddrInTableCoord;
    ContourCenter = Src.ContourCenter;
}

namespace {

Pnt HoleDrawAt(const Pnt &P, double Angle, double R)
{
    return {P.xp + R * std::cos(Angle), P.yp + R * std::sin(Angle)};
}

// The boxes of a hole's mark as DrawFaceHole or DrawEdgeHole draws it: the
// circle, outline or channel, and each centre line on its own (a line's box
// is as thin as the line lies along an axis).
std::vector<TBoundRect2P> HoleMarkBoxes(const TDrilledHole &H)
{
    // These boxes repeat the geometry of the drawing methods by hand, so a change to a mark's
    // shape or axis length there has to be made here too, or numbers will avoid the wrong places.
    const TCreateDrawingsParamsDrawingAdvanced *adv = HoleTabAdv();
    const double axis = adv && adv->HoleAxisDraw ? adv->HoleAxisLength / DraftState().mstb : 0;
    const auto box = [](std::initializer_list<Pnt> Points) {
        TBoundRect2P r(Points.begin()->xp, Points.begin()->yp, Points.begin()->xp, Points.begin()->yp);
        for (const Pnt &q : Points)
            r = TBoundRect2P(std::min(r.BottomLeft.xp, q.xp), std::min(r.BottomLeft.yp, q.yp),
                             std::max(r.TopRight.xp, q.xp), std::max(r.TopRight.yp, q.yp));
        return r;
    };
    const Pnt p{H.Position.x, H.Position.y};
    const double r = H.Radius;
    std::vector<TBoundRect2P> boxes;
    if (THoleType::IsTorecHole(H)) {
        const double a = std::atan2(H.Direction.y, H.Direction.x);
        const double q = std::numbers::pi / 2;
        const Pnt m1 = HoleDrawAt(p, a - q, r), m2 = HoleDrawAt(p, a + q, r);
        const Pnt d{H.Depth * std::cos(a), H.Depth * std::sin(a)};
        // The box of the channel's four corners. A hole at (0, 100) with radius 4, depth 30 and
        // direction (1, 0) gives 0 to 30 by 96 to 104; an axis length of 5 adds a box from x = -5
        // to 35 with no height.
        boxes.push_back(box({m1, m2, Pnt{m1.xp + d.xp, m1.yp + d.yp}, Pnt{m2.xp + d.xp, m2.yp + d.yp}}));
        if (axis > 0)
            boxes.push_back(box({HoleDrawAt(p, a + std::numbers::pi, axis), HoleDrawAt(p, a, H.Depth + axis)}));
        return boxes;
    }
    if (const T2DElemList *outline = H.Contour()) {
        T2DPoint mn, mx;
        outline->Gabarits(mn, mx);
        // The outline is stored relative to the hole's centre, hence the shift. It is the first
        // and sole box of such a hole, which DrawNumber relies on when it takes the front one.
        boxes.emplace_back(mn.x + p.xp, mn.y + p.yp, mx.x + p.xp, mx.y + p.yp);
        return boxes;
    }
    boxes.emplace_back(p.xp - r, p.yp - r, p.xp + r, p.yp + r);
    if (axis > 0) {
        boxes.emplace_back(p.xp - r - axis, p.yp, p.xp + r + axis, p.yp);
        boxes.emplace_back(p.xp, p.yp - r - axis, p.xp, p.yp + r + axis);
    }
    return boxes;
}

TBlock *HoleDrawBlock(TCustomItemDrawer &Drawer, const QString &Name)
{
    TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
    return AddBlock(Drawer.OblBufer(), Name, false);
}

} // namespace

// ---------------------------------------------------------------------------
// Room for the numbers of a view

void THoleNumberRoom::SetMarks(const std::vector<const TDrilledHole *> &Holes)
{
    // Numbers go as well as marks, so this belongs before the first number of a view is placed.
    FTaken.clear();
    for (const TDrilledHole *h : Holes)
        for (const TBoundRect2P &b : HoleMarkBoxes(*h))
            FTaken.push_back({h, b, false});
}

// Puts one box in place of all the boxes held for the hole's mark, while numbers already placed
// stay. It serves marks whose real extent is known only after drawing.
void THoleNumberRoom::SetMark(const TDrilledHole *Hole, const TBoundRect2P &Box)
{
    std::erase_if(FTaken, [Hole](const TTaken &T) { return !T.Number && T.Hole == Hole; });
    FTaken.push_back({Hole, Box, false});
}

namespace {

// The corners are put in order before growing, so a box given with swapped corners still grows
// outwards.
TBoundRect2P HoleGrown(const TBoundRect2P &Box, double Gap)
{
    return {std::min(Box.BottomLeft.xp, Box.TopRight.xp) - Gap, std::min(Box.BottomLeft.yp, Box.TopRight.yp) - Gap,
            std::max(Box.BottomLeft.xp, Box.TopRight.xp) + Gap, std::max(Box.BottomLeft.yp, Box.TopRight.yp) + Gap};
}

} // namespace

bool THoleNumberRoom::NumberMet(const TBoundRect2P &Box, double Gap) const
{
    const TBoundRect2P grown = HoleGrown(Box, Gap);
    return std::any_of(FTaken.begin(), FTaken.end(),
                       [&](const TTaken &T) { return T.Number && grown.Intersect(T.Box); });
}

// Own is left out because a number stands close to its own mark and would otherwise be turned away
// by it on each side.
bool THoleNumberRoom::MarkMet(const TBoundRect2P &Box, double Gap, const TDrilledHole *Own) const
{
    const TBoundRect2P grown = HoleGrown(Box, Gap);
    return std::any_of(FTaken.begin(), FTaken.end(),
                       [&](const TTaken &T) { return !T.Number && T.Hole != Own && grown.Intersect(T.Box); });
}

// Draws the hole as the fragment its symbol names for this face. False means no symbol, file name
// or fragment was found; those exits come before anything is cleared or drawn, so Draw can go on
// with the plain mark.
bool THoleDrawer::DrawFragment()
{
    const TDrilledHole &h = *Hole;
    // Where the hole refers to an old hole, drilling mode and depth for the lookup come from that
    // one, while name and diameter still come from the hole itself.
    const bool blind = (h.OldHole ? h.OldHole->DrillMode : h.DrillMode) == hdmBlind;
    const double depth = h.OldHole ? h.OldHole->Depth : h.Depth;
    const TVtHoleSymbol *symbol =
        CreateDrawingsParams().FastSymbols.FindHole(HoleFastName(h), blind, depth, h.Diameter());
    if (!symbol)
        return false;
    QString file;
    double angle = 0;
    if (THoleType::IsFrontHole(h) || THoleType::IsSkvoznHole(h)) {
        file = symbol->FrontFragment;
    } else if (THoleType::IsBackHole(h)) {
        file = symbol->BackFragment;
    } else if (THoleType::IsTorecHole(h)) {
        file = symbol->TorecFragment;
        // Just the edge fragment is turned, to follow the drilling direction; the face fragments
        // are placed at angle 0.
        angle = TDrawingCalc::HoleAngle(h);
    }
    if (file.isEmpty())
        return false;
    const TCachedFragment *frag = TCachedFragments::GetFragment(file);
    if (!frag)
        return false;
    TCustomItemDrawer::Clear();
    TBlock *block = HoleDrawBlock(*this, TranslateText("Фрагмент отверстия"));
    TOblBufer &temp = TempBufer();
    temp.AllClear();
    temp.CopyObl(*frag->OblBuf);
    // Elements are removed from the working copy in the temporary buffer, so the cached fragment
    // stays whole for the next hole.
    temp.DeleteMebelElems();
    {
        TDraftValueScope<bool> quiet(DraftState().DrawOff, true);
        // The scale ratio keeps the fragment's size on paper: one made at 1 and placed at mstb =
        // 0.1 is enlarged 10 times, so 5 units become 50 and still print as 5 mm.
        PlaceTempBufer(Pnt{h.Position.x, h.Position.y}, frag->P, true, angle, frag->FrgMstb / DraftState().mstb,
                       true, &block->Structur);
    }
    temp.AllClear();
    return true;
}

void THoleDrawer::DrawFaceHole()
{
    const TDrilledHole &h = *Hole;
    TDraftState &s = DraftState();
    // A blind hole of diameter 8 and depth 12 reads D=8x12, a through one D=8, with the fastener's
    // name in brackets when there is one.
    QString caption = QStringLiteral("D=") + FloatToStrRazmer(h.Diameter());
    if (!THoleType::IsSkvoznHole(h))
        caption += QStringLiteral("x") + FloatToStrRazmer(h.Depth);
    const QString fast = HoleFastName(h);
    if (!fast.isEmpty())
        caption += QStringLiteral(" (") + fast + QLatin1Char(')');
    TBlock *block = HoleDrawBlock(*this, TranslateFormat("Отверстие %s", caption));
    TOblBufer &b = block->Structur;
    // Seen from the front: a hole drilled from the back is hidden unless it
    // comes through.
    const int lt = THoleType::IsFrontHole(h) || THoleType::IsSkvoznHole(h) || h.DrillMode == hdmThrough ? 1 : 3;
    const Pnt p{h.Position.x, h.Position.y};
    if (const T2DElemList *outline = h.Contour()) {
        // The outline arrives around the origin, so the index of its first element is noted and
        // just the elements added from there on are moved to the hole.
        const int first = b.Count();
        ElemListToObl(&b, *outline, lt, PColorToColor(s.LineTypeColors[size_t(lt)]));
        for (int i = first; i < b.Count(); ++i)
            b.Items(i)->Sdwig(p.xp, p.yp);
        // An outlined hole gets neither circle nor centre lines, and HoleMarkBoxes leaves them out
        // in the same way.
        return;
    }
    const double r = h.Radius;
    AddOkr(&b, s.LineTypeColors[size_t(lt)], uint16_t(lt), -1, OKR{p, r});
    const TCreateDrawingsParamsDrawingAdvanced *adv = HoleTabAdv();
    if (adv && adv->HoleAxisDraw) {
        const double l = adv->HoleAxisLength / s.mstb;
        AddLin(&b, s.LineTypeColors[4], 4, 0, 0, -1, LIN{Pnt{p.xp - r - l, p.yp}, Pnt{p.xp + r + l, p.yp}});
        AddLin(&b, s.LineTypeColors[4], 4, 0, 0, -1, LIN{Pnt{p.xp, p.yp - r - l}, Pnt{p.xp, p.yp + r + l}});
    }
}

void THoleDrawer::DrawEdgeHole()
{
    const TDrilledHole &h = *Hole;
    TDraftState &s = DraftState();
    TBlock *block = HoleDrawBlock(*this, TranslateText("Торцевое отверстие"));
    TOblBufer &b = block->Structur;
    // Going through the angle gives u unit length whatever the length of Direction, so depth and
    // axis length can be multiplied by it directly.
    const double a = std::atan2(h.Direction.y, h.Direction.x);
    const Pnt u{std::cos(a), std::sin(a)};
    const Pnt p{h.Position.x, h.Position.y};
    const double r = h.Radius, d = h.Depth;
    const TCreateDrawingsParamsDrawingAdvanced *adv = HoleTabAdv();
    if (adv && adv->HoleAxisDraw) {
        const double l = adv->HoleAxisLength / s.mstb;
        AddLin(&b, s.LineTypeColors[4], 4, 0, 0, -1,
               LIN{Pnt{p.xp - l * u.xp, p.yp - l * u.yp}, Pnt{p.xp + (l + d) * u.xp, p.yp + (l + d) * u.yp}});
    }
    const double q = std::numbers::pi / 2;
    // m1 and m2 are the ends of the mouth, a quarter turn to either side of the axis; b1 and b2
    // are the same points carried to the bottom by the depth. The four lines close the rectangle.
    const Pnt m1 = HoleDrawAt(p, a - q, r), m2 = HoleDrawAt(p, a + q, r);
    const Pnt b1{m1.xp + d * u.xp, m1.yp + d * u.yp}, b2{m2.xp + d * u.xp, m2.yp + d * u.yp};
    const TPColor c = s.LineTypeColors[3];
    AddLin(&b, c, 3, 0, 0, -1, LIN{m1, m2});
    AddLin(&b, c, 3, 0, 0, -1, LIN{b1, b2});
    AddLin(&b, c, 3, 0, 0, -1, LIN{m1, b1});
    AddLin(&b, c, 3, 0, 0, -1, LIN{m2, b2});
}

// Writes the hole's row number from the coordinate table beside its mark. It must follow the
// drawing of the mark, because a fragment is measured from what the drawer holds at that moment.
// Nothing is written when the options are off or the hole isn't in the table.
void THoleDrawer::DrawNumber(bool Fragment)
{
    const TCreateDrawingsParamsDrawingAdvanced *adv = HoleTabAdv();
    if (!adv || !adv->TableHolesCoordDraw || !adv->TableHolesCoordDrawHoleNumbers || !Data || !Data->TableCoord)
        return;
    const int index = Data->TableCoord->IndexOfAddr(Data->HoleAddrInTableCoord);
    if (index < 0)
        return;
    const TDrilledHole &h = *Hole;
    const Pnt p{h.Position.x, h.Position.y};
    const Pnt c = Data->ContourCenter;
    const TDraftState &st = DraftState();
    const QString text = QString::number(index + 1);
    // Numbers are two thirds of the dimension text: 3 mm gives 2 mm, and th is 20 units at mstb =
    // 0.1.
    const double height = st.ParRazmer80.htxtrn * 2 / 3;
    const double w = TextWidthMstb(st.ParRazmer80.FontName, false, text, height, 1), th = height / st.mstb;
    // The mark's box: a fragment's as drawn, else the outline's (none for a
    // plain circle, whose number stands off it along the diagonal).
    bool boxed = Fragment;
    TBoundRect2P mark;
    if (Fragment) {
        mark = Gabarits();
        // The measured box replaces the hole's earlier boxes, so the numbers of later holes keep
        // clear of the fragment as it was really drawn.
        Data->NumberRoom.SetMark(Hole, mark);
    } else if (h.Contour()) {
        mark = HoleMarkBoxes(h).front();
        boxed = true;
    }
    // Where the text runs from its anchor: to the right, upwards. First
    // towards the contour's centre, then turned over up and down, left and
    // right, both: the first side clear of the other numbers (two numbers
    // half a text height apart read as two) and of the other holes' marks
    // and the outline, else the first clear of the numbers, else the first.
    const bool right = !(p.xp > c.xp), up = !(p.yp > c.yp);
    const std::pair<bool, bool> sides[] = {{right, up}, {right, !up}, {!right, up}, {!right, !up}};
    TBoundRect2P chosen;
    int rank = -1;   // 0 the first side, 1 clear of the numbers, 2 of everything
    for (const auto &[r, u] : sides) {
        Pnt anchor;
        if (boxed) {
            const double x1 = std::min(mark.BottomLeft.xp, mark.TopRight.xp);
            const double x2 = std::max(mark.BottomLeft.xp, mark.TopRight.xp);
            const double y1 = std::min(mark.BottomLeft.yp, mark.TopRight.yp);
            const double y2 = std::max(mark.BottomLeft.yp, mark.TopRight.yp);
            anchor = Pnt{r ? x2 : x1, u ? y2 : y1};
        } else {
            const double deg = r ? (u ? 45 : 315) : (u ? 135 : 225);
            // 1.5 mm on paper off the circle along the diagonal: radius 4 at mstb = 0.1 gives 4 +
            // 15 = 19 from the centre, so the upper right anchor is about 13.4 along both axes.
            anchor = HoleDrawAt(p, deg * std::numbers::pi / 180, h.Radius + 1.5 / st.mstb);
        }
        const TBoundRect2P box(r ? anchor.xp : anchor.xp - w, u ? anchor.yp : anchor.yp - th,
                               r ? anchor.xp + w : anchor.xp, u ? anchor.yp + th : anchor.yp);
        int k = 0;
        // Running into a number is worse than running into a mark, so marks are tested just for
        // sides free of numbers. The gaps differ too: half a text height to numbers, a quarter to
        // marks.
        if (!Data->NumberRoom.NumberMet(box, th / 2))
            k = Data->NumberRoom.MarkMet(box, th / 4, Hole) ? 1 : 2;
        // With rank starting at -1 the first side is always taken, so there is a box even when all
        // four are blocked. The strict comparison keeps the earlier of equals: results 0, 1, 1, 1
        // choose the second side.
        if (k > rank) {
            chosen = box;
            rank = k;
        }
        if (rank == 2)
            break;
    }
    // The box is entered at once so that the next hole's number avoids it; the outcome therefore
    // depends on the order in which holes are drawn.
    Data->NumberRoom.AddNumber(chosen);
    TTextDrawer::DrawText(OblBufer(), text, chosen.BottomLeft, height, TAlignment::taLeftJustify, TAlign::alBottom);
}

void THoleDrawer::Draw()
{
    if (!Hole)
        return;
    const TCreateDrawingsParamsDrawingAdvanced *adv = HoleTabAdv();
    // The option is tested first because DrawFragment draws as it succeeds. When it returns false
    // the plain mark follows, and the number is then placed for that mark.
    if (adv && adv->HolesFRGDraw && DrawFragment()) {
        DrawNumber(true);
        return;
    }
    if (THoleType::IsTorecHole(*Hole))
        DrawEdgeHole();
    else
        DrawFaceHole();
    DrawNumber(false);
}

} // namespace drawings
