#include "kernel3d/BodyOnTrajectory.h"

#include "core/XBSFormat.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DIO.h"
#include "geometry/Geometry3DQueries.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/ObjectList3D.h"
#include "platform/NativeXml.h"

#include <cmath>

TV_3D_CLASS_IMPL(TTrajectoryBody, TSolidBuilder);
TV_3D_CLASS_IMPL(TRotationBody, TTrajectoryBody);
TV_3D_CLASS_IMPL(T2DRotationBody, TRotationBody);
TV_3D_CLASS_IMPL(TSphere3D, TRotationBody);
TV_3D_CLASS_IMPL(T2DTrajectoryBody, TTrajectoryBody);

namespace {

// The frame of one sample: section x along Up × Dir, section y along Up
// made perpendicular to Dir, the section's normal along Dir.
struct TFrame
{
    TVector3d X, Y, D;

    TFrame(const TVector3d &Dir, const TVector3d &Up)
    {
        D = Dir.NormalizeVec();
        X = (Up / D).NormalizeVec();
        Y = D / X;
    }
    TVector3d Normal(const TVector2f &N) const { return X * N.x + Y * N.y; }
    TMatrix4 Matrix(const TVector3d &Pos, double Sx, double Sy) const
    {
        TMatrix4 m = IdentityMatrix;
        for (int k = 0; k < 3; ++k) {
            m.M[0][k] = X.V[k] * Sx;
            m.M[1][k] = Y.V[k] * Sy;
            m.M[2][k] = D.V[k];
            m.M[3][k] = Pos.V[k];
        }
        return m;
    }
};

bool Near2D(const T2DPoint &A, const T2DPoint &B) noexcept
{
    return std::abs(A.x - B.x) < GeomAccuracy && std::abs(A.y - B.y) < GeomAccuracy;
}

T2DPoint FirstPoint(const T2DElement *E)
{
    if (E->ElType() == etLine)
        return static_cast<const T2DLine *>(E)->Pos1;
    return static_cast<const T2DArc *>(E)->Pos1;
}

T2DPoint LastPoint(const T2DElement *E)
{
    if (E->ElType() == etLine)
        return static_cast<const T2DLine *>(E)->Pos2;
    return static_cast<const T2DArc *>(E)->Pos2;
}

// Swaps the two points of a line or an arc (an arc also turns round).
void Reverse(T2DElement *E)
{
    if (E->ElType() == etLine) {
        auto *l = static_cast<T2DLine *>(E);
        std::swap(l->Pos1, l->Pos2);
    } else {
        auto *a = static_cast<T2DArc *>(E);
        std::swap(a->Pos1, a->Pos2);
        a->ArcDir = !a->ArcDir;
    }
}

bool IsLineOrArc(const T2DElement *E) noexcept
{
    return E && (E->ElType() == etLine || E->ElType() == etArc);
}

// An edge ended: a two-point polyline is a line, a lone point nothing.
void EndEdge(T3DEdgeList &Edges, int &Index)
{
    if (Index < 0)
        return;
    T3DEdge &e = Edges.Edges(Index);
    if (e.Count() < 2)
        Edges.Delete(Index);
    else if (e.Count() == 2)
        e.SetEdgeType(T3DEdge::e3tLine);
    Index = -1;
}

int NewSpline(T3DEdgeList &Edges)
{
    Edges.AddSpline();
    return Edges.Count() - 1;
}

} // namespace

// --- the sweep mesher ------------------------------------------------------------------------

void TTrajectoryBody::ClearContour()
{
    FContour.Clear();
    FContourNormals.Clear();
    FContourEdge.clear();
}

void TTrajectoryBody::ClearTrajectory()
{
    FTrajectory.Clear();
    FTrajectoryDirections.Clear();
    FTrajectoryUp.Clear();
    FTrajectoryScale.Clear();
    FTrajectoryNormalsPrev.Clear();
    FTrajectoryNormalsNext.Clear();
    FTrajectoryEdge.clear();
}

void TTrajectoryBody::AddContourPoint(const TVector2f &Point, const TVector2f &NormalBefore, bool Corner,
                                      const TVector2f &NormalAfter)
{
    FContour.Add(Point);
    FContourNormals.Add(NormalBefore);
    FContourNormals.Add(NormalAfter);
    FContourEdge.push_back(Corner);
}

