/*
 * Draws a rectangle in up to three clicks: a first point, a second that settles the size or the
 * base, and a third for the angle or the height. A mouse move recomputes the four corners from the
 * cursor and the fixed panel fields, and the last click adds the corners as they stand. Typed
 * values pass through the same states and can stand in for the second and third clicks. The two
 * point flags hold the progress, and FMode decides what points and fields mean, so a mode change
 * clears the flags and returns to step 1.
 */
#include "editing/ContourRectTool.h"
#include "editing/ContourToolConsts.h"

#include "core/Localization.h"
#include "editing/VirtualKeys.h"
#include "kernel3d/Designer3D.h"
#include "platform/NativeXml.h"

#include <cmath>

namespace {

// F may be null, since a host can run the tool without a panel; the call then does nothing.
void ShowField(IDynFloat *F, bool Visible, bool Focus)
{
    if (!F)
        return;
    F->SetVisible(Visible);
    F->SetAutoFocus(Focus);
}
} // namespace

void TAddRectSubAction::Created()
{
    TAddSubAction::Created();
    const TContourEditorImages &img = *Editor()->BtnImages();
    // The button tags 2, 3 and 4 are the FMode values themselves: ModeClick copies the tag of the
    // sender into FMode.
    const TDynChangeEvent mode(this, &TAddRectSubAction::ModeClick);
    FBtnDiagonal = TToolPanel::Button(this, TranslateText("Прямоугольник по двум точкам"), 2, img.Rect2Points, mode);
    FBtn3Points = TToolPanel::Button(this, TranslateText("Прямоугольник по трем точкам"), 3, img.Rect3Points, mode);
    FBtnCentrAndPoint =
        TToolPanel::Button(this, TranslateText("Прямоугольник по центру и вершине"), 4, img.RectCentrAndPoint, mode);
    const TDynChangeEvent changed(this, &TAddRectSubAction::ValuesChanged);
    FWidth = TToolPanel::Float(this, QStringLiteral("W"), changed);
    FHeight = TToolPanel::Float(this, QStringLiteral("H"), changed);
    FAngle = TToolPanel::Float(this, TranslateText("Угол"), changed);
    TToolPanel::CheckOnly({FBtnDiagonal, FBtn3Points, FBtnCentrAndPoint}, FBtnDiagonal);
    FMode = 2;
    // Runs last because step 1 resets the three fields created above and picks captions by FMode.
    UpdateStep(1);
}

IDynButton *TAddRectSubAction::ModeButton(int Mode) const
{
    return Mode == 2 ? FBtnDiagonal : Mode == 3 ? FBtn3Points : Mode == 4 ? FBtnCentrAndPoint : nullptr;
}

T2DPoint TAddRectSubAction::Corner(int Index) const
{
    const T2DPoint c[] = {FAPoint, FBPoint, FCPoint, FDPoint};
    // The mask wraps the index round the rectangle: 4 gives A again and -1 gives D.
    return c[Index & 3];
}

void TAddRectSubAction::SaveData(TXmlNode *Node)
{
    TAddSubAction::SaveData(Node);
    Node->WriteInteger("BtnRect2D", FMode, 2);
}

void TAddRectSubAction::LoadData(TXmlNode *Node)
{
    TAddSubAction::LoadData(Node);
    const int m = Node->ReadInteger("BtnRect2D", 2);
    // A stored mode outside 2..4 falls back to the diagonal, so ModeButton finds its button and
    // the switches on FMode meet known values.
    FMode = m >= 2 && m <= 4 ? m : 2;
    TToolPanel::CheckOnly({FBtnDiagonal, FBtn3Points, FBtnCentrAndPoint}, ModeButton(FMode));
    FIsFirstPoint = FIsSecondPoint = false;
    UpdateStep(1);
}

void TAddRectSubAction::ModeClick(IDynControl *Sender)
{
    // Points given under the old mode mean something else in the new one, so the rectangle in
    // progress is dropped.
    FIsFirstPoint = FIsSecondPoint = false;
    FMode = Sender->Tag();
    TToolPanel::CheckOnly({FBtnDiagonal, FBtn3Points, FBtnCentrAndPoint}, ModeButton(FMode));
    UpdateStep(1);
}

