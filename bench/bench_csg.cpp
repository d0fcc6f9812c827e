// Mesh booleans and inside tests against CGAL on the same meshes, one thread:
// - a 600 x 400 x 16 panel minus 10, 100 and 1,000 grooves and holes (our
//   subtraction against corefine_and_compute_difference on a Surface_mesh
//   with the exact-predicates kernel); the result volumes are checked equal
//   to 1e-6 relative before measuring;
// - pairwise interpenetration of the panels of a cabinet (our
//   IsBodiesIntersect with a depth of 0.1, a yes or no, against CGAL's
//   do_intersect, a yes or no too, with the depth checked on the boxes of
//   the pairs that meet); every run's answers are checked against the
//   overlaps of the panels' boxes;
// - IsPointInside on meshes of 10,000 and 100,000 triangles, tree build
//   included, against Side_of_triangle_mesh (which builds its AABB tree);
//   every run's answers are checked against the box the mesh fills;
// - the extrusion of a contour of 1,000 arcs with 6 clip planes, and the
//   boundary of a 100,000-triangle mesh (ours only: CGAL does neither), warm
//   and repeated.
// The ratios ours/peer are printed at the end (>= goal means fast enough),
// with the subtraction's cost per cutter and its growth from 100 to 1,000
// cutters, and the first calls in a fresh process (cold) of the panel minus
// 100 cutters and the cabinet pairs beside their warm medians.

#include "geometry/Geometry2DElemList.h"
#include "kernel3d/BoundaryDetection.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"

#include <benchmark/benchmark.h>

#include "BenchRatio.h"
#include "CGALMeshes.h"
#include "../tests/kernel3d/MeshChecks.h"

#ifdef TV_HAVE_CGAL
#include <CGAL/Polygon_mesh_processing/bbox.h>
#include <CGAL/Polygon_mesh_processing/corefinement.h>
#include <CGAL/Polygon_mesh_processing/intersection.h>
#include <CGAL/Polygon_mesh_processing/measure.h>
#include <CGAL/Side_of_triangle_mesh.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

namespace {

// --- our meshes ----------------------------------------------------------------

using meshcheck::AddGridBox;

std::vector<T3DTriangle> Triangles(const TTriMesh &M)
{
    return meshcheck::WorldTriangles({&M});
}

double Volume(const std::vector<T3DTriangle> &Tris)
{
    return meshcheck::Volume(Tris);
}

// The panel and its cutters: grooves (boxes 8 wide, 6 deep, along x) and
// blind holes (extruded circles of radius 4, 6 deep), apart from each other
// and from the panel's edges.
struct TPanelCase
{
    TDesigner3D DS;
    T3DPtr<TSolidBody> Panel;
    std::vector<T3DPtr<TSolidBody>> Cutters;
    // The panel's volume less what the cutters take of it: 6 of their 7
    // in depth, wholly inside it across.
    double ExpectedVolume = 600.0 * 400 * 16;

    explicit TPanelCase(int Count)
    {
        Panel = TObject3D::Create<TSolidBody>(&DS);
        AddGridBox(Panel.get(), {0, 0, 0}, {600, 400, 16}, 1);
        const int cols = Count <= 10 ? 2 : Count <= 100 ? 10 : 25, rows = (Count + cols - 1) / cols;
        for (int k = 0; k < Count; ++k) {
            const int r = k / cols, c = k % cols;
            const double x0 = 20 + c * (560.0 / cols), y0 = 20 + r * (360.0 / rows);
            if (k % 2 == 0) {
                auto b = TObject3D::Create<TSolidBody>(&DS);
                AddGridBox(b.get(), {x0, y0, 10}, {x0 + 560.0 / cols - 15, y0 + 8, 17}, 1);
                Cutters.push_back(std::move(b));
            } else {
                auto e = TObject3D::Create<TExtrusionBody>(&DS);
                e->Contour().AddCircle(x0 + 10, y0 + 4, 4);
                e->SetThickness(7);
                e->SetPosition({0, 0, 10});
                e->Build();
                Cutters.push_back(T3DPtr<TSolidBody>(e.release()));
            }
            ExpectedVolume -= Volume(Triangles(*Cutters.back())) * 6 / 7;
        }
    }

    // A fresh copy of the panel for each subtraction.
    T3DPtr<TSolidBody> FreshPanel() const
    {
        auto p = TObject3D::Create<TSolidBody>(const_cast<TDesigner3D *>(&DS));
        p->AssignTriangles(Panel.get(), false);
        return p;
    }

