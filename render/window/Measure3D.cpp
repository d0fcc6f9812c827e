/*
 * Drives interactive measuring in a 3D view. The parent tool keeps one child step running; a step
 * turns mouse input into geometry in Click and UpdatePreview, writes the numbers to panel fields
 * and draws its marks in AfterDrawModel or Paint2D. The plane angle step goes one level deeper: it
 * runs a face picker as its own child, copies the first face while that picker is finishing, then
 * runs a second picker and computes the angle from its change notifications. Panel fields may be
 * null, so values pass through null-tolerant helpers. Chosen edges and the first face are held as
 * copies, because the search and the picker keep the originals.
 */
#include "render/window/Measure3D.h"

#include "core/Localization.h"
#include "editing/ActionOptions.h"
#include "editing/ActionView.h"
#include "editing/DynParameters.h"
#include "kernel3d/Camera3D.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/GL2DPaint.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Renderer3D.h"
#include "kernel3d/Triangles3D.h"

#include <algorithm>
#include <cmath>

TV_3D_CLASS_IMPL(TSelectedPlaneObject, TTriMesh);

namespace {

constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
// Faces lie within ten times the geometric tolerance of the picked plane.
constexpr double kPlaneTolerance = 10 * 0.001;

// Gives the caller an edge object of its own, so that a chosen edge does not depend on the pointer
// the search under the cursor hands out.
std::unique_ptr<T3DEdge> CopyOf(const T3DEdge &Edge)
{
    return std::make_unique<T3DEdge>(Edge.CloneWOOwner());
}

} // namespace

// ---------------------------------------------------------------------------

void TMeasure3DAcion::SetMode(TMeasure3DMode Value)
{
    // The old step ends before the new one starts, which keeps one child at a time. There is no
    // test for an unchanged mode: setting the current mode again restarts its step.
    FinishChild();
    FMode = Value;
    switch (Value) {
    case m3dmDistance: RunSubAction(TActionClass::Of<TMeasure3DDistance>()); break;
    case m3dmAngle: RunSubAction(TActionClass::Of<TMeasure3DAngle>()); break;
    case m3dmLineAngle: RunSubAction(TActionClass::Of<TMeasure3DLineAngle>()); break;
    case m3dmRadius: RunSubAction(TActionClass::Of<TMeasure3DRadius>()); break;
    }
}

void TMeasure3DAcion::Created()
{
    TBaseAction::Created();
    SetMode(m3dmDistance);
}

void TMeasure3DAcion::ChildFinishing()
{
    TBaseAction::ChildFinishing();
    // Esc in a step ends measuring altogether.
    if (ChildAction() && ChildAction()->Canceled())
        Finish();
}

// ---------------------------------------------------------------------------

TBaseAction *TMeasureSubAction::SearchAction() const
{
    TBaseAction *measure = OwnerAction();
    if (!measure)
        return nullptr;
    return measure->OwnerAction() ? measure->OwnerAction() : measure;
}

// This and the three searches below share one pattern: the tool found by SearchAction answers, and
// the base search runs only when the step has no owner. A miss by that tool is returned as a miss;
// the base search is not tried after it.
bool TMeasureSubAction::FindBindingPoint(TPoint Cur, double Distance, TVector3d &Pos, TBindPointType &PointType,
                                         TParamAnchor *Anchor)
{
    if (TBaseAction *a = SearchAction())
        return a->FindBindingPoint(Cur, Distance, Pos, PointType, Anchor);
    return TBaseAction::FindBindingPoint(Cur, Distance, Pos, PointType, Anchor);
}

bool TMeasureSubAction::FindPointOnEdge(const TVector3d &Src, TVector3d &Pos)
{
    if (TBaseAction *a = SearchAction())
        return a->FindPointOnEdge(Src, Pos);
    return TBaseAction::FindPointOnEdge(Src, Pos);
}

bool TMeasureSubAction::FindEdgeMiddle(TPoint Cur, TVector3d &Pos, TParamAnchor *Anchor)
{
    if (TBaseAction *a = SearchAction())
        return a->FindEdgeMiddle(Cur, Pos, Anchor);
    return TBaseAction::FindEdgeMiddle(Cur, Pos, Anchor);
}

