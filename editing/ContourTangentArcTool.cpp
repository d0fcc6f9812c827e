/*
 * Builds arcs tangent to a line, arc or circle through a chosen point and lets the user keep some
 * of them. Clicks advance through stages held in FElem, EstPointEl and FStartAssigned: the
 * element, the touch point when working without a radius, the point to pass through, then the
 * candidates. Rebuild fills FRoundingList through BuildRoundings, MouseMove highlights the nearest
 * candidate as a copy in FRounding, and a click hands it to the contour. An exhausted list leads
 * back to choosing an element.
 */
#include "editing/ContourTangentArcTool.h"

#include "core/Localization.h"
#include "editing/DynParameters.h"
#include "geometry/GeomConsts.h"
#include "platform/NativeXml.h"

#include <cmath>

namespace {
// An arc about C from A to B and its complement.
void AddArcPair(T2DElemList &List, const T2DPoint &C, const T2DPoint &A, const T2DPoint &B)
{
    List.Add(std::make_unique<T2DArc>(A, B, C, false));
    List.Add(std::make_unique<T2DArc>(A, B, C, true));
}

// On false, M and R are left untouched, so callers must test the result before using them.
bool CircleOf(const T2DElement &E, T2DPoint &M, double &R)
{
    if (E.IsArc()) {
        M = E.AsArc().Center;
        R = E.AsArc().ArcRadius();
        return true;
    }
    if (E.IsCircle()) {
        M = E.AsCircle().Center;
        R = E.AsCircle().CirRadius;
        return true;
    }
    return false;
}
} // namespace

void TRoundingPointVorSubAction::Created()
{
    TContourSubAction::Created();
    Editor()->ClearSelection();
    const TContourEditorImages &img = *Editor()->BtnImages();
    const TDynChangeEvent mode(this, &TRoundingPointVorSubAction::ModeChanged);
    FSoprElTUg = TToolPanel::Button(this, TranslateText("Элемент, точка, радиус"), 0, img.SoprElTUg, mode);
    FSoprEl2T = TToolPanel::Button(this, TranslateText("Элемент, точка на элементе, точка"), 1, img.SoprEl2T, mode);
    FRadius = TToolPanel::Float(this, TranslateText("Радиус сопряжения"),
                                TDynChangeEvent(this, &TRoundingPointVorSubAction::RadiusChanged));
    TToolPanel::SetValue(FRadius, FRadiusValue);
    if (FRadius)
        FRadius->SetFixed(true);
    TToolPanel::CheckOnly({FSoprElTUg, FSoprEl2T}, FSoprElTUg);
    FStartAssigned = EstPointEl = false;
    UpdateHint();
}

void TRoundingPointVorSubAction::DoneAction()
{
    TContourSubAction::DoneAction();
    FRoundingList.Clear();
    FRounding.reset();
}

void TRoundingPointVorSubAction::SaveData(TXmlNode *Node)
{
    Node->WriteFloat("Radius", FRadiusValue, 0);
    Node->WriteBool("Mode", FRadiusMode, false);
}

void TRoundingPointVorSubAction::LoadData(TXmlNode *Node)
{
    const double r = Node->ReadFloat("Radius", 0);
    // A stored value that is not finite becomes 0, which BuildRoundings can still raise to a
    // usable radius for a line.
    FRadiusValue = std::isfinite(r) ? r : 0;
    TToolPanel::SetValue(FRadius, FRadiusValue);
    FRadiusMode = Node->ReadBool("Mode", false);
    TToolPanel::CheckOnly({FSoprElTUg, FSoprEl2T}, FRadiusMode ? FSoprElTUg : FSoprEl2T);
    TToolPanel::Show(FRadius, FRadiusMode);
}

void TRoundingPointVorSubAction::ModeChanged(IDynControl *Sender)
{
    // The mode is switched before anything is rebuilt, and all picks are dropped, since points and
    // candidates gathered in one mode have no meaning in the other.
    FRadiusMode = Sender == FSoprElTUg;
    TToolPanel::CheckOnly({FSoprElTUg, FSoprEl2T}, static_cast<IDynButton *>(Sender));
    TToolPanel::Show(FRadius, FRadiusMode);
    FRoundingList.Clear();
    FElem = nullptr;
    FStartAssigned = EstPointEl = false;
    FRounding.reset();
    RepaintView();
    UpdateHint();
}

void TRoundingPointVorSubAction::RadiusChanged(IDynControl *)
{
    FRadiusValue = TToolPanel::Value(FRadius, FRadiusValue);
    Rebuild();
    // The highlighted copy belongs to the old radius. It is dropped before DoMove so that the next
    // pick comes from the new candidates.
    FRounding.reset();
    DoMove();
}

