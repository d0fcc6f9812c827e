// The life of actions: click and double-click rules, the re-entrancy
// counter, child and modal actions, prompts and posted messages.
#include "ActionHarness.h"

#include "editing/VirtualKeys.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace {

struct BaseAction : ::testing::Test
{
    TFakeActionView View;
    TActionOptions Options{&View.Designer, nullptr, nullptr};
    TFakeDynParameters Params;
    THookLog Log;
    TActionHost Host;
    // Bound to the holder rather than to an action. Host.Action is still null here, and later
    // calls of Start replace it without the driver having to be told.
    TActionDriver Drive{View, Host.Action};
    std::vector<std::pair<QString, TInfoMessageKind>> Hints;

    void OnHint(const QString &Text, TInfoMessageKind Kind) { Hints.emplace_back(Text, Kind); }

    BaseAction() { Options.OnChangeHint = TChangeHintEvent(this, &BaseAction::OnHint); }
    ~BaseAction() override
    {
        // The action goes first, while the log is still attached, because its DoneAction hook
        // writes there. Only then is the log detached, so that the shared pointer does not outlive
        // this fixture.
        TBaseAction::CancelAndNil(Host.Action);
        TRecordingAction::Reset(nullptr);
    }
    void Start(std::vector<std::string> Names = {"root"}, std::vector<TActionScript> Scripts = {})
    {
        // Names and scripts are dealt out in the order actions are created, the first to the root
        // and the next to its children, so they must be set before Create.
        TRecordingAction::Reset(&Log, std::move(Names), std::move(Scripts));
        Host.Action = TActionClass::Of<TRecordingAction>().Create(&View, &Params, &Options, nullptr);
        Host.Action->SetOnFinish(TNotifyEvent(&Host, &TActionHost::Done));
        Log.clear();
    }
    // The hooks of the log that belong to the mouse and clicks.
    std::vector<std::string> Clicks() const
    {
        std::vector<std::string> r;
        for (const auto &s : Log)
            if (s.find("Mouse") != std::string::npos || s.find("Click") != std::string::npos)
                r.push_back(s);
        // Holds whatever contains "Mouse" or "Click", so "DblClick" passes the filter as well.
        return r;
    }
};

using Hooks = std::vector<std::string>;
} // namespace

