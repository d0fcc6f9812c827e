#include "geometry/BooleanArrangement2d.h"

#include "geometry/GeomConsts.h"
#include "geometry/Geometry2D.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/SpatialIndex2d.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <tuple>
#include <vector>

namespace BooleanDetail {

namespace {

constexpr double Tol = GeomAccuracy;

// An edge of an operand, or a piece of one: a line from P1 to P2, or an arc
// round C of radius R sweeping Sweep (counter-clockwise positive) from P1.
struct TEdge
{
    T2DPoint P1, P2, C;
    double R = 0, Sweep = 0;
    bool Arc = false;
    uint8_t Op = 0;
    bool Circle = false;   // the first half of a circle (the next edge the other)
    int Run = -1;          // a straight run's first point in the store's RunPoints (else -1)
    T2DPoint Min, Max;     // the box
    const T2DElement *Src = nullptr;   // the element it was cut from
};

double Cross(const T2DPoint &U, const T2DPoint &V)
{
    return U.x * V.y - U.y * V.x;
}

double AngleOf(const T2DPoint &C, const T2DPoint &P)
{
    return std::atan2(P.y - C.y, P.x - C.x);
}

T2DPoint OnCircle(const T2DPoint &C, double R, double A)
{
    return T2DPoint{C.x + R * std::cos(A), C.y + R * std::sin(A)};
}

// The part (0 .. 1) of the arc's sweep at which direction Angle from the
// centre lies; above 1 when off the arc.
double ArcParam(const TEdge &E, double Angle)
{
    double d = E.Sweep > 0 ? Angle - AngleOf(E.C, E.P1) : AngleOf(E.C, E.P1) - Angle;
    d = std::fmod(d, TwoPi);
    if (d < 0)
        d += TwoPi;
    return d / std::abs(E.Sweep);
}

void SetBox(TEdge &E)
{
    E.Min = T2DPoint{std::min(E.P1.x, E.P2.x), std::min(E.P1.y, E.P2.y)};
    E.Max = T2DPoint{std::max(E.P1.x, E.P2.x), std::max(E.P1.y, E.P2.y)};
    if (!E.Arc)
        return;
    for (int k = 0; k < 4; ++k) {
        const double a = k * HalfPi;
        if (ArcParam(E, a) <= 1) {
            const T2DPoint p = OnCircle(E.C, E.R, a);
            E.Min = T2DPoint{std::min(E.Min.x, p.x), std::min(E.Min.y, p.y)};
            E.Max = T2DPoint{std::max(E.Max.x, p.x), std::max(E.Max.y, p.y)};
        }
    }
}

// Whether P and Q are closer than the tolerance: one vertex to the
// arrangement.
inline bool Near(const T2DPoint &P, const T2DPoint &Q)
{
    return IsNearPoints2D(P, Q);
}

bool Finite(const T2DPoint &P)
{
    return std::isfinite(P.x) && std::isfinite(P.y);
}

// The edges of L for operand Op; false for elements of other kinds.
bool AddEdges(const T2DElemList &L, uint8_t Op, std::vector<TEdge> &Out)
{
    // Each edge starts as a copy of a blank one, written before the loop:
    // emplace_back() would clear it by a string store, slow to start for
    // so few bytes.
    const TEdge blank{};
    for (const T2DElement *e : L) {
        // Made in place: a copy of an edge just written field by field
        // waits for the narrow stores to land.
        TEdge &x = Out.emplace_back(blank);
        x.Op = Op;
        x.Src = e;
        if (e->IsLine()) {
            const T2DLine &l = static_cast<const T2DLine &>(*e);
            x.P1 = l.Pos1;
            x.P2 = l.Pos2;
        } else if (e->IsArc()) {
            const T2DArc &a = static_cast<const T2DArc &>(*e);
            x.Arc = true;
            x.P1 = a.Pos1;
            x.P2 = a.Pos2;
            x.C = a.Center;
            x.R = a.ArcRadius();
            x.Sweep = (a.ArcDir ? 1 : -1) * a.ArcAngle();
            if (!(x.R > 0) || x.Sweep == 0) {
                x.Arc = false;   // no round to it: its chord
                x.Sweep = 0;
            }
        } else if (e->IsCircle()) {
            // Two halves, counter-clockwise (the even-odd rule reads no
            // direction).
            const T2DCircle &c = static_cast<const T2DCircle &>(*e);
            if (!(c.CirRadius > 0) || !Finite(c.Center) || !std::isfinite(c.CirRadius))
                return false;
            x.Arc = true;
            x.C = c.Center;
            x.R = c.CirRadius;
            x.Sweep = Pi;
            x.P1 = T2DPoint{c.Center.x + c.CirRadius, c.Center.y};
            x.P2 = T2DPoint{c.Center.x - c.CirRadius, c.Center.y};
            SetBox(x);
            x.Circle = true;
            TEdge second = x;
            std::swap(second.P1, second.P2);
            SetBox(second);
            second.Circle = false;
            Out.push_back(second);
            continue;
        } else
            return false;
        if (!Finite(x.P1) || !Finite(x.P2) || (x.Arc && (!Finite(x.C) || !std::isfinite(x.R))))
            return false;
        SetBox(x);
    }
    return true;
}

// The foot of (Px, Py) on the line from (X1, Y1) along (Dx, Dy), times the
// line's squared length: the one reckoning of a foot on a line, wherever it
// is asked (the arrangement and the general-position check must round alike).
inline double AlongLine(double Px, double Py, double X1, double Y1, double Dx, double Dy)
{
    return (Px - X1) * Dx + (Py - Y1) * Dy;
}

// The lines from (X1, Y1) along (D1x, D1y) and from (X2, Y2) along (D2x, D2y):
// Den the cross product of the directions (0 where parallel), T and S those
// whose quotients by Den are the crossing's parameters along each. The one
// reckoning of a crossing of lines, as for AlongLine.
struct TLineCross
{
    double Den, T, S;
};

inline TLineCross LineCross(double X1, double Y1, double D1x, double D1y, double X2, double Y2, double D2x,
                            double D2y)
{
    const double wx = X2 - X1, wy = Y2 - Y1;
    return {D1x * D2y - D1y * D2x, wx * D2y - wy * D2x, wx * D1y - wy * D1x};
}

// The parameter along line E of the foot of P; false for a line of no
// length.
bool LineParam(const TEdge &E, const T2DPoint &P, double &U)
{
    const T2DPoint d{E.P2.x - E.P1.x, E.P2.y - E.P1.y};
    const double l2 = d.x * d.x + d.y * d.y;
    if (!(l2 > 0))
        return false;
    U = AlongLine(P.x, P.y, E.P1.x, E.P1.y, d.x, d.y) / l2;
    return true;
}

// The point of edge E nearest P where that lies inside E (not at an end),
// with its parameter along E; false otherwise.
bool Foot(const TEdge &E, const T2DPoint &P, T2DPoint &F, double &U)
{
    if (!E.Arc) {
        if (!LineParam(E, P, U) || !(U > 0 && U < 1))
            return false;
        F = T2DPoint{E.P1.x + (E.P2.x - E.P1.x) * U, E.P1.y + (E.P2.y - E.P1.y) * U};
        return true;
    }
    const double dx = P.x - E.C.x, dy = P.y - E.C.y, r = std::hypot(dx, dy);
    if (!(r > 0))
        return false;
    U = ArcParam(E, std::atan2(dy, dx));
    if (!(U > 0 && U < 1))
        return false;
    F = T2DPoint{E.C.x + dx * E.R / r, E.C.y + dy * E.R / r};
    return true;
}

// The parameter along E of a point P of it (or within the tolerance of
// it), false when P lies beyond E's ends.
bool ParamOf(const TEdge &E, const T2DPoint &P, double &U)
{
    if (!E.Arc)
        return LineParam(E, P, U) && U > 0 && U < 1;
    U = ArcParam(E, AngleOf(E.C, P));
    return U > 0 && U < 1;
}

// Where the circles or lines of two edges cross or come within the
// tolerance of touching: up to two points; Touch set where they touch or
// pass within the tolerance rather than cross.
int Crossings(const TEdge &E, const TEdge &F, T2DPoint Out[2], bool &Touch)
{
    if (!E.Arc && !F.Arc) {
        const T2DPoint d1{E.P2.x - E.P1.x, E.P2.y - E.P1.y}, d2{F.P2.x - F.P1.x, F.P2.y - F.P1.y};
        const TLineCross c = LineCross(E.P1.x, E.P1.y, d1.x, d1.y, F.P1.x, F.P1.y, d2.x, d2.y);
        if (c.Den == 0)
            return 0;
        const double t = c.T / c.Den, s = c.S / c.Den;
        if (!(t > 0 && t < 1 && s > 0 && s < 1))
            return 0;
        Out[0] = T2DPoint{E.P1.x + d1.x * t, E.P1.y + d1.y * t};
        return 1;
    }
    if (E.Arc != F.Arc) {
        const TEdge &l = E.Arc ? F : E, &a = E.Arc ? E : F;
        const T2DPoint d{l.P2.x - l.P1.x, l.P2.y - l.P1.y};
        const double len = std::hypot(d.x, d.y);
        if (!(len > 0))
            return 0;
        const T2DPoint u{d.x / len, d.y / len};
        const T2DPoint w{a.C.x - l.P1.x, a.C.y - l.P1.y};
        const double along = w.x * u.x + w.y * u.y, off = Cross(u, w);   // the centre's foot and distance
        const T2DPoint foot{l.P1.x + u.x * along, l.P1.y + u.y * along};
        const double h2 = a.R * a.R - off * off;
        if (h2 < Tol * Tol / 4) {
            // Touching, crossing where the two points are one vertex, or
            // passing within the tolerance: one point.
            if (std::abs(std::abs(off) - a.R) >= Tol)
                return 0;
            Touch = true;
            Out[0] = foot;
            return 1;
        }
        const double h = std::sqrt(h2);
        Out[0] = T2DPoint{foot.x - u.x * h, foot.y - u.y * h};
        Out[1] = T2DPoint{foot.x + u.x * h, foot.y + u.y * h};
        return 2;
    }
    const double dx = F.C.x - E.C.x, dy = F.C.y - E.C.y, d = std::hypot(dx, dy);
    if (!(d > Tol))
        return 0;   // the same round or nearly: the ends on each other cut them
    const double outer = d - (E.R + F.R), inner = d - std::abs(E.R - F.R);
    const T2DPoint u{dx / d, dy / d};
    const double a = (d * d + E.R * E.R - F.R * F.R) / (2 * d), h2 = E.R * E.R - a * a;
    if (h2 < Tol * Tol / 4) {
        // Touching, or within the tolerance of it: one point.
        Touch = true;
        if (std::abs(outer) < Tol) {
            Out[0] = T2DPoint{E.C.x + u.x * (E.R + outer / 2), E.C.y + u.y * (E.R + outer / 2)};
            return 1;
        }
        if (std::abs(inner) < Tol) {
            const double s = E.R >= F.R ? 1 : -1;
            Out[0] = T2DPoint{E.C.x + s * u.x * (E.R + s * inner / 2), E.C.y + s * u.y * (E.R + s * inner / 2)};
            return 1;
        }
        return 0;
    }
    const double h = std::sqrt(h2);
    const T2DPoint m{E.C.x + u.x * a, E.C.y + u.y * a};
    Out[0] = T2DPoint{m.x - u.y * h, m.y + u.x * h};
    Out[1] = T2DPoint{m.x + u.y * h, m.y - u.x * h};
    return 2;
}

// A point of the arrangement: an edge's end or a cut, on edge Edge at U.
struct TCut
{
    T2DPoint P;
    int Edge;
    double U;
    uint8_t Kind = 0;   // 0 an end, 1 a crossing of the operands, 2 the foot of an end or a touch, 3 a
                        // crossing of one operand's edges
};

// Union-find over the points.
int Root(std::vector<int> &Parent, int I)
{
    while (Parent[size_t(I)] != I) {
        Parent[size_t(I)] = Parent[size_t(Parent[size_t(I)])];
        I = Parent[size_t(I)];
    }
    return I;
}

// A piece of the arrangement: from vertex V1 to V2 (indices of points), a
// line or an arc as TEdge says; Group: the edge of the arrangement it lies
// on.
struct TPiece
{
    TEdge G;
    int V1, V2;
    int Group = -1;
    int Whole = -1;   // the edge that the piece is all of, uncut
};

T2DPoint MiddleOf(const TEdge &E)
{
    if (!E.Arc)
        return Middle2D(E.P1, E.P2);
    return OnCircle(E.C, E.R, AngleOf(E.C, E.P1) + E.Sweep / 2);
}

// The direction E runs at its middle.
T2DPoint TangentAt(const TEdge &E, const T2DPoint &M)
{
    if (!E.Arc)
        return Sub2D(E.P2, E.P1);
    const T2DPoint r = Sub2D(M, E.C);
    return E.Sweep > 0 ? T2DPoint{-r.y, r.x} : T2DPoint{r.y, -r.x};
}

// The arc of E's round from P to Q sweeping Sweep, its centre moved so that
// both ends lie on it (they moved to their vertices); a line where it bends
// by less than can be told.
TEdge SubArc(const TEdge &E, const T2DPoint &P, const T2DPoint &Q, double Sweep)
{
    TEdge s = E;
    s.P1 = P;
    s.P2 = Q;
    const double chord = Distance2D(P, Q);
    const double half = std::abs(Sweep) / 2;
    if (E.R * (1 - std::cos(std::min(half, HalfPi))) < 1e-9 || !(chord > 0)) {
        s.Arc = false;
        s.Sweep = 0;
        s.R = 0;
        SetBox(s);
        return s;
    }
    // The centre nearest the round's own on the chord's bisector: it moves
    // about as far as the ends did (a centre taken from the chord and the
    // radius would swing far on nearly half a turn).
    const T2DPoint m = Middle2D(P, Q), n{-(Q.y - P.y) / chord, (Q.x - P.x) / chord};
    const double along = (E.C.x - m.x) * n.x + (E.C.y - m.y) * n.y;
    s.C = T2DPoint{m.x + n.x * along, m.y + n.y * along};
    s.R = Distance2D(s.C, P);
    // The sweep round the new centre, the nearest to the old one.
    double d = Sweep > 0 ? AngleOf(s.C, Q) - AngleOf(s.C, P) : AngleOf(s.C, P) - AngleOf(s.C, Q);
    d -= TwoPi * std::round((d - std::abs(Sweep)) / TwoPi);
    s.Sweep = Sweep > 0 ? d : -d;
    SetBox(s);
    return s;
}

TEdge Reversed(const TEdge &E)
{
    TEdge r = E;
    std::swap(r.P1, r.P2);
    r.Sweep = -E.Sweep;
    return r;
}

// Crossings of the ray from M along axis Axis (0 x, 1 y) in direction Sign
// with piece E, counted by the even-odd rule: a line by the half-open rule
// on its ends, an arc as its chord and, where M lies between the chord and
// the arc, once more.
int RayCrossings(const TEdge &E, const T2DPoint &M, int Axis, double Sign)
{
    const double mb = Axis == 0 ? M.y : M.x;
    const double b1 = Axis == 0 ? E.P1.y : E.P1.x, b2 = Axis == 0 ? E.P2.y : E.P2.x;
    const T2DPoint dir = Axis == 0 ? T2DPoint{Sign, 0} : T2DPoint{0, Sign};
    const T2DPoint chord = Sub2D(E.P2, E.P1);
    // The side of the chord that M lies on, one value for both questions
    // below (a point on the chord counts as moved a little along the ray),
    // so that rounding cannot answer them differently.
    const double k = Cross(chord, dir);
    double side = Cross(chord, Sub2D(M, E.P1));
    if (side == 0)
        side = k;
    if (side == 0) {
        // On the line of a chord along the ray: M counts as moved a little
        // across the ray, the way the half-open rule moves it (an end on
        // the ray's line counts as below or left of it), not as on the
        // chord (a ray from the middle of a piece between two crossings
        // symmetric about a circle's centre runs along its halves' chords).
        side = Cross(chord, Axis == 0 ? T2DPoint{0, 1} : T2DPoint{1, 0});
    }
    int n = 0;
    if ((b1 > mb) != (b2 > mb) && side * k < 0)
        ++n;
    if (E.Arc) {
        const double dx = M.x - E.C.x, dy = M.y - E.C.y;
        // A counter-clockwise arc lies on the right of its chord.
        if (dx * dx + dy * dy < E.R * E.R && (E.Sweep > 0) == (side < 0))
            ++n;
    }
    return n;
}

// The boxes of the pieces of both operands for the ray casts along either
// axis: for a few casts each looks at every box, for more the boxes are put
// in horizontal (Axis 0) or vertical bands first and each cast looks at its
// band's alone. Both ways count the same pieces: a box that the ray meets
// lies in the ray's band, and a ray beyond the bands' span meets none.
class TBands
{
public:
    void Reset(const std::vector<TPiece> &Pieces)
    {
        const size_t n = Pieces.size();
        // Whole blocks, so that the scan below takes the boxes two at a
        // time and a block's boxes at once; the ones added meet no ray.
        const size_t padded = (n + Block - 1) / Block * Block, blocks = padded / Block;
        for (std::vector<double> &side : FSides)
            side.resize(padded);
        for (std::vector<double> &side : FBlockSides)
            side.resize(blocks + 1);
        FKeys.resize(padded);
        double lo[2] = {GeomInfinity, GeomInfinity}, hi[2] = {-GeomInfinity, -GeomInfinity};
        for (size_t i = 0; i < n; ++i) {
            const TEdge &e = Pieces[i].G;
            FSides[MinX][i] = e.Min.x;
            FSides[MinY][i] = e.Min.y;
            FSides[MaxX][i] = e.Max.x;
            FSides[MaxY][i] = e.Max.y;
            FKeys[i] = Pieces[i].Group * 2 + e.Op;
            lo[0] = std::min(lo[0], e.Min.y);
            hi[0] = std::max(hi[0], e.Max.y);
            lo[1] = std::min(lo[1], e.Min.x);
            hi[1] = std::max(hi[1], e.Max.x);
        }
        for (size_t i = n; i < padded; ++i) {
            FSides[MinX][i] = FSides[MinY][i] = GeomInfinity;
            FSides[MaxX][i] = FSides[MaxY][i] = -GeomInfinity;
            FKeys[i] = -2;
        }
        // The box of each block of boxes (and one more, meeting no ray, so
        // that the blocks too go two at a time): a ray that misses it misses
        // all of the block's.
        for (size_t b = 0; b <= blocks; ++b) {
            double mins[2] = {GeomInfinity, GeomInfinity}, maxs[2] = {-GeomInfinity, -GeomInfinity};
            for (size_t i = b * Block; i < std::min(padded, b * Block + Block); ++i) {
                mins[0] = std::min(mins[0], FSides[MinX][i]);
                mins[1] = std::min(mins[1], FSides[MinY][i]);
                maxs[0] = std::max(maxs[0], FSides[MaxX][i]);
                maxs[1] = std::max(maxs[1], FSides[MaxY][i]);
            }
            FBlockSides[MinX][b] = mins[0];
            FBlockSides[MinY][b] = mins[1];
            FBlockSides[MaxX][b] = maxs[0];
            FBlockSides[MaxY][b] = maxs[1];
        }
        FBoxes = n;
        FCount = std::clamp(int(std::sqrt(double(n))) * 2, 1, 4096);
        for (int axis = 0; axis < 2; ++axis) {
            TAxis &x = FAxes[axis];
            x.Lo = lo[axis];
            x.Step = hi[axis] > lo[axis] ? (hi[axis] - lo[axis]) / FCount : 1;
            x.PerBand = 1 / x.Step;
            x.Top = x.Lo + x.Step * FCount;
            x.Banded = false;
        }
    }

