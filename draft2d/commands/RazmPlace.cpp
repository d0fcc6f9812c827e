/*
 * Lays out dimension lines, shelves and texts and writes them into DraftState().OutBufer. The
 * functions pass data through shared state: RazmRecord(rrLine) holds the line, rrText1 and rrText2
 * the texts, KomPoints[5] and [6] the shelf or the wanted text point. Usually texts are loaded or
 * measured first, then lines are built, the line is oriented for reading, and the texts are
 * placed. The copy, stretch and rescale functions at the end run these steps on an existing
 * dimension and restore the main working state when they return.
 */
#include "draft2d/commands/RazmPlace.h"

#include "draft2d/commands/KomRazmerParam.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/FontRenderer.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeRazmer.h"
#include "draft2d/model/typeText.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Replacement for the text width function, one per thread; null selects RazmPlDefaultMeasure.
thread_local TRazmTextMeasure RazmPlMeasure = nullptr;

// Guards divisions by lengths and determinants; whether points coincide on the drawing is decided
// by RazmPlTol instead.
constexpr double RazmPlEps = 1e-9;

struct RazmPlV
{
    double x = 0, y = 0;
};

RazmPlV RazmPlDir(const Pnt &A, const Pnt &B)
{
    const double dx = B.xp - A.xp, dy = B.yp - A.yp;
    const double l = std::hypot(dx, dy);
    // Coincident points give the direction (1, 0), so callers get a unit vector even for an empty
    // line.
    if (l < RazmPlEps)
        return {1, 0};
    return {dx / l, dy / l};
}

RazmPlV RazmPlNormal(const RazmPlV &d)
{
    // A quarter turn counterclockwise: (1, 0) becomes (0, 1). On a line that runs left to right,
    // positive offsets are therefore above it.
    return {-d.y, d.x};
}

Pnt RazmPlAdd(const Pnt &P, const RazmPlV &v, double k)
{
    return {P.xp + v.x * k, P.yp + v.y * k};
}

double RazmPlLen(const Pnt &A, const Pnt &B)
{
    return std::hypot(B.xp - A.xp, B.yp - A.yp);
}

// The foot of the perpendicular from P on the line through L.
Pnt RazmPlFoot(const Pnt &P, const LIN &L)
{
    const RazmPlV d = RazmPlDir(L.pl1, L.pl2);
    // The parameter is not clamped, so the foot can lie beyond either end of L; RazmPlOnSegment
    // checks that separately.
    const double t = (P.xp - L.pl1.xp) * d.x + (P.yp - L.pl1.yp) * d.y;
    return RazmPlAdd(L.pl1, d, t);
}

double RazmPlTol()
{
    return DraftState().DraftTolerance;
}

// P lies on the segment L.
bool RazmPlOnSegment(const Pnt &P, const LIN &L)
{
    const double l = RazmPlLen(L.pl1, L.pl2);
    const Pnt f = RazmPlFoot(P, L);
    if (RazmPlLen(f, P) > RazmPlTol())
        return false;
    // Within the segment means no farther than its length from both ends. A foot 3 past the end of
    // a segment of length 10 is 13 from the start and fails.
    return RazmPlLen(f, L.pl1) <= l + RazmPlTol() && RazmPlLen(f, L.pl2) <= l + RazmPlTol();
}

double RazmPlScale()
{
    const double m = DraftState().mstb;
    // A scale of zero or less counts as 1, which keeps RazmPlMm from dividing by zero.
    return m > 0 ? m : 1;
}

// Paper millimetres in drawing units.
double RazmPlMm(double Mm)
{
    // At scale 0.5, 2 mm on paper is 4 drawing units.
    return Mm / RazmPlScale();
}

double RazmPlArrow()
{
    return RazmPlMm(DraftState().ParRazmer80.strrazmm);
}

double RazmPlHeight()
{
    return RazmPlMm(DraftState().ParRazmer80.htxtrn);
}

double RazmPlGap()
{
    return RazmPlMm(2);
}

StrTxtNew &RazmPlText(int I)
{
    return RazmRecord(I == 1 ? rrText1 : rrText2).tt;
}

void RazmPlAddLine(const LIN &L, int Type = 2, uint16_t EndStart = 0, uint16_t EndEnd = 0)
{
    TDraftState &s = DraftState();
    // Without an output buffer nothing is drawn, so callers can compute positions by clearing
    // OutBufer.
    if (s.OutBufer)
        AddLin(s.OutBufer, s.CurrentColor, Type, EndStart, EndEnd, -1, L);
}

void RazmPlAddTextAt(const StrTxtNew &T, const Pnt &Start, double Angle)
{
    TDraftState &s = DraftState();
    if (!s.OutBufer || T.txt.isEmpty())
        return;
    const Tparraz80 &st = s.ParRazmer80;
    AddText(*s.OutBufer, s.CurrentColor, st.FontName, st.Italic, Angle, st.htxtrn, 1, 0, 0, Start, T.txt);
}

// The corners of a text of width W at Start along Angle, grown by Margin.
std::array<Pnt, 4> RazmPlTextBox(const Pnt &Start, double Angle, double W, double Margin)
{
    // The corners go round the box from the lower left, so each one and the next, with wraparound,
    // form an edge. Frame drawing depends on that order.
    const RazmPlV d{std::cos(Angle), std::sin(Angle)};
    const RazmPlV n = RazmPlNormal(d);
    const double h = RazmPlHeight();
    const Pnt ll = RazmPlAdd(RazmPlAdd(Start, d, -Margin), n, -Margin);
    return {ll, RazmPlAdd(ll, d, W + 2 * Margin), RazmPlAdd(RazmPlAdd(ll, d, W + 2 * Margin), n, h + 2 * Margin),
            RazmPlAdd(ll, n, h + 2 * Margin)};
}

bool RazmPlHasSecond()
{
    return !RazmPlText(2).txt.isEmpty();
}

