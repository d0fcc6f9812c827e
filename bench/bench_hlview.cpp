// Hidden-line views and sheet layout.
//
// HideLines on cabinets of about 10k, 50k and 200k triangles (panels split
// into cells, only the faces' outlines flagged, tessellated fasteners), seen
// from the upper right front, against Embree classifying the same lines by
// occlusion rays at 16 points each against the same front-facing triangles,
// its scene build included, on one thread. Our peak memory while hiding is
// printed against the bytes of the projected lines and triangles.
//
// The clean-up of the 200k view's lines (point and direction fusion, arcs
// and circles, hidden lines under visible ones) against a Boost.Geometry
// R-tree packed over the same end points and queried once per end point:
// the neighbour lookup alone.
//
// AlignDrawers of a full panel page, and MoveItemOffset with close fitting
// between two elements of 1,000 object rectangles each.
#include "BenchRatio.h"

#include "HLCabinetFixture.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"
#include "drawings/DrawingsAlignViews.h"
#include "drawings/DrawingsObjects3DHLOptimizer.h"
#include "drawings/HiddenLineRemoval.h"
#include "geometry/Geometry2DElemList.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>
#include <embree3/rtcore.h>

#include <QCoreApplication>

#include <malloc.h>

#include <cstdio>
#include <map>
#include <set>

using namespace drawings;

namespace {

// --- the cabinets -----------------------------------------------------------------

struct THLBenchView
{
    // Owns the cabinet and doubles as the built marker: HLView returns at once when this is set,
    // whatever the other fields hold.
    std::unique_ptr<TDesigner3D> DS;
    int Triangles = 0;
    // The projection before hiding: lines and occluders.
    std::vector<THLLine> Lines;
    // Copied by value because the model they come from is local to HLView and is gone when it
    // returns.
    std::vector<THLTriangle> Tris;
    // Our result, for the checks.
    int Visible = 0, Hidden = 0;
    // PeakBytes is what the model stored before hiding plus the heap growth during HideLines;
    // InputBytes counts plain struct sizes of the copied lines and triangles. main prints the
    // quotient of the two.
    double PeakBytes = 0, InputBytes = 0;
    // Embree's hidden sample count of the reference run.
    long EmbreeHidden = -1;
};

// Keyed by thousands of triangles. A std::map keeps its elements in place when others are
// inserted, so references handed out by HLView stay valid while further sizes are built.
std::map<int, THLBenchView> &HLViews()
{
    static std::map<int, THLBenchView> views;
    return views;
}

// Only 10 and 50 are told apart; any other value gets the 45 cells meant for 200, so a new size
// needs its own branch here.
int HLCellsFor(int KTriangles) { return KTriangles == 10 ? 9 : KTriangles == 50 ? 22 : 45; }

// Clears first, so one model can be filled again for a new run. The matrix is set before the
// object is added because callers read the projected lines and triangles straight after this call.
THLModel &HLFill(THLModel &M, TDesigner3D &DS)
{
    M.Clear();
    M.TransformationMatrix = hlcabinet::ViewMatrix(3);
    M.AddObject(DS.Model());
    return M;
}

size_t HLHeapInUse()
{
    // glibc counts blocks it obtained by mmap separately from those in its arenas, and big arrays
    // usually land there, so both figures are summed. The result covers the whole process, which
    // is why HLView works with differences.
    const struct mallinfo2 mi = mallinfo2();
    return mi.uordblks + mi.hblkhd;
}

// Builds the view of a size on the first call and returns the stored one afterwards. The
// benchmarks rely on this to keep the set-up out of their timed loops.
THLBenchView &HLView(int K)
{
    THLBenchView &v = HLViews()[K];
    if (v.DS)
        return v;
    v.DS = std::make_unique<TDesigner3D>();
    v.Triangles = hlcabinet::MakeCabinet(*v.DS, HLCellsFor(K), 50, 16);
    THLModel m;
    HLFill(m, *v.DS);
    // Lines and occluders must be copied before HideLines runs, since it replaces the line set
    // with visible and hidden pieces.
    for (const THLLine *l : m.Lines())
        v.Lines.push_back(*l);
    for (int i = 0; i < m.GetTriangleCount(); ++i)
        v.Tris.push_back(m.GetTriangle(i));
    v.InputBytes = double(v.Lines.size() * sizeof(THLLine) + v.Tris.size() * sizeof(THLTriangle));
    // The peak while hiding, sampled at every progress report.
    const double stored = double(m.MemoryBytes());
    // Taken after the copies above exist, so they don't count as growth. The model's own data is
    // in this baseline too and is therefore added back through the stored figure.
    const size_t before = HLHeapInUse();
    size_t peak = before;
    m.OnProgress = [&](double, bool &) { peak = std::max(peak, HLHeapInUse()); };
    m.HideLines();
    // One more sample for what was allocated after the last progress report.
    peak = std::max(peak, HLHeapInUse());
    // For example, 20 MB stored, 100 MB in use before and 130 MB at the peak give 20 + 30 = 50 MB.
    v.PeakBytes = stored + double(peak - before);
    v.Visible = m.LineCount();
    v.Hidden = m.HiddenLineCount();
    return v;
}

// --- Embree -------------------------------------------------------------------------

struct THLEmbree
{
    RTCDevice Device = rtcNewDevice("threads=1");
    ~THLEmbree() { rtcReleaseDevice(Device); }

