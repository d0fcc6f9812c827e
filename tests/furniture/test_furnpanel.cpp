// The panel's description: creation, stored forms, contour editing, contour
// preparation with band offsets, and the queries over its mesh.
#include "FurnTestUtil.h"

#include "core/MessageList.h"
#include "geometry/Geometry2DIO.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/Streaming3D.h"
#include "kernel3d/XBS3DFile.h"
#include "platform/NativeXml.h"

#include <cmath>
#include <limits>

using namespace furntest;

// Exercises furniture panels through their public calls. Most tests take a panel from NewPanel,
// 600 x 400 x 16 unless sizes are given, change its contour, bands, coverings or cuts, and then
// compare either a stored form or geometry. Stored forms are compared as text dumps of a document
// node. Geometry checks mostly read the prepared contour, a separate copy in which banded edges
// have moved, so a preparation has to run between an edit and the check: PrepareContours,
// SetContour or Build. The query tests go on to the faces and sides of the built mesh, and to the
// camera.
extern const char FurnitureDamagedDir[];

namespace {

// A panel written into a fresh document of that version; the document holds it.
struct TStored
{
    // The version has to be set before the panel is saved, because the texture keys written depend
    // on it: a custom direction stored at version 12 has no TexDir, at version 13 it has.
    explicit TStored(const TFurnPanel *P, int Version = 13)
    {
        Doc.SetVersion(Version);
        Node = Doc.NodeNew("Panel");
        P->SaveToXBS(Node);
    }
    TXBSDoc Doc;
    TXBSNode *Node;
};

// Both box helpers measure the prepared contour, not the panel's own. With a band of 2 at the
// bottom edge the minimum y is -2 while the own contour still starts at y = 0, so they give
// current values only after a preparation.
T2DPoint BoxMin(const TFurnPanel *P) { return P->ContourSizeMin(); }
T2DPoint BoxSize(const TFurnPanel *P)
{
    return Sub2D(P->ContourSizeMax(), P->ContourSizeMin());
}

} // namespace

// --- creation and properties ---------------------------------------------------------

TEST_F(FurnTest, PanelStartsWithCreationDefaults)
{
    // Created directly because NewPanel already supplies a rectangle and a thickness of 16, which
    // would hide the creation values.
    auto p = TObject3D::Create<TFurnPanel>(&DS);
    EXPECT_EQ(p->Thickness(), 1.0);
    EXPECT_EQ(p->FrontFace(), fpfDefault);
    EXPECT_EQ(p->BentDirection(), fpfFront);
    EXPECT_EQ(p->Kind(), fpkNone);
    EXPECT_EQ(p->TextureOrientation(), ftoNone);
    EXPECT_EQ(p->ForDrawing(), fcmPart);
    EXPECT_FALSE(p->Bent());
    EXPECT_EQ(p->BentContour(), nullptr);
    EXPECT_EQ(p->Contour().Count(), 0);
    EXPECT_EQ(p->Plastics().Panel(), p.get());
    EXPECT_EQ(p->Cuts().Panel(), p.get());
    EXPECT_EQ(TObject3D::Create<TFurnPanelCrop>(&DS)->ForDrawing(), fcmDrawing);
}

TEST_F(FurnTest, TextureAngleDependsOnOrientation)
{
    TFurnPanel *p = NewPanel();
    // The angle of 30 is kept whatever the orientation is, but it is returned only for ftoCustom.
    // The other orientations answer with a fixed angle of their own, and the last case shows that
    // passing through them did not lose the 30.
    p->SetTextureAngle(30);
    const struct
    {
        TFurnTextureOrientation Orient;
        double Angle;
    } cases[] = {{ftoNone, 0}, {ftoHorizontal, 1.5707963705062866}, {ftoVertical, 0}, {ftoCustom, 30}};
    for (const auto &c : cases) {
        p->SetTextureOrientation(c.Orient);
        EXPECT_EQ(p->TextureAngle(), c.Angle) << c.Orient;
    }
}

TEST_F(FurnTest, BentNeedsBentContour)
{
    TFurnPanel *p = NewPanel();
    // A bent panel must have a bend line. Setting the flag first throws, and the flag has to be
    // still false afterwards.
    EXPECT_THROW(p->SetBent(true), E3DError);
    EXPECT_FALSE(p->Bent());
    T2DElemList line;
    line.AddLine(0, 0, 600, 0);
    p->SetBentContour(&line);
    ASSERT_NE(p->BentContour(), nullptr);
    EXPECT_EQ(p->BentContour()->Count(), 1);
    p->SetBent(true);
    EXPECT_TRUE(p->Bent());
    // Taking the bend line away also clears the flag, so the panel can't stay bent without a line.
    p->SetBentContour(nullptr);
    EXPECT_EQ(p->BentContour(), nullptr);
    EXPECT_FALSE(p->Bent());
}

// --- stored forms ---------------------------------------------------------------------

namespace {

// A panel with every part the stored form carries.
void Furnish(TFurnPanel *P)
{
    P->SetMaterialName(QStringLiteral("ЛДСП"));
    P->SetThickness(18);
    P->SetTextureOrientation(ftoHorizontal);
    P->SetKind(fpkDoor);
    P->SetFrontFace(fpfBack);
    T2DElemList bend;
    bend.AddArc(T2DPoint{0, 0}, T2DPoint{600, 0}, T2DPoint{300, -200}, false);
    // The line must be set before the bent flag, otherwise SetBent throws. The list is local to
    // this function while the panel is used after it returns, so the panel has to keep a copy.
    P->SetBentContour(&bend);
    P->SetBent(true);
    P->SetInterlayerThickness(0.2);
    P->SetBentDirection(fpfBack);
    TFurnButt *b = FurnTest::AddButt(P, 0, 2, QStringLiteral("ПВХ 2 мм"));
    b->SetAllowance(1);
    // No material is passed here, so the band gets the helper's default, which the golden text
    // shows as "Band".
    FurnTest::AddButt(P, 2, 0.4);
    TFurnPlastic *f = P->Plastics().Add();
    f->SetMaterial(QStringLiteral("HPL"));
    f->SetThickness(0.8);
    // This covering sets a side but no material, and the one before it a material but no side. The
    // stored form leaves out whichever was not set, so the two nested nodes have different keys.
    TFurnPlastic *back = P->Plastics().Add();
    back->SetSide(fpfBack);
    back->SetThickness(0.5);
    TFurnCut *c = P->Cuts().Add();
    c->SetName(QStringLiteral("Паз"));
    c->Contour().AddRectangle(-2, 10, 2, 18);
    c->Trajectory().AddLine(50, 0, 50, 400);
    // The extrusion gets no trajectory. The stored form still writes the key, with the 4 bytes of
    // an empty list.
    TFurnCut *e = P->Cuts().Add();
    e->SetCutType(fctExtrusion);
    e->SetThickness(-5);
    e->Contour().AddCircle(300, 200, 35);
}

} // namespace

