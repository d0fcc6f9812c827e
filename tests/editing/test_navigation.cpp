// Looking around with the base hooks: the middle-button view gesture,
// viewport borders, points brought back into the view, wheel zoom.
#include "ActionHarness.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/GLUtils.h"
#include "kernel3d/Viewport3D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// Runs a bare tool against a fake view, without a control. The members depend on their order:
// Options takes the view's designer, and Drive is bound to Action while that is still empty; the
// constructor body fills it afterwards.
struct Navigation : ::testing::Test
{
    TFakeActionView View;
    TActionOptions Options{&View.Designer, nullptr, nullptr};
    TActionPtr Action;
    TActionDriver Drive{View, Action};

    Navigation()
    {
        View.Designer.Camera()->SetPerspective(false);
        Options.MiddleButtonChangeView = true;
        Options.GridEnabled = false;
        TRecordingAction::Reset(nullptr);
        Action = TActionClass::Of<TRecordingAction>().Create(&View, nullptr, &Options, nullptr);
    }
    // The dead zone of the gesture for the fake's 1800-pixel screen.
    static constexpr int D = 1800 / 90 + (1800 / 90) / 5;
};

// The angles a fresh camera takes for a view.
std::pair<double, double> AnglesOf(TProjection3d P)
{
    // A separate designer, so that reading the reference angles does not disturb the camera under
    // test.
    TDesigner3D ds;
    ds.SetAnimateTime(0);
    ds.Camera()->SetProjection(P);
    return {ds.Camera()->AngleX(), ds.Camera()->AngleY()};
}
} // namespace

TEST_F(Navigation, MiddleGestureChoosesViews)
{
    struct Case
    {
        const char *Name;
        // Measured from the gesture's centre at (110, 100), not from the press at (100, 100).
        int Dx, Dy;
        bool Inv, Fixed;
        int Index;             // at the last move
        TProjection3d Applied; // p3dNone: nothing applied at release
    } cases[] = {
        {"dead zone", D - 1, 0, false, false, 5, p3dAutoStandart},
        {"dead zone, fixed projection", D - 1, 0, false, true, -1, p3dNone},
        {"right", 2 * D, D / 2, false, false, 3, p3dAutoRight},
        {"right, inverted", 2 * D, D / 2, true, false, 3, p3dAutoLeft},
        {"up", 0, -2 * D, false, false, 2, p3dAutoBottom},
        {"beyond 3D", 3 * D + 1, 0, false, false, -1, p3dNone},
        {"beyond D both ways", D + 1, D + 1, false, false, -1, p3dNone},
    };
    // D is 20 + 4 = 24 pixels. A move of (48, 12) picks index 3; inverting the direction keeps
    // that index and turns the view applied from right to left. At 73 pixels along one axis, or 25
    // along both, the choice is dropped and the camera rotates freely.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TCamera3D *cam = View.Designer.Camera();
        // The cases share one camera, so each starts from the front view again, whatever the
        // previous one left.
        cam->SetProjection(p3dFront);
        cam->SetFixedProjection(c.Fixed);
        Options.MiddleButtonInvDir = c.Inv;
        const double ax = cam->AngleX(), ay = cam->AngleY();
        Drive.Press(mbMiddle, 100, 100);
        // The gesture's centre is the first move, not the press.
        Drive.Move(110, 100);
        Drive.Move(110 + c.Dx / 2, 100 + c.Dy / 2);
        Drive.Move(110 + c.Dx, 100 + c.Dy);
        // Picks out the two cases that go over to free rotation. The fixed projection also expects
        // -1, but there nothing may turn, so it takes the other branch.
        if (c.Applied == p3dNone && c.Index == -1 && !c.Fixed) {
            EXPECT_TRUE(Action->MiddleRotate());
            EXPECT_FALSE(cam->FixedProjection()) << "free rotation";
        } else
            EXPECT_EQ(Action->SelectViewIndex(), c.Index);
        Drive.Release(mbMiddle, 110 + c.Dx, 100 + c.Dy);
        EXPECT_FALSE(Action->ViewSelectionShown());
        if (c.Applied == p3dNone) {
            // After free rotation the angles depend on the drag and are not compared. With a fixed
            // projection they must be exactly those from before the press.
            if (c.Fixed) {
                EXPECT_DOUBLE_EQ(cam->AngleX(), ax);
                EXPECT_DOUBLE_EQ(cam->AngleY(), ay);
            }
        } else {
            const auto a = AnglesOf(c.Applied);
            EXPECT_NEAR(cam->AngleX(), a.first, 1e-9);
            EXPECT_NEAR(cam->AngleY(), a.second, 1e-9);
        }
        // Moves the fake clock on by a second, so the next press stands apart from this one.
        View.Tick += 1000;
    }
}

