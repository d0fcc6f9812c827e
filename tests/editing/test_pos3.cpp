// The 3D cursor: capture and near points, ortho, the grid, a fixed cursor.
#include "ActionHarness.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Triangles3D.h"
#include "kernel3d/Model3D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
struct Pos3 : ::testing::Test
{
    TFakeActionView View;
    TActionOptions Options{&View.Designer, nullptr, nullptr};
    TFakeDynParameters Params;
    TActionPtr Action;
    TActionDriver Drive{View, Action};

    Pos3()
    {
        View.Designer.Camera()->SetPerspective(false);
        Options.CapturePoints = true;
        Options.GridEnabled = false;
        TRecordingAction::Reset(nullptr);
        Action = TActionClass::Of<TRecordingAction>().Create(&View, &Params, &Options, nullptr);
        Action->SetShowPoints(true);
    }
    // Puts the one binding point of an empty model (the origin of the
    // user coordinate system) at window point (X, Y), in fractions of pixels.
    TVector3d PointAt(double X, double Y)
    {
        // The view ray of a pixel runs through its centre, half a pixel on.
        const TVector3d p = View.Designer.Get3dPointOnPlane(X - 0.5, Y - 0.5, TVector3d(0, 0, 0));
        View.Designer.SetCoordinateSystem(MakeTranslationMatrixV(p));
        return p;
    }
};
} // namespace

TEST_F(Pos3, CapturedOrNearByScreenDistance)
{
    struct Case
    {
        double Offset;
        bool Captured, Near;
    } cases[] = {
        {20, false, true},   // within five times 6 pixels: shown dashed
        {7.9, true, false},  // nearer than 6 + 2
        {8.1, false, true},
        {31, false, false},  // beyond the search
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Offset);
        const TVector3d p = PointAt(200 + c.Offset, 150);
        Drive.Move(10, 10);
        Drive.Move(200, 150);
        EXPECT_EQ(Action->PointAvailable(), c.Captured);
        EXPECT_EQ(Options.FShowNearPoint, c.Near);
        const T2DPoint s = View.Designer.ModelToScreen(Action->Pos3());
        if (c.Captured) {
            EXPECT_NEAR((Action->Pos3() - p).Length(), 0, 1e-6);
            // Stored in the user coordinate system: the origin there.
            EXPECT_NEAR(Params.Position.X(), 0, 1e-6);
        } else
            EXPECT_NEAR(s.x, 200.5, 0.01) << "on the plane under the mouse";
    }
}

TEST_F(Pos3, FixedCursorStaysWithinThreePixels)
{
    Drive.Move(100, 100);
    Action->FixPos3(TVector3d(1, 2, 3), 100, 100);
    Drive.Move(103, 97);
    EXPECT_NEAR((Action->Pos3() - TVector3d(1, 2, 3)).Length(), 0, 1e-9);
    Drive.Move(104, 100);
    EXPECT_GT((Action->Pos3() - TVector3d(1, 2, 3)).Length(), 1e-3) << "leaving the square frees the cursor";
}

TEST_F(Pos3, OrthoLocksNearAxisLines)
{
    Options.CapturePoints = false;
    TDesigner3D &ds = View.Designer;
    Drive.Move(200, 150);
    Action->BeginOrtho3();
    const TVector3d o = Action->Pos3();
    const double mm = ds.MillimetersInPixel();
    int xa, ya, za;
    ds.FindObservedPlane(xa, ya, za);
    auto coord = [](const TVector3d &v, int a) { return a == 0 ? v.x : a == 1 ? v.y : v.z; };
    // 100 pixels along, 5 across: about 2.9 degrees, locked to the line.
    Drive.Move(300, 145);
    EXPECT_NEAR(coord(Action->Pos3(), ya), coord(o, ya), 1e-9);
    // 100 along, 20 across: 11 degrees, free.
    Drive.Move(300, 130);
    EXPECT_NEAR(std::abs(coord(Action->Pos3(), ya) - coord(o, ya)), 20 * mm, 0.01 * mm);
    Action->EndOrtho3();
    Drive.Move(300, 145);
    EXPECT_NEAR(std::abs(coord(Action->Pos3(), ya) - coord(o, ya)), 5 * mm, 0.01 * mm);
}