// The golden form of a furnished panel: its keys after the solid body's,
// in writing order, with the bands, coverings and cuts nested.
TEST_F(FurnTest, StoredFormPinsKeyOrder)
{
    // This panel must be the first object the test makes, as the golden text includes its ID.
    // Tests that compare two panels delete the ID node instead.
    TFurnPanel *p = NewPanel();
    Furnish(p);
    TStored s(p);
    const std::string expected = R"(ID = 3
Mat = ЛДСП
Thick = 18
TexDir = 1
TexAngle = 1.5707963705062866
Bent = true
Kind = 1
FrontFace = 1
Contour <136 bytes>
BentContour <54 bytes>
InterlayerThickness = 0.20000000000000001
BentDirection = 1
Butts
  Butt
    Mat = ПВХ 2 мм
    Thick = 2
    Elem = 0
    Overhung = 0
    Allowance = 1
  Butt
    Mat = Band
    Thick = 0.40000000000000002
    Elem = 2
    Overhung = 0
    Allowance = 0
Plastics
  Plastic
    Mat = HPL
    Thick = 0.80000000000000004
  Plastic
    Thick = 0.5
    Side = 1
Cuts
  Cut
    Name = Паз
    Elem = -1
    Thickness = 0
    Contour <136 bytes>
    Trajectory <37 bytes>
  Cut
    Type = 2
    Elem = -1
    Thickness = -5
    Contour <29 bytes>
    Trajectory <4 bytes>
)";
    EXPECT_EQ(Dump(s.Node), expected);
}

TEST_F(FurnTest, StoredPanelLoadsEqual)
{
    TFurnPanel *p = NewPanel();
    Furnish(p);
    // Through the model document, as a model file stores it.
    TXBS3D doc(&DS);
    TXBSNode *list = doc.NodeNew("Objects");
    doc.SaveObj(p, list->NodeNew("Obj"));
    TObject3DPtr loaded = doc.LoadFreeObj(list->Nodes(0));
    auto *q = dynamic_cast<TFurnPanel *>(loaded.get());
    // The document decides from the stored data which class to create, so the cast and the class
    // check prove that a panel came back and not some more general object.
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->ClassType(), TFurnPanel::StaticClass());
    EXPECT_EQ(q->Butts().Count(), 2);
    EXPECT_EQ(q->Plastics().Count(), 2);
    EXPECT_EQ(q->Cuts().Count(), 2);
    EXPECT_TRUE(q->Bent());
    EXPECT_EQ(q->TextureAngle(), p->TextureAngle());
    TStored a(p), b(q);
    // The loaded panel is a new object with an identity of its own.
    a.Node->FindNode("ID")->Delete();
    b.Node->FindNode("ID")->Delete();
    EXPECT_EQ(Dump(a.Node), Dump(b.Node));
    // The dump gives contours only by their size in bytes, so two different rectangles would look
    // alike in it. Comparing the nodes themselves is a second check beside the text.
    EXPECT_EQ(TXBSNode::Compare(a.Node, b.Node), 0);
    EXPECT_TRUE(M->MessageList().IsEmpty());
}

TEST_F(FurnTest, PanelClassIsRegisteredUnderItsStreamIds)
{
    // A class writes one stream id but may be read under several. 4002 is the id given for the
    // panel, while 20002 and the name "SW" lead back to the same class, and 999 leads to a class
    // of its own for old bent panels.
    auto &reg = T3DRegisteredClasses::Instance();
    EXPECT_EQ(reg.GetStreamID(TFurnPanel::StaticClass()), 4002);
    EXPECT_EQ(reg.GetXmlName(TFurnPanel::StaticClass()), QByteArray("Panel"));
    EXPECT_EQ(reg.Get3DClass(20002), TFurnPanel::StaticClass());
    EXPECT_EQ(reg.Get3DClass(QByteArrayView("SW")), TFurnPanel::StaticClass());
    EXPECT_EQ(reg.Get3DClass(999), TObsoleteBentPanel::StaticClass());
    // Registering again adds nothing.
    const int n = reg.Count();
    RegisterFurnitureClasses();
    EXPECT_EQ(reg.Count(), n);
}

TEST_F(FurnTest, StoredFormWritesDefaultsByItsRules)
{
    // A new panel keeps its creation thickness 1; a node without "Thick" reads 16.
    auto fresh = TObject3D::Create<TFurnPanel>(&DS);
    TStored s(fresh.get());
    // The contour key is written even for an empty contour, while the texture, kind and face keys
    // are left out at their defaults.
    EXPECT_EQ(Dump(s.Node), "ID = 3\nThick = 1\nContour <4 bytes>\n");
    s.Node->FindNode("Thick")->Delete();
    fresh->LoadFromXBS(s.Node);
    EXPECT_EQ(fresh->Thickness(), 16.0);
    EXPECT_EQ(fresh->FrontFace(), fpfDefault);

    // TexAngle is written when the resulting angle is not 0, so ftoVertical and ftoNone have none
    // although 25 was set. TexDir is written for a direction other than ftoNone, except that
    // version 12 leaves out the custom one and stores its angle alone.
    const struct
    {
        TFurnTextureOrientation Orient;
        int Version;
        const char *TexKeys;
    } cases[] = {
        {ftoCustom, 12, "TexAngle = 25\n"},
        {ftoCustom, 13, "TexDir = 3\nTexAngle = 25\n"},
        {ftoHorizontal, 12, "TexDir = 1\nTexAngle = 1.5707963705062866\n"},
        {ftoVertical, 13, "TexDir = 2\n"},
        {ftoNone, 13, ""},
    };
    for (const auto &c : cases) {
        TFurnPanel *p = NewPanel();
        p->SetTextureAngle(25);
        p->SetTextureOrientation(c.Orient);
        TStored t(p, c.Version);
        t.Node->FindNode("ID")->Delete();
        EXPECT_EQ(Dump(t.Node), std::string("Thick = 16\n") + c.TexKeys + "Contour <136 bytes>\n")
            << c.Orient << " v" << c.Version;
    }
}

// Copies go through a document without a version: the custom direction stays.
TEST_F(FurnTest, CopiesKeepTheCustomTextureDirection)
{
    TFurnPanel *p = NewPanel();
    p->SetTextureAngle(30);
    p->SetTextureOrientation(ftoCustom);
    // If a document without a version were treated like version 12, the clone would receive the
    // angle but no direction, and both checks below would fail.
    TObject3DPtr copy = p->Clone();
    auto *q = static_cast<TFurnPanel *>(copy.get());
    EXPECT_EQ(q->TextureOrientation(), ftoCustom);
    EXPECT_EQ(q->TextureAngle(), 30);
}

TEST_F(FurnTest, OlderDoorFlagReadsAsDoorKind)
{
    TXBSDoc doc;
    TXBSNode *n = doc.NodeNew("Panel");
    // With both keys present the old flag wins over Kind. Once the flag is deleted, the same node
    // reads as fpkTable, which also shows that the second load replaces the door kind left by the
    // first.
    n->WriteBool("IsDoor", true);
    n->WriteInteger("Kind", fpkTable);
    TFurnPanel *p = NewPanel();
    p->LoadFromXBS(n);
    EXPECT_EQ(p->Kind(), fpkDoor);
    n->FindNode("IsDoor")->Delete();
    p->LoadFromXBS(n);
    EXPECT_EQ(p->Kind(), fpkTable);
}

