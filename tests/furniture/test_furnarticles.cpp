// The article of a library model (stored forms, derived file type, name with
// code) and the model limits (stored forms, the shapes of the datum modes,
// grids, picking and drawing).
#include "FurnTestUtil.h"

#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/RayInfo3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Streaming3D.h"
#include "kernel3d/UIDGenerator.h"
#include "platform/NativeXml.h"

#include <cmath>
#include <limits>

using namespace furntest;
using namespace meshcheck;

namespace {

// Saves an object into a node of a document of its own. Node points into Doc, so a test may use it
// only while the struct is alive.
struct TStoredXBS
{
    explicit TStoredXBS(const TObject3D *O)
    {
        Doc.SetVersion(13);
        Node = Doc.NodeNew("Obj");
        O->SaveToXBS(Node);
    }
    TXBSDoc Doc;
    TXBSNode *Node;
};

// The names of a node's children in order, from the first one named First
// (the keys of the object base before it are not looked at).
std::vector<QByteArray> Keys(const TXBSNode *N, const char *First)
{
    // The result doubles as the "found" flag: it stays empty until First turns up, and from then
    // on each child is taken whatever its name. If First is missing, the result is empty and the
    // comparison in the test fails.
    std::vector<QByteArray> r;
    for (int i = 0; i < N->Count(); ++i)
        if (!r.empty() || N->Nodes(i)->Name() == First)
            r.push_back(N->Nodes(i)->Name());
    return r;
}

} // namespace

TEST_F(FurnTest, NewArticleWritesOnlyWhatDiffersFromTheStoredDefaults)
{
    auto a = TObject3D::Create<TFurnArticle>(&DS);
    EXPECT_EQ(a->LAngle(), HalfPi);
    EXPECT_EQ(a->BuildAccuracy(), 0.7);
    EXPECT_TRUE(a->Furniture());
    EXPECT_FALSE(a->GUID().isNull());
    EXPECT_NE(a->GUID(), TObject3D::Create<TFurnArticle>(&DS)->GUID());
    TStoredXBS s(a.get());
    // The distances are 0 while the stored default is 200.
    EXPECT_EQ(Keys(s.Node, "LDistance"), (std::vector<QByteArray>{"LDistance", "LDistance.Min", "LDistance.Max", "Furniture",
                                                     "ExtraInfo", "RotationList"}));
    // The fallback -1 shows that the 0 was read from the node and not supplied for a missing key.
    EXPECT_EQ(s.Node->ReadFloat("LDistance", -1), 0.0);
    EXPECT_TRUE(s.Node->ReadBool("Furniture"));

    // Every key set, in the stored order.
    a->SetCode(QStringLiteral("A-1"));
    a->SetFurnType(QStringLiteral("Петля"));
    a->SetAuthor(QStringLiteral("a"));
    a->SetSubject(QStringLiteral("s"));
    a->SetEnterprise(QStringLiteral("e"));
    a->SetNotes(QStringLiteral("n"));
    a->SetOrderCode(QStringLiteral("oc"));
    a->SetOrderName(QStringLiteral("on"));
    a->SetDatumMode(fdmParallelFaces);
    a->SetLAngle(1);
    a->SetLAngleRange({0.5, 2});
    // 200 is the stored default, so this setter makes the LDistance key disappear: the list
    // expected below goes from LAngle.Max straight to LDistance.Min. A new article, whose distance
    // is 0, does write the key.
    a->SetLDistance(200);
    a->SetLDistanceRange({100, 300});
    a->SetForEstimate(false);
    a->SetAllowSymmetry(true);
    a->SetBuildAccuracy(0.2);
    a->SetLumetType(lftHandle);
    a->SetFurniture(false);
    a->SetFileType(fftBlockFurn);
    a->ExtraInfo()->WriteString("Maker", QStringLiteral("M"));
    a->RotationList().Add(7);
    TStoredXBS full(a.get());
    EXPECT_EQ(Keys(full.Node, "Code"),
              (std::vector<QByteArray>{"Code", "FurnType", "Author", "Subject", "Enterprise", "Notes", "OrderCode",
                                       "OrderName", "DatumMode", "LAngle", "LAngle.Min", "LAngle.Max",
                                       "LDistance.Min", "LDistance.Max", "ForEstimate", "AllowSymmetry",
                                       "BuildAccuracy", "LumetType", "Furniture", "FileType", "ExtraInfo",
                                       "RotationList"}));
    // Reading with the fallback true proves that the false itself is stored; a missing key would
    // come back as true.
    EXPECT_FALSE(full.Node->ReadBool("Furniture", true));

    auto r = TObject3D::Create<TFurnArticle>(&DS);
    r->LoadFromXBS(full.Node);
    TStoredXBS again(r.get());
    // The ID is taken out of both nodes, so the dumps compare all the rest. FindNode is
    // dereferenced unchecked, which relies on both objects having written an ID.
    full.Node->FindNode("ID")->Delete();
    again.Node->FindNode("ID")->Delete();
    EXPECT_EQ(Dump(full.Node), Dump(again.Node));
    EXPECT_EQ(r->ExtraInfo()->ReadString("Maker"), QStringLiteral("M"));
    EXPECT_EQ(r->RotationList().GetIDs(0), 7);

    // A node without extra data clears them.
    full.Node->FindNode("ExtraInfo")->Delete();
    r->LoadFromXBS(full.Node);
    // The target still held Maker from the first load, so a reader that merely skipped the missing
    // node would leave a count of 1 here.
    EXPECT_EQ(r->ExtraInfo()->Count(), 0);
}

