// Elastic blocks: the "Elastic" section and its round trip, the working area,
// size limits and steps, owners, planes carried through transformations and
// removed data; the resize at weighted planes, the planes guessed from free
// gaps, the dimension-driven resize, and the library save's rewrite.
#include "ElasticTestSupport.h"

#include "furniture/FurnClasses.h"
#include "geometry/Geometry3DStorage.h"
#include "furniture/ParamFastenerKinds.h"
#include "kernel3d/Plane3D.h"
#include "tools/ParametricScheme.h"

#include <cmath>
#include <functional>

namespace {

// Builds blocks whose elastic data comes straight from a filled transformer, so a test states its
// planes, limits and steps in one callback and then works on the section stored in the block.
struct ElasticBlocks : ElasticFixture
{
    // A block of a panel W x H with the given section written in.
    TFurnBlock *Block(double W, double H, const std::function<void(TElasticBlockTransformer &)> &Fill)
    {
        auto *b = TObject3D::CreateOwned<TFurnBlock>(M);
        Panel(b, W, H);
        b->Build();
        TElasticBlockTransformer t;
        Fill(t);
        t.SaveTo(b);
        return b;
    }
    // A small part of a block at X..X+50 along the block's X axis.
    TFurnPanel *Part(T3DObjectList *Owner, double X) { return Panel(Owner, 50, 50, TVector3d(X, 0, 0)); }
    static QByteArray Bytes(const TXBSNode *Node)
    {
        TXBSDoc doc;
        doc.AssignChildren(Node);
        return doc.RawByteStr();
    }
};

} // namespace

// --- the section --------------------------------------------------------------------------------

TEST_F(ElasticBlocks, ASectionSavedAndLoadedKeepsEverything)
{
    // Values differ between the planes and between the axes, and some axes stay at zero or empty,
    // so a load that mixed up axes or fields would show in the comparisons below.
    TElasticBlockTransformer a;
    a.AddPlane(0, 120.5);
    a.AddPlane(2, 7)->Weight = 3;
    TElasticPlane *p = a.AddPlane();
    p->Axis = 1;
    p->Position = -4;
    p->Weight = 0.25;
    // Zero in a limit leaves the axis unlimited on that side: X and Z get a minimum here, and Y
    // alone gets a maximum.
    a.SetAreaMin(TVector3d(100, 0, 50));
    a.SetAreaMax(TVector3d(0, 900, 0));
    a.SetAreaStep(TVector3d(32, 0, 0));
    a.AreaSteps(0) = {32, 64};
    a.AreaSteps(2) = {1.5};
    a.SetAxisInverted(1, true);
    a.SetAxisInverted(2, true);
    auto scheme = std::make_unique<TParametricScheme>();
    scheme->SetName(QStringLiteral("Полки"));
    scheme->SetPrimStep(40);
    a.SetScheme(std::move(scheme));
    TXBSDoc doc;
    TXBSNode *section = doc.NodeNew("Elastic");
    // Anything else stored there goes.
    section->WriteInteger("Other", 1);
    a.SaveTo(section);
    EXPECT_EQ(section->FindNode("Other"), nullptr);

    TElasticBlockTransformer b;
    ASSERT_TRUE(b.LoadFrom(section));
    ASSERT_EQ(b.PlaneCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.Planes(i)->Axis, a.Planes(i)->Axis);
        EXPECT_DOUBLE_EQ(b.Planes(i)->Position, a.Planes(i)->Position);
        EXPECT_DOUBLE_EQ(b.Planes(i)->Weight, a.Planes(i)->Weight);
    }
    ExpectNear(b.AreaMin(), a.AreaMin(), 0);
    ExpectNear(b.AreaMax(), a.AreaMax(), 0);
    ExpectNear(b.AreaStep(), a.AreaStep(), 0);
    EXPECT_EQ(b.AreaSteps(0), (std::vector<double>{32, 64}));
    EXPECT_TRUE(b.AreaSteps(1).empty());
    EXPECT_EQ(b.AreaSteps(2), std::vector<double>{1.5});
    EXPECT_FALSE(b.AxisInverted(0));
    EXPECT_TRUE(b.AxisInverted(1));
    EXPECT_TRUE(b.AxisInverted(2));
    ASSERT_NE(b.Scheme(), nullptr);
    EXPECT_EQ(b.Scheme()->Name(), QStringLiteral("Полки"));
    EXPECT_DOUBLE_EQ(b.Scheme()->PrimStep(), 40);
    TXBSDoc again;
    // Saving the loaded copy and comparing whole nodes also covers what the field checks above do
    // not read; Compare gives 0 for equal nodes.
    b.SaveTo(again.NodeNew("Elastic"));
    EXPECT_EQ(TXBSNode::Compare(again.FindNode("Elastic"), section), 0);

    // A plane without "Weight" takes no share; an empty section is no data.
    section->FindNode("Planes")->GetNode(0)->DeleteNode("Weight");
    ASSERT_TRUE(b.LoadFrom(section));
    EXPECT_DOUBLE_EQ(b.Planes(0)->Weight, 0);
    EXPECT_FALSE(b.LoadFrom(doc.NodeNew("Empty")));
    // The cast picks the node overload. LoadFrom also accepts a block, so a bare nullptr would be
    // ambiguous. A null node counts as no data, like the empty one.
    EXPECT_FALSE(b.LoadFrom(static_cast<const TXBSNode *>(nullptr)));
}

