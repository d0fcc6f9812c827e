/*
 * Reshapes elements already in the contour, by dragging or by typed values. One tool moves a point
 * together with the lines, arcs and circle centres that meet there. The other edits a single
 * element: EditElem copies it, a click takes hold of a handle through PickHandle, moves reshape
 * the copy, and the next click or a typed value writes it back through ApplyEdit. The original
 * keeps its shape until then, so it serves as the reference for the changes and as the way back. A
 * successful write sets FNeedFinish, which MouseUp or ValueChanged turns into the end of the tool.
 */
#include "editing/ContourEditTools.h"
#include "editing/ContourToolConsts.h"

#include "core/Localization.h"
#include "editing/DynParameters.h"
#include "editing/VirtualKeys.h"
#include "platform/NativeXml.h"

#include <cmath>

namespace {
} // namespace

// Places the centre on the chord's bisector so that the arc opens by A radians with its ends
// unchanged. Ends (0, 0) and (2, 0), ArcDir true and A of 90 degrees give d = 1 and the centre (1,
// 1). Above 180 degrees the tangent is negative, so 270 degrees moves the centre across to (1,
// -1). A must not be zero, as its tangent is a divisor.
void SetArcCenterForAngle(T2DArc &Arc, double A)
{
    const T2DPoint m = Middle2D(Arc.Pos1, Arc.Pos2);
    const double phi = Angle2D(Arc.Pos1, Arc.Pos2);
    const double d = Distance2D(Arc.Pos1, Arc.Pos2) / 2 / std::tan(A / 2);
    Arc.Center = PolarPoint2D(m, d, Arc.ArcDir ? phi + M_PI / 2 : phi - M_PI / 2);
}

// --- point editing ---------------------------------------------------------------------------

bool TPointEditSubAction::EditPoint(const T2DPoint &P)
{
    ClearEditList();
    FSrcPos = P;
    // Ends within 0.001 count as the same point, so elements that meet there are edited together.
    auto near = [&](const T2DPoint &Q) { return Distance2D(Q, P) <= 0.001; };
    for (T2DElement *e : *EditContour()) {
        if (!e)
            continue;
        if (e->IsLine()) {
            const T2DLine &l = e->AsLine();
            if (near(l.Pos1)) {
                AddEditedObject(e)->PointType = epLine1;
                AddOrthoPoint(l.Pos2);
            }
            if (near(l.Pos2)) {
                AddEditedObject(e)->PointType = epLine2;
                AddOrthoPoint(l.Pos1);
            }
        } else if (e->IsArc()) {
            if (near(e->AsArc().Pos1))
                AddEditedObject(e)->PointType = epArc1;
            if (near(e->AsArc().Pos2))
                AddEditedObject(e)->PointType = epArc2;
        } else if (e->IsCircle() && near(e->AsCircle().Center))
            AddEditedObject(e)->PointType = epCircleCenter;
    }
    return GetEditCount() > 0;
}

void TPointEditSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TObjListEditSubAction::MouseMove(Shift, X, Y);
    const T2DPoint c = CurPoint2D();
    for (const auto &o : FEditList) {
        switch (o->PointType) {
        case epCircleCenter:
        case epMove:
            // Reverting first lets the whole offset from FSrcPos be applied. From (10, 10), cursor
            // positions (12, 10) and then (15, 10) leave a shift of 5, not 2 + 5 = 7.
            o->Revert();
            o->NewObj->Move(c - FSrcPos);
            break;
        case epLine1:
        case epLine2: {
            T2DLine &l = o->NewObj->AsLine();
            const T2DLine &src = o->OrigObj->AsLine();
            const bool first = o->PointType == epLine1;
            // A move onto the line's other end is left out for that line.
            if (!IsEqualPoints2D(c, first ? src.Pos2 : src.Pos1))
                (first ? l.Pos1 : l.Pos2) = c;
            break;
        }
        case epArc1:
        case epArc2: {
            T2DArc &a = o->NewObj->AsArc();
            const T2DArc &src = o->OrigObj->AsArc();
            const bool first = o->PointType == epArc1;
            // The end follows the cursor and the centre is recomputed from the opening angle kept
            // in the edit record. A cursor on the other end would leave no chord, so the arc keeps
            // its last shape.
            if (!IsEqualPoints2D(c, first ? src.Pos2 : src.Pos1)) {
                (first ? a.Pos1 : a.Pos2) = c;
                a.CalcCenter(o->ArcAngle);
            }
            break;
        }
        default:
            break;
        }
    }
    RepaintView();
}

