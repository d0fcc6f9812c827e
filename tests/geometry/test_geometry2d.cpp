/*
 * Checks the 2D geometry library with GoogleTest, from point operators and affine maps to
 * rectangles and the intersections of lines, segments and circles. Simple results are compared
 * with hand-worked numbers, while routines with many special cases run over tables of named rows
 * holding the input and the expected outcome. Points go through ExpectPoint, whose default
 * tolerance of 1e-9 is far finer than the 0.001 limits being tested. Many inputs sit just inside
 * and just outside such a limit, so moving a limit makes a test fail. The tests share no state and
 * can run in any order.
 */
#include "geometry/Geometry2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {


// Compares each coordinate on its own, not the distance between the points. A NaN coordinate
// fails, because EXPECT_NEAR needs the difference to be at most tol. Failures are reported at the
// lines in here, which is why the table loops name their row with SCOPED_TRACE.
void ExpectPoint(const T2DPoint &got, const T2DPoint &want, double tol = 1e-9)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

// ---------------------------------------------------------------------------
// T2DPoint

TEST(T2DPoint, LayoutAndOperators)
{
    // Two, four and six doubles with no padding or virtual table pointer; a field added to one of
    // these types stops the build here.
    static_assert(sizeof(T2DPoint) == 16 && sizeof(T2DRect) == 32 && sizeof(T2DMatrix) == 48);
    const T2DPoint a{3, 4}, b{1, 2};
    EXPECT_EQ(a * b, 11);                 // dot product
    // The right operand picks the meaning of the slash: a point gives the cross product, here 2,
    // and a number divides both coordinates.
    EXPECT_EQ(a / b, 3 * 2 - 4 * 1);      // cross product, a number
    ExpectPoint(a / 2.0, {1.5, 2});
    ExpectPoint(a * 2.0, {6, 8});
    ExpectPoint(a + b, {4, 6});
    ExpectPoint(a - b, {2, 2});
    ExpectPoint(a + 1.0, {4, 5});
    ExpectPoint(a - 1.0, {2, 3});
    // Multiplying a point by a matrix applies the map, translation included.
    ExpectPoint(b * Make2DTranslation(10, 20), {11, 22});
    EXPECT_EQ(a.Length(), 5);
    ExpectPoint(a.PerpCCW(), {-4, 3});
    ExpectPoint(a.PerpCW(), {4, -3});
    ExpectPoint(T2DPoint::Create(TVector3d(7, 8, 9)), {7, 8});
    const TVector3d v = a.ToVector();
    EXPECT_EQ(v.x, 3);
    EXPECT_EQ(v.y, 4);
    EXPECT_EQ(v.z, 0);
}

TEST(T2DPoint, EqualityIsWithinStrictTolerance)
{
    // The tolerance applies per axis: these points are about 0.0014 apart, yet equal, because
    // neither coordinate differs by 0.001. A difference of exactly 0.001 already counts as
    // unequal. The inner parentheses keep the commas of the braced points from splitting the
    // macro's arguments.
    EXPECT_TRUE((T2DPoint{0, 0} == T2DPoint{0.000999, -0.000999}));
    EXPECT_FALSE((T2DPoint{0, 0} == T2DPoint{0.001, 0}));
    EXPECT_TRUE((T2DPoint{0, 0} != T2DPoint{0, 0.0011}));
    EXPECT_TRUE((T2DPoint{0.000999, 0}.Empty()));
    EXPECT_FALSE((T2DPoint{0, 0.001}.Empty()));
}

TEST(T2DPoint, InPlaceMembers)
{
    T2DPoint p{3, -4};
    p.Invert();
    ExpectPoint(p, {-3, 4});
    p.Scale(2);
    ExpectPoint(p, {-6, 8});
    // The length of (-6, 8) is 10, which gives (-0.6, 0.8).
    p.Normalize();
    ExpectPoint(p, {-0.6, 0.8});
    T2DPoint z{0, 0};
    z.Normalize();   // no zero check, and nothing raised
    EXPECT_TRUE(std::isnan(z.x));
}

TEST(T2DPoint, CoordinateByIndex)
{
    T2DPoint p{1, 2};
    EXPECT_EQ(p.GetCoord(0), 1);
    EXPECT_EQ(p.GetCoord(1), 2);
    p.SetCoord(1, 5);
    EXPECT_EQ(p.y, 5);
    // These are the nearest indices outside the valid 0 and 1, one on each side.
    for (int bad : {-1, 2}) {
        try {
            p.GetCoord(bad);
            ADD_FAILURE() << "no exception for index " << bad;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid axis"));
        }
        EXPECT_THROW(p.SetCoord(bad, 0), Exception);
    }
    // The rejected SetCoord calls must leave both coordinates as they were.
    ExpectPoint(p, {1, 5});
}

