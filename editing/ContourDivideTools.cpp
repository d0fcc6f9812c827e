/*
 * Runs two interactive cutting tools: one divides an element into equal parts or just marks the
 * division points, the other removes the stretch between two picked points. While nothing is
 * picked, mouse moves put a copy of the element under the cursor in FCutElem and its original in
 * FSrcElem. Clicks raise the stage in FPointNum, and the following moves update the angle or point
 * that belongs to that stage. Geometry is computed on the copy, so it stays usable after the
 * original has been deleted from the contour. The reset methods return to stage 0, where hovering
 * picks again.
 */
#include "editing/ContourDivideTools.h"
#include "editing/ContourToolConsts.h"

#include "core/Localization.h"
#include "editing/DynParameters.h"
#include "geometry/GeomAlgorithm2d.h"
#include "geometry/GeomConsts.h"
#include "platform/NativeXml.h"

#include <algorithm>
#include <cmath>

namespace {

// The element under the cursor when a cutting tool can take it.
std::unique_ptr<T2DElement> Pickable(TContourEditorAction *Ed, T2DElement *&Src)
{
    // Src and the returned copy are set together: both are null when nothing suitable is hit, so a
    // caller can test the copy alone. Elements of the auxiliary contour are refused even if their
    // type fits.
    Src = Ed->ElemUnderCursor();
    if (!Src || !(Src->IsLine() || Src->IsArc() || Src->IsCircle()) || Ed->AuxContour()->IndexOf(Src) >= 0) {
        Src = nullptr;
        return nullptr;
    }
    return Src->MakeCopy();
}

// A copy of a line or an arc running from A to B.
std::unique_ptr<T2DElement> CopyWithEnds(const T2DElement &E, const T2DPoint &A, const T2DPoint &B)
{
    // Everything except the two ends comes from the copy. An arc keeps its center and sense, so A
    // and B must lie on its circle and follow its direction. A whole circle must not be passed,
    // since whatever is not a line is treated as an arc.
    std::unique_ptr<T2DElement> c = E.MakeCopy();
    if (c->IsLine()) {
        c->AsLine().Pos1 = A;
        c->AsLine().Pos2 = B;
    } else {
        c->AsArc().Pos1 = A;
        c->AsArc().Pos2 = B;
    }
    return c;
}

// Angle from the arc's start to P's direction, in the arc's sense, in [0, 2π).
double SweepTo(const T2DArc &A, const T2DPoint &P)
{
    // With the start at 350 degrees and P at 10, the difference is -340. A true ArcDir keeps it
    // and the last line adds a full turn, giving 20; a false ArcDir negates it, giving 340.
    double a = Angle2D(A.Center, P) - A.Pos1Angle();
    if (!A.ArcDir)
        a = -a;
    a = std::fmod(a, 2 * M_PI);
    return a < 0 ? a + 2 * M_PI : a;
}
} // namespace

// --- dividing into N parts -------------------------------------------------------------------

void TCutElemNPartsSubAction::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
    const TContourEditorImages &img = *Editor()->BtnImages();
    // Both mode buttons share one handler, which tells them apart by Sender.
    const TDynChangeEvent mode(this, &TCutElemNPartsSubAction::ModeChanged);
    FRazbitTochki =
        TToolPanel::Button(this, TranslateText("Отметить только точки разбиения"), 0, img.DividePoints, mode);
    FRazbitNaN = TToolPanel::Button(this, TranslateText("Разбить элемент на N частей"), 1, img.DivideElems, mode);
    // The count control exists only when there is a parameter panel, which is why FCount is tested
    // before each use while FCountValue holds the number that Divide reads.
    if (Params()) {
        FSeparator = Params()->AddSeparator();
        FCount = Params()->AddInteger(TranslateText("Количество частей"), FCountValue);
        FCount->SetOnChange(TDynChangeEvent(this, &TCutElemNPartsSubAction::CountChanged));
    }
    FAngle = TToolPanel::Float(this, TranslateText("Угол"),
                               TDynChangeEvent(this, &TCutElemNPartsSubAction::AngleTyped));
    TToolPanel::CheckOnly({FRazbitTochki, FRazbitNaN}, FDivide ? FRazbitNaN : FRazbitTochki);
    ResetDivide();
}

void TCutElemNPartsSubAction::DoneAction()
{
    FCutElem.reset();
    TContourSubAction::DoneAction();
}

