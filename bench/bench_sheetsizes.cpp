// The hole rows and the hole coordinate table of a panel view: 500 holes in
// 40 rows dimensioned on the four sides against a frame's budget, and the
// coordinate table of 1,000 grouped holes drawn against adding the same
// texts and lines to a layer directly.
#include "BenchRatio.h"

#include "drawings/DrawingsDrawersHoles.h"
#include "drawings/DrawingsDrawersSizes.h"
#include "drawings/DrawingsParams.h"

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/gprdat.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeStruct.h"
#include "draft2d/model/typeText.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"

#include <QCoreApplication>

#include <memory>
#include <random>

using namespace drawings;

namespace {

// ---------------------------------------------------------------------------
// 500 holes in 40 rows, 10 on each side, of a 2,000 x 1,000 panel

int BssRowHoles(int Row)
{
    // Eight rows hold 4 * 13 + 4 * 12 = 100 holes, so 40 rows hold 500. A side gets every fourth
    // row, thus five long and five short ones: 125 holes.
    return Row % 8 < 4 ? 13 : 12;
}

// The holes are made once and kept for the whole run; Fill only hands them to new rows.
struct TBssRows
{
    std::vector<std::unique_ptr<TDrilledHole>> Holes;
    TBoundRect4P Bounds{Pnt{0, 500}, Pnt{2000, 500}, Pnt{1000, 1000}, Pnt{1000, 0}};

