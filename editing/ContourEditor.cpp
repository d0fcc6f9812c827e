/*
 * Runs an interactive edit of a 2D contour lying in the plane of a 3D object. Edit remembers the
 * object and its source contour, SetupCamera turns the view to the plane and loads a copy of the
 * contour in the plane's axes, and FinishEditing writes that copy back in object axes and rebuilds
 * the object, unless the edit was cancelled. In between, mouse and key events select elements or
 * start tools, which are looked up by name in the command table. The selection and the hovered
 * element are bare pointers into the edited contour and the construction lines, so they are
 * dropped before those lists are stepped through history or emptied.
 */
#include "editing/ContourEditor.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "editing/ActionView.h"
#include "editing/ContourEditTools.h"
#include "editing/DynParameters.h"
#include "editing/VirtualKeys.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/Geometry3DQueries.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Object3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/UIDGenerator.h"
#include "kernel3d/UndoRedo3D.h"
#include "kernel3d/Viewport3D.h"

#include <cmath>
#include <unordered_set>

// --- the command table -----------------------------------------------------------------------

TContourCommands &TContourCommands::Instance()
{
    // Filled once, on first use, on the main thread (the UI layer's table).
    static TContourCommands table = [] {
        // Tools are registered into this local table through the reference. A registration routine
        // that called Instance() instead would re-enter the initialisation of the static while it
        // is still running, which C++ leaves undefined.
        TContourCommands t;
        RegisterContourEditorTools(t);
        return t;
    }();
    return table;
}

// A second registration under the same name replaces the class in place, so a name occurs once and
// the last one registered wins.
void TContourCommands::Register(const QString &Name, const TActionClass &Cls)
{
    for (auto &it : FItems)
        if (it.first == Name) {
            it.second = Cls;
            return;
        }
    FItems.emplace_back(Name, Cls);
}

// An unknown name gives a default TActionClass, which RunCommand tests as false and turns into a
// null tool.
TActionClass TContourCommands::Find(const QString &Name) const
{
    for (const auto &it : FItems)
        if (it.first == Name)
            return it.second;
    return {};
}

// Stretches the segment to 100000 units on each side of Pos1, keeping its direction. For
// (0,0)-(3,4) the length is 5 and the unit vector (0.6, 0.8), so the ends become (-60000,-80000)
// and (60000,80000). Points closer than 0.001 have no usable direction and give a horizontal line.
void TAuxLine::MakeAux()
{
    T2DPoint u = Pos2 - Pos1;
    const double d = u.Length();
    u = d >= 0.001 ? u / d : T2DPoint{1, 0};
    // Pos2 has to be set first: both ends are measured from the original Pos1, which the next line
    // overwrites.
    Pos2 = Pos1 + u * 100000;
    Pos1 = Pos1 - u * 100000;
}

// Walks up the owners and takes the first colour that is set, so an object without one inherits
// from its nearest coloured owner. Gives 0 when none is set or Obj is null.
uint32_t GetObjectLineColor(const TObject3D *Obj)
{
    for (const TObject3D *o = Obj; o; o = o->Owner())
        if (o->Color() != clNoColor3D)
            return o->Color();
    return 0;
}

// --- life ------------------------------------------------------------------------------------

void TContourEditorAction::Created()
{
    TBaseAction::Created();
    TDesigner3D *ds = DS();
    // The coordinate system, camera and line colour are saved here before they are changed.
    // FinishEditing and DoneAction put them back.
    FOriginalLCS = ds->CoordinateSystem();
    SetIgnoreGrid(true);
    AnimateCamera = true;
    AutoChooseProjection = Options()->AutomaticEditorProjection;
    AutoEdit = true;
    FOldCamera = std::make_unique<TCamera3D>(ds);
    FOldCamera->Assign(ds->Camera());
    FOldLinesColor = ds->LinesColor();
    ds->SetLinesColor(ds->GreyLinesColor());
    if (ds->Render())
        ds->Render()->SetForceGreyLinesColor(true);
    FContour = CreateEditedContour();
    // The elements belong to the contour or to the construction lines. An owning selection would
    // free them when it is cleared.
    FSelList.SetOwnsObjects(false);
    FBtnImages = std::make_unique<TContourEditorImages>();
    LineWidth = ds->LinesWidth();
    SelectedLineWidth = ds->LinesWidth();
    AuxLineWidth = ds->GreyLinesWidth();
    SelectedLineColor = ds->SelectionLinesColor();
    LineColor = ds->LinesColor();
    LineMaxLength = 0;
    FObjMatrix = FInvObjMatrix = IdentityMatrix;
    SetDisableRotation(true);
    ds->Camera()->SetFixedProjection(true);
    FOldSelection = std::make_unique<TUIDList>(ds->UIDGen());
    // Lives under the model's temporary root until DoneAction frees it. SetupCamera gives it the
    // matrix of the edited plane.
    FTempObject = TObject3D::CreateOwned<TObject3D>(Model()->Temp());
    // The finish key works while a tool runs (the other keys only without one).
    SetKeyPreview(true);
    CameraChanged();
}