void TCutElemNPartsSubAction::SaveData(TXmlNode *Node)
{
    Node->WriteBool("Mode", FDivide, false);
    Node->WriteInteger("Count", FCountValue, 0);
}

void TCutElemNPartsSubAction::LoadData(TXmlNode *Node)
{
    if (Node->ReadBool("Mode", false)) {
        FDivide = true;
        // Uses the buttons that Created makes, so Created has to run before saved settings are
        // loaded.
        TToolPanel::CheckOnly({FRazbitTochki, FRazbitNaN}, FRazbitNaN);
    }
    // A damaged count is brought into the field's bounds.
    FCountValue = std::clamp(Node->ReadInteger("Count", 6), 2, MaxDivideParts);
    if (FCount)
        FCount->SetValue(FCountValue);
}

void TCutElemNPartsSubAction::ModeChanged(IDynControl *Sender)
{
    FDivide = Sender == FRazbitNaN;
    TToolPanel::CheckOnly({FRazbitTochki, FRazbitNaN}, static_cast<IDynButton *>(Sender));
}

void TCutElemNPartsSubAction::CountChanged(IDynControl *)
{
    // A count under 2 is raised in the control first, so the user sees the number that is really
    // in force.
    if (FCount->Value() < 2)
        FCount->SetValue(2);
    TToolPanel::TakeCount(FCount, 2, MaxDivideParts, FCountValue);
}

void TCutElemNPartsSubAction::AngleTyped(IDynControl *)
{
    // At stage 1 a circle is already picked, so entering an angle finishes the division just as a
    // click would. At stage 0 there is nothing to divide and the angle is ignored.
    if (FPointNum > 0)
        DoClick();
}

void TCutElemNPartsSubAction::ResetDivide()
{
    FPointNum = 0;
    FCutElem.reset();
    TToolPanel::Show(FAngle, false);
    // Releases the lock that Click puts on the count while a circle waits for its start angle.
    if (FCount)
        FCount->SetFixed(false);
    SetCursor(acPicker);
    UpdateHint();
    RepaintView();
}

void TCutElemNPartsSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TContourSubAction::MouseMove(Shift, X, Y);
    // Once a circle is picked, hovering must not replace it, so moves only turn the start angle.
    // In all other cases the element under the cursor is picked afresh.
    if (FPointNum > 0 && FCutElem && FCutElem->IsCircle()) {
        const T2DPoint c = FCutElem->AsCircle().Center, p = CurPoint2D();
        // An angle fixed in the field wins over the cursor, and at the center there is no
        // direction to measure, so the last angle stays.
        if (!TToolPanel::Fixed(FAngle) && !IsEqualPoints2D(c, p)) {
            double a = Angle2D(c, p) / DegToRad;
            // The remainder lies between -180 and 180, and negative values are then shifted by a
            // full turn: 270 becomes -90 and then 270 again.
            a = std::remainder(a, 360.0);
            FAngleValue = a < 0 ? a + 360 : a;
            TToolPanel::SetValue(FAngle, FAngleValue);
        }
    } else
        FCutElem = Pickable(Editor(), FSrcElem);
    RepaintView();
}

// Computes points and optional parts without touching the contour, so a false result leaves the
// drawing as it was. A null Parts means that only the points are wanted.
bool TCutElemNPartsSubAction::Divide(T2DElemList *Parts, std::vector<T2DPoint> &Points) const
{
    const int n = FCountValue;
    const T2DElement &e = *FCutElem;
    // Parts shorter than the tolerance would vanish from the contour.
    if (n < 2 || !(e.ObjLength() / n >= GeomAccuracy))
        return false;
    // N parts need N + 1 points: a line of length 10 in 4 parts gets points at 0, 2.5, 5, 7.5 and
    // 10.
    Points.resize(size_t(n) + 1);
    if (e.IsLine() || e.IsArc()) {
        for (int i = 0; i <= n; ++i)
            e.PointOn(double(i) / n, Points[size_t(i)]);
        // The outer points are taken from the element itself instead of the computed values, so
        // rounding cannot detach the parts from neighbouring elements.
        GetElemEndPoint(e, true, Points[0]);
        GetElemEndPoint(e, false, Points[size_t(n)]);
        // Adjacent parts use the same stored point, so they meet exactly.
        if (Parts)
            for (int i = 0; i < n; ++i)
                Parts->Add(CopyWithEnds(e, Points[size_t(i)], Points[size_t(i) + 1]));
    } else {
        const T2DCircle &c = e.AsCircle();
        const double a0 = FAngleValue * DegToRad;
        // The angle can come from a typed field, and a value that is not finite would spoil every
        // point.
        if (!std::isfinite(a0))
            return false;
        for (int i = 0; i <= n; ++i)
            Points[size_t(i)] = PolarPoint2D(c.Center, c.CirRadius, a0 + 2 * M_PI * i / n);
        // The last angle is a full turn past the first, and rounding could leave a tiny gap;
        // copying the first point closes the ring. With 4 parts from 30 degrees the points are at
        // 30, 120, 210, 300 and 30 again.
        Points[size_t(n)] = Points[0];
        if (Parts)
            for (int i = 0; i < n; ++i) {
                // The points follow growing angles and the arcs must run the same way; in the
                // other sense each of 4 arcs would cover 270 degrees instead of 90.
                auto p = std::make_unique<T2DArc>(Points[size_t(i)], Points[size_t(i) + 1], c.Center, true);
                p->Data = c.Data;
                p->SetColor(c.Color());
                Parts->Add(std::move(p));
            }
    }
    return true;
}

