// Most closed outlines are offset without any piece crossing another: a
// convex polygon, or a non-convex one with no channel or tooth narrower than
// twice the distance. There the cut, the touching-end cuts and the tracer
// would hand back the joined pieces as they are; this file tells such runs
// apart cheaply, on flat copies of the lines, so that those steps are left
// out. Every test that could let the general path change anything either is
// the general path's own test (the crossing of neighbours, the keep
// decision, the start) or declines with a margin well above the tolerance
// (pieces that come near each other elsewhere), so a loop taken here is the
// general path's result bit for bit.
#include "geometry/OffsetSimple2d.h"

#include "geometry/OffsetDetail2d.h"

#include "geometry/GeomAlgorithm2d.h"
#include "geometry/GeomConsts.h"
#include "geometry/Geometry2D.h"
#include "geometry/SpatialIndex2d.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace OffsetDetail {

namespace {

// Runs up to this long test their pairs all against all, longer ones by a
// sweep along x.
constexpr int ScanPieces = 32;

// Pieces that come this near each other away from their shared vertex may
// be cut, or their ends joined, by the general path (whose tests reach the
// tolerance, a little more with rounding): such a run is left to it.
constexpr double Gap = 4 * GeomAccuracy;

// Beyond this the rounding of the crossing tests could reach the margin.
constexpr double Far = 1e7;

struct TSeg
{
    T2DPoint A, B;
    double x1, y1, x2, y2;   // the box
};

bool SameBits(const T2DPoint &P, const T2DPoint &Q) noexcept
{
    return std::memcmp(&P.x, &Q.x, sizeof P.x) == 0 && std::memcmp(&P.y, &Q.y, sizeof P.y) == 0;
}

// Whether the cut of lines would cut S at its crossing with O (see
// CollectCuts: a crossing at one of S's own ends cuts nothing).
bool CutsAt(const TSeg &S, const TSeg &O) noexcept
{
    T2DPoint p;
    if (!IntersectSegments2D(S.A, S.B, O.A, O.B, p))
        return false;
    return !IsEqualPoints2D(p, S.A) && !IsEqualPoints2D(p, S.B);
}

// Whether the cut would cut either of two neighbours S and T (S ending
// exactly where T starts, at V) at their crossing. Where they meet at an
// angle whose sine is 0.01 or more it cannot: IntersectSegments2D finds
// their crossing by unit directions u, v as S.A + u t, t = (V - S.A) x v /
// (u x v), and rounding moves t off |V - S.A| by a few ulps of that length
// over the sine, under 1e-5 for coordinates below Far (and as little from
// T's side, where t is near 0), so the crossing lies within the tolerance of
// V, an end of both. Flatter corners take the test.
bool NeighboursCut(const TSeg &S, const TSeg &T) noexcept
{
    const T2DPoint s = Sub2D(S.B, S.A), t = Sub2D(T.B, T.A);
    const double c = Cross2D(s, t);
    if (c * c >= 1e-4 * Dot2D(s, s) * Dot2D(t, t))
        return false;
    return CutsAt(S, T) || CutsAt(T, S);
}

// The square of the distance from P to the line S (of some length).
double PointSegmentDistance2(const T2DPoint &P, const TSeg &S) noexcept
{
    const T2DPoint d = Sub2D(S.B, S.A), w = Sub2D(P, S.A);
    const double t = std::clamp(Dot2D(w, d) / Dot2D(d, d), 0.0, 1.0);
    return LengthSqr2D(Sub2D(P, AddScaled2D(S.A, d, t)));
}

bool FarFrom(const T2DPoint &P, const TSeg &S) noexcept
{
    return PointSegmentDistance2(P, S) >= Gap * Gap;
}

// The square of the distance between the lines S and T.
double SegmentsDistance2(const TSeg &S, const TSeg &T) noexcept
{
    const T2DPoint s = Sub2D(S.B, S.A), t = Sub2D(T.B, T.A);
    const double o1 = Cross2D(s, Sub2D(T.A, S.A)), o2 = Cross2D(s, Sub2D(T.B, S.A));
    const double o3 = Cross2D(t, Sub2D(S.A, T.A)), o4 = Cross2D(t, Sub2D(S.B, T.A));
    if (!(o1 * o2 > 0) && !(o3 * o4 > 0))
        return 0;
    return std::min(std::min(PointSegmentDistance2(S.A, T), PointSegmentDistance2(S.B, T)),
                    std::min(PointSegmentDistance2(T.A, S), PointSegmentDistance2(T.B, S)));
}

// Whether two lines of no common end lie at least Gap apart: the nearest
// points of two segments that do not cross include an end of one.
bool ApartBy(const TSeg &S, const TSeg &T) noexcept
{
    if (S.x1 > T.x2 + Gap || T.x1 > S.x2 + Gap || S.y1 > T.y2 + Gap || T.y1 > S.y2 + Gap)
        return true;
    const T2DPoint s = Sub2D(S.B, S.A), t = Sub2D(T.B, T.A);
    const double o1 = Cross2D(s, Sub2D(T.A, S.A)), o2 = Cross2D(s, Sub2D(T.B, S.A));
    const double o3 = Cross2D(t, Sub2D(S.A, T.A)), o4 = Cross2D(t, Sub2D(S.B, T.A));
    if (!(o1 * o2 > 0) && !(o3 * o4 > 0))
        return false;
    return FarFrom(S.A, T) && FarFrom(S.B, T) && FarFrom(T.A, S) && FarFrom(T.B, S);
}

// A corner of a round run as the tracer leaves it: its vertices, where the
// offset before it ends and the one after it starts, and its arc's centre.
struct TCorner
{
    T2DPoint A, B, Center;
};

// A line's left side with its index, for the sort along x.
struct TXKey
{
    double X;
    int I;
};

// The flat copies of SimpleLoopStart and TakeRoundLoop, kept per thread
// from call to call.
struct TLoopStore
{
    std::vector<TSeg> Segs;
    std::vector<int> ByX;
    std::vector<TXKey> XKeys;
    std::vector<Elements2dDetail::TElemBox> Boxes;
    std::vector<uint8_t> Keep;
    std::vector<T2DPoint> CutS, CutE, CapS, CapE;
    std::vector<double> Back, Length;
    std::vector<int> Slot;
    std::vector<TCorner> Corners;