    // Bands across Axis, for casts that look at their band's boxes alone.
    void Band(int Axis)
    {
        TAxis &x = FAxes[Axis];
        if (x.Banded)
            return;
        x.Banded = true;
        const int n = int(FBoxes);
        const double *mins = FSides[Axis == 0 ? MinY : MinX].data(), *maxs = FSides[Axis == 0 ? MaxY : MaxX].data();
        FRanges.resize(size_t(n));
        x.Start.assign(size_t(FCount) + 1, 0);
        for (int i = 0; i < n; ++i) {
            const int b0 = BandOf(x, mins[i]), b1 = BandOf(x, maxs[i]);
            FRanges[size_t(i)] = {b0, b1};
            for (int b = b0; b <= b1; ++b)
                ++x.Start[size_t(b) + 1];
        }
        for (int b = 0; b < FCount; ++b)
            x.Start[size_t(b) + 1] += x.Start[size_t(b)];
        x.Items.resize(size_t(x.Start[size_t(FCount)]));
        FFill.assign(x.Start.begin(), x.Start.end() - 1);
        for (int i = 0; i < n; ++i)
            for (int b = FRanges[size_t(i)].first; b <= FRanges[size_t(i)].second; ++b)
                x.Items[size_t(FFill[size_t(b)]++)] = i;
    }

    // The parity of the ray from M across Axis's bands (direction Sign)
    // over the pieces of either operand (bit 0 A's, bit 1 B's), those of
    // group Skip left out: over the band's boxes where Band(Axis) was
    // called, else over all.
    int Parity(const std::vector<TPiece> &Pieces, const T2DPoint &M, int Axis, double Sign, int Skip)
    {
        const TAxis &x = FAxes[Axis];
        const double v = Axis == 0 ? M.y : M.x;
        if (v < x.Lo || v > x.Top)
            return 0;
        int n[2] = {0, 0};
        // The box is passed over where it lies off the ray's line or behind
        // its start (a far side behind is a near one ahead, negated: times
        // Sign, exactly), with one branch: its sides across the ray and its
        // far side along it.
        const double along = Axis == 0 ? M.x : M.y, ahead = Sign > 0 ? along : -along;
        const double *los = FSides[Axis == 0 ? MinY : MinX].data(), *his = FSides[Axis == 0 ? MaxY : MaxX].data();
        const double *fars = FSides[Axis == 0 ? (Sign > 0 ? MaxX : MinX) : (Sign > 0 ? MaxY : MinY)].data();
        if (x.Banded) {
            const int b = BandOf(x, v);
            FHits.clear();
            for (int k = x.Start[size_t(b)]; k < x.Start[size_t(b) + 1]; ++k) {
                const int i = x.Items[size_t(k)];
                if (!((his[i] < v) | (los[i] > v) | (fars[i] * Sign <= ahead)))
                    FHits.push_back(i);
            }
        } else {
            // The boxes that the ray meets gathered first without a branch
            // (few of all do), from the blocks whose box it meets (few of
            // all again).
            const TTwo across{v, v}, beyond{ahead, ahead}, sign{Sign, Sign};
            const size_t blocks = FBlockSides[MinX].size() & ~size_t(1);
            FBlockHits.resize(blocks);
            int *blockHits = FBlockHits.data();
            size_t metBlocks = 0;
            const double *blos = FBlockSides[Axis == 0 ? MinY : MinX].data(),
                         *bhis = FBlockSides[Axis == 0 ? MaxY : MaxX].data(),
                         *bfars = FBlockSides[Axis == 0 ? (Sign > 0 ? MaxX : MinX) : (Sign > 0 ? MaxY : MinY)].data();
            for (size_t b = 0; b < blocks; b += 2)
                Two(bhis, blos, bfars, b, across, sign, beyond, blockHits, metBlocks);
            FHits.resize(FKeys.size());
            int *hits = FHits.data();
            size_t found = 0;
            for (size_t k = 0; k < metBlocks; ++k) {
                const size_t first = size_t(blockHits[k]) * Block;
                for (size_t i = first; i < first + Block; i += 2)
                    Two(his, los, fars, i, across, sign, beyond, hits, found);
            }
            FHits.resize(found);
        }
        for (const int i : FHits) {
            const int key = FKeys[size_t(i)];
            if (key >> 1 != Skip)
                n[key & 1] += RayCrossings(Pieces[size_t(i)].G, M, Axis, Sign);
        }
        return (n[0] & 1) | (n[1] & 1) << 1;
    }

private:
    // The boxes' sides, an array each (the scan reads three of them).
    enum : size_t { MinX, MinY, MaxX, MaxY, Sides };
    struct TAxis
    {
        double Lo = 0, Step = 1, PerBand = 1, Top = 1;
        bool Banded = false;
        std::vector<int> Start, Items;
    };

    // Two boxes at once, each lane as the test on one double.
    typedef double TTwo __attribute__((vector_size(16)));
    typedef int64_t TTwoMask __attribute__((vector_size(16)));

    // I and I + 1 to Hits[Found] on where the ray meets their boxes (sides
    // His, Los across it, Fars along it, times Sign; Across and Beyond the
    // ray's, as in Parity). Always inlined: in the long function that casts
    // the rays a call was left.
    [[gnu::always_inline]] static void Two(const double *His, const double *Los, const double *Fars, size_t I,
                                           TTwo Across, TTwo Sign, TTwo Beyond, int *Hits, size_t &Found)
    {
        TTwo hi, lo, far;
        std::memcpy(&hi, His + I, sizeof hi);
        std::memcpy(&lo, Los + I, sizeof lo);
        std::memcpy(&far, Fars + I, sizeof far);
        const TTwoMask off = (hi < Across) | (lo > Across) | (far * Sign <= Beyond);   // all ones where off
        Hits[Found] = int(I);
        Found += size_t(off[0] + 1);
        Hits[Found] = int(I + 1);
        Found += size_t(off[1] + 1);
    }

    // Monotonic in V, as the bands of a box's ends must be.
    int BandOf(const TAxis &X, double V) const
    {
        const double q = (V - X.Lo) * X.PerBand;
        return q >= FCount ? FCount - 1 : q > 0 ? int(q) : 0;
    }

    int FCount = 1;
    size_t FBoxes = 0;
    TAxis FAxes[2];
    static constexpr size_t Block = 8;
    std::vector<double> FSides[Sides], FBlockSides[Sides];
    std::vector<int> FKeys;   // group * 2 + operand
    std::vector<std::pair<int, int>> FRanges;
    std::vector<int> FFill, FHits, FBlockHits;
};

bool InResult(uint8_t Mode, bool InA, bool InB)
{
    return Mode == 0 ? InA && !InB : Mode == 1 ? InA || InB : InA && InB;
}

// The distance from P to edge E.
double DistanceTo(const TEdge &E, const T2DPoint &P)
{
    const double ends = std::min(Distance2D(P, E.P1), Distance2D(P, E.P2));
    T2DPoint f;
    double u;
    return Foot(E, P, f, u) ? std::min(ends, Distance2D(P, f)) : ends;
}

// A piece of the arrangement kept for the result.
struct TKept
{
    TEdge G;
    int V1, V2;
    uint8_t Op;
    int Whole;      // as the piece's
    bool Forward;   // the piece's own way
};

// The points' cells of a grid, for the merge: the first point of each cell
// (-1 none) by open addressing on the cell's indices, the cell of a point
// kept beside it (the table stays small enough to be cleared per call).
class TCellTable
{
public:
    // 32 tolerances wide: most discs of the tolerance lie in one cell, which
    // costs one look-up a point where cells of twice the tolerance cost
    // four.
    static constexpr double Size = 32 * Tol;
    static constexpr double Reach = Tol / Size + 1e-3;   // a disc of the tolerance in cells, with room for rounding

    // V in cells, clamped where the cells' indices would lose their units
    // (beyond some 35,000 km; the clamp keeps near points in neighbouring
    // cells), NaN to the last.
    static double Scaled(double V)
    {
        const double q = V * (1 / Size);
        return q > -0x1p40 ? (q < 0x1p40 ? q : 0x1p40) : q <= -0x1p40 ? -0x1p40 : 0x1p40;
    }

    void Reset(int Points)
    {
        size_t n = 16;
        while (n < size_t(Points) * 2)
            n *= 2;
        FMask = n - 1;
        FHeads.assign(n, -1);
        FCells.resize(size_t(Points));
    }

    // The first point of cell (X, Y), -1 where it has none.
    int Find(int64_t X, int64_t Y) const
    {
        for (size_t s = Slot(X, Y);; s = (s + 1) & FMask) {
            const int h = FHeads[s];
            if (h < 0 || (FCells[size_t(h)].first == X && FCells[size_t(h)].second == Y))
                return h;
        }
    }

