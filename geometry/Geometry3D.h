// 3D geometry of the system: vectors in single and double precision, the
// shared tolerances, matrices, quaternions and placements.
//
// Every type here is a plain value (no allocation, no Qt type) so that lists
// of them are flat arrays and the tagged streams can copy them by size. The
// hot routines are inline: they run inside every contour, mesh and pick loop.
#pragma once

#include "geometry/GeomConsts.h"
#include "platform/Events.h"

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <vector>

// ---------------------------------------------------------------------------
// Vector records. Field order and sizes are stored in files and handed to
// OpenGL as they are.

struct TVector2f
{
    float x, y;
};

struct TVector3f
{
    float x, y, z;
};

struct TVector2d
{
    double x, y;
};

struct TVector3d
{
    // The components are also addressable as V[0..2] (loops over axes).
    union {
        struct {
            double x, y, z;
        };
        double V[3];
    };

    TVector3d() = default;   // trivial: TVector3d{} is zero, TVector3d v; is not initialised
    constexpr TVector3d(double ax, double ay, double az) noexcept : x(ax), y(ay), z(az) {}
    // Single to double precision and back, component by component.
    constexpr TVector3d(const TVector3f &v) noexcept : x(v.x), y(v.y), z(v.z) {}
    constexpr operator TVector3f() const noexcept
    {
        return TVector3f{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    }

    constexpr double &operator[](int i) noexcept { return V[i]; }
    constexpr const double &operator[](int i) const noexcept { return V[i]; }

    double Length() const noexcept { return std::sqrt(x * x + y * y + z * z); }
    constexpr double Min() const noexcept
    {
        double m = x < y ? x : y;
        return m < z ? m : z;
    }
    constexpr double Max() const noexcept
    {
        double m = x > y ? x : y;
        return m > z ? m : z;
    }
    // All components below GeomAccuracy in magnitude.
    constexpr bool Empty() const noexcept;
    constexpr TVector3d Negate() const noexcept { return TVector3d(-x, -y, -z); }
    // No zero check: a zero vector becomes NaN.
    void Normalize() noexcept
    {
        const double l = Length();
        x /= l;
        y /= l;
        z /= l;
    }
    TVector3d NormalizeVec() const noexcept
    {
        const double l = Length();
        return TVector3d(x / l, y / l, z / l);
    }
    constexpr void Make(double value) noexcept { x = y = z = value; }
};

static_assert(sizeof(TVector2f) == 8 && sizeof(TVector3f) == 12);
static_assert(sizeof(TVector2d) == 16 && sizeof(TVector3d) == 24);
static_assert(std::is_trivially_copyable_v<TVector3d> && std::is_standard_layout_v<TVector3d>);

using PVector3d = TVector3d *;
using PVector3f = TVector3f *;

inline constexpr TVector3d ZeroVector{0, 0, 0};
inline constexpr TVector3d XAxis{1, 0, 0};
inline constexpr TVector3d YAxis{0, 1, 0};
inline constexpr TVector3d ZAxis{0, 0, 1};
inline constexpr TVector3d NegXAxis{-1, 0, 0};
inline constexpr TVector3d NegYAxis{0, -1, 0};
inline constexpr TVector3d NegZAxis{0, 0, -1};

// ---------------------------------------------------------------------------
// Kinds of snapping points; the set keeps bit n for the member of value n.

enum TBindPointType : uint8_t { bptEnd, bptMiddle, bptCenter, bptIntersection, bptGrid, bptCorner };

struct TBindPointTypes
{
    uint8_t Bits = 0;

    constexpr TBindPointTypes() noexcept = default;
    constexpr TBindPointTypes(std::initializer_list<TBindPointType> items) noexcept
    {
        for (TBindPointType t : items)
            Bits |= Bit(t);
    }
    static constexpr TBindPointTypes FromBits(uint8_t bits) noexcept
    {
        TBindPointTypes r;
        r.Bits = bits;
        return r;
    }
    static constexpr uint8_t Bit(TBindPointType t) noexcept { return static_cast<uint8_t>(1u << t); }

