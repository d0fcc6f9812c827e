#include "geometry/ContourBoolean2d.h"

#include "geometry/BooleanPieces2d.h"
#include "geometry/ContourContainment2d.h"
#include "geometry/ContourNesting2d.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/GeomAlgorithm2d.h"

#include "ContourChecks2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {


// ---------------------------------------------------------------------------
// The side test

TEST(IsElemOffsetInside, ModesOfTheTwoProbes)
{
    T2DElemList square;
    square.AddRectangle(100, 100);
    const T2DLine onEdge({100, 0}, {100, 100});     // left probe inside, right outside
    const T2DLine inside({10, 10}, {20, 10});       // both inside
    const T2DLine outside({110, 10}, {120, 10});    // neither
    struct TCase
    {
        const T2DLine *Elem;
        bool Want[5];   // modes 0..4
    } cases[] = {
        {&onEdge, {true, false, true, false, false}},
        {&inside, {true, true, true, true, false}},
        {&outside, {false, false, false, false, false}},
    };
    // The edge of the square itself, running along it: its left is inside.
    const T2DLine alongEdge({0, 0}, {100, 0});
    for (const TCase &c : cases)
        for (uint8_t mode = 0; mode < 5; ++mode)
            EXPECT_EQ(IsElemOffsetInside(*c.Elem, square, mode), c.Want[mode]) << "mode " << int(mode);
    EXPECT_TRUE(IsElemOffsetInside(alongEdge, square, 0));
    EXPECT_FALSE(IsElemOffsetInside(alongEdge, square, 1));

    // Arcs and circles probe beside their middle; a circle's left is its
    // outside when Dir is true.
    const T2DArc arc({90, 50}, {10, 50}, {50, 50}, true);
    EXPECT_TRUE(IsElemOffsetInside(arc, square, 3));
    T2DCircle ring({100, 50}, 10);
    EXPECT_FALSE(IsElemOffsetInside(ring, square, 0));   // probe at x = 110 - 0.001
    ring.Dir = true;
    EXPECT_FALSE(IsElemOffsetInside(ring, square, 0));
    ring.Center = {50, 50};
    EXPECT_TRUE(IsElemOffsetInside(ring, square, 3));
    EXPECT_THROW(IsElemOffsetInside(T2DEllipse(), square, 0), E2DError);
}

// ---------------------------------------------------------------------------
// The three operations on simple cases

struct TSeg
{
    T2DPoint P1, P2;
};

void ExpectLines(const T2DElemList &l, std::vector<TSeg> want)
{
    ASSERT_EQ(l.Count(), int(want.size()));
    for (const T2DElement *e : l) {
        ASSERT_TRUE(e->IsLine());
        const T2DLine &line = e->AsLine();
        const auto it = std::find_if(want.begin(), want.end(), [&](const TSeg &s) {
            return Distance2D(s.P1, line.Pos1) < 1e-9 && Distance2D(s.P2, line.Pos2) < 1e-9;
        });
        EXPECT_TRUE(it != want.end()) << "unexpected line (" << line.Pos1.x << ", " << line.Pos1.y << ") - ("
                                      << line.Pos2.x << ", " << line.Pos2.y << ")";
        if (it != want.end())
            want.erase(it);
    }
}

TEST(ContoursBoolean, OverlappingSquares)
{
    T2DElemList a, b;
    a.AddRectangle(0, 0, 100, 100);
    b.AddRectangle(50, 0, 150, 100);
    {
        // Subtraction: A's pieces left of x = 50 and B's left edge, which
        // runs against them.
        T2DElemList ra, rb;
        ASSERT_TRUE(ContoursBoolean(a, b, 0, ra, rb));
        ExpectLines(ra, {{{0, 0}, {50, 0}}, {{50, 100}, {0, 100}}, {{0, 100}, {0, 0}}});
        ExpectLines(rb, {{{50, 100}, {50, 0}}});
        EXPECT_NEAR(SignedArea(ra) + SignedArea(rb, true), 5000, 1e-9);
    }
    {
        T2DElemList ra, rb;
        ASSERT_TRUE(ContoursBoolean(a, b, 1, ra, rb));
        EXPECT_NEAR(SignedArea(ra) + SignedArea(rb), 15000, 1e-9);
        EXPECT_EQ(ra.Count(), 5);   // the common stretches of the bottom and top come from A
        EXPECT_EQ(rb.Count(), 3);
    }
    {
        T2DElemList ra, rb;
        ASSERT_TRUE(ContoursBoolean(a, b, 2, ra, rb));
        ExpectLines(ra, {{{50, 0}, {100, 0}}, {{100, 0}, {100, 100}}, {{100, 100}, {50, 100}}});
        ExpectLines(rb, {{{50, 100}, {50, 0}}});
        EXPECT_NEAR(SignedArea(ra) + SignedArea(rb), 5000, 1e-9);
    }
}

// Operands that share an edge and touch at a vertex are decided on the
// arrangement of both boundaries; every kept piece still carries the data
// and the colour of the element it was cut from (a panel's edge tags), and
// lies on that element.
TEST(ContoursBoolean, PiecesKeepTheirElementsDataAndColour)
{
    T2DLine tags[8];
    T2DElemList a, b;
    const auto tag = [&](T2DElemList &L, int First) {
        for (int i = 0; i < L.Count(); ++i) {
            L.Objects(i)->SetColor(uint32_t(First + i));
            L.Objects(i)->Data = &tags[(First + i) % 8];
        }
    };
    a.AddLine(T2DPoint{0, 0}, T2DPoint{100, 0});
    a.AddArc(T2DPoint{100, 0}, T2DPoint{100, 100}, T2DPoint{100, 50}, true);   // bulging to x = 150
    a.AddLine(T2DPoint{100, 100}, T2DPoint{0, 100});
    a.AddLine(T2DPoint{0, 100}, T2DPoint{0, 0});
    b.AddRectangle(T2DPoint{0, 100}, T2DPoint{60, 140});    // along A's top
    b.AddRectangle(T2DPoint{-20, -20}, T2DPoint{0, 0});     // a corner on A's corner
    b.AddRectangle(T2DPoint{120, 40}, T2DPoint{170, 60});   // across the bulge
    tag(a, 1);
    tag(b, 101);
    for (uint8_t mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        T2DElemList ra, rb;
        ASSERT_TRUE(ContoursBoolean(a, b, mode, ra, rb));
        EXPECT_GT(ra.Count() + rb.Count(), 0);
        for (const auto &[result, source, first] : {std::tuple{&ra, &a, 1}, std::tuple{&rb, &b, 101}})
            for (const T2DElement *e : *result) {
                const int k = int(e->Color()) - first;
                ASSERT_TRUE(k >= 0 && k < source->Count()) << "colour " << e->Color();
                EXPECT_EQ(e->Data, &tags[(first + k) % 8]);
                T2DPoint m;
                ASSERT_TRUE(e->PointOn(0.5, m));
                T2DElemList one;
                one.AddList(*source, true);
                for (int i = one.Count() - 1; i >= 0; --i)
                    if (i != k)
                        one.Delete(i);
                EXPECT_LT(MinElementsDistance(one, T2DLine(m, m)), 1e-6) << "piece off element " << k;
            }
    }
}