T3DEdge *TMeasureSubAction::FindEdge(TPoint CursorPos)
{
    if (TBaseAction *a = SearchAction())
        return a->FindEdge(CursorPos);
    return TBaseAction::FindEdge(CursorPos);
}

// Returns null when there is no parameter panel, so callers must be ready for null fields. The
// field is read-only for the user, while the step still writes to it through SetField.
IDynFloat *TMeasureSubAction::AddField(const QString &Caption)
{
    if (!Params())
        return nullptr;
    IDynFloat *f = Params()->AddFloat(Caption, 0);
    if (f)
        f->SetReadOnly(true);
    return f;
}

namespace {

// A null field is skipped; that is the normal case without a parameter panel.
void SetField(IDynFloat *F, double Value)
{
    if (F)
        F->SetValue(Value);
}

void ShowField(IDynFloat *F, bool Visible)
{
    if (F)
        F->SetVisible(Visible);
}

} // namespace

// ---------------------------------------------------------------------------

void TMeasure3DDistance::Created()
{
    TMeasureSubAction::Created();
    SetShowPoints(true);
    // Without a panel the four fields stay null and the step still works, since Paint2D draws the
    // distance from FDistanceVal.
    if (Params()) {
        FDistance = AddField(TranslateText("Расстояние"));
        FDx = AddField(QStringLiteral("Dx"));
        FDy = AddField(QStringLiteral("Dy"));
        FDz = AddField(QStringLiteral("Dz"));
    }
    Reset();
    SetCursor(acPointer);
}

// Goes back to waiting for a first point. The fields and FDistanceVal are left alone, so the last
// result stays on the panel until the next measurement has its first point and the preview runs.
// EndOrtho3 closes what Click began with BeginOrtho3.
void TMeasure3DDistance::Reset()
{
    FFirstPointSet = false;
    EndOrtho3();
    SetHint(TranslateText("Укажите первую точку"));
    DS()->Repaint();
}

TVector3d TMeasure3DDistance::CurrentPoint()
{
    TVector3d p = Pos3();
    // The surface point replaces Pos3 only when nothing was snapped to; if the mouse is over no
    // surface, Pos3 stands.
    if (UseProjections && !Options()->FPointAvailable) {
        TVector3d hit;
        if (DS()->Get3DPoint(MouseX(), MouseY(), hit))
            p = hit;
    }
    return p;
}

// Clicks alternate between start and end. The ending click computes nothing itself: the result
// that stays is the one the last UpdatePreview wrote.
void TMeasure3DDistance::Click()
{
    TMeasureSubAction::Click();
    if (FFirstPointSet) {
        Reset();
        return;
    }
    FFirstPoint = CurrentPoint();
    BeginOrtho3(FFirstPoint);
    FFirstPointSet = true;
    SetHint(TranslateText("Укажите вторую точку"));
}

void TMeasure3DDistance::UpdatePreview()
{
    TMeasureSubAction::UpdatePreview();
    // With a mouse button held the numbers stand still; Paint2D hides the line under the same
    // condition.
    if (!FFirstPointSet || IsMouseBtnDown())
        return;
    // Second point minus first, so the components carry a sign. From (300, 0, 0) to (0, 400, 0)
    // the fields show 500, -300, 400 and 0.
    const TVector3d d = CurrentPoint() - FFirstPoint;
    FDistanceVal = d.Length();
    SetField(FDistance, FDistanceVal);
    SetField(FDx, d.x);
    SetField(FDy, d.y);
    SetField(FDz, d.z);
    DS()->Repaint();
}

QString TMeasure3DDistance::LabelText() const
{
    return TranslateFormat("Расстояние = %s", DS()->FloatToStr(FDistanceVal));
}