bool TTrajectoryBody::ArraysConsistent() const noexcept
{
    const int n = FTrajectory.Count();
    return n >= 2 && FTrajectoryDirections.Count() == n && FTrajectoryUp.Count() == n &&
           FTrajectoryNormalsPrev.Count() == n && FTrajectoryNormalsNext.Count() == n &&
           FTrajectoryScale.Count() == n && FContour.Count() >= 2 && FContourNormals.Count() == 2 * FContour.Count();
}

void TTrajectoryBody::Build()
{
    if (!ArraysConsistent())
        return;
    const int np = FContour.Count(), ns = FTrajectory.Count();
    FTrajectoryEdge.resize(size_t(ns), false);
    FContourEdge.resize(size_t(np), false);
    std::vector<double> len(size_t(np), 0.0), along(size_t(ns), 0.0);
    for (int k = np - 2; k >= 0; --k) {
        const TVector2f a = FContour[k], b = FContour[k + 1];
        len[size_t(k)] = len[size_t(k + 1)] + std::hypot(double(b.x - a.x), double(b.y - a.y));
    }
    FContourLength = len[0];
    for (int i = 1; i < ns; ++i)
        along[size_t(i)] = along[size_t(i - 1)] + (FTrajectory[i] - FTrajectory[i - 1]).Length();
    FTrajectoryLength = along[size_t(ns - 1)];

    auto *side = new TTrajectorySide(this, Material());
    side->SetAdvBoundary(true);
    T3DEdgeList &edges = *Edges();
    std::vector<int> sweep(size_t(np), -1);
    for (int k = 1; k < np; ++k)
        if (FContourEdge[size_t(k)])
            sweep[size_t(k)] = NewSpline(edges);

    std::vector<TVector3d> prev(static_cast<size_t>(np)), cur(static_cast<size_t>(np)), prevN(static_cast<size_t>(2 * np)), curN(static_cast<size_t>(2 * np));
    TVectorList section;
    for (int k = 0; k < np; ++k)
        section.Add(TVector3d(FContour[k].x, FContour[k].y, 0));
    for (int i = 0; i < ns; ++i) {
        const TFrame f(FTrajectoryDirections[i], FTrajectoryUp[i]);
        const TMatrix4 m = f.Matrix(FTrajectory[i], FTrajectoryScale[i].x, FTrajectoryScale[i].y);
        if (!FTrajectoryClosed && (i == 0 || i == ns - 1)) {
            const bool begin = i == 0;
            auto *plug = new TTrajectoryPlug(this, Material(), begin ? tplBegin : tplEnd);
            plug->Triangulate(section, begin ? NegZAxis : ZAxis);
            plug->Transform(m, true);
        }
        for (int k = 0; k < np; ++k)
            cur[size_t(k)] = VectorTransform(section[k], m);
        for (int k = 1; k < np; ++k)
            if (sweep[size_t(k)] >= 0)
                edges.Edges(sweep[size_t(k)]).AddVertex(cur[size_t(k)]);
        if (FTrajectoryEdge[size_t(i)]) {
            for (int k = 1; k < np; ++k)
                if (FContourEdge[size_t(k)]) {
                    EndEdge(edges, sweep[size_t(k)]);
                    sweep[size_t(k)] = NewSpline(edges);
                    edges.Edges(sweep[size_t(k)]).AddVertex(cur[size_t(k)]);
                }
            // The section's outline at the corner, broken at its corners.
            int outline = NewSpline(edges);
            edges.Edges(outline).AddVertex(cur[0]);
            for (int k = 1; k < np; ++k) {
                edges.Edges(outline).AddVertex(cur[size_t(k)]);
                if (FContourEdge[size_t(k)]) {
                    edges.AddPoint(cur[size_t(k)]);
                    if (k < np - 1) {
                        EndEdge(edges, outline);
                        outline = NewSpline(edges);
                        edges.Edges(outline).AddVertex(cur[size_t(k)]);
                    }
                }
            }
            EndEdge(edges, outline);
            // Indices of the sweep edges may have moved with a deletion.
            for (int k = 1; k < np; ++k)
                if (sweep[size_t(k)] >= edges.Count())
                    sweep[size_t(k)] = -1;
        }
        if (i > 0) {
            const TFrame fp(FTrajectoryNormalsNext[i - 1], FTrajectoryUp[i - 1]);
            const TFrame fc(FTrajectoryNormalsPrev[i], FTrajectoryUp[i]);
            for (int j = 0; j < 2 * np; ++j) {
                prevN[size_t(j)] = fp.Normal(FContourNormals[j]);
                curN[size_t(j)] = fc.Normal(FContourNormals[j]);
            }
            const float t0 = float(along[size_t(i - 1)]), t1 = float(along[size_t(i)]);
            const bool cornerPrev = FTrajectoryEdge[size_t(i - 1)], cornerCur = FTrajectoryEdge[size_t(i)];
            for (int k = 0; k + 1 < np; ++k) {
                const size_t a = size_t(k), b = size_t(k + 1);
                const float l0 = float(len[a]), l1 = float(len[b]);
                if ((cur[a] - prev[a]).Length() > GeomAccuracy) {
                    T3DTriangle &t = side->Add();
                    t.SetVertices(prev[a], cur[a], cur[b]);
                    t.CalcNormal();
                    t.Normal1 = prevN[2 * a + 1], t.Normal2 = curN[2 * a + 1], t.Normal3 = curN[2 * a + 2];
                    t.TexCoord1 = {l0, t0}, t.TexCoord2 = {l0, t1}, t.TexCoord3 = {l1, t1};
                    t.Edge12 = FContourEdge[a];
                    t.Edge23 = cornerCur;
                }
                if ((cur[b] - prev[b]).Length() > GeomAccuracy) {
                    T3DTriangle &t = side->Add();
                    t.SetVertices(prev[a], cur[b], prev[b]);
                    t.CalcNormal();
                    t.Normal1 = prevN[2 * a + 1], t.Normal2 = curN[2 * a + 2], t.Normal3 = prevN[2 * a + 2];
                    t.TexCoord1 = {l0, t0}, t.TexCoord2 = {l1, t1}, t.TexCoord3 = {l1, t0};
                    t.Edge23 = FContourEdge[b];
                    t.Edge31 = cornerPrev;
                }
            }
        }
        std::swap(prev, cur);
    }
    for (int k = 1; k < np; ++k)
        EndEdge(edges, sweep[size_t(k)]);
    TextureCoordsChanged();
    SizeChanged();
    TSolidBody::Build();
}

