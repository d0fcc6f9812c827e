// Picking, snapping and contour triangulation on hand-built models seen by a
// fixed parallel camera looking down the z axis.
#include "Kernel3DTestUtil.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/GLUTriangulator.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Viewport3D.h"
#include "geometry/VectorListsLib.h"

#include <cmath>
#include <limits>

namespace {
// Base for the tests below. In a parallel view from above, points with the same x and y fall on
// the same pixel whatever their depth, so bodies can be stacked to see which one is hit.
struct Picking : Kernel3DTest
{
    Picking()
    {
        DS.SetAnimateTime(0);
        DS.Camera()->SetPerspective(false);
    }
    // Adds a body that fills the box between two corners, given in the coordinates of its owner;
    // without an owner it goes straight into the model.
    TSolidBody *Mesh(const TVector3d &A, const TVector3d &B, T3DObjectList *Owner = nullptr)
    {
        auto *m = TObject3D::CreateOwned<TSolidBody>(Owner ? Owner : M);
        AddBoxFaces(m, A, B);
        return m;
    }
    // The whole pixel nearest to a model point.
    TPoint Pixel(const TVector3d &P) { return DS.ModelCoordToScreen(P); }
    // The pixel whose view ray passes nearest to P (rays run half a pixel
    // to the lower right of their pixel).
    TPoint RayPixel(const TVector3d &P)
    {
        // The ray of pixel p passes at p + 0.5. For a point drawn at 20.8, Round(20.3) gives pixel
        // 20 with its ray at 20.5, only 0.3 away; pixel 21 would be 0.7 off.
        const T2DPoint s = DS.ModelToScreen(P);
        return TPoint{int(Round(s.x - 0.5)), int(Round(s.y - 0.5))};
    }
    // Call this after adding geometry and before asking for pixels: it changes the view, so pixels
    // computed earlier no longer belong to the same model points.
    void Fit() { DS.ViewAll(-1, false); }
};
} // namespace

TEST_F(Picking, EmptySpaceAndNearestHit)
{
    TSolidBody *far = Mesh({0, 0, 0}, {10, 10, 10});
    Fit();
    // A recognisable value, to show that a miss leaves the caller's point untouched.
    TVector3d pos(7, 7, 7);
    EXPECT_FALSE(DS.Get3DPoint(1, 1, pos));
    ExpectVec(pos, {7, 7, 7});
    // A miss still returns a ray info, never null, but one without object and with an empty stack.
    const TRayInfo *r = DS.GetHitInfo(1, 1);
    EXPECT_FALSE(r->Intersected());
    EXPECT_EQ(r->Object3D(), nullptr);
    EXPECT_EQ(r->StackDepth(), 0);

    const TPoint c = RayPixel({5, 5, 10});
    EXPECT_EQ(DS.Get3DObject(c.X, c.Y), far);
    ASSERT_TRUE(DS.Get3DPoint(c.X, c.Y, pos));
    EXPECT_NEAR(pos.z, 10, 1e-6);
    // The ray comes down from above and meets the top face at z 10 first, whose normal points back
    // at the viewer.
    ExpectVec(DS.GetHitInfo(c.X, c.Y)->InterNormal(), {0, 0, 1});
    TVector3d n;
    ASSERT_TRUE(DS.Get3DNormal(c.X, c.Y, n));
    ExpectVec(n, {0, 0, 1});
    EXPECT_FALSE(DS.Get3DNormal(1, 1, n));

    // A nearer body added later, and one added inside a moved group.
    // The camera takes the model's depth when it is fitted again.
    TSolidBody *nearer = Mesh({2, 2, 20}, {8, 8, 25});
    Fit();
    const TPoint c1 = RayPixel({5, 5, 25});
    EXPECT_EQ(DS.Get3DObject(c1.X, c1.Y), nearer);
    TTestGroup *g = NewGroup();
    g->SetPosition({0, 0, 30});
    // The body reaches from 0 to 1 inside the group and from 30 to 31 in the model, above both
    // other bodies.
    TSolidBody *inGroup = Mesh({4, 4, 0}, {6, 6, 1}, g);
    Fit();
    const TPoint c2 = RayPixel({5, 5, 31});
    EXPECT_EQ(DS.Get3DObject(c2.X, c2.Y), inGroup);
    TObject3D *obj = nullptr;
    ASSERT_TRUE(DS.Get3DObjectAndPosition(c2.X, c2.Y, obj, pos));
    EXPECT_NEAR(pos.z, 31, 1e-6) << "the hit point comes back in model coordinates";
}

