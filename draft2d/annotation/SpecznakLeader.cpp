// Leader and shelf signs: 1..18, the text-list leader 19, the multi-leader
// shelf 47 and the two-text leader of the drawing generator.
#include "draft2d/annotation/Specznak.h"
#include "draft2d/annotation/SpecznakParts.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"
#include "draft2d/model/typeStrih.h"
#include "draft2d/model/typeText.h"

#include <algorithm>
#include <cmath>


namespace {

// A tie counts as upright, and so does a shelf of zero length.
bool ShelfUpright(const Pnt &P2, const Pnt &P3)
{
    return std::fabs(P3.yp - P2.yp) >= std::fabs(P3.xp - P2.xp);
}

} // namespace

void AlignShelfEnd(const Pnt &P1, const Pnt &P2, Pnt &P3, bool Preview)
{
    // The end is projected on the axis it is farther along: from P2 (0, 0) an end at (10, 3)
    // becomes (10, 0).
    if (ShelfUpright(P2, P3))
        P3.xp = P2.xp;
    else
        P3.yp = P2.yp;
    if (Preview) {
        DrawRubberLine(P1, P2);
        DrawRubberLine(P2, P3);
    }
}

TShelfTexts PlaceShelfTexts(const Pnt &P1, const Pnt &P2, Pnt &P3, double W1, double W2)
{
    TShelfTexts r;
    const bool upright = ShelfUpright(P2, P3);
    r.Slope = upright ? M_PI / 2 : 0;
    // P3 is left as it came, not even aligned; a caller that needs a straight shelf without texts
    // has to use AlignShelfEnd.
    if (W1 <= 0 && W2 <= 0)
        return r;
    r.Placed = true;
    const double h = signparts::H();
    // u runs along the shelf away from P2, and n points to the side of Text 1: above a flat shelf,
    // left of an upright one.
    const Pnt u = upright ? Pnt{0, P3.yp >= P2.yp ? 1.0 : -1.0} : Pnt{P3.xp >= P2.xp ? 1.0 : -1.0, 0};
    const Pnt n = upright ? Pnt{-1, 0} : Pnt{0, 1};
    // The narrower text is centred against the wider one. With W1 = 10 and W2 = 20 mm, d1 is 7, d2
    // is 2 and the shelf length L is 22.
    double d1 = SignMm(2), d2 = SignMm(2);
    if (W1 <= W2)
        d1 += (W2 - W1) / 2;
    else
        d2 += (W1 - W2) / 2;
    const double L = std::max(W1, W2) + SignMm(2);
    // Texts read to the right or upwards whichever way the shelf goes. On a shelf going left or
    // down the start point is thus the end far from P2, one text width further on.
    const bool back = u.xp < 0 || u.yp < 0;
    const double e1 = back ? W1 : 0, e2 = back ? W2 : 0;
    r.T1 = P2 + u * d1 + n * SignMm(2);
    r.T2 = P2 + u * d2 - n * SignMm(h + 2);
    // The leader must not run through a text: the texts move along the
    // shelf until it passes before them.
    const LIN F{P2 + u * d1, r.T1 + n * SignMm(h + 2)};
    const LIN S{P2 + u * d2, r.T2};
    const LIN leader{P1, P2};
    Pnt x;
    int nf = 0, ns = 0;
    LinLinIntersect(leader, F, nf, x);
    LinLinIntersect(leader, S, ns, x);
    const bool hitF = nf == 1 && W1 > 0, hitS = ns == 1 && W2 > 0;
    double s = 0;
    if (hitF || hitS) {
        double theta = PntAngle(P1, P2);
        if (upright)
            theta = std::fabs(M_PI / 2 - theta);
        const double sn = std::sin(theta);
        // A leader along its shelf crosses nothing that a shift could clear.
        if (std::fabs(sn) > 1e-9) {
            // The leader covers |cot(theta)| * (h + 4) mm along the shelf while it rises past the
            // text; the part already left free is taken off. At 45 degrees with h = 5 and the text
            // 2 mm from P2 this is 9 - 2, a shift of 7 mm.
            s = std::fabs(std::cos(theta) * SignMm(h + 4) / sn);
            s = std::fabs(s - PntDistance(P2, hitF ? F.pl1 : S.pl1));
        }
    }
    // Both texts take the same shift, so they stay centred on each other, and the shelf grows by
    // as much.
    r.T1 = r.T1 + u * (e1 + s);
    r.T2 = r.T2 + u * (e2 + s);
    P3 = P2 + u * (L + s);
    return r;
}