double TAddRectSubAction::AngRad() const
{
    // The panel holds degrees, the geometry takes radians. AngField picks the field by mode, so
    // FMode must be up to date before this call.
    return TToolPanel::Value(AngField()) * DegToRad;
}

void TAddRectSubAction::FocusOnly(IDynFloat *F)
{
    for (IDynFloat *f : {FWidth, FHeight, FAngle})
        if (f)
            f->SetAutoFocus(f == F);
}

// Only sets up the panel and the hint; the point flags belong to the callers, which change them
// themselves.
void TAddRectSubAction::UpdateStep(int Step)
{
    IDynFloat *w = WField(), *h = HField(), *a = AngField();
    switch (Step) {
    // The points and flags stay, so after this message the user can still move the cursor and
    // click again.
    case 0:
        SetErrorHint(TranslateText("Требуемое построение выполнить невозможно"));
        break;
    case 1:
        // Mode 3 swaps the roles of two fields, and the captions follow: FHeight is shown as the
        // angle and FAngle as H.
        if (FHeight)
            FHeight->SetCaption(FMode == 3 ? TranslateText("Угол") : QStringLiteral("H"));
        if (FAngle)
            FAngle->SetCaption(FMode == 3 ? QStringLiteral("H") : TranslateText("Угол"));
        // Values fixed for the previous rectangle must not steer the next one. The zero also
        // matters in modes 2 and 4: the angle field stays hidden during step 2, yet Preview reads
        // it, so the rectangle starts parallel to the axes.
        for (IDynFloat *f : {FWidth, FHeight, FAngle}) {
            TToolPanel::Show(f, false);
            TToolPanel::Unfix(f);
            TToolPanel::SetValue(f, 0);
        }
        SetHint(FMode == 2   ? TranslateText("Укажите начало диагонали")
                : FMode == 3 ? TranslateText("Укажите первую точку основания")
                             : TranslateText("Укажите центр прямоугольника"));
        break;
    case 2:
        // Mode 3 asks here for the length and angle of the base, the other modes for width and
        // height.
        ShowField(w, true, true);
        ShowField(h, FMode != 3, FMode == 2);
        ShowField(a, FMode == 3, FMode == 3);
        SetHint(FMode == 2   ? TranslateText("Укажите конец диагонали")
                : FMode == 3 ? TranslateText("Укажите вторую точку основания")
                             : TranslateText("Укажите вершину прямоугольника"));
        break;
    case 3:
        if (FMode == 3) {
            ShowField(h, true, true);
            ShowField(w, true, false);
            ShowField(a, true, false);
            SetHint(TranslateText("Задайте высоту"));
        } else {
            ShowField(a, true, true);
            ShowField(w, true, false);
            ShowField(h, true, false);
            SetHint(TranslateText("Укажите угол между стороной прямоугольника и осью 0X"));
        }
        break;
    default:
        break;
    }
}

// A is the corner the rectangle hangs on: D lies Width along Angle, B lies Height across it, and C
// closes the shape. A = (0,0), Width 4, Height 3, Angle 0 give D = (4,0), B = (0,3), C = (4,3).
// Negative sizes lay the side off backwards; the fields receive absolute values, so the sign
// survives only in the corners.
bool TAddRectSubAction::SetRectByCorner(const T2DPoint &A, double Width, double Height, double Angle)
{
    FAPoint = A;
    if (FMode == 3) {
        TToolPanel::SetValue(FHeight, Angle / DegToRad);
        TToolPanel::SetValue(FWidth, std::abs(Width));
        TToolPanel::SetValue(FAngle, std::abs(Height));
    } else {
        TToolPanel::SetValue(FAngle, Angle / DegToRad);
        TToolPanel::SetValue(FWidth, std::abs(Width));
        TToolPanel::SetValue(FHeight, std::abs(Height));
    }
    // A width laid off backwards turns the rectangle with the cursor.
    if (Width < 0 && Angle != 0)
        Angle -= M_PI;
    // Example of the turn above: a diagonal drawn to (-4,3) puts the cursor on D = (-4,0), which
    // reads as 180 degrees. Less 180 that is 0, so width -4 gives D = (-4,0) again and the
    // rectangle does not jump when the angle step begins.
    FBPoint = PolarPoint2D(A, Height, Angle + M_PI / 2);
    FDPoint = PolarPoint2D(A, Width, Angle);
    FCPoint = PolarPoint2D(FDPoint, Height, Angle + M_PI / 2);
    RepaintView();
    return true;
}

