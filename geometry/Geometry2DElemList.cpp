#include "geometry/Geometry2DElemList.h"

#include "geometry/ElementHelpers2d.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

namespace {

// The pseudo-random generator of the ray test. Each test starts one afresh,
// from the same state: its answer depends on the point and the list alone,
// never on the tests the thread made before it (a ray that grazes a vertex
// would otherwise answer one way or the other by the thread's history).
struct TRaySeed
{
    uint32_t State = 0;

    double Unit() noexcept
    {
        State = State * 0x08088405u + 1;
        return State * (1.0 / 4294967296.0);   // [0, 1)
    }
};

using Elements2dDetail::EndOf;
using Elements2dDetail::IsChainable;
using Elements2dDetail::StartOf;

// The ends of a line or an arc, copied out of the element once: chaining
// looks them up again and again, and the elements lie scattered over the
// heap.
struct TEnds
{
    T2DPoint S, E;

    // End k of the element: 0 its start, 1 its end.
    const T2DPoint &operator[](uint32_t K) const noexcept { return K ? E : S; }
};

// A close of a run (AlreadyChained) in the hashed cells.
struct TClose
{
    T2DPoint P;
    uint32_t RunEnd;   // the index after the run
    int32_t Next;      // the next entry of the same bucket, or -1
};

enum : uint8_t
{
    csChainable = 1,   // a line or an arc
    csTaken = 2,       // already in a chain
};

// The working arrays of chaining, kept per thread from call to call: lists of
// contours are chained over and over (booleans, section properties).
struct TChainStore
{
    std::vector<TEnds> Ends;      // per element, set for lines and arcs
    std::vector<uint8_t> State;   // per element, csChainable | csTaken
    // The element ends in hashed cells (end k is end k & 1 of element
    // k >> 1): bucket b lists Head[b], Next[Head[b]] ... up to -1, in the
    // order of k.
    std::vector<int32_t> Head, Next;
    std::vector<TClose> Closes;
    std::vector<uint64_t> Bits;   // AlreadyChained's filter of the closes
    std::vector<uint32_t> Order, Front;   // the chains' element indices
    std::vector<T2DElement *> Items;

    // Lets go of the arrays after a call on a very long list.
    void Recycle() noexcept
    {
        if (Ends.capacity() > (size_t(1) << 17) || Head.capacity() > (size_t(1) << 19))
            *this = TChainStore{};
    }

    // Copies the ends of the lines and arcs of Items.
    void Gather(T2DElement *const *Items, size_t N)
    {
        Ends.resize(N);
        State.resize(N);
        for (size_t i = 0; i < N; ++i) {
            if (i + 8 < N && Items[i + 8])
                __builtin_prefetch(Items[i + 8]);
            const T2DElement *e = Items[i];
            if (IsChainable(e)) {
                Ends[i] = TEnds{StartOf(e), EndOf(e)};
                State[i] = csChainable;
            } else
                State[i] = 0;
        }
    }

    // The reach of a look-up: rounding keeps P - Reach at or below every
    // coordinate within the tolerance of P, and the cells are monotone.
    static constexpr double Reach = 1.25 * GeomAccuracy;
    // Cells about 52 tolerances wide, no round multiple of them, so that the
    // tolerance square around a point mostly lies in one cell and points on
    // round coordinates do not sit on the cells' edges.
    static constexpr double Scale = 1 / (52.36 * GeomAccuracy);

    static int64_t CellOf(double V) noexcept { return CellOfScaled(V * Scale); }
    static int64_t CellOfScaled(double C) noexcept
    {
        if (std::abs(C) < 4e18)
            return Elements2dDetail::FloorInt(C);
        // Far-away coordinates share the edge cells; the exact test decides.
        return int64_t(C > 0 ? 4e18 : -4e18);
    }
    // Whether a look-up of the coordinate V (C = V * Scale, in cell K) reads
    // cell K alone. Below 1e6 the roundings of (V -+ Reach) * Scale differ
    // from C -+ Reach * Scale by less than 1e-8, so the fraction of C decides
    // with a margin; elsewhere the look-up's own cells are computed.
    static bool WithinCell(double V, double C, int64_t K) noexcept
    {
        if (std::abs(V) < 1e6) {
            constexpr double Margin = Reach * Scale + 1e-7;
            const double f = C - double(K);   // exact
            return f >= Margin && f <= 1 - Margin;
        }
        return CellOf(V - Reach) == CellOf(V + Reach);
    }
    uint32_t Bucket(int64_t Kx, int64_t Ky) const noexcept
    {
        const uint64_t h = (uint64_t(Kx) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(Ky) * 0xC2B2AE3D27D4EB4Full);
        return uint32_t((h ^ (h >> 29)) & FMask);
    }
    // An empty table of at least Count buckets.
    void ClearHeads(size_t Count)
    {
        size_t buckets = 16;
        while (buckets < Count)
            buckets *= 2;
        FMask = buckets - 1;
        Head.assign(buckets, -1);
    }