void TPointEditSubAction::Click()
{
    ApplyEdits(false, true);
    Finish();
}

// --- element editing -------------------------------------------------------------------------

void TElemEditorSubAction::Created()
{
    TContourSubAction::Created();
    const TContourEditorImages &img = *Editor()->BtnImages();
    const TDynChangeEvent mode(this, &TElemEditorSubAction::ModeButtonChanged);
    FLineBtns = {
        TToolPanel::Button(this, TranslateText("Изменение длины"), 0, img.LDlina, mode),
        TToolPanel::Button(this, TranslateText("Симметричное изменение длины"), 1, img.LDlina2, mode),
        TToolPanel::Button(this, TranslateText("Изменение угла наклона"), 2, img.LUgol, mode),
        TToolPanel::Button(this, TranslateText("Изменение длины и угла"), 3, img.LUgolD, mode),
    };
    TToolPanel::CheckOnly(FLineBtns, FLineBtns[0]);
    FBtnChangleRadius = TToolPanel::Button(this, TranslateText("Изменение радиуса"), 4, img.Dug1, mode, true);
    FBtnChangleAngleArc = TToolPanel::Button(this, TranslateText("Изменение угла"), 5, img.Dug2, mode, true);
    FBtnSymChangleAngleArc =
        TToolPanel::Button(this, TranslateText("Симметричное изменение угла"), 6, img.Dug3, mode, true);
    // Everything starts hidden; EditElem shows what suits the element, and UpdateControls what
    // suits the grabbed handle.
    for (IDynButton *b : FLineBtns)
        TToolPanel::Show(b, false);
    for (IDynButton *b : {FBtnChangleRadius, FBtnChangleAngleArc, FBtnSymChangleAngleArc})
        TToolPanel::Show(b, false);
    if (Params())
        FSep1 = Params()->AddSeparator();
    const TDynChangeEvent changed(this, &TElemEditorSubAction::ValueChanged);
    FLength = TToolPanel::Float(this, TranslateText("Длина"), changed, 1);
    FAngle = TToolPanel::Float(this, TranslateText("Угол"), changed, 2);
    FDiameter = TToolPanel::Float(this, TranslateText("Диаметр"), changed, 3);
    FRadius = TToolPanel::Float(this, TranslateText("Радиус"), changed, 4);
    for (IDynFloat *f : {FLength, FAngle, FDiameter, FRadius})
        TToolPanel::Show(f, false);
}

void TElemEditorSubAction::DoneAction()
{
    FElem.reset();
    RepaintView();
    TContourSubAction::DoneAction();
}

// The position of the checked button is the mode: 0 length, 1 length about the middle, 2 angle, 3
// both. Without a checked button the stored FNumButton1 decides.
int TElemEditorSubAction::LineMode() const
{
    for (size_t i = 0; i < FLineBtns.size(); ++i)
        if (TToolPanel::Checked(FLineBtns[i]))
            return int(i);
    return FNumButton1;
}

// Starts the editing of Elem, which stays in the contour while FElem, a copy, takes the changes.
// An auxiliary line gets no buttons here, and PickHandle refuses it as well.
void TElemEditorSubAction::EditElem(T2DElement *Elem)
{
    const TDynUpdateGuard update(Params());
    FOrigElem = Elem;
    FElem = Elem->MakeCopy();
    Editor()->SetElemSelected(Elem, false);
    if (Elem->IsLine() && !dynamic_cast<TAuxLine *>(Elem))
        for (IDynButton *b : FLineBtns)
            TToolPanel::Show(b, true);
    else if (Elem->IsArc())
        for (IDynButton *b : {FBtnChangleRadius, FBtnChangleAngleArc, FBtnSymChangleAngleArc})
            TToolPanel::Show(b, true);
    else if (Elem->IsCircle())
        TToolPanel::Show(FDiameter, true);
    UpdateRadiusFields();
    FEditPoint = epNone;
    RepaintView();
    Editor()->AddToSelection(Elem, false);
    // The grid is ignored while a handle is being sought, so that one lying off the grid can be
    // hit; MouseUp turns the grid on again for the drag.
    SetIgnoreGrid(true);
}

