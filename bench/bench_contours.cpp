// Cutting element sets at their mutual crossings, the first step of offsets and
// boolean operations on contours:
// - two sets of 1,000 elements (lines, arcs and circles) scattered over a
//   1000 x 1000 field, each set cut against the other; elements per second
//   counts the elements of both sets;
// - the same with lines only, against Boost.Geometry's crossing points of two
//   multi-linestrings (a peer that only finds the points: it neither sorts
//   them along each element nor builds the pieces), when its headers exist;
// - the growth with the set size at a constant density of crossings: the
//   candidates of each element come from a grid of the other set's boxes, so
//   the time grows about linearly with the set size;
// - merging the overlapping elements of one list, which tries every pair
//   (quadratic).
// All benchmarks run on one thread.

#include "geometry/GeomAlgorithm2d.h"

#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#if __has_include(<boost/geometry.hpp>)
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/multi_linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#define TV_HAVE_BOOST_GEOMETRY 1
#endif

namespace {

constexpr int kSetSize = 1000;
constexpr double kField = 1000;

// Elements 10..80 units long: each one meets a few of the other set, as the
// pieces of offset contours do.
void FillSet(T2DElemList &List, int Count, bool LinesOnly, uint64_t Seed)
{
    // The field grows with the count, so the density of crossings stays.
    const double field = kField * std::sqrt(Count / double(kSetSize));
    std::mt19937_64 rng(Seed);
    std::uniform_real_distribution<double> pos(0, field), len(10, 80), ang(0, 2 * std::numbers::pi);
    for (int i = 0; i < Count; ++i) {
        const T2DPoint c{pos(rng), pos(rng)};
        const int kind = LinesOnly ? 0 : i % 3;
        if (kind == 0)
            List.AddLine(c, PolarPoint2D(c, len(rng), ang(rng)));
        else if (kind == 1) {
            const double r = len(rng) / 2;
            List.AddArc(PolarPoint2D(c, r, ang(rng)), PolarPoint2D(c, r, ang(rng)), c, i % 2 == 0);
        } else
            List.AddCircle(c, len(rng) / 4);
    }
}

struct TSets
{
    T2DElemList A, B;
};

const TSets &Sets(int Count, bool LinesOnly)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<TSets>> cache;
    std::unique_ptr<TSets> &s = cache[{Count, LinesOnly}];
    if (!s) {
        s = std::make_unique<TSets>();
        FillSet(s->A, Count, LinesOnly, 1);
        FillSet(s->B, Count, LinesOnly, 2);
    }
    return *s;
}

void RunSplit(benchmark::State &State, int Count, bool LinesOnly)
{
    const TSets &s = Sets(Count, LinesOnly);
    int64_t pieces = 0;
    for (auto _ : State) {
        T2DElemList dest;
        SplitElementsAtIntersections(s.A, s.B, dest);
        SplitElementsAtIntersections(s.B, s.A, dest);
        pieces = dest.Count();
        benchmark::DoNotOptimize(dest.Count());
    }
    State.SetItemsProcessed(State.iterations() * 2 * Count);
    State.counters["pieces"] = double(pieces);
}

void BM_Split_Mixed(benchmark::State &State)
{
    RunSplit(State, kSetSize, false);
}
BENCHMARK(BM_Split_Mixed)->Unit(benchmark::kMillisecond);

void BM_Split_Lines_Ours(benchmark::State &State)
{
    RunSplit(State, kSetSize, true);
}
BENCHMARK(BM_Split_Lines_Ours)->Unit(benchmark::kMillisecond);

// The set size n per set.
void BM_Split_Mixed_Scaling(benchmark::State &State)
{
    RunSplit(State, int(State.range(0)), false);
    State.SetComplexityN(State.range(0));
}
BENCHMARK(BM_Split_Mixed_Scaling)->RangeMultiplier(2)->Range(250, 16000)->Unit(benchmark::kMillisecond)->Complexity();

// Merging overlapping elements tries every pair of the list: quadratic. The
// mixed set has no overlaps, so every pair is tried once and nothing changes.
void BM_MergeOverlapping_Scaling(benchmark::State &State)
{
    const int n = int(State.range(0));
    const TSets &s = Sets(n, false);
    T2DElemList list;
    list.AddList(s.A, true);
    for (auto _ : State) {
        MergeOverlappingElements(list);
        benchmark::DoNotOptimize(list.Count());
    }
    State.SetItemsProcessed(State.iterations() * n);
    State.SetComplexityN(n);
}
BENCHMARK(BM_MergeOverlapping_Scaling)->RangeMultiplier(4)->Range(250, 4000)->Unit(benchmark::kMillisecond)->Complexity();

#ifdef TV_HAVE_BOOST_GEOMETRY
namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;
using BLines = bg::model::multi_linestring<BLine>;

BLines ToBoost(const T2DElemList &List)
{
    BLines r;
    for (const T2DElement *e : List) {
        const T2DLine &l = e->AsLine();
        r.push_back(BLine{{l.Pos1.x, l.Pos1.y}, {l.Pos2.x, l.Pos2.y}});
    }
    return r;
}

void BM_Split_Lines_BoostGeometry(benchmark::State &State)
{
    const TSets &s = Sets(kSetSize, true);
    const BLines a = ToBoost(s.A), b = ToBoost(s.B);
    size_t points = 0;
    for (auto _ : State) {
        std::vector<BPoint> out;
        bg::intersection(a, b, out);
        points = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    State.SetItemsProcessed(State.iterations() * 2 * kSetSize);
    State.counters["points"] = double(points);
}
BENCHMARK(BM_Split_Lines_BoostGeometry)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter &reporter) {
        PrintRatio(reporter, "Split lines vs Boost.Geometry crossings", "BM_Split_Lines_Ours",
                   "BM_Split_Lines_BoostGeometry", 1.0);
    });
}