    // Enters the finite ends of the first N elements' lines and arcs not
    // taken yet in their cells.
    void HashEnds(size_t N)
    {
        ClearHeads(2 * N);
        Next.resize(2 * N);
        // Backward, so that every bucket lists its ends in order.
        int32_t *head = Head.data(), *next = Next.data();
        for (size_t k = 2 * N; k-- > 0;) {
            if (State[k >> 1] != csChainable)
                continue;
            const T2DPoint &p = Ends[k >> 1][k & 1];
            // The scaled coordinates' range test also passes over what is
            // not finite: such an end equals nothing.
            const double cx = p.x * Scale, cy = p.y * Scale;
            uint32_t b;
            if (std::abs(cx) < 4e18 && std::abs(cy) < 4e18)
                b = Bucket(Elements2dDetail::FloorInt(cx), Elements2dDetail::FloorInt(cy));
            else if (!std::isfinite(p.x) || !std::isfinite(p.y))
                continue;
            else
                b = Bucket(CellOf(p.x), CellOf(p.y));
            next[k] = head[b];
            head[b] = int32_t(k);
        }
    }

    // Calls Visit(k) for the ends k that may equal P, bucket after bucket,
    // until Visit returns false for the bucket.
    template <class F>
    void ForEachNear(const T2DPoint &P, F &&Visit) const
    {
        const int64_t x0 = CellOf(P.x - Reach), x1 = CellOf(P.x + Reach);
        const int64_t y0 = CellOf(P.y - Reach), y1 = CellOf(P.y + Reach);
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y)
                for (int32_t k = Head[Bucket(x, y)]; k >= 0 && Visit(uint32_t(k)); k = Next[size_t(k)]) {
                }
    }

    // Enters a close in every cell its tolerance square touches, so that a
    // look-up reads one cell.
    void AddClose(const T2DPoint &P, uint32_t RunEnd)
    {
        const int64_t x0 = CellOf(P.x - Reach), x1 = CellOf(P.x + Reach);
        const int64_t y0 = CellOf(P.y - Reach), y1 = CellOf(P.y + Reach);
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y) {
                const uint32_t b = Bucket(x, y);
                Closes.push_back(TClose{P, RunEnd, Head[b]});
                Head[b] = int32_t(Closes.size() - 1);
            }
    }

    // Whether P meets the close of a run ending at or before K.
    bool MeetsClose(const T2DPoint &P, size_t K) const noexcept
    {
        if (!std::isfinite(P.x) || !std::isfinite(P.y))
            return false;
        for (int32_t c = Head[Bucket(CellOf(P.x), CellOf(P.y))]; c >= 0; c = Closes[size_t(c)].Next)
            if (Closes[size_t(c)].RunEnd <= K && IsEqualPoints2D(P, Closes[size_t(c)].P))
                return true;
        return false;
    }

private:
    uint64_t FMask = 0;
};

// Finds, in list order, the first line or arc not yet taken that has an end
// within GeomAccuracy of a point. The first free element is tried first (in
// a list in chain order it is the one sought); short lists are then scanned
// while that stays cheap, longer ones look the point up among the hashed
// ends.
class TChainFinder
{
public:
    TChainFinder(T2DElement *const *AItems, size_t N)
        : FLease(), FStore(FLease.Store), FN(N), FScanBudget(N > ScanLimit ? N / 2 : SIZE_MAX)
    {
        FStore.Gather(AItems, N);
        FEnds = FStore.Ends.data();
        FState = FStore.State.data();
    }
    TChainFinder(const TChainFinder &) = delete;
    TChainFinder &operator=(const TChainFinder &) = delete;

    TChainStore &Store() noexcept { return FStore; }
    bool Taken(size_t i) const noexcept { return (FState[i] & csTaken) != 0; }
    bool Chainable(size_t i) const noexcept { return (FState[i] & csChainable) != 0; }
    void Take(size_t i) noexcept { FState[i] |= csTaken; }
    const TEnds &EndsOf(size_t i) const noexcept { return FEnds[i]; }

    // The first element not taken, or -1.
    int64_t FirstFree() noexcept
    {
        while (FFirstFree < FN && (FState[FFirstFree] & csTaken))
            ++FFirstFree;
        return FFirstFree < FN ? int64_t(FFirstFree) : -1;
    }

    // The first free line or arc whose start meets P, or failing that for the
    // same element, whose end does (MatchedEnd set); -1 when none.
    int64_t Find(const T2DPoint &P, bool &MatchedEnd)
    {
        int64_t best = FirstFree();
        if (best < 0)
            return -1;
        if (!Meets(size_t(best), P))
            best = FindBeyond(P);
        if (best >= 0)
            MatchedEnd = !IsEqualPoints2D(FEnds[best].S, P);
        return best;
    }

private:
    // Find where the first free element does not meet P: apart, so that the
    // step along a list in chain order stays small.
    [[gnu::noinline]] int64_t FindBeyond(const T2DPoint &P)
    {
        if (!FHashed && FScanned > FScanBudget) {
            FStore.HashEnds(FN);
            FHashed = true;
        }
        return FHashed ? HashFind(P) : ScanFind(P);
    }

