// Edge banding of a panel's contour: the flat band list distributed onto the
// contour edges and collected back, the offset of one line, circle or arc,
// and the contour trimmed (or extended) by the bands of its edges.
#include "draft2d/legacy/UnitMebD.h"

#include "draft2d/model/DraftPick.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

TKrepegPtr KromkaCopyBand(const TKrepeg &K)
{
    // Every edge owns its own copies, so later changes to the panel's band list do not reach them
    // until NewKromka runs again.
    return TKrepegPtr(K.Copy().release());
}

double KromkaRadius(const DUGA &D)
{
    // Measured from the start point, pl1, with pl3 as the centre; the end point is taken to lie at
    // the same distance.
    return std::hypot(D.pl1.xp - D.pl3.xp, D.pl1.yp - D.pl3.yp);
}

// The point of the circle about C of radius R in the direction of P.
Pnt KromkaOnRadius(const Pnt &C, const Pnt &P, double R)
{
    const double d = std::hypot(P.xp - C.xp, P.yp - C.yp);
    // A point on the centre gives no direction, so the one along +x is used. Otherwise the point
    // is scaled: centre (0, 0), P (3, 4) and R 10 give (6, 8).
    if (d <= 0)
        return {C.xp + R, C.yp};
    return {C.xp + (P.xp - C.xp) * R / d, C.yp + (P.yp - C.yp) * R / d};
}

// The arc about the same centre at radius R (same direction and end angles).
DUGA KromkaArcAtRadius(const DUGA &D, double R)
{
    DUGA r = D;
    r.pl1 = KromkaOnRadius(D.pl3, D.pl1, R);
    r.pl2 = KromkaOnRadius(D.pl3, D.pl2, R);
    return r;
}

// Start and end of a chained element in its direction.
void KromkaEnds(const TElement &E, Pnt &A, Pnt &B)
{
    // Other kinds leave A and B unset, so callers sort out splines and circles first.
    if (E.nom == ekLin) {
        A = static_cast<const TLin &>(E).Tli.pl1;
        B = static_cast<const TLin &>(E).Tli.pl2;
    } else if (E.nom == ekDug) {
        A = static_cast<const TDug &>(E).Tdu.pl1;
        B = static_cast<const TDug &>(E).Tdu.pl2;
    }
}

void KromkaReverse(TElement &E)
{
    if (E.nom == ekLin) {
        auto &l = static_cast<TLin &>(E);
        l.SetGeom(LIN{l.Tli.pl2, l.Tli.pl1});
    } else if (E.nom == ekDug) {
        auto &d = static_cast<TDug &>(E);
        DUGA g = d.Tdu;
        // Swapping the ends alone would describe the rest of the circle; turning the direction as
        // well keeps the same arc, run the other way.
        std::swap(g.pl1, g.pl2);
        g.ORN = !g.ORN;
        d.SetGeom(g);
    }
}

void KromkaSetStart(TElement &E, const Pnt &P)
{
    if (E.nom == ekLin) {
        auto &l = static_cast<TLin &>(E);
        l.SetGeom(LIN{P, l.Tli.pl2});
    } else if (E.nom == ekDug) {
        auto &d = static_cast<TDug &>(E);
        DUGA g = d.Tdu;
        // The centre stays, so P has to lie on the arc's circle: KromkaRadius reads the radius
        // from this point.
        g.pl1 = P;
        d.SetGeom(g);
    }
}

void KromkaSetEnd(TElement &E, const Pnt &P)
{
    if (E.nom == ekLin) {
        auto &l = static_cast<TLin &>(E);
        l.SetGeom(LIN{l.Tli.pl1, P});
    } else if (E.nom == ekDug) {
        auto &d = static_cast<TDug &>(E);
        DUGA g = d.Tdu;
        g.pl2 = P;
        d.SetGeom(g);
    }
}

bool KromkaChainable(const TElement &E)
{
    // Elements with any other line type are no part of the outline and are dropped by the
    // chaining.
    return (E.tipl == ltMain || E.tipl == ltOwnWidth) &&
           (E.nom == ekLin || E.nom == ekOkr || E.nom == ekDug || E.nom == ekSplain);
}

