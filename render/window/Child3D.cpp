/*
 * Runs a 3D editing window around one embedded view. The constructor creates the view, borrows its
 * scene, model, undo list, article and tool options, and hooks their events back to the window;
 * the destructor unhooks them before freeing the view. Commands and keys go to the current tool or
 * to the model, but while a contour editor is in the chain of tools, undo, redo, select all and
 * view all go to that editor instead. A change reported by the undo list marks the document
 * modified and refreshes the host. UpdateSettings copies the user's settings into the scene, the
 * view, the tool options and the open tool.
 */
#include "render/window/Child3D.h"

#include "core/DraftModule.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "editing/ActionDataStorage.h"
#include "editing/ContourEditor.h"
#include "furniture/Fasteners.h"
#include "furniture/FastenersDrilling.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Enumerators3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Materials3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/UndoRedo3D.h"
#include "platform/NativeXml.h"
#include "render/GLBackground.h"
#include "render/GLRenderer.h"
#include "render/window/Measure3D.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {

// Grows with each window created and is not reduced when one closes, so the object names built
// from it do not repeat.
int GWindowCount = 0;
// Shared by all windows and not owned here; while it is null, CursorMoveDxDyDz does nothing.
ICursorOffsetDialogs *GOffsetDialogs = nullptr;

// The windows' own materials: never looked up in the materials library.
bool IsInternalMaterial(const QString &Name)
{
    // A leading tilde marks such a name, as in the two materials the constructor adds.
    return Name.startsWith(QLatin1Char('~'));
}

// Codes 0 to 2 are the positive x, y and z axes and 3 to 5 the negative ones in the same order, so
// code 4 gives (0, -1, 0). Any other code throws, so a bad code cannot pass as a zero vector.
TVector3d AxisVector(int Code)
{
    switch (Code) {
    case 0: return {1, 0, 0};
    case 1: return {0, 1, 0};
    case 2: return {0, 0, 1};
    case 3: return {-1, 0, 0};
    case 4: return {0, -1, 0};
    case 5: return {0, 0, -1};
    default: throw E3DError(QStringLiteral("Invalid direction"));
    }
}

// Finds a model limits object, or null when there is none. Without Recurse only the direct
// children of List are looked at; with it the search is left to the list's enumerator for that
// class.
TModelLimits *FirstLimitsIn(const T3DObjectList *List, bool Recurse)
{
    if (!Recurse) {
        for (int i = 0; i < List->Count(); ++i)
            if (auto *l = dynamic_cast<TModelLimits *>(List->GetObjectByIndex(i)))
                return l;
        return nullptr;
    }
    // The loop body returns at once, so the first object enumerated is the answer.
    for (TObject3D *o : List->Enumerate(TModelLimits::StaticClass()))
        return static_cast<TModelLimits *>(o);
    return nullptr;
}

// The first element of that name, depth first (the node itself included).
TXmlNode FindElement(const TXmlNode &Node, QByteArrayView Name)
{
    // The node is tested before its children, so an outer element wins over one of the same name
    // nested in it. An empty node means that nothing was found.
    if (Node.Name() == Name)
        return Node;
    for (int i = 0; i < Node.NodeCount(); ++i)
        if (TXmlNode n = FindElement(Node.Nodes(i), Name))
            return n;
    return TXmlNode();
}

// The host's tool pictures of the contour editor's commands.
void SetEditorImages(TContourEditorImages &I)
{
    // The values are picture numbers in the host's own set; they must change together with that
    // set. Finish and Ok share one picture.
    I.Line = 187;
    I.Arc = 188;
    I.CloseContour = 189;
    I.AuxInclined = 190;
    I.AuxInclinedElem = 191;
    I.AuxPerpendicular = 192;
    I.AuxBiSector = 193;
    I.AuxParallel = 194;
    I.Arc3Points = 196;
    I.Arc2PointsRad = 197;
    I.ArcCenter2Points = 198;
    I.CirCenterDiam = 201;
    I.Cir2Points = 202;
    I.Ellipse1 = 206;
    I.Ellipse2 = 207;
    I.PolygonIn = 209;
    I.PolygonOut = 210;
    I.FlatFace2Length = 213;
    I.FlatFaceLengthAngle = 214;
    I.SoprElTUg = 218;
    I.SoprEl2T = 219;
    I.TangentPoint = 225;
    I.TangentAngle = 226;
    I.DivideElems = 227;
    I.DividePoints = 228;
    I.LDlina = 229;
    I.LDlina2 = 230;
    I.LUgol = 231;
    I.LUgolD = 232;
    I.LSmezh = 233;
    I.Dug1 = 234;
    I.Dug2 = 235;
    I.Dug3 = 236;
    I.SelContourPoint = 251;
    I.SelContourElems = 252;
    I.EquidistantRounding = 253;
    I.EquidistantCorner = 254;
    I.Rect2Points = 261;
    I.Rect3Points = 262;
    I.Finish = 265;
    I.Ok = 265;
    I.Cir3Points = 286;
    I.Ellipse3 = 287;
    I.Ellipse4 = 288;
    I.Arc2PointAngAngle = 289;
    I.RectCentrAndPoint = 290;
    I.Cir2Tangent = 292;
}

} // namespace

// ---------------------------------------------------------------------------

