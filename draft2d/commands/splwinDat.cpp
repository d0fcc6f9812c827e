/*
 * Fits a smooth curve through or near a list of points and turns it into short chords for drawing.
 * SampleSplinePoints gives each point a parameter, builds one piecewise cubic for X and one for Y
 * over the same parameters, and walks along both in nearly equal steps. Each builder fills a
 * TPiecewise with breakpoints and, for each piece, the value and first three derivatives at its
 * left end, which the evaluators rely on. DrawSpline keeps the last samples in the command state,
 * so that the next rubber drawing can wipe them by drawing them again.
 */
#include "draft2d/commands/splwinDat.h"
#include "KomStateImpl.h"

#include "draft2d/model/DraftScreen.h"
#include "draft2d/model/typePrim.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Consecutive parameters of the chord-length kinds differ by at least this,
// so that coincident points still advance the curve.
constexpr double MinParameterStep = 0.3;
// The taut spline's gamma: rounded, with knots only where the data bend
// one way unevenly.
constexpr double TautGamma = 2.5;
// Beta-spline shape: bias and tension.
constexpr double BetaBias = 1.0;
constexpr double BetaTension = 10.0;
// The smoothing weight of a point: 0.75 paper millimetres.
constexpr double SmoothingTolerancePaperMm = 0.75;
// The smoothing search gives up after this many systems (it ends far sooner).
constexpr int MaxSmoothingIterations = 200;

// One piece per interval, with zeroed coefficients for the caller to fill. T must not be empty, or
// L would be -1.
void Plain(std::span<const double> T, TPiecewise &Out)
{
    Out.Breaks.assign(T.begin(), T.end());
    Out.L = int(T.size()) - 1;
    Out.Coefs.assign(size_t(Out.L), {});
}

// The smoothing spline's system for one weight p (CHOL1D of the published
// routine): 6(1 - p) Q'D^2Q + pR, factored as L D L', solved for u; a = Qu.
struct TSmoothSystem
{
    // H, V5 to V7 and Qty do not depend on p and are set once. V5, V6 and V7 are the main, first
    // and second diagonals of Q'D^2Q, and Qty is the right side.
    size_t N = 0;
    std::vector<double> H, V5, V6, V7, Qty;
    // Refilled for each p: D, O1 and O2 hold the matrix and then its factors, U and A the
    // solution. They always belong to the last p solved.
    std::vector<double> D, O1, O2, U, A;
};

} // namespace

// Solves for s, a sixth of the second derivative at each point, and derives the pieces from it. T
// must strictly increase, as its intervals are divisors. For T = 0, 1, 2 and Y = 0, 1, 0 the one
// unknown is s[1] = -2 / 4 = -0.5, and the first piece is {0, 1.5, 0, -3}, which gives 1.5 - 3 / 6
// = 1 at its right end.
void NaturalSplineCoefs(std::span<const double> T, std::span<const double> Y, TPiecewise &Out)
{
    const size_t n = T.size();
    Plain(T, Out);
    std::vector<double> h(n), dd(n), s(n, 0.0), diag(n), rhs(n);
    for (size_t i = 0; i + 1 < n; ++i) {
        h[i] = T[i + 1] - T[i];
        dd[i] = (Y[i + 1] - Y[i]) / h[i];
    }
    // Tridiagonal system of the interior points, s[0] = s[n-1] = 0.
    for (size_t i = 1; i + 1 < n; ++i) {
        diag[i] = 2 * (h[i - 1] + h[i]);
        rhs[i] = dd[i] - dd[i - 1];
    }
    // Elimination needs no pivoting: each diagonal is twice the sum of its neighbouring intervals
    // and so outweighs the rest of its row.
    for (size_t i = 2; i + 1 < n; ++i) {
        const double m = h[i - 1] / diag[i - 1];
        diag[i] -= m * h[i - 1];
        rhs[i] -= m * rhs[i - 1];
    }
    for (size_t i = n - 2; i >= 1; --i) {
        s[i] = (rhs[i] - (i + 2 < n ? h[i] * s[i + 1] : 0.0)) / diag[i];
        if (i == 1)
            break;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        const double b = dd[i] - h[i] * (s[i + 1] + 2 * s[i]);
        const double d = (s[i + 1] - s[i]) / h[i];
        // The factor 6 turns the cubic's own terms into derivatives, the form EvalPiecewise
        // expects.
        Out.Coefs[i] = {Y[i], b, 6 * s[i], 6 * d};
    }
}

