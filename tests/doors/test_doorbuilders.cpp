// The builders' common base: door boxes, setup errors, panel helpers,
// progress, checks, handles pressed onto doors, and the niche with its
// record in the model.
#include "doors/DoorsCustomDoor.h"

#include "doors/DoorsClasses.h"

#include "core/XBSFormat.h"
#include "furniture/Fasteners.h"
#include "furniture/FurnArticles.h"
#include "furniture/FurnBlocks.h"
#include "furniture/FurnPanel.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Model3D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A builder that builds nothing itself: the base's helpers and checks are driven from the tests.
class TTestBuilder : public TFurnDrCustom
{
public:
    bool Make() override { return true; }
};

// Nothing is overridden, so the Make called on it in RailsBaseHelpers is the base's own.
class TTestRails : public TFurnRailsCustom
{
};

// Googletest constructs a new fixture for each test, so each starts with its own designer and
// model and can check absolute object counts. M is initialised from DS and therefore has to stay
// declared after it.
struct DoorBuilders : ::testing::Test
{
    DoorBuilders() { RegisterFurnitureClasses(); }
    TDesigner3D DS;
    TModel3D *M = DS.Model();

    // The first three numbers are the minimum corner and the last three the maximum; nothing sorts
    // them.
    static TRange3d Box(double x0, double y0, double z0, double x1, double y1, double z1)
    {
        return TRange3d{TVector3d(x0, y0, z0), TVector3d(x1, y1, z1)};
    }
    // The extents are in world coordinates, so the placement of the parent blocks counts too. The
    // tests build a panel before measuring it here.
    static TRange3d WorldBox(const TObject3D *O)
    {
        TRange3d r{};
        O->GetGlobalGabarits(r.Min, r.Max);
        return r;
    }
};

// EXPECT rather than ASSERT lets all six sides be reported at once, and the trace tells which box
// of the test they belong to.
void ExpectBox(const TRange3d &R, const TRange3d &Want, const char *What)
{
    SCOPED_TRACE(What);
    EXPECT_NEAR(R.Min.x, Want.Min.x, 1e-6);
    EXPECT_NEAR(R.Min.y, Want.Min.y, 1e-6);
    EXPECT_NEAR(R.Min.z, Want.Min.z, 1e-6);
    EXPECT_NEAR(R.Max.x, Want.Max.x, 1e-6);
    EXPECT_NEAR(R.Max.y, Want.Max.y, 1e-6);
    EXPECT_NEAR(R.Max.z, Want.Max.z, 1e-6);
}

// The start and end points of contour element I.
void ExpectLine(const TFurnPanel *P, int I, T2DPoint A, T2DPoint B)
{
    // Parameter 0 gives the start and 1 the end, so an element running the other way fails even
    // when it covers the same line.
    SCOPED_TRACE(I);
    T2DPoint s, e;
    P->Contour().Objects(I)->PointOn(0, s);
    P->Contour().Objects(I)->PointOn(1, e);
    EXPECT_NEAR(s.x, A.x, 1e-9);
    EXPECT_NEAR(s.y, A.y, 1e-9);
    EXPECT_NEAR(e.x, B.x, 1e-9);
    EXPECT_NEAR(e.y, B.y, 1e-9);
}

} // namespace

