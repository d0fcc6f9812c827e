// Measuring in a model window, headless: angles between picked faces, angles
// between lines (also in a fixed view), the plane frame of a hit normal, and
// Esc while the second face is picked.
#include "Child3DHarness.h"

#include "furniture/FurnPanel.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Triangles3D.h"
#include "render/window/Measure3D.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr double kPi = 3.14159265358979323846;

// A tool offering one edge wherever the mouse is, as a tool that tracks
// edges would offer the one under it.
class TEdgeOffer : public TBaseAction
{
public:
    using TBaseAction::TBaseAction;
    // Static because the window creates the tool itself from its class, so a test has no instance
    // to set the edge on. It keeps its value between tests and must be reset to null by whoever
    // sets it.
    static inline T3DEdge *Offered = nullptr;
    T3DEdge *FindEdge(TPoint) override { return Offered; }
};

struct Measure3D : ::testing::Test, TChild3DFixture
{
    static void SetUpTestSuite() { RegisterFurnitureClasses(); }

    // The panel's number field of that caption (the last one added).
    TFakeDynFloat *Field(const QString &Caption) const
    {
        // Searched from the end because every new measurement adds its fields to the panel again,
        // and an earlier field with the same caption would hold an old value.
        for (auto it = Host.Panel.Items.rbegin(); it != Host.Panel.Items.rend(); ++it)
            if (auto *f = dynamic_cast<TFakeDynFloat *>(it->get()); f && f->FCaption == Caption)
                return f;
        // Null when no such field was added; a test that dereferences the result directly relies
        // on the tool having created it.
        return nullptr;
    }
    // A two-sided square face through Origin spanned by Dir1 and Dir2.
    TTriMesh *Face(const TVector3d &Origin, const TVector3d &Dir1, const TVector3d &Dir2)
    {
        auto *m = TObject3D::CreateOwned<TTriMesh>(Window->Model());
        m->NewTriList(nullptr)->AddRect(Origin, Dir1, Dir2, true, true);
        // Called after the rectangle is added, since the mesh's extent has changed by then.
        m->SizeChanged();
        return m;
    }
    // Model points go through the window's current view, so the view must be set up, for instance
    // with ViewAll, before the first call.
    void ClickAt(const TVector3d &P)
    {
        const T2DPoint s = Window->DS()->ModelToScreen(P);
        // Rounding to whole pixels moves the point by up to half a pixel, so tests aim well inside
        // a face and not at its border.
        const int x = int(std::lround(s.x)), y = int(std::lround(s.y));
        // Fetched once, so that the move, press and release reach the same action even if the
        // click changes the current one.
        TBaseAction *root = Window->CurAction();
        root->OnMouseMoveEvent(nullptr, 0, x, y);
        root->OnMouseDownEvent(nullptr, mbLeft, 0, x, y);
        root->OnMouseUpEvent(nullptr, mbLeft, 0, x, y);
    }
    // Moves without pressing, which is enough for a tool to preview what lies under the mouse.
    void MoveTo(const TVector3d &P)
    {
        const T2DPoint s = Window->DS()->ModelToScreen(P);
        Window->CurAction()->OnMouseMoveEvent(nullptr, 0, int(std::lround(s.x)), int(std::lround(s.y)));
    }
};

} // namespace

TEST_F(Measure3D, AnglesBetweenFaces)
{
    // A horizontal face, and a second one turned by Tilt about the Y axis.
    struct TCase
    {
        // Angle1 is the smaller of the two angles between the planes: a tilt of 150 gives 30, and
        // Angle2 is then 180 - 30 = 150.
        double Tilt, Angle1;
        // The second field is hidden for perpendicular faces, where both angles are 90, and for
        // parallel ones, where they are 0 and 180.
        bool Angle2Shown;
    } cases[] = {{90, 90, false}, {0, 0, false}, {30, 30, true}, {150, 30, true}};
    for (const TCase &c : cases) {
        // Starts every case with a new model, so the faces of the previous tilt cannot be picked.
        Window->NewFile(fftModel);
        const double t = c.Tilt * kPi / 180;
        Face({0, 0, 0}, {0, 100, 0}, {100, 0, 0});
        // The direction stays 100 long at any tilt: 0 gives (100, 0, 0), parallel to the first
        // face, and 30 gives about (86.6, 0, 50).
        const TVector3d d2(100 * std::cos(t), 0, 100 * std::sin(t));
        Face({300, 0, 0}, {0, 100, 0}, d2);
        Window->Model()->Build();
        // The view is fitted after the model is built and before any point is projected to the
        // screen for a click.
        Window->DS()->ViewAll(-1, false);
        Window->MeasureAngle();
        auto *angle = Window->FindAction<TMeasure3DAngle>();
        ASSERT_NE(angle, nullptr);
        ClickAt({50, 50, 0});
        ASSERT_TRUE(angle->FirstNormalSet()) << c.Tilt;
        // The centre of the second face, at a tilt of 30 about (343.3, 50, 25). Hovering alone
        // must set the second normal, with no click.
        MoveTo(TVector3d(300, 50, 0) + d2 * 0.5);
        ASSERT_TRUE(angle->SecondNormalSet()) << c.Tilt;
        TFakeDynFloat *a1 = Field(QStringLiteral("Угол1")), *a2 = Field(QStringLiteral("Угол2"));
        ASSERT_TRUE(a1 && a2);
        EXPECT_NEAR(a1->FValue, c.Angle1, 1e-6) << c.Tilt;
        // The second value is filled in even when its field is hidden.
        EXPECT_NEAR(a2->FValue, 180 - c.Angle1, 1e-6) << c.Tilt;
        EXPECT_TRUE(a1->FVisible);
        EXPECT_EQ(a2->FVisible, c.Angle2Shown) << c.Tilt;
        Window->SetDefaultAction();
    }
}

