/*
 * Builds rotation, view and projection matrices, inverts matrices, and converts between matrices,
 * quaternions and axis-angle pairs. Points are row vectors, so the rows of a rotation hold the
 * images of the axes, and the quaternion formulas carry the same signs as the axis builders.
 * Inversion runs in a fixed order: determinant, adjugate, then scaling by 1/det, because the
 * adjugate overwrites its argument. The transform operations of TMatrix3D wrap these builders and
 * pass the result to Apply, which makes the new transform act before those already in Matrix.
 */
#include "geometry/Geometry3D.h"

#include <numbers>

namespace {

constexpr double InvThreeSixty = 1.0 / 360;

} // namespace

// ---------------------------------------------------------------------------
// Angles

double NormalizeAngleDeg180(double angle) noexcept
{
    // Truncation goes towards zero, so the remainder keeps the sign of the angle and lies within
    // one turn; a single correction then suffices: -190 becomes 170, while 540 becomes 180 and
    // stays there.
    double r = angle - std::trunc(angle * InvThreeSixty) * 360;
    if (r > 180)
        r -= 360;
    else if (r < -180)
        r += 360;
    return r;
}

double NormalizeAngleDeg360(double angle) noexcept
{
    // Only one turn is ever added, hence the limit on negative input: -30 gives 330, but -400
    // gives -40.
    double r = angle;
    if (r < 0)
        r += 360;
    // Subtracting 360 until the value is at most 360 is exact for any double
    // below 2^56, and so is fmod; fmod also ends for huge and infinite angles
    // (infinity gives NaN) where the subtraction would never progress.
    if (r > 360)
        r = std::fmod(r, 360.0);
    // An exact 360 passes the test above unchanged and is folded to 0 here. Values within
    // GeomAccuracy of 360 fold too, so a tiny negative angle also ends as 0.
    if (IsEqualValues(r, 360))
        r = 0;
    return r;
}

double NormalizeAngleRad(double angle) noexcept
{
    // The angle times 0.5 / Pi is the number of turns. The remainder has the sign of the angle, so
    // a negative one needs one more turn: -pi/2 becomes 3*pi/2.
    double r = angle - std::trunc(angle * 0.5 / Pi) * TwoPi;
    if (r > TwoPi)
        r -= TwoPi;
    else if (r < 0)
        r += TwoPi;
    return r;
}

// ---------------------------------------------------------------------------
// Builders

TMatrix4 MakeRotationMatrixX(double angle) noexcept
{
    const double s = std::sin(angle), c = std::cos(angle);
    TMatrix4 r = IdentityMatrix;
    // Row 1 is the image of the Y axis: a quarter turn takes Y to Z and Z to -Y.
    r.M[1][1] = c;
    r.M[1][2] = s;
    r.M[2][1] = -s;
    r.M[2][2] = c;
    return r;
}

TMatrix4 MakeRotationMatrixY(double angle) noexcept
{
    const double s = std::sin(angle), c = std::cos(angle);
    TMatrix4 r = IdentityMatrix;
    // The sine signs are mirrored against the X and Z builders because the cyclic order is Z to X:
    // a quarter turn takes Z to X and X to -Z.
    r.M[0][0] = c;
    r.M[0][2] = -s;
    r.M[2][0] = s;
    r.M[2][2] = c;
    return r;
}

TMatrix4 MakeRotationMatrixZ(double angle) noexcept
{
    const double s = std::sin(angle), c = std::cos(angle);
    TMatrix4 r = IdentityMatrix;
    // A quarter turn takes X to Y and Y to -X.
    r.M[0][0] = c;
    r.M[0][1] = s;
    r.M[1][0] = -s;
    r.M[1][1] = c;
    return r;
}

// Takes sine and cosine separately so that a caller that already knows them needs no angle. They
// must belong to one angle (s*s + c*c = 1), otherwise the result is no pure rotation.
TMatrix4 MakeRotationMatrixCS(const TVector3d &axis, double s, double c) noexcept
{
    // The test below is written as a negated "greater than" because comparisons with NaN are
    // false; "Length() <= 0" would let NaN through into the matrix.
    const TVector3d n = axis.NormalizeVec();
    // A zero axis normalises to NaN (or to nothing measurable): no rotation.
    if (!(n.Length() > 0))
        return IdentityMatrix;
    // The k terms form the symmetric part and the s terms the antisymmetric part. For the axis (0,
    // 0, 1) this leaves M[0][1] = s and M[1][0] = -s, as in MakeRotationMatrixZ.
    const double a = n.x, b = n.y, e = n.z, k = 1 - c;
    TMatrix4 r = IdentityMatrix;
    r.M[0][0] = a * a * k + c;
    r.M[0][1] = a * b * k + e * s;
    r.M[0][2] = a * e * k - b * s;
    r.M[1][0] = a * b * k - e * s;
    r.M[1][1] = b * b * k + c;
    r.M[1][2] = b * e * k + a * s;
    r.M[2][0] = a * e * k + b * s;
    r.M[2][1] = b * e * k - a * s;
    r.M[2][2] = e * e * k + c;
    return r;
}

