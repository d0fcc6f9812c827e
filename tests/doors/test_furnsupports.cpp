/*
 * Checks the holes, radius and solids of supporting feet against worked values, and how handles
 * are stored and built. Prepare takes the height, the panel thickness and the hole layout and
 * settles what placing and building then use, so it comes first. The fasteners are gathered from
 * the finished block, the centre hole ahead of the fixing holes in pattern order. A bracket
 * handle, unlike a foot, gives a named block with nothing in it.
 */
#include "doors/ParamFurnSupports.h"

#include <gtest/gtest.h>

#include "FurnBuildChecks.h"
#include "ParamFurnTestKinds.h"

#include "core/XBSFormat.h"
#include "geometry/GeomConsts.h"

#include <cmath>

namespace {

class FurnSupports : public ::testing::Test
{
protected:
    void SetUp() override { RegisterTestFurnKinds(); }
};

TEST_F(FurnSupports, HolePatternsAndRadius)
{
    // 30 * sin 60, about 25.98: the offset of two of three holes spread evenly on a circle of
    // radius D2 / 2 = 30.
    const double s3 = 30 * std::sqrt(3.0) / 2;
    // Loc turns the pattern: two holes lie along y for 0 and along x for 1; three start at -x, +x
    // or -y for 0, 2 or 3; four lie on the axes for 0 and at the corners of an L1 by L2 rectangle
    // for 1. Counts of 1 and 5 give no fixing holes. The radii fit half the spacing plus d for two
    // or three holes, 80 / 2 + 8 = 48, and L1 + 2 * d for four, 40 + 16 = 56, with 30 as the
    // least.
    const struct {
        int Count, Loc;
        double L1, L2, D2, d;
        std::vector<TVector3d> Holes;   // the fixing holes, after the centre one
        double Radius;
    } cases[] = {
        {2, 0, 40, 0, 0, 8, {{0, -20, 0}, {0, 20, 0}}, 30},   // 28, raised to 30
        {2, 1, 80, 0, 0, 8, {{-40, 0, 0}, {40, 0, 0}}, 48},
        {3, 2, 0, 0, 60, 6, {{30, 0, 0}, {-15, s3, 0}, {-15, -s3, 0}}, 36},
        {3, 3, 0, 0, 60, 6, {{0, -30, 0}, {s3, 15, 0}, {-s3, 15, 0}}, 36},
        {3, 0, 0, 0, 60, 6, {{-30, 0, 0}, {15, -s3, 0}, {15, s3, 0}}, 36},
        {4, 1, 40, 20, 0, 8, {{-20, -10, 0}, {-20, 10, 0}, {20, 10, 0}, {20, -10, 0}}, 56},
        {4, 0, 40, 20, 0, 8, {{0, -20, 0}, {10, 0, 0}, {0, 20, 0}, {-10, 0, 0}}, 56},
        {1, 0, 40, 20, 60, 8, {}, 30},
        {5, 0, 40, 20, 60, 8, {}, 30},
        {4, 1, 40, 20, 0, 0, {}, 40},   // no diameter: no fixing holes
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Count << "/" << c.Loc << "/" << c.d);
        TParamFurnSupportCylindrical s;
        s.HolesCount = c.Count;
        s.L1 = c.L1;
        s.L2 = c.L2;
        s.D2 = c.D2;
        s.Hole()->d = 10;
        s.Hole1()->d = c.d;
        // Only the fixing holes get a depth, so they are blind and 12 deep; the centre hole has
        // none set and is drilled through all 18.
        s.Hole1()->h = 12;
        s.Prepare(50, 18, c.Loc);
        TDesigner3D ds;
        const T3DPtr<TFurnBlock> block = TObject3D::Create<TFurnBlock>(&ds);
        s.PlaceSupportHoles(block.get());
        EXPECT_DOUBLE_EQ(s.Radius, c.Radius);
        TBuiltFurn made;
        made.Gather(block.get());
        // The centre hole is placed even where no fixing hole is, hence the one more. The test
        // stops on a mismatch because the indexing below relies on this count.
        ASSERT_EQ(made.Fasteners.size(), c.Holes.size() + 1);
        // The centre hole goes through the panel.
        const THole *centre = made.Fasteners[0]->Holes()[0];
        EXPECT_TRUE(Near(made.Fasteners[0]->Position(), {0, 0, 0}));
        EXPECT_EQ(centre->DrillMode, hdmThrough);
        EXPECT_DOUBLE_EQ(centre->Depth, 18);
        for (size_t i = 0; i < c.Holes.size(); ++i) {
            EXPECT_TRUE(Near(made.Fasteners[i + 1]->Position(), c.Holes[i], 1e-9)) << i;
            EXPECT_EQ(made.Fasteners[i + 1]->Holes()[0]->Direction, TVector3d(0, 0, -1));
            EXPECT_DOUBLE_EQ(made.Fasteners[i + 1]->Holes()[0]->Depth, 12);
        }
    }
}