TCustomChild3D::TCustomChild3D(IMainForm *AForm, QWidget *Parent, TGLContextGroup *Group)
    : TCustomChild(AForm, Parent)
{
    // The counter is raised before use, so the first window is Window3D_1.
    setObjectName(QStringLiteral("Window3D_%1").arg(++GWindowCount));
    FControl3D = std::make_unique<TChildControl3D>(this, Group);
    FControl3D->setObjectName(QStringLiteral("Viewer3D"));
    FControl3D->setGeometry(rect());
    // From here on the scene, model, undo list, article and options are plain pointers to parts of
    // FControl3D. They stay valid only as long as it does.
    FDS = FControl3D->DS();
    FModel = FDS->Model();
    FUndo = FControl3D->Undo();
    FArticle = FControl3D->Article();
    FActionOptions = static_cast<T3DActionOptions *>(FControl3D->ActionOptions());
    FControl3D->SetParams(Params());
    FControl3D->OnActionStarted = TActionStartedEvent(this, &TCustomChild3D::ActionStarted);
    if (FMainForm)
        FDS->SetEnvironment(FMainForm->GetEnvironment());
    FModelState = std::make_unique<TModelState>();

    // The tool events are connected before SetDefaultAction at the end of the constructor, so the
    // first tool is already announced through them.
    FActionOptions->AfterActionCreation = TActionEvent(this, &TCustomChild3D::Created);
    FActionOptions->BeforeActionDestruction = TActionEvent(this, &TCustomChild3D::Destroying);
    FActionOptions->AfterActionDestruction = TActionEvent(this, &TCustomChild3D::Destroyed);
    FActionOptions->OnChangeHint = TChangeHintEvent(this, &TCustomChild3D::ChangeHint);
    FActionOptions->OnChangeCursor = TActionEvent(this, &TCustomChild3D::ChangeCursor);
    FActionOptions->OnPopupMenu = TPopupMenuEvent(this, &TCustomChild3D::PopupMenuRequest);
    // The filter lets this window see the view's context menu events before the view does; see
    // eventFilter.
    FControl3D->installEventFilter(this);

    FDS->SetAngleX(20);
    FDS->SetAngleY(-20);
    FModel->SetOnSelectionChange(TNotifyEvent(this, &TCustomChild3D::SelectionChange));
    FDS->SetDrawMode(dmShadeAndLines);

    FUndo->OnChange = TNotifyEvent(this, &TCustomChild3D::UndoChanged);
    FUndo->OnRedoUndo = TNotifyEvent(this, &TCustomChild3D::BeforeUndoRedo);

    // These two materials are added before the add handler is set below, and their tilde names
    // would make MaterialAdded skip them in any case. Their look therefore comes from the values
    // here alone.
    TMaterial *plane = FDS->MtList()->AddMaterial(QStringLiteral("~$$$SelectedPlane$$$"));
    plane->SetColorUse(true);
    plane->SetDiffuseColor(0xFF0000);
    plane->SetTransparentValue(0.5f);
    TMaterial *fast = FDS->MtList()->AddMaterial(QStringLiteral("~$$$Fasteners$$$"));
    fast->SetColorUse(true);
    fast->SetDiffuseColor(0x808080);
    fast->SetShinessValue(15.0f);
    fast->SetBrightValue(1.0f);
    // The event needs a plain function, so the window travels as Self. The result of MaterialAdded
    // is dropped here.
    FDS->MtList()->SetOnAdd(TMaterialEvent::FromFunction(
        +[](void *Self, TMaterial *Mt) { static_cast<TCustomChild3D *>(Self)->MaterialAdded(Mt); }, this));

    // These come last because both rely on the view, the borrowed pointers and the handlers set
    // above.
    NewFile(fftModel);
    SetDefaultAction();
}

TCustomChild3D::~TCustomChild3D()
{
    BeforeDestruction();
    // The view outlives this object's own part while it is freed.
    FControl3D->removeEventFilter(this);
    // The handlers are cleared while their owners still exist. Otherwise freeing the view could
    // call back into a window that is already being taken apart.
    FUndo->OnChange = TNotifyEvent();
    FUndo->OnRedoUndo = TNotifyEvent();
    TVtParams *p = Settings();
    // The autosave copy goes only if the settings ask for it and its name differs from the
    // document's. Without the last test a document opened from its own autosave file would be
    // deleted on closing.
    if (p && p->Main()->DeleteAutoSaveFiles && !FAutoSaveFile.isEmpty() && FAutoSaveFile != FileName())
        QFile::remove(FAutoSaveFile);
    FActionOptions->AfterActionCreation = TActionEvent();
    FActionOptions->BeforeActionDestruction = TActionEvent();
    FActionOptions->AfterActionDestruction = TActionEvent();
    FActionOptions->OnChangeHint = TChangeHintEvent();
    FActionOptions->OnChangeCursor = TActionEvent();
    FModel->SetOnSelectionChange(TNotifyEvent());
    // This ends the life of everything FDS, FModel, FUndo, FArticle and FActionOptions point to,
    // so nothing after it may use them.
    FControl3D.reset();
    FModelState.reset();
}

int TCustomChild3D::WindowCount()
{
    return GWindowCount;
}

void TCustomChild3D::SetOffsetDialogs(ICursorOffsetDialogs *Value) noexcept
{
    GOffsetDialogs = Value;
}

TVtParams *TCustomChild3D::Settings() const
{
    return VtParams;
}

IFurnMaterialBase *TCustomChild3D::GetMaterialsBase() const
{
    // A window without a main form, or a form without a library, has no materials base, and
    // callers must expect null.
    IVtLibrary *lib = FMainForm ? FMainForm->GetLibrary() : nullptr;
    return lib ? lib->MaterialsBase() : nullptr;
}

void TCustomChild3D::resizeEvent(QResizeEvent *Event)
{
    TCustomChild::resizeEvent(Event);
    // The view fills the window, and the test covers the time when it is not there.
    if (FControl3D)
        FControl3D->setGeometry(rect());
}

void TCustomChild3D::AfterConstruction()
{
    TCustomChild::AfterConstruction();
    FControl3D->SetOnFilesDrop(TFilesDropEvent::FromFunction(
        +[](void *Self, const QStringList &List) {
            auto *w = static_cast<TCustomChild3D *>(Self);
            // The event brings only the file names, so the drop point is taken from the mouse
            // position and converted to the view's own coordinates.
            const QPoint p = w->FControl3D->mapFromGlobal(QCursor::pos());
            w->FilesDropped(List, p.x(), p.y());
        },
        this));
}

// ---------------------------------------------------------------------------
// Properties.

const QByteArray &TCustomChild3D::EstimateData() const
{
    return FControl3D->EstimateData;
}

void TCustomChild3D::SetEstimateData(const QByteArray &Value)
{
    // Storing equal data returns early, so it does not mark the document as modified.
    if (Value == FControl3D->EstimateData)
        return;
    FControl3D->EstimateData = Value;
    FContentChanged = true;
}

const TActionClass &TCustomChild3D::ActionClass() const
{
    return FControl3D->ActionClass();
}

void TCustomChild3D::SetActionClass(const TActionClass &Value)
{
    FControl3D->SetActionClass(Value);
}

TBaseAction *TCustomChild3D::CurAction() const
{
    // Yields null instead of failing when the view is gone; callers test the result in the same
    // way as for a missing tool.
    return FControl3D ? FControl3D->CurAction() : nullptr;
}

