// The editing tools of the cutting editor: cutting pieces away, splitting
// into parts, at two points or by a secant, and trimming to a boundary.
#include "app/CuttingContourEditorTools.h"

#include "app/CuttingContourConsts.h"
#include "core/FieldBounds.h"
#include "core/Localization.h"
#include "core/MessageDialogs.h"
#include "doors/DoorsDoorCutting.h"
#include "editing/ContourTrimTools.h"
#include "geometry/GeomAlgorithm2d.h"
#include "platform/NativeXml.h"

namespace {

// A list that refers to elements owned elsewhere.
struct TBorrowedList : T2DElemList
{
    explicit TBorrowedList(const T2DElement *E = nullptr)
    {
        // Ownership is switched off before anything is added: the elements belong to the contour
        // or to a tool and must outlive this list without being freed by it.
        SetOwnsObjects(false);
        if (E)
            Add(const_cast<T2DElement *>(E));
    }
    ~TBorrowedList() override { Clear(); }
};

T2DPoint Lerp(const T2DLine &L, double T)
{
    // T = 0 gives Pos1 and T = 1 gives Pos2; values outside that range are not clamped and would
    // lie beyond the line.
    return L.Pos1 + (L.Pos2 - L.Pos1) * T;
}
} // namespace

// --- cutting pieces away ---------------------------------------------------------------------

void TCuttingCutElemSubAction::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
    SetCursor(acPicker);
    SetHint(TranslateText("Укажите элемент для удаления"));
}

void TCuttingCutElemSubAction::DoneAction()
{
    FCutPart.reset();
    TContourSubAction::DoneAction();
}

void TCuttingCutElemSubAction::UpdatePreview()
{
    FCutPart.reset();
    // The line under the cursor is divided at its crossings with the contour and auxiliary lines,
    // and the piece nearest the cursor is kept. For a line from 0 to 900 crossed at 300 and 600, a
    // cursor at 350 picks 300 to 600.
    FSrcElem = CuttableUnderCursor();
    if (FSrcElem) {
        const T2DLine &l = FSrcElem->AsLine();
        TBorrowedList others;
        others.AddList(*EditContour(), false);
        others.AddList(*Editor()->AuxContour(), false);
        T2DPointList pts;
        CollectSplitPoints(l, others, pts);
        // With both ends added, neighbouring points bound the pieces, so n crossings give n + 1 of
        // them. This needs the points in order from Pos1 to Pos2.
        pts.Insert(0, l.Pos1);
        pts.Add(l.Pos2);
        const T2DPoint cur = CurPoint2D();
        double best = 1e25;
        for (int i = 0; i + 1 < pts.Count(); ++i) {
            // A crossing at an end of the line, or two crossings at one spot, would give a piece
            // of no length.
            if (Distance2D(pts[i], pts[i + 1]) < SamePointTolerance)
                continue;
            auto piece = std::make_unique<T2DLine>(pts[i], pts[i + 1]);
            if (const double d = piece->DistanceToPoint(cur); d < best) {
                best = d;
                FCutPart = std::move(piece);
            }
        }
    }
    RepaintView();
}

void TCuttingCutElemSubAction::Click()
{
    TContourSubAction::Click();
    if (!FSrcElem || !FCutPart)
        return;
    TCuttingContourEditorAction *ed = CuttingEditor();
    const T2DLine &l = FSrcElem->AsLine();
    const T2DPoint s = FCutPart->Pos1, e = FCutPart->Pos2;
    if (Distance2D(e, l.Pos2) > SamePointTolerance)
        ed->AddCut(e, l.Pos2);
    // Nothing is left before the removed piece, so the source cut goes altogether; when the piece
    // is the whole line, this is the only change.
    if (Distance2D(s, l.Pos1) <= SamePointTolerance)
        ed->DeleteElem(FSrcElem);
    else {
        // The kept piece ends where the cut-away one began, in millimetres
        // from the start edges; its layer and its start stay.
        TDoorParamsCuttingDoorCut *c = GetElemDoorCut(FSrcElem);
        const T2DPoint p = ed->ToLayout(s);
        c->X2 = p.x;
        c->X2_InMM = true;
        c->X2_Orient = coStart;
        c->Y2 = p.y;
        c->Y2_InMM = true;
        c->Y2_Orient = coStart;
        FSrcElem->AsLine().Pos2 = s;
    }
    // The references are dropped before the change is reported, because the rebuild that follows
    // replaces the contour's lines.
    FSrcElem = nullptr;
    Editor()->ClearCurElem();
    FCutPart.reset();
    ContourChanged();
    RepaintView();
}

