#include "kernel3d/Edges3D.h"

#include "core/XBSFormat.h"
#include "geometry/GLDraw.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Object3D.h"
#include "kernel3d/Renderer3D.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

// --- T3DEdgeVertices -----------------------------------------------------------

void T3DEdgeVertices::Release() noexcept
{
    std::free(FHeap);
    FHeap = nullptr;
    FCapacity = 2;
    FCount = 0;
}

void T3DEdgeVertices::Reserve(int NewCapacity)
{
    if (NewCapacity <= FCapacity)
        return;
    auto *p = static_cast<TVector3d *>(std::malloc(size_t(NewCapacity) * sizeof(TVector3d)));
    if (!p)
        throw std::bad_alloc();
    std::memcpy(static_cast<void *>(p), Data(), size_t(FCount) * sizeof(TVector3d));
    std::free(FHeap);
    FHeap = p;
    FCapacity = NewCapacity;
}

void T3DEdgeVertices::SetCount(int NewCount)
{
    if (NewCount < 0)
        RaiseListArgumentError();
    Reserve(NewCount);
    for (int i = FCount; i < NewCount; ++i)
        Data()[i] = TVector3d{};
    FCount = NewCount;
}

void T3DEdgeVertices::DeleteFirst(int N) noexcept
{
    if (N <= 0)
        return;
    if (N >= FCount) {
        FCount = 0;
        return;
    }
    std::memmove(static_cast<void *>(Data()), Data() + N, size_t(FCount - N) * sizeof(TVector3d));
    FCount -= N;
}

TVector3d &T3DEdgeVertices::operator[](int Index)
{
    if (static_cast<unsigned>(Index) >= static_cast<unsigned>(FCount))
        RaiseListIndexError(Index);
    return Data()[Index];
}

const TVector3d &T3DEdgeVertices::operator[](int Index) const
{
    if (static_cast<unsigned>(Index) >= static_cast<unsigned>(FCount))
        RaiseListIndexError(Index);
    return Data()[Index];
}

void T3DEdgeVertices::AssignFrom(const T3DEdgeVertices &Src)
{
    Reserve(Src.FCount);
    std::memcpy(static_cast<void *>(Data()), Src.Data(), size_t(Src.FCount) * sizeof(TVector3d));
    FCount = Src.FCount;
}

void T3DEdgeVertices::MoveFrom(T3DEdgeVertices &Src) noexcept
{
    FCount = Src.FCount;
    FCapacity = Src.FCapacity;
    FHeap = Src.FHeap;
    if (!FHeap)
        std::memcpy(static_cast<void *>(FInline), Src.FInline, sizeof(FInline));
    Src.FHeap = nullptr;
    Src.FCount = 0;
    Src.FCapacity = 2;
}

// --- T3DEdge -----------------------------------------------------------------------

T3DEdge::T3DEdge(TObject3D *AOwner, TEdgeType AType) noexcept : FOwner(AOwner), FEdgeType(AType) {}

T3DEdge::T3DEdge(const T3DEdge &Src)
    : FOwner(Src.FOwner), FVertices(Src.FVertices),
      FShape(Src.FShape ? std::make_unique<TShape>(*Src.FShape) : nullptr), FColor(Src.FColor),
      FEdgeType(Src.FEdgeType), FDynamic(Src.FDynamic)
{
}

T3DEdge &T3DEdge::operator=(const T3DEdge &Src)
{
    if (this != &Src) {
        FShape = Src.FShape ? std::make_unique<TShape>(*Src.FShape) : nullptr;
        FOwner = Src.FOwner;
        FVertices = Src.FVertices;
        FColor = Src.FColor;
        FEdgeType = Src.FEdgeType;
        FDynamic = Src.FDynamic;
    }
    return *this;
}

T3DEdge::~T3DEdge() = default;

const T3DEdge::TShape &T3DEdge::NoShape() noexcept
{
    static const TShape none;
    return none;
}

TVector3d T3DEdge::ToGlobal(const TVector3d &P) const
{
    return FOwner ? FOwner->ObjectToGlobal(P) : P;
}

TVector3d T3DEdge::GVertices(int Index) const
{
    return ToGlobal(FVertices[Index]);
}

