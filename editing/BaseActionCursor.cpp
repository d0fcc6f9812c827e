// The 3D cursor of an action: where it lives, how a mouse move recomputes it
// (capture of binding points, the plane facing the viewer, 3D ortho, the
// grid, the fixed projection), edge tracking, the commands that move it to
// the nearest point, edge or middle, simulated moves and clicks, and marks.
#include "editing/ActionView.h"
#include "editing/BaseAction.h"
#include "editing/DynParameters.h"
#include "kernel3d/DSLog.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/Edges3D.h"
#include "kernel3d/GL2DPaint.h"
#include "kernel3d/Layers3D.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/ObjectList3D.h"
#include "kernel3d/Renderer3D.h"
#include "geometry/GeomConsts.h"

#include <cmath>

namespace {
// Axis 0 reads x, 1 reads y, and every other index falls through to z.
double Coord(const TVector3d &V, int Axis)
{
    return Axis == 0 ? V.x : Axis == 1 ? V.y : V.z;
}

void SetCoord(TVector3d &V, int Axis, double Value)
{
    (Axis == 0 ? V.x : Axis == 1 ? V.y : V.z) = Value;
}

// The search radius of commands that take the nearest point at any distance.
constexpr double Unlimited = 1e25;
} // namespace

// --- where the cursor lives ----------------------------------------------------------------------

TVector3d TBaseAction::Pos3() const
{
    // The position is kept in the coordinates of the designer's own coordinate system, in FPos3
    // when there is one and otherwise in the options; the caller gets it in model coordinates.
    const TVector3d stored = FPos3 ? TVector3d(FPos3->X(), FPos3->Y(), FPos3->Z()) : FOptions->FPosValue;
    return VectorTransform(stored, FDS->CoordinateSystem());
}

void TBaseAction::SetPos3(const TVector3d &Value)
{
    // The inverse transform mirrors Pos3, so a value set here reads back the same. With a
    // coordinate system shifted by (10, 0, 0), setting (12, 0, 0) stores (2, 0, 0), and Pos3 adds
    // the 10 again.
    const TVector3d stored = VectorTransform(Value, MatrixInvert(FDS->CoordinateSystem()));
    if (DSLogEnabled())
        WriteLog(Format("Pos3 moved to (%f, %f, %f)", stored.x, stored.y, stored.z));
    if (FPos3) {
        FPos3->SetX(stored.x);
        FPos3->SetY(stored.y);
        FPos3->SetZ(stored.z);
    } else
        FOptions->FPosValue = stored;
}

// Ties a 3D position to the pixel it belongs to. The cursor commands call this after
// AdjustPointAndCameraToViewport, so the pixel is the one left after panning, and pass the same
// pixel on to DoMove.
void TBaseAction::FixPos3(const TVector3d &Pos, int X, int Y)
{
    FPos3Fix = true;
    SetPos3(Pos);
    FPos3FixPos = TPoint{X, Y};
}

void TBaseAction::Pos3Changed()
{
    // ProjectPoint measures from this camera position, so it has to follow the cursor before the
    // simulated move; otherwise a projection would pull the point back to the old plane.
    FDS->Camera()->SetFixedProjectionPos(Pos3());
    SetPointAvailable(true);
    // Has to come after SetPointAvailable(true), which switches the draw flag on as well; in the
    // reverse order the mark would end up shown.
    SetPointAvailableDraw(false);
    const TPoint p = FDS->ModelCoordToScreen(Pos3());
    DoMove(p.X, p.Y);
}

bool TBaseAction::PointAvailable() const
{
    return FOptions->FPointAvailable;
}

void TBaseAction::SetPointAvailable(bool Value)
{
    FOptions->FPointAvailable = Value;
    // The draw flag follows availability, so a caller that wants the two to differ must set the
    // draw flag afterwards or use SetPointParams.
    if (Value != FOptions->FPointAvailableDraw)
        SetPointAvailableDraw(Value);
}

