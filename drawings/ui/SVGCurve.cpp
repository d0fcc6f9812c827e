/*
 * Turns a cubic curve into points by halving it until the pieces are flat and turn little. Curve
 * sets the point and step budgets, adds the first end, lets Recursive add the points between and
 * adds the last end. SetQuality sets how far a piece may stray from its chord and affects later
 * calls of Curve. Points pile up over calls until Clear.
 */
#include "SVGCurve.h"

#include "platform/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Angles from atan2 lie within -pi..pi, so their difference can reach 2 pi; folding gives the
// smaller turn, 0..pi. For 3 and -3 the difference 6 becomes 2 pi - 6, about 0.28.
double SvgCurveAngleDiff(double A, double B)
{
    double d = std::abs(A - B);
    if (d >= std::numbers::pi)
        d = 2 * std::numbers::pi - d;
    return d;
}

} // namespace

TSVGCurveApproximation::TSVGCurveApproximation()
{
    SetQuality(50);
}

void TSVGCurveApproximation::SetQuality(double Q)
{
    if (!(Q >= 0))   // NaN too
        Q = 0;
    if (Q > 100)
        Q = 100;
    FQuality = Q;
    // Compared with squared distances. Quality 100 leaves 100, a stray of 10 units; quality 50
    // gives 100 + 1e9 / 256 = 3906350.
    FDistanceTolerance = 100 + 1000000000.0 * std::pow(1 - Q / 100, 8);
}

void TSVGCurveApproximation::Add(double x, double y)
{
    if (FPoints.size() >= FLimit)
        throw ERangeError(QStringLiteral("Too many points in the approximation of a curve"));
    FPoints.push_back(T2DPoint{x, y});
}

void TSVGCurveApproximation::Curve(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                   double y4)
{
    for (double v : {x1, y1, x2, y2, x3, y3, x4, y4})
        if (!std::isfinite(v))
            throw EConvertError(QStringLiteral("A curve point is not a finite number"));
    // The budget counts from the points already in the list, so those of earlier calls do not use
    // it up.
    FLimit = FPoints.size() + MaxCurvePoints;
    FSteps = 0;
    Add(x1, y1);
    Recursive(x1, y1, x2, y2, x3, y3, x4, y4, 0);
    Add(x4, y4);
}

void TSVGCurveApproximation::Recursive(double x1, double y1, double x2, double y2, double x3, double y3,
                                       double x4, double y4, int Level)
{
    if (Level > FCurveRecursionLimit)
        return;
    // Every step either adds a point or splits in two, so a curve within its
    // point budget takes fewer steps than twice that; more means numbers
    // that never settle (overflowing ones), stopped here.
    if (++FSteps > 2 * int64_t(MaxCurvePoints))
        throw ERangeError(QStringLiteral("Too many points in the approximation of a curve"));

    const double x12 = (x1 + x2) / 2, y12 = (y1 + y2) / 2;
    const double x23 = (x2 + x3) / 2, y23 = (y2 + y3) / 2;
    const double x34 = (x3 + x4) / 2, y34 = (y3 + y4) / 2;
    const double x123 = (x12 + x23) / 2, y123 = (y12 + y23) / 2;
    const double x234 = (x23 + x34) / 2, y234 = (y23 + y34) / 2;
    const double x1234 = (x123 + x234) / 2, y1234 = (y123 + y234) / 2;

    // The whole curve is split once before any flatness test: with both ends in one point its
    // chord has no direction to measure against.
    if (Level > 0) {
        const double dx = x4 - x1, dy = y4 - y1;
        // The distance of P2 from the chord line times the chord's length; d3 is the same for P3.
        // Comparing the square with T * D, D being the squared length, tests the distance without
        // a root or a division.
        const double d2 = std::abs((x2 - x4) * dy - (y2 - y4) * dx);
        const double d3 = std::abs((x3 - x4) * dy - (y3 - y4) * dx);
        const double D = dx * dx + dy * dy;
        const double T = FDistanceTolerance, A = FAngleTolerance, C = FCuspLimit, e = FCurveCollinearityEpsilon;
        const bool big2 = d2 > e, big3 = d3 > e;
        // Both inner points are on the chord line, or the chord has no length, so the middle of
        // the curve is measured against the middle of the chord.
        if (!big2 && !big3) {
            const double mx = x1234 - (x1 + x4) / 2, my = y1234 - (y1 + y4) / 2;
            if (mx * mx + my * my <= T) {
                Add(x1234, y1234);
                return;
            }
        } else if (!big2 && big3) {
            if (d3 * d3 <= T * D) {
                if (A < FCurveAngleToleranceEpsilon) {
                    Add(x1234, y1234);
                    return;
                }
                const double a1 = SvgCurveAngleDiff(std::atan2(y4 - y3, x4 - x3), std::atan2(y3 - y2, x3 - x2));
                if (a1 < A) {
                    Add(x2, y2);
                    Add(x3, y3);
                    return;
                }
                if (C != 0 && a1 > C) {
                    Add(x3, y3);
                    return;
                }
            }
        } else if (big2 && !big3) {
            if (d2 * d2 <= T * D) {
                if (A < FCurveAngleToleranceEpsilon) {
                    Add(x1234, y1234);
                    return;
                }
                const double a1 = SvgCurveAngleDiff(std::atan2(y3 - y2, x3 - x2), std::atan2(y2 - y1, x2 - x1));
                if (a1 < A) {
                    Add(x2, y2);
                    Add(x3, y3);
                    return;
                }
                if (C != 0 && a1 > C) {
                    Add(x2, y2);
                    return;
                }
            }
        } else {
            if ((d2 + d3) * (d2 + d3) <= T * D) {
                if (A < FCurveAngleToleranceEpsilon) {
                    Add(x1234, y1234);
                    return;
                }
                // A flat piece is still split while its turns at P2 and P3 add up to
                // FAngleTolerance (1 radian) or more.
                const double k = std::atan2(y3 - y2, x3 - x2);
                const double a1 = SvgCurveAngleDiff(k, std::atan2(y2 - y1, x2 - x1));
                const double a2 = SvgCurveAngleDiff(std::atan2(y4 - y3, x4 - x3), k);
                if (a1 + a2 < A) {
                    Add(x1234, y1234);
                    return;
                }
                if (C != 0) {
                    if (a1 > C) {
                        Add(x2, y2);
                        return;
                    }
                    if (a2 > C) {
                        Add(x3, y3);
                        return;
                    }
                }
            }
        }
    }
    // The first half goes first, so points enter the list in the order of the curve.
    Recursive(x1, y1, x12, y12, x123, y123, x1234, y1234, Level + 1);
    Recursive(x1234, y1234, x234, y234, x34, y34, x4, y4, Level + 1);
}
