// What the base hooks do to the view: pan, rotate, zoom about the 3D cursor,
// walking, the middle-button gesture that picks a standard view, several
// viewports (maximize buttons, draggable borders) and the snapping grid.
#include "editing/ActionOverlay.h"
#include "editing/ActionValueEditor.h"
#include "editing/ActionView.h"
#include "editing/BaseAction.h"
#include "kernel3d/Designer3D.h"
#include "kernel3d/GL2DPaint.h"
#include "kernel3d/Model3D.h"
#include "kernel3d/Viewport3D.h"

#include <cmath>

namespace {
// Returns a reference, so SetProjection3d can assign through it as well as read.
double &Coord(TVector3d &V, int Axis)
{
    return Axis == 0 ? V.x : Axis == 1 ? V.y : V.z;
}

// Margin that a point brought back into the view keeps from its edges.
constexpr int ViewMargin = 20;
// Nearest a viewport may shrink to by dragging a border, in view fractions.
constexpr double MinViewportSize = 0.1;
// Pixels around a border that still catch it.
constexpr int BorderCatch = 4;
} // namespace

// --- hooks ------------------------------------------------------------------------------------

void TBaseAction::MouseDown(TMouseButton Button, TShiftState, int, int)
{
    // With MiddleButtonChangeView off, the press captures at once. With it on, the press may start
    // a view gesture, so MouseUp does the capture, and only if the mouse has not moved.
    if (Button == mbMiddle && !FChildAction && !FOptions->MiddleButtonChangeView &&
        FOptions->MiddleButtonPointCapture)
        CursorToClosestPoint();
    if (Button == mbRight)
        FTransform = amMove;
    else if (Button == mbLeft || Button == mbMiddle) {
        if (!FDisableRotation && !FDS->Camera()->FixedProjection())
            FTransform = amRotate;
    } else
        FTransform = amNone;
}

// The first call opens the marks at the mouse position, later ones pick a mark from the offset to
// that position, and a large offset turns the gesture into free rotation until the button is
// released.
void TBaseAction::MiddleGesture(int X, int Y)
{
    const bool fixed = FDS->Camera()->FixedProjection();
    if (!FShowViewSelection && !FMiddleRotate) {
        FShowViewSelection = true;
        // Indexes 0 to 3 are the marks below, left, above and right of the centre, 5 is the centre
        // and -1 means no choice. MouseUp and DrawViewSelection rely on the same numbering.
        FSelectViewIndex = fixed ? -1 : 5;
        FViewSelectionPos = TPoint{X, Y};
    } else if (FMiddleRotate)
        FDS->Camera()->RotateCamera(FPrevMousePos, TPoint{X, Y}, FOptions->TopViewOnly);
    else {
        const int dx = X - FViewSelectionPos.X, dy = Y - FViewSelectionPos.Y;
        const int w = FControl->ScreenWidth() / 90;
        // For a screen 1920 wide, w is 21 and D is 21 + 4 = 25. Offsets under 25 pixels on both
        // axes stay at the centre; more than 25 on both or more than 75 on one starts the
        // rotation.
        const int D = w + w / 5;
        if (std::abs(dx) < D && std::abs(dy) < D)
            FSelectViewIndex = fixed ? -1 : 5;
        else if (std::abs(dx) > std::abs(dy))
            FSelectViewIndex = dx > 0 ? 3 : 1;
        else
            FSelectViewIndex = dy > 0 ? 0 : 2;
        if ((std::abs(dx) > D && std::abs(dy) > D) || std::abs(dx) > 3 * D || std::abs(dy) > 3 * D) {
            // Closing the selection keeps MouseUp from applying a view, and FMiddleRotate sends
            // the following moves to RotateCamera.
            FShowViewSelection = false;
            FMiddleRotate = true;
            SetProjection3d(p3dAllowRotate);
        }
    }
    Repaint();
}

