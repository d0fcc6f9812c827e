// Triangle meshes and solid bodies. A mesh keeps its triangles in lists, one
// per material, so that a renderer switches material once per list; a solid
// body computes its triangles in Build, or takes them from a solid of the
// external solid-modelling kernel when the designer builds through it.
#pragma once

#include "kernel3d/Object3D.h"
#include "kernel3d/Triangles3D.h"

#include <memory>
#include <vector>

class TExStream;
class TMaterial;
class TStream;
class ISolid;

class TTriMesh : public TObject3D, public ITriangleListOwner
{
    TV_3D_CLASS(TTriMesh)
public:
    TTriMesh();
    ~TTriMesh() override;

    // Not owned: the designer's material list owns it. It stands in for
    // lists without a material of their own.
    TMaterial *Material() const noexcept { return FMaterial; }
    void SetMaterial(TMaterial *AValue) noexcept { FMaterial = AValue; }
    // Empty without material; writing takes or makes the designer's material
    // of that name (an empty name gives "Noname").
    QString MaterialName() const;
    void SetMaterialName(const QString &AValue);

    int TriListsCount() const noexcept { return static_cast<int>(FTriLists.size()); }
    // EListError outside 0..TriListsCount-1.
    TTriangleList *GetTriList(int Index) const;
    int IndexOfTriList(const TTriangleList *TriList) const noexcept;
    // Frees every list, then the edge list (edges are rebuilt on demand).
    void ClearTriLists();
    // A new empty list of this mesh with that material (null: the mesh's).
    TTriangleList *NewTriList(TMaterial *AMaterial);
    // Appends to the last list (made with the mesh material when none).
    T3DTriangle &AddTriangle();
    // A copy of Src in this mesh; ToGlobal moves it by the world matrix of
    // Src's mesh. Null for a null Src.
    TTriangleList *AddTriList(const TTriangleList *Src, bool ToGlobal);
    // Appends copies of all lists of Src, with Transform moved by Src's world
    // matrix; materials are matched by name across designers.
    void AssignTriangles(const TTriMesh *Src, bool Transform);
    using TObject3D::Transform;
    // Geometry and edges; with Textures the texture origin of the (shared)
    // mesh material moves too.
    void Transform(const TMatrix4 &Matrix, bool Normals, bool Textures);
    void DrawBoundary(TRenderer *Render) const;
    // Flags every side not shared within its list as a feature edge.
    void SetEdgeFlags();
    int TriCount() const noexcept;

    // The raw form: a 32-bit list count, then the lists. Read errors
    // propagate; the lists read so far stay.
    void SaveTriData(TStream &Stream) const;
    void LoadTriData(TStream &Stream);
    void SaveTriData(TExStream &Stream) const;
    void LoadTriData(TExStream &Stream);

    void PrepareToDraw(const TMatrix4 &Matrix) override;
    void Draw(TRenderer *Renderer) override;
    void TextureCoordsChanged() override;
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &Mt) const override;
    bool IsMaterialUse(const TObject *Mt) const override;
    double MaterialSurfaceArea(const TObject *Mt) const override;
    // In the mesh's coordinates, when the ray may hit the mesh at all.
    void RayIntersect(TRayInfo &Ray) override;

protected:
    void TriangleListAttached(TTriangleList *List) override;
    void TriangleListDetached(TTriangleList *List) override;

private:
    std::vector<std::unique_ptr<TTriangleList>> FTriLists;
    TMaterial *FMaterial = nullptr;
};

class TSolidBody : public TTriMesh
{
    TV_3D_CLASS(TSolidBody)
public:
    TSolidBody() = default;
    // Releases the external solid.
    ~TSolidBody() override;

    // A width of the body's material kept with it (a panel's sheet width); 0 when not set.
    double MaterialWidth() const noexcept { return FMaterialWidth; }
    void SetMaterialWidth(double AValue) noexcept { FMaterialWidth = AValue; }

    // The body's solid in the external kernel (owned), or null.
    ISolid *C3DSolid() const noexcept { return FC3D; }
    // Takes Solid (releasing the previous one) and builds it with the body's
    // UID. A failed build is told to the designer's C3DBuildError and gives
    // false; the solid stays either way.
    bool SetC3DSolid(ISolid *Solid);
    // Builds the triangles anew: through the external solid when the
    // designer builds through the kernel library, else descendants fill them.
    virtual void Triangulate();
    // Gives the solid's faces the materials of the lists, when they match one to one.
    void WriteMaterialToC3D();
    // Whether the bounding box, triangles and edges come from the external solid.
    bool UsesC3D() const noexcept;

    // The silhouette of curved faces follows the view as the dynamic tail of
    // the edge list, regenerated once per drawing pass.
    T3DEdgeList *GetEdges() override;
    void PrepareToDraw(const TMatrix4 &Matrix) override;
    void Draw(TRenderer *Renderer) override;
    void SaveToXml(TXmlNode Node) const override;
    void LoadFromXml(TXmlNode Node) override;
    void SaveToXBS(TXBSNode *Node) const override;
    void LoadFromXBS(const TXBSNode *Node) override;
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &Mt) const override;
    void UpdateEdges() override;

private:
    void ReleaseSolid() noexcept;

    double FMaterialWidth = 0;
    bool FWrongEdges = false;
    ISolid *FC3D = nullptr;
};