TEST(ContoursBoolean, DisjointTouchingAndCoincident)
{
    struct TCase
    {
        const char *Name;
        double Bx;        // B = the square Bx..Bx+100 x By..By+100
        double By;
        uint8_t Mode;
        int CountA, CountB;
        double Area;      // of A's pieces plus B's (reversed for subtraction)
    } cases[] = {
        {"disjoint union", 300, 0, 1, 4, 4, 20000},
        {"disjoint intersection", 300, 0, 2, 0, 0, 0},
        {"disjoint subtraction", 300, 0, 0, 4, 0, 10000},
        {"side by side union", 100, 0, 1, 3, 3, 20000},
        {"side by side intersection", 100, 0, 2, 0, 0, 0},
        {"side by side subtraction", 100, 0, 0, 4, 0, 10000},
        {"same square union", 0, 0, 1, 4, 0, 10000},
        {"same square intersection", 0, 0, 2, 4, 0, 10000},
        {"same square subtraction", 0, 0, 0, 0, 0, 0},
        {"shifted along a common edge", 50, 0, 1, 5, 3, 15000},
        {"corner to corner union", 100, 100, 1, 4, 4, 20000},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList a, b, ra, rb;
        a.AddRectangle(0, 0, 100, 100);
        b.AddRectangle(c.Bx, c.By, c.Bx + 100, c.By + 100);
        ASSERT_TRUE(ContoursBoolean(a, b, c.Mode, ra, rb));
        EXPECT_EQ(ra.Count(), c.CountA);
        EXPECT_EQ(rb.Count(), c.CountB);
        EXPECT_NEAR(SignedArea(ra) + SignedArea(rb, c.Mode == 0), c.Area, 1e-9);
    }
}

// An outline against itself moved by less than the tolerance is that
// outline, wherever it lies: at the origin, a factory's length away, and
// beyond the reach at which the merge of points stops telling its grid's
// cells apart (there all points share the outermost cells; 5e10 is beyond
// it for cells up to 45 tolerances wide).
TEST(ContoursBoolean, OutlineMovedByAHairAnywhere)
{
    for (const double at : {0.0, 1e6, -3e7, 5e9, -5e9, 5e10, -5e10})
        for (const T2DPoint hair : {T2DPoint{0.4 * GeomAccuracy, 0.3 * GeomAccuracy}, T2DPoint{-0.7 * GeomAccuracy, 0}})
            for (const uint8_t mode : {0, 1, 2}) {
                SCOPED_TRACE("at " + std::to_string(at) + " hair " + std::to_string(hair.x) + " mode " +
                             std::to_string(mode));
                T2DElemList a, b, ra, rb;
                // An L: two of its corners turn inwards.
                const T2DPoint l[] = {{0, 0}, {100, 0}, {100, 30}, {40, 30}, {40, 60}, {0, 60}};
                for (size_t k = 0; k < std::size(l); ++k)
                    a.AddLine(T2DPoint{at + l[k].x, at + l[k].y},
                              T2DPoint{at + l[(k + 1) % std::size(l)].x, at + l[(k + 1) % std::size(l)].y});
                b.AddList(a, true);
                b.Move(hair);
                ASSERT_TRUE(ContoursBoolean(a, b, mode, ra, rb));
                ra.Move(T2DPoint{-at, -at});
                rb.Move(T2DPoint{-at, -at});
                double len = 0;
                for (const T2DElemList *r : {&ra, &rb})
                    for (const T2DElement *e : *r)
                        len += Length2D(Sub2D(EndOf(*e), StartOf(*e)));
                EXPECT_NEAR(SignedArea(ra) + SignedArea(rb, mode == 0), mode == 0 ? 0 : 4200, 1e-6);
                EXPECT_NEAR(len, mode == 0 ? 0 : 320, 1e-6);
            }
}

// Sides drawn as many lines along one line, stepping back along it and with
// vertices a hair apart, as a user's redrawn outline has them: the answer
// gives every vertex of such a run back between the cuts, in its order along
// the side, each stretch tagged as the element it lies on, none shorter than
// the tolerance; the same for B's runs, which a subtraction keeps reversed.
TEST(ContoursBoolean, StraightRunsKeepTheirVerticesAndElements)
{
    const auto polyline = [](T2DElemList &L, const std::vector<T2DPoint> &P, uint32_t First) {
        for (size_t k = 0; k < P.size(); ++k) {
            L.AddLine(P[k], P[(k + 1) % P.size()]);
            L.Objects(L.Count() - 1)->SetColor(First + uint32_t(k));
        }
    };
    T2DElemList a, b;
    // A: 100 x 60, its bottom stepping back from 30 to 20, its top with two
    // vertices closer than the tolerance.
    polyline(a, {{0, 0}, {10, 0}, {10.0000001, 0}, {30, 0}, {20, 0}, {50, 0}, {70, 0}, {100, 0}, {100, 60},
                 {40.0005, 60}, {40, 60}, {0, 60}},
             1);
    // B: 20 x 40 across A's bottom, its top drawn in four.
    polyline(b, {{40, -20}, {60, -20}, {60, 20}, {55, 20}, {50, 20}, {45, 20}, {40, 20}}, 101);
    struct TCase
    {
        uint8_t Mode;
        double Area;
        std::vector<T2DPoint> Vertices;   // that the answer must hold
    } cases[] = {
        {0, 5600, {{10, 0}, {20, 0}, {30, 0}, {50, 20}, {45, 20}, {70, 0}}},
        {1, 6400, {{10, 0}, {20, 0}, {30, 0}, {70, 0}, {40.0005, 60}}},
        {2, 400, {{50, 0}, {50, 20}, {55, 20}}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.Mode));
        T2DElemList ra, rb;
        ASSERT_TRUE(ContoursBoolean(a, b, c.Mode, ra, rb));
        EXPECT_NEAR(SignedArea(ra) + SignedArea(rb, c.Mode == 0), c.Area, 1e-6);
        std::vector<const T2DElement *> pieces;
        std::vector<bool> reversed;
        AddPieces(ra, false, pieces, reversed);
        AddPieces(rb, c.Mode == 0, pieces, reversed);
        EXPECT_TRUE(Balanced(pieces, reversed));
        // The stretches of a run follow one another in the list (B's taken
        // the other way round in a subtraction): of two elements one after
        // the other along the bottom or along y = 20, never the second's end
        // at the first's start.
        for (int op = 0; op < 2; ++op) {
            const T2DElemList &r = op == 0 ? ra : rb;
            const bool back = op == 1 && c.Mode == 0;
            const auto onRun = [&](int i) {
                const double y1 = StartOf(*r.Objects(i)).y, y2 = EndOf(*r.Objects(i)).y;
                return y1 == y2 && (y1 == 0 || y1 == 20);
            };
            for (int i = 0; i + 1 < r.Count(); ++i)
                if (onRun(i) && onRun(i + 1) && StartOf(*r.Objects(i)).y == StartOf(*r.Objects(i + 1)).y) {
                    const T2DPoint first = back ? EndOf(*r.Objects(i)) : StartOf(*r.Objects(i));
                    const T2DPoint second = back ? StartOf(*r.Objects(i + 1)) : EndOf(*r.Objects(i + 1));
                    EXPECT_GT(Length2D(Sub2D(first, second)), 0) << "list " << op << " turned after " << i;
                }
        }
        for (const auto &[result, source, first] : {std::tuple{&ra, &a, 1}, std::tuple{&rb, &b, 101}})
            for (const T2DElement *e : *result) {
                EXPECT_GE(Length2D(Sub2D(EndOf(*e), StartOf(*e))), GeomAccuracy);
                const int k = int(e->Color()) - first;
                ASSERT_TRUE(k >= 0 && k < source->Count()) << "colour " << e->Color();
                T2DPoint m;
                ASSERT_TRUE(e->PointOn(0.5, m));
                // On its own element: on the line and between the ends.
                const T2DLine &own = static_cast<const T2DLine &>(*source->Objects(k));
                const T2DPoint d = Sub2D(own.Pos2, own.Pos1), w = Sub2D(m, own.Pos1);
                const double along = (d.x * w.x + d.y * w.y) / (d.x * d.x + d.y * d.y);
                EXPECT_LT(std::abs(d.x * w.y - d.y * w.x) / Length2D(d), 1e-6) << "piece off element " << k;
                EXPECT_TRUE(along > 0 && along < 1) << "piece beyond element " << k;
            }
        for (const T2DPoint &v : c.Vertices) {
            bool found = false;
            for (const T2DElemList *r : {&ra, &rb})
                for (const T2DElement *e : *r)
                    found = found || Length2D(Sub2D(StartOf(*e), v)) < 1e-9;
            EXPECT_TRUE(found) << v.x << ", " << v.y;
        }
    }
}

