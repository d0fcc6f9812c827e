/*
 * Repeats the selected elements in a row, around a circle, as one turned and scaled copy, or on a
 * grid. The first click of each tool sets the base point; after that Build works out the
 * placements for the current panel values and picks. For each placement the tool's working copies
 * are reverted, transformed from their original position and copied into FCopyCon, which is drawn
 * as the preview. The row and circle tools commit by running Build again with Apply, which applies
 * each placement as an edit, while the other two add the contents of FCopyCon. The copy counts are
 * limited by MaxContourCopies, for the grid as the product of both.
 */
#include "editing/ContourCopyTools.h"
#include "editing/ContourToolConsts.h"

#include "core/Localization.h"
#include "platform/NativeXml.h"

#include <algorithm>
#include <cmath>

namespace {

// Returns null when the tool has no panel, so users of the field test it or read it through
// CountOf. The handler is attached last, after the value and tag are in place.
IDynInteger *AddCount(TBaseAction *A, const QString &Caption, int Value, int Tag, TDynChangeEvent OnChange)
{
    if (!A->Params())
        return nullptr;
    IDynInteger *f = A->Params()->AddInteger(Caption, Value);
    f->SetTag(Tag);
    f->SetAutoFocus(true);
    f->SetOnChange(OnChange);
    return f;
}

int CountOf(const IDynInteger *F, int Default)
{
    return F ? F->Value() : Default;
}

// A remembered count, at most what the field takes; it is the field's count
// shown again after a refused one.
int StoredCount(TXmlNode *Node, const char *Name, int &Last)
{
    // Only the upper bound is applied here; a node without the value gives 0.
    Last = std::min(Node->ReadInteger(Name, 0), MaxContourCopies);
    return Last;
}

QString Impossible()
{
    return TranslateText("Требуемое построение выполнить невозможно");
}

// Copies of the tool's working copies, as they stand, into the preview.
void CollectCopies(const TObjListEditSubAction &Tool, T2DElemList &Preview)
{
    // The working copies themselves are reverted for the next placement, so the preview needs its
    // own elements.
    for (int i = 0; i < Tool.GetEditCount(); ++i)
        Preview.AddCopy(*Tool.GetEditedObject(i)->NewObj);
}

void DrawPreview(TContourSubAction &Tool, const T2DElemList &Preview)
{
    for (int i = 0; i < Preview.Count(); ++i)
        Tool.DrawDynamicElem(Preview.Objects(i));
}
} // namespace

// --- a row along a direction -------------------------------------------------------------------

void TCopyAlongLine::Created()
{
    TSelectionEditSubAction::Created();
    const TDynChangeEvent changed(this, &TCopyAlongLine::ValueChanged);
    // Tags 1 for the count and 2 for the step tell ValueChanged which of the two was typed.
    FCount = AddCount(this, TranslateText("Число копий"), 1, 1, changed);
    FStep = TToolPanel::Float(this, TranslateText("Шаг копирования"), changed, 2);
    // The step starts as the fixed value.
    TToolPanel::SetValue(FStep, 20);
    if (FStep)
        FStep->SetFixed(true);
    SetHint(TranslateText("Укажите базовую точку фрагмента"));
}

void TCopyAlongLine::DoneAction()
{
    FCopyCon.Clear();
    FLineCopy.reset();
    TSelectionEditSubAction::DoneAction();
}

void TCopyAlongLine::ValueChanged(IDynControl *Sender)
{
    // A count outside 1 to MaxContourCopies is refused and nothing is rebuilt; FLastCount holds
    // the number to show again.
    if (Sender && Sender == FCount && !TToolPanel::TakeCount(FCount, 1, MaxContourCopies, FLastCount))
        return;
    // The value typed last stays typed, the other one follows from the line.
    if (Sender && Sender->Tag() == 1)
        TToolPanel::Unfix(FStep);
    else if (Sender && Sender->Tag() == 2 && FCount)
        FCount->SetFixed(false);
    DoMove();
}