    bool Meets(size_t i, const T2DPoint &P) const noexcept
    {
        return FState[i] == csChainable && (IsEqualPoints2D(FEnds[i].S, P) || IsEqualPoints2D(FEnds[i].E, P));
    }

    // By a scan of the list after the first free element (which the caller
    // has tried).
    int64_t ScanFind(const T2DPoint &P) noexcept
    {
        size_t i = FFirstFree + 1;
        while (i < FN && !Meets(i, P))
            ++i;
        FScanned += i - FFirstFree;
        return i < FN ? int64_t(i) : -1;
    }

    // By the hashed ends: the least free element among those that equal P.
    // Where the look-up reads P's own cell alone, the first free one there
    // that does (a bucket lists its ends in element order).
    int64_t HashFind(const T2DPoint &P) const noexcept
    {
        if (!std::isfinite(P.x) || !std::isfinite(P.y))
            return -1;   // equals nothing
        const double cx = P.x * TChainStore::Scale, cy = P.y * TChainStore::Scale;
        const int64_t kx = TChainStore::CellOfScaled(cx), ky = TChainStore::CellOfScaled(cy);
        if (TChainStore::WithinCell(P.x, cx, kx) && TChainStore::WithinCell(P.y, cy, ky)) {
            const int32_t *next = FStore.Next.data();
            for (int32_t k = FStore.Head[FStore.Bucket(kx, ky)]; k >= 0; k = next[k]) {
                const uint32_t i = uint32_t(k) >> 1;
                if (!(FState[i] & csTaken) && IsEqualPoints2D(FEnds[i][uint32_t(k) & 1], P))
                    return i;
            }
            return -1;
        }
        uint32_t best = UINT32_MAX;
        FStore.ForEachNear(P, [&](uint32_t k) {
            const uint32_t i = k >> 1;
            if (i >= best)
                return false;
            if (!(FState[i] & csTaken) && IsEqualPoints2D(FEnds[i][k & 1], P)) {
                best = i;
                return false;
            }
            return true;
        });
        return best == UINT32_MAX ? -1 : int64_t(best);
    }

    // Lists up to this size are always scanned.
    static constexpr size_t ScanLimit = 64;
    // Beyond that, scanning stops paying once it has cost half a pass over
    // the list: the ends are hashed in about that time.

    TThreadScratch<TChainStore> FLease;
    TChainStore &FStore;
    const TEnds *FEnds = nullptr;
    uint8_t *FState = nullptr;
    size_t FN;
    size_t FFirstFree = 0;
    size_t FScanned = 0;
    size_t FScanBudget;
    bool FHashed = false;
};