// A region against a copy of itself with every vertex shaken by less than the
// tolerance is that region, even where it runs back over itself or touches
// itself: the answer is its own arrangement. Where the copy starts at
// another vertex it is answered with both boundaries', within the tolerance
// of the region (a vertex of the copy may stand for one of the region's
// inside a straight run). A copy moved farther than the tolerance is
// answered as two regions.
TEST(ContoursBoolean, RegionAgainstItselfShakenByAHair)
{
    // Two squares meeting at a corner, traced as one outline, with a spike
    // out and back along one side and an edge shorter than the tolerance.
    const std::vector<T2DPoint> outline = {{0, 0},   {50, 0},  {50, 0.0004}, {50, 50}, {80, 50}, {120, 50},
                                           {80, 50}, {100, 50}, {100, 100},  {50, 100}, {50, 50}, {0, 50}};
    const double area = 5000;
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> hair(-0.6 * GeomAccuracy, 0.6 * GeomAccuracy);
    const auto listOf = [](const std::vector<T2DPoint> &P, size_t First, T2DElemList &L) {
        for (size_t k = 0; k < P.size(); ++k)
            L.AddLine(P[(First + k) % P.size()], P[(First + k + 1) % P.size()]);
    };
    struct TCase
    {
        const char *Name;
        double Shake;   // of each vertex, in tolerances
        size_t First;   // the copy's first vertex
        double Move;    // the whole copy along x
    } cases[] = {
        {"the very same", 0, 0, 0},
        {"shaken", 1, 0, 0},
        {"shaken, starting elsewhere", 1, 5, 0},
        {"moved by just under the tolerance", 0, 0, 0.99 * GeomAccuracy},
        {"moved by twice the tolerance", 0, 0, 2 * GeomAccuracy},
    };
    T2DElemList a;
    listOf(outline, 0, a);
    for (const TCase &c : cases) {
        std::vector<T2DPoint> shaken = outline;
        for (T2DPoint &p : shaken)
            p = T2DPoint{p.x + c.Move + c.Shake * hair(rng), p.y + c.Shake * hair(rng)};
        T2DElemList b;
        listOf(shaken, c.First, b);
        for (const uint8_t mode : {0, 1, 2}) {
            SCOPED_TRACE(std::string(c.Name) + ", mode " + std::to_string(mode));
            T2DElemList ra, rb;
            ASSERT_TRUE(ContoursBoolean(a, b, mode, ra, rb));
            std::vector<const T2DElement *> pieces;
            std::vector<bool> reversed;
            AddPieces(ra, false, pieces, reversed);
            AddPieces(rb, mode == 0, pieces, reversed);
            EXPECT_TRUE(Balanced(pieces, reversed));
            // Within the strip the copy moved by: at most its length times
            // the outline's height; with both boundaries, within the
            // tolerance along the outline's length.
            const double slack = c.Move * 200 + (c.First != 0 ? 500 * GeomAccuracy : 0) + 1e-6;
            const double want = mode == 0 ? 0 : area;
            EXPECT_NEAR(SignedArea(ra) + SignedArea(rb, mode == 0), want, slack);
            if (c.Move < GeomAccuracy && mode == 0) {
                EXPECT_EQ(ra.Count() + rb.Count(), 0);
            }
        }
    }
}

// Coordinates near the largest double, whose span overflows: the boolean
// answers (the first version crashed sizing a grid over a span of infinity)
// and what it keeps is finite.
TEST(ContoursBoolean, OutlineSpanningBeyondTheLargestDouble)
{
    for (const uint8_t mode : {0, 1, 2}) {
        SCOPED_TRACE("mode " + std::to_string(mode));
        T2DElemList a, b, ra, rb;
        a.AddLine(T2DPoint{-1e308, 0}, T2DPoint{1e308, 0});
        a.AddLine(T2DPoint{1e308, 0}, T2DPoint{0, 1e308});
        a.AddLine(T2DPoint{0, 1e308}, T2DPoint{-1e308, 0});
        b.AddRectangle(0, 10, 100, 110);
        ContoursBoolean(a, b, mode, ra, rb);
        for (const T2DElemList *r : {&ra, &rb})
            for (const T2DElement *e : *r)
                EXPECT_TRUE(std::isfinite(StartOf(*e).x) && std::isfinite(StartOf(*e).y) &&
                            std::isfinite(EndOf(*e).x) && std::isfinite(EndOf(*e).y));
    }
}

TEST(ContoursBoolean, CircleCutsAHole)
{
    T2DElemList a, b, ra, rb;
    a.AddRectangle(0, 0, 100, 100);
    b.AddCircle(50, 50, 10);
    ASSERT_TRUE(ContoursBoolean(a, b, 0, ra, rb));
    EXPECT_EQ(ra.Count(), 4);
    ASSERT_EQ(rb.Count(), 1);
    // B keeps its own direction: a counter-clockwise circle, the reverse of
    // the hole's.
    EXPECT_FALSE(rb.First()->AsCircle().Dir);
    EXPECT_NEAR(SignedArea(ra) + SignedArea(rb, true), 10000 - 100 * Pi, 1e-9);

    // A circle over a corner is cut into arcs.
    T2DElemList c, rc, rd;
    c.AddCircle(100, 100, 20);
    ASSERT_TRUE(ContoursBoolean(a, c, 1, rc, rd));
    EXPECT_NEAR(SignedArea(rc) + SignedArea(rd), 10000 + 300 * Pi, 1e-9);
    for (const T2DElement *e : rd)
        EXPECT_TRUE(e->IsArc());
}

TEST(ContoursBoolean, CircleOverlappingAnEdgeByAHair)
{
    // A circle of radius 40 reaching 4.4 um over the square's right edge
    // crosses it at two points 0.0375 apart, whose directions from the
    // centre agree within the tolerance: the rest of the circle, outside the
    // square, must still come out whole, not as an arc that reads as
    // sweeping almost nothing (the union was left open).
    const double r = 39.929531880693091;
    T2DElemList a, b, ra, rb;
    a.AddRectangle(-100, -50, 0, 50);
    b.AddCircle(r - 4.4e-6, 0, r);
    ASSERT_TRUE(ContoursBoolean(a, b, 1, ra, rb));
    EXPECT_NEAR(SignedArea(ra) + SignedArea(rb), 10000 + Pi * r * r, 1e-3);
    std::vector<const T2DElement *> pieces;
    std::vector<bool> rev;
    AddPieces(ra, false, pieces, rev);
    AddPieces(rb, false, pieces, rev);
    EXPECT_TRUE(Balanced(pieces, rev));
}

