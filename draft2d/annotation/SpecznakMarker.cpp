// Marker, arrow and callout signs: 31..39 and 48..52.
#include "draft2d/annotation/Specznak.h"
#include "draft2d/annotation/SpecznakParts.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeStrih.h"
#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>


namespace {

// The pieces of a callout outline in the order the aiming line tries them.
struct TOutlinePiece
{
    // Selects the member that holds the piece: D when set, L otherwise.
    bool IsArc = false;
    LIN L;
    DUGA D;
};

// The half circle from A to B about C bulging away from M.
DUGA MarkerHalfCircle(const Pnt &A, const Pnt &B, const Pnt &C, const Pnt &M)
{
    DUGA d;
    d.pl1 = A;
    d.pl2 = B;
    d.pl3 = C;
    const double r = PntDistance(C, A);
    // The two candidate midpoints lie a quarter turn either side of A, and ORN is set when the
    // counterclockwise one is at least as far from M. With A (0,10), C (5,10) and M (5,5) they are
    // (5,5) and (5,15), so ORN is false and the arc bulges upwards.
    const Pnt ccwMid = signparts::Along(C, PntAngle(C, A) + M_PI / 2, r);
    const Pnt cwMid = signparts::Along(C, PntAngle(C, A) - M_PI / 2, r);
    d.ORN = PntDistance(ccwMid, M) >= PntDistance(cwMid, M);
    return d;
}

// Walks the closed outline from P1 through P2 back to P1 in four pieces. Pieces 0 and 2 are
// straight in each shape and start at P1 and P2, which is how ReadBackSign recovers both points,
// so the order must stay.
std::vector<TOutlinePiece> MarkerOutline(int Number, const Pnt &P1, const Pnt &P2)
{
    std::vector<TOutlinePiece> p;
    auto line = [&](const Pnt &a, const Pnt &b) { p.push_back({false, LIN{a, b}, {}}); };
    const Pnt M = MidPnt(P1, P2);
    auto arc = [&](const Pnt &a, const Pnt &b, const Pnt &c) { p.push_back({true, {}, MarkerHalfCircle(a, b, c, M)}); };
    if (Number == 33) {
        line(P1, Pnt{P2.xp, P1.yp});
        line(Pnt{P2.xp, P1.yp}, P2);
        line(P2, Pnt{P1.xp, P2.yp});
        // The half circles cap the short sides and reach beyond the two points. P1 (0,0) and P2
        // (10,30) give arcs of radius 5 about (5,30) and (5,0), so the outline spans y from -5 to
        // 35. Equal extents take this branch.
        line(Pnt{P1.xp, P2.yp}, P1);
    } else if (std::fabs(P2.yp - P1.yp) >= std::fabs(P2.xp - P1.xp)) {
        const double mx = (P1.xp + P2.xp) / 2;
        line(P1, Pnt{P1.xp, P2.yp});
        arc(Pnt{P1.xp, P2.yp}, P2, Pnt{mx, P2.yp});
        line(P2, Pnt{P2.xp, P1.yp});
        arc(Pnt{P2.xp, P1.yp}, P1, Pnt{mx, P1.yp});
    } else {
        const double my = (P1.yp + P2.yp) / 2;
        line(P1, Pnt{P2.xp, P1.yp});
        arc(Pnt{P2.xp, P1.yp}, P2, Pnt{P2.xp, my});
        line(P2, Pnt{P1.xp, P2.yp});
        arc(Pnt{P1.xp, P2.yp}, P1, Pnt{P1.xp, my});
    }
    return p;
}

} // namespace

// P4 gives the shelf its side and the height of its far end; the length comes from the text width,
// so P4's own x is dropped. In preview just the shelf line appears.
void BuildShelfCallout(bool Draw, const Pnt &LeaderStart, const Pnt &P3, const QString &Text1, const Pnt &P4,
                       double ScaleX)
{
    const double theta = PntAngle(LeaderStart, P3);
    const double w = SignTextWidth(Text1);
    // The leader's horizontal run per unit of height; a level leader would divide by zero and gets
    // 0.
    const double slant = std::fabs(std::sin(theta)) > 1e-9 ? std::fabs(std::cos(theta)) / std::fabs(std::sin(theta)) : 0;
    double start, shelfEnd;
    if (P4.xp >= P3.xp) {
        // A leader coming down from the upper right would cross a text on the right. The text then
        // starts where the leader is 14 mm above P3: at 225 degrees the slant is 1 and the shift
        // 14 mm, against the usual 2 mm.
        start = theta > M_PI && theta < 3 * M_PI / 2 ? P3.xp + SignMm(14) * slant : P3.xp + SignMm(2);
        shelfEnd = start + w;
    } else {
        const double end = theta <= 3 * M_PI / 2 ? P3.xp - SignMm(2) : P3.xp - SignMm(14) * slant;
        start = end - w;
        // Text runs left to right, so on the left side the shelf's far end is the text's start.
        shelfEnd = start;
    }
    signparts::Line(Draw, P3, Pnt{shelfEnd, P4.yp});
    if (Draw)
        signparts::Text(true, Pnt{start, P3.yp + SignMm(2)}, Text1, 0, ScaleX);
}

