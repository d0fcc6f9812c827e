// The life cycle of an action, its entry points, child and modal actions,
// prompts, cursor and log. Navigation lives in BaseActionNavigation.cpp, the
// 3D cursor in BaseActionCursor.cpp.
#include "editing/BaseAction.h"

#include "editing/ActionMsgReceiver.h"
#include "editing/ActionValueEditor.h"
#include "editing/ActionView.h"
#include "editing/DynParameters.h"
#include "editing/ScriptOptions.h"
#include "editing/VirtualKeys.h"
#include "kernel3d/DSLog.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Renderer3D.h"

#include <exception>

namespace {
// Lowers the counter of an action on the way out of a step unless the
// action was freed meanwhile (a modal wait whose action went away unwinds
// through the steps of actions that no longer exist).
class TLiveGuard
{
public:
    TLiveGuard(std::weak_ptr<char> Alive, int &Counter) noexcept : FAlive(std::move(Alive)), FCounter(Counter)
    {
        ++FCounter;
    }
    ~TLiveGuard()
    {
        // FCounter refers to a member of the action, so once FAlive has expired the reference
        // dangles and must not be written.
        if (!FAlive.expired())
            --FCounter;
    }
    TLiveGuard(const TLiveGuard &) = delete;
    TLiveGuard &operator=(const TLiveGuard &) = delete;

private:
    std::weak_ptr<char> FAlive;
    int &FCounter;
};
} // namespace

// --- class references and freeing -------------------------------------------------------------

void TActionDeleter::operator()(TBaseAction *Action) const
{
    // A failing teardown hook must not keep the action alive: it is freed
    // whatever its hooks raise.
    try {
        // Called before delete because virtual hooks such as DoneAction no longer reach the
        // derived class once its destructor has run.
        Action->BeforeDestruction();
    } catch (const std::exception &e) {
        Action->WriteLog(QString::fromUtf8(e.what()));
    }
    delete Action;
}

TActionPtr TActionClass::Create(IActionView *View, IDynParameters *Params, TActionOptions *Options,
                                TUndo3D *Undo) const
{
    if (!FTop)
        throw E3DError(QStringLiteral("The action runs only as a child"));
    TActionPtr a(FTop(View, Params, Options, Undo));
    // The smart pointer already owns the action here, so an exception from AfterConstruction frees
    // it. Virtual hooks are called from this step because a constructor could not reach the
    // derived overrides.
    a->AfterConstruction();
    return a;
}

TBaseAction *TActionClass::CreateChild(TBaseAction *Owner) const
{
    TBaseAction *a = FChild(Owner);
    // The child is attached before AfterConstruction, so that ActiveAction, and with it the prompt
    // and cursor published from there, already finds the child. On failure the slot is emptied
    // again and the owner is once more the active action.
    Owner->FChildAction.reset(a);
    try {
        a->AfterConstruction();
    } catch (...) {
        Owner->FChildAction.reset();
        throw;
    }
    return a;
}

// --- construction ----------------------------------------------------------------------------

TBaseAction::TBaseAction(IActionView *AGL, IDynParameters *AParams, TActionOptions *AOptions, TUndo3D *AUndo)
{
    Init(AGL, AParams, AOptions, AUndo);
}

TBaseAction::TBaseAction(TBaseAction *AOwner)
{
    // Must be set before Init, which uses it to leave the designer's event slots alone and to copy
    // FDisableRotation.
    FOwnerAction = AOwner;
    Init(AOwner->FControl, AOwner->FParams, AOwner->FOptions, AOwner->FUndo);
    // Init has made the action its own root; this replaces that with the root of the whole chain.
    FRootAction = AOwner->FRootAction;
    // A child often starts while a button is held. Without the copied flags OnMouseUpEvent would
    // take the release of the left or right button for one without a press and ignore it.
    FLeftBtnDown = AOwner->FLeftBtnDown;
    FRightBtnDown = AOwner->FRightBtnDown;
    FMiddleBtnDown = AOwner->FMiddleBtnDown;
}

void TBaseAction::Init(IActionView *AGL, IDynParameters *AParams, TActionOptions *AOptions, TUndo3D *AUndo)
{
    FControl = AGL;
    FDS = AGL->DS();
    FModel = FDS->Model();
    FRoot = FModel;
    FCanvas = FDS->Canvas();
    FParams = AParams;
    FUndo = AUndo;
    if (AOptions)
        FOptions = AOptions;
    else {
        // Without shared options the action makes and owns a default set, so the code below can
        // use FOptions without a null test.
        FOwnOptions = std::make_unique<TActionOptions>(FDS, nullptr, nullptr);
        FOptions = FOwnOptions.get();
    }
    FRootAction = this;
    // Only a root action claims the designer's slots, and only when they are free.
    // FEventsInstalled records the claim, so that the destructor does not clear handlers another
    // action has installed.
    if (!FOwnerAction && !FDS->AfterDrawModelForAction)
        InstallEvents();
    FCursor = acPicker;
    FParAnchor = std::make_unique<TParamAnchor>();
    FEdgeSearchDistance = 10;
    TPoint s;
    // Starts all three positions at the real cursor, so the first move is measured from there.
    // Without a window or cursor they keep their initial values.
    if (FControl->HandleAllocated() && FControl->GetCursorPos(s))
        FMousePos = FPrevMousePos = FPrevMouseDownPos = FControl->ScreenToClient(s);
    if (FOwnerAction)
        FDisableRotation = FOwnerAction->FDisableRotation;
}

