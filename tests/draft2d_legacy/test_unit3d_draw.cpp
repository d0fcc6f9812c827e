// The 3D drawing primitives of rotated panel pictures.
#include "draft2d/legacy/Unit3DDatDraw.h"

#include "KarkasFixtures.h"

#include <gtest/gtest.h>

#include <numbers>

using namespace legacy::unit3d;

namespace {

constexpr double Pi = std::numbers::pi;

class Unit3DTest : public testing::Test
{
protected:
    void SetUp() override { DraftState().DrawOff = true; }
    void TearDown() override
    {
        Placement3D() = {};
        DraftState().DrawOff = false;
    }

    // The box of the lines and circles of Out (blocks walked into).
    static void Box(const TOblBufer &Out, Pnt &Lo, Pnt &Hi)
    {
        Lo = {1e300, 1e300};
        Hi = {-1e300, -1e300};
        for (int i = 0; i < Out.Count(); ++i) {
            Pnt a, b;
            Out.Items(i)->Gabarit(a, b);
            AddPntToBox(a, Lo, Hi);
            AddPntToBox(b, Lo, Hi);
        }
    }
    static int Count(const TOblBufer &B, int Kind)
    {
        int n = 0;
        for (int i = 0; i < B.Count(); ++i)
            n += B.Items(i)->nom == Kind;
        return n;
    }
};

} // namespace

TEST_F(Unit3DTest, PanelsSeenFromTheFront)
{
    struct Case
    {
        int Tip;
        Pnt3 P;
        Pnt Lo, Hi;
    };
    // A frontal panel is its contour; a horizontal one spans its contour's x
    // across and its front face depth Z..Z + 16 upwards; a vertical one its
    // depth across and its contour's y upwards.
    for (const Case c : {Case{3, {7, 0, 0}, {0, 0}, {100, 50}}, Case{2, {0, 20, 0}, {0, 20}, {100, 36}},
                         Case{1, {0, 0, 30}, {30, 0}, {46, 50}}}) {
        auto b = KarkasPanel(c.Tip, c.P, 0, 0, 100, 50, 16);
        TOblBufer out(TempLayerNumber);
        DrawBlockMPrizma(out, *b, 1, 0, 0, 0);
        ASSERT_GT(out.Count(), 0) << c.Tip;
        Pnt lo, hi;
        Box(out, lo, hi);
        EXPECT_NEAR(lo.xp, c.Lo.xp, 1e-9) << c.Tip;
        EXPECT_NEAR(lo.yp, c.Lo.yp, 1e-9) << c.Tip;
        EXPECT_NEAR(hi.xp, c.Hi.xp, 1e-9) << c.Tip;
        EXPECT_NEAR(hi.yp, c.Hi.yp, 1e-9) << c.Tip;
        for (int i = 0; i < out.Count(); ++i)
            EXPECT_EQ(out.Items(i)->tipl, 1);
    }
    // The frontal panel's lines lie on its contour: the faces' edges tagged
    // 1 and 2, the connecting edges (seen end on) refused.
    auto f = KarkasPanel(3, {7, 0, 0}, 0, 0, 100, 50, 16);
    TOblBufer out(TempLayerNumber);
    DrawBlockMPrizma(out, *f, 1, 0, 0, 0);
    ASSERT_EQ(out.Count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out.Items(i)->inkont, i % 2 + 1);
}

