// Fittings and holes: the hole's frame, copies, comparison, ray test and
// stored forms; the fitting's rotating part, mirroring, size box, the shared
// library description in model documents and XML, the fitting made of a
// model, the dynamic hole edges and their silhouettes, identities made on
// several threads, and the body that shows one hole.
#include "FurnTestUtil.h"

#include "core/XBSFormat.h"
#include "furniture/Fasteners.h"
#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/RayInfo3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Streaming3D.h"
#include "platform/NativeXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

namespace {

using furntest::Keys;

void ExpectNear(const TVector3d &A, const TVector3d &B, double Eps = 1e-9)
{
    EXPECT_NEAR(A.x, B.x, Eps);
    EXPECT_NEAR(A.y, B.y, Eps);
    EXPECT_NEAR(A.z, B.z, Eps);
}

// All vertices of all lists, in order.
std::vector<TVector3d> Vertices(const TTriMesh &M)
{
    std::vector<TVector3d> v;
    for (int i = 0; i < M.TriListsCount(); ++i)
        for (const T3DTriangle &t : *M.GetTriList(i))
            v.insert(v.end(), {t.Vertex1, t.Vertex2, t.Vertex3});
    return v;
}

// A renderer that only knows where it looks from.
struct TViewRenderer : TNullRenderer
{
    void Look(const TVector3d &Pos, const TVector3d &Dir, TRendererMode Mode)
    {
        FViewPos = Pos;
        FViewDir = Dir;
        FMode = Mode;
    }
};

struct FastenerTest : FurnTest
{
    // A fitting with a 20 x 10 x 5 plate (one list) and, when Rotating, a
    // second 10 x 10 x 2 plate at x 20..30 and a hole on it that make the
    // rotating part; one fixed round hole.
    TFastener *NewFitting(bool Rotating = true)
    {
        auto *f = TObject3D::CreateOwned<TFastener>(M);
        f->SetName(QStringLiteral("Hinge"));
        f->NewTriList(nullptr)->AddRect({0, 0, 0}, {20, 0, 0}, {0, 10, 0}, false, true);
        THole *h = f->Holes().NewHole();
        h->Position = {5, 5, 0};
        h->Direction = {0, 0, -1};
        h->Radius = 4;
        h->Depth = 12;
        if (Rotating) {
            f->NewTriList(nullptr)->AddRect({20, 0, 2}, {10, 0, 0}, {0, 10, 0}, false, true);
            THole *r = f->Holes().NewHole();
            r->Position = {25, 5, 0};
            r->Direction = {0, 0, -1};
            r->Radius = 2.5;
            r->Depth = 8;
            f->SetFirstRotTriList(1);
            f->SetFirstRotatedHole(1);
        }
        f->MakeFromHoles();
        return f;
    }
};

} // namespace

// --- holes ---------------------------------------------------------------------------

TEST(HoleTest, FrameCopyAndCompare)
{
    THole fresh;
    EXPECT_TRUE(IsEqualMatrices(fresh.TransformMatrix(), IdentityMatrix));

    THole h;
    h.Position = {10, 20, 30};
    h.Direction = {1, 0, 0};
    h.Radius = 4;
    h.Depth = 15;
    h.DrillMode = hdmBlind;
    h.Tag = 7;
    h.Optional = true;
    ExpectNear(VectorTransform({0, 0, 0}, h.TransformMatrix()), h.Position);
    ExpectNear(VectorTransform({0, 0, h.Depth}, h.TransformMatrix()), h.EndPosition());
    ExpectNear(h.EndPosition(), {25, 20, 30});
    h.SetDiameter(9);
    EXPECT_DOUBLE_EQ(h.Radius, 4.5);
    T2DElemList square;
    square.AddRectangle(T2DPoint{-2, -2}, T2DPoint{2, 2});
    h.SetContour(&square);

    THole c;
    c.Assign(h);
    EXPECT_EQ(c.Tag, 0);
    EXPECT_FALSE(c.Optional);
    ASSERT_NE(c.Contour(), nullptr);
    EXPECT_EQ(c.Contour()->Count(), 4);
    EXPECT_TRUE(c.CompareHole(h));
    c.Radius += 0.0009;   // within the tolerance
    c.Position.x -= 0.0009;
    EXPECT_TRUE(c.CompareHole(h));
    c.Depth += 0.002;
    EXPECT_FALSE(c.CompareHole(h));
    c.Depth = h.Depth;
    c.DrillMode = hdmThrough;
    EXPECT_FALSE(c.CompareHole(h));
}

