// Bent panels: points and normals wrapped onto the bend line and unrolled
// back, the bent mesh and its edges, the older bend forms.
#include "FurnTestUtil.h"

#include "core/XBSFormat.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "geometry/Geometry2DIO.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Triangles3D.h"
#include "platform/NativeXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace {

void ExpectVec(const TVector3d &A, const TVector3d &B, double Eps = 1e-9)
{
    EXPECT_NEAR(A.x, B.x, Eps);
    EXPECT_NEAR(A.y, B.y, Eps);
    EXPECT_NEAR(A.z, B.z, Eps);
}

T2DPoint Polar(const T2DPoint &C, double R, double A)
{
    return T2DPoint{C.x + R * std::cos(A), C.y + R * std::sin(A)};
}

// The radius on which 600 is half a turn.
const double R180 = 600 / Pi;

class BentPanels : public FurnTest
{
protected:
    // A panel 600 x 400 from x = X0, thickness 16, bent along Line.
    void Bend(const T2DElemList &Line, double X0 = 0)
    {
        P->MakeRectangleContour(T2DPoint{X0, 0}, T2DPoint{X0 + 600, 400});
        P->SetThickness(16);
        P->SetBentContour(&Line);
        P->SetBent(true);
    }

    // 600 wide bent on half a turn, counter-clockwise round the origin.
    void BuildHalfTurn()
    {
        const T2DPoint o{0, 0};
        T2DElemList line;
        line.AddArc(Polar(o, R180, 0), Polar(o, R180, Pi), o, true);
        Bend(line);
        P->Build();
    }

    TVector3d Bent(TVector3d V, TVector3d *N = nullptr) const
    {
        TVector3d n = N ? *N : TVector3d(0, 0, 1);
        P->BentVNTransform(V, n, N != nullptr);
        if (N)
            *N = n;
        return V;
    }

    TFurnPanel *P = NewPanel();
};

} // namespace