namespace {

// Builds the part of the system that stays the same for every weight p, so that the search repeats
// just the factoring. Row i stands for interior point i.
void SetupSmoothingSystem(std::span<const double> T, std::span<const double> Y, std::span<const double> Dy,
                          TSmoothSystem &Q)
{
    const size_t n = T.size();
    Q.N = n;
    Q.H.assign(n, 0);
    for (size_t i = 0; i + 1 < n; ++i)
        Q.H[i] = T[i + 1] - T[i];
    // Two spare entries let the rows near the end be read past the last point as zeros.
    std::vector<double> q1(n + 2, 0), q2(n + 2, 0), q3(n + 2, 0);
    // The three nonzero entries of the second-difference column for point i, each scaled by the
    // tolerance Dy of its point.
    for (size_t i = 1; i + 1 < n; ++i) {
        q1[i] = Dy[i - 1] / Q.H[i - 1];
        q2[i] = -Dy[i] / Q.H[i] - Dy[i] / Q.H[i - 1];
        q3[i] = Dy[i + 1] / Q.H[i];
    }
    Q.V5.assign(n + 2, 0);
    Q.V6.assign(n + 2, 0);
    Q.V7.assign(n + 2, 0);
    Q.Qty.assign(n + 2, 0);
    for (size_t i = 1; i + 1 < n; ++i) {
        Q.V5[i] = q1[i] * q1[i] + q2[i] * q2[i] + q3[i] * q3[i];
        if (i + 2 < n)
            Q.V6[i] = q2[i] * q1[i + 1] + q3[i] * q2[i + 1];
        if (i + 3 < n)
            Q.V7[i] = q3[i] * q1[i + 2];
        // The change of slope of the data at point i; zero where three points lie on a line.
        Q.Qty[i] = (Y[i + 1] - Y[i]) / Q.H[i] - (Y[i] - Y[i - 1]) / Q.H[i - 1];
    }
}

// Solves for p; returns the weighted square error E(p).
double SolveSmoothingSystem(double P, std::span<const double> Dy, TSmoothSystem &Q)
{
    const size_t n = Q.N;
    const double six1mp = 6 * (1 - P), twop = 2 * P;
    Q.D.assign(n + 2, 0);
    Q.O1.assign(n + 2, 0);
    Q.O2.assign(n + 2, 0);
    Q.U.assign(n + 2, 0);
    // At p = 0 the interval terms vanish and the result is the straightest fit; at p = 1 the
    // tolerance terms vanish and the spline passes through the data.
    for (size_t i = 1; i + 1 < n; ++i) {
        Q.D[i] = six1mp * Q.V5[i] + twop * (Q.H[i - 1] + Q.H[i]);
        Q.O1[i] = six1mp * Q.V6[i] + P * Q.H[i];
        Q.O2[i] = six1mp * Q.V7[i];
    }
    if (n == 3) {
        Q.U[1] = Q.Qty[1] / Q.D[1];
    } else {
        // Factors in place: D ends up with the pivots, O1 and O2 with the multipliers, which the
        // two substitutions below read.
        for (size_t i = 1; i + 2 < n; ++i) {
            double r = Q.O1[i] / Q.D[i];
            Q.D[i + 1] -= r * Q.O1[i];
            Q.O1[i + 1] -= r * Q.O2[i];
            Q.O1[i] = r;
            r = Q.O2[i] / Q.D[i];
            Q.D[i + 2] -= r * Q.O2[i];
            Q.O2[i] = r;
        }
        Q.U[1] = Q.Qty[1];
        for (size_t i = 1; i + 2 < n; ++i)
            Q.U[i + 1] = Q.Qty[i + 1] - Q.O1[i] * Q.U[i] - (i >= 2 ? Q.O2[i - 1] * Q.U[i - 1] : 0.0);
        Q.U[n - 2] /= Q.D[n - 2];
        for (size_t i = n - 3; i >= 1; --i) {
            Q.U[i] = Q.U[i] / Q.D[i] - Q.U[i + 1] * Q.O1[i] - Q.O2[i] * Q.U[i + 2];
            if (i == 1)
                break;
        }
    }
    Q.U[0] = Q.U[n - 1] = 0;
    Q.A.assign(n, 0);
    // A is the change in slope of U at each point, with U taken as flat beyond both ends.
    double prev = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        const double g = (Q.U[i + 1] - Q.U[i]) / Q.H[i];
        Q.A[i] = g - prev;
        prev = g;
    }
    Q.A[n - 1] = -prev;
    double e = 0;
    for (size_t i = 0; i < n; ++i)
        e += (Q.A[i] * Dy[i]) * (Q.A[i] * Dy[i]);
    // The fit misses point i by 6(1 - p) Dy^2 A, so dividing by Dy, squaring and summing gives
    // this factor.
    return 36 * (1 - P) * (1 - P) * e;
}

} // namespace

