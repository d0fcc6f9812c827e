#include "geometry/PolynomialSolver.h"

#include <algorithm>
#include <numbers>

namespace {


// The conic A*x^2 + 2B*x*y + C*y^2 + D*x + E*y + F = 0 of an ellipse given by
// the map onto the unit circle: |M(p)|^2 - 1 = 0.
struct TConic
{
    double A, B, C, D, E, F;
};

TConic ConicOf(const T2DMatrix &M) noexcept
{
    return TConic{M.m11 * M.m11 + M.m12 * M.m12,
                  M.m11 * M.m21 + M.m12 * M.m22,
                  M.m21 * M.m21 + M.m22 * M.m22,
                  2 * (M.m11 * M.m31 + M.m12 * M.m32),
                  2 * (M.m21 * M.m31 + M.m22 * M.m32),
                  M.m31 * M.m31 + M.m32 * M.m32 - 1};
}

// First-order distance of p from the ellipse of M, in model units: |f| / |grad f|
// with f = |M(p)|^2 - 1. Infinite (or NaN) for a degenerate map.
double EllipseDeviation(const T2DMatrix &M, const T2DPoint &p) noexcept
{
    const T2DPoint w = Transform2DPoint(p, M);
    const double f = w.x * w.x + w.y * w.y - 1;
    const T2DPoint g{w.x * M.m11 + w.y * M.m12, w.x * M.m21 + w.y * M.m22};
    return std::abs(f) / (2 * Length2D(g));
}

bool IsOnEllipse(const T2DMatrix &M, const T2DPoint &p) noexcept
{
    return EllipseDeviation(M, p) < GeomAccuracy;
}

// Two different ellipses share at most four points; when points spread round
// E1 all lie on E2, the two are one curve.
bool IsSameEllipse(const T2DMatrix &E1, const T2DMatrix &E2) noexcept
{
    if (!(std::abs(Determinant2D(E1)) > GeomDetEps))
        return false;
    const T2DMatrix back = Invert2DMatrix(E1);
    constexpr int Samples = 12;
    for (int i = 0; i < Samples; ++i) {
        const double a = 2 * Pi * i / Samples;
        if (!IsOnEllipse(E2, Transform2DPoint(T2DPoint{std::cos(a), std::sin(a)}, back)))
            return false;
    }
    return true;
}

} // namespace

int SolveLinear(double C1, double C0, double &X) noexcept
{
    if (std::abs(C1) > GeomDetEps) {
        X = -C0 / C1;
        return 1;
    }
    return std::abs(C0) < GeomDetEps ? -1 : 0;
}

int SolveQuadratic(double C2, double C1, double C0, double &X1, double &X2) noexcept
{
    if (std::abs(C2) <= GeomDetEps)
        return SolveLinear(C1, C0, X1);
    const double d = C1 * C1 - 4 * C2 * C0;
    if (d > GeomTinyEps) {
        const double s = std::sqrt(d);
        X1 = (-C1 - s) / (2 * C2);
        X2 = (s - C1) / (2 * C2);
        return 2;
    }
    if (d <= -GeomTinyEps)
        return 0;
    X1 = -C1 / (2 * C2);
    return 1;
}

int SolveCubic(double C3, double C2, double C1, double C0, double &X1, double &X2, double &X3) noexcept
{
    if (std::abs(C3) < GeomDetEps)
        return SolveQuadratic(C2, C1, C0, X1, X2);
    const double a = C2 / C3, b = C1 / C3, c = C0 / C3;
    const double q = (a * a - 3 * b) / 9;
    const double r = (2 * a * a * a - 9 * a * b + 27 * c) / 54;
    const double q3 = q * q * q, r2 = r * r;
    const double d = q3 - r2;
    // d has the sixth power of the roots' spread as its unit; the tolerance
    // that tells a double root from two distinct ones scales with it, or
    // cubics with roots a hundredth apart would all count as double.
    const double tol = GeomTinyEps * std::max(std::abs(q3), r2);
    const double a3 = a / 3;
    if (d > tol) {
        // Three real roots: the trigonometric form.
        const double sq = std::sqrt(q);
        const double theta = std::acos(std::clamp(r / (sq * sq * sq), -1.0, 1.0));
        X1 = -2 * sq * std::cos(theta / 3) - a3;
        X2 = -2 * sq * std::cos((theta + 2 * Pi) / 3) - a3;
        X3 = -2 * sq * std::cos((theta + 4 * Pi) / 3) - a3;
        return 3;
    }
    if (d >= -tol) {
        // A double root: the limits theta = 0 (r >= 0) and theta = pi of the
        // form above. q may come out a rounding step below zero.
        const double sq = std::sqrt(std::max(q, 0.0));
        const double s = r >= 0 ? 1 : -1;
        X1 = -2 * s * sq - a3;
        X2 = s * sq - a3;
        return 2;
    }
    double s = std::cbrt(std::sqrt(-d) + std::abs(r));
    if (r > 0)
        s = -s;
    X1 = s + q / s - a3;
    return 1;
}

