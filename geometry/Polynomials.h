// Small polynomial helpers for the ray/solid tests: coefficients are given
// lowest degree first, roots go to a caller-supplied array.
#pragma once

// |x| <= 1e-40: the zero test of these helpers.
bool PolyIsZero(double x) noexcept;

// Real roots of c0 + c1*x + c2*x^2 (Coefs = c0, c1, c2). Writes up to two
// values to Roots and returns how many: 0, 1 or 2. A vanishing c2 leaves the
// linear equation c1*x + c0 = 0 (one root, or none when c1 vanishes too).
int QuadraticRoots(const double *Coefs, double *Roots) noexcept;

// The smallest non-negative value among Roots[0..N-1]; false when there is
// none.
bool MinNonNegativeRoot(const double *Roots, int N, double &Root) noexcept;
