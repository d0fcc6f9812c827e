/*
 * Runs the contour editor's construction-line tool, with a panel of mode buttons and one child
 * step per mode. A step previews its line on mouse move, since the move handlers rebuild the
 * preview, and a click hands that preview to the construction contour and reports the change.
 * Picked source elements are held as owned copies, so a step moves from picking to placing by
 * which of its pointers and flags are set. A typed distance or angle can finish a line without a
 * click in the view. Base handlers run first in the overrides because they refresh the hovered
 * line that the derived steps read.
 */
#include "editing/ContourAuxTools.h"
#include "editing/ContourToolConsts.h"
#include "editing/ContourSmallTools.h"

#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "editing/VirtualKeys.h"
#include "kernel3d/Designer3D.h"
#include "platform/NativeXml.h"

#include <cmath>

namespace {

// Angle is in radians. The second point lies one unit from P and serves only to give the
// direction.
std::unique_ptr<TAuxLine> AuxThrough(const T2DPoint &P, double Angle)
{
    auto l = std::make_unique<TAuxLine>(P, PolarPoint2D(P, 1, Angle));
    l->MakeAux();
    return l;
}
} // namespace

// --- the construction tool ---------------------------------------------------------------------

void TAuxiliarySubAction::Created()
{
    TContourSubAction::Created();
    const TContourEditorImages &img = *Editor()->BtnImages();
    const TDynChangeEvent mode(this, &TAuxiliarySubAction::ModeClick);
    // The order must follow the enum values 1 to 5, because ModeButton() finds a button at index
    // tag - 1. The tag is also what ModeClick turns back into a mode.
    FModeBtns = {
        TToolPanel::Button(this, TranslateText("Линия под углом"), samInclined, img.AuxInclined, mode),
        TToolPanel::Button(this, TranslateText("Линия под углом к отрезку"), samInclinedElem, img.AuxInclinedElem,
                           mode),
        TToolPanel::Button(this, TranslateText("Нормаль к элементу"), samPerpendicular, img.AuxPerpendicular, mode),
        TToolPanel::Button(this, TranslateText("Построение биссектрис"), samBiSector, img.AuxBiSector, mode),
        TToolPanel::Button(this, TranslateText("Параллельные линии"), samParallel, img.AuxParallel, mode),
    };
    FDelAux = TToolPanel::Button(this, TranslateText("Удалить вспомогательные"), 0, -1,
                                 TDynChangeEvent(this, &TAuxiliarySubAction::DelAuxClick));
    // Comes last because SetMode checks one of the buttons created above.
    SetMode(samParallel);
}

// Switches the running step: the old child is finished before a new one starts, so two steps never
// compete for the mouse. samNone starts no child and leaves the tool idle with no button checked.
void TAuxiliarySubAction::SetMode(TAuxiliarySubActionMode Value)
{
    FMode = Value;
    FinishChild();
    switch (Value) {
    case samInclined:
        RunSubAction(TActionClass::Of<TAuxInclinedLineSubAction>());
        break;
    case samInclinedElem:
        RunSubAction(TActionClass::Of<TAuxInclinedLineElemSubAction>());
        break;
    case samPerpendicular:
        RunSubAction(TActionClass::Of<TAuxPerpendicularSubAction>());
        break;
    case samBiSector:
        RunSubAction(TActionClass::Of<TAuxBiSectorSubAction>());
        break;
    case samParallel:
        RunSubAction(TActionClass::Of<TAuxParallelSubAction>());
        break;
    default:
        break;
    }
    // The range test keeps samNone away from ModeButton(), where tag 0 would become a huge index
    // and at() would throw.
    TToolPanel::CheckOnly(FModeBtns, Value >= samInclined && Value <= samParallel ? ModeButton(Value) : nullptr);
}

void TAuxiliarySubAction::ModeClick(IDynControl *Sender)
{
    SetMode(TAuxiliarySubActionMode(Sender->Tag()));
}

// Declining the question leaves both the lines and the running step as they were; agreeing also
// ends the whole tool.
void TAuxiliarySubAction::DelAuxClick(IDynControl *)
{
    if (!TDialogs::MsgDlgYesNo(TranslateText("Удалить вспомогательные построения?"), mtConfirmation))
        return;
    Editor()->DeleteAux();
    Finish();
}

void TAuxiliarySubAction::SaveData(TXmlNode *Node)
{
    TContourSubAction::SaveData(Node);
    Node->WriteInteger("Mode", FMode);
}

