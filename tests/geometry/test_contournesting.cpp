#include "geometry/ContourNesting2d.h"
#include "geometry/GeomAlgorithm2d.h"
#include "OddElement2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {


// A rectangle of four lines, counter-clockwise or clockwise.
void AddRect(T2DElemList &L, double x1, double y1, double x2, double y2, bool Ccw = true)
{
    if (Ccw) {
        L.AddLine(x1, y1, x2, y1);
        L.AddLine(x2, y1, x2, y2);
        L.AddLine(x2, y2, x1, y2);
        L.AddLine(x1, y2, x1, y1);
    } else {
        L.AddLine(x1, y1, x1, y2);
        L.AddLine(x1, y2, x2, y2);
        L.AddLine(x2, y2, x2, y1);
        L.AddLine(x2, y1, x1, y1);
    }
}

T2DPoint StartPt(const T2DElement *E)
{
    T2DPoint p;
    GetElemEndPoint(*E, true, p);
    return p;
}

T2DPoint EndPt(const T2DElement *E)
{
    T2DPoint p;
    GetElemEndPoint(*E, false, p);
    return p;
}

// A closed chain: a circle or ellipse alone, or lines and arcs end to start
// that come back to the first one's start.
bool IsClosedChain(const T2DElemList &C)
{
    if (C.Count() == 1)
        return C.First()->IsCircle() || C.First()->IsEllipse();
    if (C.Count() < 2)
        return false;
    for (int i = 0; i < C.Count(); ++i)
        if (!IsEqualPoints2D(EndPt(C.Objects(i)), StartPt(C.Objects((i + 1) % C.Count()))))
            return false;
    return true;
}

// Whether two elements of a chain start at one point.
bool PassesAPointTwice(const T2DElemList &C)
{
    for (int i = 0; i < C.Count(); ++i)
        for (int j = i + 1; j < C.Count(); ++j)
            if (IsEqualPoints2D(StartPt(C.Objects(i)), StartPt(C.Objects(j))))
                return true;
    return false;
}

// The signed area of the polygon through the end points of a chain of lines
// (positive counter-clockwise).
double PolygonArea(const T2DElemList &L)
{
    std::vector<T2DPoint> p;
    for (const T2DElement *e : L) {
        p.push_back(StartPt(e));
        p.push_back(EndPt(e));
    }
    double twice = 0;
    for (size_t i = 0; i < p.size(); ++i)
        twice += Cross2D(p[i], p[(i + 1) % p.size()]);
    return twice / 2;
}

T2DPoint BoxMin(const T2DElement &E)
{
    T2DPoint mn, mx;
    E.Gabarits(mn, mx);
    return mn;
}

// Shuffles the elements of a list and reverses some of them.
void Scramble(T2DElemList &L, std::mt19937 &Rng)
{
    std::vector<T2DElement *> items(L.begin(), L.end());
    std::shuffle(items.begin(), items.end(), Rng);
    L.SetOwnsObjects(false);
    L.Clear();
    L.SetOwnsObjects(true);
    for (T2DElement *e : items) {
        if (Rng() & 1)
            e->InvertDirection();
        L.Add(e);
    }
}

// Geometry of an element as text, to compare two results element by element.
std::string Describe(const T2DElement *E)
{
    char buf[160];
    if (!E)
        return "nil";
    if (E->IsLine()) {
        const T2DLine &l = E->AsLine();
        std::snprintf(buf, sizeof buf, "L(%.6f,%.6f)-(%.6f,%.6f)", l.Pos1.x, l.Pos1.y, l.Pos2.x, l.Pos2.y);
    } else if (E->IsArc()) {
        const T2DArc &a = E->AsArc();
        std::snprintf(buf, sizeof buf, "A(%.6f,%.6f)-(%.6f,%.6f)c(%.6f,%.6f)%d", a.Pos1.x, a.Pos1.y, a.Pos2.x, a.Pos2.y,
                      a.Center.x, a.Center.y, int(a.ArcDir));
    } else if (E->IsCircle()) {
        const T2DCircle &c = E->AsCircle();
        std::snprintf(buf, sizeof buf, "C(%.6f,%.6f)r%.6f%d", c.Center.x, c.Center.y, c.CirRadius, int(c.Dir));
    } else
        std::snprintf(buf, sizeof buf, "kind%d", int(E->ElType()));
    return buf;
}

std::vector<std::string> DescribeAll(const T2DElemList &L)
{
    std::vector<std::string> r;
    for (const T2DElement *e : L)
        r.push_back(Describe(e));
    return r;
}

// ---------------------------------------------------------------------------
// TByteTable

TEST(NestingByteTable, StartsZeroAndKeepsEachCell)
{
    TByteTable t(3, 2);
    EXPECT_EQ(t.Width(), 3);
    EXPECT_EQ(t.Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(t.Items(x, y), 0);
    t.SetItems(2, 0, 7);
    t.SetItems(0, 1, 9);
    EXPECT_EQ(t.Items(2, 0), 7);
    EXPECT_EQ(t.Items(0, 1), 9);
    EXPECT_EQ(t.Items(1, 0), 0);
    EXPECT_EQ(t.Items(1, 1), 0);
}

TEST(NestingByteTable, EveryCoordinateIsRangeChecked)
{
    TByteTable t(3, 2);
    // (3, 0) would alias (0, 1) through the flat index: it is refused too.
    const int bad[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}, {3, 1}, {-1, 2}};
    for (const auto &c : bad) {
        EXPECT_THROW(t.Items(c[0], c[1]), ERangeError) << c[0] << "," << c[1];
        EXPECT_THROW(t.SetItems(c[0], c[1], 1), ERangeError) << c[0] << "," << c[1];
    }
    EXPECT_EQ(t.Items(0, 1), 0);
}

TEST(NestingByteTable, SizeOverflowAndNegativeSizesAreRangeErrors)
{
    EXPECT_THROW(TByteTable(46341, 46341), ERangeError);
    EXPECT_THROW(TByteTable(-1, 5), ERangeError);
    EXPECT_THROW(TByteTable(5, -1), ERangeError);
    TByteTable empty(0, 0);
    EXPECT_THROW(empty.Items(0, 0), ERangeError);
}

// ---------------------------------------------------------------------------
// Levels and orientation

struct TRectSpec
{
    double x1, y1, x2, y2;
    bool Ccw;
    int Level;   // expected
};

struct TLevelCase
{
    const char *Name;
    std::vector<TRectSpec> Rects;
    friend void PrintTo(const TLevelCase &C, std::ostream *Os) { *Os << C.Name; }
};

class ContourLevels : public ::testing::TestWithParam<TLevelCase>
{
};

