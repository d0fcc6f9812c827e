// The sheet item drawers: rectangles, the drawer base and lists, the
// fragment cache and the hole-symbol legend.
#include "DrawingsTestSupport.h"

#include "drawings/DrawingsDrawers.h"
#include "drawings/DrawingsSymbols.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <QDir>
#include <QTemporaryDir>

using namespace drawings;

namespace {

// ASSERT_TRUE may stand only in a function returning void, and on failure it leaves just this
// helper, so the calling test runs on with a layer that lacks the line.
void GdrLine(TOblBufer &Buf, double X1, double Y1, double X2, double Y2, uint32_t Color = 0x0000FF)
{
    ASSERT_TRUE(AddLin(&Buf, TPColor{Color, false}, 1, 0, 0, 0, LIN{Pnt{X1, Y1}, Pnt{X2, Y2}}));
}

// Gabarit reports the extents through its two arguments, lower left corner first, which is the
// order TBoundRect2P takes its corners in.
TBoundRect2P GdrElemRect(TElement &E)
{
    Pnt a, b;
    E.Gabarit(a, b);
    return {a, b};
}

// The tolerance is absolute. It absorbs rounding from scaled coordinates but still tells apart
// values that differ by more than a billionth of a unit.
void GdrExpectRect(const TBoundRect2P &R, double X1, double Y1, double X2, double Y2)
{
    EXPECT_NEAR(R.BottomLeft.xp, X1, 1e-9);
    EXPECT_NEAR(R.BottomLeft.yp, Y1, 1e-9);
    EXPECT_NEAR(R.TopRight.xp, X2, 1e-9);
    EXPECT_NEAR(R.TopRight.yp, Y2, 1e-9);
}

// A drawer with a line from (X1, Y1) to (X2, Y2).
std::unique_ptr<TCustomItemDrawer> GdrLineDrawer(double X1, double Y1, double X2, double Y2)
{
    auto d = std::make_unique<TCustomItemDrawer>();
    GdrLine(d->OblBufer(), X1, Y1, X2, Y2);
    return d;
}

// The hole-symbol table as the legend filler sees it: one item per file,
// symbol and kind, the holes counted.
class TGdrRecordingLegend : public IHolesFRGLegend
{
public:
    // One legend entry. Count starts at 1 because the hole that creates the entry is itself
    // counted; Add raises it only for later matches.
    struct TItem
    {
        QString File;
        TVtHoleSymbol *Symbol;
        TTableFGRHoleType Kind;
        int Count = 1;
        // Held on the heap so that the pointer handed out by Add stays valid when Items grows and
        // moves its entries.
        std::unique_ptr<TCustomItemDrawer> Drawer = std::make_unique<TCustomItemDrawer>();
    };
    // Returns a drawer only for a new combination of file, symbol and kind. Null means the entry
    // exists and there is nothing more to draw, so two equal holes leave Count at 2 with a single
    // block in the drawer.
    TCustomItemDrawer *Add(const QString &AFileName, TVtHoleSymbol *AHoleSymbol, TTableFGRHoleType AType) override
    {
        for (TItem &i : Items)
            if (i.File == AFileName && i.Symbol == AHoleSymbol && i.Kind == AType) {
                ++i.Count;
                return nullptr;
            }
        Items.push_back(TItem{AFileName, AHoleSymbol, AType});
        return Items.back().Drawer.get();
    }
    std::vector<TItem> Items;
};

} // namespace

