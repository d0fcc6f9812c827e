#include "geometry/ContourContainment2d.h"

#include "geometry/ContourNesting2d.h"
#include "geometry/GeomAlgorithm2d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace NestingDetail {

using Elements2dDetail::IsExactly;

// Whether a closed contour runs clockwise, Twice being its TAreaSum. Read
// from the sign of its area, which no single element can mislead: the probe
// beside the first element that IsClockOtherWise uses lands on the wrong side
// when that element is tiny, or doubles back inside the tolerance. Contours
// of no area to speak of, and circles and ellipses alone, are left to
// IsClockOtherWise.
bool ClockwiseByArea(double Twice, const T2DElemList &Contour)
{
    if (!(std::abs(Twice) > 2 * GeomAccuracy * GeomAccuracy))
        return Contour.IsClockOtherWise();
    return Twice < 0;
}

// The full sum, unless Quick (a quick sum of Contour, 0, 1 or -1) tells.
bool RunsClockwise(const T2DElemList &Contour, int Quick)
{
    if (Quick >= 0)
        return Quick == 1;
    TAreaSum sum;
    for (const T2DElement *e : Contour)
        sum.Add(e);
    return ClockwiseByArea(sum.Finish(), Contour);
}

// A contour's box, as its Gabarits gives it; lines are measured in place
// rather than through a virtual call each. With Quick, also the quick
// answer of its area sum (TAreaSum::QuickClockwise), in the same pass over
// the elements.
TBox RawBoxOf(const T2DElemList &L, int *Quick)
{
    TBox b;
    TAreaSum sum(true);
    if (!IsExactly<TOrderedContour>(L) && !IsExactly<TNestedContour>(L) && !IsExactly<T2DElemList>(L)) {
        L.Gabarits(b.Min, b.Max);
        if (Quick) {
            for (const T2DElement *e : L)
                sum.Add(e);
            sum.Finish();
            *Quick = sum.QuickClockwise();
        }
        return b;
    }
    bool first = true;
    for (const T2DElement *e : L) {
        if (!e)
            continue;
        T2DPoint mn, mx;
        if (e->ElType() == etLine && IsExactly<T2DLine>(*e)) {
            const T2DLine &l = static_cast<const T2DLine &>(*e);
            mn = Min2D(l.Pos1, l.Pos2);
            mx = Max2D(l.Pos1, l.Pos2);
        } else
            e->Gabarits(mn, mx);
        if (first) {
            b.Min = mn;
            b.Max = mx;
            first = false;
        } else {
            b.Min = Min2D(b.Min, mn);
            b.Max = Max2D(b.Max, mx);
        }
        if (Quick)
            sum.Add(e);
    }
    if (first)
        L.T2DElement::Gabarits(b.Min, b.Max);
    if (Quick) {
        sum.Finish();
        *Quick = sum.QuickClockwise();
    }
    return b;
}





// Stable counting sort of V by Key, a value in 0..N-1, through Out.
template <class T, class F>
void CountingSort(std::vector<T> &V, int N, F Key, std::vector<int> &Count, std::vector<T> &Out)
{
    Count.assign(size_t(N) + 1, 0);
    for (const T &x : V)
        ++Count[size_t(Key(x)) + 1];
    for (size_t i = 1; i < Count.size(); ++i)
        Count[i] += Count[i - 1];
    Out.resize(V.size());
    for (const T &x : V)
        Out[size_t(Count[size_t(Key(x))]++)] = x;
    V.swap(Out);
}

// Up to this many boxes are paired without the grid.
constexpr int DirectPairs = 24;