// P2 just fixes the radius. The leader starts on the circle in the direction of P3, not at the
// centre. ReadBackSign expects circle, leader and shelf as elements 0, 1 and 2. Note that P4 comes
// before P3 in the parameters.
void BuildCircleCallout(bool Draw, const Pnt &P1, const Pnt &P2, const QString &Text1, const Pnt &P4, const Pnt &P3)
{
    const double r = PntDistance(P1, P2);
    signparts::Circle(Draw, P1, r, 2);
    const Pnt L0 = signparts::Along(P1, PntAngle(P1, P3), r);
    signparts::Line(Draw, L0, P3);
    BuildShelfCallout(Draw, L0, P3, Text1, P4, 1.0);
}

void BuildMarkOutline(bool Draw, int Number, const Pnt &P1, const Pnt &P2)
{
    for (const TOutlinePiece &p : MarkerOutline(Number, P1, P2))
        if (p.IsArc)
            signparts::Arc(Draw, p.D, 2);
        else
            signparts::Line(Draw, p.L.pl1, p.L.pl2);
}

// Takes the first piece in outline order that meets the line from the centre to P3, not the
// nearest hit. Start is left untouched when the result is false.
bool OutlineLeaderStart(int Number, const Pnt &P1, const Pnt &P2, const Pnt &P3, Pnt &Start)
{
    const LIN aim{MidPnt(P1, P2), P3};
    for (const TOutlinePiece &p : MarkerOutline(Number, P1, P2)) {
        int n = 0;
        Pnt a, b;
        if (p.IsArc)
            LinDugaIntersect(p.D, aim, n, a, b);
        else
            LinLinIntersect(aim, p.L, n, a);
        if (n == 1 || n == 2) {
            Start = a;
            return true;
        }
    }
    return false;
}

// The outline goes first, so its four pieces hold places 0 to 3 and the leader place 4, as
// ReadBackSign expects. On false there is an outline but no leader, shelf or text.
bool BuildOutlineSign(bool Draw, int Number, const Pnt &P1, const Pnt &P2, const QString &Text1, const Pnt &P4,
                      const Pnt &P3)
{
    BuildMarkOutline(Draw, Number, P1, P2);
    Pnt start;
    if (!OutlineLeaderStart(Number, P1, P2, P3, start)) {
        DrawRubberLine(MidPnt(P1, P2), P3);
        return false;
    }
    signparts::Line(Draw, start, P3);
    BuildShelfCallout(Draw, start, P3, Text1, P4, SignSuzhenie());
    return true;
}

// Lies one circle radius beyond P2, so the circle touches P2. With P2 20 mm from P1 the centre is
// at 25 mm, and the leader stops at 25 - 5 = 20 mm.
Pnt MarkedLeaderCentre(const Pnt &P1, const Pnt &P2)
{
    return signparts::Along(P1, PntAngle(P1, P2), PntDistance(P1, P2) + SignMm(5));
}