TEST(HoleTest, TransformKeepsTheShapedOutlineInPlace)
{
    THole h;
    h.Position = {5, 0, 0};
    h.Direction = {0, 0, 1};
    T2DElemList outline;
    outline.AddRectangle(T2DPoint{0, 0}, T2DPoint{6, 2});
    h.SetContour(&outline);
    const auto worldCorners = [](const THole &H) {
        std::vector<TVector3d> r;
        for (const T2DElement *e : *H.Contour()) {
            const T2DPoint p = e->AsLine().Pos1;
            r.push_back(VectorTransform({p.x, p.y, 0}, H.TransformMatrix()));
        }
        return r;
    };
    const TMatrix4 m = MatrixMultiply(MakeTranslationMatrix(1, 2, 3), MakeRotationMatrix({1, 1, 0}, 1.1));
    std::vector<TVector3d> expected;
    for (const TVector3d &p : worldCorners(h))
        expected.push_back(VectorTransform(p, m));
    h.Transform(m);
    ExpectNear(h.Direction, VectorRotate({0, 0, 1}, m));
    const auto got = worldCorners(h);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        ExpectNear(got[i], expected[i], 1e-9);
}

TEST(HoleTest, RayTestWinsUpTo0001BehindTheNearestHit)
{
    THole h;
    h.Position = {0, 0, 0};
    h.Direction = {0, 0, -1};
    h.Radius = 5;
    h.Depth = 10;
    // Down the axis from above: the hole's start cap at z = 0 is 3 away.
    struct Case
    {
        double Distance;
        bool Hit;
    } cases[] = {{100, true}, {2.9995, true}, {2.998, false}};
    for (const Case &c : cases) {
        TRayInfo ray(c.Distance);
        ray.SetPosition({1, 1, 3});
        ray.SetDirection({0, 0, -1});
        EXPECT_EQ(h.RayIntersect(ray), c.Hit) << c.Distance;
        EXPECT_NEAR(ray.Distance(), c.Hit ? 3 : c.Distance, 1e-6);
    }
    TRayInfo beside(100);
    beside.SetPosition({6, 0, 3});
    beside.SetDirection({0, 0, -1});
    EXPECT_FALSE(h.RayIntersect(beside));
}

TEST(HoleTest, StoredFormsAndDamagedValues)
{
    THole h;
    h.Position = {1, 2, 3};
    h.Direction = {0, 1, 0};
    h.Radius = 3.5;
    h.Depth = 11;
    h.Tag = 4;
    h.DrillMode = hdmThrough;
    T2DElemList c;
    c.AddRectangle(T2DPoint{0, 0}, T2DPoint{3, 1});
    h.SetContour(&c);

    TXBSDoc doc;
    h.SaveToXBS(&doc);
    EXPECT_EQ(Keys(&doc), QStringList({"X", "Y", "Z", "DirX", "DirY", "DirZ", "Radius", "Depth", "Tag",
                                       "DrillMode", "Contour"}));
    THole back;
    back.SetContour(&c);
    back.LoadFromXBS(&doc);
    EXPECT_TRUE(back.CompareHole(h));
    EXPECT_EQ(back.Tag, 4);
    ASSERT_NE(back.Contour(), nullptr);
    EXPECT_EQ(back.Contour()->Count(), 4);

    // A round hole's node has no contour, and reading it drops the old one.
    THole round;
    TXBSDoc r;
    round.SaveToXBS(&r);
    EXPECT_EQ(Keys(&r), QStringList({"X", "Y", "Z", "DirX", "DirY", "DirZ", "Radius", "Depth"}));
    back.LoadFromXBS(&r);
    EXPECT_EQ(back.Contour(), nullptr);

    TNativeXml xml;
    h.SaveToXml(xml.Root());
    THole fromXml;
    fromXml.LoadFromXml(xml.Root());
    EXPECT_TRUE(fromXml.CompareHole(h));
    ASSERT_NE(fromXml.Contour(), nullptr);
    EXPECT_EQ(fromXml.Contour()->Count(), 4);

    // Outline elements no build can take are left out.
    T2DElemList wild;
    wild.AddRectangle(T2DPoint{0, 0}, T2DPoint{3, 1});
    wild.AddLine(0, 0, 1e300, 0);
    h.SetContour(&wild);
    TXBSDoc withWild;
    h.SaveToXBS(&withWild);
    THole tamed;
    tamed.LoadFromXBS(&withWild);
    ASSERT_NE(tamed.Contour(), nullptr);
    EXPECT_EQ(tamed.Contour()->Count(), 4);

    TXBSDoc bad;
    bad.WriteFloat("Radius", std::nan(""));
    bad.WriteFloat("Depth", 1e300);
    bad.WriteInteger("DrillMode", 9);
    THole damaged;
    damaged.LoadFromXBS(&bad);
    EXPECT_EQ(damaged.Radius, 0);
    EXPECT_EQ(damaged.Depth, 0);
    EXPECT_EQ(damaged.DrillMode, hdmAutomatic);
}