TEST_F(Picking, FiltersOfTheQuery)
{
    TSolidBody *a = Mesh({0, 0, 0}, {10, 10, 10});
    Fit();
    // One pixel, taken while the body is visible, serves all queries on it; the camera is not
    // fitted again until the next body is added.
    const TPoint c = RayPixel({5, 5, 10});
    a->SetVisible(false);
    EXPECT_EQ(DS.Get3DObject(c.X, c.Y), nullptr);
    a->SetSelected(true);
    EXPECT_EQ(DS.Get3DObject(c.X, c.Y), a) << "an invisible selected object is hit";
    a->SetSelected(false);
    // This is the designer's own ray info, and its filters stay in force for later queries. That
    // is why each setting is taken back after its check.
    TRayInfo *r = DS.GetHitInfo(c.X, c.Y);
    r->SetIntersectHiddenObjects(true);
    EXPECT_EQ(DS.Get3DObject(c.X, c.Y), a);
    r->SetIntersectHiddenObjects(false);
    a->SetVisible(true);
    r->SetExcludedObject(a);
    EXPECT_EQ(DS.Get3DObject(c.X, c.Y), nullptr);
    r->SetExcludedObject(nullptr);

    // A face turned away from the viewer.
    auto *back = TObject3D::CreateOwned<TTriMesh>(M);
    // The sides (10, 0, 0) and (0, -10, 0) have the cross product (0, 0, -100), so the face looks
    // down, away from the camera. It lies at negative y, beside the first body, so a null result
    // cannot come from something in front of it.
    back->NewTriList(nullptr)->AddRect({0, 0, 20}, {10, 0, 0}, {0, -10, 0}, false, false);
    // The triangles went directly into the list, so the mesh is told about its new size before the
    // model is fitted.
    back->SizeChanged();
    Fit();
    const TPoint b = RayPixel({5, -5, 20});
    EXPECT_EQ(DS.Get3DObject(b.X, b.Y), nullptr);
    r->SetIntersectBackFaces(true);
    EXPECT_EQ(DS.Get3DObject(b.X, b.Y), back);
    r->SetIntersectBackFaces(false);

    TRayInfo none;
    // A ray info that has hit nothing has no normal to give, and says so with an error.
    EXPECT_THROW(none.InterNormal(), E3DError);
}

TEST_F(Picking, ClonesReportThemselves)
{
    TSolidBody *src = Mesh({0, 0, 0}, {10, 10, 10});
    auto *clone = TObject3D::CreateOwned<T3DObjectClone>(M);
    clone->SetOriginal(src);
    clone->SetPosition({50, 0, 0});
    Fit();
    // The clone is moved by 50, so the source's top centre at x 5 shows up at 55. The hit belongs
    // to the clone, not to the source whose faces are tested.
    const TPoint c = RayPixel({55, 5, 10});
    EXPECT_EQ(DS.Get3DObject(c.X, c.Y), clone);
    TVector3d pos;
    ASSERT_TRUE(DS.Get3DPoint(c.X, c.Y, pos));
    // The ray goes through the middle of a pixel and not exactly through the point, hence the wide
    // tolerance.
    EXPECT_NEAR(pos.x, 55, 0.5);

    // Snapping through the clone names the original and the clone.
    src->Edges()->AddPoint({10, 10, 10});
    TParamAnchor anchor;
    // dist goes in as the search radius in pixels and comes out as the distance found, and type is
    // written as well. Both need setting again before each new search.
    double dist = 4;
    TBindPointType type = bptEnd;
    // The point at x 10 of the source appears at 60 in the clone. The result is the source, which
    // owns the edge; the anchor's clone tells which appearance was meant.
    EXPECT_EQ(DS.FindBindingPoint(Pixel({60, 10, 10}), pos, {bptCenter}, dist, type, &anchor), src);
    ExpectVec(pos, {60, 10, 10});
    EXPECT_EQ(anchor.Obj(), src);
    EXPECT_EQ(anchor.Clone(), clone);
}

