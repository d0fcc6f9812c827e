// Section lines (40) and roughness signs (41..46).
#include "draft2d/annotation/Specznak.h"
#include "draft2d/annotation/SpecznakParts.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

#include <algorithm>
#include <cmath>
#include <vector>


namespace {

// Strokes carry no end marks; SignReadSection relies on this to tell them from the arrows.
void SectionStroke(bool Draw, const Pnt &A, const Pnt &B)
{
    signparts::Line(Draw, A, B, 8, 0, 0, 1.5);
}

} // namespace

// Puts the letter beside the arrow on the side where the stroke's outer end lies. It has no
// preview form, so callers with a Draw flag test it first.
void PlaceSectionLetter(const Pnt &Start, const Pnt &End, const Pnt &Outer, const QString &Letter,
                        double StrokeAngle)
{
    if (Letter.isEmpty())
        return;
    const double h = signparts::H();
    const double w = SignTextWidth(Letter);
    // Three quarters of the way from the marked end: 11.25 mm along a 15 mm arrow.
    const Pnt M = Start + (End - Start) * 0.75;
    const double f = signparts::Norm(StrokeAngle);
    Pnt at;
    // Within 0.05 radians (about 3 degrees) of level the stroke counts as horizontal. The letter
    // is centred on M in height, 1 mm to the side; on the left its width is taken off too, because
    // a text is placed by its left end.
    if (f < 0.05 || (f > 3.0916 && f < 3.1916) || f > 6.2332) {
        at.yp = M.yp - SignMm(h / 2);
        at.xp = Outer.xp > Start.xp ? M.xp + SignMm(1) : M.xp - SignMm(1) - w;
    } else if ((f > 1.5208 && f < 1.6208) || (f > 4.6624 && f < 4.7624)) {
        at.xp = M.xp - w / 2;
        at.yp = Outer.yp > Start.yp ? M.yp + SignMm(1) : M.yp - SignMm(h + 1);
    } else {
        const double a = std::fabs(std::cos(f)) * SignMm(1.3), b = std::fabs(std::sin(f)) * SignMm(1.3);
        // In the first and third quadrants a stroke rises to the right, so an outer end above
        // Start also lies to its right. In the other two, above goes with left.
        const bool oddQuadrant = (f < M_PI / 2) || (f > M_PI && f < 3 * M_PI / 2);
        if (oddQuadrant) {
            if (Outer.yp > Start.yp)
                at = Pnt{M.xp + a, M.yp + b};
            else
                at = Pnt{M.xp - a - w, M.yp - SignMm(h) - b};
        } else {
            if (Outer.yp > Start.yp)
                at = Pnt{M.xp - a - w, M.yp + a};
            else
                at = Pnt{M.xp + a, M.yp - SignMm(h) - b};
        }
    }
    signparts::Text(true, at, Letter, 0, SignSuzhenie());
}

// The arrow at the path's end must be added before the one at its start: SignReadSection takes the
// tail of the first marked line as the side point, and that point is measured against the last
// stroke.
void BuildSectionArrows(bool Draw, const LIN &LastStroke, const LIN &FirstStroke, const QString &Letter,
                        double FirstAngle, double LastAngle, const Pnt &V1, const Pnt &Vm, const Pnt &S)
{
    Pnt F;
    LinFoot(LastStroke, S, F);
    // Square to the last stroke, towards S; how far away S lies does not matter.
    const double d = PntAngle(F, S);
    const Pnt endArrow = signparts::Along(Vm, d, SignMm(15));
    signparts::Line(Draw, Vm, endArrow, 1, 1, 0);
    if (Draw)
        PlaceSectionLetter(Vm, endArrow, LastStroke.pl1, Letter, LastAngle);
    // Repeats the turn between last stroke and arrow at the first stroke, so both arrows stay on
    // one side of a bent path. With the last stroke at 0, its arrow at 90 and the first stroke at
    // 90 degrees, this arrow points to 180.
    const Pnt startArrow = signparts::Along(V1, FirstAngle + (d - LastAngle), SignMm(15));
    signparts::Line(Draw, V1, startArrow, 1, 1, 0);
    if (Draw)
        PlaceSectionLetter(V1, startArrow, FirstStroke.pl1, Letter, FirstAngle);
}

