// Clean-up of hidden-line views: collinear fusion by the three routes, arcs
// and circles from equal chords, hidden lines under visible ones, the trees'
// leaf sizes and the progress of the trees. Line sets compare as sets.
#include "drawings/DrawingsObjects3DHLOptimizer.h"

#include "geometry/Geometry2DElemList.h"
#include "geometry/Geometry2DElements.h"
#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <deque>
#include <numbers>

using namespace drawings;

namespace {

using HLSeg = std::array<double, 4>;

// Line makes the line objects and FStore owns them; a THLLines list holds only pointers to them.
// Lists may therefore be copied and fused freely within a test, but none may be used after FStore
// is cleared.
class HLLinesTest : public ::testing::Test
{
protected:
    THLLine *Line(double x1, double y1, double x2, double y2)
    {
        return &FStore.emplace_back(TVector3d(x1, y1, 0), TVector3d(x2, y2, 0), nullptr);
    }
    THLLines List(std::initializer_list<THLLine *> L)
    {
        THLLines r;
        for (THLLine *l : L)
            r.Add(l);
        return r;
    }
    // The lines as ordered segments rounded to 1e-4, sorted.
    static std::vector<HLSeg> Set(const THLLines &L)
    {
        std::vector<HLSeg> out;
        for (const THLLine *l : L) {
            // Works on copies of the ends, so comparing never turns a line itself. The end with
            // the smaller x comes first, then the smaller y: (3,5)-(3,1) is listed as 3, 1, 3, 5.
            TVector3d a = l->Pos1, b = l->Pos2;
            if (std::tie(b.x, b.y) < std::tie(a.x, a.y))
                std::swap(a, b);
            const auto r = [](double v) { return std::round(v * 1e4) / 1e4 + 0.0; };
            out.push_back({r(a.x), r(a.y), r(b.x), r(b.y)});
        }
        // Duplicates stay in, so two equal results also have equal numbers of lines.
        std::sort(out.begin(), out.end());
        return out;
    }
    // A polygon of Count equal chords of the circle (Cx, Cy, R) from angle
    // A0 by Step; every other chord reversed when Alternate.
    std::vector<THLLine *> Chords(double Cx, double Cy, double R, double A0, double Step, int Count,
                                  bool Alternate = false)
    {
        std::vector<THLLine *> out;
        for (int i = 0; i < Count; ++i) {
            // Each angle is computed from i and not summed up, so errors don't grow along the
            // polygon. Neighbouring chords meet to within rounding, not always bit for bit.
            const double a = A0 + Step * i, b = a + Step;
            double x1 = Cx + R * std::cos(a), y1 = Cy + R * std::sin(a);
            double x2 = Cx + R * std::cos(b), y2 = Cy + R * std::sin(b);
            // Turns the chords with odd i, so that starts meet starts and ends meet ends along the
            // polygon.
            if (Alternate && i % 2)
                std::swap(x1, x2), std::swap(y1, y2);
            out.push_back(Line(x1, y1, x2, y2));
        }
        return out;
    }
    // A deque, because adding at its end leaves the addresses of earlier elements valid; a vector
    // would move them and break the pointers already in the lists.
    std::deque<THLLine> FStore;
};

enum class HLRoute { Contour, ByPoint, ByLines };

void HLFuse(THLLines &L, HLRoute Route)
{
    switch (Route) {
    case HLRoute::Contour: L.FuseContour(); break;
    case HLRoute::ByPoint: L.FuseByPointKD({}); break;
    case HLRoute::ByLines: L.FuseByLinesKD({}); break;
    }
}

const char *HLRouteName(HLRoute R)
{
    return R == HLRoute::Contour ? "FuseContour" : R == HLRoute::ByPoint ? "FuseByPointKD" : "FuseByLinesKD";
}

} // namespace