T2DPoint TMeasure3DDistance::LabelPosition(const T2DPoint &S1, const T2DPoint &S2, TPoint Mouse, double TextWidth,
                                           int ViewWidth)
{
    // With the mouse at 700, a text 120 wide and a view of 800, 700 + 10 + 120 does not fit, so
    // the label starts at 700 - 120 - 10 = 570.
    const double x = Mouse.X + 10 + TextWidth < ViewWidth ? Mouse.X + 10 : Mouse.X - std::nearbyint(TextWidth) - 10;
    // Screen y grows downwards. A second point at 200 under a first at 300 is the higher one and
    // puts the label at 190; the other way round it goes to 300 + 25 = 325.
    const double y = S2.y < S1.y ? S2.y - 10 : S2.y + 25;
    return T2DPoint{x, y};
}

void TMeasure3DDistance::Paint2D()
{
    TMeasureSubAction::Paint2D();
    if (!FFirstPointSet || IsMouseBtnDown())
        return;
    // Both points are projected anew at each paint, so the line stays on the model when the camera
    // moves.
    const T2DPoint s1 = DS()->ModelToScreen(FFirstPoint), s2 = DS()->ModelToScreen(CurrentPoint());
    TRenderer *r = DS()->Render();
    const QString text = LabelText();
    // The text is measured with the same size and factor it is drawn with below; if only one of
    // them changed, the test against the view width would no longer match the label.
    const T2DPoint at = LabelPosition(s1, s2, PrevMousePos(), r->TextLength(text, 15, 1.31), Control()->Width());
    r->SetColor(0);
    r->DrawText(TVector3d(at.x, at.y, 0), text, -15, 1.31);
    TGLCanvas *c = Canvas();
    c->Pen()->SetColor(0x00FF00);
    c->Pen()->SetWidth(2);
    c->MoveTo(s1.x, s1.y);
    c->LineTo(s2.x, s2.y);
}

// ---------------------------------------------------------------------------

void TSelectedPlaneObject::Make(const TVector3d &PlanePoint, const TVector3d &PlaneNormal, TTriMesh *Mesh)
{
    // The arguments are in the mesh's coordinates while the two fields hold global ones. The plane
    // test further down needs the arguments, not the fields, because it compares them with the
    // mesh's own vertices.
    FPlanePoint = Mesh->ObjectToGlobal(PlanePoint);
    FPlaneNormal = Mesh->NObjectToGlobal(PlaneNormal);
    FObject3D = Mesh;
    ClearTriLists();
    // Taking the mesh's global matrix as this object's local one lets the vertices be copied
    // unchanged.
    TMatrix4 m = Mesh->GlobalMatrix();
    // Lifted off the face so that it draws over it.
    const double lift = Model() ? Model()->GetMaxSize() / 2 / 10000 : 0;
    // The shift is along the global normal and is added to the matrix's translation row. For a
    // model 2000 in size the lift is 2000 / 2 / 10000 = 0.1; without a model it is 0.
    const TVector3d shift = FPlaneNormal * lift;
    m[3][0] += shift.x;
    m[3][1] += shift.y;
    m[3][2] += shift.z;
    SetLocalMatrix(m);
    SetMaterialName(QStringLiteral("~$$$SelectedPlane$$$"));
    TTriangleList *own = NewTriList(nullptr);
    // The product is a distance only for a normal of unit length, so the caller has to pass one.
    // With the tolerance of 0.01 a vertex 0.005 off the plane counts as on it, one 0.02 off does
    // not.
    const auto onPlane = [&](const TVector3d &V) {
        return std::abs((V - PlanePoint) * PlaneNormal) < kPlaneTolerance;
    };
    for (int i = 0; i < Mesh->TriListsCount(); ++i) {
        const TTriangleList *l = Mesh->GetTriList(i);
        for (int j = 0; j < l->Count(); ++j) {
            const T3DTriangle &t = (*l)[j];
            // All three vertices must lie on the plane, which leaves out neighbours that share
            // just an edge with it. Connection is not tested: a separate part of the mesh in the
            // same plane is taken in too.
            if (onPlane(t.Vertex1) && onPlane(t.Vertex2) && onPlane(t.Vertex3)) {
                T3DTriangle &n = own->Add();
                n.SetVertices(t.Vertex1, t.Vertex2, t.Vertex3);
                n.Normal = t.Normal;
                n.Normal1 = t.Normal1;
                n.Normal2 = t.Normal2;
                n.Normal3 = t.Normal3;
            }
        }
    }
    SetEdgeFlags();
    Build();
}

