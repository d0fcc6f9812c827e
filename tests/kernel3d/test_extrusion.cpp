/*
 * Builds extruded bodies from 2D contours and checks the resulting triangles, edges and stored
 * forms against values known in advance. A test sets a thickness, fills the contour, adds clip
 * planes if it needs them, and calls Build; triangle lists and edges are read after that. Volume,
 * closedness and normal direction are then measured on the world triangles. Cut bodies with no
 * simple closed form are compared with a separate numeric integration over an uncut twin. The last
 * tests save parameters, load them into a second body and look for the defaults that stand in for
 * missing keys.
 */
#include "Kernel3DTestUtil.h"
#include "MeshChecks.h"

#include "core/XBSFormat.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/VectorListsLib.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Edges3D.h"
#include "platform/NativeXml.h"

namespace {

// Curved walls of a known segment count.
class TFineExtrusion : public TExtrusionBody
{
public:
    // Fixes how finely curves are split, so that tests can pin segment counts and use tight volume
    // tolerances on round walls.
    double ObjectAccuracy() const noexcept override { return 0.1; }
};

struct ExtrusionTest : Kernel3DTest
{
    // Returns a body with an empty contour that is not built yet. The caller adds contour elements
    // and clip planes first and calls Build last.
    TExtrusionBody *Body(double Thickness)
    {
        auto *b = TObject3D::CreateOwned<TFineExtrusion>(M);
        b->SetThickness(Thickness);
        return b;
    }
};

std::vector<T3DTriangle> Tris(const TTriMesh *M) { return meshcheck::WorldTriangles({M}); }

} // namespace

TEST_F(ExtrusionTest, RectangleMakesEightSideAndFourCapTriangles)
{
    TExtrusionBody *b = Body(16);
    b->Contour().AddRectangle(100, 50);
    b->Build();
    // Triangles are counted by the class of their list: TExtrusionSide holds walls and whatever is
    // left counts as caps. Four walls of two triangles give 8, and two rectangular caps of two
    // triangles give 4.
    int side = 0, cap = 0;
    float maxU = 0;
    for (int i = 0; i < b->TriListsCount(); ++i) {
        TTriangleList *l = b->GetTriList(i);
        if (dynamic_cast<TExtrusionSide *>(l)) {
            side += l->Count();
            for (const T3DTriangle &t : *l)
                maxU = std::max({maxU, t.TexCoord1.x, t.TexCoord2.x, t.TexCoord3.x});
        } else {
            cap += l->Count();
        }
    }
    EXPECT_EQ(side, 8);
    EXPECT_EQ(cap, 4);
    // The texture's x runs on along the contour from wall to wall, so its largest value is the
    // perimeter: 2 * (100 + 50) = 300.
    EXPECT_FLOAT_EQ(maxU, 300);
    const auto t = Tris(b);
    EXPECT_NEAR(meshcheck::Volume(t), 100 * 50 * 16, 1e-6);
    EXPECT_EQ(meshcheck::Watertight(t), "");
    EXPECT_TRUE(meshcheck::NormalsFollowCorners(t));
}

