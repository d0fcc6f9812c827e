#include "geometry/GeomAlgorithm2d.h"

#include "geometry/BooleanPieces2d.h"
#include "geometry/ElementHelpers2d.h"
#include "geometry/SplitGrid2d.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

using SplitDetail::BoxMargin;
using SplitDetail::BoxOf;
using SplitDetail::Overlap;
using SplitDetail::TBox;
using SplitDetail::TBoxGrid;

// Length along Elem from its start to P, a point on it (a circle is measured
// counter-clockwise from its angle-0 point S).
double LengthTo(const T2DElement &Elem, const T2DPoint &S, const T2DPoint &P)
{
    switch (Elem.ElType()) {
    case etLine:
        return Distance2D(static_cast<const T2DLine &>(Elem).Pos1, P);
    case etArc: {
        const T2DArc &a = static_cast<const T2DArc &>(Elem);
        return T2DArc(a.Pos1, P, a.Center, a.ArcDir).ObjLength();
    }
    case etCircle:
        return T2DArc(S, P, static_cast<const T2DCircle &>(Elem).Center, true).ObjLength();
    default:
        return 0;
    }
}

// Decides the order of cut points along an element as their LengthTo does,
// mostly without trigonometry. A line keeps its distances. On an arc or a
// circle the length is the radius times the turn from the start (ArcAngle),
// which comes from the cosine of the turn and, past the ends' side, its
// complement to a full turn; the key here is that cosine mapped to rise with
// the turn (1 - cos up to half a turn, 3 + cos beyond). Keys further apart
// than the rounding of either path order the points as the lengths would;
// closer keys (near ties, where the lengths' rounding decides) and all
// degenerate cases take the lengths themselves.
class TCutOrder
{
public:
    TCutOrder(const T2DElement &Elem, const T2DPoint &S) : FElem(Elem), FS(S) {}

    struct TEntry
    {
        T2DPoint P;
        double Key = 0;
        double Length = 0;
        bool HasLength = false;
    };

    TEntry Make(const T2DPoint &P)
    {
        if (!FReady)
            Prepare();   // most elements get no cut at all
        TEntry e;
        e.P = P;
        if (!FKeyed) {
            e.Length = LengthTo(FElem, FS, P);
            e.HasLength = true;
            return e;
        }
        // As ArcAngle takes the turn from Pos1 to P.
        T2DArc &m = *FMeasure;
        m.Pos2 = P;
        const T2DPoint d = m.Pos2Dir();
        const double c = std::clamp(Dot2D(FD1, d), -1.0, 1.0);
        bool beyond = false;
        if (!IsEqualPoints2D(FD1, d)) {
            const double k = Cross2D(FD1, d);
            beyond = (k > 0 && !m.ArcDir) || (k <= 0 && m.ArcDir);
        }
        e.Key = beyond ? 3 + c : 1 - c;
        return e;
    }

    // Whether A lies further along than B (LengthTo(A) > LengthTo(B)).
    bool Further(TEntry &A, TEntry &B)
    {
        if (FKeyed) {
            const double gap = A.Key - B.Key;
            if (gap > KeyMargin)
                return true;
            if (gap < -KeyMargin)
                return false;
        }
        return LengthOf(A) > LengthOf(B);
    }

private:
    // Far above the rounding of the key (a few 1e-16) and of the lengths
    // (which may tie where the keys differ); keys this close are rare for
    // distinct cut points, and take the lengths.
    static constexpr double KeyMargin = 1e-12;

    // The measuring arc of LengthTo, less its end.
    void Prepare()
    {
        FReady = true;
        if (FElem.IsArc()) {
            const T2DArc &a = static_cast<const T2DArc &>(FElem);
            FMeasure.emplace(a.Pos1, a.Pos1, a.Center, a.ArcDir);
        } else if (FElem.IsCircle())
            FMeasure.emplace(FS, FS, static_cast<const T2DCircle &>(FElem).Center, true);
        else
            return;
        const double r = FMeasure->ArcRadius();
        FKeyed = r > 1e-200 && r < 1e300;
        FD1 = FMeasure->Pos1Dir();
    }

    double LengthOf(TEntry &E)
    {
        if (!E.HasLength) {
            E.Length = LengthTo(FElem, FS, E.P);
            E.HasLength = true;
        }
        return E.Length;
    }

    const T2DElement &FElem;
    T2DPoint FS;
    std::optional<T2DArc> FMeasure;
    T2DPoint FD1{};
    bool FKeyed = false;
    bool FReady = false;
};

// GetElemEndPoint of both ends, a line's and an arc's read in place: the
// cut takes them for every element and every piece on a common circle.
inline void EndPointsOf(const T2DElement &Elem, T2DPoint &S, T2DPoint &E)
{
    if (Elem.IsLine() || Elem.IsArc()) {
        S = Elements2dDetail::StartOf(&Elem);
        E = Elements2dDetail::EndOf(&Elem);
    } else {
        GetElemEndPoint(Elem, true, S);
        GetElemEndPoint(Elem, false, E);
    }
}

