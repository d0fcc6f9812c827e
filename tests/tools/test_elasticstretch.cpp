// The elastic stretch: which objects a box takes, the simple adapters, the
// contour adapters on one fixture model and the block, limits and joint
// adapters; previews drawn into a recording renderer.
#include "ElasticTestSupport.h"

#include "furniture/Fasteners.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/ContourExtrusion.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Plane3D.h"

#include <cmath>

namespace {

// Gives a test one panel of 600 x 400 x 16 with its corner at the origin, seen from above until
// Front or Look turns the camera. Tests that need a bare model free the panel first and must not
// touch P afterwards.
struct ElasticStretch : ElasticFixture
{
    TFurnPanel *P = nullptr;
    // The panel is made in the constructor, so the base fixture has to have the model M ready by
    // the time its own constructor ends.
    ElasticStretch() { P = Panel(M, 600, 400); }

    // The bounds are in the contour's own coordinates, so they show a stretch but not a move of
    // the whole panel; moves are checked through Position.
    static void ContourBox(const TFurnPanel *Panel, T2DPoint &Min, T2DPoint &Max) { Panel->Contour().Gabarits(Min, Max); }
    // The box over the panel's right end in the top view.
    static constexpr TVector3d RightA{500, -50, 0}, RightB{700, 450, 0};
};

// Takes objects named "probe" before every other class.
class TProbeElasticObject : public TElasticObject
{
public:
    using TElasticObject::TElasticObject;
    // Claims by name and ignores the box. Once the class is registered, objects with other names
    // are still left to the built-in adapters.
    bool IsAffected(TObject3D *Obj, TElasticRect &) override { return Obj->Name() == QStringLiteral("probe"); }
    void Draw(TRenderer *) override {}
    void Move(const TVector3d &) override {}
    void Apply(TUndo3D *, IActionNotificationWindow *) override {}
};

} // namespace

TEST_F(ElasticStretch, TheFixtureCameraLooksWhereItIsTurned)
{
    ExpectNear(Cam.ViewDirection(), TVector3d(0, 0, -1));
    ExpectNear(Cam.UpDirection(), TVector3d(0, 1, 0));
    Front();
    // In the front view the screen shows X to the right and Z upwards, so boxes given after Front
    // select by X and Z, and their Y of -100 or -1000 has no influence.
    ExpectNear(Cam.ViewDirection(), TVector3d(0, 1, 0));
    ExpectNear(Cam.UpDirection(), TVector3d(0, 0, 1));
    ExpectNear(Cam.RightDirection(), TVector3d(1, 0, 0));
}

// --- what a box takes ----------------------------------------------------------------------

TEST_F(ElasticStretch, ABoxSelectsTheSameWhicheverCornerComesFirst)
{
    // The line starts at X 550 and ends beyond the box, so the box cuts both it and the panel. The
    // lists are compared as vectors, so the order of the objects has to agree too, not just the
    // set.
    auto *line = TObject3D::CreateOwned<TLine3D>(M);
    line->SetPos1(TVector3d(550, 500, 0));
    line->SetPos2(TVector3d(800, 500, 0));
    const auto forward = Taken(TVector3d(500, -50, 0), TVector3d(700, 550, 0));
    const auto backward = Taken(TVector3d(700, -50, 0), TVector3d(500, 550, 0));
    EXPECT_EQ(forward.size(), 2u);
    EXPECT_EQ(forward, backward);
    EXPECT_EQ(Taken(TVector3d(500, 550, 0), TVector3d(700, -50, 0)), forward);
}

TEST_F(ElasticStretch, APointOnTheBorderOrJustOutsideIsInside)
{
    const TVector3d p(100, 100, 0);
    const T2DPoint s = Cam.ToScreen(p);
    struct
    {
        // How far the border is moved past the point: a positive value leaves the point outside by
        // that much, a negative one inside. The cases 0.0009 and 0.0011 enclose the tolerance, so
        // a point 0.0009 outside still counts as inside.
        double Offset;
        bool Inside;
    } cases[] = {{0, true}, {0.0009, true}, {-0.0009, true}, {0.0011, false}, {-0.5, true}};
    for (const auto &c : cases) {
        TElasticRect r(&Cam, TVector3d(0, 0, 0), TVector3d(200, 200, 0));
        // The left side of the box moved onto the point, then by Offset.
        r.ScreenMin.x = s.x + c.Offset;
        EXPECT_EQ(r.PosInRect(p), c.Inside) << c.Offset;
        TElasticRect t(&Cam, TVector3d(0, 0, 0), TVector3d(200, 200, 0));
        t.ScreenMax.y = s.y - c.Offset;
        EXPECT_EQ(t.PosInRect(p), c.Inside) << c.Offset;
    }
}

