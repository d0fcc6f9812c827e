/*
 * Holds three drawing tools that share one pattern: the first click fixes a start point, a centre
 * or an existing element, mouse moves rebuild a preview from the cursor and the fixed panel
 * fields, and a later click hands the result to the contour. A typed value refreshes the preview
 * through DoMove and, once it is sufficient, issues the click itself. The preview builders also
 * write cursor measurements back to fields that are not fixed, so the panel follows the mouse.
 */
#include "editing/ContourSequenceTools.h"
#include "editing/ContourToolConsts.h"

#include "core/Localization.h"
#include "editing/DynParameters.h"
#include "kernel3d/Designer3D.h"
#include "platform/NativeXml.h"

#include <cmath>

namespace {
// Points closer than this count as one: shorter lines are not added, and a chain ending this near
// its start needs no closing.
constexpr double Tol = 0.001;

// Brings an angle into 0 up to but not including 360. fmod keeps the sign, so -90 needs the added
// turn and gives 270; a tiny negative value can round to 360 in that sum, which the last line
// turns into 0.
double Degrees360(double Rad)
{
    double d = std::fmod(Rad / DegToRad, 360.0);
    if (d < 0)
        d += 360;
    return d >= 360 ? 0 : d;
}

// An arc from S through M to E; nil when the three points make no circle.
std::unique_ptr<T2DArc> Arc3(const T2DPoint &S, const T2DPoint &M, const T2DPoint &E)
{
    // The centre is computed only from three distinct points. Equal S and E are refused as well,
    // so this never makes a full circle.
    if (Distance2D(S, M) < Tol || Distance2D(M, E) < Tol || Distance2D(S, E) < Tol)
        return nullptr;
    T2DPoint c;
    if (!CircleCenter2D(S, M, E, c))
        return nullptr;
    // Two arcs join S and E on the same circle. If M does not lie on the one built first, the
    // other direction is the one that passes through it.
    auto a = std::make_unique<T2DArc>(S, E, c, true);
    if (a->DistanceToPoint(M) > Tol)
        a->InvertDir();
    return a;
}
} // namespace

// --- chains of lines and arcs ------------------------------------------------------------------

void TAddSequenceSubAction::Created()
{
    TAddSubAction::Created();
    const TContourEditorImages &img = *Editor()->BtnImages();
    const TDynChangeEvent mode(this, &TAddSequenceSubAction::ModeClick);
    // The tags are the mode values, which ModeClick compares.
    FBtnLine = TToolPanel::Button(this, TranslateText("Линия"), asmLine, img.Line, mode);
    FBtnArc = TToolPanel::Button(this, TranslateText("Дуга"), asmArc, img.Arc, mode);
    TToolPanel::CheckOnly({FBtnLine, FBtnArc}, FBtnLine);
    if (Params())
        FSep = Params()->AddSeparator();
    const TDynChangeEvent close(this, &TAddSequenceSubAction::CloseClick);
    FBtnClose = TToolPanel::Button(this, TranslateText("Замкнуть"), 0, img.CloseContour, close);
    FMenuClose = TToolPanel::Button(this, TranslateText("Замкнуть"), 0, img.CloseContour, close);
    // There is nothing to close until a chain has moved away from its first point;
    // UpdateCloseButtons enables both buttons then.
    for (IDynButton *b : {FBtnClose, FMenuClose})
        if (b)
            b->SetEnabled(false);
    const TDynChangeEvent changed(this, &TAddSequenceSubAction::ValueChanged);
    FLength = TToolPanel::Float(this, TranslateText("Длина"), changed);
    FAngle = TToolPanel::Float(this, TranslateText("Угол"), changed);
    TToolPanel::Show(FLength, false);
    TToolPanel::Show(FAngle, false);
    UpdateHint();
}

void TAddSequenceSubAction::DoneAction()
{
    FCurElem.reset();
    TAddSubAction::DoneAction();
}