// ---------------------------------------------------------------------------
// T2DMatrix

TEST(T2DMatrix, EqualityWithinTinyEps)
{
    const T2DMatrix m = Make2DRotation(0.3);
    T2DMatrix n = m;
    n.m31 += 1e-11;
    EXPECT_TRUE(m == n);
    // Starts again from m.m31 instead of adding to n.m31, so that the difference is 1e-9 alone and
    // not the sum of both steps.
    n.m31 = m.m31 + 1e-9;   // beyond GeomTinyEps
    EXPECT_FALSE(m == n);
    // Copying the whole matrix back makes m22 the one differing entry, so this shows that the
    // linear part is compared as well as the translation.
    n = m;
    n.m22 += 1e-6;
    EXPECT_FALSE(m == n);
}

TEST(T2DMatrix, MultiplyAppliesTheSecondMapFirst)
{
    const T2DMatrix rot = Make2DRotation(Pi / 2), move = Make2DTranslation(10, 0);
    // Rotate (1, 0) to (0, 1), then move.
    ExpectPoint(Transform2DPoint({1, 0}, Multiply2DMatrix(move, rot)), {10, 1});
    // The order matters: here (1, 0) is first moved to (11, 0) and then turned to (0, 11).
    ExpectPoint(Transform2DPoint({1, 0}, Multiply2DMatrix(rot, move)), {0, 11});
    // Directions ignore the translation.
    ExpectPoint(Transform2DVector({1, 0}, Multiply2DMatrix(move, rot)), {0, 1});
    // The determinant is 2 * -3, and its negative sign marks a map that mirrors.
    EXPECT_EQ(Determinant2D(Make2DScale(2, -3)), -6);
}

TEST(T2DMatrix, Inverse)
{
    // Read from the right: scale, then rotate, then translate. The unequal scales and the offset
    // make the inverse undo more than a plain rotation.
    const T2DMatrix m = Multiply2DMatrix(Make2DTranslation(5, -7),
                                         Multiply2DMatrix(Make2DRotation(0.7), Make2DScale(2, 0.5)));
    // The products carry rounding errors, so these checks lean on the matrix equality being
    // tolerant. Both orders are tried because matrix products do not commute.
    EXPECT_TRUE(Multiply2DMatrix(m, Invert2DMatrix(m)) == Identity2DMatrix);
    EXPECT_TRUE(Multiply2DMatrix(Invert2DMatrix(m), m) == Identity2DMatrix);
    // A singular map gives the identity, not infinities.
    EXPECT_TRUE(Invert2DMatrix(Make2DScale(0, 1)) == Identity2DMatrix);
}

// The rows are filled by position, so the field order here must match the braced initialisers in
// the test.
struct AngleCase
{
    const char *name;
    T2DMatrix m;
    double angle;
};

TEST(T2DMatrix, GetAngleRotation)
{
    // The x axis image normally gives the angle, and a negative rotation stays negative here,
    // unlike the result of Angle2D. With a zero first column the second one has to serve: for (-1,
    // 1) the cosine is 1 / sqrt(2), so the expected value is pi/2 - pi/4 = pi/4. The row with all
    // four linear entries zero gives 0 whatever its translation.
    const AngleCase cases[] = {
        {"rotation -pi/4", Make2DRotation(-Pi / 4), -Pi / 4},
        {"rotation 3", Make2DRotation(3), 3},
        {"scaled rotation", Multiply2DMatrix(Make2DRotation(1), Make2DScale(5, 5)), 1},
        {"first column zero, m22 <= 0", T2DMatrix{0, -1, 0, 0, 0, 0}, 3 * Pi / 2},
        {"first column zero, m22 > 0", T2DMatrix{0, -1, 0, 0, 1, 0}, Pi / 2 - std::acos(1 / std::sqrt(2.0))},
        {"all zero", T2DMatrix{0, 0, 4, 0, 0, 5}, 0},
    };
    for (const AngleCase &tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_NEAR(tc.m.GetAngleRotation(), tc.angle, 1e-12);
    }
}

