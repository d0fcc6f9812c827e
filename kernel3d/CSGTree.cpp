#include "kernel3d/CSGTree.h"

#include "geometry/Geometry3DQueries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>

namespace {

constexpr double CrossingSlack = 1e-7;

struct TCSGRandomState
{
    std::mt19937 Gen{20261212u};
    int32_t RayNum = 0;
};

TCSGRandomState &RandomState()
{
    thread_local TCSGRandomState state;
    return state;
}

} // namespace

void CSGRandomize(uint32_t Seed)
{
    RandomState().Gen.seed(Seed);
}

double CSGRandom()
{
    return std::uniform_real_distribution<double>(0.0, 1.0)(RandomState().Gen);
}

int32_t CSGNewRayNum()
{
    TCSGRandomState &s = RandomState();
    // Stamps start at 1: a fresh triangle (0) is never taken as tested.
    if (s.RayNum == INT32_MAX)
        s.RayNum = 0;
    return ++s.RayNum;
}

// --- triangles ---------------------------------------------------------------

void TCSG3DTriangle::CalcSize() noexcept
{
    GetGabarits(GMin, GMax);
    MaxNormalCoord = DominantAxis(Normal);
}

namespace {

struct TCSGTriBox
{
    TVector3d Min, Max;
};

} // namespace

namespace {

// T: a TCSG3DTriangle or the store's packed copy of one (TCSGFace).
template <class T3>
inline bool PointInTriangle(const T3 &T, const TVector3d &P) noexcept
{
    const int k = T.MaxNormalCoord;
    const int a = (k + 1) % 3, b = (k + 2) % 3;
    const auto cross = [&](const TVector3d &S, const TVector3d &Pv) {
        return (P.V[a] - Pv.V[a]) * (S.V[b] - Pv.V[b]) - (S.V[a] - Pv.V[a]) * (P.V[b] - Pv.V[b]);
    };
    const double c1 = cross(T.Vertex1, T.Vertex2);
    const double c2 = cross(T.Vertex2, T.Vertex3);
    const double c3 = cross(T.Vertex3, T.Vertex1);
    if (T.Normal.V[k] >= 0)
        return c1 > 0 && c2 > 0 && c3 > 0;
    return c1 <= 0 && c2 <= 0 && c3 <= 0;
}

} // namespace

bool PointInCSGTriangle(const TCSG3DTriangle &T, const TVector3d &P) noexcept
{
    return PointInTriangle(T, P);
}

// --- rays ------------------------------------------------------------------------

TCSGTestRay TCSGTestRay::CreateRandom(const TVector3d &APos, const TVector3d &ANodePos)
{
    TCSGTestRay r;
    r.SetRandom(APos, ANodePos);
    return r;
}

void TCSGTestRay::SetRandom(const TVector3d &APos, const TVector3d &ANodePos)
{
    Pos = APos;
    TVector3d d = APos - ANodePos;
    const double l = d.Length();
    if (l > 2)
        d = d * (2 / l);
    d.x += CSGRandom();
    d.y += CSGRandom();
    d.z += CSGRandom();
    const double dl = d.Length();
    Dir = dl > GeomTinyEps ? d / dl : ZAxis;
    Num = CSGNewRayNum();
    CalcData();
}

void TCSGTestRay::SetRandomOut(const TVector3d &APos, const TVector3d &AMin, const TVector3d &AMax)
{
    // A ray from a face of a thin part (a panel among its grooves and holes)
    // cast away from the centre of everything runs along the part across the
    // whole model, through more and more nodes the more the model holds; out
    // through the nearest face it leaves after the part's thickness.
    int axis = 0;
    double best = GeomInfinity, sign = 1;
    for (int k = 0; k < 3; ++k) {
        if (APos.V[k] - AMin.V[k] < best) {
            best = APos.V[k] - AMin.V[k];
            axis = k;
            sign = -1;
        }
        if (AMax.V[k] - APos.V[k] < best) {
            best = AMax.V[k] - APos.V[k];
            axis = k;
            sign = 1;
        }
    }
    Pos = APos;
    TVector3d d{};
    d.V[axis] = 2 * sign;
    d.x += CSGRandom();
    d.y += CSGRandom();
    d.z += CSGRandom();
    Dir = d / d.Length();
    Num = CSGNewRayNum();
    CalcData();
}

