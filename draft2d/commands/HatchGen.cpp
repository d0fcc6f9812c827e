/*
 * Fills a boundary by turning it until the hatch lines lie horizontal, moving a scan line up
 * through it, pairing the sorted crossings and laying a pattern on each inside stretch. DrawHatch
 * wraps the canvas in a sink for GenerateHatch, which runs one scan family, or two for cross
 * hatching. Each family collects the boundary with Turn, asks Cross for crossings at one ordinate,
 * and hands stretches turned back to sheet coordinates to Lay. The items and crossings are kept in
 * the shared command state, so a sink must not start another hatch while one is running.
 */
#include "draft2d/commands/HatchGen.h"
#include "KomStateImpl.h"

#include "draft2d/commands/SpecialLine.h"
#include "draft2d/model/DraftCurves.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/typePrim.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
// Angles of an arc closer than this are one: its end is its start, or a
// crossing at its end is on it.
constexpr double ArcAngleTolerance = 5e-4;

double Mm(double V)
{
    // Paper millimetres to sheet units: at mstb 0.1, 5 mm becomes 50.
    return V / DraftState().mstb;
}

// A in [0, 2 pi).
double Norm(double A)
{
    A = std::fmod(A, 2 * Pi);
    // fmod keeps the sign of A, so a negative remainder is lifted by one turn.
    return A < 0 ? A + 2 * Pi : A;
}

bool SameAngle(double A, double B)
{
    // A difference just below zero comes out of Norm near 2 pi, hence the second test.
    const double d = Norm(A - B);
    return d < ArcAngleTolerance || 2 * Pi - d < ArcAngleTolerance;
}

bool OnArc(const THatchItem &I, double A)
{
    if (I.Full || SameAngle(A, I.A1) || SameAngle(A, I.A2))
        return true;
    // Orn sweeps counter-clockwise from A1 to A2, otherwise clockwise. With A1 = 0 and A2 = pi/2,
    // the angle pi is off the first arc (pi > pi/2) but on the second (pi <= 3pi/2).
    if (I.Orn)
        return Norm(A - I.A1) <= Norm(I.A2 - I.A1);
    return Norm(I.A1 - A) <= Norm(I.A1 - I.A2);
}

// The boundary turned by -Angle (hatch lines horizontal) into Items, with
// the lowest and highest ordinate.
class TRotation
{
public:
    explicit TRotation(double Radians) : FC(std::cos(Radians)), FS(std::sin(Radians)) {}
    Pnt To(const Pnt &P) const { return {P.xp * FC + P.yp * FS, -P.xp * FS + P.yp * FC}; }
    Pnt Back(double X, double Y) const { return {X * FC - Y * FS, X * FS + Y * FC}; }

private:
    double FC, FS;
};

void Turn(const TOblBufer &Boundary, const TRotation &R, std::vector<THatchItem> &Items, double &Lo, double &Hi)
{
    Items.clear();
    // With no usable element Lo stays above Hi, which ScanFamily takes as nothing to fill.
    Lo = 1e21;
    Hi = -1e21;
    auto track = [&](double Y) {
        Lo = std::min(Lo, Y);
        Hi = std::max(Hi, Y);
    };
    for (int i = 0; i < Boundary.Count(); ++i) {
        const TElement *e = Boundary.Items(i);
        THatchItem it;
        if (e->nom == ekLin) {
            const LIN &l = static_cast<const TLin *>(e)->Tli;
            const Pnt a = R.To(l.pl1), b = R.To(l.pl2);
            it = {1, false, false, false, false, a.xp, a.yp, b.xp, b.yp};
            track(a.yp);
            track(b.yp);
        } else if (e->nom == ekOkr) {
            const OKR &o = static_cast<const TOkr *>(e)->TOk;
            const Pnt c = R.To(o.pl1);
            it.Kind = 2;
            it.Cx = c.xp;
            it.Cy = c.yp;
            it.R = std::fabs(o.RO);
            track(c.yp + it.R);
            track(c.yp - it.R);
        } else if (e->nom == ekDug) {
            const DUGA &d = static_cast<const TDug *>(e)->Tdu;
            const Pnt a = R.To(d.pl1), b = R.To(d.pl2), c = R.To(d.pl3);
            it.Kind = 3;
            it.Orn = d.ORN;
            it.X1 = a.xp;
            it.Y1 = a.yp;
            it.X2 = b.xp;
            it.Y2 = b.yp;
            it.Cx = c.xp;
            it.Cy = c.yp;
            it.R = std::hypot(a.xp - c.xp, a.yp - c.yp);
            it.A1 = std::atan2(a.yp - c.yp, a.xp - c.xp);
            it.A2 = std::atan2(b.yp - c.yp, b.xp - c.xp);
            it.Full = SameAngle(it.A1, it.A2);
            // The top and bottom of the circle widen the range only if the arc passes through
            // them; Cross uses the same flags.
            it.TopOn = OnArc(it, Pi / 2);
            it.BottomOn = OnArc(it, -Pi / 2);
            track(a.yp);
            track(b.yp);
            if (it.TopOn)
                track(c.yp + it.R);
            if (it.BottomOn)
                track(c.yp - it.R);
        } else {
            continue;
        }
        Items.push_back(it);
    }
}