void TCuttingCutElemSubAction::ContourRebuilt()
{
    // Both belong to the old contour; UpdatePreview finds them again from the cursor.
    FSrcElem = nullptr;
    FCutPart.reset();
}

void TCuttingCutElemSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    DrawHighlightedElem(FCutPart.get());
}

// --- N parts ---------------------------------------------------------------------------------

void TCuttingCutElemNPartsSubAction::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
    const TContourEditorImages &img = *Editor()->BtnImages();
    const TDynChangeEvent mode(this, &TCuttingCutElemNPartsSubAction::ModeClick);
    FRazbitTochki =
        TToolPanel::Button(this, TranslateText("Отметить только точки разбиения"), 2, img.DividePoints, mode);
    FRazbitNaN = TToolPanel::Button(this, TranslateText("Разбить элемент на N частей"), 1, img.DivideElems, mode);
    // The two mode buttons exclude each other. Marking points only, which leaves the cuts alone,
    // is the starting mode.
    TToolPanel::CheckOnly({FRazbitTochki, FRazbitNaN}, FRazbitTochki);
    // Without a parameter panel FCount stays null, and Count then answers 6.
    if (Params()) {
        FSeparator = Params()->AddSeparator();
        FCount = Params()->AddInteger(TranslateText("Количество частей"), 6);
        FCount->SetWholeOnly(true);
        FCount->SetOnChange(TDynChangeEvent(this, &TCuttingCutElemNPartsSubAction::CountChanged));
    }
    FAngle = TToolPanel::Float(this, TranslateText("Угол"), TDynChangeEvent());
    TToolPanel::Show(FAngle, false);
    FirstStep();
}

void TCuttingCutElemNPartsSubAction::DoneAction()
{
    FCutElem.reset();
    TContourSubAction::DoneAction();
}

int TCuttingCutElemNPartsSubAction::Count() const
{
    // The field is clamped on reading as well, so a value not yet checked cannot reach the split:
    // 1 counts as 2 and 500 as MaxCutParts.
    return FCount ? std::clamp(FCount->Value(), 2, MaxCutParts) : 6;
}

void TCuttingCutElemNPartsSubAction::FirstStep()
{
    FSrcElem = nullptr;
    FCutElem.reset();
    FPointNum = 0;
    if (FCount)
        FCount->SetFixed(false);
    SetCursor(acPicker);
    UpdateHint();
}

void TCuttingCutElemNPartsSubAction::UpdateHint()
{
    SetHint(TranslateText("Укажите элемент"));
}

void TCuttingCutElemNPartsSubAction::ModeClick(IDynControl *Sender)
{
    // The cast holds because this handler is attached to the two mode buttons only.
    TToolPanel::CheckOnly({FRazbitTochki, FRazbitNaN}, static_cast<IDynButton *>(Sender));
}

void TCuttingCutElemNPartsSubAction::CountChanged(IDynControl *)
{
    if (!FCount)
        return;
    // Fewer than two parts, a fraction or a word split nothing the user
    // meant: refused as a count beyond the bounds is.
    if (FCount->Whole() && FCount->Value() < 2) {
        TDialogs::ErrBox(FieldIntervalError(FCount->Caption(), 2, MaxCutParts));
        FCount->SetValue(FLastCount);
        return;
    }
    TToolPanel::TakeCount(FCount, 2, MaxCutParts, FLastCount);
}

void TCuttingCutElemNPartsSubAction::SaveData(TXmlNode *Node)
{
    Node->WriteBool("Mode", TToolPanel::Checked(FRazbitNaN), false);
    Node->WriteInteger("Count", Count(), 0);
}

void TCuttingCutElemNPartsSubAction::LoadData(TXmlNode *Node)
{
    // A stored false needs no action, since Created has already checked the points mode.
    if (Node->ReadBool("Mode", false))
        TToolPanel::CheckOnly({FRazbitTochki, FRazbitNaN}, FRazbitNaN);
    if (FCount) {
        // A stored count outside the bounds is brought inside them. FLastCount follows, so that a
        // refused entry later returns to the loaded count.
        FCount->SetValue(std::clamp(Node->ReadInteger("Count", 6), 2, MaxCutParts));
        FLastCount = FCount->Value();
    }
}

void TCuttingCutElemNPartsSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TContourSubAction::MouseMove(Shift, X, Y);
    FSrcElem = CuttableUnderCursor();
    // A copy is kept for the highlight and for Click, so its geometry stays usable while the
    // source line is deleted.
    FCutElem = FSrcElem ? FSrcElem->MakeCopy() : nullptr;
    RepaintView();
}

