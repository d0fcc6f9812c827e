#include "geometry/Fillets2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {


double Deg(double d)
{
    return d * Pi / 180;
}

struct TCirc
{
    T2DPoint c;
    double r;
};

std::vector<TCirc> CirclesOf(const T2DElemList &l)
{
    std::vector<TCirc> v;
    for (const T2DElement *e : l) {
        const T2DCircle &c = e->AsCircle();
        v.push_back(TCirc{c.Center, c.CirRadius});
    }
    return v;
}

// Both sets hold the same circles (in any order), within Tol.
void ExpectSameCircles(std::vector<TCirc> got, std::vector<TCirc> want, double Tol = 1e-6)
{
    ASSERT_EQ(got.size(), want.size());
    for (const TCirc &w : want) {
        const auto it = std::find_if(got.begin(), got.end(), [&](const TCirc &g) {
            return std::abs(g.c.x - w.c.x) < Tol && std::abs(g.c.y - w.c.y) < Tol && std::abs(g.r - w.r) < Tol;
        });
        EXPECT_NE(it, got.end()) << "missing circle (" << w.c.x << ", " << w.c.y << ") r " << w.r;
        if (it != got.end())
            got.erase(it);
    }
}

// The reference geometry of a carrier for the checks below.
struct TRef
{
    bool IsLine;
    T2DPoint P, D;   // line: a point, unit direction
    T2DPoint C;
    double R;        // circle
    double Len;      // the line element's length
};

TRef RefLine(T2DPoint a, T2DPoint b)
{
    T2DPoint d = Sub2D(b, a);
    const double len = d.Length();
    d.Normalize();
    return TRef{true, a, d, {0, 0}, 0, len};
}

TRef RefCircle(T2DPoint c, double r)
{
    return TRef{false, {0, 0}, {0, 0}, c, r, 0};
}

// How far the circle (c, r) is from touching the carrier.
double TangencyError(const TRef &k, const T2DPoint &c, double r)
{
    if (k.IsLine)
        return std::abs(std::abs(Cross2D(k.D, Sub2D(c, k.P))) - r);
    const double d = Distance2D(c, k.C);
    return std::min(std::abs(d - (r + k.R)), std::abs(d - std::abs(r - k.R)));
}

std::unique_ptr<T2DElement> MakeElem(const TRef &k)
{
    if (k.IsLine)
        return std::make_unique<T2DLine>(k.P, AddScaled2D(k.P, k.D, k.Len));
    return std::make_unique<T2DCircle>(k.C, k.R);
}

// The circles through Pos tangent to both carriers, found independently of
// the code under test: a circle through Pos with its centre in direction u
// touches a carrier for one of two radii r(u) (two kinds of touching); the
// solutions are where the radii for the two carriers agree. Scans u and
// refines each sign change by bisection (poles are rejected by the size of
// the difference). Meant for configurations without double roots.
std::vector<TCirc> BruteForceThrough(const TRef &A, const TRef &B, const T2DPoint &Pos)
{
    const auto radius = [&](const TRef &k, int branch, double phi) {
        const T2DPoint u{std::cos(phi), std::sin(phi)};
        if (k.IsLine) {
            const double s = Cross2D(k.D, Sub2D(Pos, k.P)), c = Cross2D(k.D, u);
            return s / ((branch ? 1.0 : -1.0) - c);
        }
        const T2DPoint w = Sub2D(Pos, k.C);
        const double sigma = branch ? 1.0 : -1.0;
        return (k.R * k.R - Dot2D(w, w)) / (2 * (Dot2D(u, w) - sigma * k.R));
    };
    std::vector<TCirc> out;
    const int steps = 20000;
    for (int ba = 0; ba < 2; ++ba)
        for (int bb = 0; bb < 2; ++bb) {
            const auto g = [&](double phi) { return radius(A, ba, phi) - radius(B, bb, phi); };
            for (int i = 0; i < steps; ++i) {
                double lo = 2 * Pi * i / steps, hi = 2 * Pi * (i + 1) / steps;
                double glo = g(lo), ghi = g(hi);
                if (!(glo * ghi <= 0))
                    continue;
                for (int it = 0; it < 100; ++it) {
                    const double mid = (lo + hi) / 2, gm = g(mid);
                    if (glo * gm <= 0) {
                        hi = mid;
                        ghi = gm;
                    } else {
                        lo = mid;
                        glo = gm;
                    }
                }
                const double phi = (lo + hi) / 2, r = radius(A, ba, phi);
                if (!(r > GeomAccuracy && r < 1e6) || std::abs(g(phi)) > 1e-6 * std::max(1.0, r))
                    continue;
                const TCirc c{PolarPoint2D(Pos, r, phi), r};
                const bool known = std::any_of(out.begin(), out.end(), [&](const TCirc &o) {
                    return IsEqualPoints2D(o.c, c.c) && std::abs(o.r - c.r) < GeomAccuracy;
                });
                if (!known)
                    out.push_back(c);
            }
        }
    return out;
}

