// An interactive tool of a 3D view (an action). One view has one top-level
// action at a time; an action may start a child that takes over the events
// until it finishes, so the running tools form a chain root -> child -> ...;
// the deepest one is the active action.
//
// Every event enters at the root through one of six entry points, which do
// the bookkeeping (button flags, click and double-click rules, the 3D cursor,
// navigation) and pass the event down the chain or to the hooks that
// descendants override. Each entry raises a re-entrancy counter around the
// hooks it calls; Finish and Cancel only mark the action, and CheckFinish
// carries the finish out once the counter is back at 0, so an action is
// never freed while one of its own hooks is on the stack.
//
// The view is reached through IActionView only, so that the whole framework
// runs without a window; keys are Windows virtual-key codes, which the view
// translates from its toolkit's keys.
#pragma once

#include "core/MessageList.h"
#include "editing/ActionOptions.h"
#include "kernel3d/Camera3D.h"
#include "geometry/Geometry2D.h"
#include "geometry/Geometry3D.h"
#include "platform/SysUtils.h"

#include <QString>

#include <memory>
#include <type_traits>
#include <vector>

class IActionView;
class IDynParameters;
class IDynPos;
class T3DEdge;
class T3DObjectList;
class TActionMsgReceiver;
class TActionValueEditor;
class TBaseAction;
class TDesigner3D;
class TGLCanvas;
class TModel3D;
class TObject3D;
class TParamAnchor;
class TRenderer;
class TScriptOptions;
class TUndo3D;
class TViewport3D;
class TXBSNode;
class TXmlNode;

enum TActionCursor : uint8_t { acPicker, acPointer };
enum TModelTransformation : uint8_t { amNone, amMove, amRotate, amScale };
enum TMouseButton : uint8_t { mbLeft, mbRight, mbMiddle, mbOther };

// Modifier keys and held buttons of an event.
enum TShiftStateFlag : uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32 };
using TShiftState = uint8_t;

// The messages an action posts to itself.
enum : int { WM_ACTION_FINISH = 1025, WM_ACTION_CANCEL = 1026, WM_ACTION_ENABLE_MOUSE = 1027 };

// Unwinds a modal wait whose action was destroyed ("Modal action exit").
TV_DECLARE_EXCEPTION(EActionModalExit, Exception);

// Told of the new child of RunModal before the wait.
class TActionPredicate
{
public:
    virtual ~TActionPredicate() = default;
    virtual void Call(TBaseAction *Action) = 0;
};

// Frees an action the way the framework does: its teardown hooks first.
struct TActionDeleter
{
    void operator()(TBaseAction *Action) const;
};
using TActionPtr = std::unique_ptr<TBaseAction, TActionDeleter>;

// A class reference: creates a finished-constructing action of one class.
class TActionClass
{
public:
    using TTopFactory = TBaseAction *(*)(IActionView *, IDynParameters *, TActionOptions *, TUndo3D *);
    using TChildFactory = TBaseAction *(*)(TBaseAction *);

    TActionClass() noexcept = default;
    template <class T>
    static TActionClass Of() noexcept
    {
        TActionClass c;
        // A tool that runs only as a child has no top-level constructor.
        if constexpr (std::is_constructible_v<T, IActionView *, IDynParameters *, TActionOptions *, TUndo3D *>)
            c.FTop = [](IActionView *V, IDynParameters *P, TActionOptions *O, TUndo3D *U) -> TBaseAction * {
                return new T(V, P, O, U);
            };
        c.FChild = [](TBaseAction *Owner) -> TBaseAction * { return new T(Owner); };
        if constexpr (requires { T::ClassFlags; })
            c.FFlags = T::ClassFlags;
        return c;
    }
    explicit operator bool() const noexcept { return FChild != nullptr; }
    // What a family of actions declares of its classes (a static constexpr
    // ClassFlags of the class), so that a host can tell them apart before
    // one is made; 0 when the class declares nothing.
    uint32_t Flags() const noexcept { return FFlags; }