void TAddSequenceSubAction::SetMode(TAddSequenceMode Value)
{
    FMode = Value;
    TToolPanel::CheckOnly({FBtnLine, FBtnArc}, Value == asmArc ? FBtnArc : FBtnLine);
    // The last point is kept, so a chain can go on from a line into an arc. Only the unfinished
    // element and the middle point of an arc are dropped.
    FCurElem.reset();
    FArcPointAssigned = false;
    // The ortho base serves lines only: it is ended for both modes and started again just for a
    // line with a known start.
    EndOrtho();
    if (FMode == asmLine && FLastPointAssigned)
        BeginOrtho(FLastPoint);
    UpdateHint();
    RepaintView();
}

void TAddSequenceSubAction::ModeClick(IDynControl *Sender)
{
    SetMode(Sender->Tag() == asmArc ? asmArc : asmLine);
}

// Rebuilds the element from the last chain point to P. Exact makes a line end on P itself,
// ignoring typed values and the length limit; arcs do not look at it.
void TAddSequenceSubAction::BuildPreview(const T2DPoint &P, bool Exact)
{
    FCurElem.reset();
    if (!FLastPointAssigned)
        return;
    const T2DPoint &s = FLastPoint;
    if (FMode == asmLine) {
        T2DPoint e = P;
        if (!Exact) {
            const bool lenFixed = TToolPanel::Fixed(FLength), angFixed = TToolPanel::Fixed(FAngle);
            const double len = TToolPanel::Value(FLength), ang = TToolPanel::Value(FAngle) * DegToRad;
            // Both values typed leave the cursor without influence on the line.
            if (lenFixed && angFixed)
                e = PolarPoint2D(s, len, ang);
            else if (lenFixed) {
                // The cursor gives only the direction here: length 10 and a cursor at (3,4) from
                // the start end the line at (6,8). A cursor on the start has no direction, so the
                // value of the angle field is used.
                const double b = Distance2D(P, s) < Tol ? ang : Angle2D(s, P);
                e = PolarPoint2D(s, len, b);
                TToolPanel::SetValue(FAngle, Degrees360(b));
            } else if (angFixed) {
                // The cursor is dropped onto the line through s at the typed angle, which runs
                // both ways: angle 0 and a cursor at (-5,2) from the start end at (-5,0) with
                // length 5.
                e = ProjectPointOnLine2D(P, s, PolarVector2D(1, ang));
                TToolPanel::SetValue(FLength, Distance2D(e, s));
            } else {
                TToolPanel::SetValue(FLength, Distance2D(e, s));
                TToolPanel::SetValue(FAngle, Degrees360(Angle2D(s, e)));
            }
            // Zero or less means no limit. Otherwise the end moves back along the same direction:
            // with a limit of 100, an end at (300,400) from the start becomes (60,80).
            const double max = Editor()->LineMaxLength;
            if (max > 0 && Distance2D(s, e) > max)
                e = s + (e - s) * (max / Distance2D(s, e));
        }
        FCurElem = std::make_unique<T2DLine>(s, e);
    } else if (!FArcPointAssigned) {
        // Until the middle point of the arc is given, a plain line serves as a guide to it. Click
        // recognises this stage by the line.
        if (Distance2D(P, s) > Tol)
            FCurElem = std::make_unique<T2DLine>(s, P);
    } else
        FCurElem = Arc3(s, FArcPoint, P);
}

void TAddSequenceSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAddSubAction::MouseMove(Shift, X, Y);
    if (!FLastPointAssigned)
        return;
    BuildPreview(CurPoint2D(), false);
    RepaintView();
}

void TAddSequenceSubAction::Click()
{
    TAddSubAction::Click();
    if (!FLastPointAssigned) {
        FLastPoint = FFirstPoint = CurPoint2D();
        FLastPointAssigned = true;
        if (FMode == asmLine)
            BeginOrtho(FLastPoint);
    } else {
        // Built again for the clicked point, so the added element does not depend on an earlier
        // mouse move.
        BuildPreview(CurPoint2D(), false);
        // A missing or too short element is ignored, and the chain waits for another point.
        if (FCurElem && FCurElem->ObjLength() > Tol) {
            if (FMode == asmLine) {
                // The end is read before release gives the element away.
                FLastPoint = FCurElem->AsLine().Pos2;
                BeginOrtho(FLastPoint);
                AddElem(FCurElem.release(), true, true);
            } else if (FCurElem->IsLine()) {
                // The end of the guide becomes the middle point of the arc; the guide itself is
                // never added to the contour.
                FArcPoint = FCurElem->AsLine().Pos2;
                FArcPointAssigned = true;
                FCurElem.reset();
            } else {
                FLastPoint = FCurElem->AsArc().Pos2;
                AddElem(FCurElem.release(), true, true);
                // The next arc starts where this one ended and needs a middle point of its own.
                FArcPointAssigned = false;
            }
        }
    }
    UpdateCloseButtons();
    UpdateHint();
    RepaintView();
}