double T3DEdge::Length() const noexcept
{
    double l = 0;
    const TVector3d *v = FVertices.Data();
    for (int i = 1; i < FVertices.Count(); ++i)
        l += VectorDistance(v[i - 1], v[i]);
    return l;
}

// Cuts the polyline after the vertex that ends the segment where the length
// passes Len + tolerance, and moves that vertex to the distance Len. True when
// cut.
static bool CutPolyline(T3DEdgeVertices &V, double Len)
{
    double sum = 0;
    for (int i = 0; i + 1 < V.Count(); ++i) {
        const double d = VectorDistance(V[i], V[i + 1]);
        sum += d;
        if (sum > Len + GeomAccuracy) {
            V[i + 1] = V[i] + (V[i + 1] - V[i]) * ((Len - (sum - d)) / d);
            V.SetCount(i + 2);
            return true;
        }
    }
    return false;
}

void T3DEdge::SetLength(double AValue)
{
    if (FVertices.Count() < 2)
        return;
    CutPolyline(FVertices, AValue);
}

TVector3d T3DEdge::Dir() const
{
    TVector3d d = Last() - First();
    const double l = d.Length();
    if (l <= GeomAccuracy)
        return TVector3d(0, 0, 1);
    return d / l;
}

TVector3d T3DEdge::GDir() const
{
    return FOwner ? FOwner->NObjectToGlobal(Dir()) : Dir();
}

TVector3d T3DEdge::GNormal() const
{
    return FOwner ? FOwner->NObjectToGlobal(Normal()) : Normal();
}

void T3DEdge::Assign(const T3DEdge &Src)
{
    if (&Src == this)
        return;
    FEdgeType = Src.FEdgeType;
    FVertices = Src.FVertices;
    if (Src.IsCircle()) {
        const TShape &src = Src.Shape();
        TShape &s = EditShape();
        s.Center = src.Center;
        s.Normal = src.Normal;
        s.Radius = src.Radius;
    } else if (Src.IsGrid()) {
        const TShape &src = Src.Shape();
        TShape &s = EditShape();
        s.Pos = src.Pos;
        s.Dir1 = src.Dir1;
        s.Dir2 = src.Dir2;
        s.Count1 = src.Count1;
        s.Count2 = src.Count2;
        s.Step1 = src.Step1;
        s.Step2 = src.Step2;
        s.TwoSided = src.TwoSided;
    }
}

void T3DEdge::InvertDirection() noexcept
{
    std::reverse(FVertices.begin(), FVertices.end());
    if (IsCircle())
        EditShape().Normal = -Shape().Normal;
}

void T3DEdge::Transform(const TMatrix4 &Matrix) noexcept
{
    for (TVector3d &v : FVertices)
        v = VectorTransform(v, Matrix);
    if (IsCircle()) {
        TShape &s = EditShape();
        s.Center = VectorTransform(s.Center, Matrix);
        s.Normal = VectorRotate(s.Normal, Matrix);
    } else if (IsGrid()) {
        TShape &s = EditShape();
        s.Pos = VectorTransform(s.Pos, Matrix);
        s.Dir1 = VectorRotate(s.Dir1, Matrix);
        s.Dir2 = VectorRotate(s.Dir2, Matrix);
    }
}

void T3DEdge::DrawLines() const
{
    if (IsGrid()) {
        DrawGrid();
        return;
    }
    IGLDraw *gl = CurrentGLDraw();
    if (!gl)
        return;
    gl->Begin(bmLineStrip);
    for (const TVector3d &v : FVertices)
        gl->Vertex3d(v.x, v.y, v.z);
    gl->End();
}

