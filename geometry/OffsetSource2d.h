// The distance of offset pieces from the source contour: an index of the
// source's elements by their boxes and the exact test with its cheap answers
// first. Not part of the library's interface.
#pragma once

#include "geometry/OffsetDetail2d.h"
#include "geometry/ElementHelpers2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/SpatialIndex2d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace OffsetDetail {

// Decides whether a piece comes within a limit of a source element: what
// ElementsDistance (..) <= Limit says, with the cheap answers first. The
// exact distance computes the crossing of the two and then the closest
// points of both; most pairs are settled before that by a gap between their
// boxes or between a piece and the ring around an arc's circle (both lower
// bounds of the distance), or by a pair of end points that already lies
// within the limit (an upper bound).
class TSourceDistance
{
public:
    struct TShape;

    // Store holds the descriptions of the source's elements (the caller's
    // array, kept between calls).
    struct TScanBox;

    // Store holds the descriptions of the source's elements (the caller's
    // array, kept between calls), Scan (the caller's too, if given) the
    // boxes that AnyWithin runs through.
    TSourceDistance(const T2DElemList &ASrc, std::vector<TShape> &Store, std::vector<TScanBox> *Scan = nullptr)
        : FSrc(ASrc), FInfo(Store), FScan(Scan ? *Scan : FOwnScan)
    {
        const int n = ASrc.Count();
        FInfo.assign(size_t(n), TShape{});
        FScan.clear();
        for (int i = 0; i < n; ++i) {
            const T2DElement *e = ASrc.Objects(i);
            if (HasOffset(e)) {
                TShape &s = FInfo[size_t(i)];
                Describe(*e, s);
                FScan.push_back(TScanBox{s.Min.x, s.Min.y, s.Max.x, s.Max.y, i, s.Boxed});
            }
        }
    }

    // A source element with an offset, in a dense array: its box and
    // whether it has one (TShape::Boxed).
    struct TScanBox
    {
        double X1, Y1, X2, Y2;
        int I;
        bool Boxed;
    };

    // The facts about a piece that every test against it uses.
    struct TShape
    {
        T2DPoint Min{0, 0}, Max{0, 0};
        T2DPoint P1{0, 0}, P2{0, 0};   // the ends of a line or an arc
        T2DPoint C{0, 0};
        double R = 0;
        bool Boxed = false;
        bool Ends = false;   // line or arc
        bool Round = false;  // arc or circle: C and R are its circle
        bool Line = false;
        // An arc's sweep as unit directions, counter-clockwise from SpanS to
        // SpanE, for direction tests without angles (false: use the arc).
        bool Span = false;
        bool Minor = false;
        T2DPoint SpanS{0, 0}, SpanE{0, 0};
        const T2DElement *Elem = nullptr;
    };