TEST(T2DMatrix, ScaleScrewAndReflection)
{
    const T2DMatrix s = Make2DScale(2, -3);
    // The mirroring shows up as a negative y scale, while the x scale stays positive.
    ExpectPoint(s.GetScale(), {2, -3});
    EXPECT_TRUE(s.IsReflected());
    EXPECT_FALSE(Make2DRotation(2).IsReflected());
    const T2DMatrix rs = Multiply2DMatrix(Make2DRotation(0.4), Make2DScale(3, 2));
    // The rotation must not leak into the scales, because turning a column keeps its length.
    ExpectPoint(rs.GetScale(), {3, 2});
    // First column (near) zero: the second column's length is sy.
    ExpectPoint((T2DMatrix{0, -2, 0, 0, 0, 0}).GetScale(), {0, 2});
    ExpectPoint((T2DMatrix{0, 0, 0, 0, 0, 0}).GetScale(), {0, 0});
    // A shear x' = x + y has a skew of 45 degrees.
    ExpectPoint((T2DMatrix{1, 1, 0, 0, 1, 0}).GetScrew(), {Pi / 4, 0});
    ExpectPoint(Make2DRotation(1).GetScrew(), {0, 0});
    // The translation sits in the third and sixth entries, so the singular linear part has no
    // influence on it.
    ExpectPoint((T2DMatrix{0, 1, 9, 0, 1, 9}).GetTranslate(), {9, 9});
}

TEST(T2DMatrix, To3D)
{
    // Six different values make a transposed or misplaced entry visible. The 2D map computes x' =
    // 1x + 2y + 3, whereas the 4x4 matrix multiplies row vectors, so the 2 lands in M[1][0] and
    // the translation (3, 6) in row 3.
    const T2DMatrix m{1, 2, 3, 4, 5, 6};
    const TMatrix4 t = m.To3D();
    EXPECT_EQ(t.M[0][0], 1);
    EXPECT_EQ(t.M[0][1], 4);
    EXPECT_EQ(t.M[1][0], 2);
    EXPECT_EQ(t.M[1][1], 5);
    EXPECT_EQ(t.M[3][0], 3);
    EXPECT_EQ(t.M[3][1], 6);
    EXPECT_EQ(t.M[2][2], 1);
    EXPECT_EQ(t.M[3][3], 1);
    EXPECT_EQ(t.M[0][2], 0);
    EXPECT_TRUE(Matrix4To2D(t) == m);
    EXPECT_TRUE(Matrix4To2D(Matrix2DTo4(m)) == m);
}

TEST(T2DMatrix, To3DNonReflected)
{
    // A mirror in x keeps x and y of the 2D map and mirrors z about MiddleZ.
    const T2DMatrix mirror{-1, 0, 0, 0, 1, 0};
    const TMatrix4 t = mirror.To3DNonReflected(5);
    // Mirroring z about 5 takes 0 to 2 * 5 - 0 = 10. This second mirroring cancels the one in x,
    // which is why the determinant below turns out positive.
    const TVector3d p = VectorTransform(TVector3d(1, 2, 0), t);
    EXPECT_NEAR(p.x, -1, 1e-12);
    EXPECT_NEAR(p.y, 2, 1e-12);
    EXPECT_NEAR(p.z, 10, 1e-12);
    EXPECT_GT(MatrixDeterminantAffine(t), 0);   // a proper map
    // A map without reflection is To3D unchanged.
    const T2DMatrix rot = Make2DRotation(0.5);
    // MiddleZ has no effect when there is no reflection to compensate.
    EXPECT_TRUE(IsEqualMatrices(rot.To3DNonReflected(5), rot.To3D()));
}

// ---------------------------------------------------------------------------
// T2DRect

TEST(T2DRect, NullAddPointAndUnion)
{
    T2DRect r = T2DRect::Create(9, 9, 9, 9);
    // Null gives a rectangle of zeros, which is the origin as a point and not an empty state.
    // Adding (5, 5) therefore grows it to 0..5 on both axes, with the origin still inside.
    r.Null();
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Top, 0);
    r.AddPoint({5, 5});
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Bottom, 0);
    EXPECT_EQ(r.Right, 5);
    EXPECT_EQ(r.Top, 5);
    // The arguments run Left, Bottom, Right, Top. Sorted, this rectangle spans 6..7 in x and
    // -2..-1 in y, so the union reaches 7 on the right and -2 at the bottom.
    r.Union(T2DRect::Create(7, -1, 6, -2));   // an unsorted rectangle adds its sorted corners
    EXPECT_EQ(r.Left, 0);
    EXPECT_EQ(r.Bottom, -2);
    EXPECT_EQ(r.Right, 7);
    EXPECT_EQ(r.Top, 5);
}

