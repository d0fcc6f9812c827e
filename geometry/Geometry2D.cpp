#include "geometry/Geometry2D.h"

#include <algorithm>
#include <numbers>

namespace {


// acos that tolerates a ratio a rounding step outside [-1, 1].
double SafeArcCos(double v) noexcept
{
    return std::acos(std::clamp(v, -1.0, 1.0));
}

[[noreturn]] void RaiseInvalidAxis()
{
    throw Exception(QStringLiteral("Invalid axis"));
}

} // namespace

// ---------------------------------------------------------------------------
// T2DPoint

double T2DPoint::GetCoord(int Index) const
{
    switch (Index) {
    case 0:
        return x;
    case 1:
        return y;
    default:
        RaiseInvalidAxis();
    }
}

void T2DPoint::SetCoord(int Index, double Value)
{
    switch (Index) {
    case 0:
        x = Value;
        break;
    case 1:
        y = Value;
        break;
    default:
        RaiseInvalidAxis();
    }
}

T2DPoint PointAtDistance2D(const T2DPoint &P1, const T2DPoint &P2, double Dist)
{
    const T2DPoint d = Sub2D(P2, P1);
    const double l = Length2D(d);
    if (l < GeomAccuracy)
        throw E2DError(QStringLiteral("Invalid direction point"));
    return AddScaled2D(P1, d, Dist / l);
}

// ---------------------------------------------------------------------------
// T2DMatrix. The decompositions read the first column when it is not (near)
// zero, else the second one.

double T2DMatrix::GetAngleRotation() const noexcept
{
    if (std::abs(m11) >= GeomAccuracy || std::abs(m12) >= GeomAccuracy) {
        const double r = std::sqrt(m11 * m11 + m12 * m12);
        const double a = SafeArcCos(m11 / r);
        return m12 <= 0 ? -a : a;
    }
    if (std::abs(m21) >= GeomAccuracy || std::abs(m22) >= GeomAccuracy) {
        const double r = std::sqrt(m21 * m21 + m22 * m22);
        if (m22 <= 0)
            return Pi / 2 + SafeArcCos(m21 / r);
        return Pi / 2 - SafeArcCos(-m21 / r);
    }
    return 0;
}

T2DPoint T2DMatrix::GetScale() const noexcept
{
    const double det = m11 * m22 - m12 * m21;
    if (std::abs(m11) >= GeomAccuracy || std::abs(m12) >= GeomAccuracy) {
        const double sx = std::sqrt(m11 * m11 + m12 * m12);
        return T2DPoint{sx, det / sx};
    }
    if (std::abs(m21) >= GeomAccuracy || std::abs(m22) >= GeomAccuracy) {
        const double r = std::sqrt(m21 * m21 + m22 * m22);
        return T2DPoint{det / r, r};
    }
    return Zero2DPoint;
}

T2DPoint T2DMatrix::GetScrew() const noexcept
{
    T2DPoint r = Zero2DPoint;
    const double dot = m11 * m21 + m12 * m22;
    if (std::abs(m11) >= GeomAccuracy || std::abs(m12) >= GeomAccuracy)
        r.x = std::atan(dot / (m11 * m11 + m12 * m12));
    else if (std::abs(m21) >= GeomAccuracy || std::abs(m22) >= GeomAccuracy)
        r.y = std::atan(dot / (m21 * m21 + m22 * m22));
    return r;
}

TMatrix4 T2DMatrix::To3D() const noexcept
{
    TMatrix4 r = IdentityMatrix;
    r.M[0][0] = m11;
    r.M[0][1] = m12;
    r.M[1][0] = m21;
    r.M[1][1] = m22;
    r.M[3][0] = m31;
    r.M[3][1] = m32;
    return r;
}

