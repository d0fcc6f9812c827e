/*
 * Draws arcs and circles into a contour in four modes: three points, centre and two points, two
 * points and radius, two points and opening angle. FPointNum is the stage within the mode: clicks
 * store points in FPoints and advance it, mouse moves rebuild the preview, and panel fields supply
 * sizes. FNewArc owns the preview until HandOverPreview passes it to AddElem. Modes with several
 * solutions keep them in FElems or FElemsList and preview the one nearest the cursor. SetMode
 * clears this state and doubles as the restart.
 */
#include "core/Localization.h"
#include "editing/ContourDrawTools.h"
#include "editing/ContourToolConsts.h"
#include "editing/DynParameters.h"
#include "editing/VirtualKeys.h"
#include "geometry/GeomAlgorithm2d.h"
#include "platform/NativeXml.h"

#include <cmath>

namespace {
constexpr double TwoPiArc = 2 * M_PI;

std::unique_ptr<T2DElement> FullCircle(const T2DPoint &C, double R)
{
    return std::make_unique<T2DCircle>(C, R);
}
} // namespace

void TAddArcSubAction::Created()
{
    TAddSubAction::Created();
    FMode = aam3Point;
    // 30 degrees, until another angle is typed. Angles are kept in radians here and shown in
    // degrees on the panel.
    FStartAngle = M_PI / 6;
    const TContourEditorImages &img = *Editor()->BtnImages();
    FApply = TToolPanel::Button(this, TranslateText("Закончить"), 0, img.Ok,
                                TDynChangeEvent(this, &TAddArcSubAction::ApplyClick));
    TToolPanel::Show(FApply, false);
    const TDynChangeEvent mode(this, &TAddArcSubAction::ModeChanged);
    // The order must follow the mode values: LoadData uses the saved mode as an index into this
    // list, and ModeChanged reads the mode from the tag.
    FModeBtns = {
        TToolPanel::Button(this, TranslateText("Дуга по 3 точкам"), aam3Point, img.Arc3Points, mode),
        TToolPanel::Button(this, TranslateText("Дуга по центру и двум точкам"), aamCenter2Points,
                           img.ArcCenter2Points, mode),
        TToolPanel::Button(this, TranslateText("Дуга по 2 точкам и радиусу"), aam2PointsRad, img.Arc2PointsRad, mode),
        TToolPanel::Button(this, TranslateText("Дуга по двум точкам и углу раствора"), aam2PointAngAngle,
                           img.Arc2PointAngAngle, mode),
    };
    TToolPanel::CheckOnly(FModeBtns, FModeBtns[0]);
    const TDynChangeEvent changed(this, &TAddArcSubAction::ValueChanged);
    FRadius = TToolPanel::Float(this, TranslateText("Радиус"), changed);
    FArcAngle = TToolPanel::Float(this, TranslateText("Угол"), changed);
    FArcLength = TToolPanel::Float(this, TranslateText("Длина"), changed);
    for (IDynFloat *f : {FRadius, FArcAngle, FArcLength})
        TToolPanel::Show(f, false);
    UpdateHint();
}

void TAddArcSubAction::DoneAction()
{
    FNewArc.reset();
    FElems.Clear();
    FElemsList.reset();
    TAddSubAction::DoneAction();
}

// Also called with the current mode, to drop a half-drawn arc or begin the next one. A typed
// radius is forgotten too, so the next arc starts with a free one.
void TAddArcSubAction::SetMode(TAddArcMode M)
{
    FMode = M;
    SetCursor(acPointer);
    FPointNum = 0;
    FNewArc.reset();
    FPreviewIndex = -1;
    FElems.Clear();
    FElemsList.reset();
    FChosen = 0;
    FFixedRad = false;
    EndOrtho();
    TToolPanel::Show(FApply, false);
    RepaintView();
    UpdateHint();
}

void TAddArcSubAction::ModeChanged(IDynControl *Sender)
{
    auto *b = static_cast<IDynButton *>(Sender);
    TToolPanel::CheckOnly(FModeBtns, b);
    SetMode(TAddArcMode(std::clamp(b->Tag(), 0, 3)));
}

// Ends the choice among the remaining candidates; arcs already handed over are not touched.
void TAddArcSubAction::ApplyClick(IDynControl *)
{
    SetMode(FMode);
}

// Gives the preview up to AddElem through release(). One of 0.001 or shorter is dropped instead.
// The index goes too, since it refers to the preview just given away.
void TAddArcSubAction::HandOverPreview()
{
    if (FNewArc && FNewArc->ObjLength() > 0.001)
        AddElem(FNewArc.release(), true, true);
    FNewArc.reset();
    FPreviewIndex = -1;
}

