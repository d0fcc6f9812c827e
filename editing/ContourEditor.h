// The 2D contour editor that runs inside a 3D view: the flat contour of an
// object is edited in the object's XY plane, seen straight on. The editor
// handles hovering, picking, window selection, deletion, the plane and the
// camera, its own undo history and the finish and cancel protocol; every
// drawing and editing tool is a child action (ContourSubAction.h) started by
// one of the editor's commands.
//
// Coordinates: contour coordinates are the 2D axes of the sketch plane.
// Object XY maps to them through ContMatrix; contour points (z = 0) map to
// world coordinates through ObjMatrix.
#pragma once

#include "editing/BaseAction.h"
#include "editing/ContourEditorHistory.h"
#include "geometry/Geometry2DElemList.h"
#include "kernel3d/Edges3D.h"

#include <functional>
#include <memory>

class IDynButton;
class IDynControl;
class TUIDList;

// Picture indices of the tool buttons in the panel's image list; the host
// assigns its own before the tools run (-1: no picture).
class TContourEditorImages : public TObject
{
public:
    int Ok = -1, DividePoints = -1, DivideElems = -1, Ellipse1 = -1, Ellipse2 = -1, Ellipse3 = -1, Ellipse4 = -1,
        SelContourPoint = -1, SelContourElems = -1, Finish = -1, Line = -1, Arc = -1, CloseContour = -1,
        Arc3Points = -1, Arc2PointsRad = -1, ArcCenter2Points = -1, Arc2PointAngAngle = -1, CirCenterDiam = -1,
        Cir2Points = -1, Cir3Points = -1, Cir2Tangent = -1, AuxParallel = -1, AuxPerpendicular = -1,
        AuxInclined = -1, AuxInclinedElem = -1, AuxBiSector = -1, FlatFace2Length = -1,
        FlatFaceLengthAngle = -1, TangentPoint = -1, TangentAngle = -1, EquidistantRounding = -1,
        EquidistantCorner = -1, SoprElTUg = -1, SoprEl2T = -1, Rect2Points = -1, Rect3Points = -1,
        RectCentrAndPoint = -1, PolygonIn = -1, PolygonOut = -1, LDlina = -1, LDlina2 = -1, LUgol = -1,
        LUgolD = -1, LSmezh = -1, Dug1 = -1, Dug2 = -1, Dug3 = -1;
};

// The editor's commands: a name and the tool class it starts. Each tool
// registers itself (RegisterContourEditorTools), so the editor knows only the
// tools that are built.
class TContourCommands
{
public:
    // The table with every built tool registered.
    static TContourCommands &Instance();
    void Register(const QString &Name, const TActionClass &Cls);
    // An empty class when the command's tool is not built.
    TActionClass Find(const QString &Name) const;
    bool Has(const QString &Name) const { return bool(Find(Name)); }

private:
    std::vector<std::pair<QString, TActionClass>> FItems;
};

// The class flags of the editor's tools (TActionClass::Flags): a tool
// replaces the running one, a nested tool runs inside it.
enum : uint32_t { ContourToolClass = 1, NestedContourToolClass = 2 };

// A construction line: a very long straight line of the editor's
// construction contour, never part of the edited contour.
class TAuxLine : public T2DLine
{
public:
    using T2DLine::T2DLine;
    std::unique_ptr<T2DElement> NewInstance() const override { return std::make_unique<TAuxLine>(); }
    // Stretches the line to 200000 centred on Pos1, along Pos1 -> Pos2
    // (along x when they coincide).
    void MakeAux();
};
// Fills the table (ContourEditorTools.cpp).
void RegisterContourEditorTools(TContourCommands &Commands);

// The tools the editor starts from the mouse, by name in the table.
inline constexpr const char *CmdEditPoint = "EditPoint";
inline constexpr const char *CmdEditElem = "EditElem";

using T2DCopyNotifyEvent = std::function<void(T2DElemList &Elems)>;

class TContourEditorAction : public TBaseAction
{
public:
    using TBaseAction::TBaseAction;
    QString ClassName() const override { return QStringLiteral("TContourEditorAction"); }

