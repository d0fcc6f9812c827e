/*
 * Turns a segment into pen moves and strokes for its line type, with pattern sizes in paper
 * millimetres, and sends them through a TStrokePlotter. DrawSpecialLine sets the pen, lets
 * PlotSpecialLine clip the segment to the window and lay the pattern, then adds marks at the ends
 * that came through unclipped. The wavy line does its own clipping, chord by chord. Scale, window
 * and canvas come from the drafting state, which must be set up before a call. Dashes are
 * stretched so that a pattern starts and ends with a dash.
 */
#include "draft2d/commands/SpecialLine.h"

#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/RWFiles.h"
#include "draft2d/model/geom.h"

#include "core/VorParams.h"
#include "core/VorParamsSections.h"
#include "platform/Threads.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;

// Millimetres of paper in drawing units.
double Mm(double V)
{
    // At a sheet scale of 0.5, 2 mm of paper are 4 drawing units; mstb must not be zero.
    return V / DraftState().mstb;
}

// When the ends coincide the direction stays zero, and At gives P1 for any distance.
struct TDir
{
    Pnt P1;
    double L = 0;
    double Dx = 0, Dy = 0;   // unit direction

    explicit TDir(const LIN &S) : P1(S.pl1)
    {
        const double dx = S.pl2.xp - S.pl1.xp, dy = S.pl2.yp - S.pl1.yp;
        L = std::hypot(dx, dy);
        if (L > 0) {
            Dx = dx / L;
            Dy = dy / L;
        }
    }
    Pnt At(double T) const { return {P1.xp + Dx * T, P1.yp + Dy * T}; }
};

// The pen walks along the segment: each step draws or moves by its length.
class TWalker
{
public:
    TWalker(const TDir &D, TStrokePlotter &Out) : FD(D), FOut(Out) {}
    // FPos runs on from step to step, measured from the start of the segment. The TDir is held by
    // reference and must outlive the walker.
    void Step(double Len, bool Down)
    {
        FPos += Len;
        FOut.Plot(Down, FD.At(FPos));
    }

private:
    const TDir &FD;
    TStrokePlotter &FOut;
    double FPos = 0;
};

// Ties go to the even number in the default rounding mode, so 2.5 gives 2. The clamp keeps the
// conversion to int in range.
int RoundHalfEven(double V)
{
    return int(std::nearbyint(std::clamp(V, -1e9, 1e9)));
}

int TruncInt(double V)
{
    return int(std::clamp(V, -1e9, 1e9));
}

const TVtParamsLines &LineSettings()
{
    static const TVtParamsLines defaults;
    return IsMainThread() && VtParams ? *VtParams->Lines() : defaults;
}

} // namespace

void TCanvasPlotter::Plot(bool PenDown, const Pnt &P)
{
    PlotTo(PenDown, nullptr, P.xp, P.yp);
}

void DrawPatternLine(int LineType, const LIN &L, TStrokePlotter &Out)
{
    if (L.pl2.xp - L.pl1.xp == 0 && L.pl2.yp - L.pl1.yp == 0)
        return;
    const TDir d(L);
    const double len = d.L;
    Out.Plot(false, L.pl1);
    const double gap = Mm(2), dot = Mm(0.5);
    int n = 0;
    double dash = 0;
    switch (LineType) {
    case ltcDashed: {
        // For 100 mm, 4 mm dashes give n = 16, so 6 mm is tried and gives n = 12. The dash then
        // becomes (100 - 24) / 13 = 5.85 mm, and 13 dashes with 12 gaps fill the length exactly.
        dash = Mm(4);
        n = RoundHalfEven((len - dash) / (dash + gap));
        if (n > 2) {
            dash = Mm(6);
            n = RoundHalfEven((len - dash) / (dash + gap));
        }
        // With fewer than two gaps n is 0, and the closing stroke draws the whole segment.
        if (n <= 1)
            n = 0;
        dash = (len - n * gap) / (n + 1);
        break;
    }
    case ltcDashDot:
    case ltcDashDotThick: {
        if (len <= Mm(12))
            break;
        double longDash = Mm(10);
        n = TruncInt((len - longDash) / (longDash + 2 * gap + dot));
        if (n > 6) {
            longDash = Mm(15);
            n = TruncInt((len - longDash) / (longDash + 2 * gap + dot));
        }
        if (n < 1)
            n = 0;
        // An even n gives an odd number of long dashes, so the middle of the segment falls on a
        // dash. For 30 mm n goes from 1 to 2, and the dash becomes (30 - 9) / 3 = 7 mm.
        if (n % 2 != 0)
            ++n;
        dash = (len - n * (2 * gap + dot)) / (n + 1);
        break;
    }
    case ltcDashDotDot: {
        if (len <= Mm(25))
            break;
        double longDash = Mm(10);
        n = RoundHalfEven((len - longDash) / (longDash + 3 * gap + 2 * dot));
        if (n > 6) {
            longDash = Mm(15);
            n = RoundHalfEven((len - longDash) / (longDash + 3 * gap + 2 * dot));
        }
        if (n <= 1)
            n = 0;
        // For 100 mm n is 5, and the long dash is (100 - 5 * 7) / 6 = 10.83 mm.
        dash = (len - n * (3 * gap + 2 * dot)) / (n + 1);
        break;
    }
    default:
        break;
    }
    TWalker pen(d, Out);
    for (int i = 0; i < n; ++i) {
        pen.Step(dash, true);
        pen.Step(gap, false);
        if (LineType == ltcDashed)
            continue;
        pen.Step(dot, true);
        pen.Step(gap, false);
        if (LineType == ltcDashDotDot) {
            pen.Step(dot, true);
            pen.Step(gap, false);
        }
    }
    // The last dash goes to the end point itself, so rounding in the summed steps cannot leave it
    // short.
    Out.Plot(true, L.pl2);
}

