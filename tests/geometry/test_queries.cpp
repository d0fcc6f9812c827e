/*
 * Pins down which inputs the 3D queries accept, what they leave in their outputs, and on which
 * side of a tolerance a borderline value falls. The ray and plane-pair tables are parameterised
 * suites: a case struct reaches the TEST_P body through GetParam, and its name field labels the
 * instance. The other tests call the queries directly and often reuse one output variable, so the
 * order of their statements matters. Vectors are compared through ExpectVec, component by
 * component.
 */
#include "geometry/Geometry3DQueries.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>

namespace {


// A mismatch is reported at these lines and not at the caller's, and the test carries on.
void ExpectVec(const TVector3d &actual, const TVector3d &expected, double tol = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tol);
    EXPECT_NEAR(actual.y, expected.y, tol);
    EXPECT_NEAR(actual.z, expected.z, tol);
}

// The unit right triangle in z = 0, which makes u = x and v = y for a ray
// coming straight down.
const TVector3d kA{0, 0, 0}, kB{1, 0, 0}, kC{0, 1, 0};

struct RayTriangleCase
{
    // Becomes part of the test's name, so it must be unique in its suite and hold only letters,
    // digits and underscores.
    const char *name;
    TVector3d origin, dir;
    TVector3d a, b, c;
    // The nearest hit so far; a new hit counts only if it is strictly nearer.
    double tIn;
    bool hit;
    double tOut;   // the expected T afterwards (unchanged on a miss)
};

std::ostream &operator<<(std::ostream &os, const RayTriangleCase &c) { return os << c.name; }

// Empty, but needed to tie the parameter type to the TEST_P body and the instantiation.
class RayTriangle : public ::testing::TestWithParam<RayTriangleCase>
{
};

TEST_P(RayTriangle, HitAndParameter)
{
    const RayTriangleCase &c = GetParam();
    double t = c.tIn;
    EXPECT_EQ(RayTriangleIntersect(c.origin, c.dir, c.a, c.b, c.c, t), c.hit);
    EXPECT_DOUBLE_EQ(t, c.tOut);
}

// Unit length, so T is the distance: from z = 1 down to the triangle in z = 0 it is 1.
const TVector3d kDown{0, 0, -1};

// For the hypotenuse rows u + v is 1 + 5e-11, which hits, and 1 + 1e-9, which misses. In
// u_above_one the sum is still 1 and v is within its slack, so only an exact upper limit on u can
// refuse the ray. T must be above zero, hence the miss for an origin on the triangle, and it is
// counted in lengths of the direction: 4 / 2 = 2. The tiny triangle has a determinant of 0.01 *
// 0.01 = 1e-4.
INSTANTIATE_TEST_SUITE_P(
    Geometry3D, RayTriangle,
    ::testing::Values(
        RayTriangleCase{"inside", {0.2, 0.2, 1}, kDown, kA, kB, kC, GeomInfinity, true, 1},
        RayTriangleCase{"farther_than_incoming_T", {0.2, 0.2, 1}, kDown, kA, kB, kC, 0.5, false, 0.5},
        RayTriangleCase{"equal_to_incoming_T", {0.2, 0.2, 1}, kDown, kA, kB, kC, 1, false, 1},
        // Slack on the second barycentric coordinate and on u + v only.
        RayTriangleCase{"hypotenuse_within_slack", {0.5, 0.5 + 5e-11, 1}, kDown, kA, kB, kC, GeomInfinity, true, 1},
        RayTriangleCase{"hypotenuse_beyond_slack", {0.5, 0.5 + 1e-9, 1}, kDown, kA, kB, kC, GeomInfinity, false,
                        GeomInfinity},
        RayTriangleCase{"v_slightly_negative", {0.5, -5e-11, 1}, kDown, kA, kB, kC, GeomInfinity, true, 1},
        RayTriangleCase{"v_too_negative", {0.5, -1e-9, 1}, kDown, kA, kB, kC, GeomInfinity, false, GeomInfinity},
        RayTriangleCase{"u_has_no_slack", {-1e-12, 0.5, 1}, kDown, kA, kB, kC, GeomInfinity, false, GeomInfinity},
        RayTriangleCase{"u_above_one", {1 + 1e-12, -1e-12, 1}, kDown, kA, kB, kC, GeomInfinity, false,
                        GeomInfinity},
        RayTriangleCase{"corner_exactly", {1, 0, 1}, kDown, kA, kB, kC, GeomInfinity, true, 1},
        RayTriangleCase{"ray_in_plane", {-1, 0.2, 0}, {1, 0, 0}, kA, kB, kC, GeomInfinity, false, GeomInfinity},
        RayTriangleCase{"behind_origin", {0.2, 0.2, -1}, kDown, kA, kB, kC, GeomInfinity, false, GeomInfinity},
        RayTriangleCase{"origin_on_triangle", {0.2, 0.2, 0}, kDown, kA, kB, kC, GeomInfinity, false, GeomInfinity},
        RayTriangleCase{"back_face_hits", {0.2, 0.2, -1}, {0, 0, 1}, kA, kB, kC, GeomInfinity, true, 1},
        RayTriangleCase{"long_direction_scales_T", {0.2, 0.2, 4}, {0, 0, -2}, kA, kB, kC, GeomInfinity, true, 2},
        RayTriangleCase{"nan_origin_misses", {std::nan(""), 0.2, 1}, kDown, kA, kB, kC, GeomInfinity, false,
                        GeomInfinity},
        // The determinant test is absolute: a triangle of side 0.01 is never hit.
        RayTriangleCase{"tiny_triangle_rejected", {0.002, 0.002, 1}, kDown, kA, {0.01, 0, 0}, {0, 0.01, 0},
                        GeomInfinity, false, GeomInfinity}),
    [](const auto &info) { return std::string(info.param.name); });