TEST_F(FurnTest, LoadingReplacesEveryPart)
{
    TFurnPanel *p = NewPanel();
    Furnish(p);
    // A plain panel's node has no keys for bands, coverings, cuts, bend line, kind or front face.
    // Loading must therefore reset whatever the node doesn't mention instead of leaving the values
    // from Furnish.
    TStored plain(NewPanel(100, 50));
    p->LoadFromXBS(plain.Node);
    EXPECT_EQ(p->Butts().Count(), 0);
    EXPECT_EQ(p->Plastics().Count(), 0);
    EXPECT_EQ(p->Cuts().Count(), 0);
    EXPECT_EQ(p->BentContour(), nullptr);
    EXPECT_FALSE(p->Bent());
    EXPECT_EQ(p->ContourWidth(), 100);
    EXPECT_EQ(p->Kind(), fpkNone);
    EXPECT_EQ(p->FrontFace(), fpfDefault);
}

// A panel stored as bent without its bend line comes in flat, and the model
// says so, instead of the whole model failing to load.
TEST_F(FurnTest, BentPanelWithoutBendLineLoadsFlatWithMessage)
{
    TFurnPanel *src = NewPanel();
    src->SetName(QStringLiteral("Дверь"));
    TStored s(src);
    // The flag is written into the node by hand, since SetBent refuses it on a panel without a
    // bend line.
    s.Node->WriteBool("Bent", true);
    TFurnPanel *p = NewPanel();
    // Both panels have the same name, so the check of the message text holds whether the name
    // comes from the stored node or from the panel being loaded.
    p->SetName(QStringLiteral("Дверь"));
    ASSERT_NO_THROW(p->LoadFromXBS(s.Node));
    EXPECT_FALSE(p->Bent());
    ASSERT_EQ(M->MessageList().Count(), 1);
    EXPECT_EQ(M->MessageList()[0].Kind, imkWarning);
    EXPECT_TRUE(M->MessageList()[0].Text.contains(QStringLiteral("Дверь")));

    // The XML reader follows the same rule as the binary one. Its warning is added to the first,
    // so the count goes to 2.
    TNativeXml xml;
    TXmlNode n = xml.Root().NodeNew("Panel");
    n.WriteBool("Bent", true);
    ASSERT_NO_THROW(p->LoadFromXml(n));
    EXPECT_FALSE(p->Bent());
    EXPECT_EQ(M->MessageList().Count(), 2);
}

// Models as a user's file held them, the back panel NaN or 1e9 thick: the
// model opens with the panel built 16 thick, the model is told once (the
// panel and what the file holds), and saved again the panel holds what the
// file held, until a thickness is set.
TEST_F(FurnTest, APanelWhoseThicknessIsNoneIsBuiltToldAndKept)
{
    const struct
    {
        const char *File;
        const char *Stored;
    } cases[] = {{"model-back-panel-thick-nan.q3d", "\"NAN\""}, {"model-back-panel-thick-1e9.q3d", "\"1000000000\""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File);
        // A scene of its own for each file starts with an empty message list, so the count of one
        // below belongs to this file alone.
        TDesigner3D ds;
        TXBS3DFile doc(&ds);
        doc.LoadFromFile(QString::fromUtf8(FurnitureDamagedDir) + QLatin1Char('/') + QString::fromUtf8(c.File));
        doc.LoadList(doc.ModelNode(), ds.Model());
        TFurnPanel *damaged = nullptr;
        int panels = 0;
        for (TObject3D *o : T3DRecursiveEnumerator(ds.Model(), TFurnPanel::StaticClass()))
            if (auto *p = dynamic_cast<TFurnPanel *>(o)) {
                ++panels;
                // StoredThickness holds something only for a panel whose file thickness could not
                // be used. That is how the damaged panel is told from its neighbours, as its
                // Thickness already reads 16.
                if (p->StoredThickness())
                    damaged = p;
            }
        ASSERT_NE(damaged, nullptr);
        // The model has further panels, so the single message below also shows that the undamaged
        // ones raise none.
        EXPECT_GT(panels, 1);
        EXPECT_EQ(damaged->Thickness(), 16);
        ASSERT_EQ(ds.Model()->MessageList().Count(), 1);
        const QString told = ds.Model()->MessageList()[0].Text;
        EXPECT_EQ(ds.Model()->MessageList()[0].Kind, imkWarning);
        EXPECT_TRUE(told.contains(QStringLiteral("\"") + damaged->Name() + QStringLiteral("\"")) &&
                    told.contains(QString::fromUtf8(c.Stored)))
            << told.toStdString();

        // Saving writes the value the file had, not the 16 the panel is built with. Opening and
        // saving a model thus doesn't silently replace the stored value.
        TXBSDoc saved;
        damaged->SaveToXBS(saved.NodeNew("Panel"));
        const TXBSNode *thick = saved.FindNode("Panel")->FindNode("Thick");
        EXPECT_EQ(QStringLiteral("\"") + thick->AsString() + QStringLiteral("\""), QString::fromUtf8(c.Stored));
        // An explicit thickness ends the keeping of the stored value. From here on the panel saves
        // 18.
        damaged->SetThickness(18);
        TXBSDoc edited;
        damaged->SaveToXBS(edited.NodeNew("Panel"));
        EXPECT_EQ(edited.FindNode("Panel")->ReadFloat("Thick"), 18);
    }
}

TEST_F(FurnTest, ModelXmlFormReadsItsKeys)
{
    TNativeXml xml;
    TXmlNode n = xml.Root().NodeNew("Panel");
    n.WriteInteger("TexDir", ftoVertical);
    // Not part of the XML form.
    n.WriteInteger("Kind", fpkDoor);
    // The node deliberately holds values that differ from the defaults for Kind and FrontFace. The
    // checks below expect fpkNone and fpfDefault, so a reader that picked up either key would be
    // noticed.
    n.WriteInteger("FrontFace", fpfFront);
    T2DElemList rect;
    rect.AddRectangle(300, 200);
    SaveElemListToXml(n.NodeNew("Contour"), rect);
    T2DElemList bend;
    bend.AddLine(0, 0, 300, 0);
    SaveElemListToXml(n.NodeNew("BentContour"), bend);
    n.WriteFloat("InterlayerThickness", 0.1);
    n.WriteInteger("BentDirection", fpfBack);
    n.WriteBool("Bent", true);
    // A second panel serves only to write the nested lists in their own XML form, one entry in
    // each. The loaded panel is then expected to have one band, one covering and one cut.
    TFurnPanel *src = NewPanel();
    AddButt(src, 1, 2);
    src->Plastics().Add()->SetThickness(0.5);
    src->Cuts().Add()->Contour().AddRectangle(1, 1);
    src->Butts().SaveToXml(n.NodeNew("Butts"));
    src->Plastics().SaveToXml(n.NodeNew("Plastics"));
    src->Cuts().SaveToXml(n.NodeNew("Cuts"));

    TFurnPanel *p = NewPanel();
    p->LoadFromXml(n);
    EXPECT_EQ(p->Thickness(), 16.0);
    EXPECT_EQ(p->TextureOrientation(), ftoVertical);
    EXPECT_EQ(p->Kind(), fpkNone);
    EXPECT_EQ(p->FrontFace(), fpfDefault);
    EXPECT_EQ(p->ContourWidth(), 300);
    ASSERT_NE(p->BentContour(), nullptr);
    EXPECT_TRUE(p->Bent());
    EXPECT_EQ(p->InterlayerThickness(), 0.1);
    EXPECT_EQ(p->BentDirection(), fpfBack);
    EXPECT_EQ(p->Butts().Count(), 1);
    EXPECT_EQ(p->Plastics().Count(), 1);
    EXPECT_EQ(p->Cuts().Count(), 1);
}