// Whether the chains that repeated TakeChain calls take from Items are Items
// themselves, in order: the elements that meet end to start form runs that
// all close (two elements or more), and no element after a run has an end
// where the run closes, where the finder would go on. Each run is then
// taken as it stands: its first element is the first free one, and within
// it the next element is the first free one at the end reached. Lists cut
// from ordered contours and lists ordered before have this form. The runs
// are found on the copied ends; then the ends of the elements after the
// first run are looked up among the closes. Here on the ends that Store
// holds.
bool AlreadyChainedGathered(TChainStore &store, size_t N, std::vector<std::pair<size_t, size_t>> *Runs)
{
    const TEnds *ends = store.Ends.data();
    const uint8_t *state = store.State.data();
    const auto fail = [&] {
        if (Runs)
            Runs->clear();
        return false;
    };
    // The ends of the runs.
    std::vector<uint32_t> &runEnds = store.Order;
    runEnds.clear();
    for (size_t i = 0; i < N;) {
        if (!state[i]) {
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < N && state[j] && IsEqualPoints2D(ends[j - 1].E, ends[j].S))
            ++j;
        if (j - i < 2 || !IsEqualPoints2D(ends[i].S, ends[j - 1].E))
            return fail();
        runEnds.push_back(uint32_t(j));
        if (Runs)
            Runs->emplace_back(i, j);
        i = j;
    }
    if (runEnds.empty())
        return true;
    // A sparse table: most look-ups find their bucket empty.
    store.ClearHeads(32 * runEnds.size());
    store.Closes.clear();
    for (const uint32_t j : runEnds)
        if (const T2DPoint &p = ends[j - 1].E; std::isfinite(p.x) && std::isfinite(p.y))   // else it equals nothing
            store.AddClose(p, j);
    if (store.Closes.empty())
        return true;
    // Before a look-up, the coordinates alone: per axis, bits over the
    // closes' span, set within the reach of a close; most ends find one of
    // theirs clear. Any scale gives a monotone map, so a coordinate within
    // the tolerance of a close's lies between the bits of its reach.
    struct TAxisBits
    {
        double Base = 0, Scale = 0;
        int64_t Count = 0;   // 0: no filter (a span beyond doubles)
        uint64_t *Bits = nullptr;

        int64_t BitOf(double V) const noexcept
        {
            const double d = (V - Base) * Scale;
            if (!(d >= 0))
                return -1;
            return d < double(Count - 1) ? int64_t(d) : Count - 1;
        }
        bool Near(double V) const noexcept
        {
            if (Count == 0)
                return true;
            const int64_t b = BitOf(V);
            return b >= 0 && (Bits[size_t(b) >> 6] >> (b & 63) & 1) != 0;
        }
    };
    constexpr double Reach = TChainStore::Reach;
    const int64_t bitCount = int64_t(64 * store.Closes.size() + 1024);
    const size_t words = size_t(bitCount + 63) / 64;
    store.Bits.assign(2 * words, 0);
    TAxisBits axes[2];
    for (int a = 0; a < 2; ++a) {
        TAxisBits &axis = axes[a];
        const auto coord = [a](const T2DPoint &P) { return a ? P.y : P.x; };
        double lo = coord(store.Closes.front().P), hi = lo;
        for (const TClose &c : store.Closes) {
            lo = std::min(lo, coord(c.P));
            hi = std::max(hi, coord(c.P));
        }
        axis.Base = lo - 2 * Reach;
        const double span = hi + 2 * Reach - axis.Base;
        if (!std::isfinite(span))
            continue;
        axis.Scale = span * TChainStore::Scale < double(bitCount) ? TChainStore::Scale : double(bitCount) / span;
        axis.Count = bitCount;
        axis.Bits = store.Bits.data() + a * words;
        for (const TClose &c : store.Closes)
            for (int64_t b = std::max<int64_t>(axis.BitOf(coord(c.P) - Reach), 0), e = axis.BitOf(coord(c.P) + Reach);
                 b <= e; ++b)
                axis.Bits[size_t(b) >> 6] |= uint64_t(1) << (b & 63);
    }
    const auto meetsClose = [&](const T2DPoint &P, size_t K) {
        return axes[0].Near(P.x) && axes[1].Near(P.y) && store.MeetsClose(P, K);
    };
    for (size_t k = runEnds.front(); k < N; ++k) {
        if (!state[k])
            continue;
        // A start that is exactly the end before it was looked up with that
        // end.
        const T2DPoint &s = ends[k].S;
        const bool sameAsBefore = state[k - 1] && s.x == ends[k - 1].E.x && s.y == ends[k - 1].E.y;
        if ((!sameAsBefore && meetsClose(s, k)) || meetsClose(ends[k].E, k))
            return fail();
    }
    return true;
}

} // namespace

bool Elements2dDetail::AlreadyChained(T2DElement *const *Items, size_t N,
                                      std::vector<std::pair<size_t, size_t>> *Runs)
{
    if (Runs)
        Runs->clear();
    const TThreadScratch<TChainStore> lease;
    TChainStore &store = lease.Store;
    store.Gather(Items, N);
    return AlreadyChainedGathered(store, N, Runs);
}

bool Elements2dDetail::AlreadyChainedLines(const T2DPoint *Ends, size_t Stride, size_t N,
                                           std::vector<std::pair<size_t, size_t>> *Runs)
{
    if (Runs)
        Runs->clear();
    const TThreadScratch<TChainStore> lease;
    TChainStore &store = lease.Store;
    store.Ends.resize(N);
    store.State.assign(N, csChainable);
    for (size_t i = 0; i < N; ++i) {
        const T2DPoint *p = StridedStart(Ends, Stride, i);
        store.Ends[i] = TEnds{p[0], p[1]};
    }
    return AlreadyChainedGathered(store, N, Runs);
}

