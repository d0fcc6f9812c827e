// Cutting element sets at their mutual crossings, the first step of offsets and
// boolean operations on contours:
// - two sets of 1,000 elements (lines, arcs and circles) scattered over a
//   1000 x 1000 field, each set cut against the other; elements per second
//   counts the elements of both sets;
// - the same with lines only, against the same job done with Boost.Geometry
//   when its headers exist: an R-tree of each set's segment boxes, each
//   segment tested against the segments whose boxes meet its own, its
//   crossings sorted along it and the pieces made; both sides' pieces are
//   counted on every run against a test of every pair made in set-up;
// - the growth with the set size at a constant density of crossings: the
//   candidates of each element come from a grid of the other set's boxes, so
//   the time grows about linearly with the set size;
// - merging the overlapping elements of one list, which tries every pair
//   (quadratic);
// - chaining pieces into contours (OrderContours), shuffled and in the runs
//   a boolean's result comes in.
// All benchmarks run on one thread.

#include "geometry/GeomAlgorithm2d.h"

#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#if __has_include(<boost/geometry.hpp>)
#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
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

// The pieces of set A cut at its crossings with set B and of B cut at A's,
// by testing every pair: the count both sides must give, made once.
struct TSegment
{
    T2DPoint P, Q;
};

std::vector<TSegment> Segments(const T2DElemList &List)
{
    std::vector<TSegment> r;
    for (const T2DElement *e : List)
        r.push_back({e->AsLine().Pos1, e->AsLine().Pos2});
    return r;
}

// Where along S (0..1) it crosses T, or -1.
double Crossing(const TSegment &S, const TSegment &T)
{
    const T2DPoint r = S.Q - S.P, q = T.Q - T.P, d = T.P - S.P;
    const double den = Cross2D(r, q);
    if (den == 0)
        return -1;
    const double t = Cross2D(d, q) / den, u = Cross2D(d, r) / den;
    return t > 0 && t < 1 && u >= 0 && u <= 1 ? t : -1;
}

int64_t ExpectedLinePieces()
{
    static const int64_t pieces = [] {
        const TSets &s = Sets(kSetSize, true);
        const std::vector<TSegment> a = Segments(s.A), b = Segments(s.B);
        int64_t n = 0;
        for (const auto &[x, y] : {std::pair{&a, &b}, std::pair{&b, &a}})
            for (const TSegment &sx : *x) {
                ++n;
                for (const TSegment &sy : *y)
                    n += Crossing(sx, sy) >= 0;
            }
        return n;
    }();
    return pieces;
}

void BM_Split_Lines_Ours(benchmark::State &State)
{
    ExpectedLinePieces();
    RunSplit(State, kSetSize, true);
    BenchExpect(State, State.counters["pieces"] == double(ExpectedLinePieces()), "the pieces differ");
}
BENCHMARK(BM_Split_Lines_Ours)->Unit(benchmark::kMillisecond);

// Chaining pieces into contours (OrderContours), on rings of 6 to 40 lines
// and arcs on a grid of 0.01: either every piece shuffled and half of them
// reversed, or as a boolean's result lists them, each ring cut in two runs,
// the first runs of all rings in ring order, then the second runs of all
// rings in the reverse order, so that the chaining finds each second run far
// down the list. Every run chains a fresh copy;
// the copying is not timed.
const T2DElemList &ChainProto(int Count, bool Runs)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<T2DElemList>> cache;
    std::unique_ptr<T2DElemList> &list = cache[{Count, Runs}];
    if (list)
        return *list;
    list = std::make_unique<T2DElemList>();
    std::mt19937_64 rng(7);
    std::vector<std::vector<std::unique_ptr<T2DElement>>> first, second;
    const double field = 20 * std::sqrt(double(Count));
    for (int made = 0; made < Count;) {
        const int n = std::min(6 + int(rng() % 35), std::max(2, Count - made));
        const double cx = std::round(double(rng() % 100000) / 100000 * field * 100) / 100;
        const double cy = std::round(double(rng() % 100000) / 100000 * field * 100) / 100;
        const double r = 2 + double(rng() % 800) / 100;
        std::vector<T2DPoint> pts;
        for (int k = 0; k < n; ++k) {
            const double a = 2 * std::numbers::pi * k / n;
            pts.push_back({std::round((cx + r * std::cos(a)) * 100) / 100, std::round((cy + r * std::sin(a)) * 100) / 100});
        }
        const int cut = 1 + int(rng() % unsigned(n - 1));
        first.emplace_back();
        second.emplace_back();
        for (int k = 0; k < n; ++k) {
            const T2DPoint p = pts[size_t(k)], q = pts[size_t((k + 1) % n)];
            std::unique_ptr<T2DElement> e;
            if (k % 4 == 1)
                e = std::make_unique<T2DArc>(p, q, T2DPoint{cx, cy}, true);
            else
                e = std::make_unique<T2DLine>(p, q);
            (k < cut ? first : second).back().push_back(std::move(e));
        }
        made += n;
    }
    std::vector<std::unique_ptr<T2DElement>> all;
    for (auto &run : first)
        for (auto &e : run)
            all.push_back(std::move(e));
    if (Runs) {
        for (size_t r = second.size(); r-- > 0;)
            for (auto &e : second[r])
                all.push_back(std::move(e));
    } else {
        for (auto &run : second)
            for (auto &e : run)
                all.push_back(std::move(e));
        std::shuffle(all.begin(), all.end(), rng);
        for (size_t k = 0; k < all.size(); k += 2)
            all[k]->InvertDirection();
    }
    for (auto &e : all)
        list->Add(std::move(e));
    return *list;
}

