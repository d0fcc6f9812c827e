// The frozen geometry of a still rendering: the visible meshes of a model as
// world-space triangle records prepared for the ray test, organised in a
// hierarchy of boxes, four children a node, in which each triangle lies in
// exactly one leaf and the leaves hold copies of their triangles' test data
// side by side. The tree is built whole before the workers start and is only
// read while they run.
#pragma once

#include "geometry/Geometry3D.h"
#include "geometry/Geometry3DQueries.h"
#include "kernel3d/Camera3D.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class T3DObjectList;
class TModel3D;
class TTriMesh;
class TRCMaterial;
class TRCMtList;

// One prepared triangle: what shading reads. The plane and the inside
// test's edge coefficients are worked out from the corners where a test
// needs them (the leaves of the tree keep them).
struct TRTriangle
{
    int32_t Level;           // smallest ray recursion level that sees it
    uint8_t Dominant_Axis;   // the inside test projects onto the other two axes
    uint8_t vAxis;           // largest component of V2 − V1
    uint8_t Swapped;         // 1: V[0] and V[1] were swapped, and N and T with them
    uint8_t Spare;           // 0
    TVector3d V[3];          // world vertices
    TRCMaterial *Mt;         // null: the renderer's null material
    TVector3d N[3];          // vertex normals, world orientation
    TVector2f T[3];          // texture coordinates after the list's texture matrix
    TVector3d Perp;          // Perp·(V2 − V0) = 1, Perp ⟂ (V2 − V1)
};
static_assert(sizeof(TRTriangle) == 208);
using PRTriangle = TRTriangle *;

// A ray and its running segment, one per query.
struct TRCRayInfo
{
    TVector3d Pos{}, Dir{};
    double Distance = 0;        // in: the segment's length; out: the nearest hit
    bool TestShadowOnly = false;
    int RecurseLevel = 1;       // 1: from the eye
    int XScreen = 0, YScreen = 0;
    bool FromViewer = false;    // starts at the eye
};

// V with at most Decimals decimals and no trailing zeros ("0.##", "##0.#").
QString FormatMaxDecimals(double V, int Decimals);

// The plane through a prepared triangle's vertices as first taken (before a
// swap): the side its normal faces is the one rays see.
TPlane TrianglePlane(const TRTriangle &Tri) noexcept;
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
    // left out; degenerate ones are dropped. The records go into Store when
    // one is given (room for the mesh's TriCount(), owned by the caller),
    // else into the object's own.
    TMeshObject(TRCMtList &MtList, TTriMesh *Mesh, const TMatrix4 &Mt, int Level, TRTriangle *Store = nullptr);
    // Count records already prepared in Store (owned by the caller).
    TMeshObject(TTriMesh *Mesh, int Level, TRTriangle *Store, int Count);
    TTriMesh *Mesh() const noexcept { return FMesh; }
    int TriCount() const noexcept { return FTriCount; }
    PRTriangle GetTriangleAddr(int Index) noexcept { return FTris + Index; }
    // One record from three world vertices (the others filled by the caller);
    // false for a degenerate triangle.
    static bool PrepareTriangle(TRTriangle &R);

private:
    void PrepareTriangles(TRCMtList &MtList, const TMatrix4 &Mt);
    TTriMesh *FMesh;
    std::unique_ptr<TRTriangle[]> FOwn;
    TRTriangle *FTris = nullptr;
    int FTriCount = 0;
    int FLevel;
};

// One node of the hierarchy: the boxes of up to four children, axis by axis
// (the four lows of x, the four highs of x, then y and z), so that a ray
// meets all four in one go, and what each child is: a node (Count is
// Inner, Index the node), a leaf of Count triangle records from Index on, or
// nothing (Count 0 and a box no ray meets).
struct alignas(64) TRayNode
{
    static constexpr uint32_t Inner = 0xFFFFFFFFu;
    float Box[6][4];
    uint32_t Index[4];
    uint32_t Count[4];

    bool IsInner(int Child) const noexcept { return Count[Child] == Inner; }
};
static_assert(sizeof(TRayNode) == 128);