    // --- the edit run ------------------------------------------------------------------
    // Starts editing AContour (object XY) of AObject; both stay the
    // caller's and must outlive the edit.
    virtual void Edit(TObject3D *AObject, T2DElemList *AContour);
    // Ends the edit: the contour is written back unless the action is canceled.
    virtual void FinishEditing();
    // (Re)computes the plane axes, the matrices and the camera.
    virtual void SetupCamera();
    virtual std::unique_ptr<TEditedContour> CreateEditedContour();
    virtual void UndoLast();
    virtual void RedoLast();
    bool CanUndo() const { return FContour && FContour->CanUndo(); }
    bool CanRedo() const { return FContour && FContour->CanRedo(); }
    // One history step after a tool changed the contour.
    void ContourChanged();
    // A host changed the contour itself.
    void ExternalContourChange();
    void FuseContour();
    virtual void ContentChanged();
    bool CanCancel() override;

    // --- selection --------------------------------------------------------------------
    void AddToSelection(T2DElement *Elem, bool Invert);
    void ClearSelection();
    void SelectAll();
    bool GetElemSelected(const T2DElement *Elem) const { return FSelList.IndexOf(Elem) >= 0; }
    void SetElemSelected(T2DElement *Elem, bool Value);
    void SetCurElem(T2DElement *Value);
    T2DElement *CurElem() const noexcept { return FCurElem; }
    void ClearCurElem() noexcept { FCurElem = nullptr; }
    bool Is2DSelected() const;
    bool IsAllSelected() const { return FContour && FSelList.Count() == FContour->Count(); }
    const T2DElemList &Selection() const noexcept { return FSelList; }
    virtual void DeleteSelection();
    virtual void DeleteElem(T2DElement *Elem);
    // Selects (NewState) or unselects what the window from the mouse-down
    // point to the current point takes.
    void DoSelectByWindow(bool NewState);
    void DoSelectByWindow(TPoint P1, TPoint P2, bool NewState);

    // --- construction lines and 2D ortho -------------------------------------------------
    void DeleteAux();
    bool HasAuxElems() const { return FAuxContour.Count() > 0 || FBindPoints2D.Count() > 0; }
    void BeginOrtho(const T2DPoint &P);
    void AddOrthoPoint(const T2DPoint &P);
    void EndOrtho();
    void ActivateTempOrthoPoint(const T2DPoint &P);
    bool TempOrthoPointActive() const noexcept { return FTempOrthoPointActive; }
    bool TempOrthoPointDraw() const noexcept { return FTempOrthoPointDraw; }
    const T2DPointList &SrcOrthoPoints() const noexcept { return FSrcOrthoPoints; }
    T2DPointList &BindPoints2D() noexcept { return FBindPoints2D; }

    // --- panel --------------------------------------------------------------------------
    void AddFinishBtn(const QString &Caption, bool OnMenu, bool OnBar);
    void AddCancelMenu(const QString &Caption);
    void AddFinishCancelButtons();
    void HideFinishButtons();
    void HideCancelButtons();
    void HideFinishCancelButtons();
    void FinishClick(IDynControl *Sender = nullptr);
    void CancelMenuClick(IDynControl *Sender = nullptr);
    IDynButton *FinishBtn() const noexcept { return FFinishBtn; }

    // --- view ---------------------------------------------------------------------------
    void ViewAll(bool DualMode, bool ASelected);
    bool IsContourFullyVisible();
    virtual bool ContourGabarits(T2DPoint &Min, T2DPoint &Max) const;

    // --- clipboard ----------------------------------------------------------------------
    bool CanCopyToClipboard() const { return Is2DSelected(); }
    // Runs the copy tool: the selection, relative to a picked base point,
    // goes to Callback, and with Cut is deleted then (ContourClipboardTools.cpp).
    TBaseAction *CopyToClipboard(const T2DCopyNotifyEvent &Callback, bool Cut);
    // Runs the paste tool with a copy of Contour (its base point at the origin).
    TBaseAction *PasteFromClipboard(const T2DElemList &Contour);