void TAddArcSubAction::UpdateArc()
{
    // This mode must leave before the reset below, because UpdateCenterArc reads the direction of
    // the previous preview.
    if (FMode == aamCenter2Points) {
        UpdateCenterArc();
        return;
    }
    const T2DPoint &s = FPoints[0];
    FNewArc.reset();
    if (FMode == aam3Point && FPointNum == 2) {
        const T2DPoint &m = FPoints[1], &e = FPoints[2];
        // When the end meets the start, the middle point is taken as the opposite end of a
        // diameter: (0, 0) and (10, 0) give a circle of radius 5 around (5, 0).
        if (IsEqualPoints2D(s, e)) {
            if (!IsEqualPoints2D(s, m))
                FNewArc = FullCircle(Middle2D(s, m), Distance2D(s, m) / 2);
            return;
        }
        T2DPoint c;
        // Points on one line have no circle through them, so there is no preview.
        if (!CircleCenter2D(s, m, e, c))
            return;
        auto a = std::make_unique<T2DArc>(s, e, c, true);
        // The direction was a first try. If the middle point is off this arc, it lies on the other
        // part of the same circle.
        if (a->DistanceToPoint(m) > 0.001)
            a->InvertDir();
        FNewArc = std::move(a);
    } else if (FPointNum >= 1)
        FNewArc = std::make_unique<T2DLine>(s, FPoints[FPointNum]);
}

void TAddArcSubAction::UpdateCenterArc()
{
    const T2DPoint &c = FPoints[0];
    if (FPointNum == 1) {
        // A reference, so a typed radius moves the stored start point itself: centre (0, 0),
        // cursor (30, 40) and radius 100 put it at (60, 80).
        T2DPoint &s = FPoints[1];
        double r = Distance2D(s, c);
        if (FFixedRad) {
            const double want = TToolPanel::Value(FRadius);
            if (r > 0.001)
                s = PointAtDistance2D(c, s, want);
            r = want;
        } else
            TToolPanel::SetValue(FRadius, r);
        FNewArc.reset();
        if (r > 0.001)
            FNewArc = FullCircle(c, r);
        return;
    }
    if (FPointNum != 2)
        return;
    const T2DPoint &s = FPoints[1], &cur = FPoints[2];
    const double r = Distance2D(s, c);
    // With the cursor on the centre there is no direction to take; the previous preview stays as
    // it was.
    if (r <= 0.001 || Distance2D(cur, c) <= 0.001)
        return;
    // The previous preview tells which way the arc runs.
    const T2DArc *prev = FNewArc && FNewArc->IsArc() ? &FNewArc->AsArc() : nullptr;
    auto a = std::make_unique<T2DArc>(s, PolarPoint2D(c, r, Angle2D(c, cur)), c, true);
    if (TToolPanel::Fixed(FArcAngle) || TToolPanel::Fixed(FArcLength)) {
        double open;
        if (TToolPanel::Fixed(FArcLength)) {
            // Length over radius is the angle in radians, capped at a full turn: 157.08 at radius
            // 100 gives 1.5708, which is 90 degrees.
            open = std::min(TToolPanel::Value(FArcLength) / r, TwoPiArc);
            if (open >= TwoPiArc)
                TToolPanel::SetValue(FArcAngle, 360);
        } else {
            open = std::min(TToolPanel::Value(FArcAngle), 360.0) * DegToRad;
            TToolPanel::SetValue(FArcLength, open * r);
        }
        // With the size fixed, the cursor chooses only the side. The end then lies the fixed angle
        // away from the start in that direction, wherever the cursor is.
        a->ArcDir = Orientation2D(c, s, cur) < 0;
        a->Pos2 = PolarPoint2D(c, r, Angle2D(c, s) + (a->ArcDir ? open : -open));
    } else {
        if (!prev) {
            // The first arc after the start point takes the shorter way round.
            if (a->ArcAngle() > M_PI)
                a->InvertDir();
        } else {
            a->ArcDir = prev->ArcDir;
            // The limits are 315 and 45 degrees. When the cursor crosses the start, an arc of 10
            // degrees would turn into one of 350 in the kept direction; inverting makes it 10 on
            // the other side. Larger arcs keep their direction, so they can be drawn past 180
            // degrees.
            if (a->ArcAngle() > 5.4977871437821381672 && prev->ArcAngle() < 0.78539816339744830963)
                a->InvertDir();
        }
        TToolPanel::SetValue(FArcAngle, a->ArcAngle() / DegToRad);
        TToolPanel::SetValue(FArcLength, a->ObjLength());
    }
    // A full turn brings the end back to the start, and a circle stands in for the arc.
    if (IsEqualPoints2D(a->Pos1, a->Pos2))
        FNewArc = FullCircle(c, r);
    else
        FNewArc = std::move(a);
}