    // Every field of S is written: a shape can be described again in place
    // (cheaper than a fresh one, which is cleared as a block).
    static void Describe(const T2DElement &E, TShape &S)
    {
        if (E.ElType() == etLine) {
            // The fields the general steps below give a line, set at once.
            const T2DLine &l = static_cast<const T2DLine &>(E);
            S.P1 = l.Pos1;
            S.P2 = l.Pos2;
            S.Min = Min2D(l.Pos1, l.Pos2);
            S.Max = Max2D(l.Pos1, l.Pos2);
            S.C = S.SpanS = S.SpanE = T2DPoint{0, 0};
            S.R = 0;
            S.Ends = S.Line = true;
            S.Round = S.Span = S.Minor = false;
            S.Elem = &E;
            S.Boxed = std::isfinite(S.Min.x) && std::isfinite(S.Min.y) && std::isfinite(S.Max.x) &&
                      std::isfinite(S.Max.y) && S.Min.x <= S.Max.x && S.Min.y <= S.Max.y;
            return;
        }
        S.Min = S.Max = S.P1 = S.P2 = S.C = S.SpanS = S.SpanE = T2DPoint{0, 0};
        S.R = 0;
        S.Boxed = S.Ends = S.Round = S.Line = S.Span = S.Minor = false;
        S.Elem = &E;
        bool boxed = false;   // S.Min and S.Max set here
        switch (E.ElType()) {
        case etLine: {
            const T2DLine &l = static_cast<const T2DLine &>(E);
            S.P1 = l.Pos1;
            S.P2 = l.Pos2;
            S.Ends = S.Line = true;
            S.Min = Min2D(l.Pos1, l.Pos2);
            S.Max = Max2D(l.Pos1, l.Pos2);
            boxed = true;
            break;
        }
        case etArc: {
            const T2DArc &a = static_cast<const T2DArc &>(E);
            S.P1 = a.Pos1;
            S.P2 = a.Pos2;
            S.C = a.Center;
            S.R = a.ArcRadius();
            S.Ends = S.Round = true;
            MakeSpan(a, S);
            if (S.Span) {
                // The ends and the extreme points of the circle the sweep
                // passes, as Gabarits takes them.
                S.Min = Min2D(a.Pos1, a.Pos2);
                S.Max = Max2D(a.Pos1, a.Pos2);
                const T2DPoint axes[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
                for (const T2DPoint &u : axes)
                    if (InSpan(S, u)) {
                        const T2DPoint p = AddScaled2D(a.Center, u, S.R);
                        S.Min = Min2D(S.Min, p);
                        S.Max = Max2D(S.Max, p);
                    }
                boxed = true;
            }
            break;
        }
        case etCircle: {
            const T2DCircle &c = static_cast<const T2DCircle &>(E);
            S.C = c.Center;
            S.R = c.CirRadius;
            S.Round = true;
            break;
        }
        default:
            break;
        }
        if (!boxed && S.Round)
            E.Gabarits(S.Min, S.Max);
        S.Boxed = (S.Line || S.Round) && std::isfinite(S.Min.x) && std::isfinite(S.Min.y) &&
                  std::isfinite(S.Max.x) && std::isfinite(S.Max.y) && S.Min.x <= S.Max.x && S.Min.y <= S.Max.y;
        S.Round = S.Round && std::isfinite(S.C.x + S.C.y + S.R);
    }

    // Whether source element I has an offset (HasOffset).
    bool Offset(int I) const noexcept { return FInfo[size_t(I)].Elem != nullptr; }

    // The description of source element I.
    const TShape &Shape(int I) const noexcept { return FInfo[size_t(I)]; }

    // Whether Piece (described by Shape) lies within Limit of source element I.
    // (Most pairs part at their boxes: that test is kept inline.)
    bool Within(int I, const T2DElement &Piece, const TShape &Shape, double Limit) const
    {
        return WithinAbove(I, Piece, Shape, Limit, Floor(Limit));
    }

    // Lower bounds reject only clearly beyond the limit and beyond the
    // tolerances by which the crossing tests let nearly touching elements
    // meet (the exact distance is 0 then): above this floor.
    static double Floor(double Limit) noexcept { return std::max(Limit + 1e-9 * (1 + std::abs(Limit)), RejectFloor); }

    // Within with Limit's Floor worked out once by the caller. (Kept inline
    // in the row look-ups, which try it for every candidate.)
    [[gnu::always_inline]] bool WithinAbove(int I, const T2DElement &Piece, const TShape &Shape, double Limit, double Floor) const
    {
        const TShape &s = FInfo[size_t(I)];
        if (s.Boxed && Shape.Boxed && BoxesApart(s, Shape, Floor))
            return false;
        return Near(I, Piece, Shape, Limit, Floor);
    }

    // Whether Piece lies within Limit of a source element with an offset
    // other than Skip: Within of each in turn, for a source scanned whole.
    bool AnyWithin(const T2DElement &Piece, const TShape &Shape, double Limit, int Skip) const
    {
        const double floor = Floor(Limit);
        const double floor2 = floor * floor;
        const bool boxed = Shape.Boxed;
        for (const TScanBox &b : FScan) {
            if (b.I == Skip)
                continue;
            if (boxed && b.Boxed) {
                // BoxesApart on the dense copy of the element's box.
                const double gx = std::max({b.X1 - Shape.Max.x, Shape.Min.x - b.X2, 0.0});
                const double gy = std::max({b.Y1 - Shape.Max.y, Shape.Min.y - b.Y2, 0.0});
                if (gx * gx + gy * gy > floor2)
                    continue;
            }
            if (Near(b.I, Piece, Shape, Limit, floor))
                return true;
        }
        return false;
    }

private:
    // Whether the gap between the boxes of A and B exceeds Floor.
    static bool BoxesApart(const TShape &A, const TShape &B, double Floor) noexcept
    {
        const double gx = std::max({A.Min.x - B.Max.x, B.Min.x - A.Max.x, 0.0});
        const double gy = std::max({A.Min.y - B.Max.y, B.Min.y - A.Max.y, 0.0});
        return gx * gx + gy * gy > Floor * Floor;
    }

    // Within for a pair whose boxes do not part them.
    [[gnu::noinline]] bool Near(int I, const T2DElement &Piece, const TShape &Shape, double Limit,
                                double floor) const
    {
        const TShape &s = FInfo[size_t(I)];
        // (Every test up to the end points' only rejects: the cheapest for
        // the most pairs first.)
        if (Limit > RejectFloor && s.Line && Shape.Span && (ArcBehindEnd(Shape, s.P1, s.P2, floor) ||
                                                            ArcBehindEnd(Shape, s.P2, s.P1, floor)))
            return false;
        if (s.Round && RingGap(s.C, s.R, Shape) > floor)
            return false;
        if (Shape.Round && RingGap(Shape.C, Shape.R, s) > floor)
            return false;
        // End points close enough settle it the other way.
        if (s.Ends && Shape.Ends) {
            // Two lines, one beyond the limit on one side of the other's
            // line, have neither (OneSideBeyond).
            if (s.Line && Shape.Line && OneSideBeyond(s.P1, s.P2, Shape.P1, Shape.P2, Limit))
                return false;
            for (const T2DPoint *p : {&Shape.P1, &Shape.P2}) {
                if (s.Line ? DistanceToSegment2D(*p, s.P1, s.P2) <= Limit
                           : std::min(Distance2D(*p, s.P1), Distance2D(*p, s.P2)) <= Limit)
                    return true;
            }
            if (Shape.Line &&
                (DistanceToSegment2D(s.P1, Shape.P1, Shape.P2) <= Limit ||
                 DistanceToSegment2D(s.P2, Shape.P1, Shape.P2) <= Limit))
                return true;
            // Two lines are as far apart as the nearest of those four end
            // distances, all beyond the limit, unless they cross (the
            // crossing test of ElementsDistance, distance 0).
            if (s.Line && Shape.Line) {
                if (OneSideOfLine(s.P1, s.P2, Shape.P1, Shape.P2))
                    return false;
                T2DPoint p;
                return IntersectSegments2D(s.P1, s.P2, Shape.P1, Shape.P2, p) && 0 <= Limit;
            }
        }
        // Beyond the crossing tolerances the distance is the smallest of
        // the distances between the candidate points of the two (see
        // ElementsDistance), or 0 where they cross; the candidates are
        // measured here with the arcs' sweeps taken once.
        if (Limit > RejectFloor && s.Ends && Shape.Ends && (s.Line || s.Span) && (Shape.Line || Shape.Span) &&
            !(s.Line && Shape.Line)) {
            // A clear crossing settles it at once; the candidates are
            // measured only where none is. (No candidate near and no clear
            // crossing: they are apart, as a touch, or a crossing at an end,
            // would have put a candidate within the limit.)
            if (s.Line ? LineArcCross(s, Shape) : Shape.Line ? LineArcCross(Shape, s) : ArcArcCross(s, Shape))
                return true;
            return s.Line ? LineArcWithin(s, Shape, Limit) : Shape.Line ? LineArcWithin(Shape, s, Limit)
                                                                       : ArcArcWithin(s, Shape, Limit);
        }
        return ElementsDistance(*FSrc.Objects(I), Piece) <= Limit;
    }

    // The sweep of an arc as T2DArc's direction tests take it: the end
    // directions turned outward by GeomTinyEps; arcs of almost no sweep or
    // almost a full turn, and degenerate ones, keep the arc's own tests.
    static void MakeSpan(const T2DArc &A, TShape &S)
    {
        const T2DPoint v1 = Sub2D(A.Pos1, A.Center), v2 = Sub2D(A.Pos2, A.Center);
        const double l1 = LengthSqr2D(v1), l2 = LengthSqr2D(v2);
        if (!(l1 > 1e-200 && l1 < 1e200 && l2 > 1e-200 && l2 < 1e200))
            return;
        const double r = std::sqrt(l1);
        const T2DPoint u1 = Scale2D(v1, 1 / r), u2 = Scale2D(v2, 1 / std::sqrt(l2));
        if (!(Dot2D(u1, u2) < 1 - 5e-6))
            return;
        const T2DPoint &a = A.ArcDir ? u1 : u2, &b = A.ArcDir ? u2 : u1;
        constexpr double t = GeomTinyEps;
        S.SpanS = T2DPoint{a.x + t * a.y, a.y - t * a.x};
        S.SpanE = T2DPoint{b.x - t * b.y, b.y + t * b.x};
        S.Minor = Cross2D(S.SpanS, S.SpanE) > 0;
        S.R = r;
        S.Span = true;
    }

    static bool InSpan(const TShape &A, const T2DPoint &V)
    {
        const bool c1 = Cross2D(A.SpanS, V) >= 0, c2 = Cross2D(V, A.SpanE) >= 0;
        return A.Minor ? c1 && c2 : c1 || c2;
    }

    // The distance of P from the arc A (with a span). (This and LineArcCross
    // are kept inline in their callers: out of line they cost more than
    // their work.)
    [[gnu::always_inline]] static double ArcPointDistance(const TShape &A, const T2DPoint &P)
    {
        const T2DPoint v = Sub2D(P, A.C);
        const double lv = LengthSqr2D(v);
        if (lv > 1e-200 && lv < 1e200) {
            if (InSpan(A, v))
                return std::abs(std::sqrt(lv) - A.R);
        } else if (lv <= 1e-200)
            return A.R;   // the centre (of a cap, say) is R from every point
        else
            return A.Elem->DistanceToPoint(P);
        return std::min(Distance2D(P, A.P1), Distance2D(P, A.P2));
    }

    // Whether the arc A (with a span), centred near the end P of the line
    // P..Q, lies wholly behind P (no point of it farther along P..Q than a
    // trifle) and so far from P that the line is beyond Floor of it: each
    // point X of A is then nearer to P than to any other point of the line,
    // at least R - |C - P| from it (the cap of a corner against the lines at
    // that corner). The margin covers the trifle and the rounding of A's
    // ends, and lies far within the tolerance between the offset distance
    // and Floor: where this holds, none of the tests that Near makes after
    // it comes within the limit (the arc's sweep taken a little wider, as
    // its tests take it, still stays behind P).
    static bool ArcBehindEnd(const TShape &A, const T2DPoint &P, const T2DPoint &Q, double Floor)
    {
        const T2DPoint c = Sub2D(A.C, P);
        const double cc = LengthSqr2D(c);
        if (!(4 * cc <= A.R * A.R))
            return false;
        if (!(A.R - std::sqrt(cc) > Floor + 1e-6 * (1 + A.R) + 1e-12 * (std::abs(P.x) + std::abs(P.y))))
            return false;
        const T2DPoint u = Sub2D(Q, P);
        if (!(LengthSqr2D(u) > 0))
            return false;
        // The farthest point of A along u is an end unless the sweep passes
        // u's direction.
        const double slack = 1e-7 * A.R * (std::abs(u.x) + std::abs(u.y));
        return Dot2D(Sub2D(A.P1, P), u) <= slack && Dot2D(Sub2D(A.P2, P), u) <= slack && !InSpan(A, u);
    }

    static bool LineArcWithin(const TShape &L, const TShape &A, double Limit)
    {
        return DistanceToSegment2D(A.P1, L.P1, L.P2) <= Limit || DistanceToSegment2D(A.P2, L.P1, L.P2) <= Limit ||
               ArcPointDistance(A, L.P1) <= Limit || ArcPointDistance(A, L.P2) <= Limit ||
               ArcPointDistance(A, ClosestPointOnSegment2D(A.C, L.P1, L.P2)) <= Limit;
    }

    // Whether the segment L crosses the arc A.
    [[gnu::always_inline]] static bool LineArcCross(const TShape &L, const TShape &A)
    {
        const T2DPoint d = Sub2D(L.P2, L.P1), f = Sub2D(L.P1, A.C);
        const double a = Dot2D(d, d), b = Dot2D(f, d), c = Dot2D(f, f) - A.R * A.R;
        const double disc = b * b - a * c;
        if (!(a > 0) || !(disc > 0))
            return false;
        const double q = std::sqrt(disc);
        for (const double t : {(-b - q) / a, (-b + q) / a})
            if (t >= 0 && t <= 1 && InSpan(A, AddScaled2D(f, d, t)))
                return true;
        return false;
    }

    // Whether the arcs A1 and A2 cross.
    static bool ArcArcCross(const TShape &A1, const TShape &A2)
    {
        const T2DPoint d = Sub2D(A2.C, A1.C);
        const double dd = Dot2D(d, d);
        if (!(dd > 0))
            return false;
        // Along the centre line from A1.C, the foot of the common chord, and
        // half the chord.
        const double a = (dd + A1.R * A1.R - A2.R * A2.R) / (2 * dd);
        const double h2 = A1.R * A1.R / dd - a * a;
        if (!(h2 > 0))
            return false;
        const double h = std::sqrt(h2);
        for (const double k : {h, -h}) {
            const T2DPoint v{a * d.x - k * d.y, a * d.y + k * d.x};   // from A1.C
            if (InSpan(A1, v) && InSpan(A2, Sub2D(v, d)))
                return true;
        }
        return false;
    }

    static bool ArcArcWithin(const TShape &A1, const TShape &A2, double Limit)
    {
        if (ArcPointDistance(A2, A1.P1) <= Limit || ArcPointDistance(A2, A1.P2) <= Limit ||
            ArcPointDistance(A1, A2.P1) <= Limit || ArcPointDistance(A1, A2.P2) <= Limit)
            return true;
        // Interior closest points of arcs on different centres lie on the
        // line through the centres.
        if (IsEqualPoints2D(A1.C, A2.C))
            return false;
        const T2DPoint d = Sub2D(A2.C, A1.C);
        const double l = d.Length();
        if (!(l > 0))
            return false;
        const T2DPoint u = Scale2D(d, 1 / l);
        for (const double k : {1.0, -1.0}) {
            const T2DPoint w = Scale2D(u, k);
            if (InSpan(A1, w) && ArcPointDistance(A2, AddScaled2D(A1.C, w, A1.R)) <= Limit)
                return true;
            if (InSpan(A2, Scale2D(w, -1)) && ArcPointDistance(A1, AddScaled2D(A2.C, w, -A2.R)) <= Limit)
                return true;
        }
        return false;
    }

    // Far above the distance by which crossing tests let elements meet
    // (nearly tangent small circles meet a few hundredths apart).
    static constexpr double RejectFloor = 0.05;

    // A lower bound of the distance between the element S and the circle
    // (C, R): how far the range of S's distances from C stays off R.
    static double RingGap(const T2DPoint &C, double R, const TShape &S)
    {
        double lo = 0, hi = 0;
        if (S.Line) {
            lo = DistanceToSegment2D(C, S.P1, S.P2);
            hi = std::max(Distance2D(C, S.P1), Distance2D(C, S.P2));
        } else if (S.Round) {
            const double d = Distance2D(C, S.C);
            lo = std::max(d - S.R, 0.0);
            hi = d + S.R;
        } else
            return 0;
        if (!(lo <= hi))
            return 0;   // NaN
        if (lo > R)
            return lo - R;
        if (hi < R)
            return R - hi;
        return 0;
    }

    const T2DElemList &FSrc;
    std::vector<TShape> &FInfo;
    std::vector<TScanBox> FOwnScan;
    std::vector<TScanBox> &FScan;
};

// Finds the elements of a source contour that come within reach of a piece,
// through a uniform grid of their boxes, so that testing every piece of an
// offset against the source stays near linear. Only lines, arcs and circles
// take part: other kinds have no offset and no side to keep a distance from.
// Small sources are scanned whole.
class TSourceIndex
{
public:
    // The grid's arrays, kept by the caller from call to call (a source of
    // a hundred elements would otherwise spend a good part of its offset on
    // allocating them).
    struct TScratch
    {
        std::vector<Elements2dDetail::TBoxCells::TBox> Boxes;
        Elements2dDetail::TBoxCells Cells;
        std::vector<uint32_t> Seen;
        std::vector<int> Boxed, Always;   // Build's work lists
    };

