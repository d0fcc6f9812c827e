#include "kernel3d/ContourExtrusion.h"

#include "core/XBSFormat.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/Geometry2DIO.h"
#include "geometry/Geometry3DQueries.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/CSG_Operations.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Model3D.h"
#include "platform/NativeXml.h"

#include <array>
#include <cmath>

TV_3D_CLASS_IMPL(TSolidBuilder, TSolidBody);
TV_3D_CLASS_IMPL(TCustomExtrusionBody, TSolidBuilder);
TV_3D_CLASS_IMPL(TExtrusionBody, TCustomExtrusionBody);

namespace {

// The thickness of a stored body without the key; the XML form leaves the
// key out only for this value, so that every other one, 0 included, reads
// back as written.
constexpr double StoredDefaultThickness = 16;

TVector3d At(const T2DPoint &P, double Z) noexcept
{
    return TVector3d(P.x, P.y, Z);
}

// One segment pair of a curved wall from (P', m') to (P, m); S is the
// texture length of the segment.
void AddCurvedSegment(TTriangleList &L, const T2DPoint &P0, const TVector3d &M0, const T2DPoint &P1,
                      const TVector3d &M1, double U, double S, double HighZ, double LowZ, bool FirstEnd, bool LastEnd)
{
    const TVector3d face = (M0 + M1).NormalizeVec();
    T3DTriangle &a = L.Add();
    a.SetVertices(At(P0, LowZ), At(P1, HighZ), At(P0, HighZ));
    a.Normal = face;
    a.Normal1 = M0, a.Normal2 = M1, a.Normal3 = M0;
    a.TexCoord1 = {float(U), float(LowZ)}, a.TexCoord2 = {float(U + S), float(HighZ)}, a.TexCoord3 = {float(U), float(HighZ)};
    a.Edge23 = true;
    a.Edge31 = FirstEnd;
    T3DTriangle &b = L.Add();
    b.SetVertices(At(P0, LowZ), At(P1, LowZ), At(P1, HighZ));
    b.Normal = face;
    b.Normal1 = M0, b.Normal2 = M1, b.Normal3 = M1;
    b.TexCoord1 = {float(U), float(LowZ)}, b.TexCoord2 = {float(U + S), float(LowZ)}, b.TexCoord3 = {float(U + S), float(HighZ)};
    b.Edge12 = true;
    b.Edge23 = LastEnd;
}

// The strip of a curved wall: n segments through the points and normals
// Sample(i) gives for i = 0 .. n, both rims of the edge list (at LowIndex
// and HighIndex) following it; EndEdges marks the strip's two ends.
template <class F>
void CurvedStrip(TTriangleList &L, T3DEdgeList &Edges, int LowIndex, int HighIndex, int N, const F &Sample,
                 TVectorList &Vertices, double &TexCoord, double S, double HighZ, double LowZ, bool EndEdges)
{
    L.SetCapacity(L.Count() + 2 * N + 2);
    Edges.Edges(LowIndex).VertList().Reserve(N + 1);
    Edges.Edges(HighIndex).VertList().Reserve(N + 1);
    T2DPoint prev{};
    TVector3d prevM{};
    for (int i = 0; i <= N; ++i) {
        T2DPoint p{};
        TVector3d m{};
        Sample(i, p, m);
        Edges.Edges(LowIndex).AddVertex(At(p, LowZ));
        Edges.Edges(HighIndex).AddVertex(At(p, HighZ));
        if (i < N)
            Vertices.Add(At(p, LowZ));
        if (i > 0) {
            AddCurvedSegment(L, prev, prevM, p, m, TexCoord, S, HighZ, LowZ, EndEdges && i == 1, EndEdges && i == N);
            TexCoord += S;
        }
        prev = p;
        prevM = m;
    }
}

} // namespace

// --- side strips ------------------------------------------------------------------------

