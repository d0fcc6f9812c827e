/*
 * Turns mouse presses, drags and releases into changes of the model's selection, and in the light
 * action into moves of a light or its target. A click goes through SelectAt, which tries light
 * markers first, then the object the cursor is snapped to, then a pick ray; a drag may instead
 * open a window whose release runs SelectByRect over the object tree. The handlers share state
 * between events: the pick leaves its result in FObjUnderCursor, which the start of a window and
 * the release read, and FSelectByWindow lasts from the first qualifying move to the release.
 * Created makes the pick ray and DoneAction drops it.
 */
#include "editing/SelectionActions.h"

#include "core/Localization.h"
#include "editing/ActionOptions.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Light3D.h"
#include "kernel3d/Meshes3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Plane3D.h"
#include "kernel3d/Triangles3D.h"
#include "kernel3d/UndoRedo3D.h"

#include <algorithm>

namespace {

bool ShiftOrCtrl(TShiftState Shift) noexcept
{
    return Shift & (ssShift | ssCtrl);
}

// Exactly the auxiliary line: classes built on it decide for themselves.
bool IsAuxLine(const TObject3D *Obj) noexcept
{
    return Obj->ClassType() == TAuxLine3D::StaticClass();
}

} // namespace

bool TSelectionAction::TSelectRay::Admits(const TObject3D *Obj) const
{
    return SelectAuxLines || !IsAuxLine(Obj);
}

bool TSelectionAction::TSelectRay::CanIntersect(const TObject3D *Obj) const
{
    return Admits(Obj) && TRayInfo::CanIntersect(Obj);
}

// SelectByRect fills this once for a whole walk: the view transform, the viewport size in pixels
// and the rectangle, already ordered so that Left <= Right and Top <= Bottom.
struct TSelectionAction::TRectTest
{
    TMatrix4 Transform;
    double W = 0, H = 0;
    double Left = 0, Top = 0, Right = 0, Bottom = 0;

    // Local: a point of an object whose global matrix is folded into M
    // (ToWindow of that object).
    bool Inside(const TVector3d &Local, const TMatrix4 &M) const
    {
        const TVector3d n = VectorTransformPerspective(Local, M);
        // Maps -1..1 to pixels, with y turned over because window rows grow downwards. In an 800 x
        // 600 viewport n = (0, 0.5) gives x = 800 * 1 / 2 = 400 and y = 600 * 0.5 / 2 = 150. The
        // comparisons are strict, so a point on the border is outside.
        const double x = W * (n.x + 1) / 2, y = H * (1 - n.y) / 2;
        // NaN (a point on the eye plane) fails both tests.
        return x > Left && x < Right && y > Top && y < Bottom;
    }
    // The object's coordinates to normalised device coordinates at once.
    TMatrix4 ToWindow(const TObject3D *Obj) const { return MatrixMultiply(Transform, Obj->GlobalMatrix()); }
};

TSelectionAction::~TSelectionAction() = default;

QString TSelectionAction::ClassName() const
{
    return QStringLiteral("TSelectionAction");
}

bool TSelectionAction::SelectionHook()
{
    return false;
}

void TSelectionAction::ObjectSelected(TObject3D *) {}

TObject3D *TSelectionAction::GetSelectObj(TObject3D *Obj)
{
    return Options()->GetSelectObj(Obj);
}

void TSelectionAction::Created()
{
    TBaseAction::Created();
    SetIgnoreGrid(true);
    SetShowEdges(true);
    FTempRay = std::make_unique<TSelectRay>();
    FSelectOnMouseUp = Options()->ClickOnMouseUp;
    FSelectionUsingShift = Options()->SelectionUsingShift;
}

void TSelectionAction::DoneAction()
{
    TBaseAction::DoneAction();
    FTempRay.reset();
}

void TSelectionAction::OptionsChanged()
{
    TBaseAction::OptionsChanged();
    FSelectionUsingShift = Options()->SelectionUsingShift;
}

void TSelectionAction::SelectionChanged(TObject3D *Obj)
{
    TBaseAction::SelectionChanged(Obj);
    // Forgets the object once it is deselected from elsewhere, so that a later release or window
    // drag does not act on a stale pick.
    if (Obj && Obj == FObjUnderCursor && !Obj->Selected())
        FObjUnderCursor = nullptr;
}