void TCSGTestRay::Set(const TVector3d &APos, const TVector3d &ADir)
{
    Pos = APos;
    const double l = ADir.Length();
    Dir = l > GeomTinyEps ? ADir / l : ZAxis;
    Num = CSGNewRayNum();
    CalcData();
}

void TCSGTestRay::CalcData() noexcept
{
    AbsDir = TVector3d(std::abs(Dir.x), std::abs(Dir.y), std::abs(Dir.z));
    DirXPos = Dir.x > 0;
    DirYPos = Dir.y > 0;
    DirZPos = Dir.z > 0;
}

namespace {

// The union of boxes gathered from a node's triangles in list order.
struct TBoxUnion
{
    TVector3d Min{}, Max{};
    bool Any = false;

    void Add(const TCSGTriBox &B) noexcept
    {
        if (!Any) {
            Min = B.Min;
            Max = B.Max;
            Any = true;
        }
        VectorMin(Min, B.Min, Min);
        VectorMax(Max, B.Max, Max);
    }
};

} // namespace

// What a one-sided split hands to the child that took the whole list.
struct TCSGSplitCounts
{
    double Mid[3];
    size_t Above[3], Straddle[3], ToLeft[3], ToRight[3];
    TBoxUnion All;
};

// --- the store -----------------------------------------------------------------------

// What the nodes of one tree share: the triangles by index with packed
// copies of their boxes (splits and box tests read these, not the large
// triangles), the ray stamps, every node's run of indices in one list, and
// the nodes themselves in chunks that never reallocate.
struct TCSGKDStore
{
    std::vector<TCSG3DTriangle *> Tris;
    std::vector<TCSGTriBox> Boxes;
    std::vector<TCSGFace> RayTris;
    std::vector<int32_t> Stamps;
    // Splits make room for both children's runs and fill it at once.
    std::vector<uint32_t, TNoInitAllocator<uint32_t>> Items;
    // Chunks [0, UsedChunks) hold nodes; the rest are emptied ones kept
    // for the next tree of the thread.
    std::vector<std::vector<TCSGKDNode>> Chunks;
    size_t UsedChunks = 0;

    static constexpr size_t ChunkNodes = 256;

    // Empties the store for the next tree of the thread, keeping its arrays
    // unless they grew large.
    void Recycle() noexcept
    {
        const size_t bytes = Tris.capacity() * sizeof(Tris[0]) + Boxes.capacity() * sizeof(Boxes[0]) +
                             RayTris.capacity() * sizeof(RayTris[0]) +
                             Stamps.capacity() * sizeof(Stamps[0]) + Items.capacity() * sizeof(Items[0]) +
                             Chunks.size() * ChunkNodes * sizeof(TCSGKDNode);
        if (bytes > (size_t(32) << 20)) {
            Chunks.clear();
            *this = TCSGKDStore{};
            return;
        }
        Tris.clear();
        Boxes.clear();
        RayTris.clear();
        Stamps.clear();
        Items.clear();
        for (size_t i = 0; i < UsedChunks; ++i)
            Chunks[i].clear();
        UsedChunks = 0;
    }

    uint32_t Add(TCSG3DTriangle *T)
    {
        Tris.push_back(T);
        Boxes.push_back({T->GMin, T->GMax});
        RayTris.push_back({T->Vertex1, T->Vertex2, T->Vertex3, T->Normal, T->MaxNormalCoord});
        Stamps.push_back(0);
        return uint32_t(Tris.size() - 1);
    }

