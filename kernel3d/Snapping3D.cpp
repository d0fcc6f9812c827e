// The designer's snapping: every candidate is projected to the window and
// compared with the cursor; boxes prune whole subtrees first, so a mouse move
// over a large model projects only what lies near the cursor.
#include "kernel3d/Snapping3D.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "geometry/Geometry2DElements.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
// Whether the window rectangle of Obj's own box, seen through M, has a width
// and holds the cursor strictly inside once grown by Grow on every side.
bool BoxNearCursor(const TObject3D *Obj, const TMatrix4 &M, double cx, double cy, double Grow) noexcept
{
    // The box is in Obj's own coordinates, so M must lead from there straight to the window.
    const TVector3d &a = Obj->GMin(), &b = Obj->GMax();
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (int i = 0; i < 8; ++i) {
        // The bits of i choose the corner: i = 5 (binary 101) takes b.x, a.y and b.z.
        const TVector3d s = VectorTransformPerspective(TVector3d(i & 1 ? b.x : a.x, i & 2 ? b.y : a.y, i & 4 ? b.z : a.z), M);
        x0 = std::min(x0, s.x);
        x1 = std::max(x1, s.x);
        y0 = std::min(y0, s.y);
        y1 = std::max(y1, s.y);
    }
    return x1 - x0 > 0 && cx > x0 - Grow && cx < x1 + Grow && cy > y0 - Grow && cy < y1 + Grow;
}

// State of one search for a snap point. Walk goes down the tree, Edges and GridNode produce
// candidates, and Offer alone decides which is kept. Best starts as the search radius and then
// holds the distance of the kept candidate, so box pruning tightens as the search goes on.
struct TBindSearch
{
    TDesigner3D *DS;
    double X, Y;
    TBindPointTypes Types;
    double Best;
    double BestDepth = 1e25;
    TObject3D *Result = nullptr;
    TBindPointType BestType;
    TVector3d Pos{};
    TParamAnchor *Anchor;
    const T3DPointFilter &Filter;

    // P is in the object's coordinates; MW takes it to the window and MM to the model. Distance to
    // the cursor decides first, then depth, then the lower point type.
    void Offer(const TVector3d &P, TBindPointType T, TObject3D *Obj, TObject3D *Clone, const TMatrix4 &MW,
               const TMatrix4 &MM)
    {
        const TVector3d s = VectorTransformPerspective(P, MW);
        const TVector3d model = VectorTransform(P, MM);
        if (Filter && !Filter(model))
            return;
        const double d = std::hypot(X - s.x, Y - s.y);
        if (d > Best + 0.001)
            return;
        // Reached when the candidate is not clearly nearer to the cursor and not clearly in front.
        // It can then win only at equal depth with a lower type. With Best = 5, a point at 5.0005
        // replaces the kept one if it lies in front of it. The first candidate in range passes at
        // once, since BestDepth starts at 1e25.
        if (!(d < Best - 0.001) && !(s.z < BestDepth - 1e-10)) {
            if (!(T < BestType) || !(s.z < BestDepth + 1e-10))
                return;
        }
        // Visibility is asked last, so only candidates that would otherwise win are tested.
        if (!DS->IsPointVisible(model, false))
            return;
        Pos = model;
        Best = d;
        BestDepth = s.z;
        Result = Obj;
        BestType = T;
        if (Anchor) {
            // Cleared first so that nothing of an earlier, beaten candidate remains. Clone is null
            // for an object not reached through a clone.
            Anchor->Clear();
            Anchor->SetObj(Obj);
            Anchor->SetClone(static_cast<T3DObjectClone *>(Clone));
        }
    }