void TCuttingCutElemNPartsSubAction::Click()
{
    TContourSubAction::Click();
    if (!FCutElem)
        return;
    // This refers into FCutElem, which ContourRebuilt resets; do not use it after ContourChanged.
    const T2DLine &l = FCutElem->AsLine();
    const int n = Count();
    // With n = 4 the split mode stores the parts 0 to 0.25, 0.25 to 0.5, 0.5 to 0.75 and 0.75 to
    // 1, then deletes the source. Neighbours compute their shared end from the same fraction, so
    // they meet exactly. The other mode adds n + 1 = 5 snapping points, both ends included, and
    // changes no cut.
    if (TToolPanel::Checked(FRazbitNaN)) {
        TCuttingContourEditorAction *ed = CuttingEditor();
        for (int k = 0; k < n; ++k)
            ed->AddCut(Lerp(l, double(k) / n), Lerp(l, double(k + 1) / n));
        if (FSrcElem)
            ed->DeleteElem(FSrcElem);
        ContourChanged();
    } else
        for (int k = 0; k <= n; ++k)
            CuttingEditor()->GetBindPoints().Add(Lerp(l, double(k) / n));
    FirstStep();
    RepaintView();
}

void TCuttingCutElemNPartsSubAction::ContourRebuilt()
{
    FSrcElem = nullptr;
    FCutElem.reset();
}

void TCuttingCutElemNPartsSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    DrawHighlightedElem(FCutElem.get());
}

// --- two points ------------------------------------------------------------------------------

void TCuttingElem2Points::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
    FirstStep();
}

void TCuttingElem2Points::DoneAction()
{
    FCutElem.reset();
    TContourSubAction::DoneAction();
}

void TCuttingElem2Points::FirstStep()
{
    FPointNum = 0;
    FSrcElem = nullptr;
    FSrcCut = nullptr;
    FCutElem.reset();
    SetCursor(acPicker);
    UpdateHint();
}

void TCuttingElem2Points::UpdateHint()
{
    SetHint(FPointNum == 0   ? TranslateText("Укажите элемент")
            : FPointNum == 1 ? TranslateText("Укажите первую точку")
                             : TranslateText("Укажите вторую точку"));
}

void TCuttingElem2Points::MouseMove(TShiftState Shift, int X, int Y)
{
    TContourSubAction::MouseMove(Shift, X, Y);
    if (FPointNum == 0) {
        FSrcElem = CuttableUnderCursor();
        // The cut is remembered beside the line, because it is what finds the line again if the
        // contour is rebuilt between the clicks.
        FSrcCut = GetElemDoorCut(FSrcElem);
        FCutElem = FSrcElem ? FSrcElem->MakeCopy() : nullptr;
    } else if (FCutElem) {
        // The cursor is projected onto the endless line through the element, so a point may fall
        // beyond its ends; Split deals with that.
        const T2DLine &l = FCutElem->AsLine();
        (FPointNum == 1 ? FFirstPoint : FSecondPoint) = ProjectPointOnLine2D(CurPoint2D(), l.Pos1, l.NormDir());
    }
    RepaintView();
}

void TCuttingElem2Points::Click()
{
    TContourSubAction::Click();
    if (!FCutElem)
        return;
    if (FPointNum == 2) {
        // Split reads the copied line and both points, so it must run before FirstStep drops them.
        Split();
        FirstStep();
    } else {
        // The step advances before DoMove, so that the move sets the point of the new step and
        // leaves the one just clicked alone.
        ++FPointNum;
        DoMove();
        UpdateHint();
    }
    RepaintView();
}

void TCuttingElem2Points::Split()
{
    const T2DLine &l = FCutElem->AsLine();
    const T2DPoint dir = l.NormDir();
    T2DPoint a = FFirstPoint, b = FSecondPoint;
    T2DPoint ab = b - a;
    // The dot product of the two unit vectors is 1 when the points follow the line's direction and
    // -1 when they run against it. Clicking 600 and then 300 gives -1, so they are swapped.
    ab.Normalize();
    // The first point before the second along the line.
    if (ab.x * dir.x + ab.y * dir.y <= 1 - SamePointTolerance)
        std::swap(a, b);
    const bool aOn = l.DistanceToPoint(a) < SamePointTolerance;
    const bool bOn = l.DistanceToPoint(b) < SamePointTolerance;
    if (!aOn && !bOn)
        return;
    TCuttingContourEditorAction *ed = CuttingEditor();
    // A point on the line's own end would leave a piece of no length, so none is stored there.
    if (aOn && Distance2D(l.Pos1, a) > SamePointTolerance)
        ed->AddCut(l.Pos1, a);
    if (bOn && Distance2D(b, l.Pos2) > SamePointTolerance)
        ed->AddCut(b, l.Pos2);
    if (FSrcElem)
        ed->DeleteElem(FSrcElem);
    FSrcElem = nullptr;
    ContourChanged();
}