// Looks for the smoothest curve whose weighted square error is about S. The straight line at p = 0
// is kept if it is already close enough; otherwise p is raised by a secant search until the error
// is at most 1.01 S. Dy must not be zero for the weights to have an effect, and T must strictly
// increase.
TSmoothingInfo SmoothingSpline(std::span<const double> T, std::span<const double> Y, std::span<const double> Dy,
                               double S, TPiecewise &Out)
{
    const size_t n = T.size();
    TSmoothingInfo info;
    TSmoothSystem q;
    SetupSmoothingSystem(T, Y, Dy, q);
    double p = 0;
    double e = SolveSmoothingSystem(p, Dy, q);
    if (e > S) {
        double utru = 0;
        for (size_t i = 1; i < n; ++i)
            utru += q.H[i - 1] * (q.U[i - 1] * (q.U[i - 1] + q.U[i]) + q.U[i] * q.U[i]);
        double prevp = 0, preve = e;
        // The first step comes from the slope of the error at p = 0. With no bending to measure, p
        // goes straight to 1.
        p = utru > 0 ? (e - S) / (24 * utru) : 1;
        for (;;) {
            e = SolveSmoothingSystem(p, Dy, q);
            ++info.Iterations;
            if (e <= 1.01 * S)
                break;
            // When the error stops falling, is not finite or the limit is reached, the search
            // falls back to the interpolating spline. The system is solved again because the
            // coefficients below read U and A for the final p.
            if (e >= preve || info.Iterations >= MaxSmoothingIterations || !std::isfinite(e)) {
                p = 1;
                SolveSmoothingSystem(p, Dy, q);
                break;
            }
            const double change = (p - prevp) / (e - preve) * (e - S);
            prevp = p;
            p -= change;
            preve = e;
            // The secant overshot. Treating the error as proportional to (1 - p)^2 gives a p below
            // 1 again: with S = 4, an error of 16 and a last p of 0.5 it is 1 - 0.5 * 0.5 = 0.75.
            if (p >= 1)
                p = 1 - std::sqrt(S / preve) * (1 - prevp);
        }
    }
    info.P = p;
    Plain(T, Out);
    std::vector<double> c1(n), c3(n);
    // c1 holds the smoothed values and c3 the second derivatives; slope and third derivative then
    // follow from both ends of each piece.
    for (size_t i = 0; i < n; ++i) {
        c1[i] = Y[i] - 6 * (1 - p) * Dy[i] * Dy[i] * q.A[i];
        c3[i] = 6 * p * q.U[i];
    }
    for (size_t i = 0; i + 1 < n; ++i) {
        const double h = q.H[i];
        const double c4 = (c3[i + 1] - c3[i]) / h;
        const double c2 = (c1[i + 1] - c1[i]) / h - (c3[i] + c4 * h / 3) * h / 2;
        Out.Coefs[i] = {c1[i], c2, c3[i], c4};
    }
    return info;
}

