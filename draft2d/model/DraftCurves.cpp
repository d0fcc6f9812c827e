/*
 * Turns circles and arcs into short straight chords and draws them as a line pattern on the
 * current canvas. Both entry points describe their curve as a TCurve, whose parameter runs from 0
 * to Sweep, and hand it to DrawCurve. That sets the pen, finds the parameter ranges near the
 * window and chooses between a solid, broken or wavy line. TCurvePainter collects the clipped
 * chords, and Flush paints them in one call. Scale, window and canvas are read from DraftState, so
 * they must be set beforehand; the canvas state is saved and restored around the drawing.
 */
#include "draft2d/model/DraftCurves.h"

#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeEl.h"

#include <QLine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double TwoPi = 2 * Pi;
// Chord height of the smooth curve, screen millimetres.
constexpr double ChordHeight = 0.05;
// A curve with a smaller radius on the screen (millimetres) is one chord.
constexpr double OneChordRadius = 0.3;
// Pattern lengths, screen millimetres.
constexpr double DashLen = 4, DashGap = 4, LongDash = 7, LongGap = 4, DotLen = 0.5;
// Wavy lines: no wave below this radius; the chord of one half wave.
constexpr double WaveMinRadius = 8, WaveChord = 15;
// An arc whose ends are this close is a full circle.
constexpr double FullCircleTol = 0.001;
// The end marks of an arc are drawn along the chord to the point this far
// inside (radians).
constexpr double EndMarkAngle = 6 * Pi / 180;

enum TPattern { patSolid, patDashed, patDashDot, patDashDotDot, patWavy };

TPattern PatternOf(int LineType)
{
    // The sign is dropped, so -3 gives the same dashes as 3; an unlisted type is drawn solid.
    switch (std::abs(LineType)) {
    case 3:
    case 103:
        return patDashed;
    case 4:
    case 5:
        return patDashDot;
    case 6:
        return patWavy;
    case 7:
        return patDashDotDot;
    default:
        return patSolid;
    }
}

// A curve by its parameter t, the angle travelled from the start in the
// sweep's sense, 0..Sweep.
struct TCurve
{
    Pnt C;
    double R = 0;
    double A0 = 0;     // angle of the start
    double Dir = 1;    // +1 counterclockwise
    double Sweep = 0;  // > 0
    // A closed curve ends its pattern with a space, because the first dash follows again at the
    // start; an open one ends with a dash.
    bool Full = false;

    Pnt At(double T) const
    {
        const double a = A0 + Dir * T;
        return {C.xp + R * std::cos(a), C.yp + R * std::sin(a)};
    }
};

using TRanges = std::vector<std::pair<double, double>>;

// The parameter ranges of the curve inside the window, grown by a margin
// that covers the chords' sagitta and a pixel or two: chords outside them
// draw nothing once clipped.
TRanges VisibleRanges(const TCurve &K)
{
    const TDraftState &s = DraftState();
    // Screen millimetres per drawing unit. Dividing by it puts the margin in drawing units, so the
    // margin shrinks as the view is enlarged.
    const double k = s.KFokno * s.mstb;
    const double margin = 2 / (std::min(s.PixPerMmX, s.PixPerMmY) * k) + 2 * ChordHeight / k;
    const double x0 = s.OknoMin.xp - margin, x1 = s.OknoMax.xp + margin;
    const double y0 = s.OknoMin.yp - margin, y1 = s.OknoMax.yp + margin;
    std::vector<double> cuts{0, K.Sweep};
    // Turns a crossing with the window's edge into the curve's parameter, brought into 0..2*Pi
    // because fmod keeps the sign of its argument. Crossings beyond the sweep are not on the arc
    // and are dropped.
    auto addAngle = [&](double dx, double dy) {
        double t = std::fmod((std::atan2(dy, dx) - K.A0) * K.Dir, TwoPi);
        if (t < 0)
            t += TwoPi;
        if (t > 0 && t < K.Sweep)
            cuts.push_back(t);
    };
    for (double x : {x0, x1}) {
        const double dx = x - K.C.xp;
        if (std::fabs(dx) > K.R)
            continue;
        const double dy = std::sqrt(K.R * K.R - dx * dx);
        for (double y : {K.C.yp - dy, K.C.yp + dy})
            if (y >= y0 && y <= y1)
                addAngle(dx, y - K.C.yp);
    }
    for (double y : {y0, y1}) {
        const double dy = y - K.C.yp;
        if (std::fabs(dy) > K.R)
            continue;
        const double dx = std::sqrt(K.R * K.R - dy * dy);
        for (double x : {K.C.xp - dx, K.C.xp + dx})
            if (x >= x0 && x <= x1)
                addAngle(x - K.C.xp, dy);
    }
    std::sort(cuts.begin(), cuts.end());
    TRanges r;
    // Between two neighbouring cuts the curve does not cross the window's edge, so its midpoint
    // decides for the whole interval. Equal cuts, as at a corner, give an empty interval and are
    // skipped; adjoining visible intervals are joined into one range.
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        const double a = cuts[i], b = cuts[i + 1];
        if (b <= a)
            continue;
        const Pnt m = K.At((a + b) / 2);
        if (m.xp < x0 || m.xp > x1 || m.yp < y0 || m.yp > y1)
            continue;
        if (!r.empty() && r.back().second >= a)
            r.back().second = b;
        else
            r.emplace_back(a, b);
    }
    return r;
}