// Steps 5 to 8 of a shelf: the shelf line from P5 towards P6 and the texts
// on it; LeaderStart is where the leader comes from.
void RazmPlShelfTexts(const Pnt &LeaderStart)
{
    TDraftState &s = DraftState();
    const Pnt p5 = s.KomPoints[5], p6 = s.KomPoints[6];
    // The shelf is snapped to the nearer axis; u points along it and m towards the side of the
    // main text, up for a horizontal shelf and left for a vertical one.
    const bool vertical = std::fabs(p6.xp - p5.xp) < std::fabs(p6.yp - p5.yp);
    RazmPlV u = vertical ? RazmPlV{0, p6.yp >= p5.yp ? 1.0 : -1.0} : RazmPlV{p6.xp >= p5.xp ? 1.0 : -1.0, 0};
    const bool backwards = u.x < 0 || u.y < 0;
    const RazmPlV m = vertical ? RazmPlV{-1, 0} : RazmPlV{0, 1};
    const double angle = vertical ? std::numbers::pi / 2 : 0;
    const double g = RazmPlGap(), h = RazmPlHeight();
    StrTxtNew &t1 = RazmPlText(1), &t2 = RazmPlText(2);
    const double w1 = t1.dlina, w2 = RazmPlHasSecond() ? t2.dlina : 0;
    // G and H are the distances from P5 to the near edges of the two texts. The shorter text is
    // centred on the longer: with widths 10 and 20 and a gap of 2, unframed, G is 7 and H is 2.
    double G = g, H = g;
    if (s.RazmFramed) {
        G *= 2;
        H *= 2;
    }
    const double lsh = s.RazmTextLen + g;
    if (w1 < w2)
        G += (w2 - w1) / 2;
    else
        H += (w1 - w2) / 2;
    // Along u the texts always read forward: a backward shelf starts each
    // text its own width further on.
    const double a1 = backwards ? G + w1 : G, a2 = backwards ? H + w2 : H;
    // Example of a backward shelf to the left from x = 0 with G = 2 and width 10: the text starts
    // at -12 and ends at -2, so it still reads rightwards.
    Pnt s1 = RazmPlAdd(RazmPlAdd(p5, u, a1), m, g);
    // The second text lies across the shelf, its base line lowered by its height and one gap.
    Pnt s2 = RazmPlAdd(RazmPlAdd(p5, u, a2), m, -(h + g));
    // A leader that crosses the start edge of a text pushes the texts on.
    double move = 0;
    const RazmPlV ld = RazmPlDir(LeaderStart, p5);
    const double cosPhi = std::fabs(ld.x * u.x + ld.y * u.y);
    const double sinPhi = std::fabs(ld.x * u.y - ld.y * u.x);
    const double K = RazmPlMm(s.RazmFramed ? 8 : 4);
    // Does the leader cross the segment from Edge across Dist along m?
    auto crosses = [&](const Pnt &Edge, double Dist) {
        const Pnt q = RazmPlAdd(Edge, m, Dist);
        const double rx = p5.xp - LeaderStart.xp, ry = p5.yp - LeaderStart.yp;
        const double sx = q.xp - Edge.xp, sy = q.yp - Edge.yp;
        // Solves leader and edge as two parametric segments. Parallel ones have no single crossing
        // and count as not crossing; otherwise both parameters must lie in 0 to 1.
        const double den = rx * sy - ry * sx;
        if (std::fabs(den) < RazmPlEps)
            return false;
        const double wx = Edge.xp - LeaderStart.xp, wy = Edge.yp - LeaderStart.yp;
        const double t = (wx * sy - wy * sx) / den, v = (wx * ry - wy * rx) / den;
        return t >= 0 && t <= 1 && v >= 0 && v <= 1;
    };
    const Pnt e1 = RazmPlAdd(p5, u, G), e2 = RazmPlAdd(p5, u, H);
    // A leader parallel to the shelf is skipped here, because the shift below divides by sinPhi.
    if (sinPhi > RazmPlEps) {
        double r = -1;
        if (crosses(e1, h + g))
            r = G;
        else if (RazmPlHasSecond() && crosses(e2, -(h + g)))
            r = H;
        if (r >= 0)
            move = std::fabs((h + K) * cosPhi / sinPhi - r);
    }
    if (move > 0) {
        s1 = RazmPlAdd(s1, u, move);
        s2 = RazmPlAdd(s2, u, move);
    }
    // The shelf grows by the same shift, so it still reaches under the moved texts.
    RazmPlAddLine({p5, RazmPlAdd(p5, u, lsh + move)});
    t1.tp = s1;
    t2.tp = s2;
    s.RazmTextAngle = angle;
    AddRazmText(angle);
}

double RazmPlDefaultMeasure(const QString &FontName, bool Italic, const QString &Text, double Height)
{
    return TextWidthMstb(FontName, Italic, Text, Height, 1);
}

bool RazmPlIsLine(const TOblBufer &B, int I, LIN &L)
{
    // L is written only when the element exists and is a line, so a failed call leaves the
    // caller's value alone.
    if (I < 0 || I >= B.Count() || B.Items(I)->nom != ekLin)
        return false;
    Primitiv p;
    B.Items(I)->DaiGeom(p);
    L = p.L;
    return true;
}

void RazmPlLoadState(const TRazmer &R)
{
    TDraftState &s = DraftState();
    s.RazmKind = R.tiprazm;
    s.RazmSubKind = R.podtip;
    s.RazmFramed = R.pdop;
    s.RazmAligned = R.paral;
    // Place 2 of gde_nadp is a shelf and 3 a text moved along the line.
    s.RazmOnShelf = R.gde_nadp == 2;
    s.RazmTextAside = R.gde_nadp == 3;
    s.RazmToCentre = false;
}

// The text offset from the dimension line of a text moved along it.
double RazmPlTextOffset()
{
    const TDraftState &s = DraftState();
    // Sub-kind 3 writes the text in the line itself: half a height down puts its middle on the
    // line.
    if (s.RazmSubKind == 3)
        return -RazmPlHeight() / 2;
    return RazmPlMm(s.RazmFramed ? 4 : 2);
}

// The main text's base line through Map (mirrored: its ends swapped).
LIN RazmPlMappedBase(const std::function<Pnt(const Pnt &)> &Map, bool Mirror)
{
    const StrTxtNew &t = RazmPlText(1);
    const Pnt end = RazmPlAdd(t.tp, RazmPlV{std::cos(t.nakstr), std::sin(t.nakstr)}, t.dlina);
    LIN b{Map(t.tp), Map(end)};
    // A mirrored base would run against the reading direction, so its ends change places.
    if (Mirror)
        std::swap(b.pl1, b.pl2);
    return b;
}

// Removes the nested elements from index First on.
void RazmPlCut(TOblBufer &B, int First)
{
    // Elements are taken from the end so that the indexes below First stay valid. A negative First
    // removes nothing.
    while (B.Count() > First && First >= 0)
        B.Extract(B.Count() - 1);
}

// The place-3 segment of a text moved along the line: its base line
// shortened to the main text and moved back onto the dimension line.
LIN RazmPlAsideLine(const LIN &Base)
{
    const StrTxtNew &t1 = RazmPlText(1), &t2 = RazmPlText(2);
    const RazmPlV d = RazmPlDir(Base.pl1, Base.pl2);
    const RazmPlV n = RazmPlNormal(d);
    const double o = RazmPlTextOffset();
    // Undoes the offset that placing the text will add again; without it, each rebuild would move
    // the text away from the line.
    Pnt a = RazmPlAdd(Base.pl1, n, -o);
    double w = t1.dlina;
    // A longer second text widens the segment evenly: for widths 10 and 16 it starts 3 earlier and
    // is 16 long, so both texts stay centred.
    if (RazmPlHasSecond() && t2.dlina > w) {
        a = RazmPlAdd(a, d, -(t2.dlina - w) / 2);
        w = t2.dlina;
    }
    return {a, RazmPlAdd(a, d, w)};
}

} // namespace

TRazmTextMeasure SetRazmTextMeasure(TRazmTextMeasure Measure) noexcept
{
    // The previous function is returned so that a caller can put it back.
    return std::exchange(RazmPlMeasure, Measure);
}

double MeasureRazmText(const QString &Text)
{
    if (Text.isEmpty())
        return 0;
    const Tparraz80 &st = DraftState().ParRazmer80;
    return (RazmPlMeasure ? RazmPlMeasure : RazmPlDefaultMeasure)(st.FontName, st.Italic, Text, st.htxtrn);
}

bool OrientRazmLine(LIN &L)
{
    // Turns the line so that its text does not read upside down: 120 degrees becomes 300, 225
    // becomes 45, and straight down becomes straight up. The resulting angle is stored in
    // RazmTextAngle, which PlaceRazmText needs.
    double phi = std::atan2(L.pl2.yp - L.pl1.yp, L.pl2.xp - L.pl1.xp) * 180 / std::numbers::pi;
    if (phi < 0)
        phi += 360;
    if (phi >= 360)
        phi -= 360;
    if (phi > 90 && phi < 180) {
        std::swap(L.pl1, L.pl2);
        phi += 180;
    }
    if (phi >= 180 && phi <= 270) {
        std::swap(L.pl1, L.pl2);
        phi -= 180;
    }
    DraftState().RazmTextAngle = phi * std::numbers::pi / 180;
    // Reports a steep line after the turn: 100 degrees becomes 280 and returns true.
    return (phi > 90 && phi < 120) || (phi > 270 && phi < 300);
}

