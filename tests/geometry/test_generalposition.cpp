// The booleans tell boundaries in general position from the rest before
// building the arrangement of both (BoundariesInGeneralPosition): it may say
// "not general" where the arrangement would say general (the arrangement then
// decides, as it would anyway), never the other way round, or a degenerate
// pair would go the old way and lose area. Each case holds the check to the
// arrangement's own verdict; those plainly clear of every contact must be
// found general too, or the check would save nothing.
#include "IrregularPairs.h"

#include "geometry/BooleanArrangement2d.h"
#include "geometry/GeomConsts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double Tol = GeomAccuracy;

void AddPolygon(T2DElemList &L, const std::vector<T2DPoint> &P)
{
    for (size_t i = 0; i < P.size(); ++i)
        L.AddLine(P[i], P[(i + 1) % P.size()]);
}

// The check's verdict, failing where the arrangement finds the boundaries
// not in general position (it would build and answer on the arrangement).
::testing::AssertionResult Verdict(const T2DElemList &A, const T2DElemList &B, bool &General)
{
    General = BooleanDetail::BoundariesInGeneralPosition(A, B);
    T2DElemList ra, rb;
    const BooleanDetail::TArrangementOutcome o = BooleanDetail::ArrangementBoolean(A, B, 0, ra, rb);
    if (General && o == BooleanDetail::TArrangementOutcome::Done)
        return ::testing::AssertionFailure() << "general, but the arrangement answers";
    return ::testing::AssertionSuccess();
}

void ExpectVerdict(const T2DElemList &A, const T2DElemList &B, bool WantGeneral)
{
    bool general = false;
    ASSERT_TRUE(Verdict(A, B, general));
    EXPECT_EQ(general, WantGeneral);
}

// B's corner (a wedge of opening Angle, pointing in direction Dir) at Apex.
void Wedge(T2DElemList &B, const T2DPoint &Apex, double Dir, double Angle, double Len)
{
    const T2DPoint a{Apex.x + Len * std::cos(Dir - Angle / 2), Apex.y + Len * std::sin(Dir - Angle / 2)};
    const T2DPoint b{Apex.x + Len * std::cos(Dir + Angle / 2), Apex.y + Len * std::sin(Dir + Angle / 2)};
    AddPolygon(B, {Apex, b, a});
}

TEST(BoundariesInGeneralPosition, CornersNearAnEdge)
{
    // A's right side at x = 100; B's corner at x = 100 + D beside it at
    // height Y, pointing away from A: within the tolerance an end on an
    // edge, within twice of it (at y 50, the middle of the side) the side
    // test's probe. Around both limits the check may be in doubt, clear of
    // them it must not.
    T2DElemList a;
    a.AddRectangle(0, 0, 100, 100);
    struct TCase
    {
        double D, Y;
        int Want;   // 1 general, 0 not, -1 either (held to the arrangement only)
    } cases[] = {
        {0, 30, 0},
        {0.5 * Tol, 30, 0},
        {Tol * (1 - 1e-12), 30, 0},
        {Tol, 30, -1},
        {Tol * (1 + 1e-12), 30, -1},
        {1.005 * Tol, 30, -1},
        {1.5 * Tol, 30, 1},
        {1.9 * Tol, 50, 0},
        {2 * Tol, 50, -1},
        {2.01 * Tol, 50, -1},
        {2.5 * Tol, 50, 1},
        {-0.5 * Tol, 30, 0},   // inside A, its edges crossing A's side
        {-1.9 * Tol, 30, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.D / Tol);
        SCOPED_TRACE(c.Y);
        T2DElemList b;
        Wedge(b, {100 + c.D, c.Y}, 0, Pi / 2, 10);
        bool general = false;
        ASSERT_TRUE(Verdict(a, b, general));
        if (c.Want >= 0)
            EXPECT_EQ(general, c.Want == 1);
    }
}