TEST_F(DoorBuilders, DoorBoxesSplitTheOpeningFlushWithTheFront)
{
    TGabaritsDoors doors;
    // Three doors share 900, so each is 300 wide. With thickness 16 they take the front of the
    // depth, from 600 - 16 = 584 to 600, and the full height.
    doors.CalcDoorsGabarits(Box(0, 0, 0, 900, 2000, 600), 3, 16);
    ASSERT_EQ(doors.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        ExpectBox(doors[i]->Gabs, Box(300 * i, 0, 584, 300 * (i + 1), 2000, 600), "door box");
        EXPECT_FALSE(doors[i]->OutsideDoor);
        EXPECT_EQ(doors[i]->AnimType, latNone);
        EXPECT_EQ(doors[i]->DoorBlock, nullptr);
        EXPECT_EQ(doors[i]->MoveObjects().Count(), 0);
    }
    // No doors, no boxes; later calls append.
    TGabaritsDoors none;
    // A count of zero or below adds nothing and raises no error; only indexing the empty list
    // throws.
    none.CalcDoorsGabarits(Box(0, 0, 0, 900, 2000, 600), 0, 16);
    none.CalcDoorsGabarits(Box(0, 0, 0, 900, 2000, 600), -2, 16);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_THROW(none[0], EListError);
}

TEST_F(DoorBuilders, CopiedBoxesCarryNoDoorBlockNorMovedObjects)
{
    TGabaritsDoors src;
    TGabaritsDoor *d = src.AddNew(Box(1, 2, 3, 4, 5, 6), true, latDoorRight);
    // The values are given in member order, and Top is the fourth, which is why the copy is
    // checked against 4 below.
    d->FrameInsert = T2DRect{1, 2, 3, 4};
    d->CuttingThickness = 4;
    auto *block = TObject3D::CreateOwned<TFurnBlock>(M);
    auto *panel = TObject3D::CreateOwned<TFurnPanel>(M);
    d->DoorBlock = block;
    d->MoveObjects().Add(panel);

    TTestBuilder b;
    b.SetGabaritsDoors(src);
    b.SetGabaritsDoors(src); // replaces, does not append
    ASSERT_EQ(b.GabaritsDoors().Count(), 1);
    // Geometry, plane, opening type and filling data travel with the copy. The door block and the
    // moved objects belong to the source's build, so the copy starts without them.
    const TGabaritsDoor *c = b.GabaritsDoors()[0];
    ExpectBox(c->Gabs, d->Gabs, "copy");
    EXPECT_TRUE(c->OutsideDoor);
    EXPECT_EQ(c->AnimType, latDoorRight);
    EXPECT_EQ(c->FrameInsert.Top, 4);
    EXPECT_EQ(c->CuttingThickness, 4);
    EXPECT_EQ(c->DoorBlock, nullptr);
    EXPECT_EQ(c->MoveObjects().Count(), 0);
    // The source keeps its references; freeing the copies frees no object.
    b.GabaritsDoors().Clear();
    EXPECT_EQ(d->MoveObjects()[0], panel);
    // Both the block and the panel are still in the model after the copies are gone.
    EXPECT_EQ(M->Count(), 2);
}

TEST_F(DoorBuilders, SetupErrorsFindPairsInEitherOrderAndReadAsText)
{
    auto *a = TObject3D::CreateOwned<TFurnPanel>(M);
    auto *b = TObject3D::CreateOwned<TFurnPanel>(M);
    auto *c = TObject3D::CreateOwned<TFurnPanel>(M);
    TDoorSetupErrorList list;
    // The last argument marks a hard error. This entry is only a remark, so ExistsHardErrors stays
    // false until the second one is added.
    TDoorSetupError *remark = list.AddNew(QStringLiteral("T"), a, b, false);
    EXPECT_FALSE(list.ExistsHardErrors());
    EXPECT_TRUE(list.FindError(b, a));
    EXPECT_TRUE(list.FindError(a, b));
    EXPECT_FALSE(list.FindError(a, c));
    // A null partner is no wildcard: a is recorded only together with b, so the pair of a and null
    // is not found.
    EXPECT_FALSE(list.FindError(a, nullptr));
    EXPECT_EQ(remark->FullText(), QStringLiteral("Замечание: T"));
    EXPECT_TRUE(remark->ResourseString.isEmpty());

    TDoorSetupError *err = list.AddNew(QStringLiteral("U"), c, nullptr, true);
    EXPECT_EQ(err->ObjId1, c->UID());
    // An absent object is stored as id -1, and that lets the pair of null and c be found below,
    // again in either order.
    EXPECT_EQ(err->ObjId2, -1);
    EXPECT_TRUE(list.ExistsHardErrors());
    EXPECT_TRUE(list.FindError(nullptr, c));
    EXPECT_EQ(err->FullText(), QStringLiteral("Ошибка: U"));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_THROW(list[2], EListError);
}

