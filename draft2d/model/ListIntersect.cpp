#include "draft2d/model/ListIntersect.h"

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"

#include <algorithm>
#include <cmath>

namespace {

// One element's intersections with the primitive: up to two points, or the
// element line's ends when the primitive line lies on it.
void IntersectPair(const Primitiv &Prim, const Primitiv &El, bool Infinite, int &N, Pnt &P1, Pnt &P2)
{
    N = IntersectSegments;
    P1 = P2 = Pnt{};
    const int a = Prim.npr, b = El.npr;
    if (a == ekLin && b == ekLin) {
        N = Infinite ? IntersectLines : IntersectSegments;
        LinLinIntersect(Prim.L, El.L, N, P1);
        if (N == IntersectCoincident) {
            P1 = El.L.pl1;
            P2 = El.L.pl2;
            N = IntersectTwo;
        } else if (N != IntersectOne)
            N = IntersectNone;
    } else if (a == ekLin && b == ekOkr)
        LinOkrIntersect(El.O, Prim.L, N, P1, P2);
    else if (a == ekLin && b == ekDug)
        LinDugaIntersect(El.D, Prim.L, N, P1, P2);
    else if (a == ekOkr && b == ekLin)
        LinOkrIntersect(Prim.O, El.L, N, P1, P2);
    else if (a == ekOkr && b == ekOkr)
        OkrOkrIntersect(Prim.O, El.O, N, P1, P2);
    else if (a == ekOkr && b == ekDug)
        OkrDugaIntersect(Prim.O, El.D, N, P1, P2);
    else if (a == ekDug && b == ekLin)
        LinDugaIntersect(Prim.D, El.L, N, P1, P2);
    else if (a == ekDug && b == ekOkr)
        OkrDugaIntersect(El.O, Prim.D, N, P1, P2);
    else if (a == ekDug && b == ekDug)
        DugaDugaIntersect(Prim.D, El.D, N, P1, P2);
    if (N != IntersectOne && N != IntersectTwo)
        N = IntersectNone;
}

bool OnElement(const Pnt &P, const Primitiv &El)
{
    switch (El.npr) {
    case ekLin:
        return PntOnLin(P, El.L);
    case ekOkr:
        return PntOnOkr(P, El.O);
    default:
        return PntOnDuga(P, El.D);
    }
}

} // namespace

void IntersectPrimWithList(const TOblBufer &List, const Primitiv &Prim, const Pnt &P, bool &OnElem, bool KeepAll,
                           bool Infinite, Tmas &Pts)
{
    for (int i = 0; i < List.Count(); ++i) {
        const TElement *e = List.Items(i);
        if (e->nom == ekBlock || e->nom == ekSplain) {
            if (const TOblBufer *nested = e->NestedBufer())
                IntersectPrimWithList(*nested, Prim, P, OnElem, KeepAll, Infinite, Pts);
            continue;
        }
        if (e->nom != ekLin && e->nom != ekOkr && e->nom != ekDug)
            continue;
        Primitiv el;
        el.npr = e->nom;
        e->DaiGeom(el);
        if (OnElement(P, el))
            OnElem = true;
        int n = 0;
        Pnt p[2];
        IntersectPair(Prim, el, Infinite, n, p[0], p[1]);
        for (int k = 0; k < n; ++k) {
            if (!KeepAll && el.npr != ekOkr && !OnElement(p[k], el))
                continue;
            if (Prim.npr == ekDug && !PntOnDuga(p[k], Prim.D))
                continue;
            Pts.push_back(Pmas{p[k], 0, false});
        }
    }
}

namespace {

// The lines of List, blocks and splines entered.
void CollectLines(const TOblBufer &List, std::vector<LIN> &Lines)
{
    for (int i = 0; i < List.Count(); ++i) {
        const TElement *e = List.Items(i);
        if (e->nom == ekBlock || e->nom == ekSplain) {
            if (const TOblBufer *nested = e->NestedBufer())
                CollectLines(*nested, Lines);
        } else if (e->nom == ekLin) {
            Primitiv r;
            e->DaiGeom(r);
            Lines.push_back(r.L);
        }
    }
}

// Q is a vertex where the contour only touches the height Y: every line
// ending at Q has its other end on the same side of Y (and there is one).
bool TouchingVertex(const Pnt &Q, double Y, const std::vector<LIN> &Lines)
{
    int above = 0, below = 0;
    for (const LIN &l : Lines) {
        const Pnt *other = PntEqual(l.pl1, Q) ? &l.pl2 : PntEqual(l.pl2, Q) ? &l.pl1 : nullptr;
        if (!other)
            continue;
        const double dy = other->yp - Y;
        if (std::fabs(dy) < DraftState().DraftTolerance)
            return false; // an edge along the ray: leave it to the count
        (dy > 0 ? above : below) += 1;
    }
    return above + below > 0 && (above == 0 || below == 0);
}

} // namespace

bool PointInContour(const Pnt &P, const TOblBufer &List)
{
    Tmas pts{Pmas{P, 0, true}};
    Primitiv ray;
    ray.npr = ekLin;
    ray.L = LIN{{P.xp - 1e6, P.yp}, {P.xp + 1e6, P.yp}};
    bool on = false;
    IntersectPrimWithList(List, ray, P, on, true, false, pts);
    if (on)
        return true;
    if (pts.size() < 2)
        return false;
    std::stable_sort(pts.begin(), pts.end(), [](const Pmas &a, const Pmas &b) { return a.tp.xp < b.tp.xp; });
    // A vertex shared by two edges is one crossing, and none where the
    // contour only touches the ray there.
    std::vector<LIN> lines;
    CollectLines(List, lines);
    Tmas merged;
    for (const Pmas &m : pts) {
        if (!merged.empty() && PntEqual(merged.back().tp, m.tp)) {
            merged.back().main = merged.back().main || m.main;
            continue;
        }
        merged.push_back(m);
    }
    const auto self = std::find_if(merged.begin(), merged.end(), [](const Pmas &m) { return m.main; });
    const auto crossings = std::count_if(self + 1, merged.end(),
                                         [&](const Pmas &m) { return !TouchingVertex(m.tp, P.yp, lines); });
    return crossings % 2 == 1;
}