    void Recycle() noexcept
    {
        if (Segs.capacity() + Boxes.capacity() + Corners.capacity() > (size_t(1) << 16)) {
            *this = TLoopStore{};
            return;
        }
        Segs.clear();
        ByX.clear();
        XKeys.clear();
        Boxes.clear();
        Keep.clear();
        CutS.clear();
        CutE.clear();
        CapS.clear();
        CapE.clear();
        Back.clear();
        Length.clear();
        Slot.clear();
        Corners.clear();
    }
};

// Whether every two lines of the run that are not neighbours lie apart.
bool OthersApart(const std::vector<TSeg> &Seg, std::vector<TXKey> &ByX)
{
    const int n = int(Seg.size());
    if (n <= ScanPieces) {
        for (int i = 0; i + 2 < n; ++i)
            for (int j = i + 2; j < (i == 0 ? n - 1 : n); ++j)
                if (!ApartBy(Seg[size_t(i)], Seg[size_t(j)]))
                    return false;
        return true;
    }
    // Lines further apart along x than Gap lie apart: each against those
    // that start after it and before its end (with Gap).
    // (The keys start in index order and are compared by their sides
    // alone, as the indices were: the sort leaves ties as it did.)
    ByX.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        ByX[size_t(i)] = TXKey{Seg[size_t(i)].x1, i};
    std::sort(ByX.begin(), ByX.end(), [](const TXKey &a, const TXKey &b) { return a.X < b.X; });
    for (size_t a = 0; a < ByX.size(); ++a) {
        const int i = ByX[a].I;
        const TSeg &s = Seg[size_t(i)];
        const double reach = s.x2 + Gap;
        for (size_t b = a + 1; b < ByX.size(); ++b) {
            if (ByX[b].X > reach)
                break;
            const int j = ByX[b].I;
            const TSeg &t = Seg[size_t(j)];
            const int gap = std::abs(i - j);
            if (gap != 1 && gap != n - 1 && !ApartBy(s, t))
                return false;
        }
    }
    return true;
}

// Round runs. Pieces whose boxes lie further apart than this are never
// tested against each other by the cut (its boxes meet within 0.01), and
// lie beyond the tolerance of the touching-end cuts and of the tracer; pairs
// whose boxes come nearer are measured.
constexpr double RoundGap = 0.02;

// Up to this length of a line and this distance, the crossings that the cut
// finds where an offset line touches a cap's circle (a tangent, found from a
// discriminant rounded by some ulps of the squared lengths) lie within a
// fraction of the tolerance of the touching point.
constexpr double RoundReach = 4000;

// A cap's cut lies this near the end of the offset it touches (a tangent
// point, or that end itself): well within the tolerance by which the
// touching-end cuts and the tracer join ends.
constexpr double CutNear = GeomAccuracy / 8;

// Whether pieces I and J of a round run's W (three per line: start cap,
// offset, end cap) belong to one corner: line k's offset and end cap, and
// line k + 1's start cap and offset, meet each other there.
bool SameCorner(int I, int J, int N) noexcept
{
    const auto first = [N](int P) { return P % 3 == 2 ? P / 3 : (P / 3 + N - 1) % N; };
    const auto last = [N](int P) { return P % 3 == 0 ? (P / 3 + N - 1) % N : P / 3; };
    return first(I) == first(J) || first(I) == last(J) || last(I) == first(J) || last(I) == last(J);
}

// Whether every two pieces of W that do not share a corner lie further
// apart than RoundGap: by their boxes (swept along x), else measured.
bool RoundOthersApart(const T2DElemList &W, std::vector<Elements2dDetail::TElemBox> &Boxes, std::vector<int> &ByX)
{
    const int m = W.Count(), n = m / 3;
    for (int i = 0; i < m; ++i) {
        Boxes.push_back(Elements2dDetail::ElemBox(W.Objects(i)));
        if (!Boxes.back().Valid)
            return false;
    }
    ByX.resize(size_t(m));
    std::iota(ByX.begin(), ByX.end(), 0);
    std::sort(ByX.begin(), ByX.end(), [&Boxes](int a, int b) { return Boxes[size_t(a)].x1 < Boxes[size_t(b)].x1; });
    for (size_t a = 0; a < ByX.size(); ++a) {
        const int i = ByX[a];
        const Elements2dDetail::TElemBox &s = Boxes[size_t(i)];
        const double reach = s.x2 + RoundGap;
        for (size_t b = a + 1; b < ByX.size(); ++b) {
            const int j = ByX[b];
            const Elements2dDetail::TElemBox &t = Boxes[size_t(j)];
            if (t.x1 > reach)
                break;
            if (SameCorner(i, j, n) || !Elements2dDetail::BoxesOverlap(s, t, RoundGap))
                continue;
            if (!(ElementsDistance(*W.Objects(i), *W.Objects(j)) > RoundGap))
                return false;
        }
    }
    return true;
}

// Whether the cut of lines would leave L whole against the candidates of W:
// each crossing with one of them, found as the cut finds it, lies off L or
// on one of its ends, where it cuts nothing. False where one may not (the
// cut itself answers then): a crossing away from the ends that the cut
// might still leave out, as off an arc, is not looked into.
bool SurelyWhole(const T2DLine &L, const T2DElemList &W, const int *Candidates, int Count)
{
    const auto atEnd = [&L](const T2DPoint &P) { return IsEqualPoints2D(P, L.Pos1) || IsEqualPoints2D(P, L.Pos2); };
    for (int k = 0; k < Count; ++k) {
        const T2DElement *o = W.Objects(Candidates[k]);
        if (!o || o == &L)
            continue;
        if (o->IsLine()) {
            T2DPoint p;
            if (L.Intersect(static_cast<const T2DLine &>(*o), p) && !atEnd(p))
                return false;
        } else if (o->IsArc()) {
            // As T2DArc::Intersect finds the crossings, before it asks
            // whether they lie on the arc.
            const T2DArc &a = static_cast<const T2DArc &>(*o);
            const T2DPoint d = L.LineDir();
            double t[2] = {0, 0};
            const int n = IntersectLineCircleParams2D(L.Pos1, d, a.Center, a.ArcRadius(), t[0], t[1]);
            for (int i = 0; i < n; ++i)
                if (-GeomTinyEps < t[i] && t[i] < 1 + GeomTinyEps && !atEnd(AddScaled2D(L.Pos1, d, t[i])))
                    return false;
        } else
            return false;
    }
    return true;
}

// Whether W holds a closed round run as the offset makes it (per line k of
// the run its start cap, its offset line and its end cap, only the lines
// marked as offsets), each corner's two caps clockwise about one centre,
// from the end of the offset before it and to the start of the one after
// it, the lines' ends below Far; and Corner(K, L, Next, Cap) holds for each
// corner K, of the lines before and after it and the end cap of the first.
template <class FCorner>
bool RoundRunCorners(const T2DElemList &W, FCorner &&Corner)
{
    const int m = W.Count(), n = m / 3;
    if (n < 3 || m != 3 * n)
        return false;
    for (int i = 0; i < m; ++i) {
        const T2DElement *e = W.Objects(i);
        if (!e || (i % 3 == 1 ? !e->IsLine() || !e->Data : !e->IsArc() || e->Data))
            return false;
    }
    for (int k = 0; k < n; ++k) {
        const int next = (k + 1) % n;
        const T2DLine &l = static_cast<const T2DLine &>(*W.Objects(3 * k + 1));
        const T2DLine &nl = static_cast<const T2DLine &>(*W.Objects(3 * next + 1));
        const T2DArc &e = static_cast<const T2DArc &>(*W.Objects(3 * k + 2));
        const T2DArc &s = static_cast<const T2DArc &>(*W.Objects(3 * next));
        for (const double v : {l.Pos1.x, l.Pos1.y, l.Pos2.x, l.Pos2.y})
            if (!(std::abs(v) < Far))
                return false;
        if (e.ArcDir || s.ArcDir || !SameBits(e.Center, s.Center) || !SameBits(e.Pos1, l.Pos2) ||
            !SameBits(s.Pos2, nl.Pos1) || !Corner(k, l, nl, e))
            return false;
    }
    return true;
}

// Whether the cut of lines would cut the arc A at exactly one point by the
// pieces of W at Candidates (ascending), and that point: the crossings found
// as the cut finds them (T2DElement::Intersect, and a common circle's ends
// lying on A), those at A's own ends cutting nothing; the first one found
// stays, and any other within the tolerance of it is the same point. With
// one point the cut's ordering of its points has nothing to do.
bool SingleCut(const T2DArc &A, const T2DElemList &W, const int *Candidates, int Count, T2DPoint &Cut)
{
    T2DPoint s, e;
    GetElemEndPoint(A, true, s);
    GetElemEndPoint(A, false, e);
    const auto atEnd = [&](const T2DPoint &P) { return IsEqualPoints2D(P, s) || IsEqualPoints2D(P, e); };
    bool found = false, more = false;
    const auto offer = [&](const T2DPoint &P) {
        if (!found) {
            Cut = P;
            found = true;
        } else if (!IsEqualPoints2D(Cut, P))
            more = true;
    };
    for (int k = 0; k < Count; ++k) {
        const T2DElement *o = W.Objects(Candidates[k]);
        if (!o || o == &A)
            continue;
        T2DPoint p1, p2;
        const int n = A.Intersect(*o, p1, p2);
        if (n == -1) {
            if (o->IsLine() || o->IsArc())
                for (const bool first : {true, false}) {
                    T2DPoint q;
                    GetElemEndPoint(*o, first, q);
                    if (!atEnd(q) && A.DistanceToPoint(q) < GeomTinyEps)
                        offer(q);
                }
            continue;
        }
        for (int i = 0; i < n; ++i)
            if (!atEnd(i == 0 ? p1 : p2))
                offer(i == 0 ? p1 : p2);
    }
    return found && !more;
}

// The cuts of a round run's caps at the turned-away corner K (see
// TRoundJoins), as the cut finds them against the pieces of the corner
// (W's indices ascending): each cap cut once, near the other offset's end.
// CutE: the end cap's cut, CutS: the next start cap's.
bool CapCuts(const T2DElemList &W, int K, T2DPoint &CutE, T2DPoint &CutS)
{
    const int n = W.Count() / 3, next = (K + 1) % n;
    int group[4] = {3 * K + 1, 3 * K + 2, 3 * next, 3 * next + 1};
    std::sort(group, group + 4);
    const T2DPoint &ek = static_cast<const T2DLine &>(*W.Objects(3 * K + 1)).Pos2;
    const T2DPoint &sn = static_cast<const T2DLine &>(*W.Objects(3 * next + 1)).Pos1;
    return SingleCut(static_cast<const T2DArc &>(*W.Objects(3 * K + 2)), W, group, 4, CutE) &&
           Distance2D(CutE, sn) <= CutNear &&
           SingleCut(static_cast<const T2DArc &>(*W.Objects(3 * next)), W, group, 4, CutS) &&
           Distance2D(CutS, ek) <= CutNear;
}

// The point of the least end index among Ends, as the tracer makes it the
// vertex of them all.
T2DPoint Least(std::initializer_list<std::pair<int, T2DPoint>> Ends)
{
    return std::min_element(Ends.begin(), Ends.end(), [](const auto &a, const auto &b) { return a.first < b.first; })
        ->second;
}

// The tracer's two vertices of the turned-away corner K and the centre of
// the arc it keeps between them, of the two caps' parts (their cuts CutE and
// CutS), where At holds the pieces' places in its list: per line its start
// cap's part, the line and its end cap's part.
bool TracedCorner(const T2DElemList &W, int K, const std::vector<int> &At, const T2DPoint &CutE,
                  const T2DPoint &CutS, TCorner &Corner)
{
    const int n = W.Count() / 3, next = (K + 1) % n;
    const int lineK = At[size_t(3 * K + 1)], arcE = At[size_t(3 * K + 2)];
    const int arcS = At[size_t(3 * next)], lineNext = At[size_t(3 * next + 1)];
    const T2DPoint &ek = static_cast<const T2DLine &>(*W.Objects(3 * K + 1)).Pos2;
    const T2DPoint &sn = static_cast<const T2DLine &>(*W.Objects(3 * next + 1)).Pos1;
    const T2DPoint a = Least({{2 * lineK + 1, ek}, {2 * arcE, ek}, {2 * arcS, CutS}});
    const T2DPoint b = Least({{2 * arcE + 1, CutE}, {2 * arcS + 1, sn}, {2 * lineNext, sn}});
    const T2DPoint &c = static_cast<const T2DArc &>(*W.Objects(3 * K + 2)).Center;
    T2DArc fromEnd(ek, CutE, c, false), fromStart(CutS, sn, c, false);
    if (!TracedArc(fromEnd, a, b) || !TracedArc(fromStart, a, b) || !IsEqualPoints2D(fromEnd.Center, fromStart.Center))
        return false;
    Corner = TCorner{a, b, (arcE < arcS ? fromEnd : fromStart).Center};
    return true;
}

} // namespace