void TBaseAction::AfterConstruction()
{
    // Created runs before FActionCreated is set, so camera changes it causes do not reach
    // CameraChanged. The prompt and cursor are published last, when the creation hooks and
    // listeners are through.
    Created();
    UpdateHint();
    if (FOptions->AfterActionCreation)
        FOptions->AfterActionCreation(this);
    FActionCreated = true;
    HintChanged();
    CursorChanged();
}

void TBaseAction::BeforeDestruction()
{
    // The deepest action of a chain is torn down first.
    if (FChildAction) {
        // Moved out of FChildAction first, so while the child is being torn down this action
        // already counts as having none.
        TActionPtr child = std::move(FChildAction);
        child.reset();
    }
    // From here on the drawing loops skip this action, so its paint hooks are not called on
    // half-released state.
    FFinishing = true;
    if (FOptions->BeforeActionDestruction)
        FOptions->BeforeActionDestruction(this);
    DoneAction();
    if (FManageSelection) {
        FModel->UnSelectAll();
        FModel->UnHighlightAll();
    }
}

TBaseAction::~TBaseAction()
{
    // WaitForFinish may still be running further up the stack. Its modal object lives there, not
    // in the action, and is the one thing it may read after this.
    if (FModalObj)
        FModalObj->Destroyed = true;
    FValueEditor = nullptr;
    FMsgReceiver.reset();
    if (FEventsInstalled)
        RemoveEvents();
    // The window is told to show nothing before the tree it may be displaying is freed.
    if (FProperties && FOptions->PropertiesWindow)
        FOptions->PropertiesWindow->ShowProperties(nullptr);
    FProperties.reset();
    FValueEditors.clear();
}

void TBaseAction::CancelAndNil(TActionPtr &Action)
{
    if (!Action)
        return;
    // The caller's pointer is already null while the teardown hooks run. FCanceled is set directly
    // instead of through Cancel, so the finish handler is not called.
    TActionPtr a = std::move(Action);
    a->FCanceled = true;
    a.reset();
}

QString TBaseAction::ClassName() const
{
    return QStringLiteral("TBaseAction");
}

void TBaseAction::SaveData(TXmlNode *) {}
void TBaseAction::LoadData(TXmlNode *) {}
void TBaseAction::SaveSettings(TXBSNode *) {}
void TBaseAction::LoadSettings(TXBSNode *) {}

// --- designer and model slots ----------------------------------------------------------------

void TBaseAction::InstallEvents()
{
    // The root's handlers serve the whole chain: most of the events below are passed on from here
    // to child actions, which install nothing themselves.
    FDS->BeforeDrawModelForAction = TRenderEvent(this, &TBaseAction::DSBeforeDrawModel);
    FDS->AfterDrawModelForAction = TRenderEvent(this, &TBaseAction::DSAfterDrawModel);
    FDS->On2DPaintForAction = T2DPaintEvent(this, &TBaseAction::DS2DPaint);
    FDS->OnDrawView2DAction = TViewRenderEvent(this, &TBaseAction::DSDrawView2D);
    FDS->SetOnCameraChange(TNotifyEvent(this, &TBaseAction::DSCameraChange));
    FModel->SetOnSelectionChangeForAction(TNotifyEvent(this, &TBaseAction::ModelSelectionChange));
    FEventsInstalled = true;
}

void TBaseAction::RemoveEvents()
{
    FDS->BeforeDrawModelForAction = nullptr;
    FDS->AfterDrawModelForAction = nullptr;
    FDS->On2DPaintForAction = nullptr;
    FDS->OnDrawView2DAction = nullptr;
    FDS->SetOnCameraChange(nullptr);
    // The designer may have taken another model since.
    if (FDS->Model())
        FDS->Model()->SetOnSelectionChangeForAction(nullptr);
    FEventsInstalled = false;
}

void TBaseAction::DSBeforeDrawModel(TRenderer *Renderer)
{
    // Owners draw before their children. The walk stops at the first finishing action, so the
    // children below it are not drawn either.
    for (TBaseAction *a = this; a && !a->FFinishing; a = a->FChildAction.get())
        a->BeforeDrawModel(Renderer);
}

void TBaseAction::DSAfterDrawModel(TRenderer *Renderer)
{
    for (TBaseAction *a = this; a && !a->FFinishing; a = a->FChildAction.get())
        a->AfterDrawModel(Renderer);
}

