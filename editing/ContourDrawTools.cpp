/*
 * Draws lines and circles in a contour interactively. Mouse moves shape a preview that the tool
 * owns, clicks fix its points, and the last click passes the finished element to AddElem and
 * returns the tool to its first step, ready for the next one. The panel fields work both ways:
 * moves write the current length, angle or diameter into them, while a typed value reshapes the
 * preview and can complete it without a click. The circle's four modes share the same points and
 * flags, so a change of mode goes through ResetMode.
 */
#include "editing/ContourDrawTools.h"
#include "editing/ContourToolConsts.h"

#include "core/Localization.h"
#include "editing/DynParameters.h"
#include "editing/VirtualKeys.h"
#include "geometry/Fillets2d.h"
#include "kernel3d/Designer3D.h"
#include "platform/NativeXml.h"

#include <cmath>

namespace {

double Degrees(double Rad)
{
    return Rad / DegToRad;
}
} // namespace

// --- lines -----------------------------------------------------------------------------------

void TAddLineSubAction::Created()
{
    TAddSubAction::Created();
    const TDynChangeEvent changed(this, &TAddLineSubAction::ValueChanged);
    FLength = TToolPanel::Float(this, TranslateText("Длина"), changed);
    FAngle = TToolPanel::Float(this, TranslateText("Угол"), changed);
    ResetLine();
}

void TAddLineSubAction::DoneAction()
{
    FNewLine.reset();
    TAddSubAction::DoneAction();
}

// Back to waiting for a start point. The typed length and angle are released too, so that they
// don't constrain the next line.
void TAddLineSubAction::ResetLine()
{
    FNewLine.reset();
    EndOrtho();
    TToolPanel::Unfix(FLength);
    TToolPanel::Unfix(FAngle);
    SetHint(TranslateText("Укажите начало линии"));
}

// The first click makes a line of zero length whose Pos2 then follows the mouse; the second one
// hands it over. A second click on the start point cancels the line, so no zero-length element
// reaches the contour.
void TAddLineSubAction::Click()
{
    if (!FNewLine) {
        if (WasMoved())
            return;
        const T2DPoint c = CurPoint2D();
        FNewLine = std::make_unique<T2DLine>(c, c);
        BeginOrtho(c);
        SetHint(TranslateText("Укажите конец линии"));
    } else if (IsEqualPoints2D(FNewLine->Pos1, FNewLine->Pos2))
        ResetLine();
    else {
        AddElem(FNewLine.release(), true, true);
        ResetLine();
    }
    RepaintView();
}

// Puts the free end where the cursor and the fixed fields allow. A fixed field is a constraint and
// is left as typed; a free one is rewritten from the result. FNewLine must exist.
void TAddLineSubAction::UpdateEnd(const T2DPoint &C)
{
    const T2DPoint s = FNewLine->Pos1;
    const bool lenFixed = TToolPanel::Fixed(FLength), angFixed = TToolPanel::Fixed(FAngle);
    const double len = TToolPanel::Value(FLength), ang = TToolPanel::Value(FAngle) * DegToRad;
    T2DPoint &e = FNewLine->Pos2;
    if (lenFixed && angFixed)
        e = PolarPoint2D(s, len, ang);
    else if (lenFixed) {
        // With the cursor on the start point there is no direction to take, so the angle field
        // supplies it.
        const double a = IsEqualPoints2D(C, s) ? ang : Angle2D(s, C);
        e = PolarPoint2D(s, len, a);
        TToolPanel::SetValue(FAngle, Degrees(a));
    } else if (angFixed) {
        // The cursor is projected on the line at the typed angle: start (0, 0), angle 90 and
        // cursor (3, 4) give the end (0, 4) and the length 4.
        e = ProjectPointOnLine2D(C, s, PolarVector2D(1, ang));
        TToolPanel::SetValue(FLength, Distance2D(e, s));
    } else {
        e = C;
        TToolPanel::SetValue(FLength, Distance2D(e, s));
        TToolPanel::SetValue(FAngle, Degrees(Angle2D(s, e)));
    }
}

void TAddLineSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    if (FNewLine)
        UpdateEnd(CurPoint2D());
    TAddSubAction::MouseMove(Shift, X, Y);
}