// --- fittings: header, rotation, mirroring, box ----------------------------------------------

TEST_F(FastenerTest, NewFittingDefaults)
{
    auto *f = TObject3D::CreateOwned<TFastener>(M);
    EXPECT_EQ(f->DatumMode(), fdmFaceFace);
    EXPECT_EQ(f->FastID(), 0);
    EXPECT_TRUE(f->ForEstimate());
    EXPECT_DOUBLE_EQ(f->LAngle(), HalfPi);
    EXPECT_DOUBLE_EQ(f->RotationAngle(), HalfPi);
    EXPECT_DOUBLE_EQ(f->LAngleRange().Min, HalfPi);
    EXPECT_EQ(f->FirstRotTriList(), 0);
    EXPECT_EQ(f->FirstRotHole(), -1);
    EXPECT_EQ(f->FirstRotEdge(), -1);
    EXPECT_FALSE(f->HasParams());
    EXPECT_FALSE(f->FillElements(nullptr));
}

TEST_F(FastenerTest, BuildTurnsOnlyTheRotatingPart)
{
    struct Case
    {
        TFastenerDatumMode Mode;
        TVector3d RotHoleAt;   // where the rotating hole starts after a turn of -pi/2
    } cases[] = {{fdmFaceFace, {5, -25, 0}}, {fdmParallelFaces, {25, 5, -HalfPi}}, {fdmFace, {25, 5, 0}}};
    for (const Case &c : cases) {
        TFastener *f = NewFitting();
        f->SetDatumMode(c.Mode);
        const std::vector<TVector3d> before = Vertices(*f);
        f->SetRotationAngle(0);
        EXPECT_DOUBLE_EQ(f->NeedRotAngle(), -HalfPi);
        f->Build();
        EXPECT_DOUBLE_EQ(f->NeedRotAngle(), 0);
        ExpectNear(f->Holes()[0]->Position, {5, 5, 0});
        ExpectNear(f->Holes()[1]->Position, c.RotHoleAt);
        const std::vector<TVector3d> after = Vertices(*f);
        // The fixed plate stays (its 6 vertices).
        for (int i = 0; i < 6; ++i)
            ExpectNear(after[size_t(i)], before[size_t(i)]);
        // Turning back restores the geometry; LAngle alone does not touch it.
        f->SetRotationAngle(HalfPi);
        f->Build();
        ExpectNear(f->Holes()[1]->Position, {25, 5, 0}, 1e-9);
        f->SetLAngle(1);
        EXPECT_DOUBLE_EQ(f->RotationAngle(), 1);
        EXPECT_DOUBLE_EQ(f->NeedRotAngle(), 0);
    }
}

TEST_F(FastenerTest, MirroringTogglesTheIdentity)
{
    TFastener *f = NewFitting(false);
    const int id = f->FastID();
    ASSERT_GT(id, 0);
    f->Symmetry();   // not mirrorable: nothing happens
    EXPECT_EQ(f->FastID(), id);
    EXPECT_FALSE(f->Symmetrized());

    f->SetSymmetrizable(true);
    f->SetDatumMode(fdmFace);
    f->Symmetry();
    EXPECT_EQ(f->FastID(), 2147483647 - id);
    EXPECT_TRUE(f->Symmetrized());
    ExpectNear(f->Holes()[0]->Position, {-5, 5, 0});
    EXPECT_NEAR(f->SizeMin().x, -20, 1e-9);
    f->Symmetry();
    EXPECT_EQ(f->FastID(), id);
    EXPECT_FALSE(f->Symmetrized());

    f->Transform(MakeRotationMatrixZ(0.7));
    EXPECT_EQ(f->FastID(), id);
}