    // --- commands -------------------------------------------------------------------------
    // Starts the tool of a command; nil when its tool is not built or it
    // finished at once.
    TBaseAction *RunCommand(const QString &Name);
    bool HasCommand(const QString &Name) const { return TContourCommands::Instance().Has(Name); }
    TBaseAction *AddLine() { return RunCommand(QStringLiteral("AddLine")); }
    TBaseAction *AddCircle() { return RunCommand(QStringLiteral("AddCircle")); }
    TBaseAction *AddArc() { return RunCommand(QStringLiteral("AddArc")); }
    // A tool replaces the running one (finishing it first); a nested tool
    // runs inside it, as does any other action.
    TBaseAction *RunSubAction(const TActionClass &Action) override;

    // --- the plane (ContourEditorPlane.cpp) ---------------------------------------------
    // The 3D cursor in contour coordinates, with 2D ortho, as the editor
    // takes it (ConstrainPoint2D).
    T2DPoint GetCurPoint2D();
    // Where the editor takes a cursor point: an editor whose contour has
    // bounds of its own takes a point outside onto them; the base takes it
    // as it is.
    virtual T2DPoint ConstrainPoint2D(const T2DPoint &P) { return P; }
    T2DPoint CurPoint2D() { return GetCurPoint2D(); }
    T2DPoint ScreenToContourPoint(double X, double Y) const;
    T2DPoint ScreenToContourPoint(TPoint P) const { return ScreenToContourPoint(P.X, P.Y); }
    TPoint ContourToScreenPoint(const T2DPoint &P) const;
    TVector3d ContourToGlobal(const T2DPoint &P) const;
    T2DPoint GlobalToContour(const TVector3d &V) const;
    virtual T2DElement *ElemUnderCursor();
    virtual bool FindBindingPoint2D(T2DPoint &P, double &Distance, TBindPointType &Kind);
    bool FindBindingPoint(TPoint Cur, double Distance, TVector3d &Pos, TBindPointType &PointType,
                          TParamAnchor *Anchor) override;
    bool FindPointOnEdge(const TVector3d &Src, TVector3d &Pos) override;
    bool FindEdgeMiddle(TPoint Cur, TVector3d &Pos, TParamAnchor *Anchor) override;
    T3DEdge *FindEdge(TPoint CursorPos) override;
    // Pixels to model length.
    double PixelsToModel(double Pixels) const;

    // Drawing in the plane, for the tools' AfterDrawModel.
    void DrawElem(const T2DElement *Elem, uint32_t Color, bool UseElemColor, double Width);
    void DrawAuxElem(const T2DElement *Elem);
    void DrawContourElem(const T2DElement *Elem);
    void DrawDynamicElem(const T2DElement *Elem);
    void DrawDimLine(const T2DElement *Elem);
    void DrawCaptureElem(const T2DElement *Elem);
    void DrawHighlightedElem(const T2DElement *Elem);
    void DrawSelectedElem(const T2DElement *Elem);
    void DrawSelectorElem(const T2DElement *Elem, bool Thin);
    void DrawPointMark2D(const T2DPoint &P, uint32_t Color, double Size);
    void DrawCrossMark(const T2DPoint &P, double Scale = 1);
    void DrawArrow(const T2DPoint &Tail, const T2DPoint &Head);
    void DrawElemSizes(const T2DElemList &Contour);
    void DrawElemSize(const T2DElement *Elem);
    void DrawLineSize(const T2DLine &Line);
    void DrawSizeText(const T2DPoint &P, const QString &Text);

    // --- properties -----------------------------------------------------------------------
    TObject3D *EditObject() const noexcept { return FObject; }
    TEditedContour *EditContour() const noexcept { return FContour.get(); }
    T2DElemList *AuxContour() noexcept { return &FAuxContour; }
    TContourEditorImages *BtnImages() const noexcept { return FBtnImages.get(); }
    const TMatrix4 &ObjMatrix() const noexcept { return FObjMatrix; }
    const TMatrix4 &InvObjMatrix() const noexcept { return FInvObjMatrix; }
    const T2DMatrix &ContMatrix() const noexcept { return FContMatrix; }
    const TCamera3D *OldCamera() const noexcept { return FOldCamera.get(); }
    bool ReadOnlyContour() const noexcept { return FReadOnlyContour; }
    virtual void SetReadOnlyContour(bool Value) { FReadOnlyContour = Value; }
    bool EndPointActive() const noexcept { return FEndPointActive; }
    const T2DPoint &EndPoint() const noexcept { return FEndPoint; }
    bool PendChanges() const noexcept { return FPendChanges; }
    double DrawAccuracy() const noexcept { return FDrawAccuracy; }

