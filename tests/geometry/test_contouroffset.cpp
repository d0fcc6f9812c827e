#include "geometry/ContourOffset2d.h"

#include "geometry/GeomAlgorithm2d.h"
#include "geometry/OffsetKites2d.h"
#include "geometry/OffsetPieces2d.h"
#include "geometry/OffsetSource2d.h"

#include "ContourChecks2d.h"
#include "ContourDigest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace {


void ExpectPoint(const T2DPoint &got, const T2DPoint &want, double tol = 1e-9)
{
    EXPECT_NEAR(got.x, want.x, tol) << "y " << got.y << " want " << want.y;
    EXPECT_NEAR(got.y, want.y, tol) << "x " << got.x << " want " << want.x;
}

// Each element ends where the next one starts, the last where the first
// starts.
void ExpectClosedChain(const T2DElemList &l)
{
    ASSERT_GT(l.Count(), 1);
    for (int i = 0; i < l.Count(); ++i) {
        const T2DPoint e = EndOf(*l.Objects(i)), s = StartOf(*l.Objects((i + 1) % l.Count()));
        EXPECT_LT(Distance2D(e, s), GeomAccuracy) << "gap after element " << i;
    }
}

std::vector<T2DPoint> Corners(const T2DElemList &l)
{
    std::vector<T2DPoint> pts;
    for (const T2DElement *e : l)
        pts.push_back(StartOf(*e));
    std::sort(pts.begin(), pts.end(), [](const T2DPoint &a, const T2DPoint &b) {
        return a.x < b.x - 1e-9 || (std::abs(a.x - b.x) <= 1e-9 && a.y < b.y);
    });
    return pts;
}

void ExpectCorners(const T2DElemList &l, std::vector<T2DPoint> want)
{
    const std::vector<T2DPoint> got = Corners(l);
    std::sort(want.begin(), want.end(), [](const T2DPoint &a, const T2DPoint &b) {
        return a.x < b.x - 1e-9 || (std::abs(a.x - b.x) <= 1e-9 && a.y < b.y);
    });
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        ExpectPoint(got[i], want[i], 1e-7);
}

// A caller's tag object.
class TTag : public TObject
{
};

// ---------------------------------------------------------------------------
// Offsetting one element

TEST(OffsetElement, LineWithAndWithoutCaps)
{
    T2DElemList list;
    OffsetElement(T2DLine({0, 0}, {10, 0}), list, false, 2, {0, 0});
    ASSERT_EQ(list.Count(), 1);
    const T2DLine &l = list.First()->AsLine();
    ExpectPoint(l.Pos1, {0, 2});
    ExpectPoint(l.Pos2, {10, 2});
    EXPECT_EQ(l.Data, &l);   // a genuine offset piece refers to itself

    list.Clear();
    OffsetElement(T2DLine({0, 0}, {10, 0}), list, true, 2, {0, 0});
    ASSERT_EQ(list.Count(), 3);
    const T2DArc &c1 = list.Objects(0)->AsArc();
    const T2DArc &c2 = list.Objects(2)->AsArc();
    // The caps run clockwise around the ends, behind the start and ahead of
    // the end, and connect to the offset line.
    ExpectPoint(c1.Center, {0, 0});
    ExpectPoint(c1.Pos1, {0, -2});
    ExpectPoint(c1.Pos2, {0, 2});
    EXPECT_FALSE(c1.ArcDir);
    ExpectPoint(c1.ArcCenter(), {-2, 0});
    ExpectPoint(c2.Center, {10, 0});
    ExpectPoint(c2.Pos1, {10, 2});
    ExpectPoint(c2.Pos2, {10, -2});
    ExpectPoint(c2.ArcCenter(), {12, 0});
    EXPECT_EQ(c1.Data, nullptr);
    EXPECT_EQ(c2.Data, nullptr);
    EXPECT_EQ(list.Objects(1)->Data, list.Objects(1));

    // A negative distance goes to the right.
    list.Clear();
    OffsetElement(T2DLine({0, 0}, {0, 10}), list, false, -3, {0, 0});
    ExpectPoint(list.First()->AsLine().Pos1, {3, 0});
    ExpectPoint(list.First()->AsLine().Pos2, {3, 10});
}

TEST(OffsetElement, Arcs)
{
    struct TCase
    {
        bool Ccw;
        double Dist;
        double Radius;   // of the offset arc; 0: none
    } cases[] = {
        {true, 3, 7},     // left of a counter-clockwise arc: towards the centre
        {false, 3, 13},   // left of a clockwise arc: away from it
        {true, -3, 13},
        {false, -3, 7},
        {true, 9.99, 0.01},
        {true, 10, 0},    // the radius would vanish
        {true, 12, 0},
        {false, -10, 0},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "ccw " << c.Ccw << " dist " << c.Dist);
        const T2DArc src = c.Ccw ? T2DArc({10, 0}, {0, 10}, {0, 0}, true) : T2DArc({0, 10}, {10, 0}, {0, 0}, false);
        T2DElemList list;
        OffsetElement(src, list, false, c.Dist, {0, 0});
        if (c.Radius == 0) {
            EXPECT_EQ(list.Count(), 0);
            continue;
        }
        ASSERT_EQ(list.Count(), 1);
        const T2DArc &a = list.First()->AsArc();
        EXPECT_EQ(a.ArcDir, src.ArcDir);
        ExpectPoint(a.Center, {0, 0});
        EXPECT_NEAR(a.ArcRadius(), c.Radius, 1e-9);
        EXPECT_NEAR(Distance2D(a.Pos2, {0, 0}), c.Radius, 1e-9);
        EXPECT_NEAR(a.ArcAngle(), Pi / 2, 1e-9);
        EXPECT_EQ(a.Data, &a);
    }
}

TEST(OffsetElement, CapsOfAShortArcCrossEachOther)
{
    // A 270 degree arc of radius 10 offset 8 inwards: the caps of radius 8
    // behind its start and ahead of its end cross twice; each is split at
    // the crossings so that the pieces meet there.
    const T2DArc src(PolarPoint2D({0, 0}, 10, 0), PolarPoint2D({0, 0}, 10, 1.5 * Pi), {0, 0}, true);
    T2DElemList list;
    OffsetElement(src, list, true, 8, {0, 0});
    ASSERT_EQ(list.Count(), 5);
    const T2DArc &a1 = list.Objects(0)->AsArc(), &off = list.Objects(1)->AsArc(), &a2 = list.Objects(2)->AsArc();
    const T2DArc &r1 = list.Objects(3)->AsArc(), &r2 = list.Objects(4)->AsArc();
    EXPECT_NEAR(off.ArcRadius(), 2, 1e-9);
    T2DPoint f, g;
    ASSERT_EQ(IntersectCircles2D(src.Pos1, src.Pos2, 8, 8, f, g), 2);
    if (Distance2D(g, {0, 0}) > Distance2D(f, {0, 0}))
        std::swap(f, g);
    // A1 ends and A2 starts at the crossing farther from the centre; the
    // rests of the caps meet at the nearer one.
    ExpectPoint(a1.Pos2, f);
    ExpectPoint(a2.Pos1, f);
    ExpectPoint(r1.Pos1, g);
    ExpectPoint(r2.Pos2, g);
    ExpectPoint(a1.Pos1, PolarPoint2D(src.Pos1, 8, 0));
    ExpectPoint(r1.Pos2, PolarPoint2D(src.Pos1, 8, Pi));
    for (const T2DArc *c : {&a1, &a2, &r1, &r2}) {
        EXPECT_FALSE(c->ArcDir);
        EXPECT_EQ(c->Data, nullptr);
    }

    // Without an offset arc (inwards by more than the radius) the two caps
    // simply end at the crossing farther from the second cap's end.
    list.Clear();
    const T2DArc small(PolarPoint2D({0, 0}, 5, 0), PolarPoint2D({0, 0}, 5, Pi / 2), {0, 0}, true);
    OffsetElement(small, list, true, 6, {0, 0});
    ASSERT_EQ(list.Count(), 2);
    const T2DArc &c1 = list.Objects(0)->AsArc(), &c2 = list.Objects(1)->AsArc();
    ASSERT_EQ(IntersectCircles2D(small.Pos1, small.Pos2, 6, 6, f, g), 2);
    const T2DPoint want = Distance2D(f, c2.Pos2) > Distance2D(g, c2.Pos2) ? f : g;
    ExpectPoint(c1.Pos2, want);
    ExpectPoint(c2.Pos1, want);
}

TEST(OffsetElement, CircleRuleAndOtherKinds)
{
    // The circle grows when "RefPoint strictly inside" differs from Dir
    // (the reverse of the rule of a contour made of one circle).
    struct TCase
    {
        bool Dir;
        T2DPoint Ref;
        double Dist;
        double Radius;   // 0: nothing
    } cases[] = {
        {false, {0, 0}, 3, 13},   {true, {0, 0}, 3, 7},     {false, {20, 0}, 3, 7},
        {true, {20, 0}, 3, 13},   {false, {10, 0}, 3, 7},   // on the circle: not strictly inside
        {true, {0, 0}, 10, 0},    {true, {0, 0}, 9.9995, 0}, {true, {0, 0}, 9.998, 0.002},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "dir " << c.Dir << " dist " << c.Dist);
        T2DCircle src({0, 0}, 10);
        src.Dir = c.Dir;
        T2DElemList list;
        OffsetElement(src, list, true, c.Dist, c.Ref);
        if (c.Radius == 0) {
            EXPECT_EQ(list.Count(), 0);
            continue;
        }
        ASSERT_EQ(list.Count(), 1);   // no caps
        EXPECT_NEAR(list.First()->AsCircle().CirRadius, c.Radius, 1e-9);
        EXPECT_EQ(list.First()->AsCircle().Dir, c.Dir);
    }

    T2DElemList list, inner;
    inner.AddLine(0, 0, 1, 0);
    OffsetElement(inner, list, true, 1, {0, 0});
    OffsetElement(T2DEllipse(), list, true, 1, {0, 0});
    EXPECT_EQ(list.Count(), 0);
}

TEST(OffsetMidPoint, EveryKind)
{
    T2DPoint p;
    OffsetMidPoint(T2DLine({0, 0}, {10, 0}), p, 2);
    ExpectPoint(p, {5, 2});
    OffsetMidPoint(T2DArc({10, 0}, {-10, 0}, {0, 0}, true), p, 2);
    ExpectPoint(p, {0, 8});
    OffsetMidPoint(T2DArc({-10, 0}, {10, 0}, {0, 0}, false), p, 2);
    ExpectPoint(p, {0, 12});
    T2DCircle c({1, 1}, 3);
    OffsetMidPoint(c, p, 1);
    ExpectPoint(p, {3, 1});
    c.Dir = true;
    OffsetMidPoint(c, p, 1);
    ExpectPoint(p, {5, 1});
    EXPECT_THROW(OffsetMidPoint(T2DEllipse(), p, 1), E2DError);
    EXPECT_THROW(OffsetMidPoint(T2DElemList(), p, 1), E2DError);
}

// ---------------------------------------------------------------------------
// Corners

TEST(TrimOffsetCorner, LinesAndArcs)
{
    {
        // Crossing segments: both cut back to the crossing.
        T2DLine a({0, 0}, {10, 0}), b({8, -2}, {8, 10});
        EXPECT_TRUE(TrimOffsetCorner(a, b));
        ExpectPoint(a.Pos2, {8, 0});
        ExpectPoint(b.Pos1, {8, 0});
    }
    {
        // Segments that stop short: extended to the lines' crossing.
        T2DLine a({0, 0}, {5, 0}), b({8, 2}, {8, 10});
        EXPECT_TRUE(TrimOffsetCorner(a, b));
        ExpectPoint(a.Pos2, {8, 0});
        ExpectPoint(b.Pos1, {8, 0});
    }
    {
        // Parallel lines never meet.
        T2DLine a({0, 0}, {5, 0}), b({6, 1}, {10, 1});
        EXPECT_FALSE(TrimOffsetCorner(a, b));
        ExpectPoint(a.Pos2, {5, 0});
        ExpectPoint(b.Pos1, {6, 1});
    }
    {
        // A first line extended onto the arc's circle, at the point nearer to
        // its end.
        T2DLine a({0, 0}, {5, 0});
        T2DArc b({10, 2}, {10, -2}, {10, 0}, true);
        EXPECT_TRUE(TrimOffsetCorner(a, b));
        ExpectPoint(a.Pos2, {8, 0});
        ExpectPoint(b.Pos1, {8, 0});
        EXPECT_NEAR(b.ArcRadius(), 2, 1e-12);
    }
    {
        // The circle lies behind a first line's start: no corner.
        T2DLine a({0, 0}, {5, 0});
        T2DArc b({-10, 2}, {-10, -2}, {-10, 0}, true);
        EXPECT_FALSE(TrimOffsetCorner(a, b));
    }
    {
        // An arc followed by a line that starts beyond it: the line is
        // extended backwards onto the circle.
        T2DArc a({0, -5}, {5, 0}, {0, 0}, true);
        T2DLine b({8, 0}, {8, 10});
        EXPECT_FALSE(TrimOffsetCorner(a, b));   // x = 8 misses the circle
        T2DLine c({3, 10}, {3, 20});
        EXPECT_TRUE(TrimOffsetCorner(a, c));
        ExpectPoint(a.Pos2, {3, 4});
        ExpectPoint(c.Pos1, {3, 4});
    }
    {
        // Two arcs that do not meet, and circles: nothing.
        T2DArc a({1, 0}, {0, 1}, {0, 0}, true), b({11, 0}, {10, 1}, {10, 0}, true);
        EXPECT_FALSE(TrimOffsetCorner(a, b));
        T2DCircle c({0, 0}, 1);
        T2DLine l({-5, 0}, {5, 0});
        EXPECT_FALSE(TrimOffsetCorner(l, c));
        EXPECT_FALSE(TrimOffsetCorner(c, l));
    }
    {
        // Two arcs that cross: the crossing nearer to the first one's end.
        T2DArc a({-5, 0}, {5, 0}, {0, 0}, false), b({3, -5}, {3, 5}, {3, 0}, false);
        EXPECT_TRUE(TrimOffsetCorner(a, b));
        EXPECT_NEAR(Distance2D(a.Pos2, {0, 0}), 5, 1e-9);
        EXPECT_NEAR(Distance2D(a.Pos2, {3, 0}), 5, 1e-9);
        EXPECT_GT(a.Pos2.y, 0);
        ExpectPoint(b.Pos1, a.Pos2);
    }
}