void TBaseAction::MouseMove(TShiftState Shift, int X, int Y)
{
    // While the gesture is possible it takes the whole move, so the pan and rotation below do not
    // run as well.
    if (!FDisableRotation && FMiddleBtnDown && FOptions->MiddleButtonChangeView && !FDisableMiddleButtonChangeView) {
        MiddleGesture(X, Y);
        return;
    }
    // The steps are differences to the previous position, so FPrevMousePos must still hold it when
    // this hook runs.
    const int PX = FPrevMousePos.X, PY = FPrevMousePos.Y;
    const double H = FDS->Height();
    switch (FTransform) {
    case amMove:
        if (!FRightBtnDown)
            break;
        // The first step in view heights, then once more in pixels, as
        // users' habits were formed with it.
        FDS->SetMoveX(FDS->MoveX() + 2.0 * (X - PX) / H);
        // Screen y grows downwards and the view offset upwards, hence the reversed difference. At
        // a height of 800, a drag of 8 pixels adds 0.02 here and 8 more below.
        FDS->SetMoveY(FDS->MoveY() + 2.0 * (PY - Y) / H);
        if (FDS->Navigation()) {
            // When walking, a pixel is worth a thousandth of the model's sphere radius, so the
            // pace suits small and large models alike.
            const double R = FModel->SphereRad();
            FDS->TranslatePosition((PY - Y) * R * 0.001);
            FDS->TranslateSide((PX - X) * R * 0.001);
        } else {
            FDS->SetMoveX(FDS->MoveX() + (X - PX));
            FDS->SetMoveY(FDS->MoveY() + (PY - Y));
        }
        break;
    case amRotate:
        // Holding Shift suppresses the rotation, and so does a press that has not yet counted as a
        // move.
        if ((FLeftBtnDown || FMiddleBtnDown) && !FDisableRotation && FWasMoved && !(Shift & ssShift))
            FDS->Camera()->RotateCamera(TPoint{PX, PY}, TPoint{X, Y}, FOptions->TopViewOnly);
        break;
    default: break;
    }
}

void TBaseAction::MouseUp(TMouseButton Button, TShiftState, int, int)
{
    FTransform = amNone;
    if (Button == mbMiddle && !FWasMoved && !FChildAction && FOptions->MiddleButtonChangeView &&
        FOptions->MiddleButtonPointCapture)
        CursorToClosestPoint();
    // An index of -1, the centre in a fixed projection, leaves the view as it is.
    if (FShowViewSelection && FSelectViewIndex >= 0) {
        static constexpr TProjection3d Views[] = {p3dAutoTop, p3dAutoLeft, p3dAutoBottom, p3dAutoRight};
        // The table follows the numbering of the marks, so dragging down gives the top view and
        // dragging left the left one. The centre, 5, lies past the table and selects the standard
        // view.
        SetProjection3d(FSelectViewIndex < 4 ? Views[FSelectViewIndex] : p3dAutoStandart);
    }
    FShowViewSelection = false;
    FMiddleRotate = false;
    FSelectViewIndex = -1;
    Repaint();
}

void TBaseAction::MouseWheel(TShiftState, int WheelDelta)
{
    // A wheel turned away from the user (a positive delta) zooms in, or walks
    // forward, as in other CAD programs.
    if (FDS->Navigation()) {
        // Just the sign of the wheel delta counts: each event walks 3 percent of the model's
        // sphere radius.
        const double R = FModel->SphereRad();
        FDS->TranslatePosition(WheelDelta > 0 ? 0.03 * R : -0.03 * R);
        return;
    }
    const double s = FDS->Scale();
    // Multiplying one way and dividing the other makes the steps undo each other: with a factor of
    // 1.25 a scale of 2 becomes 2.5 and then 2 again.
    const double scale = WheelDelta > 0 ? s * FOptions->ScaleFactor() : s / FOptions->ScaleFactor();
    TVector3d fixed = Pos3();
    // With a button held, the zoom centre is the point under the mouse, on the plane through the
    // 3D cursor, instead of the cursor itself.
    if (IsMouseBtnDown())
        fixed = FDS->Get3dPointOnPlane(FMousePos.X, FMousePos.Y, fixed);
    FDS->Camera()->SetScaleFromPoint(scale, fixed);
}

