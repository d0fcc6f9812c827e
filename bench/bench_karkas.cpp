// The wireframe engine of legacy panels: the tessellation of an outline with
// holes against GLU driven directly (and CGAL's constrained Delaunay
// triangulation beside it), the matrix stack's point transform against
// Eigen, the bodies of a panel's edge holes, and the hidden-line drawing of
// a scene of panels.
#include "BenchRatio.h"

#include "draft2d/legacy/Karkas3D.h"
#include "draft2d/legacy/Triangle3D.h"
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"

#include <GL/glu.h>

#ifdef TV_HAVE_EIGEN
#include <Eigen/Dense>
#endif
#ifdef TV_HAVE_CGAL
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#endif

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

using namespace legacy;

namespace {

constexpr double Pi = std::numbers::pi;

// An outline of 10,000 vertices (a wavy ring of radius about 1000) and 100
// square holes inside it, each contour a list of points.
using TContours = std::vector<std::vector<TSVector>>;

// Built on the first call and kept, so each tessellator below reads the very same coordinates and
// later calls pay nothing for the sines.
const TContours &Outline()
{
    static const TContours c = [] {
        TContours r;
        std::vector<TSVector> o;
        for (int i = 0; i < 10000; ++i) {
            // The radius swings between 970 and 1030 in 97 waves, about 103 vertices to a wave.
            // The outline has many concave stretches, yet it cannot cross itself, because each
            // angle has one radius.
            const double a = 2 * Pi * i / 10000, rad = 1000 + 30 * std::sin(a * 97);
            o.push_back({rad * std::cos(a), rad * std::sin(a), 0});
        }
        r.push_back(std::move(o));
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                // Corners run from -600 to 480 in steps of 120, which leaves 80 between squares 40
                // wide. The farthest corner, (-600, -600), is about 849 from the centre, inside
                // the smallest radius of 970, so no hole touches the outline.
                const double x = -600 + 120 * i, y = -600 + 120 * j;
                // The holes run clockwise, against the counter-clockwise outline.
                r.push_back({{x, y, 0}, {x, y + 40, 0}, {x + 40, y + 40, 0}, {x + 40, y, 0}});
            }
        return r;
    }();
    return c;
}

int MeshTriangles()
{
    TMeshPanel m;
    m.BeginPolygon();
    for (const auto &c : Outline()) {
        m.BeginContour();
        for (const TSVector &v : c)
            m.AddContourVertex(v);
        m.EndContour();
    }
    m.EndPolygon();
    return m.TriangleCount();
}

// GLU with a minimal callback: the vertex pointers of separate triangles.
struct TGluPlain
{
    // These point into the coords vector of GluTriangles and are valid only while it lives; the
    // count needs just their number.
    std::vector<const double *> Verts;
    static void Begin(GLenum, void *) {}
    // V is the data pointer handed to gluTessVertex, D the polygon data handed to
    // gluTessBeginPolygon.
    static void Vertex(void *V, void *D) { static_cast<TGluPlain *>(D)->Verts.push_back(static_cast<double *>(V)); }
    static void Edge(GLboolean, void *) {}
    static void End(void *) {}
};

// No combine callback is set, so GLU has no way to make a vertex where edges cross. The contours
// must therefore not intersect, which Outline() ensures.
int GluTriangles()
{
    TGluPlain out;
    std::vector<double> coords;
    size_t n = 0;
    for (const auto &c : Outline())
        n += c.size();
    // GLU keeps the vertex pointers until the polygon ends, so coords must not reallocate while it
    // grows. The room is taken beforehand: 10,400 vertices, 31,200 doubles.
    coords.reserve(n * 3);
    GLUtesselator *t = gluNewTess();
    using Fn = void(GLAPIENTRY *)();
    gluTessCallback(t, GLU_TESS_BEGIN_DATA, reinterpret_cast<Fn>(&TGluPlain::Begin));
    gluTessCallback(t, GLU_TESS_VERTEX_DATA, reinterpret_cast<Fn>(&TGluPlain::Vertex));
    // An edge-flag callback, even an empty one, makes GLU send separate triangles instead of fans
    // and strips. That is why Begin can ignore the primitive type and the vertex count can be
    // divided by three.
    gluTessCallback(t, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Fn>(&TGluPlain::Edge));
    gluTessCallback(t, GLU_TESS_END_DATA, reinterpret_cast<Fn>(&TGluPlain::End));
    // The outline lies in the plane z = 0; giving the normal spares GLU from working it out from
    // the vertices.
    gluTessNormal(t, 0, 0, 1);
    gluTessBeginPolygon(t, &out);
    for (const auto &c : Outline()) {
        gluTessBeginContour(t);
        for (const TSVector &v : c) {
            coords.insert(coords.end(), {v.x, v.y, v.z});
            double *p = &coords[coords.size() - 3];
            // The same pointer serves as the coordinates to read and as the data that comes back
            // in the vertex callback.
            gluTessVertex(t, p, p);
        }
        gluTessEndContour(t);
    }
    gluTessEndPolygon(t);
    gluDeleteTess(t);
    return int(out.Verts.size() / 3);
}

