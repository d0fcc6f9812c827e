#include "geometry/ContourNesting2d.h"

#include "geometry/ContourContainment2d.h"
#include "geometry/ElementHelpers2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

namespace {

using Elements2dDetail::CopyElement;
using Elements2dDetail::EndOf;
using Elements2dDetail::IsChainable;
using Elements2dDetail::IsExactly;
using Elements2dDetail::StartOf;

// Restores a list's ownership flag on every exit.
class TOwnsGuard
{
public:
    TOwnsGuard(T2DElemList &AList, bool ATemporary) noexcept : FList(AList), FOwns(AList.OwnsObjects())
    {
        AList.SetOwnsObjects(ATemporary);
    }
    ~TOwnsGuard() { FList.SetOwnsObjects(FOwns); }
    TOwnsGuard(const TOwnsGuard &) = delete;
    TOwnsGuard &operator=(const TOwnsGuard &) = delete;

private:
    T2DElemList &FList;
    bool FOwns;
};

// An element as an ordered contour: the exact class without a dynamic_cast.
inline TOrderedContour *AsOrderedContour(T2DElement *E) noexcept
{
    if (E && IsExactly<TOrderedContour>(*E))
        return static_cast<TOrderedContour *>(E);
    return dynamic_cast<TOrderedContour *>(E);
}

using namespace NestingDetail;

void CutAtPinches(std::vector<T2DElement *> &Chain, std::vector<size_t> &Sizes, bool Near = false);
bool DirectedChains(const T2DElemList &Work, std::vector<size_t> &Order, std::vector<size_t> &Sizes);

// Moves the owned elements First..Last into the owning list Dest, whose
// storage grows once; nothing moves unless all do (only the reservation can
// fail, and the appends after it cannot).
template <class It>
void MoveInto(T2DElemList &Dest, It First, It Last)
{
    Dest.Reserve(Dest.Count() + int(Last - First));
    for (It it = First; it != Last; ++it)
        Dest.Add(it->release());
}

// Takes every element out of Work and hands them over chain by chain, in the
// chains that repeated FindContour calls on Work would take: Work's own
// reordering makes the same chains in one pass (first free element in list
// order, first matching continuation in list order, reversals as needed) and
// lays them out one after another. Two neighbours in that order belong to
// one chain exactly when the first one's end meets the second one's start:
// a chain only ends when no free element touches its end, so the next chain
// never starts there. OnChain(first, last, closed) receives each chain as
// owned elements and must take all of them; a closed chain that passes a
// point twice is handed over loop by loop (CutAtPinches).
//
// Where every line and arc of Work has one starting at its end (the pieces
// of a boolean, contours each drawn one way round), the chains follow the
// elements' own directions instead (DirectedChains): taken either way round
// at a vertex where two regions touch, a chain would run round one region
// and back along the other, and the contours made of it would no longer
// bound the region the elements bound.
template <class F>
void TakeChains(T2DElemList &Work, F &&OnChain)
{
    if (Work.Count() == 0)
        return;
    std::vector<size_t> order, sizes;
    const bool directed = DirectedChains(Work, order, sizes);
    if (!directed)
        Work.OrderContours(false);
    std::vector<std::unique_ptr<T2DElement>> items;
    items.reserve(size_t(Work.Count()));
    {
        TOwnsGuard guard(Work, false);
        for (T2DElement *e : Work) {
            if (e && e->Owner() == &Work)
                e->SetOwner(nullptr);
            items.emplace_back(e);
        }
        Work.Clear();
    }
    const size_t n = items.size();
    std::vector<size_t> ends;   // with directed chains: where each chain ends in items
    if (directed) {
        std::vector<std::unique_ptr<T2DElement>> laid;
        laid.reserve(n);
        size_t from = 0;
        for (size_t size : sizes) {
            for (size_t k = from; k < from + size; ++k)
                laid.push_back(std::move(items[order[k]]));
            from += size;
            ends.push_back(laid.size());
        }
        items = std::move(laid);
    }
    std::vector<T2DElement *> chain;
    std::vector<size_t> loops;
    size_t i = 0, next = 0;
    while (i < n) {
        const T2DElement *e = items[i].get();
        size_t j = i + 1;
        if (!e) {
            // An empty entry chains with nothing and forms no contour.
            i = j;
            ++next;
            continue;
        }
        bool closed = true;   // a circle, an ellipse or anything without ends is a contour by itself
        if (directed) {
            j = ends[next++];
            closed = !IsChainable(e) || j - i >= 2;
        } else if (IsChainable(e)) {
            while (j < n && IsChainable(items[j].get()) && IsEqualPoints2D(EndOf(items[j - 1].get()), StartOf(items[j].get())))
                ++j;
            closed = j - i >= 2 && IsEqualPoints2D(StartOf(e), EndOf(items[j - 1].get()));
        }
        if (closed && j - i > 2) {
            // A closed chain that passes a point twice is handed over loop by
            // loop.
            chain.clear();
            for (size_t k = i; k < j; ++k)
                chain.push_back(items[k].get());
            CutAtPinches(chain, loops, directed);
            if (loops.size() > 1) {
                for (size_t k = i; k < j; ++k)
                    (void)items[k].release();
                for (size_t k = i; k < j; ++k)
                    items[k].reset(chain[k - i]);
                size_t from = i;
                for (size_t size : loops) {
                    OnChain(items.begin() + std::ptrdiff_t(from), items.begin() + std::ptrdiff_t(from + size), true);
                    from += size;
                }
                i = j;
                continue;
            }
        }
        OnChain(items.begin() + std::ptrdiff_t(i), items.begin() + std::ptrdiff_t(j), closed);
        i = j;
    }
}

// TakeChains for the callers that keep only the closed chains: each becomes
// a new TContour handed to Add, and the open ones are freed.
template <class TContour, class F>
void TakeClosedChains(T2DElemList &Work, F &&Add)
{
    TakeChains(Work, [&](auto first, auto last, bool closed) {
        if (!closed) {
            for (auto it = first; it != last; ++it)
                it->reset();
            return;
        }
        auto contour = std::make_unique<TContour>();
        MoveInto(*contour, first, last);
        Add(std::move(contour));
    });
}

// ---------------------------------------------------------------------------
// The turning rule.


// The turn from the end tangent T of the element before to candidate C
// (already running away from the junction). False when C doubles back.
bool EvaluateTurn(const T2DPoint &T, const T2DElement &C, bool Turn, double &Angle, double &Tie)
{
    T2DPoint D;
    GetElemTangent(C, true, D);
    if (Elements2dDetail::DoublesBack(T, D))
        return false;
    double a = Elements2dDetail::TurnAngle(T, D);
    double v = Elements2dDetail::TurnTie(C, C.IsArc() && static_cast<const T2DArc &>(C).ArcDir);
    if (Turn) {
        a = -a;
        v = -v;
    }
    Angle = a;
    Tie = v;
    return true;
}

// The running choice among the candidates of one junction, in list order.
struct TTurnChoice
{
    double Best = -Pi;
    double BestTie = -1e9;

