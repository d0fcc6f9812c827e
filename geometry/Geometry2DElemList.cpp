#include "geometry/Geometry2DElemList.h"

#include "geometry/ElementHelpers2d.h"
#include "geometry/ThreadScratch.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace {

// The pseudo-random generator of the ray test. Every thread has its own, all
// starting from the same state, so a thread sees the sequence a single
// program-wide generator would give it and preview build threads never
// share state with the main thread.
thread_local uint32_t RandSeed = 0;

double RandomUnit() noexcept
{
    RandSeed = RandSeed * 0x08088405u + 1;
    return RandSeed * (1.0 / 4294967296.0);   // [0, 1)
}

using Elements2dDetail::EndOf;
using Elements2dDetail::IsChainable;
using Elements2dDetail::StartOf;

// Finds, in list order, the first line or arc not yet taken that has an end
// within GeomAccuracy of a point. It scans the list while that stays cheap
// (short chains, small lists); once the scans have cost several passes over
// the list it indexes the end points (TElemEnds), so that a long chain or a
// whole list of contours costs about one look-up per element instead of one
// scan of the list per element.
class TChainFinder
{
    // The taken flags, kept per thread from call to call: lists of contours
    // are chained over and over (booleans, section properties).
    struct TStore
    {
        std::vector<uint8_t> Taken;

        // Lets go of the array after a call on a very long list.
        void Recycle() noexcept
        {
            if (Taken.capacity() > (size_t(1) << 20))
                Taken = {};
        }
    };

public:
    explicit TChainFinder(const std::vector<T2DElement *> &AItems)
        : FItems(AItems), FLease(), FTaken(FLease.Store.Taken),
          FScanBudget(AItems.size() > ScanLimit ? ScanPasses * AItems.size() : SIZE_MAX)
    {
        FTaken.assign(AItems.size(), 0);
    }
    TChainFinder(const TChainFinder &) = delete;
    TChainFinder &operator=(const TChainFinder &) = delete;

    bool Taken(size_t i) const noexcept { return FTaken[i] != 0; }
    void Take(size_t i) noexcept { FTaken[i] = 1; }

    // The first element not taken, or -1.
    int64_t FirstFree() noexcept
    {
        while (FFirstFree < FItems.size() && FTaken[FFirstFree])
            ++FFirstFree;
        return FFirstFree < FItems.size() ? int64_t(FFirstFree) : -1;
    }

    // The first free line or arc whose Pos1 meets P, or failing that for the
    // same element, whose Pos2 does (MatchedEnd set); -1 when none.
    int64_t Find(const T2DPoint &P, bool &MatchedEnd)
    {
        if (!FEnds && FScanned > FScanBudget)
            FEnds.emplace(FItems);
        const int64_t best = FEnds ? IndexFind(P) : ScanFind(P);
        if (best >= 0)
            MatchedEnd = !IsEqualPoints2D(StartOf(FItems[size_t(best)]), P);
        return best;
    }

private:
    // The first free line or arc with an end at P, by a scan of the list.
    // The scan starts at the first free element: everything before it is
    // taken, and a list that is already in chain order then costs one step
    // per look-up instead of a walk over all the chains taken so far.
    int64_t ScanFind(const T2DPoint &P) noexcept
    {
        const T2DPoint p = P;
        const uint8_t *taken = FTaken.data();
        T2DElement *const *items = FItems.data();
        const size_t n = FItems.size();
        while (FFirstFree < n && taken[FFirstFree])
            ++FFirstFree;
        const size_t from = FFirstFree;
        size_t i = from;
        for (; i < n; ++i) {
            if (taken[i])
                continue;
            const T2DElement *e = items[i];
            if (IsChainable(e) && (IsEqualPoints2D(StartOf(e), p) || IsEqualPoints2D(EndOf(e), p)))
                break;
        }
        FScanned += i - from;
        return i < n ? int64_t(i) : -1;
    }

    // The same by the end-point index.
    int64_t IndexFind(const T2DPoint &P) noexcept
    {
        // The first free element comes before every other candidate; in a
        // list already in chain order it is the one sought.
        const size_t count = FItems.size();
        while (FFirstFree < count && FTaken[FFirstFree])
            ++FFirstFree;
        if (FFirstFree < count) {
            const T2DElement *e = FItems[FFirstFree];
            if (IsChainable(e) && (IsEqualPoints2D(StartOf(e), P) || IsEqualPoints2D(EndOf(e), P)))
                return int64_t(FFirstFree);
        }
        int64_t best = -1;
        FEnds->ForEachNear(P, [&](size_t i, bool End) {
            if (FTaken[i] || (best >= 0 && int64_t(i) >= best))
                return;
            const T2DElement *e = FItems[i];
            if (IsEqualPoints2D(End ? EndOf(e) : StartOf(e), P))
                best = int64_t(i);
        });
        return best;
    }