TEST(ContoursBoolean, CirclesThatOnlyTouch)
{
    // Two equal circles side by side touch at the first one's angle-0
    // point, where its side probes lie: neither may be taken for lying in
    // the other.
    struct TCase
    {
        uint8_t Mode;
        int CountA, CountB;
    } cases[] = {{0, 1, 0}, {1, 1, 1}, {2, 0, 0}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(int(c.Mode));
        T2DElemList a, b, ra, rb;
        a.AddCircle(0, 0, 10);
        b.AddCircle(20, 0, 10);
        ASSERT_TRUE(ContoursBoolean(a, b, c.Mode, ra, rb));
        EXPECT_EQ(ra.Count(), c.CountA);
        EXPECT_EQ(rb.Count(), c.CountB);
    }
}

TEST(ContoursBoolean, DegenerateAndEmptyInputs)
{
    T2DElemList a, flat, empty;
    a.AddRectangle(0, 0, 100, 100);
    flat.AddLine(0, 50, 200, 50);   // all on one line: no area
    flat.AddLine(200, 50, 0, 50);
    for (const T2DElemList *b : {&flat, &empty}) {
        for (uint8_t mode : {0, 1, 2}) {
            T2DElemList ra, rb;
            ASSERT_TRUE(ContoursBoolean(a, *b, mode, ra, rb));
            EXPECT_EQ(ra.Count(), mode == 2 ? 0 : 4);
            EXPECT_EQ(rb.Count(), 0);
            if (ra.Count() > 0) {
                EXPECT_NE(ra.First(), a.First());   // copies
            }
        }
    }
    for (uint8_t mode : {0, 1, 2}) {
        T2DElemList ra, rb;
        ASSERT_TRUE(ContoursBoolean(empty, a, mode, ra, rb));
        EXPECT_EQ(ra.Count(), 0);
        EXPECT_EQ(rb.Count(), mode == 1 ? 4 : 0);
    }
}

TEST(ContoursBoolean, OpenInputFailsAndKeepsInputs)
{
    T2DElemList a, b;
    a.AddRectangle(0, 0, 100, 100);
    b.AddLine(50, 50, 150, 50);
    b.LineTo(150, 150);   // open
    T2DElemList ra, rb;
    EXPECT_FALSE(ContoursBoolean(a, b, 0, ra, rb));

    const int na = a.Count(), nb = b.Count();
    EXPECT_FALSE(ContoursBooleanInPlace(a, b, 0));
    EXPECT_EQ(a.Count(), na);
    EXPECT_EQ(b.Count(), nb);
    T2DElemList dest;
    EXPECT_FALSE(ContoursBooleanTo(a, b, 0, dest));
    EXPECT_EQ(dest.Count(), 0);
}

TEST(ContoursBoolean, InPlaceAndTo)
{
    T2DElemList a, b;
    a.AddRectangle(0, 0, 100, 100);
    b.AddRectangle(50, 0, 150, 100);
    a.Tag = Variant(7);
    ASSERT_TRUE(ContoursBooleanInPlace(a, b, 0));
    EXPECT_EQ(a.Count(), 3);
    EXPECT_EQ(b.Count(), 1);
    EXPECT_TRUE(a.OwnsObjects());
    EXPECT_TRUE(a.Tag.IsEmpty());   // as after Assign from a fresh list
    for (const T2DElement *e : a)
        EXPECT_EQ(e->Owner(), &a);

    T2DElemList c, d, dest;
    c.AddRectangle(0, 0, 100, 100);
    d.AddRectangle(50, 0, 150, 100);
    dest.AddLine(-5, -5, -1, -1);
    ASSERT_TRUE(ContoursBooleanTo(c, d, 2, dest));
    ASSERT_EQ(dest.Count(), 5);
    // The earlier element, then A's kept pieces, then B's.
    EXPECT_NEAR(dest.First()->AsLine().Pos1.x, -5, 1e-12);
    EXPECT_NEAR(dest.Last()->AsLine().Pos1.x, 50, 1e-12);
    for (const T2DElement *e : dest)
        EXPECT_EQ(e->Owner(), &dest);
    EXPECT_EQ(c.Count(), 4);   // the inputs stay
    EXPECT_EQ(d.Count(), 4);
}

// A panel with a grid of cut-outs (rounded, sharp-cornered and round) at
// Origin: enough elements for the region index to split the plane finely.
void GridPanel(T2DElemList &All, const T2DPoint &Origin, int Cols, int Rows)
{
    T2DElemList outer;
    outer.AddRoundRect(Origin.x, Origin.y, Origin.x + 30 + Cols * 60, Origin.y + 30 + Rows * 50, 20);
    All.AddList(outer, true);
    for (int j = 0; j < Rows; ++j)
        for (int i = 0; i < Cols; ++i) {
            const double x = Origin.x + 30 + i * 60, y = Origin.y + 30 + j * 50;
            T2DElemList c;
            switch ((i + 2 * j) % 4) {
            case 3:
                c.AddCircle(x + 18, y + 14, 9 + (i + j) % 4)->Dir = true;
                break;
            case 2:
                c.AddRectangle(x, y, x + 34 + (i * 7) % 8, y + 24 + j % 5);
                c.InvertDirection();
                break;
            default:
                c.AddRoundRect(x, y, x + 36 + (i * 7 + j * 3) % 8, y + 26 + (i * 5 + j) % 6, 2 + (i + j) % 5);
                c.InvertDirection();
            }
            All.AddList(c, true);
        }
}

// The pieces kept by the rule itself: cut, order, then each piece tested on
// its own against the whole other set by the list's ray test.
bool PieceByPiece(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, T2DElemList &ResultA,
                  T2DElemList &ResultB)
{
    SplitElementsAtIntersections(A, B, ResultA);
    SplitElementsAtIntersections(B, A, ResultB);
    if (!TContoursList::OrderContourList(ResultA) || !TContoursList::OrderContourList(ResultB))
        return false;
    for (int i = ResultA.Count() - 1; i >= 0; --i) {
        const T2DElement &e = *ResultA.Objects(i);
        if (Mode == 2 ? !IsElemOffsetInside(e, B, 0) : IsElemOffsetInside(e, B, Mode))
            ResultA.Delete(i);
    }
    for (int i = ResultB.Count() - 1; i >= 0; --i) {
        const T2DElement &e = *ResultB.Objects(i);
        if (Mode == 1 ? IsElemOffsetInside(e, A, 2) : !IsElemOffsetInside(e, A, 3))
            ResultB.Delete(i);
    }
    return true;
}

::testing::AssertionResult SamePieces(const T2DElemList &Got, const T2DElemList &Want)
{
    if (Got.Count() != Want.Count())
        return ::testing::AssertionFailure() << Got.Count() << " pieces instead of " << Want.Count();
    for (int i = 0; i < Got.Count(); ++i) {
        const T2DElement &g = *Got.Objects(i), &w = *Want.Objects(i);
        if (g.ElType() != w.ElType() || (!g.IsCircle() && (!IsEqualPoints2D(StartOf(g), StartOf(w)) ||
                                                             !IsEqualPoints2D(EndOf(g), EndOf(w)))))
            return ::testing::AssertionFailure() << "piece " << i << " differs";
    }
    return ::testing::AssertionSuccess();
}

// All three operations keep the pieces that PieceByPiece keeps.
void ExpectPieceByPiece(const T2DElemList &A, const T2DElemList &B)
{
    for (uint8_t mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(int(mode));
        T2DElemList ra, rb, wa, wb;
        ASSERT_TRUE(ContoursBoolean(A, B, mode, ra, rb));
        ASSERT_TRUE(PieceByPiece(A, B, mode, wa, wb));
        EXPECT_TRUE(SamePieces(ra, wa));
        EXPECT_TRUE(SamePieces(rb, wb));
    }
}

