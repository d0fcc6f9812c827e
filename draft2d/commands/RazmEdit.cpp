/*
 * Computes the lines, arcs and text positions of dimensions by plane geometry on the points,
 * records and flags held in DraftState and RazmRecord. The small helpers supply unit directions,
 * feet, crossings and sheet-millimetre lengths; the builders combine them, then either draw rubber
 * or add elements to OutBufer. Calls depend on each other through the records: a builder reads the
 * segment, arc or direction that an earlier call stored, and some previews store theirs too. An
 * angular arc has to be built before PlaceAngleRazmText, which reads it from rrLine.D and replaces
 * the element at rrLine.adres.
 */
#include "draft2d/commands/RazmEdit.h"

#include "draft2d/commands/KomRazmerParam.h"
#include "draft2d/commands/RazmPlace.h"
#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// Serves both as a length in drawing units and, in RazmEdCross, as the bound on the sine between
// two unit directions.
constexpr double RazmEdEps = 1e-9;

double RazmEdLen(const Pnt &A, const Pnt &B)
{
    return std::hypot(B.xp - A.xp, B.yp - A.yp);
}

// Unit vector from A to B. Coincident points give the horizontal {1, 0} instead of a division by
// zero, so a caller that must tell this case apart has to test the length itself.
Pnt RazmEdDir(const Pnt &A, const Pnt &B)
{
    const double l = RazmEdLen(A, B);
    if (l < RazmEdEps)
        return {1, 0};
    return {(B.xp - A.xp) / l, (B.yp - A.yp) / l};
}

// Projects P on the line through A. Dir must have unit length, otherwise t is not a distance and
// the foot is misplaced.
Pnt RazmEdFoot(const Pnt &P, const Pnt &A, const Pnt &Dir)
{
    const double t = (P.xp - A.xp) * Dir.xp + (P.yp - A.yp) * Dir.yp;
    return A + Dir * t;
}

// Turns millimetres on the sheet into drawing units by dividing by the scale; a scale of zero or
// less counts as 1. With mstb 0.5, 2 mm become 4 units.
double RazmEdMm(double Mm)
{
    const double m = DraftState().mstb;
    return Mm / (m > 0 ? m : 1);
}

double RazmEdGap()
{
    return RazmEdMm(2);
}

// The crossing of the line through A along Da with the line through B along Db.
bool RazmEdCross(const Pnt &A, const Pnt &Da, const Pnt &B, const Pnt &Db, Pnt &X)
{
    // The cross product of the directions, which is the sine of their angle for unit vectors. When
    // it is nearly zero X is left untouched, so callers that ignore the result load X with a
    // fallback first.
    const double den = Da.xp * Db.yp - Da.yp * Db.xp;
    if (std::fabs(den) < RazmEdEps)
        return false;
    const double t = ((B.xp - A.xp) * Db.yp - (B.yp - A.yp) * Db.xp) / den;
    X = A + Da * t;
    return true;
}

void RazmEdAdd(const LIN &L, int Type, uint16_t EndStart = 0, uint16_t EndEnd = 0)
{
    // Without an output buffer the line is silently dropped; callers rely on this and do not test
    // for it.
    TDraftState &s = DraftState();
    if (s.OutBufer)
        AddLin(s.OutBufer, s.CurrentColor, Type, EndStart, EndEnd, -1, L);
}

double RazmEdAngle0(const Pnt &C, const Pnt &P)
{
    double a = std::atan2(P.yp - C.yp, P.xp - C.xp);
    if (a < 0)
        a += 2 * std::numbers::pi;
    // Adding a full turn to a tiny negative angle can round to exactly 2 pi; this keeps the result
    // in 0 up to but not including 2 pi.
    if (a >= 2 * std::numbers::pi)
        a -= 2 * std::numbers::pi;
    return a;
}

} // namespace

