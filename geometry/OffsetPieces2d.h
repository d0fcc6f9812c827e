// The pieces of an offset's elements cut at their crossings, as flat records
// instead of elements on the heap: most pieces are dropped by the distance
// filter, and only those that stay need elements. Not part of the library's
// interface.
#pragma once

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace OffsetDetail {

// A piece of a line or an arc: its ends, for an arc its centre and
// direction, and the element of the cut list it was cut from.
struct TOffsetPiece
{
    T2DPoint P1, P2, Center;
    int32_t Parent;
    bool IsArc;
    bool ArcDir;
};

// The pieces of SplitElementsAtIntersections(Src, Others, ...) as records,
// the same pieces in the same order with the same coordinates. False, with
// nothing written, when Src holds anything but lines and arcs.
bool SplitOffsetPieces(const T2DElemList &Src, const T2DElemList &Others, std::vector<TOffsetPiece> &Dest);

// The element of a piece as the cut list's would be: the parent's Data and
// colour.
std::unique_ptr<T2DElement> MakePiece(const TOffsetPiece &Piece, const T2DElement &Parent);

// The position of P along the line or arc E, as the cuts of a piece are
// ordered: a line's parameter (0 at its start, 1 at its end), an arc's turn
// from its start (a point a little before the start, which the arc tests
// take as on the arc, comes before it, not after the end).
double PositionOn(const T2DElement &E, const T2DPoint &P);
// The position of E's end.
double LengthOf(const T2DElement &E);

// A point where CutAtTouchingEnds cuts a piece.
struct TPieceCut
{
    uint32_t Piece;
    T2DPoint P;
};

// The cuts that CutAtTouchingEnds would make in the pieces (Keep: one flag
// per piece), by piece and along each piece, those that coincide within the
// tolerance given once (OffsetTrace2d.cpp).
void TouchingEndCuts(const std::vector<TOffsetPiece> &Pieces, const std::vector<uint8_t> &Keep,
                     std::vector<TPieceCut> &Cuts);

} // namespace OffsetDetail
