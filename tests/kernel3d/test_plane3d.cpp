/*
 * Checks the flat helper objects (lines, axes, circles, contours, dimensions) and the pyramid:
 * which keys they store and in what order, whether they survive a save and reload, what edges or
 * triangles they build, and how a ray picks them. Stored keys are compared with those of a simpler
 * base object, so that just the class's own keys are listed. Geometry tests set the parameters,
 * call Build and then read the result.
 */
#include "Kernel3DTestUtil.h"
#include "MeshChecks.h"

#include "core/XBSFormat.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/Pyramid3D.h"
#include "kernel3d/Streaming3D.h"

namespace {

// The names of Node's direct children, in order, after those a plain object writes.
QList<QByteArray> OwnKeys(const TXBSNode *Node, const TXBSNode *Plain)
{
    // Skips as many leading children as the base object wrote, so it relies on the base part
    // coming first and having the same length. A node with no further children gives an empty
    // list.
    QList<QByteArray> r;
    for (int i = Plain->Count(); i < Node->Count(); ++i)
        r << Node->Nodes(i)->Name();
    return r;
}

template <class T>
T *Reloaded(TDesigner3D &DS, TObject3D *Obj, T3DObjectList *Owner)
{
    // The document lives only for this call, while the loaded object stays with Owner. If another
    // class comes back, the cast gives null, so callers test the result before using it.
    TXBS3D doc(&DS);
    doc.SaveObj(Obj, doc.ModelNode());
    return dynamic_cast<T *>(doc.LoadObj(doc.ModelNode(), Owner));
}

} // namespace

using Plane3DTest = Kernel3DTest;