void RazmOrthoSnap(const Pnt &P, Pnt &Q)
{
    if (RazmEdLen(P, Q) < RazmEdEps)
        return;
    // Rounding comes before the strict comparisons, so the snap really ends at 14.5 degrees: 14.4
    // rounds to 14 and snaps, 14.6 rounds to 15 and does not. From P (0, 0), Q (10, 2) lies at 11
    // degrees and becomes (10, 0).
    double a = std::round(std::atan2(Q.yp - P.yp, Q.xp - P.xp) * 180 / std::numbers::pi);
    if (a < 0)
        a += 360;
    if (std::fabs(a - 90) < 15 || std::fabs(a - 270) < 15)
        Q.xp = P.xp;
    else if (std::fabs(a) < 15 || std::fabs(a - 180) < 15 || std::fabs(a - 360) < 15)
        Q.yp = P.yp;
}

bool RazmLinesCrossing(const LIN &A, const LIN &B, Pnt &V)
{
    // A segment without length has no direction; RazmEdDir would pass it off as horizontal and
    // yield a meaningless crossing.
    if (RazmEdLen(A.pl1, A.pl2) < RazmEdEps || RazmEdLen(B.pl1, B.pl2) < RazmEdEps)
        return false;
    const Pnt da = RazmEdDir(A.pl1, A.pl2), db = RazmEdDir(B.pl1, B.pl2);
    // Parallel within a micro-radian: the crossing would lie out of reach.
    if (std::fabs(da.xp * db.yp - da.yp * db.xp) < 1e-6)
        return false;
    return RazmEdCross(A.pl1, da, B.pl1, db, V);
}

void MoveLinearRazmLine(bool Final)
{
    TDraftState &s = DraftState();
    // Local copies: the snap further down changes P3 only here and leaves KomPoints as it was.
    const Pnt P1 = s.KomPoints[1], P2 = s.KomPoints[2];
    Pnt P3 = s.KomPoints[3];
    Primitiv &line = RazmRecord(rrLine);
    const bool existing = line.npr != 0;
    if (!existing) {
        BuildLinearRazmLines(Final, 4, 2, 2);
        return;
    }
    // Taken before line.L is overwritten, since the old lines supply the directions of the new
    // ones.
    const LIN oldDim = line.L, oldExt1 = RazmRecord(rrExt1).L;
    LIN ext1, ext2, dim;
    if (P2.Equals(P3)) {
        // The second origin on the dimension line: the line runs from it to
        // the first extension line.
        const Pnt d = RazmEdDir(oldDim.pl1, oldDim.pl2);
        Pnt X = P3;
        RazmEdCross(P3, d, oldExt1.pl1, RazmEdDir(oldExt1.pl1, oldExt1.pl2), X);
        dim = {P3, X};
        ext1 = {P1, X};
        ext2 = {P2, P2};
    } else {
        if (!s.RazmAligned && s.RazmOrtho)
            RazmOrthoSnap(P2, P3);
        const Pnt d = RazmEdDir(oldDim.pl1, oldDim.pl2);
        if (!s.RazmAligned) {
            // Extension lines perpendicular to the dimension line. With d (1, 0), P1 (0, 0), P2
            // (10, 5) and P3 (10, 20) the feet are (0, 20) and (10, 20).
            const Pnt f1 = RazmEdFoot(P1, P3, d), f2 = RazmEdFoot(P2, P3, d);
            ext1 = {P1, f1};
            ext2 = {P2, f2};
            dim = {f2, f1};
        } else {
            // An aligned dimension keeps the slant of its old extension lines, so the ends are
            // crossings along e, not feet. If e is parallel to the dimension line, the ends stay
            // at P1 and P2.
            const Pnt e = RazmEdDir(oldExt1.pl1, oldExt1.pl2);
            Pnt f1 = P1, f2 = P2;
            RazmEdCross(P1, e, P3, d, f1);
            RazmEdCross(P2, e, P3, d, f2);
            ext1 = {P1, f1};
            ext2 = {P2, f2};
            dim = {f2, f1};
        }
    }
    if (!Final) {
        DrawRubberLine(ext1.pl1, ext1.pl2);
        DrawRubberLine(ext2.pl1, ext2.pl2);
        DrawRubberLine(dim.pl1, dim.pl2);
        // The next call takes the dimension line's direction from this segment, after a preview as
        // well as after a final build.
        line.L = dim;
        return;
    }
    const double g = RazmEdGap();
    auto finish = [&](LIN &E, int &Type) {
        if (RazmEdLen(E.pl1, E.pl2) < RazmEdEps) {
            // No length: a stub along the dimension line.
            E.pl2 = E.pl1 + RazmEdDir(dim.pl1, dim.pl2) * g;
            Type = 10;
        } else {
            // The extension line passes the dimension line by the gap; dim itself keeps the
            // unextended ends.
            E.pl2 = E.pl2 + RazmEdDir(E.pl1, E.pl2) * g;
            Type = 2;
        }
    };
    int t1 = 2, t2 = 2;
    finish(ext1, t1);
    finish(ext2, t2);
    uint16_t e = s.ParRazmer80.strraz;
    // Arrow style 1 gives way to 2 when the line is shorter than 11 mm on the sheet: at mstb 0.5
    // the limit is 22 units, so a line of 20 units gets style 2.
    const double L = RazmEdLen(dim.pl1, dim.pl2);
    if (e == 1 && L < RazmEdMm(11))
        e = 2;
    RazmEdAdd(ext1, t1);
    RazmEdAdd(ext2, t2);
    RazmEdAdd(dim, 2, e, e);
    line.L = dim;
    line.max = L;
    line.tns = line.tks = e;
}