void TAddArcSubAction::BuildRadiusCandidates(double R)
{
    const T2DPoint &s = FPoints[0], &e = FPoints[1];
    FElems.Clear();
    const double half = Distance2D(s, e) / 2;
    // Circles of radius R around the two points meet at the centres of the circles through both.
    // For points 60 apart and R = 50, the centres lie 40 to either side of the chord, and cutting
    // their circles where they cross gives four arcs. A smaller R than half the distance finds no
    // centres and leaves the list empty.
    if (std::abs(R - half) >= 0.001) {
        T2DPoint c1, c2;
        if (IntersectCircles2D(s, e, R, R, c1, c2) >= 2) {
            T2DElemList circles;
            circles.AddCircle(c1, R);
            circles.AddCircle(c2, R);
            SplitElementsAtIntersections(circles, circles, FElems);
        }
    } else {
        // At half the distance both centres fall on the midpoint, which leaves two semicircles.
        const T2DPoint m = Middle2D(s, e);
        FElems.AddArc(s, e, m, true);
        FElems.AddArc(s, e, m, false);
    }
    SetCursor(acPicker);
    // Stage 3 is the picking of arcs; no third point is placed in this mode.
    FPointNum = 3;
    UpdateHint();
}

void TAddArcSubAction::BuildAngleArcs(const T2DPoint &P0, const T2DPoint &P1, double A)
{
    TToolPanel::SetValue(FArcAngle, A / DegToRad);
    if (FElemsList)
        FElemsList->Clear();
    else
        FElemsList = std::make_unique<T2DElemList>();
    const double c = Distance2D(P0, P1) / 2;
    // Near 0 and 360 degrees the sine vanishes and the radius would grow without bound; coinciding
    // points have no chord. The list is null then, so callers test it.
    if (std::abs(std::sin(A / 2)) <= 0.001 || c < 0.001) {
        FElemsList.reset();
        return;
    }
    // For a chord of 100 and 60 degrees: c = 50, r = 50 / 0.5 = 100, h = 86.6, the distance of
    // each centre from the chord.
    const double r = c / std::sin(A / 2), h = std::sqrt(std::max(0.0, r * r - c * c));
    const T2DPoint m = Middle2D(P0, P1);
    T2DPoint n{P1.y - P0.y, P0.x - P1.x};
    n.Normalize();
    // 300 degrees gives the same r and h as 60, so above 180 the same centres serve and the arcs
    // run the other way. The second arc swaps the end points to mirror the first across the chord.
    const bool dir = A > M_PI;
    FElemsList->AddArc(P0, P1, m + n * h, dir);
    FElemsList->AddArc(P1, P0, m - n * h, dir);
}

void TAddArcSubAction::PickNearest(const T2DElemList &List)
{
    const T2DPoint cur = CurPoint2D();
    double best = 1e300;
    FPreviewIndex = -1;
    for (int i = 0; i < List.Count(); ++i) {
        const double d = List.Objects(i)->DistanceToPoint(cur);
        if (d < best) {
            best = d;
            FPreviewIndex = i;
        }
    }
    // A copy, so the preview can be handed over or dropped without touching the list.
    FNewArc = FPreviewIndex >= 0 ? List.Objects(FPreviewIndex)->MakeCopy() : nullptr;
}

void TAddArcSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAddSubAction::MouseMove(Shift, X, Y);
    const T2DPoint c = CurPoint2D();
    switch (FMode) {
    case aam2PointAngAngle:
        if (FPointNum == 1) {
            FPoints[1] = c;
            BuildAngleArcs(FPoints[0], FPoints[1], FStartAngle);
        } else if (FPointNum >= 2) {
            // Both points are settled now; the cursor just chooses between the two arcs.
            BuildAngleArcs(FPoints[0], FPoints[1], TToolPanel::Value(FArcAngle, FStartAngle / DegToRad) * DegToRad);
            FNewArc.reset();
            if (FElemsList)
                PickNearest(*FElemsList);
        }
        break;
    case aam2PointsRad:
        // Stage 2 has no branch: it waits for a radius, and the cursor changes nothing.
        if (FPointNum <= 1) {
            FPoints[FPointNum] = c;
            UpdateArc();
        } else if (FPointNum == 3)
            PickNearest(FElems);
        break;
    default:
        if (FPointNum <= 2) {
            FPoints[FPointNum] = c;
            UpdateArc();
        }
    }
    RepaintView();
}