TEST(T2DRect, CornersSortUnsortedFields)
{
    // The getters sort on reading, so this gives x from 1 to 4 and y from -2 to 3, and a size of 3
    // by 5.
    T2DRect r = T2DRect::Create(4, 3, 1, -2);   // Left > Right, Bottom > Top
    ExpectPoint(r.GetTopLeft(), {1, 3});
    ExpectPoint(r.GetTopRight(), {4, 3});
    ExpectPoint(r.GetBottomLeft(), {1, -2});
    ExpectPoint(r.GetBottomRight(), {4, -2});
    ExpectPoint(r.GetSize(), {3, 5});
    // The two setters between them overwrite the four fields, so nothing of the unsorted values
    // remains.
    r.SetBottomLeft({-1, -1});
    r.SetTopRight({2, 2});
    EXPECT_EQ(r.Left, -1);
    EXPECT_EQ(r.Bottom, -1);
    EXPECT_EQ(r.Right, 2);
    EXPECT_EQ(r.Top, 2);
}

TEST(T2DRect, IsInsideIsWidenedAndStrict)
{
    // The rectangle is widened by 0.001 on each side and then compared strictly: x = 10.0009 is
    // inside, and x = 10.001, exactly on the widened edge, is outside.
    const T2DRect r = T2DRect::Create(0, 0, 10, 5);
    EXPECT_TRUE(r.IsInside({10.0009, 5}));
    EXPECT_TRUE(r.IsInside({-0.0009, -0.0009}));
    EXPECT_FALSE(r.IsInside({10.001, 2}));
    EXPECT_FALSE(r.IsInside({2, -0.0011}));
    // The free function takes the point first and then two opposite corners, and widens the
    // rectangle in the same way.
    EXPECT_TRUE(IsPointInRect2D({10.0009, 5}, {0, 0}, {10, 5}));
    EXPECT_FALSE(IsPointInRect2D({10.0011, 5}, {0, 0}, {10, 5}));
}

// ---------------------------------------------------------------------------
// Point routines

TEST(PointRoutines, Angle2DIsInZeroToTwoPi)
{
    // The angle is that of the direction from the first point to the second, so (0, -1) gives
    // 3*pi/2 and not -pi/2.
    EXPECT_NEAR(Angle2D({0, 0}, {0, -1}), 3 * Pi / 2, 1e-15);
    EXPECT_EQ(Angle2D({0, 0}, {1, 0}), 0);
    EXPECT_NEAR(Angle2D({1, 1}, {0, 1}), Pi, 1e-15);
    // A direction a hair below the x axis must come out just under 2*pi and not snap to 0. Near
    // 2*pi neighbouring doubles are about 9e-16 apart, so 1e-15 allows an error of one step.
    EXPECT_NEAR(Angle2D({0, 0}, {1, -1e-12}), 2 * Pi - 1e-12, 1e-15);
}

TEST(PointRoutines, Arithmetic)
{
    const T2DPoint a{1, 2}, b{3, -4};
    ExpectPoint(Min2D(a, b), {1, -4});
    ExpectPoint(Max2D(a, b), {3, 2});
    ExpectPoint(Middle2D(a, b), {2, -1});
    ExpectPoint(Interpolate2D(a, b, 0.25), {1.5, 0.5});
    // The weights multiply the points: 2 * (1, 2) - (3, -4) = (-1, 8).
    ExpectPoint(Combine2D(a, b, 2, -1), {-1, 8});
    // Here the factor applies to the second point alone: (1, 2) + 2 * (3, -4) = (7, -6).
    ExpectPoint(AddScaled2D(a, b, 2), {7, -6});
    ExpectPoint(Abs2D(b), {3, 4});
    ExpectPoint(Negate2D(a), {-1, -2});
    EXPECT_EQ(Distance2D(a, b), std::sqrt(40.0));
    EXPECT_EQ(LengthSqr2D(b), 25);
    EXPECT_EQ(Cross2D(a, b), -10);
    ExpectPoint(PolarVector2D(2, Pi / 2), {0, 2});
    ExpectPoint(PolarPoint2D(a, 2, Pi), {-1, 2});
    ExpectPoint(Rotate2D({1, 0}, Pi / 2), {0, 1});
    // The centre comes first: (2, 1) turned by half a circle about (1, 1) gives (0, 1). Swapped
    // arguments would give (3, 1).
    ExpectPoint(RotatePoint2D({1, 1}, {2, 1}, Pi), {0, 1});
    T2DPoint s = a, t = b;
    Swap2D(s, t);
    ExpectPoint(s, b);
    ExpectPoint(t, a);
}