    // Our subtraction: the panel's remains with the cutters' walls.
    double Subtract(bool MeasureVolume) const
    {
        auto p = FreshPanel();
        std::vector<T3DPtr<TSolidBody>> cut;
        TCSGOperator op;
        op.Operand1().AddObject(p.get());
        for (const auto &c : Cutters) {
            auto x = TObject3D::Create<TSolidBody>(const_cast<TDesigner3D *>(&DS));
            x->AssignTriangles(c.get(), true);
            op.Operand2().AddObject(x.get());
            cut.push_back(std::move(x));
        }
        op.Apply();
        if (!MeasureVolume)
            return 0;
        double v = Volume(Triangles(*p));
        for (const auto &c : cut)
            v += Volume(Triangles(*c));
        return v;
    }
};

#ifdef TV_HAVE_CGAL
using cgalpeer::AddToMesh;
using cgalpeer::K;
using cgalpeer::Mesh;
using cgalpeer::ToMesh;
namespace PMP = CGAL::Polygon_mesh_processing;

struct TCGALPanel
{
    Mesh Panel, Cutters;
    explicit TCGALPanel(const TPanelCase &C)
    {
        Panel = ToMesh(*C.Panel);
        for (const auto &c : C.Cutters)
            AddToMesh(Cutters, Triangles(*c));
    }
    double Subtract(bool MeasureVolume) const
    {
        Mesh a = Panel, b = Cutters, out;
        if (!PMP::corefine_and_compute_difference(a, b, out))
            std::abort();
        return MeasureVolume ? CGAL::to_double(PMP::volume(out)) : 0;
    }
};
#endif

TPanelCase &Panels(int Count)
{
    static std::map<int, std::unique_ptr<TPanelCase>> cases;
    auto &c = cases[Count];
    if (!c)
        c = std::make_unique<TPanelCase>(Count);
    return *c;
}

bool SameVolume(double V, int Count)
{
    const double e = Panels(Count).ExpectedVolume;
    return std::abs(V - e) <= 1e-6 * e;
}

void BM_PanelMinus_Ours(benchmark::State &state)
{
    const int n = int(state.range(0));
    const TPanelCase &c = Panels(n);
    // Warmed first like the other long ones (the first call in a fresh
    // process is printed apart, cold).
    WarmUp([&] { c.Subtract(false); });
    for (auto _ : state)
        benchmark::DoNotOptimize(c.Subtract(false));
    BenchExpect(state, SameVolume(c.Subtract(true), n), "the volume differs");
    state.SetItemsProcessed(state.iterations() * n);
}
// A second a repetition (some ten calls of 1,000 cutters, a hundred of 100):
// the growth per cutter pairs repetitions run at different moments of a
// shared machine, and at 0.2 s two to four calls of 1,000 cutters let a
// burst of load elsewhere decide a repetition.
BENCHMARK(BM_PanelMinus_Ours)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->MinTime(1);

#ifdef TV_HAVE_CGAL
void BM_PanelMinus_CGAL(benchmark::State &state)
{
    const int n = int(state.range(0));
    const TCGALPanel c(Panels(n));
    for (auto _ : state)
        benchmark::DoNotOptimize(c.Subtract(false));
    BenchExpect(state, SameVolume(c.Subtract(true), n), "the volume differs");
}
BENCHMARK(BM_PanelMinus_CGAL)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
#endif

// --- cabinet panels, pairwise -------------------------------------------------------

struct TCabinet
{
    TDesigner3D DS;
    std::vector<T3DPtr<TSolidBody>> Panels;
    // The answers: the panels are boxes, so two go into each other deeper
    // than 0.1 when their boxes overlap by more than that along every axis.
    std::vector<char> Expected;
    TCabinet()
    {
        // Sides, bottom and top between them, a back in a groove-free rebate
        // overlapping the sides by 2 mm, and a shelf resting 0.05 mm into a
        // side: touching pairs, shallow and real overlaps.
        const std::pair<TVector3d, TVector3d> boxes[] = {
            {{0, 0, 0}, {16, 560, 720}},        {{584, 0, 0}, {600, 560, 720}},  {{16, 0, 0}, {584, 560, 16}},
            {{16, 0, 704}, {584, 560, 720}},    {{14, 556, 0}, {586, 560, 720}}, {{15.95, 0, 350}, {584, 540, 366}},
            {{100, 100, 100}, {200, 200, 116}},
        };
        for (const auto &[a, b] : boxes) {
            auto p = TObject3D::Create<TSolidBody>(&DS);
            AddGridBox(p.get(), a, b, 2);
            Panels.push_back(std::move(p));
        }
        for (size_t i = 0; i < std::size(boxes); ++i)
            for (size_t j = i + 1; j < std::size(boxes); ++j) {
                bool deep = true;
                for (int k = 0; k < 3; ++k)
                    deep = deep && std::min(boxes[i].second.V[k], boxes[j].second.V[k]) -
                                           std::max(boxes[i].first.V[k], boxes[j].first.V[k]) > 0.1;
                Expected.push_back(deep);
            }
    }
};

TCabinet &Cabinet()
{
    static TCabinet c;
    return c;
}

std::vector<char> OursPairs()
{
    TCabinet &c = Cabinet();
    std::vector<char> r;
    for (size_t i = 0; i < c.Panels.size(); ++i)
        for (size_t j = i + 1; j < c.Panels.size(); ++j)
            r.push_back(TCSGOperator::IsBodiesIntersect(c.Panels[i].get(), c.Panels[j].get(), 0.1));
    return r;
}

#ifdef TV_HAVE_CGAL
struct TCGALCabinet
{
    std::vector<Mesh> Panels;
    TCGALCabinet()
    {
        for (const auto &p : Cabinet().Panels)
            Panels.push_back(ToMesh(*p));
    }
    // CGAL's yes or no (surfaces meeting, or one mesh inside the other),
    // then the same depth check on the boxes that ours makes: a touching
    // pair meets but goes in no deeper than the boxes overlap.
    std::vector<char> Pairs() const
    {
        std::vector<char> r;
        for (size_t i = 0; i < Panels.size(); ++i)
            for (size_t j = i + 1; j < Panels.size(); ++j) {
                bool hit = false;
                if (PMP::do_intersect(Panels[i], Panels[j])) {
                    const CGAL::Bbox_3 a = PMP::bbox(Panels[i]), b = PMP::bbox(Panels[j]);
                    hit = true;
                    for (int k = 0; k < 3; ++k)
                        hit = hit && std::min(a.max(k), b.max(k)) - std::max(a.min(k), b.min(k)) > 0.1;
                }
                r.push_back(hit);
            }
        return r;
    }
};

#endif

void BM_CabinetPairs_Ours(benchmark::State &state)
{
    std::vector<char> r;
    for (auto _ : state)
        benchmark::DoNotOptimize(r = OursPairs());
    BenchExpect(state, r == Cabinet().Expected, "an answer differs");
}
BENCHMARK(BM_CabinetPairs_Ours)->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_CGAL
void BM_CabinetPairs_CGAL(benchmark::State &state)
{
    const TCGALCabinet c;
    std::vector<char> r;
    for (auto _ : state)
        benchmark::DoNotOptimize(r = c.Pairs());
    BenchExpect(state, r == Cabinet().Expected, "an answer differs");
}
BENCHMARK(BM_CabinetPairs_CGAL)->Unit(benchmark::kMillisecond);
#endif

// --- inside tests -------------------------------------------------------------------------

constexpr int kQueries = 10000;

struct TInsideCase
{
    TDesigner3D DS;
    T3DPtr<TSolidBody> Body = TObject3D::Create<TSolidBody>(&DS);
    std::vector<TVector3d> Points;
    std::vector<char> Expected;   // inside the box the mesh fills
    explicit TInsideCase(int N)
    {
        AddGridBox(Body.get(), {0, 0, 0}, {100, 80, 60}, N);
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> d(-20, 120);
        while (int(Points.size()) < kQueries) {
            const TVector3d p(d(rng), d(rng), d(rng));
            // Clear of the surface, so that both sides must agree.
            const bool nearX = std::abs(p.x) < 0.01 || std::abs(p.x - 100) < 0.01;
            const bool nearY = std::abs(p.y) < 0.01 || std::abs(p.y - 80) < 0.01;
            const bool nearZ = std::abs(p.z) < 0.01 || std::abs(p.z - 60) < 0.01;
            if (!nearX && !nearY && !nearZ) {
                Points.push_back(p);
                Expected.push_back(p.x > 0 && p.x < 100 && p.y > 0 && p.y < 80 && p.z > 0 && p.z < 60);
            }
        }
    }
    std::vector<char> Ours() const
    {
        TCSGOperand op;
        op.AddMesh(Body.get());
        TCSGKDTree tree(&op.Triangles());
        std::vector<char> r;
        r.reserve(Points.size());
        for (const TVector3d &p : Points)
            r.push_back(tree.IsPointInside(p));
        return r;
    }
};

// 12 N^2 triangles: N = 29 gives 10,092, N = 92 gives 101,568.
TInsideCase &Inside(int N)
{
    static std::map<int, std::unique_ptr<TInsideCase>> cases;
    auto &c = cases[N];
    if (!c)
        c = std::make_unique<TInsideCase>(N);
    return *c;
}

#ifdef TV_HAVE_CGAL
std::vector<char> CGALInside(const Mesh &M, const std::vector<TVector3d> &Points)
{
    CGAL::Side_of_triangle_mesh<Mesh, K> side(M);
    std::vector<char> r;
    r.reserve(Points.size());
    for (const TVector3d &p : Points)
        r.push_back(side(K::Point_3(p.x, p.y, p.z)) == CGAL::ON_BOUNDED_SIDE);
    return r;
}
#endif

void BM_Inside_Ours(benchmark::State &state)
{
    const int n = int(state.range(0));
    const TInsideCase &c = Inside(n);
    std::vector<char> r;
    for (auto _ : state)
        benchmark::DoNotOptimize(r = c.Ours());
    BenchExpect(state, r == c.Expected, "an answer differs");
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_Inside_Ours)->Arg(29)->Arg(92)->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_CGAL
void BM_Inside_CGAL(benchmark::State &state)
{
    const int n = int(state.range(0));
    const TInsideCase &c = Inside(n);
    const Mesh m = ToMesh(*c.Body);
    std::vector<char> r;
    for (auto _ : state)
        benchmark::DoNotOptimize(r = CGALInside(m, c.Points));
    BenchExpect(state, r == c.Expected, "an answer differs");
    state.SetItemsProcessed(state.iterations() * kQueries);
}
BENCHMARK(BM_Inside_CGAL)->Arg(29)->Arg(92)->Unit(benchmark::kMillisecond);
#endif

// --- ours only ------------------------------------------------------------------------------

void BM_Extrusion1000Arcs6Planes(benchmark::State &state)
{
    TDesigner3D ds;
    auto b = TObject3D::Create<TExtrusionBody>(&ds);
    // A scalloped disc: 1,000 arcs bulging out of a circle of radius 300.
    const int n = 1000;
    for (int i = 0; i < n; ++i) {
        const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n, am = (a0 + a1) / 2;
        b->Contour().AddArc3(300 * std::cos(a0), 300 * std::sin(a0), 301 * std::cos(am), 301 * std::sin(am),
                             300 * std::cos(a1), 300 * std::sin(a1));
    }
    b->SetThickness(50);
    for (int k = 0; k < 6; ++k) {
        const double a = k * M_PI / 3;
        TVector3d nrm(0.3 * std::cos(a), 0.3 * std::sin(a), -1);
        nrm.Normalize();
        b->ClipPlanes().Add(MakePlane(nrm, {0, 0, 45}));
    }
    // Warm, and checked before it is timed: the cut body closes.
    WarmUp([&] { b->Build(); });
    if (const std::string open = meshcheck::Watertight(Triangles(*b)); !open.empty()) {
        std::fprintf(stderr, "extrusion with 6 clip planes: %s\n", open.c_str());
        std::abort();
    }
    for (auto _ : state)
        b->Build();
    state.counters["triangles"] = b->TriCount();
}
BENCHMARK(BM_Extrusion1000Arcs6Planes)->Unit(benchmark::kMillisecond);

void BM_Boundary100k(benchmark::State &state)
{
    TInsideCase &c = Inside(92);
    TBoundaryDetection bd;
    bd.SetTransformMatrix(MakeRotationMatrixX(0.4));
    // Warm: the first call sizes the detector's buffers, as in a view that
    // outlines the same body call after call.
    WarmUp([&] { bd.Render(*c.Body); });
    for (auto _ : state) {
        bd.Render(*c.Body);
        benchmark::DoNotOptimize(bd.Boundary().data());
    }
    state.counters["segments"] = double(bd.Boundary().size());
}
BENCHMARK(BM_Boundary100k)->Unit(benchmark::kMillisecond);

// A grid of 30,276 small parts apart, as a perforated panel or a tray of
// parts outlines: one loop of four segments a part.
void BM_BoundarySeparateSquares(benchmark::State &state)
{
    TDesigner3D ds;
    auto mesh = TObject3D::Create<TTriMesh>(&ds);
    TTriangleList *l = mesh->NewTriList(nullptr);
    const int n = 174;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            l->AddRect({3.0 * i, 3.0 * j, 0}, {2, 0, 0}, {0, 1, 0}, false, false);
    TBoundaryDetection bd;
    WarmUp([&] { bd.Render(*l); });
    for (auto _ : state) {
        bd.Render(*l);
        benchmark::DoNotOptimize(bd.Boundary().data());
    }
    BenchExpect(state, bd.Boundary().size() == size_t(4 * n * n), "a square is not one loop of four segments");
    state.counters["segments"] = double(bd.Boundary().size());
}
BENCHMARK(BM_BoundarySeparateSquares)->Unit(benchmark::kMillisecond);

// The subtraction's time per cutter in microseconds (0 when it did not run).
double PerCutter(const RatioReporter &r, int Count)
{
    const std::string name = "BM_PanelMinus_Ours/" + std::to_string(Count);
    const std::string unit = r.Unit(name);
    const double scale = unit == "s" ? 1e6 : unit == "ms" ? 1e3 : unit == "us" ? 1 : 1e-3;
    return r.Time(name) * scale / Count;
}

} // namespace

