// Selecting with the mouse (clicks with Shift and Ctrl, windows and crossing
// rectangles, the options' mapping of a part to what is selected) and
// dragging lights, on a model seen from above.
#include "ActionHarness.h"
#include "FakeGLContextSystem.h"

#include "editing/Control3D.h"
#include "editing/SelectionActions.h"
#include "furniture/FurnPanel.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/GL2DPaint.h"
#include "kernel3d/GLUtils.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/Triangles3D.h"
#include "kernel3d/UndoRedo3D.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include <gtest/gtest.h>

namespace {

// The six faces of the box A..B.
TSolidBody *Box(T3DObjectList *Owner, const TVector3d &A, const TVector3d &B)
{
    auto *m = TObject3D::CreateOwned<TSolidBody>(Owner);
    TTriangleList *l = m->NewTriList(nullptr);
    // Every face is given by a corner and two edge vectors, ordered so that their cross product
    // points out of the box: Y by X gives -Z for the bottom, X by Y gives +Z for the top. This
    // holds when B exceeds A in all three coordinates.
    const TVector3d d = B - A;
    l->AddRect(A, {0, d.y, 0}, {d.x, 0, 0}, false, true);
    l->AddRect({A.x, A.y, B.z}, {d.x, 0, 0}, {0, d.y, 0}, false, true);
    l->AddRect(A, {0, 0, d.z}, {0, d.y, 0}, false, true);
    l->AddRect({B.x, A.y, A.z}, {0, d.y, 0}, {0, 0, d.z}, false, true);
    l->AddRect(A, {d.x, 0, 0}, {0, 0, d.z}, false, true);
    l->AddRect({A.x, B.y, A.z}, {0, 0, d.z}, {d.x, 0, 0}, false, true);
    // Called after the last face, so that whatever it updates takes the complete box into account.
    m->SizeChanged();
    return m;
}

// Options whose mapping selects the whole group of a part inside Group, and
// that count the window's refreshes.
class TMappingOptions : public TActionOptions
{
public:
    using TActionOptions::TActionOptions;
    T3DObjectList *Group = nullptr;
    int Refreshes = 0;
    TObject3D *GetSelectObj(TObject3D *Obj) override
    {
        // Just the direct children of Group are mapped, since one level of ownership is compared.
        // Without a Group, or for a null object, the argument comes back unchanged.
        return Group && Obj && Obj->Owner() == Group ? Group : Obj;
    }
    void UpdateContent() override { ++Refreshes; }
};

// The window's default tool as it selects: objects and lights.
class TTestSelection : public TMoveLightAction
{
public:
    using TMoveLightAction::TMoveLightAction;
    std::vector<TObject3D *> Reported;
    void Created() override
    {
        TMoveLightAction::Created();
        // Set after the base has finished its own set-up, so that nothing done there can override
        // it.
        SetSelectObjects(true);
    }
    void ObjectSelected(TObject3D *Obj) override { Reported.push_back(Obj); }
    std::vector<TRect> Rects;
    void SelectByRect(const TRect &Rect, bool Select) override
    {
        // The rectangle is recorded as it arrives, before the base selects by it. Left and Top are
        // the press point and Right and Bottom the mouse, so Left may exceed Right.
        Rects.push_back(Rect);
        TMoveLightAction::SelectByRect(Rect, Select);
    }
};

struct Sink : TObject
{
    void Done(TObject *) {}
};

// A, B and the group G holding C and D, left to right in the plane z = 0..5,
// seen from above in a parallel view.
struct Selection : ::testing::Test
{
    TFakeActionView View;
    TMappingOptions Options{&View.Designer, nullptr, nullptr};
    TFakeDynParameters Params;
    TUndo3D Undo{&View.Designer};
    TActionPtr Action;
    // The driver is bound to Action while that is still empty; Start fills it in later. A test
    // must therefore call Start before it uses Drive. View comes first in the fixture because the
    // options, the undo list and the model are taken from it.
    TActionDriver Drive{View, Action};
    Sink Finished;
    TModel3D *M = View.Designer.Model();
    TSolidBody *A = Box(M, {0, 0, 0}, {10, 10, 5});
    TSolidBody *B = Box(M, {30, 0, 0}, {40, 10, 5});
    T3DObjectList *G = TObject3D::CreateOwned<T3DObjectList>(M);
    // C and D belong to G and not to the model, which is what lets the options map a click on
    // either of them to the group.
    TSolidBody *C = Box(G, {60, 0, 0}, {70, 10, 5});
    TSolidBody *D = Box(G, {80, 0, 0}, {90, 10, 5});