TEST_F(Unit3DTest, HolesArcsAndSkippedTypes)
{
    // A round hole seen along its axis is one circle.
    auto b = KarkasPanel(3, {0, 0, 0}, 0, 0, 100, 50, 16, {{{50, 25}, 10}});
    TOblBufer out(TempLayerNumber);
    DrawBlockMPrizma(out, *b, 1, 0, 0, 0);
    EXPECT_EQ(Count(out, ekOkr), 1);
    EXPECT_EQ(Count(out, ekLin), 8);
    // Seen from aside it is two outline lines between its two ends.
    DrawBlockMPrizma(out, *b, 1, Pi / 2, 0, 0);
    EXPECT_EQ(Count(out, ekOkr), 0);

    // Elements of line types 4 and 10 make no edges.
    auto t = KarkasPanel(3, {0, 0, 0}, 0, 0, 100, 50, 16);
    t->KonturPaneli()->AllClear();
    AddLin(t->KonturPaneli(), {}, 4, 0, 0, -1, LIN{{0, 0}, {100, 0}});
    AddLin(t->KonturPaneli(), {}, 10, 0, 0, -1, LIN{{0, 0}, {0, 50}});
    DrawBlockMPrizma(out, *t, 1, 0.3, 0.2, 0.1);
    EXPECT_EQ(out.Count(), 0);

    // An arc whose end angle is below its start runs through 2*pi: from 300
    // to 60 degrees it passes angle 0, at x = centre + r.
    TOblBufer k(TempLayerNumber);
    DUGA d;
    d.ORN = true;
    d.pl3 = {0, 0};
    d.pl1 = {10 * std::cos(5 * Pi / 3), 10 * std::sin(5 * Pi / 3)};
    d.pl2 = {10 * std::cos(Pi / 3), 10 * std::sin(Pi / 3)};
    AddDug(&k, {}, 1, 0, 0, -1, d);
    TPrizma arc({}, k, 3, 0, 16);
    ASSERT_EQ(arc.ml.size(), 1u);
    const auto &cyl = static_cast<const TDugaCilindra &>(*arc.ml[0]);
    double maxX = -1e300;
    for (const auto &s : cyl.Duga3DN->ml)
        maxX = std::max({maxX, s->BegL.Sheet().xp, s->EndL.Sheet().xp});
    EXPECT_NEAR(maxX, 10, 0.1);   // not 5: the arc passes angle 0

    // Below radius 0.5 the step is a quarter of pi.
    TDuga3D small({}, {0, 0, 0}, 0.4, 0, Pi, 3, 1);
    EXPECT_EQ(small.ml.size(), 4u);
    TDuga3D none({}, {0, 0, 0}, 5, 0, Pi, 5, 1);
    EXPECT_TRUE(none.ml.empty());
}

TEST_F(Unit3DTest, Placement)
{
    // Zero placement angles: the point is only mirrored in y, wherever the
    // centre is.
    Placement3D().Centre = {100, 200, 300};
    TPoint3D p(1, 2, 3);
    EXPECT_EQ(p.tp, (Pnt3{1, -2, 3}));
    p.Affin3D(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(p.tp, (Pnt3{2, 1, 3}));
    // A quarter turn of the first angle turns (b, d) about the centre.
    Placement3D().Centre = {0, 0, 0};
    Placement3D().a1 = Pi / 2;
    TPoint3D q(1, 0, 0);
    EXPECT_NEAR(q.tp.xp, 0, 1e-12);
    EXPECT_NEAR(q.tp.yp, 0, 1e-12);
    EXPECT_NEAR(q.tp.zp, -1, 1e-12);

    // A frontal panel turned a quarter about the axis across stands on its
    // edge: seen from the front it is as wide and as high as it is thick.
    auto b = KarkasPanel(3, {0, 0, 0}, 0, 0, 100, 50, 16);
    b->fiz = Pi / 2;
    TOblBufer out(TempLayerNumber);
    DrawBlockMPrizma(out, *b, 1, 0, 0, 0);
    Pnt lo, hi;
    Box(out, lo, hi);
    EXPECT_NEAR(hi.xp - lo.xp, 100, 1e-6);
    EXPECT_NEAR(hi.yp - lo.yp, 16, 1e-6);
}

TEST_F(Unit3DTest, FacingsAsBlocks)
{
    auto cab = KarkasCabinet();
    TBlockM &door = *cab[6];
    TOblBufer out(TempLayerNumber);
    door.OblPlastik.Items(0)->jrk = true;
    DrawBlockMPrizma(out, door, 1, 0, 0, 0);
    ASSERT_EQ(Count(out, ekBlock), 1);
    const TElement *blk = nullptr;
    for (int i = 0; i < out.Count(); ++i)
        if (out.Items(i)->nom == ekBlock)
            blk = out.Items(i);
    ASSERT_NE(blk, nullptr);
    EXPECT_EQ(blk->BlockName(), QStringLiteral("~$PL0"));
    EXPECT_TRUE(blk->jrk);
    EXPECT_EQ(blk->TMPAdres, door.OblPlastik.Items(0));
    EXPECT_EQ(door.OblPlastik.Items(0)->AdrBlock, blk);
    EXPECT_GT(blk->NestedBufer()->Count(), 0);
    EXPECT_EQ(Placement3D().Target, nullptr);
}
