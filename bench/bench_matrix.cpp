// 4x4 matrix paths against Eigen's fixed-size Matrix4d on the same data in the
// same run:
// - MatrixMultiply of many matrix pairs (placement chains, the matrix stack);
// - VectorTransform of many points by one matrix (mesh and contour loops).
// Our matrices are row-major with row-vector points (p' = p·M) and
// MatrixMultiply(A, B) = B·A. Eigen's default column-major Matrix4d over the
// same 16 doubles is the transpose, so the equivalents are E_A * E_B and
// E_M * (x, y, z, 1): the natural Eigen forms, no transposes at run time.
// One thread; the ratios ours/Eigen are printed at the end (>= 1 means ours
// is as fast or faster).

#include "geometry/Geometry3D.h"

#include <Eigen/Dense>
#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kMatrices = 1024;
constexpr int kPoints = 4096;

using EigenMatrices = std::vector<Eigen::Matrix4d, Eigen::aligned_allocator<Eigen::Matrix4d>>;

struct Data
{
    std::vector<TMatrix4> a, b;
    EigenMatrices ea, eb;
    std::vector<TVector3d> points;
    std::vector<Eigen::Vector3d> epoints;
    TMatrix4 m;
    Eigen::Matrix4d em;
};

Eigen::Matrix4d ToEigen(const TMatrix4 &m)
{
    // Column-major view of our row-major storage: the transpose.
    Eigen::Matrix4d e;
    std::memcpy(e.data(), &m, sizeof(m));
    return e;
}

TMatrix4 RandomPlacement(std::mt19937_64 &rng)
{
    std::uniform_real_distribution<double> u(-1, 1), t(-1000, 1000);
    const TMatrix4 r = MakeRotationMatrix({u(rng), u(rng), u(rng)}, 3 * u(rng));
    return MatrixMultiply(MakeTranslationMatrix(t(rng), t(rng), t(rng)),
                          MatrixMultiply(r, MakeScaleMatrix(1 + u(rng) * 0.5, 1, 1)));
}

const Data &TheData()
{
    static const Data d = [] {
        Data s;
        std::mt19937_64 rng(777);
        for (int i = 0; i < kMatrices; ++i) {
            s.a.push_back(RandomPlacement(rng));
            s.b.push_back(RandomPlacement(rng));
            s.ea.push_back(ToEigen(s.a.back()));
            s.eb.push_back(ToEigen(s.b.back()));
        }
        std::uniform_real_distribution<double> p(-500, 500);
        for (int i = 0; i < kPoints; ++i) {
            s.points.push_back({p(rng), p(rng), p(rng)});
            s.epoints.emplace_back(s.points.back().x, s.points.back().y, s.points.back().z);
        }
        s.m = RandomPlacement(rng);
        s.em = ToEigen(s.m);

        // Both sides must compute the same thing.
        const Eigen::Matrix4d prod = s.ea[0] * s.eb[0];
        const TMatrix4 ours = MatrixMultiply(s.a[0], s.b[0]);
        const TVector3d q = VectorTransform(s.points[0], s.m);
        const Eigen::Vector4d eq = s.em * s.epoints[0].homogeneous();
        if ((prod - ToEigen(ours)).cwiseAbs().maxCoeff() > 1e-9 || std::abs(eq.x() - q.x) > 1e-9 ||
            std::abs(eq.y() - q.y) > 1e-9 || std::abs(eq.z() - q.z) > 1e-9) {
            std::fprintf(stderr, "bench_matrix: ours and Eigen disagree\n");
            std::abort();
        }
        return s;
    }();
    return d;
}

void BM_MatrixMultiply_Ours(benchmark::State &state)
{
    const Data &d = TheData();
    std::vector<TMatrix4> out(kMatrices);
    for (auto _ : state) {
        for (int i = 0; i < kMatrices; ++i)
            out[i] = MatrixMultiply(d.a[i], d.b[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}
BENCHMARK(BM_MatrixMultiply_Ours);

void BM_MatrixMultiply_Eigen(benchmark::State &state)
{
    const Data &d = TheData();
    EigenMatrices out(kMatrices);
    for (auto _ : state) {
        for (int i = 0; i < kMatrices; ++i)
            out[i].noalias() = d.ea[i] * d.eb[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMatrices);
}
BENCHMARK(BM_MatrixMultiply_Eigen);

void BM_VectorTransform_Ours(benchmark::State &state)
{
    const Data &d = TheData();
    std::vector<TVector3d> out(kPoints);
    for (auto _ : state) {
        const TMatrix4 &m = d.m;
        for (int i = 0; i < kPoints; ++i)
            out[i] = VectorTransform(d.points[i], m);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_VectorTransform_Ours);

void BM_VectorTransform_Eigen(benchmark::State &state)
{
    const Data &d = TheData();
    std::vector<Eigen::Vector3d> out(kPoints);
    for (auto _ : state) {
        const Eigen::Matrix4d &m = d.em;
        for (int i = 0; i < kPoints; ++i)
            out[i] = (m * d.epoints[i].homogeneous()).head<3>();
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_VectorTransform_Eigen);

} // namespace

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter &reporter) {
        PrintRatio(reporter, "MatrixMultiply vs Eigen Matrix4d", "BM_MatrixMultiply_Ours", "BM_MatrixMultiply_Eigen",
                   1.0);
        PrintRatio(reporter, "VectorTransform vs Eigen Matrix4d", "BM_VectorTransform_Ours", "BM_VectorTransform_Eigen",
                   1.0);
    });
}