    // Distance describes the same source (its shapes tell which elements
    // have an offset, without reading the elements).
    TSourceIndex(const T2DElemList &ASrc, const TSourceDistance &Distance, TScratch *Scratch = nullptr)
        : FSrc(ASrc), FDistance(Distance), FScratch(Scratch)
    {
    }

    // Whether Any looks the elements up in a grid.
    bool Indexed() const noexcept { return FSrc.Count() >= GridThreshold; }

    // Calls Test(i) for the source elements i whose box lies within Reach of
    // Piece's box (for small sources: for all of them), each at most once,
    // until one returns true; the result is whether one did. (Inline, so
    // that Test is tried without a call for each element.)
    template <class F>
    [[gnu::always_inline]] bool Any(const T2DElement &Piece, double Reach, F &&Test)
    {
        return AnyNear(Piece, nullptr, Reach, Test);
    }

    // Any with Piece's box taken from Shape (its description) where it has
    // one: an arc's box is costly to work out again. The two boxes differ by
    // rounding at most, far below the margin by which the grid widens the
    // range, and Test rejects any element whose box lies beyond Reach of
    // Piece's: the same elements pass.
    template <class F>
    [[gnu::always_inline]] bool Any(const T2DElement &Piece, const TSourceDistance::TShape &Shape, double Reach,
                                    F &&Test)
    {
        return AnyNear(Piece, &Shape, Reach, Test);
    }