TMatrix4 MakeRotationMatrix(const TVector3d &axis, double angle) noexcept
{
    return MakeRotationMatrixCS(axis, std::sin(angle), std::cos(angle));
}

TMatrix4 MakeRotationBetween(const TVector3d &fromDir, const TVector3d &toDir) noexcept
{
    if (fromDir.Length() < GeomAccuracy || toDir.Length() < GeomAccuracy)
        return IdentityMatrix;
    const TVector3d f = fromDir.NormalizeVec(), t = toDir.NormalizeVec();
    const double c = f * t;
    // Nearly equal directions have a cross product close to zero, which gives no usable axis.
    if (std::abs(1 - c) < GeomTinyEps)
        return IdentityMatrix;
    if (std::abs(1 + c) < GeomTinyEps) {
        // Opposite directions have no unique axis, so a perpendicular one is built from the larger
        // of x and z. It cannot be zero: (1, 0, 0) gives (0, -1, 0), and (0, 1, 0), where x and z
        // both vanish, gives (1, 0, 0).
        const TVector3d axis = f.x * f.x >= f.z * f.z ? TVector3d(f.y, -f.x, 0) : TVector3d(0, f.z, -f.y);
        return MakeRotationMatrix(axis, Pi);
    }
    // The cross product has length sin, but the callee normalises it. The angle lies between 0 and
    // pi, so the positive root is the right sine; the two branches above also keep the radicand
    // from going negative by rounding.
    return MakeRotationMatrixCS(f / t, std::sqrt(1 - c * c), c);
}

TMatrix4 MakeShearMatrix(double k) noexcept
{
    TMatrix4 r = IdentityMatrix;
    // Row 1 is multiplied by y and column 0 feeds x': with k = 0.5 the point (0, 2, 0) goes to (1,
    // 2, 0).
    r.M[1][0] = k;
    return r;
}

TMatrix4 MakeBasisMatrix(const TVector3d &dir, const TVector3d &up) noexcept
{
    // Here "/" is the cross product. Dir and Up must be perpendicular unit vectors for a pure
    // rotation; Dir = Z with Up = Y gives the identity.
    const TVector3d x = up / dir;
    const TVector3d y = dir / x;
    TMatrix4 r = IdentityMatrix;
    for (int c = 0; c < 3; ++c) {
        r.M[0][c] = x.V[c];
        r.M[1][c] = y.V[c];
        r.M[2][c] = dir.V[c];
    }
    return r;
}

TMatrix4 MakeLookAtMatrix(const TVector3d &from, const TVector3d &at, const TVector3d &worldUp) noexcept
{
    // From and At must differ, and worldUp must not be parallel to the line between them;
    // otherwise a zero vector is normalised and NaN spreads through the matrix.
    const TVector3d f = (at - from).NormalizeVec();
    // Subtracting the part of worldUp along f makes up perpendicular to f, so worldUp itself may
    // be tilted.
    const TVector3d up = (worldUp - f * (worldUp * f)).NormalizeVec();
    const TVector3d s = up / f;
    TMatrix4 r = IdentityMatrix;
    for (int i = 0; i < 3; ++i) {
        // The axes go into columns, not rows as in MakeBasisMatrix: each view coordinate is then
        // the dot product of the point with one axis.
        r.M[i][0] = s.V[i];
        r.M[i][1] = up.V[i];
        r.M[i][2] = f.V[i];
        r.M[i][3] = 0;
    }
    // Cancels the dot products of From with the axes, so that From itself lands on the origin.
    r.M[3][0] = -(from * s);
    r.M[3][1] = -(from * up);
    r.M[3][2] = -(from * f);
    r.M[3][3] = 1;
    return r;
}