TEST(JoinOffsetPieces, ExtendsBridgesOrMovesTheStart)
{
    {
        // Collinear: the second line's start moves to the first one's end.
        T2DElemList list;
        T2DLine a({0, 0}, {10, 0}), b({10.0005, 0}, {20, 0});
        JoinOffsetPieces(a, b, list);
        EXPECT_EQ(list.Count(), 0);
        ExpectPoint(b.Pos1, {10, 0});
        ExpectPoint(a.Pos2, {10, 0});
    }
    {
        // Parallel and apart: a bridge.
        T2DElemList list;
        T2DLine a({0, 0}, {10, 0}), b({10, 1}, {20, 1});
        JoinOffsetPieces(a, b, list);
        ASSERT_EQ(list.Count(), 1);
        ExpectPoint(list.First()->AsLine().Pos1, {10, 0});
        ExpectPoint(list.First()->AsLine().Pos2, {10, 1});
        EXPECT_EQ(list.First()->Data, nullptr);
    }
    {
        // Two arcs that neither cross nor meet: bridges to the crossing of
        // their end tangents.
        T2DElemList list;
        T2DArc a({0, -1}, {1, 0}, {0, 0}, true);   // ends heading up
        T2DArc b({2, 3}, {3, 4}, {3, 3}, false);   // starts heading up
        // Parallel tangents at different places: one bridge between the ends.
        JoinOffsetPieces(a, b, list);
        ASSERT_EQ(list.Count(), 1);
        ExpectPoint(list.First()->AsLine().Pos1, {1, 0});
        ExpectPoint(list.First()->AsLine().Pos2, {2, 3});

        list.Clear();
        T2DArc c({5, 1}, {6, 0}, {5, 0}, false);   // starts heading right
        JoinOffsetPieces(a, c, list);
        ASSERT_EQ(list.Count(), 2);
        ExpectPoint(list.Objects(0)->AsLine().Pos1, {1, 0});
        ExpectPoint(list.Objects(0)->AsLine().Pos2, {1, 1});
        ExpectPoint(list.Objects(1)->AsLine().Pos1, {1, 1});
        ExpectPoint(list.Objects(1)->AsLine().Pos2, {5, 1});
    }
    {
        // A line and an arc: the line is extended, the arc gets a bridge.
        T2DElemList list;
        T2DLine a({0, 0}, {1, 0});
        T2DArc b({5, 3}, {6, 4}, {6, 3}, false);   // starts heading up, misses a's line
        JoinOffsetPieces(a, b, list);
        ExpectPoint(a.Pos2, {5, 0});
        ASSERT_EQ(list.Count(), 1);
        ExpectPoint(list.First()->AsLine().Pos1, {5, 0});
        ExpectPoint(list.First()->AsLine().Pos2, {5, 3});
    }
    {
        // Circles are left alone.
        T2DElemList list;
        T2DCircle c({0, 0}, 1);
        T2DLine l({5, 0}, {6, 0});
        JoinOffsetPieces(c, l, list);
        JoinOffsetPieces(l, c, list);
        EXPECT_EQ(list.Count(), 0);
        ExpectPoint(l.Pos1, {5, 0});
    }
}

// ---------------------------------------------------------------------------
// Whole contours

struct TContourCase
{
    const char *Name;
    double Dist;
    uint8_t Joint;
    std::vector<T2DPoint> Corners;   // of the expected rectangle
};

TEST(EquidistantContour, RectangleSharpAndRound)
{
    const TContourCase cases[] = {
        {"inside sharp", 10, 1, {{10, 10}, {90, 10}, {90, 40}, {10, 40}}},
        {"inside round", 10, 0, {{10, 10}, {90, 10}, {90, 40}, {10, 40}}},
        {"outside sharp", -10, 1, {{-10, -10}, {110, -10}, {110, 60}, {-10, 60}}},
    };
    for (const TContourCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList src, dest;
        src.AddRectangle(100, 50);
        TTag tag;
        for (T2DElement *e : src)
            e->Data = &tag;
        EquidistantContour(src, dest, {50, 25}, c.Dist, c.Joint, 0);
        ASSERT_EQ(dest.Count(), 4);
        ExpectClosedChain(dest);
        for (const T2DElement *e : dest) {
            EXPECT_TRUE(e->IsLine());
            EXPECT_EQ(e->Data, nullptr);
        }
        EXPECT_FALSE(dest.IsClockOtherWise());
        ExpectCorners(dest, c.Corners);
    }

    // Outwards with round joints: four lines and four quarter arcs of the
    // distance's radius around the corners, counter-clockwise as the source.
    T2DElemList src, dest;
    src.AddRectangle(100, 50);
    EquidistantContour(src, dest, {50, 25}, -10, 0, 0);
    ASSERT_EQ(dest.Count(), 8);
    ExpectClosedChain(dest);
    int arcs = 0;
    for (const T2DElement *e : dest)
        if (e->IsArc()) {
            ++arcs;
            EXPECT_NEAR(e->AsArc().ArcRadius(), 10, 1e-9);
            EXPECT_NEAR(e->AsArc().ArcAngle(), Pi / 2, 1e-9);
            EXPECT_TRUE(e->AsArc().ArcDir);
        }
    EXPECT_EQ(arcs, 4);
    EXPECT_NEAR(SignedArea(dest), 120 * 70 - (400 - 100 * Pi), 1e-6);
}

TEST(EquidistantContour, ClockwiseContourOffsetToItsLeftGrows)
{
    // A hole runs clockwise: its left side is the material around it.
    T2DElemList src, dest;
    src.AddRectangle(100, 50);
    src.InvertDirection();
    EquidistantContour(src, dest, {50, 25}, 5, 0, 0);
    ExpectClosedChain(dest);
    EXPECT_TRUE(dest.IsClockOtherWise());
    EXPECT_NEAR(SignedArea(dest), -(110 * 60 - (100 - 25 * Pi)), 1e-6);
}

TEST(EquidistantContour, RoundedRectangle)
{
    for (double d : {2.0, -2.0, 4.999}) {
        SCOPED_TRACE(d);
        T2DElemList src, dest;
        src.AddRoundRect(0, 0, 100, 50, 5);
        EquidistantContour(src, dest, {50, 25}, d, 1, 0);
        ASSERT_EQ(dest.Count(), 8);
        ExpectClosedChain(dest);
        EXPECT_FALSE(dest.IsClockOtherWise());
        for (const T2DElement *e : dest) {
            if (e->IsArc()) {
                EXPECT_NEAR(e->AsArc().ArcRadius(), 5 - d, 1e-9);
            }
        }
        const double w = 100 - 2 * d, h = 50 - 2 * d, r = 5 - d;
        EXPECT_NEAR(SignedArea(dest), w * h - (4 - Pi) * r * r, 1e-6);
    }
    // Past the corner radius the arcs vanish and the lines meet sharply.
    T2DElemList src, dest;
    src.AddRoundRect(0, 0, 100, 50, 5);
    EquidistantContour(src, dest, {50, 25}, 8, 1, 0);
    ASSERT_EQ(dest.Count(), 4);
    ExpectClosedChain(dest);
    ExpectCorners(dest, {{8, 8}, {92, 8}, {92, 42}, {8, 42}});
}

TEST(EquidistantContour, SplitEdgeAndNotch)
{
    // Two collinear lines along the bottom: joined where they meet.
    T2DElemList src, dest;
    src.AddLine(0, 0, 40, 0);
    src.LineTo(100, 0);
    src.LineTo(100, 50);
    src.LineTo(0, 50);
    src.LineTo(0, 0);
    EquidistantContour(src, dest, {50, 25}, 10, 1, 0);
    ASSERT_EQ(dest.Count(), 5);
    ExpectClosedChain(dest);
    EXPECT_NEAR(SignedArea(dest), 80 * 30, 1e-6);

    // A slot leaves a neck too thin for the distance: the offset falls into
    // two parts, and the one by the reference point is traced.
    T2DElemList slot, inner;
    slot.AddLine(0, 0, 45, 0);
    slot.LineTo(45, 40);
    slot.LineTo(55, 40);
    slot.LineTo(55, 0);
    slot.LineTo(100, 0);
    slot.LineTo(100, 50);
    slot.LineTo(0, 50);
    slot.LineTo(0, 0);
    EquidistantContour(slot, inner, {20, 25}, 6, 1, 0);
    ExpectClosedChain(inner);
    EXPECT_FALSE(inner.IsClockOtherWise());
    ExpectCorners(inner, {{6, 6}, {39, 6}, {39, 44}, {6, 44}});
}

TEST(EquidistantContour, SingleCircle)
{
    struct TCase
    {
        bool Dir;
        double Dist;
        double Radius;   // 0: Dest unchanged
    } cases[] = {{false, 3, 7}, {true, 3, 13}, {false, 10, 0}, {false, -3, 13}, {true, -10, 0}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "dir " << c.Dir << " dist " << c.Dist);
        T2DElemList src, dest;
        src.AddCircle(0, 0, 10)->Dir = c.Dir;
        dest.AddLine(1, 1, 2, 2);
        EquidistantContour(src, dest, {0, 0}, c.Dist, 1, 0);
        if (c.Radius == 0) {
            EXPECT_EQ(dest.Count(), 1);
            continue;
        }
        ASSERT_EQ(dest.Count(), 2);
        EXPECT_NEAR(dest.Last()->AsCircle().CirRadius, c.Radius, 1e-12);
    }
    // The variable form asks for the circle's own distance.
    T2DElemList src, dest;
    src.AddCircle(0, 0, 10);
    EquidistantContourVar(src, dest, [](const T2DElement &) { return 4.0; }, {0, 0}, 1, 0);
    ASSERT_EQ(dest.Count(), 1);
    EXPECT_NEAR(dest.First()->AsCircle().CirRadius, 6, 1e-12);
}

TEST(EquidistantContour, OpenPolylineWithRoundEnds)
{
    // The caps at the two open ends cut the pieces but are not traced.
    T2DElemList src, dest;
    src.AddLine(0, 0, 50, 0);
    src.LineTo(50, 50);
    EquidistantContour(src, dest, {40, 10}, 5, 0, 0);
    // Traced forward to the open end, then on from the start backwards.
    ASSERT_EQ(dest.Count(), 2);
    const T2DLine &a = dest.Objects(0)->AsLine(), &b = dest.Objects(1)->AsLine();
    ExpectPoint(a.Pos1, {45, 50});
    ExpectPoint(a.Pos2, {45, 5});
    ExpectPoint(b.Pos1, {45, 5});
    ExpectPoint(b.Pos2, {0, 5});
}

TEST(EquidistantContour, DestKeepsWhatItHeld)
{
    // The tracer may reverse the chain it builds; what Dest held before must
    // not be turned with it. A traced contour leaves every element of Dest
    // without a marker, the earlier ones included.
    T2DElemList src, dest;
    src.AddLine(0, 0, 50, 0);
    src.LineTo(50, 50);
    TTag tag;
    dest.AddLine(100, 100, 200, 100)->Data = &tag;
    EquidistantContour(src, dest, {40, 10}, 5, 0, 0);
    ASSERT_EQ(dest.Count(), 3);
    ExpectPoint(dest.First()->AsLine().Pos1, {100, 100});
    ExpectPoint(dest.First()->AsLine().Pos2, {200, 100});
    for (const T2DElement *e : dest)
        EXPECT_EQ(e->Data, nullptr);
}

TEST(EquidistantContour, PiecesKeepNoReferenceToWorkElements)
{
    // In modes 1 and 2 the pieces come back untraced; the offset marker
    // referred to work elements that are gone by then, so it is cleared
    // (reading Data here must not touch freed memory). Both forms share it.
    const auto constant = [](double d) { return [d](const T2DElement &) { return d; }; };
    for (bool var : {false, true})
        for (int mode : {1, 2}) {
            for (double d : {4.0, -4.0}) {
                SCOPED_TRACE(testing::Message() << "var " << var << " mode " << mode << " dist " << d);
                T2DElemList src, dest;
                src.AddRoundRect(0, 0, 100, 50, 10);
                if (var)
                    EquidistantContourVar(src, dest, constant(d), {50, 4}, 0, mode);
                else
                    EquidistantContour(src, dest, {50, 4}, d, 0, mode);
                ASSERT_GT(dest.Count(), 8);
                for (const T2DElement *e : dest) {
                    EXPECT_EQ(e->Data, nullptr);
                    EXPECT_EQ(e->Owner(), &dest);
                }
                // Every piece keeps its distance from the source or lies closer.
                for (const T2DElement *e : dest)
                    EXPECT_LT(MinElementsDistance(src, *e), std::abs(d) + 1e-6);
                if (mode == 2) {
                    // The nearest piece that keeps its distance comes first: the
                    // bottom line at y = 4 (inside) or y = -4.
                    const T2DLine &first = dest.First()->AsLine();
                    EXPECT_NEAR(first.Pos1.y, d > 0 ? 4 : -4, 1e-9);
                    EXPECT_NEAR(first.Pos2.y, first.Pos1.y, 1e-9);
                    EXPECT_EQ(first.Pos2.x > first.Pos1.x, true);
                }
            }
        }
}

TEST(EquidistantContour, ModeOneKeepsCirclesTag)
{
    // A circle's copy is a copy: its Data is the caller's, which is alive.
    TTag tag;
    T2DElemList src, dest;
    src.AddLine(0, 0, 10, 0);
    src.AddCircle(30, 0, 5)->Data = &tag;
    EquidistantContour(src, dest, {30, 0}, 1, 1, 1);
    int circles = 0;
    for (const T2DElement *e : dest) {
        if (e->IsCircle()) {
            ++circles;
            EXPECT_EQ(e->Data, &tag);
        } else {
            EXPECT_EQ(e->Data, nullptr);
        }
    }
    EXPECT_EQ(circles, 1);
}