// The crossings of Elem with O, whatever the candidate (see CollectCuts).
struct TPlainIntersect
{
    const T2DElement &Elem;
    int operator()(int, const T2DElement &O, T2DPoint &P1, T2DPoint &P2) const { return Elem.Intersect(O, P1, P2); }
};

// The cut points of Elem against List (see CollectSplitPoints). The
// CandidateCount indices of List at Candidates are those to test, ascending
// (all of List when the count is negative); Order runs parallel to Points.
// Intersect(K, O, P1, P2) answers Elem.Intersect(O, P1, P2) for the K-th
// candidate (-1 without candidates).

// With EndTouch, bit 0 is set there when a crossing falls on Elem's start
// and bit 1 when one falls on its end (not for circles).
// With Along, two lines that run along each other cut each other where
// either ends (BooleanDetail::CollinearEnds), as the cut of a boolean needs.
template <class FIntersect>
void CollectCuts(const T2DElement &Elem, const T2DElemList &List, const int *Candidates, int CandidateCount,
                 T2DPointList &Points, std::vector<TCutOrder::TEntry> &Order, FIntersect &&Intersect,
                 uint8_t *EndTouch = nullptr, bool Along = false)
{
    T2DPoint S, E;
    EndPointsOf(Elem, S, E);
    const bool circle = Elem.IsCircle();
    TCutOrder order(Elem, S);

    Order.clear();
    for (const T2DPoint &p : Points)
        Order.push_back(order.Make(p));

    // Kept inline: it runs for every crossing.
    const auto offer = [&](const T2DPoint &P) __attribute__((always_inline)) {
        if (!circle) {
            const bool atS = IsEqualPoints2D(P, S), atE = IsEqualPoints2D(P, E);
            if (atS || atE) {
                if (EndTouch)
                    *EndTouch |= uint8_t((atS ? 1 : 0) | (atE ? 2 : 0));
                return;
            }
        }
        for (const T2DPoint &q : Points)
            if (IsEqualPoints2D(q, P))
                return;
        TCutOrder::TEntry entry = order.Make(P);
        // Before the first point further along.
        int index = 0;
        const int n = static_cast<int>(Order.size());
        while (index < n && !order.Further(Order[size_t(index)], entry))
            ++index;
        Order.insert(Order.begin() + index, entry);
        Points.Insert(index, P);
    };
    const auto visit = [&](int i, int Slot) {
        const T2DElement *O = List.Objects(i);
        if (!O || O == &Elem)
            return;
        T2DPoint p1, p2;
        const int k = Intersect(Slot, *O, p1, p2);
        if (k == -1) {
            // One common circle: O's own ends that lie on Elem cut it.
            if (O->IsLine() || O->IsArc()) {
                T2DPoint ends[2];
                EndPointsOf(*O, ends[0], ends[1]);
                for (const T2DPoint &e : ends)
                    if (Elem.DistanceToPoint(e) < GeomTinyEps)
                        offer(e);
            }
        } else {
            if (k >= 1)
                offer(p1);
            if (k == 2)
                offer(p2);
            if (k == 0 && Along && Elem.IsLine() && O->IsLine()) {
                const T2DLine &l = static_cast<const T2DLine &>(Elem), &o = static_cast<const T2DLine &>(*O);
                BooleanDetail::CollinearEnds(l.Pos1, l.Pos2, o.Pos1, o.Pos2, offer);
            }
        }
    };

    if (CandidateCount >= 0) {
        for (int k = 0; k < CandidateCount; ++k)
            visit(Candidates[k], k);
    } else {
        for (int i = 0; i < List.Count(); ++i)
            visit(i, -1);
    }
}

template <class T>
T *AddPiece(T2DElemList &Dest, std::unique_ptr<T> Piece, const T2DElement &Source)
{
    Piece->Data = Source.Data;
    Piece->SetColor(Source.Color());
    T *p = Piece.get();
    Dest.Add(std::unique_ptr<T2DElement>(std::move(Piece)));
    return p;
}