// Whatever the order and direction of the input elements, every contour ends
// with the expected level and is counter-clockwise on even levels, clockwise
// on odd ones.
TEST_P(ContourLevels, LevelsAndOrientationFollowContainment)
{
    const TLevelCase &c = GetParam();
    std::mt19937 rng(17);
    for (int round = 0; round < 6; ++round) {
        T2DElemList input;
        for (const TRectSpec &r : c.Rects)
            AddRect(input, r.x1, r.y1, r.x2, r.y2, r.Ccw);
        if (round > 0)
            Scramble(input, rng);
        for (bool nonManifold : {false, true}) {
            TContoursList list;
            if (nonManifold)
                list.AddAndOrderNonManifold(input);
            else
                list.AddAndOrder(input);
            ASSERT_EQ(list.Count(), int(c.Rects.size())) << c.Name << " round " << round;
            EXPECT_EQ(list.TempList().Count(), 0);
            EXPECT_TRUE(list.TempList().OwnsObjects());
            for (int i = 0; i < list.Count(); ++i) {
                const TOrderedContour *oc = list.Contour(i);
                ASSERT_TRUE(IsClosedChain(*oc));
                const T2DPoint mn = BoxMin(*oc);
                const auto want = std::find_if(c.Rects.begin(), c.Rects.end(), [&](const TRectSpec &r) {
                    return IsEqualPoints2D(mn, T2DPoint{r.x1, r.y1});
                });
                ASSERT_NE(want, c.Rects.end());
                EXPECT_EQ(oc->Level(), want->Level) << c.Name << " contour at " << mn.x << "," << mn.y;
                EXPECT_EQ(oc->IsClockOtherWise(), (want->Level & 1) != 0) << c.Name;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContourLevels,
    ::testing::Values(
        TLevelCase{"SquareHoleIsland",
                   {{0, 0, 100, 100, false, 0}, {20, 20, 80, 80, true, 1}, {40, 40, 60, 60, false, 2}}},
        TLevelCase{"SideBySide", {{0, 0, 10, 10, false, 0}, {20, 0, 30, 10, true, 0}}},
        TLevelCase{"TwoHolesInOne",
                   {{0, 0, 100, 50, true, 0}, {10, 10, 20, 20, true, 1}, {30, 10, 40, 20, false, 1}}},
        TLevelCase{"FourDeep",
                   {{30, 30, 70, 70, true, 2},
                    {0, 0, 100, 100, true, 0},
                    {45, 45, 55, 55, true, 3},
                    {10, 10, 90, 90, true, 1}}},
        TLevelCase{"ThreeInARowInOne",
                   {{0, 0, 100, 30, false, 0},
                    {10, 10, 20, 20, false, 1},
                    {40, 10, 50, 20, true, 1},
                    {70, 10, 80, 20, false, 1}}}),
    [](const ::testing::TestParamInfo<TLevelCase> &info) { return std::string(info.param.Name); });

TEST(ContoursList, LoneCircleIsLevelZeroAndEndsCounterClockwise)
{
    for (bool dir : {false, true}) {
        T2DElemList input;
        input.AddCircle(5, 5, 3)->Dir = dir;
        TContoursList list;
        list.AddAndOrder(input);
        ASSERT_EQ(list.Count(), 1);
        ASSERT_EQ(list.Contour(0)->Count(), 1);
        EXPECT_EQ(list.Contour(0)->Level(), 0);
        EXPECT_FALSE(list.Contour(0)->First()->AsCircle().Dir);
    }
}

TEST(ContoursList, CircleHoleInSquareRunsClockwise)
{
    T2DElemList input;
    AddRect(input, 0, 0, 10, 10);
    input.AddCircle(5, 5, 2);
    TContoursList list;
    list.AddAndOrder(input);
    ASSERT_EQ(list.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TOrderedContour *c = list.Contour(i);
        EXPECT_EQ(c->Level(), c->First()->IsCircle() ? 1 : 0);
        EXPECT_EQ(c->IsClockOtherWise(), c->Level() == 1);
    }
}

TEST(ContoursList, NestedListsAreDescendedAndOtherKindsSkipped)
{
    T2DElemList input;
    T2DElemList *sub = input.AddNewList();
    AddRect(*sub, 0, 0, 10, 10);
    T2DElemList *subsub = sub->AddNewList();
    AddRect(*subsub, 2, 2, 4, 4);
    input.Add(nullptr);
    TContoursList list;
    list.AddAndOrder(input);
    ASSERT_EQ(list.Count(), 2);
    int levels = list.Contour(0)->Level() + list.Contour(1)->Level();
    EXPECT_EQ(levels, 1);
}

TEST(ContoursList, OpenPolylineIsDropped)
{
    T2DElemList input;
    AddRect(input, 0, 0, 10, 10);
    input.AddLine(20, 0, 30, 0);
    input.AddLine(30, 0, 30, 10);
    input.AddLine(30, 10, 25, 15);
    for (bool nonManifold : {false, true}) {
        TContoursList list;
        if (nonManifold)
            list.AddAndOrderNonManifold(input);
        else
            list.AddAndOrder(input);
        ASSERT_EQ(list.Count(), 1) << nonManifold;
        EXPECT_EQ(list.Contour(0)->Count(), 4);
    }
}

TEST(ContoursList, ContourOfAnotherClassIsAnError)
{
    TContoursList list;
    list.AddLine(0, 0, 1, 1);
    EXPECT_THROW(list.Contour(0), E2DError);
    EXPECT_THROW(list.Contour(1), EListError);
    EXPECT_THROW(list.AssignLevels(), E2DError);
}

TEST(ContoursList, CopiesKeepTheLevel)
{
    T2DElemList input;
    AddRect(input, 0, 0, 10, 10);
    AddRect(input, 2, 2, 4, 4);
    TContoursList list;
    list.AddAndOrder(input);
    const std::unique_ptr<T2DElement> copy = list.MakeCopy();
    const auto &c = static_cast<const TContoursList &>(*copy);
    ASSERT_EQ(c.Count(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(c.Contour(i)->Level(), list.Contour(i)->Level());
}

// ---------------------------------------------------------------------------
// OrderContourList

TEST(OrderContourList, RefillsFlatOrientedContoursAndReportsEmptiness)
{
    T2DElemList list;
    AddRect(list, 2, 2, 4, 4, true);     // a hole, drawn the wrong way
    AddRect(list, 0, 0, 10, 10, false);  // the outer, drawn the wrong way
    list.AddLine(20, 20, 30, 30);        // dropped
    ASSERT_TRUE(TContoursList::OrderContourList(list));
    ASSERT_EQ(list.Count(), 8);
    for (const T2DElement *e : list) {
        EXPECT_TRUE(e->IsLine());
        EXPECT_EQ(e->Owner(), &list);
    }
    // Contour after contour: two chains of four.
    T2DElemList first, second;
    first.SetOwnsObjects(false);
    second.SetOwnsObjects(false);
    for (int i = 0; i < 4; ++i) {
        first.Add(list.Objects(i));
        second.Add(list.Objects(i + 4));
    }
    ASSERT_TRUE(IsClosedChain(first));
    ASSERT_TRUE(IsClosedChain(second));
    const T2DElemList &outer = BoxMin(first).x < 1 ? first : second;
    const T2DElemList &hole = &outer == &first ? second : first;
    EXPECT_FALSE(outer.IsClockOtherWise());
    EXPECT_TRUE(hole.IsClockOtherWise());

    T2DElemList open;
    open.AddLine(0, 0, 1, 0);
    open.AddLine(1, 0, 1, 1);
    EXPECT_FALSE(TContoursList::OrderContourList(open));
    EXPECT_EQ(open.Count(), 0);
    T2DElemList empty;
    EXPECT_FALSE(TContoursList::OrderContourListNonManifold(empty));
}

// A list already in chain order is ordered in place; the copies that a
// non-owning list of the same elements is ordered into must come out the
// same, element by element: contours turned round where they run against
// their level (circles too), contours that touch where one closes or that
// pass a point twice, and arcs.
TEST(OrderContourList, InPlaceOrderingMatchesTheCopies)
{
    const auto cases = std::vector<std::function<void(T2DElemList &)>>{
        [](T2DElemList &L) {   // outer clockwise, holes counter-clockwise, a circle hole
            AddRect(L, 0, 0, 20, 10, false);
            AddRect(L, 2, 2, 4, 4, true);
            AddRect(L, 6, 2, 8, 4, false);
            L.AddCircle(12, 5, 2);
        },
        [](T2DElemList &L) {   // an island in a hole, arcs, all turned the wrong way
            L.AddArc({10, 0}, {-10, 0}, {0, 0}, true);
            L.AddArc({-10, 0}, {10, 0}, {0, 0}, true);
            L.AddArc({5, 0}, {-5, 0}, {0, 0}, true);
            L.AddArc({-5, 0}, {5, 0}, {0, 0}, true);
            AddRect(L, -1, -1, 1, 1, false);
        },
        [](T2DElemList &L) {   // two squares touching at the corner where the first closes
            AddRect(L, 0, 0, 1, 1, true);
            AddRect(L, 0, 0, -1, -1, true);
        },
        [](T2DElemList &L) {   // one chain passing a point twice (a figure of eight)
            L.AddLine(0, 0, 1, 0);
            L.AddLine(1, 0, 1, 1);
            L.AddLine(1, 1, 0, 0);
            L.AddLine(0, 0, -1, 0);
            L.AddLine(-1, 0, -1, -1);
            L.AddLine(-1, -1, 0, 0);
        },
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE(c);
        T2DElemList own, source;
        cases[c](own);
        cases[c](source);
        T2DElemList refs;
        refs.SetOwnsObjects(false);
        refs.AddList(source, false);
        ASSERT_EQ(TContoursList::OrderContourList(refs), TContoursList::OrderContourList(own));
        ASSERT_EQ(own.Count(), refs.Count());
        for (int i = 0; i < own.Count(); ++i) {
            const T2DElement *a = own.Objects(i), *b = refs.Objects(i);
            ASSERT_EQ(a->ElType(), b->ElType());
            if (a->IsCircle()) {
                EXPECT_EQ(a->AsCircle().Dir, b->AsCircle().Dir);
                continue;
            }
            EXPECT_EQ(StartPt(a), StartPt(b));
            EXPECT_EQ(EndPt(a), EndPt(b));
        }
    }
}

// A non-owning list of someone else's elements keeps them untouched and ends
// owning the ordered copies (nothing leaks, nothing is freed twice).
TEST(OrderContourList, NonOwningListEndsOwningItsNewElements)
{
    T2DElemList owner;
    AddRect(owner, 0, 0, 5, 5, false);
    T2DElemList refs;
    refs.SetOwnsObjects(false);
    refs.AddList(owner, false);
    ASSERT_TRUE(TContoursList::OrderContourList(refs));
    EXPECT_TRUE(refs.OwnsObjects());
    ASSERT_EQ(refs.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(refs.Objects(i), owner.Objects(i));
    EXPECT_TRUE(owner.IsClockOtherWise());
    EXPECT_FALSE(refs.IsClockOtherWise());
}

// An owning list's elements keep their tag, data and colour through the
// ordering, whether they sit in the list itself or in a nested list (which
// is descended); empty entries and kinds that form no contour are dropped.
TEST(OrderContourList, TagsSurviveOtherKindsDropped)
{
    for (const bool nested : {false, true}) {
        T2DElemList list;
        T2DElemList &target = nested ? *list.AddNewList() : list;
        AddRect(target, 0, 0, 10, 10, false);
        for (int i = 0; i < 4; ++i) {
            T2DElement *e = target.Objects(i);
            e->Tag = Variant(int32_t(i + 1));
            e->Data = &list;
            e->SetColor(uint32_t(0x100 + i));
        }
        list.Add(nullptr);
        list.Add(std::make_unique<TOddElement>());
        list.AddCircle(50, 50, 5)->Tag = Variant(int32_t(9));
        ASSERT_TRUE(TContoursList::OrderContourList(list)) << nested;
        ASSERT_EQ(list.Count(), 5) << nested;
        std::vector<int> tags;
        double twiceArea = 0;
        for (const T2DElement *e : list) {
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->Owner(), &list);
            const int tag = e->Tag.AsInteger();
            tags.push_back(tag);
            if (e->IsLine()) {
                EXPECT_EQ(e->Data, &list);
                EXPECT_EQ(e->Color(), uint32_t(0x100 + tag - 1));
                const T2DLine &l = static_cast<const T2DLine &>(*e);
                twiceArea += Cross2D(l.Pos1, l.Pos2);
            }
        }
        std::sort(tags.begin(), tags.end());
        EXPECT_EQ(tags, (std::vector<int>{1, 2, 3, 4, 9})) << nested;
        EXPECT_NEAR(twiceArea, 200, 1e-9) << nested;   // counter-clockwise now
    }
}

// ---------------------------------------------------------------------------
// The turning rule

TEST(FindNextContourElem, TangentArcWinsALeftTurnTheLineARightOne)
{
    // A line along +x ending at (10, 0); a straight continuation and a
    // counter-clockwise arc leaving tangentially (centre above).
    const T2DLine elem({0, 0}, {10, 0});
    for (bool arcFirst : {false, true}) {
        T2DElemList list;
        if (arcFirst)
            list.AddArc({10, 0}, {15, 5}, {10, 5}, true);
        list.AddLine(10, 0, 20, 0);
        if (!arcFirst)
            list.AddArc({10, 0}, {15, 5}, {10, 5}, true);
        const int arcIndex = arcFirst ? 0 : 1;
        int index = -1;
        ASSERT_TRUE(FindNextContourElem(list, elem, false, index));
        EXPECT_EQ(index, arcIndex);
        ASSERT_TRUE(FindNextContourElem(list, elem, true, index));
        EXPECT_EQ(index, 1 - arcIndex);
    }
}

TEST(FindNextContourElem, TiesOnTheAngleGoToTheTighterCounterClockwiseArc)
{
    const T2DLine elem({-10, 0}, {0, 0});
    T2DElemList list;
    list.AddArc({0, 0}, {20, 20}, {0, 20}, true);   // radius 20, ccw
    list.AddArc({0, 0}, {5, 5}, {0, 5}, true);      // radius 5, ccw: tightest
    list.AddArc({0, 0}, {10, -10}, {0, -10}, false);  // cw
    list.AddLine(0, 0, 10, 0);
    int index = -1;
    ASSERT_TRUE(FindNextContourElem(list, elem, false, index));
    EXPECT_EQ(index, 1);
    // Turning right prefers the tightest clockwise arc.
    ASSERT_TRUE(FindNextContourElem(list, elem, true, index));
    EXPECT_EQ(index, 2);
}

struct TJunctionCase
{
    const char *Name;
    std::vector<double> Angles;   // directions of the lines leaving (0, 0), degrees
    int Left, Right;              // expected choices for Turn false / true; -1 none
    friend void PrintTo(const TJunctionCase &C, std::ostream *Os) { *Os << C.Name; }
};

class ContourJunctionTurns : public ::testing::TestWithParam<TJunctionCase>
{
};

// Elem arrives at the origin running along +x. Lines leave in the given
// directions; half of them are stored pointing into the junction and must be
// reversed in place.
TEST_P(ContourJunctionTurns, SharpestTurnToEachSide)
{
    const TJunctionCase &c = GetParam();
    const T2DLine elem({-10, 0}, {0, 0});
    for (bool left : {false, true}) {
        T2DElemList list;
        for (size_t i = 0; i < c.Angles.size(); ++i) {
            const T2DPoint far = PolarPoint2D(Zero2DPoint, 10, c.Angles[i] * Pi / 180);
            if (i % 2)
                list.AddLine(far, Zero2DPoint);
            else
                list.AddLine(Zero2DPoint, far);
        }
        list.AddLine(50, 50, 60, 60);   // not touching
        int index = -1;
        const bool found = FindNextContourElem(list, elem, !left, index);
        const int want = left ? c.Left : c.Right;
        EXPECT_EQ(found, want >= 0) << c.Name;
        if (want >= 0) {
            EXPECT_EQ(index, want) << c.Name;
        }
        // Every touching line now starts at the junction.
        for (size_t i = 0; i < c.Angles.size(); ++i)
            EXPECT_TRUE(IsEqualPoints2D(list.Objects(int(i))->AsLine().Pos1, Zero2DPoint));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContourJunctionTurns,
    ::testing::Values(TJunctionCase{"ThreeWay", {90, -90}, 0, 1},
                      TJunctionCase{"FourWay", {0, 90, 270, 45}, 1, 2},
                      TJunctionCase{"SixWay", {30, 150, 100, -20, -170, 0}, 1, 4},
                      // Straight back along Elem is never taken, even as the only one.
                      TJunctionCase{"OnlyBack", {180}, -1, -1},
                      TJunctionCase{"BackAndAhead", {180, 0}, 1, 1},
                      // Within 0.001 of straight back (cos 179 deg < -0.999) counts as back.
                      TJunctionCase{"NearlyBack", {179.0, -179.0}, -1, -1},
                      TJunctionCase{"SharpButAllowed", {177.0, -177.0}, 0, 1}),
    [](const ::testing::TestParamInfo<TJunctionCase> &info) { return std::string(info.param.Name); });

TEST(FindNextContourElem, OnlyLinesAndArcsAreTaken)
{
    T2DElemList list;
    list.AddLine(10, 0, 10, 10);
    int index = -1;
    const T2DCircle circle({0, 0}, 10);
    EXPECT_THROW(FindNextContourElem(list, circle, false, index), E2DError);

    // Elem inside the list is not its own continuation and is not reversed.
    T2DElemList self;
    T2DLine *e = self.AddLine(0, 0, 10, 0);
    self.AddCircle(10, 0, 1);
    EXPECT_FALSE(FindNextContourElem(self, *e, false, index));
    EXPECT_TRUE(IsEqualPoints2D(e->Pos2, T2DPoint{10, 0}));
}

// ---------------------------------------------------------------------------
// TraceContour

TEST(TraceContour, TracesTheOuterBoundaryAndLeavesTheRest)
{
    // A square with a diagonal from (0, 0) to (10, 10). Walking the square
    // clockwise (inside on the right) the sharpest left turns keep to it.
    T2DElemList src;
    src.AddLine(10, 0, 0, 0);
    src.AddLine(0, 0, 10, 10);
    src.AddLine(10, 10, 10, 0);
    src.AddLine(10, 10, 0, 10);
    src.AddLine(0, 10, 0, 0);     // stored against the travel direction
    T2DLine *diagonal = &src.Objects(1)->AsLine();
    T2DElemList dest;
    TraceContour(src, dest);
    ASSERT_EQ(dest.Count(), 4);
    EXPECT_TRUE(IsClosedChain(dest));
    EXPECT_TRUE(dest.IsClockOtherWise());
    ASSERT_EQ(src.Count(), 1);
    EXPECT_EQ(src.Objects(0), diagonal);
    EXPECT_TRUE(src.OwnsObjects());
    for (const T2DElement *e : dest)
        EXPECT_EQ(e->Owner(), &dest);

    // Walking it counter-clockwise the sharpest left turn takes the diagonal.
    T2DElemList ccw, tri;
    ccw.AddLine(0, 0, 10, 0);
    ccw.AddLine(0, 0, 10, 10);
    ccw.AddLine(10, 10, 10, 0);
    ccw.AddLine(10, 10, 0, 10);
    ccw.AddLine(0, 10, 0, 0);
    TraceContour(ccw, tri);
    EXPECT_EQ(tri.Count(), 3);
    EXPECT_TRUE(IsClosedChain(tri));
    EXPECT_EQ(ccw.Count(), 2);
}

TEST(TraceContour, DeadEndTurnsBackOverTheStart)
{
    // An open polyline entered in its middle: forward to one end, then the
    // chain is reversed and continued to the other end.
    T2DElemList src;
    src.AddLine(10, 0, 20, 0);
    src.AddLine(20, 0, 30, 5);
    src.AddLine(0, 0, 10, 0);
    src.AddLine(-5, -5, 0, 0);
    T2DElemList dest;
    dest.SetOwnsObjects(false);
    TraceContour(src, dest);
    EXPECT_EQ(src.Count(), 0);
    ASSERT_EQ(dest.Count(), 4);
    for (int i = 1; i < 4; ++i)
        EXPECT_TRUE(IsEqualPoints2D(EndPt(dest.Objects(i - 1)), StartPt(dest.Objects(i))));
    EXPECT_TRUE(IsEqualPoints2D(StartPt(dest.First()), T2DPoint{30, 5}));
    EXPECT_TRUE(IsEqualPoints2D(EndPt(dest.Last()), T2DPoint{-5, -5}));
    // src still owns its elements' lifetime: dest was non-owning.
    src.SetOwnsObjects(true);
    for (T2DElement *e : dest)
        src.Add(e);
}

TEST(TraceContour, EmptyAndSingleElementLists)
{
    T2DElemList src, dest;
    TraceContour(src, dest);
    EXPECT_EQ(dest.Count(), 0);
    src.AddCircle(0, 0, 5);
    TraceContour(src, dest);
    EXPECT_EQ(dest.Count(), 1);
    EXPECT_EQ(src.Count(), 0);
    src.Add(nullptr);
    EXPECT_THROW(TraceContour(src, dest), E2DError);
    EXPECT_EQ(src.Count(), 1);
}

// The traced contour of a lattice is what a plain FindNextContourElem loop
// over the remaining list gives, also where the end points are indexed.
void ReferenceTrace(T2DElemList &Src, T2DElemList &Dest)
{
    if (Src.Count() == 0)
        return;
    const bool owns = Src.OwnsObjects();
    Src.SetOwnsObjects(false);
    T2DPoint S = StartPt(Src.Objects(0));
    int index = 0;
    for (;;) {
        T2DElement *e = Src.Extract(index);
        Dest.Add(e);
        if (IsEqualPoints2D(EndPt(e), S) || !FindNextContourElem(Src, *e, false, index))
            break;
    }
    if (!IsEqualPoints2D(EndPt(Dest.Last()), S)) {
        Dest.InvertDirection();
        while (FindNextContourElem(Src, *Dest.Last(), true, index)) {
            T2DElement *e = Src.Extract(index);
            Dest.Add(e);
            if (IsEqualPoints2D(EndPt(e), S))
                break;
        }
    }
    Src.SetOwnsObjects(owns);
}

void AddLattice(T2DElemList &L, int N, std::mt19937 &Rng, double Jitter)
{
    std::uniform_real_distribution<double> j(-Jitter, Jitter);
    std::bernoulli_distribution keep(0.8);
    const auto pt = [&](int x, int y) { return T2DPoint{x * 10.0 + j(Rng), y * 10.0 + j(Rng)}; };
    std::vector<std::vector<T2DPoint>> p(size_t(N + 1), std::vector<T2DPoint>(size_t(N + 1)));
    for (int x = 0; x <= N; ++x)
        for (int y = 0; y <= N; ++y)
            p[size_t(x)][size_t(y)] = pt(x, y);
    for (int x = 0; x <= N; ++x)
        for (int y = 0; y <= N; ++y) {
            if (x < N && keep(Rng))
                L.AddLine(p[size_t(x)][size_t(y)], p[size_t(x + 1)][size_t(y)]);
            if (y < N && keep(Rng))
                L.AddLine(p[size_t(x)][size_t(y)], p[size_t(x)][size_t(y + 1)]);
            if (x < N && y < N && keep(Rng) && keep(Rng))
                L.AddArc3(p[size_t(x)][size_t(y)], T2DPoint{x * 10.0 + 6, y * 10.0 + 4}, p[size_t(x + 1)][size_t(y + 1)]);
        }
}

TEST(TraceContour, IndexedSearchMatchesTheScanOfFindNextContourElem)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 40; ++round) {
        T2DElemList a;
        AddLattice(a, 3 + round % 6, rng, round % 3 == 0 ? 0.0004 : 0.0);
        Scramble(a, rng);
        T2DElemList b;
        b.AddList(a, true);
        // Trace everything, contour after contour.
        int guard = 0;
        while (a.Count() > 0 && ++guard < 10000) {
            T2DElemList da, db;
            TraceContour(a, da);
            ReferenceTrace(b, db);
            ASSERT_EQ(DescribeAll(da), DescribeAll(db)) << "round " << round;
            ASSERT_EQ(DescribeAll(a), DescribeAll(b)) << "round " << round;
        }
        EXPECT_EQ(a.Count(), 0);
    }
}

// ---------------------------------------------------------------------------
// Chaining

// ChainContours gives the closed chains that calling FindContour again and
// again would give, in the same order and with the same element directions;
// a chain that passes a point twice (squares touching at a corner or along
// an edge, chained into a figure of eight) comes out as the loops it is made
// of, one after another, each passing no point twice.
TEST(ChainContours, SameContoursAsRepeatedFindContour)
{
    std::mt19937 rng(11);
    int pinched = 0;
    for (int round = 0; round < 60; ++round) {
        T2DElemList input;
        const int n = 1 + round % 12;
        std::uniform_int_distribution<int> cell(0, 4);
        for (int i = 0; i < n; ++i) {
            const double x = cell(rng) * 10, y = cell(rng) * 10;
            switch (rng() % 4) {
            case 0:
                AddRect(input, x, y, x + 10, y + 10, rng() & 1);
                break;
            case 1:
                input.AddLine(x, y, x + 10, y);
                input.AddLine(x + 10, y, x, y + 10);
                input.AddLine(x, y + 10, x, y);
                break;
            case 2:
                input.AddLine(x, y, x + 10, y + 10);
                break;
            default:
                input.AddCircle(x, y, 3);
                break;
            }
        }
        Scramble(input, rng);

        T2DElemList work;
        work.AddList(input, true);
        TContoursList list;
        list.ChainContours(work);
        EXPECT_EQ(work.Count(), 0);

        T2DElemList ref;
        ref.AddList(input, true);
        int at = 0;
        while (ref.Count() > 0) {
            T2DElemList c;
            if (!ref.FindContour(c, true))
                continue;
            ASSERT_LT(at, list.Count()) << "round " << round;
            if (!PassesAPointTwice(c)) {
                EXPECT_EQ(DescribeAll(*list.Contour(at)), DescribeAll(c)) << "round " << round << " contour " << at;
                ++at;
                continue;
            }
            ++pinched;
            std::vector<std::string> want = DescribeAll(c), got;
            while (got.size() < want.size() && at < list.Count()) {
                const TOrderedContour &loop = *list.Contour(at++);
                EXPECT_TRUE(IsClosedChain(loop)) << "round " << round;
                EXPECT_FALSE(PassesAPointTwice(loop)) << "round " << round;
                for (const std::string &d : DescribeAll(loop))
                    got.push_back(d);
            }
            std::sort(want.begin(), want.end());
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, want) << "round " << round;
        }
        EXPECT_EQ(at, list.Count()) << "round " << round;
    }
    EXPECT_GT(pinched, 5);
}

// A rectangle split by a middle edge: seven lines, three meeting at each end
// of the middle edge.
void AddSplitRectangle(T2DElemList &L)
{
    L.AddLine(0, 0, 10, 0);
    L.AddLine(10, 0, 20, 0);
    L.AddLine(20, 0, 20, 10);
    L.AddLine(20, 10, 10, 10);
    L.AddLine(10, 10, 0, 10);
    L.AddLine(0, 10, 0, 0);
    L.AddLine(10, 0, 10, 10);
}

TEST(ChainContoursNonManifold, SplitRectangleGivesItsOuterBoundary)
{
    std::mt19937 rng(3);
    for (int round = 0; round < 30; ++round) {
        T2DElemList input;
        AddSplitRectangle(input);
        if (round > 0)
            Scramble(input, rng);
        TContoursList list;
        list.AddAndOrderNonManifold(input);
        ASSERT_EQ(list.Count(), 1) << "round " << round;
        const TOrderedContour &c = *list.Contour(0);
        EXPECT_EQ(c.Count(), 6);
        EXPECT_TRUE(IsClosedChain(c));
        EXPECT_FALSE(c.IsClockOtherWise());
        EXPECT_EQ(c.Level(), 0);
        for (const T2DElement *e : c) {
            const T2DLine &l = e->AsLine();
            EXPECT_FALSE(std::abs(l.Pos1.x - 10) < 1e-9 && std::abs(l.Pos2.x - 10) < 1e-9) << "middle edge traced";
        }

        // Plain chaining depends on the order (it may even find nothing that
        // closes), but what it gives is closed.
        TContoursList plain;
        plain.AddAndOrder(input);
        for (int i = 0; i < plain.Count(); ++i)
            EXPECT_TRUE(IsClosedChain(*plain.Contour(i)));
    }
}

// Edges that bound nothing (a dangling edge, a bridge between two contours)
// are dropped; the loops they hang on are kept, whatever the order and
// direction of the input and whichever element the tracer starts from.
struct TDanglingCase
{
    const char *Name;
    std::vector<std::array<double, 4>> Lines;
    std::vector<std::pair<double, int>> Contours;   // box left and element count, by box left
    friend void PrintTo(const TDanglingCase &C, std::ostream *Os) { *Os << C.Name; }
};

class ContourDanglingEdges : public ::testing::TestWithParam<TDanglingCase>
{
};

TEST_P(ContourDanglingEdges, LoopsKeptEdgesThatBoundNothingDropped)
{
    const TDanglingCase &c = GetParam();
    std::mt19937 rng(7);
    for (int round = 0; round < 24; ++round) {
        T2DElemList input;
        for (const auto &l : c.Lines)
            input.AddLine(l[0], l[1], l[2], l[3]);
        if (round > 0)
            Scramble(input, rng);
        TContoursList list;
        list.AddAndOrderNonManifold(input);
        std::vector<std::pair<double, int>> got;
        for (int i = 0; i < list.Count(); ++i) {
            const TOrderedContour &oc = *list.Contour(i);
            EXPECT_TRUE(IsClosedChain(oc)) << c.Name << " round " << round;
            EXPECT_FALSE(oc.IsClockOtherWise()) << c.Name << " round " << round;
            got.emplace_back(BoxMin(oc).x, oc.Count());
        }
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, c.Contours) << c.Name << " round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ContourDanglingEdges,
    ::testing::Values(
        TDanglingCase{"EdgeOffACorner", {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}, {10, 10, 20, 20}},
                      {{0, 4}}},
        TDanglingCase{"EdgeIntoTheInside",
                      {{0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0}, {0, 0, 5, 5}},
                      {{0, 4}}},
        TDanglingCase{"Bridge",
                      {{0, 0, 10, 0}, {10, 0, 10, 5}, {10, 5, 10, 10}, {10, 10, 0, 10}, {0, 10, 0, 0},
                       {10, 5, 20, 5},
                       {20, 0, 30, 0}, {30, 0, 30, 10}, {30, 10, 20, 10}, {20, 10, 20, 5}, {20, 5, 20, 0}},
                      {{0, 5}, {20, 5}}}),
    [](const ::testing::TestParamInfo<TDanglingCase> &info) { return std::string(info.param.Name); });

TEST(ChainContoursNonManifold, StartsOnTheOutsideWhateverComesFirst)
{
    // A square with a smaller square hole; the hole's elements come first.
    T2DElemList input;
    AddRect(input, 3, 3, 6, 6, true);
    AddRect(input, 0, 0, 10, 10, true);
    TContoursList list;
    list.AddAndOrderNonManifold(input);
    ASSERT_EQ(list.Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TOrderedContour &c = *list.Contour(i);
        EXPECT_EQ(c.Count(), 4);
        EXPECT_EQ(c.Level(), BoxMin(c).x > 1 ? 1 : 0);
    }
}

TEST(ChainContoursNonManifold, TwoCirclesAndAnEllipseAreContoursByThemselves)
{
    T2DElemList input;
    input.AddLine(100, 100, 110, 100);
    input.AddCircle(0, 0, 10);
    auto *el = new T2DEllipse;
    el->Center = {50, 0};
    el->MajorRadius = 5;
    el->MinorRadius = 3;
    input.Add(el);
    input.AddCircle(0, 0, 5);
    TContoursList list;
    list.AddAndOrderNonManifold(input);
    ASSERT_EQ(list.Count(), 3);
    int holes = 0;
    for (int i = 0; i < 3; ++i)
        holes += list.Contour(i)->Level();
    EXPECT_EQ(holes, 1);
}

// ---------------------------------------------------------------------------
// Adversarial inputs: junctions, touching contours, tiny elements around the
// tolerance. Nothing crashes or hangs, and every contour that comes out is
// closed.

// Triangles that all share the origin.
void AddStar(T2DElemList &L, int Arms)
{
    for (int i = 0; i < Arms; ++i) {
        const double a = i * 2 * Pi / Arms;
        const T2DPoint p = PolarPoint2D(Zero2DPoint, 10, a), q = PolarPoint2D(Zero2DPoint, 10, a + Pi / Arms);
        L.AddLine(Zero2DPoint, p);
        L.AddLine(p, q);
        L.AddLine(q, Zero2DPoint);
    }
}

void AddTinyElements(T2DElemList &L, std::mt19937 &Rng)
{
    // Squares whose corners are broken by elements a little above and a
    // little below the tolerance.
    std::uniform_real_distribution<double> tiny(0.0005, 0.0015);
    for (int i = 0; i < 4; ++i) {
        const double x = i * 20, t = tiny(Rng);
        L.AddLine(x, 0, x + 10, 0);
        L.AddLine(x + 10, 0, x + 10, t);   // tiny step
        L.AddLine(x + 10, t, x + 10, 10);
        L.AddLine(x + 10, 10, x + t, 10);
        L.AddLine(x + t, 10, x, 10);        // tiny again
        L.AddLine(x, 10, x, 0);
    }
    // Zero-length elements and a tiny closed triangle.
    L.AddLine(5, 5, 5, 5);
    L.AddLine(50, 50, 50.0004, 50);
    L.AddLine(50.0004, 50, 50, 50.0004);
    L.AddLine(50, 50.0004, 50, 50);
}

void CheckEveryOrdering(const T2DElemList &Input, const char *What)
{
    for (bool nonManifold : {false, true}) {
        TContoursList list;
        if (nonManifold)
            list.AddAndOrderNonManifold(Input);
        else
            list.AddAndOrder(Input);
        for (int i = 0; i < list.Count(); ++i) {
            const TOrderedContour &c = *list.Contour(i);
            EXPECT_TRUE(c.IsClosedContour()) << What << " nonManifold " << nonManifold;
            EXPECT_GE(c.Level(), 0);
        }
    }
    TNestedContour two, full;
    two.OrderContours(Input);
    full.OrderContoursRecursive(Input);
    for (int i = 0; i < two.ChildCount(); ++i)
        EXPECT_TRUE(two.Children(i)->IsClosedContour()) << What;
    T2DElemList copy;
    copy.AddList(Input, true);
    TContoursList::OrderContourList(copy);
    TContoursList::OrderContourListNonManifold(copy);
}

TEST(AdversarialContourOrdering, JunctionsTouchingAndDuplicateContoursTinyElements)
{
    std::mt19937 rng(23);
    for (int round = 0; round < 25; ++round) {
        T2DElemList input;
        AddStar(input, 3 + round % 5);
        AddTinyElements(input, rng);
        // Two squares sharing an edge, and a square sharing a corner.
        AddRect(input, 100, 0, 110, 10, round & 1);
        AddRect(input, 110, 0, 120, 10, round & 2);
        AddRect(input, 120, 10, 130, 20);
        // Coincident edges, a square and a circle given twice (once the other
        // way round), and a near-tangent arc.
        input.AddLine(100, 0, 110, 0);
        AddRect(input, 200, 0, 210, 10);
        AddRect(input, 200, 0, 210, 10, false);
        input.AddCircle(250, 5, 3);
        input.AddCircle(250, 5, 3)->Dir = true;
        input.AddArc({100, 10}, {120, 10}, {110, 10 - 1e6}, false);
        Scramble(input, rng);
        CheckEveryOrdering(input, "mixed");
    }
}

// A corner cut off by a chamfer shorter, about as long as, and longer than
// the tolerance: one closed counter-clockwise contour around the square
// either way, with or without the chamfer.
TEST(AdversarialContourOrdering, ChamferAroundTheTolerance)
{
    std::mt19937 rng(31);
    for (double t : {0.0003, 0.0007, 0.00095, 0.00105, 0.0015, 0.003}) {
        for (int round = 0; round < 8; ++round) {
            T2DElemList input;
            input.AddLine(0, 0, 10 - t, 0);
            input.AddLine(10 - t, 0, 10, t);
            input.AddLine(10, t, 10, 10);
            input.AddLine(10, 10, 0, 10);
            input.AddLine(0, 10, 0, 0);
            if (round > 0)
                Scramble(input, rng);
            for (bool nonManifold : {false, true}) {
                TContoursList list;
                if (nonManifold)
                    list.AddAndOrderNonManifold(input);
                else
                    list.AddAndOrder(input);
                ASSERT_EQ(list.Count(), 1) << t << " round " << round << " nonManifold " << nonManifold;
                const TOrderedContour &c = *list.Contour(0);
                EXPECT_TRUE(IsClosedChain(c));
                EXPECT_GE(c.Count(), 4);
                // The first element may be the chamfer run backwards, which
                // misleads the probe of IsClockOtherWise: the area tells.
                EXPECT_NEAR(PolygonArea(c), 100, 1e-5) << t << " round " << round << " nonManifold " << nonManifold;
                T2DPoint mn, mx;
                c.Gabarits(mn, mx);
                EXPECT_TRUE(IsEqualPoints2D(mn, T2DPoint{0, 0}) && IsEqualPoints2D(mx, T2DPoint{10, 10}));
            }
        }
    }
}

TEST(AdversarialContourOrdering, RandomSegmentSoupOnAGrid)
{
    std::mt19937 rng(29);
    std::uniform_int_distribution<int> cell(0, 5);
    std::uniform_real_distribution<double> noise(-0.0012, 0.0012);
    for (int round = 0; round < 40; ++round) {
        T2DElemList input;
        const int n = 5 + round * 3;
        for (int i = 0; i < n; ++i) {
            const T2DPoint a{cell(rng) * 5 + noise(rng), cell(rng) * 5 + noise(rng)};
            const T2DPoint b{cell(rng) * 5 + noise(rng), cell(rng) * 5 + noise(rng)};
            if (rng() % 5 == 0)
                input.AddArc3(a, Middle2D(a, b) + T2DPoint{1, 1}, b);
            else
                input.AddLine(a, b);
        }
        CheckEveryOrdering(input, "soup");
    }
}

TEST(AdversarialContourOrdering, NonFiniteCoordinatesDoNotHang)
{
    T2DElemList input;
    const double nan = std::nan(""), inf = INFINITY;
    input.AddLine(0, 0, nan, 1);
    input.AddLine(nan, 1, 0, 0);
    input.AddLine(inf, 0, 1, 1);
    input.AddLine(1, 1, inf, 0);
    AddRect(input, 0, 0, 1, 1);
    CheckEveryOrdering(input, "non-finite");
}

// ---------------------------------------------------------------------------
// TNestedContour

void AddSquareHoleIsland(T2DElemList &L, bool IslandFirst)
{
    if (IslandFirst) {
        AddRect(L, 40, 40, 60, 60);
        AddRect(L, 20, 20, 80, 80);
        AddRect(L, 0, 0, 100, 100, false);
    } else {
        AddRect(L, 0, 0, 100, 100, false);
        AddRect(L, 20, 20, 80, 80);
        AddRect(L, 40, 40, 60, 60);
    }
}

TEST(NestedContour, TwoLevelTreePutsEverythingInsideUnderTheTopContour)
{
    T2DElemList input;
    AddSquareHoleIsland(input, false);
    input.AddLine(200, 0, 210, 0);   // open: dropped
    AddRect(input, 300, 0, 310, 10, false);
    TNestedContour root;
    root.OrderContours(input);
    EXPECT_FALSE(root.OwnsObjects());
    EXPECT_EQ(root.Count(), 4);   // references to every chained contour
    ASSERT_EQ(root.ChildCount(), 2);
    const TNestedContour *outer = root.Children(0);
    EXPECT_TRUE(IsEqualPoints2D(BoxMin(*outer), T2DPoint{0, 0}));
    EXPECT_FALSE(outer->IsClockOtherWise());
    ASSERT_EQ(outer->ChildCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(outer->Children(i)->IsClockOtherWise());
        EXPECT_EQ(outer->Children(i)->ChildCount(), 0);
        EXPECT_GE(root.IndexOf(outer->Children(i)), 0);
    }
    EXPECT_FALSE(root.Children(1)->IsClockOtherWise());
    EXPECT_EQ(root.Children(1)->ChildCount(), 0);
    EXPECT_THROW(root.Children(2), EListError);
}

TEST(NestedContour, ChildOrderDecidesWhereAContourInsideTwoOthersEnds)
{
    // Island first: it goes under the hole, which then goes under the outer
    // contour with its island.
    T2DElemList input;
    AddSquareHoleIsland(input, true);
    TNestedContour root;
    root.OrderContours(input);
    ASSERT_EQ(root.ChildCount(), 1);
    const TNestedContour *outer = root.Children(0);
    ASSERT_EQ(outer->ChildCount(), 1);
    const TNestedContour *hole = outer->Children(0);
    EXPECT_TRUE(IsEqualPoints2D(BoxMin(*hole), T2DPoint{20, 20}));
    ASSERT_EQ(hole->ChildCount(), 1);
    EXPECT_FALSE(outer->IsClockOtherWise());
    EXPECT_TRUE(hole->IsClockOtherWise());
}

TEST(NestedContour, FullTreeNestsByDepthWhateverTheOrder)
{
    std::mt19937 rng(41);
    for (int round = 0; round < 12; ++round) {
        T2DElemList input;
        AddSquareHoleIsland(input, round & 1);
        AddRect(input, 45, 45, 55, 55, true);     // inside the island: depth 3
        AddRect(input, 200, 0, 210, 10, false);   // a second top contour
        input.AddLine(500, 0, 510, 0);            // open
        input.AddLine(510, 0, 510, 5);
        if (round > 1)
            Scramble(input, rng);
        TNestedContour root;
        root.OrderContoursRecursive(input);
        EXPECT_EQ(root.Count(), 0);
        EXPECT_EQ(root.TempListRecursive().Count(), 2);
        ASSERT_EQ(root.ChildCount(), 2);
        const TNestedContour *top = root.Children(0)->ChildCount() > 0 ? root.Children(0) : root.Children(1);
        const double expectMin[] = {0, 20, 40, 45};
        const TNestedContour *node = top;
        for (int depth = 0; depth < 4; ++depth) {
            ASSERT_TRUE(IsEqualPoints2D(BoxMin(*node), T2DPoint{expectMin[depth], expectMin[depth]})) << depth;
            EXPECT_EQ(node->IsClockOtherWise(), (depth & 1) != 0) << depth;
            if (depth < 3) {
                ASSERT_EQ(node->ChildCount(), 1) << depth;
                node = node->Children(0);
            } else
                EXPECT_EQ(node->ChildCount(), 0);
        }
    }
}

// Holes that touch the outline (a circle inscribed in the square, a square
// hole sharing part of an edge, a triangle hole with a corner on a corner)
// still lie inside it, in both trees and in the levels.
TEST(NestedContour, HolesTouchingTheOutlineAreInside)
{
    T2DElemList input;
    AddRect(input, 0, 0, 30, 10);
    input.AddCircle(5, 5, 5);
    AddRect(input, 12, 0, 16, 4, false);
    input.AddLine(30, 10, 25, 10);
    input.AddLine(25, 10, 30, 5);
    input.AddLine(30, 5, 30, 10);
    TNestedContour two, full;
    two.OrderContours(input);
    full.OrderContoursRecursive(input);
    for (const TNestedContour *root : {&two, &full}) {
        ASSERT_EQ(root->ChildCount(), 1);
        const TNestedContour *outer = root->Children(0);
        EXPECT_FALSE(outer->IsClockOtherWise());
        ASSERT_EQ(outer->ChildCount(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(outer->Children(i)->IsClockOtherWise());
    }
    TContoursList list;
    list.AddAndOrder(input);
    ASSERT_EQ(list.Count(), 4);
    int holes = 0;
    for (int i = 0; i < 4; ++i)
        holes += list.Contour(i)->Level();
    EXPECT_EQ(holes, 3);
}

TEST(NestedContour, SiblingsStayOnOneLevel)
{
    T2DElemList input;
    AddRect(input, 0, 0, 100, 100);
    for (int i = 0; i < 5; ++i)
        AddRect(input, 5 + i * 18, 10, 15 + i * 18, 20);
    TNestedContour root;
    root.OrderContoursRecursive(input);
    ASSERT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(root.Children(0)->ChildCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(root.Children(0)->Children(i)->IsClockOtherWise());
}

TEST(NestedContour, OrderingTwiceKeepsEarlierChildrenAndFreesNothingTwice)
{
    T2DElemList a, b;
    AddRect(a, 0, 0, 10, 10);
    AddRect(b, 2, 2, 4, 4);
    TNestedContour root;
    root.OrderContours(a);
    root.OrderContours(b);
    ASSERT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(root.Children(0)->ChildCount(), 1);

    TNestedContour owner;
    AddRect(owner, 0, 0, 10, 10);   // its own elements take part
    owner.OrderContoursRecursive(b);
    ASSERT_EQ(owner.ChildCount(), 1);
    EXPECT_EQ(owner.Children(0)->ChildCount(), 1);
}

TEST(NestedContour, AddChildTakesOwnership)
{
    TNestedContour root;
    auto child = std::make_unique<TNestedContour>();
    AddRect(*child, 0, 0, 1, 1);
    TNestedContour *p = root.AddChild(std::move(child));
    EXPECT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(root.Children(0), p);
    EXPECT_EQ(p->Count(), 4);
}

// ---------------------------------------------------------------------------
// AssignLevels on many contours

// Hundreds of contours of mixed sizes, shuffled and run either way: a frame
// around a grid of cut-outs (rounded rectangles and circles) with islands,
// some holding a dot; long thin strips between the rows holding squares;
// squares in a row outside the frame, each touching the next along an edge;
// one contour of NaN points and one reaching to infinity. Every finite
// contour's level is the number of contours around it.
TEST(AssignLevels, ManyContoursOfMixedSizes)
{
    std::vector<std::unique_ptr<TOrderedContour>> all;
    const auto add = [&all](int Level) {
        all.push_back(std::make_unique<TOrderedContour>());
        all.back()->Tag = Variant(int32_t(Level));
        return all.back().get();
    };
    AddRect(*add(0), 0, 0, 1000, 800);
    for (int j = 0; j < 10; ++j) {
        const double y = 20 + 75 * j;
        for (int i = 0; i < 12; ++i) {
            const double x = 20 + 80 * i;
            if ((i + j) % 3 == 0)
                add(1)->AddCircle(x + 30, y + 27, 27);
            else
                add(1)->AddRoundRect(x, y, x + 60, y + 55, 5 + (i % 4));
            AddRect(*add(2), x + 20, y + 17, x + 40, y + 37);
            if ((i * 7 + j) % 4 == 0)
                add(3)->AddCircle(x + 30, y + 27, 3);
        }
        AddRect(*add(1), 10, y + 57, 990, y + 73);
        for (int k = 0; k < 4; ++k)
            AddRect(*add(2), 100 + 200 * k, y + 60, 110 + 200 * k, y + 70);
    }
    for (int k = 0; k < 30; ++k)
        AddRect(*add(0), 1100 + 10 * k, 0, 1110 + 10 * k, 10);
    const double nan = std::nan("");
    TOrderedContour *odd = add(-1);
    odd->AddLine(nan, nan, nan, nan);
    odd->AddLine(nan, nan, nan, nan);
    AddRect(*add(-1), 5000, 0, INFINITY, 10);

    std::mt19937 rng(11);
    std::shuffle(all.begin(), all.end(), rng);
    TContoursList list;
    for (auto &c : all) {
        if (rng() % 2)
            c->InvertDirection();
        list.Add(std::unique_ptr<T2DElement>(std::move(c)));
    }
    list.AssignLevels();
    int checked = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TOrderedContour &c = *list.Contour(i);
        const int want = c.Tag.AsInteger();
        if (want < 0)
            continue;
        ++checked;
        EXPECT_EQ(c.Level(), want) << i;
        EXPECT_EQ(c.IsClockOtherWise(), (want & 1) != 0) << i;
    }
    EXPECT_EQ(checked, 351);
}

TEST(AssignLevels, DeepConcentricNestingAndManySiblings)
{
    T2DElemList input;
    const int depth = 60;
    // Innermost first: the relaxation needs many passes.
    for (int i = depth - 1; i >= 0; --i)
        AddRect(input, i, i, 200 - i, 200 - i, i % 3 == 0);
    for (int i = 0; i < 50; ++i)
        AddRect(input, 300 + i * 3, 0, 302 + i * 3, 2);
    TContoursList list;
    list.AddAndOrder(input);
    ASSERT_EQ(list.Count(), depth + 50);
    for (int i = 0; i < list.Count(); ++i) {
        const TOrderedContour &c = *list.Contour(i);
        const T2DPoint mn = BoxMin(c);
        const int want = mn.x >= 300 ? 0 : int(std::lround(mn.x));
        EXPECT_EQ(c.Level(), want);
        EXPECT_EQ(c.IsClockOtherWise(), (want & 1) != 0);
    }
}

} // namespace