TEST_F(ElasticStretch, HiddenObjectsOnlyWhenAskedAndNeverOnALockedLayer)
{
    P->SetVisible(false);
    EXPECT_TRUE(Taken(RightA, RightB).empty());
    EXPECT_EQ(Taken(RightA, RightB, true), std::vector<TObject3D *>{P});

    auto *layer = TObject3D::CreateOwned<TLayer3D>(M);
    TFurnPanel *inLayer = Panel(layer, 600, 400, TVector3d(0, 1000, 0));
    const TVector3d a(500, 950, 0), b(700, 1450, 0);
    EXPECT_EQ(Taken(a, b), std::vector<TObject3D *>{inLayer});
    // A layer that cannot be selected shuts out its contents even when hidden objects are asked
    // for, so the flag in the next call must not override it.
    layer->SetSelectable(false);
    EXPECT_TRUE(Taken(a, b, true).empty());
}

TEST_F(ElasticStretch, SelectedOnlyEntersAnUnselectedElasticBlock)
{
    P->Free();
    TFurnBlock *block = ElasticBlock(M, 600, 400, {300});
    auto *inner = static_cast<TFurnPanel *>(block->GetObjectByIndex(0));
    inner->SetSelected(true);
    // The block is not selected but its panel is, so the filter has to look inside the block and
    // take the panel by itself.
    EXPECT_EQ(Taken(RightA, RightB, false, true), std::vector<TObject3D *>{inner});
    inner->SetSelected(false);
    block->SetSelected(true);
    TElasticTransformer t(false);
    // Now the selection is the other way round: the block passes the filter and is taken through
    // its own adapter, and the unselected panel does not appear beside it.
    ASSERT_TRUE(t.Prepare(M, &Cam, RightA, RightB, true));
    ASSERT_EQ(t.Objs().Count(), 1);
    EXPECT_EQ(t.Objs()[0]->Obj(), block);
    EXPECT_NE(dynamic_cast<TElasticBlockElasticObject *>(t.Objs()[0]), nullptr);
    // Without the filter the block is taken whole and not entered.
    EXPECT_EQ(Taken(RightA, RightB), std::vector<TObject3D *>{block});
}

TEST_F(ElasticStretch, AFastenerBlockInTheBoxHasItsAdapterAndItsChildrenExamined)
{
    auto *block = TObject3D::CreateOwned<TFurnBlock>(M);
    block->SetDatumMode(fdmFace);
    block->SetPosition(TVector3d(1000, 0, 0));
    auto *line = TObject3D::CreateOwned<TLine3D>(block);
    line->SetPos2(TVector3d(100, 0, 0));
    block->Build();
    TElasticTransformer t(false);
    ASSERT_TRUE(t.Prepare(M, &Cam, TVector3d(990, -10, 0), TVector3d(1010, 10, 0), false));
    // The box surrounds the block's origin at X 1000, which is also the first end of the line. The
    // block comes first in the list and its child second, unlike an elastic block, which is taken
    // whole.
    ASSERT_EQ(t.Objs().Count(), 2);
    EXPECT_NE(dynamic_cast<TFastenerBlockElasticObject *>(t.Objs()[0]), nullptr);
    EXPECT_EQ(t.Objs()[1]->Obj(), line);
    EXPECT_TRUE(t.Objs().ContainsObj(block));
    EXPECT_FALSE(t.Objs().ContainsObj(P));
}

