/*
 * Pins down how the vector, angle and scalar routines behave, using small hand-worked inputs. The
 * tolerance tests come first, because the arithmetic tests judge their vectors with
 * IsEqualVectorsExact, which rejects errors that the ordinary comparison lets through. Where many
 * inputs share one check, a local table is looped over and the failing input is printed. The tests
 * share no state, so they can run in any order.
 */
#include "geometry/Geometry3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {


// ---------------------------------------------------------------------------
// Tolerances: equal means a difference strictly below the tolerance.

struct VecPairCase
{
    TVector3d A, B;
    bool Equal;
};

TEST(VectorTolerance, IsEqualVectorsIsStrictInEveryComponent)
{
    // The first two rows bracket the limit: 0.000999 is still equal and 0.001 is not. The fifth
    // row differs by 0.0009 on two axes, a distance of about 0.00127, yet counts as equal, so each
    // component is judged by itself and not the length of the difference.
    const VecPairCase cases[] = {
        {{0, 0, 0}, {0.000999, 0, 0}, true},
        {{0, 0, 0}, {0.001, 0, 0}, false},
        {{0, 0, 0}, {0, -0.001, 0}, false},
        {{0, 0, 0}, {0, 0, 0.001}, false},
        {{5, 5, 5}, {5.0009, 4.9991, 5}, true},
        {{1, 2, 3}, {1, 2, 3.5}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(IsEqualVectors(c.A, c.B), c.Equal) << c.B.x << " " << c.B.y << " " << c.B.z;
        // The operators carry the same tolerance as the function, so == can hold for vectors whose
        // stored values differ.
        EXPECT_EQ(c.A == c.B, c.Equal);
        EXPECT_EQ(c.A != c.B, !c.Equal);
    }
}

TEST(VectorTolerance, ExactComparisonUsesTinyEps)
{
    // The exact limit lies somewhere between 5e-11, accepted here, and 1e-9, refused on the next
    // line.
    EXPECT_TRUE(IsEqualVectorsExact({1, 1, 1}, {1 + 5e-11, 1, 1}));
    EXPECT_FALSE(IsEqualVectorsExact({1, 1, 1}, {1, 1, 1 + 1e-9}));
    // IsEqualVectors accepts this same pair, which shows that the two comparisons are not
    // interchangeable.
    EXPECT_FALSE(IsEqualVectorsExact({0, 0, 0}, {0.000999, 0, 0}));
}

TEST(VectorTolerance, ZeroTests)
{
    EXPECT_TRUE(TVector3d(0, 0, 0).Empty());
    // The length here is about 0.0014, above the tolerance, but each component is below it, and
    // that decides.
    EXPECT_TRUE(TVector3d(0.000999, -0.000999, 0).Empty());
    EXPECT_FALSE(TVector3d(0.001, 0, 0).Empty());
    EXPECT_FALSE(IsZeroVector({0, 0, -0.001}));
    EXPECT_TRUE(IsZeroVector(ZeroVector));
}

TEST(ScalarRoutines, EqualityAndRangesAreStrict)
{
    EXPECT_TRUE(IsEqualValues(1, 1.000999));
    // Both argument orders are tried so that a comparison without the absolute value would fail
    // one of them.
    EXPECT_FALSE(IsEqualValues(0, 0.001));
    EXPECT_FALSE(IsEqualValues(0.001, 0));
    // Range widened by the tolerance, open at both ends.
    EXPECT_TRUE(IsInRangeEps(-0.000999, 0, 1));
    EXPECT_TRUE(IsInRangeEps(1.000999, 0, 1));
    EXPECT_FALSE(IsInRangeEps(-0.0011, 0, 1));
    EXPECT_FALSE(IsInRangeEps(1.0011, 0, 1));
}

TEST(ScalarRoutines, ClampMinMaxSwap)
{
    EXPECT_EQ(ClampValue(5, 0, 3), 3);
    EXPECT_EQ(ClampValue(-1, 0, 3), 0);
    EXPECT_EQ(ClampValue(2, 0, 3), 2);
    EXPECT_EQ(Min3(3, -1, 2), -1);
    EXPECT_EQ(Max3(3, -1, 7), 7);
    double a = 1, b = 2;
    ExchangeDoubles(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

// ---------------------------------------------------------------------------
// Angle normalisation

struct AngleCase
{
    // Degrees or radians, depending on the test that uses the table.
    double In, Out;
};

TEST(AngleNormalisation, Deg180)
{
    // Both ends of the range are kept: 540 - 360 stops at 180 and -540 + 360 stops at -180, so the
    // same direction can come back with either sign. 1000 needs three turns: 1000 - 1080 = -80.
    const AngleCase cases[] = {
        {540, 180}, {-190, 170}, {180, 180}, {-180, -180}, {190, -170},
        {360, 0},   {720, 0},    {-540, -180}, {45, 45},   {1000, -80},
    };
    for (const auto &c : cases)
        EXPECT_DOUBLE_EQ(NormalizeAngleDeg180(c.In), c.Out) << c.In;
}

TEST(AngleNormalisation, Deg360)
{
    // 359.9995 is within 0.001 of a full turn and becomes 0, while 359.998 is 0.002 away and
    // stays. -30 becomes 330, but -400 is expected as -40, so callers can get a negative result
    // for angles below -360.
    const AngleCase cases[] = {
        {359.9995, 0}, {-30, 330}, {360, 0},    {720, 0},       {725, 5},
        {0, 0},        {-400, -40}, {359.998, 359.998}, {1080.5, 0.5}, {-360, 0},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(NormalizeAngleDeg360(c.In), c.Out, 1e-9) << c.In;
}

TEST(AngleNormalisation, Deg360EndsForHugeAndInfiniteAngles)
{
    // Subtracting a turn at a time would never finish for these.
    const double huge = NormalizeAngleDeg360(1e300);
    // Neighbouring doubles near 1e300 lie far more than 360 apart, so the exact remainder means
    // little and the range is what gets checked.
    EXPECT_GE(huge, 0);
    EXPECT_LT(huge, 360);
    EXPECT_TRUE(std::isnan(NormalizeAngleDeg360(std::numeric_limits<double>::infinity())));
    EXPECT_TRUE(std::isnan(NormalizeAngleDeg360(std::numeric_limits<double>::quiet_NaN())));
}

TEST(AngleNormalisation, Radians)
{
    // Unlike the degree version with -400, an angle more than one turn below zero ends up positive
    // here: -5Pi/2 + 4Pi = 3Pi/2.
    const AngleCase cases[] = {
        {-Pi / 2, 3 * Pi / 2}, {0, 0}, {2 * Pi, 0}, {5 * Pi, Pi}, {-5 * Pi / 2, 3 * Pi / 2}, {1, 1},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(NormalizeAngleRad(c.In), c.Out, 1e-12) << c.In;
}

// ---------------------------------------------------------------------------
// Inspection

TEST(VectorInspection, DominantAxisTiesGoToTheLaterAxis)
{
    // Axis is 0 for x, 1 for y and 2 for z. Magnitudes are compared, so -3 beats 2, and the zero
    // vector is a three-way tie that gives 2.
    struct {
        TVector3d V;
        int Axis;
    } const cases[] = {
        {{1, 1, 1}, 2}, {{2, 2, 1}, 1}, {{-3, 2, 1}, 0}, {{0, 0, 0}, 2}, {{1, -5, 5}, 2}, {{3, 3, 0}, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DominantAxis(c.V), c.Axis) << c.V.x << " " << c.V.y << " " << c.V.z;
}

TEST(VectorInspection, ParallelDirections)
{
    // Opposite directions count as parallel.
    EXPECT_TRUE(IsParallelDirs(XAxis, NegXAxis));
    EXPECT_TRUE(IsParallelDirs(ZAxis, ZAxis));
    // The angular limit lies between one degree, which passes, and five degrees, which does not.
    const double a5 = 5 * Pi / 180, a1 = 1 * Pi / 180;
    EXPECT_FALSE(IsParallelDirs(XAxis, {std::cos(a5), std::sin(a5), 0}));
    EXPECT_TRUE(IsParallelDirs(XAxis, {std::cos(a1), std::sin(a1), 0}));
    EXPECT_FALSE(IsParallelDirs(XAxis, YAxis));
}

TEST(VectorInspection, MethodsOfTheRecord)
{
    TVector3d v{3, -4, 12};
    EXPECT_DOUBLE_EQ(v.Length(), 13);
    // Min and Max compare signed values: -4 is the minimum although 3 has the smaller magnitude.
    EXPECT_EQ(v.Min(), -4);
    EXPECT_EQ(v.Max(), 12);
    EXPECT_TRUE(IsEqualVectorsExact(v.Negate(), {-3, 4, -12}));
    // Still 3 after the call above, so Negate returns a new vector and leaves v unchanged.
    EXPECT_EQ(v.V[0], 3);
    EXPECT_EQ(v[2], 12);
    // V and x, y, z are two views of the same storage, so a write through one is read through the
    // other.
    v.V[1] = 7;
    EXPECT_EQ(v.y, 7);
    v.Make(2.5);
    EXPECT_TRUE(IsEqualVectorsExact(v, {2.5, 2.5, 2.5}));
}

TEST(VectorInspection, NormalisingZeroGivesNaNWithoutRaising)
{
    TVector3d v = ZeroVector;
    v.Normalize();
    // The zero length turns the division into 0/0, which is NaN. Callers that may hold a zero
    // vector have to test for it beforehand.
    EXPECT_TRUE(std::isnan(v.x) && std::isnan(v.y) && std::isnan(v.z));
    const TVector3d n = VectorNormalized(ZeroVector);
    EXPECT_TRUE(std::isnan(n.x));
    TVector2f f{0, 0};
    NormalizeVector2f(f);
    EXPECT_TRUE(std::isnan(f.x));
}

// ---------------------------------------------------------------------------
// Arithmetic

TEST(VectorArithmetic, OperatorsFollowTheirConventions)
{
    const TVector3d a{1, 2, 3}, b{4, -5, 6};
    EXPECT_TRUE(IsEqualVectorsExact(a + b, {5, -3, 9}));
    EXPECT_TRUE(IsEqualVectorsExact(a - b, {-3, 7, -3}));
    EXPECT_TRUE(IsEqualVectorsExact(a + 1.0, {2, 3, 4}));
    EXPECT_TRUE(IsEqualVectorsExact(a - 1.0, {0, 1, 2}));
    EXPECT_TRUE(IsEqualVectorsExact(a * 2.0, {2, 4, 6}));
    EXPECT_TRUE(IsEqualVectorsExact(a / 2.0, {0.5, 1, 1.5}));
    EXPECT_TRUE(IsEqualVectorsExact(-a, {-1, -2, -3}));
    // Between two vectors * is the dot product, while with a number it scales. Since * and / have
    // equal precedence, a triple product must be written a * (b / c).
    EXPECT_DOUBLE_EQ(a * b, 4 - 10 + 18);
    // "/" is the right-handed cross product.
    EXPECT_TRUE(IsEqualVectorsExact(XAxis / YAxis, ZAxis));
    EXPECT_TRUE(IsEqualVectorsExact(YAxis / ZAxis, XAxis));
    EXPECT_TRUE(IsEqualVectorsExact(ZAxis / XAxis, YAxis));
    // Works out to (27, 6, -13).
    EXPECT_TRUE(IsEqualVectorsExact(a / b, {2 * 6 - 3 * -5, 3 * 4 - 1 * 6, 1 * -5 - 2 * 4}));
}

TEST(VectorArithmetic, FunctionProcedureAndInPlaceFormsAgree)
{
    const TVector3d a{1, 2, 3}, b{-2, 0.5, 4};
    // r receives the results of the out-parameter forms. ip is reloaded before each in-place call,
    // because that call overwrites its input.
    TVector3d r, ip;

    SubtractVectors(a, b, r);
    ip = a;
    SubVector(ip, b);
    EXPECT_TRUE(IsEqualVectorsExact(VectorSub(a, b), r));
    EXPECT_TRUE(IsEqualVectorsExact(ip, r));

    ip = a;
    AddVector(ip, b);
    EXPECT_TRUE(IsEqualVectorsExact(ip, VectorAdd(a, b)));

    ScaleVectorTo(a, 3, r);
    ip = a;
    ScaleVector(ip, 3);
    EXPECT_TRUE(IsEqualVectorsExact(r, VectorScale(a, 3)));
    EXPECT_TRUE(IsEqualVectorsExact(ip, r));

    CrossProduct(a, b, r);
    EXPECT_TRUE(IsEqualVectorsExact(r, VectorCross(a, b)));

    ip = a;
    MultiplyVector(ip, b);
    EXPECT_TRUE(IsEqualVectorsExact(ip, {-2, 1, 12}));
    EXPECT_TRUE(IsEqualVectorsExact(VectorMultiply(a, b), ip));

    ip = b;
    NegateVector(ip);
    EXPECT_TRUE(IsEqualVectorsExact(ip, VectorNegated(b)));
    ip = b;
    MakeVectorAbs(ip);
    EXPECT_TRUE(IsEqualVectorsExact(ip, {2, 0.5, 4}));
    EXPECT_TRUE(IsEqualVectorsExact(VectorAbs(b), ip));

    ip = a;
    OffsetVector(ip, -1);
    EXPECT_TRUE(IsEqualVectorsExact(ip, {0, 1, 2}));

    ip = {3, 4, 0};
    // Normalises its argument and also returns the result; both are checked. The length is 5,
    // giving 0.6 and 0.8.
    const TVector3d ret = NormalizeVector(ip);
    EXPECT_TRUE(IsEqualVectorsExact(ip, {0.6, 0.8, 0}));
    EXPECT_TRUE(IsEqualVectorsExact(ret, ip));
}

TEST(VectorArithmetic, Combinations)
{
    const TVector3d a{1, 2, 3}, b{3, 2, 1};
    EXPECT_TRUE(IsEqualVectorsExact(VectorAddScaled(a, b, 2), {7, 6, 5}));
    // A negative parameter lies behind the origin: 1 + 3 * -1 = -2.
    EXPECT_TRUE(IsEqualVectorsExact(PointOnRay(a, b, -1), {-2, 0, 2}));
    EXPECT_TRUE(IsEqualVectorsExact(VectorCombine(a, b, 2, -1), {-1, 2, 5}));
    EXPECT_TRUE(IsEqualVectorsExact(VectorInterpolate(a, b, 0.25), {1.5, 2, 2.5}));
    EXPECT_TRUE(IsEqualVectorsExact(VectorMiddle(a, b), {2, 2, 2}));

    TVector3d lo, hi;
    VectorMin(a, b, lo);
    VectorMax(a, b, hi);
    EXPECT_TRUE(IsEqualVectorsExact(lo, {1, 2, 1}));
    EXPECT_TRUE(IsEqualVectorsExact(hi, {3, 2, 3}));

    TVector3d v{5, -5, 1};
    // Limits from above only: 5 is cut to 1 but -5 stays, although its magnitude exceeds the
    // limit.
    LimitVectorComponents(v, 1);
    EXPECT_TRUE(IsEqualVectorsExact(v, {1, -5, 1}));

    TVector3d s1 = a, s2 = b;
    SwapVectors(s1, s2);
    EXPECT_TRUE(IsEqualVectorsExact(s1, b));
    EXPECT_TRUE(IsEqualVectorsExact(s2, a));
}

TEST(VectorArithmetic, LengthsDistancesReflectionProjection)
{
    EXPECT_DOUBLE_EQ(VectorLength({2, 3, 6}), 7);
    EXPECT_DOUBLE_EQ(VectorLengthSqr({2, 3, 6}), 49);
    EXPECT_DOUBLE_EQ(VectorDistance({1, 1, 1}, {3, 4, 7}), 7);
    EXPECT_DOUBLE_EQ(VectorDistanceSqr({1, 1, 1}, {3, 4, 7}), 49);
    EXPECT_DOUBLE_EQ(VectorDot({1, 2, 3}, {4, 5, 6}), 32);

    // Mirror in the plane with normal +z.
    EXPECT_TRUE(IsEqualVectorsExact(VectorReflect({1, 2, -3}, ZAxis), {1, 2, 3}));
    // The second argument is the origin and is subtracted first, so the y part is 7 - 1 = 6.
    EXPECT_DOUBLE_EQ(VectorProjection({5, 7, 9}, {1, 1, 1}, YAxis), 6);
}

TEST(VectorArithmetic, SinglePrecisionRoutines)
{
    EXPECT_FLOAT_EQ(VectorLength2f({3, 4}), 5.0f);
    EXPECT_FLOAT_EQ(VectorDistance2f({1, 1}, {4, 5}), 5.0f);
    const TVector2f d = VectorSub2f({1, 1}, {4, 5});
    EXPECT_EQ(d.x, -3.0f);
    EXPECT_EQ(d.y, -4.0f);
    TVector2f r;
    SubtractVectors2f({2, 2}, {1, 0}, r);
    EXPECT_EQ(r.x, 1.0f);
    EXPECT_EQ(r.y, 2.0f);
    TVector2f n{0, 2};
    NormalizeVector2f(n);
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 1.0f);
}

TEST(VectorArithmetic, SingleDoubleConversionsRoundToNearest)
{
    // 1e-50 is smaller than the smallest positive float and becomes 0.
    const TVector3d d{0.1, 1e-50, 3};
    const TVector3f f = d;
    EXPECT_EQ(f.x, 0.1f);
    EXPECT_EQ(f.y, 0.0f);
    EXPECT_EQ(f.z, 3.0f);
    const TVector3d back = f;
    // Widening is exact but does not restore lost digits, so the value is that of 0.1f and not of
    // 0.1.
    EXPECT_EQ(back.x, static_cast<double>(0.1f));
    EXPECT_EQ(back.z, 3.0);
}

TEST(BindPointTypes, SetKeepsOneBitPerKind)
{
    EXPECT_EQ(static_cast<int>(bptEnd), 0);
    EXPECT_EQ(static_cast<int>(bptCorner), 5);
    TBindPointTypes s{bptEnd, bptMiddle, bptIntersection};
    // Each kind's enum value is its bit position: bptEnd sets bit 0, and the other two set bits 1
    // and 3. Renumbering the enum would change the stored sets.
    EXPECT_EQ(s.Bits, 0b1011);
    EXPECT_TRUE(s.Contains(bptMiddle));
    EXPECT_FALSE(s.Contains(bptCenter));
    s.Include(bptCorner);
    s.Exclude(bptEnd);
    EXPECT_EQ(s.Bits, 0b101010);
    // * is the intersection and - the difference. The outer parentheses stop the macro from
    // splitting its arguments at the comma inside the braces.
    EXPECT_EQ((s * TBindPointTypes{bptMiddle, bptGrid}), TBindPointTypes{bptMiddle});
    EXPECT_EQ(s - TBindPointTypes{bptMiddle}, (TBindPointTypes{bptIntersection, bptCorner}));
    EXPECT_TRUE(TBindPointTypes{}.IsEmpty());
}

} // namespace