TEST(DrawingsDrawers, RectangleAlgebra)
{
    const TBoundRect2P a(0, 0, 10, 5), b(5, -2, 20, 3);
    // The union takes the smaller lower left and the larger upper right coordinates: min(0, 5) = 0
    // and min(0, -2) = -2, then max(10, 20) = 20 and max(5, 3) = 5.
    GdrExpectRect(a + b, 0, -2, 20, 5);
    GdrExpectRect(a * 2, 0, 0, 20, 10);
    // Scaling acts on the coordinates themselves, about the origin, so the rectangle moves as well
    // as shrinks: (5, -2) becomes (2.5, -1) and (20, 3) becomes (10, 1.5).
    GdrExpectRect(b / 2, 2.5, -1, 10, 1.5);
    EXPECT_DOUBLE_EQ(a.Width(), 10);
    EXPECT_DOUBLE_EQ(a.Height(), 5);
    EXPECT_EQ(a.Center(), (Pnt{5, 2.5}));
    EXPECT_EQ(a.BottomRight(), (Pnt{10, 0}));
    EXPECT_EQ(a.TopLeft(), (Pnt{0, 5}));
    EXPECT_TRUE(a.Equals(TBoundRect2P(0, 0, 10, 5)));
    // Equals is stricter than the drawing comparisons elsewhere: a difference of 1e-7 in one
    // corner is enough to make it fail.
    EXPECT_FALSE(a.Equals(TBoundRect2P(0, 0, 10, 5.0000001)));

    // Strictly inside only; touching rectangles intersect, also given with
    // swapped corners.
    EXPECT_TRUE(a.IngoingPoint({5, 2}));
    EXPECT_FALSE(a.IngoingPoint({10, 2}));
    EXPECT_FALSE(a.IngoingPoint({5, 0}));
    EXPECT_TRUE(a.Intersect(TBoundRect2P(10, 0, 20, 5)));
    EXPECT_TRUE(a.Intersect(TBoundRect2P(20, 5, 10, 0)));
    EXPECT_FALSE(a.Intersect(TBoundRect2P(10.0001, 0, 20, 5)));
    // A rectangle that wholly contains the other counts as intersecting, although no sides cross.
    EXPECT_TRUE(a.Intersect(TBoundRect2P(-5, -5, 20, 20)));

    // The points are the left, right, top and bottom extremes in that order. Only one coordinate
    // of each bounds the box: x of the first two, -1 and 9, and y of the last two, 7 and -3. That
    // gives 10 by 10 around (4, 2).
    const TBoundRect4P p{{-1, 2}, {9, 3}, {4, 7}, {5, -3}};
    EXPECT_EQ(p.Center(), (Pnt{4, 2}));
    EXPECT_DOUBLE_EQ(p.Width(), 10);
    EXPECT_DOUBLE_EQ(p.Height(), 10);
    GdrExpectRect(p.Rect2P(), -1, -3, 9, 7);
    const TBoundRect4P half = p / 2;
    // Division keeps each extreme point whole, so Top retains its x as well: (4, 7) becomes (2,
    // 3.5).
    EXPECT_EQ(half.Top, (Pnt{2, 3.5}));
}

TEST(DrawingsDrawers, RectangleDrawnAsBlock)
{
    TOblBufer layer(1), other(2);
    // The current output buffer is deliberately a different layer from the one passed to Draw.
    // This shows both that the block lands in the layer given and that Draw leaves the output
    // buffer as it found it.
    TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, &other);
    TBoundRect2P(0, 0, 10, 5).Draw(layer, 0x0000FF);
    EXPECT_EQ(DraftState().OutBufer, &other);
    ASSERT_EQ(layer.Count(), 1);
    TElement &block = *layer.Items(0);
    EXPECT_EQ(block.BlockName(), QStringLiteral("Rect"));
    const TOblBufer &sides = *block.NestedBufer();
    ASSERT_EQ(sides.Count(), 4);
    // The expected order is bottom, left, top, right. A side is a horizontal or vertical line, so
    // its extents have zero height or zero width.
    const TBoundRect2P expected[4] = {{0, 0, 10, 0}, {0, 0, 0, 5}, {0, 5, 10, 5}, {10, 0, 10, 5}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(sides.Items(i)->ColorEl.Color, 0x0000FFu);
        EXPECT_FALSE(sides.Items(i)->ColorEl.PoSloy);
        const TBoundRect2P r = GdrElemRect(*sides.Items(i));
        GdrExpectRect(r, expected[i].BottomLeft.xp, expected[i].BottomLeft.yp, expected[i].TopRight.xp,
                      expected[i].TopRight.yp);
    }
    // A side drawn through the current output buffer instead of into the block would show up here.
    EXPECT_EQ(other.Count(), 0);
}