bool SimpleLoopShape(const T2DElemList &W)
{
    const int n = W.Count();
    if (n < 3)
        return false;
    const TThreadScratch<TLoopStore> lease;
    std::vector<TSeg> &seg = lease.Store.Segs;
    for (int i = 0; i < n; ++i) {
        const T2DElement *e = W.Objects(i);
        if (!e || !e->IsLine())
            return false;
        const T2DLine &l = static_cast<const T2DLine &>(*e);
        for (const double v : {l.Pos1.x, l.Pos1.y, l.Pos2.x, l.Pos2.y})
            if (!(std::abs(v) < Far))
                return false;
        // Every piece starts exactly where the one before it ends (the
        // tracer would otherwise snap the vertex to one of the two).
        if (i > 0 && !SameBits(static_cast<const T2DLine &>(*W.Objects(i - 1)).Pos2, l.Pos1))
            return false;
        if (!(LengthSqr2D(Sub2D(l.Pos2, l.Pos1)) >= Gap * Gap))
            return false;
        seg.push_back(TSeg{l.Pos1, l.Pos2, std::min(l.Pos1.x, l.Pos2.x), std::min(l.Pos1.y, l.Pos2.y),
                           std::max(l.Pos1.x, l.Pos2.x), std::max(l.Pos1.y, l.Pos2.y)});
    }
    if (!SameBits(seg[size_t(n - 1)].B, seg[0].A))
        return false;
    // Neighbours cross nowhere but at their common end by the cut's own
    // test, and neither far end comes near the other line. Where the second
    // runs on (not back, the directions' dot product not negative) the far
    // ends are nearest to the common end, a whole line (Gap or more) away.
    for (int i = 0; i < n; ++i) {
        const TSeg &s = seg[size_t(i)], &t = seg[size_t((i + 1) % n)];
        if (NeighboursCut(s, t))
            return false;
        if (!(Dot2D(Sub2D(s.B, s.A), Sub2D(t.B, t.A)) >= 0) && (!FarFrom(t.B, s) || !FarFrom(s.A, t)))
            return false;
    }
    return OthersApart(seg, lease.Store.XKeys);
}