    using TBox = Elements2dDetail::TBoxCells::TBox;

    // A source element that Any may try, with the box it is tried by grown
    // by the look-up's reach as Any grows it (infinite for those every
    // look-up tries).
    struct TCandidate
    {
        TBox B;
        int I;
    };

    // The elements that Any would try for any piece whose box lies within
    // Min..Max (the caller's pieces' boxes joined), each once, into Dest:
    // InReach then picks from them exactly those Any tries for one such
    // piece, so that pieces near each other share one look-up. False, with
    // Dest unusable, where the source is not indexed or the box is no finite
    // range.
    bool Gather(const T2DPoint &Min, const T2DPoint &Max, double Reach, std::vector<TCandidate> &Dest)
    {
        Dest.clear();
        if (!Indexed())
            return false;
        const uint32_t stamp = Begin();
        uint32_t *const seen = FScratch->Seen.data();
        const TBox *const boxes = FScratch->Boxes.data();
        constexpr double inf = std::numeric_limits<double>::infinity();
        for (int i : FScratch->Cells.Always())
            if (seen[size_t(i)] != stamp) {
                seen[size_t(i)] = stamp;
                Dest.push_back(TCandidate{TBox{-inf, -inf, inf, inf}, i});
            }
        const double grow = Reach + Margin;
        return FScratch->Cells.ForEachIn(Min.x - grow, Min.y - grow, Max.x + grow, Max.y + grow, [&](int i) {
            const TBox &b = boxes[size_t(i)];
            if (Reaches(b, Min, Max, grow) && seen[size_t(i)] != stamp) {
                seen[size_t(i)] = stamp;
                Dest.push_back(TCandidate{TBox{b.x1 - grow, b.y1 - grow, b.x2 + grow, b.y2 + grow}, i});
            }
        });
    }