    // The first point of cell (X, Y), -1 where it has none, to be set to
    // point I of that cell.
    int &Head(int64_t X, int64_t Y, int I)
    {
        FCells[size_t(I)] = {X, Y};
        for (size_t s = Slot(X, Y);; s = (s + 1) & FMask) {
            int &h = FHeads[s];
            if (h < 0 || (FCells[size_t(h)].first == X && FCells[size_t(h)].second == Y))
                return h;
        }
    }

private:
    size_t Slot(int64_t X, int64_t Y) const
    {
        const uint64_t h = (uint64_t(X) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(Y) * 0xC2B2AE3D27D4EB4Full);
        return size_t(h ^ (h >> 29)) & FMask;
    }

    size_t FMask = 0;
    std::vector<int> FHeads;
    std::vector<std::pair<int64_t, int64_t>> FCells;   // of each point in the table
};

// A uniform grid over the boxes of pieces or edges grown by Margin
// (GridOverBoxes); one cell where their span is not finite.
class TCellGrid
{
public:
    template <class TPieces>
    static TCellGrid Over(const TPieces &Pieces, double Margin)
    {
        return OverBoxes(Pieces, Margin, [](const auto &P) { return std::pair(P.G.Min, P.G.Max); });
    }
    // BoxOf gives an item's least and greatest corner.
    template <class TItems, class TBoxOf>
    static TCellGrid OverBoxes(const TItems &Items, double Margin, TBoxOf &&BoxOf)
    {
        double x1 = GeomInfinity, y1 = GeomInfinity, x2 = -GeomInfinity, y2 = -GeomInfinity, sizes = 0;
        for (const auto &item : Items) {
            const auto [mn, mx] = BoxOf(item);
            x1 = std::min(x1, mn.x);
            y1 = std::min(y1, mn.y);
            x2 = std::max(x2, mx.x);
            y2 = std::max(y2, mx.y);
            sizes += std::max(mx.x - mn.x, mx.y - mn.y);
        }
        TCellGrid g;
        g.FFinite = std::isfinite(x2 - x1) && std::isfinite(y2 - y1) && std::isfinite(sizes);
        if (!Items.empty() && g.FFinite)
            g.FShape = Elements2dDetail::GridOverBoxes(x1, y1, x2, y2, sizes, int(Items.size()), Margin);
        else
            g.FShape = Elements2dDetail::TGridShape{0, 0, 1, 1, 1};
        g.FPerCell = 1 / g.FShape.Cell;
        return g;
    }

    // Whether the items' span was finite (else one cell holds them all).
    bool Finite() const { return FFinite; }
    size_t Cells() const { return size_t(FShape.Nx) * size_t(FShape.Ny); }
    [[gnu::always_inline]] size_t CellOf(const T2DPoint &P) const { return Index(Col(P.x), Row(P.y)); }
    // The columns of X1, X2 and the rows of Y1, Y2, as CellOf finds them.
    [[gnu::always_inline]] void Cells(double X1, double X2, double Y1, double Y2, size_t &Col1, size_t &Col2,
                                      size_t &Row1, size_t &Row2) const
    {
        Col1 = size_t(Col(X1));
        Col2 = size_t(Col(X2));
        Row1 = size_t(Row(Y1));
        Row2 = size_t(Row(Y2));
    }

    // Each cell that the box meets.
    template <class TVisit>
    void Visit(double X1, double Y1, double X2, double Y2, TVisit &&Do) const
    {
        const int cx1 = Col(X1), cx2 = Col(X2), cy1 = Row(Y1), cy2 = Row(Y2);
        for (int cy = cy1; cy <= cy2; ++cy)
            for (int cx = cx1; cx <= cx2; ++cx)
                Do(Index(cx, cy));
    }

private:
    // Monotonic, so that a point inside a box falls in one of the cells
    // that the box meets.
    // Clamped to the cells before the cut to an integer, without a branch
    // (not a number to 0: max keeps its first where the second is none).
    [[gnu::always_inline]] static int Clamped(double V, double Origin, double PerCell, int N)
    {
        return int(std::min(std::max(0.0, (V - Origin) * PerCell), double(N - 1)));
    }
    int Col(double X) const { return Clamped(X, FShape.X, FPerCell, FShape.Nx); }
    int Row(double Y) const { return Clamped(Y, FShape.Y, FPerCell, FShape.Ny); }
    size_t Index(int Cx, int Cy) const { return size_t(Cy) * size_t(FShape.Nx) + size_t(Cx); }

    Elements2dDetail::TGridShape FShape;
    double FPerCell = 1;
    bool FFinite = true;
};

// A cut in the list of its edge's: its parameter and the next one (-1 none).
struct TCutLink
{
    double U;
    int Next;
};

// A piece's lower and higher vertex and its operand, for the grouping.
struct TSpan
{
    int Low, High, Op;
};

// Two doubles taken by one instruction (the compilers' vector extension):
// each lane rounds as the same operation on one double does.
typedef double TLanes __attribute__((vector_size(16)));
typedef int64_t TMask __attribute__((vector_size(16)));

inline TLanes Lanes(double V)
{
    return TLanes{V, V};
}

// An edge as the sweep along x reads it, in the sweep's order: its ends'
// coordinates (a lane each); in both lanes its first end, its direction D,
// D's squared length and the bound of the squared cross product of D and an
// end near the line (for a line); its box grown by the tolerance.
struct TSweepEdge
{
    TLanes Xs, Ys;
    TLanes X1, Y1, Dx, Dy, L2, Near;
    double LoX, HiX, LoY, HiY;
    int I;
    bool Arc;
    uint8_t Op;
};

// An edge's box as the sweep looks for the later edges that meet it.
struct TSweepBox
{
    double MinX, MinY, MaxY;
};

// What is left to do for a pair of edges once the tests without a
// division have passed it over: the foot of an end of edge Other on line Q,
// the crossings of two lines (Q the first in the sweep), or everything of a
// pair with an arc.
struct TPairJob
{
    enum : uint8_t { FirstEnd, SecondEnd, Crossing, Arcs };
    int Q, Other;
    uint8_t What;
};

// A vertex of a straight run of an outline taken as one edge (MergeRuns),
// with the element that starts there (none at the run's last).
struct TRunPoint
{
    T2DPoint P;
    const T2DElement *Src;
};

// The arrays of one call, kept per thread from call to call.
struct TArrangementStore
{
    std::vector<TEdge> Edges;
    std::vector<TCut> Cuts;
    std::vector<std::pair<double, int>> ByMinX;
    std::vector<TSweepEdge> Sweep;
    std::vector<TSweepBox> SweepBoxes;
    std::vector<int> SweepBuckets;
    std::vector<std::pair<int, int>> Met;
    std::vector<TPairJob> Jobs;
    TCellTable Cells;
    std::vector<int> Fill;
    std::vector<int> NextInCell;
    std::vector<int> Parent, ByEdge, EdgeStart, ByEnds, GroupFirst, Count, FirstOf, KeptWhole,
        Ends;
    std::vector<std::pair<double, int>> On;
    std::vector<int> CutHead;
    std::vector<TCutLink> CutLinks;
    std::vector<std::pair<double, int>> AlongEdge;
    std::vector<TPiece> Pieces;
    std::vector<T2DPoint> Middles;
    std::vector<std::pair<T2DPoint, uint8_t>> Probes;   // and the operand
    std::vector<TKept> Kept;
    std::vector<uint8_t> Used;
    // The vertices near pieces, the closing check and the grouping.
    std::vector<uint8_t> EndsPiece;
    std::vector<int> NearIds, NearCell, GroupCount, StartsAt;
    std::vector<TSpan> Spans;
    std::vector<uint64_t> Lows, KeptByStart;
    TBands Bands;
    std::vector<int> AtVertex, RunOf, Cast;
    std::vector<std::pair<int, int>> GroupEnds;
    std::vector<uint8_t> Degree, LeftOf;
    // The sort of the edges by their least x.
    std::vector<double> LeastX;
    std::vector<int> BucketOf;
    // Of each point in the merge's cells: whether its cell's points from it
    // on are all of one vertex.
    std::vector<uint8_t> CellOfOneVertex;
    // The vertices near pieces, side by side.
    std::vector<double> NearX, NearY, NearId;
    // The vertices of the straight runs (by TEdge::Run) and the points of
    // one kept piece of a run.
    std::vector<TRunPoint> RunPoints;
    std::vector<std::pair<T2DPoint, double>> RunCut;