void BuildLeaderShelfSign(int Number, const Pnt &P1, const Pnt &P2, const Pnt &P3, const QString &Text1,
                          const QString &Text2, const QString &Text3, const QString &Text4, uint16_t EndP1,
                          uint16_t EndP2)
{
    const double h = signparts::H();
    const double w1 = SignTextWidth(Text1), w2 = SignTextWidth(Text2);
    double w3 = SignTextWidth(Text3);
    const double w4 = SignTextWidth(Text4);
    Pnt end = P3;
    const TShelfTexts shelf = PlaceShelfTexts(P1, P2, end, w1, w2);

    // Texts 3 and 4 along the leader belong to the numbers below 12; for the others they are
    // ignored.
    bool leaderTexts = Number < 12 && (w3 > 0 || w4 > 0);
    Pnt T3, T4;
    double alpha = 0;
    if (leaderTexts) {
        const double phi = PntAngle(P2, P1);
        if (InForbiddenZone(phi))
            leaderTexts = false;
        else {
            // The texts begin a third of the leader away from P2. When turned they read back
            // towards P2, so the start moves out by the wider text: a 60 mm leader with a 12 mm
            // text starts it 32 mm from P2 and ends it at 20.
            double d = PntDistance(P1, P2) / 3;
            double side = M_PI / 2;
            alpha = phi;
            if (phi > 2 * M_PI / 3 + 1e-12 && phi <= 3 * M_PI / 2) {
                // Turned to read from left to right.
                w3 = std::max(w3, w4);
                d += w3;
                alpha = phi + M_PI;
                // The side is swapped together with the turn, which keeps Text 3 above the leader
                // and Text 4 below it as they are read.
                side = -M_PI / 2;
            }
            const Pnt Q = signparts::Along(P2, phi, d);
            T3 = signparts::Along(Q, phi + side, SignMm(2));
            T4 = signparts::Along(Q, phi - side, SignMm(h + 2));
            while (alpha > 2 * M_PI)
                alpha -= 2 * M_PI;
        }
    }
    // The leader goes in first and the shelf second; ReadBackShelfTexts finds them by these
    // places.
    signparts::Line(true, P1, P2, 2, EndP1, EndP2);
    signparts::Line(true, P2, end, 2);
    if (shelf.Placed) {
        if (w1 > 0)
            signparts::Text(true, shelf.T1, Text1, shelf.Slope);
        if (w2 > 0)
            signparts::Text(true, shelf.T2, Text2, shelf.Slope);
    }
    if (leaderTexts) {
        // w3 may by now hold the greater of both widths, so Text3 is measured again; testing w3
        // would add an empty text when there is just a Text4.
        if (SignTextWidth(Text3) > 0)
            signparts::Text(true, T3, Text3, alpha);
        if (w4 > 0)
            signparts::Text(true, T4, Text4, alpha);
    }
}

bool ReadBackShelfTexts(const TSpecznak &Sign, QString &Text1, QString &Text2, QString &Text3, QString &Text4)
{
    Text1.clear();
    Text2.clear();
    Text3.clear();
    Text4.clear();
    const int count = Sign.Structur.Count();
    LIN leader, shelf;
    if (Sign.nomspc == 47) {
        // In sign 47 the place of the shelf is not fixed: the first line with no end mark at
        // either end is taken, and it stands for the leader too.
        int m = 0;
        while (m < count && !(signparts::IsLine(Sign, m) && Sign.Structur.Items(m)->tipns == 0 &&
                              Sign.Structur.Items(m)->tipks == 0))
            ++m;
        const LIN *l = signparts::LineOf(Sign, m);
        if (!l)
            return false;
        leader = shelf = *l;
    } else {
        const LIN *l = signparts::LineOf(Sign, 0);
        if (!l)
            return false;
        leader = *l;
        const LIN *s = signparts::LineOf(Sign, 1);
        // Without a second line the shelf shrinks to a point at the leader's end, so the tests
        // below still have something to work on.
        shelf = s ? *s : LIN{leader.pl2, leader.pl2};
    }
    const double shelfDir = PntAngle(shelf.pl1, shelf.pl2);
    const double leaderDir = PntAngle(leader.pl1, leader.pl2);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        const StrTxtNew *t = signparts::TextOf(Sign, i);
        if (!t)
            continue;
        Pnt foot;
        LinFoot(shelf, t->tp, foot);
        // This line goes from the text's start point in the direction its letters rise. If it
        // meets the shelf or leader, the text lies below that line and is Text 2 or 4; otherwise
        // it is Text 1 or 3. It is 1000 drawing units long, which limits how far below a text is
        // recognised.
        const LIN across{t->tp, signparts::Along(t->tp, t->nakstr + M_PI / 2, 1000)};
        Pnt x;
        // The shelf is tried before the leader, and the text must also stand beside it. When both
        // lines have the same direction, this is what separates the shelf texts from the leader
        // texts.
        if (PntOnLin(foot, shelf) && signparts::SameDirection(t->nakstr, shelfDir)) {
            int n = 0;
            LinLinIntersect(across, shelf, n, x);
            (n == 1 ? Text2 : Text1) = t->txt;
            found = true;
        } else if (signparts::SameDirection(t->nakstr, leaderDir)) {
            int n = 0;
            LinLinIntersect(across, leader, n, x);
            (n == 1 ? Text4 : Text3) = t->txt;
            found = true;
        }
    }
    return found;
}

bool ReadBackShelfTexts(const TSpecznak &Sign, std::array<QString, 4> &Texts)
{
    return ReadBackShelfTexts(Sign, Texts[0], Texts[1], Texts[2], Texts[3]);
}