void TSelectedPlaneObject::AdvDraw(TRenderer *RD)
{
    const uint32_t color = DS()->SelectionColor();
    RD->DrawHighlighted(this, color, 0.75);
    RD->SetLineWidth(3);
    RD->SetColor(color);
    DrawBoundary(RD);
    // Put back to 1 so that what is drawn next does not inherit the thick line.
    RD->SetLineWidth(1);
}

// ---------------------------------------------------------------------------

bool TSelectPlaneAction::FrameFromNormal(const TVector3d &Normal, TMatrix4 &Rotation)
{
    // Written as a negation so that a length that is not a number is refused as well.
    if (!(Normal.Length() >= 0.001))
        return false;
    const TVector3d n = Normal.NormalizeVec();
    const double ax = std::abs(n.x), ay = std::abs(n.y), az = std::abs(n.z);
    TVector3d ref(0, 1, 0);
    // The reference axis must not be parallel to the normal, or the cross product below would
    // vanish. Y serves while X dominates or Z is at least as large as Y; otherwise Z is used, its
    // sign chosen against that of n.y.
    if (!(ax > ay && ax > az) && !(az >= ay))
        ref = n.y <= 0 ? TVector3d(0, 0, 1) : TVector3d(0, 0, -1);
    // Here / is the cross product. For n = (0, 0, 1) the reference is (0, 1, 0), giving x = (1, 0,
    // 0) and y = (0, 1, 0), so the rotation is the identity. For n = (0, 1, 0) it is (0, 0, -1),
    // giving x = (1, 0, 0) and y = (0, 0, -1).
    const TVector3d x = (ref / n).NormalizeVec();
    const TVector3d y = n / x;
    Rotation = IdentityMatrix;
    const TVector3d rows[3] = {x, y, n};
    for (int r = 0; r < 3; ++r) {
        Rotation[r][0] = rows[r].x;
        Rotation[r][1] = rows[r].y;
        Rotation[r][2] = rows[r].z;
    }
    return true;
}

void TSelectPlaneAction::Created()
{
    TBaseAction::Created();
    FTransform = TObject3D::CreateTemp<TObject3D>(DS());
    FPlaneObj = TObject3D::CreateOwned<TSelectedPlaneObject>(Model()->Temp());
    FRay = std::make_unique<TRayInfo>();
}

void TSelectPlaneAction::DoneAction()
{
    // The face object belongs to the model's temporary area, so it has to be freed by hand and its
    // pointer cleared. A mouse move that comes after this finds no ray and returns early.
    FTransform.reset();
    if (FPlaneObj) {
        FPlaneObj->Free();
        FPlaneObj = nullptr;
    }
    FRay.reset();
    TBaseAction::DoneAction();
}

void TSelectPlaneAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TBaseAction::MouseMove(Shift, X, Y);
    if (!FRay)
        return;
    // Two passes: the first leaves size boxes out, and the second runs only if it hit nothing. A
    // real face is therefore preferred even when a size box lies in front of it.
    FRay->Tag = 0;
    DS()->GetRayFromPoint(X, Y, FRay.get());
    FRay->Start();
    Model()->RayIntersect(*FRay);
    if (!FRay->Intersected()) {
        // Lets the model's size boxes be hit.
        FRay->Tag = 1;
        DS()->GetRayFromPoint(X, Y, FRay.get());
        FRay->Start();
        Model()->RayIntersect(*FRay);
    }
    TMatrix4 rot;
    if (FRay->Intersected() && FRay->Triangle() && FRay->Object3D() &&
        FrameFromNormal(FRay->InterNormal(), rot)) {
        const TVector3d p = FRay->InterPos(), n = FRay->InterNormal().NormalizeVec();
        FTransform->SetPosition(p);
        FTransform->SetRotMatrix(rot);
        if (auto *mesh = dynamic_cast<TTriMesh *>(FRay->Object3D()))
            FPlaneObj->Make(mesh->GlobalToObject(p), mesh->NGlobalToObject(n), mesh);
        // Set after the transform and the face are up to date, because the listener reads the
        // transform from within the call.
        FPlaneFound = true;
        if (OnPlaneChange)
            OnPlaneChange(this);
    } else if (!Options()->ClickOnMouseUp) {
        // A degenerate normal is no face either.
        FPlaneFound = false;
        // With ClickOnMouseUp this branch is skipped, so a face found earlier stays picked after
        // the mouse has left it.
        FPlaneObj->ClearTriLists();
    }
    DS()->Repaint();
}

