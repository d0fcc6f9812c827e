// Subtraction, union and intersection of closed triangle meshes, done on the
// triangles of model bodies: each side is cut along the other's surface, the
// pieces are classified inside or outside the other solid by random-ray
// parity tests, the pieces kept are written back into the bodies' own lists,
// and the bodies' edges are cut and pruned to match. The same machinery
// answers whether two bodies interpenetrate deeper than a tolerance.
#pragma once

#include "kernel3d/CSGTree.h"
#include "kernel3d/ObjectList3D.h"

#include <functional>
#include <memory>
#include <vector>

class TTriMesh;
class TSolidBody;

// Stored as its ordinal.
enum TCSGFunction : int { csgfSubstraction = 0, csgfUnion = 1, csgfIntersection = 2 };

class TCSGOperand
{
public:
    TCSGOperand() = default;
    ~TCSGOperand();
    TCSGOperand(const TCSGOperand &) = delete;
    TCSGOperand &operator=(const TCSGOperand &) = delete;

    std::vector<TCSG3DTriangle> &Triangles() noexcept { return FList; }
    int TriCount() const noexcept { return static_cast<int>(FList.size()); }
    TCSG3DTriangle &GetTriangle(int Index) { return FList[size_t(Index)]; }
    // Receives the result instead of the source lists when set.
    TTriMesh *ResultMesh() const noexcept { return FResultMesh; }
    void SetResultMesh(TTriMesh *AValue) noexcept { FResultMesh = AValue; }
    // Work in global coordinates; off, every source must share one system.
    bool TransformToGCS() const noexcept { return FTransformToGCS; }
    void SetTransformToGCS(bool AValue) noexcept { FTransformToGCS = AValue; }
    TCSGKDTree *KDTree() const noexcept { return FKDTree; }

    // A copy of T (its source list kept), in global coordinates when asked.
    void Add(const T3DTriangle &T);
    void AddMesh(TTriMesh *Mesh);
    // A solid body adds its mesh, a list each child; other objects nothing.
    void AddObject(TObject3D *Obj);
    void Assign(const TCSGOperand &Source);
    void Delete(int Index);
    void Clear();
    // Removes every edge of the source objects.
    void ClearEdges();
    // Cuts the source objects' edges where they cross Tree's surface and
    // drops the pieces that lie away from it, outside.
    void CutEdges(TCSGKDTree &Tree);
    // False without triangles.
    bool CalcSize(TVector3d &Min, TVector3d &Max) const;

    void BuildKDTree();
    void UseKDTree(TCSGKDTree *Tree);
    void FreeTriangles() { FList.clear(); }
    // Splits triangle Index at X (appending the new triangles to this
    // operand): 0 outside, 1 at a vertex, 2 on an edge, 3 inside.
    int SplitTriangleAtPoint(int Index, TVector3d X);
    void WriteResult();

private:
    TMatrix4 MeshMatrix(const TTriangleList *List) const;

    std::vector<TCSG3DTriangle> FList;
    std::vector<TTriangleList *> FMeshList;
    std::vector<TObject3D *> FObjectList;
    TTriMesh *FResultMesh = nullptr;
    bool FTransformToGCS = true;
    TCSGKDTree *FKDTree = nullptr;
    std::unique_ptr<TCSGKDTree> FOwnTree;
};

class TCSGOperator
{
public:
    TCSGOperator();
    ~TCSGOperator();
    TCSGOperator(const TCSGOperator &) = delete;
    TCSGOperator &operator=(const TCSGOperator &) = delete;

    TCSGOperand &Operand1() noexcept { return *FOperand1; }
    TCSGOperand &Operand2() noexcept { return *FOperand2; }
    TCSGFunction CSGFunction() const noexcept { return FCSGFunction; }
    void SetCSGFunction(TCSGFunction AValue) noexcept { FCSGFunction = AValue; }
    bool ProcessEdges() const noexcept { return FProcessEdges; }
    void SetProcessEdges(bool AValue) noexcept { FProcessEdges = AValue; }

    // Performs the operation on the operands' bodies; the triangles left in
    // both. Both operands are cleared. Bodies of one operand that overlap
    // each other are united first: the inside test counts crossings over
    // all bodies of a side.
    int Apply();
    // Whether the bodies interpenetrate by more than the depth on every
    // axis (a body wholly inside the other counts). The bodies stay as they
    // are; both operands are cleared.
    bool Intersect(double AllowedPenetrationDepth);
    // Body1 and Body2 in global coordinates.
    static bool IsBodiesIntersect(TTriMesh *Body1, TTriMesh *Body2, double AllowedPenetrationDepth);

private:
    // Cuts A's triangles along the surface of the frozen other side. Visit,
    // when given, sees the pieces of each triangle (or the triangle itself,
    // where nothing cuts it) right after its cut; true from it stops the
    // cutting there.
    static void CutOperand(TCSGOperand &A, TCSGKDTree &ATree, TCSGKDTree &BTree,
                           const std::function<bool(const TCSG3DTriangle &)> &Visit = {});
    // The segment along which U crosses P; false where they don't cross.
    static bool CutSegment(const TCSG3DTriangle &P, const TCSGFace &U, TVector3d &S, TVector3d &E);
    // Splits triangle Index along all the segments at once: the first piece
    // takes its place, the others are appended to Extra.
    static void CutTriangle(TCSGOperand &A, int Index, const std::vector<std::pair<TVector3d, TVector3d>> &Segments,
                            std::vector<TCSG3DTriangle> &Extra);
    // Drops the triangles of A (the first operand, or the second) that
    // Function does not keep against the frozen other side.
    static void Classify(TCSGOperand &A, TCSGKDTree &Other, bool First, TCSGFunction Function);
    // Cuts both operands along each other's frozen copy (trees T1, T2) and
    // classifies the pieces.
    static void Combine(TCSGOperand &O1, TCSGOperand &O2, TCSGKDTree &T1, TCSGKDTree &T2, TCSGFunction Function);
    // A pass in memory: Combine with frozen copies of both (when their boxes
    // meet), then B's remains join A and B is left empty.
    static void CombineInto(TCSGOperand &A, TCSGOperand &B, TCSGFunction Function);
    // Unites the bodies of one operand whose boxes overlap, in the operand's
    // own triangles (the bodies are written only by Apply).
    static void UniteOverlappingBodies(TCSGOperand &A);
    // The triangles of A's bodies in batches of bodies whose boxes do not
    // overlap; empty when every body fits in one.
    static std::vector<std::vector<TCSG3DTriangle>> OverlapBatches(TCSGOperand &A);
    // Subtraction or union with the second operand's batches one after
    // another, the remains of each joining the first side.
    void ApplyInBatches(std::vector<std::vector<TCSG3DTriangle>> &Batches);

    std::unique_ptr<TCSGOperand> FOperand1, FOperand2;
    TCSGFunction FCSGFunction = csgfSubstraction;
    bool FProcessEdges = false;
};

// A model object showing the boolean combination of its child bodies: the
// first child combined with all the others.
class TCSGOperation : public T3DObjectList
{
    TV_3D_CLASS(TCSGOperation)
public:
    TCSGOperation();

    TCSGFunction CSGFunction() const noexcept { return FCSGFunction; }
    void SetCSGFunction(TCSGFunction AValue) noexcept { FCSGFunction = AValue; }

    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    void Build() override;

private:
    TCSGFunction FCSGFunction = csgfSubstraction;
};