    // A top-level action, constructed (Created and UpdateHint done), not started.
    TActionPtr Create(IActionView *View, IDynParameters *Params, TActionOptions *Options, TUndo3D *Undo) const;
    // A child of Owner, owned by it as its ChildAction.
    TBaseAction *CreateChild(TBaseAction *Owner) const;

private:
    TTopFactory FTop = nullptr;
    TChildFactory FChild = nullptr;
    uint32_t FFlags = 0;
};

class TBaseAction : public TObject
{
public:
    // A top-level action. Without options it makes default options of its
    // own, which it frees.
    TBaseAction(IActionView *AGL, IDynParameters *AParams, TActionOptions *AOptions, TUndo3D *AUndo);
    // A child of AOwner, with the owner's view, panel, options and undo.
    explicit TBaseAction(TBaseAction *AOwner);
    ~TBaseAction() override;
    TBaseAction(const TBaseAction &) = delete;
    TBaseAction &operator=(const TBaseAction &) = delete;

    // The name the action's remembered data is filed under; an explicit
    // string of each class, never derived from the C++ type.
    virtual QString ClassName() const;

    // Remembered values between runs of an action of this class.
    virtual void SaveData(TXmlNode *Node);
    virtual void LoadData(TXmlNode *Node);
    virtual void SaveSettings(TXBSNode *Node);
    virtual void LoadSettings(TXBSNode *Node);

    // Frees Action (when set) as canceled, without OnFinish; the variable is
    // cleared first. The view uses it when it goes away.
    static void CancelAndNil(TActionPtr &Action);

    // --- links ------------------------------------------------------------------------------
    TDesigner3D *DS() const noexcept { return FDS; }
    TModel3D *Model() const noexcept { return FModel; }
    T3DObjectList *Root() const noexcept { return FRoot; }
    void SetRoot(T3DObjectList *Value) noexcept { FRoot = Value; }
    IActionView *Control() const noexcept { return FControl; }
    IDynParameters *Params() const noexcept { return FParams; }
    TActionOptions *Options() const noexcept { return FOptions; }
    TUndo3D *Undo() const noexcept { return FUndo; }
    TGLCanvas *Canvas() const noexcept { return FCanvas; }
    TObject *Handler() const noexcept { return FHandler; }
    void SetHandler(TObject *Value) noexcept { FHandler = Value; }
    TBaseAction *OwnerAction() const noexcept { return FOwnerAction; }
    TBaseAction *ChildAction() const noexcept { return FChildAction.get(); }
    TBaseAction *RootAction() const noexcept { return FRootAction; }
    // The deepest action of the chain that starts here.
    TBaseAction *ActiveAction() const noexcept;
    // Keeps Item (a control of the window's parameter panel) until the action
    // is freed, after the destructors of its descendants ran.
    void Hold(std::shared_ptr<void> Item) { FHeld.push_back(std::move(Item)); }

    // --- state ------------------------------------------------------------------------------
    bool Canceled() const noexcept { return FCanceled; }
    bool Finishing() const noexcept { return FFinishing; }
    bool ActionCreated() const noexcept { return FActionCreated; }
    bool LeftBtnDown() const noexcept { return FLeftBtnDown; }
    bool RightBtnDown() const noexcept { return FRightBtnDown; }
    bool MiddleBtnDown() const noexcept { return FMiddleBtnDown; }
    bool IsMouseBtnDown() const noexcept { return FLeftBtnDown || FRightBtnDown || FMiddleBtnDown; }
    // False while a button that drags is held.
    bool NoneMouseBtnDown() const noexcept;
    TPoint MousePos() const noexcept { return FMousePos; }
    int MouseX() const noexcept { return FMousePos.X; }
    int MouseY() const noexcept { return FMousePos.Y; }
    T2DPoint ScreenPos() const noexcept { return T2DPoint{double(FMousePos.X), double(FMousePos.Y)}; }
    TPoint PrevMousePos() const noexcept { return FPrevMousePos; }
    TPoint PrevMouseDownPos() const noexcept { return FPrevMouseDownPos; }
    bool WasMoved() const noexcept { return FWasMoved; }
    TShiftState ShiftState() const noexcept { return FShiftState; }
    TModelTransformation ActiveTransform() const noexcept { return FTransform; }
    bool KeyPreview() const noexcept { return FKeyPreview; }
    void SetKeyPreview(bool Value) noexcept { FKeyPreview = Value; }
    bool DisableRotation() const noexcept { return FDisableRotation; }
    void SetDisableRotation(bool Value) noexcept { FDisableRotation = Value; }
    bool DisableMiddleButtonChangeView() const noexcept { return FDisableMiddleButtonChangeView; }
    void SetDisableMiddleButtonChangeView(bool Value) noexcept { FDisableMiddleButtonChangeView = Value; }
    bool ManageSelection() const noexcept { return FManageSelection; }
    void SetManageSelection(bool Value);
    bool MouseMovesDisabled() const noexcept { return FDisableMouseMove; }
    // This action or one below it waits modally.
    bool HasModalState() const noexcept;
    int ActiveCount() const noexcept { return FActionActive; }