void TAddLineSubAction::ValueChanged(IDynControl *)
{
    if (!FNewLine)
        return;
    DoMove();
    if (!FNewLine)
        return;
    const T2DPoint end = FNewLine->Pos2;
    const TPoint w = DS()->ModelCoordToScreen(ContourToGlobal(end));
    DoMove(w.X, w.Y);
    // The typed end stands whatever pixel the mouse was put on.
    UpdateEnd(end);
    SetPos3(ContourToGlobal(FNewLine->Pos2));
    if (TToolPanel::Fixed(FLength) && TToolPanel::Fixed(FAngle))
        DoClick();
}

void TAddLineSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAddSubAction::AfterDrawModel(Renderer);
    DrawDynamicElem(FNewLine.get());
}

// --- circles ---------------------------------------------------------------------------------

void TAddCircleSubAction::Created()
{
    TAddSubAction::Created();
    const TDynChangeEvent mode(this, &TAddCircleSubAction::ModeChanged);
    const TContourEditorImages &img = *Editor()->BtnImages();
    // The position in this list is the mode number used throughout the class, so the order must
    // not change; the tags run one higher.
    FModeBtns = {
        TToolPanel::Button(this, TranslateText("Окружность по центру и диаметру"), 1, img.CirCenterDiam, mode),
        TToolPanel::Button(this, TranslateText("Окружность по двум точкам"), 2, img.Cir2Points, mode),
        TToolPanel::Button(this, TranslateText("Окружность по трем точкам"), 3, img.Cir3Points, mode),
        TToolPanel::Button(this, TranslateText("Окружность, касательная к двум элементам"), 4, img.Cir2Tangent, mode),
    };
    if (Params())
        FSep1 = Params()->AddSeparator();
    FDynamic = TToolPanel::Button(this, TranslateText("Динамически"), 0, -1,
                                  TDynChangeEvent(this, &TAddCircleSubAction::DynamicChanged), true);
    TToolPanel::SetChecked(FDynamic, true);
    FDiameter = TToolPanel::Float(this, TranslateText("Диаметр"),
                                  TDynChangeEvent(this, &TAddCircleSubAction::DiameterChanged));
    TToolPanel::Show(FDiameter, false);
    TToolPanel::CheckOnly(FModeBtns, FModeBtns[0]);
    ResetMode();
}

void TAddCircleSubAction::DoneAction()
{
    FNewCircle.reset();
    FRoundingList.Clear();
    TAddSubAction::DoneAction();
}

// Without a panel button the stored value decides.
bool TAddCircleSubAction::Dynamic() const
{
    return FDynamic ? FDynamic->Checked() : FDynamicValue;
}

void TAddCircleSubAction::ModeChanged(IDynControl *Sender)
{
    TToolPanel::CheckOnly(FModeBtns, static_cast<IDynButton *>(Sender));
    ResetMode();
}

void TAddCircleSubAction::DynamicChanged(IDynControl *)
{
    DoMove();
}

// Starts the current mode afresh: points, preview, chosen elements and candidates are all dropped.
// The mode is read back from the buttons, and if none is checked the number stays as it was, which
// LoadData relies on.
void TAddCircleSubAction::ResetMode()
{
    TToolPanel::Show(FDynamic, false);
    SetCursor(acPointer);
    for (size_t i = 0; i < FModeBtns.size(); ++i)
        if (TToolPanel::Checked(FModeBtns[i]))
            FNumberBtnCircle2D = int(i);
    if (FNumberBtnCircle2D == 3)
        TToolPanel::Show(FDynamic, true);
    FNewCircle.reset();
    TToolPanel::Unfix(FDiameter);
    TToolPanel::Show(FDiameter, false);
    FIsFirstPoint = FIsSecondPoint = FIsError = FIsAddRounding = false;
    FCurElem = FElem1 = FElem2 = nullptr;
    FRoundingList.Clear();
    EndOrtho();
    UpdateHint();
    RepaintView();
}

