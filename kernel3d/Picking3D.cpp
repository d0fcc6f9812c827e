// Rays through the object tree and the designer's picking family.
#include "kernel3d/RayInfo3D.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Triangles3D.h"
#include "kernel3d/Viewport3D.h"

#include <cmath>

// --- TRayInfo -------------------------------------------------------------------------

TRayInfo::TRayInfo(const TRayInfo &Source, const TMatrix4 &MtTransform)
    : FDistance(Source.FDistance), FPosition(VectorTransform(Source.FPosition, MtTransform)),
      FDirection(VectorRotate(Source.FDirection, MtTransform))
{
}

void TRayInfo::Start()
{
    FIntersected = false;
    FObject3D = nullptr;
    FMaterial = nullptr;
    FTriangle = nullptr;
    FStack.clear();
}

void TRayInfo::Transform(const TMatrix4 &Matrix) noexcept
{
    FPosition = VectorTransform(FPosition, Matrix);
    FDirection = VectorRotate(FDirection, Matrix);
}

// Saves position and direction but not the distance: the limit shrunk by a hit must outlast the
// Pop, or a farther object tested later could replace a nearer one.
void TRayInfo::Push()
{
    FStack.push_back(TSaved{FPosition, FDirection});
}

// Takes the ray into the object's own space. The ray is saved even when the transform is the
// default one, so the matching Pop is needed in either case.
void TRayInfo::Push(const TObject3D *TransformObj)
{
    Push();
    if (!TransformObj->IsDefaultTransform())
        Transform(TransformObj->InvLocalMatrix());
}

void TRayInfo::Pop()
{
    if (FStack.empty())
        return;
    FPosition = FStack.back().Position;
    FDirection = FStack.back().Direction;
    FStack.pop_back();
}

bool TRayInfo::Admits(const TObject3D *) const
{
    return true;
}

// Expects the ray already in the object's own space, so callers Push first. A hidden object still
// takes part when it is selected or the ray asks for hidden ones; for a list, a refusal here drops
// its whole subtree.
bool TRayInfo::CanIntersect(const TObject3D *Obj) const
{
    if (Obj == FExcludedObject || !Admits(Obj))
        return false;
    const TDesigner3D *ds = Obj->DS();
    const bool shown = Obj->Visible() && (!Obj->HasFlag(o3fLimits) || (ds && ds->DrawLimits()));
    if (!shown && !Obj->Selected() && !FIntersectHiddenObjects)
        return false;
    return IntersectSize(Obj);
}

// Checks only the discriminant of ray against sphere, for a direction of length 1, so a sphere
// behind the start passes too. With radius 1, direction (0,0,1) and v = (0,0,-5), b is -10 and c
// is 24: 100 - 96 = 4, a hit. With v = (2,0,-5), c is 28 and 100 - 112 = -12, a miss.
bool TRayInfo::IntersectSize(const TObject3D *Obj) const noexcept
{
    const TVector3d v = FPosition - Obj->GCenter();
    const double b = 2 * (v * FDirection);
    const double c = v * v - Obj->SphereRad() * Obj->SphereRad();
    return b * b - 4 * c > 0;
}

void TRayInfo::Intersect(const T3DTriangle *Tri)
{
    if (!FIntersectBackFaces && !(Tri->Normal * FDirection < -GeomAccuracy))
        return;
    // FDistance goes in as the farthest accepted hit and comes back as the new one, so the
    // triangle kept at the end is the nearest.
    if (!RayTriangleIntersect(FPosition, FDirection, Tri->Vertex1, Tri->Vertex2, Tri->Vertex3, FDistance))
        return;
    FIntersected = true;
    TObject3D *owner = Tri->Owner ? Tri->Owner->Owner() : nullptr;
    FMaterial = Tri->Owner ? Tri->Owner->Material() : nullptr;
    if (!FMaterial && owner && owner->IsMesh())
        FMaterial = static_cast<TTriMesh *>(owner)->Material();
    FObject3D = owner;
    FTriangle = Tri;
}