TEST_F(FurnTest, ArticleDerivesItsFileTypeFromOlderNodes)
{
    struct Case
    {
        int Datum;
        int Furniture;   // -1: no key
        int FileType;
        bool ExpFurniture;
        TFurnFileType Exp;
    };
    // A missing Furniture key is derived from the datum mode: 2 gives true, 0 gives false. With a
    // stored file type of 0 the type follows from flag and mode: flag and mode 2 give
    // fftFurniture, flag without a mode fftFragment, mode 3 without the flag fftBlockFurn, neither
    // of them fftNone. A stored type such as 1 or 4 is kept, and the unknown 9 and 77 end as no
    // fitting and fftNone.
    const Case cases[] = {
        {2, -1, 0, true, fftFurniture},   {0, -1, 0, false, fftNone},      {0, 1, 0, true, fftFragment},
        {3, 0, 0, false, fftBlockFurn},   {3, 1, 1, true, fftModel},       {0, 0, 4, false, fftFragment},
        {9, -1, 77, false, fftNone},
    };
    for (const Case &c : cases) {
        // Packs the row into one number for the failure message: {3, 1, 1} shows as 311, and {9,
        // -1, 77} as 900 - 10 + 77 = 967.
        SCOPED_TRACE(c.Datum * 100 + c.Furniture * 10 + c.FileType);
        TXBSDoc doc;
        TXBSNode *n = doc.NodeNew("Article");
        n->WriteInteger("DatumMode", c.Datum);
        // For -1 the key is left out altogether, since a stored false counts as an answer and
        // would keep the reader from deriving the flag.
        if (c.Furniture >= 0)
            n->NodeNew("Furniture")->SetAsBool(c.Furniture != 0);
        n->WriteInteger("FileType", c.FileType);
        auto a = TObject3D::Create<TFurnArticle>(&DS);
        a->LoadFromXBS(n);
        EXPECT_EQ(a->Furniture(), c.ExpFurniture);
        EXPECT_EQ(a->FileType(), c.Exp);
        // A missing distance reads 200, unlike a new article's 0.
        EXPECT_EQ(a->LDistance(), 200.0);
    }
}