TEST_F(HLLinesTest, CollinearFusionByEveryRoute)
{
    // Each pair is a unit direction with the given cosine to the x axis. For 0.9999995 the sine is
    // about 0.001, so a line of length 10 ends 0.01 off the axis; for 0.9999 it is about 0.014 and
    // the end is 0.14 off. In the first case the fused line follows the slanted one out to x = 10,
    // where y is 10 * s / c, but by the point route it stays on the axis.
    const double c = 0.9999995, s = std::sqrt(1 - c * c);
    const double c2 = 0.9999, s2 = std::sqrt(1 - c2 * c2);
    struct Case
    {
        const char *Name;
        std::vector<HLSeg> In, Out;
        // The point route takes the other line as the reference.
        std::vector<HLSeg> OutByPoint = {};
    };
    // The cases bracket the tolerances from both sides: a gap of 0.0005 closes and one of 0.002
    // stays, the smaller angle fuses and the larger does not. Lines that point in opposite
    // directions must still join.
    const std::vector<Case> cases = {
        {"gap 0.0005", {{0, 0, 1, 0}, {1.0005, 0, 2, 0}}, {{0, 0, 2, 0}}},
        {"gap 0.002", {{0, 0, 1, 0}, {1.002, 0, 2, 0}}, {{0, 0, 1, 0}, {1.002, 0, 2, 0}}},
        {"vertical, reversed", {{3, 5, 3, 1}, {3, 5, 3, 9}}, {{3, 1, 3, 9}}},
        {"|cos| 0.9999995", {{0, 0, 10, 0}, {0, 0, 10 * c, 10 * s}}, {{0, 0, 10, 10 * s / c}}, {{0, 0, 10, 0}}},
        {"|cos| 0.9999", {{0, 0, 10, 0}, {0, 0, 10 * c2, 10 * s2}}, {{0, 0, 10, 0}, {0, 0, 10 * c2, 10 * s2}}},
        {"a chain of three", {{0, 0, 1, 1}, {2, 2, 1, 1}, {2, 2, 3, 3}}, {{0, 0, 3, 3}}},
        {"parallel apart", {{0, 0, 5, 0}, {0, 0.01, 5, 0.01}}, {{0, 0, 5, 0}, {0, 0.01, 5, 0.01}}},
        {"crossing", {{0, 0, 5, 0}, {2, -1, 2, 1}}, {{0, 0, 5, 0}, {2, -1, 2, 1}}},
    };
    for (const HLRoute route : {HLRoute::Contour, HLRoute::ByPoint, HLRoute::ByLines})
        for (const Case &k : cases) {
            THLLines l;
            for (const HLSeg &s : k.In)
                l.Add(Line(s[0], s[1], s[2], s[3]));
            HLFuse(l, route);
            // An empty OutByPoint means that the point route has the same result as the others.
            const auto &out = route == HLRoute::ByPoint && !k.OutByPoint.empty() ? k.OutByPoint : k.Out;
            // The expected segments go through Line and Set too, so both sides get the same
            // rounding and order of ends.
            THLLines expected;
            for (const HLSeg &s : out)
                expected.Add(Line(s[0], s[1], s[2], s[3]));
            EXPECT_EQ(Set(l), Set(expected)) << HLRouteName(route) << ": " << k.Name;
            for (const THLLine *x : l)
                EXPECT_EQ(x->Pos1.z, 0) << HLRouteName(route) << ": " << k.Name;
        }
    // Overlapping without a common end: the point route leaves them, the
    // others fuse.
    for (const HLRoute route : {HLRoute::Contour, HLRoute::ByPoint, HLRoute::ByLines}) {
        THLLines l = List({Line(0, 0, 6, 0), Line(4, 0, 10, 0)});
        HLFuse(l, route);
        EXPECT_EQ(Set(l).size(), route == HLRoute::ByPoint ? 2u : 1u) << HLRouteName(route);
    }
}

TEST_F(HLLinesTest, ShortLinesVanishFromTheTreeRoutes)
{
    for (const HLRoute route : {HLRoute::Contour, HLRoute::ByPoint, HLRoute::ByLines}) {
        // The first line is about 0.0007 long and the last 0.0009, both under 0.001. The tree
        // routes drop them and keep the unit line; the contour route keeps all three.
        THLLines l = List({Line(0, 0, 0.0005, 0.0005), Line(5, 5, 6, 5), Line(7, 7, 7.0009, 7)});
        HLFuse(l, route);
        EXPECT_EQ(l.Count(), route == HLRoute::Contour ? 3 : 1) << HLRouteName(route);
    }
}

