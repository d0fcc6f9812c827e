// The bounding box of a mesh (every vertex through a 4x4 matrix with the
// perspective division, then the component-wise minimum and maximum) against
// Eigen doing the same on the same points in its own layout (one 3xN block),
// in one pass as ours does: each column through the homogeneous transform,
// hnormalized, into the running minimum and maximum, with no temporaries.
// 1,000,000 triangles, one thread; every run's box is checked against one
// computed in set-up.
// The ratio ours/peer is printed at the end (>= 1 means ours is as fast).

#include "kernel3d/Designer3D.h"
#include "kernel3d/Meshes3D.h"

#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <Eigen/Dense>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <algorithm>
#include <random>

namespace {

constexpr int kTriangles = 1'000'000;

// A general placement with a perspective column, as a camera's matrix.
TMatrix4 BoxMatrix()
{
    TMatrix4 m = IdentityMatrix;
    const double a = 0.3;
    m.M[0][0] = std::cos(a);
    m.M[0][1] = std::sin(a);
    m.M[1][0] = -std::sin(a);
    m.M[1][1] = std::cos(a);
    m.M[3][0] = 10;
    m.M[3][1] = -20;
    m.M[3][2] = 5;
    m.M[2][3] = 0.0001;   // w grows with z and is never near 1, so
    m.M[3][3] = 2;        // every point is divided, as Eigen's hnormalized does
    return m;
}

struct TData
{
    TDesigner3D DS;
    T3DPtr<TTriMesh> Mesh = TObject3D::Create<TTriMesh>(&DS);
    Eigen::Matrix3Xd Points;
    TMatrix4 M = BoxMatrix();

    TData()
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> d(0, 1000);
        // Ten lists, as a body with ten materials.
        Points.resize(3, 3 * kTriangles);
        int k = 0;
        for (int l = 0; l < 10; ++l) {
            TTriangleList *list = Mesh->NewTriList(nullptr);
            list->SetCapacity(kTriangles / 10);
            for (int i = 0; i < kTriangles / 10; ++i) {
                T3DTriangle &t = list->Add();
                t.SetVertices(TVector3d(d(rng), d(rng), d(rng)), TVector3d(d(rng), d(rng), d(rng)),
                              TVector3d(d(rng), d(rng), d(rng)));
                for (const TVector3d *v : {&t.Vertex1, &t.Vertex2, &t.Vertex3})
                    Points.col(k++) << v->x, v->y, v->z;
            }
        }
    }
};

TData &Data()
{
    static TData d;
    return d;
}

// Row-vector convention: p' = p·M, so Eigen's column form uses M transposed.
Eigen::Matrix4d EigenMatrix(const TMatrix4 &M)
{
    Eigen::Matrix4d e;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            e(c, r) = M.M[r][c];
    return e;
}

// Eigen in one pass over the points, fixed-size temporaries only.
void EigenBox(const TData &D, const Eigen::Matrix4d &T, Eigen::Vector3d &Min, Eigen::Vector3d &Max)
{
    Min.setConstant(std::numeric_limits<double>::infinity());
    Max.setConstant(-std::numeric_limits<double>::infinity());
    for (Eigen::Index i = 0; i < D.Points.cols(); ++i) {
        const Eigen::Vector3d p = (T * D.Points.col(i).homogeneous()).hnormalized();
        Min = Min.cwiseMin(p);
        Max = Max.cwiseMax(p);
    }
}

// The box the mesh has, computed once in long double.
const std::pair<TVector3d, TVector3d> &ReferenceBox()
{
    static const std::pair<TVector3d, TVector3d> box = [] {
        const TData &d = Data();
        TVector3d lo{1e300, 1e300, 1e300}, hi{-1e300, -1e300, -1e300};
        for (Eigen::Index i = 0; i < d.Points.cols(); ++i) {
            long double h[4];
            for (int c = 0; c < 4; ++c)
                h[c] = (long double)d.Points(0, i) * d.M.M[0][c] + (long double)d.Points(1, i) * d.M.M[1][c] +
                       (long double)d.Points(2, i) * d.M.M[2][c] + d.M.M[3][c];
            for (int c = 0; c < 3; ++c) {
                const double v = double(h[c] / h[3]);
                lo.V[c] = std::min(lo.V[c], v);
                hi.V[c] = std::max(hi.V[c], v);
            }
        }
        return std::pair{lo, hi};
    }();
    return box;
}

bool SameBox(const double *Lo, const double *Hi)
{
    const auto &[lo, hi] = ReferenceBox();
    for (int k = 0; k < 3; ++k)
        if (std::abs(lo.V[k] - Lo[k]) > 1e-9 * (1 + std::abs(Lo[k])) ||
            std::abs(hi.V[k] - Hi[k]) > 1e-9 * (1 + std::abs(Hi[k])))
            return false;
    return true;
}

void BM_MeshBox_Ours(benchmark::State &state)
{
    TData &d = Data();
    ReferenceBox();
    TVector3d lo{}, hi{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.Mesh->CalculateGabarits(lo, hi, d.M));
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    BenchExpect(state, SameBox(lo.V, hi.V), "the box differs");
    state.SetItemsProcessed(state.iterations() * 3 * kTriangles);
}
BENCHMARK(BM_MeshBox_Ours)->Unit(benchmark::kMillisecond);

void BM_MeshBox_Eigen(benchmark::State &state)
{
    TData &d = Data();
    ReferenceBox();
    const Eigen::Matrix4d t = EigenMatrix(d.M);
    Eigen::Vector3d lo, hi;
    for (auto _ : state) {
        EigenBox(d, t, lo, hi);
        benchmark::DoNotOptimize(lo.data());
        benchmark::DoNotOptimize(hi.data());
    }
    BenchExpect(state, SameBox(lo.data(), hi.data()), "the box differs");
    state.SetItemsProcessed(state.iterations() * 3 * kTriangles);
}
BENCHMARK(BM_MeshBox_Eigen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter &reporter) {
        PrintRatio(reporter, "Mesh bounding box (1M triangles) vs Eigen", "BM_MeshBox_Ours", "BM_MeshBox_Eigen",
                   1.0);
    });
}