// A panel written to model XML comes back with its description, not as a
// bare mesh.
TEST_F(FurnTest, ModelXmlFormRoundTrips)
{
    TFurnPanel *src = NewPanel();
    Furnish(src);
    // Not part of the XML form.
    src->SetKind(fpkNone);
    src->SetFrontFace(fpfDefault);
    TNativeXml xml;
    TXmlNode n = xml.Root().NodeNew("Panel");
    src->SaveToXml(n);

    // The target starts with another size and thickness, so 600 and 18 can only have come from the
    // XML.
    TFurnPanel *p = NewPanel(100, 50, 4);
    p->LoadFromXml(n);
    EXPECT_EQ(p->Thickness(), 18);
    EXPECT_EQ(p->ContourWidth(), 600);
    EXPECT_EQ(p->Butts().Count(), 2);
    // Both panels are compared through the binary form, which covers the whole description at
    // once. It does contain Kind and FrontFace, which is why the source had them reset before the
    // XML was written.
    TStored a(src), b(p);
    a.Node->FindNode("ID")->Delete();
    b.Node->FindNode("ID")->Delete();
    EXPECT_EQ(Dump(a.Node), Dump(b.Node));

    // A plain panel read over the furnished one leaves nothing of it.
    TNativeXml plain;
    TXmlNode m = plain.Root().NodeNew("Panel");
    NewPanel(300, 200, 16)->SaveToXml(m);
    p->LoadFromXml(m);
    EXPECT_EQ(p->Thickness(), 16);
    EXPECT_EQ(p->ContourWidth(), 300);
    EXPECT_EQ(p->TextureOrientation(), ftoNone);
    EXPECT_EQ(p->Butts().Count(), 0);
    EXPECT_EQ(p->Cuts().Count(), 0);
    EXPECT_EQ(p->BentContour(), nullptr);
    EXPECT_FALSE(p->Bent());
}

// --- contour editing ---------------------------------------------------------------------

TEST_F(FurnTest, DeleteContourElemMovesBandsDown)
{
    // Five edges numbered 0 to 4, of which number 2 is the slanted one from (600, 400) to (300,
    // 500). A closed contour with an extra corner leaves four edges after the deletion.
    TFurnPanel *p = NewPanel();
    p->Contour().Clear();
    p->Contour().AddLine(0, 0, 600, 0);
    p->Contour().AddLine(600, 0, 600, 400);
    p->Contour().AddLine(600, 400, 300, 500);
    p->Contour().AddLine(300, 500, 0, 400);
    p->Contour().AddLine(0, 400, 0, 0);
    // The thickness of each band equals its element number, so a band can still be recognised
    // after renumbering: the one of thickness 4 must end up on element 3.
    for (int e : {1, 2, 4})
        AddButt(p, e, e);
    // Plank-end cuts on elements 1, 2 and 4, and a free cut whose index means nothing.
    std::vector<TFurnCut *> planks;
    for (int e : {1, 2, 4}) {
        TFurnCut *c = p->Cuts().Add();
        c->SetCutType(fctPlankEnd);
        c->SetIndexOfPanelElem(e);
        planks.push_back(c);
    }
    TFurnCut *free = p->Cuts().Add();
    free->SetIndexOfPanelElem(0);
    // Element 2 goes together with its band. Indices below it stay, those above it drop by one: 1
    // stays 1 and 4 becomes 3.
    p->DeleteContourElem(2);
    EXPECT_EQ(p->Contour().Count(), 4);
    ASSERT_EQ(p->Butts().Count(), 2);
    EXPECT_EQ(p->Butts()[0]->ElemIndex(), 1);
    EXPECT_EQ(p->Butts()[1]->ElemIndex(), 3);
    EXPECT_EQ(p->Butts()[1]->Thickness(), 4);
    // The cuts stay on their edges; the one whose edge went keeps that edge as its path.
    EXPECT_EQ(planks[0]->IndexOfPanelElem(), 1);
    EXPECT_EQ(planks[2]->IndexOfPanelElem(), 3);
    EXPECT_EQ(planks[1]->IndexOfPanelElem(), -1);
    ASSERT_EQ(planks[1]->Trajectory().Count(), 1);
    const T2DLine &kept = planks[1]->Trajectory().First()->AsLine();
    EXPECT_EQ(kept.Pos1, (T2DPoint{600, 400}));
    EXPECT_EQ(kept.Pos2, (T2DPoint{300, 500}));
    EXPECT_EQ(free->IndexOfPanelElem(), 0);
}

TEST_F(FurnTest, SetContourCopiesAndPreparesAtOnce)
{
    TFurnPanel *p = NewPanel();
    T2DElemList c;
    // A rounded rectangle is made of four lines and four corner arcs, which gives the 8 elements
    // and the 8 band records expected below.
    c.AddRoundRect(10, 20, 210, 120, 15);
    p->SetContour(c);
    EXPECT_EQ(p->Contour().Count(), 8);
    // Different element addresses show that the contour was copied, so the caller's list stays its
    // own.
    EXPECT_NE(p->Contour().First(), c.First());
    EXPECT_EQ(PreparedContourCount(*p), 1);
    EXPECT_NEAR(BoxMin(p).x, 10, 1e-9);
    EXPECT_NEAR(BoxSize(p).y, 100, 1e-9);
    EXPECT_EQ(int(p->TempButtList().size()), 8);
    // The same list again only prepares.
    p->SetContour(p->Contour());
    // Here the source and the target are the same list. Clearing the target before copying would
    // leave 0 elements.
    EXPECT_EQ(p->Contour().Count(), 8);
}

TEST_F(FurnTest, ContourSizeWritesResizeRectanglesOnly)
{
    TFurnPanel *p = NewPanel();
    // The rectangle starts away from the origin to show which corner stays fixed. Resizing keeps
    // the lower left corner at (100, 50), so a width of 500 puts the right edge at x = 100 + 500 =
    // 600.
    p->MakeRectangleContour(T2DPoint{100, 50}, T2DPoint{700, 450});
    AddButt(p, 1, 2);   // the right edge
    EXPECT_TRUE(p->IsContourRectangle());
    p->SetContourWidth(500);
    p->SetContourHeight(300);
    EXPECT_EQ(p->ContourWidth(), 500);
    EXPECT_EQ(p->ContourHeight(), 300);
    T2DPoint mn, mx;
    p->Contour().Gabarits(mn, mx);
    EXPECT_EQ(mn.x, 100);
    EXPECT_EQ(mn.y, 50);
    // The band stays on the right edge, which moved.
    const T2DLine &right = p->Contour().Objects(1)->AsLine();
    EXPECT_EQ(right.Pos1.x, 600);
    EXPECT_EQ(right.Pos2.x, 600);

    T2DElemList c;
    c.AddRoundRect(0, 0, 200, 100, 10);
    p->SetContour(c);
    EXPECT_FALSE(p->IsContourRectangle());
    // On a contour that is not a plain rectangle the setter changes nothing and raises no error,
    // so the width remains 200.
    p->SetContourWidth(50);
    EXPECT_NEAR(p->ContourWidth(), 200, 1e-9);
}