std::unique_ptr<TEditedContour> TContourEditorAction::CreateEditedContour()
{
    return std::make_unique<TEditedContour>(&FAuxContour);
}

void TContourEditorAction::DoneAction()
{
    // Has to come first: it still needs the edited contour, the old camera and the old selection,
    // which are released below.
    FinishEditing();
    if (Undo())
        Undo()->Changed();
    if (FTempObject) {
        FTempObject->Free();
        FTempObject = nullptr;
    }
    FOldSelection.reset();
    TDesigner3D *ds = DS();
    ds->SetLinesColor(FOldLinesColor);
    if (FOldCamera) {
        ds->Camera()->Assign(FOldCamera.get());
        FOldCamera.reset();
    }
    if (ds->Render())
        ds->Render()->SetForceGreyLinesColor(false);
    // The selection goes before the contour and the construction lines, as it holds bare pointers
    // into both.
    FSelList.Clear();
    FCurElem = nullptr;
    FContour.reset();
    FAuxContour.Clear();
    FBtnImages.reset();
    FBindPoints2D.Clear();
    FSrcOrthoPoints.Clear();
    TBaseAction::DoneAction();
}

void TContourEditorAction::Execute()
{
    TBaseAction::Execute();
    if (FFinishBtn && FBtnImages)
        FFinishBtn->SetImageIndex(FBtnImages->Finish);
}

void TContourEditorAction::RepaintView() const
{
    Control()->DS()->Repaint();
}

// --- the edit run ----------------------------------------------------------------------------

void TContourEditorAction::Edit(TObject3D *AObject, T2DElemList *AContour)
{
    // Saved before the model is unselected on the next line; afterwards there would be nothing
    // left to restore in FinishEditing.
    Model()->SaveSelection(FOldSelection.get());
    Model()->UnSelectAll();
    Model()->UnHighlightAll();
    HideEdge();
    ClearSelection();
    FObject = AObject;
    LineColor = GetObjectLineColor(AObject);
    FCurElem = nullptr;
    DS()->Camera()->SetNavigation(false);
    DS()->Camera()->SetTrackBall(true);
    FSrcContour = AContour;
    // Needs FObject and FSrcContour set above: it returns at once without the object and copies
    // the contour from the source.
    SetupCamera();
    // A repeated Edit finds the buttons already there and does not add them twice.
    if (!FFinishBtn && !FMenuCancel)
        AddFinishCancelButtons();
}

namespace {
// Snaps a vector to a signed axis, with x and y taking precedence over z: z is chosen only when
// both x and y are practically zero. So (0.1, -0.2, 0.9) gives (0, -1, 0) although z is its
// largest part. Equal x and y sizes choose y, and a zero vector gives (0, 0, -1).
TVector3d NearestAxis(const TVector3d &V)
{
    if (std::abs(V.x) > 1e-10 || std::abs(V.y) > 1e-10) {
        if (std::abs(V.x) <= std::abs(V.y))
            return TVector3d(0, V.y <= 0 ? -1 : 1, 0);
        return TVector3d(V.x <= 0 ? -1 : 1, 0, 0);
    }
    return TVector3d(0, 0, V.z <= 0 ? -1 : 1);
}
} // namespace