void TElemEditorSubAction::UpdateRadiusFields()
{
    if (!FElem)
        return;
    if (FElem->IsArc())
        TToolPanel::SetValue(FRadius, FElem->AsArc().ArcRadius());
    else if (FElem->IsCircle())
        TToolPanel::SetValue(FDiameter, 2 * FElem->AsCircle().CirRadius);
}

// Finds the handle under P, and on success also prepares the edit: ortho points, fields and
// FOldPos. The reach is a number of pixels turned into model units, so it stays the same on the
// screen when the zoom changes.
bool TElemEditorSubAction::PickHandle(const T2DPoint &P)
{
    if (!FElem || dynamic_cast<TAuxLine *>(FOrigElem))
        return false;
    const double d = Editor()->PixelsToModel(Options()->CaptureDistance());
    auto at = [&](const T2DPoint &Q) { return Distance2D(Q, P) <= d; };
    TEditedPoint h = epNone;
    if (FElem->IsLine()) {
        const T2DLine &l = FElem->AsLine();
        h = at(l.Pos1) ? epLine1 : at(l.Pos2) ? epLine2 : epNone;
    } else if (FElem->IsArc()) {
        const T2DArc &a = FElem->AsArc();
        // The order settles overlaps: the ends win over the centre, and the centre over the arc's
        // middle.
        h = at(a.Pos1)        ? epArc1
            : at(a.Pos2)      ? epArc2
            : at(a.Center)    ? epCircleCenter
            : at(a.ArcCenter()) ? epArcCenter
                              : epNone;
    } else if (FElem->IsCircle()) {
        const T2DCircle &c = FElem->AsCircle();
        // The whole rim is a handle: with a radius of 10 and a reach of 0.5, a point 10.3 from the
        // centre takes hold of the radius.
        h = at(c.Center) ? epCircleCenter
            : std::abs(Distance2D(c.Center, P) - c.CirRadius) <= d ? epCircleRadius
                                                                  : epNone;
    }
    FEditPoint = h;
    if (h == epNone)
        return false;
    if (FElem->IsLine())
        TToolPanel::SetValue(FLength, FElem->ObjLength());
    // Symmetric angle changes are measured from the arc's middle as it was at the grab, since the
    // edited copy changes under the drag.
    if (FElem->IsArc())
        FArcCenter = FElem->AsArc().ArcCenter();
    if (FElem->IsLine() || FElem->IsArc()) {
        T2DPoint s, e;
        if (FElem->IsLine()) {
            s = FElem->AsLine().Pos1;
            e = FElem->AsLine().Pos2;
        } else {
            s = FElem->AsArc().Pos1;
            e = FElem->AsArc().Pos2;
        }
        for (const T2DElement *o : *EditContour()) {
            if (!o || o == FOrigElem || !o->IsLine())
                continue;
            const T2DLine &l = o->AsLine();
            for (const T2DPoint &q : {s, e}) {
                if (Distance2D(l.Pos1, q) <= 0.001)
                    AddOrthoPoint(l.Pos2);
                else if (Distance2D(l.Pos2, q) <= 0.001)
                    AddOrthoPoint(l.Pos1);
            }
        }
    }
    UpdateControls();
    FOldPos = P;
    return true;
}

void TElemEditorSubAction::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TContourSubAction::MouseDown(Button, Shift, X, Y);
    if (Button == mbRight) {
        if (!FSelectPoint)
            Finish();
        return;
    }
    if (Button != mbLeft || !FElem || FSelectPoint)
        return;
    // The press just tests for a handle; it is MouseUp that takes hold, so the result is cleared
    // again.
    if (PickHandle(CurPoint2D())) {
        FEditPoint = epNone;
        return;
    }
    // A press away from every handle ends the editing; the element stays selected.
    T2DElement *src = FOrigElem;
    if (!(Shift & ssShift))
        Editor()->ClearSelection();
    if (src)
        Editor()->AddToSelection(src, false);
    PostFinish();
}