TEST(ContoursBoolean, ManyElementsKeepWhatEachPieceTestKeeps)
{
    // B overlapping A's cut-outs at odd offsets; far from the origin; A with
    // a part far left of B at B's height, whose probes' rays cross all of B.
    struct TCase
    {
        const char *Name;
        T2DPoint OriginA, OriginB;
        bool FarPart;
    } cases[] = {
        {"overlapping", {0, 0}, {25.817, 15.673}, false},
        {"far from the origin", {1e5, -2e5}, {1e5 + 31.3, -2e5 + 21.1}, false},
        {"a part far away", {0, 0}, {25.817, 15.673}, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList a, b;
        GridPanel(a, c.OriginA, 6, 5);
        GridPanel(b, c.OriginB, 5, 5);
        // Small shapes far left at all of B's heights: their probes' rays
        // cross B's arcs and circles as well as its lines.
        for (int k = 0; c.FarPart && k < 24; ++k) {
            T2DElemList far;
            far.AddRoundRect(-9000, 16 + k * 12.3, -8990, 22 + k * 12.3, 2);
            a.AddList(far, true);
        }
        ExpectPieceByPiece(a, b);
    }
}

// The other ways a boolean reads the other boundary: an outline cut into
// many pieces (a locator of the long contours), many contours around the
// probes (the whole operand's locator takes over), and operands whose pieces
// do not come in chain order (chained first).
TEST(ContoursBoolean, OtherLayoutsKeepWhatEachPieceTestKeeps)
{
    const auto nested = [](T2DElemList &A, T2DElemList &B) {
        for (int k = 0; k < 60; ++k) {
            T2DElemList square;
            square.AddRectangle(-100 + k, -100 + k, 100 - k, 100 - k);
            if (k % 2)
                square.InvertDirection();
            A.AddList(square, true);
        }
        B.AddRectangle(0.317, -0.5, 150, 0.5);
    };
    const auto reversed = [](T2DElemList &A, T2DElemList &B) {
        T2DElemList a;
        GridPanel(a, {0, 0}, 6, 5);
        for (int i = a.Count() - 1; i >= 0; --i)
            A.Add(a.Objects(i)->MakeCopy());
        GridPanel(B, {25.817, 15.673}, 5, 5);
    };
    struct TCase
    {
        const char *Name;
        void (*Make)(T2DElemList &, T2DElemList &);
    } cases[] = {
        {"an outline across a row of cut-outs",
         [](T2DElemList &A, T2DElemList &B) {
             GridPanel(A, {0, 0}, 12, 2);
             GridPanel(B, {25.817, 40.3}, 11, 2);
         }},
        {"many contours around the probes", nested},
        {"operands out of chain order", reversed},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList a, b;
        c.Make(a, b);
        ExpectPieceByPiece(a, b);
    }
}

TEST(ContoursBoolean, HolesOfTheInputs)
{
    // A frame (outer square with a square hole) minus a bar across it.
    T2DElemList a, b, ra, rb;
    a.AddRectangle(0, 0, 100, 100);
    T2DElemList hole;
    hole.AddRectangle(20, 20, 80, 80);
    hole.InvertDirection();
    a.AddList(hole, true);
    b.AddRectangle(40, -10, 60, 110);
    ASSERT_TRUE(ContoursBoolean(a, b, 0, ra, rb));
    EXPECT_NEAR(SignedArea(ra) + SignedArea(rb, true), 10000 - 3600 - 2 * 20 * 20, 1e-9);

    T2DElemList ua, ub;
    ASSERT_TRUE(ContoursBoolean(a, b, 1, ua, ub));
    EXPECT_NEAR(SignedArea(ua) + SignedArea(ub), 10000 - 3600 + 20 * 60 + 2 * 200, 1e-9);
}

// That the boolean (Mode) of A and B bounds Area, with a boundary of Length
// (a stretch run back and forth adds to the length, not to the area).
void ExpectAreaAndLength(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, double Area, double Length)
{
    T2DElemList ra, rb;
    ASSERT_TRUE(ContoursBoolean(A, B, Mode, ra, rb));
    EXPECT_NEAR(SignedArea(ra) + SignedArea(rb, Mode == 0), Area, 1e-6);
    double len = 0;
    for (const T2DElemList *l : {&ra, &rb})
        for (const T2DElement *e : *l)
            len += Length2D(Sub2D(EndOf(*e), StartOf(*e)));
    EXPECT_NEAR(len, Length, 1e-6);
}

// A clip set of many tiles sharing their edges (squares, and triangles that
// share diagonals), also turned by an angle off the axes: the shared edges
// bound no region, so the result's boundary is just the outline of the
// tiles' union, with no stretch run back and forth (which would add to its
// length, not to its area).
TEST(ContoursBoolean, ManyTilesSharingEdges)
{
    constexpr int N = 9;   // tiles of 10 covering 5..95
    for (const bool triangles : {false, true})
        for (const double angle : {0.0, 0.5235987755982988, 1.1}) {
            const auto at = [&](double x, double y) { return RotatePoint2D(T2DPoint{0, 0}, T2DPoint{x, y}, angle); };
            T2DElemList a, b;
            const auto polygon = [&](T2DElemList &L, std::vector<T2DPoint> P) {
                for (size_t k = 0; k < P.size(); ++k)
                    L.AddLine(at(P[k].x, P[k].y), at(P[(k + 1) % P.size()].x, P[(k + 1) % P.size()].y));
            };
            polygon(a, {{0, 0}, {100, 0}, {100, 100}, {0, 100}});
            for (int i = 0; i < N; ++i)
                for (int j = 0; j < N; ++j) {
                    const double x = 5 + 10 * i, y = 5 + 10 * j;
                    if (!triangles) {
                        polygon(b, {{x, y}, {x + 10, y}, {x + 10, y + 10}, {x, y + 10}});
                        continue;
                    }
                    polygon(b, {{x, y}, {x + 10, y}, {x + 10, y + 10}});
                    polygon(b, {{x, y}, {x + 10, y + 10}, {x, y + 10}});
                }
            // Area and boundary length per mode: A - B, A + B, A * B.
            const double area[3] = {10000 - 8100, 10000, 8100}, length[3] = {400 + 360, 400, 360};
            for (uint8_t mode : {0, 1, 2}) {
                SCOPED_TRACE("triangles " + std::to_string(triangles) + " angle " + std::to_string(angle) +
                             " mode " + std::to_string(mode));
                ExpectAreaAndLength(a, b, mode, area[mode], length[mode]);
            }
        }
}


// Long strips sharing their long edges, as a clip set: every line of the set
// overlaps every other along x, which no sweep along x handles cheaply, and
// the kept pieces of the set number from a few dozen to over a thousand.
// The shared edges still leave only the outline of the strips' union.
TEST(ContoursBoolean, StripsSharingLongEdges)
{
    for (const int strips : {10, 45, 300}) {
        const double h = 90.0 / strips;
        T2DElemList a, b;
        a.AddRectangle(T2DPoint{0, 0}, T2DPoint{100, 100});
        for (int k = 0; k < strips; ++k)
            b.AddRectangle(T2DPoint{5, 5 + k * h}, T2DPoint{95, 5 + (k + 1) * h});
        const double area[3] = {10000 - 8100, 10000, 8100}, length[3] = {400 + 360, 400, 360};
        for (uint8_t mode : {0, 1, 2}) {
            SCOPED_TRACE("strips " + std::to_string(strips) + " mode " + std::to_string(mode));
            ExpectAreaAndLength(a, b, mode, area[mode], length[mode]);
        }
    }
}

// The cut of two lists of lines against each other at once (the booleans'
// common case, which works on copies of the lines) gives the pieces of the
// two one-way cuts bit for bit, in the same order: random lines on a coarse
// grid (shared ends, touches, collinear overlaps), tiles sharing edges with
// an outline off the axes, lines across the whole field (boxes over many
// cells of the pairs' search, on either side), elements held by both lists,
// ends about the tolerance off a line, and coordinates too far out for the
// copies, left to the general cut.
TEST(ContoursBoolean, LinesCutAtOnceAsByTheOneWayCuts)
{
    const auto sameBits = [](const T2DElemList &Got, const T2DElemList &Want) -> ::testing::AssertionResult {
        if (Got.Count() != Want.Count())
            return ::testing::AssertionFailure() << Got.Count() << " pieces instead of " << Want.Count();
        for (int i = 0; i < Got.Count(); ++i) {
            const T2DElement &g = *Got.Objects(i), &w = *Want.Objects(i);
            const T2DPoint gs = StartOf(g), ge = EndOf(g), ws = StartOf(w), we = EndOf(w);
            if (!g.IsLine() || !w.IsLine() || gs.x != ws.x || gs.y != ws.y || ge.x != we.x || ge.y != we.y ||
                g.Color() != w.Color())
                return ::testing::AssertionFailure() << "piece " << i << " differs";
        }
        return ::testing::AssertionSuccess();
    };
    std::mt19937 gen(53);
    std::uniform_int_distribution<int> coarse(0, 40), step(-6, 6);
    std::uniform_real_distribution<double> fine(0, 40);
    const auto randomLines = [&](T2DElemList &L, int N, bool Coarse) {
        for (int i = 0; i < N; ++i) {
            const T2DPoint p = Coarse ? T2DPoint{double(coarse(gen)), double(coarse(gen))}
                                      : T2DPoint{fine(gen), fine(gen)};
            T2DPoint q{p.x + step(gen), p.y + step(gen)};
            if (i % 7 == 0)
                q.y = p.y;   // collinear with others on the same row
            L.AddLine(p, q)->SetColor(i);
        }
    };
    const auto square = [](T2DElemList &L, double X, double Y, double Size, double Angle) {
        const auto at = [&](double x, double y) { return RotatePoint2D(T2DPoint{0, 0}, T2DPoint{x, y}, Angle); };
        L.AddLine(at(X, Y), at(X + Size, Y));
        L.AddLine(at(X + Size, Y), at(X + Size, Y + Size));
        L.AddLine(at(X + Size, Y + Size), at(X, Y + Size));
        L.AddLine(at(X, Y + Size), at(X, Y));
    };
    for (int layout = 0; layout < 10; ++layout) {
        SCOPED_TRACE(layout);
        T2DElemList a, b;
        switch (layout) {
        case 0:
            randomLines(a, 5, true);
            randomLines(b, 5, true);
            break;
        case 1:
            randomLines(a, 300, true);
            randomLines(b, 300, true);
            break;
        case 2:
            randomLines(a, 200, false);
            randomLines(b, 200, true);
            break;
        case 3:   // tiles sharing edges, the outline turned
            square(a, 0, 0, 100, 0.3);
            for (int i = 0; i < 9; ++i)
                for (int j = 0; j < 9; ++j)
                    square(b, 5 + 10 * i, 5 + 10 * j, 10, 0);
            break;
        case 4:   // lines across everything, in both lists
            randomLines(a, 150, true);
            randomLines(b, 150, true);
            for (int k = 0; k <= 40; k += 8) {
                a.AddLine(-5, k + 0.5, 45, k + 0.25);
                a.AddLine(-5, k - 5, 45 - k, 45);
                b.AddLine(k + 0.5, -5, k, 45);
                b.AddLine(k, -5, 45, 40 - k);
            }
            break;
        case 5: { // elements held by both lists
            randomLines(a, 60, true);
            b.SetOwnsObjects(false);
            for (int i = 0; i < a.Count(); i += 3)
                b.Add(a.Objects(i));
            break;
        }
        case 6:   // ends of B about the tolerance off A's lines, at steep and grazing angles
            for (const double angle : {0.0, 0.7}) {
                const T2DPoint o{3, 5}, u{std::cos(angle), std::sin(angle)}, n{-u.y, u.x};
                a.AddLine(o, AddScaled2D(o, u, 40));
                int k = 0;
                for (const double gap : {0.0005, 0.00099, 0.001, 0.0011, 0.002, 0.0039, 0.004, 0.0041, 0.005})
                    for (const double slope : {20.0, 1.0, 0.002, 0.0011}) {
                        const T2DPoint e = AddScaled2D(AddScaled2D(o, u, 1 + 0.25 * k++), n, gap);
                        b.AddLine(e, AddScaled2D(AddScaled2D(e, u, 1 / slope), n, 1.0));
                        b.AddLine(AddScaled2D(AddScaled2D(e, u, 0.1), n, -1.0),
                                  AddScaled2D(AddScaled2D(e, u, 0.1 - 1 / slope), n, -gap + 0.0001));
                    }
            }
            break;
        case 8:   // few lines, swept: left sides tied on the integers, rows collinear
            randomLines(a, 50, true);
            randomLines(b, 50, true);
            break;
        case 9:   // few tiles sharing edges, swept
            square(a, 0, 0, 40, 0.3);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    square(b, 5 + 10 * i, 5 + 10 * j, 10, 0);
            break;
        default:   // far out: the general cut
            a.AddLine(1e10, 1e10, 1e10 + 8, 1e10 + 8);
            a.AddLine(1e10, 1e10 + 8, 1e10 + 8, 1e10);
            b.AddLine(1e10 + 4, 1e10 - 1, 1e10 + 4, 1e10 + 9);
        }
        T2DElemList wantA, wantB, gotA, gotB;
        SplitElementsAtIntersections(a, b, wantA);
        SplitElementsAtIntersections(b, a, wantB);
        std::vector<uint8_t> touchA, touchB;
        SplitBothAtIntersections(a, b, gotA, gotB, &touchA, &touchB);
        EXPECT_TRUE(sameBits(gotA, wantA));
        EXPECT_TRUE(sameBits(gotB, wantB));
        EXPECT_EQ(touchA.size(), size_t(gotA.Count()));
        EXPECT_EQ(touchB.size(), size_t(gotB.Count()));
        if (layout >= 1 && layout <= 6) {
            EXPECT_GT(wantA.Count(), a.Count());   // crossings there are
        }
    }
}


// The booleans of two lists of lines on records give what the general way
// gives, bit for bit and in the same order, data and colour included: tiles
// and a clip set sharing edges, squares touching at corners, nested and
// reversed contours, a contour passing one point twice and operands out of
// chain order (both handed back to the general way after the cut), random
// overlapping polygons; also through the booleans in place.
TEST(ContoursBoolean, LinesOnRecordsAsTheGeneralWay)
{
    using Poly = std::vector<T2DPoint>;
    T2DLine tags[3];
    const auto polygon = [&](T2DElemList &L, const Poly &P, double Angle = 0) {
        const auto at = [&](const T2DPoint &q) { return RotatePoint2D(T2DPoint{0, 0}, q, Angle); };
        for (size_t k = 0; k < P.size(); ++k) {
            T2DLine *l = L.AddLine(at(P[k]), at(P[(k + 1) % P.size()]));
            l->SetColor(uint32_t(L.Count()));
            l->Data = &tags[size_t(L.Count()) % 3];
        }
    };
    const auto square = [](double X, double Y, double S) { return Poly{{X, Y}, {X + S, Y}, {X + S, Y + S}, {X, Y + S}}; };
    const auto reversed = [](Poly P) {
        std::reverse(P.begin(), P.end());
        return P;
    };
    std::mt19937 gen(54);
    std::uniform_real_distribution<double> u(0, 1);
    const auto star = [&](double X, double Y, double R, int N) {
        Poly p;
        for (int k = 0; k < N; ++k) {
            const double a = 2 * std::numbers::pi * (k + 0.3 * u(gen)) / N, r = R * (0.5 + 0.5 * u(gen));
            p.push_back({X + r * std::cos(a), Y + r * std::sin(a)});
        }
        return p;
    };
    struct TCase
    {
        const char *Name;
        std::function<void(T2DElemList &, T2DElemList &)> Make;
    } cases[] = {
        {"tiles sharing edges",
         [&](T2DElemList &A, T2DElemList &B) {
             polygon(A, square(0, 0, 100), 0.3);
             for (int i = 0; i < 9; ++i)
                 for (int j = 0; j < 9; ++j) {
                     polygon(B, {{5.0 + 10 * i, 5.0 + 10 * j}, {15.0 + 10 * i, 5.0 + 10 * j}, {15.0 + 10 * i, 15.0 + 10 * j}});
                     polygon(B, {{5.0 + 10 * i, 5.0 + 10 * j}, {15.0 + 10 * i, 15.0 + 10 * j}, {5.0 + 10 * i, 15.0 + 10 * j}});
                 }
         }},
        {"touching corners and shared edges",
         [&](T2DElemList &A, T2DElemList &B) {
             for (int i = 0; i < 4; ++i)
                 polygon(A, square(10.0 * i, 10.0 * (i % 2), 10));
             polygon(B, square(10, 0, 10));
             polygon(B, square(30, 20, 5));
             polygon(B, square(-5, 5, 50));
             // Squares sharing an edge, in either operand.
             polygon(A, square(100, 0, 10));
             polygon(A, square(110, 0, 10));
             polygon(B, square(105, 5, 10));
             polygon(B, square(200, 0, 10));
             polygon(B, square(210, 0, 10));
             polygon(A, square(205, 5, 10));
         }},
        {"nested and reversed contours",
         [&](T2DElemList &A, T2DElemList &B) {
             polygon(A, reversed(square(0, 0, 100)));
             polygon(A, square(20, 20, 60));
             polygon(A, reversed(square(40, 40, 20)));
             polygon(A, square(200, 0, 10));
             polygon(B, square(45.5, -10, 9), 0.01);
             polygon(B, reversed(square(-10, 47.25, 250)));
             polygon(B, square(50, 50, 5));
         }},
        {"a contour passing one point twice",
         [&](T2DElemList &A, T2DElemList &B) {
             polygon(A, {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}, {0, 10}});
             polygon(B, square(5, 5, 10));
         }},
        {"operands out of chain order",
         [&](T2DElemList &A, T2DElemList &B) {
             T2DElemList a;
             polygon(a, star(0, 0, 30, 40));
             polygon(a, square(-5, -5, 3));
             for (int i = a.Count() - 1; i >= 0; --i) {
                 A.Add(a.Objects(i)->MakeCopy());
                 A.Objects(A.Count() - 1)->Data = a.Objects(i)->Data;
             }
             polygon(B, star(7, 3, 30, 50));
         }},
        {"few contours far from the origin",
         [&](T2DElemList &A, T2DElemList &B) {
             // Beyond the reach of the side tests' box-by-box way.
             const double f = 3e6;
             polygon(A, square(f, f, 100));
             polygon(A, reversed(square(f + 20, f + 20, 30)));
             polygon(B, square(f + 30, f - 10, 50));
             polygon(B, reversed(star(f + 55, f + 20, 8, 9)));
         }},
        {"random polygons",
         [&](T2DElemList &A, T2DElemList &B) {
             for (int k = 0; k < 40; ++k) {
                 polygon(A, star(100 * u(gen), 100 * u(gen), 3 + 20 * u(gen), 3 + k % 17));
                 polygon(B, k % 3 ? star(100 * u(gen), 100 * u(gen), 3 + 20 * u(gen), 3 + k % 11)
                                  : square(10.0 * (k % 10), 10.0 * (k / 10), 10));
             }
         }},
    };
    const auto sameBits = [](const T2DElemList &Got, const T2DElemList &Want) -> ::testing::AssertionResult {
        if (Got.Count() != Want.Count())
            return ::testing::AssertionFailure() << Got.Count() << " pieces instead of " << Want.Count();
        for (int i = 0; i < Got.Count(); ++i) {
            const T2DElement &g = *Got.Objects(i), &w = *Want.Objects(i);
            if (!g.IsLine() || !w.IsLine())
                return ::testing::AssertionFailure() << "piece " << i << " is no line";
            const T2DLine &gl = static_cast<const T2DLine &>(g), &wl = static_cast<const T2DLine &>(w);
            if (std::memcmp(&gl.Pos1, &wl.Pos1, sizeof(T2DPoint)) != 0 ||
                std::memcmp(&gl.Pos2, &wl.Pos2, sizeof(T2DPoint)) != 0 || g.Color() != w.Color() || g.Data != w.Data)
                return ::testing::AssertionFailure() << "piece " << i << " differs";
        }
        return ::testing::AssertionSuccess();
    };
    for (const TCase &c : cases) {
        T2DElemList a, b;
        c.Make(a, b);
        for (uint8_t mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(std::string(c.Name) + " mode " + std::to_string(mode));
            T2DElemList fa, fb, ga, gb;
            ASSERT_TRUE(BooleanDetail::ContoursBooleanWith(a, b, mode, fa, fb, true));
            ASSERT_TRUE(BooleanDetail::ContoursBooleanWith(a, b, mode, ga, gb, false));
            EXPECT_TRUE(sameBits(fa, ga));
            EXPECT_TRUE(sameBits(fb, gb));
            if (mode < 3) {
                EXPECT_GT(fa.Count() + fb.Count(), 0);
            }
            // Into the operands themselves.
            T2DElemList ia, ib;
            ia.Assign(a);
            ib.Assign(b);
            ASSERT_TRUE(ContoursBooleanInPlace(ia, ib, mode));
            T2DElemList pa, pb;
            ASSERT_TRUE(ContoursBoolean(a, b, mode, pa, pb));
            EXPECT_TRUE(sameBits(ia, pa));
            EXPECT_TRUE(sameBits(ib, pb));
        }
    }
}