// The contour's outline elements chained end to end, circles first, each
// element numbered with its contour (inkont from 1). Unlike the model's
// chaining, neighbours on one line stay apart: a banded edge and its straight
// continuation are two edges.
void KromkaChain(TOblBufer &W)
{
    std::vector<std::unique_ptr<TElement>> circles, items;
    while (W.Count() > 0) {
        // Taken from the end and turned round below, which restores the original order. What
        // cannot be chained is freed here.
        std::unique_ptr<TElement> e = W.Extract(W.Count() - 1);
        if (!KromkaChainable(*e))
            continue;
        (e->nom == ekOkr ? circles : items).push_back(std::move(e));
    }
    std::reverse(circles.begin(), circles.end());
    std::reverse(items.begin(), items.end());
    int number = 0;
    for (auto &c : circles) {
        // Each circle is a contour of its own. KromkaTrim counts on the circles standing at the
        // front of the list.
        c->inkont = ++number;
        W.Add(std::move(c));
    }
    std::vector<bool> used(items.size(), false);
    for (size_t first = 0; first < items.size(); ++first) {
        if (used[first])
            continue;
        ++number;
        std::vector<TElement *> chain;
        used[first] = true;
        TElement *f = items[first].get();
        f->inkont = number;
        // A spline is not joined to its neighbours; it makes a contour with a number to itself.
        if (f->nom == ekSplain) {
            W.Add(std::move(items[first]));
            continue;
        }
        Pnt start, end;
        KromkaEnds(*f, start, end);
        std::vector<size_t> order{first};
        std::vector<size_t> front;
        bool grown = true;
        // The chain grows at both ends until it closes or a whole pass adds nothing, which leaves
        // an open chain.
        while (grown && !PntEqual(start, end)) {
            grown = false;
            // Elements before first are all used by now, so the search can start after it.
            for (size_t i = first + 1; i < items.size(); ++i) {
                if (used[i] || items[i]->nom == ekSplain)
                    continue;
                Pnt a, b;
                KromkaEnds(*items[i], a, b);
                if (PntEqual(a, end) || PntEqual(b, end)) {
                    // The element touches the chain with its far end and is turned round, so that
                    // all members run the same way.
                    if (!PntEqual(a, end))
                        KromkaReverse(*items[i]);
                    KromkaEnds(*items[i], a, end);
                    order.push_back(i);
                } else if (PntEqual(a, start) || PntEqual(b, start)) {
                    if (!PntEqual(b, start))
                        KromkaReverse(*items[i]);
                    KromkaEnds(*items[i], start, b);
                    // Elements put before the start are gathered nearest first: with A1 joined
                    // before B, and A0 then before A1, front holds A1, A0. Writing it backwards
                    // gives A0, A1, B.
                    front.push_back(i);
                } else {
                    continue;
                }
                used[i] = true;
                items[i]->inkont = number;
                grown = true;
                if (PntEqual(start, end))
                    break;
            }
        }
        for (auto it = front.rbegin(); it != front.rend(); ++it)
            W.Add(std::move(items[*it]));
        for (size_t i : order)
            W.Add(std::move(items[i]));
    }
}

// The crossing of two chained neighbours nearest to Near; False when they
// do not meet (parallel lines, arcs apart).
bool KromkaJoint(const TElement &A, const TElement &B, const Pnt &Near, Pnt &P)
{
    // An arc is met as its whole circle, so a shortened or lengthened neighbour can still find the
    // joint beyond the arc's present end.
    auto circleOf = [](const TElement &E) {
        const DUGA &d = static_cast<const TDug &>(E).Tdu;
        return OKR{d.pl3, KromkaRadius(d)};
    };
    int n = 0;
    Pnt p1, p2;
    if (A.nom == ekLin && B.nom == ekLin) {
        n = 1;
        LinLinIntersectEx(static_cast<const TLin &>(A).Tli, static_cast<const TLin &>(B).Tli, n, P);
        return n == 1;
    }
    if (A.nom == ekLin && B.nom == ekDug) {
        const LIN &l = static_cast<const TLin &>(A).Tli;
        LineOkrPoints(circleOf(B), l, n, p1, p2, PntAngle(l.pl1, l.pl2));
    } else if (A.nom == ekDug && B.nom == ekLin) {
        const LIN &l = static_cast<const TLin &>(B).Tli;
        LineOkrPoints(circleOf(A), l, n, p1, p2, PntAngle(l.pl1, l.pl2));
    } else if (A.nom == ekDug && B.nom == ekDug) {
        OkrOkrIntersect(circleOf(A), circleOf(B), n, p1, p2);
    } else {
        return false;
    }
    if (n == 1) {
        P = p1;
        return true;
    }
    if (n != 2)
        return false;
    // Of two crossings the one by the old corner is the joint; the other lies across the circle.
    // At equal distance the first is taken.
    P = PntDistance(p1, Near) <= PntDistance(p2, Near) ? p1 : p2;
    return true;
}