// Interpolates with one cubic per interval, or two where an extra knot keeps the curve from
// swinging out. It first builds and eliminates the equations for the second derivatives in one
// pass, then solves backwards, then writes the pieces. At least four points are needed: with three
// the main loop would not run and the first equations would never be set, which is why
// SampleSplinePoints refuses them.
void TautSpline(std::span<const double> Tau, std::span<const double> G, double Gamma, TPiecewise &Out)
{
    // 1-based as the published routine: s1 the intervals, s2 the diagonal,
    // s3 the upper diagonal, s4 the right side and then the second
    // derivatives, s5 the knot indicator z, s6 1 / hsecnd.
    const int n = int(Tau.size());
    std::vector<double> s1(size_t(n) + 2, 0), s2(s1), s3(s1), s4(s1), s5(s1), s6(s1);
    auto tau = [&](int i) { return Tau[size_t(i - 1)]; };
    auto g = [&](int i) { return G[size_t(i - 1)]; };
    const int nm1 = n - 1;
    for (int i = 1; i <= nm1; ++i) {
        s1[i] = tau(i + 1) - tau(i);
        s4[i + 1] = (g(i + 1) - g(i)) / s1[i];
    }
    // Turns the divided differences into their changes in place. The order must be ascending,
    // since each entry still needs the old value of the next.
    for (int i = 2; i <= nm1; ++i)
        s4[i] = s4[i + 1] - s4[i];
    const double onemg3 = 1 - Gamma / 3;
    auto alph = [&](double X) { return std::min(1.0, onemg3 / X); };
    // Declared outside the loop, like the values below, because the closing equations use the
    // final index and the knot data of the last interval handled.
    int i = 2;
    s2[2] = s1[1] / 3;
    double z = 0.5, zeta = 0, onemzt = 0, zt2 = 0, alpha = 0, factor = 0, ratio = 0, entry3 = 0;
    for (; i < nm1; ++i) {
        z = 0.5;
        // Only where the second differences on both sides bend one way.
        if (s4[i] * s4[i + 1] > 0) {
            // Differences of 1 and 4 give z = 0.8 and a knot; 1 and 1.5 give 0.6, which is near
            // enough to 0.5 to be set to it. A z that survives is below 1/3 or above 2/3, so with
            // a gamma of 2.5 the knot stays inside its interval.
            const double temp = std::fabs(s4[i + 1]);
            z = temp / (std::fabs(s4[i]) + temp);
            if (std::fabs(z - 0.5) <= 1.0 / 6)
                z = 0.5;
        }
        s5[i] = z;
        if (z < 0.5) {
            zeta = Gamma * z;
            onemzt = 1 - zeta;
            zt2 = zeta * zeta;
            alpha = alph(onemzt);
            factor = zeta / (alpha * (zt2 - 1) + 1);
            s6[i] = zeta * factor / 6;
            s2[i] += s1[i] * ((1 - alpha * onemzt) * factor / 2 - s6[i]);
            // The diagonal becomes a divisor further down, so a value that is not positive is
            // replaced.
            if (s2[i] <= 0)
                s2[i] = 1;
            s3[i] = s1[i] / 6;
        } else if (z == 0.5) {
            s2[i] += s1[i] / 3;
            s3[i] = s1[i] / 6;
        } else {
            onemzt = Gamma * (1 - z);
            zeta = 1 - onemzt;
            alpha = alph(zeta);
            factor = onemzt / (1 - alpha * zeta * (1 + onemzt));
            s6[i] = onemzt * factor / 6;
            s2[i] += s1[i] / 3;
            s3[i] = s6[i] * s1[i];
        }
        // The first row reaches over three unknowns, one more than the other rows. Its third entry
        // is kept in entry3 until the back substitution ends.
        if (i == 2) {
            // Continuity of the first and the third derivative across tau(2).
            s5[1] = 0.5;
            s2[1] = s1[1] / 6;
            s3[1] = s2[2];
            entry3 = s3[2];
            if (z < 0.5) {
                const double factr2 = zeta * (alpha * (zt2 - 1) + 1) / (alpha * (zeta * zt2 - 1) + 1);
                ratio = factr2 * s1[2] / s2[1];
                s2[2] = factr2 * s1[2] + s1[1];
                s3[2] = -factr2 * s1[1];
            } else if (z == 0.5) {
                ratio = s1[2] / s2[1];
                s2[2] = s1[2] + s1[1];
                s3[2] = -s1[1];
            } else {
                ratio = s1[2] / s2[1];
                s2[2] = s1[2] + s1[1];
                s3[2] = -s1[1] * 6 * alpha * s6[2];
            }
            s2[2] = ratio * s3[1] + s2[2];
            s3[2] = ratio * entry3 + s3[2];
            s4[1] = s4[2];
            s4[2] = ratio * s4[1];
        } else {
            s2[i] = ratio * s3[i - 1] + s2[i];
            s4[i] = ratio * s4[i - 1] + s4[i];
        }
        // Prepares the next row: the multiplier that removes its left entry, and this interval's
        // share of its diagonal.
        if (z < 0.5) {
            ratio = -s6[i] * s1[i] / s2[i];
            s2[i + 1] = s1[i] / 3;
        } else if (z == 0.5) {
            ratio = -(s1[i] / 6) / s2[i];
            s2[i + 1] = s1[i] / 3;
        } else {
            ratio = -(s1[i] / 6) / s2[i];
            s2[i + 1] = s1[i] * ((1 - zeta * alpha) * factor / 2 - s6[i]);
        }
    }
    // The last interval never gets a knot; the first was set the same way above.
    s5[i] = 0.5;
    // Continuity of the third and the first derivative across tau(n-1).
    const double entry = ratio * s3[i - 1] + s2[i] + s1[i] / 3;
    s2[i + 1] = s1[i] / 6;
    s4[i + 1] = ratio * s4[i - 1] + s4[i];
    if (z < 0.5) {
        ratio = s1[i] * 6 * s6[i - 1] * alpha / s2[i - 1];
        s2[i] = ratio * s3[i - 1] + s1[i] + s1[i - 1];
        s3[i] = -s1[i - 1];
    } else if (z == 0.5) {
        ratio = s1[i] / s2[i - 1];
        s2[i] = ratio * s3[i - 1] + s1[i] + s1[i - 1];
        s3[i] = -s1[i - 1];
    } else {
        const double factr2 =
            onemzt * (alpha * (onemzt * onemzt - 1) + 1) / (alpha * (onemzt * onemzt * onemzt - 1) + 1);
        ratio = factr2 * s1[i] / s2[i - 1];
        s2[i] = ratio * s3[i - 1] + factr2 * s1[i - 1] + s1[i];
        s3[i] = -factr2 * s1[i - 1];
    }
    s4[i] = ratio * s4[i - 1];
    ratio = -entry / s2[i];
    s2[i + 1] = ratio * s3[i] + s2[i + 1];
    s4[i + 1] = ratio * s4[i] + s4[i + 1];
    // Back substitution.
    s4[n] = s4[n] / s2[n];
    // Runs down to row 2; row 1 follows on its own because of its extra entry. From here on s4
    // holds second derivatives.
    for (; i > 1; --i)
        s4[i] = (s4[i] - s3[i] * s4[i + 1]) / s2[i];
    s4[1] = (s4[1] - s3[1] * s4[2] - entry3 * s4[3]) / s2[1];

    // The pieces: one per interval, two where a knot is inserted.
    Out.Breaks.assign(1, tau(1));
    Out.Coefs.clear();
    Out.Coefs.reserve(size_t(2 * nm1));
    for (int k = 1; k <= nm1; ++k) {
        // Value and second derivative at the left end are known; each branch below fills in the
        // slope and third derivative.
        std::array<double, 4> c{g(k), 0, s4[k], 0};
        const double divdif = (g(k + 1) - g(k)) / s1[k];
        const double zk = s5[k];
        const double h = s1[k];
        // The knot lies zt of the way along: z = 0.2 gives 0.5, the middle. The right piece is
        // worked out first, and the left one gets its slope and third derivative from it, so that
        // the two join smoothly.
        if (zk < 0.5 && zk != 0) {
            const double zt = Gamma * zk;
            const double omz = 1 - zt;
            const double cc = s4[k + 1] / 6;
            const double d = s4[k] * s6[k];
            const double del = zt * h;
            const double z2 = zt * zt;
            const double al = alph(omz);
            const double fac = omz * omz * al;
            std::array<double, 4> c2{};
            c2[0] = g(k) + divdif * del + h * h * (d * omz * (fac - 1) + cc * zt * (z2 - 1));
            c2[1] = divdif + h * (d * (1 - 3 * fac) + cc * (3 * z2 - 1));
            c2[2] = 6 * (d * al * omz + cc * zt);
            c2[3] = 6 * (cc - d * al) / h;
            c[3] = c2[3] - 6 * d * (1 - al) / (del * z2);
            c[1] = c2[1] - del * (c2[2] - (del / 2) * c[3]);
            Out.Coefs.push_back(c);
            Out.Breaks.push_back(tau(k) + del);
            Out.Coefs.push_back(c2);
        } else if (zk == 0.5) {
            c[1] = divdif - h * (2 * s4[k] + s4[k + 1]) / 6;
            c[3] = (s4[k + 1] - s4[k]) / h;
            Out.Coefs.push_back(c);
        } else if (zk > 0.5 && Gamma * (1 - zk) != 0) {
            const double omz = Gamma * (1 - zk);
            const double zt = 1 - omz;
            const double al = alph(zt);
            const double cc = s4[k + 1] * s6[k];
            const double d = s4[k] / 6;
            const double del = zt * h;
            c[1] = divdif - h * (2 * d + cc);
            c[3] = 6 * (cc * al - d) / h;
            std::array<double, 4> c2{};
            c2[3] = c[3] + 6 * (1 - al) * cc / (h * omz * omz * omz);
            // The right piece starts with the left piece's value, slope and second derivative at
            // the knot; the third derivative is what may jump there.
            c2[2] = c[2] + del * c[3];
            c2[1] = c[1] + del * (c[2] + (del / 2) * c[3]);
            c2[0] = c[0] + del * (c[1] + (del / 2) * (c[2] + (del / 3) * c[3]));
            Out.Coefs.push_back(c);
            Out.Breaks.push_back(tau(k) + del);
            Out.Coefs.push_back(c2);
        } else {
            // No usable room for a knot: the interval becomes its straight chord.
            c[1] = divdif;
            c[2] = 0;
            c[3] = 0;
            Out.Coefs.push_back(c);
        }
        // Closing each interval here keeps Breaks one entry longer than Coefs.
        Out.Breaks.push_back(tau(k + 1));
    }
    Out.L = int(Out.Coefs.size());
}

