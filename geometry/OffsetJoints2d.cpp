// Corner joins of sharp-cornered offset runs, and which elements a few
// tolerances long such a run takes as points.
#include "geometry/OffsetDetail2d.h"

#include "geometry/ContourOffset2d.h"
#include "geometry/ElementHelpers2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace OffsetDetail {

namespace {

// The parameter of P along L (0 at Pos1, 1 at Pos2).
double PositionOnLine(const T2DLine &L, const T2DPoint &P)
{
    const T2DPoint d = L.LineDir();
    const double len2 = Dot2D(d, d);
    return len2 > 0 ? Dot2D(Sub2D(P, L.Pos1), d) / len2 : 0;
}

// The corner of two offset pieces (lines or arcs, not both lines) that do
// not cross (TrimAtCrossing found nothing), taken from the crossing of their
// extended curves nearest to V, their source point, where TrimOffsetCorner's
// rules would take a point farther on:
// - a line and an arc: where the crossing nearest to V lies behind the line's
//   start (a first line) or past its end (a second one). Such a line is
//   shorter than what its corner cuts away (a jog at a reflex corner): it
//   turns round and JoinRun drops it. The crossing ahead, which
//   TrimOffsetCorner takes, lies across the arc's offset, and trimming the
//   arc to it cut away a part of the offset that nothing else covers.
// - with Arcs, two arcs whose offsets overlap at the corner (it turns
//   towards the offset side, Left for a positive distance): TrimOffsetCorner
//   has no answer, and the tangents' crossing lies behind both ends, so the
//   bridges along them double back across the offset. JoinCorner asks this
//   where elements between the two were left out; at a vertex they share,
//   such bridges are rounded round it instead.
// False, with nothing changed, in every other case.
bool CornerNearVertex(T2DElement &E1, T2DElement &E2, const T2DPoint &V, bool Left, bool Arcs)
{
    const bool lineFirst = E1.IsLine() && E2.IsArc();
    const bool twoArcs = Arcs && E1.IsArc() && E2.IsArc();
    if (!lineFirst && !twoArcs && !(E1.IsArc() && E2.IsLine()))
        return false;
    T2DPoint p, p1, p2;
    if (twoArcs) {
        T2DPoint t1, t2;
        GetElemTangent(E1, false, t1);
        GetElemTangent(E2, true, t2);
        if (!((Cross2D(t1, t2) > 0) == Left))
            return false;
        const T2DArc &a = static_cast<const T2DArc &>(E1), &b = static_cast<const T2DArc &>(E2);
        const int n = IntersectCircles2D(a.Center, b.Center, a.ArcRadius(), b.ArcRadius(), p1, p2);
        if (n < 1)
            return false;
        p = n == 2 && Distance2D(p2, V) < Distance2D(p1, V) ? p2 : p1;
    } else {
        const T2DLine &l = static_cast<const T2DLine &>(lineFirst ? E1 : E2);
        const T2DArc &a = static_cast<const T2DArc &>(lineFirst ? E2 : E1);
        const T2DPoint d = l.LineDir();
        double t0 = 0, t1 = 0;
        const int n = IntersectLineCircleParams2D(l.Pos1, d, a.Center, a.ArcRadius(), t0, t1);
        if (n < 1)
            return false;
        p = AddScaled2D(l.Pos1, d, t0);
        if (n == 2) {
            const T2DPoint q = AddScaled2D(l.Pos1, d, t1);
            if (Distance2D(q, V) < Distance2D(p, V))
                p = q;
        }
        const double t = PositionOnLine(l, p);
        if (lineFirst ? t > GeomAccuracy : t < 1 - GeomAccuracy)
            return false;
    }
    SetEnd(E1, p);
    SetStart(E2, p);
    return true;
}

// JoinLines for two lines that clearly do not cross.
bool JoinApartLines(T2DLine &L1, T2DLine &L2)
{
    double t = 0;
    if (!IntersectLinesParam2D(L1.Pos1, L1.LineDir(), L2.Pos1, L2.LineDir(), t))
        return false;
    const T2DPoint p = AddScaled2D(L1.Pos1, L1.LineDir(), t);
    SetEnd(L1, p);
    SetStart(L2, p);
    return true;
}

// JoinCorner's own steps for two lines, without the general dispatch: two
// that clearly do not cross (most corners turning away from the offset
// side) take their extensions' crossing as the corner, the others their
// crossing (TrimAtCrossing). False, with nothing changed, where JoinCorner
// has more to do.
bool JoinLines(T2DLine &L1, T2DLine &L2)
{
    return OneSideOfLine(L1.Pos1, L1.Pos2, L2.Pos1, L2.Pos2) ? JoinApartLines(L1, L2) : TrimAtCrossing(L1, L2);
}

} // namespace

