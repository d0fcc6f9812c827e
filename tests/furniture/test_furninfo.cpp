// Fitting infos: their stored forms, making fittings from files and
// descriptions through the pool, and mounting them on real panels.
#include "SchemeTestUtil.h"

#include "furniture/FastenersDrilling.h"
#include "platform/NativeXml.h"

using furntest::Dump;

using namespace schemetest;

namespace {

// The result has unit length, so tests can compare components with 1 or 0. The object's position
// plays no part: a fitting at (100, 50, 16) still gives (0, 0, 1) for its Z.
TVector3d Axis(const TObject3D &O, const TVector3d &Local)
{
    return O.NObjectToGlobal(Local).NormalizeVec();
}


} // namespace

TEST_F(SchemeTest, InfoStoresNameDescriptionFileAndSize)
{
    TFurnitureInfo info(&DS);
    TXBSDoc empty;
    info.SaveToXBS(&empty);
    // With nothing set, name, file and description are left out, but the size is written even as
    // zeros.
    EXPECT_EQ(Dump(&empty), "Size\n  x = 0\n  y = 0\n  z = 0\n");

    info.SetParams(Dowel().get());
    EXPECT_EQ(info.GetName(), QStringLiteral("Шкант"));   // the description's name while none is set
    TXBSDoc doc;
    info.SaveToXBS(&doc);
    // Name is written although SetName was not called, and File is missing because this info has
    // no file name.
    EXPECT_EQ(furntest::Keys(&doc), QStringList({"Name", "Param", "Size"}));
    EXPECT_EQ(doc.FindNode("Param")->ReadInteger("Class"), pftPin);

    TFurnitureInfo back(&DS, QStringLiteral("old.q3d"));
    back.LoadFromXBS(&doc);
    ASSERT_NE(back.Params(), nullptr);
    EXPECT_EQ(back.Params()->Type(), pftPin);
    EXPECT_EQ(static_cast<TPinFastener *>(back.Params())->h, 30);
    // A file name kept from before is neither stored nor dropped by a description.
    EXPECT_EQ(back.FileName(), QStringLiteral("old.q3d"));

    TFurnitureInfo file(&DS, QStringLiteral("Петля.q3d"));
    // The part after \r is stored inside the name as it stands; the pool test below pairs it with
    // a model's ArtPos.
    file.SetName(QStringLiteral("Петля\r12"));
    TXBSDoc fdoc;
    file.SaveToXBS(&fdoc);
    EXPECT_EQ(Dump(&fdoc), "Name = Петля\r12\nFile = Петля.q3d\nSize\n  x = 0\n  y = 0\n  z = 0\n");
    std::unique_ptr<TFurnitureInfo> copy = file.MakeCopy();
    EXPECT_EQ(copy->FileName(), file.FileName());
    EXPECT_EQ(copy->GetName(), file.GetName());

    // XML: the three elements, no size.
    TNativeXml xml;
    xml.Root().SetName("Info");
    info.SaveTo(xml.Root());
    // Unlike the document form, the XML form writes File even when there is no file name.
    EXPECT_EQ(furntest::Keys(xml.Root()), QStringList({"Name", "Param", "File"}));
    TFurnitureInfo fromXml(&DS);
    fromXml.LoadFrom(xml.Root());
    ASSERT_NE(fromXml.Params(), nullptr);
    EXPECT_EQ(fromXml.Params()->Type(), pftPin);

    // A description of no known kind is refused.
    for (int code : {0, 99}) {
        // The class code is overwritten inside the document stored above, so the rest of the
        // description stays valid and the code alone causes the refusal.
        doc.FindNode("Param")->FindNode("Class")->SetAsInteger(code);
        EXPECT_THROW(back.LoadFromXBS(&doc), E3DError) << code;
    }
}