TEST_F(FurnTest, ArticleXmlKeepsTheFittingFlagAndCallsItAFitting)
{
    auto a = TObject3D::Create<TFurnArticle>(&DS);
    a->SetCode(QStringLiteral("K"));
    a->SetFurnType(QStringLiteral("not in XML"));
    a->SetDatumMode(fdmFaceFace);
    a->SetLAngleRange({1, 2});
    a->SetAllowSymmetry(true);
    a->RotationList().Add(12);
    TNativeXml xml;
    TXmlNode n = xml.Root().NodeNew("Article");
    a->SaveToXml(n);
    EXPECT_FALSE(n.FindNode("FurnType"));
    EXPECT_EQ(n.FindNode("RotationList").FindNode("Obj").ReadInteger("ID"), 12);

    auto r = TObject3D::Create<TFurnArticle>(&DS);
    // The saved article has the flag set, yet the target keeps its own false: the XML reader
    // leaves the flag alone and chooses the file type by it. The same node therefore gives fftNone
    // here and fftFurniture once the flag is set.
    r->SetFurniture(false);
    r->LoadFromXml(n);
    EXPECT_FALSE(r->Furniture());
    EXPECT_EQ(r->FileType(), fftNone);
    r->SetFurniture(true);
    r->LoadFromXml(n);
    EXPECT_EQ(r->FileType(), fftFurniture);
    EXPECT_EQ(r->Code(), QStringLiteral("K"));
    EXPECT_EQ(r->DatumMode(), fdmFaceFace);
    EXPECT_EQ(r->LAngleRange().Max, 2.0);
    EXPECT_TRUE(r->AllowSymmetry());
    // The distance stays 0 on this path, whereas an XBS node without the key would read as 200.
    EXPECT_EQ(r->LDistance(), 0.0);
    EXPECT_EQ(r->RotationList().GetIDs(0), 12);
}

TEST_F(FurnTest, NameWithCodeAddsTheCodeOnALineOfItsOwn)
{
    auto a = TObject3D::Create<TFurnArticle>(&DS);
    a->SetName(QStringLiteral("Петля"));
    // With an empty code the name comes back unchanged, without a trailing separator.
    EXPECT_EQ(a->NameWithCode(), QStringLiteral("Петля"));
    a->SetCode(QStringLiteral("H-110"));
    EXPECT_EQ(a->NameWithCode(), QStringLiteral("Петля\rH-110"));
}

// --- model limits -------------------------------------------------------------------------------------

TEST_F(FurnTest, NewLimitsAndTheirStoredForm)
{
    auto *l = TObject3D::CreateOwned<TModelLimits>(M);
    EXPECT_EQ(l->Width(), 500.0);
    EXPECT_EQ(l->Name(), QStringLiteral("Size"));
    EXPECT_EQ(l->Color(), 65280u);
    EXPECT_TRUE(l->HasFlag(o3fLimits));
    EXPECT_EQ(l->LDistance(), 200.0);
    // Neither of these two settings may add a key: the list expected from Width on has no entry
    // for a thickness or for the active state.
    l->SetThickness1(30);
    l->SetActive(true);
    TStoredXBS s(l);
    // The creation distance 200 differs from the stored default 100.
    EXPECT_EQ(Keys(s.Node, "Width"), (std::vector<QByteArray>{"Width", "Height", "Depth", "GridSize", "LDistance"}));

    // Missing keys read their stored defaults; damaged ones too.
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("Obj");
    // An infinite depth falls back to 100 and the unknown mode 42 to fdmNone. Width and Height are
    // absent and read as 200 and 300, so a loaded object without keys differs from a new one,
    // which is 500 wide.
    n->WriteFloat("Depth", std::numeric_limits<double>::infinity());
    n->WriteInteger("DatumMode", 42);
    auto r = TObject3D::Create<TModelLimits>(&DS);
    r->LoadFromXBS(n);
    EXPECT_EQ(r->LimitSize(), TVector3d(200, 300, 100));
    EXPECT_EQ(r->LDistance(), 100.0);
    EXPECT_EQ(r->DatumMode(), fdmNone);
    // The reader builds the shape: the box.
    EXPECT_EQ(r->TriCount(), 12);
}

