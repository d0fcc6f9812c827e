/*
 * Runs five interactive tools of the contour editor, each driven by the same cycle: Created sets
 * up the hint and any panel fields, cursor moves refresh a preview, a click records a pick or
 * commits the result, and AfterDrawModel or Paint2D shows the current state. The stage a tool has
 * reached is held in its pointers and flags, so clearing them is what restarts it. Panel callbacks
 * feed typed values back into the same move and click path. The fillet tool has the longest path:
 * two picks, a list of candidate arcs, then the choice of one, with the contour left untouched
 * until that last click.
 */
#include "editing/ContourSmallTools.h"
#include "editing/ContourToolConsts.h"

#include "core/Localization.h"
#include "editing/VirtualKeys.h"
#include "geometry/Fillets2d.h"
#include "kernel3d/Designer3D.h"
#include "platform/NativeXml.h"

#include <cmath>

namespace {

// Null gives false, so the result of a cursor search can be passed in unchecked.
bool Roundable(const T2DElement *E)
{
    return E && (E->IsLine() || E->IsArc() || E->IsCircle());
}

double RadiusOf(const T2DElement &E)
{
    if (E.IsArc())
        return E.AsArc().ArcRadius();
    if (E.IsCircle())
        return E.AsCircle().CirRadius;
    // Elements without a radius, such as lines, report 0.
    return 0;
}
} // namespace

// --- inclined construction line ----------------------------------------------------------------

void TAuxInclinedLineSubAction::Created()
{
    TAuxSubSubAction::Created();
    FAngle = TToolPanel::Float(this, TranslateText("Угол"),
                               TDynChangeEvent(this, &TAuxInclinedLineSubAction::AngleChanged));
    UpdateHint();
}

void TAuxInclinedLineSubAction::DoneAction()
{
    FAuxElem1.reset();
    TAuxSubSubAction::DoneAction();
}

// A typed angle is handled as a move followed by a click: the move turns the line to the fixed
// angle, the click commits it without a second pick on the drawing.
void TAuxInclinedLineSubAction::AngleChanged(IDynControl *)
{
    DoMove();
    DoClick();
}

void TAuxInclinedLineSubAction::Click()
{
    TAuxSubSubAction::Click();
    // FAuxElem1 doubles as the stage flag. Empty means this click picks the point; set means it
    // accepts the line. The provisional horizontal line made here switches the tool to its second
    // stage even before the cursor moves.
    if (!FAuxElem1) {
        FSrcPos = CurPoint2D();
        BeginOrtho(FSrcPos);
        FAuxElem1 = NewAux(FSrcPos, FSrcPos + T2DPoint{1, 0});
    } else {
        AppendAux(std::move(FAuxElem1));
        ContourChanged();
        // Without this the typed angle would stay fixed and MouseMove would hold the next line to
        // it instead of following the cursor.
        TToolPanel::Unfix(FAngle);
        EndOrtho();
    }
    UpdateHint();
    RepaintView();
}

void TAuxInclinedLineSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    if (!FAuxElem1) {
        // Only a point is wanted: no line is offered.
        TContourSubAction::MouseMove(Shift, X, Y);
        return;
    }
    TAuxSubSubAction::MouseMove(Shift, X, Y);
    // Drops whatever the inherited move left in FElem, so that FAuxElem1 is the line on offer.
    FElem.reset();
    // A typed angle wins over the cursor. It is in degrees, so 30 is passed on as about 0.5236
    // radians; the distance of 1 merely gives the line a second point to set its direction.
    if (TToolPanel::Fixed(FAngle))
        FAuxElem1 = NewAux(FSrcPos, PolarPoint2D(FSrcPos, 1, TToolPanel::Value(FAngle) * DegToRad));
    else {
        const T2DPoint c = CurPoint2D();
        // A cursor within 0.001 of the picked point gives no usable direction, so the line falls
        // back to horizontal.
        const T2DPoint to = Distance2D(c, FSrcPos) > 0.001 ? c : FSrcPos + T2DPoint{1, 0};
        FAuxElem1 = NewAux(FSrcPos, to);
        // std::fmod keeps the sign of its argument, so -90 stays -90 and becomes 270 after the
        // addition below.
        double a = std::fmod(Angle2D(FSrcPos, to) / DegToRad, 360.0);
        if (a < 0)
            a += 360;
        // A tiny negative angle plus 360 can round to exactly 360, which is shown as 0 to keep the
        // field within 0 up to but not including 360.
        TToolPanel::SetValue(FAngle, a >= 360 ? 0 : a);
    }
    RepaintView();
}

void TAuxInclinedLineSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAuxSubSubAction::AfterDrawModel(Renderer);
    if (FAuxElem1) {
        DrawDynamicElem(FAuxElem1.get());
        DrawCrossMark(FSrcPos);
    }
}

