#include "geometry/Geometry3DQueries.h"

#include "geometry/Polynomials.h"

#include <limits>

// ---------------------------------------------------------------------------
// TPlane

void TPlane::NormalizeForExtrusion() noexcept
{
    const double l = N.Length();
    if (l < GeomAccuracy) {
        N = ZAxis;
        return;
    }
    if (std::abs(l - 1) < GeomAccuracy)
        return;
    N = N / l;
    d = d / l;
}

void TPlane::Transform(const TMatrix4 &Matrix) noexcept
{
    N = VectorRotate(N, Matrix);
    // The image of the origin is the translation row.
    const TVector3d t = VectorTransform(ZeroVector, Matrix);
    d = d - N * t;
}

TMatrix4 TPlane::Transformation() const noexcept
{
    return MatrixMultiply(MakeRotationBetween(ZAxis, N), MakeTranslationMatrix(0, 0, -d));
}

// ---------------------------------------------------------------------------
// Boxes

namespace {

template <class F>
void TransformCorners(TVector3d &AMin, TVector3d &AMax, F transform) noexcept
{
    const TVector3d lo = AMin, hi = AMax;
    AMin = AMax = transform(lo);
    for (int i = 1; i < 8; ++i) {
        const TVector3d c{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        const TVector3d p = transform(c);
        VectorMin(AMin, p, AMin);
        VectorMax(AMax, p, AMax);
    }
}

} // namespace

void TransformRange(TVector3d &AMin, TVector3d &AMax, const TMatrix4 &M) noexcept
{
    TransformCorners(AMin, AMax, [&M](const TVector3d &p) { return VectorTransform(p, M); });
}

void TransformRangePerspective(TVector3d &AMin, TVector3d &AMax, const TMatrix4 &M) noexcept
{
    TransformCorners(AMin, AMax, [&M](const TVector3d &p) { return VectorTransformPerspective(p, M); });
}

// ---------------------------------------------------------------------------
// Planes

bool PlanesIntersection(const TPlane &P1, const TPlane &P2, TVector3d &Dir, TVector3d &Point) noexcept
{
    TVector3d dir = P1.N / P2.N;
    if (dir.Length() <= GeomAccuracy)
        return false;
    dir.Normalize();
    Dir = dir;
    const TVector3d &n1 = P1.N, &n2 = P2.N;
    const double d1 = P1.d, d2 = P2.d;
    const double ax = std::abs(dir.x), ay = std::abs(dir.y), az = std::abs(dir.z);
    // Set to 0 the coordinate along which the line runs most steeply: the
    // other two are then solved from the best-conditioned 2x2 system.
    if (az > ax && az > ay) {
        const double det = n1.x * n2.y - n1.y * n2.x;
        Point = TVector3d(-(d1 * n2.y - d2 * n1.y) / det, (d1 * n2.x - d2 * n1.x) / det, 0);
    } else if (ax > ay) {
        const double det = n1.y * n2.z - n1.z * n2.y;
        Point = TVector3d(0, -(d1 * n2.z - d2 * n1.z) / det, (d1 * n2.y - d2 * n1.y) / det);
    } else {
        const double det = n1.x * n2.z - n2.x * n1.z;
        Point = TVector3d(-(d1 * n2.z - d2 * n1.z) / det, 0, (d1 * n2.x - d2 * n1.x) / det);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Lines and circles

bool LinesIntersect3D(const TVector3d &P1, const TVector3d &D1, const TVector3d &P2, const TVector3d &D2,
                      double &T1, double &T2) noexcept
{
    const TVector3d c = D1 / D2;
    const double cx = std::abs(c.x), cy = std::abs(c.y), cz = std::abs(c.z);
    // Drop the coordinate w of the dominant component of D1 × D2 and solve in
    // the plane of the other two, (a, b) in cyclic order, where the system's
    // determinant is exactly c.w.
    int w;
    if (cz > GeomAccuracy && cz > cx && cz > cy)
        w = 2;
    else if (cy > GeomAccuracy && cy > cx)
        w = 1;
    else if (cx > GeomAccuracy)
        w = 0;
    else
        return false;
    const int a = (w + 1) % 3, b = (w + 2) % 3;
    const TVector3d r = P2 - P1;
    const double det = c.V[w];
    T1 = (D2.V[b] * r.V[a] - D2.V[a] * r.V[b]) / det;
    T2 = (D1.V[b] * r.V[a] - D1.V[a] * r.V[b]) / det;
    return std::abs((P1.V[w] + T1 * D1.V[w]) - (P2.V[w] + T2 * D2.V[w])) < GeomAccuracy;
}

bool LinesIntersectionPoint3D(const TVector3d &P1, const TVector3d &D1, const TVector3d &P2, const TVector3d &D2,
                              TVector3d &Point) noexcept
{
    double t1 = 0, t2 = 0;
    if (!LinesIntersect3D(P1, D1, P2, D2, t1, t2))
        return false;
    Point = P1 + D1 * t1;
    return true;
}

int CircleBy3Points(const TVector3d &A, const TVector3d &B, const TVector3d &C, TVector3d &Center,
                    TVector3d &Normal) noexcept
{
    TVector3d u = B - A, v = C - B;
    Normal = u / v;
    if (Normal.Empty())
        return 0;
    Normal.Normalize();
    if (u.Empty() || v.Empty())
        return 0;
    u.Normalize();
    v.Normalize();
    // The centre lies on both chords' perpendicular bisectors in the plane.
    const TVector3d uPerp = u / Normal, vPerp = v / Normal;
    return LinesIntersectionPoint3D(VectorMiddle(A, B), uPerp, VectorMiddle(B, C), vPerp, Center) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Ray against a closed cylinder about the z axis

bool RayCylinderIntersect(const TVector3d &Origin, const TVector3d &Dir, double Radius, double ZMin, double ZMax,
                          double &T) noexcept
{
    // Limits, squared radius and candidate parameters are held in single
    // precision, as the picking code has always compared them.
    const float zMin = static_cast<float>(ZMin), zMax = static_cast<float>(ZMax);
    const float r2 = static_cast<float>(Radius * Radius);
    auto insideDisc = [&](float t) {
        const double x = Origin.x + Dir.x * t, y = Origin.y + Dir.y * t;
        return x * x + y * y <= r2;
    };

    bool result = false;
    float slabStart, slabEnd;
    if (std::abs(Dir.z) < GeomTinyEps) {
        // Parallel to the caps: only the wall can be hit, and only from
        // within the slab.
        if (Origin.z > zMax || Origin.z < zMin)
            return false;
        slabStart = -std::numeric_limits<float>::infinity();
        slabEnd = std::numeric_limits<float>::infinity();
    } else {
        const double k = 1 / Dir.z;
        float t = static_cast<float>((zMax - Origin.z) * k);
        if (t > 0 && insideDisc(t)) {
            T = t;
            result = true;
        }
        slabStart = slabEnd = t;
        t = static_cast<float>((zMin - Origin.z) * k);
        if (t > 0 && t < slabStart && insideDisc(t)) {
            T = t;
            result = true;
        }
        if (t < slabStart)
            slabStart = t;
        if (t > slabEnd)
            slabEnd = t;
    }

    const double coefs[3] = {Origin.x * Origin.x + Origin.y * Origin.y - static_cast<double>(r2),
                             2 * (Origin.x * Dir.x + Origin.y * Dir.y), Dir.x * Dir.x + Dir.y * Dir.y};
    double roots[2];
    const int n = QuadraticRoots(coefs, roots);
    double root = 0;
    if (MinNonNegativeRoot(roots, n, root)) {
        const float t = static_cast<float>(root);
        // A cap already hit nearer wins: the wall root is then where the ray
        // leaves through the side after entering through that cap.
        if (t >= slabStart && t < slabEnd && !(result && T < t)) {
            T = t;
            result = true;
        }
    }
    return result;
}