void KromkaReset(TElement &E)
{
    E.tipl = ltMain;
    E.tolst = -1;
}

// A point 0.2 beside the element (Inner: towards the centre of a circle or
// an arc, to the left of a line) and the same on the other side.
void KromkaTestPoints(const TElement &E, Pnt &Inner, Pnt &Outer)
{
    const double d = 0.2;
    if (E.nom == ekLin) {
        const LIN &l = static_cast<const TLin &>(E).Tli;
        const Pnt m = LinMiddle(l);
        // A quarter turn from the line's direction points to its left: for (0, 0) to (10, 0) Inner
        // is (5, 0.2) and Outer (5, -0.2).
        const double a = PntAngle(l.pl1, l.pl2) + std::numbers::pi / 2;
        Inner = {m.xp + d * std::cos(a), m.yp + d * std::sin(a)};
        Outer = {m.xp - d * std::cos(a), m.yp - d * std::sin(a)};
    } else if (E.nom == ekOkr) {
        const OKR &o = static_cast<const TOkr &>(E).TOk;
        Inner = {o.pl1.xp + o.RO - d, o.pl1.yp};
        Outer = {o.pl1.xp + o.RO + d, o.pl1.yp};
    } else {
        const DUGA &g = static_cast<const TDug &>(E).Tdu;
        const double r = KromkaRadius(g);
        const Pnt m = DugaMiddle(g);
        Inner = KromkaOnRadius(g.pl3, m, r - d);
        Outer = KromkaOnRadius(g.pl3, m, r + d);
    }
}

// Even-odd test of P against the outline W (a ray along +x): the side a
// band's test point lies on. One pass over the elements, no crossing lists.
bool KromkaInside(const Pnt &P, const TOblBufer &W)
{
    bool in = false;
    for (int i = 0; i < W.Count(); ++i) {
        const TElement &e = *W.Items(i);
        if (e.nom == ekLin) {
            const LIN &l = static_cast<const TLin &>(e).Tli;
            // An end exactly on the ray counts as below it, so a corner shared by two lines is
            // counted once: at height 5 the line from 0 to 5 does not count, the one from 5 to 10
            // does. Level lines never pass, which also rules out a division by zero.
            if ((l.yl1() > P.yp) != (l.yl2() > P.yp)) {
                const double x = l.xl1() + (P.yp - l.yl1()) * (l.xl2() - l.xl1()) / (l.yl2() - l.yl1());
                if (x > P.xp)
                    in = !in;
            }
        } else if (e.nom == ekOkr) {
            const OKR &o = static_cast<const TOkr &>(e).TOk;
            // From inside a circle the ray leaves it once; from outside it crosses twice or not at
            // all, so only a point inside changes the answer.
            if (std::hypot(P.xp - o.pl1.xp, P.yp - o.pl1.yp) < o.RO)
                in = !in;
        } else if (e.nom == ekDug) {
            const DUGA &d = static_cast<const TDug &>(e).Tdu;
            const double r = KromkaRadius(d), dy = P.yp - d.pl3.yp;
            // A ray that misses or merely touches the circle does not change sides.
            if (std::abs(dy) >= r)
                continue;
            const double dx = std::sqrt(r * r - dy * dy);
            // Both crossings with the full circle are tried; each counts only if it lies to the
            // right of P and on the arc itself.
            for (double x : {d.pl3.xp - dx, d.pl3.xp + dx}) {
                // An end point counts for the end above the ray only, as a line's does.
                if (x <= P.xp)
                    continue;
                const Pnt q{x, P.yp};
                if (!PntOnDuga(q, d))
                    continue;
                if ((PntEqual(q, d.pl1) && d.pl2.yp <= P.yp) || (PntEqual(q, d.pl2) && d.pl1.yp <= P.yp))
                    continue;
                in = !in;
            }
        } else if (e.nom == ekSplain && e.NestedBufer()) {
            // The pieces in the spline's nested buffer give their own odd or even count, which is
            // added to that of the rest.
            if (KromkaInside(P, *e.NestedBufer()))
                in = !in;
        }
    }
    return in;
}