    void Recycle() noexcept
    {
        if (Cuts.capacity() > (size_t(1) << 16)) {
            *this = TArrangementStore();
            return;
        }
        Edges.clear();
        Cuts.clear();
        Pieces.clear();
        Kept.clear();
        Probes.clear();
        RunPoints.clear();
    }
};

// Whether the ends X, Y (a lane each) can lie within the tolerance of line
// Q's inside, a bit for each: AddFeet's test of the distance from the line
// and the foot's parameter told without the division, both ends at once
// and without a branch. Where a bit is clear, the foot is not near; where
// set, the box and the foot decide. (A line's own end fails here too: its
// parameter is 0 or 1.)
// C is set to the ends' cross products with Q's direction.
inline unsigned EndsMayLieNear(const TSweepEdge &Q, TLanes X, TLanes Y, TLanes &C)
{
    const TLanes wx = X - Q.X1, wy = Y - Q.Y1;
    const TLanes c = Q.Dx * wy - Q.Dy * wx, along = wx * Q.Dx + wy * Q.Dy;
    C = c;
    // The parameter along / L2 lies in (0, 1) only where along is positive
    // and below L2.
    const TMask ok = ~(c * c > Q.Near) & (along > Lanes(0)) & (along < Q.L2);
    return unsigned(ok[0] & 1) | unsigned(ok[1] & 2);
}

// Whether lines E and F can cross inside both: Crossings' quotients lie in
// (0, 1) only where their numerators are of the denominator's sign and
// smaller than it. The numerators are, to the bit, the cross products that
// EndsMayLieNear gives for E's first end against F (CF) and, negated, for
// F's first end against E (CE): the same products of the same differences.
inline bool MayCross(const TSweepEdge &E, const TSweepEdge &F, double CF, double CE)
{
    const TLanes d = Lanes(E.Dx[0] * F.Dy[0] - E.Dy[0] * F.Dx[0]), ts{CF, -CE}, zero = Lanes(0);
    const TMask up = d > zero;
    const TMask in = (up & (ts > zero) & (ts < d)) | (~up & (ts < zero) & (ts > d));
    return (in[0] & in[1]) != 0;
}

// Writes a point field by field (a whole TCut built first goes through the
// stack and is read back in a way the processor cannot forward: it stalls).
inline void Put(TCut *Out, const T2DPoint &P, int Edge, double U, uint8_t Kind)
{
    Out->P = P;
    Out->Edge = Edge;
    Out->U = U;
    Out->Kind = Kind;
}

// Each crossing of E and F that lies inside both (a crossing beyond an end
// within the tolerance is that end's), with its parameter along each and
// whether the two touch or pass within the tolerance rather than cross. The
// general-position check asks each pair this very question, so that every
// rounding agrees with the arrangement's.
template <class TVisit>
void CrossingsInside(const TEdge &E, const TEdge &F, TVisit &&Visit)
{
    T2DPoint x[2];
    bool touch = false;
    const int k = Crossings(E, F, x, touch);
    for (int m = 0; m < k; ++m) {
        double ue, uf;
        if (ParamOf(E, x[m], ue) && ParamOf(F, x[m], uf))
            Visit(x[m], ue, uf, touch);
    }
}

// The crossings of edges I and J (of any kind) inside both, written at Out
// (at most four points).
void AddCrossings(const std::vector<TEdge> &edges, int i, int j, TCut *&Out, bool &general)
{
    const TEdge &e = edges[size_t(i)], &f = edges[size_t(j)];
    CrossingsInside(e, f, [&](const T2DPoint &P, double UE, double UF, bool Touch) {
        const uint8_t kind = Touch ? 2 : e.Op != f.Op ? 1 : 3;
        Put(Out++, P, i, UE, kind);
        Put(Out++, P, j, UF, kind);
        general = general && !Touch;
    });
}

// The ends of each of edges I and J within the tolerance of the other
// (where both are lines, the way of PairCuts below is quicker).
void AddFeet(const std::vector<TEdge> &edges, int i, int j, TCut *&Out, bool &general)
{
    const TEdge &e = edges[size_t(i)], &f = edges[size_t(j)];
    for (const auto &[p, q, qi] : {std::tuple{&e, &f, j}, std::tuple{&f, &e, i}})
        for (const T2DPoint &v : {p->P1, p->P2}) {
            if (v.x < q->Min.x - Tol || v.x > q->Max.x + Tol || v.y < q->Min.y - Tol || v.y > q->Max.y + Tol)
                continue;
            if (!q->Arc) {
                // A line's own end has its foot at that end (no cut), an end
                // farther off its line than the tolerance none near: both
                // known without the foot.
                if ((v.x == q->P1.x && v.y == q->P1.y) || (v.x == q->P2.x && v.y == q->P2.y))
                    continue;
                const T2DPoint d = Sub2D(q->P2, q->P1);
                const double c = Cross(d, Sub2D(v, q->P1));
                if (c * c > Tol * Tol * (d.x * d.x + d.y * d.y) * (1 + 1e-6))
                    continue;
            }
            T2DPoint foot;
            double u;
            if (Foot(*q, v, foot, u) && Distance2D(foot, v) < Tol) {
                Put(Out++, foot, qi, u, 2);
                general = false;
            }
        }
}

// The edges by their least x, by index where the same (the order of the
// sweep), into St.ByMinX: bucketed by x in index order, then put in order by
// insertion (a sort of the pairs costs more). The bucket of an x never
// decreases with it, so an edge of an earlier bucket has the smaller x: one
// insertion over all of them moves each within its bucket alone, which
// spares a loop of a guessed length per bucket.
void SortByLeastX(const std::vector<TEdge> &edges, TArrangementStore &st)
{
    const int ne = int(edges.size());
    auto &order = st.ByMinX;
    // The least x and its bucket once per edge, side by side (the edges are
    // wide: each pass over them would read every one of their lines).
    double *xs = st.LeastX.data();
    int *bucketOf = st.BucketOf.data();
    // The ends are written as the points' first (the cuts' array holds
    // room for them), while each edge is at hand.
    TCut *ends = st.Cuts.data();
    double lo = GeomInfinity, hi = -GeomInfinity;
    for (int i = 0; i < ne; ++i) {
        const TEdge &e = edges[size_t(i)];
        Put(ends + 2 * i, e.P1, i, 0, 0);
        Put(ends + 2 * i + 1, e.P2, i, 1, 0);
        const double x = e.Min.x;
        xs[i] = x;
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
    const double perBucket = hi > lo ? ne / (hi - lo) : 0;
    if (ne < 2 || !std::isfinite(perBucket) || !std::isfinite(hi - lo)) {
        for (int i = 0; i < ne; ++i)
            order[size_t(i)] = {xs[i], i};
        std::sort(order.begin(), order.begin() + ne);
        return;
    }
    std::vector<int> &start = st.SweepBuckets;
    std::fill(start.begin(), start.begin() + ne + 1, 0);
    for (int i = 0; i < ne; ++i) {
        const double q = (xs[i] - lo) * perBucket;
        const int b = q >= ne - 1 ? ne - 1 : q > 0 ? int(q) : 0;
        bucketOf[i] = b;
        ++start[size_t(b) + 1];
    }
    bool crowded = false;
    for (int b = 0; b < ne; ++b) {
        crowded |= start[size_t(b) + 1] > 16;
        start[size_t(b) + 1] += start[size_t(b)];
    }
    for (int i = 0; i < ne; ++i)
        order[size_t(start[size_t(bucketOf[i])]++)] = {xs[i], i};
    if (!crowded) {
        for (int k = 1; k < ne; ++k) {
            const std::pair<double, int> v = order[size_t(k)];
            int m = k;
            for (; m > 0 && order[size_t(m) - 1].first > v.first; --m)
                order[size_t(m)] = order[size_t(m) - 1];
            order[size_t(m)] = v;
        }
        return;
    }
    // start[b] is now the end of bucket b. A crowded bucket (x gathered in
    // a cluster) is sorted, lest the insertion go quadratic.
    for (int b = 0, first = 0; b < ne; first = start[size_t(b)], ++b) {
        if (start[size_t(b)] - first > 16) {
            std::sort(order.begin() + first, order.begin() + start[size_t(b)]);
            continue;
        }
        for (int k = first + 1; k < start[size_t(b)]; ++k) {
            const std::pair<double, int> v = order[size_t(k)];
            int m = k;
            for (; m > first && order[size_t(m) - 1].first > v.first; --m)
                order[size_t(m)] = order[size_t(m) - 1];
            order[size_t(m)] = v;
        }
    }
}

// The points of the arrangement before the merge: each edge's ends, then
// for every pair of edges whose boxes, grown by the tolerance, meet (by a
// sweep along x) their crossings and the feet of the ends of each within
// the tolerance of the other. False where a touch or an end near an edge
// puts the boundaries out of general position.
//
// Most pairs of lines have neither, and the few that do are unforeseeable:
// each pair is first told by the tests that need no division, all taken
// at once, and what they leave is written as a job in a list; the jobs
// are then done in their order, a foot without a branch.
bool PairCuts(const std::vector<TEdge> &edges, TArrangementStore &st)
{
    const int ne = int(edges.size());
    // The arrays are grown only: a resize down and up again would clear
    // them each call.
    auto &order = st.ByMinX;
    std::vector<TSweepEdge> &sweep = st.Sweep;
    std::vector<TSweepBox> &boxes = st.SweepBoxes;
    if (sweep.size() < size_t(ne)) {
        order.resize(size_t(ne));
        st.SweepBuckets.resize(size_t(ne) + 1);
        st.LeastX.resize(size_t(ne));
        st.BucketOf.resize(size_t(ne));
        sweep.resize(size_t(ne));
        boxes.resize(size_t(ne));
    }
    std::vector<TCut> &cuts = st.Cuts;
    cuts.resize(size_t(ne) * 2);
    SortByLeastX(edges, st);
    for (int k = 0; k < ne; ++k) {
        const int i = order[size_t(k)].second;
        const TEdge &e = edges[size_t(i)];
        TSweepEdge &s = sweep[size_t(k)];
        s.Xs = TLanes{e.P1.x, e.P2.x};
        s.Ys = TLanes{e.P1.y, e.P2.y};
        s.LoX = e.Min.x - Tol;
        s.HiX = e.Max.x + Tol;
        s.LoY = e.Min.y - Tol;
        s.HiY = e.Max.y + Tol;
        s.X1 = Lanes(e.P1.x);
        s.Y1 = Lanes(e.P1.y);
        const T2DPoint d = Sub2D(e.P2, e.P1);
        const double l2 = d.x * d.x + d.y * d.y;
        s.Dx = Lanes(d.x);
        s.Dy = Lanes(d.y);
        s.L2 = Lanes(l2);
        s.Near = Lanes(Tol * Tol * l2 * (1 + 1e-6));
        s.I = i;
        s.Arc = e.Arc;
        s.Op = e.Op;
        boxes[size_t(k)] = TSweepBox{e.Min.x, e.Min.y, e.Max.y};
    }

    // The pairs whose boxes meet, in the sweep's order, gathered without a
    // branch on each; then one run over them all (a loop over each edge's
    // few would guess its end wrong once an edge).
    std::vector<std::pair<int, int>> &met = st.Met;
    size_t np = 0;
    for (int oi = 0; oi < ne; ++oi) {
        if (met.size() < np + size_t(ne))
            met.resize(std::max(np + size_t(ne), met.size() * 2));
        const TSweepEdge &se = sweep[size_t(oi)];
        const double hiX = se.HiX, loY = se.LoY, hiY = se.HiY;
        for (int oj = oi + 1; oj < ne; ++oj) {
            const TSweepBox &b = boxes[size_t(oj)];
            if (b.MinX > hiX)
                break;
            met[np] = {oi, oj};
            np += !(b.MinY > hiY) & !(b.MaxY < loY);
        }
    }
    std::vector<TPairJob> &jobs = st.Jobs;
    if (jobs.size() < np * 5)
        jobs.resize(np * 5);
    TPairJob *job = jobs.data();
    size_t room = 0;   // how many points the jobs can make
    for (size_t k = 0; k < np; ++k) {
        const auto [oi, oj] = met[k];
        const TSweepEdge &se = sweep[size_t(oi)], &sf = sweep[size_t(oj)];
        if (se.Arc || sf.Arc) {
            *job++ = TPairJob{oi, oj, TPairJob::Arcs};
            room += 8;
            continue;
        }
        // In the order of the cuts: the crossing, the ends of the first near
        // the second, those of the second near the first.
        TLanes cf, ce;
        const unsigned ef = EndsMayLieNear(sf, se.Xs, se.Ys, cf), fe = EndsMayLieNear(se, sf.Xs, sf.Ys, ce);
        const bool cross = MayCross(se, sf, cf[0], ce[0]);
        *job = TPairJob{oi, oj, TPairJob::Crossing};
        job += cross;
        room += size_t(cross) * 3;
        *job = TPairJob{oj, oi, TPairJob::FirstEnd};
        job += ef & 1;
        *job = TPairJob{oj, oi, TPairJob::SecondEnd};
        job += ef >> 1;
        *job = TPairJob{oi, oj, TPairJob::FirstEnd};
        job += fe & 1;
        *job = TPairJob{oi, oj, TPairJob::SecondEnd};
        job += fe >> 1;
    }
    const size_t nj = size_t(job - jobs.data());
    room += nj;

    // The ends (first, so that they name the vertices), then the jobs'
    // points: up to four of a crossing, one of an end, eight of a pair with
    // an arc.
    bool general = true;
    cuts.resize(size_t(ne) * 2 + room);
    TCut *out = cuts.data() + size_t(ne) * 2;
    for (size_t k = 0; k < nj; ++k) {
        const TPairJob &jb = jobs[k];
        const TSweepEdge &q = sweep[size_t(jb.Q)], &o = sweep[size_t(jb.Other)];
        if (jb.What <= TPairJob::SecondEnd) {
            // The end's foot on the line: near where the end lies in the
            // line's grown box, the parameter in (0, 1) and the distance
            // below the tolerance.
            const T2DPoint v{o.Xs[jb.What], o.Ys[jb.What]};
            const double x1 = q.X1[0], y1 = q.Y1[0], dx = q.Dx[0], dy = q.Dy[0];
            const double u = AlongLine(v.x, v.y, x1, y1, dx, dy) / q.L2[0];
            const T2DPoint f{x1 + dx * u, y1 + dy * u};
            const bool inBox = !(v.x < q.LoX) & !(v.x > q.HiX) & !(v.y < q.LoY) & !(v.y > q.HiY);
            const bool near = inBox & (u > 0) & (u < 1) & (Distance2D(f, v) < Tol);
            Put(out, f, q.I, u, 2);
            out += near;
            general &= !near;
        } else if (jb.What == TPairJob::Crossing) {
            // Two lines: what Crossings and ParamOf work out for them, by
            // the same reckonings, from the sweep's records and without a
            // branch (a crossing of lines is no touch).
            const double x1 = q.X1[0], y1 = q.Y1[0], d1x = q.Dx[0], d1y = q.Dy[0];
            const double x2 = o.X1[0], y2 = o.Y1[0], d2x = o.Dx[0], d2y = o.Dy[0];
            const TLineCross c = LineCross(x1, y1, d1x, d1y, x2, y2, d2x, d2y);
            const double by = c.Den != 0 ? c.Den : 1;
            const double t = c.T / by, s = c.S / by;
            const T2DPoint x{x1 + d1x * t, y1 + d1y * t};
            const double l1 = q.L2[0], l2 = o.L2[0];
            const double ue = AlongLine(x.x, x.y, x1, y1, d1x, d1y) / (l1 > 0 ? l1 : 1);
            const double uf = AlongLine(x.x, x.y, x2, y2, d2x, d2y) / (l2 > 0 ? l2 : 1);
            const bool in = (c.Den != 0) & (t > 0) & (t < 1) & (s > 0) & (s < 1) & (l1 > 0) & (ue > 0) & (ue < 1) &
                            (l2 > 0) & (uf > 0) & (uf < 1);
            const uint8_t kind = q.Op != o.Op ? 1 : 3;
            Put(out, x, q.I, ue, kind);
            Put(out + 1, x, o.I, uf, kind);
            out += 2 * size_t(in);
        } else {
            AddCrossings(edges, q.I, o.I, out, general);
            AddFeet(edges, q.I, o.I, out, general);
        }
    }
    cuts.resize(size_t(out - cuts.data()));
    return general;
}

} // namespace

namespace {

bool GeneralPositionOfEdges(const std::vector<TEdge> &Edges);   // below

// The boolean on the arrangement of the edges in St.Edges (A's, then B's);
// General only where MayBeGeneral.
TArrangementOutcome ArrangementOfEdges(TArrangementStore &st, uint8_t Mode, T2DElemList &ResultA,
                                       T2DElemList &ResultB, bool MayBeGeneral)
{
    std::vector<TEdge> &edges = st.Edges;
    const int ne = int(edges.size());
    // Whether the boundaries lie in general position: no end or touch
    // within the tolerance of another edge's inside, every vertex that both
    // operands share one crossing of an edge of each, and no edge of either
    // within twice the tolerance of the middle of a piece that the other's
    // cut makes. There the cut and the side tests, which read each operand's
    // pieces against the other alone, read the right side, the caller's way,
    // which keeps the pieces of each element as they were. Vertices of one
    // operand alone (an outline touching itself at a vertex, ends closer
    // than the tolerance) do not matter to them; an outline running along
    // or back over itself does.
    bool general = true;

    // The points: each edge's ends (first, so that they name the vertices),
    // then the cuts.
    std::vector<TCut> &cuts = st.Cuts;
    general = PairCuts(edges, st) && MayBeGeneral;

    // Points closer than the tolerance become one vertex, named by the
    // earliest point (an end of A's before B's): each point against the
    // earlier ones in the cells of a grid that its disc of the tolerance
    // meets (mostly its own); a point at the very place of an earlier one
    // joins what that one joins and is not looked at again (an outline's
    // consecutive ends, both points of a crossing). The vertices are the
    // parts of the graph of points closer than the tolerance, whatever the
    // order of the joins.
    const int np = int(cuts.size());
    std::vector<int> &parent = st.Parent;
    parent.resize(size_t(np));
    {
        TCellTable &cells = st.Cells;
        cells.Reset(np);
        std::vector<int> &nextInCell = st.NextInCell;
        nextInCell.resize(size_t(np));
        std::vector<uint8_t> &oneVertex = st.CellOfOneVertex;
        oneVertex.resize(size_t(np));
        // Point I joins what point J joins; Ri: the root of I's, kept up to
        // date (I is the latest point, nothing else moves it).
        const auto join = [&](int &Ri, int J) {
            const int rj = Root(parent, J);
            if (rj < Ri) {   // the smaller index names the vertex
                parent[size_t(Ri)] = rj;
                Ri = rj;
            } else if (rj > Ri)
                parent[size_t(rj)] = Ri;
        };
        for (int i = 0; i < np; ++i) {
            const T2DPoint &a = cuts[size_t(i)].P;
            parent[size_t(i)] = i;   // no join reads a later point
            if (i > 0 && cuts[size_t(i) - 1].P.x == a.x && cuts[size_t(i) - 1].P.y == a.y) {
                parent[size_t(i)] = Root(parent, i - 1);   // most often so: without a look at the cells
                continue;
            }
            const double qx = TCellTable::Scaled(a.x), qy = TCellTable::Scaled(a.y);
            const int64_t cx = Elements2dDetail::FloorInt(qx), cy = Elements2dDetail::FloorInt(qy);
            int &own = cells.Head(cx, cy, i);
            int root = i;
            // The own cell: a point at the very place ends the look (what
            // lies near it lies near that point and has joined it). Where
            // the cell's points are all of one vertex already (nearly always:
            // a vertex's points gather in a cell), so does the first near
            // one: a join with any other would change nothing.
            bool same = false;
            const bool one = own >= 0 && oneVertex[size_t(own)];
            bool joined = false;
            for (int j = own; j >= 0; j = nextInCell[size_t(j)]) {
                const T2DPoint &b = cuts[size_t(j)].P;
                if (b.x == a.x && b.y == a.y) {
                    parent[size_t(i)] = Root(parent, j);
                    same = true;
                    break;
                }
                if (Near(a, b)) {
                    join(root, j);
                    if (one) {
                        joined = true;
                        break;
                    }
                }
            }
            if (same)
                continue;
            // The other cells within the tolerance (and a margin for
            // rounding).
            const double fx = qx - double(cx), fy = qy - double(cy);   // within the cell, exact
            const int64_t x1 = cx - (fx < TCellTable::Reach), x2 = cx + (fx > 1 - TCellTable::Reach);
            const int64_t y1 = cy - (fy < TCellTable::Reach), y2 = cy + (fy > 1 - TCellTable::Reach);
            if (x1 != x2 || y1 != y2)
                for (int64_t y = y1; y <= y2; ++y)
                    for (int64_t x = x1; x <= x2; ++x) {
                        if (x == cx && y == cy)
                            continue;
                        for (int j = cells.Find(x, y); j >= 0; j = nextInCell[size_t(j)])
                            if (Near(a, cuts[size_t(j)].P))
                                join(root, j);
                    }
            oneVertex[size_t(i)] = own < 0 || joined;   // the cell's list from this point on
            nextInCell[size_t(i)] = own;
            own = i;
        }
        for (int i = 0; i < np; ++i)
            parent[size_t(i)] = parent[size_t(parent[size_t(i)])];   // roots come first: each its root now
    }
    const auto vertex = [&](int I) { return parent[size_t(I)]; };
    // The operands whose points each vertex holds (bit 0 A, bit 1 B).
    std::vector<int> &operands = st.FirstOf;
    if (general) {
        // A vertex of both operands is one crossing of an edge of each,
        // its two points the very same.
        std::vector<int> &n = st.Ends;
        n.assign(size_t(np), 0);
        operands.assign(size_t(np), 0);
        for (int i = 0; i < np; ++i) {
            const int v = vertex(i);
            ++n[size_t(v)];
            operands[size_t(v)] |= 1 << edges[size_t(cuts[size_t(i)].Edge)].Op;
        }
        for (int i = 0; i < np && general; ++i) {
            const int v = vertex(i);
            general = operands[size_t(v)] != 3 ||
                      (n[size_t(v)] == 2 && cuts[size_t(i)].Kind == 1 && cuts[size_t(i)].P.x == cuts[size_t(v)].P.x &&
                       cuts[size_t(i)].P.y == cuts[size_t(v)].P.y);
        }
    }

    // The piece of E from vertex V1 to V2, Part of E's length (for an arc's
    // sweep).
    const auto piece = [&](const TEdge &E, int V1, int V2, double Part) {
        const T2DPoint &a = cuts[size_t(V1)].P, &b = cuts[size_t(V2)].P;
        if (E.Arc) {
            TPiece p;
            p.V1 = V1;
            p.V2 = V2;
            p.G = SubArc(E, a, b, E.Sweep * Part);
            return p;
        }
        // A line's piece made at once, its box as SetBox gives it (cheaper
        // than a copy of E changed afterwards).
        return TPiece{TEdge{a, b, E.C, E.R, E.Sweep, false, E.Op, E.Circle, E.Run,
                            T2DPoint{std::min(a.x, b.x), std::min(a.y, b.y)},
                            T2DPoint{std::max(a.x, b.x), std::max(a.y, b.y)}, E.Src},
                      V1, V2};
    };

    // The pieces: each edge cut at its points in order, pieces between one
    // vertex and itself dropped (shorter than the tolerance).
    std::vector<TPiece> &pieces = st.Pieces;
    pieces.reserve(size_t(np));
    {
        // Each edge's cuts (the points after the ends, all strictly inside
        // it) listed in the order they were found, each with its parameter.
        const int firstCut = 2 * ne;
        std::vector<int> &head = st.CutHead;
        std::vector<TCutLink> &links = st.CutLinks;
        head.assign(size_t(ne), -1);
        links.resize(size_t(np - firstCut));
        for (int i = np - 1; i >= firstCut; --i) {
            const TCut &c = cuts[size_t(i)];
            links[size_t(i - firstCut)] = TCutLink{c.U, head[size_t(c.Edge)]};
            head[size_t(c.Edge)] = i - firstCut;
        }
        std::vector<std::pair<double, int>> &along = st.AlongEdge;   // parameter, point
        for (int ei = 0; ei < ne; ++ei) {
            if (head[size_t(ei)] < 0 && !general) {
                // Uncut (some half of the edges): the whole edge, unless its
                // ends are one vertex.
                const int v1 = vertex(2 * ei), v2 = vertex(2 * ei + 1);
                if (v1 != v2) {
                    pieces.push_back(piece(edges[size_t(ei)], v1, v2, 1.0));
                    pieces.back().Whole = ei;
                }
                continue;
            }
            // The edge's points in order along it, its ends first and last.
            // Points with the same parameter keep their order as a sort of
            // all of them leaves it: on up to 16 that sort is an insertion
            // (the ends, at 0 and 1, stay where they are), beyond it is
            // asked with the very same sequence.
            along.resize(16);
            along[0] = {0.0, 2 * ei};
            size_t n = 1;
            int k = head[size_t(ei)];
            for (; k >= 0 && n < 15; k = links[size_t(k)].Next) {
                const double u = links[size_t(k)].U;
                size_t m = n++;
                for (; m > 1 && u < along[m - 1].first; --m)
                    along[m] = along[m - 1];
                along[m] = {u, firstCut + k};
            }
            if (k < 0)
                along[n++] = {1.0, 2 * ei + 1};
            else {
                along.resize(1);
                along.emplace_back(1.0, 2 * ei + 1);
                for (k = head[size_t(ei)]; k >= 0; k = links[size_t(k)].Next)
                    along.emplace_back(links[size_t(k)].U, firstCut + k);
                std::sort(along.begin(), along.end(), [](const auto &P, const auto &Q) { return P.first < Q.first; });
                n = along.size();
            }
            const TEdge &e = edges[size_t(ei)];
            if (general) {
                // The middles of the pieces that the cut by the other
                // operand makes, where the side tests probe.
                double u0 = 0;
                for (size_t m = 1; m < n; ++m) {
                    const TCut &c = cuts[size_t(along[m].second)];
                    if (c.Kind != 0 && c.Kind != 1)
                        continue;   // the old cut is by the other operand alone
                    const double um = (u0 + c.U) / 2;
                    st.Probes.push_back({e.Arc ? OnCircle(e.C, e.R, AngleOf(e.C, e.P1) + e.Sweep * um)
                                               : T2DPoint{e.P1.x + (e.P2.x - e.P1.x) * um, e.P1.y + (e.P2.y - e.P1.y) * um},
                                         e.Op});
                    u0 = c.U;
                }
            }
            const size_t firstPiece = pieces.size();
            int prev = vertex(2 * ei);
            double prevU = 0;
            for (size_t m = 1; m < n; ++m) {
                const int v = vertex(along[m].second);
                if (v == prev)
                    continue;
                const double u = along[m].first;
                pieces.push_back(piece(e, prev, v, u - prevU));
                prev = v;
                prevU = u;
            }
            if (pieces.size() == firstPiece + 1 && prevU == 1 && pieces.back().V1 == vertex(2 * ei))
                pieces.back().Whole = ei;
        }
    }

    // A vertex that a cut elsewhere made may lie within the tolerance of a
    // piece without having cut it (the point that it stands for was no end
    // of an edge, or lay a little farther off): such pieces are cut at the
    // vertex too, into pieces between the vertices (twice over, for those
    // that the first round brought near another).
    {
        // The vertices that end pieces by the cells of a grid over the
        // pieces, each piece against those of the cells its box grown by the
        // tolerance meets (a sweep along x was quadratic in a column of
        // edges with the same x). The order of a cell's vertices does not
        // matter: a piece's finds are sorted.
        const TCellGrid grid = TCellGrid::Over(pieces, Tol);
        std::vector<int> &start = st.EdgeStart;
        // The vertices' coordinates and names (as doubles, exact) side by
        // side, for the scan below to test two at a time; one more at the
        // end, off every box, so that it may read a pair where one is left.
        std::vector<double> &vx = st.NearX, &vy = st.NearY, &vid = st.NearId;
        {
            std::vector<uint8_t> &ends = st.EndsPiece;
            ends.assign(size_t(np), 0);
            for (const TPiece &p : pieces) {
                ends[size_t(p.V1)] = 1;
                ends[size_t(p.V2)] = 1;
            }
            std::vector<int> &ids = st.NearIds, &cellOf = st.NearCell;
            ids.resize(size_t(np));
            size_t n = 0;
            for (int v = 0; v < np; ++v) {
                ids[n] = v;
                n += ends[size_t(v)];
            }
            start.assign(grid.Cells() + 1, 0);
            cellOf.resize(n);
            for (size_t k = 0; k < n; ++k) {
                const size_t c = grid.CellOf(cuts[size_t(ids[k])].P);
                cellOf[k] = int(c);
                ++start[c + 1];
            }
            for (size_t c = 1; c < start.size(); ++c)
                start[c] += start[c - 1];
            vx.resize(n + 1);
            vy.resize(n + 1);
            vid.resize(n + 1);
            std::vector<int> &fill = st.Fill;
            fill.assign(start.begin(), start.end() - 1);
            for (size_t k = 0; k < n; ++k) {
                const T2DPoint &q = cuts[size_t(ids[k])].P;
                const size_t at = size_t(fill[size_t(cellOf[k])]++);
                vx[at] = q.x;
                vy[at] = q.y;
                vid[at] = ids[k];
            }
            vx[n] = GeomInfinity;
            vy[n] = GeomInfinity;
            vid[n] = -1;
        }
        auto &on = st.On;
        // The grid's rows by the cells of the first column, its columns by
        // those of the first row.
        const size_t cols = grid.CellOf({GeomInfinity, -GeomInfinity}) + 1;
        size_t from = 0;
        for (int round = 0; round < 2; ++round) {
            const size_t to = pieces.size();
            for (size_t i = from; i < to; ++i) {
                on.clear();
                const TEdge &g = pieces[size_t(i)].G;   // nothing is added to the pieces while it is read
                const int v1 = pieces[size_t(i)].V1, v2 = pieces[size_t(i)].V2;
                const double x1 = g.Min.x - Tol, y1 = g.Min.y - Tol, x2 = g.Max.x + Tol, y2 = g.Max.y + Tol;
                // Vertex K within the tolerance of the piece's inside: its
                // parameter and name to On.
                const auto test = [&](int K) {
                    // A line's vertices farther than the tolerance from its
                    // line are passed over at the cost of a cross product.
                    const T2DPoint v{vx[size_t(K)], vy[size_t(K)]}, d = Sub2D(g.P2, g.P1);
                    const double reach = g.Arc ? GeomInfinity : Tol * std::sqrt(d.x * d.x + d.y * d.y) * (1 + 1e-9);
                    if (std::abs(Cross(d, Sub2D(v, g.P1))) > reach)
                        return;
                    T2DPoint foot;
                    double u;
                    if (Foot(g, v, foot, u) && Distance2D(foot, v) < Tol)
                        on.emplace_back(u, int(vid[size_t(K)]));
                };
                const TLanes lx = Lanes(x1), hx = Lanes(x2), ly = Lanes(y1), hy = Lanes(y2), e1 = Lanes(v1),
                             e2 = Lanes(v2);
                // The vertices of a run of neighbouring cells lie together:
                // one scan each, two vertices a step, each tested all at
                // once with one branch that is seldom taken (the sides of
                // the box fail at random).
                const auto scan = [&](size_t C1, size_t C2) {
                    const int last = start[C2 + 1];
                    for (int k = start[C1]; k < last; k += 2) {
                        TLanes x, y, id;
                        std::memcpy(&x, &vx[size_t(k)], sizeof x);
                        std::memcpy(&y, &vy[size_t(k)], sizeof y);
                        std::memcpy(&id, &vid[size_t(k)], sizeof id);
                        const TMask off = (x < lx) | (x > hx) | (y < ly) | (y > hy) | (id == e1) | (id == e2);
                        const int in = int(off[0] + 1) | int(off[1] + 1) << 1;
                        if (in == 0) [[likely]]
                            continue;
                        if (in & 1)
                            test(k);
                        if ((in & 2) && k + 1 < last)
                            test(k + 1);
                    }
                };
                // Row by row: the cells of one row that the box meets are
                // consecutive, and so are their vertices.
                size_t w1, w2, r1, r2;
                grid.Cells(x1, x2, y1, y2, w1, w2, r1, r2);
                for (size_t r = r1 * cols; r <= r2 * cols; r += cols)
                    scan(r + w1, r + w2);
                if (on.empty())
                    continue;
                general = false;
                std::sort(on.begin(), on.end());
                on.emplace_back(1.0, pieces[i].V2);
                const TPiece whole = pieces[i];
                pieces[i].Whole = -1;
                int prev = whole.V1;
                double prevU = 0;
                bool firstPart = true;
                for (const auto &[u, v] : on) {
                    if (v == prev)
                        continue;
                    const TPiece p = piece(whole.G, prev, v, u - prevU);
                    if (firstPart)
                        pieces[i] = p;
                    else
                        pieces.push_back(p);
                    firstPart = false;
                    prev = v;
                    prevU = u;
                }
            }
            if (pieces.size() == to)
                break;
            from = to;
        }
    }

    // Each operand's pieces close into contours: every vertex an even number
    // of ends of them.
    {
        // Counted as they turn odd and even again, with no pass over all.
        std::vector<uint8_t> &ends = st.EndsPiece;
        ends.assign(size_t(np) * 2, 0);
        int odd = 0;
        for (const TPiece &p : pieces)
            for (const size_t e : {size_t(p.V1) * 2 + p.G.Op, size_t(p.V2) * 2 + p.G.Op}) {
                ends[e] ^= 1;
                odd += 2 * ends[e] - 1;
            }
        if (odd != 0)
            return TArrangementOutcome::NotClosed;
    }

    if (general) {
        // No piece of the other operand within twice the tolerance of the
        // points where the side tests probe: the pieces by the cells of a
        // grid over their boxes grown by that much, each probe against its
        // own cell's (against every piece, two panels of 10,000 elements
        // took a third of a second).
        const double reach = 2 * Tol;
        const TCellGrid grid = TCellGrid::Over(pieces, reach);
        std::vector<int> &start = st.EdgeStart, &items = st.ByEdge;
        start.assign(grid.Cells() + 1, 0);
        const auto cells = [&](const TEdge &g, auto &&Visit) {
            grid.Visit(g.Min.x - reach, g.Min.y - reach, g.Max.x + reach, g.Max.y + reach, Visit);
        };
        for (const TPiece &p : pieces)
            cells(p.G, [&](size_t c) { ++start[c + 1]; });
        for (size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        items.resize(size_t(start.back()));
        {
            std::vector<int> &fill = st.Ends;
            fill.assign(start.begin(), start.end() - 1);
            for (int j = 0; j < int(pieces.size()); ++j)
                cells(pieces[size_t(j)].G, [&](size_t c) { items[size_t(fill[c]++)] = j; });
        }
        for (size_t i = 0; i < st.Probes.size() && general && !pieces.empty(); ++i) {
            const T2DPoint &m = st.Probes[i].first;
            const size_t c = grid.CellOf(m);
            for (int k = start[c]; k < start[c + 1]; ++k) {
                const TEdge &g = pieces[size_t(items[size_t(k)])].G;
                if (g.Op == st.Probes[i].second || m.x < g.Min.x - reach || m.x > g.Max.x + reach ||
                    m.y < g.Min.y - reach || m.y > g.Max.y + reach)
                    continue;
                if (DistanceTo(g, m) < reach) {
                    general = false;
                    break;
                }
            }
        }
        if (general)
            return TArrangementOutcome::General;
    }

    std::vector<T2DPoint> &middles = st.Middles;
    const int npc = int(pieces.size());
    middles.resize(size_t(npc));

    // The edges of the arrangement: pieces between the same two vertices
    // whose middles lie within the tolerance of each other.
    // By their lower vertex (a bucket each), then by the higher one, in the
    // order the pieces were made where both are the same. The buckets are
    // taken in order from a bit per vertex, so that only those that hold
    // pieces are looked at.
    std::vector<TSpan> &span = st.Spans;
    std::vector<uint64_t> &lows = st.Lows;
    std::vector<int> &lowCount = st.Count, &lowStart = st.Fill;
    span.resize(size_t(npc));
    lows.assign(size_t(np) / 64 + 1, 0);
    lowCount.resize(size_t(np));
    lowStart.resize(size_t(np));
    for (int i = 0; i < npc; ++i) {
        const TPiece &p = pieces[size_t(i)];
        middles[size_t(i)] = MiddleOf(p.G);
        const int lo = std::min(p.V1, p.V2);
        span[size_t(i)] = TSpan{lo, std::max(p.V1, p.V2), p.G.Op};
        lowCount[size_t(lo)] = 0;
        lows[size_t(lo) / 64] |= uint64_t(1) << (lo % 64);
    }
    for (const TSpan &sp : span)
        ++lowCount[size_t(sp.Low)];
    const auto eachLow = [&](auto &&Do) {
        for (size_t w = 0; w < lows.size(); ++w)
            for (uint64_t bits = lows[w]; bits != 0; bits &= bits - 1)
                Do(int(w * 64) + std::countr_zero(bits));
    };
    {
        int at = 0;
        eachLow([&](int Lo) {
            lowStart[size_t(Lo)] = at;
            at += lowCount[size_t(Lo)];
        });
    }
    std::vector<int> &byEnds = st.ByEnds;
    byEnds.resize(size_t(npc));
    for (int i = 0; i < npc; ++i)
        byEnds[size_t(lowStart[size_t(span[size_t(i)].Low)]++)] = i;   // each start moves to its bucket's end
    const auto high = [&](int i) { return span[size_t(i)].High; };
    std::vector<int> &groupFirst = st.GroupFirst;   // each group's first piece
    // Per group and operand (2 g + op): how many of its pieces are the
    // operand's, and the first of them (the least index: a group's pieces
    // come in the order they were made).
    std::vector<int> &count = st.GroupCount, &firstOf = st.FirstOf;
    groupFirst.resize(size_t(npc));   // room for as many groups as pieces
    count.assign(size_t(npc) * 2, 0);
    firstOf.assign(size_t(npc) * 2, -1);
    int groups = 0;
    const auto join = [&](int I, int G) {
        pieces[size_t(I)].Group = G;
        const size_t slot = size_t(G) * 2 + span[size_t(I)].Op;
        ++count[slot];
        if (firstOf[slot] < 0)
            firstOf[slot] = I;
    };
    const auto open = [&](int I) {
        groupFirst[size_t(groups)] = I;
        join(I, groups++);
    };
    const auto together = [&](int I, int J) { return Distance2D(middles[size_t(I)], middles[size_t(J)]) < Tol; };
    eachLow([&](int Lo) {
        const auto last = byEnds.begin() + lowStart[size_t(Lo)], first = last - lowCount[size_t(Lo)];
        if (last - first == 1) {   // most often so
            open(*first);
            return;
        }
        if (last - first == 2) {   // the next most often: as below, shorter
            const bool swap = high(first[0]) > high(first[1]);
            const int a = first[swap], b = first[!swap];
            open(a);
            if (high(a) == high(b) && together(b, a))
                join(b, groups - 1);
            else
                open(b);
            return;
        }
        for (auto k = first + 1; k < last; ++k)   // a few: by insertion, keeping the order
            for (auto m = k; m != first && high(m[-1]) > high(*m); --m)
                std::iter_swap(m - 1, m);
        for (auto k = first; k != last;) {
            auto end = k;
            while (end != last && high(*end) == high(*k))
                ++end;
            const int firstGroup = groups;
            for (auto m = k; m != end; ++m) {
                int group = -1;
                for (int g = firstGroup; g < groups && group < 0; ++g)
                    if (together(*m, groupFirst[size_t(g)]))
                        group = g;
                if (group < 0)
                    open(*m);
                else
                    join(*m, group);
            }
            k = end;
        }
    });
    groupFirst.resize(size_t(groups));
    const int ng = int(groupFirst.size());

    // Rays across the pieces, for both operands at once. Where just two
    // edges of the arrangement meet at a vertex, the left of one runs on into
    // a side of the other with nothing between, so one ray serves a run of
    // such edges: each operand's parity on the left carries over, flipped by
    // the next edge's own pieces where it runs the other way.
    const auto flipsOf = [&](int g) { return (count[size_t(g) * 2] & 1) | (count[size_t(g) * 2 + 1] & 1) << 1; };
    std::vector<int> &atVertex = st.AtVertex;   // the first two ends of edges at each vertex: edge * 2 + end
    std::vector<uint8_t> &degree = st.Degree;
    atVertex.resize(size_t(np) * 2);
    degree.assign(size_t(np), 0);
    std::vector<std::pair<int, int>> &groupEnds = st.GroupEnds;   // the ends of each edge's first piece
    groupEnds.resize(size_t(ng));
    for (int g = 0; g < ng; ++g) {
        const TPiece &rep = pieces[size_t(groupFirst[size_t(g)])];
        groupEnds[size_t(g)] = {rep.V1, rep.V2};
        for (int end = 0; end < 2; ++end) {
            const int v = end ? rep.V2 : rep.V1;
            uint8_t &d = degree[size_t(v)];
            if (d < 2)
                atVertex[size_t(v) * 2 + d] = g * 2 + end;
            d = uint8_t(std::min(d + 1, 3));
        }
    }
    // Each edge's run, and its parity on the left against the run's first
    // edge's (bit 0 A's, bit 1 B's).
    std::vector<int> &runOf = st.RunOf;
    std::vector<uint8_t> &leftOf = st.LeftOf;
    runOf.assign(size_t(ng), -1);
    leftOf.resize(size_t(ng));
    int runs = 0;
    const auto carry = [&](int G, bool Forward) {
        for (;;) {
            const int v = Forward ? groupEnds[size_t(G)].second : groupEnds[size_t(G)].first;
            if (degree[size_t(v)] != 2)
                return;
            const int a = atVertex[size_t(v) * 2], b = atVertex[size_t(v) * 2 + 1];
            const int next = a >> 1 == G ? b : a, h = next >> 1;
            if (runOf[size_t(h)] >= 0)
                return;   // round a closed run
            // The parity on the left of the way walked.
            const int walked = Forward ? leftOf[size_t(G)] : leftOf[size_t(G)] ^ flipsOf(G);
            Forward = (next & 1) == 0;   // h leaves v by its first end
            leftOf[size_t(h)] = uint8_t(Forward ? walked : walked ^ flipsOf(h));
            runOf[size_t(h)] = runOf[size_t(G)];
            G = h;
        }
    };
    for (int g = 0; g < ng; ++g)
        if (runOf[size_t(g)] < 0) {
            runOf[size_t(g)] = runs++;
            leftOf[size_t(g)] = 0;
            carry(g, true);
            carry(g, false);
        }
    // The ray of each run that needs one: from the middle of its first edge
    // that either operand's side changes across (the same ray as that edge's
    // own), along the axis nearer the edge's left.
    std::vector<int> &cast = st.Cast;   // by run: the edge * 4 + the parity on the run's first edge's left
    cast.assign(size_t(runs), -1);
    int casts = 0;
    for (int g = 0; g < ng; ++g)
        if (flipsOf(g) != 0 && cast[size_t(runOf[size_t(g)])] < 0) {
            cast[size_t(runOf[size_t(g)])] = g * 4;
            ++casts;
        }
    if (casts > 0) {
        TBands &bands = st.Bands;
        bands.Reset(pieces);
        const bool banded = casts > 32;   // a few dozen casts look at every box: cheaper than bands
        for (int &c : cast) {
            if (c < 0)
                continue;
            const int g = c >> 2, first = groupFirst[size_t(g)];
            const T2DPoint m = middles[size_t(first)];
            const T2DPoint t = TangentAt(pieces[size_t(first)].G, m);
            const T2DPoint n{-t.y, t.x};   // to the left
            const int ray = std::abs(n.x) >= std::abs(n.y) ? 0 : 1;
            const double sign = (ray == 0 ? n.x : n.y) > 0 ? 1 : -1;
            if (banded)
                bands.Band(ray);
            c |= bands.Parity(pieces, m, ray, sign, g) ^ leftOf[size_t(g)];
        }
    }

    std::vector<TKept> &kept = st.Kept;
    for (int g = 0; g < ng; ++g) {
        const int first = groupFirst[size_t(g)];
        const TPiece &rep = pieces[size_t(first)];
        const bool flips[2] = {count[size_t(g) * 2] % 2 != 0, count[size_t(g) * 2 + 1] % 2 != 0};
        if (!flips[0] && !flips[1])
            continue;   // both sides alike for both operands
        const int parity = leftOf[size_t(g)] ^ (cast[size_t(runOf[size_t(g)])] & 3);
        bool left[2], right[2];
        for (int op = 0; op < 2; ++op) {
            left[op] = (parity >> op & 1) != 0;
            right[op] = left[op] != flips[op];
        }
        const bool inL = InResult(Mode, left[0], left[1]), inR = InResult(Mode, right[0], right[1]);
        if (inL == inR)
            continue;
        // The piece that stands for the edge: A's where A bounds there.
        const uint8_t op = count[size_t(g) * 2] % 2 != 0 ? 0 : 1;
        const TPiece *src = &pieces[size_t(firstOf[size_t(g) * 2 + op])];
        // The result on the left (on the right for B's pieces of a
        // subtraction).
        const bool sameWay = src->V1 == rep.V1;
        const bool wantLeft = !(Mode == 0 && op == 1);
        const bool forward = (inL == wantLeft) == sameWay;
        if (forward)
            kept.push_back(TKept{src->G, src->V1, src->V2, op, src->Whole, true});
        else
            kept.push_back(TKept{Reversed(src->G), src->V2, src->V1, op, src->Whole, false});
    }

    // Chained where they meet: each piece followed by one that starts where
    // it ends (B's pieces of a subtraction taken the other way round).
    const auto startOf = [&](const TKept &k) { return Mode == 0 && k.Op == 1 ? k.V2 : k.V1; };
    const auto endOf = [&](const TKept &k) { return Mode == 0 && k.Op == 1 ? k.V1 : k.V2; };
    // The piece that starts at each vertex, where no two start at one
    // (most often so): no sort then. Entries of vertices that start none
    // may be left from an earlier call; a piece is taken only where it does
    // start at the vertex asked for.
    std::vector<int> &startsAt = st.StartsAt;
    if (startsAt.size() < size_t(np))
        startsAt.resize(size_t(np), -1);
    for (const TKept &k : kept)
        startsAt[size_t(startOf(k))] = -1;
    bool shared = false;
    for (size_t i = 0; i < kept.size(); ++i) {
        int &at = startsAt[size_t(startOf(kept[i]))];
        shared = shared || at >= 0;
        at = int(i);
    }
    // Else by their start, each beside its index (start high, index low):
    // the sort compares the starts alone, as it always did, so that pieces
    // starting at one vertex keep the order it gives them.
    std::vector<uint64_t> &byStart = st.KeptByStart;
    byStart.clear();
    if (shared) {
        for (size_t i = 0; i < kept.size(); ++i)
            byStart.push_back(uint64_t(uint32_t(startOf(kept[i]))) << 32 | uint32_t(i));
        std::sort(byStart.begin(), byStart.end(), [](uint64_t p, uint64_t q) { return p >> 32 < q >> 32; });
    }
    std::vector<uint8_t> &used = st.Used;
    used.assign(kept.size(), 0);
    // A circle that nothing cut and that is kept whole, both halves the
    // same way round, stays a circle.
    std::vector<int> &keptWhole = st.KeptWhole;
    keptWhole.assign(edges.size(), -1);
    for (size_t i = 0; i < kept.size(); ++i)
        if (kept[i].Whole >= 0)
            keptWhole[size_t(kept[i].Whole)] = int(i);
    const auto circlePair = [&](int I) {
        const int e = kept[size_t(I)].Whole;
        if (e < 0)
            return -1;
        const int first = edges[size_t(e)].Circle ? e : e > 0 && edges[size_t(e - 1)].Circle ? e - 1 : -1;
        if (first < 0)
            return -1;
        const int a = keptWhole[size_t(first)], b = keptWhole[size_t(first) + 1];
        return a >= 0 && b >= 0 && kept[size_t(a)].Forward == kept[size_t(b)].Forward &&
                       kept[size_t(a)].Op == kept[size_t(b)].Op
                   ? (a == I ? b : a)
                   : -1;
    };
    const auto takeFrom = [&](int V) {
        if (!shared) {
            const int i = startsAt[size_t(V)];
            return i >= 0 && size_t(i) < kept.size() && startOf(kept[size_t(i)]) == V && !used[size_t(i)] ? i : -1;
        }
        auto it = std::lower_bound(byStart.begin(), byStart.end(), uint64_t(uint32_t(V)) << 32);
        for (; it != byStart.end() && *it >> 32 == uint32_t(V); ++it)
            if (!used[size_t(uint32_t(*it))])
                return int(uint32_t(*it));
        return -1;
    };
    // Each piece keeps the data and colour of the element it was cut from.
    const auto dress = [](T2DElement *To, const T2DElement *From) {
        if (From) {
            To->Data = From->Data;
            To->SetColor(From->Color());
        }
    };
    // A kept piece of a straight run: the run's own vertices between its
    // ends given back in their order along it, each stretch the element it
    // lies on (at its middle). Vertices within the tolerance of the last
    // one given or of the piece's far end are passed over, as the
    // arrangement would have merged them.
    const auto putRun = [&](const TKept &k, T2DElemList &To) {
        const TRunPoint *r = &st.RunPoints[size_t(k.G.Run)];
        int m = 1;
        while (r[m].Src)
            ++m;   // r[0 .. m - 1] start an element each, r[m] ends the run
        const T2DPoint s = r[0].P, d = Sub2D(r[m].P, s);
        const auto along = [&](const T2DPoint &P) { return d.x * (P.x - s.x) + d.y * (P.y - s.y); };
        const double ua = along(k.G.P1), ub = along(k.G.P2);
        const bool up = ua <= ub;
        auto &cut = st.RunCut;   // the points given, with their place along the run
        cut.clear();
        cut.emplace_back(k.G.P1, ua);
        // Those strictly between the ends, by insertion in the piece's way
        // (a run steps back seldom).
        for (int i = up ? 1 : m - 1; i >= 1 && i < m; i += up ? 1 : -1) {
            const double u = along(r[i].P);
            if (!(up ? u > ua && u < ub : u < ua && u > ub))
                continue;
            size_t at = cut.size();
            cut.emplace_back(r[i].P, u);
            for (; at > 1 && (up ? u < cut[at - 1].second : u > cut[at - 1].second); --at)
                cut[at] = cut[at - 1];
            cut[at] = {r[i].P, u};
        }
        size_t given = 1;
        for (size_t i = 1; i < cut.size(); ++i)
            if (!Near(cut[i].first, cut[given - 1].first) && !Near(cut[i].first, k.G.P2))
                cut[given++] = cut[i];
        cut.resize(given);
        cut.emplace_back(k.G.P2, ub);
        // The element of each stretch: the last that starts before its
        // middle (the middles run the way the piece does).
        const int stretches = int(cut.size()) - 1;
        const bool backwards = Mode == 0 && k.Op == 1;   // the list runs against the piece
        int e = up != backwards ? 0 : m - 1;
        for (int j = 0; j < stretches; ++j) {
            const int at = backwards ? stretches - 1 - j : j;
            const double mid = (cut[size_t(at)].second + cut[size_t(at) + 1].second) / 2;
            if (up != backwards) {
                while (e + 1 < m && along(r[e + 1].P) <= mid)
                    ++e;
            } else {
                while (e > 0 && along(r[e].P) > mid)
                    --e;
            }
            dress(To.AddLine(cut[size_t(at)].first, cut[size_t(at) + 1].first), r[e].Src);
        }
    };
    const auto put = [&](const TKept &k) {
        T2DElemList &to = k.Op == 0 ? ResultA : ResultB;
        if (k.G.Arc)
            dress(to.AddArc(k.G.P1, k.G.P2, k.G.C, k.G.Sweep > 0), k.G.Src);
        else if (k.G.Run >= 0)
            putRun(k, to);
        else
            dress(to.AddLine(k.G.P1, k.G.P2), k.G.Src);
    };
    {
        int n[2] = {0, 0};
        for (const TKept &k : kept)
            ++n[k.Op];
        ResultA.Reserve(ResultA.Count() + n[0]);
        ResultB.Reserve(ResultB.Count() + n[1]);
    }
    for (size_t i = 0; i < kept.size(); ++i) {
        const int other = used[i] ? -1 : circlePair(int(i));
        if (other >= 0) {
            const TKept &k = kept[i];
            const TEdge &e = edges[size_t(k.Whole)];
            T2DElemList &to = k.Op == 0 ? ResultA : ResultB;
            // Counter-clockwise halves: Dir false (a positive area).
            T2DCircle *c = to.AddCircle(e.C, e.R);
            c->Dir = !k.Forward;
            dress(c, e.Src);
            used[i] = used[size_t(other)] = 1;
            continue;
        }
        int cur = int(i);
        while (cur >= 0 && !used[size_t(cur)] && circlePair(cur) < 0) {
            used[size_t(cur)] = 1;
            put(kept[size_t(cur)]);
            cur = takeFrom(endOf(kept[size_t(cur)]));
        }
    }
    return TArrangementOutcome::Done;
}

// The operands' edges into the store (A's first, CountA of them); false for
// elements of other kinds.
bool EdgesOf(const T2DElemList &A, const T2DElemList &B, TArrangementStore &St, size_t &CountA)
{
    St.Edges.reserve(size_t(A.Count() + B.Count()) + 8);
    if (!AddEdges(A, 0, St.Edges))
        return false;
    CountA = St.Edges.size();
    return AddEdges(B, 1, St.Edges);
}

// Whether B is A moved or shaken by less than the tolerance: as many lines,
// each end of each within the tolerance of the same end of A's. Each of B's
// edges then lies within the tolerance of A's along all its length (the
// distance between two lines is greatest at an end), so that both bound one
// region as far as the tolerance can tell.
bool Coincident(const std::vector<TEdge> &Edges, size_t CountA)
{
    if (CountA == 0 || Edges.size() != 2 * CountA)
        return false;
    for (size_t i = 0; i < CountA; ++i) {
        const TEdge &a = Edges[i], &b = Edges[CountA + i];
        if (a.Arc || b.Arc || !Near(a.P1, b.P1) || !Near(a.P2, b.P2))
            return false;
    }
    return true;
}

// A straight run of an outline: consecutive lines of one operand, each
// starting at the very point where the one before ends, whose vertices all
// lie within RunSlack of the line from the run's first point to its last.
// By the even-odd rule such a run bounds as the one line from its first
// point to its last does, wherever it steps back along itself: a point of
// the line between them is passed an odd number of times, any other an even
// number. The arrangement takes the run as that one edge, which spares it
// the points, pairs and pieces of every vertex on it; the result gets the
// run's own vertices and elements back (putRun). The slack is far below
// anything the tolerance can tell.
constexpr double RunSlack = Tol * 1e-3;
// Longer runs are taken in parts (their check is quadratic at worst).
constexpr size_t RunMost = 64;

// The first vertex of edges I .. J (the start of an edge after I) off the
// line from I's start to J's end; J + 1 where none is, J where that line
// is too short to read or too long to reckon with.
size_t RunBreak(const std::vector<TEdge> &E, size_t I, size_t J)
{
    const T2DPoint s = E[I].P1, d = Sub2D(E[J].P2, s);
    const double l2 = d.x * d.x + d.y * d.y;
    if (!(l2 >= Tol * Tol && l2 < GeomInfinity))
        return J;   // (or beyond what a double holds)
    for (size_t k = I + 1; k <= J; ++k) {
        const double c = Cross(d, Sub2D(E[k].P1, s));
        if (!(c * c <= RunSlack * RunSlack * l2))
            return k;
    }
    return J + 1;
}

// The straight runs of Edges, each made one edge (Run set, its vertices in
// Points); true where any was.
bool MergeRuns(std::vector<TEdge> &Edges, std::vector<TRunPoint> &Points)
{
    Points.clear();
    const size_t n = Edges.size();
    size_t out = 0;
    for (size_t i = 0; i < n;) {
        size_t j = i;
        if (!Edges[i].Arc) {
            // Lines that go on from one another and whose ends stay near
            // the line so far; then the whole checked, and cut short where
            // it breaks.
            const T2DPoint s = Edges[i].P1;
            while (j + 1 < n && j + 1 - i < RunMost) {
                const TEdge &a = Edges[j], &b = Edges[j + 1];
                if (b.Arc || b.Op != a.Op || b.P1.x != a.P2.x || b.P1.y != a.P2.y)
                    break;
                const T2DPoint d = Sub2D(a.P2, s);
                const double l2 = d.x * d.x + d.y * d.y, c = Cross(d, Sub2D(b.P2, s));
                if (l2 >= Tol * Tol && c * c > RunSlack * RunSlack * l2)
                    break;
                ++j;
            }
            while (j > i) {
                const size_t k = RunBreak(Edges, i, j);
                if (k > j)
                    break;
                j = k - 1;
            }
        }
        if (j == i) {
            Edges[out++] = Edges[i++];
            continue;
        }
        TEdge r = Edges[i];
        r.P2 = Edges[j].P2;
        r.Run = int(Points.size());
        SetBox(r);
        for (size_t k = i; k <= j; ++k)
            Points.push_back({Edges[k].P1, Edges[k].Src});
        Points.push_back({r.P2, nullptr});
        Edges[out++] = r;
        i = j + 1;
    }
    const bool merged = out < n;
    Edges.resize(out);
    return merged;
}

// The boolean on the arrangement of A's and B's edges, their general
// position asked first where GeneralFirst.
TArrangementOutcome Arranged(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, T2DElemList &ResultA,
                             T2DElemList &ResultB, bool GeneralFirst)
{
    if (Mode > 2)
        return TArrangementOutcome::NotApplicable;
    const TThreadScratch<TArrangementStore> lease;
    TArrangementStore &st = lease.Store;
    size_t countA = 0;
    if (!EdgesOf(A, B, st, countA))
        return TArrangementOutcome::NotApplicable;
    if (Coincident(st.Edges, countA)) {
        // A region with itself: the union and the intersection are A's
        // region (its own arrangement: A with nothing), the difference is
        // empty (A's with nothing, intersected). Half the edges, none of
        // the pairs of A's and B's along each other; the old way cannot
        // answer such operands, so no General here.
        st.Edges.resize(countA);
        if (GeneralFirst)
            MergeRuns(st.Edges, st.RunPoints);
        return ArrangementOfEdges(st, Mode == 0 ? 2 : 1, ResultA, ResultB, false);
    }
    if (!GeneralFirst)
        return ArrangementOfEdges(st, Mode, ResultA, ResultB, true);
    if (GeneralPositionOfEdges(st.Edges))
        return TArrangementOutcome::General;
    // Out of general position: the straight runs taken whole. The
    // arrangement's own verdict of general position is told on the edges
    // as they are, so none after a merge.
    const bool merged = MergeRuns(st.Edges, st.RunPoints);
    return ArrangementOfEdges(st, Mode, ResultA, ResultB, !merged);
}

} // namespace

TArrangementOutcome ArrangementBoolean(const T2DElemList &A, const T2DElemList &B, uint8_t Mode,
                                       T2DElemList &ResultA, T2DElemList &ResultB)
{
    return Arranged(A, B, Mode, ResultA, ResultB, false);
}

TArrangementOutcome ArrangementBooleanUnlessGeneral(const T2DElemList &A, const T2DElemList &B, uint8_t Mode,
                                                    T2DElemList &ResultA, T2DElemList &ResultB)
{
    return Arranged(A, B, Mode, ResultA, ResultB, true);
}


// ---------------------------------------------------------------------------
// General position decided before any of the arrangement is built

namespace {

// Slack over the tolerance for the checks below that stand in for the
// arrangement's own: they measure against the whole edges where the
// arrangement measures against its pieces, which end at points moved by
// rounding, so they must find a contact a little farther off.
constexpr double GpNear = Tol * 1.01;
constexpr double GpProbe = 2 * Tol * 1.01;
// Edges whose boxes come closer than this are neighbours: every contact
// checked lies within it.
constexpr double GpReach = 3 * Tol;

// A crossing found by the arrangement's own test of a pair of edges, with
// its parameter along each.
struct TGpCrossing
{
    T2DPoint P;
    int E, F;
    double UE, UF;
    bool Operands;   // of the two operands (else of one operand's own edges)
};

// An edge's box grown by GpReach, and the cells of the grid it covers.
struct TGpBox
{
    double X1, Y1, X2, Y2;
};

struct TGeneralPositionStore
{
    std::vector<TGpBox> Boxes;
    std::vector<int> CellStart, CellItems, Stamp, NearStart, Near, CrossStart, CrossOf, EdgeCellStart, EdgeCells;
    std::vector<std::pair<int, int>> Pairs;
    std::vector<TGpCrossing> Crossings;
    std::vector<double> Us;