void TBaseAction::DS2DPaint(TGLCanvas *)
{
    for (TBaseAction *a = this; a && !a->FFinishing; a = a->FChildAction.get())
        a->Paint2D();
}

void TBaseAction::DSDrawView2D(TViewport3D *Viewport)
{
    DrawView2D(Viewport);
}

void TBaseAction::DSCameraChange(TObject *)
{
    // Camera changes during construction and teardown are dropped, because the hooks could meet
    // state that is not yet set up or already released.
    if (!FActionCreated || FFinishing)
        return;
    if (FChildAction)
        FChildAction->CameraChanged();
    CameraChanged();
}

void TBaseAction::ModelSelectionChange(TObject *Sender)
{
    // A sender that is no TObject3D arrives as null, so every SelectionChanged override must
    // accept a null object.
    TObject3D *obj = dynamic_cast<TObject3D *>(Sender);
    // Goes from the deepest action up to the root, the reverse of the drawing order.
    for (TBaseAction *a = ActiveAction(); a; a = a->FOwnerAction)
        a->SelectionChanged(obj);
}

// --- small state ------------------------------------------------------------------------------

TBaseAction *TBaseAction::ActiveAction() const noexcept
{
    const TBaseAction *a = this;
    while (a->FChildAction)
        a = a->FChildAction.get();
    return const_cast<TBaseAction *>(a);
}

bool TBaseAction::NoneMouseBtnDown() const noexcept
{
    // A held left button counts only when clicks come on release. Otherwise the click was already
    // made on the press, and OnMouseMoveEvent may go on updating the preview while the button is
    // down.
    if (FLeftBtnDown && FOptions->ClickOnMouseUp)
        return false;
    return !FRightBtnDown && !FMiddleBtnDown;
}

bool TBaseAction::HasModalState() const noexcept
{
    return FModalObj || (FChildAction && FChildAction->HasModalState());
}

void TBaseAction::SetManageSelection(bool Value)
{
    // Turning this on clears the selection and highlight at once, and BeforeDestruction clears
    // them again at the end. Turning it off leaves both as they are.
    FManageSelection = Value;
    if (Value) {
        FModel->UnSelectAll();
        FModel->UnHighlightAll();
    }
}

void TBaseAction::Repaint() const
{
    FDS->Repaint();
}

// --- entry points -----------------------------------------------------------------------------

void TBaseAction::OnMouseDownEvent(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (DSLogEnabled())
        WriteLog(Format("Mouse down at (%d, %d)", X, Y));
    if (FControl->CanFocus())
        FControl->SetFocus();
    // Keeps the mouse reported to the view when a drag leaves it; OnMouseUpEvent gives the capture
    // back.
    FControl->SetCapture(true);
    if (!ActiveAction()->FDisableRotation) {
        TViewport3D *vp = FDS->ViewportAtPos(X, Y);
        if (vp && vp != FDS->ActiveViewport())
            FDS->SetActiveViewport(vp);
    }
    FShiftState = Shift;
    FMousePos = FPrevMousePos = TPoint{X, Y};
    // Saved before the reset because the double-click test below needs to know whether the mouse
    // moved since the previous press or release.
    const bool oldMoved = FWasMoved;
    FWasMoved = false;
    // A press taken here returns before the button flag is set and reaches neither the child nor
    // the click logic.
    if (Button == mbLeft && PreMouseDown(X, Y))
        return;
    switch (Button) {
    case mbLeft: FLeftBtnDown = true; break;
    case mbRight: FRightBtnDown = true; break;
    case mbMiddle: FMiddleBtnDown = true; break;
    default: break;
    }
    try {
        {
            // While the guard lives, Finish called from a hook only marks the action, because
            // CheckFinish does nothing with a non-zero counter. The action thus stays alive until
            // its step has returned, and the CheckFinish after the block carries the finish out.
            // The other entry points follow the same pattern.
            TLiveGuard guard(FAlive, FActionActive);
            if (FChildAction)
                FChildAction->OnMouseDownEvent(Sender, Button, Shift, X, Y);
            else {
                const uint32_t now = FControl->TickCount();
                // The unsigned difference stays right when the tick counter wraps: a previous time
                // of 0xFFFFFFF0 and a current one of 0x10 give 32 ms.
                if (!oldMoved && now - FPrevMouseUpTime < FControl->DoubleClickTime() && Button == FPrevMouseButton) {
                    FPrevMouseUpTime = 0;
                    // With the flags cleared, the left or right release that ends the double click
                    // returns early in OnMouseUpEvent and causes no further Click or MouseUp.
                    FLeftBtnDown = FRightBtnDown = FMiddleBtnDown = false;
                    DblClick(Button, X, Y);
                } else {
                    FPrevMouseUpTime = now;
                    FPrevMouseButton = Button;
                    MouseDown(Button, Shift, X, Y);
                    // With ClickOnMouseUp the click waits for OnMouseUpEvent, which drops it if
                    // the mouse was dragged.
                    if (Button == mbLeft && !FOptions->ClickOnMouseUp) {
                        Click();
                        UpdateHint();
                    }
                }
            }
        }
        FPrevMouseDownPos = TPoint{X, Y};
        // Has to come last, since it may free this action through the finish handler.
        CheckFinish();
    } catch (const EActionModalExit &) {
        // The action that waited is gone; nothing of it is touched.
    }
}