TEST_F(ElasticBlocks, TheWorkingAreaSurvivesASave)
{
    TFurnBlock *b = Block(600, 400, [](TElasticBlockTransformer &t) {
        t.AddPlane(0, 300);
        t.SetAreaMin(TVector3d(400, 0, 0));
    });
    // The stored limits refer to a working area 100 narrower than the box.
    WriteVectorXBS(b->ParamSectionNode("Elastic", false), "Area", TVector3d(500, 400, 16));
    TVector3d min1, max1, min2, max2;
    TElasticBlockTransformer::CalcSizeConstraints(b, min1, max1);
    // The stored minimum of 400 applies to the area 500 wide. The box is 600 wide, so the block
    // itself may not go below 400 + (600 - 500) = 500.
    EXPECT_DOUBLE_EQ(min1.x, 500);
    TElasticBlockTransformer t;
    ASSERT_TRUE(t.LoadFrom(b));
    // A save that replaced the area by the box and left the limits as they are would lose the
    // difference of 100, and the second calculation would give 400 instead of 500.
    t.SaveTo(b);
    TElasticBlockTransformer::CalcSizeConstraints(b, min2, max2);
    ExpectNear(min2, min1, 0);
    ExpectNear(max2, max1, 0);
}

// --- sizes -------------------------------------------------------------------------------------

TEST_F(ElasticBlocks, SizesSnapToTheStepFromTheCurrentSize)
{
    TFurnBlock *b = Block(600, 400, [](TElasticBlockTransformer &t) {
        t.AddPlane(0, 300);
        t.AddPlane(1, 200);
        t.SetAreaStep(TVector3d(50, 0, 0));
        t.SetAreaMax(TVector3d(0, 900, 0));
    });
    // X moves in steps of 50 from the present 600, and a size between two steps goes to the lower
    // one: 678 gives 650 and 599 gives 550. A difference of 0.0005 counts as no change, and 5000
    // is 88 whole steps away, so it passes as asked.
    struct
    {
        TVector3d Asked, Given;
    } cases[] = {
        {{678, 400, 16}, {650, 400, 16}},
        {{599, 400, 16}, {550, 400, 16}},
        {{600.0005, 400, 16}, {600, 400, 16}},
        // Only Y is capped; Z has no plane and keeps its size.
        {{5000, 2000, 40}, {5000, 900, 16}},
        // A negative size keeps its sign.
        {{-678, 400, 16}, {-650, 400, 16}},
        {{-678, -2000, -16}, {-650, 900, -16}},
    };
    for (const auto &c : cases) {
        const TVector3d r = TElasticBlockTransformer::GetCorrectSize(b, c.Asked);
        ExpectNear(r, c.Given, 1e-9);
    }
    EXPECT_TRUE(TElasticBlockTransformer::CheckSizeConstraints(b, TVector3d(650, 400, 16)));
    EXPECT_FALSE(TElasticBlockTransformer::CheckSizeConstraints(b, TVector3d(660, 400, 16)));
    // Z is not elastic: a size refused there does not count.
    EXPECT_TRUE(TElasticBlockTransformer::CheckSizeConstraints(b, TVector3d(650, 400, 99)));
    // A block without data takes what it is asked.
    TFurnPanel *plain = Panel(M, 10, 10);
    ExpectNear(TElasticBlockTransformer::GetCorrectSize(plain, TVector3d(1, 2, 3)), TVector3d(1, 2, 3), 0);
}