    // Offers only the grid node nearest to where the cursor's ray meets the grid, instead of
    // projecting every node.
    void GridNode(const T3DEdge &E, TObject3D *Obj, TObject3D *Clone, const TMatrix4 &MW, const TMatrix4 &MM)
    {
        TVector3d rp, rd;
        DS->GetRayFromPoint(X, Y, rp, rd);
        // The grid's position and directions are in object coordinates, so the ray is brought
        // there too.
        rp = Obj->GlobalToObject(rp);
        rd = Obj->NGlobalToObject(rd);
        const TVector3d n = E.GridNormal();
        // A one-sided grid is offered only when the ray runs against its normal, that is, when its
        // front is seen.
        if (!E.TwoSided() && !(n * rd < 0))
            return;
        double t = 0;
        if (!RayPlaneParam(rp, rd, E.Pos(), n, t))
            return;
        const TVector3d r = rp + rd * t - E.Pos();
        const double fi = (r * E.Dir1()) / E.Step1(), fj = (r * E.Dir2()) / E.Step2();
        // A grid without steps (a damaged file) has no nodes to offer.
        if (!(std::abs(fi) < 1e9 && std::abs(fj) < 1e9))
            return;
        // With a step of 10 and an offset of 27 along Dir1, fi is 2.7 and node 3 is taken. Indices
        // run from 0 to the count inclusive, so a count of 5 has six nodes; a hit that rounds
        // outside gives no candidate.
        const int64_t i = Round(fi), j = Round(fj);
        if (i < 0 || i > E.Count1() || j < 0 || j > E.Count2())
            return;
        Offer(E.Pos() + E.Dir1() * (double(i) * E.Step1()) + E.Dir2() * (double(j) * E.Step2()), bptEnd, Obj,
              Clone, MW, MM);
    }

    // Types filters what is offered for each kind of edge; the type handed to Offer is the one
    // reported to the caller.
    void Edges(TObject3D *Obj, TObject3D *Clone, const TMatrix4 &MW, const TMatrix4 &MM)
    {
        T3DEdgeList *edges = Obj->Edges();
        for (const T3DEdge &e : *edges) {
            switch (e.EdgeType()) {
            case T3DEdge::e3tPoint:
                if (Types.Contains(bptCenter) && e.Count() > 0)
                    Offer(e.Vertices(0), bptEnd, Obj, Clone, MW, MM);
                break;
            case T3DEdge::e3tLine:
                if (e.Count() < 2)
                    break;
                if (Types.Contains(bptEnd)) {
                    Offer(e.Vertices(0), bptEnd, Obj, Clone, MW, MM);
                    Offer(e.Vertices(1), bptEnd, Obj, Clone, MW, MM);
                }
                if (Types.Contains(bptMiddle)) {
                    const TVector3d a = VectorTransformPerspective(e.Vertices(0), MW);
                    const TVector3d b = VectorTransformPerspective(e.Vertices(1), MW);
                    // A line seen end-on has its middle at the same window spot as its ends, so no
                    // separate middle is offered.
                    if (std::abs(a.x - b.x) > 0.001 || std::abs(a.y - b.y) > 0.001)
                        Offer(VectorMiddle(e.Vertices(0), e.Vertices(1)), bptMiddle, Obj, Clone, MW, MM);
                }
                break;
            case T3DEdge::e3tArc:
                if (Types.Contains(bptEnd) && e.Count() > 0) {
                    Offer(e.First(), bptEnd, Obj, Clone, MW, MM);
                    Offer(e.Last(), bptEnd, Obj, Clone, MW, MM);
                }
                if (Types.Contains(bptMiddle))
                    Offer(e.ArcCenter(), bptMiddle, Obj, Clone, MW, MM);
                if (Types.Contains(bptCenter))
                    Offer(e.Center(), bptCenter, Obj, Clone, MW, MM);
                break;
            case T3DEdge::e3tCircle:
                if (Types.Contains(bptCenter))
                    Offer(e.Center(), bptCenter, Obj, Clone, MW, MM);
                break;
            case T3DEdge::e3tSpline:
                if (Types.Contains(bptEnd) && e.Count() > 0) {
                    Offer(e.First(), bptEnd, Obj, Clone, MW, MM);
                    Offer(e.Last(), bptEnd, Obj, Clone, MW, MM);
                }
                break;
            case T3DEdge::e3tGrid:
                if (Types.Contains(bptEnd))
                    GridNode(e, Obj, Clone, MW, MM);
                break;
            }
        }
    }