// The pairs of overlapping contour boxes, found box by box for a few and
// through a grid for many: every pair whose boxes overlap or touch, each once,
// in index order, as all pairs tested one by one give them.
TEST(ContourNesting, OverlapPairsAsEveryPairTested)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0, 1);
    for (const int n : {2, 7, 24, 25, 300}) {
        SCOPED_TRACE(n);
        std::vector<NestingDetail::TBox> boxes;
        for (int i = 0; i < n; ++i) {
            // Sizes from specks to a third of the field, some on a grid of
            // 10 so that edges touch exactly.
            double x = 100 * u(gen), y = 100 * u(gen), w = 35 * u(gen) * u(gen), h = 35 * u(gen) * u(gen);
            if (i % 4 == 0) {
                x = std::round(x / 10) * 10;
                y = std::round(y / 10) * 10;
                w = h = 10;
            }
            boxes.push_back({{x, y}, {x + w, y + h}});
        }
        std::vector<std::pair<int, int>> want;
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b)
                if (NestingDetail::BoxesOverlap(boxes[size_t(a)], boxes[size_t(b)]))
                    want.emplace_back(a, b);
        NestingDetail::TNestScratch scratch;
        NestingDetail::OverlapPairs(boxes, scratch);
        std::vector<std::pair<int, int>> got;
        for (const NestingDetail::TBoxPair &p : scratch.Pairs)
            got.emplace_back(p.I, p.K);
        EXPECT_EQ(got, want);
    }
}