TEST_F(FurnTest, LimitsXmlTakesTheArticlesDatumMode)
{
    auto *l = TObject3D::CreateOwned<TModelLimits>(M);
    l->SetDatumMode(fdmFace);
    l->SetGridSize(50);
    TNativeXml xml;
    TXmlNode n = xml.Root().NodeNew("Limits");
    l->SaveToXml(n);
    auto r = TObject3D::Create<TModelLimits>(&DS);
    // This load has to come before the article is created, because as long as the designer has
    // none, the mode stored in the node counts.
    r->LoadFromXml(n);
    EXPECT_EQ(r->DatumMode(), fdmFace);
    EXPECT_EQ(r->GridSize(), 50.0);
    EXPECT_EQ(r->Width(), 500.0);
    // Creating the article in the same designer is enough to change the outcome: the unchanged
    // node now yields fdmFaceButt instead of its own fdmFace.
    auto art = TObject3D::Create<TFurnArticle>(&DS);
    art->SetDatumMode(fdmFaceButt);
    r->LoadFromXml(n);
    EXPECT_EQ(r->DatumMode(), fdmFaceButt);
}

TEST_F(FurnTest, LimitsBuildTheShapeOfTheirDatumMode)
{
    struct Case
    {
        TFastenerDatumMode Mode;
        int Panels;
        // The extents follow from sizes and thicknesses. For parallel faces z runs from -16, the
        // first panel lying below zero, to 220, which is the distance 200 plus the second
        // thickness 20.
        TVector3d Min, Max;
        // Sum over the panels. For fdmFaceFace that is 500 * 300 * 16 = 2400000 plus 300 * 800 *
        // 20 = 4800000, together 7200000; fdmFaceEdge splits the width into two halves of 250 with
        // thicknesses 16 + 20 = 36.
        double Volume;
    };
    // W 500, H 800, D 300, thicknesses 16 and 20, distance 200, square corner.
    const Case cases[] = {
        {fdmFace, 1, {-250, -400, -16}, {250, 400, 0}, 500 * 800 * 16},
        {fdmFaceEdge, 2, {-250, -400, -20}, {250, 400, 0}, 250 * 800 * 36},
        {fdmParallelFaces, 2, {0, -400, -16}, {500, 400, 220}, 500 * 800 * 36},
        {fdmFaceFace, 2, {-20, -16, -150}, {500, 800, 150}, 500 * 300 * 16 + 300 * 800 * 20},
        {fdmJoint, 2, {-20, -16, 0}, {500, 800, 300}, 500 * 300 * 16 + 300 * 800 * 20},
        {fdmFaceButt, 2, {0, -400, -150}, {520, 400, 150}, 500 * 300 * 16 + 300 * 800 * 20},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Mode));
        auto *l = TObject3D::CreateOwned<TModelLimits>(M);
        l->SetDatumMode(c.Mode);
        // Differs from the first thickness of 16, so mixing up the two shows: fdmFaceFace would
        // then start at x = -16 instead of -20.
        l->SetThickness2(20);
        l->Build();
        // One list per panel, closed and turned outwards: the panels' volumes add up.
        ASSERT_EQ(l->TriListsCount(), c.Panels);
        EXPECT_NEAR(MeshVolume({l}), c.Volume, 1e-3);
        TVector3d mn, mx;
        ASSERT_TRUE(l->CalculateGabarits(mn, mx, IdentityMatrix));
        EXPECT_LT((mn - c.Min).Length(), 1e-6) << mn.x << " " << mn.y << " " << mn.z;
        EXPECT_LT((mx - c.Max).Length(), 1e-6) << mx.x << " " << mx.y << " " << mx.z;
        EXPECT_GT(l->EdgesCount(), 0);
    }
}