TEST(BoundariesInGeneralPosition, ContactsAnywhereOnAFineOutline)
{
    // A a polygon of 500 sides, so that the check's grid is fine; B's
    // corner slid along it half a tolerance off, at every step one part of a
    // side further, across every cell border wherever it falls: never found
    // general; two and a half tolerances off, always.
    const int n = 500;
    const double r = 50;
    std::vector<T2DPoint> ring;
    for (int k = 0; k < n; ++k)
        ring.push_back(T2DPoint{r * std::cos(2 * Pi * k / n), r * std::sin(2 * Pi * k / n)});
    T2DElemList a;
    AddPolygon(a, ring);
    int checked = 0;
    for (int s = 0; s < 100; ++s) {
        const double t = 2 * Pi * (0.1 + s * 0.00713);   // sides and parts of sides
        const T2DPoint dir{std::cos(t), std::sin(t)};
        // The side under direction t, and the foot on it.
        const int k = int(std::floor(t / (2 * Pi) * n)) % n;
        const T2DPoint p = ring[size_t(k)], q = ring[size_t((k + 1) % n)];
        const T2DPoint side = Sub2D(q, p);
        const double len = std::hypot(side.x, side.y);
        const T2DPoint out{side.y / len, -side.x / len};   // the outward normal of a counter-clockwise side
        const double u = std::clamp(((dir.x * r - p.x) * side.x + (dir.y * r - p.y) * side.y) / (len * len), 0.2, 0.8);
        const T2DPoint foot{p.x + side.x * u, p.y + side.y * u};
        for (const auto &[d, want] : {std::pair{0.5 * Tol, false}, std::pair{2.5 * Tol, true}}) {
            SCOPED_TRACE(s);
            SCOPED_TRACE(d / Tol);
            T2DElemList b;
            Wedge(b, {foot.x + out.x * d, foot.y + out.y * d}, std::atan2(out.y, out.x), Pi / 3, 5);
            ExpectVerdict(a, b, want);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 200);
}

TEST(BoundariesInGeneralPosition, AColumnOfEdgesWithOneX)
{
    // A's left side cut into 1,000 edges along x = 0 (the sweep along x met
    // every pair of them); B crossing it, then lying along it, then with a
    // corner on one of its vertices or near one of its edges.
    T2DElemList a;
    const int n = 1000;
    a.AddLine({0, 0}, {10, 0});
    a.AddLine({10, 0}, {10, n});
    a.AddLine({10, double(n)}, {0, double(n)});
    for (int k = n; k > 0; --k)
        a.AddLine({0, double(k)}, {0, double(k - 1)});
    struct TCase
    {
        const char *Name;
        std::vector<T2DPoint> B;
        bool Want;
    } cases[] = {
        {"crossing", {{-5, 100.5}, {5, 100.5}, {5, 900.3}, {-5, 900.3}}, true},
        {"along it", {{-5, 100.5}, {0.5 * Tol, 100.5}, {0.5 * Tol, 900.3}, {-5, 900.3}}, false},
        {"a corner on a vertex", {{-5, 400}, {0, 500}, {-5, 600}}, false},
        {"a corner near an edge", {{-5, 400}, {-0.5 * Tol, 500.5}, {-5, 600}}, false},
        {"a corner near a vertex", {{-5, 400}, {-0.3 * Tol, 500 + 0.3 * Tol}, {-5, 600}}, false},
        {"a corner clear of it", {{-5, 400}, {-3 * Tol, 500.5}, {-5, 600}}, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList b;
        AddPolygon(b, c.B);
        ExpectVerdict(a, b, c.Want);
    }
}

TEST(BoundariesInGeneralPosition, ArcsAndCircles)
{
    // Rounded panels and circles crossing: general. A line touching a
    // circle, or passing within the tolerance of it, and circles touching:
    // not.
    const auto panel = [](T2DElemList &L, double X, double Y) {
        L.AddRoundRect(X, Y, X + 200, Y + 120, 20);
        T2DElemList hole;
        hole.AddRoundRect(X + 30, Y + 30, X + 80, Y + 70, 5);
        hole.InvertDirection();
        L.AddList(hole, true);
        L.AddCircle(X + 140, Y + 60, 15)->Dir = true;
    };
    T2DElemList a, b;
    panel(a, 0, 0);
    panel(b, 43.317, 21.173);
    ExpectVerdict(a, b, true);
    struct TCase
    {
        double D;
        bool Want;
    } cases[] = {{0, false}, {0.5 * Tol, false}, {-0.5 * Tol, false}, {3 * Tol, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.D / Tol);
        T2DElemList circle, square, other;
        circle.AddCircle(0, 0, 50);
        square.AddRectangle(-20, 50 + c.D, 20, 80);
        ExpectVerdict(circle, square, c.Want);
        other.AddCircle(100 + c.D, 0, 50);
        ExpectVerdict(circle, other, c.Want);
    }
}

TEST(BoundariesInGeneralPosition, NeedlesAndTwinsWhereverTheyStandInTheLists)
{
    // A needle running back along its own side, and an outline against
    // itself moved by a hair: never general, whether the needle's two edges
    // are neighbours in the list or a contour's last and first, and whether
    // each edge's twin stands at its place in the other operand's list or
    // elsewhere (that list started elsewhere or turned round).
    const std::vector<T2DPoint> needle = {{0, 0},    {100, 0},  {100, 100}, {60, 100},
                                          {50, 150}, {60 + 0.5 * Tol, 100}, {0, 100}};
    const std::vector<T2DPoint> hexagon = {{0, 0}, {80, -10}, {120, 30}, {110, 90}, {40, 110}, {-20, 50}};
    const auto startingAt = [](std::vector<T2DPoint> P, size_t K) {
        std::rotate(P.begin(), P.begin() + std::ptrdiff_t(K), P.end());
        return P;
    };
    T2DElemList apart;
    apart.AddRectangle(500, 500, 600, 600);
    for (size_t k = 0; k < needle.size(); ++k) {
        SCOPED_TRACE(k);
        T2DElemList a;
        AddPolygon(a, startingAt(needle, k));
        ExpectVerdict(a, apart, false);
        ExpectVerdict(apart, a, false);
    }
    for (const size_t k : {0, 1, 3}) {
        for (const bool turned : {false, true}) {
            SCOPED_TRACE(k);
            SCOPED_TRACE(turned);
            T2DElemList a, b;
            AddPolygon(a, hexagon);
            std::vector<T2DPoint> moved = startingAt(hexagon, k);
            for (T2DPoint &p : moved)
                p = T2DPoint{p.x + 0.3 * Tol, p.y + 0.2 * Tol};
            AddPolygon(b, moved);
            if (turned)
                b.InvertDirection();
            ExpectVerdict(a, b, false);
        }
    }
}

TEST(BoundariesInGeneralPosition, IrregularPairsNeverWhereTheArrangementAnswers)
{
    // The generated outlines touch themselves, run back along their own
    // edges, hold edges below the tolerance and lie on each other a hair
    // apart: every pair of seeds 1-200.
    int general = 0, arrangementGeneral = 0;
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        T2DElemList a, b;
        std::string what;
        MakePair(seed, a, b, what);
        bool g = false;
        ASSERT_TRUE(Verdict(a, b, g)) << what;
        general += g;
        T2DElemList ra, rb;
        arrangementGeneral +=
            BooleanDetail::ArrangementBoolean(a, b, 0, ra, rb) != BooleanDetail::TArrangementOutcome::Done;
    }
    // How many of the pairs the check lets past of those the arrangement
    // would (the rest cost the arrangement's time, as before).
    std::printf("general position: %d of the %d pairs the arrangement finds so\n", general, arrangementGeneral);
    EXPECT_GT(general, 0);
}

} // namespace