bool TBaseAction::PointAvailableDraw() const
{
    return FOptions->FPointAvailableDraw;
}

void TBaseAction::SetPointAvailableDraw(bool Value)
{
    FOptions->FPointAvailableDraw = Value;
    Repaint();
}

// Sets availability and drawing independently, unlike SetPointAvailable. A change of availability
// alone asks for no repaint, since it is the draw flag and the point type that alter the picture
// here.
void TBaseAction::SetPointParams(bool Available, bool Draw, TBindPointType PointType)
{
    FOptions->FPointAvailable = Available;
    if (FOptions->FPointAvailableDraw != Draw) {
        FOptions->FPointAvailableDraw = Draw;
        Repaint();
    }
    if (FOptions->FPoint3Type != PointType) {
        FOptions->FPoint3Type = PointType;
        Repaint();
    }
}

// Src becomes the base point that ApplyOrtho aligns later positions with; it has no effect while
// OrthoEnabled is off in the options.
void TBaseAction::BeginOrtho3(const TVector3d &Src)
{
    FOrthoActive = true;
    FOrthoPos = Src;
}

void TBaseAction::SetShowPoints(bool Value)
{
    FShowPoints = Value;
    Repaint();
}

void TBaseAction::SetShowEdges(bool Value)
{
    if (FShowEdges == Value)
        return;
    FShowEdges = Value;
    Repaint();
}

T3DEdge *TBaseAction::Edge() const
{
    // FParAnchor serves captured points and tracked edges alike, so FEdgeAvailable tells whether
    // its content may be read as the tracked edge.
    return FEdgeAvailable ? FParAnchor->Edge() : nullptr;
}

void TBaseAction::HideEdge()
{
    // The anchor is cleared just when it stands for an edge, so the anchor of a captured point
    // survives this call.
    if (FEdgeAvailable) {
        FParAnchor->Clear();
        FEdgeAvailable = false;
    }
    FRootAction->Repaint();
}

// --- recomputation on a move -----------------------------------------------------------------------

TVector3d TBaseAction::PointOnViewPlane(int X, int Y) const
{
    // A pixel has no depth of its own; it is taken from the current cursor, so an uncaptured move
    // slides along the plane through Pos3.
    return FDS->Get3dPointOnPlane(X, Y, Pos3());
}

// Snaps Pos to a line through FOrthoPos along one of the two observed axes when it deviates from
// that axis by less than OrthoAngle, in radians. The third axis is left alone.
void TBaseAction::ApplyOrtho(TVector3d &Pos) const
{
    if (!FOptions->OrthoEnabled || !FOrthoActive)
        return;
    int xa = 0, ya = 1, za = 2;
    FDS->FindObservedPlane(xa, ya, za);
    const double a = std::abs(Coord(Pos, xa) - Coord(FOrthoPos, xa));
    const double b = std::abs(Coord(Pos, ya) - Coord(FOrthoPos, ya));
    // If either offset is this small, the point already lies on an ortho line and needs no
    // snapping.
    if (!(a > 0.001 && b > 0.001))
        return;
    // The larger offset decides which axis is kept. With a = 10 and b = 1 the deviation is
    // atan2(1, 10), about 0.1 radian; if OrthoAngle exceeds that, the ya coordinate is replaced by
    // the base point's.
    if (a > b && std::atan2(b, a) < FOptions->OrthoAngle)
        SetCoord(Pos, ya, Coord(FOrthoPos, ya));
    else if (a <= b && std::atan2(a, b) < FOptions->OrthoAngle)
        SetCoord(Pos, xa, Coord(FOrthoPos, xa));
}