// The planes z = 0, 5 and 2 lie at T = 10, 5 and 8. Since t carries over, the second call shortens
// it and the third is refused because 8 is beyond 5.
TEST(RayTriangleNearest, SameTAcrossTrianglesKeepsTheNearest)
{
    const TVector3d o{0.25, 0.25, 10}, dir{0, 0, -1};
    double t = GeomInfinity;
    EXPECT_TRUE(RayTriangleIntersect(o, dir, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, t));
    EXPECT_TRUE(RayTriangleIntersect(o, dir, {0, 0, 5}, {1, 0, 5}, {0, 1, 5}, t));
    EXPECT_FALSE(RayTriangleIntersect(o, dir, {0, 0, 2}, {1, 0, 2}, {0, 1, 2}, t));
    EXPECT_DOUBLE_EQ(t, 5);
}

struct RayCylinderCase
{
    const char *name;
    TVector3d origin, dir;
    // The cylinder stands on the z axis, from zMin to zMax, and its ends are closed.
    double radius, zMin, zMax;
    bool hit;
    // Compared only when hit is true.
    double t;
};

std::ostream &operator<<(std::ostream &os, const RayCylinderCase &c) { return os << c.name; }

class RayCylinder : public ::testing::TestWithParam<RayCylinderCase>
{
};

TEST_P(RayCylinder, HitAndParameter)
{
    const RayCylinderCase &c = GetParam();
    double t = -7;   // never compared, and left alone on a miss
    EXPECT_EQ(RayCylinderIntersect(c.origin, c.dir, c.radius, c.zMin, c.zMax, t), c.hit);
    if (c.hit)
        EXPECT_NEAR(t, c.t, 1e-6);
    else
        EXPECT_EQ(t, -7);
}

// A ray parallel to the axis can only meet the caps: from z = 5 down to the top at z = 2 is T = 3,
// while at x = 2 it misses both. From inside, the exit is the hit. Crossings behind the origin do
// not count, so horizontal_away misses although its line cuts the cylinder at T = -4 and -6.
INSTANTIATE_TEST_SUITE_P(
    Geometry3D, RayCylinder,
    ::testing::Values(
        RayCylinderCase{"down_onto_top_cap", {0, 0, 5}, {0, 0, -1}, 1, 0, 2, true, 3},
        RayCylinderCase{"up_onto_bottom_cap", {0, 0, -5}, {0, 0, 1}, 1, 0, 2, true, 5},
        RayCylinderCase{"axis_parallel_outside", {2, 0, 5}, {0, 0, -1}, 1, 0, 2, false, 0},
        RayCylinderCase{"horizontal_side", {-5, 0, 1}, {1, 0, 0}, 1, 0, 2, true, 4},
        RayCylinderCase{"horizontal_above", {-5, 0, 3}, {1, 0, 0}, 1, 0, 2, false, 0},
        RayCylinderCase{"horizontal_away", {-5, 0, 1}, {-1, 0, 0}, 1, 0, 2, false, 0},
        RayCylinderCase{"from_inside_leaves_side", {0, 0, 1}, {1, 0, 0}, 1, 0, 2, true, 1},
        RayCylinderCase{"slanted_side_entry", {-3, 0, 1}, {1, 0, 0.1}, 1, 0, 2, true, 2},
        // The side entry at t = 2 comes before the top cap at t = 2.5.
        RayCylinderCase{"side_entry_before_cap_exit", {-3, 0, 1}, {1, 0, 0.4}, 1, 0, 2, true, 2},
        // Enters through the top cap at t = 0.5, leaves through the side at t = 2:
        // the entry is the hit.
        RayCylinderCase{"cap_entry_before_side_exit", {0, 0, 5}, {0.5, 0, -1}, 1, 0, 4.5, true, 0.5},
        RayCylinderCase{"passes_beside", {-5, 2, 1}, {1, 0, 0}, 1, 0, 2, false, 0}),
    [](const auto &info) { return std::string(info.param.name); });

