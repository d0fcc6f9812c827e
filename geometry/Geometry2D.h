// Plane geometry of the system: 2D points, affine 2D matrices, rectangles and
// the primitives (distances, projections, line, segment and circle crossings)
// that the 2D elements and the contour algorithms are built on.
//
// y points up, counter-clockwise is the positive turn, angles are radians.
// The values are plain structs (the tagged stream copies them by size); the
// routines that run inside contour loops are inline.
#pragma once

#include "geometry/Geometry3D.h"
#include "platform/SysUtils.h"

#include <cmath>
#include <numbers>
#include <type_traits>

class T2DElement;

// The exception of the 2D geometry and its elements.
class E2DError : public Exception
{
public:
    using Exception::Exception;
    // "Invalid element type": Obj is of a kind the operation does not take.
    static E2DError CreateInvalidElType(const T2DElement *Obj);
};

// ---------------------------------------------------------------------------
// Records.

struct T2DMatrix;

// A 2D point or vector.
struct T2DPoint
{
    double x, y;

    static constexpr T2DPoint Create(double ax, double ay) noexcept { return T2DPoint{ax, ay}; }
    static constexpr T2DPoint Create(const TVector3d &Pos) noexcept { return T2DPoint{Pos.x, Pos.y}; }

    double Length() const noexcept { return std::sqrt(x * x + y * y); }
    // Both coordinates below GeomAccuracy in magnitude.
    constexpr bool Empty() const noexcept { return std::abs(x) < GeomAccuracy && std::abs(y) < GeomAccuracy; }
    // No zero check: a zero vector becomes NaN.
    void Normalize() noexcept
    {
        const double l = Length();
        x /= l;
        y /= l;
    }
    constexpr void Invert() noexcept
    {
        x = -x;
        y = -y;
    }
    constexpr void Scale(double Value) noexcept
    {
        x *= Value;
        y *= Value;
    }
    constexpr TVector3d ToVector() const noexcept { return TVector3d(x, y, 0); }
    // Turned a quarter turn counter-clockwise, clockwise.
    constexpr T2DPoint PerpCCW() const noexcept { return T2DPoint{-y, x}; }
    constexpr T2DPoint PerpCW() const noexcept { return T2DPoint{y, -x}; }
    // Index 0 is x, 1 is y; any other raises Exception "Invalid axis".
    double GetCoord(int Index) const;
    void SetCoord(int Index, double Value);
};

// A 2D affine map: (x, y) goes to (x*m11 + y*m21 + m31, x*m12 + y*m22 + m32).
struct T2DMatrix
{
    double m11, m21, m31, m12, m22, m32;

    constexpr bool IsReflected() const noexcept { return m11 * m22 - m21 * m12 < 0; }
    constexpr T2DPoint GetTranslate() const noexcept { return T2DPoint{m31, m32}; }
    double GetAngleRotation() const noexcept;
    // (sx, sy); a reflection shows as a negative factor.
    T2DPoint GetScale() const noexcept;
    // The two skew angles.
    T2DPoint GetScrew() const noexcept;
    TMatrix4 To3D() const noexcept;
    // To3D, and for a reflecting map also a mirror of z about z = MiddleZ, so
    // that the 3D map never turns a solid inside out yet agrees in x and y.
    TMatrix4 To3DNonReflected(double MiddleZ) const noexcept;
};

// An axis-aligned rectangle with y up. Nothing keeps Left <= Right or
// Bottom <= Top; the corner accessors sort.
struct T2DRect
{
    double Left, Bottom, Right, Top;