bool BuildFastRazmLines(bool Final, int Type1, int Type2)
{
    TDraftState &s = DraftState();
    const Pnt P1 = s.KomPoints[1], P2 = s.KomPoints[2], P3 = s.KomPoints[3];
    const double tol = s.DraftTolerance;
    // When P2 and P3 coincide within the tolerance they give no direction, and the test of P1
    // against their line is skipped.
    if (RazmEdLen(P2, P3) > tol) {
        const Pnt d = RazmEdDir(P2, P3);
        if (RazmEdLen(RazmEdFoot(P1, P2, d), P1) <= tol)
            return false;
    }
    Primitiv &line = RazmRecord(rrLine);
    Primitiv &common = RazmRecord(rrText3);
    Primitiv &run = RazmRecord(rrExt1);
    Primitiv &lastExt = RazmRecord(rrExt2);
    const double g = RazmEdGap();
    const bool first = line.npr == 0;
    LIN ext1, ext2, dim, newCommon;
    if (!first) {
        const LIN cl = common.L;
        const Pnt cd = RazmEdDir(cl.pl1, cl.pl2);
        // The foot is the end for a perpendicular dimension and the fallback for an aligned one
        // whose last extension line is parallel to the common line.
        Pnt end = RazmEdFoot(P3, cl.pl1, cd);
        if (s.RazmAligned)
            RazmEdCross(P3, RazmEdDir(lastExt.L.pl1, lastExt.L.pl2), cl.pl1, cd, end);
        // Sub-kind 2 continues from the end of the stored common segment; otherwise each dimension
        // starts again at its first point.
        const Pnt from = s.RazmSubKind == 2 ? cl.pl2 : cl.pl1;
        const Pnt sign = run.pl;
        // sign holds only -1, 0 or 1 per axis, so this measures progress along the run, not an
        // exact length. With run (1, 0), from (30, 0) and end (25, 0) it is -5 and the dimension
        // is refused.
        const double along = (end.xp - from.xp) * sign.xp + (end.yp - from.yp) * sign.yp;
        if (along <= tol)
            return false;
        ext2 = {P2, end};
        dim = {from, end};
        newCommon = s.RazmSubKind == 2 ? LIN{cl.pl2, end} : LIN{cl.pl1, end};
    } else {
        if (!s.RazmAligned) {
            // The extension lines follow P2 to P3 and the dimension line is square to them: P1 (0,
            // 0), P2 (10, 5), P3 (10, 20) give a dimension line from (0, 20) to (10, 20).
            const Pnt e = RazmEdDir(P2, P3);
            ext2 = {P2, P3};
            ext1 = {P1, RazmEdFoot(P3, P1, e)};
        } else {
            // The dimension line passes through P3 parallel to P1P2 and the first extension line
            // runs parallel to P2P3, so the four points form a parallelogram.
            const Pnt a = RazmEdDir(P1, P2), b = RazmEdDir(P2, P3);
            Pnt D = P1;
            RazmEdCross(P3, a, P1, b, D);
            ext2 = {P2, P3};
            ext1 = {P1, D};
        }
        dim = {ext1.pl2, ext2.pl2};
        newCommon = dim;
    }
    // No record has been changed up to here, so previews can be repeated without advancing the
    // chain.
    if (!Final) {
        DrawRubberLine(newCommon.pl1, newCommon.pl2);
        DrawRubberLine(ext2.pl1, ext2.pl2);
        if (first && !s.DrawOff)
            DrawRubberLine(ext1.pl1, ext1.pl2);
        return true;
    }
    if (first) {
        Pnt d = RazmEdDir(dim.pl1, dim.pl2);
        // Components within the tolerance count as zero, so a nearly horizontal run has no
        // vertical sign; a direction of (0.8, -0.6) is stored as (1, -1).
        auto sgn = [tol](double v) { return std::fabs(v) <= tol ? 0.0 : v > 0 ? 1.0 : -1.0; };
        run.pl = {sgn(d.xp), sgn(d.yp)};
        ext1.pl2 = ext1.pl2 + RazmEdDir(ext1.pl1, ext1.pl2) * g;
        RazmEdAdd(ext1, 2);
    }
    // Stored without the gap; only the copy that goes to the buffer is lengthened.
    lastExt.L = ext2;
    LIN e2 = ext2;
    e2.pl2 = e2.pl2 + RazmEdDir(e2.pl1, e2.pl2) * g;
    RazmEdAdd(e2, 2);
    RazmEdAdd(dim, 2, uint16_t(Type1), uint16_t(Type2));
    // The dimension line must be the last element added before this, because its index is taken
    // from the count.
    if (s.OutBufer)
        line.adres = s.OutBufer->Count() - 1;
    // A nonzero npr marks the chain as started: the next call takes the branch that continues the
    // common line.
    line.npr = ekLin;
    line.max = RazmEdLen(dim.pl1, dim.pl2);
    common.L = newCommon;
    line.L = dim;
    line.pl = dim.pl2;
    return true;
}