TEST_F(FastenerTest, SizeBoxAndHolePlacement)
{
    TFastener *f = NewFitting(false);
    // Plate 0..20 x 0..10 at z 0; the hole reaches down to z -12.
    ExpectNear(f->SizeMin(), {0, 0, -12});
    ExpectNear(f->SizeMax(), {20, 10, 0});
    TVector3d mn, mx;
    EXPECT_TRUE(f->CalculateGabarits(mn, mx, MakeTranslationMatrix(1, 0, 0)));
    ExpectNear(mn, {1, 0, -12});
    TRange3d r;
    f->CalcHolesPlacement(MakeTranslationMatrix(0, 0, 7), r);
    ExpectNear(r.Min, {5, 5, 7});
    ExpectNear(r.Max, {5, 5, 7});

    // Only holes: the box of their cylinders.
    auto *holes = TObject3D::CreateOwned<TFastener>(M);
    THole *h = holes->Holes().NewHole();
    h->Direction = {0, 0, 1};
    h->Radius = 2;
    h->Depth = 3;
    holes->ReCalcGabarits();
    ExpectNear(holes->SizeMin(), {-2, -2, 0});
    ExpectNear(holes->SizeMax(), {2, 2, 3});
}

// The empty box is one value whether the fitting was recalculated or made of
// an empty model.
TEST_F(FastenerTest, EmptyFittingHasOneEmptyBox)
{
    auto *a = TObject3D::CreateOwned<TFastener>(M);
    a->ReCalcGabarits();
    T3DObjectList *empty = TObject3D::CreateOwned<T3DObjectList>(M);
    auto *b = TObject3D::CreateOwned<TFastener>(M);
    b->MakeFromModel(empty, nullptr);
    EXPECT_EQ(b->TriListsCount(), 0);
    EXPECT_EQ(b->Holes().Count(), 0);
    for (TFastener *f : {a, b}) {
        ExpectNear(f->SizeMin(), {1, 1, 1});
        ExpectNear(f->SizeMax(), {-1, -1, -1});
    }
}

// --- identities ------------------------------------------------------------------------------

// Fittings made one after another (within one clock tick) and on two threads
// at once get identities of their own, in 1..2147483647, but for chance.
TEST(FastenerIdTest, IdentitiesRepeatOnlyByChance)
{
    constexpr int PerThread = 2000;
    std::vector<int> ids[2];
    const auto make = [](std::vector<int> &Out) {
        TDesigner3D ds;
        auto f = TObject3D::Create<TFastener>(&ds);
        for (int i = 0; i < PerThread; ++i) {
            f->MakeFromHoles();
            Out.push_back(f->FastID());
        }
    };
    std::thread t1(make, std::ref(ids[0])), t2(make, std::ref(ids[1]));
    t1.join();
    t2.join();
    std::set<int> all;
    for (const auto &v : ids)
        for (int id : v) {
            EXPECT_GE(id, 1);
            all.insert(id);
        }
    // Identities are random 31-bit numbers: among 4,000 of them a repeat comes
    // by chance once in about 270 runs, more than three once in about 1e11.
    // Generators seeded alike (the same sequence on both threads) would repeat
    // all 2,000.
    EXPECT_GE(all.size(), size_t(2 * PerThread - 3));
    EXPECT_NE(ids[0], ids[1]);
}

// --- stored forms --------------------------------------------------------------------------------

