/*
 * Checks the root finders and the plane ellipse queries against worked tables, and against
 * independent numeric methods where a table would cover too little. Two coefficient orders meet
 * here: QuadraticRoots reads the lowest degree first, the Solve functions the highest. Solve and
 * Intersect turn a returned count and output arguments into a vector; a count of -1, for
 * infinitely many solutions, becomes an empty one. The intersection tests pass each ellipse as the
 * matrix that ToCircle builds, and Residual tells how far a point lies off such an ellipse.
 */
#include "geometry/PolynomialSolver.h"
#include "geometry/Polynomials.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {


// ---------------------------------------------------------------------------
// Polynomials (lowest degree first)

struct QuadraticRootsCase
{
    double c[3];
    int count;
    double roots[2];
};

// Roots are compared by position, so the rows fix the order too: {24, -10, 1} is x^2 - 10x + 24
// and must give 6 before 4.
TEST(Polynomials, QuadraticRoots)
{
    const QuadraticRootsCase cases[] = {
        {{24, -10, 1}, 2, {6, 4}},
        {{1, 2, 1}, 1, {-1}},      // double root
        {{1, 0, 1}, 0, {}},        // no real root
        {{-8, 0, 2}, 2, {2, -2}},
        {{-4, 2, 0}, 1, {2}},      // a ray along a cylinder's axis gives c2 = 0
        {{5, 0, 0}, 0, {}},
    };
    for (const QuadraticRootsCase &tc : cases) {
        SCOPED_TRACE(testing::Message() << tc.c[0] << ", " << tc.c[1] << ", " << tc.c[2]);
        // NaN equals nothing, so a root that is counted but never written fails the comparison.
        double roots[2] = {NAN, NAN};
        ASSERT_EQ(QuadraticRoots(tc.c, roots), tc.count);
        for (int i = 0; i < tc.count; ++i)
            EXPECT_DOUBLE_EQ(roots[i], tc.roots[i]);
    }
}

// The bound itself counts as zero on both sides, so the test must be made on the absolute value
// and include equality.
TEST(Polynomials, PolyIsZeroIsInclusive)
{
    EXPECT_TRUE(PolyIsZero(1e-40));
    EXPECT_TRUE(PolyIsZero(-1e-40));
    EXPECT_FALSE(PolyIsZero(1.1e-40));
}

TEST(Polynomials, MinNonNegativeRoot)
{
    // If the incoming value took part in the minimum, -7 would survive the first call.
    double r = -7;
    const double a[] = {6, 4};
    EXPECT_TRUE(MinNonNegativeRoot(a, 2, r));
    EXPECT_EQ(r, 4);
    const double b[] = {-1, -2};
    EXPECT_FALSE(MinNonNegativeRoot(b, 2, r));
    EXPECT_FALSE(MinNonNegativeRoot(a, 0, r));
    const double c[] = {-1, 0, 3};   // zero is not negative
    EXPECT_TRUE(MinNonNegativeRoot(c, 3, r));
    EXPECT_EQ(r, 0);
    // r still holds 0 here, so the expected 2 again shows that the old value is overwritten and
    // not compared.
    const double d[] = {-1, 3, 2, 5};
    EXPECT_TRUE(MinNonNegativeRoot(d, 3, r));   // only the first N count
    EXPECT_EQ(r, 2);
}

// ---------------------------------------------------------------------------
// Solvers (highest degree first). `ordered` cases check the documented order,
// the others compare sorted roots.

struct SolverCase
{
    const char *name;
    std::vector<double> coefs;
    // The expected return value; -1 means that every x is a solution, and roots is then empty.
    int count;
    std::vector<double> roots;
    bool ordered;
};

// Picks the solver by the number of coefficients. Any size but 3 or 4 is read as a quartic, so
// such a vector must hold five entries.
std::vector<double> Solve(const std::vector<double> &c, int &n)
{
    double x[4] = {NAN, NAN, NAN, NAN};
    switch (c.size()) {
    case 3:
        n = SolveQuadratic(c[0], c[1], c[2], x[0], x[1]);
        break;
    case 4:
        n = SolveCubic(c[0], c[1], c[2], c[3], x[0], x[1], x[2]);
        break;
    default:
        n = SolveQuartic(c[0], c[1], c[2], c[3], c[4], x[0], x[1], x[2], x[3]);
        break;
    }
    // A count of -1 must be raised to 0, or the end pointer would lie before the start.
    return std::vector<double>(x, x + std::max(n, 0));
}

