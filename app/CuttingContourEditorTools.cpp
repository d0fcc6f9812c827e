// The drawing tools of the cutting editor: lines, perpendiculars, rectangles
// and construction lines.
#include "app/CuttingContourEditorTools.h"

#include "app/CuttingContourConsts.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "doors/DoorsDoorCutting.h"
#include "editing/VirtualKeys.h"
#include "platform/NativeXml.h"

// --- lines -----------------------------------------------------------------------------------

void TCuttingAddLineSubAction::Created()
{
    TAddSubAction::Created();
    FirstStep();
}

// Runs at start and again after each finished line, so the tool keeps drawing cut after cut.
// Dropping FNewLine is what makes the next click count as a first one.
void TCuttingAddLineSubAction::FirstStep()
{
    FNewLine.reset();
    EndOrtho();
    SetHint(TranslateText("Укажите начало линии"));
}

void TCuttingAddLineSubAction::DoneAction()
{
    FNewLine.reset();
    TAddSubAction::DoneAction();
}

void TCuttingAddLineSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAddSubAction::MouseMove(Shift, X, Y);
    if (FNewLine) {
        FNewLine->Pos2 = CurPoint2D();
        RepaintView();
    }
}

// FNewLine tells the two clicks apart: null means the click sets the start, otherwise it sets the
// end and hands both points to the editor as a cut.
void TCuttingAddLineSubAction::Click()
{
    TAddSubAction::Click();
    if (!FNewLine) {
        if (WasMoved())
            return;
        const T2DPoint p = CurPoint2D();
        // Both ends start at the clicked point, so the preview has zero length until MouseMove
        // pulls Pos2 away.
        FNewLine = std::make_unique<T2DLine>(p, p);
        BeginOrtho(p);
        SetHint(TranslateText("Укажите конец линии"));
    } else {
        // The end is read again at the click, so the stored cut does not depend on the last mouse
        // move.
        FNewLine->Pos2 = CurPoint2D();
        if (CuttingEditor()->AddCut(FNewLine->Pos1, FNewLine->Pos2))
            ContourChanged();
        // The tool returns to its first step whether or not AddCut took the line; only an accepted
        // cut reports a changed contour.
        FirstStep();
    }
    RepaintView();
}

void TCuttingAddLineSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAddSubAction::AfterDrawModel(Renderer);
    DrawDynamicElem(FNewLine.get());
}

// --- perpendiculars --------------------------------------------------------------------------

void TCuttingAddPerpendicularSubAction::Created()
{
    TAddSubAction::Created();
    SetCursor(acPicker);
    UpdateHint();
}

void TCuttingAddPerpendicularSubAction::DoneAction()
{
    FPerpendicular.reset();
    TAddSubAction::DoneAction();
}

void TCuttingAddPerpendicularSubAction::UpdateHint()
{
    SetHint(FElem ? TranslateText("Введите длину перпендикуляра") : TranslateText("Укажите линию или дугу"));
}

// Gives the segment from P to its foot on the endless line through the chosen one, so the foot may
// lie beyond that line's ends. With a line from (0,0) to (10,0) and P at (12,5), the result runs
// from (12,5) to (12,0). Returns null when nothing is chosen, the element is not a line, or it is
// too short to have a reliable direction.
std::unique_ptr<T2DLine> TCuttingAddPerpendicularSubAction::Perpendicular(const T2DPoint &P) const
{
    if (!FElem || !FElem->IsLine() || FElem->ObjLength() < SamePointTolerance)
        return nullptr;
    const T2DLine &l = FElem->AsLine();
    return std::make_unique<T2DLine>(P, ProjectPointOnLine2D(P, l.Pos1, l.NormDir()));
}

// Once a line is chosen, moves only refresh the preview; before that they look for a line to
// highlight, and other elements are passed over.
void TCuttingAddPerpendicularSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAddSubAction::MouseMove(Shift, X, Y);
    if (FElem)
        FPerpendicular = Perpendicular(CurPoint2D());
    else {
        T2DElement *e = GetElemUnderCursor();
        FCurElem = e && e->IsLine() ? e : nullptr;
    }
    RepaintView();
}