    // The caller owns the returned scene and must release it with rtcReleaseScene. Triangles share
    // no vertices: each one writes nine floats and three indices of its own.
    RTCScene Build(const std::vector<THLTriangle> &Tris) const
    {
        RTCScene scene = rtcNewScene(Device);
        RTCGeometry g = rtcNewGeometry(Device, RTC_GEOMETRY_TYPE_TRIANGLE);
        auto *v = static_cast<float *>(
            rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_VERTEX, 0, RTC_FORMAT_FLOAT3, 3 * sizeof(float), Tris.size() * 3));
        auto *ix = static_cast<unsigned *>(
            rtcSetNewGeometryBuffer(g, RTC_BUFFER_TYPE_INDEX, 0, RTC_FORMAT_UINT3, 3 * sizeof(unsigned), Tris.size()));
        for (size_t i = 0; i < Tris.size(); ++i) {
            const TVector3d *p[3] = {&Tris[i].Pos1, &Tris[i].Pos2, &Tris[i].Pos3};
            for (int k = 0; k < 3; ++k) {
                // For triangle 2 and corner 1 this writes floats 21 to 23, and index slot 7 gets
                // the value 7.
                v[9 * i + 3 * k] = float(p[k]->x);
                v[9 * i + 3 * k + 1] = float(p[k]->y);
                v[9 * i + 3 * k + 2] = float(p[k]->z);
                ix[3 * i + k] = unsigned(3 * i + k);
            }
        }
        // The geometry has to be committed after its buffers are filled and before the scene is
        // committed, or the scene would not be built from these vertices.
        rtcCommitGeometry(g);
        rtcAttachGeometry(scene, g);
        // Attaching gave the scene its own reference, so dropping this one leaves the geometry
        // alive until the scene is released.
        rtcReleaseGeometry(g);
        rtcCommitScene(scene);
        return scene;
    }

    // Whether something lies in front of P (towards the viewer, -z).
    static bool Occluded(RTCScene Scene, const TVector3d &P)
    {
        RTCIntersectContext ctx;
        rtcInitIntersectContext(&ctx);
        // Zero initialisation matters: only the z direction is set below, so x and y stay 0 and
        // the ray runs straight along the view axis.
        RTCRay r{};
        r.org_x = float(P.x);
        r.org_y = float(P.y);
        r.org_z = float(P.z);
        r.dir_z = -1;
        // Starts the ray slightly off the point, so that a line lying on a face is not reported as
        // covered by that same face. An occluder closer than 0.01 is passed over as well.
        r.tnear = 0.01f;
        r.tfar = 1e30f;
        r.mask = ~0u;
        rtcOccluded1(Scene, &ctx, &r);
        // Embree reports an occlusion hit by setting tfar to minus infinity and leaves it alone
        // otherwise, so the sign alone answers the question.
        return r.tfar < 0;
    }
};

THLEmbree &HLEmbree()
{
    static THLEmbree e;
    return e;
}

long HLEmbreeClassify(const THLBenchView &V)
{
    // The scene is built anew on each call, so its cost is part of the time measured for Embree.
    RTCScene scene = HLEmbree().Build(V.Tris);
    long hidden = 0;
    // Samples sit at the middle of 16 equal parts, from 0.03125 to 0.96875 of the line, so the end
    // points themselves are not tested. 1,000 lines make 16,000 rays.
    for (const THLLine &l : V.Lines)
        for (int k = 0; k < 16; ++k)
            hidden += THLEmbree::Occluded(scene, l.FindPos((k + 0.5) / 16));
    rtcReleaseScene(scene);
    return hidden;
}