// Sets S.Pairs to the pairs (i, k), i < k, whose widened boxes overlap, in
// index order: the only pairs where one contour can lie inside the other. A
// box with NaN in it, or turned inside out, along the axis on which the boxes
// are spread out most pairs with every other box, which leaves those pairs to
// the exact test. The boxes are bucketed in a grid of about one cell per box
// (cells no smaller than the boxes on average); a pair is taken in the cell
// of the lower left corner of the boxes' common part, so only once.
void OverlapPairs(const std::vector<TBox> &Boxes, TNestScratch &S)
{
    const int n = static_cast<int>(Boxes.size());
    std::vector<TBoxPair> &pairs = S.Pairs;
    pairs.clear();
    if (n < 2)
        return;
    // The axis whose total spread is largest against the boxes' own size.
    double lo[2] = {GeomInfinity, GeomInfinity}, hi[2] = {-GeomInfinity, -GeomInfinity}, sum[2] = {0, 0};
    for (const TBox &b : Boxes) {
        lo[0] = std::min(lo[0], b.Min.x);
        hi[0] = std::max(hi[0], b.Max.x);
        lo[1] = std::min(lo[1], b.Min.y);
        hi[1] = std::max(hi[1], b.Max.y);
        sum[0] += b.Max.x - b.Min.x;
        sum[1] += b.Max.y - b.Min.y;
    }
    const bool useY = (hi[1] - lo[1]) * sum[0] > (hi[0] - lo[0]) * sum[1];
    // 0: in the grid; 1: odd, paired with everything; 2: reaching to
    // infinity, or NaN or turned inside out across that axis, compared with
    // every box that is not odd.
    std::vector<uint8_t> &kind = S.Kind;
    kind.assign(size_t(n), 0);
    std::vector<int> &regular = S.Regular, &odd = S.Odd, &wide = S.Wide;
    regular.clear();
    odd.clear();
    wide.clear();
    for (int i = 0; i < n; ++i) {
        const TBox &b = Boxes[size_t(i)];
        if (!(useY ? b.Min.y <= b.Max.y : b.Min.x <= b.Max.x)) {
            kind[size_t(i)] = 1;
            odd.push_back(i);
        } else if (std::isfinite(b.Min.x) && std::isfinite(b.Min.y) && std::isfinite(b.Max.x) &&
                   std::isfinite(b.Max.y) && b.Min.x <= b.Max.x && b.Min.y <= b.Max.y)
            regular.push_back(i);
        else {
            kind[size_t(i)] = 2;
            wide.push_back(i);
        }
    }
    if (odd.empty() && wide.empty() && n <= DirectPairs) {
        // A few boxes, all regular: every pair tested, in index order, which
        // is the order the grid's pairs are sorted into below.
        for (int a = 0; a + 1 < n; ++a) {
            const TBox &ba = Boxes[size_t(a)];
            for (int b = a + 1; b < n; ++b) {
                const TBox &bb = Boxes[size_t(b)];
                if ((ba.Max.x >= bb.Min.x) & (bb.Max.x >= ba.Min.x) & (ba.Max.y >= bb.Min.y) & (bb.Max.y >= ba.Min.y))
                    pairs.push_back(TBoxPair{a, b});
            }
        }
        return;
    }
    const auto add = [&pairs](int a, int b) { pairs.push_back(a < b ? TBoxPair{a, b} : TBoxPair{b, a}); };
    for (int a : odd)
        for (int b = 0; b < n; ++b)
            if (b != a && (kind[size_t(b)] != 1 || b > a))
                add(a, b);
    for (int a : wide)
        for (int b = 0; b < n; ++b)
            if (b != a && kind[size_t(b)] != 1 && (kind[size_t(b)] != 2 || b > a) &&
                BoxesOverlap(Boxes[size_t(a)], Boxes[size_t(b)]))
                add(a, b);

    const size_t nr = regular.size();
    if (nr >= 2) {
        double x0 = GeomInfinity, x1 = -GeomInfinity, y0 = GeomInfinity, y1 = -GeomInfinity, w = 0, h = 0;
        for (int i : regular) {
            const TBox &b = Boxes[size_t(i)];
            x0 = std::min(x0, b.Min.x);
            x1 = std::max(x1, b.Max.x);
            y0 = std::min(y0, b.Min.y);
            y1 = std::max(y1, b.Max.y);
            w += b.Max.x - b.Min.x;
            h += b.Max.y - b.Min.y;
        }
        const double sx = x1 - x0, sy = y1 - y0;
        const bool spreadX = sx > 0 && sx < GeomInfinity, spreadY = sy > 0 && sy < GeomInfinity;
        int gx = 1, gy = 1;
        if (spreadX && spreadY) {
            gx = int(std::clamp(std::round(std::sqrt(double(nr) * sx / sy)), 1.0, double(nr)));
            gy = int(std::clamp(std::round(double(nr) / gx), 1.0, double(nr)));
        } else if (spreadX)
            gx = int(nr);
        else if (spreadY)
            gy = int(nr);
        // Cells smaller than the boxes would only hold each box many times.
        if (spreadX && w > 0)
            gx = std::max(1, std::min(gx, int(std::min(double(nr), sx * double(nr) / w))));
        if (spreadY && h > 0)
            gy = std::max(1, std::min(gy, int(std::min(double(nr), sy * double(nr) / h))));
        double kx = spreadX ? gx / sx : 0, ky = spreadY ? gy / sy : 0;
        if (!(kx < GeomInfinity))
            kx = 0;
        if (!(ky < GeomInfinity))
            ky = 0;
        // Monotone in the coordinate, so a range of coordinates maps onto a
        // range of cells (the coordinates are finite; truncation is floor
        // here).
        const auto cellOf = [](double v, double v0, double k, int g) {
            return int(std::min(std::max((v - v0) * k, 0.0), double(g - 1)));
        };
        std::vector<int> &start = S.Start, &items = S.Items;
        start.assign(size_t(gx) * size_t(gy) + 1, 0);
        // The cells each box covers: x0, x1, y0, y1.
        std::vector<std::array<int, 4>> &span = S.Span;
        span.resize(size_t(n));
        for (int i : regular) {
            const TBox &b = Boxes[size_t(i)];
            span[size_t(i)] = {cellOf(b.Min.x, x0, kx, gx), cellOf(b.Max.x, x0, kx, gx), cellOf(b.Min.y, y0, ky, gy),
                               cellOf(b.Max.y, y0, ky, gy)};
        }
        const auto eachCell = [&](int i, auto f) {
            const std::array<int, 4> &sp = span[size_t(i)];
            for (int cy = sp[2]; cy <= sp[3]; ++cy)
                for (int cx = sp[0]; cx <= sp[1]; ++cx)
                    f(size_t(cx) + size_t(gx) * size_t(cy));
        };
        for (int i : regular)
            eachCell(i, [&](size_t c) { ++start[c + 1]; });
        for (size_t c = 1; c < start.size(); ++c)
            start[c] += start[c - 1];
        items.resize(size_t(start.back()));
        // Filled in ascending order of the boxes; each cell's start moves on
        // to the next one's and is put back after.
        for (int i : regular)
            eachCell(i, [&](size_t c) { items[size_t(start[c]++)] = i; });
        for (size_t c = start.size() - 1; c > 0; --c)
            start[c] = start[c - 1];
        start[0] = 0;
        // Every pair met is stored and the count moves on past the hits only:
        // whether boxes overlap is a coin toss that branches would keep
        // guessing wrong. The cells being monotone, the cell of the common
        // part's corner is the larger of the corners' cells.
        size_t len = pairs.size();
        for (int cy = 0; cy < gy; ++cy)
            for (int cx = 0; cx < gx; ++cx) {
                const size_t c = size_t(cx) + size_t(gx) * size_t(cy);
                const int from = start[c], to = start[c + 1];
                if (to - from < 2)
                    continue;
                const size_t most = size_t(to - from) * size_t(to - from - 1) / 2;
                if (pairs.size() < len + most)
                    pairs.resize(std::max(pairs.size() * 2, len + most));
                TBoxPair *out = pairs.data();
                for (int s = from; s + 1 < to; ++s) {
                    const int a = items[size_t(s)];
                    const TBox &ba = Boxes[size_t(a)];
                    const int ax = span[size_t(a)][0], ay = span[size_t(a)][2];
                    for (int t = s + 1; t < to; ++t) {
                        const int b = items[size_t(t)];
                        const TBox &bb = Boxes[size_t(b)];
                        // BoxesOverlap, for boxes without NaN.
                        const bool overlap = (ba.Max.x >= bb.Min.x) & (bb.Max.x >= ba.Min.x) &
                                             (ba.Max.y >= bb.Min.y) & (bb.Max.y >= ba.Min.y);
                        const bool homeX = std::max(ax, span[size_t(b)][0]) == cx;
                        const bool homeY = std::max(ay, span[size_t(b)][2]) == cy;
                        const bool home = homeX & homeY;
                        out[len] = TBoxPair{a, b};
                        len += size_t(overlap & home);
                    }
                }
            }
        pairs.resize(len);
    }
    CountingSort(pairs, n, [](const TBoxPair &p) { return p.K; }, S.Count, S.PairsSorted);
    CountingSort(pairs, n, [](const TBoxPair &p) { return p.I; }, S.Count, S.PairsSorted);
}