TEST_F(ExtrusionTest, ContoursOfEveryKindGiveClosedOutwardBodies)
{
    // Volume is positive whatever the sign of Thickness, and Tol is a fraction of it, not an
    // absolute error. Material must describe the exact contour in the (x, y) plane, holes
    // included, because the normals are judged against it.
    struct Case
    {
        const char *Name;
        std::function<void(T2DElemList &)> Make;
        double Thickness;
        double Volume;   // closed form; curved walls are polygons of the accuracy
        double Tol;
        std::function<bool(double, double)> Material;   // where the material is
    };
    // Turns the point by -ang into the ellipse's own axes, where the plain u²/a² + v²/b² < 1 test
    // holds.
    const auto inEllipse = [](double x, double y, double a, double b, double ang) {
        const double u = x * std::cos(ang) + y * std::sin(ang), v = -x * std::sin(ang) + y * std::cos(ang);
        return u * u / (a * a) + v * v / (b * b) < 1;
    };
    const auto ellipse = [](T2DElemList &L, double x, double y, double a, double b, double ang) {
        auto e = std::make_unique<T2DEllipse>();
        e->Center = {x, y};
        e->MajorRadius = a;
        e->MinorRadius = b;
        e->MajorAxisAngle = ang;
        L.Add(std::move(e));
    };
    const std::vector<Case> cases = {
        {"negative thickness", [](T2DElemList &L) { L.AddRectangle(100, 50); }, -16, 80000, 1e-6,
         [](double x, double y) { return x > 0 && x < 100 && y > 0 && y < 50; }},
        {"rectangle with a round hole", [](T2DElemList &L) {
             L.AddRectangle(100, 50);
             L.AddCircle(50, 25, 10);
         }, 16, (5000 - M_PI * 100) * 16, 0.01,
         [](double x, double y) { return x > 0 && x < 100 && y > 0 && y < 50 && std::hypot(x - 50, y - 25) > 10; }},
        {"rounded rectangle (arcs)", [](T2DElemList &L) { L.AddRoundRect(0, 0, 100, 50, 10); }, 10,
         (5000 - (4 - M_PI) * 100) * 10, 0.01, [](double x, double y) {
             // Clamping finds the nearest point of the inner rectangle 10..90 by 10..40, and a
             // point is material when it lies within the corner radius of it. For example (2, 2)
             // clamps to (10, 10) at a distance of about 11.3, so it is outside the rounded
             // corner.
             const double cx = std::clamp(x, 10.0, 90.0), cy = std::clamp(y, 10.0, 40.0);
             return std::hypot(x - cx, y - cy) < 10;
         }},
        {"ellipse", [&](T2DElemList &L) { ellipse(L, 0, 0, 40, 20, 0.3); }, 5, M_PI * 40 * 20 * 5, 0.01,
         [&](double x, double y) { return inEllipse(x, y, 40, 20, 0.3); }},
        {"plate with an elliptic hole", [&](T2DElemList &L) {
             L.AddRectangle(-60, -40, 60, 40);
             ellipse(L, 0, 0, 40, 20, 0.3);
         }, 5, (120 * 80 - M_PI * 40 * 20) * 5, 0.01, [&](double x, double y) {
             return std::abs(x) < 60 && std::abs(y) < 40 && !inEllipse(x, y, 40, 20, 0.3);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TExtrusionBody *b = Body(c.Thickness);
        c.Make(b->Contour());
        b->Build();
        const auto t = Tris(b);
        EXPECT_NEAR(meshcheck::Volume(t), c.Volume, c.Tol * c.Volume);
        EXPECT_EQ(meshcheck::Watertight(t), "");
        EXPECT_TRUE(meshcheck::NormalsFollowCorners(t));
        // Smooth wall normals face out of the material: away from the body's
        // inside, tested 0.01 off the wall.
        for (int i = 0; i < b->TriListsCount(); ++i) {
            TTriangleList *l = b->GetTriList(i);
            if (!dynamic_cast<TExtrusionSide *>(l))
                continue;
            for (const T3DTriangle &tr : *l) {
                // The centroid lies on the flat wall, which is a chord of the true curve, while
                // Material knows the exact curve. The 0.5 step along the normal has to be longer
                // than the gap between chord and curve, or the probe could land on the wrong side
                // of it.
                const TVector3d mid = (tr.Vertex1 + tr.Vertex2 + tr.Vertex3) / 3;
                const TVector3d n = (tr.Normal1 + tr.Normal2 + tr.Normal3).NormalizeVec();
                EXPECT_FALSE(c.Material(mid.x + n.x * 0.5, mid.y + n.y * 0.5)) << mid.x << " " << mid.y;
                EXPECT_TRUE(c.Material(mid.x - n.x * 0.5, mid.y - n.y * 0.5)) << mid.x << " " << mid.y;
                // The averaged corner normals may lean away from the flat triangle's normal on a
                // curved wall, but only slightly: a dot product above 0.9 allows about 25 degrees.
                EXPECT_GT(n * tr.Normal, 0.9);
            }
        }
        b->Free();
    }
}

// Two small round holes one above the other (drawn as triangles at the
// default accuracy) with corners on one line x = -1: the cap's triangulator
// lays flat triangles along that line, which must not leave the cap and the
// holes' walls apart.
TEST_F(ExtrusionTest, HolesWithCornersInLineGiveAClosedBody)
{
    // Uses TExtrusionBody itself instead of Body(), because the finer accuracy would give the
    // small circles more corners. A triangle in a circle of radius 2 with one corner at x = 2 has
    // the other two at 2 * cos(120°) = -1, which puts both holes on the same line.
    auto *b = TObject3D::CreateOwned<TExtrusionBody>(M);
    b->SetThickness(2);
    T2DElemList &c = b->Contour();
    c.AddLine(-5, 0, 5, 0);
    c.AddLine(5, 0, 5, 55);
    c.AddArc({5, 55}, {-5, 55}, {0, 55}, true);
    c.AddLine(-5, 55, -5, 0);
    c.AddCircle(0, 9, 2);
    c.AddCircle(0, 18, 2);
    // The offset sqrt(8.25) puts the points (±2, y0) on a circle of radius 3.5 about (0, 43.2),
    // since 4 + 8.25 = 3.5². The arc, the two lines and the round top of radius 2 then join into
    // one closed keyhole outline.
    const double y0 = 43.2 + std::sqrt(8.25), y1 = 53.2 + std::sqrt(8.25);
    c.AddArc({2, y0}, {-2, y0}, {0, 43.2}, false);
    c.AddLine(-2, y0, -2, y1);
    c.AddArc({-2, y1}, {2, y1}, {0, y1}, false);
    c.AddLine(2, y1, 2, y0);
    b->Build();
    const auto t = Tris(b);
    EXPECT_EQ(meshcheck::Watertight(t), "");
    EXPECT_TRUE(meshcheck::NormalsFollowCorners(t));
}

TEST_F(ExtrusionTest, CircleSegmentsFollowTheAccuracyWithoutASeam)
{
    TExtrusionBody *b = Body(16);
    b->Contour().AddCircle(0, 0, 10);
    b->Build();
    int side = 0;
    for (int i = 0; i < b->TriListsCount(); ++i)
        if (dynamic_cast<TExtrusionSide *>(b->GetTriList(i)))
            side += b->GetTriList(i)->Count();
    // Each segment is a wall of two triangles. With 22 segments on radius 10 the chords stay 10 *
    // (1 - cos(π/22)), about 0.102, from the circle, which is close to the accuracy of 0.1.
    EXPECT_EQ(side, 2 * 22);
    ASSERT_EQ(b->Edges()->Count(), 2);   // the two rims, no seam line
    EXPECT_TRUE(b->HasArcsOrCircles());
}

TEST_F(ExtrusionTest, ClipPlanesCutTheBodyClosed)
{
    TExtrusionBody *b = Body(16);
    b->Contour().AddRectangle(100, 50);
    // A plane keeps the points where N·p + d is not negative, so this one keeps 8 - z >= 0, the
    // lower half of the body.
    b->ClipPlanes().Add(TPlane{{0, 0, -1}, 8});
    b->Build();
    EXPECT_NEAR(b->CalcRealHeight(), 8, 1e-9);
    auto t = Tris(b);
    EXPECT_NEAR(meshcheck::Volume(t), 100 * 50 * 8, 1e-6);
    EXPECT_EQ(meshcheck::Watertight(t), "");
    EXPECT_FALSE(b->HasArcsOrCircles());
    // Edges are cut at the plane and dropped beyond it: the eight upright
    // ones (two a corner) end at 8, the four at the top are gone. The
    // section faces out, textured by its (x, y).
    double top = 0;
    for (const T3DEdge &e : *b->Edges())
        for (int k = 0; k < e.Count(); ++k)
            top = std::max(top, e.Vertices(k).z);
    EXPECT_EQ(b->Edges()->Count(), 12);
    EXPECT_NEAR(top, 8, 1e-9);
    int section = 0;
    // Only the section can have all three corners at z = 8: the bottom lies at 0 and wall
    // triangles span a height. The comparison is exact, so cut corners have to land on the plane
    // without rounding error.
    for (const T3DTriangle &tr : t)
        if (tr.Vertex1.z == 8 && tr.Vertex2.z == 8 && tr.Vertex3.z == 8) {
            ++section;
            EXPECT_EQ(tr.Normal1, ZAxis);
            EXPECT_EQ(tr.TexCoord2.x, float(tr.Vertex2.x));
            EXPECT_EQ(tr.TexCoord2.y, float(tr.Vertex2.y));
        }
    EXPECT_GE(section, 2);

    // The shift applies to planes that bound the body from above. Here d goes from 8 to 12, moving
    // the limit from z <= 8 to z <= 12, and the second call takes it to 16 while the plane facing
    // up keeps its d.
    b->TransformClipPlanes(4);
    EXPECT_NEAR(b->ClipPlanes()[0].d, 12, 1e-12);
    b->ClipPlanes().Add(TPlane{{0, 0, 1}, -2});   // keeps z >= 2; not moved
    b->TransformClipPlanes(4);
    EXPECT_NEAR(b->ClipPlanes()[1].d, -2, 1e-12);
    EXPECT_NEAR(b->ClipPlanes()[0].d, 16, 1e-12);

    // A slanted cut (a mitre): half of the box goes.
    TExtrusionBody *m = Body(100);
    m->Contour().AddRectangle(20, 30);
    TVector3d n(1, 0, 1);
    n.Normalize();
    m->ClipPlanes().Add(MakePlane(-n, {0, 0, 90}));   // keeps x + z <= 90
    m->Build();
    t = Tris(m);
    // The height left at x is 90 - x, which averages 80 over x from 0 to 20, so 48000 of the full
    // 60000 remains.
    EXPECT_NEAR(meshcheck::Volume(t), 20 * 30 * 80, 1e-6);
    EXPECT_EQ(meshcheck::Watertight(t), "");
    // A vertical plane removes nothing.
    TExtrusionBody *v = Body(10);
    v->Contour().AddRectangle(20, 30);
    // With N.z = 0 the plane gives no limit on z, and the extrusion ignores it. Taken as a cut it
    // would remove x < 5, yet the full 20 * 30 * 10 = 6000 is expected.
    v->ClipPlanes().Add(TPlane{{1, 0, 0}, -5});
    v->Build();
    EXPECT_NEAR(meshcheck::Volume(Tris(v)), 6000, 1e-6);
}

namespace {

// The volume of a body of contour and thickness like Plain's (built without
// planes), cut by Planes, summed column by column over Plain's bottom cap:
// each column runs from the highest lower bound to the lowest upper one.
double ColumnVolume(const TExtrusionBody &Plain, const std::vector<TPlane> &Planes)
{
    constexpr int K = 60;   // each cap triangle in K x K small ones
    const TTriangleList *bottom = nullptr;
    for (int i = 0; i < Plain.TriListsCount() && !bottom; ++i)
        if (dynamic_cast<const TExtrusionFace *>(Plain.GetTriList(i)))
            bottom = Plain.GetTriList(i);
    // A negative thickness extrudes downwards, so the uncut column runs from Thickness to 0
    // instead of from 0 to Thickness.
    const double low = std::min(Plain.Thickness(), 0.0), high = std::max(Plain.Thickness(), 0.0);
    const auto height = [&](double x, double y) {
        double lo = low, hi = high;
        for (const TPlane &p : Planes) {
            const double z = -(p.N.x * x + p.N.y * y + p.d) / p.N.z;
            if (p.N.z > 0)
                lo = std::max(lo, z);
            else
                hi = std::min(hi, z);
        }
        // Bounds that cross leave an empty column; without the floor at 0 it would subtract volume
        // from its neighbours.
        return std::max(hi - lo, 0.0);
    };
    double v = 0;
    for (const T3DTriangle &t : *bottom) {
        const TVector3d a = t.Vertex1, u = t.Vertex2 - a, w = t.Vertex3 - a;
        const double area = std::abs(u.x * w.y - u.y * w.x) / 2 / (K * K);
        const auto at = [&](double i, double j) {
            const TVector3d p = a + u * (i / K) + w * (j / K);
            return height(p.x, p.y);
        };
        // Heights are sampled at the centroids of the small triangles: one upright triangle per
        // (i, j), and an inverted one where i + j + 2 <= K. That makes 1830 + 1770 = 3600 = K * K
        // pieces, which matches the division of the area. A centroid sample is exact where the
        // height is linear, so error arises only in pieces crossed by a change of bound.
        for (int i = 0; i < K; ++i)
            for (int j = 0; i + j < K; ++j) {
                v += at(i + 1.0 / 3, j + 1.0 / 3) * area;
                if (i + j + 2 <= K)
                    v += at(i + 2.0 / 3, j + 2.0 / 3) * area;
            }
    }
    return v;
}

// Gives the plane through Through that keeps the side (X, Y, Z) points to. A negative Z therefore
// makes an upper limit and a positive Z a lower one.
TPlane Tilted(double X, double Y, double Z, const TVector3d &Through)
{
    TVector3d n(X, Y, Z);
    n.Normalize();
    return MakePlane(n, Through);
}

} // namespace

TEST_F(ExtrusionTest, ClipPlanesKeepTheBodyClosedWithTheVolumeBetweenThem)
{
    struct Case
    {
        const char *Name;
        std::function<void(T2DElemList &)> Make;
        double Thickness;
        std::vector<TPlane> Planes;
        // Set when the planes miss the body or only touch a face. Such a body must also keep the
        // triangle count of the uncut one, so needless splitting fails the test.
        bool RemovesNothing;
    };
    const auto rect = [](T2DElemList &L) { L.AddRectangle(100, 50); };
    const auto holed = [](T2DElemList &L) {
        L.AddRoundRect(-40, -30, 40, 30, 10);
        L.AddCircle(5, 0, 8);
    };
    // Arcs bulging out of a circle: the planes meet each other and the
    // bottom face across a wall of many corners.
    const auto scalloped = [](T2DElemList &L) {
        constexpr int n = 100;
        for (int i = 0; i < n; ++i) {
            const double a0 = 2 * M_PI * i / n, a1 = 2 * M_PI * (i + 1) / n, am = (a0 + a1) / 2;
            L.AddArc3(200 * std::cos(a0), 200 * std::sin(a0), 201 * std::cos(am), 201 * std::sin(am),
                      200 * std::cos(a1), 200 * std::sin(a1));
        }
    };
    // Six upper limits at 60 degree steps form a pyramid with its tip at z = 45. It falls by 0.3
    // per unit along each plane's own direction and reaches z = 0 at a distance of 150, inside the
    // disc of radius 200, so there the planes cut the bottom face as well.
    std::vector<TPlane> six;
    for (int k = 0; k < 6; ++k)
        six.push_back(Tilted(0.3 * std::cos(k * M_PI / 3), 0.3 * std::sin(k * M_PI / 3), -1, {0, 0, 45}));
    const TPlane mitre = Tilted(-1, 0, -1, {0, 0, 90});   // keeps x + z <= 90
    // Some planes here have normals that are not of unit length, and the cut must not depend on
    // that. In the ring case the first two are both z <= 8, and the third, 0.5y + z <= 8, meets
    // them along the cut corners at y = 0. The height left is 8 - 0.5y, down to 0 at y = 16, so
    // the volume is 100 * 64 = 6400.
    const std::vector<Case> cases = {
        {"no plane", rect, 16, {}, true},
        {"planes missing the body", rect, 16,
         {TPlane{{0, 0, -1}, 30}, TPlane{{0, 0, 2}, 10}, Tilted(0.1, 0, -1, {0, 0, 40})}, true},
        {"one plane through it", rect, 100, {mitre}, false},
        {"six planes", holed, 50, six, false},
        {"six planes through a scalloped disc", scalloped, 50, six, false},
        {"six planes, negative thickness", holed, -50,
         [&] {
             std::vector<TPlane> m;
             for (const TPlane &p : six)
                 m.push_back(TPlane{{p.N.x, p.N.y, -p.N.z}, p.d});   // mirrored in z
             return m;
         }(),
         false},
        {"a plane along the top face", rect, 16, {TPlane{{0, 0, -1}, 16}}, true},
        {"a plane along the bottom face, keeping nothing", rect, 16, {TPlane{{0, 0, -1}, 0}}, false},
        {"a plane through the bottom corners", rect, 16, {Tilted(-1, 0, -1, {100, 0, 0})}, false},
        {"one plane twice", rect, 100, {mitre, mitre}, false},
        {"a plane through a ring of cut corners", rect, 16, {TPlane{{0, 0, -1}, 8}, TPlane{{0, 0, -2}, 16},
                                                              Tilted(0, -0.5, -1, {0, 0, 8})}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // The twin has the same contour and thickness but no planes. It supplies the uncut cap for
        // the expected volume and the triangle count for cases where nothing is removed.
        TExtrusionBody *plain = Body(c.Thickness);
        c.Make(plain->Contour());
        plain->Build();
        TExtrusionBody *b = Body(c.Thickness);
        c.Make(b->Contour());
        for (const TPlane &p : c.Planes)
            b->ClipPlanes().Add(p);
        b->Build();
        const auto t = Tris(b);
        const double expected = ColumnVolume(*plain, c.Planes);
        // The relative part covers the sampling error of ColumnVolume. The absolute 1e-6 is the
        // whole allowance when the planes keep nothing and the expected volume is 0.
        EXPECT_NEAR(meshcheck::Volume(t), expected, 5e-4 * expected + 1e-6);
        EXPECT_EQ(meshcheck::Watertight(t), "");
        // A flat triangle turns over with any transform and opens the surface.
        int flat = 0;
        // The quotient of two vectors serves as their cross product, whose length is twice the
        // triangle's area.
        for (const T3DTriangle &tr : t)
            flat += ((tr.Vertex2 - tr.Vertex1) / (tr.Vertex3 - tr.Vertex1)).Length() < 1e-9;
        EXPECT_EQ(flat, 0);
        EXPECT_TRUE(meshcheck::NormalsFollowCorners(t));
        if (c.RemovesNothing) {
            EXPECT_EQ(b->TriCount(), plain->TriCount());
        }
        // Nothing is left beyond a plane, edges included.
        double worst = 0;
        for (const TPlane &p : c.Planes) {
            for (const T3DTriangle &tr : t)
                for (const TVector3d *v : {&tr.Vertex1, &tr.Vertex2, &tr.Vertex3})
                    worst = std::min(worst, PlaneValue(p, *v));
            for (const T3DEdge &e : *b->Edges())
                for (int k = 0; k < e.Count(); ++k)
                    worst = std::min(worst, PlaneValue(p, e.Vertices(k)));
        }
        EXPECT_GT(worst, -1e-6);
        b->Free();
        plain->Free();
    }
}

TEST_F(ExtrusionTest, ClipPlanesCutABodyWithAGapInItsWall)
{
    // A line too short to build leaves a slit in the wall, so the section's
    // outline does not close: the body is cut all the same.
    TExtrusionBody *b = Body(16);
    T2DElemList &l = b->Contour();
    l.AddLine(0, 0, 50, 0);
    // This piece is only 0.0005 long. Closedness is not asserted in this test, because the slit
    // stays open in the finished body too; height and volume must still come out as for a whole
    // wall.
    l.AddLine(50, 0, 50.0005, 0);
    l.AddLine(50.0005, 0, 100, 0);
    l.AddLine(100, 0, 100, 50);
    l.AddLine(100, 50, 0, 50);
    l.AddLine(0, 50, 0, 0);
    b->ClipPlanes().Add(TPlane{{0, 0, -1}, 8});
    b->Build();
    EXPECT_NEAR(b->CalcRealHeight(), 8, 1e-9);
    EXPECT_NEAR(meshcheck::Volume(Tris(b)), 100 * 50 * 8, 1e-6);
}

TEST_F(ExtrusionTest, StoredFormKeepsParametersAndDefaultsTheThickness)
{
    TExtrusionBody *b = Body(18);
    b->Contour().AddRectangle(100, 50);
    b->ClipPlanes().Add(TPlane{{0, 0, -1}, 8});
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("O");
    b->SaveToXBS(n);
    // Starts from thickness 1, which is neither the stored 18 nor the default 16, so a load that
    // left the field alone would show.
    TExtrusionBody *c = Body(1);
    c->LoadFromXBS(n);
    EXPECT_EQ(c->Thickness(), 18);
    EXPECT_EQ(c->Contour().Count(), 4);
    ASSERT_EQ(c->ClipPlanes().Count(), 1);
    EXPECT_EQ(c->ClipPlanes()[0].d, 8);
    TXBSNode *empty = doc.NodeNew("E");
    // Loading again into the filled body must replace what it holds: the four contour elements go,
    // and the missing thickness key gives 16 instead of leaving 18.
    c->LoadFromXBS(empty);
    EXPECT_EQ(c->Thickness(), 16);
    EXPECT_EQ(c->Contour().Count(), 0);
    c->Build();
    EXPECT_EQ(c->TriCount(), 0);
    // The limits start at 1 to prove that CalcZLimits writes both. With no triangles they are 0
    // and 0, although the thickness is 16.
    double z0 = 1, z1 = 1;
    c->CalcZLimits(z0, z1);
    EXPECT_EQ(z0, 0);
    EXPECT_EQ(z1, 0);
}

TEST_F(ExtrusionTest, XmlFormGivesBackEveryThickness)
{
    // A document that leaves defaults out must still give back 0 (a flat
    // body) and the value a missing key stands for.
    for (const bool writeDefaults : {false, true})
        for (const double thickness : {0.0, 16.0, -5.0, 18.0}) {
            SCOPED_TRACE(testing::Message() << "thickness " << thickness << ", defaults " << writeDefaults);
            TNativeXml xml;
            xml.SetWriteOnDefault(writeDefaults);
            TExtrusionBody *b = Body(thickness);
            b->Contour().AddRectangle(100, 50);
            b->SaveToXml(xml.Root().NodeNew("O"));
            TNativeXml back;
            back.LoadFromBytes(xml.SaveToBytes());
            TExtrusionBody *c = Body(1);
            c->LoadFromXml(back.Root().FindNode("O"));
            EXPECT_EQ(c->Thickness(), thickness);
            EXPECT_EQ(c->Contour().Count(), 4);
        }
    TNativeXml xml;
    TExtrusionBody *c = Body(1);
    c->LoadFromXml(xml.Root().NodeNew("E"));
    EXPECT_EQ(c->Thickness(), 16);
}
