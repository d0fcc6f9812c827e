// Triangles and triangle lists: the geometry of meshes, one material and one
// texture mapping per list, with the raw ("TriData") and tagged stored forms.
//
// A list keeps its triangles by value in one vector: a mesh of a million
// triangles is one block, walked without indirection.
#pragma once

#include "geometry/Geometry3D.h"
#include "kernel3d/Kernel3DIDs.h"

#include <QString>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

class TExStream;
class TStream;
class TMaterial;
class TRayInfo;
class TSilhouetteData;
class TTriangleList;
class T3DEdgeList;
struct TPlane;

// A plain value like the vectors it holds: T3DTriangle{} is all zero, a
// T3DTriangle declared without braces is not initialised (so a list can
// take a million of them from a file without clearing them first).
struct T3DTriangle
{
    TTriangleList *Owner;
    // Corners in the mesh's coordinates; (Vertex2 - Vertex1) × (Vertex3 -
    // Vertex1) points along Normal.
    TVector3d Vertex1, Vertex2, Vertex3;
    TVector3d Normal;
    TVector3d Normal1, Normal2, Normal3;
    TVector2f TexCoord1, TexCoord2, TexCoord3;
    // Feature sides (drawn as lines, never silhouette candidates): 1-2, 2-3, 3-1.
    bool Edge12, Edge23, Edge31;

    TObject3D *Mesh() const noexcept;
    void SetVertices(const TVector3d &P1, const TVector3d &P2, const TVector3d &P3) noexcept
    {
        Vertex1 = P1;
        Vertex2 = P2;
        Vertex3 = P3;
    }
    // The face normal and the three vertex normals.
    void ApplyNormal(const TVector3d &V) noexcept { Normal = Normal1 = Normal2 = Normal3 = V; }
    void CalcNormal() noexcept;
    void CalcAllNormals() noexcept
    {
        CalcNormal();
        Normal1 = Normal2 = Normal3 = Normal;
    }
    // Exchanges corners 1 and 2 with their normals and texture coordinates
    // (and the flags of sides 2-3 and 3-1): the orientation turns round.
    void SwapVertices() noexcept;
    void Invert() noexcept;
    TPlane Plane() const noexcept;
    // Corners, normals, texture coordinates and edge flags; not the owner.
    void Assign(const T3DTriangle &Source) noexcept;
    // With Normals the normals turn too, and a mirroring matrix keeps the
    // orientation (the corners are swapped back).
    void Transform(const TMatrix4 &Matrix, bool Normals) noexcept;
    void GetGabarits(TVector3d &Min, TVector3d &Max) const noexcept;
    // The normal and texture coordinate at a point of the triangle's plane.
    void InterpolateNormalAndTexture(const TVector3d &Intersect, TVector3d &ANormal,
                                     TVector2f &TexCoord) const noexcept;
};

// What a triangle list needs of the mesh that holds it: the mesh keeps the
// list of its triangle lists, which a list joins and leaves when its owner
// changes.
class ITriangleListOwner
{
public:
    virtual ~ITriangleListOwner() = default;
    // Appended to the mesh's triangle lists.
    virtual void TriangleListAttached(TTriangleList *List) = 0;
    // Its first occurrence removed (the list is not freed).
    virtual void TriangleListDetached(TTriangleList *List) = 0;
};

static_assert(std::is_trivially_copyable_v<T3DTriangle> && std::is_trivially_default_constructible_v<T3DTriangle>);

// Makes room without clearing it: the triangles are filled right after.
template <class T>
struct TNoInitAllocator : std::allocator<T>
{
    template <class U>
    struct rebind
    {
        using other = TNoInitAllocator<U>;
    };
    TNoInitAllocator() = default;
    template <class U>
    TNoInitAllocator(const TNoInitAllocator<U> &) noexcept
    {
    }
    template <class U, class... Args>
    void construct(U *P, Args &&...A)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void *>(P)) U;
        else
            ::new (static_cast<void *>(P)) U(std::forward<Args>(A)...);
    }
};

class TTriangleList : public TObject
{
public:
    // AOwner: the mesh (a TObject3D that implements ITriangleListOwner), or null.
    TTriangleList(TObject3D *AOwner, TMaterial *AMaterial);
    // The material of that name in the material list of AOwner's designer.
    TTriangleList(TObject3D *AOwner, const QString &MaterialName);
    ~TTriangleList() override;
    TTriangleList(const TTriangleList &) = delete;
    TTriangleList &operator=(const TTriangleList &) = delete;