    // Clone is the innermost clone the walk has passed through, or null. MW and MM lead from L's
    // coordinates to the window and to the model.
    void Walk(T3DObjectList *L, TObject3D *Clone, const TMatrix4 &MW, const TMatrix4 &MM)
    {
        // The test for the model makes this happen once, at the root: the origin of the current
        // coordinate system is itself an end point to snap to.
        if (L == DS->Model() && Types.Contains(bptEnd))
            Offer(VectorTransform(ZeroVector, DS->CoordinateSystem()), bptEnd, DS->Model(), nullptr, MW, MM);
        for (int i = 0; i < L->Count(); ++i) {
            TObject3D *child = L->GetObjectByIndex(i);
            // A skipped child takes its whole subtree with it.
            if (!child->Visible() || (child->HasFlag(o3fLimits) && !DS->DrawLimits()))
                continue;
            // The parent's matrix goes on the left, so the child's placement is applied first. A
            // child without a transform reuses the parent's matrix and saves the product.
            const TMatrix4 mw = child->IsDefaultTransform() ? MW : MatrixMultiply(MW, child->LocalMatrix());
            const TMatrix4 mm = child->IsDefaultTransform() ? MM : MatrixMultiply(MM, child->LocalMatrix());
            TObject3D *obj = child;
            TObject3D *clone = Clone;
            if (child->ClassType() == T3DObjectClone::StaticClass()) {
                clone = child;
                // The original supplies the geometry while mw and mm still come from the clone, so
                // points land where the clone shows them. A clone without an original has nothing
                // to offer.
                obj = static_cast<T3DObjectClone *>(child)->Original();
                if (!obj)
                    continue;
            }
            // Best is the margin here, so each better hit shrinks the area in which later boxes
            // are still entered.
            if (!BoxNearCursor(obj, mw, X, Y, Best))
                continue;
            if (obj->List())
                Walk(static_cast<T3DObjectList *>(obj), clone, mw, mm);
            else if (Types.Contains(bptCorner)) {
                // Box corners are offered for single objects only, not for lists, and are reported
                // as bptEnd.
                const TVector3d &a = obj->GMin(), &b = obj->GMax();
                for (int k = 0; k < 8; ++k)
                    Offer(TVector3d(k & 1 ? b.x : a.x, k & 2 ? b.y : a.y, k & 4 ? b.z : a.z), bptEnd, obj, clone, mw,
                          mm);
            }
            // Runs for lists too, since a list can have edges besides its children.
            Edges(obj, clone, mw, mm);
        }
    }
};
} // namespace