void TAddSequenceSubAction::UpdateCloseButtons()
{
    // A chain whose last point came back to the first by hand is closed already, so the buttons
    // stay off.
    const bool can = FLastPointAssigned && Distance2D(FLastPoint, FFirstPoint) > Tol;
    for (IDynButton *b : {FBtnClose, FMenuClose})
        if (b)
            b->SetEnabled(can);
}

void TAddSequenceSubAction::CloseClick(IDynControl *)
{
    CloseChain();
}

void TAddSequenceSubAction::CloseChain()
{
    for (IDynButton *b : {FBtnClose, FMenuClose})
        if (b)
            b->SetEnabled(false);
    if (!FLastPointAssigned || Distance2D(FLastPoint, FFirstPoint) <= Tol)
        return;
    // The chain closes exactly on its first point, whatever was typed or
    // the length limit.
    BuildPreview(FFirstPoint, true);
    // In arc mode a given middle point makes the closing piece an arc, otherwise it is a line. If
    // the three points make no arc there is no element, and the chain stays open.
    if (FCurElem) {
        AddElem(FCurElem.release(), true, true);
        // The next click then starts a new chain with its own first point.
        FLastPointAssigned = false;
        FArcPointAssigned = false;
        EndOrtho();
    }
    UpdateHint();
    RepaintView();
}

// Applies a typed length or angle to the line being drawn: rebuild it, move the cursor to its new
// end, and click when both values are fixed.
void TAddSequenceSubAction::ValueChanged(IDynControl *)
{
    // An arc takes no typed values, and without a start there is nothing to measure from.
    if (FMode != asmLine || !FLastPointAssigned)
        return;
    // Moves in place first, so that FCurElem takes the new value before its end is read.
    DoMove();
    if (!FCurElem || !FCurElem->IsLine())
        return;
    const T2DPoint end = FCurElem->AsLine().Pos2;
    const TPoint w = Editor()->ContourToScreenPoint(end);
    DoMove(w.X, w.Y);
    // The typed end stands whatever pixel the mouse was put on.
    BuildPreview(end, false);
    SetPos3(ContourToGlobal(end));
    // Length and angle together leave nothing open, so the line is added without a click by the
    // user.
    if (TToolPanel::Fixed(FLength) && TToolPanel::Fixed(FAngle))
        DoClick();
}

void TAddSequenceSubAction::UpdateHint()
{
    if (FMode == asmArc) {
        if (FArcPointAssigned)
            SetHint(TranslateText("Укажите конец дуги"));
        else if (FLastPointAssigned)
            SetHint(TranslateText("Укажите середину дуги"));
        else
            SetHint(TranslateText("Укажите начало дуги"));
    } else
        SetHint(FLastPointAssigned ? TranslateText("Укажите конец линии") : TranslateText("Укажите начало линии"));
    // The fields belong to a line with a known start. They are also unfixed on each call, so a
    // typed value holds for one line; calling this while the user is still entering values would
    // lose them.
    const bool values = FMode == asmLine && FLastPointAssigned;
    TToolPanel::Show(FLength, values);
    TToolPanel::Show(FAngle, values);
    TToolPanel::Unfix(FLength);
    TToolPanel::Unfix(FAngle);
}

void TAddSequenceSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAddSubAction::AfterDrawModel(Renderer);
    DrawDynamicElem(FCurElem.get());
}

void TAddSequenceSubAction::SaveData(TXmlNode *Node)
{
    TAddSubAction::SaveData(Node);
    Node->WriteInteger("Mode", FMode);
}