void TAuxInclinedLineSubAction::UpdateHint()
{
    SetCursor(acPointer);
    SetHint(FAuxElem1 ? TranslateText("Укажите угол наклона линии")
                      : TranslateText("Укажите точку, через которую должна пройти линия"));
}

// --- deleting construction lines ---------------------------------------------------------------

void TDeleteAuxiliarySubAction::Created()
{
    TContourSubAction::Created();
    SetHint(TranslateText("Укажите вспомогательную для удаления"));
    SetCursor(acPicker);
}

void TDeleteAuxiliarySubAction::UpdatePreview()
{
    // The search distance is set in pixels and converted, so the reach on screen stays the same at
    // any zoom.
    double d = Editor()->PixelsToModel(EdgeSearchDistance());
    T2DElement *e = nullptr;
    if (!Editor()->AuxContour()->FindNearestObject(CurPoint2D(), d, e))
        e = nullptr;
    // Repaints on a change of element only, not on every cursor move.
    if (e != FElement) {
        FElement = e;
        RepaintView();
    }
}

void TDeleteAuxiliarySubAction::Click()
{
    TContourSubAction::Click();
    if (!FElement)
        return;
    TContourEditorAction *ed = Editor();
    // The editor's current element and its selection are released before the deletion, so neither
    // is left referring to a deleted element.
    if (ed->CurElem() == FElement)
        ed->ClearCurElem();
    ed->SetElemSelected(FElement, false);
    ed->AuxContour()->Delete(FElement);
    // Cleared at once because AfterDrawModel and the next click read this pointer.
    FElement = nullptr;
    RepaintView();
}

void TDeleteAuxiliarySubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    DrawHighlightedElem(FElement);
}

// --- measuring a radius ------------------------------------------------------------------------

void TMeasure2DRadiusSubAction::Created()
{
    TContourSubAction::Created();
    FRadius = TToolPanel::Float(this, TranslateText("Радиус"), nullptr);
    FDiameter = TToolPanel::Float(this, TranslateText("Диаметр"), nullptr);
    // The panel may supply no field, hence the null test. Both fields are output only, which is
    // why they are created without a callback.
    for (IDynFloat *f : {FRadius, FDiameter})
        if (f) {
            f->SetReadOnly(true);
            f->SetAutoFocus(false);
        }
    SetHint(TranslateText("Укажите дугу или окружность"));
    SetCursor(acPicker);
}

void TMeasure2DRadiusSubAction::UpdatePreview()
{
    T2DElement *e = GetElemUnderCursor();
    // Leaving an arc does not clear the tool: the last measured element, its centre and its values
    // stay, so a click away from the arc still uses that centre.
    if (!e || !(e->IsArc() || e->IsCircle()))
        return;
    if (e != FElement) {
        FElement = e;
        RepaintView();
    }
    const double r = RadiusOf(*e);
    FCenter = e->IsArc() ? e->AsArc().Center : e->AsCircle().Center;
    TToolPanel::SetValue(FRadius, r);
    TToolPanel::SetValue(FDiameter, 2 * r);
}

void TMeasure2DRadiusSubAction::Paint2D()
{
    TContourSubAction::Paint2D();
    // FCenter has a meaning only once an element has been measured; until then it is just (0, 0).
    if (FElement)
        Editor()->DrawPointMark2D(FCenter, clNoColor3D, 0.75);
}

void TMeasure2DRadiusSubAction::Click()
{
    TContourSubAction::Click();
    if (FElement)
        Editor()->BindPoints2D().Add(FCenter);
}

void TMeasure2DRadiusSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    DrawHighlightedElem(FElement);
}

// --- fillet ------------------------------------------------------------------------------------

void TRoundingSubAction::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
    SetCursor(acPicker);
    FisAddRounding = false;
    FRoundingList.Clear();
    FDynamic = TToolPanel::Button(this, TranslateText("Динамически"), 0, -1,
                                  TDynChangeEvent(this, &TRoundingSubAction::DynamicChanged), true);
    TToolPanel::SetChecked(FDynamic, true);
    FRadius = TToolPanel::Float(this, TranslateText("Радиус сопряжения"),
                                TDynChangeEvent(this, &TRoundingSubAction::RadiusChanged));
    TToolPanel::SetValue(FRadius, 50);
    // Marks the initial 50 as if it had been typed, since RadiusChanged and Click look at the
    // fixed state before they use the value.
    if (FRadius)
        FRadius->SetFixed(true);
    FCutEnds = TToolPanel::Button(this, TranslateText("Удалять отрезки"), 0, -1, nullptr, true);
    TToolPanel::SetChecked(FCutEnds, true);
    UpdateHint();
}

