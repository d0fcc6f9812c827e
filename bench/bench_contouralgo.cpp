// The contour algorithms on realistic outlines: panels with rounded corners
// and cut-outs (rounded rectangles and circles), of about 100, 1,000, 10,000
// and 100,000 elements in total. The peer, Clipper, is given the same
// outlines flattened to polygons of as many vertices as the outlines have
// elements, and does the same work:
// - Offsetting: EquidistantContour on every contour of a panel (the outline
//   shrinks by 3 mm, the cut-outs grow by 3 mm), contour by contour, with
//   trimmed joints (1) against ClipperOffset's mitred joins and with round
//   caps (0) against its round joins at the coarsest arc tolerance it takes
//   (a quarter of the distance), so that it adds as few vertices as it can;
//   for reference also all contours in one call (its usual use, which also
//   unites the results).
// - Subtraction and union: ContoursBoolean of two overlapping panels (half of
//   the elements each), its kept pieces then chained into closed contours as
//   a caller does before use (Clipper returns closed polygons), against
//   Clipper::Execute on the flattened panels.
// - AssignLevels on 2,000 contours (a grid of panels with cut-outs and islands
//   in the cut-outs, in shuffled order), and TVMCHCalculator on a panel whose
//   contours hold 1,000 arcs: elements per second.
// Each case is checked once before it is timed, and a wrong result skips it
// with the reason: offsets must be closed and have the exact area of the
// offset panel; the kept pieces of a boolean operation must close and bound
// the area that Clipper finds on polygons within 0.5 um of the outlines. The
// relative area differences against Clipper on the timed polygons are printed
// at the end beside that of the flattened inputs, so that the flattening
// error can be told apart. All benchmarks run on one thread; the growth of
// the time per element from 1,000 to 100,000 elements is printed last.

#include "geometry/ContourBoolean2d.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/SectionProps2d.h"

#include <benchmark/benchmark.h>

#include "BenchRatio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#ifdef TV_HAVE_CLIPPER
#include <clipper.hpp>
#endif