namespace {

enum TChainKind
{
    ckNone,     // no element left
    ckOpen,
    ckClosed,   // a self-contained element, or ends that meet
};

// Takes the chain that starts with the first free element of Finder: the
// indices of the first element and those found going forward are appended
// to Back, those found going backward (nearest to the start first) to Front.
TChainKind TakeChain(TChainFinder &Finder, T2DElement *const *Items, std::vector<uint32_t> &Back,
                     std::vector<uint32_t> &Front)
{
    const int64_t first = Finder.FirstFree();
    if (first < 0)
        return ckNone;
    Finder.Take(size_t(first));
    Back.push_back(uint32_t(first));
    if (!Finder.Chainable(size_t(first))) {
        // A circle or an ellipse is a contour by itself; so is anything else
        // that has no ends to chain (an empty entry or a nested list).
        return ckClosed;
    }
    const T2DPoint start = Finder.EndsOf(size_t(first)).S;
    T2DPoint end = Finder.EndsOf(size_t(first)).E;
    size_t size = 1;
    bool matchedEnd = false;
    for (int64_t i; (i = Finder.Find(end, matchedEnd)) >= 0; ++size) {
        Finder.Take(size_t(i));
        Back.push_back(uint32_t(i));
        if (matchedEnd) {
            T2DElement *e = Items[size_t(i)];
            e->InvertDirection();
            end = EndOf(e);
        } else
            end = Finder.EndsOf(size_t(i)).E;
    }
    if (IsEqualPoints2D(start, end))
        return size >= 2 ? ckClosed : ckOpen;
    // Open: extend it backward from the start. An element whose start meets
    // the front is reversed so that its end does.
    T2DPoint front = start;
    for (int64_t i; (i = Finder.Find(front, matchedEnd)) >= 0;) {
        Finder.Take(size_t(i));
        Front.push_back(uint32_t(i));
        if (!matchedEnd) {
            T2DElement *e = Items[size_t(i)];
            e->InvertDirection();
            front = StartOf(e);
        } else
            front = Finder.EndsOf(size_t(i)).S;
    }
    return ckOpen;
}

// Counts the crossings of the ray P + u*(dx, dy), u > 0, with a line.
inline int LineCrossings(const T2DLine &L, const T2DPoint &P, double dx, double dy) noexcept
{
    const double x1 = L.Pos1.x, y1 = L.Pos1.y, x2 = L.Pos2.x, y2 = L.Pos2.y;
    if (std::max(x1, x2) < P.x || std::max(y1, y2) < P.y)
        return 0;
    return Elements2dDetail::SegmentRayCrossing(P, dx, dy, x1, y1, x2, y2);
}

inline int ArcCrossings(const T2DArc &Arc, const T2DPoint &P, double dx, double dy, double A) noexcept
{
    return Elements2dDetail::ArcRayCrossingsRight<true>(P, dx, dy, A, Arc.Center, Arc.Pos1, Arc.Pos2, Arc.ArcDir);
}

} // namespace

// ===========================================================================
// T2DPointList

bool T2DPointList::FindClosestPoint(const T2DPoint &Pos, double Distance, T2DPoint &Dest) const noexcept
{
    bool found = false;
    for (const T2DPoint &p : *this) {
        const double d = Distance2D(p, Pos);
        if (d < Distance) {
            Distance = d;
            Dest = p;
            found = true;
        }
    }
    return found;
}

// ===========================================================================
// T2DElemList: the list

T2DElemList::~T2DElemList()
{
    Clear();
}

void T2DElemList::FreeOwned(T2DElement *Obj) noexcept
{
    if (FOwnsObjects)
        delete Obj;
}

int T2DElemList::Add(T2DElement *Obj)
{
    FList.push_back(Obj);
    Adopt(Obj);
    return Count() - 1;
}

int T2DElemList::Add(std::unique_ptr<T2DElement> Obj)
{
    FList.push_back(Obj.get());
    Adopt(Obj.release());
    return Count() - 1;
}

void T2DElemList::Insert(int Index, T2DElement *Obj)
{
    if (Index < 0 || Index > Count())
        RaiseListIndexError(Index);
    FList.insert(FList.begin() + Index, Obj);
    Adopt(Obj);
}

int T2DElemList::AddCopy(const T2DElement &Obj)
{
    return Add(Obj.MakeCopy());
}

void T2DElemList::AddList(const T2DElemList &List, bool Copy)
{
    // Counted first: List may be this very list.
    const size_t n = List.FList.size();
    // Grown geometrically: appending many small lists in turn stays linear.
    Grow(n);
    for (size_t i = 0; i < n; ++i) {
        T2DElement *e = List.FList[i];
        if (Copy && e)
            Add(e->MakeCopy());
        else
            Add(e);
    }
}

void T2DElemList::Reserve(int Capacity)
{
    if (Capacity > 0 && size_t(Capacity) > FList.capacity())
        FList.reserve(size_t(Capacity));
}

void T2DElemList::Delete(int Index)
{
    CheckIndex(Index);
    T2DElement *e = FList[size_t(Index)];
    FList.erase(FList.begin() + Index);
    FreeOwned(e);
}

void T2DElemList::Delete(const T2DElement *Obj)
{
    const int i = IndexOf(Obj);
    if (i >= 0)
        Delete(i);
}

T2DElement *T2DElemList::Extract(int Index)
{
    CheckIndex(Index);
    T2DElement *e = FList[size_t(Index)];
    FList.erase(FList.begin() + Index);
    if (e && e->Owner() == this)
        e->SetOwner(nullptr);
    return e;
}

void T2DElemList::NilElem(int Index)
{
    CheckIndex(Index);
    T2DElement *e = std::exchange(FList[size_t(Index)], nullptr);
    FreeOwned(e);
}

void T2DElemList::Clear()
{
    if (FOwnsObjects) {
        // From the last to the first, each removed before it is freed, so an
        // element's destructor never sees itself in the list.
        while (!FList.empty()) {
            T2DElement *e = FList.back();
            FList.pop_back();
            delete e;
        }
    }
    FList.clear();
}