void TTrajectoryBody::SetContour(const T2DElemList &List)
{
    ClearContour();
    const double accuracy = ObjectAccuracy();
    T2DPoint mn{}, mx{};
    List.Gabarits(mn, mx);
    FContourPosX = mn.x;
    FContourPosY = mn.y;
    FContourSizeX = mx.x - mn.x;
    FContourSizeY = mx.y - mn.y;
    const auto point = [&](const T2DPoint &P, bool Corner) {
        FContour.Add(TVector2f{float(P.x), float(P.y)});
        FContourEdge.push_back(Corner);
    };
    const auto normal = [&](double x, double y) { FContourNormals.Add(TVector2f{float(x), float(y)}); };
    normal(0, 0);
    bool first = true;
    for (const T2DElement *e : List) {
        if (!e)
            continue;
        if (e->ElType() == etLine) {
            const auto *l = static_cast<const T2DLine *>(e);
            if (first)
                point(l->Pos1, true);
            T2DPoint d{l->Pos2.x - l->Pos1.x, l->Pos2.y - l->Pos1.y};
            const double len = d.Length();
            T2DPoint n = len < GeomAccuracy ? T2DPoint{1, 0} : T2DPoint{-d.y / len, d.x / len};
            normal(n.x, n.y);
            point(l->Pos2, true);
            normal(n.x, n.y);
        } else if (e->ElType() == etArc) {
            const auto *a = static_cast<const T2DArc *>(e);
            const double r = a->ArcRadius(), sweep = a->ArcAngle();
            const int n = ArcSegmentCount(3, 100, accuracy, r, double(float(sweep)));
            const double step = a->ArcDir ? sweep / n : -sweep / n;
            const double start = a->Pos1Angle();
            const double sgn = a->ArcDir ? -1 : 1;
            for (int i = 0; i <= n; ++i) {
                const double t = start + i * step;
                if (i > 0 || first)
                    point(T2DPoint{a->Center.x + r * std::cos(t), a->Center.y + r * std::sin(t)}, i == 0 || i == n);
                if (i > 0)
                    normal(sgn * std::cos(t), sgn * std::sin(t));
                if (i < n)
                    normal(sgn * std::cos(t), sgn * std::sin(t));
            }
        } else if (e->ElType() == etCircle) {
            const auto *c = static_cast<const T2DCircle *>(e);
            const double r = c->CirRadius;
            const int n = ArcSegmentCount(3, 100, accuracy, r, 2 * M_PI);
            for (int i = 0; i <= n; ++i) {
                const double t = -2 * M_PI * i / n;
                point(T2DPoint{c->Center.x + r * std::cos(t), c->Center.y + r * std::sin(t)}, i % 6 == 0);
                normal(std::cos(t), std::sin(t));
                if (i > 0 && i < n)
                    normal(std::cos(t), std::sin(t));
            }
        } else {
            continue;
        }
        first = false;
    }
    normal(0, 0);
}