void TSelectionAction::SelectAt(int X, int Y, TShiftState Shift)
{
    TModel3D *model = Model();
    // Lights win over objects: a marker hit ends the pick here, before any object is looked at.
    if (FSelectLights && DS()->LightList()->EnableLighting()) {
        bool target = false;
        if (TLightSource *light = DS()->GetLightAtPos(X, Y, target)) {
            FSelectLightTarget = target;
            FObjUnderCursor = light;
            if (Shift & ssShift)
                light->SetSelected(true);
            else
                model->SetSelectedObj(light);
            return;
        }
        // The click missed every light, so a selected light is let go before an object may be
        // picked.
        if (dynamic_cast<TLightSource *>(model->SelectedObj()))
            model->UnSelectAll();
    }
    if (!FSelectObjects)
        return;

    // The object the cursor snapped to, unless it is an auxiliary line the
    // options keep out of picking (the ray below skips those as well).
    TObject3D *anchored = ParAnchor() ? ParAnchor()->Obj() : nullptr;
    if (anchored && IsAuxLine(anchored) && !Options()->SelectAuxObjects)
        anchored = nullptr;
    TObject3D *obj = anchored ? GetSelectObj(anchored) : nullptr;
    // The ray is cast when nothing was snapped to, and also when GetSelectObj gave no object for
    // the snapped one.
    if (!obj && FTempRay) {
        DS()->GetRayFromPoint(X, Y, FTempRay.get());
        FTempRay->SelectAuxLines = Options()->SelectAuxObjects;
        FTempRay->SetFindFirstIntersection(false);
        FTempRay->Start();
        model->RayIntersect(*FTempRay);
        if (FTempRay->Intersected() && FTempRay->Object3D())
            obj = GetSelectObj(FTempRay->Object3D());
    }
    // Stored even when null: MouseUp takes a null here as a click into empty space.
    FObjUnderCursor = obj;
    FObjAlreadySelect = false;
    if (!obj)
        return;
    // Read before any change below, because the branches toggle on the state the object had when
    // it was clicked.
    FObjAlreadySelect = obj->Picked();

    // With A and B selected, a plain click on A leaves A alone selected, while a Ctrl click on A
    // takes A out and keeps B. Without FSelectionUsingShift the modifiers do not count: each click
    // toggles its object and leaves the others as they are.
    if (FSelectionUsingShift) {
        // A plain click makes the object the only selected one, also when it
        // was selected among others.
        if (!ShiftOrCtrl(Shift))
            model->UnSelectAll(obj);
        if (ShiftOrCtrl(Shift) && FObjAlreadySelect)
            obj->SetPicked(false);
        else
            obj->SetSelected(true);
    } else if (FObjAlreadySelect) {
        obj->SetPicked(false);
    } else {
        obj->SetSelected(true);
    }
    // An object toggled off is no longer the one under the cursor (it is
    // kept nowhere else, and a highlighted one tells no selection change).
    if (!obj->Picked())
        FObjUnderCursor = nullptr;
    // After a toggle off this passes null, not the object that was deselected.
    ObjectSelected(FObjUnderCursor);
}

void TSelectionAction::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TBaseAction::MouseDown(Button, Shift, X, Y);
    // With FSelectOnMouseUp the pick waits for the release, where MouseUp makes the same call.
    if (Button == mbLeft && LeftBtnDown() && !FSelectOnMouseUp)
        SelectAt(X, Y, Shift);
}

void TSelectionAction::MouseMove(TShiftState Shift, int X, int Y)
{
    // A window opens once per drag, after the mouse has really moved. Without Shift or Ctrl a drag
    // in a free projection falls through to the base action.
    if (!FSelectByWindow && LeftBtnDown() && WasMoved() &&
        (ShiftOrCtrl(Shift) || DS()->Camera()->FixedProjection())) {
        // The press picked what it hit; a window replaces that pick.
        if (TObject3D *obj = FObjUnderCursor; obj && obj->Picked()) {
            // The local obj is needed here: if the deselection is reported back through
            // SelectionChanged, FObjUnderCursor is already null when ObjectSelected is called.
            obj->SetPicked(false);
            ObjectSelected(obj);
        }
        FSelectByWindow = true;
        // Kept as a model point, so that it stays under the press point on
        // screen. The 3D cursor is not moved by a press, so it may still
        // stand where the mouse last moved without a button.
        const TPoint press = PrevMouseDownPos();
        FSelectWindowPos1 = DS()->Get3dPointOnPlane(press.X, press.Y, Pos3());
    }
    // While the window is open the base action sees no moves; the repaint lets Paint2D draw the
    // window at its new size.
    if (FSelectByWindow)
        DS()->Repaint();
    else
        TBaseAction::MouseMove(Shift, X, Y);
}