TEST_F(ElasticStretch, ABoxThatCatchesNothingLeavesAnEmptyStep)
{
    TElasticTransformer t(false);
    EXPECT_FALSE(t.Prepare(M, &Cam, TVector3d(2000, 2000, 0), TVector3d(2100, 2100, 0), false));
    // Move and Apply are called although Prepare returned false. They have to do nothing then, and
    // above all leave no operation open in the history.
    t.Move(TVector3d(10, 0, 0));
    t.Apply(&Undo, nullptr);
    EXPECT_EQ(Undo.OpCount(), 0);
    EXPECT_FALSE(Undo.IsOperationInProgress());
}

TEST_F(ElasticStretch, ARegisteredClassIsTriedBeforeTheBuiltInOnes)
{
    P->SetName(QStringLiteral("probe"));
    TElasticTransformer::RegistryEditor(&MakeElasticObject<TProbeElasticObject>);
    TElasticTransformer t(false);
    // Wholly inside: the mover would take it first among the built-in classes.
    ASSERT_TRUE(t.Prepare(M, &Cam, TVector3d(-10, -10, 0), TVector3d(610, 410, 0), false));
    ASSERT_EQ(t.Objs().Count(), 1);
    EXPECT_NE(dynamic_cast<TProbeElasticObject *>(t.Objs()[0]), nullptr);
}

// --- simple adapters -------------------------------------------------------------------------

TEST_F(ElasticStretch, ALineMovesWithBothEndsAndStretchesAtOne)
{
    P->Free();
    auto *line = TObject3D::CreateOwned<TLine3D>(M);
    line->SetPos1(TVector3d(0, 0, 0));
    line->SetPos2(TVector3d(100, 0, 0));
    line->SetColor(0x0000FF);
    line->Build();
    // The box holds the end at X 100 alone, so the drag of (30, 5) changes Pos2 and leaves Pos1
    // where it was.
    ASSERT_TRUE(Stretch(TVector3d(90, -10, 0), TVector3d(110, 10, 0), TVector3d(30, 5, 0)));
    ExpectNear(line->Pos1(), TVector3d(0, 0, 0));
    ExpectNear(line->Pos2(), TVector3d(130, 5, 0));
    EXPECT_EQ(Undo.OpCount(), 1);
    EXPECT_EQ(Undo.Last()->Name(), QStringLiteral("Резиновая нить"));

    // Both ends are in the box now, so the line moves as a whole. The ends are read through
    // ObjectToGlobal because such a move may sit in the object's position and not in Pos1 and
    // Pos2.
    ASSERT_TRUE(Stretch(TVector3d(-10, -10, 0), TVector3d(140, 10, 0), TVector3d(0, 20, 0)));
    ExpectNear(line->ObjectToGlobal(line->Pos1()), TVector3d(0, 20, 0));
    ExpectNear(line->ObjectToGlobal(line->Pos2()), TVector3d(130, 25, 0));

    // The preview: the stretched segment in the line's colour; the model stays.
    TElasticTransformer t(false);
    ASSERT_TRUE(t.Prepare(M, &Cam, TVector3d(-10, 10, 0), TVector3d(10, 30, 0), false));
    t.Move(TVector3d(-10, 0, 0));
    R.Lines.clear();
    t.DrawPreview(&R);
    ASSERT_EQ(R.Lines.size(), 1u);
    ExpectNear(R.Lines[0].A, TVector3d(-10, 20, 0));
    ExpectNear(R.Lines[0].B, TVector3d(130, 25, 0));
    EXPECT_EQ(R.Lines[0].Color, line->DrawColor());
    // Apply was not called, so the end still lies at (0, 20): the drag lives in the adapter until
    // then.
    ExpectNear(line->ObjectToGlobal(line->Pos1()), TVector3d(0, 20, 0));
}

TEST_F(ElasticStretch, ADimensionDraggedOntoItsOtherEndKeepsItsPlace)
{
    P->Free();
    auto *size = TObject3D::CreateOwned<TSize3D>(M);
    size->SetSize(100);
    size->Build();
    // The box holds the far end at X 100. A drag of -100 would leave a length of 0 and one of
    // -99.9995 a length of 0.0005; both are refused and the size stays 100, though Stretch still
    // returns true because the dimension was taken.
    const TVector3d a(90, -10, 0), b(110, 10, 0);
    ASSERT_TRUE(Stretch(a, b, TVector3d(-100, 0, 0)));
    EXPECT_DOUBLE_EQ(size->Size(), 100);
    ExpectNear(size->Position(), ZeroVector);
    ASSERT_TRUE(Stretch(a, b, TVector3d(-99.9995, 0, 0)));
    EXPECT_DOUBLE_EQ(size->Size(), 100);
    ASSERT_TRUE(Stretch(a, b, TVector3d(50, 0, 0)));
    EXPECT_NEAR(size->Size(), 150, 1e-9);
    ExpectNear(size->ObjectToGlobal(TVector3d(size->Size(), 0, 0)), TVector3d(150, 0, 0));
}