// Makes or updates the preview, provided that R lies from 0.001 to MaxRadius. Outside this range
// the preview is deleted and FIsError set, so Click can't hand over a circle that the user does
// not see.
bool TAddCircleSubAction::SetCircle(const T2DPoint &Center, double R)
{
    if (R >= 0.001 && R <= MaxRadius) {
        FIsError = false;
        if (!FNewCircle)
            FNewCircle = std::make_unique<T2DCircle>();
        FNewCircle->Center = Center;
        FNewCircle->CirRadius = R;
        TToolPanel::SetValue(FDiameter, 2 * R);
        RepaintView();
    } else {
        FNewCircle.reset();
        FIsError = true;
    }
    UpdateHint();
    return !FIsError;
}

// FNewCircle must be set. Its diameter is remembered first, because release() empties the pointer;
// the value is offered again for later tangent circles and is saved with the settings.
void TAddCircleSubAction::HandOver()
{
    FDiameterValue = 2 * FNewCircle->CirRadius;
    AddElem(FNewCircle.release(), true, true);
    TToolPanel::SetValue(FDiameter, 0);
    TToolPanel::Unfix(FDiameter);
    ResetMode();
}

// Fixes points; the circle itself comes from MouseMove or DiameterChanged. The last click of a
// mode therefore adds nothing unless a valid preview exists. In three-point mode the second point
// has its own step.
void TAddCircleSubAction::Click()
{
    if (FNumberBtnCircle2D == 3) {
        TangentClick();
        return;
    }
    const T2DPoint c = CurPoint2D();
    if (!FIsFirstPoint) {
        FFirstPoint = FSecondPoint = c;
        FIsFirstPoint = true;
        if (FNumberBtnCircle2D == 2)
            BeginOrtho(c);
        else
            TToolPanel::Show(FDiameter, true);
    } else if (FNumberBtnCircle2D == 2 && !FIsSecondPoint) {
        if (Distance2D(c, FFirstPoint) < 0.002)
            return;
        FSecondPoint = c;
        FIsSecondPoint = true;
        EndOrtho();
        TToolPanel::Show(FDiameter, true);
    } else if (FNewCircle && !FIsError)
        HandOver();
    UpdateHint();
    RepaintView();
}

void TAddCircleSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAddSubAction::MouseMove(Shift, X, Y);
    if (IsMouseBtnDown())
        return;
    const T2DPoint c = CurPoint2D();
    switch (FNumberBtnCircle2D) {
    case 0:
        if (FIsFirstPoint) {
            FSecondPoint = c;
            SetCircle(FFirstPoint, Distance2D(FFirstPoint, FSecondPoint));
        }
        break;
    case 1:
        if (FIsFirstPoint) {
            FSecondPoint = c;
            SetCircle(Middle2D(FFirstPoint, FSecondPoint), Distance2D(FFirstPoint, FSecondPoint) / 2);
        }
        break;
    case 2:
        if (FIsFirstPoint && !FIsSecondPoint) {
            FIsError = Distance2D(c, FFirstPoint) < 0.002;
            UpdateHint();
        } else if (FIsSecondPoint) {
            FThirdPoint = c;
            T2DPoint center;
            if (DistanceToSegment2D(c, FFirstPoint, FSecondPoint) > 0.001 &&
                CircleCenter2D(FFirstPoint, FSecondPoint, c, center))
                SetCircle(center, Distance2D(FFirstPoint, center));
            else {
                FNewCircle.reset();
                FIsError = true;
                UpdateHint();
            }
        }
        break;
    default:
        TangentMove();
    }
}

