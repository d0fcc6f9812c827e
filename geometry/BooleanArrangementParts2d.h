// The shared parts of the boolean on the arrangement of both operands'
// edges: the edges, the points and pieces that the stages hand on, the
// per-thread store of one call, and the small geometric helpers every stage
// uses. The stages: BooleanSweep2d.cpp takes the operands' elements as edges,
// pairs them and finds their cuts; BooleanArrangement2d.cpp merges the
// points into vertices, cuts the edges into pieces, classifies the pieces
// and puts the kept ones in order; BooleanGeneralPosition2d.cpp tells
// beforehand whether the caller's own way serves.
#pragma once

#include "geometry/GeomConsts.h"
#include "geometry/Geometry2D.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/SpatialIndex2d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace BooleanDetail::Arrangement {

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
    // An arc's own round as drawn: its pieces' ends move to their vertices
    // and their centres with them, by up to the tolerance, and where two
    // rounds run closer than that apart the moved ones would swap sides.
    // The sides are read against the rounds as drawn.
    T2DPoint C0;
    double R0 = 0;
};

inline double Cross(const T2DPoint &U, const T2DPoint &V)
{
    return U.x * V.y - U.y * V.x;
}

inline double AngleOf(const T2DPoint &C, const T2DPoint &P)
{
    return std::atan2(P.y - C.y, P.x - C.x);
}

inline T2DPoint OnCircle(const T2DPoint &C, double R, double A)
{
    return T2DPoint{C.x + R * std::cos(A), C.y + R * std::sin(A)};
}

// The part (0 .. 1) of the arc's sweep at which direction Angle from the
// centre lies; above 1 when off the arc.
inline double ArcParam(const TEdge &E, double Angle)
{
    double d = E.Sweep > 0 ? Angle - AngleOf(E.C, E.P1) : AngleOf(E.C, E.P1) - Angle;
    d = std::fmod(d, TwoPi);
    if (d < 0)
        d += TwoPi;
    return d / std::abs(E.Sweep);
}

inline void SetBox(TEdge &E)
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

inline bool Finite(const T2DPoint &P)
{
    return std::isfinite(P.x) && std::isfinite(P.y);
}

// The edges of L for operand Op; false for elements of other kinds.
bool AddEdges(const T2DElemList &L, uint8_t Op, std::vector<TEdge> &Out);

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
inline bool LineParam(const TEdge &E, const T2DPoint &P, double &U)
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
inline bool Foot(const TEdge &E, const T2DPoint &P, T2DPoint &F, double &U)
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
inline bool ParamOf(const TEdge &E, const T2DPoint &P, double &U)
{
    if (!E.Arc)
        return LineParam(E, P, U) && U > 0 && U < 1;
    U = ArcParam(E, AngleOf(E.C, P));
    return U > 0 && U < 1;
}

// Where the circles or lines of two edges cross or come within the
// tolerance of touching: up to two points; Touch set where they touch or
// pass within the tolerance rather than cross.
int Crossings(const TEdge &E, const TEdge &F, T2DPoint Out[2], bool &Touch);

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
inline int Root(std::vector<int> &Parent, int I)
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

inline T2DPoint MiddleOf(const TEdge &E)
{
    if (!E.Arc)
        return Middle2D(E.P1, E.P2);
    return OnCircle(E.C, E.R, AngleOf(E.C, E.P1) + E.Sweep / 2);
}

// The direction E runs at its middle.
inline T2DPoint TangentAt(const TEdge &E, const T2DPoint &M)
{
    if (!E.Arc)
        return Sub2D(E.P2, E.P1);
    const T2DPoint r = Sub2D(M, E.C);
    return E.Sweep > 0 ? T2DPoint{-r.y, r.x} : T2DPoint{r.y, -r.x};
}

// The arc of E's round from P to Q sweeping Sweep, its centre moved so that
// both ends lie on it (they moved to their vertices); a line where it bends
// by less than can be told.
TEdge SubArc(const TEdge &E, const T2DPoint &P, const T2DPoint &Q, double Sweep);

inline TEdge Reversed(const TEdge &E)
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
inline int RayCrossings(const TEdge &E, const T2DPoint &M, int Axis, double Sign)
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
        const double dx = M.x - E.C0.x, dy = M.y - E.C0.y;
        // A counter-clockwise arc lies on the right of its chord.
        if (dx * dx + dy * dy < E.R0 * E.R0 && (E.Sweep > 0) == (side < 0))
            ++n;
    }
    return n;
}

// The point of E's round as drawn nearest M (M itself on a line): where a
// ray from a piece's middle starts.
inline T2DPoint OnRound(const TEdge &E, const T2DPoint &M)
{
    if (!E.Arc)
        return M;
    const double dx = M.x - E.C0.x, dy = M.y - E.C0.y, r = std::hypot(dx, dy);
    return r > 0 ? T2DPoint{E.C0.x + dx * E.R0 / r, E.C0.y + dy * E.R0 / r} : M;
}

// Whether the ray from M (on E's round, or within the tolerance of it)
// along axis Axis in direction Sign meets the arc E once more, farther on:
// an arc of more than half a turn whose middle the ray starts from bends
// back across it.
inline int FarCrossing(const TEdge &E, const T2DPoint &M, int Axis, double Sign)
{
    if (!E.Arc || std::abs(E.Sweep) <= Pi)
        return 0;
    const T2DPoint d = Axis == 0 ? T2DPoint{Sign, 0} : T2DPoint{0, Sign};
    const T2DPoint w = Sub2D(M, E.C0);
    const double b = w.x * d.x + w.y * d.y, c = w.x * w.x + w.y * w.y - E.R0 * E.R0, disc = b * b - c;
    if (b >= 0 || !(disc > 0))
        return 0;   // the round lies behind
    const double t = -b + std::sqrt(disc);
    if (!(t > 2 * Tol))
        return 0;   // the crossing at M itself
    const double u = ArcParam(E, AngleOf(E.C, T2DPoint{M.x + d.x * t, M.y + d.y * t}));
    return u > 0 && u < 1 ? 1 : 0;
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
            else
                n[key & 1] += FarCrossing(Pieces[size_t(i)].G, M, Axis, Sign);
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

inline bool InResult(uint8_t Mode, bool InA, bool InB)
{
    return Mode == 0 ? InA && !InB : Mode == 1 ? InA || InB : InA && InB;
}

// The distance from P to edge E.
inline double DistanceTo(const TEdge &E, const T2DPoint &P)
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
bool PairCuts(const std::vector<TEdge> &edges, TArrangementStore &st);

// Whether the operands' edges lie in general position, as
// BoundariesInGeneralPosition tells it of the operands.
bool GeneralPositionOfEdges(const std::vector<TEdge> &Edges);

// The operands' edges into the store (A's first, CountA of them); false for
// elements of other kinds.
bool EdgesOf(const T2DElemList &A, const T2DElemList &B, TArrangementStore &St, size_t &CountA);

} // namespace BooleanDetail::Arrangement
