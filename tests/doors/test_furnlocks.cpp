#include "doors/ParamFurnLocks.h"

#include <gtest/gtest.h>

#include "FurnBuildChecks.h"
#include "ParamFurnTestKinds.h"

#include "geometry/GeomConsts.h"

#include <cmath>

namespace {

class FurnLocks : public ::testing::Test
{
protected:
    void SetUp() override { RegisterTestFurnKinds(); }
};

// A lock 40 high, its body 20 deep and 2·6 + 3 thick, its bolt 20 long.
void SetLock(TParamFurnCustomCastle &L)
{
    L.SetMaterial(QStringLiteral("Замок"));
    L.L1 = 40;
    L.L2 = 20;
    L.Z1 = 5;
    L.Z2 = 25;
    L.S = 6;
    for (int i = 0; i < 4; ++i) {
        L.Hole(i)->SetX(10 * i);
        L.Hole(i)->SetY(-7);
        L.Hole(i)->Hole()->d = 4;
        L.Hole(i)->Hole()->h = 12;
    }
}

TEST_F(FurnLocks, LockBodiesAndHolesCappedAtFour)
{
    const struct {
        int Count;
        int Holes;
    } cases[] = {{0, 0}, {2, 2}, {4, 4}, {6, 4}, {-1, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Count);
        TParamFurnCastleLock lock;
        SetLock(lock);
        lock.HoleCount = c.Count;
        TFurnBuild b(lock);
        ASSERT_EQ(b.Made.Bodies.size(), 2u);
        EXPECT_EQ(b.Made.Watertight(), "");
        // 20·40·15 and 20·20·3, side by side.
        EXPECT_NEAR(b.Made.Volume(), 12000 + 1200, 1e-6);
        TVector3d lo, hi;
        TBuiltFurn::Extent(b.Made.Bodies[0], lo, hi);
        EXPECT_TRUE(Near(lo, {-20, -20, -15}) && Near(hi, {0, 20, 0}));
        TBuiltFurn::Extent(b.Made.Bodies[1], lo, hi);
        EXPECT_TRUE(Near(lo, {0, -10, -9}) && Near(hi, {20, 10, -6}));
        ASSERT_EQ(int(b.Made.Fasteners.size()), c.Holes);
        const auto places = b.Made.HolePlaces(b.Block.get());
        for (int i = 0; i < c.Holes; ++i) {
            EXPECT_TRUE(Near(places[size_t(i)], {10.0 * i - 5, -7, 0}));
            // Turned over: drilled into the door from its face.
            const TVector3d dir = b.Made.Fasteners[size_t(i)]->NObjectToGlobal(
                b.Made.Fasteners[size_t(i)]->Holes()[0]->Direction);
            EXPECT_NEAR(dir.z, -b.Made.Fasteners[size_t(i)]->Holes()[0]->Direction.z, 1e-9);
        }
    }
    // A hole without a diameter is not drilled.
    TParamFurnCustomCastle lock;
    SetLock(lock);
    lock.HoleCount = 4;
    lock.Hole3()->Hole()->d = 0;
    EXPECT_EQ(TFurnBuild(lock).Made.Fasteners.size(), 3u);
}

TEST_F(FurnLocks, KeyLockAddsItsKeyHoleAndCylinder)
{
    TParamFurnCastleKey key;
    SetLock(key);
    key.HoleCount = 1;
    key.CenterHole()->d = 10;
    TFurnBuild b(key);
    ASSERT_EQ(b.Made.Bodies.size(), 3u);
    EXPECT_EQ(b.Made.Watertight(), "");
    // A cylinder of radius 5 and height 18 about x = -Z1.
    ASSERT_LT(b.DS.Model()->ModelBuildAccuracy(), 0.02);
    EXPECT_NEAR(TBuiltFurn::Volume(b.Made.Bodies[2]), Pi * 25 * 18, Pi * 25 * 18 * 0.005);
    TVector3d lo, hi;
    TBuiltFurn::Extent(b.Made.Bodies[2], lo, hi);
    EXPECT_NEAR((lo.x + hi.x) / 2, -5, 0.02);
    // The key hole belongs to the lock's assembly, the fixing hole to the block.
    ASSERT_EQ(b.Made.Fasteners.size(), 2u);
    EXPECT_TRUE(Near(b.Made.HolePlaces(b.Block.get())[0], {-5, 0, 0}));
    EXPECT_EQ(b.Made.Fasteners[0]->Owner(), b.Block->GetObjectByIndex(0));
    EXPECT_EQ(b.Made.Fasteners[1]->Owner(), b.Block.get());

    // Without a key hole diameter: neither hole nor cylinder.
    key.CenterHole()->d = 0;
    TFurnBuild none(key);
    EXPECT_EQ(none.Made.Bodies.size(), 2u);
    EXPECT_EQ(none.Made.Fasteners.size(), 1u);
}

TEST_F(FurnLocks, PlankLegFollowsTheDeepestHole)
{
    const struct {
        int Count;
        double X[3];
        double Thick;   // of the first leg
        int Holes;
    } cases[] = {
        {0, {40, 0, 0}, 10, 0},      // no holes: half the width
        {1, {40, 0, 0}, 50, 1},      // B/2 + 40
        {3, {5, 30, 12}, 40, 3},     // the largest X
        {5, {5, 30, 12}, 40, 3},     // capped at three
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Count);
        TParamFurnPlank p;
        p.B = 20;
        p.S1 = 10;
        p.S2 = 15;
        p.L = 50;
        p.HoleCount = c.Count;
        for (int i = 0; i < 3; ++i) {
            p.Hole(i)->SetX(c.X[i]);
            p.Hole(i)->SetY(4);
            p.Hole(i)->Hole()->d = 3;
        }
        TFurnBuild b(p);
        ASSERT_EQ(b.Made.Bodies.size(), 2u);
        EXPECT_EQ(b.Made.Watertight(), "");
        EXPECT_NEAR(TBuiltFurn::Volume(b.Made.Bodies[0]), 15 * 20 * c.Thick, 1e-6);
        TVector3d lo, hi;
        TBuiltFurn::Extent(b.Made.Bodies[0], lo, hi);
        EXPECT_TRUE(Near(lo, {-15, -10, -c.Thick}) && Near(hi, {0, 10, 0}));
        EXPECT_NEAR(TBuiltFurn::Volume(b.Made.Bodies[1]), 10 * 20 * 50, 1e-6);
        ASSERT_EQ(int(b.Made.Fasteners.size()), c.Holes);
        for (int i = 0; i < c.Holes; ++i)
            EXPECT_TRUE(Near(b.Made.HolePlaces(b.Block.get())[size_t(i)], {0, -6, -c.X[i]}));
    }
}