TEST_F(Navigation, BorderDragRefusedWhenAViewportGetsTooNarrow)
{
    TDesigner3D &ds = View.Designer;
    TViewport3D *a = ds.Viewports(0);
    TViewport3D *b = ds.AddViewport();
    // Both edges meet at 0.5, which is pixel 200 of the view's 400, where the press below lands.
    a->SetRight(0.5);
    b->SetLeft(0.5);
    ds.CamerasChanged();
    Drive.Press(mbLeft, 200, 150);
    ASSERT_TRUE(Action->MovingViewBorder());
    Drive.Move(40, 150); // 0.1 of the width: refused
    // A refused move leaves both edges alone but does not end the drag: the next move, to 100 /
    // 400 = 0.25, is accepted. The two edges must stay equal, or the views would overlap or leave
    // a gap.
    EXPECT_DOUBLE_EQ(a->Right(), 0.5);
    EXPECT_DOUBLE_EQ(b->Left(), 0.5);
    Drive.Move(100, 150);
    EXPECT_DOUBLE_EQ(a->Right(), 0.25);
    EXPECT_DOUBLE_EQ(b->Left(), 0.25);
    Drive.Release(mbLeft, 100, 150);
    EXPECT_FALSE(Action->MovingViewBorder());
    // Hovering a border shows the sizing cursor.
    Drive.Move(100, 150);
    EXPECT_EQ(View.Shape, Qt::SizeHorCursor);
}

TEST_F(Navigation, PointBroughtBackIntoView)
{
    TDesigner3D &ds = View.Designer;
    struct Case
    {
        int X, Y, ToX, ToY;
        double MoveX, MoveY;
    } cases[] = {
        {-5, 10, 20, 10, 25, 0},
        {400, 10, 400, 10, 0, 0}, // exactly at the width: inside
        {401, 310, 380, 280, -21, 30},
    };
    // A point outside goes to 20 pixels within the edge it crossed, and the camera moves by the
    // same distance. From 401 to 380 is -21. Vertically the sign turns, as pixels count downwards:
    // 310 to 280 gives +30.
    for (const Case &c : cases) {
        // The shift adds up in the camera, so it is cleared for each case.
        ds.SetMoveX(0);
        ds.SetMoveY(0);
        int x = c.X, y = c.Y;
        // x and y are changed in place, hence the copies of the case's values.
        Action->AdjustPointAndCameraToViewport(x, y);
        EXPECT_EQ(x, c.ToX);
        EXPECT_EQ(y, c.ToY);
        EXPECT_DOUBLE_EQ(ds.MoveX(), c.MoveX);
        EXPECT_DOUBLE_EQ(ds.MoveY(), c.MoveY);
    }
}

TEST_F(Navigation, WheelZoomKeepsTheCursorInPlace)
{
    TDesigner3D &ds = View.Designer;
    // The wheel zooms about the last cursor position, so the move has to come first; it also sets
    // Pos3.
    Drive.Move(300, 80);
    const TVector3d p = Action->Pos3();
    const T2DPoint before = ds.ModelToScreen(p);
    const double s = ds.Scale();
    // Turned away from the user (a positive delta) the wheel zooms in.
    Drive.Wheel(120);
    EXPECT_NEAR(ds.Scale(), s * 1.2, 1e-9);
    // The same model point is projected again. A change of scale alone would shift it on the
    // screen, so the zoom has to move the camera as well.
    const T2DPoint after = ds.ModelToScreen(p);
    EXPECT_NEAR(after.x, before.x, 1e-6);
    EXPECT_NEAR(after.y, before.y, 1e-6);
    // Towards the user it zooms out.
    Drive.Wheel(-120);
    EXPECT_NEAR(ds.Scale(), s, 1e-9);
    Drive.Wheel(-120);
    EXPECT_NEAR(ds.Scale(), s / 1.2, 1e-9);
}

