// Blocks and their opening animation: roles and default axes, the timer
// steps on a clock the test drives, the placements of an opened door, the
// stored forms of the versions, and the walks over owners and subtrees.
#include "FurnTestUtil.h"

#include "furniture/FurnBlocks.h"
#include "geometry/GeomConsts.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Streaming3D.h"
#include "platform/NativeXml.h"

#include <cmath>
#include <limits>
#include <numbers>

using namespace furntest;

namespace {

// Exercises furniture blocks that open like doors and drawers, with time under the tests' control.
// Blocks are built into the shared model with one panel each, so expected axes can be worked out
// by hand from a known box. Setting a target with AnimateTo only starts a run; moving the clock
// and stepping the model's timer carries it out, while SetAnimPos places a block at once. The
// storage tests write a block to a document of a chosen version and read it back into a fresh one.
struct BlockTest : FurnTest
{
    uint32_t Now = 5000;
    // The lambda reads Now at each call, so changing the field is enough to move the designer's
    // time.
    BlockTest() { DS.SetTickSource([this] { return Now; }); }

    // A block holding one 600 x 400 x 16 panel: its box is (0, 0, 0)-(600, 400, 16).
    template <class B = TFurnBlock>
    B *NewBlock(TLumetAnimType Role, T3DObjectList *Owner = nullptr)
    {
        auto *b = TObject3D::CreateOwned<B>(Owner ? Owner : M);
        auto *p = TObject3D::CreateOwned<TFurnPanel>(b);
        p->MakeRectangleContour(600, 400);
        p->SetThickness(16);
        p->Build();
        // The role comes last because the default axes are measured on the box, which needs the
        // built panel.
        b->SetLumetType(Role);
        return b;
    }
    // Advances the clock and runs one step of the model's timer.
    void Tick(uint32_t Ms)
    {
        // The clock has to move before the step, since the step's length comes from the time that
        // has passed.
        Now += Ms;
        M->AnimatedModel();
    }
};

// Saves one object on construction and keeps the document alive beside the node that points into
// it. The version is set before saving because it decides the stored form. The object is taken as
// const, yet saving an opened block closes it.
struct TStoredObj
{
    TStoredObj(const TObject3D *O, int Version)
    {
        Doc.SetVersion(Version);
        Node = Doc.NodeNew("Obj");
        O->SaveToXBS(Node);
    }
    TXBSDoc Doc;
    TXBSNode *Node;
};

bool Near(const TVector3d &A, const TVector3d &B, double Tol = 1e-6)
{
    return (A - B).Length() < Tol;
}

double DegBetween(const TVector3d &A, const TVector3d &B)
{
    // Rounding can take the product of two unit vectors slightly past 1, where acos gives NaN,
    // hence the clamp. The result is unsigned, 0 to 180, so it doesn't tell which way something
    // turned.
    return std::acos(std::clamp(A.NormalizeVec() * B.NormalizeVec(), -1.0, 1.0)) * 180 / std::numbers::pi;
}

} // namespace

TEST_F(BlockTest, RolesGiveTheirDefaultAxesOnTheBox)
{
    struct Case
    {
        TLumetAnimType Role;
        TFurnAnimationType Type;
        TVector3d Start, End;
    };
    // The left and right hinge lines run in opposite directions along y. The sliding doors travel
    // 450, three quarters of the width 600, and the drawer 12, three quarters of the depth 16.
    const Case cases[] = {
        {latDoorLeft, fatRotation, {0, 400, 0}, {0, 0, 0}},
        {latDoorRight, fatRotation, {600, 0, 0}, {600, 400, 0}},
        {latDoorFlap, fatRotation, {0, 0, 0}, {600, 0, 0}},
        {latDoorLift, fatRotation, {600, 400, 0}, {0, 400, 0}},
        {latSDoorLeft, fatTranslation, {0, 200, 8}, {450, 200, 8}},
        {latSDoorRight, fatTranslation, {600, 200, 8}, {150, 200, 8}},
        {latBox, fatTranslation, {300, 200, 16}, {300, 200, 28}},
        // Roles without a movement keep the axes of a new animation.
        {latFacade, fatNone, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.Role));
        TFurnBlock *b = NewBlock(c.Role);
        // An animation object is expected even for latFacade, which has no movement; HasAnimation
        // is what tells the two situations apart.
        ASSERT_NE(b->Animation(), nullptr);
        EXPECT_EQ(b->AnimationType(), c.Type);
        EXPECT_EQ(b->HasAnimation(), c.Type != fatNone);
        EXPECT_TRUE(Near(b->Animation()->AxisStart(), c.Start));
        EXPECT_TRUE(Near(b->Animation()->AxisEnd(), c.End));
        EXPECT_EQ(b->Animation()->Duration(), 1.0);
    }
}