// Puts the offset geometry Rec into the element.
void KromkaApply(TElement &E, const Primitiv &Rec)
{
    if (E.nom == ekLin)
        static_cast<TLin &>(E).SetGeom(Rec.L);
    else if (E.nom == ekOkr)
        static_cast<TOkr &>(E).SetGeom(Rec.O);
    else if (E.nom == ekDug)
        static_cast<TDug &>(E).SetGeom(Rec.D);
}

} // namespace

// ---------------------------------------------------------------------------
// Offsets of one element

bool OffsetPrimitivToPoint(const Pnt &P, const Primitiv &Src, Primitiv &Dst, double D)
{
    // Dst starts as a copy, so it holds the source geometry when D is 0 and also when the offset
    // fails.
    Dst = Src;
    if (D == 0)
        return true;
    switch (Src.npr) {
    case ekLin: {
        double a, b, c;
        LinEquation(Src.L, a, b, c);
        const double n2 = a * a + b * b;
        if (n2 <= 0)
            return false;
        // Changing c by D times the length of (a, b) moves the line by D. For a = 0, b = 2, c = 0
        // and D = 3 the change is 6, giving y = -3 and y = 3; a P at (0, 5) picks y = 3.
        const double k = D * std::sqrt(n2);
        const double c1 = c + k, c2 = c - k;
        const double cc = std::abs(a * P.xp + b * P.yp + c1) <= std::abs(a * P.xp + b * P.yp + c2) ? c1 : c2;
        // Each end drops square onto the new line, so the length is kept and the corners are left
        // open until KromkaTrim joins them.
        auto foot = [&](const Pnt &Q) {
            const double t = (a * Q.xp + b * Q.yp + cc) / n2;
            return Pnt{Q.xp - a * t, Q.yp - b * t};
        };
        Dst.L = {foot(Src.L.pl1), foot(Src.L.pl2)};
        return true;
    }
    case ekOkr: {
        // With radius 10 and D 2, a point at distance 9.8 from the centre gives 8 and one at 10.2
        // gives 12. An offset inwards by the whole radius or more is refused.
        const double r = PntDistance(P, Src.O.pl1) >= Src.O.RO ? Src.O.RO + D : Src.O.RO - D;
        if (r <= 0)
            return false;
        Dst.O.RO = r;
        return true;
    }
    case ekDug: {
        // Outside: farther from the centre than the start point.
        const double r0 = KromkaRadius(Src.D);
        const double r = PntDistance(P, Src.D.pl3) > r0 ? r0 + D : r0 - D;
        if (r <= 0)
            return false;
        Dst.D = KromkaArcAtRadius(Src.D, r);
        return true;
    }
    default:
        return false;
    }
}

bool OffsetPrimitivBySide(const Primitiv &Src, bool Left, Primitiv &Dst, double D)
{
    Dst = Src;
    if (Src.npr == ekLin) {
        // Left is seen along the direction of the line: from (0, 0) to (10, 0) with D 3 the left
        // offset lies at y = 3.
        const double a = PntAngle(Src.L.pl1, Src.L.pl2) + (Left ? std::numbers::pi / 2 : -std::numbers::pi / 2);
        const Pnt v{D * std::cos(a), D * std::sin(a)};
        Dst.L = {Src.L.pl1 + v, Src.L.pl2 + v};
        return true;
    }
    if (Src.npr == ekDug) {
        // The left of a counterclockwise arc is its centre's side.
        const double r0 = KromkaRadius(Src.D);
        // For radius 10 and D 2 the left side gives 8 on a counterclockwise arc and 12 on a
        // clockwise one.
        const double r = (Left == Src.D.ORN) ? r0 - D : r0 + D;
        if (r <= 0)
            return false;
        Dst.D = KromkaArcAtRadius(Src.D, r);
        return true;
    }
    // A circle has no start or direction to tell left from right, so it is refused, as are
    // splines.
    return false;
}