// Chooses the plane's normal and up vector in object axes, derives the matrices from them, brings
// the contour into the new axes and moves the camera. Runs once from Edit and again whenever the
// space key switches the projection mode, so it must cope with a contour that already holds edits.
void TContourEditorAction::SetupCamera()
{
    // Without an edit there is no plane to turn to.
    if (!FObject)
        return;
    TCamera3D *cam = DS()->Camera();
    TVector3d up(0, 1, 0), n(0, 0, 1);
    if (AutoChooseProjection) {
        const TVector3d view = FObject->NGlobalToObject(FOldCamera->ViewDirection());
        const TVector3d right = FObject->NGlobalToObject(FOldCamera->RightDirection());
        up = NearestAxis(FObject->NGlobalToObject(FOldCamera->UpDirection()));
        // A z result means the old camera's up direction was perpendicular to the plane and gives
        // no up within it. The view direction is tried next, then the right direction.
        if (std::abs(up.z) >= 0.001)
            up = NearestAxis(view);
        if (std::abs(up.z) >= 0.001)
            up = NearestAxis(right);
        // The sign decides which side of the plane is shown: a positive product with the view
        // direction flips the normal to -z. When the plane was seen edge-on the product is 0, and
        // the right direction decides instead.
        double c = n * view;
        if (c == 0)
            c = n * right;
        if (c > 0)
            n = TVector3d(0, 0, -1);
    } else {
        // Without the automatic choice the old camera is ignored and only the object's own z axis
        // counts. Along global +x or -z the normal is flipped, and along -z the up vector as well.
        const TVector3d z = FObject->NObjectToGlobal(TVector3d(0, 0, 1));
        if (std::abs(z.x - 1) < 0.001)
            n = TVector3d(0, 0, -1);
        else if (IsEqualVectors(z, TVector3d(0, 0, -1))) {
            n = TVector3d(0, 0, -1);
            up = TVector3d(0, -1, 0);
        }
    }
    const TMatrix4 basis = MakeBasisMatrix(n, up);
    const TVector3d gUp = FObject->NObjectToGlobal(up), gN = FObject->NObjectToGlobal(n);
    const TQuaternion q = QuaternionFromMatrix(MakeLookAtMatrix(TVector3d(0, 0, 0), gN, gUp));
    // FObjMatrix leads from the plane's axes through the object's axes to global space.
    // FContMatrix leads from the object's axes to the plane's, and FinishEditing applies its
    // inverse on the way back.
    FObjMatrix = MatrixMultiply(FObject->GlobalMatrix(), basis);
    FContMatrix = Invert2DMatrix(Matrix4To2D(basis));
    if (UseObjectsLCS)
        DS()->SetCoordinateSystem(FObjMatrix);
    FTempObject->SetLocalMatrix(FObjMatrix);
    cam->SetFixedProjectionPos(VectorTransform(TVector3d(0, 0, 0), FObjMatrix));
    FInvObjMatrix = MatrixInvert(FObjMatrix);
    FObjPlane = MakePlane(FObject->NObjectToGlobal(TVector3d(0, 0, 1)),
                          FObject->ObjectToGlobal(TVector3d(0, 0, 0)));
    if (FSrcContour) {
        // The construction lines are held in the plane's axes as well.
        if (FContourAssigned) {
            // On a later turn the contour may hold edits, so it is not read from the source again.
            // The old matrix is undone first, which gives object axes, and then the new one is
            // applied: here for the construction lines, and below, on the path shared with the
            // first set-up, for the contour.
            const T2DMatrix back = Invert2DMatrix(FOldContMatrix);
            FContour->Transform(back);
            FAuxContour.Transform(back);
            FAuxContour.Transform(FContMatrix);
        } else
            FContour->Assign(*FSrcContour);
        FContour->SetOwnsObjects(true);
        FContour->Transform(FContMatrix);
        FOldContMatrix = FContMatrix;
        FContourAssigned = true;
    }
    FContour->SetContMatrix(FContMatrix);
    // The first set-up takes the initial snapshot; turning the plane later
    // changes no contour (snapshots keep their axes) and takes no step.
    if (FContour->HistoryCount() == 0)
        ContourChanged();
    else {
        ContentChanged();
        RepaintView();
    }
    if (AnimateCamera)
        cam->BeginAnimate();
    // An exception must not leave the camera between BeginAnimate and EndAnimate, so the animation
    // is closed before it is passed on.
    try {
        cam->SetRotation(q);
        cam->SetPerspective(false);
        ViewAll(false, false);
    } catch (...) {
        if (AnimateCamera)
            cam->EndAnimate();
        throw;
    }
    if (AnimateCamera)
        cam->EndAnimate();
}

// Records the contour's state as a history step. The first call, with an empty history, takes only
// the initial snapshot. The next one, the first real edit, also opens the pending changes of the
// model's undo, and the flag keeps them from being opened again before FinishEditing closes them.
void TContourEditorAction::ContourChanged()
{
    if (!FPendChanges && FContour->HistoryCount() > 0 && Undo()) {
        Undo()->BeginPendingChanges();
        FPendChanges = true;
    }
    FContour->Changed();
    ContentChanged();
    RepaintView();
}

void TContourEditorAction::ExternalContourChange()
{
    FContour->Changed();
    ContentChanged();
    FCurElem = nullptr;
    if (auto *ed = dynamic_cast<TElemEditorSubAction *>(ChildAction())) {
        // Read before FinishChild, since the editor may not outlive it. The element is then only
        // compared by address until IndexOf has shown that it is still in the contour.
        T2DElement *e = ed->OrigElem();
        FinishChild();
        if (e && FContour->IndexOf(e) >= 0)
            StartElemEditor(e);
    }
    RepaintView();
}

void TContourEditorAction::FuseContour()
{
    // Merging can remove elements that the selection still points to, so the selection is emptied
    // first.
    ClearSelection();
    MergeOverlappingElements(*FContour);
    FContour->Changed();
}