TEST(PolynomialSolver, RootTables)
{
    // A quadratic's smaller root comes first for a positive leading coefficient and last for a
    // negative one, so {-1, 0, 4} gives 2, then -2. The near-double row has true roots 1 +- 1e-6,
    // which are merged into one. A cubic reports its simple root before the double one whichever
    // is smaller, and (x - 1)^3 comes out as both at once: count 2, roots {1, 1}.
    const SolverCase cases[] = {
        // Quadratics.
        {"two roots, smaller first", {1, -3, 2}, 2, {1, 2}, true},
        {"negative leading", {-1, 0, 4}, 2, {2, -2}, true},
        {"double root", {1, 2, 1}, 1, {-1}, true},
        {"near-double root within tolerance", {1, -2, 1 - 1e-12}, 1, {1}, true},
        {"no real root", {1, 0, 1}, 0, {}, true},
        {"linear fallback", {0, 2, -4}, 1, {2}, true},
        {"identity", {0, 0, 0}, -1, {}, true},
        {"contradiction", {0, 0, 5}, 0, {}, true},
        // Cubics.
        {"three roots", {1, -6, 11, -6}, 3, {1, 2, 3}, false},
        {"three roots scaled", {2, -12, 22, -12}, 3, {1, 2, 3}, false},
        {"one real root", {1, 0, 0, -8}, 1, {2}, true},
        {"one real root of (x+1)(x^2+1)", {1, 1, 1, 1}, 1, {-1}, true},
        {"simple then double root", {1, -1, 0, 0}, 2, {1, 0}, true},
        {"double root below simple", {1, 0, -3, 2}, 2, {-2, 1}, true},
        {"triple root", {1, -3, 3, -1}, 2, {1, 1}, true},
        {"cubic falls back to quadratic", {0, 1, -3, 2}, 2, {1, 2}, true},
        // The double-root test follows the roots' spread: three roots a
        // hundredth apart are three roots, not a double one.
        {"three close small roots", {1, -0.06, 0.0011, -0.000006}, 3, {0.01, 0.02, 0.03}, false},
        {"small double root", {1, -0.04, 0.0005, -0.000002}, 2, {0.02, 0.01}, true},
        // Quartics.
        {"four roots in order", {1, 0, -5, 0, 4}, 4, {-2, -1, 1, 2}, true},
        {"two double roots", {1, 0, -2, 0, 1}, 2, {-1, 1}, true},
        {"four shifted roots", {1, -10, 35, -50, 24}, 4, {1, 2, 3, 4}, false},
        {"double and two simple roots", {1, -3, -3, 11, -6}, 3, {-2, 1, 3}, false},
        {"no real root", {1, 0, 0, 0, 1}, 0, {}, true},
        {"biquadratic without real roots", {1, 0, 5, 0, 4}, 0, {}, true},
        {"biquadratic with a double root at zero", {1, 0, 1, 0, 0}, 1, {0}, true},
        {"x^2 (x^2 - 1)", {1, 0, -1, 0, 0}, 3, {-1, 0, 1}, false},
        {"quartic falls back to cubic", {0, 1, -6, 11, -6}, 3, {1, 2, 3}, false},
        // Millimetre-sized roots: the tolerances follow the roots' spread.
        {"four roots hundreds apart", {1, -1000, 350000, -50000000, 2400000000}, 4, {100, 200, 300, 400}, false},
        {"double root hundreds away", {1, -1400, 440000, 110000000, -52500000000}, 3, {-300, 500, 700}, false},
    };
    for (const SolverCase &tc : cases) {
        SCOPED_TRACE(tc.name);
        int n = 0;
        std::vector<double> got = Solve(tc.coefs, n);
        ASSERT_EQ(n, tc.count);
        std::vector<double> want = tc.roots;
        if (!tc.ordered) {
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
        }
        // Indexing got by want's size is valid because each row lists exactly count roots, or none
        // when count is -1.
        for (size_t i = 0; i < want.size(); ++i)
            EXPECT_NEAR(got[i], want[i], 1e-7) << "root " << i;
    }
}