TEST_F(ElasticStretch, AFastenerBlockMovesItsOriginButNotItsHoles)
{
    P->Free();
    auto *block = TObject3D::CreateOwned<TFurnBlock>(M);
    block->SetDatumMode(fdmFace);
    auto *hole = TObject3D::CreateOwned<TFastenerHole>(block);
    hole->SetPosition(TVector3d(50, 0, 0));
    hole->Build();
    block->Build();
    // The block's origin moves by 10 while the hole has to stay at X 50 in the model, so its
    // position inside the block has to drop from 50 to 40 to make up for the move.
    ASSERT_TRUE(Stretch(TVector3d(-10, -10, 0), TVector3d(10, 10, 0), TVector3d(10, 0, 0)));
    ExpectNear(block->Position(), TVector3d(10, 0, 0));
    ExpectNear(hole->ObjectToGlobal(ZeroVector), TVector3d(50, 0, 0));
}

TEST_F(ElasticStretch, AnObjectTouchingTheBoxIsNotMovedWhole)
{
    // The mover wants the object strictly inside. A box drawn exactly on the outline is refused,
    // although a point on the border counts as inside elsewhere; one unit more on the sides is
    // enough.
    EXPECT_EQ(Adapter<TMovingElasticObject>(P, TVector3d(0, 0, 0), TVector3d(600, 400, 0)), nullptr);
    EXPECT_NE(Adapter<TMovingElasticObject>(P, TVector3d(-1, -1, 0), TVector3d(601, 401, 0)), nullptr);
}

TEST_F(ElasticStretch, AnOpeningAxisEndAloneMovesAlone)
{
    P->Free();
    auto *block = TObject3D::CreateOwned<TAnimBlock3D>(M);
    TFurnPanel *door = Panel(block, 600, 400);
    block->Animation()->SetAnimType(fatRotation);
    block->Animation()->SetAxisStart(TVector3d(-50, -50, 0));
    block->Animation()->SetAxisEnd(TVector3d(-50, 450, 0));
    block->Build();
    // The box covers the upper end of the axis and none of the door, so neither the block's
    // position nor the door's contour may change with it.
    ASSERT_TRUE(Stretch(TVector3d(-60, 440, 0), TVector3d(-40, 460, 0), TVector3d(0, 10, 0)));
    ExpectNear(block->Animation()->AxisEnd(), TVector3d(-50, 460, 0));
    ExpectNear(block->Animation()->AxisStart(), TVector3d(-50, -50, 0));
    ExpectNear(block->Position(), ZeroVector);
    T2DPoint mn, mx;
    ContourBox(door, mn, mx);
    EXPECT_DOUBLE_EQ(mx.y, 400);
}

TEST_F(ElasticStretch, AZeroDragRecordsNothing)
{
    // The panel is taken, so Stretch returns true, but a drag of zero must not put an empty step
    // into the history.
    ASSERT_TRUE(Stretch(TVector3d(-10, -10, 0), TVector3d(610, 410, 0), ZeroVector));
    EXPECT_EQ(Undo.OpCount(), 0);
    ASSERT_TRUE(Stretch(TVector3d(-10, -10, 0), TVector3d(610, 410, 0), TVector3d(5, 0, 0)));
    EXPECT_EQ(Undo.OpCount(), 1);
    ExpectNear(P->Position(), TVector3d(5, 0, 0));
    Undo.Undo();
    ExpectNear(P->Position(), ZeroVector);
}

// --- contour adapters ----------------------------------------------------------------------------