TEST_F(SchemeTest, MakeTakesThePoolsModelThenClonesAndGivesUpOnAMissingFile)
{
    TFastenerCache pool;
    auto model = TObject3D::Create<TFastener>(&DS);
    model->SetName(QStringLiteral("Стяжка"));
    model->SetArtPos(QStringLiteral("7"));
    TObject3D *pooled = model.get();
    pool.Add(TObject3DPtr(model.release()));

    TFurnitureInfo info(&DS, QStringLiteral("nowhere.q3d"));
    // Blanks around the name must not stop it from finding the pool's model; after Make the name
    // reads without them.
    info.SetName(QStringLiteral(" Стяжка \r7"));
    info.SetCacheFurnList(&pool);
    TObject3DPtr first = info.Make(16, 16, 0);
    TObject3DPtr second = info.Make(16, 16, 0);
    EXPECT_EQ(first.get(), pooled);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->UID(), first->UID());
    EXPECT_EQ(second->Name(), QStringLiteral("Стяжка"));
    EXPECT_EQ(info.GetName(), QStringLiteral("Стяжка\r7"));
    // The pool supplied the model, so the info has not marked its missing file as missing yet.
    EXPECT_TRUE(info.FileExists());

    // Without the pool the file is read, and a missing file stops the info for good.
    info.SetCacheFurnList(nullptr);
    // This query is what tries the file here, so it has to run before FileExists can turn false.
    EXPECT_EQ(info.FindDatumMode(), fdmNone);
    EXPECT_FALSE(info.FileExists());
    info.SetFileName(FittingFile(QStringLiteral("Стяжка")));
    // Even a good file name set afterwards does not revive the info: once marked, it gives null,
    // and a new info is needed.
    EXPECT_EQ(info.Make(16, 16, 0), nullptr);

    TFurnitureInfo fresh(&DS, FittingFile(QStringLiteral("Уголок"), fdmFaceEdge));
    EXPECT_EQ(fresh.FindDatumMode(), fdmFaceEdge);
    TObject3DPtr a = fresh.Make(16, 16, 0), b = fresh.Make(16, 16, 0);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a->UID(), b->UID());   // every fitting is a clone of the loaded model
    EXPECT_NE(fresh.CacheModel(), nullptr);
}

TEST_F(SchemeTest, DowelBetweenShelfAndSideSitsInTheShelfsMiddleAndDrillsBoth)
{
    TFurnPanel *side = NewSide();
    TFurnPanel *shelf = NewShelf();
    // The results fit a shelf with faces at y = 300 and 316. Offset 0 means the middle, 308.
    // Otherwise the offset counts from the nearer face: 5 asked for at 305 gives 300 + 5 = 305,
    // and at 314 gives 316 - 5 = 311.
    struct Case
    {
        double y;         // the dowel's own offset from the face
        double posY;      // where it is asked for
        double expectY;   // where it lands
    } cases[] = {{0, 305, 308}, {0, 314, 308}, {5, 305, 305}, {5, 314, 311}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.posY);
        TFurnitureInfo info(&DS);
        info.SetParams(Dowel(c.y).get());
        TObject3DPtr o = info.Mount(shelf, side, 0, TVector3d(16, c.posY, -200));
        auto *f = dynamic_cast<TFastener *>(o.get());
        ASSERT_NE(f, nullptr);
        // On the side's outer face, in the shelf's plane, along the joint.
        ExpectNear(f->Position(), TVector3d(0, c.expectY, -200));
        EXPECT_NEAR(std::abs(Axis(*f, TVector3d(0, 0, 1)).z), 1, 1e-9);
        ExpectNear(Axis(*f, TVector3d(1, 0, 0)), TVector3d(1, 0, 0));
        // The joint was given at x = 16 and the origin sits at x = 0, so the offset leads back 16
        // along the fitting's own X.
        EXPECT_EQ(f->ParamOffset(), 16);
        EXPECT_TRUE(THoleDrilling::IsConnected(f, shelf));
        EXPECT_TRUE(THoleDrilling::IsConnected(f, side));
    }
}

