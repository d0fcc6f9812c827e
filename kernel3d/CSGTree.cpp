#include "kernel3d/CSGTree.h"

#include "geometry/Geometry3DQueries.h"

#include <cmath>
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

bool PointInCSGTriangle(const TCSG3DTriangle &T, const TVector3d &P) noexcept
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

// --- nodes -------------------------------------------------------------------------

TCSGKDNode::TCSGKDNode(TCSGKDNode *AOwner, const TVector3d &AMin, const TVector3d &AMax)
    : FOwner(AOwner), FLevel(AOwner ? AOwner->FLevel + 1 : 0), FGMin(AMin), FGMax(AMax)
{
    FGPos = VectorMiddle(FGMin, FGMax);
    FGSize = FGMax - FGPos;
}

TCSGKDNode::~TCSGKDNode() = default;

void TCSGKDNode::CalcBox()
{
    if (FTriList.empty())
        return;
    TVector3d mn = FTriList[0]->GMin, mx = FTriList[0]->GMax;
    for (const TCSG3DTriangle *t : FTriList) {
        VectorMin(mn, t->GMin, mn);
        VectorMax(mx, t->GMax, mx);
    }
    const TVector3d w(GeomAccuracy, GeomAccuracy, GeomAccuracy);
    mn = mn - w;
    mx = mx + w;
    if (FOwner) {
        VectorMax(mn, FGMin, mn);
        VectorMin(mx, FGMax, mx);
    }
    FGMin = mn;
    FGMax = mx;
    FGPos = VectorMiddle(FGMin, FGMax);
    FGSize = FGMax - FGPos;
}

bool TCSGKDNode::GetSplitted()
{
    if (!FTryToSplit)
        TrySplit();
    return FSplitted;
}

void TCSGKDNode::TrySplit()
{
    FTryToSplit = true;
    const size_t n = FTriList.size();
    if (FLevel > 20 || n < 15)
        return;
    double best = GeomInfinity;
    int axis = -1;
    double pos = 0;
    for (int a = 0; a < 3; ++a) {
        const double p = (FGMin.V[a] + FGMax.V[a]) / 2;
        if (!(FGMin.V[a] < p && p < FGMax.V[a]))
            continue;
        size_t below = 0, above = 0, straddle = 0;
        // By the triangles' boxes: all corners above the position is the
        // box's minimum above it, none above is its maximum at or below.
        for (const TCSG3DTriangle *t : FTriList) {
            if (t->GMin.V[a] > p)
                ++above;
            else if (t->GMax.V[a] > p)
                ++straddle;
            else
                ++below;
        }
        const double cost = double(2 * straddle + below + above) / double(n);
        if (cost < best) {
            best = cost;
            axis = a;
            pos = p;
        }
    }
    if (axis < 0 || !(best < 1.3))
        return;
    FSplitted = true;
    FSplitAxis = axis;
    FSplitPos = pos;
    TVector3d lmax = FGMax, rmin = FGMin;
    lmax.V[axis] = pos;
    rmin.V[axis] = pos;
    FChildL = std::make_unique<TCSGKDNode>(this, FGMin, lmax);
    FChildR = std::make_unique<TCSGKDNode>(this, rmin, FGMax);
    for (TCSG3DTriangle *t : FTriList) {
        if (t->GMax.V[axis] > pos)
            FChildR->FTriList.push_back(t);
        if (t->GMin.V[axis] <= pos)
            FChildL->FTriList.push_back(t);
    }
    FChildL->CalcBox();
    FChildR->CalcBox();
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

namespace {

// Whether the ray is to test the triangle: not yet tested by this ray (a
// triangle filed in several leaves is met again), and its box reachable.
inline bool TakeForRay(const TCSGTestRay &Ray, TCSG3DTriangle &T) noexcept
{
    if (T.LastRayNum == Ray.Num)
        return false;
    T.LastRayNum = Ray.Num;
    const TVector3d &p = Ray.Pos;
    return !((!Ray.DirXPos && p.x < T.GMin.x) || (Ray.DirXPos && p.x > T.GMax.x) ||
             (!Ray.DirYPos && p.y < T.GMin.y) || (Ray.DirYPos && p.y > T.GMax.y) ||
             (!Ray.DirZPos && p.z < T.GMin.z) || (Ray.DirZPos && p.z > T.GMax.z));
}

} // namespace

int TCSGKDNode::IntersectCount(TCSGTestRay &Ray)
{
    if (FTriList.empty() || !RayHitsBox(Ray))
        return 0;
    if (GetSplitted())
        return FChildL->IntersectCount(Ray) + FChildR->IntersectCount(Ray);
    int count = 0;
    for (TCSG3DTriangle *t : FTriList) {
        if (!TakeForRay(Ray, *t))
            continue;
        const double dn = Ray.Dir * t->Normal;
        if (std::abs(dn) <= GeomAccuracy) {
            Ray.Ambiguous = true;
            continue;
        }
        const double tt = ((t->Vertex1 - Ray.Pos) * t->Normal) / dn;
        // Callers test points moved GeomAccuracy off a face: a crossing just
        // behind the start within that same distance would be counted or not
        // by rounding, so only a hair behind it is allowed.
        if (tt <= -CrossingSlack)
            continue;
        if (PointInCSGTriangle(*t, Ray.Pos + Ray.Dir * tt))
            ++count;
    }
    return count;
}

bool TCSGKDNode::FindIntersectDistance(TCSGTestRay &Ray, double &Distance)
{
    if (FTriList.empty() || !RayHitsBox(Ray))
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
    bool found = false;
    for (TCSG3DTriangle *t : FTriList) {
        if (!TakeForRay(Ray, *t))
            continue;
        if (RayTriangleIntersect(Ray.Pos, Ray.Dir, t->Vertex1, t->Vertex2, t->Vertex3, Distance))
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
    if (FTriList.empty())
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
    for (const TCSG3DTriangle *t : FTriList) {
        TVector3d q{};
        ProjectPointToPlane(Pos, t->Vertex1, t->Normal, q);
        double d;
        if (PointInCSGTriangle(*t, q))
            d = (Pos - q).Length();
        else
            d = std::min({DistanceToSegment(Pos, t->Vertex1, t->Vertex2), DistanceToSegment(Pos, t->Vertex2, t->Vertex3),
                          DistanceToSegment(Pos, t->Vertex3, t->Vertex1)});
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
    FTriList.reserve((Source1 ? Source1->size() : 0) + (Source2 ? Source2->size() : 0));
    for (auto *src : {Source1, Source2})
        if (src)
            for (TCSG3DTriangle &t : *src)
                FTriList.push_back(&t);
    CalcBox();
}

bool TCSGKDTree::IsPointInside(const TVector3d &Pos)
{
    // A ray that grazes a face along its plane is drawn again (rarely more
    // than once): such a face is never counted, and a crossing it hides
    // would flip the answer.
    int count = 0;
    for (int attempt = 0; attempt < 8; ++attempt) {
        FRay.SetRandom(Pos, FGPos);
        FRay.Ambiguous = false;
        count = IntersectCount(FRay);
        if (!FRay.Ambiguous)
            break;
    }
    return (count & 1) != 0;
}