// --- projections ------------------------------------------------------------------------------

TProjection3d TBaseAction::Projection3d()
{
    return FDisableRotation ? p3dNone : FOptions->Projection3d();
}

void TBaseAction::SetProjection3d(TProjection3d Value)
{
    HideEdge();
    if (FControl->DrawFromBitmap())
        FControl->LeaveBitmap();
    FOptions->SetProjection3d(Value);
    // These range tests depend on the order of the enumerators; a projection inserted between the
    // bounds would be treated as one of these views.
    if ((Value >= p3dFront && Value <= p3dBottom) || (Value >= p3dAutoStandart && Value <= p3dAutoBottom)) {
        TVector3d dir = FDS->Camera()->ViewDirection();
        TVector3d p = Pos3();
        // If the view looks along an axis, the cursor's coordinate on that axis becomes 0:
        // direction (0, 0, -1) turns (3, 4, 7) into (3, 4, 0). An oblique direction matches no
        // axis and leaves the point alone.
        for (int i = 0; i < 3; ++i)
            if (std::abs(Coord(dir, i)) > 1 - 0.001)
                Coord(p, i) = 0;
        SetPos3(p);
    }
}

// Pans the view just enough to bring a pixel outside it back to ViewMargin from the edge, and
// changes X and Y by the same amount so they still denote the same model point.
void TBaseAction::AdjustPointAndCameraToViewport(int &X, int &Y)
{
    const int W = FControl->Width(), H = FControl->Height();
    // With a width of 800, X = -5 gives dx = 25 and ends at 20; X = 830 gives dx = -50 and ends at
    // 780.
    const int dx = X < 0 ? ViewMargin - X : X > W ? W - X - ViewMargin : 0;
    // The sign is opposite to dx because MoveY grows upwards: Y = -5 gives dy = -25, and
    // subtracting it below yields 20.
    const int dy = Y < 0 ? Y - ViewMargin : Y > H ? Y - H + ViewMargin : 0;
    if (dx == 0 && dy == 0)
        return;
    FDS->SetMoveX(FDS->MoveX() + dx);
    FDS->SetMoveY(FDS->MoveY() + dy);
    X += dx;
    Y -= dy;
}

bool TBaseAction::GridActive() const
{
    // The grid lies in the plane of the screen, so it needs a view that cannot turn: a fixed
    // projection, or an active action that has disabled rotation.
    return FOptions->GridEnabled && (FDS->Camera()->FixedProjection() || ActiveAction()->FDisableRotation);
}

// --- several viewports ------------------------------------------------------------------------

bool TBaseAction::BorderHit(int X, int Y, bool &HitX, bool &HitY, double &PosX, double &PosY) const
{
    HitX = HitY = false;
    const int W = FDS->Width(), H = FDS->Height();
    TViewport3D *active = FDS->ActiveViewport();
    // A maximized viewport offers no borders to drag, and the strip along the outside of the view
    // is excluded so that its frame cannot be caught.
    if ((active && active->Maximized()) || X <= 3 || Y <= 3 || X > W - 4 || Y > H - 4)
        return false;
    // Viewport pixels count from the bottom, mouse pixels from the top.
    const int my = H - Y;
    for (int i = 0; i < FDS->ViewportCount(); ++i) {
        const TViewport3D *v = FDS->Viewports(i);
        if (my > v->WBottom() - BorderCatch && my < v->WTop() + BorderCatch) {
            if (std::abs(v->WLeft() - X) < BorderCatch) {
                HitX = true;
                // The hit is tested in pixels but the position is returned as a view fraction, the
                // form in which HandleBorderMove compares it with the edges of the other
                // viewports. Where borders cross, both directions can be hit.
                PosX = v->Left();
            } else if (std::abs(v->WRight() - X) < BorderCatch) {
                HitX = true;
                PosX = v->Right();
            }
        }
        if (X > v->WLeft() - BorderCatch && X < v->WRight() + BorderCatch) {
            if (std::abs(v->WBottom() - my) < BorderCatch) {
                HitY = true;
                PosY = v->Bottom();
            } else if (std::abs(v->WTop() - my) < BorderCatch) {
                HitY = true;
                PosY = v->Top();
            }
        }
    }
    return HitX || HitY;
}