// A typed diameter rebuilds the circle about the points already given, then calls Click to hand it
// over. If the value can't be met, it returns before that call and the tool stays at its step.
void TAddCircleSubAction::DiameterChanged(IDynControl *)
{
    const double d = TToolPanel::Value(FDiameter);
    if (FNumberBtnCircle2D == 3) {
        if (TToolPanel::Fixed(FDiameter) && d > 0.001 && d < MaxRadius) {
            // Clearing the flag makes TangentClick build new candidates for this diameter instead
            // of handing over the current choice.
            FIsAddRounding = false;
            TangentClick();
        }
        return;
    }
    switch (FNumberBtnCircle2D) {
    case 0:
        if (!FIsFirstPoint || !SetCircle(FFirstPoint, d / 2))
            return;
        break;
    case 1:
        // The first point stays on the circle and the second gives just the direction: (0, 0), (6,
        // 8) and a diameter of 20 put the centre at (6, 8).
        if (!FNewCircle || IsEqualPoints2D(FFirstPoint, FSecondPoint) ||
            !SetCircle(PointAtDistance2D(FFirstPoint, FSecondPoint, d / 2), d / 2))
            return;
        break;
    default: {
        if (!FNewCircle)
            return;
        const T2DPoint m = Middle2D(FFirstPoint, FSecondPoint);
        T2DPoint n{FSecondPoint.y - FFirstPoint.y, FFirstPoint.x - FSecondPoint.x};
        n.Normalize();
        // Squared distance from the chord to the centre. A chord of 6 and a diameter of 10 give 25
        // - 9 = 16, so h is 4; a diameter of 5 gives 6.25 - 9, below zero, since no circle is
        // narrower than its chord.
        const double q = d * d / 4 - LengthSqr2D(FSecondPoint - FFirstPoint) / 4;
        if (q < 0) {
            FNewCircle.reset();
            FIsError = true;
            UpdateHint();
            return;
        }
        double h = std::sqrt(q);
        if (Orientation2D(FFirstPoint, FSecondPoint, FThirdPoint) < 0)
            h = -h;
        if (!SetCircle(m + n * h, d / 2))
            return;
    }
    }
    Click();
}

void TAddCircleSubAction::BuildTangentCandidates(bool WithRadius)
{
    FRoundingList.Clear();
    if (WithRadius)
        TangentCirclesWithRadius(*FElem1, *FElem2, FRoundingList, TToolPanel::Value(FDiameter) / 2);
    else
        TangentCircles(*FElem1, *FElem2, CurPoint2D(), FRoundingList);
}

// What a move does depends on the stage: with candidates ready the nearest becomes the preview,
// with two elements chosen the candidates are computed, and before that the element under the
// cursor is highlighted.
void TAddCircleSubAction::TangentMove()
{
    const T2DPoint c = CurPoint2D();
    if (FIsAddRounding) {
        double d = 1e300;
        const T2DElement *best = nullptr;
        for (const T2DElement *e : FRoundingList) {
            const double k = e->DistanceToPoint(c);
            if (k < d) {
                d = k;
                best = e;
            }
        }
        FNewCircle.reset();
        if (best) {
            // A copy, because FRoundingList keeps its own circles while HandOver gives the preview
            // away.
            FNewCircle.reset(static_cast<T2DCircle *>(best->MakeCopy().release()));
            TToolPanel::SetValue(FDiameter, 2 * FNewCircle->CirRadius);
        }
    } else if (FElem1 && FElem2) {
        if (Dynamic()) {
            BuildTangentCandidates(false);
            if (FRoundingList.Count() > 0)
                TToolPanel::SetValue(FDiameter, 2 * FRoundingList.First()->AsCircle().CirRadius);
        } else if (FDiameter && !FDiameter->Fixed()) {
            // Fixing the field lets DiameterChanged accept its value. TangentClick, called from
            // there, unfixes it and then either has candidates or drops both elements, so the
            // nested TangentMove doesn't come back here.
            FDiameter->SetFixed(true);
            DiameterChanged(FDiameter);
        }
    } else {
        T2DElement *e = GetElemUnderCursor();
        FCurElem = e && (e->IsLine() || e->IsArc() || e->IsCircle()) ? e : nullptr;
    }
    RepaintView();
}

void TAddCircleSubAction::TangentClick()
{
    if (FIsAddRounding) {
        if (FNewCircle)
            HandOver();
        return;
    }
    if (FElem1 && FElem2) {
        const bool radius = TToolPanel::Fixed(FDiameter) || !Dynamic();
        BuildTangentCandidates(radius);
        if (FRoundingList.Count() == 0) {
            // No circle of this radius touches both elements, so the choice starts again; when the
            // circle depends on the cursor, another point may work and the elements are kept.
            if (radius)
                FElem1 = FElem2 = nullptr;
        } else {
            FIsAddRounding = true;
            SetCursor(acPicker);
        }
        TToolPanel::Unfix(FDiameter);
        TangentMove();
    } else if (FCurElem) {
        if (!FElem1)
            FElem1 = FCurElem;
        else if (FCurElem != FElem1) {
            FElem2 = FCurElem;
            TToolPanel::Show(FDiameter, true);
            if (!Dynamic()) {
                // The remembered diameter gives the candidates at once.
                TToolPanel::SetValue(FDiameter, FDiameterValue);
                if (FDiameter)
                    FDiameter->SetFixed(true);
                FIsAddRounding = false;
                TangentClick();
            }
        }
    }
    UpdateHint();
    RepaintView();
}