void TContourEditorAction::ContentChanged()
{
    if (OnContentChanged)
        OnContentChanged(this);
}

// Stepping the history can replace the elements, so the running tool, the selection and the
// hovered element are let go first. ContourChanged is not used here, because it would record the
// undo itself as a new step.
void TContourEditorAction::UndoLast()
{
    FinishChild();
    ClearSelection();
    FCurElem = nullptr;
    FContour->Undo();
    ContentChanged();
    RepaintView();
}

void TContourEditorAction::RedoLast()
{
    // The same order as in UndoLast, for the same reason.
    FinishChild();
    ClearSelection();
    FCurElem = nullptr;
    FContour->Redo();
    ContentChanged();
    RepaintView();
}

// Steps that can be redone count too, so undoing every change does not make this true again.
bool TContourEditorAction::CanCancel()
{
    return TBaseAction::CanCancel() && !CanUndo() && !CanRedo();
}

// Closes the pending changes and restores the coordinate system in any case; the rest needs a
// running edit. FObject is cleared at the end, so a second call stops at the check. After a cancel
// the source contour is left as it was.
void TContourEditorAction::FinishEditing()
{
    if (FPendChanges) {
        if (Undo())
            Undo()->EndPendingChanges();
        FPendChanges = false;
    }
    DS()->SetCoordinateSystem(FOriginalLCS);
    if (!FObject || !FSrcContour)
        return;
    ClearSelection();
    if (!Canceled()) {
        // Copies in object coordinates; the object is rebuilt once.
        FSrcContour->Assign(*FContour);
        FSrcContour->Transform(Invert2DMatrix(FContMatrix));
        FSrcContour = nullptr;
        FObject->FullBuild();
    } else
        FSrcContour = nullptr;
    if (FOldCamera) {
        if (AnimateCamera)
            DS()->Camera()->AnimateTo(FOldCamera.get());
        else
            DS()->Camera()->Assign(FOldCamera.get());
    }
    FObject = nullptr;
    FCurElem = nullptr;
    if (Options()->SelectionUsingShift && FOldSelection)
        Model()->RestoreSelection(FOldSelection.get());
}

// --- selection -------------------------------------------------------------------------------

void TContourEditorAction::AddToSelection(T2DElement *Elem, bool Invert)
{
    const int i = FSelList.IndexOf(Elem);
    if (i < 0)
        FSelList.Add(Elem);
    else if (Invert)
        FSelList.Delete(i);
    if (OnContentChanged)
        OnContentChanged(this);
    RepaintView();
}

void TContourEditorAction::ClearSelection()
{
    // An empty selection causes neither a notification nor a repaint.
    if (FSelList.Count() == 0)
        return;
    FSelList.Clear();
    if (OnContentChanged)
        OnContentChanged(this);
    RepaintView();
}

// Takes the contour's elements but not the construction lines. If exactly one results and AutoEdit
// is on, its editor opens straight away.
void TContourEditorAction::SelectAll()
{
    FinishChild();
    FSelList.Clear();
    for (T2DElement *e : *FContour)
        if (e)
            FSelList.Add(e);
    if (FSelList.Count() == 1 && AutoEdit)
        StartElemEditor(FSelList.Objects(0));
    ContentChanged();
    RepaintView();
}

void TContourEditorAction::SetElemSelected(T2DElement *Elem, bool Value)
{
    if (Value)
        AddToSelection(Elem, false);
    else {
        const int i = FSelList.IndexOf(Elem);
        if (i >= 0)
            FSelList.Delete(i);
        ContentChanged();
    }
}

// A new element becomes the whole selection and its editor starts. Null only ends the hover and
// leaves the selection alone.
void TContourEditorAction::SetCurElem(T2DElement *Value)
{
    if (Value == FCurElem)
        return;
    FCurElem = Value;
    if (!Value) {
        RepaintView();
        return;
    }
    FSelList.Clear();
    FSelList.Add(Value);
    StartElemEditor(Value);
}

// A running tool that edits the selection counts as one. Selected construction lines do not, since
// only elements found in the contour are accepted.
bool TContourEditorAction::Is2DSelected() const
{
    auto *c = dynamic_cast<TContourSubAction *>(ChildAction());
    if (c && c->EditsSelection())
        return true;
    for (const T2DElement *e : FSelList)
        if (FContour && FContour->IndexOf(e) >= 0)
            return true;
    return false;
}

void TContourEditorAction::DeleteSelection()
{
    FinishChild();
    FCurElem = nullptr;
    // Runs backwards because DeleteElem takes each element out of this same list. The inner check
    // covers a list that has shrunk by more than one. The history step is taken once, after the
    // loop.
    for (int i = FSelList.Count() - 1; i >= 0; --i)
        if (i < FSelList.Count())
            DeleteElem(FSelList.Objects(i));
    ContourChanged();
    ContentChanged();
    RepaintView();
}

