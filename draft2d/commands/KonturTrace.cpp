/*
 * Collects the lines, circles and arcs of a view into a scene and walks along them to build the
 * contour that surrounds a point. The scene finds the items near a box through an index built on
 * demand, and the crossings found that way drive both trimming and tracing. A trace takes the item
 * nearest to the point, trims it, then goes from node to node: find the next node, list the ways
 * out, add the piece just travelled, turn to the chosen side. Pieces are Primitiv records whose
 * npr tells which geometry counts.
 */
#include "draft2d/commands/KonturTrace.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <typeinfo>

namespace {

constexpr double KtPi = std::numbers::pi;
constexpr double KtTwoPi = 2 * std::numbers::pi;
// A node lies farther than this from the piece's start.
constexpr double KtNodeFromStart = 0.01;
// Crossings this close to the nearest one are the same node.
constexpr double KtSameNode = 0.001;
// Shortest candidates kept: lines, arcs (arc length).
constexpr double KtMinLine = 0.01;
constexpr double KtMinArc = 0.001;
// Near-complete arcs stop this far (radians) before their start.
constexpr double KtArcGap = 0.2;
// The walk is closed when a node comes this near the start (each coordinate).
constexpr double KtCloseTol = 0.1;
// Directions this close (or this close to opposite) call for a chord.
constexpr double KtParallel = 1e-4;

double KtMod2Pi(double A)
{
    A = std::fmod(A, KtTwoPi);
    if (A < 0)
        A += KtTwoPi;
    // Adding 2 pi to a tiny negative angle such as -1e-20 rounds to exactly 2 pi, which would
    // leave the half-open range [0, 2 pi).
    if (A >= KtTwoPi)
        A = 0;
    return A;
}

double KtAngle(const Pnt &From, const Pnt &To)
{
    return std::atan2(To.yp - From.yp, To.xp - From.xp);
}

double KtDist(const Pnt &A, const Pnt &B)
{
    const double dx = A.xp - B.xp, dy = A.yp - B.yp;
    return std::sqrt(dx * dx + dy * dy);
}

double KtArcR(const DUGA &D)
{
    return KtDist(D.pl1, D.pl3);
}

// Swept angle from the arc's start to X, in the arc's direction, [0, 2 pi).
double KtSweepTo(const DUGA &D, const Pnt &X)
{
    // Tested first because rounding could turn an angle of 0 into almost 2 pi and put the start at
    // the far end of the arc.
    if (PntEqual(X, D.pl1))
        return 0;
    const double a = KtAngle(D.pl3, X) - KtAngle(D.pl3, D.pl1);
    // A clockwise arc turns the difference round: from 90 to 0 degrees a is -90, so the sweep is
    // 90; counter-clockwise it would be 270.
    return KtMod2Pi(D.ORN ? a : -a);
}

double KtArcSweep(const DUGA &D)
{
    // Ends that coincide mean the whole circle, not an arc of no length.
    if (PntEqual(D.pl1, D.pl2))
        return KtTwoPi;
    const double a = KtAngle(D.pl3, D.pl2) - KtAngle(D.pl3, D.pl1);
    const double s = KtMod2Pi(D.ORN ? a : -a);
    return s <= 0 ? KtTwoPi : s;
}

// Inverse of KtSweepTo. Sweep may be negative or longer than the arc; the point then lies on the
// same circle outside the arc.
Pnt KtArcPoint(const DUGA &D, double Sweep)
{
    const double a = KtAngle(D.pl3, D.pl1) + (D.ORN ? Sweep : -Sweep);
    const double r = KtArcR(D);
    return {D.pl3.xp + r * std::cos(a), D.pl3.yp + r * std::sin(a)};
}

Pnt KtPieceStart(const Primitiv &C)
{
    return C.npr == ekLin ? C.L.pl1 : C.D.pl1;
}

Pnt KtPieceEnd(const Primitiv &C)
{
    return C.npr == ekLin ? C.L.pl2 : C.D.pl2;
}

double KtPieceLength(const Primitiv &C)
{
    switch (C.npr) {
    case ekLin: return KtDist(C.L.pl1, C.L.pl2);
    case ekOkr: return KtTwoPi * C.O.RO;
    case ekDug: return KtArcSweep(C.D) * KtArcR(C.D);
    default: return 0;
    }
}

// Distance along the piece from its start to X (X on the piece).
double KtPieceParam(const Primitiv &C, const Pnt &X)
{
    // Anything but a line is read as an arc, so a circle must not come here. The walk keeps to
    // this: it travels along lines and arcs only.
    if (C.npr == ekLin)
        return KtDist(C.L.pl1, X);
    return KtSweepTo(C.D, X) * KtArcR(C.D);
}

// The direction of travel at X: along a line from start to end, along an
// arc's tangent in its direction.
double KtLeaveDir(const Primitiv &C, const Pnt &X)
{
    if (C.npr == ekLin)
        return KtAngle(C.L.pl1, C.L.pl2);
    const double a = KtAngle(C.D.pl3, X);
    return C.D.ORN ? a + KtPi / 2 : a - KtPi / 2;
}

// The direction from X into the arc along a chord: to the arc's point an
// angle step g / n away, n from the arc's chord c so that the step's sagitta
// is about 0.1.
double KtChordDir(const DUGA &D, const Pnt &X, bool Forward)
{
    const double g = KtArcSweep(D);
    const double c = KtDist(D.pl1, D.pl2);
    int n = 1;
    if (c > 0.1) {
        // With c = 10 the cosine is 0.99, k is about 0.1415 and pi / k about 22.2, so n is 22. A
        // chord of 0.1 or less, as on an almost closed arc, leaves n at 1 and the step is the
        // whole sweep.
        const double k = std::acos(std::clamp(1 - 0.1 / c, -1.0, 1.0));
        n = k > 0 ? std::max(1, int(std::lround(KtPi / k))) : 1;
    }
    const double step = g / n;
    const double t = KtSweepTo(D, X);
    const Pnt q = KtArcPoint(D, Forward ? t + step : t - step);
    return KtAngle(X, q);
}

bool KtTouches(const Pnt &Min, const Pnt &Max, const Pnt &BMin, const Pnt &BMax)
{
    return !(BMax.xp < Min.xp || BMin.xp > Max.xp || BMax.yp < Min.yp || BMin.yp > Max.yp);
}

void KtPieceBox(const Primitiv &C, Pnt &Min, Pnt &Max)
{
    switch (C.npr) {
    case ekLin:
        Min = {std::min(C.L.xl1(), C.L.xl2()), std::min(C.L.yl1(), C.L.yl2())};
        Max = {std::max(C.L.xl1(), C.L.xl2()), std::max(C.L.yl1(), C.L.yl2())};
        break;
    case ekOkr:
        Min = {C.O.XOC() - C.O.RO, C.O.YOC() - C.O.RO};
        Max = {C.O.XOC() + C.O.RO, C.O.YOC() + C.O.RO};
        break;
    // An arc gets the box of its whole circle: often larger than needed, but no part of the arc
    // falls outside it.
    default: {
        const double r = KtArcR(C.D);
        Min = {C.D.XDC() - r, C.D.YDC() - r};
        Max = {C.D.XDC() + r, C.D.YDC() + r};
    }
    }
}

// Crossings of two simple pieces in segment mode; coincident ones give none.
int KtCross(const Primitiv &A, uint8_t Bk, const LIN &BL, const OKR &BO, const DUGA &BD, Pnt &X1, Pnt &X2)
{
    // n carries the segment mode into the intersection routines and brings back how many points
    // they found.
    int n = IntersectSegments;
    X1 = X2 = Pnt{};
    const int key = A.npr * 4 + Bk;
    if (key == ekLin * 4 + ekLin) {
        // Segments whose ends lie clearly on one side of the other's line
        // do not meet: most pairs that share a box end here.
        const double tol = 4 * DraftState().DraftTolerance;
        // True when both ends of Q lie on the same side of P's line by more than tol. d1 and d2
        // are distances multiplied by len, so the limit is multiplied too instead of dividing. For
        // P from (0,0) to (10,0) and Q's ends at heights 3 and 5, d1 is 30 and d2 is 50; with tol
        // 0.04 the limit is 0.4 and the pair is dropped. Four tolerances are wider than the one
        // used for the ends below, so no end contact is lost here.
        auto apart = [tol](const LIN &P, const LIN &Q) {
            const double ux = P.xl2() - P.xl1(), uy = P.yl2() - P.yl1();
            const double len = std::sqrt(ux * ux + uy * uy);
            const double d1 = ux * (Q.yl1() - P.yl1()) - uy * (Q.xl1() - P.xl1());
            const double d2 = ux * (Q.yl2() - P.yl1()) - uy * (Q.xl2() - P.xl1());
            const double m = tol * len;
            return (d1 > m && d2 > m) || (d1 < -m && d2 < -m);
        };
        if (apart(A.L, BL) || apart(BL, A.L))
            return 0;
        // Crossing lines: the point of both, ends within the tolerance
        // counting; parallel ones (also collinear, which the end contacts
        // of the walk take care of) give none.
        const double ux = A.L.xl2() - A.L.xl1(), uy = A.L.yl2() - A.L.yl1();
        const double vx = BL.xl2() - BL.xl1(), vy = BL.yl2() - BL.yl1();
        const double lu = std::sqrt(ux * ux + uy * uy), lv = std::sqrt(vx * vx + vy * vy);
        const double d = ux * vy - uy * vx;
        // d / (lu * lv) is the sine of the angle between the lines, so the parallel test does not
        // depend on their lengths. The length tests come first and keep the divisions below away
        // from zero.
        if (lu <= 0 || lv <= 0 || std::fabs(d) <= DraftDetEps * lu * lv)
            return 0;
        const double wx = BL.xl1() - A.L.xl1(), wy = BL.yl1() - A.L.yl1();
        const double t = (wx * vy - wy * vx) / d, u = (wx * uy - wy * ux) / d;
        const double eq = DraftState().DraftTolerance;
        // The tolerance is a distance while t and u run from 0 to 1, so it is divided by each
        // length: 0.01 on a line of length 100 becomes 0.0001.
        const double et = eq / lu, eu = eq / lv;
        if (t < -et || t > 1 + et || u < -eu || u > 1 + eu)
            return 0;
        // Ends within the tolerance are the ends themselves.
        X1 = Pnt{A.L.xl1() + t * ux, A.L.yl1() + t * uy};
        for (const Pnt &q : {A.L.pl1, A.L.pl2, BL.pl1, BL.pl2})
            if (std::fabs(q.xp - X1.xp) < eq && std::fabs(q.yp - X1.yp) < eq) {
                // The first match wins, the ends of A before those of B.
                X1 = q;
                break;
            }
        return 1;
    }
    switch (key) {
    case ekLin * 4 + ekLin: LinLinIntersect(A.L, BL, n, X1); break;
    case ekLin * 4 + ekOkr: LinOkrIntersect(BO, A.L, n, X1, X2); break;
    case ekLin * 4 + ekDug: LinDugaIntersect(BD, A.L, n, X1, X2); break;
    case ekOkr * 4 + ekLin: LinOkrIntersect(A.O, BL, n, X1, X2); break;
    case ekOkr * 4 + ekOkr: OkrOkrIntersect(A.O, BO, n, X1, X2); break;
    case ekOkr * 4 + ekDug: OkrDugaIntersect(A.O, BD, n, X1, X2); break;
    case ekDug * 4 + ekLin: LinDugaIntersect(A.D, BL, n, X1, X2); break;
    case ekDug * 4 + ekOkr: OkrDugaIntersect(BO, A.D, n, X1, X2); break;
    case ekDug * 4 + ekDug: DugaDugaIntersect(A.D, BD, n, X1, X2); break;
    default: return 0;
    }
    if (n == IntersectOne)
        return 1;
    // Two equal points, as at a tangent contact, count as one crossing.
    if (n == IntersectTwo)
        return PntEqual(X1, X2) ? 1 : 2;
    return 0;
}

// Colour, line type, end types and width come from Style; only the kind and the line are replaced,
// and the other geometry in the copy is left over.
Primitiv KtLinePiece(const Primitiv &Style, const Pnt &A, const Pnt &B)
{
    Primitiv p = Style;
    p.npr = ekLin;
    p.L = LIN{A, B};
    return p;
}

Primitiv KtArcPiece(const Primitiv &Style, bool Orn, const Pnt &A, const Pnt &B, const Pnt &C)
{
    Primitiv p = Style;
    p.npr = ekDug;
    p.D = DUGA{Orn, A, B, C};
    return p;
}

bool KtEq(const Pnt &A, const Pnt &B, double Tol)
{
    return std::fabs(A.xp - B.xp) < Tol && std::fabs(A.yp - B.yp) < Tol;
}

// E is cast by P.npr, so the caller must have checked that E.nom equals it. Direction does not
// matter for a line.
bool KtSamePiece(const TElement &E, const Primitiv &P, double Tol)
{
    switch (P.npr) {
    case ekLin: {
        const LIN &g = static_cast<const TLin &>(E).Tli;
        return (KtEq(g.pl1, P.L.pl1, Tol) && KtEq(g.pl2, P.L.pl2, Tol)) ||
               (KtEq(g.pl1, P.L.pl2, Tol) && KtEq(g.pl2, P.L.pl1, Tol));
    }
    case ekOkr: {
        const OKR &g = static_cast<const TOkr &>(E).TOk;
        return KtEq(g.pl1, P.O.pl1, Tol) && std::fabs(g.RO - P.O.RO) < Tol;
    }
    case ekDug: {
        const DUGA &g = static_cast<const TDug &>(E).Tdu;
        if (!KtEq(g.pl3, P.D.pl3, Tol))
            return false;
        // An arc run backwards is the same piece when its orientation is reversed too:
        // counter-clockwise from A to B equals clockwise from B to A.
        return (KtEq(g.pl1, P.D.pl1, Tol) && KtEq(g.pl2, P.D.pl2, Tol) && g.ORN == P.D.ORN) ||
               (KtEq(g.pl1, P.D.pl2, Tol) && KtEq(g.pl2, P.D.pl1, Tol) && g.ORN != P.D.ORN);
    }
    default: return false;
    }
}

} // namespace