void TSelectionAction::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TBaseAction::MouseUp(Button, Shift, X, Y);
    if (Button == mbLeft && FSelectObjects) {
        // The delayed pick must come before the tests below, since the last one reads the
        // FObjUnderCursor it sets.
        if (FSelectOnMouseUp)
            SelectAt(X, Y, Shift);
        if (WasMoved() && FSelectByWindow) {
            // The corners are passed on unsorted, because SelectByRect reads the drag direction
            // from them. A press at x = 300 released at x = 100 arrives as Left = 300, Right = 100
            // and so selects by crossing.
            const TPoint p1 = DS()->ModelCoordToScreen(FSelectWindowPos1);
            const TPoint p2 = PrevMousePos();
            SelectByRect(TRect{p1.X, p1.Y, p2.X, p2.Y}, true);
        } else if (!WasMoved() && FSelectionUsingShift && !FObjUnderCursor && !ShiftOrCtrl(Shift)) {
            // A click into empty space clears the selection.
            Model()->UnSelectAll();
            Model()->UnHighlightAll();
            ObjectSelected(nullptr);
        }
    }
    FSelectByWindow = false;
}

void TSelectionAction::DblClick(TMouseButton Button, int X, int Y)
{
    TBaseAction::DblClick(Button, X, Y);
    // No modifiers are passed, so with FSelectionUsingShift a double click leaves the object as
    // the only selected one.
    if (Button == mbLeft)
        SelectAt(X, Y, 0);
}

void TSelectionAction::Paint2D()
{
    TBaseAction::Paint2D();
    if (!FSelectByWindow)
        return;
    const TPoint p1 = DS()->ModelCoordToScreen(FSelectWindowPos1);
    const TPoint p2 = MousePos();
    DrawSelectionWindow(p1, p2, p2.X > p1.X);
}

// --- selection by rectangle -------------------------------------------------------------------

bool TSelectionAction::TestObject(const TRectTest &T, TObject3D *Obj, bool Window) const
{
    // Each test answers Window when every point agrees with it, and the
    // opposite at the first point that does not.
    if (Obj->List()) {
        // A list is judged by its visible children. For a window the first child not wholly inside
        // rejects the list; for a crossing the first child touched accepts it.
        T3DObjectList *list = Obj->AsList();
        for (int i = 0; i < list->Count(); ++i) {
            TObject3D *child = list->GetObjectByIndex(i);
            if (child->Visible() && TestObject(T, child, Window) != Window)
                return !Window;
        }
        return Window;
    }
    const TMatrix4 g = T.ToWindow(Obj);
    bool anyPoint = false;
    // Triangles come first and settle the answer when there are some; a mesh without triangles
    // goes on to its edges.
    if (Obj->InheritsFrom(TTriMesh::StaticClass())) {
        const auto *mesh = static_cast<const TTriMesh *>(Obj);
        for (int k = 0; k < mesh->TriListsCount(); ++k)
            for (const T3DTriangle &t : *mesh->GetTriList(k)) {
                anyPoint = true;
                for (const TVector3d *v : {&t.Vertex1, &t.Vertex2, &t.Vertex3})
                    if (T.Inside(*v, g) != Window)
                        return !Window;
            }
        if (anyPoint)
            return Window;
    }
    if (T3DEdgeList *edges = Obj->Edges()) {
        for (int i = 0; i < edges->Count(); ++i) {
            const T3DEdge &e = (*edges)[i];
            // Point edges take no part, neither as a hit nor as a reason to skip the origin test
            // at the end.
            if (e.EdgeType() == T3DEdge::e3tPoint)
                continue;
            for (int j = 0; j < e.Count(); ++j) {
                anyPoint = true;
                if (T.Inside(e.Vertices(j), g) != Window)
                    return !Window;
            }
        }
        if (anyPoint)
            return Window;
    }
    // Nothing had a point to test, so the object's origin decides, in the same way for both kinds
    // of rectangle.
    return T.Inside(TVector3d(0, 0, 0), g);
}