    // Offers a line or arc of the list; reverses it when it touches E with
    // its end. True when it became the choice.
    bool Offer(T2DElement &C, const T2DPoint &E, const T2DPoint &T, bool Turn)
    {
        if (!IsEqualPoints2D(StartOf(&C), E)) {
            if (!IsEqualPoints2D(EndOf(&C), E))
                return false;
            C.InvertDirection();
        }
        double a, v;
        if (!EvaluateTurn(T, C, Turn, a, v))
            return false;
        if (a > Best + GeomAccuracy || (std::abs(a - Best) < GeomAccuracy && v > BestTie)) {
            Best = a;
            BestTie = v;
            return true;
        }
        return false;
    }
};

using TEndPointIndex = Elements2dDetail::TElemEnds;

// Calls Visit(j) for the elements j (of N) that may have an end point equal
// to P: those Index finds, or all of them when there is no index.
template <class F>
inline void ForEachNear(const TEndPointIndex *Index, const T2DPoint &P, std::vector<int32_t> &Near, size_t N,
                        F &&Visit)
{
    if (Index) {
        Index->Near(P, Near);
        for (int32_t j : Near)
            Visit(size_t(j));
    } else {
        for (size_t j = 0; j < N; ++j)
            Visit(j);
    }
}

// Lists up to this size are scanned; above it the end points are indexed.
constexpr size_t TraceScanLimit = 48;
// Chains up to this size are searched for a pinch pair by pair.
constexpr size_t PinchScanLimit = 40;

// The chains of Work when each of its lines and arcs has one starting at its
// end: each chain runs on the way its elements point, from the first element
// not yet taken in list order, and at a point where several start (the
// nearest ones within the tolerance) it takes the sharpest left turn (a turn
// straight back last of all). Along the
// boundary of a region, with the region on the left, that is the next
// element of the same region's boundary, so that regions touching at a
// vertex come apart and no chain crosses itself there; back at its first
// element's start the chain closes when the rule picks that element. Order
// gets the indices of Work's elements chain after chain (what is no line or
// arc a chain by itself), Sizes the chains' sizes. False where some element
// has nothing starting at its end: Work is then to be chained either way
// round, and nothing here has changed it.
bool DirectedChains(const T2DElemList &Work, std::vector<size_t> &Order, std::vector<size_t> &Sizes)
{
    // Starts this much farther off than the nearest one are as near: pieces
    // that share a vertex share its coordinates but for rounding.
    constexpr double NearestSlack = 1e-9;
    const size_t n = size_t(Work.Count());
    std::vector<T2DElement *> items(Work.begin(), Work.end());
    std::unique_ptr<TEndPointIndex> index;
    if (n > TraceScanLimit)
        index = std::make_unique<TEndPointIndex>(items);
    std::vector<int32_t> near;
    std::vector<std::pair<size_t, double>> candidates;   // and their starts' distances
    std::vector<uint8_t> used(n, 0);
    Order.clear();
    Sizes.clear();
    Order.reserve(n);
    for (size_t first = 0; first < n; ++first) {
        if (used[first])
            continue;
        if (!IsChainable(items[first])) {
            // A circle or an ellipse is a contour by itself, in its place.
            Order.push_back(first);
            Sizes.push_back(1);
            continue;
        }
        const size_t from = Order.size();
        used[first] = 1;
        Order.push_back(first);
        for (size_t at = first;;) {
            const T2DElement &cur = *items[at];
            const T2DPoint E = EndOf(&cur);
            T2DPoint T;
            GetElemTangent(cur, false, T);
            // The nearest starts first: a piece shorter than the tolerance
            // whose far end is near too is not passed over.
            candidates.clear();
            double nearest = GeomAccuracy;
            ForEachNear(index.get(), E, near, n, [&](size_t j) {
                const T2DElement *c = items[j];
                if ((used[j] && j != first) || !IsChainable(c) || !IsNearPoints2D(StartOf(c), E))
                    return;
                const double d = Distance2D(StartOf(c), E);
                nearest = std::min(nearest, d);
                candidates.emplace_back(j, d);
            });
            int64_t best = -1;
            double bestAngle = 0, bestTie = 0;
            for (const auto &[j, d] : candidates) {
                if (d > nearest + NearestSlack)
                    continue;
                const T2DElement *c = items[j];
                T2DPoint D;
                GetElemTangent(*c, true, D);
                const double a = Elements2dDetail::DoublesBack(T, D) ? -2 * Pi : Elements2dDetail::TurnAngle(T, D);
                const double v = Elements2dDetail::TurnTie(*c, c->IsArc() && static_cast<const T2DArc *>(c)->ArcDir);
                if (best < 0 || a > bestAngle + GeomAccuracy || (std::abs(a - bestAngle) < GeomAccuracy && v > bestTie)) {
                    best = int64_t(j);
                    bestAngle = a;
                    bestTie = v;
                }
            }
            if (best < 0)
                return false;
            if (size_t(best) == first)
                break;
            used[size_t(best)] = 1;
            Order.push_back(size_t(best));
            at = size_t(best);
        }
        Sizes.push_back(Order.size() - from);
    }
    return true;
}

// Cuts a closed chain that passes one point twice into loops that do not:
// two contours that touch at a corner or along an edge come out of chaining
// as one figure of eight, often with its halves running opposite ways, and
// neither nesting nor orientation nor an area means anything for it as a
// whole. Chain is reordered so that each loop is contiguous, each loop in
// its own order; Sizes gives the loops' sizes in order (one size: Chain
// passes no point twice and stays as it was). Where a cut would leave a
// single element on its own the chain is left whole.
void CutAtPinches(std::vector<T2DElement *> &Chain, std::vector<size_t> &Sizes, bool Near)
{
    const auto same = [Near](const T2DPoint &P, const T2DPoint &Q) {
        return Near ? IsNearPoints2D(P, Q) : IsEqualPoints2D(P, Q);
    };
    const size_t m = Chain.size();
    Sizes.assign(1, m);
    if (m < 4)
        return;
    // A pinch is where two elements start. Short chains (nearly all) are
    // compared pair by pair; the starts of long ones are indexed by cell.
    std::unique_ptr<TEndPointIndex> index;
    std::vector<int32_t> near;
    bool pinched = false;
    if (m <= PinchScanLimit) {
        for (size_t k = 0; k + 1 < m && !pinched; ++k)
            for (size_t j = k + 1; j < m; ++j)
                if (same(StartOf(Chain[j]), StartOf(Chain[k]))) {
                    pinched = true;
                    break;
                }
    } else {
        index = std::make_unique<TEndPointIndex>(Chain);
        for (size_t k = 0; k < m && !pinched; ++k) {
            index->Near(StartOf(Chain[k]), near);
            for (int32_t j : near)
                if (size_t(j) != k && same(StartOf(Chain[size_t(j)]), StartOf(Chain[k]))) {
                    pinched = true;
                    break;
                }
        }
    }
    if (!pinched)
        return;

    // Walk the chain keeping the elements not yet in a loop on a stack; when
    // an element ends where one on the stack starts, the elements from that
    // one up form a loop.
    std::vector<size_t> stack, sizes;
    std::vector<T2DElement *> out;
    out.reserve(m);
    std::vector<int64_t> pos(m, -1);
    for (size_t k = 0; k + 1 < m; ++k) {
        pos[k] = int64_t(stack.size());
        stack.push_back(k);
        const T2DPoint end = EndOf(Chain[k]);
        int64_t at = -1;
        const auto offer = [&](size_t j) {
            if (j != k && pos[j] >= 0 && pos[j] > at && same(StartOf(Chain[j]), end))
                at = pos[j];
        };
        ForEachNear(index.get(), end, near, m, offer);
        if (at < 0)
            continue;
        if (stack.size() - size_t(at) < 2)
            return;
        for (size_t s = size_t(at); s < stack.size(); ++s) {
            out.push_back(Chain[stack[s]]);
            pos[stack[s]] = -1;
        }
        sizes.push_back(stack.size() - size_t(at));
        stack.resize(size_t(at));
    }
    stack.push_back(m - 1);
    if (stack.size() < 2)
        return;
    for (size_t s : stack)
        out.push_back(Chain[s]);
    sizes.push_back(stack.size());
    Chain = std::move(out);
    Sizes = std::move(sizes);
}

} // namespace