void TCuttingElem2Points::ContourRebuilt()
{
    // Before the first click, the line was only hovered over, so it is simply forgotten.
    if (FPointNum == 0) {
        FSrcElem = nullptr;
        FCutElem.reset();
        return;
    }
    // The copy still shows the line; the line itself is found by its cut.
    FSrcElem = CuttingEditor()->FindCutLine(FSrcCut);
    // The cut is gone, so the points already chosen refer to nothing and the tool starts over.
    if (!FSrcElem)
        FirstStep();
}

void TCuttingElem2Points::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    if (FPointNum >= 1 && FCutElem) {
        DrawSelectedElem(FCutElem.get());
        DrawCrossMark(FFirstPoint);
        if (FPointNum >= 2)
            DrawCrossMark(FSecondPoint);
    } else
        DrawHighlightedElem(FCutElem.get());
}

// --- splitting by a secant -------------------------------------------------------------------

void TCuttingElemsByElemSubAction::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
    SetHint(TranslateText("Укажите элемент, которым рассечь"));
    // Both buttons run the same handler; ShowApply shows and hides them together.
    const TDynChangeEvent split(this, &TCuttingElemsByElemSubAction::Split);
    const int ok = Editor()->BtnImages()->Ok;
    FApply = TToolPanel::Button(this, TranslateText("Закончить"), 0, ok, split);
    FApplyContext = TToolPanel::Button(this, TranslateText("Закончить"), 0, ok, split);
    FirstStep();
}

void TCuttingElemsByElemSubAction::FirstStep()
{
    FFocusedElem = FSelectedElem = nullptr;
    FSelectedCut = nullptr;
    SetCursor(acPicker);
    ShowApply();
    RepaintView();
}

void TCuttingElemsByElemSubAction::ShowApply()
{
    TToolPanel::Show(FApply, FSelectedElem != nullptr);
    TToolPanel::Show(FApplyContext, FSelectedElem != nullptr);
}

void TCuttingElemsByElemSubAction::UpdatePreview()
{
    FFocusedElem = CuttableUnderCursor();
    RepaintView();
}

void TCuttingElemsByElemSubAction::Click()
{
    TContourSubAction::Click();
    // Takes whatever UpdatePreview found, so a click on another line changes the secant and a
    // click beside all lines clears it.
    FSelectedElem = FFocusedElem;
    FSelectedCut = GetElemDoorCut(FSelectedElem);
    ShowApply();
    RepaintView();
}

void TCuttingElemsByElemSubAction::Split(IDynControl *)
{
    if (!FSelectedElem)
        return;
    TCuttingContourEditorAction *ed = CuttingEditor();
    const TBorrowedList secant(FSelectedElem);
    // Lines are collected first and deleted later, because DeleteElem changes the contour this
    // loop walks through.
    TBorrowedList taken;
    for (T2DElement *e : *EditContour()) {
        if (e == FSelectedElem || !ed->IsCuttable(e))
            continue;
        T2DPointList pts;
        // Only lines that meet the secant are taken; the others keep their cuts with the stored
        // units and edges.
        CollectSplitPoints(*FSelectedElem, TBorrowedList(e), pts);
        if (pts.Count() > 0)
            taken.Add(e);
    }
    if (taken.Count() > 0) {
        T2DElemList pieces;
        // The pieces are made while the source lines still exist. The secant is not among the
        // lines taken and stays whole.
        SplitElementsAtIntersections(taken, secant, pieces);
        for (T2DElement *e : taken)
            ed->DeleteElem(e);
        for (const T2DElement *p : pieces)
            if (p->IsLine())
                ed->AddCut(p->AsLine().Pos1, p->AsLine().Pos2);
        // Reported once for all the lines split, and not at all when the secant met none.
        ContourChanged();
    }
    FirstStep();
}

void TCuttingElemsByElemSubAction::ContourRebuilt()
{
    FFocusedElem = nullptr;
    if (!FSelectedElem)
        return;
    // The chosen secant survives a rebuild through its cut; if that cut is gone, the choice starts
    // again.
    FSelectedElem = CuttingEditor()->FindCutLine(FSelectedCut);
    if (!FSelectedElem)
        FirstStep();
}

void TCuttingElemsByElemSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    DrawHighlightedElem(FFocusedElem);
    DrawSelectedElem(FSelectedElem);
}

// --- trimming to a boundary ------------------------------------------------------------------