TBaseAction *TCustomChild3D::ActiveAction() const
{
    // The current tool may have handed control to a sub-tool, as RunMeasure makes it do, so it is
    // asked which tool is the active one.
    TBaseAction *a = CurAction();
    return a ? a->ActiveAction() : nullptr;
}

TModelState *TCustomChild3D::ModelState()
{
    // The state is worked out on demand and then kept. It is computed again only after Valid has
    // been cleared, so a change to the model has to be followed by that.
    if (!FModelState->Valid) {
        FModelState->Update(FModel);
        FModelState->Valid = true;
    }
    return FModelState.get();
}

TProjection3d TCustomChild3D::Projection3d() const
{
    // The options of the running tool take precedence; the window's own serve when no tool is
    // running.
    if (TBaseAction *a = CurAction())
        return a->Options()->Projection3d();
    return FActionOptions->Projection3d();
}

void TCustomChild3D::SetProjection3d(TProjection3d Value)
{
    if (TBaseAction *a = CurAction())
        a->Options()->SetProjection3d(Value);
}

bool TCustomChild3D::ContentChanged() const
{
    // Two sources count: the window's flag, set by changes to the undo list or the estimate, and
    // changes the undo list still holds as pending.
    return FContentChanged || FUndo->IsTherePendingChanges();
}

TActionClass TCustomChild3D::DefaultActionClass() const
{
    return TActionClass::Of<window::TDefaultAction>();
}

QString TCustomChild3D::DefaultFileExt() const
{
    // Block furniture and fragments share one extension, and every type not listed falls back to
    // the model's.
    switch (FArticle->FileType()) {
    case fftBlockFurn:
    case fftFragment:
        return QStringLiteral(".fr3d");
    case fftFurniture:
        return QStringLiteral(".f3d");
    default:
        return QStringLiteral(".q3d");
    }
}

// ---------------------------------------------------------------------------
// Hooks of the host and the tools.

void TCustomChild3D::DoActivate()
{
    TCustomChild::DoActivate();
    if (FMainForm) {
        // Materials pass between windows through the main form's list: activation merges that list
        // into the scene's, and DoDeactivate merges the scene's back.
        if (TMaterialList *l = FMainForm->GetMaterials())
            FDS->MtList()->AddList(*l);
        FMainForm->RefreshInterface();
    }
}

void TCustomChild3D::DoDeactivate()
{
    TCustomChild::DoDeactivate();
    if (FMainForm)
        if (TMaterialList *l = FMainForm->GetMaterials())
            l->AddList(*FDS->MtList());
}

void TCustomChild3D::PositionChanged()
{
    TCustomChild::PositionChanged();
    if (TBaseAction *a = CurAction())
        a->Pos3Changed();
}

void TCustomChild3D::UpdateHint()
{
    if (TBaseAction *a = CurAction())
        a->HintChanged();
}

bool TCustomChild3D::CanBeClosed()
{
    if (!TCustomChild::CanBeClosed())
        return false;
    // A tool in a modal state is still waiting for its own outcome, so closing is refused with a
    // message instead of cutting it off.
    if (TBaseAction *a = CurAction(); a && a->HasModalState()) {
        TDialogs::MsgBox(TranslateText("Перед закрытием необходимо завершить текущую команду"));
        return false;
    }
    return true;
}

bool TCustomChild3D::CanBeSaved()
{
    // Without a current tool the answer is false; otherwise it depends on whether that tool can be
    // cancelled at this moment.
    TBaseAction *a = CurAction();
    return a && a->CanCancel();
}

bool TCustomChild3D::MaterialAdded(TMaterial *Material)
{
    // Unnamed and internal materials have nothing to look up. They return false, as does a
    // material for which there is no library or no description, and they keep the properties they
    // have.
    if (!Material || Material->MaterialName().isEmpty() || IsInternalMaterial(Material->MaterialName()))
        return false;
    IVtLibrary *lib = FMainForm ? FMainForm->GetLibrary() : nullptr;
    const QString xml = lib ? lib->MaterialDescription(Material->MaterialName()) : QString();
    if (xml.isEmpty())
        return false;
    TNativeXml doc;
    doc.LoadFromBytes(xml.toUtf8());
    Material->LoadFromXml(doc.Root());
    return true;
}

void TCustomChild3D::ActionCreated(TBaseAction *Action)
{
    // The counterpart of ActionDestroying: what a tool saved there is given back to the next one
    // here. Without a storage both steps are skipped.
    if (TActionDataStorage *s = DataStorage())
        s->LoadAction(Action);
    // A contour editor also needs the host's refresh handler, the line colours and the button
    // pictures, none of which the other tools take here.
    if (auto *ed = dynamic_cast<TContourEditorAction *>(Action)) {
        ed->OnContentChanged = TNotifyEvent(this, &TCustomChild3D::RefreshInterface);
        UpdateLineColorSet();
        SetEditorImages(*ed->BtnImages());
    }
}

void TCustomChild3D::ActionDestroying(TBaseAction *Action)
{
    if (TActionDataStorage *s = DataStorage())
        s->SaveAction(Action);
}

void TCustomChild3D::UndoChanged(TObject *)
{
    // Both flags are set on any change of the undo list, an undo as well as a new operation. The
    // tool is told after the model state is marked as changed, and the host is refreshed last.
    FContentChanged = true;
    FNeedAutoSave = true;
    ModelStateChanged();
    if (TBaseAction *a = ActiveAction())
        a->AfterUndoRedo();
    RefreshInterface(nullptr);
}

void TCustomChild3D::BeforeUndoRedo(TObject *)
{
    TBaseAction *a = ActiveAction();
    if (!a)
        return;
    // The tool answers through this variable. False lets it live on through the undo; true has it
    // replaced by the default tool before the undo goes on.
    bool finish = false;
    a->BeforeUndoRedo(finish);
    if (finish)
        SetDefaultAction();
}

void TCustomChild3D::SelectionChange(TObject *)
{
    RefreshInterface(nullptr);
}

void TCustomChild3D::RefreshInterface(TObject *)
{
    if (FMainForm)
        FMainForm->RefreshInterface();
}

void TCustomChild3D::ChangeHint(const QString &Text, TInfoMessageKind Kind)
{
    if (FMainForm)
        FMainForm->ShowStatus(Text, Kind);
}

void TCustomChild3D::ChangeCursor(TBaseAction *Action)
{
    // Only a tool that asks for the pointer gets the arrow; a null tool or any other cursor kind
    // gives the cross.
    FControl3D->setCursor(Action && Action->Cursor() == acPointer ? Qt::ArrowCursor : Qt::CrossCursor);
}