void BM_HideLines_Ours(benchmark::State &State)
{
    THLBenchView &v = HLView(int(State.range(0)));
    THLModel m;
    for (auto _ : State) {
        // HideLines uses up the projected lines, so the model must be filled again before each
        // iteration; the pause keeps that projection out of the time.
        State.PauseTiming();
        HLFill(m, *v.DS);
        State.ResumeTiming();
        m.HideLines();
    }
    // Compares the counts left by the last iteration with those HLView stored.
    BenchExpect(State, m.LineCount() == v.Visible && m.HiddenLineCount() == v.Hidden, "another line set");
    State.counters["triangles"] = v.Triangles;
    State.counters["lines"] = double(v.Lines.size());
}

void BM_HideLines_Embree(benchmark::State &State)
{
    THLBenchView &v = HLView(int(State.range(0)));
    long hidden = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(hidden = HLEmbreeClassify(v));
    // The first call sets the reference and passes the check below trivially. Google Benchmark may
    // call the function again with other iteration counts, and those calls are held against it.
    if (v.EmbreeHidden < 0)
        v.EmbreeHidden = hidden;
    BenchExpect(State, hidden == v.EmbreeHidden, "another classification");
}

// Embree's classification of points of our pieces away from their ends
// (three points on each piece at least 0.05 long in the view) that HideLines
// classified.
void HLCheckAgreement(int K)
{
    THLBenchView &v = HLView(K);
    THLModel m;
    HLFill(m, *v.DS);
    // Edges of faces turned away are hidden from the start; only what
    // HideLines decides is compared.
    const std::set<const THLLine *> fromStart(m.HiddenLines().begin(), m.HiddenLines().end());
    // The starting hidden lines had to be collected before this call, because afterwards
    // HiddenLines() also returns the pieces found here. They are recognised by address, not by
    // position.
    m.HideLines();
    RTCScene scene = HLEmbree().Build(v.Tris);
    long compared = 0, agree = 0;
    // Pass 0 walks the visible pieces, pass 1 the hidden ones, so the pass number is also the
    // answer expected from Embree.
    for (int pass = 0; pass < 2; ++pass)
        for (const THLLine *l : pass ? m.HiddenLines() : m.Lines()) {
            // The length is measured in the view plane without z, so a line seen nearly end-on is
            // skipped however long it is in space.
            if (std::hypot(l->LineDir.x, l->LineDir.y) < 0.05 || fromStart.count(l))
                continue;
            for (const double t : {0.25, 0.5, 0.75}) {
                ++compared;
                const bool same = THLEmbree::Occluded(scene, l->FindPos(t)) == bool(pass);
                agree += same;
                static int shown = 0;
                // The environment variable is tested before the counter moves. The counter is
                // static, so the limit of ten printed points holds for all cabinets together.
                if (!same && getenv("TV_HL_SHOW") && shown++ < 10) {
                    const TVector3d p = l->FindPos(t);
                    std::printf("  differs: %s at (%.4f %.4f %.4f)\n", pass ? "hidden" : "visible", p.x, p.y, p.z);
                }
            }
        }
    rtcReleaseScene(scene);
    std::printf("%dk triangles: %ld points of our pieces, %.2f %% classified alike by Embree\n", K, compared,
                compared ? 100.0 * double(agree) / double(compared) : 0.0);
}

// --- the clean-up ---------------------------------------------------------------------

struct THLCleanInput
{
    std::vector<THLLine> Visible, Hidden;
    // Filled by the cold call in main, which has to run before the benchmarks: BM_CleanUp_Ours
    // compares its own counts with these.
    size_t ResultVisible = 0, ResultHidden = 0, ResultCurves = 0;
};

THLCleanInput &HLClean()
{
    static THLCleanInput in;
    // A non-empty visible list marks the input as built.
    if (!in.Visible.empty())
        return in;
    THLBenchView &v = HLView(200);
    THLModel m;
    HLFill(m, *v.DS);
    m.HideLines();
    for (const THLLine *l : m.Lines())
        in.Visible.push_back(*l);
    for (const THLLine *l : m.HiddenLines())
        in.Hidden.push_back(*l);
    return in;
}