TEST_F(FastenerTest, InstancesShareOneDescription)
{
    RegisterFurnitureClasses();
    TFastener *a = NewFitting();
    a->SetCodeNumber(QStringLiteral("A-17"));
    a->SetForEstimate(false);
    a->GetParams()->WriteFloat("HingeOffset", 3.5);
    a->SetLumetType(lftHandle);
    auto *b = TObject3D::CreateOwned<TFastener>(M);
    b->Assign(a);
    EXPECT_EQ(b->FastID(), a->FastID());
    // a stands turned to 0; the description must hold the geometry at LAngle.
    a->SetRotationAngle(0);
    a->Build();
    const std::vector<TVector3d> turned = Vertices(*a);

    TXBS3D doc(&DS);
    doc.FurnNode();
    doc.SaveList(M, doc.ModelNode());
    // Saving turns copies, never the fitting itself.
    const std::vector<TVector3d> afterSave = Vertices(*a);
    ASSERT_EQ(afterSave.size(), turned.size());
    for (size_t i = 0; i < turned.size(); ++i)
        EXPECT_TRUE(IsEqualVectorsExact(afterSave[i], turned[i]));

    const TXBSNode *list = doc.FindNode("FurnList");
    ASSERT_EQ(list->Count(), 1);
    const TXBSNode *desc = list->GetNode(0);
    EXPECT_EQ(desc->Name(), "F" + QByteArray::number(a->FastID()));
    EXPECT_EQ(Keys(desc), QStringList({"Name", "Article", "FastID", "DatumMode", "LumetType", "ParamOffset", "ParData",
                                       "MinX", "MinY", "MinZ", "MaxX", "MaxY", "MaxZ", "ForEstimate", "Holes",
                                       "TriData", "Edges", "RotTriIndex", "RotHoleIndex", "RotEdgeIndex"}));
    const TXBSNode *objs = doc.ModelNode();
    ASSERT_EQ(objs->Count(), 2);
    // The second instance carries only its own header.
    EXPECT_TRUE(objs->GetNode(0)->FindNode("RealLAngle"));
    EXPECT_FALSE(objs->GetNode(1)->FindNode("RealLAngle"));
    EXPECT_FALSE(objs->GetNode(1)->FindNode("TriData"));

    TDesigner3D ds2;
    TXBS3D back(&ds2);
    back.SetRawByteStr(doc.RawByteStr());
    back.LoadList(back.ModelNode(), ds2.Model());
    ASSERT_EQ(ds2.Model()->Count(), 2);
    auto *a2 = dynamic_cast<TFastener *>(ds2.Model()->GetObjectByIndex(0));
    auto *b2 = dynamic_cast<TFastener *>(ds2.Model()->GetObjectByIndex(1));
    ASSERT_TRUE(a2 && b2);
    EXPECT_EQ(a2->CodeNumber(), QStringLiteral("A-17"));
    EXPECT_FALSE(a2->ForEstimate());
    EXPECT_EQ(a2->LumetType(), lftHandle);
    EXPECT_DOUBLE_EQ(a2->GetParams()->ReadFloat("HingeOffset"), 3.5);
    EXPECT_EQ(a2->Holes().Count(), 2);
    EXPECT_DOUBLE_EQ(a2->NeedRotAngle(), -HalfPi);
    a2->Build();
    b2->Build();
    const std::vector<TVector3d> va = Vertices(*a2), vb = Vertices(*b2), vb0 = Vertices(*b);
    ASSERT_EQ(va.size(), turned.size());
    for (size_t i = 0; i < va.size(); ++i)
        ExpectNear(va[i], turned[i], 1e-9);
    ASSERT_EQ(vb.size(), vb0.size());
    for (size_t i = 0; i < vb.size(); ++i)
        ExpectNear(vb[i], vb0[i], 1e-9);
}

// Fittings without identity (built by hand, or read from a damaged file)
// must not share one "F0" description: each keeps its own in its node.
TEST_F(FastenerTest, FittingsWithoutIdentityKeepTheirOwnDescriptions)
{
    RegisterFurnitureClasses();
    TFastener *a = NewFitting(false);
    TFastener *b = NewFitting(true);
    a->SetFastID(0);
    b->SetFastID(0);
    a->SetCodeNumber(QStringLiteral("A"));
    b->SetCodeNumber(QStringLiteral("B"));

    TXBS3D doc(&DS);
    doc.FurnNode();
    doc.SaveList(M, doc.ModelNode());
    EXPECT_EQ(doc.FindNode("FurnList")->Count(), 0);
    TDesigner3D ds2;
    TXBS3D back(&ds2);
    back.SetRawByteStr(doc.RawByteStr());
    back.LoadList(back.ModelNode(), ds2.Model());
    ASSERT_EQ(ds2.Model()->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        auto *f = dynamic_cast<TFastener *>(ds2.Model()->GetObjectByIndex(i));
        ASSERT_TRUE(f);
        EXPECT_EQ(f->CodeNumber(), i == 0 ? QStringLiteral("A") : QStringLiteral("B"));
        EXPECT_EQ(f->Holes().Count(), i + 1);
    }

    TNativeXml xml("Document");
    xml.Root().NodeNew("FurnList");
    TXmlNode ia = xml.Root().NodeNew("Obj"), ib = xml.Root().NodeNew("Obj");
    a->SaveToXml(ia);
    b->SaveToXml(ib);
    auto ga = TObject3D::Create<TFastener>(&DS), gb = TObject3D::Create<TFastener>(&DS);
    ga->LoadFromXml(ia);
    gb->LoadFromXml(ib);
    EXPECT_EQ(ga->Holes().Count(), 1);
    EXPECT_EQ(gb->Holes().Count(), 2);
}

