#pragma once

// Cubic Bézier segments of SVG path data as polylines: adaptive recursive
// subdivision with a flatness tolerance taken from a quality of 0 to 100.

#include "geometry/Geometry2D.h"

#include <cstdint>
#include <vector>

class TSVGCurveApproximation
{
public:
    // One call of Curve adds at most this many points; a curve that needs
    // more (a hostile file, a coordinate of 1e300) raises ERangeError.
    static constexpr int MaxCurvePoints = 100000;

    TSVGCurveApproximation();

    double Quality() const noexcept { return FQuality; }
    // Clamped to 0..100; sets the squared flatness tolerance
    // 100 + 1e9 * (1 - Q/100)^8.
    void SetQuality(double Q);
    double DistanceTolerance() const noexcept { return FDistanceTolerance; }

    // Appends P1, the points of the subdivision and P4 (the list is not
    // cleared first). A coordinate that is not finite raises EConvertError.
    void Curve(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);

    const std::vector<T2DPoint> &Points() const noexcept { return FPoints; }
    void Clear() noexcept { FPoints.clear(); }

private:
    void Add(double x, double y);
    void Recursive(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                   int Level);

    std::vector<T2DPoint> FPoints;
    double FDistanceTolerance = 0;
    int FCurveRecursionLimit = 999;
    double FCurveCollinearityEpsilon = 0;
    double FAngleTolerance = 1.0;
    double FCurveAngleToleranceEpsilon = 0;
    double FCuspLimit = 0;
    double FQuality = 50;
    // Points and subdivision steps of the current Curve call.
    size_t FLimit = 0;
    int64_t FSteps = 0;
};