void TExtrusionSide::Build(const T2DElement &Elem, double &TexCoord, TVectorList &Vertices, double HighZ, double LowZ)
{
    TObject3D *body = Owner();
    T3DEdgeList *edges = body->Edges();
    const double accuracy = body->ObjectAccuracy();
    switch (Elem.ElType()) {
    case etLine: {
        const auto &ln = static_cast<const T2DLine &>(Elem);
        const T2DPoint p1 = ln.Pos1, p2 = ln.Pos2;
        const double l = Distance2D(p1, p2);
        if (l < GeomAccuracy)
            return;
        const TVector3d n((p2.y - p1.y) / l, (p1.x - p2.x) / l, 0);
        const double u = TexCoord;
        T3DTriangle &a = Add();
        a.SetVertices(At(p1, LowZ), At(p2, HighZ), At(p1, HighZ));
        a.ApplyNormal(n);
        a.TexCoord1 = {float(u), float(LowZ)}, a.TexCoord2 = {float(u + l), float(HighZ)}, a.TexCoord3 = {float(u), float(HighZ)};
        a.Edge23 = a.Edge31 = true;
        T3DTriangle &b = Add();
        b.SetVertices(At(p1, LowZ), At(p2, LowZ), At(p2, HighZ));
        b.ApplyNormal(n);
        b.TexCoord1 = {float(u), float(LowZ)}, b.TexCoord2 = {float(u + l), float(LowZ)}, b.TexCoord3 = {float(u + l), float(HighZ)};
        b.Edge12 = b.Edge23 = true;
        Vertices.Add(At(p1, LowZ));
        TexCoord += l;
        edges->AddLine(At(p1, LowZ), At(p1, HighZ));
        edges->AddLine(At(p2, LowZ), At(p2, HighZ));
        edges->AddLine(At(p1, LowZ), At(p2, LowZ));
        edges->AddLine(At(p1, HighZ), At(p2, HighZ));
        break;
    }
    case etArc:
    case etCircle: {
        T2DPoint c{};
        double r = 0, step = 0, start = 0;
        int n = 0;
        bool outward = true;   // the radial direction faces out of the material
        const bool arc = Elem.ElType() == etArc;
        if (arc) {
            const auto &a = static_cast<const T2DArc &>(Elem);
            c = a.Center;
            r = a.ArcRadius();
            const double sweep = a.ArcAngle();
            n = ArcSegmentCount(5, 100, accuracy, r, sweep);
            step = a.ArcDir ? sweep / n : -sweep / n;
            start = a.Pos1Angle();
            outward = a.ArcDir;
        } else {
            const auto &ci = static_cast<const T2DCircle &>(Elem);
            c = ci.Center;
            r = ci.CirRadius;
            n = ArcSegmentCount(3, 100, accuracy, r, 2 * M_PI);
            step = ci.Dir ? -2 * M_PI / n : 2 * M_PI / n;
            outward = !ci.Dir;
        }
        T3DEdge *low = arc ? edges->AddArc() : edges->AddCircle();
        low->SetCenter(At(c, LowZ));
        low->SetRadius(r);
        low->SetNormal(arc ? TVector3d(0, 0, outward ? -1 : 1) : ZAxis);
        T3DEdge high = *low;
        high.SetCenter(At(c, HighZ));
        const int lowIndex = edges->Count() - 1;
        const int highIndex = edges->IndexOf(edges->Add(std::move(high)));
        CurvedStrip(*this, *edges, lowIndex, highIndex, n, [&](int i, T2DPoint &p, TVector3d &m) {
            const double t = start + i * step;
            p = T2DPoint{c.x + r * std::cos(t), c.y + r * std::sin(t)};
            m = TVector3d(std::cos(t), std::sin(t), 0);
            if (!outward)
                m = -m;
        }, Vertices, TexCoord, std::abs(r * step), HighZ, LowZ, arc);
        if (arc) {
            const auto &a = static_cast<const T2DArc &>(Elem);
            edges->AddLine(At(a.Pos1, LowZ), At(a.Pos1, HighZ));
        }
        break;
    }
    case etEllipse: {
        const auto &e = static_cast<const T2DEllipse &>(Elem);
        const double a = e.MajorRadius, b = e.MinorRadius;
        const int n = ArcSegmentCount(3, 100, accuracy, a, 2 * M_PI);
        // The ellipse's direction flag does not tell its orientation in an
        // ordered contour list: its level does (outlines counter-clockwise,
        // holes clockwise).
        const auto *oc = dynamic_cast<const TOrderedContour *>(e.Owner());
        const bool clockwise = oc ? (oc->Level() & 1) != 0 : e.Dir;
        const double step = clockwise ? -2 * M_PI / n : 2 * M_PI / n;
        const double ca = std::cos(e.MajorAxisAngle), sa = std::sin(e.MajorAxisAngle);
        const auto rot = [&](double x, double y) { return T2DPoint{x * ca - y * sa, x * sa + y * ca}; };
        edges->AddSpline();
        const int lowIndex = edges->Count() - 1;
        const int highIndex = edges->IndexOf(edges->AddSpline());
        CurvedStrip(*this, *edges, lowIndex, highIndex, n, [&](int i, T2DPoint &p, TVector3d &m) {
            const double t = i * step;
            const T2DPoint q = rot(a * std::cos(t), b * std::sin(t));
            p = T2DPoint{e.Center.x + q.x, e.Center.y + q.y};
            // The wall's true normal, out of the material: outward for an
            // outline, towards the centre for a hole.
            const T2DPoint g = rot(b * std::cos(t), a * std::sin(t));
            m = TVector3d(g.x, g.y, 0);
            m.Normalize();
            if (clockwise)
                m = -m;
        }, Vertices, TexCoord, std::abs((a + b) / 2 * step), HighZ, LowZ, false);
        edges->AddPoint(At(e.Center, LowZ));
        edges->AddPoint(At(e.Center, HighZ));
        break;
    }
    default:
        break;
    }
}

