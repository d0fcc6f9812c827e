// The cut of two lists of lines at each other's crossings, on flat copies of
// the lines (used by the cut of two lists in GeomAlgorithm2d.cpp).
#pragma once

#include "geometry/GeomConsts.h"
#include "geometry/Geometry2DElemList.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace BooleanDetail {

// Where the lines P1P2 and O1O2 run along each other (both ends of O within
// GeomAccuracy of P's line), the crossing test finds no point: the stretch
// they share ends where O ends or where P does. Calls Cut(foot) with the
// foot on P's line of each end of O that lies along P, then Cut(end) with
// each end of P that lies along O (within GeomAccuracy beyond the ends).
// The cut of a boolean takes these points as crossings (those at P's ends
// mark the ends as met), so that a shared stretch is cut at its ends and
// its ends are known to be met even where the elements leaving the line
// there meet it too flatly for their own crossing to be found (an arc
// running on tangentially from a long line far from the origin).
template <class F>
inline void CollinearEnds(const T2DPoint &P1, const T2DPoint &P2, const T2DPoint &O1, const T2DPoint &O2, F &&Cut)
{
    const double dx = P2.x - P1.x, dy = P2.y - P1.y;
    const double l2 = dx * dx + dy * dy;
    if (!(l2 > GeomAccuracy * GeomAccuracy) || !std::isfinite(l2))
        return;
    const double len = std::sqrt(l2), m = GeomAccuracy * len;
    const auto off = [&](const T2DPoint &Q) { return dx * (Q.y - P1.y) - dy * (Q.x - P1.x); };
    if (!(std::abs(off(O1)) <= m && std::abs(off(O2)) <= m))
        return;
    for (const T2DPoint &e : {O1, O2}) {
        const double t = (dx * (e.x - P1.x) + dy * (e.y - P1.y)) / l2;
        if (!(t * len >= -GeomAccuracy && (t - 1) * len <= GeomAccuracy))
            continue;
        Cut(T2DPoint{P1.x + dx * t, P1.y + dy * t});
    }
    const double ox = O2.x - O1.x, oy = O2.y - O1.y;
    const double o2 = ox * ox + oy * oy;
    if (!(o2 > 0))
        return;
    const double olen = std::sqrt(o2);
    for (const T2DPoint &e : {P1, P2}) {
        const double t = (ox * (e.x - O1.x) + oy * (e.y - O1.y)) / o2;
        if (t * olen >= -GeomAccuracy && (t - 1) * olen <= GeomAccuracy)
            Cut(e);
    }
}

// SplitBothAtIntersections(A, B, DestA, DestB, TouchA, TouchB) for lists made
// of lines only, with the same pieces in the same order and the same touch
// entries, the crossings found on copies of the lines' ends. Does nothing and
// returns false when either list is empty or holds anything but lines with
// ends within 1e9 of the origin. The Dest lists must not be A or B. With
// Along, lines running along each other are cut as CollinearEnds says.
bool SplitLinesBoth(const T2DElemList &A, const T2DElemList &B, T2DElemList &DestA, T2DElemList &DestB,
                    std::vector<uint8_t> *TouchA, std::vector<uint8_t> *TouchB, bool Along = false);

// A piece of a cut line: its ends and the index of its line in the list cut.
struct TLinePiece
{
    T2DPoint P1, P2;
    int Source;
};

// How clear of the other list's lines a crossing or a point must lie to
// count as clear (ClearStart, ClearMiddle): far above GeomAccuracy, below
// the margin of the boxes that the cut compares (0.01), so that every line
// of the other list nearer than this is among the candidates of the cut.
inline constexpr double ClearReach = 4 * GeomAccuracy;

// The bits of a piece's entry of Clear (SplitLinesFlat).
enum : uint8_t {
    // The piece starts at a crossing of its line's inside with one other
    // line's inside, each line's ends plainly on both sides of the other
    // line, no other line of the other list within ClearReach of it.
    ClearStart = 1,
    // Every line of the other list that crosses the piece's line within
    // GeomAccuracy of it was found by the cut (others lie more than twice
    // GeomAccuracy off its line, or the line off theirs).
    ClearLine = 2,
    // The middle of the piece lies farther than ClearReach from every line
    // of the other list.
    ClearMiddle = 4,
};

// The same cut with the pieces as records (in the order the Dest lists would
// hold them) instead of elements; with Clear lists, each piece's bits of
// how clear it lies of the other list's lines.
bool SplitLinesFlat(const T2DElemList &A, const T2DElemList &B, std::vector<TLinePiece> &PiecesA,
                    std::vector<TLinePiece> &PiecesB, std::vector<uint8_t> *TouchA, std::vector<uint8_t> *TouchB,
                    std::vector<uint8_t> *ClearA = nullptr, std::vector<uint8_t> *ClearB = nullptr,
                    bool Along = false);

// For tests: the side tests on records that took a run's side from one
// probe (Probed) or from the run before it (Carried), each checked against
// the side tests' full answer, and how many of them differed from it.
struct TCarryCheck
{
    int64_t Probed = 0, Carried = 0, Disagreed = 0;
};

// ContoursBoolean; with Flat false, never on records (for tests comparing
// the two ways); with Check, the carried sides checked into it.
bool ContoursBooleanWith(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, T2DElemList &ResultA,
                         T2DElemList &ResultB, bool Flat, TCarryCheck *Check = nullptr);

} // namespace BooleanDetail