// The first click on a highlighted line chooses it; each later click drops a perpendicular from
// the cursor. The choice is kept after a cut is added, so several perpendiculars can be built onto
// one line.
void TCuttingAddPerpendicularSubAction::Click()
{
    TAddSubAction::Click();
    if (FElem) {
        if (const std::unique_ptr<T2DLine> p = Perpendicular(CurPoint2D()))
            if (CuttingEditor()->AddCut(p->Pos1, p->Pos2))
                ContourChanged();
        FPerpendicular.reset();
    } else if (FCurElem) {
        FElem = FCurElem;
        // The cut is remembered along with the drawn line because a rebuild replaces the drawn
        // lines; ContourRebuilt uses it to find the line again.
        FElemCut = GetElemDoorCut(FElem);
        FCurElem = nullptr;
        SetCursor(acPointer);
    }
    UpdateHint();
    RepaintView();
}

void TCuttingAddPerpendicularSubAction::ContourRebuilt()
{
    // The highlighted element may be gone after the rebuild. It is simply forgotten, since the
    // next mouse move looks under the cursor anew.
    FCurElem = nullptr;
    // A construction line outlives the rebuild; a cut's line is found anew.
    if (FElem && Editor()->AuxContour()->IndexOf(FElem) < 0) {
        FElem = CuttingEditor()->FindCutLine(FElemCut);
        // With no line left for the remembered cut, the tool goes back to choosing one, and the
        // preview built on the old line goes too.
        if (!FElem) {
            FElemCut = nullptr;
            FPerpendicular.reset();
            SetCursor(acPicker);
            UpdateHint();
        }
    }
}

void TCuttingAddPerpendicularSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAddSubAction::AfterDrawModel(Renderer);
    DrawDynamicElem(FPerpendicular.get());
    DrawSelectedElem(FElem);
    DrawHighlightedElem(FCurElem);
}

// --- rectangles ------------------------------------------------------------------------------

void TCuttingAddRectSubAction::UpdateStep(int Step)
{
    // The base step runs first, so that a size field it shows is hidden again by the loop below.
    TAddRectSubAction::UpdateStep(Step);
    // The cuts take no typed sizes.
    for (IDynFloat *f : {FWidth, FHeight, FAngle})
        TToolPanel::Show(f, false);
}

// Stores the four sides as separate cuts. Checking AB and AD for length is enough, because the
// opposite sides of a rectangle are equal to them.
void TCuttingAddRectSubAction::AddRectangle()
{
    // A flat rectangle would store zero-length cuts: the tool starts over.
    if (Distance2D(FAPoint, FDPoint) < SamePointTolerance || Distance2D(FAPoint, FBPoint) < SamePointTolerance) {
        // Both point flags are cleared together with the return to step 1, so no corner of the
        // rejected rectangle carries over.
        FIsFirstPoint = FIsSecondPoint = false;
        EndOrtho();
        UpdateStep(1);
        RepaintView();
        return;
    }
    // The corners are listed in order around the outline. The modulo closes it: at i = 3 the side
    // runs from FDPoint back to FAPoint.
    const T2DPoint c[] = {FAPoint, FBPoint, FCPoint, FDPoint};
    for (int i = 0; i < 4; ++i)
        CuttingEditor()->AddCut(c[i], c[(i + 1) % 4]);
    TAddRectSubAction::AddRectangle();
}

// --- construction lines ----------------------------------------------------------------------

void TCuttingAuxiliarySubAction::Created()
{
    TContourSubAction::Created();
    const TContourEditorImages &img = *Editor()->BtnImages();
    // The four mode buttons share one handler, which reads the mode from the sender's tag.
    const TDynChangeEvent mode(this, &TCuttingAuxiliarySubAction::ModeClick);
    FInclinedLine = TToolPanel::Button(this, TranslateText("Линия под углом"), samInclined, img.AuxInclined, mode);
    FPerpLine = TToolPanel::Button(this, TranslateText("Нормаль к элементу"), samPerpendicular, img.AuxPerpendicular,
                                   mode);
    FBiSectorLine =
        TToolPanel::Button(this, TranslateText("Построение биссектрис"), samBiSector, img.AuxBiSector, mode);
    FParalLine = TToolPanel::Button(this, TranslateText("Параллельные линии"), samParallel, img.AuxParallel, mode);
    FDelAux = TToolPanel::Button(this, TranslateText("Удалить вспомогательные"), 0, -1,
                                 TDynChangeEvent(this, &TCuttingAuxiliarySubAction::DelAuxClick));
    // Must follow the creation of the buttons, as SetMode passes their pointers on to mark the
    // active one.
    SetMode(samParallel);
}