    TCSGKDNode *NewNode(TCSGKDNode *Owner, const TVector3d &Min, const TVector3d &Max)
    {
        if (UsedChunks == 0 || Chunks[UsedChunks - 1].size() == ChunkNodes) {
            if (UsedChunks == Chunks.size()) {
                Chunks.emplace_back();
                Chunks.back().reserve(ChunkNodes);
            }
            ++UsedChunks;
        }
        return &Chunks[UsedChunks - 1].emplace_back(Owner, Min, Max);
    }

    // Whether the ray is to test triangle I: not yet tested by this ray (a
    // triangle filed in several leaves is met again), and its box reachable.
    bool TakeForRay(const TCSGTestRay &Ray, uint32_t I) noexcept
    {
        if (Stamps[I] == Ray.Num)
            return false;
        Stamps[I] = Ray.Num;
        const TCSGTriBox &b = Boxes[I];
        const TVector3d &p = Ray.Pos;
        return !((!Ray.DirXPos && p.x < b.Min.x) || (Ray.DirXPos && p.x > b.Max.x) || (!Ray.DirYPos && p.y < b.Min.y) ||
                 (Ray.DirYPos && p.y > b.Max.y) || (!Ray.DirZPos && p.z < b.Min.z) || (Ray.DirZPos && p.z > b.Max.z));
    }
};

// Two stores a thread: a boolean holds the trees of both sides at once, and
// with one store the second tree's arrays were fresh memory every time.
struct TCSGKDLease
{
    TCSGKDLease() : Store(Take()) {}
    ~TCSGKDLease()
    {
        if (FOwn)
            return;
        Store.Recycle();
        FSlot->Busy = false;
    }
    TCSGKDLease(const TCSGKDLease &) = delete;
    TCSGKDLease &operator=(const TCSGKDLease &) = delete;

private:
    struct TSlot
    {
        TCSGKDStore Store;
        bool Busy = false;
    };
    std::unique_ptr<TCSGKDStore> FOwn;
    TSlot *FSlot = nullptr;

    TCSGKDStore &Take()
    {
        thread_local TSlot kept[2];
        for (TSlot &s : kept)
            if (!s.Busy) {
                s.Busy = true;
                FSlot = &s;
                return s.Store;
            }
        FOwn = std::make_unique<TCSGKDStore>();
        return *FOwn;
    }

public:
    TCSGKDStore &Store;
};

// --- nodes -------------------------------------------------------------------------

TCSGKDNode::TCSGKDNode(TCSGKDNode *AOwner, const TVector3d &AMin, const TVector3d &AMax)
    : FOwner(AOwner), FLevel(AOwner ? AOwner->FLevel + 1 : 0)
{
    if (AOwner) {
        FStore = AOwner->FStore;
    } else {
        FOwnStore = std::make_unique<TCSGKDLease>();
        FStore = &FOwnStore->Store;
    }
    SetBox(AMin, AMax);
}

TCSGKDNode::TCSGKDNode(TCSGKDNode &&) noexcept = default;

TCSGKDNode::~TCSGKDNode() = default;

void TCSGKDNode::SetBox(const TVector3d &AMin, const TVector3d &AMax) noexcept
{
    FGMin = AMin;
    FGMax = AMax;
    FGPos = VectorMiddle(FGMin, FGMax);
    FGSize = FGMax - FGPos;
}

void TCSGKDNode::CalcBox()
{
    TBoxUnion u;
    const uint32_t *items = FStore->Items.data() + FFirst;
    for (uint32_t i = 0; i < FCount; ++i)
        u.Add(FStore->Boxes[items[i]]);
    if (!u.Any)
        return;
    const TVector3d w(GeomAccuracy, GeomAccuracy, GeomAccuracy);
    TVector3d mn = u.Min - w, mx = u.Max + w;
    if (FOwner) {
        VectorMax(mn, FGMin, mn);
        VectorMin(mx, FGMax, mx);
    }
    SetBox(mn, mx);
}

