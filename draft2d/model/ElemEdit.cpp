/*
 * Computes how lines, circles and arcs change when the part of a sheet inside an edit window is
 * shifted, turned or pushed away from a centre. EditWindow takes the window from the thread's
 * command points, and the edits themselves receive its corners as arguments, which must already be
 * ordered. The cut routines split an element where it meets the window's edges, pass the inside
 * pieces through TEditMove::Apply and add connectors to what stays. The point moves and radial
 * moves change only defining points, then refit an arc's centre where its ends no longer match the
 * old one.
 */
#include "draft2d/model/ElemEdit.h"

#include "draft2d/model/geom.h"
#include "draft2d/model/typeEl.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <array>
#include <cmath>

void EditWindow(Pnt &LL, Pnt &UR)
{
    const auto &k = DraftState().KomPoints;
    LL = k[1];
    UR = k[2];
    OrderBoxCorners(LL, UR);
}

// The corners must be ordered as EditWindow leaves them: with LL and UR swapped, no point of a
// window with any area counts as inside.
bool InBox(const Pnt &P, const Pnt &LL, const Pnt &UR)
{
    return LL.xp <= P.xp && P.xp <= UR.xp && LL.yp <= P.yp && P.yp <= UR.yp;
}

bool InWindow(double X, double Y)
{
    Pnt ll, ur;
    EditWindow(ll, ur);
    return InBox(Pnt{X, Y}, ll, ur);
}

bool InWindow(const Pnt &P)
{
    return InWindow(P.xp, P.yp);
}

// P and Q may be the same object, as in the PntMove functions, because the sum is formed before Q
// is written.
void OffsetPnt(const Pnt &P, Pnt &Q, double DX, double DY)
{
    Q = Pnt{P.xp + DX, P.yp + DY};
}

void RotatePnt(const Pnt &P, const Pnt &C, Pnt &Q, double Angle)
{
    const double r = std::hypot(P.xp - C.xp, P.yp - C.yp);
    const double a = PntAngle(C, P) + Angle;
    Q = Pnt{C.xp + r * std::cos(a), C.yp + r * std::sin(a)};
}

// The distance may turn negative: P at 3 from C with D = -5 gives r = -2, which puts P 2 beyond C
// on the opposite side.
void RadialPnt(const Pnt &C, Pnt &P, double D)
{
    const double r = std::hypot(P.xp - C.xp, P.yp - C.yp) + D;
    const double a = PntAngle(C, P);
    P = Pnt{C.xp + r * std::cos(a), C.yp + r * std::sin(a)};
}

void SortOnDuga(const DUGA &Duga, std::span<Pnt> Pts)
{
    if (Pts.size() > 9)
        RaiseRangeError();
    // The sweep of a point is the angle of the same arc ended at that point, so the order follows
    // the arc's own direction whichever way it runs.
    auto sweep = [&](const Pnt &P) {
        DUGA d = Duga;
        d.pl2 = P;
        return DugaAngle(d);
    };
    // The inner loop starts at 1, which keeps the arc's start out of the exchange. With at most 8
    // keys the repeated passes cost little.
    for (size_t pass = 1; pass < Pts.size(); ++pass)
        for (size_t i = 1; i + pass < Pts.size(); ++i)
            if (sweep(Pts[i]) > sweep(Pts[i + 1]))
                std::swap(Pts[i], Pts[i + 1]);
}