TEST_F(Picking, HiddenPointsAndPlanes)
{
    Mesh({0, 0, 0}, {10, 10, 10});
    Fit();
    EXPECT_TRUE(DS.IsPointVisible({5, 5, 10}, false));
    // This point lies on the bottom face, covered by the body itself.
    EXPECT_FALSE(DS.IsPointVisible({5, 5, 0}, false));
    DS.SetDrawMode(dmLines);
    // In line mode faces hide nothing, so the covered point counts as visible. With true as the
    // last argument faces hide it all the same.
    EXPECT_TRUE(DS.IsPointVisible({5, 5, 0}, false));
    EXPECT_FALSE(DS.IsPointVisible({5, 5, 0}, true));
    DS.SetDrawMode(dmShade);
    DS.Camera()->SetPerspective(true);
    EXPECT_TRUE(DS.IsPointVisible({5, 5, 10}, false));
    EXPECT_FALSE(DS.IsPointVisible({5, 5, 0}, false));
    // The plane and line checks below need rays that run along z again.
    DS.Camera()->SetPerspective(false);

    // The view runs along the horizontal plane: the given point comes back.
    ExpectVec(DS.Get3dPointOnPlaneXZ(30, 30, {1, 2, 3}), {1, 2, 3});
    // This plane lies across the view, so the ray does meet it and the fallback point (9, 9, 9) is
    // not used.
    const TVector3d p = DS.Get3dPointOnCustomPlane(30, 30, MakePlane({0, 0, 1}, {0, 0, 4}), {9, 9, 9});
    EXPECT_NEAR(p.z, 4, 1e-9);
    const TVector3d q = DS.Get3dPointOnPlane(30, 30, {1, 1, 6});
    EXPECT_NEAR(q.z, 6, 1e-9);
    // A line along the view gives parameter 0; across it, the point under the cursor.
    EXPECT_EQ(DS.Get3dPointOnLine(30, 30, {0, 0, 0}, {0, 0, 1}), 0);
    // The extra argument selects the form that returns a point instead of a parameter. The line
    // runs along x, so the answer has the same x as the spot under the cursor on the plane z = 0.
    const TVector3d onLine = DS.Get3dPointOnLine(30, 30, {0, 0, 0}, {1, 0, 0}, 0);
    EXPECT_NEAR(onLine.x, DS.Get3dPointOnPlane(30, 30, ZeroVector).x, 1e-9);
}

TEST_F(Picking, LightMarkers)
{
    Mesh({0, 0, 0}, {100, 100, 10});
    TLightSource *omni = TObject3D::CreateOwned<TLightSource>(M);
    omni->SetPosition({20, 20, 10});
    // The direction point lies at position plus direction: 20 + 50 = 70 for this light, 60 + 20 =
    // 80 for the spot.
    omni->SetDirection({50, 0, 0});
    TLightSource *spot = TObject3D::CreateOwned<TLightSource>(M);
    spot->SetLightStyle(lsSpot);
    spot->SetPosition({60, 60, 10});
    spot->SetDirection({20, 0, 0});
    Fit();
    bool target = true;
    const TPoint o = Pixel({20, 20, 10});
    // A marker is picked from a few pixels away. target tells the light's own place (false) from
    // its direction point (true), and each time it starts with the opposite value, so the call
    // must have written it.
    EXPECT_EQ(DS.GetLightAtPos(o.X + 3, o.Y, target), omni);
    EXPECT_FALSE(target);
    const TPoint t = Pixel({80, 60, 10});
    EXPECT_EQ(DS.GetLightAtPos(t.X, t.Y + 4, target), spot);
    EXPECT_TRUE(target);
    const TPoint ot = Pixel({70, 20, 10});
    target = false;
    EXPECT_EQ(DS.GetLightAtPos(ot.X, ot.Y, target), nullptr) << "an omni light's direction point is never picked";
    // With lighting off no marker can be picked, not even exactly at its place.
    DS.LightList()->SetEnableLighting(false);
    EXPECT_EQ(DS.GetLightAtPos(o.X, o.Y, target), nullptr);
}

// --- snapping ----------------------------------------------------------------------------


TEST_F(Picking, OriginOfTheUserCoordinates)
{
    // The top face lies at z 0, so the origin placed on it below is not hidden.
    Mesh({-10, -10, -10}, {10, 10, 0});
    Fit();
    TMatrix4 cs = MakeTranslationMatrix(3, 4, 0);
    DS.SetCoordinateSystem(cs);
    const TPoint c = Pixel({3, 4, 0});
    TVector3d pos;
    double dist = 5;
    TBindPointType type = bptMiddle;
    TParamAnchor anchor;
    // The origin of the user's coordinate system counts as an end point and belongs to the model
    // itself. No edge is needed for it.
    EXPECT_EQ(DS.FindBindingPoint(c, pos, {bptEnd}, dist, type, &anchor), M);
    ExpectVec(pos, {3, 4, 0});
    EXPECT_EQ(type, bptEnd);
    // Rounding to a whole pixel moves the point by at most half a pixel each way, and the root of
    // 0.5² + 0.5² is about 0.707.
    EXPECT_LT(dist, 0.71);
    EXPECT_EQ(anchor.Obj(), M);
}