TVector3d TRayInfo::InterNormal() const
{
    if (!FObject3D)
        throw E3DError(QStringLiteral("No intersection objects found"));
    if (!FTriangle)
        throw E3DError(QStringLiteral("No intersection triangles found"));
    return FObject3D->NObjectToGlobal(FTriangle->Normal);
}

void TTriangleList::RayIntersect(TRayInfo &Ray) const
{
    for (const T3DTriangle &t : FList)
        Ray.Intersect(&t);
}

void TTriMesh::RayIntersect(TRayInfo &Ray)
{
    Ray.Push(this);
    if (Ray.CanIntersect(this))
        for (const auto &l : FTriLists)
            l->RayIntersect(Ray);
    Ray.Pop();
}

void TRayInfo::SetHit(TObject3D *Obj, const T3DTriangle *Tri, TMaterial *Mt) noexcept
{
    FIntersected = true;
    FObject3D = Obj;
    FTriangle = Tri;
    FMaterial = Mt;
}

// --- traversal of lists, clones and the model ---------------------------------------------

void T3DObjectList::RayIntersect(TRayInfo &Ray)
{
    Ray.Push(this);
    if (Ray.CanIntersect(this)) {
        for (const auto &c : FObjList) {
            c->RayIntersect(Ray);
            if (Ray.FindFirstIntersection() && Ray.Intersected())
                break;
        }
    }
    Ray.Pop();
}

void TList3D::RayIntersect(TRayInfo &Ray)
{
    for (TObject3D *o : FItems) {
        o->RayIntersect(Ray);
        if (Ray.FindFirstIntersection() && Ray.Intersected())
            break;
    }
}

void T3DObjectClone::RayIntersect(TRayInfo &Ray)
{
    TObject3D *src = Original();
    if (!src)
        return;
    Ray.Push(this);
    Ray.Push();
    // The original undoes its own placement when it is visited, so that placement is applied
    // beforehand and the two cancel out. With the original at x = 10 and the clone at x = 50, a
    // ray at x = 50 becomes 0, then 10, then 0 again inside the original.
    Ray.Transform(src->LocalMatrix());
    const double d = Ray.Distance();
    src->RayIntersect(Ray);
    // A shorter distance shows that this visit found a nearer hit; without the test, an earlier
    // hit on another object would be renamed to the clone.
    if (Ray.Distance() < d)
        Ray.SetHit(this, Ray.Triangle(), Ray.Material());
    Ray.Pop();
    Ray.Pop();
}

// The result is the model's own ray, which the next pick overwrites, so take what is needed from
// it first.
TRayInfo *TModel3D::RayModelIntersect(int RayX, int RayY)
{
    DS()->GetRayFromPoint(RayX, RayY, FTempRay.get());
    // The other overload may have left the first-hit mode on, which would give some hit instead of
    // the nearest.
    FTempRay->SetFindFirstIntersection(false);
    FTempRay->Start();
    RayIntersect(*FTempRay);
    return FTempRay.get();
}

TRayInfo *TModel3D::RayModelIntersect(const TVector3d &Pos, const TVector3d &Dir, double Distance, bool FindFirst)
{
    FTempRay->SetPosition(Pos);
    FTempRay->SetDirection(Dir);
    FTempRay->SetDistance(Distance);
    FTempRay->SetFindFirstIntersection(FindFirst);
    FTempRay->Start();
    RayIntersect(*FTempRay);
    return FTempRay.get();
}

// --- designer picking ------------------------------------------------------------------------

void TDesigner3D::GetRayFromPoint(double xp, double yp, TVector3d &RayPos, TVector3d &RayDir) const
{
    const TMatrix4 &inv = Camera()->InvWindowTransformMatrix();
    // Aims at the pixel's middle: pixel (10, 20) gives the point (10.5, 20.5).
    xp += 0.5;
    yp += 0.5;
    RayPos = VectorTransformPerspective(TVector3d(xp, yp, -1), inv);
    const TVector3d far = VectorTransformPerspective(TVector3d(xp, yp, 0), inv);
    RayDir = VectorNormalized(far - RayPos);
}