void TTrajectoryBody::SetTrajectory(const T2DElemList &List, double ExtraRadius)
{
    ClearTrajectory();
    if (!List.Count())
        return;
    const double accuracy = ObjectAccuracy();
    FTrajectoryClosed = false;
    if (List.Count() > 1) {
        if (!IsLineOrArc(List.First()) || !IsLineOrArc(List.Last()))
            throw E3DError(QStringLiteral("Incorrect contour"));
        FTrajectoryClosed = Near2D(FirstPoint(List.First()), LastPoint(List.Last()));
    }
    const auto sample = [&](const T2DPoint &P, bool Corner) {
        FTrajectory.Add(TVector3d(P.x, P.y, 0));
        FTrajectoryEdge.push_back(Corner);
    };
    if (List.First()->ElType() == etCircle) {
        const auto *c = static_cast<const T2DCircle *>(List.First());
        FTrajectoryClosed = true;
        const double r = c->CirRadius;
        const int n = ArcSegmentCount(3, 100, accuracy, r + ExtraRadius, 2 * M_PI);
        const double step = c->Dir ? -2 * M_PI / n : 2 * M_PI / n;
        for (int i = 0; i <= n; ++i) {
            const double a = i * step;
            sample(T2DPoint{c->Center.x + r * std::cos(a), c->Center.y + r * std::sin(a)}, false);
            const TVector3d t = c->Dir ? TVector3d(std::sin(a), -std::cos(a), 0) : TVector3d(-std::sin(a), std::cos(a), 0);
            FTrajectoryDirections.Add(t);
            FTrajectoryNormalsPrev.Add(t);
            FTrajectoryNormalsNext.Add(t);
            FTrajectoryScale.Add(TVector2f{1, 1});
            FTrajectoryUp.Add(ZAxis);
        }
        return;
    }
    FTrajectoryNormalsPrev.Add(XAxis);
    bool first = true;
    for (const T2DElement *e : List) {
        if (!IsLineOrArc(e))
            continue;
        if (e->ElType() == etLine) {
            const auto *l = static_cast<const T2DLine *>(e);
            if (first)
                sample(l->Pos1, true);
            TVector3d d(l->Pos2.x - l->Pos1.x, l->Pos2.y - l->Pos1.y, 0);
            const double len = d.Length();
            d = len < GeomAccuracy ? XAxis : d / len;
            FTrajectoryNormalsNext.Add(d);
            sample(l->Pos2, true);
            FTrajectoryNormalsPrev.Add(d);
        } else {
            const auto *a = static_cast<const T2DArc *>(e);
            const double r = a->ArcRadius(), sweep = a->ArcAngle();
            const int n = ArcSegmentCount(3, 100, accuracy, r + ExtraRadius, double(float(sweep)));
            const double step = a->ArcDir ? sweep / n : -sweep / n;
            const double start = a->Pos1Angle();
            for (int i = 0; i <= n; ++i) {
                const double t = start + i * step;
                const TVector3d tan = a->ArcDir ? TVector3d(-std::sin(t), std::cos(t), 0) : TVector3d(std::sin(t), -std::cos(t), 0);
                if (i > 0 || first)
                    sample(T2DPoint{a->Center.x + r * std::cos(t), a->Center.y + r * std::sin(t)}, i == 0 || i == n);
                if (i < n)
                    FTrajectoryNormalsNext.Add(tan);
                if (i > 0)
                    FTrajectoryNormalsPrev.Add(tan);
            }
        }
        first = false;
    }
    FTrajectoryNormalsNext.Add(XAxis);
    const int ns = FTrajectory.Count();
    for (int i = 0; i < ns; ++i) {
        TVector3d v;
        double k = 1;
        if (i == 0) {
            v = FTrajectoryNormalsNext[0];
        } else if (i == ns - 1) {
            v = FTrajectoryNormalsPrev[i];
        } else {
            v = (FTrajectoryNormalsPrev[i] + FTrajectoryNormalsNext[i]) / 2;
            if (v.Length() < GeomAccuracy) {
                v = FTrajectoryNormalsPrev[i];
            } else {
                k = 1 / v.Length();
                v = v * k;
            }
        }
        FTrajectoryDirections.Add(v);
        FTrajectoryScale.Add(TVector2f{float(k), 1});
        FTrajectoryUp.Add(ZAxis);
    }
    if (FTrajectoryClosed && ns > 1) {
        TVector3d v = (FTrajectoryNormalsPrev[ns - 1] + FTrajectoryNormalsNext[0]) / 2;
        if (v.Length() < GeomAccuracy) {
            ClearTrajectory();
            return;
        }
        const double k = 1 / v.Length();
        v = v * k;
        for (int i : {0, ns - 1}) {
            FTrajectoryDirections[i] = v;
            FTrajectoryScale[i] = TVector2f{float(k), 1};
        }
    }
}