// Draws two strokes per segment, not the whole line. A blank letter leaves out the arrows as well,
// and fewer than two points draw nothing.
void BuildSectionLine(bool Draw, std::span<const Pnt> Path, const Pnt &Side, const QString &Letter)
{
    const size_t m = Path.size();
    if (m < 2)
        return;
    LIN first, last;
    for (size_t i = 0; i + 1 < m; ++i) {
        const Pnt &a = Path[i], &b = Path[i + 1];
        const double o = PntAngle(a, b);
        // Strokes begin at the vertex and run into the segment, 5 mm at a bend. At the path's two
        // ends they cover 7 mm inside and, by the shift below, 3 mm outside, 10 mm in all. A path
        // of two points has both ends in its single segment.
        LIN start{a, signparts::Along(a, o, SignMm(i == 0 ? 7 : 5))};
        LIN end{b, signparts::Along(b, o, -SignMm(i + 2 == m ? 7 : 5))};
        if (i == 0) {
            start.pl1 = signparts::Along(a, o, -SignMm(3));
            first = start;
        }
        if (i + 2 == m) {
            end.pl1 = signparts::Along(b, o, SignMm(3));
            last = end;
        }
        SectionStroke(Draw, start.pl1, start.pl2);
        SectionStroke(Draw, end.pl1, end.pl2);
    }
    if (Letter.trimmed().isEmpty())
        return;
    BuildSectionArrows(Draw, last, first, Letter, PntAngle(Path[0], Path[1]), PntAngle(Path[m - 2], Path[m - 1]),
                       Path[0], Path[m - 1], Side);
}

// The last grip is the side point and the others are the path, so three is the least that makes a
// line.
void BuildSectionLineFromGrips(bool Draw, std::span<const Pnt> Grips, const QString &Letter)
{
    if (Grips.size() < 3)
        return;
    BuildSectionLine(Draw, Grips.first(Grips.size() - 1), Grips.back(), Letter);
}

// Marks a cut by one stroke on either side of Centre, square to Angle. If HalfLength equals 20 mm
// on paper, the strokes run from 22 to 32 mm from the centre and the arrows meet them at 29 mm.
void BuildSectionMarks(TOblBufer &Target, const Pnt &Centre, const QString &Letter, double Angle, double HalfLength)
{
    TDraftState &st = DraftState();
    TDraftValueScope<TOblBufer *> out(st.OutBufer, st.OutBufer);
    const double e = Angle + M_PI / 2;
    const Pnt s1 = signparts::Along(Centre, e, HalfLength + SignMm(2));
    const Pnt o1 = signparts::Along(s1, e, SignMm(10));
    const Pnt s2 = signparts::Along(Centre, e + M_PI, HalfLength + SignMm(2));
    const Pnt o2 = signparts::Along(s2, e + M_PI, SignMm(10));
    AddSpecznak(Target, 40, signparts::Along(o2, e, SignMm(3)));
    SectionStroke(true, s1, o1);
    SectionStroke(true, s2, o2);
    // The tails point away from Angle, so the marked ends look along it. Angle e serves both
    // strokes because PlaceSectionLetter treats opposite directions alike.
    for (const auto &[outer, dir] : {std::pair{o1, e}, std::pair{o2, e + M_PI}}) {
        const Pnt a = signparts::Along(outer, dir, -SignMm(3));
        const Pnt b = signparts::Along(a, Angle + M_PI, SignMm(15));
        signparts::Line(true, a, b, 1, 1, 0);
        PlaceSectionLetter(a, b, outer, Letter, e);
    }
}

void PlaceRoughnessText(bool Draw, const QString &Text, const Pnt &At, double Slope)
{
    signparts::Text(Draw, At, Text, Slope, 1.0, -1, true);
}

// P2 just tells on which side of the surface the sign stands; its size is fixed. The two legs must
// be the first lines, short one first, for ReadBackSign.
void BuildRoughnessSign(QChar Code, bool Draw, const Pnt &P1, const QString &Text3, const QString &Text2,
                        const QString &Text1, const Pnt &P2, double SurfaceAngle)
{
    const double h = signparts::H();
    const LIN surface{P1, signparts::Along(P1, SurfaceAngle, 1)};
    Pnt F;
    LinFoot(surface, P2, F);
    // The sign's axis, square to the surface through P1.
    const double e = PntAngle(F, P2);
    const double w1 = SignTextWidth(Text1);
    const double w2 = std::max(SignTextWidth(Text2), SignTextWidth(Text3));
    const double deg = M_PI / 180;
    // The legs stand 30 degrees either side of the axis. Length 10 / 1.732 = 5.77 mm times cos 30
    // puts A 5 mm above the surface, and B is twice as high.
    const Pnt A = signparts::Along(P1, e + 30 * deg, SignMm(10 / 1.732));
    const Pnt B = signparts::Along(P1, e - 30 * deg, SignMm(20 / 1.732));
    double psi;
    Pnt t1, t2, t3;
    const double ed = signparts::Norm(e);
    // Keeps the texts readable: an axis at 90 degrees gives slope 0, and one at 270 also gives 0
    // through the other branch. The small margin keeps a rounded 180 degrees here.
    if (ed > 0 && ed <= M_PI + 1e-12) {
        psi = e - M_PI / 2;
        // Text 1 ends 4 mm past A whatever its width: at 10 mm wide it starts 6 mm before A.
        // ReadBackRoughnessTexts tests the offsets along e used in both branches, so they must
        // change together.
        t1 = signparts::Along(signparts::Along(A, e + M_PI / 2, w1 - SignMm(4)), e, SignMm(2));
        t2 = signparts::Along(signparts::Along(B, e - M_PI / 2, SignMm(1)), e, SignMm(2));
        t3 = signparts::Along(signparts::Along(B, e - M_PI / 2, SignMm(1)), e, -SignMm(h + 2));
    } else {
        psi = e + M_PI / 2;
        t1 = signparts::Along(signparts::Along(A, e - M_PI / 2, SignMm(5)), e, SignMm(h + 2));
        t2 = signparts::Along(signparts::Along(B, e - M_PI / 2, w2 + SignMm(1)), e, -SignMm(2));
        t3 = signparts::Along(signparts::Along(B, e - M_PI / 2, w2 + SignMm(1)), e, SignMm(h + 2));
    }
    psi = signparts::Norm(psi);
    signparts::Line(Draw, P1, A);
    signparts::Line(Draw, P1, B);
    // The bar comes before the shelf: the shelf, when there is one, is the
    // sign's last line, from which the read-back tells Text 2.
    if (Code == QLatin1Char('*') || Code == QLatin1Char('-'))
        signparts::Line(Draw, A, signparts::Along(A, e - M_PI / 2, SignMm(10 / 1.732)));
    if (!Text2.isEmpty() || !Text3.isEmpty())
        signparts::Line(Draw, B, signparts::Along(B, e - M_PI / 2, w2 + SignMm(1)));
    // At 4 mm along the axis the legs are 4 * sin 30 = 2 mm away, so the circle touches both.
    if (Code == QLatin1Char('+') || Code == QLatin1Char('.'))
        signparts::Circle(Draw, signparts::Along(P1, e, SignMm(4)), SignMm(2), 2);
    if (Code == QLatin1Char(',') || Code == QLatin1Char('-') || Code == QLatin1Char('.'))
        signparts::Circle(Draw, B, SignMm(2), 2);
    PlaceRoughnessText(Draw, Text1, t1, psi);
    PlaceRoughnessText(Draw, Text2, t2, psi);
    PlaceRoughnessText(Draw, Text3, t3, psi);
}

