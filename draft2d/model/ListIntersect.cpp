/*
 * Finds where a line, circle or arc meets the elements of a buffer, and uses those points to tell
 * whether a point is inside a contour and to cut out the piece between two crossings.
 * IntersectPrimWithList walks the list, enters nested buffers and appends raw, unsorted points.
 * Its callers sort them by coordinate or by angle; the contour test merges equal neighbours and
 * the PieceOf functions step over them. Those functions take their two layers from the drafting
 * state, so without a current document they find no crossing.
 */
#include "draft2d/model/ListIntersect.h"

#include "draft2d/model/Typebuf.h"
#include "draft2d/model/TypebufOkn.h"
#include "draft2d/model/geom.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <cmath>

namespace {

// One element's intersections with the primitive: up to two points, or the
// element line's ends when the primitive line lies on it.
void IntersectPair(const Primitiv &Prim, const Primitiv &El, bool Infinite, int &N, Pnt &P1, Pnt &P2)
{
    // N goes in as the kind of intersection wanted and comes back as the outcome, so it must be
    // set before the call. Infinite changes it only for two lines.
    N = IntersectSegments;
    P1 = P2 = Pnt{};
    const int a = Prim.npr, b = El.npr;
    if (a == ekLin && b == ekLin) {
        N = Infinite ? IntersectLines : IntersectSegments;
        LinLinIntersect(Prim.L, El.L, N, P1);
        // One point cannot describe an overlap, so the list line's own ends stand for it, even
        // where they lie beyond Prim's ends.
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
    // The caller reads N as the number of points to take from an array of two, so any other
    // outcome code must become none.
    if (N != IntersectOne && N != IntersectTwo)
        N = IntersectNone;
}

// Whatever is neither line nor circle is tested as an arc, so El must already be one of the three
// kinds.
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

// OnElem is raised but never cleared and Pts only grows, so results add up over nested buffers and
// over several calls; the caller starts OnElem at false. A vertex shared by two elements can
// arrive once from each.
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
            // A full circle has no ends a point could lie beyond, so only points on lines and arcs
            // are tested here.
            if (!KeepAll && el.npr != ekOkr && !OnElement(p[k], el))
                continue;
            // KeepAll does not lift this test: it concerns the primitive's own extent, not the
            // list element's.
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
    // For Y = 10, two lines leaving Q for heights 15 and 20 give above = 2, below = 0: a touch.
    // Heights 15 and 5 give one each: the contour passes through.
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
    // Where no line ends at Q, as in the middle of an edge or on a circle, both counts are 0; the
    // answer is false and the point counts as a crossing.
    return above + below > 0 && (above == 0 || below == 0);
}

} // namespace

bool PointInContour(const Pnt &P, const TOblBufer &List)
{
    // P joins the list as the marked point, so that after sorting its place separates the
    // crossings on its left from those on its right.
    Tmas pts{Pmas{P, 0, true}};
    Primitiv ray;
    ray.npr = ekLin;
    // The ray is a segment reaching 1e6 to either side of P; edges farther away are not met.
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
        // The mark must survive merging: the search below relies on finding it, and self + 1 would
        // run past the end without it.
        if (!merged.empty() && PntEqual(merged.back().tp, m.tp)) {
            merged.back().main = merged.back().main || m.main;
            continue;
        }
        merged.push_back(m);
    }
    const auto self = std::find_if(merged.begin(), merged.end(), [](const Pmas &m) { return m.main; });
    // Odd means inside. For a square with x from 0 to 10, P at x = 5 has one crossing on its right
    // (10), while P at x = -5 has two (0 and 10).
    const auto crossings = std::count_if(self + 1, merged.end(),
                                         [&](const Pmas &m) { return !TouchingVertex(m.tp, P.yp, lines); });
    return crossings % 2 == 1;
}

// ---------------------------------------------------------------------------
// Pieces between crossings