TEST_F(BaseAction, ClickOnPressOrOnReleaseUnlessMoved)
{
    // On press the click is given before the pointer can move, so even 30 pixels do not take it
    // back. On release the limit is inclusive: 7 pixels still click, 8 do not. In both modes Click
    // comes before MouseUp.
    struct Case
    {
        bool OnUp;
        int MoveTo;
        Hooks Expected;
    } cases[] = {
        {false, 0, {"root.MouseDown", "root.Click", "root.MouseUp"}},
        {false, 30, {"root.MouseDown", "root.Click", "root.MouseUp"}},
        {true, 0, {"root.MouseDown", "root.Click", "root.MouseUp"}},
        {true, 7, {"root.MouseDown", "root.Click", "root.MouseUp"}},
        // Moved more than 7 pixels: a drag, not a click.
        {true, 8, {"root.MouseDown", "root.MouseUp"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.OnUp << " " << c.MoveTo);
        // The action holds a pointer to these options, so the flag is set before Start for the
        // whole press and release to follow it.
        Options.ClickOnMouseUp = c.OnUp;
        Start();
        Drive.Press(mbLeft, 50, 50);
        if (c.MoveTo)
            Drive.Move(50 + c.MoveTo, 50);
        Drive.Release(mbLeft, 50 + c.MoveTo, 50);
        EXPECT_EQ(Clicks(), c.Expected);
    }
}

TEST_F(BaseAction, DoubleClickNeedsSameButtonNoMoveAndTime)
{
    struct Case
    {
        const char *Name;
        TMouseButton Second;
        int Move;
        // Added to the fake view's clock between the two clicks: 100 is quick enough for a
        // double-click, 500 is not.
        uint32_t Pause;
        bool Double;
    } cases[] = {
        {"double", mbLeft, 0, 100, true},
        {"other button", mbRight, 0, 100, false},
        {"moved 8 px first", mbLeft, 8, 100, false},
        {"moved 7 px first", mbLeft, 7, 100, true},
        {"too slow", mbLeft, 0, 500, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Start();
        Drive.Press(mbLeft, 50, 50);
        if (c.Move)
            Drive.Move(50 + c.Move, 50);
        Drive.Release(mbLeft, 50 + c.Move, 50);
        // Time is advanced by hand, so the test neither sleeps nor depends on the speed of the
        // machine.
        View.Tick += c.Pause;
        Log.clear();
        // Pressed exactly where the first click was released, so only the movement made while the
        // button was down the first time can rule out a double-click.
        Drive.Press(c.Second, 50 + c.Move, 50);
        Drive.Release(c.Second, 50 + c.Move, 50);
        if (c.Double) {
            // The second press gives no MouseDown and no Click; its release
            // is swallowed.
            EXPECT_EQ(Clicks(), Hooks{"root.DblClick"});
            // The swallowed release must still clear the button state; otherwise the action would
            // go on as if the button were held.
            EXPECT_FALSE(Host.Action->LeftBtnDown());
        } else
            EXPECT_EQ(Clicks().front(), "root.MouseDown");
    }
}

TEST_F(BaseAction, UnmatchedReleaseIgnoredLostReleaseMadeUp)
{
    Start();
    // Neither button was pressed, so both releases are dropped without a hook.
    Drive.Release(mbLeft, 10, 10);
    Drive.Release(mbRight, 10, 10);
    EXPECT_TRUE(Clicks().empty());

    Drive.Press(mbRight, 20, 20);
    EXPECT_TRUE(Host.Action->RightBtnDown());
    Log.clear();
    // The next move no longer has the button: its release was lost.
    Drive.Held = 0;
    // The move arrives with no button held although the action still has the right one down. It
    // makes up the MouseUp itself and gives up the mouse capture, which nothing else would end.
    Drive.Move(25, 20);
    EXPECT_EQ(Clicks(), Hooks{"root.MouseUp"});
    EXPECT_FALSE(Host.Action->RightBtnDown());
    EXPECT_FALSE(View.Captured);
}

TEST_F(BaseAction, PopupMenuOnlyWithoutDrag)
{
    std::vector<TPoint> popups;
    // TPopupMenuEvent binds a method of a TObject, hence the base class.
    struct Rec : TObject
    {
        std::vector<TPoint> *P;
        void Popup(int X, int Y) { P->push_back(TPoint{X, Y}); }
    } rec;
    rec.P = &popups;
    Options.OnPopupMenu = TPopupMenuEvent(&rec, &Rec::Popup);
    Start();
    Drive.Click(mbRight, 30, 40);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].X, 30);
    EXPECT_EQ(Log.back(), "root.BeforePopupMenu");
    // Moves the clock well past the double-click time, so that the next right press begins a new
    // drag instead of completing a double-click.
    View.Tick += 1000;
    Drive.Drag(mbRight, 30, 40, 90, 40);
    EXPECT_EQ(popups.size(), 1u) << "a drag pans and shows no menu";
}

TEST_F(BaseAction, FinishInChildClickFreesChildAfterTheEntryReturns)
{
    TActionScript root, child;
    root.Hint = QStringLiteral("корень");
    child.Hint = QStringLiteral("ребёнок");
    child.OnClick = [this](TBaseAction *A) {
        A->Finish();
        // Still alive: the entry point has not returned.
        Log.push_back("after Finish");
    };
    Start({"root", "child"}, {root, child});
    // The first action created is the root and this is the second, so it gets the script whose
    // click handler finishes it.
    ASSERT_NE(Host.Action->RunSubAction(TActionClass::Of<TRecordingAction>()), nullptr);
    EXPECT_EQ(Hints.back().first, QStringLiteral("ребёнок"));
    Log.clear();
    Hints.clear();
    Drive.Press(mbLeft, 10, 10);
    // "after Finish" comes before the rest of the teardown: Finish only marks the child, and the
    // entry point completes the work once the hook has returned. The owner hears ChildFinishing
    // while the child still exists and ChildFinished after its DoneAction.
    const Hooks expected{"child.MouseDown", "child.Click",        "after Finish",       "child.UpdateHint",
                         "root.ChildFinishing", "child.DoneAction", "root.ChildFinished"};
    EXPECT_EQ(Log, expected);
    EXPECT_EQ(Host.Action->ChildAction(), nullptr);
    ASSERT_FALSE(Hints.empty());
    EXPECT_EQ(Hints.back().first, QStringLiteral("корень")) << "the owner's prompt is reported again";
    // The owner takes the next events.
    Log.clear();
    // The child took the press and is gone, yet the release reaches the owner as a plain MouseUp.
    // No Click is made from it.
    Drive.Release(mbLeft, 10, 10);
    EXPECT_EQ(Clicks(), Hooks{"root.MouseUp"});
}