// Appends the pieces of P (a line, arc or circle) cut at Cuts, in order.
// With Touch, one entry per piece: bit 0 when the other list meets the
// piece's start, bit 1 when it meets its end (EndTouch for P's own ends; the
// pieces of a circle count as met at both ends, but where a piece between
// two cuts is made of two halves).
void AddPieces(const T2DElement &P, const T2DPointList &Cuts, T2DElemList &Dest,
               std::vector<uint8_t> *Touch = nullptr, uint8_t EndTouch = 0)
{
    const T2DElementType kind = P.ElType();
    if (kind == etCircle) {
        const T2DCircle &c = static_cast<const T2DCircle &>(P);
        if (Cuts.Count() < 2) {
            Dest.Add(c.MakeCopy());
            if (Touch)
                Touch->push_back(3);
            return;
        }
        for (int k = 0; k < Cuts.Count(); ++k) {
            const T2DPoint &a = Cuts[k], &b = Cuts[(k + 1) % Cuts.Count()];
            T2DPoint m;
            if (Elements2dDetail::CirclePieceInHalves(c.Center, c.CirRadius, a, b, m)) {
                AddPiece(Dest, std::make_unique<T2DArc>(a, m, c.Center, true), c);
                AddPiece(Dest, std::make_unique<T2DArc>(m, b, c.Center, true), c);
                if (Touch) {
                    Touch->push_back(1);
                    Touch->push_back(2);
                }
                continue;
            }
            AddPiece(Dest, std::make_unique<T2DArc>(a, b, c.Center, true), c);
            if (Touch)
                Touch->push_back(3);
        }
        return;
    }
    if (Touch) {
        const int m = Cuts.Count() + 1;
        for (int k = 0; k < m; ++k)
            Touch->push_back(uint8_t((k > 0 ? 1 : EndTouch & 1) | (k < m - 1 ? 2 : EndTouch & 2)));
    }

    T2DPoint a, b;
    GetElemEndPoint(P, true, a);
    for (int k = 0; k <= Cuts.Count(); ++k) {
        if (k < Cuts.Count())
            b = Cuts[k];
        else
            GetElemEndPoint(P, false, b);
        if (kind == etLine)
            AddPiece(Dest, std::make_unique<T2DLine>(a, b), P);
        else {
            const T2DArc &arc = static_cast<const T2DArc &>(P);
            AddPiece(Dest, std::make_unique<T2DArc>(a, b, arc.Center, arc.ArcDir), P);
        }
        a = b;
    }
}

bool Splittable(const T2DElement *P)
{
    if (!P)
        return false;
    const T2DElementType kind = P->ElType();
    return kind == etLine || kind == etArc || kind == etCircle;
}

// The arrays of SplitInto, kept per thread from call to call (a cut is often
// made of a few elements, where allocations would weigh).
struct TSplitIntoStore
{
    std::vector<int> Candidates;
    std::vector<TCutOrder::TEntry> Order;

    void Recycle() noexcept
    {
        if (Candidates.capacity() + Order.capacity() > (size_t(1) << 16)) {
            *this = TSplitIntoStore{};
            return;
        }
        Candidates.clear();
        Order.clear();
    }
};

void SplitInto(const T2DElemList &Src, const T2DElemList &Others, T2DElemList &Dest)
{
    TBoxGrid grid(Others);
    const TThreadScratch<TSplitIntoStore> lease;
    std::vector<int> &candidates = lease.Store.Candidates;
    std::vector<TCutOrder::TEntry> &order = lease.Store.Order;
    T2DPointList cuts;
    const int n = Src.Count();
    for (int i = 0; i < n; ++i) {
        const T2DElement *p = Src.Objects(i);
        if (!Splittable(p))
            continue;
        cuts.SetCount(0);
        grid.QueryNext(i, p, Others, candidates);
        CollectCuts(*p, Others, candidates.data(), int(candidates.size()), cuts, order, TPlainIntersect{*p});
        AddPieces(*p, cuts, Dest);
    }
}

// Whether Elem.Intersect(O) and O.Intersect(Elem) make the very same call
// (the same function on the same operands), so that one answers for both:
// a line, arc or circle against one of another of these kinds. Two lines,
// two arcs or two circles do not (each side measures from itself).
bool SameCallBothWays(T2DElementType A, T2DElementType B)
{
    const auto known = [](T2DElementType k) { return k == etLine || k == etArc || k == etCircle; };
    return A != B && known(A) && known(B);
}

// The crossings of a pair found from A's side, for B's (SplitBoth).
struct TCrossing
{
    T2DPoint P1, P2;
    int K = 0;
    bool Known = false;
};

// The arrays of SplitBoth, kept per thread from call to call.
struct TSplitStore
{
    std::vector<int> StartA, PairsA, StartB, PairsB, Mirror, Fill, Candidates;
    std::vector<TCrossing> Known;
    std::vector<TCutOrder::TEntry> Order;

    void Recycle() noexcept
    {
        if (PairsA.capacity() + StartA.capacity() + StartB.capacity() > (size_t(1) << 18)) {
            *this = TSplitStore{};
            return;
        }
        for (auto *v : {&StartA, &PairsA, &StartB, &PairsB, &Mirror, &Fill, &Candidates})
            v->clear();
        Known.clear();
        Order.clear();
    }
};

