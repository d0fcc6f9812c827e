// The cut of two lists of lines at each other's crossings, on flat copies of
// the lines (used by the cut of two lists in GeomAlgorithm2d.cpp).
#pragma once

#include "geometry/Geometry2DElemList.h"

#include <cstdint>
#include <vector>

namespace BooleanDetail {

// SplitBothAtIntersections(A, B, DestA, DestB, TouchA, TouchB) for lists made
// of lines only, with the same pieces in the same order and the same touch
// entries, the crossings found on copies of the lines' ends. Does nothing and
// returns false when either list is empty or holds anything but lines with
// ends within 1e9 of the origin. The Dest lists must not be A or B.
bool SplitLinesBoth(const T2DElemList &A, const T2DElemList &B, T2DElemList &DestA, T2DElemList &DestB,
                    std::vector<uint8_t> *TouchA, std::vector<uint8_t> *TouchB);

// A piece of a cut line: its ends and the index of its line in the list cut.
struct TLinePiece
{
    T2DPoint P1, P2;
    int Source;
};

// The same cut with the pieces as records (in the order the Dest lists would
// hold them) instead of elements.
bool SplitLinesFlat(const T2DElemList &A, const T2DElemList &B, std::vector<TLinePiece> &PiecesA,
                    std::vector<TLinePiece> &PiecesB, std::vector<uint8_t> *TouchA, std::vector<uint8_t> *TouchB);

// ContoursBoolean; with Flat false, never on records (for tests comparing
// the two ways).
bool ContoursBooleanWith(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, T2DElemList &ResultA,
                         T2DElemList &ResultB, bool Flat);

} // namespace BooleanDetail