TEST_F(BaseAction, FinishInExecute)
{
    TActionScript quick;
    quick.OnExecute = [](TBaseAction *A) { A->Finish(); };
    Start({"root", "quick"}, {{}, quick});
    // The child is gone before RunSubAction returns: nil, nothing touched.
    EXPECT_EQ(Host.Action->RunSubAction(TActionClass::Of<TRecordingAction>()), nullptr);
    // ChildStarted comes before Execute, so the owner knows of the child by the time it finishes.
    // A caller has to check the result of RunSubAction for null before using it.
    EXPECT_EQ(Log, (Hooks{"quick.Created", "quick.UpdateHint", "root.ChildStarted", "quick.Execute", "root.ChildFinishing", "quick.DoneAction",
                          "root.ChildFinished"}));
    EXPECT_EQ(Params.Updates, 0) << "the panel update bracket is closed";

    // A top-level action that finishes in Execute is handed to its holder
    // at once.
    TRecordingAction::Reset(&Log, {"top"}, {quick});
    Host.Action = TActionClass::Of<TRecordingAction>().Create(&View, &Params, &Options, nullptr);
    // Until this line the action has no handler to tell about its finish, so Finished can count
    // only once the handler is set. The holder gives the action up at the same moment.
    Host.Action->SetOnFinish(TNotifyEvent(&Host, &TActionHost::Done));
    EXPECT_EQ(Host.Finished, 1);
    EXPECT_EQ(Host.Action, nullptr);
}

TEST_F(BaseAction, ChainTornDownDeepestFirst)
{
    Start({"root", "child", "grandchild"});
    Host.Action->RunSubAction(TActionClass::Of<TRecordingAction>());
    // A new sub-action always starts below the deepest one.
    Host.Action->RunSubAction(TActionClass::Of<TRecordingAction>());
    // Both calls were made on the root, but the second child was placed under the first.
    ASSERT_NE(Host.Action->ChildAction()->ChildAction(), nullptr);
    EXPECT_EQ(Host.Action->ActiveAction(), Host.Action->ChildAction()->ChildAction());
    Log.clear();
    TBaseAction::CancelAndNil(Host.Action);
    // Each action is torn down before its owner, so a child's DoneAction can still rely on the
    // owner being there.
    EXPECT_EQ(Log, (Hooks{"grandchild.DoneAction", "child.DoneAction", "root.DoneAction"}));
    EXPECT_EQ(Host.Finished, 0) << "CancelAndNil frees without OnFinish";
}

TEST_F(BaseAction, OwnerCancelWaitsForFinishingChildAndFreesItSilently)
{
    Start({"root", "child"});
    TBaseAction *child = Host.Action->RunSubAction(TActionClass::Of<TRecordingAction>());
    Log.clear();
    Host.Action->Cancel();
    // Unlike CancelAndNil, Cancel reports to the holder, with the canceled flag set.
    EXPECT_EQ(Host.Finished, 1);
    EXPECT_TRUE(Host.WasCanceled);
    EXPECT_EQ(Log, (Hooks{"child.DoneAction", "root.DoneAction"})) << "no ChildFinishing or ChildFinished";
    (void)child;
}

TEST_F(BaseAction, KeyPreviewLetsOwnerConsumeKeys)
{
    TActionScript root;
    root.KeyPreview = true;
    // The key is passed by reference, and setting it to 0 consumes it: F1 stops at the root, while
    // F12 goes on to the child after the root has seen it.
    root.OnKeyDown = [](TBaseAction *, uint16_t &Key) {
        if (Key == VK_F1)
            Key = 0;
    };
    Start({"root", "child"}, {root, {}});
    Host.Action->RunSubAction(TActionClass::Of<TRecordingAction>());
    Log.clear();
    EXPECT_EQ(Drive.Key(VK_F1), 0);
    EXPECT_EQ(Log, Hooks{"root.KeyDown"});
    Log.clear();
    Drive.Key(VK_F12);
    EXPECT_EQ(Log, (Hooks{"root.KeyDown", "child.KeyDown"}));
}