// Returns true when the press was used up by a maximize button, a viewport border or a value
// editor, tested in that order. The buttons sit in a corner next to the borders, so they have to
// come first.
bool TBaseAction::PreMouseDown(int X, int Y)
{
    if (FDS->ViewportCount() > 1) {
        const double W = FDS->Width(), H = FDS->Height();
        const double rx = X / W, ry = 1 - Y / H;
        auto buttonHit = [&](const TViewport3D *v) {
            // The sensitive area is the top right corner, 20 by 14 pixels, which covers the 16 by
            // 10 button of DrawView2D together with its margin of 4.
            return FOptions->ViewportMaximization && rx < v->Right() && v->Right() - rx < 20 / W && ry < v->Top() &&
                   v->Top() - ry < 14 / H;
        };
        TViewport3D *active = FDS->ActiveViewport();
        if (!active->Maximized()) {
            for (int i = 0; i < FDS->ViewportCount(); ++i) {
                TViewport3D *v = FDS->Viewports(i);
                if (buttonHit(v)) {
                    v->SetMaximized(true);
                    FDS->SetActiveViewport(v);
                    v->ViewAll(-1, false);
                    return true;
                }
            }
            double px = 0, py = 0;
            // The hit flags go straight into the members that steer the drag, so a press that
            // misses also resets them.
            if (BorderHit(X, Y, FMoveViewX, FMoveViewY, px, py)) {
                FMoveViewBorder = true;
                FMoveViewXPos = px;
                FMoveViewYPos = py;
                return true;
            }
        } else if (buttonHit(active)) {
            active->SetMaximized(false);
            active->ViewAll(-1, false);
            return true;
        }
    }
    for (const auto &e : FValueEditors) {
        const T2DRect b = e->Bounds();
        if (X >= b.Left && X <= b.Right && Y >= b.Bottom && Y <= b.Top) {
            // A plain pointer into FValueEditors, which keeps ownership; it must not outlive its
            // entry there.
            FValueEditor = e.get();
            Repaint();
            return true;
        }
    }
    return false;
}

// Returns true as long as a border is being dragged, even if the step was refused. While hovering
// it just sets the cursor shape and returns false, so the move is handled further.
bool TBaseAction::HandleBorderMove(int X, int Y)
{
    if (FDS->ViewportCount() <= 1)
        return false;
    const int W = FDS->Width(), H = FDS->Height();
    if (FMoveViewBorder) {
        if (X < BorderCatch || Y < BorderCatch || X > W - BorderCatch || Y > H - BorderCatch)
            return true;
        const double x = double(X) / W, y = 1 - double(Y) / H;
        // Edges lying on the dragged border are recognised by value, so all viewports that share
        // it move together and no gap opens.
        auto follows = [](double Edge, double Border) { return std::abs(Edge - Border) < 0.001; };
        struct TEdges
        {
            double L, R, B, T;
            bool Changed;
        };
        std::vector<TEdges> edges;
        edges.reserve(size_t(FDS->ViewportCount()));
        // Every viewport is checked before any edge moves: a drag that would
        // squeeze one of them is refused whole.
        for (int i = 0; i < FDS->ViewportCount(); ++i) {
            const TViewport3D *v = FDS->Viewports(i);
            TEdges e{v->Left(), v->Right(), v->Bottom(), v->Top(), false};
            if (FMoveViewX) {
                if (follows(e.L, FMoveViewXPos)) e.L = x, e.Changed = true;
                if (follows(e.R, FMoveViewXPos)) e.R = x, e.Changed = true;
            }
            if (FMoveViewY) {
                if (follows(e.B, FMoveViewYPos)) e.B = y, e.Changed = true;
                if (follows(e.T, FMoveViewYPos)) e.T = y, e.Changed = true;
            }
            // Two viewports split at 0.5 in a view 1000 wide: dragging to X = 600 sets both edges
            // to 0.6, while X = 50 would leave a width of 0.05 and is refused.
            if (e.Changed && !(e.R - e.L > MinViewportSize && e.T - e.B > MinViewportSize))
                return true;
            edges.push_back(e);
        }
        for (int i = 0; i < FDS->ViewportCount(); ++i) {
            TViewport3D *v = FDS->Viewports(i);
            v->SetLeft(edges[size_t(i)].L);
            v->SetRight(edges[size_t(i)].R);
            v->SetBottom(edges[size_t(i)].B);
            v->SetTop(edges[size_t(i)].T);
        }
        // The remembered position moves only with an accepted step. After a refusal it still
        // equals the old edges, so the next move finds them again.
        if (FMoveViewX)
            FMoveViewXPos = x;
        if (FMoveViewY)
            FMoveViewYPos = y;
        FDS->CamerasChanged();
        Repaint();
        return true;
    }
    if (!IsMouseBtnDown()) {
        // Local variables are used so that hovering does not disturb the members that belong to a
        // drag.
        bool hx = false, hy = false;
        double px = 0, py = 0;
        if (BorderHit(X, Y, hx, hy, px, py))
            FControl->SetCursor(hx && hy ? Qt::SizeAllCursor : hx ? Qt::SizeHorCursor : Qt::SizeVerCursor);
        else
            CursorChanged();
    }
    return false;
}