TEST_F(FurnTest, LimitsCornerAngleTurnsTheSecondPanel)
{
    auto *l = TObject3D::CreateOwned<TModelLimits>(M);
    l->SetDatumMode(fdmFaceFace);
    l->SetLCornerAngle(HalfPi + HalfPi / 3);   // 120 degrees
    l->SetParamType(pftShelfPin);
    l->SetGridSize(100);
    l->Build();
    // The second panel leans out beyond x = 0 and, for a shelf pin, reaches below the first.
    TVector3d mn, mx;
    l->CalculateGabarits(mn, mx, IdentityMatrix);
    // The second panel is 800 high, so at 120 degrees its far end lies at x = 800 * cos 120 =
    // -400. The tolerance admits an end exactly there.
    EXPECT_LT(mn.x, -400 + 1e-6);
    EXPECT_LT(mn.y, -600);
    int grids = 0;
    for (const T3DEdge &e : *l->Edges())
        if (e.IsGrid()) {
            ++grids;
            EXPECT_TRUE(e.TwoSided());
        }
    // The exact count also keeps the loop from passing without having checked a single grid.
    EXPECT_EQ(grids, 2);
}

TEST_F(FurnTest, LimitsBoxHasOutwardFacesAndGridsOnlyAboveTheirAccuracy)
{
    auto *l = TObject3D::CreateOwned<TModelLimits>(M);
    l->SetDatumMode(fdmBox);
    // A grid size this small yields no grid, which leaves the 12 edges of the box itself.
    l->SetGridSize(0.0005);
    l->Build();
    ASSERT_EQ(l->TriListsCount(), 1);
    EXPECT_EQ(l->TriCount(), 12);
    EXPECT_NEAR(MeshVolume({l}), 500.0 * 800 * 300, 1e-3);
    EXPECT_EQ(MeshWatertight({l}), "");
    EXPECT_EQ(l->EdgesCount(), 12);
    EXPECT_EQ(l->MaterialName(), QStringLiteral("~$$$ModelLimits"));
    EXPECT_TRUE(l->Material()->ColorUse());
    l->SetGridSize(100);
    l->Build();
    // The 12 box edges and 6 grid edges, as many as the box has faces.
    EXPECT_EQ(l->EdgesCount(), 18);
    // Rebuilding does not pile up triangles or edges.
    l->Build();
    EXPECT_EQ(l->TriCount(), 12);
    EXPECT_EQ(l->EdgesCount(), 18);
}

TEST_F(FurnTest, OnlyRaysTaggedOneHitTheLimits)
{
    auto *l = TObject3D::CreateOwned<TModelLimits>(M);
    l->Build();
    for (int tag : {0, 1, 2}) {
        TRayInfo ray(1e6);
        // The three rays share start and direction, so the tag alone decides between hit and miss.
        // It is set before Start, like the position and direction.
        ray.Tag = tag;
        ray.SetPosition({250, 400, 1000});
        ray.SetDirection({0, 0, -1});
        ray.Start();
        l->RayIntersect(ray);
        EXPECT_EQ(ray.Intersected(), tag == 1) << tag;
    }
    // Even the hit by the ray tagged 1 leaves this at 0.
    EXPECT_EQ(l->RayTraced(), 0);
}

namespace {

// Counts what the limits draw.
struct TCountingRenderer : TNullRenderer
{
    int Triangles = 0, Meshes = 0;
    // Starts at a value that no assertion expects, so the 0.25 checked later must have come
    // through SetColor.
    double Transparency = -1;
    uint32_t Color = 0;
    void DrawTriangles(TTriangleList *) override { ++Triangles; }
    void DrawMesh(TTriMesh *) override { ++Meshes; }
    void SetColor(uint32_t C, double T) override
    {
        Color = C;
        Transparency = T;
    }
    // Puts the renderer into the state for a drawing pass. The counters are not reset, so they add
    // up over several passes.
    void Begin(TDesigner3D *D, TRendererMode Mode)
    {
        SetDesigner(D);
        SetMode(Mode);
        SetRendering(true);
    }
};

} // namespace