void TElemEditorSubAction::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TContourSubAction::MouseUp(Button, Shift, X, Y);
    // ApplyEdit has written the change back, so this release ends the tool instead of taking a new
    // handle.
    if (FNeedFinish) {
        Finish();
        return;
    }
    if (Button != mbLeft || FSelectPoint || !FElem)
        return;
    const T2DPoint p = CurPoint2D();
    if (!PickHandle(p))
        return;
    switch (FEditPoint) {
    case epMove:
    case epCircleCenter:
        BeginOrtho(p);
        break;
    case epLine1:
        BeginOrtho(FOrigElem->AsLine().Pos2);
        break;
    case epLine2:
        BeginOrtho(FOrigElem->AsLine().Pos1);
        break;
    default:
        break;
    }
    SetIgnoreGrid(false);
    FSelectPoint = true;
}

// Recomputes the dragged end from the original line, so errors don't add up from move to move.
// LineMode decides whether the length, the angle or both may change.
void TElemEditorSubAction::MoveLineEnd(const T2DPoint &C)
{
    const T2DLine &src = FOrigElem->AsLine();
    T2DLine &l = FElem->AsLine();
    const bool first = FEditPoint == epLine1;
    const T2DPoint moving = first ? src.Pos1 : src.Pos2, fixed = first ? src.Pos2 : src.Pos1;
    T2DPoint &end = first ? l.Pos1 : l.Pos2;
    switch (LineMode()) {
    case 0:
        end = ProjectPointOnLine2D(C, fixed, moving - fixed);
        TToolPanel::SetValue(FLength, l.ObjLength());
        break;
    case 1: {
        const T2DPoint m = Middle2D(src.Pos1, src.Pos2);
        // Component of the cursor's offset along the line, applied to both halves. For (0, 0)-(10,
        // 0) with the second end dragged to (8, 3), the middle is (5, 0) and h is 3, so the ends
        // become (2, 0) and (8, 0).
        const double h = Distance2D(C, m) * std::cos(Angle2D(m, C) - Angle2D(fixed, moving));
        l.Pos1 = PolarPoint2D(m, std::abs(h), Angle2D(m, src.Pos1));
        l.Pos2 = PolarPoint2D(m, std::abs(h), Angle2D(m, src.Pos2));
        TToolPanel::SetValue(FLength, 2 * std::abs(h));
        break;
    }
    case 2:
        end = PolarPoint2D(fixed, Distance2D(fixed, moving), Angle2D(fixed, C));
        TToolPanel::SetValue(FAngle, Angle2D(fixed, C) / DegToRad);
        break;
    default: {
        const bool lf = TToolPanel::Fixed(FLength), af = TToolPanel::Fixed(FAngle);
        if (lf && af)
            break;
        if (af) {
            const double a = TToolPanel::Value(FAngle) * DegToRad;
            const T2DPoint p = ProjectPointOnLine2D(C, fixed, PolarVector2D(1, a));
            // The distance has no sign, so the end stays on the side that the typed angle points
            // to: angle 0, fixed end (0, 0) and cursor (-4, 2) give (4, 0).
            end = PolarPoint2D(fixed, Distance2D(fixed, p), a);
        } else
            end = PolarPoint2D(fixed, lf ? TToolPanel::Value(FLength) : Distance2D(fixed, C), Angle2D(fixed, C));
        TToolPanel::SetValue(FLength, l.ObjLength());
        TToolPanel::SetValue(FAngle, Angle2D(fixed, end) / DegToRad);
    }
    }
}

