// Bent panels: a panel is built flat and its mesh wrapped onto the bend line,
// a chain of lines and arcs in the panel's (x, z) plane. Flat x runs along
// the line, measured from the raw contour's left edge; flat z becomes the
// offset to the left of the line's travel. Unrolling inverts it.
#include "furniture/FurnPanel.h"

#include "core/XBSFormat.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/Geometry2DIO.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Triangles3D.h"
#include "platform/NativeXml.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace {

// The bend line with its running lengths, made once per mesh.
class TBender
{
public:
    TBender(const T2DElemList &Line, double Origin) : FOrigin(Origin)
    {
        FPieces.reserve(size_t(Line.Count()));
        for (const T2DElement *e : Line) {
            if (!e)
                continue;
            const double l = e->ObjLength();
            FPieces.push_back({e, FTotal, l});
            FTotal += l;
        }
    }

    bool Empty() const noexcept { return FPieces.empty(); }

    void Apply(TVector3d &P, TVector3d &N, bool CalcNormal) const
    {
        if (FPieces.empty())
            return;
        const double x = P.x - FOrigin;
        // The first piece that reaches past x, when x is not before it (the
        // pieces follow each other, so no later one could hold x either).
        const auto it = std::partition_point(FPieces.begin(), FPieces.end(), [x](const TPiece &p) {
            return !(x < p.Start + p.Length + GeomAccuracy);
        });
        const TPiece *piece = it != FPieces.end() && it->Start - 1e-10 < x ? &*it : nullptr;
        // Beyond either end the point runs on along the end element.
        if (!piece)
            piece = x < 0 ? &FPieces.front() : &FPieces.back();
        const double d = x - piece->Start;
        double s = 0, c = 1;
        T2DPoint q;
        if (piece->Elem->IsLine()) {
            const T2DLine &l = piece->Elem->AsLine();
            if (!(piece->Length > 0))
                return;
            const double theta = l.LineAngle();
            q = AddScaled2D(l.Pos1, l.LineDir(), d / piece->Length);
            q = Add2D(q, PolarVector2D(P.z, theta + HalfPi));
            s = std::sin(theta);
            c = std::cos(theta);
        } else if (piece->Elem->IsArc()) {
            const T2DArc &a = piece->Elem->AsArc();
            const double r0 = a.ArcRadius();
            if (!(r0 > 0))
                return;
            const double phi = d / r0;
            const double beta = a.ArcDir ? a.Pos1Angle() + phi : a.Pos1Angle() - phi;
            const double r = a.ArcDir ? r0 - P.z : r0 + P.z;
            q = PolarPoint2D(a.Center, r, beta);
            s = std::sin(beta + HalfPi);
            c = std::cos(beta + HalfPi);
            if (!a.ArcDir) {
                s = -s;
                c = -c;
            }
        } else {
            return;
        }
        P.x = q.x;
        P.z = q.y;
        if (CalcNormal) {
            const double nx = c * N.x - s * N.z;
            const double nz = c * N.z + s * N.x;
            N.x = nx;
            N.z = nz;
        }
    }

    void Apply(TVector3d &P) const
    {
        TVector3d n{};
        Apply(P, n, false);
    }

private:
    struct TPiece
    {
        const T2DElement *Elem;
        double Start;
        double Length;
    };
    std::vector<TPiece> FPieces;
    double FOrigin;
    double FTotal = 0;
};

// How many halvings bring an x extent down to Max (0 when it is within it).
int Halvings(double Extent, double Max) noexcept
{
    int n = 0;
    // A non-finite extent is never split: it would never get shorter.
    while (std::isfinite(Extent) && Extent > Max && n < 20) {
        Extent /= 2;
        ++n;
    }
    return n;
}