// Joins the ends O1 and O2 of two pieces offset from the same source point
// V by an arc around V (clockwise for Cw), or by a straight bridge when they
// are not equally far from V.
void RoundCorner(const T2DPoint &O1, const T2DPoint &O2, const T2DPoint &V, bool Cw, T2DElemList &List)
{
    if (IsEqualPoints2D(O1, O2))
        return;
    const double r1 = Distance2D(O1, V), r2 = Distance2D(O2, V);
    if (std::abs(r1 - r2) < GeomAccuracy && r1 > GeomAccuracy)
        List.AddArc(O1, O2, V, !Cw);
    else
        List.AddLine(O1, O2);
}

// JoinOffsetPieces with a guard for the constructions that can run wild:
// where neither trimming nor extending works, the end tangents are followed
// to their crossing, or bridged straight when they are parallel. At a cusp,
// or where arcs bend away from each other, that crossing lies far off, and
// either path may cut through the material (the validity test would then
// drop it and leave the contour open). When Vertex, the source point both
// pieces were offset from, is known and Fits rejects the path, the corner
// is rounded around Vertex instead, as a round joint would be. Near, the
// source point of the corner (Vertex, or between the ends of the two source
// elements where shorter ones between them were left out), picks the
// crossing of curves that do not meet (see CornerNearVertex).
void JoinCorner(T2DElement &E1, T2DElement &E2, T2DElemList &List, const T2DPoint *Vertex, const T2DPoint *Near,
                bool Cw, const std::function<bool(const T2DLine &)> &Fits)
{
    if (E1.IsCircle() || E2.IsCircle())
        return;
    // Two lines that clearly do not cross need no crossing test (the
    // offsets of most corners turning away from the offset side).
    const bool apart = E1.IsLine() && E2.IsLine() &&
                       OneSideOfLine(static_cast<const T2DLine &>(E1).Pos1, static_cast<const T2DLine &>(E1).Pos2,
                                     static_cast<const T2DLine &>(E2).Pos1, static_cast<const T2DLine &>(E2).Pos2);
    if (IsLineOrArc(E1) && IsLineOrArc(E2) &&
        ((!apart && TrimAtCrossing(E1, E2)) || (Near && CornerNearVertex(E1, E2, *Near, Cw, !Vertex)) ||
         TrimExtended(E1, E2)))
        return;
    T2DPoint o1, o2, t1, t2;
    GetElemEndPoint(E1, false, o1);
    GetElemEndPoint(E2, true, o2);
    GetElemTangent(E1, false, t1);
    GetElemTangent(E2, true, t2);
    double t = 0, s = 0;
    if (IntersectLinesParams2D(o1, t1, o2, t2, t, s)) {
        const T2DPoint x = AddScaled2D(o1, t1, t);
        if (Vertex && !(Fits(T2DLine(o1, x)) && Fits(T2DLine(x, o2)))) {
            RoundCorner(o1, o2, *Vertex, Cw, List);
            return;
        }
        if (E1.IsLine())
            static_cast<T2DLine &>(E1).Pos2 = x;
        else if (!IsEqualPoints2D(o1, x))
            List.AddLine(o1, x);
        if (E2.IsLine())
            static_cast<T2DLine &>(E2).Pos1 = x;
        else if (!IsEqualPoints2D(o2, x))
            List.AddLine(x, o2);
        return;
    }
    if (E2.DistanceToPoint(o1) < GeomAccuracy)
        SetStart(E2, o1);
    else if (Vertex && !Fits(T2DLine(o1, o2)))
        RoundCorner(o1, o2, *Vertex, Cw, List);   // a cusp: the straight bridge crosses the tip
    else if (!IsEqualPoints2D(o1, o2))
        List.AddLine(o1, o2);
}

