// The bounding box of a mesh (every vertex through a 4x4 matrix with the
// perspective division, then the component-wise minimum and maximum) against
// Eigen doing the same on the same points in its own layout (one 3xN block,
// homogeneous transform, hnormalized, row-wise min and max). 1,000,000
// triangles, one thread; the results are checked equal before measuring.
// The ratio ours/peer is printed at the end (>= 1 means ours is as fast).

#include "kernel3d/Designer3D.h"
#include "kernel3d/Meshes3D.h"

#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <Eigen/Dense>

#include <cmath>
#include <cstdio>
#include <cstdlib>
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

// Eigen as its documentation has it, into storage allocated once (H, P).
void EigenBox(const TData &D, const Eigen::Matrix4d &T, Eigen::Matrix4Xd &H, Eigen::Matrix3Xd &P,
              Eigen::Vector3d &Min, Eigen::Vector3d &Max)
{
    H.noalias() = T * D.Points.colwise().homogeneous();
    P = H.colwise().hnormalized();
    Min = P.rowwise().minCoeff();
    Max = P.rowwise().maxCoeff();
}

void CheckEqual()
{
    TData &d = Data();
    TVector3d lo{}, hi{};
    d.Mesh->CalculateGabarits(lo, hi, d.M);
    Eigen::Vector3d emin, emax;
    Eigen::Matrix4Xd h(4, d.Points.cols());
    Eigen::Matrix3Xd p(3, d.Points.cols());
    EigenBox(d, EigenMatrix(d.M), h, p, emin, emax);
    for (int k = 0; k < 3; ++k)
        if (std::abs(lo.V[k] - emin(k)) > 1e-9 * (1 + std::abs(emin(k))) ||
            std::abs(hi.V[k] - emax(k)) > 1e-9 * (1 + std::abs(emax(k)))) {
            std::fprintf(stderr, "mesh box differs from Eigen's\n");
            std::abort();
        }
}

void BM_MeshBox_Ours(benchmark::State &state)
{
    TData &d = Data();
    CheckEqual();
    for (auto _ : state) {
        TVector3d lo{}, hi{};
        benchmark::DoNotOptimize(d.Mesh->CalculateGabarits(lo, hi, d.M));
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    state.SetItemsProcessed(state.iterations() * 3 * kTriangles);
}
BENCHMARK(BM_MeshBox_Ours)->Unit(benchmark::kMillisecond);

void BM_MeshBox_Eigen(benchmark::State &state)
{
    TData &d = Data();
    CheckEqual();
    const Eigen::Matrix4d t = EigenMatrix(d.M);
    Eigen::Matrix4Xd h(4, d.Points.cols());
    Eigen::Matrix3Xd p(3, d.Points.cols());
    for (auto _ : state) {
        Eigen::Vector3d lo, hi;
        EigenBox(d, t, h, p, lo, hi);
        benchmark::DoNotOptimize(lo.data());
        benchmark::DoNotOptimize(hi.data());
    }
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