void TBaseAction::ApplyGrid(TVector3d &Pos) const
{
    // The negated comparison rejects a zero or negative grid size, and NaN too, before it is used
    // as a divisor below.
    if (!GridActive() || FIgnoreGrid || !(FOptions->GridSize > 0))
        return;
    // Snapping is done in view space, relative to the origin of the coordinate system, so the grid
    // stays parallel to the screen. v.z is not touched, which keeps the depth of the point.
    const TMatrix4 mv = FDS->CurModelViewMatrix();
    TVector3d v = VectorTransform(Pos, mv);
    const TVector3d o = VectorTransform(VectorTransform(ZeroVector, FDS->CoordinateSystem()), mv);
    // FDrawGrid tells whether the last paint found room for the fine points; if not, snapping goes
    // to the tenfold step of the grid lines. With size 5, origin x 2 and v.x 13, the fine step
    // gives 2 + 5 * Round(2.2) = 12, the coarse one 2 + 50 * Round(0.22) = 2.
    const double step = FRootAction->FDrawGrid ? FOptions->GridSize : 10 * FOptions->GridSize;
    v.x = o.x + step * double(Round((v.x - o.x) / step));
    v.y = o.y + step * double(Round((v.y - o.y) / step));
    Pos = VectorTransform(v, FDS->CurInvModelViewMatrix());
}

// Tries to capture a binding point, else takes the view plane point with ortho and grid applied;
// either result then goes through the fixed projection and becomes Pos3. TrackEdge reads the
// availability flag set here.
void TBaseAction::CalcPos3(int X, int Y)
{
    TParamAnchor anchor;
    const double capture = FOptions->CaptureDistance();
    // The search may reach five times further than the capture itself, so that a point can be
    // announced before the cursor jumps to it.
    const double radius = FOptions->CaptureForthcomingPoints ? 5 * capture : capture;
    bool captured = false, nearPoint = false;
    TVector3d pos;
    bool found = false;
    TVector3d candidate;
    if (FOptions->CapturePoints && FShowPoints)
        found = FindBindingPoint(TPoint{X, Y}, radius, candidate, FOptions->FPoint3Type, &anchor);
    if (found) {
        const T2DPoint s = FDS->ModelToScreen(candidate);
        // With a capture distance of 5 the wide search covers 25 pixels: a point 6 pixels away is
        // captured (6 < 7), while one 15 pixels away is merely remembered as near.
        if (std::hypot(s.x - X, s.y - Y) < capture + 2) {
            captured = true;
            FParAnchor->Assign(anchor);
            pos = candidate;
        } else {
            // The cursor stays under the mouse; the near point is kept for the dashed square in
            // Paint2D and does not become the position.
            nearPoint = true;
            FOptions->FPos3Near = candidate;
            pos = PointOnViewPlane(X, Y);
        }
    } else {
        pos = PointOnViewPlane(X, Y);
        Repaint();
        FParAnchor->Clear();
    }
    // A captured point must keep its exact place, so ortho and grid apply to free positions alone.
    if (!captured) {
        ApplyOrtho(pos);
        ApplyGrid(pos);
    }
    // Comes last so that ortho and grid results also end on the fixed plane. Source and target may
    // be the same variable, as ProjectPoint computes the whole result before assigning it.
    ProjectPoint(pos, pos);
    SetPos3(pos);
    // The flags tested here still describe the previous move. Testing them before the two updates
    // below lets a move that loses a point repaint too, which removes the old mark.
    if (captured || FOptions->FPointAvailable || nearPoint || FOptions->FShowNearPoint)
        Repaint();
    SetPointAvailable(captured);
    FOptions->FShowNearPoint = nearPoint;
}

void TBaseAction::TrackEdge(int X, int Y)
{
    T3DEdge *e = nullptr;
    // A captured point takes precedence: with one available no edge is searched, and an edge
    // tracked so far is dropped.
    if (FShowEdges && !FOptions->FPointAvailable)
        e = FindEdge(TPoint{X, Y});
    if (e == Edge())
        return;
    if (!e || FOptions->FPointAvailableDraw)
        FEdgeAvailable = false;
    else {
        FEdgeAvailable = true;
        FParAnchor->Clear();
        FParAnchor->SetObj(e->Owner());
        // The anchor identifies the edge by owner and index rather than by pointer, and Edge()
        // resolves it from there.
        FParAnchor->SetEdgeIndex(e->Owner() ? e->Owner()->Edges()->IndexOf(e) : -1);
        FParAnchor->SetPointIndex(0);
    }
    Repaint();
}