IDynButton *TCuttingAuxiliarySubAction::ModeButton(int Mode) const
{
    switch (Mode) {
    case samInclined: return FInclinedLine;
    case samPerpendicular: return FPerpLine;
    case samBiSector: return FBiSectorLine;
    case samParallel: return FParalLine;
    default: return nullptr;
    }
}

// Ends the running construction step before starting the one for Value, so two never run at once.
// samNone starts no step, and modes without a button pass null as the button to check.
void TCuttingAuxiliarySubAction::SetMode(TAuxiliarySubActionMode Value)
{
    FMode = Value;
    FinishChild();
    switch (Value) {
    case samInclined: RunSubAction(TActionClass::Of<TCuttingAuxInclinedLineSubAction>()); break;
    case samInclinedElem: RunSubAction(TActionClass::Of<TAuxInclinedLineElemSubAction>()); break;
    case samPerpendicular: RunSubAction(TActionClass::Of<TAuxPerpendicularSubAction>()); break;
    case samBiSector: RunSubAction(TActionClass::Of<TAuxBiSectorSubAction>()); break;
    case samParallel: RunSubAction(TActionClass::Of<TCuttingAuxParallelSubAction>()); break;
    default: break;
    }
    TToolPanel::CheckOnly({FInclinedLine, FPerpLine, FBiSectorLine, FParalLine}, ModeButton(Value));
}

void TCuttingAuxiliarySubAction::ModeClick(IDynControl *Sender)
{
    SetMode(TAuxiliarySubActionMode(Sender->Tag()));
}

// Deletes the construction lines only after a yes, then ends the tool; any other answer leaves
// both the lines and the current step as they were.
void TCuttingAuxiliarySubAction::DelAuxClick(IDynControl *)
{
    if (!TDialogs::MsgDlgYesNo(TranslateText("Удалить вспомогательные построения?"), mtConfirmation))
        return;
    Editor()->DeleteAux();
    Finish();
}

void TCuttingAuxiliarySubAction::SaveData(TXmlNode *Node)
{
    TContourSubAction::SaveData(Node);
    Node->WriteInteger("Mode", FMode, samNone);
}

// Goes through SetMode instead of setting FMode directly, so the running step and the checked
// button match the restored mode.
void TCuttingAuxiliarySubAction::LoadData(TXmlNode *Node)
{
    TContourSubAction::LoadData(Node);
    const int m = Node->ReadInteger("Mode", samNone);
    // A stored mode of no step starts none.
    SetMode(m >= samNone && m <= samParallel ? TAuxiliarySubActionMode(m) : samNone);
}

// A step that ends without being cancelled leaves the tool open, which lets SetMode swap one step
// for another.
void TCuttingAuxiliarySubAction::ChildFinishing()
{
    TContourSubAction::ChildFinishing();
    // Esc in a construction step ends the construction tool.
    if (ChildAction() && ChildAction()->Canceled())
        Finish();
}

// A line at an angle: through a point, towards a second one.

void TCuttingAuxInclinedLineSubAction::Created()
{
    TAuxSubSubAction::Created();
    UpdateHint();
}

void TCuttingAuxInclinedLineSubAction::DoneAction()
{
    FAuxElem1.reset();
    TAuxSubSubAction::DoneAction();
}

void TCuttingAuxInclinedLineSubAction::UpdateHint()
{
    SetCursor(acPointer);
    SetHint(FAuxElem1 ? TranslateText("Укажите угол наклона линии")
                      : TranslateText("Укажите точку, через которую должна пройти линия"));
}