// Distance is the search radius in window pixels on entry and the distance of the found point on
// return. Pos, Distance and PointType keep their values when nothing is found, and the result is
// then null.
TObject3D *TDesigner3D::FindBindingPoint(TPoint Cursor, TVector3d &Pos, TBindPointTypes Types, double &Distance,
                                         TBindPointType &PointType, TParamAnchor *Anchor, const T3DPointFilter &Filter)
{
    TCamera3D *cam = Camera();
    // The initialisers follow the order of the fields, so a field added or moved in TBindSearch
    // must be matched here.
    TBindSearch s{this, double(Cursor.X), double(Cursor.Y), Types, Distance, 1e25, nullptr, PointType, {}, Anchor,
                  Filter};
    s.Walk(FModel, nullptr, cam->WindowTransformMatrix(), IdentityMatrix);
    TObject3D *result = s.Result;
    if (result) {
        Pos = s.Pos;
        Distance = s.Best;
        PointType = s.BestType;
    }
    if (Types.Contains(bptIntersection)) {
        TVector3d ip;
        T3DEdge *edge = nullptr;
        // FindEdgeIntPoint also returns true when it finds only an edge and no crossing; a null
        // edge is what marks a real crossing.
        if (FindEdgeIntPoint(Cursor, cam->FixedProjection(), ip, edge, s.Best) && !edge) {
            const T2DPoint w = ModelToScreen(ip);
            const double d = std::hypot(Cursor.X - w.x, Cursor.Y - w.y);
            const float c = static_cast<float>(d);
            // A crossing has to be strictly nearer than the point already found, so at equal
            // distance the end, middle or centre stays.
            if (s.Best - 1e-10 > c) {
                Pos = ip;
                Distance = d;
                // A crossing belongs to no single object, so the model stands for it and the
                // anchor is emptied.
                result = FModel;
                PointType = bptIntersection;
                if (Anchor)
                    Anchor->Clear();
            }
        }
    }
    return result;
}

// --- edges near the cursor ----------------------------------------------------------------

namespace {
// State of one search for edges near the cursor. It serves two purposes at once: Result is the
// nearest edge after the depth, visibility and filter tests, while List, when given, collects the
// edges within Distance that pass the filter, hidden ones included.
struct TEdgeSearch
{
    TDesigner3D *DS;
    double X, Y;
    double Distance;
    std::vector<T3DEdge *> *List;
    const T3DEdgeFilter &Filter;
    bool CheckVisibility;
    bool Perspective;
    TMatrix4 W;
    TPlane Near;
    double Best;
    double BestDepth = 1e25;
    T3DEdge *Result = nullptr;

    void TestEdges(TObject3D *Obj)
    {
        if (Obj->Edges()->Count() == 0)
            return;
        const TMatrix4 g = Obj->GlobalMatrix();
        for (T3DEdge &e : *Obj->Edges()) {
            // Set once the edge is in List, so an edge with several segments near the cursor is
            // not added twice.
            bool listed = false;
            for (int i = 0; i + 1 < e.Count(); ++i) {
                TVector3d A = VectorTransform(e.Vertices(i), g), B = VectorTransform(e.Vertices(i + 1), g);
                if (Perspective) {
                    const double a = Near.N * A + Near.d, b = Near.N * B + Near.d;
                    // Dividing by perspective would mirror points behind the viewer, so a segment
                    // wholly behind the plane is dropped and a crossing one is cut. With a = -1
                    // and b = 3 the plane is met a quarter of the way along, and A moves there.
                    if (a < 0 && b < 0)
                        continue;
                    if (!(a > 0 && b > 0)) {
                        TVector3d p;
                        if (RayPlaneIntersect(A, B - A, Near, p))
                            (a <= 0 ? A : B) = p;
                    }
                }
                const TVector3d As = VectorTransformPerspective(A, W), Bs = VectorTransformPerspective(B, W);
                const T2DPoint a{As.x, As.y}, b{Bs.x, Bs.y}, cur{X, Y};
                // A segment seen end-on has no direction to measure against;
                // the cursor on its first vertex is simply at distance 0.
                if (Distance2D(a, b) < 0.001)
                    continue;
                T2DPoint q2;
                const double t = ClosestPointOnSegment2D(cur, a, b, q2);
                const double c = Distance2D(cur, q2);
                // Compares with the fixed Distance, not with Best, so the list does not depend on
                // the order in which edges are met.
                if (List && c < Distance && !listed && (!Filter || Filter(&e))) {
                    List->push_back(&e);
                    listed = true;
                }
                if (!(c < Best + 1.2))
                    continue;
                const TVector3d Q = A + (B - A) * t;
                const double q = As.z + (Bs.z - As.z) * t;
                // Within 1.2 pixels of the best distance, depth decides. With Best = 5, a segment
                // at 4.5 is refused if it lies deeper, one at 3.5 wins at any depth, and one at
                // 5.8 wins if it is not deeper; Best then grows to 5.8.
                if (c > Best - 1.2 && q > BestDepth)
                    continue;
                if (CheckVisibility && !DS->IsPointVisible(Q, false))
                    continue;
                if (Filter && !Filter(&e))
                    continue;
                Result = &e;
                Best = c;
                BestDepth = q;
            }
        }
    }