TEST_F(ElasticBlocks, LimitsOfParallelFacesGiveTheDepthOfTheWorkingArea)
{
    auto *b = TObject3D::CreateOwned<TFurnBlock>(M);
    // The panel lies at Z -100, below the limits, so the block's own box reaches lower than the
    // working area. Were the corner taken from that box, its Z would be -100 and not 0.
    Panel(b, 600, 400, TVector3d(0, 0, -100));
    auto *limits = TObject3D::CreateOwned<TModelLimits>(b);
    limits->SetDatumMode(fdmParallelFaces);
    // The distance between the faces is 350 while the limit size along Z is 382; the depth
    // expected below shows that the distance is what counts.
    limits->SetLDistance(350);
    limits->SetLimitSize(TVector3d(600, 400, 382));
    limits->Build();
    b->Build();
    const TVector3d area = TElasticBlockTransformer::CalcBlockArea(b);
    EXPECT_DOUBLE_EQ(area.z, 350);
    EXPECT_DOUBLE_EQ(area.x, b->GSize().x);
    EXPECT_DOUBLE_EQ(TElasticBlockTransformer::CalcBlockCorner(b).z, 0);
    const TRange3d box = TElasticBlockTransformer::CalcBlockBox(b);
    EXPECT_DOUBLE_EQ(box.Min.z, 0);
    EXPECT_DOUBLE_EQ(box.Max.z, 350);
}

TEST_F(ElasticBlocks, CommonElasticOwners)
{
    TFurnBlock *outer = Block(600, 400, [](TElasticBlockTransformer &t) { t.AddPlane(0, 300); });
    auto *plain = TObject3D::CreateOwned<TFurnBlock>(outer);
    TFurnPanel *a = Panel(plain, 10, 10);
    TFurnPanel *b = Panel(plain, 10, 10);
    TFurnBlock *left = Block(100, 100, [](TElasticBlockTransformer &t) { t.AddPlane(0, 50); });
    TFurnBlock *right = Block(100, 100, [](TElasticBlockTransformer &t) { t.AddPlane(0, 50); });
    left->SetOwner(outer);
    right->SetOwner(outer);
    TFurnPanel *l = Panel(left, 10, 10);
    TFurnPanel *r = Panel(right, 10, 10);
    EXPECT_EQ(TElasticBlockTransformer::FindElasticOwner(a), outer);
    EXPECT_EQ(TElasticBlockTransformer::FindCommonElasticOwner(a, b), outer);
    // Index 0 is the panel that Block put in first, so both parts sit directly in left, and the
    // nearest common block wins over outer.
    EXPECT_EQ(TElasticBlockTransformer::FindCommonElasticOwner(l, static_cast<TFurnPanel *>(left->GetObjectByIndex(0))),
              left);
    // The two parts have different elastic blocks right above them, so the search has to go one
    // level higher to find a block that holds both.
    EXPECT_EQ(TElasticBlockTransformer::FindCommonElasticOwner(l, r), outer);
    TFurnPanel *loose = Panel(M, 10, 10);
    EXPECT_EQ(TElasticBlockTransformer::FindCommonElasticOwner(loose, a), nullptr);
    EXPECT_TRUE(TElasticBlockTransformer::IsElasticBlock(outer));
    EXPECT_FALSE(TElasticBlockTransformer::IsElasticBlock(plain));
    // Planes alone do not make a block parametric; the remount test further down gets true from a
    // block whose section has a scheme.
    EXPECT_FALSE(TElasticBlockTransformer::IsParamtericBlock(outer));
    EXPECT_TRUE(TElasticBlockTransformer::IsElasticAlongAxis(outer, 0));
    EXPECT_FALSE(TElasticBlockTransformer::IsElasticAlongAxis(outer, 1));
}

