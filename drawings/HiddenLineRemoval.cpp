/*
 * Projects meshes and edge polylines into segments and occluding triangles, then cuts the segments
 * so that covered parts move to the hidden list. The add methods work under the current
 * TransformationMatrix and AddEdgeMode, so both must be set before them. HideLines then copies the
 * visible list into a kd-tree, runs the triangles down it and gathers what is left; before that
 * the visible list may still hold covered parts. Tree and lists hold bare pointers to lines in the
 * model's store, and those lines are shortened in place.
 */
#include "drawings/HiddenLineRemoval.h"

#include "furniture/Fasteners.h"
#include "geometry/GeomConsts.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/TriangleEdges3D.h"
#include "geometry/VectorListsLib.h"

#include <algorithm>
#include <cmath>

namespace drawings {

namespace {

// How far past an end a cut still counts as reaching it, and how far behind a
// plane a point must lie to be hidden by it.
constexpr double HLEps = 1e-5;

// Restores the view transformation when the scaled object has been added
// (or adding it failed).
class THLMatrixGuard
{
public:
    // The old matrix is saved in the initialiser list, before the body overwrites M. M has to
    // outlive the guard.
    THLMatrixGuard(TMatrix4 &M, const TMatrix4 &Temp) noexcept : FRef(M), FSaved(M) { M = Temp; }
    ~THLMatrixGuard() { FRef = FSaved; }
    THLMatrixGuard(const THLMatrixGuard &) = delete;
    THLMatrixGuard &operator=(const THLMatrixGuard &) = delete;

private:
    TMatrix4 &FRef;
    TMatrix4 FSaved;
};

// Whether T could cover any part of the box: the two overlap in x and y, and the box's farthest z
// reaches at least T's nearest z. Touching counts as overlap. The test is coarse; HideByTriangle
// settles the rest.
inline bool HLBoxBehind(const TVector3d &Min, const TVector3d &Max, const THLTriangle &T) noexcept
{
    return Max.z >= T.Min.z && T.Min.x <= Max.x && T.Min.y <= Max.y && T.Max.x >= Min.x && T.Max.y >= Min.y;
}

} // namespace

// --- THLLine ------------------------------------------------------------------

void THLLine::UpdateData() noexcept
{
    Min = TVector3d(std::min(Pos1.x, Pos2.x), std::min(Pos1.y, Pos2.y), std::min(Pos1.z, Pos2.z));
    Max = TVector3d(std::max(Pos1.x, Pos2.x), std::max(Pos1.y, Pos2.y), std::max(Pos1.z, Pos2.z));
    LineDir = Pos2 - Pos1;
}

// Min, Max and LineDir are copied, not recomputed, so Src must be up to date with its end points.
void THLLine::Assign(const THLLine &Src) noexcept
{
    Pos1 = Src.Pos1;
    Pos2 = Src.Pos2;
    LineDir = Src.LineDir;
    Min = Src.Min;
    Max = Src.Max;
}

// --- THLKDNode ----------------------------------------------------------------

THLKDNode::THLKDNode(THLKDNode *AOwner) noexcept : FOwner(AOwner), FLevel(AOwner ? AOwner->FLevel + 1 : 0) {}

THLKDNode::~THLKDNode() = default;

// The box is widened by HLEps, so lines lying in one plane still get some thickness. The root
// takes it as it is; a child also stays within the half Split gave it, which keeps its box inside
// the parent's and lets HideByTriangle drop a whole subtree on one test. A node without lines
// keeps the box it had.
void THLKDNode::CalcBounds() noexcept
{
    if (FLinesList.empty())
        return;
    TVector3d mn = FLinesList[0]->Min, mx = FLinesList[0]->Max;
    for (const THLLine *l : FLinesList)
        for (int a = 0; a < 3; ++a) {
            mn[a] = std::min(mn[a], l->Min[a]);
            mx[a] = std::max(mx[a], l->Max[a]);
        }
    for (int a = 0; a < 3; ++a) {
        mn[a] -= HLEps;
        mx[a] += HLEps;
    }
    if (!FOwner) {
        FGMin = mn;
        FGMax = mx;
        return;
    }
    for (int a = 0; a < 3; ++a) {
        FGMin[a] = std::max(mn[a], FGMin[a]);
        FGMax[a] = std::min(mx[a], FGMax[a]);
    }
}

// A line touching X counts as straddling. With 8 lines left, 7 right and 5 straddling the cost is
// (15 + 10) / 20 = 1.25; 1 is a clean separation and 2 means that every line straddles.
double THLKDNode::SplitCost(int Axis, double X) const noexcept
{
    if (FLinesList.empty())
        return 0;
    int left = 0, right = 0, mid = 0;
    for (const THLLine *l : FLinesList) {
        if (l->Min[Axis] > X)
            ++right;
        else if (l->Max[Axis] < X)
            ++left;
        else
            ++mid;
    }
    return double(left + right + 2 * mid) / double(FLinesList.size());
}

void THLKDNode::Split()
{
    CalcBounds();
    // Small or deep nodes stay leaves. The level limit also bounds the recursion when cuts keep
    // leaving nearly all lines on one side.
    if (FLevel > 20 || FLinesList.size() < 15)
        return;
    // Starting at the worst cost, an axis is taken only if its middle cut separates at least one
    // line; the earlier axis wins a tie.
    double best = 2.0;
    int axis = 0;
    double pos = 0;
    for (int a = 0; a < 3; ++a) {
        const double x = (FGMin[a] + FGMax[a]) * 0.5;
        const double c = SplitCost(a, x);
        if (c < best) {
            best = c;
            axis = a;
            pos = x;
        }
    }
    // The cost is 1 plus the straddling share, so a cut is made only when fewer than 80 % of the
    // lines would stay in this node.
    FSplitted = best < 1.8;
    if (!FSplitted)
        return;
    FSplitAxis = axis;
    FSplitPos = pos;
    FChildL = std::make_unique<THLKDNode>(this);
    FChildR = std::make_unique<THLKDNode>(this);
    // The halves must be in place before the children split, because their CalcBounds narrows
    // these boxes and does not start from nothing.
    FChildL->FGMin = FChildR->FGMin = FGMin;
    FChildL->FGMax = FChildR->FGMax = FGMax;
    FChildL->FGMax[axis] = pos;
    FChildR->FGMin[axis] = pos;
    // Last to first, as the lines are taken out; the children keep that order.
    std::vector<THLLine *> stay;
    stay.reserve(FLinesList.size());
    for (size_t i = FLinesList.size(); i-- > 0;) {
        THLLine *l = FLinesList[i];
        // A line that touches the plane goes to neither child, so each line sits in exactly one
        // node and meets a triangle once.
        if (l->Min[axis] > pos)
            FChildR->FLinesList.push_back(l);
        else if (l->Max[axis] < pos)
            FChildL->FLinesList.push_back(l);
        else
            stay.push_back(l);
    }
    std::reverse(stay.begin(), stay.end());
    FLinesList.swap(stay);
    FChildL->Split();
    FChildR->Split();
}

// Appends to Out without clearing it. After HideLines the visible list therefore follows the tree,
// not the order in which lines were added.
void THLKDNode::CollectLines(std::vector<THLLine *> &Out) const
{
    if (FChildL)
        FChildL->CollectLines(Out);
    if (FChildR)
        FChildR->CollectLines(Out);
    Out.insert(Out.end(), FLinesList.begin(), FLinesList.end());
}

// --- THLModel -----------------------------------------------------------------

THLModel::THLModel() = default;
THLModel::~THLModel() = default;

// Pointers obtained from the line getters dangle after this. The matrix and the mode settings stay
// as they are.
void THLModel::Clear()
{
    FLines.clear();
    FHiddenLines.clear();
    FTriangles.clear();
    FStore.clear();
}

// z is left out on purpose of the test: a segment running straight along the view direction
// projects to a point and counts as degenerate however long it is.
bool THLModel::IsDegenerate(const TVector3d &P1, const TVector3d &P2) noexcept
{
    return std::abs(P2.x - P1.x) < GeomAccuracy && std::abs(P2.y - P1.y) < GeomAccuracy;
}

// The line is only stored here; the caller must put it in a list, or it stays unreachable until
// Clear.
THLLine *THLModel::NewLine(const TVector3d &P1, const TVector3d &P2, TObject3D *AOwner)
{
    return &FStore.emplace_back(P1, P2, AOwner);
}

size_t THLModel::MemoryBytes() const noexcept
{
    return FStore.size() * sizeof(THLLine) + (FLines.capacity() + FHiddenLines.capacity()) * sizeof(THLLine *) +
           FTriangles.capacity() * sizeof(THLTriangle);
}

// The object's placement acts first and the view second. A null Obj gives the bare view matrix.
TMatrix4 THLModel::GetObjectMatrix(const TObject3D *Obj) const noexcept
{
    if (TransformObjects && Obj)
        return MatrixMultiply(TransformationMatrix, Obj->GlobalMatrix());
    return TransformationMatrix;
}

// Obj must not be null. With Scale 2 and the centre at x = 10, a point at x = 12 goes to 2, then
// 4, then back to 14, before the view is applied.
TMatrix4 THLModel::GetScaleMatrix(const TObject3D *Obj, double Scale) const
{
    const TVector3d c = Obj->ObjectToGlobal(Obj->GCenter());
    // To the centre, scaled, back, then the view (MatrixMultiply(A, B)
    // transforms by B first).
    TMatrix4 m = MatrixMultiply(MakeScaleMatrix(Scale, Scale, Scale), MakeTranslationMatrixV(-c));
    m = MatrixMultiply(MakeTranslationMatrixV(c), m);
    return MatrixMultiply(TransformationMatrix, m);
}

void THLModel::AddLine(const TVector3d &Pos1, const TVector3d &Pos2, TObject3D *AOwner, bool Hidden)
{
    if (IsDegenerate(Pos1, Pos2))
        return;
    (Hidden ? FHiddenLines : FLines).push_back(NewLine(Pos1, Pos2, AOwner));
}

// An object with a list is only descended into, never tried as a mesh itself. Anything that is
// neither a list nor a mesh is ignored.
void THLModel::AddObject(TObject3D *Obj)
{
    if (!Obj)
        return;
    if (Obj->List()) {
        T3DObjectList *list = Obj->AsList();
        for (int i = 0; i < list->Count(); ++i)
            AddObject((*list)[i]);
    } else if (Obj->InheritsFrom(TTriMesh::StaticClass()))
        AddMesh(static_cast<TTriMesh *>(Obj));
}

// The guard's matrix stays in force for the whole recursion, so the members of a list scale about
// the common centre of Obj, not each about its own.
void THLModel::AddObjectScale(TObject3D *Obj, double Scale)
{
    THLMatrixGuard guard(TransformationMatrix, GetScaleMatrix(Obj, Scale));
    AddObject(Obj);
}

void THLModel::AddObjectEdgesScale(TObject3D *Obj, double Scale)
{
    THLMatrixGuard guard(TransformationMatrix, GetScaleMatrix(Obj, Scale));
    AddObjectEdges(Obj);
}

// Lines go to the visible list whatever AddEdgeMode says. Members of a list are visited too, each
// with its own matrix.
void THLModel::AddObjectEdges(TObject3D *Obj)
{
    if (!Obj)
        return;
    const TMatrix4 m = GetObjectMatrix(Obj);
    // An edge is a polyline: n vertices give n - 1 segments, and an edge with fewer than two gives
    // none.
    if (const T3DEdgeList *edges = Obj->GetEdges())
        for (const T3DEdge &e : *edges)
            for (int i = 0; i + 1 < e.Count(); ++i) {
                const TVector3d a = VectorTransformPerspective(e.Vertices(i), m);
                const TVector3d b = VectorTransformPerspective(e.Vertices(i + 1), m);
                if (!IsDegenerate(a, b))
                    FLines.push_back(NewLine(a, b, Obj));
            }
    if (Obj->InheritsFrom(TTriMesh::StaticClass())) {
        const auto *mesh = static_cast<const TTriMesh *>(Obj);
        for (int l = 0; l < mesh->TriListsCount(); ++l) {
            const TSilhouetteData *s = mesh->GetTriList(l)->SilhouetteData();
            if (!s)
                continue;
            // Silhouette points are stored in pairs, two for each segment, so an odd last point is
            // passed over.
            for (int k = 0; 2 * k + 1 < s->Edges.Count(); ++k) {
                const TVector3d a = VectorTransformPerspective(s->Edges[2 * k], m);
                const TVector3d b = VectorTransformPerspective(s->Edges[2 * k + 1], m);
                if (!IsDegenerate(a, b))
                    FLines.push_back(NewLine(a, b, Obj));
            }
        }
    }
    if (Obj->List()) {
        T3DObjectList *list = Obj->AsList();
        for (int i = 0; i < list->Count(); ++i)
            AddObjectEdges((*list)[i]);
    }
}

void THLModel::AddMesh(TTriMesh *Mesh)
{
    const TMatrix4 m = GetObjectMatrix(Mesh);
    int n = 0;
    for (int l = 0; l < Mesh->TriListsCount(); ++l)
        n += Mesh->GetTriList(l)->Count();
    // At least the room asked for, growing geometrically over many meshes.
    const auto grow = [](auto &V, size_t Need) {
        // Doubling keeps many small meshes from reallocating each time: with capacity 1000 and a
        // need of 1010, room for 2000 is reserved.
        if (Need > V.capacity())
            V.reserve(std::max(Need, V.capacity() * 2));
    };
    grow(FTriangles, FTriangles.size() + size_t(n));
    grow(FLines, FLines.size() + size_t(n / 2));
    for (int l = 0; l < Mesh->TriListsCount(); ++l) {
        const TTriangleList *list = Mesh->GetTriList(l);
        const TMaterial *mat = list->Material() ? list->Material() : Mesh->Material();
        // The triangle list's own material wins over the mesh's, and no material at all counts as
        // opaque. A triangle too transparent to occlude still contributes its edges.
        const bool occludes = (!mat || double(mat->TransparentValue()) <= TransparencyThresold) && AddTriangles;
        for (const T3DTriangle &t : *list)
            AddTriangle(t, m, occludes, Mesh);
    }
    // AddObjectEdges stores projected copies of the points, so the fastener's Build afterwards
    // cannot alter lines already added. Its dynamic edges are cleared before UpdateEdges, ahead of
    // that copying.
    if (Mesh->DS() && Mesh->DS()->C3D() && AddEdgeMode != hlaemDoNotAdd) {
        auto *fastener = Mesh->InheritsFrom(TFastener::StaticClass()) ? static_cast<TFastener *>(Mesh) : nullptr;
        if (fastener)
            fastener->GetEdges()->ClearDynamicEdges();
        Mesh->UpdateEdges();
        AddObjectEdges(Mesh);
        if (fastener)
            fastener->Build();
    }
}

void THLModel::AddTriangle(const T3DTriangle &Triangle, const TMatrix4 &M, bool Occludes, TObject3D *Owner)
{
    const TVector3d a = VectorTransformPerspective(Triangle.Vertex1, M);
    const TVector3d b = VectorTransformPerspective(Triangle.Vertex2, M);
    const TVector3d c = VectorTransformPerspective(Triangle.Vertex3, M);
    // Between two vectors / is the cross product and * the dot product. The length here is twice
    // the triangle's area after projection, so one with perpendicular legs of 0.05 and 0.1 gives
    // 0.005 and is dropped together with its edges.
    TVector3d n = (b - a) / (c - a);
    if (n.Length() < 0.01)
        return;
    if (InvertedMatrix)
        n = -n;   // the normal of (B, A, C)
    n.Normalize();
    // In automatic mode the edges of back-facing and edge-on triangles go straight to the hidden
    // list; those of front-facing ones start as visible, whether or not the triangle occludes.
    bool hidden = true;
    if (n.z > 0) {
        if (Occludes) {
            THLTriangle &t = FTriangles.emplace_back();
            t.Pos1 = a;
            t.Pos2 = b;
            t.Pos3 = c;
            t.Normal = n;
            t.Plane.N = n;
            // Chosen so that N * p + d is zero for points p on the plane.
            t.Plane.d = -(n * a);
            for (int k = 0; k < 3; ++k) {
                t.Min[k] = std::min({a[k], b[k], c[k]});
                t.Max[k] = std::max({a[k], b[k], c[k]});
            }
        }
        hidden = false;
    }
    if (AddEdgeMode == hlaemDoNotAdd)
        return;
    if (AddEdgeMode == hlaemVisible)
        hidden = false;
    std::vector<THLLine *> &dest = hidden ? FHiddenLines : FLines;
    const auto edge = [&](bool Flag, const TVector3d &P, const TVector3d &Q) {
        if (Flag && !IsDegenerate(P, Q))
            dest.push_back(NewLine(P, Q, Owner));
    };
    edge(Triangle.Edge12, a, b);
    edge(Triangle.Edge23, b, c);
    edge(Triangle.Edge31, c, a);
}

// Cancelling stops after the current triangle but still collects the lines, so the model stays
// usable with only part of the hiding done. With 2000 triangles progress is reported at 25, 50, 75
// and finally 100 percent, the last also after a cancel.
void THLModel::HideLines()
{
    THLKDNode root;
    root.FLinesList = FLines;
    root.Split();
    const int count = int(FTriangles.size());
    bool cancel = false;
    for (int i = 0; i < count && !cancel; ++i) {
        HideByTriangle(&root, FTriangles[size_t(i)]);
        if (OnProgress && i > 0 && i % 500 == 0)
            OnProgress(double(i) * 100 / double(count), cancel);
    }
    if (OnProgress) {
        bool ignored = false;
        OnProgress(100, ignored);
    }
    // The list is rebuilt from the tree because cutting has added pieces to the nodes and taken
    // fully covered lines out of them.
    FLines.clear();
    root.CollectLines(FLines);
}

// Node boxes are not updated while cutting: pieces lie within the line they came from, so the old
// box still encloses them.
void THLModel::HideByTriangle(THLKDNode *Node, const THLTriangle &T)
{
    if (!HLBoxBehind(Node->FGMin, Node->FGMax, T))
        return;
    std::vector<THLLine *> &lines = Node->FLinesList;
    bool removed = false;
    const TVector3d &n = T.Normal;
    // Going backwards by index lets new pieces be appended without being visited again for this
    // triangle, and survives a reallocation of the list.
    for (size_t i = lines.size(); i-- > 0;) {
        THLLine *l = lines[i];
        if (!HLBoxBehind(l->Min, l->Max, T))
            continue;
        // Signed distances from the triangle's plane, positive on the side away from the viewer. A
        // line with no end more than HLEps behind is left alone, which spares the triangle's own
        // edges.
        const double d1 = (l->Pos1 - T.Pos1) * n, d2 = (l->Pos2 - T.Pos1) * n;
        if (d1 < HLEps && d2 < HLEps)
            continue;
        double tmin = 0, tmax = 1;
        if (d1 < -HLEps || d2 < -HLEps) {
            const double dn = l->LineDir * n;
            if (std::abs(dn) > 0.001) {
                // Where the line pierces the plane; only the part behind it can be hidden. With d1
                // = -1 and d2 = 3, dn is 4 and t is 0.25, so hiding is limited to 0.25..1. If Pos2
                // is the end in front, the part before t is kept instead.
                const double t = -d1 / dn;
                if (d1 < -HLEps) {
                    if (t > 0.99999)
                        continue;
                    tmin = std::max(tmin, t);
                } else {
                    if (t < HLEps)
                        continue;
                    tmax = std::min(tmax, t);
                }
            }
        }
        // The line's crossings with the triangle's sides in x-y; the side
        // vectors in single precision, so every build cuts alike.
        const TVector3d &D = l->LineDir;
        double tlo = 0, thi = 0;
        bool crossed = false;
        // Solves Pos1 + t * D = E1 + s * (E2 - E1) in x and y. Only s is limited, to the side's
        // length; t may fall outside 0..1, so a line wholly inside the triangle still gets
        // crossings beyond both ends. A parallel side adds nothing.
        const auto side = [&](const TVector3d &E1, const TVector3d &E2) {
            const double ex = double(float(E2.x - E1.x)), ey = double(float(E2.y - E1.y));
            const double den = ex * D.y - ey * D.x;
            if (std::abs(den) < 1e-10)
                return;
            const double qx = l->Pos1.x - E1.x, qy = l->Pos1.y - E1.y;
            const double div = D.x * ey - D.y * ex;
            const double s = (D.x * qy - D.y * qx) / div;
            if (s < -HLEps || s > 1 + HLEps)
                return;
            const double t = (ex * qy - ey * qx) / div;
            if (!crossed) {
                tlo = thi = t;
                crossed = true;
            } else {
                tlo = std::min(tlo, t);
                thi = std::max(thi, t);
            }
        };
        side(T.Pos1, T.Pos2);
        side(T.Pos2, T.Pos3);
        // A line passing through a triangle meets at least two sides, so missing the first two
        // rules out the third.
        if (!crossed)
            continue;
        side(T.Pos3, T.Pos1);
        // The covered span must have some length and overlap the part behind the plane by more
        // than a rounding error.
        if (!(thi - HLEps >= tlo && tlo <= tmax - HLEps && thi >= tmin + HLEps))
            continue;
        tlo = std::max(tlo, tmin);
        thi = std::min(thi, tmax);
        THLLine *current = l;
        // A line from x = 0 to 10 covered over t = 0.25..0.55 is a middle cut: 2.5..5.5 becomes
        // hidden, 0..2.5 becomes a new visible line and the old one keeps 5.5..10.
        if (tlo < HLEps) {
            if (thi >= 0.99999)
                current = nullptr;
            else {   // head
                const TVector3d p = l->FindPos(thi);
                FHiddenLines.push_back(NewLine(l->Pos1, p, l->Owner));
                l->Pos1 = p;
                l->UpdateData();
            }
        } else if (thi <= 0.99999) {   // middle
            // Both points are taken before any end moves, because FindPos depends on Pos1 and
            // LineDir.
            const TVector3d p = l->FindPos(tlo), q = l->FindPos(thi);
            FHiddenLines.push_back(NewLine(p, q, l->Owner));
            current = NewLine(l->Pos1, p, l->Owner);
            l->Pos1 = q;
            l->UpdateData();
        } else {   // tail
            const TVector3d p = l->FindPos(tlo);
            FHiddenLines.push_back(NewLine(p, l->Pos2, l->Owner));
            l->Pos2 = p;
            l->UpdateData();
        }
        if (!current) {
            // The slot is only emptied here, since erasing inside the loop would shift the
            // entries; all empty slots are removed in one pass below.
            lines[i] = nullptr;
            removed = true;
            FHiddenLines.push_back(l);
        } else if (current != l)
            lines.push_back(current);
    }
    if (removed)
        lines.erase(std::remove(lines.begin(), lines.end(), nullptr), lines.end());
    // Straddling lines stay in the upper nodes, so the children are searched in addition to this
    // node's own lines.
    if (Node->FSplitted) {
        HideByTriangle(Node->FChildL.get(), T);
        HideByTriangle(Node->FChildR.get(), T);
    }
}

// Only x and y reach the canvas; z is dropped after the transformation.
void THLModel::Draw(IHLCanvas &Canvas, const TMatrix4 &Transform, bool Hidden) const
{
    for (const THLLine *l : Hidden ? FHiddenLines : FLines) {
        const TVector3d a = VectorTransform(l->Pos1, Transform), b = VectorTransform(l->Pos2, Transform);
        Canvas.MoveTo(int(std::nearbyint(a.x)), int(std::nearbyint(a.y)));
        Canvas.LineTo(int(std::nearbyint(b.x)), int(std::nearbyint(b.y)));
    }
}

// x and y run from -1 to 1, with y pointing up while pixel rows run down. On 800 x 600, the point
// (0.5, 0.5) lands at pixel (600, 150).
void THLModel::Draw(IHLCanvas &Canvas, int Width, int Height, bool Hidden) const
{
    const auto px = [&](const TVector3d &p, int &X, int &Y) {
        X = int(std::nearbyint((p.x + 1) * Width * 0.5));
        Y = int(std::nearbyint((p.y - 1) * (-Height * 0.5)));
    };
    for (const THLLine *l : Hidden ? FHiddenLines : FLines) {
        int x, y;
        px(l->Pos1, x, y);
        Canvas.MoveTo(x, y);
        px(l->Pos2, x, y);
        Canvas.LineTo(x, y);
    }
}

} // namespace drawings
