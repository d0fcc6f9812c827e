#include "geometry/ContourOffset2d.h"

#include "geometry/ContourNesting2d.h"
#include "geometry/ElementHelpers2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <numbers>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace {


inline bool IsLineOrArc(const T2DElement &E) noexcept
{
    return E.ElType() == etLine || E.ElType() == etArc;
}

// The unit normal to the left of a line (a zero-length line counts as one
// running along +x, as its direction angle 0 says).
inline T2DPoint LeftNormal(const T2DLine &L) noexcept
{
    const T2DPoint d = L.LineDir();
    const double len = d.Length();
    if (!(len > 0))
        return T2DPoint{std::cos(Pi / 2), 1};
    return T2DPoint{-d.y / len, d.x / len};
}

template <class T>
T *AddNew(T2DElemList &List, std::unique_ptr<T> E)
{
    T *p = E.get();
    List.Add(std::unique_ptr<T2DElement>(std::move(E)));
    return p;
}

// Makes the pieces of OffsetInto on the heap, for a list that owns them.
struct THeapPieces
{
    T2DLine *Line(T2DElemList &List, const T2DPoint &A, const T2DPoint &B)
    {
        return AddNew(List, std::make_unique<T2DLine>(A, B));
    }
    T2DArc *Arc(T2DElemList &List, const T2DPoint &A, const T2DPoint &B, const T2DPoint &C, bool Dir)
    {
        return AddNew(List, std::make_unique<T2DArc>(A, B, C, Dir));
    }
    T2DCircle &Copy(T2DElemList &List, const T2DCircle &C)
    {
        std::unique_ptr<T2DElement> copy = C.MakeCopy();
        auto &made = static_cast<T2DCircle &>(*copy);
        List.Add(std::move(copy));
        return made;
    }
};

// Storage for elements that live as long as one offset: made in place in
// chunks that are kept from call to call (per thread, see TThreadScratch),
// so that the many caps and offset pieces that the split only reads cost no
// allocation of their own.
template <class T>
class TElemPool
{
public:
    TElemPool() = default;
    TElemPool(const TElemPool &) = delete;
    TElemPool &operator=(const TElemPool &) = delete;
    ~TElemPool() { Reset(); }

    template <class... A>
    T *Make(A &&...Args)
    {
        const size_t chunk = FUsed / ChunkSize, slot = FUsed % ChunkSize;
        if (chunk == FChunks.size())
            FChunks.push_back(std::make_unique<TSlot[]>(ChunkSize));
        T *p = ::new (static_cast<void *>(FChunks[chunk][slot].Bytes)) T(std::forward<A>(Args)...);
        ++FUsed;
        return p;
    }

    // Ends the lives of all elements made; the memory stays unless it grew
    // large.
    void Reset() noexcept
    {
        for (size_t k = 0; k < FUsed; ++k)
            std::launder(reinterpret_cast<T *>(FChunks[k / ChunkSize][k % ChunkSize].Bytes))->~T();
        FUsed = 0;
        if (FChunks.size() > MaxKeptChunks)
            FChunks.resize(MaxKeptChunks);
    }

private:
    static constexpr size_t ChunkSize = 256;
    static constexpr size_t MaxKeptChunks = 16;
    struct alignas(T) TSlot
    {
        std::byte Bytes[sizeof(T)];
    };
    std::vector<std::unique_ptr<TSlot[]>> FChunks;
    size_t FUsed = 0;
};

// Makes the pieces of OffsetInto in pools, for a list that does not own
// them; circles (rare in a contour) are copied whole into Owned.
struct TPooledPieces
{
    TElemPool<T2DLine> Lines;
    TElemPool<T2DArc> Arcs;
    T2DElemList Owned;

    T2DLine *Line(T2DElemList &List, const T2DPoint &A, const T2DPoint &B)
    {
        T2DLine *l = Lines.Make(A, B);
        List.Add(l);
        return l;
    }
    T2DArc *Arc(T2DElemList &List, const T2DPoint &A, const T2DPoint &B, const T2DPoint &C, bool Dir)
    {
        T2DArc *a = Arcs.Make(A, B, C, Dir);
        List.Add(a);
        return a;
    }
    T2DCircle &Copy(T2DElemList &List, const T2DCircle &C)
    {
        std::unique_ptr<T2DElement> copy = C.MakeCopy();
        auto &made = static_cast<T2DCircle &>(*copy);
        List.Add(&made);
        Owned.Add(std::move(copy));
        return made;
    }

    void Recycle() noexcept
    {
        Lines.Reset();
        Arcs.Reset();
        Owned.Clear();
    }
};

// What a round-capped offset of one distance keeps per thread from call to
// call: its pieces (see TPooledPieces) and its arrays.
struct TDirectScratch
{
    TPooledPieces Pieces;
    std::vector<std::pair<const TObject *, int>> SourceOf;
    std::vector<int> PieceSrc, Near, Candidates, CapNear;
    std::vector<Elements2dDetail::TElemBox> Boxes;

    void Recycle() noexcept
    {
        Pieces.Recycle();
        const auto recycle = [](auto &V) {
            if (V.capacity() > (size_t(1) << 16))
                V = {};
            else
                V.clear();
        };
        recycle(SourceOf);
        recycle(PieceSrc);
        recycle(Near);
        recycle(Candidates);
        recycle(CapNear);
        recycle(Boxes);
    }
};

// A genuine offset piece: its Data refers to itself.
template <class T>
T *Mark(T *E)
{
    E->Data = E;
    return E;
}

// OffsetElement with the pieces made by Make (see THeapPieces).
template <class TMake>
void OffsetInto(const T2DElement &Elem, T2DElemList &List, bool RoundEnds, double Dist, const T2DPoint &RefPoint,
                TMake &Make)
{
    const double x = Dist;
    switch (Elem.ElType()) {
    case etLine: {
        const T2DLine &l = static_cast<const T2DLine &>(Elem);
        const T2DPoint xn = Scale2D(LeftNormal(l), x);
        if (RoundEnds)
            Make.Arc(List, Sub2D(l.Pos1, xn), Add2D(l.Pos1, xn), l.Pos1, false);
        Mark(Make.Line(List, Add2D(l.Pos1, xn), Add2D(l.Pos2, xn)));
        if (RoundEnds)
            Make.Arc(List, Add2D(l.Pos2, xn), Sub2D(l.Pos2, xn), l.Pos2, false);
        return;
    }
    case etArc: {
        const T2DArc &a = static_cast<const T2DArc &>(Elem);
        const double r = a.ArcRadius();
        const T2DPoint u1 = a.Pos1Dir(), u2 = a.Pos2Dir();
        const double s = a.ArcDir ? -x : x;
        const T2DPoint su1 = Scale2D(u1, s), su2 = Scale2D(u2, s);
        T2DArc *cap1 = nullptr;
        if (RoundEnds)
            cap1 = Make.Arc(List, Sub2D(a.Pos1, su1), Add2D(a.Pos1, su1), a.Pos1, false);
        T2DArc *offset = nullptr;
        if (s + r > GeomTinyEps)
            offset = Mark(Make.Arc(List, Add2D(a.Pos1, su1), Add2D(a.Pos2, su2), a.Center, a.ArcDir));
        if (!RoundEnds)
            return;
        T2DArc *cap2 = Make.Arc(List, Add2D(a.Pos2, su2), Sub2D(a.Pos2, su2), a.Pos2, false);
        // Caps that cross each other (a short arc offset by much) are cut
        // where they meet, so that the pieces connect.
        T2DPoint p1, p2;
        const int k = cap1->Intersect(*cap2, p1, p2);
        if (k <= 0)
            return;
        if (!offset) {
            const T2DPoint p = k == 2 && Distance2D(p2, cap2->Pos2) > Distance2D(p1, cap2->Pos2) ? p2 : p1;
            cap1->Pos2 = p;
            cap2->Pos1 = p;
            return;
        }
        if (k != 2)
            return;
        const bool secondFarther = Distance2D(p2, a.Center) > Distance2D(p1, a.Center);
        const T2DPoint f = secondFarther ? p2 : p1, g = secondFarther ? p1 : p2;
        const T2DArc rest1(g, cap1->Pos2, cap1->Center, cap1->ArcDir);
        const T2DArc rest2(cap2->Pos1, g, cap2->Center, cap2->ArcDir);
        cap1->Pos2 = f;
        cap2->Pos1 = f;
        Make.Arc(List, rest1.Pos1, rest1.Pos2, rest1.Center, rest1.ArcDir);
        Make.Arc(List, rest2.Pos1, rest2.Pos2, rest2.Center, rest2.ArcDir);
        return;
    }
    case etCircle: {
        const T2DCircle &c = static_cast<const T2DCircle &>(Elem);
        const bool inside = Distance2D(c.Center, RefPoint) < c.CirRadius;
        const double r = inside != c.Dir ? c.CirRadius + x : c.CirRadius - x;
        if (r > GeomAccuracy)
            Make.Copy(List, c).CirRadius = r;
        return;
    }
    default:
        return;
    }
}

