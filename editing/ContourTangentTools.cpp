/*
 * Draws tangent lines to one circle or arc, from a point or at an angle, and the common tangents
 * of two. Both tools first collect round elements from hovering, then compute the possible lines
 * and own them until a click passes one to the contour. FCurElem points at whatever the cursor
 * would pick, be it a contour element or one of the tool's own lines, so it is cleared before that
 * line is released or freed. When the lines run out, the tool returns to choosing circles.
 */
#include "editing/ContourTangentTools.h"
#include "editing/ContourToolConsts.h"

#include "core/Localization.h"
#include "editing/VirtualKeys.h"
#include "platform/NativeXml.h"

#include <cmath>

namespace {

bool IsRound(const T2DElement *E)
{
    return E && (E->IsArc() || E->IsCircle());
}

// E must be an arc or a circle: anything that is not an arc is read as a circle, so callers check
// IsRound first.
void CircleOf(const T2DElement &E, T2DPoint &C, double &R)
{
    if (E.IsArc()) {
        C = E.AsArc().Center;
        R = E.AsArc().ArcRadius();
    } else {
        C = E.AsCircle().Center;
        R = E.AsCircle().CirRadius;
    }
}

std::unique_ptr<T2DLine> Segment(const T2DPoint &A, const T2DPoint &B, double MinLength)
{
    // The negated comparison also rejects a distance that is not a number. Callers must expect
    // null for a segment that is too short.
    if (!(Distance2D(A, B) >= MinLength))
        return nullptr;
    return std::make_unique<T2DLine>(A, B);
}

double DistTo(const T2DLine *L, const T2DPoint &P)
{
    // A missing line counts as infinitely far, so an existing one wins the comparison.
    return L ? L->DistanceToPoint(P) : HUGE_VAL;
}
} // namespace

// --- tangents to one circle --------------------------------------------------------------------

void TAddTangent1CircleSubAction::Created()
{
    TAddSubAction::Created();
    SetCursor(acPicker);
    const TContourEditorImages &img = *Editor()->BtnImages();
    const TDynChangeEvent mode(this, &TAddTangent1CircleSubAction::ModeStep);
    FTangentPoint = TToolPanel::Button(this, TranslateText("Касательные из точки"), 0, img.TangentPoint, mode);
    FTangentAngle =
        TToolPanel::Button(this, TranslateText("Касательные под заданным углом"), 1, img.TangentAngle, mode);
    TToolPanel::CheckOnly({FTangentPoint, FTangentAngle}, FTangentPoint);
    FAngle = TToolPanel::Float(this, TranslateText("Угол"),
                               TDynChangeEvent(this, &TAddTangent1CircleSubAction::AngleChanged));
    TToolPanel::SetValue(FAngle, 10);
    // The angle field stays hidden until a circle is chosen and the angle mode is on.
    TToolPanel::Show(FAngle, false);
    ElementStep();
}

void TAddTangent1CircleSubAction::DoneAction()
{
    FreeLines();
    TAddSubAction::DoneAction();
}

void TAddTangent1CircleSubAction::FreeLines()
{
    FTangent1.reset();
    FTangent2.reset();
    FAuxTangent1.reset();
    FAuxTangent2.reset();
}

void TAddTangent1CircleSubAction::ElementStep()
{
    SetCursor(acPicker);
    SetHint(TranslateText("Укажите окружность или дугу"));
    DoMove();
}

void TAddTangent1CircleSubAction::ModeStep(IDynControl *Sender)
{
    // LoadData calls this without a sender, and the buttons then stay as they are.
    if (Sender)
        TToolPanel::CheckOnly({FTangentPoint, FTangentAngle}, static_cast<IDynButton *>(Sender));
    TToolPanel::Show(FAngle, FElem && AngleMode());
    // FElem is kept, so switching the mode does not force the user to pick the circle again; just
    // the lines built for it are discarded.
    EsTangent = false;
    FCurElem = nullptr;
    FreeLines();
    DoMove();
}

void TAddTangent1CircleSubAction::AngleChanged(IDynControl *)
{
    // Entering an angle acts as a click, so with a circle chosen in the angle mode the lines are
    // placed at once.
    DoClick();
}