// SplitInto(A, B, DestA) and then SplitInto(B, A, DestB), with one search
// for the pairs whose boxes meet (a relation that is symmetric, so B's
// candidates are A's turned round), and the crossings of a pair that both
// sides find by the same call (SameCallBothWays) computed once.
void SplitBoth(const T2DElemList &A, const T2DElemList &B, T2DElemList &DestA, T2DElemList &DestB,
               std::vector<uint8_t> *TouchA = nullptr, std::vector<uint8_t> *TouchB = nullptr, bool AlongEnds = false)
{
    // Lines only (the common case of booleans): the same cut on flat copies.
    if (BooleanDetail::SplitLinesBoth(A, B, DestA, DestB, TouchA, TouchB, AlongEnds))
        return;
    const TThreadScratch<TSplitStore> lease;
    TSplitStore &store = lease.Store;
    const int na = A.Count(), nb = B.Count();
    // The pairs from A's side: for A's element i, the B indices
    // PairsA[StartA[i]..StartA[i + 1]), ascending. Every element of A takes
    // part, since B's elements are tested against all kinds.
    std::vector<int> &startA = store.StartA, &pairsA = store.PairsA;
    startA.assign(size_t(na) + 1, 0);
    {
        TBoxGrid grid(B);
        std::vector<int> &candidates = store.Candidates;
        for (int i = 0; i < na; ++i) {
            grid.Query(BoxOf(A.Objects(i)), candidates);
            pairsA.insert(pairsA.end(), candidates.begin(), candidates.end());
            startA[size_t(i) + 1] = int(pairsA.size());
        }
    }
    // The same pairs from B's side, A indices ascending, each with the
    // position of its pair in PairsA.
    std::vector<int> &startB = store.StartB, &pairsB = store.PairsB, &mirror = store.Mirror;
    startB.assign(size_t(nb) + 1, 0);
    pairsB.resize(pairsA.size());
    mirror.resize(pairsA.size());
    for (const int j : pairsA)
        ++startB[size_t(j) + 1];
    for (size_t j = 1; j < startB.size(); ++j)
        startB[j] += startB[j - 1];
    {
        std::vector<int> &fill = store.Fill;
        fill.assign(startB.begin(), startB.end() - 1);
        for (int i = 0; i < na; ++i)
            for (int k = startA[size_t(i)]; k < startA[size_t(i) + 1]; ++k) {
                const int slot = fill[size_t(pairsA[size_t(k)])]++;
                pairsB[size_t(slot)] = i;
                mirror[size_t(slot)] = k;
            }
    }

    // Room for the pieces at once: an element gives one piece more than the
    // crossings it has, and rarely more crossings than candidates (which
    // may be many more than crossings: bounded by the elements).
    const int extra = int(std::min(pairsA.size(), 2 * (size_t(na) + size_t(nb))));
    DestA.Reserve(DestA.Count() + na + extra);
    DestB.Reserve(DestB.Count() + nb + extra);

    std::vector<TCrossing> &known = store.Known;
    known.resize(pairsA.size());
    T2DPointList cuts;
    std::vector<TCutOrder::TEntry> &order = store.Order;
    for (int i = 0; i < na; ++i) {
        const T2DElement *p = A.Objects(i);
        if (!Splittable(p))
            continue;
        const int first = startA[size_t(i)];
        const auto intersect = [&](int Slot, const T2DElement &O, T2DPoint &P1, T2DPoint &P2) {
            const int k = p->Intersect(O, P1, P2);
            if (SameCallBothWays(p->ElType(), O.ElType())) {
                TCrossing &c = known[size_t(first + Slot)];
                c.P1 = P1;
                c.P2 = P2;
                c.K = k;
                c.Known = true;
            }
            return k;
        };
        cuts.SetCount(0);
        uint8_t ends = 0;
        CollectCuts(*p, B, pairsA.data() + first, startA[size_t(i) + 1] - first, cuts, order, intersect, &ends, AlongEnds);
        AddPieces(*p, cuts, DestA, TouchA, ends);
    }
    for (int j = 0; j < nb; ++j) {
        const T2DElement *p = B.Objects(j);
        if (!Splittable(p))
            continue;
        const int first = startB[size_t(j)];
        const auto intersect = [&](int Slot, const T2DElement &O, T2DPoint &P1, T2DPoint &P2) {
            const TCrossing &c = known[size_t(mirror[size_t(first + Slot)])];
            if (!c.Known)
                return p->Intersect(O, P1, P2);
            P1 = c.P1;
            P2 = c.P2;
            return c.K;
        };
        cuts.SetCount(0);
        uint8_t ends = 0;
        CollectCuts(*p, A, pairsB.data() + first, startB[size_t(j) + 1] - first, cuts, order, intersect, &ends, AlongEnds);
        AddPieces(*p, cuts, DestB, TouchB, ends);
    }
}

// |distance to C - R| minimised over the candidate points: the distance of a
// curve that does not cross the circle (C, R), when the candidates include the
// curve's nearest and farthest points from C.
double CircleGap(const T2DPoint &C, double R, std::initializer_list<T2DPoint> Candidates)
{
    double best = GeomInfinity;
    for (const T2DPoint &p : Candidates)
        best = std::min(best, std::abs(Distance2D(p, C) - R));
    return best;
}