TEST_F(FastenerTest, DescriptionReadingAndVersions)
{
    TFastener *f = NewFitting(false);
    f->SetForEstimate(false);
    // Without "FurnList" the description sits in the instance node: copies
    // work through it.
    TObject3DPtr copy = f->Clone();
    auto *c = static_cast<TFastener *>(copy.get());
    EXPECT_EQ(c->Holes().Count(), 1);
    EXPECT_EQ(c->TriListsCount(), 1);
    EXPECT_FALSE(c->ForEstimate());

    TXBSDoc doc;
    doc.SetVersion(13);
    TXBSNode *inst = doc.NodeNew("Obj");
    f->SaveToXBS(inst);
    ASSERT_TRUE(inst->FindNode("F" + QByteArray::number(f->FastID())));
    // An instance of version 10 takes the flag from the description only.
    inst->DeleteNode("ForEstimate");
    auto g = TObject3D::Create<TFastener>(&DS);
    doc.SetVersion(10);
    g->LoadFromXBS(inst);
    EXPECT_FALSE(g->ForEstimate());
    doc.SetVersion(11);
    g->LoadFromXBS(inst);
    EXPECT_TRUE(g->ForEstimate());

    // A missing description leaves an empty fitting, without error.
    TXBSDoc lone;
    lone.WriteInteger("FastID", 42);
    g->LoadFromXBS(&lone);
    EXPECT_EQ(g->FastID(), 42);
    EXPECT_EQ(g->Holes().Count(), 0);
    EXPECT_EQ(g->TriListsCount(), 0);

    // A description without rotation indices turns from the first list on.
    TXBSDoc d2;
    TXBSNode *desc = d2.NodeNew("F5");
    desc->WriteInteger("FastID", 5);
    g->LoadFurnitureXBS(desc, false);
    EXPECT_EQ(g->FirstRotTriList(), 0);
}

// Rebuilding never adds to the stored edges: shaped holes' edges are dynamic.
TEST_F(FastenerTest, RebuildsKeepTheStoredFormStable)
{
    TFastener *f = NewFitting(false);
    THole *shaped = f->Holes().NewHole();
    shaped->Position = {12, 3, 0};
    shaped->Direction = {0, 0, -1};
    shaped->Depth = 4;
    T2DElemList slot;
    slot.AddRectangle(T2DPoint{0, 0}, T2DPoint{6, 2});
    shaped->SetContour(&slot);
    // One static edge of the fitting's own.
    f->Edges()->AddLine({0, 0, 0}, {20, 0, 0});
    const auto save = [&] {
        TXBSDoc doc;
        f->SaveToXBS(&doc);
        return doc.RawByteStr();
    };
    f->Build();
    const int edges = f->EdgesCount();
    const QByteArray first = save();
    f->Build();
    f->Build();
    EXPECT_EQ(f->EdgesCount(), edges);
    EXPECT_EQ(save(), first);
    // The static edge, the point, the slot's edges, two circles and two
    // silhouette lines of the round hole.
    EXPECT_FALSE(f->Edges()->Edges(0).DynamicEdge());
    EXPECT_GT(edges, 1 + 1 + 4 + 4);
    for (int i = 1; i < edges; ++i)
        EXPECT_TRUE(f->Edges()->Edges(i).DynamicEdge()) << i;
}

TEST_F(FastenerTest, XmlFormsAndTheLibraryParameters)
{
    TFastener *f = NewFitting();
    TNativeXml xml("Document");
    xml.Root().NodeNew("FurnList");
    TXmlNode inst = xml.Root().NodeNew("Obj");
    f->SaveToXml(inst);
    TXmlNode desc = xml.Root().FindNode("FurnList").FindNode("F" + QByteArray::number(f->FastID()));
    ASSERT_TRUE(desc);
    EXPECT_FALSE(desc.FindNode("Edges"));
    EXPECT_FALSE(desc.FindNode("ParData"));

    auto g = TObject3D::Create<TFastener>(&DS);
    g->LoadFromXml(inst);
    EXPECT_EQ(g->Holes().Count(), 2);
    EXPECT_EQ(g->TriListsCount(), 2);
    EXPECT_EQ(g->FirstRotHole(), 1);
    const std::vector<TVector3d> a = Vertices(*f), b = Vertices(*g);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        ExpectNear(a[i], b[i], 1e-5);   // the tagged form keeps single precision

    // The library form of the parameters, and a damaged triangle block that
    // keeps what was read.
    TNativeXml lib("Lib");
    TXmlNode d = lib.Root().NodeNew("F9");
    d.WriteInteger("FastID", 9);
    TXmlNode par = d.NodeNew("ParData");
    par.WriteFloat("HingeOffset", 2.5);
    par.WriteInteger("Top", 3);
    par.WriteInteger("Bottom", 0);
    TXmlNode dir = par.NodeNew("Dir");
    dir.WriteFloat("y", 1);
    d.NodeNew("TriData").SetValueAsString(QStringLiteral("AAECAwQFBgc="));
    auto h = TObject3D::Create<TFastener>(&DS);
    EXPECT_NO_THROW(h->LoadFurniture(d, false));
    TXBSNode *p = h->GetParams();
    EXPECT_DOUBLE_EQ(p->ReadFloat("HingeOffset"), 2.5);
    EXPECT_EQ(p->ReadInteger("Top"), 3);
    EXPECT_FALSE(p->FindNode("Bottom"));
    ASSERT_TRUE(p->FindNode("Dir"));
    EXPECT_DOUBLE_EQ(p->FindNode("Dir")->ReadFloat("y"), 1);
}