// The chaining check on the lines' ends answers as the one on the elements:
// closed contours, chains passing a point twice (short and long, where the
// starts are compared by x), an open chain, a chain touching an earlier
// contour's close, a contour doubling back.
TEST(ContoursBoolean, ChainedLinesAsTheElementsSay)
{
    using Poly = std::vector<T2DPoint>;
    const auto ring = [](int N, double R, double X) {
        Poly p;
        for (int k = 0; k < N; ++k)
            p.push_back({X + R * std::cos(2 * std::numbers::pi * k / N), R * std::sin(2 * std::numbers::pi * k / N)});
        return p;
    };
    // A ring of N points with a second visit of its first point halfway.
    const auto pinched = [&](int N) {
        Poly p = ring(N, 10, 0);
        p.insert(p.begin() + N / 2, T2DPoint{0, 0});
        p.insert(p.begin() + N / 2 + 1, p[0]);
        p.insert(p.begin() + N / 2 + 2, T2DPoint{0, 0});
        return p;
    };
    struct TCase
    {
        const char *Name;
        std::vector<Poly> Chains;
        bool Chained;
        bool Open = false;
    } cases[] = {
        {"two squares", {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{5, 0}, {6, 0}, {6, 1}, {5, 1}}}, true},
        {"a short pinched chain", {pinched(8)}, false},
        {"a long pinched chain", {pinched(60)}, false},
        {"a long ring", {ring(60, 10, 0), ring(5, 1, 30)}, true},
        {"an open chain", {{{0, 0}, {1, 0}, {1, 1}}}, false, true},
        {"a later chain through a close", {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}, {-1, 0}, {-1, -1}}}, false},
        {"back and forth", {{{0, 0}, {1, 0}}}, true},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        T2DElemList list;
        std::vector<T2DPoint> ends;
        for (const Poly &p : c.Chains)
            for (size_t k = 0; k + (c.Open ? 1 : 0) < p.size(); ++k) {
                const T2DPoint a = p[k], b = p[(k + 1) % p.size()];
                list.AddLine(a, b);
                ends.push_back(a);
                ends.push_back(b);
            }
        std::vector<int> want, got;
        EXPECT_EQ(NestingDetail::ChainedAsContours(list, want), c.Chained);
        EXPECT_EQ(NestingDetail::ChainedLinesAsContours(list, ends.data(), 2 * sizeof(T2DPoint), got), c.Chained);
        EXPECT_EQ(got, want);
    }
}