    static constexpr T2DRect Create(double ALeft, double ABottom, double ARight, double ATop) noexcept
    {
        return T2DRect{ALeft, ABottom, ARight, ATop};
    }
    // A point rectangle at the origin (not an empty one).
    constexpr void Null() noexcept { Left = Bottom = Right = Top = 0; }
    constexpr void AddPoint(const T2DPoint &APoint) noexcept
    {
        if (APoint.x < Left)
            Left = APoint.x;
        if (APoint.x > Right)
            Right = APoint.x;
        if (APoint.y < Bottom)
            Bottom = APoint.y;
        if (APoint.y > Top)
            Top = APoint.y;
    }
    constexpr void Union(const T2DRect &ARect) noexcept
    {
        AddPoint(ARect.GetBottomLeft());
        AddPoint(ARect.GetTopRight());
    }
    // Strictly inside the rectangle widened by GeomAccuracy.
    constexpr bool IsInside(const T2DPoint &p) const noexcept
    {
        return Left - GeomAccuracy < p.x && p.x < Right + GeomAccuracy && Bottom - GeomAccuracy < p.y &&
               p.y < Top + GeomAccuracy;
    }
    constexpr T2DPoint GetTopLeft() const noexcept { return T2DPoint{Lo(Left, Right), Hi(Bottom, Top)}; }
    constexpr T2DPoint GetTopRight() const noexcept { return T2DPoint{Hi(Left, Right), Hi(Bottom, Top)}; }
    constexpr void SetTopRight(const T2DPoint &p) noexcept
    {
        Right = p.x;
        Top = p.y;
    }
    constexpr T2DPoint GetBottomLeft() const noexcept { return T2DPoint{Lo(Left, Right), Lo(Bottom, Top)}; }
    constexpr void SetBottomLeft(const T2DPoint &p) noexcept
    {
        Left = p.x;
        Bottom = p.y;
    }
    constexpr T2DPoint GetBottomRight() const noexcept { return T2DPoint{Hi(Left, Right), Lo(Bottom, Top)}; }
    // (width, height).
    constexpr T2DPoint GetSize() const noexcept
    {
        const T2DPoint tr = GetTopRight(), bl = GetBottomLeft();
        return T2DPoint{tr.x - bl.x, tr.y - bl.y};
    }

private:
    static constexpr double Lo(double a, double b) noexcept { return a < b ? a : b; }
    static constexpr double Hi(double a, double b) noexcept { return a > b ? a : b; }
};

static_assert(sizeof(T2DPoint) == 16 && sizeof(T2DMatrix) == 48 && sizeof(T2DRect) == 32);
static_assert(std::is_trivially_copyable_v<T2DPoint> && std::is_trivially_copyable_v<T2DMatrix> &&
              std::is_trivially_copyable_v<T2DRect>);

inline constexpr T2DPoint Zero2DPoint{0, 0};
inline constexpr T2DPoint XAxis2D{1, 0};
inline constexpr T2DPoint YAxis2D{0, 1};
inline constexpr T2DMatrix Identity2DMatrix{1, 0, 0, 0, 1, 0};

// ---------------------------------------------------------------------------
// Matrix routines.

constexpr T2DMatrix Make2DTranslation(double TX, double TY) noexcept { return T2DMatrix{1, 0, TX, 0, 1, TY}; }
constexpr T2DMatrix Make2DScale(double SX, double SY) noexcept { return T2DMatrix{SX, 0, 0, 0, SY, 0}; }
// Counter-clockwise.
inline T2DMatrix Make2DRotation(double Angle) noexcept
{
    const double s = std::sin(Angle), c = std::cos(Angle);
    return T2DMatrix{c, -s, 0, s, c, 0};
}

// The map B, then A.
constexpr T2DMatrix Multiply2DMatrix(const T2DMatrix &A, const T2DMatrix &B) noexcept
{
    return T2DMatrix{A.m11 * B.m11 + A.m21 * B.m12,
                     A.m11 * B.m21 + A.m21 * B.m22,
                     A.m11 * B.m31 + A.m21 * B.m32 + A.m31,
                     A.m12 * B.m11 + A.m22 * B.m12,
                     A.m12 * B.m21 + A.m22 * B.m22,
                     A.m12 * B.m31 + A.m22 * B.m32 + A.m32};
}

constexpr double Determinant2D(const T2DMatrix &M) noexcept { return M.m11 * M.m22 - M.m21 * M.m12; }

