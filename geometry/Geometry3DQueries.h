// Planes, 1D intervals, axis-aligned boxes and the geometric queries built on
// them: projections, distances, plane and line intersections, the circle
// through three points, and the ray tests used by picking (triangles,
// cylinders). Part of the Geometry3D unit; everything is a pure function.
#pragma once

#include "geometry/Geometry3D.h"

#include <cmath>
#include <type_traits>

// ---------------------------------------------------------------------------
// The plane N·p + d = 0. Most routines expect a unit normal.

struct TPlane
{
    TVector3d N;
    double d;

    // -d·N: the foot of the perpendicular from the origin for a unit normal.
    constexpr TVector3d GetPoint() const noexcept { return N * -d; }
    // Same plane, opposite side.
    constexpr void Invert() noexcept
    {
        N = -N;
        d = -d;
    }
    // A near-zero normal becomes +z (d kept); a normal that is not within
    // GeomAccuracy of unit length is scaled to it together with d.
    void NormalizeForExtrusion() noexcept;
    // Exact for rotations with translations; the normal is not renormalised.
    void Transform(const TMatrix4 &Matrix) noexcept;
    // The matrix that maps the XY plane onto this plane.
    TMatrix4 Transformation() const noexcept;
};

static_assert(sizeof(TPlane) == 32);
static_assert(std::is_trivially_copyable_v<TPlane>);

// ---------------------------------------------------------------------------
// A closed 1D interval; Min > Max is the null (empty) interval.

struct TRanged
{
    double Min, Max;

    // Empty: the null interval; otherwise (0, 0).
    static constexpr TRanged Create(bool Empty) noexcept
    {
        return Empty ? TRanged{1, -1} : TRanged{0, 0};
    }
    static constexpr TRanged Create(double t1, double t2) noexcept
    {
        return t1 < t2 ? TRanged{t1, t2} : TRanged{t2, t1};
    }
    constexpr void Null() noexcept
    {
        Min = 1;
        Max = -1;
    }
    constexpr bool IsNull() const noexcept { return Min > Max; }
    constexpr double Middle() const noexcept { return (Min + Max) / 2; }
    // Inside the interval widened by GeomAccuracy, strictly. A null interval
    // contains nothing.
    constexpr bool InRange(double Value) const noexcept
    {
        return Min - GeomAccuracy < Value && Value < Max + GeomAccuracy;
    }
};

static_assert(sizeof(TRanged) == 16);

constexpr TRanged MakeRangeAround(double Value, double Delta) noexcept
{
    return TRanged{Value - Delta, Value + Delta};
}

// ---------------------------------------------------------------------------
// An axis-aligned box (the gabarit of an object) by its two corners.

struct TRange3d
{
    TVector3d Min, Max;

    // The corners are taken as given (not sorted).
    static constexpr TRange3d Create(const TVector3d &AMin, const TVector3d &AMax) noexcept
    {
        return TRange3d{AMin, AMax};
    }
    constexpr double Width() const noexcept { return std::abs(Max.x - Min.x); }
    constexpr double Height() const noexcept { return std::abs(Max.y - Min.y); }
    constexpr double Depth() const noexcept { return std::abs(Max.z - Min.z); }
    constexpr TVector3d Dir() const noexcept { return Max - Min; }
    constexpr TVector3d Size() const noexcept { return Max - Min; }
    constexpr TVector3d Center() const noexcept { return VectorMiddle(Min, Max); }
    // The diagonal.
    double Length() const noexcept { return (Max - Min).Length(); }
    constexpr void Exchange() noexcept { SwapVectors(Min, Max); }
    constexpr void Union(const TRange3d &AScr) noexcept
    {
        VectorMin(Min, AScr.Min, Min);
        VectorMax(Max, AScr.Max, Max);
    }