// The line, the count and the step depend on one another. With the count free it follows from
// length and step; with only the count fixed the step follows; with both fixed the line gives just
// the direction. False means that no row can be built, and the preview is then empty.
bool TCopyAlongLine::Build(bool Apply)
{
    FCopyCon.Clear();
    const double l = Distance2D(FLinePos1, FLinePos2);
    // A line this short has no usable direction, and its length is the divisor below. The negated
    // test also turns away NaN.
    if (!(l > 0.001))
        return false;
    const T2DPoint u = (FLinePos2 - FLinePos1) / l;
    const bool countFixed = FCount && FCount->Fixed();
    double s = TToolPanel::Value(FStep, 20);
    double n = CountOf(FCount, 1);
    if (!countFixed) {
        // The step divides the length next, so zero, negative and NaN steps stop here.
        if (!(s >= 0.001)) {
            SetErrorHint(Impossible());
            return false;
        }
        // One more copy than there are steps, rounded to the nearest: length 100 and step 20 give
        // 6 copies, and length 95 gives 5.75, so also 6, with the last one at 100, beyond the
        // line's end.
        n = std::nearbyint(l / s + 1);
        // n stays a double until it is known to be within the limit, since a long line with a tiny
        // step can exceed the range of int. A count over the limit is not shown in the field.
        if (FCount && n <= MaxContourCopies) {
            FCount->SetValue(int(n));
            FLastCount = int(n);
        }
    } else if (!TToolPanel::Fixed(FStep)) {
        // One copy or fewer: no spacing follows from the line.
        if (n > 1) {
            // Five copies on a length of 100 stand 25 apart, the first and last on the line's
            // ends.
            s = l / (n - 1);
            TToolPanel::SetValue(FStep, s);
        }
    }
    n = std::max(n, 1.0);
    // A single copy stands at the start of the line, so its step does not matter.
    if (n > MaxContourCopies || (n > 1 && !(s >= 0.001))) {
        SetErrorHint(Impossible());
        return false;
    }
    // Also replaces the error hint of an earlier refused pass.
    SetHint(TranslateText("Задайте направление копирования"));
    for (int k = 0; k < int(n); ++k) {
        // Each placement is measured from the original position; without the revert the shifts
        // would add up from copy to copy.
        RevertAll();
        T2DTransform t;
        // Takes the base point to the line's start plus k steps, so copy 0 lies exactly on the
        // start.
        t.Translate(FLinePos1 - BindPoint + u * (k * s));
        TransformAll(t.Matrix());
        if (Apply)
            ApplyEdits(true, false);
        else
            CollectCopies(*this, FCopyCon);
    }
    // Leaves the working copies where the selection is, not at the last placement.
    RevertAll();
    return true;
}

void TCopyAlongLine::MouseMove(TShiftState Shift, int X, int Y)
{
    TSelectionEditSubAction::MouseMove(Shift, X, Y);
    const T2DPoint p = CurPoint2D();
    if (!FPointPriv)
        SetHint(TranslateText("Укажите базовую точку фрагмента"));
    else if (!FStart) {
        // Until the row has a start, the fragment itself follows the cursor by its base point.
        T2DTransform t;
        t.Translate(p - BindPoint);
        RevertAll();
        TransformAll(t.Matrix());
    } else {
        FLinePos2 = p;
        FLineCopy = std::make_unique<T2DLine>(FLinePos1, FLinePos2);
        Build(false);
    }
    RepaintView();
}

void TCopyAlongLine::Click()
{
    TSelectionEditSubAction::Click();
    const T2DPoint p = CurPoint2D();
    if (!FPointPriv) {
        BindPoint = p;
        FPointPriv = true;
        // The working copies are shown only between the first and second click; from then on
        // FCopyCon draws the row.
        DrawNewElemsFlag = true;
        SetHint(TranslateText("Укажите точку привязки первой копии"));
    } else if (!FStart) {
        // With both ends equal the line has no length, so Build refuses until the cursor moves
        // away.
        FLinePos1 = FLinePos2 = p;
        FStart = true;
        DrawNewElemsFlag = false;
        RevertAll();
        BeginOrtho(FLinePos1);
        SetHint(TranslateText("Задайте направление копирования"));
    } else {
        FLinePos2 = p;
        // A click on the start point or a refused row changes nothing, and the tool keeps waiting
        // for a direction.
        if (Distance2D(FLinePos1, FLinePos2) > 0.001 && Build(true)) {
            // Called once for the whole row, after all its copies have been applied.
            ContourChanged();
            EndOrtho();
            Finish();
        }
    }
    RepaintView();
}