TEST(EquidistantContourVar, DistancePerElement)
{
    T2DElemList src, dest;
    src.AddRectangle(100, 50);
    const T2DElement *bottom = src.First();
    int calls = 0;
    EquidistantContourVar(
        src, dest,
        [&](const T2DElement &e) {
            ++calls;
            return &e == bottom ? 5.0 : 10.0;
        },
        {50, 25}, 1, 0);
    EXPECT_EQ(calls, 4);
    ASSERT_EQ(dest.Count(), 4);
    ExpectClosedChain(dest);
    ExpectCorners(dest, {{10, 5}, {90, 5}, {90, 40}, {10, 40}});

    // All to the right: outwards, as the mirror image.
    dest.Clear();
    EquidistantContourVar(
        src, dest, [&](const T2DElement &e) { return &e == bottom ? -5.0 : -10.0; }, {50, 25}, 1, 0);
    ASSERT_EQ(dest.Count(), 4);
    ExpectClosedChain(dest);
    EXPECT_FALSE(dest.IsClockOtherWise());
    ExpectCorners(dest, {{-10, -5}, {110, -5}, {110, 60}, {-10, 60}});
}

// Distances per element against the outlines they must give: the outline
// closes counter-clockwise, keeps its distances from the source (measured
// apart from the offset's own test), and its corners (where all pieces are
// lines) or its area are the expected ones.
struct TVarCase
{
    const char *Name;
    std::vector<T2DPoint> Outline;   // a counter-clockwise polygon
    std::vector<double> Dists;       // one per element
    uint8_t Joint;
    std::vector<T2DPoint> Corners;   // empty: check the area only
    double Area;
    bool Tombstone = false;          // the two top corners rounded by 10
};

TEST(EquidistantContourVar, DistancesPerElementGiveTheExpectedOutlines)
{
    const std::vector<T2DPoint> square{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    const std::vector<T2DPoint> rect{{0, 0}, {100, 0}, {100, 50}, {0, 50}};
    const std::vector<T2DPoint> ell{{0, 0}, {100, 0}, {100, 40}, {40, 40}, {40, 100}, {0, 100}};
    const double q = 25 - 25 * Pi / 4;   // a 5 x 5 corner square less its quarter disc
    const TVarCase cases[] = {
        {"square 20/10 sharp", square, {20, 10, 10, 10}, 1, {{10, 20}, {90, 20}, {90, 90}, {10, 90}}, 80 * 70},
        {"square 12/10 sharp", square, {12, 10, 10, 10}, 1, {{10, 12}, {90, 12}, {90, 90}, {10, 90}}, 80 * 78},
        {"square 20/10 round", square, {20, 10, 10, 10}, 0, {{10, 20}, {90, 20}, {90, 90}, {10, 90}}, 80 * 70},
        {"square 10/20 left", square, {10, 10, 10, 20}, 1, {{20, 10}, {90, 10}, {90, 90}, {20, 90}}, 70 * 80},
        {"rectangle equal", rect, {10, 10, 10, 10}, 1, {{10, 10}, {90, 10}, {90, 40}, {10, 40}}, 80 * 30},
        {"rectangle all different", rect, {4, 6, 8, 10}, 1, {{10, 4}, {94, 4}, {94, 42}, {10, 42}}, 84 * 38},
        {"L equal sharp", ell, {5, 5, 5, 5, 5, 5}, 1,
         {{5, 5}, {95, 5}, {95, 35}, {35, 35}, {35, 95}, {5, 95}}, 4500},
        {"L equal round", ell, {5, 5, 5, 5, 5, 5}, 0, {}, 4500 + q},
        {"L different sharp", ell, {10, 5, 5, 8, 5, 5}, 1,
         {{5, 10}, {95, 10}, {95, 35}, {32, 35}, {32, 95}, {5, 95}}, 3870},
        {"rounded top equal", {}, {3, 3, 3, 3, 3, 3}, 1, {}, 94 * 44 - 2 * (49 - 49 * Pi / 4), true},
        {"rounded top different", {}, {8, 3, 3, 3, 3, 3}, 1, {}, 94 * 39 - 2 * (49 - 49 * Pi / 4), true},
        {"rounded top different round", {}, {8, 3, 3, 3, 3, 3}, 0, {}, 94 * 39 - 2 * (49 - 49 * Pi / 4), true},
    };
    for (const TVarCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList src;
        if (c.Tombstone) {
            src.AddLine(0, 0, 100, 0);
            src.LineTo(100, 40);
            src.AddArc({100, 40}, {90, 50}, {90, 40}, true);
            src.AddLine(90, 50, 10, 50);
            src.AddArc({10, 50}, {0, 40}, {10, 40}, true);
            src.AddLine(0, 40, 0, 0);
        } else
            for (size_t i = 0; i < c.Outline.size(); ++i)
                src.AddLine(c.Outline[i], c.Outline[(i + 1) % c.Outline.size()]);
        ASSERT_EQ(size_t(src.Count()), c.Dists.size());
        std::vector<const T2DElement *> order(src.begin(), src.end());
        const auto dist = [&](const T2DElement &e) {
            return c.Dists[size_t(std::find(order.begin(), order.end(), &e) - order.begin())];
        };
        T2DElemList dest;
        EquidistantContourVar(src, dest, dist, {50, 30}, c.Joint, 0);
        ExpectClosedChain(dest);
        EXPECT_FALSE(dest.IsClockOtherWise());
        // Round joints keep every element's own distance; sharp corners come
        // nearer to the farther of two elements (by design), but never nearer
        // than the smallest distance.
        const double least = *std::min_element(c.Dists.begin(), c.Dists.end());
        for (const T2DElement *e : dest)
            for (int i = 0; i < src.Count(); ++i)
                EXPECT_GT(ElementsDistance(*e, *src.Objects(i)),
                          (c.Joint == 0 ? c.Dists[size_t(i)] : least) - GeomAccuracy) << i;
        if (!c.Corners.empty())
            ExpectCorners(dest, c.Corners);
        EXPECT_NEAR(SignedArea(dest), c.Area, 1e-6);
    }
}

// Each element ends where the next one starts and every element keeps the
// distance from the source (within the tolerance).
void ExpectValidOffset(const T2DElemList &Src, const T2DElemList &Out, double Dist)
{
    ExpectClosedChain(Out);
    for (const T2DElement *e : Out)
        EXPECT_GT(MinElementsDistance(Src, *e), std::abs(Dist) - GeomAccuracy);
}

TEST(EquidistantContour, RoundedRectangleWithRoundJoints)
{
    // Distances at and about the corner radius, both ways, for an outline
    // and for a hole (clockwise): where the corner arcs shrink to nothing
    // the caps around them fall away whole, and the area is exact.
    const double r = 5;
    for (const bool hole : {false, true})
        for (const double k : {1.0, -1.0, 0.999, 1.001, -1.001, 0.4}) {
            const double d = k * r, t = std::abs(d);
            SCOPED_TRACE(std::to_string(hole) + " " + std::to_string(d));
            T2DElemList src, dest;
            src.AddRoundRect(0, 0, 100, 50, r);
            if (hole)
                src.InvertDirection();
            EquidistantContour(src, dest, {50, 25}, d, 0, 0);
            ExpectValidOffset(src, dest, d);
            const bool grows = hole ? d > 0 : d < 0;
            const double area = grows ? (100 + 2 * t) * (50 + 2 * t) - (4 - Pi) * (r + t) * (r + t)
                                      : (100 - 2 * t) * (50 - 2 * t) - (4 - Pi) * std::pow(std::max(r - t, 0.0), 2);
            // Past the radius the corners lie where the caps cut the lines,
            // a little off the exact corners (well within the tolerance).
            EXPECT_NEAR(std::abs(SignedArea(dest)), area, t > r ? 1e-3 : 1e-6);
        }
}

TEST(EquidistantContour, VanishedOffsetLeavesDestUnchanged)
{
    // Inwards by more than half the height nothing keeps the distance; the
    // crossed-over corners are no contour.
    for (uint8_t joint : {0, 1}) {
        SCOPED_TRACE(int(joint));
        T2DElemList src, dest;
        src.AddRectangle(100, 50);
        dest.AddLine(1, 1, 2, 2);
        EquidistantContour(src, dest, {50, 25}, 30, joint, 0);
        EXPECT_EQ(dest.Count(), 1);
    }
}

TEST(EquidistantContour, ShortEdgesAndCuspsWithSharpJoints)
{
    // A jog shorter than the tolerance at a corner: its own offset would
    // point anywhere and leave a spike behind.
    T2DElemList jog;
    jog.AddLine(0, 0, 100, 0);
    jog.LineTo(100.0007, 0.0004);
    jog.LineTo(100.0007, 50);
    jog.LineTo(0, 50);
    jog.LineTo(0, 0);
    for (double d : {3.0, -3.0}) {
        SCOPED_TRACE(d);
        T2DElemList out;
        EquidistantContour(jog, out, {50, 25}, d, 1, 0);
        ExpectValidOffset(jog, out, d);
        EXPECT_EQ(out.Count(), 4);
    }

    // A spike between two circles that touch at its tip: outwards the end
    // tangents are parallel on either side of the tip, and a straight bridge
    // would cut through it; the corner is rounded around the tip instead.
    const double s = std::sqrt(75.0);
    T2DElemList cusp;
    cusp.AddArc({0, 0}, {5, s}, {10, 0}, false);
    cusp.AddLine({5, s}, {-5, s});
    cusp.AddArc({-5, s}, {0, 0}, {-10, 0}, false);
    ASSERT_FALSE(cusp.IsClockOtherWise());
    T2DElemList out;
    EquidistantContour(cusp, out, {0, 5}, -2, 1, 0);
    ExpectValidOffset(cusp, out, -2);
    EXPECT_FALSE(out.IsClockOtherWise());
    bool round = false;
    for (const T2DElement *e : out)
        round = round || (e->IsArc() && Distance2D(e->AsArc().Center, {0, 0}) < 1e-9);
    EXPECT_TRUE(round);
}

TEST(EquidistantContour, EmptyAndDegenerateSources)
{
    T2DElemList src, dest;
    EquidistantContour(src, dest, {0, 0}, 5, 1, 0);
    EXPECT_EQ(dest.Count(), 0);
    // Only kinds without an offset.
    src.Add(std::make_unique<T2DEllipse>());
    EquidistantContour(src, dest, {0, 0}, 5, 0, 0);
    EXPECT_EQ(dest.Count(), 0);
    // A zero-length line and a zero distance do not upset anything.
    T2DElemList odd;
    odd.AddLine(0, 0, 0, 0);
    odd.AddLine(0, 0, 10, 0);
    for (uint8_t joint : {0, 1})
        for (int mode : {0, 1, 2})
            for (double d : {0.0, 1.0, -1.0}) {
                T2DElemList out;
                EXPECT_NO_THROW(EquidistantContour(odd, out, {5, 5}, d, joint, mode));
            }
}

} // namespace

TEST(EquidistantContour, ArcTurnedRoundWithSharpJoints)
{
    // A short arc between two lines, offset towards its centre by almost its
    // radius: the joins with its neighbours move its ends past each other,
    // and what is left of it would run almost all round the other way. It
    // has vanished from the offset, as a line turned round by its joins.
    T2DElemList src;
    src.AddLine({59.521031094382927, 166.31407341577889}, {31.693650010858619, 153.86048381165739});
    src.LineTo(-7.714733299484223, 66.784194573689419);
    src.AddArc({-7.714733299484223, 66.784194573689419}, {-7.4885508573883897, 65.177421471842734},
               {-3.3650356361454152, 66.577187181848942}, true);
    src.LineTo(-6.3939330416626916, 59.235346375817521);
    src.LineTo(47.6237220693979, -5.1504871916819042);
    src.AddArc({47.6237220693979, -5.1504871916819042}, {100.83341478239224, -9.9943141531928887},
               {111.33345171113706, 400.02668439962105}, true);
    src.AddArc({100.83341478239224, -9.9943141531928887}, {172.15742757091499, 69.302963512132209},
               {-253.78020872388817, 380.68811597249754}, true);
    src.AddArc({172.15742757091499, 69.302963512132209}, {59.521031094382927, 166.31407341577889},
               {-688.50617291464641, -816.0903692158812}, true);
    ASSERT_FALSE(src.IsClockOtherWise());
    T2DElemList out;
    EquidistantContour(src, out, {82.07346556971757, 78.604205078489429}, 4.195949338092702, 1, 0);
    ExpectValidOffset(src, out, 4.195949338092702);
    EXPECT_FALSE(out.IsClockOtherWise());
    for (const T2DElement *e : out)
        EXPECT_FALSE(e->IsArc() && e->AsArc().ArcRadius() < 1);
}