TEST_F(FurnSupports, FeetStandUprightWithTheirVolumes)
{
    const double H = 100, R = 30;
    // The kitchen foot is a stack of four cylinders with radii 30, 24, 12 and 24 (0.64 and 0.16
    // are the squares of 0.8 and 0.4) and heights 4, 20, 56 and 20, which add up to H. That makes
    // Pi * 900 * 38.56, about 109026.
    const double c = 0.04 * H, d = 0.2 * H;
    const struct {
        std::unique_ptr<TParamFurnSupport> Foot;
        size_t Bodies;
        double Volume;   // 0: not a closed form
    } cases[] = {
        {std::make_unique<TParamFurnSupportCylindrical>(), 1, Pi * R * R * H},
        {std::make_unique<TParamFurnSupportKitchen>(), 4,
         Pi * R * R * (c + 0.64 * d + 0.16 * (H - c - 2 * d) + 0.64 * d)},
        {std::make_unique<TParamFurnSupportWheel>(), 5, 0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.Bodies);
        // The array is const, but a const unique_ptr still gives a foot that can be changed.
        k.Foot->SetMaterial(QStringLiteral("Опора"));
        k.Foot->HolesCount = 2;
        k.Foot->L1 = 30;
        k.Foot->Hole1()->d = 5;
        k.Foot->Hole()->d = 8;
        k.Foot->Prepare(H, 16, 1);
        TFurnBuild b(*k.Foot);
        // 30 / 2 + 5 = 20 is raised to the least radius, the R that the volumes are worked out
        // with.
        EXPECT_DOUBLE_EQ(k.Foot->Radius, 30);
        ASSERT_EQ(b.Made.Bodies.size(), k.Bodies);
        EXPECT_EQ(b.Made.Fasteners.size(), 3u);
        EXPECT_EQ(b.Made.Watertight(), "");
        if (k.Volume > 0) {
            EXPECT_NEAR(b.Made.Volume(), k.Volume, k.Volume * 0.002);
        }
        // Turned about X: the foot hangs below its plate, H down along -y.
        TVector3d lo, hi;
        TBuiltFurn::Extent(b.Made.Bodies[0], lo, hi);
        EXPECT_NEAR(hi.y, 0, 1e-6);
        for (TExtrusionBody *body : b.Made.Bodies) {
            TBuiltFurn::Extent(body, lo, hi);
            EXPECT_GT(lo.y, -H - 1e-6);
            EXPECT_LT(hi.y, 1e-6);
        }
    }
}

TEST_F(FurnSupports, HandlesAreRecordsOfTheirDimensions)
{
    TParamFurnHandleSinkRectangular h;
    h.L = 120;
    h.H = 40;
    h.G = 12;
    h.R = 5;
    TXBSDoc doc;
    h.SaveTo(&doc);
    // The class is chosen by the code SaveTo wrote, so the cast below fails if the kind isn't
    // registered or its code is wrong.
    const auto back = TParamFurnCustom::CreateFromNode(&doc);
    auto *r = dynamic_cast<TParamFurnHandleSinkRectangular *>(back.get());
    ASSERT_TRUE(r);
    EXPECT_DOUBLE_EQ(r->L, 120);
    EXPECT_DOUBLE_EQ(r->H, 40);

    TParamFurnHandleBracket bracket;
    bracket.SetMaterial(QStringLiteral("Скоба"));
    bracket.HandleType = TParamFurnHandleBracket::hbtRect;
    TXBSDoc b;
    bracket.SaveTo(&b);
    // The enum is stored by its name and not its number, so the name is part of the stored form.
    EXPECT_EQ(b.ReadString("HandleType"), QStringLiteral("hbtRect"));
    TFurnBuild built(bracket);
    EXPECT_EQ(built.Block->Name(), QStringLiteral("Скоба"));
    EXPECT_EQ(built.Block->Count(), 0);
}

} // namespace