void TBaseAction::OnMouseMoveEvent(TObject *Sender, TShiftState Shift, int X, int Y)
{
    if (DSLogEnabled())
        WriteLog(Format("Mouse move at (%d, %d)", X, Y));
    // Set by SkipMouseMoveEvents and cleared when its posted message arrives.
    if (FDisableMouseMove)
        return;
    if (FControl->DrawFromBitmap() && !IsMouseBtnDown())
        return;
    FShiftState = Shift;
    try {
        // A release the view never reported is made up now.
        const std::weak_ptr<char> alive = FAlive;
        const struct
        {
            bool TBaseAction::*Flag;
            TShiftStateFlag State;
            TMouseButton Button;
        } buttons[] = {{&TBaseAction::FLeftBtnDown, ssLeft, mbLeft},
                       {&TBaseAction::FRightBtnDown, ssRight, mbRight},
                       {&TBaseAction::FMiddleBtnDown, ssMiddle, mbMiddle}};
        for (const auto &b : buttons) {
            // The flag says pressed but the shift state says released. The release is replayed at
            // the last known position, not at the new one, and since it may finish and free the
            // action, alive is tested before the next button.
            if (this->*b.Flag && !(Shift & b.State)) {
                OnMouseUpEvent(Sender, b.Button, Shift, FMousePos.X, FMousePos.Y);
                if (alive.expired())
                    return;
            }
        }
        if (!Sender)
            FOptions->FShowNearPoint = false;
        if (!ActiveAction()->FDisableRotation && !IsMouseBtnDown() && !FMoveViewBorder) {
            TViewport3D *vp = FDS->ViewportAtPos(X, Y);
            if (vp && vp != FDS->ActiveViewport())
                FDS->SetActiveViewport(vp);
        }
        if (HandleBorderMove(X, Y))
            return;
        // The 3D cursor is recalculated only by the deepest action, and not while a button is held
        // or a value is being typed. FForceCalcPos3 lifts the button condition until the next
        // release.
        if (Sender && (!IsMouseBtnDown() || FForceCalcPos3) && !FChildAction &&
            !(FValueEditor && FValueEditor->Editing())) {
            // Returns from the whole handler, so a repeated event at the same pixel causes no
            // preview update or MouseMove either.
            if (X == FPrevMousePos.X && Y == FPrevMousePos.Y)
                return;
            // A fixed cursor tolerates small jitter: fixed at x = 100, a move to 103 is ignored
            // and one to 104 releases it, with y unchanged.
            if (FPos3Fix && std::abs(X - FPos3FixPos.X) <= 3 && std::abs(Y - FPos3FixPos.Y) <= 3)
                return;
            FPos3Fix = false;
            CalcPos3(X, Y);
        }
        if (!IsMouseBtnDown() && !FChildAction)
            TrackEdge(X, Y);
        {
            TLiveGuard guard(FAlive, FActionActive);
            if (FChildAction)
                FChildAction->OnMouseMoveEvent(Sender, Shift, X, Y);
            else {
                FMousePos = TPoint{X, Y};
                // A shown picture is left only once the drag passed the movement threshold, so a
                // plain click on it does not dismiss it here.
                if (IsMouseBtnDown() && FControl->DrawFromBitmap() && FWasMoved)
                    FControl->LeaveBitmap();
                if (!FControl->DrawFromBitmap()) {
                    // The preview is updated before MouseMove, so the hook sees it for the current
                    // position.
                    if (NoneMouseBtnDown())
                        UpdatePreview();
                    MouseMove(Shift, X, Y);
                }
                // Once set, the flag stays until the next press, even if the mouse returns. After
                // a press at (100, 100), a move to (107, 100) still counts as a click and one to
                // (108, 100) as a drag.
                if (!FWasMoved)
                    FWasMoved = std::abs(X - FPrevMouseDownPos.X) > 7 || std::abs(Y - FPrevMouseDownPos.Y) > 7;
            }
        }
        FPrevMousePos = TPoint{X, Y};
        CheckFinish();
    } catch (const EActionModalExit &) {
    }
}

