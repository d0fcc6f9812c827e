// A ray query: it travels down the object tree (each list and mesh pushes it
// into its own coordinates) and keeps the nearest triangle hit with its
// object and material. Hidden-point tests, the normal under the cursor and
// the selection tools use it too; tools derive their own queries from it.
#pragma once

#include "kernel3d/Kernel3DIDs.h"
#include "geometry/Geometry3D.h"

#include <vector>

struct T3DTriangle;
class TMaterial;

class TRayInfo : public TObject
{
public:
    TRayInfo() = default;
    explicit TRayInfo(double ADistance) : FDistance(ADistance) {}
    // Source's ray carried into other coordinates.
    TRayInfo(const TRayInfo &Source, const TMatrix4 &MtTransform);
    TRayInfo &operator=(const TRayInfo &) = delete;

    int Tag = 0;
    TObject *Sender = nullptr;
    const TVector3d &Position() const noexcept { return FPosition; }
    void SetPosition(const TVector3d &V) noexcept { FPosition = V; }
    const TVector3d &Direction() const noexcept { return FDirection; }
    void SetDirection(const TVector3d &V) noexcept { FDirection = V; }
    double Distance() const noexcept { return FDistance; }
    void SetDistance(double V) noexcept { FDistance = V; }
    bool FindFirstIntersection() const noexcept { return FFindFirstIntersection; }
    void SetFindFirstIntersection(bool V) noexcept { FFindFirstIntersection = V; }
    bool IntersectBackFaces() const noexcept { return FIntersectBackFaces; }
    void SetIntersectBackFaces(bool V) noexcept { FIntersectBackFaces = V; }
    bool IntersectHiddenObjects() const noexcept { return FIntersectHiddenObjects; }
    void SetIntersectHiddenObjects(bool V) noexcept { FIntersectHiddenObjects = V; }
    TObject3D *ExcludedObject() const noexcept { return FExcludedObject; }
    void SetExcludedObject(TObject3D *V) noexcept { FExcludedObject = V; }
    bool Intersected() const noexcept { return FIntersected; }
    TObject3D *Object3D() const noexcept { return FObject3D; }
    TMaterial *Material() const noexcept { return FMaterial; }
    const T3DTriangle *Triangle() const noexcept { return FTriangle; }
    int StackDepth() const noexcept { return static_cast<int>(FStack.size()); }

    // A new query: no hit, empty stack; position, direction and distance stay.
    void Start();
    void Transform(const TMatrix4 &Matrix) noexcept;
    void Push();
    // Into the object's own coordinates.
    void Push(const TObject3D *TransformObj);
    void Pop();
    // Whether the traversal should enter Obj.
    virtual bool CanIntersect(const TObject3D *Obj) const;
    // Whether a query of this kind looks at Obj at all, whatever its size:
    // asked also by objects without a box, which skip CanIntersect. All here.
    virtual bool Admits(const TObject3D *Obj) const;
    // The infinite line through the ray meets Obj's bounding sphere.
    bool IntersectSize(const TObject3D *Obj) const noexcept;
    // Keeps Tri when it faces the ray and is hit nearer than Distance.
    void Intersect(const T3DTriangle *Tri);
    TVector3d InterPos() const noexcept { return FPosition + FDirection * FDistance; }
    // E3DError without a hit.
    TVector3d InterNormal() const;

    // Records a hit found by other means (a derived query's own geometry).
    void SetHit(TObject3D *Obj, const T3DTriangle *Tri, TMaterial *Mt) noexcept;

private:
    struct TSaved
    {
        TVector3d Position, Direction;
    };
    double FDistance = 0;
    TVector3d FPosition{0, 0, 0};
    TVector3d FDirection{0, 0, 1};
    bool FIntersectBackFaces = false;
    TObject3D *FObject3D = nullptr;
    const T3DTriangle *FTriangle = nullptr;
    TMaterial *FMaterial = nullptr;
    std::vector<TSaved> FStack;
    bool FIntersected = false;
    TObject3D *FExcludedObject = nullptr;
    bool FFindFirstIntersection = false;
    bool FIntersectHiddenObjects = false;
};
