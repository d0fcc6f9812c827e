// Containment and orientation tests of the nesting: contour boxes, area
// sums, the pairs of contours whose boxes overlap and the test whether one
// contour lies inside another. Not part of the library's interface.
#pragma once

#include "geometry/ElementHelpers2d.h"
#include "geometry/Geometry2DElemList.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

class TOrderedContour;

namespace NestingDetail {

using Elements2dDetail::EndOf;
using Elements2dDetail::IsChainable;
using Elements2dDetail::StartOf;

struct TBox
{
    T2DPoint Min, Max;
};

// Twice the signed area of a closed contour (the polygon of all end points,
// the arcs' segments added), summed element by element. A quick sum leaves
// the arcs' segments out, which takes a root, an arc cosine and a sine each,
// and bounds them instead.
struct TAreaSum
{
    explicit TAreaSum(bool AQuick = false) noexcept : Quick(AQuick) {}

    double Twice = 0;
    // Quick sum: the bound of the segments left out, the sum of the terms'
    // magnitudes and their count (for the rounding), and whether an arc is
    // too degenerate to bound (its segment may come out NaN).
    double ArcBound = 0, Magnitude = 0;
    int Terms = 0;
    bool Quick, Unsure = false;
    bool Any = false;
    T2DPoint Origin{}, Prev{};

    void To(const T2DPoint &P) noexcept
    {
        if (!Any) {
            Origin = P;
            Prev = P - Origin;
            Any = true;
            return;
        }
        const T2DPoint q = P - Origin;
        const double t = Cross2D(Prev, q);
        Twice += t;
        Magnitude += std::abs(t);
        ++Terms;
        Prev = q;
    }
    void Add(const T2DElement *E) noexcept
    {
        if (!IsChainable(E))
            return;
        To(StartOf(E));
        To(EndOf(E));
        if (E->IsArc()) {
            const T2DArc &a = static_cast<const T2DArc &>(*E);
            if (Quick) {
                // r^2 (w - sin w) with w in [0, 2 pi] is at most r^2 (2 pi + 1).
                const T2DPoint u = a.Pos1 - a.Center, v = a.Pos2 - a.Center;
                const double u2 = Dot2D(u, u), v2 = Dot2D(v, v);
                if (!(u2 >= 1e-200 && u2 <= 1e200 && v2 >= 1e-200 && v2 <= 1e200))
                    Unsure = true;
                ArcBound += 8.5 * u2;
                return;
            }
            const double r = a.ArcRadius(), w = a.ArcAngle();
            Twice += (a.ArcDir ? 1 : -1) * r * r * (w - std::sin(w));
        }
    }
    double Finish() noexcept
    {
        if (Any)
            Twice += Cross2D(Prev, T2DPoint{0, 0});
        return Twice;
    }
    // After a quick sum: 1 or 0 when the full sum would surely find the
    // contour clockwise or counter-clockwise, of an area well above the
    // tolerance (the polygon's area outweighs everything the segments and
    // the rounding could add), else -1.
    int QuickClockwise() const noexcept
    {
        if (Unsure)
            return -1;
        const double slack = 2 * ArcBound + 4 * GeomAccuracy * GeomAccuracy +
                             (Terms + 4) * 4.5e-16 * (Magnitude + ArcBound);
        if (std::abs(Twice) > slack)
            return Twice < 0 ? 1 : 0;
        return -1;
    }
};

// The box widened by the tolerance, for the cheap "cannot contain" test: a
// point of a contour outside the other's widened box cannot lie inside it.
inline TBox Widened(const TBox &R) noexcept
{
    return TBox{R.Min - GeomAccuracy, R.Max + GeomAccuracy};
}

inline bool BoxesOverlap(const TBox &A, const TBox &B) noexcept
{
    // Written so that a NaN box overlaps everything: such a pair is left to
    // the exact test.
    return !(A.Max.x < B.Min.x || B.Max.x < A.Min.x || A.Max.y < B.Min.y || B.Max.y < A.Min.y);
}

// A pair of contours whose widened boxes overlap, I < K.
struct TBoxPair
{
    int I, K;
};

// The work arrays of the pair search. AssignLevels keeps its own from call to
// call on each thread: memory given back to the system after every call is
// faulted in again on the next, which costs more than the search.
struct TNestScratch
{
    std::vector<TBox> Raw, Boxes;
    std::vector<TBoxPair> Pairs, PairsSorted;
    std::vector<uint8_t> Kind;
    std::vector<int> Regular, Odd, Wide, Start, Items, Count, Level, Quick;
    std::vector<std::array<uint8_t, 2>> Answers;
    std::vector<std::array<int, 4>> Span;
    std::vector<TOrderedContour *> Contours;
    std::vector<T2DPoint> Probe;
    std::vector<uint8_t> HasProbe;

    // Lets go of the arrays after a call on very many contours.
    void Trim()
    {
        if (Raw.capacity() > (size_t(1) << 16) || Pairs.capacity() > (size_t(1) << 18) ||
            Items.capacity() > (size_t(1) << 18))
            *this = TNestScratch();
    }
};

inline bool OutsideBox(const T2DPoint &P, const TBox &Box) noexcept
{
    return P.x < Box.Min.x || P.x > Box.Max.x || P.y < Box.Min.y || P.y > Box.Max.y;
}

// Whether a closed contour runs clockwise: by the sign of its area (the full
// sum, unless Quick, a quick sum's answer 0 or 1, tells).
bool RunsClockwise(const T2DElemList &Contour, int Quick = -1);
// A contour's box; with Quick, also the quick answer of its area sum.
TBox RawBoxOf(const T2DElemList &L, int *Quick = nullptr);
// Sets S.Pairs to the pairs (i, k), i < k, of Boxes that overlap, in index
// order.
void OverlapPairs(const std::vector<TBox> &Boxes, TNestScratch &S);
// The first point LiesInside tries on A.
bool FirstProbe(const T2DElemList &A, T2DPoint &P);
// Whether contour A lies inside contour B (the two do not cross).
bool LiesInside(const T2DElemList &A, const T2DElemList &B, const TBox &BBox);
// Which of the closed contours lie inside which: Inside[i * n + j] is set
// when contour i lies inside contour j, and Level[i] counts the contours
// holding contour i (even for an outline, odd for a hole), whatever the
// nesting a tree of them shows.
void ContainmentOf(const std::vector<const T2DElemList *> &Contours, std::vector<char> &Inside,
                   std::vector<int> &Level);

} // namespace NestingDetail