// Half the chord and the centre's height above it scale together. Radius 5 on a chord of 8 has
// height 3; on a new chord of 16 the height becomes 6 and the radius 10, so the sweep is
// unchanged.
void SimilarArcCentre(const DUGA &Duga, const Pnt &NewStart, const Pnt &NewEnd, Pnt &Centre)
{
    const double c0 = std::hypot(Duga.XD2() - Duga.XD1(), Duga.YD2() - Duga.YD1()) / 2;
    if (c0 < 1e-12) {
        // A closed arc has no chord to scale: it moves with its start.
        Centre = Duga.pl3 + (NewStart - Duga.pl1);
        return;
    }
    const double r = std::hypot(Duga.XD1() - Duga.XDC(), Duga.YD1() - Duga.YDC());
    // The absolute value keeps the root real for a half circle, where rounding can make r * r
    // slightly less than c0 * c0.
    const double h0 = std::sqrt(std::fabs(r * r - c0 * c0));
    const LIN chord{NewStart, NewEnd};
    const double c1 = std::hypot(NewEnd.xp - NewStart.xp, NewEnd.yp - NewStart.yp) / 2;
    const double h1 = h0 * c1 / c0;
    const Pnt mid = MidPnt(NewStart, NewEnd);
    Pnt first, second;
    PntOffsetFromLin(chord, mid, first, h1);
    PntOffsetFromLin(chord, mid, second, -h1);
    // Both sides of the chord give a centre with the right radius. The sweep tells them apart:
    // with the direction kept, one side gives the old angle and the other its complement to a full
    // turn.
    const DUGA probe{Duga.ORN, NewStart, NewEnd, first};
    Centre = std::fabs(DugaAngle(probe) - DugaAngle(Duga)) <= DraftState().DraftTolerance ? first : second;
}

void ExtendDimLines(LIN &Ext1, LIN &Ext2, LIN &DimLine)
{
    // Both feet are dropped on the line as it was. DimLine's ends are overwritten inside the loop,
    // so the second foot would otherwise be taken on a half-moved line.
    const LIN oldDim = DimLine;
    // The dimension line's end nearer the first extension line's old end is
    // its end on that line; the other belongs to the second.
    const bool firstAtStart = PntDistance(Ext1.pl2, oldDim.pl1) <= PntDistance(Ext1.pl2, oldDim.pl2);
    Pnt *ends[2] = {firstAtStart ? &DimLine.pl1 : &DimLine.pl2, firstAtStart ? &DimLine.pl2 : &DimLine.pl1};
    LIN *exts[2] = {&Ext1, &Ext2};
    for (int i = 0; i < 2; ++i) {
        LIN &ext = *exts[i];
        // The part beyond the dimension line keeps its length.
        const double over = PntDistance(ext.pl2, *ends[i]);
        Pnt foot;
        LinFoot(oldDim, ext.pl1, foot);
        *ends[i] = foot;
        // The foot goes in first to give the extension line its direction. For a start at (3, 4),
        // a dimension line at y = 10 and an overhang of 2, the foot is (3, 10) and the length 6 +
        // 2 = 8, ending at (3, 12). A start lying on the dimension line leaves no direction, so
        // the extension line shrinks to that point.
        ext.pl2 = foot;
        if (!PntEqual(foot, ext.pl1))
            PntAtDistance(ext.pl1, ext.pl2, PntDistance(ext.pl1, foot) + over);
    }
}

// ---------------------------------------------------------------------------
// Moves

TEditPiece TEditPiece::Line(const LIN &L, uint16_t tns, uint16_t tks)
{
    TEditPiece p;
    p.Kind = ekLin;
    p.L = L;
    p.tns = tns;
    p.tks = tks;
    return p;
}

TEditPiece TEditPiece::Circle(const OKR &O)
{
    TEditPiece p;
    p.Kind = ekOkr;
    p.O = O;
    return p;
}

TEditPiece TEditPiece::Arc(const DUGA &D, uint16_t tns, uint16_t tks)
{
    TEditPiece p;
    p.Kind = ekDug;
    p.D = D;
    p.tns = tns;
    p.tks = tks;
    return p;
}

std::array<LIN, 4> WindowEdges(const Pnt &LL, const Pnt &UR)
{
    const Pnt p3{UR.xp, LL.yp};
    const Pnt p4{LL.xp, UR.yp};
    return {LIN{LL, p3}, LIN{p3, UR}, LIN{UR, p4}, LIN{p4, LL}};
}

TEditMove TEditMove::Shift(double dx, double dy)
{
    TEditMove m;
    m.D = Pnt{dx, dy};
    return m;
}

TEditMove TEditMove::Rotation(const Pnt &pc, double fi, bool vs_lin)
{
    TEditMove m;
    m.Turn = true;
    m.Pc = pc;
    m.Fi = fi;
    m.VsLin = vs_lin;
    return m;
}

Pnt TEditMove::Apply(const Pnt &P) const
{
    if (!Turn)
        return P + D;
    Pnt q;
    RotatePnt(P, Pc, q, Fi);
    return q;
}