    constexpr double MinX() const noexcept { return Min.x; }
    constexpr double MinY() const noexcept { return Min.y; }
    constexpr double MinZ() const noexcept { return Min.z; }
    constexpr double MaxX() const noexcept { return Max.x; }
    constexpr double MaxY() const noexcept { return Max.y; }
    constexpr double MaxZ() const noexcept { return Max.z; }
    constexpr void SetMinX(double v) noexcept { Min.x = v; }
    constexpr void SetMinY(double v) noexcept { Min.y = v; }
    constexpr void SetMinZ(double v) noexcept { Min.z = v; }
    constexpr void SetMaxX(double v) noexcept { Max.x = v; }
    constexpr void SetMaxY(double v) noexcept { Max.y = v; }
    constexpr void SetMaxZ(double v) noexcept { Max.z = v; }
};

static_assert(sizeof(TRange3d) == 48);

// ---------------------------------------------------------------------------
// Boxes.

// The axis-aligned box of the eight transformed corners.
void TransformRange(TVector3d &AMin, TVector3d &AMax, const TMatrix4 &M) noexcept;
// The same with the perspective transform of each corner.
void TransformRangePerspective(TVector3d &AMin, TVector3d &AMax, const TMatrix4 &M) noexcept;

// Touching boxes overlap (GeomAccuracy of slack on every axis).
constexpr bool IsBoxesOverlap(const TVector3d &AMin, const TVector3d &AMax, const TVector3d &BMin,
                              const TVector3d &BMax) noexcept
{
    return AMin.x < BMax.x + GeomAccuracy && BMin.x - GeomAccuracy < AMax.x &&
           AMin.y < BMax.y + GeomAccuracy && BMin.y - GeomAccuracy < AMax.y &&
           AMin.z < BMax.z + GeomAccuracy && BMin.z - GeomAccuracy < AMax.z;
}

constexpr void ClampPointToBox(const TVector3d &AMin, const TVector3d &AMax, const TVector3d &P,
                               TVector3d &Q) noexcept
{
    for (int i = 0; i < 3; ++i) {
        const double v = P.V[i];
        Q.V[i] = v < AMin.V[i] ? AMin.V[i] : (v > AMax.V[i] ? AMax.V[i] : v);
    }
}

// 0 inside the box.
inline double DistanceToBox(const TVector3d &AMin, const TVector3d &AMax, const TVector3d &P) noexcept
{
    TVector3d q{};
    ClampPointToBox(AMin, AMax, P, q);
    return (P - q).Length();
}

// ---------------------------------------------------------------------------
// Planes.

// The normal is taken as given (not normalised).
constexpr TPlane MakePlane(const TVector3d &Normal, const TVector3d &Point) noexcept
{
    return TPlane{Normal, -(Point * Normal)};
}

// Unit normal of ABC; (0, 0, 1) for a degenerate triangle.
inline void TriangleNormal(const TVector3d &A, const TVector3d &B, const TVector3d &C, TVector3d &N) noexcept
{
    const TVector3d n = (B - A) / (C - A);
    const double l = n.Length();
    N = l > GeomTinyEps ? n / l : ZAxis;
}

inline void PlaneFromPoints(const TVector3d &A, const TVector3d &B, const TVector3d &C, TPlane &Plane) noexcept
{
    TriangleNormal(A, B, C, Plane.N);
    Plane.d = -(A * Plane.N);
}

constexpr bool IsEqualPlanes(const TPlane &P1, const TPlane &P2) noexcept
{
    return std::abs(P1.d - P2.d) < GeomAccuracy && IsEqualVectors(P1.N, P2.N);
}

// N·P + d: the signed distance for a unit normal.
constexpr double PlaneValue(const TPlane &Plane, const TVector3d &P) noexcept { return Plane.N * P + Plane.d; }

// Signed (P - Origin)·Normal.
constexpr double PlanePointDistance(const TVector3d &P, const TVector3d &Origin, const TVector3d &Normal) noexcept
{
    return (P - Origin) * Normal;
}

// Unit normal.
constexpr void ProjectPointOnPlane(const TVector3d &P, const TPlane &Plane, TVector3d &Q) noexcept
{
    Q = P + Plane.N * (-(Plane.N * P) - Plane.d);
}