void DrawWavyLine(const LIN &L, TStrokePlotter &Out)
{
    const TDir d(L);
    const double len = d.L;
    // Too short for a wave: one straight stroke, clipped here because PlotSpecialLine passes the
    // wavy line unclipped.
    if (len <= Mm(2)) {
        LIN c = L;
        const TDraftState &s = DraftState();
        if (!ClipToWindow(s.OknoMin, s.OknoMax, c.pl1, c.pl2))
            return;
        Out.Plot(false, c.pl1);
        Out.Plot(true, c.pl2);
        return;
    }
    double wave = Mm(15);
    // 100 mm takes 6 waves of 16.67 mm, so the curve is back on the axis at its end. A line under
    // 15 mm keeps the 15 mm wave and shows part of it.
    if (wave < len)
        wave = len / std::trunc(len / wave);
    const double steps = std::max(std::trunc(len / Mm(1)), 8.0);
    const double step = len / steps;
    const double amp = Mm(1);
    const double dPhase = step * 2 * Pi / wave;
    // The steps whose chords can meet the window: the axis clipped to the
    // window grown by the amplitude.
    const TDraftState &s = DraftState();
    const double grow = amp * 1.01 + 1e-9 * (1 + std::fabs(s.OknoMax.xp) + std::fabs(s.OknoMax.yp));
    Pnt a = L.pl1, b = L.pl2;
    if (!ClipToWindow(Pnt{s.OknoMin.xp - grow, s.OknoMin.yp - grow}, Pnt{s.OknoMax.xp + grow, s.OknoMax.yp + grow},
                      a, b))
        return;
    const double ta = (a.xp - L.pl1.xp) * d.Dx + (a.yp - L.pl1.yp) * d.Dy;
    const double tb = (b.xp - L.pl1.xp) * d.Dx + (b.yp - L.pl1.yp) * d.Dy;
    const double lo = std::max(std::min(ta, tb), 0.0), hi = std::min(std::max(ta, tb), len);
    // Chord k joins points k - 1 and k, so k starts at 1. One spare chord is taken on each side of
    // the visible stretch, within the range of the line.
    const double first = std::max(std::floor(lo / step), 1.0);
    const double last = std::min(std::ceil(hi / step) + 1, steps);
    auto point = [&](double K) {
        const double dist = K >= steps ? len : std::min(K * step, len);
        const double off = amp * std::sin(K * dPhase);
        return Pnt{L.pl1.xp + dist * d.Dx - off * d.Dy, L.pl1.yp + dist * d.Dy + off * d.Dx};
    };
    Pnt prev = point(first - 1);
    for (double k = first; k <= last; ++k) {
        const Pnt next = point(k);
        Pnt p = prev, q = next;
        if (ClipToWindow(s.OknoMin, s.OknoMax, p, q)) {
            Out.Plot(false, p);
            Out.Plot(true, q);
        }
        prev = next;
    }
}

