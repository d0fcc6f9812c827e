// Contours and transforms of the selection.
//  - Tracing the contour around a point: a sheet of 10,201 lines making a
//    100 x 100 grid of cells (the point in a middle cell), and a closed
//    boundary of 200 nodes (a regular 200-gon, the point at its centre).
//    Peer: CGAL's Arrangement_2 of the same segments (exact constructions,
//    as its manual advises for arrangements with crossings), landmark point
//    location, the located face's outer boundary walked. Both sides start
//    from the segments and end with the boundary; both contours are checked
//    (piece count and length) before timing. Goal: ours at least 2x faster.
//  - The move preview of a 10,000-element selection on a 1920 x 1080 image
//    (drawn to erase and drawn anew, not-xor): under one 60 Hz frame; its
//    commit within 1.5x of calling Affin into the layer directly.
//  - A 100 x 100 grid of a 20-element selection (200,000 copies, one undo
//    group): within 1.5x of appending the same copies with Affin directly;
//    its undo under one frame.
#include "BenchRatio.h"

#include "draft2d/commands/KonturTrace.h"
#include "draft2d/commands/ui/OperTransform.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftListOps.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <numbers>

#ifdef TV_HAVE_CGAL
#include <CGAL/Arr_landmarks_point_location.h>
#include <CGAL/Arr_segment_traits_2.h>
#include <CGAL/Arrangement_2.h>
#include <CGAL/Exact_predicates_exact_constructions_kernel.h>
#endif

namespace {

struct TSeg
{
    double x1, y1, x2, y2;
};

// 100 x 100 cells of side 10: the horizontal edges cell by cell, the
// vertical lines whole.
std::vector<TSeg> GridSegments()
{
    // 101 rows of 100 pieces make 10,100 horizontal segments, and the 101 vertical lines bring the
    // sum to 10,201.
    std::vector<TSeg> s;
    for (int r = 0; r <= 100; ++r)
        for (int c = 0; c < 100; ++c)
            s.push_back({c * 10.0, r * 10.0, (c + 1) * 10.0, r * 10.0});
    // Each vertical line runs past 100 cells, so a trace has to cut a side of length 10 out of a
    // line of length 1,000.
    for (int c = 0; c <= 100; ++c)
        s.push_back({c * 10.0, 0, c * 10.0, 1000});
    return s;
}

// A regular 200-gon of radius 500 about (0, 0), vertices rounded to 1e-3 so
// that both sides read the same numbers.
std::vector<TSeg> PolygonSegments()
{
    std::vector<TSeg> s;
    // Rounding also closes the ring: for k = 200 the sine is not quite zero, but 500 * sin * 1000
    // rounds to zero, so v(200) equals v(0) and the last side ends exactly where the first begins.
    auto v = [](int k) {
        const double a = 2 * std::numbers::pi * k / 200;
        return std::pair{std::round(500 * std::cos(a) * 1000) / 1000, std::round(500 * std::sin(a) * 1000) / 1000};
    };
    for (int k = 0; k < 200; ++k) {
        const auto [x1, y1] = v(k);
        const auto [x2, y2] = v(k + 1);
        s.push_back({x1, y1, x2, y2});
    }
    return s;
}

double Perimeter(const std::vector<TSeg> &S)
{
    double p = 0;
    for (const TSeg &t : S)
        p += std::hypot(t.x2 - t.x1, t.y2 - t.y1);
    return p;
}

// Holds the segments as line elements of one layer, added with drawing off. The benchmarks build
// it before their loops, so filling the layer is not part of the trace time.
struct TSheet
{
    TOblOkn Doc{QStringLiteral("bench"), 1};
    TOblBufer &Layer() { return *Doc.TekView()->Items(1); }
    explicit TSheet(const std::vector<TSeg> &S)
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        for (const TSeg &t : S)
            AppendLin(Layer(), TPColor{}, 1, 0, 0, -1, LIN{{t.x1, t.y1}, {t.x2, t.y2}});
    }
};

// The common form in which both tracers answer. The initial values mean that no contour was found,
// and CgalTrace returns them unchanged when the point has no bounded face around it.
struct TTraced
{
    int Pieces = 0;
    double Length = 0;
    bool Closed = false;
};