    Selection()
    {
        // The projection is chosen before the view is fitted, as the fit depends on it.
        View.Designer.Camera()->SetPerspective(false);
        View.Designer.ViewAll(-1, false);
        Options.GridEnabled = false;
        Options.Group = G;
    }
    TTestSelection *Start()
    {
        TRecordingAction::Reset(nullptr);
        // The cast below relies on the class named here, so the two must be changed together.
        Action = TActionClass::Of<TTestSelection>().Create(&View, &Params, &Options, &Undo);
        Action->SetOnFinish(TNotifyEvent(&Finished, &Sink::Done));
        return static_cast<TTestSelection *>(Action.get());
    }
    TPoint At(const TVector3d &P) const { return View.Designer.ModelCoordToScreen(P); }
    TPoint Middle(const TSolidBody *Body) const
    {
        TVector3d lo, hi;
        Body->CalculateGabarits(lo, hi, IdentityMatrix);
        // The centre of a box 5 high is lifted by 2.5 onto its top face. For A, (5, 5, 2.5)
        // becomes (5, 5, 5), the point a view from above shows.
        return At((lo + hi) * 0.5 + TVector3d(0, 0, 2.5));
    }
    // The mouse comes to the point, then clicks with the keys held; time
    // passes first, so that no two clicks make a double click.
    void ClickAt(TPoint P, TShiftState Keys = 0)
    {
        View.Tick += 1000;
        // The mouse arrives without keys, so the modifiers apply to the click alone. They are
        // cleared again afterwards to keep them out of the next step.
        Drive.Keys = 0;
        Drive.Move(P.X, P.Y);
        Drive.Keys = Keys;
        Drive.Click(mbLeft, P.X, P.Y);
        Drive.Keys = 0;
    }
    std::string Selected() const
    {
        std::string s;
        // Letters follow this order and not the order of the clicks. C and D are listed so that a
        // part selected in place of its group would show up.
        const std::pair<const TObject3D *, char> names[] = {{A, 'A'}, {B, 'B'}, {G, 'G'}, {C, 'C'}, {D, 'D'}};
        for (const auto &[obj, name] : names)
            if (obj->Selected())
                s += name;
        return s;
    }
};

} // namespace

TEST_F(Selection, ClicksWithShiftAndCtrl)
{
    TTestSelection *action = Start();
    // The point lies between A and B in x and beyond their edge at y = 10, so nothing is under it.
    const TPoint empty = At({20, 30, 0});
    struct Step
    {
        const char *What;
        TPoint Where;
        TShiftState Keys;
        const char *Selected;
    } steps[] = {
        {"a click selects", Middle(A), 0, "A"},
        {"Shift adds", Middle(B), ssShift, "AB"},
        {"Ctrl on a selected one takes it out", Middle(A), ssCtrl, "B"},
        {"Ctrl adds", Middle(A), ssCtrl, "AB"},
        {"a plain click on a selected one leaves only it", Middle(B), 0, "B"},
        {"a part selects its group", Middle(C), ssShift, "BG"},
        {"Shift into empty space keeps the selection", empty, ssShift, "BG"},
        {"a click into empty space clears it", empty, 0, ""},
    };
    // The steps build on one another: each starts from the selection the step before it left, so
    // they cannot be reordered or removed singly.
    for (const Step &s : steps) {
        ClickAt(s.Where, s.Keys);
        EXPECT_EQ(Selected(), s.Selected) << s.What;
    }
    EXPECT_EQ(action->Reported.back(), nullptr) << "the clearing click is reported too";
    EXPECT_EQ(action->ObjUnderCursor(), nullptr);
}

TEST_F(Selection, EveryClickTogglesWithoutSelectionUsingShift)
{
    Options.SelectionUsingShift = false;
    Start();
    ClickAt(Middle(A));
    ClickAt(Middle(B));
    EXPECT_EQ(Selected(), "AB") << "others stay";
    // The second click on A takes it out again without any key held, leaving B.
    ClickAt(Middle(A));
    EXPECT_EQ(Selected(), "B");
    ClickAt(At({20, 30, 0}));
    EXPECT_EQ(Selected(), "B") << "empty space clears nothing in this mode";
}