// The inverse map, or Identity2DMatrix when M is singular.
constexpr T2DMatrix Invert2DMatrix(const T2DMatrix &M) noexcept
{
    const double det = Determinant2D(M);
    if (!(std::abs(det) > GeomDetEps))
        return Identity2DMatrix;
    const double k = 1 / det;
    return T2DMatrix{M.m22 * k,  -M.m21 * k, (M.m21 * M.m32 - M.m31 * M.m22) * k,
                     -M.m12 * k, M.m11 * k,  -(M.m11 * M.m32 - M.m31 * M.m12) * k};
}

// The x/y part and the translation of a 3D map (z dropped).
constexpr T2DMatrix Matrix4To2D(const TMatrix4 &M) noexcept
{
    return T2DMatrix{M.M[0][0], M.M[1][0], M.M[3][0], M.M[0][1], M.M[1][1], M.M[3][1]};
}

inline TMatrix4 Matrix2DTo4(const T2DMatrix &M) noexcept { return M.To3D(); }

constexpr T2DPoint Transform2DPoint(const T2DPoint &P, const T2DMatrix &M) noexcept
{
    return T2DPoint{P.x * M.m11 + P.y * M.m21 + M.m31, P.x * M.m12 + P.y * M.m22 + M.m32};
}

constexpr T2DPoint Transform2DVector(const T2DPoint &P, const T2DMatrix &M) noexcept
{
    return T2DPoint{P.x * M.m11 + P.y * M.m21, P.x * M.m12 + P.y * M.m22};
}

// Element by element within GeomTinyEps.
constexpr bool operator==(const T2DMatrix &a, const T2DMatrix &b) noexcept
{
    return std::abs(a.m11 - b.m11) < GeomTinyEps && std::abs(a.m21 - b.m21) < GeomTinyEps &&
           std::abs(a.m31 - b.m31) < GeomTinyEps && std::abs(a.m12 - b.m12) < GeomTinyEps &&
           std::abs(a.m22 - b.m22) < GeomTinyEps && std::abs(a.m32 - b.m32) < GeomTinyEps;
}

// ---------------------------------------------------------------------------
// Point routines.

constexpr bool IsEqualPoints2D(const T2DPoint &A, const T2DPoint &B) noexcept
{
    return std::abs(A.x - B.x) < GeomAccuracy && std::abs(A.y - B.y) < GeomAccuracy;
}

// Whether A and B lie closer than the tolerance: one point to the booleans,
// which merge their vertices so, and to the chaining of contours, which must
// see the same vertices (the per-coordinate test above also joins points up
// to 1.41 tolerances apart, e.g. the two ends of a piece the boolean kept).
constexpr bool IsNearPoints2D(const T2DPoint &A, const T2DPoint &B) noexcept
{
    const double dx = A.x - B.x, dy = A.y - B.y;
    return dx * dx + dy * dy < GeomAccuracy * GeomAccuracy;
}

inline double Length2D(const T2DPoint &P) noexcept { return P.Length(); }
constexpr double LengthSqr2D(const T2DPoint &P) noexcept { return P.x * P.x + P.y * P.y; }
inline double Distance2D(const T2DPoint &A, const T2DPoint &B) noexcept
{
    const double dx = A.x - B.x, dy = A.y - B.y;
    return std::sqrt(dx * dx + dy * dy);
}
constexpr double Dot2D(const T2DPoint &A, const T2DPoint &B) noexcept { return A.x * B.x + A.y * B.y; }
constexpr double Cross2D(const T2DPoint &A, const T2DPoint &B) noexcept { return A.x * B.y - A.y * B.x; }

// Direction of the vector from A to B, in [0, 2*pi).
inline double Angle2D(const T2DPoint &A, const T2DPoint &B) noexcept
{
    const double a = std::atan2(B.y - A.y, B.x - A.x);
    return a < 0 ? a + TwoPi : a;
}

constexpr T2DPoint Min2D(const T2DPoint &A, const T2DPoint &B) noexcept
{
    return T2DPoint{A.x < B.x ? A.x : B.x, A.y < B.y ? A.y : B.y};
}
constexpr T2DPoint Max2D(const T2DPoint &A, const T2DPoint &B) noexcept
{
    return T2DPoint{A.x > B.x ? A.x : B.x, A.y > B.y ? A.y : B.y};
}