// The x range of the finite vertices of Mesh's triangles and edges.
double MeshWidthX(TTriMesh &Mesh)
{
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    const auto add = [&](const TVector3d &V) {
        if (std::isfinite(V.x)) {
            lo = std::min(lo, V.x);
            hi = std::max(hi, V.x);
        }
    };
    for (int i = 0; i < Mesh.TriListsCount(); ++i)
        for (const T3DTriangle &t : *Mesh.GetTriList(i)) {
            add(t.Vertex1);
            add(t.Vertex2);
            add(t.Vertex3);
        }
    for (const T3DEdge &e : *Mesh.Edges())
        for (const TVector3d &v : e.VertList())
            add(v);
    return hi > lo ? hi - lo : 0;
}

// Splits the triangles of List until none spans more than Max in x. The
// split runs through the middle of the side of largest x extent (ties: 1-2,
// then 3-1) and the opposite corner; that line is no feature edge.
void SubdivideInX(TTriangleList &List, double Max)
{
    for (int i = 0; i < List.Count();) {
        const T3DTriangle t = List[i];
        const double d12 = std::abs(t.Vertex1.x - t.Vertex2.x);
        const double d23 = std::abs(t.Vertex2.x - t.Vertex3.x);
        const double d31 = std::abs(t.Vertex3.x - t.Vertex1.x);
        const double worst = std::max({d12, d23, d31});
        if (!(worst > Max) || !std::isfinite(worst)) {
            ++i;
            continue;
        }
        T3DTriangle keep = t, other = t;
        TVector3d m{}, n{};
        TVector2f tc{};
        if (d12 >= d23 && d12 >= d31) {
            m = (t.Vertex1 + t.Vertex2) * 0.5;
            t.InterpolateNormalAndTexture(m, n, tc);
            keep.Vertex2 = m, keep.Normal2 = n, keep.TexCoord2 = tc, keep.Edge23 = false;
            other.Vertex1 = m, other.Normal1 = n, other.TexCoord1 = tc, other.Edge31 = false;
        } else if (d31 >= d23) {
            m = (t.Vertex3 + t.Vertex1) * 0.5;
            t.InterpolateNormalAndTexture(m, n, tc);
            keep.Vertex3 = m, keep.Normal3 = n, keep.TexCoord3 = tc, keep.Edge23 = false;
            other.Vertex1 = m, other.Normal1 = n, other.TexCoord1 = tc, other.Edge12 = false;
        } else {
            m = (t.Vertex2 + t.Vertex3) * 0.5;
            t.InterpolateNormalAndTexture(m, n, tc);
            keep.Vertex3 = m, keep.Normal3 = n, keep.TexCoord3 = tc, keep.Edge31 = false;
            other.Vertex2 = m, other.Normal2 = n, other.TexCoord2 = tc, other.Edge12 = false;
        }
        List[i].Assign(keep);
        List.Add().Assign(other);
    }
}

// The length of Elem from its start to its point C.
double LengthTo(const T2DElement &Elem, const T2DPoint &C)
{
    if (Elem.IsLine())
        return Distance2D(Elem.AsLine().Pos1, C);
    if (Elem.IsArc()) {
        const T2DArc &a = Elem.AsArc();
        double phi = Angle2D(a.Center, C) - a.Pos1Angle();
        if (!a.ArcDir)
            phi = -phi;
        phi = std::fmod(phi, 2 * std::numbers::pi);
        if (phi < 0)
            phi += 2 * std::numbers::pi;
        // The start itself may come out a whole turn round.
        if (phi > a.ArcAngle() + GeomAccuracy / std::max(a.ArcRadius(), GeomAccuracy))
            phi = 0;
        return a.ArcRadius() * phi;
    }
    return 0;
}

// The unit travel direction of Elem at its point C.
bool TangentAt(const T2DElement &Elem, const T2DPoint &C, T2DPoint &T)
{
    if (Elem.IsLine()) {
        T = Elem.AsLine().LineDir();
    } else if (Elem.IsArc()) {
        const T2DArc &a = Elem.AsArc();
        const T2DPoint r = Sub2D(C, a.Center);
        T = a.ArcDir ? r.PerpCCW() : r.PerpCW();
    } else {
        return false;
    }
    const double l = T.Length();
    if (!(l > GeomTinyEps))
        return false;
    T = T / l;
    return true;
}