inline void SetEnd(T2DElement &E, const T2DPoint &P) noexcept
{
    if (E.IsLine())
        static_cast<T2DLine &>(E).Pos2 = P;
    else
        static_cast<T2DArc &>(E).Pos2 = P;
}

inline void SetStart(T2DElement &E, const T2DPoint &P) noexcept
{
    if (E.IsLine())
        static_cast<T2DLine &>(E).Pos1 = P;
    else
        static_cast<T2DArc &>(E).Pos1 = P;
}

// The corner of a line L and an arc A where the infinite line meets A's
// circle (see TrimOffsetCorner); E1End is the end point of the first element.
bool LineArcCorner(const T2DLine &L, const T2DArc &A, bool LineFirst, const T2DPoint &E1End, T2DPoint &P)
{
    const T2DPoint d = L.LineDir();
    double t[2] = {0, 0};
    int n = IntersectLineCircleParams2D(L.Pos1, d, A.Center, A.ArcRadius(), t[0], t[1]);
    const auto acceptable = [LineFirst](double v) { return LineFirst ? v > GeomAccuracy : v < 1 - GeomAccuracy; };
    if (n == 2) {
        if (!acceptable(t[1]))
            n = 1;
        if (!acceptable(t[0])) {
            t[0] = t[1];
            --n;
        }
    }
    const auto rightSide = [&](const T2DPoint &Q) {
        return LineFirst ? Dot2D(Sub2D(L.Pos2, L.Pos1), Sub2D(Q, L.Pos1)) > 0
                         : Dot2D(Sub2D(L.Pos1, L.Pos2), Sub2D(Q, L.Pos2)) > 0;
    };
    if (n == 1) {
        const T2DPoint q = AddScaled2D(L.Pos1, d, t[0]);
        if (!rightSide(q))
            return false;
        P = q;
        return true;
    }
    if (n != 2)
        return false;
    const T2DPoint q0 = AddScaled2D(L.Pos1, d, t[0]), q1 = AddScaled2D(L.Pos1, d, t[1]);
    const bool ok0 = rightSide(q0), ok1 = rightSide(q1);
    if (!ok0 && !ok1)
        return false;
    if (ok0 && ok1)
        P = Distance2D(q1, E1End) < Distance2D(q0, E1End) ? q1 : q0;
    else
        P = ok0 ? q0 : q1;
    return true;
}

inline bool HasOffset(const T2DElement *E) noexcept
{
    return E && (E->IsLine() || E->IsArc() || E->IsCircle());
}

// Finds the elements of a source contour that come within reach of a piece,
// through a uniform grid of their boxes, so that testing every piece of an
// offset against the source stays near linear. Only lines, arcs and circles
// take part: other kinds have no offset and no side to keep a distance from.
// Small sources are scanned whole.
class TSourceIndex
{
public:
    explicit TSourceIndex(const T2DElemList &ASrc) : FSrc(ASrc) {}

    // Whether Any looks the elements up in a grid.
    bool Indexed() const noexcept { return FSrc.Count() >= GridThreshold; }