// ===========================================================================
// TByteTable

TByteTable::TByteTable(int AWidth, int AHeight)
{
    if (AWidth < 0 || AHeight < 0 || int64_t(AWidth) * int64_t(AHeight) > INT_MAX)
        RaiseRangeError();
    FData.assign(size_t(AWidth) * size_t(AHeight), 0);
    FWidth = AWidth;
    FHeight = AHeight;
}

size_t TByteTable::CellIndex(int X, int Y) const
{
    if (X < 0 || X >= FWidth || Y < 0 || Y >= FHeight)
        RaiseRangeError();
    return size_t(X) + size_t(Y) * size_t(FWidth);
}

// ===========================================================================
// TOrderedContour

std::unique_ptr<T2DElement> TOrderedContour::NewInstance() const
{
    return std::make_unique<TOrderedContour>();
}

void TOrderedContour::Assign(const T2DElement &Src)
{
    T2DElemList::Assign(Src);
    if (const auto *src = dynamic_cast<const TOrderedContour *>(&Src); src && src != this)
        FLevel = src->FLevel;
}

// ===========================================================================
// TraceContour and the turning rule

namespace {

// The continuation of Elem by the turning rule among the candidates that
// Visit(E, Offer) hands to Offer(index, element), E being Elem's end, in
// list order; -1 when none. Elem itself is never its own continuation.
template <class FVisit>
int64_t ChooseContinuation(const T2DElement &Elem, bool Turn, FVisit &&Visit)
{
    if (!Elem.IsLine() && !Elem.IsArc())
        throw E2DError::CreateInvalidElType(&Elem);
    T2DPoint T;
    GetElemTangent(Elem, false, T);
    const T2DPoint E = EndOf(&Elem);
    TTurnChoice choice;
    int64_t found = -1;
    Visit(E, [&](int64_t I, T2DElement *C) {
        if (IsChainable(C) && C != &Elem && choice.Offer(*C, E, T, Turn))
            found = I;
    });
    return found;
}

} // namespace

bool FindNextContourElem(T2DElemList &List, const T2DElement &Elem, bool Turn, int &Index)
{
    const int64_t found = ChooseContinuation(Elem, Turn, [&](const T2DPoint &, auto &&Offer) {
        for (int i = 0; i < List.Count(); ++i)
            Offer(i, List.Objects(i));
    });
    if (found < 0)
        return false;
    Index = int(found);
    return true;
}

void TraceContour(T2DElemList &Src, T2DElemList &Dest)
{
    if (Src.Count() == 0)
        return;
    if (&Src == &Dest)
        return;
    TOwnsGuard guard(Src, false);

    // Elements are marked as taken and Src is rebuilt once at the end, on
    // every exit, so that moving an element costs nothing.
    const std::vector<T2DElement *> items(Src.begin(), Src.end());
    const size_t n = items.size();
    std::vector<uint8_t> taken(n, 0);
    struct TCompact
    {
        T2DElemList &Src;
        const std::vector<T2DElement *> &Items;
        const std::vector<uint8_t> &Taken;
        ~TCompact()
        {
            // Clear keeps the capacity, so refilling allocates nothing.
            Src.Clear();
            for (size_t i = 0; i < Items.size(); ++i)
                if (!Taken[i])
                    Src.Add(Items[i]);
        }
    } compact{Src, items, taken};

    T2DElement *first = items[0];
    if (!first)
        throw E2DError::CreateInvalidElType(first);
    std::unique_ptr<TEndPointIndex> index;
    if (n > TraceScanLimit)
        index = std::make_unique<TEndPointIndex>(items);
    std::vector<int32_t> near;

    const auto moveToDest = [&](size_t i) {
        T2DElement *e = items[i];
        if (e->Owner() == &Src)
            e->SetOwner(nullptr);
        Dest.Add(e);
        taken[i] = 1;
    };
    // The continuation of Elem among the elements not taken, as
    // FindNextContourElem over what is left of Src would choose it.
    const auto findNext = [&](const T2DElement &Elem, bool Turn) -> int64_t {
        return ChooseContinuation(Elem, Turn, [&](const T2DPoint &E, auto &&Offer) {
            ForEachNear(index.get(), E, near, n, [&](size_t i) {
                if (!taken[i])
                    Offer(int64_t(i), items[i]);
            });
        });
    };

    T2DPoint S;
    GetElemEndPoint(*first, true, S);
    size_t at = 0;
    for (;;) {
        moveToDest(at);
        T2DPoint end;
        GetElemEndPoint(*items[at], false, end);
        if (IsEqualPoints2D(end, S))
            break;
        const int64_t next = findNext(*items[at], false);
        if (next < 0)
            break;
        at = size_t(next);
    }
    T2DPoint end;
    GetElemEndPoint(*Dest.Last(), false, end);
    if (IsEqualPoints2D(end, S))
        return;
    // A dead end: go back over the start, now with right turns.
    Dest.InvertDirection();
    for (;;) {
        const T2DElement *last = Dest.Last();
        if (!last)
            break;
        const int64_t next = findNext(*last, true);
        if (next < 0)
            break;
        moveToDest(size_t(next));
        GetElemEndPoint(*items[size_t(next)], false, end);
        if (IsEqualPoints2D(end, S))
            break;
    }
}

// ===========================================================================
// TContoursList