void TAddTangent1CircleSubAction::Construct(const T2DPoint &P)
{
    FreeLines();
    if (!FElem)
        return;
    T2DPoint c;
    double r = 0;
    CircleOf(*FElem, c, r);
    const double d = Distance2D(P, c);
    // The d > 0 test protects the division by d when the circle is tiny and P sits on its centre.
    if (std::abs(d - r) < GeomAccuracy && d > 0) {
        // On the circle: one tangent, of length R, at the point.
        const T2DPoint t = c + (P - c) * (r / d);
        // The unit radius turned clockwise by a quarter. Centre (0, 0), r 5 and P (5, 0) give
        // direction (0, -1) and a line from (5, 0) to (5, -5).
        const T2DPoint dir{(t - c).y / r, -(t - c).x / r};
        FTangent1 = Segment(t, t + dir * r, 0.001);
    } else if (d > r) {
        // The circle with the segment from c to P as diameter meets the given circle where radius
        // and tangent are perpendicular. For c (0, 0), r 6 and P (10, 0) the touch points are
        // (3.6, 4.8) and (3.6, -4.8), each 8 away from P. A point inside the circle gets no
        // tangent.
        T2DPoint t1, t2;
        const int n = IntersectCircles2D(Middle2D(c, P), c, d / 2, r, t1, t2);
        if (n >= 1)
            FTangent1 = Segment(t1, P, 0.001);
        if (n >= 2)
            FTangent2 = Segment(t2, P, 0.001);
    }
    if (!AngleMode())
        return;
    double a = TToolPanel::Value(FAngle) * DegToRad;
    // A fixed angle is used as entered. Otherwise it follows the first tangent from the cursor and
    // is shown in degrees; inside the circle there is none to follow, so no lines are built.
    if (!TToolPanel::Fixed(FAngle)) {
        if (!FTangent1) {
            FTangent2.reset();
            return;
        }
        a = FTangent1->LineAngle();
        TToolPanel::SetValue(FAngle, a / DegToRad);
    }
    // The touch points lie a quarter turn to either side of the angle: with centre (0, 0), r 5 and
    // angle 0 they are (0, 5) and (0, -5), and both lines run along x.
    for (auto [line, side] : {std::pair{&FAuxTangent1, 1.0}, std::pair{&FAuxTangent2, -1.0}}) {
        const T2DPoint t = c + PolarVector2D(r, a + side * M_PI / 2);
        *line = std::make_unique<TAuxLine>(t, t + PolarVector2D(1, a));
        (*line)->MakeAux();
    }
    // These served to find the angle. Dropping them leaves the auxiliary pair as the sole preview
    // in this mode.
    FTangent1.reset();
    FTangent2.reset();
}

T2DLine *TAddTangent1CircleSubAction::NearerTangent(const T2DPoint &P) const
{
    if (!FTangent1 && !FTangent2)
        return nullptr;
    // On equal distances the second tangent is returned.
    return DistTo(FTangent1.get(), P) < DistTo(FTangent2.get(), P) ? FTangent1.get() : FTangent2.get();
}

void TAddTangent1CircleSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAddSubAction::MouseMove(Shift, X, Y);
    if (!FElem) {
        T2DElement *e = GetElemUnderCursor();
        // Elements of the auxiliary contour are not accepted. Click relies on this, since it
        // checks the shape alone.
        FCurElem = IsRound(e) && Editor()->AuxContour()->IndexOf(e) < 0 ? e : nullptr;
    } else if (EsTangent)
        FCurElem = NearerTangent(CurPoint2D());
    else
        Construct(CurPoint2D());
    RepaintView();
}

void TAddTangent1CircleSubAction::ReleaseElement()
{
    // The state is cleared before ElementStep, whose DoMove must already find no element chosen.
    FElem = nullptr;
    FCurElem = nullptr;
    EsTangent = false;
    FreeLines();
    TToolPanel::Show(FAngle, false);
    ElementStep();
}

void TAddTangent1CircleSubAction::Click()
{
    TAddSubAction::Click();
    if (!FElem) {
        if (!IsRound(FCurElem))
            return;
        FElem = const_cast<T2DElement *>(FCurElem);
        FCurElem = nullptr;
        SetCursor(acPointer);
        TToolPanel::Show(FAngle, AngleMode());
        EsTangent = false;
        SetHint(TranslateText("Введите точку, из которой провести касательные"));
    } else if (AngleMode()) {
        TToolPanel::Show(FAngle, false);
        // Rebuilt at the final cursor position. This has to precede Unfix below, because Construct
        // still reads whether the angle was fixed.
        Construct(CurPoint2D());
        if (FAuxTangent1 && FAuxTangent2) {
            for (auto *l : {&FAuxTangent1, &FAuxTangent2}) {
                // Ownership moves to the auxiliary contour and leaves the member null, so
                // ReleaseElement does not free the placed lines.
                Editor()->AuxContour()->Add(std::unique_ptr<T2DElement>(std::move(*l)));
                ContourChanged();
            }
        }
        TToolPanel::Unfix(FAngle);
        ReleaseElement();
    } else if (!EsTangent) {
        SetCursor(acPicker);
        SetHint(TranslateText("Выберите необходимые касательные"));
        Construct(CurPoint2D());
        // From here on MouseMove stops rebuilding, so the tangents stay tied to the clicked point
        // while the user chooses between them.
        EsTangent = true;
        FCurElem = NearerTangent(CurPoint2D());
    } else {
        if (T2DLine *t = NearerTangent(CurPoint2D())) {
            // Binds to the member that owns the line, so that release() empties that very slot and
            // the other tangent remains on offer.
            std::unique_ptr<T2DLine> &own = t == FTangent1.get() ? FTangent1 : FTangent2;
            FCurElem = nullptr;
            AddElem(own.release(), true, true);
        }
        // With both tangents taken, the tool goes back to asking for a circle.
        if (!FTangent1 && !FTangent2)
            ReleaseElement();
        else
            FCurElem = NearerTangent(CurPoint2D());
    }
    RepaintView();
}