void TCopyAlongLine::AfterDrawModel(TRenderer *Renderer)
{
    TSelectionEditSubAction::AfterDrawModel(Renderer);
    DrawPreview(*this, FCopyCon);
    if (FStart) {
        DrawCrossMark(FLinePos1);
        DrawArrow(FLinePos1, FLinePos2);
    }
}

void TCopyAlongLine::SaveData(TXmlNode *Node)
{
    TSelectionEditSubAction::SaveData(Node);
    Node->WriteInteger("Count", CountOf(FCount, 1));
    Node->WriteFloat("Step", TToolPanel::Value(FStep));
    // The two flags are stored with the values because they decide which value Build derives.
    Node->WriteBool("CountFixed", FCount && FCount->Fixed());
    Node->WriteBool("StepFixed", TToolPanel::Fixed(FStep));
}

void TCopyAlongLine::LoadData(TXmlNode *Node)
{
    TSelectionEditSubAction::LoadData(Node);
    if (FCount) {
        FCount->SetValue(StoredCount(Node, "Count", FLastCount));
        FCount->SetFixed(Node->ReadBool("CountFixed", false));
    }
    TToolPanel::SetValue(FStep, Node->ReadFloat("Step", 0));
    if (FStep)
        FStep->SetFixed(Node->ReadBool("StepFixed", false));
}

// --- copies along a circle ---------------------------------------------------------------------

void TCopyAlongCircle::Created()
{
    TSelectionEditSubAction::Created();
    SetHint(TranslateText("Укажите базовую точку фрагмента"));
    const TDynChangeEvent changed(this, &TCopyAlongCircle::ValueChanged);
    FAngle1 = TToolPanel::Float(this, TranslateText("Угол поворота фрагмента"), changed);
    FStep = TToolPanel::Float(this, TranslateText("Шаг"), changed);
    TToolPanel::SetValue(FStep, 60);
    FCount = AddCount(this, TranslateText("Число копий"), 6, 0, changed);
    FAround = TToolPanel::Button(this, TranslateText("Равномерно по окружности"), 0, -1, changed, true);
    FPovCopy = TToolPanel::Button(this, TranslateText("Поворот копий"), 0, -1, changed, true);
}

void TCopyAlongCircle::DoneAction()
{
    FCopyCon.Clear();
    FCircle.reset();
    TSelectionEditSubAction::DoneAction();
}

void TCopyAlongCircle::ValueChanged(IDynControl *Sender)
{
    if (Sender && Sender == FCount && !TToolPanel::TakeCount(FCount, 1, MaxContourCopies, FLastCount))
        return;
    // The step is read only when the copies are not spread evenly, so the field is enabled just
    // then.
    if (FStep)
        FStep->SetEnabled(!TToolPanel::Checked(FAround));
    DoMove();
}

bool TCopyAlongCircle::Build(bool Apply)
{
    FCopyCon.Clear();
    if (!FCircle)
        return false;
    const int n = CountOf(FCount, 6);
    if (n < 1 || n > MaxContourCopies) {
        SetErrorHint(Impossible());
        return false;
    }
    SetHint(QString());
    // Spread evenly, 6 copies stand 60 degrees apart whatever the step says; otherwise the typed
    // step is the angle between neighbours.
    const double a = TToolPanel::Checked(FAround) ? 2 * M_PI / n : TToolPanel::Value(FStep, 60) * DegToRad;
    const double turn = TToolPanel::Value(FAngle1) * DegToRad;
    // Counting starts at 1, so the first copy stands one step past angle 0. With 6 even copies the
    // last reaches 360 degrees, which is angle 0 again.
    for (int k = 1; k <= n; ++k) {
        const T2DPoint q = PolarPoint2D(FCircle->Center, FCircle->CirRadius, k * a);
        T2DTransform t;
        t.Translate(q - BindPoint);
        // The turn acts before the shift and about the base point, so the base point still lands
        // on q. With 4 even copies, a fragment angle of 10 and turning copies, the turns are 100,
        // 190, 280 and 370 degrees; without turning copies each is 10.
        t.Rotate(BindPoint, turn + (TToolPanel::Checked(FPovCopy) ? k * a : 0));
        RevertAll();
        TransformAll(t.Matrix());
        if (Apply)
            ApplyEdits(true, false);
        else
            CollectCopies(*this, FCopyCon);
    }
    RevertAll();
    return true;
}