// --- revolutions -----------------------------------------------------------------------------

bool TRotationBody::FullAngle() const noexcept
{
    // Equal angles give no span: taken as the whole turn, as the defaults;
    // so are angles that are no numbers.
    const double span = std::abs(FEndAngle - FStartAngle);
    return !std::isfinite(span) || span < 0.001 * M_PI || span > (2 - 0.001) * M_PI;
}

void TRotationBody::Build()
{
    ClearTriLists();
    ClearTrajectory();
    FTrajectoryClosed = FullAngle();
    // A turn the other way sweeps the same wedge; sweeping it forwards keeps
    // the side faces outwards.
    const double start = FTrajectoryClosed ? 0 : std::min(FStartAngle, FEndAngle);
    const double span = FTrajectoryClosed ? 2 * M_PI : std::abs(FEndAngle - FStartAngle);
    const double step = 10 * M_PI / 180;
    const int n = FTrajectoryClosed ? std::max(5, int(std::lround(span / step)))
                                    : std::max(1, int(std::lround(span / step)));
    const int cornerEvery = std::max(1, int(std::lround(M_PI / 3 / step)));
    for (int i = 0; i <= n; ++i) {
        const double a = start + i * span / n;
        const TVector3d d(-std::sin(a), std::cos(a), 0);
        FTrajectory.Add(ZeroVector);
        FTrajectoryScale.Add(TVector2f{1, 1});
        FTrajectoryDirections.Add(d);
        FTrajectoryNormalsPrev.Add(d);
        FTrajectoryNormalsNext.Add(d);
        FTrajectoryUp.Add(ZAxis);
        // Every 60 degrees, and the end sections of a partial turn.
        FTrajectoryEdge.push_back(i % cornerEvery == 0 || i == n);
    }
    TTrajectoryBody::Build();
    Edges()->AddPoint(ZeroVector);
}

T2DRotationBody::T2DRotationBody() : FContour2D(std::make_unique<T2DElemList>()) {}

T2DRotationBody::~T2DRotationBody() = default;

void T2DRotationBody::Build()
{
    if (FContour2D->Count()) {
        T2DElemList copy;
        copy.Assign(*FContour2D);
        T2DElemList chain;
        if (!copy.FindContour(chain, true))
            return;
        // The frame puts section x at radius |x| on the far side of the axis
        // and a section at x > 0 would sweep backwards (faces inwards):
        // mirrored to x <= 0 it sweeps forwards, as the sphere's does.
        chain.Transform(Make2DScale(-1, 1));
        if (!chain.IsClockOtherWise())
            chain.InvertDirection();
        SetContour(chain);
    }
    TRotationBody::Build();
}

void T2DRotationBody::SaveToXml(TXmlNode Node) const
{
    TSolidBody::SaveToXml(Node);
    SaveElemListToXml(Node.NodeNew("Contour"), *FContour2D);
}

void T2DRotationBody::LoadFromXml(TXmlNode Node)
{
    TSolidBody::LoadFromXml(Node);
    LoadElemListFromXml(Node.FindNode("Contour"), *FContour2D, true);
}

void T2DRotationBody::SaveToXBS(TXBSNode *Node) const
{
    TSolidBody::SaveToXBS(Node);
    SaveElemListToXBS(Node->NodeNew("Contour"), *FContour2D);
}

void T2DRotationBody::LoadFromXBS(const TXBSNode *Node)
{
    TSolidBody::LoadFromXBS(Node);
    LoadElemListFromXBS(Node->FindNode("Contour"), *FContour2D, true);
}

void TSphere3D::Build()
{
    ClearContour();
    const int n = std::max(5, int(std::lround(M_PI / (10 * M_PI / 180))));
    for (int i = 0; i <= n; ++i) {
        const double t = -M_PI / 2 - i * M_PI / n;
        const TVector2f p{float(FRadius * std::cos(t)), float(FRadius * std::sin(t))};
        const TVector2f nn{float(std::cos(t)), float(std::sin(t))};
        AddContourPoint(p, nn, i % (n / 4) == 0, nn);
    }
    TRotationBody::Build();
}