void ArcEndTangent(const DUGA &Arc, bool AtStart, LIN &Seg)
{
    const Pnt p = AtStart ? Arc.pl1 : Arc.pl2;
    const double r = KromkaRadius(Arc);
    // The segment follows the arc's direction and is as long as its radius: with centre (0, 0) and
    // a counterclockwise start at (5, 0) it runs to (5, 5).
    const double a = PntAngle(Arc.pl3, p) + (Arc.ORN ? std::numbers::pi / 2 : -std::numbers::pi / 2);
    Seg = {p, Pnt{p.xp + r * std::cos(a), p.yp + r * std::sin(a)}};
}

// ---------------------------------------------------------------------------
// The panel's band list and its contour edges

void TBlockM::OldKromka()
{
    // The flat list is rebuilt from what the edges carry, so a band that NewKromka could attach to
    // no edge is gone afterwards. Without a contour the list ends up empty.
    OblRasklad.AllClear();
    TOblBufer *k = KonturPaneli();
    if (!k)
        return;
    for (int i = 0; i < k->Count(); ++i) {
        TElement &e = *k->Items(i);
        if (!e.MasKromka.empty()) {
            for (const TKrepegPtr &b : e.MasKromka)
                OblRasklad.Add(b->Copy());
        } else if (e.tipl == ltOwnWidth) {
            // An edge still marked as banded but holding no band goes back to the plain outline
            // type.
            KromkaReset(e);
        }
    }
}

void TBlockM::NewKromka()
{
    TOblBufer *k = KonturPaneli();
    if (!k)
        return;
    for (int i = 0; i < k->Count(); ++i) {
        TElement &e = *k->Items(i);
        // All edges are stripped before any band is put on; otherwise a second call would add the
        // same bands and widths again.
        e.MasKromka.clear();
        KromkaReset(e);
    }
    static const TElemKinds edges = MakeElemKinds({ekLin, ekOkr, ekDug});
    for (int j = 0; j < OblRasklad.Count(); ++j) {
        const TKrepeg &band = *OblRasklad.Items(j);
        Primitiv rec;
        FindNearestElem(*k, edges, band.tp2, rec);
        // A band goes to the edge nearest its tp2, and only if that edge is no more than 1 away
        // and lies directly in the contour. A band that fits none stays in the list but on no
        // edge.
        if (rec.npr == 0 || rec.MIN > 1 || rec.OblAdres != k || rec.adres < 0 || rec.adres >= k->Count())
            continue;
        TElement &e = *k->Items(rec.adres);
        e.MasKromka.push_back(KromkaCopyBand(band));
        if (e.tipl == ltOwnWidth) {
            e.tolst += band.Dlina;
        } else {
            e.tipl = ltOwnWidth;
            e.tolst = band.Dlina;
        }
    }
}

// ---------------------------------------------------------------------------
// Trimming by the bands

namespace {

// The offset planned for the element at the same index of the working outline. All are worked out
// before the first edge moves.
struct TKromkaMark
{
    bool Marked = false;
    double Dist = 0;
    Pnt Toward;
};

// Re-joins the banded edges of W with their neighbours in their contours.
void KromkaTrim(TOblBufer &W, bool KeepBanded)
{
    int n0 = 0;
    // Circles have no neighbours to join and need only their line type reset. The count and the
    // ranges below hold only for a list in the order KromkaChain leaves.
    while (n0 < W.Count() && W.Items(n0)->nom == ekOkr) {
        if (!KeepBanded)
            KromkaReset(*W.Items(n0));
        ++n0;
    }
    for (int i = n0; i < W.Count(); ++i) {
        TElement &e = *W.Items(i);
        // Only edges that carry a band have been moved; a joint between two edges without one is
        // still good.
        if (e.tipl != ltOwnWidth)
            continue;
        if (!KeepBanded)
            KromkaReset(e);
        if (e.nom == ekOkr || e.nom == ekSplain)
            continue;
        // The contour's range around i.
        int lo = i, hi = i;
        while (lo > n0 && W.Items(lo - 1)->inkont == e.inkont)
            --lo;
        while (hi + 1 < W.Count() && W.Items(hi + 1)->inkont == e.inkont)
            ++hi;
        if (hi == lo)
            continue;
        // The contour is taken as a ring: in a range from 4 to 7 the edge before 4 is 7 and the
        // edge after 7 is 4.
        TElement &prev = *W.Items(i == lo ? hi : i - 1);
        TElement &next = *W.Items(i == hi ? lo : i + 1);
        Pnt a, b, p;
        KromkaEnds(e, a, b);
        // Both sides of the joint get the same point, so the contour stays connected. Where the
        // two do not meet, both keep their ends.
        if (prev.nom != ekSplain && KromkaJoint(prev, e, a, p)) {
            KromkaSetStart(e, p);
            KromkaSetEnd(prev, p);
        }
        KromkaEnds(e, a, b);
        if (next.nom != ekSplain && KromkaJoint(e, next, b, p)) {
            KromkaSetEnd(e, p);
            KromkaSetStart(next, p);
        }
    }
}

} // namespace