namespace {

TEditPiece Seg(const Pnt &A, const Pnt &B, uint16_t tns = 0, uint16_t tks = 0)
{
    return TEditPiece::Line(LIN{A, B}, tns, tks);
}

// The direction flag stays as it is, since neither a shift nor a turn mirrors the arc.
DUGA MovedDuga(const DUGA &D, const TEditMove &M)
{
    return DUGA{D.ORN, M.Apply(D.pl1), M.Apply(D.pl2), M.Apply(D.pl3)};
}

// The join between a point that stays and its moved image: a line, or for a
// turn without straight connectors an arc about the centre. ImageFirst runs
// it from the image to the point.
TEditPiece Connector(const Pnt &P, const TEditMove &M, bool ImageFirst)
{
    const Pnt q = M.Apply(P);
    if (!M.Turn || M.VsLin)
        return ImageFirst ? Seg(q, P) : Seg(P, q);
    // A positive angle sweeps counterclockwise from P to its image. Run from the image back to P,
    // the same arc needs the opposite direction flag.
    const bool ccw = M.Fi > 0;
    return ImageFirst ? TEditPiece::Arc(DUGA{!ccw, q, P, M.Pc}) : TEditPiece::Arc(DUGA{ccw, P, q, M.Pc});
}

// Adds P unless an equal point is there already; more than Limit points is
// a range error.
void AddCutPoint(std::vector<Pnt> &Pts, const Pnt &P, size_t Limit)
{
    for (const Pnt &q : Pts)
        if (PntEqual(q, P))
            return;
    if (Pts.size() >= Limit)
        RaiseRangeError();
    Pts.push_back(P);
}

} // namespace

// Clipping finds the part inside, and an end that clipping left in place counts as inside. A line
// wholly inside or wholly outside keeps its end types, for a turn too.
TEditPieces CutLin(const LIN &L, uint16_t tns, uint16_t tks, const TEditMove &M, const Pnt &LL, const Pnt &UR)
{
    Pnt c1 = L.pl1, c2 = L.pl2;
    if (!ClipToWindow(LL, UR, c1, c2))
        return {Seg(L.pl1, L.pl2, tns, tks)};
    const bool aIn = PntEqual(c1, L.pl1);
    const bool bIn = PntEqual(c2, L.pl2);
    const Pnt m1 = M.Apply(c1);
    const Pnt m2 = M.Apply(c2);
    if (aIn && bIn)
        return {Seg(m1, m2, tns, tks)};
    // No connectors are needed here, as they would lie on the line itself. A line from x = 0 to 10
    // with its end in the window, shifted by 3, becomes 0 to 13; with both ends outside it stays
    // as it was.
    if (!M.Turn && PntOnLine(m1, L.pl1, L.pl2)) {
        // A shift along the line stretches or shortens it.
        if (bIn)
            return {Seg(L.pl1, m2, tns, tks)};
        if (aIn)
            return {Seg(m1, L.pl2, tns, tks)};
        return {Seg(L.pl1, L.pl2, tns, tks)};
    }
    // The pieces run head to tail from the old start to the old end, up to five of them: outer
    // part, connector, moved part, connector, outer part.
    TEditPieces r;
    if (!aIn) {
        r.push_back(Seg(L.pl1, c1));
        r.push_back(Connector(c1, M, false));
    }
    r.push_back(Seg(m1, m2));
    if (!bIn) {
        r.push_back(Connector(c2, M, true));
        r.push_back(Seg(c2, L.pl2));
    }
    return r;
}