TEST(DrawingsDrawers, DrawerLayerAndExtents)
{
    TCustomItemDrawer empty;
    EXPECT_FALSE(empty.Visible());
    // A drawer without elements reports the default rectangle, in both forms, so callers get a
    // defined value without checking Visible first.
    EXPECT_TRUE(empty.Gabarits().Equals(TBoundRect2P()));
    EXPECT_TRUE(empty.Gabarits4P().Rect2P().Equals(TBoundRect2P()));
    EXPECT_EQ(empty.OblBufer().Nomsl, DrawerLayerNumber);

    // Extents in drawing units whatever the sheet scale.
    for (const double scale : {1.0, 0.2}) {
        SCOPED_TRACE(scale);
        TDraftValueScope<double> m(DraftState().mstb, scale);
        // The line is added under the same scale at which its extents are read, so 100 to 300 must
        // come back unchanged at 0.2 just as at 1.0.
        auto d = GdrLineDrawer(100, 50, 300, 150);
        EXPECT_TRUE(d->Visible());
        GdrExpectRect(d->Gabarits(), 100, 50, 300, 150);
        const TBoundRect4P p = d->Gabarits4P();
        EXPECT_NEAR(p.Left.xp, 100, 1e-9);
        EXPECT_NEAR(p.Right.xp, 300, 1e-9);
        EXPECT_NEAR(p.Top.yp, 150, 1e-9);
        EXPECT_NEAR(p.Bottom.yp, 50, 1e-9);
    }

    // DrawTo copies; twice gives two copies and the drawer keeps its own.
    auto d = GdrLineDrawer(0, 0, 10, 0);
    TOblBufer sheet(1);
    d->DrawTo(sheet);
    d->DrawTo(sheet);
    EXPECT_EQ(sheet.Count(), 2);
    EXPECT_EQ(d->OblBufer().Count(), 1);
    // The element pointers differ, so changing or freeing an element of the sheet does not touch
    // the drawer's own.
    EXPECT_NE(sheet.Items(0), d->OblBufer().Items(0));

    // One rectangle per simple element: the block is walked into.
    GdrLine(d->OblBufer(), 0, 0, 0, 7);
    {
        // The value set is the one already there. The scope serves only to put the output buffer
        // back once the block has been filled, whatever AddBlock does to it.
        TDraftValueScope<TOblBufer *> out(DraftState().OutBufer, DraftState().OutBufer);
        TBlock *b = AddBlock(d->OblBufer(), QStringLiteral("B"), false);
        GdrLine(b->Structur, 1, 1, 4, 5);
        GdrLine(b->Structur, 2, 2, 3, 9);
    }
    d->CalcObjectsRects();
    // Two lines at the top level and two inside the block make four. The block adds no rectangle
    // of its own.
    ASSERT_EQ(d->ObjectsRects().size(), 4u);
    GdrExpectRect(d->ObjectsRects()[3], 2, 2, 3, 9);
    // A second calculation starts from an empty list; if it appended, there would be eight
    // rectangles.
    d->CalcObjectsRects();
    EXPECT_EQ(d->ObjectsRects().size(), 4u);
}

// A drawer can be pointed at a layer it does not own. SetDrBufer lends one and keeps the own layer
// in OldBufer, RevertBufer goes back to it, and OldBufer is null whenever nothing is lent.
TEST(DrawingsDrawers, BorrowedLayer)
{
    TOblBufer borrowed(5);
    GdrLine(borrowed, 0, 0, 1, 1);
    {
        auto d = GdrLineDrawer(0, 0, 5, 5);
        // Taken before lending, because OblBufer() returns the borrowed layer afterwards.
        TOblBufer *own = &d->OblBufer();
        d->SetDrBufer(&borrowed);
        EXPECT_EQ(d->OldBufer(), own);
        EXPECT_EQ(&d->OblBufer(), &borrowed);
        // Clear works on the layer in use, so it empties the borrowed one. The own layer keeps its
        // line, as its count of 1 after the revert shows.
        d->Clear();
        EXPECT_EQ(borrowed.Count(), 0);
        GdrLine(d->OblBufer(), 0, 0, 2, 2);
        // Lending another layer keeps the own one waiting.
        TOblBufer third(6);
        d->SetDrBufer(&third);
        EXPECT_EQ(d->OldBufer(), own);
        // The third layer is declared after the drawer and is therefore destroyed before it, so
        // the drawer must be off that layer by the end of the block.
        d->SetDrBufer(&borrowed);
        d->RevertBufer();
        EXPECT_EQ(&d->OblBufer(), own);
        EXPECT_EQ(d->OldBufer(), nullptr);
        EXPECT_EQ(own->Count(), 1);
        // Reverting with nothing lent changes nothing; it must not replace the own layer with the
        // null in OldBufer.
        d->RevertBufer();
        EXPECT_EQ(&d->OblBufer(), own);
        // Lent once more so that the drawer is destroyed at the closing brace while it still
        // points at the borrowed layer.
        d->SetDrBufer(&borrowed);
    }
    // Freed while lending: the borrowed layer and its element stay.
    ASSERT_EQ(borrowed.Count(), 1);
    // The surviving line is the one drawn through the drawer to (2, 2); the first, to (1, 1), went
    // with Clear.
    GdrExpectRect(GdrElemRect(*borrowed.Items(0)), 0, 0, 2, 2);
}