// Whether a point lies within Tol of an element of Contour; the common kinds
// are measured without a virtual call, most of them without a root.
bool Touches(const T2DElemList &Contour, const T2DPoint &P, double Tol)
{
    const double tol2 = Tol * Tol;
    // Margins wide enough that rounding cannot matter.
    const double far = 2 * Tol;
    for (const T2DElement *e : Contour) {
        if (!e)
            continue;
        switch (e->ElType()) {
        case etLine: {
            const T2DLine &l = static_cast<const T2DLine &>(*e);
            // Clearly beside the segment's box: nothing of it is near.
            if (P.x < std::min(l.Pos1.x, l.Pos2.x) - far || P.x > std::max(l.Pos1.x, l.Pos2.x) + far ||
                P.y < std::min(l.Pos1.y, l.Pos2.y) - far || P.y > std::max(l.Pos1.y, l.Pos2.y) + far)
                break;
            const T2DPoint d = l.Pos2 - l.Pos1, w = P - l.Pos1;
            const double len2 = Dot2D(d, d);
            const double t = len2 > 0 ? std::clamp(Dot2D(w, d) / len2, 0.0, 1.0) : 0.0;
            const T2DPoint q = w - d * t;
            if (Dot2D(q, q) <= tol2)
                return true;
            break;
        }
        case etArc: {
            const T2DArc &a = static_cast<const T2DArc &>(*e);
            // Clearly outside the circle's box (|x| + |y| bounds the radius)
            // and clearly beside the end point: nothing of the arc is near,
            // and no root needs taking.
            const T2DPoint v = P - a.Center, u = a.Pos1 - a.Center;
            const double reach = std::abs(u.x) + std::abs(u.y) + far;
            if ((std::abs(v.x) > reach || std::abs(v.y) > reach) &&
                (std::abs(P.x - a.Pos2.x) > far || std::abs(P.y - a.Pos2.y) > far))
                break;
            // Off the circle by more than Tol, only an end not quite on it
            // can be near.
            if (std::abs(Distance2D(P, a.Center) - a.ArcRadius()) > Tol) {
                if (Distance2D(P, a.Pos2) <= Tol)
                    return true;
                break;
            }
            if (Distance2D(a.ClosestPoint(P), P) <= Tol)
                return true;
            break;
        }
        case etCircle: {
            const T2DCircle &c = static_cast<const T2DCircle &>(*e);
            if (std::abs(Distance2D(P, c.Center) - c.CirRadius) <= Tol)
                return true;
            break;
        }
        default:
            if (Distance2D(e->ClosestPoint(P), P) <= Tol)
                return true;
            break;
        }
    }
    return false;
}