double LineCircleDistance(const T2DLine &L, const T2DCircle &C)
{
    return CircleGap(C.Center, C.CirRadius, {L.Pos1, L.Pos2, L.ClosestPoint(C.Center)});
}

// The arc's points on the line through its centre and P (those on the arc),
// where its distance to P has its extremes.
template <class F>
void ArcPointsTowards(const T2DArc &A, const T2DPoint &P, F &&Visit)
{
    if (IsEqualPoints2D(A.Center, P))
        return;
    const double a = Angle2D(A.Center, P), r = A.ArcRadius();
    for (double t : {a, a + Pi})
        if (A.AngleOnArc(t))
            Visit(PolarPoint2D(A.Center, r, t));
}

double ArcCircleDistance(const T2DArc &A, const T2DCircle &C)
{
    double best = CircleGap(C.Center, C.CirRadius, {A.Pos1, A.Pos2});
    if (IsEqualPoints2D(A.Center, C.Center))
        return std::min(best, std::abs(A.ArcRadius() - C.CirRadius));
    ArcPointsTowards(A, C.Center, [&](const T2DPoint &p) {
        best = std::min(best, std::abs(Distance2D(p, C.Center) - C.CirRadius));
    });
    return best;
}

double LineArcDistance(const T2DLine &L, const T2DArc &A)
{
    return std::min({DistanceToSegment2D(A.Pos1, L.Pos1, L.Pos2), DistanceToSegment2D(A.Pos2, L.Pos1, L.Pos2),
                     A.DistanceToPoint(L.Pos1), A.DistanceToPoint(L.Pos2),
                     A.DistanceToPoint(L.ClosestPoint(A.Center))});
}

double ArcArcDistance(const T2DArc &A1, const T2DArc &A2)
{
    double best = std::min({A2.DistanceToPoint(A1.Pos1), A2.DistanceToPoint(A1.Pos2), A1.DistanceToPoint(A2.Pos1),
                            A1.DistanceToPoint(A2.Pos2), A1.DistanceToPoint(A2.ClosestPoint(A1.ArcCenter())),
                            A2.DistanceToPoint(A1.ClosestPoint(A2.ArcCenter()))});
    // Interior closest points of arcs on different centres lie on the line
    // through the centres.
    ArcPointsTowards(A1, A2.Center, [&](const T2DPoint &p) { best = std::min(best, A2.DistanceToPoint(p)); });
    ArcPointsTowards(A2, A1.Center, [&](const T2DPoint &p) { best = std::min(best, A1.DistanceToPoint(p)); });
    return best;
}

double CircleCircleDistance(const T2DCircle &C1, const T2DCircle &C2)
{
    const double d = Distance2D(C1.Center, C2.Center);
    const double big = std::max(C1.CirRadius, C2.CirRadius), small = std::min(C1.CirRadius, C2.CirRadius);
    // One inside the other, or side by side.
    if (d + small <= big)
        return big - d - small;
    return std::max(d - C1.CirRadius - C2.CirRadius, 0.0);
}

} // namespace

// ---------------------------------------------------------------------------

void GetElemEndPoint(const T2DElement &Elem, bool First, T2DPoint &P)
{
    switch (Elem.ElType()) {
    case etLine: {
        const T2DLine &l = static_cast<const T2DLine &>(Elem);
        P = First ? l.Pos1 : l.Pos2;
        return;
    }
    case etArc: {
        const T2DArc &a = static_cast<const T2DArc &>(Elem);
        P = First ? a.Pos1 : a.Pos2;
        return;
    }
    case etCircle: {
        const T2DCircle &c = static_cast<const T2DCircle &>(Elem);
        P = T2DPoint{c.Center.x + c.CirRadius, c.Center.y};
        return;
    }
    case etList: {
        const T2DElemList &list = static_cast<const T2DElemList &>(Elem);
        const T2DElement *e = list.Count() == 0 ? nullptr : (First ? list.First() : list.Last());
        if (e)
            GetElemEndPoint(*e, First, P);
        else
            P = Zero2DPoint;
        return;
    }
    default:
        throw E2DError::CreateInvalidElType(&Elem);
    }
}

void GetElemTangent(const T2DElement &Elem, bool AtStart, T2DPoint &Dir)
{
    if (Elem.IsLine()) {
        Dir = static_cast<const T2DLine &>(Elem).NormDir();
        return;
    }
    const T2DArc &a = Elem.AsArc();
    const double angle = (AtStart ? a.Pos1Angle() : a.Pos2Angle()) + (a.ArcDir ? Pi / 2 : -Pi / 2);
    Dir = PolarVector2D(1, angle);
}

void CollectSplitPoints(const T2DElement &Elem, const T2DElemList &List, T2DPointList &Points)
{
    std::vector<TCutOrder::TEntry> order;
    CollectCuts(Elem, List, nullptr, -1, Points, order, TPlainIntersect{Elem});
}