void TAddSequenceSubAction::LoadData(TXmlNode *Node)
{
    TAddSubAction::LoadData(Node);
    // A value other than asmArc loads as line mode. SetMode also discards the preview and updates
    // the buttons.
    SetMode(Node->ReadInteger("Mode", asmLine) == asmArc ? asmArc : asmLine);
}

// --- regular polygons --------------------------------------------------------------------------

void TAddPolygonSubAction::Created()
{
    TAddSubAction::Created();
    const TContourEditorImages &img = *Editor()->BtnImages();
    const TDynChangeEvent kind(this, &TAddPolygonSubAction::KindClick);
    FBtnIn = TToolPanel::Button(this, QStringLiteral("Вписанный многоугольник"), 2, img.PolygonIn, kind);
    FBtnOut = TToolPanel::Button(this, QStringLiteral("Описанный многоугольник"), 3, img.PolygonOut, kind);
    FInner = true;
    TToolPanel::CheckOnly({FBtnIn, FBtnOut}, FBtnIn);
    const TDynChangeEvent changed(this, &TAddPolygonSubAction::ValueChanged);
    // Without a panel there is no count field, and BuildPolygon falls back to FCount.
    if (Params()) {
        FVertexCount = Params()->AddInteger(QStringLiteral("N"), FCount);
        FVertexCount->SetOnChange(changed);
        FVertexCount->SetAutoFocus(false);
    }
    FDiameter = TToolPanel::Float(this, QStringLiteral("D"), changed);
    FAngle = TToolPanel::Float(this, TranslateText("Угол"), changed);
    FPolygon.Clear();
    UpdateHint();
}

void TAddPolygonSubAction::DoneAction()
{
    FPolygon.Clear();
    TAddSubAction::DoneAction();
}

void TAddPolygonSubAction::KindClick(IDynControl *Sender)
{
    // Any sender other than the second button means inscribed.
    FInner = Sender != FBtnOut;
    TToolPanel::CheckOnly({FBtnIn, FBtnOut}, FInner ? FBtnIn : FBtnOut);
    DoMove();
}

// Rebuilds the sides round the centre. A fixed angle or diameter is read from its field; a free
// one is measured from the centre to P and shown there.
void TAddPolygonSubAction::BuildPolygon(const T2DPoint &P)
{
    FPolygon.Clear();
    if (!FStartAssigned)
        return;
    const T2DPoint &c = FPolygonStart;
    double b = TToolPanel::Value(FAngle) * DegToRad;
    if (!TToolPanel::Fixed(FAngle)) {
        // A cursor on the centre has no direction, so 0 stands in.
        b = Distance2D(P, c) < 1e-12 ? 0 : Angle2D(c, P);
        TToolPanel::SetValue(FAngle, Degrees360(b));
    }
    double r = TToolPanel::Value(FDiameter) / 2;
    if (!TToolPanel::Fixed(FDiameter)) {
        r = Distance2D(P, c);
        TToolPanel::SetValue(FDiameter, 2 * r);
    }
    // At least three sides keep the cosine below at 0.5 or more, so the division cannot meet zero.
    const int n = std::max(3, FVertexCount ? FVertexCount->Value() : FCount);
    const double f = 2 * M_PI / n;
    // For the circumscribed kind D is the circle touching the sides, so the vertices lie further
    // out and half a step round. With n = 4, D = 10 and angle 0 the radius 5 becomes about 7.07
    // and the first vertex lies at 45 degrees, (5,5); the side facing angle 0 then passes through
    // (5,0).
    if (!FInner) {
        b += f / 2;
        r /= std::cos(f / 2);
    }
    // Written as a negation so that a radius that is not a number is refused too.
    if (!(r > Tol))
        return;   // a polygon of no size
    // Neighbouring sides compute their common vertex from the same angle; the last side ends a
    // full turn after the first vertex and so closes the polygon.
    for (int k = 0; k < n; ++k)
        FPolygon.AddLine(c + PolarVector2D(r, b + k * f), c + PolarVector2D(r, b + (k + 1) * f));
}

void TAddPolygonSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAddSubAction::MouseMove(Shift, X, Y);
    BuildPolygon(CurPoint2D());
    RepaintView();
}

