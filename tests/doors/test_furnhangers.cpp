/*
 * Builds hanging fittings, a saddle, a clip and a light from set dimensions and checks the
 * resulting solids and drilled holes. A test fills in the fitting's fields, calls Prepare where
 * the kind takes its panel data that way, and hands the fitting to TFurnBuild, whose Made part
 * lists the bodies and fasteners. Sizes such as ThicknessX and Width are read back from the
 * fitting after the build. Expected positions, areas and volumes are worked out by hand from the
 * same dimensions.
 */
#include "doors/ParamFurnHangers.h"

#include <gtest/gtest.h>

#include "FurnBuildChecks.h"
#include "ParamFurnTestKinds.h"

#include "geometry/GeomConsts.h"

#include <cmath>

namespace {

class FurnHangers : public ::testing::Test
{
protected:
    // Runs before each test, so the kinds are registered by the time CreateNew is asked for one by
    // type.
    void SetUp() override { RegisterTestFurnKinds(); }
};

// Side holes lie at running sums of the steps: Y1 = 30, Y2 = 20 and Y3 = 25 give y = -30, -50 and
// -75, and a zero Y2 drops one. The rear holes start at -(Y1 + Y4) = -40, with a second Y5 = 8
// lower unless Y5 is 0.
TEST_F(FurnHangers, RearWallHangerDrillsTheStepsGiven)
{
    const struct {
        double Y2, Y5;
        bool Left;
        // Listed in drilling order, side holes first, because the places are compared index by
        // index.
        std::vector<TVector3d> Holes;
        double PlateLength;
    } cases[] = {
        {20, 8, true, {{0, -30, 40}, {0, -50, 40}, {0, -75, 40}, {15, -40, 50}, {15, -48, 50}}, 30 + 20 + 25 + 15},
        // No second step: two side holes, and the plate is Y1 + Y3 + 15 long.
        {0, 8, true, {{0, -30, 40}, {0, -55, 40}, {15, -40, 50}, {15, -48, 50}}, 30 + 25 + 15},
        {20, 0, false, {{30, -30, 40}, {30, -50, 40}, {30, -75, 40}, {15, -40, 50}}, 30 + 20 + 25 + 15},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Y2 + c.Left);
        TParamFurnSuspensionRearWall h;
        h.X1 = 10;
        h.X2 = 15;
        h.Y1 = 30;
        h.Y2 = c.Y2;
        h.Y3 = 25;
        h.Y4 = 10;
        h.Y5 = c.Y5;
        h.Hole()->d = 4;
        h.Hole()->h = 10;
        h.Hole1()->d = 6;
        // The last two arguments come back in the checks: 16 as the depth of the rear hole, 50 as
        // ThicknessZ. Side holes then lie at z = 50 - X1 = 40.
        h.Prepare(c.Left, 16, 50);
        TFurnBuild b(h);
        EXPECT_DOUBLE_EQ(h.ThicknessX, 30);
        EXPECT_DOUBLE_EQ(h.ThicknessZ, 50);
        EXPECT_EQ(b.Made.Watertight(), "");
        // Must stop the test on a mismatch, since the loop below indexes places by the expected
        // count.
        ASSERT_EQ(b.Made.Fasteners.size(), c.Holes.size());
        const auto places = b.Made.HolePlaces(b.Block.get());
        for (size_t i = 0; i < c.Holes.size(); ++i)
            EXPECT_TRUE(Near(places[i], c.Holes[i])) << i;
        // A left hanger drills its side holes towards -x from x = 0, a right one towards +x from x
        // = 30, the far edge of its width.
        const THole *side = b.Made.Fasteners[0]->Holes()[0];
        EXPECT_EQ(side->Direction, TVector3d(c.Left ? -1 : 1, 0, 0));
        const THole *through = b.Made.Fasteners.back()->Holes()[0];
        EXPECT_EQ(through->Direction, TVector3d(0, 0, 1));
        EXPECT_DOUBLE_EQ(through->Depth, 16);
        TVector3d lo, hi;
        TBuiltFurn::Extent(b.Made.Bodies[0], lo, hi);
        EXPECT_NEAR(hi.y - lo.y, c.PlateLength, 1e-6);
        EXPECT_NEAR(hi.x - lo.x, 30, 1e-6);
    }
}

// Every hanger, the saddle, the clip and the light: closed bodies, holes
// only where a diameter is given.
TEST_F(FurnHangers, EveryKindIsClosedAndDrillsOnlyWithADiameter)
{
    const struct {
        TParamFurnType Type;
        size_t Holes;   // with a diameter of 5
    } cases[] = {
        {TParamFurnCustom::pftSuspensionFrontWall, 2}, {TParamFurnCustom::pftSuspensionRearWall, 5},
        {TParamFurnCustom::pftSuspensionCutOnRear, 1}, {TParamFurnCustom::pftSuspensionPlankOnSide, 0},
        {TParamFurnCustom::pftSuspensionCornetOnCover, 1}, {TParamFurnCustom::pftSuspensionHingeOnSide, 2},
        {TParamFurnCustom::pftSaddle, 2}, {TParamFurnCustom::pftClip, 2}, {TParamFurnCustom::pftLight, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Type));
        const auto f = TParamFurnCustom::CreateNew(c.Type);
        SetSampleValues(f.get(), 20);
        // Only this kind is prepared here; the others build from their sample values alone.
        if (auto *rear = dynamic_cast<TParamFurnSuspensionRearWall *>(f.get()))
            rear->Prepare(true, 16, 40);
        TFurnBuild b(*f);
        EXPECT_EQ(b.Made.Watertight(), "");
        EXPECT_EQ(b.Made.Fasteners.size(), c.Holes);
        // The same without diameters: nothing drilled.
        for (const char *name : {"Hole", "Hole1", "Hole2"})
            if (auto *h = f->property(name).value<THoleFastener *>())
                h->d = 0;
        // Rebuilds the same fitting after its diameters were zeroed. A kind lacking one of the
        // three properties yields a null pointer above and is skipped.
        EXPECT_EQ(TFurnBuild(*f).Made.Fasteners.size(), 0u);
    }
}