void TAddTangent1CircleSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAddSubAction::AfterDrawModel(Renderer);
    DrawSelectedElem(FElem);
    for (const T2DElement *e : {static_cast<const T2DElement *>(FTangent1.get()),
                                static_cast<const T2DElement *>(FTangent2.get()),
                                static_cast<const T2DElement *>(FAuxTangent1.get()),
                                static_cast<const T2DElement *>(FAuxTangent2.get())})
        DrawDynamicElem(e);
    if (FElem)
        DrawSelectorElem(FCurElem, false);
    else
        DrawHighlightedElem(FCurElem);
}

void TAddTangent1CircleSubAction::SaveData(TXmlNode *Node)
{
    TAddSubAction::SaveData(Node);
    const bool angle = AngleMode();
    // The default passed is the opposite of the value, so the two never coincide, whichever mode
    // is on.
    Node->WriteBool("TangentAngle", angle, !angle);
}

void TAddTangent1CircleSubAction::LoadData(TXmlNode *Node)
{
    TAddSubAction::LoadData(Node);
    // Without the stored flag the buttons keep the state they had.
    if (Node->ReadBool("TangentAngle", false))
        TToolPanel::CheckOnly({FTangentPoint, FTangentAngle}, FTangentAngle);
    if (AngleMode())
        ModeStep();
}

// --- common tangents of two circles ------------------------------------------------------------

void TAddTangentTwoCircleSubAction::Created()
{
    TAddSubAction::Created();
    SetCursor(acPicker);
    SetHint(TranslateText("Укажите первую окружность или дугу для построения касательных"));
}

void TAddTangentTwoCircleSubAction::DoneAction()
{
    for (auto &t : FTangents)
        t.reset();
    TAddSubAction::DoneAction();
}

int TAddTangentTwoCircleSubAction::TangentCount() const
{
    int n = 0;
    for (const auto &t : FTangents)
        n += t ? 1 : 0;
    return n;
}

void TAddTangentTwoCircleSubAction::BuildTangents()
{
    for (auto &t : FTangents)
        t.reset();
    // A: the larger circle, the first on equal radii.
    T2DPoint c1, c2;
    double r1 = 0, r2 = 0;
    // Both elements must be set and round by now; Click ensures this before calling.
    CircleOf(*FElem1, c1, r1);
    CircleOf(*FElem2, c2, r2);
    // Ordering by size keeps r1 - r2 from going negative, as it serves as a radius below. The
    // tangents are the same whichever circle was picked first.
    if (r2 > r1) {
        std::swap(c1, c2);
        std::swap(r1, r2);
    }
    const double d = Distance2D(c1, c2);
    if (d < 1e-10)
        return;   // concentric: no common tangent
    const T2DPoint mid = Middle2D(c1, c2);
    // The lines through the touch points Si + (C2 - Qi), for the crossings Qi
    // of the circle about C1 of radius Rq with the Thales circle.
    auto fromThales = [&](double Rq, size_t First) {
        // Shrinking the second circle to a point turns the task into tangents from c2 to a circle
        // of radius Rq; each result is then shifted back out to radius r1. For c1 (0, 0), r1 5, c2
        // (10, 0), r2 2 and Rq 3, one crossing is about (0.9, 2.86), and the line runs from (1.5,
        // 4.77) to (10.6, 1.91), which is 2 away from c2.
        T2DPoint q[2];
        const int n = IntersectCircles2D(c1, mid, Rq, d / 2, q[0], q[1]);
        // A negative count is treated as no crossing.
        for (int i = 0; i < std::max(0, n); ++i) {
            const T2DPoint s = c1 + (q[i] - c1) * (r1 / Rq);
            FTangents[First + size_t(i)] = Segment(s, s + (c2 - q[i]), 1e-10);
        }
    };
    // Handled apart because Rq would be practically zero and r1 / Rq would blow up.
    if (std::abs(r1 - r2) < GeomTinyEps) {
        // Equal circles: the two lines parallel to the line of centres.
        const T2DPoint n = (c2 - c1) / d;
        const T2DPoint up{-n.y, n.x};
        FTangents[0] = Segment(c1 + up * r1, c2 + up * r2, 1e-10);
        FTangents[1] = Segment(c1 - up * r1, c2 - up * r2, 1e-10);
    } else if (d >= r1 - r2 - GeomAccuracy)
        // Touching inside, the single crossing gives a line of no length,
        // which is left out rather than replaced by one that touches neither.
        fromThales(r1 - r2, 0);
    // Tangents crossing between the circles need a gap, so circles that touch or overlap get none.
    // They use slots 2 and 3, after the outer pair in 0 and 1. Radii 5 and 2 at distance 10 give
    // Rq 7 and so all four lines.
    if (d > r1 + r2)
        fromThales(r1 + r2, 2);
}