TContoursList::TContoursList()
{
    FTempList.SetOwnsObjects(false);
}

TContoursList::~TContoursList() = default;

std::unique_ptr<T2DElement> TContoursList::NewInstance() const
{
    return std::make_unique<TContoursList>();
}

TOrderedContour *TContoursList::GetContour(int Index) const
{
    T2DElement *e = Objects(Index);
    TOrderedContour *c = AsOrderedContour(e);
    if (!c)
        throw E2DError::CreateInvalidElType(e);
    return c;
}

void TContoursList::CollectElements(const T2DElemList &List)
{
    // The copies belong to nobody else, so the work list owns them (and frees
    // them should anything fail half-way).
    FTempList.SetOwnsObjects(true);
    for (const T2DElement *e : List) {
        if (!e)
            continue;
        switch (e->ElType()) {
        case etLine:
        case etArc:
        case etCircle:
        case etEllipse:
            FTempList.Add(CopyElement(*e));
            break;
        case etList:
            if (e != &FTempList)
                CollectElements(static_cast<const T2DElemList &>(*e));
            break;
        default:
            break;
        }
    }
}

void TContoursList::ChainContours(T2DElemList &Work)
{
    TakeClosedChains<TOrderedContour>(Work, [this](std::unique_ptr<TOrderedContour> contour) {
        Add(std::move(contour));
    });
}

void TContoursList::ChainContoursNonManifold(T2DElemList &Work)
{
    // Entries the tracer cannot follow (empty ones, nested lists) would stop
    // it; they form no contour.
    for (int i = Work.Count() - 1; i >= 0; --i) {
        const T2DElement *e = Work.Objects(i);
        if (!e || !(e->IsLine() || e->IsArc() || e->IsCircle() || e->IsEllipse()))
            Work.Delete(i);
    }
    // Each round takes at least one element from Work.
    std::vector<T2DElement *> chain;
    std::vector<size_t> loops;
    while (Work.Count() > 0) {
        auto contour = std::make_unique<TOrderedContour>();
        if (!TraceNonManifoldContour(Work, *contour))
            continue;
        // A boundary that passes a point twice (contours touching at a
        // corner) gives one contour per loop.
        chain.assign(contour->begin(), contour->end());
        CutAtPinches(chain, loops);
        if (loops.size() == 1) {
            Add(std::move(contour));
            continue;
        }
        contour->SetOwnsObjects(false);
        contour->Clear();
        std::vector<std::unique_ptr<TOrderedContour>> parts;
        size_t from = 0;
        for (size_t n : loops) {
            auto part = std::make_unique<TOrderedContour>();
            for (size_t k = from; k < from + n; ++k)
                part->Add(chain[k]);
            from += n;
            parts.push_back(std::move(part));
        }
        for (auto &part : parts)
            Add(std::move(part));
    }
}

namespace {

// The element of Work met farthest from First's point at Param along the line
// through it in the normal direction: nothing lies beyond that point, so the
// element is on the outer boundary and the far side of it is outside.
struct TOuterProbe
{
    int Best = 0;        // 0: nothing but First on the line
    T2DPoint Q{};        // where the line meets Best
    T2DPoint Out{};      // unit direction from First's point to Q: outside at Q
    double Dist = 0;
};

TOuterProbe ProbeAcross(const T2DElemList &Work, double Param, double L)
{
    TOuterProbe r;
    const T2DElement *first = Work.Objects(0);
    T2DPoint M, N;
    first->PointOn(Param, M);
    first->NormalOn(Param, N);
    const T2DLine probe(AddScaled2D(M, N, L), AddScaled2D(M, N, -L));
    for (int i = 1; i < Work.Count(); ++i) {
        const T2DElement *e = Work.Objects(i);
        if (!IsChainable(e))
            continue;
        T2DPoint p[2];
        const int k = e->Intersect(probe, p[0], p[1]);
        for (int j = 0; j < k; ++j) {
            const double d = Distance2D(p[j], M);
            if (d > r.Dist) {
                r.Dist = d;
                r.Best = i;
                r.Q = p[j];
            }
        }
    }
    if (r.Dist > 0)
        r.Out = (r.Q - M) * (1 / r.Dist);
    return r;
}

// Whether Best must be reversed to run with the outside on its left, read
// from the side of Best that the probe leaves it by. Undecided (false) where
// that side is not clear: the probe meets Best at or next to one of its ends
// (a junction, where a neighbour may hold the outside), grazes it, or found
// nothing beyond First.
bool OutsideSideAt(const T2DElement &Best, const TOuterProbe &Probe, bool &Reverse)
{
    if (Probe.Best == 0 || Probe.Dist < 10 * GeomAccuracy)
        return false;
    if (Distance2D(Probe.Q, StartOf(&Best)) < 2 * GeomAccuracy || Distance2D(Probe.Q, EndOf(&Best)) < 2 * GeomAccuracy)
        return false;
    T2DPoint t;
    if (Best.IsLine()) {
        const T2DLine &l = static_cast<const T2DLine &>(Best);
        t = l.Pos2 - l.Pos1;
    } else {
        const T2DArc &a = static_cast<const T2DArc &>(Best);
        const T2DPoint r = Probe.Q - a.Center;
        t = a.ArcDir ? r.PerpCCW() : r.PerpCW();
    }
    const double len = t.Length();
    if (!(len > 0))
        return false;
    const double c = Cross2D(t, Probe.Out) / len;
    if (!(std::abs(c) >= 0.01))
        return false;
    Reverse = c < 0;
    return true;
}

// The first closed loop of a chain of elements (each starting where the one
// before ends): the elements From..To-1, the last of which ends where the
// first starts, the first such end along the chain and the shortest loop
// there. False when the chain comes back to none of its points.
bool FirstLoop(const std::vector<T2DElement *> &Chain, int &From, int &To)
{
    const TEndPointIndex index(Chain);
    std::vector<int32_t> near;
    for (size_t k = 0; k < Chain.size(); ++k) {
        const T2DPoint end = EndOf(Chain[k]);
        index.Near(end, near);
        // A loop of one element (a zero-length one, an arc whose ends meet)
        // is no contour.
        int32_t best = -1;
        for (int32_t j : near)
            if (size_t(j) < k && j > best && IsEqualPoints2D(StartOf(Chain[size_t(j)]), end))
                best = j;
        if (best >= 0) {
            From = best;
            To = int(k) + 1;
            return true;
        }
    }
    return false;
}

} // namespace