TEST(DrawingsDrawers, ListsAndUnions)
{
    // The union with the empty rectangle reaches the origin; the list's
    // union starts from its first drawer.
    GdrExpectRect(TBoundRect2P() + TBoundRect2P(100, 100, 200, 150), 0, 0, 200, 150);
    TDrawerList list;
    EXPECT_TRUE(list.Gabarits().Equals(TBoundRect2P()));
    auto a = GdrLineDrawer(100, 100, 200, 150);
    auto b = GdrLineDrawer(250, 120, 300, 400);
    list.Add(a.get());
    list.Add(b.get());
    // Neither drawer reaches the origin, so a union begun from an empty rectangle would wrongly
    // give 0, 0 as the lower left corner instead of 100, 100.
    GdrExpectRect(list.Gabarits(), 100, 100, 300, 400);
    // This list does not own its drawers, so it refuses a unique_ptr, whose drawer it would have
    // no duty to free.
    EXPECT_THROW(list.Add(std::make_unique<TCustomItemDrawer>()), EListError);
    list.Remove(a.get());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Items(0), b.get());

    // The container owns its drawers and gathers their layers in order.
    TCustomItemsDrawer items(true);
    TCustomItemDrawer *first = items.List().Add(GdrLineDrawer(0, 0, 10, 0));
    items.List().Add(GdrLineDrawer(0, 0, 0, 20));
    // The owning list takes its drawers as unique_ptr. A bare pointer, here to a drawer it already
    // holds, throws.
    EXPECT_THROW(items.List().Add(first), EListError);
    // A stray line placed in the container's layer beforehand. Draw has to clear the layer before
    // gathering, or the count below would be 3.
    GdrLine(items.OblBufer(), 50, 50, 60, 60);
    items.Draw();
    ASSERT_EQ(items.OblBufer().Count(), 2);
    GdrExpectRect(GdrElemRect(*items.OblBufer().Items(0)), 0, 0, 10, 0);
    GdrExpectRect(GdrElemRect(*items.OblBufer().Items(1)), 0, 0, 0, 20);
    // The list owns the drawer, so the pointer kept in first must not be used after this.
    items.List().Delete(0);
    EXPECT_EQ(items.List().Count(), 1);
}

// The cache is reached through static calls and outlives a single test, so it is emptied on both
// sides. Otherwise entries left by another test would upset the counts checked here.
class DrawingsFragments : public DrawingsTest
{
protected:
    DrawingsFragments() { TCachedFragments::Clear(); }
    ~DrawingsFragments() override { TCachedFragments::Clear(); }

    // A fragment file of one line, written with base point Base at scale Mstb.
    void WriteFragment(const QString &Name, const Pnt &Base, double Mstb, double X1, double Y1, double X2, double Y2)
    {
        TOblBufer b(TempLayerNumber);
        GdrLine(b, X1, Y1, X2, Y2);
        // Base point and scale are not arguments of the writer: it takes them from the drafting
        // state, so both must be set before the file is written. The cache test reads them back as
        // P and FrgMstb.
        TDraftValueScope<Pnt> base(DraftState().KomPoints[3], Base);
        TDraftValueScope<double> m(DraftState().mstb, Mstb);
        // The temporary directory starts out empty, so a subfolder such as frg has to be made
        // before a file can be written there.
        QDir().mkpath(QFileInfo(Name).absolutePath());
        TRWFiles::WriteFrgToFile(b, Name);
    }
    QString Path(const QString &Name) const { return FDir.path() + QLatin1Char('/') + Name; }

