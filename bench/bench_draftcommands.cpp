// The geometry commands: 100,000 patterned lines redrawn into a full-HD image
// (against Qt's painter drawing the same lines with a dash pattern of the
// same dash lengths, waves and breaks as polylines of the same points), the
// hatch of a 1,000 x 600 mm region round 200 islands (against Clipper
// clipping the same horizontal open paths against the boundary flattened
// within 10 um), and a 50-point natural spline sampled along 10,000 units
// (against GSL's natural cubic spline evaluating the same parameters); the
// smoothing and taut splines of the same points are timed with the smoothing
// search's iterations.
#include "BenchRatio.h"

#include "draft2d/commands/HatchGen.h"
#include "draft2d/commands/SpecialLine.h"
#include "draft2d/commands/splwinDat.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"

#ifdef TV_HAVE_CLIPPER
#include <clipper.hpp>
#endif
#ifdef TV_HAVE_GSL
#include <gsl/gsl_spline.h>
#endif

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr int ImgW = 1920, ImgH = 1080;
constexpr int LineCount = 100000;

// Sets the view that both pictures share: 4 pixels per mm with the sheet's origin in the corner,
// so 1920 x 1080 pixels show 480 x 269.75 mm. TPixelRecorder and PeerLines repeat the factor 4 and
// the ImgH - 1 flip as plain numbers, so a change of scale here must be made there too.
void SheetView()
{
    TDraftState &s = DraftState();
    s.PixPerMmX = s.PixPerMmY = 4;
    s.PaintHeight = ImgH - 1;
    s.Xokno = s.Yokno = 0;
    s.KFokno = 1;
    s.mstb = 1;
    s.OknoMmX = ImgW / 4.0;
    s.OknoMmY = (ImgH - 1) / 4.0;
    UpdateWindowBounds();
}

// ---------------------------------------------------------------------------
// Patterned lines

struct TLineCase
{
    int Type;
    LIN L;
};

// Built once from a fixed seed, so our drawing and the peer's input come from the same 100,000
// lines.
const std::vector<TLineCase> &Lines()
{
    static const std::vector<TLineCase> lines = [] {
        std::vector<TLineCase> v;
        std::mt19937 rng(7);
        // Start points keep 10 mm from the left and lower edges of the view, while lengths of up
        // to 200 mm in any direction let many lines run out of it, so clipping is part of the
        // work.
        std::uniform_real_distribution<double> x(10, 470), y(10, 260), len(20, 200), ang(0, 2 * Pi);
        const int types[] = {3, 4, 6, 7, 9};
        for (int i = 0; i < LineCount; ++i) {
            // Braces evaluate left to right, so x is always drawn before y; with call parentheses
            // the order, and so the picture, could depend on the compiler.
            const Pnt p{x(rng), y(rng)};
            const double a = ang(rng), l = len(rng);
            // The five types take turns, which gives 20,000 lines of each.
            v.push_back({types[i % 5], LIN{p, {p.xp + l * std::cos(a), p.yp + l * std::sin(a)}}});
        }
        return v;
    }();
    return lines;
}

// Expects SheetView to have been called. The painter reaches the drawing code through the shared
// TekCanvas rather than as an argument.
void DrawOurs(QImage &Img)
{
    Img.fill(Qt::white);
    QPainter p(&Img);
    DraftState().TekCanvas = &p;
    for (const TLineCase &c : Lines())
        DrawSpecialLine(1, 0, c.Type, 0, 0, c.L, nullptr);
    // The painter dies at the closing brace, so the shared pointer must not outlive it.
    DraftState().TekCanvas = nullptr;
}

// The peer's input: per line its dash pattern in pixels (dash, gap, dot ...)
// or its polyline, from the same pattern lengths.
struct TPeerLine
{
    QLineF Line;
    QVector<qreal> Dashes;   // empty: a polyline or a plain line
    // When this is filled, DrawPeer ignores Line and Dashes.
    QPolygonF Points;
};