void CalcRazmTextPos(const LIN &L)
{
    const double len = RazmPlLen(L.pl1, L.pl2);
    const RazmPlV d = RazmPlDir(L.pl1, L.pl2);
    const RazmPlV n = RazmPlNormal(d);
    const double h = RazmPlHeight();
    const double o = DraftState().RazmSubKind == 3 ? -h / 2 : RazmPlMm(2);
    StrTxtNew &t1 = RazmPlText(1), &t2 = RazmPlText(2);
    // Centres a text on the line: a text of 20 on a line of 50 starts 15 from pl1. L must already
    // be oriented, or the offset falls on the other side.
    t1.tp = RazmPlAdd(RazmPlAdd(L.pl1, n, o), d, std::fabs(len - t1.dlina) / 2);
    t2.tp = RazmPlAdd(RazmPlAdd(L.pl1, n, -(h + o)), d, std::fabs(len - t2.dlina) / 2);
}

void PlaceRazmText(const LIN &L)
{
    CalcRazmTextPos(L);
    AddRazmText(DraftState().RazmTextAngle);
}

void AddRazmText(double Angle)
{
    TDraftState &s = DraftState();
    StrTxtNew &t1 = RazmPlText(1), &t2 = RazmPlText(2);
    const RazmPlV d{std::cos(Angle), std::sin(Angle)};
    const RazmPlV n = RazmPlNormal(d);
    // Makes room for the frame. The stored position itself moves, so a second call without a new
    // position would raise the text again.
    if (s.RazmFramed && s.RazmSubKind != 3)
        t1.tp = RazmPlAdd(t1.tp, n, RazmPlGap());
    // The angle is kept with the text because RazmPlTextMiddle and NearestTextEnd derive its end
    // from it.
    t1.nakstr = Angle;
    RazmPlAddTextAt(t1, t1.tp, Angle);
    // The order of output is main text, four frame lines, second text. LoadRazmTexts finds the
    // texts by this order.
    if (s.RazmFramed && !t1.txt.isEmpty()) {
        const auto box = RazmPlTextBox(t1.tp, Angle, t1.dlina, RazmPlMm(2));
        for (int i = 0; i < 4; ++i)
            RazmPlAddLine({box[size_t(i)], box[size_t((i + 1) % 4)]});
    }
    t2.nakstr = Angle;
    RazmPlAddTextAt(t2, t2.tp, Angle);
}

void AdjustRazmTextGap()
{
    TDraftState &s = DraftState();
    // This is the room needed along the line: the longer text, plus the frame's 2 mm on both
    // sides. It must be refreshed when a dlina changes.
    s.RazmTextLen = std::max(RazmPlText(1).dlina, RazmPlHasSecond() ? RazmPlText(2).dlina : 0.0);
    if (s.RazmFramed)
        s.RazmTextLen += RazmPlMm(4);
}

void LoadRazmTexts(const TElement &E)
{
    TDraftState &s = DraftState();
    StrTxtNew &t1 = RazmPlText(1), &t2 = RazmPlText(2);
    t1 = {};
    t2 = {};
    const TOblBufer *b = const_cast<TElement &>(E).NestedBufer();
    const bool framed = E.nom == ekRazmer && static_cast<const TRazmer &>(E).pdop;
    const int k = b ? b->Count() - 1 : -1;
    // With a frame and a second text, the last five elements are four frame lines and that text,
    // so start is the first frame line and the main text is just before it. Without a frame, start
    // is the last element.
    const int start = framed ? k - 4 : k;
    auto textAt = [&](int I) -> const TText * {
        if (!b || I < 0 || I > k || b->Items(I)->nom != ekText)
            return nullptr;
        return static_cast<const TText *>(b->Items(I));
    };
    const TText *main = nullptr, *second = nullptr;
    if (start > 0 && textAt(start - 1)) {
        main = textAt(start - 1);
        second = textAt(k);
    } else if (textAt(k)) {
        main = textAt(k);
    } else if (framed && textAt(start)) {
        // Framed without a second text: the frame lines follow the main text.
        main = textAt(start);
    }
    if (main) {
        t1 = main->Tte;
        if (second)
            t2 = second->Tte;
    } else {
        // A dimension without a text gets a "0" of height 5. It is added to the drawing only if
        // the element's own buffer is the output, so reading a source does not change it.
        t1.txt = QStringLiteral("0");
        t1.hsim = 5;
        t1.Italic = true;
        if (b && s.OutBufer == b)
            AddText(*s.OutBufer, s.CurrentColor, t1.FontName, t1.Italic, 0, t1.hsim, 1, 0, 0, {}, t1.txt);
    }
    if (b && start >= 0 && start <= k)
        s.CurrentColor = b->Items(start)->ColorEl;
    Tparraz80 &st = s.ParRazmer80;
    // The style takes over height and font of the loaded text before measuring, so that dlina fits
    // the text as drawn.
    st.htxtrn = t1.hsim > 0 ? t1.hsim : st.htxtrn;
    st.FontName = t1.FontName;
    st.Italic = t1.Italic;
    t1.dlina = MeasureRazmText(t1.txt);
    t2.dlina = MeasureRazmText(t2.txt);
    AdjustRazmTextGap();
}

void PlaceLinearRazmText(bool Final)
{
    TDraftState &s = DraftState();
    Primitiv &line = RazmRecord(rrLine);
    const Pnt S = line.L.pl1, E = line.L.pl2;
    const RazmPlV d = RazmPlDir(S, E);
    const double A = RazmPlArrow();
    const double len = RazmPlLen(S, E);
    const Pnt F0 = RazmPlFoot(s.KomPoints[5], line.L);
    // The wanted text point is reduced to a distance t along the line, negative before its start.
    const double t = (F0.xp - S.xp) * d.x + (F0.yp - S.yp) * d.y;   // along d from S
    // The inner zone [A, len - A] (its middle point when the line is short).
    const double in1 = len <= 2 * A ? len / 2 : A, in2 = len <= 2 * A ? len / 2 : len - A;
    auto inner = [&](double x) { return x >= in1 - RazmPlTol() && x <= in2 + RazmPlTol(); };
    int code;
    // Code 3 is between the arrows, 2 and 4 are near the start and end, 1 and 5 are farther out on
    // those sides.
    if (inner(t))
        code = 3;
    else if (std::fabs(t - len) <= A)
        code = 4;
    else if (std::fabs(t) <= A)
        code = 2;
    else
        code = std::fabs(t) < std::fabs(t - len) ? 1 : 5;
    double sense = code >= 3 ? 1 : -1;
    double f = t;
    if (code == 2) {
        f = -A;
    } else if (code == 4 || (code == 3 && !inner(t + s.RazmTextLen))) {
        f = len + A;
        code = 4;
        sense = 1;
    }
    const Pnt F = RazmPlAdd(S, d, f);
    const Pnt T = RazmPlAdd(F, d, sense * s.RazmTextLen);
    // The segment runs along d on either side, so the text offset stays on the same side of the
    // line.
    LIN seg = sense > 0 ? LIN{F, T} : LIN{T, F};
    CalcRazmTextPos(seg);
    if (!Final) {
        DrawRazmTextFrame(RazmPlText(1));
        if (RazmPlHasSecond())
            DrawRazmTextFrame(RazmPlText(2));
        return;
    }
    // The extension starts at the line's end next to the text, or at the text itself when it
    // stands between the arrows.
    const Pnt from = code >= 4 ? E : code == 3 ? F : S;
    const LIN ext{from, T};
    // Other kinds get no drawing here; they only receive the new segment in line.L.
    if (s.RazmKind == 1 || s.RazmKind == 2 || (s.RazmKind == 5 && s.RazmSubKind != 1)) {
        if (code != 3)
            RazmPlAddLine(ext);
        AddRazmText(s.RazmTextAngle);
    }
    line.L = ext;
}

