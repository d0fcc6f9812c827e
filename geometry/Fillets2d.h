// Fillets and tangent circles: the constructions the contour editor uses to
// round a corner between two elements and to draw circles touching two
// elements.
//
// Each element enters by its carrier: a line as the infinite line through its
// points, an arc as its full circle, a circle as itself. Results may touch a
// carrier outside the element's own span. E1 and E2 are lines, arcs or
// circles; any other kind raises E2DError "Invalid element type". The
// destination lists must own their elements (they are given new ones).
#pragma once

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"

#include <memory>

// Appends to Dest every circle of radius Radius tangent to both carriers
// (the crossings of their offset curves at distance Radius), each circle
// once. A radius below GeomAccuracy gives nothing, and so do carriers without
// a finite set of such circles (the same line or circle twice).
void TangentCirclesWithRadius(const T2DElement &E1, const T2DElement &E2, T2DElemList &Dest, double Radius);

// Appends to Dest the circles tangent to both carriers that pass through
// Pos, each once. Circles with a radius below GeomAccuracy (or too large to
// be of use) are left out.
void TangentCircles(const T2DElement &E1, const T2DElement &E2, const T2DPoint &Pos, T2DElemList &Dest);

// The point where K touches the carrier E (a line or a circle): the foot of
// K's centre on a line; on a circle the point of K on the line of the two
// centres that lies on E (K's centre when the centres coincide).
void TangencyPoint(const T2DCircle &K, const T2DElement &E, T2DPoint &P);

// For each circle of Circles in order, appends the two fillet arcs around it
// from its tangency point on E1's carrier to the one on E2's carrier: first
// counter-clockwise, then clockwise (the two complementary arcs).
void ArcsFromTangentCircles(const T2DElement &E1, const T2DElement &E2, const T2DElemList &Circles,
                            T2DElemList &Dest);

// TangentCirclesWithRadius, then ArcsFromTangentCircles into Dest.
void FilletArcs(const T2DElement &E1, const T2DElement &E2, T2DElemList &Dest, double Radius);

// TangentCircles, then ArcsFromTangentCircles into Dest.
void FilletArcsThroughPoint(const T2DElement &E1, const T2DElement &E2, const T2DPoint &Pos, T2DElemList &Dest);

// A copy of the candidate arc nearest to Pos; nullptr for an empty list or
// when the nearest candidate is not an arc. With Trim, E1 is cut (or
// extended) to the arc's start and E2 to its end; circles are left as they
// are.
std::unique_ptr<T2DArc> SelectFilletArc(T2DElement &E1, T2DElement &E2, const T2DPoint &Pos,
                                        const T2DElemList &Candidates, bool Trim);