void TCSGKDNode::AddTriangle(TCSG3DTriangle *T)
{
    TCSGKDStore &s = *FStore;
    // The same triangle keeps one index, hence one stamp per ray.
    uint32_t index = 0;
    while (index < s.Tris.size() && s.Tris[index] != T)
        ++index;
    if (index == s.Tris.size())
        index = s.Add(T);
    // The node's run must end the list to grow.
    if (FFirst + FCount != s.Items.size()) {
        const size_t base = s.Items.size();
        s.Items.resize(base + FCount);
        std::copy_n(s.Items.begin() + FFirst, FCount, s.Items.begin() + std::ptrdiff_t(base));
        FFirst = uint32_t(base);
    }
    s.Items.push_back(index);
    ++FCount;
}

TCSG3DTriangle *TCSGKDNode::GetTriangles(int Index) const
{
    return FStore->Tris[FStore->Items[FFirst + size_t(Index)]];
}

uint32_t TCSGKDNode::GetTriIndex(int Index) const
{
    return FStore->Items[FFirst + size_t(Index)];
}

void TCSGKDNode::TrySplit()
{
    FTryToSplit = true;
    const size_t n = FCount;
    if (FLevel > 20 || n < 15)
        return;
    TCSGKDStore &s = *FStore;
    double mid[3];
    size_t above[3] = {0, 0, 0}, straddle[3] = {0, 0, 0}, toLeft[3] = {0, 0, 0}, toRight[3] = {0, 0, 0};
    for (int a = 0; a < 3; ++a)
        mid[a] = (FGMin.V[a] + FGMax.V[a]) / 2;
    // One pass for the three axes, by the triangles' boxes: all corners
    // above the position is the box's minimum above it, none above is its
    // maximum at or below. The union serves a child that takes them all.
    // A child sharing its parent's list, on an axis where its box is the
    // parent's, has the parent's counts there: only the split axis is
    // counted again down a chain of one-sided splits.
    TBoxUnion all;
    bool count[3];
    for (int a = 0; a < 3; ++a) {
        count[a] = !(FCounts && FCounts->Mid[a] == mid[a]);
        if (!count[a]) {
            above[a] = FCounts->Above[a];
            straddle[a] = FCounts->Straddle[a];
            toLeft[a] = FCounts->ToLeft[a];
            toRight[a] = FCounts->ToRight[a];
        }
    }
    if (FCounts)
        all = FCounts->All;
    int axes[3], na = 0;
    for (int a = 0; a < 3; ++a)
        if (count[a]) {
            axes[na++] = a;
            above[a] = straddle[a] = toLeft[a] = toRight[a] = 0;
        }
    const uint32_t *items = s.Items.data() + FFirst;
    if (na > 0)
        for (size_t i = 0; i < n; ++i) {
            const TCSGTriBox &b = s.Boxes[items[i]];
            for (int j = 0; j < na; ++j) {
                const int a = axes[j];
                const bool u = b.Min.V[a] > mid[a], r = b.Max.V[a] > mid[a];
                above[a] += u;
                straddle[a] += !u && r;
                toRight[a] += r;
                toLeft[a] += b.Min.V[a] <= mid[a];
            }
        }
    if (!FCounts)
        for (size_t i = 0; i < n; ++i)
            all.Add(s.Boxes[items[i]]);
    FCounts.reset();
    double best = GeomInfinity;
    int axis = -1;
    for (int a = 0; a < 3; ++a) {
        if (!(FGMin.V[a] < mid[a] && mid[a] < FGMax.V[a]))
            continue;
        const size_t below = n - above[a] - straddle[a];
        const double cost = double(2 * straddle[a] + below + above[a]) / double(n);
        if (cost < best) {
            best = cost;
            axis = a;
        }
    }
    if (axis < 0 || !(best < 1.3))
        return;
    const double pos = mid[axis];
    FSplitted = true;
    FSplitAxis = axis;
    FSplitPos = pos;
    TVector3d lmax = FGMax, rmin = FGMin;
    lmax.V[axis] = pos;
    rmin.V[axis] = pos;
    FChildL = s.NewNode(this, FGMin, lmax);
    FChildR = s.NewNode(this, rmin, FGMax);
    TBoxUnion ul, ur;
    if ((toLeft[axis] == n || toRight[axis] == n) && toLeft[axis] + toRight[axis] == n) {
        // All on one side (a flat patch split across its thickness): that
        // child's list is this one, shared rather than copied.
        TCSGKDNode *child = toLeft[axis] == n ? FChildL : FChildR;
        child->FFirst = FFirst;
        child->FCount = FCount;
        (child == FChildL ? ul : ur) = all;
        child->FCounts = std::make_unique<TCSGSplitCounts>();
        TCSGSplitCounts &c = *child->FCounts;
        for (int a = 0; a < 3; ++a) {
            // Never equal to a midpoint on the split axis: counted again.
            c.Mid[a] = a == axis ? std::numeric_limits<double>::quiet_NaN() : mid[a];
            c.Above[a] = above[a];
            c.Straddle[a] = straddle[a];
            c.ToLeft[a] = toLeft[a];
            c.ToRight[a] = toRight[a];
        }
        c.All = all;
    } else {
        // Both runs are written at the list's end in one pass (the right one
        // at first after room for all), then closed up.
        const size_t base = s.Items.size();
        s.Items.resize(base + 2 * n);
        items = s.Items.data() + FFirst;
        uint32_t *left = s.Items.data() + base, *right = left + n;
        size_t nl = 0, nr = 0;
        for (size_t i = 0; i < n; ++i) {
            const uint32_t t = items[i];
            const TCSGTriBox &b = s.Boxes[t];
            if (b.Max.V[axis] > pos) {
                right[nr++] = t;
                ur.Add(b);
            }
            if (b.Min.V[axis] <= pos) {
                left[nl++] = t;
                ul.Add(b);
            }
        }
        std::copy_n(right, nr, left + nl);
        s.Items.resize(base + nl + nr);
        FChildL->FFirst = uint32_t(base);
        FChildL->FCount = uint32_t(nl);
        FChildR->FFirst = uint32_t(base + nl);
        FChildR->FCount = uint32_t(nr);
    }
    const TVector3d w(GeomAccuracy, GeomAccuracy, GeomAccuracy);
    for (auto [child, u] : {std::pair{FChildL, &ul}, std::pair{FChildR, &ur}}) {
        if (!u->Any)
            continue;
        TVector3d mn = u->Min - w, mx = u->Max + w;
        VectorMax(mn, child->FGMin, mn);
        VectorMin(mx, child->FGMax, mx);
        child->SetBox(mn, mx);
    }
}