void TCustomChild3D::PopupMenuRequest(int X, int Y)
{
    // X and Y are relative to the view, while the host's menu is placed in screen coordinates.
    if (FMainForm)
        FMainForm->PopupParams(FControl3D->mapToGlobal(QPoint(X, Y)));
}

bool TCustomChild3D::eventFilter(QObject *Watched, QEvent *Event)
{
    // The menu key has no mouse position: the menu opens where the tool last
    // saw the mouse.
    if (Watched == FControl3D.get() && Event->type() == QEvent::ContextMenu &&
        static_cast<QContextMenuEvent *>(Event)->reason() == QContextMenuEvent::Keyboard)
        if (TBaseAction *a = ActiveAction()) {
            // The items are brought up to date first, since the menu is shown from them.
            UpdatePopupItems();
            const TPoint p = a->PrevMousePos();
            if (FMainForm)
                FMainForm->PopupParams(FControl3D->mapToGlobal(QPoint(p.X, p.Y)));
            // Accepting the event and returning true keeps the view from handling it a second
            // time.
            Event->accept();
            return true;
        }
    return TCustomChild::eventFilter(Watched, Event);
}

// ---------------------------------------------------------------------------
// Commands.

TContourEditorAction *TCustomChild3D::Editor2D() const
{
    // Walks from the current tool down through its child tools and stops at the first contour
    // editor, so an editor run inside another tool is found too. Null means that commands go to
    // the model.
    for (TBaseAction *a = CurAction(); a; a = a->ChildAction())
        if (auto *ed = dynamic_cast<TContourEditorAction *>(a))
            return ed;
    return nullptr;
}

void TCustomChild3D::SetDefaultAction()
{
    SetActionClass(DefaultActionClass());
}

void TCustomChild3D::UndoLast()
{
    // An open contour editor has its own history, and the undo stays inside it. Only without one
    // is the current tool dropped and the model's history stepped back; the tool goes first so
    // that it does not keep working on a model that changes under it.
    if (TContourEditorAction *ed = Editor2D()) {
        ed->UndoLast();
        return;
    }
    SetDefaultAction();
    FUndo->UndoLast();
}

void TCustomChild3D::RedoLast()
{
    if (TContourEditorAction *ed = Editor2D()) {
        ed->RedoLast();
        return;
    }
    SetDefaultAction();
    FUndo->RedoNext();
}

bool TCustomChild3D::CanUndo() const
{
    // Splits in the same way as UndoLast, so the answer concerns the history that an undo would
    // really use.
    if (TContourEditorAction *ed = Editor2D())
        return ed->CanUndo();
    return FUndo->UCount() > 0;
}

bool TCustomChild3D::CanRedo() const
{
    if (TContourEditorAction *ed = Editor2D())
        return ed->CanRedo();
    return FUndo->RCount() > 0;
}

void TCustomChild3D::ViewAll()
{
    // The picture held in the bitmap shows the old view, so drawing from it is switched off before
    // the view changes.
    FControl3D->SetDrawFromBitmap(false);
    if (TContourEditorAction *ed = Editor2D())
        ed->ViewAll(true, false);
    else
        FDS->ViewAll(-1, false);
}

void TCustomChild3D::Rebuild()
{
    if (IActionNotificationWindow *w = FActionOptions->NotifyWnd())
        w->Clear();
    // The highlighted edge belongs to the geometry about to be replaced, so it is hidden before
    // Build.
    if (TBaseAction *a = CurAction())
        a->HideEdge();
    FModel->Build();
    // Holes are drilled after the model is built, because building first gives the fasteners their
    // panels in final form.
    for (TObject3D *o : FModel->Enumerate(TFastener::StaticClass()))
        static_cast<TFastener *>(o)->DrillHoles();
    FControl3D->Invalidate();
}

void TCustomChild3D::Render()
{
    if (FMainForm)
        FMainForm->BeginProgress(TranslateText("Тонирование изображения"));
    // ReportProgress receives the progress of the rendering started here, for the display opened
    // just above.
    FControl3D->RayCast(true, true, true, T3DProgressEvent(this, &TCustomChild3D::ReportProgress), TNotifyEvent(), 0, 0);
}

void TCustomChild3D::CancelRender()
{
    FControl3D->AbortRendering();
    FControl3D->SetDrawFromBitmap(false);
}

void TCustomChild3D::SelectAll()
{
    if (TContourEditorAction *ed = Editor2D())
        ed->SelectAll();
    else
        FControl3D->SelectAll();
}

void TCustomChild3D::CursorToClosestPoint()
{
    if (TBaseAction *a = ActiveAction())
        a->CursorToClosestPoint();
}

void TCustomChild3D::CursorToClosestLine()
{
    if (TBaseAction *a = ActiveAction())
        a->CursorToClosestLine();
}

void TCustomChild3D::CursorToMiddleOfLine()
{
    if (TBaseAction *a = ActiveAction())
        a->CursorToMiddleOfLine();
}

void TCustomChild3D::CursorMoveDxDyDz()
{
    // Moves the active tool's point by typed distances. The exact target is kept in model space
    // all the way, and the pixel derived from it serves only the mouse cursor and the tool's move.
    TBaseAction *a = ActiveAction();
    if (!a || !GOffsetDialogs)
        return;
    TCamera3D *cam = FDS->Camera();
    TVector3d target;
    // In a flat view depth means nothing to the user, so two distances are asked for and applied
    // along the camera's right and up directions. Otherwise three are asked for along the model's
    // axes: from (100, 0, 50) an offset of (10, 0, -20) leads to (110, 0, 30).
    if (cam->FixedProjection() || a->DisableRotation() || Is2DEditor()) {
        double dx = 0, dy = 0;
        // A cancelled dialog leaves here before anything is logged or moved.
        if (!GOffsetDialogs->CursorOffset2DDialog(dx, dy))
            return;
        a->WriteLog(Format("OFFSET2D (%f, %f)", dx, dy));
        target = a->Pos3() + cam->RightDirection() * dx + cam->UpDirection() * dy;
    } else {
        double dx = 0, dy = 0, dz = 0;
        if (!GOffsetDialogs->CursorOffset3DDialog(dx, dy, dz))
            return;
        a->WriteLog(Format("OFFSET3D (%f, %f, %f)", dx, dy, dz));
        target = a->Pos3() + TVector3d(dx, dy, dz);
    }
    const T2DPoint s = FDS->ModelToScreen(target);
    // Whole pixels lose part of the position, 120.6 becoming 121, which is why FixPos3 gets the
    // target itself below.
    int x = int(std::lround(s.x)), y = int(std::lround(s.y));
    a->AdjustPointAndCameraToViewport(x, y);
    a->MoveCursor(x, y, true);
    // Moving the cursor puts mouse events in the queue. They are drained here while the tool
    // ignores them; handled later, they would replace the typed point with one worked out from a
    // rounded pixel.
    a->SkipMouseMoveEvents();
    QCoreApplication::processEvents();
    a->FixPos3(target, x, y);
    a->DoMove(x, y);
}

