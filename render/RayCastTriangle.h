// The frozen geometry of a still rendering: the visible meshes of a model as
// world-space triangle records prepared for the ray test, organised in a
// kd-tree that may split its nodes lazily while worker threads query it.
//
// Everything the tree needs of the view (its transform and window size for
// the screen rectangles of eye-ray culling and the depth order of leaves) is
// copied into it before the workers start, so a lazy split on a worker reads
// nothing that the main thread may change.
#pragma once

#include "geometry/Geometry3D.h"
#include "geometry/Geometry3DQueries.h"
#include "kernel3d/Camera3D.h"

#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class T3DObjectList;
class TModel3D;
class TTriMesh;
class TRCMaterial;
class TRCMtList;

// One prepared triangle. What the ray test reads first (the plane, the edge
// coefficients, the projection axis and the level) shares one cache line.
struct alignas(64) TRTriangle
{
    TPlane Plane;        // through the vertices as first taken (before a swap)
    float b[6];          // edge coefficients of the 2D inside test
    int Dominant_Axis;   // the inside test projects onto the other two axes
    int Level;           // smallest ray recursion level that sees it
    TVector3d V[3];      // world vertices
    TRCMaterial *Mt;     // null: the renderer's null material
    int vAxis;           // largest component of V2 − V1
    int EdgeFlag;
    TVector3d N[3];      // vertex normals, world orientation
    TVector2f T[3];      // texture coordinates after the list's texture matrix
    TVector3d Perp;      // Perp·(V2 − V0) = 1, Perp ⟂ (V2 − V1)
};
using PRTriangle = TRTriangle *;
using TRTriangleData = std::vector<TRTriangle>;

// A ray and its running segment, one per query.
struct TRCRayInfo
{
    TVector3d Pos{}, Dir{}, AbsDir{};
    double Distance = 0;        // in: the segment's length; out: the nearest hit
    bool TestShadowOnly = false;
    int RecurseLevel = 1;       // 1: from the eye
    int XScreen = 0, YScreen = 0;
    bool FromViewer = false;    // may be culled by the nodes' screen rectangles
    TVector3d Mid{};
    double HalfDist = 0;
};

// V with at most Decimals decimals and no trailing zeros ("0.##", "##0.#").
QString FormatMaxDecimals(double V, int Decimals);

// One ray against one triangle: one-sided, t in [0.001, Distance]. Shortens
// Distance on a hit unless TestShadowOnly.
bool IntersectTriangle(const TRTriangle &Tri, const TVector3d &Pos, const TVector3d &Dir, bool TestShadowOnly,
                       double &Distance) noexcept;
// The interpolated unit normal and texture coordinate at a point of Tri.
void TriangleNormalAndTexCoord(const TRTriangle &Tri, const TVector3d &Point, TVector3d &Normal,
                               TVector2f &TexCoord) noexcept;

// Pointers to triangles owned elsewhere.
class TRTriangleList
{
public:
    int Count() const noexcept { return int(FItems.size()); }
    PRTriangle GetTriangle(int Index) const { return FItems.at(size_t(Index)); }
    void Add(PRTriangle T) { FItems.push_back(T); }
    const std::vector<PRTriangle> &Items() const noexcept { return FItems; }
    // Every triangle up to Level in order, no early exit: the nearest hit, the
    // later one at equal distance. Tri: the last success.
    bool RayCastIntersect(const TVector3d &RayPos, const TVector3d &RayDir, int Level, PRTriangle &Tri,
                          double &Distance, bool TestShadowOnly) const noexcept;
    // Depth order under Matrix: the largest projected z first (values within
    // 0.001 keep their order).
    void SotByZ(const TMatrix4 &Matrix);

private:
    std::vector<PRTriangle> FItems;
};

// The prepared copy of one mesh.
class TMeshObject
{
public:
    // Mt: the mesh's world matrix. Triangles of lists without a material are
    // left out; degenerate ones are dropped.
    TMeshObject(TRCMtList &MtList, TTriMesh *Mesh, const TMatrix4 &Mt, int Level);
    TTriMesh *Mesh() const noexcept { return FMesh; }
    int TriCount() const noexcept { return FTriCount; }
    PRTriangle GetTriangleAddr(int Index) noexcept { return &FTriData[size_t(Index)]; }
    // One record from three world vertices (the others filled by the caller);
    // false for a degenerate triangle.
    static bool PrepareTriangle(TRTriangle &R);

private:
    void PrepareTriangles(TRCMtList &MtList, const TMatrix4 &Mt);
    TTriMesh *FMesh;
    TRTriangleData FTriData;
    int FTriCount = 0;
    int FLevel;
};

// The triangles of one mesh inside one node, with their box.
class TKDMeshObject
{
public:
    explicit TKDMeshObject(TMeshObject &Mesh);
    TKDMeshObject() = default;
    int Count() const noexcept { return int(FItems.size()); }
    PRTriangle GetTriangle(int Index) const noexcept { return FItems[size_t(Index)]; }
    void Add(PRTriangle T) { FItems.push_back(T); }
    void UpdateDims() noexcept;
    TVector3d DimMin{}, DimMax{};

private:
    std::vector<PRTriangle> FItems;
};