void T3DEdge::DrawGrid() const
{
    const TShape &s = Shape();
    if (!s.TwoSided && FOwner && FOwner->DS()) {
        const TVector3d n = FOwner->NObjectToGlobal(GridNormal());
        if (n * FOwner->DS()->ViewDirection() > GeomAccuracy)
            return;   // faces away
    }
    IGLDraw *gl = CurrentGLDraw();
    if (!gl)
        return;
    struct TEnd
    {
        IGLDraw *G;
        ~TEnd() { G->End(); }
    };
    gl->Begin(bmLines);
    TEnd end{gl};
    const TVector3d side2 = s.Dir2 * (s.Count2 * s.Step2), side1 = s.Dir1 * (s.Count1 * s.Step1);
    for (int i = 0; i < s.Count1; ++i) {
        const TVector3d a = s.Pos + s.Dir1 * (i * s.Step1), b = a + side2;
        gl->Vertex3d(a.x, a.y, a.z);
        gl->Vertex3d(b.x, b.y, b.z);
    }
    for (int j = 0; j < s.Count2; ++j) {
        const TVector3d a = s.Pos + s.Dir2 * (j * s.Step2), b = a + side1;
        gl->Vertex3d(a.x, a.y, a.z);
        gl->Vertex3d(b.x, b.y, b.z);
    }
}

T3DEdge T3DEdge::Clone() const
{
    T3DEdge e(nullptr, FEdgeType);
    e.Assign(*this);
    return e;
}

T3DEdge *T3DEdge::Clone(TObject3D *AOwner) const
{
    if (!AOwner)
        throw EListError(QStringLiteral("Edge copy without owner"));
    return AOwner->Edges()->Add(Clone());
}

T3DEdge T3DEdge::CloneWOOwner() const
{
    T3DEdge e = Clone();
    if (FOwner)
        e.Transform(FOwner->GlobalMatrix());
    return e;
}

void T3DEdge::Approximate()
{
    const TShape &s = Shape();
    if (!FOwner || FVertices.Count() > 0 || s.Radius <= GeomAccuracy)
        return;
    TVectorList pts;
    T2DCircle(T2DPoint{0, 0}, s.Radius).Approximate(FOwner->ObjectAccuracy() * 0.25, pts, 0);
    // Turned onto the normal first, then moved to the centre.
    const TMatrix4 m = MatrixMultiply(MakeTranslationMatrixV(s.Center), MakeRotationBetween(TVector3d(0, 0, 1), s.Normal));
    FVertices.Reserve(pts.Count());
    for (const TVector3d &p : pts)
        FVertices.Add(VectorTransform(p, m));
}

TVector3d T3DEdge::ArcCenter() const
{
    const int n = FVertices.Count();
    const TShape &s = Shape();
    if (n == 0)
        return s.Center;
    if (n % 2 == 1)
        return FVertices[n / 2];
    const TVector3d m = VectorMiddle(FVertices[n / 2 - 1], FVertices[n / 2]);
    return s.Center + (m - s.Center).NormalizeVec() * s.Radius;
}

// --- T3DEdgeList ------------------------------------------------------------------------

T3DEdge &T3DEdgeList::Edges(int Index)
{
    if (static_cast<unsigned>(Index) >= FEdges.size())
        RaiseListIndexError(Index);
    return FEdges[size_t(Index)];
}

const T3DEdge &T3DEdgeList::Edges(int Index) const
{
    if (static_cast<unsigned>(Index) >= FEdges.size())
        RaiseListIndexError(Index);
    return FEdges[size_t(Index)];
}

T3DEdge *T3DEdgeList::Add(T3DEdge Edge)
{
    Edge.FOwner = FOwner;
    FEdges.push_back(std::move(Edge));
    return &FEdges.back();
}

T3DEdge *T3DEdgeList::Insert(int Index, T3DEdge Edge)
{
    if (Index < 0 || Index > Count())
        RaiseListIndexError(Index);
    Edge.FOwner = FOwner;
    return &*FEdges.insert(FEdges.begin() + Index, std::move(Edge));
}

T3DEdge *T3DEdgeList::Append(T3DEdge::TEdgeType AType)
{
    FEdges.emplace_back(FOwner, AType);
    return &FEdges.back();
}

T3DEdge *T3DEdgeList::AddPoint(const TVector3d &Pos)
{
    T3DEdge *e = Append(T3DEdge::e3tPoint);
    e->AddVertex(Pos);
    return e;
}

T3DEdge *T3DEdgeList::AddLine(const TVector3d &P1, const TVector3d &P2)
{
    T3DEdge *e = Append(T3DEdge::e3tLine);
    e->AddVertex(P1);
    e->AddVertex(P2);
    return e;
}

