#include "geometry/Polynomials.h"

#include <cmath>

bool PolyIsZero(double x) noexcept
{
    return std::abs(x) <= 1e-40;
}

int QuadraticRoots(const double *Coefs, double *Roots) noexcept
{
    const double c0 = Coefs[0], c1 = Coefs[1], c2 = Coefs[2];
    if (PolyIsZero(c2)) {
        // A ray along a cylinder's axis gives c2 = 0; without this the roots
        // would come out as NaN and still be counted.
        if (PolyIsZero(c1))
            return 0;
        Roots[0] = -c0 / c1;
        return 1;
    }
    const double d = c1 / (2 * c2);
    const double e = d * d - c0 / c2;
    if (PolyIsZero(e)) {
        Roots[0] = -d;
        return 1;
    }
    if (e <= 0)
        return 0;
    const double s = std::sqrt(e);
    Roots[0] = s - d;
    Roots[1] = -d - s;
    return 2;
}

bool MinNonNegativeRoot(const double *Roots, int N, double &Root) noexcept
{
    bool found = false;
    for (int i = 0; i < N; ++i) {
        const double r = Roots[i];
        if (r >= 0 && (!found || r < Root)) {
            Root = r;
            found = true;
        }
    }
    return found;
}
