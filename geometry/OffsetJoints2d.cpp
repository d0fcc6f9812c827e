// Corner joins of sharp-cornered offset runs and the repairs of junctions
// that the crossing tests leave open.
#include "geometry/OffsetDetail2d.h"

#include "geometry/ContourOffset2d.h"
#include "geometry/ElementHelpers2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/GeomAlgorithm2d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace OffsetDetail {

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
// is rounded around Vertex instead, as a round joint would be.
void JoinCorner(T2DElement &E1, T2DElement &E2, T2DElemList &List, const T2DPoint *Vertex, bool Cw,
                const std::function<bool(const T2DLine &)> &Fits)
{
    if (E1.IsCircle() || E2.IsCircle() || TrimOffsetCorner(E1, E2))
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
// would have found.
void JoinRun(T2DElemList &W, const std::vector<TRunSource> &Info, bool Closed)
{
    const int c = W.Count();
    struct TEnds
    {
        T2DPoint S, E;
        double Sweep;   // an arc's that may turn round, else -1
    };
    std::vector<TEnds> orig(static_cast<size_t>(c));
    for (int i = 0; i < c; ++i) {
        const T2DElement &e = *W.Objects(i);
        if (IsLineOrArc(e)) {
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
    std::vector<uint8_t> alive(size_t(c), 1);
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
        JoinCorner(*W.Objects(A), *W.Objects(B), bridges, shared ? &sa.E : nullptr, sa.Dist > 0, fits);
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
            return o.Sweep >= 0 && o.Sweep - moved(o.S, a.Pos1) + moved(o.E, a.Pos2) < 0 && a.ArcAngle() > o.Sweep;
        }
        if (!e.IsLine())
            return false;
        const T2DLine &l = static_cast<const T2DLine &>(e);
        return Dot2D(Sub2D(l.Pos2, l.Pos1), Sub2D(orig[size_t(K)].E, orig[size_t(K)].S)) < 0;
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
        // A contour keeps at least three sides; circles are never joined.
        if (p < 0 || n < 0 || p == n || aliveCount <= 3 || W.Objects(p)->IsCircle() || W.Objects(n)->IsCircle())
            continue;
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

namespace {

// The crossings of the curves that carry two pieces (a line's infinite line,
// an arc's circle), computed without the tolerances by which the crossing
// tests let nearly tangent curves touch: the number found (0..2) in X.
int CurveCrossings(const T2DElement &A, const T2DElement &B, T2DPoint X[2])
{
    if (A.IsLine() && B.IsLine()) {
        // (Not IntersectLinesParam2D: it takes lines within a small angle
        // as parallel, and those are the very ones met here.)
        const T2DLine &a = static_cast<const T2DLine &>(A), &b = static_cast<const T2DLine &>(B);
        const T2DPoint da = a.LineDir(), db = b.LineDir();
        const double c = Cross2D(da, db);
        if (!(std::abs(c) > 1e-12 * Length2D(da) * Length2D(db)))
            return 0;
        X[0] = AddScaled2D(a.Pos1, da, Cross2D(Sub2D(b.Pos1, a.Pos1), db) / c);
        return 1;
    }
    if (A.IsLine() != B.IsLine()) {
        const T2DLine &l = static_cast<const T2DLine &>(A.IsLine() ? A : B);
        const T2DArc &c = static_cast<const T2DArc &>(A.IsLine() ? B : A);
        const T2DPoint d = l.LineDir();
        const double len = d.Length();
        if (!(len > 0))
            return 0;
        const T2DPoint u = Scale2D(d, 1 / len), w = Sub2D(l.Pos1, c.Center);
        const double r = c.ArcRadius(), m = Dot2D(u, w);
        const double disc = m * m - (Dot2D(w, w) - r * r);
        if (!(disc >= 0))
            return 0;
        const double q = std::sqrt(disc);
        X[0] = AddScaled2D(l.Pos1, u, -m - q);
        X[1] = AddScaled2D(l.Pos1, u, -m + q);
        return 2;
    }
    const T2DArc &a = static_cast<const T2DArc &>(A), &b = static_cast<const T2DArc &>(B);
    const T2DPoint d = Sub2D(b.Center, a.Center);
    const double dd = Dot2D(d, d);
    if (!(dd > 0))
        return 0;
    const double ra = a.ArcRadius(), rb = b.ArcRadius();
    const double f = (dd + ra * ra - rb * rb) / (2 * dd);
    const double h2 = ra * ra / dd - f * f;
    if (!(h2 >= 0))
        return 0;
    const double h = std::sqrt(h2);
    X[0] = T2DPoint{a.Center.x + f * d.x - h * d.y, a.Center.y + f * d.y + h * d.x};
    X[1] = T2DPoint{a.Center.x + f * d.x + h * d.y, a.Center.y + f * d.y - h * d.x};
    return 2;
}

// Whether the crossing tests find the crossing X of the pieces A and B
// themselves, away from A's end AE and B's start BS: the split cuts them
// there.
bool SplitCutsAt(const T2DElement &A, const T2DElement &B, const T2DPoint &X, const T2DPoint &AE, const T2DPoint &BS)
{
    if (IsEqualPoints2D(X, AE) || IsEqualPoints2D(X, BS))
        return false;
    T2DPoint p[2];
    const int k = A.Intersect(B, p[0], p[1]);
    for (int m = 0; m < k && m < 2; ++m)
        if (Distance2D(p[m], X) < 1e-7)
            return true;
    return false;
}

// Whether the junction of consecutive offset pieces A (ending at AE) and B
// (starting at BS, Gap away) is an inner corner, where the two overlap (A's
// end lies ahead of B's start), that the crossing tests may well miss: the
// pieces nearly parallel, below twice the angle the tests take as parallel,
// or their crossing within a few tolerances of their ends.
bool FlatInnerCorner(const T2DElement &A, const T2DElement &B, const T2DPoint &AE, const T2DPoint &BS, double Gap)
{
    T2DPoint ta, tb;
    GetElemTangent(A, false, ta);
    GetElemTangent(B, true, tb);
    if (!(Dot2D(Sub2D(AE, BS), ta) > 0) || !(Dot2D(ta, tb) > 0))
        return false;
    if (Gap < 4 * GeomAccuracy)
        return true;
    return std::abs(Cross2D(ta, tb)) <= 2 * GeomAccuracy * Length2D(ta) * Length2D(tb);
}

// The farthest apart that the ends of two glancing offset pieces are taken
// to be (see TrimGlancingCorners).
constexpr double GlancingMaxGap = 1.0;

// Cuts the consecutive offset pieces A (ending at AE) and B (starting at BS,
// more than the tolerance but less than GlancingMaxGap away) back to where
// they really cross, where the split would not cut them (see
// TrimGlancingCorners).
void TrimGlancingPair(T2DElement &A, T2DElement &B, const T2DPoint &AE, const T2DPoint &BS)
{
    T2DPoint x[2];
    const int n = CurveCrossings(A, B, x);
    const T2DPoint mid = Middle2D(AE, BS);
    int best = -1;
    for (int m = 0; m < n; ++m) {
        if (!(Distance2D(x[m], mid) < GlancingMaxGap) || A.DistanceToPoint(x[m]) > 1e-7 ||
            B.DistanceToPoint(x[m]) > 1e-7)
            continue;
        if (best < 0 || Distance2D(x[m], mid) < Distance2D(x[best], mid))
            best = m;
    }
    if (best < 0 || SplitCutsAt(A, B, x[best], AE, BS))
        return;
    T2DPoint as, be;
    GetElemEndPoint(A, true, as);
    GetElemEndPoint(B, false, be);
    // Never cut a piece down to nothing.
    if (Distance2D(as, x[best]) > GeomAccuracy && Distance2D(be, x[best]) > GeomAccuracy) {
        SetEnd(A, x[best]);
        SetStart(B, x[best]);
    }
}

} // namespace

// Consecutive offset pieces of a nearly smooth inner corner overlap by
// little and cross at a glancing angle, close to their ends: the crossing
// tests take such curves as touching somewhere else, or the crossing as one
// of the ends, and the split leaves both whole, their ends apart by more
// than the tolerance and nothing between them on the offset. Each such
// pair is cut back here to where the two really cross. Pieces shorter than
// SkipBelow between them (the offsets of tiny elements, inside the corner)
// are passed over.
void TrimGlancingCorners(T2DElemList &W, bool Closed)
{
    constexpr double SkipBelow = 0.01;
    std::vector<int> genuine;
    for (int i = 0; i < W.Count(); ++i) {
        const T2DElement *e = W.Objects(i);
        if (e && e->Data == e && IsLineOrArc(*e))
            genuine.push_back(i);
    }
    const int g = int(genuine.size());
    if (g < 2)
        return;
    for (int k = 0; k < g; ++k) {
        if (!Closed && k + 1 >= g)
            break;
        T2DElement &a = *W.Objects(genuine[size_t(k)]);
        for (int step = 1; step <= 2 && step < g; ++step) {
            if (!Closed && k + step >= g)
                break;
            T2DElement &b = *W.Objects(genuine[size_t((k + step) % g)]);
            if (&b == &a)
                break;
            T2DPoint ae, bs;
            GetElemEndPoint(a, false, ae);
            GetElemEndPoint(b, true, bs);
            const double gap = Distance2D(ae, bs);
            if (gap > GeomAccuracy && gap < GlancingMaxGap) {
                TrimGlancingPair(a, b, ae, bs);
                break;
            }
            // Only a piece of a tiny element may lie between. (An arc is
            // no shorter than its chord: the length is measured only for
            // the few that are short.)
            T2DPoint be;
            GetElemEndPoint(b, false, be);
            if (Distance2D(bs, be) >= SkipBelow || b.ObjLength() >= SkipBelow)
                break;
        }
    }
}

// TrimGlancingCorners for the first run of an offset with round joints:
// only directly consecutive offset pieces, and only the pairs that
// FlatInnerCorner picks out before any crossing is computed. A curve drawn
// by many short chords has such a corner at every vertex; trimming them
// here spares the whole offset a second run, at the cost of a pass over
// the pieces' ends for every other contour.
void TrimFlatInnerCorners(T2DElemList &W, bool Closed)
{
    T2DElement *first = nullptr, *prev = nullptr;
    const auto pair = [&](T2DElement &A, T2DElement &B) {
        const T2DPoint ae = Elements2dDetail::EndOf(&A), bs = Elements2dDetail::StartOf(&B);
        const double gap2 = LengthSqr2D(Sub2D(ae, bs));
        if (!(gap2 > GeomAccuracy * GeomAccuracy && gap2 < GlancingMaxGap * GlancingMaxGap))
            return;
        const double gap = std::sqrt(gap2);
        if (FlatInnerCorner(A, B, ae, bs, gap))
            TrimGlancingPair(A, B, ae, bs);
    };
    for (T2DElement *e : W) {
        if (!e || e->Data != e || !IsLineOrArc(*e))
            continue;
        if (prev)
            pair(*prev, *e);
        else
            first = e;
        prev = e;
    }
    if (Closed && first && prev != first)
        pair(*prev, *first);
}

// Mends the junctions that the crossing tests left open. First, an end of a
// kept piece that no other kept piece meets is joined to the start of
// another such piece within twice the tolerance: two offsets that cross
// at a very flat angle cross within the tolerance of both their ends, so
// that neither is cut there, and their ends may lie up to twice the
// tolerance apart (the end is moved onto the start). Then an end left
// alone that lies within the tolerance of another piece (kept or not)
// away from that one's ends: a piece passing a nearly tangent one (a cap
// of a centre that nearly coincides with the centre of the piece's own
// cap) without a crossing found. The other piece is cut there, and its
// parts kept as Valid says. Pieces are added at the end of P; Keep follows.
void MendJunctions(T2DElemList &P, std::vector<uint8_t> &Keep, const std::function<bool(const T2DElement &)> &Valid)
{
    const int n0 = P.Count();
    const auto ends = [](const T2DElement &E, T2DPoint &A, T2DPoint &B) {
        if (!IsLineOrArc(E))
            return false;
        GetElemEndPoint(E, true, A);
        GetElemEndPoint(E, false, B);
        return true;
    };
    // The ends of the kept pieces by x, to find an end's partners by a
    // binary search: the point and the piece's index times two, plus one
    // for its end.
    std::vector<std::pair<T2DPoint, int>> kept;
    for (int i = 0; i < n0; ++i) {
        const T2DElement *e = P.Objects(i);
        T2DPoint a, b;
        if (Keep[size_t(i)] && e && ends(*e, a, b)) {
            kept.emplace_back(a, 2 * i);
            kept.emplace_back(b, 2 * i + 1);
        }
    }
    std::sort(kept.begin(), kept.end(), [](const auto &u, const auto &v) { return u.first.x < v.first.x; });
    const auto from = [&](double x) {
        return std::lower_bound(kept.begin(), kept.end(), x, [](const auto &u, double v) { return u.first.x < v; });
    };
    std::vector<uint8_t> alone(kept.size(), 0);
    for (size_t k = 0; k < kept.size(); ++k) {
        const auto &[x, i] = kept[k];
        bool met = false;
        for (auto it = from(x.x - GeomAccuracy); it != kept.end() && it->first.x < x.x + GeomAccuracy && !met; ++it)
            met = it->second / 2 != i / 2 && IsEqualPoints2D(x, it->first);
        alone[k] = met ? 0 : 1;
    }
    for (size_t k = 0; k < kept.size(); ++k) {
        if (!alone[k])
            continue;
        const auto &[x, i] = kept[k];
        if (i % 2 == 1) {
            // A lone end: the nearest lone start of another piece within
            // twice the tolerance in each coordinate.
            constexpr double reach = 2 * GeomAccuracy;
            size_t best = kept.size();
            double bestDist = GeomInfinity;
            for (auto it = from(x.x - reach); it != kept.end() && it->first.x <= x.x + reach; ++it) {
                const size_t m = size_t(it - kept.begin());
                if (!alone[m] || it->second % 2 != 0 || it->second / 2 == i / 2 || std::abs(it->first.y - x.y) > reach)
                    continue;
                const double d = Distance2D(x, it->first);
                if (d < bestDist) {
                    bestDist = d;
                    best = m;
                }
            }
            if (best < kept.size()) {
                SetEnd(*P.Objects(i / 2), kept[best].first);
                alone[k] = 0;
                alone[best] = 0;
            }
        }
    }
    std::vector<T2DPoint> lonely;
    for (size_t k = 0; k < kept.size(); ++k)
        if (alone[k])
            lonely.push_back(kept[k].first);
    // Every open end costs a pass over the pieces: a contour with many is
    // beyond mending.
    if (lonely.size() > 16)
        return;
    for (const T2DPoint &x : lonely) {
        for (int k = 0; k < P.Count(); ++k) {
            T2DElement *f = P.Objects(k);
            T2DPoint fa, fb;
            if (!f || !ends(*f, fa, fb) || IsEqualPoints2D(x, fa) || IsEqualPoints2D(x, fb))
                continue;
            const T2DPoint y = f->ClosestPoint(x);
            if (!(Distance2D(x, y) < GeomAccuracy) || IsEqualPoints2D(y, fa) || IsEqualPoints2D(y, fb))
                continue;
            std::unique_ptr<T2DElement> rest = f->MakeCopy();
            rest->Data = f->Data;
            SetEnd(*f, y);
            SetStart(*rest, y);
            P.Add(std::move(rest));
            Keep[size_t(k)] = Valid(*f);
            Keep.push_back(Valid(*P.Last()));
            break;
        }
    }
}

// Drops the short dead ends that branch off where kept pieces meet: the
// slivers of nearly parallel offsets beyond the point where they cross,
// kept because they come nearer to the source by far less than the
// tolerance, lead the tracer astray at such a junction. From a piece that
// nothing continues (or nothing leads into), the chain back (or on) is
// followed for a few pieces while it is a plain chain; where it reaches a
// point that another piece leaves (or enters) as well, the chain is a
// branch and goes. A chain that runs on without such a point is left: it
// is part of the contour, broken elsewhere. Piece Keep0 stays.
void DropDeadEnds(const T2DElemList &P, std::vector<uint8_t> &Keep, int Keep0)
{
    constexpr size_t MaxBranch = 8;
    const int n = P.Count();
    struct TEnd
    {
        T2DPoint P;
        int Piece;
    };
    std::vector<TEnd> starts, ends;
    std::vector<T2DPoint> s(static_cast<size_t>(n)), f(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const T2DElement *e = P.Objects(i);
        if (!Keep[size_t(i)] || !e || !IsLineOrArc(*e))
            continue;
        GetElemEndPoint(*e, true, s[size_t(i)]);
        GetElemEndPoint(*e, false, f[size_t(i)]);
        starts.push_back({s[size_t(i)], i});
        ends.push_back({f[size_t(i)], i});
    }
    const auto byX = [](const TEnd &u, const TEnd &v) { return u.P.x < v.P.x; };
    std::sort(starts.begin(), starts.end(), byX);
    std::sort(ends.begin(), ends.end(), byX);
    // The kept pieces other than Not among In whose point meets Q.
    std::vector<int> found;
    const auto at = [&](const std::vector<TEnd> &In, const T2DPoint &Q, int Not) -> const std::vector<int> & {
        found.clear();
        auto it = std::lower_bound(In.begin(), In.end(), Q.x - GeomAccuracy,
                                   [](const TEnd &u, double v) { return u.P.x < v; });
        for (; it != In.end() && it->P.x <= Q.x + GeomAccuracy; ++it)
            if (it->Piece != Not && Keep[size_t(it->Piece)] && IsEqualPoints2D(Q, it->P))
                found.push_back(it->Piece);
        return found;
    };
    std::vector<int> chain;
    for (const TEnd &e : starts) {
        const int p = e.Piece;
        if (!Keep[size_t(p)] || p == Keep0)
            continue;
        for (const bool back : {true, false}) {
            // Back: nothing continues p, so follow what leads into it.
            if (!at(back ? starts : ends, back ? f[size_t(p)] : s[size_t(p)], p).empty())
                continue;
            chain.assign(1, p);
            bool branch = false;
            for (int cur = p; chain.size() <= MaxBranch;) {
                const T2DPoint &q = back ? s[size_t(cur)] : f[size_t(cur)];
                if (!at(back ? starts : ends, q, cur).empty()) {
                    branch = true;   // another piece leaves (enters) there
                    break;
                }
                const std::vector<int> &on = at(back ? ends : starts, q, cur);
                if (on.size() != 1 || on[0] == Keep0 || std::find(chain.begin(), chain.end(), on[0]) != chain.end())
                    break;
                cur = on[0];
                chain.push_back(cur);
            }
            if (branch && chain.size() <= MaxBranch) {
                for (const int k : chain)
                    Keep[size_t(k)] = 0;
                break;
            }
        }
    }
}

// Whether consecutive pieces of a traced contour (the last and the first
// included) fail to meet within the tolerance in each coordinate, the rule
// by which the tracer and the contour tests take points as equal. (Measured
// straight, the ends of a curve drawn by chords a little longer than the
// tolerance, offset outwards with round joints, lie apart by more than it
// where their joint arcs are too short to be cut out: the contour made
// again comes out the same.)
bool HasGap(const T2DElemList &L)
{
    const int n = L.Count();
    if (n < 1)
        return false;   // (a lone line or arc is a gap unless its ends meet)
    for (int i = 0; i < n; ++i) {
        const T2DElement *e = L.Objects(i), *f = L.Objects((i + 1) % n);
        if (!e || !f || !IsLineOrArc(*e) || !IsLineOrArc(*f))
            return false;
        T2DPoint a, b;
        GetElemEndPoint(*e, false, a);
        GetElemEndPoint(*f, true, b);
        if (!IsEqualPoints2D(a, b))
            return true;
    }
    return false;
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
bool ShortSharpPoint(const T2DElemList &Src, const std::vector<double> &Dists, int I, bool Loose)
{
    constexpr double Below = 5 * GeomAccuracy;
    const int n = Src.Count();
    const T2DElement *e = Src.Objects(I);
    if (n < 4 || !e || !IsLineOrArc(*e) || !(e->ObjLength() < Below))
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