// Uniform B-spline: the points steer the curve, which need not pass through them. With neighbours
// at 0, a point at 6 gives (0 + 24 + 0) / 6 = 4. The formulas assume intervals of length 1, as
// SplineParameters makes them for this kind.
void BSplinePieces(std::span<const double> T, std::span<const double> Y, TPiecewise &Out)
{
    const size_t n = T.size();
    Plain(T, Out);
    for (size_t i = 0; i + 1 < n; ++i) {
        // A neighbour mirrored beyond each end makes the curve start and stop exactly at the first
        // and last points.
        const double prev = i == 0 ? 2 * Y[0] - Y[1] : Y[i - 1];
        const double next = i + 2 < n ? Y[i + 2] : 2 * Y[n - 1] - Y[n - 2];
        const double p = Y[i], q = Y[i + 1];
        Out.Coefs[i] = {prev / 6 + 2 * p / 3 + q / 6, (q - prev) / 2, prev - 2 * p + q, -prev + 3 * p - 3 * q + next};
    }
}

// Like the B-spline, on unit intervals, but drawn closer to its points by the tension. With a bias
// of 1 and a tension of 10 delta is 22 and a joint weighs its three points 2, 18 and 2, so a 6
// between zeros gives 108 / 22 = 4.91 instead of 4.
void BetaSplinePieces(std::span<const double> T, std::span<const double> Y, TPiecewise &Out)
{
    const size_t n = T.size();
    Plain(T, Out);
    const double b1 = BetaBias, b2 = BetaTension;
    const double b13 = b1 * b1 * b1, b12 = b1 * b1;
    const double delta = 2 * b13 + 4 * b12 + 4 * b1 + b2 + 2;
    for (size_t i = 0; i + 1 < n; ++i) {
        const double prev = i == 0 ? 2 * Y[0] - Y[1] : Y[i - 1];
        const double next = i + 2 < n ? Y[i + 2] : 2 * Y[n - 1] - Y[n - 2];
        const double p = Y[i], q = Y[i + 1];
        Out.Coefs[i] = {
            (2 * b13 * prev + (4 * b1 + 4 * b12 + b2) * p + 2 * q) / delta,
            (-6 * b13 * prev + (6 * b13 - 6 * b1) * p + 6 * b1 * q) / delta,
            2 * (6 * b13 * prev - (3 * b2 + 6 * b12 + 6 * b13) * p + (3 * b2 + 6 * b12) * q) / delta,
            6 * (-2 * b13 * prev + (2 * b2 + 2 * b1 + 2 * b12 + 2 * b13) * p - (2 * b2 + 2 * b1 + 2 * b12 + 2) * q +
                 2 * next) /
                delta,
        };
    }
}