void TRoundingPointVorSubAction::Rebuild()
{
    FRoundingList.Clear();
    if (!FElem)
        return;
    // BuildRoundings may raise the radius, so it gets a local copy, and the field is rewritten
    // only on a real change. With the point 120 from a line and a radius of 50, the field ends up
    // showing 60.
    double r = FRadiusValue;
    BuildRoundings(*FElem, FRadiusMode, r, FPointElem, FPointSopr, FRoundingList);
    if (r != FRadiusValue) {
        FRadiusValue = r;
        TToolPanel::SetValue(FRadius, r);
    }
}

void TRoundingPointVorSubAction::BackToElement()
{
    FRoundingList.Clear();
    FElem = FCurElem = nullptr;
    FStartAssigned = EstPointEl = false;
    FRounding.reset();
}

void TRoundingPointVorSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TContourSubAction::MouseMove(Shift, X, Y);
    // Once candidates exist, the early return keeps hovering from selecting another element.
    if (FElem && FStartAssigned) {
        PickRounding(false);
        RepaintView();
        return;
    }
    if (!FRadiusMode && FElem && !EstPointEl)
        ProjectToElem();
    T2DElement *e = GetElemUnderCursor();
    if (e != FCurElem) {
        FCurElem = e;
        RepaintView();
    }
}

void TRoundingPointVorSubAction::Click()
{
    TContourSubAction::Click();
    // FRounding is set by an earlier mouse move, so a candidate is added only if the user has seen
    // it highlighted.
    if (FStartAssigned && FRounding) {
        PickRounding(true);
        if (FRoundingList.Count() == 0)
            BackToElement();
        FRounding.reset();
        RepaintView();
    } else if (FElem) {
        if (!FRadiusMode && !EstPointEl) {
            EstPointEl = true;
            ProjectToElem();
        } else {
            FStartAssigned = true;
            // The point must be stored before Rebuild, which reads FPointSopr. If no arc fits, the
            // tool returns to choosing an element.
            FPointSopr = CurPoint2D();
            Rebuild();
            if (FRoundingList.Count() == 0)
                BackToElement();
        }
    } else {
        // FCurElem may be null here, in which case the tool simply stays at the first stage.
        FElem = FCurElem;
        FCurElem = nullptr;
        RepaintView();
    }
    SetShowPoints(FElem != nullptr);
    UpdateHint();
}

void TRoundingPointVorSubAction::PickRounding(bool Add)
{
    if (!FElem || FRoundingList.Count() == 0)
        return;
    FRounding.reset();
    double d = 1e25;
    T2DElement *best = nullptr;
    if (!FRoundingList.FindNearestObject(CurPoint2D(), d, best) || !best)
        return;
    // A separate copy is kept for highlighting because best is deleted from the list below.
    // AddElem takes over yet another copy, so the three never share ownership.
    FRounding = best->MakeCopy();
    if (Add) {
        AddElem(best->MakeCopy().release(), true, true);
        FRoundingList.Delete(best);
    }
}

void TRoundingPointVorSubAction::ProjectToElem()
{
    const T2DPoint p = CurPoint2D();
    T2DPoint m;
    double r = 0;
    if (FElem->IsLine())
        FPointElem = ProjectPointOnLine2D(p, FElem->AsLine().Pos1, FElem->AsLine().LineDir());
    else if (CircleOf(*FElem, m, r)) {
        // With the cursor on the centre there is no direction, so angle 0 is used. Otherwise the
        // point slides along the full circle, even outside an arc's span: centre (0, 0), radius 5
        // and cursor (6, 8) give (3, 4).
        const T2DPoint dir = Distance2D(p, m) < GeomAccuracy ? T2DPoint{10, 0} : p - m;
        FPointElem = PolarPoint2D(m, r, std::atan2(dir.y, dir.x));
    }
}