void TCutElemNPartsSubAction::Click()
{
    TContourSubAction::Click();
    FIsError = false;
    if (!FCutElem) {
        RepaintView();
        return;
    }
    // A circle has no natural start, so its first click only picks it and asks for an angle. Lines
    // and arcs skip this stage and are divided at once.
    if (FCutElem->IsCircle() && FPointNum == 0) {
        SetCursor(acPointer);
        TToolPanel::Show(FAngle, true);
        // Unfixing lets the cursor drive the angle again, as MouseMove leaves a fixed value alone.
        // The count is locked until ResetDivide.
        TToolPanel::Unfix(FAngle);
        if (FCount)
            FCount->SetFixed(true);
        FPointNum = 1;
        UpdateHint();
        DoMove();
        RepaintView();
        return;
    }
    // Takes the angle from the field, with the last cursor angle as the fallback, before Divide
    // reads FAngleValue.
    if (FPointNum > 0)
        FAngleValue = TToolPanel::Value(FAngle, FAngleValue);
    T2DElemList parts;
    std::vector<T2DPoint> pts;
    if (!Divide(FDivide ? &parts : nullptr, pts)) {
        // The stage and the picked element are kept, so the user can change the input and click
        // again.
        FIsError = true;
        UpdateHint();
        RepaintView();
        return;
    }
    if (FDivide) {
        // Reached only after Divide has succeeded, so the original is not removed unless its
        // replacement parts exist.
        DeleteElem(FSrcElem);
        AddElem(&parts, true, false);
    } else
        for (const T2DPoint &p : pts)
            Editor()->BindPoints2D().Add(p);
    FCutElem.reset();
    ResetDivide();
}

void TCutElemNPartsSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    DrawHighlightedElem(FCutElem.get());
    if (FPointNum > 0 && FCutElem && FCutElem->IsCircle()) {
        // Reads the angle in the same way as Click, so the mark shows where the first division
        // point will fall.
        const T2DCircle &c = FCutElem->AsCircle();
        DrawCrossMark(PolarPoint2D(c.Center, c.CirRadius, TToolPanel::Value(FAngle, FAngleValue) * DegToRad));
    }
}

void TCutElemNPartsSubAction::UpdateHint()
{
    if (FIsError) {
        SetErrorHint(TranslateText("Требуемое построение выполнить невозможно"));
        return;
    }
    SetHint(FCutElem && FCutElem->IsCircle() && FPointNum > 0 ? TranslateText("Укажите начальный угол разбиения")
                                                               : TranslateText("Укажите элемент"));
}

// --- cutting out between two points ----------------------------------------------------------

void TCutElem2Points::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
    ResetCut();
}

void TCutElem2Points::DoneAction()
{
    TContourSubAction::DoneAction();
    FCutElem.reset();
    FArc1.reset();
    FArc2.reset();
}

// Also drops both candidate arcs, which would otherwise carry over into the next cut.
void TCutElem2Points::ResetCut()
{
    FPointNum = 0;
    FCutElem.reset();
    FArc1.reset();
    FArc2.reset();
    SetCursor(acPicker);
    UpdateHint();
    RepaintView();
}