int SimpleLoopFirst(const T2DElemList &W, const T2DPoint &RefPoint, double &TwiceArea)
{
    const int n = W.Count();
    // The nearest genuine piece (as the general path picks it among the
    // kept ones, the first of equally near ones; none is too short to start,
    // under twice the tolerance).
    double best = GeomInfinity;
    int start = -1;
    for (int i = 0; i < n; ++i) {
        const T2DElement *e = W.Objects(i);
        if (!e->Data)
            continue;
        const double d = e->DistanceToPoint(RefPoint);
        if (d < best) {
            best = d;
            start = i;
        }
    }
    if (start < 0)
        return -1;
    // About the loop's first point, so that the rounding of the products
    // does not grow with the loop's distance from the origin.
    double a = 0;
    const T2DPoint o = static_cast<const T2DLine &>(*W.Objects(start)).Pos1;
    for (int k = 0; k < n; ++k) {
        const T2DLine &l = static_cast<const T2DLine &>(*W.Objects((start + k) % n));
        a += Cross2D(Sub2D(l.Pos1, o), Sub2D(l.Pos2, o));
    }
    TwiceArea = a;
    return start;
}

// On a convex run offset outwards the offsets and the caps' arcs between
// them lie exactly the distance from the run, the caps' parts beyond them
// (see TRoundJoins) nearer: the distance filter keeps the offsets and the
// arcs and drops the parts beyond. Where nothing meets but the pieces of one
// corner (RoundOthersApart), the cut of each piece finds its points among
// those pieces alone, in the same order: each is cut here by the cut's own
// routine against them, the offsets must stay whole and each cap must be cut
// once, near the other offset's end. The tracer then sees per corner two
// vertices (each at the end of the least index among its ends, as the pieces
// lie in its list: the start first, then the pieces in the order of W) and
// two arcs between them, of which it keeps the one earlier in its list.
bool TakeRoundLoop(T2DElemList &W, const T2DPoint &RefPoint, T2DElemList &Traced)
{
    const int m = W.Count(), n = m / 3;
    const auto line = [&W](int k) { return static_cast<T2DLine *>(W.Objects(3 * k + 1)); };
    const auto cap = [&W](int k, bool End) { return static_cast<T2DArc *>(W.Objects(3 * k + (End ? 2 : 0))); };
    // The caps as TRoundJoins makes them.
    double turning = 0;
    if (!RoundRunCorners(W, [&turning](int, const T2DLine &l, const T2DLine &nl, const T2DArc &e) {
            const T2DPoint t1 = Sub2D(l.Pos2, l.Pos1), t2 = Sub2D(nl.Pos2, nl.Pos1);
            if (!(Length2D(t1) <= RoundReach) || !(e.ArcRadius() <= RoundReach) ||
                !(Distance2D(l.Pos2, nl.Pos1) >= RoundGap))
                return false;
            const double turn = std::atan2(-Cross2D(t1, t2), Dot2D(t1, t2));
            if (!(turn > 0))
                return false;
            turning += turn;
            return true;
        }))
        return false;
    // Turning right at every corner, once round: convex.
    if (!(turning < 3 * Pi))
        return false;
    const TThreadScratch<TLoopStore> lease;
    TLoopStore &store = lease.Store;
    if (!RoundOthersApart(W, store.Boxes, store.ByX))
        return false;

    // The nearest offset starts, as the general path picks it.
    double best = GeomInfinity;
    int start = -1;
    for (int k = 0; k < n; ++k) {
        const double d = line(k)->DistanceToPoint(RefPoint);
        if (d < best) {
            best = d;
            start = k;
        }
    }
    if (start < 0)
        return false;

    // The cuts of the pieces at each corner, by the cut's own routine
    // against the pieces of their corners (W's indices ascending).
    T2DPointList cuts;
    std::vector<T2DPoint> &cutS = store.CutS, &cutE = store.CutE;
    cutS.resize(size_t(n));
    cutE.resize(size_t(n));
    for (int k = 0; k < n; ++k) {
        const int prev = (k + n - 1) % n, next = (k + 1) % n;
        int both[7] = {3 * prev + 1, 3 * prev + 2, 3 * k, 3 * k + 1, 3 * k + 2, 3 * next, 3 * next + 1};
        std::sort(both, both + 7);
        cuts.SetCount(0);
        if (!SurelyWhole(*line(k), W, both, 7)) {
            CollectSplitPointsAmong(*line(k), W, both, 7, cuts);
            if (cuts.Count() != 0)
                return false;
        }
        if (!CapCuts(W, k, cutE[size_t(k)], cutS[size_t(next)]))
            return false;
    }

    // The tracer's list: the start, then each line's start cap's arc, the
    // line and its end cap's arc.
    std::vector<int> &at = store.Slot;
    at.resize(size_t(3 * n));
    const auto arcS = [&at](int k) -> int & { return at[size_t(3 * k)]; };
    const auto lineAt = [&at](int k) -> int & { return at[size_t(3 * k + 1)]; };
    const auto arcE = [&at](int k) -> int & { return at[size_t(3 * k + 2)]; };
    for (int k = 0, index = 1; k < n; ++k) {
        arcS(k) = index++;
        lineAt(k) = k == start ? 0 : index++;
        arcE(k) = index++;
    }
    // Each corner's two vertices and the arc kept, worked out before
    // anything changes.
    std::vector<TCorner> &corner = store.Corners;
    std::vector<uint8_t> &keep = store.Keep;
    keep.assign(size_t(m), 1);
    for (int k = 0; k < n; ++k) {
        const int next = (k + 1) % n;
        corner.emplace_back();
        if (!TracedCorner(W, k, at, cutE[size_t(k)], cutS[size_t(next)], corner.back()))
            return false;
    }
    for (int k = 0; k < n; ++k) {
        const TCorner &v = corner[size_t(k)];
        line(k)->Pos2 = v.A;
        line((k + 1) % n)->Pos1 = v.B;
        T2DArc &arc = *cap(k, true);
        arc.Pos1 = v.A;
        arc.Pos2 = v.B;
        arc.Center = v.Center;
        keep[size_t(3 * k)] = 0;
    }
    KeepPieces(W, keep);
    TakeLoop(W, 2 * start, Traced);
    return true;
}