void TAuxiliarySubAction::LoadData(TXmlNode *Node)
{
    TContourSubAction::LoadData(Node);
    const int m = Node->ReadInteger("Mode", samNone);
    // The range is tested on the int before the cast. The enum is stored in one byte, so a stored
    // 259 would otherwise wrap to 3 and pass as samPerpendicular; here it gives samNone.
    SetMode(m >= samNone && m <= samParallel ? TAuxiliarySubActionMode(m) : samNone);
}

// A child that ends without being cancelled, as when another mode is chosen, leaves the tool
// running.
void TAuxiliarySubAction::ChildFinishing()
{
    TContourSubAction::ChildFinishing();
    // Esc in a construction step ends the whole construction tool.
    if (ChildAction() && ChildAction()->Canceled())
        Finish();
}

// --- construction steps ------------------------------------------------------------------------

TContourEditorAction *TAuxSubSubAction::GetEditor() const
{
    // The cast is unchecked, so a step may only be run by a tool whose own owner is the contour
    // editor.
    return static_cast<TContourEditorAction *>(OwnerAction()->OwnerAction());
}

void TAuxSubSubAction::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
}

void TAuxSubSubAction::DoneAction()
{
    FAuxElem.reset();
    FElem.reset();
    TContourSubAction::DoneAction();
}

void TAuxSubSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TContourSubAction::MouseMove(Shift, X, Y);
    // Replaced on each move and null when no line is under the cursor, so a step that needs the
    // line after a click has to take its own copy.
    FElem = GetLineUnderCursor();
    RepaintView();
}

void TAuxSubSubAction::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y)
{
    TContourSubAction::MouseUp(Button, Shift, X, Y);
    HideEdge();
}

void TAuxSubSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    // Either pointer may be null here, depending on the stage of the step.
    DrawHighlightedElem(FElem.get());
    DrawDynamicElem(FAuxElem.get());
}

// Ownership passes to the contour. ContourChanged() is left to the caller, so that a pair of lines
// can be added first and then reported as one change.
void TAuxSubSubAction::AppendAux(std::unique_ptr<TAuxLine> Line)
{
    Editor()->AuxContour()->Add(std::unique_ptr<T2DElement>(std::move(Line)));
}

std::unique_ptr<TAuxLine> TAuxSubSubAction::NewAux(const T2DPoint &P, const T2DPoint &Towards)
{
    auto l = std::make_unique<TAuxLine>(P, Towards);
    l->MakeAux();
    return l;
}

// --- normal to an element ----------------------------------------------------------------------

void TAuxPerpendicularSubAction::Created()
{
    TAuxSubSubAction::Created();
    UpdateHint();
}

void TAuxPerpendicularSubAction::DoneAction()
{
    FSrcElem.reset();
    TAuxSubSubAction::DoneAction();
}

// Until a click fixes the source, the source follows the cursor; afterwards it stays put and the
// normal through the cursor point is rebuilt on each move.
void TAuxPerpendicularSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAuxSubSubAction::MouseMove(Shift, X, Y);
    if (!FSrcElem || !FSrcElemAssigned) {
        FSrcElem.reset();
        // An ellipse arc has no centre to aim a normal at: not offered.
        if (T2DElement *e = GetElemUnderCursor(); e && (e->IsLine() || e->IsArc() || e->IsCircle()))
            FSrcElem = e->MakeCopy();
        else
            FSrcElem = GetLineUnderCursor();
    } else {
        const T2DPoint p = CurPoint2D();
        T2DPoint to = p;
        // For a line the direction is its angle plus a quarter turn: a source at 0 degrees gives a
        // vertical line through p. For an arc or circle the line is aimed at the centre, as each
        // radius is normal to the curve.
        if (FSrcElem->IsLine())
            to = PolarPoint2D(p, 1, FSrcElem->AsLine().LineAngle() + M_PI / 2);
        else if (FSrcElem->IsArc())
            to = FSrcElem->AsArc().Center;
        else if (FSrcElem->IsCircle())
            to = FSrcElem->AsCircle().Center;
        FAuxElem = NewAux(p, to);
    }
    RepaintView();
}

// The first click fixes the hovered source and the second adds the normal. A second click before
// any mouse move does nothing, because the preview is built only by MouseMove.
void TAuxPerpendicularSubAction::Click()
{
    TAuxSubSubAction::Click();
    if (!FSrcElemAssigned) {
        if (FSrcElem)
            FSrcElemAssigned = true;
    } else if (FAuxElem) {
        // The move leaves FAuxElem null, so the same line cannot be added twice.
        AppendAux(std::move(FAuxElem));
        ContourChanged();
        FSrcElemAssigned = false;
        FSrcElem.reset();
    }
    UpdateHint();
}

