// Contour chaining and point-in-contour tests of element lists:
// - OrderContours over 10,000 scrambled elements (1,250 rounded rectangles of
//   four lines and four arcs, shuffled, half of them reversed), against the
//   chaining rule applied literally through the list's public operations (a
//   scan from the head of the list at every step, quadratic in the count);
// - FindContour of one closed 10,000-element polygon given in scrambled order;
// - 1,000 IsPointInside tests against a closed 2,000-element contour (lines
//   and arcs, and lines only).
// Rates are elements per second ("items_per_second"): elements chained, or
// element crossings tested. One thread.

#include "geometry/Geometry2DElemList.h"

#include "BenchRatio.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr int kRoundRects = 1250;   // 8 elements each
constexpr int kPolygon = 10000;
constexpr int kContour = 2000;
constexpr int kPoints = 1000;

void Scramble(T2DElemList &L, uint64_t Seed)
{
    std::mt19937_64 rng(Seed);
    for (int i = L.Count() - 1; i > 0; --i)
        L.Exchange(i, int(rng() % uint64_t(i + 1)));
    for (T2DElement *e : L)
        if (rng() & 1)
            e->InvertDirection();
}

const T2DElemList &ScrambledRoundRects()
{
    static const std::unique_ptr<T2DElemList> list = [] {
        auto l = std::make_unique<T2DElemList>();
        for (int i = 0; i < kRoundRects; ++i) {
            const double x = (i % 50) * 30.0, y = (i / 50) * 20.0;
            l->AddRoundRect(x, y, x + 25, y + 15, 3);
        }
        Scramble(*l, 1);
        return l;
    }();
    return *list;
}

const T2DElemList &ScrambledPolygon()
{
    static const std::unique_ptr<T2DElemList> list = [] {
        auto l = std::make_unique<T2DElemList>();
        T2DPoint prev{1000, 0};
        for (int i = 1; i <= kPolygon; ++i) {
            const double a = 2 * std::numbers::pi * i / kPolygon;
            const T2DPoint p = i == kPolygon ? T2DPoint{1000, 0} : T2DPoint{1000 * std::cos(a), 1000 * std::sin(a)};
            l->AddLine(prev, p);
            prev = p;
        }
        Scramble(*l, 2);
        return l;
    }();
    return *list;
}

// A wavy closed outline of kContour elements around the origin; with Arcs,
// every fourth element is an arc bulging outward.
std::unique_ptr<T2DElemList> WavyContour(bool Arcs)
{
    auto l = std::make_unique<T2DElemList>();
    auto at = [](int i) {
        const double a = 2 * std::numbers::pi * (i % kContour) / kContour;
        const double r = 100 + 10 * std::sin(7 * a);
        return T2DPoint{r * std::cos(a), r * std::sin(a)};
    };
    for (int i = 0; i < kContour; ++i) {
        const T2DPoint p = at(i), q = at(i + 1);
        if (Arcs && i % 4 == 0) {
            T2DPoint mid = Middle2D(p, q);
            mid = mid * (1 + 0.0005 / mid.Length() * 100);
            if (l->AddArc3(p, mid, q))
                continue;
        }
        l->AddLine(p, q);
    }
    return l;
}

std::vector<T2DPoint> Probes()
{
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> c(-115, 115);
    std::vector<T2DPoint> pts(kPoints);
    for (T2DPoint &p : pts)
        p = {c(rng), c(rng)};
    return pts;
}