TEST_F(SchemeTest, FaceMountGoesToTheNearerFaceAndTurnsAboutItsOwnZ)
{
    TFurnPanel *panel = NewPanel(600, 400, 16);
    panel->Build();
    auto hole = std::make_unique<THoleFastener>();
    hole->d = 5;
    hole->h = 10;
    TFurnitureInfo info(&DS);
    // The local unique_ptr still deletes the fastener, so SetParams must not take the pointer
    // over.
    info.SetParams(hole.get());
    // z picks the face: 12 is nearer to 16, 3 is nearer to 0. The angle turns about the fitting's
    // Z, which points out of the panel, so 90 sends Y to -X on the front but to +X on the back.
    struct Case
    {
        double z, angle;
        TVector3d pos, zAxis, yAxis;
    } cases[] = {
        {12, 0, {100, 50, 16}, {0, 0, 1}, {0, 1, 0}},
        {12, 90, {100, 50, 16}, {0, 0, 1}, {-1, 0, 0}},
        {3, 90, {100, 50, 0}, {0, 0, -1}, {1, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.angle);
        TObject3DPtr o = info.Mount1(panel, c.angle, 100, 50, c.z);
        ASSERT_NE(o, nullptr);
        ExpectNear(o->Position(), c.pos);
        ExpectNear(Axis(*o, TVector3d(0, 0, 1)), c.zAxis);
        ExpectNear(Axis(*o, TVector3d(0, 1, 0)), c.yAxis);
        EXPECT_TRUE(THoleDrilling::IsConnected(static_cast<TFastener *>(o.get()), panel));
    }
}

TEST_F(SchemeTest, EdgeMountNeedsADirectionAlongAnEdge)
{
    TFurnPanel *panel = NewPanel(600, 400, 16);
    panel->Build();
    TFurnitureInfo info(&DS);
    info.SetParams(Dowel().get());
    // Along X on the far edge (y = 400): the edge's plane looks along +Y.
    TObject3DPtr o = info.MountButt(panel, TVector3d(100, 400, 3), TVector3d(1, 0, 0));
    ASSERT_NE(o, nullptr);
    EXPECT_NEAR(o->Position().z, 8, 1e-9);   // moved to the middle of the thickness
    EXPECT_TRUE(THoleDrilling::IsConnected(static_cast<TFastener *>(o.get()), panel));
    // Caught by hand rather than with EXPECT_THROW because the message is checked too. The
    // direction (1, 1, 0) lies along no edge of the rectangle.
    try {
        info.MountButt(panel, TVector3d(100, 400, 3), TVector3d(1, 1, 0));
        ADD_FAILURE();
    } catch (const E3DError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid direction"));
    }
}

TEST_F(SchemeTest, HingeOffsetIsTheDoorsOverlapCappedByTheSide)
{
    TFurnPanel *side = NewSide();
    // The side spans x = 0 to 16, so the overlap is 16 - doorX: 6 gives 10, -20 gives 36 and is
    // capped at 16, and 16 gives 0.
    for (auto [doorX, offset] : std::vector<std::pair<double, double>>{{6, 10}, {-20, 16}, {16, 0}}) {
        TFurnPanel *door = NewPanel(500, 600, 18);
        door->SetPosition(TVector3d(doorX, 0, 0));
        door->Build();
        EXPECT_NEAR(TFurnitureInfo::HingeOffsetOf(side, door, TVector3d(16, 300, 0)), offset, 1e-9) << doorX;
        door->Free();
    }
}

TEST_F(SchemeTest, PlaneMountPlacesOnlyEdgeAndFaceFittings)
{
    const TPlane p1 = MakePlane(TVector3d(0, 1, 0), TVector3d(0, 0, 0));
    const TPlane p2 = MakePlane(TVector3d(-1, 0, 0), TVector3d(0, 0, 0));
    TFurnitureInfo info(&DS);
    auto hole = std::make_unique<THoleFastener>();   // mounted on a face only
    hole->d = 5;
    hole->h = 10;
    info.SetParams(hole.get());
    EXPECT_EQ(info.SimplePlaneMount(p1, p2, TVector3d(0, 0, 100), 16, 16, 0), nullptr);

    info.SetParams(Dowel().get());
    // The point counts as dropped onto both planes, (5, 5, 100) becoming (0, 0, 100). Half of 16
    // against +Y then makes y = -8, and 18 along -X makes x = -18.
    TObject3DPtr o = info.SimplePlaneMount(p1, p2, TVector3d(5, 5, 100), 16, 18, 0);
    ASSERT_NE(o, nullptr);
    // Into the first part by half its thickness, out of the second by its thickness.
    ExpectNear(o->Position(), TVector3d(-18, -8, 100));
    EXPECT_EQ(static_cast<TFastener *>(o.get())->ParamOffset(), 18);
}

TEST_F(SchemeTest, DowelFromTheOtherSideStartsOnTheSidesOtherFace)
{
    TFurnPanel *side = NewSide();
    TFurnPanel *shelf = NewShelf(-500);   // its end against the side's back face
    TFurnitureInfo info(&DS);
    info.SetParams(Dowel().get());
    // Here the shelf meets the side at x = 0, so the dowel starts at x = 16, the mirror of the
    // earlier shelf case; 305 still moves to the middle, 308.
    TObject3DPtr o = info.Mount(shelf, side, 0, TVector3d(0, 305, -200));
    ASSERT_NE(o, nullptr);
    ExpectNear(o->Position(), TVector3d(16, 308, -200));
    EXPECT_TRUE(THoleDrilling::IsConnected(static_cast<TFastener *>(o.get()), shelf));
    EXPECT_TRUE(THoleDrilling::IsConnected(static_cast<TFastener *>(o.get()), side));
}

TEST_F(SchemeTest, ASchemeIsNoFittingOfAnInfo)
{
    TInstallationScheme inner(&DS);
    inner.SetName(QStringLiteral("Вложенная"));
    inner.Furn().SetParams(Dowel().get());
    TFurnitureInfo info(&DS);
    // The nested scheme holds a dowel of its own, yet the outer info does not reach through to it:
    // Make gives null and the datum mode is none.
    info.SetParams(&inner);
    ASSERT_NE(info.Params(), nullptr);
    EXPECT_EQ(info.Params()->Type(), pftJoint);   // kept as stored
    EXPECT_EQ(info.Make(16, 16, 0), nullptr);
    EXPECT_EQ(info.FindDatumMode(), fdmNone);
}