// Solves a x + b = 0, so 2x - 4 gives 2. Once a counts as zero, b decides: 1 is a contradiction
// with no root, while 1e-31 counts as zero as well and leaves every x a solution.
TEST(PolynomialSolver, SolveLinear)
{
    double x = NAN;
    EXPECT_EQ(SolveLinear(2, -4, x), 1);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(SolveLinear(1e-31, 1, x), 0);    // leading coefficient below GeomDetEps
    EXPECT_EQ(SolveLinear(1e-31, 1e-31, x), -1);
}

// Roots of random products of real linear factors: every root is found and
// satisfies the polynomial.
TEST(PolynomialSolver, QuarticRandomDistinctRoots)
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> pick(-50, 50);
    for (int iter = 0; iter < 500; ++iter) {
        double r[4];
        for (double &v : r)
            v = pick(rng);
        // Sorting lets three neighbour gaps stand for all pairs, and lines r up with the sorted
        // result below.
        std::sort(r, r + 4);
        // Close roots may be merged into a double root, which would break the count of 4 asserted
        // below.
        if (r[1] - r[0] < 0.5 || r[2] - r[1] < 0.5 || r[3] - r[2] < 0.5)
            continue;
        // (x - r0)(x - r1)(x - r2)(x - r3)
        const double c3 = -(r[0] + r[1] + r[2] + r[3]);
        // The signs alternate from c3 down to c0: roots 1, 2, 3, 4 would give -10, 35, -50, 24, as
        // in the table above.
        const double c2 = r[0] * r[1] + r[0] * r[2] + r[0] * r[3] + r[1] * r[2] + r[1] * r[3] + r[2] * r[3];
        const double c1 = -(r[0] * r[1] * r[2] + r[0] * r[1] * r[3] + r[0] * r[2] * r[3] + r[1] * r[2] * r[3]);
        const double c0 = r[0] * r[1] * r[2] * r[3];
        int n = 0;
        std::vector<double> got = Solve({1, c3, c2, c1, c0}, n);
        ASSERT_EQ(n, 4) << iter;
        std::sort(got.begin(), got.end());
        // The allowance grows with the root, from 1e-6 at zero to 5.1e-5 at 50.
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(got[i], r[i], 1e-6 * (1 + std::abs(r[i]))) << iter;
    }
}

// ---------------------------------------------------------------------------
// Ellipse closest point

struct ClosestCase
{
    T2DPoint p;
    // Semi-axes along x and y of an ellipse centred on the origin; either may be the longer.
    double semiX, semiY;
    T2DPoint q;
    double dist;
};

TEST(EllipseClosestPoint, AxisAndSpecialCases)
{
    // For P = (1, 0) the limit a - b^2/a is 5/3, so the foot leaves the axis: x = 9 * 1 / (9 - 4)
    // = 1.8 and y = 2 * sqrt(1 - 0.36) = 1.6. Its mirror image at y = -1.6 is equally near, as (0,
    // -2) is from the centre; the positive one is expected. For (1e-6, -4) the exact foot has x
    // near 7e-7, so the 1e-9 check passes only if P is moved onto the axis.
    const ClosestCase cases[] = {
        {{5, 0}, 3, 2, {3, 0}, 2},
        {{-5, 0}, 3, 2, {-3, 0}, 2},
        {{0, -4}, 3, 2, {0, -2}, 2},
        {{0, 5}, 2, 3, {0, 3}, 2},          // larger axis along y: the axes are exchanged
        {{0, 0}, 3, 2, {0, 2}, 2},          // the centre: nearest on the minor axis
        {{1e-6, -4}, 3, 2, {0, -2}, 2},     // within 1e-5 of the axis counts as on it
        {{1, 0}, 3, 2, {1.8, 1.6}, std::sqrt(3.2)},   // inside near the centre: off the axis
        {{2, 0}, 3, 2, {3, 0}, 1},          // inside beyond a - b^2/a: the vertex
    };
    for (const ClosestCase &tc : cases) {
        SCOPED_TRACE(testing::Message() << "P = (" << tc.p.x << ", " << tc.p.y << ")");
        T2DPoint q{NAN, NAN};
        const double d = EllipseClosestPoint(tc.p, q, tc.semiX, tc.semiY);
        EXPECT_NEAR(d, tc.dist, 1e-9);
        EXPECT_NEAR(q.x, tc.q.x, 1e-9);
        EXPECT_NEAR(q.y, tc.q.y, 1e-9);
    }
}