// Index ranges [first, last] of items of length Step starting at Origin that
// meet the visible ranges, one item of slack either side, in order and
// without repeats (a not-xor pen must not draw an item twice).
template <class F>
void ForVisibleItems(const TRanges &Visible, double Origin, double Step, long Count, F &&Item)
{
    if (Count <= 0 || !(Step > 0))
        return;
    long next = 0;
    for (const auto &[va, vb] : Visible) {
        // With Origin 0 and Step 1, a range 2.3..4.6 gives lo 1 and hi 6, so items 1 to 6 are
        // drawn. A following range from 5.2 would begin at item 4, but next is then 7 and holds it
        // back.
        const double lo = std::floor((va - Origin) / Step) - 1, hi = std::ceil((vb - Origin) / Step) + 1;
        if (hi < 0 || lo >= double(Count))
            continue;
        // The limits are clamped while still doubles, so that a huge quotient is not converted to
        // an integer.
        const long first = std::max(next, long(std::max(lo, 0.0)));
        const long last = long(std::min(hi, double(Count - 1)));
        for (long i = first; i <= last; ++i)
            Item(i);
        next = std::max(next, last + 1);
    }
}

class TCurvePainter
{
public:
    TCurvePainter(const TCurve &K, const TRanges &Visible) : FK(K), FVisible(Visible) {}

    // The piece T0..T1 as M chords, only those near the window.
    void Piece(double T0, double T1, long M)
    {
        M = std::max(M, 1L);
        const double step = (T1 - T0) / double(M);
        ForVisibleItems(FVisible, T0, step, M, [&](long j) {
            const double a = T0 + step * double(j);
            // The last chord ends at T1 itself, so rounding in the step cannot leave the piece
            // short or long.
            const double b = j + 1 == M ? T1 : T0 + step * double(j + 1);
            Chord(FK.At(a), FK.At(b));
        });
    }
    void Chord(Pnt A, Pnt B)
    {
        // Counted before clipping: the result measures the chords generated, including those that
        // turn out to lie outside the window.
        ++FChords;
        const TDraftState &s = DraftState();
        if (ClipToWindow(s.OknoMin, s.OknoMax, A, B))
            FLines.push_back(QLine(WorldToScreen(A), WorldToScreen(B)));
    }
    void Flush(QPainter &C)
    {
        if (!FLines.empty())
            C.drawLines(FLines.data(), int(FLines.size()));
        FLines.clear();
    }

    long Chords() const { return FChords; }

private:
    long FChords = 0;
    // Both references must outlive the painter; DrawCurve keeps the curve and its ranges alive
    // until after Flush.
    const TCurve &FK;
    const TRanges &FVisible;
    std::vector<QLine> FLines;
};