void TBaseAction::OnMouseUpEvent(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y)
{
    if (DSLogEnabled())
        WriteLog(Format("Mouse up at (%d, %d)", X, Y));
    FMoveViewBorder = false;
    FShiftState = Shift;
    FPrevMouseUpTime = FControl->TickCount();
    FForceCalcPos3 = false;
    switch (Button) {
    case mbLeft:
        // A release without a recorded press is ignored, as after a double click, which clears the
        // flags.
        if (!FLeftBtnDown)
            return;
        FLeftBtnDown = false;
        break;
    case mbRight:
        if (!FRightBtnDown)
            return;
        FRightBtnDown = false;
        break;
    case mbMiddle: FMiddleBtnDown = false; break;
    default: return;
    }
    FControl->SetCapture(false);
    try {
        {
            TLiveGuard guard(FAlive, FActionActive);
            if (FChildAction)
                FChildAction->OnMouseUpEvent(Sender, Button, Shift, X, Y);
            else {
                // A drag ends with MouseUp alone; only a press and release within the movement
                // threshold also makes a click.
                if (Button == mbLeft && FOptions->ClickOnMouseUp && !FWasMoved)
                    Click();
                MouseUp(Button, Shift, X, Y);
            }
            UpdateHint();
        }
        FPrevMouseDownPos = TPoint{X, Y};
        // Taken before CheckFinish, because an action that was already ending must not open a
        // menu. CheckFinish may also free the action, so alive is tested before any member is read
        // again.
        const bool wasFinishing = FFinishing;
        const std::weak_ptr<char> alive = FAlive;
        CheckFinish();
        if (alive.expired())
            return;
        // The menu belongs to a right click without a drag. While a child runs, the child's own
        // OnMouseUpEvent decides about it instead.
        if (!wasFinishing && Button == mbRight && !ActiveAction()->FWasMoved && FOptions->OnPopupMenu &&
            !FChildAction) {
            BeforePopupMenu();
            FOptions->OnPopupMenu(X, Y);
        }
    } catch (const EActionModalExit &) {
    }
}

void TBaseAction::OnMouseWheelEvent(TObject *Sender, TShiftState Shift, int WheelDelta, TPoint MousePos,
                                    bool &Handled)
{
    if (DSLogEnabled())
        WriteLog(Format("Mouse wheel at (%d, %d)", FMousePos.X, FMousePos.Y));
    {
        TLiveGuard guard(FAlive, FActionActive);
        FShiftState = Shift;
        if (FChildAction) {
            bool childHandled = false;
            FChildAction->OnMouseWheelEvent(Sender, Shift, WheelDelta, MousePos, childHandled);
        }
        // Tested again instead of using an else, because the child may have finished during its
        // own step. In that case this action handles the same wheel turn itself.
        if (!FChildAction)
            MouseWheel(Shift, WheelDelta);
        FPrevMouseDownPos = FMousePos;
    }
    Handled = true;
    CheckFinish();
}

void TBaseAction::OnKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift)
{
    {
        TLiveGuard guard(FAlive, FActionActive);
        FShiftState = Shift;
        // With a child running, FKeyPreview lets the owner see the key first. Setting Key to 0
        // keeps it from the child; a key left non-zero is passed on, also to a child that KeyDown
        // has only just started.
        if (!FChildAction || FKeyPreview)
            KeyDown(Key, Shift);
        if (FChildAction && Key != 0)
            FChildAction->OnKeyDown(Sender, Key, Shift);
    }
    CheckFinish();
}

void TBaseAction::OnKeyUp(TObject *Sender, uint16_t &Key, TShiftState Shift)
{
    {
        TLiveGuard guard(FAlive, FActionActive);
        FShiftState = Shift;
        if (!FChildAction || FKeyPreview)
            KeyUp(Key, Shift);
        if (FChildAction && Key != 0)
            FChildAction->OnKeyUp(Sender, Key, Shift);
    }
    CheckFinish();
}

// --- finishing --------------------------------------------------------------------------------

void TBaseAction::SetOnFinish(const TNotifyEvent &Value)
{
    // Setting a handler is what starts the action: Execute runs inside this call. If the action
    // finishes there, CheckFinish calls the handler at once, so the action may be gone when this
    // returns. Clearing the handler starts nothing.
    FOnFinish = Value;
    if (!Value)
        return;
    try {
        {
            TLiveGuard guard(FAlive, FActionActive);
            Execute();
        }
        CheckFinish();
    } catch (const EActionModalExit &) {
    }
}

void TBaseAction::CheckFinish()
{
    // A non-zero counter means a step of this action is still on the stack, or that its finish has
    // already been carried out.
    if (!FFinishing || FActionActive != 0)
        return;
    // A finishing child is carried out first; its owner follows from
    // HandleChildFinish.
    if (FChildAction && FChildAction->FFinishing)
        return;
    // Raised for good: no second finish can start.
    ++FActionActive;
    // Whoever holds an action without a finish handler frees it.
    if (FOnFinish)
        FOnFinish(this);
}