void TCopyAlongCircle::MouseMove(TShiftState Shift, int X, int Y)
{
    TSelectionEditSubAction::MouseMove(Shift, X, Y);
    if (!FPointPriv)
        SetHint(TranslateText("Укажите базовую точку фрагмента"));
    else if (!EsCircle) {
        // Other elements, or none, leave the last arc or circle chosen, so a click takes that one
        // even if the cursor has moved off it.
        if (T2DElement *e = GetElemUnderCursor(); e && (e->IsArc() || e->IsCircle()))
            FCurElem = e;
    } else
        Build(false);
    RepaintView();
}

void TCopyAlongCircle::Click()
{
    TSelectionEditSubAction::Click();
    if (!FPointPriv) {
        BindPoint = CurPoint2D();
        FPointPriv = true;
        EsCircle = false;
        SetHint(TranslateText("Укажите окружность или дугу для копирования"));
    } else if (!EsCircle) {
        // Nothing to copy along has been pointed at yet; the tool stays in this step.
        if (!FCurElem)
            return;
        // The tool keeps its own circle, so later builds do not depend on the picked element. An
        // arc stands for its full circle.
        FCircle = std::make_unique<T2DCircle>();
        if (FCurElem->IsArc()) {
            FCircle->Center = FCurElem->AsArc().Center;
            FCircle->CirRadius = FCurElem->AsArc().ArcRadius();
        } else {
            FCircle->Center = FCurElem->AsCircle().Center;
            FCircle->CirRadius = FCurElem->AsCircle().CirRadius;
        }
        FCurElem = nullptr;
        EsCircle = true;
        // Shows the copies at once, without waiting for a mouse move.
        Build(false);
    } else if (Build(true)) {
        ContourChanged();
        Finish();
    }
    RepaintView();
}

void TCopyAlongCircle::AfterDrawModel(TRenderer *Renderer)
{
    TSelectionEditSubAction::AfterDrawModel(Renderer);
    DrawPreview(*this, FCopyCon);
    DrawHighlightedElem(FCurElem);
}

void TCopyAlongCircle::SaveData(TXmlNode *Node)
{
    TSelectionEditSubAction::SaveData(Node);
    Node->WriteBool("FullCircle", TToolPanel::Checked(FAround));
    Node->WriteBool("Rotate", TToolPanel::Checked(FPovCopy));
    Node->WriteInteger("Count", CountOf(FCount, 6));
    Node->WriteFloat("Step", TToolPanel::Value(FStep));
    Node->WriteFloat("StartAngle", TToolPanel::Value(FAngle1));
}

void TCopyAlongCircle::LoadData(TXmlNode *Node)
{
    TSelectionEditSubAction::LoadData(Node);
    TToolPanel::SetChecked(FAround, Node->ReadBool("FullCircle", false));
    TToolPanel::SetChecked(FPovCopy, Node->ReadBool("Rotate", false));
    if (FCount)
        FCount->SetValue(StoredCount(Node, "Count", FLastCount));
    TToolPanel::SetValue(FStep, Node->ReadFloat("Step", 0));
    TToolPanel::SetValue(FAngle1, Node->ReadFloat("StartAngle", 0));
    // The loaded check may differ from the one before, so the step field is brought in line with
    // it here too.
    if (FStep)
        FStep->SetEnabled(!TToolPanel::Checked(FAround));
}

// --- one copy by two points ----------------------------------------------------------------------

void TCopyByPoints::Created()
{
    TSelectionEditSubAction::Created();
    // Nothing new is drawn until the base point is known.
    DrawNewElemsFlag = false;
    const TDynChangeEvent changed(this, &TCopyByPoints::ValueChanged);
    FAngle = TToolPanel::Float(this, TranslateText("Угол"), changed);
    FMst = TToolPanel::Float(this, TranslateText("Масштаб копии"), changed);
    TToolPanel::SetValue(FMst, 1);
    SetHint(TranslateText("Укажите базовую точку фрагмента"));
}