    constexpr bool Contains(TBindPointType t) const noexcept { return (Bits & Bit(t)) != 0; }
    constexpr bool IsEmpty() const noexcept { return Bits == 0; }
    constexpr void Include(TBindPointType t) noexcept { Bits |= Bit(t); }
    constexpr void Exclude(TBindPointType t) noexcept { Bits &= static_cast<uint8_t>(~Bit(t)); }

    friend constexpr bool operator==(TBindPointTypes a, TBindPointTypes b) noexcept { return a.Bits == b.Bits; }
    friend constexpr TBindPointTypes operator+(TBindPointTypes a, TBindPointTypes b) noexcept
    {
        return FromBits(a.Bits | b.Bits);
    }
    friend constexpr TBindPointTypes operator-(TBindPointTypes a, TBindPointTypes b) noexcept
    {
        return FromBits(a.Bits & static_cast<uint8_t>(~b.Bits));
    }
    friend constexpr TBindPointTypes operator*(TBindPointTypes a, TBindPointTypes b) noexcept
    {
        return FromBits(a.Bits & b.Bits);
    }
};

// ---------------------------------------------------------------------------
// Scalar routines.

constexpr bool IsEqualValues(double a, double b) noexcept
{
    return (a - b < 0 ? b - a : a - b) < GeomAccuracy;
}

// Strictly inside [AMin, AMax] widened by GeomAccuracy on both sides.
constexpr bool IsInRangeEps(double value, double aMin, double aMax) noexcept
{
    return aMin - GeomAccuracy < value && value < aMax + GeomAccuracy;
}

constexpr double ClampValue(double value, double aMin, double aMax) noexcept
{
    return value < aMin ? aMin : (value > aMax ? aMax : value);
}

constexpr double Min3(double a, double b, double c) noexcept
{
    const double m = a < b ? a : b;
    return m < c ? m : c;
}

constexpr double Max3(double a, double b, double c) noexcept
{
    const double m = a > b ? a : b;
    return m > c ? m : c;
}

constexpr void ExchangeDoubles(double &a, double &b) noexcept
{
    const double t = a;
    a = b;
    b = t;
}

// [-180, 180]; both ends are possible.
double NormalizeAngleDeg180(double angle) noexcept;
// [0, 360) for angles down to one turn below zero.
double NormalizeAngleDeg360(double angle) noexcept;
// [0, 2*pi].
double NormalizeAngleRad(double angle) noexcept;

// ---------------------------------------------------------------------------
// Vector comparison and inspection. Components are tested x, y, z, stopping at
// the first failure.

constexpr bool IsEqualVectors(const TVector3d &a, const TVector3d &b) noexcept
{
    return std::abs(a.x - b.x) < GeomAccuracy && std::abs(a.y - b.y) < GeomAccuracy &&
           std::abs(a.z - b.z) < GeomAccuracy;
}

constexpr bool IsEqualVectorsExact(const TVector3d &a, const TVector3d &b) noexcept
{
    return std::abs(a.x - b.x) < GeomTinyEps && std::abs(a.y - b.y) < GeomTinyEps &&
           std::abs(a.z - b.z) < GeomTinyEps;
}

constexpr bool IsZeroVector(const TVector3d &v) noexcept
{
    return std::abs(v.x) < GeomAccuracy && std::abs(v.y) < GeomAccuracy && std::abs(v.z) < GeomAccuracy;
}

constexpr bool TVector3d::Empty() const noexcept { return IsZeroVector(*this); }

// ---------------------------------------------------------------------------
// Operators of TVector3d. "=" compares within GeomAccuracy; "*" between two
// vectors is the dot product, "/" the cross product.

constexpr bool operator==(const TVector3d &a, const TVector3d &b) noexcept { return IsEqualVectors(a, b); }
constexpr bool operator!=(const TVector3d &a, const TVector3d &b) noexcept { return !IsEqualVectors(a, b); }

constexpr TVector3d operator-(const TVector3d &v) noexcept { return TVector3d(-v.x, -v.y, -v.z); }
constexpr TVector3d operator+(const TVector3d &a, const TVector3d &b) noexcept
{
    return TVector3d(a.x + b.x, a.y + b.y, a.z + b.z);
}
constexpr TVector3d operator+(const TVector3d &v, double k) noexcept { return TVector3d(v.x + k, v.y + k, v.z + k); }
constexpr TVector3d operator-(const TVector3d &a, const TVector3d &b) noexcept
{
    return TVector3d(a.x - b.x, a.y - b.y, a.z - b.z);
}
constexpr TVector3d operator-(const TVector3d &v, double k) noexcept { return TVector3d(v.x - k, v.y - k, v.z - k); }
constexpr TVector3d operator*(const TVector3d &v, double k) noexcept { return TVector3d(v.x * k, v.y * k, v.z * k); }
constexpr double operator*(const TVector3d &a, const TVector3d &b) noexcept
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
constexpr TVector3d operator/(const TVector3d &a, const TVector3d &b) noexcept
{
    return TVector3d(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
constexpr TVector3d operator/(const TVector3d &v, double k) noexcept { return TVector3d(v.x / k, v.y / k, v.z / k); }

// Parallel or antiparallel unit directions.
constexpr bool IsParallelDirs(const TVector3d &a, const TVector3d &b) noexcept
{
    return std::abs(a * b) > 1 - GeomAccuracy;
}

// Index of the largest |component|; ties go to the later axis.
constexpr int DominantAxis(const TVector3d &v) noexcept
{
    const double a = std::abs(v.x), b = std::abs(v.y), c = std::abs(v.z);
    if (a > b && a > c)
        return 0;
    return b > c ? 1 : 2;
}

// ---------------------------------------------------------------------------
// Vector arithmetic. Function forms return the value, procedure forms write the
// last argument, in-place forms change the first one.

constexpr TVector3d VectorAdd(const TVector3d &a, const TVector3d &b) noexcept { return a + b; }
constexpr void AddVector(TVector3d &a, const TVector3d &b) noexcept { a = a + b; }
constexpr void OffsetVector(TVector3d &v, double k) noexcept { v = v + k; }

constexpr TVector3d VectorSub(const TVector3d &a, const TVector3d &b) noexcept { return a - b; }
constexpr void SubtractVectors(const TVector3d &a, const TVector3d &b, TVector3d &r) noexcept { r = a - b; }
constexpr void SubVector(TVector3d &a, const TVector3d &b) noexcept { a = a - b; }

constexpr TVector2f VectorSub2f(const TVector2f &a, const TVector2f &b) noexcept
{
    return TVector2f{a.x - b.x, a.y - b.y};
}
constexpr void SubtractVectors2f(const TVector2f &a, const TVector2f &b, TVector2f &r) noexcept
{
    r = VectorSub2f(a, b);
}

constexpr TVector3d VectorMultiply(const TVector3d &a, const TVector3d &b) noexcept
{
    return TVector3d(a.x * b.x, a.y * b.y, a.z * b.z);
}
constexpr void MultiplyVector(TVector3d &a, const TVector3d &b) noexcept { a = VectorMultiply(a, b); }

constexpr TVector3d VectorScale(const TVector3d &v, double k) noexcept { return v * k; }
constexpr void ScaleVectorTo(const TVector3d &v, double k, TVector3d &r) noexcept { r = v * k; }
constexpr void ScaleVector(TVector3d &v, double k) noexcept { v = v * k; }

// A + B * t: the point at parameter t of the ray from A along B.
constexpr TVector3d VectorAddScaled(const TVector3d &a, const TVector3d &b, double t) noexcept
{
    return TVector3d(a.x + b.x * t, a.y + b.y * t, a.z + b.z * t);
}
constexpr TVector3d PointOnRay(const TVector3d &origin, const TVector3d &dir, double t) noexcept
{
    return VectorAddScaled(origin, dir, t);
}

constexpr TVector3d VectorCombine(const TVector3d &a, const TVector3d &b, double fa, double fb) noexcept
{
    return TVector3d(a.x * fa + b.x * fb, a.y * fa + b.y * fb, a.z * fa + b.z * fb);
}

constexpr TVector3d VectorInterpolate(const TVector3d &a, const TVector3d &b, double t) noexcept
{
    return TVector3d(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

constexpr TVector3d VectorMiddle(const TVector3d &a, const TVector3d &b) noexcept
{
    return TVector3d((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

constexpr TVector3d VectorNegated(const TVector3d &v) noexcept { return -v; }
constexpr void NegateVector(TVector3d &v) noexcept { v = -v; }

constexpr TVector3d VectorAbs(const TVector3d &v) noexcept
{
    return TVector3d(std::abs(v.x), std::abs(v.y), std::abs(v.z));
}
constexpr void MakeVectorAbs(TVector3d &v) noexcept { v = VectorAbs(v); }

constexpr void VectorMin(const TVector3d &a, const TVector3d &b, TVector3d &r) noexcept
{
    r = TVector3d(a.x < b.x ? a.x : b.x, a.y < b.y ? a.y : b.y, a.z < b.z ? a.z : b.z);
}
constexpr void VectorMax(const TVector3d &a, const TVector3d &b, TVector3d &r) noexcept
{
    r = TVector3d(a.x > b.x ? a.x : b.x, a.y > b.y ? a.y : b.y, a.z > b.z ? a.z : b.z);
}

// Every component greater than value is lowered to value.
constexpr void LimitVectorComponents(TVector3d &v, double value) noexcept
{
    for (double &c : v.V)
        if (c > value)
            c = value;
}

constexpr double VectorDot(const TVector3d &a, const TVector3d &b) noexcept { return a * b; }
constexpr TVector3d VectorCross(const TVector3d &a, const TVector3d &b) noexcept { return a / b; }
constexpr void CrossProduct(const TVector3d &a, const TVector3d &b, TVector3d &r) noexcept { r = a / b; }

inline double VectorLength(const TVector3d &v) noexcept { return v.Length(); }
constexpr double VectorLengthSqr(const TVector3d &v) noexcept { return v * v; }
// Computed in double precision, stored as the nearest Single.
inline float VectorLength2f(const TVector2f &v) noexcept
{
    const double x = v.x, y = v.y;
    return static_cast<float>(std::sqrt(x * x + y * y));
}

inline double VectorDistance(const TVector3d &a, const TVector3d &b) noexcept { return (a - b).Length(); }
constexpr double VectorDistanceSqr(const TVector3d &a, const TVector3d &b) noexcept
{
    const TVector3d d = a - b;
    return d * d;
}
inline float VectorDistance2f(const TVector2f &a, const TVector2f &b) noexcept
{
    const double dx = static_cast<double>(a.x) - b.x, dy = static_cast<double>(a.y) - b.y;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy));
}

// No zero check: a zero vector becomes NaN.
inline TVector3d NormalizeVector(TVector3d &v) noexcept
{
    v.Normalize();
    return v;
}
inline TVector3d VectorNormalized(const TVector3d &v) noexcept { return v.NormalizeVec(); }
inline void NormalizeVector2f(TVector2f &v) noexcept
{
    const double x = v.x, y = v.y;
    const double l = std::sqrt(x * x + y * y);
    v.x = static_cast<float>(x / l);
    v.y = static_cast<float>(y / l);
}

// The mirror of V in the plane with unit normal N.
constexpr TVector3d VectorReflect(const TVector3d &v, const TVector3d &n) noexcept
{
    return v - n * (2 * (v * n));
}

// Signed distance of P from Origin along the unit direction Dir.
constexpr double VectorProjection(const TVector3d &p, const TVector3d &origin, const TVector3d &dir) noexcept
{
    return (p - origin) * dir;
}

constexpr void SwapVectors(TVector3d &a, TVector3d &b) noexcept
{
    const TVector3d t = a;
    a = b;
    b = t;
}

// ---------------------------------------------------------------------------
// 4x4 matrices. Points are row vectors: p' = (x, y, z, 1) * M, so the
// translation is row 3 and an affine matrix has column 3 = (0, 0, 0, 1).
// The 16 Doubles lie row after row; that is also their stored form.

struct TMatrix4
{
    double M[4][4];

    constexpr double *operator[](int r) noexcept { return M[r]; }
    constexpr const double *operator[](int r) const noexcept { return M[r]; }
};

static_assert(sizeof(TMatrix4) == 128 && std::is_trivially_copyable_v<TMatrix4>);

using PMatrix = TMatrix4 *;

inline constexpr TMatrix4 IdentityMatrix{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
inline constexpr TMatrix4 ZeroMatrix{{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}}};

// The product B·A: transforming by the result is transforming by B first,
// then by A.
inline TMatrix4 MatrixMultiply(const TMatrix4 &a, const TMatrix4 &b) noexcept
{
    TMatrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            r.M[i][c] = b.M[i][0] * a.M[0][c] + b.M[i][1] * a.M[1][c] + b.M[i][2] * a.M[2][c] +
                        b.M[i][3] * a.M[3][c];
    return r;
}

// The same product for affine A and B: only the 3x3 parts and the translation
// rows enter, column 3 of the result is (0, 0, 0, 1).
inline TMatrix4 MatrixMultiplyAffine(const TMatrix4 &a, const TMatrix4 &b) noexcept
{
    TMatrix4 r;
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c)
            r.M[i][c] = b.M[i][0] * a.M[0][c] + b.M[i][1] * a.M[1][c] + b.M[i][2] * a.M[2][c];
        r.M[i][3] = 0;
    }
    for (int c = 0; c < 3; ++c)
        r.M[3][c] = b.M[3][0] * a.M[0][c] + b.M[3][1] * a.M[1][c] + b.M[3][2] * a.M[2][c] + a.M[3][c];
    r.M[3][3] = 1;
    return r;
}

// P as a point (with translation), no perspective division.
inline TVector3d VectorTransform(const TVector3d &p, const TMatrix4 &m) noexcept
{
    return TVector3d(p.x * m.M[0][0] + p.y * m.M[1][0] + p.z * m.M[2][0] + m.M[3][0],
                     p.x * m.M[0][1] + p.y * m.M[1][1] + p.z * m.M[2][1] + m.M[3][1],
                     p.x * m.M[0][2] + p.y * m.M[1][2] + p.z * m.M[2][2] + m.M[3][2]);
}

// V as a direction: the 3x3 part only.
inline TVector3d VectorRotate(const TVector3d &v, const TMatrix4 &m) noexcept
{
    return TVector3d(v.x * m.M[0][0] + v.y * m.M[1][0] + v.z * m.M[2][0],
                     v.x * m.M[0][1] + v.y * m.M[1][1] + v.z * m.M[2][1],
                     v.x * m.M[0][2] + v.y * m.M[1][2] + v.z * m.M[2][2]);
}

inline double VectorTransformW(const TVector3d &p, const TMatrix4 &m) noexcept
{
    return p.x * m.M[0][3] + p.y * m.M[1][3] + p.z * m.M[2][3] + m.M[3][3];
}

inline double VectorTransformZ(const TVector3d &p, const TMatrix4 &m) noexcept
{
    return p.x * m.M[0][2] + p.y * m.M[1][2] + p.z * m.M[2][2] + m.M[3][2];
}

// Divided by w' unless w' is 1 within 0.001.
inline TVector3d VectorTransformPerspective(const TVector3d &p, const TMatrix4 &m) noexcept
{
    const TVector3d r = VectorTransform(p, m);
    const double w = VectorTransformW(p, m);
    if (std::abs(w - 1) >= 0.001)
        return r / w;
    return r;
}

// (x', y') of the point (P.x, P.y, 0).
inline TVector2f TransformPoint2f(const TVector2f &p, const TMatrix4 &m) noexcept
{
    const double x = p.x, y = p.y;
    return TVector2f{static_cast<float>(x * m.M[0][0] + y * m.M[1][0] + m.M[3][0]),
                     static_cast<float>(x * m.M[0][1] + y * m.M[1][1] + m.M[3][1])};
}

// V transformed as a point by M.
inline TVector3d operator*(const TVector3d &v, const TMatrix4 &m) noexcept { return VectorTransform(v, m); }

// All 16 elements equal within GeomTinyEps.
inline bool IsEqualMatrices(const TMatrix4 &a, const TMatrix4 &b) noexcept
{
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 4; ++c)
            if (!(std::abs(a.M[i][c] - b.M[i][c]) < GeomTinyEps))
                return false;
    return true;
}

// Builders. Angles in radians; each starts from the identity unless stated.

inline TMatrix4 MakeScaleMatrix(double sx, double sy, double sz) noexcept
{
    TMatrix4 r = IdentityMatrix;
    r.M[0][0] = sx;
    r.M[1][1] = sy;
    r.M[2][2] = sz;
    return r;
}

inline TMatrix4 MakeTranslationMatrix(double tx, double ty, double tz) noexcept
{
    TMatrix4 r = IdentityMatrix;
    r.M[3][0] = tx;
    r.M[3][1] = ty;
    r.M[3][2] = tz;
    return r;
}

inline TMatrix4 MakeTranslationMatrixV(const TVector3d &v) noexcept { return MakeTranslationMatrix(v.x, v.y, v.z); }

TMatrix4 MakeRotationMatrixX(double angle) noexcept;
TMatrix4 MakeRotationMatrixY(double angle) noexcept;
TMatrix4 MakeRotationMatrixZ(double angle) noexcept;
// Counter-clockwise about the axis seen from its tip; a zero axis gives the
// identity. The axis need not be of unit length.
TMatrix4 MakeRotationMatrix(const TVector3d &axis, double angle) noexcept;
TMatrix4 MakeRotationMatrixCS(const TVector3d &axis, double sinA, double cosA) noexcept;
// Turns direction FromDir into ToDir (identity for directions shorter than
// 0.001 or equal; a half turn about a perpendicular axis when opposite).
TMatrix4 MakeRotationBetween(const TVector3d &fromDir, const TVector3d &toDir) noexcept;
// x' = x + K·y.
TMatrix4 MakeShearMatrix(double k) noexcept;
// Rows X = Up × Dir, Y = Dir × X, Z = Dir, none normalised.
TMatrix4 MakeBasisMatrix(const TVector3d &dir, const TVector3d &up) noexcept;
// Viewing matrix: From maps to the origin, the direction to At maps to +z.
TMatrix4 MakeLookAtMatrix(const TVector3d &from, const TVector3d &at, const TVector3d &worldUp) noexcept;
TMatrix4 MakeOrthoMatrix(double left, double right, double bottom, double top, double zNear, double zFar) noexcept;
// fovy in radians.
TMatrix4 MakePerspectiveMatrix(double fovy, double aspect, double zNear, double zFar) noexcept;
void RotateVector(TVector3d &v, const TVector3d &axis, double angle) noexcept;

// Determinants and inverses. Singular matrices (|det| below GeomDetEps)
// invert to the identity.

constexpr double Determinant3(double a1, double a2, double a3, double b1, double b2, double b3, double c1,
                              double c2, double c3) noexcept
{
    return a1 * (b2 * c3 - b3 * c2) - a2 * (b1 * c3 - b3 * c1) + a3 * (b1 * c2 - b2 * c1);
}

double MatrixDeterminant(const TMatrix4 &m) noexcept;
double MatrixDeterminantAffine(const TMatrix4 &m) noexcept;
void AdjugateMatrix(TMatrix4 &m) noexcept;
void AdjugateMatrixAffine(TMatrix4 &m) noexcept;
void ScaleMatrix(TMatrix4 &m, double k) noexcept;
void ScaleMatrixAffine(TMatrix4 &m, double k) noexcept;
void InvertMatrixInPlace(TMatrix4 &m) noexcept;
void InvertMatrixAffineInPlace(TMatrix4 &m) noexcept;
TMatrix4 MatrixInvert(const TMatrix4 &m) noexcept;
TMatrix4 MatrixInvertAffine(const TMatrix4 &m) noexcept;

// ---------------------------------------------------------------------------
// Rotation quaternions: (axis·sin(θ/2); cos(θ/2)).

struct TQuaternion
{
    TVector3d ImagPart;
    double RealPart;
};

static_assert(sizeof(TQuaternion) == 32 && std::is_trivially_copyable_v<TQuaternion>);

inline constexpr TQuaternion IdentityQuaternion{{0, 0, 0}, 1};

inline double QuaternionMagnitude(const TQuaternion &q) noexcept
{
    return std::sqrt(q.ImagPart.x * q.ImagPart.x + q.ImagPart.y * q.ImagPart.y + q.ImagPart.z * q.ImagPart.z +
                     q.RealPart * q.RealPart);
}

// Magnitudes of 0.001 or less give the identity quaternion.
void NormalizeQuaternion(TQuaternion &q) noexcept;
// The Hamilton product A·B.
TQuaternion QuaternionMultiply(const TQuaternion &a, const TQuaternion &b) noexcept;
// The axis is taken as it is (not normalised).
TQuaternion QuaternionFromAxisAngle(const TVector3d &axis, double angle) noexcept;
// Angle in (-pi, pi]; axis (0, 1, 0) and angle 0 when there is no rotation.
void QuaternionToAxisAngle(const TQuaternion &q, TVector3d &axis, double &angle) noexcept;
TMatrix4 QuaternionToMatrix(const TQuaternion &q) noexcept;
// The rotation of the 3x3 part of M, normalised.
TQuaternion QuaternionFromMatrix(const TMatrix4 &m) noexcept;
// Along the shorter arc, normalised.
TQuaternion QuaternionSlerp(const TQuaternion &q1, const TQuaternion &q2, double t) noexcept;

// The placement p·R + Position and its inverse (for a unit quaternion).
TMatrix4 MakeTransformMatrix(const TVector3d &position, const TQuaternion &rotation) noexcept;
TMatrix4 MakeInverseTransformMatrix(const TVector3d &position, const TQuaternion &rotation) noexcept;

// The placement of a 3D object: a point p of the object goes to
// p·R + Position, R the rotation matrix of Rotation.
struct TTransformation
{
    TVector3d Position;
    TQuaternion Rotation;

    TMatrix4 Matrix() const noexcept { return MakeTransformMatrix(Position, Rotation); }
};

static_assert(sizeof(TTransformation) == 56 && std::is_trivially_copyable_v<TTransformation>);

// ---------------------------------------------------------------------------
// A current matrix with a push/pop stack, as OpenGL keeps it: each operation
// replaces Matrix by MatrixMultiply(Matrix, T), so the new transform T acts on
// points before the ones already applied.

class TMatrix3D : public TObject
{
public:
    TMatrix4 Matrix = IdentityMatrix;

    TMatrix3D() = default;
    ~TMatrix3D() override;

    // When set, Multiply uses the affine product (nothing else looks at it).
    bool Affine() const noexcept { return FAffine; }
    void SetAffine(bool value) noexcept { FAffine = value; }

    void LoadIdentity() noexcept { Matrix = IdentityMatrix; }
    void PushMatrix() { FStack.push_back(Matrix); }
    // An empty stack leaves Matrix as it is.
    void PopMatrix() noexcept;
    int StackDepth() const noexcept { return static_cast<int>(FStack.size()); }

    void Multiply(const TMatrix4 &mt) noexcept;
    void Translate(double tx, double ty, double tz) noexcept;
    void Translate(const TVector3d &v) noexcept;
    void Rotate(double angle, const TVector3d &axis) noexcept;
    void Rotate(double angle, double rx, double ry, double rz) noexcept;
    void Rotate(const TVector3d &fromDir, const TVector3d &toDir) noexcept;
    void RotateX(double angle) noexcept;
    void RotateY(double angle) noexcept;
    void RotateZ(double angle) noexcept;
    void Scale(double sx, double sy, double sz) noexcept;
    void Perspective(double fovy, double aspect, double zNear, double zFar) noexcept;
    void Ortho(double left, double right, double bottom, double top, double zNear, double zFar) noexcept;
    void LookAt(const TVector3d &from, const TVector3d &at, const TVector3d &worldUp) noexcept;

    TVector3d TransformVector(const TVector3d &v) const noexcept { return VectorTransform(v, Matrix); }
    TVector3d TransformVectorPerspective(const TVector3d &v) const noexcept
    {
        return VectorTransformPerspective(v, Matrix);
    }

private:
    void Apply(const TMatrix4 &t) noexcept { Matrix = MatrixMultiply(Matrix, t); }

    std::vector<TMatrix4> FStack;   // pushed matrices, last pushed last
    bool FAffine = false;
};

// Planes, boxes, intervals and the 3D queries of this unit, and the stored
// forms of its values.
#include "geometry/Geometry3DQueries.h"
#include "geometry/Geometry3DStorage.h"
