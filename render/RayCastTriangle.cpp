#include "render/RayCastTriangle.h"

#include "render/RayCastShading.h"

#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr double NodeBoxFar = 1e25;

// Axis of the largest component, ties to the later axis.
int LargestAxis(const TVector3d &n) noexcept
{
    const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    if (ax > ay && ax > az)
        return 0;
    return ay > az ? 1 : 2;
}

// The two axes the inside test projects onto.
void ProjectionAxes(int Dominant, int &u, int &v) noexcept
{
    u = Dominant == 0 ? 1 : 0;
    v = Dominant == 2 ? 1 : 2;
}

} // namespace

QString FormatMaxDecimals(double V, int Decimals)
{
    QString s = QString::number(V, 'f', Decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

// ---------------------------------------------------------------------------
// One triangle

namespace {

// The hot tests, inlined into the traversal (public functions of position-
// independent code would stay out of line).
[[gnu::always_inline]] inline bool HitTriangle(const TRTriangle &Tri, const TVector3d &Pos, const TVector3d &Dir,
                                               bool TestShadowOnly, double &Distance) noexcept
{
    const double a = Tri.Plane.N * Dir;
    // One-sided: only the side the plane normal faces, and no grazing rays.
    if (!(a <= -1e-10))
        return false;
    const double t = -(Tri.Plane.d + Tri.Plane.N * Pos) / a;
    if (t < 0.001 || t > Distance)
        return false;
    const TVector3d P = Pos + Dir * t;
    int iu, iv;
    ProjectionAxes(Tri.Dominant_Axis, iu, iv);
    const double pu = P.V[iu], pv = P.V[iv];
    const TVector3d *V = Tri.V;
    if ((V[1].V[iv] - pv) * Tri.b[1] > (V[1].V[iu] - pu) * Tri.b[0] ||
        (V[2].V[iv] - pv) * Tri.b[3] > (V[2].V[iu] - pu) * Tri.b[2] ||
        (V[0].V[iv] - pv) * Tri.b[5] > (V[0].V[iu] - pu) * Tri.b[4])
        return false;
    if (!TestShadowOnly)
        Distance = t;
    return true;
}

[[gnu::always_inline]] inline bool HitList(const std::vector<PRTriangle> &Items, const TVector3d &RayPos,
                                           const TVector3d &RayDir, int Level, PRTriangle &Tri, double &Distance,
                                           bool TestShadowOnly) noexcept
{
    bool hit = false;
    for (PRTriangle t : Items) {
        if (t->Level > Level)
            continue;
        if (HitTriangle(*t, RayPos, RayDir, TestShadowOnly, Distance)) {
            Tri = t;
            hit = true;
        }
    }
    return hit;
}


[[gnu::always_inline]] inline bool NodeMeetsRay(const TKDNode &N, const TRCRayInfo &Ray) noexcept
{
    if (!N.Parent())
        return true;
    if (Ray.FromViewer)
        return Ray.XScreen >= N.ScrExtentMin().X && Ray.XScreen <= N.ScrExtentMax().X && Ray.YScreen >= N.ScrExtentMin().Y &&
               Ray.YScreen <= N.ScrExtentMax().Y;
    const TVector3d d = N.Pos() - Ray.Mid;
    const TVector3d &h = N.Size(), &a = Ray.AbsDir, &D = Ray.Dir;
    if (std::abs(d.x) > Ray.HalfDist * a.x + h.x || std::abs(d.y) > Ray.HalfDist * a.y + h.y ||
        std::abs(d.z) > Ray.HalfDist * a.z + h.z)
        return false;
    if (float(std::abs(d.y * D.z - d.z * D.y)) > float(h.y * a.z + h.z * a.y))
        return false;
    if (float(std::abs(d.z * D.x - d.x * D.z)) > float(h.x * a.z + h.z * a.x))
        return false;
    if (float(std::abs(d.x * D.y - d.y * D.x)) > float(h.x * a.y + h.y * a.x))
        return false;
    return true;
}

} // namespace

bool IntersectTriangle(const TRTriangle &Tri, const TVector3d &Pos, const TVector3d &Dir, bool TestShadowOnly,
                       double &Distance) noexcept
{
    return HitTriangle(Tri, Pos, Dir, TestShadowOnly, Distance);
}

void TriangleNormalAndTexCoord(const TRTriangle &Tri, const TVector3d &Point, TVector3d &Normal,
                               TVector2f &TexCoord) noexcept
{
    const TVector3d d = Point - Tri.V[0];
    const float a = float(d * Tri.Perp);
    if (a < 1e-10f) {
        Normal = Tri.N[0];
        TexCoord = Tri.T[0];
        return;
    }
    const int k = Tri.vAxis;
    const float u = float((d.V[k] / a + Tri.V[0].V[k] - Tri.V[1].V[k]) / (Tri.V[2].V[k] - Tri.V[1].V[k]));
    Normal = Tri.N[0] + ((Tri.N[1] - Tri.N[0]) + (Tri.N[2] - Tri.N[1]) * u) * a;
    const double l = Normal.Length();
    if (l > 0)
        Normal = Normal / l;
    TexCoord.x = Tri.T[0].x + a * ((Tri.T[1].x - Tri.T[0].x) + (Tri.T[2].x - Tri.T[1].x) * u);
    TexCoord.y = Tri.T[0].y + a * ((Tri.T[1].y - Tri.T[0].y) + (Tri.T[2].y - Tri.T[1].y) * u);
}

// ---------------------------------------------------------------------------
// Lists

bool TRTriangleList::RayCastIntersect(const TVector3d &RayPos, const TVector3d &RayDir, int Level, PRTriangle &Tri,
                                      double &Distance, bool TestShadowOnly) const noexcept
{
    return HitList(FItems, RayPos, RayDir, Level, Tri, Distance, TestShadowOnly);
}

void TRTriangleList::SotByZ(const TMatrix4 &Matrix)
{
    std::vector<std::pair<double, PRTriangle>> keyed;
    keyed.reserve(FItems.size());
    for (PRTriangle t : FItems) {
        double z = VectorTransformPerspective(t->V[0], Matrix).z;
        z = std::max(z, VectorTransformPerspective(t->V[1], Matrix).z);
        z = std::max(z, VectorTransformPerspective(t->V[2], Matrix).z);
        keyed.emplace_back(z, t);
    }
    // A merge sort: the tolerance makes the order only roughly transitive,
    // which a quicksort may not survive; equal keys keep the mesh order.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first - b.first >= 0.001; });
    for (size_t i = 0; i < keyed.size(); ++i)
        FItems[i] = keyed[i].second;
}

// ---------------------------------------------------------------------------
// Meshes

TMeshObject::TMeshObject(TRCMtList &MtList, TTriMesh *Mesh, const TMatrix4 &Mt, int Level)
    : FMesh(Mesh), FLevel(Level)
{
    PrepareTriangles(MtList, Mt);
}

bool TMeshObject::PrepareTriangle(TRTriangle &R)
{
    TVector3d *V = R.V;
    if (VectorDistance(V[0], V[1]) < 1e-5 || VectorDistance(V[1], V[2]) < 1e-5 ||
        VectorDistance(V[0], V[2]) < 1e-5 || ((V[0] - V[1]) / (V[0] - V[2])).Length() < 1e-9)
        return false;
    PlaneFromPoints(V[0], V[1], V[2], R.Plane);
    for (TVector3d &n : R.N)
        if (n.Length() < 1e-10)
            n = R.Plane.N;
    R.Dominant_Axis = LargestAxis(R.Plane.N);
    if ((R.Plane.N.V[R.Dominant_Axis] < 0) != (R.Dominant_Axis == 1)) {
        std::swap(V[0], V[1]);
        std::swap(R.N[0], R.N[1]);
        std::swap(R.T[0], R.T[1]);
    }
    R.vAxis = LargestAxis(V[2] - V[1]);
    TVector3d e = V[1] - V[2];
    if (e.Length() < 0.001)
        return false;
    e.Normalize();
    const TVector3d f = V[0] - V[2];
    TVector3d p = e * (f * e) - f;
    if (std::abs(p.x) < 0.001 && std::abs(p.y) < 0.001 && std::abs(p.z) < 0.001)
        return false;
    p.Normalize();
    const double d = f * p;
    if (std::abs(d) < 1e-10)
        return false;
    R.Perp = p * (-1 / d);
    int iu, iv;
    ProjectionAxes(R.Dominant_Axis, iu, iv);
    R.b[0] = float(V[1].V[iv] - V[0].V[iv]);
    R.b[1] = float(V[1].V[iu] - V[0].V[iu]);
    R.b[2] = float(V[2].V[iv] - V[1].V[iv]);
    R.b[3] = float(V[2].V[iu] - V[1].V[iu]);
    R.b[4] = float(V[0].V[iv] - V[2].V[iv]);
    R.b[5] = float(V[0].V[iu] - V[2].V[iu]);
    return true;
}

void TMeshObject::PrepareTriangles(TRCMtList &MtList, const TMatrix4 &Mt)
{
    FTriData.resize(size_t(std::max(0, FMesh->TriCount())));
    int kept = 0;
    for (int l = 0; l < FMesh->TriListsCount(); ++l) {
        const TTriangleList *list = FMesh->GetTriList(l);
        TMaterial *src = list->Material() ? list->Material() : FMesh->Material();
        if (!src)
            continue;
        TRCMaterial *mt = MtList.Add(src);
        const TMatrix4 &tex = list->TextureMatrix().Matrix;
        for (const T3DTriangle &t : *list) {
            TRTriangle &r = FTriData[size_t(kept)];
            r = TRTriangle{};
            r.Mt = mt;
            r.Level = FLevel;
            r.V[0] = VectorTransform(t.Vertex1, Mt);
            r.V[1] = VectorTransform(t.Vertex2, Mt);
            r.V[2] = VectorTransform(t.Vertex3, Mt);
            r.N[0] = VectorRotate(t.Normal1, Mt);
            r.N[1] = VectorRotate(t.Normal2, Mt);
            r.N[2] = VectorRotate(t.Normal3, Mt);
            const TVector2f *tc[3] = {&t.TexCoord1, &t.TexCoord2, &t.TexCoord3};
            for (int i = 0; i < 3; ++i) {
                const TVector3d p = VectorTransform(TVector3d(tc[i]->x, tc[i]->y, 0), tex);
                r.T[i] = TVector2f{float(p.x), float(p.y)};
            }
            if (PrepareTriangle(r))
                ++kept;
        }
    }
    FTriCount = kept;
}

TKDMeshObject::TKDMeshObject(TMeshObject &Mesh)
{
    FItems.reserve(size_t(Mesh.TriCount()));
    for (int i = 0; i < Mesh.TriCount(); ++i)
        FItems.push_back(Mesh.GetTriangleAddr(i));
    UpdateDims();
}

void TKDMeshObject::UpdateDims() noexcept
{
    DimMin = TVector3d(NodeBoxFar, NodeBoxFar, NodeBoxFar);
    DimMax = TVector3d(-NodeBoxFar, -NodeBoxFar, -NodeBoxFar);
    for (PRTriangle t : FItems)
        for (const TVector3d &v : t->V) {
            VectorMin(DimMin, v, DimMin);
            VectorMax(DimMax, v, DimMax);
        }
}

// ---------------------------------------------------------------------------
// Nodes

TKDNode::TKDNode(TKDTree *Tree, TKDNode *Node) : FParentTree(Tree), FParentNode(Node)
{
    if (Node) {
        FPos = Node->FPos;
        FSize = Node->FSize;
        FLevel = Node->FLevel + 1;
    } else {
        FPos = ZeroVector;
        FSize = TVector3d(NodeBoxFar, NodeBoxFar, NodeBoxFar);
        FLevel = 1;
    }
}

TKDNode::~TKDNode() = default;

void TKDNode::Add(std::unique_ptr<TKDMeshObject> Mesh)
{
    Mesh->UpdateDims();
    FMeshes.push_back(std::move(Mesh));
}

int TKDNode::TriangleCount()
{
    if (FSplit)
        return FChildL->TriangleCount() + FChildR->TriangleCount();
    if (FIsLeaf)
        return FTriList.Count();
    int n = 0;
    for (const auto &m : FMeshes)
        n += m->Count();
    return n;
}

// The lazy split, once, under the tree's lock; readers that see the decision
// published without the lock see a finished node.
[[gnu::noinline]] bool TKDNode::DecideSplit()
{
    std::lock_guard<std::mutex> lock(FParentTree->FUpdateLock);
    if (!FTryToSplit.load(std::memory_order_relaxed))
        SplitNode(false);
    return FSplit;
}

void TKDNode::UpdateBounds()
{
    TVector3d mn(NodeBoxFar, NodeBoxFar, NodeBoxFar), mx(-NodeBoxFar, -NodeBoxFar, -NodeBoxFar);
    if (FMeshes.empty()) {
        mn = TVector3d(-1, -1, -1);
        mx = TVector3d(1, 1, 1);
    }
    for (const auto &m : FMeshes) {
        VectorMin(mn, m->DimMin, mn);
        VectorMax(mx, m->DimMax, mx);
    }
    VectorMax(mn, FPos - FSize, mn);
    VectorMin(mx, FPos + FSize, mx);
    for (int k = 0; k < 3; ++k) {
        const double c = (mn.V[k] + mx.V[k]) / 2;
        const double h = mx.V[k] - c + 1e-10;
        // The box only ever shrinks.
        if (h + 0.001 < FSize.V[k]) {
            FPos.V[k] = c;
            FSize.V[k] = h;
        }
    }
    const TKDViewParams &view = FParentTree->FView;
    bool first = true;
    for (int i = 0; i < 8; ++i) {
        const TVector3d corner(FPos.x + ((i & 1) ? FSize.x : -FSize.x), FPos.y + ((i & 2) ? FSize.y : -FSize.y),
                               FPos.z + ((i & 4) ? FSize.z : -FSize.z));
        const TVector3d s = VectorTransformPerspective(corner, view.WindowTransform);
        // Far-off corners of an unbounded box stay inside the integer range.
        const int x = int(std::clamp(std::nearbyint(s.x), -1e9, 1e9));
        const int y = view.Height - int(std::clamp(std::nearbyint(s.y), -1e9, 1e9));
        if (first) {
            FScrExtentMin = FScrExtentMax = TPoint{x, y};
            first = false;
        } else {
            FScrExtentMin = TPoint{std::min(FScrExtentMin.X, x), std::min(FScrExtentMin.Y, y)};
            FScrExtentMax = TPoint{std::max(FScrExtentMax.X, x), std::max(FScrExtentMax.Y, y)};
        }
    }
}

double TKDNode::SplitCost(int Axis, double Pos) const
{
    double low = 0, high = 0, both = 0;
    for (const auto &m : FMeshes) {
        if (m->DimMin.V[Axis] > Pos) {
            high += m->Count();
            continue;
        }
        if (m->DimMax.V[Axis] < Pos) {
            low += m->Count();
            continue;
        }
        for (int i = 0; i < m->Count(); ++i) {
            const PRTriangle t = m->GetTriangle(i);
            int above = 0;
            for (const TVector3d &v : t->V)
                above += v.V[Axis] > Pos;
            if (above == 3)
                ++high;
            else if (above == 0)
                ++low;
            else
                ++both;
        }
    }
    const auto S = [](const TVector3d &h) { return h.x * h.y + h.x * h.z + h.y * h.z; };
    TVector3d hl = FSize, hh = FSize;
    hl.V[Axis] = (Pos - (FPos.V[Axis] - FSize.V[Axis])) / 2;
    hh.V[Axis] = (FPos.V[Axis] + FSize.V[Axis] - Pos) / 2;
    return (S(hl) * (low + both) + S(hh) * (high + both)) / S(FSize) + 0.3;
}

bool TKDNode::ChooseSplit(int &Axis, double &Pos)
{
    if (FLevel > FParentTree->FMaxTreeDepth)
        return false;
    const int count = TriangleCount();
    if (count < 16)
        return false;
    double best = 1e25;
    for (int k = 0; k < 3; ++k) {
        if (FSize.V[k] <= 0)
            continue;
        const double cost = SplitCost(k, FPos.V[k]);
        if (cost < best) {
            best = cost;
            Axis = k;
            Pos = FPos.V[k];
        }
    }
    return count > best;
}

void TKDNode::MakeLeaf()
{
    TRTriangleList list;
    for (const auto &m : FMeshes)
        for (int i = 0; i < m->Count(); ++i)
            list.Add(m->GetTriangle(i));
    list.SotByZ(FParentTree->FView.Transform);
    FTriList = std::move(list);
    FIsLeaf = true;
}

void TKDNode::SplitNode(bool Recurse)
{
    try {
        int axis = 0;
        double s = 0;
        if (!ChooseSplit(axis, s)) {
            MakeLeaf();
        } else {
            TKDNode *L = &FParentTree->FNodes.emplace_back(FParentTree, this);
            TKDNode *R = &FParentTree->FNodes.emplace_back(FParentTree, this);
            const double lo = FPos.V[axis] - FSize.V[axis], hi = FPos.V[axis] + FSize.V[axis];
            L->FSize.V[axis] = (s - lo) / 2;
            L->FPos.V[axis] = lo + L->FSize.V[axis];
            R->FSize.V[axis] = (hi - s) / 2;
            R->FPos.V[axis] = hi - R->FSize.V[axis];
            // The children overlap a little, so a triangle on the plane is in both.
            L->FSize.V[axis] += 0.001;
            R->FSize.V[axis] += 0.001;
            for (const auto &m : FMeshes) {
                if (m->DimMin.V[axis] > s) {
                    R->Add(std::make_unique<TKDMeshObject>(*m));
                    continue;
                }
                if (m->DimMax.V[axis] < s) {
                    L->Add(std::make_unique<TKDMeshObject>(*m));
                    continue;
                }
                auto ml = std::make_unique<TKDMeshObject>(), mh = std::make_unique<TKDMeshObject>();
                for (int i = 0; i < m->Count(); ++i) {
                    const PRTriangle t = m->GetTriangle(i);
                    int above = 0;
                    for (const TVector3d &v : t->V)
                        above += v.V[axis] > s;
                    if (above > 0)
                        mh->Add(t);
                    if (above < 3)
                        ml->Add(t);
                }
                if (ml->Count() > 0)
                    L->Add(std::move(ml));
                if (mh->Count() > 0)
                    R->Add(std::move(mh));
            }
            L->UpdateBounds();
            R->UpdateBounds();
            if (Recurse) {
                L->SplitNode(true);
                R->SplitNode(true);
            }
            FChildL = L;
            FChildR = R;
            FSplitAxis = axis;
            FSplitPos = float(s);
            FMeshes.clear();
            FSplit = true;
        }
    } catch (const std::exception &e) {
        // The node keeps its triangles as a leaf: queries stay complete.
        FChildL = FChildR = nullptr;
        FSplit = false;
        try {
            if (!FIsLeaf)
                MakeLeaf();
        } catch (...) {
        }
        if (FParentTree->OnLog)
            FParentTree->OnLog(QStringLiteral("KD tree split failed: ") + QString::fromLocal8Bit(e.what()));
    }
    FTryToSplit.store(true, std::memory_order_release);
}

bool TKDNode::RayInNode(const TRCRayInfo &Ray) const noexcept { return NodeMeetsRay(*this, Ray); }

PRTriangle TKDNode::RayCastIntersect(TRCRayInfo &Ray)
{
    // Depth first, the near child first, without recursion: a far child waits
    // with the count of hits at the time, and is skipped when its near sibling
    // has hit before the split plane. A far hit is always the nearer one (the
    // distance only shrinks), so the last hit found is the answer.
    struct TPending
    {
        TKDNode *Far;
        const TKDNode *Parent;
        bool LowNear;
        int Hits;
    };
    TPending pending[64];   // at most one per level
    int top = 0, hits = 0;
    PRTriangle best = nullptr;
    TKDNode *n = this;
    for (;;) {
        const bool split = n->IsSplit();
        if ((split || n->FIsLeaf) && NodeMeetsRay(*n, Ray)) {
            if (split) {
                const bool lowNear = Ray.Dir.V[n->FSplitAxis] > 0;
                pending[top++] = {lowNear ? n->FChildR : n->FChildL, n, lowNear, hits};
                n = lowNear ? n->FChildL : n->FChildR;
                continue;
            }
            PRTriangle tri = nullptr;
            if (HitList(n->FTriList.Items(), Ray.Pos, Ray.Dir, Ray.RecurseLevel, tri, Ray.Distance,
                        Ray.TestShadowOnly)) {
                if (Ray.TestShadowOnly)
                    return tri;
                best = tri;
                ++hits;
                Ray.HalfDist = Ray.Distance / 2;
                Ray.Mid = Ray.Pos + Ray.Dir * Ray.HalfDist;
            }
        }
        n = nullptr;
        while (top > 0) {
            const TPending &p = pending[--top];
            if (hits > p.Hits) {
                const int axis = p.Parent->FSplitAxis;
                const double at = Ray.Pos.V[axis] + Ray.Dir.V[axis] * Ray.Distance;
                if (p.LowNear ? at < p.Parent->FSplitPos : at > p.Parent->FSplitPos)
                    continue;
            }
            n = p.Far;
            break;
        }
        if (!n)
            return best;
    }
}

// ---------------------------------------------------------------------------
// The tree

TKDTree::TKDTree(TModel3D *Model) : FModel(Model) {}

TKDTree::~TKDTree() { Clear(); }

void TKDTree::Clear()
{
    FRoot = nullptr;
    FNodes.clear();
    SelNode = nullptr;
    FMeshes.clear();
}

void TKDTree::AddObjects(TRCMtList &MtList, T3DObjectList *List, const TMatrix4 &OwnerMt, int Level)
{
    if (!List)
        return;
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *obj = List->GetObjectByIndex(i);
        const int level = obj->RayTraced();
        if (level <= 0)
            continue;
        const int effective = std::max(level, Level);
        const TMatrix4 mt = MatrixMultiplyAffine(OwnerMt, obj->LocalMatrix());
        TObject3D *shown = obj;
        if (auto *clone = dynamic_cast<T3DObjectClone *>(obj)) {
            shown = clone->Original();
            if (!shown)
                continue;
        }
        if (auto *mesh = dynamic_cast<TTriMesh *>(shown))
            FMeshes.push_back(std::make_unique<TMeshObject>(MtList, mesh, mt, effective));
        else if (auto *list = dynamic_cast<T3DObjectList *>(shown))
            AddObjects(MtList, list, mt, effective);
    }
}

void TKDTree::Build(bool Recurse)
{
    SelNode = nullptr;
    FRoot = nullptr;
    FNodes.clear();
    FRoot = &FNodes.emplace_back(this, nullptr);
    for (const auto &m : FMeshes)
        if (m->TriCount() > 0)
            FRoot->Add(std::make_unique<TKDMeshObject>(*m));
    FRoot->UpdateBounds();
    FRoot->SplitNode(Recurse);
}

PRTriangle TKDTree::RayCastIntersect(TRCRayInfo &Ray)
{
    if (!FRoot)
        return nullptr;
    Ray.HalfDist = Ray.Distance / 2;
    Ray.AbsDir = VectorAbs(Ray.Dir);
    Ray.Mid = Ray.Pos + Ray.Dir * Ray.HalfDist;
    return FRoot->RayCastIntersect(Ray);
}

namespace {

QString NodeLabel(TKDNode *N)
{
    const int count = N->TriangleCount();
    QString s = QString::number(count);
    if (N->IsSplit() && count > 0) {
        const double share = 100.0 * (N->ChildL()->TriangleCount() + N->ChildR()->TriangleCount()) / count;
        s += QStringLiteral(" (") + FormatMaxDecimals(share, 2) + QStringLiteral("%)");
    }
    return s;
}

void NodeLines(TKDNode *N, int Depth, QString &Out)
{
    Out += QString(Depth * 2, QLatin1Char(' ')) + NodeLabel(N) + QLatin1Char('\n');
    if (N->IsSplit()) {
        NodeLines(N->ChildL(), Depth + 1, Out);
        NodeLines(N->ChildR(), Depth + 1, Out);
    }
}

void NodeItems(TKDNode *N, QTreeWidgetItem *Item)
{
    Item->setText(0, NodeLabel(N));
    Item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void *>(N)));
    if (N->IsSplit()) {
        NodeItems(N->ChildL(), new QTreeWidgetItem(Item));
        NodeItems(N->ChildR(), new QTreeWidgetItem(Item));
    }
}

} // namespace