bool TAddRectSubAction::SetRectByCenter(const T2DPoint &Center, double Width, double Height, double Angle)
{
    // Writes the fields by member, not by role, which fits because the callers use this function
    // in mode 4 only, where the two agree.
    TToolPanel::SetValue(FAngle, Angle / DegToRad);
    TToolPanel::SetValue(FWidth, std::abs(Width));
    TToolPanel::SetValue(FHeight, std::abs(Height));
    // A lies half a diagonal from the centre, opposite to the direction t of the diagonal. Width 8
    // and Height 6 at angle 0 give g = 5 and A = Center + (-4,-3). atan2 keeps the signs, so width
    // -8 puts A at (4,-3).
    const double t = std::atan2(Height / 2, Width / 2);
    const double g = std::sqrt(Width * Width + Height * Height) * 0.5;
    FAPoint = PolarPoint2D(Center, g, Angle + t + M_PI);
    FBPoint = PolarPoint2D(FAPoint, Height, Angle + M_PI / 2);
    FDPoint = PolarPoint2D(FAPoint, Width, Angle);
    FCPoint = PolarPoint2D(FDPoint, Height, Angle + M_PI / 2);
    FCenter = Center;
    FFirstPoint = Center;
    RepaintView();
    return true;
}

void TAddRectSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAddSubAction::MouseMove(Shift, X, Y);
    Preview(CurPoint2D());
}

// Recomputes the corners for a cursor at P. A fixed field wins over the cursor, and what is not
// fixed is taken from P and written back to the panel by the setters.
void TAddRectSubAction::Preview(const T2DPoint &P)
{
    if (!FIsFirstPoint)
        return;
    // Copies, because the setters called below write FFirstPoint and the corners.
    const T2DPoint F = FFirstPoint, S = FSecondPoint;
    const bool wf = TToolPanel::Fixed(WField()), hf = TToolPanel::Fixed(HField()), af = TToolPanel::Fixed(AngField());
    const double w = TToolPanel::Value(WField()), h = TToolPanel::Value(HField());
    if (FMode == 3) {
        if (FIsSecondPoint) {
            // The distance has no sign, so the orientation test chooses the side of the base.
            // ValuesChanged makes the same test, which keeps a typed height on the side of the
            // cursor.
            double d = DistanceToSegment2D(P, F, S);
            if (Orientation2D(F, S, P) > 0)
                d = -d;
            SetRectByCorner(F, w, d, Angle2D(F, S));
        } else if (wf && !af)
            SetRectByCorner(F, w, 0, Angle2D(F, P));
        else if (af && !wf)
            SetRectByCorner(F, Distance2D(F, P), 0, AngRad());
        else
            SetRectByCorner(F, Distance2D(F, P), 0, Angle2D(F, P));
        return;
    }
    // In mode 4 the cursor marks a vertex, half a side away from the centre: centre (0,0) and P =
    // (3,2) make a 6 by 4 rectangle.
    const double k = FMode == 4 ? 2 : 1;
    const auto set = [&](double W, double H, double A) {
        FMode == 4 ? SetRectByCenter(F, W, H, A) : SetRectByCorner(F, W, H, A);
    };
    // The size is settled by now and P only gives the direction: mode 2 turns the rectangle about
    // the first corner, mode 4 about the centre.
    if (FIsSecondPoint) {
        if (FMode == 2)
            SetRectByCorner(F, S.x - F.x, S.y - F.y, Angle2D(F, P));
        else
            SetRectByCenter(F, w, h, Angle2D(F, P));
    } else if (wf == hf)
        set(k * (P.x - F.x), k * (P.y - F.y), AngRad());
    else if (hf)
        set(k * (P.x - F.x), P.y < F.y ? -h : h, AngRad());
    else
        set(P.x < F.x ? -w : w, k * (P.y - F.y), AngRad());
}

