/*
 * Builds rods and the holders that carry them, and compares the solids with volumes, hole places
 * and body counts worked out by hand. A rod is prepared with its length and then extruded or
 * built; a holder is prepared with a rod and a thickness, keeps a copy of that rod and takes its
 * shape and holes from it. Prepare therefore comes before building. Volumes get a relative
 * tolerance, since round sections are made of facets, while sizes that are plain arithmetic are
 * compared closely.
 */
#include "doors/ParamFurnRods.h"

#include <gtest/gtest.h>

#include "FurnBuildChecks.h"
#include "ParamFurnTestKinds.h"

#include "doors/ParamFurnHangers.h"
#include "geometry/GeomConsts.h"

#include <cmath>

namespace {

class FurnRods : public ::testing::Test
{
protected:
    void SetUp() override { RegisterTestFurnKinds(); }
};

// Member order matters: Body is declared after DS, so it is released before the designer it was
// made on.
struct TExtruded
{
    TDesigner3D DS;
    T3DPtr<TExtrusionBody> Body;
    explicit TExtruded(TParamFurnCustom &F)
    {
        FineCircles(DS);
        Body = F.MakeExtrusion(&DS);
    }
    double Volume() const { return TBuiltFurn::Volume(Body.get()); }
};

TEST_F(FurnRods, TubeSectionsAgainstTheirAreas)
{
    TDesigner3D ds;
    // Round: radius 12.5, the rod less Z long; no block.
    TParamFurnRodTubeCircle round;
    round.Z = 10;
    round.Prepare(1000);
    EXPECT_FALSE(round.MakeFurn(&ds));
    TExtruded r(round);
    const double v = Pi * 12.5 * 12.5 * 990;
    EXPECT_NEAR(r.Volume(), v, v * 0.002);
    EXPECT_EQ(meshcheck::Watertight(TBuiltFurn::Triangles({r.Body.get()}), 1e-6), "");

    // To the sides: half the widest hole plus 5 round, up to the highest hole.
    TParamFurnRodTubeEllipseSide side;
    side.Hole1()->d = 6;
    side.Hole3()->d = 10;
    side.Y1 = 20;
    side.Y2 = 35;
    side.Prepare(500);
    TExtruded s(side);
    // The widest hole is 10, so the radius is 10 / 2 + 5 = 10. The section is a 20 by 35 rectangle
    // closed by two half circles, 700 + 314.16 in area.
    const double sr = 10;
    const double sa = 2 * sr * 35 + Pi * sr * sr;
    EXPECT_NEAR(s.Volume(), sa * 500, sa * 500 * 0.001);

    // To the shelf, no hole set: hd 30 and e 20.
    TParamFurnRodTubeEllipseTop top;
    top.Prepare(400);
    EXPECT_DOUBLE_EQ(top.SectionHeight(), 30);
    EXPECT_DOUBLE_EQ(top.SectionWidth(), 20);
    TExtruded t(top);
    // The section is 20 wide and 30 + 20 = 50 high with corners of radius 10: 1000 less 85.84
    // leaves 914.16.
    const double ta = 20 * 50 - (4 - Pi) * 100;
    EXPECT_NEAR(t.Volume(), ta * 400, ta * 400 * 0.001);
    // Both heights given: their difference; diameters: five times the larger.
    top.Y1 = 12;
    top.Y2 = 52;
    top.Hole2()->d = 5;
    EXPECT_DOUBLE_EQ(top.SectionHeight(), 40);
    EXPECT_DOUBLE_EQ(top.SectionWidth(), 25);
}

TEST_F(FurnRods, HolderFollowsTheRodItHolds)
{
    // The holes sit lower than the rod's heights by the tube radius: Y1 gives 30 - 12.5 = 17.5,
    // and the pair stands at X / 2 = 30 either side and 40 - 12.5 = 27.5. roundOne has no Hole2
    // diameter and so loses the pair.
    TParamFurnRodTubeCircle round;
    round.X = 60;
    round.Y1 = 30;
    round.Y2 = 40;
    round.Hole1()->d = 4;
    round.Hole2()->d = 4;
    TParamFurnRodTubeCircle roundOne;
    roundOne.Y1 = 30;
    roundOne.Hole1()->d = 4;
    TParamFurnRodTubeEllipseSide side;
    side.Y1 = 15;
    side.Y3 = 40;
    side.Z = 3;
    // All three holes get a diameter but Y2 stays unset, and only the places at Y1 and Y3 are
    // expected.
    for (auto *h : {side.Hole1(), side.Hole2(), side.Hole3()})
        h->d = 5;
    TParamFurnRodTubeEllipseTop top;
    top.X = 10;
    top.Y2 = 20;
    top.Z = 2;
    top.Hole2()->d = 4;
    top.Hole3()->d = 5;
    TParamFurnLight other;

    const struct {
        const TParamFurnCustom *Rod;
        std::vector<TVector3d> Holes;
        size_t Bodies;
    } cases[] = {
        {&round, {{0, 17.5, 0}, {-30, 27.5, 0}, {30, 27.5, 0}}, 2},
        {&roundOne, {{0, 17.5, 0}}, 2},
        {&side, {{0, 15, 0}, {0, 40, 0}}, 2},
        {&top, {{0, 0, -10}, {0, -20, 0}}, 3},
        {&other, {}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Rod->FurnType()));
        TParamFurnRodHolder holder;
        holder.Prepare(c.Rod, 16);
        TFurnBuild b(holder);
        ASSERT_EQ(b.Block->Count(), 1);   // the assembly, empty for other kinds
        EXPECT_EQ(b.Made.HolePlaces(b.Block.get()).size(), c.Holes.size());
        const auto places = b.Made.HolePlaces(b.Block.get());
        // The count is checked without stopping the test, so the loop ends at the shorter list and
        // a mismatch can't index past it.
        for (size_t i = 0; i < std::min(places.size(), c.Holes.size()); ++i)
            EXPECT_TRUE(Near(places[i], c.Holes[i])) << i;
        EXPECT_EQ(b.Made.Bodies.size(), c.Bodies);
        EXPECT_EQ(b.Made.Watertight(), "");
    }