T3DEdge *T3DEdgeList::AddCircle() { return Append(T3DEdge::e3tCircle); }
T3DEdge *T3DEdgeList::AddArc() { return Append(T3DEdge::e3tArc); }
T3DEdge *T3DEdgeList::AddSpline() { return Append(T3DEdge::e3tSpline); }

// Trunc of a quotient that may be huge or not a number: the grid then has no
// lines in that direction rather than a range error while drawing.
static int GridCount(double Len, double Step)
{
    const double q = Len / Step;
    if (!(q >= 0) || q > 1e6)
        return 0;
    return static_cast<int>(q);
}

T3DEdge *T3DEdgeList::AddGrid(const TVector3d &Pos, const TVector3d &Dir1, const TVector3d &Dir2, double Step1,
                              double Step2)
{
    T3DEdge *e = Append(T3DEdge::e3tGrid);
    e->AddVertex(Pos);
    T3DEdge::TShape &s = e->EditShape();
    s.Pos = Pos;
    s.Dir1 = Dir1.NormalizeVec();
    s.Count1 = GridCount(Dir1.Length(), Step1);
    s.Step1 = Step1;
    s.Dir2 = Dir2.NormalizeVec();
    s.Count2 = GridCount(Dir2.Length(), Step2);
    s.Step2 = Step2;
    s.TwoSided = false;
    return e;
}

void T3DEdgeList::Delete(int Index)
{
    if (static_cast<unsigned>(Index) >= FEdges.size())
        RaiseListIndexError(Index);
    FEdges.erase(FEdges.begin() + Index);
}

void T3DEdgeList::ClearDynamicEdges() noexcept
{
    size_t n = FEdges.size();
    while (n > 0 && FEdges[n - 1].DynamicEdge())
        --n;
    FEdges.resize(n, T3DEdge());
}

int T3DEdgeList::IndexOf(const T3DEdge *Edge) const noexcept
{
    if (FEdges.empty() || Edge < FEdges.data() || Edge >= FEdges.data() + FEdges.size())
        return -1;
    return static_cast<int>(Edge - FEdges.data());
}

T3DEdge &T3DEdgeList::Last()
{
    if (FEdges.empty())
        RaiseListIndexError(-1);
    return FEdges.back();
}

void T3DEdgeList::DrawEdge(const T3DEdge &E, TRenderer *RD) const
{
    IGLDraw *gl = CurrentGLDraw();
    if (gl && E.Color() != clNoColor3D && RD && RD->State() == rosNormal && !RD->ForceGreyLinesColor()) {
        gl->PushColor(E.Color());
        try {
            E.DrawLines();
        } catch (...) {
            gl->PopColor();
            throw;
        }
        gl->PopColor();
    } else {
        E.DrawLines();
    }
}

void T3DEdgeList::DrawLines(TRenderer *RD) const
{
    for (const T3DEdge &e : FEdges)
        DrawEdge(e, RD);
}

void T3DEdgeList::DrawStaticLines(TRenderer *RD) const
{
    for (const T3DEdge &e : FEdges) {
        if (e.DynamicEdge())
            break;
        DrawEdge(e, RD);
    }
}

void T3DEdgeList::DrawDynamicLines(TRenderer *RD) const
{
    for (size_t i = FEdges.size(); i-- > 0;) {
        if (!FEdges[i].DynamicEdge())
            break;
        DrawEdge(FEdges[i], RD);
    }
}

void T3DEdgeList::Transform(const TMatrix4 &Matrix) noexcept
{
    for (T3DEdge &e : FEdges)
        e.Transform(Matrix);
}

void T3DEdgeList::InvertDirection() noexcept
{
    for (T3DEdge &e : FEdges)
        e.InvertDirection();
    std::reverse(FEdges.begin(), FEdges.end());
}

bool T3DEdgeList::TransformToArc(int Index)
{
    T3DEdge &e = Edges(Index);
    const int n = e.Count();
    if (n < 3)
        return false;
    TVector3d c{}, nrm{};
    if (CircleBy3Points(e.First(), e.Vertices(n / 2), e.Last(), c, nrm) == 0)
        return false;
    const double r = VectorDistance(e.First(), c);
    for (int i = 1; i <= n - 2; ++i)
        if (!(std::abs(VectorDistance(e.Vertices(i), c) - r) < GeomAccuracy))
            return false;
    T3DEdge arc(FOwner, T3DEdge::e3tArc);
    T3DEdge::TShape &s = arc.EditShape();
    s.Center = c;
    s.Normal = nrm;
    s.Radius = r;
    arc.FVertices = e.FVertices;
    e = std::move(arc);
    return true;
}