// A triangle as a leaf holds it: what the ray test reads, worked out from
// the prepared record, the plane and the edge coefficients in the first cache
// line, the projected corners in the second. The triangles of a leaf lie one
// after another, in the leaf's depth order.
struct alignas(64) TRayLeafTri
{
    double N[3];         // plane normal
    double D;            // plane distance
    float b[6];          // edge coefficients
    int32_t Level;
    uint8_t U, V;        // the axes the inside test projects onto
    double Vu[3], Vv[3]; // the corners on those axes
    PRTriangle Tri;      // the prepared record
};
static_assert(sizeof(TRayLeafTri) == 128);

// The view as the depth order of leaves sees it, copied before a render starts.
struct TRayViewParams
{
    TMatrix4 Transform = IdentityMatrix;   // world to device coordinates
};

class TRayTree
{
public:
    explicit TRayTree(TModel3D *Model);
    ~TRayTree();
    TRayTree(const TRayTree &) = delete;
    TRayTree &operator=(const TRayTree &) = delete;

    // Frees the nodes and every mesh object.
    void Clear();
    // Appends one mesh object per traced mesh under List.
    void AddObjects(TRCMtList &MtList, T3DObjectList *List, const TMatrix4 &OwnerMt, int Level);
    void AddMeshObject(std::unique_ptr<TMeshObject> Mesh) { FMeshes.push_back(std::move(Mesh)); }
    // The whole tree over every mesh object, split by the surface area
    // heuristic on the triangles' centres; before any query.
    void Build();
    // Nearest hit within Ray.Distance (any hit for a shadow ray); Ray.Distance
    // becomes the hit's distance. Any thread, once built.
    PRTriangle RayCastIntersect(TRCRayInfo &Ray) const noexcept;
    // The nodes as indented lines "<count>", a leaf as "<count> leaf".
    QString TreeText() const;
    // Shows the nodes in a window until it is closed.
    void ShowTree();
    // 10001 random rays through the model's sphere; the rate text.
    QString CalcSpeed();

    int Count() const noexcept { return int(FMeshes.size()); }
    TMeshObject *GetMeshObject(int Index) const { return FMeshes.at(size_t(Index)).get(); }
    TModel3D *Model() const noexcept { return FModel; }
    const TRayViewParams &View() const noexcept { return FView; }
    void SetView(const TRayViewParams &V) noexcept { FView = V; }

    // The nodes, the root first; none before Build.
    int NodeCount() const noexcept { return int(FNodes.size()); }
    const TRayNode &Node(int Index) const { return FNodes.at(size_t(Index)); }
    // The triangle records of a node's leaf child.
    const TRayLeafTri *LeafTris(const TRayNode &N, int Child) const noexcept
    {
        return FLeafTris.get() + N.Index[Child];
    }
    // The triangles in the leaves under a node.
    int TriangleCount(int Index) const;
    // The deepest level of a leaf, 1 at the root node.
    int Depth() const;
    // The box of every triangle.
    const TVector3d &BoxMin() const noexcept { return FBoxMin; }
    const TVector3d &BoxMax() const noexcept { return FBoxMax; }

    // Threads that prepare the records and build the tree (AddObjects and
    // Build); the tree is the same for any number.
    int Threads = 1;
    // Where a failed build is told (any thread).
    std::function<void(const QString &)> OnLog;
    // The node chosen in the tree window, -1 for none.
    int SelNode = -1;

private:
    struct TBuilder;
    TModel3D *FModel;
    std::vector<TRayNode> FNodes;
    std::unique_ptr<TRayLeafTri[]> FLeafTris;
    TVector3d FBoxMin{-1, -1, -1}, FBoxMax{1, 1, 1};
    // The largest coordinate of any box, for the rounding margin of the
    // queries' single-precision box tests.
    double FCoordMax = 0;
    std::vector<std::unique_ptr<TMeshObject>> FMeshes;
    // The records of the meshes AddObjects added, one store a call.
    std::vector<std::unique_ptr<TRTriangle[]>> FStores;
    TRayViewParams FView;
};