bool TCSGKDNode::RayHitsBox(const TCSGTestRay &Ray) const noexcept
{
    const TVector3d &p = Ray.Pos;
    if ((p.x < FGMin.x && !Ray.DirXPos) || (p.x > FGMax.x && Ray.DirXPos) || (p.y < FGMin.y && !Ray.DirYPos) ||
        (p.y > FGMax.y && Ray.DirYPos) || (p.z < FGMin.z && !Ray.DirZPos) || (p.z > FGMax.z && Ray.DirZPos))
        return false;
    const TVector3d d = FGPos - p;
    const TVector3d &dir = Ray.Dir, &ad = Ray.AbsDir;
    if (std::abs(d.y * dir.z - d.z * dir.y) > FGSize.y * ad.z + FGSize.z * ad.y)
        return false;
    if (std::abs(d.z * dir.x - d.x * dir.z) > FGSize.x * ad.z + FGSize.z * ad.x)
        return false;
    if (std::abs(d.x * dir.y - d.y * dir.x) > FGSize.x * ad.y + FGSize.y * ad.x)
        return false;
    return true;
}

double TCSGKDNode::RayEntry(const TCSGTestRay &Ray) const noexcept
{
    double t0 = 0;
    for (int k = 0; k < 3; ++k) {
        const double p = Ray.Pos.V[k], d = Ray.Dir.V[k];
        if (p >= FGMin.V[k] && p <= FGMax.V[k])
            continue;
        // Outside the slab: the ray reaches it through the near face, or
        // never (RayHitsBox has ruled out pointing away).
        if (d == 0)
            return GeomInfinity;
        t0 = std::max(t0, ((p < FGMin.V[k] ? FGMin.V[k] : FGMax.V[k]) - p) / d);
    }
    return t0;
}