// The flat x (from Elem's start) and z of P, a point beyond Elem's end
// (AtEnd) or before its start, where the bending carries on along Elem; false
// when P lies beside Elem, not beyond it.
bool UnrollBeyondEnd(const T2DElement &Elem, const T2DPoint &P, bool AtEnd, double &X, double &Z)
{
    if (Elem.IsLine()) {
        const T2DLine &l = Elem.AsLine();
        const double len = l.ObjLength();
        if (!(len > GeomTinyEps))
            return false;
        const T2DPoint t = l.LineDir() / len;
        const double along = Dot2D(Sub2D(P, l.Pos1), t);
        if (AtEnd ? along <= len + GeomAccuracy : along >= -GeomAccuracy)
            return false;
        X = along;
        Z = Cross2D(t, Sub2D(P, l.Pos1));
        return true;
    }
    if (Elem.IsArc()) {
        const T2DArc &a = Elem.AsArc();
        const double r = a.ArcRadius();
        if (!(r > GeomTinyEps))
            return false;
        constexpr double Turn = 2 * std::numbers::pi;
        double phi = Angle2D(a.Center, P) - a.Pos1Angle();
        if (!a.ArcDir)
            phi = -phi;
        // After the end: forwards from the start; before it: backwards.
        phi = std::fmod(phi, Turn);
        if (AtEnd && phi < 0)
            phi += Turn;
        if (!AtEnd && phi > 0)
            phi -= Turn;
        const double eps = GeomAccuracy / r;
        if (AtEnd ? phi <= a.ArcAngle() + eps : phi >= -eps)
            return false;
        const double dist = Distance2D(P, a.Center);
        X = r * phi;
        Z = a.ArcDir ? r - dist : dist - r;
        return true;
    }
    return false;
}

// The points to snap to that an edge loses when it becomes a polyline.
void AddCharacteristicPoints(const T3DEdge &Edge, std::vector<TVector3d> &Points)
{
    switch (Edge.EdgeType()) {
    case T3DEdge::e3tLine:
        Points.push_back((Edge.First() + Edge.Last()) * 0.5);
        break;
    case T3DEdge::e3tArc:
        Points.push_back(Edge.Center());
        Points.push_back(Edge.ArcCenter());
        break;
    case T3DEdge::e3tCircle:
        Points.push_back(Edge.Center());
        break;
    default:
        break;
    }
}

} // namespace

double TFurnPanel::RawContourMinX() const
{
    if (FContour->Count() == 0)
        return 0;
    T2DPoint mn, mx;
    FContour->Gabarits(mn, mx);
    return mn.x;
}

void TFurnPanel::BentVNTransform(TVector3d &P, TVector3d &N, bool CalcNormal) const
{
    if (!FBentContour)
        return;
    TBender(*FBentContour, RawContourMinX()).Apply(P, N, CalcNormal);
}