int SolveQuartic(double C4, double C3, double C2, double C1, double C0, double &X1, double &X2, double &X3,
                 double &X4)
{
    if (std::abs(C4) < GeomDetEps)
        return SolveCubic(C3, C2, C1, C0, X1, X2, X3);
    const double a = C3 / C4, b = C2 / C4, c = C1 / C4, d = C0 / C4;
    // x = y - a/4 gives the depressed quartic y^4 + p*y^2 + q*y + r.
    const double a2 = a * a;
    double p = b - 3 * a2 / 8;
    double q = c - a * b / 2 + a2 * a / 8;
    double r = d - a * c / 4 + a2 * b / 16 - 3 * a2 * a2 / 256;
    const double shift = a / 4;
    // y = k*Y brings the roots to unit size, so that the tolerances below
    // (double roots, distinct roots) are relative to their spread.
    double k = std::max({std::sqrt(std::abs(p)), std::cbrt(std::abs(q)), std::sqrt(std::sqrt(std::abs(r)))});
    if (!(k > 0) || !std::isfinite(k))
        k = 1;
    p /= k * k;
    q /= k * k * k;
    r /= (k * k) * (k * k);

    double z1 = 0, z2 = 0, z3 = 0;
    const int nz = SolveCubic(1, p / 2, (p * p - 4 * r) / 16, -q * q / 64, z1, z2, z3);
    double z = z1;
    if (nz >= 2)
        z = std::max(z, z2);
    if (nz >= 3)
        z = std::max(z, z3);
    if (z < -GeomTinyEps)
        throw EMLibError(QStringLiteral("Can not solve quartic polynomial"));

    // (Y^2 + 2w*Y + A - B) * (Y^2 - 2w*Y + A + B) with 4w*B = q and
    // A^2 - B^2 = r. For a resolvent root at (or a rounding step around) zero,
    // q vanishes too and q / 4w says nothing; B then follows from A^2 - B^2 = r
    // (the biquadratic Y^4 + p*Y^2 + r).
    double w, A, B;
    if (z < GeomTinyEps) {
        w = 0;
        A = p / 2;
        B = std::sqrt(std::max(A * A - r, 0.0));
        if (q < 0)
            B = -B;
    } else {
        w = std::sqrt(z);
        A = 2 * z + p / 2;
        B = q / (4 * w);
    }

    double roots[4];
    int n = 0;
    const double g1 = w * w - (A - B);
    if (g1 > GeomTinyEps) {
        const double s = std::sqrt(g1);
        roots[n++] = -w - s;
        roots[n++] = s - w;
    } else if (g1 > -GeomTinyEps)
        roots[n++] = -w;

    const auto offer = [&](double y) {
        for (int i = 0; i < n; ++i)
            if (std::abs(roots[i] - y) < GeomTinyEps)
                return;
        roots[n++] = y;
    };
    const double g2 = w * w - (A + B);
    if (g2 > GeomTinyEps) {
        const double s = std::sqrt(g2);
        offer(w - s);
        offer(s + w);
    } else if (g2 > -GeomTinyEps)
        offer(w);

    double *out[4] = {&X1, &X2, &X3, &X4};
    for (int i = 0; i < n; ++i)
        *out[i] = roots[i] * k - shift;
    return n;
}