// Off-axis points in every quadrant, outside and inside: the result lies on
// the ellipse and no sampled ellipse point is nearer.
TEST(EllipseClosestPoint, GeneralPointsAgainstSampling)
{
    const double axes[][2] = {{3, 2}, {2, 3}, {50, 10}};
    const T2DPoint points[] = {{4, 3}, {-4, 3}, {-4, -3}, {4, -3}, {1, 0.5}, {-0.3, -1.2}, {60, 20}, {0.5, 9}};
    for (const auto &ax : axes) {
        for (const T2DPoint &p : points) {
            SCOPED_TRACE(testing::Message() << ax[0] << "x" << ax[1] << " P = (" << p.x << ", " << p.y << ")");
            T2DPoint q{NAN, NAN};
            const double d = EllipseClosestPoint(p, q, ax[0], ax[1]);
            EXPECT_NEAR(d, Distance2D(p, q), 1e-12);
            // The left side of the ellipse equation minus 1, which is zero on the curve.
            const double f = q.x * q.x / (ax[0] * ax[0]) + q.y * q.y / (ax[1] * ax[1]) - 1;
            EXPECT_LT(std::abs(f), 1e-4);
            // No point in the list has a zero coordinate, so a non-negative product means that the
            // signs agree.
            EXPECT_GE(q.x * p.x, 0);   // same quadrant
            EXPECT_GE(q.y * p.y, 0);
            double best = 1e300;
            for (int i = 0; i < 20000; ++i) {
                const double t = 2 * Pi * i / 20000;
                best = std::min(best, Distance2D(p, T2DPoint{ax[0] * std::cos(t), ax[1] * std::sin(t)}));
            }
            // An upper bound is enough, because the checks above already hold q to the curve and d
            // to q. The slack is 1.3e-3 for a semi-axis of 3 and 6e-3 for 50.
            EXPECT_LT(d, best + 1e-3 * (1 + ax[0] / 10));
        }
    }
}

// ---------------------------------------------------------------------------
// Ellipse intersections

// The map that carries the ellipse (centre, semi-axes a along the rotated x,
// b, rotation) onto the unit circle.
T2DMatrix ToCircle(T2DPoint c, double a, double b, double angle)
{
    // The scale acts first, then the rotation, then the shift, which takes the unit circle to the
    // ellipse. Both semi-axes must be nonzero, or the matrix has no inverse.
    const T2DMatrix from =
        Multiply2DMatrix(Make2DTranslation(c.x, c.y), Multiply2DMatrix(Make2DRotation(angle), Make2DScale(a, b)));
    return Invert2DMatrix(from);
}

// Negative inside the ellipse, zero on it, positive outside. The value is relative to the
// ellipse's size: 0.3 beyond the end of a semi-axis of 600 gives about 1e-3.
double Residual(const T2DMatrix &m, const T2DPoint &p)
{
    const T2DPoint w = Transform2DPoint(p, m);
    return w.x * w.x + w.y * w.y - 1;
}

std::vector<T2DPoint> Intersect(const T2DMatrix &e1, const T2DMatrix &e2, int &n)
{
    T2DPoint q[4];
    n = IntersectEllipses(e1, e2, q[0], q[1], q[2], q[3]);
    return std::vector<T2DPoint>(q, q + std::max(n, 0));
}

// Looks for a match anywhere in the list, so the tests do not depend on the order in which
// crossings are returned.
bool Contains(const std::vector<T2DPoint> &pts, const T2DPoint &p, double tol)
{
    return std::any_of(pts.begin(), pts.end(), [&](const T2DPoint &q) { return Distance2D(p, q) < tol; });
}

struct EllipsePairCase
{
    const char *name;
    T2DMatrix e1, e2;
    int count;
    // Points that must be among the results; a row may leave this empty even when count is
    // positive.
    std::vector<T2DPoint> points;
};

