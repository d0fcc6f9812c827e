// Test contours shared by the benchmarks of the contour editor and its tools.
#pragma once

#include "geometry/Geometry2DElemList.h"

#include <cmath>
#include <cstdint>

// Segments of 20 to 60 at all angles over a square of 1,000 (every tenth an
// arc): each crosses a few others.
inline void Crossings(T2DElemList &L, int N)
{
    uint32_t seed = 12345;
    auto rnd = [&] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24);
    };
    for (int i = 0; i < N; ++i) {
        const T2DPoint p{rnd() * 1000, rnd() * 1000};
        const double a = rnd() * 2 * M_PI, len = 20 + rnd() * 40;
        const T2DPoint q = PolarPoint2D(p, len, a);
        if (i % 10 == 9)
            L.AddArc(p, q, Middle2D(p, q), rnd() < 0.5);
        else
            L.AddLine(p, q);
    }
}