TEST(PointRoutines, Orientation2DSign)
{
    // The sign is the reverse of the usual cross product of AB and AC: a point to the right of AB
    // gives a positive value. Callers that swap in the common formula must flip their comparisons.
    const T2DPoint a{0, 0}, b{1, 0};
    EXPECT_GT(Orientation2D(a, b, {0.5, -1}), 0);   // right of AB
    EXPECT_LT(Orientation2D(a, b, {0.5, 1}), 0);    // left of AB
    // Zero means on the infinite line through A and B; 7 lies well beyond B.
    EXPECT_EQ(Orientation2D(a, b, {7, 0}), 0);
}

TEST(PointRoutines, RectsOverlapCountsTouching)
{
    // The corners must be given as minimum, then maximum. A shared corner is enough to overlap,
    // but there is no tolerance: a gap of 1e-7 separates the rectangles, unlike in IsInside.
    EXPECT_TRUE(IsRectsOverlap2D({0, 0}, {1, 1}, {1, 1}, {2, 2}));
    EXPECT_FALSE(IsRectsOverlap2D({0, 0}, {1, 1}, {1.0000001, 0}, {2, 2}));
    EXPECT_FALSE(IsRectsOverlap2D({0, 0}, {1, 1}, {0, 1.0000001}, {2, 2}));
    EXPECT_TRUE(IsRectsOverlap2D({0, 0}, {3, 3}, {1, 1}, {2, 2}));   // containment
}

TEST(PointRoutines, PointAtDistance2D)
{
    ExpectPoint(PointAtDistance2D({1, 1}, {1, 11}, 3), {1, 4});
    // A negative distance goes away from the second point: the unit direction (0.6, 0.8) times -5
    // is (-3, -4).
    ExpectPoint(PointAtDistance2D({0, 0}, {3, 4}, -5), {-3, -4});
    try {
        // The points are 0.0005 apart, which counts as coincident and leaves no direction to
        // follow.
        PointAtDistance2D({1, 1}, {1.0005, 1}, 3);
        ADD_FAILURE() << "coincident points accepted";
    } catch (const E2DError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid direction point"));
    }
}

// ---------------------------------------------------------------------------
// Lines and segments

TEST(LineRoutines, ProjectionAndClosestPoint)
{
    T2DPoint q;
    // The third argument is a direction, and the result counts in its lengths: (2, 4) dot (2, 0)
    // is 4, divided by the squared length 4 gives 1. The foot is then (1, 1) + 1 * (2, 0).
    EXPECT_DOUBLE_EQ(ProjectPointOnLine2D({3, 5}, {1, 1}, {2, 0}, q), 1);
    ExpectPoint(q, {3, 1});
    // A vanishing direction projects onto the origin.
    EXPECT_EQ(ProjectPointOnLine2D({3, 5}, {1, 1}, {1e-6, 0}, q), 0);
    ExpectPoint(q, {1, 1});
    EXPECT_NEAR(DistanceToLine2D({3, 5}, {1, 1}, {-4, 0}), 4, 1e-12);

    // Parameters clamp to the segment; a degenerate segment gives its start.
    EXPECT_EQ(ClosestPointOnSegment2D({-5, 3}, {0, 0}, {10, 0}, q), 0);
    ExpectPoint(q, {0, 0});
    // In the segment routines the third argument is the end point and not a direction, so a result
    // of 1 means the end.
    EXPECT_EQ(ClosestPointOnSegment2D({15, 3}, {0, 0}, {10, 0}, q), 1);
    ExpectPoint(q, {10, 0});
    EXPECT_DOUBLE_EQ(ClosestPointOnSegment2D({4, 3}, {0, 0}, {10, 0}, q), 0.4);
    ExpectPoint(q, {4, 0});
    ExpectPoint(ClosestPointOnSegment2D({4, 3}, {2, 2}, {2, 2}), {2, 2});
    // The nearest point is the end (10, 0), and the offset (3, 4) has length 5.
    EXPECT_DOUBLE_EQ(DistanceToSegment2D({13, 4}, {0, 0}, {10, 0}), 5);
}

