// The spatial index under the mesh booleans: a lazily split kd-tree over
// triangles copied into a boolean operand, with random test rays that count
// crossings (inside test of a closed surface), the nearest hit along a ray and
// the distance to the nearest triangle. The tree copies what it reads of each
// triangle (corners, face normal, box) when it is made: the triangles may be
// changed, cut or moved afterwards (a boolean cuts the very lists its trees
// were made over). Only GetTriangles hands out the triangles themselves.
//
// The random rays come from a generator of the calling thread (previews run
// booleans on worker threads); CSGRandomize seeds it, so a fixed seed gives
// the same answers on every run.
#pragma once

#include "kernel3d/Triangles3D.h"

#include <cstdint>
#include <memory>
#include <vector>

// Seeds the calling thread's generator of test rays and cutting stamps.
void CSGRandomize(uint32_t Seed);
// Uniform in [0, 1), from the calling thread's generator.
double CSGRandom();
// A new number for a test ray or a cutting stamp: never repeated on a thread
// (a repeated number would make a triangle look already tested).
int32_t CSGNewRayNum();

struct TCSG3DTriangle : T3DTriangle
{
    int32_t LastRayNum = 0;
    TVector3d GMin{}, GMax{};
    // The axis of the largest absolute normal component.
    int MaxNormalCoord = 2;
    // Set on the second operand's triangles while an operation runs in
    // several passes, whose pieces all travel together.
    bool FromSecond = false;

    void CalcSize() noexcept;
    void AssignCSG(const TCSG3DTriangle &Source) noexcept
    {
        Assign(Source);
        LastRayNum = Source.LastRayNum;
        GMin = Source.GMin;
        GMax = Source.GMax;
        MaxNormalCoord = Source.MaxNormalCoord;
        FromSecond = Source.FromSecond;
    }
};

// Whether P (on or near the triangle's plane) lies in the triangle, seen
// along its dominant normal axis; a point on an edge counts for triangles
// whose dominant normal component is negative only.
bool PointInCSGTriangle(const TCSG3DTriangle &T, const TVector3d &P) noexcept;

class TCSGTestRay
{
public:
    TCSGTestRay() = default;
    TCSGTestRay(const TVector3d &APos, const TVector3d &ADir) { Set(APos, ADir); }
    static TCSGTestRay CreateRandom(const TVector3d &APos, const TVector3d &ANodePos);
    // From APos away from ANodePos (at most 2 long), jittered by random
    // numbers in [0, 1) per axis; a new ray number.
    void SetRandom(const TVector3d &APos, const TVector3d &ANodePos);
    // From APos out of the box AMin..AMax through its nearest face (from
    // outside: away from the face nearest to it), jittered as above; a new
    // ray number. The shortest way out meets the fewest nodes.
    void SetRandomOut(const TVector3d &APos, const TVector3d &AMin, const TVector3d &AMax);
    // A new ray number only.
    void SetRandom() { Num = CSGNewRayNum(); }
    // Dir (made unit) from APos, with a new ray number.
    void Set(const TVector3d &APos, const TVector3d &ADir);
    void CalcData() noexcept;

    TVector3d Pos{}, Dir{0, 0, 1}, AbsDir{0, 0, 1};
    bool DirXPos = false, DirYPos = false, DirZPos = true;
    int32_t Num = 0;
    // Set by a count that met a triangle nearly along its plane: its
    // crossing cannot be told, so the parity may be wrong.
    bool Ambiguous = false;
};

// What the tree keeps of a triangle, packed (two cache lines instead of the
// five a whole triangle spans).
struct TCSGFace
{
    TVector3d Vertex1, Vertex2, Vertex3, Normal;
    int MaxNormalCoord;
};

struct TCSGKDStore;
struct TCSGKDLease;
struct TCSGSplitCounts;

// Nodes live in chunks of the tree's store (their addresses never change
// while the tree lives, so a walker may hold them across lazy splits); a
// node's triangles are a run of indices in the store's one index list.
class TCSGKDNode
{
public:
    // A node without owner is a root with a store of its own.
    TCSGKDNode(TCSGKDNode *AOwner, const TVector3d &AMin, const TVector3d &AMax);
    virtual ~TCSGKDNode();
    TCSGKDNode(const TCSGKDNode &) = delete;
    TCSGKDNode &operator=(const TCSGKDNode &) = delete;
    // Only for the store's chunks, which never grow past what they reserved.
    TCSGKDNode(TCSGKDNode &&) noexcept;