TEST_F(HLLinesTest, ManyLinesFuseLikeFew)
{
    // 600 pieces of 30 lines, shuffled: every tree splits, and each line
    // comes out whole.
    THLLines l;
    std::vector<THLLine *> all;
    // Line k starts at (k, 0) in the direction 0.1 * k + 0.0123 and consists of 20 unit pieces
    // laid end to end, so no two lines share a direction or a start.
    for (int k = 0; k < 30; ++k)
        for (int i = 0; i < 20; ++i) {
            // Directions clear of the trees' bisectors.
            const double a = k * 0.1 + 0.0123;
            const double x0 = i, x1 = i + 1.0;
            all.push_back(Line(x0 * std::cos(a) + k, x0 * std::sin(a), x1 * std::cos(a) + k, x1 * std::sin(a)));
        }
    // 7919 has no common factor with 600, so the stride visits each index exactly once: 0, 119,
    // 238 and so on. Neighbouring pieces are thus far apart in the list.
    for (size_t i = 0; i < all.size(); ++i)
        l.Add(all[(i * 7919) % all.size()]);
    THLLines byPoint = l, byLines = l;
    byPoint.FuseByPointKD({});
    byPoint.FuseByLinesKD({});
    byLines.FuseByLinesKD({});
    EXPECT_EQ(byLines.Count(), 30);
    EXPECT_EQ(byPoint.Count(), 30);
    // LineDir is the whole vector from end to end, not a unit one, so 20 pieces of length 1 give
    // 20.
    for (const THLLine *x : byLines)
        EXPECT_NEAR(std::hypot(x->LineDir.x, x->LineDir.y), 20, 1e-6);
}

TEST_F(HLLinesTest, LeavesHoldAt194)
{
    struct Case
    {
        int Count;
        bool Coincide, Split;
    };
    // 194 records stay in one leaf and 195 split, unless they practically coincide: at steps of
    // 1e-6 the 195 records spread over only 0.000194, and the node stays whole however many it
    // holds.
    for (const Case c : {Case{194, false, false}, {195, false, true}, {195, true, false}}) {
        // Sized once up front, since the node keeps pointers to the elements.
        std::vector<TDrHLTreePoint> recs(size_t(c.Count));
        TDrHLTreePointNode node;
        for (int i = 0; i < c.Count; ++i) {
            // Only x varies, from 0 to 194 in the splitting case, so axis 0 is the only one that
            // can separate the points.
            recs[size_t(i)].x = c.Coincide ? 1 + i * 1e-6 : i;
            recs[size_t(i)].y = 2;
            node.FPoints.push_back(&recs[size_t(i)]);
        }
        node.Split();
        EXPECT_TRUE(node.FCalced);
        EXPECT_EQ(node.FSplitted, c.Split) << "points " << c.Count << " " << c.Coincide;
        if (c.Split) {
            EXPECT_EQ(node.FSplitAxis, 0);
            EXPECT_EQ(node.FChildL->FLevel, 1);
            // Split also writes into each record the leaf that holds it. The lowest and highest x
            // land on different sides, so neither child has more than 194 records and neither
            // splits again; the records point straight at the root's children.
            EXPECT_EQ(recs[0].Node, node.FChildL.get());
            EXPECT_EQ(recs.back().Node, node.FChildR.get());
        }

        TDrHLTreeLinesAngleNode angles;
        TDrHLTreeLinesParallelNode offsets;
        // The same limit holds for the two line trees. In the splitting case the directions run
        // from 0.5 to 0.694 radians and the offsets from 3 to 4.94. The offsets are handed in
        // directly and are not derived from the lines, which all start at the origin.
        for (int i = 0; i < c.Count; ++i) {
            const double a = c.Coincide ? 0.5 : 0.5 + i * 0.001;
            THLLine *l = Line(0, 0, std::cos(a), std::sin(a));
            angles.FLines.emplace_back(l, T2DPoint{std::cos(a), std::sin(a)});
            offsets.FLines.emplace_back(l, c.Coincide ? 3 + i * 1e-6 : 3 + i * 0.01);
        }
        angles.Split();
        offsets.Split();
        EXPECT_EQ(angles.FSplitted, c.Split) << "directions " << c.Count << " " << c.Coincide;
        EXPECT_EQ(offsets.FSplitted, c.Split) << "offsets " << c.Count << " " << c.Coincide;
    }
}

