// The contour algorithms on realistic outlines: panels with rounded corners
// and cut-outs (rounded rectangles and circles), of about 100, 1,000, 10,000
// and 100,000 elements in total, against Clipper doing the same work at the
// same precision. Ours keeps exact arcs; Clipper takes the same outlines
// flattened within a stated chord tolerance, 10 um (set 0) or 1 um (set 1),
// and makes its round joins within the same tolerance; on a third set both
// get identical polygons (set 2: no arcs). The vertices of each set and the
// area error of its polygons against the exact outline are printed.
// - Offsetting: EquidistantContour on every contour of a panel (the outline
//   shrinks by 3 mm, the cut-outs grow by 3 mm), contour by contour, with
//   trimmed joints (1) against ClipperOffset's mitred joins and with round
//   caps (0) against its round joins; for reference also all contours in
//   one call (its usual use, which also unites the results).
// - Subtraction, union and intersection: ContoursBoolean of two overlapping
//   panels (half of the elements each), its kept pieces then chained into
//   closed contours as a caller does before use (Clipper returns closed
//   polygons), against Clipper::Execute on the flattened panels and, as a
//   second peer, Boost.Geometry's difference, union_ and intersection on the
//   same polygons (in doubles, as it is used).
// - AssignLevels on 2,000 contours (a grid of panels with cut-outs and islands
//   in the cut-outs, in shuffled order), and TVMCHCalculator on a panel whose
//   contours hold 1,000 arcs: elements per second.
// Every run's result is checked against what set-up knows, and a wrong one
// fails the run: each offset's area exact on arcs, within what the joints
// may add on polygons, within the flattening for the peer; a boolean's area
// against the peer's on polygons within 0.5 um of the outlines (or on the
// same polygons for set 2), made once in set-up, and our pieces closed. All
// benchmarks run on one thread; the growth of the time per element from
// 1,000 to 100,000 elements is printed last.

#include "geometry/ContourBoolean2d.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/GeomAlgorithm2d.h"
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
#include <tuple>
#include <utility>
#include <vector>

#ifdef TV_HAVE_CLIPPER
#include <clipper.hpp>

#include "ClipperBooleans.h"
#include "IrregularPairs.h"
#endif

// The irregular outlines of the contour tests, made from their seeds.
#include "IrregularOutlines.h"
#include "PublishedCases.h"

#if __has_include(<boost/geometry.hpp>)
#include <boost/geometry.hpp>
#define TV_HAVE_BOOST_GEOMETRY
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
    // Each contour's offset by kOffset: its exact area and length.
    std::vector<double> ContourOffsetAreas, ContourOffsetLengths;
};