TEST_F(BlockTest, RoleNoneAndAnimationTypeNoneDropTheAnimation)
{
    TFurnBlock *b = NewBlock(latDoorLeft);
    b->SetLumetType(latNone);
    EXPECT_FALSE(b->HasAnimation());
    // The angle can still be asked for once the role is gone, and reads as 0.
    EXPECT_EQ(b->DoorAngle(), 0.0);
    // A type without a role takes the left door's or the drawer's axes.
    b->SetAnimationType(fatTranslation);
    EXPECT_EQ(b->LumetType(), latNone);
    // The drawer's axis starts on the top of the box at z 16 and ends 12 further, at 28, although
    // the role stays latNone.
    EXPECT_TRUE(Near(b->Animation()->AxisEnd(), {300, 200, 28}));
    b->SetAnimationType(fatNone);
    EXPECT_FALSE(b->HasAnimation());
    EXPECT_EQ(b->AnimationType(), fatNone);
}

TEST_F(BlockTest, ReflectingExchangesLeftAndRightOnly)
{
    // Both directions of each left and right pair are listed, so a one-way mapping would fail.
    const std::pair<TLumetAnimType, TLumetAnimType> cases[] = {{latDoorLeft, latDoorRight},
                                                               {latDoorRight, latDoorLeft},
                                                               {latSDoorLeft, latSDoorRight},
                                                               {latSDoorRight, latSDoorLeft},
                                                               {latBox, latBox},
                                                               {latDoorFlap, latDoorFlap}};
    for (const auto &[from, to] : cases) {
        TFurnBlock *b = NewBlock(from);
        b->ReflectLumetType();
        EXPECT_EQ(b->LumetType(), to);
    }
}

TEST_F(BlockTest, TimerStepsFollowTheDesignersClock)
{
    TFurnBlock *b = NewBlock(latBox);
    b->AnimateTo(0.5);
    EXPECT_TRUE(b->Animated());
    Tick(250);
    // The position advances by the elapsed seconds divided by the duration: 0.25 s / 1 s = 0.25.
    // The run stays active until the target 0.5 is reached.
    EXPECT_NEAR(b->Animation()->AnimPos(), 0.25, 1e-12);
    EXPECT_TRUE(b->Animated());
    Tick(250);
    EXPECT_NEAR(b->Animation()->AnimPos(), 0.5, 1e-12);
    EXPECT_FALSE(b->Animated());
    // Half of the 12 mm pull.
    EXPECT_TRUE(Near(b->Position(), {0, 0, 6}));

    // Back with a slower duration; a step never overshoots the target.
    b->Animation()->SetDuration(2);
    b->AnimateTo(0);
    Tick(500);
    // With a duration of 2 the same 500 ms cover only 0.25, so the block goes from 0.5 back to
    // 0.25.
    EXPECT_NEAR(b->Animation()->AnimPos(), 0.25, 1e-12);
    Tick(5000);
    // 5000 ms would be worth 2.5 of travel with 0.25 left. The exact comparison requires the
    // position to land on the target itself.
    EXPECT_EQ(b->Animation()->AnimPos(), 0.0);
    EXPECT_FALSE(b->Animated());
    EXPECT_TRUE(b->IsDefaultTransform() || Near(b->Position(), ZeroVector));
}