// Turns the plotter's pen moves into pixel polylines. Moves up to (0, 0), then down to (1, 0) and
// (2, 0) give one run (0, 1079), (4, 1079), (8, 1079); a later move up to (4, 0) and down to (5,
// 0) opens a second run from (16, 1079) to (20, 1079).
class TPixelRecorder final : public TStrokePlotter
{
public:
    void Plot(bool Down, const Pnt &P) override
    {
        const QPointF q(P.xp * 4, (ImgH - 1) - P.yp * 4);
        if (Down) {
            // A new run starts only when the pen really went elsewhere; lifting it and coming down
            // at the same point continues the old run. Each run gets Last and then q, so it has at
            // least two points and back() is valid.
            if (Runs.empty() || Runs.back().back() != Last)
                Runs.push_back({Last});
            Runs.back() << q;
        }
        Last = q;
    }
    std::vector<QPolygonF> Runs;
    QPointF Last;
};

const std::vector<TPeerLine> &PeerLines()
{
    static const std::vector<TPeerLine> peer = [] {
        // The clipping below reads the window's bounds from the shared state, so the view has to
        // be set first.
        SheetView();
        std::vector<TPeerLine> v;
        for (const TLineCase &c : Lines()) {
            TPeerLine p;
            LIN l = c.L;
            const TDraftState &s = DraftState();
            // Clips the copy l, while c.L stays whole for PlotSpecialLine. Type 6 is left
            // unclipped, as only its plotted points are drawn.
            if (c.Type != 6 && !ClipToWindow(s.OknoMin, s.OknoMax, l.pl1, l.pl2))
                continue;
            // Sheet y grows upwards and image y downwards: y = 10 mm becomes row 1079 - 40 = 1039.
            p.Line = QLineF(l.pl1.xp * 4, (ImgH - 1) - l.pl1.yp * 4, l.pl2.xp * 4, (ImgH - 1) - l.pl2.yp * 4);
            TPixelRecorder rec;
            if (c.Type == 6 || c.Type == 9) {
                PlotSpecialLine(c.Type, c.L, rec);
                for (const QPolygonF &r : rec.Runs)
                    p.Points << r;
            } else {
                PlotSpecialLine(c.Type, c.L, rec);
                // Dash, gap and dot lengths of the same pattern, in pixels.
                const double len = std::hypot(l.pl2.xp - l.pl1.xp, l.pl2.yp - l.pl1.yp);
                const size_t n = rec.Runs.size();
                // A single run means the pattern did not break the line; Dashes then stays empty
                // and DrawPeer draws it plain.
                if (n > 1) {
                    // The dash is measured on the first run, since its length may differ from line
                    // to line. The gap is 8 pixels (2 mm) and the dot 2 pixels (0.5 mm); type 4
                    // has one dot between dashes and type 7, the last branch, has two.
                    const double dash = QLineF(rec.Runs[0].front(), rec.Runs[0].back()).length();
                    if (c.Type == 3)
                        p.Dashes = {dash, 8};
                    else if (c.Type == 4)
                        p.Dashes = {dash, 8, 2, 8};
                    else
                        p.Dashes = {dash, 8, 2, 8, 2, 8};
                }
                (void)len;
            }
            v.push_back(p);
        }
        return v;
    }();
    return peer;
}

void DrawPeer(QImage &Img)
{
    Img.fill(Qt::white);
    QPainter p(&Img);
    QPen plain(Qt::black, 1);
    // Qt's default square cap would lengthen every dash by half a pen width at both ends and
    // narrow the gaps.
    plain.setCapStyle(Qt::FlatCap);
    for (const TPeerLine &l : PeerLines()) {
        // The order of the tests matters: a polyline has no dashes either, so it must be
        // recognised before the plain line.
        if (!l.Points.isEmpty()) {
            p.setPen(plain);
            p.drawPolyline(l.Points);
        } else if (l.Dashes.isEmpty()) {
            p.setPen(plain);
            p.drawLine(l.Line);
        } else {
            QPen pen = plain;
            // Qt counts dash lengths in pen widths; with a pen 1 wide they are the pixels
            // PeerLines computed.
            pen.setDashPattern(l.Dashes);
            p.setPen(pen);
            p.drawLine(l.Line);
        }
    }
}

// Counts the pixels that are not pure white. Rows are read as 32-bit values, so the image must be
// Format_RGB32, whose alpha of 255 matches that of qRgb.
int Ink(const QImage &Img)
{
    int n = 0;
    for (int y = 0; y < Img.height(); ++y) {
        const QRgb *row = reinterpret_cast<const QRgb *>(Img.constScanLine(y));
        for (int x = 0; x < Img.width(); ++x)
            n += row[x] != qRgb(255, 255, 255);
    }
    return n;
}