// Three ways to change an arc by its end. With the angle button the end slides along the circle;
// with the symmetric button both ends move about the middle; with neither, the end follows the
// cursor and the opening angle is kept.
void TElemEditorSubAction::MoveArcEnd(const T2DPoint &C)
{
    T2DArc &a = FElem->AsArc();
    const bool first = FEditPoint == epArc1;
    T2DPoint &end = first ? a.Pos1 : a.Pos2;
    const T2DPoint &other = first ? a.Pos2 : a.Pos1;
    if (TToolPanel::Checked(FBtnChangleAngleArc)) {
        const T2DPoint p = PolarPoint2D(a.Center, a.ArcRadius(), Angle2D(a.Center, C));
        if (!IsEqualPoints2D(p, other))
            end = p;
    } else if (TToolPanel::Checked(FBtnSymChangleAngleArc)) {
        // With the middle at 90 degrees and the cursor at 120, d is 30 degrees and the ends go to
        // 60 and 120. ArcDir decides which of them is the start.
        const double d = std::abs(Angle2D(a.Center, C) - Angle2D(a.Center, FArcCenter));
        const T2DPoint s = RotatePoint2D(a.Center, FArcCenter, a.ArcDir ? -d : d);
        const T2DPoint e = RotatePoint2D(a.Center, FArcCenter, a.ArcDir ? d : -d);
        if (!IsEqualPoints2D(s, FArcCenter) && !IsEqualPoints2D(e, FArcCenter))
            a.From3Points(s, FArcCenter, e);
    } else if (!IsEqualPoints2D(C, other)) {
        // Read before the end moves, as the angle follows from the ends and would already be
        // different afterwards.
        const double sweep = a.ArcAngle();
        end = C;
        SetArcCenterForAngle(a, sweep);
    }
    TToolPanel::SetValue(FAngle, a.ArcAngle() / DegToRad);
}

void TElemEditorSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TContourSubAction::MouseMove(Shift, X, Y);
    if (!FSelectPoint || FEditPoint == epNone || !FElem)
        return;
    const T2DPoint c = CurPoint2D();
    switch (FEditPoint) {
    case epMove:
    case epCircleCenter:
        // The copy keeps its earlier shifts, so just the step since FOldPos is added; FOldPos must
        // therefore be updated after each move.
        FElem->Move(c - FOldPos);
        break;
    case epLine1:
    case epLine2:
        MoveLineEnd(c);
        break;
    case epArc1:
    case epArc2:
        MoveArcEnd(c);
        break;
    case epArcCenter: {
        T2DArc &a = FElem->AsArc();
        if (TToolPanel::Checked(FBtnChangleRadius)) {
            const double r = Distance2D(c, a.Center);
            if (r > 0.001) {
                a.Pos1 = PolarPoint2D(a.Center, r, a.Pos1Angle());
                a.Pos2 = PolarPoint2D(a.Center, r, a.Pos2Angle());
            }
        } else if (DistanceToSegment2D(c, a.Pos1, a.Pos2) > 0.1)
            a.From3Points(a.Pos1, c, a.Pos2);
        TToolPanel::SetValue(FRadius, a.ArcRadius());
        break;
    }
    case epCircleRadius: {
        T2DCircle &ci = FElem->AsCircle();
        const double r = Distance2D(c, ci.Center);
        if (r > 0.001)
            ci.CirRadius = r;
        break;
    }
    default:
        break;
    }
    if (FEditPoint != epMove && FEditPoint != epCircleCenter && FEditPoint != epArcCenter)
        UpdateRadiusFields();
    FOldPos = c;
    RepaintView();
}

void TElemEditorSubAction::Click()
{
    if (!FSelectPoint || FEditPoint == epNone)
        return;
    FEditPoint = epNone;
    FSelectPoint = false;
    SetIgnoreGrid(true);
    ApplyEdit();
}

// Writes the copy into the original object, so the contour goes on holding the same element at the
// same address. FNeedFinish is set last, after success, so a rejected edit leaves the tool
// running.
void TElemEditorSubAction::ApplyEdit()
{
    // The negated test also rejects a length that is not a number, along with those of 0.001 or
    // less.
    if (!FElem || !FOrigElem || !(FElem->ObjLength() > 0.001))
        return;
    FOrigElem->Assign(*FElem);
    TContourEditorAction *ed = Editor();
    if (ed->OnElemChanged)
        ed->OnElemChanged(FOrigElem);
    ed->SetElemSelected(FOrigElem, false);
    ContourChanged();
    RepaintView();
    FNeedFinish = true;
}