TEST_F(ElasticBlocks, PlanesFollowAQuarterTurnAndAMirror)
{
    TElasticBlockTransformer t;
    t.AddPlane(0, 100);
    t.AddPlane(1, 30);
    t.AddPlane(2, 5);
    // X onto Y, Y onto -X.
    t.TransformPlanes(MakeRotationMatrixZ(M_PI / 2));
    // A quarter turn about Z carries the plane X = 100 to Y = 100, and the plane Y = 30 to X =
    // -30. The planes keep their index while axis and position change.
    EXPECT_EQ(t.Planes(0)->Axis, 1);
    EXPECT_NEAR(t.Planes(0)->Position, 100, 1e-9);
    EXPECT_EQ(t.Planes(1)->Axis, 0);
    EXPECT_NEAR(t.Planes(1)->Position, -30, 1e-9);
    EXPECT_EQ(t.Planes(2)->Axis, 2);
    // The turn sends Y to negative X, yet no axis becomes inverted: a pure rotation leaves the
    // flags alone, unlike the mirroring that follows.
    for (int a = 0; a < 3; ++a)
        EXPECT_FALSE(t.AxisInverted(a));
    // Z mirrored: the Z plane turns round and its axis is inverted.
    t.TransformPlanes(MakeScaleMatrix(1, 1, -1));
    EXPECT_NEAR(t.Planes(2)->Position, -5, 1e-9);
    EXPECT_TRUE(t.AxisInverted(2));
    EXPECT_FALSE(t.AxisInverted(0));
    // The flag flips with a mirroring instead of just being set, so two mirrorings along Z cancel
    // out.
    t.TransformPlanes(MakeScaleMatrix(1, 1, -1));
    EXPECT_FALSE(t.AxisInverted(2));

    // Through a block's section; a block without one is left alone.
    TFurnBlock *b = Block(600, 400, [](TElasticBlockTransformer &s) { s.AddPlane(0, 300); });
    // The static form works on the stored section, so the result has to be loaded again to be
    // seen: a shift of 10 along X takes 300 to 310.
    TElasticBlockTransformer::TransformPlanes(b, MakeTranslationMatrix(10, 0, 0));
    TElasticBlockTransformer back;
    ASSERT_TRUE(back.LoadFrom(b));
    EXPECT_DOUBLE_EQ(back.Planes(0)->Position, 310);
    auto *plain = TObject3D::CreateOwned<TFurnBlock>(M);
    TElasticBlockTransformer::TransformPlanes(plain, MakeTranslationMatrix(10, 0, 0));
    EXPECT_FALSE(plain->HasParams());
}

TEST_F(ElasticBlocks, RemovingElasticDataIsOneUndoStep)
{
    TFurnBlock *outer = Block(600, 400, [](TElasticBlockTransformer &t) { t.AddPlane(0, 300); });
    TFurnBlock *inner = Block(100, 100, [](TElasticBlockTransformer &t) { t.AddPlane(0, 50); });
    inner->SetOwner(outer);
    // The last argument decides whether nested blocks lose their data too: true clears inner as
    // well, while false in the second removal leaves it elastic. Both blocks change under one
    // operation, so a single Undo restores both.
    TElasticBlockTransformer::RemoveElasticData(outer, &Undo, true);
    EXPECT_FALSE(TElasticBlockTransformer::IsElasticBlock(outer));
    EXPECT_FALSE(TElasticBlockTransformer::IsElasticBlock(inner));
    ASSERT_EQ(Undo.OpCount(), 1);
    EXPECT_EQ(Undo.Last()->Name(), QStringLiteral("Удаление эластичности"));
    Undo.Undo();
    EXPECT_TRUE(TElasticBlockTransformer::IsElasticBlock(outer));
    EXPECT_TRUE(TElasticBlockTransformer::IsElasticBlock(inner));
    // Without a history the data goes without records.
    TElasticBlockTransformer::RemoveElasticData(outer, nullptr, false);
    EXPECT_FALSE(TElasticBlockTransformer::IsElasticBlock(outer));
    EXPECT_TRUE(TElasticBlockTransformer::IsElasticBlock(inner));
    // The undone operation is still counted, so 1 means that the removal without a history added
    // nothing.
    EXPECT_EQ(Undo.OpCount(), 1);
}