void TCuttingElemByElemSubAction::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
    // This button only lets go of the boundary. The trims themselves are made by Click, one line
    // at a time.
    FApply = TToolPanel::Button(this, TranslateText("Закончить"), 0, Editor()->BtnImages()->Ok,
                                TDynChangeEvent(this, &TCuttingElemByElemSubAction::FirstStep));
    FDynamic = TToolPanel::Button(this, TranslateText("Динамически"), 0, -1,
                                  TDynChangeEvent(this, &TCuttingElemByElemSubAction::DynamicClick), true);
    FirstStep();
}

void TCuttingElemByElemSubAction::DoneAction()
{
    FCropElem.reset();
    TContourSubAction::DoneAction();
}

void TCuttingElemByElemSubAction::FirstStep(IDynControl *)
{
    // Also serves as the handler of the finish button, which is why it takes a sender it does not
    // use.
    FSeparateElem = FFocusedElem = nullptr;
    FSeparateCut = nullptr;
    FCropElem.reset();
    SetCursor(acPicker);
    TToolPanel::Show(FApply, false);
    UpdateHint();
    RepaintView();
}

void TCuttingElemByElemSubAction::UpdateHint()
{
    SetHint(FSeparateElem ? TranslateText("Укажите редактируемый элемент. Останется указанная часть")
                          : TranslateText("Укажите элемент - границу"));
}

void TCuttingElemByElemSubAction::DynamicClick(IDynControl *)
{
    DoMove();
    RepaintView();
}

void TCuttingElemByElemSubAction::SaveData(TXmlNode *Node)
{
    Node->WriteBool("Dynamic", TToolPanel::Checked(FDynamic), false);
}

void TCuttingElemByElemSubAction::LoadData(TXmlNode *Node)
{
    // The moving preview is on when no setting is stored.
    TToolPanel::SetChecked(FDynamic, Node->ReadBool("Dynamic", true));
}

void TCuttingElemByElemSubAction::UpdatePreview()
{
    FCropElem.reset();
    T2DElement *e = CuttableUnderCursor();
    // The boundary cannot be trimmed by itself, so it is not offered as a target.
    FFocusedElem = e != FSeparateElem ? e : nullptr;
    // The crop is computed even with the dynamic preview off, since Click needs it; the button
    // decides only whether it is drawn.
    if (FSeparateElem && FFocusedElem)
        FCropElem = TCutElemByElemSubAction::ComputeCrop(*FSeparateElem, *FFocusedElem, CurPoint2D());
    RepaintView();
}

void TCuttingElemByElemSubAction::Click()
{
    TContourSubAction::Click();
    // The first click on a line makes it the boundary. Later clicks trim other lines to it, and it
    // stays chosen until the finish button is pressed.
    if (FFocusedElem && !FSeparateElem) {
        FSeparateElem = FFocusedElem;
        FSeparateCut = GetElemDoorCut(FSeparateElem);
        FFocusedElem = nullptr;
    } else if (FFocusedElem && FCropElem && FCropElem->IsLine()) {
        const T2DLine &crop = FCropElem->AsLine(), &src = FFocusedElem->AsLine();
        // A line the boundary neither cuts nor reaches stays as it is stored.
        if (Distance2D(crop.Pos1, src.Pos1) > SamePointTolerance || Distance2D(crop.Pos2, src.Pos2) > SamePointTolerance) {
            TCuttingContourEditorAction *ed = CuttingEditor();
            // The trimmed line becomes a new cut in place of the old one. src refers into
            // FFocusedElem and must not be used once DeleteElem has run.
            const T2DPoint a = crop.Pos1, b = crop.Pos2;
            ed->DeleteElem(FFocusedElem);
            ed->AddCut(a, b);
            ContourChanged();
        }
        FCropElem.reset();
        FFocusedElem = nullptr;
    }
    TToolPanel::Show(FApply, FSeparateElem != nullptr);
    UpdateHint();
    RepaintView();
}

void TCuttingElemByElemSubAction::ContourRebuilt()
{
    FFocusedElem = nullptr;
    FCropElem.reset();
    if (!FSeparateElem)
        return;
    // The boundary is found again by its cut, so several lines can be trimmed in turn although
    // each trim rebuilds the contour.
    FSeparateElem = CuttingEditor()->FindCutLine(FSeparateCut);
    if (!FSeparateElem)
        FirstStep();
}

void TCuttingElemByElemSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    DrawHighlightedElem(FFocusedElem);
    if (TToolPanel::Checked(FDynamic))
        DrawSelectorElem(FCropElem.get(), false);
    DrawSelectedElem(FSeparateElem);
}
