// Plane geometry of the editing commands that any drawing code may use:
// endless construction lines clipped to the drafting square, and the shapes
// the drafting model accepts for lines, circles and arcs.
#pragma once

#include "draft2d/model/gprdat.h"

// Half the side of the square that holds every construction line.
inline constexpr double EndlessLineReach = 1000000.0;

// The endless line through P and Q, clipped to the square of side
// 2 * EndlessLineReach about the origin, into Line; False when P equals Q
// (drafting tolerance) or the line misses the square.
bool MakeEndlessLine(const Pnt &P, const Pnt &Q, LIN &Line);

// The shapes the drafting model stores (finite coordinates up to 1e11, a
// length, chord or radius of at least 1e-9).
bool DraftLineAccepted(const LIN &L);
bool DraftCircleAccepted(const OKR &O);
bool DraftArcAccepted(const DUGA &D);