void TBaseAction::Finish()
{
    // Inside a step this only marks the action, and the end of the step does the rest. Outside a
    // step the handler runs now, so a caller must not use the action afterwards.
    FFinishing = true;
    CheckFinish();
}

void TBaseAction::Cancel()
{
    // Set before Finish, because the finish handler may read the flag and then free the action.
    FCanceled = true;
    Finish();
}

TActionMsgReceiver *TBaseAction::MsgReceiver()
{
    if (!FMsgReceiver) {
        FMsgReceiver = std::make_unique<TActionMsgReceiver>();
        FMsgReceiver->OnMessage = TActionMessageHandler::FromFunction(
            [](void *Self, int ID) {
                TBaseAction *a = static_cast<TBaseAction *>(Self);
                // Delivered from the event loop: nothing may unwind into it.
                try {
                    a->ReceiveMessage(ID);
                } catch (const EActionModalExit &) {
                } catch (const std::exception &e) {
                    a->WriteLog(QString::fromUtf8(e.what()));
                }
            },
            this);
    }
    return FMsgReceiver.get();
}

void TBaseAction::PostFinish()
{
    // The finish comes later from the event loop, so the caller can go on using the action until
    // it returns.
    MsgReceiver()->Post(WM_ACTION_FINISH);
}

void TBaseAction::PostCancel()
{
    MsgReceiver()->Post(WM_ACTION_CANCEL);
}

void TBaseAction::SkipMouseMoveEvents()
{
    FDisableMouseMove = true;
    MsgReceiver()->Post(WM_ACTION_ENABLE_MOUSE);
}

void TBaseAction::ReceiveMessage(int MessageID)
{
    switch (MessageID) {
    case WM_ACTION_FINISH: Finish(); break;
    case WM_ACTION_CANCEL: Cancel(); break;
    case WM_ACTION_ENABLE_MOUSE: FDisableMouseMove = false; break;
    default: break;
    }
}

void TBaseAction::FinishChild()
{
    if (FChildAction)
        FChildAction->Finish();
}

void TBaseAction::CancelChild()
{
    if (FChildAction)
        FChildAction->Cancel();
}

void TBaseAction::Close()
{
    if (CanClose())
        Finish();
}

void TBaseAction::TryToCancel()
{
    if (CanCancel())
        Cancel();
}

// --- child and modal actions ------------------------------------------------------------------

TBaseAction *TBaseAction::RunSubAction(const TActionClass &Action)
{
    // An action has at most one child, so the request goes down to the deepest action and the new
    // one is added at the end of the chain.
    if (FChildAction)
        return FChildAction->RunSubAction(Action);
    if (FParams)
        FParams->BeginUpdate();
    // Watches the child, because SetOnFinish runs its Execute, and a child that finishes there is
    // freed before this method returns.
    std::weak_ptr<char> alive;
    TBaseAction *child = nullptr;
    try {
        child = Action.CreateChild(this);
        alive = child->FAlive;
        // The owner's hook runs when the child is fully constructed but before its Execute.
        ChildStarted();
        child->SetOnFinish(TNotifyEvent(this, &TBaseAction::HandleChildFinish));
    } catch (...) {
        // Every path out of the method ends the update that BeginUpdate opened, failures included.
        if (FParams)
            FParams->EndUpdate();
        throw;
    }
    if (FParams)
        FParams->EndUpdate();
    // A child that finished while it started is gone already.
    return alive.expired() ? nullptr : child;
}

void TBaseAction::HandleChildFinish(TObject *)
{
    if (!FChildAction)
        throw E3DError(QStringLiteral("Wrong child finishing"));
    std::exception_ptr failure;
    try {
        TActiveGuard g(this);
        // The child is still attached and alive here, so this hook can read its results.
        // ChildFinished below runs when it is gone.
        ChildFinishing();
    } catch (...) {
        // The exception is held back so that a failing hook cannot keep the finished child
        // attached. It is thrown again after the child is freed, and the notices below are then
        // skipped.
        failure = std::current_exception();
    }
    {
        TActiveGuard g(this);
        TActionPtr child = std::move(FChildAction);
        child.reset();
    }
    // An owner that is itself finishing is not told, so it does not start new work such as another
    // child.
    if (!FFinishing) {
        TActiveGuard g(this);
        ChildFinished();
    }
    if (failure)
        std::rethrow_exception(failure);
    if (FOptions->AfterActionDestruction)
        FOptions->AfterActionDestruction(this);
    HintChanged();
    CursorChanged();
    // The child's destructor may have emptied the window, so the owner's tree is put back.
    if (FProperties && FOptions->PropertiesWindow)
        FOptions->PropertiesWindow->ShowProperties(FProperties.get());
    // An owner marked as finishing while its child was active is carried out now, unless one of
    // its own steps is still running. In this way a finish climbs the chain.
    CheckFinish();
}