TEST_F(ElasticBlocks, APlaneOnAnUnknownAxisIsSkipped)
{
    TFurnBlock *b = Block(600, 400, [](TElasticBlockTransformer &t) {
        t.AddPlane(0, 300);
        t.AddPlane(7, 10);
        t.AddPlane(-2, 10)->Weight = 5;
    });
    // Y is asked to become 500 but has no plane on a valid axis, so it keeps 400, while X follows
    // to 700.
    ExpectNear(TElasticBlockTransformer::GetCorrectSize(b, TVector3d(700, 500, 16)), TVector3d(700, 400, 16), 0);
    EXPECT_FALSE(TElasticBlockTransformer::IsElasticAlongAxis(b, 1));
    TElasticBlockTransformer t;
    ASSERT_TRUE(t.LoadFrom(b));
    t.TransformPlanes(MakeRotationMatrixZ(M_PI / 2));
    EXPECT_EQ(t.Planes(1)->Axis, 7);
    EXPECT_THROW(t.AxisInverted(3), ERangeError);
    // The whole growth of 100 has to go to the plane at 300. If the weight 5 on axis -2 counted in
    // the sum of weights, X would fall short of 700.
    ExpectNear(TElasticBlockTransformer::ResizeBlock(b, TVector3d(700, 400, 16), nullptr, false),
               TVector3d(700, 400, 16));
    EXPECT_NEAR(b->GSize().x, 700, 1e-9);
}

// --- resize -----------------------------------------------------------------------------------

TEST_F(ElasticBlocks, WeightedPlanesShareAGrowth)
{
    auto *b = TObject3D::CreateOwned<TFurnBlock>(M);
    TFurnPanel *first = Part(b, 0), *middle = Part(b, 300), *last = Part(b, 700);
    b->Build();
    TElasticBlockTransformer t;
    // Of a growth of 400 the weights 1 and 3 give 100 to the plane at 200 and 300 to the plane at
    // 500. A part moves by the shares of the planes below it: the one at 300 by 100, the one at
    // 700 by 400.
    t.AddPlane(0, 200)->Weight = 1;
    t.AddPlane(0, 500)->Weight = 3;
    t.SaveTo(b);
    const TVector3d size = TElasticBlockTransformer::CalcBlockArea(b);
    const TVector3d r = TElasticBlockTransformer::ResizeBlock(b, size + TVector3d(400, 0, 0), nullptr, false);
    ExpectNear(r, size + TVector3d(400, 0, 0));
    EXPECT_NEAR(WorldMin(first).x, 0, 1e-9);
    EXPECT_NEAR(WorldMin(middle).x, 400, 1e-9);
    EXPECT_NEAR(WorldMin(last).x, 1100, 1e-9);
    TElasticBlockTransformer back;
    ASSERT_TRUE(back.LoadFrom(b));
    // The planes move along with the parts, the first by its own share (200 + 100), the second by
    // both (500 + 100 + 300). Otherwise the next resize would cut the block in the old places.
    EXPECT_NEAR(back.Planes(0)->Position, 300, 1e-9);
    EXPECT_NEAR(back.Planes(1)->Position, 900, 1e-9);

    // A change below the tolerance leaves the axis alone.
    TElasticBlockTransformer::ResizeBlock(b, TElasticBlockTransformer::CalcBlockArea(b) + TVector3d(0.0005, 0, 0),
                                          nullptr, false);
    EXPECT_NEAR(WorldMin(last).x, 1100, 1e-9);
    ASSERT_TRUE(back.LoadFrom(b));
    EXPECT_NEAR(back.Planes(0)->Position, 300, 1e-9);
}

