// The building blocks of panel sheets and projected views: a large string
// table drawn (fitted widths, shared borders once, measured texts) against
// adding the same texts and grid lines to a layer directly; the fusing of a
// view's raw line pieces per object and colour against the fusing stages run
// once per colour group over the same pieces; the spreading of hole chains
// between the sides of a panel against a frame's budget.
#include "BenchRatio.h"

#include "drawings/DrawingsDrawersSizes.h"
#include "drawings/DrawingsDrawersTables.h"
#include "drawings/DrawingsObjects3DDrawers.h"
#include "drawings/DrawingsParams.h"

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeText.h"
#include "furniture/FurnPanel.h"
#include "geometry/GeomAlgorithm2d.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <QCoreApplication>

#include <cmath>
#include <deque>
#include <memory>
#include <numbers>
#include <random>

using namespace drawings;

namespace {

// ---------------------------------------------------------------------------
// A table of 2,000 rows and 12 columns with 200 merged ranges

constexpr int BtbRows = 2000, BtbCols = 12;

// The generator has a fixed seed, so the table of each run, the one BtbDirect takes apart and the
// cold call's hold the same texts and merged ranges. The element counts compared below rest on
// that.
void BtbFill(TStringTableMerged &T)
{
    std::mt19937 rnd(86);
    for (int r = 0; r < BtbRows; ++r)
        for (int c = 0; c < BtbCols; ++c)
            T.SetCells(c, r, c == 0 ? QString::number(r + 1) : QStringLiteral("Деталь %1-%2").arg(r).arg(rnd() % 1000));
    // The ranges start ten rows apart and reach at most two rows down, so no two share a row. The
    // column c is at most 9, which keeps the right-hand argument at 11 or less, the last column.
    for (int i = 0; i < 200; ++i) {
        const int r = i * 10, c = int(rnd() % (BtbCols - 2));
        T.MergeCells(c, r, c + 1 + int(rnd() % 2), r + int(rnd() % 3), int(rnd() % 10));
    }
}

// What the table puts on the layer, to be added directly.
struct TBtbDirect
{
    std::vector<LIN> Lines;
    struct TText
    {
        Pnt At;
        double K;
        uint8_t Align;
        QString Text;
    };
    std::vector<TText> Texts;
    // The count of the whole buffer, not the sum of the two lists. Were Draw to put down another
    // kind of element, this would exceed Lines plus Texts and the check in
    // BM_LayerAddDirect_2000x12 would fail.
    int Elements = 0;
};

// Draws one table at the first call and keeps its lines and texts by value, since the table and
// its buffer are gone when the lambda returns.
TBtbDirect &BtbDirect()
{
    static TBtbDirect d = [] {
        TBtbDirect r;
        TStringTableMerged t(BtbCols, BtbRows);
        BtbFill(t);
        t.Draw();
        for (int i = 0; i < t.OblBufer().Count(); ++i) {
            TElement *e = t.OblBufer().Items(i);
            if (e->nom == ekLin)
                r.Lines.push_back(static_cast<TLin *>(e)->Tli);
            else if (e->nom == ekText) {
                const StrTxtNew &tt = static_cast<::TText *>(e)->Tte;
                r.Texts.push_back({tt.tp, tt.sug, tt.gde_tp, tt.txt});
            }
        }
        r.Elements = t.OblBufer().Count();
        return r;
    }();
    return d;
}

void BM_StringTableMerged_Draw_2000x12(benchmark::State &state)
{
    int count = 0;
    for (auto _ : state) {
        // The table is built here and freed below with the timer stopped, which leaves Draw and
        // the reading of the count in the measured time.
        state.PauseTiming();
        auto t = std::make_unique<TStringTableMerged>(BtbCols, BtbRows);
        BtbFill(*t);
        state.ResumeTiming();
        t->Draw();
        count = t->OblBufer().Count();
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
    BenchExpect(state, count == BtbDirect().Elements, "as many elements as the direct adding");
}
BENCHMARK(BM_StringTableMerged_Draw_2000x12)->Unit(benchmark::kMillisecond);

void BM_LayerAddDirect_2000x12(benchmark::State &state)
{
    const TBtbDirect &d = BtbDirect();
    const Tparraz80 &style = DraftState().ParRazmer80;
    const TPColor colour = DraftState().CurrentColor;
    int count = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto layer = std::make_unique<TOblBufer>(DrawerLayerNumber);
        state.ResumeTiming();
        for (const LIN &l : d.Lines)
            AddLin(layer.get(), colour, 2, 0, 0, 0, l);
        for (const auto &t : d.Texts)
            AddText(*layer, colour, style.FontName, style.Italic, 0, style.htxtrn, t.K, t.Align, 0, t.At, t.Text);
        count = layer->Count();
        state.PauseTiming();
        layer.reset();
        state.ResumeTiming();
    }
    BenchExpect(state, count == d.Elements, "every line and text added");
}
BENCHMARK(BM_LayerAddDirect_2000x12)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// 100,000 raw pieces of a 500-object view

constexpr int BvrObjects = 500;

// Panels with 80 + 48 + 72 = 200 raw pieces each, 100,000 in all. A piece names its object by the
// index in Objects.
struct TBvrView
{
    TDesigner3D Designer;
    std::vector<TObject3D *> Objects;
    // The pieces: (x1, y1, x2, y2), the object, visible.
    struct TPiece
    {
        double X1, Y1, X2, Y2;
        int Obj;
        bool Visible;
    };
    std::vector<TPiece> Pieces;