// --- a fitting made of a model ---------------------------------------------------------------

TEST_F(FastenerTest, MakeFromModelSplitsFixedAndRotatingParts)
{
    T3DObjectList *model = TObject3D::CreateOwned<T3DObjectList>(M);
    auto *plate = TObject3D::CreateOwned<TExtrusionBody>(model);
    plate->Contour().AddRectangle(T2DPoint{0, 0}, T2DPoint{40, 20});
    plate->SetThickness(2);
    plate->Build();
    auto *hole = TObject3D::CreateOwned<TFastenerHole>(model);
    hole->SetPosition({10, 10, 0});
    hole->RotateX(Pi);   // drills down
    auto *hidden = TObject3D::CreateOwned<TExtrusionBody>(model);
    hidden->Contour().AddRectangle(T2DPoint{0, 0}, T2DPoint{500, 500});
    hidden->Build();
    hidden->SetVisible(false);
    T3DObjectList *arm = TObject3D::CreateOwned<T3DObjectList>(model);
    auto *screw = TObject3D::CreateOwned<TFastener>(arm);
    screw->SetName(QStringLiteral("Screw 4x16"));
    THole *sh = screw->Holes().NewHole();
    sh->Direction = {0, 0, -1};
    sh->Radius = 2;
    sh->Depth = 16;
    screw->SetPosition({30, 10, 0});
    TList3D rotated;
    rotated.Add(arm);

    auto *f = TObject3D::CreateOwned<TFastener>(M);
    f->MakeFromModel(model, &rotated);
    EXPECT_EQ(f->FirstRotTriList(), f->TriListsCount());   // the screw has no triangles
    EXPECT_EQ(f->FirstRotHole(), 1);
    ASSERT_EQ(f->Holes().Count(), 2);
    ExpectNear(f->Holes()[0]->Position, {10, 10, 0});
    ExpectNear(f->Holes()[0]->Direction, {0, 0, -1});
    ExpectNear(f->Holes()[1]->Position, {30, 10, 0});
    // The plate's triangles, not the hidden body's: the box is the plate's
    // and the holes'.
    ExpectNear(f->SizeMin(), {0, 0, -16});
    ExpectNear(f->SizeMax(), {40, 20, 2});
    QStringList names;
    EXPECT_TRUE(f->FillElements(&names));
    EXPECT_EQ(names, QStringList{QStringLiteral("Screw 4x16")});
    EXPECT_GT(f->FastID(), 0);
}

// --- picking and drawing ---------------------------------------------------------------------

TEST_F(FastenerTest, RaysFindHolesButDrillingRaysPassThem)
{
    TFastener *f = NewFitting(false);
    f->SetPosition({100, 0, 0});
    for (int tag : {0, 2}) {
        TRayInfo ray(1000);
        ray.Tag = tag;
        // Along x through the hole's cylinder below the plate.
        ray.SetPosition({0, 5, -6});
        ray.SetDirection({1, 0, 0});
        ray.Start();
        M->RayIntersect(ray);
        EXPECT_EQ(ray.Intersected(), tag == 0);
        if (tag == 0) {
            EXPECT_EQ(ray.Object3D(), f);
            EXPECT_NEAR(ray.Distance(), 101, 1e-4);
        }
    }
}