// The crossings of the scan line at Y with every item; False when the line
// passes within T of an end or of a vertical extreme.
bool Cross(const std::vector<THatchItem> &Items, double Y, double T, std::vector<double> &Xs)
{
    Xs.clear();
    for (const THatchItem &it : Items) {
        switch (it.Kind) {
        case 1:
            // At a shared corner both neighbours, or neither, might count, which would upset the
            // even-odd pairing. The caller moves the line instead.
            if (std::fabs(Y - it.Y1) < T || std::fabs(Y - it.Y2) < T)
                return false;
            // The strict comparisons give a horizontal edge no crossing, so the division never
            // meets Y1 equal to Y2.
            if ((Y > it.Y1 && Y < it.Y2) || (Y > it.Y2 && Y < it.Y1))
                Xs.push_back(it.X1 + (it.X2 - it.X1) * (Y - it.Y1) / (it.Y2 - it.Y1));
            break;
        case 2:
            if (std::fabs(Y - (it.Cy + it.R)) < T || std::fabs(Y - (it.Cy - it.R)) < T)
                return false;
            if (Y > it.Cy - it.R && Y < it.Cy + it.R) {
                const double d = std::sqrt(std::fabs(it.R * it.R - (Y - it.Cy) * (Y - it.Cy)));
                Xs.push_back(it.Cx - d);
                Xs.push_back(it.Cx + d);
            }
            break;
        case 3: {
            const double q = it.R * it.R - (Y - it.Cy) * (Y - it.Cy);
            if (!(q > 0))
                break;
            if ((it.TopOn && std::fabs(Y - (it.Cy + it.R)) < T) || (it.BottomOn && std::fabs(Y - (it.Cy - it.R)) < T) ||
                std::fabs(Y - it.Y1) < T || std::fabs(Y - it.Y2) < T)
                return false;
            const double d = std::sqrt(q);
            // Each of the circle's two crossings counts only if its angle lies on the arc.
            if (OnArc(it, std::atan2(Y - it.Cy, d)))
                Xs.push_back(it.Cx + d);
            if (OnArc(it, std::atan2(Y - it.Cy, -d)))
                Xs.push_back(it.Cx - d);
            break;
        }
        default:
            break;
        }
    }
    return true;
}

// The kind's pattern on the stretch P1-P2; U is its unit direction.
void Lay(uint16_t Kind, const Pnt &P1, const Pnt &P2, const Pnt &U, double Angle, bool F, THatchSink &Out)
{
    const double len = std::hypot(P2.xp - P1.xp, P2.yp - P1.yp);
    auto along = [&](const Pnt &P, double D) { return Pnt{P.xp + U.xp * D, P.yp + U.yp * D}; };
    auto dist = [](const Pnt &A, const Pnt &B) { return std::hypot(B.xp - A.xp, B.yp - A.yp); };
    const Pnt mid{(P1.xp + P2.xp) / 2, (P1.yp + P2.yp) / 2};
    switch (Kind) {
    case hkMetal:
    case hkNonMetal:
    case hkCeramics:
        Out.Stroke(P1, P2);
        break;
    case hkStone:
    case hkWater: {
        if (len < Mm(5)) {
            Out.Stroke(P1, P2);
            break;
        }
        Pnt s = P1;
        // At mstb 1 a 12 long stretch gets 0-3 and 5-8, then the rest 10-12 below. A step of 5
        // taken more than 3 from P2 overshoots by less than 2, so the unsigned distance still ends
        // the loop.
        while (dist(s, P2) > Mm(3)) {
            Out.Stroke(s, along(s, Mm(3)));
            s = along(s, Mm(5));
        }
        if (dist(P1, s) < len - 0.5)
            Out.Stroke(s, P2);
        break;
    }
    case hkConcrete:
        if (len <= Mm(6)) {
            Out.Stroke(P1, P2);
            break;
        }
        // At mstb 1 a 20 long stretch gets 0-7, 9-11 and 13-20.
        Out.Stroke(P1, along(mid, -Mm(3)));
        Out.Stroke(along(mid, -Mm(1)), along(mid, Mm(1)));
        Out.Stroke(along(mid, Mm(3)), P2);
        break;
    case hkGlass: {
        if (len < Mm(5)) {
            Out.Stroke(P1, P2);
            break;
        }
        const Pnt n{-U.yp * Mm(1), U.xp * Mm(1)};
        Pnt s = P1;
        // Each 5 mm dash has a 3 mm stroke 1 mm to either side, starting 1 mm in; the next dash
        // begins 7 mm on. A remainder under 5 mm stays empty.
        while (dist(s, P2) >= Mm(5)) {
            Out.Stroke(s, along(s, Mm(5)));
            const Pnt a = along(s, Mm(1));
            for (const Pnt &b : {a + n, a - n})
                Out.Stroke(b, along(b, Mm(3)));
            s = along(s, Mm(7));
        }
        break;
    }
    case hkSoil:
        Out.Stroke(P1, along(P1, -Mm(3)));
        Out.Stroke(along(P2, Mm(3)), P2);
        break;
    case hkWood: {
        const double h = len / 2;
        if (h <= 1.5)
            break;
        // The radius works out as h²/4 + 1, so the arc rises 2 sheet units whatever the length: h
        // = 4 gives e = 3 and radius 5. Passing !F as the orientation keeps the bulge on the same
        // side when the stretch is laid backwards.
        const double e = h * h / 4 - 1;
        Out.Arc(DUGA{!F, P1, P2, Pnt{mid.xp + e * std::sin(Angle), mid.yp - e * std::cos(Angle)}});
        break;
    }
    default:
        break;
    }
}