// The whole clean-up of a view on copies of its lines; the counts it leaves.
void HLRunClean(std::vector<THLLine> &V, std::vector<THLLine> &H, size_t &NV, size_t &NH, size_t &NC)
{
    // These lists are given the addresses of the elements of V and H, so both vectors must outlive
    // them and must not grow meanwhile. Callers pass copies to keep the stored input unchanged for
    // the next run.
    THLLines visible, hidden;
    for (THLLine &l : V)
        visible.Add(&l);
    for (THLLine &l : H)
        hidden.Add(&l);
    T2DElemList arcs, hiddenArcs;
    visible.FuseByPointKD({});
    visible.FuseByLinesKD({});
    visible.FuseLinesToArcsAndCircles({}, arcs);
    hidden.FuseByPointKD({});
    hidden.FuseByLinesKD({});
    hidden.FuseLinesToArcsAndCircles({}, hiddenArcs);
    // Comes last, so that hidden lines are compared with the visible lines as they stand after
    // fusing and arc recognition.
    visible.RemoveInvisibleUnderVisible(hidden);
    NV = size_t(visible.Count());
    NH = size_t(hidden.Count());
    NC = size_t(arcs.Count() + hiddenArcs.Count());
}

void BM_CleanUp_Ours(benchmark::State &State)
{
    THLCleanInput &in = HLClean();
    size_t nv = 0, nh = 0, nc = 0;
    for (auto _ : State) {
        State.PauseTiming();
        std::vector<THLLine> v = in.Visible, h = in.Hidden;
        State.ResumeTiming();
        HLRunClean(v, h, nv, nh, nc);
    }
    BenchExpect(State, nv == in.ResultVisible && nh == in.ResultHidden && nc == in.ResultCurves, "another clean-up");
    State.counters["lines"] = double(in.Visible.size() + in.Hidden.size());
}

namespace bg = boost::geometry;
using THLBPoint = bg::model::point<double, 2, bg::cs::cartesian>;
using THLBBox = bg::model::box<THLBPoint>;
using THLBValue = std::pair<THLBPoint, unsigned>;

void BM_CleanUp_BoostRTree(benchmark::State &State)
{
    THLCleanInput &in = HLClean();
    std::vector<THLBValue> pts;
    for (const auto *set : {&in.Visible, &in.Hidden})
        for (const THLLine &l : *set) {
            // The number stored with a point is its position in the list: line n puts its ends at
            // 2n and 2n + 1.
            pts.emplace_back(THLBPoint(l.Pos1.x, l.Pos1.y), unsigned(pts.size()));
            pts.emplace_back(THLBPoint(l.Pos2.x, l.Pos2.y), unsigned(pts.size()));
        }
    size_t found = 0;
    for (auto _ : State) {
        // Packed over the end points, then one box query per end point.
        bg::index::rtree<THLBValue, bg::index::quadratic<16>> tree(pts.begin(), pts.end());
        std::vector<THLBValue> out;
        found = 0;
        for (const THLBValue &p : pts) {
            // Emptying the vector keeps its capacity, so most queries need no allocation.
            out.clear();
            const double x = bg::get<0>(p.first), y = bg::get<1>(p.first);
            tree.query(bg::index::intersects(THLBBox(THLBPoint(x - 0.001, y - 0.001), THLBPoint(x + 0.001, y + 0.001))),
                       std::back_inserter(out));
            found += out.size();
        }
        benchmark::DoNotOptimize(found);
    }
    // Each box surrounds its own point, so every query finds at least one. Two coincident ends,
    // for instance, add four to the total.
    BenchExpect(State, found >= pts.size(), "points not found");
}

// --- the layout -------------------------------------------------------------------------

std::unique_ptr<TCustomItemDrawer> HLRectsDrawer(double X, double Y, int Cols, int Rows, double W, double H)
{
    auto d = std::make_unique<TCustomItemDrawer>();
    for (int i = 0; i < Cols; ++i)
        for (int j = 0; j < Rows; ++j) {
            // Cells follow each other at steps of W and H, but the LIN spans only 90 % of a cell.
            // With X = 0 and W = 10 the columns cover 0 to 9, 10 to 19 and so on, leaving gaps of
            // 1.
            const double x = X + i * W, y = Y + j * H;
            AppendLin(d->OblBufer(), TPColor{}, 1, 0, 0, 0, LIN{{x, y}, {x + W * 0.9, y + H * 0.9}});
        }
    return d;
}

struct THLPage
{
    // Declared before the model, which is given its address, so that it is constructed first and
    // destroyed last.
    TAlignViewsTemplate1::TPage1 Params;
    std::unique_ptr<TAlignViewsModel> Model;
    // Owns the drawers; the leaves of the model get raw pointers to them.
    std::vector<std::unique_ptr<TCustomItemDrawer>> Drawers;
    TBoundRect2P Reference;
};

