// The drafting services: picking the nearest element of a layer (against a
// linear scan of the same segments with Boost.Geometry's comparable_distance,
// a Boost R-tree's nearest query beside it), a dashed circle at the largest
// zoom (against Qt's painter drawing the visible arc with a 4/4 mm dash
// pattern, both checked on the pixels) and the chaining of loose segments into
// contours (against the geometry layer's chaining of the same segments).
#include "BenchRatio.h"

#include "draft2d/model/DraftCurves.h"
#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftListOps.h"
#include "draft2d/model/DraftPick.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeText.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/Geometry2DElemList.h"

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

namespace {

constexpr double Pi = std::numbers::pi;
// The summary relies on this being 1000: a run's milliseconds then read directly as microseconds
// per pick.
constexpr int PickPoints = 1000;
const TPColor Black{};

using BPoint = bg::model::d2::point_xy<double>;
using BSegment = bg::model::segment<BPoint>;
using BTree = bgi::rtree<std::pair<BSegment, int>, bgi::rstar<16>>;

// ---------------------------------------------------------------------------
// Picking

struct TPickData
{
    TOblBufer Mixed{TempLayerNumber};   // lines, arcs, circles and a few texts
    TOblBufer Lines{TempLayerNumber};   // the lines alone
    std::vector<BSegment> Segments;     // the same lines
    // Each entry carries the segment's index, which is the same in Segments and Lines, so answers
    // from all three can be compared.
    BTree Tree;
    std::vector<Pnt> Points;
};

// Builds the data for each N once and keeps it for the whole process, so the benchmarks of one
// size share the same layers, tree and points. The map holds pointers, so a returned reference
// stays valid when another size is added.
TPickData &PickData(int N)
{
    static std::map<int, std::unique_ptr<TPickData>> data;
    // For a new N this inserts a null pointer, which is the sign that the data must still be
    // built.
    auto &d = data[N];
    if (d)
        return *d;
    d = std::make_unique<TPickData>();
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    // Seeded with N, so a given size gets the same data each time it is built.
    std::mt19937 rng(N);
    std::uniform_real_distribution<double> u(0, 2000), len(1, 30), ang(0, 2 * Pi);
    std::vector<std::pair<BSegment, int>> entries;
    for (int i = 0; i < N; ++i) {
        // Each step draws the same four numbers whatever kind of element follows, so the kinds in
        // the mixed layer have no influence on the plain lines.
        const Pnt p{u(rng), u(rng)};
        const double a = ang(rng), r = len(rng);
        const LIN l{p, {p.xp + r * std::cos(a), p.yp + r * std::sin(a)}};
        AddLin(&d->Lines, Black, 1, 0, 0, 0, l);
        const BSegment s{{l.xl1(), l.yl1()}, {l.xl2(), l.yl2()}};
        d->Segments.push_back(s);
        entries.emplace_back(s, i);
        // Of every 100 elements, 79 are lines, 10 arcs, 10 circles and 1 a text. Remainders 0 to 6
        // give lines, and so do nine of the ten cases with remainder 9.
        switch (i % 10) {
        case 7:
            // A quarter arc about p. Its second end is the first turned by 90 degrees: with p at
            // (0, 0) and pl2 at (10, 0) it is (0, 10).
            AddDug(&d->Mixed, Black, 1, 0, 0, 0, DUGA{true, l.pl2, {p.xp - (l.yl2() - p.yp), p.yp + (l.xl2() - p.xp)}, p});
            break;
        case 8:
            AddOkr(&d->Mixed, Black, 1, 0, OKR{p, r / 2});
            break;
        case 9:
            if (i % 100 == 99) {
                AddText(d->Mixed, Black, QString(), false, a, 3.5, 1, 0, 0, p, QStringLiteral("Поз. 12"));
                break;
            }
            [[fallthrough]];
        default:
            AddLin(&d->Mixed, Black, 1, 0, 0, 0, l);
        }
    }
    // Handing over the whole range at once lets Boost pack the tree instead of inserting the
    // segments one at a time.
    d->Tree = BTree(entries.begin(), entries.end());
    for (int i = 0; i < PickPoints; ++i)
        d->Points.push_back({u(rng), u(rng)});
    return *d;
}

// Ours: every point picked from the layer; the indices and distances.
void PickAll(TOblBufer &Layer, const std::vector<Pnt> &Points, std::vector<int> &Index, std::vector<double> &Dist)
{
    const TElemKinds kinds = MakeElemKinds({0, 1, 2, 3, 5});
    Index.resize(Points.size());
    Dist.resize(Points.size());
    for (size_t i = 0; i < Points.size(); ++i) {
        // A new result for every point, so the distance found for the previous point cannot limit
        // this search.
        Primitiv r;
        FindNearestElem(Layer, kinds, Points[i], r);
        Index[i] = r.adres;
        Dist[i] = r.MIN;
    }
}

// The peer: a linear scan with comparable_distance, strictly nearer wins.
void ScanAll(const std::vector<BSegment> &Segs, const std::vector<Pnt> &Points, std::vector<int> &Index,
             std::vector<double> &Dist)
{
    Index.resize(Points.size());
    Dist.resize(Points.size());
    for (size_t i = 0; i < Points.size(); ++i) {
        const BPoint p{Points[i].xp, Points[i].yp};
        // Holds a squared distance: comparable_distance leaves out the root, which does not change
        // which segment is nearest. One root at the end gives the true distance.
        double best = std::numeric_limits<double>::max();
        int at = -1;
        for (size_t k = 0; k < Segs.size(); ++k) {
            const double d = bg::comparable_distance(p, Segs[k]);
            // Strictly less, so among equally near segments the one with the lowest index stays.
            // With no segments the index remains -1.
            if (d < best) {
                best = d;
                at = int(k);
            }
        }
        Index[i] = at;
        Dist[i] = std::sqrt(best);
    }
}

void TreeAll(const BTree &Tree, const std::vector<Pnt> &Points, std::vector<int> &Index)
{
    Index.resize(Points.size());
    std::vector<std::pair<BSegment, int>> hit;
    for (size_t i = 0; i < Points.size(); ++i) {
        // The query appends to hit, so without clearing it front() would still be the first
        // point's answer.
        hit.clear();
        Tree.query(bgi::nearest(BPoint{Points[i].xp, Points[i].yp}, 1), std::back_inserter(hit));
        Index[i] = hit.empty() ? -1 : hit.front().second;
    }
}

// The same nearest segment at the same distance. The drafting projection
// measures an end point within the drafting tolerance as 0 away, so distances
// agree within that tolerance and elements that near each other may swap.
bool SameAnswers(const std::vector<int> &IA, const std::vector<double> &DA, const std::vector<int> &IB,
                 const std::vector<double> &DB)
{
    const double tol = DraftState().DraftTolerance;
    size_t swapped = 0;
    for (size_t i = 0; i < IA.size(); ++i) {
        // One distance outside the tolerance fails the whole comparison; only the choice of
        // element is allowed some slack.
        if (std::fabs(DA[i] - DB[i]) > tol)
            return false;
        swapped += IA[i] != IB[i];
    }
    // At most one point in a hundred may name another segment: with 1000 points, 10 swaps pass and
    // 11 fail. All four lists must have the same length, since the loop runs to the size of the
    // first.
    return swapped * 100 <= IA.size();
}

void BM_Pick_Ours(benchmark::State &state)
{
    TPickData &d = PickData(int(state.range(0)));
    std::vector<int> idx, peerIdx;
    std::vector<double> dist, peerDist;
    PickAll(d.Lines, d.Points, idx, dist);
    ScanAll(d.Segments, d.Points, peerIdx, peerDist);
    // The answers are checked before timing, and a failure leaves without entering the loop, so no
    // time is reported for wrong picks.
    if (!BenchExpect(state, SameAnswers(idx, dist, peerIdx, peerDist), "picks differ from the scan"))
        return;
    for (auto _ : state) {
        PickAll(d.Lines, d.Points, idx, dist);
        benchmark::DoNotOptimize(idx.data());
    }
}
BENCHMARK(BM_Pick_Ours)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Pick_BoostScan(benchmark::State &state)
{
    TPickData &d = PickData(int(state.range(0)));
    std::vector<int> idx;
    std::vector<double> dist;
    for (auto _ : state) {
        ScanAll(d.Segments, d.Points, idx, dist);
        benchmark::DoNotOptimize(idx.data());
    }
}
BENCHMARK(BM_Pick_BoostScan)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Pick_BoostRtree(benchmark::State &state)
{
    TPickData &d = PickData(int(state.range(0)));
    std::vector<int> idx, peerIdx;
    std::vector<double> peerDist;
    TreeAll(d.Tree, d.Points, idx);
    ScanAll(d.Segments, d.Points, peerIdx, peerDist);
    // Both sides use Boost's distances on the same segments, so the indices must agree exactly and
    // no tolerance is needed.
    if (!BenchExpect(state, idx == peerIdx, "the R-tree's nearest differs from the scan"))
        return;
    for (auto _ : state) {
        TreeAll(d.Tree, d.Points, idx);
        benchmark::DoNotOptimize(idx.data());
    }
}
BENCHMARK(BM_Pick_BoostRtree)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The mixed layer (lines, arcs, circles, texts), ours alone.
void BM_Pick_OursMixed(benchmark::State &state)
{
    TPickData &d = PickData(int(state.range(0)));
    std::vector<int> idx;
    std::vector<double> dist;
    for (auto _ : state) {
        PickAll(d.Mixed, d.Points, idx, dist);
        benchmark::DoNotOptimize(idx.data());
    }
    BenchExpect(state, idx[0] >= 0 && dist[0] < 1e20, "nothing picked");
}
BENCHMARK(BM_Pick_OursMixed)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// A dashed circle of radius 100 at zoom 90,000 on a 1920 x 1080 image

constexpr int ImgW = 1920, ImgH = 1080;
// 4 pixels per millimetre times the zoom gives 360,000 pixels per drawing unit, so the circle's
// radius is 36 million pixels.
constexpr double Zoom = 90000, PxPerUnit = 4 * Zoom;

// Puts the top of the circle, (0, 100), in the middle of the image. The window is only 1920 /
// 360,000, or about 0.0053, units wide. Over its half width of 960 pixels the arc drops about
// 0.013 pixel, so it looks like a straight row. The settings are global and are not restored.
void HugeView()
{
    TDraftState &s = DraftState();
    s.PixPerMmX = s.PixPerMmY = 4;
    s.PaintHeight = ImgH - 1;
    s.KFokno = Zoom;
    s.mstb = 1;
    s.Xokno = -960 / PxPerUnit;
    s.Yokno = 100 - 540 / PxPerUnit;
    s.OknoMmX = ImgW / 4.0;
    s.OknoMmY = (ImgH - 1) / 4.0;
    // Comes last, once the scale, origin and size it may depend on are all set.
    UpdateWindowBounds();
}

void DrawOurs(QImage &Img)
{
    Img.fill(Qt::white);
    QPainter p(&Img);
    // Declared after the painter, so the global canvas pointer gets its old value back before the
    // painter is destroyed.
    TDraftValueScope<QPainter *> canvas(DraftState().TekCanvas, &p);
    DrawCircleLineType(cdmNormal, 0, 3, OKR{{0, 0}, 100});
}

// Qt's painter: the arc of the circle between the window's left and right
// edges, with a pen of 16-pixel dashes and gaps (4 mm at 4 px/mm).
void DrawQt(QImage &Img)
{
    Img.fill(Qt::white);
    QPainter p(&Img);
    QPen pen(Qt::black, 1);
    // Qt measures dash patterns in pen widths. The pen is 1 wide, so 16 means 16 pixels.
    pen.setDashPattern({16, 16});
    // Qt's default square cap would extend each dash by half a pen width at both ends and shorten
    // the gaps.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    const QPoint c = WorldToScreen(Pnt{0, 0});
    const double r = 100 * PxPerUnit;
    // Half the angle the window covers, in degrees: asin(960 / 36,000,000) is about 0.0015.
    // Drawing just this arc spares Qt from dashing the whole circumference.
    const double half = std::asin(960 / r) * 180 / Pi;
    QPainterPath path;
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Qt counts angles anticlockwise from three o'clock, so 90 is the top. The arc starts at the
    // right edge and sweeps to the left one.
    path.arcMoveTo(box, 90 - half);
    path.arcTo(box, 90 - half, 2 * half);
    p.drawPath(path);
}

// Dashes and gaps along the circle's row: whole runs of 16 pixels give or
// take 2.
bool DashesOnThePixels(const QImage &Img)
{
    const int row = WorldToScreen(Pnt{0, 100}).y();
    // Looks one row up and down as well, so a line rounded to the neighbouring row still counts.
    auto ink = [&](int x) {
        for (int y = row - 1; y <= row + 1; ++y)
            if (y >= 0 && y < ImgH && Img.pixel(x, y) != qRgb(255, 255, 255))
                return true;
        return false;
    };
    int runs = 0, len = 0;
    bool cur = ink(0);
    for (int x = 1; x < ImgW; ++x) {
        const bool v = ink(x);
        if (v != cur) {
            // x - len is where the finished run began. For the run at the left edge it is 1,
            // because pixel 0 is not counted, so that run, probably cut short, is not measured.
            // The run at the right edge never ends inside the loop and is left out too.
            if (x - len > 1) {
                if (std::abs(len - 16) > 2)
                    return false;
                ++runs;
            }
            cur = v;
            len = 0;
        }
        ++len;
    }
    // 1920 pixels hold 120 runs of 16, a little fewer without the cut ones. The limit also rejects
    // a blank image or a solid line, which have no runs at all.
    return runs > 100;
}

void BM_DashedCircle_Ours(benchmark::State &state)
{
    HugeView();
    QImage img(ImgW, ImgH, QImage::Format_RGB32);
    DrawOurs(img);
    // The pixels are checked once before timing; if the dashes are wrong, the loop is not entered.
    if (!BenchExpect(state, DashesOnThePixels(img), "our dashes are not 4 mm on the pixels"))
        return;
    for (auto _ : state) {
        DrawOurs(img);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_DashedCircle_Ours)->Unit(benchmark::kMillisecond);

void BM_DashedCircle_QtPen(benchmark::State &state)
{
    // Sets the view again rather than relying on another benchmark having run first, since
    // benchmarks can be filtered.
    HugeView();
    QImage img(ImgW, ImgH, QImage::Format_RGB32);
    DrawQt(img);
    if (!BenchExpect(state, DashesOnThePixels(img), "Qt's dashes are not 4 mm on the pixels"))
        return;
    for (auto _ : state) {
        DrawQt(img);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_DashedCircle_QtPen)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Chaining 5,000 shuffled segments into 50 closed contours

constexpr int Contours = 50, Sides = 100;

struct TChainData
{
    std::vector<LIN> Segments;
};

// Built on the first call and shared, so both chaining benchmarks get the same segments in the
// same shuffled order.
const TChainData &ChainData()
{
    static const TChainData d = [] {
        TChainData r;
        for (int c = 0; c < Contours; ++c) {
            // The centres form a grid of 10 by 5, 100 apart: contour 13 is at (300, 100). With a
            // radius of 40 neighbours stay 20 apart, so no two contours touch.
            const Pnt o{(c % 10) * 100.0, (c / 10) * 100.0};
            for (int k = 0; k < Sides; ++k) {
                // The end of one side and the start of the next come from the same expression and
                // match exactly. Only the closing side ends at 2 * Pi where the first starts at 0,
                // so those ends can differ by a rounding error.
                const double a = 2 * Pi * k / Sides, b = 2 * Pi * (k + 1) / Sides;
                LIN l{{o.xp + 40 * std::cos(a), o.yp + 40 * std::sin(a)}, {o.xp + 40 * std::cos(b), o.yp + 40 * std::sin(b)}};
                // Turns round about a third of the sides, so the chaining has to join segments end
                // to end as well as end to start.
                if ((k * 7 + c) % 3 == 0)
                    std::swap(l.pl1, l.pl2);
                r.Segments.push_back(l);
            }
        }
        std::mt19937 rng(5);
        std::shuffle(r.Segments.begin(), r.Segments.end(), rng);
        return r;
    }();
    return d;
}

void FillOurs(TOblBufer &Buf)
{
    // Keeps the additions from drawing; the flag returns to its old value when the buffer is
    // filled.
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    for (const LIN &l : ChainData().Segments)
        AddLin(&Buf, Black, 1, 0, 0, 0, l);
}

// Chaining works in place: the loose lines must have become 50 elements, each with tipl 1 and 100
// segments in its nested buffer. That buffer is asked for only after tipl has been checked.
bool OursChained(const TOblBufer &Buf)
{
    if (Buf.Count() != Contours)
        return false;
    for (int i = 0; i < Buf.Count(); ++i)
        if (Buf.Items(i)->tipl != 1 || Buf.Items(i)->NestedBufer()->Count() != Sides)
            return false;
    return true;
}

void BM_Chain_Ours(benchmark::State &state)
{
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        // Chaining changes the buffer it is given, so each iteration fills a new one while the
        // timer is stopped.
        TOblBufer buf(TempLayerNumber);
        FillOurs(buf);
        state.ResumeTiming();
        ChainContours(buf);
        state.PauseTiming();
        ok = ok && OursChained(buf);
        // Emptied before the timer restarts, so the buffer's destructor has no contours to free in
        // the timed part.
        buf.AllClear();
        state.ResumeTiming();
    }
    BenchExpect(state, ok, "not 50 closed contours of 100 segments");
}
BENCHMARK(BM_Chain_Ours)->Unit(benchmark::kMillisecond);

void BM_Chain_ContourNesting(benchmark::State &state)
{
    bool ok = true;
    for (auto _ : state) {
        state.PauseTiming();
        T2DElemList work;
        for (const LIN &l : ChainData().Segments)
            work.AddLine(l.xl1(), l.yl1(), l.xl2(), l.yl2());
        // A new list for each iteration, so the count of contours covers this run alone.
        TContoursList list;
        state.ResumeTiming();
        list.ChainContours(work);
        state.PauseTiming();
        ok = ok && list.Count() == Contours && list.Contour(0)->Count() == Sides;
        state.ResumeTiming();
    }
    BenchExpect(state, ok, "not 50 contours of 100 segments");
}
BENCHMARK(BM_Chain_ContourNesting)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt needs the application object before fonts are used, and the mixed layer contains texts.
    // It is created first and lives until main returns.
    QGuiApplication app(argc, argv);
    // The first calls in this fresh process.
    ColdCall("FindNearestElem, 1000 picks, 10k lines", "BM_Pick_Ours/10000", [] {
        std::vector<int> idx;
        std::vector<double> dist;
        TPickData &d = PickData(10000);
        PickAll(d.Lines, d.Points, idx, dist);
    });
    ColdCall("Dashed circle r 100 at zoom 90,000", "BM_DashedCircle_Ours", [] {
        HugeView();
        QImage img(ImgW, ImgH, QImage::Format_RGB32);
        DrawOurs(img);
    });
    ColdCall("ChainContours, 5000 segments", "BM_Chain_Ours", [] {
        // Made inside the call because chaining consumes the loose segments; the benchmark later
        // fills its own buffer.
        TOblBufer buf(TempLayerNumber);
        FillOurs(buf);
        ChainContours(buf);
    });
    return RunWithRatios(argc, argv, [](const RatioReporter &rep) {
        // The part after the slash is the Arg value, which Google Benchmark appends to the name,
        // so each size is looked up separately.
        PrintTimeRatio(rep, "FindNearestElem vs Boost scan, 10k", "BM_Pick_Ours/10000", "BM_Pick_BoostScan/10000", 2);
        PrintTimeRatio(rep, "FindNearestElem vs Boost scan, 100k", "BM_Pick_Ours/100000", "BM_Pick_BoostScan/100000",
                       2);
        PrintTimeRatio(rep, "FindNearestElem vs Boost R-tree, 100k", "BM_Pick_Ours/100000",
                       "BM_Pick_BoostRtree/100000", 0);
        // Per pick: the time of 1000 picks in ms is microseconds a pick.
        PrintTimeGoal(rep, "FindNearestElem, mixed 100k, us a pick", "BM_Pick_OursMixed/100000", 1670, "us");
        PrintTimeRatio(rep, "Dashed circle vs QPen dash + arc", "BM_DashedCircle_Ours", "BM_DashedCircle_QtPen", 2);
        PrintTimeGoal(rep, "ChainContours, 5000 segments", "BM_Chain_Ours", 16.7, "ms");
        PrintTimeRatio(rep, "ChainContours vs ContourNesting2d", "BM_Chain_Ours", "BM_Chain_ContourNesting", 0);
    });
}