namespace {

// The order array of CollectSplitPointsAmong, kept per thread: it is called
// once per element of an offset.
struct TCutOrderStore
{
    std::vector<TCutOrder::TEntry> Order;

    void Recycle() noexcept
    {
        if (Order.capacity() > (size_t(1) << 12))
            Order = {};
        else
            Order.clear();
    }
};

} // namespace

void CollectSplitPointsAmong(const T2DElement &Elem, const T2DElemList &List, const int *Candidates, int Count,
                             T2DPointList &Points)
{
    const TThreadScratch<TCutOrderStore> lease;
    CollectCuts(Elem, List, Candidates, std::max(Count, 0), Points, lease.Store.Order, TPlainIntersect{Elem});
}

void SplitElementsAtIntersections(const T2DElemList &Src, const T2DElemList &Others, T2DElemList &Dest)
{
    if (&Dest != &Src && &Dest != &Others) {
        SplitInto(Src, Others, Dest);
        return;
    }
    // Cutting into one of the inputs would cut the new pieces again.
    T2DElemList pieces;
    SplitInto(Src, Others, pieces);
    pieces.SetOwnsObjects(false);
    for (T2DElement *e : pieces) {
        e->SetOwner(nullptr);
        Dest.Add(std::unique_ptr<T2DElement>(e));
    }
}

std::unique_ptr<T2DLine> MergeCollinearLines(const T2DLine &L1, const T2DLine &L2)
{
    const T2DPoint d1 = L1.NormDir(), d2 = L2.NormDir();
    // Written so that the NaN directions of zero-length lines merge nothing.
    if (!(std::abs(Dot2D(d1, d2)) >= 0.999999))
        return nullptr;
    if (!(DistanceToLine2D(L1.Pos1, L2.Pos1, d2) <= GeomAccuracy))
        return nullptr;
    const int axis = std::abs(d2.y) < std::abs(d2.x) ? 0 : 1;
    const auto coord = [axis](const T2DPoint &p) { return axis == 0 ? p.x : p.y; };
    const double a1 = std::min(coord(L1.Pos1), coord(L1.Pos2)), a2 = std::max(coord(L1.Pos1), coord(L1.Pos2));
    const double b1 = std::min(coord(L2.Pos1), coord(L2.Pos2)), b2 = std::max(coord(L2.Pos1), coord(L2.Pos2));
    if (a1 - GeomAccuracy > b2 || a2 + GeomAccuracy < b1)
        return nullptr;
    // The ends on L2's line at the outer coordinates.
    const auto onL2 = [&](double v) {
        if (axis == 0)
            return T2DPoint{v, L2.Pos1.y + d2.y * (v - L2.Pos1.x) / d2.x};
        return T2DPoint{L2.Pos1.x + d2.x * (v - L2.Pos1.y) / d2.y, v};
    };
    auto r = std::make_unique<T2DLine>(onL2(std::min(a1, b1)), onL2(std::max(a2, b2)));
    r->SetColor(L1.Color());
    return r;
}

std::unique_ptr<T2DElement> MergeConcentricArcs(const T2DArc &A1, const T2DArc &A2)
{
    if (!IsEqualPoints2D(A1.Center, A2.Center) || !(std::abs(A1.ArcRadius() - A2.ArcRadius()) < GeomAccuracy))
        return nullptr;
    const auto fullCircle = [&A1]() { return std::make_unique<T2DCircle>(A1.Center, A1.ArcRadius()); };
    const bool a = A2.PointOnCircleOnArc(A1.Pos1), b = A2.PointOnCircleOnArc(A1.Pos2);
    const bool c = A1.PointOnCircleOnArc(A2.Pos1), d = A1.PointOnCircleOnArc(A2.Pos2);
    const bool sameDir = A1.ArcDir == A2.ArcDir;
    if (a && b && c && d) {
        if ((sameDir && IsEqualPoints2D(A1.Pos1, A2.Pos1)) || (!sameDir && IsEqualPoints2D(A1.Pos1, A2.Pos2)))
            return A1.MakeCopy();
        return fullCircle();
    }
    if (a && b && A2.PointOnCircleOnArc(A1.ArcCenter()))
        return A2.MakeCopy();
    if (c && d && A1.PointOnCircleOnArc(A2.ArcCenter()))
        return A1.MakeCopy();
    if (!a && !b && !c && !d)
        return nullptr;
    std::unique_ptr<T2DElement> copy = A1.MakeCopy();
    T2DArc &r = static_cast<T2DArc &>(*copy);
    if (a)
        r.Pos1 = sameDir ? A2.Pos1 : A2.Pos2;
    if (b && !IsEqualPoints2D(r.Pos1, r.Pos2))
        r.Pos2 = sameDir ? A2.Pos2 : A2.Pos1;
    if (IsEqualPoints2D(r.Pos1, r.Pos2))
        return fullCircle();
    return copy;
}