void TCopyByPoints::DoneAction()
{
    SetHint(TranslateText("Укажите базовую точку фрагмента"));
    FCopyCon.Clear();
    TSelectionEditSubAction::DoneAction();
}

void TCopyByPoints::ValueChanged(IDynControl *)
{
    // Scales below 0.001, negative ones and NaN among them, go back to 1; a zero scale would
    // collapse the copy onto its base point.
    if (!(TToolPanel::Value(FMst, 1) >= 0.001))
        TToolPanel::SetValue(FMst, 1);
    DoMove();
}

void TCopyByPoints::Build(const T2DPoint &P)
{
    double scale = TToolPanel::Value(FMst, 1);
    if (!(scale >= 0.001))
        scale = 1;
    // Read from the last call up: the fragment is scaled about its base point, turned about it,
    // and then shifted so that the base point falls on P. With the base at (10, 0), scale 2, angle
    // 0 and P at (50, 0), the point (15, 0) ends at (60, 0), twice its old distance from the base.
    T2DTransform t;
    t.Translate(P - FBindPoint);
    t.Rotate(FBindPoint, TToolPanel::Value(FAngle) * DegToRad);
    t.Translate(FBindPoint);
    t.Scale(scale);
    t.Translate(T2DPoint{0, 0} - FBindPoint);
    // Reverted only beforehand, so the working copies stay at P after the call, unlike in the
    // other tools of this file.
    RevertAll();
    TransformAll(t.Matrix());
    FCopyCon.Clear();
    CollectCopies(*this, FCopyCon);
}

void TCopyByPoints::MouseMove(TShiftState Shift, int X, int Y)
{
    TSelectionEditSubAction::MouseMove(Shift, X, Y);
    if (FPointPriv)
        Build(CurPoint2D());
}

void TCopyByPoints::Click()
{
    TSelectionEditSubAction::Click();
    if (!FPointPriv) {
        FBindPoint = CurPoint2D();
        FPointPriv = true;
        DrawNewElemsFlag = true;
        BeginOrtho(FBindPoint);
        SetHint(TranslateText("Укажите точку привязки копии"));
        return;
    }
    // Built again for the clicked point, so the copy does not depend on the last mouse move.
    // FPointPriv stays set and Finish is not called here.
    Build(CurPoint2D());
    AddElem(&FCopyCon, true, true);
}

void TCopyByPoints::AfterDrawModel(TRenderer *Renderer)
{
    TSelectionEditSubAction::AfterDrawModel(Renderer);
    DrawPreview(*this, FCopyCon);
    if (FPointPriv)
        DrawArrow(FBindPoint, CurPoint2D());
}

void TCopyByPoints::SaveData(TXmlNode *Node)
{
    TSelectionEditSubAction::SaveData(Node);
    Node->WriteFloat("Angle", TToolPanel::Value(FAngle));
    Node->WriteFloat("Scale", TToolPanel::Value(FMst, 1));
}

void TCopyByPoints::LoadData(TXmlNode *Node)
{
    TSelectionEditSubAction::LoadData(Node);
    const double s = Node->ReadFloat("Scale", 0);
    // A node without a scale reads as 0 and gives 1.
    TToolPanel::SetValue(FMst, s >= 0.001 ? s : 1);
}

// --- a grid of copies ----------------------------------------------------------------------------

void TCopyAlongGrid::Created()
{
    TSelectionEditSubAction::Created();
    const TDynChangeEvent changed(this, &TCopyAlongGrid::ValueChanged);
    FAngle = TToolPanel::Float(this, TranslateText("Угол поворота фрагмента"), changed);
    FCountX = AddCount(this, TranslateText("Число копий по Х"), 5, 0, changed);
    FStepX = TToolPanel::Float(this, TranslateText("Шаг по Х"), changed);
    TToolPanel::SetValue(FStepX, 100);
    FCountY = AddCount(this, TranslateText("Число копий по Y"), 5, 0, changed);
    FStepY = TToolPanel::Float(this, TranslateText("Шаг по Y"), changed);
    TToolPanel::SetValue(FStepY, 100);
    SetHint(TranslateText("Укажите базовую точку фрагмента"));
}

void TCopyAlongGrid::DoneAction()
{
    FCopyCon.Clear();
    TSelectionEditSubAction::DoneAction();
}