TEST_F(BentPanels, PointsAndNormalsFollowTheBendLine)
{
    const T2DPoint o{0, 0};
    struct TCase
    {
        const char *Name;
        std::function<void(T2DElemList &)> Line;
        TVector3d Flat;
        TVector3d Expected;
        TVector3d ExpectedNormal;   // of (0, 0, 1)
    };
    const double s30 = std::sin(Pi / 6), c30 = std::cos(Pi / 6);
    const std::vector<TCase> cases = {
        // Counter-clockwise: the front face looks at the centre.
        {"ccw arc middle", [&](T2DElemList &L) { L.AddArc(Polar(o, R180, 0), Polar(o, R180, Pi), o, true); },
         {300, 7, 0}, {0, 7, R180}, {0, 0, -1}},
        {"ccw arc inside", [&](T2DElemList &L) { L.AddArc(Polar(o, R180, 0), Polar(o, R180, Pi), o, true); },
         {300, 7, 5}, {0, 7, R180 - 5}, {0, 0, -1}},
        {"ccw arc beyond its end runs on round the circle",
         [&](T2DElemList &L) { L.AddArc(Polar(o, R180, 0), Polar(o, R180, Pi), o, true); },
         {650, 0, 0}, {R180 * std::cos(650 / R180), 0, R180 * std::sin(650 / R180)},
         {-std::sin(650 / R180 + Pi / 2), 0, std::cos(650 / R180 + Pi / 2)}},
        {"ccw arc before its start",
         [&](T2DElemList &L) { L.AddArc(Polar(o, R180, 0), Polar(o, R180, Pi), o, true); },
         {-50, 0, 0}, {R180 * std::cos(-50 / R180), 0, R180 * std::sin(-50 / R180)},
         {-std::sin(-50 / R180 + Pi / 2), 0, std::cos(-50 / R180 + Pi / 2)}},
        // Clockwise over the top: the front face looks away from the centre.
        {"cw arc", [&](T2DElemList &L) { L.AddArc(Polar(o, R180, Pi), Polar(o, R180, 0), o, false); },
         {300, 0, 5}, {0, 0, R180 + 5}, {0, 0, 1}},
        {"line at 30 degrees", [&](T2DElemList &L) { L.AddLine(o, T2DPoint{600 * c30, 600 * s30}); },
         {10, 3, 2}, {10 * c30 - 2 * s30, 3, 10 * s30 + 2 * c30}, {-s30, 0, c30}},
        {"line beyond its end", [&](T2DElemList &L) { L.AddLine(o, T2DPoint{600 * c30, 600 * s30}); },
         {700, 0, 0}, {700 * c30, 0, 700 * s30}, {-s30, 0, c30}},
        {"arc after a line",
         [&](T2DElemList &L) {
             L.AddLine(o, T2DPoint{100, 0});
             L.AddArc(T2DPoint{100, 0}, T2DPoint{150, 50}, T2DPoint{100, 50}, true);
         },
         {100 + 50 * Pi / 4, 0, 0}, {100 + 50 * std::cos(-Pi / 4), 0, 50 + 50 * std::sin(-Pi / 4)},
         {-std::sin(Pi / 4), 0, std::cos(Pi / 4)}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList line;
        c.Line(line);
        // Flat x is measured from the raw contour's left edge.
        Bend(line, 100);
        TVector3d n(0, 0, 1);
        ExpectVec(Bent(c.Flat + TVector3d(100, 0, 0), &n), c.Expected);
        ExpectVec(n, c.ExpectedNormal);
    }
}

TEST_F(BentPanels, WithoutBendLinePointsStay)
{
    P->MakeRectangleContour(600, 400);
    TVector3d n(0, 0, 1);
    ExpectVec(Bent(TVector3d(300, 5, 7), &n), TVector3d(300, 5, 7));
    ExpectVec(n, TVector3d(0, 0, 1));
    EXPECT_FALSE(P->Bent());
    ExpectVec(P->V3DGlobalToObject(TVector3d(300, 5, 7)), TVector3d(300, 5, 7));
}

TEST_F(BentPanels, UnrollingGivesBackTheFlatPoint)
{
    // Half a turn: beyond its ends the bending runs on round the circle.
    const T2DPoint o{0, 0};
    T2DElemList arc;
    arc.AddArc(Polar(o, R180, 0), Polar(o, R180, Pi), o, true);
    Bend(arc);
    for (double x : {-80.0, 0.0, 300.0, 600.0, 680.0})
        for (double z : {-3.0, 16.0}) {
            SCOPED_TRACE(testing::Message() << "half turn, x " << x << " z " << z);
            const TVector3d flat(x, 5, z);
            ExpectVec(P->V3DGlobalToObject(Bent(flat)), flat, 1e-6);
        }

    // An S: a line, a counter-clockwise and a clockwise quarter, a line.
    T2DElemList line;
    line.AddLine(T2DPoint{0, 0}, T2DPoint{100, 0});
    line.AddArc(T2DPoint{100, 0}, T2DPoint{200, 100}, T2DPoint{100, 100}, true);
    line.AddArc(T2DPoint{200, 100}, T2DPoint{300, 200}, T2DPoint{300, 100}, false);
    line.AddLine(T2DPoint{300, 200}, T2DPoint{400, 200});
    Bend(line, 50);
    // A band on the left edge moves the prepared contour, not the origin.
    AddButt(P, 3, 2);
    P->Build();
    ASSERT_EQ(P->ContourSizeMin().x, 48);
    P->SetPosition(TVector3d(10, -20, 30));
    // Flat x from before the bend line's start to beyond its end.
    for (double x : {20.0, 50.0, 120.0, 150.0, 200.0, 260.0, 350.0, 450.0, 499.0, 560.0, 650.0})
        for (double z : {-3.0, 0.0, 8.0, 16.0}) {
            SCOPED_TRACE(testing::Message() << "x " << x << " z " << z);
            const TVector3d flat(x, 123, z);
            const TVector3d global = P->ObjectToGlobal(Bent(flat));
            ExpectVec(P->V3DGlobalToObject(global), flat, 1e-6);
        }
}

TEST_F(BentPanels, BuiltMeshIsWrappedInStripsAndStaysClosed)
{
    // Bent flat volume: each flat z lies at radius R - z, so the exact bent
    // volume of a flat box is its volume times (1 - mean z / R).
    const auto bentBox = [](double W, double Z0, double Z1) {
        return W * 400 * (Z1 - Z0) * (1 - (Z0 + Z1) / 2 / R180);
    };
    for (const bool grooved : {false, true}) {
        SCOPED_TRACE(grooved ? "grooved" : "plain");
        P->Cuts().Clear();
        if (grooved) {
            // Across the bend, 20 wide and 4 deep from the front face.
            TFurnCut *g = P->Cuts().Add();
            g->Contour().AddRectangle(T2DPoint{-10, 12}, T2DPoint{10, 20});
            g->Trajectory().AddLine(300, -10, 300, 410);
        }
        BuildHalfTurn();
        ASSERT_GT(P->TriCount(), 0);
        EXPECT_EQ(meshcheck::MeshWatertight({P}), "");

        // Strips of at most min(600 / 10, sqrt(accuracy * 10000)).
        const double strip = std::min(60.0, std::sqrt(P->ObjectAccuracy() * 10000));
        for (int i = 0; i < P->TriListsCount(); ++i)
            for (const T3DTriangle &t : *P->GetTriList(i)) {
                const TVector3d a = P->V3DGlobalToObject(t.Vertex1), b = P->V3DGlobalToObject(t.Vertex2),
                                c = P->V3DGlobalToObject(t.Vertex3);
                EXPECT_LE(std::max({a.x, b.x, c.x}) - std::min({a.x, b.x, c.x}), strip + 1e-6);
                for (const TVector3d *v : {&a, &b, &c}) {
                    EXPECT_GT(v->x, -1e-6);
                    EXPECT_LT(v->x, 600 + 1e-6);
                    EXPECT_GT(v->z, -1e-6);
                    EXPECT_LT(v->z, 16 + 1e-6);
                }
            }

        // The chords of strips of that width keep between sin(a)/a of the
        // bent volume and all of it.
        const double step = strip / R180, chord = std::sin(step) / step;
        const double panel = bentBox(600, 0, 16), groove = grooved ? bentBox(20, 12, 16) : 0;
        const double v = meshcheck::MeshVolume({P});
        EXPECT_LE(v, panel - groove * chord + 1e-6);
        EXPECT_GE(v, panel * chord - groove - 1e-6);
    }
}

TEST_F(BentPanels, MeshFarWiderThanItsContourIsCutIntoBoundedStrips)
{
    // A band of a damaged file makes the panel a million times wider than
    // its contour: the strips grow instead of their number.
    AddButt(P, 3, 6e8);
    BuildHalfTurn();
    EXPECT_GT(P->TriCount(), 0);
    EXPECT_LT(P->TriCount(), 200000);
}

TEST_F(BentPanels, BentEdgesBecomeArcsWithTheirSnapPoints)
{
    BuildHalfTurn();
    T3DEdgeList &edges = *P->Edges();
    bool outer = false, inner = false, axis = false, middle = false;
    for (const T3DEdge &e : edges) {
        if (e.IsArc() && std::abs(e.Radius() - R180) < 1e-6)
            outer = true;
        if (e.IsArc() && std::abs(e.Radius() - (R180 - 16)) < 1e-6)
            inner = true;
        if (e.EdgeType() == T3DEdge::e3tPoint) {
            const TVector3d &p = e.First();
            axis = axis || (std::abs(p.x) < 1e-9 && std::abs(p.y) < 1e-9 && std::abs(p.z) < 1e-9);
            // The middle of the bottom back line, bent to the top of the arc.
            middle = middle || (std::abs(p.x) < 1e-6 && std::abs(p.y) < 1e-6 && std::abs(p.z - R180) < 1e-6);
        }
    }
    EXPECT_TRUE(outer);
    EXPECT_TRUE(inner);
    EXPECT_TRUE(axis);
    EXPECT_TRUE(middle);
}

TEST_F(BentPanels, ModelXmlBendByRadius)
{
    struct TCase
    {
        double Radius;
        bool Arc;
        bool CCW;
    };
    for (const TCase &c : {TCase{-500, true, false}, TCase{500, true, true}, TCase{10, false, false}}) {
        SCOPED_TRACE(c.Radius);
        TNativeXml doc;
        TXmlNode n = doc.Root();
        n.WriteFloat("Thick", 16);
        T2DElemList contour;
        contour.AddRectangle(T2DPoint{0, 0}, T2DPoint{600, 400});
        SaveElemListToXml(n.NodeNew("Contour"), contour);
        n.WriteFloat("BentRad", c.Radius);
        n.WriteFloat("BentPos", 30);
        // Ignored beside a radius.
        T2DElemList other;
        other.AddLine(0, 0, 1, 0);
        SaveElemListToXml(n.NodeNew("BentContour"), other);
        n.WriteFloat("InterlayerThickness", 2);
        P->LoadFromXml(n);
        EXPECT_EQ(P->InterlayerThickness(), 0);
        if (!c.Arc) {
            // A radius within the thickness gives no bend line.
            EXPECT_EQ(P->BentContour(), nullptr);
            continue;
        }
        ASSERT_NE(P->BentContour(), nullptr);
        ASSERT_EQ(P->BentContour()->Count(), 1);
        const T2DArc &a = P->BentContour()->First()->AsArc();
        const double phi = 600.0 / 484;
        EXPECT_EQ(a.ArcDir, c.CCW);
        EXPECT_NEAR(a.Center.x, 30, 1e-9);
        EXPECT_NEAR(a.Center.y, 0, 1e-9);
        EXPECT_NEAR(a.ArcRadius(), 484, 1e-9);
        EXPECT_NEAR(a.ObjLength(), 600, 1e-6);
        const double start = c.CCW ? -Pi / 2 - phi / 2 : Pi / 2 + phi / 2;
        ExpectVec(a.Pos1.ToVector(), Polar(a.Center, 484, start).ToVector());
    }
}

TEST_F(BentPanels, ModelXmlBendLine)
{
    TNativeXml doc;
    TXmlNode n = doc.Root();
    T2DElemList line;
    line.AddLine(0, 0, 300, 0);
    line.AddLine(300, 0, 300, 300);
    SaveElemListToXml(n.NodeNew("BentContour"), line);
    n.WriteFloat("InterlayerThickness", 0.5);
    n.WriteInteger("BentDirection", 1);
    n.WriteBool("Bent", true);
    P->LoadFromXml(n);
    ASSERT_NE(P->BentContour(), nullptr);
    EXPECT_EQ(P->BentContour()->Count(), 2);
    EXPECT_EQ(P->InterlayerThickness(), 0.5);
    EXPECT_EQ(P->BentDirection(), fpfBack);
    EXPECT_TRUE(P->Bent());
}

TEST(ObsoleteBentPanel, StoredFormsKeepThicknessAndCoverings)
{
    TDesigner3D ds;
    RegisterFurnitureClasses();
    auto p = TObject3D::Create<TObsoleteBentPanel>(&ds);
    p->Contour().AddRectangle(100, 50);

    // Without coverings: the thickness always, no covering node.
    TXBSDoc doc;
    TXBSNode *plain = doc.NodeNew("Plain");
    p->SaveToXBS(plain);
    ASSERT_GT(plain->Count(), 0);
    EXPECT_EQ(plain->Nodes(plain->Count() - 1)->Name(), "MatThick");
    EXPECT_EQ(plain->FindNode("BentMaterials"), nullptr);

    p->SetMaterialThickness(0.8);
    TFurnPlastic *cov = p->BentMaterials().Add();
    cov->SetMaterial(QStringLiteral("Пластик"));
    cov->SetThickness(0.6);
    TXBSNode *full = doc.NodeNew("Full");
    p->SaveToXBS(full);
    ASSERT_GE(full->Count(), 2);
    EXPECT_EQ(full->Nodes(full->Count() - 2)->Name(), "MatThick");
    EXPECT_EQ(full->Nodes(full->Count() - 1)->Name(), "BentMaterials");

    auto back = TObject3D::Create<TObsoleteBentPanel>(&ds);
    back->LoadFromXBS(full);
    EXPECT_EQ(back->MaterialThickness(), 0.8);
    ASSERT_EQ(back->BentMaterials().Count(), 1);
    EXPECT_EQ(back->BentMaterials()[0]->Material(), QStringLiteral("Пластик"));
    EXPECT_EQ(back->Contour().Count(), 4);
    back->LoadFromXBS(plain);
    EXPECT_EQ(back->MaterialThickness(), 0);
    EXPECT_EQ(back->BentMaterials().Count(), 0);

    // The model XML form has the coverings but no thickness.
    TNativeXml xml;
    p->SaveToXml(xml.Root());
    EXPECT_FALSE(xml.Root().FindNode("MatThick"));
    ASSERT_TRUE(xml.Root().FindNode("BentMaterials"));
    auto fromXml = TObject3D::Create<TObsoleteBentPanel>(&ds);
    fromXml->LoadFromXml(xml.Root());
    ASSERT_EQ(fromXml->BentMaterials().Count(), 1);
    EXPECT_EQ(fromXml->BentMaterials()[0]->Thickness(), 0.6);
    EXPECT_EQ(fromXml->MaterialThickness(), 0);
}