    TObject3D *Owner() const noexcept { return FOwner; }
    void SetOwner(TObject3D *Value);
    // Null: the mesh's material.
    TMaterial *Material() const noexcept { return FMaterial; }
    void SetMaterial(TMaterial *AValue) noexcept { FMaterial = AValue; }
    TMatrix3D &TextureMatrix() noexcept { return FTextureMatrix; }
    const TMatrix3D &TextureMatrix() const noexcept { return FTextureMatrix; }
    bool AdvBoundary() const noexcept { return FAdvBoundary; }
    void SetAdvBoundary(bool AValue) noexcept { FAdvBoundary = AValue; }
    TObject *SourceObject() const noexcept { return FSourceObject; }
    void SetSourceObject(TObject *AValue) noexcept { FSourceObject = AValue; }
    // Made by PrepareBoundary, dropped whenever the triangles change.
    TSilhouetteData *SilhouetteData() const noexcept { return FSilh.get(); }

    int Count() const noexcept { return static_cast<int>(FList.size()); }
    int Capacity() const noexcept { return static_cast<int>(FList.capacity()); }
    void SetCapacity(int AValue) { FList.reserve(AValue > 0 ? size_t(AValue) : 0); }
    // EListError outside 0..Count-1. References stay valid until the list
    // adds or deletes triangles.
    T3DTriangle &GetTriangle(int Index);
    const T3DTriangle &GetTriangle(int Index) const;
    T3DTriangle &operator[](int Index) { return GetTriangle(Index); }
    const T3DTriangle &operator[](int Index) const { return GetTriangle(Index); }
    T3DTriangle *begin() noexcept { return FList.data(); }
    T3DTriangle *end() noexcept { return FList.data() + FList.size(); }
    const T3DTriangle *begin() const noexcept { return FList.data(); }
    const T3DTriangle *end() const noexcept { return FList.data() + FList.size(); }
    const T3DTriangle *Data() const noexcept { return FList.data(); }

    // Appends a new zero triangle owned by the list.
    T3DTriangle &Add();
    // The rectangle Pos, Pos + Dir1, Pos + Dir1 + Dir2, Pos + Dir2 as two
    // triangles (four with TwoSided); Edges flags the outline sides.
    TTriangleList &AddRect(const TVector3d &Pos, const TVector3d &Dir1, const TVector3d &Dir2, bool TwoSided,
                           bool Edges);
    void Delete(int Index);
    void Clear();
    // Takes Src's material only when both meshes belong to one designer.
    void Assign(const TTriangleList &Src);
    void AddTriangles(const TTriangleList &Src, const TMatrix4 &Transform);
    // Texture coordinates replaced by themselves transformed by Texture.
    void AddTriangles(const TTriangleList &Src, const TMatrix4 &Transform, const TMatrix4 &Texture);
    void Transform(const TMatrix4 &Matrix, bool Normals);
    void Invert() noexcept;
    // The triangles changed: the silhouette data is dropped.
    void Changed() noexcept;
    double SurfaceArea() const noexcept;
    // The box of the vertices transformed by Mt (with perspective division);
    // an empty list gives (-1,-1,-1)..(1,1,1) and false.
    bool CalculateGabarits(TVector3d &Min, TVector3d &Max, const TMatrix4 &Mt) const noexcept;
    // Every triangle tested by the ray query in order.
    void RayIntersect(TRayInfo &Ray) const;
    // Silhouette lines for the view direction Dir (made on first use).
    void PrepareBoundary(const TVector3d &Dir);
    void DrawBoundary(TRenderer *Render) const;
    // Flags the feature sides (see TTriangleEdges::SetEdges); with Bindings
    // the creases become lines of the mesh's edge list.
    int SetEdgeFlags(bool CheckNormals, bool Bindings, double Eps);

    // The texture rectangle used when a material stretches its texture.
    virtual void GetTextureExtent(double &X0, double &Y0, double &Width, double &Height) const;
    // Rebuilds TextureMatrix from the material.
    virtual void UpdateTextureMatrix();

    // The raw form: name, matrix, flag, count, 112 bytes per triangle.
    void SaveToStream(TStream &Stream) const;
    void LoadFromStream(TStream &Stream);
    void SaveTo(TExStream &Stream) const;
    void LoadFrom(TExStream &Stream);

    static constexpr int RawTriangleSize = 112;

private:
    void TakeMaterialByName(const QString &Name);
    T3DEdgeList *MeshEdges() const;

    TObject3D *FOwner = nullptr;
    TMaterial *FMaterial = nullptr;
    std::vector<T3DTriangle, TNoInitAllocator<T3DTriangle>> FList;
    TMatrix3D FTextureMatrix;
    bool FAdvBoundary = false;
    TObject *FSourceObject = nullptr;
    std::unique_ptr<TSilhouetteData> FSilh;
};