void TSelectPlaneAction::Click()
{
    TBaseAction::Click();
    // A click beside the model leaves the picker running.
    if (FPlaneFound)
        Finish();
}

void TSelectPlaneAction::AfterDrawModel(TRenderer *Renderer)
{
    TBaseAction::AfterDrawModel(Renderer);
    if (FPlaneObj && FPlaneFound)
        FPlaneObj->AdvDraw(Renderer);
}

// ---------------------------------------------------------------------------

TMeasure3DAngle::~TMeasure3DAngle() = default;

void TMeasure3DAngle::Created()
{
    TMeasureSubAction::Created();
    FAngle1 = AddField(TranslateText("Угол1"));
    FAngle2 = AddField(TranslateText("Угол2"));
    SetHint(TranslateText("Укажите вторую плоскость"));
    // Has to follow the creation of the fields, since Reset hides them until a second face has
    // been met.
    Reset();
}

void TMeasure3DAngle::FreePlanes()
{
    FFirstPlane.reset();
    FFirstObj.reset();
}

void TMeasure3DAngle::Reset()
{
    FinishChild();
    FFirstNormalSet = false;
    FSecondNormalSet = false;
    FreePlanes();
    ShowField(FAngle1, false);
    ShowField(FAngle2, false);
    if (TBaseAction *c = RunSubAction(TActionClass::Of<TSelectPlaneAction>()))
        c->SetHint(TranslateText("Укажите первую плоскость"));
}

// The picker still exists at this point, but its DoneAction frees both the face and the transform,
// so they are copied here. Cancelling a picker cancels the whole step, and a first picker that
// ends without a face finishes it. The end of the second picker needs no work, as PlaneChanged has
// already delivered the angle.
void TMeasure3DAngle::ChildFinishing()
{
    TMeasureSubAction::ChildFinishing();
    TBaseAction *child = ChildAction();
    if (!child)
        return;
    if (child->Canceled()) {
        Cancel();
        return;
    }
    auto *picker = dynamic_cast<TSelectPlaneAction *>(child);
    if (FFirstNormalSet || !picker)
        return;
    if (!picker->PlaneFound()) {
        Finish();
        return;
    }
    FFirstPlane = TObject3D::CreateTemp<TObject3D>(DS());
    FFirstPlane->AssignTransform(picker->Transform());
    FFirstObj = TObject3D::CreateTemp<TSelectedPlaneObject>(DS());
    TSelectedPlaneObject *face = picker->PlaneObj();
    FFirstObj->SetLocalMatrix(face->LocalMatrix());
    FFirstObj->AssignTriangles(face, false);
    FFirstObj->SetMaterialName(QStringLiteral("~$$$SelectedPlane$$$"));
    FFirstNormalSet = true;
}

void TMeasure3DAngle::ChildFinished()
{
    TMeasureSubAction::ChildFinished();
    // The second picker starts here, once the first has ended. FSecondNormalSet is set as soon as
    // the second picker reports a face, so its end does not start a third one.
    if (!FFirstNormalSet || FSecondNormalSet || Finishing() || Canceled())
        return;
    if (auto *c = static_cast<TSelectPlaneAction *>(RunSubAction(TActionClass::Of<TSelectPlaneAction>()))) {
        c->SetHint(TranslateText("Укажите вторую плоскость"));
        c->OnPlaneChange = TNotifyEvent(this, &TMeasure3DAngle::PlaneChanged);
    }
}