THLPage &HLPage()
{
    static THLPage p;
    if (p.Model)
        return p;
    p.Model = std::make_unique<TAlignViewsModel>(&p.Params);
    std::vector<TCustomAlignObject *> leaves;
    p.Model->GetAllItems(leaves);
    int k = 0;
    for (TCustomAlignObject *c : leaves) {
        // Tables of rows, the contour views and the title block as grids of lines.
        const int rows = 5 + (k * 7) % 20;
        // The row count runs through 5, 12, 19, 6 and so on, within 5 to 24, so the drawers differ
        // in height. Their starting places are spread out diagonally, which leaves the arranging
        // to AlignDrawers.
        p.Drawers.push_back(HLRectsDrawer(k * 300.0, k * 100.0, 6, rows, 30, 8));
        c->AsObject().Drawer = p.Drawers.back().get();
        ++k;
    }
    p.Model->AlignDrawers();
    // Taken after the first alignment. Later alignments of the settled page must leave the first
    // drawer where it is, and that is what the benchmark checks.
    p.Reference = p.Drawers.front()->Gabarits();
    return p;
}

void BM_AlignDrawers_Page(benchmark::State &State)
{
    THLPage &p = HLPage();
    for (auto _ : State)
        p.Model->AlignDrawers();
    const TBoundRect2P g = p.Drawers.front()->Gabarits();
    BenchExpect(State, std::abs(g.BottomLeft.xp - p.Reference.BottomLeft.xp) < 1e-6 &&
                           std::abs(g.TopRight.yp - p.Reference.TopRight.yp) < 1e-6,
                "the page moved");
}

struct THLFit
{
    std::unique_ptr<TCustomItemDrawer> Src, Move;
    Pnt Reference;
};

THLFit &HLFit()
{
    static THLFit f;
    if (f.Src)
        return f;
    // A staircase of 1,000 rectangles above, 1,000 below.
    f.Src = HLRectsDrawer(0, 500, 40, 25, 10, 10);
    // With bounds at the outermost corners, the fixed set reaches from 500 to 749 in y and this
    // one from 0 to 199.2. The offset of 5 in x makes its columns straddle the gaps of the other
    // set.
    f.Move = HLRectsDrawer(5, 0, 40, 25, 10, 8);
    // The reference by the brute-force search over every pair of rectangles.
    f.Src->CalcObjectsRects();
    f.Move->CalcObjectsRects();
    const TBoundRect2P s = f.Src->Gabarits(), m = f.Move->Gabarits();
    // ry lifts Move until its top is 5 below the bottom of Src; fy is the further way until both
    // tops are level. Here ry = 500 - 199.2 - 5 = 295.8 and fy = 749 - 495 = 254.
    const double ry = s.BottomLeft.yp - m.TopRight.yp - 5, fy = s.TopRight.yp - (m.TopRight.yp + ry);
    // Three steps per height of Move, rounded up: 254 / 199.2 * 3 = 3.8 gives 4 steps of 63.5.
    const int n = int(std::ceil(std::abs(fy / m.Height()) * 3));
    const auto hits = [&](double t) {
        return TDrawersAligner::RectsCollide(f.Src->ObjectsRects(), f.Move->ObjectsRects(), Pnt{0, ry + t});
    };
    // free is the last lift known to be clear and hit the first known to collide. If no step
    // collides, both end at fy and the halving below stays there.
    double free = 0, hit = fy, t = 0;
    for (int k = 0; k <= n; ++k) {
        const double tk = fy / n * k;
        if (hits(tk)) {
            hit = tk;
            break;
        }
        free = tk;
    }
    // Eleven halvings narrow a step of 63.5 to about 0.03, and t keeps the last midpoint tried.
    // The benchmark allows a difference of only 1e-9, so changing the step count or the number of
    // halvings here would shift the reference too far.
    for (int i = 0; i < 11; ++i) {
        t = (free + hit) / 2;
        (hits(t) ? hit : free) = t;
    }
    // Backs off by 5 from the contact position, the same gap that the benchmark passes to
    // MoveItemOffset.
    f.Reference = Pnt{0, ry + t - 5};
    return f;
}

void BM_MoveItemOffset_Close(benchmark::State &State)
{
    THLFit &f = HLFit();
    Pnt p;
    for (auto _ : State)
        benchmark::DoNotOptimize(p = TDrawersAligner::MoveItemOffset(*f.Src, *f.Move, TAlign::alTop, 5, 0, true));
    BenchExpect(State, p.xp == f.Reference.xp && std::abs(p.yp - f.Reference.yp) < 1e-9, "another shift");
}