void TExtrusionSide::GetTextureExtent(double &X0, double &Y0, double &Width, double &Height) const
{
    const auto *body = dynamic_cast<const TCustomExtrusionBody *>(Owner());
    if (!body)
        return TTriangleList::GetTextureExtent(X0, Y0, Width, Height);
    X0 = Y0 = 0;
    Width = body->Contour().ObjLength() / 2;
    Height = body->Thickness();
}

void TExtrusionFace::GetTextureExtent(double &X0, double &Y0, double &Width, double &Height) const
{
    const auto *body = dynamic_cast<const TCustomExtrusionBody *>(Owner());
    if (!body || !body->Contour().Count())
        return TTriangleList::GetTextureExtent(X0, Y0, Width, Height);
    T2DPoint mn{}, mx{};
    body->Contour().Gabarits(mn, mx);
    X0 = Y0 = 0;
    Width = mx.x - mn.x;
    Height = mx.y - mn.y;
}

void AddTopCap(TTriangleList &Top, const TTriangleList &Bottom, double Z)
{
    Top.SetCapacity(Top.Count() + Bottom.Count());
    for (const T3DTriangle &t : Bottom) {
        T3DTriangle &n = Top.Add();
        n.Assign(t);
        n.SwapVertices();
        n.Vertex1.z = n.Vertex2.z = n.Vertex3.z = Z;
        n.ApplyNormal(ZAxis);
    }
}

// --- bodies --------------------------------------------------------------------------------

TCustomExtrusionBody::TCustomExtrusionBody() : FContour(std::make_unique<T2DElemList>()) {}

TCustomExtrusionBody::~TCustomExtrusionBody() = default;