void TAddPolygonSubAction::Click()
{
    TAddSubAction::Click();
    if (!FStartAssigned) {
        FPolygonStart = CurPoint2D();
        FStartAssigned = true;
        if (FVertexCount)
            FVertexCount->SetAutoFocus(false);
        BeginOrtho(FPolygonStart);
    } else {
        BuildPolygon(CurPoint2D());
        // A polygon of no size keeps its centre and waits for another point.
        if (FPolygon.Count() == 0)
            return;
        AddElem(&FPolygon, true, true);
        FPolygon.Clear();
        // A typed diameter or angle holds for one polygon, while the number of sides carries over
        // to the next.
        TToolPanel::Unfix(FDiameter);
        TToolPanel::Unfix(FAngle);
        FStartAssigned = false;
        EndOrtho();
        if (FVertexCount)
            FVertexCount->SetAutoFocus(true);
    }
    UpdateHint();
    RepaintView();
}

void TAddPolygonSubAction::ValueChanged(IDynControl *Sender)
{
    // A count below 3 is raised in the field before TakeCount looks at it.
    if (FVertexCount && FVertexCount->Value() < 3)
        FVertexCount->SetValue(3);
    // When the changed count is not taken, the method ends here, with no new preview and no click.
    if (Sender && Sender == FVertexCount && !TToolPanel::TakeCount(FVertexCount, 3, MaxPolygonSides, FCount))
        return;
    // The sign of a diameter is dropped, so -20 becomes 20, and a value near zero is replaced by
    // 10.
    if (FDiameter) {
        if (FDiameter->Value() < 0)
            FDiameter->SetValue(-FDiameter->Value());
        if (FDiameter->Value() < Tol)
            FDiameter->SetValue(10);
    }
    DoMove();
    // With both values fixed the cursor has no more say, so the click follows by itself.
    if (TToolPanel::Fixed(FDiameter) && TToolPanel::Fixed(FAngle))
        DoClick();
}

void TAddPolygonSubAction::UpdateHint()
{
    SetHint(FStartAssigned ? TranslateText("Задайте радиус и угол") : TranslateText("Укажите центр многоугольника"));
}

void TAddPolygonSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAddSubAction::AfterDrawModel(Renderer);
    DrawDynamicElem(&FPolygon);
    if (FStartAssigned) {
        DrawCrossMark(FPolygonStart);
        const T2DLine l(FPolygonStart, CurPoint2D());
        DrawDynamicElem(&l);
    }
}

void TAddPolygonSubAction::SaveData(TXmlNode *Node)
{
    TAddSubAction::SaveData(Node);
    // Written either way: a missing value reads as circumscribed.
    Node->WriteBool("Inner", FInner, !FInner);
}

void TAddPolygonSubAction::LoadData(TXmlNode *Node)
{
    TAddSubAction::LoadData(Node);
    FInner = Node->ReadBool("Inner", false);
    TToolPanel::CheckOnly({FBtnIn, FBtnOut}, FInner ? FBtnIn : FBtnOut);
}

// --- perpendiculars ----------------------------------------------------------------------------

void TAddPerpendicularSubAction::Created()
{
    TAddSubAction::Created();
    FLength = TToolPanel::Float(this, TranslateText("Длина"),
                                TDynChangeEvent(this, &TAddPerpendicularSubAction::LengthChanged));
    FApply = TToolPanel::Button(this, TranslateText("Закончить"), 0, Editor()->BtnImages()->Ok,
                                TDynChangeEvent(this, &TAddPerpendicularSubAction::ApplyClick));
    // The finish button appears once the first perpendicular to the chosen element has been added.
    TToolPanel::Show(FApply, false);
    SetCursor(acPicker);
    UpdateHint();
}

void TAddPerpendicularSubAction::DoneAction()
{
    FPerpendicular.reset();
    TAddSubAction::DoneAction();
}