void BuildMarkedLeader(QChar Code, bool Draw, const Pnt &P1, const QString &Text3, const QString &Text2,
                       const QString &Text1, const Pnt &MarkerCentre)
{
    TDraftState &st = DraftState();
    const Pnt &C = MarkerCentre;
    double theta = PntAngle(C, P1);
    const int e = signparts::Degrees(theta);
    // Decides about Text 2 and Text 3 alone; marker, leader and Text 1 are drawn in both cases.
    const bool along = !InForbiddenZoneDeg(e);
    const bool circle = Code == QLatin1Char('#') || Code == QLatin1Char('$');
    Pnt leaderEnd;
    Pnt textAt;
    double scaleX = 1.0;
    if (circle) {
        signparts::Circle(Draw, C, SignMm(5), 1);
        // A text above 10 mm is drawn at 5 mm; the caller keeps the change.
        if (!Text1.isEmpty() && st.ParRazmer80.htxtrn > 10)
            st.ParRazmer80.htxtrn = 5;
        const double h = signparts::H();
        const double w1 = SignTextWidth(Text1);
        const double fit = SignMm(2 * std::sqrt(std::max(0.0, 56.25 - h * h / 4)) - 4);
        double w = w1;
        // Width and scale change together so that the centring below uses the drawn width: a text
        // of 16 mm with 12 mm to fit gets scale 0.75. A fit of zero or less leaves the text as it
        // is.
        if (w1 > fit && fit > 0) {
            scaleX = fit / w1;
            w = fit;
        }
        textAt = Pnt{C.xp - w / 2, C.yp - SignMm(h / 2)};
        leaderEnd = signparts::Along(C, theta, SignMm(5));
    } else {
        const double h = signparts::H();
        // The sides are 15 mm long and 12.99 mm is the height (15 * 0.866). SignReadMarked finds
        // the centre 8.6 mm below the start of the first line, so this offset and the order of the
        // sides must match it.
        const Pnt top{C.xp, C.yp + SignMm(8.6)};
        const Pnt right{C.xp + SignMm(7.5), C.yp + SignMm(8.6 - 12.99)};
        const Pnt left{C.xp - SignMm(7.5), C.yp + SignMm(8.6 - 12.99)};
        signparts::Line(Draw, top, right, 1);
        signparts::Line(Draw, right, left, 1);
        signparts::Line(Draw, left, top, 1);
        const double w1 = SignTextWidth(Text1);
        // The triangle's inner width at h + 4 above its base: 2 mm under the text and 2 mm over
        // it. For h = 5 that is (7.5 - 9 * 0.577) * 2, about 4.6 mm.
        const double fit = SignMm((7.5 - (h + 4) * 0.5 / 0.866) * 2);
        double w = w1;
        // No room in the triangle (a text of 9 mm and more): the text keeps
        // its width rather than vanish or turn over.
        if (w1 > fit && fit > 0) {
            scaleX = fit / w1;
            w = fit;
        }
        textAt = Pnt{C.xp - w / 2, right.yp + SignMm(2)};
        leaderEnd = top;
        // The leader ends at the vertex nearest to P1, so its direction has to be taken again from
        // there.
        for (const Pnt &v : {right, left})
            if (PntDistance(v, P1) < PntDistance(leaderEnd, P1))
                leaderEnd = v;
        theta = PntAngle(leaderEnd, P1);
    }
    // Both marks are nonzero, which is how FirstMarkedLine tells the leader from the triangle's
    // unmarked sides.
    const uint16_t end = Code == QLatin1Char('#') || Code == QLatin1Char('%') ? 1 : 4;
    signparts::Line(Draw, P1, leaderEnd, 2, end, 0);
    if (!Draw)
        return;
    signparts::Text(true, textAt, Text1, 0, scaleX);
    if (!along)
        return;
    const double h = signparts::H();
    const double w2 = SignTextWidth(Text2), w3 = SignTextWidth(Text3);
    double g = SignMm(5), slope = theta;
    // Leftward leaders would turn the texts upside down, so the slope is reversed and the start
    // moved out by the wider text. At 180 degrees with widths 12 and 8 mm the texts start 17 mm
    // from the marker and read at slope 0.
    if (!((e >= 0 && e <= 90) || (e >= 270 && e < 360))) {
        g += std::max(w2, w3);
        slope = theta + M_PI;
    }
    const Pnt B = signparts::Along(leaderEnd, theta, g);
    signparts::Text(true, signparts::Along(B, slope + M_PI / 2, SignMm(2)), Text2, signparts::Norm(slope));
    signparts::Text(true, signparts::Along(B, slope + 3 * M_PI / 2, SignMm(h + 2)), Text3, signparts::Norm(slope));
}

void BuildViewArrow(bool Draw, const Pnt &P1, const QString &Letter, double Angle)
{
    const Pnt tip = signparts::Along(P1, Angle, SignMm(15));
    signparts::Line(Draw, P1, tip, 1, 0, 1);
    QString letter = Letter;
    // Changes a first letter from a to z; other alphabets and later characters stay as given.
    if (!letter.isEmpty() && letter[0] >= QLatin1Char('a') && letter[0] <= QLatin1Char('z'))
        letter[0] = letter[0].toUpper();
    const double h = signparts::H();
    const double w = SignTextWidth(letter);
    const Pnt c = signparts::Along(Pnt{}, Angle, SignMm(5));
    const Pnt np = signparts::Along(Pnt{}, Angle + M_PI / 2, SignMm(2));
    const Pnt nm = signparts::Along(Pnt{}, Angle - M_PI / 2, SignMm(2));
    const Pnt t = signparts::Along(Pnt{}, Angle, SignMm(h));
    const Pnt back{w, 0};
    // The text stays level at each arrow angle, so its corner is chosen by 45 degree sectors to
    // keep it beside the shaft. At angle 0 it ends 5 mm along the arrow and stands 2 mm above it.
    const int D = signparts::Degrees(Angle);
    Pnt at;
    if (D <= 44)
        at = P1 + c + np - back;
    else if (D <= 90)
        at = P1 + np - back;
    else if (D <= 135)
        at = P1 + nm;
    else if (D <= 180)
        at = P1 + c + nm;
    else if (D <= 225)
        at = P1 + nm - back;
    else if (D <= 270)
        at = P1 + nm + t - back;
    else if (D <= 315)
        at = P1 + np + t;
    else
        at = P1 + np;
    signparts::Text(Draw, at, letter, 0, 1.0, -1, true);
}