void TContourEditorAction::DeleteElem(T2DElement *Elem)
{
    // Taken out of the selection before its list deletes it, so that no dangling pointer remains
    // there. An element not in the contour is looked for among the construction lines.
    const int s = FSelList.IndexOf(Elem);
    if (s >= 0)
        FSelList.Delete(s);
    if (FContour->IndexOf(Elem) >= 0)
        FContour->Delete(Elem);
    else
        FAuxContour.Delete(Elem);
}

void TContourEditorAction::DoSelectByWindow(bool NewState)
{
    DoSelectByWindow(PrevMouseDownPos(), MousePos(), NewState);
}

namespace {
// The point that decides for a crossing window: a line's or arc's start,
// the point of a circle nearest to the origin, an ellipse's centre.
T2DPoint ReferencePoint(const T2DElement &E)
{
    switch (E.ElType()) {
    case etLine:
        return E.AsLine().Pos1;
    case etArc:
        return E.AsArc().Pos1;
    case etCircle:
        return E.AsCircle().ClosestPoint(Zero2DPoint);
    case etEllipse:
        return E.AsEllipse().Center;
    default:
        E.AsLine();   // raises the geometry error of a wrong kind
        return Zero2DPoint;
    }
}
} // namespace

// Collects the matching elements without touching the selection. Nested lists are walked through,
// so their members are taken and not the list itself.
void TContourEditorAction::SelectByWindowWalk(const T2DElemList &List, bool Inside, const T2DPoint &Min,
                                              const T2DPoint &Max, const T2DElemList &Sides,
                                              std::vector<T2DElement *> &Taken)
{
    for (T2DElement *e : List) {
        if (!e)
            continue;
        if (e->IsList()) {
            SelectByWindowWalk(e->AsList(), Inside, Min, Max, Sides, Taken);
            continue;
        }
        T2DPoint lo, hi;
        e->Gabarits(lo, hi);
        bool take;
        // An enclosing window needs both corners of the element's box inside. A crossing window
        // needs the reference point inside or a side cut. With the window (0,0)-(10,10), a line
        // from (-5,5) to (5,5) fails the first test, but cuts the left side and passes the second.
        if (Inside)
            take = IsPointInRect2D(lo, Min, Max) && IsPointInRect2D(hi, Min, Max);
        else {
            take = IsPointInRect2D(ReferencePoint(*e), Min, Max);
            // Only an element whose box meets the window can cross a side.
            for (int k = 0; !take && IsRectsOverlap2D(lo, hi, Min, Max) && k < Sides.Count(); ++k)
                take = e->IsIntersected(*Sides.Objects(k));
        }
        if (take)
            Taken.push_back(e);
    }
}

void TContourEditorAction::DoSelectByWindow(TPoint P1, TPoint P2, bool NewState)
{
    if (!FObject)
        return;
    const T2DPoint a = ScreenToContourPoint(P1), b = ScreenToContourPoint(P2);
    // A window without width or height in the plane selects nothing and leaves the selection as it
    // is.
    if (std::abs(a.x - b.x) < 1e-10 || std::abs(a.y - b.y) < 1e-10)
        return;
    const T2DPoint lo = Min2D(a, b), hi = Max2D(a, b);
    T2DElemList sides;
    sides.AddRectangle(lo, hi);
    // The drag direction chooses the mode: from left to right, say X 100 to 300, only enclosed
    // elements are taken; from right to left, crossed ones as well.
    const bool inside = P1.X < P2.X;
    std::vector<T2DElement *> taken;
    SelectByWindowWalk(*FContour, inside, lo, hi, sides, taken);
    SelectByWindowWalk(FAuxContour, inside, lo, hi, sides, taken);
    // All at once: one look-up per element, one notification.
    std::unordered_set<const T2DElement *> selected(FSelList.begin(), FSelList.end());
    if (NewState) {
        for (T2DElement *e : taken)
            if (selected.insert(e).second)
                FSelList.Add(e);
    } else {
        // Deselecting rebuilds the list from the elements that stay. The helper list must not own
        // them, or they would be freed when it goes out of scope.
        const std::unordered_set<const T2DElement *> drop(taken.begin(), taken.end());
        T2DElemList keep;
        keep.SetOwnsObjects(false);
        for (T2DElement *e : FSelList)
            if (!drop.count(e))
                keep.Add(e);
        FSelList.Clear();
        FSelList.AddList(keep, false);
    }
    if (!taken.empty())
        ContentChanged();
    RepaintView();
}

// --- construction lines and ortho --------------------------------------------------------------