// ---------------------------------------------------------------------------
// Circles of a given radius

TEST(FilletTangentRadius, PerpendicularAxesGiveFourCorners)
{
    const T2DLine x({-10, 0}, {10, 0}), y({0, -10}, {0, 10});
    T2DElemList dest;
    TangentCirclesWithRadius(x, y, dest, 5);
    ExpectSameCircles(CirclesOf(dest), {{{5, 5}, 5}, {{5, -5}, 5}, {{-5, 5}, 5}, {{-5, -5}, 5}});
    // The carriers count, not the segments: short lines far from the corner
    // give the same circles.
    T2DElemList far;
    TangentCirclesWithRadius(T2DLine({30, 0}, {30.01, 0}), T2DLine({0, 40}, {0, 40.01}), far, 5);
    ExpectSameCircles(CirclesOf(far), CirclesOf(dest));
}

TEST(FilletTangentRadius, EveryCircleTouchesBothCarriers)
{
    struct TCase
    {
        const char *Name;
        TRef A, B;
        double Radius;
        size_t Count;
    };
    const TCase cases[] = {
        {"lines at 60 degrees", RefLine({0, 0}, {1, 0}), RefLine({1, 1}, PolarPoint2D({1, 1}, 1, Deg(60))), 2, 4},
        // The circle lies 7 above the line; radius 8 reaches over the gap:
        // two circles outside it and two around it.
        {"line and circle apart", RefLine({-50, 0}, {50, 0}), RefCircle({0, 10}, 3), 8, 4},
        {"two circles apart", RefCircle({0, 0}, 3), RefCircle({10, 0}, 3), 6, 6},
        {"circles crossing", RefCircle({0, 0}, 5), RefCircle({6, 0}, 4), 1, 8},
        // Only the circles in the gap between them: the gap is 4.76 to 9.24 wide.
        {"circle inside circle", RefCircle({0, 0}, 10), RefCircle({2, 1}, 3), 4, 2},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList dest;
        TangentCirclesWithRadius(*MakeElem(c.A), *MakeElem(c.B), dest, c.Radius);
        EXPECT_EQ(dest.Count(), int(c.Count));
        for (const TCirc &k : CirclesOf(dest)) {
            EXPECT_DOUBLE_EQ(k.r, c.Radius);
            EXPECT_LT(TangencyError(c.A, k.c, k.r), 1e-9);
            EXPECT_LT(TangencyError(c.B, k.c, k.r), 1e-9);
        }
    }
}

TEST(FilletTangentRadius, LineAndCircleKindsOfTouching)
{
    T2DElemList dest;
    TangentCirclesWithRadius(T2DLine({-50, 0}, {50, 0}), T2DCircle({0, 10}, 3), dest, 8);
    int outside = 0, around = 0;
    for (const TCirc &k : CirclesOf(dest)) {
        EXPECT_NEAR(k.c.y, 8, 1e-9);   // above the line: the circle is there
        const double d = Distance2D(k.c, {0, 10});
        outside += std::abs(d - 11) < 1e-9;
        around += std::abs(d - 5) < 1e-9;
    }
    EXPECT_EQ(outside, 2);
    EXPECT_EQ(around, 2);
}

TEST(FilletTangentRadius, ArcEntersAsItsCircle)
{
    // A short arc far from where the circles touch.
    const T2DArc arc(PolarPoint2D({0, 10}, 3, Deg(80)), PolarPoint2D({0, 10}, 3, Deg(100)), {0, 10}, true);
    const T2DLine line({-50, 0}, {50, 0});
    T2DElemList byArc, byCircle;
    TangentCirclesWithRadius(line, arc, byArc, 8);
    TangentCirclesWithRadius(line, T2DCircle({0, 10}, 3), byCircle, 8);
    ExpectSameCircles(CirclesOf(byArc), CirclesOf(byCircle));
    EXPECT_EQ(byArc.Count(), 4);
}