TMatrix4 MakeOrthoMatrix(double left, double right, double bottom, double top, double zNear, double zFar) noexcept
{
    TMatrix4 r = IdentityMatrix;
    // Maps the box to -1..1 on each axis: with left = 0 and right = 10, x = 0 gives -1 and x = 10
    // gives 1. The depth sign is flipped, z = -zNear going to -1. Equal bounds on an axis divide
    // by zero.
    r.M[0][0] = 2 / (right - left);
    r.M[1][1] = 2 / (top - bottom);
    r.M[2][2] = -2 / (zFar - zNear);
    r.M[3][0] = -(right + left) / (right - left);
    r.M[3][1] = -(top + bottom) / (top - bottom);
    r.M[3][2] = -(zFar + zNear) / (zFar - zNear);
    r.M[3][3] = 1;
    return r;
}

TMatrix4 MakePerspectiveMatrix(double fovy, double aspect, double zNear, double zFar) noexcept
{
    // Cotangent of half the opening angle: fovy = pi/2 gives 1. A zero angle, zero aspect or equal
    // depths divide by zero.
    const double c = std::cos(fovy / 2) / std::sin(fovy / 2);
    // Starts from zero, not the identity, because M[3][3] must be 0 for w' to be exactly -z.
    TMatrix4 r = ZeroMatrix;
    r.M[0][0] = c / aspect;
    r.M[1][1] = c;
    r.M[2][2] = (zFar + zNear) / (zNear - zFar);
    // Makes w' = -z, so the result needs the division of VectorTransformPerspective. A point at z
    // = -zNear gets z' = -zNear and w' = zNear, hence depth -1.
    r.M[2][3] = -1;
    r.M[3][2] = 2 * zFar * zNear / (zNear - zFar);
    return r;
}

void RotateVector(TVector3d &v, const TVector3d &axis, double angle) noexcept
{
    // The rotation matrix has a zero translation row, so transforming v as a point is the same as
    // rotating it as a direction.
    v = VectorTransform(v, MakeRotationMatrix(axis, angle));
}

// ---------------------------------------------------------------------------
// Determinants and inverses

namespace {

// Determinant of the 3x3 minor of M without row `skipRow` and column `skipCol`.
double Minor3(const TMatrix4 &m, int skipRow, int skipCol) noexcept
{
    // The kept indices stay in ascending order (skipping 1 leaves 0, 2, 3), so the cofactor sign
    // depends only on the parity of row plus column, which the callers apply.
    int rows[3], cols[3];
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != skipRow)
            rows[n++] = i;
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != skipCol)
            cols[n++] = i;
    return Determinant3(m.M[rows[0]][cols[0]], m.M[rows[0]][cols[1]], m.M[rows[0]][cols[2]],
                        m.M[rows[1]][cols[0]], m.M[rows[1]][cols[1]], m.M[rows[1]][cols[2]],
                        m.M[rows[2]][cols[0]], m.M[rows[2]][cols[1]], m.M[rows[2]][cols[2]]);
}

} // namespace

double MatrixDeterminant(const TMatrix4 &m) noexcept
{
    // Expansion along row 0 with alternating signs.
    return m.M[0][0] * Minor3(m, 0, 0) - m.M[0][1] * Minor3(m, 0, 1) + m.M[0][2] * Minor3(m, 0, 2) -
           m.M[0][3] * Minor3(m, 0, 3);
}

double MatrixDeterminantAffine(const TMatrix4 &m) noexcept
{
    // With column 3 equal to (0, 0, 0, 1) the full determinant reduces to that of the 3x3 part;
    // for other matrices the two differ.
    return Determinant3(m.M[0][0], m.M[0][1], m.M[0][2], m.M[1][0], m.M[1][1], m.M[1][2], m.M[2][0], m.M[2][1],
                        m.M[2][2]);
}

void AdjugateMatrix(TMatrix4 &m) noexcept
{
    // Built in a separate matrix because each minor still reads the original elements of m.
    TMatrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const double cof = Minor3(m, i, j);
            // Transposed cofactor matrix.
            r.M[j][i] = ((i + j) & 1) ? -cof : cof;
        }
    m = r;
}