TEST_F(ElasticStretch, TopViewMovesOnlyThePointsInTheBoxAlongTheLargerComponent)
{
    // Of the drag (50, 10) the larger component wins and Y is dropped. The two right corners go
    // from 600 to 650; the left ones are outside the box and stay at 0.
    ASSERT_TRUE(Stretch(RightA, RightB, TVector3d(50, 10, 0)));
    T2DPoint mn, mx;
    ContourBox(P, mn, mx);
    EXPECT_DOUBLE_EQ(mn.x, 0);
    EXPECT_DOUBLE_EQ(mx.x, 650);
    EXPECT_DOUBLE_EQ(mn.y, 0);
    EXPECT_DOUBLE_EQ(mx.y, 400);
    EXPECT_DOUBLE_EQ(P->Thickness(), 16);
    Undo.Undo();
    ContourBox(P, mn, mx);
    EXPECT_DOUBLE_EQ(mx.x, 600);
}

TEST_F(ElasticStretch, SideViewOverTheWholeThicknessMovesAlongZAndStretchesAcross)
{
    Front();
    // The box spans Z -10 to 30 and so holds both faces of the panel, but just its right end. A
    // drag along Z then moves the whole panel; a drag along X moves the right edge alone. The
    // second box is raised by 20 to follow the panel.
    const TVector3d a(500, -100, -10), b(700, -100, 30);
    ASSERT_TRUE(Stretch(a, b, TVector3d(0, 0, 20)));
    ExpectNear(P->Position(), TVector3d(0, 0, 20));
    T2DPoint mn, mx;
    ContourBox(P, mn, mx);
    EXPECT_DOUBLE_EQ(mx.x, 600);
    ASSERT_TRUE(Stretch(a + TVector3d(0, 0, 20), b + TVector3d(0, 0, 20), TVector3d(50, 0, 0)));
    ContourBox(P, mn, mx);
    EXPECT_DOUBLE_EQ(mx.x, 650);
    EXPECT_DOUBLE_EQ(mx.y, 400);
}

TEST_F(ElasticStretch, AHeldTopFaceGrowsAnExtrusionAndAHeldBottomFaceMovesIt)
{
    P->Free();
    Front();
    auto *body = TObject3D::CreateOwned<TExtrusionBody>(M);
    body->Contour().AddRectangle(T2DPoint{0, 0}, T2DPoint{100, 100});
    body->SetThickness(50);
    body->SetPosition(TVector3d(1000, 0, 0));
    body->Build();
    // The body covers Z 0 to 50 and the box holds the top face alone, so the thickness takes the
    // drag, 50 + 10, and the position stays.
    ASSERT_TRUE(Stretch(TVector3d(950, -100, 40), TVector3d(1150, -100, 60), TVector3d(0, 0, 10)));
    EXPECT_DOUBLE_EQ(body->Thickness(), 60);
    ExpectNear(body->Position(), TVector3d(1000, 0, 0));
    // With the bottom face held, the position takes the drag and the thickness gives it up, 60 -
    // 10, so the top face stays at 60.
    ASSERT_TRUE(Stretch(TVector3d(950, -100, -10), TVector3d(1150, -100, 10), TVector3d(0, 0, 10)));
    EXPECT_DOUBLE_EQ(body->Thickness(), 50);
    ExpectNear(body->Position(), TVector3d(1000, 0, 10));
    ExpectNear(WorldMax(body), TVector3d(1100, 100, 60), 1e-6);
}

TEST_F(ElasticStretch, APanelNeverChangesItsThickness)
{
    Front();
    // The box holds the face at Z 16 and not the one at 0, the same grip that made the extrusion
    // thicker. The panel is taken but keeps its thickness, position and contour.
    ASSERT_TRUE(Stretch(TVector3d(500, -100, 10), TVector3d(700, -100, 30), TVector3d(0, 0, 20)));
    EXPECT_DOUBLE_EQ(P->Thickness(), 16);
    ExpectNear(P->Position(), ZeroVector);
    T2DPoint mn, mx;
    ContourBox(P, mn, mx);
    EXPECT_DOUBLE_EQ(mx.x, 600);
}