void BuildRazmShelf(int Mode, bool FirstPending, bool Final)
{
    TDraftState &s = DraftState();
    Pnt &p5 = s.KomPoints[5];
    Pnt &p6 = s.KomPoints[6];
    Primitiv &line = RazmRecord(rrLine);
    if (!(FirstPending && !Final)) {
        // The shelf is made horizontal or vertical, whichever is nearer; a tie gives a vertical
        // one. While the first point is pending, p6 has no meaning yet and is left alone.
        if (std::fabs(p6.yp - p5.yp) >= std::fabs(p6.xp - p5.xp))
            p6.xp = p5.xp;
        else
            p6.yp = p5.yp;
        if (!Final)
            DrawRubberLine(p5, p6);
    }
    Pnt start = line.pl;
    if (Mode == 1) {
        const Pnt S = line.L.pl1, E = line.L.pl2;
        const Pnt M{(S.xp + E.xp) / 2, (S.yp + E.yp) / 2};
        const bool nearE = RazmPlLen(p5, S) >= RazmPlLen(p5, E);
        const Pnt nearEnd = nearE ? E : S;
        const RazmPlV e = nearE ? RazmPlDir(S, E) : RazmPlDir(E, S);
        const RazmPlV f = RazmPlDir(M, p5);
        // Compares the direction out of the near end with the direction from the middle to p5. The
        // upper limit of 345 handles the wrap of atan2: 179 and -179 differ by 358 but are 2
        // degrees apart.
        double diff = std::fabs(std::atan2(e.y, e.x) - std::atan2(f.y, f.x)) * 180 / std::numbers::pi;
        if ((diff >= 15 && diff <= 345) || s.RazmKind == 2) {
            start = M;
        } else {
            start = nearEnd;
            // Nearly in line, the leader continues the dimension line, so p5 is moved exactly onto
            // it.
            p5 = RazmPlFoot(p5, line.L);
        }
        line.pl = start;
    }
    if (!Final) {
        DrawRubberLine(start, p5);
        return;
    }
    // If p6 lies back on the leader, the shelf would cover it. After the swap the leader ends at
    // the former p6 and the shelf runs on to the former p5.
    if (RazmPlOnSegment(p6, {start, p5}))
        std::swap(p5, p6);
    if (Mode == 1 || s.RazmSubKind == 3) {
        RazmPlAddLine({start, p5});
    } else if (s.OutBufer) {
        const double len = RazmPlLen(start, p5);
        const uint16_t arrow = s.ParRazmer80.strraz;
        // A valid index means the leader was drawn before, and it is changed in place; otherwise a
        // new line is added.
        const int index = line.adres;
        // A long leader of kind 4 gets a break. For a length of 30 mm the arrow line takes 10, a
        // step of 5 goes sideways, and the last line covers the remaining 20, so p5 moves to its
        // end.
        if (s.RazmKind == 4 && len > RazmPlMm(21) + RazmPlEps) {
            const RazmPlV d = RazmPlDir(start, p5);
            const RazmPlV n = RazmPlNormal(d);
            const double third = len / 3;
            const Pnt a = RazmPlAdd(start, d, third);
            const Pnt b = RazmPlAdd(a, n, RazmPlMm(5));
            const Pnt c = RazmPlAdd(b, d, 2 * third);
            if (index >= 0 && index < s.OutBufer->Count())
                ChangeLin(s.OutBufer, index, 2, arrow, 0, -1, {start, a});
            else
                RazmPlAddLine({start, a}, 2, arrow, 0);
            RazmPlAddLine({a, b});
            RazmPlAddLine({b, c});
            p5 = c;
        } else if (index >= 0 && index < s.OutBufer->Count()) {
            ChangeLin(s.OutBufer, index, 2, arrow, 0, -1, {start, p5});
        } else {
            RazmPlAddLine({start, p5}, 2, arrow, 0);
        }
        RazmRecord(rrPrev).pl = start;
        const OKR &c = line.O;
        // When p5 lies outside the circle, a further line is drawn from the leader's start towards
        // c.pl1, one radius long.
        if (s.RazmToCentre && RazmPlLen(p5, c.pl1) > c.RO)
            RazmPlAddLine({start, RazmPlAdd(start, RazmPlDir(start, c.pl1), c.RO)});
    }
    RazmPlShelfTexts(start);
}

bool ShelfPointStep(int Mode, bool PointGiven, bool &FirstPending, QString &Error)
{
    TDraftState &s = DraftState();
    Primitiv &line = RazmRecord(rrLine);
    Error.clear();
    // The shelf takes two points. This branch sets the first and returns false even on success,
    // because true means the shelf is built.
    if (FirstPending) {
        if (Mode == 2)
            s.KomPoints[5] = RazmPlFoot(s.KomPoints[5], line.L);
        // A mere cursor move gets this far and leaves FirstPending set; only a given point is
        // checked and accepted.
        if (PointGiven) {
            if (RazmPlOnSegment(s.KomPoints[5], line.L)) {
                Error = QStringLiteral("Начало полки не должно лежать на размерной линии");
                return false;
            }
            s.KomPoints[6] = s.KomPoints[5];
            FirstPending = false;
        }
        return false;
    }
    if (!PointGiven)
        return false;
    Pnt &p5 = s.KomPoints[5], &p6 = s.KomPoints[6];
    if (std::fabs(p6.yp - p5.yp) >= std::fabs(p6.xp - p5.xp))
        p6.xp = p5.xp;
    else
        p6.yp = p5.yp;
    const Pnt start = line.pl;
    // Refuses a shelf that ends on the dimension line or the leader, or that runs back over the
    // leader's start. This is tested before building, since BuildRazmShelf may move or swap the
    // points.
    if (RazmPlOnSegment(p6, line.L) || RazmPlOnSegment(p6, {start, p5}) || RazmPlOnSegment(start, {p6, p5})) {
        Error = QStringLiteral("Некорректное задание направления полки");
        return false;
    }
    BuildRazmShelf(Mode, false, true);
    // Stored after building, so the shelf is recorded with the points actually used.
    RazmRecord(rrExt2).L = {p5, p6};
    return true;
}