void DrawRubberDuga(const DUGA &D)
{
    const double r = RazmEdLen(D.pl3, D.pl1);
    const double sweep = DugaAngle(D);
    const double a0 = std::atan2(D.pl1.yp - D.pl3.yp, D.pl1.xp - D.pl3.xp);
    // One chord for about every 5 degrees, kept between 2 and 72: a sweep of 92 degrees gives 19
    // chords.
    const int n = std::clamp(int(sweep / (std::numbers::pi / 36)) + 1, 2, 72);
    const double s = D.ORN ? 1 : -1;
    Pnt prev = D.pl1;
    for (int i = 1; i <= n; ++i) {
        const double a = a0 + s * sweep * i / n;
        // The last chord ends on the stored end point itself, so rounding leaves no gap there.
        const Pnt p = i == n ? D.pl2 : Pnt{D.pl3.xp + r * std::cos(a), D.pl3.yp + r * std::sin(a)};
        DrawRubberLine(prev, p);
        prev = p;
    }
}

void BuildAngleRazmArc(bool Final, bool SmallArc)
{
    TDraftState &s = DraftState();
    const Pnt V = s.KomPoints[4], C = s.KomPoints[3];
    Primitiv &x1 = RazmRecord(rrExt1), &x2 = RazmRecord(rrExt2), &line = RazmRecord(rrLine);
    const double R = RazmEdLen(V, C);
    if (R < RazmEdEps)
        return;
    struct TCut
    {
        double A;
        Pnt P;
    };
    std::array<TCut, 4> cuts;
    const Pnt u1 = RazmEdDir(x1.L.pl1, x1.L.pl2), u2 = RazmEdDir(x2.L.pl1, x2.L.pl2);
    // The points where both lines, extended to either side of V, meet the circle; they bound the
    // four sectors the cursor can be in.
    const Pnt pts[4] = {V + u1 * R, V - u1 * R, V + u2 * R, V - u2 * R};
    for (size_t i = 0; i < 4; ++i)
        cuts[i] = {RazmEdAngle0(V, pts[i]), pts[i]};
    std::stable_sort(cuts.begin(), cuts.end(), [](const TCut &a, const TCut &b) { return a.A < b.A; });
    const double c = RazmEdAngle0(V, C);
    // The default is the sector that runs through angle zero, which the loop cannot find. With
    // cuts at 0, 60, 180 and 240 degrees, a cursor at 300 gets 240 to 0, and one at 100 gets 60 to
    // 180.
    Pnt from = cuts[3].P, to = cuts[0].P;
    if (c > cuts[0].A && c < cuts[3].A)
        for (size_t i = 0; i + 1 < 4; ++i)
            if (cuts[i].A <= c && c <= cuts[i + 1].A) {
                from = cuts[i].P;
                to = cuts[i + 1].P;
                break;
            }
    // The cuts are in rising angle, so the counterclockwise arc (ORN true) covers the cursor's
    // sector and the clockwise one the rest of the circle.
    DUGA arc{SmallArc, from, to, V};
    // The arc starts on the first extension line.
    const Pnt f2 = RazmEdFoot(arc.pl1, x2.L.pl1, u2);
    // Whole records are exchanged, line types included, so that rrExt1 belongs to the arc's start
    // and rrExt2 to its end; this happens in preview too.
    if (RazmEdLen(f2, arc.pl1) < 0.001)
        std::swap(x1, x2);
    const double g = RazmEdGap();
    auto ext = [&](const Primitiv &X, const Pnt &End) {
        const Pnt d = RazmEdDir(V, End);
        // With line type 0 only a short tick is made, one gap to each side of the arc's end.
        if (X.tl == 0)
            return LIN{End - d * g, End + d * g};
        const Pnt e = RazmEdLen(X.L.pl1, End) < RazmEdEps ? d : RazmEdDir(X.L.pl1, End);
        return LIN{X.L.pl1, End + e * g};
    };
    const LIN e1 = ext(x1, arc.pl1), e2 = ext(x2, arc.pl2);
    uint16_t arrow = s.ParRazmer80.strraz;
    // The chord stands in for the room between the arrows. It is trusted only below half a turn,
    // since a nearly full circle also has a short chord.
    if (arrow == 1 && DugaAngle(arc) < std::numbers::pi && RazmEdLen(arc.pl1, arc.pl2) < RazmEdMm(14))
        arrow = 2;
    line.D = arc;
    line.tns = line.tks = arrow;
    if (!Final) {
        DrawRubberLine(e1.pl1, e1.pl2);
        DrawRubberLine(e2.pl1, e2.pl2);
        DrawRubberDuga(arc);
        return;
    }
    RazmEdAdd(e1, 2);
    RazmEdAdd(e2, 2);
    x1.L = e1;
    x2.L = e2;
    if (s.OutBufer) {
        AddDug(s.OutBufer, s.CurrentColor, 2, arrow, arrow, -1, arc);
        line.adres = s.OutBufer->Count() - 1;
    }
    CalcArcRazmAngle(arc);
    RazmRecord(rrLine).D = arc;
}