void TBaseAction::ProjectPoint(const TVector3d &Src, TVector3d &Dst)
{
    TCamera3D *cam = FDS->Camera();
    if (FDoNotProjectPoint || (!cam->FixedProjection() && !FDisableRotation)) {
        Dst = Src;
        return;
    }
    const TVector3d n = VectorNormalized(cam->ViewDirection());
    // Removes the component of the offset along the view direction. With n = (0, 0, 1), a fixed
    // position of (0, 0, 5) and Src = (3, 4, 9), the distance is 4 and the result (3, 4, 5).
    Dst = Src - n * ((Src - cam->FixedProjectionPos()) * n);
}

// --- searches --------------------------------------------------------------------------------------

bool TBaseAction::FindBindingPoint(TPoint Cur, double Distance, TVector3d &Pos, TBindPointType &PointType,
                                   TParamAnchor *Anchor)
{
    double d = Distance;
    const T3DPointFilter filter = [this](const TVector3d &P) { return PointFilter(P); };
    return FDS->FindBindingPoint(Cur, Pos, FOptions->BindingTypes, d, PointType, Anchor, filter) != nullptr;
}

T3DEdge *TBaseAction::FindEdge(TPoint CursorPos)
{
    const T3DEdgeFilter filter = [this](const T3DEdge *E) { return EdgeFilter(E); };
    return FDS->FindEdge(CursorPos, FEdgeSearchDistance, filter, true);
}

bool TBaseAction::FindEdgeMiddle(TPoint Cur, TVector3d &Pos, TParamAnchor *Anchor)
{
    double d = Unlimited;
    // The type is needed for the call but not handed back. The search is limited to middles and
    // centres, whatever BindingTypes the user has chosen.
    TBindPointType t = bptMiddle;
    const T3DPointFilter filter = [this](const TVector3d &P) { return PointFilter(P); };
    return FDS->FindBindingPoint(Cur, Pos, TBindPointTypes{bptMiddle, bptCenter}, d, t, Anchor, filter) != nullptr;
}

namespace {
// Finds the edge point that looks nearest to Target. Distances are compared in window pixels for
// circles and segments alike, so one Best serves both, while Result is in model coordinates. On a
// tie the first edge found wins.
struct TPointOnEdgeSearch
{
    TDesigner3D *DS;
    TMatrix4 W;
    T2DPoint Target;
    double Best = Unlimited;
    bool Found = false;
    TVector3d Result{0, 0, 0};

    void Circle(const T3DEdge &E, const TMatrix4 &M, const TMatrix4 &G)
    {
        const TVector3d c0 = VectorTransform(E.Center(), G);
        const TVector3d n = VectorTransform(E.Center() + E.Normal(), M) - VectorTransform(E.Center(), M);
        // The centre and radius arithmetic below holds for a circle seen face on. If the normal
        // has a sideways component on the screen, the circle is left out of the search.
        if (!(std::abs(n.x) < GeomAccuracy && std::abs(n.y) < GeomAccuracy))
            return;
        const TVector3d cs = VectorTransformPerspective(c0, W);
        const double d = std::hypot(Target.x - cs.x, Target.y - cs.y);
        const double r = E.Radius() / DS->MillimetersInPixel();
        // Distance from the target to the circumference, inside or outside: 50 pixels from the
        // centre of a circle of radius 30 gives 20.
        const double err = std::abs(d - r);
        if (!(err < Best))
            return;
        // Towards the target, or along x when the target is on the centre.
        const double ux = d > 1e-10 ? (Target.x - cs.x) / d : 1, uy = d > 1e-10 ? (Target.y - cs.y) / d : 0;
        // The point on the circumference takes the centre's depth, since a circle facing the
        // viewer has the same depth all round; the inverse transform needs it to return to the
        // model.
        const TVector3d onScreen(cs.x + ux * r, cs.y + uy * r, cs.z);
        const TVector3d p = VectorTransformPerspective(onScreen, MatrixInvert(W));
        // Checked before Best is lowered, so an arc whose sweep misses the point cannot hide a
        // farther edge that qualifies.
        if (E.EdgeType() == T3DEdge::e3tArc && !OnArc(E, G, p))
            return;
        Best = err;
        Result = p;
        Found = true;
    }