TEST_F(BaseAction, EscapeAbortsRenderingBeforeItCancels)
{
    Start();
    View.IsRendering = View.Bitmap = true;
    // The first Escape is spent on the rendering: it returns 0 as a consumed key, aborts once and
    // drops the bitmap. The second finds nothing left to abort and cancels the action.
    EXPECT_EQ(Drive.Key(VK_ESCAPE), 0);
    EXPECT_EQ(View.Aborts, 1);
    EXPECT_FALSE(View.Bitmap);
    ASSERT_NE(Host.Action, nullptr) << "the action goes on";
    Drive.Key(VK_ESCAPE);
    EXPECT_EQ(Host.Action, nullptr);
    EXPECT_TRUE(Host.WasCanceled);
}

TEST_F(BaseAction, ModalWaitEndsWhenChildFinishes)
{
    TActionScript root;
    bool returned = false;
    root.OnClick = [&](TBaseAction *A) {
        // Queued before RunModal, which does not return until the child has finished. The fake
        // view runs its steps during that wait, the only time the child can be reached.
        View.Steps.push_back([A] { A->ChildAction()->Finish(); });
        A->RunModal(TActionClass::Of<TRecordingAction>());
        returned = true;
        EXPECT_EQ(A->ChildAction(), nullptr) << "the finished child is freed when the wait returns";
    };
    Start({"root", "modal"}, {root, {}});
    Drive.Press(mbLeft, 5, 5);
    EXPECT_TRUE(returned);
    // The end of the modal child leaves its owner running.
    EXPECT_NE(Host.Action, nullptr);
}

TEST_F(BaseAction, ModalWaitEndedByDestructionUnwindsQuietly)
{
    TActionScript root;
    bool returned = false;
    E3DError twice(QString{});
    root.OnClick = [&](TBaseAction *A) {
        View.Steps.push_back([&, A] {
            // Caught inside the step, so the refused second wait does not break the first, which
            // goes on until the next step.
            try {
                A->ChildAction()->WaitForFinish();
            } catch (const E3DError &e) {
                twice = e;
            }
        });
        // The view goes away while the child waits.
        View.Steps.push_back([this] { TBaseAction::CancelAndNil(Host.Action); });
        A->RunModal(TActionClass::Of<TRecordingAction>());
        // Not reached: the action that owns this hook was destroyed during the wait, so RunModal
        // leaves by an exception. Code placed after it in a hook is skipped and must not be
        // counted on for cleanup.
        returned = true;
    };
    Start({"root", "modal"}, {root, {}});
    // Returns normally, because the mouse entry point absorbs the exception that unwinds the hook.
    // The key entry in the next test lets it through.
    Drive.Press(mbLeft, 5, 5);
    EXPECT_FALSE(returned) << "the wait unwound through the owner's hook";
    EXPECT_EQ(Host.Action, nullptr);
    EXPECT_EQ(twice.Message(), QStringLiteral("Action is already in modal state"));
}

TEST_F(BaseAction, ModalExitPassesThroughKeyEntries)
{
    TActionScript root;
    root.OnKeyDown = [this](TBaseAction *A, uint16_t &) {
        View.Steps.push_back([this] { TBaseAction::CancelAndNil(Host.Action); });
        A->RunModal(TActionClass::Of<TRecordingAction>());
    };
    Start({"root", "modal"}, {root, {}});
    // Whoever passes keys to an action has to be ready for EActionModalExit, and after it the
    // action must not be touched.
    EXPECT_THROW(Drive.Key(VK_F1), EActionModalExit);
    EXPECT_EQ(Host.Action, nullptr);
}

TEST_F(BaseAction, PostedMessagesArriveAfterTheEvent)
{
    Start();
    // Only queues a message, so the action is still there on the next line. It finishes when the
    // posted events are delivered.
    Host.Action->PostFinish();
    EXPECT_NE(Host.Action, nullptr);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Host.Finished, 1);
    EXPECT_FALSE(Host.WasCanceled);

    Start();
    Host.Action->PostCancel();
    // A message still pending when the action goes is dropped with it.
    TBaseAction::CancelAndNil(Host.Action);
    // Finished stays at the 1 counted in the first part, so the queued cancel did not reach the
    // holder.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Host.Finished, 1);

    Start();
    // Moves are ignored until a message posted by this call arrives. The move below falls in that
    // gap and leaves no hook in the log.
    Host.Action->SkipMouseMoveEvents();
    Log.clear();
    Drive.Move(40, 40);
    EXPECT_TRUE(Log.empty());
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(Host.Action->MouseMovesDisabled());
}

