/*
 * Checks the plane geometry of the drafting model: angles, points on segments and arcs,
 * intersections, projections, line equations and snapping to the axes. Most tests run a table of
 * cases through a function that returns its results in reference arguments. In the intersection
 * calls one integer carries the mode in and a count or a special code out, so it has to be set
 * again before each call. Tolerance and snapping settings come from the drafting state of the
 * current thread, which the fixture resets after each test.
 */
#include "draft2d/model/geom.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <thread>

namespace {

constexpr double Pi = std::numbers::pi;

Pnt P(double X, double Y)
{
    return {X, Y};
}

LIN L(double X1, double Y1, double X2, double Y2)
{
    return {{X1, Y1}, {X2, Y2}};
}

OKR C(double X, double Y, double R)
{
    return {{X, Y}, R};
}

// An arc about Centre from angle A1 to A2 (degrees) at radius R.
DUGA Arc(Pnt Centre, double R, double A1, double A2, bool Ccw)
{
    DUGA d;
    // ORN is true for a counter-clockwise arc; pl1 is the start, pl2 the end and pl3 the centre.
    // Equal angles give identical end points, which the sweep test uses for full turns.
    d.ORN = Ccw;
    d.pl3 = Centre;
    d.pl1 = {Centre.xp + R * std::cos(A1 * Pi / 180), Centre.yp + R * std::sin(A1 * Pi / 180)};
    d.pl2 = {Centre.xp + R * std::cos(A2 * Pi / 180), Centre.yp + R * std::sin(A2 * Pi / 180)};
    return d;
}

void ExpectPnt(const Pnt &Actual, const Pnt &Expected, double Eps = 1e-9)
{
    EXPECT_NEAR(Actual.xp, Expected.xp, Eps);
    EXPECT_NEAR(Actual.yp, Expected.yp, Eps);
}

// Restores the drafting state's values a test changes.
class GeomTest : public ::testing::Test
{
protected:
    // The drafting state outlives a test, so a tolerance or snap flag left behind would change the
    // results of the next one.
    void TearDown() override
    {
        TDraftState &s = DraftState();
        s.DraftTolerance = 0.001;
        s.OrthoZone = 0;
        s.OrthoSnapLin = LIN();
        s.OrthoSnapped = false;
    }
};

TEST_F(GeomTest, AnglesTakeSmallDifferencesAsZero)
{
    // Angles run from 0 up to 2 Pi, so (0, -2) gives 3 Pi / 2 and not a negative angle. A
    // difference of 0.0001 still counts as zero; without that rule (-1, -0.00005) would come out
    // about 0.00005 past Pi, far outside the 1e-12 allowed.
    struct Case { Pnt To; double Angle; } cases[] = {
        {P(0.00005, 1), Pi / 2},        // x difference counts as zero
        {P(-1, -0.00005), Pi},          // y difference counts as zero
        {P(0.0001, -0.0001), 0},        // both
        {P(0, -2), 3 * Pi / 2},
        {P(1, 1), Pi / 4},
        {P(-1, 1), 3 * Pi / 4},
        {P(-1, -1), 5 * Pi / 4},
        {P(1, -1), 7 * Pi / 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.To.xp << ", " << c.To.yp);
        EXPECT_NEAR(PntAngle(P(0, 0), c.To), c.Angle, 1e-12);
        EXPECT_NEAR(VectorAngle(c.To.xp, c.To.yp), c.Angle, 1e-12);
    }
}

TEST_F(GeomTest, RadToDegIntKeepsNegativesAndChecksTheRange)
{
    EXPECT_EQ(RadToDegInt(2 * Pi), 0);
    EXPECT_EQ(RadToDegInt(-Pi / 2), -90);
    // 7 Pi is 1260 degrees, which reduces to 180. Negative angles are not reduced, so -400 stays
    // as it is and a large enough negative one fails the range check.
    EXPECT_EQ(RadToDegInt(7 * Pi), 180);
    EXPECT_EQ(RadToDegInt(359.7 * Pi / 180), 0);   // rounds to 360, then reduced
    EXPECT_EQ(RadToDegInt(-400 * Pi / 180), -400);
    EXPECT_THROW(RadToDegInt(-40000 * Pi / 180), ERangeError);
}

TEST_F(GeomTest, SweepOfArcs)
{
    EXPECT_NEAR(DugaAngle(Arc(P(0, 0), 1, 0, 90, true)), Pi / 2, 1e-12);
    // The same two end points swept clockwise go the long way round, 270 degrees instead of 90.
    EXPECT_NEAR(DugaAngle(Arc(P(0, 0), 1, 0, 90, false)), 3 * Pi / 2, 1e-12);
    // Start equal to end: a full turn either way.
    EXPECT_NEAR(DugaAngle(Arc(P(5, 5), 2, 30, 30, true)), 2 * Pi, 1e-12);
    EXPECT_NEAR(DugaAngle(Arc(P(5, 5), 2, 30, 30, false)), 2 * Pi, 1e-12);
    ExpectPnt(DugaMiddle(Arc(P(1, 1), 2, 0, 180, true)), P(1, 3));
    // Clockwise from 0 to 180 degrees the arc passes below its centre: half way is 270 degrees, so
    // (1, 1) with radius 2 gives (1, -1).
    ExpectPnt(DugaMiddle(Arc(P(1, 1), 2, 0, 180, false)), P(1, -1));
}

TEST_F(GeomTest, PointOnSegment)
{
    const LIN seg = L(0, 0, 10, 0);
    struct Case { Pnt Q; bool On; } cases[] = {
        {P(5, 0), true},
        {P(10.0001, 0), true},   // within the box margin
        {P(10.0002, 0), true},   // equal to the end within the tolerance
        {P(10.002, 0), false},
        {P(-0.002, 0), false},
        {P(5, 0.002), false},    // off the line
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Q.xp);
        EXPECT_EQ(PntOnLin(c.Q, seg), c.On);
    }
    // A zero-length segment holds nothing, not even its own point, but as a
    // line it takes every point.
    EXPECT_FALSE(PntOnLin(P(1, 1), L(1, 1, 1, 1)));
    EXPECT_TRUE(PntOnLine(P(7, -3), P(1, 1), P(1, 1)));