// Joins consecutive pieces of a sharp-cornered run (each piece of W with its
// source in Info), the last to the first for a closed contour; bridges follow
// the pieces in W, in the order they were made.
//
// A line that the joins of its two ends turn round (its offset is shorter
// than what its corners cut away: an element much shorter than the distance)
// has vanished from the offset. Left in, it makes a spike that no crossing
// cuts off; instead it is taken out and its neighbours are joined to each
// other, which again may make one of them vanish. Where a vanished line's
// corners crossed each other anyway, this gives the same corner the tracer
// would have found. Elsewhere the neighbours' crossing is a mitre of no corner
// of the source: with KeepTurned (a region's offset or a traced closed one,
// whose loops the split, the filter and the trace take from the pieces) a
// line between lines stays instead, its cut ends and its neighbours' at
// those corners put back (see below), unless both its corners cut it back.
namespace {

// The ends of a piece before its corners are joined (see JoinRun).
struct TJoinEnds
{
    T2DPoint S, E;
    double Sweep;   // an arc's that may turn round, else -1
};

// The arrays of JoinRun, kept per thread from call to call: a sharp offset
// of many small contours would otherwise allocate them for each.
struct TJoinStore
{
    std::vector<TJoinEnds> Orig;
    std::vector<uint8_t> Alive;

    void Recycle() noexcept
    {
        if (Orig.capacity() > (size_t(1) << 14))
            *this = TJoinStore{};
    }
};

} // namespace

