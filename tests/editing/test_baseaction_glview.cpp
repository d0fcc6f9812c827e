// An action in the real view control: the control as the action's view and
// its toolkit events routed into the action.
#include "ActionHarness.h"

#include "editing/GLControlActionView.h"
#include "editing/VirtualKeys.h"
#include "kernel3d/Designer3D.h"
#include "render/GLControl.h"

#include "FakeGLContextSystem.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {
// Runs a recording action against a real TGLControl, first by asking the adapter directly, then by
// sending Qt mouse and key events through TActionEventRouter. SetUp builds the control, wraps it
// as the action's view, points the recorder at Log and creates the action last, because creation
// already needs the other three. TearDown cancels the action while control, view and log are still
// alive, and detaches the recorder afterwards.
struct GLView : ::testing::Test
{
    // Must stay declared above Group: members are initialised in declaration order, and Group's
    // unique_ptr takes ownership of this pointer. Sys itself is a plain observer and must not be
    // deleted.
    TFakeContextSystem *Sys = new TFakeContextSystem;
    TGLContextGroup Group{std::unique_ptr<IGLContextSystem>(Sys)};
    std::unique_ptr<TGLControl> Control;
    std::unique_ptr<TGLControlActionView> View;
    TActionOptions *Options = nullptr;
    THookLog Log;
    TActionPtr Action;

    void SetUp() override
    {
        Control = std::make_unique<TGLControl>(nullptr, &Group);
        Control->resize(320, 200);
        View = std::make_unique<TGLControlActionView>(Control.get());
        TRecordingAction::Reset(&Log);
        Action = TActionClass::Of<TRecordingAction>().Create(View.get(), nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        TBaseAction::CancelAndNil(Action);
        TRecordingAction::Reset(nullptr);
    }
};
} // namespace

TEST_F(GLView, ControlAnswersAsTheActionsView)
{
    EXPECT_EQ(View->DS(), Control->DS());
    EXPECT_EQ(View->Width(), 320);
    EXPECT_EQ(View->Height(), 200);
    // A round trip checks that the two conversions are inverse without depending on where the
    // window sits on the screen.
    const TPoint s = View->ClientToScreen(TPoint{7, 9});
    const TPoint c = View->ScreenToClient(s);
    EXPECT_EQ(c.X, 7);
    EXPECT_EQ(c.Y, 9);
    Control->DS()->SetTickSource([] { return uint32_t(4242); });
    EXPECT_EQ(View->TickCount(), 4242u);
    EXPECT_GT(View->DoubleClickTime(), 0u);
    EXPECT_FALSE(View->Rendering());
    Control->SetDrawFromBitmap(true);
    EXPECT_TRUE(View->DrawFromBitmap());
    // Esc leaves the picture and keeps the action.
    uint16_t key = VK_ESCAPE;
    Action->OnKeyDown(Control->DS(), key, 0);
    EXPECT_FALSE(Control->DrawFromBitmap());
    EXPECT_FALSE(Action->Canceled());
}

TEST_F(GLView, ToolkitEventsReachTheAction)
{
    TActionEventRouter router(Control.get(), &Action);
    // Drops what creating the action logged, so the comparison below covers the mouse events
    // alone.
    Log.clear();
    const QPointF p(30, 40);
    QMouseEvent press(QEvent::MouseButtonPress, p, Control->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(Control.get(), &press);
    // Qt reports the buttons still held after the event, hence NoButton here although the left
    // button caused it.
    QMouseEvent release(QEvent::MouseButtonRelease, p, Control->mapToGlobal(p), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(Control.get(), &release);
    // The click belongs to the press: it is logged before MouseUp, and the hint is refreshed once
    // after press and once after release.
    EXPECT_EQ(Log, (THookLog{"a0.MouseDown", "a0.Click", "a0.UpdateHint", "a0.MouseUp", "a0.UpdateHint"}));
    EXPECT_EQ(Action->PrevMouseDownPos().X, 30);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(Control.get(), &esc);
    // No bitmap picture is switched on in this test, so Esc cancels the action. The pointer stays
    // set and can still be asked.
    EXPECT_TRUE(Action->Canceled());
}