TEST_F(FurnTest, MergeUnitesTouchingPanelsOnly)
{
    TFurnPanel *a = NewPanel(600, 400);
    AddButt(a, 0, 2);
    TFurnPanel *b = NewPanel(300, 400);
    // Placed at x = 600, the second panel's left edge lies on the first one's right edge. Its
    // geometry has to be shifted by 600 when it is taken over into the first panel's coordinates.
    b->SetPosition(TVector3d(600, 0, 0));
    TFurnCut *c = b->Cuts().Add();
    c->Contour().AddRectangle(-2, 10, 2, 16);
    c->Trajectory().AddLine(100, 0, 100, 400);
    // Plank-end cuts on the right edges: the united contour numbers its
    // elements anew, so both keep the edges they had.
    TFurnCut *ownPlank = a->Cuts().Add();
    ownPlank->SetCutType(fctPlankEnd);
    ownPlank->SetIndexOfPanelElem(1);
    TFurnCut *otherPlank = b->Cuts().Add();
    otherPlank->SetCutType(fctPlankEnd);
    otherPlank->SetIndexOfPanelElem(1);

    ASSERT_TRUE(a->Merge(b));
    // Bands refer to elements by number, and those numbers no longer mean the same edges after
    // uniting, so the bands are dropped.
    EXPECT_EQ(a->Butts().Count(), 0);
    EXPECT_NEAR(a->ContourWidth(), 900, 1e-9);
    EXPECT_NEAR(std::abs(SignedArea(a->Contour())), 900 * 400, 1e-6);
    ASSERT_EQ(a->Cuts().Count(), 3);
    // The other panel's cuts are copied and follow the panel's own. Its trajectory at x = 100
    // becomes 100 + 600 = 700, and the other panel keeps its two cuts with their indices
    // unchanged.
    EXPECT_NE(a->Cuts()[1], c);
    const T2DLine &traj = a->Cuts()[1]->Trajectory().First()->AsLine();
    EXPECT_NEAR(traj.Pos1.x, 700, 1e-9);
    EXPECT_EQ(a->Cuts()[1]->Contour().Count(), 4);
    EXPECT_EQ(b->Cuts().Count(), 2);
    EXPECT_EQ(otherPlank->IndexOfPanelElem(), 1);
    // The own plank-end cut keeps the former right edge at x = 600, although that now lies inside
    // the united panel. The copied one keeps 300 + 600 = 900. Both lose their element index and
    // carry the edge as a trajectory instead.
    for (const auto &[cut, x] : {std::pair{a->Cuts()[0], 600.0}, std::pair{a->Cuts()[2], 900.0}}) {
        EXPECT_EQ(cut->CutType(), fctPlankEnd);
        EXPECT_EQ(cut->IndexOfPanelElem(), -1);
        ASSERT_EQ(cut->Trajectory().Count(), 1);
        EXPECT_NEAR(cut->Trajectory().First()->AsLine().Pos1.x, x, 1e-9);
        EXPECT_NEAR(cut->Trajectory().First()->AsLine().Pos2.x, x, 1e-9);
    }

    // Panels that don't touch are refused, and the refusal must leave the contour and the cuts as
    // they were.
    TFurnPanel *far = NewPanel(100, 100);
    far->SetPosition(TVector3d(2000, 0, 0));
    const int before = a->Contour().Count();
    EXPECT_FALSE(a->Merge(far));
    EXPECT_EQ(a->Contour().Count(), before);
    EXPECT_EQ(a->Cuts().Count(), 3);
}

TEST_F(FurnTest, SymmetryOYMirrorsAcrossTheYAxis)
{
    TFurnPanel *p = NewPanel();
    T2DElemList bend;
    bend.AddLine(0, 0, 600, 0);
    p->SetBentContour(&bend);
    TFurnCut *free = p->Cuts().Add();
    free->Contour().AddRectangle(-2, 10, 4, 16);
    free->Trajectory().AddLine(50, 0, 50, 400);
    TFurnCut *plank = p->Cuts().Add();
    plank->SetCutType(fctPlankEnd);
    plank->SetIndexOfPanelElem(3);
    plank->Contour().AddRectangle(-2, 10, 4, 16);

    // The call prepares the contours itself, as the count below is read without a separate
    // preparation.
    p->SymmetryOY();
    T2DPoint mn, mx;
    p->Contour().Gabarits(mn, mx);
    EXPECT_EQ(mn.x, -600);
    EXPECT_EQ(mx.x, 0);
    EXPECT_EQ(PreparedContourCount(*p), 1);
    // A plain mirror would turn the bend line from 0..600 into 0..-600. The expected line runs
    // from -600 to 0, so its ends are also exchanged and it still runs towards larger x.
    const T2DLine &b = p->BentContour()->First()->AsLine();
    EXPECT_EQ(b.Pos1.x, -600);
    EXPECT_EQ(b.Pos2.x, 0);
    EXPECT_EQ(free->Trajectory().First()->AsLine().Pos1.x, -50);
    // The profile of the free cut is mirrored, from -2..4 to -4..2. The plank-end cut's profile
    // keeps its -2..4, because it is tied to an edge and not to a trajectory.
    free->Contour().Gabarits(mn, mx);
    EXPECT_EQ(mn.x, -4);
    plank->Contour().Gabarits(mn, mx);
    EXPECT_EQ(mn.x, -2);
}

TEST_F(FurnTest, SymmetryXYTurnsThePanelOver)
{
    TFurnPanel *p = NewPanel();
    const TFurnPanelFaceType sides[] = {fpfFront, fpfBack, fpfDefault};
    for (TFurnPanelFaceType s : sides)
        p->Plastics().Add()->SetSide(s);
    TFurnCut *groove = p->Cuts().Add();
    groove->Contour().AddRectangle(-2, 10, 2, 16);
    TFurnCut *pocket = p->Cuts().Add();
    pocket->SetCutType(fctExtrusion);
    pocket->SetThickness(5);
    pocket->Contour().AddRectangle(100, 100, 200, 150);
    TFurnButt *b = AddButt(p, 0, 2);
    b->Cut()->Contour().AddRectangle(-1, 12, 1, 16);

    // The argument is the height of the mirror plane, so y in a cut profile becomes 2 * 8 - y: the
    // groove's 10..16 turns into 0..6 and the band cut's 12..16 into 0..4.
    p->SymmetryXY(8);
    EXPECT_EQ(p->Plastics()[0]->Side(), fpfBack);
    EXPECT_EQ(p->Plastics()[1]->Side(), fpfFront);
    // A covering with the default side is treated like one at the back, so turning the panel over
    // puts it on the front.
    EXPECT_EQ(p->Plastics()[2]->Side(), fpfFront);
    T2DPoint mn, mx;
    groove->Contour().Gabarits(mn, mx);
    EXPECT_EQ(mn.y, 0);
    EXPECT_EQ(mx.y, 6);
    b->Cut()->Contour().Gabarits(mn, mx);
    EXPECT_EQ(mn.y, 0);
    EXPECT_EQ(mx.y, 4);
    // The pocket goes to the other face and keeps its place in the plane.
    EXPECT_EQ(pocket->Thickness(), -5);
    pocket->Contour().Gabarits(mn, mx);
    EXPECT_EQ(mn.y, 100);
}

