// Drilling a cabinet, one thread: ten carcass modules side by side (sides,
// top, bottom, four shelves, back and door: 100 panels), each with 100
// fittings of two holes (dowels at the shelf and carcass joints, shelf-pin
// pairs, hinges and back screws: 2,000 holes), all holes into all panels
// with a progress handler:
// - ours: THoleDrilling::DrillHoles;
// - peer: the same drilling steps with a box-culled cast: each panel's
//   triangles taken to world coordinates with their box once per run, every
//   cast tested against the box first and against the triangles only when
//   it meets it; reporting progress the same way.
// Both sides' holes (per panel, in order, compared within the drilling's
// tolerance) are checked on every run against those of a loop over every
// triangle made in set-up. Filling the drilling's lists (where ours takes
// its bodies' boxes) is timed on both sides; freeing the holes found is not.
// No hole is a through hole, so no run changes a depth for the next.

#include "furniture/DrillSteps.h"
#include "furniture/FastenersDrilling.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Triangles3D.h"
#include "platform/SysUtils.h"

#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "BenchRay.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr double Width = 600, Height = 720, Depth = 560, Thick = 16;
constexpr int Modules = 10;

// A panel W x H x Thick whose local X, Y and Z axes lie along the given
// world directions, its origin at At (module coordinates).
TFurnPanel *Panel(T3DObjectList *Owner, double W, double H, double T, const TVector3d &X, const TVector3d &Y,
                  const TVector3d &Z, const TVector3d &At)
{
    auto *p = TObject3D::CreateOwned<TFurnPanel>(Owner);
    p->MakeRectangleContour(W, H);
    p->SetThickness(T);
    TMatrix4 m = IdentityMatrix;
    for (int i = 0; i < 3; ++i) {
        m.M[0][i] = X[i];
        m.M[1][i] = Y[i];
        m.M[2][i] = Z[i];
        m.M[3][i] = At[i];
    }
    p->SetLocalMatrix(m);
    p->Build();
    return p;
}

void Fitting(T3DObjectList *Owner, const TVector3d &P1, const TVector3d &D1, double Depth1, THoleDrillMode Mode1,
             const TVector3d &P2, const TVector3d &D2, double Depth2, THoleDrillMode Mode2)
{
    auto *f = TObject3D::CreateOwned<TFastener>(Owner);
    const TVector3d p[2] = {P1, P2}, d[2] = {D1, D2};
    const double depth[2] = {Depth1, Depth2};
    const THoleDrillMode mode[2] = {Mode1, Mode2};
    for (int i = 0; i < 2; ++i) {
        THole *h = f->Holes().NewHole();
        h->Position = p[i];
        h->Direction = d[i];
        h->Radius = 4;
        h->Depth = depth[i];
        h->DrillMode = mode[i];
    }
}

struct TCabinet
{
    TDesigner3D DS;