void T3DEdgeList::SubdivideEdges(double MaxLength)
{
    // A length of 0 or less would never shorten the visited edge.
    if (!(MaxLength > 0))
        return;
    for (size_t k = 0; k < FEdges.size(); ++k) {
        T3DEdge &e = FEdges[k];
        double sum = 0;
        for (int i = 1; i < e.Count(); ++i) {
            const TVector3d a = e.FVertices[i - 1], b = e.FVertices[i];
            const double d = VectorDistance(a, b);
            sum += d;
            if (!(sum > MaxLength + GeomAccuracy))
                continue;
            T3DEdge piece = e.Clone();
            piece.FVertices.SetCount(i + 1);
            TVector3d p = a + (b - a) * ((MaxLength - (sum - d)) / d);
            if (piece.IsArc()) {
                // Onto the arc's circle; a correction larger than half a
                // piece means the arc's data do not fit its vertices (a
                // damaged file), and the point stays on the chord so that
                // every cut makes progress.
                const TVector3d r = p - piece.Center();
                const double l = r.Length();
                if (l > 0) {
                    const TVector3d q = piece.Center() + r * (piece.Radius() / l);
                    if (VectorDistance(q, p) < MaxLength / 2)
                        p = q;
                }
            }
            // A cut in the first segment must shorten the rest by half a piece
            // at least; far from the origin rounding can undo the cut, and the
            // rest then stays one edge.
            if (i == 1 && !(VectorDistance(p, b) < d - MaxLength / 2))
                break;
            piece.FVertices[i] = p;
            e.FVertices.DeleteFirst(i - 1);
            e.FVertices[0] = p;
            Insert(static_cast<int>(k), std::move(piece));   // e now lies at k + 1
            break;
        }
    }
}

void T3DEdgeList::ConvertToContour(T2DElemList &Dest) const
{
    const TVector3d z(0, 0, 1);
    for (const T3DEdge &e : FEdges) {
        if (e.IsArc() && e.Count() > 0 && IsParallelDirs(e.Normal(), z)) {
            Dest.AddArc3(T2DPoint::Create(e.First()), T2DPoint::Create(e.Last()), T2DPoint::Create(e.ArcCenter()));
            continue;
        }
        if (e.EdgeType() == T3DEdge::e3tCircle && IsParallelDirs(e.Normal(), z)) {
            Dest.AddCircle(T2DPoint::Create(e.Center()), e.Radius());
            continue;
        }
        for (int i = 1; i < e.Count(); ++i) {
            const T2DPoint a = T2DPoint::Create(e.Vertices(i - 1)), b = T2DPoint::Create(e.Vertices(i));
            if (!IsEqualPoints2D(a, b))
                Dest.AddLine(a, b);
        }
    }
}

// --- stored forms ------------------------------------------------------------------

// No stored form has a place for a grid's directions, steps and counts (a
// grid would read back as a bare point, or stop the raw reader): grids are
// not written. Their owners build them again from their own values.
static bool GridEdge(const T3DEdge &E) noexcept
{
    return E.EdgeType() == T3DEdge::e3tGrid;
}

// Circle and arc edges store no radius: it is the distance of the first
// vertex from the centre.
static void RadiusFromVertices(T3DEdge &E)
{
    if (E.Count() > 0)
        E.SetRadius(VectorDistance(E.First(), E.Center()));
}

void T3DEdgeList::SaveTo(TXBSNode *Node) const
{
    if (!Node)
        return;
    for (const T3DEdge &e : FEdges) {
        if (GridEdge(e))
            continue;
        TXBSNode *n = Node->NodeNew("Edge");
        n->WriteInteger("Type", e.EdgeType());
        if (e.IsCircle()) {
            WriteVectorXBS(n, "Center", e.Center());
            WriteVectorXBS(n, "Normal", e.Normal());
        }
        TXBSNode *pts = n->NodeNew("Points");
        for (const TVector3d &v : e.VertList())
            WriteVectorXBS(pts, "P", v);
    }
}

