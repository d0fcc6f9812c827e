// 4x4 matrix paths against Eigen's fixed-size Matrix4d on the same data in the
// same run:
// - MatrixMultiply of many matrix pairs (placement chains, the matrix stack);
// - VectorTransform of many points by one matrix (mesh and contour loops),
//   a point transform without perspective: the peers are Eigen's Affine3d
//   and the plain L·p + t with a 3x3 L, neither computing the unused w.
// Our matrices are row-major with row-vector points (p' = p·M) and
// MatrixMultiply(A, B) = B·A. Eigen's default column-major Matrix4d over the
// same 16 doubles is the transpose, so the equivalents are E_A * E_B and
// E_M * (x, y, z, 1): the natural Eigen forms, no transposes at run time.
// One thread; every result is checked against one computed in set-up. The
// same source is built with the project's flags (bench_matrix) and with
// -march=native (bench_matrix_native).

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
    Eigen::Affine3d affine;
    Eigen::Matrix3d linear;
    Eigen::Vector3d translation;
    // The results, in long double, that every side must give.
    std::vector<TMatrix4> products;
    std::vector<TVector3d> transformed;
};

bool Near(double a, double b)
{
    return std::abs(a - b) <= 1e-9 * (1 + std::abs(a));
}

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
        s.affine.matrix() = s.em;
        s.linear = s.em.topLeftCorner<3, 3>();
        s.translation = s.em.topRightCorner<3, 1>();
        for (int i = 0; i < kMatrices; ++i) {
            TMatrix4 r{};
            for (int row = 0; row < 4; ++row)
                for (int c = 0; c < 4; ++c) {
                    long double v = 0;
                    for (int k = 0; k < 4; ++k)
                        v += (long double)s.b[i].M[row][k] * s.a[i].M[k][c];
                    r.M[row][c] = double(v);
                }
            s.products.push_back(r);
        }
        for (const TVector3d &p : s.points) {
            TVector3d r;
            for (int c = 0; c < 3; ++c)
                r.V[c] = double((long double)p.x * s.m.M[0][c] + (long double)p.y * s.m.M[1][c] +
                                (long double)p.z * s.m.M[2][c] + s.m.M[3][c]);
            s.transformed.push_back(r);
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
    bool same = true;
    for (int i = 0; i < kMatrices; ++i)
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                same = same && Near(d.products[i].M[r][c], out[i].M[r][c]);
    BenchExpect(state, same, "a product differs");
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
    bool same = true;
    for (int i = 0; i < kMatrices; ++i)
        same = same && (ToEigen(d.products[i]) - out[i]).cwiseAbs().maxCoeff() <= 1e-9 * (1 + out[i].cwiseAbs().maxCoeff());
    BenchExpect(state, same, "a product differs");
    state.SetItemsProcessed(state.iterations() * kMatrices);
}
BENCHMARK(BM_MatrixMultiply_Eigen);

bool SameAsTransformed(const Data &d, int i, double x, double y, double z)
{
    const TVector3d &r = d.transformed[size_t(i)];
    return Near(r.x, x) && Near(r.y, y) && Near(r.z, z);
}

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
    bool same = true;
    for (int i = 0; i < kPoints; ++i)
        same = same && SameAsTransformed(d, i, out[i].x, out[i].y, out[i].z);
    BenchExpect(state, same, "a point differs");
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_VectorTransform_Ours);

// The peers: Eigen's affine transform, and L·p + t written out.
template <class F>
void EigenTransform(benchmark::State &state, F &&Transform)
{
    const Data &d = TheData();
    std::vector<Eigen::Vector3d> out(kPoints);
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i)
            out[i] = Transform(d, d.epoints[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    bool same = true;
    for (int i = 0; i < kPoints; ++i)
        same = same && SameAsTransformed(d, i, out[i].x(), out[i].y(), out[i].z());
    BenchExpect(state, same, "a point differs");
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_VectorTransform_EigenAffine(benchmark::State &state)
{
    EigenTransform(state, [](const Data &d, const Eigen::Vector3d &p) -> Eigen::Vector3d { return d.affine * p; });
}
BENCHMARK(BM_VectorTransform_EigenAffine);

void BM_VectorTransform_EigenLinear(benchmark::State &state)
{
    EigenTransform(state, [](const Data &d, const Eigen::Vector3d &p) -> Eigen::Vector3d {
        return d.linear * p + d.translation;
    });
}
BENCHMARK(BM_VectorTransform_EigenLinear);

} // namespace

int main(int argc, char **argv)
{
#ifdef TV_BENCH_NATIVE
    std::printf("built with -march=native\n");
#else
    std::printf("built with the project's flags\n");
#endif
    return RunWithRatios(argc, argv, [](const RatioReporter &reporter) {
        PrintRatio(reporter, "MatrixMultiply vs Eigen Matrix4d", "BM_MatrixMultiply_Ours", "BM_MatrixMultiply_Eigen",
                   1.0);
        PrintRatio(reporter, "VectorTransform vs Eigen Affine3d", "BM_VectorTransform_Ours",
                   "BM_VectorTransform_EigenAffine", 1.0);
        PrintRatio(reporter, "VectorTransform vs Eigen L*p+t", "BM_VectorTransform_Ours",
                   "BM_VectorTransform_EigenLinear", 1.0);
    });
}