// Returns the index of the piece for T and stores it in Hint for the next search. A T before the
// first breakpoint, or not a number, gives piece 0; one beyond the last gives the last piece, so
// evaluation there extends the end cubics.
int FindPieceInterval(const TPiecewise &F, double T, int &Hint)
{
    const int l = F.L;
    const std::vector<double> &b = F.Breaks;
    if (l <= 0 || !(T >= b[0]))
        return Hint = 0;
    // From the hint outwards by 1, 2, 4 ... breakpoints until T is
    // bracketed, b[lo] <= T < b[hi] (hi = l: beyond the last), then halving.
    int lo = std::clamp(Hint, 0, l - 1), hi = lo + 1;
    if (T < b[size_t(lo)]) {
        // Ends at the latest at piece 0, because T is known to be at least b[0].
        for (int step = 1; T < b[size_t(lo)]; step *= 2) {
            hi = lo;
            lo = std::max(lo - step, 0);
        }
    } else {
        // With 8 pieces, a hint of 0 and T in piece 5, the bracket goes 0-1, 1-2, 2-4, 4-8, and
        // halving then gives 4-6 and 5-6.
        for (int step = 1; hi < l && T >= b[size_t(hi)]; step *= 2) {
            lo = hi;
            hi = std::min(hi + step, l);
        }
    }
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        (T >= b[size_t(mid)] ? lo : hi) = mid;
    }
    return Hint = lo;
}

double EvalPiecewise(const TPiecewise &F, int Derivative, double T, int &Hint)
{
    if (F.L <= 0)
        return 0;
    const int j = FindPieceInterval(F, T, Hint);
    const double h = T - F.Breaks[size_t(j)];
    const std::array<double, 4> &c = F.Coefs[size_t(j)];
    double v = 0;
    // Nested evaluation from the highest derivative down; the divisions by 3, 2 and 1 build up the
    // factorials of the Taylor form. A derivative above the third gives 0.
    for (int m = 4; m >= Derivative + 1; --m)
        v = v / double(m - Derivative) * h + c[size_t(m - 1)];
    return v;
}