TEST(FilletTangentRadius, RadiusEqualToTheCircleGivesNotTheCircleItself)
{
    // The inner offset shrinks to the centre; the circle itself is no answer.
    T2DElemList dest;
    TangentCirclesWithRadius(T2DLine({-50, 0}, {50, 0}), T2DCircle({0, 5}, 5), dest, 5);
    ExpectSameCircles(CirclesOf(dest), {{{10, 5}, 5}, {{-10, 5}, 5}, {{0, -5}, 5}}, 1e-4);
}

TEST(FilletTangentRadius, DegenerateInputGivesNothing)
{
    const T2DLine low({0, 0}, {10, 0}), high({0, 10}, {10, 10});
    const T2DCircle outer({0, 0}, 10), inner({0, 0}, 4);
    struct TCase
    {
        const char *Name;
        const T2DElement &A, &B;
        double Radius;
    };
    const T2DLine point({3, 3}, {3, 3});
    const TCase cases[] = {
        {"parallel lines, radius fits the strip", low, high, 5},
        {"parallel lines, radius too small", low, high, 3},
        {"the same line twice", low, low, 2},
        {"concentric circles, radius fits the ring", outer, inner, 3},
        {"concentric circles", outer, inner, 1},
        {"the same circle twice", outer, outer, 2},
        {"zero-length line", point, outer, 2},
        {"radius zero", low, outer, 0},
        {"negative radius", low, outer, -2},
        {"radius NaN", low, outer, std::nan("")},
        {"radius too large", low, outer, 1e30},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList dest;
        TangentCirclesWithRadius(c.A, c.B, dest, c.Radius);
        EXPECT_EQ(dest.Count(), 0);
    }
}

TEST(FilletTangentRadius, OtherKindsRaise)
{
    T2DEllipse ellipse;
    ellipse.MajorRadius = 2;
    ellipse.MinorRadius = 1;
    T2DElemList list, dest;
    const T2DLine line({0, 0}, {1, 0});
    EXPECT_THROW(TangentCirclesWithRadius(line, ellipse, dest, 1), E2DError);
    EXPECT_THROW(TangentCirclesWithRadius(list, line, dest, 1), E2DError);
    EXPECT_THROW(TangentCircles(ellipse, line, {1, 1}, dest), E2DError);
    EXPECT_EQ(dest.Count(), 0);
}

// ---------------------------------------------------------------------------
// Circles through a point