void TCustomChild3D::RunMeasure(int Mode)
{
    // A measuring tool that is already there just changes its mode, so measuring tools do not pile
    // up inside each other.
    if (auto *m = FindAction<TMeasure3DAcion>()) {
        m->SetMode(TMeasure3DMode(Mode));
        return;
    }
    TBaseAction *a = ActiveAction();
    if (!a)
        return;
    // Run as a sub-tool, the measurement interrupts the active tool without replacing it.
    auto *m = dynamic_cast<TMeasure3DAcion *>(a->RunSubAction(TActionClass::Of<TMeasure3DAcion>()));
    // The cast gives null if the tool did not start. Distance is not set on a new tool, which is
    // left in the mode it starts with.
    if (m && Mode != m3dmDistance)
        m->SetMode(TMeasure3DMode(Mode));
}

void TCustomChild3D::MeasureDistance()
{
    RunMeasure(m3dmDistance);
}

void TCustomChild3D::MeasureAngle()
{
    RunMeasure(m3dmAngle);
}

void TCustomChild3D::MeasureLineAngle()
{
    RunMeasure(m3dmLineAngle);
}

void TCustomChild3D::MeasureRadius()
{
    RunMeasure(m3dmRadius);
}

void TCustomChild3D::VisibilityChanged(bool ClearPicking)
{
    // Hiding or showing by selection ends with nothing picked or highlighted. HideFasteners passes
    // false, so the selection survives it.
    if (ClearPicking) {
        FModel->UnSelectAll();
        FModel->UnHighlightAll();
    }
    ModelStateChanged();
    RefreshInterface(nullptr);
    FControl3D->Invalidate();
}

void TCustomChild3D::MakeAllVisible()
{
    // Model limits, layers and light sources are left as they are, since each has a visibility
    // that the user sets separately.
    for (TObject3D *o : FModel->GetEnumerator())
        if (!dynamic_cast<TModelLimits *>(o) && !dynamic_cast<TLayer3D *>(o) && !dynamic_cast<TLightSource *>(o))
            o->SetVisible(true);
    VisibilityChanged(true);
}

namespace {

void SetPickedVisible(TModel3D *Model, bool Visible)
{
    // The picked objects are gathered first, so no visibility is changed while the model is being
    // enumerated.
    std::vector<TObject3D *> picked;
    for (TObject3D *o : Model->GetEnumerator())
        if (o->Picked())
            picked.push_back(o);
    for (TObject3D *o : picked) {
        // A picked layer stands for its contents: its direct children change and the layer's own
        // flag stays as it is.
        if (auto *layer = dynamic_cast<TLayer3D *>(o)) {
            for (int i = 0; i < layer->Count(); ++i)
                layer->GetObjectByIndex(i)->SetVisible(Visible);
        } else {
            o->SetVisible(Visible);
        }
    }
}

bool HoldsPicked(const TObject3D *Obj)
{
    // An object that is not a list holds nothing; the cast below relies on this test.
    if (!Obj->List())
        return false;
    for (TObject3D *o : static_cast<const T3DObjectList *>(Obj)->GetEnumerator())
        if (o->Picked())
            return true;
    return false;
}

// Groups stay visible when picked or holding a picked object; other objects
// only when picked (model limits and construction lines keep theirs).
void HideNonselectedIn(T3DObjectList *List)
{
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *o = List->GetObjectByIndex(i);
        if (o->List()) {
            // Worked out before the visibility changes and used twice: to keep the group shown and
            // to decide whether to go into it. A group that is picked but has nothing picked
            // inside is not entered, so its members keep their state and the whole group stays in
            // sight.
            const bool inner = HoldsPicked(o);
            o->SetVisible(o->Picked() || inner);
            if (inner)
                HideNonselectedIn(static_cast<T3DObjectList *>(o));
        } else if (!o->Picked() && !dynamic_cast<TModelLimits *>(o) && !dynamic_cast<TAuxLine3D *>(o)) {
            o->SetVisible(false);
        }
    }
}

} // namespace

void TCustomChild3D::HideSelection()
{
    SetPickedVisible(FModel, false);
    VisibilityChanged(true);
}

void TCustomChild3D::MakeSelectionVisible()
{
    SetPickedVisible(FModel, true);
    VisibilityChanged(true);
}

void TCustomChild3D::HideNonselectedObjects()
{
    std::vector<TLayer3D *> layers;
    // With layers present only the visible ones are searched, and hidden layers keep their
    // contents unchanged. A model without layers is handled from the active root.
    GetLayersList(&layers);
    bool any = false;
    for (TLayer3D *l : layers)
        if (l->Visible()) {
            HideNonselectedIn(l);
            any = true;
        }
    if (layers.empty() && !any)
        HideNonselectedIn(FDS->ActiveRoot());
    VisibilityChanged(true);
}

void TCustomChild3D::HideFasteners()
{
    for (TObject3D *o : FModel->Enumerate(TFastener::StaticClass()))
        o->SetVisible(false);
    VisibilityChanged(false);
}

bool TCustomChild3D::IsThereInvisibleObjs() const
{
    // Hidden model limits do not count, in line with MakeAllVisible, which does not show them.
    for (TObject3D *o : FModel->GetEnumerator())
        if (!o->Visible() && !dynamic_cast<TModelLimits *>(o))
            return true;
    return false;
}

int TCustomChild3D::GetLayersList(std::vector<TLayer3D *> *List) const
{
    return FActionOptions->GetLayersList(List);
}