void TDesigner3D::GetRayFromPoint(double xp, double yp, TRayInfo *Ray) const
{
    TVector3d pos, dir;
    GetRayFromPoint(xp, yp, pos, dir);
    Ray->SetPosition(pos);
    Ray->SetDirection(dir);
    Ray->SetDistance((Camera()->PerspAspect() + 1) * FModel->SphereRad());
}

TRayInfo *TDesigner3D::GetHitInfo(int x, int y)
{
    return FModel->RayModelIntersect(x, y);
}

bool TDesigner3D::Get3DPoint(int x, int y, TVector3d &Pos)
{
    const TRayInfo *r = GetHitInfo(x, y);
    if (!r->Intersected())
        return false;
    Pos = r->InterPos();
    return true;
}

// The outputs are written on a miss too, with Obj and Mt nil, so Pos counts only when the result
// is true.
bool TDesigner3D::GetPointInfo(int x, int y, TVector3d &Pos, TObject3D *&Obj, TMaterial *&Mt)
{
    const TRayInfo *r = GetHitInfo(x, y);
    Pos = r->InterPos();
    Obj = r->Object3D();
    Mt = r->Material();
    return r->Intersected();
}

TObject3D *TDesigner3D::Get3DObject(int x, int y)
{
    return GetHitInfo(x, y)->Object3D();
}

bool TDesigner3D::Get3DObjectAndPosition(int x, int y, TObject3D *&Obj, TVector3d &Pos)
{
    TMaterial *mt = nullptr;
    return GetPointInfo(x, y, Pos, Obj, mt);
}

TVector3d TDesigner3D::Get3dPointOnPlane(double x, double y, const TVector3d &Pos) const
{
    TVector3d p, d;
    GetRayFromPoint(x, y, p, d);
    // The plane passes through Pos square to this ray, so the result is the point of the ray's
    // line nearest to Pos. From (0,0,0) along (0,0,1), Pos (3,4,10) gives (0,0,10).
    return p + d * ((Pos - p) * d);
}

TVector3d TDesigner3D::Get3dPointOnPlaneXZ(double x, double y, const TVector3d &Pos) const
{
    TVector3d p, d;
    GetRayFromPoint(x, y, p, d);
    // A ray almost level with the plane would meet it very far away or not at all, so Pos is
    // handed back.
    if (std::abs(d.y) < 0.001)
        return Pos;
    return p + d * ((Pos.y - p.y) / d.y);
}

TVector3d TDesigner3D::Get3dPointOnCustomPlane(double x, double y, const TPlane &Plane, const TVector3d &Pos) const
{
    TVector3d p, d;
    GetRayFromPoint(x, y, p, d);
    const double a = Plane.N * d;
    if (std::abs(a) < 0.001)
        return Pos;
    return p + d * (-(Plane.N * p + Plane.d) / a);
}

TVector3d TDesigner3D::Get3dPointOnNearestPlane(double x, double y, const TVector3d &PlanePos) const
{
    return Get3dPointOnCustomPlane(x, y, MakePlane(ObservedDir(), PlanePos), PlanePos);
}

double TDesigner3D::Get3dPointOnLine(double x, double y, const TVector3d &LineStart, const TVector3d &LineDir) const
{
    const TVector3d V = Camera()->ViewDirection();
    // LineDir must have length 1 for this test. A line running nearly along the view gives no
    // usable plane, and the 0 returned stands for LineStart.
    if (1 - std::abs(V * LineDir) <= 0.001)
        return 0;
    // The two cross products leave the part of V perpendicular to the line, so the plane holds the
    // line and faces the view as squarely as it can. V = (0,0,-1) and LineDir = (1,0,0) give n =
    // (0,0,-1).
    const TVector3d n = LineDir / (V / LineDir);
    const TVector3d P = Get3dPointOnCustomPlane(x, y, MakePlane(n, LineStart), LineStart);
    return LineParameter(P, LineStart, LineDir);
}

TVector3d TDesigner3D::Get3dPointOnLine(double x, double y, const TVector3d &LineStart, const TVector3d &LineDir,
                                        uint8_t) const
{
    return LineStart + LineDir * Get3dPointOnLine(x, y, LineStart, LineDir);
}