void TContourEditorAction::DeleteAux()
{
    // Selected construction lines would leave dangling pointers once their list is cleared.
    ClearSelection();
    FAuxContour.Clear();
    FBindPoints2D.Clear();
    RepaintView();
}

// Starts afresh with P as the single source point; AddOrthoPoint extends the set without clearing
// it.
void TContourEditorAction::BeginOrtho(const T2DPoint &P)
{
    EndOrtho();
    AddOrthoPoint(P);
}

void TContourEditorAction::AddOrthoPoint(const T2DPoint &P)
{
    FSrcOrthoPoints.Add(P);
}

void TContourEditorAction::EndOrtho()
{
    FSrcOrthoPoints.Clear();
    FTempOrthoPointActive = false;
    FTempOrthoPointDraw = false;
    RepaintView();
}

void TContourEditorAction::ActivateTempOrthoPoint(const T2DPoint &P)
{
    FTempOrthoPoint = P;
    FTempOrthoPointActive = true;
    FTempOrthoPointDraw = false;
    RepaintView();
}

// --- panel -----------------------------------------------------------------------------------

void TContourEditorAction::AddFinishBtn(const QString &Caption, bool OnMenu, bool OnBar)
{
    // Without a parameter panel no button is made and the pointers stay null, which is why the
    // hide methods test them.
    if (!Params())
        return;
    const TDynChangeEvent click(this, &TContourEditorAction::FinishClick);
    if (OnBar) {
        FFinishBtn = Params()->AddButton(Caption);
        FFinishBtn->SetImageIndex(FBtnImages->Finish);
        FFinishBtn->SetHint(QStringLiteral("Ctrl+Enter"));
        FFinishBtn->SetOnChange(click);
    }
    if (OnMenu) {
        FMenuFinish = Params()->AddButton(Caption);
        FMenuFinish->SetOnChange(click);
    }
}

void TContourEditorAction::AddCancelMenu(const QString &Caption)
{
    if (!Params())
        return;
    FMenuCancel = Params()->AddButton(Caption);
    FMenuCancel->SetOnChange(TDynChangeEvent(this, &TContourEditorAction::CancelMenuClick));
}

void TContourEditorAction::AddFinishCancelButtons()
{
    AddFinishBtn(TranslateText("Закончить редактирование"), true, true);
    AddCancelMenu(TranslateText("Отменить редактирование"));
}

void TContourEditorAction::HideFinishButtons()
{
    if (FFinishBtn)
        FFinishBtn->SetVisible(false);
    if (FMenuFinish)
        FMenuFinish->SetVisible(false);
}

void TContourEditorAction::HideCancelButtons()
{
    if (FMenuCancel)
        FMenuCancel->SetVisible(false);
}

void TContourEditorAction::HideFinishCancelButtons()
{
    HideFinishButtons();
    HideCancelButtons();
}

void TContourEditorAction::FinishClick(IDynControl *)
{
    Close();
}

void TContourEditorAction::CancelMenuClick(IDynControl *)
{
    // Asks only when there are steps to undo or redo. Answering no leaves the edit running.
    if (CanUndo() || CanRedo()) {
        if (!TDialogs::MsgDlgYesNo(TranslateText("Контур отредактирован. Отменить внесенные изменения?"),
                                   mtConfirmation))
            return;
    }
    Cancel();
}

// --- view ------------------------------------------------------------------------------------

bool TContourEditorAction::ContourGabarits(T2DPoint &Min, T2DPoint &Max) const
{
    if (!FObject || !FContour || FContour->Count() == 0)
        return false;
    FContour->Gabarits(Min, Max);
    return true;
}

