// The drafting editor: a crossing window over 100,000 lines in 1,000 blocks
// (goal: one 60 Hz frame), and the snap raster's capture search over 100,000
// points (goal: a tenth of a frame a search) against a walk over the same
// points in a flat array.
#include "BenchRatio.h"

#include "draft2d/editor/Select.h"
#include "draft2d/editor/SnapRaster.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStruct.h"

#include <QApplication>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Crossing window

constexpr int Blocks = 1000;
constexpr int LinesPerBlock = 100;
const Pnt WinLo{200, 300}, WinHi{650, 700};

bool Inside(const Pnt &P)
{
    return P.xp >= WinLo.xp && P.xp <= WinHi.xp && P.yp >= WinLo.yp && P.yp <= WinHi.yp;
}

struct TSheet
{
    std::unique_ptr<TOblOkn> Doc;
    TOblBufer *Layer = nullptr;
    int Expected = 0;   // blocks with a line end inside the window
};

TSheet &Sheet()
{
    static TSheet s;
    if (s.Doc)
        return s;
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    s.Doc = std::make_unique<TOblOkn>(QString(), 1.0);
    s.Doc->Activate();
    s.Layer = s.Doc->TekBufer();
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1000), d(-15, 15);
    for (int b = 0; b < Blocks; ++b) {
        TBlock *blk = AddBlock(*s.Layer, QStringLiteral("B%1").arg(b), false);
        const Pnt c{u(rng), u(rng)};
        bool hit = false;
        for (int i = 0; i < LinesPerBlock; ++i) {
            const LIN l{{c.xp + d(rng), c.yp + d(rng)}, {c.xp + d(rng), c.yp + d(rng)}};
            AddLin(&blk->Structur, TPColor{}, 1, 0, 0, 0, l);
            hit = hit || Inside(l.pl1) || Inside(l.pl2);
        }
        s.Expected += hit;
    }
    return s;
}

int Highlighted(const TOblBufer &L)
{
    int n = 0;
    for (int i = 0; i < L.Count(); ++i)
        n += L.Items(i)->jrk;
    return n;
}

void BM_CrossingWindow(benchmark::State &state)
{
    TSheet &s = Sheet();
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    SelectInWindow(WinLo, WinHi, swCrossing, true);
    if (!BenchExpect(state, Highlighted(*s.Layer) == s.Expected, "crossing window: wrong blocks"))
        return;
    SelectInWindow(WinLo, WinHi, swCrossing, false);
    bool on = true;
    for (auto _ : state) {
        SelectInWindow(WinLo, WinHi, swCrossing, on);
        on = !on;
    }
    SelectInWindow(WinLo, WinHi, swCrossing, false);
}
BENCHMARK(BM_CrossingWindow)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Capture search

constexpr int RasterPoints = 100000;
constexpr int Queries = 1000;

struct TRaster
{
    TMaspntRastr Ours;
    std::vector<Pnt> Flat;
    std::vector<Pnt> Queries;
    std::vector<int> Expected;   // captured index, or -1
};

// The walk over the whole array, as the search is written.
int FlatFind(const std::vector<Pnt> &Pts, const Pnt &P)
{
    const double a = PixelsToSheet(6), w = 4 * a, tol = DraftState().DraftTolerance;
    int cap = -1;
    double cx = a, cy = a, nx = w, ny = w;
    for (size_t i = 0; i < Pts.size(); ++i) {
        const double dx = std::abs(Pts[i].xp - P.xp), dy = std::abs(Pts[i].yp - P.yp);
        if (dx < tol && dy < tol)
            return int(i);
        if (dx > w || dy > w)
            continue;
        if (dx < cx && dy < cy) {
            cap = int(i);
            cx = dx;
            cy = dy;
        }
        if (dx < nx && dy < ny) {
            nx = dx;
            ny = dy;
        }
    }
    return cap;
}

TRaster &Raster()
{
    static TRaster r;
    if (!r.Flat.empty())
        return r;
    DraftState().KFokno = 1;
    r.Ours.AwtoZaxwat = true;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 5000), n(-3, 3);
    for (int i = 0; i < RasterPoints; ++i) {
        const Pnt p{u(rng), u(rng)};
        r.Flat.push_back(p);
        r.Ours.add(1 + i % 7, p);
    }
    for (int q = 0; q < Queries; ++q) {
        const Pnt base = q % 2 ? r.Flat[size_t(rng() % RasterPoints)] : Pnt{u(rng), u(rng)};
        r.Queries.push_back(Pnt{base.xp + n(rng), base.yp + n(rng)});
        r.Expected.push_back(FlatFind(r.Flat, r.Queries.back()));
    }
    return r;
}

bool OursAll(TRaster &r, bool Check)
{
    bool ok = true;
    for (int q = 0; q < Queries; ++q) {
        Pnt p = r.Queries[size_t(q)];
        r.Ours.SbrosPoint();
        const bool cap = r.Ours.Find(p);
        if (Check)
            ok = ok && cap == (r.Expected[size_t(q)] >= 0) &&
                 (!cap || r.Ours.esp() == &r.Ours.Items(r.Expected[size_t(q)]));
    }
    return ok;
}

void BM_Find_Ours(benchmark::State &state)
{
    TRaster &r = Raster();
    if (!BenchExpect(state, OursAll(r, true), "capture search: not the walk's answer"))
        return;
    for (auto _ : state)
        OursAll(r, false);
}
BENCHMARK(BM_Find_Ours)->Unit(benchmark::kMillisecond);

void BM_Find_FlatScan(benchmark::State &state)
{
    TRaster &r = Raster();
    for (auto _ : state)
        for (const Pnt &q : r.Queries)
            benchmark::DoNotOptimize(FlatFind(r.Flat, q));
}
BENCHMARK(BM_Find_FlatScan)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    ColdCall("Crossing window, 100k lines in 1000 blocks", "BM_CrossingWindow", [] {
        Sheet();
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        SelectInWindow(WinLo, WinHi, swCrossing, true);
        SelectInWindow(WinLo, WinHi, swCrossing, false);
    });
    ColdCall("Capture search, 1000 searches over 100k points", "BM_Find_Ours", [] { OursAll(Raster(), false); });
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeGoal(rep, "Crossing window, 100k lines in 1000 blocks", "BM_CrossingWindow", 16.7, "ms");
        // The time of 1000 searches in ms is microseconds a search.
        PrintTimeGoal(rep, "TMaspntRastr.Find over 100k points, us a search", "BM_Find_Ours", 1670, "us");
        PrintTimeRatio(rep, "TMaspntRastr.Find vs flat-array walk", "BM_Find_Ours", "BM_Find_FlatScan", 0);
    });
}