void BM_Tess_MeshPanel(benchmark::State &state)
{
    // Counts can be compared although the triangles may differ: a triangulation using just the
    // given vertices has n + 2h - 2 triangles, here 10,400 + 200 - 2 = 10,598.
    const int expected = GluTriangles();
    int n = 0;
    WarmUp([&] { n = MeshTriangles(); });
    if (!BenchExpect(state, n == expected, "triangle counts differ"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = MeshTriangles());
}
BENCHMARK(BM_Tess_MeshPanel)->Unit(benchmark::kMillisecond);

void BM_Tess_GluDirect(benchmark::State &state)
{
    int n = 0;
    WarmUp([&] { n = GluTriangles(); });
    for (auto _ : state)
        benchmark::DoNotOptimize(n = GluTriangles());
}
BENCHMARK(BM_Tess_GluDirect)->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_CGAL
using K = CGAL::Exact_predicates_inexact_constructions_kernel;
struct TFaceInfo
{
    // The number of constraints crossed on the way in from the infinite face; -1 marks a face not
    // reached yet.
    int Nesting = -1;
    // Level 0 is outside the outline, 1 is the panel, 2 is a hole. An unreached face gives -1 % 2
    // == -1, so it does not count as inside.
    bool InDomain() const { return Nesting % 2 == 1; }
};
using Vb = CGAL::Triangulation_vertex_base_2<K>;
using Fbb = CGAL::Triangulation_face_base_with_info_2<TFaceInfo, K>;
using Fb = CGAL::Constrained_triangulation_face_base_2<K, Fbb>;
using TDS = CGAL::Triangulation_data_structure_2<Vb, Fb>;
using CDT = CGAL::Constrained_Delaunay_triangulation_2<K, TDS, CGAL::Exact_predicates_tag>;

// The faces inside the polygon: those reached across an odd number of
// constraints from the infinite face.
int CgalTriangles()
{
    CDT cdt;
    for (const auto &c : Outline()) {
        std::vector<K::Point_2> pts;
        for (const TSVector &v : c)
            pts.emplace_back(v.x, v.y);
        // The last argument closes the contour with a segment from the last point to the first;
        // without it the flood below would leak through the gap.
        cdt.insert_constraint(pts.begin(), pts.end(), true);
    }
    for (auto f = cdt.all_faces_begin(); f != cdt.all_faces_end(); ++f)
        f->info().Nesting = -1;
    std::vector<CDT::Face_handle> border{cdt.infinite_face()};
    int level = 0;
    // Each pass fills one nesting level: border holds the faces just across the constraints of the
    // level before, and next gathers those for the following one.
    while (!border.empty()) {
        std::vector<CDT::Face_handle> next;
        for (CDT::Face_handle start : border) {
            // A region is entered from many border faces, but the first one fills it whole; the
            // rest find their level set and are skipped.
            if (start->info().Nesting != -1)
                continue;
            std::vector<CDT::Face_handle> queue{start};
            while (!queue.empty()) {
                CDT::Face_handle f = queue.back();
                // Taken from the back, so this works as a stack. The order does not matter, as
                // each face reached here gets the same level.
                queue.pop_back();
                if (f->info().Nesting != -1)
                    continue;
                f->info().Nesting = level;
                for (int i = 0; i < 3; ++i) {
                    CDT::Face_handle n = f->neighbor(i);
                    if (n->info().Nesting != -1)
                        continue;
                    // A constrained edge is a piece of a contour, so the face behind it waits for
                    // the next level. An ordinary edge stays within the region.
                    if (cdt.is_constrained({f, i}))
                        next.push_back(n);
                    else
                        queue.push_back(n);
                }
            }
        }
        border = std::move(next);
        ++level;
    }
    int n = 0;
    // This leaves out the two triangles in each square hole and those between the convex hull and
    // the dents of the outline.
    for (auto f = cdt.finite_faces_begin(); f != cdt.finite_faces_end(); ++f)
        n += f->info().InDomain();
    return n;
}

void BM_Tess_CgalCdt(benchmark::State &state)
{
    const int expected = GluTriangles();
    int n = 0;
    WarmUp([&] { n = CgalTriangles(); });
    if (!BenchExpect(state, n == expected, "triangle counts differ"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = CgalTriangles());
}
BENCHMARK(BM_Tess_CgalCdt)->Unit(benchmark::kMillisecond);
#endif

// ---------------------------------------------------------------------------
// Point transforms

const std::vector<ZPoint3D> &Points()
{
    // The fixed seed gives the same million points to both transforms on every run.
    static const std::vector<ZPoint3D> p = [] {
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> d(-1000, 1000);
        std::vector<ZPoint3D> r(1000000);
        for (ZPoint3D &q : r)
            q = {d(rng), d(rng), d(rng)};
        return r;
    }();
    return p;
}

TSumMatrix Placement()
{
    TSumMatrix m;
    m.Sdvig(10, -20, 30);
    m.Rotate(0.3, 0.5, 0.7);
    m.Mstb(1.5, 1.5, 1.5);
    return m;
}

// Summing the coordinates keeps the transforms from being optimized away and gives
// BM_GetKoord_Eigen a value to compare.
double SumOurs(const TSumMatrix &M)
{
    double s = 0;
    for (const ZPoint3D &p : Points()) {
        const ZPoint3D q = M.GetKoord(p);
        s += q.x + q.y + q.z;
    }
    return s;
}

void BM_GetKoord_Ours(benchmark::State &state)
{
    const TSumMatrix m = Placement();
    double s = 0;
    WarmUp([&] { s = SumOurs(m); });
    for (auto _ : state)
        benchmark::DoNotOptimize(s = SumOurs(m));
}
BENCHMARK(BM_GetKoord_Ours)->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_EIGEN
double SumEigen(const Eigen::Matrix4d &M)
{
    double s = 0;
    for (const ZPoint3D &p : Points()) {
        // The point is a row vector on the left, so the shift sits in the bottom row of the
        // matrix. The fourth component is dropped without a division.
        const Eigen::RowVector4d q = Eigen::RowVector4d(p.x, p.y, p.z, 1) * M;
        s += q(0) + q(1) + q(2);
    }
    return s;
}

void BM_GetKoord_Eigen(benchmark::State &state)
{
    const TSumMatrix m = Placement();
    Eigen::Matrix4d e;
    // Copied entry by entry, because Eigen stores a Matrix4d by columns by default and a raw
    // memory copy would transpose it.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            e(i, j) = m.M44.M[i][j];
    double s = 0, ours = SumOurs(m);
    WarmUp([&] { s = SumEigen(e); });
    // The tolerance is relative, since the two may round in a different order: for a sum of
    // 1,000,000 a difference of 1 still passes.
    if (!BenchExpect(state, std::fabs(s - ours) <= 1e-6 * std::fabs(ours), "sums differ"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(s = SumEigen(e));
}
BENCHMARK(BM_GetKoord_Eigen)->Unit(benchmark::kMillisecond);
#endif

// ---------------------------------------------------------------------------
// Edge-hole bodies and scenes

std::unique_ptr<TBlockM> RectPanel(int Tip, const Pnt3 &P, double X0, double Y0, double W, double H, int Number)
{
    auto b = std::make_unique<TBlockM>(Tip, TPColor{0, false});
    b->NomerPanel = Number;
    b->p = P;
    b->X = W;
    b->Y = H;
    b->Z = 16;
    // X0 and Y0 move the contour within the panel's own plane, while P places the panel itself; X
    // and Y hold only the size.
    AddRect(b->KonturPaneli(), 0, false, 1, Pnt{X0, Y0}, Pnt{X0 + W, Y0 + H});
    return b;
}

double EdgeBodies(const TBlockM &Panel)
{
    double s = 0;
    // The holes go up the edge x = 0 from 10 to 607, so the panel must be at least that high; both
    // callers pass one of 720.
    for (int i = 0; i < 200; ++i) {
        std::unique_ptr<TBlockM> body;
        PanelEdgeHoleBody(Panel, {0, 10.0 + 3 * i}, body, 8, 30, 0, 6);
        s += body->p.xp + body->p.yp + body->p.zp;
    }
    return s;
}

void BM_EdgeHoleBodies200(benchmark::State &state)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    const auto p = RectPanel(1, {0, 0, 0}, 0, 0, 500, 720, 1);
    double s = 0;
    WarmUp([&] { s = EdgeBodies(*p); });
    for (auto _ : state)
        benchmark::DoNotOptimize(s = EdgeBodies(*p));
}
BENCHMARK(BM_EdgeHoleBodies200)->Unit(benchmark::kMillisecond);

// N frontal panels in steps of depth, each overlapping the ones behind it.
std::vector<std::unique_ptr<TBlockM>> Stack(int N)
{
    std::vector<std::unique_ptr<TBlockM>> r;
    // Panel 37, for example, has first position coordinate 740 and its contour corner at (705,
    // 18). Each ten panels shift by 200, less than the width of 300, so a larger N makes the scene
    // wider rather than piling everything on one spot.
    for (int i = 0; i < N; ++i)
        r.push_back(RectPanel(3, {20.0 * i, 0, 0}, 15.0 * (i % 10) + 200 * (i / 10), 9.0 * (i % 7), 300, 200, i));
    return r;
}

int DrawScene(const std::vector<std::unique_ptr<TBlockM>> &Panels, TOblBufer &Out)
{
    using namespace legacy::karkas;
    TScena &sc = KarkasScena();
    // The scene outlives this call, so it is cleared together with Out; otherwise the count
    // returned would include earlier drawings.
    sc.AllClear();
    Out.AllClear();
    auto m = std::make_unique<TModel3D>(0, QString());
    m->OblViwoda = &Out;
    for (const auto &p : Panels)
        m->AddPanelM(*p);
    // The model passes to the scene here and m is empty afterwards, so its output buffer and
    // panels have to be set before.
    sc.Add(std::move(m));
    sc.SetNewMetodDrawModel3D(mdHideLine);
    sc.FiX = 0.3;
    sc.FiY = 0.4;
    sc.Draw();
    return Out.Count();
}

void BM_ScenaDraw(benchmark::State &state)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    const auto panels = Stack(int(state.range(0)));
    TOblBufer out(TempLayerNumber);
    int n = 0, again = 0;
    WarmUp([&] { n = DrawScene(panels, out); });
    // A second drawing must give the same count as the warm-up, which shows that nothing is
    // carried over between runs; n > 0 rejects an empty drawing.
    again = DrawScene(panels, out);
    if (!BenchExpect(state, n == again && n > 0, "scene drawings differ"))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(n = DrawScene(panels, out));
    state.counters["lines"] = n;
}
BENCHMARK(BM_ScenaDraw)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        // The cold calls come before any benchmark, while the process is fresh. Panels and buffers
        // for the later ones are built outside the timed lambdas.
        const int n = ColdCall("TMeshPanel: 10,000 vertices, 100 holes", "BM_Tess_MeshPanel", [] { return MeshTriangles(); });
        const auto p = RectPanel(1, {0, 0, 0}, 0, 0, 500, 720, 1);
        ColdCall("200 edge-hole bodies", "BM_EdgeHoleBodies200", [&] { return EdgeBodies(*p); });
        const auto panels = Stack(50);
        TOblBufer out(TempLayerNumber);
        ColdCall("TScena.Draw, 50 panels, mdHideLine", "BM_ScenaDraw/50", [&] { return DrawScene(panels, out); });
        // GLU is driven directly only after the cold calls, so that it cannot warm anything up for
        // them. A different count ends the program before the benchmarks run.
        if (n != GluTriangles())
            return 1;
    }
    // Results are looked up by the registered names, so a renamed benchmark or a changed Arg, the
    // part after the slash, must be changed here too.
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintTimeRatio(rep, "TMeshPanel vs GLU direct (10,000 vertices, 100 holes)", "BM_Tess_MeshPanel",
                       "BM_Tess_GluDirect", 1.5);
        PrintTimeRatio(rep, "TMeshPanel vs CGAL constrained Delaunay (report)", "BM_Tess_MeshPanel",
                       "BM_Tess_CgalCdt", 0);
        PrintTimeRatio(rep, "TSumMatrix.GetKoord vs Eigen Matrix4d, 1,000,000 points", "BM_GetKoord_Ours",
                       "BM_GetKoord_Eigen", 1.5);
        // 16.7 ms is one frame at 60 Hz.
        PrintTimeGoal(rep, "200 edge-hole bodies of one panel", "BM_EdgeHoleBodies200", 16.7, "ms");
        PrintTimeGoal(rep, "TScena.Draw, 50 panels, mdHideLine", "BM_ScenaDraw/50", 16.7, "ms");
        // A goal of 1e9 ms cannot be missed in practice, so this line only reports the time.
        PrintTimeGoal(rep, "TScena.Draw, 200 panels, mdHideLine (report)", "BM_ScenaDraw/200", 1e9, "ms");
        // The scene has four times the panels: a factor of about 4 in time means linear growth,
        // about 16 quadratic.
        PrintTimeRatio(rep, "TScena.Draw growth, 200 panels / 50 panels", "BM_ScenaDraw/200", "BM_ScenaDraw/50", 0);
    });
}