struct PlanesCase
{
    const char *name;
    // A plane is the set of points with N * p + d = 0, so {{0, 0, 1}, -2} is z = 2.
    TPlane p1, p2;
    // dir is N1 x N2 at unit length, so exchanging the planes would reverse it.
    TVector3d dir, point;
};

std::ostream &operator<<(std::ostream &os, const PlanesCase &c) { return os << c.name; }

class PlanesMeet : public ::testing::TestWithParam<PlanesCase>
{
};

TEST_P(PlanesMeet, LineAndChosenPoint)
{
    const PlanesCase &c = GetParam();
    TVector3d dir{}, point{};
    // Stops here on failure, since dir and point would then hold nothing worth comparing.
    ASSERT_TRUE(PlanesIntersection(c.p1, c.p2, dir, point));
    ExpectVec(dir, c.dir);
    ExpectVec(point, c.point);
    // Tighter than the 1e-9 of ExpectVec, so the point must satisfy both plane equations nearly
    // exactly.
    EXPECT_NEAR(PlaneValue(c.p1, point), 0, 1e-12);
    EXPECT_NEAR(PlaneValue(c.p2, point), 0, 1e-12);
}

// In the tie row y = 0 turns the first plane into x / sqrt 2 = 1, and the second then gives z = 0,
// hence (sqrt 2, 0, 0).
INSTANTIATE_TEST_SUITE_P(
    Geometry3D, PlanesMeet,
    ::testing::Values(
        // Dir along y: y is set to 0.
        PlanesCase{"z0_x0", {{0, 0, 1}, 0}, {{1, 0, 0}, 0}, {0, 1, 0}, {0, 0, 0}},
        PlanesCase{"z2_x3", {{0, 0, 1}, -2}, {{1, 0, 0}, -3}, {0, 1, 0}, {3, 0, 2}},
        // Dir along z: z is set to 0.
        PlanesCase{"x1_y2", {{1, 0, 0}, -1}, {{0, 1, 0}, -2}, {0, 0, 1}, {1, 2, 0}},
        // Dir along x: x is set to 0.
        PlanesCase{"y1_z2", {{0, 1, 0}, -1}, {{0, 0, 1}, -2}, {1, 0, 0}, {0, 1, 2}},
        // Dir (1, 1, 1)/sqrt 3 ties every axis: y is set to 0.
        PlanesCase{"oblique_tie",
                   {{1 / std::sqrt(2.0), -1 / std::sqrt(2.0), 0}, -1},
                   {{0, 1 / std::sqrt(2.0), -1 / std::sqrt(2.0)}, 0},
                   {1 / std::sqrt(3.0), 1 / std::sqrt(3.0), 1 / std::sqrt(3.0)},
                   {std::sqrt(2.0), 0, 0}}),
    [](const auto &info) { return std::string(info.param.name); });

// The length of the cross product decides, so opposite normals are as parallel as equal ones,
// whatever the offsets.
TEST(PlanesIntersection, ParallelPlanesDoNotMeet)
{
    TVector3d dir{9, 9, 9}, point{9, 9, 9};
    EXPECT_FALSE(PlanesIntersection({{0, 0, 1}, 0}, {{0, 0, 1}, -3}, dir, point));
    EXPECT_FALSE(PlanesIntersection({{0, 0, 1}, 0}, {{0, 0, -1}, 3}, dir, point));
    // Nearly parallel: |N1 x N2| = 0.0009.
    EXPECT_FALSE(PlanesIntersection({{0, 0, 1}, 0}, {{0.0009, 0, 1}, 0}, dir, point));
}