TLayer3D *TCustomChild3D::NewLayer()
{
    SetDefaultAction();
    // Counted before the new layer exists: with two layers present the new one gets number 3, and
    // zero tells below that this is the first.
    const int count = GetLayersList(nullptr);
    FUndo->BeginOper(TranslateText("Добавление слоя"));
    TLayer3D *layer = nullptr;
    try {
        layer = TObject3D::CreateOwned<TLayer3D>(FModel);
        layer->SetName(Format(TranslateText("Слой%d"), count + 1));
        FUndo->Added(layer);
        if (count == 0) {
            // The model's own objects move into the first layer, in their order.
            for (int i = FModel->Count() - 1; i >= 0; --i) {
                // Going backwards and inserting at index 0 keeps the order: from A, B, C the layer
                // receives C, then B before it, then A before both. It also keeps the remaining
                // indices valid while objects leave the model's list.
                TObject3D *o = FModel->GetObjectByIndex(i);
                // The new layer is itself a child of the model and must not become its own owner;
                // the model limits stay with the model.
                if (o == layer || dynamic_cast<TModelLimits *>(o))
                    continue;
                // The undo list has to hear of the move while the object still has its old owner.
                FUndo->OwnerChanging(o);
                o->SetOwner(layer);
                layer->ChangeObjectIndex(o, 0);
            }
        }
    } catch (...) {
        // An operation that was begun must be ended on failure too, or later changes would fall
        // into it.
        FUndo->EndOper();
        throw;
    }
    FUndo->EndOper();
    layer->SetActive(true);
    return layer;
}

void TCustomChild3D::DeleteLayer(TLayer3D *Layer)
{
    SetDefaultAction();
    // A null layer deletes nothing, though the default tool has been set by then.
    if (Layer)
        FUndo->Delete(Layer, TranslateText("Удаление слоя"));
}

// Returns the limits object directly under the model and creates it when there is none, so the
// result is never null. An existing one is returned untouched, with its own size.
TModelLimits *TCustomChild3D::GetModelLimits(bool AddToUndo)
{
    if (TModelLimits *l = FirstLimitsIn(FModel, false))
        return l;
    auto *l = TObject3D::CreateOwned<TModelLimits>(FModel);
    l->SetName(TranslateText("Габаритная рамка"));
    // The limits go to the front of the model's list, ahead of the other objects.
    FModel->ChangeObjectIndex(l, 0);
    l->SetDatumMode(FArticle->DatumMode());
    if (TVtParams *p = Settings()) {
        const TVtParamsMebelGabarits &g = *p->Mebel()->Gabarits();
        l->SetLimitSize(TVector3d(g.Width, g.Height, g.Depth));
    }
    // Recorded last, when the name, place and size are already set.
    if (AddToUndo)
        FUndo->Added(l, TranslateText("Создание габаритной рамки"));
    return l;
}

void TCustomChild3D::UpdateGabarits(bool AddToUndo)
{
    TVtParams *p = Settings();
    // This search goes below the top level, unlike the one in GetModelLimits, so limits nested in
    // a group are updated instead of being doubled. New ones are made only if the settings want
    // them visible.
    TModelLimits *l = FirstLimitsIn(FModel, true);
    if (!l && p && p->Mebel()->Gabarits()->Visible) {
        l = TObject3D::CreateOwned<TModelLimits>(FModel);
        l->SetName(TranslateText("Габаритная рамка"));
        if (AddToUndo)
            FUndo->Added(l);
    } else if (l && AddToUndo) {
        // Must come before the setters below, so that the undo list can keep the old values.
        FUndo->Changing(l, TranslateText("Изменение параметров изделия"));
    }
    if (l) {
        // Size, colour and visibility come from the settings and are skipped without them; the
        // datum mode and corner angle come from the article and are always applied.
        if (p) {
            const TVtParamsMebelGabarits &g = *p->Mebel()->Gabarits();
            l->SetLimitSize(TVector3d(g.Width, g.Height, g.Depth));
            l->SetColor(g.Color);
            l->SetVisible(g.Visible);
        }
        l->SetDatumMode(FArticle->DatumMode());
        l->SetLCornerAngle(FArticle->LAngle());
        l->Build();
    }
    FurnMaterialChanged();
    if (!AddToUndo)
        RefreshInterface(nullptr);
    ViewAll();
}

bool TCustomChild3D::LimitsVisible() const
{
    // Looks only directly under the model; SetLimitsVisible below reaches every limits object the
    // enumerator finds.
    TModelLimits *l = FirstLimitsIn(FModel, false);
    return l && l->Visible();
}

void TCustomChild3D::SetLimitsVisible(bool Value)
{
    // Collected first, so that the rebuilding below does not run inside the enumeration.
    std::vector<TModelLimits *> all;
    for (TObject3D *o : FModel->Enumerate(TModelLimits::StaticClass()))
        all.push_back(static_cast<TModelLimits *>(o));
    for (TModelLimits *l : all) {
        l->SetVisible(Value);
        l->Build();
    }
    FControl3D->Invalidate();
}

T3DPtr<TFastener> TCustomChild3D::CreateModelFastener()
{
    return FControl3D->CreateModelFastener(FArticle->BuildAccuracy());
}

void TCustomChild3D::AssignArticleNameFromEstimate()
{
    // Copies the product's name, code and order name from the estimate into the article. Empty
    // data, data that cannot be read and data without an Order element each leave the article as
    // it was.
    const QByteArray &data = EstimateData();
    if (data.isEmpty())
        return;
    TNativeXml doc;
    try {
        doc.LoadFromBytes(data);
    } catch (const EReadError &) {
        return;
    }
    TXmlNode order = FindElement(doc.Root(), "Order");
    if (!order)
        return;
    const QString name = order.ReadString("ProductName"), code = order.ReadString("ProductArticle"),
                  orderName = order.ReadString("OrderName");
    // When all three agree there is nothing to record, so no empty undo step appears.
    if (name == FArticle->Name() && code == FArticle->Code() && orderName == FArticle->OrderName())
        return;
    FUndo->Changing(FArticle, TranslateText("Редактирование имени изделия"));
    FArticle->SetName(name);
    FArticle->SetCode(code);
    FArticle->SetOrderName(orderName);
}