void TAddArcSubAction::Click()
{
    const T2DPoint c = CurPoint2D();
    switch (FMode) {
    case aam2PointAngAngle:
        if (FPointNum == 0) {
            FPoints[0] = FPoints[1] = c;
            BuildAngleArcs(FPoints[0], FPoints[1], FStartAngle);
            FPointNum = 1;
        } else if (FPointNum == 1) {
            FPoints[1] = c;
            FPointNum = 2;
            BuildAngleArcs(FPoints[0], FPoints[1], FStartAngle);
            SetCursor(acPicker);
        } else {
            BuildAngleArcs(FPoints[0], FPoints[1], TToolPanel::Value(FArcAngle, FStartAngle / DegToRad) * DegToRad);
            FNewArc.reset();
            if (FElemsList)
                PickNearest(*FElemsList);
            HandOverPreview();
            FElemsList.reset();
            FPointNum = 0;
            SetCursor(acPointer);
        }
        break;
    case aam2PointsRad:
        if (FPointNum <= 1) {
            FPoints[FPointNum] = c;
            if (FPointNum == 0)
                BeginOrtho(c);
            ++FPointNum;
            if (FPointNum == 2) {
                // Half the distance is the smallest radius that reaches both points. It is the
                // default, and the lower limit in ValueChanged.
                FRad = Distance2D(FPoints[0], FPoints[1]) / 2;
                TToolPanel::SetValue(FRadius, FRad);
                FNewArc.reset();
                FElems.Clear();
                FElems.AddCircle(Middle2D(FPoints[0], FPoints[1]), FRad);
            } else
                UpdateArc();
        } else if (FPointNum == 2)
            BuildRadiusCandidates(TToolPanel::Value(FRadius, FRad));
        else {
            PickNearest(FElems);
            if (FPreviewIndex < 0)
                break;
            // Must come before HandOverPreview, which sets the index to -1. The preview is a copy
            // and survives the deletion.
            FElems.Delete(FPreviewIndex);
            HandOverPreview();
            ++FChosen;
            TToolPanel::Show(FApply, true);
            if (FElems.Count() == 0 || FChosen >= 5)
                SetMode(FMode);
        }
        break;
    default:
        if (FPointNum < 2) {
            FPoints[FPointNum] = c;
            // A typed radius puts the start on it.
            UpdateArc();
            if (FPointNum == 0 && FMode == aamCenter2Points)
                BeginOrtho(c);
            // Advanced after UpdateArc, because a typed radius is applied to the start point at
            // stage 1 alone. The next point begins where this one lies, so the preview has an end
            // before the mouse moves.
            ++FPointNum;
            FPoints[FPointNum] = FPoints[FPointNum - 1];
            UpdateArc();
        } else {
            FPoints[2] = c;
            UpdateArc();
            HandOverPreview();
            SetMode(FMode);
        }
    }
    UpdateHint();
    RepaintView();
}

void TAddArcSubAction::ValueChanged(IDynControl *Sender)
{
    if (Sender == FRadius && FRadius) {
        FFixedRad = true;
        // The sign is dropped and a radius near zero is replaced: -25 becomes 25, and 0 becomes
        // 10.
        double r = std::abs(FRadius->Value());
        if (r < 0.001)
            r = 10;
        FRadius->SetValue(r);
    }
    // At a given radius the angle determines the length and the other way round, so the two must
    // not both stay fixed.
    if (TToolPanel::Fixed(FArcAngle))
        TToolPanel::Unfix(FArcLength);
    else if (TToolPanel::Fixed(FArcLength))
        TToolPanel::Unfix(FArcAngle);
    if (Sender == FArcAngle && FArcLength)
        FArcLength->SetAutoFocus(false);
    else if (Sender == FArcLength && FArcAngle)
        FArcAngle->SetAutoFocus(false);
    if (FMode != aam2PointAngAngle) {
        if (FArcAngle && FArcAngle->Value() > 360 + 1e-10)
            FArcAngle->SetValue(360);
        if (FArcLength && FArcLength->Value() < 1e-10)
            FArcLength->SetValue(1);
    }
    if (FMode == aam2PointsRad && Sender == FRadius && FPointNum >= 2) {
        // No smaller circle passes through both points: for points 60 apart, a typed 20 becomes
        // 30.
        if (FRadius->Value() <= FRad - 0.001)
            FRadius->SetValue(FRad);
        else
            BuildRadiusCandidates(FRadius->Value());
    } else if (FMode == aam2PointAngAngle && Sender == FArcAngle && FPointNum >= 2) {
        // Both limits are excluded, since neither gives an arc over the chord. An accepted angle
        // also becomes the starting value for the next arcs.
        const double a = FArcAngle->Value();
        if (a <= 0 || a >= 360)
            FArcAngle->SetValue(FStartAngle / DegToRad);
        else {
            BuildAngleArcs(FPoints[0], FPoints[1], a * DegToRad);
            FNewArc.reset();
            if (FElemsList)
                PickNearest(*FElemsList);
            FStartAngle = a * DegToRad;
            FPointNum = 3;
        }
        FArcAngle->SetFixed(false);
    }
    UpdateHint();
    DoMove();
}