    void Walk(T3DObjectList *L)
    {
        for (int i = 0; i < L->Count(); ++i) {
            TObject3D *child = L->GetObjectByIndex(i);
            if (!child->Visible())
                continue;
            // These are entered without a box test, so their edges and children are always
            // examined.
            const bool free = !child->Owner() || child->HasFlag(o3fLayer) || child->SphereRad() < 0.001;
            // The margin is Distance rather than the shrinking Best, because List needs every edge
            // in range even after a nearer one is found.
            if (!free && !BoxNearCursor(child, MatrixMultiply(W, child->GlobalMatrix()), X, Y, Distance))
                continue;
            // Undrawn limits lose only their own edges here; the children are still walked.
            if (!(child->HasFlag(o3fLimits) && !DS->DrawLimits()))
                TestEdges(child);
            if (child->List())
                Walk(static_cast<T3DObjectList *>(child));
        }
    }
};
} // namespace

// Returns the nearest edge or null. A Root that is a list has its descendants searched, but not
// its own edges. The pointers put in List refer to edges inside the objects, so they must not be
// kept across a rebuild.
T3DEdge *TDesigner3D::FindEdgeList(TObject3D *Root, TPoint CursorPos, double Distance, std::vector<T3DEdge *> *List,
                                   const T3DEdgeFilter &Filter, bool CheckVisibility)
{
    TCamera3D *cam = Camera();
    // The plane lies one view direction vector in front of the viewer and faces along the view, so
    // positive values are in front. Distance appears twice: as the fixed radius and as the
    // starting value of Best.
    TEdgeSearch s{this, double(CursorPos.X), double(CursorPos.Y), Distance, List, Filter, CheckVisibility,
                  cam->Perspective(), cam->WindowTransformMatrix(),
                  MakePlane(cam->ViewDirection(), cam->ViewPosition() + cam->ViewDirection()), Distance};
    if (Root->List())
        s.Walk(static_cast<T3DObjectList *>(Root));
    else
        s.TestEdges(Root);
    return s.Result;
}

T3DEdge *TDesigner3D::FindEdge(TPoint CursorPos, double SearchDistance, const T3DEdgeFilter &Filter,
                               bool CheckVisibility)
{
    return FindEdgeList(FModel, CursorPos, SearchDistance, nullptr, Filter, CheckVisibility);
}

T3DEdge *TDesigner3D::FindEdge(TObject3D *Root, TPoint CursorPos, double SearchDistance, const T3DEdgeFilter &Filter,
                               bool CheckVisibility)
{
    return FindEdgeList(Root, CursorPos, SearchDistance, nullptr, Filter, CheckVisibility);
}

// Measures in the window, over the edge's vertices joined by straight segments. An edge with fewer
// than two vertices gives 1e25, which loses against any real distance.
double TDesigner3D::PointToEdgeDistance(TPoint Point, const T3DEdge *Edge) const
{
    if (Edge->Count() < 2)
        return 1e25;
    const T2DPoint p{double(Point.X), double(Point.Y)};
    double best = 1e25;
    T2DPoint prev = ModelToScreen(Edge->GVertices(0));
    for (int i = 1; i < Edge->Count(); ++i) {
        const T2DPoint cur = ModelToScreen(Edge->GVertices(i));
        best = std::min(best, DistanceToSegment2D(p, prev, cur));
        // Carrying the end over to the next segment means each vertex is projected once.
        prev = cur;
    }
    return best;
}