QString TKDTree::TreeText()
{
    QString s;
    if (FRoot)
        NodeLines(FRoot, 0, s);
    return s;
}

void TKDTree::ShowTree()
{
    if (!FRoot)
        return;
    QDialog dlg;
    auto *layout = new QVBoxLayout(&dlg);
    auto *tree = new QTreeWidget(&dlg);
    tree->setHeaderHidden(true);
    layout->addWidget(tree);
    NodeItems(FRoot, new QTreeWidgetItem(tree));
    tree->expandAll();
    QObject::connect(tree, &QTreeWidget::currentItemChanged, &dlg, [this](QTreeWidgetItem *Item) {
        SelNode = Item ? static_cast<TKDNode *>(Item->data(0, Qt::UserRole).value<void *>()) : nullptr;
    });
    dlg.resize(400, 600);
    dlg.exec();
}

QString TKDTree::CalcSpeed()
{
    const TVector3d c = FModel ? FModel->GCenter() : ZeroVector;
    const double r = FModel ? FModel->SphereRad() : 1;
    std::mt19937_64 gen(1);
    std::uniform_real_distribution<double> rnd(0, 1);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < 10001; ++i) {
        TRCRayInfo ray;
        ray.Pos = TVector3d(c.x + r * (rnd(gen) - 0.5), c.y + r * (rnd(gen) - 0.5), c.z + r * (rnd(gen) - 0.5));
        ray.Dir = TVector3d(rnd(gen), rnd(gen), rnd(gen));
        if (ray.Dir.Length() < 1e-12)
            ray.Dir = XAxis;
        ray.Dir.Normalize();
        ray.Distance = r;
        ray.RecurseLevel = 1;
        RayCastIntersect(ray);
    }
    const double ms = std::max<qint64>(1, timer.elapsed());
    return QStringLiteral("KD tree speed is ") + FormatMaxDecimals(1e4 / ms, 3) + QStringLiteral(" thousand query per second");
}