void TCustomChild3D::UpdateLineColorSet()
{
    TVtParams *p = Settings();
    if (!p)
        return;
    const TVtParamsGL &gl = *p->GLPar();
    FDS->SetGreyLinesColor(gl.HideLineColor);
    FDS->SetSelectionColor(gl.SelectTexturColor);
    FDS->SetHighlightedColor(gl.HighlightedColor);
    FDS->SetSelectionLinesColor(gl.SelectLineColor);
    const TDraftModuleState &draft = DraftModuleState();
    // Entry 1 of the draft colours is used for the main lines, and entry 0 for the auxiliary lines
    // further down.
    FDS->SetLinesColor(draft.LineTypeColors[1].Color);
    FDS->SetLinesWidth(p->Lines()->WidthTolst);
    FDS->SetGreyLinesWidth(p->Lines()->WidthTonk);
    // An open editor takes its widths and colours back from the scene, so this must follow the
    // setters above, or it would get the previous ones.
    if (TContourEditorAction *ed = Editor2D()) {
        ed->LineWidth = FDS->LinesWidth();
        ed->AuxLineWidth = FDS->GreyLinesWidth();
        ed->LineColor = FDS->LinesColor();
        ed->AuxLineColor = draft.LineTypeColors[0].Color;
        // These three colours are fixed and do not follow the settings.
        ed->HighlightedLineColor = 0x00FF00;
        ed->DynamicLineColor = 0xC0C0C0;
        ed->SelectorLineColor = 0xFF00FF;
        ed->SelectedLineColor = FDS->SelectionLinesColor();
    }
}

void TCustomChild3D::UpdateSettings()
{
    TVtParams *p = Settings();
    if (!p)
        return;
    const TVtParamsGL &gl = *p->GLPar();
    const TVtParamsDrawing &dr = *p->Drawing();
    if (FMainForm)
        FMainForm->SetParamsDigits(p->Main()->DigitsCount);
    FDS->SetPrecisionDigitsCount(p->Main()->DigitsCount);
    FDS->SetSizeDigitsCount(p->Main()->DigitsCount);
    UpdateLineColorSet();
    const TDraftModuleState &draft = DraftModuleState();
    // Construction lines and plane objects that had the old colour take the new one.
    if (FDS->AuxLinesColor() != draft.LineTypeColors[0].Color) {
        // The old colour is read before the setter overwrites it, because it decides which objects
        // follow. One given a different colour of its own keeps that.
        const uint32_t old = FDS->AuxLinesColor();
        FDS->SetAuxLinesColor(draft.LineTypeColors[0].Color);
        for (TObject3D *o : FModel->Enumerate(TAuxLine3D::StaticClass()))
            if (o->Color() == old)
                o->SetColor(FDS->AuxLinesColor());
    }
    if (FDS->PlaneLinesColor() != gl.Elem2DColor) {
        const uint32_t old = FDS->PlaneLinesColor();
        FDS->SetPlaneLinesColor(gl.Elem2DColor);
        for (TObject3D *o : FModel->Enumerate(TPlane3DObject::StaticClass()))
            if (o->Color() == old)
                o->SetColor(gl.Elem2DColor);
    }
    FDS->SetDrawMode(TModelDrawMode(gl.DrawMode));
    FControl3D->Render()->SetDefaultTexture(gl.DefaultTexture);
    FDS->MtList()->SetDefaultTextureFileName(gl.DefaultTexture);
    TGLBackground *bg = FControl3D->Background();
    bg->SetColor(gl.BackGrColor);
    bg->SetTopColor(gl.BackGrColorTop);
    bg->SetImage(gl.BackGrImage);
    bg->SetMode(TGLBackgroundMode(gl.BackGrType));
    FControl3D->SetDrawHoleAxesMode(TDrawHoleAxesMode(gl.ShowHoleAxes));
    FControl3D->SetDrawHoleAxesOffset(gl.HoleAxesOffset);
    // A time of zero stands for animation switched off.
    FDS->SetAnimateTime(gl.AnimateEnabled ? gl.AnimateTime : 0);
    FDS->SetAlwaysActiveCurrentLayer(draft.LayerAvailable);
    FDS->SetLineSmooth(gl.SmoothLines);
    // The accuracy is touched only on a real difference, with 1e-9 absorbing rounding noise. As in
    // Rebuild, the highlighted edge is hidden first, because it was made from the old geometry.
    if (std::abs(FDS->ModelAccuracy() - gl.SmoothArc) > 1e-9) {
        if (TBaseAction *a = CurAction())
            a->HideEdge();
        FDS->SetModelAccuracy(gl.SmoothArc);
    }
    // A level out of range (a damaged settings file) asks for none; the
    // settings then show the level the view could take.
    FControl3D->SetSoftwareRendering(gl.SoftwareRendering);
    const bool known = gl.SmoothModel >= fsaaNone && gl.SmoothModel <= fsaa16x;
    FControl3D->SetFSAALevel(known ? TFSAALevel(gl.SmoothModel) : fsaaNone);
    p->GLPar()->SmoothModel = FControl3D->FSAALevel();
    T3DActionOptions &o = *FActionOptions;
    o.ActiveColor = gl.ActiveColor;
    o.SetCaptureRectColor(gl.GripColor);
    o.SetScaleFactor(draft.ZoomFactor);
    o.SetActionMode(TActionMode(gl.ActionMode != 0));
    o.SelectionUsingShift = gl.SelectionUsingShift;
    o.AutomaticEditorProjection = gl.AutomaticEditorProjection;
    o.ClickOnMouseUp = p->Main()->ClickOnMouseUp;
    o.CapturePoints = gl.CapturePoints;
    o.SelectAuxObjects = gl.SelectAuxLines;
    o.OrthoEnabled = draft.Ortho;
    // The settings hold degrees and the options radians: 45 becomes about 0.785.
    o.OrthoAngle = draft.OrthoZone * 3.14159265358979323846 / 180;
    o.MiddleButtonChangeView = gl.MiddleButtonChangeView;
    o.MiddleButtonInvDir = gl.MiddleButtonInvMode;
    o.Parametrization = p->Mebel()->EnableParametrization;
    o.GridEnabled = dr.ShowGrig();
    o.GridSize = dr.GridStep;
    o.GridPointSize = dr.GridPointSize;
    o.CapturePlaneColor = gl.CapturePlaneColor;
    o.CapturePlaneColor2 = gl.CapturePlaneColor2;
    o.CapturePlaneTransparency = gl.CapturePlaneTransparency;
    // The setting is the opposite of the option: choosing objects inside blocks means not stopping
    // at the top level.
    o.SetSelectTopLevelObjects(!gl.SelectObjectsInsideBlocks);
    o.SetHighlightFasteners(gl.SelectFasteners);
    FDS->SetC3D(gl.C3DExperimental);
    const auto &style = dr.AutoBinding()->AutoBindingStyle;
    const auto holds = [&style](uint8_t Element) {
        return std::find(style.begin(), style.end(), Element) != style.end();
    };
    // End and corner points are always on; the style list adds the others. A list holding 3 and 10
    // gives end, corner, centre and intersection.
    o.BindingTypes = TBindPointTypes{bptEnd, bptCorner};
    if (holds(2))
        o.BindingTypes.Include(bptMiddle);
    if (holds(10))
        o.BindingTypes.Include(bptCenter);
    if (holds(3))
        o.BindingTypes.Include(bptIntersection);
    o.DynamicHighlight = gl.EdgesHighlight;
    // The tool is notified after the snapping, grid and colour options are filled in, so it reads
    // the new values.
    if (TBaseAction *a = CurAction())
        a->ActionOptionsChanged();
    FUndo->SetMaxUndo(gl.UndoCount);
    o.NumberingObjects = gl.NumberingObjects;
    if (FMainForm)
        if (TMaterialList *l = FMainForm->GetMaterials())
            FDS->MtList()->AddList(*l);
}