void T3DEdgeList::LoadFrom(const TXBSNode *Node)
{
    if (!Node)
        return;
    for (int k = 0; k < Node->Count(); ++k) {
        TXBSNode *n = Node->GetNode(k);
        const int type = n->ReadInteger("Type");
        const TXBSNode *pts = n->FindNode("Points");
        const int np = pts ? pts->Count() : 0;
        auto vertex = [&](int i) {
            TVector3d v{};
            if (i < np)
                LoadVectorFromXBS(pts->GetNode(i), v);
            return v;
        };
        AddStored(type, np, vertex, [&](T3DEdge &e) {
            T3DEdge::TShape &s = e.EditShape();
            ReadVectorXBS(n, "Center", s.Center);
            ReadVectorXBS(n, "Normal", s.Normal);
        });
    }
}

void T3DEdgeList::AddStored(int Type, int Count, const std::function<TVector3d(int)> &Vertex,
                            const std::function<void(T3DEdge &)> &ReadCircle)
{
    // Grids are not written (see GridEdge); an unknown kind is passed over.
    if (Type < T3DEdge::e3tPoint || Type > T3DEdge::e3tSpline)
        return;
    if (Type == T3DEdge::e3tPoint) {
        // As in the raw stream: each vertex a point of its own, and a record
        // without one an empty point edge that keeps the places of the rest.
        if (Count == 0)
            Append(T3DEdge::e3tPoint);
        for (int i = 0; i < Count; ++i)
            AddPoint(Vertex(i));
        return;
    }
    // Exactly the vertices stored, none or many, so that a polyline, or an
    // edge whose vertices were cut away, reads back as it was written.
    T3DEdge *e = Append(static_cast<T3DEdge::TEdgeType>(Type));
    if (e->IsCircle())
        ReadCircle(*e);
    e->FVertices.Reserve(Count);
    for (int i = 0; i < Count; ++i)
        e->AddVertex(Vertex(i));
    if (e->IsCircle())
        RadiusFromVertices(*e);
}

void T3DEdgeList::SaveToXml(TXmlNode Node) const
{
    if (!Node)
        return;
    for (const T3DEdge &e : FEdges) {
        if (GridEdge(e))
            continue;
        TXmlNode n = Node.NodeNew("Edge");
        n.WriteInteger("Type", e.EdgeType(), -1);
        if (e.IsCircle()) {
            WriteVectorXml(n, "Center", e.Center());
            WriteVectorXml(n, "Normal", e.Normal());
        }
        TXmlNode pts = n.NodeNew("Points");
        for (const TVector3d &v : e.VertList())
            WriteVectorXml(pts, "P", v);
    }
}

void T3DEdgeList::LoadFromXml(TXmlNode Node)
{
    if (!Node)
        return;
    for (TXmlNode n : Node) {
        const int type = n.ReadInteger("Type");
        // Reading leaves the document as it is: a record without points
        // has none.
        const TXmlNode pts = n.FindNode("Points");
        const int np = pts ? pts.NodeCount() : 0;
        auto vertex = [&](int i) {
            TVector3d v{};
            if (i < np)
                LoadVectorFromXml(pts.Nodes(i), v);
            return v;
        };
        AddStored(type, np, vertex, [&](T3DEdge &e) {
            T3DEdge::TShape &s = e.EditShape();
            ReadVectorXml(n, "Center", s.Center);
            ReadVectorXml(n, "Normal", s.Normal);
        });
    }
}

// The raw form holds neither grids nor the view-dependent edges.
static bool StoredInRawStream(const T3DEdge &E) noexcept
{
    return !E.DynamicEdge() && !GridEdge(E);
}

void T3DEdgeList::SaveToStream(TStream &Stream) const
{
    int32_t n = 0;
    for (const T3DEdge &e : FEdges)
        if (StoredInRawStream(e))
            ++n;
    WriteStreamInt(Stream, n);
    for (const T3DEdge &e : FEdges) {
        if (!StoredInRawStream(e))
            continue;
        WriteStreamInt(Stream, e.EdgeType());
        if (e.IsCircle()) {
            WriteStreamVector(Stream, e.Center());
            WriteStreamVector(Stream, e.Normal());
        }
        WriteStreamInt(Stream, e.Count());
        Stream.WriteBuffer(e.VertList().Data(), int64_t(e.Count()) * int64_t(sizeof(TVector3d)));
    }
}