void MergeOverlappingElements(T2DElemList &List)
{
    const auto sameCircle = [](const T2DPoint &c1, double r1, const T2DPoint &c2, double r2) {
        return IsEqualPoints2D(c1, c2) && std::abs(r1 - r2) < GeomAccuracy;
    };
    const auto tryMerge = [&](const T2DElement &p, const T2DElement &q) -> std::unique_ptr<T2DElement> {
        switch (p.ElType()) {
        case etLine:
            if (q.IsLine())
                return MergeCollinearLines(static_cast<const T2DLine &>(p), static_cast<const T2DLine &>(q));
            return nullptr;
        case etArc: {
            const T2DArc &a = static_cast<const T2DArc &>(p);
            if (q.IsArc())
                return MergeConcentricArcs(a, static_cast<const T2DArc &>(q));
            if (q.IsCircle()) {
                const T2DCircle &c = static_cast<const T2DCircle &>(q);
                if (sameCircle(a.Center, a.ArcRadius(), c.Center, c.CirRadius))
                    return c.MakeCopy();
            }
            return nullptr;
        }
        case etCircle: {
            const T2DCircle &c = static_cast<const T2DCircle &>(p);
            if ((q.IsArc() && sameCircle(c.Center, c.CirRadius, static_cast<const T2DArc &>(q).Center,
                                         static_cast<const T2DArc &>(q).ArcRadius())) ||
                (q.IsCircle() && sameCircle(c.Center, c.CirRadius, static_cast<const T2DCircle &>(q).Center,
                                            static_cast<const T2DCircle &>(q).CirRadius)))
                return c.MakeCopy();
            return nullptr;
        }
        default:
            return nullptr;
        }
    };

    for (int i = 0; i < List.Count(); ++i) {
        T2DElement *p = List.Objects(i);
        if (!p || !(p->IsLine() || p->IsArc() || p->IsCircle()))
            continue;
        for (int j = i + 1; j < List.Count(); ++j) {
            const T2DElement *q = List.Objects(j);
            if (!q)
                continue;
            std::unique_ptr<T2DElement> merged = tryMerge(*p, *q);
            if (!merged)
                continue;
            const bool sameClass = merged->ElType() == p->ElType();
            // A list that owns nothing cannot take a new element of another
            // class in p's place: nobody would free it.
            if (!sameClass && !List.OwnsObjects())
                continue;
            List.Delete(j);
            merged->Data = p->Data;
            if (sameClass)
                p->Assign(*merged);
            else {
                List.Delete(i);
                p = merged.get();
                List.Insert(i, merged.release());
            }
            j = i;   // restart the scan at i + 1
        }
    }
}

double ElementsDistance(const T2DElement &E1, const T2DElement &E2)
{
    if (E1.IsIntersected(E2))
        return 0;
    const T2DElementType k1 = E1.ElType(), k2 = E2.ElType();
    if (k1 == etLine && k2 == etLine) {
        const T2DLine &a = static_cast<const T2DLine &>(E1), &b = static_cast<const T2DLine &>(E2);
        return std::min({DistanceToSegment2D(a.Pos1, b.Pos1, b.Pos2), DistanceToSegment2D(a.Pos2, b.Pos1, b.Pos2),
                         DistanceToSegment2D(b.Pos1, a.Pos1, a.Pos2), DistanceToSegment2D(b.Pos2, a.Pos1, a.Pos2)});
    }
    if (k1 == etLine && k2 == etArc)
        return LineArcDistance(static_cast<const T2DLine &>(E1), static_cast<const T2DArc &>(E2));
    if (k1 == etArc && k2 == etLine)
        return LineArcDistance(static_cast<const T2DLine &>(E2), static_cast<const T2DArc &>(E1));
    if (k1 == etArc && k2 == etArc)
        return ArcArcDistance(static_cast<const T2DArc &>(E1), static_cast<const T2DArc &>(E2));
    if (k1 == etCircle && k2 == etCircle)
        return CircleCircleDistance(static_cast<const T2DCircle &>(E1), static_cast<const T2DCircle &>(E2));
    if (k1 == etLine && k2 == etCircle)
        return LineCircleDistance(static_cast<const T2DLine &>(E1), static_cast<const T2DCircle &>(E2));
    if (k1 == etCircle && k2 == etLine)
        return LineCircleDistance(static_cast<const T2DLine &>(E2), static_cast<const T2DCircle &>(E1));
    if (k1 == etArc && k2 == etCircle)
        return ArcCircleDistance(static_cast<const T2DArc &>(E1), static_cast<const T2DCircle &>(E2));
    if (k1 == etCircle && k2 == etArc)
        return ArcCircleDistance(static_cast<const T2DArc &>(E2), static_cast<const T2DCircle &>(E1));
    return 0;
}

double MinElementsDistance(const T2DElemList &List, const T2DElement &Obj)
{
    double best = GeomInfinity;
    for (const T2DElement *e : List)
        if (e)
            best = std::min(best, ElementsDistance(*e, Obj));
    return best;
}