void TRoundingSubAction::DoneAction()
{
    FElem1 = FElem2 = FCurElem = nullptr;
    FConjugation.reset();
    FElem1Cut.reset();
    FElem2Cut.reset();
    FRoundingList.Clear();
    TContourSubAction::DoneAction();
}

void TRoundingSubAction::SaveData(TXmlNode *Node)
{
    TContourSubAction::SaveData(Node);
    // Written either way, so that the unchecked states come back.
    const double r = TToolPanel::Value(FRadius);
    const bool cut = TToolPanel::Checked(FCutEnds), dyn = TToolPanel::Checked(FDynamic);
    // The last argument is the default, chosen to differ from the value: a radius of 50 is passed
    // with 51, a checked button with false.
    Node->WriteFloat("Radius", r, r + 1);
    Node->WriteBool("CutEnds", cut, !cut);
    Node->WriteBool("Dynamic", dyn, !dyn);
}

void TRoundingSubAction::LoadData(TXmlNode *Node)
{
    TContourSubAction::LoadData(Node);
    // A missing radius reads as 0, which RadiusChanged rejects as too small; missing buttons read
    // as unchecked.
    TToolPanel::SetValue(FRadius, Node->ReadFloat("Radius", 0));
    TToolPanel::SetChecked(FCutEnds, Node->ReadBool("CutEnds", false));
    TToolPanel::SetChecked(FDynamic, Node->ReadBool("Dynamic", false));
}

void TRoundingSubAction::DynamicChanged(IDynControl *)
{
    DoMove();
}

// Needs both picked elements. The cutting works on fresh copies at each call, so moving from one
// candidate to another does not accumulate cuts, and the contour's own elements stay whole until
// Click commits.
void TRoundingSubAction::ChooseCandidate()
{
    FConjugation.reset();
    FElem1Cut = FElem1->MakeCopy();
    FElem2Cut = FElem2->MakeCopy();
    const T2DPoint p = CurPoint2D();
    if (auto arc = SelectFilletArc(*FElem1Cut, *FElem2Cut, p, FRoundingList, TToolPanel::Checked(FCutEnds)))
        FConjugation = std::move(arc);
    else {
        // When no arc can be selected, the candidate nearest to the cursor is taken instead; the
        // huge starting distance means no candidate is out of reach.
        double d = 1e300;
        T2DElement *best = nullptr;
        if (FRoundingList.FindNearestObject(p, d, best) && best)
            FConjugation = best->MakeCopy();
    }
    if (FConjugation)
        TToolPanel::SetValue(FRadius, RadiusOf(*FConjugation));
}

void TRoundingSubAction::UpdatePreview()
{
    // Until both elements are picked, a move does no more than track the element that a click
    // would take.
    if (!FElem1 || !FElem2) {
        T2DElement *e = GetElemUnderCursor();
        // Only elements of the contour: a construction line is never cut.
        if (!Roundable(e) || EditContour()->IndexOf(e) < 0)
            e = nullptr;
        if (e != FCurElem) {
            FCurElem = e;
            RepaintView();
        }
        return;
    }
    // The candidate list is frozen at this stage; moving the cursor chooses among its entries.
    if (FisAddRounding) {
        ChooseCandidate();
        RepaintView();
        return;
    }
    FRoundingList.Clear();
    if (TToolPanel::Checked(FDynamic)) {
        TangentCircles(*FElem1, *FElem2, CurPoint2D(), FRoundingList);
        if (FRoundingList.Count() > 0)
            TToolPanel::SetValue(FRadius, RadiusOf(*FRoundingList.First()));
        RepaintView();
    } else {
        // With dynamic mode off, the shown radius counts as typed and the candidates are built at
        // once, without a click for the place. The nested Click and DoMove do not come back here:
        // Click either enters the choosing stage or, finding no arc, drops both picks.
        if (FRadius)
            FRadius->SetFixed(true);
        RadiusChanged(FRadius);
    }
}

void TRoundingSubAction::RadiusChanged(IDynControl *)
{
    const double r = TToolPanel::Value(FRadius);
    // Written as a negated range test so that a NaN is refused too, along with radii of 0.001 or
    // less.
    if (!TToolPanel::Fixed(FRadius) || !(r > 0.001 && r < 2147483647.0) || !FElem1 || !FElem2)
        return;
    // Leaves the choosing stage first; otherwise the Click below would commit the current
    // candidate instead of building new ones for the new radius.
    FisAddRounding = false;
    Click();
    DoMove();
}