TEST_F(BaseAction, HintOfActiveActionOrNearestOwner)
{
    TActionScript root;
    root.Hint = QStringLiteral("Укажите точку");
    // "silent" has an empty script and so no prompt of its own, which makes the root's the nearest
    // one.
    Start({"root", "silent"}, {root, {}});
    Host.Action->RunSubAction(TActionClass::Of<TRecordingAction>());
    ASSERT_FALSE(Hints.empty());
    EXPECT_EQ(Hints.back().first, QStringLiteral("Укажите точку"));
    // An error set by the child takes over from the borrowed prompt and is reported with its own
    // kind.
    Host.Action->ChildAction()->SetErrorHint(QStringLiteral("Ошибка"));
    EXPECT_EQ(Hints.back(), std::make_pair(QStringLiteral("Ошибка"), imkError));
}

TEST_F(BaseAction, ActionWithoutOptionsOwnsItsDefaults)
{
    TRecordingAction::Reset(&Log);
    // A local of the test body, so it is freed while the log that its hooks write to is still
    // attached.
    TActionPtr a = TActionClass::Of<TRecordingAction>().Create(&View, nullptr, nullptr, nullptr);
    ASSERT_NE(a->Options(), nullptr);
    EXPECT_DOUBLE_EQ(a->Options()->ScaleFactor(), 1.2);
    // Freed with the action (the sanitizer build reports a leak otherwise).
}

TEST_F(BaseAction, SimulatedClickReachesTheActiveAction)
{
    Start({"root", "child"});
    Host.Action->RunSubAction(TActionClass::Of<TRecordingAction>());
    TBaseAction *child = Host.Action->ChildAction();
    // DoClick takes no coordinates and clicks at the last known mouse position, so a move has to
    // come first.
    Drive.Move(60, 70);
    Log.clear();
    child->DoClick();
    EXPECT_EQ(Clicks(), (Hooks{"child.MouseDown", "child.Click", "child.MouseUp"}));
    // The point (60, 70) of the view becomes (160, 120) on the screen: the fake view adds 100 and
    // 50.
    EXPECT_EQ(View.SystemCursor.X, 160) << "the system cursor is put where the click is";
    EXPECT_EQ(View.SystemCursor.Y, 120);
}

TEST_F(BaseAction, DesignerEventsRunDownTheChain)
{
    // Overrides the designer hooks to log them through Rec, which puts the action's name in front
    // as in the other entries.
    struct Painter : TRecordingAction
    {
        using TRecordingAction::TRecordingAction;
        void Paint2D() override { Rec("Paint2D"); }
        void CameraChanged() override { Rec("CameraChanged"); }
        void SelectionChanged(TObject3D *) override { Rec("SelectionChanged"); }
    };
    TRecordingAction::Reset(&Log, {"root", "child"});
    // Start creates a plain TRecordingAction, so its steps are repeated here for Painter.
    Host.Action = TActionClass::Of<Painter>().Create(&View, &Params, &Options, nullptr);
    Host.Action->SetOnFinish(TNotifyEvent(&Host, &TActionHost::Done));
    Host.Action->RunSubAction(TActionClass::Of<Painter>());
    Log.clear();
    TDesigner3D &ds = View.Designer;
    // The slots are called directly, as the designer would call them. The root answers for the
    // chain and passes each event on to its child.
    ds.On2DPaintForAction(ds.Canvas());
    ds.Camera()->SetAngleY(ds.Camera()->AngleY() + 10);
    ds.Model()->OnSelectionChangeForAction()(nullptr);
    // Painting goes from the owner down, so the child draws over it. Camera and selection changes
    // go the other way and reach the child first.
    EXPECT_EQ(Log, (Hooks{"root.Paint2D", "child.Paint2D", "child.CameraChanged", "root.CameraChanged",
                          "child.SelectionChanged", "root.SelectionChanged"}));
    // Freed, the root leaves the designer's slots empty.
    TBaseAction::CancelAndNil(Host.Action);
    // A slot left filled would have the designer call into a freed action at its next paint or
    // camera change.
    EXPECT_FALSE(ds.On2DPaintForAction);
    EXPECT_FALSE(ds.OnCameraChange());
}