void ScanFamily(uint16_t Kind, double Angle, const TOblBufer &Boundary, double S, THatchSink &Out)
{
    TDraftCommandState &cs = CommandState();
    const TRotation rot(Angle);
    double lo = 0, hi = 0;
    Turn(Boundary, rot, cs.HatchItems, lo, hi);
    if (!(hi > lo) || (hi - lo) / S > MaxHatchScanLines)
        return;
    // A line closer than a thousandth of a step to a corner or extreme is moved up by a tenth of a
    // step; later lines count from the moved one.
    const double t = 0.001 * S;
    const Pnt fwd{std::cos(Angle), std::sin(Angle)};
    std::vector<double> &xs = cs.HatchCrossings;
    bool f = true;
    double y = lo + S / 2;
    while (y < hi) {
        double next = y + S;
        if (!Cross(cs.HatchItems, y, t, xs)) {
            // An odd number of crossings means the boundary is not closed at this height, so the
            // line is skipped.
            next = y + 0.1 * S;
        } else if (!xs.empty() && xs.size() % 2 == 0) {
            std::sort(xs.begin(), xs.end());
            const size_t n = xs.size();
            if (f) {
                for (size_t i = 0; i + 1 < n; i += 2)
                    Lay(Kind, rot.Back(xs[i], y), rot.Back(xs[i + 1], y), fwd, Angle, f, Out);
            } else {
                // Every other filled line runs backwards, with the direction reversed too, so that
                // patterns still advance from P1 to P2.
                const Pnt back{-fwd.xp, -fwd.yp};
                for (size_t i = n; i >= 2; i -= 2)
                    Lay(Kind, rot.Back(xs[i - 1], y), rot.Back(xs[i - 2], y), back, Angle, f, Out);
            }
            // The pair's second line follows at 1.5 mm, then a full step. With step 5, mstb 1 and
            // lo = 0 the lines are at 2.5, 4, 9 and 10.5.
            if (Kind == hkCeramics && f)
                next = y + Mm(1.5);
            f = !f;
        }
        // Far from the origin a step may vanish in the rounding of y.
        if (!(next > y))
            return;
        y = next;
    }
}

class TCanvasHatch final : public THatchSink
{
public:
    TCanvasHatch(int Mode, uint32_t Color) : FMode(Mode), FColor(Color) { SetElementPen(Mode, Color, 2); }
    void Stroke(const Pnt &P1, const Pnt &P2) override
    {
        // An arc sets a pen of its own, so the first stroke after it selects the hatch pen again;
        // strokes in a row share one selection.
        if (FPenLost) {
            SetElementPen(FMode, FColor, 2);
            FPenLost = false;
        }
        PlotSpecialLine(2, LIN{P1, P2}, FCanvas);
    }
    void Arc(const DUGA &D) override
    {
        DrawArcLineType(FMode, FColor, 2, D, 0, 0);
        FPenLost = true;
    }

private:
    int FMode;
    uint32_t FColor;
    bool FPenLost = false;
    TCanvasPlotter FCanvas;
};

} // namespace

void GenerateHatch(uint16_t Kind, double Angle, const TOblBufer &Boundary, double Step, THatchSink &Out)
{
    if (Kind < hkMetal || Kind > hkWood)
        return;
    const double s = Step / DraftState().mstb;
    // A zero mstb makes the step infinite or NaN, and both are refused here.
    if (!(s > 0) || !std::isfinite(s) || !std::isfinite(Angle))
        return;
    const double a = Angle * Pi / 180;
    ScanFamily(Kind, a, Boundary, s, Out);
    // The second family turns the boundary afresh, since its lowest and highest ordinates differ
    // at the new angle.
    if (Kind == hkNonMetal)
        ScanFamily(Kind, a + Pi / 2, Boundary, s, Out);
    TDraftCommandState &cs = CommandState();
    cs.HatchItems.clear();
}

void DrawHatch(uint16_t Kind, int16_t Angle, const TOblBufer &Boundary, int Mode, const TPColor &Color, double Step)
{
    if (!DraftState().TekCanvas)
        return;
    TCanvasHatch canvas(Mode, Color.Color);
    GenerateHatch(Kind, Angle, Boundary, Step, canvas);
}