// Finds the foot f on the chosen element and draws the line from the free end s to f.
void TAddPerpendicularSubAction::BuildPreview(const T2DPoint &P)
{
    FPerpendicular.reset();
    if (!FElem)
        return;
    T2DPoint f = P;
    if (FElem->IsLine()) {
        const T2DLine &l = FElem->AsLine();
        // The foot is taken on the endless line through the element, so it may lie beyond the ends
        // of the segment.
        f = ProjectPointOnLine2D(P, l.Pos1, l.NormDir());
    } else {
        // An element that is neither a line nor an arc must be a circle here, because MouseMove
        // offers only these three kinds.
        const bool arc = FElem->IsArc();
        const T2DPoint c = arc ? FElem->AsArc().Center : FElem->AsCircle().Center;
        const double r = arc ? FElem->AsArc().ArcRadius() : FElem->AsCircle().CirRadius;
        const double d = Distance2D(P, c);
        // Moves P along the radius onto the circle: centre (0,0), radius 4 and P = (10,0) give the
        // factor 0.6 and the foot (4,0). From inside the factor is negative: P = (2,0) gives -1
        // and again (4,0). In the centre no radius is preferred, so a fixed point of the element
        // is used.
        if (d >= 1e-10)
            f = P + (c - P) * ((d - r) / d);
        else
            f = arc ? FElem->AsArc().Pos1 : c + T2DPoint{r, 0};
    }
    T2DPoint s = P;
    if (TToolPanel::Fixed(FLength)) {
        const double d = Distance2D(P, f);
        // On the element itself there is no side to lay the length off to.
        if (d < 1e-10)
            return;
        // The typed length is measured from the foot towards the cursor: foot (4,0), P = (10,0)
        // and length 3 start the line at (7,0).
        s = f + (P - f) * (TToolPanel::Value(FLength) / d);
    } else
        TToolPanel::SetValue(FLength, Distance2D(P, f));
    FPerpendicular = std::make_unique<T2DLine>(s, f);
}

void TAddPerpendicularSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAddSubAction::MouseMove(Shift, X, Y);
    // Until an element is chosen, moves only look for one to offer; afterwards they shape the
    // perpendicular.
    if (!FElem) {
        T2DElement *e = GetElemUnderCursor();
        // An ellipse arc has no foot rule: it is not offered.
        FCurElem = e && (e->IsLine() || e->IsArc() || e->IsCircle()) ? e : nullptr;
    } else
        BuildPreview(CurPoint2D());
    RepaintView();
}

void TAddPerpendicularSubAction::Click()
{
    TAddSubAction::Click();
    if (FElem) {
        BuildPreview(CurPoint2D());
        if (FPerpendicular && FPerpendicular->ObjLength() > Tol) {
            AddElem(FPerpendicular.release(), true, true);
            TToolPanel::Show(FApply, true);
        }
        // The element stays chosen, so several perpendiculars can be added to it in turn, until
        // FinishElement lets it go.
        FPerpendicular.reset();
    } else if (FCurElem) {
        FElem = FCurElem;
        // Cleared so that the chosen element is not drawn as highlighted as well.
        FCurElem = nullptr;
        SetCursor(acPointer);
    }
    UpdateHint();
    RepaintView();
}

void TAddPerpendicularSubAction::LengthChanged(IDynControl *)
{
    // The move rebuilds the preview with the new length, then the click adds it at once on the
    // side where the cursor stands.
    DoMove();
    DoClick();
}

void TAddPerpendicularSubAction::ApplyClick(IDynControl *)
{
    FinishElement();
}

void TAddPerpendicularSubAction::FinishElement()
{
    TToolPanel::Show(FApply, false);
    SetCursor(acPicker);
    FElem = nullptr;
    FPerpendicular.reset();
    UpdateHint();
    // Comes last: with FElem cleared, the move looks for the next element under the cursor
    // straight away.
    DoMove();
}

void TAddPerpendicularSubAction::UpdateHint()
{
    SetHint(FElem ? TranslateText("Введите конечную точку отрезка или длину")
                  : TranslateText("Укажите элемент, к которому построить нормаль"));
}

void TAddPerpendicularSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAddSubAction::AfterDrawModel(Renderer);
    DrawDynamicElem(FPerpendicular.get());
    DrawSelectedElem(FElem);
    DrawHighlightedElem(FCurElem);
}