    // Whether Any tries the candidate C, gathered for Gather's reach, for a
    // piece with the box Min..Max (its box test, the box grown as it grows
    // it).
    static bool InReach(const TCandidate &C, const T2DPoint &Min, const T2DPoint &Max) noexcept
    {
        return !(C.B.x1 > Max.x || Min.x > C.B.x2 || C.B.y1 > Max.y || Min.y > C.B.y2);
    }

private:
    template <class F>
    [[gnu::always_inline]] bool AnyNear(const T2DElement &Piece, const TSourceDistance::TShape *Shape, double Reach,
                                        F &Test)
    {
        const int n = FSrc.Count();
        if (n < GridThreshold) {
            for (int i = 0; i < n; ++i)
                if (FDistance.Offset(i) && Test(i))
                    return true;
            return false;
        }
        const uint32_t stamp = Begin();
        // (The arrays keep their places while Test runs: taken once.)
        uint32_t *const seen = FScratch->Seen.data();
        const TBox *const boxes = FScratch->Boxes.data();
        bool found = false;
        const auto visit = [&](int i) {
            if (found || seen[size_t(i)] == stamp)
                return;
            seen[size_t(i)] = stamp;
            found = Test(i);
        };
        for (int i : FScratch->Cells.Always())
            visit(i);
        if (found)
            return true;
        T2DPoint mn, mx;
        if (Shape && Shape->Boxed) {
            mn = Shape->Min;
            mx = Shape->Max;
        } else
            Piece.Gabarits(mn, mx);
        const double grow = Reach + Margin;
        const bool ranged = FScratch->Cells.ForEachIn(mn.x - grow, mn.y - grow, mx.x + grow, mx.y + grow, [&](int i) {
            if (Reaches(boxes[size_t(i)], mn, mx, grow))
                visit(i);
        });
        if (!ranged) {
            // A piece without a usable box: everything is in reach.
            for (int i = 0; i < n; ++i)
                if (HasOffset(FSrc.Objects(i)))
                    visit(i);
        }
        return found;
    }