    bool AnimateCamera = true;
    bool AutoChooseProjection = false;
    bool AutoEdit = true;
    bool ShowElemSizes = false;
    bool UseObjectsLCS = false;
    double LineWidth = 1, LineMaxLength = 0, AuxLineWidth = 1, SelectedLineWidth = 1;
    uint32_t LineColor = 0, AuxLineColor = 0, HighlightedLineColor = 0x00FF00, SelectedLineColor = 0,
             DynamicLineColor = 0xC0C0C0, SelectorLineColor = 0xFF00FF;
    TNotifyEvent OnContentChanged;
    // Sender: the element changed in place.
    std::function<void(T2DElement *)> OnElemChanged;

    // --- hooks ----------------------------------------------------------------------------
    void Created() override;
    void DoneAction() override;
    void Execute() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void DblClick(TMouseButton Button, int X, int Y) override;
    void KeyDown(uint16_t &Key, TShiftState Shift) override;
    void KeyUp(uint16_t &Key, TShiftState Shift) override;
    void AfterDrawModel(TRenderer *Renderer) override;
    void Paint2D() override;
    void CameraChanged() override;
    void ChildStarted() override;
    void ChildFinished() override;

protected:
    bool FContourAssigned = false;
    bool FPendChanges = false;
    TObject3D *FObject = nullptr;
    T2DElemList *FSrcContour = nullptr;

private:
    void RepaintView() const;
    void StartElemEditor(T2DElement *Elem);
    void StartPointEditor(const T2DPoint &P);
    bool OrthoSnapTest(const T2DPoint &P, const T2DPoint &S, T2DPoint &R, double &LimX, double &LimY) const;
    void CollectIntersections(const T2DPoint &P, double &Distance, T2DPoint &Best, bool &Found,
                              TBindPointType &Kind);
    void SelectByWindowWalk(const T2DElemList &List, bool Inside, const T2DPoint &Min, const T2DPoint &Max,
                            const T2DElemList &Sides, std::vector<T2DElement *> &Taken);
    T2DPoint WindowPointToContour(double X, double Y, bool &Hit) const;

    std::unique_ptr<TContourEditorImages> FBtnImages;
    std::unique_ptr<TEditedContour> FContour;
    bool FReadOnlyContour = false;
    T2DElemList FAuxContour;
    TMatrix4 FObjMatrix = IdentityMatrix;
    T2DMatrix FOldContMatrix = Identity2DMatrix;
    T2DMatrix FContMatrix = Identity2DMatrix;
    TMatrix4 FInvObjMatrix = IdentityMatrix;
    TPlane FObjPlane{};
    TObject3D *FTempObject = nullptr;
    // The edge of the contour element under the cursor, in FTempObject.
    std::unique_ptr<T3DEdge> FCurEdge;
    bool FSelectByWindow = false;
    bool FPressedHere = false;
    T2DElemList FSelList;
    bool FEndPointActive = false;
    T2DPoint FEndPoint{0, 0};
    T2DElement *FCurElem = nullptr;
    TMatrix4 FOriginalLCS = IdentityMatrix;
    std::unique_ptr<TUIDList> FOldSelection;
    std::unique_ptr<TCamera3D> FOldCamera;
    uint32_t FOldLinesColor = 0;
    double FDrawAccuracy = 0.1;
    IDynButton *FFinishBtn = nullptr;
    IDynButton *FMenuFinish = nullptr;
    IDynButton *FMenuCancel = nullptr;
    T2DPointList FBindPoints2D;
    T2DPointList FSrcOrthoPoints;
    T2DPoint FTempOrthoPoint{0, 0};
    bool FTempOrthoPointActive = false;
    bool FTempOrthoPointDraw = false;
};

// The colour of an object's contour lines: its own, else the nearest
// owner's, skipping "none"; 0 when every colour is "none".
uint32_t GetObjectLineColor(const TObject3D *Obj);