long RoundCount(double V)
{
    // In the default rounding mode halves go to the even number: 2.5 gives 2 and 3.5 gives 4.
    return V > 4e18 ? long(4e18) : long(std::nearbyint(V));
}

// The wave of a curve of radius 8 or more: half waves on chords of about 7.5,
// plotted every sheet millimetre, amplitude 1.
void DrawWave(const TCurve &K, TCurvePainter &Out)
{
    // Half the angle that a chord of 15 subtends, so one half wave covers a chord of about 7.5.
    // The root needs a radius of at least 7.5, which the caller's limit of 8 ensures.
    const double G = std::atan2(WaveChord / 2, std::sqrt(K.R * K.R - WaveChord * WaveChord / 4));
    long n = std::max(long(std::trunc(K.Sweep / G)), 1L);
    // An even number of half waves makes whole waves, so a closed curve joins itself in phase. For
    // a full circle of radius 100, G is about 0.0751 and the quotient 83.7; 83 becomes 84, and
    // each chord is about 7.48 long.
    if (n % 2)
        ++n;
    const double phi = K.Sweep / double(2 * n);
    const double chord = 2 * K.R * std::sin(phi);
    const double lambda = 2 * chord;
    const double step = 1 / DraftState().mstb;
    const double total = double(n) * chord;
    long i = 0;
    Pnt v = K.At(0), dir, normal;
    // Moves the local axes to half wave i: v is its start, dir the unit vector along its chord and
    // normal the same vector turned 90 degrees counterclockwise.
    auto setChord = [&] {
        v = K.At(2 * phi * double(i));
        const Pnt w = K.At(2 * phi * double(i + 1));
        dir = (w - v) / chord;
        normal = {-dir.yp, dir.xp};
    };
    setChord();
    Pnt prev = v;
    double s = 0;
    for (double t = step; t < total; t += step) {
        s += step;
        // s is the distance along the current chord, while t runs on over all of them. The
        // remainder is carried over, so the points stay evenly spaced across a join.
        while (s > chord && i + 1 < n) {
            s -= chord;
            ++i;
            setChord();
        }
        // The sine is zero where t is a whole number of chords, so the line does not jump when the
        // direction changes there.
        const double a = std::sin(TwoPi * t / lambda);
        const Pnt p = v + dir * s + normal * a;
        Out.Chord(prev, p);
        prev = p;
    }
    Out.Chord(prev, K.At(K.Sweep));
}

long DrawCurve(int Mode, uint32_t Color, int LineType, const TCurve &K)
{
    QPainter *c = DraftState().TekCanvas;
    if (!c || std::abs(LineType) == ltConstruction)
        return 0;
    const TPattern pattern = PatternOf(LineType);
    int penType = LineType;
    // Erasing is passed to the pen as a negative line type; zero and negative types have no
    // opposite to use and become -1.
    if (Mode == cdmErase)
        penType = LineType < 1 ? -1 : -LineType;
    SetPenLineType(penType, Color, Mode == cdmHighlight);
    const TDraftState &s = DraftState();
    const double screen = s.KFokno * s.mstb;
    const double r = K.R * screen;
    const TRanges visible = VisibleRanges(K);
    if (visible.empty())
        return 0;
    TCurvePainter out(K, visible);
    long chords = 1;
    if (r > OneChordRadius) {
        // The length of a chord whose height is ChordHeight, from the circle's geometry. At a
        // screen radius of 10 it is about 2.0, so a full circle takes 31 chords.
        const double chordLen = 2 * std::sqrt(2 * r * ChordHeight - ChordHeight * ChordHeight);
        chords = std::max(RoundCount(r * K.Sweep / chordLen), 1L);
    }
    const double chordAngle = K.Sweep / double(chords);
    // The angle for a pattern length on the screen. The arctangent stays below a quarter turn
    // however small the radius is.
    auto angleOf = [&](double L) { return std::atan(L / (screen * K.R)); };
    bool solid = pattern == patSolid;
    if (pattern == patWavy) {
        if (K.R < WaveMinRadius)
            solid = true;
        else
            DrawWave(K, out);
    } else if (!solid) {
        const double gap = angleOf(pattern == patDashed ? DashGap : LongGap);
        const double dot = angleOf(DotLen);
        const double dash = angleOf(pattern == patDashed ? DashLen : LongDash);
        const int dots = pattern == patDashDot ? 1 : pattern == patDashDotDot ? 2 : 0;
        const double period = gap * (dots + 1) + dot * dots;
        // An open curve has one space fewer than dashes, so one extra period is added to the sweep
        // before dividing.
        const double k = K.Full ? 0 : 1;
        const long n = RoundCount((k * period + K.Sweep) / (period + dash));
        if (n <= 1) {
            solid = true;
        } else {
            // Spaces keep their size and the dashes take up the remainder, so the pattern fits
            // exactly. On a large radius, a dashed arc 46 mm long gives n = 50 / 8, rounded to 6,
            // and dashes of 50 / 6 - 4 = 4.33: six dashes and five gaps make 46.
            const double d = (k * period + K.Sweep) / double(n) - period;
            const long dashChords = std::max(RoundCount(d / chordAngle), 1L);
            ForVisibleItems(visible, 0, d + period, n, [&](long i) {
                const double t = double(i) * (d + period);
                out.Piece(t, t + d, dashChords);
                // Nothing follows the last dash of an open curve; on a closed one its dots fill
                // the space before the first dash.
                if (!K.Full && i == n - 1)
                    return;
                double at = t + d + gap;
                for (int j = 0; j < dots; ++j, at += dot + gap)
                    out.Piece(at, at + dot, 1);
            });
        }
    }
    if (solid)
        out.Piece(0, K.Sweep, chords);
    out.Flush(*c);
    return out.Chords();
}

} // namespace

