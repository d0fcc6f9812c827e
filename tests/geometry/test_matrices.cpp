/*
 * Checks the row-vector matrix maths, quaternions, placements, the matrix stack and the saved
 * forms of these values against results worked out by hand or by a second route. The Near and
 * SameRotation helpers return an AssertionResult, so a failed check prints both values, and a
 * tolerance of 0 asks for equal components. Each test builds its own objects; what they share is
 * the constant General and, for the binary documents, a save and reload through memory. The
 * convention behind all expected numbers is that a point is a row on the left of the matrix, so
 * the translation sits in row 3 and the second factor of a product acts first.
 */
#include "core/XBSFormat.h"
#include "geometry/Geometry3D.h"
#include "platform/Classes.h"
#include "platform/NativeXml.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace {


::testing::AssertionResult Near(const TVector3d &a, const TVector3d &b, double eps = 1e-9)
{
    // The bounds are inclusive, so eps 0 still accepts equal values. A NaN component makes its
    // comparison false and the vectors count as different.
    if (std::abs(a.x - b.x) <= eps && std::abs(a.y - b.y) <= eps && std::abs(a.z - b.z) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

::testing::AssertionResult Near(const TMatrix4 &a, const TMatrix4 &b, double eps = 1e-9)
{
    // The condition is a negated <= and not a plain >, because a NaN element compares false either
    // way and would slip through the plain form.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (!(std::abs(a[r][c] - b[r][c]) <= eps))
                return ::testing::AssertionFailure()
                       << "element [" << r << "][" << c << "]: " << a[r][c] << " vs " << b[r][c];
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameRotation(const TQuaternion &a, const TQuaternion &b, double eps = 1e-9)
{
    // q and -q are the same rotation.
    for (double s : {1.0, -1.0}) {
        // One sign s applies to all four components together: (0, 0, 1; 0) matches (0, 0, -1; 0)
        // with s = -1, but flipping only some of the components is a different rotation and fails.
        if (std::abs(a.ImagPart.x - s * b.ImagPart.x) <= eps && std::abs(a.ImagPart.y - s * b.ImagPart.y) <= eps &&
            std::abs(a.ImagPart.z - s * b.ImagPart.z) <= eps && std::abs(a.RealPart - s * b.RealPart) <= eps)
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << a.ImagPart.x << ", " << a.ImagPart.y << ", " << a.ImagPart.z
                                         << "; " << a.RealPart << ") vs (" << b.ImagPart.x << ", " << b.ImagPart.y
                                         << ", " << b.ImagPart.z << "; " << b.RealPart << ")";
}

// A general (non-affine, non-symmetric) matrix with a well-conditioned inverse.
const TMatrix4 General{{{2, 1, 0, 0.5}, {0, 3, 1, 0}, {1, 0, 4, 0.25}, {5, -2, 1, 1}}};

// ---------------------------------------------------------------------------
// Layout and product order

TEST(MatrixLayout, RowMajorWithTranslationInRowThree)
{
    const TMatrix4 t = MakeTranslationMatrix(7, 8, 9);
    // Element [r][c] is at 4 * r + c in the flat view, so the translation in row 3 starts at 3 * 4
    // + 0 = 12.
    const double *flat = &t.M[0][0];
    EXPECT_EQ(flat[12], 7);
    EXPECT_EQ(flat[13], 8);
    EXPECT_EQ(flat[14], 9);
    EXPECT_EQ(flat[15], 1);
    EXPECT_TRUE(Near(VectorTransform({1, 2, 3}, t), {8, 10, 12}));
    EXPECT_TRUE(Near(TVector3d(1, 2, 3) * t, {8, 10, 12}));
    // Directions ignore the translation.
    EXPECT_TRUE(Near(VectorRotate({1, 2, 3}, t), {1, 2, 3}));
    EXPECT_TRUE(Near(MakeTranslationMatrixV({7, 8, 9}), t, 0));
}

TEST(MatrixProduct, SecondArgumentActsFirst)
{
    // The scale is the second argument, so x = 1 becomes 1 * 2 = 2 and then 2 + 1 = 3. With the
    // arguments swapped below, the move comes first: (1 + 1) * 2 = 4.
    const TMatrix4 m = MatrixMultiply(MakeTranslationMatrix(1, 0, 0), MakeScaleMatrix(2, 2, 2));
    EXPECT_TRUE(Near(VectorTransform({1, 0, 0}, m), {3, 0, 0}));
    const TMatrix4 n = MatrixMultiply(MakeScaleMatrix(2, 2, 2), MakeTranslationMatrix(1, 0, 0));
    EXPECT_TRUE(Near(VectorTransform({1, 0, 0}, n), {4, 0, 0}));
}

TEST(MatrixProduct, EqualsTransformingTwice)
{
    const TMatrix4 a = General;
    const TMatrix4 b = MatrixMultiply(MakeRotationMatrix({1, 2, 3}, 0.7), MakeTranslationMatrix(-1, 2, 0.5));
    const TMatrix4 ab = MatrixMultiply(a, b);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // MatrixMultiply(a, b) is the textbook product b·a, so rows come from b and columns
            // from a. Swapping them here would still pass for commuting matrices, which is why a
            // is the general matrix.
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += b[r][k] * a[k][c];
            EXPECT_DOUBLE_EQ(ab[r][c], s) << r << "," << c;
        }
    // Multiplying by the identity only involves factors of 0 and 1, so no rounding is allowed.
    EXPECT_TRUE(Near(MatrixMultiply(IdentityMatrix, a), a, 0));
    EXPECT_TRUE(Near(MatrixMultiply(a, IdentityMatrix), a, 0));
}

TEST(MatrixProduct, AffineProductMatchesFullProductOfAffineMatrices)
{
    const TMatrix4 a = MatrixMultiply(MakeRotationMatrix({0, 1, 1}, 0.4), MakeTranslationMatrix(3, 4, 5));
    const TMatrix4 b = MatrixMultiply(MakeScaleMatrix(2, 3, 4), MakeRotationMatrixX(1.1));
    // Both inputs have column 3 equal to (0, 0, 0, 1), the condition under which the shorter
    // affine product may stand in for the full one.
    EXPECT_TRUE(Near(MatrixMultiplyAffine(a, b), MatrixMultiply(a, b), 1e-12));
    // Column 3 is forced even when the inputs are not affine.
    const TMatrix4 r = MatrixMultiplyAffine(General, General);
    // The full product would give 2 * 0.5 + 1 * 0 + 0 * 0.25 + 0.5 * 1 = 1.5 here, so a 0 shows
    // that the column is set and not computed.
    EXPECT_EQ(r[0][3], 0);
    EXPECT_EQ(r[1][3], 0);
    EXPECT_EQ(r[2][3], 0);
    EXPECT_EQ(r[3][3], 1);
}

TEST(MatrixTransforms, PerspectiveDivisionOnlyWhenWDiffersFromOne)
{
    TMatrix4 m = IdentityMatrix;
    m[3][3] = 2;   // w' = 2 for every point
    EXPECT_TRUE(Near(VectorTransformPerspective({2, 4, 6}, m), {1, 2, 3}));
    EXPECT_DOUBLE_EQ(VectorTransformW({2, 4, 6}, m), 2);
    m[3][3] = 1.0005;   // within 0.001 of 1: undivided
    // Dividing by 1.0005 would turn the 2 into about 1.999, so the zero tolerance proves that no
    // division took place.
    EXPECT_TRUE(Near(VectorTransformPerspective({2, 4, 6}, m), {2, 4, 6}, 0));
    EXPECT_DOUBLE_EQ(VectorTransformZ({2, 4, 6}, MakeTranslationMatrix(0, 0, 1)), 7);
}

TEST(MatrixTransforms, Point2fUsesXYOfThePlanePoint)
{
    // The turn acts first: (1, 0) goes to (0, 1), and the move by (1, 2) makes it (1, 3). The z of
    // 3 has no place in the 2D result. The looser tolerance below allows for single-precision
    // components.
    const TMatrix4 m = MatrixMultiply(MakeTranslationMatrix(1, 2, 3), MakeRotationMatrixZ(Pi / 2));
    const TVector2f p = TransformPoint2f({1, 0}, m);
    EXPECT_NEAR(p.x, 1.0f, 1e-6);
    EXPECT_NEAR(p.y, 3.0f, 1e-6);
}

TEST(MatrixTransforms, EqualityUsesTinyEps)
{
    TMatrix4 m = General;
    m[2][1] += 5e-11;
    EXPECT_TRUE(IsEqualMatrices(m, General));
    // This adds to the earlier 5e-11, so the element is now off by about 1.05e-9. The limit of
    // IsEqualMatrices therefore lies between the two differences.
    m[2][1] += 1e-9;
    EXPECT_FALSE(IsEqualMatrices(m, General));
}

// ---------------------------------------------------------------------------
// Builders

TEST(MatrixBuilders, AxisRotationsTurnCounterClockwise)
{
    // The turn by 2π/3 about (1, 1, 1) cycles the axes, X to Y to Z to X. In the
    // MakeRotationMatrixCS row the arguments 1, 0 must act as a quarter turn, whose sine is 1 and
    // cosine 0, so the sine is passed first.
    struct {
        TMatrix4 M;
        TVector3d From, To;
    } const cases[] = {
        {MakeRotationMatrixX(Pi / 2), YAxis, ZAxis},
        {MakeRotationMatrixY(Pi / 2), ZAxis, XAxis},
        {MakeRotationMatrixZ(Pi / 2), XAxis, YAxis},
        {MakeRotationMatrix(XAxis, Pi / 2), YAxis, ZAxis},
        {MakeRotationMatrix({0, 5, 0}, Pi / 2), ZAxis, XAxis},   // axis length does not matter
        {MakeRotationMatrix(ZAxis, Pi / 2), XAxis, YAxis},
        {MakeRotationMatrix({1, 1, 1}, 2 * Pi / 3), XAxis, YAxis},
        {MakeRotationMatrixCS(ZAxis, 1, 0), XAxis, YAxis},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(Near(VectorTransform(c.From, c.M), c.To));
    // The general axis formula and the single-axis builders have to agree to rounding, so callers
    // can use either one for a main axis.
    EXPECT_TRUE(Near(MakeRotationMatrix(XAxis, 0.3), MakeRotationMatrixX(0.3), 1e-15));
    EXPECT_TRUE(Near(MakeRotationMatrix(YAxis, 0.3), MakeRotationMatrixY(0.3), 1e-15));
    EXPECT_TRUE(Near(MakeRotationMatrix(ZAxis, 0.3), MakeRotationMatrixZ(0.3), 1e-15));
}

TEST(MatrixBuilders, RotationAboutZeroAxisIsIdentity)
{
    EXPECT_TRUE(Near(MakeRotationMatrix(ZeroVector, 1.0), IdentityMatrix, 0));
    // A zero axis has no direction to normalise, so the result is the identity whatever the other
    // arguments are; 0.5 and 0.5 are not even the sine and cosine of one angle.
    EXPECT_TRUE(Near(MakeRotationMatrixCS(ZeroVector, 0.5, 0.5), IdentityMatrix, 0));
    TVector3d v{1, 2, 3};
    // RotateVector changes v in place. With the zero axis it must leave v alone, as the half turn
    // below starts from the same (1, 2, 3).
    RotateVector(v, ZeroVector, 2.0);
    EXPECT_TRUE(Near(v, {1, 2, 3}, 0));
    RotateVector(v, ZAxis, Pi);
    EXPECT_TRUE(Near(v, {-1, -2, 3}));
}

TEST(MatrixBuilders, RotationBetweenDirections)
{
    // The pairs include vectors of unequal length and exactly opposite ones, where the cross
    // product vanishes and gives no axis to turn about.
    struct {
        TVector3d From, To;
    } const turns[] = {
        {XAxis, YAxis}, {{1, 1, 0}, {0, 0, 5}}, {ZAxis, NegZAxis}, {XAxis, NegXAxis}, {{1, 2, 3}, {-1, -2, -3}},
        {{0.3, -2, 1}, {4, 0.1, 0.2}},
    };
    for (const auto &t : turns) {
        const TMatrix4 m = MakeRotationBetween(t.From, t.To);
        EXPECT_TRUE(Near(VectorRotate(t.From.NormalizeVec(), m), t.To.NormalizeVec()));
        // A reflection could also carry one direction onto the other; its determinant would be -1,
        // so this check rules it out.
        EXPECT_NEAR(MatrixDeterminant(m), 1, 1e-12);
    }
    // Opposite directions turn by pi about the documented perpendicular axis.
    EXPECT_TRUE(Near(MakeRotationBetween(ZAxis, NegZAxis), MakeRotationMatrix(YAxis, Pi)));
    // Half turns about Y and about -Y differ only by rounding, since sin π is 0. These two checks
    // fix the line of the axis but not its sign.
    EXPECT_TRUE(Near(MakeRotationBetween(XAxis, NegXAxis), MakeRotationMatrix(NegYAxis, Pi)));
    // Same direction, or directions too short to tell: identity.
    EXPECT_TRUE(Near(MakeRotationBetween({2, 0, 0}, {5, 0, 0}), IdentityMatrix, 0));
    // A vector of length 0.0009 counts as having no direction. Without that rule the result would
    // be a quarter turn from X to Y.
    EXPECT_TRUE(Near(MakeRotationBetween({0.0009, 0, 0}, YAxis), IdentityMatrix, 0));
    EXPECT_TRUE(Near(MakeRotationBetween(YAxis, ZeroVector), IdentityMatrix, 0));
}

TEST(MatrixBuilders, ShearBasisAndScale)
{
    // The shear adds half of y to x: 1 + 0.5 * 2 = 2, with y and z kept.
    EXPECT_TRUE(Near(VectorTransform({1, 2, 3}, MakeShearMatrix(0.5)), {2, 2, 3}));
    EXPECT_TRUE(Near(VectorTransform({1, 2, 3}, MakeScaleMatrix(2, 3, 4)), {2, 6, 12}));
    const TMatrix4 b = MakeBasisMatrix(ZAxis, YAxis);
    // Rows X = Up × Dir, Y = Dir × X, Z = Dir.
    EXPECT_TRUE(Near(TVector3d(b[0][0], b[0][1], b[0][2]), XAxis));
    EXPECT_TRUE(Near(TVector3d(b[1][0], b[1][1], b[1][2]), YAxis));
    EXPECT_TRUE(Near(TVector3d(b[2][0], b[2][1], b[2][2]), ZAxis));
    const TMatrix4 u = MakeBasisMatrix({0, 0, 2}, {0, 3, 0});   // not normalised
    // Lengths carry through the cross products: (0, 3, 0) × (0, 0, 2) = (6, 0, 0), and (0, 0, 2) ×
    // (6, 0, 0) = (0, 12, 0). Callers who want a pure rotation must pass perpendicular unit
    // vectors.
    EXPECT_DOUBLE_EQ(u[0][0], 6);
    EXPECT_DOUBLE_EQ(u[1][1], 12);
    EXPECT_EQ(u[3][3], 1);
}

TEST(MatrixBuilders, LookAtMapsEyeToOriginAndViewToPlusZ)
{
    // The view runs along -X for 10 units, which is why the target ends at z = 10. The up vector
    // leans 0.5 along the view; once that part is removed, world Z is left as the up direction.
    const TVector3d from{10, 5, 2}, at{0, 5, 2};
    const TMatrix4 m = MakeLookAtMatrix(from, at, {-0.5, 0, 1});   // up not yet perpendicular to the view
    EXPECT_TRUE(Near(VectorTransform(from, m), ZeroVector));
    EXPECT_TRUE(Near(VectorTransform(at, m), {0, 0, 10}));
    // The world up direction stays in the upper half of the view.
    EXPECT_GT(VectorRotate(ZAxis, m).y, 0.99);
    EXPECT_NEAR(MatrixDeterminantAffine(m), 1, 1e-12);
}

TEST(MatrixBuilders, OrthoAndPerspective)
{
    // The arguments are left, right, bottom, top, near, far. Near and far are distances along -z,
    // so z = -1 is the near plane and z = -11 the far one.
    const TMatrix4 o = MakeOrthoMatrix(-2, 2, -1, 3, 1, 11);
    EXPECT_TRUE(Near(VectorTransform({-2, -1, -1}, o), {-1, -1, -1}));
    EXPECT_TRUE(Near(VectorTransform({2, 3, -11}, o), {1, 1, 1}));

    // The angle is the vertical one: [1][1] is 1 / tan(π/4) = 1, and the aspect ratio of 2 halves
    // [0][0]. The -1 in [2][3] makes w' equal to -z, the distance in front of the eye.
    const TMatrix4 p = MakePerspectiveMatrix(Pi / 2, 2, 1, 101);
    EXPECT_DOUBLE_EQ(p[0][0], 0.5);
    EXPECT_DOUBLE_EQ(p[1][1], 1);
    EXPECT_DOUBLE_EQ(p[2][3], -1);
    EXPECT_EQ(p[3][3], 0);
    EXPECT_EQ(p[0][1], 0);
    // The near plane maps to depth -1, the far plane to +1.
    EXPECT_NEAR(VectorTransformPerspective({0, 0, -1}, p).z, -1, 1e-12);
    // At z = -101 the depth before division is 1.02 * 101 - 2.02 = 101, and w' is 101 too, which
    // gives 1.
    EXPECT_NEAR(VectorTransformPerspective({0, 0, -101}, p).z, 1, 1e-12);
}

// ---------------------------------------------------------------------------
// Determinants and inverses

TEST(MatrixInverse, GeneralAndAffine)
{
    EXPECT_TRUE(Near(MatrixMultiply(MatrixInvert(General), General), IdentityMatrix, 1e-12));
    EXPECT_TRUE(Near(MatrixMultiply(General, MatrixInvert(General)), IdentityMatrix, 1e-12));
    // Expanding along the first row gives 1 * (0 - 24) - 2 * (0 - 20) + 3 * (0 - 5) = 1.
    EXPECT_DOUBLE_EQ(Determinant3(1, 2, 3, 0, 1, 4, 5, 6, 0), 1);
    EXPECT_DOUBLE_EQ(MatrixDeterminant(MakeScaleMatrix(2, 3, 4)), 24);

    // This matrix scales, then rotates, then moves. The uneven scale matters: for a pure rotation
    // a transpose would pass as the inverse of the upper 3×3 part.
    const TMatrix4 a = MatrixMultiply(MakeTranslationMatrix(1, -2, 3),
                                      MatrixMultiply(MakeRotationMatrix({1, 1, 0}, 0.8), MakeScaleMatrix(2, 1, 0.5)));
    const TMatrix4 ai = MatrixInvertAffine(a);
    EXPECT_TRUE(Near(MatrixMultiply(ai, a), IdentityMatrix, 1e-12));
    EXPECT_TRUE(Near(ai, MatrixInvert(a), 1e-12));
    EXPECT_TRUE(Near(VectorTransform(VectorTransform({4, 5, 6}, a), ai), {4, 5, 6}, 1e-12));

    TMatrix4 inPlace = a;
    InvertMatrixAffineInPlace(inPlace);
    // The in-place form must give the same elements as the one that returns a copy, hence the zero
    // tolerance.
    EXPECT_TRUE(Near(inPlace, ai, 0));
}

TEST(MatrixInverse, SingularMatricesInvertToIdentity)
{
    TMatrix4 zeroRow = General;
    zeroRow[1][0] = zeroRow[1][1] = zeroRow[1][2] = zeroRow[1][3] = 0;
    // Affine selects which in-place inverse is run, so that both are checked on singular input.
    struct {
        TMatrix4 M;
        bool Affine;
    } const cases[] = {
        {zeroRow, false},
        {ZeroMatrix, false},
        {MakeScaleMatrix(1e-11, 1e-11, 1e-11), false},   // det 1e-33: below GeomDetEps
        {MakeScaleMatrix(0, 1, 1), true},
        {MakeScaleMatrix(1e-11, 1e-11, 1e-11), true},
    };
    for (const auto &c : cases) {
        TMatrix4 m = c.M;
        if (c.Affine)
            InvertMatrixAffineInPlace(m);
        else
            InvertMatrixInPlace(m);
        // A singular matrix is overwritten with the identity. There is no error, so a caller who
        // must notice the case has to test the determinant first.
        EXPECT_TRUE(Near(m, IdentityMatrix, 0));
    }
    // Just above the threshold the inverse is computed.
    const TMatrix4 small = MatrixInvert(MakeScaleMatrix(1e-9, 1e-9, 1e-9));
    // The determinant here is 1e-27 against 1e-33 in the rejected case, so the limit lies between
    // them. The tolerance of 1 is a relative error of 1e-9.
    EXPECT_NEAR(small[0][0], 1e9, 1);
}

TEST(MatrixInverse, AdjugateIsDeterminantTimesInverse)
{
    TMatrix4 adj = General;
    AdjugateMatrix(adj);
    // The adjugate is compared with the inverse times the determinant, so the two routines check
    // each other without a table of expected elements.
    TMatrix4 inv = MatrixInvert(General);
    ScaleMatrix(inv, MatrixDeterminant(General));
    EXPECT_TRUE(Near(adj, inv, 1e-12));

    TMatrix4 m = MakeTranslationMatrix(1, 2, 3);
    m[0][3] = 9;   // column 3 is not scaled by the affine form
    // The translation row is scaled along with the rotation part, so [3][0] goes from 1 to 2,
    // while [3][3] keeps its 1.
    ScaleMatrixAffine(m, 2);
    EXPECT_EQ(m[0][0], 2);
    EXPECT_EQ(m[3][0], 2);
    EXPECT_EQ(m[0][3], 9);
    EXPECT_EQ(m[3][3], 1);
}

// ---------------------------------------------------------------------------
// Quaternions

TEST(Quaternions, AxisAngleConversions)
{
    TVector3d axis;
    double angle;
    // The identity has a zero imaginary part, from which no axis can be derived, so a fixed axis
    // is returned together with the angle 0.
    QuaternionToAxisAngle(IdentityQuaternion, axis, angle);
    EXPECT_TRUE(Near(axis, YAxis, 0));
    EXPECT_EQ(angle, 0);

    QuaternionToAxisAngle(QuaternionFromAxisAngle(ZAxis, 0.5), axis, angle);
    EXPECT_TRUE(Near(axis, ZAxis));
    EXPECT_NEAR(angle, 0.5, 1e-12);

    // A negative real part gives the angle in (-pi, pi].
    QuaternionToAxisAngle(QuaternionFromAxisAngle(XAxis, 3 * Pi / 2), axis, angle);
    EXPECT_TRUE(Near(axis, XAxis));
    // The half angle is 3π/4 and its cosine is negative. The angle 3π/2 is reduced by 2π to -π/2,
    // and the axis keeps its direction.
    EXPECT_NEAR(angle, -Pi / 2, 1e-12);

    // The axis is taken as given.
    const TQuaternion q = QuaternionFromAxisAngle({0, 0, 2}, Pi);
    // The imaginary part is the axis times sin(π/2) = 1, so an axis of length 2 gives a quaternion
    // that is not of unit length. Callers must normalise the axis first.
    EXPECT_NEAR(q.ImagPart.z, 2, 1e-12);
}

TEST(Quaternions, MatrixMatchesAxisRotation)
{
    // The axes are normalised because QuaternionFromAxisAngle uses the axis as it is, whereas
    // MakeRotationMatrix accepts any non-zero length.
    const TVector3d axes[] = {XAxis, YAxis, ZAxis, TVector3d(1, 2, 3).NormalizeVec(), TVector3d(-1, 0.5, 0).NormalizeVec()};
    for (const auto &a : axes)
        for (double angle : {0.3, -1.2, 2.5, Pi})
            EXPECT_TRUE(Near(QuaternionToMatrix(QuaternionFromAxisAngle(a, angle)), MakeRotationMatrix(a, angle), 1e-12));
}

TEST(Quaternions, MatrixRoundTripGivesQOrMinusQ)
{
    // Rotations that reach every branch of the conversion: small angles (trace
    // positive) and half turns about each axis (trace -1, each diagonal largest).
    const TQuaternion qs[] = {
        IdentityQuaternion,
        QuaternionFromAxisAngle(TVector3d(1, 2, 3).NormalizeVec(), 0.7),
        QuaternionFromAxisAngle(XAxis, Pi),
        QuaternionFromAxisAngle(YAxis, Pi),
        QuaternionFromAxisAngle(ZAxis, Pi),
        QuaternionFromAxisAngle(TVector3d(1, 1, 0).NormalizeVec(), Pi),
        QuaternionFromAxisAngle(TVector3d(0.2, -0.3, 0.9).NormalizeVec(), 3.0),
        QuaternionFromAxisAngle(TVector3d(-0.9, 0.1, 0.2).NormalizeVec(), -3.1),
        QuaternionFromAxisAngle(TVector3d(0.1, 0.8, -0.3).NormalizeVec(), 3.1),
    };
    // The trace of a rotation matrix is 1 + 2 cos(angle): about 2.53 for the angle 0.7 and -1 for
    // a half turn. The matrix does not record the sign of q, so the comparison has to accept both.
    for (const auto &q : qs)
        EXPECT_TRUE(SameRotation(QuaternionFromMatrix(QuaternionToMatrix(q)), q, 1e-9));
}

TEST(Quaternions, NormaliseAndMultiply)
{
    // The length equals the limit exactly and is still rejected, while the 0.002 below is long
    // enough to be scaled up to 1.
    TQuaternion q{{0, 0, 0}, 0.001};   // magnitude not above 0.001: identity
    NormalizeQuaternion(q);
    EXPECT_TRUE(SameRotation(q, IdentityQuaternion, 0));
    q = {{0, 0, 0.002}, 0};
    NormalizeQuaternion(q);
    EXPECT_DOUBLE_EQ(q.ImagPart.z, 1);
    // The length is sqrt(1 + 4 + 4 + 16) = 5, so the result is (0.2, 0.4, 0.4; 0.8).
    q = {{1, 2, 2}, 4};
    NormalizeQuaternion(q);
    EXPECT_DOUBLE_EQ(QuaternionMagnitude(q), 1);

    // Hamilton: i·j = k, j·i = -k.
    const TQuaternion i{{1, 0, 0}, 0}, j{{0, 1, 0}, 0};
    const TQuaternion ij = QuaternionMultiply(i, j), ji = QuaternionMultiply(j, i);
    EXPECT_TRUE(Near(ij.ImagPart, ZAxis, 0));
    EXPECT_EQ(ij.RealPart, 0);
    EXPECT_TRUE(Near(ji.ImagPart, NegZAxis, 0));
    // Two quarter turns about one axis make a half turn.
    const TQuaternion quarter = QuaternionFromAxisAngle(ZAxis, Pi / 2);
    // Both factors turn about the same axis, so this holds in either order; it is the i and j
    // products above that fix the order of the arguments.
    EXPECT_TRUE(SameRotation(QuaternionMultiply(quarter, quarter), QuaternionFromAxisAngle(ZAxis, Pi), 1e-12));
}

TEST(Quaternions, SlerpFollowsTheShorterArc)
{
    const TQuaternion a = IdentityQuaternion, b = QuaternionFromAxisAngle(ZAxis, Pi / 2);
    EXPECT_TRUE(SameRotation(QuaternionSlerp(a, b, 0), a, 1e-12));
    EXPECT_TRUE(SameRotation(QuaternionSlerp(a, b, 1), b, 1e-12));
    EXPECT_TRUE(SameRotation(QuaternionSlerp(a, b, 0.5), QuaternionFromAxisAngle(ZAxis, Pi / 4), 1e-12));
    // -b is the same rotation; the interpolation must not go the long way.
    const TQuaternion nb{-b.ImagPart, -b.RealPart};
    // The dot product of a and nb is negative, so one of them has to be negated before blending.
    // Otherwise the halfway point would be a turn by -3π/4 about Z and not by π/4.
    EXPECT_TRUE(SameRotation(QuaternionSlerp(a, nb, 0.5), QuaternionFromAxisAngle(ZAxis, Pi / 4), 1e-12));
    // Nearly equal quaternions use linear weights and stay unit length.
    const TQuaternion c = QuaternionFromAxisAngle(ZAxis, 1e-4);
    // The two quaternions are 5e-5 apart as 4D directions. A linear blend left unnormalised would
    // fall short of unit length by about 2.6e-10, far outside this tolerance.
    EXPECT_NEAR(QuaternionMagnitude(QuaternionSlerp(a, c, 0.3)), 1, 1e-15);
}

// ---------------------------------------------------------------------------
// Placements

TEST(Placements, TransformAndItsInverse)
{
    const TVector3d pos{10, -20, 5};
    const TQuaternion rot = QuaternionFromAxisAngle(TVector3d(1, -1, 2).NormalizeVec(), 1.3);
    const TTransformation t{pos, rot};
    const TMatrix4 m = t.Matrix();
    EXPECT_TRUE(Near(m, MakeTransformMatrix(pos, rot), 0));
    const TVector3d p{1, 2, 3};
    // The placement rotates about the origin first and adds the position afterwards; the other
    // order would turn the position as well.
    EXPECT_TRUE(Near(VectorTransform(p, m), VectorRotate(p, QuaternionToMatrix(rot)) + pos, 1e-12));
    const TMatrix4 inv = MakeInverseTransformMatrix(pos, rot);
    EXPECT_TRUE(Near(MatrixMultiply(inv, m), IdentityMatrix, 1e-12));
    EXPECT_TRUE(Near(VectorTransform(VectorTransform(p, m), inv), p, 1e-12));
}

// ---------------------------------------------------------------------------
// The matrix stack

TEST(MatrixStack, NewTransformsActBeforeExistingOnes)
{
    TMatrix3D s;
    s.Translate(10, 0, 0);
    s.RotateZ(Pi / 2);
    // The turn was added last but acts first: (1, 0, 0) becomes (0, 1, 0), and then the move gives
    // (10, 1, 0).
    EXPECT_TRUE(Near(s.TransformVector({1, 0, 0}), {10, 1, 0}));

    TMatrix3D t;
    t.Scale(2, 2, 2);
    t.Translate(TVector3d(1, 0, 0));
    // The origin moves to x = 1 before the scale doubles it. Scaling first would leave the result
    // at 1.
    EXPECT_TRUE(Near(t.TransformVector(ZeroVector), {2, 0, 0}));

    TMatrix3D r;
    r.Rotate(Pi / 2, ZAxis);
    r.Rotate(Pi / 2, 1, 0, 0);
    // The later rotation (about x) acts first: y -> z, which the turn about z keeps.
    EXPECT_TRUE(Near(r.TransformVector(YAxis), ZAxis));
    r.LoadIdentity();
    // This overload takes two directions and turns the first onto the second. The zero turns after
    // it must change nothing.
    r.Rotate(XAxis, YAxis);
    r.RotateX(0);
    r.RotateY(0);
    EXPECT_TRUE(Near(r.TransformVector(XAxis), YAxis));
}

TEST(MatrixStack, PushAndPop)
{
    TMatrix3D s;
    s.PopMatrix();   // nothing pushed: unchanged
    EXPECT_TRUE(Near(s.Matrix, IdentityMatrix, 0));

    s.Translate(1, 2, 3);
    s.RotateY(0.3);
    const TMatrix4 saved = s.Matrix;
    s.PushMatrix();
    s.Scale(5, 5, 5);
    s.PushMatrix();
    s.LoadIdentity();
    // LoadIdentity resets the current matrix but not the stack, so both saved matrices are still
    // there to be popped.
    EXPECT_EQ(s.StackDepth(), 2);
    s.PopMatrix();
    s.PopMatrix();
    // The first pop brings back the scaled matrix and the second the saved one. Comparing bytes is
    // stricter than Near with 0, which would accept -0 in place of 0.
    EXPECT_EQ(0, std::memcmp(&s.Matrix, &saved, sizeof(TMatrix4)));   // restored exactly
    s.PopMatrix();
    EXPECT_EQ(0, std::memcmp(&s.Matrix, &saved, sizeof(TMatrix4)));
}

TEST(MatrixStack, AffineFlagChangesOnlyMultiply)
{
    TMatrix4 notAffine = IdentityMatrix;
    notAffine[0][3] = 3;
    TMatrix3D a, b;
    a.SetAffine(true);
    a.Multiply(notAffine);
    b.Multiply(notAffine);
    EXPECT_EQ(a.Matrix[0][3], 0);   // affine product forces column 3
    EXPECT_EQ(b.Matrix[0][3], 3);

    a.LoadIdentity();
    a.Perspective(Pi / 2, 1, 1, 10);
    // SetAffine(true) was called on this stack. An affine product would force this element to 0,
    // and with it the division by depth would be lost.
    EXPECT_EQ(a.Matrix[2][3], -1);   // builders always use the full product
    a.LoadIdentity();
    a.Ortho(-1, 1, -1, 1, -1, 1);
    EXPECT_TRUE(Near(a.TransformVectorPerspective({0.5, 0.5, 0}), {0.5, 0.5, 0}));
    // The projection is not cleared first, so the look-at acts before it. The check still holds
    // because the eye goes to the origin, and this symmetric box maps the origin to itself.
    a.LookAt({0, 0, -5}, ZeroVector, YAxis);
    EXPECT_TRUE(Near(a.TransformVector({0, 0, -5}), ZeroVector));
}

// ---------------------------------------------------------------------------
// Value storage

// Saves the document and loads it into a fresh one, so that keys and bytes are
// checked as the file keeps them.
std::unique_ptr<TXBSDoc> Reloaded(TXBSDoc &doc)
{
    // Saving leaves the stream position behind the written bytes, so it is set back to 0 before
    // loading. The caller owns the returned document and has to keep it while using nodes taken
    // from it.
    TMemoryStream ms;
    doc.SaveToStream(ms);
    ms.SetPosition(0);
    auto back = std::make_unique<TXBSDoc>();
    back->LoadFromStream(ms);
    return back;
}

TEST(ValueStorageXBS, VectorsUseKeysXYZ)
{
    TXBSDoc doc("Root");
    WriteVectorXBS(&doc, "Pos", {1.5, -2, 1e-300});
    WriteVectorXBS(&doc, "Pos", {9, 9, 9});   // always a new child
    // The difference of 0.0005 counts as equal to the default and nothing is written; 0.001
    // already counts as different and is stored.
    WriteVectorXBSDef(&doc, "Near", {0.0005, 0, 0}, ZeroVector);
    WriteVectorXBSDef(&doc, "Far", {0.001, 0, 0}, ZeroVector);
    // The three children are the two called Pos, since writing does not replace an existing one,
    // and Far.
    EXPECT_EQ(doc.Count(), 3);
    EXPECT_FALSE(doc.FindNode("Near"));

    const auto back = Reloaded(doc);
    const TXBSNode *pos = back->FindNode("Pos");
    ASSERT_TRUE(pos);
    ASSERT_EQ(pos->Count(), 3);
    EXPECT_EQ(pos->Nodes(0)->Name(), QByteArray("x"));
    EXPECT_EQ(pos->Nodes(1)->Name(), QByteArray("y"));
    EXPECT_EQ(pos->Nodes(2)->Name(), QByteArray("z"));
    EXPECT_EQ(pos->Nodes(2)->AsFloat(), 1e-300);

    TVector3d v;
    // With two children called Pos, the first one written is the one found.
    ReadVectorXBS(back.get(), "Pos", v);
    EXPECT_TRUE(IsEqualVectorsExact(v, {1.5, -2, 1e-300}));
    ReadVectorXBS(back.get(), "Far", v);
    EXPECT_EQ(v.x, 0.001);
    // A missing child sets v to zero and does not leave the 0.001 from the previous read in it.
    ReadVectorXBS(back.get(), "Missing", v);
    EXPECT_TRUE(IsEqualVectorsExact(v, ZeroVector));
    ReadVectorXBSDef(back.get(), "Missing", {1, 2, 3}, v);
    EXPECT_TRUE(IsEqualVectorsExact(v, {1, 2, 3}));
    LoadVectorFromXBS(back->FindNode("Far"), v);
    EXPECT_TRUE(IsEqualVectorsExact(v, {0.001, 0, 0}));
}

TEST(ValueStorageXBS, PlanesAndQuaternions)
{
    TXBSDoc doc("Root");
    WritePlaneXBS(&doc, "", TPlane{{0, 0.6, 0.8}, -12.5});
    WritePlaneXBS(&doc, "Cut", TPlane{{1, 0, 0}, 3});
    const TQuaternion q = QuaternionFromAxisAngle(TVector3d(1, 2, 3).NormalizeVec(), 0.4);
    WriteQuaternionXBS(&doc, "Rot", q);

    const auto back = Reloaded(doc);
    EXPECT_TRUE(back->Nodes(0)->Name().isEmpty());
    TPlane p;
    LoadPlaneFromXBS(back->Nodes(0), p);
    EXPECT_TRUE(IsEqualVectorsExact(p.N, {0, 0.6, 0.8}));
    EXPECT_EQ(p.d, -12.5);
    EXPECT_EQ(back->FindNode("Cut")->ReadFloat("d"), 3);

    const TXBSNode *rot = back->FindNode("Rot");
    ASSERT_TRUE(rot);
    // The real part is the fourth child, under the key q, after the imaginary part.
    EXPECT_EQ(rot->Nodes(3)->Name(), QByteArray("q"));
    TQuaternion r;
    ReadQuaternionXBS(back.get(), "Rot", r);
    EXPECT_EQ(0, std::memcmp(&r, &q, sizeof(q)));
    // A missing quaternion is read as the identity, so r does not keep the value from the read
    // above.
    ReadQuaternionXBS(back.get(), "Missing", r);
    EXPECT_EQ(0, std::memcmp(&r, &IdentityQuaternion, sizeof(r)));
}

TEST(ValueStorageXBS, MatricesAreRaw128ByteBlocks)
{
    TXBSDoc doc("Root");
    WriteMatrixXBS(&doc, "M", General);
    const auto back = Reloaded(doc);
    const TXBSNode *m = back->FindNode("M");
    ASSERT_TRUE(m);
    // Sixteen doubles of 8 bytes each make 128 bytes, with no header around them.
    ASSERT_EQ(m->DataSize(), 128);
    double raw[16];
    m->GetData(raw, 128);
    EXPECT_EQ(raw[0], 2);    // [0][0]
    EXPECT_EQ(raw[3], 0.5);  // [0][3]
    EXPECT_EQ(raw[12], 5);   // [3][0]: the translation row comes last

    TMatrix4 r;
    ReadMatrixXBS(back.get(), "M", r);
    EXPECT_EQ(0, std::memcmp(&r, &General, sizeof(r)));
    ReadMatrixXBS(back.get(), "Missing", r);
    EXPECT_EQ(0, std::memcmp(&r, &IdentityMatrix, sizeof(r)));

    // A block of any other size is damage: an error, and M stays as it was.
    TXBSDoc bad("Root");
    // 120 bytes is 15 doubles, one short of a matrix.
    bad.NodeNew("M")->SetData(raw, 120);
    // The previous read left the identity in r. Setting a recognisable value here lets the
    // comparison after the throw show that r was not touched.
    r = General;
    EXPECT_THROW(ReadMatrixXBS(&bad, "M", r), EReadError);
    EXPECT_EQ(0, std::memcmp(&r, &General, sizeof(r)));
}

TEST(ValueStorageXml, VectorsAndPlanes)
{
    TNativeXml doc("Doc");
    TXmlNode root = doc.Root();
    WriteVectorXml(root, "Size", {600, 0.25, -3});
    TVector3d v;
    ReadVectorXml(root, "Size", v);
    EXPECT_TRUE(IsEqualVectorsExact(v, {600, 0.25, -3}));
    // Whole numbers are stored as short text, without a decimal point or exponent.
    EXPECT_EQ(root.FindNode("Size").ReadString("x"), QStringLiteral("600"));
    ReadVectorXml(root, "Missing", v);
    EXPECT_TRUE(IsEqualVectorsExact(v, ZeroVector));

    SavePlaneToXml(root.NodeNew("Plane"), TPlane{{0, -1, 0}, 7.5});
    TPlane p;
    LoadPlaneFromXml(root.FindNode("Plane"), p);
    EXPECT_TRUE(IsEqualVectorsExact(p.N, NegYAxis));
    EXPECT_EQ(p.d, 7.5);
    // This read must replace the whole plane that p still holds from the lines above, both the
    // normal and the distance.
    LoadPlaneFromXml(TXmlNode(), p);   // no node: the plane z = 0
    EXPECT_TRUE(IsEqualVectorsExact(p.N, ZAxis));
    EXPECT_EQ(p.d, 0);

    // Documents that leave out defaults leave out zero components.
    TNativeXml lean;
    // The setting has to come before the write, as it decides what is written. Only y differs from
    // zero, so the node gets one child.
    lean.SetWriteOnDefault(false);
    WriteVectorXml(lean.Root(), "V", {0, 5, 0});
    EXPECT_EQ(lean.Root().FindNode("V").NodeCount(), 1);
    LoadVectorFromXml(lean.Root().FindNode("V"), v);
    EXPECT_TRUE(IsEqualVectorsExact(v, {0, 5, 0}));
}

TEST(ValueStorageStream, BytesAreLittleEndian)
{
    TMemoryStream ms;
    WriteStreamByte(ms, 0xAB);
    WriteStreamInt(ms, 0x01020304);
    WriteStreamVector(ms, {1, 0, -2});
    WriteStreamString(ms, QStringLiteral("Аb"));
    WriteStreamString(ms, QString());
    const QByteArray bytes = ms.ToByteArray();
    // In order: one byte, a 4-byte int, three doubles (24), a 4-byte count, two 2-byte characters,
    // and the 4-byte count of the empty text, 41 bytes in all.
    ASSERT_EQ(bytes.size(), 1 + 4 + 24 + 4 + 4 + 4);
    EXPECT_EQ(bytes.mid(0, 5), QByteArray::fromHex("ab04030201"));
    EXPECT_EQ(bytes.mid(5, 8), QByteArray::fromHex("000000000000f03f"));     // 1.0
    // The vector starts at offset 5, so its z is at 5 + 2 * 8 = 21.
    EXPECT_EQ(bytes.mid(21, 8), QByteArray::fromHex("00000000000000c0"));    // -2.0
    // The count is in 16-bit characters, not bytes: 2 stands in front of 4 bytes of text.
    EXPECT_EQ(bytes.mid(29, 8), QByteArray::fromHex("0200000010046200"));    // count 2, "А", "b"
    EXPECT_EQ(bytes.mid(37), QByteArray::fromHex("00000000"));

    ms.SetPosition(0);
    EXPECT_EQ(ReadStreamByte(ms), 0xAB);
    EXPECT_EQ(ReadStreamInt(ms), 0x01020304);
    EXPECT_TRUE(IsEqualVectorsExact(ReadStreamVector(ms), {1, 0, -2}));
    EXPECT_EQ(ReadStreamString(ms), QStringLiteral("Аb"));
    EXPECT_TRUE(ReadStreamString(ms).isEmpty());
    // Ending exactly at the size shows that each reader consumed as many bytes as its writer
    // produced; values read wrongly but equal by chance would not show a shift.
    EXPECT_EQ(ms.Position(), ms.Size());
}

TEST(ValueStorageStream, DamagedCountsAndShortData)
{
    // A negative count is the empty text and nothing follows it.
    TMemoryStream neg;
    WriteStreamInt(neg, -5);
    WriteStreamByte(neg, 7);
    neg.SetPosition(0);
    EXPECT_TRUE(ReadStreamString(neg).isEmpty());
    // Reading the 7 next proves that only the 4 bytes of the count were consumed.
    EXPECT_EQ(ReadStreamByte(neg), 7);

    // A huge count over a few bytes fails at the end of the data.
    TMemoryStream huge;
    // At two bytes per character this count asks for 4294967294 bytes, more than a signed 32-bit
    // size can hold, while only 4 bytes follow.
    WriteStreamInt(huge, 0x7FFFFFFF);
    WriteStreamInt(huge, 0x00410041);
    huge.SetPosition(0);
    EXPECT_THROW(ReadStreamString(huge), EReadError);

    TMemoryStream shortInt;
    WriteStreamByte(shortInt, 1);
    shortInt.SetPosition(0);
    EXPECT_THROW(ReadStreamInt(shortInt), EReadError);
    // The failed read may have moved the position, so it is set back to give the vector read the
    // same single byte.
    shortInt.SetPosition(0);
    EXPECT_THROW(ReadStreamVector(shortInt), EReadError);
}

} // namespace
