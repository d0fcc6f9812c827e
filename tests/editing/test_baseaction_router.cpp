// Toolkit events on their way into an action: keys as virtual-key codes,
// double clicks left to the framework, wheel steps, nothing thrown back.
#include "ActionHarness.h"

#include "editing/GLControlActionView.h"
#include "editing/VirtualKeys.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

// Follows Qt input into an action through TActionEventRouter. The static conversions for keys and
// wheel are tested on plain numbers; the fixture then sends real events to a QWidget and looks at
// the hook log, the designer's scale or the action pointer. The router holds the address of
// Action, not its value, so it can be built before Make creates the action and sees it when it is
// set to null. The tests call Make before they send events.
TEST(ActionRouter, KeysBecomeVirtualKeyCodes)
{
    // The keypad modifier decides between two codes for the same Qt key: Key_5 gives '5' or
    // VK_NUMPAD0 + 5. A key without a counterpart, such as Key_Launch0, gives 0.
    struct Case
    {
        int Key;
        Qt::KeyboardModifiers Mods;
        uint16_t VK;
    } cases[] = {
        {Qt::Key_5, Qt::NoModifier, '5'},
        {Qt::Key_5, Qt::KeypadModifier, VK_NUMPAD0 + 5},
        {Qt::Key_Minus, Qt::NoModifier, VK_OEM_MINUS},
        {Qt::Key_Minus, Qt::KeypadModifier, VK_SUBTRACT},
        {Qt::Key_Comma, Qt::NoModifier, VK_DECIMAL_SEPARATOR},
        {Qt::Key_Period, Qt::KeypadModifier, VK_DECIMAL_SEPARATOR},
        {Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE},
        {Qt::Key_Backtab, Qt::ShiftModifier, VK_TAB},
        {Qt::Key_Enter, Qt::KeypadModifier, VK_RETURN},
        {Qt::Key_F12, Qt::NoModifier, VK_F12},
        {Qt::Key_Q, Qt::ControlModifier, 'Q'},
        {Qt::Key_Launch0, Qt::NoModifier, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TActionEventRouter::KeyToVK(c.Key, c.Mods), c.VK) << c.Key;
}

TEST(ActionRouter, WheelDeltasMakeWholeSteps)
{
    // The remainder is carried between calls, with its sign, and 120 makes a step. 60 and 60 give
    // one step and leave 0; -30 is kept; -30 - 250 = -280 gives -2 steps and leaves -40.
    int sum = 0;
    EXPECT_EQ(TActionEventRouter::WheelSteps(sum, 60), 0);
    EXPECT_EQ(TActionEventRouter::WheelSteps(sum, 60), 1);
    EXPECT_EQ(TActionEventRouter::WheelSteps(sum, -30), 0);
    EXPECT_EQ(TActionEventRouter::WheelSteps(sum, -250), -2);
    EXPECT_EQ(sum, -40);
}

namespace {
struct ActionRouterWidget : ::testing::Test
{
    TFakeActionView View;
    // Members depend on declaration order: Options takes the address of View's designer, and
    // Router takes those of Widget and Action. Destruction runs backwards, so the router goes
    // before both.
    TActionOptions Options{&View.Designer, nullptr, nullptr};
    THookLog Log;
    TActionPtr Action;
    QWidget Widget;
    TActionEventRouter Router{&Widget, &Action};

    ~ActionRouterWidget() override { TRecordingAction::Reset(nullptr); }
    void Make(std::vector<TActionScript> Scripts = {})
    {
        // Names and scripts are matched to actions in the order of creation, the root action first
        // and a nested one second. The recorder must be set before Create, or the new action would
        // miss its name and script.
        TRecordingAction::Reset(&Log, {"root", "modal"}, std::move(Scripts));
        Action = TActionClass::Of<TRecordingAction>().Create(&View, nullptr, &Options, nullptr);
        Log.clear();
    }
};
} // namespace

TEST_F(ActionRouterWidget, DoubleClickDecidedByTheFramework)
{
    Make();
    // The toolkit's own double-click event arrives as a plain press.
    // What the toolkit sends for a double click: press, release, double
    // click, release.
    const QPointF p(10, 10);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
        // A double-click event counts as a press, so the left button is reported as held for it
        // too.
        const bool down = t != QEvent::MouseButtonRelease;
        QMouseEvent e(t, p, Widget.mapToGlobal(p), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(&Widget, &e);
    }
    const THookLog clicks(Log.begin(), Log.end());
    EXPECT_NE(std::find(clicks.begin(), clicks.end(), "root.DblClick"), clicks.end()) << testing::PrintToString(Log);
}

TEST_F(ActionRouterWidget, WheelReachesTheActionInSteps)
{
    Make();
    const double s = View.Designer.Scale();
    // Half steps turned away from the user, as a fine wheel or a touch pad gives them.
    for (int i = 0; i < 2; ++i) {
        // 60 is half of a 120-unit notch. The first event just fills the remainder and the second
        // completes one step, scale times 1.2; a step per event would give 1.44.
        QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 60), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&Widget, &e);
    }
    EXPECT_NEAR(View.Designer.Scale(), s * 1.2, 1e-9) << "two half steps zoom in once";
}

TEST_F(ActionRouterWidget, ModalExitStopsAtTheRouter)
{
    TActionScript root;
    root.OnKeyDown = [this](TBaseAction *A, uint16_t &Key) {
        // Function key codes are consecutive, so this is F5, the key sent below.
        if (Key != VK_F1 + 4)
            return;
        // Queued before RunModal, since that call does not return while the nested action is
        // running. The step cancels the root action from beneath it.
        View.Steps.push_back([this] { TBaseAction::CancelAndNil(Action); });
        A->RunModal(TActionClass::Of<TRecordingAction>());
    };
    Make({root, {}});
    // The root action is cancelled while its own key handler is still on the stack. The unwinding
    // has to end in the router, because Qt does not support exceptions leaving an event handler.
    QTest::keyPress(&Widget, Qt::Key_F5);
    EXPECT_EQ(Action, nullptr);
}