TEST(FilletTangentThrough, ParallelLines)
{
    const T2DLine low({0, 0}, {10, 0}), high({20, 10}, {-5, 10});
    struct TCase
    {
        const char *Name;
        T2DPoint Pos;
        std::vector<TCirc> Want;
    };
    const TCase cases[] = {
        {"on the middle line", {3, 5}, {{{8, 5}, 5}, {{-2, 5}, 5}}},
        {"off the middle line", {3, 2}, {{{7, 5}, 5}, {{-1, 5}, 5}}},
        {"on a line: one circle touching it there", {3, 0}, {{{3, 5}, 5}}},
        {"outside the strip", {3, 12}, {}},
        {"below the strip", {3, -0.5}, {}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList dest;
        TangentCircles(low, high, c.Pos, dest);
        ExpectSameCircles(CirclesOf(dest), c.Want);
    }
}

TEST(FilletTangentThrough, CrossingLinesInEveryAngleAndPlace)
{
    // Lines along the axes; the circles through Pos sit in Pos's quadrant,
    // (r - |x|)^2 + (r - |y|)^2 = r^2. The whole picture is then turned and
    // moved, and the answers must follow.
    struct TCase
    {
        const char *Name;
        T2DPoint Pos;
        std::vector<TCirc> Want;
    };
    const TCase cases[] = {
        {"first quadrant", {2, 1}, {{{1, 1}, 1}, {{5, 5}, 5}}},
        {"second quadrant", {-2, 1}, {{{-1, 1}, 1}, {{-5, 5}, 5}}},
        {"third quadrant", {-2, -1}, {{{-1, -1}, 1}, {{-5, -5}, 5}}},
        {"fourth quadrant", {1, -2}, {{{1, -1}, 1}, {{5, -5}, 5}}},
        {"on the bisector", {3, 3}, {{{3 * (2 - std::sqrt(2.0)), 3 * (2 - std::sqrt(2.0))}, 3 * (2 - std::sqrt(2.0))},
                                     {{3 * (2 + std::sqrt(2.0)), 3 * (2 + std::sqrt(2.0))}, 3 * (2 + std::sqrt(2.0))}}},
        {"on a line: touching it at Pos, one per bisector", {3, 0}, {{{3, 3}, 3}, {{3, -3}, 3}}},
        {"on the other line", {0, -4}, {{{4, -4}, 4}, {{-4, -4}, 4}}},
        {"at the crossing", {0, 0}, {}},
    };
    for (const double turn : {0.0, 17.0, 90.0, 135.0, 233.0}) {
        for (const T2DPoint shift : {T2DPoint{0, 0}, T2DPoint{-1200.5, 3400.25}}) {
            T2DTransform t;
            t.Translate(shift);
            t.Rotate(Deg(turn));
            const auto map = [&](T2DPoint p) { return t.Transform(p); };
            const T2DLine x(map({-10, 0}), map({10, 0})), y(map({0, 7}), map({0, 9}));
            for (const TCase &c : cases) {
                SCOPED_TRACE(testing::Message() << c.Name << ", turned " << turn << ", moved " << shift.x);
                T2DElemList dest;
                TangentCircles(x, y, map(c.Pos), dest);
                std::vector<TCirc> want;
                for (const TCirc &w : c.Want)
                    want.push_back(TCirc{map(w.c), w.r});
                ExpectSameCircles(CirclesOf(dest), want, 1e-6);
            }
        }
    }
}

TEST(FilletTangentThrough, LineAndCircle)
{
    const TRef line = RefLine({-50, 0}, {50, 0});
    const TRef circle = RefCircle({0, 10}, 3);
    struct TCase
    {
        const char *Name;
        T2DPoint Pos;
        size_t Count;
    };
    const TCase cases[] = {
        {"between them", {0, 4}, 4},
        {"beside the circle", {7, 9}, 4},
        {"far to the side", {20, 3}, 4},
        // Circles through Pos there lie below the line, or inside the circle.
        {"below the line", {2, -3}, 0},
        {"inside the circle", {0.5, 11}, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList dest, swapped;
        TangentCircles(*MakeElem(line), *MakeElem(circle), c.Pos, dest);
        TangentCircles(*MakeElem(circle), *MakeElem(line), c.Pos, swapped);
        const auto got = CirclesOf(dest);
        ExpectSameCircles(got, BruteForceThrough(line, circle, c.Pos));
        ExpectSameCircles(CirclesOf(swapped), got, 1e-9);
        EXPECT_EQ(got.size(), c.Count);
    }
}

TEST(FilletTangentThrough, LineAndCircleTangentCases)
{
    // Double roots: Pos on the line, Pos on the circle, and the circle
    // touching the line (where the textbook form divides by zero). Each
    // answer must pass through Pos and touch both, and the known circles
    // must be among them.
    struct TCase
    {
        const char *Name;
        TRef Circle;
        T2DPoint Pos;
        std::vector<TCirc> MustHave;
        size_t Count;
    };
    const TCase cases[] = {
        {"Pos on the line",
         RefCircle({0, 10}, 3),
         {4, 0},
         {{{4, 107.0 / 26}, 107.0 / 26}, {{4, 107.0 / 14}, 107.0 / 14}},
         2},
        {"Pos on the circle", RefCircle({0, 10}, 3), {3, 10}, {{{13, 10}, 10}, {{-7, 10}, 10}}, 2},
        {"circle touching the line", RefCircle({0, -3}, 3), {4, 2}, {{{0, 5}, 5}}, 1},
    };
    for (const double shift : {0.0, 2500.0}) {
        for (const TCase &c : cases) {
            SCOPED_TRACE(testing::Message() << c.Name << ", moved " << shift);
            const T2DPoint d{shift, -shift / 2};
            const TRef line = RefLine(Add2D({-50, 0}, d), Add2D({50, 0}, d));
            const TRef circle = RefCircle(Add2D(c.Circle.C, d), c.Circle.R);
            const T2DPoint pos = Add2D(c.Pos, d);
            T2DElemList dest;
            TangentCircles(*MakeElem(line), *MakeElem(circle), pos, dest);
            const auto got = CirclesOf(dest);
            EXPECT_EQ(got.size(), c.Count);
            for (const TCirc &k : got) {
                EXPECT_LT(std::abs(Distance2D(k.c, pos) - k.r), 1e-6);
                EXPECT_LT(TangencyError(line, k.c, k.r), 1e-6);
                EXPECT_LT(TangencyError(circle, k.c, k.r), 1e-6);
            }
            for (const TCirc &w : c.MustHave)
                EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const TCirc &g) {
                    return Distance2D(g.c, Add2D(w.c, d)) < 1e-6 && std::abs(g.r - w.r) < 1e-6;
                })) << "missing (" << w.c.x << ", " << w.c.y << ")";
        }
    }
}