void TAddRectSubAction::PutCursorOn(T2DPoint P)
{
    const TPoint w = DS()->ModelCoordToScreen(ContourToGlobal(P));
    // SetPos3 has to follow DoMove, otherwise the position derived from the whole pixel would be
    // the one that remains.
    DoMove(w.X, w.Y);
    SetPos3(ContourToGlobal(P));
    // The pixel only approximates the point: the preview takes the point.
    Preview(P);
}

void TAddRectSubAction::Click()
{
    TAddSubAction::Click();
    const T2DPoint P = CurPoint2D();
    if (!FIsFirstPoint) {
        // Both points start out equal; the preview below then replaces the corners left over from
        // the previous rectangle.
        FFirstPoint = FSecondPoint = P;
        FIsFirstPoint = true;
        UpdateStep(2);
        if (FMode == 3)
            BeginOrtho(P);
        Preview(P);
        return;
    }
    // The corners come from the last preview or from ValuesChanged, not from P. That is why a
    // typed value can end in Click and still be kept exactly.
    if (FIsSecondPoint) {
        AddRectangle();
        return;
    }
    const T2DPoint F = FFirstPoint;
    switch (FMode) {
    case 2:
        // The corner of the preview is taken instead of the cursor, so that a typed side counts:
        // width 10 fixed and the cursor at (3,4) from F give (10,4).
        FSecondPoint = FCPoint;
        SetRectByCorner(F, FSecondPoint.x - F.x, FSecondPoint.y - F.y, 0);
        FIsSecondPoint = true;
        BeginOrtho(F);
        PutCursorOn(FDPoint);
        UpdateStep(3);
        break;
    case 3:
        FSecondPoint = P;
        SetRectByCorner(F, TToolPanel::Value(WField()), TToolPanel::Value(HField()), AngRad());
        FIsSecondPoint = true;
        UpdateStep(3);
        break;
    default: {
        FSecondPoint = P;
        // Read before the calls below, which write the width field again.
        const double w = TToolPanel::Value(WField());
        SetRectByCenter(F, w, TToolPanel::Value(HField()), AngRad());
        FIsSecondPoint = true;
        BeginOrtho(F);
        UpdateStep(3);
        // A cursor straight to the right of the centre reads as angle 0, so the turning starts
        // from the position just shown.
        PutCursorOn(FCenter + T2DPoint{w / 2, 0});
        break;
    }
    }
}