TEST_F(BlockTest, NewAnimationHasDurationOneAndDurationsStayAboveATenth)
{
    // A direct use without reset or load: the first step must give a number.
    TAnimBlock3D *b = TObject3D::CreateOwned<TFurnAsm>(M);
    TFurnAnimation *a = b->Animation();
    EXPECT_EQ(a->Duration(), 1.0);
    // This block has no panel and no role, so the type and the axis are given by hand; the start
    // stays at the origin.
    a->SetAnimType(fatTranslation);
    a->SetAxisEnd({0, 0, 100});
    b->AnimateTo(1);
    Tick(100);
    EXPECT_NEAR(a->AnimPos(), 0.1, 1e-12);
    // A duration of 0 would divide by zero in the step and spoil the placement with an infinity or
    // NaN.
    EXPECT_TRUE(std::isfinite(b->Position().z));

    // Each pair is the value given and the value kept. NaN needs its own row because it compares
    // false with everything, so a plain "less than 0.1" test would let it through.
    const double durations[][2] = {{0.05, 0.1}, {0, 0.1}, {-3, 0.1}, {std::numeric_limits<double>::quiet_NaN(), 0.1},
                                   {2.5, 2.5}};
    for (const auto &d : durations) {
        a->SetDuration(d[0]);
        EXPECT_EQ(a->Duration(), d[1]);
    }
}

TEST_F(BlockTest, OpenedDoorIsShiftedAwayFromItsHingeAndTurned)
{
    TFurnBlock *b = NewBlock(latDoorLeft);
    TFurnAnimation *a = b->Animation();
    // Both reference values are taken while the door is still closed, since opening changes what
    // ObjectToGlobal returns.
    const TVector3d hinge = b->ObjectToGlobal(a->AxisStart());
    const TVector3d axisDir = (a->AxisEnd() - a->AxisStart()).NormalizeVec();
    // From the hinge line to the box centre (300, 200, 8), across the line.
    const TVector3d away = TVector3d(300, 0, 8).NormalizeVec();
    struct Case
    {
        double Pos, Shift, Angle;
    };
    // The angle grows evenly, 75 * 0.5 = 37.5, but the shift follows the power 0.65 and runs
    // ahead: at half way it is about 11.47 of 18, not 9.
    for (const Case c : {Case{1, 18, 75}, Case{0.5, 18 * std::pow(0.5, 0.65), 37.5}}) {
        SCOPED_TRACE(c.Pos);
        a->SetAnimPos(c.Pos);
        // The hinge point lies on the turning axis, so it moves by the shift alone.
        EXPECT_TRUE(Near(b->ObjectToGlobal(a->AxisStart()), hinge + away * c.Shift, 1e-9));
        // A turn leaves its own axis unchanged, so this together with the angle below shows that
        // the door turns about the hinge line.
        EXPECT_TRUE(Near(b->NObjectToGlobal(axisDir), axisDir, 1e-9));
        EXPECT_NEAR(DegBetween(b->NObjectToGlobal({1, 0, 0}), {1, 0, 0}), c.Angle, 1e-9);
    }
    EXPECT_NEAR(18 * std::pow(0.5, 0.65), 11.5, 0.05);
    // A new angle applies to the standing position at once.
    b->SetDoorAngle(90);
    // The position is still 0.5 from the last case, so 90 degrees give 45 without another
    // SetAnimPos.
    EXPECT_NEAR(DegBetween(b->NObjectToGlobal({1, 0, 0}), {1, 0, 0}), 45, 1e-9);
    a->SetAnimPos(0);
    EXPECT_TRUE(Near(b->Position(), ZeroVector, 1e-12));
    // The tolerance is wider here because acos is steep near 1: a rounding error of 1e-16 in the
    // cosine already becomes almost 1e-6 degrees.
    EXPECT_NEAR(DegBetween(b->NObjectToGlobal({1, 0, 0}), {1, 0, 0}), 0, 1e-6);
}