TEST_F(ElasticBlocks, ShrinkingStopsAtAPlaneThatWouldPassTheLowSide)
{
    auto *b = TObject3D::CreateOwned<TFurnBlock>(M);
    Part(b, 0);
    TFurnPanel *mid = Part(b, 170), *far = Part(b, 700);
    b->Build();
    TElasticBlockTransformer t;
    // A change of -400 splits into -100 and -300. The first plane lands at 50, which is allowed;
    // the second would land at 200 - 100 - 300 = -200, so its share is dropped and the parts
    // beyond it move by 100 in all.
    t.AddPlane(0, 150)->Weight = 1;
    t.AddPlane(0, 200)->Weight = 3;
    t.SaveTo(b);
    // EditBlockSize takes the change of size, where ResizeBlock takes the new size.
    TElasticBlockTransformer::EditBlockSize(b, TVector3d(-400, 0, 0), nullptr);
    // The first plane took its share of -100; the second would reach -200.
    EXPECT_NEAR(WorldMin(mid).x, 70, 1e-9);
    EXPECT_NEAR(WorldMin(far).x, 600, 1e-9);
}

TEST_F(ElasticBlocks, PlanesAreGuessedFromTheFreeGaps)
{
    auto *b = TObject3D::CreateOwned<TFurnBlock>(M);
    Panel(b, 200, 100);
    Panel(b, 200, 100, TVector3d(500, 0, 0));
    b->Build();
    TElasticBlockTransformer t;
    // The parts cover 0 to 200 and 500 to 700. The one free gap gets a plane at 499, 1 short of
    // the upper part, so a resize moves that part and leaves the lower one.
    ASSERT_TRUE(t.ComputePlanes(b, 0));
    ASSERT_EQ(t.PlaneCount(), 1);
    EXPECT_DOUBLE_EQ(t.Planes(0)->Position, 499);
    EXPECT_DOUBLE_EQ(t.Planes(0)->Weight, 1);
    // The guessed minimum of 500 leaves 100 of the gap of 300 between the two parts of 200.
    EXPECT_DOUBLE_EQ(t.AreaMin().x, 700 - 200);
    // Resized without data: the guessed plane does the work and is not stored.
    TElasticBlockTransformer::ResizeBlock(b, TVector3d(800, 100, 16), nullptr, false);
    EXPECT_NEAR(b->GSize().x, 800, 1e-9);
    EXPECT_FALSE(TElasticBlockTransformer::IsElasticBlock(b));

    // The free gaps are 200 wide in the first two cases, 100 in the third and 50 in the last: a
    // gap of 200 gets a plane, one of 100 does not. ComputePlanes returns false when it placed
    // none.
    struct
    {
        std::vector<double> Starts;   // parts 100 long
        int Planes;
    } cases[] = {
        {{0, 300, 600, 900}, 3},
        {{0, 300, 600}, 2},
        {{0, 200, 400}, 0},
        {{0, 150}, 0},
    };
    for (const auto &c : cases) {
        auto *g = TObject3D::CreateOwned<TFurnBlock>(M);
        for (double x : c.Starts)
            Panel(g, 100, 100, TVector3d(x, 0, 0));
        g->Build();
        TElasticBlockTransformer guess;
        EXPECT_EQ(guess.ComputePlanes(g, 0), c.Planes > 0);
        EXPECT_EQ(guess.PlaneCount(), c.Planes) << c.Starts.size();
    }
}