// --- contour preparation ------------------------------------------------------------------

// A 600 x 400 rectangle banded at its bottom edge: how far the edge moves in
// each contour mode.
TEST_F(FurnTest, BandOffsetsFollowTheContourMode)
{
    // With a band of 2 and clipping off, the band lies outside: the part is 402 high and the
    // workpiece 400. With clipping on, the band takes its room from the panel: the part stays 400
    // and the workpiece is 398. The drawing mode with an allowance of 1 falls between the two, at
    // 401 and 399. The editor mode shows 400 either way.
    const struct
    {
        bool Clip;
        double Allowance;
        TFurnContourMode Mode;
        double Height;
    } cases[] = {
        {false, 0, fcmPart, 402},    {false, 0, fcmPartContour, 402}, {false, 0, fcmWorkpiece, 400},
        {false, 0, fcmEditor, 400},  {false, 1, fcmDrawing, 401},     {true, 0, fcmPart, 400},
        {true, 0, fcmWorkpiece, 398}, {true, 1, fcmDrawing, 399},     {true, 0, fcmEditor, 400},
    };
    for (const auto &c : cases) {
        TFurnPanel *p = NewPanel();
        TFurnButt *b = AddButt(p, 0, 2);
        b->SetClipPanel(c.Clip);
        b->SetAllowance(c.Allowance);
        // The mode is read during preparation, so it has to be set before the call.
        p->SetForDrawing(c.Mode);
        p->PrepareContours();
        SCOPED_TRACE(testing::Message() << "clip " << c.Clip << " allowance " << c.Allowance << " mode " << c.Mode);
        EXPECT_NEAR(BoxSize(p).x, 600, 1e-9);
        EXPECT_NEAR(BoxSize(p).y, c.Height, 1e-9);
        // Only the banded bottom edge moves and the top stays at 400, so the lowest y is 400 minus
        // the height: -2 for 402, and 2 for 398.
        EXPECT_NEAR(BoxMin(p).y, 400 - c.Height, 1e-9);
        EXPECT_NEAR(PreparedArea(*p), 600 * c.Height, 1e-6);
        EXPECT_TRUE(PreparedChained(*p));
        EXPECT_EQ(p->Contour().First()->AsLine().Pos1.y, 0);   // the panel's own contour stays
    }
}

TEST_F(FurnTest, AdjacentBandsMeetAtTheMovedCorner)
{
    TFurnPanel *p = NewPanel();
    AddButt(p, 0, 2);
    AddButt(p, 1, 1);
    p->PrepareContours();
    // The bottom edge moves down by 2 and the right edge out by 1. Two straight lines still cross,
    // at (601, -2), so both are extended to that point and the four elements need no fifth between
    // them.
    EXPECT_EQ(int(p->TempButtList().size()), 4);   // no joint element
    EXPECT_NEAR(BoxSize(p).x, 601, 1e-9);
    EXPECT_NEAR(BoxSize(p).y, 402, 1e-9);
    EXPECT_NEAR(PreparedArea(*p), 601 * 402, 1e-6);
    const T2DLine &bottom = p->FindOrderedElem(0)->AsLine();
    EXPECT_NEAR(bottom.Pos2.x, 601, 1e-9);
    EXPECT_NEAR(bottom.Pos2.y, -2, 1e-9);
    EXPECT_TRUE(PreparedChained(*p));
}

TEST_F(FurnTest, BandedLineBesideATangentArcStaysJoined)
{
    // A D shape: a line, then a half circle tangent to it at both ends... the
    // line alone is banded.
    TFurnPanel *p = NewPanel();
    T2DElemList c;
    c.AddLine(0, 0, 400, 0);
    c.AddArc(T2DPoint{400, 0}, T2DPoint{400, 200}, T2DPoint{400, 100}, true);
    c.AddLine(400, 200, 0, 200);
    c.AddLine(0, 200, 0, 0);
    p->SetContour(c);
    // The band moves the line to y = -3, but the arc's circle has its centre at (400, 100) and
    // radius 100 and reaches down only to y = 0. Extending the line can't make the two meet, so
    // the gap has to be closed in another way.
    AddButt(p, 0, 3);
    p->PrepareContours();
    EXPECT_TRUE(PreparedChained(*p));
    EXPECT_NEAR(BoxMin(p).y, -3, 1e-6);
    // The arc still closes the contour; the area grew by at most the strip.
    const double plain = 400 * 200 + Pi * 100 * 100 / 2;
    // The moved line alone adds a strip of 3 * 400 = 1200. The upper limit leaves room for what
    // joins the strip to the arc, without fixing its exact shape.
    EXPECT_GT(PreparedArea(*p), plain + 3 * 400 - 1);
    EXPECT_LT(PreparedArea(*p), plain + 3 * 500);
}

TEST_F(FurnTest, BandedArcsCornerGetsAFillet)
{
    // Two arcs meeting at a convex corner at (400, 0) only; banding both opens
    // the corner, which gets an arc around the old corner. Where a banded arc
    // meets an unbanded line, the line is extended to the arc's circle.
    TFurnPanel *p = NewPanel();
    T2DElemList c;
    c.AddArc(T2DPoint{0, 0}, T2DPoint{400, 0}, T2DPoint{200, 150}, true);
    c.AddArc(T2DPoint{400, 0}, T2DPoint{400, 300}, T2DPoint{550, 150}, false);
    c.AddLine(400, 300, 0, 300);
    c.AddLine(0, 300, 0, 0);
    p->SetContour(c);
    AddButt(p, 0, 2);
    AddButt(p, 1, 2);
    p->PrepareContours();
    ASSERT_EQ(PreparedContourCount(*p), 1);
    // The four original elements plus the one arc inserted at the opened corner.
    EXPECT_EQ(p->Contours()->First()->AsList().Count(), 5);
    ASSERT_EQ(int(p->TempButtList().size()), 5);
    // The joint's record follows those of the four contour elements. It belongs to no element and
    // no band, hence -1 and null, and takes its material from the first arc's band.
    const TElemButtInfo &joint = *p->TempButtList()[4];
    EXPECT_EQ(joint.ElemIndex, -1);
    EXPECT_EQ(joint.Butt, nullptr);
    EXPECT_EQ(joint.Material, p->TempButtList()[0]->Material);
    ASSERT_TRUE(joint.OrderedElem->IsArc());
    const T2DArc &fillet = joint.OrderedElem->AsArc();
    EXPECT_NEAR(fillet.Center.x, 400, 1e-6);
    EXPECT_NEAR(fillet.Center.y, 0, 1e-6);
    EXPECT_NEAR(fillet.ArcRadius(), 2, 1e-6);
    // The joint must go the short way round the corner. The complementary arc has the same centre
    // and radius, so the checks above would not notice it.
    EXPECT_LT(fillet.ArcAngle(), Pi);
    EXPECT_TRUE(PreparedChained(*p));
    // The left line runs down to the grown bottom arc's circle.
    const T2DLine &left = p->FindOrderedElem(3)->AsLine();
    // The bottom arc has radius 250, from (200, 150) to (0, 0), and grows to 252 with its band.
    // The left line stays at x = 0 and meets that circle at y = 150 - sqrt(252 * 252 - 200 * 200),
    // about -3.31.
    EXPECT_NEAR(Distance2D(left.Pos2, T2DPoint{200, 150}), 252, 1e-6);
    EXPECT_NEAR(left.Pos2.x, 0, 1e-9);
}