void BuildLeaderTextList(bool Draw, const Pnt &P1, const Pnt &P2, const QStringList &Lines)
{
    signparts::Line(Draw, P1, P2, 2, 4, 0);
    double widest = -1;
    for (const QString &s : Lines)
        widest = std::max(widest, SignTextWidth(s));
    const double W = widest + SignMm(2);
    const bool right = P1.xp < P2.xp;
    // All shelves share the length of the widest text plus 2 mm. On the left side the texts start
    // at the far end E, so they are left-aligned there as well; a P2 straight above or below P1
    // counts as left.
    const double E = right ? P2.xp + W : P2.xp - W;
    const double X = right ? P2.xp + SignMm(2) : E;
    const double h = signparts::H();
    double y = P2.yp + SignMm(2);
    double lastShelf = P2.yp;
    for (const QString &s : Lines) {
        // A blank keeps an element for an empty line, so the order of text and shelf stays
        // regular. ReadBackTextList returns such a line as one space, not as an empty string.
        signparts::Text(Draw, Pnt{X, y}, s.isEmpty() ? QStringLiteral(" ") : s, 0);
        y -= SignMm(2);
        signparts::Line(Draw, Pnt{P2.xp, y}, Pnt{E, y}, 2);
        lastShelf = y;
        // Shelves follow each other at h + 6 mm: with h = 5 the first is level with P2, the next
        // text stands 9 mm lower and its shelf 11 mm lower.
        y -= SignMm(h + 4);
    }
    // The upright stroke joins the shelves and comes last, because its length is known after the
    // loop.
    signparts::Line(Draw, P2, Pnt{P2.xp, lastShelf}, 2);
}

QStringList ReadBackTextList(const TSpecznak &Sign)
{
    QStringList lines;
    // Place 0 is the leader; from there on texts are picked by kind, so the shelves between them
    // are passed over.
    for (int i = 1; i < Sign.Structur.Count(); ++i)
        if (const StrTxtNew *t = signparts::TextOf(Sign, i))
            lines << t->txt;
    return lines;
}

void BuildLeaderTwoTexts(TOblBufer &Target, int Number, int Dir, double ShelfSlope, const QString &Upper,
                         const QString &Lower, uint16_t EndA, uint16_t EndB, double &ShelfEnd, const Pnt &B,
                         const Pnt &A, double HeightFactor)
{
    TDraftState &st = DraftState();
    // The scope keeps the present result buffer and puts it back on return. It must stand before
    // AddSpecznak, which directs the output into the new sign.
    TDraftValueScope<TOblBufer *> out(st.OutBufer, st.OutBufer);
    AddSpecznak(Target, Number, A);
    const int dir = Dir < 0 ? -1 : 1;
    const bool flat = ShelfSlope == 0;
    const double h = signparts::H() * HeightFactor;
    const double wu = signparts::TextWidthAt(Upper, h), wl = signparts::TextWidthAt(Lower, h);
    const double w = std::max(wu, wl);
    Pnt up, low;
    // With a text present the incoming ShelfEnd is overwritten; with none it is used as given.
    if (w > 0) {
        ShelfEnd = (flat ? B.xp : B.yp) + SignMm(2) * dir;
        const double theta = PntAngle(B, A);
        const double shelfAngle = flat ? (dir > 0 ? 0 : M_PI) : (dir > 0 ? M_PI / 2 : 3 * M_PI / 2);
        // The result is the smaller angle between leader and shelf, so 350 degrees counts as 10.
        double between = std::fabs(signparts::Norm(theta - shelfAngle));
        if (between > M_PI)
            between = 2 * M_PI - between;
        double g = dir < 0 ? 4 : 1;
        const double sn = std::sin(theta);
        // A leader coming from below at less than 75 degrees to the shelf would cut through the
        // lower text, so the gap before the texts grows as the leader gets flatter. The sine test
        // keeps a level leader from dividing by zero.
        if (between < 75 * M_PI / 180 && A.yp < B.yp && std::fabs(sn) > 1e-9)
            g = std::fabs(std::cos(theta) * (h + 4) / sn) + 3;
        // Texts read to the right or upwards, so for a shelf going the other way the start lies a
        // further text width w away from B.
        const double along = (flat ? B.xp : B.yp) + g * dir - (dir < 0 ? w : 0);
        if (flat) {
            up = Pnt{along, B.yp + SignMm(2)};
            low = Pnt{along, B.yp - SignMm(2) - SignMm(h)};
        } else {
            up = Pnt{B.xp - SignMm(2), along};
            low = Pnt{B.xp + SignMm(2) + SignMm(h), B.yp + SignMm(2)};
        }
        ShelfEnd += (w + g) * dir;
    }
    signparts::Line(true, A, B, 2, EndA, EndB);
    signparts::Line(true, B, flat ? Pnt{ShelfEnd, B.yp} : Pnt{B.xp, ShelfEnd}, 2);
    if (wu > 0)
        signparts::Text(true, up, Upper, ShelfSlope, 1.0, h);
    if (wl > 0)
        signparts::Text(true, low, Lower, ShelfSlope, 1.0, h);
}