bool TContoursList::TraceNonManifoldContour(T2DElemList &Work, T2DElemList &Contour)
{
    if (Work.Count() == 0)
        return false;
    const bool workOwns = Work.OwnsObjects();
    TOwnsGuard guard(Work, false);

    for (int i = 0; i < Work.Count(); ++i) {
        T2DElement *e = Work.Objects(i);
        if (e && (e->IsCircle() || e->IsEllipse())) {
            Work.Extract(i);
            Contour.Add(e);
            return true;
        }
    }

    // Start on the outside: the element met farthest out along a line across
    // the middle of the first element, run with the outside on its left so
    // that taking the sharpest left turn keeps to the outer boundary.
    T2DElement *first = Work.Objects(0);
    if (!IsChainable(first))
        throw E2DError::CreateInvalidElType(first);
    T2DPoint Min, Max;
    Work.Gabarits(Min, Max);
    const double L = Distance2D(Min, Max);
    TOuterProbe probe = ProbeAcross(Work, 0.5, L);
    bool reverse = false;
    // Which side of it is outside is read where the probe leaves it. A parity
    // test of a point beside it would count the inner edges of a set where
    // three or more elements meet and give a direction-dependent answer.
    // Where the probe passes a junction or grazes an element, lines across
    // other points of the first element decide.
    bool decided = OutsideSideAt(*Work.Objects(probe.Best), probe, reverse);
    for (double param : {0.3, 0.7, 0.15, 0.85, 0.4, 0.6}) {
        if (decided)
            break;
        const TOuterProbe other = ProbeAcross(Work, param, L);
        if (OutsideSideAt(*Work.Objects(other.Best), other, reverse)) {
            probe = other;
            decided = true;
        }
    }
    T2DElement *start = Work.Objects(probe.Best);
    if (!decided) {
        // Nothing clear on any of those lines (tiny or collinear elements):
        // the inside is where a point just left of the element's middle lies
        // inside the whole set.
        T2DPoint P, N;
        start->PointOn(0.5, P);
        start->NormalOn(0.5, N);
        reverse = Work.IsPointInside(AddScaled2D(P, N, -10 * GeomAccuracy));
    }
    if (reverse)
        start->InvertDirection();
    Work.Exchange(probe.Best, 0);

    // Traced into a list of its own: an open trace may still run round a
    // closed loop (a contour with a dangling edge, two contours joined by a
    // bridge), which is kept, the rest going back to Work.
    T2DElemList path;
    path.SetOwnsObjects(workOwns);
    TraceContour(Work, path);
    const std::vector<T2DElement *> items(path.begin(), path.end());
    bool ok = items.size() >= 2 && IsEqualPoints2D(StartOf(items.front()), EndOf(items.back()));
    int from = 0, to = int(items.size());
    if (!ok) {
        // An open trace: its first loop is the contour, the rest goes back
        // to Work in its order. Each call still takes at least that loop from
        // Work, so the caller's loop ends. Without a loop the whole trace
        // goes to Contour, which then is no contour.
        ok = FirstLoop(items, from, to);
        if (!ok) {
            from = 0;
            to = int(items.size());
        }
    }
    path.SetOwnsObjects(false);
    path.Clear();
    for (int i = 0; i < int(items.size()); ++i) {
        T2DElement *x = items[size_t(i)];
        if (x->Owner() == &path)
            x->SetOwner(nullptr);
        if (i >= from && i < to)
            Contour.Add(x);
        else {
            if (workOwns)
                x->SetOwner(&Work);
            Work.Add(x);
        }
    }
    return ok;
}

void TContoursList::AssignLevels()
{
    AssignLevels(nullptr);
}

void TContoursList::AssignLevels(std::vector<NestingDetail::TBox> *Boxes)
{
    AssignLevels(Boxes, nullptr, nullptr);
}

void TContoursList::AssignLevels(std::vector<NestingDetail::TBox> *Boxes, const NestingDetail::TBox *Raw,
                                 const int *Quick)
{
    thread_local TNestScratch scratch;
    TNestScratch &S = scratch;
    const int n = Count();
    std::vector<TOrderedContour *> &contours = S.Contours;
    contours.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        contours[size_t(i)] = GetContour(i);
        contours[size_t(i)]->SetLevel(0);
    }
    std::vector<int> &level = S.Level;
    level.assign(static_cast<size_t>(n), 0);
    // The boxes, the quick answers of the orientation (TAreaSum) and the
    // first points that LiesInside tries, in one pass over the contours
    // (nothing changes them before they are used).
    std::vector<TBox> &raw = S.Raw;
    std::vector<int> &quick = S.Quick;
    raw.resize(static_cast<size_t>(n));
    quick.resize(static_cast<size_t>(n));
    std::vector<T2DPoint> &probe = S.Probe;
    std::vector<uint8_t> &hasProbe = S.HasProbe;
    probe.resize(static_cast<size_t>(n));
    hasProbe.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        if (Raw) {
            raw[size_t(i)] = Raw[i];
            quick[size_t(i)] = Quick[i];
        } else
            raw[size_t(i)] = RawBoxOf(*contours[size_t(i)], &quick[size_t(i)]);
        // Outside the other contour's box, this point answers LiesInside
        // without a look at either contour.
        hasProbe[size_t(i)] = FirstProbe(*contours[size_t(i)], probe[size_t(i)]) ? 1 : 0;
    }
    if (Boxes)
        Boxes->assign(raw.begin(), raw.end());

    if (n >= 2) {
        // Only pairs whose boxes overlap can nest; each keeps the answers of
        // its two containment tests (0 not yet tested, 1 inside, 2 not
        // inside), so every ordered pair is tested at most once.
        std::vector<TBox> &boxes = S.Boxes;
        boxes.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            boxes[size_t(i)] = Widened(raw[size_t(i)]);
        OverlapPairs(boxes, S);
        const std::vector<TBoxPair> &pairs = S.Pairs;
        // [p][0]: the second contour of pair p inside the first; [p][1]: the
        // first inside the second.
        std::vector<std::array<uint8_t, 2>> &cells = S.Answers;
        cells.assign(pairs.size(), {0, 0});
        const auto inside = [&](size_t p, int which) -> bool {
            std::array<uint8_t, 2> &c = cells[p];
            switch (c[size_t(which)]) {
            case 1:
                return true;
            case 2:
                return false;
            case 0: {
                const TBoxPair &pair = pairs[p];
                const int ia = which == 0 ? pair.K : pair.I, ib = which == 0 ? pair.I : pair.K;
                const bool in = !(hasProbe[size_t(ia)] && OutsideBox(probe[size_t(ia)], boxes[size_t(ib)])) &&
                                LiesInside(*contours[size_t(ia)], *contours[size_t(ib)], boxes[size_t(ib)]);
                if (in) {
                    // Two contours cannot each lie inside the other.
                    c[size_t(which)] = 1;
                    c[size_t(1 - which)] = 2;
                    return true;
                }
                c[size_t(which)] = 2;
                return false;
            }
            default:
                throw ERangeError(QStringLiteral("Error in contour in contour value"));
            }
        };
        for (int pass = 0; pass < 101; ++pass) {
            bool changed = false;
            for (size_t p = 0; p < pairs.size(); ++p) {
                const TBoxPair &pair = pairs[p];
                int &li = level[size_t(pair.I)], &lk = level[size_t(pair.K)];
                if (lk < li + 1 && inside(p, 0)) {
                    lk = li + 1;
                    changed = true;
                } else if (li < lk + 1 && inside(p, 1)) {
                    li = lk + 1;
                    changed = true;
                }
            }
            if (!changed)
                break;
        }
    }

    for (int i = 0; i < n; ++i) {
        TOrderedContour *c = contours[size_t(i)];
        c->SetLevel(level[size_t(i)]);
        if (((level[size_t(i)] & 1) != 0) != RunsClockwise(*c, quick[size_t(i)]))
            c->InvertDirection();
    }
    S.Trim();
}