void BuildLinearRazmLines(bool Final, int SubKind, int Type1, int Type2)
{
    TDraftState &s = DraftState();
    const Pnt P1 = s.KomPoints[1], P2 = s.KomPoints[2], P3 = s.KomPoints[3];
    const double g = RazmPlGap();
    Primitiv &line = RazmRecord(rrLine);
    LIN ext1, ext2, dim;
    int t1 = 2, t2 = 2;
    bool normal = true;
    const bool collinear = RazmPlLen(RazmPlFoot(P1, {P2, P3}), P1) <= RazmPlTol();
    // Three distinct points on one line do not fix a dimension line, so nothing is drawn and the
    // records stay unchanged.
    if (collinear && !(P1.Equals(P2) || P2.Equals(P3)))
        return;
    // The line point coincides with P2, so the dimension line runs directly from P2 to P1 and the
    // extension lines are short marks one gap long.
    if (collinear && P2.Equals(P3)) {
        dim = {P2, P1};
        const RazmPlV n = RazmPlNormal(RazmPlDir(P2, P1));
        ext1 = {P1, RazmPlAdd(P1, n, g)};
        ext2 = {P2, RazmPlAdd(P2, n, g)};
        t1 = t2 = 10;
        normal = false;
    } else if (collinear) {
        ext2 = {P2, P3};
        ext1 = ext2;
        t1 = 10;
        const RazmPlV n = RazmPlNormal(RazmPlDir(P2, P3));
        // P1 and P2 coincide here, so there is no length to span; a stub of 0.2 gives the line a
        // direction.
        dim = {P3, RazmPlAdd(P3, n, 0.2)};
        normal = false;
    } else if (!s.RazmAligned) {
        ext2 = {P2, P3};
        const LIN parallel{P1, RazmPlAdd(P1, RazmPlDir(P2, P3), 1)};
        // For P1 (0, 0), P2 (10, 5) and P3 (10, 15) the foot is (0, 15), so the horizontal
        // distance 10 is measured. The aligned branch gives D (0, 10) and the full distance from
        // P1 to P2.
        Pnt F = RazmPlFoot(P3, parallel);
        if (F.Equals(P1))
            F = RazmPlAdd(P1, RazmPlDir(P2, P3), 0.1);
        ext1 = {P1, F};
        dim = {P3, F};
    } else {
        // D: the parallel to P1P2 through P3 meets the parallel to P2P3 through P1.
        const RazmPlV a = RazmPlDir(P1, P2), b = RazmPlDir(P2, P3);
        const double den = a.x * b.y - a.y * b.x;
        Pnt D = P1;
        // If both directions are parallel there is no meeting point, and D stays at P1.
        if (std::fabs(den) > RazmPlEps) {
            const double t = ((P1.xp - P3.xp) * b.y - (P1.yp - P3.yp) * b.x) / den;
            D = RazmPlAdd(P3, a, t);
        }
        ext2 = {P2, P3};
        ext1 = {P1, D};
        dim = {P3, D};
    }
    // The preview stores the line but leaves arrows, overshoot and length untouched.
    if (!Final) {
        DrawRubberLine(ext1.pl1, ext1.pl2);
        DrawRubberLine(ext2.pl1, ext2.pl2);
        DrawRubberLine(dim.pl1, dim.pl2);
        line.L = dim;
        return;
    }
    const double L = RazmPlLen(dim.pl1, dim.pl2);
    const double A = RazmPlArrow();
    uint16_t e1 = s.ParRazmer80.strraz, e2 = s.ParRazmer80.strraz;
    if (SubKind == 3)
        e2 = 4;
    // The two arrows do not fit between the ends, so end type 1 is replaced by 2; for sub-kind 3
    // the start takes type 4 as well.
    if (2 * A >= L - RazmPlEps) {
        if (e1 == 1)
            e1 = 2;
        if (e2 == 1)
            e2 = 2;
        if (SubKind == 3)
            e1 = 4;
    }
    // Extension lines pass the dimension line by one gap. The collinear cases are excluded because
    // their marks have their final length.
    if (normal) {
        ext1.pl2 = RazmPlAdd(ext1.pl2, RazmPlDir(ext1.pl1, ext1.pl2), g);
        ext2.pl2 = RazmPlAdd(ext2.pl2, RazmPlDir(ext2.pl1, ext2.pl2), g);
    }
    if (SubKind == 1) {
        t1 = Type1;
        t2 = Type2;
    }
    RazmPlAddLine(ext1, t1);
    RazmPlAddLine(ext2, t2);
    RazmPlAddLine(dim, 2, e1, e2);
    line.L = dim;
    line.max = L;
    line.tns = e1;
    line.tks = e2;
    // The rebuild functions set npr to 1, which keeps rrExt1 from being overwritten.
    if (line.npr == 0)
        RazmRecord(rrExt1).L = ext1;
    if (SubKind == 3)
        line.L.pl2 = P3;
}

bool RazmLineStoredReversed(const LIN &Dim, const LIN &Ext2)
{
    // The distance from P to the segment Ext2.
    auto distance = [&Ext2](const Pnt &P) {
        const double l = RazmPlLen(Ext2.pl1, Ext2.pl2);
        if (l < 1e-12)
            return RazmPlLen(P, Ext2.pl1);
        const RazmPlV d = RazmPlDir(Ext2.pl1, Ext2.pl2);
        const double t = std::clamp((P.xp - Ext2.pl1.xp) * d.x + (P.yp - Ext2.pl1.yp) * d.y, 0.0, l);
        return RazmPlLen(P, RazmPlAdd(Ext2.pl1, d, t));
    };
    // Dimension lines are built starting on the second extension line, so a pl2 nearer to it means
    // the ends were exchanged. Equal distances count as not reversed.
    return distance(Dim.pl2) < distance(Dim.pl1);
}

void BuildRadiusRazmLine(bool Final)
{
    TDraftState &s = DraftState();
    Primitiv &line = RazmRecord(rrLine);
    const Pnt C = line.pl;
    const double R = line.O.RO;
    const RazmPlV a = RazmPlDir(C, s.KomPoints[0]);
    // The line passes through the centre in the direction of KomPoints[0], with both ends on the
    // circle.
    const LIN l{RazmPlAdd(C, a, R), RazmPlAdd(C, a, -R)};
    if (!Final) {
        DrawRubberLine(l.pl1, l.pl2);
        return;
    }
    uint16_t e = s.ParRazmer80.strraz;
    // Below 11 mm of diameter on paper, end type 1 is replaced by 2.
    if (e == 1 && 2 * R < RazmPlMm(11))
        e = 2;
    RazmPlAddLine(l, 2, e, e);
    line.L = l;
    line.max = 2 * R;
}

void CalcArcRazmAngle(const DUGA &Arc)
{
    TDraftState &s = DraftState();
    Primitiv &line = RazmRecord(rrLine);
    const double sweep = DugaAngle(Arc);
    const double deg = sweep * 180 / std::numbers::pi;
    // The angle is kept in degrees in rrLine as the dimension's value, and in radians in rrExt1.
    line.max = deg;
    Primitiv &ext1 = RazmRecord(rrExt1);
    ext1.D = Arc;
    ext1.max = sweep;
    const Pnt C = Arc.pl3;
    const double R = RazmPlLen(C, Arc.pl1);
    const double a1 = std::atan2(Arc.pl1.yp - C.yp, Arc.pl1.xp - C.xp);
    // ORN gives the direction of travel from pl1, so half the sweep is added or subtracted to
    // reach the middle of the arc.
    const double mid = a1 + (Arc.ORN ? 1 : -1) * sweep / 2;
    const Pnt M{C.xp + R * std::cos(mid), C.yp + R * std::sin(mid)};
    const RazmPlV tangent{-std::sin(mid), std::cos(mid)};
    // Up to half a turn, the text line is parallel to the chord, passes through the arc's middle
    // and is 2R long.
    if (std::round(deg) <= 180 + 0.001) {
        const RazmPlV chord = RazmPlDir(Arc.pl1, Arc.pl2);
        line.L = {RazmPlAdd(M, chord, -R), RazmPlAdd(M, chord, R)};
    } else {
        // The tangent at M cut by the radii through the ends.
        auto cut = [&](const Pnt &End) {
            // The lines through the centre are used in both directions, so they meet the tangent
            // even when the ends lie behind the centre. A parallel one falls back to M.
            const RazmPlV r = RazmPlDir(C, End);
            const double den = tangent.x * r.y - tangent.y * r.x;
            if (std::fabs(den) < RazmPlEps)
                return M;
            const double t = ((C.xp - M.xp) * r.y - (C.yp - M.yp) * r.x) / den;
            return RazmPlAdd(M, tangent, t);
        };
        line.L = {cut(Arc.pl1), cut(Arc.pl2)};
    }
    s.RazmChanged = true;
}