TEST_F(ElasticStretch, AWholeContourInTheBoxMovesTheObject)
{
    // On the panel's outline: too close for the whole-object mover.
    auto e = Adapter<TPanelElasticObject>(P, TVector3d(0, 0, 0), TVector3d(600, 400, 0));
    ASSERT_NE(e, nullptr);
    auto *c = static_cast<TContourElasticObject *>(e.get());
    EXPECT_TRUE(c->MoveOnly());
    c->Move(TVector3d(30, 20, 0));
    // A pure move builds no new contour; the drag is kept in PanelMove until Apply adds it to the
    // position.
    EXPECT_EQ(c->NewContour().Count(), 0);
    ExpectNear(c->PanelMove(), TVector3d(30, 20, 0));
    R.Lines.clear();
    c->Draw(&R);
    // The outline at both faces, moved.
    ASSERT_EQ(R.Lines.size(), 8u);
    // Counts line ends on the lower face: four sides with two ends give 8, which leaves the other
    // four lines for the upper face.
    int low = 0;
    for (const auto &l : R.Lines)
        for (const TVector3d &v : {l.A, l.B}) {
            EXPECT_TRUE(std::abs(v.x - 30) < 1e-9 || std::abs(v.x - 630) < 1e-9) << v.x;
            EXPECT_TRUE(std::abs(v.y - 20) < 1e-9 || std::abs(v.y - 420) < 1e-9) << v.y;
            EXPECT_TRUE(v.z == 0 || v.z == 16) << v.z;
            low += v.z == 0;
        }
    EXPECT_EQ(low, 8);
    c->Apply(&Undo, nullptr);
    ExpectNear(P->Position(), TVector3d(30, 20, 0));
}

TEST_F(ElasticStretch, AnObliqueViewLeavesAContourObjectAlone)
{
    const TVector3d view = VectorNormalized(TVector3d(1, 2, -3));
    Look(view, TVector3d(1, -1, 2));
    // These two checks guard the setup: both screen directions must leave the contour plane, or
    // the refusal below would prove nothing. The huge box rules out position as the reason for it.
    ASSERT_GT(std::abs(Cam.UpDirection().z), 0.01);
    ASSERT_GT(std::abs(Cam.RightDirection().z), 0.01);
    EXPECT_EQ(Adapter<TPanelElasticObject>(P, TVector3d(-1000, -1000, -1000), TVector3d(1000, 1000, 1000)),
              nullptr);
    // The right direction lying in the contour plane: the object is taken.
    Look(view, TVector3d(0, 0, 1));
    // With Z as the up hint the right direction is perpendicular to Z and so lies in the contour
    // plane; one such direction is enough for the object to be taken.
    ASSERT_LT(std::abs(Cam.RightDirection().z), 0.001);
    EXPECT_NE(Adapter<TPanelElasticObject>(P, TVector3d(-1000, -1000, -1000), TVector3d(1000, 1000, 1000)),
              nullptr);
}

TEST_F(ElasticStretch, AStretchedContourThatNoLongerClosesIsRefusedAndReported)
{
    TRecordingNotifyWindow notify;
    // Dragged onto the left side: the long sides cannot shrink to nothing,
    // the right side moves; the outline no longer closes.
    ASSERT_TRUE(Stretch(RightA, RightB, TVector3d(-600, 0, 0), &notify));
    T2DPoint mn, mx;
    ContourBox(P, mn, mx);
    // The refusal leaves the old contour whole, with its four elements and its width of 600, and
    // the reason goes to the notification window.
    EXPECT_DOUBLE_EQ(mx.x, 600);
    EXPECT_EQ(P->Contour().Count(), 4);
    EXPECT_FALSE(notify.Entries.empty());
}

TEST_F(ElasticStretch, ARoundFastenerHoleIsNotTaken)
{
    auto *hole = TObject3D::CreateOwned<TFastenerHole>(M);
    hole->SetPosition(TVector3d(1000, 0, 0));
    hole->Build();
    EXPECT_EQ(Adapter<TFastenerHoleObject>(hole, TVector3d(990, -20, 0), TVector3d(1001, 20, 0)), nullptr);
    T2DElemList square;
    square.AddRectangle(T2DPoint{-5, -5}, T2DPoint{5, 5});
    // The same box now takes the hole: the square reaches from X 995 to 1005, so its left corners
    // lie inside the box, which ends at 1001, and its right ones outside.
    hole->Hole().SetContour(&square);
    EXPECT_NE(Adapter<TFastenerHoleObject>(hole, TVector3d(990, -20, 0), TVector3d(1001, 20, 0)), nullptr);
}