void TBaseAction::WaitForFinish()
{
    if (FModalObj)
        throw E3DError(QStringLiteral("Action is already in modal state"));
    TActionModalObject modal;
    FModalObj = &modal;
    // Keeps the action alive during the wait: a Finish from an event only sets FFinishing, which
    // ends the loop. The caller then has to call CheckFinish or Finish to carry it out.
    ++FActionActive;
    // The view is read before each pass: after a pass the action may be gone.
    IActionView *view = FControl;
    try {
        for (;;) {
            view->ProcessMessage();
            // Must be tested before FFinishing, which is a member of an action that may no longer
            // exist. The exception unwinds the steps on the stack up to an entry point that
            // catches it.
            if (modal.Destroyed)
                throw EActionModalExit(QStringLiteral("Modal action exit"));
            if (FFinishing || view->Terminating())
                break;
        }
    } catch (...) {
        // Events may throw with the action still alive. The counter and modal pointer are then
        // restored, or the action could neither finish nor wait again.
        if (!modal.Destroyed) {
            --FActionActive;
            FModalObj = nullptr;
        }
        throw;
    }
    --FActionActive;
    FModalObj = nullptr;
}

void TBaseAction::WaitAndFinish()
{
    WaitForFinish();
    // Needed also when the wait ended through Terminating, where nothing has marked the action as
    // finishing.
    Finish();
}

void TBaseAction::RunModal(const TActionClass &Action, TActionPredicate *OnStart)
{
    if (FChildAction) {
        FChildAction->RunModal(Action, nullptr);
        return;
    }
    TBaseAction *child = RunSubAction(Action);
    // A null child already finished while it started, so there is nothing to wait for.
    if (!child)
        return;
    const std::weak_ptr<char> alive = child->FAlive;
    if (OnStart) {
        OnStart->Call(child);
        if (alive.expired())
            return;
    }
    child->WaitForFinish();
    // Carries out the finish that the raised counter held back during the wait. If the wait ended
    // because the application is terminating, the child is not marked and stays attached.
    child->CheckFinish();
}

void TBaseAction::ActionOptionsChanged()
{
    OptionsChanged();
    if (FChildAction)
        FChildAction->ActionOptionsChanged();
}

// --- prompt, cursor, log ----------------------------------------------------------------------

void TBaseAction::SetHintOfKind(const QString &Value, TInfoMessageKind Kind)
{
    FHint = Value;
    FHintKind = Kind;
    HintChanged();
}

void TBaseAction::HintChanged()
{
    if (!FOptions->OnChangeHint)
        return;
    // The deepest action with a prompt wins: if a child has none, its owner's text stays on show.
    // With no prompt in the chain, an empty text is sent to clear the old one.
    for (TBaseAction *a = ActiveAction(); a; a = a->FOwnerAction) {
        if (!a->FHint.isEmpty()) {
            FOptions->OnChangeHint(a->FHint, a->FHintKind);
            return;
        }
    }
    FOptions->OnChangeHint(QString(), imkInfo);
}

void TBaseAction::SetCursor(TActionCursor Value)
{
    FCursor = Value;
    CursorChanged();
}

void TBaseAction::CursorChanged()
{
    if (FOptions->OnChangeCursor)
        FOptions->OnChangeCursor(ActiveAction());
    else
        FControl->SetCursor(Qt::ArrowCursor);
}

void TBaseAction::WriteLog(const QString &Info) const
{
    if (DSLogEnabled())
        FDS->GLWriteLog(ClassName() + QLatin1Char(':') + Info);
}

// --- parameter tree ---------------------------------------------------------------------------

TScriptOptions *TBaseAction::Properties()
{
    // The tree is made on first use and shown right then; later calls return the same one until
    // FreeProperties.
    if (!FProperties) {
        FProperties = CreateProperties();
        if (FOptions->PropertiesWindow)
            FOptions->PropertiesWindow->ShowProperties(FProperties.get());
    }
    return FProperties.get();
}

TScriptOptions *TBaseAction::ActiveProperties()
{
    // Looks only for trees that exist, from the deepest action upwards, and creates none for the
    // children. If none is found, this action's own tree is returned, made if needed.
    for (TBaseAction *a = ActiveAction(); a && a != this; a = a->FOwnerAction)
        if (a->FProperties)
            return a->FProperties.get();
    return Properties();
}

void TBaseAction::FreeProperties()
{
    if (!FProperties)
        return;
    if (FOptions->PropertiesWindow)
        FOptions->PropertiesWindow->ShowProperties(nullptr);
    FProperties.reset();
}

// --- value editors ----------------------------------------------------------------------------

TActionValueEditor *TBaseAction::AddValueEditor()
{
    // The list holds pointers, so an editor's address stays valid while the list grows.
    FValueEditors.push_back(std::make_unique<TActionValueEditor>(this));
    TActionValueEditor *e = FValueEditors.back().get();
    if (!FValueEditor)
        FValueEditor = e;
    return e;
}

