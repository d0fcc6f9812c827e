// The options shared by a view's actions.
#include "ActionHarness.h"

#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"

#include <gtest/gtest.h>

// Checks TActionOptions on a designer without any view: its starting values, the limits of the
// zoom step, which settings raise OnChange, and how a projection request reaches the designer's
// camera. The tests build their own designer and options, so no setting carries over.
TEST(ActionOptions, DefaultsAndClampedZoomStep)
{
    TDesigner3D ds;
    TActionOptions o(&ds, nullptr, nullptr);
    EXPECT_EQ(o.ActionMode(), amVorta8);
    EXPECT_DOUBLE_EQ(o.CaptureDistance(), 6);
    EXPECT_EQ(o.CaptureRectColor(), 0xFF00FFu);
    EXPECT_TRUE(o.BindingTypes.Contains(bptIntersection));
    EXPECT_FALSE(o.BindingTypes.Contains(bptCenter));
    // The stored angle has passed through single precision. Comparing with the plain double value
    // of 7 degrees would fail, as the rounding exceeds what EXPECT_DOUBLE_EQ tolerates.
    EXPECT_DOUBLE_EQ(o.OrthoAngle, double(float(7 * M_PI / 180)));
    // 0.05 is raised to 0.1, 20 is lowered to 10, and 1.5 lies in the range and passes unchanged.
    for (auto [in, out] : {std::pair{0.05, 0.1}, {20.0, 10.0}, {1.5, 1.5}}) {
        o.SetScaleFactor(in);
        EXPECT_DOUBLE_EQ(o.ScaleFactor(), out);
    }
}

TEST(ActionOptions, ChangeEventOnlyForItsFourSettings)
{
    TDesigner3D ds;
    TActionOptions o(&ds, nullptr, nullptr);
    struct Counter : TObject
    {
        int N = 0;
        void Hit(TObject *) { ++N; }
    } c;
    o.OnChange = TNotifyEvent(&c, &Counter::Hit);
    o.SetActionMode(amVorta7);
    o.SetCaptureDistance(8);
    o.SetCaptureRectWidth(2);
    o.SetCaptureRectColor(0xFF);
    o.SetScaleFactor(2);
    o.GridSize = 10;
    // Mode, capture distance, rectangle width and colour count once each; the zoom step and the
    // grid size are expected to stay silent.
    EXPECT_EQ(c.N, 4);
}

TEST(ActionOptions, ProjectionsFreeOrTurnTheCamera)
{
    TDesigner3D ds;
    ds.SetAnimateTime(0);
    TActionOptions o(&ds, nullptr, nullptr);
    o.SetProjection3d(p3dTop);
    EXPECT_TRUE(ds.Camera()->FixedProjection());
    o.SetProjection3d(p3dAllowRotate);
    EXPECT_FALSE(ds.Camera()->FixedProjection());
    // Inverted gesture directions swap the automatic side views.
    TDesigner3D ref;
    ref.SetAnimateTime(0);
    // The reference camera takes the same path, top view and then release, so the two cameras
    // differ just in the last request: automatic bottom here, inverted automatic top there.
    ref.Camera()->SetProjection(p3dTop);
    ref.Camera()->SetFixedProjection(false);
    ref.Camera()->SetProjection(p3dAutoBottom);
    o.MiddleButtonInvDir = true;
    o.SetProjection3d(p3dAutoTop);
    EXPECT_NEAR(ds.Camera()->AngleX(), ref.Camera()->AngleX(), 1e-9);
    EXPECT_NEAR(ds.Camera()->AngleY(), ref.Camera()->AngleY(), 1e-9);
}
