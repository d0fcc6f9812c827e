// Hot geometry paths against plain peers on the same data in the same run:
// - RayTriangleIntersect (nearest hit of many rays over a triangle soup, the
//   picking loop) against a textbook Moller-Trumbore test;
// - TFastList.Add of 10 million vectors against std::vector::push_back, from
//   empty (growth included) and into storage kept from the previous round.
// All benchmarks run on one thread, so rates are per core. The ratios
// ours/peer are printed at the end (>= 1 means ours is as fast or faster).

#include "geometry/Geometry3DQueries.h"
#include "geometry/VectorListsLib.h"

#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRays = 1000;
constexpr int kTriangles = 10000;   // kRays * kTriangles = 10 million pairs
constexpr int kVectors = 10'000'000;

struct Triangle
{
    TVector3d a, b, c;
};

struct Ray
{
    TVector3d origin, dir;
};

struct Scene
{
    std::vector<Triangle> triangles;
    std::vector<Ray> rays;
};

// Triangles of sizes 5..50 scattered in a 1000-unit cube, rays from outside
// aimed at points inside it: most pairs miss early, a few hit, as in picking.
const Scene &TheScene()
{
    static const Scene scene = [] {
        Scene s;
        std::mt19937_64 rng(12345);
        std::uniform_real_distribution<double> pos(0, 1000), off(-1, 1), size(5, 50);
        s.triangles.reserve(kTriangles);
        for (int i = 0; i < kTriangles; ++i) {
            const TVector3d p{pos(rng), pos(rng), pos(rng)};
            const double k = size(rng);
            s.triangles.push_back({p, p + TVector3d(off(rng), off(rng), off(rng)) * k,
                                   p + TVector3d(off(rng), off(rng), off(rng)) * k});
        }
        s.rays.reserve(kRays);
        for (int i = 0; i < kRays; ++i) {
            const TVector3d from{pos(rng), pos(rng), -500};
            const TVector3d to{pos(rng), pos(rng), pos(rng)};
            s.rays.push_back({from, (to - from).NormalizeVec()});
        }
        return s;
    }();
    return scene;
}

// The classic Moller-Trumbore test on plain arrays (one division, then
// products with the reciprocal).
inline bool ReferenceMT(const double orig[3], const double dir[3], const double v0[3], const double v1[3],
                        const double v2[3], double &t)
{
    constexpr double kEpsilon = 1e-3;
    const double e1[3] = {v1[0] - v0[0], v1[1] - v0[1], v1[2] - v0[2]};
    const double e2[3] = {v2[0] - v0[0], v2[1] - v0[1], v2[2] - v0[2]};
    const double p[3] = {dir[1] * e2[2] - dir[2] * e2[1], dir[2] * e2[0] - dir[0] * e2[2],
                         dir[0] * e2[1] - dir[1] * e2[0]};
    const double det = e1[0] * p[0] + e1[1] * p[1] + e1[2] * p[2];
    if (std::abs(det) < kEpsilon)
        return false;
    const double invDet = 1.0 / det;
    const double s[3] = {orig[0] - v0[0], orig[1] - v0[1], orig[2] - v0[2]};
    const double u = (s[0] * p[0] + s[1] * p[1] + s[2] * p[2]) * invDet;
    if (u < 0.0 || u > 1.0)
        return false;
    const double q[3] = {s[1] * e1[2] - s[2] * e1[1], s[2] * e1[0] - s[0] * e1[2], s[0] * e1[1] - s[1] * e1[0]};
    const double v = (dir[0] * q[0] + dir[1] * q[1] + dir[2] * q[2]) * invDet;
    if (v < 0.0 || u + v > 1.0)
        return false;
    t = (e2[0] * q[0] + e2[1] * q[1] + e2[2] * q[2]) * invDet;
    return t > 0.0;
}