void TMeasure3DAngle::PlaneChanged(TObject *Sender)
{
    auto *picker = dynamic_cast<TSelectPlaneAction *>(Sender);
    if (!picker || !FFirstPlane)
        return;
    const TVector3d n1 = FFirstPlane->NObjectToGlobal(TVector3d(0, 0, 1)).NormalizeVec();
    const TVector3d n2 = picker->Transform()->NObjectToGlobal(TVector3d(0, 0, 1)).NormalizeVec();
    // The absolute value makes the result independent of which way the normals point, so the angle
    // lies in 0 to 90. The limit of 1 keeps a product such as 1.0000000002 from making acos fail.
    // A product of -0.5 gives 60 here and 120 in the second field.
    const double a = std::min(std::abs(n1 * n2), 1.0);
    const double angle = std::acos(a) * kRadToDeg;
    SetField(FAngle1, angle);
    SetField(FAngle2, 180 - angle);
    ShowField(FAngle1, true);
    // At 90 both fields would show the same number, and for parallel faces 180 would add nothing,
    // so the second one is hidden.
    ShowField(FAngle2, !(std::abs(angle) < 0.001 || std::abs(angle - 90) < 0.001));
    FSecondNormalSet = true;
}

void TMeasure3DAngle::Click()
{
    TMeasureSubAction::Click();
    // While a picker runs the click is its business; after both faces are chosen the next click
    // starts over.
    if (!ChildAction())
        Reset();
}

void TMeasure3DAngle::AfterDrawModel(TRenderer *Renderer)
{
    TMeasureSubAction::AfterDrawModel(Renderer);
    if (FFirstObj)
        FFirstObj->AdvDraw(Renderer);
}

void TMeasure3DAngle::DoneAction()
{
    FreePlanes();
    TMeasureSubAction::DoneAction();
}

// ---------------------------------------------------------------------------

TMeasure3DLineAngle::~TMeasure3DLineAngle() = default;

bool TMeasure3DLineAngle::LineAngle(TVector3d D1, TVector3d D2, const TVector3d *ViewDir, double &Angle)
{
    if (ViewDir) {
        const TVector3d v = ViewDir->NormalizeVec();
        // Removes the part along the view. Seen along (0, 0, 1), the directions (1, 0, 1) and (1,
        // 1, 5) become (1, 0, 0) and (1, 1, 0), which gives 45 degrees.
        D1 = D1 - v * (D1 * v);
        D2 = D2 - v * (D2 * v);
    }
    // A line seen end-on shrinks to nothing under the projection and has no angle. Angle is then
    // left as it was.
    if (!(D1.Length() > 0.001) || !(D2.Length() > 0.001))
        return false;
    // The sign is kept, unlike for planes: reversing one edge turns 45 into 135. ShowAngle puts
    // the supplement into the second field, so both values are on the panel.
    const double c = std::clamp(D1.NormalizeVec() * D2.NormalizeVec(), -1.0, 1.0);
    Angle = std::acos(c) * kRadToDeg;
    return true;
}

void TMeasure3DLineAngle::Created()
{
    TMeasureSubAction::Created();
    SetShowEdges(true);
    FAngle1 = AddField(TranslateText("Угол") + QStringLiteral("1"));
    FAngle2 = AddField(TranslateText("Угол") + QStringLiteral("2"));
    UpdateHint();
}

void TMeasure3DLineAngle::UpdateHint()
{
    const bool second = FEdge1 && !FEdge2;
    SetHint(second ? TranslateText("Укажите вторую линию") : TranslateText("Укажите первую линию"));
}

void TMeasure3DLineAngle::ShowAngle(const T3DEdge *E1, const T3DEdge *E2)
{
    // Only edges of exactly two points have one direction. On this and the other early return the
    // fields keep their previous values.
    if (!E1 || !E2 || E1->Count() != 2 || E2->Count() != 2)
        return;
    TCamera3D *cam = DS()->Camera();
    const TVector3d view = cam->ViewDirection();
    double angle = 0;
    if (!LineAngle(E1->GLast() - E1->GFirst(), E2->GLast() - E2->GFirst(),
                   cam->FixedProjection() ? &view : nullptr, angle))
        return;
    SetField(FAngle1, angle);
    SetField(FAngle2, 180 - angle);
}