void DrawBreakLine(const LIN &L, TStrokePlotter &Out)
{
    Out.Plot(false, L.pl1);
    const TDir d(L);
    if (d.L <= Mm(6)) {
        Out.Plot(true, L.pl2);
        return;
    }
    const double angle = std::atan2(d.Dy, d.Dx);
    Pnt p = d.At(d.L / 2 - Mm(2));
    Out.Plot(true, p);
    const double side = 75 * Pi / 180;
    // The legs turn 75 degrees to one side, the other and back, so their sideways parts cancel and
    // the zig-zag ends on the axis, about 3.1 mm further along.
    for (const auto &[len, turn] : {std::pair{3.0, side}, std::pair{6.0, -side}, std::pair{3.0, side}}) {
        p = Pnt{p.xp + Mm(len) * std::cos(angle + turn), p.yp + Mm(len) * std::sin(angle + turn)};
        Out.Plot(true, p);
    }
    Out.Plot(true, L.pl2);
}

TVisibleEnds PlotSpecialLine(int LineType, const LIN &L, TStrokePlotter &Out)
{
    TVisibleEnds ends;
    if (LineType == ltcInvisible)
        return ends;
    const TDraftState &s = DraftState();
    if (LineType == ltcWavy) {
        // The wave is not clipped as a whole: both of its ends count as shown.
        DrawWavyLine(L, Out);
        return {true, true};
    }
    LIN c = L;
    // Outside the window there is nothing to see: the text's unclipped
    // strokes would all fall off it.
    if (!ClipToWindow(s.OknoMin, s.OknoMax, c.pl1, c.pl2))
        return ends;
    // The break gets the clipped segment, so it sits in the middle of the visible part.
    if (LineType == ltcBreak)
        DrawBreakLine(c, Out);
    else
        DrawPatternLine(LineType, c, Out);
    // An end that clipping has moved lies outside the window and gets no mark.
    ends.Start = PntEqual(c.pl1, L.pl1);
    ends.End = PntEqual(c.pl2, L.pl2);
    return ends;
}

void SetElementPen(int Mode, uint32_t Color, int LineType, double Width)
{
    int code = LineType;
    // The erase form is the negated code; 0 cannot carry a sign and becomes -1.
    if (Mode == 2)
        code = LineType <= 0 ? -1 : -LineType;
    SetPenLineType(code, Color, Mode == 3);
    QPainter *c = DraftState().TekCanvas;
    if (!c || std::abs(LineType) != ltcOwnWidth || !(Width > 0) || PreviewHairlines())
        return;
    const TVtParamsLines &l = LineSettings();
    if (l.AllTonk)
        return;
    const TDraftState &s = DraftState();
    double px = std::nearbyint(std::min(Width * s.KFokno * s.PixPerMmX * s.mstb, 1e4));
    // Written as a negated comparison so that a result that is not a number also takes the
    // fallback width.
    if (!(px >= l.WidthTolst))
        px = l.WidthTolst + 1;
    QPen pen = c->pen();
    pen.setWidth(int(px));
    pen.setCapStyle(Qt::RoundCap);
    c->setPen(pen);
}

void DrawSpecialLine(int Mode, uint32_t Color, int LineType, int EndStart, int EndEnd, const LIN &L,
                     TOblBufer *Target, double Width)
{
    if (LineType == ltcInvisible)
        return;
    if (!Target)
        SetElementPen(Mode, Color, LineType, Width);
    TCanvasPlotter canvas;
    const TVisibleEnds ends = PlotSpecialLine(LineType, L, canvas);
    if (EndStart != 0 && ends.Start)
        DrawLineEnd(EndStart, L, Target, 0, L.pl1.xp, L.pl1.yp);
    if (EndEnd != 0 && ends.End)
        DrawLineEnd(EndEnd, L, Target, Pi, L.pl2.xp, L.pl2.yp);
}

void DrawPointElem(int Mode, uint32_t Color, const Pnt &P)
{
    QPainter *c = DraftState().TekCanvas;
    if (!c)
        return;
    SetPenLineType(Mode == 2 ? -1 : 0, Color, Mode == 3);
    const QPoint q = WorldToScreen(P);
    // From (x - 3, y - 3) to (x + 4, y + 4), the far edges excluded.
    c->drawRect(QRect(q.x() - 3, q.y() - 3, 6, 6));
}