TEST_F(Measure3D, EscWhilePickingTheSecondFaceEndsMeasuring)
{
    Face({0, 0, 0}, {0, 100, 0}, {100, 0, 0});
    Window->Model()->Build();
    Window->DS()->ViewAll(-1, false);
    Window->MeasureDistance();
    // Asked for while the distance is being measured: the measuring action must be found in the
    // angle mode afterwards.
    Window->MeasureAngle();
    ASSERT_NE(Window->FindAction<TMeasure3DAcion>(), nullptr);
    EXPECT_EQ(Window->FindAction<TMeasure3DAcion>()->Mode(), m3dmAngle);
    // A click on empty space picks nothing and keeps picking.
    ClickAt({-5000, -5000, 0});
    ASSERT_NE(Window->FindAction<TMeasure3DAngle>(), nullptr);
    EXPECT_FALSE(Window->FindAction<TMeasure3DAngle>()->FirstNormalSet());
    ClickAt({50, 50, 0});
    // With the first face taken, the active step is another plane pick, the one for the second
    // face.
    ASSERT_NE(dynamic_cast<TSelectPlaneAction *>(Window->ActiveAction()), nullptr);
    uint16_t k = 27;
    Window->KeyDown(k, 0);
    // Esc ends the whole measuring action, not just the pick in progress, and the window falls
    // back to its default action.
    EXPECT_EQ(Window->FindAction<TMeasure3DAcion>(), nullptr);
    EXPECT_NE(dynamic_cast<window::TDefaultAction *>(Window->ActiveAction()), nullptr);
}

TEST_F(Measure3D, AnglesBetweenLines)
{
    const double c30 = std::cos(kPi / 6), s30 = std::sin(kPi / 6);
    const TVector3d view(0, 0, 1);
    struct TCase
    {
        const char *What;
        TVector3d D1, D2;
        // When set, the angle is measured as seen along the view. Along Z, (1, 0, 3) flattens to
        // (1, 0, 0), so the angle to (1, 0, 0) is 0, though in space it would be about 71.6.
        bool Fixed;
        // Directions count here, unlike with faces: reversing one line turns 30 into 150.
        double Angle;
    } cases[] = {
        {"30 degrees", {1, 0, 0}, {c30, s30, 0}, false, 30},
        {"one reversed", {1, 0, 0}, {-c30, -s30, 0}, false, 150},
        {"parallel in the view only", {1, 0, 0}, {1, 0, 3}, true, 0},
        {"the same in space", {1, 0, 0}, {1, 0, 1}, false, 45},
    };
    for (const TCase &c : cases) {
        // No angle is negative, so a result that was never written cannot pass the comparison.
        double a = -1;
        ASSERT_TRUE(TMeasure3DLineAngle::LineAngle(c.D1, c.D2, c.Fixed ? &view : nullptr, a)) << c.What;
        EXPECT_NEAR(a, c.Angle, 1e-9) << c.What;
    }
    double a = -1;
    // A line along the view flattens to a point and has no direction, so there is no angle.
    EXPECT_FALSE(TMeasure3DLineAngle::LineAngle({1, 0, 0}, {0, 0, 5}, &view, a));
    // A direction this short is refused as well, even without a fixed view.
    EXPECT_FALSE(TMeasure3DLineAngle::LineAngle({0.0005, 0, 0}, {1, 0, 0}, nullptr, a));

    // Through the tool: two chosen lines fill both fields; a third starts anew.
    Window->MeasureLineAngle();
    auto *tool = Window->FindAction<TMeasure3DLineAngle>();
    ASSERT_NE(tool, nullptr);
    T3DEdge e1(nullptr), e2(nullptr);
    e1.AddVertex({0, 0, 0});
    e1.AddVertex({10, 0, 0});
    e2.AddVertex({5, 5, 0});
    // The line runs back from (5, 5) along the reversed 30 degree direction, so the first field
    // shows 150 and the second the remaining 30.
    e2.AddVertex({5 - 10 * c30, 5 - 10 * s30, 0});
    tool->Choose(e1);
    EXPECT_EQ(tool->Hint(), QStringLiteral("Укажите вторую линию"));
    tool->Choose(e2);
    EXPECT_NEAR(Field(QStringLiteral("Угол1"))->FValue, 150, 1e-6);
    EXPECT_NEAR(Field(QStringLiteral("Угол2"))->FValue, 30, 1e-6);
    EXPECT_EQ(tool->Hint(), QStringLiteral("Укажите первую линию"));
    // Both lines were already set, so this one becomes the first and the second is empty again.
    tool->Choose(e2);
    EXPECT_EQ(tool->Edge2(), nullptr);
    ASSERT_NE(tool->Edge1(), nullptr);
}