    TCSGKDNode *Owner() const noexcept { return FOwner; }
    int Level() const noexcept { return FLevel; }
    const TVector3d &GMin() const noexcept { return FGMin; }
    const TVector3d &GMax() const noexcept { return FGMax; }
    const TVector3d &GPos() const noexcept { return FGPos; }
    TCSGKDNode *ChildL() const noexcept { return FChildL; }
    TCSGKDNode *ChildR() const noexcept { return FChildR; }
    int SplitAxis() const noexcept { return FSplitAxis; }
    double SplitPos() const noexcept { return FSplitPos; }

    // The split decision is taken on first use.
    bool GetSplitted()
    {
        if (!FTryToSplit)
            TrySplit();
        return FSplitted;
    }
    bool GetSplittedCSG() { return GetSplitted(); }
    void AddTriangle(TCSG3DTriangle *T);
    // The triangle itself: valid while the list the tree was made over
    // stays as it was.
    TCSG3DTriangle *GetTriangles(int Index) const;
    // The tree's number of the node's Index-th triangle (for Face, FaceMin,
    // FaceMax and TakeStamp).
    uint32_t GetTriIndex(int Index) const;
    int GetTriCount() const noexcept { return static_cast<int>(FCount); }

    // Triangles the ray crosses (each once per ray number).
    int IntersectCount(TCSGTestRay &Ray);
    // The nearest hit closer than Distance, which is lowered to it.
    bool FindIntersectDistance(TCSGTestRay &Ray, double &Distance);
    // Distance from Pos to the nearest triangle; 1e25 without triangles.
    // With Within, that distance when it is below Within, else Within: a
    // caller asking only whether a triangle lies that near searches less.
    double ClosestDistance(const TVector3d &Pos, double Within = GeomInfinity);
    // Triangles held by the leaves below (a triangle in several leaves counts
    // in each).
    int LeafTriangleCount();

protected:
    // The union of the triangles' boxes widened by GeomAccuracy, clipped by
    // the node's half of the parent (unchanged without triangles).
    void CalcBox();
    bool RayHitsBox(const TCSGTestRay &Ray) const noexcept;
    // How far along the ray it enters the box (0 from inside); a lower bound
    // once RayHitsBox holds.
    double RayEntry(const TCSGTestRay &Ray) const noexcept;
    void SetBox(const TVector3d &AMin, const TVector3d &AMax) noexcept;

    // A root's store, lent by its thread: trees built one
    // after another reuse the same warm arrays.
    std::unique_ptr<TCSGKDLease> FOwnStore;
    TCSGKDStore *FStore = nullptr;
    TCSGKDNode *FOwner = nullptr;
    int FLevel = 0;
    // FTriList: the store's indices [FFirst, FFirst + FCount).
    uint32_t FFirst = 0, FCount = 0;
    TVector3d FGMin{}, FGMax{}, FGPos{}, FGSize{};

private:
    void TrySplit();
    void Closest(const TVector3d &Pos, double &Best);

    // Counts inherited from a one-sided split, until this node's own split.
    std::unique_ptr<TCSGSplitCounts> FCounts;
    bool FTryToSplit = false;
    bool FSplitted = false;
    double FSplitPos = 0;
    int FSplitAxis = 0;
    // Owned by the store.
    TCSGKDNode *FChildL = nullptr, *FChildR = nullptr;
};

class TCSGKDTree : public TCSGKDNode
{
public:
    // Over the triangles of Source1 followed by those of Source2 (either may
    // be null).
    explicit TCSGKDTree(std::vector<TCSG3DTriangle> *Source1, std::vector<TCSG3DTriangle> *Source2 = nullptr);
    ~TCSGKDTree() override;

    // The copy of triangle I as the tree was made, and its box.
    const TCSGFace &Face(uint32_t I) const;
    const TVector3d &FaceMin(uint32_t I) const;
    const TVector3d &FaceMax(uint32_t I) const;
    // Stamps triangle I with Num (a number of CSGNewRayNum); false when it
    // bore that stamp already (met before in another leaf).
    bool TakeStamp(uint32_t I, int32_t Num);

    // Parity of the crossings of a random ray from Pos, cast towards the
    // nearest face of the tree's box.
    bool IsPointInside(const TVector3d &Pos);
    TCSGTestRay &Ray() noexcept { return FRay; }

private:
    TCSGTestRay FRay;
};