// Applies the typed values to the copy and returns true when the edit is complete. Pos2 moves if
// it was grabbed, otherwise Pos1; a typed angle is measured at the end that stays.
bool TElemEditorSubAction::TypedLine()
{
    T2DLine &l = FElem->AsLine();
    const T2DLine &src = FOrigElem->AsLine();
    const bool second = FEditPoint == epLine2;
    T2DPoint &end = second ? l.Pos2 : l.Pos1;
    const T2DPoint fixed = second ? l.Pos1 : l.Pos2;
    const bool lf = TToolPanel::Fixed(FLength), af = TToolPanel::Fixed(FAngle);
    const double len = TToolPanel::Value(FLength), ang = TToolPanel::Value(FAngle) * DegToRad;
    switch (LineMode()) {
    case 0:
        if (!lf || IsEqualPoints2D(fixed, end))
            return false;
        end = PolarPoint2D(fixed, len, Angle2D(fixed, end));
        return true;
    case 1: {
        if (!lf)
            return false;
        const T2DPoint m = Middle2D(src.Pos1, src.Pos2);
        // Half the length goes to either side of the middle: (0, 0)-(10, 0) with a length of 4
        // becomes (3, 0)-(7, 0).
        l.Pos1 = PolarPoint2D(m, len / 2, Angle2D(m, src.Pos1));
        l.Pos2 = PolarPoint2D(m, len / 2, Angle2D(m, src.Pos2));
        return true;
    }
    case 2:
        if (!af)
            return false;
        end = PolarPoint2D(fixed, l.ObjLength(), ang);
        return true;
    default:
        if (lf)
            end = PolarPoint2D(fixed, len, Angle2D(fixed, end));
        if (af)
            end = PolarPoint2D(fixed, Distance2D(fixed, end), ang);
        return lf && af;
    }
}

// Returns true when the arc took the typed value. The grabbed handle decides which field is read:
// the radius for the middle point, the angle for an end. An out-of-range value is replaced by the
// arc's present one.
bool TElemEditorSubAction::TypedArc()
{
    T2DArc &a = FElem->AsArc();
    if (FEditPoint == epArcCenter) {
        if (!FRadius)
            return false;
        const double r = std::abs(FRadius->Value());
        FRadius->SetValue(r);
        const double half = Distance2D(a.Pos1, a.Pos2) / 2;
        if (TToolPanel::Checked(FBtnChangleRadius)) {
            if (r <= 0.001 || r >= MaxRadius) {
                FRadius->SetValue(a.ArcRadius());
                return false;
            }
            a.Pos1 = PolarPoint2D(a.Center, r, a.Pos1Angle());
            a.Pos2 = PolarPoint2D(a.Center, r, a.Pos2Angle());
            return true;
        }
        if (r < half || r >= MaxRadius) {
            FRadius->SetValue(a.ArcRadius());
            return false;
        }
        // Along the chord's bisector, on the side the centre was.
        const T2DPoint m = Middle2D(a.Pos1, a.Pos2);
        T2DPoint n{a.Pos2.y - a.Pos1.y, a.Pos1.x - a.Pos2.x};
        n.Normalize();
        if (Dot2D(a.Center - m, n) < 0)
            n = n * -1;
        // Ends (0, 0) and (6, 0) with a radius of 5 give half = 3 and a distance of 4, so the
        // centre is (3, 4) or (3, -4), whichever side it was on. The max keeps the root's argument
        // from falling below zero.
        a.Center = m + n * std::sqrt(std::max(0.0, r * r - half * half));
        return true;
    }
    if (FEditPoint != epArc1 && FEditPoint != epArc2)
        return false;
    const double A = std::abs(TToolPanel::Value(FAngle)) * DegToRad;
    if (A <= 0.001 || A >= 2 * M_PI - 0.001) {
        TToolPanel::SetValue(FAngle, a.ArcAngle() / DegToRad);
        return false;
    }
    if (TToolPanel::Checked(FBtnChangleAngleArc)) {
        // The turn runs from the fixed end to the grabbed one, so its sign depends on both ArcDir
        // and the grabbed end. With ArcDir true, an angle of 90 degrees and epArc2, s ends as +90:
        // Pos1 at 0 degrees puts Pos2 at 90.
        double s = a.ArcDir ? -A : A;
        if (FEditPoint == epArc2)
            s = -s;
        if (FEditPoint == epArc1)
            a.Pos1 = RotatePoint2D(a.Center, a.Pos2, s);
        else
            a.Pos2 = RotatePoint2D(a.Center, a.Pos1, s);
        return true;
    }
    if (TToolPanel::Checked(FBtnSymChangleAngleArc)) {
        const T2DPoint s = RotatePoint2D(a.Center, FArcCenter, a.ArcDir ? -A / 2 : A / 2);
        const T2DPoint e = RotatePoint2D(a.Center, FArcCenter, a.ArcDir ? A / 2 : -A / 2);
        return a.From3Points(s, FArcCenter, e);
    }
    return false;
}