TEST_F(Plane3DTest, StoredKeysAndDefaults)
{
    TXBS3D doc(&DS);
    TXBSNode *plain = doc.NodeNew("Plain");
    TObject3D::CreateOwned<TObject3D>(M)->SaveToXBS(plain);

    auto *line = TObject3D::CreateOwned<TLine3D>(M);
    auto *circle = TObject3D::CreateOwned<TCircle3D>(M);
    auto *size = TObject3D::CreateOwned<TSize3D>(M);
    auto *pyr = TObject3D::CreateOwned<TPyramid3D>(M);
    pyr->SetWidth(100);
    pyr->SetHeight(50);
    pyr->SetDepth(30);
    TXBSNode *solid = doc.NodeNew("Solid");
    // The pyramid is measured against a solid body's keys instead of a plain object's, so keys
    // written by the solid stage stay out of its list.
    TObject3D::CreateOwned<TSolidBody>(M)->SaveToXBS(solid);
    struct Case
    {
        TObject3D *Obj;
        const TXBSNode *Base;
        QList<QByteArray> Keys;
    } cases[] = {
        {line, plain, {"Pos1", "Pos2"}},
        {circle, plain, {"Radius"}},
        // Ticks off and AutoRotation on are the defaults and stay out.
        {size, plain, {"Size", "Length", "Value", "TextOffset", "SignOffset"}},
        {pyr, solid, {"Length", "Width", "Height"}},
        {TObject3D::CreateOwned<TAuxLine3D>(M), plain, {}},
        {TObject3D::CreateOwned<TAxis3D>(M), plain, {"Pos1", "Pos2"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Obj->ClassType()->Name);
        TXBSNode *n = doc.NodeNew("N");
        c.Obj->SaveToXBS(n);
        EXPECT_EQ(OwnKeys(n, c.Base), c.Keys);
    }
    TXBSNode *p = doc.NodeNew("P");
    pyr->SaveToXBS(p);
    // Stored names are shifted against the setters: Width 100 goes out as "Length", Height 50 as
    // "Width" and Depth 30 as "Height". Changing one side alone would mix up the dimensions of
    // stored pyramids.
    EXPECT_EQ(p->ReadFloat("Length"), 100);
    EXPECT_EQ(p->ReadFloat("Width"), 50);
    EXPECT_EQ(p->ReadFloat("Height"), 30);

    // Values that differ from the defaults add their keys in fixed places: the two flags between
    // "Value" and "TextOffset", the text at the end.
    size->SetTicks(true);
    size->SetAutoRotation(false);
    size->SetTextString(QStringLiteral("R"));
    TXBSNode *s = doc.NodeNew("S");
    size->SaveToXBS(s);
    EXPECT_EQ(OwnKeys(s, plain), (QList<QByteArray>{"Size", "Length", "Value", "Ticks", "AutoRotation", "TextOffset",
                                                    "SignOffset", "TextString"}));

    // A stored dimension without "SignOffset" puts its text on the line.
    TXBSNode *bare = doc.NodeNew("Bare");
    TObject3D::CreateOwned<TObject3D>(M)->SaveToXBS(bare);
    auto *read = TObject3D::CreateOwned<TSize3D>(M);
    read->LoadFromXBS(bare);
    EXPECT_EQ(read->SignOffset(), 0);
    EXPECT_TRUE(read->AutoRotation());
    EXPECT_EQ(read->TextSize(), -1);
}

TEST_F(Plane3DTest, ObjectsRoundTripThroughTheRegistry)
{
    auto *line = TObject3D::CreateOwned<TAxis3D>(M);
    line->SetPos1(TVector3d(1, 2, 3));
    line->SetPos2(TVector3d(4, 5, 6));
    auto *ctr = TObject3D::CreateOwned<TContour3D>(M);
    ctr->Contour().AddRectangle(10, 20);
    auto *size = TObject3D::CreateOwned<TSize3D>(M);
    size->SetSize(250);
    size->SetLength(-40);
    size->SetTextString(QStringLiteral("Ширина"));
    auto *pyr = TObject3D::CreateOwned<TPyramid3D>(M);
    pyr->SetWidth(7);

    auto *g = NewGroup();
    auto *l2 = Reloaded<TAxis3D>(DS, line, g);
    ASSERT_TRUE(l2);
    ExpectVec(l2->Pos2(), TVector3d(4, 5, 6));
    auto *c2 = Reloaded<TContour3D>(DS, ctr, g);
    ASSERT_TRUE(c2);
    EXPECT_EQ(c2->Contour().Count(), 4);
    auto *s2 = Reloaded<TSize3D>(DS, size, g);
    ASSERT_TRUE(s2);
    EXPECT_EQ(s2->Value(), 250);
    EXPECT_EQ(s2->Length(), -40);
    EXPECT_EQ(s2->TextString(), QStringLiteral("Ширина"));
    EXPECT_TRUE(Reloaded<TAuxLine3D>(DS, TObject3D::CreateOwned<TAuxLine3D>(M), g));
    auto *p2 = Reloaded<TPyramid3D>(DS, pyr, g);
    ASSERT_TRUE(p2);
    EXPECT_EQ(p2->Width(), 7);
}

TEST_F(Plane3DTest, BuildsTheirEdges)
{
    auto *axis = TObject3D::CreateOwned<TAxis3D>(M);
    axis->SetPos1(TVector3d(0, 0, 0));
    axis->SetPos2(TVector3d(0, 200, 0));
    axis->Build();
    ASSERT_EQ(axis->EdgesCount(), 2);
    // Edge 1 is the ring: centred halfway along the axis of length 200 and lying across it, so its
    // normal is the axis direction.
    const T3DEdge &ring = axis->Edges()->Edges(1);
    EXPECT_EQ(ring.Radius(), 10);
    ExpectVec(ring.Center(), TVector3d(0, 100, 0));
    ExpectVec(ring.Normal(), TVector3d(0, 1, 0));
    for (int i = 0; i < ring.Count(); ++i)
        EXPECT_NEAR(VectorDistance(ring.Vertices(i), ring.Center()), 10, 1e-9);

    auto *circle = TObject3D::CreateOwned<TCircle3D>(M);
    // A radius this close to zero gives no edge, and the same object must build normally once the
    // radius grows.
    circle->SetRadius(0.0005);
    circle->Build();
    EXPECT_EQ(circle->EdgesCount(), 0);
    circle->SetRadius(5);
    circle->Build();
    EXPECT_EQ(circle->EdgesCount(), 1);
    EXPECT_GT(circle->Edges()->Edges(0).Count(), 4);

    auto *ctr = TObject3D::CreateOwned<TContour3D>(M);
    TVector3d lo, hi;
    EXPECT_FALSE(ctr->CalculateGabarits(lo, hi, IdentityMatrix));
    ctr->Contour().Add(new T2DLine({0, 0}, {10, 0}));
    ctr->Contour().Add(new T2DArc({10, 0}, {0, 0}, {5, 0}, true));
    // A nested list counts by its contents: the line, the arc and the inner circle give three
    // edges in element order.
    auto *inner = new T2DElemList;
    inner->Add(new T2DCircle({5, 5}, 1));
    ctr->Contour().Add(inner);
    ctr->Build();
    ASSERT_EQ(ctr->EdgesCount(), 3);
    EXPECT_EQ(ctr->Edges()->Edges(1).EdgeType(), T3DEdge::e3tArc);
    ExpectVec(ctr->Edges()->Edges(1).Normal(), NegZAxis);
    EXPECT_EQ(ctr->Edges()->Edges(2).EdgeType(), T3DEdge::e3tCircle);
    EXPECT_TRUE(ctr->CalculateGabarits(lo, hi, IdentityMatrix));
    // The contour is flat, yet its box is 0.2 thick in Z, so it does not collapse to a plane.
    EXPECT_NEAR(hi.z - lo.z, 0.2, 1e-12);

    auto *size = TObject3D::CreateOwned<TSize3D>(M);
    size->SetSize(100);
    size->SetLength(20);
    size->Build();
    EXPECT_EQ(size->EdgesCount(), 3);
    // Building again replaces the earlier edges: with a text set, the count drops from three to
    // zero instead of keeping the lines of the first Build.
    size->SetTextString(QStringLiteral("X"));
    size->Build();
    EXPECT_EQ(size->EdgesCount(), 0);
}

TEST_F(Plane3DTest, DimensionOnPoints)
{
    auto *size = TObject3D::CreateOwned<TSize3D>(M);
    // Two equal points give no direction to measure along, so the call fails.
    EXPECT_FALSE(size->MakeOnPoints(TVector3d(1, 1, 0), TVector3d(1, 1, 0), TVector3d(0, 5, 0)));
    ASSERT_TRUE(size->MakeOnPoints(TVector3d(0, 0, 0), TVector3d(100, 0, 0), TVector3d(0, 30, 0)));
    EXPECT_EQ(size->Size(), 100);
    EXPECT_EQ(size->Length(), 30);
    EXPECT_EQ(size->SignOffset(), 1);
    // The measured end lies on local X, the dimension line on local Y.
    ExpectVec(size->ObjectToGlobal(TVector3d(100, 0, 0)), TVector3d(100, 0, 0));
    ExpectVec(size->ObjectToGlobal(TVector3d(0, 30, 0)), TVector3d(0, 30, 0));
    // An offset on the other side turns the local Y axis, and SignOffset records that side as -1:
    // local (0, 30, 0) lands on world (0, -30, 0).
    ASSERT_TRUE(size->MakeOnPoints(TVector3d(0, 0, 0), TVector3d(100, 0, 0), TVector3d(0, -30, 0)));
    EXPECT_EQ(size->SignOffset(), -1);
    ExpectVec(size->ObjectToGlobal(TVector3d(0, 30, 0)), TVector3d(0, -30, 0));

    // An offset along the measured line takes the side from the view.
    ASSERT_TRUE(size->MakeOnPoints(TVector3d(0, 0, 0), TVector3d(0, 0, 100), TVector3d(0, 0, 50)));
    const TVector3d side = size->NObjectToGlobal(TVector3d(0, 1, 0));
    ExpectVec(side, -DS.ObservedRightDir());
    ExpectVec(size->ObjectToGlobal(TVector3d(100, 0, 0)), TVector3d(0, 0, 100));
}

TEST_F(Plane3DTest, AuxLineKeepsTheBoxAndIsPickedNearItsAxis)
{
    auto *box = NewBox();
    // The bounds are taken before the auxiliary line exists. It is then placed at y = 500 and M is
    // built again, and the bounds must not move.
    M->Build();
    const TVector3d lo = M->GMin(), hi = M->GMax();
    auto *aux = TObject3D::CreateOwned<TAuxLine3D>(M);
    aux->SetDirection(TVector3d(1, 0, 0));
    ExpectVec(aux->Direction(), TVector3d(1, 0, 0));
    aux->SetPosition(TVector3d(0, 500, 0));
    M->Build();
    ExpectVec(M->GMin(), lo);
    ExpectVec(M->GMax(), hi);
    (void)box;

    // The pick margin is tied to screen pixels, so the offsets scale with the view: 4 pixels off
    // still hits, 6 misses. A ray with Tag 2 ignores the line even when aimed straight at it.
    const double px = DS.MillimetersInPixel();
    ASSERT_GT(px, 0);
    struct Case
    {
        double Off;
        int Tag;
        bool Hit;
    } cases[] = {{0, 0, true}, {4 * px, 0, true}, {6 * px, 0, false}, {0, 2, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Off);
        TRayInfo ray(1e9);
        ray.Tag = c.Tag;
        // The ray runs down Z at x = 300, far from the line's Position, because the line has to be
        // picked along its length and not just at its origin.
        ray.SetPosition(TVector3d(300, 500 + c.Off, 1000));
        ray.SetDirection(TVector3d(0, 0, -1));
        ray.Start();
        aux->RayIntersect(ray);
        EXPECT_EQ(ray.Object3D() == aux, c.Hit);
    }
}

TEST_F(Plane3DTest, PyramidFacesPointOutwards)
{
    struct Case
    {
        double Depth;
        // The volume is a third of base times height, 100 * 50 * 30 / 3 = 50000. It stays positive
        // for a negative depth, so the faces have to turn with the sign. Depth 0 gives a flat body
        // of volume 0.
        double Volume;
    } cases[] = {{30, 100.0 * 50 * 30 / 3}, {-30, 100.0 * 50 * 30 / 3}, {0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Depth);
        auto *p = TObject3D::CreateOwned<TPyramid3D>(M);
        p->SetWidth(100);
        p->SetHeight(50);
        p->SetDepth(c.Depth);
        p->Build();
        const auto t = meshcheck::WorldTriangles({p});
        // Two base triangles plus four sides, with four base edges and four rising ones. A flat
        // pyramid keeps these counts; only the closure and normal checks are left out for it.
        ASSERT_EQ(t.size(), 6u);
        EXPECT_EQ(p->EdgesCount(), 8);
        EXPECT_NEAR(meshcheck::Volume(t), c.Volume, 1e-6);
        if (c.Depth != 0) {
            EXPECT_EQ(meshcheck::Watertight(t), "");
            EXPECT_TRUE(meshcheck::NormalsFollowCorners(t));
        }
        // The base diagonal stays hidden.
        EXPECT_FALSE(t[0].Edge31);
        EXPECT_FALSE(t[1].Edge12);
    }
}
