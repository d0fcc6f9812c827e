// The boolean of two regions on the arrangement of their boundaries, within
// the shared tolerance: the outlines a user draws touch themselves, run back
// along their own edges, hold edges shorter than the tolerance and lie on
// each other a hair apart, and there the side tests at a fixed distance
// beside each piece read the wrong side. Here the ends and crossings of all
// edges of both operands closer than GeomAccuracy become one vertex (the
// first operand's coordinates kept), every edge is cut at the crossings and
// at the vertices within the tolerance of it, pieces that shrank to nothing
// go, and pieces that run between the same two vertices along each other
// count as one edge of the arrangement, once for each operand's piece on
// it. Each such edge learns the even-odd parity of either operand on its
// left by a ray cast from its middle over the arrangement (no probe that a
// near edge could pass), the parity on its right from how many of the
// operand's pieces it holds; it bounds the result where the two sides
// differ.
#pragma once

#include "geometry/Geometry2DElemList.h"

#include <cstdint>

namespace BooleanDetail {

enum class TArrangementOutcome : uint8_t {
    Done,            // the kept pieces appended to the result lists
    NotClosed,       // an operand's pieces do not close into contours: nothing done
    NotApplicable,   // elements of other kinds (lists, ellipses), coordinates not finite: nothing done
    General,         // the boundaries lie in general position (no end, touch or edge within the tolerance
                     // of another edge but at proper crossings): nothing done, the cut and the side tests
                     // answer rightly there
};

// Mode 0: A - B, 1: A + B, 2: A * B, both read by the even-odd rule. The
// kept pieces of A go to ResultA and those of B to ResultB (an edge that both
// bound goes to A), chained one after another where they meet, the result
// on their left; B's pieces of a subtraction run the other way (as A's
// boundary against B's direction, as the cut of the boundaries leaves them).
TArrangementOutcome ArrangementBoolean(const T2DElemList &A, const T2DElemList &B, uint8_t Mode,
                                       T2DElemList &ResultA, T2DElemList &ResultB);

// Whether the boundaries of A and B lie in general position, decided from
// each edge and its near neighbours without building the arrangement (two
// panels of many elements would pay for its points, their merge and its
// cuts before going the old way all the same). True only where
// ArrangementBoolean would find them so (or could not take the operands);
// false where in doubt, and the arrangement decides.
bool BoundariesInGeneralPosition(const T2DElemList &A, const T2DElemList &B);

// BoundariesInGeneralPosition, then (where not) ArrangementBoolean, on one
// reading of the operands' edges: General where the check passes them. The
// arrangement then takes each straight run of an operand's lines as one edge
// and gives the run's vertices and elements back in the result; it answers
// General only where no run was taken so.
TArrangementOutcome ArrangementBooleanUnlessGeneral(const T2DElemList &A, const T2DElemList &B, uint8_t Mode,
                                                    T2DElemList &ResultA, T2DElemList &ResultB);

} // namespace BooleanDetail