// The chaining rule through the list's public operations: at every step the
// list is scanned from its head for the first line or arc with an end at the
// current end point.
bool LiteralFindContour(T2DElemList &Src, T2DElemList &Dest)
{
    if (Src.Count() == 0)
        return false;
    auto ends = [](T2DElement *e, T2DPoint &a, T2DPoint &b) {
        if (e->IsLine()) {
            a = e->AsLine().Pos1;
            b = e->AsLine().Pos2;
        } else {
            a = e->AsArc().Pos1;
            b = e->AsArc().Pos2;
        }
    };
    auto find = [&](const T2DPoint &p, bool &rev) {
        for (int i = 0; i < Src.Count(); ++i) {
            T2DElement *e = Src.Objects(i);
            if (!e->IsLine() && !e->IsArc())
                continue;
            T2DPoint a, b;
            ends(e, a, b);
            if (IsEqualPoints2D(a, p)) {
                rev = false;
                return i;
            }
            if (IsEqualPoints2D(b, p)) {
                rev = true;
                return i;
            }
        }
        return -1;
    };
    T2DElement *first = Src.Extract(0);
    Dest.Add(first);
    T2DPoint start, end;
    ends(first, start, end);
    bool rev = false;
    for (int i; (i = find(end, rev)) >= 0;) {
        T2DElement *e = Src.Extract(i);
        if (rev)
            e->InvertDirection();
        Dest.Add(e);
        T2DPoint a;
        ends(e, a, end);
    }
    if (!IsEqualPoints2D(start, end))
        for (int i; (i = find(start, rev)) >= 0;) {
            T2DElement *e = Src.Extract(i);
            if (!rev)
                e->InvertDirection();
            Dest.Insert(0, e);
            T2DPoint b;
            ends(e, start, b);
        }
    return true;
}

void BM_OrderContours_10k(benchmark::State &state)
{
    const T2DElemList &proto = ScrambledRoundRects();
    for (auto _ : state) {
        state.PauseTiming();
        T2DElemList work;
        work.AddList(proto, true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(work.OrderContours(true));
        state.PauseTiming();
        work.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * proto.Count());
}
BENCHMARK(BM_OrderContours_10k)->Unit(benchmark::kMillisecond);

void BM_OrderContours_10k_LiteralScan(benchmark::State &state)
{
    const T2DElemList &proto = ScrambledRoundRects();
    for (auto _ : state) {
        state.PauseTiming();
        T2DElemList work;
        work.AddList(proto, true);
        state.ResumeTiming();
        T2DElemList chains;
        while (LiteralFindContour(work, chains)) {
        }
        benchmark::DoNotOptimize(chains.Count());
        state.PauseTiming();
        chains.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * proto.Count());
}
BENCHMARK(BM_OrderContours_10k_LiteralScan)->Unit(benchmark::kMillisecond);

// What a caller that takes the contours one by one pays: every call looks at
// the whole remaining list, so the loop is O(n * contours).
void BM_FindContourLoop_10k(benchmark::State &state)
{
    const T2DElemList &proto = ScrambledRoundRects();
    for (auto _ : state) {
        state.PauseTiming();
        T2DElemList work, dest;
        work.AddList(proto, true);
        state.ResumeTiming();
        while (work.Count() > 0)
            work.FindContour(dest, true);
        benchmark::DoNotOptimize(dest.Count());
        state.PauseTiming();
        dest.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * proto.Count());
}
BENCHMARK(BM_FindContourLoop_10k)->Unit(benchmark::kMillisecond);

void BM_FindContour_OnePolygon10k(benchmark::State &state)
{
    const T2DElemList &proto = ScrambledPolygon();
    for (auto _ : state) {
        state.PauseTiming();
        T2DElemList work, dest;
        work.AddList(proto, true);
        state.ResumeTiming();
        benchmark::DoNotOptimize(work.FindContour(dest, true));
        state.PauseTiming();
        dest.Clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * proto.Count());
}
BENCHMARK(BM_FindContour_OnePolygon10k)->Unit(benchmark::kMillisecond);

void PointInside(benchmark::State &state, bool Arcs)
{
    const auto contour = WavyContour(Arcs);
    const std::vector<T2DPoint> pts = Probes();
    int inside = 0;
    for (auto _ : state) {
        for (const T2DPoint &p : pts)
            inside += contour->IsPointInside(p) ? 1 : 0;
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(pts.size()) * contour->Count());
    state.counters["inside"] = double(inside) / double(state.iterations());
}

void BM_IsPointInside_1000x2000_LinesAndArcs(benchmark::State &state) { PointInside(state, true); }
BENCHMARK(BM_IsPointInside_1000x2000_LinesAndArcs)->Unit(benchmark::kMicrosecond);

void BM_IsPointInside_1000x2000_Lines(benchmark::State &state) { PointInside(state, false); }
BENCHMARK(BM_IsPointInside_1000x2000_Lines)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter &) {});
}