TEST(IntersectEllipses, Table)
{
    // Unit circles one apart meet at x = 0.5, y = +-sqrt(1 - 0.25) = +-h. For x^2/4 + y^2 = 1 and
    // x^2 + y^2/4 = 1 symmetry gives x^2 = y^2 = 0.8, hence s.
    const double h = std::sqrt(3.0) / 2, s = std::sqrt(0.8);
    // Growth by about 8e-7 of the size still counts as the same ellipse and returns -1, while 1e-5
    // makes a nested pair with no crossing. A half turn maps an ellipse onto itself, so that row
    // must return -1 although its matrix differs.
    const EllipsePairCase cases[] = {
        // The heights y = +-h are shared by the crossings (0.5, +-h) and the
        // points (-0.5, +-h) of the first circle alone, which are no crossings.
        {"two circles", ToCircle({0, 0}, 1, 1, 0), ToCircle({1, 0}, 1, 1, 0), 2, {{0.5, h}, {0.5, -h}}},
        {"crossed ellipses", ToCircle({0, 0}, 2, 1, 0), ToCircle({0, 0}, 1, 2, 0), 4,
         {{s, s}, {-s, s}, {s, -s}, {-s, -s}}},
        {"rotated copy crosses four times", ToCircle({0, 0}, 2, 1, 0), ToCircle({0, 0}, 2, 1, Pi / 2), 4,
         {{s, s}, {-s, s}, {s, -s}, {-s, -s}}},
        {"external tangency", ToCircle({0, 0}, 2, 1, 0), ToCircle({0, 2}, 1, 1, 0), 1, {{0, 1}}},
        {"tangency at a vertical tangent", ToCircle({0, 0}, 2, 1, 0), ToCircle({3, 0}, 1, 1, 0), 1, {{2, 0}}},
        {"internal tangency", ToCircle({0, 0}, 2, 1, 0), ToCircle({0, 0.5}, 0.5, 0.5, 0), 1, {{0, 1}}},
        {"apart", ToCircle({0, 0}, 2, 1, 0), ToCircle({10, 0}, 1, 1, 0), 0, {}},
        {"nested", ToCircle({0, 0}, 3, 2, 0), ToCircle({0, 0}, 1, 0.5, 0.4), 0, {}},
        {"concentric symmetric, no crossing", ToCircle({0, 0}, 2, 1, 0), ToCircle({0, 0}, 3, 2, 0), 0, {}},
        {"grown by less than the tolerance", ToCircle({0, 0}, 600, 250, 0.4), ToCircle({0, 0}, 600.0005, 250.0002, 0.4),
         -1, {}},
        {"grown by more than the tolerance", ToCircle({0, 0}, 600, 250, 0.4), ToCircle({0, 0}, 600.006, 250.0025, 0.4),
         0, {}},
        {"shifted by a hundredth", ToCircle({0, 0}, 600, 250, 0.4), ToCircle({0.01, 0}, 600, 250, 0.4), 2, {}},
        {"same ellipse", ToCircle({1, 2}, 3, 1, 0.3), ToCircle({1, 2}, 3, 1, 0.3), -1, {}},
        {"same ellipse, other parametrisation", ToCircle({1, 2}, 3, 1, 0.3), ToCircle({1, 2}, 3, 1, 0.3 + Pi), -1,
         {}},
    };
    for (const EllipsePairCase &tc : cases) {
        SCOPED_TRACE(tc.name);
        int n = 0;
        const std::vector<T2DPoint> got = Intersect(tc.e1, tc.e2, n);
        ASSERT_EQ(n, tc.count);
        for (const T2DPoint &p : tc.points)
            EXPECT_TRUE(Contains(got, p, 1e-4)) << "(" << p.x << ", " << p.y << ") missing";
        // This rejects false crossings: (-0.5, h) lies on the first of the two circles but has a
        // residual of 2 on the second.
        for (const T2DPoint &p : got) {
            EXPECT_LT(std::abs(Residual(tc.e1, p)), 1e-3);
            EXPECT_LT(std::abs(Residual(tc.e2, p)), 1e-3);
        }
    }
}