    // Builds the grid where it is not built yet; a fresh stamp for a
    // look-up's seen marks.
    uint32_t Begin()
    {
        if (!FBuilt)
            Build();
        if (++FStamp == 0) {
            std::fill(FScratch->Seen.begin(), FScratch->Seen.end(), 0);
            FStamp = 1;
        }
        return FStamp;
    }

    // Whether the box B lies within Grow of Mn..Mx along both axes.
    static bool Reaches(const TBox &B, const T2DPoint &Mn, const T2DPoint &Mx, double Grow) noexcept
    {
        return !(B.x1 - Grow > Mx.x || Mn.x > B.x2 + Grow || B.y1 - Grow > Mx.y || Mn.y > B.y2 + Grow);
    }

    static constexpr int GridThreshold = 64;
    static constexpr int MaxCellsPerBox = 64;
    // Crossings are reported a little outside the elements' boxes.
    static constexpr double Margin = 0.01;

    void Build()
    {
        FBuilt = true;
        if (!FScratch)
            FScratch = &FOwn.emplace();
        const int n = FSrc.Count();
        // (Only boxed elements' boxes are read.)
        FScratch->Boxes.resize(size_t(n));
        FScratch->Seen.assign(size_t(n), 0);
        std::vector<int> &boxed = FScratch->Boxed, &always = FScratch->Always;
        boxed.clear();
        always.clear();
        for (int i = 0; i < n; ++i) {
            if (!FDistance.Offset(i))
                continue;
            // A line's box is its described one (Gabarits takes the same
            // two ends); other kinds are asked.
            const TSourceDistance::TShape &s = FDistance.Shape(i);
            T2DPoint mn = s.Min, mx = s.Max;
            if (!s.Line)
                s.Elem->Gabarits(mn, mx);
            if (!(std::isfinite(mn.x) && std::isfinite(mn.y) && std::isfinite(mx.x) && std::isfinite(mx.y)) ||
                mx.x - mn.x > 1e15 || mx.y - mn.y > 1e15) {
                always.push_back(i);
                continue;
            }
            FScratch->Boxes[size_t(i)] = TBox{mn.x, mn.y, mx.x, mx.y};
            boxed.push_back(i);
        }
        FScratch->Cells.BuildListed(FScratch->Boxes, boxed, always, Margin, MaxCellsPerBox);
    }

    const T2DElemList &FSrc;
    const TSourceDistance &FDistance;
    bool FBuilt = false;
    TScratch *FScratch;
    std::optional<TScratch> FOwn;   // where the caller keeps none
    uint32_t FStamp = 0;
};

} // namespace OffsetDetail