// A lift whose side mount is at (X, Y) and whose door mount is given by the
// panel's height: mirror switches turn the side mount over.
TEST_F(FurnLocks, LiftMountsAndMirrors)
{
    const struct {
        bool RX, RY;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.RX * 2 + c.RY);
        TParamFurnLiftTelescopic lift;
        lift.X = 60;
        lift.Y = 40;
        lift.S = 30;
        lift.L = 20;
        lift.T1 = 10;
        lift.T2 = -25;
        lift.HoleCountOnDoor = 6;   // capped at four
        lift.HoleCountOnSide = 2;
        lift.X1 = 70;
        lift.Y1 = 50;
        lift.X2 = 90;
        lift.Y2 = 30;
        for (auto *h : {lift.Hole1(), lift.Hole2(), lift.Hole3()})
            h->d = 5;
        lift.Prepare(300, c.RX, c.RY);
        TFurnBuild b(lift);
        const double p = c.RX ? -1 : 1, q = c.RY ? -1 : 1;
        EXPECT_TRUE(Near(lift.PosSide(), {p * 30, -40 * q, -60}));
        EXPECT_TRUE(Near(lift.PosDoor(), {p * 30, 280 * q, -13}));
        EXPECT_EQ(b.Made.Watertight(), "");
        // The disc at the side mount lies on the side's face, turned to the
        // cabinet's inside.
        TVector3d lo, hi;
        TBuiltFurn::Extent(b.Made.Bodies[0], lo, hi);
        EXPECT_NEAR(c.RX ? lo.x : hi.x, 4 * p, 1e-6);
        EXPECT_NEAR(c.RX ? hi.x : lo.x, 0, 1e-6);
        // Side mount hole, two side holes, four door holes.
        ASSERT_EQ(b.Made.Fasteners.size(), 7u);
        const auto places = b.Made.HolePlaces(b.Block.get());
        EXPECT_TRUE(Near(places[0], {0, -40 * q, -60}));
        EXPECT_TRUE(Near(places[1], {0, 10 * q, 10}));
        EXPECT_TRUE(Near(places[2], {0, -10 * q, 30}));
        EXPECT_TRUE(Near(places[3], {p * 30, 280 * q - 10, 0}));
        EXPECT_TRUE(Near(places[4], {p * 30, 280 * q + 25, 0}));
        // The door plate covers the door holes with 8 to spare: y from
        // -10 - 8 to 25 + 8 about the mount.
        TVector3d plo, phi;
        TBuiltFurn::Extent(b.Made.Bodies[2], plo, phi);
        EXPECT_NEAR(phi.y - plo.y, 16 + 35, 1e-6);
    }
}