// A run offset by Dist > 0 to the left whose corners turn left (towards the
// offset) by a clear angle, or right where their caps are cut short (see
// TRoundJoins). At a left turn the two offset lines cross short of their
// ends, and the whole caps lie nearer to the run than Dist but for the arcs
// that the two caps share on the run's other side. So the distance filter
// keeps of a line the part between its crossings and drops its ends (each
// comes nearer to the neighbouring line), and whatever it keeps of those
// caps lies well apart from everything kept: the tracer drops it as dead
// ends (one of each pair of shared arcs as the other's double) and joins the
// crossing's two cuts into the vertex of the lesser index. Right turns are
// traced as on a convex run (see TakeRoundLoop). Where nothing meets but the
// pieces of one corner (RoundOthersApart) the cut finds each piece's points
// among those alone, here by its own routine; the kept lines and arcs are
// measured against the run's other lines, as the filter measures them,
// with a margin. Every other decision is taken with a margin too, or the
// run is left to the general path.
bool TakeReflexRoundLoop(T2DElemList &W, const std::vector<uint8_t> &Joins, double Dist, const T2DPoint &RefPoint,
                         T2DElemList &Traced)
{
    const int m = W.Count(), n = m / 3;
    if (!(Dist > 0) || !(Dist <= RoundReach) || Joins.size() != size_t(n))
        return false;
    const auto line = [&W](int k) { return static_cast<T2DLine *>(W.Objects(3 * k + 1)); };
    const auto cap = [&W](int k, bool End) { return static_cast<T2DArc *>(W.Objects(3 * k + (End ? 2 : 0))); };
    const auto joined = [&Joins](int k) { return Joins[size_t(k)] != 0; };
    // A crossing lies this far at least from its caps' circle, and the
    // parts, their ends and the caps' ends stay as far from each other.
    constexpr double Clear = RoundGap / 2;
    const TThreadScratch<TLoopStore> lease;
    TLoopStore &store = lease.Store;
    // How far each corner's crossing lies back along its lines (0 at right
    // turns), and each line's length.
    std::vector<double> &back = store.Back, &length = store.Length;
    if (!RoundRunCorners(W, [&](int k, const T2DLine &l, const T2DLine &nl, const T2DArc &e) {
            const T2DPoint t1 = Sub2D(l.Pos2, l.Pos1), t2 = Sub2D(nl.Pos2, nl.Pos1);
            const double l1 = Length2D(t1), l2 = Length2D(t2);
            const double sine = Cross2D(t1, t2) / (l1 * l2), cosine = Dot2D(t1, t2) / (l1 * l2);
            if (!(l1 <= RoundReach))
                return false;
            length.push_back(l1);
            back.push_back(joined(k) ? 0 : Dist * sine / (1 + cosine));
            // A right turn: its caps cut short, its offsets apart.
            if (joined(k))
                return sine < 0 && e.ArcRadius() <= RoundReach && Distance2D(l.Pos2, nl.Pos1) >= RoundGap;
            // A left turn of a sine of 0.01 or more, by at most 120 degrees;
            // the crossing lies Dist / cos(turn / 2) from the corner.
            return sine >= 0.01 && cosine >= -0.5 && Dist * (1 / std::sqrt((1 + cosine) / 2) - 1) >= Clear;
        }))
        return false;
    // A line must keep a part between its crossings (measured below on the
    // cuts; lines that lose it fail early here).
    for (int k = 0; k < n; ++k)
        if (!(length[size_t(k)] - back[size_t((k + n - 1) % n)] - back[size_t(k)] >= RoundGap))
            return false;
    if (!RoundOthersApart(W, store.Boxes, store.ByX))
        return false;

    // The run's lines, from corner to corner (the caps' centres).
    std::vector<TSeg> &src = store.Segs;
    const auto seg = [](const T2DPoint &A, const T2DPoint &B) {
        return TSeg{A, B, std::min(A.x, B.x), std::min(A.y, B.y), std::max(A.x, B.x), std::max(A.y, B.y)};
    };
    for (int k = 0; k < n; ++k)
        src.push_back(seg(cap(k, false)->Center, cap(k, true)->Center));
    // Each line's cuts by the cut's own routine against the pieces of its
    // corners: one near either end that turns left, where it crosses its
    // neighbour (its end beyond comes nearer than Dist to the neighbour),
    // none at the others. The part between: PartS to PartE.
    T2DPointList cuts;
    std::vector<T2DPoint> &partS = store.CutS, &partE = store.CutE;
    partS.resize(size_t(n));
    partE.resize(size_t(n));
    const double nearer = Dist - 2 * GeomAccuracy;
    for (int k = 0; k < n; ++k) {
        const int prev = (k + n - 1) % n, next = (k + 1) % n;
        int both[7] = {3 * prev + 1, 3 * prev + 2, 3 * k, 3 * k + 1, 3 * k + 2, 3 * next, 3 * next + 1};
        std::sort(both, both + 7);
        const T2DLine &l = *line(k);
        const int crossings = (joined(prev) ? 0 : 1) + (joined(k) ? 0 : 1);
        cuts.SetCount(0);
        if (crossings > 0 || !SurelyWhole(l, W, both, 7))
            CollectSplitPointsAmong(l, W, both, 7, cuts);
        if (cuts.Count() != crossings)
            return false;
        const T2DPoint &a = joined(prev) ? l.Pos1 : cuts[0], &b = joined(k) ? l.Pos2 : cuts[crossings - 1];
        const T2DPoint t = Sub2D(l.Pos2, l.Pos1);
        if (!(Dot2D(Sub2D(a, l.Pos1), t) < Dot2D(Sub2D(b, l.Pos1), t)) || !(Distance2D(a, b) >= RoundGap))
            return false;
        if ((!joined(prev) && !(PointSegmentDistance2(l.Pos1, src[size_t(prev)]) < nearer * nearer)) ||
            (!joined(k) && !(PointSegmentDistance2(l.Pos2, src[size_t(next)]) < nearer * nearer)))
            return false;
        partS[size_t(k)] = a;
        partE[size_t(k)] = b;
    }
    for (int k = 0; k < n; ++k)
        if (!joined(k) && !(Distance2D(partE[size_t(k)], partS[size_t((k + 1) % n)]) <= CutNear))
            return false;

    // The kept pieces keep the distance from every other line of the run:
    // a part's neighbours come nearest at its crossings or its corners,
    // exactly Dist away; an arc (within its sagitta of the chord between
    // its offsets' ends) lies Dist from its corner's two lines.
    const double keeps = Dist - GeomAccuracy / 2;
    const auto apart = [&](const TSeg &Piece, double Pad, int J) {
        const TSeg &o = src[size_t(J)];
        const double reach = Dist + Pad;
        if (Piece.x1 > o.x2 + reach || o.x1 > Piece.x2 + reach || Piece.y1 > o.y2 + reach || o.y1 > Piece.y2 + reach)
            return true;
        return SegmentsDistance2(Piece, o) >= (keeps + Pad) * (keeps + Pad);
    };
    // Pieces against the lines that start along x before their end (with
    // Dist and the pad) and end after their start, the lines sorted by start.
    std::vector<int> &byX = store.ByX;
    byX.resize(size_t(n));
    std::iota(byX.begin(), byX.end(), 0);
    std::sort(byX.begin(), byX.end(), [&src](int a, int b) { return src[size_t(a)].x1 < src[size_t(b)].x1; });
    const auto pieceApart = [&](const TSeg &Piece, double Pad, int Own1, int Own2) {
        for (const int j : byX) {
            if (src[size_t(j)].x1 > Piece.x2 + Dist + Pad)
                break;
            if (j != Own1 && j != Own2 && !apart(Piece, Pad, j))
                return false;
        }
        return true;
    };
    for (int k = 0; k < n; ++k) {
        if (!pieceApart(seg(partS[size_t(k)], partE[size_t(k)]), 0, k, k))
            return false;
        if (joined(k)) {
            const T2DPoint &ek = partE[size_t(k)], &sn = partS[size_t((k + 1) % n)];
            const double half = Distance2D(ek, sn) / 2;
            const double sagitta = Dist - std::sqrt(std::max(Dist * Dist - half * half, 0.0));
            if (!pieceApart(seg(ek, sn), sagitta + 2 * CutNear, k, (k + 1) % n))
                return false;
        }
    }

    // The nearest part starts, as the general path picks it.
    double best = GeomInfinity;
    int start = -1;
    for (int k = 0; k < n; ++k) {
        const double d = T2DLine(partS[size_t(k)], partE[size_t(k)]).DistanceToPoint(RefPoint);
        if (d < best) {
            best = d;
            start = k;
        }
    }
    if (start < 0)
        return false;
    // The caps' cuts at the right turns.
    std::vector<T2DPoint> &capE = store.CapE, &capS = store.CapS;
    capE.resize(size_t(n));
    capS.resize(size_t(n));
    for (int k = 0; k < n; ++k)
        if (joined(k) && !CapCuts(W, k, capE[size_t(k)], capS[size_t((k + 1) % n)]))
            return false;
    // The tracer's list: the start, then per line its start cap's part, the
    // line and its end cap's part (where kept). Each corner's vertices (at a
    // crossing one, of the line earlier in the list) and the arc kept at a
    // right turn, worked out before anything changes.
    std::vector<int> &at = store.Slot;
    at.resize(size_t(m));
    for (int k = 0, index = 1; k < n; ++k) {
        at[size_t(3 * k)] = index++;
        at[size_t(3 * k + 1)] = k == start ? 0 : index++;
        at[size_t(3 * k + 2)] = index++;
    }
    std::vector<TCorner> &corner = store.Corners;
    for (int k = 0; k < n; ++k) {
        const int next = (k + 1) % n;
        corner.emplace_back();
        if (joined(k)) {
            if (!TracedCorner(W, k, at, capE[size_t(k)], capS[size_t(next)], corner.back()))
                return false;
        } else {
            const T2DPoint x = Least({{2 * at[size_t(3 * k + 1)] + 1, partE[size_t(k)]},
                                      {2 * at[size_t(3 * next + 1)], partS[size_t(next)]}});
            corner.back() = TCorner{x, x, {}};
        }
    }
    std::vector<uint8_t> &keep = store.Keep;
    keep.assign(size_t(m), 0);
    int first = 0;
    for (int k = 0; k < n; ++k) {
        const TCorner &v = corner[size_t(k)];
        line(k)->Pos2 = v.A;
        line((k + 1) % n)->Pos1 = v.B;
        keep[size_t(3 * k + 1)] = 1;
        if (joined(k)) {
            T2DArc &arc = *cap(k, true);
            arc.Pos1 = v.A;
            arc.Pos2 = v.B;
            arc.Center = v.Center;
            keep[size_t(3 * k + 2)] = 1;
        }
        if (k < start)
            first += joined(k) ? 2 : 1;
    }
    KeepPieces(W, keep);
    TakeLoop(W, first, Traced);
    return true;
}

void TakeLoop(T2DElemList &W, int Start, T2DElemList &Traced)
{
    // Appended in one pass from Start round the loop (a list that grows
    // call after call keeps its geometric growth).
    const int n = W.Count();
    if (Traced.Count() == 0)
        Traced.Reserve(n);
    for (int k = Start; k < n; ++k)
        Traced.Add(W.Objects(k));
    for (int k = 0; k < Start; ++k)
        Traced.Add(W.Objects(k));
    W.SetOwnsObjects(false);
    W.Clear();
    W.SetOwnsObjects(true);
}

} // namespace OffsetDetail