TEST_F(Selection, SelectionOnReleaseAndDoubleClick)
{
    Options.ClickOnMouseUp = true;
    TTestSelection *action = Start();
    const TPoint a = Middle(A);
    Drive.Move(a.X, a.Y);
    Drive.Press(mbLeft, a.X, a.Y);
    EXPECT_EQ(Selected(), "") << "nothing on the press";
    Drive.Release(mbLeft, a.X, a.Y);
    EXPECT_EQ(Selected(), "A");

    // The double click is handed straight to the tool. It replaces the selection, so A drops out,
    // just as with a plain click.
    action->DblClick(mbLeft, Middle(B).X, Middle(B).Y);
    EXPECT_EQ(Selected(), "B") << "a double click picks as a plain click";
}

TEST_F(Selection, WindowAndCrossingRectangles)
{
    // In a fixed view a plain left drag draws the rectangle. In a free one it would turn the
    // camera, as a later test shows.
    View.Designer.Camera()->SetFixedProjection(true);
    TTestSelection *action = Start();
    // From above A's lower left corner to the middle of B: A lies wholly
    // inside, B partly.
    const TPoint p1 = At({-3, -3, 5}), p2 = At({35, 13, 5});
    struct Case
    {
        const char *What;
        TPoint From, To;
        const char *Selected;
    } cases[] = {
        {"a window takes what lies inside", p1, p2, "A"},
        {"crossing takes what it touches", p2, p1, "AB"},
        {"a window over the group's parts takes the group", At({55, -3, 5}), At({95, 13, 5}), "G"},
        {"half the group is not all of it", At({55, -3, 5}), At({75, 13, 5}), ""},
    };
    for (const Case &c : cases) {
        M->UnSelectAll();
        // The press starts outside every object, so the click itself picks
        // nothing; the drag runs in a fixed view without keys.
        Drive.Move(c.From.X, c.From.Y);
        View.Tick += 1000;
        Drive.Drag(mbLeft, c.From.X, c.From.Y, c.To.X, c.To.Y, 6);
        EXPECT_EQ(Selected(), c.Selected) << c.What;
        ASSERT_FALSE(action->Rects.empty());
        const TRect r = action->Rects.back();
        // The start corner may be off by two pixels in total, while the end corner must be exactly
        // where the mouse was released.
        EXPECT_LE(std::abs(r.Left - c.From.X) + std::abs(r.Top - c.From.Y), 2) << "from the press point";
        EXPECT_EQ(r.Right, c.To.X);
        EXPECT_EQ(r.Bottom, c.To.Y);
    }
}

namespace {
// The 2D pass of a view: the fills drawn with some transparency, with the
// corners of each.
class TFillRecorder : public IGLOverlay
{
public:
    struct TFill
    {
        TGLColor4 Color;
        std::vector<TVector2f> Corners;
    };
    std::vector<TFill> Fills;
    TGLColor4 Color{1, 1, 1, 1};
    bool InFill = false;
    void Begin(TGLBeginMode) override
    {
        // The colour in force at Begin decides: with an alpha of 1 or more the shape is ignored,
        // so opaque outlines do not count as fills. The recorder starts opaque, and a fill has to
        // set its colour before Begin.
        InFill = Color[3] < 1;
        if (InFill)
            Fills.push_back({Color, {}});
    }
    void End() override { InFill = false; }
    void Vertex2d(double x, double y) override
    {
        if (InFill)
            Fills.back().Corners.push_back({float(x), float(y)});
    }
    // The 3D and float forms both pass through Vertex2d, so corners are collected in one place;
    // the depth is dropped.
    void Vertex3d(double x, double y, double) override { Vertex2d(x, y); }
    void Vertex2f(float x, float y) override { Vertex2d(x, y); }
    void Color4f(float r, float g, float b, float a) override { Color = {r, g, b, a}; }
    TGLColor4 CurrentColor() override { return Color; }
    void LineWidth(float) override {}
    float CurrentLineWidth() override { return 1; }
    void PointSize(float) override {}
};
} // namespace