TEST_F(Picking, TiesGoToDepthThenType)
{
    // Two line ends at the same pixel, one nearer the viewer.
    auto *a = NewBox();
    a->SetSize({10, 10, 10});
    a->Edges()->AddLine({0, 0, 10}, {10, 0, 10});
    auto *b = NewBox();
    b->SetSize({10, 10, 10});
    b->Edges()->AddLine({0, 0, 2}, {0, 10, 2});
    Fit();
    const TPoint c = Pixel({0, 0, 0});
    TVector3d pos;
    double dist = 10;
    TBindPointType type = bptEnd;
    // Both ends are equally far from the cursor, so depth decides: z 10 is nearer than z 2.
    EXPECT_EQ(DS.FindBindingPoint(c, pos, {bptEnd}, dist, type), a);
    EXPECT_NEAR(pos.z, 10, 1e-9);

    // Same depth and distance: the lower type stays; a candidate of an equal
    // or higher type does not replace it.
    auto *g = NewBox();
    g->SetSize({10, 10, 10});
    g->SetPosition({100, 0, 0});
    g->Edges()->AddLine({0, 0, 5}, {10, 0, 5});   // end at x 100, middle at x 105
    auto *h = NewBox();
    h->SetSize({10, 10, 10});
    h->SetPosition({100, 0, 0});
    h->Edges()->AddLine({-5, 0, 5}, {5, 0, 5});   // middle at x 100
    Fit();
    const TPoint e = Pixel({100, 0, 5});
    dist = 10;
    type = bptEnd;
    // At x 100 the end of g's line and the middle of h's line coincide, both at depth 5. With both
    // types allowed the end point wins.
    EXPECT_EQ(DS.FindBindingPoint(e, pos, {bptEnd, bptMiddle}, dist, type), g);
    EXPECT_EQ(type, bptEnd);
    dist = 10;
    // Set to a type other than the expected one, so the check below proves that it was written.
    type = bptCorner;
    TObject3D *found = DS.FindBindingPoint(e, pos, {bptMiddle}, dist, type);
    EXPECT_EQ(found, h);
    EXPECT_EQ(type, bptMiddle);
}

TEST_F(Picking, PointKindsAndHiddenCandidates)
{
    auto *b = NewBox();
    b->SetSize({10, 10, 10});
    b->Edges()->AddPoint({5, 5, 10});
    // Both ends fall on the same pixel, so the line has no length on the screen and offers no
    // middle.
    b->Edges()->AddLine({20, 20, 0}, {20, 20, 10});   // end-on: no midpoint
    Fit();
    TVector3d pos;
    double dist = 3;
    TBindPointType type = bptCorner;
    const TPoint p = Pixel({5, 5, 10});
    EXPECT_EQ(DS.FindBindingPoint(p, pos, {bptEnd}, dist, type), nullptr) << "a point edge needs bptCenter";
    dist = 3;
    EXPECT_EQ(DS.FindBindingPoint(p, pos, {bptCenter}, dist, type), b);
    // The type asked for and the type reported differ: a point edge is found through bptCenter but
    // reported as bptEnd. The box corner found through bptCorner further down is reported the same
    // way.
    EXPECT_EQ(type, bptEnd);

    const TPoint endOn = Pixel({20, 20, 5});
    dist = 3;
    type = bptCorner;
    EXPECT_EQ(DS.FindBindingPoint(endOn, pos, {bptMiddle}, dist, type), nullptr);

    dist = 3;
    type = bptCorner;
    EXPECT_EQ(DS.FindBindingPoint(Pixel({10, 10, 10}), pos, {bptCorner}, dist, type), b);
    EXPECT_EQ(type, bptEnd);
    ExpectVec(pos, {10, 10, 10});

    // A corner behind a face is never returned.
    auto *m = Mesh({-20, -20, 40}, {40, 40, 50});
    Q_UNUSED(m);
    dist = 3;
    type = bptCorner;
    EXPECT_EQ(DS.FindBindingPoint(Pixel({5, 5, 10}), pos, {bptCenter}, dist, type), nullptr);
}