TEST(LineRoutines, LineParameters)
{
    double t1 = 0, t2 = 0;
    // The lines are given as origin and direction. They meet at (1, 0), half way along (2, 0) and
    // a quarter of the way along (0, 4).
    ASSERT_TRUE(IntersectLinesParams2D({0, 0}, {2, 0}, {1, -1}, {0, 4}, t1, t2));
    EXPECT_DOUBLE_EQ(t1, 0.5);
    EXPECT_DOUBLE_EQ(t2, 0.25);
    ASSERT_TRUE(IntersectLinesParam2D({0, 0}, {2, 0}, {1, -1}, {0, 4}, t1));
    EXPECT_DOUBLE_EQ(t1, 0.5);
    // The parallel test is on the cross product of the given directions.
    EXPECT_FALSE(IntersectLinesParams2D({0, 0}, {1, 0}, {0, 1}, {1, 0.001}, t1, t2));
    EXPECT_TRUE(IntersectLinesParams2D({0, 0}, {1, 0}, {0, 1}, {1, 0.0011}, t1, t2));
    // These directions are perpendicular, but their cross product is 0.01 * 0.01 = 0.0001, below
    // the limit, so the lines count as parallel. The lengths passed in therefore affect the
    // answer.
    EXPECT_FALSE(IntersectLinesParams2D({0, 0}, {0.01, 0}, {0, 1}, {0, 0.01}, t1, t2));   // short directions

    T2DPoint p;
    // Unlike the parameter routines, this one takes two points per line. The lines y = x and x + y
    // = 4 meet at (2, 2).
    ASSERT_TRUE(IntersectLines2D({0, 0}, {1, 1}, {0, 4}, {1, 3}, p));   // infinite lines cross beyond the points
    ExpectPoint(p, {2, 2});
    EXPECT_FALSE(IntersectLines2D({0, 0}, {1, 0}, {0, 1}, {1, 1}, p));   // parallel
    EXPECT_FALSE(IntersectLines2D({0, 0}, {1, 0}, {2, 0}, {3, 0}, p));   // coincident
}

struct SegmentCase
{
    const char *name;
    T2DPoint a1, a2, b1, b2;
    bool hit;
    T2DPoint p;
};

TEST(LineRoutines, IntersectSegments2D)
{
    // An overshoot below 0.001 past an end still hits, and the reported point is the true
    // crossing, not one pulled back to the end. The nearly parallel row shows that the angle
    // decides here: the raw cross product is 10 * 0.005 = 0.05, yet the sine of 0.0005 is
    // rejected. A segment 0.0008 long gives no hit even though it crosses.
    const SegmentCase cases[] = {
        {"crossing", {0, 0}, {2, 2}, {0, 2}, {2, 0}, true, {1, 1}},
        {"end within tolerance", {0, 0}, {1, 0}, {1.0005, -1}, {1.0005, 1}, true, {1.0005, 0}},
        {"end beyond tolerance", {0, 0}, {1, 0}, {1.002, -1}, {1.002, 1}, false, {}},
        {"start within tolerance", {0, 0}, {1, 0}, {-0.0009, -1}, {-0.0009, 1}, true, {-0.0009, 0}},
        {"T junction", {0, 0}, {1, 0}, {0.5, 0}, {0.5, 1}, true, {0.5, 0}},
        {"shared end point", {0, 0}, {1, 0}, {1, 0}, {1, 1}, true, {1, 0}},
        {"lines cross outside", {0, 0}, {1, 0}, {2, -1}, {2, 1}, false, {}},
        {"parallel", {0, 0}, {1, 0}, {0, 1}, {1, 1}, false, {}},
        {"collinear overlapping", {0, 0}, {2, 0}, {1, 0}, {3, 0}, false, {}},
        {"nearly parallel (sine 0.0005)", {0, 0}, {10, 0}, {0, -0.0025}, {10, 0.0025}, false, {}},
        {"short segment", {0, 0}, {1, 0}, {0.5, -0.0004}, {0.5, 0.0004}, false, {}},
        {"long segments, steep enough", {0, 0}, {1000, 0}, {500, -1}, {500.5, 1}, true, {500.25, 0}},
    };
    for (const SegmentCase &tc : cases) {
        SCOPED_TRACE(tc.name);
        // Starting from NaN makes a hit that forgets to write the point fail. After a miss the
        // point is not looked at.
        T2DPoint p{NAN, NAN};
        ASSERT_EQ(IntersectSegments2D(tc.a1, tc.a2, tc.b1, tc.b2, p), tc.hit);
        if (tc.hit)
            ExpectPoint(p, tc.p, 1e-9);
    }
}

// ---------------------------------------------------------------------------
// Circles