    QTemporaryDir FDir;
};

TEST_F(DrawingsFragments, CacheByLowerCaseName)
{
    WriteFragment(Path(QStringLiteral("frg/a.FRW")), {10, 20}, 0.5, 10, 20, 30, 20);
    TCachedFragment *f = TCachedFragments::GetFragment(Path(QStringLiteral("frg/a.FRW")));
    ASSERT_NE(f, nullptr);
    // The whole path is lowered, directories included, and not just the file name.
    EXPECT_EQ(f->FileName, Path(QStringLiteral("frg/a.FRW")).toLower());
    EXPECT_DOUBLE_EQ(f->FrgMstb, 0.5);
    EXPECT_EQ(f->P, (Pnt{10, 20}));
    EXPECT_EQ(f->OblBuf->Count(), 1);
    // Another spelling of the same name: the entry read before, the file not
    // opened again (there is none under that spelling).
    EXPECT_EQ(TCachedFragments::GetFragment(Path(QStringLiteral("Frg/A.frw"))), f);
    EXPECT_EQ(TCachedFragments::Count(), 1);

    // A missing or damaged file: nothing, every time, and nothing cached.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(TCachedFragments::GetFragment(Path(QStringLiteral("frg/missing.frw"))), nullptr);
    WriteFile(Path(QStringLiteral("frg/bad.frw")), QByteArray("*VORTA*FRW*\x01\x02"));
    EXPECT_EQ(TCachedFragments::GetFragment(Path(QStringLiteral("frg/bad.frw"))), nullptr);
    // Still the single entry from the first file; the failed reads have added nothing.
    EXPECT_EQ(TCachedFragments::Count(), 1);

    // A file that appears later is read then.
    WriteFragment(Path(QStringLiteral("frg/missing.frw")), {0, 0}, 1, 0, 0, 1, 1);
    // This is the name that failed twice above, so a failure must not be remembered.
    EXPECT_NE(TCachedFragments::GetFragment(Path(QStringLiteral("frg/missing.frw"))), nullptr);
    TCachedFragments::Clear();
    EXPECT_EQ(TCachedFragments::Count(), 0);
}