TEST_F(DoorBuilders, PanelHelpersPlacePanelsWhereTheBuildersExpectThem)
{
    TTestBuilder b;
    b.SetOwner(M);
    // SetOwner does not make the model itself the owner. It puts a furniture block into the model,
    // and everything the builder creates goes into that block.
    ASSERT_NE(b.Owner(), M);
    ASSERT_TRUE(b.Owner()->InheritsFrom(TFurnBlock::StaticClass()));
    EXPECT_EQ(b.Owner()->Owner(), M);
    EXPECT_EQ(b.Designer(), &DS);

    // The two sizes mean different axes for each helper: x and y for the front panel, x and z for
    // the horizontal one, z and y for the side one. The remaining axis takes the 16 of thickness,
    // starting from 0.
    TFurnPanel *front = b.CreateFrontPanel(600, 400);
    TFurnPanel *hor = b.CreateHorizontalPanel(600, 500);
    TFurnPanel *side = b.CreateSidePanel(500, 700);
    for (TFurnPanel *p : {front, hor, side}) {
        EXPECT_EQ(p->Owner(), b.Owner());
        EXPECT_EQ(p->MaterialName(), QStringLiteral("ДСП бук 16"));
        EXPECT_EQ(p->Thickness(), 16);
        EXPECT_EQ(p->TextureOrientation(), ftoHorizontal);
        ASSERT_EQ(p->Contour().Count(), 4);
        p->Build();
    }
    ExpectBox(WorldBox(front), Box(0, 0, 0, 600, 400, 16), "front");
    ExpectBox(WorldBox(hor), Box(0, 0, 0, 600, 16, 500), "horizontal");
    ExpectBox(WorldBox(side), Box(0, 0, 0, 16, 700, 500), "side");
    // Bottom, right, top, left.
    ExpectLine(front, 0, {0, 0}, {600, 0});
    ExpectLine(front, 1, {600, 0}, {600, 400});
    ExpectLine(front, 2, {600, 400}, {0, 400});
    ExpectLine(front, 3, {0, 400}, {0, 0});
    // The horizontal panel's first and third edges exchanged.
    ExpectLine(hor, 0, {600, -500}, {0, -500});
    ExpectLine(hor, 2, {0, 0}, {600, 0});
}