    TCabinet()
    {
        RegisterFurnitureClasses();
        const TVector3d X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
        for (int m = 0; m < Modules; ++m) {
            auto *mod = TObject3D::CreateOwned<T3DObjectList>(DS.Model());
            mod->SetPosition(TVector3d(m * (Width + 20), 0, 0));
            // Sides: x 0..16 and 584..600; horizontal panels between them
            // from y = Level down by the thickness.
            Panel(mod, Depth, Height, Thick, Z, Y, -X, TVector3d(Thick, 0, 0));
            Panel(mod, Depth, Height, Thick, Z, Y, -X, TVector3d(Width, 0, 0));
            const double levels[] = {Height, Thick, 166, 306, 446, 586};
            for (double l : levels)
                Panel(mod, Width - 2 * Thick, Depth, Thick, X, Z, -Y, TVector3d(Thick, l, 0));
            Panel(mod, Width, Height, 4, X, Y, Z, TVector3d(0, 0, -4));             // back
            Panel(mod, Width - 4, Height - 4, 18, X, Y, Z, TVector3d(2, 2, Depth));  // door

            // Four dowels at each end of each horizontal panel: 96 holes.
            for (double l : levels)
                for (int k = 0; k < 4; ++k) {
                    const double y = l - Thick / 2, z = 40 + k * 160;
                    Fitting(mod, {Thick, y, z}, -X, 12, hdmBlind, {Thick, y, z}, X, 20, hdmBlind);
                    Fitting(mod, {Width - Thick, y, z}, X, 12, hdmBlind, {Width - Thick, y, z}, -X, 20, hdmBlind);
                }
            // Shelf-pin pairs on both sides: 64 holes.
            for (int j = 0; j < 16; ++j) {
                const double y = 103 + j * 38;
                Fitting(mod, {Thick, y, 37}, -X, 10, hdmBlind, {Thick, y, Depth - 37}, -X, 10, hdmBlind);
                Fitting(mod, {Width - Thick, y, 37}, X, 10, hdmBlind, {Width - Thick, y, Depth - 37}, X, 10,
                        hdmBlind);
            }
            // Hinges: a cup in the door, a screw in the side's front edge.
            for (double y : {100.0, Height - 100})
                Fitting(mod, {24, y, Depth}, Z, 12.5, hdmBlind, {Thick / 2, y, Depth}, -Z, 15, hdmBlind);
            // Back screws through the back into the sides' rear edges.
            for (int j = 0; j < 9; ++j) {
                const double y = 40 + j * 80;
                Fitting(mod, {Thick / 2, y, -4}, Z, 30, hdmAutomatic, {Width - Thick / 2, y, -4}, Z, 30,
                        hdmAutomatic);
            }
        }
    }
};

TCabinet &Cabinet()
{
    static TCabinet c;
    return c;
}

void Fill(THoleDrilling &D)
{
    D.AddBodies(Cabinet().DS.Model());
    D.AddFasteners(Cabinet().DS.Model());
}

int ProgressCalls = 0;
void Progress(int, bool &)
{
    ++ProgressCalls;
}

// The peer: every body's triangles in world coordinates with their box,
// every hole's casts against those of the bodies whose box they meet
// (against all of them without Cull: the reference).
struct TWorldTriangle
{
    TVector3d A, B, C, N;
};

void CastDrilling(THoleDrilling &D, bool Cull)
{
    int total = 0;
    for (int f = 0; f < D.Fasteners.Count(); ++f)
        total += D.Fasteners[f]->Fastener->Holes().Count();
    std::vector<TWorldTriangle> tris;
    for (int b = 0; b < D.Bodies.Count(); ++b) {
        TBodyDrillInfo *binfo = D.Bodies[b];
        const auto *mesh = static_cast<const TTriMesh *>(binfo->Body);
        const TMatrix4 m = mesh->GlobalMatrix();
        tris.clear();
        TBenchBox box;
        for (int l = 0; l < mesh->TriListsCount(); ++l)
            for (const T3DTriangle &t : *mesh->GetTriList(l)) {
                tris.push_back({VectorTransform(t.Vertex1, m), VectorTransform(t.Vertex2, m),
                                VectorTransform(t.Vertex3, m), VectorRotate(t.Normal, m)});
                box.Add(tris.back().A);
                box.Add(tris.back().B);
                box.Add(tris.back().C);
            }
        auto cast = [&](const TVector3d &Pos, const TVector3d &Dir, double MaxDist, bool BackFaces, double &T) {
            T = MaxDist;
            if (Cull && !RayMeetsBox(box, Pos, Dir, MaxDist))
                return false;
            bool hit = false;
            for (const TWorldTriangle &t : tris)
                if ((BackFaces || t.N * Dir < -GeomAccuracy) && RayTriangleIntersect(Pos, Dir, t.A, t.B, t.C, T))
                    hit = true;
            return hit;
        };
        int n = 0;
        for (int f = 0; f < D.Fasteners.Count(); ++f) {
            TFastenerDrillInfo *finfo = D.Fasteners[f];
            const TMatrix4 fm = finfo->Fastener->GlobalMatrix();
            const THoleList &holes = finfo->Fastener->Holes();
            for (int h = 0; h < holes.Count(); ++h) {
                THole *hole = holes[h];
                const TVector3d dir = VectorRotate(hole->Direction, fm);
                TDrillOutcome out;
                if (DrillHoleSteps(cast, VectorTransform(hole->Position, fm) - dir * DrillStep, dir, *hole, out)) {
                    auto r = std::make_unique<TDrilledHole>(binfo->Body, finfo->Fastener);
                    r->THole::Assign(*hole);
                    r->OldHole = hole;
                    r->Transform(fm);
                    r->Position = out.Entry;
                    r->Depth = out.Depth;
                    r->DrillMode = out.Mode;
                    if (out.ThroughDepth >= 0)
                        hole->Depth = out.ThroughDepth;
                    finfo->Holes.Add(r->MakeCopy());
                    binfo->Holes.Add(std::move(r));
                }
                if (++n % 100 == 0 && D.OnProgress) {
                    bool abort = false;
                    D.OnProgress(int(Round((double(n) / total + b) / D.Bodies.Count() * 100)), abort);
                    if (abort)
                        return;
                }
            }
        }
    }
}

