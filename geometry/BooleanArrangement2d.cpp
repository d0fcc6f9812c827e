#include "geometry/BooleanArrangement2d.h"

#include "geometry/GeomConsts.h"
#include "geometry/Geometry2D.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/SpatialIndex2d.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <cmath>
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

bool Finite(const T2DPoint &P)
{
    return std::isfinite(P.x) && std::isfinite(P.y);
}

// The edges of L for operand Op; false for elements of other kinds.
bool AddEdges(const T2DElemList &L, uint8_t Op, std::vector<TEdge> &Out)
{
    for (const T2DElement *e : L) {
        TEdge x;
        x.Op = Op;
        x.Src = e;
        if (e->IsLine()) {
            x.P1 = e->AsLine().Pos1;
            x.P2 = e->AsLine().Pos2;
        } else if (e->IsArc()) {
            const T2DArc &a = e->AsArc();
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
            const T2DCircle &c = e->AsCircle();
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
            Out.push_back(x);
            std::swap(x.P1, x.P2);
            SetBox(x);
            x.Circle = false;
            Out.push_back(x);
            continue;
        } else
            return false;
        if (!Finite(x.P1) || !Finite(x.P2) || (x.Arc && (!Finite(x.C) || !std::isfinite(x.R))))
            return false;
        SetBox(x);
        Out.push_back(x);
    }
    return true;
}