void BM_Lines_Ours(benchmark::State &state)
{
    // PeerLines sets the view only on its first call, so this benchmark sets it for itself.
    SheetView();
    QImage img(ImgW, ImgH, QImage::Format_RGB32), peer(ImgW, ImgH, QImage::Format_RGB32);
    DrawOurs(img);
    DrawPeer(peer);
    // The same strokes: the ink of both pictures within a tenth.
    const int a = Ink(img), b = Ink(peer);
    // With 500,000 inked pixels in the peer's picture ours must differ by fewer than 50,000. Two
    // blank pictures fail as well, because 0 < 0 is false.
    if (!BenchExpect(state, std::abs(a - b) < 0.1 * b, "the pictures' ink differs by more than a tenth"))
        return;
    WarmUp([&] { DrawOurs(img); });
    for (auto _ : state)
        DrawOurs(img);
}
BENCHMARK(BM_Lines_Ours)->Unit(benchmark::kMillisecond);

void BM_Lines_QtPen(benchmark::State &state)
{
    QImage img(ImgW, ImgH, QImage::Format_RGB32);
    // Builds the peer's input here, so that plotting the patterns is not timed.
    PeerLines();
    WarmUp([&] { DrawPeer(img); });
    for (auto _ : state)
        DrawPeer(img);
}
BENCHMARK(BM_Lines_QtPen)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Hatch

constexpr double RegionW = 1000, RegionH = 600, IslandR = 10.25;

// Filled on the first call and shared afterwards; a non-empty buffer is the sign that it is ready.
// Drawing is switched off while the elements are added.
TOblBufer &HatchBoundary()
{
    static TOblBufer b(TempLayerNumber);
    if (b.Count() == 0) {
        TDraftValueScope<bool> off(DraftState().DrawOff, true);
        const Pnt c[4] = {{0, 0}, {RegionW, 0}, {RegionW, RegionH}, {0, RegionH}};
        for (int i = 0; i < 4; ++i)
            AddLin(&b, TPColor{}, 1, 0, 0, -1, LIN{c[i], c[(i + 1) % 4]});
        // Islands stand 50 apart in x and 60 in y with radius 10.25, so they touch neither each
        // other nor the border. The lowest row spans y 20.25 to 40.75, between the scan lines at
        // 19.5 and 20.5 and at 40.5 and 41.5, so no scan line is a tangent, where a tiny rounding
        // would add or lose a stretch.
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 10; ++j)
                AddOkr(&b, TPColor{}, 1, -1, OKR{{25 + 50.0 * i, 30.5 + 60.0 * j}, IslandR});
    }
    return b;
}

// One piece of a hatch line, with X1 not greater than X2 whichever way it was drawn.
struct TStretch
{
    double Y, X1, X2;
};

class TStretches final : public THatchSink
{
public:
    // Keeps only A's y, so it suits horizontal strokes alone.
    void Stroke(const Pnt &A, const Pnt &B) override { Out.push_back({A.yp, std::min(A.xp, B.xp), std::max(A.xp, B.xp)}); }
    void Arc(const DUGA &) override {}
    std::vector<TStretch> Out;
};

std::vector<TStretch> HatchOurs()
{
    DraftState().mstb = 1;
    TStretches s;
    // Room to spare: 210 scan lines cross islands and give 21 stretches each, the other 390 give
    // one, 4,800 in all.
    s.Out.reserve(20000);
    GenerateHatch(hkMetal, 0, HatchBoundary(), 1, s);
    // Out is a member, not a local variable, so without the move the return would copy it.
    return std::move(s.Out);
}

// The two generators may give the stretches in different orders; sorting by line and then by left
// end lets them be compared pair by pair.
void Sorted(std::vector<TStretch> &V)
{
    std::sort(V.begin(), V.end(), [](const TStretch &a, const TStretch &b) {
        return a.Y != b.Y ? a.Y < b.Y : a.X1 < b.X1;
    });
}

#ifdef TV_HAVE_CLIPPER
constexpr double ClipScale = 1e5;   // 10 nm units