TEST_F(FurnTest, BandedHoleShrinksAndCircleGrows)
{
    TFurnPanel *p = NewPanel();
    T2DElemList c;
    c.AddRectangle(600, 400);
    c.AddRectangle(200, 100, 400, 300);   // elements 4..7, drawn counter-clockwise
    c.AddCircle(100, 200, 50);            // element 8
    p->SetContour(c);
    // The hole has the same drawing direction as an outer contour, so the side the band lies on
    // has to follow from the nesting. A band in a hole makes the hole smaller: the round one goes
    // from 50 to 47, while the disc below, an outer contour, grows from 100 to 102.
    AddButt(p, 4, 2);
    AddButt(p, 8, 3);
    p->PrepareContours();
    EXPECT_EQ(PreparedContourCount(*p), 3);
    // The hole loses 2 x 200 of its area; the round hole loses its ring.
    const double area = 600 * 400 - (200 * 200 - 2 * 200) - Pi * 47 * 47;
    EXPECT_NEAR(PreparedArea(*p), area, 1);
    EXPECT_NEAR(p->FindOrderedElem(8)->AsCircle().CirRadius, 47, 1e-9);

    TFurnPanel *disc = NewPanel();
    T2DElemList d;
    d.AddCircle(0, 0, 100);
    disc->SetContour(d);
    AddButt(disc, 0, 2);
    disc->PrepareContours();
    EXPECT_NEAR(disc->FindOrderedElem(0)->AsCircle().CirRadius, 102, 1e-9);
}

TEST_F(FurnTest, BandRecordsCarryMaterialsAndEdging)
{
    TFurnPanel *p = NewPanel();
    p->SetMaterialName(QStringLiteral("ЛДСП"));
    AddButt(p, 0, 2, QStringLiteral("Кромка"));
    AddButt(p, 0, 1, QStringLiteral("Кромка"));   // several bands on one element add up
    AddButt(p, 9, 5);                            // beyond the contour: ignored
    p->PrepareContours();
    const TElemButtInfo *r = p->TempButtList()[0].get();
    // The thicknesses on one element add up, 2 + 1 = 3, which also gives the height of 403 below.
    // The record can point to one band only, and that is the last one added.
    EXPECT_EQ(r->Thickness, 3);
    ASSERT_NE(r->Material, nullptr);
    EXPECT_EQ(r->Material, DS.MtList()->Find(QStringLiteral("Кромка")));
    EXPECT_EQ(r->Butt, p->Butts()[1]);
    // An element without a band has no material in its record, although the panel itself has one.
    EXPECT_EQ(p->TempButtList()[1]->Material, nullptr);
    EXPECT_FALSE(p->HasEdging());
    EXPECT_NEAR(BoxSize(p).y, 403, 1e-9);

    // With this setting the records take the panel's material instead of the band's. It is applied
    // during preparation, so the contours have to be prepared again before the record changes.
    DS.SetIgnoreButtMaterial(true);
    auto profile = std::make_unique<T2DElemList>();
    profile->AddRectangle(-3, 0, 1, 16);
    // A band with a profile of its own is what makes HasEdging true. The profile is handed over
    // with its ownership.
    p->Butts()[0]->SetProfile(std::move(profile));
    p->PrepareContours();
    EXPECT_EQ(p->TempButtList()[0]->Material, p->Material());
    EXPECT_TRUE(p->HasEdging());
    DS.SetIgnoreButtMaterial(false);
}

TEST_F(FurnTest, OrderedContourCopiesPreparedElementsWithTheirBands)
{
    TFurnPanel *p = NewPanel();
    TFurnButt *b = AddButt(p, 2, 2);
    // A tag and a cleared check mark differ from what a new band would have, so the checks below
    // show that the output band took over the original's properties.
    b->SetTag(7);
    b->SetChecked(false);
    p->PrepareContours();
    T2DElemList out;
    TFurnButtList bands;
    p->FindOrderedContour(out, &bands);
    ASSERT_EQ(out.Count(), 4);
    EXPECT_EQ(out.Objects(0)->Data, nullptr);
    ASSERT_EQ(bands.Count(), 1);
    EXPECT_EQ(bands[0]->Tag(), 7);
    EXPECT_FALSE(bands[0]->Checked());
    // The output band's index counts positions in the output list, while FindOrderedElem takes the
    // number in the panel's own contour. The two need not agree, so the start points are compared
    // instead of assuming position 2.
    const int at = bands[0]->ElemIndex();
    const T2DElement *prepared = p->FindOrderedElem(2);
    ASSERT_NE(prepared, nullptr);
    T2DPoint a, e;
    out.Objects(at)->PointOn(0, a);
    prepared->PointOn(0, e);
    EXPECT_EQ(a, e);
    EXPECT_NEAR(e.y, 402, 1e-9);
    EXPECT_EQ(p->FindOrderedElem(4), nullptr);
}

// --- queries ----------------------------------------------------------------------------------

TEST_F(FurnTest, FaceAndSideQueriesFindTheirLists)
{
    TFurnPanel *p = NewPanel();
    // Faces and sides are found through the panel without being added to it by a further call, so
    // constructing them with the panel is enough to enter them. This empty face comes first on
    // purpose: FindFace has to pass over it and return the front face that has content.
    auto *empty = new TFurnPanelFace(p, nullptr);
    empty->Side = fpfFront;
    auto *front = new TFurnPanelFace(p, nullptr);
    front->Side = fpfFront;
    front->Add();
    auto *back = new TFurnPanelFace(p, nullptr);
    back->Side = fpfBack;
    back->Add();
    TFurnPanelSide *sides[3];
    for (int i = 0; i < 3; ++i) {
        sides[i] = new TFurnPanelSide(p, nullptr);
        // Sides 1 and 2 share element 1 and order 5, to fix which one is returned. The search by
        // element gives the first, while the collecting search and the search by order give the
        // last.
        sides[i]->ElemIndex = i == 2 ? 1 : i;
        sides[i]->OrderedIndex = i == 0 ? -1 : 5;
    }
    EXPECT_EQ(p->FindFace(fpfFront), front);
    EXPECT_EQ(p->FindFace(fpfBack), back);
    EXPECT_EQ(p->FindFace(fpfDefault), nullptr);
    EXPECT_EQ(p->FindSideFaceByElem(1), sides[1]);
    std::vector<TFurnPanelSide *> all;
    EXPECT_EQ(p->FindSideFacesByElem(1, &all), sides[2]);
    EXPECT_EQ(all.size(), 2u);
    EXPECT_EQ(p->FindSideFaceByElem(4), nullptr);
    EXPECT_EQ(p->FindSideFaceByOrder(5), sides[2]);
    EXPECT_EQ(p->FindSideFaceByOrder(0), nullptr);
}