// ---------------------------------------------------------------------------
// Keys.

void TCustomChild3D::KeyDown(uint16_t &Key, uint8_t Shift)
{
    TBaseAction *cur = CurAction();
    if (!cur)
        return;
    // The tool hears of the key before the window acts on it.
    cur->OnKeyDown(this, Key, Shift);
    switch (Key) {
    case 13:
        if (TBaseAction *a = ActiveAction())
            a->DoClick(Shift);
        break;
    case 33:
    case 34:
    case 37:
    case 38:
    case 39:
    case 40:
        MoveCursorBy(Key);
        break;
    case 107:
    case 109: {
        // The two factors are each other's inverse, so one press of each key brings the scale
        // back: 1 to 1.05 and back to 1. The point last under the mouse is the centre of the
        // scaling.
        const double f = Key == 107 ? 1.05 : 1 / 1.05;
        FDS->SetScaleFromPoint(FDS->Scale() * f, cur->PrevMousePos());
        break;
    }
    // This key is neither used nor passed to the base class, and Key keeps its value, so the
    // caller still sees it as unhandled.
    case 115:
        return;
    default:
        TCustomChild::KeyDown(Key, Shift);
        return;
    }
    // Zero tells the caller that the key has been used up. Keys left to the base class return
    // before this.
    Key = 0;
}

void TCustomChild3D::KeyUp(uint16_t &Key, uint8_t Shift)
{
    if (TBaseAction *cur = CurAction())
        cur->OnKeyUp(this, Key, Shift);
    TCustomChild::KeyUp(Key, Shift);
}

// Moves the tool's point one step along R, U or D, scrolls the view if the point would leave it,
// and then places the mouse cursor there. It needs a current tool, which is not checked again
// here.
void TCustomChild3D::MoveCursorBy(uint16_t Key)
{
    TBaseAction *cur = CurAction();
    TCamera3D *cam = FDS->Camera();
    TVector3d R, U, D;
    if (cam->FixedProjection()) {
        D = cam->ViewDirection();
        U = cam->UpDirection();
        R = U / D;
        // With rotation disabled the work stays in one plane, so a zero D makes keys 33 and 34 add
        // nothing to the point.
        if (cur->DisableRotation())
            D = TVector3d(0, 0, 0);
    } else {
        int x = 0, y = 0, z = 0;
        // In a free view the steps follow the model's axes that suit the present direction of
        // view; the codes found are turned into vectors by AxisVector.
        FDS->FindObservedPlane(x, y, z);
        R = AxisVector(x);
        U = AxisVector(y);
        D = AxisVector(z);
        // The screen position of the model's origin is the reference for the signs. If it is at x
        // 400 and R lands at 460, R points to the right and is negated, so that R always leads
        // left. U is turned in the same way to lead up, as screen y grows downwards.
        const T2DPoint o = FDS->ModelToScreen(TVector3d(0, 0, 0));
        if (FDS->ModelToScreen(R).x - o.x > 0)
            R = -R;
        if (FDS->ModelToScreen(U).y - o.y > 0)
            U = -U;
        // A negative product means that D comes towards the viewer; it is turned so that key 33
        // moves away from the viewer and key 34 back.
        if (D * FDS->ViewDirection() < 0)
            D = -D;
    }
    // An enabled grid sets the step so that the point moves by whole cells; otherwise the cursor
    // step applies, or 10 without settings.
    const double step = FActionOptions->GridEnabled ? FActionOptions->GridSize
                                                    : (Settings() ? Settings()->Drawing()->CursorStep : 10.0);
    TVector3d p = cur->Pos3();
    switch (Key) {
    // R leads left, so key 37 adds it and key 39 subtracts it.
    case 37: p = p + R * step; break;
    case 39: p = p - R * step; break;
    case 38: p = p + U * step; break;
    case 40: p = p - U * step; break;
    case 33: p = p + D * step; break;
    case 34: p = p - D * step; break;
    default: break;
    }
    T2DPoint s = FDS->ModelToScreen(p);
    // In a view 800 wide, a point at x 830 lowers MoveX by 40 and ends up at 790; one at -5 raises
    // it by 15 and ends up at 10.
    const double w = FControl3D->width(), h = FControl3D->height();
    // The point is brought 10 pixels inside the view.
    if (s.x < 0)
        FDS->SetMoveX(FDS->MoveX() - (s.x - 10));
    else if (s.x > w)
        FDS->SetMoveX(FDS->MoveX() - (s.x + 10 - w));
    // The signs are opposite to those for x because MoveY grows upwards while screen y grows
    // downwards. At height 600 a point at 620 adds 30 and lands at 590.
    if (s.y < 0)
        FDS->SetMoveY(FDS->MoveY() + (s.y - 10));
    else if (s.y > h)
        FDS->SetMoveY(FDS->MoveY() + (s.y + 10 - h));
    // The scrolling has shifted the picture, so the pixel is worked out again before it is used.
    s = FDS->ModelToScreen(p);
    const int sx = int(std::lround(s.x)), sy = int(std::lround(s.y));
    // The tool gets the exact point first, since the pixel passed to DoMove is rounded.
    cur->SetPos3(p);
    cur->SetPointParams(true, false, bptEnd);
    cur->DoMove(sx, sy);
    cur->MoveCursor(sx, sy, true);
}