// Fits the selection or the contour into the active viewport, and hands over to the viewport's own
// ViewAll when there is no usable box. With DualMode, a call that would change nothing does the
// same, so repeating the command switches between the two views.
void TContourEditorAction::ViewAll(bool DualMode, bool ASelected)
{
    TDesigner3D *ds = DS();
    TViewport3D *vp = ds->ActiveViewport();
    TCamera3D *cam = vp->Camera();
    T2DPoint lo, hi;
    bool box;
    if (ASelected && FSelList.Count() > 0) {
        FSelList.Gabarits(lo, hi);
        // Padding keeps the box of a straight horizontal or vertical line from having zero size: a
        // width of 0 becomes 0.002.
        lo = lo - 0.001;
        hi = hi + 0.001;
        box = true;
    } else
        box = ContourGabarits(lo, hi);
    if (!box) {
        vp->ViewAll(-1, false);
        return;
    }
    // The box is measured with scale 1 and no shift, so the result does not depend on the present
    // zoom. The old values are kept for the DualMode comparison.
    const double oldScale = cam->Scale(), oldX = cam->MoveX(), oldY = cam->MoveY();
    cam->SetScale(1);
    cam->SetMoveX(0);
    cam->SetMoveY(0);
    TVector3d a(lo.x, lo.y, 0), b(hi.x, hi.y, 0);
    TransformRangePerspective(a, b, MatrixMultiply(cam->TransformMatrix(), FObjMatrix));
    if (std::abs(b.x - a.x) < 0.001 || std::abs(b.y - a.y) < 0.001) {
        vp->ViewAll(-1, false);
        return;
    }
    const double cw = ds->Width(), ch = ds->Height();
    const double pw = vp->WWidth(), ph = vp->WHeight();
    // The margin in pixels, with the tenth cut to a whole number: a width of 805 gives 80 * 2 =
    // 160. It is taken from the width and used for both directions.
    const double m = double(int(pw) / 10 * 2);
    const double sx = pw > 0 ? (2 * vp->Width() - 2 * m / cw) / (b.x - a.x) : 1;
    const double sy = ph > 0 ? (2 * vp->Height() - 2 * m / ch) / (b.y - a.y) : 1;
    // The smaller scale is used so that the box fits in both directions.
    const double s = std::min(sx, sy);
    // The shift is the viewport's centre relative to the window's, less the scaled box centre in
    // pixels. For a viewport filling an 800 pixel window, box centre 0.25 and scale 2, that is 0 -
    // 0.25 * 2 * 400 = -200.
    const double mx = pw / 2 + vp->WLeft() - cw / 2 - (b.x + a.x) / 2 * s * cw / 2;
    const double my = -(b.y + a.y) / 2 * s * ch / 2 - (ch - (ph / 2 + vp->WBottom()) - ch / 2);
    if (DualMode && std::abs(s - oldScale) < 0.001 && std::abs(mx - oldX) < 0.001 && std::abs(my - oldY) < 0.001) {
        // Scale and shift were reset for the measurement, so they are put back before the viewport
        // takes over.
        cam->SetScale(oldScale);
        cam->SetMoveX(oldX);
        cam->SetMoveY(oldY);
        vp->ViewAll(-1, false);
        return;
    }
    cam->SetScale(s);
    cam->SetMoveX(mx);
    cam->SetMoveY(my);
}

// Tests the four corners of the contour's box on the screen. The right and bottom limits are
// exclusive: at a width of 800, X 799 is visible and 800 is not. Without a contour there is
// nothing out of view, so the answer is true.
bool TContourEditorAction::IsContourFullyVisible()
{
    T2DPoint lo, hi;
    if (!ContourGabarits(lo, hi))
        return true;
    const int w = DS()->Width(), h = DS()->Height();
    for (const T2DPoint &c : {lo, hi, T2DPoint{lo.x, hi.y}, T2DPoint{hi.x, lo.y}}) {
        const TPoint p = ContourToScreenPoint(c);
        if (p.X < 0 || p.Y < 0 || p.X >= w || p.Y >= h)
            return false;
    }
    return true;
}

// --- commands --------------------------------------------------------------------------------

TBaseAction *TContourEditorAction::RunCommand(const QString &Name)
{
    const TActionClass cls = TContourCommands::Instance().Find(Name);
    return cls ? RunSubAction(cls) : nullptr;
}

TBaseAction *TContourEditorAction::RunSubAction(const TActionClass &Action)
{
    const TDynUpdateGuard update(Params());
    const uint32_t flags = Action.Flags();
    // An ordinary contour tool replaces the running one, while a nested tool is started with the
    // running one still in place.
    if (ChildAction() && (flags & ContourToolClass) && !(flags & NestedContourToolClass)) {
        FinishChild();
        // A tool that is running one of its own hooks goes when that ends;
        // the new one cannot start under it.
        if (ChildAction())
            return nullptr;
    }
    return TBaseAction::RunSubAction(Action);
}

void TContourEditorAction::StartElemEditor(T2DElement *Elem)
{
    // The cast also covers a null result, from an unknown name or a tool that could not start;
    // then nothing is edited.
    if (auto *ed = dynamic_cast<TElemEditorSubAction *>(RunCommand(QString::fromLatin1(CmdEditElem))))
        ed->EditElem(Elem);
}

void TContourEditorAction::StartPointEditor(const T2DPoint &P)
{
    // If no element end lies at P, the tool has nothing to drag and is closed again at once.
    if (auto *ed = dynamic_cast<TPointEditSubAction *>(RunCommand(QString::fromLatin1(CmdEditPoint))))
        if (!ed->EditPoint(P))
            FinishChild();
}

// --- mouse and keys --------------------------------------------------------------------------

void TContourEditorAction::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TBaseAction::MouseDown(Button, Shift, X, Y);
    FSelectByWindow = false;
    // Remembers that a left press reached the editor. A press of another button in the meantime
    // does not reset it; only the left release does.
    FPressedHere = FPressedHere || Button == mbLeft;
    RepaintView();
}