int TCSGKDNode::IntersectCount(TCSGTestRay &Ray)
{
    TCSGKDStore &s = *FStore;
    int count = 0;
    // Depth first without recursion: a node is at most 21 levels below this
    // one, and each level leaves one sibling waiting.
    TCSGKDNode *stack[64];
    int top = 0;
    stack[top++] = this;
    while (top > 0) {
        TCSGKDNode *node = stack[--top];
        if (!node->FCount || !node->RayHitsBox(Ray))
            continue;
        if (node->GetSplitted()) {
            stack[top++] = node->FChildR;
            stack[top++] = node->FChildL;
            continue;
        }
        const uint32_t *items = s.Items.data() + node->FFirst;
        for (uint32_t i = 0; i < node->FCount; ++i) {
            const uint32_t ti = items[i];
            if (!s.TakeForRay(Ray, ti))
                continue;
            const TCSGFace &t = s.RayTris[ti];
            const double dn = Ray.Dir * t.Normal;
            if (std::abs(dn) <= GeomAccuracy) {
                Ray.Ambiguous = true;
                continue;
            }
            const double tt = ((t.Vertex1 - Ray.Pos) * t.Normal) / dn;
            // Callers test points moved GeomAccuracy off a face: a crossing
            // just behind the start within that same distance would be
            // counted or not by rounding, so only a hair behind it is allowed.
            if (tt <= -CrossingSlack)
                continue;
            if (PointInTriangle(t, Ray.Pos + Ray.Dir * tt))
                ++count;
        }
    }
    return count;
}

bool TCSGKDNode::FindIntersectDistance(TCSGTestRay &Ray, double &Distance)
{
    if (!FCount || !RayHitsBox(Ray))
        return false;
    // A hit lies in the box, so a box the ray enters only beyond the nearest
    // hit so far holds none closer: without this, a short edge's ray walked
    // every node along its whole line across the model.
    if (RayEntry(Ray) > Distance + GeomAccuracy)
        return false;
    if (GetSplitted()) {
        const bool l = FChildL->FindIntersectDistance(Ray, Distance);
        const bool r = FChildR->FindIntersectDistance(Ray, Distance);
        return l || r;
    }
    TCSGKDStore &s = *FStore;
    bool found = false;
    const uint32_t *items = s.Items.data() + FFirst;
    for (uint32_t i = 0; i < FCount; ++i) {
        if (!s.TakeForRay(Ray, items[i]))
            continue;
        const TCSGFace &t = s.RayTris[items[i]];
        if (RayTriangleIntersect(Ray.Pos, Ray.Dir, t.Vertex1, t.Vertex2, t.Vertex3, Distance))
            found = true;
    }
    return found;
}

double TCSGKDNode::ClosestDistance(const TVector3d &Pos, double Within)
{
    double best = Within;
    Closest(Pos, best);
    return best;
}