void T2DElemList::Exchange(int Index1, int Index2)
{
    CheckIndex(Index1);
    CheckIndex(Index2);
    std::swap(FList[size_t(Index1)], FList[size_t(Index2)]);
}

int T2DElemList::IndexOf(const T2DElement *Obj) const noexcept
{
    const auto it = std::find(FList.begin(), FList.end(), Obj);
    return it == FList.end() ? -1 : int(it - FList.begin());
}

T2DElemList *T2DElemList::AddNewList()
{
    return AddNew(std::make_unique<T2DElemList>());
}

// ===========================================================================
// Builders

T2DLine *T2DElemList::AddLine(double x1, double y1, double x2, double y2)
{
    return AddNew(std::make_unique<T2DLine>(T2DPoint{x1, y1}, T2DPoint{x2, y2}));
}

T2DLine *T2DElemList::AddLine(const T2DPoint &p1, const T2DPoint &p2)
{
    return AddNew(std::make_unique<T2DLine>(p1, p2));
}

T2DCircle *T2DElemList::AddCircle(double xc, double yc, double Rad)
{
    return AddNew(std::make_unique<T2DCircle>(T2DPoint{xc, yc}, Rad));
}

T2DCircle *T2DElemList::AddCircle(const T2DPoint &pc, double Rad)
{
    return AddNew(std::make_unique<T2DCircle>(pc, Rad));
}

T2DArc *T2DElemList::AddArc(const T2DPoint &p1, const T2DPoint &p2, const T2DPoint &Center, bool Dir)
{
    return AddNew(std::make_unique<T2DArc>(p1, p2, Center, Dir));
}

T2DArc *T2DElemList::AddArc3(const T2DPoint &p1, const T2DPoint &p2, const T2DPoint &p3)
{
    auto arc = std::make_unique<T2DArc>();
    if (!arc->From3Points(p1, p2, p3))
        return nullptr;
    return AddNew(std::move(arc));
}

T2DArc *T2DElemList::AddArc3(double x1, double y1, double x2, double y2, double x3, double y3)
{
    return AddArc3(T2DPoint{x1, y1}, T2DPoint{x2, y2}, T2DPoint{x3, y3});
}

T2DLine *T2DElemList::LineTo(double x, double y)
{
    T2DPoint from{0, 0};
    if (!FList.empty() && FList.back())
        FList.back()->PointOn(1, from);
    return AddLine(from, T2DPoint{x, y});
}

void T2DElemList::AddRectangle(const T2DPoint &Min, const T2DPoint &Max)
{
    FList.reserve(FList.size() + 4);
    AddLine(Min.x, Min.y, Max.x, Min.y);
    AddLine(Max.x, Min.y, Max.x, Max.y);
    AddLine(Max.x, Max.y, Min.x, Max.y);
    AddLine(Min.x, Max.y, Min.x, Min.y);
}

void T2DElemList::AddRectangle(double x1, double y1, double x2, double y2)
{
    AddRectangle(T2DPoint{x1, y1}, T2DPoint{x2, y2});
}

void T2DElemList::AddRectangle(double Width, double Height)
{
    AddRectangle(T2DPoint{0, 0}, T2DPoint{Width, Height});
}

void T2DElemList::AddRoundRect(double x1, double y1, double x2, double y2, double Rad)
{
    const double r = Rad;
    FList.reserve(FList.size() + 8);
    AddLine(x1 + r, y1, x2 - r, y1);
    AddArc({x2 - r, y1}, {x2, y1 + r}, {x2 - r, y1 + r}, true);
    AddLine(x2, y1 + r, x2, y2 - r);
    AddArc({x2, y2 - r}, {x2 - r, y2}, {x2 - r, y2 - r}, true);
    AddLine(x2 - r, y2, x1 + r, y2);
    AddArc({x1 + r, y2}, {x1, y2 - r}, {x1 + r, y2 - r}, true);
    AddLine(x1, y2 - r, x1, y1 + r);
    AddArc({x1, y1 + r}, {x1 + r, y1}, {x1 + r, y1 + r}, true);
}

// ===========================================================================
// The element

std::unique_ptr<T2DElement> T2DElemList::NewInstance() const
{
    return std::make_unique<T2DElemList>();
}

void T2DElemList::Assign(const T2DElement &Src)
{
    if (Src.ElType() != etList || &Src == this)
        return;
    const auto &src = static_cast<const T2DElemList &>(Src);
    const bool owns = src.FOwnsObjects;
    // The new entries are made before anything is freed: Src may be one of
    // this list's own elements.
    std::vector<T2DElement *> entries;
    entries.reserve(src.FList.size());
    try {
        for (T2DElement *e : src.FList)
            entries.push_back(owns && e ? e->MakeCopy().release() : e);
    } catch (...) {
        if (owns)
            for (T2DElement *e : entries)
                delete e;
        throw;
    }
    std::unique_ptr<T2DElement> keepSrc;
    if (FOwnsObjects && Src.Owner() == this) {
        const int i = IndexOf(&Src);
        if (i >= 0)
            keepSrc.reset(Extract(i));
    }
    Clear();
    FOwnsObjects = owns;
    Tag = src.Tag;
    FColor = src.FColor;
    FList = std::move(entries);
    for (T2DElement *e : FList)
        Adopt(e);
}