// Any count above two is represented by 3: the body object remains, but with an empty contour and
// zero Width.
TEST_F(FurnHangers, SaddleByHoleCount)
{
    const struct {
        int Count;
        size_t Holes;
        double Width;
        bool Body;
    } cases[] = {{0, 0, 30, true}, {1, 1, 30, true}, {2, 2, 64, true}, {3, 0, 0, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Count);
        TParamFurnSaddle s;
        s.HolesCount = c.Count;
        s.Height = 4;
        s.A = 64;
        s.Hole()->d = 5;
        TFurnBuild b(s);
        EXPECT_DOUBLE_EQ(s.Width, c.Width);
        EXPECT_EQ(b.Made.Fasteners.size(), c.Holes);
        ASSERT_EQ(b.Made.Bodies.size(), 1u);
        EXPECT_EQ(b.Made.Bodies[0]->Contour().Count() > 0, c.Body);
        EXPECT_EQ(b.Made.Watertight(), "");
        if (c.Count == 2) {
            TVector3d lo, hi;
            TBuiltFurn::Extent(b.Made.Bodies[0], lo, hi);
            // With two holes Width is just A = 64, while the body itself is 64 + 5 + 14 = 83
            // across, so it grows with the hole diameter.
            EXPECT_NEAR(hi.x - lo.x, 64 + 5 + 14, 1e-6);
        }
    }
}

TEST_F(FurnHangers, ShapesAgainstTheirAreas)
{
    // The clip's leg with RNoga 10: a half ring between 7 and 10, 12 long.
    TParamFurnClip clip;
    clip.X = 10;
    clip.Y = 6;
    clip.Hole()->d = 4;
    clip.Hole()->h = 3;
    clip.Prepare(10);
    TFurnBuild cb(clip);
    ASSERT_EQ(cb.Made.Bodies.size(), 2u);
    EXPECT_EQ(cb.Made.Watertight(), "");
    // Half the ring's area times its length: Pi * 51 / 2 * 12, about 961. The tolerance is
    // relative because curved outlines are only approximated.
    const double leg = Pi * (100 - 49) / 2 * 12;
    EXPECT_NEAR(TBuiltFurn::Volume(cb.Made.Bodies[1]), leg, leg * 0.003);
    const auto clipHoles = cb.Made.HolePlaces(cb.Block.get());
    ASSERT_EQ(clipHoles.size(), 2u);
    EXPECT_TRUE(Near(clipHoles[0], {10, 3, 0}));
    EXPECT_TRUE(Near(clipHoles[1], {-10, -3, 0}));
    EXPECT_EQ(cb.Made.Fasteners[0]->Owner(), cb.Block.get());

    // The side plate: a strip with a round top, two round holes and the
    // keyhole (most of a circle of 3.5 with a slot 4 wide and a round end).
    TParamFurnSuspensionPlankOnSide plate;
    // No dimension is set, so the figures below depend on the plate's default values.
    TFurnBuild pb(plate);
    EXPECT_DOUBLE_EQ(plate.FromTopY, 39);
    ASSERT_EQ(pb.Made.Bodies.size(), 1u);
    // Angle of the circle's arc cut off by the slot's 4 wide mouth. That segment, about 1.7, is
    // taken off the circle because the 4 by 10 slot already covers it; the keyhole comes to about
    // 83.
    const double a = 2 * std::asin(2 / 3.5);
    const double keyhole = Pi * 3.5 * 3.5 - 3.5 * 3.5 / 2 * (a - std::sin(a)) + 4 * 10 + Pi * 4 / 2;
    const double area = 10 * 55 + Pi * 25 / 2 - 2 * Pi * 4 - keyhole;
    EXPECT_NEAR(pb.Made.Volume(), area * 2, area * 2 * 0.003);

    // The light: a disc each side of the panel's face.
    TParamFurnLight light;
    light.Hole()->d = 20;
    light.Prepare(18);
    TFurnBuild lb(light);
    ASSERT_EQ(lb.Made.Bodies.size(), 3u);
    // Three cylinders: radius 10 by 20 long, radius 12 by 2 and radius 10 by 2.
    const double lv = Pi * 100 * 20 + Pi * 144 * 2 + Pi * 100 * 2;
    EXPECT_NEAR(lb.Made.Volume(), lv, lv * 0.003);
    ASSERT_EQ(lb.Made.Fasteners.size(), 1u);
    EXPECT_DOUBLE_EQ(lb.Made.Fasteners[0]->Holes()[0]->Depth, 18);
}

} // namespace