void TContourEditorAction::MouseMove(TShiftState Shift, int X, int Y)
{
    if (!FObject)
        return;
    // With the left button held, a real movement marks a window selection, which MouseUp carries
    // out. Other buttons go to the base class. Without a button the hover is found, and an end
    // point within reach takes precedence over the element under the cursor.
    if (LeftBtnDown()) {
        if (WasMoved())
            FSelectByWindow = true;
    } else if (IsMouseBtnDown())
        TBaseAction::MouseMove(Shift, X, Y);
    else {
        FCurElem = nullptr;
        const T2DPoint p = GetCurPoint2D();
        // The capture distance is set in pixels and converted here, so the reach on the screen
        // stays the same at every zoom.
        double d = PixelsToModel(Options()->CaptureDistance());
        TBindPointType kind = bptEnd;
        FEndPointActive = FindNearestBindPoint(*FContour, p, d, FEndPoint, TBindPointTypes{bptEnd}, kind);
        if (!FEndPointActive && !FReadOnlyContour)
            FCurElem = ElemUnderCursor();
    }
    RepaintView();
}

void TContourEditorAction::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TBaseAction::MouseUp(Button, Shift, X, Y);
    if (Button != mbLeft || !FObject)
        return;
    // The release of a press that a tool took (the tool finished on it) is
    // no click of the editor.
    const bool pressedHere = FPressedHere;
    FPressedHere = false;
    if (!pressedHere) {
        FSelectByWindow = false;
        return;
    }
    const bool shift = (Shift & ssShift) != 0;
    if (FSelectByWindow) {
        FSelectByWindow = false;
        DoSelectByWindow(!shift);
    } else if (!WasMoved() && !FReadOnlyContour) {
        if (FEndPointActive)
            StartPointEditor(FEndPoint);
        else {
            FCurElem = ElemUnderCursor();
            T2DElement *e = FCurElem;
            // With this option a plain click first clears the selection and then, with AutoEdit,
            // opens the element's editor; construction lines and lists are only selected. A click
            // with Shift toggles the element. Without the option every click on an element toggles
            // it.
            if (Options()->SelectionUsingShift) {
                if (!shift)
                    ClearSelection();
                if (e) {
                    if (FSelList.Count() > 0 || dynamic_cast<TAuxLine *>(e) || e->IsList() || !AutoEdit || shift)
                        AddToSelection(e, shift);
                    else
                        StartElemEditor(e);
                }
            } else if (e) {
                AddToSelection(e, true);
                RepaintView();
            }
        }
    }
    FEndPointActive = false;
    FCurElem = nullptr;
}

void TContourEditorAction::DblClick(TMouseButton, int, int)
{
    if (FReadOnlyContour || !FObject)
        return;
    FCurElem = ElemUnderCursor();
    if (FCurElem && !FCurElem->IsList()) {
        ClearSelection();
        AddToSelection(FCurElem, false);
        StartElemEditor(FCurElem);
    }
}

void TContourEditorAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    // Tested before the check for a running tool, so that Ctrl+Enter finishes the edit even while
    // one is active.
    if (Key == VK_RETURN && (Shift & ssCtrl)) {
        Key = 0;
        FinishClick();
        return;
    }
    // Other keys belong to the running tool.
    if (ChildAction())
        return;
    const bool plain = (Shift & (ssShift | ssCtrl | ssAlt)) == 0;
    if (Key == VK_DELETE && plain) {
        Key = 0;
        DeleteSelection();
    } else if (Key == VK_ESCAPE && plain && FSelList.Count() > 0) {
        // The key is used up here, so the first Escape only clears the selection. With nothing
        // selected, Escape goes on to the base class unchanged.
        Key = 0;
        ClearSelection();
    }
    TBaseAction::KeyDown(Key, Shift);
}

void TContourEditorAction::KeyUp(uint16_t &Key, TShiftState Shift)
{
    if (ChildAction())
        return;
    TBaseAction::KeyUp(Key, Shift);
    if (Key == VK_SPACE) {
        // Space switches between the automatic and the fixed choice of the plane's orientation and
        // turns the view at once. The edits made so far are kept and no history step is added.
        AutoChooseProjection = !AutoChooseProjection;
        SetupCamera();
    }
}

void TContourEditorAction::ChildStarted()
{
    TBaseAction::ChildStarted();
    // Ortho points belong to a single tool run, so they are cleared when a tool starts and again
    // when it ends.
    EndOrtho();
}

void TContourEditorAction::ChildFinished()
{
    TBaseAction::ChildFinished();
    // The hover is found again on the next move; a tool may have freed it.
    FCurElem = nullptr;
    EndOrtho();
}