    void Recycle() noexcept
    {
        if (Boxes.capacity() > (size_t(1) << 16)) {
            *this = TGeneralPositionStore();
            return;
        }
        Pairs.clear();
        Crossings.clear();
    }
};

bool SamePoint(const T2DPoint &P, const T2DPoint &Q)
{
    return P.x == Q.x && P.y == Q.y;
}

// Whether Crossings can find lines E and F crossing, without its divisions:
// each quotient lies strictly between 0 and 1 only where its numerator (the
// very cross product Crossings divides) has the denominator's sign and is
// smaller than it. Two lines that meet end to end fail here.
bool LinesMayCross(const TEdge &E, const TEdge &F)
{
    const TLineCross c = LineCross(E.P1.x, E.P1.y, E.P2.x - E.P1.x, E.P2.y - E.P1.y, F.P1.x, F.P1.y,
                                   F.P2.x - F.P1.x, F.P2.y - F.P1.y);
    const auto inside = [&c](double N) { return N != 0 && (N > 0) == (c.Den > 0) && std::abs(N) < std::abs(c.Den); };
    return inside(c.T) && inside(c.S);
}

} // namespace

namespace {

bool GeneralPositionOfEdges(const std::vector<TEdge> &edges)
{
    const TThreadScratch<TGeneralPositionStore> lease;
    TGeneralPositionStore &st = lease.Store;
    const int ne = int(edges.size());
    if (ne == 0)
        return false;
    {
        // The least squared length first, with no root and no branch per
        // edge: at or above Short2 every length's root is at least GpNear.
        constexpr double Short2 = GpNear * GpNear * (1 + 1e-9);
        double least = GeomInfinity;
        for (const TEdge &e : edges) {
            const double dx = e.P1.x - e.P2.x, dy = e.P1.y - e.P2.y;
            least = std::min(least, dx * dx + dy * dy);
        }
        if (!(least >= Short2))
            for (const TEdge &e : edges)
                if (Distance2D(e.P1, e.P2) < GpNear)
                    return false;   // its ends one vertex, or nearly
    }

    const auto nearEdge = [](const TEdge &G, const T2DPoint &P, double Reach) {
        return P.x >= G.Min.x - Reach && P.x <= G.Max.x + Reach && P.y >= G.Min.y - Reach &&
               P.y <= G.Max.y + Reach && DistanceTo(G, P) < Reach;
    };
    // Two points within the tolerance are merged into one vertex by the
    // arrangement: only points of one operand that are the very same (so
    // that no vertex moves), or the two of one crossing of an edge of each
    // with nothing else near (below), are let past.
    const auto near = [](const T2DPoint &P, const T2DPoint &Q) {
        const double dx = P.x - Q.x, dy = P.y - Q.y;
        return dx * dx + dy * dy < GpNear * GpNear;
    };

    // The ends of a pair of neighbours: none near the other's ends or inside
    // but at an end they share, of one operand.
    const auto endsClear = [&](const TEdge &E, const TEdge &F) {
        for (const auto &[p, q] : {std::pair{&E, &F}, std::pair{&F, &E}})
            for (const T2DPoint &v : {p->P1, p->P2}) {
                if (SamePoint(v, q->P1) || SamePoint(v, q->P2)) {
                    if (p->Op != q->Op)
                        return false;
                    continue;
                }
                if (near(v, q->P1) || near(v, q->P2) || nearEdge(*q, v, GpNear))
                    return false;
            }
        return true;
    };

    // What a pair of neighbours decides alone: the arrangement's own test
    // of the pair, if its sweep meets it, taken in its order (by the least
    // x, then by index) so that every rounding comes out as there (a touch,
    // or an end within the tolerance of the other edge's inside, is no
    // general position; crossings are kept); ends near each other; an end
    // near the other edge but at an end of it (a vertex the two share).
    const auto pairClear = [&](int I, int J) {
        const bool iFirst = edges[size_t(I)].Min.x < edges[size_t(J)].Min.x ||
                            (edges[size_t(I)].Min.x == edges[size_t(J)].Min.x && I < J);
        const int i = iFirst ? I : J, j = iFirst ? J : I;
        const TEdge &e = edges[size_t(i)], &f = edges[size_t(j)];
        if (!(f.Min.x > e.Max.x + Tol || f.Min.y > e.Max.y + Tol || f.Max.y < e.Min.y - Tol)) {
            bool touch = false;   // the same for all of a pair's crossings
            if (e.Arc || f.Arc || LinesMayCross(e, f))
                CrossingsInside(e, f, [&](const T2DPoint &P, double UE, double UF, bool Touch) {
                    touch = Touch;
                    if (!Touch)
                        st.Crossings.push_back(TGpCrossing{P, i, j, UE, UF, e.Op != f.Op});
                });
            if (touch)
                return false;
            for (const auto &[p, q] : {std::pair{&e, &f}, std::pair{&f, &e}})
                for (const T2DPoint &v : {p->P1, p->P2}) {
                    T2DPoint foot;
                    double u;
                    if (v.x < q->Min.x - Tol || v.x > q->Max.x + Tol || v.y < q->Min.y - Tol ||
                        v.y > q->Max.y + Tol)
                        continue;
                    // As AddFeet passes over a line's own end and an end
                    // farther off the line than the tolerance (a contour's
                    // neighbours share an end).
                    if (!q->Arc) {
                        if (SamePoint(v, q->P1) || SamePoint(v, q->P2))
                            continue;
                        const T2DPoint d = Sub2D(q->P2, q->P1);
                        const double c = Cross(d, Sub2D(v, q->P1));
                        if (c * c > Tol * Tol * (d.x * d.x + d.y * d.y) * (1 + 1e-6))
                            continue;
                    }
                    if (Foot(*q, v, foot, u) && Distance2D(foot, v) < Tol)
                        return false;
                }
        }
        return endsClear(e, f);
    };

    // Pairs of neighbours (boxes within GpReach) by a grid (a sweep along x
    // is quadratic in a column of edges with one x), each decided as found.
    {
        // A span beyond the largest double gives no grid; the arrangement
        // decides such operands.
        const TCellGrid grid =
            TCellGrid::OverBoxes(edges, GpReach, [](const TEdge &E) { return std::pair(E.Min, E.Max); });
        if (!grid.Finite())
            return false;
        // Each edge's box grown by GpReach.
        std::vector<TGpBox> &boxes = st.Boxes;
        boxes.resize(size_t(ne));
        for (int i = 0; i < ne; ++i) {
            const TEdge &e = edges[size_t(i)];
            boxes[size_t(i)] = {e.Min.x - GpReach, e.Min.y - GpReach, e.Max.x + GpReach, e.Max.y + GpReach};
        }
        // Boxes within GpReach of each other: grown by it, one reaches past
        // the other's box by it.
        const auto neighbours = [&](int I, int J) {
            const TGpBox &b = boxes[size_t(I)], &f = boxes[size_t(J)];
            return f.X1 <= b.X2 - GpReach && b.X1 <= f.X2 - GpReach && f.Y1 <= b.Y2 - GpReach &&
                   b.Y1 <= f.Y2 - GpReach;
        };
        // Before the grid is filled, the ends of the pairs of neighbours
        // where most operands not in general position show it: each edge and
        // the next (a contour's neighbours, a needle doubling back), a
        // contour's last edge and its first, and each edge of the first
        // operand and the edge at its place in the second's list (an outline
        // against itself moved by a hair). The grid below meets these pairs
        // again, so that this may only find the answer sooner.
        {
            const int na =
                int(std::count_if(edges.begin(), edges.end(), [](const TEdge &E) { return E.Op == 0; }));
            // Where endsClear fails, an end of one lies in the other's grown
            // box or at an end of it of the other operand: without a branch
            // per end, most pairs are passed over on that.
            const auto mayMeet = [&](int I, int J) {
                const TEdge &e = edges[size_t(I)], &f = edges[size_t(J)];
                bool may = false;
                for (const auto &[p, q, b] :
                     {std::tuple{&e, &f, &boxes[size_t(J)]}, std::tuple{&f, &e, &boxes[size_t(I)]}})
                    for (const T2DPoint &v : {p->P1, p->P2}) {
                        const bool same = (int(SamePoint(v, q->P1)) | int(SamePoint(v, q->P2))) != 0;
                        const bool in = (v.x >= b->X1) & (v.x <= b->X2) & (v.y >= b->Y1) & (v.y <= b->Y2);
                        may |= same ? p->Op != q->Op : in;
                    }
                return may;
            };
            const auto early = [&](int I, int J) {
                return J < ne && neighbours(I, J) && mayMeet(I, J) &&
                       !endsClear(edges[size_t(I)], edges[size_t(J)]);
            };
            for (int i = 0, first = 0; i < ne; ++i) {
                if (i < na && early(i, i + na))
                    return false;
                const TEdge &e = edges[size_t(i)];
                if (i + 1 < ne && e.Op == edges[size_t(i + 1)].Op && SamePoint(e.P2, edges[size_t(i + 1)].P1)) {
                    // Along a contour only a turn back of more than a right
                    // angle brings an end near the other edge.
                    const TEdge &f = edges[size_t(i + 1)];
                    if (!e.Arc && !f.Arc &&
                        (e.P2.x - e.P1.x) * (f.P2.x - f.P1.x) + (e.P2.y - e.P1.y) * (f.P2.y - f.P1.y) >= 0)
                        continue;
                    if (early(i, i + 1))
                        return false;
                    continue;
                }
                if (early(i, i + 1) || (i > first + 1 && early(first, i)))
                    return false;
                first = i + 1;
            }
        }
        // The cells of each edge's box, worked out once (EdgeCells from
        // EdgeCellStart[i]), and the edges of each cell.
        std::vector<int> &start = st.CellStart, &items = st.CellItems;
        std::vector<int> &edgeStart = st.EdgeCellStart, &edgeCells = st.EdgeCells;
        start.assign(grid.Cells() + 1, 0);
        edgeStart.resize(size_t(ne) + 1);
        edgeCells.clear();
        for (int i = 0; i < ne; ++i) {
            const TGpBox &b = boxes[size_t(i)];
            edgeStart[size_t(i)] = int(edgeCells.size());
            grid.Visit(b.X1, b.Y1, b.X2, b.Y2, [&](size_t c) {
                ++start[c + 1];
                edgeCells.push_back(int(c));
            });
        }
        edgeStart[size_t(ne)] = int(edgeCells.size());
        const auto cells = [&](int I, auto &&Visit) {
            for (int k = edgeStart[size_t(I)]; k < edgeStart[size_t(I) + 1]; ++k)
                Visit(size_t(edgeCells[size_t(k)]));
        };
        for (size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        items.resize(size_t(start.back()));
        {
            std::vector<int> &fill = st.Stamp;
            fill.assign(start.begin(), start.end() - 1);
            for (int i = 0; i < ne; ++i)
                cells(i, [&](size_t c) { items[size_t(fill[c]++)] = i; });
        }
        // Each pair once, from its lower index: a cell's items ascend.
        std::vector<int> &stamp = st.Stamp;
        stamp.assign(size_t(ne), -1);
        bool clear = true;
        for (int i = 0; i < ne && clear; ++i) {
            cells(i, [&](size_t c) {
                for (int k = start[c + 1] - 1; k >= start[c] && clear; --k) {
                    const int j = items[size_t(k)];
                    if (j <= i)
                        break;
                    if (stamp[size_t(j)] == i)
                        continue;
                    stamp[size_t(j)] = i;
                    if (neighbours(i, j)) {
                        clear = pairClear(i, j);
                        st.Pairs.emplace_back(i, j);
                    }
                }
            });
        }
        if (!clear)
            return false;
    }

    // Each edge's neighbours and crossings.
    const auto index = [&](std::vector<int> &Start, std::vector<int> &Of, size_t N, auto &&Ends) {
        Start.assign(size_t(ne) + 1, 0);
        for (size_t k = 0; k < N; ++k) {
            const auto [i, j] = Ends(k);
            ++Start[size_t(i) + 1];
            ++Start[size_t(j) + 1];
        }
        for (int i = 0; i < ne; ++i)
            Start[size_t(i) + 1] += Start[size_t(i)];
        Of.resize(size_t(Start.back()));
        std::vector<int> &fill = st.Stamp;
        fill.assign(Start.begin(), Start.end() - 1);
        for (size_t k = 0; k < N; ++k) {
            const auto [i, j] = Ends(k);
            Of[size_t(fill[size_t(i)]++)] = int(k);
            Of[size_t(fill[size_t(j)]++)] = int(k);
        }
    };
    index(st.NearStart, st.Near, st.Pairs.size(), [&](size_t k) { return st.Pairs[k]; });
    index(st.CrossStart, st.CrossOf, st.Crossings.size(),
          [&](size_t k) { return std::pair{st.Crossings[k].E, st.Crossings[k].F}; });
    const auto neighbour = [&](int I, int K) {
        const auto &[i, j] = st.Pairs[size_t(st.Near[size_t(K)])];
        return i == I ? j : i;
    };

    // What needs the crossings: nothing near a crossing but its twin (a
    // point of a crossing of one operand's edges may coincide with that
    // operand's), no third edge near it, and no edge of the other operand
    // near the middle of a piece of the cut by that operand, where the side
    // tests probe (the points as the arrangement takes them).
    std::vector<double> &us = st.Us;
    for (int i = 0; i < ne; ++i) {
        const TEdge &e = edges[size_t(i)];
        const int n1 = st.NearStart[size_t(i)], n2 = st.NearStart[size_t(i) + 1];
        for (int k = st.CrossStart[size_t(i)]; k < st.CrossStart[size_t(i) + 1]; ++k) {
            const int ci = st.CrossOf[size_t(k)];
            const TGpCrossing &c = st.Crossings[size_t(ci)];
            if (c.E != i)
                continue;   // once, from its first edge
            const auto clearOf = [&](int G) {
                const TEdge &g = edges[size_t(G)];
                for (const T2DPoint &v : {g.P1, g.P2})
                    if (near(c.P, v) && (c.Operands || g.Op != e.Op || !SamePoint(c.P, v)))
                        return false;
                for (int m = st.CrossStart[size_t(G)]; m < st.CrossStart[size_t(G) + 1]; ++m) {
                    const int di = st.CrossOf[size_t(m)];
                    const TGpCrossing &d = st.Crossings[size_t(di)];
                    if (di != ci && near(c.P, d.P) && (c.Operands || d.Operands || !SamePoint(c.P, d.P)))
                        return false;
                }
                return G == c.E || G == c.F || !nearEdge(g, c.P, GpNear);
            };
            if (!clearOf(i))
                return false;
            for (int m = n1; m < n2; ++m)
                if (!clearOf(neighbour(i, m)))
                    return false;
        }
        bool other = false;
        for (int m = n1; m < n2 && !other; ++m)
            other = edges[size_t(neighbour(i, m))].Op != e.Op;
        if (!other)
            continue;
        us.clear();
        for (int k = st.CrossStart[size_t(i)]; k < st.CrossStart[size_t(i) + 1]; ++k) {
            const TGpCrossing &c = st.Crossings[size_t(st.CrossOf[size_t(k)])];
            if (c.Operands)
                us.push_back(c.E == i ? c.UE : c.UF);
        }
        std::sort(us.begin(), us.end());
        us.push_back(1);
        double u0 = 0;
        for (const double u : us) {
            const double um = (u0 + u) / 2;
            const T2DPoint m = e.Arc ? OnCircle(e.C, e.R, AngleOf(e.C, e.P1) + e.Sweep * um)
                                     : T2DPoint{e.P1.x + (e.P2.x - e.P1.x) * um, e.P1.y + (e.P2.y - e.P1.y) * um};
            for (int k = n1; k < n2; ++k) {
                const TEdge &g = edges[size_t(neighbour(i, k))];
                if (g.Op != e.Op && nearEdge(g, m, GpProbe))
                    return false;
            }
            u0 = u;
        }
    }
    return true;
}

} // namespace

bool BoundariesInGeneralPosition(const T2DElemList &A, const T2DElemList &B)
{
    const TThreadScratch<TArrangementStore> lease;
    size_t countA = 0;
    return EdgesOf(A, B, lease.Store, countA) && GeneralPositionOfEdges(lease.Store.Edges);
}

} // namespace BooleanDetail