void TFurnPanel::BendMesh()
{
    if (!FBentContour) {
        FBent = false;
        return;
    }
    const TBender bender(*FBentContour, RawContourMinX());
    // Strips narrow enough that their bent chords stay within the accuracy.
    const double width = ContourWidth();
    double maxX = std::min(width / 10, std::sqrt(ObjectAccuracy() * 10000));
    // As many strips again for what bands and profiles add beside the
    // contour, and never more than 1024: a damaged coordinate or band
    // thickness makes the strips wider, not more.
    if (maxX > GeomAccuracy)
        maxX = std::max(maxX, MeshWidthX(*this) / std::min(1024.0, 2 * width / maxX + 64));

    for (int i = 0; i < TriListsCount(); ++i) {
        TTriangleList &list = *GetTriList(i);
        if (maxX > GeomAccuracy)
            SubdivideInX(list, maxX);
        for (T3DTriangle &t : list) {
            bender.Apply(t.Vertex1, t.Normal1, true);
            bender.Apply(t.Vertex2, t.Normal2, true);
            bender.Apply(t.Vertex3, t.Normal3, true);
            t.CalcNormal();
        }
        list.Changed();
    }

    T3DEdgeList &edges = *Edges();
    const int count = edges.Count();
    std::vector<TVector3d> snaps;
    for (int i = 0; i < count; ++i) {
        T3DEdge &e = edges[i];
        T3DEdgeVertices fine;
        bool split = false;
        for (int k = 0; k < e.Count(); ++k) {
            const TVector3d b = e.Vertices(k);
            if (k > 0) {
                const TVector3d a = e.Vertices(k - 1);
                const int h = maxX > GeomAccuracy ? Halvings(std::abs(b.x - a.x), maxX) : 0;
                const int pieces = 1 << h;
                for (int j = 1; j < pieces; ++j)
                    fine.Add(a + (b - a) * (double(j) / pieces));
                split = split || pieces > 1;
            }
            fine.Add(b);
        }
        if (split) {
            // Its own kind no longer describes the bent edge; its points to
            // snap to are kept as point edges.
            if (e.EdgeType() == T3DEdge::e3tLine || e.EdgeType() == T3DEdge::e3tArc ||
                e.EdgeType() == T3DEdge::e3tCircle) {
                AddCharacteristicPoints(e, snaps);
                e.SetEdgeType(T3DEdge::e3tSpline);
            }
            e.VertList() = std::move(fine);
        }
        for (TVector3d &v : e.VertList())
            bender.Apply(v);
        edges.TransformToArc(i);
    }
    for (TVector3d &p : snaps) {
        bender.Apply(p);
        edges.AddPoint(p);
    }
    // The bend axes.
    for (const T2DElement *e : *FBentContour)
        if (e && e->IsArc())
            edges.AddPoint(e->AsArc().Center.x, 0, e->AsArc().Center.y);
}

void TFurnPanel::KernelBendLine(T2DElemList &Line) const
{
    Line.Clear();
    if (!FBentContour)
        return;
    Line.AddList(*FBentContour, true);
    if (Line.Count() == 0 || FContour->Count() == 0)
        return;
    T2DPoint rawMin, rawMax;
    FContour->Gabarits(rawMin, rawMax);
    T2DPoint p, t;
    const double before = rawMin.x - FContourSizeMin.x;
    const T2DElement &first = *Line.First();
    if (before > GeomAccuracy && first.PointOn(0, p) && TangentAt(first, p, t))
    {
        auto lead = std::make_unique<T2DLine>(AddScaled2D(p, t, -before), p);
        Line.Insert(0, lead.get());
        lead.release();
    }
    const double after = FContourSizeMax.x - rawMax.x;
    const T2DElement &last = *Line.Last();
    if (after > GeomAccuracy && last.PointOn(1, p) && TangentAt(last, p, t))
        Line.AddLine(p, AddScaled2D(p, t, after));
}