int TAddTangentTwoCircleSubAction::NearestTangent(const T2DPoint &P) const
{
    // Stays -1 when no tangent is left. Ties keep the lower slot.
    int best = -1;
    double bd = HUGE_VAL;
    for (size_t i = 0; i < FTangents.size(); ++i)
        if (FTangents[i] && FTangents[i]->DistanceToPoint(P) < bd) {
            bd = FTangents[i]->DistanceToPoint(P);
            best = int(i);
        }
    return best;
}

void TAddTangentTwoCircleSubAction::MouseMove(TShiftState Shift, int X, int Y)
{
    TAddSubAction::MouseMove(Shift, X, Y);
    if (!FElem1)
        SetHint(TranslateText("Укажите первую окружность или дугу для построения касательных"));
    if (!FElem1 || !FElem2) {
        T2DElement *e = GetElemUnderCursor();
        // The first circle is not accepted again as the second, which would make the pair
        // concentric with itself.
        if (IsRound(e) && e != FElem1)
            FCurElem = e;
    } else {
        const int i = NearestTangent(CurPoint2D());
        FCurElem = i >= 0 ? FTangents[size_t(i)].get() : nullptr;
    }
    RepaintView();
}

void TAddTangentTwoCircleSubAction::Release()
{
    for (auto &t : FTangents)
        t.reset();
    FElem1 = FElem2 = nullptr;
    // May still point at one of the tangents just freed, so it must not outlive them.
    FCurElem = nullptr;
    SetHint(TranslateText("Укажите первую окружность или дугу для построения касательных"));
}

void TAddTangentTwoCircleSubAction::Click()
{
    TAddSubAction::Click();
    if (FElem1 && FElem2) {
        // Cleared before the line changes owner; the next mouse move finds the nearest of those
        // remaining.
        FCurElem = nullptr;
        const int i = NearestTangent(CurPoint2D());
        if (i >= 0)
            AddElem(FTangents[size_t(i)].release(), true, true);
        if (TangentCount() == 0) {
            Release();
            DoMove();
        }
    } else if (IsRound(FCurElem)) {
        if (!FElem1) {
            FElem1 = const_cast<T2DElement *>(FCurElem);
            SetHint(TranslateText("Укажите вторую дугу для построения касательных"));
        } else {
            FElem2 = const_cast<T2DElement *>(FCurElem);
            // Needs FElem2 already stored. If the circles have no common tangent, the next click
            // finds a count of zero and releases both.
            BuildTangents();
            SetHint(TranslateText("Выберите необходимые касательные"));
        }
        FCurElem = nullptr;
    }
    RepaintView();
}

void TAddTangentTwoCircleSubAction::KeyDown(uint16_t &Key, TShiftState Shift)
{
    if (Key == VK_ESCAPE && FElem1) {
        // Zeroing the key marks it as used, so Escape first drops the chosen circles. With none
        // chosen, it goes on to the base class.
        Key = 0;
        Release();
        RepaintView();
        return;
    }
    TAddSubAction::KeyDown(Key, Shift);
}

void TAddTangentTwoCircleSubAction::AfterDrawModel(TRenderer *Renderer)
{
    TAddSubAction::AfterDrawModel(Renderer);
    for (const auto &t : FTangents)
        DrawDynamicElem(t.get());
    DrawSelectedElem(FElem1);
    DrawSelectedElem(FElem2);
    // With both circles chosen FCurElem is a tangent to pick; before that it is a contour element
    // under the cursor, hence the different drawing.
    if (FElem1 && FElem2)
        DrawSelectorElem(FCurElem, false);
    else
        DrawHighlightedElem(FCurElem);
}
