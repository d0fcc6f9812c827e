// The drafting layer's walks over 100,000 elements against the same boxes
// in a flat array, the copy of a layer and the undo of its addition, and the
// document's pick over four views.
#include "BenchRatio.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Both sides of each comparison take their element count from here, so a layer and its flat array
// hold the same number of lines.
constexpr int Lines = 100000;

// A layer element whose box, geometry and distance come straight from Geom with nothing added, so
// a walk over the layer can be compared exactly with one over plain LIN values.
class TBenchLine : public TElement
{
public:
    explicit TBenchLine(const LIN &L) : TElement(ekLin, {}, 1, 0, 0, 0), Geom(L) {}
    void Copy(std::unique_ptr<TElement> &p1) const override
    {
        // The new TBenchLine must be in p1 before TElement::Copy gets it: the base call then works
        // on an object of the right type that already has its Geom.
        p1 = std::make_unique<TBenchLine>(Geom);
        TElement::Copy(p1);
    }
    void Gabarit(Pnt &p1, Pnt &p2) override
    {
        p1 = {std::min(Geom.xl1(), Geom.xl2()), std::min(Geom.yl1(), Geom.yl2())};
        p2 = {std::max(Geom.xl1(), Geom.xl2()), std::max(Geom.yl1(), Geom.yl2())};
    }
    void DaiGeom(Primitiv &Rec) const override { Rec.L = Geom; }
    void Find(const TElemKinds &, const Pnt &P, double &Dist, Pnt &Foot, int &) override
    {
        PntLinProjection(1, P, Geom, Dist, Foot);
    }
    LIN Geom;
};

// Depends on nothing but i, so the layer and the flat array get bit-identical lines from separate
// calls. For i = 100 the start is (1, 230), since 730 wraps at 500, and the length is 13. Lengths
// run from 10 to 106, so no line is a point.
LIN NthLine(int i)
{
    const double a = i * 0.618033988749895, r = 10 + (i % 97);
    return {{i * 0.01, std::fmod(i * 7.3, 500.0)}, {i * 0.01 + r * std::cos(a), std::fmod(i * 7.3, 500.0) + r * std::sin(a)}};
}

std::vector<LIN> FlatLines()
{
    std::vector<LIN> v;
    for (int i = 0; i < Lines; ++i)
        v.push_back(NthLine(i));
    return v;
}

// Appends the lines From to To - 1 and leaves what B already holds, so a caller that wants exactly
// this range passes an empty buffer. B takes ownership of the elements.
void Fill(TOblBufer &B, int From, int To)
{
    for (int i = From; i < To; ++i)
        B.Add(std::make_unique<TBenchLine>(NthLine(i)));
}

// The flat side: the same boxes and points, the same rules, no objects.
struct TFlatBox
{
    // The box starts inside out: the first line replaces all four bounds without a special case,
    // and an empty list leaves Min above Max.
    Pnt Min{1e11, 1e11}, Max{-1e11, -1e11};
};

TFlatBox FlatGabarit(const std::vector<LIN> &L, bool SkipDegenerate)
{
    const double tol = DraftState().DraftTolerance;
    TFlatBox b;
    for (const LIN &l : L) {
        const Pnt a{std::min(l.xl1(), l.xl2()), std::min(l.yl1(), l.yl2())};
        const Pnt c{std::max(l.xl1(), l.xl2()), std::max(l.yl1(), l.yl2())};
        if (SkipDegenerate && std::fabs(a.xp - c.xp) < tol && std::fabs(a.yp - c.yp) < tol)
            continue;
        b.Min = {std::min(b.Min.xp, a.xp), std::min(b.Min.yp, a.yp)};
        b.Max = {std::max(b.Max.xp, c.xp), std::max(b.Max.yp, c.yp)};
    }
    return b;
}

void BM_Gabarit_Layer(benchmark::State &state)
{
    TOblBufer layer(1);
    Fill(layer, 0, Lines);
    // The reference is built before the loop and stays out of the timing. The flag is true for
    // Gabarit and false for GabaritG, matching the rule each walk follows.
    const TFlatBox ref = FlatGabarit(FlatLines(), true);
    Pnt p1, p2;
    for (auto _ : state) {
        layer.Gabarit(p1, p2);
        benchmark::DoNotOptimize(p1);
    }
    // Min and max only pick out input coordinates and compute nothing new, so the two boxes can be
    // compared without an allowance for rounding.
    BenchExpect(state, p1 == ref.Min && p2 == ref.Max, "box differs");
}
BENCHMARK(BM_Gabarit_Layer)->Unit(benchmark::kMicrosecond);