void TCutElem2Points::MouseMove(TShiftState Shift, int X, int Y)
{
    TContourSubAction::MouseMove(Shift, X, Y);
    const T2DPoint c = CurPoint2D();
    if (FPointNum == 0)
        FCutElem = Pickable(Editor(), FSrcElem);
    else if (FCutElem) {
        // Starts from the stored point, so when the cursor is at the center and has no direction,
        // the previous position is kept.
        T2DPoint p = FPointNum == 1 ? FFirstPoint : FSecondPoint;
        // The projection is onto the endless line, so the point may fall beyond either end of the
        // segment; CutLine deals with that case.
        if (FCutElem->IsLine())
            p = ProjectPointOnLine2D(c, FCutElem->AsLine().Pos1, FCutElem->AsLine().LineDir());
        else {
            const T2DPoint m = FCutElem->IsArc() ? FCutElem->AsArc().Center : FCutElem->AsCircle().Center;
            const double r = FCutElem->IsArc() ? FCutElem->AsArc().ArcRadius() : FCutElem->AsCircle().CirRadius;
            if (!IsEqualPoints2D(c, m))
                p = PolarPoint2D(m, r, Angle2D(m, c));
        }
        // Stage 1 moves the first point and stage 2 the second. From stage 3 on both stay frozen,
        // because the arcs have been built from them.
        if (FPointNum == 1)
            FFirstPoint = p;
        else if (FPointNum == 2)
            FSecondPoint = p;
        if (FCutElem->IsCircle() && FPointNum > 2) {
            // An arc that has already been handed over counts as extremely far away, so the
            // remaining one is chosen wherever the cursor is.
            const double d1 = FArc1 ? FArc1->DistanceToPoint(c) : 1e21;
            const double d2 = FArc2 ? FArc2->DistanceToPoint(c) : 1e21;
            FCurArc1 = d1 < d2;
        }
    }
    RepaintView();
}

// An empty list is a valid result: the cut covered the whole element and nothing takes its place.
// FSrcElem is cleared because its element has just been deleted.
void TCutElem2Points::Replace(T2DElemList &Pieces)
{
    DeleteElem(FSrcElem);
    FSrcElem = nullptr;
    AddElem(&Pieces, true, false);
}

void TCutElem2Points::CutLine()
{
    const T2DLine &l = FCutElem->AsLine();
    T2DPoint p1 = FFirstPoint, p2 = FSecondPoint;
    // P1 is the point nearer the line's start.
    const double gap = Distance2D(p1, p2);
    // The unit vector from p1 to p2 gives 1 against the line's direction when the order is right
    // and -1 when reversed. On a line from 0 to 10, picks at 7 and 3 become 3 and 7, leaving 0 to
    // 3 and 7 to 10. Coinciding points skip the division by zero and split the line there.
    if (gap > GeomTinyEps && Dot2D((p2 - p1) * (1 / gap), l.NormDir()) <= 1 - GeomAccuracy)
        std::swap(p1, p2);
    // A point beyond an end means the cut runs out through that end: on a line from 0 to 10, picks
    // at -2 and 3 leave only 3 to 10. With both points outside, nothing is changed.
    const bool on1 = l.DistanceToPoint(p1) < GeomAccuracy, on2 = l.DistanceToPoint(p2) < GeomAccuracy;
    if (!on1 && !on2)
        return;
    T2DElemList pieces;
    if (on1 && Distance2D(l.Pos1, p1) > GeomAccuracy)
        pieces.Add(CopyWithEnds(l, l.Pos1, p1));
    if (on2 && Distance2D(p2, l.Pos2) > GeomAccuracy)
        pieces.Add(CopyWithEnds(l, p2, l.Pos2));
    Replace(pieces);
}

void TCutElem2Points::CutArc()
{
    const T2DArc &a = FCutElem->AsArc();
    T2DPoint p1 = FFirstPoint, p2 = FSecondPoint;
    const bool on1 = a.DistanceToPoint(p1) < GeomAccuracy, on2 = a.DistanceToPoint(p2) < GeomAccuracy;
    if (!on1 && !on2)
        return;
    T2DElemList pieces;
    auto add = [&](const T2DPoint &From, const T2DPoint &To) {
        auto c = CopyWithEnds(a, From, To);
        // A piece of no length would read as a whole circle.
        if (Distance2D(From, To) > GeomAccuracy && c->ObjLength() > GeomAccuracy)
            pieces.Add(std::move(c));
    };
    if (on1 && on2) {
        // Ordered along the arc: over a half turn the straight distance
        // from the start misorders the points.
        if (SweepTo(a, p1) > SweepTo(a, p2))
            std::swap(p1, p2);
        // On an arc from 0 to 300 degrees with picks at 280 and 100, the sweeps put 100 first, so
        // 0 to 100 and 280 to 300 remain.
        add(a.Pos1, p1);
        add(p2, a.Pos2);
    } else if (on1) {
        // The point off the arc shows which end is cut away: the end nearer to it. On an arc from
        // 0 to 90 degrees with p1 at 45 and p2 at 350, the start is nearer, so 45 to 90 remains.
        if (Distance2D(p2, a.Pos1) < Distance2D(p2, a.Pos2))
            add(p1, a.Pos2);
        else
            add(a.Pos1, p1);
    } else {
        if (Distance2D(p1, a.Pos1) < Distance2D(p1, a.Pos2))
            add(p2, a.Pos2);
        else
            add(a.Pos1, p2);
    }
    Replace(pieces);
}