TEST_F(Selection, TheWindowIsDrawnInTheColourOfItsKind)
{
    View.Designer.Camera()->SetFixedProjection(true);
    // The low byte is red: 0x0000FF is expected as red 1 and green 0, and 0x00FF00 the other way
    // round. The first colour belongs to the window dragged right, the second to the crossing
    // dragged left.
    Options.CapturePlaneColor = 0x0000FF;
    Options.CapturePlaneColor2 = 0x00FF00;
    Start();
    TFillRecorder gl;
    TDesigner3D &ds = View.Designer;
    ds.Canvas()->SetTarget(&gl);
    const TPoint a = At({20, 30, 0}), right = At({50, 40, 0}), left = At({-5, 40, 0});
    struct Case
    {
        TPoint To;
        float R, G;
    } cases[] = {{right, 1, 0}, {left, 0, 1}};
    for (const Case &c : cases) {
        gl.Fills.clear();
        ds.On2DPaintForAction(ds.Canvas());
        EXPECT_TRUE(gl.Fills.empty()) << "no window, no fill";
        Drive.Move(a.X, a.Y);
        View.Tick += 1000;
        Drive.Press(mbLeft, a.X, a.Y);
        // The mouse travels in thirds, and the last step lands exactly on To because 3/3 leaves no
        // rounding. The button stays down while the view is painted, since the rectangle exists
        // just during the drag.
        for (int i = 1; i <= 3; ++i)
            Drive.Move(a.X + (c.To.X - a.X) * i / 3, a.Y + (c.To.Y - a.Y) * i / 3);
        ds.On2DPaintForAction(ds.Canvas());
        ASSERT_EQ(gl.Fills.size(), 1u);
        const TFillRecorder::TFill &f = gl.Fills[0];
        EXPECT_FLOAT_EQ(f.Color[3], 0.25f);
        EXPECT_FLOAT_EQ(f.Color[0], c.R);
        EXPECT_FLOAT_EQ(f.Color[1], c.G);
        float minX = 1e9f, maxX = -1e9f;
        for (const TVector2f &v : f.Corners) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
        }
        EXPECT_NEAR(minX, std::min(a.X, c.To.X), 1.5) << "from the press point to the mouse";
        EXPECT_NEAR(maxX, std::max(a.X, c.To.X), 1.5);
        // The release ends the rectangle, so the next round can again expect no fill before its
        // press.
        Drive.Release(mbLeft, c.To.X, c.To.Y);
    }
    // The recorder is a local and dies before the fixture's view, so the canvas must let go of it
    // here.
    ds.Canvas()->SetTarget(nullptr);
}

TEST_F(Selection, ShiftDragInAFreeViewSelectsPlainDragRotates)
{
    View.Designer.Camera()->SetPerspective(true);
    // The fixture fitted the view for a parallel projection, so it is fitted again for perspective
    // before any screen point is computed.
    View.Designer.ViewAll(-1, false);
    Start();
    // The drag goes left across x 45 to 35 and y 20 to 5. B covers 30 to 40 and 0 to 10, so it is
    // touched but not enclosed, and just a crossing can select it.
    const TPoint from = At({45, 20, 5}), to = At({35, 5, 5});
    const TVector3d dir = View.Designer.Camera()->ViewDirection();

    Drive.Move(from.X, from.Y);
    Drive.Keys = ssShift;
    Drive.Drag(mbLeft, from.X, from.Y, to.X, to.Y, 6);
    Drive.Keys = 0;
    EXPECT_EQ(Selected(), "B") << "dragged to the left: crossing";
    EXPECT_NEAR(VectorDistance(View.Designer.Camera()->ViewDirection(), dir), 0, 1e-12) << "the view stays";

    M->UnSelectAll();
    Drive.Move(from.X, from.Y);
    View.Tick += 1000;
    Drive.Drag(mbLeft, from.X, from.Y, to.X, to.Y, 6);
    EXPECT_EQ(Selected(), "");
    EXPECT_GT(VectorDistance(View.Designer.Camera()->ViewDirection(), dir), 1e-6) << "the view turned";
}