    // Whether P (model coordinates, on the arc's circle) lies in the sweep
    // from the first point to the last point through the middle of the arc.
    static bool OnArc(const T3DEdge &E, const TMatrix4 &G, const TVector3d &P)
    {
        const TVector3d c = VectorTransform(E.Center(), G);
        const TVector3d first = VectorTransform(E.First(), G) - c, last = VectorTransform(E.Last(), G) - c;
        const TVector3d mid = VectorTransform(E.ArcCenter(), G) - c;
        // Between vectors, / is the cross product and * the dot product. Taking the normal from
        // first and mid makes angles grow along the arc's own direction, whichever way it runs.
        const TVector3d n = VectorNormalized(first / mid);
        auto angle = [&](const TVector3d &V) {
            const TVector3d y = n / first;
            double a = std::atan2(V * VectorNormalized(y), V * VectorNormalized(first));
            if (a < 0)
                a += 2 * M_PI;
            return a;
        };
        // An end that coincides with the start has angle zero and is read as a full turn. For an
        // arc from 0 to 90 degrees the sweep is about 1.57, so a point at 300 degrees (5.24) is
        // rejected.
        const double sweep = angle(last) > 1e-10 ? angle(last) : 2 * M_PI;
        // Turns a tolerance of 0.001 in length into an angle, 0.0001 at radius 10; the lower bound
        // avoids dividing by zero.
        const double tol = 0.001 / std::max(1e-10, VectorLength(first));
        const double a = angle(P - c);
        // A point just before the start wraps round to nearly 2 pi, so the second test is what
        // applies the tolerance at that end.
        return a <= sweep + tol || a >= 2 * M_PI - tol;
    }

    void Segments(const T3DEdge &E, const TMatrix4 &G)
    {
        for (int i = 0; i + 1 < E.Count(); ++i) {
            const TVector3d A = VectorTransform(E.Vertices(i), G), B = VectorTransform(E.Vertices(i + 1), G);
            const TVector3d as = VectorTransformPerspective(A, W), bs = VectorTransformPerspective(B, W);
            const double dx = bs.x - as.x, dy = bs.y - as.y, l2 = dx * dx + dy * dy;
            // A segment seen end-on shrinks to a single pixel position; skipping it avoids the
            // division by l2.
            if (l2 < 1e-20)
                continue;
            double t = ((Target.x - as.x) * dx + (Target.y - as.y) * dy) / l2;
            // Beyond an end the end itself is nearest. For a segment from (0, 0) to (10, 0) and a
            // target at (13, 4), t = 1.3 becomes 1 and the distance is 5.
            t = std::clamp(t, 0.0, 1.0);
            const double d = std::hypot(as.x + dx * t - Target.x, as.y + dy * t - Target.y);
            if (d < Best) {
                Best = d;
                Result = A + (B - A) * t;
                Found = true;
            }
        }
    }

    void Walk(T3DObjectList *L)
    {
        for (int i = 0; i < L->Count(); ++i) {
            TObject3D *o = L->GetObjectByIndex(i);
            // Tested before the descent, so a hidden list hides everything inside it from the
            // search.
            if (!o->Visible())
                continue;
            if (o->List()) {
                Walk(static_cast<T3DObjectList *>(o));
                continue;
            }
            if (o->Edges()->Count() == 0)
                continue;
            const TMatrix4 g = o->GlobalMatrix();
            const TMatrix4 m = MatrixMultiply(W, g);
            for (const T3DEdge &e : *o->Edges()) {
                // An arc with two points or fewer is handled as a polyline, like the other edge
                // types.
                if ((e.EdgeType() == T3DEdge::e3tArc && e.Count() > 2) || e.EdgeType() == T3DEdge::e3tCircle)
                    Circle(e, m, g);
                else
                    Segments(e, g);
            }
        }
    }
};
} // namespace