// The parameter along line E of the foot of P; false for a line of no
// length.
bool LineParam(const TEdge &E, const T2DPoint &P, double &U)
{
    const T2DPoint d{E.P2.x - E.P1.x, E.P2.y - E.P1.y};
    const double l2 = d.x * d.x + d.y * d.y;
    if (!(l2 > 0))
        return false;
    U = ((P.x - E.P1.x) * d.x + (P.y - E.P1.y) * d.y) / l2;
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
        const double den = Cross(d1, d2);
        if (den == 0)
            return 0;
        const T2DPoint w{F.P1.x - E.P1.x, F.P1.y - E.P1.y};
        const double t = Cross(w, d2) / den, s = Cross(w, d1) / den;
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

// The pieces of both operands in horizontal (Axis 0) or vertical bands, for
// the ray casts along the other axis; each band holds the boxes of its
// pieces beside their indices.
class TBands
{
public:
    void Build(const std::vector<TPiece> &Pieces, int Axis)
    {
        FAxis = Axis;
        double lo = GeomInfinity, hi = -GeomInfinity;
        for (const TPiece &p : Pieces) {
            const TEdge &e = p.G;
            lo = std::min(lo, Axis == 0 ? e.Min.y : e.Min.x);
            hi = std::max(hi, Axis == 0 ? e.Max.y : e.Max.x);
        }
        const int n = int(Pieces.size());
        FCount = std::clamp(int(std::sqrt(double(n))) * 2, 1, 4096);
        FLo = lo;
        FStep = hi > lo ? (hi - lo) / FCount : 1;
        FPerBand = 1 / FStep;
        FStart.assign(size_t(FCount) + 1, 0);
        const auto range = [&](const TEdge &e, int &b0, int &b1) {
            const double mn = Axis == 0 ? e.Min.y : e.Min.x, mx = Axis == 0 ? e.Max.y : e.Max.x;
            b0 = Band(mn);
            b1 = Band(mx);
        };
        for (const TPiece &p : Pieces) {
            int b0, b1;
            range(p.G, b0, b1);
            for (int b = b0; b <= b1; ++b)
                ++FStart[size_t(b) + 1];
        }
        for (int b = 0; b < FCount; ++b)
            FStart[size_t(b) + 1] += FStart[size_t(b)];
        FItems.resize(size_t(FStart[size_t(FCount)]));
        FFill.assign(FStart.begin(), FStart.end() - 1);
        for (int i = 0; i < int(Pieces.size()); ++i) {
            const TPiece &p = Pieces[size_t(i)];
            int b0, b1;
            range(p.G, b0, b1);
            for (int b = b0; b <= b1; ++b)
                FItems[size_t(FFill[size_t(b)]++)] = TItem{p.G.Min, p.G.Max, i, p.Group, p.G.Op};
        }
    }

    // The parity of the ray from M (across the bands' axis, direction Sign)
    // over the pieces of either operand (bit 0 A's, bit 1 B's), those of
    // group Skip left out.
    int Parity(const std::vector<TPiece> &Pieces, const T2DPoint &M, double Sign, int Skip) const
    {
        const double v = FAxis == 0 ? M.y : M.x;
        if (v < FLo || v > FLo + FStep * FCount)
            return 0;
        const int b = Band(v);
        int n[2] = {0, 0};
        const int ray = FAxis == 0 ? 0 : 1;   // rays run across the bands
        for (int k = FStart[size_t(b)]; k < FStart[size_t(b) + 1]; ++k) {
            const TItem &p = FItems[size_t(k)];
            if (ray == 0) {
                if (p.Max.y < M.y || p.Min.y > M.y || (Sign > 0 ? p.Max.x <= M.x : p.Min.x >= M.x))
                    continue;
            } else if (p.Max.x < M.x || p.Min.x > M.x || (Sign > 0 ? p.Max.y <= M.y : p.Min.y >= M.y))
                continue;
            if (p.Group == Skip)
                continue;
            n[p.Op] += RayCrossings(Pieces[size_t(p.Piece)].G, M, ray, Sign);
        }
        return (n[0] & 1) | (n[1] & 1) << 1;
    }

private:
    struct TItem
    {
        T2DPoint Min, Max;
        int Piece, Group;
        uint8_t Op;
    };

    // Monotonic in V, as the bands of a box's ends must be.
    int Band(double V) const
    {
        const double q = (V - FLo) * FPerBand;
        return q >= FCount ? FCount - 1 : q > 0 ? int(q) : 0;
    }

    int FAxis = 0, FCount = 1;
    double FLo = 0, FStep = 1, FPerBand = 1;
    std::vector<int> FStart, FFill;
    std::vector<TItem> FItems;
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

// A point by its column of the tolerance's width, for the merge.
struct TByCell
{
    double Column, Y;
    int I;
};

// The points' cells of a grid twice the tolerance wide, for the merge: the
// first point of each cell (-1 none) by open addressing on the cell's
// indices.
class TCellTable
{
public:
    static constexpr double Size = 2 * Tol;
    static constexpr double Reach = 0.5 + 1e-3;   // a disc of the tolerance in cells, with room for rounding

    // V in cells, clamped where the cells' indices would lose their units
    // (beyond some 2,000 km; the clamp keeps near points in neighbouring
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
        FKeys.resize(n);
        FHeads.assign(n, -1);
        FUsed.assign(n, 0);
    }

    // The first point of cell (X, Y), -1 where it has none.
    int Find(int64_t X, int64_t Y) const
    {
        for (size_t s = Slot(X, Y);; s = (s + 1) & FMask) {
            if (!FUsed[s])
                return -1;
            if (FKeys[s].first == X && FKeys[s].second == Y)
                return FHeads[s];
        }
    }

    // The first point of cell (X, Y), the cell made where it has none.
    int &Head(int64_t X, int64_t Y)
    {
        for (size_t s = Slot(X, Y);; s = (s + 1) & FMask) {
            if (!FUsed[s]) {
                FUsed[s] = 1;
                FKeys[s] = {X, Y};
                return FHeads[s];
            }
            if (FKeys[s].first == X && FKeys[s].second == Y)
                return FHeads[s];
        }
    }

private:
    size_t Slot(int64_t X, int64_t Y) const
    {
        const uint64_t h = (uint64_t(X) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(Y) * 0xC2B2AE3D27D4EB4Full);
        return size_t(h ^ (h >> 29)) & FMask;
    }

    size_t FMask = 0;
    std::vector<std::pair<int64_t, int64_t>> FKeys;
    std::vector<int> FHeads;
    std::vector<uint8_t> FUsed;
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
    size_t CellOf(const T2DPoint &P) const { return Index(Col(P.x), Row(P.y)); }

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
    static int Clamped(double V, double Origin, double PerCell, int N)
    {
        const double q = (V - Origin) * PerCell;
        return q >= N ? N - 1 : q > 0 ? int(q) : 0;
    }
    int Col(double X) const { return Clamped(X, FShape.X, FPerCell, FShape.Nx); }
    int Row(double Y) const { return Clamped(Y, FShape.Y, FPerCell, FShape.Ny); }
    size_t Index(int Cx, int Cy) const { return size_t(Cy) * size_t(FShape.Nx) + size_t(Cx); }

    Elements2dDetail::TGridShape FShape;
    double FPerCell = 1;
    bool FFinite = true;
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
    std::vector<TByCell> ByCell;
    TCellTable Cells;
    std::vector<int> Fill;
    std::vector<int> NextInCell;
    std::vector<int> Parent, ByEdge, EdgeStart, ByEnds, GroupFirst, Count, FirstOf, ByStart, KeptWhole,
        Ends;
    std::vector<std::pair<double, int>> On;
    std::vector<TPiece> Pieces;
    std::vector<T2DPoint> Middles;
    std::vector<std::pair<T2DPoint, uint8_t>> Probes;   // and the operand
    std::vector<TKept> Kept;
    std::vector<uint8_t> Used;
    TBands Bands[2];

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

// The crossings of edges I and J (of any kind) inside both, written at Out
// (at most four points).
void AddCrossings(const std::vector<TEdge> &edges, int i, int j, TCut *&Out, bool &general)
{
    const TEdge &e = edges[size_t(i)], &f = edges[size_t(j)];
    T2DPoint x[2];
    bool touch = false;
    const int k = Crossings(e, f, x, touch);
    for (int m = 0; m < k; ++m) {
        double ue, uf;
        // A crossing beyond an end within the tolerance is that end's.
        if (ParamOf(e, x[m], ue) && ParamOf(f, x[m], uf)) {
            const uint8_t kind = touch ? 2 : e.Op != f.Op ? 1 : 3;
            Put(Out++, x[m], i, ue, kind);
            Put(Out++, x[m], j, uf, kind);
            general = general && !touch;
        }
    }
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
// sweep), into St.ByMinX: bucketed by x in index order, each bucket's few
// then put in order by insertion (a sort of the pairs costs more). The
// bucket of an x never decreases with it, so the buckets keep the order.
void SortByLeastX(const std::vector<TEdge> &edges, TArrangementStore &st)
{
    const int ne = int(edges.size());
    auto &order = st.ByMinX;
    double lo = GeomInfinity, hi = -GeomInfinity;
    for (const TEdge &e : edges) {
        lo = std::min(lo, e.Min.x);
        hi = std::max(hi, e.Min.x);
    }
    const double perBucket = hi > lo ? ne / (hi - lo) : 0;
    if (ne < 2 || !std::isfinite(perBucket) || !std::isfinite(hi - lo)) {
        for (int i = 0; i < ne; ++i)
            order[size_t(i)] = {edges[size_t(i)].Min.x, i};
        std::sort(order.begin(), order.begin() + ne);
        return;
    }
    const auto bucket = [&](double X) {
        const double q = (X - lo) * perBucket;
        return q >= ne - 1 ? ne - 1 : q > 0 ? int(q) : 0;
    };
    std::vector<int> &start = st.SweepBuckets;
    std::fill(start.begin(), start.begin() + ne + 1, 0);
    for (const TEdge &e : edges)
        ++start[size_t(bucket(e.Min.x)) + 1];
    for (int b = 0; b < ne; ++b)
        start[size_t(b) + 1] += start[size_t(b)];
    for (int i = 0; i < ne; ++i) {
        const double x = edges[size_t(i)].Min.x;
        order[size_t(start[size_t(bucket(x))]++)] = {x, i};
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
        sweep.resize(size_t(ne));
        boxes.resize(size_t(ne));
    }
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
    std::vector<TCut> &cuts = st.Cuts;
    cuts.resize(size_t(ne) * 2 + room);
    TCut *out = cuts.data();
    for (int i = 0; i < ne; ++i) {
        Put(out++, edges[size_t(i)].P1, i, 0, 0);
        Put(out++, edges[size_t(i)].P2, i, 1, 0);
    }
    for (size_t k = 0; k < nj; ++k) {
        const TPairJob &jb = jobs[k];
        const TSweepEdge &q = sweep[size_t(jb.Q)], &o = sweep[size_t(jb.Other)];
        if (jb.What <= TPairJob::SecondEnd) {
            // The end's foot on the line: near where the end lies in the
            // line's grown box, the parameter in (0, 1) and the distance
            // below the tolerance.
            const T2DPoint v{o.Xs[jb.What], o.Ys[jb.What]};
            const double x1 = q.X1[0], y1 = q.Y1[0], dx = q.Dx[0], dy = q.Dy[0];
            const double u = ((v.x - x1) * dx + (v.y - y1) * dy) / q.L2[0];
            const T2DPoint f{x1 + dx * u, y1 + dy * u};
            const bool inBox = !(v.x < q.LoX) & !(v.x > q.HiX) & !(v.y < q.LoY) & !(v.y > q.HiY);
            const bool near = inBox & (u > 0) & (u < 1) & (Distance2D(f, v) < Tol);
            Put(out, f, q.I, u, 2);
            out += near;
            general &= !near;
        } else if (jb.What == TPairJob::Crossing)
            AddCrossings(edges, q.I, o.I, out, general);
        else {
            AddCrossings(edges, q.I, o.I, out, general);
            AddFeet(edges, q.I, o.I, out, general);
        }
    }
    cuts.resize(size_t(out - cuts.data()));
    return general;
}

} // namespace

TArrangementOutcome ArrangementBoolean(const T2DElemList &A, const T2DElemList &B, uint8_t Mode,
                                       T2DElemList &ResultA, T2DElemList &ResultB)
{
    if (Mode > 2)
        return TArrangementOutcome::NotApplicable;
    const TThreadScratch<TArrangementStore> lease;
    TArrangementStore &st = lease.Store;
    std::vector<TEdge> &edges = st.Edges;
    edges.reserve(size_t(A.Count() + B.Count()) + 8);
    if (!AddEdges(A, 0, edges) || !AddEdges(B, 1, edges))
        return TArrangementOutcome::NotApplicable;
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
    general = PairCuts(edges, st);

    // Points closer than the tolerance become one vertex, named by the
    // earliest point (an end of A's before B's): each point against the
    // earlier ones in the cells of a grid twice the tolerance wide that its
    // disc of the tolerance meets (one to four); a point at the very place
    // of an earlier one joins what that one joins and is not looked at
    // again (an outline's consecutive ends, both points of a crossing).
    const int np = int(cuts.size());
    std::vector<int> &parent = st.Parent;
    parent.resize(size_t(np));
    std::iota(parent.begin(), parent.end(), 0);
    {
        TCellTable &cells = st.Cells;
        cells.Reset(np);
        std::vector<int> &nextInCell = st.NextInCell;
        nextInCell.resize(size_t(np));
        for (int i = 0; i < np; ++i) {
            const T2DPoint &a = cuts[size_t(i)].P;
            if (i > 0 && cuts[size_t(i) - 1].P.x == a.x && cuts[size_t(i) - 1].P.y == a.y) {
                parent[size_t(i)] = Root(parent, i - 1);   // most often so: without a look at the cells
                continue;
            }
            const double qx = TCellTable::Scaled(a.x), qy = TCellTable::Scaled(a.y);
            const int64_t cx = Elements2dDetail::FloorInt(qx), cy = Elements2dDetail::FloorInt(qy);
            int &own = cells.Head(cx, cy);
            bool same = false;
            for (int j = own; j >= 0 && !same; j = nextInCell[size_t(j)])
                if (cuts[size_t(j)].P.x == a.x && cuts[size_t(j)].P.y == a.y) {
                    parent[size_t(i)] = Root(parent, j);
                    same = true;
                }
            if (same)
                continue;
            // The cells within half a cell (and a margin for rounding).
            const int64_t x1 = Elements2dDetail::FloorInt(qx - TCellTable::Reach),
                          x2 = Elements2dDetail::FloorInt(qx + TCellTable::Reach);
            const int64_t y1 = Elements2dDetail::FloorInt(qy - TCellTable::Reach),
                          y2 = Elements2dDetail::FloorInt(qy + TCellTable::Reach);
            for (int64_t y = y1; y <= y2; ++y)
                for (int64_t x = x1; x <= x2; ++x) {
                    const int head = x == cx && y == cy ? own : cells.Find(x, y);
                    for (int j = head; j >= 0; j = nextInCell[size_t(j)]) {
                        const T2DPoint &b = cuts[size_t(j)].P;
                        if ((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) >= Tol * Tol)
                            continue;
                        const int ra = Root(parent, i), rb = Root(parent, j);
                        if (ra != rb)
                            parent[size_t(std::max(ra, rb))] = std::min(ra, rb);   // the smaller index names the vertex
                    }
                }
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
        TPiece p;
        p.V1 = V1;
        p.V2 = V2;
        const T2DPoint &a = cuts[size_t(V1)].P, &b = cuts[size_t(V2)].P;
        if (E.Arc)
            p.G = SubArc(E, a, b, E.Sweep * Part);
        else {
            p.G = E;
            p.G.P1 = a;
            p.G.P2 = b;
            SetBox(p.G);
        }
        return p;
    };

    // The pieces: each edge cut at its points in order, pieces between one
    // vertex and itself dropped (shorter than the tolerance).
    std::vector<TPiece> &pieces = st.Pieces;
    pieces.reserve(size_t(np));
    {
        // The points of each edge together (its ends first), then in order
        // along it.
        std::vector<int> &start = st.EdgeStart, &byEdge = st.ByEdge;
        start.assign(size_t(ne) + 1, 0);
        for (const TCut &c : cuts)
            ++start[size_t(c.Edge) + 1];
        for (int e = 0; e < ne; ++e)
            start[size_t(e) + 1] += start[size_t(e)];
        byEdge.resize(size_t(np));
        {
            std::vector<int> &fill = st.Ends;
            fill.assign(start.begin(), start.end() - 1);
            for (int i = 0; i < np; ++i)
                byEdge[size_t(fill[size_t(cuts[size_t(i)].Edge)]++)] = i;
        }
        for (int ei = 0; ei < ne; ++ei) {
            const auto first = byEdge.begin() + start[size_t(ei)], last = byEdge.begin() + start[size_t(ei) + 1];
            if (last - first > 2)
                std::sort(first, last, [&](int p, int q) { return cuts[size_t(p)].U < cuts[size_t(q)].U; });
            else if (last - first == 2 && cuts[size_t(first[0])].U > cuts[size_t(first[1])].U)
                std::swap(first[0], first[1]);
            const TEdge &e = edges[size_t(ei)];
            if (general) {
                // The middles of the pieces that the cut by the other
                // operand makes, where the side tests probe.
                double u0 = 0;
                for (auto k = first + 1; k != last; ++k) {
                    const TCut &c = cuts[size_t(*k)];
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
            int prev = vertex(*first);
            double prevU = cuts[size_t(*first)].U;
            for (auto k = first + 1; k != last; ++k) {
                const int v = vertex(*k);
                const double u = cuts[size_t(*k)].U;
                if (v == prev)
                    continue;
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
        // edges with the same x).
        const TCellGrid grid = TCellGrid::Over(pieces, Tol);
        std::vector<int> &start = st.EdgeStart;
        std::vector<TByCell> &verts = st.ByCell;
        {
            std::vector<int> &seen = st.Ends;
            seen.assign(size_t(np), 0);
            start.assign(grid.Cells() + 1, 0);
            for (const TPiece &p : pieces)
                for (const int v : {p.V1, p.V2})
                    if (!seen[size_t(v)]) {
                        seen[size_t(v)] = 1;
                        ++start[grid.CellOf(cuts[size_t(v)].P) + 1];
                    }
            for (size_t c = 1; c < start.size(); ++c)
                start[c] += start[c - 1];
            verts.resize(size_t(start.back()));
            std::vector<int> &fill = st.Fill;
            fill.assign(start.begin(), start.end() - 1);
            for (const TPiece &p : pieces)
                for (const int v : {p.V1, p.V2})
                    if (seen[size_t(v)] == 1) {
                        seen[size_t(v)] = 2;
                        const T2DPoint &q = cuts[size_t(v)].P;
                        verts[size_t(fill[grid.CellOf(q)]++)] = TByCell{q.x, q.y, v};
                    }
        }
        auto &on = st.On;
        size_t from = 0;
        for (int round = 0; round < 2; ++round) {
            const size_t to = pieces.size();
            for (size_t i = from; i < to; ++i) {
                on.clear();
                const TEdge g = pieces[i].G;
                // A line's vertices farther than the tolerance from its
                // line are passed over at the cost of a cross product.
                const T2DPoint d = Sub2D(g.P2, g.P1);
                const double reach = g.Arc ? GeomInfinity : Tol * std::sqrt(d.x * d.x + d.y * d.y) * (1 + 1e-9);
                grid.Visit(g.Min.x - Tol, g.Min.y - Tol, g.Max.x + Tol, g.Max.y + Tol, [&](size_t c) {
                    for (int k = start[c]; k < start[c + 1]; ++k) {
                        const TByCell &w = verts[size_t(k)];
                        if (w.Column < g.Min.x - Tol || w.Column > g.Max.x + Tol || w.Y < g.Min.y - Tol ||
                            w.Y > g.Max.y + Tol || w.I == pieces[i].V1 || w.I == pieces[i].V2)
                            continue;
                        const T2DPoint v{w.Column, w.Y};
                        if (std::abs(Cross(d, Sub2D(v, g.P1))) > reach)
                            continue;
                        T2DPoint foot;
                        double u;
                        if (Foot(g, v, foot, u) && Distance2D(foot, v) < Tol)
                            on.emplace_back(u, w.I);
                    }
                });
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
        std::vector<int> &ends = st.Ends;
        ends.assign(size_t(np) * 2, 0);
        for (const TPiece &p : pieces) {
            ends[size_t(p.V1) * 2 + p.G.Op] ^= 1;
            ends[size_t(p.V2) * 2 + p.G.Op] ^= 1;
        }
        if (std::any_of(ends.begin(), ends.end(), [](int x) { return x != 0; }))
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
    middles.resize(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i)
        middles[i] = MiddleOf(pieces[i].G);

    // The edges of the arrangement: pieces between the same two vertices
    // whose middles lie within the tolerance of each other.
    // By their lower vertex (a bucket each), then by the higher one, in the
    // order the pieces were made where both are the same.
    std::vector<int> &byEnds = st.ByEnds, &lowStart = st.Fill;
    lowStart.assign(size_t(np) + 1, 0);
    for (const TPiece &p : pieces)
        ++lowStart[size_t(std::min(p.V1, p.V2)) + 1];
    for (int v = 0; v < np; ++v)
        lowStart[size_t(v) + 1] += lowStart[size_t(v)];
    byEnds.resize(pieces.size());
    {
        std::vector<int> &fill = st.Ends;
        fill.assign(lowStart.begin(), lowStart.end() - 1);
        for (int i = 0; i < int(pieces.size()); ++i)
            byEnds[size_t(fill[size_t(std::min(pieces[size_t(i)].V1, pieces[size_t(i)].V2))]++)] = i;
    }
    const auto high = [&](int i) { return std::max(pieces[size_t(i)].V1, pieces[size_t(i)].V2); };
    std::vector<int> &groupFirst = st.GroupFirst;   // each group's first piece
    groupFirst.clear();
    for (int v = 0; v < np; ++v) {
        const auto first = byEnds.begin() + lowStart[size_t(v)], last = byEnds.begin() + lowStart[size_t(v) + 1];
        for (auto k = first + (first != last); k < last; ++k)   // a few: by insertion, keeping the order
            for (auto m = k; m != first && high(m[-1]) > high(*m); --m)
                std::iter_swap(m - 1, m);
        for (auto k = first; k != last;) {
            auto end = k;
            while (end != last && high(*end) == high(*k))
                ++end;
            const size_t firstGroup = groupFirst.size();
            for (auto m = k; m != end; ++m) {
                TPiece &p = pieces[size_t(*m)];
                for (size_t g = firstGroup; g < groupFirst.size() && p.Group < 0; ++g)
                    if (Distance2D(middles[size_t(*m)], middles[size_t(groupFirst[g])]) < Tol)
                        p.Group = int(g);
                if (p.Group < 0) {
                    p.Group = int(groupFirst.size());
                    groupFirst.push_back(*m);
                }
            }
            k = end;
        }
    }
    const int ng = int(groupFirst.size());
    std::vector<int> &count = st.Count, &firstOf = st.FirstOf;
    count.assign(size_t(ng) * 2, 0);
    firstOf.assign(size_t(ng) * 2, -1);
    for (int i = 0; i < int(pieces.size()); ++i) {
        const TPiece &p = pieces[size_t(i)];
        const size_t slot = size_t(p.Group) * 2 + p.G.Op;
        ++count[slot];
        if (firstOf[slot] < 0)
            firstOf[slot] = i;
    }

    // Rays across bands of the pieces, for both operands at once.
    TBands(&bands)[2] = st.Bands;   // by the axis of the bands
    bool built[2] = {false, false};

    std::vector<TKept> &kept = st.Kept;
    for (int g = 0; g < ng; ++g) {
        const int first = groupFirst[size_t(g)];
        const TPiece &rep = pieces[size_t(first)];
        const T2DPoint m = middles[size_t(first)];
        const T2DPoint t = TangentAt(rep.G, m);
        const T2DPoint n{-t.y, t.x};   // to the left
        const int ray = std::abs(n.x) >= std::abs(n.y) ? 0 : 1;
        const double sign = (ray == 0 ? n.x : n.y) > 0 ? 1 : -1;
        const bool flips[2] = {count[size_t(g) * 2] % 2 != 0, count[size_t(g) * 2 + 1] % 2 != 0};
        if (!flips[0] && !flips[1])
            continue;   // both sides alike for both operands
        const int bandAxis = ray == 0 ? 0 : 1;
        if (!built[bandAxis]) {
            bands[bandAxis].Build(pieces, bandAxis);
            built[bandAxis] = true;
        }
        const int parity = bands[bandAxis].Parity(pieces, m, sign, g);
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
    std::vector<int> &byStart = st.ByStart;
    byStart.resize(kept.size());
    std::iota(byStart.begin(), byStart.end(), 0);
    std::sort(byStart.begin(), byStart.end(),
              [&](int p, int q) { return startOf(kept[size_t(p)]) < startOf(kept[size_t(q)]); });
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
        auto it = std::lower_bound(byStart.begin(), byStart.end(), V,
                                   [&](int p, int v) { return startOf(kept[size_t(p)]) < v; });
        for (; it != byStart.end() && startOf(kept[size_t(*it)]) == V; ++it)
            if (!used[size_t(*it)])
                return *it;
        return -1;
    };
    // Each piece keeps the data and colour of the element it was cut from.
    const auto dress = [](T2DElement *To, const T2DElement *From) {
        if (From) {
            To->Data = From->Data;
            To->SetColor(From->Color());
        }
    };
    const auto put = [&](const TKept &k) {
        T2DElemList &to = k.Op == 0 ? ResultA : ResultB;
        if (k.G.Arc)
            dress(to.AddArc(k.G.P1, k.G.P2, k.G.C, k.G.Sweep > 0), k.G.Src);
        else
            dress(to.AddLine(k.G.P1, k.G.P2), k.G.Src);
    };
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
    std::vector<TEdge> Edges;
    std::vector<TGpBox> Boxes;
    std::vector<int> CellStart, CellItems, Stamp, NearStart, Near, CrossStart, CrossOf;
    std::vector<std::pair<int, int>> Pairs;
    std::vector<TGpCrossing> Crossings;
    std::vector<double> Us;

    void Recycle() noexcept
    {
        if (Edges.capacity() > (size_t(1) << 16)) {
            *this = TGeneralPositionStore();
            return;
        }
        Edges.clear();
        Pairs.clear();
        Crossings.clear();
    }
};

bool SamePoint(const T2DPoint &P, const T2DPoint &Q)
{
    return P.x == Q.x && P.y == Q.y;
}

} // namespace

bool BoundariesInGeneralPosition(const T2DElemList &A, const T2DElemList &B)
{
    const TThreadScratch<TGeneralPositionStore> lease;
    TGeneralPositionStore &st = lease.Store;
    std::vector<TEdge> &edges = st.Edges;
    edges.reserve(size_t(A.Count() + B.Count()) + 8);
    if (!AddEdges(A, 0, edges) || !AddEdges(B, 1, edges))
        return false;
    const int ne = int(edges.size());
    if (ne == 0)
        return false;
    for (const TEdge &e : edges)
        if (Distance2D(e.P1, e.P2) < GpNear)
            return false;   // its ends one vertex, or nearly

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
            T2DPoint x[2];
            bool touch = false;
            const int k = Crossings(e, f, x, touch);
            for (int m = 0; m < k; ++m) {
                double ue, uf;
                if (ParamOf(e, x[m], ue) && ParamOf(f, x[m], uf)) {
                    if (touch)
                        return false;
                    st.Crossings.push_back(TGpCrossing{x[m], i, j, ue, uf, e.Op != f.Op});
                }
            }
            for (const auto &[p, q] : {std::pair{&e, &f}, std::pair{&f, &e}})
                for (const T2DPoint &v : {p->P1, p->P2}) {
                    T2DPoint foot;
                    double u;
                    if (v.x < q->Min.x - Tol || v.x > q->Max.x + Tol || v.y < q->Min.y - Tol ||
                        v.y > q->Max.y + Tol)
                        continue;
                    if (Foot(*q, v, foot, u) && Distance2D(foot, v) < Tol)
                        return false;
                }
        }
        for (const auto &[p, q] : {std::pair{&e, &f}, std::pair{&f, &e}})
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
        const auto cells = [&](const TGpBox &b, auto &&Visit) { grid.Visit(b.X1, b.Y1, b.X2, b.Y2, Visit); };
        std::vector<int> &start = st.CellStart, &items = st.CellItems;
        start.assign(grid.Cells() + 1, 0);
        for (const TGpBox &b : boxes)
            cells(b, [&](size_t c) { ++start[c + 1]; });
        for (size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        items.resize(size_t(start.back()));
        {
            std::vector<int> &fill = st.Stamp;
            fill.assign(start.begin(), start.end() - 1);
            for (int i = 0; i < ne; ++i)
                cells(boxes[size_t(i)], [&](size_t c) { items[size_t(fill[c]++)] = i; });
        }
        // Each pair once, from its lower index: a cell's items ascend.
        std::vector<int> &stamp = st.Stamp;
        stamp.assign(size_t(ne), -1);
        bool clear = true;
        for (int i = 0; i < ne && clear; ++i) {
            const TGpBox &b = boxes[size_t(i)];
            cells(b, [&](size_t c) {
                for (int k = start[c + 1] - 1; k >= start[c] && clear; --k) {
                    const int j = items[size_t(k)];
                    if (j <= i)
                        break;
                    if (stamp[size_t(j)] == i)
                        continue;
                    stamp[size_t(j)] = i;
                    const TGpBox &f = boxes[size_t(j)];
                    // Boxes within GpReach of each other: grown by it, one
                    // reaches past the other's box by it.
                    if (f.X1 <= b.X2 - GpReach && b.X1 <= f.X2 - GpReach && f.Y1 <= b.Y2 - GpReach &&
                        b.Y1 <= f.Y2 - GpReach) {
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

} // namespace BooleanDetail