TEST(CircleRoutines, LineCircleParams)
{
    double t1 = NAN, t2 = NAN;
    // The crossings are at x = -2 and x = 2. Starting at -4 in steps of 2, they have the
    // parameters 1 and 3, with the smaller one first.
    ASSERT_EQ(IntersectLineCircleParams2D({-4, 0}, {2, 0}, {0, 0}, 2, t1, t2), 2);
    EXPECT_DOUBLE_EQ(t1, 1);   // parameters of the unnormalised direction
    EXPECT_DOUBLE_EQ(t2, 3);
    ASSERT_EQ(IntersectLineCircleParams2D({-4, 2}, {1, 0}, {0, 0}, 2, t1, t2), 1);   // tangent
    EXPECT_DOUBLE_EQ(t1, 4);
    EXPECT_EQ(IntersectLineCircleParams2D({-4, 2.001}, {1, 0}, {0, 0}, 2, t1, t2), 0);
    // A zero direction has no points (no NaN "tangent").
    EXPECT_EQ(IntersectLineCircleParams2D({0, 2}, {0, 0}, {0, 0}, 2, t1, t2), 0);
}

struct SegCircleCase
{
    const char *name;
    T2DPoint p1, p2;
    int count;
    T2DPoint q1, q2;
};

TEST(CircleRoutines, IntersectSegmentCircle2D)
{
    // The points come in the direction of travel, so reversing the segment swaps them. A single
    // hit goes into q1 even when it is the line's second crossing, as for the segment from (0, 0)
    // to (1, 0), where x = -1 falls before the start.
    const SegCircleCase cases[] = {
        {"half segment", {-2, 0}, {0, 0}, 1, {-1, 0}, {}},
        {"through", {-2, 0}, {2, 0}, 2, {-1, 0}, {1, 0}},
        {"through, reversed", {2, 0}, {-2, 0}, 2, {1, 0}, {-1, 0}},
        {"ends on the circle", {0, 0}, {1, 0}, 1, {1, 0}, {}},
        {"starts on the circle", {1, 0}, {3, 0}, 1, {1, 0}, {}},
        {"tangent", {-2, 1}, {2, 1}, 1, {0, 1}, {}},
        {"inside", {-0.5, 0}, {0.5, 0}, 0, {}, {}},
        {"outside", {-3, 3}, {3, 3}, 0, {}, {}},
        {"degenerate segment", {0, 1}, {0, 1}, 0, {}, {}},
    };
    for (const SegCircleCase &tc : cases) {
        SCOPED_TRACE(tc.name);
        T2DPoint q1{NAN, NAN}, q2{NAN, NAN};
        ASSERT_EQ(IntersectSegmentCircle2D(tc.p1, tc.p2, {0, 0}, 1, q1, q2), tc.count);
        if (tc.count >= 1)
            ExpectPoint(q1, tc.q1);
        // q2 is checked just for two hits; with one hit its content is left open.
        if (tc.count == 2)
            ExpectPoint(q2, tc.q2);
    }
    // The infinite line reaches the circle beyond the given points.
    T2DPoint q1, q2;
    ASSERT_EQ(IntersectLineCircle2D({-3, 0}, {-2.5, 0}, {0, 0}, 1, q1, q2), 2);
    ExpectPoint(q1, {-1, 0});
    ExpectPoint(q2, {1, 0});
}

struct CirclesCase
{
    const char *name;
    T2DPoint c1, c2;
    double r1, r2;
    int count;
    T2DPoint p1, p2;
};