void BuildCircledText(bool Draw, const Pnt &Centre, const QString &Text)
{
    const double h = signparts::H();
    signparts::Circle(Draw, Centre, SignMm(h), 1);
    const double w = SignTextWidth(Text);
    signparts::Text(Draw, Pnt{Centre.xp - w / 2, Centre.yp - SignMm(h / 2)}, Text, 0, 1.0, -1, true);
}

// The first line must run from P1 along Angle, since ReadBackSign takes both from it. Both forms
// end 24.33 mm from P1.
void BuildTriangleLine(int Number, const Pnt &P1, double Angle, bool Draw)
{
    const Pnt base = signparts::Along(P1, Angle, SignMm(10));
    signparts::Line(Draw, P1, base);
    if (Number == 50) {
        signparts::Line(Draw, base, signparts::Along(base, Angle, SignMm(14.33)), 2, 13, 0);
        return;
    }
    // The triangle is equilateral: a base of 2 * 2.5 = 5 mm and a height of 14.33 - 10 = 4.33 mm.
    const Pnt lower = signparts::Along(base, Angle - M_PI / 2, SignMm(2.5));
    const Pnt upper = signparts::Along(base, Angle + M_PI / 2, SignMm(2.5));
    const Pnt apex = signparts::Along(P1, Angle, SignMm(14.33));
    signparts::Line(Draw, lower, upper);
    signparts::Line(Draw, upper, apex);
    signparts::Line(Draw, apex, lower);
    signparts::Line(Draw, apex, signparts::Along(apex, Angle, SignMm(10)));
}

// Has no preview mode, and numbers other than 48 and 49 draw nothing.
void BuildPointMark(int Number, const Pnt &Point)
{
    if (Number == 48) {
        signparts::Line(true, Pnt{Point.xp - SignMm(5), Point.yp}, Pnt{Point.xp + SignMm(5), Point.yp});
        signparts::Line(true, Pnt{Point.xp, Point.yp - SignMm(5)}, Pnt{Point.xp, Point.yp + SignMm(5)});
    } else if (Number == 49)
        signparts::Circle(true, Point, SignMm(0.5), 2);
}

void BuildViewLabel(TOblBufer &Target, const Pnt &Point, const QString &Bracket, bool Rotated, const QString &Label,
                    double Number)
{
    auto clean = [](QString s) {
        s.remove(QLatin1Char('\r'));
        s.remove(QLatin1Char('\n'));
        return s;
    };
    const QString label = clean(Label), bracket = clean(Bracket);
    TDraftState &st = DraftState();
    // Starts with the value OutBufer already has and puts it back on return, so redirecting the
    // output into the new sign does not outlast this call.
    TDraftValueScope<TOblBufer *> out(st.OutBufer, st.OutBufer);
    AddSpecznak(Target, 34, Point);
    const double h = signparts::H();
    Pnt p = Point;
    // p moves right past each part that is present. With h = 5 the label is 10 mm high and
    // followed by a 4 mm gap, the number by 2 mm.
    if (!label.isEmpty()) {
        signparts::Text(true, p, label, 0, 1.0, 2 * h);
        p.xp += signparts::TextWidthAt(label, 2 * h) + SignMm(0.4 * 2 * h);
    }
    // Zero stands for no number.
    if (Number != 0) {
        const QString number = FloatToStr(Number, FormatSettings);
        signparts::Text(true, p, number, 0);
        p.xp += SignTextWidth(number) + SignMm(0.4 * h);
    }
    if (Rotated) {
        p.xp += SignMm(0.4 * h);
        // The circle rests on the text's foot line, and its presence is what ReadBackSign takes as
        // the rotated flag.
        const Pnt c{p.xp + SignMm(0.8 * h), p.yp + SignMm(0.8 * h)};
        signparts::Circle(true, c, SignMm(0.8 * h), 1);
        const Pnt leftmost{c.xp - SignMm(0.8 * h), c.yp};
        const double arm = SignMm(0.6 * h * std::sqrt(2.0) / 2);
        signparts::Line(true, leftmost, Pnt{leftmost.xp - arm, leftmost.yp + arm}, 1);
        signparts::Line(true, leftmost, Pnt{leftmost.xp + arm, leftmost.yp + arm}, 1);
        p.xp = c.xp + SignMm(1.2 * h);
    }
    if (!bracket.isEmpty())
        signparts::Text(true, p, QLatin1Char('(') + bracket + QLatin1Char(')'), 0);
}