    // The tolerance is read on every call: with a finer one only the margin
    // of the box lets the point past the end count.
    DraftState().DraftTolerance = 1e-5;
    EXPECT_TRUE(PntOnLin(P(10.0001, 0), seg));
    // At 0.0002 past the end the point is outside the box margin, and with the tolerance at
    // 0.00001 it no longer equals the end either. With the default of 0.001 the same point was
    // accepted.
    EXPECT_FALSE(PntOnLin(P(10.0002, 0), seg));
}

TEST_F(GeomTest, PointOnArcFollowsItsDirection)
{
    const DUGA ccw = Arc(P(0, 0), 1, 0, 90, true);
    const DUGA cw = Arc(P(0, 0), 1, 0, 90, false);
    // The point at 45 degrees, inside the short way from 0 to 90. The clockwise arc runs through
    // 270 and 180 instead, so it holds the opposite point and not this one.
    const Pnt inside = P(std::sqrt(0.5), std::sqrt(0.5));
    const Pnt opposite = P(-1, 0);
    EXPECT_TRUE(PntOnDuga(inside, ccw));
    EXPECT_FALSE(PntOnDuga(opposite, ccw));
    EXPECT_FALSE(PntOnDuga(inside, cw));
    EXPECT_TRUE(PntOnDuga(opposite, cw));
    EXPECT_TRUE(PntOnDuga(P(0, 1), ccw));
    EXPECT_TRUE(PntOnDuga(P(1.0004, 0.0), cw));    // radius within 5e-4, at the start
    // The radius is off by 0.0006, just over the permitted 0.0005, although the direction is
    // exactly that of the arc's end.
    EXPECT_FALSE(PntOnDuga(P(0, 1.0006), ccw));
}