    explicit TBvrView(int Colours)
    {
        for (int i = 0; i < BvrObjects; ++i) {
            auto *p = TObject3D::CreateOwned<TFurnPanel>(Designer.Model());
            // For 12 colours this gives twelve different greys, 0x101010 to 0xC0C0C0. BvrPeer
            // sorts the pieces by the same i % Colours, so a change here must be made there too.
            p->SetColor(0x101010u * uint32_t(i % Colours + 1));
            Objects.push_back(p);
        }
        // Each object: a 100 x 60 outline of 80 pieces, a circle of 48
        // chords, a hidden line behind it of 72 pieces; the objects overlap
        // their neighbours' outlines.
        for (int i = 0; i < BvrObjects; ++i) {
            // Objects stand 25 to a row, 90 apart across and 50 apart between rows, less than the
            // size of an outline. Object 26, for example, starts at (90, 50), inside the outline
            // of object 0.
            const double x0 = (i % 25) * 90.0, y0 = (i / 25) * 50.0;
            const double corners[5][2] = {{0, 0}, {100, 0}, {100, 60}, {0, 60}, {0, 0}};
            for (int s = 0; s < 4; ++s)
                for (int k = 0; k < 20; ++k) {
                    // Both ends are worked out from k, not summed up step by step, so one piece
                    // ends on the same numbers the next one starts with. The pieces are 5 long on
                    // the horizontal sides and 3 on the vertical ones.
                    const double a = k / 20.0, b = (k + 1) / 20.0;
                    const double *p = corners[s], *q = corners[s + 1];
                    Pieces.push_back({x0 + p[0] + (q[0] - p[0]) * a, y0 + p[1] + (q[1] - p[1]) * a,
                                      x0 + p[0] + (q[0] - p[0]) * b, y0 + p[1] + (q[1] - p[1]) * b, i, true});
                }
            for (int k = 0; k < 48; ++k) {
                const double a = 2 * std::numbers::pi * k / 48, b = 2 * std::numbers::pi * (k + 1) / 48;
                Pieces.push_back({x0 + 50 + 15 * std::cos(a), y0 + 30 + 15 * std::sin(a), x0 + 50 + 15 * std::cos(b),
                                  y0 + 30 + 15 * std::sin(b), i, true});
            }
            // The hidden line runs from x0 + 5 to x0 + 77 at height y0 + 10. The outline one row
            // back has its top at (y0 - 50) + 60, the same height, so from the second row on each
            // hidden line lies along a visible edge of another object. Those of the first row have
            // no such cover.
            for (int k = 0; k < 72; ++k)
                Pieces.push_back({x0 + 5 + k, y0 + 10, x0 + 6 + k, y0 + 10, i, false});
        }
    }
};

// Both views are built together at the first call, whichever is asked for. A count other than 1
// gets the 12-colour view, so a new Arg needs a view of its own here; BvrPeer would otherwise
// group by a count the objects were not coloured with.
TBvrView &BvrView(int Colours)
{
    static TBvrView one(1), many(12);
    return Colours == 1 ? one : many;
}

struct TBvrResult
{
    int Visible = 0, Hidden = 0, VisibleArcs = 0, HiddenArcs = 0;
    bool operator==(const TBvrResult &) const = default;
};

// Ours: a rectangle per object under the root, the pieces gathered to the
// root (a view whose objects are not blocks), then OptimizeLines.
TBvrResult BvrOurs(const TBvrView &V, std::deque<THLLine> &Store)
{
    TObjectViewRect root(nullptr, V.Designer.Model());
    std::vector<TObjectViewRect *> rects;
    for (TObject3D *o : V.Objects)
        rects.push_back(root.RectList.Add(new TObjectViewRect(&root, o)));
    for (const auto &p : V.Pieces) {
        // The rectangles take the address of the stored line, and a deque leaves its elements in
        // place when it grows at the end; a vector would move them. The store belongs to the
        // caller, who can then free it with the timer stopped.
        Store.emplace_back(TVector3d(p.X1, p.Y1, 0), TVector3d(p.X2, p.Y2, 0), V.Objects[size_t(p.Obj)]);
        rects[size_t(p.Obj)]->AddHLLine(&Store.back(), p.Visible);
    }
    root.MoveLinesToOwner();
    root.OptimizeLines(nullptr, false);
    return {root.VisibleLines.Count(), root.HiddenLines.Count(), root.VisibleArcs.Count(), root.HiddenArcs.Count()};
}

// The peer: the pieces already in one list per colour and one hidden list,
// the four stages once per list, the same removals of hidden pieces.
TBvrResult BvrPeer(const TBvrView &V, std::deque<THLLine> &Store, int Colours)
{
    std::vector<THLLines> groups(static_cast<size_t>(Colours));
    THLLines hidden;
    for (const auto &p : V.Pieces) {
        Store.emplace_back(TVector3d(p.X1, p.Y1, 0), TVector3d(p.X2, p.Y2, 0), V.Objects[size_t(p.Obj)]);
        (p.Visible ? groups[size_t(p.Obj % Colours)] : hidden).Add(&Store.back());
    }
    T2DElemList visibleArcs, hiddenArcs;
    THLLines visible;
    for (THLLines &g : groups) {
        g.FuseByPointKD({});
        g.FuseByLinesKD({});
        T2DElemList made;
        g.FuseLinesToArcsAndCircles({}, made);
        MergeOverlappingElements(made);
        for (T2DElement *e : made)
            visibleArcs.Add(e);
        // The arcs now stand in visibleArcs as well. Giving up the ownership before the list goes
        // out of scope keeps its destructor from freeing them.
        made.SetOwnsObjects(false);
        visible.Items.insert(visible.Items.end(), g.Items.begin(), g.Items.end());
    }
    hidden.FuseByPointKD({});
    hidden.FuseByLinesKD({});
    hidden.FuseLinesToArcsAndCircles({}, hiddenArcs);
    MergeOverlappingElements(hiddenArcs);
    // The removal waits until the groups are joined, because the covering line may have another
    // colour: with 12 colours the hidden line of object 25, in group 1, lies under the edge of
    // object 0, in group 0.
    visible.RemoveInvisibleUnderVisible(hidden);
    RemoveInvisibleArcsUnderVisible(visibleArcs, hiddenArcs);
    return {visible.Count(), hidden.Count(), visibleArcs.Count(), hiddenArcs.Count()};
}

void BM_OptimizeLines_100k(benchmark::State &state)
{
    const int colours = int(state.range(0));
    const TBvrView &v = BvrView(colours);
    TBvrResult r;
    for (auto _ : state) {
        std::deque<THLLine> store;
        r = BvrOurs(v, store);
        state.PauseTiming();
        // The stored lines are freed untimed. The root and its rectangles go at the end of
        // BvrOurs, so their freeing is part of the time.
        store.clear();
        state.ResumeTiming();
    }
    std::deque<THLLine> store;
    BenchExpect(state, r == BvrPeer(v, store, colours), "the same lines, arcs and circles as the stages per colour");
}
BENCHMARK(BM_OptimizeLines_100k)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

void BM_FuseStagesPerColour_100k(benchmark::State &state)
{
    const int colours = int(state.range(0));
    const TBvrView &v = BvrView(colours);
    for (auto _ : state) {
        std::deque<THLLine> store;
        benchmark::DoNotOptimize(BvrPeer(v, store, colours));
        state.PauseTiming();
        store.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FuseStagesPerColour_100k)->Arg(1)->Arg(12)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// 200 chains of 50 holes

struct TBszChains
{
    std::vector<std::unique_ptr<TDrilledHole>> Holes;
    TSizesList List;
    TBoundRect4P Bounds;

    TBszChains()
    {
        std::mt19937 rnd(200);
        Bounds.Left = {0, 400};
        Bounds.Right = {2000, 400};
        Bounds.Top = {1000, 800};
        Bounds.Bottom = {1000, 0};
        const TSizedGroup sides[4] = {sTop, sBottom, sLeft, sRight};
        for (int c = 0; c < 200; ++c) {
            const TSizedGroup g = sides[c % 4];
            auto s = std::make_unique<TSize>(g);
            const double across = double(rnd() % 800);
            for (int k = 0; k < 50; ++k) {
                TDrilledHole h(nullptr, nullptr);
                h.Direction = TVector3d(0, 0, -1);
                // A horizontal chain runs along x in steps of 40, up to 49 * 40 = 1960, the others
                // along y in steps of 16, up to 784. With across at most 799, the holes stay
                // within the 2000 x 800 panel.
                h.Position = SizedGroupIsHorizontal(g) ? TVector3d(k * 40.0, across, 0) : TVector3d(across, k * 16.0, 0);
                s->AddNew()->AddHole(h);
            }
            List.GetSizesGroup(g)->Add(std::move(s));
        }
    }
};

void BM_ArrangeSizes_200x50(benchmark::State &state)
{
    // The list is built once and arranged again in each run, so the runs after the first start
    // from sizes already arranged. The cold call in main builds its own.
    static TBszChains chains;
    for (auto _ : state)
        chains.List.ArrangeSizes(chains.Bounds);
    BenchExpect(state, chains.List.Count() == 200, "every chain placed");
}
BENCHMARK(BM_ArrangeSizes_200x50)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The parameters and the draft state are set before the first table is drawn: BtbDirect keeps
    // what Draw made under them, and the direct adding later reads its text height from the same
    // state.
    CreateDrawingsParams();
    DraftState().mstb = 1;
    DraftState().ParRazmer80.htxtrn = 3.5;
    {
        ColdCall("table of 2,000 x 12 drawn", "BM_StringTableMerged_Draw_2000x12", [] {
            TStringTableMerged t(BtbCols, BtbRows);
            BtbFill(t);
            t.Draw();
        });
        // This comes after the cold call because it draws the same table itself; the other way
        // round that call would no longer be the first drawing.
        BtbDirect();
        ColdCall("100,000 pieces in 12 colours fused", "BM_OptimizeLines_100k/12", [] {
            std::deque<THLLine> store;
            benchmark::DoNotOptimize(BvrOurs(BvrView(12), store));
        });
        BvrView(1);
        ColdCall("200 chains of 50 holes arranged", "BM_ArrangeSizes_200x50", [] {
            TBszChains c;
            c.List.ArrangeSizes(c.Bounds);
        });
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "TStringTableMerged.Draw / the same lines and texts added", "BM_StringTableMerged_Draw_2000x12",
                       "BM_LayerAddDirect_2000x12", 1.5);
        // Arg adds its value to the registered name, hence the /1 and /12 here. A changed Arg
        // needs the same change in these names.
        PrintTimeRatio(rep, "OptimizeLines, one colour / stages per colour group", "BM_OptimizeLines_100k/1",
                       "BM_FuseStagesPerColour_100k/1", 1.3);
        PrintTimeRatio(rep, "OptimizeLines, 12 colours / stages per colour group", "BM_OptimizeLines_100k/12",
                       "BM_FuseStagesPerColour_100k/12", 1.3);
        PrintTimeGoal(rep, "ArrangeSizes of 200 chains of 50 holes", "BM_ArrangeSizes_200x50", 1700, "us");
    });
}
