/*
 * Checks a grip list on a small raster: drawing and erasing marks, finding the grip near a point,
 * and capturing one during a drag. The scale of one pixel per unit lets coordinates, apertures and
 * pixels be compared directly. Tests that need the highlighted element call Edit first, which
 * makes the layer's single line the current element in the global drafting state; the others work
 * on the list alone.
 */
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include "DraftFixtures.h"

namespace {

class ShapeListTest : public DraftModelTest
{
protected:
    void SetUp() override
    {
        // One model unit per pixel: apertures of 4 and 5 units; y up from
        // pixel row 60.
        DraftState().PixPerMmX = 1;
        DraftState().PixPerMmY = 1;
        DraftState().PaintHeight = 60;
        Layer.Add(MakeLine(0, 0, 10, 0));
    }
    void TearDown() override
    {
        // The drafting state is global, so the usual 96 pixels per inch (about 3.78 per mm) is put
        // back for later tests.
        DraftState().PixPerMmX = 96 / 25.4;
        DraftState().PixPerMmY = 96 / 25.4;
        DraftState().PaintHeight = 0;
        DraftModelTest::TearDown();
    }
    // The element of Layer under edit.
    void Edit(TShapeList &L)
    {
        Primitiv &p = DraftState().TekPrimitivy[0];
        p.npr = ekLin;
        p.OblAdres = &Layer;
        p.adres = 0;
        L.Init();
    }

    TRecordingHooks Hooks;
    // Declared after Hooks, so it is destroyed first and never outlives the object it points to.
    TDraftHooksScope Scope{&Hooks};
    TOblBufer Layer{1};
};

TEST_F(ShapeListTest, AMarkDrawnTwiceVanishes)
{
    TImageTarget target(64, 64);
    TShapeList &grips = ShapeList();
    Edit(grips);
    const QRect around(20, 20, 20, 20);   // away from the highlighted line
    grips.Add({30, 30});
    EXPECT_TRUE(Layer.Items(0)->jrk);   // the first grip highlights the element
    EXPECT_TRUE(grips.Shapes(1).ris);
    EXPECT_FALSE(target.Blank(around));
    // Add has already drawn the mark once, so this second drawing cancels it.
    grips.Draw(1);
    EXPECT_TRUE(target.Blank(around));

    const QRect aboveLine(0, 2, 64, 56);   // the test line draws on row 0, the grips' line is row 60
    grips.Copy({5, 5});   // counted as drawn, not drawn
    EXPECT_TRUE(grips.Shapes(2).ris);
    EXPECT_TRUE(target.Blank(aboveLine));
    TShapePnt undrawn;
    undrawn.Delete();
    EXPECT_TRUE(target.Blank(aboveLine));

    grips.Cleer();
    EXPECT_EQ(grips.Count(), 0);
    EXPECT_FALSE(Layer.Items(0)->jrk);
    EXPECT_THROW(grips.Point(1), EListError);
    // InitMas(n) takes KomPoints[1] to KomPoints[n]; the array ends at index 10, so 11 is out of
    // range.
    EXPECT_THROW(grips.InitMas(11), ERangeError);
}

TEST_F(ShapeListTest, NothingUnderEditDrawsNothing)
{
    TImageTarget target(64, 64);
    TShapeList grips;
    grips.Add({1, 1});
    EXPECT_TRUE(target.Blank());
    EXPECT_FALSE(Layer.Items(0)->jrk);

    DraftState().KomPoints[1] = {3, 3};
    DraftState().KomPoints[2] = {4, 4};
    Edit(grips);
    grips.InitMas(2);
    EXPECT_EQ(grips.Count(), 2);
    EXPECT_EQ(grips.Point(2), (Pnt{4, 4}));
    // Unlike Cleer, this leaves the element highlighted.
    grips.ClrForProp();
    EXPECT_TRUE(Layer.Items(0)->jrk);
}

TEST_F(ShapeListTest, FindTakesOnlyAGripNearerInBothCoordinates)
{
    TShapeList grips;
    // An empty list still gives 1, so the result alone does not prove that a grip exists.
    EXPECT_EQ(grips.FindAny({0, 0}), 1);
    EXPECT_FALSE(grips.Find({0, 0}));
    grips.Add({1, 0});
    grips.Add({0, 0.5});
    grips.Add({9, 9});
    EXPECT_TRUE(grips.Find({0, 0}));
    // Grip 2 is closer in x (0 against 1) but not in y (0.5 against 0), so grip 1 stays chosen.
    // FindAny below picks grip 2.
    EXPECT_EQ(grips.nom, 1);
    EXPECT_FALSE(grips.Find({20, 0}));
    EXPECT_EQ(grips.nom, 0);
    EXPECT_EQ(grips.FindAny({0, 0}), 2);
    EXPECT_EQ(grips.FindAny({8, 8}), 3);
    EXPECT_TRUE(grips.FindSowpali({1, 0.0005}));
    EXPECT_FALSE(grips.FindSowpali({1, 0.01}));

    grips.AddNew({1.5, 0.2});   // within the aperture of grip 1
    EXPECT_EQ(grips.Count(), 3);
    // Later grips move down one number.
    grips.DeletePnt(1);
    EXPECT_EQ(grips.Point(1), (Pnt{0, 0.5}));
}

TEST_F(ShapeListTest, DragCapturesOnceAndReleasesFarAway)
{
    TShapeList grips;
    grips.Add({10, 10});
    Pnt p{12, 13};
    grips.FindMove(p);
    EXPECT_EQ(p, (Pnt{10, 10}));
    EXPECT_TRUE(grips.Shapes(1).es);
    // While captured, a point still near the grip passes through unchanged; only going far away,
    // as to (30, 30), releases it and allows a new capture.
    p = {11, 9};
    grips.FindMove(p);
    EXPECT_EQ(p, (Pnt{11, 9}));
    p = {30, 30};
    grips.FindMove(p);
    EXPECT_FALSE(grips.Shapes(1).es);
    p = {11, 11};
    grips.FindMove(p);
    EXPECT_EQ(p, (Pnt{10, 10}));
}

} // namespace