void TCustomExtrusionBody::Build()
{
    BeginUpdate();
    try {
        ClearTriLists();
        TContoursList ordered;
        ordered.AddAndOrder(*FContour);
        const double highZ = std::max(FThickness, 0.0), lowZ = std::min(FThickness, 0.0);
        FHasArcsOrCircles = false;
        std::vector<std::unique_ptr<TVectorList>> caps;
        for (int i = 0; i < ordered.Count(); ++i) {
            const TOrderedContour *c = ordered.GetContour(i);
            auto &cap = caps.emplace_back(std::make_unique<TVectorList>());
            double u = 0;
            for (int k = 0; k < c->Count(); ++k) {
                const T2DElement *e = c->Objects(k);
                if (!e)
                    continue;
                auto *side = new TExtrusionSide(this, Material());
                if (e->ElType() == etArc || e->ElType() == etCircle)
                    FHasArcsOrCircles = true;
                side->Build(*e, u, *cap, highZ, lowZ);
            }
        }
        std::vector<const TVectorList *> outlines;
        for (const auto &c : caps)
            outlines.push_back(c.get());
        auto *bottom = new TExtrusionFace(this, Material());
        bottom->Triangulate(outlines, NegZAxis);
        AddTopCap(*new TExtrusionFace(this, Material()), *bottom, highZ);
        SizeChanged();
        TextureCoordsChanged();
    } catch (...) {
        EndUpdate();
        throw;
    }
    EndUpdate();
    if (Model())
        Model()->ProgressiveUpdate();
}

TExtrusionBody::TExtrusionBody() : FClipPlanes(std::make_unique<TPlaneList>()) {}

TExtrusionBody::~TExtrusionBody() = default;

void TExtrusionBody::CalcZLimits(double &ZMin, double &ZMax) const
{
    ZMin = GeomInfinity;
    ZMax = -GeomInfinity;
    for (int i = 0; i < TriListsCount(); ++i)
        for (const T3DTriangle &t : *GetTriList(i))
            for (const TVector3d *v : {&t.Vertex1, &t.Vertex2, &t.Vertex3}) {
                ZMin = std::min(ZMin, v->z);
                ZMax = std::max(ZMax, v->z);
            }
    if (ZMin > ZMax)
        ZMin = ZMax = 0;
}

double TExtrusionBody::CalcRealHeight() const
{
    double zmin = 0, zmax = 0;
    CalcZLimits(zmin, zmax);
    return zmax - zmin;
}

void TExtrusionBody::TransformClipPlanes(double Dz)
{
    for (int i = 0; i < FClipPlanes->Count(); ++i) {
        TPlane &p = (*FClipPlanes)[i];
        if ((p.N.z < 0) != (FThickness < 0))
            p.d -= p.N.z * Dz;
    }
}