// Texts are assigned by their offset from A or from the shelf. The results are cleared first, so a
// place without a text comes back empty.
void ReadBackRoughnessTexts(const TSpecznak &Sign, const Pnt &P2, QString &Text1, QString &Text2, QString &Text3)
{
    Text1.clear();
    Text2.clear();
    Text3.clear();
    const StrTxtNew *first = nullptr;
    const LIN *lastLine = nullptr;
    for (int i = 0; i < Sign.Structur.Count(); ++i) {
        if (!first)
            first = signparts::TextOf(Sign, i);
        if (const LIN *l = signparts::LineOf(Sign, i))
            lastLine = l;
    }
    if (!first)
        return;
    // Distances are measured across the texts' direction, towards the sign's
    // axis (from the vertex Tp to P2): the side tells a text above a line
    // from one below it, which the distance alone cannot when the text
    // height makes two places meet.
    const double c = first->nakstr;
    Pnt n = signparts::Along(Pnt{}, c + M_PI / 2, 1);
    // A negative product means the texts read the other way round from the axis; n is flipped so
    // that it points from the vertex towards P2.
    const bool turned = (P2.xp - Sign.Tp.xp) * n.xp + (P2.yp - Sign.Tp.yp) * n.yp < 0;
    if (turned)
        n = n * -1.0;
    const Pnt q = lastLine ? lastLine->pl2 : P2;
    auto across = [&](const Pnt &X, const Pnt &Ref) { return (X.xp - Ref.xp) * n.xp + (X.yp - Ref.yp) * n.yp; };
    const double tol = SignMm(0.01);
    QString *places[3] = {&Text1, &Text2, &Text3};
    int lastSlot = -1;
    for (int i = 0; i < Sign.Structur.Count(); ++i) {
        const StrTxtNew *t = signparts::TextOf(Sign, i);
        if (!t)
            continue;
        // Text 1 is measured from the short leg's end, Texts 2 and 3 from the end of the last
        // line, the shelf.
        const double s1 = across(t->tp, P2), s2 = across(t->tp, q);
        const double h2 = SignMm(t->hsim + 2);
        // For a height of 5 mm the offsets are 2, 2 and -7 mm upright, and 7, -2 and 7 mm turned.
        const bool fits[3] = {std::fabs(s1 - (turned ? h2 : SignMm(2))) < tol,
                              std::fabs(s2 - (turned ? -SignMm(2) : SignMm(2))) < tol,
                              std::fabs(s2 - (turned ? h2 : -h2)) < tol};
        // Where places meet, the sign's order (Text 1, 2, 3) decides.
        int slot = -1;
        // Looks past the last place used first, then among all three. At a height of 1 mm Text 1
        // and Text 3 both lie 7 mm above the vertex, and order alone parts them. A text that fits
        // nowhere goes to Text 3.
        for (int k = lastSlot + 1; k < 3 && slot < 0; ++k)
            if (fits[k])
                slot = k;
        for (int k = 0; k < 3 && slot < 0; ++k)
            if (fits[k])
                slot = k;
        if (slot < 0)
            slot = 2;
        *places[slot] = t->txt;
        lastSlot = slot;
    }
}