// Overlapping or touching boxes, no tolerance.
constexpr bool IsRectsOverlap2D(const T2DPoint &AMin, const T2DPoint &AMax, const T2DPoint &BMin,
                                const T2DPoint &BMax) noexcept
{
    return AMax.x >= BMin.x && AMin.x <= BMax.x && AMax.y >= BMin.y && AMin.y <= BMax.y;
}

// Strictly inside the box widened by GeomAccuracy.
constexpr bool IsPointInRect2D(const T2DPoint &P, const T2DPoint &AMin, const T2DPoint &AMax) noexcept
{
    return AMin.x - GeomAccuracy < P.x && P.x < AMax.x + GeomAccuracy && AMin.y - GeomAccuracy < P.y &&
           P.y < AMax.y + GeomAccuracy;
}

// No zero check: a zero vector becomes NaN.
inline void Normalize2D(T2DPoint &P) noexcept { P.Normalize(); }

constexpr T2DPoint Negate2D(const T2DPoint &P) noexcept { return T2DPoint{-P.x, -P.y}; }
constexpr T2DPoint Abs2D(const T2DPoint &P) noexcept { return T2DPoint{std::abs(P.x), std::abs(P.y)}; }
constexpr T2DPoint Add2D(const T2DPoint &A, const T2DPoint &B) noexcept { return T2DPoint{A.x + B.x, A.y + B.y}; }
constexpr T2DPoint Sub2D(const T2DPoint &A, const T2DPoint &B) noexcept { return T2DPoint{A.x - B.x, A.y - B.y}; }
constexpr T2DPoint Middle2D(const T2DPoint &A, const T2DPoint &B) noexcept
{
    return T2DPoint{(A.x + B.x) / 2, (A.y + B.y) / 2};
}
constexpr T2DPoint Scale2D(const T2DPoint &P, double k) noexcept { return T2DPoint{P.x * k, P.y * k}; }
constexpr T2DPoint AddScaled2D(const T2DPoint &P, const T2DPoint &Dir, double t) noexcept
{
    return T2DPoint{P.x + Dir.x * t, P.y + Dir.y * t};
}
constexpr T2DPoint Combine2D(const T2DPoint &A, const T2DPoint &B, double FA, double FB) noexcept
{
    return T2DPoint{A.x * FA + B.x * FB, A.y * FA + B.y * FB};
}
constexpr T2DPoint Interpolate2D(const T2DPoint &A, const T2DPoint &B, double t) noexcept
{
    return T2DPoint{A.x * (1 - t) + B.x * t, A.y * (1 - t) + B.y * t};
}

inline T2DPoint PolarVector2D(double Length, double Angle) noexcept
{
    return T2DPoint{std::cos(Angle) * Length, std::sin(Angle) * Length};
}
inline T2DPoint PolarPoint2D(const T2DPoint &P, double Dist, double Angle) noexcept
{
    return T2DPoint{P.x + std::cos(Angle) * Dist, P.y + std::sin(Angle) * Dist};
}

// The point at distance Dist from P1 towards P2; raises E2DError "Invalid
// direction point" when P1 and P2 are closer than GeomAccuracy.
T2DPoint PointAtDistance2D(const T2DPoint &P1, const T2DPoint &P2, double Dist);

inline T2DPoint Rotate2D(const T2DPoint &V, double Angle) noexcept
{
    const double s = std::sin(Angle), c = std::cos(Angle);
    return T2DPoint{V.x * c - V.y * s, V.x * s + V.y * c};
}
inline T2DPoint RotatePoint2D(const T2DPoint &Center, const T2DPoint &P, double Angle) noexcept
{
    const T2DPoint r = Rotate2D(Sub2D(P, Center), Angle);
    return T2DPoint{Center.x + r.x, Center.y + r.y};
}

// (C - A) x (B - A): positive when C lies right of the directed line AB,
// negative left of it, near 0 on it.
constexpr double Orientation2D(const T2DPoint &A, const T2DPoint &B, const T2DPoint &C) noexcept
{
    return (C.x - A.x) * (B.y - A.y) - (C.y - A.y) * (B.x - A.x);
}