TVector3d TFurnPanel::V3DGlobalToObject(const TVector3d &V) const
{
    TVector3d r = GlobalToObject(V);
    if (!FBent || !FBentContour || FBentContour->Count() == 0)
        return r;
    const T2DPoint p{r.x, r.z};
    const T2DPoint c = FBentContour->ClosestPoint(p);
    // Measured from where the bending measures, so that unrolling undoes it.
    double x = RawContourMinX();
    const T2DElement *first = nullptr, *last = nullptr;
    for (const T2DElement *e : *FBentContour)
        if (e) {
            first = first ? first : e;
            last = e;
        }
    for (const T2DElement *e : *FBentContour) {
        if (!e)
            continue;
        if (e->DistanceToPoint(c) > GeomAccuracy) {
            x += e->ObjLength();
            continue;
        }
        T2DPoint t;
        if (!TangentAt(*e, c, t)) {
            r.x = x + LengthTo(*e, c);
            r.z = Distance2D(p, c);
            return r;
        }
        const T2DPoint d = Sub2D(p, c);
        // Beyond the ends the bending runs on along the end elements: a line
        // straight on, an arc round its circle.
        const bool atStart = e == first && LengthTo(*e, c) < GeomAccuracy;
        const bool atEnd = e == last && std::abs(LengthTo(*e, c) - e->ObjLength()) < GeomAccuracy;
        if ((atEnd && UnrollBeyondEnd(*e, p, true, r.x, r.z)) || (atStart && UnrollBeyondEnd(*e, p, false, r.x, r.z))) {
            r.x += x;
            return r;
        }
        r.x = x + LengthTo(*e, c);
        r.z = Cross2D(t, d) < 0 ? -Distance2D(p, c) : Distance2D(p, c);
        return r;
    }
    r.x = x;
    return r;
}

void TFurnPanel::LoadBentFromXml(TXmlNode Node)
{
    FBentContour.reset();
    const double radius = Node.ReadFloat("BentRad", 0);
    if (std::abs(radius) >= GeomAccuracy) {
        const double r = std::abs(radius) - FThickness;
        // A radius within the thickness has no bend line: the panel stays flat.
        if (!(r >= GeomAccuracy))
            return;
        const double phi = ContourWidth() / r;
        const T2DPoint center{Node.ReadFloat("BentPos", 0), 0};
        const double from = radius <= 0 ? HalfPi + phi / 2 : -HalfPi - phi / 2;
        const double to = radius <= 0 ? HalfPi - phi / 2 : phi / 2 - HalfPi;
        FBentContour = std::make_unique<T2DElemList>();
        FBentContour->AddArc(PolarPoint2D(center, r, from), PolarPoint2D(center, r, to), center, radius > 0);
        return;
    }
    const TXmlNode bent = Node.FindNode("BentContour");
    if (!bent)
        return;
    FBentContour = std::make_unique<T2DElemList>();
    LoadElemListFromXml(bent, *FBentContour, true);
    FInterlayerThickness = Node.ReadFloat("InterlayerThickness", 0);
    // A value out of range reads as the default, as in the document form.
    const int32_t direction = Node.ReadInteger("BentDirection", 0);
    FBentDirection = direction >= fpfFront && direction <= fpfDefault ? static_cast<TFurnPanelFaceType>(direction)
                                                                      : fpfFront;
}

// --- TObsoleteBentPanel -------------------------------------------------------------

TObsoleteBentPanel::TObsoleteBentPanel() : FBentMaterials(std::make_unique<TFurnPlasticList>(this)) {}

TObsoleteBentPanel::~TObsoleteBentPanel() = default;

void TObsoleteBentPanel::SaveToXml(TXmlNode Node) const
{
    TExtrusionBody::SaveToXml(Node);
    if (FBentMaterials->Count() > 0)
        FBentMaterials->SaveToXml(Node.NodeNew("BentMaterials"));
}

void TObsoleteBentPanel::LoadFromXml(TXmlNode Node)
{
    TExtrusionBody::LoadFromXml(Node);
    FBentMaterials->LoadFromXml(Node.FindNode("BentMaterials"));
}

void TObsoleteBentPanel::SaveToXBS(TXBSNode *Node) const
{
    TExtrusionBody::SaveToXBS(Node);
    Node->WriteFloat("MatThick", FMaterialThickness);
    if (FBentMaterials->Count() > 0)
        FBentMaterials->SaveToXBS(Node->NodeNew("BentMaterials"));
}

void TObsoleteBentPanel::LoadFromXBS(const TXBSNode *Node)
{
    TExtrusionBody::LoadFromXBS(Node);
    FMaterialThickness = Node->ReadFloat("MatThick", 0);
    FBentMaterials->LoadFromXBS(Node->FindNode("BentMaterials"));
}