TEST_F(HLLinesTest, PointRecordAxes)
{
    TDrHLTreePoint p;
    p.SetVal(0, 4);
    p.SetVal(1, 5);
    EXPECT_EQ(p.GetVal(0), 4);
    EXPECT_EQ(p.GetVal(1), 5);
    // The values just outside the valid axes 0 and 1. GetVal is called in a try block so that the
    // message can be checked as well; ADD_FAILURE is reached only if it returns.
    for (const int axis : {-1, 2}) {
        try {
            p.GetVal(axis);
            ADD_FAILURE() << axis;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Invalid axis"));
        }
        EXPECT_THROW(p.SetVal(axis, 1), Exception);
    }
}

TEST_F(HLLinesTest, CancelSkipsWorkButKeepsTheLines)
{
    THLLines l;
    // Two rows of 300 unit pieces, at y = 0 and y = 5. With 600 lines the trees have to split, so
    // there are child nodes to report progress.
    for (int i = 0; i < 300; ++i) {
        l.Add(Line(i, 0, i + 1, 0));
        l.Add(Line(i, 5, i + 1, 5));
    }
    std::vector<double> reports;
    // Asks to cancel at every report, from the very first. Both trees write to the same vector,
    // which is why it is cleared between them.
    const THLProgressEvent cancel = [&](double P, bool &Cancel) {
        reports.push_back(P);
        Cancel = true;
    };
    THLLines a = l, b = l;
    a.FuseByPointKD(cancel);
    EXPECT_EQ(a.Count(), 600);
    // Reports keep coming after the first cancel, so a callback must be ready to be called again.
    ASSERT_GE(reports.size(), 3u);
    // The root reports 100, its left child half of that through it.
    EXPECT_EQ(reports[0], 100);
    EXPECT_EQ(reports[1], 50);
    reports.clear();
    b.FuseByLinesKD(cancel);
    EXPECT_EQ(b.Count(), 600);
    EXPECT_FALSE(reports.empty());
    // Without cancel they come to two lines.
    a.FuseByLinesKD({});
    // Fusing the cancelled list again shows that the cancelled pass left its lines fit for use,
    // not merely the right number of them.
    EXPECT_EQ(a.Count(), 2);
}

TEST_F(HLLinesTest, ChordsBecomeCirclesAndArcs)
{
    const double pi = std::numbers::pi;
    struct Case
    {
        const char *Name;
        int Chords;
        double Step;
        bool Alternate;
        // Lines is the number of chords left unfused; the unrelated line is added to it in the
        // check.
        int Lines, Circles, Arcs;
    };
    // Twelve steps of 30 degrees close into a circle. Seven steps of 15 degrees make an arc of 105
    // degrees, while six, covering 90, stay lines: seven chords is the fewest that become an arc
    // here.
    for (const Case c : {Case{"closed 12-gon", 12, 2 * pi / 12, false, 0, 1, 0},
                         {"closed 12-gon, mixed directions", 12, 2 * pi / 12, true, 0, 1, 0},
                         {"7 chords", 7, pi / 12, false, 0, 0, 1},
                         {"7 chords, mixed directions", 7, pi / 12, true, 0, 0, 1},
                         {"6 chords", 6, pi / 12, false, 6, 0, 0}}) {
        // Frees the lines of the previous case. The lists that pointed to them ended with that
        // pass of the loop, so this must stay ahead of the new list.
        FStore.clear();
        THLLines l;
        for (THLLine *x : Chords(10, 20, 5, 0.3, c.Step, c.Chords, c.Alternate))
            l.Add(x);
        // A line away from the circle, which must come through unchanged. The chords reach no
        // further than x = 15, so it is last in the sorted set.
        THLLine *other = Line(100, 100, 101, 100);
        l.Add(other);
        T2DElemList out;
        l.FuseLinesToArcsAndCircles({}, out);
        EXPECT_EQ(l.Count(), c.Lines + 1) << c.Name;
        int circles = 0, arcs = 0;
        for (int i = 0; i < out.Count(); ++i) {
            const T2DElement *e = out.Objects(i);
            if (const auto *ci = dynamic_cast<const T2DCircle *>(e)) {
                ++circles;
                EXPECT_NEAR(ci->Center.x, 10, 1e-6) << c.Name;
                EXPECT_NEAR(ci->Center.y, 20, 1e-6) << c.Name;
                EXPECT_NEAR(ci->CirRadius, 5, 1e-6) << c.Name;
            } else if (const auto *a = dynamic_cast<const T2DArc *>(e)) {
                ++arcs;
                EXPECT_NEAR(a->ArcRadius(), 5, 1e-6) << c.Name;
                // The angle is the whole sweep, 7 * pi / 12 or about 1.83 radians, whichever way
                // the single chords ran.
                EXPECT_NEAR(a->ArcAngle(), c.Step * c.Chords, 1e-6) << c.Name;
            }
        }
        EXPECT_EQ(circles, c.Circles) << c.Name;
        EXPECT_EQ(arcs, c.Arcs) << c.Name;
        EXPECT_EQ(Set(l).back(), (HLSeg{100, 100, 101, 100})) << c.Name;
        // Every line's direction agrees with its ends, turned or not.
        for (const THLLine *x : l) {
            EXPECT_EQ(x->LineDir.x, x->Pos2.x - x->Pos1.x) << c.Name;
            EXPECT_EQ(x->LineDir.y, x->Pos2.y - x->Pos1.y) << c.Name;
        }
    }
}