TEST_F(FastenerTest, SilhouettesFollowTheView)
{
    TFastener *f = NewFitting(false);   // one hole at (5, 5, 0) down, radius 4, depth 12
    f->Build();
    TViewRenderer r;
    r.SetDesigner(&DS);
    const int n = f->EdgesCount();
    const T3DEdge &l1 = f->Edges()->Edges(n - 2), &l2 = f->Edges()->Edges(n - 1);

    // Parallel view along y: the lines stand at x = 5 -+ 4.
    DS.SetPerspective(false);
    r.Look({0, -100, 0}, {0, 1, 0}, rmLines);
    f->Draw(&r);
    const double x1 = l1.Vertices(0).x, x2 = l2.Vertices(0).x;
    EXPECT_NEAR(std::min(x1, x2), 1, 1e-9);
    EXPECT_NEAR(std::max(x1, x2), 9, 1e-9);
    EXPECT_NEAR(std::abs(l1.Vertices(1).z - l1.Vertices(0).z), 12, 1e-9);

    // Perspective from the side: each line touches the circle, seen from the eye.
    DS.SetPerspective(true);
    const TVector3d eye(25, 5, -3);
    r.Look(eye, {-1, 0, 0}, rmLinesFill);
    f->Draw(&r);
    for (const T3DEdge *l : {&l1, &l2}) {
        const TVector3d p = l->Vertices(0);
        const TVector3d radius(p.x - 5, p.y - 5, 0), toEye(eye.x - p.x, eye.y - p.y, 0);
        EXPECT_NEAR(radius.Length(), 4, 1e-9);
        EXPECT_NEAR(radius * toEye, 0, 1e-9);
    }
    // Looking along the axis there are none: both lines collapse on the start.
    DS.SetPerspective(false);
    r.Look({5, 5, 100}, {0, 0, -1}, rmLines);
    f->Draw(&r);
    ExpectNear(l1.Vertices(0), {5, 5, 0});
    ExpectNear(l2.Vertices(1), {5, 5, 0});
}

// --- the hole body ---------------------------------------------------------------------------

TEST_F(FastenerTest, HoleBodyBuildsPicksAndStores)
{
    RegisterFurnitureClasses();
    auto *hb = TObject3D::CreateOwned<TFastenerHole>(M);
    EXPECT_DOUBLE_EQ(hb->Hole().Radius, 5);
    EXPECT_DOUBLE_EQ(hb->Hole().Depth, 10);
    hb->SetPosition({0, 0, 50});
    hb->Build();
    EXPECT_EQ(hb->TriListsCount(), 0);
    ASSERT_EQ(hb->EdgesCount(), 4);
    EXPECT_EQ(hb->Edges()->Edges(2).EdgeType(), T3DEdge::e3tCircle);
    TVector3d mn, mx;
    EXPECT_TRUE(hb->CalculateGabarits(mn, mx, IdentityMatrix));
    ExpectNear(mn, {-5, -5, 0});
    ExpectNear(mx, {5, 5, 10});

    TRayInfo ray(1000);
    ray.SetPosition({0, 0, 100});
    ray.SetDirection({0, 0, -1});
    ray.Start();
    M->RayIntersect(ray);
    EXPECT_EQ(ray.Object3D(), hb);
    EXPECT_NEAR(ray.Distance(), 40, 1e-4);

    hb->Hole().Tag = 3;
    TXBS3D doc(&DS);
    doc.SaveList(M, doc.ModelNode());
    const TXBSNode *obj = doc.ModelNode()->GetNode(0);
    EXPECT_EQ(obj->ReadInteger("Type"), 3000);
    EXPECT_EQ(obj->ReadInteger("Tag"), 3);
    TDesigner3D ds2;
    TXBS3D back(&ds2);
    back.SetRawByteStr(doc.RawByteStr());
    back.LoadList(back.ModelNode(), ds2.Model());
    auto *hb2 = dynamic_cast<TFastenerHole *>(ds2.Model()->GetObjectByIndex(0));
    ASSERT_TRUE(hb2);
    EXPECT_TRUE(hb2->Hole().CompareHole(hb->Hole()));

    // A shaped hole is an extrusion of its outline.
    T2DElemList shape;
    shape.AddRectangle(T2DPoint{0, 0}, T2DPoint{8, 3});
    hb->Hole().SetContour(&shape);
    hb->Build();
    EXPECT_GT(hb->TriListsCount(), 0);
    EXPECT_TRUE(hb->CalculateGabarits(mn, mx, IdentityMatrix));
    ExpectNear(mx, {8, 3, 10});

    auto *f = TObject3D::CreateOwned<TFastener>(M);
    TXBS3D d2(&DS);
    d2.SaveObj(f, d2.ModelNode()->NodeNew("Obj"));
    EXPECT_EQ(d2.ModelNode()->GetNode(0)->ReadInteger("Type"), 3001);
}