TEST_F(Picking, EdgesAndCrossings)
{
    auto *b = NewBox();
    b->SetSize({20, 20, 10});
    b->Edges()->AddLine({0, 10, 10}, {20, 10, 10});
    auto *c = NewBox();
    c->SetSize({20, 20, 10});
    c->Edges()->AddLine({10, 0, 0}, {10, 20, 0});
    Fit();
    const TPoint x = Pixel({10, 10, 5});
    T3DEdge *edge = nullptr;
    TVector3d pos;
    // The lines cross on the screen but lie 10 apart in depth.
    ASSERT_TRUE(DS.FindEdgeIntPoint(x, false, pos, edge, 5));
    EXPECT_NE(edge, nullptr);
    ASSERT_TRUE(DS.FindEdgeIntPoint(x, true, pos, edge, 5));
    EXPECT_EQ(edge, nullptr);
    EXPECT_NEAR(pos.x, 10, 0.1);
    EXPECT_NEAR(pos.y, 10, 0.1);
    ASSERT_TRUE(DS.FindEdgeIntPoint(x, true, pos, edge, -1)) << "a negative distance searches within 12 pixels";
    EXPECT_EQ(edge, nullptr);

    std::vector<T3DEdge *> list;
    // The search starts at the model and collects edges from both boxes.
    EXPECT_NE(DS.FindEdgeList(M, x, 5, &list, {}, false), nullptr);
    EXPECT_EQ(list.size(), 2u);
    // Both lines pass under the cursor; the condition on the first vertex leaves only c's line,
    // which starts at x 10.
    EXPECT_EQ(DS.FindEdge(x, 5, [](const T3DEdge *e) { return e->First().x == 10; }, false), &c->Edges()->Edges(0));

    // A crossing at the very end of a segment is not offered.
    auto *d = NewBox();
    d->SetSize({20, 20, 10});
    d->SetPosition({100, 0, 0});
    // The two lines meet at their common start, so the crossing lies at the very beginning of each
    // and the search falls back to a plain edge.
    d->Edges()->AddLine({0, 0, 10}, {20, 0, 10});
    d->Edges()->AddLine({0, 0, 10}, {0, 20, 10});
    Fit();
    ASSERT_TRUE(DS.FindEdgeIntPoint(Pixel({100, 0, 10}), true, pos, edge, 5));
    EXPECT_NE(edge, nullptr);

    T3DEdge single(b, T3DEdge::e3tLine);
    single.AddVertex({1, 1, 1});
    // An edge with a single vertex has no segment to measure, so the distance is a huge value that
    // no search radius reaches.
    EXPECT_EQ(DS.PointToEdgeDistance(x, &single), 1e25);
    EXPECT_LT(DS.PointToEdgeDistance(Pixel({10, 10, 10}), &b->Edges()->Edges(0)), 1);
}

TEST_F(Picking, IntersectionsAsBindingPoints)
{
    auto *b = NewBox();
    b->SetSize({20, 20, 10});
    b->Edges()->AddLine({0, 10, 10}, {20, 10, 10});
    b->Edges()->AddLine({10, 0, 10}, {10, 20, 10});
    Fit();
    DS.Camera()->SetFixedProjection(true);
    TVector3d pos;
    double dist = 8;
    TBindPointType type = bptEnd;
    TParamAnchor anchor;
    // A crossing belongs to no single object, so the model is returned and the anchor stays
    // without one.
    EXPECT_EQ(DS.FindBindingPoint(Pixel({10, 10, 10}), pos, {bptEnd, bptIntersection}, dist, type, &anchor), M);
    EXPECT_EQ(type, bptIntersection);
    EXPECT_NEAR(pos.x, 10, 0.1);
    EXPECT_EQ(anchor.Obj(), nullptr);

    // The distance reported is that of the crossing returned, with the
    // cursor a few pixels off it.
    const TPoint c = Pixel({10, 10, 10});
    // The offset (2, 1) is about 2.24 pixels long, and rounding c adds at most 0.71, so the true
    // distance stays below 3.
    const TPoint off{c.X + 2, c.Y + 1};
    dist = 8;
    EXPECT_EQ(DS.FindBindingPoint(off, pos, {bptEnd, bptIntersection}, dist, type, &anchor), M);
    ASSERT_EQ(type, bptIntersection);
    const T2DPoint w = DS.ModelToScreen(pos);
    EXPECT_NEAR(dist, std::hypot(off.X - w.x, off.Y - w.y), 1e-6);
    EXPECT_LT(dist, 3);
}