class TKDTree;

class TKDNode
{
public:
    // Without a parent: the root (centre 0, half-extent 1e25, level 1).
    TKDNode(TKDTree *Tree, TKDNode *Node);
    virtual ~TKDNode();
    TKDNode(const TKDNode &) = delete;
    TKDNode &operator=(const TKDNode &) = delete;

    virtual PRTriangle RayCastIntersect(TRCRayInfo &Ray);
    // Splits on first call when the decision is pending (under the tree's lock).
    bool IsSplit()
    {
        if (FTryToSplit.load(std::memory_order_acquire))
            return FSplit;
        return DecideSplit();
    }
    void Add(std::unique_ptr<TKDMeshObject> Mesh);
    int TriangleCount();
    int MeshObjectCount() const noexcept { return int(FMeshes.size()); }
    void SplitNode(bool Recurse);
    bool RayInNode(const TRCRayInfo &Ray) const noexcept;
    void UpdateBounds();
    int Level() const noexcept { return FLevel; }
    const TKDNode *Parent() const noexcept { return FParentNode; }
    int SplitAxis() const noexcept { return FSplitAxis; }
    float SplitPos() const noexcept { return FSplitPos; }
    bool Decided() const noexcept { return FTryToSplit.load(std::memory_order_acquire); }
    const TVector3d &Pos() const noexcept { return FPos; }
    const TVector3d &Size() const noexcept { return FSize; }
    TKDNode *ChildL() const noexcept { return FChildL; }
    TKDNode *ChildR() const noexcept { return FChildR; }
    // The leaf's triangles in depth order; null for a split or undecided node.
    const TRTriangleList *TriList() const noexcept { return FIsLeaf ? &FTriList : nullptr; }
    TPoint ScrExtentMin() const noexcept { return FScrExtentMin; }
    TPoint ScrExtentMax() const noexcept { return FScrExtentMax; }

private:
    bool DecideSplit();
    bool ChooseSplit(int &Axis, double &Pos);
    double SplitCost(int Axis, double Pos) const;
    void MakeLeaf();

    // What a query reads comes first, in one cache line.
    std::atomic<bool> FTryToSplit{false};
    bool FSplit = false;
    int FSplitAxis = 0;
    float FSplitPos = 0;
    TPoint FScrExtentMin{0, 0}, FScrExtentMax{0, 0};
    bool FIsLeaf = false;
    TKDNode *FChildL = nullptr, *FChildR = nullptr;   // in the tree's store
    TRTriangleList FTriList;
    TVector3d FPos{}, FSize{};
    TKDTree *FParentTree;
    TKDNode *FParentNode;
    int FLevel;
    std::vector<std::unique_ptr<TKDMeshObject>> FMeshes;
};

// The view as the tree's screen rectangles and depth order see it, copied
// before a render starts.
struct TKDViewParams
{
    TMatrix4 Transform = IdentityMatrix;         // world to device coordinates (depth order)
    TMatrix4 WindowTransform = IdentityMatrix;   // world to window pixels, y downward
    int Height = 0;                              // window height in pixels
};

class TKDTree
{
public:
    explicit TKDTree(TModel3D *Model);
    ~TKDTree();
    TKDTree(const TKDTree &) = delete;
    TKDTree &operator=(const TKDTree &) = delete;

    // Frees the root and every mesh object.
    void Clear();
    // Appends one mesh object per traced mesh under List.
    void AddObjects(TRCMtList &MtList, T3DObjectList *List, const TMatrix4 &OwnerMt, int Level);
    void AddMeshObject(std::unique_ptr<TMeshObject> Mesh) { FMeshes.push_back(std::move(Mesh)); }
    // Recurse: the whole tree now; else the root only, the rest on first visit.
    void Build(bool Recurse);
    PRTriangle RayCastIntersect(TRCRayInfo &Ray);
    // The nodes as indented lines "<count>" with the children's share.
    QString TreeText();
    // Shows the nodes in a window until it is closed.
    void ShowTree();
    // 10001 random rays through the model's sphere; the rate text.
    QString CalcSpeed();

    int Count() const noexcept { return int(FMeshes.size()); }
    TMeshObject *GetMeshObject(int Index) const { return FMeshes.at(size_t(Index)).get(); }
    TKDNode *Root() const noexcept { return FRoot; }
    TModel3D *Model() const noexcept { return FModel; }
    int MaxTreeDepth() const noexcept { return FMaxTreeDepth; }
    const TKDViewParams &View() const noexcept { return FView; }
    void SetView(const TKDViewParams &V) noexcept { FView = V; }
    // Where a failed split is told (any thread).
    std::function<void(const QString &)> OnLog;
    TKDNode *SelNode = nullptr;

private:
    friend class TKDNode;
    TModel3D *FModel;
    // Every node of the tree, in the order made: the children of a node lie
    // near it, and a node never moves.
    std::deque<TKDNode> FNodes;
    TKDNode *FRoot = nullptr;
    std::vector<std::unique_ptr<TMeshObject>> FMeshes;
    int FMaxTreeDepth = 16;
    std::mutex FUpdateLock;
    TKDViewParams FView;
};