TEST_F(FurnTest, PlanesAndOrientationFollowThePlacement)
{
    TFurnPanel *p = NewPanel();
    // Standing upright: the panel's y axis is the global z axis.
    p->RotateX(HalfPi);
    p->SetPosition(TVector3d(0, 100, 0));
    const TPlane front = p->CalcPanelPlane(false, true);
    const TVector3d n = p->NObjectToGlobal(TVector3d(0, 0, 1));
    // The plane's normal must agree with the panel's z axis turned into global coordinates, and a
    // point on the upper face must satisfy N * P + d = 0.
    EXPECT_NEAR(front.N * n, 1, 1e-9);
    EXPECT_NEAR(front.N * p->ObjectToGlobal(TVector3d(5, 5, p->HighZ())) + front.d, 0, 1e-9);
    // The first argument asks for the panel's own coordinates and the second for the front face.
    // The back face there has its normal along -z, wherever the panel stands.
    const TPlane local = p->CalcPanelPlane(true, false);
    EXPECT_NEAR(local.N.z, -1, 1e-12);
    // Its x axis stays horizontal (global y 0): directions stay.
    EXPECT_EQ(p->CalcOrientation(ftoHorizontal), ftoHorizontal);
    // Turned about z by 90 degrees first, x points along global y.
    TFurnPanel *q = NewPanel();
    q->RotateZ(HalfPi);
    // The quarter turn exchanges horizontal and vertical. A custom direction is no axis of the two
    // and passes through unchanged.
    EXPECT_EQ(q->CalcOrientation(ftoHorizontal), ftoVertical);
    EXPECT_EQ(q->CalcOrientation(ftoVertical), ftoHorizontal);
    EXPECT_EQ(q->CalcOrientation(ftoCustom), ftoCustom);
}

TEST_F(FurnTest, ButtVisibilityNeedsAPreparedElement)
{
    TFurnPanel *p = NewPanel();
    p->PrepareContours();
    // The contour has only elements 0 to 3. An index outside it answers false in both the ray test
    // and the view test, instead of failing.
    EXPECT_FALSE(p->IsButtVisible(7, 100));
    EXPECT_FALSE(p->IsButtVisible(-1, 0));
}

TEST_F(FurnTest, BuildPreparesFirstAndSkipsAnEmptyContour)
{
    auto p = TObject3D::Create<TFurnPanel>(&DS);
    // Building a panel without a contour is allowed and leaves it without any mesh.
    p->Build();
    EXPECT_EQ(p->TriListsCount(), 0);
    EXPECT_EQ(PreparedContourCount(*p), 0);
    TFurnPanel *q = NewPanel();
    AddButt(q, 0, 2);
    // No preparation is called before this, so the height of 402 proves that Build does it. The
    // side made for the edge refers to the panel's own band object.
    q->Build();
    EXPECT_NEAR(BoxSize(q).y, 402, 1e-9);
    EXPECT_EQ(q->HighZ(), 16);
    ASSERT_NE(q->FindFace(fpfFront), nullptr);
    ASSERT_NE(q->FindSideFaceByElem(0), nullptr);
    EXPECT_EQ(q->FindSideFaceByElem(0)->Butt, q->Butts()[0]);
}

// The ray test of a band edge: another panel in front of the bottom edge
// hides it within reach, not beyond.
TEST_F(FurnTest, ButtVisibilityByRays)
{
    TFurnPanel *p = NewPanel();
    p->Build();
    TFurnPanel *wall = NewPanel(600, 10);
    // The wall is 10 wide and starts at y = -50, so its near side is at -40. The gap of 40 is
    // within a reach of 100 but beyond one of 30. The top edge looks the other way and is not
    // affected.
    wall->SetPosition(TVector3d(0, -50, 0));
    wall->Build();
    EXPECT_FALSE(p->IsButtVisible(0, 100));
    EXPECT_TRUE(p->IsButtVisible(0, 30));
    EXPECT_TRUE(p->IsButtVisible(2, 100));
    // A wall covering only the lower half of the edge's length leaves the
    // probe near the right end visible.
    wall->MakeRectangleContour(300, 10);
    // The rays hit the built mesh, so the changed contour counts only after another build.
    wall->Build();
    EXPECT_TRUE(p->IsButtVisible(0, 100));
}

// The view test of a band edge: the side must face the viewer and be seen.
TEST_F(FurnTest, ButtVisibilityByView)
{
    TFurnPanel *p = NewPanel();
    p->Build();
    TCamera3D *cam = DS.Camera();
    ASSERT_NE(cam, nullptr);
    cam->SetPerspective(false);
    // The camera now looks along +y, from the bottom edge's side. Element 0 faces it and element 2
    // faces away. A reach of 0 selects this test by the camera in place of the rays.
    cam->RotateTo(TVector3d(0, -1, 0));
    ASSERT_NEAR(DS.ViewDirection().y, 1, 1e-9);
    EXPECT_TRUE(p->IsButtVisible(0, 0));
    EXPECT_FALSE(p->IsButtVisible(2, 0));
    // Looking along +y the face test falls back to y: the back is seen.
    EXPECT_EQ(p->FindVisibleFace(), fpfBack);
    TFurnPanel *wall = NewPanel(700, 10, 30);
    // The wall covers x from -50 to 650 and z from -5 to 25, which is more than the edge's 0..600
    // and 0..16 in both directions. No part of the edge can show past it.
    wall->SetPosition(TVector3d(-50, -50, -5));
    wall->Build();
    cam->Update();
    EXPECT_FALSE(p->IsButtVisible(0, 0));
    cam->RotateTo(TVector3d(0, 0, 1));
    EXPECT_EQ(p->FindVisibleFace(), fpfFront);
}

// What a damaged file may hold: sizes that are no numbers, elements beyond
// any workshop or arcs whose end is off their circle. The panel reads and
// builds without them.
TEST_F(FurnTest, DamagedValuesStayOutOfTheBuild)
{
    TFurnPanel *src = NewPanel();
    TStored s(src);
    s.Node->FindNode("Thick")->SetAsFloat(std::numeric_limits<double>::quiet_NaN());
    TFurnPanel *p = NewPanel();
    p->LoadFromXBS(s.Node);
    EXPECT_EQ(p->Thickness(), 16.0);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    T2DElemList c;
    // The rectangle takes elements 0 to 3, and the damaged ones follow as 4 to 6.
    c.AddRectangle(600, 400);
    c.AddLine(100, 100, nan, 200);
    c.AddLine(1e300, 0, 0, 0);
    // The start is 50 away from the centre (250, 200), the end about 78, so no circle passes
    // through both.
    c.Add(new T2DArc(T2DPoint{200, 200}, T2DPoint{300, 260}, T2DPoint{250, 200}, true));
    p->SetContour(c);
    // A band this thick must not move its edge: the area below is still exactly 600 * 400.
    AddButt(p, 0, 1e300);
    p->Build();
    EXPECT_EQ(PreparedContourCount(*p), 1);
    EXPECT_NEAR(PreparedArea(*p), 600 * 400, 1e-6);
    // Dropped elements have no prepared counterpart, so the lookup by their number gives null. The
    // numbers of the others don't shift, and the panel still gets its faces.
    EXPECT_EQ(p->FindOrderedElem(4), nullptr);
    EXPECT_EQ(p->FindOrderedElem(6), nullptr);
    EXPECT_NE(p->FindFace(fpfBack), nullptr);
}