// ---------------------------------------------------------------------------

bool KonturLineTypeEligible(uint16_t LineType)
{
    if (LineType >= 128)
        return false;
    // One bit per line type: type 10 is bit 2 of byte 1. Types from 128 up are turned away above,
    // before they can index the set.
    const auto &set = DraftState().HatchLinePattern;
    return (set[LineType / 8] >> (LineType % 8)) & 1;
}

// Geometry is copied but each item keeps a pointer to its element, which KonturItemRecord reads
// later, so the elements must outlive the scene. Layers with Dostup unset are left out.
TKonturScene::TKonturScene(const TOblWid &View)
{
    for (int i = 1; i < View.Count(); ++i) {
        const TOblBufer *layer = View.Items(i);
        if (layer && layer->Dostup)
            AddBufer(*layer);
    }
}

void TKonturScene::AddBufer(const TOblBufer &Buffer)
{
    FItems.reserve(FItems.size() + size_t(Buffer.Count()));
    for (int i = 0; i < Buffer.Count(); ++i)
        AddElem(*Buffer.Items(i));
}

void TKonturScene::AddElem(const TElement &E)
{
    // Returning before the switch leaves out the contents of a hidden block or spline as well.
    if (E.TmpNotWidim)
        return;
    switch (E.nom) {
    case ekLin:
    case ekOkr:
    case ekDug: {
        if (!KonturLineTypeEligible(E.tipl))
            return;
        TItem it;
        it.npr = E.nom;
        // The exact class is required, not just nom: an element of a derived class is left out
        // even if it reports one of these kinds.
        const std::type_info &t = typeid(E);
        if (t == typeid(TLin))
            it.L = static_cast<const TLin &>(E).Tli;
        else if (t == typeid(TOkr))
            it.O = static_cast<const TOkr &>(E).TOk;
        else if (t == typeid(TDug))
            it.D = static_cast<const TDug &>(E).Tdu;
        else
            return;
        it.Elem = &E;
        if (it.npr == ekLin) {
            it.BoxMin = {std::min(it.L.xl1(), it.L.xl2()), std::min(it.L.yl1(), it.L.yl2())};
            it.BoxMax = {std::max(it.L.xl1(), it.L.xl2()), std::max(it.L.yl1(), it.L.yl2())};
        } else if (it.npr == ekOkr) {
            it.BoxMin = {it.O.XOC() - it.O.RO, it.O.YOC() - it.O.RO};
            it.BoxMax = {it.O.XOC() + it.O.RO, it.O.YOC() + it.O.RO};
        } else {
            const double r = KtArcR(it.D);
            it.BoxMin = {it.D.XDC() - r, it.D.YDC() - r};
            it.BoxMax = {it.D.XDC() + r, it.D.YDC() + r};
        }
        FItems.push_back(it);
        // The grid holds item numbers and sizes fixed by the old list, so the next query has to
        // rebuild it.
        FIndexed = false;
        break;
    }
    case ekSplain:
    case ekBlock:
    case ekBlock16:
        if (IsRamka(&E))
            return;
        if (const TOblBufer *n = E.NestedBufer())
            AddBufer(*n);
        break;
    default: break;
    }
}