bool TBaseAction::FindPointOnEdge(const TVector3d &Src, TVector3d &Pos)
{
    // The braces fill DS, W and Target in declaration order; the remaining members keep their
    // defaults, so new members belong after these three.
    TPointOnEdgeSearch s{FDS, FDS->Camera()->WindowTransformMatrix(), FDS->ModelToScreen(Src)};
    s.Walk(FModel);
    // Pos keeps its old value when nothing is found, so callers must check the result.
    if (s.Found)
        Pos = s.Result;
    return s.Found;
}

// --- cursor commands ---------------------------------------------------------------------------------

void TBaseAction::CursorToClosestPoint()
{
    TActiveGuard guard(this);
    TParamAnchor anchor;
    TVector3d p;
    // Works on a copy, so a failed search leaves the point type in the options unchanged.
    TBindPointType t = FOptions->FPoint3Type;
    if (!FindBindingPoint(FPrevMousePos, Unlimited, p, t, &anchor))
        return;
    FOptions->FPoint3Type = t;
    WriteLog(QStringLiteral("MOVETOPOINT"));
    TVector3d q;
    ProjectPoint(p, q);
    SetPos3(q);
    SetPointAvailable(true);
    SetPointAvailableDraw(FOptions->CapturePoints);
    TPoint s = FDS->ModelCoordToScreen(p);
    // May pan the camera and shift s with it, so the fixing and the move below must use the
    // adjusted pixel.
    AdjustPointAndCameraToViewport(s.X, s.Y);
    FixPos3(Pos3(), s.X, s.Y);
    DoMove(s.X, s.Y);
    // Assigned after the move, because a recomputation in CalcPos3 clears or replaces FParAnchor.
    if (anchor.Valid())
        FParAnchor->Assign(anchor);
}

void TBaseAction::CursorToClosestLine()
{
    TBaseAction *a = ActiveAction();
    TVector3d p;
    // The search starts from the 3D cursor of the active action, not from the mouse, and the
    // simulated move at the end goes to that same action.
    if (!FindPointOnEdge(a->Pos3(), p))
        return;
    WriteLog(QStringLiteral("MOVETOLINE"));
    FParAnchor->Clear();
    SetPointAvailable(true);
    SetPointAvailableDraw(false);
    TVector3d q;
    ProjectPoint(p, q);
    SetPos3(q);
    TPoint s = FDS->ModelCoordToScreen(q);
    AdjustPointAndCameraToViewport(s.X, s.Y);
    FixPos3(Pos3(), s.X, s.Y);
    a->DoMove(s.X, s.Y);
}

void TBaseAction::CursorToMiddleOfLine()
{
    TBaseAction *a = ActiveAction();
    TVector3d p;
    if (!FindEdgeMiddle(a->FMousePos, p, nullptr))
        return;
    WriteLog(QStringLiteral("MOVETOMIDDLE"));
    TVector3d q;
    ProjectPoint(p, q);
    SetPos3(q);
    SetPointAvailable(true);
    SetPointAvailableDraw(FOptions->CapturePoints);
    FOptions->FPoint3Type = bptMiddle;
    TPoint s = FDS->ModelCoordToScreen(q);
    AdjustPointAndCameraToViewport(s.X, s.Y);
    FixPos3(Pos3(), s.X, s.Y);
    DoMove(s.X, s.Y);
}

// --- simulated events --------------------------------------------------------------------------------