void TSphere3D::SaveToXml(TXmlNode Node) const
{
    TSolidBody::SaveToXml(Node);
    Node.WriteFloat("Radius", FRadius, 0);
}

void TSphere3D::LoadFromXml(TXmlNode Node)
{
    TSolidBody::LoadFromXml(Node);
    FRadius = Node.ReadFloat("Radius", 0);
}

void TSphere3D::SaveToXBS(TXBSNode *Node) const
{
    TSolidBody::SaveToXBS(Node);
    Node->WriteFloat("Radius", FRadius);
}

void TSphere3D::LoadFromXBS(const TXBSNode *Node)
{
    TSolidBody::LoadFromXBS(Node);
    FRadius = Node->ReadFloat("Radius", 0);
}

// --- texture extents -------------------------------------------------------------------------

void TTrajectoryPlug::GetTextureExtent(double &X0, double &Y0, double &Width, double &Height) const
{
    const auto *b = dynamic_cast<const TTrajectoryBody *>(Owner());
    if (!b)
        return TTriangleList::GetTextureExtent(X0, Y0, Width, Height);
    if (FType == tplEnd) {
        X0 = -b->FContourPosX;
        Y0 = -b->FContourPosY;
        Width = b->FContourSizeX;
    } else {
        // The begin cap faces backwards: mirrored in x.
        X0 = b->FContourSizeX - b->FContourPosX;
        Y0 = -b->FContourPosY;
        Width = -b->FContourSizeX;
    }
    Height = b->FContourSizeY;
}

void TTrajectorySide::GetTextureExtent(double &X0, double &Y0, double &Width, double &Height) const
{
    const auto *b = dynamic_cast<const TTrajectoryBody *>(Owner());
    if (!b)
        return TTriangleList::GetTextureExtent(X0, Y0, Width, Height);
    X0 = Y0 = 0;
    Width = b->FContourLength;
    Height = b->FTrajectoryLength;
}

// --- profiles along 2D paths --------------------------------------------------------------------

T2DTrajectoryBody::T2DTrajectoryBody()
    : FTrajectory2D(std::make_unique<T2DElemList>()), FContour2D(std::make_unique<T2DElemList>())
{
}

T2DTrajectoryBody::~T2DTrajectoryBody() = default;

std::unique_ptr<T2DElemList> T2DTrajectoryBody::ExtractChain(T2DElemList &List, bool ClosedOnly)
{
    while (List.Count()) {
        auto chain = std::make_unique<T2DElemList>();
        T2DElement *first = List.Extract(0);
        chain->Add(first);
        if (!first)
            continue;
        if (first->ElType() == etCircle)
            return chain;
        if (!IsLineOrArc(first))
            continue;
        T2DPoint s = FirstPoint(first), e = LastPoint(first);
        const auto take = [&](T2DPoint &End, bool Forward) {
            for (int i = 0; i < List.Count(); ++i) {
                T2DElement *c = List.Objects(i);
                if (!IsLineOrArc(c))
                    continue;
                const bool atFirst = Near2D(FirstPoint(c), End), atLast = Near2D(LastPoint(c), End);
                if (!atFirst && !atLast)
                    continue;
                List.Extract(i);
                if (Forward) {
                    if (!atFirst)
                        Reverse(c);
                    chain->Add(c);
                    End = LastPoint(c);
                } else {
                    if (!atLast)
                        Reverse(c);
                    chain->Insert(0, c);
                    End = FirstPoint(c);
                }
                return true;
            }
            return false;
        };
        while (take(e, true)) {
        }
        if (!ClosedOnly && !Near2D(s, e))
            while (take(s, false)) {
            }
        if (!ClosedOnly || (chain->Count() > 1 && Near2D(s, e)))
            return chain;
    }
    return nullptr;
}

