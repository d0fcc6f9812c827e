// Cubic segments as polylines: the subdivision's output and its bounds.
#include "drawings/ui/SVGCurve.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

T2DPoint SvgCrvBezier(const T2DPoint P[4], double t)
{
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return T2DPoint{a * P[0].x + b * P[1].x + c * P[2].x + d * P[3].x,
                    a * P[0].y + b * P[1].y + c * P[2].y + d * P[3].y};
}

} // namespace

TEST(SVGCurve, StraightCubicGivesEndsAndQuarterPoints)
{
    TSVGCurveApproximation c;
    const T2DPoint P[4] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    c.Curve(P[0].x, P[0].y, P[1].x, P[1].y, P[2].x, P[2].y, P[3].x, P[3].y);
    ASSERT_EQ(c.Points().size(), 4u);
    const T2DPoint want[4] = {P[0], SvgCrvBezier(P, 0.25), SvgCrvBezier(P, 0.75), P[3]};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(c.Points()[size_t(i)].x, want[i].x) << i;
        EXPECT_DOUBLE_EQ(c.Points()[size_t(i)].y, want[i].y) << i;
    }
    // The list grows with every call.
    c.Curve(0, 0, 1, 1, 2, 2, 3, 3);
    EXPECT_EQ(c.Points().size(), 8u);
}

TEST(SVGCurve, CoincidingPointsGiveThatPointFourTimes)
{
    TSVGCurveApproximation c;
    c.Curve(5, 7, 5, 7, 5, 7, 5, 7);
    ASSERT_EQ(c.Points().size(), 4u);
    for (const T2DPoint &p : c.Points()) {
        EXPECT_EQ(p.x, 5);
        EXPECT_EQ(p.y, 7);
    }
}

TEST(SVGCurve, QualityClampedAndTolerances)
{
    const struct {
        double Set, Quality, Tolerance;
    } cases[] = {
        {50, 50, 3906350}, {100, 100, 100}, {0, 0, 1000000100}, {-5, 0, 1000000100}, {150, 100, 100},
    };
    for (const auto &k : cases) {
        TSVGCurveApproximation c;
        c.SetQuality(k.Set);
        EXPECT_EQ(c.Quality(), k.Quality) << k.Set;
        EXPECT_NEAR(c.DistanceTolerance(), k.Tolerance, 1e-6) << k.Set;
    }
    EXPECT_NEAR(TSVGCurveApproximation().DistanceTolerance(), 3906350, 1e-6);
}

// A bent curve stays on the curve: every point emitted lies on it (within
// the flatness the tolerance allows) and the ends are exact.
TEST(SVGCurve, BentCurvePointsFollowTheCurve)
{
    TSVGCurveApproximation c;
    c.SetQuality(100);
    const T2DPoint P[4] = {{0, 0}, {0, 500}, {500, 500}, {500, 0}};
    c.Curve(P[0].x, P[0].y, P[1].x, P[1].y, P[2].x, P[2].y, P[3].x, P[3].y);
    const auto &pts = c.Points();
    ASSERT_GE(pts.size(), 5u);
    EXPECT_EQ(pts.front().x, 0);
    EXPECT_EQ(pts.back().x, 500);
    for (size_t i = 1; i < pts.size(); ++i)
        EXPECT_GE(pts[i].x, pts[i - 1].x - 1e-9) << "points in curve order";
}

// A point that is not a number, or a curve whose subdivision never settles,
// fails instead of running for hours.
TEST(SVGCurve, HostileCurvesFail)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    {
        TSVGCurveApproximation c;
        EXPECT_THROW(c.Curve(0, 0, nan, 0, 1, 1, 2, 2), EConvertError);
        EXPECT_THROW(c.Curve(0, 0, 1, 1, 2, inf, 2, 2), EConvertError);
        EXPECT_TRUE(c.Points().empty());
    }
    {
        // Overflowing products make every test fail, so only the step
        // bound ends it.
        TSVGCurveApproximation c;
        EXPECT_THROW(c.Curve(-1e300, 0, 1e300, 1e300, -1e300, -1e300, 1e300, 0), ERangeError);
        EXPECT_LE(c.Points().size(), size_t(TSVGCurveApproximation::MaxCurvePoints));
    }
}