void BuildArcRazmLines(bool Final)
{
    TDraftState &s = DraftState();
    Primitiv &x1 = RazmRecord(rrExt1), &line = RazmRecord(rrLine);
    const Pnt O = line.O.pl1, C = s.KomPoints[3];
    const double r = RazmEdLen(O, C);
    if (r < RazmEdEps)
        return;
    Pnt end = O + RazmEdDir(O, C) * r;
    const bool withExt = x1.npr != 0;
    if (withExt) {
        const Pnt u = RazmEdDir(x1.L.pl1, x1.L.pl2);
        const Pnt f = RazmEdFoot(O, x1.L.pl1, u);
        const double h = RazmEdLen(O, f);
        if (h < r) {
            // Half the chord that the extension line cuts from the circle: r 5 and h 3 give k 4,
            // one crossing on each side of the foot. The one nearer to the cursor becomes the
            // arc's end.
            const double k = std::sqrt(r * r - h * h);
            const Pnt a = f + u * k, b = f - u * k;
            end = RazmEdLen(a, C) <= RazmEdLen(b, C) ? a : b;
        }
    } else {
        end = line.D.pl2;
        // Without an extension line the end keeps the direction of the stored arc and only moves
        // to the new radius, so repeated previews do not turn it.
        end = O + RazmEdDir(O, end) * r;
    }
    DUGA arc{true, C, end, O};
    // The counterclockwise arc stays only up to a quarter turn. From a cursor at 30 degrees to an
    // end at 0 it would sweep 330, so the clockwise 30 is used.
    if (DugaAngle(arc) > std::numbers::pi / 2)
        arc.ORN = false;
    LIN e;
    if (withExt) {
        const Pnt n1 = x1.L.pl1, n2 = x1.L.pl2;
        const Pnt near = RazmEdLen(n1, end) <= RazmEdLen(n2, end) ? n1 : n2;
        const Pnt d = RazmEdDir(near, end);
        e = x1.tl == 0 ? LIN{end - d * (2 * RazmEdGap()), end + d * RazmEdGap()} : LIN{near, end + d * RazmEdGap()};
    }
    if (!Final) {
        if (withExt)
            DrawRubberLine(e.pl1, e.pl2);
        DrawRubberDuga(arc);
        line.D = arc;
        return;
    }
    const uint16_t arrow = s.ParRazmer80.strraz;
    if (withExt) {
        RazmEdAdd(e, 2);
        x1.L = e;
    }
    if (s.OutBufer) {
        AddDug(s.OutBufer, s.CurrentColor, 2, arrow, 0, -1, arc);
        line.adres = s.OutBufer->Count() - 1;
    }
    CalcArcRazmAngle(arc);
    line.D = arc;
}