void TRoundingPointVorSubAction::BuildRoundings(const T2DElement &Elem, bool RadiusMode, double &R,
                                                const T2DPoint &E, const T2DPoint &S, T2DElemList &List)
{
    T2DPoint m;
    double r = 0;
    const bool round = CircleOf(Elem, m, r);
    if (!round && !Elem.IsLine())
        return;
    if (!RadiusMode) {
        // The arc's centre lies on the element's normal at E, in direction b, at equal distances
        // rho from E and S; this gives rho = es / (2 cos alpha). For the line y = 0, E (0, 0) and
        // S (30, 40): es is 50, cos alpha 0.8, rho 31.25, centre (0, 31.25). On a round element
        // rho may be negative, which puts the centre on the inward side.
        double b = 0;
        if (Elem.IsLine()) {
            const T2DPoint f = ProjectPointOnLine2D(S, Elem.AsLine().Pos1, Elem.AsLine().LineDir());
            // S on the line itself: no side to turn to.
            if (Distance2D(f, S) < GeomAccuracy)
                return;
            b = Angle2D(f, S);
        } else
            b = Angle2D(m, E);
        const double alpha = b - Angle2D(E, S);
        const double es = Distance2D(E, S);
        const double c = std::cos(alpha);
        // S at the point of tangency or on the tangent there: no finite arc.
        const double rho = es / (2 * c);
        // Near the tangent the cosine is tiny rather than exactly zero, so rho comes out huge but
        // finite; the 1e9 limit catches that case.
        if (es < GeomAccuracy || !std::isfinite(rho) || std::abs(rho) > 1e9)
            return;
        AddArcPair(List, E + PolarVector2D(rho, b), E, S);
        return;
    }
    if (!std::isfinite(R))
        return;
    if (Elem.IsLine()) {
        const T2DLine &l = Elem.AsLine();
        // A circle that touches the line and passes through S has a diameter of at least their
        // distance. With S 80 away, a radius of 30 is raised to 40.
        const double half = Distance2D(S, ProjectPointOnLine2D(S, l.Pos1, l.LineDir())) / 2;
        if (R < half)
            R = half;
        if (R < GeomAccuracy)
            return;
        // Centres lie on the two parallels at distance R from the line and at distance R from S.
        // For the line y = 0, S (0, 40) and R 25, the parallel y = 25 gives centres (-20, 25) and
        // (20, 25), and y = -25 gives none.
        const T2DPoint n = l.NormDir().PerpCCW();
        for (double side : {-1.0, 1.0}) {
            const T2DPoint o = l.Pos1 + n * (side * R);
            double t1 = 0, t2 = 0;
            const int k = IntersectLineCircleParams2D(o, l.LineDir(), S, R, t1, t2);
            for (int i = 0; i < k; ++i) {
                const T2DPoint c = o + l.LineDir() * (i == 0 ? t1 : t2);
                const T2DPoint t = ProjectPointOnLine2D(c, l.Pos1, l.LineDir());
                // When S is itself the touch point, both arc ends would coincide, so the whole
                // circle is offered instead.
                if (Distance2D(t, S) < GeomAccuracy)
                    List.Add(std::make_unique<T2DCircle>(c, R));
                else
                    AddArcPair(List, c, S, t);
            }
        }
        return;
    }
    if (R < GeomAccuracy)
        return;
    T2DPoint p1, p2;
    const int touch = IntersectCircles2D(S, m, R, r, p1, p2);
    const bool k = touch == 1 || touch == 2;
    std::vector<T2DPoint> centres;
    auto collect = [&](double Rm) {
        T2DPoint a, b;
        const int n = IntersectCircles2D(m, S, Rm, R, a, b);
        if (n >= 1)
            centres.push_back(a);
        if (n == 2)
            centres.push_back(b);
    };
    // Centres of circles touching from outside: with r 10 and R 20 they lie 30 from m and 20 from
    // S.
    collect(r + R);
    if (!k)
        collect(std::abs(R - r));
    for (const T2DPoint &c : centres) {
        // A centre on m has no direction towards the element, and the division below would be by
        // zero.
        if (Distance2D(c, m) < GeomAccuracy)
            continue;
        const T2DPoint u = (c - m) * (1 / Distance2D(c, m));
        const T2DPoint t = k || Distance2D(m, S) + r > R ? m + u * r : c - u * R;
        if (Distance2D(t, S) >= GeomAccuracy)
            AddArcPair(List, c, t, S);
    }
}

void TRoundingPointVorSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TContourSubAction::AfterDrawModel(Renderer);
    for (const T2DElement *e : FRoundingList)
        DrawDynamicElem(e);
    DrawHighlightedElem(FCurElem);
    DrawSelectedElem(FElem);
    DrawSelectorElem(FRounding.get(), false);
    if (FStartAssigned)
        DrawCrossMark(FPointSopr);
    // Without a radius, the mark shows the touch point, which follows the cursor until a click
    // fixes it.
    if (!FRadiusMode && FElem)
        DrawCrossMark(FPointElem);
}

void TRoundingPointVorSubAction::UpdateHint()
{
    // The picker cursor is the default; the stages that ask for a point override it below.
    SetCursor(acPicker);
    if (!FElem)
        SetHint(TranslateText("Укажите элемент"));
    else if (FStartAssigned)
        SetHint(TranslateText("Выберите необходимые дуги"));
    else if (!FRadiusMode && !EstPointEl) {
        SetCursor(acPointer);
        SetHint(TranslateText("Укажите точку на элементе"));
    } else {
        SetCursor(acPointer);
        SetHint(TranslateText("Укажите точку, из которой провести сопряженную дугу"));
    }
}