// The scene is built from the view on every call, so its cost is in the time, as the building of
// the arrangement is in CgalTrace. The contour goes to a local buffer and leaves the sheet's layer
// alone, so one sheet serves all passes.
TTraced OursTrace(TSheet &Sheet, const Pnt &P)
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    TOblBufer contour(TempLayerNumber);
    const TKonturScene scene(*Sheet.Doc.TekView());
    const TKonturResult r = TraceContourAroundPoint(scene, P, contour);
    return {contour.Count(), ContourLength(contour, false), r.Zamknut};
}

#ifdef TV_HAVE_CGAL
using TCgK = CGAL::Exact_predicates_exact_constructions_kernel;
using TCgTraits = CGAL::Arr_segment_traits_2<TCgK>;
using TCgArr = CGAL::Arrangement_2<TCgTraits>;
using TCgPL = CGAL::Arr_landmarks_point_location<TCgArr>;

TTraced CgalTrace(const std::vector<TSeg> &S, const Pnt &P)
{
    std::vector<TCgTraits::X_monotone_curve_2> segs;
    segs.reserve(S.size());
    for (const TSeg &t : S)
        segs.emplace_back(TCgK::Point_2(t.x1, t.y1), TCgK::Point_2(t.x2, t.y2));
    TCgArr arr;
    // Inserting the whole range at once lets CGAL find the crossings in one sweep. The point
    // location is made after it, on the finished arrangement.
    CGAL::insert(arr, segs.begin(), segs.end());
    TCgPL pl(arr);
    const auto obj = pl.locate(TCgK::Point_2(P.xp, P.yp));
    TTraced r;
    // The located object can also be a vertex or an edge, when the point lies on a line. Those
    // cases and the unbounded face, which has no outer boundary to walk, give the empty answer.
    const TCgArr::Face_const_handle *f = boost::get<TCgArr::Face_const_handle>(&obj);
    if (!f || (*f)->is_unbounded())
        return r;
    // A circulator has no end: at the start e equals first, so the test has to come after the
    // step, or the walk would stop before its first edge.
    auto e = (*f)->outer_ccb(), first = e;
    // Collinear pieces of one segment that the arrangement split at vertices
    // of degree two count as one, as our pieces do.
    do {
        const auto &a = e->source()->point();
        const auto &b = e->target()->point();
        // The differences are taken in exact numbers and only then turned into doubles, so that
        // subtracting adds no rounding error.
        r.Length += std::hypot(CGAL::to_double(b.x() - a.x()), CGAL::to_double(b.y() - a.y()));
        // One piece for each halfedge. The vertical lines are split at the rows, so the cell
        // around (505, 505) gives four halfedges of length 10.
        ++r.Pieces;
    } while (++e != first);
    r.Closed = true;
    return r;
}
#endif

// Made at the first call and kept, so the CGAL benchmarks, which call this inside their loops, do
// not time the making of the segments.
const std::vector<TSeg> &Grid()
{
    static const std::vector<TSeg> s = GridSegments();
    return s;
}
const std::vector<TSeg> &Polygon()
{
    static const std::vector<TSeg> s = PolygonSegments();
    return s;
}
// The centre of the cell from 500 to 510 in both directions, away from all lines.
const Pnt GridPoint{505, 505};
// About 3.6 from the centre, far inside the radius of 500.
const Pnt PolygonPoint{3, 2};

// Both have to be closed, so two failed traces do not pass as equal. The lengths are compared with
// a tolerance, as the two sides add them up by different ways.
bool SameContour(const TTraced &A, const TTraced &B)
{
    return A.Closed && B.Closed && A.Pieces == B.Pieces && std::fabs(A.Length - B.Length) < 1e-6;
}

void BM_Trace_Grid_Ours(benchmark::State &state)
{
    TSheet sheet(Grid());
    TTraced r;
    for (auto _ : state)
        benchmark::DoNotOptimize(r = OursTrace(sheet, GridPoint));
    // Checks the result of the last pass: four sides of 10 give a length of 40.
    BenchExpect(state, r.Closed && r.Pieces == 4 && std::fabs(r.Length - 40) < 1e-9, "not the cell's four sides");
}
BENCHMARK(BM_Trace_Grid_Ours)->Unit(benchmark::kMillisecond);