void T2DElemList::Draw(double Accuracy) const
{
    for (const T2DElement *e : FList)
        if (e)
            e->Draw(Accuracy);
}

void T2DElemList::Approximate(double Accuracy, TVectorList &Points, double zVal) const
{
    for (const T2DElement *e : FList)
        if (e)
            e->Approximate(Accuracy, Points, zVal);
}

double T2DElemList::ObjLength() const
{
    double l = 0;
    for (const T2DElement *e : FList)
        if (e)
            l += e->ObjLength();
    return l;
}

bool T2DElemList::RayIntersect(const T2DPoint &Pos, const T2DPoint &Dir, TDoubleList &Intersections) const
{
    bool any = false;
    for (const T2DElement *e : FList)
        if (e && e->RayIntersect(Pos, Dir, Intersections))
            any = true;
    return any;
}

void T2DElemList::Gabarits(T2DPoint &Min, T2DPoint &Max) const
{
    bool first = true;
    for (const T2DElement *e : FList) {
        if (!e)
            continue;
        T2DPoint a, b;
        e->Gabarits(a, b);
        if (first) {
            Min = a;
            Max = b;
            first = false;
        } else {
            Min = Min2D(Min, a);
            Max = Max2D(Max, b);
        }
    }
    if (first)
        T2DElement::Gabarits(Min, Max);
}

T2DPoint T2DElemList::ClosestPoint(const T2DPoint &P) const
{
    T2DPoint best = P;
    double bestDist = GeomInfinity;
    for (const T2DElement *e : FList) {
        if (!e)
            continue;
        const T2DPoint q = e->ClosestPoint(P);
        const double d = Distance2D(q, P);
        if (d < bestDist) {
            bestDist = d;
            best = q;
        }
    }
    return best;
}

void T2DElemList::Move(const T2DPoint &Dir)
{
    for (T2DElement *e : FList)
        if (e)
            e->Move(Dir);
}

void T2DElemList::Transform(const T2DMatrix &Mt)
{
    for (T2DElement *e : FList)
        if (e)
            e->Transform(Mt);
}

void T2DElemList::InvertDirection()
{
    if (FList.empty())
        return;
    for (T2DElement *e : FList)
        if (e)
            e->InvertDirection();
    std::reverse(FList.begin(), FList.end());
}

// ===========================================================================
// Queries

bool T2DElemList::FindNearestObject(const T2DPoint &Pos, double &Distance, T2DElement *&Obj) const
{
    bool found = false;
    for (T2DElement *e : FList) {
        if (!e)
            continue;
        const double d = e->DistanceToPoint(Pos);
        if (d < Distance) {
            Distance = d;
            Obj = e;
            found = true;
        }
    }
    return found;
}

bool T2DElemList::IsClosedContour() const
{
    if (FList.empty())
        return false;
    const T2DElement *first = FList.front();
    if (FList.size() == 1)
        return first && (first->IsCircle() || first->IsEllipse());
    const T2DElement *last = FList.back();
    if (!IsChainable(first) || !IsChainable(last))
        return false;
    return IsEqualPoints2D(StartOf(first), EndOf(last));
}

bool T2DElemList::IsContourRectangle() const
{
    if (FList.size() != 4)
        return false;
    for (const T2DElement *e : FList) {
        if (!e || !e->IsLine())
            return false;
        const auto *l = static_cast<const T2DLine *>(e);
        if (!(std::abs(l->Pos1.x - l->Pos2.x) < GeomAccuracy) && !(std::abs(l->Pos1.y - l->Pos2.y) < GeomAccuracy))
            return false;
    }
    return true;
}

bool T2DElemList::IsPointInside(const T2DPoint &P) const
{
    if (FList.size() == 1) {
        const T2DElement *e = FList.front();
        if (!e)
            return false;
        if (e->IsCircle()) {
            const auto *c = static_cast<const T2DCircle *>(e);
            return Distance2D(c->Center, P) < c->CirRadius;
        }
        if (e->IsEllipse()) {
            const T2DPoint q = Transform2DPoint(P, static_cast<const T2DEllipse *>(e)->TransformToCircle());
            return q.Length() < 1;
        }
        return false;
    }
    // Both components positive: the ray leaves towards the upper right, which
    // the bounding tests of the elements rely on.
    TRaySeed seed;
    const double dx = 0.1 + seed.Unit();
    const double dy = 0.1 + seed.Unit();
    const double A = dx * dx + dy * dy;
    int crossings = 0;
    for (const T2DElement *e : FList) {
        if (!e)
            continue;
        switch (e->ElType()) {
        case etLine:
            crossings += LineCrossings(*static_cast<const T2DLine *>(e), P, dx, dy);
            break;
        case etArc:
            crossings += ArcCrossings(*static_cast<const T2DArc *>(e), P, dx, dy, A);
            break;
        case etCircle: {
            const auto *c = static_cast<const T2DCircle *>(e);
            if (Distance2D(c->Center, P) < c->CirRadius)
                ++crossings;
            break;
        }
        default:
            break;
        }
    }
    return (crossings & 1) != 0;
}