// --- overlay ----------------------------------------------------------------------------------

void TBaseAction::DrawView2D(TViewport3D *Viewport)
{
    if (FChildAction)
        FChildAction->DrawView2D(Viewport);
    IGLOverlay *gl = FCanvas->Target();
    if (!gl || FDS->ViewportCount() <= 1 || !FOptions->ViewportMaximization)
        return;
    const double H = FDS->Height();
    const double right = Viewport->WRight() - 4, top = H - Viewport->WTop() + 4;
    auto button = [&](double ox, double oy) {
        GLColor4(*gl, 0xA4A0A0, 1);
        OverlayFillRect(*gl, right - 16 + ox, top + oy, right + ox, top + 10 + oy);
        FCanvas->Pen()->SetColor(0x202020);
        FCanvas->Pen()->SetWidth(1);
        FCanvas->Rect(right - 16 + ox, top + oy, right + ox, top + 10 + oy);
    };
    // One rectangle means the viewport can be maximized; a second, slightly offset one over it
    // means it can be restored.
    button(0, 0);
    if (Viewport->Maximized())
        button(1, 2);
}

void TBaseAction::DrawGridOverlay()
{
    // The flags are worked out even without a drawing target, because ApplyGrid takes its step
    // from FDrawGrid.
    FDrawGrid = FDrawGridLines = false;
    IGLOverlay *gl = FCanvas->Target();
    const double mm = FDS->MillimetersInPixel();
    if (!(mm > 0) || !(FOptions->GridSize > 0))
        return;
    // Grid step in pixels. Size 5 at 0.25 mm per pixel gives 20, enough for points; size 1 gives
    // 4, so points are left out and just the tenfold lines, 40 pixels apart, remain.
    double s = FOptions->GridSize / mm;
    const T2DPoint o = FDS->ModelToScreen(VectorTransform(ZeroVector, FDS->CoordinateSystem()));
    const double W = FDS->Width(), H = FDS->Height();
    const uint32_t color = FDS->LinesColor();
    // Gives the last grid position at or before 0: origin 37 and step 20 yield 37 - 40 = -3.
    auto first = [](double Origin, double Step) { return Origin + std::floor(-Origin / Step) * Step; };
    if (s > 10) {
        FDrawGrid = true;
        if (gl) {
            GLColor4(*gl, color, 1);
            gl->PointSize(float(FOptions->GridPointSize));
            gl->Begin(bmPoints);
            const double x0 = first(o.x, s), y0 = first(o.y, s);
            // The extra one makes up for the start before 0: a width of 100 with step 20 gives 6
            // columns, from -3 to 97.
            const int nx = int(std::ceil(W / s)) + 1, ny = int(std::ceil(H / s)) + 1;
            for (int i = 0; i < nx; ++i)
                for (int j = 0; j < ny; ++j)
                    gl->Vertex2d(x0 + i * s, y0 + j * s);
            gl->End();
        }
    }
    s *= 10;
    if (s > 10) {
        FDrawGridLines = true;
        if (gl) {
            GLColor4(*gl, color, 0.1);
            gl->LineWidth(1);
            gl->Begin(bmLines);
            const double x0 = first(o.x, s), y0 = first(o.y, s);
            const int nx = int(std::ceil(W / s)) + 1, ny = int(std::ceil(H / s)) + 1;
            for (int i = 0; i < nx; ++i) {
                gl->Vertex2d(x0 + i * s, 0);
                gl->Vertex2d(x0 + i * s, H);
            }
            for (int j = 0; j < ny; ++j) {
                gl->Vertex2d(0, y0 + j * s);
                gl->Vertex2d(W, y0 + j * s);
            }
            gl->End();
        }
    }
}