    // The round tube's holder: a disc of 16.25 and a ring 12.5 to 13.75.
    TParamFurnRodHolder holder;
    holder.Prepare(&round, 16);
    TFurnBuild b(holder);
    // The disc is 2 thick and the ring 15 long: about 1659 + 1546 = 3205.
    const double v = Pi * 16.25 * 16.25 * 2 + Pi * (13.75 * 13.75 - 12.5 * 12.5) * 15;
    EXPECT_NEAR(b.Made.Volume(), v, v * 0.003);

    // The shelf tube without heights or holes: hd 30, e 20, as the tube.
    TParamFurnRodTubeEllipseTop bare;
    bare.Y2 = 8;
    holder.Prepare(&bare, 16);
    TFurnBuild bb(holder);
    EXPECT_DOUBLE_EQ(holder.YRod, 30 - 8 + 10);
    EXPECT_EQ(bb.Made.Bodies.size(), 1u);   // Z 0: no plates, the cradle alone
    EXPECT_EQ(bb.Made.Watertight(), "");

    // Nothing prepared: the block alone; preparing again replaces the copy.
    TParamFurnRodHolder empty;
    EXPECT_EQ(TFurnBuild(empty).Block->Count(), 0);
    empty.Prepare(&round, 16);
    const TParamFurnCustom *first = empty.Rod();
    // The holder's rod is a copy at another address. The pointer must not be used after the next
    // Prepare, which replaces that copy.
    ASSERT_TRUE(first);
    EXPECT_NE(first, &round);
    empty.Prepare(&side, 16);
    EXPECT_TRUE(TParamFurnCustom::FurnEqual(empty.Rod(), &side));
    empty.Prepare(nullptr, 16);
    EXPECT_EQ(empty.Rod(), nullptr);
}

TEST_F(FurnRods, PullOutRodPairsAndHoles)
{
    // Y1 = 0 leaves out the third pair of holes. Two bodies go with each pair and one is the rail:
    // 5 or 7.
    const struct {
        double Y1;
        size_t Holes, Bodies;
    } cases[] = {{0, 4, 2 * 2 + 1}, {150, 6, 3 * 2 + 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Y1);
        TParamFurnRodTelescopic rod;
        rod.X = 40;
        rod.L = 450;
        rod.Y2 = 50;
        rod.Y1 = c.Y1;
        rod.Hole()->d = 4;
        rod.Hole()->h = 10;
        TFurnBuild b(rod);
        const auto places = b.Made.HolePlaces(b.Block.get());
        ASSERT_EQ(places.size(), c.Holes);
        // Across, the holes stand at X / 2 = 20 either side. Along z the first two pairs lie Y2 =
        // 50 apart about -225, half of L; the third is Y1 = 150 from the second, -250 + 150 =
        // -100.
        EXPECT_TRUE(Near(places[0], {20, 0, -200}));
        EXPECT_TRUE(Near(places[3], {-20, 0, -250}));
        if (c.Holes == 6) {
            EXPECT_TRUE(Near(places[5], {-20, 0, -100}));
        }
        EXPECT_EQ(b.Made.Bodies.size(), c.Bodies);
        EXPECT_EQ(b.Made.Watertight(), "");
        // The rail: a frame 450 by 40 with a window 440 by 30, 5 thick.
        const double frame = (450 * 40 - (4 - Pi) * 64 - (440 * 30 - (4 - Pi) * 64)) * 5;
        // Both outlines have corners of radius 8, so the corner terms cancel: (18000 - 13200) * 5
        // = 24000. The rail has to be the last body gathered for back() to find it.
        EXPECT_NEAR(TBuiltFurn::Volume(b.Made.Bodies.back()), frame, frame * 0.003);
    }
}

} // namespace