double RoundRectLength(double w, double h, double r)
{
    return 2 * (w + h) - (8 - 2 * Pi) * r;
}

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
    p->ContourOffsetAreas.push_back(p->OffsetArea);
    p->ContourOffsetLengths.push_back(RoundRectLength(w - 2 * kOffset, h - 2 * kOffset, kOuterRadius - kOffset));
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
            p->ContourOffsetAreas.push_back(Pi * (r + kOffset) * (r + kOffset));
            p->ContourOffsetLengths.push_back(2 * Pi * (r + kOffset));
            p->RefPoints.push_back(circle->Center);
        } else {
            const double hw = 36 + (hl.i * 7 + hl.j * 3) % 8, hh = 26 + (hl.i * 5 + hl.j) % 6;
            const double r = 3 + (hl.i + hl.j) % 5;
            c->AddRoundRect(x, y, x + hw, y + hh, r);
            c->InvertDirection();   // clockwise
            p->Area -= RoundRectArea(hw, hh, r);
            p->OffsetArea -= RoundRectArea(hw + 2 * kOffset, hh + 2 * kOffset, r + kOffset);
            p->ContourOffsetAreas.push_back(RoundRectArea(hw + 2 * kOffset, hh + 2 * kOffset, r + kOffset));
            p->ContourOffsetLengths.push_back(RoundRectLength(hw + 2 * kOffset, hh + 2 * kOffset, r + kOffset));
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
// Inputs of the comparisons
//
// Ours keeps exact arcs; the peer takes polygons. Set 0 gives the peer the
// outlines flattened within 10 um, set 1 within 1 um (its round joins at the
// same arc tolerance), ours the outlines themselves. Set 2 gives both sides
// the same polygons, as lines to ours: every curve replaced by a coarse
// circumscribed polygon, as many vertices in all as the outline has elements.
// A curve is replaced by its circumscribed polygon: k vertices where the
// tangents of k equal parts of it meet, so that the edges between the
// curves' vertices run along the lines (the outlines have no sharp corner).

enum TInputSet { isFine10 = 0, isFine1 = 1, isPolygons = 2 };

double SetTolerance(int Set)
{
    return Set == isFine1 ? 0.001 : 0.01;   // mm
}

using TPath = std::vector<T2DPoint>;

struct TPolygonSet
{
    std::vector<TPath> Paths;   // one per contour, in the order of the panel's contours
    size_t Vertices = 0;
    double Area = 0;            // signed, mm^2
    double Perimeter = 0;
};

struct TCurve
{
    int Contour;
    double Length, Start, Sweep, Radius;   // Sweep: signed, counter-clockwise positive
    T2DPoint Center;
    int Vertices;
};

// Within Tolerance of the curves, or, with Tolerance 0, as many vertices in
// all as the panel has elements (at least one an arc and three a circle, the
// rest in proportion to length).
TPolygonSet Flatten(const TPanel &P, double Tolerance)
{
    std::vector<TCurve> curves;
    for (int c = 0; c < int(P.Contours.size()); ++c) {
        const T2DElemList &L = *P.Contours[size_t(c)];
        for (int i = 0; i < L.Count(); ++i) {
            const T2DElement *e = L.Objects(i);
            if (e->IsArc()) {
                const T2DArc &a = e->AsArc();
                const double w = a.ArcAngle(), r = a.ArcRadius();
                curves.push_back({c, w * r, a.Pos1Angle(), a.ArcDir ? w : -w, r, a.Center, 1});
            } else if (e->IsCircle()) {
                const T2DCircle &ci = e->AsCircle();
                // A clockwise circle (Dir) runs from angle 0 backwards.
                curves.push_back({c, 2 * Pi * ci.CirRadius, 0, ci.Dir ? -2 * Pi : 2 * Pi, ci.CirRadius, ci.Center, 3});
            }
        }
    }
    if (Tolerance > 0) {
        for (TCurve &cu : curves) {
            const double step = 2 * std::acos(cu.Radius / (cu.Radius + Tolerance));
            cu.Vertices = std::max(cu.Vertices, int(std::ceil(std::abs(cu.Sweep) / step)));
        }
    } else {
        int budget = P.Elements;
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
    }
    TPolygonSet r;
    r.Paths.resize(P.Contours.size());
    for (const TCurve &cu : curves) {
        const double step = cu.Sweep / cu.Vertices;
        const double dist = cu.Radius / std::cos(step / 2);
        TPath &path = r.Paths[size_t(cu.Contour)];
        for (int k = 0; k < cu.Vertices; ++k) {
            const double t = cu.Start + (k + 0.5) * step;
            path.push_back({cu.Center.x + dist * std::cos(t), cu.Center.y + dist * std::sin(t)});
        }
    }
    for (const TPath &path : r.Paths) {
        r.Vertices += path.size();
        for (size_t i = 0; i < path.size(); ++i) {
            const T2DPoint &u = path[i], &v = path[(i + 1) % path.size()];
            r.Area += Cross2D(u, v) / 2;
            r.Perimeter += std::hypot(v.x - u.x, v.y - u.y);
        }
    }
    return r;
}

// The peer's input of a panel in a set (Tolerance 0: the polygons of set 2).
const TPolygonSet &Polygons(const TPanel &P, int Set)
{
    static std::map<std::pair<const TPanel *, int>, TPolygonSet> cache;
    auto it = cache.find({&P, Set});
    if (it == cache.end())
        it = cache.emplace(std::make_pair(&P, Set), Flatten(P, Set == isPolygons ? 0 : SetTolerance(Set))).first;
    return it->second;
}

// Set 2 for ours: the same polygons as lines, with the exact areas of the
// polygons; their offsets' areas are known within the joints' corners only
// (see OffsetAreaBound).
const TPanel &PolygonPanel(const TPanel &P)
{
    static std::map<const TPanel *, std::unique_ptr<TPanel>> cache;
    std::unique_ptr<TPanel> &q = cache[&P];
    if (q)
        return *q;
    q = std::make_unique<TPanel>();
    const TPolygonSet &poly = Polygons(P, isPolygons);
    q->Area = poly.Area;
    for (const TPath &path : poly.Paths) {
        auto c = std::make_unique<T2DElemList>();
        for (size_t i = 0; i < path.size(); ++i)
            c->AddLine(path[i], path[(i + 1) % path.size()]);
        q->RefPoints.push_back(path[0]);
        q->Contours.push_back(std::move(c));
    }
    for (const auto &c : q->Contours) {
        q->All.AddList(*c, true);
        q->Elements += c->Count();
    }
    return *q;
}

const TPanel &InputPanel(const TPanel &P, int Set)
{
    return Set == isPolygons ? PolygonPanel(P) : P;
}

// The area of a polygon, its perimeter and its vertices' count.
double PathArea(const TPath &Path)
{
    double a = 0;
    for (size_t i = 0; i < Path.size(); ++i)
        a += Cross2D(Path[i], Path[(i + 1) % Path.size()]) / 2;
    return a;
}

double PathLength(const TPath &Path)
{
    double l = 0;
    for (size_t i = 0; i < Path.size(); ++i) {
        const T2DPoint &u = Path[i], &v = Path[(i + 1) % Path.size()];
        l += std::hypot(v.x - u.x, v.y - u.y);
    }
    return l;
}

// Whether Area (unsigned) of contour C's offset is right. With exact arcs
// within Slack per unit of the offset's length of the exact area. On
// polygons (all convex here), the offset by d of a polygon of area A and
// length L has the area A - L d (the outline, shrinking) or A + L d (a
// cut-out, growing) plus what its corners add: at a corner turning by t, from
// nothing (a bevel) to d^2 tan(t / 2) (a mitre; shrinking corners always add
// that).
bool OffsetAreaRight(const TPanel &P, size_t C, double Area, bool Exact, double Slack)
{
    if (Exact) {
        const double e = P.ContourOffsetAreas[C];
        return std::abs(Area - e) <= Slack * P.ContourOffsetLengths[C] + 1e-7 * e;
    }
    TPath path;
    for (const T2DElement *e : *P.Contours[C])
        path.push_back(StartOf(*e));
    const double a = std::abs(PathArea(path)), l = PathLength(path);
    double corners = 0;
    for (size_t i = 0; i < path.size(); ++i) {
        const T2DPoint &u = path[(i + path.size() - 1) % path.size()], &v = path[i], &w = path[(i + 1) % path.size()];
        const double t = std::abs(std::atan2(Cross2D(v - u, w - v), (v - u) * (w - v)));
        corners += std::tan(t / 2);
    }
    const double excess = Area - (C == 0 ? a - l * kOffset : a + l * kOffset);
    return excess >= -Slack * l - 1e-6 && excess <= kOffset * kOffset * corners + Slack * l + 1e-6;
}

#ifdef TV_HAVE_CLIPPER
namespace cl = ClipperLib;

constexpr double kScale = 1e5;   // Clipper's integer units per mm (10 nm)

cl::IntPoint ToInt(const T2DPoint &P)
{
    return cl::IntPoint(cl::cInt(std::llround(P.x * kScale)), cl::cInt(std::llround(P.y * kScale)));
}

const cl::Paths &ClipperPaths(const TPanel &P, int Set)
{
    static std::map<std::pair<const TPanel *, int>, cl::Paths> cache;
    auto it = cache.find({&P, Set});
    if (it == cache.end()) {
        cl::Paths paths;
        for (const TPath &path : Polygons(P, Set).Paths) {
            cl::Path q;
            for (const T2DPoint &v : path)
                q.push_back(ToInt(v));
            paths.push_back(std::move(q));
        }
        it = cache.emplace(std::make_pair(&P, Set), std::move(paths)).first;
    }
    return it->second;
}

double PathsArea(const cl::Paths &Paths)
{
    double a = 0;
    for (const cl::Path &p : Paths)
        a += cl::Area(p);
    return a / (kScale * kScale);
}
#endif

double RelDiff(double Ours, double Ref)
{
    return Ref != 0 ? (Ours - Ref) / std::abs(Ref) * 100 : 0;
}

// What each set is, printed once: the vertices the peer gets and the area
// error of its input against the exact outline.
void NoteInput(const TPanel &P, int Set)
{
    if (!FirstCheck("input/" + std::to_string(P.Elements) + "/" + std::to_string(Set)))
        return;
    const TPolygonSet &poly = Polygons(P, Set);
    if (Set == isPolygons)
        Note("input %6d elements, set 2 (the same polygons to both): %7zu vertices, area error %+.2e%% of the exact "
             "outline", P.Elements, poly.Vertices, RelDiff(poly.Area, P.Area));
    else
        Note("input %6d elements, set %d (peer flattened within %g um): %7zu vertices, area error %+.2e%%",
             P.Elements, Set, SetTolerance(Set) * 1000, poly.Vertices, RelDiff(poly.Area, P.Area));
}

// ---------------------------------------------------------------------------
// Offsetting

void RunOffsetOurs(benchmark::State &State, uint8_t Joint)
{
    const int target = int(State.range(0)), set = int(State.range(1));
    const TPanel &p = InputPanel(Panel(target), set);
    NoteInput(Panel(target), set);
    std::vector<T2DElemList> dest(p.Contours.size());
    try {
        // Each contour's offset into a list of its own, emptied first, as the
        // peer's path set per contour is (a destination that already holds
        // elements is swept once more by every call).
        for (auto _ : State) {
            for (size_t c = 0; c < p.Contours.size(); ++c) {
                dest[c].Clear();
                EquidistantContour(*p.Contours[c], dest[c], p.RefPoints[c], kOffset, Joint, 0);
            }
            benchmark::DoNotOptimize(dest.data());
        }
    } catch (const std::exception &e) {
        State.SkipWithError(e.what());
        return;
    }
    // The last run's offsets: each closed, of the right area.
    for (size_t c = 0; c < dest.size(); ++c)
        if (!BenchExpect(State, dest[c].Count() > 0 && dest[c].IsClosedContour(), "an offset is not closed") ||
            !BenchExpect(State, OffsetAreaRight(p, c, std::abs(SignedArea(dest[c])), set != isPolygons, 0),
                         "an offset's area is wrong"))
            return;
    State.SetItemsProcessed(State.iterations() * p.Elements);
    State.counters["elements"] = p.Elements;
}

void BM_Offset_Ours_Trim(benchmark::State &State)
{
    RunOffsetOurs(State, 1);
}
BENCHMARK(BM_Offset_Ours_Trim)->ArgsProduct({{100, 1000, 10000, 100000}, {isFine10, isPolygons}})->Unit(benchmark::kMillisecond);

void BM_Offset_Ours_Round(benchmark::State &State)
{
    RunOffsetOurs(State, 0);
}
BENCHMARK(BM_Offset_Ours_Round)->ArgsProduct({{100, 1000, 10000, 100000}, {isFine10, isPolygons}})->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_CLIPPER
// Contour by contour, like ours: the outline shrinks, each cut-out grows
// (ClipperOffset orients a lone path counter-clockwise itself). Round joins
// at the set's tolerance (10 um on the polygons of set 2).
void RunOffsetClipper(benchmark::State &State, cl::JoinType Join)
{
    const int set = int(State.range(1));
    const TPanel &p = Panel(int(State.range(0)));
    NoteInput(p, set);
    const cl::Paths &paths = ClipperPaths(p, set);
    const double tol = SetTolerance(set);
    cl::ClipperOffset co(2.0, tol * kScale);
    std::vector<cl::Paths> out(paths.size());
    for (auto _ : State) {
        for (size_t c = 0; c < paths.size(); ++c) {
            out[c].clear();
            co.Clear();
            co.AddPath(paths[c], Join, cl::etClosedPolygon);
            co.Execute(out[c], (c == 0 ? -kOffset : kOffset) * kScale);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // The last run's offsets: one polygon each, of the right area within the
    // flattening (the input's and the joins') and the grid.
    size_t vertices = 0;
    const TPanel &in = InputPanel(p, set);
    for (size_t c = 0; c < out.size(); ++c) {
        if (!BenchExpect(State, out[c].size() == 1, "an offset is not one polygon") ||
            !BenchExpect(State, OffsetAreaRight(in, c, std::abs(PathsArea(out[c])), set != isPolygons, 2 * tol + 1e-4),
                         "an offset's area is wrong"))
            return;
        vertices += out[c][0].size();
    }
    State.SetItemsProcessed(State.iterations() * int64_t(Polygons(p, set).Vertices));
    State.counters["vertices"] = double(Polygons(p, set).Vertices);
    State.counters["out_vertices"] = double(vertices);
}

void BM_Offset_Clipper_Miter(benchmark::State &State)
{
    RunOffsetClipper(State, cl::jtMiter);
}
BENCHMARK(BM_Offset_Clipper_Miter)->ArgsProduct({{100, 1000, 10000, 100000}, {isFine10, isFine1, isPolygons}})->Unit(benchmark::kMillisecond);

void BM_Offset_Clipper_Round(benchmark::State &State)
{
    RunOffsetClipper(State, cl::jtRound);
}
BENCHMARK(BM_Offset_Clipper_Round)->ArgsProduct({{100, 1000, 10000, 100000}, {isFine10, isFine1, isPolygons}})->Unit(benchmark::kMillisecond);

// All contours in one call at 10 um, the peer's usual use: it also unites
// the results. For reference, no ratio.
void BM_Offset_ClipperAllPaths(benchmark::State &State)
{
    const TPanel &p = Panel(int(State.range(0)));
    const cl::Paths &paths = ClipperPaths(p, isFine10);
    cl::Paths sol;
    for (auto _ : State) {
        cl::ClipperOffset co(2.0, SetTolerance(isFine10) * kScale);
        sol.clear();
        co.AddPaths(paths, cl::jtRound, cl::etClosedPolygon);
        co.Execute(sol, -kOffset * kScale);
        benchmark::DoNotOptimize(sol.data());
    }
    BenchExpect(State, std::abs(RelDiff(PathsArea(sol), p.OffsetArea)) < 0.1, "the offset's area is wrong");
    State.SetItemsProcessed(State.iterations() * int64_t(Polygons(p, isFine10).Vertices));
    State.counters["vertices"] = double(Polygons(p, isFine10).Vertices);
}
BENCHMARK(BM_Offset_ClipperAllPaths)->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
#endif

// ---------------------------------------------------------------------------
// Staircase outlines: a band 12 mm high whose two sides climb in unit and
// longer steps (runs of 1 to 4 mm, rises of 1 or 2 mm), so that a reflex
// corner follows every few millimetres; both sides get the same polygon,
// which has only straight edges. Offset by 1 mm outwards and inwards in
// each run; ours trimmed against the peer's mitred joins (exact on these
// corners: the same area), round caps against its round joins within 10 um.
// Up to 10,000 elements: the peer's time grows with the square of the
// length of one such outline (10,000 elements take it 0.5 s, 100,000 more
// than the runner's patience).

struct TStairs
{
    T2DElemList Outline;
    std::vector<T2DPoint> Points;
    double Perimeter = 0;
};

const TStairs &Stairs(int Target)
{
    static std::map<int, std::unique_ptr<TStairs>> cache;
    std::unique_ptr<TStairs> &st = cache[Target];
    if (st)
        return *st;
    st = std::make_unique<TStairs>();
    std::mt19937_64 rng{uint64_t(Target)};
    // The lower side left to right; the upper side is the lower one 12 mm up,
    // run back.
    std::vector<T2DPoint> low{{0, 0}};
    while (int(low.size()) * 2 + 2 < Target) {
        const T2DPoint p = low.back();
        const double run = double(std::uniform_int_distribution<int>(1, 4)(rng));
        const double rise = double(std::uniform_int_distribution<int>(1, 2)(rng));
        low.push_back({p.x + run, p.y});
        low.push_back({p.x + run, p.y + rise});
    }
    low.push_back({low.back().x + 2, low.back().y});
    std::vector<T2DPoint> &pts = st->Points;
    pts = low;
    for (auto it = low.rbegin(); it != low.rend(); ++it)
        pts.push_back({it->x, it->y + 12});
    for (size_t i = 0; i < pts.size(); ++i) {
        const T2DPoint &a = pts[i], &b = pts[(i + 1) % pts.size()];
        st->Outline.AddLine(a, b);
        st->Perimeter += std::hypot(b.x - a.x, b.y - a.y);
    }
    return *st;
}

#ifdef TV_HAVE_CLIPPER
// The peer's offsets of a staircase, out and in by 1 mm, and their areas.
cl::Paths StairsClipper(const TStairs &St, cl::JoinType Join, double Dist)
{
    cl::Path path;
    for (const T2DPoint &v : St.Points)
        path.push_back(ToInt(v));
    cl::ClipperOffset co(2.0, 0.01 * kScale);
    co.AddPath(path, Join, cl::etClosedPolygon);
    cl::Paths out;
    co.Execute(out, Dist * kScale);
    return out;
}
#endif

void RunStairsOurs(benchmark::State &State, uint8_t Joint)
{
    const TStairs &st = Stairs(int(State.range(0)));
    T2DPoint mn, mx;
    st.Outline.Gabarits(mn, mx);
    const T2DPoint ref{(mn.x + mx.x) / 2, (mn.y + mx.y) / 2};
    T2DElemList out, in;
    for (auto _ : State) {
        out.Clear();
        in.Clear();
        EquidistantContour(st.Outline, out, ref, -1, Joint, 0);
        EquidistantContour(st.Outline, in, ref, 1, Joint, 0);
        benchmark::DoNotOptimize(out.Count() + in.Count());
    }
    if (!BenchExpect(State, out.IsClosedContour() && in.IsClosedContour(), "an offset is not closed"))
        return;
#ifdef TV_HAVE_CLIPPER
    // Against the peer's areas: equal with mitres, within its round joins'
    // tolerance along the outline otherwise.
    const cl::JoinType join = Joint == 1 ? cl::jtMiter : cl::jtRound;
    const double slack = Joint == 1 ? 1e-6 : 0.02 * st.Perimeter;
    BenchExpect(State,
                std::abs(std::abs(SignedArea(out)) - PathsArea(StairsClipper(st, join, 1))) < slack &&
                    std::abs(std::abs(SignedArea(in)) - PathsArea(StairsClipper(st, join, -1))) < slack,
                "an offset's area differs from the peer's");
#endif
    State.SetItemsProcessed(State.iterations() * st.Outline.Count());
    State.counters["elements"] = st.Outline.Count();
}

void BM_Stairs_Ours_Trim(benchmark::State &State)
{
    RunStairsOurs(State, 1);
}
BENCHMARK(BM_Stairs_Ours_Trim)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Stairs_Ours_Round(benchmark::State &State)
{
    RunStairsOurs(State, 0);
}
BENCHMARK(BM_Stairs_Ours_Round)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_CLIPPER
void RunStairsClipper(benchmark::State &State, cl::JoinType Join)
{
    const TStairs &st = Stairs(int(State.range(0)));
    cl::Path path;
    for (const T2DPoint &v : st.Points)
        path.push_back(ToInt(v));
    cl::ClipperOffset co(2.0, 0.01 * kScale);
    cl::Paths out, in;
    for (auto _ : State) {
        out.clear();
        in.clear();
        co.Clear();
        co.AddPath(path, Join, cl::etClosedPolygon);
        co.Execute(out, 1 * kScale);
        co.Execute(in, -1 * kScale);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(in.data());
    }
    BenchExpect(State, out.size() == 1 && in.size() == 1, "an offset is not one polygon");
    State.SetItemsProcessed(State.iterations() * int64_t(st.Points.size()));
    State.counters["vertices"] = double(st.Points.size());
}

void BM_Stairs_Clipper_Miter(benchmark::State &State)
{
    RunStairsClipper(State, cl::jtMiter);
}
BENCHMARK(BM_Stairs_Clipper_Miter)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Stairs_Clipper_Round(benchmark::State &State)
{
    RunStairsClipper(State, cl::jtRound);
}
BENCHMARK(BM_Stairs_Clipper_Round)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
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

#ifdef TV_HAVE_CLIPPER
cl::ClipType ClipTypeOf(uint8_t Mode)
{
    return Mode == 0 ? cl::ctDifference : Mode == 1 ? cl::ctUnion : cl::ctIntersection;
}

// The area of a pair's difference (Mode 0), union (1) or intersection (2) in a set, made once
// in set-up: for the exact outlines from polygons within 0.5 um of them, for
// set 2 from its polygons, both on a grid of 10 nm. A right answer on set 0
// or 1 lies within the flattening of its inputs.
double BooleanReference(const TPair &Pr, uint8_t Mode, int Set)
{
    static std::map<std::tuple<const TPair *, uint8_t, int>, double> cache;
    auto it = cache.find({&Pr, Mode, Set == isPolygons ? isPolygons : isFine10});
    if (it != cache.end())
        return it->second;
    const auto paths = [&](const TPanel &P) {
        cl::Paths r;
        for (const TPath &path : Set == isPolygons ? Polygons(P, isPolygons).Paths : Flatten(P, 0.0005).Paths) {
            cl::Path q;
            for (const T2DPoint &v : path)
                q.push_back(ToInt(v));
            r.push_back(std::move(q));
        }
        return r;
    };
    cl::Clipper clip;
    clip.AddPaths(paths(*Pr.A), cl::ptSubject, true);
    clip.AddPaths(paths(*Pr.B), cl::ptClip, true);
    cl::Paths sol;
    clip.Execute(ClipTypeOf(Mode), sol, cl::pftNonZero, cl::pftNonZero);
    const double a = PathsArea(sol);
    cache.emplace(std::make_tuple(&Pr, Mode, Set == isPolygons ? isPolygons : isFine10), a);
    return a;
}

// The most the area of a boolean on inputs flattened within Tolerance may
// differ from the exact one: every input edge moved out by the tolerance.
double BooleanSlack(const TPair &Pr, double Tolerance)
{
    return Tolerance * (Polygons(*Pr.A, isFine10).Perimeter + Polygons(*Pr.B, isFine10).Perimeter) * 1.01 + 0.01;
}
#endif

void RunBooleanOurs(benchmark::State &State, uint8_t Mode)
{
    const int target = int(State.range(0)), set = int(State.range(1));
    const TPair &pr = Pair(target);
    const TPanel &a = InputPanel(*pr.A, set), &b = InputPanel(*pr.B, set);
    const int elements = a.Elements + b.Elements;
    T2DElemList ra;
    try {
        for (auto _ : State) {
            T2DElemList rb;
            ra.Clear();
            benchmark::DoNotOptimize(ContoursBoolean(a.All, b.All, Mode, ra, rb));
            ChainResult(ra, rb, Mode);
            benchmark::DoNotOptimize(ra.Count());
        }
    } catch (const std::exception &e) {
        State.SkipWithError(e.what());
        return;
    }
    // The last run's contours: closed, bounding the reference area.
    if (!BenchExpect(State, ra.Count() > 0 && PiecesClose(ra, T2DElemList(), false), "the result does not close"))
        return;
#ifdef TV_HAVE_CLIPPER
    const double ref = BooleanReference(pr, Mode, set);
    BenchExpect(State, std::abs(SignedArea(ra) - ref) <= (set == isPolygons ? 1e-6 * ref + 0.01 : BooleanSlack(pr, 0.0005)),
                "the result's area is wrong");
#endif
    State.SetItemsProcessed(State.iterations() * elements);
    State.counters["elements"] = elements;
}

void BM_Difference_Ours(benchmark::State &State)
{
    RunBooleanOurs(State, 0);
}
BENCHMARK(BM_Difference_Ours)->ArgsProduct({{100, 1000, 10000, 100000}, {isFine10, isPolygons}})->Unit(benchmark::kMillisecond);

void BM_Union_Ours(benchmark::State &State)
{
    RunBooleanOurs(State, 1);
}
BENCHMARK(BM_Union_Ours)->ArgsProduct({{100, 1000, 10000, 100000}, {isFine10, isPolygons}})->Unit(benchmark::kMillisecond);

void BM_Intersection_Ours(benchmark::State &State)
{
    RunBooleanOurs(State, 2);
}
BENCHMARK(BM_Intersection_Ours)->ArgsProduct({{100, 1000, 10000, 100000}, {isFine10, isPolygons}})->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_CLIPPER
void RunBooleanClipper(benchmark::State &State, cl::ClipType Type)
{
    const int set = int(State.range(1));
    const TPair &pr = Pair(int(State.range(0)));
    const cl::Paths &pa = ClipperPaths(*pr.A, set), &pb = ClipperPaths(*pr.B, set);
    cl::Paths sol;
    for (auto _ : State) {
        cl::Clipper clip;
        clip.AddPaths(pa, cl::ptSubject, true);
        clip.AddPaths(pb, cl::ptClip, true);
        sol.clear();
        clip.Execute(Type, sol, cl::pftNonZero, cl::pftNonZero);
        benchmark::DoNotOptimize(sol.data());
    }
    const double ref = BooleanReference(pr, Type == cl::ctDifference ? 0 : Type == cl::ctUnion ? 1 : 2, set);
    BenchExpect(State, std::abs(PathsArea(sol) - ref) <= (set == isPolygons ? 1e-9 * ref + 1e-6
                                                                              : BooleanSlack(pr, SetTolerance(set))),
                "the result's area is wrong");
    const size_t vertices = Polygons(*pr.A, set).Vertices + Polygons(*pr.B, set).Vertices;
    State.SetItemsProcessed(State.iterations() * int64_t(vertices));
    State.counters["vertices"] = double(vertices);
}

void BM_Difference_Clipper(benchmark::State &State)
{
    RunBooleanClipper(State, cl::ctDifference);
}
BENCHMARK(BM_Difference_Clipper)->ArgsProduct({{100, 1000, 10000, 100000}, {isFine10, isFine1, isPolygons}})->Unit(benchmark::kMillisecond);

void BM_Union_Clipper(benchmark::State &State)
{
    RunBooleanClipper(State, cl::ctUnion);
}
BENCHMARK(BM_Union_Clipper)->ArgsProduct({{100, 1000, 10000, 100000}, {isFine10, isFine1, isPolygons}})->Unit(benchmark::kMillisecond);

void BM_Intersection_Clipper(benchmark::State &State)
{
    RunBooleanClipper(State, cl::ctIntersection);
}
BENCHMARK(BM_Intersection_Clipper)->ArgsProduct({{100, 1000, 10000, 100000}, {isFine10, isFine1, isPolygons}})->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_BOOST_GEOMETRY
// Up to 10,000 elements: at 100,000 its difference and intersection of these
// panels (some 16,000 inner rings) come out with a wrong area, and its union
// takes minutes.
namespace bg = boost::geometry;
using TBgPoint = bg::model::d2::point_xy<double>;
using TBgPolygon = bg::model::polygon<TBgPoint, false>;   // counter-clockwise outlines, closed rings
using TBgMulti = bg::model::multi_polygon<TBgPolygon>;

// A panel of a set as Boost.Geometry's polygon: the outline, the cut-outs
// its inner rings (each ring closed by its first point again).
const TBgMulti &BoostPanel(const TPanel &P, int Set)
{
    static std::map<std::pair<const TPanel *, int>, TBgMulti> cache;
    auto it = cache.find({&P, Set});
    if (it == cache.end()) {
        TBgPolygon poly;
        const std::vector<TPath> &paths = Polygons(P, Set).Paths;
        for (size_t c = 0; c < paths.size(); ++c) {
            auto &ring = c == 0 ? poly.outer() : (poly.inners().emplace_back(), poly.inners().back());
            for (const T2DPoint &v : paths[c])
                ring.push_back(TBgPoint(v.x, v.y));
            ring.push_back(TBgPoint(paths[c][0].x, paths[c][0].y));
        }
        it = cache.emplace(std::make_pair(&P, Set), TBgMulti{poly}).first;
    }
    return it->second;
}

void RunBooleanBoost(benchmark::State &State, uint8_t Mode)
{
    const int set = int(State.range(1));
    const TPair &pr = Pair(int(State.range(0)));
    const TBgMulti &a = BoostPanel(*pr.A, set), &b = BoostPanel(*pr.B, set);
    TBgMulti sol;
    try {
        for (auto _ : State) {
            sol.clear();
            if (Mode == 0)
                bg::difference(a, b, sol);
            else if (Mode == 1)
                bg::union_(a, b, sol);
            else
                bg::intersection(a, b, sol);
            benchmark::DoNotOptimize(sol.data());
        }
    } catch (const std::exception &e) {
        State.SkipWithError(e.what());
        return;
    }
    const double ref = BooleanReference(pr, Mode, set);
    BenchExpect(State, std::abs(bg::area(sol) - ref) <= (set == isPolygons ? 1e-6 * ref + 0.01
                                                                             : BooleanSlack(pr, SetTolerance(set))),
                "the result's area is wrong");
    const size_t vertices = Polygons(*pr.A, set).Vertices + Polygons(*pr.B, set).Vertices;
    State.SetItemsProcessed(State.iterations() * int64_t(vertices));
    State.counters["vertices"] = double(vertices);
}

void BM_Difference_Boost(benchmark::State &State)
{
    RunBooleanBoost(State, 0);
}
BENCHMARK(BM_Difference_Boost)->ArgsProduct({{100, 1000, 10000}, {isFine10, isPolygons}})->Unit(benchmark::kMillisecond);

void BM_Union_Boost(benchmark::State &State)
{
    RunBooleanBoost(State, 1);
}
BENCHMARK(BM_Union_Boost)->ArgsProduct({{100, 1000, 10000}, {isFine10, isPolygons}})->Unit(benchmark::kMillisecond);

void BM_Intersection_Boost(benchmark::State &State)
{
    RunBooleanBoost(State, 2);
}
BENCHMARK(BM_Intersection_Boost)->ArgsProduct({{100, 1000, 10000}, {isFine10, isPolygons}})->Unit(benchmark::kMillisecond);
#endif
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

// ---------------------------------------------------------------------------
// Offsets of irregular outlines: the regions of seeds 1-30 of the contour
// tests' generator (outlines that touch themselves or nearly, needles,
// collinear runs, holes on the outline, tiny edges, coordinates up to 1e6;
// 2 to 300 elements each), each offset by its case's distances (six to ten,
// both signs) with EquidistantRegion, against ClipperOffset on the same
// outlines flattened within our tolerance (1 um), its round joins within
// the same tolerance and its mitres unlimited as ours are. Before timing,
// every offset's area is compared with the peer's (within what the
// flattening and our tolerance allow along both outlines); those that differ
// are listed and counted ("differ").

constexpr int kIrregularSeeds = 30;

struct TIrregularSet
{
    std::vector<TIrregularCase> Cases;
    std::vector<std::unique_ptr<T2DElemList>> Sources;   // each case's contours in one list
    int Elements = 0, Offsets = 0;
#ifdef TV_HAVE_CLIPPER
    std::vector<cl::Paths> Paths;
#endif
};

const TIrregularSet &Irregular()
{
    static const TIrregularSet set = [] {
        TIrregularSet s;
        for (uint64_t seed = 1; seed <= kIrregularSeeds; ++seed) {
            s.Cases.push_back(MakeIrregularCase(seed));
            s.Sources.push_back(std::make_unique<T2DElemList>());
            s.Cases.back().AllInto(*s.Sources.back());
            s.Elements += s.Cases.back().Elements();
            s.Offsets += int(s.Cases.back().Dists.size());
#ifdef TV_HAVE_CLIPPER
            cl::Paths paths;
            for (const auto &c : s.Cases.back().Contours) {
                cl::Path path;
                for (const T2DElement *e : *c) {
                    T2DPoint p;
                    GetElemEndPoint(*e, true, p);
                    path.push_back(ToInt(p));
                    if (!e->IsArc())
                        continue;
                    const T2DArc &a = e->AsArc();
                    const double r = a.ArcRadius(), sweep = a.ArcAngle();
                    const double step = 2 * std::acos(std::max(-1.0, 1 - GeomAccuracy / r));
                    const int n = std::clamp(int(std::ceil(sweep / std::max(step, 1e-9))), 1, 100000);
                    const double a0 = std::atan2(a.Pos1.y - a.Center.y, a.Pos1.x - a.Center.x);
                    for (int k = 1; k < n; ++k)
                        path.push_back(ToInt(PolarPoint2D(a.Center, r, a0 + (a.ArcDir ? 1 : -1) * sweep * k / n)));
                }
                paths.push_back(std::move(path));
            }
            s.Paths.push_back(std::move(paths));
#endif
        }
        return s;
    }();
    return set;
}

// Our offsets of the whole set into Out (one list per offset).
void OffsetIrregular(const TIrregularSet &S, uint8_t Joint, std::vector<T2DElemList> &Out)
{
    size_t k = 0;
    for (size_t c = 0; c < S.Cases.size(); ++c)
        for (const double d : S.Cases[c].Dists) {
            Out[k].Clear();
            EquidistantRegion(*S.Sources[c], Out[k++], d, Joint);
        }
}

#ifdef TV_HAVE_CLIPPER
// Unlimited mitres, as ours: a limit far beyond any corner of the set.
constexpr double kMiterLimit = 1e9;

void OffsetIrregularClipper(const TIrregularSet &S, cl::JoinType Join, std::vector<cl::Paths> &Out)
{
    size_t k = 0;
    for (size_t c = 0; c < S.Cases.size(); ++c)
        for (const double d : S.Cases[c].Dists) {
            cl::ClipperOffset co(kMiterLimit, GeomAccuracy * kScale);
            co.AddPaths(S.Paths[c], Join, cl::etClosedPolygon);
            Out[k].clear();
            co.Execute(Out[k++], -d * kScale);
        }
}

// The loops of an offset of some width (area above the tolerance times
// their length): ours split where a chain closes, the peer's paths.
int OurLoops(const T2DElemList &L)
{
    int loops = 0;
    for (int k = 0; k < L.Count();) {
        const T2DElement *first = L.Objects(k++);
        T2DElemList loop;
        loop.SetOwnsObjects(false);
        loop.Add(const_cast<T2DElement *>(first));
        T2DPoint start, end;
        GetElemEndPoint(*first, true, start);
        if (!first->IsCircle())
            while (k < L.Count() && (GetElemEndPoint(*loop.Last(), false, end), !IsEqualPoints2D(end, start)))
                loop.Add(L.Objects(k++));
        loops += std::abs(SignedArea(loop)) > GeomAccuracy * loop.ObjLength();
    }
    return loops;
}

int PeerLoops(const cl::Paths &Paths)
{
    int loops = 0;
    for (const cl::Path &p : Paths) {
        double per = 0;
        for (size_t i = 0; i < p.size(); ++i)
            per += std::hypot(double(p[i].X - p[(i + 1) % p.size()].X), double(p[i].Y - p[(i + 1) % p.size()].Y));
        loops += std::abs(cl::Area(p)) / (kScale * kScale) > GeomAccuracy * per / kScale;
    }
    return loops;
}

// The offsets whose area differs from the peer's by more than our
// tolerance and the peer's flattening allow along both outlines, and those
// whose area agrees but whose loops the peer counts otherwise (LoopsDiffer).
int IrregularMismatches(const TIrregularSet &S, uint8_t Joint, int *LoopsDiffer = nullptr)
{
    static std::map<int, std::pair<int, int>> cache;
    if (const auto it = cache.find(Joint); it != cache.end()) {
        if (LoopsDiffer)
            *LoopsDiffer = it->second.second;
        return it->second.first;
    }
    std::vector<T2DElemList> ours(size_t(S.Offsets));
    std::vector<cl::Paths> peer(size_t(S.Offsets));
    OffsetIrregular(S, Joint, ours);
    OffsetIrregularClipper(S, Joint == 0 ? cl::jtRound : cl::jtMiter, peer);
    int bad = 0, loops = 0;
    size_t k = 0;
    for (size_t c = 0; c < S.Cases.size(); ++c)
        for (const double d : S.Cases[c].Dists) {
            (void)d;
            double length = S.Sources[c]->ObjLength() + ours[k].ObjLength();
            const double tol = 4 * GeomAccuracy * length;
            if (!(std::abs(SignedArea(ours[k]) - PathsArea(peer[k])) <= tol)) {
                ++bad;
                Note("irregular offset differs from the peer's: seed %d dist %g joint %d, area %.6g against %.6g",
                     int(S.Cases[c].Seed), d, int(Joint), SignedArea(ours[k]), PathsArea(peer[k]));
            } else if (OurLoops(ours[k]) != PeerLoops(peer[k])) {
                ++loops;
                Note("irregular offset has other loops than the peer's: seed %d dist %g joint %d, %d against %d",
                     int(S.Cases[c].Seed), d, int(Joint), OurLoops(ours[k]), PeerLoops(peer[k]));
            }
            ++k;
        }
    cache[Joint] = {bad, loops};
    if (LoopsDiffer)
        *LoopsDiffer = loops;
    return bad;
}
#endif

void RunIrregularOurs(benchmark::State &State, uint8_t Joint)
{
    const TIrregularSet &s = Irregular();
#ifdef TV_HAVE_CLIPPER
    // Those that differ are counted and listed, not skipped: the time is
    // that of the whole set.
    int loops = 0;
    State.counters["differ"] = IrregularMismatches(s, Joint, &loops);
    State.counters["loops_differ"] = loops;
#endif
    std::vector<T2DElemList> out(size_t(s.Offsets));
    for (auto _ : State) {
        OffsetIrregular(s, Joint, out);
        benchmark::DoNotOptimize(out.data());
    }
    State.SetItemsProcessed(State.iterations() * s.Offsets);
    State.counters["offsets"] = s.Offsets;
    State.counters["elements"] = s.Elements;
}

void BM_Irregular_Ours_Trim(benchmark::State &State)
{
    RunIrregularOurs(State, 1);
}
BENCHMARK(BM_Irregular_Ours_Trim)->Unit(benchmark::kMillisecond);

void BM_Irregular_Ours_Round(benchmark::State &State)
{
    RunIrregularOurs(State, 0);
}
BENCHMARK(BM_Irregular_Ours_Round)->Unit(benchmark::kMillisecond);

#ifdef TV_HAVE_CLIPPER
void RunIrregularClipper(benchmark::State &State, cl::JoinType Join)
{
    const TIrregularSet &s = Irregular();
    std::vector<cl::Paths> out(size_t(s.Offsets));
    for (auto _ : State) {
        OffsetIrregularClipper(s, Join, out);
        benchmark::DoNotOptimize(out.data());
    }
    State.SetItemsProcessed(State.iterations() * s.Offsets);
}

void BM_Irregular_Clipper_Miter(benchmark::State &State)
{
    RunIrregularClipper(State, cl::jtMiter);
}
BENCHMARK(BM_Irregular_Clipper_Miter)->Unit(benchmark::kMillisecond);

void BM_Irregular_Clipper_Round(benchmark::State &State)
{
    RunIrregularClipper(State, cl::jtRound);
}
BENCHMARK(BM_Irregular_Clipper_Round)->Unit(benchmark::kMillisecond);
#endif

// Offsets of the published polygon-clipping cases (tests/geometry/corpus/
// published: outlines of pixel steps with 10 to 2,468 vertices, holes, an
// outline that touches itself): each case's subjects offset as one region by
// -10, -5, -1, 1, 5 and 10 with EquidistantRegion, against ClipperOffset on
// the same polygons (round joins within our tolerance, mitres unlimited as
// ours). Before timing every offset's area is compared with the peer's; those
// that differ are counted ("differ"), not skipped.
#if defined(TV_HAVE_CLIPPER) && defined(TV_PUBLISHED_CASES)
constexpr double kPublishedDists[] = {-10, -5, -1, 1, 5, 10};

struct TPublishedSet
{
    std::vector<std::unique_ptr<T2DElemList>> Sources;
    std::vector<cl::Paths> Paths;
};

const TPublishedSet &Published()
{
    static const TPublishedSet set = [] {
        TPublishedSet s;
        for (const char *file : {"offset-case-1.txt", "offset-case-2.txt", "polygon-case-183.txt", "polygon-case-194.txt"}) {
            TPublishedCase pc;
            if (!ReadPublishedCase(std::string(TV_PUBLISHED_CASES) + "/" + file, pc))
                continue;
            s.Sources.push_back(std::make_unique<T2DElemList>());
            cl::Paths paths;
            for (const auto &c : pc.Subjects) {
                s.Sources.back()->AddList(*c, true);
                cl::Path path;
                for (const T2DElement *e : *c)
                    path.push_back(ToInt(e->AsLine().Pos1));
                paths.push_back(std::move(path));
            }
            s.Paths.push_back(std::move(paths));
        }
        return s;
    }();
    return set;
}

void OffsetPublished(uint8_t Joint, std::vector<T2DElemList> &Out)
{
    const TPublishedSet &s = Published();
    size_t k = 0;
    for (const auto &src : s.Sources)
        for (const double d : kPublishedDists) {
            Out[k].Clear();
            EquidistantRegion(*src, Out[k++], d, Joint);
        }
}

void OffsetPublishedClipper(cl::JoinType Join, std::vector<cl::Paths> &Out)
{
    const TPublishedSet &s = Published();
    size_t k = 0;
    for (const cl::Paths &paths : s.Paths)
        for (const double d : kPublishedDists) {
            cl::ClipperOffset co(kMiterLimit, GeomAccuracy * kScale);
            co.AddPaths(paths, Join, cl::etClosedPolygon);
            Out[k].clear();
            co.Execute(Out[k++], -d * kScale);
        }
}

void BM_Published_Ours(benchmark::State &State)
{
    const uint8_t joint = uint8_t(State.range(0));
    const size_t n = Published().Sources.size() * std::size(kPublishedDists);
    std::vector<T2DElemList> ours(n);
    std::vector<cl::Paths> peer(n);
    OffsetPublished(joint, ours);
    OffsetPublishedClipper(joint == 0 ? cl::jtRound : cl::jtMiter, peer);
    int differ = 0;
    for (size_t k = 0; k < n; ++k) {
        const double tol = 4 * GeomAccuracy * (Published().Sources[k / std::size(kPublishedDists)]->ObjLength() + ours[k].ObjLength());
        differ += !(std::abs(SignedArea(ours[k]) - PathsArea(peer[k])) <= tol);
    }
    for (auto _ : State) {
        OffsetPublished(joint, ours);
        benchmark::DoNotOptimize(ours.data());
    }
    State.SetItemsProcessed(State.iterations() * int64_t(n));
    State.counters["differ"] = differ;
}
BENCHMARK(BM_Published_Ours)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Published_Clipper(benchmark::State &State)
{
    const size_t n = Published().Sources.size() * std::size(kPublishedDists);
    std::vector<cl::Paths> out(n);
    for (auto _ : State) {
        OffsetPublishedClipper(State.range(0) == 0 ? cl::jtRound : cl::jtMiter, out);
        benchmark::DoNotOptimize(out.data());
    }
    State.SetItemsProcessed(State.iterations() * int64_t(n));
}
BENCHMARK(BM_Published_Clipper)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif

// The first offset of an irregular outline in a fresh process (the set made
// first, untimed).
void ColdIrregularOffsets()
{
    const TIrregularSet &s = Irregular();
    std::vector<T2DElemList> out(size_t(s.Offsets));
    ColdCall("Irregular outlines, round, first pass", "BM_Irregular_Ours_Round", [&] { OffsetIrregular(s, 0, out); });
    ColdCall("Irregular outlines, trimmed, first pass", "BM_Irregular_Ours_Trim", [&] { OffsetIrregular(s, 1, out); });
}

// ---------------------------------------------------------------------------
// Booleans of irregular outlines: the pairs of the tests' generated outlines
// (IrregularPairs.h: self-touching and nearly touching edges, needles,
// collinear runs, holes on the outline, edges below the tolerance, up to 1e6
// from the origin) of seeds 1-100, all of them in one run. Before timing
// each pair's kept pieces are checked against Clipper's area at a grid of
// 1e-6 mm (arcs within 1e-5 mm); every pair answered is timed, and one
// answered wrongly fails the run (a refused pair would be left out and
// counted). Clipper takes the same outlines on the same
// grid, arcs flattened within 1 um, and runs Clipper::Execute into polygons
// with the even-odd rule on both operands (the rule of our ray test). The
// second argument 0 times all pairs, 1 only those without arcs, where both
// get the very same polygons (with arcs Clipper gets many more vertices than
// we get elements).

#ifdef TV_HAVE_CLIPPER
struct TIrregularPair
{
    T2DElemList A, B;
    ClipperBooleans::cl::Paths PA, PB;
    int Elements = 0;
    size_t Vertices = 0;
    bool Arcs = false;
};

struct TIrregularPairSet
{
    std::vector<std::unique_ptr<TIrregularPair>> Pairs;
    int Wrong[3] = {0, 0, 0};     // per mode, pairs answered wrongly (timed all the same)
    int Refused[3] = {0, 0, 0};   // per mode, pairs refused (left out)
    std::vector<const TIrregularPair *> Timed[3];
};

double IrregularPerimeter(const T2DElemList &L)
{
    double s = 0;
    for (const T2DElement *e : L)
        s += e->ObjLength();
    return s;
}

const TIrregularPairSet &IrregularSet()
{
    static const TIrregularPairSet set = [] {
        TIrregularPairSet s;
        for (uint64_t seed = 1; seed <= 100; ++seed) {
            auto p = std::make_unique<TIrregularPair>();
            std::string what;
            MakePair(seed, p->A, p->B, what);
            const double scale = ClipperBooleans::ScaleFor(
                std::max(ClipperBooleans::ReachOf(p->A), ClipperBooleans::ReachOf(p->B)));
            double sag = 0;
            p->PA = ClipperBooleans::Flatten(p->A, scale, sag, 1e-3);
            p->PB = ClipperBooleans::Flatten(p->B, scale, sag, 1e-3);
            p->Elements = p->A.Count() + p->B.Count();
            for (const T2DElemList *l : {&p->A, &p->B})
                for (const T2DElement *e : *l)
                    p->Arcs = p->Arcs || !e->IsLine();
            for (const auto *paths : {&p->PA, &p->PB})
                for (const auto &path : *paths)
                    p->Vertices += path.size();
            for (uint8_t mode = 0; mode < 3; ++mode) {
                double fine = 0;
                const ClipperBooleans::TRegion ref = ClipperBooleans::Boolean(p->A, p->B, mode, 0, &fine);
                T2DElemList ra, rb;
                if (!ContoursBoolean(p->A, p->B, mode, ra, rb)) {
                    ++s.Refused[mode];
                    continue;
                }
                const double area = SignedArea(ra) + (mode == 0 ? -SignedArea(rb) : SignedArea(rb));
                const double slack = (IrregularPerimeter(p->A) + IrregularPerimeter(p->B)) * (GeomAccuracy + fine) +
                                     1e-9 * std::abs(ref.Area);
                if (std::abs(area - ref.Area) > slack)
                    ++s.Wrong[mode];
                s.Timed[mode].push_back(p.get());
            }
            s.Pairs.push_back(std::move(p));
        }
        return s;
    }();
    return set;
}

// One pass of ours over the timed pairs of Mode, each result chained as a
// caller does; the number of elements.
int64_t IrregularOurs(uint8_t Mode, bool Polygons)
{
    int64_t elements = 0;
    for (const TIrregularPair *p : IrregularSet().Timed[Mode]) {
        if (Polygons && p->Arcs)
            continue;
        T2DElemList ra, rb;
        ContoursBoolean(p->A, p->B, Mode, ra, rb);
        ChainResult(ra, rb, Mode);
        benchmark::DoNotOptimize(ra.Count());
        elements += p->Elements;
    }
    return elements;
}

int64_t IrregularClipper(uint8_t Mode, bool Polygons)
{
    namespace cl = ClipperBooleans::cl;
    int64_t vertices = 0;
    cl::Paths sol;
    for (const TIrregularPair *p : IrregularSet().Timed[Mode]) {
        if (Polygons && p->Arcs)
            continue;
        cl::Clipper clip;
        clip.AddPaths(p->PA, cl::ptSubject, true);
        clip.AddPaths(p->PB, cl::ptClip, true);
        sol.clear();
        clip.Execute(ClipTypeOf(Mode), sol, cl::pftEvenOdd, cl::pftEvenOdd);
        benchmark::DoNotOptimize(sol.data());
        vertices += int64_t(p->Vertices);
    }
    return vertices;
}

void BM_Irregular_Ours(benchmark::State &State)
{
    const uint8_t mode = uint8_t(State.range(0));
    const TIrregularPairSet &set = IrregularSet();
    int64_t elements = 0;
    for (auto _ : State)
        elements = IrregularOurs(mode, State.range(1) != 0);
    State.SetItemsProcessed(State.iterations() * elements);
    State.counters["pairs"] = double(set.Timed[mode].size());
    State.counters["refused"] = set.Refused[mode];
    if (set.Wrong[mode] > 0)
        State.SkipWithError("a pair answered with another area than Clipper's");
}
BENCHMARK(BM_Irregular_Ours)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_Irregular_Clipper(benchmark::State &State)
{
    const uint8_t mode = uint8_t(State.range(0));
    int64_t vertices = 0;
    for (auto _ : State)
        vertices = IrregularClipper(mode, State.range(1) != 0);
    State.SetItemsProcessed(State.iterations() * vertices);
    State.counters["pairs"] = double(IrregularSet().Timed[mode].size());
}
BENCHMARK(BM_Irregular_Clipper)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// The first pass of each in a fresh process, the set made before.
void IrregularColdCalls()
{
    IrregularSet();
    ColdCall("Irregular outlines, union, first pass", "BM_Irregular_Ours/1/0", [] { return IrregularOurs(1, false); });
    ColdCall("Irregular outlines, union, Clipper's first pass", "BM_Irregular_Clipper/1/0",
             [] { return IrregularClipper(1, false); });
}

void PrintIrregularRatios(const RatioReporter &Reporter)
{
    const TIrregularPairSet &set = IrregularSet();
    const char *names[3] = {"difference", "union", "intersection"};
    for (int polygons = 0; polygons < 2; ++polygons)
        for (int mode = 0; mode < 3; ++mode) {
            size_t pairs = 0;
            for (const TIrregularPair *p : set.Timed[mode])
                pairs += polygons && p->Arcs ? 0 : 1;
            char what[112], ours[48], peer[48];
            std::snprintf(what, sizeof what, "Irregular %s, %s (%zu pairs, %d refused, %d wrong)",
                          polygons ? "polygons" : "outlines", names[mode], pairs, set.Refused[mode], set.Wrong[mode]);
            std::snprintf(ours, sizeof ours, "BM_Irregular_Ours/%d/%d", mode, polygons);
            std::snprintf(peer, sizeof peer, "BM_Irregular_Clipper/%d/%d", mode, polygons);
            PrintRatio(Reporter, what, ours, peer, 0.8);
        }
}
#endif

} // namespace

int main(int argc, char **argv)
{
    ColdIrregularOffsets();
#ifdef TV_HAVE_CLIPPER
    IrregularColdCalls();
#endif
    return RunWithRatios(argc, argv, [](const RatioReporter &reporter) {
#ifdef TV_HAVE_CLIPPER
        PrintIrregularRatios(reporter);
#endif
        for (const std::string &n : gNotes)
            std::printf("%s\n", n.c_str());
        std::printf("\n");
#ifdef TV_HAVE_CLIPPER
        // Ours on the exact outlines (set 0) against the peer within 10 um
        // (set 0) and 1 um (set 1); both on the same polygons (set 2).
        for (const int n : kSizes)
            for (const auto &[set, label] : {std::pair{0, "10um"}, std::pair{1, "1um"}, std::pair{2, "polygons"}}) {
                // Copies of the bindings: clang 14 can't capture a structured binding.
                const auto ratio = [&, set = set, label = label](const char *What, const char *Ours, const char *Peer) {
                    char what[80], ours[64], peer[64];
                    std::snprintf(what, sizeof what, "%s %d, %s", What, n, label);
                    std::snprintf(ours, sizeof ours, "%s/%d/%d", Ours, n, set == isPolygons ? 2 : 0);
                    std::snprintf(peer, sizeof peer, "%s/%d/%d", Peer, n, set);
                    PrintRatio(reporter, what, ours, peer, 1.0);
                };
                ratio("Offset, trimmed / mitred,", "BM_Offset_Ours_Trim", "BM_Offset_Clipper_Miter");
                ratio("Offset, round caps / round,", "BM_Offset_Ours_Round", "BM_Offset_Clipper_Round");
                ratio("Difference, chained,", "BM_Difference_Ours", "BM_Difference_Clipper");
                ratio("Union, chained,", "BM_Union_Ours", "BM_Union_Clipper");
                ratio("Intersection, chained,", "BM_Intersection_Ours", "BM_Intersection_Clipper");
#ifdef TV_HAVE_BOOST_GEOMETRY
                if (set != isFine1) {
                    ratio("Difference vs Boost.Geometry,", "BM_Difference_Ours", "BM_Difference_Boost");
                    ratio("Union vs Boost.Geometry,", "BM_Union_Ours", "BM_Union_Boost");
                    ratio("Intersection vs Boost.Geometry,", "BM_Intersection_Ours", "BM_Intersection_Boost");
                }
#endif
            }
        // Irregular outlines.
        PrintRatio(reporter, "Irregular outlines, trimmed / mitred", "BM_Irregular_Ours_Trim", "BM_Irregular_Clipper_Miter", 0.8);
        PrintRatio(reporter, "Irregular outlines, round caps / round", "BM_Irregular_Ours_Round", "BM_Irregular_Clipper_Round", 0.8);
#ifdef TV_PUBLISHED_CASES
        PrintRatio(reporter, "Published cases, round caps / round", "BM_Published_Ours/0", "BM_Published_Clipper/0", 1.0);
        PrintRatio(reporter, "Published cases, trimmed / mitred", "BM_Published_Ours/1", "BM_Published_Clipper/1", 1.0);
#endif
        // Staircase outlines, the same polygon to both.
        for (const int n : {100, 1000, 10000}) {
            char what[80], ours[64], peer[64];
            for (const auto &[o, c, label] : {std::tuple{"BM_Stairs_Ours_Trim", "BM_Stairs_Clipper_Miter", "trimmed / mitred"},
                                              std::tuple{"BM_Stairs_Ours_Round", "BM_Stairs_Clipper_Round", "round caps / round"}}) {
                std::snprintf(what, sizeof what, "Staircase offset, %s, %d", label, n);
                std::snprintf(ours, sizeof ours, "%s/%d", o, n);
                std::snprintf(peer, sizeof peer, "%s/%d", c, n);
                PrintRatio(reporter, what, ours, peer, 1.0);
            }
        }
        for (const char *b : {"BM_Stairs_Ours_Trim", "BM_Stairs_Ours_Round", "BM_Stairs_Clipper_Miter", "BM_Stairs_Clipper_Round"}) {
            const double t1 = reporter.Time(std::string(b) + "/1000"), t2 = reporter.Time(std::string(b) + "/10000");
            if (t1 > 0 && t2 > 0)
                std::printf("%-40s 1,000 -> 10,000 elements: time x%.1f (per element x%.2f)\n", b, t2 / t1, t2 / t1 / 10);
        }
#endif
        // How the time per element grows from 1,000 to 100,000 elements (1:
        // linear), on the exact outlines and within 10 um.
        for (const char *b : {"BM_Offset_Ours_Trim", "BM_Offset_Ours_Round", "BM_Difference_Ours", "BM_Union_Ours",
                              "BM_Intersection_Ours", "BM_Offset_Clipper_Miter", "BM_Offset_Clipper_Round",
                              "BM_Difference_Clipper", "BM_Union_Clipper", "BM_Intersection_Clipper"})
            for (const char *set : {"0", "2"}) {
                const double t1 = reporter.Time(std::string(b) + "/1000/" + set),
                             t2 = reporter.Time(std::string(b) + "/100000/" + set);
                if (t1 > 0 && t2 > 0)
                    std::printf("%-40s set %s, 1,000 -> 100,000 elements: time x%.1f (per element x%.2f)\n", b, set,
                                t2 / t1, t2 / t1 / 100);
            }
        // The times are in milliseconds.
        if (const double t = reporter.Time("BM_AssignLevels"); t > 0)
            std::printf("%-40s %.3g elements/s\n", "AssignLevels, 2,000 contours", LevelsSet().Elements / (t / 1e3));
        if (const double t = reporter.Time("BM_SectionProps"); t > 0)
            std::printf("%-40s %.3g elements/s\n", "TVMCHCalculator, 1,000 arcs", Section().List.Count() / (t / 1e3));
    });
}