// Unsigned distance to the plane (unit normal).
inline double PointToPlaneDistance(const TVector3d &P, const TPlane &Plane) noexcept
{
    TVector3d q{};
    ProjectPointOnPlane(P, Plane, q);
    return (P - q).Length();
}

// Unit normal.
constexpr void ProjectPointToPlane(const TVector3d &P, const TVector3d &PlanePoint, const TVector3d &Normal,
                                   TVector3d &Q) noexcept
{
    Q = P + Normal * (PlanePoint * Normal - Normal * P);
}

// The part of V in the plane (unit normal).
constexpr void ProjectVectorOnPlane(const TVector3d &V, const TVector3d &Normal, TVector3d &W) noexcept
{
    W = V - Normal * (V * Normal);
}

// Distance of two parallel planes with unit normals, either orientation.
constexpr double ParallelPlanesDistance(const TPlane &P1, const TPlane &P2) noexcept
{
    return P1.N * P2.N <= 0 ? std::abs(P1.d + P2.d) : std::abs(P1.d - P2.d);
}

// The line where two planes meet; false when they are parallel.
bool PlanesIntersection(const TPlane &P1, const TPlane &P2, TVector3d &Dir, TVector3d &Point) noexcept;

// T (in units of Dir) where the line meets the plane through PlanePoint;
// false unless |Dir·Normal| > GeomAccuracy.
constexpr bool RayPlaneParam(const TVector3d &Origin, const TVector3d &Dir, const TVector3d &PlanePoint,
                             const TVector3d &Normal, double &T) noexcept
{
    const double dn = Dir * Normal;
    if (!(std::abs(dn) > GeomAccuracy))
        return false;
    T = ((PlanePoint - Origin) * Normal) / dn;
    return true;
}

// The same for a plane record; false only when |N·Dir| < GeomAccuracy, so the
// two differ at exactly |N·Dir| = GeomAccuracy.
constexpr bool RayPlaneParamP(const TVector3d &Origin, const TVector3d &Dir, const TPlane &Plane, double &T) noexcept
{
    const double dn = Plane.N * Dir;
    if (std::abs(dn) < GeomAccuracy)
        return false;
    T = -(Plane.N * Origin + Plane.d) / dn;
    return true;
}

constexpr bool RayPlaneIntersect(const TVector3d &Origin, const TVector3d &Dir, const TPlane &Plane,
                                 TVector3d &Point) noexcept
{
    double t = 0;
    if (!RayPlaneParamP(Origin, Dir, Plane, t))
        return false;
    Point = Origin + Dir * t;
    return true;
}

// ---------------------------------------------------------------------------
// Lines, segments, triangles, circles.

// The parameter of the projection of P on the line Origin + t·Dir.
constexpr double LineParameter(const TVector3d &P, const TVector3d &Origin, const TVector3d &Dir) noexcept
{
    return ((P - Origin) * Dir) / (Dir * Dir);
}

constexpr void ProjectPointOnLine(const TVector3d &P, const TVector3d &Origin, const TVector3d &Dir,
                                  TVector3d &Q) noexcept
{
    Q = Origin + Dir * LineParameter(P, Origin, Dir);
}

inline double DistanceToLine(const TVector3d &P, const TVector3d &Origin, const TVector3d &Dir) noexcept
{
    TVector3d q{};
    ProjectPointOnLine(P, Origin, Dir, q);
    return (P - q).Length();
}

// The point of segment AB nearest to P; B when the segment has no length.
constexpr void ClosestPointOnSegment(const TVector3d &P, const TVector3d &A, const TVector3d &B,
                                     TVector3d &Q) noexcept
{
    const TVector3d ab = B - A;
    const double l2 = ab * ab;
    if (l2 == 0) {
        // 0/0 would make every coordinate NaN.
        Q = B;
        return;
    }
    double t = ((P - A) * ab) / l2;
    if (t < 0)
        t = 0;
    else if (t > 1)
        t = 1;
    Q = A + ab * t;
}

inline double DistanceToSegment(const TVector3d &P, const TVector3d &A, const TVector3d &B) noexcept
{
    TVector3d q{};
    ClosestPointOnSegment(P, A, B, q);
    return (P - q).Length();
}