void TExtrusionBody::Build()
{
    TCustomExtrusionBody::Build();
    if (!FClipPlanes->Count())
        return;
    for (int i = 0; i < TriListsCount(); ++i)
        GetTriList(i)->SetAdvBoundary(true);
    FHasArcsOrCircles = false;
    auto clip = TObject3D::CreateTemp<TSolidBody>(DS());
    clip->SetMaterial(Material());
    TCSGOperator op;
    op.Operand1().SetTransformToGCS(false);
    op.Operand2().SetTransformToGCS(false);
    op.SetProcessEdges(true);
    op.SetCSGFunction(csgfSubstraction);
    T2DPoint mn{}, mx{};
    FContour->Gabarits(mn, mx);
    const T2DPoint corners[4] = {{mn.x, mn.y}, {mx.x, mn.y}, {mx.x, mx.y}, {mn.x, mx.y}};
    for (int i = 0; i < FClipPlanes->Count(); ++i) {
        const TPlane pl = (*FClipPlanes)[i];
        clip->ClearTriLists();
        if (std::abs(pl.N.z) < GeomAccuracy)
            continue;
        // The box from the plane to beyond the body on the removed side.
        TVector3d top[4], bottom[4];
        double zlo = GeomInfinity, zhi = -GeomInfinity;
        for (int k = 0; k < 4; ++k) {
            const double z = -(pl.N.x * corners[k].x + pl.N.y * corners[k].y + pl.d) / pl.N.z;
            top[k] = TVector3d(corners[k].x, corners[k].y, z);
            zlo = std::min(zlo, z);
            zhi = std::max(zhi, z);
        }
        const double zfar = pl.N.z > 0 ? std::min({FThickness, 0.0, zlo}) : std::max({FThickness, 0.0, zhi});
        for (int k = 0; k < 4; ++k)
            bottom[k] = TVector3d(corners[k].x, corners[k].y, zfar);
        TTriangleList *l = clip->NewTriList(nullptr);
        // Faces seen from outside the box: the removed side lies against the
        // plane's normal.
        const bool below = pl.N.z > 0;
        const auto quad = [&](const TVector3d &A, const TVector3d &B, const TVector3d &C, const TVector3d &D) {
            for (const auto &tri : {std::array<TVector3d, 3>{A, B, C}, std::array<TVector3d, 3>{A, C, D}}) {
                if (IsEqualVectors(tri[0], tri[1]) || IsEqualVectors(tri[1], tri[2]) || IsEqualVectors(tri[2], tri[0]))
                    continue;
                T3DTriangle &t = l->Add();
                if (below)
                    t.SetVertices(tri[0], tri[1], tri[2]);
                else
                    t.SetVertices(tri[0], tri[2], tri[1]);
                t.CalcAllNormals();
                t.TexCoord1 = {float(t.Vertex1.x), float(t.Vertex1.y)};
                t.TexCoord2 = {float(t.Vertex2.x), float(t.Vertex2.y)};
                t.TexCoord3 = {float(t.Vertex3.x), float(t.Vertex3.y)};
            }
        };
        // Counter-clockwise corners seen from +z: the plane face faces up when
        // the box lies below it.
        quad(top[0], top[1], top[2], top[3]);
        quad(bottom[3], bottom[2], bottom[1], bottom[0]);
        for (int k = 0; k < 4; ++k) {
            const int j = (k + 1) % 4;
            quad(bottom[k], bottom[j], top[j], top[k]);
        }
        op.Operand1().Clear();
        op.Operand2().Clear();
        op.Operand1().AddObject(this);
        op.Operand2().AddObject(clip.get());
        op.Apply();
        AssignTriangles(clip.get(), false);
    }
}

void TExtrusionBody::SaveToXml(TXmlNode Node) const
{
    TSolidBody::SaveToXml(Node);
    Node.WriteFloat("Thickness", FThickness, StoredDefaultThickness);
    SaveElemListToXml(Node.NodeNew("Contour"), *FContour);
    FClipPlanes->SaveToXml(Node.NodeNew("ClipPlanes"));
}

void TExtrusionBody::LoadFromXml(TXmlNode Node)
{
    TSolidBody::LoadFromXml(Node);
    FThickness = Node.ReadFloat("Thickness", StoredDefaultThickness);
    LoadElemListFromXml(Node.FindNode("Contour"), *FContour, true);
    FClipPlanes->LoadFromXml(Node.FindNode("ClipPlanes"));
}

void TExtrusionBody::SaveToXBS(TXBSNode *Node) const
{
    TSolidBody::SaveToXBS(Node);
    Node->WriteFloat("Thickness", FThickness);
    SaveElemListToXBS(Node->NodeNew("Contour"), *FContour);
    FClipPlanes->SaveToXBS(Node->NodeNew("ClipPlanes"));
}

void TExtrusionBody::LoadFromXBS(const TXBSNode *Node)
{
    TSolidBody::LoadFromXBS(Node);
    FThickness = Node->ReadFloat("Thickness", StoredDefaultThickness);
    LoadElemListFromXBS(Node->FindNode("Contour"), *FContour, true);
    FClipPlanes->LoadFromXBS(Node->FindNode("ClipPlanes"));
}