void TBaseAction::DoMove(int X, int Y, TShiftState Shift)
{
    // The result is ignored: if the system cursor could not be moved, the handler below still gets
    // the new position.
    MoveCursor(X, Y, false);
    OnMouseMoveEvent(nullptr, Shift, X, Y);
}

void TBaseAction::DoClick(TShiftState Shift)
{
    const int err = FControl->SetCursorPos(FControl->ClientToScreen(FPrevMousePos));
    if (err)
        WriteLog(QStringLiteral("SetCursorPos at DoClick failed with code ") + QString::number(err));
    // Copied so that press and release use the same pixel even if the handlers change
    // FPrevMousePos.
    const TPoint p = FPrevMousePos;
    {
        TActiveGuard guard(this);
        FRootAction->OnMouseDownEvent(nullptr, mbLeft, Shift, p.X, p.Y);
        FRootAction->OnMouseUpEvent(nullptr, mbLeft, Shift, p.X, p.Y);
    }
    // Runs after the inner block has ended, so the guard is already released when the action
    // checks whether it is done.
    CheckFinish();
}

// Returns whether the system cursor was really moved. The stored mouse position changes in either
// case.
bool TBaseAction::MoveCursor(int X, int Y, bool Force)
{
    FMousePos = FPrevMousePos = TPoint{X, Y};
    const TPoint screen = FControl->ClientToScreen(TPoint{X, Y});
    if (Force) {
        const int err = FControl->SetCursorPos(screen);
        if (err)
            WriteLog(QStringLiteral("SetCursorPos at MoveCursor[Force] failed with code ") + QString::number(err));
        return err == 0;
    }
    TPoint cur;
    if (!FControl->GetCursorPos(cur))
        return false;
    const TPoint c = FControl->ScreenToClient(cur);
    // Without Force the pointer is moved only while it is over the control, so a command does not
    // pull it out of another window. For a width of 800 the accepted x runs from 0 to 799.
    if (c.X < 0 || c.Y < 0 || c.X >= FControl->Width() || c.Y >= FControl->Height())
        return false;
    const int err = FControl->SetCursorPos(screen);
    if (err) {
        WriteLog(QStringLiteral("SetCursorPos at MoveCursor failed with code ") + QString::number(err));
        return false;
    }
    return true;
}

// --- marks -------------------------------------------------------------------------------------------

void TBaseAction::AfterDrawModel(TRenderer *)
{
    if (FOptions->DynamicHighlight && !FDisableDrawEdge)
        if (const T3DEdge *e = Edge())
            DrawEdge(e, clCaptureColor, 1.5);
}

// Draws the edge as one connected line in model space and restores the line width and colour
// afterwards. clCaptureColor stands for the capture colour set in the options.
void TBaseAction::DrawEdge(const T3DEdge *AEdge, uint32_t Color, double Width)
{
    IGLDraw *gl = CurrentGLDraw();
    if (!gl || AEdge->Count() == 0)
        return;
    TRenderer *r = FDS->Render();
    const double oldWidth = r->LineWidth();
    r->SetLineWidth(Width);
    gl->PushColor(Color == clCaptureColor ? FOptions->CaptureRectColor() : Color);
    gl->Begin(bmLineStrip);
    for (int i = 0; i < AEdge->Count(); ++i) {
        // An edge with an owner is drawn from its global vertices; one without an owner has no
        // object to place it, so its own vertices are used as they are.
        const TVector3d p = AEdge->Owner() ? AEdge->GVertices(i) : AEdge->Vertices(i);
        gl->Vertex3d(p.x, p.y, p.z);
    }
    gl->End();
    gl->PopColor();
    r->SetLineWidth(oldWidth);
}

void TBaseAction::DrawPointMark(TBindPointType Kind, uint32_t Color, double X, double Y, double Size)
{
    const bool capture = Color == clCaptureColor;
    FCanvas->DrawCaptureRect(X, Y, FOptions->CaptureDistance(), Size, Kind,
                             capture ? FOptions->CaptureRectColor() : Color,
                             capture ? FOptions->CaptureRectWidth() : 1);
}