struct TClipperInput
{
    ClipperLib::Paths Boundary, Lines;
};

const TClipperInput &ClipperInput()
{
    static const TClipperInput in = [] {
        TClipperInput c;
        // Clipper works on integers: 10.25 becomes 1,025,000, rounded to the nearest unit.
        auto P = [](double x, double y) {
            return ClipperLib::IntPoint(ClipperLib::cInt(std::llround(x * ClipScale)),
                                        ClipperLib::cInt(std::llround(y * ClipScale)));
        };
        c.Boundary.push_back({P(0, 0), P(RegionW, 0), P(RegionW, RegionH), P(0, RegionH)});
        // Circles within 10 um, with a vertex on every scan line they cross
        // (so that a crossing does not lie on a chord).
        const double step = 2 * std::acos(1 - 0.01 / IslandR);
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 10; ++j) {
                const double cx = 25 + 50.0 * i, cy = 30.5 + 60.0 * j;
                std::vector<double> angles;
                // Visits the scan lines that cross this circle. For cy = 30.5 the start is
                // ceil(19.75) + 0.5 = 20.5 and the last is 40.5, which makes 21 lines and 42
                // angles.
                for (double y = std::ceil(cy - IslandR - 0.5) + 0.5; y < cy + IslandR; y += 1) {
                    const double a = std::asin((y - cy) / IslandR);
                    angles.push_back(a);
                    // The asin gives the crossing on the right half; Pi - a is its mirror on the
                    // left at the same height.
                    angles.push_back(Pi - a);
                }
                std::sort(angles.begin(), angles.end());
                ClipperLib::Path ring;
                for (size_t k = 0; k < angles.size(); ++k) {
                    // The arc after the last angle runs to the first one a full turn later, which
                    // closes the ring.
                    const double a0 = angles[k], a1 = k + 1 < angles.size() ? angles[k + 1] : angles[0] + 2 * Pi;
                    // A chord over the angle step strays 0.01 from the circle; for this radius
                    // step is about 0.088 rad, so an arc of 0.2 rad is cut into 3 parts.
                    const int parts = std::max(1, int(std::ceil((a1 - a0) / step)));
                    // The arc's end is left out, as it is the first vertex of the next arc.
                    for (int q = 0; q < parts; ++q) {
                        const double a = a0 + (a1 - a0) * q / parts;
                        ring.push_back(P(cx + IslandR * std::cos(a), cy + IslandR * std::sin(a)));
                    }
                }
                c.Boundary.push_back(ring);
            }
        // The 600 lines overshoot the region by 1 on both sides, so their ends are cut by the
        // border instead of lying on it.
        for (double y = 0.5; y < RegionH; y += 1)
            c.Lines.push_back({P(-1, y), P(RegionW + 1, y)});
        return c;
    }();
    return in;
}