TEST_F(BlockTest, MovingOrSavingAnOpenedBlockClosesItFirst)
{
    TFurnBlock *b = NewBlock(latDoorRight);
    b->SetPosition({10, 20, 30});
    b->AnimateTo(1);
    Tick(400);
    // Stops the test if the door isn't partly open, as the closing checks below would then prove
    // nothing.
    ASSERT_NEAR(b->Animation()->AnimPos(), 0.4, 1e-12);

    // The constructor does the saving, so this declaration is the step that closes the block.
    TStoredObj s(b, 13);
    EXPECT_EQ(b->Animation()->AnimPos(), 0.0);
    EXPECT_TRUE(Near(b->Position(), {10, 20, 30}));
    EXPECT_TRUE(b->Rotation().RealPart == 1 || DegBetween(b->NObjectToGlobal({1, 0, 0}), {1, 0, 0}) < 1e-6);
    // The stored placement is the closed one.
    auto copy = TObject3D::Create<TFurnBlock>(&DS);
    copy->LoadFromXBS(s.Node);
    EXPECT_TRUE(Near(copy->Position(), {10, 20, 30}));

    b->Animation()->SetAnimPos(0.7);
    // Closing restores the block's own placement at (10, 20, 30), not the origin and not the
    // shifted place of the opened door.
    b->Transforming();
    EXPECT_EQ(b->Animation()->AnimPos(), 0.0);
    EXPECT_TRUE(Near(b->Position(), {10, 20, 30}));
}

TEST_F(BlockTest, StoredAnimationFollowsTheDocumentVersion)
{
    TFurnBlock *b = NewBlock(latDoorLeft);
    // The same block goes into both forms. Version 13 keeps the role 2 in "LumetType" and the
    // movement 1 in "AnimType"; version 11 puts the role 2 into "AnimType" and has the movement
    // derived from it on reading.
    TStoredObj v13(b, 13), v11(b, 11);
    EXPECT_EQ(v13.Node->ReadInteger("LumetType"), 2);
    EXPECT_EQ(v13.Node->FindNode("Anim")->ReadInteger("AnimType"), 1);
    EXPECT_EQ(v11.Node->FindNode("Anim")->ReadInteger("AnimType"), 2);
    // Defaults are left out; the axes and the joint length are always there.
    EXPECT_EQ(Dump(v13.Node->FindNode("Anim")), "AnimType = 1\nAxisStart\n  x = 0\n  y = 400\n  z = 0\n"
                                                 "AxisEnd\n  x = 0\n  y = 0\n  z = 0\n");
    // The joint length is kept on the object's node, not under "Anim".
    EXPECT_NE(v13.Node->FindNode("JointLength"), nullptr);

    // Both read back to the same block.
    for (TStoredObj *s : {&v13, &v11}) {
        auto r = TObject3D::Create<TFurnBlock>(&DS);
        r->LoadFromXBS(s->Node);
        EXPECT_EQ(r->LumetType(), latDoorLeft);
        EXPECT_EQ(r->AnimationType(), fatRotation);
        EXPECT_TRUE(Near(r->Animation()->AxisStart(), {0, 400, 0}));
    }
}