namespace {

// The value and the first derivative at T from one search of the piece.
void ValueAndSlope(const TPiecewise &F, double T, int &Hint, double &Value, double &Slope)
{
    if (F.L <= 0) {
        Value = Slope = 0;
        return;
    }
    const int j = FindPieceInterval(F, T, Hint);
    const double h = T - F.Breaks[size_t(j)];
    const std::array<double, 4> &c = F.Coefs[size_t(j)];
    Value = ((c[3] / 3 * h + c[2]) / 2 * h + c[1]) * h + c[0];
    Slope = (c[3] / 2 * h + c[2]) * h + c[1];
}

} // namespace

// The B-spline and beta-spline take 0, 1, 2 and so on, which their pieces require. The other kinds
// add up the chords: (0,0), (3,4), (3,4) give 0, 5, 5.3.
std::vector<double> SplineParameters(uint16_t Kind, std::span<const double> X, std::span<const double> Y)
{
    const size_t n = std::min(X.size(), Y.size());
    std::vector<double> t(n, 0.0);
    for (size_t i = 1; i < n; ++i)
        t[i] = Kind == skBSpline || Kind == skBetaSpline
                   ? double(i)
                   : t[i - 1] + std::max(std::hypot(X[i] - X[i - 1], Y[i] - Y[i - 1]), MinParameterStep);
    return t;
}

namespace {

void Build(uint16_t Kind, std::span<const double> T, std::span<const double> V, TPiecewise &Out,
           TSmoothingInfo *Info)
{
    switch (Kind) {
    case skNatural:
        NaturalSplineCoefs(T, V, Out);
        break;
    case skSmoothing: {
        // With S equal to the number of points, the allowed deviation averages about 0.75 mm on
        // paper; at a scale of 0.5 that is 1.5 units.
        const std::vector<double> dy(T.size(), SmoothingTolerancePaperMm / DraftState().mstb);
        const TSmoothingInfo i = SmoothingSpline(T, V, dy, double(T.size()), Out);
        if (Info)
            *Info = i;
        break;
    }
    case skTaut:
        TautSpline(T, V, TautGamma, Out);
        break;
    case skBSpline:
        BSplinePieces(T, V, Out);
        break;
    default:
        BetaSplinePieces(T, V, Out);
        break;
    }
}

} // namespace

// Returns False with Samples empty for fewer than three points, an unknown kind, a taut spline of
// fewer than four, or coordinates or lengths that are not finite. Smoothing, when given, receives
// the search results for X and Y, and is left alone for the other kinds.
bool SampleSplinePoints(uint16_t Kind, std::span<const double> X, std::span<const double> Y,
                        std::vector<Pnt> &Samples, std::array<TSmoothingInfo, 2> *Smoothing)
{
    Samples.clear();
    const size_t n = std::min(X.size(), Y.size());
    if (n < 3 || Kind < skNatural || Kind > skBetaSpline || (Kind == skTaut && n < 4))
        return false;
    for (size_t i = 0; i < n; ++i)
        if (!std::isfinite(X[i]) || !std::isfinite(Y[i]))
            return false;
    X = X.first(n);
    Y = Y.first(n);
    const std::vector<double> t = SplineParameters(Kind, X, Y);
    // Finite points can still be so far apart that their summed distances overflow.
    if (!std::isfinite(t.back()))
        return false;
    TPiecewise fx, fy;
    Build(Kind, t, X, fx, Smoothing ? &(*Smoothing)[0] : nullptr);
    Build(Kind, t, Y, fy, Smoothing ? &(*Smoothing)[1] : nullptr);
    int hx = 0, hy = 0;
    // The step: 5 units, or a millionth of a longer curve (its length from
    // a few chords a piece, more when it may be near the limit).
    auto chords = [&](int Parts) {
        double length = 0;
        Pnt last{EvalPiecewise(fx, 0, t[0], hx), EvalPiecewise(fy, 0, t[0], hy)};
        for (size_t u = 0; u + 1 < n; ++u)
            for (int k = 1; k <= Parts; ++k) {
                const double tt = t[u] + (t[u + 1] - t[u]) * k / Parts;
                const Pnt p{EvalPiecewise(fx, 0, tt, hx), EvalPiecewise(fy, 0, tt, hy)};
                length += std::hypot(p.xp - last.xp, p.yp - last.yp);
                last = p;
            }
        return length;
    };
    double length = chords(4);
    if (length > SampleLengthLimit / 4)
        length = chords(16);
    if (!std::isfinite(length))
        return false;
    const double step = length > SampleLengthLimit ? length / MaxSplineSamples : SplineSampleStep;
    // Measuring the length left the hints at the far end; sampling starts again from the first
    // piece.
    hx = hy = 0;
    double tt = t[0];
    size_t u = 0;
    while (u + 1 < n) {
        double x = 0, y = 0, dx = 0, dy = 0;
        ValueAndSlope(fx, tt, hx, x, dx);
        ValueAndSlope(fy, tt, hy, y, dy);
        const double v = std::hypot(dx, dy);
        double next = t[u + 1];
        if (v != 0 && std::isfinite(v)) {
            Samples.push_back({x, y});
            // Dividing by the speed turns a distance into a parameter step: at 2 units per
            // parameter a step of 5 advances it by 2.5. Where the speed is zero or not finite no
            // sample is taken and the walk jumps to the next point.
            next = tt + step / v;
            // A step lost in the rounding of the parameter ends the piece.
            if (!(next > tt))
                next = t[u + 1];
        }
        tt = next;
        // Returning to the point's own parameter after an overshoot keeps the samples from cutting
        // off corners near the data points.
        if (tt >= t[u + 1]) {
            ++u;
            tt = t[u];
        }
    }
    // The loop stops on reaching the last parameter without sampling it, so the end is added here.
    Samples.push_back({EvalPiecewise(fx, 0, t[n - 1], hx), EvalPiecewise(fy, 0, t[n - 1], hy)});
    return true;
}