namespace {

constexpr double TwoPi = 6.283185307179586;

// Layer 0 and the current layer of the current view (either may be absent).
std::array<const TOblBufer *, 2> PieceLayers()
{
    const TOblOkn *doc = DraftState().CurrentOblOkn;
    if (!doc)
        return {nullptr, nullptr};
    const TOblWid *v = doc->TekView();
    const TOblBufer *base = v && v->Count() > 0 ? v->Items(0) : nullptr;
    const TOblBufer *cur = doc->TekBufer();
    // When layer 0 is itself current it is returned once, so its elements are not searched twice.
    return {base, cur == base ? nullptr : cur};
}

// Absent layers are skipped. The zero point and the on flag only fill parameters; their result is
// not used.
Tmas Crossings(const Primitiv &Prim, std::initializer_list<const TOblBufer *> Lists)
{
    Tmas pts;
    bool on = false;
    for (const TOblBufer *l : Lists)
        if (l)
            IntersectPrimWithList(*l, Prim, Pnt{}, on, false, false, pts);
    return pts;
}

// The sort key along a segment: x, or y for a vertical one.
double AlongLine(const LIN &L, const Pnt &P)
{
    return RealEqual(L.xl1(), L.xl2()) ? P.yp : P.xp;
}

void SortBy(Tmas &Pts)
{
    std::stable_sort(Pts.begin(), Pts.end(), [](const Pmas &a, const Pmas &b) { return a.fi < b.fi; });
}

// The points of Pts along a segment, start and end included.
Tmas AlongSegment(const LIN &L, Tmas Cross, bool EndAlways)
{
    Tmas pts{Pmas{L.pl1, 0, false}};
    const bool any = !Cross.empty();
    for (Pmas &m : Cross)
        pts.push_back(m);
    if (any || EndAlways)
        pts.push_back(Pmas{L.pl2, 0, false});
    for (Pmas &m : pts)
        m.fi = AlongLine(L, m.tp);
    // Start first whatever the direction: sort by the key in the segment's sense.
    const double sense = AlongLine(L, L.pl2) >= AlongLine(L, L.pl1) ? 1 : -1;
    // A line from x = 10 to x = 0 crossed at 4 has keys 10, 4, 0; negated they become -10, -4, 0,
    // so ascending order still begins at the start.
    for (Pmas &m : pts)
        m.fi *= sense;
    SortBy(pts);
    return pts;
}

// Crossings that are not the element's own ends.
Tmas Interior(Tmas Pts, const Pnt &A, const Pnt &B)
{
    // A neighbour joined at an end, or the element itself found in the layer, yields the element's
    // own ends; these do not divide it.
    Pts.erase(std::remove_if(Pts.begin(), Pts.end(),
                             [&](const Pmas &m) { return PntEqual(m.tp, A) || PntEqual(m.tp, B); }),
              Pts.end());
    return Pts;
}

// The angle of P about C travelled from angle A0 in the sense Dir, [0, 2pi).
double Travel(const Pnt &C, const Pnt &P, double A0, double Dir)
{
    // In degrees, from A0 = 350 to a point at 10 the difference is -340. With Dir 1 the turn added
    // below makes it 20; with Dir -1 it is 340 already.
    double t = std::fmod((PntAngle(C, P) - A0) * Dir, TwoPi);
    return t < 0 ? t + TwoPi : t;
}

} // namespace

void PieceOfLine(const LIN &Line, LIN &Piece, const Pnt &P, bool &Found)
{
    Found = false;
    Piece = Line;
    Primitiv prim;
    prim.npr = ekLin;
    prim.L = Line;
    const auto layers = PieceLayers();
    const Tmas cross = Interior(Crossings(prim, {layers[0], layers[1]}), Line.pl1, Line.pl2);
    if (cross.empty())
        return;
    const Tmas pts = AlongSegment(Line, cross, true);
    const double sense = AlongLine(Line, Line.pl2) >= AlongLine(Line, Line.pl1) ? 1 : -1;
    // Only P's coordinate along the line counts, so P may lie beside it. If the key falls outside
    // the line's range, Found stays false and Piece stays the whole line.
    const double key = AlongLine(Line, P) * sense;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        if (PntEqual(pts[i].tp, pts[i + 1].tp))
            continue;
        if (key >= pts[i].fi && key <= pts[i + 1].fi) {
            Piece = LIN{pts[i].tp, pts[i + 1].tp};
            Found = true;
            return;
        }
    }
}

