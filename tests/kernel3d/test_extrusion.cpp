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
    double ObjectAccuracy() const noexcept override { return 0.1; }
};

struct ExtrusionTest : Kernel3DTest
{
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
    EXPECT_FLOAT_EQ(maxU, 300);
    const auto t = Tris(b);
    EXPECT_NEAR(meshcheck::Volume(t), 100 * 50 * 16, 1e-6);
    EXPECT_EQ(meshcheck::Watertight(t), "");
    EXPECT_TRUE(meshcheck::NormalsFollowCorners(t));
}

TEST_F(ExtrusionTest, ContoursOfEveryKindGiveClosedOutwardBodies)
{
    struct Case
    {
        const char *Name;
        std::function<void(T2DElemList &)> Make;
        double Thickness;
        double Volume;   // closed form; curved walls are polygons of the accuracy
        double Tol;
        std::function<bool(double, double)> Material;   // where the material is
    };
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
                const TVector3d mid = (tr.Vertex1 + tr.Vertex2 + tr.Vertex3) / 3;
                const TVector3d n = (tr.Normal1 + tr.Normal2 + tr.Normal3).NormalizeVec();
                EXPECT_FALSE(c.Material(mid.x + n.x * 0.5, mid.y + n.y * 0.5)) << mid.x << " " << mid.y;
                EXPECT_TRUE(c.Material(mid.x - n.x * 0.5, mid.y - n.y * 0.5)) << mid.x << " " << mid.y;
                EXPECT_GT(n * tr.Normal, 0.9);
            }
        }
        b->Free();
    }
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
    EXPECT_EQ(side, 2 * 22);
    ASSERT_EQ(b->Edges()->Count(), 2);   // the two rims, no seam line
    EXPECT_TRUE(b->HasArcsOrCircles());
}

TEST_F(ExtrusionTest, ClipPlanesCutTheBodyClosed)
{
    TExtrusionBody *b = Body(16);
    b->Contour().AddRectangle(100, 50);
    b->ClipPlanes().Add(TPlane{{0, 0, -1}, 8});
    b->Build();
    EXPECT_NEAR(b->CalcRealHeight(), 8, 1e-9);
    auto t = Tris(b);
    EXPECT_NEAR(meshcheck::Volume(t), 100 * 50 * 8, 1e-6);
    EXPECT_EQ(meshcheck::Watertight(t), "");
    EXPECT_FALSE(b->HasArcsOrCircles());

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
    EXPECT_NEAR(meshcheck::Volume(t), 20 * 30 * 80, 1e-6);
    EXPECT_EQ(meshcheck::Watertight(t), "");
    // A vertical plane removes nothing.
    TExtrusionBody *v = Body(10);
    v->Contour().AddRectangle(20, 30);
    v->ClipPlanes().Add(TPlane{{1, 0, 0}, -5});
    v->Build();
    EXPECT_NEAR(meshcheck::Volume(Tris(v)), 6000, 1e-6);
}

TEST_F(ExtrusionTest, StoredFormKeepsParametersAndDefaultsTheThickness)
{
    TExtrusionBody *b = Body(18);
    b->Contour().AddRectangle(100, 50);
    b->ClipPlanes().Add(TPlane{{0, 0, -1}, 8});
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("O");
    b->SaveToXBS(n);
    TExtrusionBody *c = Body(1);
    c->LoadFromXBS(n);
    EXPECT_EQ(c->Thickness(), 18);
    EXPECT_EQ(c->Contour().Count(), 4);
    ASSERT_EQ(c->ClipPlanes().Count(), 1);
    EXPECT_EQ(c->ClipPlanes()[0].d, 8);
    TXBSNode *empty = doc.NodeNew("E");
    c->LoadFromXBS(empty);
    EXPECT_EQ(c->Thickness(), 16);
    EXPECT_EQ(c->Contour().Count(), 0);
    c->Build();
    EXPECT_EQ(c->TriCount(), 0);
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