// Random pairs of furniture-sized ellipses (millimetres) against a dense
// sampling of the first one: the same crossings, each on both curves.
TEST(IntersectEllipses, RandomPairsMatchSampling)
{
    std::mt19937 rng(2024);
    // Angles up to Pi cover every orientation, since a half turn changes nothing.
    std::uniform_real_distribution<double> pos(0, 1500), rad(50, 900), ang(0, Pi);
    int crossingsSeen = 0;
    for (int iter = 0; iter < 200; ++iter) {
        // One draw per statement: argument order would make the pairs depend on the compiler.
        double v[10];
        // Entries 0 to 3 are the two centres, 4 to 7 the semi-axes and 8 and 9 the rotations.
        for (int i = 0; i < 10; ++i)
            v[i] = i < 4 ? pos(rng) : (i < 8 ? rad(rng) : ang(rng));
        const T2DMatrix e1 = ToCircle({v[0], v[1]}, v[4], v[5], v[8]);
        const T2DMatrix e2 = ToCircle({v[2], v[3]}, v[6], v[7], v[9]);
        const T2DMatrix back = Invert2DMatrix(e1);
        // Sign changes of E2's equation along E1, refined by bisection.
        std::vector<T2DPoint> want;
        constexpr int N = 20000;
        // The point of E1 at parameter t, found by carrying a unit-circle point back through the
        // inverse.
        const auto at = [&](double t) { return Transform2DPoint(T2DPoint{std::cos(t), std::sin(t)}, back); };
        double prevT = 0, prevF = Residual(e2, at(0));
        bool nearTangent = false;
        for (int i = 1; i <= N; ++i) {
            const double t = 2 * Pi * i / N;
            const double f = Residual(e2, at(t));
            // Zero is grouped with the positive values, so a sample exactly on E2 gives one sign
            // change and not two.
            if ((prevF < 0) != (f < 0)) {
                double lo = prevT, hi = t;
                for (int k = 0; k < 60; ++k) {
                    // lo keeps the sign of the earlier sample and hi the other, so the crossing
                    // stays between them.
                    const double mid = (lo + hi) / 2;
                    ((Residual(e2, at(mid)) < 0) == (prevF < 0) ? lo : hi) = mid;
                }
                want.push_back(at(lo));
            }
            if (std::abs(f) < 1e-5)
                nearTangent = true;
            prevT = t;
            prevF = f;
        }
        if (nearTangent)
            continue;   // sampling cannot tell a graze from a miss
        SCOPED_TRACE(testing::Message() << "pair " << iter);
        int n = 0;
        const std::vector<T2DPoint> got = Intersect(e1, e2, n);
        ASSERT_EQ(n, static_cast<int>(want.size()));
        for (const T2DPoint &p : want)
            EXPECT_TRUE(Contains(got, p, 1e-3)) << "(" << p.x << ", " << p.y << ") missing";
        crossingsSeen += n;
    }
    // Guards against passing on nothing, should nearly all pairs be skipped or lie apart.
    EXPECT_GT(crossingsSeen, 100);
}

} // namespace

namespace {

// Circles touching a furniture-sized ellipse from outside at points all round
// it: one crossing, at the touching point.
TEST(IntersectEllipses, TangentCirclesAllRound)
{
    const T2DPoint c{800, 400};
    const double a = 600, b = 250, rot = 0.4;
    const T2DMatrix e1 = ToCircle(c, a, b, rot);
    for (int i = 0; i < 36; ++i) {
        // Steps of ten degrees; the offset keeps the samples off the exact ends of the axes.
        const double t = 2 * Pi * i / 36 + 0.01;
        const T2DPoint local{a * std::cos(t), b * std::sin(t)};
        const T2DPoint p = RotatePoint2D(Zero2DPoint, local, rot) + c;
        // The gradient (cos t / a, sin t / b) multiplied by a * b. It is a direction, so it is
        // rotated but not shifted by c.
        T2DPoint n = Rotate2D(T2DPoint{b * std::cos(t), a * std::sin(t)}, rot);   // outward normal
        // Needed before the centre is placed: at its raw length, between 250 and 600, n * r would
        // put the circle far from the ellipse.
        n.Normalize();
        for (double r : {40.0, 150.0, 2000.0}) {
            SCOPED_TRACE(testing::Message() << "t = " << t << ", r = " << r);
            const T2DMatrix e2 = ToCircle(p + n * r, r, r, 0);
            int count = 0;
            const std::vector<T2DPoint> got = Intersect(e1, e2, count);
            // Must stop the test on a wrong count, because got[0] is read next.
            ASSERT_EQ(count, 1);
            EXPECT_LT(Distance2D(got[0], p), 0.01);
        }
    }
}

} // namespace