void PlaceArcRazmText(const DUGA &Arc)
{
    TDraftState &s = DraftState();
    const LIN textLine = RazmRecord(rrLine).L;
    // The first guess is centred on the text line; the steps below move it off the arc or ask for
    // a shelf. Nothing is drawn here, so the caller adds the texts or builds the shelf.
    CalcRazmTextPos(textLine);
    const Pnt C = Arc.pl3;
    const double R = RazmPlLen(Arc.pl1, C);
    const double sweep = DugaAngle(Arc) * 180 / std::numbers::pi;
    const double avail = sweep < 180.001 ? 2 * R : RazmPlLen(Arc.pl1, Arc.pl2);
    const double g = RazmPlGap(), h = RazmPlHeight();
    const RazmPlV d = RazmPlDir(textLine.pl1, textLine.pl2);
    const RazmPlV n = RazmPlNormal(d);
    auto baseDist = [&](const Pnt &Start) {
        const Pnt f = RazmPlFoot(C, {Start, RazmPlAdd(Start, d, 1)});
        return RazmPlLen(f, C);
    };
    auto hitsRadius = [&](const LIN &Seg) {
        const RazmPlV a = RazmPlDir(Seg.pl1, Seg.pl2);
        const RazmPlV b = RazmPlDir(C, Arc.pl2);
        const double den = a.x * b.y - a.y * b.x;
        if (std::fabs(den) < RazmPlEps)
            return false;
        const double t = ((C.xp - Seg.pl1.xp) * b.y - (C.yp - Seg.pl1.yp) * b.x) / den;
        const double u = ((C.xp - Seg.pl1.xp) * a.y - (C.yp - Seg.pl1.yp) * a.x) / den;
        return t >= 0 && t <= RazmPlLen(Seg.pl1, Seg.pl2) && u >= 0 && u <= R;
    };
    StrTxtNew &t1 = RazmPlText(1), &t2 = RazmPlText(2);
    // A base line closer to the centre than R would cut the arc.
    if (baseDist(t1.tp) < R) {
        if (avail <= t1.dlina + RazmPlMm(4)) {
            s.RazmOnShelf = true;
        } else {
            const double q = R - g;
            // The sagitta of a chord as long as the text. With R = 52, a gap of 2 and a text of
            // 60, q is 50 and the shift is 50 - 40 = 10. The max keeps the root valid when the
            // text is wider than the circle.
            const double sh = q - std::sqrt(std::max(0.0, q * q - t1.dlina * t1.dlina / 4));
            t1.tp = RazmPlAdd(t1.tp, n, sh);
            const Pnt raised = RazmPlAdd(t1.tp, n, h + g);
            // The text's upper edge must not run into the radius through the arc's end, and the
            // arc must be larger than a text height plus the gap; otherwise a shelf is used.
            if (hitsRadius({raised, RazmPlAdd(raised, d, t1.dlina + RazmPlMm(4))}) || R <= h + g)
                s.RazmOnShelf = true;
        }
    }
    if (!s.RazmOnShelf && RazmPlHasSecond() && baseDist(t2.tp) < R) {
        if (avail <= t2.dlina + RazmPlMm(4)) {
            s.RazmOnShelf = true;
        } else {
            const double q = R - g;
            const double sh = q - std::sqrt(std::max(0.0, q * q - t2.dlina * t2.dlina / 4));
            // The second text lies on the other side of the line and so moves the opposite way.
            t2.tp = RazmPlAdd(t2.tp, n, -sh);
            if (hitsRadius({t2.tp, RazmPlAdd(t2.tp, d, t2.dlina + RazmPlMm(4))}))
                s.RazmOnShelf = true;
        }
    }
}

void RebuildLinearRazmText(int Place)
{
    TDraftState &s = DraftState();
    s.RazmChanged = true;
    // Sub-kind 3 places its text from the saved base line in rrText3, as for a text moved aside,
    // so that record must be set beforehand.
    if (s.RazmSubKind == 3 && Place == 1)
        Place = 3;
    s.RazmOnShelf = Place == 2;
    s.RazmTextAside = Place == 3;
    Primitiv &line = RazmRecord(rrLine);
    LIN l = line.L;
    if (Place == 3) {
        l = RazmPlAsideLine(RazmRecord(rrText3).L);
        Place = 1;
    }
    // A copy is turned: BuildRazmShelf reads the unturned line from the record.
    OrientRazmLine(l);
    if (Place == 1)
        PlaceRazmText(l);
    else
        BuildRazmShelf(s.RazmSubKind == 3 ? 2 : 1, false, true);
}

void RebuildArcRazmText(int Place, const DUGA &Arc)
{
    TDraftState &s = DraftState();
    s.RazmOnShelf = Place == 2;
    s.RazmTextAside = Place == 3;
    const LIN moved = RazmRecord(rrText3).L;
    CalcArcRazmAngle(Arc);
    if (Place == 2) {
        BuildRazmShelf(1, false, true);
        return;
    }
    LIN l = Place == 3 ? RazmPlAsideLine(moved) : RazmRecord(rrLine).L;
    OrientRazmLine(l);
    if (Place == 3 || s.RazmSubKind == 3) {
        PlaceRazmText(l);
        return;
    }
    // PlaceArcRazmText reads its text line from the record, so the turned one must be put back
    // first.
    RazmRecord(rrLine).L = l;
    const bool shelf = s.RazmOnShelf;
    PlaceArcRazmText(Arc);
    // The placement may ask for a shelf, but a rebuild keeps the place it was given; the flag is
    // restored and the texts are drawn where they came out.
    s.RazmOnShelf = shelf;
    AddRazmText(s.RazmTextAngle);
}

void RebuildRadiusRazmText(int Place, bool ShelfFromFoot)
{
    TDraftState &s = DraftState();
    s.RazmToCentre = false;
    s.RazmChanged = true;
    if (Place == 2) {
        if (ShelfFromFoot) {
            // With the shelf start on the line itself, mode 0 redraws the arrowed line up to it;
            // otherwise mode 1 adds a separate leader.
            s.KomPoints[5] = RazmPlFoot(s.KomPoints[5], RazmRecord(rrLine).L);
            BuildRazmShelf(0, false, true);
        } else {
            BuildRazmShelf(1, false, true);
        }
        return;
    }
    LIN l = Place == 3 ? RazmPlAsideLine(RazmRecord(rrText3).L) : RazmRecord(rrLine).L;
    OrientRazmLine(l);
    PlaceRazmText(l);
}

Pnt NearestTextEnd(const LIN &L)
{
    const StrTxtNew &t1 = RazmPlText(1), &t2 = RazmPlText(2);
    // The longer text decides, because a line drawn to the text has to meet its outermost end.
    const StrTxtNew &t = t2.dlina > t1.dlina && !t2.txt.isEmpty() ? t2 : t1;
    const Pnt end = RazmPlAdd(t.tp, RazmPlV{std::cos(t.nakstr), std::sin(t.nakstr)}, t.dlina);
    if (RazmPlOnSegment(t.tp, L))
        return t.tp;
    return RazmPlLen(t.tp, L.pl1) <= RazmPlLen(end, L.pl1) ? t.tp : end;
}

void DrawRazmTextFrame(const StrTxtNew &T)
{
    const auto box = RazmPlTextBox(T.tp, DraftState().RazmTextAngle, T.dlina, 0);
    for (int i = 0; i < 4; ++i)
        DrawRubberLine(box[size_t(i)], box[size_t((i + 1) % 4)]);
}