void BM_Trace_Polygon_Ours(benchmark::State &state)
{
    TSheet sheet(Polygon());
    TTraced r;
    for (auto _ : state)
        benchmark::DoNotOptimize(r = OursTrace(sheet, PolygonPoint));
    // The expected length is the sum over the input segments, since for a single closed boundary
    // the contour is the input itself.
    BenchExpect(state, r.Closed && r.Pieces == 200 && std::fabs(r.Length - Perimeter(Polygon())) < 1e-6,
                "not the polygon");
}
BENCHMARK(BM_Trace_Polygon_Ours)->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_CGAL
void BM_Trace_Grid_CGAL(benchmark::State &state)
{
    TTraced r;
    for (auto _ : state)
        benchmark::DoNotOptimize(r = CgalTrace(Grid(), GridPoint));
    BenchExpect(state, r.Closed && r.Pieces == 4 && std::fabs(r.Length - 40) < 1e-9, "not the cell's four sides");
}
BENCHMARK(BM_Trace_Grid_CGAL)->Unit(benchmark::kMillisecond);

void BM_Trace_Polygon_CGAL(benchmark::State &state)
{
    TTraced r;
    for (auto _ : state)
        benchmark::DoNotOptimize(r = CgalTrace(Polygon(), PolygonPoint));
    // The length is not checked here; main compares it with our contour through SameContour before
    // the timing starts.
    BenchExpect(state, r.Closed && r.Pieces == 200, "not the polygon");
}
BENCHMARK(BM_Trace_Polygon_CGAL)->Unit(benchmark::kMillisecond);
#endif

// ---------------------------------------------------------------------------
// Transforms of the selection

class TImageBox : public IDraftPaintBox
{
public:
    // FImage has to stay declared before FPainter: members are made in that order, and the painter
    // opens on the image and must be gone before it. The white fill is needed too, as a new QImage
    // has undefined pixels and the preview benchmark expects white at the end.
    TImageBox() : FImage(1920, 1080, QImage::Format_RGB32), FPainter(&FImage) { FImage.fill(Qt::white); }
    int Width() const override { return FImage.width(); }
    int Height() const override { return FImage.height(); }
    QPainter *Canvas() override { return &FPainter; }
    QImage FImage;
    QPainter FPainter;
};

// A sheet with Count elements in its layer, all of them the selection.
struct TSelectionSheet
{
    TOblOkn Doc{QStringLiteral("sel"), 1};
    TOblBufer &Layer() { return *Doc.TekView()->Items(1); }
    // Puts the same elements in two places: the layer, and the shared temporary buffer that serves
    // as the selection. The buffer gets copies of its own, so that Trim can shorten the layer
    // without touching the selection.
    explicit TSelectionSheet(int Count)
    {
        Doc.Activate();
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        for (int i = 0; i < Count; ++i) {
            // Rows of 100 at a pitch of 10: with 10,000 elements the last one, i = 9999, stands at
            // (990, 990).
            const Pnt p{double(i % 100) * 10, double(i / 100) * 10};
            // A quarter circles, a quarter arcs and, through the default case, half lines.
            switch (i % 4) {
            case 0: AppendOkr(Layer(), TPColor{}, 1, -1, OKR{p, 3}); break;
            case 1: AppendDug(Layer(), TPColor{}, 1, 0, 0, -1, DUGA{true, p + Pnt{4, 0}, p + Pnt{0, 4}, p}); break;
            default: AppendLin(Layer(), TPColor{}, 1, 0, 0, -1, LIN{p, p + Pnt{8, 2}}); break;
            }
        }
        TOblBufer &temp = TempBufer();
        // The buffer is shared by all sheets, so whatever an earlier selection left has to go
        // first.
        temp.AllClear();
        for (int i = 0; i < Layer().Count(); ++i) {
            std::unique_ptr<TElement> c;
            Layer().Items(i)->Copy(c);
            // Ties the copy to the layer it came from; the benchmarks below count the committed
            // copies in that layer.
            c->AdresObl = &Layer();
            temp.Add(std::move(c));
        }
    }
    // The selected elements point at a layer of Doc. The body runs before the members are
    // destroyed, so they are gone before that layer is.
    ~TSelectionSheet() { TempBufer().AllClear(); }
    // The copies a commit added taken out again, and the undo list emptied.
    void Trim(int Keep)
    {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        // Relies on the commits adding at the end: the first Keep elements are the originals. With
        // 20,000 elements and Keep = 10,000, those from index 10,000 on are removed.
        if (Layer().Count() > Keep)
            Layer().TakeOutRange(Keep, Layer().Count() - Keep);
        while (Doc.OblOtkat->Count() > 0)
            Doc.OblOtkat->Delete(Doc.OblOtkat->Count() - 1, true);
    }
};