TEST_F(BlockTest, OlderDocumentsReadTheRoleFromTheAnimationNode)
{
    TXBSDoc doc;
    doc.SetVersion(11);
    TXBSNode *n = doc.NodeNew("Obj");
    TXBSNode *anim = n->NodeNew("Anim");
    // In this version the number is a role, so 4 reads as the flap door and its rotation follows
    // from that.
    anim->WriteInteger("AnimType", 4);
    anim->WriteFloat("Duration", 0);
    // A version 11 file ignores a "LumetType" key.
    n->WriteInteger("LumetType", 8);
    auto b = TObject3D::Create<TFurnBlock>(&DS);
    b->LoadFromXBS(n);
    EXPECT_EQ(b->LumetType(), latDoorFlap);
    EXPECT_EQ(b->AnimationType(), fatRotation);
    // A damaged duration still moves.
    EXPECT_EQ(b->Animation()->Duration(), 0.1);

    // Without "Anim" an older block has no role; damaged values read as none.
    anim->Delete();
    // Loading into the same block also checks that the flap role from the first load doesn't
    // survive.
    b->LoadFromXBS(n);
    EXPECT_EQ(b->LumetType(), latNone);
    EXPECT_FALSE(b->HasAnimation());
    TXBSDoc cur;
    cur.SetVersion(13);
    TXBSNode *c = cur.NodeNew("Obj");
    // Roles run from 0 to 11, so 99 lies above the range, while the -4 below tests a number under
    // it.
    c->WriteInteger("LumetType", 99);
    c->WriteInteger("DatumMode", -4);
    b->LoadFromXBS(c);
    EXPECT_EQ(b->LumetType(), latNone);
    EXPECT_EQ(b->DatumMode(), fdmNone);
}

TEST_F(BlockTest, BlockClassesStoreTheirKeysAndClassesThroughTheModelDocument)
{
    auto *pb = NewBlock<TParamBlock3D>(latBox);
    pb->SetFurnType(QStringLiteral("Ящик"));
    pb->SetDatumMode(fdmJoint);
    pb->SetJointData(QStringLiteral("joint"));
    pb->SetJointLength(120.5);
    pb->SetSymmetrize(true);
    // Set to true here but expected false after loading: this flag isn't carried through the
    // document.
    pb->SetFragment(true);
    pb->SetModelMaker(QStringLiteral("Boxes"));
    pb->SetBlockKind(pbkBoxes);
    pb->Animation()->SetDoorShift(5);
    // These two follow the panel that NewBlock made, so after loading they are expected at indices
    // 1 and 2 of three children.
    TObject3D::CreateOwned<TAsmKit>(pb);
    TObject3D::CreateOwned<TDraftBlock>(pb);

    TXBS3D doc(&DS);
    TXBSNode *list = doc.NodeNew("Objects");
    // Saving through the document also writes the class number as "Type", which lets LoadFreeObj
    // create the right class without being told.
    doc.SaveObj(pb, list->NodeNew("Obj"));
    const TXBSNode *stored = list->Nodes(0);
    EXPECT_EQ(stored->ReadInteger("Type"), 7004);
    EXPECT_EQ(stored->ReadString("ModelMaker"), QStringLiteral("Boxes"));
    EXPECT_EQ(stored->ReadInteger("Kind"), 1);
    EXPECT_EQ(stored->FindNode("Anim")->ReadFloat("Shift"), 5.0);

    TObject3DPtr loaded = doc.LoadFreeObj(stored);
    auto *q = dynamic_cast<TParamBlock3D *>(loaded.get());
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->FurnType(), QStringLiteral("Ящик"));
    EXPECT_EQ(q->DatumMode(), fdmJoint);
    EXPECT_TRUE(q->IsFastener());
    EXPECT_EQ(q->JointData(), QStringLiteral("joint"));
    EXPECT_EQ(q->JointLength(), 120.5);
    EXPECT_TRUE(q->Symmetrize());
    EXPECT_FALSE(q->Fragment());
    EXPECT_EQ(q->BlockKind(), pbkBoxes);
    EXPECT_EQ(q->LumetType(), latBox);
    EXPECT_EQ(q->DoorShift(), 5.0);
    ASSERT_EQ(q->Count(), 3);
    EXPECT_EQ((*q)[1]->ClassType(), TAsmKit::StaticClass());
    EXPECT_EQ((*q)[2]->ClassType(), TDraftBlock::StaticClass());

    auto &reg = T3DRegisteredClasses::Instance();
    // Writing uses one number and one name per class, while reading accepts several. A block is
    // written as 1005 and "Block", yet 4003 or "LumetAsm" also leads to TFurnBlock.
    EXPECT_EQ(reg.GetStreamID(TFurnBlock::StaticClass()), 1005);
    EXPECT_EQ(reg.GetXmlName(TFurnBlock::StaticClass()), QByteArray("Block"));
    for (int id : {1005, 4003, 20000, 20001, 20003})
        EXPECT_EQ(reg.Get3DClass(id), TFurnBlock::StaticClass());
    EXPECT_EQ(reg.Get3DClass(QByteArrayView("LumetAsm")), TFurnBlock::StaticClass());
    EXPECT_EQ(reg.GetStreamID(TFurnAsm::StaticClass()), 4001);
    EXPECT_EQ(reg.GetStreamID(TAsmKit::StaticClass()), 4004);
    EXPECT_EQ(reg.GetStreamID(TDraftBlock::StaticClass()), 4005);
    EXPECT_EQ(reg.GetXmlName(TParamBlock3D::StaticClass()), QByteArray("ParamBlock"));
}