void TContoursList::AddAndOrder(const T2DElemList &AContour)
{
    CollectElements(AContour);
    ChainContours(FTempList);
    AssignLevels();
}

void TContoursList::AddAndOrderNonManifold(const T2DElemList &AContour)
{
    CollectElements(AContour);
    ChainContoursNonManifold(FTempList);
    AssignLevels();
}

namespace {

// Whether List's own elements can be ordered rather than copies of them: an
// owning list holds elements nobody else refers to, which the copies would
// only replace. Nested lists go the way of copies, which descends them.
bool CanOrderInPlace(const T2DElemList &List)
{
    if (!List.OwnsObjects())
        return false;
    for (const T2DElement *e : List)
        if (e && e->IsList())
            return false;
    return true;
}

// Moves the lines, arcs, circles and ellipses of the owning List, in order,
// into Work, which owns them from then on, and frees List's elements of other
// kinds (as clearing List would). List ends empty; nothing has moved when
// this fails.
void TakeElements(T2DElemList &List, T2DElemList &Work)
{
    const auto plain = [](const T2DElement *e) {
        return e && (e->IsLine() || e->IsArc() || e->IsCircle() || e->IsEllipse());
    };
    Work.SetOwnsObjects(true);
    std::vector<T2DElement *> rest;
    if (std::all_of(List.begin(), List.end(), plain))
        Work.AddList(List, false);
    else {
        T2DElemList picked;
        picked.SetOwnsObjects(false);
        for (T2DElement *e : List) {
            if (plain(e))
                picked.Add(e);
            else if (e)
                rest.push_back(e);
        }
        Work.AddList(picked, false);
        picked.Clear();
    }
    {
        TOwnsGuard guard(List, false);
        List.Clear();
    }
    for (T2DElement *e : rest)
        delete e;
}

// Lets go of a per-thread array of the chaining checks that grew large when
// the scope ends: they keep their arrays from call to call, but one huge list
// should not hold its memory for the life of the thread.
template <class TVector>
struct TTrimOnExit
{
    TVector &Vector;
    ~TTrimOnExit()
    {
        if (Vector.capacity() > (size_t(1) << 16))
            TVector().swap(Vector);
    }
};

// OrderListWith for an owning List whose elements chain into contours as
// they stand (ChainedAsContours): the contours are levelled and oriented as
// views of List's ranges, and the ranges of those turned round are reversed
// in List, instead of moving every element out and back. False, with List
// unchanged, when List is not of that form.
bool OrderChainedInPlace(T2DElemList &List)
{
    thread_local std::vector<int> bounds;
    thread_local std::vector<uint8_t> reversed;
    const TTrimOnExit<std::vector<int>> trimBounds{bounds};
    const TTrimOnExit<std::vector<uint8_t>> trimReversed{reversed};
    if (!NestingDetail::ChainedAsContours(List, bounds))
        return false;
    NestingDetail::OrderChainedRanges(List, bounds, reversed);
    return true;
}

bool OrderListWith(T2DElemList &List, bool NonManifold)
{
    if (!NonManifold && CanOrderInPlace(List) && OrderChainedInPlace(List))
        return List.Count() > 0;
    TContoursList ordered;
    if (CanOrderInPlace(List)) {
        T2DElemList &work = ordered.TempList();
        TakeElements(List, work);
        if (NonManifold)
            ordered.ChainContoursNonManifold(work);
        else
            ordered.ChainContours(work);
        ordered.AssignLevels();
    } else if (NonManifold)
        ordered.AddAndOrderNonManifold(List);
    else
        ordered.AddAndOrder(List);
    List.Clear();
    // The elements are the ordered contours' own: List owns them now.
    List.SetOwnsObjects(true);
    for (int c = 0; c < ordered.Count(); ++c) {
        TOrderedContour *contour = ordered.GetContour(c);
        for (int i = 0; i < contour->Count(); ++i) {
            T2DElement *e = contour->Objects(i);
            if (!e)
                continue;
            e->SetOwner(nullptr);
            List.Add(e);
            // Out of the contour only once List holds it: it is in exactly
            // one list whatever fails.
            contour->SetObjects(i, nullptr);
        }
    }
    return List.Count() > 0;
}

} // namespace

namespace {

// Whether two of the N lines and arcs of a chain may start at one point, as
// CutAtPinches looks for a pinch: false when none does. A short chain is
// searched pair by pair; the starts of a long one, copied densely, by x
// (points within the tolerance lie within it in x).
// Start(k) is the start of element k.
template <class F>
bool MayPinchOf(size_t N, F &&Start)
{
    if (N <= PinchScanLimit) {
        // On dense copies of the starts: the pairs read each start often.
        T2DPoint p[PinchScanLimit];
        for (size_t k = 0; k < N; ++k)
            p[k] = Start(k);
        for (size_t k = 0; k + 1 < N; ++k)
            for (size_t j = k + 1; j < N; ++j)
                if (IsEqualPoints2D(p[j], p[k]))
                    return true;
        return false;
    }
    thread_local std::vector<T2DPoint> starts;
    const TTrimOnExit<std::vector<T2DPoint>> trimStarts{starts};
    starts.resize(N);
    for (size_t k = 0; k < N; ++k) {
        starts[k] = Start(k);
        if (!std::isfinite(starts[k].x) || !std::isfinite(starts[k].y))
            return true;
    }
    std::sort(starts.begin(), starts.end(), [](const T2DPoint &a, const T2DPoint &b) { return a.x < b.x; });
    for (size_t k = 0; k + 1 < N; ++k)
        for (size_t j = k + 1; j < N && starts[j].x - starts[k].x < GeomAccuracy; ++j)
            if (IsEqualPoints2D(starts[j], starts[k]))
                return true;
    return false;
}

bool MayPinch(T2DElement *const *Chain, size_t N)
{
    return MayPinchOf(N, [&](size_t k) { return StartOf(Chain[k]); });
}

} // namespace