void JoinRun(T2DElemList &W, const std::vector<TRunSource> &Info, bool Closed, bool KeepTurned)
{
    const int c = W.Count();
    using TEnds = TJoinEnds;
    const TThreadScratch<TJoinStore> lease;
    std::vector<TEnds> &orig = lease.Store.Orig;
    orig.assign(static_cast<size_t>(c), TEnds{});
    for (int i = 0; i < c; ++i) {
        const T2DElement &e = *W.Objects(i);
        if (e.IsLine()) {
            const T2DLine &l = static_cast<const T2DLine &>(e);
            orig[size_t(i)] = TEnds{l.Pos1, l.Pos2, -1};
        } else if (IsLineOrArc(e)) {
            GetElemEndPoint(e, true, orig[size_t(i)].S);
            GetElemEndPoint(e, false, orig[size_t(i)].E);
            // Only an arc offset towards its centre can turn round.
            orig[size_t(i)].Sweep = -1;
            if (e.IsArc()) {
                const T2DArc &a = static_cast<const T2DArc &>(e);
                const T2DElement *src = Info[size_t(i)].Src;
                if (src && src->IsArc() && a.ArcRadius() < static_cast<const T2DArc &>(*src).ArcRadius())
                    orig[size_t(i)].Sweep = a.ArcAngle();
            }
        }
    }
    std::vector<uint8_t> &alive = lease.Store.Alive;
    alive.assign(size_t(c), 1);
    int aliveCount = c;
    T2DElemList bridges;
    std::vector<int> bridgeOf;   // the first piece of the corner a bridge belongs to; -1: dropped

    // The nearest living piece before (Step -1) or after (+1) piece I.
    const auto neighbour = [&](int I, int Step) {
        for (int k = 1; k < c; ++k) {
            int j = I + Step * k;
            if (j < 0 || j >= c) {
                if (!Closed)
                    return -1;
                j = (j + c) % c;
            }
            if (alive[size_t(j)])
                return j;
        }
        return -1;
    };
    const auto join = [&](int A, int B) {
        const TRunSource &sa = Info[size_t(A)], &sb = Info[size_t(B)];
        // Fits: a leg keeps the distance of the two elements of the corner.
        const auto fits = [&](const T2DLine &Leg) {
            for (const TRunSource *r : {&sa, &sb}) {
                const double limit = std::abs(r->Dist) - GeomAccuracy;
                if (limit >= 0 && ElementsDistance(*r->Src, Leg) <= limit)
                    return false;
            }
            return true;
        };
        const bool shared = IsEqualPoints2D(sa.E, sb.S);
        const int before = bridges.Count();
        T2DElement &e1 = *W.Objects(A), &e2 = *W.Objects(B);
        const bool ends = IsLineOrArc(e1) && IsLineOrArc(e2);
        // Elements left out between the two (points at this scale, or
        // dropped as vanished) leave their source ends apart: the corner's
        // source point is then taken between them.
        const T2DPoint near = shared ? sa.E : Middle2D(sa.E, sb.S);
        // A line whose other corner was cut exactly at its far end (a source
        // edge as long as the distance beside a reflex corner) has no length
        // left, and so no direction to extend along: the corner is found on
        // its whole original line, and the other end put back after.
        const auto collapsed = [](const T2DElement &E) {
            return E.IsLine() && IsEqualPoints2D(static_cast<const T2DLine &>(E).Pos1, static_cast<const T2DLine &>(E).Pos2);
        };
        const bool c1 = collapsed(e1) && !IsEqualPoints2D(orig[size_t(A)].S, orig[size_t(A)].E);
        const bool c2 = collapsed(e2) && !IsEqualPoints2D(orig[size_t(B)].S, orig[size_t(B)].E);
        const T2DPoint keep1 = c1 ? static_cast<T2DLine &>(e1).Pos1 : T2DPoint{};
        const T2DPoint keep2 = c2 ? static_cast<T2DLine &>(e2).Pos2 : T2DPoint{};
        if (c1)
            static_cast<T2DLine &>(e1).Pos1 = orig[size_t(A)].S;
        if (c2)
            static_cast<T2DLine &>(e2).Pos2 = orig[size_t(B)].E;
        if (!(e1.IsLine() && e2.IsLine() && JoinLines(static_cast<T2DLine &>(e1), static_cast<T2DLine &>(e2))))
            JoinCorner(e1, e2, bridges, shared ? &sa.E : nullptr, ends ? &near : nullptr, sa.Dist > 0, fits);
        if (c1)
            static_cast<T2DLine &>(e1).Pos1 = keep1;
        if (c2)
            static_cast<T2DLine &>(e2).Pos2 = keep2;
        for (int k = before; k < bridges.Count(); ++k)
            bridgeOf.push_back(A);
    };
    for (int i = 0; i + 1 < c; ++i)
        join(i, i + 1);
    if (Closed && c > 1)
        join(c - 1, 0);

    // An arc offset towards its centre turned round (its radius nearly
    // vanished) shows as ends moved past each other: its sweep, followed
    // from the original ends by the least turn each end moved, is negative
    // (the arc itself then runs almost all round the other way).
    const auto turned = [&](int K) {
        const T2DElement &e = *W.Objects(K);
        if (e.IsArc()) {
            const T2DArc &a = static_cast<const T2DArc &>(e);
            const double sign = a.ArcDir ? 1 : -1;
            const auto moved = [&](const T2DPoint &From, const T2DPoint &To) {
                const T2DPoint u = Sub2D(From, a.Center), v = Sub2D(To, a.Center);
                return sign * std::atan2(Cross2D(u, v), Dot2D(u, v));
            };
            const TEnds &o = orig[size_t(K)];
            // Ends that passed each other by less than the tolerance in
            // direction read as an arc of almost no sweep (ArcAngle), not
            // as one running all round, though they lie apart: such an arc
            // has turned round as well.
            return o.Sweep >= 0 && o.Sweep - moved(o.S, a.Pos1) + moved(o.E, a.Pos2) < 0 &&
                   (a.ArcAngle() > o.Sweep || !IsEqualPoints2D(a.Pos1, a.Pos2));
        }
        if (!e.IsLine())
            return false;
        const T2DLine &l = static_cast<const T2DLine &>(e);
        return Dot2D(Sub2D(l.Pos2, l.Pos1), Sub2D(orig[size_t(K)].E, orig[size_t(K)].S)) < 0;
    };
    // Whether both joins of line K moved its ends inwards.
    const auto cutBackBoth = [&](int K) {
        const T2DLine &l = static_cast<const T2DLine &>(*W.Objects(K));
        const TEnds &o = orig[size_t(K)];
        const T2DPoint dir = Sub2D(o.E, o.S);
        return Dot2D(Sub2D(l.Pos1, o.S), dir) > 0 && Dot2D(Sub2D(l.Pos2, o.E), dir) < 0;
    };
    std::vector<int> work;
    for (int k = 0; k < c; ++k)
        if (turned(k))
            work.push_back(k);
    while (!work.empty()) {
        const int k = work.back();
        work.pop_back();
        if (!alive[size_t(k)] || !turned(k))
            continue;
        const int p = neighbour(k, -1), n = neighbour(k, 1);
        // A contour keeps at least three sides, or two of which one is an
        // arc (two lines enclose nothing); circles are never joined.
        if (p < 0 || n < 0 || p == n || W.Objects(p)->IsCircle() || W.Objects(n)->IsCircle())
            continue;
        if (aliveCount <= (W.Objects(p)->IsLine() && W.Objects(n)->IsLine() ? 3 : 2))
            continue;
        // (Where both corners cut it back they turn towards the offset side,
        // and the neighbours' crossing is the corner of the offset itself.)
        if (KeepTurned && W.Objects(k)->IsLine() && W.Objects(p)->IsLine() && W.Objects(n)->IsLine() &&
            !cutBackBoth(k)) {
            // The sharp offset is the union of the band beside every edge
            // and the mitre of every corner turning away from the offset
            // side, so its boundary lies on the bands' outer sides and the
            // mitres' legs. The piece stays as its band's side: the ends its
            // corners cut back are put back, with the neighbours' ends at
            // those corners (and the bridges there dropped); ends moved out
            // along a mitre's legs stay. The split cuts the pieces where
            // they cross, and the distance filter and the mitre kites drop
            // what lies inside the union.
            T2DLine &l = static_cast<T2DLine &>(*W.Objects(k));
            const TEnds &o = orig[size_t(k)];
            const T2DPoint dir = Sub2D(o.E, o.S);
            const auto reopen = [&](int M, bool AtEnd) {
                T2DLine &m = static_cast<T2DLine &>(*W.Objects(M));
                const TEnds &om = orig[size_t(M)];
                const T2DPoint dm = Sub2D(om.E, om.S);
                if (AtEnd ? Dot2D(Sub2D(m.Pos2, om.E), dm) < 0 : Dot2D(Sub2D(m.Pos1, om.S), dm) > 0) {
                    if (AtEnd)
                        m.Pos2 = om.E;
                    else
                        m.Pos1 = om.S;
                }
            };
            const bool cutStart = Dot2D(Sub2D(l.Pos1, o.S), dir) > 0, cutEnd = Dot2D(Sub2D(l.Pos2, o.E), dir) < 0;
            if (cutStart) {
                l.Pos1 = o.S;
                reopen(p, true);
                for (int &b : bridgeOf)
                    if (b == p)
                        b = -1;
            }
            if (cutEnd) {
                l.Pos2 = o.E;
                reopen(n, false);
                for (int &b : bridgeOf)
                    if (b == k)
                        b = -1;
            }
            continue;
        }
        alive[size_t(k)] = 0;
        --aliveCount;
        for (int &b : bridgeOf)
            if (b == p || b == k)
                b = -1;
        SetEnd(*W.Objects(p), orig[size_t(p)].E);
        SetStart(*W.Objects(n), orig[size_t(n)].S);
        join(p, n);
        work.push_back(p);
        work.push_back(n);
    }

    if (aliveCount < c)
        KeepPieces(W, alive);
    if (bridges.Count() > 0) {
        std::vector<uint8_t> keep(bridgeOf.size());
        for (size_t m = 0; m < bridgeOf.size(); ++m)
            keep[m] = bridgeOf[m] >= 0;
        KeepPieces(bridges, keep);
        MoveAll(bridges, W);
    }
}