TEST(FilletTangentThrough, TwoCirclesAgreeWithBruteForce)
{
    struct TCase
    {
        const char *Name;
        TRef A, B;
        T2DPoint Pos;
    };
    const TCase cases[] = {
        {"apart, Pos between", RefCircle({-5, 0}, 2), RefCircle({5, 0}, 2), {0, 1}},
        {"apart, Pos above", RefCircle({0, 0}, 2), RefCircle({10, 0}, 3), {5, 4}},
        {"crossing", RefCircle({0, 0}, 5), RefCircle({6, 0}, 4), {3, 7}},
        {"nested", RefCircle({0, 0}, 10), RefCircle({3, 1}, 2), {-4, 2}},
        // Concentric: the centres of the answers are not where two circles
        // around the centres cross, so they must come from the elimination.
        {"concentric", RefCircle({1, 1}, 10), RefCircle({1, 1}, 4), {1, 8}},
        {"Pos in line with the centres", RefCircle({0, 0}, 2), RefCircle({10, 0}, 3), {5, 0}},
        {"far from the origin", RefCircle({3000, -2000}, 20), RefCircle({3100, -2000}, 35), {3050, -1950}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList dest;
        TangentCircles(*MakeElem(c.A), *MakeElem(c.B), c.Pos, dest);
        const auto got = CirclesOf(dest);
        EXPECT_FALSE(got.empty());
        ExpectSameCircles(got, BruteForceThrough(c.A, c.B, c.Pos), 1e-5);
    }
    // The concentric ring, by hand: radius 3 inside the ring (centres 7 from
    // the middle) and radius 7 around the inner circle (centres 3 from it).
    T2DElemList ring;
    TangentCircles(T2DCircle({0, 0}, 10), T2DCircle({0, 0}, 4), {0, 7}, ring);
    const double x3 = std::sqrt(49 - std::pow(89.0 / 14, 2)), x7 = std::sqrt(9 - std::pow(9.0 / 14, 2));
    ExpectSameCircles(CirclesOf(ring),
                      {{{x3, 89.0 / 14}, 3}, {{-x3, 89.0 / 14}, 3}, {{x7, 9.0 / 14}, 7}, {{-x7, 9.0 / 14}, 7}});
}

TEST(FilletTangentThrough, DegenerateInputNeverFails)
{
    const T2DCircle c({0, 0}, 5);
    const T2DLine l({-10, 0}, {10, 0});
    const T2DLine point({1, 1}, {1, 1});
    T2DElemList dest;
    TangentCircles(c, c, {1, 7}, dest);                      // the same circle twice
    TangentCircles(c, T2DCircle({0, 0}, 5), {0, 0}, dest);  // Pos at the common centre
    TangentCircles(l, l, {0, 3}, dest);                      // the same line twice
    TangentCircles(l, l, {0, 0}, dest);
    TangentCircles(point, c, {2, 2}, dest);
    TangentCircles(l, c, {std::nan(""), 1}, dest);
    TangentCircles(l, T2DCircle({0, 0}, 0), {0, 3}, dest);  // a point circle on the line
    for (const TCirc &k : CirclesOf(dest)) {
        EXPECT_TRUE(std::isfinite(k.c.x) && std::isfinite(k.c.y));
        EXPECT_GE(k.r, GeomAccuracy);
    }
}

// Random carriers, points and radii, with a share of adversarial picks
// (points on carriers, tangent and concentric circles, tiny and huge
// values): nothing raises, and every circle reported is a true answer.
TEST(FilletTangentRobust, RandomConfigurations)
{
    std::mt19937 rng(20240611);
    std::uniform_real_distribution<double> coord(-100, 100), unit(0, 1);
    const auto pick = [&](double a, double b) { return a + (b - a) * unit(rng); };
    for (int iter = 0; iter < 3000; ++iter) {
        TRef k[2];
        for (TRef &r : k) {
            if (unit(rng) < 0.5) {
                const T2DPoint a{coord(rng), coord(rng)};
                r = RefLine(a, PolarPoint2D(a, pick(0.002, 50), pick(0, 2 * Pi)));
            } else {
                r = RefCircle({coord(rng), coord(rng)}, unit(rng) < 0.1 ? 0.0005 : pick(0.001, 60));
            }
        }
        const int trick = iter % 6;
        if (trick == 1 && !k[1].IsLine && !k[0].IsLine)
            k[1].C = k[0].C;   // concentric
        if (trick == 2 && !k[1].IsLine && !k[0].IsLine)
            k[1].C = PolarPoint2D(k[0].C, k[0].R + k[1].R, pick(0, 2 * Pi));   // touching
        T2DPoint pos{coord(rng), coord(rng)};
        if (trick == 3)
            pos = k[0].IsLine ? AddScaled2D(k[0].P, k[0].D, coord(rng)) : PolarPoint2D(k[0].C, k[0].R, pick(0, 2 * Pi));
        if (trick == 4 && k[0].IsLine && k[1].IsLine)
            k[1].D = k[0].D;   // parallel
        const double radius = trick == 5 ? pick(0, 0.002) : pick(0.001, 80);
        SCOPED_TRACE(iter);

        T2DElemList through, withRadius;
        const auto e0 = MakeElem(k[0]), e1 = MakeElem(k[1]);
        ASSERT_NO_THROW(TangentCircles(*e0, *e1, pos, through));
        ASSERT_NO_THROW(TangentCirclesWithRadius(*e0, *e1, withRadius, radius));
        for (const TCirc &c : CirclesOf(through)) {
            ASSERT_TRUE(std::isfinite(c.c.x) && std::isfinite(c.c.y) && c.r >= GeomAccuracy);
            EXPECT_LT(std::abs(Distance2D(c.c, pos) - c.r), 2 * GeomAccuracy);
            EXPECT_LT(TangencyError(k[0], c.c, c.r), 2 * GeomAccuracy);
            EXPECT_LT(TangencyError(k[1], c.c, c.r), 2 * GeomAccuracy);
        }
        for (const TCirc &c : CirclesOf(withRadius)) {
            ASSERT_TRUE(std::isfinite(c.c.x) && std::isfinite(c.c.y));
            EXPECT_EQ(c.r, radius);
            EXPECT_LT(TangencyError(k[0], c.c, c.r), 2 * GeomAccuracy);
            EXPECT_LT(TangencyError(k[1], c.c, c.r), 2 * GeomAccuracy);
        }
        T2DElemList arcs;
        ASSERT_NO_THROW(ArcsFromTangentCircles(*e0, *e1, through, arcs));
        EXPECT_EQ(arcs.Count(), 2 * through.Count());
    }
}

// ---------------------------------------------------------------------------
// Tangency points and fillet arcs

TEST(FilletTangency, PointsOnLinesAndCircles)
{
    struct TCase
    {
        const char *Name;
        T2DCircle K;
        std::unique_ptr<T2DElement> E;
        T2DPoint Want;
    };
    TCase cases[] = {
        {"line, foot beyond the segment", T2DCircle({20, 3}, 3),
         std::make_unique<T2DLine>(T2DPoint{0, 0}, T2DPoint{5, 0}), {20, 0}},
        {"circle touched from outside", T2DCircle({5, 0}, 2), std::make_unique<T2DCircle>(T2DPoint{0, 0}, 3), {3, 0}},
        {"K inside E", T2DCircle({7, 0}, 3), std::make_unique<T2DCircle>(T2DPoint{0, 0}, 10), {10, 0}},
        {"E inside K", T2DCircle({7, 0}, 10), std::make_unique<T2DCircle>(T2DPoint{0, 0}, 3), {-3, 0}},
        {"common centre", T2DCircle({1, 1}, 4), std::make_unique<T2DCircle>(T2DPoint{1, 1}, 4), {1, 1}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DPoint p{-99, -99};
        TangencyPoint(c.K, *c.E, p);
        EXPECT_NEAR(p.x, c.Want.x, 1e-9);
        EXPECT_NEAR(p.y, c.Want.y, 1e-9);
    }
    T2DPoint p;
    EXPECT_THROW(TangencyPoint(T2DCircle({0, 0}, 1), T2DElemList(), p), E2DError);
}

TEST(FilletArcs, EachCircleGivesTwoComplementaryArcs)
{
    const T2DLine x({-10, 0}, {10, 0});
    // An arc enters by its circle: the tangency point lies off the arc.
    const T2DArc arc(PolarPoint2D({10, 5}, 2, Deg(80)), PolarPoint2D({10, 5}, 2, Deg(100)), {10, 5}, true);
    T2DElemList circles, arcs;
    circles.AddCircle(10, 1.5, 1.5);   // touches the line at (10, 0)...
    ArcsFromTangentCircles(x, arc, circles, arcs);
    ASSERT_EQ(arcs.Count(), 2);
    const T2DArc &ccw = arcs.Objects(0)->AsArc(), &cw = arcs.Objects(1)->AsArc();
    EXPECT_TRUE(ccw.ArcDir);
    EXPECT_FALSE(cw.ArcDir);
    for (const T2DArc *a : {&ccw, &cw}) {
        EXPECT_NEAR(a->Pos1.x, 10, 1e-12);
        EXPECT_NEAR(a->Pos1.y, 0, 1e-12);
        EXPECT_NEAR(a->Pos2.x, 10, 1e-12);   // ...and the arc's circle at (10, 3)
        EXPECT_NEAR(a->Pos2.y, 3, 1e-12);
        EXPECT_NEAR(a->Center.x, 10, 1e-12);
        EXPECT_NEAR(a->Center.y, 1.5, 1e-12);
    }
    EXPECT_NEAR(ccw.ArcAngle() + cw.ArcAngle(), 2 * Pi, 1e-9);

    T2DElemList notCircles;
    notCircles.AddLine(0, 0, 1, 1);
    EXPECT_THROW(ArcsFromTangentCircles(x, arc, notCircles, arcs), E2DError);
}

TEST(FilletArcs, FilletArcsAndThroughPointBuildOnTheCircles)
{
    const T2DLine e1({-10, 0}, {0, 0}), e2({0, 0}, {0, 10});
    T2DElemList byRadius, byPoint;
    FilletArcs(e1, e2, byRadius, 2);
    EXPECT_EQ(byRadius.Count(), 8);
    const T2DPoint pos{-1, 0.5};
    FilletArcsThroughPoint(e1, e2, pos, byPoint);
    ASSERT_EQ(byPoint.Count(), 4);   // two circles in the corner's quadrant
    for (const T2DElement *e : byPoint) {
        const T2DArc &a = e->AsArc();
        EXPECT_NEAR(a.Pos1.y, 0, 1e-9);
        EXPECT_NEAR(a.Pos2.x, 0, 1e-9);
        EXPECT_NEAR(Distance2D(a.Center, pos), a.ArcRadius(), 1e-9);
    }
}

// ---------------------------------------------------------------------------
// Choosing and trimming

// A corner: E1 along the x axis into the origin, E2 from there up the y axis.
struct TCorner
{
    T2DLine E1{T2DPoint{-10, 0}, T2DPoint{0, 0}};
    T2DLine E2{T2DPoint{0, 0}, T2DPoint{0, 10}};
    T2DElemList Candidates;
    TCorner() { FilletArcs(E1, E2, Candidates, 2); }
};

TEST(FilletSelect, NearestArcTrimsTheCorner)
{
    TCorner k;
    k.E1.SetColor(0x123456);
    k.E1.Tag = Variant(7);
    // A point near the quarter arc that rounds the corner.
    const T2DPoint pos = PolarPoint2D({-2, 2}, 2.1, Deg(-45));
    auto a = SelectFilletArc(k.E1, k.E2, pos, k.Candidates, true);
    ASSERT_TRUE(a);
    EXPECT_NEAR(a->Center.x, -2, 1e-9);
    EXPECT_NEAR(a->Center.y, 2, 1e-9);
    EXPECT_NEAR(a->ArcAngle(), Pi / 2, 1e-9);
    EXPECT_TRUE(IsEqualPoints2D(a->Pos1, {-2, 0}));
    EXPECT_TRUE(IsEqualPoints2D(a->Pos2, {0, 2}));
    // E1 now ends where the fillet starts; E2 is rebuilt from its far end to
    // where the fillet ends.
    EXPECT_TRUE(IsEqualPoints2D(k.E1.Pos1, {-10, 0}));
    EXPECT_TRUE(IsEqualPoints2D(k.E1.Pos2, {-2, 0}));
    EXPECT_TRUE(IsEqualPoints2D(k.E2.Pos1, {0, 10}));
    EXPECT_TRUE(IsEqualPoints2D(k.E2.Pos2, {0, 2}));
    // The trimmed element keeps its colour and tags.
    EXPECT_EQ(k.E1.Color(), 0x123456u);
    EXPECT_EQ(k.E1.Tag.AsInteger(), 7);
    // The result is a copy: the candidates are untouched and owned as before.
    EXPECT_NE(static_cast<T2DElement *>(a.get()), k.Candidates.Objects(0));
}

TEST(FilletSelect, WithoutTrimOrCandidatesNothingChanges)
{
    TCorner k;
    const T2DPoint pos = PolarPoint2D({-2, 2}, 2, Deg(-45));
    auto a = SelectFilletArc(k.E1, k.E2, pos, k.Candidates, false);
    ASSERT_TRUE(a);
    EXPECT_NEAR(Distance2D(a->ClosestPoint(pos), pos), 0, 1e-9);
    T2DElemList none;
    EXPECT_FALSE(SelectFilletArc(k.E1, k.E2, pos, none, true));
    for (const T2DLine *l : {&k.E1, &k.E2}) {
        EXPECT_TRUE(IsEqualPoints2D(l->Pos1, l == &k.E1 ? T2DPoint{-10, 0} : T2DPoint{0, 0}));
        EXPECT_TRUE(IsEqualPoints2D(l->Pos2, l == &k.E1 ? T2DPoint{0, 0} : T2DPoint{0, 10}));
    }
    // A nearest candidate that is no arc gives nothing and trims nothing.
    T2DElemList circles;
    circles.AddCircle(-2, 2, 2);
    EXPECT_FALSE(SelectFilletArc(k.E1, k.E2, pos, circles, true));
    EXPECT_TRUE(IsEqualPoints2D(k.E1.Pos2, {0, 0}));
}

TEST(FilletSelect, LineEndingShortOfTheFilletIsExtended)
{
    TCorner k;
    T2DLine e1({-10, 0}, {-3, 0});   // stops before the fillet point (-2, 0)
    const T2DPoint pos = PolarPoint2D({-2, 2}, 2, Deg(-45));
    auto a = SelectFilletArc(e1, k.E2, pos, k.Candidates, true);
    ASSERT_TRUE(a);
    EXPECT_TRUE(IsEqualPoints2D(e1.Pos1, {-10, 0}));
    EXPECT_TRUE(IsEqualPoints2D(e1.Pos2, {-2, 0}));
}

TEST(FilletSelect, ArcsAreTrimmedAlongTheirCircle)
{
    // A counter-clockwise arc of radius 10 meets a line going down at
    // (0, -10). The fillet of radius 2 lies outside the circle.
    struct TCase
    {
        const char *Name;
        T2DPoint Start;   // the arc runs from here to (0, -10)
    };
    const TCase cases[] = {
        {"quarter arc", PolarPoint2D({0, 0}, 10, Deg(180))},
        // More than a half turn stays on its side of the circle.
        {"three-quarter arc", {10, 0}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DArc e1(c.Start, {0, -10}, {0, 0}, true);
        T2DLine e2({0, -10}, {0, -20});
        const double before = e1.ArcAngle();
        T2DElemList candidates;
        FilletArcs(e1, e2, candidates, 2);
        const T2DPoint centre{-2, -std::sqrt(140.0)};
        const T2DPoint touch = Scale2D(centre, 10.0 / 12);
        const T2DPoint pos = PolarPoint2D(centre, 2, Angle2D(centre, {0, -10}));
        auto a = SelectFilletArc(e1, e2, pos, candidates, true);
        ASSERT_TRUE(a);
        EXPECT_NEAR(Distance2D(a->Center, centre), 0, 1e-9);
        EXPECT_TRUE(e1.ArcDir);
        EXPECT_TRUE(IsEqualPoints2D(e1.Pos1, c.Start));
        EXPECT_TRUE(IsEqualPoints2D(e1.Pos2, touch));
        EXPECT_NEAR(e1.ArcAngle(), before - Angle2D({0, 0}, {0, -10}) + Angle2D({0, 0}, touch), 1e-9);
        EXPECT_TRUE(IsEqualPoints2D(e2.Pos1, {0, -20}));
        EXPECT_NEAR(e2.Pos2.y, centre.y, 1e-9);
    }
}

TEST(FilletSelect, CirclesAreNotTrimmed)
{
    T2DCircle c({0, 5}, 3);
    T2DLine l({-20, 0}, {20, 0});
    T2DElemList candidates;
    FilletArcs(l, c, candidates, 1);
    ASSERT_GT(candidates.Count(), 0);
    const T2DArc &first = candidates.Objects(0)->AsArc();
    auto a = SelectFilletArc(c, l, first.ArcCenter(), candidates, true);
    ASSERT_TRUE(a);
    EXPECT_EQ(c.Center.y, 5);
    EXPECT_EQ(c.CirRadius, 3);
}

} // namespace