void TCSGKDNode::Closest(const TVector3d &Pos, double &Best)
{
    if (!FCount)
        return;
    for (int k = 0; k < 3; ++k)
        if (Pos.V[k] < FGMin.V[k] - Best || Pos.V[k] > FGMax.V[k] + Best)
            return;
    if (GetSplitted()) {
        // The child nearer to Pos first: its triangles lower Best, and the
        // far one is then mostly passed over.
        const bool rightFirst = Pos.V[FSplitAxis] > FSplitPos;
        (rightFirst ? FChildR : FChildL)->Closest(Pos, Best);
        (rightFirst ? FChildL : FChildR)->Closest(Pos, Best);
        return;
    }
    const TCSGKDStore &s = *FStore;
    const uint32_t *items = s.Items.data() + FFirst;
    for (uint32_t i = 0; i < FCount; ++i) {
        const TCSGFace &t = s.RayTris[items[i]];
        TVector3d q{};
        ProjectPointToPlane(Pos, t.Vertex1, t.Normal, q);
        double d;
        if (PointInTriangle(t, q))
            d = (Pos - q).Length();
        else
            d = std::min({DistanceToSegment(Pos, t.Vertex1, t.Vertex2), DistanceToSegment(Pos, t.Vertex2, t.Vertex3),
                          DistanceToSegment(Pos, t.Vertex3, t.Vertex1)});
        if (d < Best)
            Best = d;
    }
}

int TCSGKDNode::LeafTriangleCount()
{
    if (GetSplitted())
        return FChildL->LeafTriangleCount() + FChildR->LeafTriangleCount();
    return GetTriCount();
}

// --- the tree ------------------------------------------------------------------------

TCSGKDTree::TCSGKDTree(std::vector<TCSG3DTriangle> *Source1, std::vector<TCSG3DTriangle> *Source2)
    : TCSGKDNode(nullptr, ZeroVector, ZeroVector)
{
    TCSGKDStore &s = *FStore;
    // The same list given twice files its triangles twice under one index
    // each, as a list of the triangles themselves would.
    const bool again = Source2 && Source2 == Source1;
    const size_t n = (Source1 ? Source1->size() : 0) + (Source2 && !again ? Source2->size() : 0);
    s.Tris.reserve(n);
    s.Boxes.reserve(n);
    s.RayTris.reserve(n);
    s.Stamps.reserve(n);
    for (auto *src : {Source1, again ? nullptr : Source2})
        if (src)
            for (TCSG3DTriangle &t : *src)
                s.Add(&t);
    const size_t count = again ? 2 * n : n;
    // Splits append their children's runs, about one list's length per
    // level: room for most trees (pages untouched cost nothing).
    s.Items.reserve(16 * count);
    for (size_t i = 0; i < count; ++i)
        s.Items.push_back(uint32_t(i % std::max<size_t>(n, 1)));
    FFirst = 0;
    FCount = uint32_t(count);
    CalcBox();
}

TCSGKDTree::~TCSGKDTree() = default;

const TCSGFace &TCSGKDTree::Face(uint32_t I) const
{
    return FStore->RayTris[I];
}

const TVector3d &TCSGKDTree::FaceMin(uint32_t I) const
{
    return FStore->Boxes[I].Min;
}

const TVector3d &TCSGKDTree::FaceMax(uint32_t I) const
{
    return FStore->Boxes[I].Max;
}

bool TCSGKDTree::TakeStamp(uint32_t I, int32_t Num)
{
    int32_t &s = FStore->Stamps[I];
    if (s == Num)
        return false;
    s = Num;
    return true;
}

bool TCSGKDTree::IsPointInside(const TVector3d &Pos)
{
    // A ray that grazes a face along its plane is drawn again (rarely more
    // than once): such a face is never counted, and a crossing it hides
    // would flip the answer.
    int count = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        FRay.SetRandomOut(Pos, FGMin, FGMax);
        FRay.Ambiguous = false;
        count = IntersectCount(FRay);
        if (!FRay.Ambiguous)
            break;
    }
    return (count & 1) != 0;
}