TEST_F(Selection, AuxiliaryLinesArePickedOnlyWhenAskedFor)
{
    auto *aux = TObject3D::CreateOwned<TAuxLine3D>(M);
    // The line runs along x at y = 40, clear of the boxes, which end at y = 10. A click on it can
    // hit nothing else.
    aux->SetPosition({0, 40, 5});
    aux->SetDirection({1, 0, 0});
    Start();
    const TPoint onLine = At({20, 40, 5});
    for (bool asked : {false, true}) {
        // The option changes while the tool is already running, so it has to take effect at the
        // next click.
        Options.SelectAuxObjects = asked;
        M->UnSelectAll();
        ClickAt(onLine);
        EXPECT_EQ(aux->Selected(), asked) << asked;
    }
}

// --- lights -----------------------------------------------------------------------------------

struct Lights : Selection
{
    TLightSource *Omni = nullptr;
    Lights()
    {
        // The light is made after the base fixture has fitted the view, so the fit does not
        // include it. It stands off the boxes, and a press on it finds no other object.
        Omni = TObject3D::CreateOwned<TLightSource>(M);
        Omni->SetName(QStringLiteral("Лампа"));
        Omni->SetPosition({20, 40, 5});
        Omni->SetDirection({0, 0, -20});
        Omni->SetAttached(false);
    }
};

TEST_F(Lights, AShortDragLeavesNoStepALongOneMovesTheLightOnce)
{
    TTestSelection *action = Start();
    const TPoint p = At(Omni->GPosition());
    const TVector3d before = Omni->GPosition();

    Drive.Move(p.X, p.Y);
    // The mouse moves 7 pixels along both axes, which is still below the drag threshold. The press
    // selects the light all the same, but no undo step and no refresh follow.
    Drive.Drag(mbLeft, p.X, p.Y, p.X + 7, p.Y - 7, 3);
    EXPECT_EQ(Undo.UCount(), 0) << "7 pixels are no drag";
    EXPECT_EQ(Options.Refreshes, 0);
    EXPECT_TRUE(Omni->Selected()) << "the press picked the light";
    EXPECT_EQ(action->ObjUnderCursor(), Omni);

    // The next press falls on the same spot, so time must pass for it not to count as a double
    // click.
    View.Tick += 1000;
    Drive.Drag(mbLeft, p.X, p.Y, p.X + 40, p.Y, 5);
    ASSERT_EQ(Undo.UCount(), 1) << "one step for the whole drag";
    EXPECT_EQ(Undo.UndoOp(0)->Name(), QStringLiteral("Перемещение Лампа"));
    EXPECT_EQ(Options.Refreshes, 1);
    const TVector3d after = Omni->GPosition();
    EXPECT_GT(after.x, before.x + 5);
    // Seen from above, the plane facing the viewer is horizontal, so z must not change while x
    // grows.
    EXPECT_NEAR(after.z, before.z, 1e-9) << "moved in the plane facing the viewer";
    EXPECT_EQ(Omni->LightStyle(), lsOmni);

    Undo.Undo();
    EXPECT_NEAR(VectorDistance(Omni->GPosition(), before), 0, 1e-9);
}

TEST_F(Lights, AltTurnsAnOmniLightIntoASpotAndDragsItsTarget)
{
    TTestSelection *action = Start();
    const TPoint p = At(Omni->GPosition());
    const TVector3d pos = Omni->GPosition();
    Drive.Move(p.X, p.Y);
    Drive.Keys = ssAlt;
    Drive.Drag(mbLeft, p.X, p.Y, p.X + 40, p.Y, 5);
    Drive.Keys = 0;
    EXPECT_EQ(Omni->LightStyle(), lsSpot);
    EXPECT_TRUE(Omni->Attached());
    EXPECT_TRUE(action->SelectLightTarget());
    EXPECT_NEAR(VectorDistance(Omni->GPosition(), pos), 0, 1e-9) << "the light stays";
    EXPECT_GT(Omni->TargetPoint().x, pos.x + 5) << "the target follows the mouse";

    // With the smart target the target lands on the model under the mouse.
    action->SetSmartTargetPoint(true);
    // The target has moved away from the light, so the second drag has to grab it at its present
    // place on the screen.
    const TPoint t = At(Omni->TargetPoint());
    const TPoint onA = Middle(A);
    Drive.Move(t.X, t.Y);
    View.Tick += 1000;
    Drive.Drag(mbLeft, t.X, t.Y, onA.X, onA.Y, 5);
    // A's top face lies at z = 5. The target takes its height from the surface hit, and this drag
    // adds the second undo step.
    EXPECT_NEAR(Omni->TargetPoint().z, 5, 1e-6) << "on A's top face";
    EXPECT_EQ(Undo.UCount(), 2);
}