namespace {

constexpr double kOffset = 3;          // mm: an edge band or a groove beside the outline
constexpr double PitchX = 60, PitchY = 50;   // the grid of the cut-outs
constexpr double kMargin = 30;         // from the panel edge to the first cut-out
constexpr double kOuterRadius = 20;    // the panel's corner radius
const int kSizes[] = {100, 1000, 10000, 100000};

// ---------------------------------------------------------------------------
// Outlines

// One panel: contour 0 is the outline (counter-clockwise), the others are
// cut-outs (clockwise).
struct TPanel
{
    std::vector<std::unique_ptr<T2DElemList>> Contours;
    // Where each contour's offset starts (the centre for a circle, which makes
    // it grow; see EquidistantContour).
    std::vector<T2DPoint> RefPoints;
    // Copies of all elements, for the boolean operations.
    T2DElemList All;
    int Elements = 0;
    double Area = 0;         // exact: the outline's area less the cut-outs'
    double OffsetArea = 0;   // the same after the offset by kOffset
};

double RoundRectArea(double w, double h, double r)
{
    return w * h - (4 - Pi) * r * r;
}

// A panel at Origin with cut-outs in a grid, about Target elements in all:
// three rounded rectangles (8 elements) to one circle (1 element), sizes and
// radii varying from cell to cell.
std::unique_ptr<TPanel> MakePanel(int Target, const T2DPoint &Origin)
{
    auto p = std::make_unique<TPanel>();
    const int estHoles = std::max(1, int((Target - 8) / 6.25 + 0.5));
    const int cols = std::max(1, int(std::ceil(std::sqrt(estHoles * PitchY / PitchX))));
    struct THole
    {
        int i, j;
    };
    std::vector<THole> holes;
    int elements = 8;
    for (int k = 0; elements < Target; ++k) {
        const int i = k % cols, j = k / cols;
        const int n = (i + 2 * j) % 4 == 3 ? 1 : 8;
        if (elements + n > Target && elements > 8 && Target - elements < n / 2)
            break;
        holes.push_back({i, j});
        elements += n;
    }
    const int rows = holes.empty() ? 1 : holes.back().j + 1;
    const double w = 2 * kMargin + cols * PitchX - (PitchX - 44);
    const double h = 2 * kMargin + rows * PitchY - (PitchY - 32);

    auto outer = std::make_unique<T2DElemList>();
    outer->AddRoundRect(Origin.x, Origin.y, Origin.x + w, Origin.y + h, kOuterRadius);
    p->Area = RoundRectArea(w, h, kOuterRadius);
    p->OffsetArea = RoundRectArea(w - 2 * kOffset, h - 2 * kOffset, kOuterRadius - kOffset);
    p->RefPoints.push_back(static_cast<const T2DLine *>(outer->First())->Pos1);
    p->Contours.push_back(std::move(outer));
    for (const THole &hl : holes) {
        const double x = Origin.x + kMargin + hl.i * PitchX, y = Origin.y + kMargin + hl.j * PitchY;
        auto c = std::make_unique<T2DElemList>();
        if ((hl.i + 2 * hl.j) % 4 == 3) {
            const double r = 11 + (hl.i + hl.j) % 4;
            T2DCircle *circle = c->AddCircle(x + 22, y + 16, r);
            circle->Dir = true;   // clockwise
            p->Area -= Pi * r * r;
            p->OffsetArea -= Pi * (r + kOffset) * (r + kOffset);
            p->RefPoints.push_back(circle->Center);
        } else {
            const double hw = 36 + (hl.i * 7 + hl.j * 3) % 8, hh = 26 + (hl.i * 5 + hl.j) % 6;
            const double r = 3 + (hl.i + hl.j) % 5;
            c->AddRoundRect(x, y, x + hw, y + hh, r);
            c->InvertDirection();   // clockwise
            p->Area -= RoundRectArea(hw, hh, r);
            p->OffsetArea -= RoundRectArea(hw + 2 * kOffset, hh + 2 * kOffset, r + kOffset);
            p->RefPoints.push_back(static_cast<const T2DLine *>(c->First())->Pos1);
        }
        p->Contours.push_back(std::move(c));
    }
    for (const auto &c : p->Contours) {
        p->All.AddList(*c, true);
        p->Elements += c->Count();
    }
    return p;
}

// The signed area of a closed chain of pieces (or of any set of pieces that
// bounds a region, summed): the integral of (x dy - y dx) / 2 along each.
double PieceTerm(const T2DElement &E)
{
    switch (E.ElType()) {
    case etLine: {
        const T2DLine &l = static_cast<const T2DLine &>(E);
        return Cross2D(l.Pos1, l.Pos2) / 2;
    }
    case etArc: {
        const T2DArc &a = static_cast<const T2DArc &>(E);
        const double r = a.ArcRadius(), w = a.ArcAngle();
        const double segment = r * r * (w - std::sin(w)) / 2;
        return Cross2D(a.Pos1, a.Pos2) / 2 + (a.ArcDir ? segment : -segment);
    }
    case etCircle: {
        const T2DCircle &c = static_cast<const T2DCircle &>(E);
        return (c.Dir ? -1 : 1) * Pi * c.CirRadius * c.CirRadius;   // Dir: clockwise
    }
    default:
        return 0;
    }
}

double SignedArea(const T2DElemList &List)
{
    double a = 0;
    for (const T2DElement *e : List)
        if (e)
            a += PieceTerm(*e);
    return a;
}

T2DPoint StartOf(const T2DElement &E)
{
    return E.IsLine() ? static_cast<const T2DLine &>(E).Pos1 : static_cast<const T2DArc &>(E).Pos1;
}

T2DPoint EndOf(const T2DElement &E)
{
    return E.IsLine() ? static_cast<const T2DLine &>(E).Pos2 : static_cast<const T2DArc &>(E).Pos2;
}

// Whether every piece's end meets another piece's start (within 0.001), one
// to one: the pieces then bound closed regions. B's pieces are taken
// backwards with ReverseB. Circles close by themselves.
bool PiecesClose(const T2DElemList &A, const T2DElemList &B, bool ReverseB)
{
    std::vector<T2DPoint> starts, ends;
    const auto take = [&](const T2DElemList &L, bool Back) {
        for (const T2DElement *e : L) {
            if (!e || !(e->IsLine() || e->IsArc()))
                continue;
            starts.push_back(Back ? EndOf(*e) : StartOf(*e));
            ends.push_back(Back ? StartOf(*e) : EndOf(*e));
        }
    };
    take(A, false);
    take(B, ReverseB);
    std::sort(starts.begin(), starts.end(), [](const T2DPoint &a, const T2DPoint &b) { return a.x < b.x; });
    std::vector<char> used(starts.size(), 0);
    const double tol = GeomAccuracy;
    for (const T2DPoint &e : ends) {
        auto it = std::lower_bound(starts.begin(), starts.end(), e.x - tol,
                                   [](const T2DPoint &a, double x) { return a.x < x; });
        bool found = false;
        for (; it != starts.end() && it->x <= e.x + tol; ++it) {
            const size_t k = size_t(it - starts.begin());
            if (!used[k] && std::abs(it->y - e.y) <= tol) {
                used[k] = 1;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

const TPanel &Panel(int Target)
{
    static std::map<int, std::unique_ptr<TPanel>> cache;
    std::unique_ptr<TPanel> &p = cache[Target];
    if (!p)
        p = MakePanel(Target, T2DPoint{0, 0});
    return *p;
}

// Two overlapping panels of Target / 2 elements each; B is moved by a part
// of the cut-out pitch that no edge of A matches, so that the cut-outs of
// the two cross one another and the outlines cross at two corners.
struct TPair
{
    std::unique_ptr<TPanel> A, B;
};

const TPair &Pair(int Target)
{
    static std::map<int, std::unique_ptr<TPair>> cache;
    std::unique_ptr<TPair> &p = cache[Target];
    if (!p) {
        p = std::make_unique<TPair>();
        p->A = MakePanel(Target / 2, T2DPoint{0, 0});
        p->B = MakePanel(Target - Target / 2, T2DPoint{0.43 * PitchX + 0.317, 0.31 * PitchY + 0.173});
    }
    return *p;
}

// The results of each checked case, printed at the end.
std::vector<std::string> gNotes;
std::map<std::string, bool> gChecked;

bool FirstCheck(const std::string &Name)
{
    return gChecked.emplace(Name, true).second;
}

void Note(const char *Fmt, auto... Args)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, Fmt, Args...);
    gNotes.emplace_back(buf);
}

// ---------------------------------------------------------------------------
// Flattening for the peer
//
// The polygons have exactly as many vertices as the outlines have elements,
// the budget being shared by the curves: every line lies between two arcs
// that are tangent to it (the outlines have no sharp corner), so a line needs
// no vertex of its own. Each arc and circle is replaced by its circumscribed
// polygon: k vertices where the tangents of k equal parts of the curve meet
// (one vertex for a corner arc is the corner it rounds off; the edges between
// the curves' vertices run along the lines). Every arc gets at least one
// vertex and every circle three; the rest of the budget goes to the curves in
// proportion to their length (largest remainders first), which makes the
// spacing of the vertices along the curves about even.

#ifdef TV_HAVE_CLIPPER
namespace cl = ClipperLib;

constexpr double kScale = 1000;   // Clipper's integer units per mm (1 um)
// Round joins at the coarsest arc tolerance ClipperOffset takes (a quarter
// of the distance): the fewest vertices it adds, nearest to our round caps,
// which keep arcs.
constexpr double kArcTolerance = 0.25 * kOffset * kScale;

cl::IntPoint ToInt(double x, double y)
{
    return cl::IntPoint(cl::cInt(std::llround(x * kScale)), cl::cInt(std::llround(y * kScale)));
}

struct TPolygons
{
    cl::Paths Paths;   // one per contour, in the order of the panel's contours
    size_t Vertices = 0;
    double Area = 0;   // signed, mm^2
};

// The curve's length and its angles: the start direction from the centre and
// the signed sweep (counter-clockwise positive).
struct TCurve
{
    int Contour, Elem;
    double Length, Start, Sweep, Radius;
    T2DPoint Center;
    int Vertices;
};

// With Fine the budget is ignored: every curve gets as many vertices as keep
// it within 0.5 um, for the reference areas of the checks.
TPolygons Flatten(const TPanel &P, bool Fine)
{
    std::vector<TCurve> curves;
    for (int c = 0; c < int(P.Contours.size()); ++c) {
        const T2DElemList &L = *P.Contours[size_t(c)];
        for (int i = 0; i < L.Count(); ++i) {
            const T2DElement *e = L.Objects(i);
            if (e->IsArc()) {
                const T2DArc &a = e->AsArc();
                const double w = a.ArcAngle(), r = a.ArcRadius();
                curves.push_back({c, i, w * r, a.Pos1Angle(), a.ArcDir ? w : -w, r, a.Center, 1});
            } else if (e->IsCircle()) {
                const T2DCircle &ci = e->AsCircle();
                // A clockwise circle (Dir) runs from angle 0 backwards.
                curves.push_back({c, i, 2 * Pi * ci.CirRadius, 0, ci.Dir ? -2 * Pi : 2 * Pi, ci.CirRadius, ci.Center, 3});
            }
        }
    }
    if (Fine)
        for (TCurve &cu : curves) {
            const double step = 2 * std::acos(cu.Radius / (cu.Radius + 0.0005));
            cu.Vertices = std::max(cu.Vertices, int(std::ceil(std::abs(cu.Sweep) / step)));
        }
    int budget = Fine ? 0 : P.Elements;
    double length = 0;
    for (const TCurve &cu : curves) {
        budget -= cu.Vertices;
        length += cu.Length;
    }
    if (budget > 0 && length > 0) {
        std::vector<std::pair<double, size_t>> rest;
        int given = 0;
        for (size_t k = 0; k < curves.size(); ++k) {
            const double share = budget * curves[k].Length / length;
            const int whole = int(share);
            curves[k].Vertices += whole;
            given += whole;
            rest.emplace_back(share - whole, k);
        }
        std::sort(rest.begin(), rest.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
        for (int k = 0; k < budget - given; ++k)
            ++curves[rest[size_t(k)].second].Vertices;
    }

    TPolygons r;
    r.Paths.resize(P.Contours.size());
    for (const TCurve &cu : curves) {
        const double step = cu.Sweep / cu.Vertices;
        const double dist = cu.Radius / std::cos(step / 2);
        cl::Path &path = r.Paths[size_t(cu.Contour)];
        for (int k = 0; k < cu.Vertices; ++k) {
            const double t = cu.Start + (k + 0.5) * step;
            path.push_back(ToInt(cu.Center.x + dist * std::cos(t), cu.Center.y + dist * std::sin(t)));
        }
    }
    for (const cl::Path &path : r.Paths) {
        r.Vertices += path.size();
        r.Area += cl::Area(path) / (kScale * kScale);
    }
    return r;
}

const TPolygons &Polygons(const TPanel &P, bool Fine = false)
{
    static std::map<std::pair<const TPanel *, bool>, TPolygons> cache;
    auto it = cache.find({&P, Fine});
    if (it == cache.end())
        it = cache.emplace(std::make_pair(&P, Fine), Flatten(P, Fine)).first;
    return it->second;
}

double PathsArea(const cl::Paths &Paths)
{
    double a = 0;
    for (const cl::Path &p : Paths)
        a += cl::Area(p);
    return a / (kScale * kScale);
}

double RelDiff(double Ours, double Peer)
{
    return Peer != 0 ? (Ours - Peer) / std::abs(Peer) * 100 : 0;
}
#endif

// ---------------------------------------------------------------------------
// Offsetting

// Offsets every contour of P into its own list. False with Why set when a
// contour gives no closed result.
bool OffsetPanel(const TPanel &P, uint8_t Joint, std::vector<double> *Areas, std::string &Why)
{
    for (size_t c = 0; c < P.Contours.size(); ++c) {
        T2DElemList dest;
        EquidistantContour(*P.Contours[c], dest, P.RefPoints[c], kOffset, Joint, 0);
        if (dest.Count() == 0 || !dest.IsClosedContour()) {
            char buf[200];
            std::snprintf(buf, sizeof buf, "contour %zu (%s, %d elements) gives %s", c,
                          c == 0 ? "outline" : P.Contours[c]->First()->IsCircle() ? "circle" : "rounded rectangle",
                          P.Contours[c]->Count(), dest.Count() == 0 ? "nothing" : "an open chain");
            Why = buf;
            return false;
        }
        if (Areas)
            Areas->push_back(std::abs(SignedArea(dest)));
    }
    return true;
}

void RunOffsetOurs(benchmark::State &State, uint8_t Joint)
{
    const int target = int(State.range(0));
    const TPanel &p = Panel(target);
    const std::string name = "offset/" + std::to_string(target) + "/" + std::to_string(Joint);
    try {
        if (FirstCheck(name)) {
            std::vector<double> areas;
            std::string why;
            if (!OffsetPanel(p, Joint, &areas, why)) {
                Note("offset %d elements, joint %d: FAILED: %s", p.Elements, Joint, why.c_str());
                State.SkipWithError(why.c_str());
                return;
            }
            double net = areas[0];
            for (size_t c = 1; c < areas.size(); ++c)
                net -= areas[c];
            const double exact = (net - p.OffsetArea) / p.OffsetArea * 100;
            if (!(std::abs(exact) < 1e-6)) {
                Note("offset %d elements, joint %d: FAILED: area %.3f, exact %.3f", p.Elements, Joint, net,
                     p.OffsetArea);
                State.SkipWithError("wrong area");
                return;
            }
#ifdef TV_HAVE_CLIPPER
            // The peer contour by contour, as timed below.
            const TPolygons &poly = Polygons(p);
            cl::ClipperOffset co(2.0, kArcTolerance);
            double peer = 0;
            for (size_t c = 0; c < poly.Paths.size(); ++c) {
                cl::Paths sol;
                co.Clear();
                co.AddPath(poly.Paths[c], Joint == 1 ? cl::jtMiter : cl::jtRound, cl::etClosedPolygon);
                co.Execute(sol, (c == 0 ? -kOffset : kOffset) * kScale);
                peer += (c == 0 ? 1 : -1) * std::abs(PathsArea(sol));
            }
            Note("offset %5d elements (%5zu vertices), joint %d: area ours %.1f (exact %+.1e%%), Clipper %.1f: "
                 "%+.3f%% (flattened input %+.3f%%)",
                 p.Elements, poly.Vertices, Joint, net, exact, peer, RelDiff(net, peer), RelDiff(p.Area, poly.Area));
#else
            Note("offset %5d elements, joint %d: area %.1f (exact %+.1e%%)", p.Elements, Joint, net, exact);
#endif
        }
        // Each contour's offset into a list of its own, as the peer gives a
        // path set per contour (a destination that already holds elements is
        // swept once more by every call).
        for (auto _ : State) {
            std::vector<T2DElemList> dest(p.Contours.size());
            for (size_t c = 0; c < p.Contours.size(); ++c)
                EquidistantContour(*p.Contours[c], dest[c], p.RefPoints[c], kOffset, Joint, 0);
            benchmark::DoNotOptimize(dest.data());
        }
    } catch (const std::exception &e) {
        Note("offset %d elements, joint %d: EXCEPTION %s", p.Elements, Joint, e.what());
        State.SkipWithError(e.what());
        return;
    }
    State.SetItemsProcessed(State.iterations() * p.Elements);
    State.counters["elements"] = p.Elements;
}

void BM_Offset_Ours_Trim(benchmark::State &State)
{
    RunOffsetOurs(State, 1);
}
BENCHMARK(BM_Offset_Ours_Trim)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Offset_Ours_Round(benchmark::State &State)
{
    RunOffsetOurs(State, 0);
}
BENCHMARK(BM_Offset_Ours_Round)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_CLIPPER
// Contour by contour, like ours: the outline shrinks, each cut-out grows
// (ClipperOffset orients a lone path counter-clockwise itself).
void RunOffsetClipper(benchmark::State &State, cl::JoinType Join)
{
    const TPanel &p = Panel(int(State.range(0)));
    const TPolygons &poly = Polygons(p);
    cl::ClipperOffset co(2.0, kArcTolerance);
    size_t out = 0;
    for (auto _ : State) {
        cl::Paths all;
        for (size_t c = 0; c < poly.Paths.size(); ++c) {
            cl::Paths sol;
            co.Clear();
            co.AddPath(poly.Paths[c], Join, cl::etClosedPolygon);
            co.Execute(sol, (c == 0 ? -kOffset : kOffset) * kScale);
            for (cl::Path &s : sol)
                all.push_back(std::move(s));
        }
        out = 0;
        for (const cl::Path &s : all)
            out += s.size();
        benchmark::DoNotOptimize(all.data());
    }
    State.SetItemsProcessed(State.iterations() * int64_t(poly.Vertices));
    State.counters["vertices"] = double(poly.Vertices);
    State.counters["out_vertices"] = double(out);
}

void BM_Offset_Clipper_Miter(benchmark::State &State)
{
    RunOffsetClipper(State, cl::jtMiter);
}
BENCHMARK(BM_Offset_Clipper_Miter)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Offset_Clipper_Round(benchmark::State &State)
{
    RunOffsetClipper(State, cl::jtRound);
}
BENCHMARK(BM_Offset_Clipper_Round)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// All contours in one call, the peer's usual use: it also unites the results.
void BM_Offset_ClipperAllPaths(benchmark::State &State)
{
    const TPanel &p = Panel(int(State.range(0)));
    const TPolygons &poly = Polygons(p);
    const std::string name = "clipperall/" + std::to_string(State.range(0));
    if (FirstCheck(name)) {
        cl::ClipperOffset co(2.0, kArcTolerance);
        cl::Paths sol;
        co.AddPaths(poly.Paths, cl::jtRound, cl::etClosedPolygon);
        co.Execute(sol, -kOffset * kScale);
        Note("offset %5d elements, Clipper all paths in one call: area %.1f", p.Elements, PathsArea(sol));
    }
    for (auto _ : State) {
        cl::ClipperOffset co(2.0, kArcTolerance);
        cl::Paths sol;
        co.AddPaths(poly.Paths, cl::jtRound, cl::etClosedPolygon);
        co.Execute(sol, -kOffset * kScale);
        benchmark::DoNotOptimize(sol.data());
    }
    State.SetItemsProcessed(State.iterations() * int64_t(poly.Vertices));
    State.counters["vertices"] = double(poly.Vertices);
}
BENCHMARK(BM_Offset_ClipperAllPaths)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
#endif

// ---------------------------------------------------------------------------
// Subtraction and union

// What a caller does with a boolean's kept pieces before use: B's pieces of
// a difference turned round (they bound it backwards), all of them chained
// into closed contours in RA (Clipper returns closed polygons). The number
// of contours.
int ChainResult(T2DElemList &RA, T2DElemList &RB, uint8_t Mode)
{
    if (Mode == 0)
        RB.InvertDirection();
    RB.SetOwnsObjects(false);
    RA.AddList(RB, false);
    RB.Clear();
    RA.OrderContours(true);
    return RA.Count();
}

void RunBooleanOurs(benchmark::State &State, uint8_t Mode)
{
    const int target = int(State.range(0));
    const TPair &pr = Pair(target);
    const int elements = pr.A->Elements + pr.B->Elements;
    const char *what = Mode == 0 ? "difference" : "union";
    try {
        if (FirstCheck(std::string(what) + "/" + std::to_string(target))) {
            T2DElemList ra, rb;
            const bool ok = ContoursBoolean(pr.A->All, pr.B->All, Mode, ra, rb);
            // A's kept pieces bound the result with it on their left; B's
            // bound a difference with it on their right.
            const double area = SignedArea(ra) + (Mode == 0 ? -1 : 1) * SignedArea(rb);
            std::string why;
            if (!ok)
                why = "ContoursBoolean returned false";
            else if (ra.Count() + rb.Count() == 0)
                why = "the result is empty";
            else if (!PiecesClose(ra, rb, Mode == 0))
                why = "the kept pieces do not close";
            if (!why.empty()) {
                Note("%s %d elements: FAILED: %s (A %d elements at (0, 0), B %d elements moved by (%.3f, %.3f))", what,
                     elements, why.c_str(), pr.A->Elements, pr.B->Elements, 0.43 * PitchX + 0.317,
                     0.31 * PitchY + 0.173);
                State.SkipWithError(why.c_str());
                return;
            }
#ifdef TV_HAVE_CLIPPER
            const auto peerArea = [&](bool Fine) {
                cl::Clipper clip;
                clip.AddPaths(Polygons(*pr.A, Fine).Paths, cl::ptSubject, true);
                clip.AddPaths(Polygons(*pr.B, Fine).Paths, cl::ptClip, true);
                cl::Paths sol;
                clip.Execute(Mode == 0 ? cl::ctDifference : cl::ctUnion, sol, cl::pftNonZero, cl::pftNonZero);
                return PathsArea(sol);
            };
            const double peer = peerArea(false), fine = peerArea(true);
            // Far above the flattening error of the fine polygons: a piece
            // wrongly kept or dropped.
            const bool same = std::abs(RelDiff(area, fine)) < 0.01;
            Note("%-10s %5d elements (%5zu vertices): %zu pieces, area ours %.1f, Clipper %.1f: %+.3f%%; Clipper "
                 "within 0.5 um %.1f: %+.1e%%%s",
                 what, elements, Polygons(*pr.A).Vertices + Polygons(*pr.B).Vertices, size_t(ra.Count() + rb.Count()),
                 area, peer, RelDiff(area, peer), fine, RelDiff(area, fine), same ? "" : ": FAILED");
            if (!same) {
                State.SkipWithError("wrong area");
                return;
            }
#else
            Note("%-10s %5d elements: %d pieces, area %.1f", what, elements, ra.Count() + rb.Count(), area);
#endif
        }
        for (auto _ : State) {
            T2DElemList ra, rb;
            benchmark::DoNotOptimize(ContoursBoolean(pr.A->All, pr.B->All, Mode, ra, rb));
            ChainResult(ra, rb, Mode);
            benchmark::DoNotOptimize(ra.Count());
        }
    } catch (const std::exception &e) {
        Note("%s %d elements: EXCEPTION %s", what, elements, e.what());
        State.SkipWithError(e.what());
        return;
    }
    State.SetItemsProcessed(State.iterations() * elements);
    State.counters["elements"] = elements;
}

void BM_Difference_Ours(benchmark::State &State)
{
    RunBooleanOurs(State, 0);
}
BENCHMARK(BM_Difference_Ours)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Union_Ours(benchmark::State &State)
{
    RunBooleanOurs(State, 1);
}
BENCHMARK(BM_Union_Ours)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_CLIPPER
void RunBooleanClipper(benchmark::State &State, cl::ClipType Type)
{
    const TPair &pr = Pair(int(State.range(0)));
    const TPolygons &pa = Polygons(*pr.A), &pb = Polygons(*pr.B);
    for (auto _ : State) {
        cl::Clipper clip;
        clip.AddPaths(pa.Paths, cl::ptSubject, true);
        clip.AddPaths(pb.Paths, cl::ptClip, true);
        cl::Paths sol;
        clip.Execute(Type, sol, cl::pftNonZero, cl::pftNonZero);
        benchmark::DoNotOptimize(sol.data());
    }
    State.SetItemsProcessed(State.iterations() * int64_t(pa.Vertices + pb.Vertices));
    State.counters["vertices"] = double(pa.Vertices + pb.Vertices);
}

void BM_Difference_Clipper(benchmark::State &State)
{
    RunBooleanClipper(State, cl::ctDifference);
}
BENCHMARK(BM_Difference_Clipper)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_Union_Clipper(benchmark::State &State)
{
    RunBooleanClipper(State, cl::ctUnion);
}
BENCHMARK(BM_Union_Clipper)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
#endif

// ---------------------------------------------------------------------------
// Levels of 2,000 contours: 10 x 10 panels, each with 12 cut-outs of which 7
// hold an island; all made counter-clockwise and shuffled, as loose contours
// come from an import.

struct TLevelsSet
{
    TContoursList List;
    int Elements = 0;
};

TLevelsSet &LevelsSet()
{
    static std::unique_ptr<TLevelsSet> s;
    if (s)
        return *s;
    s = std::make_unique<TLevelsSet>();
    std::vector<std::unique_ptr<TOrderedContour>> all;
    const auto add = [&](auto &&Build) {
        auto c = std::make_unique<TOrderedContour>();
        Build(*c);
        s->Elements += c->Count();
        all.push_back(std::move(c));
    };
    for (int pj = 0; pj < 10; ++pj)
        for (int pi = 0; pi < 10; ++pi) {
            const double x0 = pi * 300, y0 = pj * 250;
            add([&](TOrderedContour &c) { c.AddRoundRect(x0, y0, x0 + 280, y0 + 230, 15); });
            for (int k = 0; k < 12; ++k) {
                const double x = x0 + 20 + (k % 4) * 65, y = y0 + 20 + (k / 4) * 70;
                const bool circle = k % 3 == 2;
                if (circle)
                    add([&](TOrderedContour &c) { c.AddCircle(x + 25, y + 25, 24); });
                else
                    add([&](TOrderedContour &c) { c.AddRoundRect(x, y, x + 50, y + 55, 6); });
                if (k < 7) {   // an island in the cut-out
                    if (k % 2 == 0)
                        add([&](TOrderedContour &c) { c.AddCircle(x + 25, y + 25, 8); });
                    else
                        add([&](TOrderedContour &c) { c.AddRoundRect(x + 15, y + 15, x + 35, y + 38, 3); });
                }
            }
        }
    std::mt19937 rng(7);
    std::shuffle(all.begin(), all.end(), rng);
    for (auto &c : all)
        s->List.Add(std::unique_ptr<T2DElement>(std::move(c)));
    return *s;
}

void BM_AssignLevels(benchmark::State &State)
{
    TLevelsSet &s = LevelsSet();
    try {
        if (FirstCheck("levels")) {
            s.List.AssignLevels();
            int count[3] = {0, 0, 0}, wrong = 0;
            for (int i = 0; i < s.List.Count(); ++i) {
                const TOrderedContour *c = s.List.Contour(i);
                if (c->Level() >= 0 && c->Level() < 3)
                    ++count[c->Level()];
                if (((c->Level() & 1) != 0) != c->IsClockOtherWise())
                    ++wrong;
            }
            const bool ok = count[0] == 100 && count[1] == 1200 && count[2] == 700 && wrong == 0;
            Note("AssignLevels %d contours, %d elements: levels 0/1/2 = %d/%d/%d (want 100/1200/700), %d "
                 "misoriented%s",
                 s.List.Count(), s.Elements, count[0], count[1], count[2], wrong, ok ? "" : ": FAILED");
            if (!ok) {
                State.SkipWithError("wrong levels");
                return;
            }
        }
        // After the first call the orientations are right, so every timed
        // call does the same work: all the containment tests, no reversal.
        for (auto _ : State)
            s.List.AssignLevels();
    } catch (const std::exception &e) {
        Note("AssignLevels: EXCEPTION %s", e.what());
        State.SkipWithError(e.what());
        return;
    }
    State.SetItemsProcessed(State.iterations() * s.Elements);
    State.counters["contours"] = s.List.Count();
    State.counters["contours/s"] = benchmark::Counter(double(s.List.Count()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AssignLevels)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Section properties of a panel whose contours hold 1,000 arcs: the outline
// and 249 rounded cut-outs (all counter-clockwise: Calculate orients them).

struct TSection
{
    T2DElemList List;
    double Area = 0;
    int Arcs = 0;
};

const TSection &Section()
{
    static std::unique_ptr<TSection> s;
    if (s)
        return *s;
    s = std::make_unique<TSection>();
    const int cols = 16;
    const double w = 2 * kMargin + cols * PitchX, h = 2 * kMargin + 16 * PitchY;
    s->List.AddRoundRect(0, 0, w, h, kOuterRadius);
    s->Area = RoundRectArea(w, h, kOuterRadius);
    for (int k = 0; k < 249; ++k) {
        const int i = k % cols, j = k / cols;
        const double x = kMargin + i * PitchX, y = kMargin + j * PitchY;
        const double hw = 36 + (i * 7 + j * 3) % 8, hh = 26 + (i * 5 + j) % 6, r = 3 + (i + j) % 5;
        s->List.AddRoundRect(x, y, x + hw, y + hh, r);
        s->Area -= RoundRectArea(hw, hh, r);
    }
    for (const T2DElement *e : s->List)
        s->Arcs += e->IsArc() ? 1 : 0;
    return *s;
}

void BM_SectionProps(benchmark::State &State)
{
    const TSection &s = Section();
    TVMCHCalculator calc;
    try {
        if (FirstCheck("section")) {
            TVMCHParameters p{};
            calc.Calculate(s.List, p);
            const double d = (p.A - s.Area) / s.Area * 100;
            Note("TVMCHCalculator %d arcs, %d elements: area %.1f, exact %.1f: %+.2e%%%s", s.Arcs, s.List.Count(), p.A,
                 s.Area, d, std::abs(d) < 1e-6 ? "" : ": FAILED");
            if (!(std::abs(d) < 1e-6)) {
                State.SkipWithError("wrong area");
                return;
            }
        }
        for (auto _ : State) {
            TVMCHParameters p{};
            calc.Calculate(s.List, p);
            benchmark::DoNotOptimize(p.Jx);
        }
    } catch (const std::exception &e) {
        Note("TVMCHCalculator: EXCEPTION %s", e.what());
        State.SkipWithError(e.what());
        return;
    }
    State.SetItemsProcessed(State.iterations() * s.List.Count());
    State.counters["arcs"] = s.Arcs;
}
BENCHMARK(BM_SectionProps)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return RunWithRatios(argc, argv, [](const RatioReporter &reporter) {
        for (const std::string &n : gNotes)
            std::printf("%s\n", n.c_str());
        std::printf("\n");
#ifdef TV_HAVE_CLIPPER
        for (const int n : kSizes) {
            const auto ratio = [&](const char *What, const char *Ours, const char *Peer) {
                char what[64], ours[64], peer[64];
                std::snprintf(what, sizeof what, "%s %d", What, n);
                std::snprintf(ours, sizeof ours, "%s/%d", Ours, n);
                std::snprintf(peer, sizeof peer, "%s/%d", Peer, n);
                PrintRatio(reporter, what, ours, peer, 1.0);
            };
            ratio("Offset, trimmed / mitred,", "BM_Offset_Ours_Trim", "BM_Offset_Clipper_Miter");
            ratio("Offset, round caps / round,", "BM_Offset_Ours_Round", "BM_Offset_Clipper_Round");
            ratio("Difference, chained,", "BM_Difference_Ours", "BM_Difference_Clipper");
            ratio("Union, chained,", "BM_Union_Ours", "BM_Union_Clipper");
        }
#endif
        // How the time per element grows from 1,000 to 100,000 elements (1:
        // linear).
        for (const char *b : {"BM_Offset_Ours_Trim", "BM_Offset_Ours_Round", "BM_Difference_Ours", "BM_Union_Ours",
                              "BM_Offset_Clipper_Miter", "BM_Offset_Clipper_Round", "BM_Difference_Clipper",
                              "BM_Union_Clipper"}) {
            const double t1 = reporter.Time(std::string(b) + "/1000"), t2 = reporter.Time(std::string(b) + "/100000");
            if (t1 > 0 && t2 > 0)
                std::printf("%-40s 1,000 -> 100,000 elements: time x%.1f (per element x%.2f)\n", b, t2 / t1,
                            t2 / t1 / 100);
        }
        // The times are in milliseconds.
        if (const double t = reporter.Time("BM_AssignLevels"); t > 0)
            std::printf("%-40s %.3g elements/s\n", "AssignLevels, 2,000 contours", LevelsSet().Elements / (t / 1e3));
        if (const double t = reporter.Time("BM_SectionProps"); t > 0)
            std::printf("%-40s %.3g elements/s\n", "TVMCHCalculator, 1,000 arcs", Section().List.Count() / (t / 1e3));
    });
}