int IntersectEllipses(const T2DMatrix &E1, const T2DMatrix &E2, T2DPoint &Q1, T2DPoint &Q2, T2DPoint &Q3,
                      T2DPoint &Q4)
{
    T2DPoint *out[4] = {&Q1, &Q2, &Q3, &Q4};
    for (T2DPoint *q : out)
        *q = Zero2DPoint;
    if (IsSameEllipse(E1, E2))
        return -1;

    // The solvers' tolerances are absolute, and a tangency or a crossing near
    // the top of an ellipse a metre across falls through them in model units.
    // The equations are therefore set up in E1's own frame, where E1 is the
    // unit circle and every quantity is of unit size; the candidates are
    // mapped back and judged in model units.
    const bool framed = std::abs(Determinant2D(E1)) > GeomDetEps;
    const T2DMatrix back = framed ? Invert2DMatrix(E1) : Identity2DMatrix;
    const TConic c1 = ConicOf(framed ? Identity2DMatrix : E1);
    const TConic c2 = ConicOf(framed ? Multiply2DMatrix(E2, back) : E2);

    // Eliminating x gives the resultant quartic in y.
    const double ab = 2 * (c1.A * c2.B - c2.A * c1.B);
    const double ac = c1.A * c2.C - c2.A * c1.C;
    const double ad = c1.A * c2.D - c2.A * c1.D;
    const double ae = c1.A * c2.E - c2.A * c1.E;
    const double af = c1.A * c2.F - c2.A * c1.F;
    const double bc = 2 * (c1.B * c2.C - c2.B * c1.C);
    const double be = 2 * (c1.B * c2.E - c2.B * c1.E);
    const double bf = 2 * (c1.B * c2.F - c2.B * c1.F);
    const double cd = c1.C * c2.D - c2.C * c1.D;
    const double de = c1.D * c2.E - c2.D * c1.E;
    const double df = c1.D * c2.F - c2.D * c1.F;
    double u[5] = {ad * df - af * af,
                   ab * df + ad * (bf + de) - 2 * ae * af,
                   ab * (bf + de) + ad * (be - cd) - ae * ae - 2 * ac * af,
                   ab * (be - cd) + ad * bc - 2 * ac * ae,
                   ab * bc - ac * ac};
    // Brought to unit size, the coefficients are judged relative to each
    // other. Leading ones at rounding-noise level (E2 nearly of E1's shape and
    // orientation: two circles, for one) are dropped: they only add roots far
    // outside the unit circle, yet left in they would wreck the precision of
    // the roots that matter.
    double scale = 0;
    for (double v : u)
        scale = std::max(scale, std::abs(v));
    if (scale > 0 && std::isfinite(scale)) {
        for (double &v : u)
            v /= scale;
        for (int i = 4; i > 0 && std::abs(u[i]) < 1e-11; --i)
            u[i] = 0;
    }

    double ys[4];
    const int ny = SolveQuartic(u[4], u[3], u[2], u[1], u[0], ys[0], ys[1], ys[2], ys[3]);
    if (ny < 0)
        return -1;

    // Candidates at each height: the points of E1 there, and the one x both
    // conics share when their x^2 terms are eliminated. Only points on both
    // ellipses are crossings, and a tangency found twice is reported once.
    T2DPoint kept[12];   // at most three candidates at each of four heights
    int n = 0;
    const auto consider = [&](double x, double y) {
        const T2DPoint p = Transform2DPoint(T2DPoint{x, y}, back);
        if (!IsOnEllipse(E1, p) || !IsOnEllipse(E2, p))
            return;
        for (int k = 0; k < n; ++k)
            if (IsEqualPoints2D(kept[k], p))
                return;
        kept[n++] = p;
    };
    // E1's quadratic in x is divided by its leading coefficient, so that the
    // discriminant tolerance is one of squared lengths.
    const double k1 = std::abs(c1.A) > GeomDetEps ? 1 / c1.A : 1;
    for (int i = 0; i < ny; ++i) {
        const double y = ys[i];
        double xs[2];
        const int nx = SolveQuadratic(c1.A * k1, (2 * c1.B * y + c1.D) * k1, ((c1.C * y + c1.E) * y + c1.F) * k1,
                                      xs[0], xs[1]);
        for (int j = 0; j < nx; ++j)
            consider(xs[j], y);
        const double den = ab * y + ad;
        if (den != 0)
            consider(-((ac * y + ae) * y + af) / den, y);
    }
    if (n > 4)
        return -1;
    for (int i = 0; i < n; ++i)
        *out[i] = kept[i];
    return n;
}

double EllipseClosestPoint(const T2DPoint &P, T2DPoint &Q, double SemiX, double SemiY) noexcept
{
    constexpr double Eps = 1e-5;
    double x = P.x, y = P.y;
    double sx = 1, sy = 1;
    if (std::abs(x) <= Eps)
        x = 0;
    else if (x < 0) {
        x = -x;
        sx = -1;
    }
    if (std::abs(y) <= Eps)
        y = 0;
    else if (y < 0) {
        y = -y;
        sy = -1;
    }
    // Work with the larger semi-axis a along x.
    double a = SemiX, b = SemiY;
    const bool swapped = SemiX < SemiY;
    if (swapped) {
        std::swap(a, b);
        std::swap(x, y);
    }

    double qx, qy, dist;
    if (x == 0) {
        qx = 0;
        qy = b;
        dist = std::abs(y - b);
    } else if (y != 0) {
        // Newton on F(t) = (a*x/(t + a^2))^2 + (b*y/(t + b^2))^2 - 1, from the
        // side where F is positive, so the steps only grow t.
        double t = b * (y - b);
        double l = 0, m = 0;
        for (int step = 0;; ++step) {
            const double h = 1 / (a * a + t), o = 1 / (b * b + t);
            l = a * x * h;
            m = b * y * o;
            const double f = l * l + m * m - 1;
            if (f < Eps || step == 11)
                break;
            const double s = f / (2 * (l * l * h + m * m * o));
            if (s < Eps)
                break;
            t += s;
        }
        qx = a * l;
        qy = b * m;
        dist = Distance2D(T2DPoint{qx, qy}, T2DPoint{x, y});
    } else if (x < a - b * b / a) {
        qx = a * a * x / (a * a - b * b);
        qy = b * std::sqrt(std::abs(1 - (qx / a) * (qx / a)));
        dist = Distance2D(T2DPoint{qx, qy}, T2DPoint{x, y});
    } else {
        qx = a;
        qy = 0;
        dist = std::abs(x - a);
    }
    if (swapped)
        std::swap(qx, qy);
    Q = T2DPoint{qx * sx, qy * sy};
    return dist;
}