void TBaseAction::DrawViewSelection()
{
    IGLOverlay *gl = FCanvas->Target();
    if (!gl)
        return;
    // All sizes derive from S and the gap g. For a screen 1800 wide, S is 40 and g is 4: a bar
    // reaches 68 pixels out, its square spans 24 to 64 and the arrow tip is at 54.
    const double S = FControl->ScreenWidth() / 45, g = 0.1 * S;
    const double cx = FViewSelectionPos.X, cy = FViewSelectionPos.Y;
    for (int k = 0; k < 4; ++k) {
        // Along u away from the centre, v across; mark 0 points down the
        // screen and each next one is turned by 90 degrees.
        static constexpr int Dirs[4][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}};
        const double ux = Dirs[k][0], uy = Dirs[k][1], vx = -uy, vy = ux;
        // Maps mark coordinates to the screen, so one set of shapes serves all four directions.
        // For mark 0, P(10, 0) lies 10 pixels below the centre.
        auto P = [&](double u, double v) { return T2DPoint{cx + u * ux + v * vx, cy + u * uy + v * vy}; };
        const double barEnd = 1.5 * S + 2 * g, barHalf = 0.5 * S + g;
        const double sq0 = 0.5 * S + g, sq1 = 1.5 * S + g, half = 0.5 * S;
        gl->Color4f(0.894f, 0.894f, 0.894f, 1);
        OverlayPolygon(*gl, {P(0, -barHalf), P(barEnd, -barHalf), P(barEnd, barHalf), P(0, barHalf)}, bmPolygon);
        gl->Color4f(1, 1, 1, 1);
        OverlayPolygon(*gl, {P(sq0, -half), P(sq1, -half), P(sq1, half), P(sq0, half)}, bmPolygon);
        const double tip = 1.25 * S + g, base = tip - 0.33 * S, ah = 0.33 * S;
        GLColor4(*gl, FSelectViewIndex == k ? 0x00FF00 : 0xC0DCC0, 1);
        OverlayPolygon(*gl, {P(tip, 0), P(base, -ah), P(base, ah)}, bmPolygon);
        gl->Color4f(0.275f, 0.384f, 0.737f, 1);
        OverlayPolygon(*gl, {P(tip, 0), P(base, -ah), P(base, ah)}, bmLineLoop);
        gl->Color4f(0.322f, 0.255f, 0.612f, 1);
        OverlayPolygon(*gl, {P(sq0 + 2, -half), P(sq1, -half), P(sq1, half), P(sq0 + 2, half)}, bmLineLoop);
        // An open strip leaves out the side at the centre, so the four bars read as one cross.
        OverlayPolygon(*gl, {P(0, -barHalf), P(barEnd, -barHalf), P(barEnd, barHalf), P(0, barHalf)}, bmLineStrip);
    }
    // In a fixed projection MiddleGesture sets -1 for the centre, so no diamond is offered there.
    if (!FDS->Camera()->FixedProjection()) {
        const double d = 0.4 * S;
        GLColor4(*gl, FSelectViewIndex == 5 ? 0x00FF00 : 0xC0DCC0, 1);
        OverlayPolygon(*gl, {{cx, cy - d}, {cx + d, cy}, {cx, cy + d}, {cx - d, cy}}, bmPolygon);
        gl->Color4f(0.275f, 0.384f, 0.737f, 1);
        OverlayPolygon(*gl, {{cx, cy - d}, {cx + d, cy}, {cx, cy + d}, {cx - d, cy}}, bmLineLoop);
    }
}