TEST_F(Pos3, GridSnapsToCoarseStepUntilPointsAreDrawn)
{
    Options.CapturePoints = false;
    Options.GridEnabled = true;
    Options.GridSize = 10;
    TDesigner3D &ds = View.Designer;
    ds.Camera()->SetFixedProjection(true);
    Drive.Move(123, 77);
    const TMatrix4 mv = ds.CurModelViewMatrix();
    const TVector3d v = VectorTransform(Action->Pos3(), mv);
    const TVector3d o = VectorTransform(TVector3d(0, 0, 0), mv);
    // No paint has drawn grid points yet: the ten-times coarser grid.
    EXPECT_NEAR(std::remainder(v.x - o.x, 100), 0, 1e-6);
    EXPECT_NEAR(std::remainder(v.y - o.y, 100), 0, 1e-6);
    Action->SetIgnoreGrid(true);
    Drive.Move(124, 77);
    const TVector3d w = VectorTransform(Action->Pos3(), ds.CurModelViewMatrix());
    EXPECT_GT(std::abs(std::remainder(w.x - o.x, 100)), 1e-3);
}

TEST_F(Pos3, ClosestPointCommandAtAnyDistance)
{
    const TVector3d p = PointAt(390, 290);
    Drive.Move(5, 5);
    Action->CursorToClosestPoint();
    EXPECT_NEAR((Action->Pos3() - p).Length(), 0, 1e-6);
    EXPECT_TRUE(Action->PointAvailable());
    // The cursor is fixed where the point is shown until the mouse leaves.
    const TPoint s = View.Designer.ModelCoordToScreen(p);
    Drive.Move(s.X + 2, s.Y);
    EXPECT_NEAR((Action->Pos3() - p).Length(), 0, 1e-6);
}

TEST_F(Pos3, MoveCursorOnlyInsideUnlessForced)
{
    View.SystemCursor = TPoint{0, 0}; // outside the client area
    EXPECT_FALSE(Action->MoveCursor(10, 10, false));
    EXPECT_EQ(View.CursorMoves, 0);
    EXPECT_TRUE(Action->MoveCursor(10, 10, true));
    EXPECT_EQ(View.SystemCursor.X, 110);
    View.CursorError = 5;
    EXPECT_FALSE(Action->MoveCursor(20, 20, false));
}


namespace {
// A quarter arc of radius 50 about the origin in the XY plane, from 0 to 90
// degrees, and a line from (100, -50) to (100, 50); the view looks down z.
struct PointOnEdge : Pos3
{
    PointOnEdge()
    {
        TDesigner3D &ds = View.Designer;
        auto *body = TObject3D::CreateOwned<TSolidBody>(ds.Model());
        T3DEdgeList *edges = body->Edges();
        T3DEdge *arc = edges->AddArc();
        arc->SetCenter(TVector3d(0, 0, 0));
        arc->SetNormal(TVector3d(0, 0, 1));
        arc->SetRadius(50);
        for (int i = 0; i <= 8; ++i) {
            const double a = M_PI / 2 * i / 8;
            arc->AddVertex(TVector3d(50 * std::cos(a), 50 * std::sin(a), 0));
        }
        edges->AddLine(TVector3d(100, -50, 0), TVector3d(100, 50, 0));
        // A face under the edges gives the body its extent.
        body->NewTriList(nullptr)->AddRect(TVector3d(-60, -60, -1), {170, 0, 0}, {0, 120, 0}, false, false);
        body->SizeChanged();
        ds.ViewAll(-1, false);
    }
    static TVector3d Polar(double R, double Degrees)
    {
        const double a = Degrees * M_PI / 180;
        return TVector3d(R * std::cos(a), R * std::sin(a), 0);
    }
};
} // namespace

TEST_F(PointOnEdge, ArcTakesOnlyPointsOfItsSweep)
{
    ASSERT_NEAR(std::abs(View.Designer.Camera()->ViewDirection().z), 1, 1e-9) << "the view looks down z";
    struct Case
    {
        double R, Degrees;
        bool OnArc;
    } cases[] = {
        {80, 45, true},
        {20, 89, true},
        {60, 1, true},
        {40, 120, false}, // the line is nearer than the rest of the circle
        {45, 200, false},
        {45, 270, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Degrees);
        TVector3d p;
        ASSERT_TRUE(Action->FindPointOnEdge(Polar(c.R, c.Degrees), p));
        if (c.OnArc) {
            EXPECT_NEAR((p - Polar(50, c.Degrees)).Length(), 0, 0.5);
        } else
            EXPECT_NEAR(p.x, 100, 1e-6) << "taken from the line";
    }
}

TEST_F(PointOnEdge, ClosestLineCommandFixesTheCursor)
{
    Options.CapturePoints = false;
    TDesigner3D &ds = View.Designer;
    const TPoint s = ds.ModelCoordToScreen(TVector3d(120, 10, 0));
    Drive.Move(s.X, s.Y);
    Action->CursorToClosestLine();
    EXPECT_NEAR(Action->Pos3().x, 100, 1e-6);
    EXPECT_NEAR(Action->Pos3().y, 10, 0.5);
    EXPECT_TRUE(Action->PointAvailable());
    EXPECT_FALSE(Action->PointAvailableDraw());
}