    // --- event entry points (a nil Sender marks an event the action simulates) ----------------
    void OnMouseDownEvent(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnMouseMoveEvent(TObject *Sender, TShiftState Shift, int X, int Y);
    void OnMouseUpEvent(TObject *Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnMouseWheelEvent(TObject *Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool &Handled);
    void OnKeyDown(TObject *Sender, uint16_t &Key, TShiftState Shift);
    void OnKeyUp(TObject *Sender, uint16_t &Key, TShiftState Shift);

    // --- life ---------------------------------------------------------------------------------
    const TNotifyEvent &OnFinish() const noexcept { return FOnFinish; }
    // Assigning a handler starts the action (Execute runs); nil only stores.
    void SetOnFinish(const TNotifyEvent &Value);
    void Finish();
    void Cancel();
    void PostFinish();
    void PostCancel();
    void FinishChild();
    void CancelChild();
    void Close();
    virtual void TryToCancel();
    // Carries out a requested finish when nothing of the action runs.
    void CheckFinish();
    void WaitForFinish();
    void WaitAndFinish();
    // Mouse moves are dropped until the posted re-enable message arrives.
    void SkipMouseMoveEvents();

    // A new child of ActionClass below the deepest action; nil when it
    // finished already while starting.
    virtual TBaseAction *RunSubAction(const TActionClass &Action);
    // Starts a child and waits until it finishes.
    void RunModal(const TActionClass &Action, TActionPredicate *OnStart = nullptr);
    void ActionOptionsChanged();
    bool UpdateNotifyWnd() { return UpdateNotifyWindow(); }

    // --- prompt, cursor, log ------------------------------------------------------------------
    const QString &Hint() const noexcept { return FHint; }
    TInfoMessageKind HintKind() const noexcept { return FHintKind; }
    void SetHint(const QString &Value) { SetHintOfKind(Value, imkInfo); }
    void SetBlinkHint(const QString &Value) { SetHintOfKind(Value, imkHint); }
    void SetErrorHint(const QString &Value) { SetHintOfKind(Value, imkError); }
    template <class... A>
    void HintFormat(const char *Fmt, const A &...Args)
    {
        SetHint(Format(Fmt, Args...));
    }
    void HintChanged();
    TActionCursor Cursor() const noexcept { return FCursor; }
    void SetCursor(TActionCursor Value);
    void CursorChanged();
    void WriteLog(const QString &Info) const;

    // --- parameter tree -----------------------------------------------------------------------
    TScriptOptions *Properties();
    bool HasProperties() const noexcept { return FProperties != nullptr; }
    TScriptOptions *ActiveProperties();
    void FreeProperties();

    // --- value editors ------------------------------------------------------------------------
    TActionValueEditor *ValueEditor() const noexcept { return FValueEditor; }
    int ValueEditorCount() const noexcept { return int(FValueEditors.size()); }
    TActionValueEditor *ValueEditors(int Index) const { return FValueEditors.at(size_t(Index)).get(); }
    // A new editor owned by the action (focused when none is).
    TActionValueEditor *AddValueEditor();
    void FreeValueEditor(TActionValueEditor *Editor);
    void SetFocusedValueEditor(TActionValueEditor *Editor) noexcept { FValueEditor = Editor; }

    // --- navigation ---------------------------------------------------------------------------
    TProjection3d Projection3d();
    void SetProjection3d(TProjection3d Value);
    // Brings a client point outside the view back inside (20 pixels margin)
    // by shifting the camera.
    void AdjustPointAndCameraToViewport(int &X, int &Y);
    bool DrawGrid() const noexcept { return FDrawGrid; }
    bool DrawGridLines() const noexcept { return FDrawGridLines; }
    // Grid shown and snapped to: enabled, and a fixed projection or an
    // active action that disables rotation.
    bool GridActive() const;
    bool ViewSelectionShown() const noexcept { return FShowViewSelection; }
    int SelectViewIndex() const noexcept { return FSelectViewIndex; }
    bool MiddleRotate() const noexcept { return FMiddleRotate; }
    bool MovingViewBorder() const noexcept { return FMoveViewBorder; }

    // --- the 3D cursor ------------------------------------------------------------------------
    TVector3d Pos3() const;
    void SetPos3(const TVector3d &Value);
    void FixPos3(const TVector3d &Pos, int X, int Y);
    void ForceCalcPos3() noexcept { FForceCalcPos3 = true; }
    void Pos3Changed();
    bool PointAvailable() const;
    void SetPointAvailable(bool Value);
    bool PointAvailableDraw() const;
    void SetPointAvailableDraw(bool Value);
    void SetPointParams(bool Available, bool Draw, TBindPointType PointType);
    void BeginOrtho3(const TVector3d &Src);
    void BeginOrtho3() { BeginOrtho3(Pos3()); }
    void EndOrtho3() noexcept { FOrthoActive = false; }
    bool OrthoActive() const noexcept { return FOrthoActive; }
    const TVector3d &OrthoPos() const noexcept { return FOrthoPos; }
    void SetOrthoPos(const TVector3d &Value) noexcept { FOrthoPos = Value; }
    bool ShowPoints() const noexcept { return FShowPoints; }
    void SetShowPoints(bool Value);
    bool ShowEdges() const noexcept { return FShowEdges; }
    void SetShowEdges(bool Value);
    bool IgnoreGrid() const noexcept { return FIgnoreGrid; }
    void SetIgnoreGrid(bool Value) noexcept { FIgnoreGrid = Value; }
    bool DoNotProjectPoint() const noexcept { return FDoNotProjectPoint; }
    void SetDoNotProjectPoint(bool Value) noexcept { FDoNotProjectPoint = Value; }
    bool DisableDrawEdge() const noexcept { return FDisableDrawEdge; }
    void SetDisableDrawEdge(bool Value) noexcept { FDisableDrawEdge = Value; }
    double EdgeSearchDistance() const noexcept { return FEdgeSearchDistance; }
    void SetEdgeSearchDistance(double Value) noexcept { FEdgeSearchDistance = Value; }
    bool LargeEdgeSearchDistance() const noexcept { return FEdgeSearchDistance > 11; }
    void SetLargeEdgeSearchDistance(bool Value) noexcept { FEdgeSearchDistance = Value ? 500 : 10; }
    TParamAnchor *ParAnchor() const noexcept { return FParAnchor.get(); }
    bool EdgeAvailable() const noexcept { return FEdgeAvailable; }
    // The tracked edge, nil when none.
    T3DEdge *Edge() const;
    void HideEdge();
    void CursorToClosestPoint();
    void CursorToClosestLine();
    void CursorToMiddleOfLine();
    void DoMove(int X, int Y, TShiftState Shift);
    void DoMove(int X, int Y) { DoMove(X, Y, 0); }
    void DoMove(TShiftState Shift) { DoMove(FPrevMousePos.X, FPrevMousePos.Y, Shift); }
    void DoMove() { DoMove(FPrevMousePos.X, FPrevMousePos.Y, 0); }
    void DoClick(TShiftState Shift);
    void DoClick() { DoClick(0); }
    bool MoveCursor(int X, int Y, bool Force);

    // --- drawing for descendants --------------------------------------------------------------
    void DrawSelectionWindow(TPoint P1, TPoint P2, bool Window);
    void DrawDragWindow();
    // Color clCaptureColor: the capture colour and width.
    void DrawPointMark(TBindPointType Kind, uint32_t Color, double X, double Y, double Size);
    void DrawEdge(const T3DEdge *AEdge, uint32_t Color, double Width);

    // --- hooks --------------------------------------------------------------------------------
    virtual void Created();
    virtual void DoneAction();
    virtual void Execute();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseWheel(TShiftState Shift, int WheelDelta);
    virtual void DblClick(TMouseButton Button, int X, int Y);
    virtual void UpdatePreview();
    virtual void Click();
    virtual void KeyDown(uint16_t &Key, TShiftState Shift);
    virtual void KeyUp(uint16_t &Key, TShiftState Shift);
    virtual void BeforeDrawModel(TRenderer *Renderer);
    virtual void AfterDrawModel(TRenderer *Renderer);
    virtual void Paint2D();
    virtual void DrawView2D(TViewport3D *Viewport);
    virtual void ReceiveMessage(int MessageID);
    virtual std::unique_ptr<TScriptOptions> CreateProperties();
    virtual void SelectionChanged(TObject3D *Obj);
    virtual void CameraChanged();
    virtual void OptionsChanged();
    virtual void ChildStarted();
    virtual void ChildFinishing();
    virtual void ChildFinished();
    virtual void UpdateHint();
    virtual void BeforePopupMenu();
    virtual bool EdgeFilter(const T3DEdge *AEdge);
    virtual bool PointFilter(const TVector3d &Point);
    virtual void ProjectPoint(const TVector3d &Src, TVector3d &Dst);
    virtual bool UpdateNotifyWindow();
    virtual void ValueEditorChanged();
    virtual void ValueEditorApply();
    virtual QString PrettyActionName();
    virtual bool CanActivateAction(TModel3D *AModel);
    virtual void BeforeUndoRedo(bool &DoFinish);
    virtual void AfterUndoRedo();
    virtual bool FindBindingPoint(TPoint Cur, double Distance, TVector3d &Pos, TBindPointType &PointType,
                                  TParamAnchor *Anchor);
    virtual bool FindPointOnEdge(const TVector3d &Src, TVector3d &Pos);
    virtual bool FindEdgeMiddle(TPoint Cur, TVector3d &Pos, TParamAnchor *Anchor);
    virtual T3DEdge *FindEdge(TPoint CursorPos);
    virtual bool CanClose();
    virtual bool CanCancel();
    virtual bool CanSurviveLoading();

protected:
    void SetHintOfKind(const QString &Value, TInfoMessageKind Kind);
    // The raised counter around a step; lowered on the way out.
    struct TActiveGuard
    {
        explicit TActiveGuard(TBaseAction *A) noexcept : Action(A) { ++Action->FActionActive; }
        ~TActiveGuard() { --Action->FActionActive; }
        TBaseAction *Action;
    };

private:
    friend class TActionClass;
    friend struct TActionDeleter;
    friend class TActionValueEditor;

    // First of the members, so freed last.
    std::vector<std::shared_ptr<void>> FHeld;

    struct TActionModalObject
    {
        bool Destroyed = false;
    };

    void Init(IActionView *AGL, IDynParameters *AParams, TActionOptions *AOptions, TUndo3D *AUndo);
    void AfterConstruction();
    void BeforeDestruction();
    void HandleChildFinish(TObject *Sender);
    void InstallEvents();
    void RemoveEvents();
    TActionMsgReceiver *MsgReceiver();
    void Repaint() const;

    // Designer and model slots of the root.
    void DSBeforeDrawModel(TRenderer *Renderer);
    void DSAfterDrawModel(TRenderer *Renderer);
    void DS2DPaint(TGLCanvas *Canvas);
    void DSDrawView2D(TViewport3D *Viewport);
    void DSCameraChange(TObject *Sender);
    void ModelSelectionChange(TObject *Sender);

    // Navigation steps of the entry points.
    bool PreMouseDown(int X, int Y);
    bool BorderHit(int X, int Y, bool &HitX, bool &HitY, double &PosX, double &PosY) const;
    // True when the event ends at the border handling.
    bool HandleBorderMove(int X, int Y);
    void DrawGridOverlay();
    void DrawViewSelection();
    void MiddleGesture(int X, int Y);

    // Cursor steps of the entry points.
    void CalcPos3(int X, int Y);
    void TrackEdge(int X, int Y);
    TVector3d PointOnViewPlane(int X, int Y) const;
    void ApplyOrtho(TVector3d &Pos) const;
    void ApplyGrid(TVector3d &Pos) const;

    TDesigner3D *FDS = nullptr;
    TModel3D *FModel = nullptr;
    T3DObjectList *FRoot = nullptr;
    IActionView *FControl = nullptr;
    IDynParameters *FParams = nullptr;
    TActionOptions *FOptions = nullptr;
    std::unique_ptr<TActionOptions> FOwnOptions;
    TUndo3D *FUndo = nullptr;
    TActionModalObject *FModalObj = nullptr;
    TActionValueEditor *FValueEditor = nullptr;
    std::vector<std::unique_ptr<TActionValueEditor>> FValueEditors;
    std::unique_ptr<TScriptOptions> FProperties;
    QString FHint;
    TInfoMessageKind FHintKind = imkInfo;
    TBaseAction *FOwnerAction = nullptr;
    TActionPtr FChildAction;
    TBaseAction *FRootAction = nullptr;
    bool FEventsInstalled = false;
    bool FActionCreated = false;
    bool FFinishing = false;
    int FActionActive = 0;
    bool FCanceled = false;
    bool FLeftBtnDown = false, FRightBtnDown = false, FMiddleBtnDown = false;
    TShiftState FShiftState = 0;
    bool FWasMoved = false;
    TPoint FMousePos, FPrevMousePos, FPrevMouseDownPos;
    uint32_t FPrevMouseUpTime = 0;
    TMouseButton FPrevMouseButton = mbLeft;
    TActionCursor FCursor = acPicker;
    TNotifyEvent FOnFinish;
    IDynPos *FPos3 = nullptr;
    bool FOrthoActive = false;
    TVector3d FOrthoPos{0, 0, 0};
    bool FForceCalcPos3 = false;
    bool FPos3Fix = false;
    TPoint FPos3FixPos;
    bool FShowPoints = false, FShowEdges = false;
    bool FEdgeAvailable = false;
    std::unique_ptr<TParamAnchor> FParAnchor;
    double FEdgeSearchDistance = 10;
    bool FDisableMouseMove = false;
    bool FDisableRotation = false;
    bool FDisableMiddleButtonChangeView = false;
    bool FDoNotProjectPoint = false;
    bool FIgnoreGrid = false;
    bool FDrawGrid = false, FDrawGridLines = false;
    bool FDisableDrawEdge = false;
    bool FShowViewSelection = false;
    TPoint FViewSelectionPos;
    bool FMiddleRotate = false;
    int FSelectViewIndex = -1;
    bool FManageSelection = false;
    bool FMoveViewBorder = false, FMoveViewX = false, FMoveViewY = false;
    double FMoveViewXPos = 0, FMoveViewYPos = 0;
    bool FKeyPreview = false;
    std::unique_ptr<TActionMsgReceiver> FMsgReceiver;
    TGLCanvas *FCanvas = nullptr;
    TObject *FHandler = nullptr;
    TModelTransformation FTransform = amNone;
    // Expires when the action is freed: lets a caller tell whether an
    // action it started is still there.
    std::shared_ptr<char> FAlive = std::make_shared<char>(0);
};