TEST_F(BlockTest, ParamBlockXmlAddsTheMakerOnly)
{
    auto *pb = NewBlock<TParamBlock3D>(latDoorLeft);
    pb->SetModelMaker(QStringLiteral("Doors"));
    pb->SetFurnType(QStringLiteral("Дверь"));
    TNativeXml xml;
    TXmlNode n = xml.Root().NodeNew("Obj");
    pb->SaveToXml(n);
    EXPECT_EQ(n.ReadString("ModelMaker"), QStringLiteral("Doors"));
    // The type text was set above, so its absence shows that XML leaves it out, unlike the XBS
    // form.
    EXPECT_FALSE(n.FindNode("FurnType"));
    auto r = TObject3D::Create<TParamBlock3D>(&DS);
    r->LoadFromXml(n);
    EXPECT_EQ(r->ModelMaker(), QStringLiteral("Doors"));
}

TEST_F(BlockTest, OwnerSearchesStartAboveTheObject)
{
    // The cabinet has no role, so a search for an animation passes over it and finds nothing above
    // the door.
    TFurnBlock *cabinet = NewBlock(latNone);
    cabinet->SetFurnType(QStringLiteral("Шкаф"));
    TFurnBlock *door = NewBlock(latDoorLeft, cabinet);
    TObject3D *panel = (*door)[0];
    EXPECT_EQ(TAnimBlock3D::FindAnimation(panel), door);
    // The door is animated itself, but the search begins at its owner.
    EXPECT_EQ(TAnimBlock3D::FindAnimation(door), nullptr);
    EXPECT_EQ(TAnimBlock3D::FindLumetBlock(panel), door);
    EXPECT_EQ(TAnimBlock3D::FindOwnerByFurnType(panel, QStringLiteral("Шкаф")), cabinet);
    EXPECT_EQ(TAnimBlock3D::FindOwnerByFurnType(cabinet, QStringLiteral("Шкаф")), nullptr);
}

TEST_F(BlockTest, TogglingACabinetFollowsItsFirstAnimatedBlock)
{
    TFurnBlock *cabinet = NewBlock(latNone);
    TFurnBlock *left = NewBlock(latDoorLeft, cabinet);
    TFurnBlock *drawer = NewBlock(latBox, cabinet);
    TFurnBlock *right = NewBlock(latDoorRight, cabinet);
    // The blocks start at 1, 0.2 and 0. The first one is open, so all three must close; if each
    // toggled for itself, the right door would open instead.
    left->Animation()->SetAnimPos(1);
    drawer->Animation()->SetAnimPos(0.2);
    TAnimBlock3D::ToogleAnimationRecursive(cabinet);
    // Two seconds are more than the duration of 1, so each block reaches its target in one step.
    Tick(2000);
    for (TFurnBlock *b : {left, drawer, right})
        EXPECT_EQ(b->Animation()->AnimPos(), 0.0);
    TAnimBlock3D::ToogleAnimationRecursive(cabinet);
    Tick(2000);
    for (TFurnBlock *b : {left, drawer, right})
        EXPECT_EQ(b->Animation()->AnimPos(), 1.0);

    drawer->Animation()->SetDuration(5);
    // Resetting acts at once, with no timer step, and also puts the drawer's duration of 5 back to
    // 1.
    TAnimBlock3D::ResetAnimationRecursive(cabinet);
    for (TFurnBlock *b : {left, drawer, right}) {
        EXPECT_EQ(b->Animation()->AnimPos(), 0.0);
        EXPECT_EQ(b->Animation()->Duration(), 1.0);
        EXPECT_TRUE(Near(b->Position(), ZeroVector));
    }
}