TEST_F(ElasticBlocks, ADimensionResizesBetweenItsEndsOnly)
{
    auto *b = TObject3D::CreateOwned<TFurnBlock>(M);
    Part(b, 0);
    TFurnPanel *mid = Part(b, 300), *far = Part(b, 700);
    b->Build();
    TElasticBlockTransformer t;
    t.AddPlane(0, 200);
    t.AddPlane(0, 500);
    t.SaveTo(b);
    // The dimension is a child of the block and runs from its position along its own X axis, here
    // from 100 to 400. Setting it to 400 asks for 100 more. The plane at 200 takes all of it, so
    // the parts at 300 and 700 both move by 100.
    auto *size = TObject3D::CreateOwned<TSize3D>(b);
    size->SetSize(300);
    size->SetPosition(TVector3d(100, 0, 0));
    size->Build();
    // Only the plane at 200 lies between the ends (100 and 400).
    TElasticBlockTransformer::ResizeBlock(b, size, 400, nullptr);
    EXPECT_NEAR(WorldMin(mid).x, 400, 1e-9);
    EXPECT_NEAR(WorldMin(far).x, 800, 1e-9);

    // A diagonal dimension changes nothing.
    size->SetRotation(QuaternionFromAxisAngle(TVector3d(0, 0, 1), M_PI / 4));
    // At 45 degrees the dimension follows neither X nor Y, so there is no axis to resize along,
    // and the call returns the present area whatever size is asked.
    const TVector3d before = TElasticBlockTransformer::CalcBlockArea(b);
    ExpectNear(TElasticBlockTransformer::ResizeBlock(b, size, 1000, nullptr), before);
    EXPECT_NEAR(WorldMin(far).x, 800, 1e-9);
}

TEST_F(ElasticBlocks, ASchemeWithoutPlanesRemountsAndLeavesOnePlane)
{
    auto *b = TObject3D::CreateOwned<TFurnBlock>(M);
    // The block holds nothing but its limits, so a count above 1 after the resize means that the
    // scheme has placed objects.
    auto *limits = TObject3D::CreateOwned<TModelLimits>(b);
    limits->SetLimitSize(TVector3d(300, 600, 300));
    limits->Build();
    b->Build();
    TParametricScheme scheme;
    auto info = std::make_unique<TFurnitureInfo>(&DS);
    TPinFastener pin;
    info->SetParams(&pin);
    scheme.SetPrimaryObject(std::move(info));
    scheme.SetMountDirection(bmdDownToUp);
    scheme.SetSizeParamIndex(2);
    b->ParamSectionNode("Elastic", true)->NodeNew("Scheme")->SetAsString(scheme.AsString());
    TElasticBlockTransformer::ResizeBlock(b, TVector3d(300, 800, 300), nullptr, false);
    EXPECT_GT(b->Count(), 1);
    ExpectNear(limits->LimitSize(), TVector3d(300, 800, 300));
    TElasticBlockTransformer t;
    ASSERT_TRUE(t.LoadFrom(b));
    ASSERT_EQ(t.PlaneCount(), 1);
    // The plane left in the section lies on Y, the axis that grew from 600 to 800, and 1 below the
    // top of the new box.
    EXPECT_EQ(t.Planes(0)->Axis, 1);
    EXPECT_NEAR(t.Planes(0)->Position, TElasticBlockTransformer::CalcBlockBox(b).Max.y - 1, 1e-9);
    EXPECT_TRUE(TElasticBlockTransformer::IsParamtericBlock(b));
}

// --- the library save ----------------------------------------------------------------------------

TEST_F(ElasticBlocks, TheLibrarySaveRewritesTheSectionThroughTheData)
{
    // The section is filled by hand with a stray value and a plane that has a position but no axis
    // or weight. Passing it through the transformer drops the first and keeps the second.
    TXBSNode *section = M->ParamSectionNode("Elastic", true);
    section->WriteInteger("Stray", 1);
    section->NodeNew("Planes")->NodeNew("Plane")->WriteFloat("Pos", 20);
    WriteVectorXBS(section, "Area", TVector3d(1, 2, 3));
    RewriteLibraryElasticData(M);
    // The same pointer is read after the rewrite, so the rewrite has to change the contents of
    // this node and not replace the node.
    EXPECT_EQ(section->FindNode("Stray"), nullptr);
    TElasticBlockTransformer t;
    ASSERT_TRUE(t.LoadFrom(static_cast<const TXBSNode *>(section)));
    ASSERT_EQ(t.PlaneCount(), 1);
    EXPECT_DOUBLE_EQ(t.Planes(0)->Position, 20);
    EXPECT_NE(section->FindNode("Area"), nullptr);
}