// Sharp joints: whether element I of a closed contour (the caller's to
// know), a few tolerances long, is left out as a point like the elements
// shorter than the tolerance. Its direction is hardly better than noise:
// the corners of its offset with its neighbours' run far along their
// tangents (a spike that nothing cuts off), while its neighbours' offsets,
// joined directly, keep its distance within the tolerance as long as
// neither of its ends stands out towards the offset from the other
// neighbour's tangent by as much. Loose drops that condition: a corner may
// then move by up to the element's length, but the piece filter still keeps
// every piece its distance from the source; it is the last resort for a
// contour that does not close otherwise.
namespace {

// E.ObjLength () < Below, a line's length measured only near Below.
bool ShorterThan(const T2DElement &E, double Below)
{
    if (E.IsLine()) {
        const T2DLine &l = static_cast<const T2DLine &>(E);
        const double dx = l.Pos1.x - l.Pos2.x, dy = l.Pos1.y - l.Pos2.y;
        const double square = dx * dx + dy * dy;
        if (square < 0.99 * Below * Below)
            return true;
        if (square > 1.01 * Below * Below)
            return false;
    }
    return E.ObjLength() < Below;
}

} // namespace

bool ShortSharpPoint(const T2DElemList &Src, const std::vector<double> &Dists, int I, bool Loose)
{
    constexpr double Below = ShortSharpLength;
    const int n = Src.Count();
    const T2DElement *e = Src.Objects(I);
    if (n < 4 || !e || !IsLineOrArc(*e) || !ShorterThan(*e, Below))
        return false;
    const int ip = (I + n - 1) % n, in = (I + 1) % n;
    const T2DElement *p = Src.Objects(ip), *q = Src.Objects(in);
    if (!p || !q || !IsLineOrArc(*p) || !IsLineOrArc(*q) || !(p->ObjLength() >= Below) ||
        !(q->ObjLength() >= Below))
        return false;
    if (Loose)
        return true;
    T2DPoint a, b, tp, tq;
    GetElemEndPoint(*e, true, a);
    GetElemEndPoint(*e, false, b);
    GetElemTangent(*p, false, tp);
    GetElemTangent(*q, true, tq);
    const double lp = tp.Length(), lq = tq.Length();
    if (!(lp > 0) || !(lq > 0))
        return false;
    // How far each end stands out to the offset side (left for a positive
    // distance) of the tangent through the other end.
    const double outB = Cross2D(tp, Sub2D(b, a)) / lp * (Dists[size_t(ip)] < 0 ? -1 : 1);
    const double outA = Cross2D(tq, Sub2D(a, b)) / lq * (Dists[size_t(in)] < 0 ? -1 : 1);
    constexpr double Allowed = 0.9 * GeomAccuracy;
    return outA < Allowed && outB < Allowed;
}

} // namespace OffsetDetail