void TAddArcSubAction::UpdateHint()
{
    static const char *const Prompts[4][4] = {
        {"Укажите начальную точку дуги", "Укажите точку на дуге", "Укажите конечную точку дуги",
         "Укажите конечную точку дуги"},
        {"Укажите центр дуги", "Укажите начальную точку дуги", "Укажите конечную точку дуги",
         "Укажите конечную точку дуги"},
        {"Укажите начальную точку дуги", "Укажите конечную точку дуги", "Введите радиус дуги",
         "Выберите необходимые дуги"},
        {"Укажите начальную точку дуги", "Укажите конечную точку дуги", "Введите угол раствора дуги",
         "Выберите необходимые дуги"},
    };
    SetHint(TranslateText(Prompts[FMode][std::clamp(FPointNum, 0, 3)]));
    TToolPanel::Show(FApply, FMode == aam2PointsRad && FChosen > 0);
    // The fixed mark is dropped at each update; FFixedRad remembers a typed radius and restores
    // the mark while the start point is being placed.
    TToolPanel::Unfix(FRadius);
    if (FMode == aamCenter2Points && FPointNum == 1 && FFixedRad && FRadius)
        FRadius->SetFixed(true);
    TToolPanel::Show(FRadius, (FMode == aamCenter2Points && FPointNum == 1) ||
                                  (FMode == aam2PointsRad && FPointNum == 2));
    const bool centreEnd = FMode == aamCenter2Points && FPointNum == 2;
    TToolPanel::Show(FArcAngle, centreEnd || (FMode == aam2PointAngAngle && FPointNum >= 2));
    TToolPanel::Show(FArcLength, centreEnd);
}

void TAddArcSubAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    // Escape is consumed only in the middle of an arc; at stage 0 it goes on to the base class.
    if (Key == VK_ESCAPE && FPointNum > 0) {
        Key = 0;
        for (IDynFloat *f : {FRadius, FArcAngle, FArcLength})
            TToolPanel::Show(f, false);
        SetMode(FMode);
        return;
    }
    TAddSubAction::KeyDown(Key, Shift);
}

void TAddArcSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAddSubAction::AfterDrawModel(Renderer);
    switch (FMode) {
    case aamCenter2Points:
        DrawDynamicElem(FNewArc.get());
        if (FPointNum >= 1) {
            const T2DLine rad(FPoints[0], FPoints[1]);
            DrawDynamicElem(&rad);
        }
        if (FNewArc && FNewArc->IsArc()) {
            const T2DLine rad(FNewArc->AsArc().Center, FNewArc->AsArc().Pos2);
            DrawDynamicElem(&rad);
        }
        break;
    case aam2PointsRad:
        DrawDynamicElem(&FElems);
        DrawSelectorElem(FNewArc.get(), false);
        break;
    case aam2PointAngAngle:
        if (FPointNum >= 2) {
            DrawDynamicElem(FElemsList.get());
            DrawSelectorElem(FNewArc.get(), false);
        }
        break;
    default:
        DrawDynamicElem(FNewArc.get());
    }
    // The stage reaches 3 here with two points placed, so it cannot serve as the count of marks.
    if (FMode == aam2PointsRad) {
        if (FPointNum >= 1)
            DrawCrossMark(FPoints[0]);
        if (FPointNum >= 2)
            DrawCrossMark(FPoints[1]);
    } else
        for (int i = 0; i < std::min(FPointNum, 3); ++i)
            DrawCrossMark(FPoints[i]);
}

void TAddArcSubAction::SaveData(TXmlNode *Node)
{
    Node->WriteInteger("Mode", int(FMode), 0);
}

void TAddArcSubAction::LoadData(TXmlNode *Node)
{
    // The mode indexes the prompts and the buttons, so a stored value outside 0 to 3 must not get
    // through.
    const int m = std::clamp(Node->ReadInteger("Mode", 0), 0, 3);
    SetMode(TAddArcMode(m));
    if (!FModeBtns.empty())
        TToolPanel::CheckOnly(FModeBtns, FModeBtns[size_t(m)]);
    UpdateHint();
}
