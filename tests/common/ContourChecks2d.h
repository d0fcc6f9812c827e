// Measures of element chains shared by the 2D contour tests.
#pragma once

#include "geometry/GeomAlgorithm2d.h"
#include "geometry/Geometry2DElemList.h"

#include <cmath>
#include <numbers>

inline T2DPoint StartOf(const T2DElement &e)
{
    T2DPoint p;
    GetElemEndPoint(e, true, p);
    return p;
}

inline T2DPoint EndOf(const T2DElement &e)
{
    T2DPoint p;
    GetElemEndPoint(e, false, p);
    return p;
}

// Signed area enclosed by directed pieces (positive counter-clockwise); a
// whole circle counts by its Dir (true: clockwise).
inline double SignedArea(const T2DElemList &l, bool Reversed = false)
{
    double a = 0;
    for (const T2DElement *e : l) {
        double s = 0;
        if (e->IsCircle()) {
            const T2DCircle &c = e->AsCircle();
            s = (c.Dir ? -1 : 1) * std::numbers::pi * c.CirRadius * c.CirRadius;
        } else {
            s = Cross2D(StartOf(*e), EndOf(*e)) / 2;
            if (e->IsArc()) {
                const T2DArc &arc = e->AsArc();
                const double r = arc.ArcRadius(), t = arc.ArcAngle();
                s += (arc.ArcDir ? 1 : -1) * r * r * (t - std::sin(t)) / 2;
            }
        }
        a += Reversed ? -s : s;
    }
    return a;
}