void TCopyAlongGrid::ValueChanged(IDynControl *Sender)
{
    if (Sender && Sender == FCountX && !TToolPanel::TakeCount(FCountX, 1, MaxContourCopies, FLastCountX))
        return;
    if (Sender && Sender == FCountY && !TToolPanel::TakeCount(FCountY, 1, MaxContourCopies, FLastCountY))
        return;
    DoMove();
}

// Returns false only when the grid has too many copies. Fewer than one column is not an error and
// yields an empty list, while fewer than one row counts as one.
bool TCopyAlongGrid::Build(const T2DPoint &P)
{
    FCopyCon.Clear();
    const int cx = CountOf(FCountX, 5), cy = std::max(CountOf(FCountY, 5), 1);
    if (cx < 1)
        return true;
    // Each field may be within the limit and the grid still far over it. The product is taken as
    // double because two large counts would overflow int.
    if (double(cx) * cy > MaxContourCopies) {
        SetErrorHint(Impossible());
        return false;
    }
    SetHint(TranslateText("Укажите точку привязки сетки"));
    const double sx = TToolPanel::Value(FStepX, 100), sy = TToolPanel::Value(FStepY, 100);
    const double a = TToolPanel::Value(FAngle) * DegToRad;
    for (int r = 0; r < cy; ++r)
        for (int c = 0; c < cx; ++c) {
            T2DTransform t;
            // With both steps 100, the copy in column 2 of row 1 has its base point at P + (200,
            // 100).
            t.Translate(P - BindPoint + T2DPoint{c * sx, r * sy});
            // Each copy turns about its own base point; the rows and columns stay parallel to the
            // axes.
            t.Rotate(BindPoint, a);
            RevertAll();
            TransformAll(t.Matrix());
            CollectCopies(*this, FCopyCon);
        }
    RevertAll();
    return true;
}

void TCopyAlongGrid::MouseMove(TShiftState Shift, int X, int Y)
{
    TSelectionEditSubAction::MouseMove(Shift, X, Y);
    if (!FPointPriv)
        SetHint(TranslateText("Укажите базовую точку фрагмента"));
    else
        Build(CurPoint2D());
    RepaintView();
}

void TCopyAlongGrid::Click()
{
    TSelectionEditSubAction::Click();
    if (!FPointPriv) {
        BindPoint = CurPoint2D();
        FPointPriv = true;
        SetHint(TranslateText("Укажите точку привязки сетки"));
        // The first click already shows the grid, its first copy at the base point.
        Build(CurPoint2D());
    } else if (Build(CurPoint2D())) {
        // The condition has just refilled FCopyCon for the clicked point, so what is added matches
        // the click and the current fields.
        AddElem(&FCopyCon, true, true);
        Finish();
    }
    RepaintView();
}

void TCopyAlongGrid::AfterDrawModel(TRenderer *Renderer)
{
    TSelectionEditSubAction::AfterDrawModel(Renderer);
    DrawPreview(*this, FCopyCon);
}

void TCopyAlongGrid::SaveData(TXmlNode *Node)
{
    TSelectionEditSubAction::SaveData(Node);
    Node->WriteFloat("Angle", TToolPanel::Value(FAngle));
    Node->WriteFloat("StepX", TToolPanel::Value(FStepX, 100));
    Node->WriteFloat("StepY", TToolPanel::Value(FStepY, 100));
    Node->WriteInteger("CountX", CountOf(FCountX, 5));
    Node->WriteInteger("CountY", CountOf(FCountY, 5));
}

void TCopyAlongGrid::LoadData(TXmlNode *Node)
{
    TSelectionEditSubAction::LoadData(Node);
    TToolPanel::SetValue(FAngle, Node->ReadFloat("Angle", 0));
    TToolPanel::SetValue(FStepX, Node->ReadFloat("StepX", 0));
    TToolPanel::SetValue(FStepY, Node->ReadFloat("StepY", 0));
    // Each count has its own remembered value, so a refused entry in one field does not bring back
    // the number of the other.
    if (FCountX)
        FCountX->SetValue(StoredCount(Node, "CountX", FLastCountX));
    if (FCountY)
        FCountY->SetValue(StoredCount(Node, "CountY", FLastCountY));
}