TEditPieces CutOkr(const OKR &O, const TEditMove &M, const Pnt &LL, const Pnt &UR)
{
    const Pnt c = O.pl1;
    const double r = O.RO;
    // The window is parallel to the axes, so the circle's four extreme points decide whether all
    // of it lies inside.
    const bool whole = InBox({c.xp - r, c.yp}, LL, UR) && InBox({c.xp + r, c.yp}, LL, UR) &&
                       InBox({c.xp, c.yp - r}, LL, UR) && InBox({c.xp, c.yp + r}, LL, UR);
    if (whole)
        return {TEditPiece::Circle(OKR{M.Apply(c), r})};
    std::vector<Pnt> pts;
    for (const LIN &edge : WindowEdges(LL, UR)) {
        // n goes in as the kind of intersection wanted and comes back as the outcome. Four edges
        // with two points each give at most 8 cuts, below the limit of 10.
        int n = IntersectSegments;
        Pnt p1, p2;
        LinOkrIntersect(O, edge, n, p1, p2);
        if (n == IntersectOne || n == IntersectTwo)
            AddCutPoint(pts, p1, 10);
        if (n == IntersectTwo)
            AddCutPoint(pts, p2, 10);
    }
    // A circle that misses the window or only touches it at one point has nothing to move.
    if (pts.size() < 2)
        return {TEditPiece::Circle(O)};
    // Counterclockwise round the centre, so that consecutive points bound
    // one arc whatever edge found them.
    std::sort(pts.begin(), pts.end(),
              [&](const Pnt &a, const Pnt &b) { return PntAngle(c, a) < PntAngle(c, b); });
    const size_t n = pts.size();
    // No edge is crossed between neighbouring cuts, so the middle of an arc speaks for the whole
    // of it.
    std::vector<bool> inside(n);
    for (size_t i = 0; i < n; ++i)
        inside[i] = InBox(DugaMiddle(DUGA{true, pts[i], pts[(i + 1) % n], c}), LL, UR);
    TEditPieces res;
    for (size_t i = 0; i < n; ++i) {
        const size_t j = (i + 1) % n;
        const DUGA arc{true, pts[i], pts[j], c};
        res.push_back(TEditPiece::Arc(inside[i] ? MovedDuga(arc, M) : arc));
        // The join is made only where an inside arc meets an outside one; the index wraps, so the
        // last arc is checked against the first.
        if (inside[i] != inside[j])
            res.push_back(Connector(pts[j], M, true));
    }
    return res;
}

TEditPieces CutDuga(const DUGA &D, uint16_t tns, uint16_t tks, const TEditMove &M, const Pnt &LL, const Pnt &UR)
{
    // The start first, then the cuts (at most 8), the end last.
    std::vector<Pnt> pts{D.pl1};
    bool crossed = false;
    for (const LIN &edge : WindowEdges(LL, UR)) {
        int n = IntersectSegments;
        Pnt p1, p2;
        LinDugaIntersect(D, edge, n, p1, p2);
        if (n == IntersectOne || n == IntersectTwo) {
            crossed = true;
            AddCutPoint(pts, p1, 9);
        }
        if (n == IntersectTwo)
            AddCutPoint(pts, p2, 9);
    }
    // An arc that meets no edge lies on one side, so its start decides for all of it.
    if (!crossed) {
        if (InBox(D.pl1, LL, UR))
            return {TEditPiece::Arc(MovedDuga(D, M), tns, tks)};
        return {TEditPiece::Arc(D, tns, tks)};
    }
    SortOnDuga(D, pts);
    // A cut at the arc's end gives way to the end point itself, which would otherwise add a last
    // arc of no length.
    if (PntEqual(pts.back(), D.pl2))
        pts.pop_back();
    pts.push_back(D.pl2);
    const size_t n = pts.size() - 1;
    std::vector<bool> inside(n);
    for (size_t i = 0; i < n; ++i)
        inside[i] = InBox(DugaMiddle(DUGA{D.ORN, pts[i], pts[i + 1], D.pl3}), LL, UR);
    // The window was touched but the arc not divided, so it keeps its end types even for a turn.
    if (n == 1)
        return {TEditPiece::Arc(inside[0] ? MovedDuga(D, M) : D, tns, tks)};
    TEditPieces res;
    for (size_t i = 0; i < n; ++i) {
        const DUGA arc{D.ORN, pts[i], pts[i + 1], D.pl3};
        // Unlike a cut line, a shifted arc keeps its start type on the first piece and its end
        // type on the last.
        const uint16_t s = (!M.Turn && i == 0) ? tns : 0;
        const uint16_t e = (!M.Turn && i + 1 == n) ? tks : 0;
        res.push_back(TEditPiece::Arc(inside[i] ? MovedDuga(arc, M) : arc, s, e));
        // Leaving the window the join runs from the image to the staying point, entering it the
        // other way, so the pieces follow the arc's course.
        if (i + 1 < n && inside[i] != inside[i + 1])
            res.push_back(Connector(pts[i + 1], M, inside[i]));
    }
    return res;
}