void TAddCircleSubAction::UpdateHint()
{
    if (FNumberBtnCircle2D == 3) {
        if (FIsAddRounding) {
            SetCursor(acPicker);
            SetHint(TranslateText("Укажите необходимый вариант сопряжения"));
        } else if (FElem1 && FElem2) {
            SetCursor(acPointer);
            TToolPanel::Show(FDiameter, true);
            SetHint(TranslateText("Укажите точку или введите радиус сопряжения"));
        } else if (FElem1)
            SetHint(TranslateText("Укажите второй элемент для построения сопряжения"));
        else
            SetHint(TranslateText("Укажите первый элемент для построения сопряжения"));
        return;
    }
    if (FIsError)
        SetErrorHint(TranslateText("Требуемое построение выполнить невозможно"));
    else if (!FIsFirstPoint)
        SetHint(FNumberBtnCircle2D == 0 ? TranslateText("Укажите центр окружности")
                                        : TranslateText("Укажите первую точку на окружности"));
    else if (FNumberBtnCircle2D != 2 || !FIsSecondPoint)
        SetHint(TranslateText("Укажите вторую точку на окружности"));
    else
        SetHint(TranslateText("Укажите третью точку на окружности"));
}

// Escape first abandons the circle in progress; with nothing begun the key goes on to the base
// class. Zeroing Key marks it as used.
void TAddCircleSubAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    if (Key == VK_ESCAPE && (FIsFirstPoint || FElem1)) {
        Key = 0;
        const int mode = FNumberBtnCircle2D;
        ResetMode();
        FNumberBtnCircle2D = mode;
        TToolPanel::SetValue(FDiameter, 0);
        return;
    }
    TAddSubAction::KeyDown(Key, Shift);
}

void TAddCircleSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAddSubAction::AfterDrawModel(Renderer);
    if (FIsFirstPoint)
        DrawCrossMark(FFirstPoint);
    if (FNumberBtnCircle2D == 1 && FNewCircle)
        DrawCrossMark(FNewCircle->Center);
    if (FNumberBtnCircle2D == 2 && FIsSecondPoint) {
        DrawCrossMark(FSecondPoint);
        if (FNewCircle)
            DrawCrossMark(FNewCircle->Center);
    }
    if (FNumberBtnCircle2D == 3) {
        DrawHighlightedElem(FCurElem);
        DrawSelectedElem(FElem1);
        DrawSelectedElem(FElem2);
        DrawDynamicElem(&FRoundingList);
        DrawSelectorElem(FNewCircle.get(), false);
    } else
        DrawDynamicElem(FNewCircle.get());
}

void TAddCircleSubAction::SaveData(TXmlNode *Node)
{
    Node->WriteBool("Dynamic", Dynamic(), false);
    Node->WriteInteger("BtnCircle2D", FNumberBtnCircle2D, 0);
    Node->WriteFloat("CircleDiameter", FDiameterValue, 50);
}

void TAddCircleSubAction::LoadData(TXmlNode *Node)
{
    FDynamicValue = Node->ReadBool("Dynamic", false);
    TToolPanel::SetChecked(FDynamic, FDynamicValue);
    const int idx = Node->ReadInteger("BtnCircle2D", 0);
    FDiameterValue = Node->ReadFloat("CircleDiameter", 50);
    for (size_t i = 0; i < FModeBtns.size(); ++i)
        TToolPanel::SetChecked(FModeBtns[i], int(i) == idx);
    // An index outside 0 to 3 leaves no button checked, so ResetMode would keep the old mode; zero
    // is set for it. With no buttons at all the number is taken from the settings directly.
    if (!FModeBtns.empty() && (idx < 0 || idx > 3))
        FNumberBtnCircle2D = 0;
    else if (FModeBtns.empty())
        FNumberBtnCircle2D = idx >= 0 && idx <= 3 ? idx : 0;
    ResetMode();
}