void TBaseAction::FreeValueEditor(TActionValueEditor *Editor)
{
    for (auto it = FValueEditors.begin(); it != FValueEditors.end(); ++it) {
        if (it->get() != Editor)
            continue;
        // The focus moves while the editor is still in the list; otherwise FValueEditor would
        // point at freed memory after the erase.
        if (FValueEditor == Editor)
            Editor->MoveFocusAway();
        FValueEditors.erase(it);
        return;
    }
}

// --- base hooks -------------------------------------------------------------------------------

void TBaseAction::Created()
{
    // A child goes on from its owner's 3D cursor, while a root action takes the position kept in
    // the parameters.
    if (FOwnerAction)
        FPos3 = FOwnerAction->FPos3;
    else if (FParams) {
        FPos3 = FParams->Pos();
        FDS->Camera()->SetFixedProjectionPos(TVector3d(0, 0, 0));
    }
    FSelectViewIndex = -1;
    FDS->Render()->FlashBody(nullptr, 2000);
}

void TBaseAction::DoneAction()
{
    HideEdge();
}

void TBaseAction::Execute() {}
void TBaseAction::DblClick(TMouseButton, int, int) {}
void TBaseAction::UpdatePreview() {}
void TBaseAction::Click() {}

void TBaseAction::KeyDown(uint16_t &Key, TShiftState)
{
    // The focused editor comes first. A key it takes is zero afterwards and so fails the Escape
    // test.
    if (FValueEditor)
        FValueEditor->KeyDown(Key);
    if (Key != VK_ESCAPE)
        return;
    // One Escape undoes one thing: a running rendering first, then a shown picture, and only then
    // the action itself.
    if (FControl->Rendering()) {
        FControl->AbortRendering();
        FControl->LeaveBitmap();
        Repaint();
    } else if (FControl->DrawFromBitmap()) {
        FControl->LeaveBitmap();
        Repaint();
    } else
        TryToCancel();
    Key = 0;
}

void TBaseAction::KeyUp(uint16_t &Key, TShiftState Shift)
{
    if (!FValueEditor)
        return;
    if (Key != VK_TAB || FValueEditors.size() < 2) {
        FValueEditor->KeyUp(Key);
        return;
    }
    FValueEditor->StopEditing();
    const int n = int(FValueEditors.size());
    int start = 0;
    while (FValueEditors[size_t(start)].get() != FValueEditor)
        ++start;
    // Adding n - 1 modulo n steps back by one. With three editors and Shift held, index 0 leads to
    // 2 and then 1; coming back to 0 ends the loop, and the focus stays if no other editor is
    // visible.
    const int step = (Shift & ssShift) ? n - 1 : 1;
    for (int i = (start + step) % n; i != start; i = (i + step) % n) {
        if (FValueEditors[size_t(i)]->Visible()) {
            FValueEditor = FValueEditors[size_t(i)].get();
            break;
        }
    }
    Repaint();
    Key = 0;
}

void TBaseAction::BeforeDrawModel(TRenderer *) {}

std::unique_ptr<TScriptOptions> TBaseAction::CreateProperties()
{
    return FOptions->CreateScriptOptions();
}

void TBaseAction::SelectionChanged(TObject3D *) {}
void TBaseAction::CameraChanged() {}
void TBaseAction::OptionsChanged() {}
void TBaseAction::ChildStarted() {}
void TBaseAction::ChildFinishing() {}
void TBaseAction::ChildFinished() {}
void TBaseAction::UpdateHint() {}

void TBaseAction::BeforePopupMenu()
{
    // The base version passes the call up, so an override that does not call it keeps its owners
    // from being asked.
    if (FOwnerAction)
        FOwnerAction->BeforePopupMenu();
}

bool TBaseAction::EdgeFilter(const T3DEdge *)
{
    return true;
}

bool TBaseAction::PointFilter(const TVector3d &)
{
    return true;
}

bool TBaseAction::UpdateNotifyWindow()
{
    return FChildAction ? FChildAction->UpdateNotifyWindow() : false;
}

void TBaseAction::ValueEditorChanged() {}
void TBaseAction::ValueEditorApply() {}

QString TBaseAction::PrettyActionName()
{
    return QString();
}

bool TBaseAction::CanActivateAction(TModel3D *)
{
    return true;
}

void TBaseAction::BeforeUndoRedo(bool &DoFinish)
{
    // An action that can live through undo or redo has to override this and clear the flag.
    DoFinish = true;
}

void TBaseAction::AfterUndoRedo()
{
    if (FOwnerAction)
        FOwnerAction->AfterUndoRedo();
}

bool TBaseAction::CanClose()
{
    return true;
}

bool TBaseAction::CanCancel()
{
    // The answer comes from the deepest action, so a child that refuses also blocks TryToCancel on
    // its owners.
    return FChildAction ? FChildAction->CanCancel() : true;
}

bool TBaseAction::CanSurviveLoading()
{
    return false;
}