// The branches run from the last stage to the first: commit a chosen arc, build candidates for two
// picked elements, or record a pick.
void TRoundingSubAction::Click()
{
    TContourSubAction::Click();
    if (FisAddRounding) {
        // A click may arrive before any move has chosen a candidate, so one is chosen here.
        if (!FConjugation)
            ChooseCandidate();
        if (FConjugation) {
            // The originals are replaced by their cut copies. A remainder of 0.001 or shorter is
            // dropped, so an element used up by the fillet simply disappears.
            if (TToolPanel::Checked(FCutEnds)) {
                DeleteElem(FElem1);
                DeleteElem(FElem2);
                for (auto *cut : {&FElem1Cut, &FElem2Cut})
                    if (*cut && (*cut)->ObjLength() > 0.001)
                        AddElem((*cut)->MakeCopy().release(), false, false);
            }
            AddElem(FConjugation->MakeCopy().release(), false, true);
            // Called once, after the deletions and additions are complete, so the change is
            // reported as a whole.
            ContourChanged();
        }
        // Runs even when no arc was found, and also clears FElem1 and FElem2, which must not be
        // used once their elements are deleted.
        ResetRounding();
    } else if (FElem1 && FElem2) {
        FRoundingList.Clear();
        const bool fixed = TToolPanel::Fixed(FRadius);
        if (fixed)
            FilletArcs(*FElem1, *FElem2, FRoundingList, TToolPanel::Value(FRadius));
        else
            FilletArcsThroughPoint(*FElem1, *FElem2, CurPoint2D(), FRoundingList);
        // If nothing fits a fixed radius, both picks are dropped and the tool starts over. If
        // nothing passes through the pointed place, the picks stay and another place can be tried.
        if (FRoundingList.Count() > 0)
            FisAddRounding = true;
        else if (fixed)
            FElem1 = FElem2 = nullptr;
        TToolPanel::Unfix(FRadius);
    } else if (FCurElem) {
        // A second click on the first element is ignored, as a fillet needs two different ones.
        if (!FElem1)
            FElem1 = FCurElem;
        else if (FCurElem != FElem1)
            FElem2 = FCurElem;
        FCurElem = nullptr;
    }
    UpdateHint();
    RepaintView();
}

void TRoundingSubAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    // FElem1 is set in every stage after the first pick, so Escape first abandons the fillet in
    // progress. Zeroing Key marks it as handled; with nothing picked, Escape goes to the inherited
    // handler.
    if (Key == VK_ESCAPE && FElem1) {
        Key = 0;
        ResetRounding();
        RepaintView();
        return;
    }
    TContourSubAction::KeyDown(Key, Shift);
}

void TRoundingSubAction::ResetRounding()
{
    FElem1 = FElem2 = FCurElem = nullptr;
    FConjugation.reset();
    FElem1Cut.reset();
    FElem2Cut.reset();
    FisAddRounding = false;
    FRoundingList.Clear();
    SetCursor(acPicker);
    UpdateHint();
}

// Tests the stages in the same order as Click, because FElem1 and FElem2 are still set while a
// candidate is being chosen.
void TRoundingSubAction::UpdateHint()
{
    if (FisAddRounding) {
        SetHint(TranslateText("Укажите необходимый вариант сопряжения"));
        SetCursor(acPicker);
    } else if (FElem1 && FElem2) {
        SetHint(TranslateText("Укажите точку или введите радиус сопряжения"));
        SetCursor(acPointer);
    } else if (FElem1)
        SetHint(TranslateText("Укажите второй элемент для построения сопряжения"));
    else
        SetHint(TranslateText("Укажите первый элемент для построения сопряжения"));
}

void TRoundingSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    DrawHighlightedElem(FCurElem);
    DrawSelectedElem(FElem1);
    DrawSelectedElem(FElem2);
    // The candidates are drawn as a group, then the chosen arc and the cut copies, which preview
    // what a click will leave in the contour.
    DrawDynamicElem(&FRoundingList);
    DrawSelectorElem(FConjugation.get(), false);
    DrawSelectorElem(FElem1Cut.get(), false);
    DrawSelectorElem(FElem2Cut.get(), false);
}

// --- the view's coordinate system --------------------------------------------------------------

void TSetupLCSAction2D::Created()
{
    TContourSubAction::Created();
    SetShowPoints(true);
    SetCursor(acPicker);
    SetHint(TranslateText("Укажите положение системы координат"));
}

// Moves the origin without turning the axes; the point is converted from the contour's plane to
// world space first.
TMatrix4 TSetupLCSAction2D::CursorTransform() const
{
    return MakeTranslationMatrixV(ContourToGlobal(CurPoint2D()));
}

void TSetupLCSAction2D::Paint2D()
{
    TContourSubAction::Paint2D();
    if (Canvas())
        DS()->DrawCoordinateSystem(CursorTransform(), 25, 1.5);
}

void TSetupLCSAction2D::Click()
{
    TContourSubAction::Click();
    // The cursor position is read before the coordinate system changes and put back afterwards;
    // swapping these steps would lose the position to be kept.
    const TVector3d kept = Pos3();
    DS()->SetCoordinateSystem(CursorTransform());
    SetPos3(kept);
    Finish();
}