// Works in three stages: move the focus and rebuild, let a complete pair of typed values replace
// the second click, then let a typed value of step 3 finish the rectangle.
void TAddRectSubAction::ValuesChanged(IDynControl *)
{
    if (!FIsFirstPoint)
        return;
    const T2DPoint P = CurPoint2D();
    const T2DPoint F = FFirstPoint;
    IDynFloat *wF = WField(), *hF = HField(), *aF = AngField();
    const bool wf = TToolPanel::Fixed(wF), hf = TToolPanel::Fixed(hF), af = TToolPanel::Fixed(aF);
    // Typed sizes carry no direction; the side of F on which the cursor lies supplies it.
    const double sw = P.x < F.x ? -TToolPanel::Value(wF) : TToolPanel::Value(wF);
    const double sh = P.y < F.y ? -TToolPanel::Value(hF) : TToolPanel::Value(hF);
    const double ang = AngRad();
    if (FMode == 3) {
        if (wf) {
            FocusOnly(aF);
            SetRectByCorner(F, sw, sh, ang);
        } else if (hf)
            FocusOnly(hF);
        else if (af) {
            FocusOnly(wF);
            SetRectByCorner(F, sw, sh, ang);
        }
    } else {
        const auto set = [&](double W, double H) {
            FMode == 4 ? SetRectByCenter(F, W, H, ang) : SetRectByCorner(F, W, H, ang);
        };
        if (wf) {
            FocusOnly(hF);
            set(sw, sh);
        } else if (hf) {
            FocusOnly(aF);
            set(sw, sh);
        } else if (af)
            FocusOnly(wF);
    }
    // The pair is base length and angle in mode 3, width and height otherwise. The third value
    // must still be free, since it belongs to the next step.
    if (!FIsSecondPoint && wf && (FMode == 3 ? af && !hf : hf && !af)) {
        // Set before PutCursorOn, whose preview must already take the branch for a given second
        // point.
        FIsSecondPoint = true;
        switch (FMode) {
        case 2:
            SetRectByCorner(F, sw, sh, ang);
            FFirstPoint = FAPoint;
            FSecondPoint = FCPoint;
            SetRectByCorner(FFirstPoint, FSecondPoint.x - FFirstPoint.x, FSecondPoint.y - FFirstPoint.y, ang);
            UpdateStep(3);
            BeginOrtho(FFirstPoint);
            PutCursorOn(FDPoint);
            break;
        case 3:
            SetRectByCorner(F, sw, sh, ang);
            FFirstPoint = FAPoint;
            // The height is still 0 at this step, so C coincides with D and marks the end of the
            // base.
            FSecondPoint = FCPoint;
            UpdateStep(3);
            PutCursorOn(FDPoint);
            break;
        default: {
            const double w = TToolPanel::Value(wF);
            SetRectByCenter(F, w, TToolPanel::Value(hF), ang);
            UpdateStep(3);
            BeginOrtho(F);
            PutCursorOn(FCenter + T2DPoint{w / 2, 0});
            break;
        }
        }
        return;
    }
    if (!FIsSecondPoint)
        return;
    const T2DPoint S = FSecondPoint;
    const T2DPoint F2 = FFirstPoint;
    switch (FMode) {
    case 2:
        if (!af)
            return;
        SetRectByCorner(F2, S.x - F2.x, S.y - F2.y, AngRad());
        break;
    case 3: {
        if (!af && !hf)
            return;
        double h = TToolPanel::Value(hF);
        if (Orientation2D(F2, S, CurPoint2D()) > 0)
            h = -h;
        SetRectByCorner(F2, TToolPanel::Value(wF), h, Angle2D(F2, S));
        break;
    }
    default:
        if (!af)
            return;
        SetRectByCenter(F2, TToolPanel::Value(wF), TToolPanel::Value(hF), AngRad());
        break;
    }
    // With the second point given, Click goes straight to AddRectangle and adds the corners just
    // built.
    Click();
}

void TAddRectSubAction::AddRectangle()
{
    // The sides, not the fields: a host may run the tool without a panel.
    if (Distance2D(FAPoint, FDPoint) < 0.001 || Distance2D(FAPoint, FBPoint) < 0.001) {
        // The flags are left alone, so the rectangle stays in progress and another point can be
        // tried.
        UpdateStep(0);
        return;
    }
    const T2DPoint c[] = {FAPoint, FBPoint, FCPoint, FDPoint};
    // The remainder joins D back to A. The single ContourChanged after the loop covers all four
    // lines.
    for (int i = 0; i < 4; ++i)
        AddElem(new T2DLine(c[i], c[(i + 1) % 4]), false, true);
    ContourChanged();
    FIsFirstPoint = FIsSecondPoint = false;
    UpdateStep(1);
    EndOrtho();
}

void TAddRectSubAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    // Escape first abandons the rectangle in progress. Clearing Key marks it as used; with no
    // point given the base class handles it.
    if (Key == VK_ESCAPE && FIsFirstPoint) {
        Key = 0;
        FIsFirstPoint = FIsSecondPoint = false;
        UpdateStep(1);
        RepaintView();
        return;
    }
    TAddSubAction::KeyDown(Key, Shift);
}

void TAddRectSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAddSubAction::AfterDrawModel(Renderer);
    if (!FIsFirstPoint)
        return;
    DrawCrossMark(FFirstPoint);
    const T2DPoint c[] = {FAPoint, FBPoint, FCPoint, FDPoint};
    for (int i = 0; i < 4; ++i) {
        const T2DLine side(c[i], c[(i + 1) % 4]);
        DrawDynamicElem(&side);
    }
    if (FMode == 4)
        DrawCrossMark(FCenter);
}