LIN PntMoveLin(const LIN &L, double dx, double dy, const Pnt &LL, const Pnt &UR)
{
    LIN r = L;
    for (Pnt *p : {&r.pl1, &r.pl2})
        if (InBox(*p, LL, UR))
            OffsetPnt(*p, *p, dx, dy);
    return r;
}

OKR PntMoveOkr(const OKR &O, double dx, double dy, const Pnt &LL, const Pnt &UR)
{
    OKR r = O;
    if (InBox(r.pl1, LL, UR))
        OffsetPnt(r.pl1, r.pl1, dx, dy);
    return r;
}

// With both ends inside, the arc is carried over whole. With one, the centre is refitted to the
// new chord, and the centre's own place in the window does not matter.
DUGA PntMoveDuga(const DUGA &D, double dx, double dy, const Pnt &LL, const Pnt &UR)
{
    const bool sIn = InBox(D.pl1, LL, UR);
    const bool eIn = InBox(D.pl2, LL, UR);
    if (!sIn && !eIn)
        return D;
    DUGA r = D;
    if (sIn)
        OffsetPnt(r.pl1, r.pl1, dx, dy);
    if (eIn)
        OffsetPnt(r.pl2, r.pl2, dx, dy);
    if (sIn && eIn)
        OffsetPnt(r.pl3, r.pl3, dx, dy);
    else
        SimilarArcCentre(D, r.pl1, r.pl2, r.pl3);
    return r;
}

// Clipping serves only to tell which ends are inside; a line that merely passes through the window
// keeps both ends.
LIN RadialLin(const LIN &L, const Pnt &pc, double dr, const Pnt &LL, const Pnt &UR)
{
    LIN r = L;
    Pnt c1 = L.pl1, c2 = L.pl2;
    if (!ClipToWindow(LL, UR, c1, c2))
        return r;
    if (PntEqual(c1, L.pl1))
        RadialPnt(pc, r.pl1, dr);
    if (PntEqual(c2, L.pl2))
        RadialPnt(pc, r.pl2, dr);
    return r;
}

// A circle centred on pc grows by dr, while any other keeps its radius and moves its centre.
OKR RadialOkr(const OKR &O, const Pnt &pc, double dr)
{
    OKR r = O;
    if (PntEqual(r.pl1, pc))
        r.RO += dr;
    else
        RadialPnt(pc, r.pl1, dr);
    return r;
}

DUGA RadialDuga(const DUGA &D, const Pnt &pc, double dr, bool &Concentric)
{
    DUGA r = D;
    Concentric = PntEqual(D.pl3, pc);
    RadialPnt(pc, r.pl1, dr);
    RadialPnt(pc, r.pl2, dr);
    if (Concentric)
        return r;
    const double oldChord = std::hypot(D.XD2() - D.XD1(), D.YD2() - D.YD1());
    if (oldChord < 1e-12) {
        // A closed arc keeps its shape and follows its start.
        r.pl3 = D.pl3 + (r.pl1 - D.pl1);
        return r;
    }
    const double newChord = std::hypot(r.XD2() - r.XD1(), r.YD2() - r.YD1());
    const double radius = std::hypot(D.XD1() - D.XDC(), D.YD1() - D.YDC()) * newChord / oldChord;
    // A half circle has radius squared equal to a quarter of the chord squared, and rounding could
    // take the difference below zero. Radius 10 on a chord of 16 gives a height of 6.
    const double h = std::sqrt(std::max(0.0, radius * radius - newChord * newChord / 4));
    const LIN chord{r.pl1, r.pl2};
    const Pnt mid = MidPnt(r.pl1, r.pl2);
    Pnt a, b;
    PntOffsetFromLin(chord, mid, a, h);
    PntOffsetFromLin(chord, mid, b, -h);
    // Of the two centres the one nearer the old centre is taken, which keeps the arc on its side
    // of the chord without comparing sweeps.
    r.pl3 = std::hypot(a.xp - D.XDC(), a.yp - D.YDC()) <= std::hypot(b.xp - D.XDC(), b.yp - D.YDC()) ? a : b;
    return r;
}