// --- crossings of edges ------------------------------------------------------------------------

namespace {
// An edge as a 2D element in window space, with the depth of its reference
// point; null when the edge has no such form in this view.
std::unique_ptr<T2DElement> EdgeElement(const T3DEdge &E, const TMatrix4 &M, bool Perspective, double PixelsPerUnit,
                                        double &Depth)
{
    auto win = [&M](const TVector3d &p) { return VectorTransformPerspective(p, M); };
    std::unique_ptr<T2DElement> el;
    switch (E.EdgeType()) {
    case T3DEdge::e3tLine: {
        if (E.Count() < 2)
            return nullptr;
        const TVector3d a = win(E.First()), b = win(E.Last());
        el = std::make_unique<T2DLine>(T2DPoint{a.x, a.y}, T2DPoint{b.x, b.y});
        Depth = a.z;
        break;
    }
    case T3DEdge::e3tArc: {
        // Only an arc facing the viewer in a parallel view stays circular in the window; tilted or
        // in perspective it would need another curve, so it is refused.
        if (Perspective || E.Count() < 2)
            return nullptr;
        const TVector3d n = VectorRotate(E.Normal(), M);
        if (!(std::abs(n.x) < 0.001 && std::abs(n.y) < 0.001))
            return nullptr;
        const TVector3d a = win(E.First()), b = win(E.Last()), c = win(E.Center());
        el = std::make_unique<T2DArc>(T2DPoint{a.x, a.y}, T2DPoint{b.x, b.y}, T2DPoint{c.x, c.y}, n.z < 0);
        Depth = a.z;
        break;
    }
    case T3DEdge::e3tCircle: {
        if (Perspective)
            return nullptr;
        const TVector3d n = VectorRotate(E.Normal(), M);
        const TVector3d c = win(E.Center());
        const double r = E.Radius() * PixelsPerUnit;
        // Seen face-on the circle keeps its form; seen edge-on it becomes a line of length 2r at
        // right angles to the normal. With n = (1, 0, 0), centre (100, 50) and r = 20, the line
        // runs from (100, 70) to (100, 30). Views in between give null.
        if (std::abs(n.x) < 0.001 && std::abs(n.y) < 0.001)
            el = std::make_unique<T2DCircle>(T2DPoint{c.x, c.y}, r);
        else if (std::abs(n.z) < 0.001)
            el = std::make_unique<T2DLine>(T2DPoint{c.x - n.y * r, c.y + n.x * r}, T2DPoint{c.x + n.y * r, c.y - n.x * r});
        else
            return nullptr;
        Depth = c.z;
        break;
    }
    default:
        return nullptr;
    }
    // An element shrunk to a point, such as a line seen end-on, has no usable crossing.
    if (el->ObjLength() < 0.001)
        return nullptr;
    return el;
}
} // namespace