// Builds a grid in which cell c lists its items at FCellItems[FCellStart[c]] up to FCellStart[c +
// 1], using one pass to count and one to fill. It is const but rewrites the index members, as
// VisitBox rewrites the marks, so one scene must not be queried from two threads at once.
void TKonturScene::BuildIndex() const
{
    FIndexed = true;
    FNx = FNy = 0;
    FCellStart.clear();
    FCellItems.clear();
    FMark.assign(FItems.size(), 0);
    FStamp = 0;
    // FNx stays 0 in this case, which is how VisitBox knows there is no grid.
    if (FItems.size() < 64)
        return;   // a walk over every item is as quick
    Pnt mn = FItems[0].BoxMin, mx = FItems[0].BoxMax;
    for (const TItem &it : FItems) {
        mn.xp = std::min(mn.xp, it.BoxMin.xp);
        mn.yp = std::min(mn.yp, it.BoxMin.yp);
        mx.xp = std::max(mx.xp, it.BoxMax.xp);
        mx.yp = std::max(mx.yp, it.BoxMax.yp);
    }
    // The lower limit keeps FCell above zero when the items all lie at one point.
    const double w = std::max(mx.xp - mn.xp, 1e-6), h = std::max(mx.yp - mn.yp, 1e-6);
    const int side = std::clamp(int(std::sqrt(double(FItems.size()))), 1, 1024);
    // The longer side is split into about the square root of the item count. For 400 items over
    // 200 by 50, side is 20, the cell is 10, and the grid has 21 by 6 cells; the extra one takes
    // items on the far edge.
    FCell = std::max(w, h) / side;
    FNx = std::clamp(int(w / FCell) + 1, 1, 1025);
    FNy = std::clamp(int(h / FCell) + 1, 1, 1025);
    FGridMin = mn;
    // Counts are stored one place up, so after the running sum entry c is where cell c starts.
    // Cells with 2, 0 and 3 items give the starts 0, 2, 2 and the total 5.
    std::vector<int> counts(size_t(FNx) * FNy + 1, 0);
    auto range = [&](const TItem &it, int &x0, int &x1, int &y0, int &y1) {
        x0 = std::clamp(int((it.BoxMin.xp - mn.xp) / FCell), 0, FNx - 1);
        x1 = std::clamp(int((it.BoxMax.xp - mn.xp) / FCell), 0, FNx - 1);
        y0 = std::clamp(int((it.BoxMin.yp - mn.yp) / FCell), 0, FNy - 1);
        y1 = std::clamp(int((it.BoxMax.yp - mn.yp) / FCell), 0, FNy - 1);
    };
    // An item is counted in each cell its box covers, so the same item may be listed many times;
    // VisitBox removes the repeats.
    for (const TItem &it : FItems) {
        int x0, x1, y0, y1;
        range(it, x0, x1, y0, y1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                ++counts[size_t(y) * FNx + x + 1];
    }
    for (size_t i = 1; i < counts.size(); ++i)
        counts[i] += counts[i - 1];
    FCellStart = counts;
    FCellItems.assign(size_t(counts.back()), 0);
    // A separate copy of the starts moves on as cells fill up, leaving FCellStart intact for
    // queries.
    std::vector<int> fill(counts.begin(), counts.end() - 1);
    for (int k = 0; k < int(FItems.size()); ++k) {
        int x0, x1, y0, y1;
        range(FItems[size_t(k)], x0, x1, y0, y1);
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                FCellItems[size_t(fill[size_t(y) * FNx + x]++)] = k;
    }
}

template <class F>
void TKonturScene::VisitBox(const Pnt &Min, const Pnt &Max, F &&Visit) const
{
    if (!FIndexed)
        BuildIndex();
    if (FNx == 0) {
        for (int k = 0; k < int(FItems.size()); ++k)
            if (KtTouches(Min, Max, FItems[size_t(k)].BoxMin, FItems[size_t(k)].BoxMax))
                Visit(k);
        return;
    }
    // A fresh stamp makes the old marks invalid without clearing them. When it wraps round to 0
    // the marks are cleared, or very old ones could match again. Visit must not start another
    // query on the same scene: that would change the stamp and items could be visited twice.
    if (++FStamp == 0) {
        std::fill(FMark.begin(), FMark.end(), 0);
        FStamp = 1;
    }
    // A box outside the grid is moved to the border cells; the box test below then drops items it
    // does not really meet.
    const int x0 = std::clamp(int(std::floor((Min.xp - FGridMin.xp) / FCell)), 0, FNx - 1);
    const int x1 = std::clamp(int(std::floor((Max.xp - FGridMin.xp) / FCell)), 0, FNx - 1);
    const int y0 = std::clamp(int(std::floor((Min.yp - FGridMin.yp) / FCell)), 0, FNy - 1);
    const int y1 = std::clamp(int(std::floor((Max.yp - FGridMin.yp) / FCell)), 0, FNy - 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const size_t c = size_t(y) * FNx + x;
            for (int i = FCellStart[c]; i < FCellStart[c + 1]; ++i) {
                const int k = FCellItems[size_t(i)];
                if (FMark[size_t(k)] == FStamp)
                    continue;
                FMark[size_t(k)] = FStamp;
                if (KtTouches(Min, Max, FItems[size_t(k)].BoxMin, FItems[size_t(k)].BoxMax))
                    Visit(k);
            }
        }
}

void TKonturScene::Crossings(const Primitiv &Piece, std::vector<THit> &Hits, double Margin) const
{
    Hits.clear();
    Pnt mn, mx;
    KtPieceBox(Piece, mn, mx);
    mn = mn - Pnt{Margin, Margin};
    mx = mx + Pnt{Margin, Margin};
    // Hits come in visiting order, not in order along the piece, and an item crossed twice gives
    // two of them. Callers look for the nearest themselves.
    VisitBox(mn, mx, [&](int k) {
        const TItem &it = FItems[size_t(k)];
        Pnt x1, x2;
        const int n = KtCross(Piece, it.npr, it.L, it.O, it.D, x1, x2);
        if (n >= 1)
            Hits.push_back({x1, k});
        if (n == 2)
            Hits.push_back({x2, k});
    });
}

// Compares boxes only, and an arc's box is that of its circle, so callers must still test for real
// contact.
void TKonturScene::ItemsNear(const Pnt &P, double Margin, std::vector<int> &Out) const
{
    Out.clear();
    VisitBox(P - Pnt{Margin, Margin}, P + Pnt{Margin, Margin}, [&](int k) { Out.push_back(k); });
}

// Walks over every item without the grid. An empty scene gives -1 with Dist at 1e300 and Foot
// untouched; of equally near items the first one wins.
int TKonturScene::Nearest(const Pnt &P, Pnt &Foot, double &Dist) const
{
    int best = -1;
    Dist = 1e300;
    for (int k = 0; k < int(FItems.size()); ++k) {
        const TItem &it = FItems[size_t(k)];
        double d = 0;
        Pnt f;
        switch (it.npr) {
        case ekLin: {
            const double ux = it.L.xl2() - it.L.xl1(), uy = it.L.yl2() - it.L.yl1();
            const double l2 = ux * ux + uy * uy;
            double u = l2 > 0 ? ((P.xp - it.L.xl1()) * ux + (P.yp - it.L.yl1()) * uy) / l2 : 0;
            // Keeps the foot on the segment: beyond an end it becomes that end, and a line of no
            // length has already given u = 0, its start.
            u = u < 0 ? 0 : u > 1 ? 1 : u;
            f = {it.L.xl1() + u * ux, it.L.yl1() + u * uy};
            break;
        }
        case ekOkr: PntOkrProjection(P, it.O, d, f); break;
        default: {
            PntDugaProjection(1, P, it.D, d, f);
            // The projection measures the foot on the circle; an end point
            // nearer than it wins.
            const double d1 = KtDist(P, it.D.pl1), d2 = KtDist(P, it.D.pl2);
            if (!PntOnDuga(f, it.D) || d1 < d || d2 < d) {
                if (d1 <= d2) {
                    d = d1;
                    f = it.D.pl1;
                } else {
                    d = d2;
                    f = it.D.pl2;
                }
            }
        }
        }
        // Measured again from the foot, so the three kinds are compared by the same distance.
        d = KtDist(P, f);
        if (d < Dist) {
            Dist = d;
            Foot = f;
            best = k;
        }
    }
    return best;
}

// The geometry members are copied whatever the kind, and npr says which one is meaningful. The
// point pl is not set here; it must be set before the record is trimmed.
Primitiv KonturItemRecord(const TKonturScene &Scene, int Item)
{
    const TKonturScene::TItem &it = Scene.Items(Item);
    Primitiv p;
    p.npr = it.npr;
    p.L = it.L;
    p.O = it.O;
    p.D = it.D;
    if (const TElement *e = it.Elem) {
        p.ColorPr = e->ColorEl;
        p.tl = e->tipl;
        p.tns = e->tipns;
        p.tks = e->tipks;
        p.Width = e->tolst;
        p.OblAdres = e->AdresObl;
        p.adres = e->adresEl;
    }
    return p;
}

// ---------------------------------------------------------------------------
// Trimming

void TrimAtNearestCrossings(const TKonturScene &Scene, Primitiv &P)
{
    // P.pl has to lie on the piece: trimming works outwards from it and keeps the part that
    // contains it.
    if (Scene.Count() == 0 || (P.npr != ekLin && P.npr != ekOkr && P.npr != ekDug))
        return;
    std::vector<TKonturScene::THit> hits;
    Scene.Crossings(P, hits);
    if (P.npr == ekLin) {
        const Pnt s = P.L.pl1, e = P.L.pl2;
        // The distances start at the piece's own ends, so a hit cuts only if it is nearer than the
        // cut before it. On a line from 0 to 10 with pl at 4 and hits at 2, 9 and 7, the end moves
        // to 9 and then to 7, the start moves to 2, and 2 to 7 remains.
        double ds = KtDist(P.pl, s), de = KtDist(P.pl, e);
        const double ux = e.xp - s.xp, uy = e.yp - s.yp;
        for (const auto &h : hits) {
            if (PntEqual(h.X, s) || PntEqual(h.X, e))
                continue;
            const double t = KtDist(P.pl, h.X);
            const bool endSide = (h.X.xp - P.pl.xp) * ux + (h.X.yp - P.pl.yp) * uy > 0;
            if (endSide && t < de) {
                de = t;
                P.L.pl2 = h.X;
            } else if (!endSide && t < ds) {
                ds = t;
                P.L.pl1 = h.X;
            }
        }
        return;
    }
    if (P.npr == ekDug) {
        // P.D changes inside the loop, so each hit is measured on this copy of the untrimmed arc.
        const DUGA d0 = P.D;
        const double tpl = KtSweepTo(d0, P.pl);
        const double sweep = KtArcSweep(d0);
        double ds = tpl, de = sweep - tpl;
        for (const auto &h : hits) {
            if (PntEqual(h.X, d0.pl1) || PntEqual(h.X, d0.pl2))
                continue;
            const double t = KtSweepTo(d0, h.X);
            // A sweep past the arc's end means the point lies on the rest of the circle.
            if (t > sweep)
                continue;
            if (t < tpl && tpl - t < ds) {
                ds = tpl - t;
                P.D.pl1 = h.X;
            } else if (t >= tpl && t - tpl < de) {
                de = t - tpl;
                P.D.pl2 = h.X;
            }
        }
        return;
    }
    // A circle: the nearest crossings either way round from pl make an arc.
    const Pnt c = P.O.pl1;
    // Both angles are measured from pl, one each way. With pl at 90 degrees and hits at 0, 180 and
    // 200, the nearest counter-clockwise is 180 (90 away) and the nearest clockwise is 0 (90
    // away). The arc then runs counter-clockwise from 0 to 180 and contains pl.
    const double a0 = KtAngle(c, P.pl);
    double bestCcw = 1e300, bestCw = 1e300;
    Pnt xCcw, xCw;
    int distinct = 0;
    Pnt first;
    for (const auto &h : hits) {
        if (distinct == 0) {
            first = h.X;
            distinct = 1;
        } else if (distinct == 1 && !PntEqual(first, h.X))
            distinct = 2;
        const double a = KtMod2Pi(KtAngle(c, h.X) - a0);
        if (a > 0 && a < bestCcw) {
            bestCcw = a;
            xCcw = h.X;
        }
        const double b = KtMod2Pi(a0 - KtAngle(c, h.X));
        if (b > 0 && b < bestCw) {
            bestCw = b;
            xCw = h.X;
        }
    }
    // One crossing point cannot bound an arc, so the circle stays whole.
    if (distinct < 2)
        return;
    P.npr = ekDug;
    P.D = DUGA{true, xCw, xCcw, c};
}

// ---------------------------------------------------------------------------
// The contour buffer

namespace {
void KtAddPiece(const Primitiv &P, TOblBufer &Contour, int Known);
} // namespace

void AddContourPieceRaw(const Primitiv &P, TOblBufer &Contour)
{
    // The whole buffer counts as known, so giving the same piece again toggles it instead of
    // adding a second copy.
    KtAddPiece(P, Contour, Contour.Count());
}

namespace {

// Adds P, or toggles the same piece among the first Known pieces of the
// buffer (a trace compares only with what was there before it began: its
// own pieces never repeat, the walk being closed when it comes back).
void KtAddPiece(const Primitiv &P, TOblBufer &Contour, int Known)
{
    const double tol = DraftState().DraftTolerance;
    for (int i = 0; i < Known && i < Contour.Count(); ++i) {
        TElement *e = Contour.Items(i);
        // A contour buffer holds only the lines, circles and arcs added here.
        if (e->nom == P.npr && KtSamePiece(*e, P, tol)) {
            Contour.Zaswet(i, !e->jrk);
            return;
        }
    }
    TElement *e = nullptr;
    switch (P.npr) {
    case ekLin: e = AppendLin(Contour, P.ColorPr, P.tl, P.tns, P.tks, P.Width, P.L); break;
    case ekOkr: e = AppendOkr(Contour, P.ColorPr, P.tl, P.Width, P.O); break;
    case ekDug: e = AppendDug(Contour, P.ColorPr, P.tl, P.tns, P.tks, P.Width, P.D); break;
    default: break;
    }
    if (e)
        Contour.Zaswet(Contour.Count() - 1, true);
}

} // namespace

void AddContourPiece(const TKonturScene &Scene, Primitiv P, TOblBufer &Contour)
{
    switch (P.npr) {
    // Trimming keeps the part around pl, so a piece crossed several times is cut down to the
    // stretch around its middle, and a circle to the stretch around its point of greatest y.
    case ekLin: P.pl = LinMiddle(P.L); break;
    case ekOkr: P.pl = {P.O.XOC(), P.O.YOC() + P.O.RO}; break;
    case ekDug: P.pl = KtArcPoint(P.D, KtArcSweep(P.D) / 2); break;
    default: break;
    }
    TrimAtNearestCrossings(Scene, P);
    AddContourPieceRaw(P, Contour);
}

// ---------------------------------------------------------------------------
// Tracing

namespace {

// X and Items are to be read only when Found is set; X may still hold the node before.
struct TKtNode
{
    Pnt X;
    std::vector<int> Items;   // elements crossing there (each once)
    bool Found = false;
};

// The working lists of one trace, reused from node to node.
struct TKtScratch
{
    std::vector<TKonturScene::THit> Hits;
    std::vector<int> Crossed, EndItems, Near;
};

// The next node along C from its start.
void KtNextNode(const TKonturScene &Scene, const Primitiv &C, TKtScratch &W, TKtNode &node)
{
    // Works in two rounds: the first finds the distance to the nearest node, the second collects
    // each item that meets there. They cannot be joined, because the nearest distance is known
    // only after the last hit.
    node.Found = false;
    node.Items.clear();
    std::vector<TKonturScene::THit> &Hits = W.Hits;
    Scene.Crossings(C, Hits);
    const double len = KtPieceLength(C);
    const Pnt end = KtPieceEnd(C);
    // Elements with a proper crossing, so the end contacts below add only
    // the others.
    std::vector<int> &crossed = W.Crossed;
    crossed.clear();
    double best = 1e300;
    for (const auto &h : Hits) {
        crossed.push_back(h.Item);
        const double t = KtPieceParam(C, h.X);
        // C starts at the node just left, so hits within the first 0.01 are that node again and
        // would stop the walk on the spot. The same allowance past the end keeps hits there from
        // being lost to rounding.
        if (t > KtNodeFromStart && t <= len + KtNodeFromStart && t < best) {
            best = t;
            node.X = h.X;
        }
    }
    // Contacts at C's end that the segment crossings miss: a collinear line
    // or an arc of the same circle running on, and any element ending there.
    std::vector<int> &endItems = W.EndItems, &near = W.Near;
    endItems.clear();
    Scene.ItemsNear(end, KtNodeFromStart, near);
    const double dirC = KtLeaveDir(C, end);
    for (int k : near) {
        const TKonturScene::TItem &it = Scene.Items(k);
        // A circle has no ends that could meet C's end.
        if (it.npr == ekOkr)
            continue;
        const Pnt a = it.npr == ekLin ? it.L.pl1 : it.D.pl1;
        const Pnt b = it.npr == ekLin ? it.L.pl2 : it.D.pl2;
        const bool atA = PntEqual(a, end), atB = PntEqual(b, end);
        if (!atA && !atB)
            continue;
        bool take = false;
        if (C.npr == ekLin && it.npr == ekLin) {
            const Pnt other = atA ? b : a;
            // A line lying along C is taken only if it runs on from the end, not if it turns back
            // over C. Adding pi before the reduction and taking it off again puts the difference
            // in [-pi, pi), so directions just either side of the 2 pi jump still compare as
            // equal.
            if (PntOnLine(a, C.L.pl1, C.L.pl2) && PntOnLine(b, C.L.pl1, C.L.pl2))
                take = std::fabs(KtMod2Pi(KtAngle(end, other) - dirC + KtPi) - KtPi) < 1e-6;
            else
                take = std::find(crossed.begin(), crossed.end(), k) == crossed.end();
        } else if (C.npr == ekDug && it.npr == ekDug && PntEqual(it.D.pl3, C.D.pl3) &&
                   std::fabs(KtArcR(it.D) - KtArcR(C.D)) < DraftState().DraftTolerance) {
            // On the same circle the arc carries on from C if it starts here in C's direction, or
            // ends here in the opposite one and so can be followed backwards.
            take = (atA && it.D.ORN == C.D.ORN) || (atB && it.D.ORN != C.D.ORN);
        } else
            take = std::find(crossed.begin(), crossed.end(), k) == crossed.end();
        if (take)
            endItems.push_back(k);
    }
    // The end is a node only if no crossing comes before it. With len 5 and a crossing at 5.0005
    // the end wins, and the crossing still joins the node below, being within 0.001.
    if (!endItems.empty() && len < best) {
        best = len;
        node.X = end;
    }
    if (best > 1e299)
        return;
    node.Found = true;
    for (const auto &h : Hits) {
        const double t = KtPieceParam(C, h.X);
        if (t > KtNodeFromStart && std::fabs(t - best) <= KtSameNode &&
            std::find(node.Items.begin(), node.Items.end(), h.Item) == node.Items.end())
            node.Items.push_back(h.Item);
    }
    if (std::fabs(len - best) <= KtSameNode)
        for (int k : endItems)
            if (std::find(node.Items.begin(), node.Items.end(), k) == node.Items.end())
                node.Items.push_back(k);
}

// Lists the ways out of the node: the rest of C first, then both directions along each crossing
// item. Each candidate starts at the node itself, which is what lets KtNextNode measure from the
// start of the chosen piece. Stretches that are too short are dropped, so at an item's end only
// the way leading off it remains.
void KtCandidates(const TKonturScene &Scene, const Primitiv &C, const TKtNode &Node, TMprim &Out)
{
    const Pnt x = Node.X;
    auto addLine = [&](const Primitiv &Style, const Pnt &To) {
        if (KtDist(x, To) > KtMinLine)
            Out.AddN(KtLinePiece(Style, x, To));
    };
    auto addArc = [&](const Primitiv &Style, bool Orn, const Pnt &To, const Pnt &Centre, double Length) {
        if (Length > KtMinArc)
            Out.AddN(KtArcPiece(Style, Orn, x, To, Centre));
    };
    // The rest of C beyond the node.
    if (C.npr == ekLin)
        addLine(C, C.L.pl2);
    else {
        const double len = (KtArcSweep(C.D) - KtSweepTo(C.D, x)) * KtArcR(C.D);
        addArc(C, C.D.ORN, C.D.pl2, C.D.pl3, len);
    }
    for (int k : Node.Items) {
        const Primitiv it = KonturItemRecord(Scene, k);
        switch (it.npr) {
        case ekLin:
            addLine(it, it.L.pl1);
            addLine(it, it.L.pl2);
            break;
        case ekDug: {
            const double r = KtArcR(it.D);
            const double t = KtSweepTo(it.D, x);
            // Going back to the item's start means running against it, so the orientation is
            // reversed and the length is what lies before the node.
            addArc(it, !it.D.ORN, it.D.pl1, it.D.pl3, t * r);
            addArc(it, it.D.ORN, it.D.pl2, it.D.pl3, (KtArcSweep(it.D) - t) * r);
            break;
        }
        case ekOkr: {
            // A circle can be followed either way round, each time ending 0.2 radians short of the
            // node. Counter-clockwise from angle a the end is at a - 0.2; with r = 10 the length
            // is about 60.8.
            const double a = KtAngle(it.O.pl1, x);
            const double r = it.O.RO;
            const Pnt ccwEnd{it.O.XOC() + r * std::cos(a - KtArcGap), it.O.YOC() + r * std::sin(a - KtArcGap)};
            const Pnt cwEnd{it.O.XOC() + r * std::cos(a + KtArcGap), it.O.YOC() + r * std::sin(a + KtArcGap)};
            addArc(it, true, ccwEnd, it.O.pl1, (KtTwoPi - KtArcGap) * r);
            addArc(it, false, cwEnd, it.O.pl1, (KtTwoPi - KtArcGap) * r);
            break;
        }
        default: break;
        }
    }
}

// The turn from the back direction b to the candidate's leaving direction.
double KtTurn(double B, double D)
{
    return KtMod2Pi(B - D);
}

bool KtNearParallel(double S)
{
    return S < KtParallel || std::fabs(S - KtPi) < KtParallel || KtTwoPi - S < KtParallel;
}

int KtChoose(const Primitiv &C, const Pnt &X, TMprim &Cands, bool RuleR)
{
    // Back along the arriving piece.
    double b = C.npr == ekLin ? KtAngle(C.L.pl2, C.L.pl1) : KtLeaveDir(C, X) + KtPi;
    int best = -1;
    for (int i = 0; i < Cands.Count(); ++i) {
        TPrim &t = Cands.Items[size_t(i)];
        double d = KtLeaveDir(t.P, X);
        t.s = KtTurn(b, d);
        // Where an arc touches the other piece the tangents coincide and cannot tell which side it
        // bends to. Chords can, so arcs on either side are measured again by a point a little way
        // along; two lines keep their plain directions.
        if (KtNearParallel(t.s) && (t.P.npr == ekDug || C.npr == ekDug)) {
            const double bb = C.npr == ekDug ? KtChordDir(C.D, X, false) : b;
            const double dd = t.P.npr == ekDug ? KtChordDir(t.P.D, X, true) : d;
            t.s = KtTurn(bb, dd);
        }
        // Travelling along +x, the back direction is 180 degrees. A way out along +y gives s = 90,
        // straight on 180 and along -y 270, so the largest s is the rightmost turn and the
        // smallest the leftmost. A tie keeps the earlier candidate, which favours going straight
        // on along C.
        if (best < 0 || (RuleR ? t.s > Cands.Items[size_t(best)].s : t.s < Cands.Items[size_t(best)].s))
            best = i;
    }
    return best;
}

// Moves only the end; the start and an arc's orientation stay, so the piece is still run the same
// way.
void KtCutAt(Primitiv &C, const Pnt &X)
{
    if (C.npr == ekLin)
        C.L.pl2 = X;
    else
        C.D.pl2 = X;
}

} // namespace

// Adds to Contour the pieces passed on the walk round P and reports whether the walk came back to
// its start. Contour may already hold pieces; the ones matched by the new walk are toggled.
// MaxSteps bounds the walk, since it could otherwise circle for ever along a loop that misses the
// start.
TKonturResult TraceContourAroundPoint(const TKonturScene &Scene, const Pnt &P, TOblBufer &Contour, int MaxSteps)
{
    TKonturResult res;
    Pnt pl;
    double dist = 0;
    const int e = Scene.Nearest(P, pl, dist);
    // With nothing in the scene, or with P on an item, there is no side to walk round, and the
    // contour is left untouched.
    if (e < 0 || dist < DraftState().DraftTolerance || PntEqual(pl, P))
        return res;
    res.Found = true;
    const int known = Contour.Count();
    const Primitiv E = KonturItemRecord(Scene, e);
    Primitiv C = E;
    C.pl = pl;
    TrimAtNearestCrossings(Scene, C);
    // Still a circle after trimming, so fewer than two distinct points cut it and it is a closed
    // contour by itself.
    if (C.npr == ekOkr) {
        KtAddPiece(C, Contour, known);
        res.Zamknut = true;
        return res;
    }
    bool fromCircle = false;
    // Only the start is cut; the far end goes back to the item's full length, so that the next
    // crossing is met along the way and the rest beyond it can be offered as a candidate. For a
    // line from 0 to 10 cut to 2 to 7 with pl at 6, the walk starts at 7 and heads for 0.
    if (E.npr == ekLin) {
        // Start at the cut nearer to pl, run on to the line's far end.
        if (KtDist(C.L.pl2, pl) < KtDist(C.L.pl1, pl))
            C.L = LIN{C.L.pl2, E.L.pl1};
        else
            C.L.pl2 = E.L.pl2;
    } else if (E.npr == ekDug) {
        const double r = KtArcR(C.D);
        // The same choice for an arc, by arc length. Starting from its end means running it
        // backwards, hence the reversed orientation below.
        const double ts = KtSweepTo(C.D, pl) * r, te = (KtArcSweep(C.D) - KtSweepTo(C.D, pl)) * r;
        if (te < ts)
            C.D = DUGA{!C.D.ORN, C.D.pl2, E.D.pl1, C.D.pl3};
        else
            C.D.pl2 = E.D.pl2;
    } else {
        // Cut from a circle: almost all the way round from the start.
        fromCircle = true;
        // The end is placed 0.2 radians before the start, seen in the direction of travel, so the
        // other cut of the circle is met on the way.
        const double a = KtAngle(C.D.pl3, C.D.pl1) + (C.D.ORN ? -KtArcGap : KtArcGap);
        const double r = KtArcR(C.D);
        C.D.pl2 = {C.D.XDC() + r * std::cos(a), C.D.YDC() + r * std::sin(a)};
    }
    // Side rule: the inner point right of the travel direction at pl takes
    // the rightmost turns.
    const double dir = KtLeaveDir(C, pl);
    // The sign of this product tells the side of P. Travelling along +x it is simply P.yp - pl.yp,
    // so a point below the line gives a negative value and the right-hand rule.
    const double cross = std::cos(dir) * (P.yp - pl.yp) - std::sin(dir) * (P.xp - pl.xp);
    const bool ruleR = cross < 0;
    const Pnt S = KtPieceStart(C);
    const Primitiv startPiece = C;
    TKtScratch scratch;
    TKtNode node;
    TMprim cands;
    bool closed = false;
    for (int step = 0; step < MaxSteps; ++step) {
        res.Steps = step + 1;
        KtNextNode(Scene, C, scratch, node);
        // A dead end: the piece is added at its full length and its far end becomes the open end.
        if (!node.Found) {
            KtAddPiece(C, Contour, known);
            break;
        }
        // Candidates are taken from C before it is cut at the node; afterwards the part beyond the
        // node would be gone.
        cands.AllClear();
        KtCandidates(Scene, C, node, cands);
        Primitiv arriving = C;
        KtCutAt(arriving, node.X);
        KtAddPiece(arriving, Contour, known);
        // C becomes the cut piece, so if the walk stops here its end is the node, and the closing
        // test after the loop looks at the right point.
        C = arriving;
        if (std::fabs(node.X.xp - S.xp) <= KtCloseTol && std::fabs(node.X.yp - S.yp) <= KtCloseTol) {
            closed = true;
            break;
        }
        const int next = KtChoose(arriving, node.X, cands, ruleR);
        if (next < 0)
            break;
        C = cands.Items[size_t(next)].P;
        // When the first turn stays on the circle the walk began on, the candidate ends at the
        // same stop 0.2 radians short. Its end is moved to S so that this arc can reach the start.
        if (step == 0 && fromCircle && C.npr == ekDug && PntEqual(C.D.pl3, startPiece.D.pl3) &&
            std::fabs(KtArcR(C.D) - KtArcR(startPiece.D)) < DraftState().DraftTolerance)
            C.D.pl2 = S;
    }
    (void)closed;
    // Closing is judged by PntEqual on the last end and S, apart from the wider KtCloseTol that
    // stops the walk. OpenEnd is set only when they differ.
    res.Zamknut = PntEqual(KtPieceEnd(C), S);
    if (!res.Zamknut)
        res.OpenEnd = KtPieceEnd(C);
    return res;
}