TEST_F(DrawingsFragments, HoleSymbolLegend)
{
    const QString front = Path(QStringLiteral("front.frw")), back = Path(QStringLiteral("back.frw"));
    // Base point (10, 10), fragment scale 0.5.
    WriteFragment(front, {10, 10}, 0.5, 10, 10, 20, 10);
    WriteFragment(back, {0, 0}, 1, 0, 0, 5, 5);

    TDesigner3D ds;
    auto *fast = TObject3D::CreateOwned<TFastener>(ds.Model());
    fast->SetName(QStringLiteral("Конфирмат"));
    THole *fh = fast->Holes().NewHole();
    fh->SetDiameter(8);
    fh->Depth = 12;
    fh->DrillMode = hdmBlind;
    auto *other = TObject3D::CreateOwned<TFastener>(ds.Model());
    other->SetName(QStringLiteral("Шкант"));

    TVtFastSymbols symbols;
    TVtFastSymbol *fs = symbols.Add();
    // A symbol group is tied to its fastener by name, so the second fastener, which has no group,
    // finds no symbol.
    fs->Name = fast->Name();
    TVtHoleSymbol *hs = fs->Add();
    hs->Diameter = 8;
    hs->Depth = 12;
    hs->Blind = true;
    hs->FrontFragment = front;
    hs->BackFragment = back;
    hs->TorecFragment = Path(QStringLiteral("none.frw"));   // no such file

    // Keeps the drilled holes alive for the whole test, while the list passed to the filler holds
    // bare pointers.
    std::vector<std::unique_ptr<TDrilledHole>> owned;
    const auto hole = [&](TFastener *F, double Dz, double Dx, THoleDrillMode Mode, const THole *Old) {
        auto h = std::make_unique<TDrilledHole>(nullptr, F);
        h->OldHole = Old;
        // The direction picks the kind: z of -1 is the front, z of 1 the back, and x of 1 with no
        // z an edge.
        h->Direction = TVector3d(Dx, 0, Dz);
        h->SetDiameter(8);
        h->Depth = 12;
        h->DrillMode = Mode;
        owned.push_back(std::move(h));
        return owned.back().get();
    };
    std::vector<TDrilledHole *> holes = {
        hole(fast, -1, 0, hdmBlind, fh),    // front: a new item
        hole(fast, -1, 0, hdmBlind, fh),    // front again: counted
        hole(other, -1, 0, hdmBlind, nullptr),   // no symbol
        hole(fast, 0, 1, hdmBlind, fh),     // edge: the file is missing
        hole(fast, 1, 0, hdmBlind, fh),     // back
        hole(fast, -1, 0, hdmThrough, nullptr),  // read back from a sheet: its own mode; no through symbol
    };

    Params().ActiveSet()->Drawing->AdvParams->HolesFRGDraw = true;
    // Must be in force while the legend is filled, since the fragment's scale factor is worked out
    // from it.
    TDraftValueScope<double> sheet(DraftState().mstb, 0.25);
    TGdrRecordingLegend legend;
    FillHolesFRGLegend(legend, holes, symbols, false);
    // Six holes give two entries. The fragment file has to be checked before an entry is asked
    // for, or the edge hole would leave an empty one.
    ASSERT_EQ(legend.Items.size(), 2u);
    EXPECT_EQ(legend.Items[0].Kind, tfhtFront);
    EXPECT_EQ(legend.Items[0].File, front);
    EXPECT_EQ(legend.Items[0].Symbol, hs);
    EXPECT_EQ(legend.Items[0].Count, 2);
    EXPECT_EQ(legend.Items[1].Kind, tfhtBack);
    EXPECT_EQ(legend.Items[1].Count, 1);

    // The fragment as a block, base point at the origin, scaled by fragment
    // scale / sheet scale (0.5 / 0.25).
    TCustomItemDrawer &item = *legend.Items[0].Drawer;
    // The filler must leave the drawer on its own layer, with nothing still lent.
    EXPECT_EQ(item.OldBufer(), nullptr);
    ASSERT_EQ(item.OblBufer().Count(), 1);
    TElement &block = *item.OblBufer().Items(0);
    EXPECT_EQ(block.BlockName(), QStringLiteral("Фрагмент отверстия"));
    ASSERT_EQ(block.NestedBufer()->Count(), 1);
    // The line from (10, 10) to (20, 10) moves by the base point to (0, 0) and (10, 0), then grows
    // by 0.5 / 0.25 = 2, ending at (20, 0).
    GdrExpectRect(GdrElemRect(*block.NestedBufer()->Items(0)), 0, 0, 20, 0);
    // The shared temporary layer must be empty again, so that no leftovers reach the next user of
    // it.
    EXPECT_EQ(TempBufer().Count(), 0);

    // Faces only: the through hole with a symbol of its own is skipped.
    TVtHoleSymbol *through = fs->Add();
    through->Diameter = 8;
    through->FrontFragment = front;
    TGdrRecordingLegend faces;
    FillHolesFRGLegend(faces, holes, symbols, true);
    EXPECT_EQ(faces.Items.size(), 2u);
    TGdrRecordingLegend all;
    FillHolesFRGLegend(all, holes, symbols, false);
    // The third entry uses the same front file, but its symbol and kind differ, so it is not
    // counted into the first.
    ASSERT_EQ(all.Items.size(), 3u);
    EXPECT_EQ(all.Items[2].Kind, tfhtSkvozn);

    // Nothing while the option is off.
    Params().ActiveSet()->Drawing->AdvParams->HolesFRGDraw = false;
    TGdrRecordingLegend off;
    FillHolesFRGLegend(off, holes, symbols, false);
    EXPECT_TRUE(off.Items.empty());
}