void AdjugateMatrixAffine(TMatrix4 &m) noexcept
{
    const double a00 = m.M[0][0], a01 = m.M[0][1], a02 = m.M[0][2];
    const double a10 = m.M[1][0], a11 = m.M[1][1], a12 = m.M[1][2];
    const double a20 = m.M[2][0], a21 = m.M[2][1], a22 = m.M[2][2];
    const double t0 = m.M[3][0], t1 = m.M[3][1], t2 = m.M[3][2];
    TMatrix4 r;
    r.M[0][0] = a11 * a22 - a12 * a21;
    r.M[0][1] = a02 * a21 - a01 * a22;
    r.M[0][2] = a01 * a12 - a02 * a11;
    r.M[1][0] = a12 * a20 - a10 * a22;
    r.M[1][1] = a00 * a22 - a02 * a20;
    r.M[1][2] = a02 * a10 - a00 * a12;
    r.M[2][0] = a10 * a21 - a11 * a20;
    r.M[2][1] = a01 * a20 - a00 * a21;
    r.M[2][2] = a00 * a11 - a01 * a10;
    // The translation row of the affine adjugate: -t · adj(A); after scaling by
    // 1/det it is the translation of the inverse.
    for (int c = 0; c < 3; ++c)
        r.M[3][c] = -(t0 * r.M[0][c] + t1 * r.M[1][c] + t2 * r.M[2][c]);
    r.M[0][3] = r.M[1][3] = r.M[2][3] = 0;
    // Column 3 already has its final values, so the result must be scaled with ScaleMatrixAffine,
    // not ScaleMatrix. Example: scale 2 with translation x = 4 has det 8, diagonal 4 and
    // translation -16 here; scaling by 1/8 gives 0.5 and -2, the inverse.
    r.M[3][3] = 1;
    m = r;
}

void ScaleMatrix(TMatrix4 &m, double k) noexcept
{
    for (auto &row : m.M)
        for (double &e : row)
            e *= k;
}

void ScaleMatrixAffine(TMatrix4 &m, double k) noexcept
{
    // Column 3 is left alone so that an affine matrix stays affine.
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c)
            m.M[i][c] *= k;
}

void InvertMatrixInPlace(TMatrix4 &m) noexcept
{
    // Must be taken before AdjugateMatrix overwrites m.
    const double d = MatrixDeterminant(m);
    if (std::abs(d) >= GeomDetEps) {
        AdjugateMatrix(m);
        ScaleMatrix(m, 1 / d);
    } else {
        // The identity is the only sign of failure, so a caller that must tell a singular matrix
        // from a real identity has to test the determinant itself. A NaN determinant also ends
        // here.
        m = IdentityMatrix;
    }
}

void InvertMatrixAffineInPlace(TMatrix4 &m) noexcept
{
    const double d = MatrixDeterminantAffine(m);
    if (std::abs(d) >= GeomDetEps) {
        AdjugateMatrixAffine(m);
        ScaleMatrixAffine(m, 1 / d);
    } else {
        m = IdentityMatrix;
    }
}

TMatrix4 MatrixInvert(const TMatrix4 &m) noexcept
{
    TMatrix4 r = m;
    InvertMatrixInPlace(r);
    return r;
}

TMatrix4 MatrixInvertAffine(const TMatrix4 &m) noexcept
{
    TMatrix4 r = m;
    InvertMatrixAffineInPlace(r);
    return r;
}

// ---------------------------------------------------------------------------
// Quaternions and placements

void NormalizeQuaternion(TQuaternion &q) noexcept
{
    const double m = QuaternionMagnitude(q);
    // A NaN magnitude fails this test as well and yields the identity.
    if (m > 0.001) {
        q.ImagPart = q.ImagPart / m;
        q.RealPart /= m;
    } else {
        q = IdentityQuaternion;
    }
}

TQuaternion QuaternionMultiply(const TQuaternion &a, const TQuaternion &b) noexcept
{
    TQuaternion r;
    r.RealPart = a.RealPart * b.RealPart - a.ImagPart * b.ImagPart;
    // The last term is the cross product, so operand order matters: the product applies b first,
    // then a, matching MatrixMultiply(A, B) of their matrices.
    r.ImagPart = b.ImagPart * a.RealPart + a.ImagPart * b.RealPart + a.ImagPart / b.ImagPart;
    return r;
}

TQuaternion QuaternionFromAxisAngle(const TVector3d &axis, double angle) noexcept
{
    return TQuaternion{axis * std::sin(angle / 2), std::cos(angle / 2)};
}