void BM_MovePreview_10k(benchmark::State &state)
{
    TSelectionSheet sheet(10000);
    TImageBox box;
    TParCanvas::SetPaint(&box);
    DraftState().KFokno = 1;
    UpdateWindowBounds();
    TOperTransform x{0.3, 1, {40, 30}, {0, 0}};
    // Puts the first picture on, because each pass begins by drawing the old one again to erase
    // it.
    OperPreview(x);
    for (auto _ : state) {
        OperPreview(x);   // the old picture off
        // The shift may change only between the erasing and the new drawing. With not-xor a
        // picture vanishes only when it is drawn a second time with the same transform.
        x.T.xp += 0.5;
        OperPreview(x);   // the new one on
    }
    // Erases the picture the last pass left, so that the image should be white again.
    OperPreview(x);
    // Reads the pixel at (960, 540), the middle of the image, as a sample of the whole.
    const QRgb corner = box.FImage.pixel(box.FImage.width() / 2, box.FImage.height() / 2);
    // The box is a local object, so the canvas has to let go of it before the function ends.
    TParCanvas::SetPaint(nullptr);
    BenchExpect(state, corner == qRgb(255, 255, 255), "the preview did not vanish");
}
BENCHMARK(BM_MovePreview_10k)->Unit(benchmark::kMillisecond);

void BM_MoveCommit_10k_Ours(benchmark::State &state)
{
    TSelectionSheet sheet(10000);
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    const TOperTransform x{0.3, 1, {40, 30}, {0, 0}};
    for (auto _ : state) {
        // Opens an undo group for each pass, so its cost counts as part of the commit.
        OperNewGroup();
        OperCommit(x, false);
        state.PauseTiming();
        // 10,000 originals and as many copies. The check and the trimming stay outside the timing,
        // and the trimming gives each pass the same sheet to start from.
        const bool ok = sheet.Layer().Count() == 20000;
        sheet.Trim(10000);
        // Timing is resumed before the check, so that the clock is running again on both ways out
        // of the pass.
        state.ResumeTiming();
        if (!BenchExpect(state, ok, "not every copy added"))
            break;
    }
}
BENCHMARK(BM_MoveCommit_10k_Ours)->Unit(benchmark::kMillisecond);

void BM_MoveCommit_10k_Affin(benchmark::State &state)
{
    TSelectionSheet sheet(10000);
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    for (auto _ : state) {
        TOblBufer &temp = TempBufer();
        for (int i = 0; i < temp.Count(); ++i)
            temp.Items(i)->Affin(true, 0.3, 40, 30, 1, Pnt{0, 0}, true);
        state.PauseTiming();
        const bool ok = sheet.Layer().Count() == 20000;
        sheet.Trim(10000);
        state.ResumeTiming();
        if (!BenchExpect(state, ok, "not every copy added"))
            break;
    }
}
BENCHMARK(BM_MoveCommit_10k_Affin)->Unit(benchmark::kMillisecond);

// The sheet is not used: the commits take the selection from the shared buffer. A single group is
// opened before the 10,000 commits, and BM_Grid_100x100_Undo depends on that, as it takes all of
// them back with one call. The first copy has a zero shift and lies on the originals, so there are
// 10,000 * 20 = 200,000 copies.
void GridOurs(TSelectionSheet &)
{
    OperNewGroup();
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j)
            OperCommit(TOperTransform{0, 1, {j * 100.0, i * 100.0}, {0, 0}}, true);
}