TEST_F(GeomTest, SegmentIntersections)
{
    // Mode 0 asks about the segments, mode 1 about the lines through them. Returned codes are 5
    // for parallel and 255 for coincident, but here half-overlapping segments on one line still
    // give 5; 255 appears when one lies inside the other. The crossing point is delivered even
    // when the count is 0 because it lies off the segments.
    struct Case { const char *Name; LIN A, B; int Mode; int N; Pnt Where; } cases[] = {
        {"crossing", L(0, 0, 2, 2), L(0, 2, 2, 0), 0, 1, P(1, 1)},
        {"lines cross outside the segments", L(0, 0, 1, 0), L(5, 1, 5, 2), 0, 0, P(5, 0)},
        {"the same in line mode", L(0, 0, 1, 0), L(5, 1, 5, 2), 1, 1, P(5, 0)},
        {"collinear, half overlapping", L(0, 0, 2, 0), L(1, 0, 3, 0), 0, 5, P(0, 0)},
        {"one inside the other", L(0, 0, 4, 0), L(1, 0, 3, 0), 0, 255, P(0, 0)},
        {"parallel apart", L(0, 1, 4, 1), L(0, -1, 4, -1), 0, 5, P(0, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        int n = c.Mode;
        // Starts away from zero, so that the zero point expected in the parallel cases proves the
        // function wrote it.
        Pnt at = P(9, 9);
        LinLinIntersect(c.A, c.B, n, at);
        EXPECT_EQ(n, c.N);
        ExpectPnt(at, c.Where);
    }
}

TEST_F(GeomTest, ParallelLinesCompareSignedOffsets)
{
    // The lines y = 1 and y = -1 are equally far from the origin, so the bare distance cannot tell
    // them apart. Nor can the signed offset alone: reversing a segment flips its normal, and y = 1
    // run to the right and y = -1 run to the left then have the same offset. The direction has to
    // be taken into account as well.
    struct Case { const char *Name; LIN A, B; int N; } cases[] = {
        {"y = 1 and y = -1", L(0, 1, 4, 1), L(0, -1, 4, -1), 5},
        {"one line, segments apart", L(0, 1, 1, 1), L(5, 1, 6, 1), 255},
        {"one line run the other way", L(0, 1, 1, 1), L(6, 1, 5, 1), 255},
        {"y = 1 and y = -1 run opposite ways", L(0, 1, 4, 1), L(4, -1, 0, -1), 5},
        {"slanted, the same line", L(0, 0, 1, 1), L(3, 3, 2, 2), 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        // Both modes must agree, because the Ex form judges the whole lines: segments that lie
        // apart on one line still give 255.
        for (int mode : {0, 1}) {
            int n = mode;
            Pnt at;
            LinLinIntersectEx(c.A, c.B, n, at);
            EXPECT_EQ(n, c.N);
        }
    }
}

TEST_F(GeomTest, CircleIntersections)
{
    // Code 254 means the same circle within the tolerance and 5 a shared centre with different
    // radii. A contact is reported once but stored in both points. With two crossings, the one to
    // the left of the way from the first centre to the second comes first: unit circles one apart
    // meet at x = 0.5 and y = 0.866, then -0.866.
    struct Case { const char *Name; OKR A, B; int N; Pnt P1, P2; } cases[] = {
        {"same circle", C(0, 0, 1), C(0.0005, 0, 1), 254, P(0, 0), P(0, 0)},
        {"concentric", C(0, 0, 1), C(0, 0, 2), 5, P(0, 0), P(0, 0)},
        {"apart", C(0, 0, 1), C(5, 0, 1), 0, P(0, 0), P(0, 0)},
        {"touching outside", C(2, 0, 1), C(0, 0, 1), 1, P(1, 0), P(1, 0)},
        {"two points", C(0, 0, 1), C(1, 0, 1), 2, P(0.5, std::sqrt(0.75)), P(0.5, -std::sqrt(0.75))},
        {"touching inside, large on the left", C(0, 0, 2), C(1, 0, 1), 1, P(2, 0), P(2, 0)},
        {"touching inside, large on the right", C(0, 0, 1), C(1, 0, 2), 1, P(-1, 0), P(-1, 0)},
        {"touching inside, small one given first", C(1, 0, 1), C(0, 0, 2), 1, P(2, 0), P(2, 0)},
        {"touching inside, vertical", C(0, 0, 1), C(0, 1, 2), 1, P(0, -1), P(0, -1)},
        {"one inside the other", C(0, 0, 3), C(1, 0, 1), 0, P(0, 0), P(0, 0)},
        {"slanted, two points", C(0, 0, 1), C(1, 1, 1), 2, P(0, 1), P(1, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        int n = 0;
        Pnt p1 = P(9, 9), p2 = P(9, 9);
        OkrOkrIntersect(c.A, c.B, n, p1, p2);
        EXPECT_EQ(n, c.N);
        ExpectPnt(p1, c.P1, 1e-6);
        ExpectPnt(p2, c.P2, 1e-6);
    }
}

TEST_F(GeomTest, LineAndCircle)
{
    const OKR circle = C(0, 0, 1);
    // Mode 1 takes the whole line. The variable holds the count afterwards, which is why it is
    // assigned again before each call below.
    int n = 1;
    Pnt p1, p2;
    LinOkrIntersect(circle, L(-5, 0, 5, 0), n, p1, p2);
    EXPECT_EQ(n, 2);
    ExpectPnt(p1, P(-1, 0));   // in the segment's direction
    ExpectPnt(p2, P(1, 0));

    // Only the far point lies on the segment: it comes first.
    n = 0;
    // The segment starts at the centre, so the crossing at (-1, 0) is dropped and the remaining
    // one moves to the first place, leaving zero in the second.
    LinOkrIntersect(circle, L(0, 0, 5, 0), n, p1, p2);
    EXPECT_EQ(n, 1);
    ExpectPnt(p1, P(1, 0));
    ExpectPnt(p2, P(0, 0));

    n = 0;
    LinOkrIntersect(circle, L(-3, 1.00005, 3, 1.00005), n, p1, p2);
    EXPECT_EQ(n, 1);   // a tangent, kept in P1 alone
    // The line passes 0.00005 outside the circle yet counts as a tangent. The contact returned
    // lies on the line, not on the circle.
    ExpectPnt(p1, P(0, 1.00005));
    ExpectPnt(p2, P(0, 0));

    n = 1;
    LinOkrIntersect(circle, L(-3, 2, 3, 2), n, p1, p2);
    EXPECT_EQ(n, 0);
}

TEST_F(GeomTest, LineAndArc)
{
    const DUGA upper = Arc(P(0, 0), 1, 0, 180, true);
    int n = 0;
    Pnt p1, p2;
    // From the arc's start across the arc elsewhere: the shared point only.
    LinDugaIntersect(upper, L(1, 0, -1, 2), n, p1, p2);
    // The line x + y = 1 also meets this arc at (0, 1). Since the segment starts on the arc's own
    // end, the shared end wins, and it is stored in both points.
    EXPECT_EQ(n, 1);
    ExpectPnt(p1, P(1, 0));
    ExpectPnt(p2, P(1, 0));

    // A segment joining the two ends: two contacts.
    n = 0;
    LinDugaIntersect(upper, L(-1, 0, 1, 0), n, p1, p2);
    EXPECT_EQ(n, 2);
    ExpectPnt(p1, P(-1, 0));
    ExpectPnt(p2, P(1, 0));

    // A vertical crossing the circle twice meets the upper arc once; as a
    // line it meets the circle twice.
    n = 0;
    LinDugaIntersect(upper, L(0.5, -2, 0.5, 2), n, p1, p2);
    EXPECT_EQ(n, 1);
    // Along the segment the lower crossing, at y = -0.866, comes first, but it is off the arc. The
    // upper one therefore takes the first place.
    ExpectPnt(p1, P(0.5, std::sqrt(0.75)));
    n = 1;
    LinDugaIntersect(upper, L(0.5, -2, 0.5, 2), n, p1, p2);
    EXPECT_EQ(n, 2);
}

TEST_F(GeomTest, ArcsOnOneCircle)
{
    const DUGA a = Arc(P(0, 0), 1, 0, 90, true);
    const DUGA b = Arc(P(0, 0), 1, 180, 270, true);
    int n = 0;
    Pnt p1, p2;
    OkrDugaIntersect(C(0, 0, 1), a, n, p1, p2);
    EXPECT_EQ(n, 254);
    // For a circle and an arc lying on it, the two points carry the ends of the arc. Two arcs on
    // one circle, below, give zero points instead.
    ExpectPnt(p1, a.pl1);
    ExpectPnt(p2, a.pl2);

    n = 0;
    DugaDugaIntersect(a, b, n, p1, p2);
    // The arcs cover 0 to 90 and 180 to 270 degrees and share no point. Code 254 therefore says
    // only that their circles coincide, not that the arcs overlap.
    EXPECT_EQ(n, 254);
    ExpectPnt(p1, P(0, 0));
    ExpectPnt(p2, P(0, 0));

    // Two arcs of different circles: the crossing on both, then on one only.
    const DUGA right = Arc(P(1, 0), 1, 90, 270, true);
    n = 0;
    DugaDugaIntersect(a, right, n, p1, p2);
    // The circles cross at (0.5, 0.866) and (0.5, -0.866). The second arc holds both points, the
    // first only the upper one; mode 1 leaves out that filter and counts two.
    EXPECT_EQ(n, 1);
    ExpectPnt(p1, P(0.5, std::sqrt(0.75)));
    n = 1;
    DugaDugaIntersect(a, right, n, p1, p2);
    EXPECT_EQ(n, 2);

    // FilterOnDuga passes other counts on with zero points.
    FilterOnDuga(5, P(1, 2), P(3, 4), p1, p2, n, a);
    EXPECT_EQ(n, 5);
    ExpectPnt(p1, P(0, 0));
}

TEST_F(GeomTest, Projections)
{
    const LIN seg = L(0, 0, 10, 0);
    // Mode -1 accepts only a true perpendicular and reports 1e21 when there is none, though the
    // foot is still returned. Mode 0 projects onto the endless line, and mode 1 falls back to the
    // nearer end: (13, 4) is 3 and 4 away from (10, 0), hence 5.
    struct Case { int Mode; Pnt Q; double Dist; Pnt F; } cases[] = {
        {-1, P(5, 0), 1e21, P(5, 0)},     // on the segment: no perpendicular
        {-1, P(12, 3), 1e21, P(12, 0)},   // foot off the segment
        {-1, P(5, 3), 3, P(5, 0)},
        {1, P(13, 4), 5, P(10, 0)},       // beyond pl2: the end
        {1, P(-3, 4), 5, P(0, 0)},
        {0, P(13, 4), 4, P(13, 0)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Mode << " " << c.Q.xp);
        double dist = -1;
        Pnt f;
        PntLinProjection(c.Mode, c.Q, seg, dist, f);
        EXPECT_NEAR(dist, c.Dist, 1e-9);
        ExpectPnt(f, c.F);
    }
    double dist = 0;
    Pnt f;
    PntLinProjection(1, P(1, 5), L(3, 3, 3, 3), dist, f);   // zero length: its end
    ExpectPnt(f, P(3, 3));
    EXPECT_NEAR(dist, std::hypot(2, 2), 1e-12);


    // Against the rules spelt out (foot, its distance, the ends by their
    // distances, E2 on a tie), bit for bit, over lines of every length
    // including zero and near-zero, points near and far, every mode.
    auto reference = [](int Mode, const Pnt &Q, const LIN &S, double &D, Pnt &F) {
        auto dist = [](const Pnt &A, const Pnt &B) { return std::hypot(B.xp - A.xp, B.yp - A.yp); };
        // The foot and the on-segment test are the library's own, so this reference checks how the
        // modes use them, not those two functions themselves.
        LinFoot(S, Q, F);
        D = dist(F, Q);
        // Taken before the foot may be replaced by an end, since both mode rules depend on where
        // the original foot fell.
        const bool on = PntOnLin(F, S);
        if (Mode == -1 && (D < DraftState().DraftTolerance || !on))
            D = 1e21;
        if (Mode == 1 && !on) {
            const double d1 = dist(Q, S.pl1), d2 = dist(Q, S.pl2);
            F = d1 < d2 ? S.pl1 : S.pl2;
            D = d1 < d2 ? d1 : d2;
        }
    };
    for (int i = 0; i < 3000; ++i) {
        // The order of the tests matters: 77 divides by both 7 and 11 and gives zero length.
        // 0.0015 is just above the default tolerance of 0.001, and the remaining lengths stay
        // below 200.
        const double len = i % 7 == 0 ? 0 : i % 11 == 0 ? 1e-7 : i % 13 == 0 ? 0.0015 : std::fmod(i * 3.7, 200.0);
        const double a = i * 0.618033988749895;
        const Pnt s0 = P(std::fmod(i * 13.1, 500.0), std::fmod(i * 7.3, 300.0));
        const LIN line = L(s0.xp, s0.yp, s0.xp + len * std::cos(a), s0.yp + len * std::sin(a));
        // Each fifth point lies a billionth from the segment's start, well inside the tolerance,
        // to reach the case where mode -1 finds no perpendicular.
        const Pnt q = i % 5 == 0 ? P(s0.xp + 1e-9, s0.yp) : P(std::fmod(i * 29.3, 900.0) - 200, std::fmod(i * 17.9, 600.0) - 150);
        for (int mode : {-1, 0, 1}) {
            double dOurs = 0, dRef = 0;
            Pnt fOurs, fRef;
            PntLinProjection(mode, q, line, dOurs, fOurs);
            reference(mode, q, line, dRef, fRef);
            // Exact equality is intended, so rearranging the arithmetic in the projection can fail
            // here even if the result is as accurate. The first mismatch ends the test, and the
            // message names its case.
            ASSERT_EQ(dOurs, dRef) << i << " mode " << mode;
            ASSERT_EQ(fOurs.xp, fRef.xp) << i << " mode " << mode;
            ASSERT_EQ(fOurs.yp, fRef.yp) << i << " mode " << mode;
        }
    }

    const DUGA upper = Arc(P(0, 0), 2, 0, 180, true);
    PntDugaProjection(0, P(0, 4), upper, dist, f);
    EXPECT_NEAR(dist, 2, 1e-9);
    ExpectPnt(f, P(0, 2));
    // The foot would fall on the lower half of the circle, off the arc. Horizontally the ends are
    // 1.9 and 2.1 away, so (2, 0) wins.
    PntDugaProjection(1, P(0.1, -4), upper, dist, f);   // below: the nearer end
    ExpectPnt(f, P(2, 0));
    PntDugaProjection(-1, P(0, -4), upper, dist, f);
    EXPECT_EQ(dist, 1e21);
    PntDugaProjection(0, P(0, 0), upper, dist, f);   // at the centre: the start
    ExpectPnt(f, upper.pl1);

    PntOkrProjection(P(0, 5), C(0, 1, 2), dist, f);
    EXPECT_NEAR(dist, 2, 1e-12);
    ExpectPnt(f, P(0, 3));
    // From the centre no direction is preferred, so the point at angle 0 is taken: (0, 1) plus the
    // radius 2 gives (2, 1).
    PntOkrProjection(P(0, 1), C(0, 1, 2), dist, f);   // at the centre: still on the circle
    EXPECT_NEAR(dist, 2, 1e-12);
    ExpectPnt(f, P(2, 1));
}

TEST_F(GeomTest, FeetOfDegenerateSegmentsAreTheInputPoint)
{
    const LIN point = L(2, 2, 2, 2);
    Pnt f = P(9, 9);
    LinFoot(point, P(5, 7), f);
    ExpectPnt(f, P(5, 7));

    LIN perp;
    double len = -1;
    PerpendicularToLin(point, P(5, 7), perp, len);
    EXPECT_EQ(perp, L(5, 7, 5, 7));
    EXPECT_EQ(len, 0);
    // With both coefficients zero the equation describes no line, and the result is again a
    // segment of zero length at the input point.
    PerpendicularToEquation(P(5, 7), perp, 0, 0, 3);
    EXPECT_EQ(perp, L(5, 7, 5, 7));

    Pnt m = P(5, 7);
    MirrorPnt(m, point);
    ExpectPnt(m, P(5, 7));

    // And on a real line.
    LinFoot(L(0, 0, 2, 2), P(0, 2), f);
    ExpectPnt(f, P(1, 1));
    m = P(0, 2);
    MirrorPnt(m, L(0, 0, 2, 2));
    ExpectPnt(m, P(2, 0));
    double a2 = 0, b2 = 0, c2 = 0;
    // The outputs come in the order a, foot, c, b, so the last two are easily swapped. Here the
    // perpendicular is x = 1, and both the input point and the foot must satisfy its equation.
    LinFootEx(L(0, 0, 4, 0), P(1, 3), a2, f, c2, b2);
    ExpectPnt(f, P(1, 0));
    EXPECT_NEAR(a2 * 1 + b2 * 3 + c2, 0, 1e-12);   // the perpendicular passes through P
    EXPECT_NEAR(a2 * f.xp + b2 * f.yp + c2, 0, 1e-12);
    PerpendicularToEquation(P(3, 5), perp, 0, 1, -1);   // y = 1
    ExpectPnt(perp.pl2, P(3, 1));
}

TEST_F(GeomTest, EquationsAndSolving)
{
    double a, b, c;
    // The direction (3, 4) has length 5, so the coefficients are 0.8 and 0.6 in size. Only the
    // unit normal and the two ends are checked, which leaves the overall sign open.
    LinEquation(L(1, 1, 4, 5), a, b, c);
    EXPECT_NEAR(a * a + b * b, 1, 1e-12);
    EXPECT_NEAR(a * 1 + b * 1 + c, 0, 1e-12);
    EXPECT_NEAR(a * 4 + b * 5 + c, 0, 1e-12);
    LinEquation(L(0, 0, 0.0005, 0), a, b, c);   // too short to normalise
    // This is the raw x difference; a normalised equation would have 1 here.
    EXPECT_EQ(b, 0.0005);

    bool ok = true;
    double x = 7, y = 8;
    // x + y = 1 and 2x + 2y = 5 are parallel. Failure is reported through the flag alone, and x
    // and y keep their old values.
    SolveLinear2x2(ok, x, y, 1, 1, 1, 2, 2, 5);
    EXPECT_FALSE(ok);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);
    SolveLinear2x2(ok, x, y, 1, 1, 3, 1, -1, 1);
    EXPECT_TRUE(ok);
    EXPECT_EQ(x, 2);
    EXPECT_EQ(y, 1);
    // The Neg form reads the same numbers as equations equal to zero: x + y + 3 = 0 and x - y + 1
    // = 0, so both signs turn round.
    SolveLinear2x2Neg(ok, x, y, 1, 1, 3, 1, -1, 1);
    EXPECT_EQ(x, -2);
    EXPECT_EQ(y, -1);

    Pnt at = P(9, 9);
    LinEquationIntersect(L(0, 0, 4, 0), ok, at, 1, 0, -3);   // x = 3
    EXPECT_TRUE(ok);
    ExpectPnt(at, P(3, 0));
    LinEquationIntersect(L(0, 0, 4, 0), ok, at, 0, 1, -3);   // parallel
    EXPECT_FALSE(ok);
    // The point is left from the successful call before, so callers have to look at the flag
    // first.
    ExpectPnt(at, P(3, 0));

    ParallelLinEquation(L(0, 0, 2, 1), P(1, 5), a, b, c);
    EXPECT_NEAR(a * 1 + b * 5 + c, 0, 1e-12);
    // (3, 6) is the given point (1, 5) moved by the segment's direction (2, 1), so it must lie on
    // the parallel too.
    EXPECT_NEAR(a * 3 + b * 6 + c, 0, 1e-12);
}

TEST_F(GeomTest, PointHelpers)
{
    Pnt q;
    PolarPnt(P(1, 1), q, Pi / 2, 2);
    EXPECT_EQ(q, P(1, 3));   // cos(pi/2) taken as exactly 0
    q = P(4, 5);
    // The second point is both direction and result: (4, 5) is 5 away from (1, 1), and doubling
    // that offset (3, 4) gives (7, 9).
    PntAtDistance(P(1, 1), q, 10);
    ExpectPnt(q, P(7, 9));
    LIN seg = L(0, 0, 3, 4);
    ExtendLin(seg, 5);
    ExpectPnt(seg.pl2, P(6, 8));
    ExpectPnt(LinThirdPnt(L(0, 0, 3, 6)), P(1, 2));
    // The offset goes to the left of the segment's direction for a positive distance, so 3 from
    // (2, 0) on a line running right gives (2, 3).
    PntOffsetFromLin(L(0, 0, 5, 0), P(2, 0), q, 3);
    ExpectPnt(q, P(2, 3));

    Pnt t = P(2, 1);
    // The offset (1, 0) from the centre turns to (0, 1), doubles to (0, 2) and is added to (10,
    // 20).
    TransformPnt(t, P(1, 1), Pi / 2, 10, 20, 2);   // centre lands on (10, 20)
    ExpectPnt(t, P(10, 22));

    Pnt a = P(5, 1), b = P(2, 3);
    OrderBoxCorners(a, b);
    EXPECT_EQ(a, P(2, 1));
    EXPECT_EQ(b, P(5, 3));
    Pnt lo = P(0, 0), hi = P(0, 0);
    AddPntToBox(P(-1, 4), lo, hi);
    EXPECT_EQ(lo, P(-1, 0));
    EXPECT_EQ(hi, P(0, 4));

    // Ties within the tolerance go to the lower y (or the smaller x).
    Pnt left = P(0, 5), right = P(0, 5), low = P(0, 5), high = P(0, 5);
    // The x values 0.0005 and 0 tie within 0.001, so the lower y takes both left and right. For
    // the highest point the tie is in y: below, 5.0001 against 5 is decided by the smaller x, -3.
    UpdateExtremePnts(P(0.0005, 2), left, right, low, high);
    EXPECT_EQ(left, P(0.0005, 2));
    EXPECT_EQ(right, P(0.0005, 2));
    EXPECT_EQ(low, P(0.0005, 2));
    EXPECT_EQ(high, P(0, 5));
    UpdateExtremePnts(P(-3, 5.0001), left, right, low, high);
    EXPECT_EQ(left, P(-3, 5.0001));
    EXPECT_EQ(high, P(-3, 5.0001));
}

TEST_F(GeomTest, ArcThroughThreePoints)
{
    struct Case { Pnt S, M, E; bool Ccw; } cases[] = {
        {P(1, 0), P(0, 1), P(-1, 0), true},
        {P(1, 0), P(0, -1), P(-1, 0), false},
        {P(0, -1), P(1, 0), P(0, 1), true},     // through angle 0
        {P(0, 1), P(1, 0), P(0, -1), false},
    };
    for (const Case &c : cases) {
        bool ok = false;
        DUGA d;
        DugaBy3Pnt(c.S, c.M, c.E, ok, d);
        ASSERT_TRUE(ok);
        ExpectPnt(d.pl3, P(0, 0));
        // The ends must be exact copies of the input, while the computed centre may carry
        // rounding. The middle point decides only the direction.
        EXPECT_EQ(d.pl1, c.S);
        EXPECT_EQ(d.pl2, c.E);
        EXPECT_EQ(d.ORN, c.Ccw);
        EXPECT_TRUE(PntOnDuga(c.M, d));
    }
    bool ok = true;
    DUGA untouched = Arc(P(7, 7), 1, 0, 90, true);
    const DUGA before = untouched;
    DugaBy3Pnt(P(0, 0), P(1, 1), P(2, 2), ok, untouched);
    EXPECT_FALSE(ok);
    // Points on one line have no circle through them; the arc passed in must come back unchanged.
    EXPECT_EQ(untouched, before);
}

TEST_F(GeomTest, OrthoSnapWithinTheZone)
{
    TDraftState &s = DraftState();
    s.OrthoZone = 7;
    const Pnt base = P(1, 1);
    // Builds a point 10 away from the base at the given angle, so each case below can be read as
    // its distance in degrees from the nearest axis.
    const auto at = [&](double Deg) { return P(1 + 10 * std::cos(Deg * Pi / 180), 1 + 10 * std::sin(Deg * Pi / 180)); };

    Pnt q = at(95);
    OrthoSnap(base, q);
    // 95 degrees is 5 off the vertical and inside the zone of 7. Only x is set to that of the
    // base; y stays, so the length along the axis is kept.
    EXPECT_EQ(q.xp, 1);
    EXPECT_EQ(q.yp, at(95).yp);
    EXPECT_TRUE(s.OrthoSnapped);
    EXPECT_EQ(s.OrthoSnapLin, (LIN{base, q}));

    q = at(100);
    OrthoSnap(base, q);
    EXPECT_EQ(q, at(100));
    // 354 degrees is 6 short of a full turn, so the zone has to work across the jump from 360 to
    // 0.
    q = at(354);
    OrthoSnap(base, q);
    EXPECT_EQ(q.yp, 1);

    // A zone past 45 degrees: the nearer axis only, never the point itself.
    s.OrthoZone = 60;
    // 40 degrees is within 60 of both axes. Snapping to both would collapse the point onto the
    // base, so only the horizontal, 40 away against 50, may win.
    q = at(40);
    OrthoSnap(base, q);
    EXPECT_EQ(q.yp, 1);
    EXPECT_EQ(q.xp, at(40).xp);
}

TEST_F(GeomTest, OrthoSnapStaysOnItsThread)
{
    std::thread worker([] {
        DraftState().OrthoZone = 7;
        // About 1.1 degrees off the vertical, so the snap does take place in the worker. The flag
        // checked afterwards is this thread's own and must stay clear.
        Pnt q{0.1, 5};
        OrthoSnap(Pnt(), q);
    });
    worker.join();
    EXPECT_FALSE(DraftState().OrthoSnapped);
}

} // namespace