TEST_F(DoorBuilders, BandsGoOntoTheirEdgesOnlyWithAMaterial)
{
    TTestBuilder b;
    b.SetOwner(M);
    TFurnPanel *p = b.CreateFrontPanel(600, 400);
    TFurnButtList bands;
    auto band = [&bands](const char *Material, double Thick) {
        TFurnButt *t = bands.Add();
        t->SetMaterial(QString::fromUtf8(Material));
        t->SetThickness(Thick);
        // The index 7 matches no edge of a rectangle, so a band that kept it would show up;
        // SetPanelButts has to replace it with the element of the band's own edge.
        t->SetElemIndex(7);
        return t;
    };
    TFurnButt *left = band("L", 1), *right = band("", 2), *top = band("T", 3), *bottom = band("B", 4);
    TDoorCustom::SetPanelButts(p, left, right, top, bottom);
    ASSERT_EQ(p->Butts().Count(), 3);
    // The entries follow the argument order left, top, bottom, while the element numbers follow
    // the contour: bottom 0, top 2, left 3. The right band, the one with thickness 2, is absent.
    const struct { const char *Material; int Elem; double Thick; } want[] = {{"L", 3, 1}, {"T", 2, 3}, {"B", 0, 4}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(p->Butts()[i]->Material(), QString::fromUtf8(want[i].Material));
        EXPECT_EQ(p->Butts()[i]->ElemIndex(), want[i].Elem);
        EXPECT_EQ(p->Butts()[i]->Thickness(), want[i].Thick);
    }
    // Null bands are skipped, and the call does not clear what the panel already has, so the count
    // stays at 3.
    TDoorCustom::SetPanelButts(p, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(p->Butts().Count(), 3);
}

TEST_F(DoorBuilders, EachBuilderBuildsIntoABlockNamedAfterItsDesign)
{
    TDrParamsCustom design;
    design.SetName(QStringLiteral("Шкаф-купе"));
    TTestBuilder named, unnamed;
    // The design is set before SetOwner, because that call already creates the block, as the count
    // of 2 right after it shows.
    named.ParamsBase = &design;
    named.SetOwner(M);
    unnamed.SetOwner(M);
    ASSERT_EQ(M->Count(), 2);
    EXPECT_EQ(M->GetObjectByIndex(0), named.Owner());
    EXPECT_EQ(named.Owner()->Name(), QStringLiteral("Шкаф-купе"));
    EXPECT_TRUE(unnamed.Owner()->Name().isEmpty());
    // The new panel lands in the block of the builder that made it and leaves the other builder's
    // block empty.
    named.CreateFrontPanel(10, 10);
    EXPECT_EQ(named.Owner()->Count(), 1);
    EXPECT_EQ(unnamed.Owner()->Count(), 0);
}

TEST_F(DoorBuilders, DoorBlocksAndProgress)
{
    TTestBuilder b;
    b.SetOwner(M);
    EXPECT_TRUE(b.CreateDoorBlock()->InheritsFrom(TFurnBlock::StaticClass()));
    // This switch changes the class of the blocks made from here on; they still go into the
    // builder's own block.
    b.MakeDraftBlock = true;
    TAnimBlock3D *draft = b.CreateDoorBlock();
    EXPECT_TRUE(draft->InheritsFrom(TDraftBlock::StaticClass()));
    EXPECT_EQ(draft->Owner(), b.Owner());

    bool cancel = false;
    b.DoProgress(cancel, QStringLiteral("x"), 10); // no receiver: nothing happens
    EXPECT_FALSE(cancel);
    double seen = -1;
    QString info;
    // The receiver's arguments come in another order than those of DoProgress. Cancel is a
    // reference, so its answer reaches the caller's variable: 100 is at least 50, and cancel turns
    // true.
    b.OnProgress = [&](double Progress, bool &Cancel, const QString &Info) {
        seen = Progress;
        info = Info;
        Cancel = Progress >= 50;
    };
    b.DoProgress(cancel, QStringLiteral("Двери созданы"), 100);
    EXPECT_EQ(seen, 100);
    EXPECT_EQ(info, QStringLiteral("Двери созданы"));
    EXPECT_TRUE(cancel);
}

TEST_F(DoorBuilders, ChecksReportPanelsBodiesAndGroovesWithoutSize)
{
    TTestBuilder b;
    b.SetOwner(M);
    TDoorSetupErrorList errors;
    // Without an error list nothing is checked.
    b.CreateFrontPanel(0.0005, 400)->SetName(QStringLiteral("Narrow"));
    EXPECT_TRUE(b.FindErrors());
    b.SetupErrorList = &errors;

    TFurnPanel *flat = b.CreateFrontPanel(600, 400);
    flat->SetName(QStringLiteral("Flat"));
    // The sizes here and in the narrow panel are tiny but not exactly zero, and the checks still
    // report them as zero.
    flat->SetThickness(0.0002);
    TFurnPanel *good = b.CreateFrontPanel(600, 400);
    good->SetName(QStringLiteral("Good"));
    // W is the groove's width and H its depth, measured against the panel's thickness of 16.
    auto groove = [good](const char *Name, double W, double H) {
        TFurnCut *c = good->Cuts().Add();
        c->SetName(QString::fromUtf8(Name));
        c->Contour().AddRectangle(0, 0, W, H);
    };
    groove("Shallow", 5, 0);      // no depth
    // Two faults in one groove give two entries, the depth first (20 against 16) and then the
    // width.
    groove("Deep", 0.0001, 20);   // deeper than the panel and without width
    groove("Fine", 5, 8);         // nothing to report
    auto *body = TObject3D::CreateOwned<TExtrusionBody>(b.Owner());
    body->SetName(QStringLiteral("Bar"));
    body->SetThickness(0);
    // The thickness and the contour's height are both 0 while its width is 10, so two messages are
    // expected for this body.
    body->Contour().AddRectangle(0, 0, 10, 0);

    // The result is true even though errors are found; a caller has to ask the list whether the
    // design is sound.
    EXPECT_TRUE(b.FindErrors());
    // The order is part of the check. Sizes of panels and bodies come first, in the order of the
    // block, and the grooves after them: the entries for \"Good\" follow those for \"Bar\",
    // although the panel was created earlier.
    const QStringList want = {
        QStringLiteral("Панель \"Narrow\" имеет нулевую длину"),
        QStringLiteral("Панель \"Flat\" имеет нулевую толщину"),
        QStringLiteral("Объект \"Bar\" имеет нулевую длину"),
        QStringLiteral("Панель \"Bar\" имеет нулевую высоту"),
        QStringLiteral("Паз \"Shallow\" в панели \"Good\" имеет нулевую глубину"),
        QStringLiteral("Глубина паза \"Deep\" больше, чем толщина панели \"Good\""),
        QStringLiteral("Паз \"Deep\" в панели \"Good\" имеет нулевую ширину"),
    };
    QStringList got;
    for (int i = 0; i < errors.Count(); ++i) {
        got << errors[i]->Text;
        EXPECT_TRUE(errors[i]->IsHardError);
        EXPECT_EQ(errors[i]->ObjId2, -1);
    }
    EXPECT_EQ(got, want);
    // A groove's error carries the id of the panel that holds it, not one of the groove itself.
    EXPECT_EQ(errors[0]->ObjId1, b.Owner()->GetObjectByIndex(0)->UID());
    EXPECT_EQ(errors[4]->ObjId1, good->UID());
}

TEST_F(DoorBuilders, HandlesArePressedOntoTheDoorBelowThem)
{
    TTestRails rails;
    rails.SetOwner(M);
    // The door: a front panel 18 thick in a block moved 100 along x.
    auto *doorBlock = TObject3D::CreateOwned<TFurnBlock>(M);
    doorBlock->SetPosition(TVector3d(100, 0, 0));
    auto *door = TObject3D::CreateOwned<TFurnPanel>(doorBlock);
    // With the block's shift the door covers x from 100 to 500, y from 0 to 700 and z from 0 to
    // 18, the face the handles must end on.
    door->MakeRectangleContour(400, 700);
    door->SetThickness(18);
    M->Build();

    // The fittings are created in the rails' own block, not in the door's; FixHandles gets only
    // the door block and takes the fittings from its builder.
    auto fitting = [&](TParamFastType Type, TFastenerDatumMode Mode, TVector3d Pos) {
        auto *f = TObject3D::CreateOwned<TFastener>(rails.Owner());
        f->SetParamType(Type);
        f->SetDatumMode(Mode);
        f->SetPosition(Pos);
        return f;
    };
    TFastener *knob = fitting(pftKnobHandle, fdmNone, {300, 350, 25});
    TFastener *bar = fitting(pftCabHandle, fdmNone, {150, 100, 30});
    // This one has no handle type and still moves, because its face datum qualifies it.
    TFastener *face = fitting(pftNone, fdmFace, {450, 600, 22});
    TFastener *screw = fitting(pftScrew, fdmNone, {300, 300, 25});      // not a handle
    TFastener *off = fitting(pftKnobHandle, fdmNone, {50, 350, 25});    // beside the door
    TFastener *far = fitting(pftKnobHandle, fdmNone, {300, 350, 150});  // the ray ends above it
    rails.FixHandles(doorBlock);
    // Only z changes, from 25, 30 and 22 to the door's face at 18; x and y stay as they were
    // placed.
    EXPECT_EQ(knob->Position(), TVector3d(300, 350, 18));
    EXPECT_EQ(bar->Position(), TVector3d(150, 100, 18));
    EXPECT_EQ(face->Position(), TVector3d(450, 600, 18));
    EXPECT_EQ(screw->Position(), TVector3d(300, 300, 25));
    EXPECT_EQ(off->Position(), TVector3d(50, 350, 25));
    EXPECT_EQ(far->Position(), TVector3d(300, 350, 150));
}

TEST_F(DoorBuilders, RailsBaseHelpers)
{
    TTestRails rails;
    rails.SetOwner(M);
    EXPECT_TRUE(rails.Make());
    ExpectBox(rails.CalcGabarits(), TRange3d{}, "no opening");

    // The thickness is taken from the box's depth, 48 - 30 = 18, and the panel is placed at the
    // box's minimum corner.
    TFurnPanel *p = rails.CreatePanelFromBox(Box(10, 20, 30, 610, 820, 48));
    p->Build();
    EXPECT_EQ(p->Thickness(), 18);
    ExpectBox(WorldBox(p), Box(10, 20, 30, 610, 820, 48), "panel from box");

    auto *f = TObject3D::CreateOwned<TFastener>(rails.Owner());
    f->SetPosition(TVector3d(5, 6, 7));
    TVector3d mn, mx;
    // Without holes the box shrinks to the fitting's position, so both corners are the same point.
    TFurnRailsCustom::HolesBox(f, mn, mx);
    EXPECT_EQ(mn, TVector3d(5, 6, 7));
    EXPECT_EQ(mx, TVector3d(5, 6, 7));
    f->Holes().NewHole()->Position = TVector3d(10, 0, 0);
    f->Holes().NewHole()->Position = TVector3d(-4, 32, 2);
    f->RotateZ(Pi / 2);
    // The quarter turn takes (x, y) to (-y, x). The hole (10, 0, 0) becomes (0, 10, 0) and (-4,
    // 32, 2) becomes (-32, -4, 2); adding (5, 6, 7) gives (5, 16, 7) and (-27, 2, 9), whose
    // extremes are checked below.
    TFurnRailsCustom::HolesBox(f, mn, mx);
    // Turned a quarter about z, then moved to (5, 6, 7).
    EXPECT_NEAR(mn.x, 5 - 32, 1e-9);
    EXPECT_NEAR(mn.y, 6 - 4, 1e-9);
    EXPECT_NEAR(mn.z, 7, 1e-9);
    EXPECT_NEAR(mx.x, 5, 1e-9);
    EXPECT_NEAR(mx.y, 6 + 10, 1e-9);
    EXPECT_NEAR(mx.z, 9, 1e-9);
}

TEST_F(DoorBuilders, NicheOpeningAndItsRecordInTheModel)
{
    TFurnDrNiche empty;
    ExpectBox(empty.GabsInside(), TRange3d{}, "no sides");

    // A cabinet of 16 mm panels around (0, 0, 0)-(600, 800, 500), the left side an edge.
    TTestBuilder b;
    b.SetOwner(M);
    TFurnPanel *top = b.CreateHorizontalPanel(600, 500);
    // A horizontal panel rises 16 from its position, so the top covers 800 to 816 and the bottom,
    // set at -16, ends at 0. The right side is 832 high, 800 and twice 16, to cover both.
    top->SetPosition(TVector3d(0, 800, 0));
    TFurnPanel *bottom = b.CreateHorizontalPanel(600, 500);
    bottom->SetPosition(TVector3d(0, -16, 0));
    TFurnPanel *right = b.CreateSidePanel(500, 832);
    right->SetPosition(TVector3d(600, -16, 0));
    M->Build();
    T3DEdge left(M);
    // The edge stands at z 500, the front of the panels, and has no depth of its own.
    left.AddVertex(TVector3d(0, 0, 500));
    left.AddVertex(TVector3d(0, 800, 500));

    TFurnDrNiche niche;
    niche.Top = top;
    niche.Bottom = bottom;
    niche.Right = right;
    niche.Left = &left;
    niche.CabinetData().LeftTop.HingeAddOffset = 3;
    niche.CabinetData().GabaritsDoors.AddNew(Box(0, 0, 0, 1, 1, 1), false, latDoorLeft);
    // The opening lies between the inner faces: from the edge at x 0 to the right panel at 600,
    // and from the bottom's upper face at 0 to the top's lower face at 800.
    ExpectBox(niche.GabsInside(), Box(0, 0, 0, 600, 800, 500), "opening");
    EXPECT_EQ(TFurnDrNiche::SidesThickness(niche.Left), 0);
    EXPECT_EQ(TFurnDrNiche::SidesThickness(niche.Top), 16);

    TFurnDrNiche copy;
    // The sides of the copy refer to the same edge and panels, while the cabinet data arrives with
    // its values and its door boxes.
    copy.Assign(niche);
    EXPECT_EQ(copy.Left.Edge(), &left);
    EXPECT_EQ(copy.Top.Panel(), top);
    EXPECT_EQ(copy.CabinetData().LeftTop.HingeAddOffset, 3);
    EXPECT_EQ(copy.CabinetData().RightBottom.OpenSetupType, stFromParams);
    ASSERT_EQ(copy.CabinetData().GabaritsDoors.Count(), 1);
    EXPECT_EQ(copy.CabinetData().GabaritsDoors[0]->AnimType, latDoorLeft);

    TModelLimits *lim = niche.CreateGabaritLimits(M);
    EXPECT_EQ(lim->Owner(), M);
    EXPECT_EQ(lim->Name(), QStringLiteral("Габариты"));
    EXPECT_EQ(lim->Position(), TVector3d(0, 0, 0));
    EXPECT_EQ(lim->LimitSize(), TVector3d(600, 800, 500));
    EXPECT_EQ(lim->DatumMode(), fdmBox);
    const TXBSNode *sec = lim->ParamSectionNode("Niche", false);
    ASSERT_NE(sec, nullptr);
    ASSERT_EQ(sec->Count(), 4);
    const char *keys[] = {"SideThicknessLeft", "SideThicknessRight", "SideThicknessTop", "SideThicknessBottom"};
    // The values follow the order of the keys. The left side is an edge and is recorded with 0,
    // and that zero decides what is rebuilt on that side.
    const double values[] = {0, 16, 16, 16};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(sec->Nodes(i)->Name(), QString::fromLatin1(keys[i]));
        EXPECT_EQ(sec->ReadFloat(keys[i]), values[i]);
    }

    // The niche rebuilt from its record: an edge on the left, panels just outside the others.
    TFurnDrNiche rebuilt;
    // Each side is rebuilt from the opening and its recorded thickness: 0 gives an edge, 16 a
    // panel. The right panel spans only the opening's height, 0 to 800, not the 832 of the
    // original.
    rebuilt.MakeTempObjects(Box(0, 0, 0, 600, 800, 500), lim);
    EXPECT_TRUE(rebuilt.TempObjects());
    ASSERT_NE(rebuilt.Left.Edge(), nullptr);
    EXPECT_EQ(rebuilt.Left.Edge()->First(), TVector3d(0, 0, 500));
    EXPECT_EQ(rebuilt.Left.Edge()->Last(), TVector3d(0, 800, 500));
    ASSERT_NE(rebuilt.Right.Panel(), nullptr);
    EXPECT_EQ(rebuilt.Right.Panel()->MaterialName(), QStringLiteral("Temp"));
    // The temporary panel has no owner, so it never becomes part of the model; the niche has to
    // remove it itself.
    EXPECT_EQ(rebuilt.Right.Panel()->Owner(), nullptr);
    ExpectBox(TFurnDrNiche::ObjGabs(rebuilt.Right), Box(600, 0, 0, 616, 800, 500), "right");
    ExpectBox(TFurnDrNiche::ObjGabs(rebuilt.Top), Box(0, 800, 0, 600, 816, 500), "top");
    ExpectBox(TFurnDrNiche::ObjGabs(rebuilt.Bottom), Box(0, -16, 0, 600, 0, 500), "bottom");
    ExpectBox(rebuilt.GabsInside(), Box(0, 0, 0, 600, 800, 500), "rebuilt opening");
    rebuilt.RemoveTempObjecst();
    EXPECT_FALSE(rebuilt.Top.Assigned());
    EXPECT_FALSE(rebuilt.Left.Assigned());

    // Thick sides on every side, left included.
    auto *lim2 = TObject3D::CreateOwned<TModelLimits>(M);
    lim2->ParamSectionNode("Niche", true)->WriteFloat("SideThicknessLeft", 19);
    rebuilt.MakeTempObjects(Box(0, 0, 0, 600, 800, 500), lim2);
    // The thickness is laid outwards from the opening, so 19 on the left runs from -19 to 0 and
    // the opening keeps its size.
    ExpectBox(TFurnDrNiche::ObjGabs(rebuilt.Left), Box(-19, 0, 0, 0, 800, 500), "left");
    EXPECT_NE(rebuilt.Top.Edge(), nullptr); // no value: an edge

    // A stored thickness that is no size (a damaged file) reads as none.
    for (const double bad : {std::nan(""), HUGE_VAL, -1e308}) {
        SCOPED_TRACE(bad);
        auto *lim3 = TObject3D::CreateOwned<TModelLimits>(M);
        lim3->ParamSectionNode("Niche", true)->WriteFloat("SideThicknessBottom", bad);
        rebuilt.MakeTempObjects(Box(0, 0, 0, 600, 800, 500), lim3);
        EXPECT_NE(rebuilt.Bottom.Edge(), nullptr);
        EXPECT_EQ(rebuilt.Bottom.Panel(), nullptr);
    }
}