// Rebuilds the preview from FSrcPos on every call. With FSrcPos at (3,4) and the cursor on the
// same spot, the second point becomes (4,4) and the line is horizontal.
void TCuttingAuxInclinedLineSubAction::Stretch(const T2DPoint &Towards)
{
    // A direction needs two distinct points: along x until there are.
    const T2DPoint to = Distance2D(Towards, FSrcPos) < SamePointTolerance ? FSrcPos + T2DPoint{1, 0} : Towards;
    FAuxElem1 = NewAux(FSrcPos, to);
}

void TCuttingAuxInclinedLineSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAuxSubSubAction::MouseMove(Shift, X, Y);
    // The step offers no line of its own.
    FElem.reset();
    if (FAuxElem1)
        Stretch(CurPoint2D());
}

void TCuttingAuxInclinedLineSubAction::Click()
{
    TAuxSubSubAction::Click();
    if (!FAuxElem1) {
        FSrcPos = CurPoint2D();
        BeginOrtho(FSrcPos);
        // Passing the point itself takes the horizontal fallback, so a line exists at once and
        // marks that the second step has begun.
        Stretch(FSrcPos);
    } else {
        // The line is added as it was last stretched. Moving it out empties FAuxElem1, which
        // returns the tool to its first step.
        AppendAux(std::move(FAuxElem1));
        ContourChanged();
        EndOrtho();
    }
    UpdateHint();
    RepaintView();
}

void TCuttingAuxInclinedLineSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAuxSubSubAction::AfterDrawModel(Renderer);
    if (FAuxElem1) {
        DrawDynamicElem(FAuxElem1.get());
        DrawCrossMark(FSrcPos);
    }
}

// A parallel line.

void TCuttingAuxParallelSubAction::Created()
{
    TAuxSubSubAction::Created();
    SetLargeEdgeSearchDistance(true);
    UpdateHint();
}

void TCuttingAuxParallelSubAction::DoneAction()
{
    FSrcElem.reset();
    TAuxSubSubAction::DoneAction();
}

void TCuttingAuxParallelSubAction::UpdateHint()
{
    if (FSrcElem) {
        SetHint(TranslateText("Задайте положение параллельной линии"));
        SetCursor(acPointer);
    } else {
        SetHint(TranslateText("Укажите отрезок, параллельно которому проводить линию"));
        SetCursor(acPicker);
    }
}

// Without a source line the base class does the picking. With one, its handling is bypassed and
// the preview is laid through the cursor instead.
void TCuttingAuxParallelSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    if (!FSrcElem) {
        TAuxSubSubAction::MouseMove(Shift, X, Y);
        return;
    }
    TContourSubAction::MouseMove(Shift, X, Y);
    FElem.reset();
    const T2DPoint p = CurPoint2D();
    // The second point only gives the direction, so a distance of 1 will do: at (5,7) with a
    // source angle of 0 it is (6,7).
    FAuxElem = NewAux(p, PolarPoint2D(p, 1, FSrcElem->LineAngle()));
    RepaintView();
}

// A ready preview is added and the source dropped, so every parallel line starts with a new pick.
// Otherwise the picked element becomes the source as a copy of its own, which does not depend on
// the contour's element living on. The cast needs that element to be a line.
void TCuttingAuxParallelSubAction::Click()
{
    TAuxSubSubAction::Click();
    if (FAuxElem) {
        AppendAux(std::move(FAuxElem));
        ContourChanged();
        FSrcElem.reset();
    } else if (FElem)
        FSrcElem.reset(static_cast<T2DLine *>(FElem->MakeCopy().release()));
    DoMove();
    UpdateHint();
}

// With a source chosen, Esc steps back to picking and clears Key so the press is not handled
// further. The preview must go too, or the next click would add it. Without a source, Esc goes to
// the base class.
void TCuttingAuxParallelSubAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    if (Key == VK_ESCAPE && FSrcElem) {
        Key = 0;
        FAuxElem.reset();
        FSrcElem.reset();
        RepaintView();
        UpdateHint();
        return;
    }
    TAuxSubSubAction::KeyDown(Key, Shift);
}

void TCuttingAuxParallelSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAuxSubSubAction::AfterDrawModel(Renderer);
    DrawSelectedElem(FSrcElem.get());
}
