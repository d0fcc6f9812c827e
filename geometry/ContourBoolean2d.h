// Boolean operations on regions bounded by closed contours: subtraction,
// union and intersection, for merging panels, cutting a groove's side contour
// from a panel outline, profile separators and door fields.
//
// The operation works on the boundary: both contour sets are cut at their
// mutual crossings, ordered into oriented contours, and each boundary piece is
// kept or dropped by testing on which side of the other region it lies. Input
// contours are closed lines, arcs and circles oriented by the system's rule
// (outer boundaries counter-clockwise, holes clockwise): a region lies to the
// left of its boundary.
//
// The kept pieces are not chained again: they come in the order of the
// ordered contours they were cut from, and a piece of B that bounds a
// subtraction runs against the direction of A's pieces.
#pragma once

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"

#include <cstdint>

// Side test of Elem against the region of Contour, with probes 0.001 to the
// left and to the right of Elem's middle (OffsetMidPoint): Mode 0 the left
// probe is inside, 1 the right one, 2 either, 3 both. False for other modes.
bool IsElemOffsetInside(const T2DElement &Elem, const T2DElemList &Contour, uint8_t Mode);

// Mode 0: A - B, 1: A + B, 2: A * B. Appends the kept boundary pieces of A to
// ResultA and those of B to ResultB (both must own their elements; what they
// held before is ordered and tested with the new pieces). A degenerate B
// (empty, or a box less than 0.001 wide or high) leaves A whole for
// subtraction and union, and nothing for intersection; an empty A gives B for
// union. False when either set of pieces does not close into contours; the
// result lists then keep what they hold.
bool ContoursBoolean(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, T2DElemList &ResultA,
                     T2DElemList &ResultB);

// ContoursBoolean into A and B themselves: on success A is assigned the kept
// pieces of A (it becomes an owning list with an empty Tag and no colour of
// its own, as after Assign) and B those of B; on failure both stay as they
// were.
bool ContoursBooleanInPlace(T2DElemList &A, T2DElemList &B, uint8_t Mode);

// ContoursBoolean whose kept pieces, A's first, then B's, are moved to the end
// of Dest (which must own its elements) on success; B's pieces of a
// subtraction turned round (their order reversed too), so that every piece
// in Dest bounds the region with it on its left.
bool ContoursBooleanTo(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, T2DElemList &Dest);