bool TDesigner3D::IsPointVisible(const TVector3d &P, bool IgnoreDrawMode)
{
    if (!IgnoreDrawMode) {
        const TModelDrawMode m = FActiveViewport->DrawMode();
        if (m == dmLines || m == dmVisibleAndHideLine)
            return true;
    }
    TCamera3D *cam = Camera();
    TVector3d start, dir;
    double len;
    if (cam->Perspective()) {
        start = cam->ViewPosition();
        dir = VectorNormalized(P - start);
        // Stopping 0.1 short keeps the surface on which P lies from hiding it: a point 50 away is
        // tested over 49.9.
        len = VectorDistance(start, P) - 0.1;
    } else {
        const double R = FModel->SphereRad();
        dir = cam->ViewDirection();
        len = 2 * R;
        // With no eye point to start from, the ray backs off from P against the view. For R = 100
        // it starts 200.1 before P and runs 200, again ending 0.1 short.
        start = P - dir * (2 * R + 0.1);
    }
    return !FModel->RayModelIntersect(start, dir, len, true)->Intersected();
}

TLightSource *TDesigner3D::GetLightAtPos(int x, int y, bool &Target)
{
    if (!FLightList->EnableLighting())
        return nullptr;
    // Where marks overlap, the light later in the list wins. Target is written only when a light
    // is found.
    for (int i = FLightList->Count() - 1; i >= 0; --i) {
        TLightSource *l = FLightList->GetLight(i);
        const TVector3d origin = l->GPosition();
        const T2DPoint m = ModelToScreen(origin);
        if (std::hypot(x - m.x, y - m.y) < 5) {
            Target = false;
            return l;
        }
        if (l->LightStyle() == lsSpot) {
            const T2DPoint t = ModelToScreen(origin + l->Direction());
            if (std::hypot(x - t.x, y - t.y) < 5) {
                Target = true;
                return l;
            }
        }
    }
    return nullptr;
}

namespace {
// The nearest front-facing triangle of the solid bodies under the ray; T
// only shrinks, so the last normal kept is the nearest one's.
void NormalWalk(T3DObjectList *L, const TVector3d &Pos, const TVector3d &Dir, double &T, TVector3d &Normal,
                bool &Found)
{
    for (int i = 0; i < L->Count(); ++i) {
        TObject3D *o = L->GetObjectByIndex(i);
        if (!o->Visible() || o->RayTraced() != 1)
            continue;
        if (o->List()) {
            NormalWalk(static_cast<T3DObjectList *>(o), Pos, Dir, T, Normal, Found);
            continue;
        }
        if (!o->InheritsFrom(TSolidBody::StaticClass()))
            continue;
        const auto *body = static_cast<TSolidBody *>(o);
        // Each body transforms the original ray afresh, so nothing needs restoring between bodies.
        // T is shared between their spaces, which relies on the matrices keeping lengths.
        const TMatrix4 g = body->GlobalMatrix();
        const TMatrix4 inv = MatrixInvert(g);
        const TVector3d p = VectorTransform(Pos, inv);
        const TVector3d d = VectorRotate(Dir, inv);
        const TVector3d v = p - body->GCenter();
        const double b = 2 * (v * d);
        if (b * b - 4 * (v * v - body->SphereRad() * body->SphereRad()) < 0)
            continue;
        for (int k = 0; k < body->TriListsCount(); ++k)
            for (const T3DTriangle &t : *body->GetTriList(k))
                if (t.Normal * d < 0 && RayTriangleIntersect(p, d, t.Vertex1, t.Vertex2, t.Vertex3, T)) {
                    Normal = VectorRotate(t.Normal, g);
                    Found = true;
                }
    }
}
} // namespace

// Works on its own variables rather than the model's shared ray, so an earlier GetHitInfo result
// survives. On a miss Normal is left as it was.
bool TDesigner3D::Get3DNormal(double xp, double yp, TVector3d &Normal)
{
    TVector3d pos, dir;
    GetRayFromPoint(xp, yp, pos, dir);
    double T = (Camera()->PerspAspect() + 1) * FModel->SphereRad();
    bool found = false;
    NormalWalk(FModel, pos, dir, T, Normal, found);
    return found;
}