void TSelectionAction::WalkRect(const TRectTest &T, T3DObjectList *List, bool Window, bool Select)
{
    for (int i = 0; i < List->Count(); ++i) {
        TObject3D *obj = List->GetObjectByIndex(i);
        if (!obj->Visible())
            continue;
        // An object that stands for itself is tested as a whole and its children are not visited.
        // One that maps to another object is opened if it is a list and passed over if it is a
        // leaf.
        if (GetSelectObj(obj) == obj) {
            if (TestObject(T, obj, Window))
                obj->SetSelected(Select);
        } else if (obj->List()) {
            WalkRect(T, obj->AsList(), Window, Select);
        }
    }
}

void TSelectionAction::SelectByRect(const TRect &Rect, bool Select)
{
    TRectTest t;
    // The direction has to be read before the sides are sorted. The rectangle (300, 50, 100, 200)
    // gives window = false and then Left = 100, Right = 300. Objects that fail the test keep their
    // state, so a window adds to what is selected.
    const bool window = Rect.Left <= Rect.Right;
    t.Left = std::min(Rect.Left, Rect.Right);
    t.Right = std::max(Rect.Left, Rect.Right);
    t.Top = std::min(Rect.Top, Rect.Bottom);
    t.Bottom = std::max(Rect.Top, Rect.Bottom);
    t.Transform = DS()->CurTransformMatrix();
    t.W = DS()->Width();
    t.H = DS()->Height();
    WalkRect(t, Model(), window, Select);
    DS()->Repaint();
}

// ===========================================================================
// TMoveLightAction

QString TMoveLightAction::ClassName() const
{
    return QStringLiteral("TMoveLightAction");
}

void TMoveLightAction::Created()
{
    TSelectionAction::Created();
    // Object picking stays as set by the caller, off by default, so a click then reacts to lights
    // alone.
    SetSelectLights(true);
}

void TMoveLightAction::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TSelectionAction::MouseDown(Button, Shift, X, Y);
    FMoveStarted = false;
    bool target = false;
    // The light is looked up again here, as the base handler may leave its pick to the release. A
    // miss stores null, which makes MouseMove behave as plain selection.
    FMoveLight = DS()->GetLightAtPos(X, Y, target);
    if (FMoveLight)
        SetSelectLightTarget(target);
}

void TMoveLightAction::MouseMove(TShiftState Shift, int X, int Y)
{
    if (!(LeftBtnDown() && FMoveLight && WasMoved())) {
        TSelectionAction::MouseMove(Shift, X, Y);
        return;
    }
    TLightSource *light = FMoveLight;
    if (!FMoveStarted) {
        // One undo step for the whole drag, taken before the first change.
        if (Undo())
            Undo()->Changing(light, TranslateFormat("Перемещение %s", light->Name()));
        FMoveStarted = true;
    }
    // Alt turns an omni light into a spot and goes on with its target. The style test fails from
    // the next move on, so this happens once per drag, after the undo step was taken.
    if ((Shift & ssAlt) && light->LightStyle() == lsOmni) {
        light->SetAttached(true);
        light->SetLightStyle(lsSpot);
        SetSelectLightTarget(true);
    }
    if (!SelectLightTarget()) {
        // The light slides on a plane through its present position.
        light->SetGPosition(DS()->Get3dPointOnPlane(X, Y, light->GPosition()));
    } else {
        TVector3d onSurface;
        // With no surface under the mouse the target falls back to sliding on the plane through
        // where it stands now.
        if (FSmartTargetPoint && DS()->Get3DPoint(X, Y, onSurface))
            light->SetTargetPoint(onSurface);
        else
            light->SetTargetPoint(DS()->Get3dPointOnPlane(X, Y, light->TargetPoint()));
    }
    DS()->Repaint();
}

void TMoveLightAction::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TSelectionAction::MouseUp(Button, Shift, X, Y);
    FMoveLight = nullptr;
    // A press and release without a drag changed nothing, so the content is left alone.
    if (FMoveStarted) {
        FMoveStarted = false;
        Options()->UpdateContent();
    }
}