// The booleans of two lists of lines on records carry the side of a run of
// pieces over a plain crossing from the run before it instead of testing it;
// every carried side, and every side taken from one probe, is checked
// against the full side test here: random stars crossing at any angle, an
// outline against the same one turned or shifted by about the tolerance
// (crossings at glancing angles, ends near the other lines), rectangles on a
// unit grid (shared edges, touching corners, collinear overlaps), an
// outline with a hole across squares turned either way.
TEST(ContoursBoolean, CarriedSidesAsTested)
{
    using Poly = std::vector<T2DPoint>;
    std::mt19937 gen(55);
    std::uniform_real_distribution<double> u(0, 1);
    const auto polygon = [](T2DElemList &L, Poly P, bool Reversed = false) {
        if (Reversed)
            std::reverse(P.begin(), P.end());
        for (size_t k = 0; k < P.size(); ++k)
            L.AddLine(P[k], P[(k + 1) % P.size()]);
    };
    // N corners at random angles and distances up to R about (X, Y).
    const auto star = [&](double X, double Y, double R, int N) {
        std::vector<double> angles(static_cast<size_t>(N));
        for (double &a : angles)
            a = 2 * std::numbers::pi * u(gen);
        std::sort(angles.begin(), angles.end());
        Poly p;
        for (const double a : angles)
            p.push_back(AddScaled2D(T2DPoint{X, Y}, T2DPoint{std::cos(a), std::sin(a)}, R * (0.2 + 0.8 * u(gen))));
        return p;
    };
    const auto moved = [](const Poly &P, double Angle, const T2DPoint &By) {
        Poly q;
        for (const T2DPoint &v : P)
            q.push_back(Add2D(RotatePoint2D(T2DPoint{50, 50}, v, Angle), By));
        return q;
    };
    const auto rect = [&](int Size) {
        const double x = std::floor(Size * u(gen)), y = std::floor(Size * u(gen));
        const double w = 1 + std::floor(Size / 3.0 * u(gen)), h = 1 + std::floor(Size / 3.0 * u(gen));
        return Poly{{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
    };
    const std::function<void(T2DElemList &, T2DElemList &)> layouts[] = {
        [&](T2DElemList &A, T2DElemList &B) {
            for (int k = 0; k < 12; ++k) {
                polygon(A, star(100 * u(gen), 100 * u(gen), 5 + 30 * u(gen), 3 + k % 23));
                polygon(B, star(100 * u(gen), 100 * u(gen), 5 + 30 * u(gen), 3 + k % 19));
            }
        },
        [&](T2DElemList &A, T2DElemList &B) {
            const Poly p = star(50, 50, 40, 30 + int(40 * u(gen)));
            const double tiny[] = {0, 1e-4, 5e-4, 1e-3, 2e-3, 4e-3, 1e-2};
            polygon(A, p);
            polygon(B, moved(p, tiny[size_t(7 * u(gen)) % 7] / 40, {tiny[size_t(7 * u(gen)) % 7], tiny[size_t(7 * u(gen)) % 7]}));
        },
        [&](T2DElemList &A, T2DElemList &B) {
            for (int k = 0; k < 10; ++k) {
                polygon(A, rect(30), k % 4 == 3);
                polygon(B, rect(30), k % 5 == 4);
            }
        },
        [&](T2DElemList &A, T2DElemList &B) {
            polygon(A, moved(star(50, 50, 45, 12), u(gen), {0, 0}));
            polygon(A, moved(star(50, 50, 10, 7), 0, {0, 0}), true);
            for (int i = 0; i < 6; ++i)
                for (int j = 0; j < 6; ++j) {
                    const double x = 5 + 15 * i, y = 5 + 15 * j;
                    polygon(B, moved({{x, y}, {x + 12, y}, {x + 12, y + 12}, {x, y + 12}}, 0.2, {0, 0}), (i + j) % 2);
                }
        },
    };
    BooleanDetail::TCarryCheck total;
    for (int round = 0; round < 60; ++round)
        for (size_t l = 0; l < std::size(layouts); ++l) {
            T2DElemList a, b;
            layouts[l](a, b);
            for (uint8_t mode = 0; mode < 3; ++mode) {
                SCOPED_TRACE("round " + std::to_string(round) + " layout " + std::to_string(l) + " mode " +
                             std::to_string(mode));
                BooleanDetail::TCarryCheck check;
                T2DElemList ra, rb;
                ASSERT_TRUE(BooleanDetail::ContoursBooleanWith(a, b, mode, ra, rb, true, &check));
                EXPECT_EQ(check.Disagreed, 0);
                total.Probed += check.Probed;
                total.Carried += check.Carried;
            }
        }
    // Both ways were taken, often.
    EXPECT_GT(total.Carried, 1000);
    EXPECT_GT(total.Probed, 100);
}

} // namespace