void QuaternionToAxisAngle(const TQuaternion &q, TVector3d &axis, double &angle) noexcept
{
    const double s = q.ImagPart.Length();
    if (s > GeomTinyEps) {
        axis = q.ImagPart / s;
        // q and -q are the same rotation; for a negative real part the negated one is used, which
        // keeps the angle within half a turn. With s = 0.866 and real part -0.5 the result is -120
        // degrees instead of 240.
        angle = q.RealPart >= 0 ? 2 * std::atan2(s, q.RealPart) : 2 * std::atan2(-s, -q.RealPart);
    } else {
        axis = YAxis;
        angle = 0;
    }
}

TMatrix4 QuaternionToMatrix(const TQuaternion &q) noexcept
{
    const double x = q.ImagPart.x, y = q.ImagPart.y, z = q.ImagPart.z, w = q.RealPart;
    TMatrix4 r = IdentityMatrix;
    // Valid for unit quaternions only. A quarter turn about Z has z = w = 0.7071, so M[0][0] = 0
    // and M[0][1] = 1, as in MakeRotationMatrixZ.
    r.M[0][0] = 1 - 2 * (y * y + z * z);
    r.M[0][1] = 2 * (x * y + z * w);
    r.M[0][2] = 2 * (x * z - y * w);
    r.M[1][0] = 2 * (x * y - z * w);
    r.M[1][1] = 1 - 2 * (z * z + x * x);
    r.M[1][2] = 2 * (y * z + x * w);
    r.M[2][0] = 2 * (x * z + y * w);
    r.M[2][1] = 2 * (y * z - x * w);
    r.M[2][2] = 1 - 2 * (y * y + x * x);
    return r;
}

TQuaternion QuaternionFromMatrix(const TMatrix4 &m) noexcept
{
    const double m00 = m.M[0][0], m01 = m.M[0][1], m02 = m.M[0][2];
    const double m10 = m.M[1][0], m11 = m.M[1][1], m12 = m.M[1][2];
    const double m20 = m.M[2][0], m21 = m.M[2][1], m22 = m.M[2][2];
    TQuaternion q;
    // For a rotation this sum is 4*w*w, so s below is 4*w and the differences of mirrored
    // elements, such as m12 - m21 = 4*x*w, divide to the imaginary part. The identity gives t = 4,
    // s = 4, w = 1.
    double t = m00 + 1 + m11 + m22;
    if (t > 0.001) {
        const double s = 2 * std::sqrt(t);
        q.ImagPart = TVector3d((m12 - m21) / s, (m20 - m02) / s, (m01 - m10) / s);
        q.RealPart = s / 4;
    } else if (m00 > m11 && m00 > m22) {
        // With w near zero, dividing by it would be unstable, so the largest diagonal element
        // selects the component to divide by; here t = 4*x*x. A half turn about X gives t = 4 and
        // x = 1.
        t = m00 + 1 - m11 - m22;
        // The floor keeps the root real and the divisor above zero when the 3x3 part is not an
        // exact rotation.
        const double s = 2 * std::sqrt(t < 0.001 ? 0.001 : t);
        q.ImagPart = TVector3d(s / 4, (m01 + m10) / s, (m20 + m02) / s);
        q.RealPart = (m12 - m21) / s;
    } else if (m11 > m22) {
        t = m11 + 1 - m00 - m22;
        const double s = 2 * std::sqrt(t < 0.001 ? 0.001 : t);
        q.ImagPart = TVector3d((m01 + m10) / s, s / 4, (m12 + m21) / s);
        q.RealPart = (m20 - m02) / s;
    } else {
        t = m22 + 1 - m00 - m11;
        const double s = 2 * std::sqrt(t < 0.001 ? 0.001 : t);
        q.ImagPart = TVector3d((m20 + m02) / s, (m12 + m21) / s, s / 4);
        q.RealPart = (m01 - m10) / s;
    }
    NormalizeQuaternion(q);
    return q;
}

TQuaternion QuaternionSlerp(const TQuaternion &q1, const TQuaternion &q2, double t) noexcept
{
    TQuaternion b = q2;
    double c = q1.ImagPart * q2.ImagPart + q1.RealPart * q2.RealPart;
    // A negative dot product means the two lie more than a quarter turn apart as 4D vectors;
    // negating one keeps its rotation but takes the shorter arc.
    if (c < 0) {
        b.ImagPart = -b.ImagPart;
        b.RealPart = -b.RealPart;
        c = -c;
    }
    // Linear weights serve nearly equal rotations, where sin(theta) would be a divisor close to
    // zero.
    double k1 = 1 - t, k2 = t;
    if (1 - c > 0.001) {
        const double theta = std::acos(c);
        const double s = std::sin(theta);
        k1 = std::sin((1 - t) * theta) / s;
        k2 = std::sin(t * theta) / s;
    }
    TQuaternion r{q1.ImagPart * k1 + b.ImagPart * k2, q1.RealPart * k1 + b.RealPart * k2};
    // Linear weights shorten the result slightly, so it is brought back to unit length.
    NormalizeQuaternion(r);
    return r;
}

