#include "kernel3d/C3DConvert.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"

#include "geometry/ContourNesting2d.h"
#include "geometry/Geometry2DElements.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

TVector3d Widen(const TVector3f &P) noexcept
{
    return TVector3d(P.x, P.y, P.z);
}

TVector2f Narrow(const T2DPoint &P) noexcept
{
    return TVector2f{float(P.x), float(P.y)};
}

// The library hands back whatever reference a face group holds: it is taken
// for a material only when it is one of the designer's own.
TMaterial *ProgramMaterial(const std::vector<TMaterial *> &Known, void *Ref) noexcept
{
    const auto it = std::find(Known.begin(), Known.end(), static_cast<TMaterial *>(Ref));
    return it == Known.end() ? nullptr : *it;
}

// Capacity hint for a face group: the library's count is only a claim.
constexpr int32_t MaxReservedTriangles = 1 << 20;

} // namespace

void C3DAddTriangle(void *Data, const TVector3f *P1, const TVector3f *P2, const TVector3f *P3, const TVector3f *N1,
                    const TVector3f *N2, const TVector3f *N3, const T2DPoint &T1, const T2DPoint &T2,
                    const T2DPoint &T3)
{
    T3DTriangle &t = static_cast<TTriangleList *>(Data)->Add();
    t.SetVertices(Widen(*P1), Widen(*P2), Widen(*P3));
    t.Normal1 = Widen(*N1);
    t.Normal2 = Widen(*N2);
    t.Normal3 = Widen(*N3);
    t.Normal = t.Normal1;
    t.TexCoord1 = Narrow(T1);
    t.TexCoord2 = Narrow(T2);
    t.TexCoord3 = Narrow(T3);
}

void C3DSolidToBody(ISolid *Solid, TSolidBody *Body, const TMakeTriListProc &MakeList)
{
    std::vector<TMaterial *> known;
    if (!MakeList && Body->DS() && Body->DS()->MtList())
        known = Body->DS()->MtList()->Materials();
    const uint32_t faces = Solid->FaceCount();
    for (uint32_t i = 0; i < faces; ++i) {
        int32_t triCount = 0;
        void *material = nullptr;
        Solid->GetFaceInfo(i, triCount, material);
        TTriangleList *list = nullptr;
        if (MakeList) {
            list = MakeList(material);
        } else {
            TMaterial *mt = ProgramMaterial(known, material);
            list = Body->NewTriList(mt ? mt : Body->Material());
        }
        if (!list)
            continue;
        list->SetCapacity(list->Count() + std::clamp(triCount, 0, MaxReservedTriangles));
        Solid->GetFace(i, list, C3DAddTriangle);
    }

    // The static edges: the list as the object keeps it, without the
    // silhouette that a solid body's own reader would make.
    T3DEdgeList *edges = Body->TObject3D::GetEdges();
    std::vector<TVector3f> buffer(size_t(C3DEdgeBufferSize), TVector3f{0, 0, 0});
    const uint32_t count = Solid->EdgeCount();
    for (uint32_t j = 0; j < count; ++j) {
        int32_t n = 0;
        TVector3d centerNormal[2] = {};
        double radius = 0;
        const int32_t kind = Solid->GetEdge(int32_t(j), n, buffer.data(), C3DEdgeBufferSize, centerNormal, radius);
        n = std::clamp(n, 0, C3DEdgeBufferSize);
        T3DEdge *e = nullptr;
        switch (kind) {
        case 1:
            edges->AddLine(Widen(buffer[0]), Widen(buffer[1]));
            continue;
        case 2:
        case 3:
            e = kind == 2 ? edges->AddCircle() : edges->AddArc();
            e->SetRadius(radius);
            e->SetCenter(centerNormal[0]);
            e->SetNormal(centerNormal[1]);
            break;
        default:
            e = edges->AddSpline();
            break;
        }
        e->VertList().Reserve(n);
        for (int32_t k = 0; k < n; ++k)
            e->AddVertex(Widen(buffer[size_t(k)]));
    }
}

T3DEdge *C3DCurveToEdge(IC3DCurve *Curve, TSolidBody *Body)
{
    T3DEdgeList *edges = Body->TObject3D::GetEdges();
    const int32_t kind = Curve->CurveType();
    if (kind == 1) {
        TVector3d a{}, b{};
        Curve->GetStartPoint(a);
        Curve->GetEndPoint(b);
        return edges->AddLine(a, b);
    }
    T3DEdge *e = nullptr;
    if (kind == 2 || kind == 3) {
        e = kind == 3 ? edges->AddCircle() : edges->AddArc();
        TVector3d c{}, n{};
        Curve->GetCenter(c);
        Curve->GetNormal(n);
        e->SetRadius(Curve->Radius());
        e->SetCenter(c);
        e->SetNormal(n);
    } else {
        e = edges->AddSpline();
    }
    // The buffer belongs to the call: bodies of two models are converted on
    // two threads at once.
    constexpr int32_t MaxPoints = 1024;
    std::array<TVector3f, MaxPoints> points;
    const int32_t n = std::clamp(Curve->Tessellate(Body->ObjectAccuracy(), points.data(), MaxPoints), 0, MaxPoints);
    e->VertList().Clear();
    e->VertList().Reserve(n);
    for (int32_t k = 0; k < n; ++k)
        e->AddVertex(Widen(points[size_t(k)]));
    return e;
}

void AddElemListToContourBuilder(const T2DElemList &List, IC3DContourBuilder &Builder)
{
    for (const T2DElement *e : List) {
        if (!e)
            continue;
        switch (e->ElType()) {
        case etLine: {
            const T2DLine &l = e->AsLine();
            Builder.AddLine(l.Pos1, l.Pos2, e->Data);
            break;
        }
        case etArc: {
            const T2DArc &a = e->AsArc();
            Builder.AddArc(a.Center, a.Pos1, a.Pos2, a.ArcDir, e->Data);
            break;
        }
        case etCircle: {
            const T2DCircle &c = e->AsCircle();
            Builder.AddCircle(c.Center, c.CirRadius, c.Dir, e->Data);
            break;
        }
        default:
            break;
        }
    }
}

void AddNestedContourToBuilder(const TNestedContour &Tree, IC3DContourBuilder &Builder)
{
    for (int i = 0; i < Tree.ChildCount(); ++i) {
        const TNestedContour *outer = Tree.Children(i);
        Builder.BeginContour(true);
        AddElemListToContourBuilder(*outer, Builder);
        Builder.EndContour();
        for (int k = 0; k < outer->ChildCount(); ++k) {
            Builder.BeginContour(false);
            AddElemListToContourBuilder(*outer->Children(k), Builder);
            Builder.EndContour();
        }
    }
}