// Parameters along a line or arc (0: its start) and around a circle (0: the
// point IsInContour takes) at which LiesInside tries a point.
constexpr double LineParams[] = {0, 0.5, 0.25, 0.75};
constexpr double CircleParams[] = {0, 0.125, 0.375, 0.625};

// The K-th point LiesInside tries on E, a line, an arc or a circle.
inline T2DPoint ProbePoint(const T2DElement &E, int K)
{
    T2DPoint p;
    if (K == 0 && IsExactly<T2DCircle>(E)) {
        // PointOn(0) without the trigonometry: cos 0 = 1, sin 0 = 0.
        const T2DCircle &c = static_cast<const T2DCircle &>(E);
        p = T2DPoint{c.Center.x + 1.0 * c.CirRadius, c.Center.y + 0.0 * c.CirRadius};
    } else if (E.IsCircle())
        E.PointOn(CircleParams[K], p);
    else if (K == 0)
        p = StartOf(&E);
    else
        E.PointOn(LineParams[K], p);
    return p;
}


// The first point LiesInside tries on A; false when A does not start with a
// line, an arc or a circle (then it takes no point of its own).
bool FirstProbe(const T2DElemList &A, T2DPoint &P)
{
    const T2DElement *first = A.Count() > 0 ? A.Objects(0) : nullptr;
    if (!first || !(first->IsLine() || first->IsArc() || first->IsCircle()))
        return false;
    P = ProbePoint(*first, 0);
    return true;
}