TEST(CircleRoutines, IntersectCircles2D)
{
    // Two unit circles with centres 1 apart cross at x = 0.5, at heights of plus and minus sqrt(1
    // - 0.25).
    const double h = std::sqrt(3.0) / 2;
    // The count -1 marks identical circles, as opposed to 0 for no common point. With centres at 1
    // and 0 and radii 0.5 and 1, subtracting the circle equations gives 2x - 1 = 0.75, so x =
    // 0.875. In both rows with two points the lower one comes first, although the second row has
    // the centres swapped.
    const CirclesCase cases[] = {
        {"same circle", {1, 1}, {1, 1}, 2, 2, -1, {}, {}},
        {"same centre within tolerance", {1, 1}, {1.001, 1}, 2, 2, -1, {}, {}},
        {"concentric", {1, 1}, {1, 1}, 2, 3, 0, {}, {}},
        {"external tangency", {0, 0}, {2, 0}, 1, 1, 1, {1, 0}, {}},
        {"external tangency within tolerance", {0, 0}, {2.0002, 0}, 1, 1, 1, {1, 0}, {}},   // on the first circle
        {"apart", {0, 0}, {2.01, 0}, 1, 1, 0, {}, {}},
        {"two points", {0, 0}, {1, 0}, 1, 1, 2, {0.5, -h}, {0.5, h}},
        {"two points, second larger", {1, 0}, {0, 0}, 0.5, 1, 2, {0.875, -std::sqrt(1 - 0.875 * 0.875)},
         {0.875, std::sqrt(1 - 0.875 * 0.875)}},
        {"internal tangency", {0, 0}, {1, 0}, 2, 1, 1, {2, 0}, {}},
        {"internal tangency, inner first", {1, 0}, {0, 0}, 1, 2, 1, {2, 0}, {}},
        {"nested", {0, 0}, {1, 0}, 3, 1, 0, {}, {}},
    };
    for (const CirclesCase &tc : cases) {
        SCOPED_TRACE(tc.name);
        T2DPoint p1{NAN, NAN}, p2{NAN, NAN};
        // In this overload the first output point stands between the centres and the radii, and
        // the second comes last.
        ASSERT_EQ(IntersectCircles2D(tc.c1, tc.c2, p1, tc.r1, tc.r2, p2), tc.count);
        // The 1e-6 is still fine enough to tell (1, 0) on the first circle from the middle of the
        // gap, (1.0001, 0), in the external tangency row.
        if (tc.count >= 1)
            ExpectPoint(p1, tc.p1, 1e-6);
        if (tc.count == 2)
            ExpectPoint(p2, tc.p2, 1e-6);
    }
    // The overload with the radii first gives the same.
    T2DPoint p1, p2;
    ASSERT_EQ(IntersectCircles2D({0, 0}, {1, 0}, 1.0, 1.0, p1, p2), 2);
    ExpectPoint(p1, {0.5, -h});
}

TEST(CircleRoutines, CircleCenter2D)
{
    T2DPoint c{NAN, NAN};
    ASSERT_EQ(CircleCenter2D({1, 0}, {0, 1}, {-1, 0}, c), 1);
    ExpectPoint(c, {0, 0});
    // The three points lie at distance 5 from (5, 5), so this centre is away from the origin and
    // an omitted offset would show.
    ASSERT_EQ(CircleCenter2D({10, 5}, {5, 10}, {0, 5}, c), 1);
    ExpectPoint(c, {5, 5});
    EXPECT_EQ(CircleCenter2D({0, 0}, {1, 1}, {2, 2}, c), 0);            // collinear
    EXPECT_EQ(CircleCenter2D({0, 0}, {1, 0.0001}, {2, 0}, c), 0);       // nearly collinear
    EXPECT_EQ(CircleCenter2D({0, 0}, {0.0005, 0}, {2, 3}, c), 0);       // coincident points
}

struct ArcCountCase
{
    const char *name;
    int minCount, maxCount;
    double deviation, radius, angle;
    int count;
};

TEST(CircleRoutines, ArcSegmentCount)
{
    // A chord that strays by d from an arc of radius r spans 2 * acos(1 - d / r). For d = 0.1 and
    // r = 100 that is about 0.0894, and pi/2 holds 17.56 of them, rounded to 18. With the floor of
    // 0.001 a full circle gives 702.48, so 702 shows rounding to nearest and not up. In the row
    // beyond the diameter, 1 - 0.001 / 0.0004 is -1.5, which has no arc cosine.
    const ArcCountCase cases[] = {
        {"chord deviation", 4, 100, 0.1, 100, Pi / 2, 18},
        {"deviation above radius: quarter steps, raised", 4, 100, 200, 100, Pi / 2, 4},
        {"deviation floor of 0.001", 3, 1000, 0, 100, 2 * Pi, 702},
        {"capped", 3, 10, 0.001, 1000, 2 * Pi, 10},
        {"half to even, down", 0, 100, 200, 100, 2.5 * Pi / 2, 2},
        {"half to even, up", 0, 100, 200, 100, 3.5 * Pi / 2, 4},
        // Degenerate arcs give the fewest chords instead of a NaN step.
        {"zero radius", 3, 100, 0.01, 0, 2 * Pi, 3},
        {"zero radius, zero deviation", 3, 100, 0, 0, 2 * Pi, 3},
        {"negative radius", 5, 100, 0, -2, Pi, 5},
        {"deviation beyond the diameter", 3, 100, 0, 0.0004, 2 * Pi, 3},
        {"huge angle", 3, 100, 0.1, 100, 1e300, 100},
        {"NaN angle", 3, 100, 0.1, 100, NAN, 3},
    };
    for (const ArcCountCase &tc : cases) {
        SCOPED_TRACE(tc.name);
        EXPECT_EQ(ArcSegmentCount(tc.minCount, tc.maxCount, tc.deviation, tc.radius, tc.angle), tc.count);
    }
}

} // namespace