// --- blocks, limits and joints ------------------------------------------------------------------

TEST_F(ElasticStretch, AHeldHighFaceGrowsAnElasticBlockAndTheLowFaceMovesIt)
{
    P->Free();
    TFurnBlock *block = ElasticBlock(M, 600, 400, {300});
    auto *inner = static_cast<TFurnPanel *>(block->GetObjectByIndex(0));
    // The plane at 300 is the only one on X and takes the whole growth of 100, so it ends at 400
    // and the panel it cuts becomes 700 long.
    ASSERT_TRUE(Stretch(RightA, RightB, TVector3d(100, 0, 0)));
    ExpectNear(TElasticBlockTransformer::CalcBlockArea(block), TVector3d(700, 400, 16));
    T2DPoint mn, mx;
    ContourBox(inner, mn, mx);
    EXPECT_NEAR(mx.x, 700, 1e-9);
    // The plane followed its share and was stored.
    TElasticBlockTransformer t;
    ASSERT_TRUE(t.LoadFrom(block));
    EXPECT_NEAR(t.Planes(0)->Position, 400, 1e-9);
    // The block was recorded with its contents.
    Undo.Undo();
    ContourBox(static_cast<TFurnPanel *>(block->GetObjectByIndex(0)), mn, mx);
    EXPECT_NEAR(mx.x, 600, 1e-9);
    // The panel is fetched from the block again because the undo restored the block with its
    // contents, and the earlier pointer may no longer be the object in it.
    inner = static_cast<TFurnPanel *>(block->GetObjectByIndex(0));

    // The low face is held this time: the origin moves to 100 and the width drops to 500, so the
    // high face stays at 100 + 500 = 600.
    ASSERT_TRUE(Stretch(TVector3d(-100, -50, 0), TVector3d(100, 450, 0), TVector3d(100, 0, 0)));
    ExpectNear(block->Position(), TVector3d(100, 0, 0));
    ExpectNear(TElasticBlockTransformer::CalcBlockArea(block), TVector3d(500, 400, 16));
    EXPECT_NEAR(WorldMax(inner).x, 600, 1e-6);
}