TEST_F(BlockTest, DistanceInvertAndTransformWorkOnTheAxis)
{
    TFurnBlock *b = NewBlock(latBox);
    TFurnAnimation *a = b->Animation();
    EXPECT_NEAR(a->Distance(), 12, 1e-12);
    a->SetDistance(100);
    // The start and the direction are kept and only the end moves: 16 + 100 = 116.
    EXPECT_TRUE(Near(a->AxisEnd(), {300, 200, 116}));
    a->Invert();
    EXPECT_TRUE(Near(a->AxisStart(), {300, 200, 116}));
    a->Transform(MakeTransformMatrix({1, 2, 3}, IdentityQuaternion));
    // After the inversion the end is the old start (300, 200, 16), and the shift by (1, 2, 3)
    // gives (301, 202, 19).
    EXPECT_TRUE(Near(a->AxisEnd(), {301, 202, 19}));
    // A zero axis pulls along z.
    a->SetAxisEnd(a->AxisStart());
    // With both ends equal there is no direction to scale, so a fixed one has to step in.
    a->SetDistance(5);
    EXPECT_TRUE(Near(a->AxisEnd() - a->AxisStart(), {0, 0, 5}));
}

TEST_F(BlockTest, EarlierGenerationHingesLieOnTheOutermostEdgePoints)
{
    TFurnBlock *b = NewBlock(latDoorLeft);
    b->SetPosition({100, 0, 0});
    // An edge reaching out left and right of the box, in the panel's frame.
    (*b)[0]->Edges()->AddLine({-50, 10, 4}, {700, 10, 6});
    b->ApplyVorta7DefaultAnimation();
    // The block's own position counts: the edge's left end at -50 plus 100 gives x 50, and its z 4
    // is taken over, while y still spans the box.
    EXPECT_TRUE(Near(b->Animation()->AxisStart(), {50, 400, 4}));
    EXPECT_TRUE(Near(b->Animation()->AxisEnd(), {50, 0, 4}));
    b->SetLumetType(latDoorRight);
    b->ApplyVorta7DefaultAnimation();
    // The right end gives 700 + 100 = 800 with that point's z 6, and the line starts at y 0 as for
    // a usual right door.
    EXPECT_TRUE(Near(b->Animation()->AxisStart(), {800, 0, 6}));
}

TEST(FurnAnimationTexts, RolesAndTypesHaveTheirTexts)
{
    QStringList roles, types;
    TFurnAnimation::FillLumetTypeItems(roles);
    TFurnAnimation::FillAnimationTypeItems(types);
    EXPECT_EQ(roles.size(), 12);
    // The order matters, as an item's index stands for the type's number: none 0, rotation 1,
    // translation 2.
    EXPECT_EQ(types, QStringList({"Нет", "Поворот", "Сдвиг"}));
    EXPECT_EQ(TFurnAnimation::GetLumetTypeText(latSDoorRight), QStringLiteral("Дверь купе правая"));
    // With 12 roles numbered from 0, 12 is the first number out of range; it gives an empty text,
    // as does -1 for the types.
    EXPECT_EQ(TFurnAnimation::GetLumetTypeText(12), QString());
    EXPECT_EQ(TFurnAnimation::GetAnimationTypeText(-1), QString());
    EXPECT_EQ(TFurnAnimation::LumetToAnimType(latBox), fatTranslation);
    EXPECT_EQ(TFurnAnimation::LumetToAnimType(latDoorLift), fatRotation);
    EXPECT_EQ(TFurnAnimation::LumetToAnimType(latFurnHandle), fatNone);
}