namespace {

// The dimension working state a rebuild uses, put back when it ends: a
// command in hand keeps its own.
class TRazmPlSaved
{
public:
    // FState is declared first because the other members are initialised from it. FOut is a plain
    // pointer copy and owns nothing.
    TRazmPlSaved() : FState(DraftState()), FPoints(FState.KomPoints), FRecords(FState.TekPrimitivy),
                     FColor(FState.CurrentColor), FStyle(FState.ParRazmer80), FOut(FState.OutBufer)
    {
        FFlags = {FState.RazmKind, FState.RazmSubKind, FState.RazmFramed, FState.RazmAligned, FState.RazmOnShelf,
                  FState.RazmTextAside, FState.RazmToCentre};
        FAngle = FState.RazmTextAngle;
        FLen = FState.RazmTextLen;
    }
    // Restoring in the destructor also covers the early returns of the rebuild functions.
    // RazmChanged is not among the saved fields, so a mark set by a rebuild remains.
    ~TRazmPlSaved()
    {
        FState.KomPoints = FPoints;
        FState.TekPrimitivy = FRecords;
        FState.CurrentColor = FColor;
        FState.ParRazmer80 = FStyle;
        FState.OutBufer = FOut;
        FState.RazmKind = uint8_t(FFlags[0]);
        FState.RazmSubKind = uint8_t(FFlags[1]);
        FState.RazmFramed = FFlags[2];
        FState.RazmAligned = FFlags[3];
        FState.RazmOnShelf = FFlags[4];
        FState.RazmTextAside = FFlags[5];
        FState.RazmToCentre = FFlags[6];
        FState.RazmTextAngle = FAngle;
        FState.RazmTextLen = FLen;
    }
    // A copy would write the same old state back a second time, possibly over newer values.
    TRazmPlSaved(const TRazmPlSaved &) = delete;
    TRazmPlSaved &operator=(const TRazmPlSaved &) = delete;

private:
    TDraftState &FState;
    std::array<Pnt, 11> FPoints;
    std::array<Primitiv, 7> FRecords;
    TPColor FColor;
    Tparraz80 FStyle;
    TOblBufer *FOut;
    std::array<int, 7> FFlags{};
    double FAngle = 0, FLen = 0;
};

// The last line of the source before its first text (a shelf).
bool RazmPlLastLineBeforeText(const TRazmer &R, LIN &L)
{
    const TOblBufer &b = R.Structur;
    bool found = false;
    // Each line found overwrites L, so the last one stays. Frame lines follow the main text and
    // are therefore not reached.
    for (int i = 0; i < b.Count() && b.Items(i)->nom != ekText; ++i)
        if (RazmPlIsLine(b, i, L))
            found = true;
    return found;
}

void RazmPlShelfFrom(const LIN &Shelf)
{
    TDraftState &s = DraftState();
    s.KomPoints[5] = Shelf.pl1;
    s.KomPoints[6] = Shelf.pl2;
}

// Texts with nothing to place them on: upright at their mapped base.
void RazmPlPlainTexts()
{
    // Fallback when the expected lines are not found: rrText3 must hold the mapped base line, and
    // the texts are centred along it.
    LIN l = RazmRecord(rrText3).L;
    OrientRazmLine(l);
    PlaceRazmText(l);
}

bool RazmPlRadial(const TRazmer &R)
{
    // These kinds keep their dimension line at index 1; the remaining diameter dimensions have it
    // at index 0.
    return R.tiprazm == rzRadial || R.tiprazm == rzRadialBreak || (R.tiprazm == rzDiameter && R.podtip == 1);
}

// The centre text point of the main text of R.
Pnt RazmPlTextMiddle()
{
    const StrTxtNew &t = RazmPlText(1);
    return RazmPlAdd(t.tp, RazmPlV{std::cos(t.nakstr), std::sin(t.nakstr)}, t.dlina / 2);
}

} // namespace

void ReplaceRazmTextsOf(const TRazmer &Source, TRazmer &Copy, const std::function<Pnt(const Pnt &)> &Map, bool Mirror)
{
    TRazmPlSaved saved;
    TDraftState &s = DraftState();
    // Output goes to the copy while texts are read from the source, so a default "0" is not added
    // to either here.
    s.OutBufer = &Copy.Structur;
    RazmPlLoadState(Source);
    LoadRazmTexts(Source);
    // The base line is computed from the loaded text's position, angle and length, so loading has
    // to come first.
    RazmRecord(rrText3).L = RazmPlMappedBase(Map, Mirror);
    TOblBufer &b = Copy.Structur;
    Primitiv &line = RazmRecord(rrLine);
    line = {};
    // Marks that no drawn line is to be changed; the radial branch sets a real index.
    line.adres = -1;
    const int place = Source.gde_nadp;
    if (Source.tiprazm == rzLinear) {
        // A linear dimension holds two extension lines, the dimension line at 2, then leader and
        // shelf at 3 and 4.
        if (!RazmPlIsLine(b, 2, line.L)) {
            RazmPlPlainTexts();
            return;
        }
        if (place == 2) {
            LIN leader, shelf;
            if (!RazmPlIsLine(b, 3, leader) || !RazmPlIsLine(b, 4, shelf)) {
                RazmPlPlainTexts();
                return;
            }
            line.pl = leader.pl1;
            RazmPlShelfFrom(shelf);
            // The points are read before cutting, because leader and shelf are drawn anew by the
            // rebuild.
            RazmPlCut(b, 3);
        } else if (place != 3) {
            RazmPlCut(b, 3);
        }
        RebuildLinearRazmText(place);
        return;
    }
    if (Source.tiprazm == rzAngular) {
        int arc = -1;
        for (int i = 0; i < b.Count(); ++i)
            if (b.Items(i)->nom == ekDug) {
                arc = i;
                break;
            }
        if (arc < 0) {
            RazmPlPlainTexts();
            return;
        }
        Primitiv p;
        b.Items(arc)->DaiGeom(p);
        if (place == 2) {
            LIN shelf;
            // The shelf is the last element and its leader the one before; both must come after
            // the arc, or cutting them would remove it.
            if (!RazmPlIsLine(b, b.Count() - 1, shelf) || b.Count() - 2 <= arc) {
                RazmPlPlainTexts();
                return;
            }
            RazmPlShelfFrom(shelf);
            RazmPlCut(b, b.Count() - 2);
        }
        RebuildArcRazmText(place, p.D);
        return;
    }
    if (RazmPlRadial(Source)) {
        if (!RazmPlIsLine(b, 1, line.L)) {
            RazmPlPlainTexts();
            return;
        }
        line.adres = 1;
        line.pl = line.L.pl1;
        if (place == 2) {
            // The leader is in place; the shelf comes from the source's one.
            LIN shelf, last;
            if (!RazmPlLastLineBeforeText(Source, shelf) || !RazmPlIsLine(b, b.Count() - 1, last)) {
                RazmPlPlainTexts();
                return;
            }
            LIN mapped{Map(shelf.pl1), Map(shelf.pl2)};
            RazmPlShelfFrom(mapped);
            Pnt &p5 = s.KomPoints[5], &p6 = s.KomPoints[6];
            // Mapping can tilt the shelf, for instance by a rotation, so it is straightened along
            // the nearer axis.
            if (std::fabs(p6.yp - p5.yp) >= std::fabs(p6.xp - p5.xp))
                p6.xp = p5.xp;
            else
                p6.yp = p5.yp;
            // Only the shelf and texts are added, and the copy's last line serves as the leader
            // for keeping the texts clear of it.
            RazmPlShelfTexts(last.pl1);
            return;
        }
        RebuildRadiusRazmText(place, false);
        return;
    }
    if (Source.tiprazm == rzDiameter) {
        if (!RazmPlIsLine(b, 0, line.L)) {
            RazmPlPlainTexts();
            return;
        }
        if (place == 2) {
            LIN leader, shelf;
            if (!RazmPlIsLine(b, 1, leader) || !RazmPlIsLine(b, 2, shelf)) {
                RazmPlPlainTexts();
                return;
            }
            RazmPlShelfFrom(shelf);
            RazmPlCut(b, 1);
        } else if (place != 3) {
            RazmPlCut(b, 1);
        }
        RebuildRadiusRazmText(place, false);
        return;
    }
    RazmPlPlainTexts();
}