// The arguments are the keys for HLView. They also become part of the benchmark names, such as
// BM_HideLines_Ours/10, which main uses to look up the results.
BENCHMARK(BM_HideLines_Ours)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HideLines_Embree)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanUp_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CleanUp_BoostRTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AlignDrawers_Page)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MoveItemOffset_Close)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TDraftValueScope<double> scale(DraftState().mstb, 1.0);
    for (const int k : {10, 50, 200}) {
        // Cold: the first projection and hiding of a fresh cabinet.
        THLBenchView &v = HLViews()[k];
        // The cabinet is made here directly because HLView would already project and hide it, and
        // the cold call below would no longer be the first.
        v.DS = std::make_unique<TDesigner3D>();
        v.Triangles = hlcabinet::MakeCabinet(*v.DS, HLCellsFor(k), 50, 16);
        const std::string name = "BM_HideLines_Ours/" + std::to_string(k);
        static std::vector<std::string> keep;
        keep.push_back(name);
        ColdCall("hidden lines of a cabinet", keep.back().c_str(), [&] {
            THLModel m;
            HLFill(m, *v.DS);
            m.HideLines();
        });
        // Without this HLView would take the entry for finished and leave its lines, occluders and
        // counts empty.
        v.DS.reset();
        HLView(k);
        std::printf("%dk cabinet: %d triangles, %zu lines, %zu occluders; %d visible and %d hidden pieces; "
                    "peak %.1f MB = %.2f x the %.1f MB of lines and triangles (goal < 3)\n",
                    k, v.Triangles, v.Lines.size(), v.Tris.size(), v.Visible, v.Hidden, v.PeakBytes / 1048576,
                    v.PeakBytes / v.InputBytes, v.InputBytes / 1048576);
        HLCheckAgreement(k);
    }
    THLCleanInput &in = HLClean();
    {
        // Works on copies, as the stored lines are the input of both clean-up benchmarks later on.
        std::vector<THLLine> v = in.Visible, h = in.Hidden;
        ColdCall("clean-up of the 200k view", "BM_CleanUp_Ours",
                 [&] { HLRunClean(v, h, in.ResultVisible, in.ResultHidden, in.ResultCurves); });
        std::printf("clean-up of %zu visible and %zu hidden lines: %zu and %zu left, %zu arcs and circles\n",
                    in.Visible.size(), in.Hidden.size(), in.ResultVisible, in.ResultHidden, in.ResultCurves);
    }
    // The first call makes the drawers and aligns them once, so the cold time covers both; later
    // calls return the stored page.
    ColdCall("layout of a panel page", "BM_AlignDrawers_Page", [] { HLPage(); });
    ColdCall("close fitting of 1,000 x 1,000 rectangles", "BM_MoveItemOffset_Close", [] {
        // On the first call this also builds the rectangles and runs the brute-force reference
        // search, so the cold figure covers more than MoveItemOffset.
        THLFit &f = HLFit();
        return TDrawersAligner::MoveItemOffset(*f.Src, *f.Move, TAlign::alTop, 5, 0, true);
    });
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        for (const char *k : {"10", "50", "200"}) {
            // These names must match the registered functions and their arguments exactly, since
            // the results are found by name.
            const std::string ours = std::string("BM_HideLines_Ours/") + k, peer = std::string("BM_HideLines_Embree/") + k;
            const std::string what = std::string("HideLines of the ") + k + "k cabinet vs Embree occlusion rays";
            PrintTimeRatio(rep, what.c_str(), ours.c_str(), peer.c_str(), 2.0);
        }
        PrintTimeGoal(rep, "Clean-up of the 200k view", "BM_CleanUp_Ours", 500.0, "ms");
        PrintTimeRatio(rep, "Clean-up vs Boost.Geometry R-tree neighbour lookup", "BM_CleanUp_Ours",
                       "BM_CleanUp_BoostRTree", 3.0);
        // This goal is given in microseconds, the unit the benchmark is registered with; the other
        // goals are in milliseconds.
        PrintTimeGoal(rep, "AlignDrawers of a panel page", "BM_AlignDrawers_Page", 1667.0, "us");
        PrintTimeGoal(rep, "MoveItemOffset, close fitting, 1,000 x 1,000", "BM_MoveItemOffset_Close", 16.7, "ms");
    });
}
