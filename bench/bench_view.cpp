// The view side of the kernel on a model of 1,000 bodies with 1,000 triangles
// each (a million in all) and 100 edges each (100,000 in all):
// - picking (Get3DObject with the point) at 64 window points against a loop
//   that culls each body by its box and runs the same ray-triangle test over
//   the triangles of the bodies left, with the same front-face rule; both
//   sides' hits are checked on every run against those of a loop over every
//   triangle made in set-up. The builds of both culls (our bodies' spheres,
//   the peer's boxes) are measured too;
// - FindBindingPoint per mouse move, as a fraction of one 60 Hz frame;
// - the camera matrices a mouse move asks for after the view turned.
#include "kernel3d/Kernel3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Meshes3D.h"

#include "BenchRatio.h"
#include "BenchRay.h"

#include <QCoreApplication>

#include <algorithm>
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

// The nearest front face along the ray at P over the triangles of the
// bodies Keep lets through.
template <class F>
THit NearestFrontFace(TScene &S, TPoint P, F &&Keep)
{
    TVector3d pos, dir;
    S.DS.GetRayFromPoint(P.X, P.Y, pos, dir);
    double t = (S.DS.Camera()->PerspAspect() + 1) * S.DS.Model()->SphereRad();
    TObject3D *hit = nullptr;
    TModel3D *m = S.DS.Model();
    for (int i = 0; i < m->Count(); ++i) {
        auto *b = static_cast<TSolidBody *>(m->GetObjectByIndex(i));
        if (!Keep(i, pos, dir, t))
            continue;
        for (int k = 0; k < b->TriListsCount(); ++k)
            for (const T3DTriangle &tri : *b->GetTriList(k))
                if (tri.Normal * dir < -GeomAccuracy &&
                    RayTriangleIntersect(pos, dir, tri.Vertex1, tri.Vertex2, tri.Vertex3, t))
                    hit = b;
    }
    return {hit, hit ? t : -1};
}

// The peer's cull: each body's box in model coordinates.
std::vector<TBenchBox> BuildBoxes(TScene &S)
{
    std::vector<TBenchBox> boxes;
    TModel3D *m = S.DS.Model();
    boxes.reserve(size_t(m->Count()));
    for (int i = 0; i < m->Count(); ++i) {
        auto *b = static_cast<TSolidBody *>(m->GetObjectByIndex(i));
        TBenchBox x;
        for (int k = 0; k < b->TriListsCount(); ++k)
            for (const T3DTriangle &tri : *b->GetTriList(k))
                for (const TVector3d *v : {&tri.Vertex1, &tri.Vertex2, &tri.Vertex3})
                    x.Add(*v);
        boxes.push_back(x);
    }
    return boxes;
}

THit BoxCulled(TScene &S, const std::vector<TBenchBox> &Boxes, TPoint P)
{
    return NearestFrontFace(S, P, [&](int i, const TVector3d &pos, const TVector3d &dir, double t) {
        return RayMeetsBox(Boxes[size_t(i)], pos, dir, t);
    });
}

// The hits at every cursor of a loop over every triangle, made once.
const std::vector<THit> &ExpectedHits()
{
    static const std::vector<THit> hits = [] {
        std::vector<THit> r;
        for (TPoint p : Scene().Cursors)
            r.push_back(NearestFrontFace(Scene(), p, [](int, const TVector3d &, const TVector3d &, double) {
                return true;
            }));
        return r;
    }();
    return hits;
}

bool SameHits(const std::vector<THit> &Hits)
{
    const std::vector<THit> &e = ExpectedHits();
    for (size_t i = 0; i < e.size(); ++i)
        if (Hits[i].Obj != e[i].Obj || std::abs(Hits[i].Dist - e[i].Dist) > 1e-9)
            return false;
    return true;
}

// Picks per iteration: a whole number of turns of the cursors over a run.
constexpr int kCursorsPerIteration = 8;

template <class F>
void PickRun(benchmark::State &state, F &&PickAt)
{
    TScene &s = Scene();
    ExpectedHits();
    std::vector<THit> hits(s.Cursors.size(), THit{nullptr, -2});
    size_t next = 0;
    for (auto _ : state)
        for (int k = 0; k < kCursorsPerIteration; ++k, next = (next + 1) % s.Cursors.size())
            benchmark::DoNotOptimize(hits[next] = PickAt(s, s.Cursors[next]));
    // Cursors not reached in a short run are picked once more, untimed.
    for (size_t i = 0; i < hits.size(); ++i)
        if (hits[i].Dist == -2)
            hits[i] = PickAt(s, s.Cursors[i]);
    BenchExpect(state, SameHits(hits), "a pick differs from the loop over every triangle");
    state.SetItemsProcessed(state.iterations() * kCursorsPerIteration);
}

void BM_Pick(benchmark::State &state)
{
    PickRun(state, [](TScene &s, TPoint p) { return Pick(s, p); });
}
BENCHMARK(BM_Pick)->Unit(benchmark::kMillisecond);

void BM_PickBoxCulled(benchmark::State &state)
{
    const std::vector<TBenchBox> boxes = BuildBoxes(Scene());
    PickRun(state, [&](TScene &s, TPoint p) { return BoxCulled(s, boxes, p); });
}
BENCHMARK(BM_PickBoxCulled)->Unit(benchmark::kMillisecond);

// The builds of the culls: our bodies' boxes and spheres anew (as after an
// edit of every body; on a scene of its own, so that the picking scene keeps
// the sizes its expected hits were found with), the peer's boxes.
void BM_PickBuild_Ours(benchmark::State &state)
{
    static TScene scene;
    TModel3D *m = scene.DS.Model();
    for (auto _ : state) {
        for (int i = 0; i < m->Count(); ++i)
            m->GetObjectByIndex(i)->SizeChanged();
        m->SizeChanged();
    }
}
BENCHMARK(BM_PickBuild_Ours)->Unit(benchmark::kMillisecond);

void BM_PickBuild_Boxes(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildBoxes(Scene()));
}
BENCHMARK(BM_PickBuild_Boxes)->Unit(benchmark::kMillisecond);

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
    const double start = c->AngleY();
    double a = 0;
    for (auto _ : state) {
        c->SetAngleY(a += 0.5);
        benchmark::DoNotOptimize(c->WindowTransformMatrix());
        benchmark::DoNotOptimize(c->InvWindowTransformMatrix());
        benchmark::DoNotOptimize(c->ViewDirection());
        benchmark::DoNotOptimize(c->ViewPosition());
    }
    // The view back as the picks' expected hits were found.
    c->SetAngleY(start);
}
BENCHMARK(BM_CameraMatricesPerMouseMove);
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintRatio(rep, "picking vs box-culled loop", "BM_Pick", "BM_PickBoxCulled", 1);
        PrintRatio(rep, "cull build: body spheres vs boxes", "BM_PickBuild_Ours", "BM_PickBuild_Boxes", 0);
        const double snap = rep.Time("BM_SnapPerMouseMove");
        if (snap > 0)
            std::printf("%-40s %.3f of a 16.7 ms frame (goal < 1) %s\n", "snapping over 100,000 edges",
                        snap / 16.7, snap < 16.7 ? "ok" : "ABOVE GOAL");
    });
}