void RebuildStretchedRazmer(const TRazmer &Source, const std::array<LIN, 3> &Lines)
{
    TRazmPlSaved saved;
    TDraftState &s = DraftState();
    RazmPlLoadState(Source);
    TOblBufer *out = s.OutBufer;
    LoadRazmTexts(Source);
    s.OutBufer = out;
    Primitiv &line = RazmRecord(rrLine);
    line = {};
    // A nonzero npr leaves rrExt1 alone in BuildLinearRazmLines, and adres -1 means no existing
    // line is to be changed.
    line.npr = 1;
    line.adres = -1;
    s.KomPoints[1] = Lines[0].pl1;
    s.KomPoints[2] = Lines[1].pl1;
    // The dimension-line point is the line's end on the second extension
    // line, whichever way the line is stored.
    s.KomPoints[3] = RazmLineStoredReversed(Lines[2], Lines[1]) ? Lines[2].pl2 : Lines[2].pl1;
    const TOblBufer &src = Source.Structur;
    // The line types of the source are passed on so that sub-kind 1 keeps them; a missing line
    // counts as type 2.
    const int t1 = src.Count() > 0 ? src.Items(0)->tipl : 2, t2 = src.Count() > 1 ? src.Items(1)->tipl : 2;
    const Pnt textMiddle = RazmPlTextMiddle();
    LIN shelf;
    const bool hasShelf = Source.gde_nadp == 2 && RazmPlIsLine(src, 4, shelf);
    BuildLinearRazmLines(true, Source.podtip, t1, t2);
    LIN l = line.L;
    OrientRazmLine(l);
    if (Source.gde_nadp == 3) {
        // The turned line is stored so that PlaceLinearRazmText works along the reading direction;
        // textMiddle was taken from the old text and serves as the wanted point.
        line.L = l;
        s.KomPoints[5] = textMiddle;
        PlaceLinearRazmText(true);
    } else if (hasShelf) {
        RazmPlShelfFrom(shelf);
        BuildRazmShelf(Source.podtip == 3 ? 2 : 1, false, true);
    } else {
        PlaceRazmText(l);
    }
}

void RescaleLinearRazm(TRazmer &E, double OldScale)
{
    TRazmPlSaved saved;
    TDraftState &s = DraftState();
    // Multiplying by k keeps paper distances: from scale 1 to 2, k is 0.5, and 10 units become 5,
    // still 10 mm on paper.
    const double k = OldScale / RazmPlScale();
    LIN e1, e2, dim;
    TOblBufer &b = E.Structur;
    // These checks come before the first change, so an unexpected structure is left as it is.
    if (!RazmPlIsLine(b, 0, e1) || !RazmPlIsLine(b, 1, e2) || !RazmPlIsLine(b, 2, dim))
        return;
    // From here on pl1 is the end on the second extension line, which the scaling from P2 relies
    // on.
    if (RazmLineStoredReversed(dim, e2))
        std::swap(dim.pl1, dim.pl2);
    RazmPlLoadState(E);
    // Drawing is off while the texts load, so a default "0" is not added to the buffer that is
    // about to be emptied.
    s.OutBufer = nullptr;
    LoadRazmTexts(E);
    // Types and colour must be read before the elements are taken out below.
    const int t1 = b.Items(0)->tipl, t2 = b.Items(1)->tipl;
    s.CurrentColor = b.Items(2)->ColorEl;
    const Pnt textMiddle = RazmPlTextMiddle();
    LIN leader, shelf;
    const bool hasShelf = E.gde_nadp == 2 && RazmPlIsLine(b, 3, leader) && RazmPlIsLine(b, 4, shelf);
    const Pnt P2 = e2.pl1;
    const Pnt oldMid{(dim.pl1.xp + dim.pl2.xp) / 2, (dim.pl1.yp + dim.pl2.yp) / 2};
    s.KomPoints[1] = e1.pl1;
    s.KomPoints[2] = P2;
    // The dimension line moves towards or away from P2, while the measured points stay in place.
    s.KomPoints[3] = {P2.xp + (dim.pl1.xp - P2.xp) * k, P2.yp + (dim.pl1.yp - P2.yp) * k};
    // The whole nested drawing is made again.
    b.TakeOutRange(0, b.Count());
    s.OutBufer = &b;
    Primitiv &line = RazmRecord(rrLine);
    line = {};
    line.npr = 1;
    line.adres = -1;
    BuildLinearRazmLines(true, E.podtip, t1, t2);
    const LIN nd = line.L;
    LIN l = nd;
    OrientRazmLine(l);
    if (E.gde_nadp == 3) {
        const Pnt end = dim.pl2;
        const Pnt newEnd = nd.pl2;
        // The text keeps its paper distance from the line's end: the old offset is scaled by k and
        // added to the new end.
        s.KomPoints[5] = {newEnd.xp + (textMiddle.xp - end.xp) * k, newEnd.yp + (textMiddle.yp - end.yp) * k};
        line.L = l;
        PlaceLinearRazmText(true);
    } else if (hasShelf) {
        const Pnt newMid{(nd.pl1.xp + nd.pl2.xp) / 2, (nd.pl1.yp + nd.pl2.yp) / 2};
        // The leader's start moves with the middle of the dimension line; the shelf's offset from
        // it is then scaled by k.
        const Pnt ls{leader.pl1.xp + newMid.xp - oldMid.xp, leader.pl1.yp + newMid.yp - oldMid.yp};
        const Pnt p5{ls.xp + (shelf.pl1.xp - leader.pl1.xp) * k, ls.yp + (shelf.pl1.yp - leader.pl1.yp) * k};
        const RazmPlV u = RazmPlDir(shelf.pl1, shelf.pl2);
        // RazmPlShelfTexts works out the shelf's length itself, so one unit in the old direction
        // is enough for p6.
        RazmPlShelfFrom({p5, RazmPlAdd(p5, u, 1)});
        BuildRazmShelf(E.podtip == 3 ? 2 : 1, false, true);
    } else {
        PlaceRazmText(l);
    }
    E.strmm = s.ParRazmer80.strrazmm;
}

void RescaleRadiusRazm(TRazmer &E, double OldScale)
{
    TRazmPlSaved saved;
    TDraftState &s = DraftState();
    const double k = OldScale / RazmPlScale();
    TOblBufer &b = E.Structur;
    LIN dim;
    if (!RazmPlIsLine(b, 0, dim))
        return;
    RazmPlLoadState(E);
    s.OutBufer = nullptr;
    LoadRazmTexts(E);
    s.CurrentColor = b.Items(0)->ColorEl;
    const Pnt textMiddle = RazmPlTextMiddle();
    LIN leader, shelf;
    const bool hasShelf = E.gde_nadp == 2 && RazmPlIsLine(b, 1, leader) && RazmPlIsLine(b, 2, shelf);
    // The measured line at index 0 stays, since its length does not depend on the scale; leader,
    // shelf and texts are made again.
    RazmPlCut(b, 1);
    s.OutBufer = &b;
    Primitiv &line = RazmRecord(rrLine);
    line = {};
    line.adres = -1;
    line.L = dim;
    LIN l = dim;
    OrientRazmLine(l);
    if (E.gde_nadp == 3) {
        // The text keeps its paper distance from the line's end it stood by.
        const Pnt end = RazmPlLen(textMiddle, dim.pl1) < RazmPlLen(textMiddle, dim.pl2) ? dim.pl1 : dim.pl2;
        s.KomPoints[5] = {end.xp + (textMiddle.xp - end.xp) * k, end.yp + (textMiddle.yp - end.yp) * k};
        line.L = l;
        PlaceLinearRazmText(true);
    } else if (hasShelf) {
        // Here the leader's start is not shifted, as the line has not moved; only the shelf's
        // offset from it is scaled.
        const Pnt p5{leader.pl1.xp + (shelf.pl1.xp - leader.pl1.xp) * k,
                     leader.pl1.yp + (shelf.pl1.yp - leader.pl1.yp) * k};
        RazmPlShelfFrom({p5, RazmPlAdd(p5, RazmPlDir(shelf.pl1, shelf.pl2), 1)});
        BuildRazmShelf(1, false, true);
    } else {
        PlaceRazmText(l);
    }
    E.strmm = s.ParRazmer80.strrazmm;
}
