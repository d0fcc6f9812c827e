// Hidden-line removal of projected views: the triangles of 3D objects are
// projected by the view transformation into a space where x and y are view
// coordinates and z grows away from the viewer, and every projected line is
// cut against every front-facing occluding triangle into visible and hidden
// segments. A kd-tree over the lines keeps each triangle to the lines whose
// boxes can lie behind it.
#pragma once

#include "geometry/Geometry3D.h"
#include "geometry/Geometry3DQueries.h"

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class TObject3D;
class TTriMesh;
struct T3DTriangle;

namespace drawings {

// One projected segment. Whoever moves Pos1 or Pos2 calls UpdateData.
class THLLine
{
public:
    TObject3D *Owner = nullptr;
    TVector3d Pos1{}, Pos2{};
    TVector3d LineDir{};   // Pos2 - Pos1: the parameter t runs from 0 at Pos1 to 1 at Pos2
    TVector3d Min{}, Max{};

    THLLine() = default;
    THLLine(const TVector3d &APos1, const TVector3d &APos2, TObject3D *AOwner) noexcept
        : Owner(AOwner), Pos1(APos1), Pos2(APos2)
    {
        UpdateData();
    }
    // Min, Max and LineDir from the end points.
    void UpdateData() noexcept;
    TVector3d FindPos(double t) const noexcept { return Pos1 + LineDir * t; }
    // The geometry, not the owner.
    void Assign(const THLLine &Src) noexcept;
};

// A front-facing occluder.
class THLTriangle
{
public:
    TVector3d Pos1{}, Pos2{}, Pos3{};
    TVector3d Normal{};   // unit, Normal.z > 0
    TPlane Plane{};
    TVector3d Min{}, Max{};
};

// A node of the kd-tree over lines; the lists do not own their lines.
class THLKDNode
{
public:
    explicit THLKDNode(THLKDNode *AOwner = nullptr) noexcept;
    ~THLKDNode();
    THLKDNode(const THLKDNode &) = delete;
    THLKDNode &operator=(const THLKDNode &) = delete;

    int LineCount() const noexcept { return int(FLinesList.size()); }
    THLLine *GetLines(int Index) const noexcept { return FLinesList[size_t(Index)]; }
    bool Splitted() const noexcept { return FSplitted; }
    THLKDNode *ChildL() const noexcept { return FChildL.get(); }
    THLKDNode *ChildR() const noexcept { return FChildR.get(); }
    int Level() const noexcept { return FLevel; }
    int SplitAxis() const noexcept { return FSplitAxis; }
    double SplitPos() const noexcept { return FSplitPos; }

    void AddLine(THLLine *L) { FLinesList.push_back(L); }
    // Subdivides the node while that pays (recursive).
    void Split();
    // (left + right + 2 * straddling) / lines, for a cut at X on Axis.
    double SplitCost(int Axis, double X) const noexcept;

    // The tree's lines: left subtree, right subtree, then the node's own.
    void CollectLines(std::vector<THLLine *> &Out) const;

private:
    friend class THLModel;
    void CalcBounds() noexcept;

    THLKDNode *FOwner;
    int FLevel = 0;
    std::vector<THLLine *> FLinesList;
    TVector3d FGMin{}, FGMax{};
    bool FSplitted = false;
    double FSplitPos = 0;
    int FSplitAxis = 0;
    std::unique_ptr<THLKDNode> FChildL, FChildR;
};

enum THLAddEdgeMode : uint8_t { hlaemAuto, hlaemVisible, hlaemDoNotAdd };

// Progress in percent (0..100); the handler may set Cancel.
using THLProgressEvent = std::function<void(double Percent, bool &Cancel)>;

// What Draw puts lines through.
class IHLCanvas
{
public:
    virtual ~IHLCanvas() = default;
    virtual void MoveTo(int X, int Y) = 0;
    virtual void LineTo(int X, int Y) = 0;
};

class THLModel
{
public:
    THLModel();
    virtual ~THLModel();
    THLModel(const THLModel &) = delete;
    THLModel &operator=(const THLModel &) = delete;

    TMatrix4 TransformationMatrix = IdentityMatrix;   // world to view
    bool TransformObjects = true;   // each object's own placement first
    bool InvertedMatrix = false;    // the transformation mirrors
    THLAddEdgeMode AddEdgeMode = hlaemAuto;
    double TransparencyThresold = 0.5;
    bool AddTriangles = true;       // triangles occlude at all
    THLProgressEvent OnProgress;

    // Lists of meshes recursively; meshes by their triangles.
    virtual void AddObject(TObject3D *Obj);
    // Obj scaled by Scale about its box centre before the view.
    virtual void AddObjectScale(TObject3D *Obj, double Scale);
    // The object's edge lines (and silhouettes) as visible lines.
    virtual void AddObjectEdges(TObject3D *Obj);
    virtual void AddObjectEdgesScale(TObject3D *Obj, double Scale);
    // An already projected segment; a degenerate one is skipped.
    void AddLine(const TVector3d &Pos1, const TVector3d &Pos2, TObject3D *AOwner, bool Hidden);
    void AddMesh(TTriMesh *Mesh);
    void AddTriangle(const T3DTriangle &Triangle, const TMatrix4 &M, bool Occludes, TObject3D *Owner);

    // Moves the hidden parts of the visible lines to the hidden list.
    void HideLines();
    void Clear();

    // Lines transformed as points by Transform, rounded.
    void Draw(IHLCanvas &Canvas, const TMatrix4 &Transform, bool Hidden) const;
    // Normalised coordinates mapped to Width x Height pixels.
    void Draw(IHLCanvas &Canvas, int Width, int Height, bool Hidden) const;

    int LineCount() const noexcept { return int(FLines.size()); }
    int HiddenLineCount() const noexcept { return int(FHiddenLines.size()); }
    int LinesCapacity() const noexcept { return int(FLines.capacity()); }
    void SetLinesCapacity(int Value) { FLines.reserve(size_t(std::max(Value, 0))); }
    THLLine *GetLines(int Index) const noexcept { return FLines[size_t(Index)]; }
    THLLine *GetHiddenLines(int Index) const noexcept { return FHiddenLines[size_t(Index)]; }
    const std::vector<THLLine *> &Lines() const noexcept { return FLines; }
    const std::vector<THLLine *> &HiddenLines() const noexcept { return FHiddenLines; }
    int GetTriangleCount() const noexcept { return int(FTriangles.size()); }
    const THLTriangle &GetTriangle(int Index) const noexcept { return FTriangles[size_t(Index)]; }

    TMatrix4 GetObjectMatrix(const TObject3D *Obj) const noexcept;
    TMatrix4 GetScaleMatrix(const TObject3D *Obj, double Scale) const;
    // Whether a projected segment is too short in x and y to draw.
    static bool IsDegenerate(const TVector3d &P1, const TVector3d &P2) noexcept;
    // Bytes held by the lines, triangles and lists.
    size_t MemoryBytes() const noexcept;

protected:
    void HideByTriangle(THLKDNode *Node, const THLTriangle &T);
    THLLine *NewLine(const TVector3d &P1, const TVector3d &P2, TObject3D *AOwner);

private:
    // The lines live in blocks that never move, so a line keeps its address
    // while the lists come and go; Clear drops them all at once.
    std::deque<THLLine> FStore;
    std::vector<THLLine *> FLines, FHiddenLines;
    std::vector<THLTriangle> FTriangles;
};

} // namespace drawings