bool FindNearestBindPoint(const T2DElemList &Contour, const T2DPoint &Pos, double &Distance, T2DPoint &Point,
                          TBindPointTypes Kinds, TBindPointType &Kind)
{
    bool found = false;
    const auto offer = [&](const T2DPoint &p, TBindPointType kind) {
        const double d = Distance2D(p, Pos);
        if (d < Distance) {
            Distance = d;
            Point = p;
            Kind = kind;
            found = true;
        }
    };
    const bool ends = Kinds.Contains(bptEnd), middles = Kinds.Contains(bptMiddle),
               centres = Kinds.Contains(bptCenter);
    for (const T2DElement *e : Contour) {
        if (!e)
            continue;
        switch (e->ElType()) {
        case etLine: {
            const T2DLine &l = static_cast<const T2DLine &>(*e);
            if (ends) {
                offer(l.Pos1, bptEnd);
                offer(l.Pos2, bptEnd);
            }
            if (middles)
                offer(l.LineCenter(), bptMiddle);
            break;
        }
        case etArc: {
            const T2DArc &a = static_cast<const T2DArc &>(*e);
            if (ends) {
                offer(a.Pos1, bptEnd);
                offer(a.Pos2, bptEnd);
            }
            if (middles)
                offer(a.ArcCenter(), bptMiddle);
            if (centres)
                offer(a.Center, bptCenter);
            break;
        }
        case etCircle:
            if (centres)
                offer(static_cast<const T2DCircle &>(*e).Center, bptCenter);
            break;
        default:
            break;
        }
    }
    return found;
}

void ElasticMoveContour(T2DElemList &List, const T2DPoint &Delta, const T2DPoint &AMin, const T2DPoint &AMax)
{
    const auto inside = [&](const T2DPoint &p) { return IsPointInRect2D(p, AMin, AMax); };
    const T2DPoint half = Scale2D(Delta, 0.5);
    for (T2DElement *e : List) {
        if (!e)
            continue;
        switch (e->ElType()) {
        case etLine: {
            T2DLine &l = static_cast<T2DLine &>(*e);
            const bool in1 = inside(l.Pos1), in2 = inside(l.Pos2);
            if (!in1 && !in2)
                break;
            const T2DPoint p1 = in1 ? Add2D(l.Pos1, Delta) : l.Pos1, p2 = in2 ? Add2D(l.Pos2, Delta) : l.Pos2;
            // A line squeezed to nothing stays as it was.
            if (Distance2D(p1, p2) > GeomAccuracy) {
                l.Pos1 = p1;
                l.Pos2 = p2;
            }
            break;
        }
        case etArc: {
            T2DArc &a = static_cast<T2DArc &>(*e);
            const T2DPoint m = a.ArcCenter();
            const bool in1 = inside(a.Pos1), in2 = inside(a.Pos2), inM = inside(m);
            if (in1 && in2) {
                if (inM)
                    a.Move(Delta);
                else
                    a.From3Points(Add2D(a.Pos1, Delta), m, Add2D(a.Pos2, Delta));
            } else if (in1)
                a.From3Points(Add2D(a.Pos1, Delta), Add2D(m, half), a.Pos2);
            else if (in2)
                a.From3Points(a.Pos1, Add2D(m, half), Add2D(a.Pos2, Delta));
            else if (inM)
                a.From3Points(a.Pos1, Add2D(m, Delta), a.Pos2);
            break;
        }
        case etCircle: {
            T2DCircle &c = static_cast<T2DCircle &>(*e);
            if (inside(c.Center))
                c.Move(Delta);
            break;
        }
        default:
            break;
        }
    }
}

void SplitBothAtIntersections(const T2DElemList &A, const T2DElemList &B, T2DElemList &DestA, T2DElemList &DestB)
{
    SplitBothAtIntersections(A, B, DestA, DestB, nullptr, nullptr);
}

void SplitBothAtIntersections(const T2DElemList &A, const T2DElemList &B, T2DElemList &DestA, T2DElemList &DestB,
                              std::vector<uint8_t> *TouchA, std::vector<uint8_t> *TouchB, bool AlongEnds)
{
    const auto input = [&](const T2DElemList &D) { return &D == &A || &D == &B; };
    if (!input(DestA) && !input(DestB)) {
        SplitBoth(A, B, DestA, DestB, TouchA, TouchB, AlongEnds);
        return;
    }
    // Both cut before either input changes.
    T2DElemList piecesA, piecesB;
    SplitBoth(A, B, piecesA, piecesB, TouchA, TouchB, AlongEnds);
    for (auto [pieces, dest] : {std::pair{&piecesA, &DestA}, std::pair{&piecesB, &DestB}}) {
        pieces->SetOwnsObjects(false);
        for (T2DElement *e : *pieces) {
            e->SetOwner(nullptr);
            dest->Add(std::unique_ptr<T2DElement>(e));
        }
    }
}