void BM_RayTriangle_Ours(benchmark::State &state)
{
    const Scene &s = TheScene();
    int64_t hits = 0;
    for (auto _ : state) {
        for (const Ray &r : s.rays) {
            double t = GeomInfinity;
            for (const Triangle &tr : s.triangles)
                hits += RayTriangleIntersect(r.origin, r.dir, tr.a, tr.b, tr.c, t);
            benchmark::DoNotOptimize(t);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["tests/s/core"] =
        benchmark::Counter(double(state.iterations()) * kRays * kTriangles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RayTriangle_Ours)->Unit(benchmark::kMillisecond);

void BM_RayTriangle_ReferenceMT(benchmark::State &state)
{
    const Scene &s = TheScene();
    int64_t hits = 0;
    for (auto _ : state) {
        for (const Ray &r : s.rays) {
            double best = GeomInfinity;
            for (const Triangle &tr : s.triangles) {
                double t;
                if (ReferenceMT(r.origin.V, r.dir.V, tr.a.V, tr.b.V, tr.c.V, t) && t < best) {
                    best = t;
                    ++hits;
                }
            }
            benchmark::DoNotOptimize(best);
        }
    }
    benchmark::DoNotOptimize(hits);
    state.counters["tests/s/core"] =
        benchmark::Counter(double(state.iterations()) * kRays * kTriangles, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RayTriangle_ReferenceMT)->Unit(benchmark::kMillisecond);

void BM_VectorAdd_FastList(benchmark::State &state)
{
    for (auto _ : state) {
        TVectorList list;
        for (int i = 0; i < kVectors; ++i)
            list.Add(TVector3d(i, i + 1, i + 2));
        benchmark::DoNotOptimize(list.PFirst());
        benchmark::ClobberMemory();
    }
    state.counters["adds/s/core"] = benchmark::Counter(double(state.iterations()) * kVectors, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VectorAdd_FastList)->Unit(benchmark::kMillisecond);

void BM_VectorAdd_StdVector(benchmark::State &state)
{
    for (auto _ : state) {
        std::vector<TVector3d> list;
        for (int i = 0; i < kVectors; ++i)
            list.push_back(TVector3d(i, i + 1, i + 2));
        benchmark::DoNotOptimize(list.data());
        benchmark::ClobberMemory();
    }
    state.counters["adds/s/core"] = benchmark::Counter(double(state.iterations()) * kVectors, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VectorAdd_StdVector)->Unit(benchmark::kMillisecond);

// The same appends into storage kept from the previous round: the cost of
// Add itself, without allocation and page faults.
void BM_VectorAddReused_FastList(benchmark::State &state)
{
    TVectorList list;
    list.SetCount(kVectors);   // storage of the "previous round", touched once
    for (TVector3d &v : list)
        v = TVector3d(1, 1, 1);
    benchmark::DoNotOptimize(list.PFirst());
    benchmark::ClobberMemory();
    for (auto _ : state) {
        list.SetCount(0);
        for (int i = 0; i < kVectors; ++i)
            list.Add(TVector3d(i, i + 1, i + 2));
        benchmark::DoNotOptimize(list.PFirst());
        benchmark::ClobberMemory();
    }
    state.counters["adds/s/core"] = benchmark::Counter(double(state.iterations()) * kVectors, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VectorAddReused_FastList)->Unit(benchmark::kMillisecond);

void BM_VectorAddReused_StdVector(benchmark::State &state)
{
    std::vector<TVector3d> list(kVectors);
    for (auto _ : state) {
        list.clear();
        for (int i = 0; i < kVectors; ++i)
            list.push_back(TVector3d(i, i + 1, i + 2));
        benchmark::DoNotOptimize(list.data());
        benchmark::ClobberMemory();
    }
    state.counters["adds/s/core"] = benchmark::Counter(double(state.iterations()) * kVectors, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VectorAddReused_StdVector)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter &reporter) {
        PrintRatio(reporter, "RayTriangleIntersect vs Moller-Trumbore", "BM_RayTriangle_Ours",
                   "BM_RayTriangle_ReferenceMT", 1.0);
        PrintRatio(reporter, "TFastList.Add vs std::vector::push_back", "BM_VectorAdd_FastList",
                   "BM_VectorAdd_StdVector", 0.9);
        PrintRatio(reporter, "  the same into reused storage", "BM_VectorAddReused_FastList",
                   "BM_VectorAddReused_StdVector", 0.9);
    });
}