TEST(SelectPlaneFrame, ZAlongTheNormalAndNoFaceForADegenerateOne)
{
    // Most of these are not of unit length, so the frame has to normalize. The axis directions are
    // included because a cross product with a parallel axis is zero, which would break a frame
    // built from one fixed helper axis.
    for (const TVector3d &n : {TVector3d(0, 0, 2), TVector3d(0, 3, 0), TVector3d(0, -1, 0), TVector3d(5, 0, 0),
                               TVector3d(1, 1, 1), TVector3d(0, 1, 1), TVector3d(-1, 2, 0.5)}) {
        TMatrix4 m;
        ASSERT_TRUE(TSelectPlaneAction::FrameFromNormal(n, m));
        // The rows of the matrix are the frame's axes, not its columns.
        const TVector3d x(m[0][0], m[0][1], m[0][2]), y(m[1][0], m[1][1], m[1][2]), z(m[2][0], m[2][1], m[2][2]);
        const TVector3d u = n.NormalizeVec();
        EXPECT_NEAR((z - u).Length(), 0, 1e-12);
        EXPECT_NEAR(x.Length(), 1, 1e-12);
        EXPECT_NEAR(y.Length(), 1, 1e-12);
        EXPECT_NEAR(x * y, 0, 1e-12);
        EXPECT_NEAR(x * z, 0, 1e-12);
        // For vectors * is the dot product and / the cross product, so x / y equal to z means the
        // frame is right-handed.
        EXPECT_NEAR(((x / y) - z).Length(), 0, 1e-12);
    }
    TMatrix4 m;
    EXPECT_FALSE(TSelectPlaneAction::FrameFromNormal(TVector3d(0, 0, 0), m));
    EXPECT_FALSE(TSelectPlaneAction::FrameFromNormal(TVector3d(0.0005, 0, 0), m));
    // Comparisons with NaN are false, so a plain test for a length that is too small would let
    // this one through.
    EXPECT_FALSE(TSelectPlaneAction::FrameFromNormal(TVector3d(std::nan(""), 0, 0), m));
}

TEST_F(Measure3D, DistanceBetweenTwoPoints)
{
    Window->MeasureDistance();
    auto *tool = Window->FindAction<TMeasure3DDistance>();
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->Hint(), QStringLiteral("Укажите первую точку"));
    tool->SetPos3(TVector3d(10, 20, 30));
    tool->Click();
    EXPECT_TRUE(tool->FirstPointSet());
    EXPECT_EQ(tool->Hint(), QStringLiteral("Укажите вторую точку"));
    // The differences are 3, 4 and 0, which makes the distance sqrt(9 + 16) = 5.
    tool->SetPos3(TVector3d(13, 24, 30));
    // Computes from the current position without a second click, so the fields and the label
    // already follow the mouse.
    tool->UpdatePreview();
    EXPECT_NEAR(tool->DistanceVal(), 5, 1e-9);
    EXPECT_TRUE(tool->LabelText().startsWith(QStringLiteral("Расстояние = 5")));
    EXPECT_NEAR(Field(QStringLiteral("Расстояние"))->FValue, 5, 1e-9);
    EXPECT_NEAR(Field(QStringLiteral("Dx"))->FValue, 3, 1e-9);
    EXPECT_NEAR(Field(QStringLiteral("Dy"))->FValue, 4, 1e-9);
    EXPECT_NEAR(Field(QStringLiteral("Dz"))->FValue, 0, 1e-9);
    EXPECT_TRUE(Field(QStringLiteral("Dz"))->FReadOnly);
    // The click after a complete measurement starts a new one.
    tool->Click();
    EXPECT_FALSE(tool->FirstPointSet());
    // Switching the mode replaces the step.
    Window->MeasureRadius();
    // Only one measuring step exists at a time, so the distance step is gone once the radius is
    // asked for.
    EXPECT_EQ(Window->FindAction<TMeasure3DDistance>(), nullptr);
    ASSERT_NE(Window->FindAction<TMeasure3DRadius>(), nullptr);
    EXPECT_EQ(Window->FindAction<TMeasure3DRadius>()->Hint(), QStringLiteral("Укажите дугу или окружность"));
}