void TBlockM::UrezaliNew(const TOblBufer &Obl, TOblBufer &OblN, int kak) const
{
    TDraftValueScope<bool> off(DraftState().DrawOff, true);
    // Cleared before Obl is read, so the two must be different buffers.
    OblN.AllClear();
    // An odd kak moves edges into the panel and an even one outwards. Only 0 and 1 allow the
    // second pass, which applies Param1.
    const bool inward = (kak & 1) != 0;
    TOblBufer w(TempLayerNumber), w0(TempLayerNumber);
    w.CopyObl(Obl);
    w0.CopyObl(Obl);
    bool secondDue = false;
    for (int pass = 1; pass <= 2; ++pass) {
        KromkaChain(w);
        std::vector<TKromkaMark> marks(size_t(w.Count()));
        bool any = false;
        for (int i = 0; i < w.Count(); ++i) {
            TElement &e = *w.Items(i);
            if (e.tipl != ltOwnWidth || e.nom == ekSplain)
                continue;
            double s1 = 0, s2 = 0;
            for (const TKrepegPtr &b : e.MasKromka) {
                // Outward trimming leaves out bands with TipIz below 2 completely, their Param1
                // included.
                if (!inward && b->TipIz < 2)
                    continue;
                if (pass == 1) {
                    // Inwards the bands with TipIz below 2 count, outwards the others. On inward
                    // trimming a band with Dlina 2 and Param1 0.5 moves its edge 2 in, then 0.5
                    // back out, 1.5 in all.
                    if ((b->TipIz < 2) == inward)
                        s1 += b->Dlina;
                    if (b->Param1 != 0)
                        secondDue = true;
                } else if (kak <= 1) {
                    s2 += b->Param1;
                }
            }
            Pnt in, out;
            KromkaTestPoints(e, in, out);
            TKromkaMark &m = marks[size_t(i)];
            if (s2 != 0) {
                // The second pass goes outwards in both modes, so the test point outside the
                // outline is the target.
                m = {true, s2, KromkaInside(in, w0) ? out : in};
            } else if (s1 != 0) {
                // The side is tested rather than taken from the edge's direction, which also
                // serves holes. Just within a hole of radius 10 the even-odd test says outside, so
                // an inward offset of 2 aims at the outer point and the hole grows to 12.
                m = {true, s1, KromkaInside(in, w0) == inward ? in : out};
            }
        }
        for (int i = 0; i < w.Count(); ++i) {
            const TKromkaMark &m = marks[size_t(i)];
            if (!m.Marked)
                continue;
            TElement &e = *w.Items(i);
            Primitiv src, dst;
            src.npr = e.nom;
            e.DaiGeom(src);
            // An arc or circle that would vanish keeps its geometry.
            if (OffsetPrimitivToPoint(m.Toward, src, dst, m.Dist)) {
                KromkaApply(e, dst);
                any = true;
            }
        }
        const bool more = pass == 1 && secondDue && kak <= 1;
        // Before a second inward pass the edges must keep their banded type, since that pass skips
        // every edge without it.
        if (any)
            KromkaTrim(w, more && inward);
        if (!more)
            break;
        // The second pass tests its sides against the outline as the first one left it.
        w0.AllClear();
        w0.CopyObl(w);
    }
    // The result holds only the chained outline elements, circles first, even when no edge was
    // moved.
    OblN.CopyObl(w);
}

void TBlockM::Urezali(const TOblBufer &Obl, TOblBufer &OblN, bool wnutri) const
{
    // Both values passed allow the second pass, so Param1 is applied either way.
    UrezaliNew(Obl, OblN, wnutri ? 1 : 0);
}