TEST_F(HLLinesTest, ChordsOfUnequalLengthDoNotChain)
{
    // 12 chords on one circle alternating by 0.002 in length.
    const double r = 5, la = 2.5, lb = 2.502;
    // The angle of a chord of length l is 2 * asin(l / 2r): about 0.50536 and 0.50577 here.
    const double a = 2 * std::asin(la / (2 * r)), b = 2 * std::asin(lb / (2 * r));
    // Scale the two angles so that they close the circle.
    const double k = 2 * std::numbers::pi / (6 * (a + b));
    THLLines l;
    double t = 0;
    for (int i = 0; i < 12; ++i) {
        const double step = (i % 2 ? b : a) * k;
        l.Add(Line(r * std::cos(t), r * std::sin(t), r * std::cos(t + step), r * std::sin(t + step)));
        t += step;
    }
    T2DElemList out;
    l.FuseLinesToArcsAndCircles({}, out);
    EXPECT_EQ(out.Count(), 0);
    EXPECT_EQ(l.Count(), 12);
}

TEST_F(HLLinesTest, HiddenUnderVisible)
{
    struct Case
    {
        const char *Name;
        HLSeg Hidden;
        bool Stays;
    };
    // A hidden line goes only when a visible one covers its full length to within the tolerance:
    // an overrun of 0.0005 at both ends is accepted, while one of 0.01 at a single end keeps the
    // line.
    const Case cases[] = {
        {"inside", {2, 0, 5, 0}, false},
        {"the same, reversed", {10, 0, 0, 0}, false},
        {"within the tolerance", {-0.0005, 0, 10.0005, 0}, false},
        {"0.01 beyond", {8, 0, 10.01, 0}, true},
        {"beside", {2, 0.01, 5, 0.01}, true},
        {"across", {5, -1, 5, 1}, true},
    };
    for (const Case &c : cases) {
        THLLine *v = Line(0, 0, 10, 0);
        THLLines visible = List({v, Line(0, 3, 10, 3)});
        THLLines hidden = List({Line(c.Hidden[0], c.Hidden[1], c.Hidden[2], c.Hidden[3])});
        visible.RemoveInvisibleUnderVisible(hidden);
        EXPECT_EQ(hidden.Count(), c.Stays ? 1 : 0) << c.Name;
        EXPECT_EQ(visible.Count(), 2) << c.Name;
        // Compares pointers: the visible list must keep its own line objects in their order, not
        // equal copies.
        EXPECT_EQ(visible[0], v) << c.Name;
    }
}

TEST_F(HLLinesTest, Gabarits)
{
    // Both corners start at 1 to show that an empty list sets them to zero and does not leave them
    // as they were.
    T2DPoint mn{1, 1}, mx{1, 1};
    THLLines().Gabarits(mn, mx);
    EXPECT_EQ(mn.x, 0);
    EXPECT_EQ(mx.y, 0);
    // The extremes are spread over both lines and both of their ends, so a box taken from the
    // first ends or from one line alone would fail.
    THLLines l = List({Line(3, -2, 1, 4), Line(-5, 0, 0, 1)});
    l.Gabarits(mn, mx);
    EXPECT_EQ(mn.x, -5);
    EXPECT_EQ(mn.y, -2);
    EXPECT_EQ(mx.x, 3);
    EXPECT_EQ(mx.y, 4);
}