std::vector<TStretch> HatchClipper()
{
    const TClipperInput &in = ClipperInput();
    ClipperLib::Clipper c;
    // The false marks the paths as open. Clipper accepts open paths only as subjects and returns
    // them only through a PolyTree.
    c.AddPaths(in.Lines, ClipperLib::ptSubject, false);
    c.AddPaths(in.Boundary, ClipperLib::ptClip, true);
    ClipperLib::PolyTree tree;
    // Under the even-odd rule the islands are holes whatever the direction of their rings.
    c.Execute(ClipperLib::ctIntersection, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
    ClipperLib::Paths open;
    ClipperLib::OpenPathsFromPolyTree(tree, open);
    std::vector<TStretch> v;
    v.reserve(open.size());
    for (const ClipperLib::Path &p : open) {
        if (p.size() < 2)
            continue;
        const double x1 = double(p.front().X) / ClipScale, x2 = double(p.back().X) / ClipScale;
        v.push_back({double(p.front().Y) / ClipScale, std::min(x1, x2), std::max(x1, x2)});
    }
    return v;
}

// Takes copies because it sorts them. Stretches match when y and both ends agree within 0.01; the
// sizes are compared first, since the loop indexes both lists with one counter.
bool SameStretches(std::vector<TStretch> A, std::vector<TStretch> B)
{
    Sorted(A);
    Sorted(B);
    if (A.size() != B.size())
        return false;
    for (size_t i = 0; i < A.size(); ++i)
        if (std::fabs(A[i].Y - B[i].Y) > 0.01 || std::fabs(A[i].X1 - B[i].X1) > 0.01 ||
            std::fabs(A[i].X2 - B[i].X2) > 0.01)
            return false;
    return true;
}
#endif

void BM_Hatch_Ours(benchmark::State &state)
{
    // Makes the boundary before timing, also in a build without Clipper, where the comparison
    // below is left out.
    HatchBoundary();
#ifdef TV_HAVE_CLIPPER
    if (!BenchExpect(state, SameStretches(HatchOurs(), HatchClipper()), "the stretches differ from Clipper's"))
        return;
#endif
    WarmUp([] { benchmark::DoNotOptimize(HatchOurs()); });
    for (auto _ : state)
        benchmark::DoNotOptimize(HatchOurs());
}
BENCHMARK(BM_Hatch_Ours)->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_CLIPPER
void BM_Hatch_Clipper(benchmark::State &state)
{
    ClipperInput();
    WarmUp([] { benchmark::DoNotOptimize(HatchClipper()); });
    for (auto _ : state)
        benchmark::DoNotOptimize(HatchClipper());
}
BENCHMARK(BM_Hatch_Clipper)->Unit(benchmark::kMillisecond);
#endif

// ---------------------------------------------------------------------------
// Splines

struct TSplinePoints
{
    std::vector<double> X, Y;
};

const TSplinePoints &SplinePoints()
{
    static const TSplinePoints p = [] {
        TSplinePoints s;
        std::mt19937 rng(3);
        std::uniform_real_distribution<double> dy(-80, 80);
        // Knots lie at x = 0, 200 ... 9800 with heights within 80 of zero, the same on every run
        // because of the fixed seed.
        for (int i = 0; i < 50; ++i) {
            s.X.push_back(i * 200.0);
            s.Y.push_back(dy(rng));
        }
        return s;
    }();
    return p;
}

std::vector<Pnt> SplineOurs(uint16_t Kind, std::array<TSmoothingInfo, 2> *Info = nullptr)
{
    std::vector<Pnt> s;
    SampleSplinePoints(Kind, SplinePoints().X, SplinePoints().Y, s, Info);
    return s;
}

#ifdef TV_HAVE_GSL
// The same sampling loop over GSL's natural cubic splines of x(t) and y(t).
std::vector<Pnt> SplineGsl()
{
    const TSplinePoints &p = SplinePoints();
    // Our own parameters are handed to GSL, so both sides evaluate the same curve; GSL needs them
    // strictly increasing.
    const std::vector<double> t = SplineParameters(skNatural, p.X, p.Y);
    const size_t n = t.size();
    // Each accelerator remembers the last interval found, which suits parameters that only grow.
    gsl_interp_accel *ax = gsl_interp_accel_alloc(), *ay = gsl_interp_accel_alloc();
    gsl_spline *sx = gsl_spline_alloc(gsl_interp_cspline, n), *sy = gsl_spline_alloc(gsl_interp_cspline, n);
    gsl_spline_init(sx, t.data(), p.X.data(), n);
    gsl_spline_init(sy, t.data(), p.Y.data(), n);
    std::vector<Pnt> s;
    double tt = t[0];
    size_t u = 0;
    // u is the interval being sampled; the loop ends when u reaches the last knot.
    while (u + 1 < n) {
        const double x = gsl_spline_eval(sx, tt, ax), y = gsl_spline_eval(sy, tt, ay);
        const double v = std::hypot(gsl_spline_eval_deriv(sx, tt, ax), gsl_spline_eval_deriv(sy, tt, ay));
        double next = t[u + 1];
        if (v != 0) {
            s.push_back({x, y});
            // Dividing by the speed makes the samples about SplineSampleStep apart along the
            // curve: at speed 2 the parameter advances by half the step. At speed 0 nothing is
            // stored and the walk goes on to the next knot.
            next = tt + SplineSampleStep / v;
        }
        tt = next;
        // A step past a knot is pulled back onto it, so each interval starts exactly at its knot
        // and the step before may be shorter.
        if (tt >= t[u + 1]) {
            ++u;
            tt = t[u];
        }
    }
    // The loop stops on reaching the last knot without sampling it, so the curve's end is added
    // here.
    s.push_back({gsl_spline_eval(sx, t[n - 1], ax), gsl_spline_eval(sy, t[n - 1], ay)});
    gsl_spline_free(sx);
    gsl_spline_free(sy);
    gsl_interp_accel_free(ax);
    gsl_interp_accel_free(ay);
    return s;
}
#endif

void BM_Spline_Ours(benchmark::State &state)
{
    DraftState().mstb = 1;
#ifdef TV_HAVE_GSL
    const std::vector<Pnt> a = SplineOurs(skNatural), b = SplineGsl();
    // Equal sizes are required first; the loop then stops at the first pair that differs by 1e-6
    // or more.
    bool same = a.size() == b.size();
    for (size_t i = 0; same && i < a.size(); ++i)
        same = std::fabs(a[i].xp - b[i].xp) < 1e-6 && std::fabs(a[i].yp - b[i].yp) < 1e-6;
    if (!BenchExpect(state, same, "the samples differ from GSL's"))
        return;
#endif
    WarmUp([] { benchmark::DoNotOptimize(SplineOurs(skNatural)); });
    for (auto _ : state)
        benchmark::DoNotOptimize(SplineOurs(skNatural));
    // Counted by one more run after the loop, outside the measured time.
    state.counters["samples"] = double(SplineOurs(skNatural).size());
}
BENCHMARK(BM_Spline_Ours)->Unit(benchmark::kMicrosecond);

#ifdef TV_HAVE_GSL
void BM_Spline_Gsl(benchmark::State &state)
{
    WarmUp([] { benchmark::DoNotOptimize(SplineGsl()); });
    for (auto _ : state)
        benchmark::DoNotOptimize(SplineGsl());
}
BENCHMARK(BM_Spline_Gsl)->Unit(benchmark::kMicrosecond);
#endif

void BM_Spline_Smoothing(benchmark::State &state)
{
    DraftState().mstb = 1;
    std::array<TSmoothingInfo, 2> info;
    // One untimed run collects the search's figures; the timed runs pass no Info.
    SplineOurs(skSmoothing, &info);
    for (auto _ : state)
        benchmark::DoNotOptimize(SplineOurs(skSmoothing));
    state.counters["iterations_x"] = info[0].Iterations;
    state.counters["iterations_y"] = info[1].Iterations;
    state.counters["p_y"] = info[1].P;
}
BENCHMARK(BM_Spline_Smoothing)->Unit(benchmark::kMicrosecond);

void BM_Spline_Taut(benchmark::State &state)
{
    DraftState().mstb = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(SplineOurs(skTaut));
}
BENCHMARK(BM_Spline_Taut)->Unit(benchmark::kMicrosecond);

} // namespace