TEST_F(FurnTest, LimitsDrawOnlyOnDemand)
{
    auto *l = TObject3D::CreateOwned<TModelLimits>(M);
    l->Build();
    TCountingRenderer r;
    r.Begin(&DS, rmFill);
    DS.SetDrawLimits(false);
    l->Draw(&r);
    EXPECT_EQ(r.Triangles, 0);
    l->SetForceDraw(true);
    l->Draw(&r);
    // The total after both Draw calls: the first added nothing while the designer's switch was
    // off, and the second drew although it still is. DrawTriangles receives a whole list, so the
    // box with its 12 triangles counts as 1.
    EXPECT_EQ(r.Triangles, 1);
    EXPECT_EQ(r.Color, 65280u);
    EXPECT_DOUBLE_EQ(r.Transparency, 0.25);
    // In line mode the limits go through DrawMesh instead of DrawTriangles.
    r.Begin(&DS, rmLines);
    l->Draw(&r);
    EXPECT_EQ(r.Meshes, 1);
    EXPECT_EQ(r.LineWidth(), 1.0);
}

TEST_F(FurnTest, ArticleCopiesItsHeaderIntoAFitting)
{
    auto a = TObject3D::Create<TFurnArticle>(&DS);
    a->SetName(QStringLiteral("Стяжка"));
    a->SetCode(QStringLiteral("S-7"));
    a->SetColor(0x123456);
    a->SetLumetType(lftHandle);
    a->SetLAngle(1.2);
    a->SetLAngleRange({1, 1.5});
    a->SetLDistance(250);
    a->SetLDistanceRange({100, 400});
    a->SetForEstimate(false);
    a->SetAllowSymmetry(true);
    struct Case
    {
        TFastenerDatumMode Mode;
        // What the fastener's angle fields must hold afterwards. For fdmFace neither the article's
        // angles nor its distances arrive, and both values are HalfPi.
        double Angle, RangeMax;
    };
    // Face to face takes the angles; parallel faces keep the distances in the angle fields.
    for (const Case c : {Case{fdmFaceFace, 1.2, 1.5}, Case{fdmParallelFaces, 250, 400}, Case{fdmFace, HalfPi, HalfPi}}) {
        SCOPED_TRACE(int(c.Mode));
        a->SetDatumMode(c.Mode);
        // A new fastener for each mode, so no angle or parameter left by the previous one can
        // satisfy the checks.
        auto *f = TObject3D::CreateOwned<TFastener>(M);
        TXBSDoc params;
        params.NodeNew("Elements")->WriteString("", QStringLiteral("x"));
        params.WriteFloat("Offset", 3);
        f->SetAdvParamData(&params);
        a->AssignToFastener(f);
        EXPECT_EQ(f->DatumMode(), c.Mode);
        EXPECT_EQ(f->Name(), QStringLiteral("Стяжка\rS-7"));
        EXPECT_EQ(f->Color(), 0x123456u);
        EXPECT_EQ(f->LumetType(), lftHandle);
        EXPECT_EQ(f->LAngle(), c.Angle);
        EXPECT_EQ(f->LAngleRange().Max, c.RangeMax);
        EXPECT_FALSE(f->ForEstimate());
        EXPECT_TRUE(f->Symmetrizable());
        // A fitting article drops the element list of the parameters and keeps the rest.
        EXPECT_EQ(f->GetParams()->FindNode("Elements"), nullptr);
        EXPECT_EQ(f->GetParams()->ReadFloat("Offset"), 3.0);
    }
    // Without the fitting flag the same call must leave the element list in the parameters.
    a->SetFurniture(false);
    auto *f = TObject3D::CreateOwned<TFastener>(M);
    f->GetParams()->NodeNew("Elements");
    a->AssignToFastener(f);
    EXPECT_NE(f->GetParams()->FindNode("Elements"), nullptr);
}