void PieceOfCircle(const OKR &Circle, DUGA &Piece, const Pnt &P, bool &Found)
{
    Found = false;
    Primitiv prim;
    prim.npr = ekOkr;
    prim.O = Circle;
    const auto layers = PieceLayers();
    Tmas pts = Crossings(prim, {layers[0], layers[1]});
    if (pts.empty())
        return;
    for (Pmas &m : pts)
        m.fi = PntAngle(Circle.pl1, m.tp);
    SortBy(pts);
    // Repeating the first crossing closes the ring, so the stretch over angle zero is examined
    // too. With a single distinct crossing both ends are equal and no piece is found.
    pts.push_back(pts.front());
    const double at = PntAngle(Circle.pl1, P);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const Pnt &a = pts[i].tp, &b = pts[i + 1].tp;
        if (PntEqual(a, b))
            continue;
        const double span = Travel(Circle.pl1, b, pts[i].fi, 1);
        // With crossings at 90 and 270 degrees and P at 0, the first pair has span 180 but t =
        // 270; the second, from 270 to 90, has t = 90 and is taken. The added turns keep the fmod
        // argument positive.
        const double t = std::fmod(at - pts[i].fi + 2 * TwoPi, TwoPi);
        if (t <= span) {
            Piece = DUGA{true, a, b, Circle.pl1};
            Found = true;
            return;
        }
    }
}

void PieceOfArc(const DUGA &Arc, DUGA &Piece, const Pnt &P, bool &Found)
{
    Found = false;
    Piece = Arc;
    Primitiv prim;
    prim.npr = ekDug;
    prim.D = Arc;
    const auto layers = PieceLayers();
    Tmas cross = Interior(Crossings(prim, {layers[0], layers[1]}), Arc.pl1, Arc.pl2);
    if (cross.empty())
        return;
    const double a0 = PntAngle(Arc.pl3, Arc.pl1), dir = Arc.ORN ? 1 : -1;
    Tmas pts{Pmas{Arc.pl1, 0, false}};
    for (const Pmas &m : cross)
        pts.push_back(Pmas{m.tp, Travel(Arc.pl3, m.tp, a0, dir), false});
    // Crossings are keyed by the angle travelled from the arc's start in its own direction, so the
    // end's key has to be the arc's sweep on the same scale.
    pts.push_back(Pmas{Arc.pl2, DugaAngle(Arc), false});
    SortBy(pts);
    const double key = Travel(Arc.pl3, P, a0, dir);
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        if (PntEqual(pts[i].tp, pts[i + 1].tp))
            continue;
        if (key >= pts[i].fi && key <= pts[i + 1].fi) {
            Piece = DUGA{Arc.ORN, pts[i].tp, pts[i + 1].tp, Arc.pl3};
            Found = true;
            return;
        }
    }
}

void SplitSegmentAtList(LIN &Segment, LIN &Second, const TOblBufer &Buffer, bool &Found)
{
    Primitiv prim;
    prim.npr = ekLin;
    prim.L = Segment;
    // The ends are not filtered out here, so a crossing at an end of the segment counts as well.
    const Tmas pts = AlongSegment(Segment, Crossings(prim, {&Buffer}), false);
    const size_t n = pts.size();
    Found = n > 2;
    if (!Found)
        return;
    // Crossings at 2, 4, 6 and 8 on a segment from 0 to 10 give n = 6: Segment becomes 2 to 4,
    // Second 6 to 8. With one crossing, n = 3: Segment runs from it to the end, Second from the
    // start to it.
    Segment = LIN{pts[1].tp, pts[2].tp};
    Second = LIN{pts[n - 3].tp, pts[n - 2].tp};
}