// The cold calls must come before RunWithRatios, or they would no longer be the first calls in the
// process. The shared inputs are built on first use, so the cold times of the lines and the hatch
// include making them.
int main(int argc, char **argv)
{
    // Qt removes the options it knows from argc and argv, and the benchmark library gets what is
    // left.
    QGuiApplication app(argc, argv);
    ColdCall("100,000 patterned lines", "BM_Lines_Ours", [] {
        SheetView();
        QImage img(ImgW, ImgH, QImage::Format_RGB32);
        DrawOurs(img);
    });
    ColdCall("Hatch 1000 x 600 round 200 islands", "BM_Hatch_Ours", [] { HatchOurs(); });
    // SplineOurs does not set mstb itself; it is 1 here because SheetView and HatchOurs have set
    // it above.
    ColdCall("Natural spline of 50 points", "BM_Spline_Ours", [] { SplineOurs(skNatural); });
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        // The benchmarks are named by strings, so renaming a BM_ function means changing its name
        // here and in the cold calls too.
        PrintTimeRatio(rep, "Patterned lines vs QPen dash patterns", "BM_Lines_Ours", "BM_Lines_QtPen", 2);
        PrintTimeRatio(rep, "Hatch vs Clipper open paths", "BM_Hatch_Ours", "BM_Hatch_Clipper", 1.5);
        PrintTimeRatio(rep, "Natural spline vs GSL cspline", "BM_Spline_Ours", "BM_Spline_Gsl", 1.5);
    });
}
