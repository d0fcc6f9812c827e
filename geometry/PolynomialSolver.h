// Closed-form real-root solvers of degree 1 to 4 (coefficients highest degree
// first) and the conic routines built on them: the crossing points of two
// ellipses and the nearest point of an axis-aligned ellipse.
#pragma once

#include "geometry/Geometry2D.h"
#include "platform/SysUtils.h"

// Raised by SolveQuartic when its resolvent cubic gives no usable root.
TV_DECLARE_EXCEPTION(EMLibError, Exception);

// C1*x + C0 = 0: 1 and X, or -1 when every x solves it, or 0 when none does.
int SolveLinear(double C1, double C0, double &X) noexcept;

// C2*x^2 + C1*x + C0 = 0: 2 roots (X1 < X2 for C2 > 0), 1 for a double root,
// 0 for none; a vanishing C2 falls back to SolveLinear.
int SolveQuadratic(double C2, double C1, double C0, double &X1, double &X2) noexcept;

// C3*x^3 + ... + C0 = 0: 3 distinct roots, 2 (the simple root, then the double
// one), or 1; a vanishing C3 falls back to SolveQuadratic. Roots closer than
// about 1e-5 of the roots' spread count as a double root.
int SolveCubic(double C3, double C2, double C1, double C0, double &X1, double &X2, double &X3) noexcept;

// C4*x^4 + ... + C0 = 0 by Ferrari's method: 0 to 4 distinct roots; a
// vanishing C4 falls back to SolveCubic. The double- and distinct-root
// tolerances (GeomTinyEps) apply to the roots scaled to unit spread. Raises
// EMLibError "Can not solve quartic polynomial" when the resolvent cubic has
// no usable root.
int SolveQuartic(double C4, double C3, double C2, double C1, double C0, double &X1, double &X2, double &X3,
                 double &X4);

// Crossing points of two ellipses, each given by the map that carries it onto
// the unit circle. Returns the number of distinct points (0 to 4) that lie on
// both ellipses within GeomAccuracy, written to Q1..Q4 (the rest are set to
// the origin), or -1 when the ellipses coincide within GeomAccuracy or are so
// nearly the same that more than four such points turn up. EMLibError from the
// quartic passes through.
int IntersectEllipses(const T2DMatrix &E1, const T2DMatrix &E2, T2DPoint &Q1, T2DPoint &Q2, T2DPoint &Q3,
                      T2DPoint &Q4);

// Distance from P to the ellipse x^2/SemiX^2 + y^2/SemiY^2 = 1, and its
// nearest point Q.
double EllipseClosestPoint(const T2DPoint &P, T2DPoint &Q, double SemiX, double SemiY) noexcept;