    TBssRows()
    {
        for (int r = 0; r < 40; ++r)
            for (int k = 0; k < BssRowHoles(r); ++k) {
                auto h = std::make_unique<TDrilledHole>(nullptr, nullptr);
                h->Direction = TVector3d(0, 0, -1);
                h->DrillMode = hdmBlind;
                h->SetDiameter(5);
                h->Depth = 10;
                // Deals the rows out to the sides in turn; it relies on the four side values
                // following one another from sLeft.
                const TSizedGroup g = TSizedGroup(sLeft + r % 4);
                // Row 5 lies at 20 + 5 * 7 = 55, and rows of one side are 4 * 7 = 28 apart. With k
                // at most 12 the furthest hole along a row is at 37 + 12 * 150 = 1837 or 29 + 12 *
                // 75 = 929, inside the 2,000 x 1,000 panel.
                const double across = 20.0 + r * 7;
                h->Position = SizedGroupIsHorizontal(g) ? TVector3d(37.0 + k * 150, across, 0)
                                                        : TVector3d(across, 29.0 + k * 75, 0);
                Holes.push_back(std::move(h));
            }
    }
    // The rows, made afresh (drawing sorts and fills them).
    void Fill(TSizesList &List) const
    {
        // Runs on through the rows in the order the constructor made the holes. Both loops must
        // ask BssRowHoles for the length, or holes would land in the wrong row or the index run
        // past the end.
        size_t i = 0;
        for (int r = 0; r < 40; ++r) {
            const TSizedGroup g = TSizedGroup(sLeft + r % 4);
            auto s = std::make_unique<TSize>(g);
            const size_t n = size_t(BssRowHoles(r));
            for (size_t k = 0; k < n; ++k)
                s->AddNew()->AddHole(*Holes[i++]);
            List.GetSizesGroup(g)->Add(std::move(s));
        }
    }
    int Count() const { return int(Holes.size()); }
};

TBssRows &BssRows()
{
    static TBssRows rows;
    return rows;
}

int BssDraw(TOblBufer &Layer)
{
    TSizesList list;
    BssRows().Fill(list);
    DrawSizesList(list, {sLeft, sBottom}, BssRows().Bounds, BssRows().Bounds, Layer);
    return Layer.Count();
}

void BM_DrawSizesList_500in40(benchmark::State &state)
{
    int count = 0;
    for (auto _ : state) {
        // Making and freeing the layer stay off the clock; filling the list is timed with the
        // drawing.
        state.PauseTiming();
        auto layer = std::make_unique<TOblBufer>(DrawerLayerNumber);
        state.ResumeTiming();
        count = BssDraw(*layer);
        state.PauseTiming();
        layer.reset();
        state.ResumeTiming();
    }
    BenchExpect(state, count == BssRows().Count(), "a dimension per hole");
}
BENCHMARK(BM_DrawSizesList_500in40)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// The coordinate table of 1,000 holes in 20 groups

struct TBshHoles
{
    std::vector<std::unique_ptr<THole>> FastHoles;
    std::vector<std::unique_ptr<TDrilledHole>> Holes;
    // Plain pointers to the objects Holes owns. They stay good while that vector grows, since only
    // the owning pointers move.
    std::vector<TDrilledHole *> List;
    TBshHoles()
    {
        std::mt19937 rnd(88);
        for (int i = 0; i < 1000; ++i) {
            auto h = std::make_unique<TDrilledHole>(nullptr, nullptr);
            h->Direction = TVector3d(0, 0, -1);
            h->DrillMode = hdmBlind;
            // Ten diameters, 3 to 12, times two depths, 8 and 12, make the 20 groups of 50 holes.
            // Hole 37 has diameter 3 + 7 = 10 and depth 8 + 4 * (3 % 2) = 12.
            h->SetDiameter(3 + (i % 10));
            h->Depth = 8 + 4 * ((i / 10) % 2);
            h->Position = TVector3d(double(rnd() % 2000), double(rnd() % 1000), 0);
            List.push_back(h.get());
            Holes.push_back(std::move(h));
        }
    }
};

TBshHoles &BshHoles()
{
    static TBshHoles h;
    return h;
}

// The data and the holes are set before PreDraw, and PreDraw runs before Draw. Callers then find
// the table as one block, element 0 of the drawer's buffer.
void BshMake(TTableHolesCoordDrawer &T)
{
    T.Data.ContourGabs = TBoundRect2P(0, 0, 2000, 1000);
    T.Data.Base = {sLeft, sBottom};
    T.SetAllHoles(BshHoles().List);
    T.PreDraw();
    T.Draw();
}

// What the table puts into its block, to be added directly.
struct TBshDirect
{
    struct TLine
    {
        LIN L;
        uint16_t tns, tks;
    };
    std::vector<TLine> Lines;
    std::vector<OKR> Circles;
    struct TText
    {
        Pnt At;
        double K;
        uint8_t Align;
        QString Text;
    };
    std::vector<TText> Texts;
    // The block's whole count, with any kinds that are not copied above. If the table drew some
    // other kind, BM_HolesCoordDirect_1000 would come out short and its check would fail.
    int Elements = 0;
};

// Draws the table once and copies out its lines, circles and texts by value, as the drawer and its
// block die at the end of the lambda.
TBshDirect &BshDirect()
{
    static TBshDirect d = [] {
        TBshDirect r;
        TTableHolesCoordDrawer t;
        BshMake(t);
        const TOblBufer &b = static_cast<TBlock *>(t.OblBufer().Items(0))->Structur;
        for (int i = 0; i < b.Count(); ++i) {
            TElement *e = b.Items(i);
            if (e->nom == ekLin)
                r.Lines.push_back({static_cast<TLin *>(e)->Tli, e->tipns, e->tipks});
            else if (e->nom == ekOkr)
                r.Circles.push_back(static_cast<TOkr *>(e)->TOk);
            else if (e->nom == ekText) {
                const StrTxtNew &tt = static_cast<::TText *>(e)->Tte;
                r.Texts.push_back({tt.tp, tt.sug, tt.gde_tp, tt.txt});
            }
        }
        r.Elements = b.Count();
        return r;
    }();
    return d;
}

void BM_HolesCoordTable_1000(benchmark::State &state)
{
    int count = 0;
    for (auto _ : state) {
        TTableHolesCoordDrawer t;
        BshMake(t);
        count = static_cast<TBlock *>(t.OblBufer().Items(0))->Structur.Count();
    }
    BenchExpect(state, count == BshDirect().Elements, "as many elements as the direct adding");
}
BENCHMARK(BM_HolesCoordTable_1000)->Unit(benchmark::kMillisecond);

void BM_HolesCoordDirect_1000(benchmark::State &state)
{
    const TBshDirect &d = BshDirect();
    const Tparraz80 &style = DraftState().ParRazmer80;
    const TPColor colour = DraftState().CurrentColor;
    int count = 0;
    for (auto _ : state) {
        // Unlike the rows' benchmark, the layer is made and freed on the clock, as the drawer with
        // its buffer is in BM_HolesCoordTable_1000.
        auto layer = std::make_unique<TOblBufer>(DrawerLayerNumber);
        for (const auto &l : d.Lines)
            AddLin(layer.get(), colour, 2, l.tns, l.tks, 0, l.L);
        for (const OKR &o : d.Circles)
            AddOkr(layer.get(), colour, 2, 0, o);
        for (const auto &t : d.Texts)
            AddText(*layer, colour, style.FontName, style.Italic, 0, style.htxtrn, t.K, t.Align, 0, t.At, t.Text);
        count = layer->Count();
    }
    BenchExpect(state, count == d.Elements, "every line and text added");
}
BENCHMARK(BM_HolesCoordDirect_1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The drawers are not handed these settings but take them from shared state, so they must
    // stand before the first drawing, the cold calls included.
    TCreateDrawingsParamsDrawing &set = *CreateDrawingsParams().ActiveSet()->Drawing;
    set.AdvParams->TableHolesCoordGroup = true;
    set.AdvParams->SizesHelpSizeDraw = false;
    set.AdvParams->SizesHolesInfoDraw = false;
    set.SymmetrBaseType = sbtNone;
    set.FastSizeType = fstGeneralSizeLine;
    DraftState().mstb = 1;
    DraftState().ParRazmer80.htxtrn = 3.5;
    // Left on for the whole run: the benchmarks build elements in layers and show none.
    DraftState().DrawOff = true;
    {
        ColdCall("500 holes in 40 rows dimensioned", "BM_DrawSizesList_500in40", [] {
            TOblBufer layer(DrawerLayerNumber);
            return BssDraw(layer);
        });
        ColdCall("coordinate table of 1,000 grouped holes", "BM_HolesCoordTable_1000", [] {
            TTableHolesCoordDrawer t;
            BshMake(t);
        });
        // Placed after the cold call, which has to be the first table of the process, and before
        // the benchmarks, so that taking the table apart is already done when they start.
        BshDirect();
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "DrawSizesList of 500 holes in 40 rows", "BM_DrawSizesList_500in40", 16.7, "ms");
        PrintTimeRatio(rep, "coordinate table of 1,000 holes / the same elements added", "BM_HolesCoordTable_1000",
                       "BM_HolesCoordDirect_1000", 1.5);
    });
}
