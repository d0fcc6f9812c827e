#include "kernel3d/C3DConvert.h"

#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"

#include "geometry/ContourContainment2d.h"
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

namespace {

// One contour in the turning its role asks for (outlines counter-clockwise,
// holes clockwise); a turned copy keeps the elements' Data.
void AddContourToBuilder(const T2DElemList &Contour, bool Outer, IC3DContourBuilder &Builder)
{
    Builder.BeginContour(Outer);
    if (NestingDetail::RunsClockwise(Contour) == Outer) {
        T2DElemList turned;
        for (const T2DElement *e : Contour)
            if (e)
                turned.AddCopy(*e);
        turned.InvertDirection();
        AddElemListToContourBuilder(turned, Builder);
    } else {
        AddElemListToContourBuilder(Contour, Builder);
    }
    Builder.EndContour();
}

} // namespace

void AddNestedContourToBuilder(const TNestedContour &Tree, IC3DContourBuilder &Builder)
{
    // The tree's depth does not tell a contour's role: a two-level tree puts
    // an island lying in a hole under the outline as one more hole, or under
    // the hole out of reach. Within each top contour's subtree the role comes
    // from how many of the others hold the contour: even counts are
    // outlines, odd ones holes of the innermost outline holding them.
    std::vector<const TNestedContour *> pending;
    std::vector<const T2DElemList *> sub;
    std::vector<int> level, holder;
    std::vector<char> inside;
    for (int t = 0; t < Tree.ChildCount(); ++t) {
        sub.clear();
        pending.assign(1, Tree.Children(t));
        while (!pending.empty()) {
            const TNestedContour *c = pending.back();
            pending.pop_back();
            sub.push_back(c);
            for (int k = c->ChildCount(); k-- > 0;)
                pending.push_back(c->Children(k));
        }
        const size_t n = sub.size();
        NestingDetail::ContainmentOf(sub, inside, level);
        // The holders of a contour nest in each other: the innermost is the
        // one held by the most.
        holder.assign(n, -1);
        for (size_t i = 0; i < n; ++i)
            for (size_t j = 0; j < n; ++j)
                if (inside[i * n + j] && (holder[i] < 0 || level[j] > level[size_t(holder[i])]))
                    holder[i] = int(j);
        for (size_t i = 0; i < n; ++i) {
            if (level[i] % 2)
                continue;
            AddContourToBuilder(*sub[i], true, Builder);
            for (size_t k = 0; k < n; ++k)
                if (level[k] % 2 && holder[k] == int(i))
                    AddContourToBuilder(*sub[k], false, Builder);
        }
    }
}