TEST(EquidistantContour, TouchingEndsCutEveryPieceTheyLieOn)
{
    // Pieces whose kept ends lie on other pieces, spread so that the index
    // of the ends has many cells: short pieces on a unit grid, pieces
    // spanning the whole field, a far cluster that stretches it, pieces of
    // no length and dropped pieces (whose ends cut nothing). Each piece must
    // be cut at every kept end of another that lies inside it, as a scan of
    // all pairs finds.
    const struct
    {
        const char *Name;
        double Far;      // where the second cluster lies
        int Long;        // pieces across the field
        bool Across;     // the long pieces reach the far cluster (over more cells than there are ends)
    } cases[] = {{"one cluster", 0, 0, false},
                 {"long pieces", 0, 6, false},
                 {"far cluster", 1e4, 3, false},
                 {"pieces across to a far cluster", 1e4, 4, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> coord(0, 40), step(-3, 3);
        T2DElemList p;
        std::vector<uint8_t> keep;
        for (int k = 0; k < 400; ++k) {
            const T2DPoint a{double(coord(rng)), double(coord(rng))};
            const double shift = k % 2 && c.Far > 0 ? c.Far : 0;
            const T2DPoint s{a.x + shift, a.y + shift};
            if (k % 3 == 0)
                p.AddLine(s, {s.x + step(rng), s.y});   // horizontal, maybe of no length
            else
                p.AddLine(s, {s.x + step(rng), s.y + step(rng)});
            keep.push_back(k % 7 != 0);
        }
        for (int k = 0; k < c.Long; ++k) {
            const double y = 2.0 * k + 5;
            if (c.Across)   // at 45 degrees through both clusters' grid points
                p.AddLine({-1, y - 1}, {41 + c.Far, y + 41 + c.Far});
            else
                p.AddLine({-1, y}, {41, y});
            keep.push_back(1);
        }
        // The cuts a scan of all pairs finds, as distinct points per piece.
        int expected = 0;
        for (int j = 0; j < p.Count(); ++j) {
            const T2DLine &q = p.Objects(j)->AsLine();
            std::vector<T2DPoint> cuts;
            for (int i = 0; i < p.Count(); ++i) {
                if (i == j || !keep[size_t(i)])
                    continue;
                const T2DLine &a = p.Objects(i)->AsLine();
                for (const T2DPoint &e : {a.Pos1, a.Pos2}) {
                    if (IsEqualPoints2D(e, q.Pos1) || IsEqualPoints2D(e, q.Pos2) || !(q.DistanceToPoint(e) < GeomAccuracy))
                        continue;
                    if (std::none_of(cuts.begin(), cuts.end(), [&](const T2DPoint &x) { return IsEqualPoints2D(x, e); }))
                        cuts.push_back(e);
                }
            }
            expected += 1 + int(cuts.size());
        }
        const int before = p.Count();
        OffsetDetail::CutAtTouchingEnds(p, keep, [](const T2DElement &) { return true; });
        EXPECT_GT(expected, before);
        EXPECT_EQ(p.Count(), expected);
        EXPECT_EQ(int(keep.size()), p.Count());
    }
}

// The kites of a long outline are looked up by their boxes (sorted by their
// left sides, or through a grid for many): a point lies in one exactly when
// it lies in the kite of one of its corners taken alone (a list of the
// corner's two lines has that kite only). Steps give many small kites, sharp
// teeth a few long ones over many cells.
TEST(MitreKites, LookupFindsWhatEachCornerAloneFinds)
{
    std::vector<T2DPoint> v;
    for (int k = 0; k < 120; ++k) {
        const double x = 1.5 * k, y = 1.25 * k;
        v.push_back({x, y});
        v.push_back({x + 1.5, y});
    }
    const T2DPoint top = v.back();
    v.push_back({top.x, top.y + 8});
    for (int k = 0; k < 3; ++k) {
        // A tooth of 8.5 degrees leaning by 45: its kite's box is far
        // larger than the steps' kites.
        const double x = top.x - 20.0 * k - 5, y = top.y + 8;
        v.push_back({x + 2.3, y});
        v.push_back({x - 15.56, y + 15.56});
        v.push_back({x - 2.3, y});
    }
    v.push_back({-2, top.y + 8});
    T2DElemList src;
    for (size_t i = 0; i < v.size(); ++i)
        src.AddLine(v[i], v[(i + 1) % v.size()]);

    std::mt19937 rng(7);
    for (const double d : {1.0, -1.0, 0.37}) {
        const std::vector<double> dists(size_t(src.Count()), d);
        OffsetDetail::TMitreKites all;
        all.Build(src, dists);
        std::vector<OffsetDetail::TMitreKites> corners;
        std::vector<T2DPoint> near;   // points about the corners
        for (int i = 0; i < src.Count(); ++i) {
            T2DElemList two;
            two.AddLine(src.Objects(i)->AsLine().Pos1, src.Objects(i)->AsLine().Pos2);
            const T2DLine &next = src.Objects((i + 1) % src.Count())->AsLine();
            two.AddLine(next.Pos1, next.Pos2);
            OffsetDetail::TMitreKites one;
            one.Build(two, {d, d});
            if (!one.Empty())
                corners.push_back(std::move(one));
            near.push_back(next.Pos1);
        }
        ASSERT_GT(corners.size(), size_t(100));
        std::uniform_real_distribution<double> jitter(-1.5 * std::abs(d), 1.5 * std::abs(d));
        std::uniform_int_distribution<size_t> pick(0, near.size() - 1);
        int inside = 0;
        for (int k = 0; k < 20000; ++k) {
            const T2DPoint c = near[pick(rng)];
            const T2DPoint p{c.x + jitter(rng), c.y + (k % 5 == 0 ? 7 : 1) * jitter(rng)};
            const bool expected =
                std::any_of(corners.begin(), corners.end(), [&](const auto &one) { return one.Inside(p); });
            inside += expected;
            ASSERT_EQ(all.Inside(p), expected) << "d " << d << " at " << p.x << ", " << p.y;
        }
        EXPECT_GT(inside, 500) << "d " << d;
        EXPECT_FALSE(all.Inside(T2DPoint{std::nan(""), 0}));
    }
}

namespace {

// The closed polygon through Pts, in their order, added to L.
void AddPolygon(T2DElemList &L, const std::vector<T2DPoint> &Pts)
{
    for (size_t i = 0; i < Pts.size(); ++i)
        L.AddLine(Pts[i], Pts[(i + 1) % Pts.size()]);
}

bool SameBits(const T2DPoint &a, const T2DPoint &b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Random lines and arcs in a square of the given size, each with a tag of
// its own as Data (as the offset marks its pieces); arcs turn either way.
void RandomPieces(T2DElemList &l, std::vector<std::unique_ptr<TTag>> &tags, int n, double size, int arcsEvery,
                  unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> coord(0, size), radius(0.2, size / 4);
    std::uniform_int_distribution<int> grid(0, int(size));
    for (int k = 0; k < n; ++k) {
        T2DElement *e;
        if (arcsEvery > 0 && k % arcsEvery == 0) {
            const T2DPoint c{coord(rng), coord(rng)};
            const double r = radius(rng), a = coord(rng), b = a + 0.3 + coord(rng) / size * 3;
            e = l.AddArc(PolarPoint2D(c, r, a), PolarPoint2D(c, r, b), c, k % 2 == 0);
        } else if (k % 5 == 1) {
            // On a unit grid: shared ends, overlaps and T-junctions.
            const T2DPoint a{double(grid(rng)), double(grid(rng))};
            e = l.AddLine(a, {a.x + (k % 2 ? 3 : 0), a.y + (k % 2 ? 0 : 3)});
        } else
            e = l.AddLine({coord(rng), coord(rng)}, {coord(rng), coord(rng)});
        tags.push_back(std::make_unique<TTag>());
        e->Data = tags.back().get();
        e->SetColor(uint32_t(k));
    }
}

} // namespace

// The short path of a sharp-cornered offset (the joined pieces handed over
// as the contour) gives the general path's contour bit for bit where it is
// taken, and leaves to the general path what the cut or the tracer would
// change: crossing pieces, a vanished or pinched offset, pieces near one
// another, round joints.
TEST(EquidistantContour, ShortPathGivesTheGeneralPathsContour)
{
    using OffsetDetail::TOffsetPath;
    struct TCase
    {
        const char *Name;
        std::vector<T2DPoint> Pts;
        T2DPoint Ref;
        double Dist;
        uint8_t Joint;
        bool Taken;
    };
    const std::vector<T2DPoint> rect{{0, 0}, {100, 0}, {100, 50}, {0, 50}};
    const std::vector<T2DPoint> ell{{0, 0}, {60, 0}, {60, 20}, {20, 20}, {20, 60}, {0, 60}};
    const std::vector<T2DPoint> spike{{0, 0}, {100, 0}, {50, 8}};
    // A U whose channel is 10 wide: offset inwards by 5 its sides meet.
    const std::vector<T2DPoint> u{{0, 0}, {50, 0}, {50, 40}, {30, 40}, {30, 10}, {20, 10}, {20, 40}, {0, 40}};
    // Long runs, whose pairs are found by a sweep: a polygon of 100 corners,
    // and a comb of 20 teeth 6 wide with gaps 4 wide.
    std::vector<T2DPoint> ring, comb{{0, 0}, {196, 0}};
    for (int k = 0; k < 100; ++k)
        ring.push_back(PolarPoint2D({0, 0}, 50, 2 * Pi * k / 100));
    std::vector<T2DPoint> octagon, far;
    for (int k = 0; k < 8; ++k) {
        octagon.push_back(PolarPoint2D({10.3, 7.1}, 2.7, 2 * Pi * k / 8 + 0.1));
        far.push_back(PolarPoint2D({1e5 + 10.3, -2e5 + 7.1}, 6.1, 2 * Pi * k / 8 + 0.3));
    }
    for (int k = 19; k >= 0; --k) {
        if (k < 19)
            comb.push_back({10.0 * k + 6, 10});
        comb.push_back({10.0 * k + 6, 30});
        comb.push_back({10.0 * k, 30});
        if (k > 0)
            comb.push_back({10.0 * k, 10});
    }
    const TCase cases[] = {
        {"rectangle in", rect, {50, 25}, 10, 1, true},
        {"rectangle out", rect, {50, 25}, -10, 1, true},
        {"rectangle clockwise in", {rect.rbegin(), rect.rend()}, {50, 25}, 10, 1, true},
        {"rectangle clockwise out", {rect.rbegin(), rect.rend()}, {50, 25}, -10, 1, true},
        {"rectangle round", rect, {50, 25}, -10, 0, true},
        {"start tie: square about its centre", {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, {20, 20}, -3, 1, true},
        {"hexagon out", {{10, 0}, {30, 0}, {40, 17}, {30, 34}, {10, 34}, {0, 17}}, {20, 17}, -4, 1, true},
        {"acute triangle out (trimmed corners)", spike, {50, 3}, -2, 1, true},
        {"acute triangle in: vanishes", spike, {50, 3}, 5, 1, false},
        {"L in", ell, {10, 10}, 3, 1, true},
        {"L out", ell, {10, 10}, -3, 1, true},
        {"U in, channel as wide as twice the distance", u, {10, 20}, 5, 1, false},
        {"U in, channel wider", u, {10, 20}, 2, 1, true},
        {"U out, channel closes", u, {10, 20}, -6, 1, false},
        {"square in: vanishes", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {2, 2}, 3, 1, false},
        {"U in, sides of the channel 0.002 apart", u, {10, 20}, 4.999, 1, false},
        // Taken as a point before the run is joined.
        {"short edge of two tolerances", {{0, 0}, {50, 0}, {50.002, 0.001}, {50.002, 30}, {0, 30}}, {25, 15}, 2, 1,
         true},
        {"ring out", ring, {0, 0}, -5, 1, true},
        {"ring in", ring, {0, 0}, 5, 1, true},
        {"comb out", comb, {100, 5}, -1, 1, true},
        {"comb in", comb, {100, 5}, 1, 1, true},
        {"comb out, gaps as wide as twice the distance", comb, {100, 5}, -2, 1, false},
        {"short edge of a tenth", {{0, 0}, {50, 0}, {50.1, 0.05}, {50.1, 30}, {0, 30}}, {25, 15}, -2, 1, true},
        // Round joints: a convex run offset outwards, its caps meeting only
        // at their own corners.
        {"rectangle clockwise round out", {rect.rbegin(), rect.rend()}, {50, 25}, 10, 0, true},
        {"start tie: square round out about its centre", {{0, 0}, {40, 0}, {40, 40}, {0, 40}}, {20, 20}, -3, 0, true},
        {"hexagon round out", {{10, 0}, {30, 0}, {40, 17}, {30, 34}, {10, 34}, {0, 17}}, {20, 17}, -4, 0, true},
        {"octagon round out, sides shorter than the distance", octagon, {10.3, 7.1}, -1.5, 0, true},
        {"octagon round out, far from the origin", far, {1e5 + 10.3, -2e5 + 7.1}, -3, 0, true},
        {"ring round out", ring, {0, 0}, -5, 0, true},
        // Round joints, every corner turning towards the offset: the lines
        // between their crossings.
        {"rectangle round in: corners turn towards the offset", rect, {50, 25}, 10, 0, true},
        {"rectangle clockwise round in (a hole shrinking)", {rect.rbegin(), rect.rend()}, {50, 25}, -10, 0, true},
        {"hexagon round in", {{10, 0}, {30, 0}, {40, 17}, {30, 34}, {10, 34}, {0, 17}}, {20, 17}, 4, 0, true},
        {"octagon round in, far from the origin", far, {1e5 + 10.3, -2e5 + 7.1}, 2, 0, true},
        {"thin rectangle round in, its short sides' crossings 0.2 apart", {{0, 0}, {100, 0}, {100, 4}, {0, 4}},
         {50, 2}, 1.9, 0, true},
        {"thin rectangle round in, the crossings 0.01 apart", {{0, 0}, {100, 0}, {100, 4}, {0, 4}}, {50, 2}, 1.995, 0,
         false},
        {"thin rectangle round in: the offset shrinks to a line", {{0, 0}, {100, 0}, {100, 4}, {0, 4}}, {50, 2}, 2, 0,
         false},
        // Corners turning both ways.
        {"L round in: a corner turns away", ell, {10, 10}, 3, 0, true},
        {"U round out, the channel narrowed to 2", u, {10, 20}, -4, 0, true},
        {"U round out, the channel closing", u, {10, 20}, -5, 0, false},
        {"comb round in", comb, {100, 5}, 1, 0, true},
        {"comb round out, the gaps closing", comb, {100, 5}, -2, 0, false},
        {"tooth 0.5 wide round out: the caps of its corners meet",
         {{0, 0}, {40, 0}, {40, 20}, {20.25, 20}, {20.25, 30}, {19.75, 30}, {19.75, 20}, {0, 20}}, {10, 10}, -2, 0,
         false},
        {"notch 0.5 wide round in: its sides' offsets cross",
         {{0, 0}, {40, 0}, {40, 20}, {20.25, 20}, {20.25, 10}, {19.75, 10}, {19.75, 20}, {0, 20}}, {10, 5}, 2, 0,
         false},
        {"step of 0.3 round out: its offset vanishes beyond the crossing",
         {{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 20.3}, {0, 20.3}}, {10, 10}, -2, 0, false},
        {"step of 3 round out: a part of 1 between a cap and a crossing",
         {{0, 0}, {40, 0}, {40, 20}, {20, 20}, {20, 23}, {0, 23}}, {10, 10}, -2, 0, true},
        {"acute triangle round in: a turn of more than 120 degrees", spike, {50, 3}, 1, 0, false},
        {"square round in by a hundredth: the caps reach the crossings", {{0, 0}, {40, 0}, {40, 40}, {0, 40}},
         {20, 20}, 0.01, 0, false},
        {"hexagon round in, a side shorter than its corners' cuts",
         {{0, 0}, {40, 0}, {40, 30}, {20.25, 36}, {19.75, 36}, {0, 30}}, {20, 15}, 5, 0, false},
        {"ring round in", ring, {0, 0}, 5, 0, false},
        {"L round out: a reflex corner", ell, {10, 10}, -3, 0, true},
        {"acute triangle round out: a corner too sharp for short caps", spike, {50, 3}, -2, 0, false},
        {"thin rectangle round out: the caps beyond a short side meet", {{0, 0}, {100, 0}, {100, 0.5}, {0, 0.5}},
         {50, 0.25}, -5, 0, false},
        {"rectangle round out by a hundredth: whole caps", rect, {50, 25}, -0.01, 0, false},
        {"short edge of a tenth, round out", {{0, 0}, {50, 0}, {50.1, 0.05}, {50.1, 30}, {0, 30}}, {25, 15}, -2, 0,
         false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList src, any, general, only;
        AddPolygon(src, c.Pts);
        EquidistantContour(src, any, c.Ref, c.Dist, c.Joint, 0);
        OffsetDetail::EquidistantContourPath(src, general, c.Ref, c.Dist, c.Joint, 0, TOffsetPath::General);
        OffsetDetail::EquidistantContourPath(src, only, c.Ref, c.Dist, c.Joint, 0, TOffsetPath::Short);
        EXPECT_EQ(only.Count() > 0, c.Taken);
        const std::vector<uint64_t> bits = TContourDigest::Bits(general);
        EXPECT_EQ(TContourDigest::Bits(any), bits);
        if (only.Count() > 0) {
            EXPECT_EQ(TContourDigest::Bits(only), bits);
            ExpectValidOffset(src, only, c.Dist);
            for (const T2DElement *e : only)
                EXPECT_EQ(e->Data, nullptr);
        }
    }
}

// The same on random star-shaped polygons (some on the integer grid, with
// neighbours in line and exact ties, some clockwise), long and short, offset
// both ways by distances on and off the grid: most take the short path, and
// every one gives the general path's contour bit for bit.
TEST(EquidistantContour, ShortPathOnRandomPolygons)
{
    using OffsetDetail::TOffsetPath;
    std::mt19937_64 rng(54);
    std::uniform_real_distribution<double> unit(0, 1);
    int taken = 0, runs = 0;
    for (int c = 0; c < 600; ++c) {
        const int n = 3 + int(unit(rng) * (c % 3 == 0 ? 80 : 12));
        const bool grid = c % 4 == 1, clockwise = c % 5 == 2;
        std::vector<double> angles(static_cast<size_t>(n));
        for (double &a : angles)
            a = unit(rng) * 2 * Pi;
        std::sort(angles.begin(), angles.end());
        std::vector<T2DPoint> pts;
        for (const double a : angles) {
            T2DPoint p = PolarPoint2D({50, 50}, 10 + 30 * unit(rng), a);
            if (grid)
                p = {std::round(p.x), std::round(p.y)};
            if (pts.empty() || !IsEqualPoints2D(p, pts.back()))
                pts.push_back(p);
        }
        if (pts.size() >= 2 && IsEqualPoints2D(pts.front(), pts.back()))
            pts.pop_back();
        if (pts.size() < 3)
            continue;
        if (clockwise)
            std::reverse(pts.begin(), pts.end());
        T2DElemList src;
        AddPolygon(src, pts);
        const double d = grid ? double(1 + c % 3) : 0.1 + 6 * unit(rng);
        for (const double dist : {d, -d}) {
            SCOPED_TRACE("polygon " + std::to_string(c) + " distance " + std::to_string(dist));
            T2DElemList any, general, only;
            EquidistantContour(src, any, {50, 50}, dist, 1, 0);
            OffsetDetail::EquidistantContourPath(src, general, {50, 50}, dist, 1, 0, TOffsetPath::General);
            OffsetDetail::EquidistantContourPath(src, only, {50, 50}, dist, 1, 0, TOffsetPath::Short);
            const std::vector<uint64_t> bits = TContourDigest::Bits(general);
            EXPECT_EQ(TContourDigest::Bits(any), bits);
            if (only.Count() > 0) {
                ++taken;
                EXPECT_EQ(TContourDigest::Bits(only), bits);
            }
            ++runs;
        }
    }
    EXPECT_GT(taken, runs / 3) << taken << " of " << runs;
}

// The offset's cut into records gives the pieces of the general cut bit for
// bit, in its order, over lists small enough to be scanned, paired by a
// sweep or put in a grid, with arcs, shared ends and overlaps, and against
// a longer list that holds the same elements (an open run's caps).
TEST(OffsetPieces, RecordsAreTheGeneralCutBitForBit)
{
    const struct
    {
        int Count;
        double Size;
        int ArcsEvery;   // 0: lines only
        bool Longer;     // cut against the list with two more elements
    } cases[] = {{12, 10, 0, false}, {50, 12, 3, false}, {60, 20, 4, true}, {400, 40, 0, false}, {400, 30, 2, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Count << " pieces, arcs every " << c.ArcsEvery << (c.Longer ? ", longer" : ""));
        T2DElemList all;
        std::vector<std::unique_ptr<TTag>> tags;
        RandomPieces(all, tags, c.Count, c.Size, c.ArcsEvery, unsigned(c.Count));
        T2DElemList src;
        src.SetOwnsObjects(false);
        for (int k = c.Longer ? 1 : 0; k < all.Count() - (c.Longer ? 1 : 0); ++k)
            src.Add(all.Objects(k));
        const T2DElemList &others = c.Longer ? all : src;

        T2DElemList heap;
        SplitElementsAtIntersections(src, others, heap);
        std::vector<OffsetDetail::TOffsetPiece> records;
        ASSERT_TRUE(OffsetDetail::SplitOffsetPieces(src, others, records));
        ASSERT_EQ(int(records.size()), heap.Count());
        EXPECT_GT(heap.Count(), src.Count() * 3 / 2);
        for (size_t k = 0; k < records.size(); ++k) {
            const OffsetDetail::TOffsetPiece &r = records[k];
            const std::unique_ptr<T2DElement> made = OffsetDetail::MakePiece(r, *src.Objects(r.Parent));
            const T2DElement &h = *heap.Objects(int(k));
            ASSERT_EQ(made->ElType(), h.ElType()) << k;
            EXPECT_EQ(made->Data, h.Data) << k;
            EXPECT_EQ(made->Color(), h.Color()) << k;
            EXPECT_TRUE(SameBits(StartOf(*made), StartOf(h)) && SameBits(EndOf(*made), EndOf(h))) << k;
            if (h.IsArc()) {
                EXPECT_TRUE(SameBits(made->AsArc().Center, h.AsArc().Center)) << k;
                EXPECT_EQ(made->AsArc().ArcDir, h.AsArc().ArcDir) << k;
            }
        }
    }
    // Circles are not cut into records.
    T2DElemList withCircle;
    withCircle.AddLine({0, 0}, {4, 0});
    withCircle.Add(std::make_unique<T2DCircle>(T2DPoint{1, 0}, 1.0));
    std::vector<OffsetDetail::TOffsetPiece> records;
    EXPECT_FALSE(OffsetDetail::SplitOffsetPieces(withCircle, withCircle, records));
    EXPECT_TRUE(records.empty());
}

// The touching-end cuts found on records cut the pieces exactly where
// CutAtTouchingEnds cuts their elements: the same parts in the same order,
// bit for bit, with some pieces not kept (whose ends cut nothing but which
// are cut themselves).
TEST(OffsetPieces, TouchingEndCutsAreThoseOfTheElements)
{
    for (const int arcsEvery : {0, 3}) {
        SCOPED_TRACE(arcsEvery);
        T2DElemList raw;
        std::vector<std::unique_ptr<TTag>> tags;
        RandomPieces(raw, tags, 300, 30, arcsEvery, 11);
        T2DElemList p;
        SplitElementsAtIntersections(raw, raw, p);
        std::vector<OffsetDetail::TOffsetPiece> records;
        ASSERT_TRUE(OffsetDetail::SplitOffsetPieces(raw, raw, records));
        ASSERT_EQ(int(records.size()), p.Count());
        // Most pieces kept; the short lines on the unit grid end on others.
        std::vector<uint8_t> keep;
        for (size_t k = 0; k < records.size(); ++k)
            keep.push_back(k % 5 != 2);
        std::vector<OffsetDetail::TPieceCut> cuts;
        OffsetDetail::TouchingEndCuts(records, keep, cuts);
        OffsetDetail::CutAtTouchingEnds(p, keep, [](const T2DElement &) { return true; });
        // The parts of the records, in order.
        std::vector<std::pair<T2DPoint, T2DPoint>> parts;
        size_t c = 0;
        for (size_t k = 0; k < records.size(); ++k) {
            T2DPoint from = records[k].P1;
            for (; c < cuts.size() && cuts[c].Piece == k; ++c) {
                parts.emplace_back(from, cuts[c].P);
                from = cuts[c].P;
            }
            parts.emplace_back(from, records[k].P2);
        }
        EXPECT_EQ(c, cuts.size());
        EXPECT_GT(cuts.size(), size_t(5));
        ASSERT_EQ(int(parts.size()), p.Count());
        for (size_t k = 0; k < parts.size(); ++k)
            EXPECT_TRUE(SameBits(parts[k].first, StartOf(*p.Objects(int(k)))) &&
                        SameBits(parts[k].second, EndOf(*p.Objects(int(k)))))
                << k;
    }
}

namespace {

// Offsets Src round by Dist about (50, 50) as EquidistantContour does, by
// the general path alone (into General) and by the short path alone, and
// expects the three to agree bit for bit where the short path is taken.
// Whether it is.
bool RoundPathsAgree(const T2DElemList &Src, double Dist, T2DElemList &General)
{
    using OffsetDetail::TOffsetPath;
    T2DElemList any, only;
    EquidistantContour(Src, any, {50, 50}, Dist, 0, 0);
    OffsetDetail::EquidistantContourPath(Src, General, {50, 50}, Dist, 0, 0, TOffsetPath::General);
    OffsetDetail::EquidistantContourPath(Src, only, {50, 50}, Dist, 0, 0, TOffsetPath::Short);
    const std::vector<uint64_t> bits = TContourDigest::Bits(General);
    EXPECT_EQ(TContourDigest::Bits(any), bits);
    if (only.Count() == 0)
        return false;
    EXPECT_EQ(TContourDigest::Bits(only), bits);
    return true;
}

} // namespace

// The round-jointed short path on random convex polygons (on and off the
// grid, some clockwise, some with sides shorter than the distance, where
// the caps beyond the sides meet) and on the same with a corner pushed in:
// every offset gives the general path's contour bit for bit, most convex
// ones offset outwards take the short path, and some shrinking ones do.
TEST(EquidistantContour, RoundShortPathOnRandomPolygons)
{
    std::mt19937_64 rng(541);
    std::uniform_real_distribution<double> unit(0, 1);
    int taken = 0, outwards = 0, inwards = 0;
    for (int c = 0; c < 400; ++c) {
        const int n = 3 + int(unit(rng) * (c % 4 == 0 ? 60 : 9));
        const bool grid = c % 4 == 1, clockwise = c % 3 == 2, dent = c % 5 == 3;
        const double radius = 2 + 40 * unit(rng), turn = 2 * Pi * unit(rng);
        // Each corner in a slice of its own, the angles ascending: convex.
        std::vector<T2DPoint> pts;
        for (int k = 0; k < n; ++k) {
            const T2DPoint p =
                PolarPoint2D({50, 50}, dent && k == 0 ? radius / 3 : radius, turn + 2 * Pi * (k + 0.8 * unit(rng)) / n);
            pts.push_back(grid ? T2DPoint{std::round(p.x), std::round(p.y)} : p);
        }
        if (clockwise)
            std::reverse(pts.begin(), pts.end());
        T2DElemList src;
        AddPolygon(src, pts);
        const double d = grid ? double(1 + c % 3) : 0.05 + 8 * unit(rng);
        for (const double dist : {d, -d}) {
            SCOPED_TRACE("polygon " + std::to_string(c) + " distance " + std::to_string(dist));
            T2DElemList general;
            const bool shortPath = RoundPathsAgree(src, dist, general);
            const bool out = std::abs(SignedArea(general)) > std::abs(SignedArea(src));
            inwards += !out && shortPath ? 1 : 0;
            if (out && !dent) {
                ++outwards;
                taken += shortPath ? 1 : 0;
            }
        }
    }
    EXPECT_GT(taken, outwards / 2) << taken << " of " << outwards;
    EXPECT_GT(inwards, 0);
}

// The distance filter's cheap answers against ElementsDistance itself, on
// pairs of lines (and some arcs) built to lie near the tolerances: nearly
// parallel, crossing near an end, a few tolerances apart, far from the
// origin; through the scan of a small source and through the grid of a big one.
TEST(OffsetSourceDistance, WithinIsElementsDistanceWithinTheLimit)
{
    using OffsetDetail::TSourceDistance;
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0, 1);
    const double limits[] = {0, 0.0004, GeomAccuracy, 0.0021, 0.5, 2};
    const double gaps[] = {0, 0.0009, 0.0011, 0.002, 0.0021, 0.003, 0.49, 1.2, 2.5};
    const double turns[] = {0, 1e-4, 0.00099, 0.00101, 0.01, 0.6, 1.5};
    for (const double scale : {1.0, 1e3, 1e6}) {
        for (const int count : {7, 90}) {
            T2DElemList src, pieces;
            for (int k = 0; k < count; ++k) {
                const T2DPoint a{scale + 40 * unit(rng), scale + 40 * unit(rng)};
                const double angle = 2 * std::numbers::pi * unit(rng), len = 0.01 + 5 * unit(rng);
                const T2DPoint u{std::cos(angle), std::sin(angle)}, n{-u.y, u.x};
                const T2DPoint b = AddScaled2D(a, u, len);
                if (k % 9 == 4)
                    src.AddArc(a, b, AddScaled2D(Middle2D(a, b), n, len * (unit(rng) - 0.5)), k % 2 == 0);
                else
                    src.AddLine(a, b);
                // Pieces near this element: from a point beside it at a
                // parameter around its ends, turned by a small angle.
                for (int m = 0; m < 6; ++m) {
                    const double t = std::vector<double>{-0.01, 0, 0.3, 1, 1.0004, 1.2}[size_t(m)] * len;
                    const double gap = gaps[rng() % std::size(gaps)] * (rng() % 2 ? 1 : -1);
                    const double turn = turns[rng() % std::size(turns)] * (rng() % 2 ? 1 : -1);
                    const T2DPoint p = AddScaled2D(AddScaled2D(a, u, t), n, gap);
                    const T2DPoint v{u.x * std::cos(turn) - u.y * std::sin(turn),
                                     u.x * std::sin(turn) + u.y * std::cos(turn)};
                    const double back = (m % 3) * len * unit(rng);
                    const T2DPoint q = AddScaled2D(p, v, -back), r = AddScaled2D(p, v, 0.001 + 3 * unit(rng));
                    if (m == 5 && k % 4 == 1)
                        pieces.AddArc(q, r, AddScaled2D(Middle2D(q, r), T2DPoint{-v.y, v.x}, 2.0), true);
                    else
                        pieces.AddLine(q, r);
                }
            }
            std::vector<TSourceDistance::TShape> store;
            TSourceDistance distance(src, store);
            OffsetDetail::TSourceIndex index(src, distance);
            TSourceDistance::TShape shape;
            int hits = 0;
            for (int j = 0; j < pieces.Count(); ++j) {
                const T2DElement &piece = *pieces.Objects(j);
                TSourceDistance::Describe(piece, shape);
                // The one-side test never misses a crossing the corner joins
                // and the filter would have found.
                for (int i = 0; i < src.Count() && piece.IsLine(); ++i) {
                    const T2DElement &e = *src.Objects(i);
                    if (!e.IsLine())
                        continue;
                    const T2DLine &a = static_cast<const T2DLine &>(e), &b = static_cast<const T2DLine &>(piece);
                    T2DPoint x;
                    for (const bool swap : {false, true}) {
                        const T2DLine &p = swap ? b : a, &q = swap ? a : b;
                        if (OffsetDetail::OneSideOfLine(p.Pos1, p.Pos2, q.Pos1, q.Pos2)) {
                            EXPECT_FALSE(IntersectSegments2D(p.Pos1, p.Pos2, q.Pos1, q.Pos2, x))
                                << "scale " << scale << " source " << i << " piece " << j;
                        }
                    }
                }
                for (const double limit : limits) {
                    bool any = false;
                    for (int i = 0; i < src.Count(); ++i) {
                        const bool expected = ElementsDistance(*src.Objects(i), piece) <= limit;
                        ASSERT_EQ(distance.Within(i, piece, shape, limit), expected)
                            << "scale " << scale << " source " << i << " piece " << j << " limit " << limit << " distance "
                            << ElementsDistance(*src.Objects(i), piece) << " kinds " << int(src.Objects(i)->ElType()) << int(piece.ElType());
                        any = any || expected;
                        hits += expected;
                    }
                    EXPECT_EQ(index.Any(piece, limit, [&](int i) { return distance.Within(i, piece, shape, limit); }),
                              any)
                        << "scale " << scale << " piece " << j << " limit " << limit;
                }
            }
            EXPECT_GT(hits, pieces.Count());
        }
    }
}

// OneSideBeyond settles a pair of lines only where every distance the filter
// would measure between them exceeds the limit and they do not cross: lines
// parallel and slightly turned, at gaps just around the limit and well
// beyond it, short and long, near the origin and far from it.
TEST(OffsetSourceDistance, OneSideBeyondOnlyWhereEveryDistanceExceedsTheLimit)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> unit(0, 1);
    const double limits[] = {0, GeomAccuracy, 0.5, 3, 250};
    const double over[] = {-1e-6, -1e-12, 0, 1e-12, 1e-9, 1e-7, 1e-6, 1e-3, 0.5};
    const double turns[] = {0, 1e-9, 1e-5, 0.01, 0.3};
    int settled = 0;
    for (const double scale : {0.0, 1e3, 1e6, 1e9}) {
        for (int k = 0; k < 600; ++k) {
            const double limit = limits[size_t(k) % std::size(limits)];
            const double angle = 2 * std::numbers::pi * unit(rng);
            const T2DPoint u{std::cos(angle), std::sin(angle)}, n{-u.y, u.x};
            const double len = k % 3 == 0 ? 1e-4 : 0.01 + 40 * unit(rng);
            const T2DPoint b1{scale + 50 * unit(rng), scale - 50 * unit(rng)}, b2 = AddScaled2D(b1, u, len);
            const double gap = (limit + std::abs(limit) * over[size_t(k / 5) % std::size(over)] +
                                over[size_t(k / 7) % std::size(over)]) * (k % 2 ? 1 : -1);
            const double turn = turns[size_t(k / 3) % std::size(turns)] * (k % 4 < 2 ? 1 : -1);
            const T2DPoint v{u.x * std::cos(turn) - u.y * std::sin(turn), u.x * std::sin(turn) + u.y * std::cos(turn)};
            const T2DPoint a1 = AddScaled2D(AddScaled2D(b1, u, len * (unit(rng) - 0.5)), n, gap);
            const T2DPoint a2 = AddScaled2D(a1, v, 0.001 + 30 * unit(rng));
            if (!OffsetDetail::OneSideBeyond(a1, a2, b1, b2, limit))
                continue;
            ++settled;
            T2DPoint x;
            EXPECT_FALSE(IntersectSegments2D(a1, a2, b1, b2, x)) << "scale " << scale << " case " << k;
            for (const double d : {DistanceToSegment2D(a1, b1, b2), DistanceToSegment2D(a2, b1, b2),
                                   DistanceToSegment2D(b1, a1, a2), DistanceToSegment2D(b2, a1, a2)})
                EXPECT_GT(d, limit) << "scale " << scale << " case " << k << " gap " << gap;
            EXPECT_GT(ElementsDistance(T2DLine(a1, a2), T2DLine(b1, b2)), limit) << "scale " << scale << " case " << k;
        }
    }
    EXPECT_GT(settled, 300);
}

// A small source scanned whole (AnyWithin, its own element skipped) answers
// as Within asked of every other element in turn.
TEST(OffsetSourceDistance, ScanOfASmallSourceIsWithinOfEachElement)
{
    using OffsetDetail::TSourceDistance;
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> unit(0, 1);
    T2DElemList src;
    for (int k = 0; k < 9; ++k) {
        const T2DPoint a{30 * unit(rng), 30 * unit(rng)}, b{30 * unit(rng), 30 * unit(rng)};
        if (k == 3)
            src.AddArc(a, b, Middle2D(a, b), true);
        else if (k == 6)
            src.AddCircle(a.x, a.y, 2);
        else
            src.AddLine(a, b);
    }
    std::vector<TSourceDistance::TShape> store;
    std::vector<TSourceDistance::TScanBox> boxes;
    TSourceDistance distance(src, store, &boxes);
    TSourceDistance::TShape shape;
    int near = 0;
    for (int j = 0; j < 300; ++j) {
        const T2DPoint p{30 * unit(rng), 30 * unit(rng)};
        const T2DLine piece(p, AddScaled2D(p, T2DPoint{unit(rng) - 0.5, unit(rng) - 0.5}, 4));
        TSourceDistance::Describe(piece, shape);
        for (const double limit : {0.0, 0.5, 3.0}) {
            for (const int skip : {-1, j % src.Count()}) {
                bool expected = false;
                for (int i = 0; i < src.Count(); ++i)
                    expected = expected || (i != skip && distance.Within(i, piece, shape, limit));
                EXPECT_EQ(distance.AnyWithin(piece, shape, limit, skip), expected) << "piece " << j << " limit " << limit;
                near += expected;
            }
        }
    }
    EXPECT_GT(near, 100);
}

// The kites of a few corners looked up for two points at once answer as each
// point looked up alone: pairs a few tolerances apart (as the probes beside a
// piece's middle), pairs farther apart, and a point that is not a number.
TEST(MitreKites, LookupOfTwoPointsIsEachAlone)
{
    const std::vector<T2DPoint> v{{0, 0}, {4, 0}, {4, 1.5}, {6, 1.5}, {6, 5}, {2.5, 6}, {0, 3}};
    T2DElemList src;
    for (size_t i = 0; i < v.size(); ++i)
        src.AddLine(v[i], v[(i + 1) % v.size()]);
    std::mt19937 rng(3);
    for (const double d : {1.0, -1.0, 0.37}) {
        OffsetDetail::TMitreKites kites;
        kites.Build(src, std::vector<double>(size_t(src.Count()), d));
        ASSERT_FALSE(kites.Empty());
        std::uniform_real_distribution<double> jitter(-1.5 * std::abs(d), 1.5 * std::abs(d));
        int inside = 0;
        for (int k = 0; k < 20000; ++k) {
            const T2DPoint &c = v[size_t(k) % v.size()];
            const T2DPoint a{c.x + jitter(rng), c.y + jitter(rng)};
            const double apart = k % 3 == 0 ? 8 * GeomAccuracy : k % 3 == 1 ? 0.05 : 2;
            const T2DPoint b{a.x + apart * jitter(rng), a.y + apart * jitter(rng)};
            bool inA = false, inB = false;
            kites.InsideEach(a, b, inA, inB);
            EXPECT_EQ(inA, kites.Inside(a)) << "d " << d << " case " << k;
            EXPECT_EQ(inB, kites.Inside(b)) << "d " << d << " case " << k;
            inside += inA + inB;
        }
        EXPECT_GT(inside, 200) << "d " << d;
        bool inA = true, inB = true;
        kites.InsideEach(T2DPoint{std::nan(""), 0}, v[0], inA, inB);
        EXPECT_FALSE(inA);
        EXPECT_EQ(inB, kites.Inside(v[0]));
    }
}

// LineLongerThan, which lets the sharp run skip its length tests, answers
// only for lines whose length is not below the limit: lengths just around
// it, in every direction, near the origin and far from it; never for arcs.
TEST(OffsetRun, LineLongerThanOnlyForLinesNotShorter)
{
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> unit(0, 1);
    int longer = 0;
    for (const double above : {OffsetDetail::ShortSharpLength, GeomAccuracy, 2.0})
        for (const double scale : {0.0, 1e3, 1e7})
            for (const double factor : {0.99, 1.0, 1.004, 1.005, 1.006, 1.01, 2.0})
                for (int k = 0; k < 200; ++k) {
                    const double angle = 2 * std::numbers::pi * unit(rng);
                    const T2DPoint a{scale + unit(rng), scale - unit(rng)};
                    const T2DLine l(a, AddScaled2D(a, T2DPoint{std::cos(angle), std::sin(angle)}, above * factor));
                    if (OffsetDetail::LineLongerThan(l, above)) {
                        ++longer;
                        EXPECT_GE(l.ObjLength(), above) << "factor " << factor << " scale " << scale;
                    }
                }
    EXPECT_GT(longer, 2000);
    T2DElemList arcs;
    arcs.AddArc(T2DPoint{0, 0}, T2DPoint{10, 0}, T2DPoint{5, 0}, true);
    EXPECT_FALSE(OffsetDetail::LineLongerThan(*arcs.First(), GeomAccuracy));
}

// A narrow rectangle whose long sides are cut into unit pieces, standing
// (hundreds of ends share each x: the cut's candidate pairs and the tracer's
// ends leave the sweeps along x for the grid and the end index) and lying
// (the sweeps serve): the general path gives the exact offset either way.
TEST(EquidistantContour, UnitPiecesStandingAndLying)
{
    using OffsetDetail::TOffsetPath;
    constexpr int Long = 400;
    constexpr double Short = 3;
    const auto outline = [&](bool Standing) {
        std::vector<T2DPoint> pts;
        const auto add = [&](double Along, double Across) {
            pts.push_back(Standing ? T2DPoint{Across, Along} : T2DPoint{Along, -Across});
        };
        for (int i = 0; i <= Long; ++i)
            add(i, 0);
        for (int i = Long; i >= 0; --i)
            add(i, Short);
        return pts;
    };
    struct TCase
    {
        double Dist;
        uint8_t Joint;
        double Area;
    };
    const double in = (Long - 1) * (Short - 1), out = (Long + 1) * (Short + 1);
    const TCase cases[] = {
        {0.5, 1, in},
        {-0.5, 1, out},
        {0.5, 0, in},
        {-0.5, 0, out - (4 - Pi) * 0.25},
    };
    for (const bool standing : {true, false}) {
        T2DElemList src;
        AddPolygon(src, outline(standing));
        // Counter-clockwise either way.
        if (SignedArea(src) < 0)
            src.InvertDirection();
        ASSERT_NEAR(SignedArea(src), Long * Short, 1e-9);
        const T2DPoint ref = standing ? T2DPoint{Short / 2, Long / 2} : T2DPoint{Long / 2, -Short / 2};
        for (const TCase &c : cases) {
            SCOPED_TRACE(testing::Message() << (standing ? "standing" : "lying") << " dist " << c.Dist << " joint "
                                            << int(c.Joint));
            T2DElemList general, any;
            OffsetDetail::EquidistantContourPath(src, general, ref, c.Dist, c.Joint, 0, TOffsetPath::General);
            ExpectClosedChain(general);
            EXPECT_NEAR(SignedArea(general), c.Area, 1e-6);
            EquidistantContour(src, any, ref, c.Dist, c.Joint, 0);
            EXPECT_EQ(TContourDigest::Bits(any), TContourDigest::Bits(general));
        }
    }
}

// The round-jointed short path on random star-shaped polygons, whose corners
// turn both ways (on and off the grid, some clockwise, some with spikes and
// notches narrower than twice the distance), offset both ways: every offset
// gives the general path's contour bit for bit, and some take the short path
// with corners of both kinds.
TEST(EquidistantContour, RoundShortPathOnStarPolygons)
{
    std::mt19937_64 rng(553);
    std::uniform_real_distribution<double> unit(0, 1);
    int mixed = 0;
    for (int c = 0; c < 300; ++c) {
        const int n = 5 + int(unit(rng) * (c % 5 == 0 ? 40 : 12));
        const bool grid = c % 4 == 1, clockwise = c % 3 == 2;
        const double radius = 10 + 30 * unit(rng);
        std::vector<T2DPoint> pts;
        for (int k = 0; k < n; ++k) {
            const double r = radius * (0.45 + 0.55 * unit(rng));
            const T2DPoint p = PolarPoint2D({50, 50}, r, 2 * Pi * (k + 0.6 * unit(rng)) / n);
            pts.push_back(grid ? T2DPoint{std::round(p.x), std::round(p.y)} : p);
        }
        if (clockwise)
            std::reverse(pts.begin(), pts.end());
        T2DElemList src;
        AddPolygon(src, pts);
        const double d = grid ? double(1 + c % 3) : 0.1 + 4 * unit(rng);
        for (const double dist : {d, -d}) {
            SCOPED_TRACE("polygon " + std::to_string(c) + " distance " + std::to_string(dist));
            T2DElemList general;
            if (!RoundPathsAgree(src, dist, general))
                continue;
            // Arcs at the corners turning away, fewer of them than lines.
            int arcs = 0;
            for (const T2DElement *e : general)
                arcs += e->IsArc() ? 1 : 0;
            mixed += arcs > 0 && arcs < general.Count() / 2 ? 1 : 0;
        }
    }
    EXPECT_GT(mixed, 0);
}

// The sharp short path appends its contour to what Dest held: the earlier
// elements stay first and as they were, every element ends without a
// marker and owned by Dest, and the new ones are bit for bit the general
// path's contour made into an empty list (each way round, both directions).
TEST(EquidistantContour, SharpShortPathAppendsToDest)
{
    using OffsetDetail::TOffsetPath;
    const std::vector<T2DPoint> hexagon{{0, 0}, {40, -5}, {70, 10}, {65, 45}, {30, 55}, {-5, 30}};
    for (const bool clockwise : {false, true})
        for (const double dist : {3.0, -3.0}) {
            SCOPED_TRACE(testing::Message() << "clockwise " << clockwise << " dist " << dist);
            std::vector<T2DPoint> pts = hexagon;
            if (clockwise)
                std::reverse(pts.begin(), pts.end());
            T2DElemList src;
            AddPolygon(src, pts);
            T2DElemList general, only, dest;
            OffsetDetail::EquidistantContourPath(src, general, {30, 20}, dist, 1, 0, TOffsetPath::General);
            OffsetDetail::EquidistantContourPath(src, only, {30, 20}, dist, 1, 0, TOffsetPath::Short);
            ASSERT_EQ(only.Count(), 6);   // the short path takes it
            TTag tag;
            dest.AddLine(100, 100, 200, 100)->Data = &tag;
            OffsetDetail::EquidistantContourPath(src, dest, {30, 20}, dist, 1, 0, TOffsetPath::Short);
            ASSERT_EQ(dest.Count(), 7);
            ExpectPoint(dest.First()->AsLine().Pos1, {100, 100});
            ExpectPoint(dest.First()->AsLine().Pos2, {200, 100});
            for (const T2DElement *e : dest) {
                EXPECT_EQ(e->Data, nullptr);
                EXPECT_EQ(e->Owner(), &dest);
            }
            delete dest.Extract(0);
            EXPECT_EQ(TContourDigest::Bits(dest), TContourDigest::Bits(general));
            EXPECT_EQ(TContourDigest::Bits(only), TContourDigest::Bits(general));
        }
}

// The filter against ElementsDistance for the caps of a corner: arcs centred
// at or near a source line's end, of its offset radius, whose sweep lies
// behind that end, meets the perpendicular there within a trifle, or reaches
// into the line's band; at limits a tolerance below the radius (where the
// cap is settled as far) and just below it (where it is not), near the
// origin and far from it.
TEST(OffsetSourceDistance, CapsAtALineEndAsElementsDistance)
{
    using OffsetDetail::TSourceDistance;
    const double radii[] = {0.5, 1, 7};
    const double shifts[] = {0, 1e-9, 0.3, 0.6};   // of the centre off the end, times the radius
    // The sweep's start from the line's backward direction, counter-clockwise.
    const double starts[] = {-std::numbers::pi / 2, -std::numbers::pi / 2 + 1e-9, -std::numbers::pi / 2 - 1e-9,
                             -std::numbers::pi / 2 - 0.2, -0.3, 0.4};
    const double sweeps[] = {0.2, std::numbers::pi / 2, std::numbers::pi, std::numbers::pi - 1e-9,
                             std::numbers::pi + 1e-9, 1.2 * std::numbers::pi, 1.9 * std::numbers::pi};
    int settledFar = 0, near = 0;
    for (const double scale : {0.0, 1e3, 1e6}) {
        for (const double angle : {0.0, 0.7, std::numbers::pi / 2}) {
            const T2DPoint u{std::cos(angle), std::sin(angle)};
            const T2DPoint p{scale + 3, scale - 2}, q = AddScaled2D(p, u, 4);
            for (const bool atStart : {true, false}) {
                T2DElemList src;
                if (atStart)
                    src.AddLine(p, q);
                else
                    src.AddLine(q, p);
                std::vector<TSourceDistance::TShape> store;
                TSourceDistance distance(src, store);
                TSourceDistance::TShape shape;
                for (const double r : radii)
                    for (const double shift : shifts)
                        for (const double start : starts)
                            for (const double sweep : sweeps)
                                for (const bool dir : {true, false}) {
                                    const T2DPoint c = AddScaled2D(p, T2DPoint{-u.y, u.x}, shift * r);
                                    const double a0 = angle + std::numbers::pi + start, a1 = a0 + sweep;
                                    const T2DPoint e0 = AddScaled2D(c, T2DPoint{std::cos(a0), std::sin(a0)}, r);
                                    const T2DPoint e1 = AddScaled2D(c, T2DPoint{std::cos(a1), std::sin(a1)}, r);
                                    const T2DArc cap = dir ? T2DArc(e0, e1, c, true) : T2DArc(e1, e0, c, false);
                                    TSourceDistance::Describe(cap, shape);
                                    const double exact = ElementsDistance(*src.Objects(0), cap);
                                    for (const double limit :
                                         {r - GeomAccuracy, r - 2 * GeomAccuracy, r - 1e-7}) {
                                        const bool within = distance.Within(0, cap, shape, limit);
                                        ASSERT_EQ(within, exact <= limit)
                                            << "scale " << scale << " angle " << angle << " radius " << r
                                            << " shift " << shift << " start " << start << " sweep " << sweep
                                            << " limit " << limit << " distance " << exact;
                                        settledFar += !within && limit == r - GeomAccuracy;
                                        near += within;
                                    }
                                }
            }
        }
    }
    EXPECT_GT(settledFar, 0);
    EXPECT_GT(near, 0);
}

// Outlines with a few, a hundred and many hundreds of kites (scanned whole,
// looked up by their left sides, looked up through a grid): a point lies in
// one exactly when it lies in the kite of one of its corners taken alone,
// looked up alone or two at once. The staircase climbs steeply, so that
// many kites share a range along x, and ends in a long sharp tooth.
TEST(MitreKites, EveryLookupFindsWhatEachCornerAloneFinds)
{
    for (const int steps : {3, 60, 600}) {
        std::vector<T2DPoint> v;
        for (int k = 0; k < steps; ++k) {
            const double x = 0.25 * k, y = 1.75 * k;
            v.push_back({x, y});
            v.push_back({x + 0.25, y});
        }
        const T2DPoint top = v.back();
        v.push_back({top.x, top.y + 3});
        v.push_back({top.x - 20, top.y + 23});
        v.push_back({top.x - 2, top.y + 3});
        v.push_back({-3, top.y + 3});
        T2DElemList src;
        for (size_t i = 0; i < v.size(); ++i)
            src.AddLine(v[i], v[(i + 1) % v.size()]);

        std::mt19937 rng(11);
        for (const double d : {1.0, -1.0, 0.37}) {
            OffsetDetail::TMitreKites all;
            all.Build(src, std::vector<double>(size_t(src.Count()), d));
            std::vector<OffsetDetail::TMitreKites> corners;
            for (int i = 0; i < src.Count(); ++i) {
                const T2DLine &line = src.Objects(i)->AsLine(), &next = src.Objects((i + 1) % src.Count())->AsLine();
                T2DElemList two;
                two.AddLine(line.Pos1, line.Pos2);
                two.AddLine(next.Pos1, next.Pos2);
                OffsetDetail::TMitreKites one;
                one.Build(two, {d, d});
                if (!one.Empty())
                    corners.push_back(std::move(one));
            }
            ASSERT_GE(corners.size(), size_t(steps)) << "steps " << steps << " d " << d;
            std::uniform_real_distribution<double> jitter(-1.5 * std::abs(d), 1.5 * std::abs(d));
            std::uniform_int_distribution<size_t> pick(0, v.size() - 1);
            const auto alone = [&](const T2DPoint &p) {
                return std::any_of(corners.begin(), corners.end(), [&](const auto &one) { return one.Inside(p); });
            };
            int inside = 0;
            for (int k = 0; k < 3000; ++k) {
                const T2DPoint &c = v[pick(rng)];
                const T2DPoint a{c.x + jitter(rng), c.y + jitter(rng)};
                const double apart = k % 2 == 0 ? 8 * GeomAccuracy : 0.5;
                const T2DPoint b{a.x + apart * jitter(rng), a.y + apart * jitter(rng)};
                const bool inA = alone(a), inB = alone(b);
                bool eachA = !inA, eachB = !inB;
                all.InsideEach(a, b, eachA, eachB);
                ASSERT_EQ(all.Inside(a), inA) << "steps " << steps << " d " << d << " case " << k;
                ASSERT_EQ(eachA, inA) << "steps " << steps << " d " << d << " case " << k;
                ASSERT_EQ(eachB, inB) << "steps " << steps << " d " << d << " case " << k;
                inside += inA;
            }
            EXPECT_GT(inside, 100) << "steps " << steps << " d " << d;
            bool inA = true, inB = true;
            all.InsideEach(T2DPoint{std::nan(""), 0}, v[1], inA, inB);
            EXPECT_FALSE(inA);
            EXPECT_EQ(inB, alone(v[1]));
        }
    }
}

#include "geometry/OffsetDetail2d.h"

// The tracer's arcs: ends left in place (a signed zero aside) keep the arc
// as it is, bit for bit; ends off one circle move the centre onto the
// bisector; moved ends that turn the sweep round make the arc a straight
// piece.
TEST(OffsetTrace, TracedArcKeepsUnmovedArcsAndMovesTheRest)
{
    const auto bits = [](const T2DPoint &P) {
        uint64_t x = 0, y = 0;
        std::memcpy(&x, &P.x, sizeof x);
        std::memcpy(&y, &P.y, sizeof y);
        return std::pair<uint64_t, uint64_t>(x, y);
    };
    struct TCase
    {
        const char *Name;
        T2DPoint P1, P2, Center;
        bool Dir;
        T2DPoint A, B;
        bool Kept, CenterStays;
    };
    const TCase cases[] = {
        {"unmoved quarter", {1, 0}, {0, 1}, {0, 0}, true, {1, 0}, {0, 1}, true, true},
        {"unmoved, signed zero end", {1, 0}, {0, 1}, {0, 0}, true, {1, 0}, {-0.0, 1}, true, true},
        {"unmoved clockwise half", {3, 5}, {1, 5}, {2, 5}, false, {3, 5}, {1, 5}, true, true},
        {"ends in place, off one circle", {1, 0}, {0, 1.001}, {0, 0}, true, {1, 0}, {0, 1.001}, true, false},
        {"end moved along the circle", {1, 0}, {0, 1}, {0, 0}, true, {1, 0}, {0.0005, 1}, true, false},
        {"moved past the start: sweep turned round", {1, 0}, {0.9999995, 0.001}, {0, 0}, true, {1, 0},
         {0.9999995, -0.001}, false, false},
    };
    for (const TCase &c : cases) {
        const T2DArc before(c.P1, c.P2, c.Center, c.Dir);
        T2DArc arc(c.P1, c.P2, c.Center, c.Dir);
        const bool kept = OffsetDetail::TracedArc(arc, c.A, c.B);
        EXPECT_EQ(kept, c.Kept) << c.Name;
        EXPECT_EQ(bits(arc.Pos1), bits(c.A)) << c.Name;
        EXPECT_EQ(bits(arc.Pos2), bits(c.B)) << c.Name;
        EXPECT_EQ(arc.ArcDir, c.Dir) << c.Name;
        if (c.CenterStays) {
            EXPECT_EQ(bits(arc.Center), bits(c.Center)) << c.Name;
            EXPECT_EQ(arc.ArcAngle(), before.ArcAngle()) << c.Name;
        } else if (kept) {
            EXPECT_FALSE(bits(arc.Center) == bits(c.Center)) << c.Name;
            EXPECT_NEAR(Distance2D(arc.Pos1, arc.Center), Distance2D(arc.Pos2, arc.Center), 1e-12) << c.Name;
        }
    }
}

// The touching-end cuts against a plain search: every kept end tested
// against every piece within the piece's own box (Gabarits) widened by the
// tolerance, as the look-up is meant to give them. Arcs whose circles pass
// many ends off the arcs (ends on the circle beyond the span, just inside or
// outside the tolerance, ends of arcs on the axis directions, sweeps near
// none, a half and a whole turn) check that no end the arc's box holds is
// missed and no other is taken.
TEST(OffsetPieces, TouchingEndCutsAgainstPlainSearch)
{
    constexpr double pi = std::numbers::pi;
    for (const unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0, 1);
        const double sweeps[] = {0.002, pi / 2, pi - 1e-3, pi, pi + 1e-3, 3 * pi / 2, 2 * pi - 0.002, 1.0, 4.0};
        const double nudges[] = {0, 1e-11, -1e-11, 1e-7, -1e-7};
        std::vector<OffsetDetail::TOffsetPiece> pieces;
        std::vector<std::unique_ptr<T2DElement>> elems;
        const auto add = [&](std::unique_ptr<T2DElement> e) {
            OffsetDetail::TOffsetPiece r{};
            r.P1 = StartOf(*e);
            r.P2 = EndOf(*e);
            r.IsArc = e->IsArc();
            if (r.IsArc) {
                r.Center = e->AsArc().Center;
                r.ArcDir = e->AsArc().ArcDir;
            }
            r.Parent = int32_t(pieces.size());
            pieces.push_back(r);
            elems.push_back(std::move(e));
        };
        // Arcs on a coarse grid, half of them starting on or near an axis
        // direction.
        for (int k = 0; k < 60; ++k) {
            const T2DPoint c{double(rng() % 6) * 3, double(rng() % 6) * 3};
            const double r = (rng() % 2) ? 1.0 : 2.5;
            const double a0 = (rng() % 2) ? double(rng() % 4) * pi / 2 + nudges[rng() % 5] : unit(rng) * 2 * pi;
            const double sw = sweeps[rng() % 9];
            const bool dir = rng() % 2;
            const double a1 = dir ? a0 + sw : a0 - sw;
            add(std::make_unique<T2DArc>(PolarPoint2D(c, r, a0), PolarPoint2D(c, r, a1), c, dir));
        }
        // Short lines starting on, just within and just beyond the
        // tolerance of the arcs' circles, on the arcs or off them.
        const size_t arcs = pieces.size();
        const double offs[] = {0, 0.0009, -0.0009, 0.0011, -0.0011};
        for (int k = 0; k < 400; ++k) {
            const OffsetDetail::TOffsetPiece &a = pieces[rng() % arcs];
            const double r = Distance2D(a.P1, a.Center) + offs[rng() % 5];
            const T2DPoint p = PolarPoint2D(a.Center, r, unit(rng) * 2 * pi);
            add(std::make_unique<T2DLine>(p, AddScaled2D(p, T2DPoint{unit(rng) - 0.5, unit(rng) - 0.5}, 2)));
        }
        std::vector<uint8_t> keep;
        for (size_t k = 0; k < pieces.size(); ++k)
            keep.push_back(k % 7 != 3);
        std::vector<OffsetDetail::TPieceCut> cuts;
        OffsetDetail::TouchingEndCuts(pieces, keep, cuts);

        std::vector<OffsetDetail::TPieceCut> plain;
        size_t onArcs = 0;
        for (size_t j = 0; j < pieces.size(); ++j) {
            const T2DElement &q = *elems[j];
            T2DPoint mn, mx;
            q.Gabarits(mn, mx);
            const T2DPoint qs = pieces[j].P1, qe = pieces[j].P2;
            std::vector<std::pair<double, T2DPoint>> at;
            for (size_t id = 0; id < 2 * pieces.size(); ++id) {
                if (id / 2 == j || !keep[id / 2])
                    continue;
                const T2DPoint p = (id & 1) ? pieces[id / 2].P2 : pieces[id / 2].P1;
                if (p.x < mn.x - GeomAccuracy || p.x > mx.x + GeomAccuracy || p.y < mn.y - GeomAccuracy ||
                    p.y > mx.y + GeomAccuracy)
                    continue;
                if (IsEqualPoints2D(p, qs) || IsEqualPoints2D(p, qe) || !(q.DistanceToPoint(p) < GeomAccuracy))
                    continue;
                const double pos = OffsetDetail::PositionOn(q, p);
                if (pos > 0 && pos < OffsetDetail::LengthOf(q))
                    at.emplace_back(pos, p);
            }
            std::sort(at.begin(), at.end(), [](const auto &x, const auto &y) { return x.first < y.first; });
            const size_t first = plain.size();
            for (const auto &x : at)
                if (plain.size() == first || !IsEqualPoints2D(plain.back().P, x.second))
                    plain.push_back(OffsetDetail::TPieceCut{uint32_t(j), x.second});
            if (j < arcs)
                onArcs += plain.size() - first;
        }
        EXPECT_GT(onArcs, size_t(20));
        ASSERT_EQ(cuts.size(), plain.size());
        for (size_t k = 0; k < cuts.size(); ++k)
            EXPECT_TRUE(cuts[k].Piece == plain[k].Piece && SameBits(cuts[k].P, plain[k].P)) << k;
    }
}

// A row of pieces sharing one look-up of a big source's grid: of the
// elements gathered for the row's joined box, each piece picks exactly those
// its own look-up tries (elements with boxes near and far, one long enough
// to be tried by every look-up, reaches below and above the grid's margin).
TEST(OffsetSourceDistance, RowLookupPicksWhatEachPieceLooksUp)
{
    using OffsetDetail::TSourceDistance;
    using OffsetDetail::TSourceIndex;
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> unit(0, 1);
    T2DElemList src, pieces;
    for (int k = 0; k < 120; ++k) {
        const T2DPoint a{60 * unit(rng), 60 * unit(rng)};
        const T2DPoint b = Add2D(a, T2DPoint{4 * unit(rng) - 2, 4 * unit(rng) - 2});
        if (k % 7 == 3)
            src.AddArc(a, b, AddScaled2D(Middle2D(a, b), T2DPoint{1, 1}, unit(rng) - 0.5), k % 2 == 0);
        else
            src.AddLine(a, b);
    }
    src.AddLine(T2DPoint{-500, 30}, T2DPoint{500, 31});
    for (int k = 0; k < 200; ++k) {
        const T2DPoint a{60 * unit(rng), 60 * unit(rng)};
        const T2DPoint b = Add2D(a, T2DPoint{3 * unit(rng) - 1.5, 3 * unit(rng) - 1.5});
        if (k % 3 == 0)
            pieces.AddArc(a, b, AddScaled2D(Middle2D(a, b), T2DPoint{-1, 1}, unit(rng) - 0.5), k % 2 == 0);
        else
            pieces.AddLine(a, b);
    }
    std::vector<TSourceDistance::TShape> store;
    TSourceDistance distance(src, store);
    TSourceIndex index(src, distance);
    ASSERT_TRUE(index.Indexed());
    std::vector<TSourceIndex::TCandidate> candidates;
    std::vector<TSourceDistance::TShape> shapes(size_t(pieces.Count()));
    for (int j = 0; j < pieces.Count(); ++j)
        TSourceDistance::Describe(*pieces.Objects(j), shapes[size_t(j)]);
    int tried = 0;
    for (const double reach : {0.0, 0.004, 0.999, 3.0}) {
        for (int from = 0; from < pieces.Count(); from += 5) {
            const int to = std::min(from + 1 + int(rng() % 9), pieces.Count());
            T2DPoint mn = shapes[size_t(from)].Min, mx = shapes[size_t(from)].Max;
            for (int j = from + 1; j < to; ++j) {
                mn = Min2D(mn, shapes[size_t(j)].Min);
                mx = Max2D(mx, shapes[size_t(j)].Max);
            }
            ASSERT_TRUE(index.Gather(mn, mx, reach, candidates));
            for (int j = from; j < to; ++j) {
                const TSourceDistance::TShape &s = shapes[size_t(j)];
                std::vector<int> own, picked;
                index.Any(*pieces.Objects(j), s, reach, [&](int i) {
                    own.push_back(i);
                    return false;
                });
                for (const TSourceIndex::TCandidate &c : candidates)
                    if (TSourceIndex::InReach(c, s.Min, s.Max))
                        picked.push_back(c.I);
                std::sort(own.begin(), own.end());
                std::sort(picked.begin(), picked.end());
                EXPECT_EQ(picked, own) << "reach " << reach << " piece " << j;
                tried += int(own.size());
            }
        }
    }
    EXPECT_GT(tried, 1000);
}

// The touching-end cuts keep every cell of a compact spread of ends and hash
// the cells of a wide one: pieces with many T-junctions (ends on lines and
// arcs, within and beyond the tolerance) give the same cuts, bit for bit,
// alone and with two far pieces that spread the ends over a wide box.
TEST(OffsetPieces, TouchingEndCutsSameInEitherGrid)
{
    constexpr double pi = std::numbers::pi;
    for (const unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_real_distribution<double> unit(0, 1);
        std::vector<OffsetDetail::TOffsetPiece> pieces;
        const auto line = [&](const T2DPoint &A, const T2DPoint &B) {
            OffsetDetail::TOffsetPiece r{};
            r.P1 = A;
            r.P2 = B;
            r.Parent = int32_t(pieces.size());
            pieces.push_back(r);
        };
        const double offs[] = {0, 0.0009, -0.0009, 0.0011, 1e-12};
        // Long lines and arcs on a small grid; short lines from points on
        // them (or just off them).
        for (int k = 0; k < 40; ++k) {
            const T2DPoint a{double(rng() % 12), double(rng() % 12)};
            if (k % 2 == 0) {
                line(a, T2DPoint{a.x + 4, a.y + double(rng() % 3)});
                continue;
            }
            OffsetDetail::TOffsetPiece r{};
            const double r0 = 1 + double(rng() % 2), a0 = unit(rng) * 2 * pi, sw = 0.5 + unit(rng) * 4;
            r.Center = a;
            r.ArcDir = rng() % 2;
            r.P1 = PolarPoint2D(a, r0, a0);
            r.P2 = PolarPoint2D(a, r0, r.ArcDir ? a0 + sw : a0 - sw);
            r.IsArc = true;
            r.Parent = int32_t(pieces.size());
            pieces.push_back(r);
        }
        const size_t bases = pieces.size();
        for (int k = 0; k < 300; ++k) {
            const OffsetDetail::TOffsetPiece b = pieces[rng() % bases];
            T2DPoint p;
            if (b.IsArc) {
                const double r = Distance2D(b.P1, b.Center) + offs[rng() % 5];
                p = PolarPoint2D(b.Center, r, unit(rng) * 2 * pi);
            } else {
                const T2DPoint d = Sub2D(b.P2, b.P1);
                p = AddScaled2D(AddScaled2D(b.P1, d, unit(rng)), T2DPoint{-d.y, d.x}, offs[rng() % 5] / Length2D(d));
            }
            line(p, AddScaled2D(p, T2DPoint{unit(rng) - 0.5, unit(rng) - 0.5}, 2));
        }
        std::vector<uint8_t> keep;
        for (size_t k = 0; k < pieces.size(); ++k)
            keep.push_back(k % 5 != 2);
        std::vector<OffsetDetail::TPieceCut> compact, wide;
        OffsetDetail::TouchingEndCuts(pieces, keep, compact);
        line(T2DPoint{5000, 5000}, T2DPoint{5001, 5000});
        line(T2DPoint{-5000, 5001}, T2DPoint{-5001, 5001});
        keep.push_back(1);
        keep.push_back(1);
        OffsetDetail::TouchingEndCuts(pieces, keep, wide);
        ASSERT_EQ(wide.size(), compact.size());
        EXPECT_GT(compact.size(), 100u);
        for (size_t k = 0; k < compact.size(); ++k) {
            EXPECT_EQ(wide[k].Piece, compact[k].Piece) << k;
            EXPECT_EQ(std::memcmp(&wide[k].P, &compact[k].P, sizeof(T2DPoint)), 0) << k;
        }
    }
}

// The box grid, built by asking each index and from lists of the boxed and
// the always-met ones (as the offset source's grid is): both give the same
// grid; every always-met index is in Always, ascending, and nothing without
// a box; a query meets every boxed index whose box overlaps its own, through
// a cell or Always, and only boxed ones through the cells.
TEST(ContourOffset, BoxGridMeetsEveryOverlappingBox)
{
    using TBox = Elements2dDetail::TBoxCells::TBox;
    std::mt19937_64 rng(60);
    std::uniform_real_distribution<double> pos(-50, 50), size(0, 4);
    constexpr double inf = std::numeric_limits<double>::infinity();
    for (int round = 0; round < 40; ++round) {
        const int n = 1 + int(rng() % 300);
        std::vector<TBox> boxes(static_cast<size_t>(n));
        std::vector<int> kinds(static_cast<size_t>(n));   // 0 none, 1 boxed, 2 always
        std::vector<int> boxed, always;
        for (int i = 0; i < n; ++i) {
            const double x = pos(rng), y = pos(rng);
            // Mostly small boxes, some long thin or huge ones (over many
            // cells), a few without a box or with an infinite one.
            const bool huge = rng() % 50 == 0;
            const double w = huge ? 100 : rng() % 10 == 0 ? 60 * size(rng) : size(rng);
            const double h = huge ? 100 : rng() % 3 == 0 ? 0 : size(rng);
            boxes[size_t(i)] = TBox{x, y, x + w, y + h};
            const int r = int(rng() % 40);
            kinds[size_t(i)] = r == 0 ? 0 : r == 1 ? 2 : 1;
            if (round % 8 == 7 && r == 2)
                boxes[size_t(i)].x2 = inf;   // no finite extent: no grid
            if (kinds[size_t(i)] == 1)
                boxed.push_back(i);
            else if (kinds[size_t(i)] == 2)
                always.push_back(i);
        }
        Elements2dDetail::TBoxCells asked;
        asked.Build(n, 0.01, 64, [&](int i, TBox &B) {
            if (kinds[size_t(i)] == 0)
                return Elements2dDetail::TBoxCells::bkNone;
            if (kinds[size_t(i)] == 2)
                return Elements2dDetail::TBoxCells::bkAlways;
            B = boxes[size_t(i)];
            return Elements2dDetail::TBoxCells::bkBoxed;
        });
        Elements2dDetail::TBoxCells listed;
        listed.BuildListed(boxes, boxed, always, 0.01, 64);
        const std::vector<int> &met = listed.Always();
        ASSERT_EQ(met, asked.Always()) << "round " << round;
        ASSERT_TRUE(std::is_sorted(met.begin(), met.end()));
        for (const int i : always)
            EXPECT_TRUE(std::binary_search(met.begin(), met.end(), i)) << i;
        for (const int i : met)
            EXPECT_NE(kinds[size_t(i)], 0) << i;
        for (int q = 0; q < 200; ++q) {
            const double x = pos(rng) * 1.2, y = pos(rng) * 1.2, w = 3 * size(rng), h = 3 * size(rng);
            std::vector<int> a, b;
            const bool ra = listed.ForEachIn(x, y, x + w, y + h, [&](int i) { a.push_back(i); });
            const bool rb = asked.ForEachIn(x, y, x + w, y + h, [&](int i) { b.push_back(i); });
            ASSERT_TRUE(ra && rb);
            ASSERT_EQ(a, b) << "round " << round << " query " << q;
            std::vector<int> seen(a);
            for (const int i : seen)
                EXPECT_EQ(kinds[size_t(i)], 1) << i;
            seen.insert(seen.end(), met.begin(), met.end());
            std::sort(seen.begin(), seen.end());
            for (const int i : boxed) {
                const TBox &c = boxes[size_t(i)];
                if (c.x1 <= x + w && x <= c.x2 && c.y1 <= y + h && y <= c.y2) {
                    EXPECT_TRUE(std::binary_search(seen.begin(), seen.end(), i))
                        << "round " << round << " query " << q << " misses " << i;
                }
            }
        }
    }
}