TEST_F(ElasticStretch, AFaceAlongAnAxisWithoutPlanesMovesTheBlock)
{
    P->Free();
    TFurnBlock *block = ElasticBlock(M, 600, 400, {300});
    // The box holds the high Y face, so the stretch axis is 1, but the planes are on X. With
    // nothing to stretch, the drag becomes a shift of the block.
    auto e = Adapter<TElasticBlockElasticObject>(block, TVector3d(-50, 350, 0), TVector3d(650, 450, 0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(static_cast<TElasticBlockElasticObject *>(e.get())->StretchAxis(), 1);
    EXPECT_TRUE(static_cast<TElasticBlockElasticObject *>(e.get())->Shift());
    ASSERT_TRUE(Stretch(TVector3d(-50, 350, 0), TVector3d(650, 450, 0), TVector3d(0, 50, 0)));
    ExpectNear(block->Position(), TVector3d(0, 50, 0));
    ExpectNear(TElasticBlockTransformer::CalcBlockArea(block), TVector3d(600, 400, 16));
}

TEST_F(ElasticStretch, AnObliqueDragTiltsTheBlockAboutItsAnchorCorner)
{
    P->Free();
    TFurnBlock *block = ElasticBlock(M, 600, 400, {300});
    // The preview: the twelve edges of the tilted, stretched box.
    TElasticTransformer t(false);
    ASSERT_TRUE(t.Prepare(M, &Cam, RightA, RightB, false));
    t.Move(TVector3d(0, 100, 0));
    R.Lines.clear();
    t.DrawPreview(&R);
    EXPECT_EQ(R.Lines.size(), 12u);
    t.Apply(&Undo, nullptr);
    // The held face is dragged across the X axis while the corner at the origin stays. The block
    // turns so that its X edge ends at (600, 100), and its width becomes the length of that edge,
    // about 608.28.
    const double len = std::sqrt(600.0 * 600 + 100 * 100);
    EXPECT_NEAR(TElasticBlockTransformer::CalcBlockArea(block).x, len, 1e-6);
    ExpectNear(block->ObjectToGlobal(ZeroVector), ZeroVector, 1e-6);
    ExpectNear(block->ObjectToGlobal(TVector3d(len, 0, 0)), TVector3d(600, 100, 0), 1e-6);

    // A drag along the axis does not turn it.
    TFurnBlock *straight = ElasticBlock(M, 600, 400, {300});
    straight->SetPosition(TVector3d(0, 2000, 0));
    ASSERT_TRUE(Stretch(TVector3d(500, 1950, 0), TVector3d(700, 2450, 0), TVector3d(50, 0, 0)));
    // The real part of a rotation quaternion is the cosine of half the angle, so a value near 1
    // means no turn. The position at Y 2000 keeps this block clear of the tilted one.
    EXPECT_TRUE(straight->IsDefaultTransform() || straight->Rotation().RealPart > 1 - 1e-12);
}

TEST_F(ElasticStretch, LimitsBetweenParallelFacesKeepTheirDistanceInside)
{
    P->Free();
    Front();
    auto *block = TObject3D::CreateOwned<TFurnBlock>(M);
    auto *limits = TObject3D::CreateOwned<TModelLimits>(block);
    limits->SetDatumMode(fdmParallelFaces);
    limits->SetThickness1(16);
    limits->SetThickness2(18);
    limits->SetLimitSize(TVector3d(500, 300, 400));
    limits->Build();
    block->Build();
    const TVector3d mn = limits->GMin(), mx = limits->GMax();
    // The drag of 50 goes into the outer depth and into the distance between the faces alike,
    // which stays smaller by the two thicknesses, 16 + 18 = 34. A depth of 400 gives 450 and 416.
    const double depth = mx.z - mn.z;
    ASSERT_TRUE(Stretch(TVector3d(mn.x - 10, -1000, mx.z - 5), TVector3d(mx.x + 10, -1000, mx.z + 5),
                        TVector3d(0, 0, 50)));
    EXPECT_NEAR(limits->LimitSize().z, depth + 50, 1e-9);
    EXPECT_NEAR(limits->LDistance(), depth + 50 - 34, 1e-9);
}

TEST_F(ElasticStretch, AJointMovesWithBothEndsAndStaysWhenItsAxisLeavesTheScreenPlane)
{
    P->Free();
    auto *joint = TObject3D::CreateOwned<TFurnBlock>(M);
    joint->SetJointData(QStringLiteral("joint"));
    joint->SetJointLength(500);
    Front();
    // The joint runs along Z for 500, so this box in the front view covers both of its ends.
    // Adapter just examines the joint; the drag is made by Stretch below.
    auto e = Adapter<TJointElasticObject>(joint, TVector3d(-10, -100, -10), TVector3d(10, -100, 510));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(static_cast<TJointElasticObject *>(e.get())->Resize());
    ASSERT_TRUE(Stretch(TVector3d(-10, -100, -10), TVector3d(10, -100, 510), TVector3d(20, 0, 0)));
    ExpectNear(joint->Position(), TVector3d(20, 0, 0));

    // Seen obliquely the axis is neither up nor across: one end alone stays.
    Look(VectorNormalized(TVector3d(1, 0, -1)), TVector3d(0, 1, 0));
    const TVector3d start = joint->ObjectToGlobal(ZeroVector);
    const TVector3d r = Cam.RightDirection() * 5, u = Cam.UpDirection() * 5;
    // The count is kept because the refused drag must add no step. The adapter does take the
    // joint, but with Resize false its position and its length of 500 have to survive the drag.
    const int ops = Undo.OpCount();
    auto one = Adapter<TJointElasticObject>(joint, start - r - u, start + r + u);
    ASSERT_NE(one, nullptr);
    EXPECT_FALSE(static_cast<TJointElasticObject *>(one.get())->Resize());
    ASSERT_TRUE(Stretch(start - r - u, start + r + u, TVector3d(0, 30, 0)));
    ExpectNear(joint->Position(), TVector3d(20, 0, 0));
    EXPECT_DOUBLE_EQ(joint->JointLength(), 500);
    EXPECT_EQ(Undo.OpCount(), ops);
}