TEST_F(DoorBuilders, ClonedEdgesLiveInWorldCoordinatesUntilDestroyed)
{
    auto *block = TObject3D::CreateOwned<TFurnBlock>(M);
    block->SetPosition(TVector3d(0, 0, 100));
    T3DEdge edge(block);
    edge.AddVertex(TVector3d(0, 0, 0));
    edge.AddVertex(TVector3d(0, 500, 0));
    auto *panel = TObject3D::CreateOwned<TFurnPanel>(M);

    TFurnDrNiche niche;
    niche.Left = &edge;
    niche.Right = panel;
    // The clone has no owner to place it, so its vertices must already include the block's shift:
    // (0, 500, 0) in the block becomes (0, 500, 100).
    niche.CloneEdges();
    EXPECT_TRUE(niche.ClonedEdges());
    ASSERT_NE(niche.Left.Edge(), nullptr);
    EXPECT_NE(niche.Left.Edge(), &edge);
    EXPECT_EQ(niche.Left.Edge()->Owner(), nullptr);
    EXPECT_EQ(niche.Left.Edge()->Last(), TVector3d(0, 500, 100));
    // Destroying the clones leaves the side empty and does not bring back the original edge, so it
    // has to be assigned again before further use. Panels are not cloned and stay in place.
    niche.DestroyClonedEdges();
    EXPECT_FALSE(niche.Left.Assigned());
    EXPECT_EQ(niche.Right.Panel(), panel);
}