const std::vector<Pnt> &SplineSamples()
{
    // The live list, not a copy: DrawSpline and ClearSampleList change what the caller sees.
    return CommandState().SplineSamples;
}

void DrawSampleList()
{
    const std::vector<Pnt> &s = CommandState().SplineSamples;
    QPainter *c = DraftState().TekCanvas;
    if (!c || DraftState().DrawOff)
        return;
    for (size_t i = 0; i + 1 < s.size(); ++i)
        c->drawLine(WorldToScreen(s[i]), WorldToScreen(s[i + 1]));
}

void ClearSampleList()
{
    CommandState().SplineSamples.clear();
}

// With ElementPen the curve is drawn for good in its line type; otherwise it is a rubber line that
// replaces the one before. AddSegments also adds the chords to the result buffer. Count may exceed
// the arrays or be negative; it is clamped to what they hold.
void DrawSpline(uint16_t LineType, const TPColor &Color, uint8_t Mode, double Width, std::span<const double> X,
                std::span<const double> Y, int &Count, uint16_t SplineType, bool ElementPen, bool AddSegments)
{
    TDraftCommandState &cs = CommandState();
    if (ElementPen) {
        // Emptied first, so that the old rubber curve is not drawn again in the element's pen.
        cs.SplineSamples.clear();
        SetPenLineType(LineType, Color.Color, Mode == 3);
    } else {
        SetPen(RubberColor(), pmNotXor, 1);
    }
    const size_t n = size_t(std::clamp<long long>(Count, 0, (long long)std::min(X.size(), Y.size())));
    std::vector<Pnt> fresh;
    // On failure a rubber curve already on the screen stays there, and its samples stay in the
    // list to wipe it later.
    if (!SampleSplinePoints(SplineType, X.first(n), Y.first(n), fresh))
        return;
    // Drawing the old samples a second time with the not-xor pen removes them, so this must come
    // before the list is replaced.
    DrawSampleList();
    cs.SplineSamples = std::move(fresh);
    DrawSampleList();
    std::vector<Pnt> &s = cs.SplineSamples;
    if (AddSegments && s.size() >= 2) {
        TOblBufer *out = DraftState().OutBufer;
        const size_t m = s.size();
        for (size_t k = 0; k + 1 < m; ++k) {
            // The first and last chords take the given end points themselves, as a smoothed curve
            // may miss them.
            const Pnt a = k == 0 ? Pnt{X[0], Y[0]} : s[k];
            const Pnt b = k + 2 == m ? Pnt{X[n - 1], Y[n - 1]} : s[k + 1];
            // Chords of 0.01 units or less are not added.
            if (std::hypot(b.xp - a.xp, b.yp - a.yp) > 0.01)
                AddLin(out, Color, LineType, 0, 0, Width, LIN{a, b});
        }
    }
    // The curve is finished: with the list empty, the next rubber drawing does not draw over it.
    if (ElementPen || AddSegments)
        cs.SplineSamples.clear();
}