void PlaceRadiusRazmStep(int Step)
{
    if (Step != 3)
        return;
    TDraftState &s = DraftState();
    Primitiv &line = RazmRecord(rrLine);
    const Pnt start = line.pl;
    // The ends of the segment may come in either order; the leader runs to the one farther from
    // the circle point.
    const Pnt far = RazmEdLen(start, line.L.pl1) >= RazmEdLen(start, line.L.pl2) ? line.L.pl1 : line.L.pl2;
    const double len = RazmEdLen(start, far);
    const uint16_t arrow = s.ParRazmer80.strraz;
    TOblBufer *out = s.OutBufer;
    const int index = line.adres;
    auto setFirst = [&](const LIN &L) {
        // Changing the element in place keeps its index valid; a new line is added only when the
        // index does not point into the buffer.
        if (out && index >= 0 && index < out->Count())
            ChangeLin(out, index, 2, arrow, 0, -1, L);
        else
            RazmEdAdd(L, 2, arrow, 0);
    };
    Pnt leaderEnd = far;
    // The break needs room for the text after the first third: a leader of 60 with a text of 30
    // needs 50 and is broken, with a text of 45 it needs 65 and stays straight.
    if (s.RazmKind != 4 || len / 3 + s.RazmTextLen > len) {
        setFirst({start, far});
        // The text stands at the leader's far end.
        const Pnt d = RazmEdDir(start, far);
        // The text segment is cut to the text length, or is the whole leader when that is shorter.
        LIN seg = RazmEdLen(far, start) > s.RazmTextLen ? LIN{far - d * s.RazmTextLen, far} : LIN{start, far};
        OrientRazmLine(seg);
        CalcRazmTextPos(seg);
    } else {
        const double t = len / 3;
        const Pnt d = RazmEdDir(start, far);
        const Pnt n{-d.yp, d.xp};
        const Pnt a = start + d * t;
        const Pnt b = a + n * RazmEdMm(5);
        const Pnt c = b + d * (2 * t);
        setFirst({start, a});
        RazmEdAdd({a, b}, 2);
        RazmEdAdd({b, c}, 2);
        LIN text{c, c - d * s.RazmTextLen};
        OrientRazmLine(text);
        CalcRazmTextPos(text);
        leaderEnd = c;
    }
    const OKR &circle = line.O;
    // Drawn only when the leader ends outside the circle, farther from the centre than the radius.
    if (s.RazmToCentre && RazmEdLen(leaderEnd, circle.pl1) > circle.RO)
        RazmEdAdd({start, start + RazmEdDir(start, circle.pl1) * circle.RO}, 2);
    AddRazmText(s.RazmTextAngle);
}