// The holes a drilling finds, per body in order.
using THoles = std::vector<std::vector<std::unique_ptr<TDrilledHole>>>;

THoles Found(const THoleDrilling &D)
{
    THoles r(size_t(D.Bodies.Count()));
    for (int b = 0; b < D.Bodies.Count(); ++b)
        for (int i = 0; i < D.Bodies[b]->Holes.Count(); ++i)
            r[size_t(b)].push_back(D.Bodies[b]->Holes[i]->MakeCopy());
    return r;
}

// The holes of a cast over every triangle of every body, made once.
const THoles &ExpectedHoles()
{
    static const THoles holes = [] {
        THoleDrilling d;
        Fill(d);
        CastDrilling(d, false);
        return Found(d);
    }();
    return holes;
}

bool SameHoles(const THoleDrilling &D)
{
    const THoles &e = ExpectedHoles();
    if (size_t(D.Bodies.Count()) != e.size())
        return false;
    for (int b = 0; b < D.Bodies.Count(); ++b) {
        const TDrillHoleList &x = D.Bodies[b]->Holes;
        const auto &y = e[size_t(b)];
        if (size_t(x.Count()) != y.size())
            return false;
        for (int i = 0; i < x.Count(); ++i)
            if (!x[i]->CompareHole(*y[size_t(i)]) || x[i]->OldHole != y[size_t(i)]->OldHole)
                return false;
    }
    return true;
}

template <class TRun>
void Drill(benchmark::State &State, TRun &&Run)
{
    ExpectedHoles();
    bool same = true;
    for (auto _ : State) {
        auto d = std::make_unique<THoleDrilling>();
        Fill(*d);
        d->OnProgress = Progress;
        Run(*d);
        State.PauseTiming();
        same = same && SameHoles(*d);
        d.reset();
        State.ResumeTiming();
    }
    BenchExpect(State, same, "the holes differ from those of the loop over every triangle");
    int count = 0;
    for (const auto &b : ExpectedHoles())
        count += int(b.size());
    State.counters["drilled"] = count;
}

void BM_DrillHoles(benchmark::State &State)
{
    Drill(State, [](THoleDrilling &D) { D.DrillHoles(); });
}
BENCHMARK(BM_DrillHoles)->Unit(benchmark::kMillisecond);

void BM_DrillHoles_BoxCulled(benchmark::State &State)
{
    Drill(State, [](THoleDrilling &D) { CastDrilling(D, true); });
}
BENCHMARK(BM_DrillHoles_BoxCulled)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        PrintRatio(r, "drilling 100 panels x 2,000 holes, box-culled", "BM_DrillHoles", "BM_DrillHoles_BoxCulled", 1);
    });
}