constexpr void Swap2D(T2DPoint &A, T2DPoint &B) noexcept
{
    const T2DPoint t = A;
    A = B;
    B = t;
}

// ---------------------------------------------------------------------------
// Operators of T2DPoint. "=" compares within GeomAccuracy; "*" between two
// points is the dot product, "/" the cross product.

constexpr bool operator==(const T2DPoint &a, const T2DPoint &b) noexcept { return IsEqualPoints2D(a, b); }
constexpr T2DPoint operator+(const T2DPoint &a, const T2DPoint &b) noexcept { return T2DPoint{a.x + b.x, a.y + b.y}; }
constexpr T2DPoint operator+(const T2DPoint &a, double d) noexcept { return T2DPoint{a.x + d, a.y + d}; }
constexpr T2DPoint operator-(const T2DPoint &a, const T2DPoint &b) noexcept { return T2DPoint{a.x - b.x, a.y - b.y}; }
constexpr T2DPoint operator-(const T2DPoint &a, double d) noexcept { return T2DPoint{a.x - d, a.y - d}; }
constexpr double operator*(const T2DPoint &a, const T2DPoint &b) noexcept { return a.x * b.x + a.y * b.y; }
constexpr T2DPoint operator*(const T2DPoint &a, double d) noexcept { return T2DPoint{a.x * d, a.y * d}; }
constexpr T2DPoint operator*(const T2DPoint &a, const T2DMatrix &M) noexcept { return Transform2DPoint(a, M); }
constexpr double operator/(const T2DPoint &a, const T2DPoint &b) noexcept { return a.x * b.y - a.y * b.x; }
constexpr T2DPoint operator/(const T2DPoint &a, double d) noexcept { return T2DPoint{a.x / d, a.y / d}; }

// ---------------------------------------------------------------------------
// Lines, segments and circles. Lines are given by an origin and a direction
// (P + t*Dir) or by two points; segments by their end points.

// The foot of P on the line Origin + t*Dir (Origin itself for a vanishing
// Dir); returns t.
inline double ProjectPointOnLine2D(const T2DPoint &P, const T2DPoint &Origin, const T2DPoint &Dir,
                                   T2DPoint &Q) noexcept
{
    const double dd = Dot2D(Dir, Dir);
    const double t = std::abs(dd) < GeomTinyEps ? 0 : Dot2D(Sub2D(P, Origin), Dir) / dd;
    Q = AddScaled2D(Origin, Dir, t);
    return t;
}
inline T2DPoint ProjectPointOnLine2D(const T2DPoint &P, const T2DPoint &Origin, const T2DPoint &Dir) noexcept
{
    T2DPoint q;
    ProjectPointOnLine2D(P, Origin, Dir, q);
    return q;
}

// The point of segment AB nearest to P (A for a degenerate segment); returns
// its parameter in [0, 1].
inline double ClosestPointOnSegment2D(const T2DPoint &P, const T2DPoint &A, const T2DPoint &B, T2DPoint &Q) noexcept
{
    const T2DPoint d = Sub2D(B, A);
    const double dd = LengthSqr2D(d);
    double t = 0;
    if (!(dd < GeomTinyEps))
        t = ClampValue(Dot2D(Sub2D(P, A), d) / dd, 0, 1);
    Q = AddScaled2D(A, d, t);
    return t;
}
inline T2DPoint ClosestPointOnSegment2D(const T2DPoint &P, const T2DPoint &A, const T2DPoint &B) noexcept
{
    T2DPoint q;
    ClosestPointOnSegment2D(P, A, B, q);
    return q;
}

inline double DistanceToSegment2D(const T2DPoint &P, const T2DPoint &A, const T2DPoint &B) noexcept
{
    return Distance2D(P, ClosestPointOnSegment2D(P, A, B));
}

inline double DistanceToLine2D(const T2DPoint &P, const T2DPoint &Origin, const T2DPoint &Dir) noexcept
{
    return Distance2D(P, ProjectPointOnLine2D(P, Origin, Dir));
}