// Whether contour A lies inside contour B (the two do not cross), read on one
// point of A. The point is the start of A's first element, as IsInContour
// takes it, unless that point lies on B: a contour touching another from
// inside or outside (a hole touching the outline, a circle inscribed in a
// square) then gets a parity of nothing in particular. Other points of A's
// first elements are tried, then of its other elements (at most a few
// hundred, spread along it), the first one clear of B decides. Where none
// is, A runs along B all the way round (a ring narrower than the tolerance,
// an outline drawn twice): of two such contours
// that do not cross, the smaller one lies inside, and IsInContour decides
// only between two of one area. BBox is B's box widened by the tolerance: a
// point of A outside it answers at once.
bool LiesInside(const T2DElemList &A, const T2DElemList &B, const TBox &BBox)
{
    const T2DElement *first = A.Count() > 0 ? A.Objects(0) : nullptr;
    if (!first || !(first->IsLine() || first->IsArc() || first->IsCircle()))
        return A.IsInContour(B);
    // Each probe walks B; past ProbedElements elements of A they are taken
    // evenly spread, so that an outline drawn twice costs a bounded number of
    // walks and not one per element.
    constexpr int ProbedElements = 256;
    const int step = std::max(1, A.Count() / ProbedElements);
    for (int i = 0; i < A.Count(); i += step) {
        const T2DElement *e = A.Objects(i);
        if (!e || !(e->IsLine() || e->IsArc() || e->IsCircle()))
            return A.IsInContour(B);
        for (int k = 0; k < 4; ++k) {
            const T2DPoint p = ProbePoint(*e, k);
            if (OutsideBox(p, BBox))
                return false;
            if (!Touches(B, p, 2 * GeomAccuracy))
                return B.IsPointInside(p);
        }
    }
    const auto area = [](const T2DElemList &L) {
        TAreaSum sum;
        double circles = 0;
        for (const T2DElement *e : L) {
            sum.Add(e);
            if (e && e->IsCircle())
                circles += Pi * static_cast<const T2DCircle *>(e)->CirRadius * static_cast<const T2DCircle *>(e)->CirRadius;
        }
        return std::abs(sum.Finish()) / 2 + circles;
    };
    const double a = area(A), b = area(B);
    if (std::abs(a - b) > GeomAccuracy * GeomAccuracy)
        return a < b;
    return A.IsInContour(B);
}

void ContainmentOf(const std::vector<const T2DElemList *> &Contours, std::vector<char> &Inside,
                   std::vector<int> &Level)
{
    const size_t n = Contours.size();
    TNestScratch s;
    s.Boxes.resize(n);
    for (size_t i = 0; i < n; ++i)
        s.Boxes[i] = Widened(RawBoxOf(*Contours[i]));
    Inside.assign(n * n, 0);
    Level.assign(n, 0);
    OverlapPairs(s.Boxes, s);
    const auto test = [&](size_t A, size_t B) {
        const TBox &a = s.Boxes[A], &b = s.Boxes[B];
        if (a.Min.x >= b.Min.x && a.Min.y >= b.Min.y && a.Max.x <= b.Max.x && a.Max.y <= b.Max.y &&
            LiesInside(*Contours[A], *Contours[B], b)) {
            Inside[A * n + B] = 1;
            ++Level[A];
        }
    };
    for (const TBoxPair &p : s.Pairs) {
        test(size_t(p.I), size_t(p.K));
        test(size_t(p.K), size_t(p.I));
    }
}

} // namespace NestingDetail
