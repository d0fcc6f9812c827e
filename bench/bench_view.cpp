// The view side of the kernel on a model of 1,000 bodies with 1,000 triangles
// each (a million in all) and 100 edges each (100,000 in all):
// - picking (Get3DObject with the point) at 64 window points against a
//   brute-force loop of the same ray-triangle test over every triangle in
//   model coordinates, with the same front-face rule, results checked equal;
// - FindBindingPoint per mouse move, as a fraction of one 60 Hz frame;
// - the camera matrices a mouse move asks for after the view turned.
#include "kernel3d/Kernel3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Meshes3D.h"

#include "BenchRatio.h"

#include <QCoreApplication>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {
constexpr int kSide = 10;          // 10 x 10 x 10 bodies
constexpr int kSlices = 25;        // 25 x 20 quads = 1,000 triangles a body
constexpr int kStacks = 20;
constexpr int kEdgesPerBody = 100;
constexpr int kCursors = 8;        // 8 x 8 window points

struct TScene
{
    TDesigner3D DS;
    std::vector<TPoint> Cursors;

    TScene()
    {
        DS.SetWindowSize(800, 600);
        DS.SetAnimateTime(0);
        TModel3D *m = DS.Model();
        m->BeginUpdate();
        for (int i = 0; i < kSide * kSide * kSide; ++i) {
            const TVector3d c(40.0 * (i % kSide), 40.0 * (i / kSide % kSide), 40.0 * (i / (kSide * kSide)));
            auto *b = TObject3D::CreateOwned<TSolidBody>(m);
            AddSphere(b, c, 12);
        }
        m->EndUpdate();
        DS.Camera()->SetAngleX(20);
        DS.Camera()->SetAngleY(-30);
        DS.ViewAll(-1, false);
        for (int y = 0; y < kCursors; ++y)
            for (int x = 0; x < kCursors; ++x)
                Cursors.push_back(TPoint{100 + x * 600 / kCursors, 80 + y * 440 / kCursors});
    }

    // A sphere around C in model coordinates (the body keeps the default
    // placement, so the brute force sees the same numbers), its parallels
    // as line edges.
    static void AddSphere(TSolidBody *B, const TVector3d &C, double R)
    {
        TTriangleList *l = B->NewTriList(nullptr);
        l->SetCapacity(2 * kSlices * kStacks);
        auto at = [&](int i, int j) {
            const double th = M_PI * j / kStacks, ph = 2 * M_PI * i / kSlices;
            return C + TVector3d(std::sin(th) * std::cos(ph), std::cos(th), std::sin(th) * std::sin(ph)) * R;
        };
        for (int j = 0; j < kStacks; ++j)
            for (int i = 0; i < kSlices; ++i) {
                const TVector3d a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
                T3DTriangle &t1 = l->Add();
                t1.SetVertices(a, b, c);
                t1.CalcAllNormals();
                T3DTriangle &t2 = l->Add();
                t2.SetVertices(a, c, d);
                t2.CalcAllNormals();
                // Outward: the corners run the other way round near the poles.
                if (t1.Normal * (VectorMiddle(a, c) - C) < 0)
                    t1.SwapVertices(), t1.CalcAllNormals();
                if (t2.Normal * (VectorMiddle(a, c) - C) < 0)
                    t2.SwapVertices(), t2.CalcAllNormals();
            }
        T3DEdgeList *e = B->Edges();
        for (int k = 0; k < kEdgesPerBody; ++k)
            e->AddLine(at(k % kSlices, 1 + k / kSlices * 4), at(k % kSlices + 1, 1 + k / kSlices * 4));
        B->SizeChanged();
    }
};

TScene &Scene()
{
    static TScene scene;
    return scene;
}

struct THit
{
    TObject3D *Obj;
    double Dist;
};

THit Pick(TScene &S, TPoint P)
{
    const TRayInfo *r = S.DS.GetHitInfo(P.X, P.Y);
    return {r->Object3D(), r->Intersected() ? r->Distance() : -1};
}