void TAuxPerpendicularSubAction::Drop()
{
    FAuxElem.reset();
    FSrcElem.reset();
    FSrcElemAssigned = false;
    RepaintView();
    UpdateHint();
}

void TAuxPerpendicularSubAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    // Also true for a source that is only hovered. Clearing Key consumes the press, so Esc reaches
    // the base handler, and can end the step, only when there is no source.
    if (Key == VK_ESCAPE && FSrcElem) {
        Key = 0;
        Drop();
        return;
    }
    TAuxSubSubAction::KeyDown(Key, Shift);
}

void TAuxPerpendicularSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAuxSubSubAction::AfterDrawModel(Renderer);
    if (FSrcElemAssigned)
        DrawSelectedElem(FSrcElem.get());
    else
        DrawHighlightedElem(FSrcElem.get());
}

void TAuxPerpendicularSubAction::UpdateHint()
{
    if (FSrcElemAssigned) {
        SetHint(TranslateText("Укажите точку, через которую провести линию"));
        SetCursor(acPointer);
    } else {
        SetHint(TranslateText("Укажите элемент, к которому построить нормаль"));
        SetCursor(acPicker);
    }
}

// --- parallel line -----------------------------------------------------------------------------

void TAuxParallelSubAction::Created()
{
    TAuxSubSubAction::Created();
    FDistance = TToolPanel::Float(this, TranslateText("Расстояние"),
                                  TDynChangeEvent(this, &TAuxParallelSubAction::DistanceChanged));
    // The field has no meaning before a source line is chosen; Click shows it and ResetDistance
    // hides it again.
    TToolPanel::Show(FDistance, false);
    SetLargeEdgeSearchDistance(true);
    UpdateHint();
}

void TAuxParallelSubAction::DoneAction()
{
    FSrcElem.reset();
    TAuxSubSubAction::DoneAction();
}

// Once a source is picked, previews the parallel through the cursor and shows its perpendicular
// distance. With a source along the x axis and the cursor at (3, 4), the foot is (3, 0) and the
// field shows 4.
void TAuxParallelSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAuxSubSubAction::MouseMove(Shift, X, Y);
    if (!FSrcElem)
        return;
    const T2DPoint p = CurPoint2D();
    FAuxElem = AuxThrough(p, FSrcElem->LineAngle());
    TToolPanel::SetValue(FDistance, Distance2D(p, ProjectPointOnLine2D(p, FSrcElem->Pos1, FSrcElem->NormDir())));
}

// Returns the step to picking a source. The field is unfixed so that a distance typed for one line
// does not carry over to the next.
void TAuxParallelSubAction::ResetDistance()
{
    FSrcElem.reset();
    FAuxElem.reset();
    TToolPanel::SetValue(FDistance, 0);
    TToolPanel::Unfix(FDistance);
    TToolPanel::Show(FDistance, false);
}

void TAuxParallelSubAction::Click()
{
    TAuxSubSubAction::Click();
    if (FSrcElem) {
        if (!FAuxElem)
            return;
        AppendAux(std::move(FAuxElem));
        ContourChanged();
        ResetDistance();
    } else if (FElem) {
        // FElem is replaced on the next mouse move, so the source needs a copy of its own. The
        // downcast holds because the copy is made from a T2DLine.
        FSrcElem.reset(static_cast<T2DLine *>(FElem->MakeCopy().release()));
        TToolPanel::Show(FDistance, true);
    }
    UpdateHint();
    RepaintView();
}

// A typed distance adds the line at once, without a click. The side is taken from the cursor: with
// the source on the x axis, the cursor at (3, 4) and d = 10, the foot is (3, 0) and the line runs
// through (3, 10).
void TAuxParallelSubAction::DistanceChanged(IDynControl *)
{
    if (!FSrcElem)
        return;
    const double d = TToolPanel::Value(FDistance);
    const double a = FSrcElem->LineAngle();
    const T2DPoint p = CurPoint2D();
    const T2DPoint f = ProjectPointOnLine2D(p, FSrcElem->Pos1, FSrcElem->NormDir());
    // The preview passes through the cursor, not at the typed distance, so it is dropped and the
    // line is built anew.
    FAuxElem.reset();
    // Within two pixels of the source the cursor does not tell a side, so a line is added on both.
    // This also keeps the division in the other branch away from zero.
    if (Distance2D(p, f) < 2 * DS()->MillimetersInPixel()) {
        const T2DPoint n = PolarVector2D(1, a - M_PI / 2);
        AppendAux(AuxThrough(f - n * d, a));
        AppendAux(AuxThrough(f + n * d, a));
    } else
        AppendAux(AuxThrough(f + (p - f) / Distance2D(p, f) * d, a));
    // Called once after both lines are in, so that a pair counts as a single change.
    ContourChanged();
    ResetDistance();
    HideEdge();
    UpdateHint();
    // Replays the move after the source is gone, so the line now under the cursor is offered for
    // the next pick.
    DoMove();
    RepaintView();
}

void TAuxParallelSubAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    // With a source picked, Esc only returns to the picking stage; a further Esc goes to the base
    // handler.
    if (Key == VK_ESCAPE && FSrcElem) {
        Key = 0;
        ResetDistance();
        RepaintView();
        UpdateHint();
        return;
    }
    TAuxSubSubAction::KeyDown(Key, Shift);
}

void TAuxParallelSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAuxSubSubAction::AfterDrawModel(Renderer);
    DrawSelectedElem(FSrcElem.get());
}

void TAuxParallelSubAction::UpdateHint()
{
    if (FSrcElem) {
        SetHint(TranslateText("Задайте положение параллельной линии"));
        SetCursor(acPointer);
    } else {
        SetHint(TranslateText("Укажите отрезок, параллельно которому проводить линию"));
        SetCursor(acPicker);
    }
}

// --- line at an angle to a segment -------------------------------------------------------------

void TAuxInclinedLineElemSubAction::Created()
{
    TAuxSubSubAction::Created();
    FAngle = TToolPanel::Float(this, TranslateText("Угол"),
                               TDynChangeEvent(this, &TAuxInclinedLineElemSubAction::AngleChanged));
    UpdateHint();
}

void TAuxInclinedLineElemSubAction::DoneAction()
{
    FAuxElem1.reset();
    FAuxElem2.reset();
    FSrcElem.reset();
    TAuxSubSubAction::DoneAction();
}

// The move comes first so that the previews are rebuilt from the new angle before the click adds
// them. Before the pivot is set, the click acts as the ordinary pick for the current stage.
void TAuxInclinedLineElemSubAction::AngleChanged(IDynControl *)
{
    DoMove();
    DoClick();
}

// Works in three stages: pick the segment, pick the pivot point, then add the previewed lines. A
// non-null FAuxElem1 marks the last stage, which is why it is tested first.
void TAuxInclinedLineElemSubAction::Click()
{
    TAuxSubSubAction::Click();
    if (FAuxElem1) {
        AppendAux(std::move(FAuxElem1));
        ContourChanged();
        if (FAuxElem2) {
            AppendAux(std::move(FAuxElem2));
            ContourChanged();
        }
        FSrcElem.reset();
        TToolPanel::Unfix(FAngle);
        // Pairs with the BeginOrtho call made when the pivot was set.
        EndOrtho();
    } else if (!PointAvailable() && !FSrcElem && FElem) {
        FSrcElem.reset(static_cast<T2DLine *>(FElem->MakeCopy().release()));
        FSrcAngle = FSrcElem->LineAngle();
    } else if (FSrcElem) {
        FSrcPos = CurPoint2D();
        BeginOrtho(FSrcPos);
        // A provisional horizontal line, which marks the pivot as set; the next mouse move
        // replaces it.
        FAuxElem1 = NewAux(FSrcPos, FSrcPos + T2DPoint{1, 0});
    }
    UpdateHint();
    RepaintView();
}

void TAuxInclinedLineElemSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAuxSubSubAction::MouseMove(Shift, X, Y);
    if (!FAuxElem1)
        return;
    FAuxElem2.reset();
    // A fixed angle does not tell which way to turn, so both lines are offered: a segment at 30
    // degrees with 45 typed gives lines at 75 and -15. Otherwise one line follows the cursor and
    // the field shows its angle.
    if (TToolPanel::Fixed(FAngle)) {
        const double g = TToolPanel::Value(FAngle) * DegToRad;
        FAuxElem1 = AuxThrough(FSrcPos, FSrcAngle + g);
        if (FSrcElem)
            FAuxElem2 = AuxThrough(FSrcPos, FSrcAngle - g);
    } else {
        const T2DPoint c = CurPoint2D();
        // A cursor on the pivot gives no direction, so the line falls back to horizontal.
        const T2DPoint to = Distance2D(c, FSrcPos) < 0.001 ? FSrcPos + T2DPoint{1, 0} : c;
        FAuxElem1 = NewAux(FSrcPos, to);
        // The angle is folded into a half turn, since a line has no front or back. With the
        // segment at 30 degrees and the cursor direction at 10, the difference -20 becomes 340 and
        // then 160.
        double d = std::fmod((Angle2D(FSrcPos, to) - FSrcAngle) / DegToRad, 360.0);
        if (d < 0)
            d += 360;
        if (std::abs(d - 180) < 0.001)
            d = 0;
        else if (d > 180)
            d -= 180;
        TToolPanel::SetValue(FAngle, d);
    }
    RepaintView();
}

void TAuxInclinedLineElemSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAuxSubSubAction::AfterDrawModel(Renderer);
    DrawSelectedElem(FSrcElem.get());
    // This step keeps its previews in its own two pointers; the inherited FAuxElem stays null, so
    // the base draws no preview for it.
    if (FAuxElem1) {
        DrawDynamicElem(FAuxElem1.get());
        DrawCrossMark(FSrcPos);
    }
    DrawDynamicElem(FAuxElem2.get());
}

void TAuxInclinedLineElemSubAction::UpdateHint()
{
    if (!FSrcElem && !FAuxElem1) {
        SetHint(TranslateText("Укажите отрезок, относительно которого задавать угол"));
        SetCursor(acPicker);
    } else if (FAuxElem1)
        SetHint(TranslateText("Введите угол наклона линии"));
    else {
        SetHint(TranslateText("Укажите точку, через которую провести линию"));
        SetCursor(acPointer);
    }
}

// --- bisectors ---------------------------------------------------------------------------------

void TAuxBiSectorSubAction::Created()
{
    TAuxSubSubAction::Created();
    ResetPicks();
    // Set once, since both picks are lines and no stage needs another cursor.
    SetCursor(acPicker);
}

void TAuxBiSectorSubAction::DoneAction()
{
    FSrcElem1.reset();
    FSrcElem2.reset();
    FBiSector1.reset();
    FBiSector2.reset();
    TAuxSubSubAction::DoneAction();
}

void TAuxBiSectorSubAction::ResetPicks()
{
    SetHint(TranslateText("Укажите первую линию"));
    FElem1Assigned = false;
    FSrcElem1.reset();
    FSrcElem2.reset();
}

// The first line follows the cursor until it is clicked; then the second one does, and the
// bisectors are rebuilt for each line hovered.
void TAuxBiSectorSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAuxSubSubAction::MouseMove(Shift, X, Y);
    if (!FElem1Assigned)
        FSrcElem1 = GetLineUnderCursor();
    else {
        FSrcElem2 = GetLineUnderCursor();
        FBiSector1.reset();
        FBiSector2.reset();
        if (FSrcElem2) {
            const T2DPoint d1 = FSrcElem1->NormDir(), d2 = FSrcElem2->NormDir();
            double t = 0;
            if (IntersectLinesParam2D(FSrcElem1->Pos1, d1, FSrcElem2->Pos1, d2, t)) {
                // The parameter t counts in lengths of d1 from the start of the first line, so the
                // crossing may lie outside both segments.
                const T2DPoint x = FSrcElem1->Pos1 + d1 * t;
                // The mean angle gives one bisector and a quarter turn more gives the other: lines
                // at 0 and 90 degrees yield 45 and 135. Reversing one line's direction merely
                // swaps the two.
                const double m = (FSrcElem1->LineAngle() + FSrcElem2->LineAngle()) / 2;
                FBiSector1 = AuxThrough(x, m);
                FBiSector2 = AuxThrough(x, m + M_PI / 2);
            } else
                FBiSector1 = AuxThrough(Middle2D(FSrcElem1->LineCenter(), FSrcElem2->LineCenter()),
                                        FSrcElem1->LineAngle());
        }
    }
    RepaintView();
}

void TAuxBiSectorSubAction::Click()
{
    TAuxSubSubAction::Click();
    if (FElem1Assigned) {
        // No second line is under the cursor, so the click is ignored and the first pick is kept.
        if (!FBiSector1)
            return;
        AppendAux(std::move(FBiSector1));
        if (FBiSector2)
            AppendAux(std::move(FBiSector2));
        ContourChanged();
        ResetPicks();
    } else if (FSrcElem1) {
        FElem1Assigned = true;
        SetHint(TranslateText("Укажите вторую линию"));
    }
}

void TAuxBiSectorSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAuxSubSubAction::AfterDrawModel(Renderer);
    // Before the first pick is fixed, the base already highlights the hovered line.
    if (FElem1Assigned)
        DrawSelectedElem(FSrcElem1.get());
    DrawHighlightedElem(FSrcElem2.get());
    DrawDynamicElem(FBiSector1.get());
    DrawDynamicElem(FBiSector2.get());
}