void TBaseAction::Paint2D()
{
    // The grid belongs to the action without an owner, and ApplyGrid reads the flag from the root
    // action. Switching the flags off when the grid is inactive keeps a stale step from being
    // used.
    if (!FOwnerAction) {
        if (GridActive())
            DrawGridOverlay();
        else
            FDrawGrid = FDrawGridLines = false;
    }
    // With a child action running, the editors of this one stay hidden.
    if (!FChildAction)
        for (const auto &e : FValueEditors)
            if (e->Visible())
                e->Draw();
    if (FShowViewSelection) {
        DrawViewSelection();
        // The marks of captured and near points are left out while a view is being chosen.
        return;
    }
    if (PointAvailable() && PointAvailableDraw()) {
        const T2DPoint s = FDS->ModelToScreen(Pos3());
        DrawPointMark(FOptions->FPoint3Type, clCaptureColor, s.x, s.y, 1);
    } else if (FOptions->FShowNearPoint) {
        // The near point: a dashed square (3 pixels on, 3 off).
        const T2DPoint s = FDS->ModelToScreen(FOptions->FPos3Near);
        const double a = FOptions->CaptureDistance();
        FCanvas->Pen()->SetColor(FOptions->CaptureRectColor());
        FCanvas->Pen()->SetWidth(1);
        const T2DPoint c[5] = {{s.x - a, s.y - a}, {s.x + a, s.y - a}, {s.x + a, s.y + a}, {s.x - a, s.y + a},
                               {s.x - a, s.y - a}};
        for (int i = 0; i < 4; ++i) {
            const double len = std::hypot(c[i + 1].x - c[i].x, c[i + 1].y - c[i].y);
            // Each pass draws one dash, and the last is cut at the corner: a side of 8 pixels gets
            // 0 to 3 and 6 to 8. A zero length skips the loop, so nothing is divided by it.
            for (double t = 0; t < len; t += 6) {
                const double t1 = std::min(len, t + 3);
                FCanvas->MoveTo(c[i].x + (c[i + 1].x - c[i].x) * t / len, c[i].y + (c[i + 1].y - c[i].y) * t / len);
                FCanvas->LineTo(c[i].x + (c[i + 1].x - c[i].x) * t1 / len, c[i].y + (c[i + 1].y - c[i].y) * t1 / len);
            }
        }
    }
}

void TBaseAction::DrawSelectionWindow(TPoint P1, TPoint P2, bool Window)
{
    FCanvas->Pen()->SetColor(FDS->SelectionColor());
    FCanvas->Pen()->SetWidth(1);
    FCanvas->Rect(P1.X, P1.Y, P2.X, P2.Y);
    // The frame is drawn through the canvas; the translucent fill needs the target itself and is
    // skipped without one.
    if (IGLOverlay *gl = FCanvas->Target()) {
        GLColor4(*gl, Window ? FOptions->CapturePlaneColor : FOptions->CapturePlaneColor2, 0.25);
        OverlayFillRect(*gl, P1.X, P1.Y, P2.X, P2.Y);
    }
}

void TBaseAction::DrawDragWindow()
{
    // Dragging to the right passes true and dragging to the left false, which selects the fill
    // colour; equal x counts as left.
    DrawSelectionWindow(FPrevMouseDownPos, FPrevMousePos, FPrevMouseDownPos.X < FPrevMousePos.X);
}