// Every triangle of every body, nearest front face, same ray and length.
THit BruteForce(TScene &S, TPoint P)
{
    TVector3d pos, dir;
    S.DS.GetRayFromPoint(P.X, P.Y, pos, dir);
    double t = (S.DS.Camera()->PerspAspect() + 1) * S.DS.Model()->SphereRad();
    TObject3D *hit = nullptr;
    TModel3D *m = S.DS.Model();
    for (int i = 0; i < m->Count(); ++i) {
        auto *b = static_cast<TSolidBody *>(m->GetObjectByIndex(i));
        for (int k = 0; k < b->TriListsCount(); ++k)
            for (const T3DTriangle &tri : *b->GetTriList(k))
                if (tri.Normal * dir < -GeomAccuracy &&
                    RayTriangleIntersect(pos, dir, tri.Vertex1, tri.Vertex2, tri.Vertex3, t))
                    hit = b;
    }
    return {hit, hit ? t : -1};
}

// Picks per iteration: a whole number of turns of the cursors over a run.
constexpr int kCursorsPerIteration = 8;

void BM_Pick(benchmark::State &state)
{
    TScene &s = Scene();
    int hits = 0;
    for (TPoint p : s.Cursors) {
        const THit a = Pick(s, p), b = BruteForce(s, p);
        if (a.Obj != b.Obj || std::abs(a.Dist - b.Dist) > 1e-9) {
            state.SkipWithError("picking and the brute force disagree");
            return;
        }
        hits += a.Obj != nullptr;
    }
    size_t next = 0;
    for (auto _ : state)
        for (int k = 0; k < kCursorsPerIteration; ++k, next = (next + 1) % s.Cursors.size())
            benchmark::DoNotOptimize(Pick(s, s.Cursors[next]));
    state.counters["hits"] = hits;
    state.SetItemsProcessed(state.iterations() * kCursorsPerIteration);
}
BENCHMARK(BM_Pick)->Unit(benchmark::kMillisecond);

// The same cursors in the same turn, a few per iteration, so that the slow
// loop too is measured over several iterations.
void BM_PickBruteForce(benchmark::State &state)
{
    TScene &s = Scene();
    size_t next = 0;
    for (auto _ : state)
        for (int k = 0; k < kCursorsPerIteration; ++k, next = (next + 1) % s.Cursors.size())
            benchmark::DoNotOptimize(BruteForce(s, s.Cursors[next]));
    state.SetItemsProcessed(state.iterations() * kCursorsPerIteration);
}
BENCHMARK(BM_PickBruteForce)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One mouse move: the search over the whole model at one cursor point.
void BM_SnapPerMouseMove(benchmark::State &state)
{
    TScene &s = Scene();
    size_t i = 0;
    int found = 0;
    for (auto _ : state) {
        TVector3d pos;
        double dist = 10;
        TBindPointType type = bptEnd;
        found += s.DS.FindBindingPoint(s.Cursors[i++ % s.Cursors.size()], pos, {bptEnd, bptMiddle}, dist, type) != nullptr;
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SnapPerMouseMove)->Unit(benchmark::kMillisecond);

// A turned view, then what picking and snapping ask of the camera.
void BM_CameraMatricesPerMouseMove(benchmark::State &state)
{
    TScene &s = Scene();
    TCamera3D *c = s.DS.Camera();
    double a = 0;
    for (auto _ : state) {
        c->SetAngleY(a += 0.5);
        benchmark::DoNotOptimize(c->WindowTransformMatrix());
        benchmark::DoNotOptimize(c->InvWindowTransformMatrix());
        benchmark::DoNotOptimize(c->ViewDirection());
        benchmark::DoNotOptimize(c->ViewPosition());
    }
}
BENCHMARK(BM_CameraMatricesPerMouseMove);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintRatio(rep, "picking vs brute force", "BM_Pick", "BM_PickBruteForce/min_time:2.000", 20);
        const double snap = rep.Time("BM_SnapPerMouseMove");
        if (snap > 0)
            std::printf("%-40s %.3f of a 16.7 ms frame (goal < 1) %s\n", "snapping over 100,000 edges",
                        snap / 16.7, snap < 16.7 ? "ok" : "ABOVE GOAL");
    });
}