inline double TriangleArea(const TVector3d &A, const TVector3d &B, const TVector3d &C) noexcept
{
    return ((B - A) / (C - A)).Length() / 2;
}

// Ten times GeomAccuracy on the cross product of the two sides.
inline bool IsCollinearPoints(const TVector3d &A, const TVector3d &B, const TVector3d &C) noexcept
{
    return ((B - A) / (C - A)).Length() < 10 * GeomAccuracy;
}

// 1 with the centre and unit normal of the circle through A, B, C; 0 when the
// points are collinear or coincide. Normal is written even then (not unit).
int CircleBy3Points(const TVector3d &A, const TVector3d &B, const TVector3d &C, TVector3d &Center,
                    TVector3d &Normal) noexcept;

// True when P1 + T1·D1 and P2 + T2·D2 meet (within GeomAccuracy in the
// coordinate the solution drops). T1 and T2 are written unless the lines are
// parallel.
bool LinesIntersect3D(const TVector3d &P1, const TVector3d &D1, const TVector3d &P2, const TVector3d &D2,
                      double &T1, double &T2) noexcept;
bool LinesIntersectionPoint3D(const TVector3d &P1, const TVector3d &D1, const TVector3d &P2, const TVector3d &D2,
                              TVector3d &Point) noexcept;

// True, with T lowered to the hit, when the ray hits triangle ABC nearer than
// the incoming T. Start T at GeomInfinity and pass the same T to every
// triangle to find the nearest hit. The determinant test is absolute (not
// scaled by the triangle's size); the second barycentric coordinate has
// GeomTinyEps of slack so that rays along a shared diagonal hit one side.
inline bool RayTriangleIntersect(const TVector3d &Origin, const TVector3d &Dir, const TVector3d &A,
                                 const TVector3d &B, const TVector3d &C, double &T) noexcept
{
    const double e1x = B.x - A.x, e1y = B.y - A.y, e1z = B.z - A.z;
    const double e2x = C.x - A.x, e2y = C.y - A.y, e2z = C.z - A.z;
    // P = Dir × E2
    const double px = Dir.y * e2z - Dir.z * e2y;
    const double py = Dir.z * e2x - Dir.x * e2z;
    const double pz = Dir.x * e2y - Dir.y * e2x;
    const double det = e1x * px + e1y * py + e1z * pz;
    if (std::abs(det) < GeomAccuracy)
        return false;
    const double sx = Origin.x - A.x, sy = Origin.y - A.y, sz = Origin.z - A.z;
    const double un = sx * px + sy * py + sz * pz;
    // Most rays of a pick miss here. Reject without dividing when the sign
    // or size of u's numerator settles it: u = un/det is then certainly
    // negative (not a rounded -0) or certainly above 2; every other case takes
    // the exact test below, so the results are those of the division.
    const double unSigned = std::copysign(1.0, det) * un, detAbs = std::abs(det);
    if (unSigned < -(detAbs * 0x1p-1000) || unSigned > 2 * detAbs)
        return false;
    const double u = un / det;
    if (u < 0 || u > 1)
        return false;
    // Q = S × E1
    const double qx = sy * e1z - sz * e1y;
    const double qy = sz * e1x - sx * e1z;
    const double qz = sx * e1y - sy * e1x;
    const double v = (Dir.x * qx + Dir.y * qy + Dir.z * qz) / det;
    if (v < -GeomTinyEps || u + v > 1 + GeomTinyEps)
        return false;
    const double t = (e2x * qx + e2y * qy + e2z * qz) / det;
    // Written so that a NaN (degenerate input) is a miss and cannot poison T.
    if (!(t > 0 && t < T))
        return false;
    T = t;
    return true;
}

// True, with T set, when the ray hits the solid cylinder of radius Radius
// about the z axis between z = ZMin and z = ZMax. The incoming T is not
// compared. A ray that starts inside reports the wall where it leaves.
bool RayCylinderIntersect(const TVector3d &Origin, const TVector3d &Dir, double Radius, double ZMin, double ZMax,
                          double &T) noexcept;