void BM_Gabarit_Flat(benchmark::State &state)
{
    // Built once outside the loop, so the timed part is the walk over the array alone.
    const std::vector<LIN> lines = FlatLines();
    TFlatBox b;
    for (auto _ : state) {
        b = FlatGabarit(lines, true);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_Gabarit_Flat)->Unit(benchmark::kMicrosecond);

void BM_GabaritG_Layer(benchmark::State &state)
{
    TOblBufer layer(1);
    Fill(layer, 0, Lines);
    const TFlatBox ref = FlatGabarit(FlatLines(), false);
    Pnt p1, p2;
    for (auto _ : state) {
        layer.GabaritG(p1, p2);
        benchmark::DoNotOptimize(p1);
    }
    BenchExpect(state, p1 == ref.Min && p2 == ref.Max, "box differs");
}
BENCHMARK(BM_GabaritG_Layer)->Unit(benchmark::kMicrosecond);

void BM_GabaritG_Flat(benchmark::State &state)
{
    const std::vector<LIN> lines = FlatLines();
    TFlatBox b;
    for (auto _ : state) {
        b = FlatGabarit(lines, false);
        benchmark::DoNotOptimize(b);
    }
}
BENCHMARK(BM_GabaritG_Flat)->Unit(benchmark::kMicrosecond);

struct TExtremes
{
    Pnt L{1e11, 1e11}, R{-1e11, -1e11}, Lo{1e11, 1e11}, Hi{-1e11, -1e11};
    // Compares whole points, not just the extreme coordinate, so two candidates that tie on x or y
    // must be settled alike on both sides.
    bool operator==(const TExtremes &) const = default;
};

void BM_MinMaxPnt_Layer(benchmark::State &state)
{
    TOblBufer layer(1);
    Fill(layer, 0, Lines);
    TExtremes ref;
    for (const LIN &l : FlatLines())
        for (const Pnt &p : {l.pl1, l.pl2})
            UpdateExtremePnts(p, ref.L, ref.R, ref.Lo, ref.Hi);
    // Carried from one iteration to the next. The layer does not change, so walking it again
    // cannot move an extreme and the check after the loop still holds.
    TExtremes e;
    for (auto _ : state) {
        layer.MinMaxPnt(e.L, e.R, e.Lo, e.Hi);
        benchmark::DoNotOptimize(e);
    }
    BenchExpect(state, e == ref, "points differ");
}
BENCHMARK(BM_MinMaxPnt_Layer)->Unit(benchmark::kMicrosecond);

void BM_MinMaxPnt_Flat(benchmark::State &state)
{
    const std::vector<LIN> lines = FlatLines();
    TExtremes e;
    for (auto _ : state) {
        // Each pass starts from the sentinels again; otherwise later passes would find nothing
        // left to update.
        e = TExtremes();
        for (const LIN &l : lines) {
            UpdateExtremePnts(l.pl1, e.L, e.R, e.Lo, e.Hi);
            UpdateExtremePnts(l.pl2, e.L, e.R, e.Lo, e.Hi);
        }
        benchmark::DoNotOptimize(e);
    }
}
BENCHMARK(BM_MinMaxPnt_Flat)->Unit(benchmark::kMicrosecond);

void BM_CopyObl_100k(benchmark::State &state)
{
    TOblBufer source(1);
    Fill(source, 0, Lines);
    int count = 0;
    for (auto _ : state) {
        // A new buffer for each iteration, so the copy always goes into an empty target.
        TOblBufer target(2);
        target.CopyObl(source);
        count = target.Count();
        state.PauseTiming();
        // Emptied while the timer is stopped, because the destructor runs after ResumeTiming and
        // must find nothing left to free. The count is read before this.
        target.AllClear();   // the frees are not the copy's
        state.ResumeTiming();
    }
    BenchExpect(state, count == Lines, "count differs");
}
BENCHMARK(BM_CopyObl_100k)->Unit(benchmark::kMillisecond);

void BM_UndoAddition_100k(benchmark::State &state)
{
    auto doc = std::make_unique<TOblOkn>(QString(), 1);
    doc->Activate();
    TOblBufer &layer = *doc->GetBufer(1);
    // Starts at a value the check rejects, so it cannot pass unless the loop has run.
    int left = -1;
    for (auto _ : state) {
        state.PauseTiming();
        // The check expects exactly one entry in OblVozwrat, so whatever the previous undo left
        // there is dropped before the next one.
        doc->OblVozwrat->ClearO(nullptr, true);
        Fill(layer, 0, Lines);
        // The index range is inclusive, 0 to 99,999. It starts at 0 because the previous Get
        // emptied the layer.
        doc->OblOtkat->Add(0, Lines - 1, &layer);
        state.ResumeTiming();
        doc->OblOtkat->Get();
        left = layer.Count();
    }
    BenchExpect(state, left == 0 && doc->OblVozwrat->Count() == 1, "undo incomplete");
    // The document dies when this function returns, so the global state must not keep pointing at
    // it.
    DraftState().CurrentOblOkn = nullptr;
}
BENCHMARK(BM_UndoAddition_100k)->Unit(benchmark::kMillisecond);

void BM_FindPrmAll_FourViews_100k(benchmark::State &state)
{
    auto doc = std::make_unique<TOblOkn>(QString(), 1);
    doc->AddWid(0.5);
    doc->AddWid(2);
    doc->AddWid(4);
    for (int v = 1; v <= 4; ++v)
        Fill(*doc->Items(v)->Items(1), (v - 1) * Lines / 4, v * Lines / 4);
    {
        // Drawing is off only while the document is activated; the inner block ends the scope
        // before the timed picks.
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        doc->Activate();
    }
    Primitiv rec;
    for (auto _ : state) {
        doc->FindPrmAll(MakeElemKinds({0, 1}), {250, 250}, false, rec);
        benchmark::DoNotOptimize(rec);
    }
    BenchExpect(state, rec.npr == ekLin, "nothing found");
    DraftState().CurrentOblOkn = nullptr;
}
BENCHMARK(BM_FindPrmAll_FourViews_100k)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    {
        // The first walks and copy of a freshly filled layer in this fresh process.
        TOblBufer layer(1);
        Fill(layer, 0, Lines);
        Pnt p1, p2;
        TExtremes e;
        ColdCall("Gabarit, 100k-element layer", "BM_Gabarit_Layer", [&] { layer.Gabarit(p1, p2); });
        ColdCall("GabaritG, 100k-element layer", "BM_GabaritG_Layer", [&] { layer.GabaritG(p1, p2); });
        ColdCall("MinMaxPnt, 100k-element layer", "BM_MinMaxPnt_Layer",
                 [&] { layer.MinMaxPnt(e.L, e.R, e.Lo, e.Hi); });
        // Declared outside the timed lambda, so neither making nor freeing the target counts as
        // part of the copy.
        TOblBufer target(2);
        ColdCall("CopyObl of 100k lines", "BM_CopyObl_100k", [&] { target.CopyObl(layer); });
        if (target.Count() != Lines)
            return 1;
    }
    // The block above has closed, so its two large layers are freed before the benchmarks run.
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        // Results are looked up by the registered names, so renaming a benchmark function means
        // changing its string here and in the cold calls.
        PrintTimeRatio(rep, "Gabarit, 100k-element layer / flat array", "BM_Gabarit_Layer", "BM_Gabarit_Flat", 3);
        PrintTimeRatio(rep, "GabaritG, 100k-element layer / flat array", "BM_GabaritG_Layer", "BM_GabaritG_Flat", 3);
        PrintTimeRatio(rep, "MinMaxPnt, 100k-element layer / flat array", "BM_MinMaxPnt_Layer", "BM_MinMaxPnt_Flat",
                       3);
        PrintTimeGoal(rep, "CopyObl of 100k lines", "BM_CopyObl_100k", 16.7, "ms");
        PrintTimeGoal(rep, "undo of adding 100k lines (one Get)", "BM_UndoAddition_100k", 16.7, "ms");
        PrintTimeGoal(rep, "FindPrmAll, four views, 100k lines", "BM_FindPrmAll_FourViews_100k", 4170, "us");
    });
}