TEST_F(Picking, EdgeUnderTheCursorAtItsVertex)
{
    auto *b = NewBox();
    b->SetSize({20, 20, 10});
    Fit();
    // The model point on the box's top drawn exactly on a pixel.
    const TPoint p = Pixel({5, 12, 10});
    const double depth = VectorTransformPerspective(TVector3d(5, 12, 10), DS.Camera()->WindowTransformMatrix()).z;
    // The whole pixel is taken back into the model at the depth of the chosen point. The result v
    // is therefore drawn exactly on p, and the cursor's distance to that vertex is zero up to
    // rounding.
    const TVector3d v =
        VectorTransformPerspective(TVector3d(p.X, p.Y, depth), DS.Camera()->InvWindowTransformMatrix());
    b->Edges()->AddLine(v, v + TVector3d(8, 0, 0));
    b->Edges()->AddLine(v + TVector3d(0, 5, 0), v);
    // Both edges pass through v, so the condition admits one at a time: edge 0 starts there, edge
    // 1 ends there.
    for (int i = 0; i < 2; ++i) {
        T3DEdge *want = &b->Edges()->Edges(i);
        EXPECT_EQ(DS.FindEdge(p, 3, [want](const T3DEdge *e) { return e == want; }, false), want)
            << (i == 0 ? "first vertex" : "last vertex");
    }
}

// --- triangulation --------------------------------------------------------------------------

namespace {
// Sums the triangle areas as half the length of the cross product, for which the vector class uses
// "/". The sum has no sign, so overlapping triangles or a filled hole would raise it instead of
// cancelling out.
double Area(const TTriangleList &L)
{
    double a = 0;
    for (const T3DTriangle &t : L)
        a += ((t.Vertex2 - t.Vertex1) / (t.Vertex3 - t.Vertex1)).Length() / 2;
    return a;
}

// Adds a square counter-clockwise as seen from above; Closed repeats the first point at the end.
void Square(TVectorList &L, double x0, double y0, double s, bool Closed)
{
    L.Add(x0, y0, 0);
    L.Add(x0 + s, y0, 0);
    L.Add(x0 + s, y0 + s, 0);
    L.Add(x0, y0 + s, 0);
    if (Closed)
        L.Add(x0, y0, 0);
}
} // namespace

TEST_F(Picking, TriangulatesSquaresAndRings)
{
    auto *mesh = TObject3D::CreateOwned<TTriMesh>(M);
    // An outline with its first point repeated must give the same two triangles as one without.
    for (bool closed : {true, false}) {
        TGLUTriangulator &tri = *new TGLUTriangulator(mesh);   // the mesh owns it
        TVectorList sq;
        Square(sq, 0, 0, 10, closed);
        tri.Triangulate(sq, {0, 0, 1});
        ASSERT_EQ(tri.Count(), 2) << closed;
        int flagged = 0;
        for (const T3DTriangle &t : tri) {
            ExpectVec(t.Normal, {0, 0, 1});
            ExpectVec(t.Normal2, {0, 0, 1});
            flagged += t.Edge12 + t.Edge23 + t.Edge31;
            // Texture coordinates are simply the vertex's x and y in model units.
            EXPECT_FLOAT_EQ(t.TexCoord2.x, float(t.Vertex2.x));
            EXPECT_FLOAT_EQ(t.TexCoord3.y, float(t.Vertex3.y));
        }
        EXPECT_EQ(flagged, 4) << "the four sides, not the diagonal";
        EXPECT_DOUBLE_EQ(Area(tri), 100);
    }
    TGLUTriangulator &ring = *new TGLUTriangulator(mesh);
    TVectorList outer, inner, two;
    Square(outer, 0, 0, 10, false);
    Square(inner, 3, 3, 4, false);
    // Both squares run in the same direction, and the inner one still cuts a hole of 4 * 4 = 16.
    // The hole comes from the nesting, not from a reversed contour.
    ring.Triangulate({&outer, &inner}, {0, 0, 1});
    EXPECT_DOUBLE_EQ(Area(ring), 100 - 16);
    two.Add(0, 0, 0);
    two.Add(1, 0, 0);
    // Triangulate adds to the list and does not clear it, so the ring's area is still there after
    // the second call.
    ring.Triangulate(two, {0, 0, 1});
    EXPECT_DOUBLE_EQ(Area(ring), 100 - 16) << "two points add nothing";
}