TEST_F(Navigation, LeftDragRotatesOnlyWhenFreeAndWithoutShift)
{
    TCamera3D *cam = View.Designer.Camera();
    const double ay = cam->AngleY();
    Drive.Keys = ssShift;
    // The same 60 pixel drag is made three times, with just the condition changed, so the last one
    // proves that it would have turned the camera.
    Drive.Drag(mbLeft, 100, 100, 160, 100);
    EXPECT_DOUBLE_EQ(cam->AngleY(), ay);
    Drive.Keys = 0;
    cam->SetFixedProjection(true);
    Drive.Drag(mbLeft, 100, 100, 160, 100);
    EXPECT_DOUBLE_EQ(cam->AngleY(), ay);
    cam->SetFixedProjection(false);
    Drive.Drag(mbLeft, 100, 100, 160, 100);
    EXPECT_NE(cam->AngleY(), ay);
}

namespace {
// Keeps what the overlay draws: the primitives with their vertices, and the
// colour and point size they were drawn with.
struct TOverlayRecorder : IGLOverlay
{
    struct TPrimitive
    {
        TGLBeginMode Mode;
        std::vector<T2DPoint> Points;
        TGLColor4 Color;
    };
    std::vector<TPrimitive> Primitives;
    TGLColor4 Color{0, 0, 0, 1};
    float Width = 1, Size = 1;
    // The colour is copied when a primitive begins, so a later change within it is not recorded.
    void Begin(TGLBeginMode Mode) override { Primitives.push_back({Mode, {}, Color}); }
    void End() override {}
    // Adds to the primitive begun last, so a Begin must come first: back() of an empty list is
    // undefined.
    void Vertex2d(double x, double y) override { Primitives.back().Points.push_back({x, y}); }
    void Vertex3d(double x, double y, double) override { Vertex2d(x, y); }
    void Vertex2f(float x, float y) override { Vertex2d(x, y); }
    void Color4f(float r, float g, float b, float a) override { Color = {r, g, b, a}; }
    TGLColor4 CurrentColor() override { return Color; }
    void LineWidth(float W) override { Width = W; }
    float CurrentLineWidth() override { return Width; }
    void PointSize(float S) override { Size = S; }
};
} // namespace

TEST_F(Navigation, GridOfFourPixelStepsDrawsOnlyLines)
{
    TDesigner3D &ds = View.Designer;
    TOverlayRecorder rec;
    // The designer outlives this local recorder, so the target is set back to null at the end of
    // the test.
    ds.SetGLTarget(&rec);
    // The grid needs a fixed projection; the last part of the test releases it and expects nothing
    // drawn.
    ds.Camera()->SetFixedProjection(true);
    Options.GridEnabled = true;
    // Given in millimetres but chosen in pixels, so the 4 pixel step holds at any scale.
    Options.GridSize = 4 * ds.MillimetersInPixel();
    ds.On2DPaintForAction(ds.Canvas());
    EXPECT_FALSE(Action->DrawGrid());
    EXPECT_TRUE(Action->DrawGridLines());
    ASSERT_EQ(rec.Primitives.size(), 1u);
    const auto &lines = rec.Primitives[0];
    EXPECT_EQ(lines.Mode, bmLines);
    EXPECT_NEAR(lines.Color[3], 0.1, 1e-6);
    // Vertical lines first, one every 40 pixels across the whole height.
    ASSERT_GE(lines.Points.size(), 4u);
    // In bmLines two vertices make a line, so points 0 and 2 begin neighbouring lines. At 4 pixels
    // a step, 40 pixels means a line at every tenth step.
    EXPECT_NEAR(lines.Points[2].x - lines.Points[0].x, 40, 1e-6);
    EXPECT_DOUBLE_EQ(lines.Points[1].y, 300);

    // Bigger steps draw points too, with the grid's point size.
    rec.Primitives.clear();
    Options.GridSize = 25 * ds.MillimetersInPixel();
    Options.GridPointSize = 3;
    ds.On2DPaintForAction(ds.Canvas());
    EXPECT_TRUE(Action->DrawGrid());
    // At 25 pixels a step there are two primitives, the points first and then the lines.
    ASSERT_EQ(rec.Primitives.size(), 2u);
    EXPECT_EQ(rec.Primitives[0].Mode, bmPoints);
    EXPECT_FLOAT_EQ(rec.Size, 3);

    // Rotating freely, the grid is neither drawn nor snapped to.
    rec.Primitives.clear();
    ds.Camera()->SetFixedProjection(false);
    ds.On2DPaintForAction(ds.Canvas());
    EXPECT_TRUE(rec.Primitives.empty());
    EXPECT_FALSE(Action->GridActive());
    ds.SetGLTarget(nullptr);
}