void T2DTrajectoryBody::Build()
{
    ClearTriLists();
    if (!FTrajectory2D->Count() || !FContour2D->Count())
        return;
    T2DElemList sectionWork;
    sectionWork.AddList(*FContour2D, true);
    sectionWork.SetOwnsObjects(false);
    auto section = ExtractChain(sectionWork, true);
    // What the chains did not take is freed with the work list.
    sectionWork.SetOwnsObjects(true);
    if (!section)
        return;
    if (!section->IsClockOtherWise())
        section->InvertDirection();
    T2DPoint mn{}, mx{};
    section->Gabarits(mn, mx);
    SetContour(*section);
    T2DElemList pathWork;
    pathWork.AddList(*FTrajectory2D, true);
    pathWork.SetOwnsObjects(false);
    std::vector<std::unique_ptr<T2DElemList>> chains;
    while (auto chain = ExtractChain(pathWork, false))
        chains.push_back(std::move(chain));
    pathWork.SetOwnsObjects(true);
    for (const auto &chain : chains) {
        SetTrajectory(*chain, mx.x);
        TTrajectoryBody::Build();
    }
}

double T2DTrajectoryBody::GetRealLength() const
{
    if (!FTrajectory2D->Count() || !FContour2D->Count())
        return 0;
    T2DPoint mn{}, mx{};
    FContour2D->Gabarits(mn, mx);
    double best = 0;
    for (double x : {mn.x, mx.x}) {
        T2DElemList path;
        path.AddList(*FTrajectory2D, true);
        path.OrderContours(false);
        if (x < 0)
            path.InvertDirection();
        double l = path.ObjLength();
        if (std::abs(x) > GeomAccuracy) {
            T2DElemList off;
            const T2DPoint ref = path.Count() ? FirstPoint(path.First()) : T2DPoint{0, 0};
            EquidistantContour(path, off, ref, std::abs(x), 1, 0);
            if (off.Count())
                l = off.ObjLength();
        }
        best = std::max(best, l);
    }
    return best;
}