TEST_F(Picking, OutlinesTheTessellatorCannotTakeAreRefused)
{
    auto *mesh = TObject3D::CreateOwned<TTriMesh>(M);
    TGLUTriangulator &tri = *new TGLUTriangulator(mesh);
    TVectorList outer, bad;
    Square(outer, 0, 0, 10, false);
    // Besides undefined and infinite values, a finite coordinate that is far too large has to be
    // refused as well.
    for (const double v : {std::nan(""), 1e12, -std::numeric_limits<double>::infinity()}) {
        bad.Clear();
        Square(bad, 2, 2, 2, false);
        // Only the second point is spoiled, so checking just the first point of a contour would
        // not be enough.
        bad.begin()[1].y = v;
        EXPECT_THROW(tri.Triangulate(bad, {0, 0, 1}), E3DError) << v;
        EXPECT_THROW(tri.Triangulate({&outer, &bad}, {0, 0, 1}), E3DError) << v;
    }
    // The good outer contour came first in the list, yet nothing of it was added: the refusal
    // covers the whole call.
    EXPECT_EQ(tri.Count(), 0);
    tri.Triangulate({&outer}, {0, 0, 1});
    EXPECT_DOUBLE_EQ(Area(tri), 100) << "the tessellator is left in a usable state";
}

TEST_F(Picking, CombinedVerticesCountPerPolygon)
{
    auto *mesh = TObject3D::CreateOwned<TTriMesh>(M);
    TGLUTriangulator &tri = *new TGLUTriangulator(mesh);
    // N horizontal and N vertical strips cross in 4 N² new points.
    auto strips = [](int N, std::vector<TVectorList> &store) {
        store.clear();
        store.resize(size_t(2 * N));
        for (int i = 0; i < N; ++i) {
            TVectorList &h = store[size_t(2 * i)], &v = store[size_t(2 * i + 1)];
            h.Add(0, 10.0 * i + 1, 0);
            h.Add(100, 10.0 * i + 1, 0);
            h.Add(100, 10.0 * i + 4, 0);
            h.Add(0, 10.0 * i + 4, 0);
            v.Add(10.0 * i + 1, -5, 0);
            v.Add(10.0 * i + 4, -5, 0);
            v.Add(10.0 * i + 4, 105, 0);
            v.Add(10.0 * i + 1, 105, 0);
        }
    };
    std::vector<TVectorList> store;
    std::vector<const TVectorList *> contours;
    strips(5, store);   // 100 new points each time: fine however often
    for (const TVectorList &l : store)
        contours.push_back(&l);
    // Three calls make 300 new points together, more than the 144 refused below in one call, so
    // the count has to start again with each polygon.
    for (int k = 0; k < 3; ++k)
        EXPECT_NO_THROW(tri.Triangulate(contours, {0, 0, 1}));
    const int before = tri.Count();
    EXPECT_GT(before, 0);

    strips(6, store);   // 144 in one polygon
    // Refilling the store destroyed the lists these pointers led to, so they must be collected
    // again.
    contours.clear();
    for (const TVectorList &l : store)
        contours.push_back(&l);
    try {
        tri.Triangulate(contours, {0, 0, 1});
        FAIL() << "no error";
    } catch (const E3DError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Contour tesselation failed. Too many combined vertices"));
    }
    EXPECT_GE(tri.Count(), before) << "triangles made before the error stay";
    TVectorList sq;
    Square(sq, 0, 0, 1, false);
    const int n = tri.Count();
    // One square adds exactly two triangles, so nothing of the failed polygon is left over to be
    // mixed in.
    tri.Triangulate(sq, {0, 0, 1});
    EXPECT_EQ(tri.Count(), n + 2) << "the tessellator is usable after the error";
}

TEST_F(Picking, GridArcAndCircleCandidates)
{
    auto *b = NewBox();
    b->SetSize({100, 100, 1});
    // A grid over the whole 100 by 100 square with steps of 10, so (30, 40) is one of its nodes.
    b->Edges()->AddGrid({0, 0, 0}, {100, 0, 0}, {0, 100, 0}, 10, 10);
    T3DEdge *arc = b->Edges()->AddArc();
    arc->SetCenter({50, 50, 0});
    arc->SetRadius(20);
    arc->SetNormal({0, 0, 1});
    // Nine points in steps of 22.5 degrees over half a circle. The first is (70, 50), and k = 4
    // gives the middle, (50, 70).
    for (int k = 0; k <= 8; ++k)
        arc->AddVertex({50 + 20 * std::cos(M_PI * k / 8), 50 + 20 * std::sin(M_PI * k / 8), 0});
    Fit();
    struct Case
    {
        // Near is where the cursor is placed, slightly off the target; Expected must come back
        // exactly, not the cursor's own position.
        TVector3d Near;
        TBindPointTypes Types;
        TVector3d Expected;
        TBindPointType Type;
    };
    const Case cases[] = {
        {{31, 42, 0}, {bptEnd}, {30, 40, 0}, bptEnd},        // the grid node under the cursor
        {{50, 51, 0}, {bptCenter}, {50, 50, 0}, bptCenter},  // the arc's centre
        {{50, 69, 0}, {bptMiddle}, {50, 70, 0}, bptMiddle},  // the middle of the arc
        {{70, 51, 0}, {bptEnd}, {70, 50, 0}, bptEnd},        // the arc's first point, on a grid node
    };
    for (const Case &k : cases) {
        TVector3d pos;
        double dist = 6;
        TBindPointType type = bptCorner;
        ASSERT_EQ(DS.FindBindingPoint(Pixel(k.Near), pos, k.Types, dist, type), b) << k.Near.x << " " << k.Near.y;
        ExpectVec(pos, k.Expected, 1e-6);
        EXPECT_EQ(type, k.Type);
    }
    // A grid with no step offers nothing and raises nothing.
    b->Edges()->Edges(0).SetStep1(0);
    TVector3d pos;
    double dist = 6;
    TBindPointType type = bptCorner;
    EXPECT_EQ(DS.FindBindingPoint(Pixel({31, 42, 0}), pos, {bptEnd}, dist, type), nullptr);
}