    // Lists up to this size are always scanned.
    static constexpr size_t ScanLimit = 32;
    // Scanning stops paying once it has cost this many passes over the list.
    static constexpr size_t ScanPasses = 8;

    const std::vector<T2DElement *> &FItems;
    TThreadScratch<TStore> FLease;
    std::vector<uint8_t> &FTaken;
    std::optional<Elements2dDetail::TElemEnds> FEnds;
    size_t FFirstFree = 0;
    size_t FScanned = 0;
    size_t FScanBudget;
};

} // namespace

// Whether the chains that repeated TakeChain calls take from Items are Items
// themselves, in order: the elements that meet end to start form runs that
// all close (two elements or more), and no element after a run has an end
// where the run closes, where the finder would go on. Each run is then
// taken as it stands: its first element is the first free one, and within
// it the next element is the first free one at the end reached. Lists cut
// from ordered contours and lists ordered before have this form. One pass:
// the ends of an element are looked up among the closes of the runs before
// it, which are all known by then (the closes are entered in every cell
// their tolerance square touches, so that a look-up reads one cell).
bool Elements2dDetail::AlreadyChained(T2DElement *const *Items, size_t N,
                                      std::vector<std::pair<size_t, size_t>> *Runs)
{
    struct TClose
    {
        T2DPoint P;
        int64_t Kx, Ky;   // a cell the close is entered in
        int32_t Next;     // the next entry of the same bucket
    };
    struct TStore
    {
        std::vector<TClose> Closes;
        std::vector<int32_t> Head;
        void Recycle() noexcept
        {
            if (Closes.capacity() + Head.capacity() > (size_t(1) << 18))
                *this = TStore{};
        }
    };
    const TThreadScratch<TStore> lease;
    std::vector<TClose> &closes = lease.Store.Closes;
    std::vector<int32_t> &head = lease.Store.Head;
    closes.clear();
    if (Runs)
        Runs->clear();
    // The table grows with the closes (a list that fails early, as most
    // lists of loose pieces do, costs no table of its size).
    size_t mask = 63;
    head.assign(mask + 1, -1);
    const auto bucket = [&](int64_t Kx, int64_t Ky) {
        const uint64_t h = (uint64_t(Kx) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(Ky) * 0xC2B2AE3D27D4EB4Full);
        return size_t((h ^ (h >> 29)) & mask);
    };
    const auto meetsClose = [&](const T2DPoint &P) {
        if (closes.empty() || !std::isfinite(P.x) || !std::isfinite(P.y))
            return false;
        const int64_t kx = TPointCells::CellOf(P.x), ky = TPointCells::CellOf(P.y);
        for (int32_t k = head[bucket(kx, ky)]; k >= 0; k = closes[size_t(k)].Next) {
            const TClose &c = closes[size_t(k)];
            if (c.Kx == kx && c.Ky == ky && IsEqualPoints2D(P, c.P))
                return true;
        }
        return false;
    };
    const auto addClose = [&](const T2DPoint &P) {
        if (!std::isfinite(P.x) || !std::isfinite(P.y))
            return;   // equals nothing
        constexpr double Reach = 1.25 * GeomAccuracy;
        const int64_t x0 = TPointCells::CellOf(P.x - Reach), x1 = TPointCells::CellOf(P.x + Reach);
        const int64_t y0 = TPointCells::CellOf(P.y - Reach), y1 = TPointCells::CellOf(P.y + Reach);
        for (int64_t x = x0; x <= x1; ++x)
            for (int64_t y = y0; y <= y1; ++y) {
                const size_t b = bucket(x, y);
                closes.push_back(TClose{P, x, y, head[b]});
                head[b] = int32_t(closes.size() - 1);
            }
        if (closes.size() > head.size()) {
            mask = 2 * head.size() - 1;
            head.assign(mask + 1, -1);
            for (size_t k = 0; k < closes.size(); ++k) {
                const size_t b = bucket(closes[k].Kx, closes[k].Ky);
                closes[k].Next = head[b];
                head[b] = int32_t(k);
            }
        }
    };
    const size_t n = N;
    for (size_t i = 0; i < n;) {
        const T2DElement *e = Items[i];
        if (!IsChainable(e)) {
            ++i;
            continue;
        }
        size_t j = i;
        for (;;) {
            const T2DElement *cur = Items[j];
            // A start that is exactly the end before it was looked up with
            // that end.
            const T2DPoint &s = StartOf(cur);
            const bool sameAsBefore = j > 0 && IsChainable(Items[j - 1]) && s.x == EndOf(Items[j - 1]).x &&
                                      s.y == EndOf(Items[j - 1]).y;
            if ((!sameAsBefore && meetsClose(s)) || meetsClose(EndOf(cur)))
                return false;
            ++j;
            if (!(j < n && IsChainable(Items[j]) && IsEqualPoints2D(EndOf(Items[j - 1]), StartOf(Items[j]))))
                break;
        }
        const T2DPoint &p = EndOf(Items[j - 1]);
        if (j - i < 2 || !IsEqualPoints2D(StartOf(e), p))
            return false;
        addClose(p);
        if (Runs)
            Runs->emplace_back(i, j);
        i = j;
    }
    return true;
}