// Choices go round: after A and B, a third edge C drops both and becomes the new first one.
void TMeasure3DLineAngle::Choose(const T3DEdge &Edge)
{
    if (FEdge1 && !FEdge2) {
        FEdge2 = CopyOf(Edge);
        ShowAngle(FEdge1.get(), FEdge2.get());
    } else {
        FEdge2.reset();
        FEdge1 = CopyOf(Edge);
    }
    UpdateHint();
}

void TMeasure3DLineAngle::UpdatePreview()
{
    TMeasureSubAction::UpdatePreview();
    T3DEdge *e = EdgeAvailable() ? Edge() : nullptr;
    if (!e)
        return;
    // Edges other than straight lines are hidden again, so they are not offered for choosing.
    if (e->EdgeType() != T3DEdge::e3tLine) {
        HideEdge();
        return;
    }
    if (FEdge1 && !FEdge2) {
        // Copied the way Choose does it, so the preview and the click compute from the same form
        // of edge.
        const std::unique_ptr<T3DEdge> tracked = CopyOf(*e);
        ShowAngle(FEdge1.get(), tracked.get());
    }
}

void TMeasure3DLineAngle::Click()
{
    TMeasureSubAction::Click();
    T3DEdge *e = EdgeAvailable() ? Edge() : nullptr;
    if (!e)
        return;
    Choose(*e);
    HideEdge();
}

void TMeasure3DLineAngle::KeyDown(uint16_t &Key, TShiftState Shift)
{
    TMeasureSubAction::KeyDown(Key, Shift);
    if (Key == 'C' && (Shift & ssCtrl))
        SetField(FAngle1, 0);
}

void TMeasure3DLineAngle::AfterDrawModel(TRenderer *Renderer)
{
    TMeasureSubAction::AfterDrawModel(Renderer);
    // A unique_ptr cannot be copied into an initializer list, so the loop goes over references to
    // the two.
    for (const std::unique_ptr<T3DEdge> &e : {std::cref(FEdge1), std::cref(FEdge2)})
        if (e)
            DrawEdge(e.get(), clCaptureColor, 1.5);
}

// ---------------------------------------------------------------------------

TMeasure3DRadius::~TMeasure3DRadius() = default;

void TMeasure3DRadius::Created()
{
    TMeasureSubAction::Created();
    FRadius = AddField(TranslateText("Радиус"));
    FDiameter = AddField(TranslateText("Диаметр"));
    SetHint(TranslateText("Укажите дугу или окружность"));
    SetShowEdges(true);
}

void TMeasure3DRadius::ShowEdge(const T3DEdge *Edge)
{
    if (!Edge)
        return;
    SetField(FRadius, Edge->Radius());
    // Doubles the value read back from the field, so the two shown numbers agree should the field
    // alter what it is given.
    SetField(FDiameter, FRadius ? FRadius->Value() * 2 : Edge->Radius() * 2);
}

void TMeasure3DRadius::UpdatePreview()
{
    TMeasureSubAction::UpdatePreview();
    // The chosen edge is shown first and a circular edge under the mouse then overwrites it, so
    // the numbers return to the chosen one when the mouse moves away.
    ShowEdge(FEdge.get());
    T3DEdge *e = EdgeAvailable() ? Edge() : nullptr;
    if (!e)
        return;
    if (e->IsCircle())
        ShowEdge(e);
    else
        HideEdge();
}

void TMeasure3DRadius::Click()
{
    TMeasureSubAction::Click();
    T3DEdge *e = EdgeAvailable() ? Edge() : nullptr;
    // A click on anything else keeps the edge chosen before.
    if (e && e->IsCircle())
        FEdge = CopyOf(*e);
}

void TMeasure3DRadius::AfterDrawModel(TRenderer *Renderer)
{
    TMeasureSubAction::AfterDrawModel(Renderer);
    if (FEdge)
        DrawEdge(FEdge.get(), clCaptureColor, 1.5);
}

void TMeasure3DRadius::Paint2D()
{
    TMeasureSubAction::Paint2D();
    if (!FEdge)
        return;
    const T2DPoint p = DS()->ModelToScreen(FEdge->GCenter());
    DrawPointMark(bptEnd, clCaptureColor, p.x, p.y, 1);
}