    // Calls Test(i) for the source elements i whose box lies within Reach of
    // Piece's box (for small sources: for all of them), each at most once,
    // until one returns true; the result is whether one did.
    template <class F>
    bool Any(const T2DElement &Piece, double Reach, F &&Test)
    {
        const int n = FSrc.Count();
        if (n < GridThreshold) {
            for (int i = 0; i < n; ++i)
                if (HasOffset(FSrc.Objects(i)) && Test(i))
                    return true;
            return false;
        }
        if (!FBuilt)
            Build();
        if (++FStamp == 0) {
            std::fill(FSeen.begin(), FSeen.end(), 0);
            FStamp = 1;
        }
        bool found = false;
        const auto visit = [&](int i) {
            if (found || FSeen[size_t(i)] == FStamp)
                return;
            FSeen[size_t(i)] = FStamp;
            found = Test(i);
        };
        for (int i : FCells.Always())
            visit(i);
        if (found)
            return true;
        T2DPoint mn, mx;
        Piece.Gabarits(mn, mx);
        const double grow = Reach + Margin;
        const bool ranged = FCells.ForEachIn(mn.x - grow, mn.y - grow, mx.x + grow, mx.y + grow, [&](int i) {
            const TBox &b = FBoxes[size_t(i)];
            if (!(b.x1 - grow > mx.x || mn.x > b.x2 + grow || b.y1 - grow > mx.y || mn.y > b.y2 + grow))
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

private:
    static constexpr int GridThreshold = 64;
    static constexpr int MaxCellsPerBox = 64;
    // Crossings are reported a little outside the elements' boxes.
    static constexpr double Margin = 0.01;

    using TBox = Elements2dDetail::TBoxCells::TBox;

    void Build()
    {
        FBuilt = true;
        const int n = FSrc.Count();
        FBoxes.assign(size_t(n), TBox{0, 0, 0, 0});
        FSeen.assign(size_t(n), 0);
        using TCells = Elements2dDetail::TBoxCells;
        FCells.Build(n, Margin, MaxCellsPerBox, [&](int i, TBox &B) {
            const T2DElement *e = FSrc.Objects(i);
            if (!HasOffset(e))
                return TCells::bkNone;
            T2DPoint mn, mx;
            e->Gabarits(mn, mx);
            if (!(std::isfinite(mn.x) && std::isfinite(mn.y) && std::isfinite(mx.x) && std::isfinite(mx.y)) ||
                mx.x - mn.x > 1e15 || mx.y - mn.y > 1e15)
                return TCells::bkAlways;
            B = FBoxes[size_t(i)] = TBox{mn.x, mn.y, mx.x, mx.y};
            return TCells::bkBoxed;
        });
    }

    const T2DElemList &FSrc;
    bool FBuilt = false;
    std::vector<TBox> FBoxes;
    Elements2dDetail::TBoxCells FCells;
    std::vector<uint32_t> FSeen;
    uint32_t FStamp = 0;
};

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
    explicit TSourceDistance(const T2DElemList &ASrc) : FSrc(ASrc)
    {
        const int n = ASrc.Count();
        FInfo.resize(size_t(n));
        for (int i = 0; i < n; ++i) {
            const T2DElement *e = ASrc.Objects(i);
            if (HasOffset(e))
                Describe(*e, FInfo[size_t(i)]);
        }
    }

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

    static void Describe(const T2DElement &E, TShape &S)
    {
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

    // Whether Piece (described by Shape) lies within Limit of source element I.
    // (Most pairs part at their boxes: that test is kept inline.)
    bool Within(int I, const T2DElement &Piece, const TShape &Shape, double Limit) const
    {
        const TShape &s = FInfo[size_t(I)];
        // Lower bounds reject only clearly beyond the limit and beyond the
        // tolerances by which the crossing tests let nearly touching
        // elements meet (the exact distance is 0 then).
        const double floor = std::max(Limit + 1e-9 * (1 + std::abs(Limit)), RejectFloor);
        if (s.Boxed && Shape.Boxed) {
            const double gx = std::max({s.Min.x - Shape.Max.x, Shape.Min.x - s.Max.x, 0.0});
            const double gy = std::max({s.Min.y - Shape.Max.y, Shape.Min.y - s.Max.y, 0.0});
            if (gx * gx + gy * gy > floor * floor)
                return false;
        }
        return Near(I, Piece, Shape, Limit, floor);
    }

private:
    // Within for a pair whose boxes do not part them.
    [[gnu::noinline]] bool Near(int I, const T2DElement &Piece, const TShape &Shape, double Limit,
                                double floor) const
    {
        const TShape &s = FInfo[size_t(I)];
        if (s.Round && RingGap(s.C, s.R, Shape) > floor)
            return false;
        if (Shape.Round && RingGap(Shape.C, Shape.R, s) > floor)
            return false;
        // End points close enough settle it the other way.
        if (s.Ends && Shape.Ends) {
            for (const T2DPoint *p : {&Shape.P1, &Shape.P2}) {
                if (s.Line ? DistanceToSegment2D(*p, s.P1, s.P2) <= Limit
                           : std::min(Distance2D(*p, s.P1), Distance2D(*p, s.P2)) <= Limit)
                    return true;
            }
            if (Shape.Line &&
                (DistanceToSegment2D(s.P1, Shape.P1, Shape.P2) <= Limit ||
                 DistanceToSegment2D(s.P2, Shape.P1, Shape.P2) <= Limit))
                return true;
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

    // The distance of P from the arc A (with a span).
    static double ArcPointDistance(const TShape &A, const T2DPoint &P)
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

    static bool LineArcWithin(const TShape &L, const TShape &A, double Limit)
    {
        return DistanceToSegment2D(A.P1, L.P1, L.P2) <= Limit || DistanceToSegment2D(A.P2, L.P1, L.P2) <= Limit ||
               ArcPointDistance(A, L.P1) <= Limit || ArcPointDistance(A, L.P2) <= Limit ||
               ArcPointDistance(A, ClosestPointOnSegment2D(A.C, L.P1, L.P2)) <= Limit;
    }

    // Whether the segment L crosses the arc A.
    static bool LineArcCross(const TShape &L, const TShape &A)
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
    std::vector<TShape> FInfo;
};

// One source element as a run meets it: itself, or for a mirrored run a
// reversed copy kept on the stack (with Data, so that a circle's copy keeps
// its source's).
class TRunElement
{
public:
    // Null for kinds without an offset.
    const T2DElement *Make(const T2DElement &Elem, bool Reversed)
    {
        switch (Elem.ElType()) {
        case etLine: {
            if (!Reversed)
                return &Elem;
            const T2DLine &l = static_cast<const T2DLine &>(Elem);
            FLine.Pos1 = l.Pos2;
            FLine.Pos2 = l.Pos1;
            return &FLine;
        }
        case etArc: {
            if (!Reversed)
                return &Elem;
            const T2DArc &a = static_cast<const T2DArc &>(Elem);
            FArc.Pos1 = a.Pos2;
            FArc.Pos2 = a.Pos1;
            FArc.Center = a.Center;
            FArc.ArcDir = !a.ArcDir;
            return &FArc;
        }
        case etCircle:
            if (!Reversed)
                return &Elem;
            FCircle.Assign(Elem);
            FCircle.Dir = !FCircle.Dir;
            return &FCircle;
        default:
            return nullptr;
        }
    }

private:
    T2DLine FLine;
    T2DArc FArc;
    T2DCircle FCircle;
};

// Where a piece of a sharp-cornered run came from: its source element and
// that element's ends in the direction of the run.
struct TRunSource
{
    const T2DElement *Src;
    T2DPoint S, E;
    double Dist;   // the distance the run offset it by
};

// Hands the pieces of From over to the end of To (which must own them).
void MoveAll(T2DElemList &From, T2DElemList &To)
{
    From.SetOwnsObjects(false);
    To.AddList(From, false);
    From.Clear();
    From.SetOwnsObjects(true);
}

// Clears the offset markers of the pieces of List that refer to W's pieces:
// W dies with the call, and returned pieces must not point into it. Other
// Data (a circle's copy keeps its source's) stays.
void ClearMarkers(T2DElemList &List, const T2DElemList &W)
{
    std::vector<const TObject *> markers(W.begin(), W.end());
    std::sort(markers.begin(), markers.end());
    for (T2DElement *e : List)
        if (e && e->Data && std::binary_search(markers.begin(), markers.end(), e->Data))
            e->Data = nullptr;
}

// Reverses every piece and the order of List, keeping the first piece first:
// the pieces of a mirrored run turned back to the caller's direction.
void TurnBack(T2DElemList &List)
{
    if (List.Count() < 2) {
        if (List.Count() == 1 && List.First())
            List.First()->InvertDirection();
        return;
    }
    List.InvertDirection();
    T2DElement *first = List.Extract(List.Count() - 1);
    List.Insert(0, first);
}

// Keeps the pieces of the owning List whose Keep flag is set, in their order,
// and frees the others, in one pass.
void KeepPieces(T2DElemList &List, const std::vector<uint8_t> &Keep)
{
    const int n = List.Count();
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        T2DElement *e = List.Objects(i);
        if (Keep[size_t(i)])
            List.SetObjects(kept++, e);
        else
            delete e;
    }
    for (int i = n - 1; i >= kept; --i) {
        List.SetObjects(i, nullptr);
        List.Delete(i);
    }
}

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
template <class F>
void JoinCorner(T2DElement &E1, T2DElement &E2, T2DElemList &List, const T2DPoint *Vertex, bool Cw, F &&Fits)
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
template <class F>
void MendJunctions(T2DElemList &P, std::vector<uint8_t> &Keep, F &&Valid)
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
bool ShortSharpPoint(const T2DElemList &Src, const std::vector<double> &Dists, int I, bool Loose = false)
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

// The box by which the split pairs pieces up: only pieces whose boxes meet
// (with a margin for the crossings reported a little outside an element) are
// tested for crossings; a piece without a usable box meets every other.
using TPieceBox = Elements2dDetail::TElemBox;

inline TPieceBox PieceBox(const T2DElement *E)
{
    return Elements2dDetail::ElemBox(E);
}

inline bool BoxesMeet(const TPieceBox &A, const TPieceBox &B, double Gap) noexcept
{
    return !A.Valid || !B.Valid || Elements2dDetail::BoxesOverlap(A, B, Gap);
}

// The margin by which the split pairs boxes up.
constexpr double SplitBoxMargin = 0.01;

// The boxes of the pieces of an offset (PieceBox) with a uniform grid over
// them, so that the pieces near a given box are found without a pass over
// all of them. Few pieces are simply scanned.
class TPieceBoxes
{
public:
    // Boxes is kept in Storage.
    TPieceBoxes(const T2DElemList &K, std::vector<TPieceBox> &Storage) : Boxes(Storage)
    {
        const int n = K.Count();
        Boxes.resize(size_t(n));
        for (int j = 0; j < n; ++j)
            Boxes[size_t(j)] = PieceBox(K.Objects(j));
        if (n < GridThreshold)
            return;
        FCells.BuildFrom(Boxes, SplitBoxMargin, MaxCellsPerBox);
        FIndexed = true;
        FSeen.assign(size_t(n), 0);
    }

    // The indices of the pieces whose boxes meet Box widened by Gap (all
    // pieces without a box, and all of them for a query without one),
    // ascending, in Result.
    void Near(const TPieceBox &Box, double Gap, std::vector<int> &Result)
    {
        Result.clear();
        const int n = int(Boxes.size());
        const auto scan = [&] {
            for (int j = 0; j < n; ++j)
                if (BoxesMeet(Box, Boxes[size_t(j)], Gap))
                    Result.push_back(j);
        };
        if (!FIndexed || !Box.Valid) {
            scan();
            return;
        }
        if (++FStamp == 0) {
            std::fill(FSeen.begin(), FSeen.end(), 0);
            FStamp = 1;
        }
        const auto take = [&](int j) {
            if (FSeen[size_t(j)] == FStamp)
                return;
            FSeen[size_t(j)] = FStamp;
            if (BoxesMeet(Box, Boxes[size_t(j)], Gap))
                Result.push_back(j);
        };
        for (const int j : FCells.Always())
            take(j);
        if (!FCells.ForEachIn(Box.x1 - Gap, Box.y1 - Gap, Box.x2 + Gap, Box.y2 + Gap, take)) {
            Result.clear();
            scan();
            return;
        }
        std::sort(Result.begin(), Result.end());
    }

    // Whether Near looks the boxes up in a grid rather than passing over
    // all of them.
    bool Indexed() const noexcept { return FIndexed; }

    std::vector<TPieceBox> &Boxes;

private:
    static constexpr int GridThreshold = 64;
    static constexpr int MaxCellsPerBox = 64;

    Elements2dDetail::TBoxCells FCells;
    bool FIndexed = false;
    std::vector<uint32_t> FSeen;
    uint32_t FStamp = 0;
};

// What CapFallsAway keeps from cap to cap within one offset. The turn it
// leaves out at each end of a cap, with its cosine and sine, for caps of
// radii within a hair of R: the caps of one run differ in radius by rounding
// only, and a turn taken for a radius a little above the cap's own is only
// wider (more cautious). And, where few pieces are passed over whole, the
// pieces whose boxes reach the boxes Ends around the last cap's ends, widened
// a little: the caps of two elements around one vertex share their ends, and
// the second takes the pieces of the first (more pieces to test is only more
// cautious).
struct TCapMemo
{
    explicit TCapMemo(std::vector<int> &ANear) : Near(ANear) {}

    double Rho = 0, R = 0;
    double Beta = 0, Cos = 1, Sin = 0;

    bool Found = false;
    TPieceBox Ends[2];
    std::vector<int> &Near;   // (the caller's scratch space)
};

// Whether no piece that the split can cut from the cap X (a clockwise arc
// around a vertex V of the source, run I's) stays Reach away from the source,
// so that the whole cap can go without being cut. Caps around a vertex where
// the contour runs on lie over the next (or previous) element: all their
// points but those near their ends come nearer to it than the distance. A
// piece cut from the middle holds such a point; one near an end only when
// something crosses the cap there, which is looked for among the pieces of
// K whose boxes reach an end. False when that cannot be shown (nothing is
// lost: the cap is then split and measured as any piece).
bool CapFallsAway(const T2DArc &X, const T2DElemList &Src, int I, bool Closed, double Reach, const T2DElemList &K,
                  TPieceBoxes &Boxes, std::vector<int> &Candidates, TCapMemo &Memo)
{
    // Crossings lie up to a few GeomAccuracy off the curves (touching
    // circles); the points taken as near are that much nearer still.
    constexpr double Slack = 5 * GeomAccuracy;
    const T2DPoint v = X.Center;
    const double r = Distance2D(X.Pos1, v);
    const double rho = Reach - Slack;
    if (X.ArcDir || !(rho > 0) || !(r > rho) || !(r < 1e9) || !(std::abs(Distance2D(X.Pos2, v) - r) < 1e-9 * (1 + r)))
        return false;
    const T2DPoint u1 = Scale2D(Sub2D(X.Pos1, v), 1 / r), u2 = Scale2D(Sub2D(X.Pos2, v), 1 / r);
    // Clockwise from u1 to u2.
    double sweep = std::atan2(Cross2D(u2, u1), Dot2D(u1, u2));
    if (sweep <= 0)
        sweep += 2 * Pi;
    // The ends left out: wider than where the cap comes as far as rho from a
    // neighbour running straight on (acos(rho / r)).
    // (Taken for the radius R of Memo, when r lies within 2e-9 r below it.)
    if (!(Memo.Rho == rho && r <= Memo.R && r >= Memo.R * (1 - 2e-9))) {
        Memo.Rho = rho;
        Memo.R = r * (1 + 1e-9);
        Memo.Beta = 1.5 * std::acos(rho / Memo.R) + 1e-3;
        Memo.Cos = std::cos(Memo.Beta);
        Memo.Sin = std::sin(Memo.Beta);
    }
    const double beta = Memo.Beta;
    const double middle = sweep - 2 * beta;
    if (!(middle > 1e-6))
        return false;
    const double cb = Memo.Cos, sb = Memo.Sin;
    const T2DPoint ma{u1.x * cb + u1.y * sb, u1.y * cb - u1.x * sb};   // u1 turned clockwise by beta
    const T2DPoint mb{u2.x * cb - u2.y * sb, u2.y * cb + u2.x * sb};   // u2 turned back by beta
    // The middle directions run clockwise from ma to mb. (Near its ends the
    // answer may be either: the bounds below are taken there from ma and mb,
    // which differ from q by rounding only.)
    const auto holds = [&](const T2DPoint &q) {
        const bool afterA = Cross2D(ma, q) <= 0, beforeB = Cross2D(q, mb) <= 0;
        return middle <= Pi ? afterA && beforeB : afterA || beforeB;
    };
    const auto minDot = [&](const T2DPoint &q) {
        return holds(Negate2D(q)) ? -1.0 : std::min(Dot2D(ma, q), Dot2D(mb, q));
    };
    const auto maxDot = [&](const T2DPoint &q) { return holds(q) ? 1.0 : std::max(Dot2D(ma, q), Dot2D(mb, q)); };

    // Whether every middle point V + r*u lies within rho of element J, which
    // ends at V.
    const auto covers = [&](int J) {
        const T2DElement *e = Src.Objects(J);
        if (!e || !IsLineOrArc(*e))
            return false;
        T2DPoint s, f;
        GetElemEndPoint(*e, true, s);
        GetElemEndPoint(*e, false, f);
        // (Either end will do where they tie: the end taken is measured.)
        const bool atStart = LengthSqr2D(Sub2D(s, v)) <= LengthSqr2D(Sub2D(f, v));
        const T2DPoint end = atStart ? s : f;
        const double gap = Distance2D(end, v);
        const double limit = rho - gap;
        if (!(gap < GeomAccuracy) || !(limit > 0))
            return false;
        if (e->IsLine()) {
            // Within the strip along the line, by less than limit off it.
            const T2DPoint d = Sub2D(atStart ? f : s, end);
            const double len = d.Length();
            if (!(len >= r + gap) || !(limit < r))
                return false;
            const T2DPoint w = Scale2D(d, 1 / len);
            return minDot(w) > std::sqrt(1 - (limit / r) * (limit / r)) + 1e-12;
        }
        // An arc: the point's direction from the arc's centre stays within
        // its sweep (it turns from the end to the side the arc runs on, by
        // less than a quarter turn), and its distance from the centre within
        // limit of the radius.
        const T2DArc &a = static_cast<const T2DArc &>(*e);
        const double big = Distance2D(a.Pos1, a.Center);
        if (!(big > 0.01 * r) || !(big < 1e9) || !(std::abs(Distance2D(a.Pos2, a.Center) - big) < 1e-9 * (1 + big)))
            return false;
        const T2DPoint e0 = Scale2D(Sub2D(end, a.Center), 1 / Distance2D(end, a.Center));
        const T2DPoint w = atStart == a.ArcDir ? e0.PerpCCW() : e0.PerpCW();
        const T2DPoint other = atStart ? f : s;
        const T2DPoint e1 = Scale2D(Sub2D(other, a.Center), 1 / Distance2D(other, a.Center));
        const double turn = Cross2D(e0, e1) * (atStart == a.ArcDir ? 1 : -1), along = Dot2D(e0, e1);
        if (!(std::isfinite(turn) && std::isfinite(along)))
            return false;
        // How far the middle points lie ahead of the centre along e0: at
        // least R + r * minDot(e0), with the end's radius taken short by
        // the difference allowed above. Above 0 the turn stays below a
        // quarter turn and its tangent below r / ahead. A cap's circle that
        // leaves the centre outside (R > r) bounds the turn by asin(r / R)
        // too.
        const double m0 = minDot(e0);
        const double ahead = big - 1e-9 * (1 + big) + r * m0;
        const bool outside = big > 1.01 * r;
        if (!outside && !(ahead > 1e-6 * big))
            return false;
        // The sweep from this end beyond that bound (a sweep of a quarter
        // turn or more is beyond it).
        if (turn > 0 && along > 0) {
            const bool bySine = outside && turn > r / big + 1e-6;
            const bool byTangent = ahead > 1e-6 * big && turn > along * (r / ahead) + 1e-6;
            if (!bySine && !byTangent)
                return false;
        } else if (turn == 0)
            return false;
        const double lo = (limit * limit - 2 * big * limit - r * r) / (2 * r * big);
        const double hi = (limit * limit + 2 * big * limit - r * r) / (2 * r * big);
        return minDot(w) > 1e-9 && m0 > lo && maxDot(e0) < hi;
    };
    const int n = Src.Count();
    bool covered = false;
    // The neighbour past the end of element I that V is (the one that
    // usually covers the cap) first, the element itself last.
    int order[3] = {-1, 1, 0};
    if (const T2DElement *own = Src.Objects(I); own && IsLineOrArc(*own)) {
        T2DPoint s, f;
        GetElemEndPoint(*own, true, s);
        GetElemEndPoint(*own, false, f);
        if (LengthSqr2D(Sub2D(f, v)) < LengthSqr2D(Sub2D(s, v)))
            std::swap(order[0], order[1]);
    }
    for (const int k : order) {
        if (covered)
            break;
        int j = I + k;
        if (j < 0 || j >= n) {
            if (!Closed)
                continue;
            j = (j + n) % n;
        }
        covered = covers(j);
    }
    if (!covered)
        return false;

    // Nothing may cross the cap near its ends (away from the end points
    // themselves, where the split does not cut).
    const double zone = r * beta + Slack;
    const double reachBox = zone + 2 * SplitBoxMargin;
    const T2DPoint ends[2] = {X.Pos1, X.Pos2};
    TPieceBox near[2];
    for (int m = 0; m < 2; ++m)
        near[m] = TPieceBox{ends[m].x - reachBox, ends[m].y - reachBox, ends[m].x + reachBox, ends[m].y + reachBox, true};
    // (Squared distances: the bounds keep margins far above their rounding.)
    constexpr double EndPoint = 0.9 * GeomAccuracy;
    const double zone2 = zone * zone;
    const auto nearEnd = [&](const T2DPoint &P) {
        const double d1 = LengthSqr2D(Sub2D(P, X.Pos1)), d2 = LengthSqr2D(Sub2D(P, X.Pos2));
        if (d1 < EndPoint * EndPoint || d2 < EndPoint * EndPoint)
            return false;   // an end point: never a cut
        return !(d1 > zone2 && d2 > zone2);
    };
    // The pieces whose boxes reach a box around either end (all of them
    // when K is small: a pass over it costs less than the look-ups).
    const auto crossesNearEnd = [&](int J) {
        const T2DElement *o = K.Objects(J);
        if (!o || o == &X)
            return false;
        T2DPoint p1, p2;
        const int k = X.Intersect(*o, p1, p2);
        if (k == -1) {
            if (IsLineOrArc(*o)) {
                T2DPoint e;
                for (bool first : {true, false}) {
                    GetElemEndPoint(*o, first, e);
                    if (nearEnd(e))
                        return true;
                }
            }
            return false;
        }
        return (k >= 1 && nearEnd(p1)) || (k == 2 && nearEnd(p2));
    };
    if (!Boxes.Indexed()) {
        const auto within = [](const TPieceBox &Small, const TPieceBox &Big) {
            return Big.x1 <= Small.x1 && Big.y1 <= Small.y1 && Big.x2 >= Small.x2 && Big.y2 >= Small.y2;
        };
        const TPieceBox *ends = Memo.Ends;
        if (!(Memo.Found && ((within(near[0], ends[0]) && within(near[1], ends[1])) ||
                             (within(near[1], ends[0]) && within(near[0], ends[1]))))) {
            for (int m = 0; m < 2; ++m) {
                const TPieceBox &q = near[m];
                const double pad = 1e-9 * (1 + std::max({std::abs(q.x1), std::abs(q.y1), std::abs(q.x2), std::abs(q.y2)}));
                Memo.Ends[m] = TPieceBox{q.x1 - pad, q.y1 - pad, q.x2 + pad, q.y2 + pad, true};
            }
            const TPieceBox &e0 = ends[0], &e1 = ends[1];
            // Most pieces miss the box around both ends at once.
            const TPieceBox both{std::min(e0.x1, e1.x1), std::min(e0.y1, e1.y1), std::max(e0.x2, e1.x2),
                                 std::max(e0.y2, e1.y2), true};
            const TPieceBox *boxes = Boxes.Boxes.data();
            const int count = K.Count();
            Memo.Near.clear();
            for (int j = 0; j < count; ++j) {
                const TPieceBox &b = boxes[j];
                // (Without branches: most pieces miss by one coordinate or
                // other.)
                if (b.Valid & ((b.x1 > both.x2) | (both.x1 > b.x2) | (b.y1 > both.y2) | (both.y1 > b.y2)))
                    continue;
                if (!b.Valid || BoxesMeet(b, e0, 0) || BoxesMeet(b, e1, 0))
                    Memo.Near.push_back(j);
            }
            Memo.Found = true;
        }
        for (const int j : Memo.Near)
            if (crossesNearEnd(j))
                return false;
        return true;
    }
    for (const TPieceBox &q : near) {
        Boxes.Near(q, 0, Candidates);
        for (const int j : Candidates)
            if (crossesNearEnd(j))
                return false;
    }
    return true;
}

// SplitElementsAtIntersections(W, K, P) where only the pieces that Drop (a
// piece, the index in W of what it was cut from) does not reject are
// wanted: the rest are measured on the stack and never made, and the pieces
// of a piece of W that Whole says falls away completely are not cut at all.
// Boxes holds K's (PieceBox); candidates is scratch space. The result:
// whether the split's first piece is in P.
template <class FWhole, class FDrop>
bool SplitKeeping(const T2DElemList &W, const T2DElemList &K, TPieceBoxes &Boxes, int KShift, T2DElemList &P,
                  std::vector<int> &candidates, FWhole &&Whole, FDrop &&Drop)
{
    T2DPointList cuts;
    bool first = true, firstKept = false;
    int w = 0;   // the piece of W being cut
    // A piece is measured on the stack and made only when it is kept.
    const auto offer = [&](auto &&Piece, const T2DElement &Of) {
        Piece.Data = Of.Data;
        Piece.SetColor(Of.Color());
        const bool keep = !Drop(Piece, w);
        if (first)
            firstKept = keep;
        first = false;
        if (!keep)
            return;
        std::unique_ptr<T2DElement> made;
        if constexpr (std::is_same_v<std::decay_t<decltype(Piece)>, T2DLine>)
            made = std::make_unique<T2DLine>(Piece.Pos1, Piece.Pos2);
        else
            made = std::make_unique<T2DArc>(Piece.Pos1, Piece.Pos2, Piece.Center, Piece.ArcDir);
        made->Data = Of.Data;
        made->SetColor(Of.Color());
        P.Add(std::move(made));
    };
    for (; w < W.Count(); ++w) {
        const T2DElement *x = W.Objects(w);
        if (!x || !(x->IsLine() || x->IsArc() || x->IsCircle()))
            continue;
        if (Whole(*x, w)) {
            first = false;
            continue;
        }
        Boxes.Near(Boxes.Boxes[size_t(w + KShift)], SplitBoxMargin, candidates);
        cuts.SetCount(0);
        CollectSplitPointsAmong(*x, K, candidates.data(), int(candidates.size()), cuts);
        if (x->IsCircle()) {
            const T2DCircle &c = static_cast<const T2DCircle &>(*x);
            if (cuts.Count() < 2) {
                std::unique_ptr<T2DElement> copy = c.MakeCopy();
                const bool keep = !Drop(*copy, w);
                if (first)
                    firstKept = keep;
                first = false;
                if (keep)
                    P.Add(std::move(copy));
                continue;
            }
            for (int k = 0; k < cuts.Count(); ++k) {
                const T2DPoint &a = cuts[k], &b = cuts[(k + 1) % cuts.Count()];
                T2DPoint m;
                if (Elements2dDetail::CirclePieceInHalves(c.Center, c.CirRadius, a, b, m)) {
                    offer(T2DArc(a, m, c.Center, true), c);
                    offer(T2DArc(m, b, c.Center, true), c);
                } else
                    offer(T2DArc(a, b, c.Center, true), c);
            }
            continue;
        }
        T2DPoint a, b;
        GetElemEndPoint(*x, true, a);
        for (int k = 0; k <= cuts.Count(); ++k) {
            if (k < cuts.Count())
                b = cuts[k];
            else
                GetElemEndPoint(*x, false, b);
            if (x->IsLine())
                offer(T2DLine(a, b), *x);
            else {
                const T2DArc &arc = static_cast<const T2DArc &>(*x);
                offer(T2DArc(a, b, arc.Center, arc.ArcDir), *x);
            }
            a = b;
        }
    }
    return firstKept;
}

// The common steps of EquidistantContour and EquidistantContourVar for a
// source that is not a single circle. Dists holds each element's distance as
// the caller gave it; ValidDist is the largest of them (made positive). With Mirror the run is made on the
// reversed contour with the distances negated, and the result turned back
// (see EquidistantContour). Points says which elements a few tolerances long
// a sharp-jointed run takes as points (see ShortSharpPoint): none (0), those
// that keep the distance (1), all (2). Mend mends the junctions; so does
// Glance for a sharp-jointed run, its glancing corners too.
void OffsetContour(const T2DElemList &Src, T2DElemList &Dest, const T2DPoint &RefPoint,
                   const std::vector<double> &Dists, double ValidDist, uint8_t Joint, int Mode, bool Mirror,
                   int Points = 0, bool Mend = false, bool Glance = false)
{
    const bool closed = Src.IsClosedContour();
    const bool round = Joint == 0;
    const int n = Src.Count();

    // The pieces that come nearer to Src than the smallest distance (less
    // the tolerance) cannot lie on the offset.
    double reach = GeomInfinity;
    for (size_t i = 0; i < Dists.size(); ++i)
        if (HasOffset(Src.Objects(int(i))))
            reach = std::min(reach, std::abs(Dists[i]) - GeomAccuracy);
    const bool filtered = reach >= 0 && reach < GeomInfinity;

    // One contour with round caps and one distance: the pieces that the
    // filter below drops are never made, and caps that fall away as a whole
    // are not cut (see CapFallsAway). What is left, and its order, is what
    // the split and the filter give. The offset pieces are then only read:
    // they live in the thread's pools.
    const bool direct = round && !Mend && Mode != 1 && Mode != 2 && filtered && ValidDist - GeomAccuracy == reach;
    std::optional<TThreadScratch<TDirectScratch>> scratch;
    if (direct)
        scratch.emplace();

    // W: the offset pieces, in the order of the run. With sharp joints an
    // element shorter than the tolerance is left out: it is a point at this
    // scale, its direction is noise, and the corners of its offset would
    // point anywhere. (Round joints keep it: its caps and its offset are what
    // connects the caps of its neighbours.)
    T2DElemList W;
    W.SetOwnsObjects(!direct);
    W.Reserve(round ? 3 * n : n);   // a line gives a cap at each end
    std::vector<TRunSource> info;   // sharp joints: the source of each piece of W
    // The source element of each genuine offset piece (by its marker).
    std::vector<std::pair<const TObject *, int>> ownSourceOf;
    auto &sourceOf = scratch ? scratch->Store.SourceOf : ownSourceOf;
    // Round caps: the source element of each piece of W.
    std::vector<int> ownPieceSrc;
    std::vector<int> &pieceSrc = scratch ? scratch->Store.PieceSrc : ownPieceSrc;
    {
        TRunElement run;
        for (int k = 0; k < n; ++k) {
            const int i = Mirror ? n - 1 - k : k;
            const T2DElement *src = Src.Objects(i);
            const T2DElement *e = src ? run.Make(*src, Mirror) : nullptr;
            if (!e)
                continue;
            const double dist = Mirror ? -Dists[size_t(i)] : Dists[size_t(i)];
            const bool ends = IsLineOrArc(*e);
            if (!round && ends &&
                (e->ObjLength() < GeomAccuracy || (Points > 0 && ShortSharpPoint(Src, Dists, i, Points > 1))))
                continue;
            const int before = W.Count();
            if (scratch)
                OffsetInto(*e, W, round, dist, RefPoint, scratch->Store.Pieces);
            else
                OffsetElement(*e, W, round, dist, RefPoint);
            for (int m = before; m < W.Count(); ++m)
                if (W.Objects(m)->Data == W.Objects(m))
                    sourceOf.emplace_back(W.Objects(m), i);
            if (round)
                pieceSrc.resize(size_t(W.Count()), i);
            if (Joint == 1 && W.Count() > before) {
                T2DPoint s{0, 0}, f{0, 0};
                if (ends) {
                    GetElemEndPoint(*e, true, s);
                    GetElemEndPoint(*e, false, f);
                }
                for (int m = before; m < W.Count(); ++m)
                    info.push_back(TRunSource{src, s, f, dist});
            }
        }
    }
    if (W.Count() == 0)
        return;
    if (Joint == 1 && W.Count() > 1)
        JoinRun(W, info, closed);
    if (Mend && (Joint == 0 || Glance))
        TrimGlancingCorners(W, closed);
    else if (Joint == 0)
        TrimFlatInnerCorners(W, closed);

    // K holds every piece, also the two caps of an open contour's ends that
    // leave W below: they cut the other pieces but are never part of the
    // result. Cutting a piece against itself yields nothing, so K can hold
    // the same elements instead of copies.
    T2DElemList K;
    K.SetOwnsObjects(false);
    K.AddList(W, false);
    T2DElemList openCaps;
    openCaps.SetOwnsObjects(W.OwnsObjects());
    if (Joint == 0 && !closed) {
        if (W.Count() > 0)
            openCaps.Add(W.Extract(W.Count() - 1));
        if (W.Count() > 0)
            openCaps.Add(W.Extract(0));
    }

    // Whether a piece comes within Limit of Src. A piece cut from the offset
    // of element i lies exactly |Dist_i| from it all along: that element
    // need not be measured when the limit is below that.
    std::sort(sourceOf.begin(), sourceOf.end());
    TSourceIndex source(Src);
    TSourceDistance distance(Src);
    // The source element whose offset a piece was cut from, or -1.
    const auto ownOf = [&](const T2DElement &Piece) {
        if (!Piece.Data)
            return -1;
        const auto it =
            std::lower_bound(sourceOf.begin(), sourceOf.end(), std::pair<const TObject *, int>(Piece.Data, -1));
        return it != sourceOf.end() && it->first == Piece.Data ? it->second : -1;
    };
    const auto within = [&](const T2DElement &Piece, double Limit, const int *Likely = nullptr,
                            int LikelyCount = 0) {
        if (!(Limit >= 0))
            return false;
        int own = ownOf(Piece);
        if (own >= 0 && !(std::abs(Dists[size_t(own)]) > Limit + 1e-9 * (1 + Limit)))
            own = -1;
        TSourceDistance::TShape shape;
        TSourceDistance::Describe(Piece, shape);
        const auto test = [&](int i) { return i != own && distance.Within(i, Piece, shape, Limit); };
        // The elements Likely first (valid indices, in reach or not): where a
        // piece falls away, the one it comes too near to is mostly a
        // neighbour of its own element, and the look-up is spared.
        for (int k = 0; k < LikelyCount; ++k)
            if (HasOffset(Src.Objects(Likely[k])) && test(Likely[k]))
                return true;
        return source.Any(Piece, Limit, test);
    };
    // Whether a piece comes nearer to the source than it may: such a piece
    // lies inside the offset and cannot be on its boundary. With one distance
    // this is within(Piece, reach). With a distance per element a piece of
    // element i keeps from element j the smaller of their two distances: at a
    // sharp corner the piece of the nearer element runs on to the corner,
    // within the farther one's distance of its end, and that is as far as a
    // corner piece must keep. A piece of no element (caps, bridges) keeps the
    // smallest distance of all.
    double farthest = 0;
    for (const double d : Dists)
        farthest = std::max(farthest, std::abs(d) - GeomAccuracy);
    const bool varied = reach < farthest - 1e-12;
    const auto tooNear = [&](const T2DElement &Piece) {
        if (!varied)
            return within(Piece, reach);
        const int own = ownOf(Piece);
        if (own < 0)
            return within(Piece, reach);
        const double ownDist = std::abs(Dists[size_t(own)]);
        TSourceDistance::TShape shape;
        TSourceDistance::Describe(Piece, shape);
        return source.Any(Piece, ownDist - GeomAccuracy, [&](int j) {
            const double limit = std::min(ownDist, std::abs(Dists[size_t(j)])) - GeomAccuracy;
            return j != own && limit >= 0 && distance.Within(j, Piece, shape, limit);
        });
    };
    T2DElemList P;
    bool firstKept = false;
    if (direct) {
        TDirectScratch &store = scratch->Store;
        P.Reserve(n);
        TPieceBoxes boxes(K, store.Boxes);
        std::vector<int> &near = store.Near;
        TCapMemo memo(store.CapNear);
        int likely[4] = {0, 0, 0, 0}, likelyCount = 0, likelyOf = -1;
        const int shift = openCaps.Count() == 2 ? 1 : 0;   // an open contour's first cap left W
        firstKept = SplitKeeping(
            W, K, boxes, shift, P, store.Candidates,
            [&](const T2DElement &X, int I) {
                return X.IsArc() && !X.Data &&
                       CapFallsAway(static_cast<const T2DArc &>(X), Src, pieceSrc[size_t(I + shift)], closed, reach,
                                    K, boxes, near, memo);
            },
            [&](const T2DElement &Piece, int I) {
                if (!source.Indexed())
                    return within(Piece, reach);
                // The neighbours of the piece's own element first.
                const int own = pieceSrc[size_t(I + shift)];
                if (own != likelyOf) {
                    likelyOf = own;
                    likelyCount = 0;
                    for (const int k : {1, -1, 2, -2}) {
                        const int j = closed ? ((own + k) % n + n) % n : own + k;
                        if (j >= 0 && j < n && j != own)
                            likely[likelyCount++] = j;
                    }
                }
                return within(Piece, reach, likely, likelyCount);
            });
    } else
        SplitElementsAtIntersections(W, K, P);
    if (P.Count() == 0)
        return;

    if (Mode == 1) {
        ClearMarkers(P, W);
        if (Mirror)
            P.InvertDirection();
        MoveAll(P, Dest);
        return;
    }

    // The nearest genuine offset piece to RefPoint that keeps its distance
    // from Src starts the result. Candidates are taken nearest first, the
    // first in list order among equally near ones. A piece whose ends are
    // not apart by more than the tolerance (the offset of an element shorter
    // than it) cannot start one: the tracer would find it closed at once.
    int start = -1;
    {
        std::vector<std::pair<double, int>> candidates;
        candidates.reserve(size_t(P.Count()));
        for (int i = 0; i < P.Count(); ++i) {
            const T2DElement *e = P.Objects(i);
            if (!e || !e->Data)
                continue;
            if (IsLineOrArc(*e)) {
                T2DPoint a, b;
                GetElemEndPoint(*e, true, a);
                GetElemEndPoint(*e, false, b);
                if (Distance2D(a, b) < 2 * GeomAccuracy)
                    continue;
            }
            const double d = e->DistanceToPoint(RefPoint);
            if (d < GeomInfinity)
                candidates.emplace_back(d, i);
        }
        std::sort(candidates.begin(), candidates.end());
        for (const auto &[d, i] : candidates) {
            (void)d;
            // (The direct path kept only pieces that keep this distance.)
            if (direct || !tooNear(*P.Objects(i))) {
                start = i;
                break;
            }
        }
    }

    if (Mode == 2) {
        if (start > 0)
            P.Exchange(0, start);
        ClearMarkers(P, W);
        if (Mirror)
            TurnBack(P);
        MoveAll(P, Dest);
        return;
    }

    // One contour. Without a piece that keeps its distance the offset has
    // vanished (the source is too narrow for it): nothing is added.
    if (start < 0)
        return;
    // Only the pieces that keep the distance from the source can lie on the
    // offset: the tracer never sees the others, so a junction where pieces
    // meet at almost the same angle (round corners of elements shorter than
    // the tolerance, nearly tangent arcs) cannot lead it inside. With a
    // distance per element the smallest one is the measure: a sharp corner
    // between a near and a far element comes closer to the far one than its
    // own distance.
    if (direct) {
        // P holds the kept pieces only: the start goes first as the filter
        // below would put it (in the place of the split's first piece, or
        // before all when that one was dropped).
        if (firstKept)
            P.Exchange(0, start);
        else if (start > 0)
            P.Insert(0, P.Extract(start));
    } else {
        std::vector<uint8_t> keep(size_t(P.Count()), 1);
        if (filtered) {
            for (int k = 0; k < P.Count(); ++k) {
                const T2DElement *piece = P.Objects(k);
                if (k != start && piece && tooNear(*piece))
                    keep[size_t(k)] = 0;
            }
        }
        if (Mend) {
            MendJunctions(P, keep, [&](const T2DElement &Piece) { return !filtered || !tooNear(Piece); });
            keep[size_t(start)] = 1;
            DropDeadEnds(P, keep, start);
        }
        P.Exchange(0, start);
        std::swap(keep[0], keep[size_t(start)]);
        KeepPieces(P, keep);
    }

    // Traced into a list of its own: the tracer may reverse what it has
    // gathered, which must never touch what Dest held before.
    T2DElemList traced;
    const T2DElement *startPiece = P.First();
    T2DPoint startAt{0, 0};
    const bool startEnds = startPiece && IsLineOrArc(*startPiece);
    if (startEnds)
        GetElemEndPoint(*startPiece, true, startAt);
    TraceContour(P, traced);
    // Where the tracer runs into a dead end it turns back over the start
    // and goes on the other way: a contour that closes like that runs
    // against the offset pieces (and the source). It is turned round, to
    // start with the start piece again.
    T2DPoint startNow{0, 0};
    if (startEnds)
        GetElemEndPoint(*startPiece, true, startNow);
    if (startEnds && !IsEqualPoints2D(startNow, startAt) && traced.Count() > 1 && !HasGap(traced)) {
        const int at = traced.IndexOf(startPiece);
        if (at >= 0) {
            traced.InvertDirection();
            const int m = traced.Count(), first = m - 1 - at;
            std::vector<T2DElement *> order(static_cast<size_t>(m));
            for (int k = 0; k < m; ++k)
                order[size_t(k)] = traced.Objects((first + k) % m);
            for (int k = 0; k < m; ++k)
                traced.SetObjects(k, order[size_t(k)]);
        }
    }
    // A contour that does not close is made again: with sharp joints first
    // with the elements a few tolerances long taken as points (their corners
    // may have gone astray, see ShortSharpPoint), then with its junctions
    // mended (see MendJunctions); as last resorts with all of those elements
    // taken as points, and then with the glancing corners trimmed as round
    // joints have them (see TrimGlancingCorners): where the offsets of two
    // arcs meeting almost tangentially pass each other at a glancing angle
    // without a crossing found, the sharp corner follows their tangents out
    // and back, and the pieces do not connect.
    if (closed && HasGap(traced)) {
        if (!Mend) {
            bool any = false;
            for (int i = 0; Joint == 1 && Points == 0 && i < n && !any; ++i)
                any = ShortSharpPoint(Src, Dists, i);
            OffsetContour(Src, Dest, RefPoint, Dists, ValidDist, Joint, Mode, Mirror, any ? 1 : Points, !any);
            return;
        }
        bool more = false;
        for (int i = 0; Joint == 1 && Points < 2 && i < n && !more; ++i)
            more = ShortSharpPoint(Src, Dists, i, true) && !(Points == 1 && ShortSharpPoint(Src, Dists, i));
        if (more) {
            OffsetContour(Src, Dest, RefPoint, Dists, ValidDist, Joint, Mode, Mirror, 2, false);
            return;
        }
        if (Joint == 1 && !Glance) {
            OffsetContour(Src, Dest, RefPoint, Dists, ValidDist, Joint, Mode, Mirror, Points, true, true);
            return;
        }
    }
    if (Mirror && traced.Count() > 0) {
        if (traced.IsClosedContour())
            TurnBack(traced);
        else
            traced.InvertDirection();
    }
    // The traced contour leaves without markers, and so does everything Dest
    // held before (the caller's pieces of earlier runs included); only the
    // markers that are set are written, to keep the pass over a long Dest a
    // read.
    for (T2DElement *e : traced)
        if (e)
            e->Data = nullptr;
    for (T2DElement *e : Dest)
        if (e && e->Data)
            e->Data = nullptr;
    MoveAll(traced, Dest);
}

// A single circle: grows by Dist when RefPoint lying strictly inside it
// equals its Dir, else shrinks.
bool OffsetSingleCircle(const T2DElemList &Src, T2DElemList &Dest, const T2DPoint &RefPoint,
                        const TOffsetDistances *Distances, double Dist)
{
    if (Src.Count() != 1 || !Src.First() || !Src.First()->IsCircle())
        return false;
    const T2DCircle &c = static_cast<const T2DCircle &>(*Src.First());
    if (Distances)
        Dist = (*Distances)(c);
    const bool inside = Distance2D(c.Center, RefPoint) < c.CirRadius;
    const double r = inside != c.Dir ? c.CirRadius - Dist : c.CirRadius + Dist;
    if (r > GeomAccuracy) {
        std::unique_ptr<T2DElement> copy = c.MakeCopy();
        static_cast<T2DCircle &>(*copy).CirRadius = r;
        Dest.Add(std::move(copy));
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------

void OffsetMidPoint(const T2DElement &Elem, T2DPoint &P, double Dist)
{
    switch (Elem.ElType()) {
    case etLine: {
        // The left normal from the unit direction: cos and sin of the line
        // angle plus a quarter turn without the angle (a zero-length line
        // keeps the angle path, whose direction is angle 0 there).
        const T2DLine &l = static_cast<const T2DLine &>(Elem);
        const T2DPoint d = l.LineDir();
        const double len = d.Length();
        if (len > 0 && std::isfinite(len)) {
            const T2DPoint c = l.LineCenter();
            P = T2DPoint{c.x + (-d.y / len) * Dist, c.y + (d.x / len) * Dist};
        } else
            P = PolarPoint2D(l.LineCenter(), Dist, l.LineAngle() + Pi / 2);
        return;
    }
    case etArc: {
        // Along the unit vector from the centre to the middle point.
        const T2DArc &a = static_cast<const T2DArc &>(Elem);
        const T2DPoint mid = a.ArcCenter();
        const double dist = a.ArcDir ? -Dist : Dist;
        const T2DPoint v = Sub2D(mid, a.Center);
        const double len = v.Length();
        if (len > 0 && std::isfinite(len))
            P = T2DPoint{mid.x + (v.x / len) * dist, mid.y + (v.y / len) * dist};
        else
            P = PolarPoint2D(mid, dist, Angle2D(a.Center, mid));
        return;
    }
    default: {
        const T2DCircle &c = Elem.AsCircle();
        P = T2DPoint{c.Center.x + c.CirRadius + (c.Dir ? Dist : -Dist), c.Center.y};
        return;
    }
    }
}

void OffsetElement(const T2DElement &Elem, T2DElemList &List, bool RoundEnds, double Dist, const T2DPoint &RefPoint)
{
    THeapPieces make;
    OffsetInto(Elem, List, RoundEnds, Dist, RefPoint, make);
}

bool TrimOffsetCorner(T2DElement &E1, T2DElement &E2)
{
    // Only lines and arcs have ends to move.
    if (!IsLineOrArc(E1) || !IsLineOrArc(E2))
        return false;
    T2DPoint s1, e1;
    GetElemEndPoint(E1, true, s1);
    GetElemEndPoint(E1, false, e1);
    const auto apply = [&](const T2DPoint &P) {
        SetEnd(E1, P);
        SetStart(E2, P);
        return true;
    };

    T2DPoint p1, p2;
    const int n = E1.Intersect(E2, p1, p2);
    if (n >= 1 && !IsEqualPoints2D(p1, s1)) {
        if (n == 2 && Distance2D(p2, e1) < Distance2D(p1, e1))
            return apply(p2);
        return apply(p1);
    }

    if (E1.IsLine() && E2.IsLine()) {
        const T2DLine &l1 = static_cast<const T2DLine &>(E1), &l2 = static_cast<const T2DLine &>(E2);
        double t = 0;
        if (!IntersectLinesParam2D(l1.Pos1, l1.LineDir(), l2.Pos1, l2.LineDir(), t))
            return false;
        return apply(AddScaled2D(l1.Pos1, l1.LineDir(), t));
    }
    T2DPoint p;
    if (E1.IsLine() && E2.IsArc()) {
        if (LineArcCorner(static_cast<const T2DLine &>(E1), static_cast<const T2DArc &>(E2), true, e1, p))
            return apply(p);
        return false;
    }
    if (E1.IsArc() && E2.IsLine()) {
        if (LineArcCorner(static_cast<const T2DLine &>(E2), static_cast<const T2DArc &>(E1), false, e1, p))
            return apply(p);
        return false;
    }
    return false;   // two arcs that do not meet
}

void JoinOffsetPieces(T2DElement &E1, T2DElement &E2, T2DElemList &List)
{
    // Without a vertex JoinCorner never asks Fits.
    JoinCorner(E1, E2, List, nullptr, false, [](const T2DLine &) { return true; });
}

void EquidistantContour(const T2DElemList &Src, T2DElemList &Dest, const T2DPoint &RefPoint, double Dist,
                        uint8_t Joint, int Mode)
{
    if (OffsetSingleCircle(Src, Dest, RefPoint, nullptr, Dist))
        return;
    // A negative distance is the mirror image of a positive one on the
    // reversed contour; running it that way keeps the caps on the offset
    // side and lets the tracer follow the valid side (the face to the left
    // of the pieces).
    const bool mirror = Dist < 0;
    const double d = mirror ? -Dist : Dist;
    const std::vector<double> dists(size_t(Src.Count()), Dist);
    OffsetContour(Src, Dest, RefPoint, dists, d, Joint, Mode, mirror);
}

void EquidistantContourVar(const T2DElemList &Src, T2DElemList &Dest, const TOffsetDistances &Distances,
                           const T2DPoint &RefPoint, uint8_t Joint, int Mode)
{
    if (OffsetSingleCircle(Src, Dest, RefPoint, &Distances, 0))
        return;
    std::vector<double> dists;
    dists.reserve(size_t(Src.Count()));
    double lo = 0, hi = 0;
    for (const T2DElement *e : Src) {
        const double d = e ? Distances(*e) : 0;
        dists.push_back(d);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    // All distances on the right: the mirror image as in EquidistantContour.
    const bool mirror = lo < 0 && hi <= 0;
    OffsetContour(Src, Dest, RefPoint, dists, mirror ? -lo : hi, Joint, Mode, mirror);
}