int AngleRazmTextDirection(double A, bool &Forbidden)
{
    // The text runs along the tangent, a quarter turn from the radius at A.
    int v = int(std::lround(A * 180 / std::numbers::pi + 90));
    v = ((v % 360) + 360) % 360;
    // Directions that would read backwards are turned by half a turn, leaving 0 to 90 or 271 to
    // 359. A radius at 20 degrees gives 110, then 290, which is forbidden; one at 45 gives 135,
    // then 315, which is allowed.
    if (v > 90 && v < 180)
        v += 180;
    if (v > 179 && v <= 270)
        v -= 180;
    v = ((v % 360) + 360) % 360;
    Forbidden = (v > 90 && v < 120) || (v > 270 && v < 300);
    return v;
}

bool PlaceAngleRazmText(bool Final)
{
    TDraftState &s = DraftState();
    Primitiv &line = RazmRecord(rrLine);
    DUGA arc = line.D;
    const Pnt O = arc.pl3, T = s.KomPoints[5];
    const double R = RazmEdLen(O, arc.pl1);
    const double a = std::atan2(T.yp - O.yp, T.xp - O.xp);
    bool forbidden = false;
    const int v = AngleRazmTextDirection(a, forbidden);
    const Pnt P = O + RazmEdDir(O, T) * R;
    if (forbidden) {
        // Set in preview as well, so the flag already tells the caller about the shelf before the
        // final call.
        s.RazmOnShelf = true;
        if (!Final)
            return false;
        if (s.OutBufer && line.adres >= 0 && line.adres < s.OutBufer->Count())
            ChangeDug(s.OutBufer, line.adres, 2, line.tns, line.tks, -1, arc);
        s.KomPoints[5] = DugaMiddle(arc);
        s.KomPoints[6] = s.KomPoints[5];
        return false;
    }
    const double ang = v * std::numbers::pi / 180;
    s.RazmTextAngle = ang;
    const Pnt d{std::cos(ang), std::sin(ang)};
    const LIN textLine{P - d * (s.RazmTextLen / 2), P + d * (s.RazmTextLen / 2)};
    // A text beyond the arc's ends: the arc reaches the text's far end.
    if (!PntOnDuga(P, arc)) {
        const Pnt q1 = O + RazmEdDir(O, textLine.pl1) * R, q2 = O + RazmEdDir(O, textLine.pl2) * R;
        // Of the two text ends projected on the circle, the one with the larger summed distance to
        // the arc's ends lies farther out; the arc end nearer to the text is moved there.
        const Pnt far = RazmEdLen(q1, arc.pl1) + RazmEdLen(q1, arc.pl2) > RazmEdLen(q2, arc.pl1) + RazmEdLen(q2, arc.pl2)
                            ? q1
                            : q2;
        if (RazmEdLen(P, arc.pl1) < RazmEdLen(P, arc.pl2))
            arc.pl1 = far;
        else
            arc.pl2 = far;
    }
    line.L = textLine;
    CalcRazmTextPos(textLine);
    if (!Final) {
        DrawCrossMark(P);
        DrawRazmTextFrame(RazmRecord(rrText1).tt);
        if (!RazmRecord(rrText2).tt.txt.isEmpty())
            DrawRazmTextFrame(RazmRecord(rrText2).tt);
        DrawRubberDuga(arc);
        return true;
    }
    // The lengthened arc reaches the element and rrLine.D only here. Previews lengthen a local
    // copy, so moving the text about does not make the arc grow step by step.
    if (s.OutBufer && line.adres >= 0 && line.adres < s.OutBufer->Count())
        ChangeDug(s.OutBufer, line.adres, 2, line.tns, line.tks, -1, arc);
    line.D = arc;
    AddRazmText(ang);
    return true;
}