TEST(LinesIntersect3D, SolvesInThePlaneOfTheDominantCrossComponent)
{
    double t1 = 0, t2 = 0;
    // C = (0, -1, 0): solved in XZ, but y differs by 1.
    EXPECT_FALSE(LinesIntersect3D({0, 0, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0, 1}, t1, t2));
    // The parameters are written even though the lines miss each other: x gives t1 = 0 and z gives
    // 0 = 1 + t2.
    EXPECT_DOUBLE_EQ(t1, 0);
    EXPECT_DOUBLE_EQ(t2, -1);

    // Meeting lines in each of the three coordinate planes.
    EXPECT_TRUE(LinesIntersect3D({0, 0, 0}, {1, 0, 0}, {2, -1, 0}, {0, 2, 0}, t1, t2));
    // Each parameter counts in lengths of its own direction: x = 2 gives t1 = 2, and y = -1 + 2 *
    // t2 = 0 gives t2 = 0.5.
    EXPECT_DOUBLE_EQ(t1, 2);
    EXPECT_DOUBLE_EQ(t2, 0.5);
    EXPECT_TRUE(LinesIntersect3D({5, 0, 0}, {0, 1, 0}, {5, 3, -4}, {0, 0, 2}, t1, t2));
    EXPECT_DOUBLE_EQ(t1, 3);
    EXPECT_DOUBLE_EQ(t2, 2);
    EXPECT_TRUE(LinesIntersect3D({0, 7, 1}, {0, 0, 1}, {-3, 7, 4}, {1, 0, 0}, t1, t2));
    EXPECT_DOUBLE_EQ(t1, 3);
    EXPECT_DOUBLE_EQ(t2, 3);

    // Skew by less than GeomAccuracy still meets.
    EXPECT_TRUE(LinesIntersect3D({0, 0, 0}, {1, 0, 0}, {2, -1, 0.0009}, {0, 1, 0}, t1, t2));

    // Parallel and nearly parallel lines.
    t1 = t2 = 42;
    EXPECT_FALSE(LinesIntersect3D({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-2, 0, 0}, t1, t2));
    EXPECT_FALSE(LinesIntersect3D({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 0.0009, 0}, t1, t2));
    // Unlike skew lines, parallel ones leave both parameters as they were.
    EXPECT_EQ(t1, 42);
    EXPECT_EQ(t2, 42);

    // x gives 1 + t = 4, so t = 3 and the first line reaches (4, 4, 1).
    TVector3d p{};
    EXPECT_TRUE(LinesIntersectionPoint3D({1, 1, 1}, {1, 1, 0}, {4, 0, 1}, {0, 1, 0}, p));
    ExpectVec(p, {4, 4, 1});
}