int main(int argc, char **argv)
{
    // The first calls of the process, before any benchmark has warmed the
    // code, the allocator or the threads' spare arrays: the cases are made
    // first, so that only the work is timed.
    const TPanelCase &panel100 = Panels(100);
    Cabinet();
    ColdCall("panel minus 100 grooves and holes", "BM_PanelMinus_Ours/100", [&] { return panel100.Subtract(false); });
    ColdCall("cabinet panels pairwise", "BM_CabinetPairs_Ours", [] { return OursPairs(); });
#ifdef TV_HAVE_CGAL
    {
        const TCGALPanel cgalPanel(panel100);
        ColdCall("panel minus 100 grooves and holes, CGAL", "BM_PanelMinus_CGAL/100",
                 [&] { return cgalPanel.Subtract(false); });
        const TCGALCabinet cgalCabinet;
        ColdCall("cabinet panels pairwise, CGAL", "BM_CabinetPairs_CGAL", [&] { return cgalCabinet.Pairs(); });
    }
#endif
    return RunWithRatios(argc, argv, [](const RatioReporter &r) {
        PrintRatio(r, "panel minus 10 grooves and holes", "BM_PanelMinus_Ours/10", "BM_PanelMinus_CGAL/10", 2);
        PrintRatio(r, "panel minus 100 grooves and holes", "BM_PanelMinus_Ours/100", "BM_PanelMinus_CGAL/100", 2);
        PrintRatio(r, "cabinet panels pairwise", "BM_CabinetPairs_Ours", "BM_CabinetPairs_CGAL", 2);
        PrintRatio(r, "inside tests, 10k triangles", "BM_Inside_Ours/29", "BM_Inside_CGAL/29", 1);
        PrintRatio(r, "inside tests, 100k triangles", "BM_Inside_Ours/92", "BM_Inside_CGAL/92", 1);
        // The cost per cutter should stay flat as the cutters grow in number:
        // the growth is the median of the repetitions' ratios, run in the
        // same round.
        const double c10 = PerCutter(r, 10), c100 = PerCutter(r, 100), c1000 = PerCutter(r, 1000);
        if (c100 > 0 && c1000 > 0) {
            std::printf("%-48s %.1f / %.1f / %.1f us\n", "panel minus 10 / 100 / 1,000 cutters, per cutter", c10,
                        c100, c1000);
            TRatioSpread g = RatioSpread(r, "BM_PanelMinus_Ours/1000", "BM_PanelMinus_Ours/100");
            g.Median /= 10, g.Min /= 10, g.Max /= 10;
            std::printf("%-48s %s (goal < 1.30x) %s\n", "cost per cutter, 1,000 against 100 cutters",
                        FormatSpread(g).c_str(), g.Median < 1.3 ? "ok" : "ABOVE GOAL");
        }
    });
}