TMatrix4 MakeTransformMatrix(const TVector3d &position, const TQuaternion &rotation) noexcept
{
    TMatrix4 r = QuaternionToMatrix(rotation);
    r.M[3][0] = position.x;
    r.M[3][1] = position.y;
    r.M[3][2] = position.z;
    r.M[3][3] = 1;
    return r;
}

TMatrix4 MakeInverseTransformMatrix(const TVector3d &position, const TQuaternion &rotation) noexcept
{
    // For a unit quaternion the conjugate is the inverse rotation.
    const TQuaternion conj{-rotation.ImagPart, rotation.RealPart};
    TMatrix4 r = QuaternionToMatrix(conj);
    // Undoing p*R + Position needs the position rotated back before it is negated. With position
    // (1, 0, 0) and a quarter turn about Z it rotates to (0, -1, 0), so the translation is (0, 1,
    // 0).
    const TVector3d t = -VectorRotate(position, r);
    r.M[3][0] = t.x;
    r.M[3][1] = t.y;
    r.M[3][2] = t.z;
    r.M[3][3] = 1;
    return r;
}

// ---------------------------------------------------------------------------
// TMatrix3D

TMatrix3D::~TMatrix3D() = default;

void TMatrix3D::PopMatrix() noexcept
{
    if (FStack.empty())
        return;
    // Only Matrix is restored; the affine flag is not part of the stack.
    Matrix = FStack.back();
    FStack.pop_back();
}

void TMatrix3D::Multiply(const TMatrix4 &mt) noexcept
{
    // The affine product ignores column 3 of both operands and would discard a projection, so the
    // flag suits affine matrices only. The operations below use the full product of Apply whatever
    // the flag says.
    Matrix = FAffine ? MatrixMultiplyAffine(Matrix, mt) : MatrixMultiply(Matrix, mt);
}

// Later calls act on points first: after Translate(10, 0, 0) and RotateZ(pi/2), the point (1, 0,
// 0) is turned to (0, 1, 0) and then moved to (10, 1, 0).
void TMatrix3D::Translate(double tx, double ty, double tz) noexcept { Apply(MakeTranslationMatrix(tx, ty, tz)); }
void TMatrix3D::Translate(const TVector3d &v) noexcept { Apply(MakeTranslationMatrixV(v)); }
void TMatrix3D::Rotate(double angle, const TVector3d &axis) noexcept { Apply(MakeRotationMatrix(axis, angle)); }
void TMatrix3D::Rotate(double angle, double rx, double ry, double rz) noexcept
{
    Apply(MakeRotationMatrix(TVector3d(rx, ry, rz), angle));
}
void TMatrix3D::Rotate(const TVector3d &fromDir, const TVector3d &toDir) noexcept
{
    Apply(MakeRotationBetween(fromDir, toDir));
}
void TMatrix3D::RotateX(double angle) noexcept { Apply(MakeRotationMatrixX(angle)); }
void TMatrix3D::RotateY(double angle) noexcept { Apply(MakeRotationMatrixY(angle)); }
void TMatrix3D::RotateZ(double angle) noexcept { Apply(MakeRotationMatrixZ(angle)); }
void TMatrix3D::Scale(double sx, double sy, double sz) noexcept { Apply(MakeScaleMatrix(sx, sy, sz)); }
void TMatrix3D::Perspective(double fovy, double aspect, double zNear, double zFar) noexcept
{
    Apply(MakePerspectiveMatrix(fovy, aspect, zNear, zFar));
}
void TMatrix3D::Ortho(double left, double right, double bottom, double top, double zNear, double zFar) noexcept
{
    Apply(MakeOrthoMatrix(left, right, bottom, top, zNear, zFar));
}
void TMatrix3D::LookAt(const TVector3d &from, const TVector3d &at, const TVector3d &worldUp) noexcept
{
    Apply(MakeLookAtMatrix(from, at, worldUp));
}