// Whether a record's vertex count can be read. A negative count is damage and
// ends the reading; so is a count above 2000 whose vertices do not fit in
// what is left of the stream (the count alone never decides how much memory
// is taken). Long edges that are there are read whole; a short record of
// ordinary length raises the stream's read error.
static bool PlausibleVertexCount(TStream &Stream, int32_t Count)
{
    constexpr int32_t kOrdinaryCount = 2000;
    if (Count < 0)
        return false;
    if (Count <= kOrdinaryCount)
        return true;
    const int64_t size = Stream.Size(), pos = Stream.Position();
    return size < 0 || pos < 0 || int64_t(Count) * int64_t(sizeof(TVector3d)) <= size - pos;
}

// Reads Count vertices onto the edge in blocks, so that a stream of unknown
// size raises its read error before much memory is taken.
static void ReadStreamVertices(TStream &Stream, T3DEdgeVertices &V, int32_t Count)
{
    constexpr int32_t kBlock = 4096;
    for (int32_t done = 0; done < Count;) {
        const int32_t n = std::min(kBlock, Count - done);
        V.SetCount(done + n);
        Stream.ReadBuffer(V.Data() + done, int64_t(n) * int64_t(sizeof(TVector3d)));
        done += n;
    }
}

void T3DEdgeList::LoadFromStream(TStream &Stream)
{
    Clear();
    const int32_t n = ReadStreamInt(Stream);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t type = ReadStreamInt(Stream);
        switch (type) {
        case T3DEdge::e3tPoint: {
            const int32_t cnt = ReadStreamInt(Stream);
            if (!PlausibleVertexCount(Stream, cnt))
                return;
            // Each vertex is a point of its own; a record without one stays
            // an empty point edge, so that the edges after it keep their places.
            if (cnt == 0)
                Append(T3DEdge::e3tPoint);
            for (int32_t i = 0; i < cnt; ++i)
                AddPoint(ReadStreamVector(Stream));
            break;
        }
        case T3DEdge::e3tLine:
        case T3DEdge::e3tArc:
        case T3DEdge::e3tCircle:
        case T3DEdge::e3tSpline: {
            T3DEdge *e = Append(static_cast<T3DEdge::TEdgeType>(type));
            try {
                if (e->IsCircle()) {
                    T3DEdge::TShape &s = e->EditShape();
                    s.Center = ReadStreamVector(Stream);
                    s.Normal = ReadStreamVector(Stream);
                }
                // Exactly the vertices the record holds, whatever their number.
                const int32_t cnt = ReadStreamInt(Stream);
                if (!PlausibleVertexCount(Stream, cnt))
                    return;
                ReadStreamVertices(Stream, e->FVertices, cnt);
            } catch (...) {
                // A record cut short is not an edge: only whole ones stay.
                FEdges.pop_back();
                throw;
            }
            if (e->IsCircle())
                RadiusFromVertices(*e);
            break;
        }
        default:
            return;   // a grid or an unknown kind: the rest cannot be read
        }
    }
}

void T3DEdgeList::PrintToFile(const QString &FileName) const
{
    TNativeXml doc("Edges");
    doc.SetXmlFormat(xfReadable);
    SaveToXml(doc.Root());
    doc.SaveToFile(FileName);
}

// --- enumerator -------------------------------------------------------------------------

bool T3DEdgeList::TEdgePointsEnumerator::MoveNext()
{
    const int n = FEdgeList->Count();
    if (FEdgeIndex >= n)
        return false;
    ++FPointIndex;
    while (FEdgeIndex < n && FPointIndex >= FEdgeList->FEdges[size_t(FEdgeIndex)].Count()) {
        ++FEdgeIndex;
        FPointIndex = 0;
    }
    return FEdgeIndex < n;
}

TVector3d T3DEdgeList::TEdgePointsEnumerator::GetCurrent() const
{
    return FEdgeList->Edges(FEdgeIndex).Vertices(FPointIndex);
}