namespace {

// One chain taken from a list: the elements in contour order.
struct TChain
{
    std::vector<T2DElement *> Front;   // found going backward, nearest to the start first
    std::vector<T2DElement *> Back;    // the first element and those found going forward
    bool Closed = false;               // a self-contained element, or ends that meet

    size_t Size() const noexcept { return Front.size() + Back.size(); }
    template <class F>
    void ForEach(F &&f) const
    {
        for (size_t i = Front.size(); i-- > 0;)
            f(Front[i]);
        for (T2DElement *e : Back)
            f(e);
    }
};

// Takes the chain that starts with the first free element of Finder.
// False when no element is left.
bool TakeChain(TChainFinder &Finder, const std::vector<T2DElement *> &Items, TChain &Chain)
{
    const int64_t first = Finder.FirstFree();
    if (first < 0)
        return false;
    Finder.Take(size_t(first));
    T2DElement *e0 = Items[size_t(first)];
    Chain.Back.push_back(e0);
    if (!IsChainable(e0)) {
        // A circle or an ellipse is a contour by itself; so is anything else
        // that has no ends to chain (an empty entry or a nested list).
        Chain.Closed = true;
        return true;
    }
    const T2DPoint start = StartOf(e0);
    T2DPoint end = EndOf(e0);
    bool matchedEnd = false;
    for (int64_t i; (i = Finder.Find(end, matchedEnd)) >= 0;) {
        Finder.Take(size_t(i));
        T2DElement *e = Items[size_t(i)];
        if (matchedEnd)
            e->InvertDirection();
        Chain.Back.push_back(e);
        end = EndOf(e);
    }
    if (IsEqualPoints2D(start, end)) {
        Chain.Closed = Chain.Size() >= 2;
        return true;
    }
    // Open: extend it backward from the start. An element whose Pos1 meets the
    // front is reversed so that its Pos2 does.
    T2DPoint front = start;
    for (int64_t i; (i = Finder.Find(front, matchedEnd)) >= 0;) {
        Finder.Take(size_t(i));
        T2DElement *e = Items[size_t(i)];
        if (!matchedEnd)
            e->InvertDirection();
        Chain.Front.push_back(e);
        front = StartOf(e);
    }
    Chain.Closed = false;
    return true;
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
    return Elements2dDetail::ArcRayCrossingsRight(P, dx, dy, A, Arc.Center, Arc.Pos1, Arc.Pos2, Arc.ArcDir);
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
    if (FList.size() + n > FList.capacity())
        FList.reserve(std::max(FList.size() + n, 2 * FList.capacity()));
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
    const double dx = 0.1 + RandomUnit();
    const double dy = 0.1 + RandomUnit();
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
    TChain chain;
    std::vector<T2DElement *> rest;
    {
        TChainFinder finder(FList);
        TakeChain(finder, FList, chain);
        // Everything that can fail happens before the lists change.
        Dest.FList.reserve(Dest.FList.size() + chain.Size());
        rest.reserve(FList.size() - chain.Size());
        // What stays keeps its order.
        for (size_t i = 0; i < FList.size(); ++i)
            if (!finder.Taken(i))
                rest.push_back(FList[i]);
    }
    chain.ForEach([&](T2DElement *e) {
        if (e && e->Owner() == this)
            e->SetOwner(nullptr);
        Dest.FList.push_back(e);
        Dest.Adopt(e);
    });
    FList = std::move(rest);
    return !Closet || chain.Closed;
}

bool T2DElemList::OrderContours(bool Closet)
{
    // Short lists are scanned faster than checked.
    if (FList.size() >= 128 && Elements2dDetail::AlreadyChained(FList.data(), FList.size()))
        return true;   // every element taken, nothing moved
    const size_t n = FList.size();
    std::vector<T2DElement *> chained;
    chained.reserve(n);
    std::vector<uint8_t> moved(n, 0);
    {
        TChainFinder finder(FList);
        TChain chain;   // one for all, so that its storage is reused
        for (;;) {
            chain.Front.clear();
            chain.Back.clear();
            if (!TakeChain(finder, FList, chain))
                break;
            chain.ForEach([&](T2DElement *e) { chained.push_back(e); });
            if (Closet && !chain.Closed)
                break;
        }
        for (size_t i = 0; i < n; ++i)
            moved[i] = finder.Taken(i) ? 1 : 0;
    }
    // The elements not taken stay in front in their order, the chains follow.
    std::vector<T2DElement *> result;
    result.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (!moved[i])
            result.push_back(FList[i]);
    const bool all = result.empty();
    result.insert(result.end(), chained.begin(), chained.end());
    FList = std::move(result);
    return all;
}