long DrawCircleLineType(int Mode, uint32_t Color, int LineType, const OKR &O)
{
    if (!DraftState().TekCanvas)
        return 0;
    TCurve k;
    k.C = O.pl1;
    k.R = O.RO;
    k.Sweep = TwoPi;
    k.Full = true;
    QPainter &c = *DraftState().TekCanvas;
    c.save();
    const long n = DrawCurve(Mode, Color, LineType, k);
    c.restore();
    return n;
}

long DrawArcLineType(int Mode, uint32_t Color, int LineType, const DUGA &D, int tns, int tks)
{
    QPainter *c = DraftState().TekCanvas;
    if (!c)
        return 0;
    // Done before any other use of the type: 131 becomes 3 and is dashed.
    if (LineType > 120)
        LineType -= 128;
    // DrawCurve makes the same test, but returning here also keeps the end marks from being drawn.
    if (std::abs(LineType) == ltConstruction)
        return 0;
    TCurve k;
    k.C = D.pl3;
    k.R = std::hypot(D.XD1() - D.XDC(), D.YD1() - D.YDC());
    k.A0 = std::atan2(D.YD1() - D.YDC(), D.XD1() - D.XDC());
    k.Dir = D.ORN ? 1 : -1;
    // Coinciding ends are settled here, without asking DugaAngle for a sweep.
    k.Full = std::fabs(D.XD1() - D.XD2()) < FullCircleTol && std::fabs(D.YD1() - D.YD2()) < FullCircleTol;
    k.Sweep = k.Full ? TwoPi : DugaAngle(D);
    c->save();
    const long n = DrawCurve(Mode, Color, LineType, k);
    const TDraftState &s = DraftState();
    auto mark = [&](int Type, const Pnt &From, const Pnt &To, double Beta, const Pnt &Anchor) {
        if (Type == 0)
            return;
        Pnt a = From, b = To;
        // Clipping changes its points, so it works on copies and only decides whether the mark is
        // drawn; the mark gets the unclipped line and keeps its direction at the window's edge.
        if (ClipToWindow(s.OknoMin, s.OknoMax, a, b))
            DrawLineEnd(Type, LIN{From, To}, nullptr, Beta, Anchor.xp, Anchor.yp);
    };
    mark(tns, D.pl1, k.At(EndMarkAngle), 0, D.pl1);
    mark(tks, k.At(k.Sweep - EndMarkAngle), D.pl2, Pi, D.pl2);
    c->restore();
    return n;
}