TMatrix4 T2DMatrix::To3DNonReflected(double MiddleZ) const noexcept
{
    TMatrix4 r = To3D();
    if (IsReflected()) {
        // Translation by -2*MiddleZ, scaling (-1, 1, 1) and a half turn about
        // Y together map z to 2*MiddleZ - z and leave x and y alone; the
        // combined map is written directly to keep it free of rounding noise.
        for (int i = 0; i < 4; ++i)
            r.M[i][2] = -r.M[i][2];
        r.M[3][2] += 2 * MiddleZ;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Lines, segments and circles.

bool IntersectSegments2D(const T2DPoint &A1, const T2DPoint &A2, const T2DPoint &B1, const T2DPoint &B2,
                         T2DPoint &P) noexcept
{
    const T2DPoint da = Sub2D(A2, A1), db = Sub2D(B2, B1);
    const double l1 = Length2D(da), l2 = Length2D(db);
    if (l1 < GeomAccuracy || l2 < GeomAccuracy)
        return false;
    // Unit directions make the parameters lengths, so the end tolerance is
    // GeomAccuracy along each segment.
    const T2DPoint u = Scale2D(da, 1 / l1), v = Scale2D(db, 1 / l2);
    double t1 = 0, t2 = 0;
    if (!IntersectLinesParams2D(A1, u, B1, v, t1, t2))
        return false;
    if (!(-GeomAccuracy < t1 && t1 < l1 + GeomAccuracy && -GeomAccuracy < t2 && t2 < l2 + GeomAccuracy))
        return false;
    P = AddScaled2D(A1, u, t1);
    return true;
}

int IntersectLineCircleParams2D(const T2DPoint &P, const T2DPoint &Dir, const T2DPoint &Center, double Radius,
                                double &T1, double &T2) noexcept
{
    const double len = Length2D(Dir);
    // A zero direction would make every test below fail on NaN and fall
    // through to a "tangent" NaN point.
    if (!(len > 0))
        return 0;
    const double k = 1 / len;
    const T2DPoint u = Scale2D(Dir, k);
    const T2DPoint w = Sub2D(P, Center);
    const double c = Dot2D(u, w);
    const double disc = c * c - (Dot2D(w, w) - Radius * Radius);
    if (disc > GeomTinyEps) {
        const double s = std::sqrt(disc);
        T1 = k * (-c - s);
        T2 = k * (s - c);
        return 2;
    }
    if (disc < -GeomTinyEps)
        return 0;
    if (!(disc == disc))
        return 0;
    T1 = -c * k;
    return 1;
}

int IntersectLineCircle2D(const T2DPoint &P1, const T2DPoint &P2, const T2DPoint &Center, double Radius,
                          T2DPoint &Q1, T2DPoint &Q2) noexcept
{
    const T2DPoint d = Sub2D(P2, P1);
    double t1 = 0, t2 = 0;
    const int n = IntersectLineCircleParams2D(P1, d, Center, Radius, t1, t2);
    if (n >= 1)
        Q1 = AddScaled2D(P1, d, t1);
    if (n == 2)
        Q2 = AddScaled2D(P1, d, t2);
    return n;
}

int IntersectSegmentCircle2D(const T2DPoint &P1, const T2DPoint &P2, const T2DPoint &Center, double Radius,
                             T2DPoint &Q1, T2DPoint &Q2) noexcept
{
    const T2DPoint d = Sub2D(P2, P1);
    double t[2] = {0, 0};
    const int n = IntersectLineCircleParams2D(P1, d, Center, Radius, t[0], t[1]);
    int kept = 0;
    for (int i = 0; i < n; ++i) {
        if (!(-GeomTinyEps < t[i] && t[i] < 1 + GeomTinyEps))
            continue;
        (kept == 0 ? Q1 : Q2) = AddScaled2D(P1, d, t[i]);
        ++kept;
    }
    return kept;
}

int IntersectCircles2D(const T2DPoint &C1, const T2DPoint &C2, T2DPoint &P1, double R1, double R2,
                       T2DPoint &P2) noexcept
{
    T2DPoint D = Sub2D(C2, C1);
    const double dd = LengthSqr2D(D);
    if ((R1 + R2) * (R1 + R2) + GeomAccuracy < dd)
        return 0;
    if (std::abs(D.x) <= GeomAccuracy && std::abs(D.y) <= GeomAccuracy)
        return std::abs(R1 - R2) < GeomTinyEps ? -1 : 0;
    const double d = std::sqrt(dd);
    const double t = R1 + R2 - d;
    if (t > GeomAccuracy) {
        // Work from the larger circle, D pointing to the other centre.
        T2DPoint c = C1;
        double b = R1, a = R2;
        if (R1 < R2) {
            c = C2;
            D = Negate2D(D);
            b = R2;
            a = R1;
        }
        if (b + GeomAccuracy < d + a) {
            const double m = (b * b - a * a + dd) / (2 * d);
            const T2DPoint f = AddScaled2D(c, D, m / d);
            const double h = std::sqrt(b * b - m * m);
            const T2DPoint n{D.y / d, -D.x / d};
            P1 = AddScaled2D(f, n, h);
            P2 = AddScaled2D(f, n, -h);
            return 2;
        }
        if (d + a <= b - GeomAccuracy)
            return 0;
        P1 = AddScaled2D(c, D, b / d);
        return 1;
    }
    if (t <= -GeomAccuracy)
        return 0;
    P1 = AddScaled2D(C1, D, R1 / d);
    return 1;
}

int CircleCenter2D(const T2DPoint &A, const T2DPoint &B, const T2DPoint &C, T2DPoint &Center) noexcept
{
    const T2DPoint u = Sub2D(B, A), v = Sub2D(C, B);
    if (Length2D(u) < GeomAccuracy || Length2D(v) < GeomAccuracy)
        return 0;
    // Crossing of the perpendicular bisectors of AB and BC.
    const T2DPoint m1 = Middle2D(A, B), m2 = Middle2D(B, C);
    const T2DPoint n1{u.y, -u.x}, n2{v.y, -v.x};
    double t = 0;
    if (!IntersectLinesParam2D(m1, n1, m2, n2, t))
        return 0;
    Center = AddScaled2D(m1, n1, t);
    return 1;
}

int ArcSegmentCount(int MinCount, int MaxCount, double Deviation, double Radius, double Angle)
{
    // Without a radius there is no arc to follow; the step below would be
    // NaN and the rounding would raise.
    if (!(Radius > 0))
        return MinCount;
    double step;
    if (Deviation > Radius)
        step = Pi / 2;
    else {
        const double e = Deviation > GeomAccuracy ? Deviation : GeomAccuracy;
        // A chord never strays more than the diameter from its arc, so an
        // allowed deviation that large lets one chord span the whole turn.
        step = 2 * SafeArcCos(1 - e / Radius);
    }
    double q = Angle / step;
    if (q != q)
        return MinCount;
    // Rounding takes only values that fit an integer; a ratio beyond the
    // clamp range gives the same result as the range's outer neighbour.
    q = std::clamp(q, std::min(MinCount, MaxCount) - 1.0, std::max(MinCount, MaxCount) + 1.0);
    const int64_t n = Round(q);
    if (n < MinCount)
        return MinCount;
    if (n > MaxCount)
        return MaxCount;
    return static_cast<int>(n);
}