bool T2DTrajectoryBody::Split(T3DObjectList *Dest) const
{
    if (!Dest || !FTrajectory2D->Count())
        return false;
    T2DPoint smn{}, smx{};
    FContour2D->Gabarits(smn, smx);
    T2DElemList work;
    work.AddList(*FTrajectory2D, true);
    work.SetOwnsObjects(false);
    std::vector<std::unique_ptr<T2DElemList>> chains;
    while (auto chain = ExtractChain(work, false))
        chains.push_back(std::move(chain));
    work.SetOwnsObjects(true);
    const auto unit = [](const T2DPoint &P) {
        const double l = P.Length();
        return l > GeomTinyEps ? T2DPoint{P.x / l, P.y / l} : T2DPoint{0, 0};
    };
    const auto dirOf = [&](const T2DElement *E) {
        const auto *l = static_cast<const T2DLine *>(E);
        return unit(T2DPoint{l->Pos2.x - l->Pos1.x, l->Pos2.y - l->Pos1.y});
    };
    // The joint direction between A (ending) and B (starting) elements.
    const auto joint = [&](const T2DElement *A, const T2DElement *B) {
        const auto arcNormal = [](const T2DElement *E, bool End) {
            const auto *a = static_cast<const T2DArc *>(E);
            const T2DPoint p = End ? a->Pos2 : a->Pos1;
            return T2DPoint{(p.x - a->Center.x) / a->ArcRadius(), (p.y - a->Center.y) / a->ArcRadius()};
        };
        if (A && A->ElType() == etArc)
            return arcNormal(A, true);
        if (B && B->ElType() == etArc)
            return arcNormal(B, false);
        T2DPoint s{0, 0};
        for (const T2DElement *e : {A, B})
            if (e && e->ElType() == etLine) {
                const T2DPoint d = dirOf(e);
                s = T2DPoint{s.x + d.x, s.y + d.y};
            }
        s = unit(s);
        return T2DPoint{s.y, -s.x};
    };
    const TMatrix4 toDest = MatrixMultiply(GlobalMatrix(), MatrixInvert(Dest->GlobalMatrix()));
    for (const auto &chain : chains) {
        const int n = chain->Count();
        const bool closed = n > 1 && IsLineOrArc(chain->First()) && IsLineOrArc(chain->Last()) &&
                            Near2D(FirstPoint(chain->First()), LastPoint(chain->Last()));
        for (int i = 0; i < n; ++i) {
            const T2DElement *e = chain->Objects(i);
            const T2DElement *prev = i > 0 ? chain->Objects(i - 1) : (closed ? chain->Last() : nullptr);
            const T2DElement *next = i + 1 < n ? chain->Objects(i + 1) : (closed ? chain->First() : nullptr);
            if (e->ElType() == etLine) {
                const auto *l = static_cast<const T2DLine *>(e);
                const T2DPoint d = dirOf(e);
                const T2DPoint j1 = prev ? joint(prev, e) : T2DPoint{-d.y, d.x};
                const T2DPoint j2 = next ? joint(e, next) : T2DPoint{-d.y, d.x};
                const auto cross = [](const T2DPoint &A, const T2DPoint &B) { return std::abs(A.x * B.y - A.y * B.x); };
                double s0 = GeomInfinity, s1 = -GeomInfinity;
                for (double x : {smn.x, smx.x}) {
                    const double c1 = cross(j1, d), c2 = cross(j2, d);
                    const T2DPoint q{l->Pos1.x + j1.x * (-x / c1), l->Pos1.y + j1.y * (-x / c1)};
                    const T2DPoint q2{l->Pos2.x + j2.x * (-x / c2), l->Pos2.y + j2.y * (-x / c2)};
                    s0 = std::min(s0, (q.x - l->Pos1.x) * d.x + (q.y - l->Pos1.y) * d.y);
                    s1 = std::max(s1, (q2.x - l->Pos2.x) * d.x + (q2.y - l->Pos2.y) * d.y);
                }
                const TVector3d start(l->Pos1.x + d.x * s0, l->Pos1.y + d.y * s0, 0);
                const TVector3d end(l->Pos2.x + d.x * s1, l->Pos2.y + d.y * s1, 0);
                auto *x = TObject3D::CreateOwned<TExtrusionBody>(Dest);
                x->SetName(Name());
                x->SetMaterialName(MaterialName());
                x->SetMaterialWidth(MaterialWidth());
                x->SetThickness((end - start).Length());
                x->Contour().AddList(*FContour2D, true);
                // Local frame: Z along the piece, Y along this body's Z,
                // X = Y × Z (the left of the path, as the section's x).
                const TVector3d zd(d.x, d.y, 0), yd = ZAxis, xd = yd / zd;
                TMatrix4 local = IdentityMatrix;
                for (int k = 0; k < 3; ++k) {
                    local.M[0][k] = xd.V[k];
                    local.M[1][k] = yd.V[k];
                    local.M[2][k] = zd.V[k];
                    local.M[3][k] = start.V[k];
                }
                x->SetLocalMatrix(MatrixMultiply(local, toDest));
                const TMatrix4 toX = MatrixInvert(local);
                const auto addPlane = [&](const TVector3d &P, const TVector3d &N) {
                    TPlane pl = MakePlane(N, P);
                    pl.Transform(toX);
                    x->ClipPlanes().Add(pl);
                };
                if (prev && prev->ElType() == etLine)
                    addPlane(TVector3d(l->Pos1.x, l->Pos1.y, 0), TVector3d(-j1.y, j1.x, 0));
                if (next && next->ElType() == etLine)
                    addPlane(TVector3d(l->Pos2.x, l->Pos2.y, 0), TVector3d(j2.y, -j2.x, 0));
                x->Build();
            } else {
                auto *t = TObject3D::CreateOwned<T2DTrajectoryBody>(Dest);
                t->SetName(Name());
                t->SetMaterialName(MaterialName());
                t->SetMaterialWidth(MaterialWidth());
                t->SetLocalMatrix(toDest);
                t->Contour2D().AddList(*FContour2D, true);
                t->Trajectory2D().AddCopy(*e);
                t->Build();
            }
        }
    }
    return true;
}

void T2DTrajectoryBody::SaveToXml(TXmlNode Node) const
{
    TSolidBody::SaveToXml(Node);
    SaveElemListToXml(Node.NodeNew("Trajectory"), *FTrajectory2D);
    SaveElemListToXml(Node.NodeNew("Contour"), *FContour2D);
}

void T2DTrajectoryBody::LoadFromXml(TXmlNode Node)
{
    TSolidBody::LoadFromXml(Node);
    LoadElemListFromXml(Node.FindNode("Trajectory"), *FTrajectory2D, true);
    LoadElemListFromXml(Node.FindNode("Contour"), *FContour2D, true);
}

void T2DTrajectoryBody::SaveToXBS(TXBSNode *Node) const
{
    TSolidBody::SaveToXBS(Node);
    SaveElemListToXBS(Node->NodeNew("Trajectory"), *FTrajectory2D);
    SaveElemListToXBS(Node->NodeNew("Contour"), *FContour2D);
}

void T2DTrajectoryBody::LoadFromXBS(const TXBSNode *Node)
{
    TSolidBody::LoadFromXBS(Node);
    LoadElemListFromXBS(Node->FindNode("Trajectory"), *FTrajectory2D, true);
    LoadElemListFromXBS(Node->FindNode("Contour"), *FContour2D, true);
}