bool TCutElem2Points::SplitCircle()
{
    const T2DCircle &c = FCutElem->AsCircle();
    // Coinciding points do not define two arcs, so the circle is left alone and Click stays at
    // stage 2 for another second point.
    if (Distance2D(FFirstPoint, FSecondPoint) < GeomAccuracy)
        return false;
    // The two arcs share their ends and center but run in opposite senses, so together they cover
    // the whole circle.
    FArc1 = std::make_unique<T2DArc>(FFirstPoint, FSecondPoint, c.Center, false);
    FArc1->Data = c.Data;
    FArc1->SetColor(c.Color());
    FArc2 = std::make_unique<T2DArc>(FFirstPoint, FSecondPoint, c.Center, true);
    FArc2->Data = c.Data;
    FArc2->SetColor(c.Color());
    DeleteElem(FSrcElem);
    FSrcElem = nullptr;
    ContourChanged();
    return true;
}

void TCutElem2Points::KeepArc()
{
    // A reference is needed because release() must empty the member itself: the contour takes the
    // arc, and the null left behind tells later code that it has been used.
    std::unique_ptr<T2DArc> &keep = FCurArc1 && FArc1 ? FArc1 : FArc2;
    if (!keep)
        return;
    AddElem(keep.release(), true, false);
}

void TCutElem2Points::Click()
{
    TContourSubAction::Click();
    FIsError = false;
    if (FCutElem) {
        if (FCutElem->IsLine() && FPointNum == 2) {
            CutLine();
            ResetCut();
        } else if (FCutElem->IsArc() && FPointNum == 2) {
            CutArc();
            ResetCut();
        } else if (FCutElem->IsCircle() && FPointNum == 2) {
            if (!SplitCircle()) {
                FIsError = true;
                UpdateHint();
                return;
            }
        } else if (FCutElem->IsCircle() && FPointNum > 2) {
            // Stage 3 adds the arc nearer the cursor and stage 4 the remaining one, after which
            // the tool resets. The stage is saved first so that the test does not depend on what
            // KeepArc does.
            const int step = FPointNum;
            KeepArc();
            if (step == 4)
                ResetCut();
        }
        // ResetCut clears FCutElem, so a finished cut stays at stage 0 while an unfinished one
        // moves on. The stage is raised before DoMove so that the new stage's point is the one
        // updated.
        if (FCutElem) {
            ++FPointNum;
            DoMove();
        }
    }
    UpdateHint();
    RepaintView();
}

void TCutElem2Points::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    if (!FCutElem)
        return;
    if (FPointNum > 0) {
        DrawHighlightedElem(FCutElem.get());
        DrawCrossMark(FFirstPoint);
        if (FPointNum > 1)
            DrawCrossMark(FSecondPoint);
    }
    if (FCutElem->IsCircle() && FPointNum > 2) {
        // The arc that a click would keep is drawn differently from the other, following the
        // choice made in MouseMove.
        const T2DArc *keep = FCurArc1 ? FArc1.get() : FArc2.get();
        const T2DArc *other = FCurArc1 ? FArc2.get() : FArc1.get();
        DrawSelectorElem(keep, false);
        DrawDynamicElem(other);
    } else
        DrawSelectedElem(FCutElem.get());
}

void TCutElem2Points::UpdateHint()
{
    if (FIsError) {
        SetErrorHint(TranslateText("Требуемое построение выполнить невозможно"));
        return;
    }
    switch (FPointNum) {
    case 0: SetHint(TranslateText("Укажите элемент")); break;
    case 1: SetHint(TranslateText("Укажите первую точку")); break;
    case 2: SetHint(TranslateText("Укажите вторую точку")); break;
    case 3: SetHint(TranslateText("Укажите, какую дугу оставить")); break;
    default: break;
    }
}