TEST_F(FurnLocks, HingedLiftKneeByJointType)
{
    // Mounts 160 apart along (0.6, 0.8) in the side's (z, y) plane: arms of
    // 100 meet at (-109, -28) and (-13, -100); the second lies before the
    // side's front, so the joint type picks.
    using J = TParamFurnLiftHinge;
    const struct {
        J::TParamFurnJointType Type;
        T2DPoint Knee;
    } cases[] = {{J::jtInCabinet, {-109, -28}}, {J::jtToHinge, {-13, -100}}, {J::jtFromHinge, {-109, -28}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.Type));
        TParamFurnLiftHinge lift;
        lift.JointType = c.Type;
        lift.X = 109;
        lift.Y = 128;
        lift.S = 20;
        lift.L = 50;
        lift.Prepare(50, false, false);
        TFurnBuild b(lift);
        EXPECT_DOUBLE_EQ(lift.Arm(), 100);
        EXPECT_NEAR(lift.Knee().x, c.Knee.x, 1e-6);
        EXPECT_NEAR(lift.Knee().y, c.Knee.y, 1e-6);
        EXPECT_EQ(b.Made.Watertight(), "");
    }
}

TEST_F(FurnLocks, HingedLiftArmsAndCoincidingMounts)
{
    // 300 apart: arms of 0.6 of it.
    TParamFurnLiftHinge far;
    far.X = 13;
    far.S = 20;
    far.Prepare(300, false, false);
    TFurnBuild b(far);
    EXPECT_DOUBLE_EQ(far.Arm(), 180);
    const T2DPoint P{-13, 0}, D{-13, 300};
    EXPECT_NEAR(Distance2D(far.Knee(), P), 180, 1e-6);
    EXPECT_NEAR(Distance2D(far.Knee(), D), 180, 1e-6);
    EXPECT_LT(far.Knee().x, -13);
    EXPECT_EQ(b.Made.Watertight(), "");

    // Both mounts in one place: the lever folds back one arm into the
    // cabinet and the lever is still one closed plate.
    TParamFurnLiftHinge same;
    same.X = 13;
    same.S = 20;
    same.L = 40;
    same.Prepare(40, false, false);
    TFurnBuild s(same);
    EXPECT_NEAR(same.Knee().x, -113, 1e-9);
    EXPECT_NEAR(same.Knee().y, 0, 1e-9);
    EXPECT_EQ(s.Made.Watertight(), "");
    TVector3d lo, hi;
    TBuiltFurn::Extent(s.Made.Bodies.back(), lo, hi);
    EXPECT_NEAR(lo.z, -113 - 7, 0.02);
    EXPECT_NEAR(hi.z, -13 + 7, 0.02);
}

TEST_F(FurnLocks, TelescopicLiftRunsBetweenItsMounts)
{
    TParamFurnLiftTelescopic lift;
    lift.X = 100;
    lift.Y = 50;
    lift.S = 25;
    lift.L = 30;
    lift.Prepare(230, false, false);
    TFurnBuild b(lift);
    ASSERT_EQ(b.Made.Bodies.size(), 5u + 4u);
    EXPECT_EQ(b.Made.Watertight(), "");
    // The cylinder starts 20 behind the side mount on the line to the door
    // mount and is 0.6·c + 20 long.
    const TVector3d dir = (lift.PosDoor() - lift.PosSide()) * (1 / (lift.PosDoor() - lift.PosSide()).Length());
    TExtrusionBody *cyl = b.Made.Bodies[5];
    EXPECT_TRUE(Near(cyl->Position(), lift.PosSide() - dir * 20, 1e-9));
    EXPECT_TRUE(Near(cyl->NObjectToGlobal(TVector3d(0, 0, 1)), dir, 1e-9));
}

} // namespace