bool NestingDetail::ChainedAsContours(const T2DElemList &List, std::vector<int> &Bounds, bool Pinched)
{
    Bounds.clear();
    const int n = List.Count();
    thread_local std::vector<std::pair<size_t, size_t>> runs;
    if (n == 0 || !Elements2dDetail::AlreadyChained(List.begin(), size_t(n), &runs))
        return false;
    thread_local std::vector<T2DElement *> chain;
    thread_local std::vector<size_t> loops;
    const TTrimOnExit<std::vector<std::pair<size_t, size_t>>> trimRuns{runs};
    const TTrimOnExit<std::vector<T2DElement *>> trimChain{chain};
    const TTrimOnExit<std::vector<size_t>> trimLoops{loops};
    Bounds.push_back(0);
    size_t r = 0;
    for (int i = 0; i < n;) {
        int j = i + 1;
        if (r < runs.size() && runs[r].first == size_t(i)) {
            // A run of lines and arcs that closes.
            j = int(runs[r++].second);
            if (!Pinched && j - i > 2 && MayPinch(List.begin() + i, size_t(j - i))) {
                chain.assign(List.begin() + i, List.begin() + j);
                CutAtPinches(chain, loops);
                if (loops.size() > 1)
                    return false;
            }
        } else {
            const T2DElement *e = List.Objects(i);
            if (!e || !(e->IsCircle() || e->IsEllipse()))
                return false;
        }
        Bounds.push_back(j);
        i = j;
    }
    return true;
}

bool NestingDetail::ChainedLinesAsContours(const T2DElemList &List, const T2DPoint *Ends, size_t Stride,
                                           std::vector<int> &Bounds, bool Pinched)
{
    Bounds.clear();
    const int n = List.Count();
    thread_local std::vector<std::pair<size_t, size_t>> runs;
    const TTrimOnExit<std::vector<std::pair<size_t, size_t>>> trimRuns{runs};
    if (n == 0 || !Elements2dDetail::AlreadyChainedLines(Ends, Stride, size_t(n), &runs))
        return false;
    // Lines only: every element is in a run.
    Bounds.push_back(0);
    for (const auto &[i, j] : runs) {
        // A chain that may pass a point twice is looked at on the elements.
        if (!Pinched && j - i > 2 &&
            MayPinchOf(j - i, [&, i = i](size_t k) { return *Elements2dDetail::StridedStart(Ends, Stride, i + k); }))
            return ChainedAsContours(List, Bounds);
        Bounds.push_back(int(j));
    }
    return true;
}

namespace {

// The views of OrderChainedRanges, kept per thread from call to call: the
// pieces of a boolean make thousands of contours, and fresh views would cost
// two blocks of the heap each.
struct TRangeViews
{
    std::vector<std::unique_ptr<TOrderedContour>> Views;
    TContoursList List;   // the views in use, not owned

    TRangeViews() { List.SetOwnsObjects(false); }
    void Recycle() noexcept
    {
        for (int k = 0; k < List.Count(); ++k)
            Views[size_t(k)]->Clear();
        List.Clear();
        if (Views.size() > 4096)
            Views.resize(4096);
    }
};

} // namespace

void NestingDetail::OrderChainedRanges(T2DElemList &List, const std::vector<int> &Bounds,
                                       std::vector<uint8_t> &Reversed, std::vector<TBox> *Boxes, const TBox *Raw,
                                       const int *Quick)
{
    const size_t contours = Bounds.empty() ? 0 : Bounds.size() - 1;
    Reversed.assign(contours, 0);
    const TThreadScratch<TRangeViews> lease;
    std::vector<std::unique_ptr<TOrderedContour>> &views = lease.Store.Views;
    TContoursList &ordered = lease.Store.List;
    ordered.Reserve(int(contours));
    for (size_t k = 0; k < contours; ++k) {
        if (views.size() <= k) {
            views.push_back(std::make_unique<TOrderedContour>());
            views.back()->SetOwnsObjects(false);
        }
        TOrderedContour *view = views[k].get();
        view->AddRange(List, Bounds[k], Bounds[k + 1]);
        ordered.Add(view);
    }
    // Turns the elements of a contour running against its level, and the
    // order of its view.
    ordered.AssignLevels(Boxes, Raw, Quick);
    for (size_t k = 0; k < contours; ++k) {
        const int first = Bounds[k], last = Bounds[k + 1];
        if (last - first > 1 && ordered.GetContour(int(k))->Objects(0) != List.Objects(first)) {
            Reversed[k] = 1;
            for (int i = first, j = last - 1; i < j; ++i, --j)
                List.Exchange(i, j);
        }
    }
}

bool TContoursList::OrderContourList(T2DElemList &List)
{
    return OrderListWith(List, false);
}

bool TContoursList::OrderContourListNonManifold(T2DElemList &List)
{
    return OrderListWith(List, true);
}

// ===========================================================================
// TNestedContour

TNestedContour::TNestedContour() = default;

TNestedContour::~TNestedContour() = default;

std::unique_ptr<T2DElement> TNestedContour::NewInstance() const
{
    return std::make_unique<TNestedContour>();
}

TNestedContour *TNestedContour::GetChildren(int Index) const
{
    if (Index < 0 || size_t(Index) >= FChildren.size())
        RaiseListIndexError(Index);
    return FChildren[size_t(Index)].get();
}

TNestedContour *TNestedContour::AddChild(std::unique_ptr<TNestedContour> Child)
{
    FChildren.push_back(std::move(Child));
    return FChildren.back().get();
}

namespace {

// Copies of Contours' elements, after the elements this node owns itself;
// references held by a non-owning node (the contours of an earlier ordering)
// are dropped, not chained a second time.
void TakeElementsForOrdering(T2DElemList &Node, const T2DElemList &Contours, T2DElemList &Work)
{
    const bool owned = Node.OwnsObjects();
    Node.SetOwnsObjects(false);
    if (owned)
        for (T2DElement *e : Node) {
            if (!e)
                continue;
            e->SetOwner(nullptr);
            Work.Add(std::unique_ptr<T2DElement>(e));
        }
    Node.Clear();
    for (const T2DElement *e : Contours)
        Work.Add(e ? CopyElement(*e) : nullptr);
}

// Orients a contour counter-clockwise (Ccw) or clockwise.
void Orient(T2DElemList &Contour, bool Ccw)
{
    if (RunsClockwise(Contour) == Ccw)
        Contour.InvertDirection();
}

} // namespace