// Returns true in two cases. With a crossing in range, Edge is null and Pos holds the point; with
// only an edge near, Edge is set and Pos is untouched. A crossing replaces the edge even when the
// edge is nearer to the cursor.
bool TDesigner3D::FindEdgeIntPoint(TPoint CursorPos, bool SkewLines, TVector3d &Pos, T3DEdge *&Edge, double Distance)
{
    // A negative Distance asks for the default radius of 12 pixels.
    if (Distance < 0)
        Distance = 12;
    // Kept squared to spare a root for each candidate: a radius of 12 is compared as 144.
    double best = Distance * Distance;
    TCamera3D *cam = Camera();
    const TMatrix4 &WI = cam->InvWindowTransformMatrix();
    const TMatrix4 &W = cam->WindowTransformMatrix();
    const double ppu = 1 / MillimetersInPixel();
    std::vector<T3DEdge *> list;
    Edge = FindEdgeList(FModel, CursorPos, Distance, &list, {}, true);
    bool result = Edge != nullptr;
    const double cx = CursorPos.X, cy = CursorPos.Y;
    // Takes a point in window coordinates with its depth, which the inverse matrix needs to carry
    // it back into the model. The comparison is strict, so of two equally near crossings the first
    // one stays.
    auto offer = [&](const TVector3d &w) {
        const double d2 = (w.x - cx) * (w.x - cx) + (w.y - cy) * (w.y - cy);
        if (d2 < best) {
            Pos = VectorTransformPerspective(w, WI);
            best = d2;
            result = true;
            Edge = nullptr;
        }
    };
    // Each edge's window matrix and, for a line, its ends in the window, once:
    // the pairs below would otherwise repeat them for every partner.
    struct TListed
    {
        TMatrix4 M;
        TVector3d A, B;
        bool Line;
    };
    // Runs parallel to list: listed[i] describes list[i], so both must keep the same order and
    // length.
    std::vector<TListed> listed;
    listed.reserve(list.size());
    for (const T3DEdge *e : list) {
        TListed l{MatrixMultiply(W, e->Owner()->GlobalMatrix()), {}, {}, false};
        if (e->EdgeType() == T3DEdge::e3tLine && e->Count() >= 2) {
            l.A = VectorTransformPerspective(e->Vertices(0), l.M);
            l.B = VectorTransformPerspective(e->Vertices(1), l.M);
            l.Line = true;
        }
        listed.push_back(l);
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const T3DEdge &e1 = *list[i];
        const TListed &l1 = listed[i];
        // Starting at i + 1 visits each pair once and never pairs an edge with itself.
        for (size_t j = i + 1; j < list.size(); ++j) {
            const T3DEdge &e2 = *list[j];
            const TListed &l2 = listed[j];
            if (e1.EdgeType() == T3DEdge::e3tLine && e2.EdgeType() == T3DEdge::e3tLine) {
                if (!l1.Line || !l2.Line)
                    continue;
                const TVector3d &a0 = l1.A, &a1 = l1.B, &b0 = l2.A, &b1 = l2.B;
                const T2DPoint d1{a1.x - a0.x, a1.y - a0.y}, d2{b1.x - b0.x, b1.y - b0.y};
                if (d1.Length() < 0.001 || d2.Length() < 0.001)
                    continue;
                double t1 = 0, t2 = 0;
                if (!IntersectLinesParams2D(T2DPoint{a0.x, a0.y}, d1, T2DPoint{b0.x, b0.y}, d2, t1, t2))
                    continue;
                // Crossings at or next to an end are left out, so two edges that merely share a
                // corner (t1 = 1, t2 = 0) do not count as crossing.
                if (!(t1 > 0.001 && t1 < 1 - 0.001 && t2 > 0.001 && t2 < 1 - 0.001))
                    continue;
                const TVector3d p1 = a0 + (a1 - a0) * t1;
                const TVector3d p2 = b0 + (b1 - b0) * t2;
                // Lines that cross in the window may pass each other in depth. Without SkewLines
                // they must meet there too; with it the point on the first line is taken.
                if (SkewLines || std::abs(p1.z - p2.z) < 0.001)
                    offer(p1);
            } else if (SkewLines) {
                // Pairs with a curve are tried only with SkewLines, because their depths are not
                // compared. The crossing gets the depth of the second edge's reference point.
                double z1 = 0, z2 = 0;
                const auto el1 = EdgeElement(e1, l1.M, cam->Perspective(), ppu, z1);
                const auto el2 = EdgeElement(e2, l2.M, cam->Perspective(), ppu, z2);
                if (!el1 || !el2)
                    continue;
                T2DPoint p, q;
                const int n = el1->Intersect(*el2, p, q);
                if (n >= 1)
                    offer(TVector3d(p.x, p.y, z2));
                if (n >= 2)
                    offer(TVector3d(q.x, q.y, z2));
            }
        }
    }
    return result;
}