// Crossing of P1 + T1*D1 and P2 + T2*D2; false unless |D1 x D2| > GeomAccuracy
// (the directions are not normalised, so the test depends on their lengths).
constexpr bool IntersectLinesParams2D(const T2DPoint &P1, const T2DPoint &D1, const T2DPoint &P2, const T2DPoint &D2,
                                      double &T1, double &T2) noexcept
{
    const double c = Cross2D(D1, D2);
    if (!(std::abs(c) > GeomAccuracy))
        return false;
    const T2DPoint w = Sub2D(P2, P1);
    T1 = Cross2D(w, D2) / c;
    T2 = Cross2D(w, D1) / c;
    return true;
}

constexpr bool IntersectLinesParam2D(const T2DPoint &P1, const T2DPoint &D1, const T2DPoint &P2, const T2DPoint &D2,
                                     double &T1) noexcept
{
    const double c = Cross2D(D1, D2);
    if (!(std::abs(c) > GeomAccuracy))
        return false;
    T1 = Cross2D(Sub2D(P2, P1), D2) / c;
    return true;
}

// The crossing of the infinite lines A1A2 and B1B2.
constexpr bool IntersectLines2D(const T2DPoint &A1, const T2DPoint &A2, const T2DPoint &B1, const T2DPoint &B2,
                                T2DPoint &P) noexcept
{
    const T2DPoint d1 = Sub2D(A2, A1);
    double t = 0;
    if (!IntersectLinesParam2D(A1, d1, B1, Sub2D(B2, B1), t))
        return false;
    P = AddScaled2D(A1, d1, t);
    return true;
}

// The crossing of segments A1A2 and B1B2; ends touching within GeomAccuracy
// count. False for segments shorter than GeomAccuracy and for directions whose
// angle has a sine of GeomAccuracy or less.
bool IntersectSegments2D(const T2DPoint &A1, const T2DPoint &A2, const T2DPoint &B1, const T2DPoint &B2,
                         T2DPoint &P) noexcept;

// Parameters t of P + t*Dir on the circle: 2 (T1 < T2), 1 (tangent, T1 only)
// or 0. A vanishing Dir gives 0.
int IntersectLineCircleParams2D(const T2DPoint &P, const T2DPoint &Dir, const T2DPoint &Center, double Radius,
                                double &T1, double &T2) noexcept;

// The points of the infinite line P1P2 on the circle, nearer to P1's side
// first: their number, Q1 (and Q2).
int IntersectLineCircle2D(const T2DPoint &P1, const T2DPoint &P2, const T2DPoint &Center, double Radius,
                          T2DPoint &Q1, T2DPoint &Q2) noexcept;

// The same for the segment P1P2 (parameters within 1e-10 of [0, 1]).
int IntersectSegmentCircle2D(const T2DPoint &P1, const T2DPoint &P2, const T2DPoint &Center, double Radius,
                             T2DPoint &Q1, T2DPoint &Q2) noexcept;

// Crossings of two circles: 2 points, 1 (touching), 0 (apart or nested) or
// -1 (the same circle).
int IntersectCircles2D(const T2DPoint &C1, const T2DPoint &C2, T2DPoint &P1, double R1, double R2,
                       T2DPoint &P2) noexcept;
// The same with the radii before the results.
inline int IntersectCircles2D(const T2DPoint &C1, const T2DPoint &C2, double R1, double R2, T2DPoint &P1,
                              T2DPoint &P2) noexcept
{
    return IntersectCircles2D(C1, C2, P1, R1, R2, P2);
}

// 1 and the centre of the circle through A, B and C; 0 when two of them
// coincide or they are (nearly) collinear.
int CircleCenter2D(const T2DPoint &A, const T2DPoint &B, const T2DPoint &C, T2DPoint &Center) noexcept;

// The number of chords for drawing an arc of Radius over Angle so that no
// chord strays more than Deviation (at least 0.001) from the arc, clamped to
// [MinCount, MaxCount]. A radius of 0 or less gives MinCount.
int ArcSegmentCount(int MinCount, int MaxCount, double Deviation, double Radius, double Angle);