void TNestedContour::OrderContours(const T2DElemList &Contours)
{
    T2DElemList work;
    TakeElementsForOrdering(*this, Contours, work);
    TakeClosedChains<TNestedContour>(work, [this](std::unique_ptr<TNestedContour> child) {
        AddChild(std::move(child));
    });

    // The node lists every chained contour, also those moved under another.
    for (const auto &child : FChildren)
        Add(child.get());

    const int count = ChildCount();
    if (count >= 2) {
        TNestScratch s;
        std::vector<TBox> &boxes = s.Boxes;
        boxes.resize(FChildren.size());
        for (size_t i = 0; i < FChildren.size(); ++i)
            boxes[i] = Widened(RawBoxOf(*FChildren[i]));
        OverlapPairs(boxes, s);
        // Each contour's neighbours (boxes overlapping), ascending.
        std::vector<int> &start = s.Start, &near = s.Items;
        start.assign(size_t(count) + 1, 0);
        for (const TBoxPair &p : s.Pairs) {
            ++start[size_t(p.I) + 1];
            ++start[size_t(p.K) + 1];
        }
        for (size_t i = 1; i < start.size(); ++i)
            start[i] += start[i - 1];
        near.resize(size_t(start.back()));
        for (const TBoxPair &p : s.Pairs) {
            near[size_t(start[size_t(p.I)]++)] = p.K;
            near[size_t(start[size_t(p.K)]++)] = p.I;
        }
        for (size_t i = start.size() - 1; i > 0; --i)
            start[i] = start[i - 1];
        start[0] = 0;
        // Everything inside a top contour becomes its direct child; the order
        // of the children decides where a contour inside two others ends.
        // Each contour in turn, unless it has gone under another, takes the
        // contours still at the top that lie inside it, in their order; those
        // leave an empty entry behind.
        for (int i = 0; i < count; ++i) {
            if (!FChildren[size_t(i)])
                continue;
            TNestedContour &outer = *FChildren[size_t(i)];
            for (int k = start[size_t(i)]; k < start[size_t(i) + 1]; ++k) {
                const int j = near[size_t(k)];
                if (!FChildren[size_t(j)] || !BoxesOverlap(boxes[size_t(j)], boxes[size_t(i)]) ||
                    !LiesInside(*FChildren[size_t(j)], outer, boxes[size_t(i)]))
                    continue;
                outer.AddChild(std::move(FChildren[size_t(j)]));
            }
        }
        std::erase_if(FChildren, [](const std::unique_ptr<TNestedContour> &c) { return !c; });
    }

    for (const auto &top : FChildren) {
        Orient(*top, true);
        for (const auto &hole : top->FChildren)
            Orient(*hole, false);
    }
}

void TNestedContour::OrderContoursRecursive(const T2DElemList &Contours)
{
    T2DElemList work;
    TakeElementsForOrdering(*this, Contours, work);

    // The closed chains, in the order they were found.
    std::vector<std::unique_ptr<TNestedContour>> items;
    TakeChains(work, [&](auto first, auto last, bool closed) {
        if (!closed) {
            for (auto it = first; it != last; ++it) {
                (*it)->SetOwner(nullptr);
                FTempListRecursive.Add(std::move(*it));
            }
            return;
        }
        auto item = std::make_unique<TNestedContour>();
        MoveInto(*item, first, last);
        items.push_back(std::move(item));
    });

    // Containment between the items, each ordered pair tested once (only
    // where the boxes overlap): contained[b] are the items inside b,
    // descending (the order in which the tree walk meets them), at
    // contained.Inner[contained.Start[b]] onwards; outerCount[a] counts the
    // items a lies inside.
    const int n = static_cast<int>(items.size());
    std::vector<int> outerCount(static_cast<size_t>(n), 0);
    struct TInside
    {
        std::vector<int> Start, Inner;
    } contained;
    {
        TNestScratch s;
        std::vector<TBox> &boxes = s.Boxes;
        boxes.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            boxes[size_t(i)] = Widened(RawBoxOf(*items[size_t(i)]));
        OverlapPairs(boxes, s);
        // (container, inside) in the order the pairs are tested.
        std::vector<std::pair<int, int>> found;
        for (const auto &[i, k] : s.Pairs) {
            if (LiesInside(*items[size_t(k)], *items[size_t(i)], boxes[size_t(i)]))
                found.emplace_back(i, k);
            if (LiesInside(*items[size_t(i)], *items[size_t(k)], boxes[size_t(k)]))
                found.emplace_back(k, i);
        }
        contained.Start.assign(size_t(n) + 1, 0);
        for (const auto &[b, a] : found) {
            ++contained.Start[size_t(b) + 1];
            ++outerCount[size_t(a)];
        }
        for (size_t i = 1; i < contained.Start.size(); ++i)
            contained.Start[i] += contained.Start[i - 1];
        contained.Inner.resize(found.size());
        std::vector<int> fill(contained.Start.begin(), contained.Start.end() - 1);
        for (const auto &[b, a] : found)
            contained.Inner[size_t(fill[size_t(b)]++)] = a;
        for (int b = 0; b < n; ++b)
            std::sort(contained.Inner.begin() + contained.Start[size_t(b)],
                      contained.Inner.begin() + contained.Start[size_t(b) + 1], std::greater<int>());
    }
    const auto insideOf = [&contained](int b) {
        return std::span<const int>(contained.Inner.data() + contained.Start[size_t(b)],
                                    size_t(contained.Start[size_t(b) + 1] - contained.Start[size_t(b)]));
    };

    // Top down: a node takes as direct children the items inside it that lie
    // inside no other item still waiting, walking the waiting items from the
    // last to the first; then each child in turn does the same (depth first,
    // as a recursion would, without its depth).
    std::vector<uint8_t> waiting(static_cast<size_t>(n), 1);
    struct TPending
    {
        TNestedContour *Node;
        int Item;
    };
    std::vector<TPending> stack;
    std::vector<int> chosen;
    // Places the chosen candidates under Node and queues them so that the
    // first of them is built first.
    const auto placeUnder = [&](TNestedContour &Node, auto candidates) {
        chosen.clear();
        candidates([&](int a) {
            if (waiting[size_t(a)] && outerCount[size_t(a)] == 0)
                chosen.push_back(a);
        });
        for (int a : chosen) {
            waiting[size_t(a)] = 0;
            for (int b : insideOf(a))
                --outerCount[size_t(b)];
        }
        const size_t base = stack.size();
        for (int a : chosen)
            stack.push_back(TPending{Node.AddChild(std::move(items[size_t(a)])), a});
        std::reverse(stack.begin() + std::ptrdiff_t(base), stack.end());
    };
    // At the root every item lies inside the node.
    placeUnder(*this, [n](auto visit) {
        for (int a = n - 1; a >= 0; --a)
            visit(a);
    });
    while (!stack.empty()) {
        const TPending node = stack.back();
        stack.pop_back();
        placeUnder(*node.Node, [&](auto visit) {
            for (int a : insideOf(node.Item))
                visit(a);
        });
    }

    // Contours that fit nowhere stay with this node, which owns them.
    SetOwnsObjects(true);
    for (int i = 0; i < n; ++i)
        if (items[size_t(i)])
            Add(std::unique_ptr<T2DElement>(std::move(items[size_t(i)])));

    // Orientation alternates with depth, counter-clockwise at the top.
    std::vector<std::pair<TNestedContour *, bool>> walk;
    for (const auto &top : FChildren)
        walk.emplace_back(top.get(), true);
    while (!walk.empty()) {
        const auto [node, ccw] = walk.back();
        walk.pop_back();
        Orient(*node, ccw);
        for (const auto &child : node->FChildren)
            walk.emplace_back(child.get(), !ccw);
    }
}