TEST(CircleBy3Points, CentreAndNormal)
{
    TVector3d center{}, normal{};
    // Points in counterclockwise order, seen from the tip of the normal, give +z here.
    EXPECT_EQ(CircleBy3Points({1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, center, normal), 1);
    ExpectVec(center, {0, 0, 0});
    ExpectVec(normal, {0, 0, 1});

    // Clockwise order flips the normal.
    EXPECT_EQ(CircleBy3Points({-1, 0, 0}, {0, 1, 0}, {1, 0, 0}, center, normal), 1);
    ExpectVec(normal, {0, 0, -1});

    // A circle of radius 2 about (1, 2, 3) in a tilted plane.
    const TVector3d c0{1, 2, 3};
    // Two perpendicular unit vectors, so at(a) runs round a true circle of radius 2 in a plane
    // whose normal is along (1, 1, 0).
    const TVector3d e1 = TVector3d(1, -1, 0).NormalizeVec(), e2{0, 0, 1};
    auto at = [&](double a) { return c0 + e1 * (2 * std::cos(a)) + e2 * (2 * std::sin(a)); };
    EXPECT_EQ(CircleBy3Points(at(0.3), at(1.9), at(4.0), center, normal), 1);
    ExpectVec(center, c0);
    // The absolute value accepts either direction of the normal; only its line is checked.
    EXPECT_NEAR(std::abs(normal * TVector3d(1, 1, 0).NormalizeVec()), 1, 1e-12);

    // Points on one line, or all the same, have no circle and return 0.
    EXPECT_EQ(CircleBy3Points({0, 0, 0}, {1, 1, 1}, {3, 3, 3}, center, normal), 0);
    EXPECT_EQ(CircleBy3Points({2, 2, 2}, {2, 2, 2}, {2, 2, 2}, center, normal), 0);
}

TEST(Triangles, NormalAreaCollinearity)
{
    TVector3d n{};
    TriangleNormal({0, 0, 0}, {2, 0, 0}, {0, 3, 0}, n);
    ExpectVec(n, {0, 0, 1});
    // A triangle without area has no normal of its own, and +z is the fallback.
    TriangleNormal({1, 1, 1}, {1, 1, 1}, {1, 1, 1}, n);
    ExpectVec(n, ZAxis);
    // The order sets the sign: (0, 0, 2) x (0, 3, 0) = (-6, 0, 0).
    TriangleNormal({0, 0, 0}, {0, 0, 2}, {0, 3, 0}, n);
    ExpectVec(n, {-1, 0, 0});

    EXPECT_DOUBLE_EQ(TriangleArea({0, 0, 0}, {2, 0, 0}, {0, 3, 0}), 3);

    // The cross-product length is compared with 0.01.
    EXPECT_TRUE(IsCollinearPoints({0, 0, 0}, {1, 0, 0}, {2, 0.0099, 0}));
    // That length is twice the triangle's area, so it grows with the spacing of the points and is
    // no plain distance from the line.
    EXPECT_FALSE(IsCollinearPoints({0, 0, 0}, {1, 0, 0}, {2, 0.0101, 0}));
}

TEST(Segments, ClosestPointClampsAndHandlesZeroLength)
{
    struct Case
    {
        TVector3d p, expected;
    };
    const TVector3d a{0, 0, 0}, b{4, 0, 0};
    // The unclamped parameters are -0.75, 0.5 and 2.25, so the rows cover the stretch before A,
    // the inside and the stretch beyond B.
    for (const Case &c : {Case{{-3, 1, 0}, {0, 0, 0}}, Case{{2, 5, 0}, {2, 0, 0}}, Case{{9, -1, 2}, {4, 0, 0}}}) {
        TVector3d q{};
        ClosestPointOnSegment(c.p, a, b, q);
        ExpectVec(q, c.expected);
    }
    EXPECT_DOUBLE_EQ(DistanceToSegment({2, 3, 4}, a, b), 5);
    // Beyond the end the offset is taken from B, (3, 4, 0), giving 5; the endless line would give
    // 4.
    EXPECT_DOUBLE_EQ(DistanceToSegment({7, 4, 0}, a, b), 5);

    // A segment without length: Q is B, never NaN.
    TVector3d q{};
    ClosestPointOnSegment({5, 5, 5}, {1, 2, 3}, {1, 2, 3}, q);
    ExpectVec(q, {1, 2, 3});
    EXPECT_DOUBLE_EQ(DistanceToSegment({1, 2, 8}, {1, 2, 3}, {1, 2, 3}), 5);
}

TEST(Lines, ParameterAndProjectionWithNonUnitDirection)
{
    // The dot product 12 must be divided by the squared length 4; dividing by the length alone
    // would give 6.
    EXPECT_DOUBLE_EQ(LineParameter({6, 7, 0}, {0, 0, 0}, {2, 0, 0}), 3);
    TVector3d q{};
    ProjectPointOnLine({6, 7, 0}, {1, 1, 1}, {2, 0, 0}, q);
    ExpectVec(q, {6, 1, 1});
    EXPECT_DOUBLE_EQ(DistanceToLine({6, 4, 5}, {1, 1, 1}, {2, 0, 0}), 5);
}

TEST(Planes, ConstructionComparisonAndDistances)
{
    // d = -(N * P) = -(2 * 3) = -6, so it scales with the length of N.
    const TPlane p = MakePlane({0, 0, 2}, {5, 5, 3});
    ExpectVec(p.N, {0, 0, 2});   // not normalised
    EXPECT_DOUBLE_EQ(p.d, -6);

    TPlane q{};
    PlaneFromPoints({0, 0, 3}, {1, 0, 3}, {0, 1, 3}, q);
    ExpectVec(q.N, {0, 0, 1});
    EXPECT_DOUBLE_EQ(q.d, -3);
    ExpectVec(q.GetPoint(), {0, 0, 3});

    // Offsets of 0.0009 in N.y and d pass, and 0.002 in d does not. The third plane holds the same
    // points but faces the other way, and orientation counts.
    EXPECT_TRUE(IsEqualPlanes(q, {{0, 0.0009, 1}, -3.0009}));
    EXPECT_FALSE(IsEqualPlanes(q, {{0, 0, 1}, -3.002}));
    EXPECT_FALSE(IsEqualPlanes(q, {{0, 0, -1}, 3}));

    TPlane inv = q;
    inv.Invert();
    ExpectVec(inv.N, {0, 0, -1});
    EXPECT_DOUBLE_EQ(inv.d, 3);

    EXPECT_DOUBLE_EQ(PlaneValue(q, {7, 8, 1}), -2);
    EXPECT_DOUBLE_EQ(PointToPlaneDistance({7, 8, 1}, q), 2);
    // Signed, despite its name: negative on the side that the normal points away from.
    EXPECT_DOUBLE_EQ(PlanePointDistance({7, 8, 1}, {0, 0, 3}, {0, 0, 1}), -2);

    TVector3d r{};
    ProjectPointOnPlane({7, 8, 1}, q, r);
    ExpectVec(r, {7, 8, 3});
    ProjectPointToPlane({7, 8, 1}, {0, 0, 3}, {0, 0, 1}, r);
    ExpectVec(r, {7, 8, 3});
    ProjectVectorOnPlane({1, 2, 3}, {0, 0, 1}, r);
    ExpectVec(r, {1, 2, 0});

    // Either orientation of the second plane.
    EXPECT_DOUBLE_EQ(ParallelPlanesDistance(q, {{0, 0, 1}, -5}), 2);
    // The second plane is z = 5 here too. Its d must change sign along with the normal, or 3 and 5
    // would add up to 8.
    EXPECT_DOUBLE_EQ(ParallelPlanesDistance(q, {{0, 0, -1}, 5}), 2);
}

// RayPlaneParam treats the bound itself as parallel, RayPlaneParamP only values below it.
// Exchanging one for the other changes the result for such grazing rays.
TEST(Planes, RayParametersDifferExactlyAtTheTolerance)
{
    const TPlane z5{{0, 0, 1}, -5};
    double t = 0;
    // |Dir·N| exactly GeomAccuracy: only the plane-record form computes a hit.
    EXPECT_FALSE(RayPlaneParam({0, 0, 0}, {1, 0, GeomAccuracy}, {0, 0, 5}, {0, 0, 1}, t));
    EXPECT_TRUE(RayPlaneParamP({0, 0, 0}, {1, 0, GeomAccuracy}, z5, t));
    EXPECT_NEAR(t, 5000, 1e-9);
    // Below it both refuse; above it both agree.
    EXPECT_FALSE(RayPlaneParamP({0, 0, 0}, {1, 0, 0.0009}, z5, t));
    double t1 = 0, t2 = 0;
    EXPECT_TRUE(RayPlaneParam({1, 1, 1}, {0, 0, 2}, {0, 0, 5}, {0, 0, 1}, t1));
    EXPECT_TRUE(RayPlaneParamP({1, 1, 1}, {0, 0, 2}, z5, t2));
    EXPECT_DOUBLE_EQ(t1, 2);
    EXPECT_DOUBLE_EQ(t2, 2);

    TVector3d p{};
    // Works on the whole line and not just ahead of the origin: 1 - t = 5 gives t = -4, hence y =
    // -3.
    EXPECT_TRUE(RayPlaneIntersect({1, 1, 1}, {0, 1, -1}, z5, p));
    ExpectVec(p, {1, -3, 5});
    p = {9, 9, 9};
    EXPECT_FALSE(RayPlaneIntersect({1, 1, 1}, {0, 1, 0}, z5, p));
    // With a direction parallel to the plane the output is left alone.
    ExpectVec(p, {9, 9, 9});
}

TEST(Planes, NormalizeForExtrusion)
{
    struct Case
    {
        TPlane in, out;
    };
    // N and d must be divided by the same length or the plane would move: (3, 4, 0) has length 5,
    // so -10 becomes -2. A normal that is nearly unit is kept bit for bit, which the 1e-15
    // tolerance below enforces.
    for (const Case &c : {
             Case{{{0, 0, 2}, 4}, {{0, 0, 1}, 2}},
             Case{{{0, 0, 1.0005}, 7}, {{0, 0, 1.0005}, 7}},     // within tolerance of unit
             Case{{{0, 0.0005, 0}, 3}, {{0, 0, 1}, 3}},          // degenerate: +z, d kept
             Case{{{3, 4, 0}, -10}, {{0.6, 0.8, 0}, -2}},
         }) {
        TPlane p = c.in;
        p.NormalizeForExtrusion();
        ExpectVec(p.N, c.out.N, 1e-15);
        EXPECT_DOUBLE_EQ(p.d, c.out.d);
    }
}

TEST(Planes, TransformFollowsRigidMotions)
{
    // The right-hand matrix acts first: rotate, then shift.
    const TMatrix4 m = MatrixMultiply(MakeTranslationMatrix(1, -2, 3), MakeRotationMatrix({1, 2, 0.5}, 0.7));
    TPlane p = MakePlane(TVector3d(0.3, -0.4, 1).NormalizeVec(), {2, 1, -1});
    // Taken before Transform, because GetPoint reads the plane as it stands and would afterwards
    // return a point that has already moved.
    const TVector3d onPlane[] = {{2, 1, -1}, p.GetPoint()};
    p.Transform(m);
    EXPECT_NEAR(p.N.Length(), 1, 1e-12);
    for (const TVector3d &v : onPlane)
        EXPECT_NEAR(PlaneValue(p, VectorTransform(v, m)), 0, 1e-12);

    // Plane z = 5 turned a quarter about x becomes y = -5.
    TPlane z5{{0, 0, 1}, -5};
    // A turn about an axis through the origin keeps the plane's distance from it, so only N
    // changes and d stays -5.
    z5.Transform(MakeRotationMatrixX(Pi / 2));
    ExpectVec(z5.N, {0, -1, 0});
    EXPECT_NEAR(z5.d, -5, 1e-12);
}

TEST(Planes, TransformationMapsTheXYPlaneOntoThePlane)
{
    for (const TPlane &p : {TPlane{{0, 0, 1}, -5}, TPlane{{0, 1, 0}, -3}, TPlane{{0, 0, -1}, 2},
                            TPlane{TVector3d(1, 2, 2) / 3, 4}}) {
        const TMatrix4 m = p.Transformation();
        for (const TVector3d &v : {TVector3d{0, 0, 0}, TVector3d{1, 0, 0}, TVector3d{0, 1, 0}, TVector3d{3, -7, 0}})
            EXPECT_NEAR(PlaneValue(p, VectorTransform(v, m)), 0, 1e-12);
        // The points alone would also fit a plane facing the other way; the image of +z fixes the
        // side.
        ExpectVec(VectorRotate(ZAxis, m), p.N, 1e-12);
    }
}

TEST(Ranged, CreationNullAndTolerances)
{
    // The arguments may come in either order; the smaller becomes Min.
    const TRanged r = TRanged::Create(5, 2);
    EXPECT_EQ(r.Min, 2);
    EXPECT_EQ(r.Max, 5);
    EXPECT_DOUBLE_EQ(r.Middle(), 3.5);

    // The flag asks for a null range, so false gives the real range [0, 0], which holds values
    // within 0.001 of zero.
    const TRanged z = TRanged::Create(false);
    EXPECT_EQ(z.Min, 0);
    EXPECT_EQ(z.Max, 0);
    EXPECT_FALSE(z.IsNull());
    EXPECT_TRUE(z.InRange(0.0009));
    EXPECT_FALSE(z.InRange(0.0011));

    TRanged n = TRanged::Create(true);
    EXPECT_TRUE(n.IsNull());
    // The list includes -1 and 1, the ends that a null range stores, so the tolerance must not let
    // them in.
    for (double v : {-1.0, 0.0, 0.5, 1.0})
        EXPECT_FALSE(n.InRange(v)) << v;
    // Starts from a real range, so Null has to do the work itself.
    n = r;
    n.Null();
    EXPECT_TRUE(n.IsNull());
    EXPECT_EQ(n.Min, 1);
    EXPECT_EQ(n.Max, -1);

    const TRanged a = MakeRangeAround(10, 0.5);
    EXPECT_EQ(a.Min, 9.5);
    EXPECT_EQ(a.Max, 10.5);
}

TEST(Range3d, MeasuresUnionAndCoordinates)
{
    // Corners are kept as given; the extents are absolute.
    TRange3d b = TRange3d::Create({4, 0, 3}, {1, 2, 0});
    EXPECT_EQ(b.Width(), 3);
    EXPECT_EQ(b.Height(), 2);
    EXPECT_EQ(b.Depth(), 3);
    ExpectVec(b.Size(), {-3, 2, -3});
    ExpectVec(b.Dir(), {-3, 2, -3});
    ExpectVec(b.Center(), {2.5, 1, 1.5});
    EXPECT_DOUBLE_EQ(b.Length(), std::sqrt(22.0));
    // Swaps the corners as a whole, so Min.y becomes 2; sorting each axis would have given 0.
    b.Exchange();
    ExpectVec(b.Min, {1, 2, 0});

    TRange3d u = TRange3d::Create({0, 0, 0}, {1, 1, 1});
    // The union is taken axis by axis, so its corners may mix coordinates from both boxes.
    u.Union(TRange3d::Create({-1, 0.5, 0.5}, {0.5, 3, 0.5}));
    ExpectVec(u.Min, {-1, 0, 0});
    ExpectVec(u.Max, {1, 3, 1});

    u.SetMinZ(-4);
    u.SetMaxX(9);
    EXPECT_EQ(u.MinZ(), -4);
    EXPECT_EQ(u.MaxX(), 9);
    EXPECT_EQ(u.Min.z, -4);
}

TEST(Boxes, OverlapTouchingAndApart)
{
    struct Case
    {
        const char *name;
        TVector3d bMin, bMax;
        bool overlap;
    };
    const TVector3d aMin{0, 0, 0}, aMax{1, 1, 1};
    // A gap along one axis is enough to part the boxes: apart_in_z_only covers the same x and y as
    // the first box.
    for (const Case &c : {
             Case{"shared_face", {1, 0, 0}, {2, 1, 1}, true},
             Case{"gap_below_tolerance", {1.0009, 0, 0}, {2, 1, 1}, true},
             Case{"gap_beyond_tolerance", {1.0011, 0, 0}, {2, 1, 1}, false},
             Case{"contained", {0.2, 0.2, 0.2}, {0.4, 0.4, 0.4}, true},
             Case{"apart_in_z_only", {0, 0, 1.5}, {1, 1, 2}, false},
             Case{"below_in_y", {0, -2, 0}, {1, -0.5, 1}, false},
         }) {
        EXPECT_EQ(IsBoxesOverlap(aMin, aMax, c.bMin, c.bMax), c.overlap) << c.name;
        // The answer must not depend on which box comes first.
        EXPECT_EQ(IsBoxesOverlap(c.bMin, c.bMax, aMin, aMax), c.overlap) << c.name;
    }
}

TEST(Boxes, ClampAndDistance)
{
    const TVector3d lo{0, 0, 0}, hi{1, 2, 3};
    TVector3d q{};
    ClampPointToBox(lo, hi, {-1, 5, 1}, q);
    ExpectVec(q, {0, 2, 1});
    EXPECT_EQ(DistanceToBox(lo, hi, {0.5, 1, 2}), 0);
    // The nearest box point is the corner (1, 2, 3), an offset of 1 on each axis.
    EXPECT_DOUBLE_EQ(DistanceToBox(lo, hi, {2, 3, 4}), std::sqrt(3.0));
    EXPECT_DOUBLE_EQ(DistanceToBox(lo, hi, {0.5, -4, 1}), 4);
}

TEST(Boxes, TransformRangeBoxesTheTransformedCorners)
{
    TVector3d lo{0, 0, 0}, hi{1, 1, 1};
    // Turned by 45 degrees, the unit square has corners (0, 0), (h, h), (0, 2h) and (-h, h), and x
    // is then shifted by 10. The new box is wider than the old one.
    TransformRange(lo, hi, MatrixMultiply(MakeTranslationMatrix(10, 0, 0), MakeRotationMatrixZ(Pi / 4)));
    const double h = std::sqrt(0.5);
    ExpectVec(lo, {10 - h, 0, 0});
    ExpectVec(hi, {10 + h, 2 * h, 1});

    // A mirror turns the incoming corners round; the result is still Min <= Max.
    lo = {1, 2, 3};
    hi = {4, 5, 6};
    // Here x runs from -1 to -4 and z from -6 to -12, so the ends must be sorted again.
    TransformRange(lo, hi, MakeScaleMatrix(-1, 1, -2));
    ExpectVec(lo, {-4, 2, -12});
    ExpectVec(hi, {-1, 5, -6});

    // w' = 2 for every point: the perspective form divides, the plain one does not.
    TMatrix4 w2 = IdentityMatrix;
    w2.M[3][3] = 2;
    lo = {0, 0, 0};
    hi = {2, 4, 6};
    TransformRangePerspective(lo, hi, w2);
    ExpectVec(lo, {0, 0, 0});
    ExpectVec(hi, {1, 2, 3});
    // lo and hi are both input and output, so they are set afresh before the second form is tried.
    lo = {0, 0, 0};
    hi = {2, 4, 6};
    TransformRange(lo, hi, w2);
    ExpectVec(hi, {2, 4, 6});
}

} // namespace