void TElemEditorSubAction::ValueChanged(IDynControl *)
{
    if (!FElem)
        return;
    bool apply = false;
    if (FElem->IsLine())
        apply = TypedLine();
    else if (FElem->IsArc())
        apply = TypedArc();
    else if (FElem->IsCircle() && FDiameter) {
        const double d = FDiameter->Value();
        if (d < 0.002 || d >= MaxRadius)
            FDiameter->SetValue(2 * FElem->AsCircle().CirRadius);
        else {
            FElem->AsCircle().CirRadius = d / 2;
            apply = true;
        }
    }
    if (apply) {
        // Cleared first, so that the test below sees whether this very edit was accepted by
        // ApplyEdit.
        FNeedFinish = false;
        ApplyEdit();
    }
    RepaintView();
    // The end is posted, not run here, because the control's own event is still being handled.
    if (FNeedFinish)
        PostFinish();
}

void TElemEditorSubAction::ModeButtonChanged(IDynControl *Sender)
{
    auto *b = static_cast<IDynButton *>(Sender);
    // A change of mode throws away unapplied changes and starts from the original again.
    if (FOrigElem)
        FElem = FOrigElem->MakeCopy();
    if (b->Tag() <= 3)
        TToolPanel::CheckOnly(FLineBtns, b);
    // The two angle buttons exclude each other but may both be off, which is a mode of its own in
    // MoveArcEnd.
    if (b == FBtnChangleAngleArc && b->Checked())
        TToolPanel::SetChecked(FBtnSymChangleAngleArc, false);
    if (b == FBtnSymChangleAngleArc && b->Checked())
        TToolPanel::SetChecked(FBtnChangleAngleArc, false);
    RepaintView();
    if (FEditPoint != epNone)
        UpdateControls();
}

void TElemEditorSubAction::UpdateControls()
{
    if (!FElem)
        return;
    if (FElem->IsLine()) {
        TToolPanel::Show(FRadius, false);
        TToolPanel::Show(FDiameter, false);
        for (IDynButton *b : FLineBtns)
            TToolPanel::Show(b, true);
        TToolPanel::Show(FBtnChangleRadius, false);
        const int m = LineMode();
        TToolPanel::Show(FLength, m != 2);
        TToolPanel::Show(FAngle, m >= 2);
        const T2DLine &l = FElem->AsLine();
        // Measured from the fixed end towards the grabbed one, as in TypedLine; the two ends of a
        // line thus show directions 180 degrees apart.
        if (FEditPoint == epLine1)
            TToolPanel::SetValue(FAngle, Angle2D(l.Pos2, l.Pos1) / DegToRad);
        else if (FEditPoint == epLine2)
            TToolPanel::SetValue(FAngle, Angle2D(l.Pos1, l.Pos2) / DegToRad);
        TToolPanel::SetValue(FLength, l.ObjLength());
    } else if (FElem->IsArc()) {
        TToolPanel::SetValue(FAngle, FElem->AsArc().ArcAngle() / DegToRad);
        if (FEditPoint == epArcCenter) {
            TToolPanel::Show(FLength, false);
            TToolPanel::Show(FAngle, false);
            TToolPanel::Show(FRadius, true);
            TToolPanel::SetValue(FRadius, FElem->AsArc().ArcRadius());
            TToolPanel::Show(FBtnChangleRadius, true);
            TToolPanel::Show(FBtnChangleAngleArc, false);
            TToolPanel::Show(FBtnSymChangleAngleArc, false);
        } else if (FEditPoint == epArc1 || FEditPoint == epArc2) {
            TToolPanel::Show(FBtnChangleAngleArc, true);
            TToolPanel::Show(FBtnSymChangleAngleArc, true);
            TToolPanel::Show(FBtnChangleRadius, false);
            // With neither button the opening angle is kept, so there is no angle to type.
            const bool any = TToolPanel::Checked(FBtnChangleAngleArc) || TToolPanel::Checked(FBtnSymChangleAngleArc);
            TToolPanel::Show(FLength, false);
            TToolPanel::Show(FRadius, false);
            TToolPanel::Show(FAngle, any);
        }
    }
}

void TElemEditorSubAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    if (Key == VK_DELETE) {
        Key = 0;
        // The tool's own pointers are dropped before the deletion, so that nothing here refers to
        // an element that has left the contour. Other selected elements are deleted too.
        T2DElement *src = FOrigElem;
        FOrigElem = nullptr;
        FElem.reset();
        TContourEditorAction *ed = Editor();
        if (src)
            ed->AddToSelection(src, false);
        ed->DeleteSelection();
        Finish();
        return;
    }
    TContourSubAction::KeyDown(Key, Shift);
}

void TElemEditorSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    if (!FElem)
        return;
    DrawDynamicElem(FElem.get());
    if (FElem->IsArc()) {
        const T2DArc &a = FElem->AsArc();
        const T2DLine r1(a.Pos1, a.Center), r2(a.Pos2, a.Center);
        DrawDynamicElem(&r1);
        DrawDynamicElem(&r2);
    }
    DrawSelectedElem(FOrigElem);
}

void TElemEditorSubAction::Paint2D()
{
    TContourSubAction::Paint2D();
    if (!FElem)
        return;
    TContourEditorAction *ed = Editor();
    if (FElem->IsLine()) {
        ed->DrawPointMark2D(FElem->AsLine().Pos1, clNoColor3D, 0.75);
        ed->DrawPointMark2D(FElem->AsLine().Pos2, clNoColor3D, 0.75);
    } else if (FElem->IsArc()) {
        const T2DArc &a = FElem->AsArc();
        for (const T2DPoint &p : {a.Pos1, a.Pos2, a.Center, a.ArcCenter()})
            ed->DrawPointMark2D(p, clNoColor3D, 1);
    } else if (FElem->IsCircle())
        ed->DrawPointMark2D(FElem->AsCircle().Center, clNoColor3D, 1);
}

void TElemEditorSubAction::SaveData(TXmlNode *Node)
{
    for (size_t i = 0; i < FLineBtns.size(); ++i)
        if (TToolPanel::Checked(FLineBtns[i]))
            FNumButton1 = int(i);
    Node->WriteInteger("BtnEditElem2D_1", FNumButton1, 0);
    Node->WriteInteger("BtnEditElem2D_2", FNumButton2, 0);
    Node->WriteBool("BtnEditElem2D_3", TToolPanel::Checked(FBtnChangleRadius), false);
    Node->WriteBool("FBtnChangleAngleArc", TToolPanel::Checked(FBtnChangleAngleArc), false);
    Node->WriteBool("FBtnSymChangleAngleArc", TToolPanel::Checked(FBtnSymChangleAngleArc), false);
}

void TElemEditorSubAction::LoadData(TXmlNode *Node)
{
    // Clamping to 0 to 3 ensures that one of the line buttons ends up checked: a stored 9 becomes
    // 3, and -5 becomes 0.
    FNumButton1 = std::clamp(Node->ReadInteger("BtnEditElem2D_1", 0), 0, 3);
    FNumButton2 = Node->ReadInteger("BtnEditElem2D_2", 0);
    for (size_t i = 0; i < FLineBtns.size(); ++i)
        TToolPanel::SetChecked(FLineBtns[i], int(i) == FNumButton1);
    TToolPanel::SetChecked(FBtnChangleRadius, Node->ReadBool("BtnEditElem2D_3", false));
    TToolPanel::SetChecked(FBtnChangleAngleArc, Node->ReadBool("FBtnChangleAngleArc", false));
    TToolPanel::SetChecked(FBtnSymChangleAngleArc, Node->ReadBool("FBtnSymChangleAngleArc", false));
    UpdateControls();
}
