// The box cull of the peers that pick and drill without an index of ours: a
// box around each body and the slab test of a ray segment against it.
#pragma once

#include "geometry/Geometry3D.h"

#include <algorithm>
#include <cmath>

struct TBenchBox
{
    TVector3d Min{1e300, 1e300, 1e300}, Max{-1e300, -1e300, -1e300};
    void Add(const TVector3d &P)
    {
        VectorMin(Min, P, Min);
        VectorMax(Max, P, Max);
    }
};

// Whether the segment from Pos along Dir up to T meets the box.
inline bool RayMeetsBox(const TBenchBox &B, const TVector3d &Pos, const TVector3d &Dir, double T)
{
    double lo = 0, hi = T;
    for (int k = 0; k < 3; ++k) {
        if (std::abs(Dir.V[k]) < 1e-300) {
            if (Pos.V[k] < B.Min.V[k] || Pos.V[k] > B.Max.V[k])
                return false;
            continue;
        }
        double a = (B.Min.V[k] - Pos.V[k]) / Dir.V[k], b = (B.Max.V[k] - Pos.V[k]) / Dir.V[k];
        if (a > b)
            std::swap(a, b);
        lo = std::max(lo, a);
        hi = std::min(hi, b);
        if (lo > hi)
            return false;
    }
    return true;
}