void RunOrderContours(benchmark::State &State, bool Runs)
{
    const T2DElemList &proto = ChainProto(int(State.range(0)), Runs);
    bool all = false;
    for (auto _ : State) {
        State.PauseTiming();
        T2DElemList work;
        work.AddList(proto, true);
        State.ResumeTiming();
        all = work.OrderContours(true);
        benchmark::DoNotOptimize(all);
        State.PauseTiming();
        work.Clear();
        State.ResumeTiming();
    }
    BenchExpect(State, all, "a ring did not close");
    State.SetItemsProcessed(State.iterations() * proto.Count());
}

void BM_OrderContours_Shuffled(benchmark::State &State)
{
    RunOrderContours(State, false);
}
BENCHMARK(BM_OrderContours_Shuffled)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OrderContours_Runs(benchmark::State &State)
{
    RunOrderContours(State, true);
}
BENCHMARK(BM_OrderContours_Runs)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);


#ifdef TV_HAVE_BOOST_GEOMETRY
namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using BPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using BBox = bg::model::box<BPoint>;
using BTree = bgi::rtree<std::pair<BBox, size_t>, bgi::quadratic<16>>;

BTree MakeTree(const std::vector<TSegment> &Segs)
{
    std::vector<std::pair<BBox, size_t>> boxes;
    for (size_t i = 0; i < Segs.size(); ++i) {
        const TSegment &s = Segs[i];
        boxes.emplace_back(BBox{{std::min(s.P.x, s.Q.x), std::min(s.P.y, s.Q.y)},
                                {std::max(s.P.x, s.Q.x), std::max(s.P.y, s.Q.y)}},
                           i);
    }
    return BTree(boxes.begin(), boxes.end());   // packed
}

// Each segment of Cut split at its crossings with those of By, appended to
// Pieces; the R-tree of By's boxes is built here, as ours builds its grid.
void SplitWithTree(const std::vector<TSegment> &Cut, const std::vector<TSegment> &By, std::vector<TSegment> &Pieces)
{
    const BTree tree = MakeTree(By);
    std::vector<std::pair<BBox, size_t>> found;
    std::vector<double> ts;
    for (const TSegment &s : Cut) {
        found.clear();
        ts.clear();
        const BBox box{{std::min(s.P.x, s.Q.x), std::min(s.P.y, s.Q.y)}, {std::max(s.P.x, s.Q.x), std::max(s.P.y, s.Q.y)}};
        tree.query(bgi::intersects(box), std::back_inserter(found));
        for (const auto &[b, j] : found)
            if (const double t = Crossing(s, By[j]); t >= 0)
                ts.push_back(t);
        std::sort(ts.begin(), ts.end());
        T2DPoint from = s.P;
        for (const double t : ts) {
            const T2DPoint to = s.P + (s.Q - s.P) * t;
            Pieces.push_back({from, to});
            from = to;
        }
        Pieces.push_back({from, s.Q});
    }
}

void BM_Split_Lines_BoostGeometry(benchmark::State &State)
{
    const TSets &s = Sets(kSetSize, true);
    const std::vector<TSegment> a = Segments(s.A), b = Segments(s.B);
    ExpectedLinePieces();
    std::vector<TSegment> pieces;
    for (auto _ : State) {
        pieces.clear();
        SplitWithTree(a, b, pieces);
        SplitWithTree(b, a, pieces);
        benchmark::DoNotOptimize(pieces.data());
    }
    BenchExpect(State, int64_t(pieces.size()) == ExpectedLinePieces(), "the pieces differ");
    State.SetItemsProcessed(State.iterations() * 2 * kSetSize);
    State.counters["pieces"] = double(pieces.size());
}
BENCHMARK(BM_Split_Lines_BoostGeometry)->Unit(benchmark::kMillisecond);
#endif

} // namespace

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter &reporter) {
        PrintRatio(reporter, "Split lines vs Boost.Geometry R-tree + pairs", "BM_Split_Lines_Ours",
                   "BM_Split_Lines_BoostGeometry", 1.0);
    });
}