// --- through the model view's toolkit events ----------------------------------------------------

TEST(SelectionInTheView, ModifierKeysOfTheToolkitReachTheTool)
{
    RegisterFurnitureClasses();
    auto *sys = new TFakeContextSystem;
    // The group takes ownership of sys, so nothing here deletes it. It is declared before the
    // control, which uses it and is therefore destroyed first.
    TGLContextGroup group{std::unique_ptr<IGLContextSystem>(sys)};
    TControl3D control(nullptr, &group);
    control.resize(400, 300);
    control.SetViewport(400, 300);
    control.DefaultActionClass = TActionClass::Of<TTestSelection>();
    control.SetDefaultAction();
    ASSERT_NE(dynamic_cast<TTestSelection *>(control.CurAction()), nullptr);
    // Events come faster than any double click; none is meant here.
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // The interval is a setting of the whole application, so the old one is kept and put back at
    // the end for the tests that follow. The ASSERT above comes before the change, so its early
    // return cannot leave 0 behind.
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(0);

    TDesigner3D *ds = control.DS();
    ds->Camera()->SetPerspective(false);
    TSolidBody *a = Box(ds->Model(), {0, 0, 0}, {10, 10, 5});
    TSolidBody *b = Box(ds->Model(), {30, 0, 0}, {40, 10, 5});
    auto *lamp = TObject3D::CreateOwned<TLightSource>(ds->Model());
    lamp->SetName(QStringLiteral("Лампа"));
    lamp->SetPosition({20, 30, 5});
    ds->ViewAll(-1, false);
    const auto at = [&](const TVector3d &P) {
        const TPoint p = ds->ModelCoordToScreen(P);
        return QPointF(p.X, p.Y);
    };
    const auto send = [&](QEvent::Type T, QPointF P, Qt::MouseButton B, Qt::MouseButtons Held,
                          Qt::KeyboardModifiers Keys) {
        // Qt's convention for the held buttons is followed by the callers: on a press they include
        // the pressed button, on a release they no longer do. sendEvent delivers at once, so the
        // event can live on the stack.
        QMouseEvent e(T, P, control.mapToGlobal(P), B, Held, Keys);
        QCoreApplication::sendEvent(&control, &e);
    };
    const auto click = [&](QPointF P, Qt::KeyboardModifiers Keys) {
        send(QEvent::MouseMove, P, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        send(QEvent::MouseButtonPress, P, Qt::LeftButton, Qt::LeftButton, Keys);
        send(QEvent::MouseButtonRelease, P, Qt::LeftButton, Qt::NoButton, Keys);
    };

    click(at({5, 5, 5}), Qt::NoModifier);
    click(at({35, 5, 5}), Qt::ShiftModifier);
    EXPECT_TRUE(a->Selected() && b->Selected()) << "Shift adds";
    click(at({5, 5, 5}), Qt::ControlModifier);
    EXPECT_FALSE(a->Selected()) << "Ctrl takes out";
    EXPECT_TRUE(b->Selected());

    // Alt held through a drag of the omni light: a spot, one undo step.
    const int steps = control.Undo()->UCount();
    const QPointF l = at(lamp->GPosition());
    send(QEvent::MouseMove, l, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    send(QEvent::MouseButtonPress, l, Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
    // Four moves of 10 pixels reach 40. However many moves there are, they must end up as one undo
    // step.
    for (int i = 1; i <= 4; ++i)
        send(QEvent::MouseMove, l + QPointF(10 * i, 0), Qt::NoButton, Qt::LeftButton, Qt::AltModifier);
    send(QEvent::MouseButtonRelease, l + QPointF(40, 0), Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
    EXPECT_EQ(lamp->LightStyle(), lsSpot);
    EXPECT_EQ(control.Undo()->UCount(), steps + 1);
    QGuiApplication::styleHints()->setMouseDoubleClickInterval(interval);
}