TEST_F(Picking, LineCrossingACircle)
{
    auto *b = NewBox();
    b->SetSize({100, 100, 1});
    b->Edges()->AddLine({0, 50, 0}, {100, 50, 0});
    T3DEdge *c = b->Edges()->AddCircle();
    c->SetCenter({50, 50, 0});
    c->SetRadius(20);
    c->SetNormal({0, 0, 1});
    // 37 points in steps of 10 degrees, the last back on the first, so the outline is closed. It
    // meets the line y = 50 at x 70 and x 30.
    for (int k = 0; k <= 36; ++k)
        c->AddVertex({50 + 20 * std::cos(M_PI * k / 18), 50 + 20 * std::sin(M_PI * k / 18), 0});
    Fit();
    TVector3d pos;
    T3DEdge *edge = nullptr;
    // The cursor is 2 units above the right-hand crossing, and the search must return the crossing
    // itself at (70, 50).
    ASSERT_TRUE(DS.FindEdgeIntPoint(Pixel({70, 52, 0}), true, pos, edge, 10));
    EXPECT_EQ(edge, nullptr);
    EXPECT_NEAR(pos.x, 70, 0.05);
    EXPECT_NEAR(pos.y, 50, 0.05);
    // Without skew lines only two straight lines can cross.
    ASSERT_TRUE(DS.FindEdgeIntPoint(Pixel({70, 52, 0}), false, pos, edge, 10));
    // A line and a circle are no pair of straight lines, so the answer is the nearest edge instead
    // of the crossing.
    EXPECT_NE(edge, nullptr);
}

TEST_F(Picking, CrossingLinesInPerspective)
{
    auto *b = NewBox();
    b->SetSize({20, 20, 10});
    b->Edges()->AddLine({0, 10, 10}, {20, 10, 10});
    b->Edges()->AddLine({10, 0, 0}, {10, 20, 0});
    DS.Camera()->SetPerspective(true);
    // The lines lie 10 apart in depth. Under a tilted perspective view their apparent crossing is
    // no longer at the image of (10, 10) on either line, so it has to be worked out on the screen.
    DS.Camera()->SetAngleX(10);
    Fit();
    // Where they seem to cross on the screen.
    const T2DPoint a0 = DS.ModelToScreen({0, 10, 10}), a1 = DS.ModelToScreen({20, 10, 10});
    const T2DPoint b0 = DS.ModelToScreen({10, 0, 0}), b1 = DS.ModelToScreen({10, 20, 0});
    double t1 = 0, t2 = 0;
    ASSERT_TRUE(IntersectLinesParams2D(a0, {a1.x - a0.x, a1.y - a0.y}, b0, {b1.x - b0.x, b1.y - b0.y}, t1, t2));
    // t1 is the share of the way along the first line's image, so the pixel is a0 plus t1 times
    // the line's screen vector, rounded.
    const TPoint x{int(Round(a0.x + (a1.x - a0.x) * t1)), int(Round(a0.y + (a1.y - a0.y) * t1))};
    TVector3d pos;
    T3DEdge *edge = nullptr;
    ASSERT_TRUE(DS.FindEdgeIntPoint(x, false, pos, edge, 5));
    EXPECT_NE(edge, nullptr) << "the lines do not meet in depth";
    ASSERT_TRUE(DS.FindEdgeIntPoint(x, true, pos, edge, 5));
    EXPECT_EQ(edge, nullptr);
}