void BM_Grid_100x100_Ours(benchmark::State &state)
{
    TSelectionSheet sheet(20);
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    for (auto _ : state) {
        GridOurs(sheet);
        state.PauseTiming();
        const bool ok = sheet.Layer().Count() == 20 + 200000;
        sheet.Trim(20);
        state.ResumeTiming();
        if (!BenchExpect(state, ok, "not every copy added"))
            break;
    }
}
BENCHMARK(BM_Grid_100x100_Ours)->Unit(benchmark::kMillisecond);

void BM_Grid_100x100_Affin(benchmark::State &state)
{
    TSelectionSheet sheet(20);
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    for (auto _ : state) {
        TOblBufer &temp = TempBufer();
        // Same order and shifts as in GridOurs, with the columns running fastest.
        for (int i = 0; i < 100; ++i)
            for (int j = 0; j < 100; ++j)
                for (int k = 0; k < temp.Count(); ++k)
                    temp.Items(k)->Affin(true, 0, j * 100.0, i * 100.0, 1, Pnt{0, 0}, true);
        state.PauseTiming();
        const bool ok = sheet.Layer().Count() == 20 + 200000;
        sheet.Trim(20);
        state.ResumeTiming();
        if (!BenchExpect(state, ok, "not every copy added"))
            break;
    }
}
BENCHMARK(BM_Grid_100x100_Affin)->Unit(benchmark::kMillisecond);

void BM_Grid_100x100_Undo(benchmark::State &state)
{
    TSelectionSheet sheet(20);
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    for (auto _ : state) {
        // Each undo needs a fresh grid, and making it takes no part in the time.
        state.PauseTiming();
        GridOurs(sheet);
        state.ResumeTiming();
        // One call has to undo the whole group, so the layer is expected to be back at its 20
        // originals.
        sheet.Doc.OblOtkat->GetOO();
        state.PauseTiming();
        const bool ok = sheet.Layer().Count() == 20;
        // Also empties the undo list, so that nothing of this pass is carried into the next.
        sheet.Trim(20);
        state.ResumeTiming();
        if (!BenchExpect(state, ok, "the undo left copies"))
            break;
    }
}
BENCHMARK(BM_Grid_100x100_Undo)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    {
        // The block ends these sheets before the benchmarks make their own.
        TSheet grid(Grid()), polygon(Polygon());
        // Has to come before any other trace, as it measures the first call in the process.
        const TTraced g = ColdCall("trace in a 100 x 100 grid", "BM_Trace_Grid_Ours", [&] { return OursTrace(grid, GridPoint); });
        const TTraced p = OursTrace(polygon, PolygonPoint);
        // A wrong contour ends the program with 1, so that no times are printed for a trace that
        // failed.
        if (!(g.Closed && g.Pieces == 4 && p.Closed && p.Pieces == 200))
            return 1;
#ifdef TV_HAVE_CGAL
        if (!SameContour(g, CgalTrace(Grid(), GridPoint)) || !SameContour(p, CgalTrace(Polygon(), PolygonPoint))) {
            std::fprintf(stderr, "the contours of CGAL and ours differ\n");
            return 1;
        }
#endif
    }
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        PrintRatio(rep, "trace, 100 x 100 grid", "BM_Trace_Grid_Ours", "BM_Trace_Grid_CGAL", 2);
        PrintRatio(rep, "trace, 200-node boundary", "BM_Trace_Polygon_Ours", "BM_Trace_Polygon_CGAL", 2);
        // One frame at 60 Hz is 1000 / 60 = 16.7 ms.
        PrintTimeGoal(rep, "move preview of 10k elements, 1920 x 1080", "BM_MovePreview_10k", 16.7, "ms");
        PrintTimeRatio(rep, "move commit of 10k elements vs Affin", "BM_MoveCommit_10k_Ours", "BM_MoveCommit_10k_Affin",
                       1.5);
        PrintTimeRatio(rep, "100 x 100 grid of 20 elements vs Affin", "BM_Grid_100x100_Ours", "BM_Grid_100x100_Affin",
                       1.5);
        PrintTimeGoal(rep, "undo of the 200,000-copy grid", "BM_Grid_100x100_Undo", 16.7, "ms");
    });
}