bool T2DElemList::IsInContour(const T2DElemList &Contour) const
{
    if (FList.empty() || !FList.front())
        return false;
    const T2DElement *e = FList.front();
    T2DPoint probe;
    switch (e->ElType()) {
    case etLine:
    case etArc:
        probe = StartOf(e);
        break;
    case etCircle: {
        const auto *c = static_cast<const T2DCircle *>(e);
        probe = T2DPoint{c->Center.x + c->CirRadius, c->Center.y};
        break;
    }
    case etEllipse:
        probe = Transform2DPoint(T2DPoint{1, 0}, static_cast<const T2DEllipse *>(e)->TransformFromCircle());
        break;
    default:
        return false;
    }
    return Contour.IsPointInside(probe);
}

bool T2DElemList::IsClockOtherWise() const
{
    if (FList.empty() || !FList.front())
        return true;
    const T2DElement *e = FList.front();
    T2DPoint probe;
    switch (e->ElType()) {
    case etLine: {
        const auto *l = static_cast<const T2DLine *>(e);
        probe = PolarPoint2D(l->LineCenter(), GeomAccuracy, Angle2D(l->Pos2, l->Pos1) + HalfPi);
        break;
    }
    case etArc: {
        const auto *a = static_cast<const T2DArc *>(e);
        const T2DPoint mid = a->ArcCenter();
        probe = PolarPoint2D(mid, a->ArcDir ? GeomAccuracy : -GeomAccuracy, Angle2D(a->Center, mid));
        break;
    }
    case etCircle:
        return static_cast<const T2DCircle *>(e)->Dir;
    default:
        return true;
    }
    return IsPointInside(probe);
}

// ===========================================================================
// Chaining

bool T2DElemList::FindContour(T2DElemList &Dest, bool Closet)
{
    if (FList.empty() || &Dest == this)
        return false;
    const size_t n = FList.size();
    TChainFinder finder(FList.data(), n);
    std::vector<uint32_t> &back = finder.Store().Order;
    std::vector<uint32_t> &front = finder.Store().Front;
    back.clear();
    front.clear();
    back.reserve(n);
    front.reserve(n);
    const TChainKind kind = TakeChain(finder, FList.data(), back, front);
    // Everything that can fail happens before the lists change.
    const size_t size = front.size() + back.size();
    Dest.FList.reserve(Dest.FList.size() + size);
    std::vector<T2DElement *> rest;
    rest.reserve(n - size);
    // What stays keeps its order.
    for (size_t i = 0; i < n; ++i)
        if (!finder.Taken(i))
            rest.push_back(FList[i]);
    const auto move = [&](uint32_t i) {
        T2DElement *e = FList[i];
        if (e && e->Owner() == this)
            e->SetOwner(nullptr);
        Dest.FList.push_back(e);
        Dest.Adopt(e);
    };
    for (size_t k = front.size(); k-- > 0;)
        move(front[k]);
    for (const uint32_t i : back)
        move(i);
    FList = std::move(rest);
    return !Closet || kind == ckClosed;
}

bool T2DElemList::OrderContours(bool Closet)
{
    const size_t n = FList.size();
    TChainFinder finder(FList.data(), n);
    TChainStore &store = finder.Store();
    std::vector<uint32_t> &order = store.Order;
    std::vector<uint32_t> &front = store.Front;
    std::vector<T2DElement *> &items = store.Items;
    // Everything that can fail happens before an element is turned round.
    order.clear();
    order.reserve(n);
    front.reserve(n);
    items.assign(FList.begin(), FList.end());
    for (;;) {
        const size_t base = order.size();
        front.clear();
        const TChainKind kind = TakeChain(finder, FList.data(), order, front);
        if (kind == ckNone)
            break;
        if (!front.empty())
            order.insert(order.begin() + std::ptrdiff_t(base), front.rbegin(), front.rend());
        if (Closet && kind != ckClosed)
            break;
    }
    // The elements not taken stay in front in their order, the chains follow.
    size_t k = 0;
    if (order.size() < n)
        for (size_t i = 0; i < n; ++i)
            if (!finder.Taken(i))
                FList[k++] = items[i];
    for (const uint32_t i : order)
        FList[k++] = items[i];
    items.clear();
    return order.size() == n;
}