TEST_F(Measure3D, RadiusFollowsTheHoveredArcAndKeepsTheChosenOne)
{
    auto *owner = TObject3D::CreateOwned<TTriMesh>(Window->Model());
    T3DEdgeList &edges = *owner->Edges();
    edges.AddCircle();
    edges.AddArc();
    edges.AddLine({0, 0, 0}, {100, 0, 0});
    // Taken once the list is complete: adding moves the edges.
    T3DEdge *circle = &edges[0], *arc = &edges[1], *line = &edges[2];
    circle->SetRadius(25);
    arc->SetRadius(40);
    // Two points a quarter turn apart on a circle about the origin, each at the edge's own radius
    // from it.
    for (T3DEdge *e : {circle, arc}) {
        e->AddVertex({e->Radius(), 0, 0});
        e->AddVertex({0, e->Radius(), 0});
    }
    // Installed before measuring starts, so the radius step gets its edges from this tool.
    Window->SetActionClass(TActionClass::Of<TEdgeOffer>());
    Window->MeasureRadius();
    auto *tool = Window->FindAction<TMeasure3DRadius>();
    ASSERT_NE(tool, nullptr);
    int x = 100;
    const auto hover = [&](T3DEdge *E) {
        TEdgeOffer::Offered = E;
        // Each call moves 7 pixels further, so no move repeats the previous position. Where it
        // lands does not matter, as the offered edge ignores the point.
        Window->CurAction()->OnMouseMoveEvent(nullptr, 0, x += 7, 10);
    };
    const auto shown = [&] { return Field(QStringLiteral("Радиус"))->FValue; };

    // Before any click the hovered circle shows; a straight edge is hidden.
    hover(circle);
    EXPECT_EQ(shown(), 25);
    EXPECT_EQ(Field(QStringLiteral("Диаметр"))->FValue, 50);
    hover(line);
    // The straight edge is refused and the field keeps the last radius, since nothing has been
    // chosen to go back to.
    EXPECT_FALSE(tool->EdgeAvailable());
    EXPECT_EQ(shown(), 25);

    hover(arc);
    tool->Click();
    ASSERT_NE(tool->ChosenEdge(), nullptr);
    EXPECT_NE(tool->ChosenEdge(), arc);   // a copy of its own
    EXPECT_EQ(tool->ChosenEdge()->Radius(), 40);
    // Hovering previews another arc; leaving it shows the chosen one again.
    hover(circle);
    EXPECT_EQ(shown(), 25);
    hover(line);
    EXPECT_EQ(shown(), 40);
    EXPECT_EQ(Field(QStringLiteral("Диаметр"))->FValue, 80);
    // The edges belong to the model of this test's window, so the static pointer must not outlive
    // the test.
    TEdgeOffer::Offered = nullptr;
}

// The first point is (100, 200), the mouse is at x = 300 and the view is 400 wide. To the right
// the label starts at 310, and a width of 80 ends at 390, which fits. A width of 90 ends at
// exactly 400, which does not, so it goes left to 300 - 10 - 90 = 200.
TEST(MeasureLabel, BesideTheMouseAndAboveOrBelowTheSecondPoint)
{
    struct TCase
    {
        const char *What;
        T2DPoint S2;
        double Width;
        // The height depends on the second point, not the mouse: 10 above it when it is higher on
        // screen than the first (100 gives 90), otherwise 25 below it (300 gives 325).
        T2DPoint At;
    } cases[] = {
        {"fits right, above", {150, 100}, 80, {310, 90}},
        {"too wide: left, width rounded", {150, 100}, 95.4, {195, 90}},
        {"exactly the view's width: left", {150, 100}, 90, {200, 90}},
        {"below", {150, 300}, 80, {310, 325}},
        {"level: below", {150, 200}, 80, {310, 225}},
    };
    for (const TCase &c : cases) {
        const T2DPoint at = TMeasure3DDistance::LabelPosition({100, 200}, c.S2, TPoint{300, 50}, c.Width, 400);
        // Compared exactly, which works because the width is rounded first: 95.4 becomes 95 and x
        // is 300 - 10 - 95 = 195.
        EXPECT_EQ(at.x, c.At.x) << c.What;
        EXPECT_EQ(at.y, c.At.y) << c.What;
    }
}
