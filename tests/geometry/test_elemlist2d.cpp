#include "geometry/Geometry2DElemList.h"
#include "geometry/ElementHelpers2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <thread>
#include <vector>

namespace {


void ExpectPoint(const T2DPoint &got, const T2DPoint &want, double tol = 1e-9)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

// A line that counts its destructions, to see who frees what.
struct TCountedLine : T2DLine
{
    explicit TCountedLine(int &ACounter) : Counter(ACounter) {}
    ~TCountedLine() override { ++Counter; }
    int &Counter;
};

const T2DLine &LineAt(const T2DElemList &L, int i) { return L.Objects(i)->AsLine(); }

// Every element of the list starts where the previous one ends.
bool IsChained(const T2DElemList &L, int from, int to)
{
    for (int i = from + 1; i < to; ++i) {
        T2DPoint end, start;
        L.Objects(i - 1)->PointOn(1, end);
        L.Objects(i)->PointOn(0, start);
        if (!IsEqualPoints2D(end, start))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Ownership

TEST(ElemListOwnership, OwningListFreesWhatItDeletesClearsAndDies)
{
    int freed = 0;
    {
        T2DElemList list;
        for (int i = 0; i < 5; ++i)
            list.Add(new TCountedLine(freed));
        EXPECT_EQ(list.Objects(0)->Owner(), &list);
        list.Delete(0);
        EXPECT_EQ(freed, 1);
        list.NilElem(0);
        EXPECT_EQ(freed, 2);
        EXPECT_EQ(list.Count(), 4);
        EXPECT_EQ(list.Objects(0), nullptr);
        // An empty entry is passed over by the element operations.
        EXPECT_NO_THROW(list.ObjLength());
        list.Delete(list.Objects(1));
        EXPECT_EQ(freed, 3);
        EXPECT_EQ(list.Count(), 3);
    }
    EXPECT_EQ(freed, 5);
}

TEST(ElemListOwnership, NonOwningListOnlyForgets)
{
    int freed = 0;
    TCountedLine a(freed), b(freed);
    {
        T2DElemList list;
        list.SetOwnsObjects(false);
        list.Add(&a);
        list.Add(&b);
        EXPECT_EQ(a.Owner(), nullptr);
        list.Delete(0);
        list.Clear();
        list.Add(&a);
    }
    EXPECT_EQ(freed, 0);
}

TEST(ElemListOwnership, ExtractHandsTheElementOver)
{
    int freed = 0;
    T2DElemList list;
    list.Add(new TCountedLine(freed));
    std::unique_ptr<T2DElement> e(list.Extract(0));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(e->Owner(), nullptr);
    e.reset();
    EXPECT_EQ(freed, 1);
}

TEST(ElemListOwnership, IndexErrorsNameTheIndex)
{
    T2DElemList list;
    list.AddLine(0, 0, 1, 1);
    EXPECT_THROW(list.Objects(1), EListError);
    EXPECT_THROW(list.Objects(-1), EListError);
    EXPECT_THROW(list.Delete(3), EListError);
    EXPECT_THROW(list.Extract(1), EListError);
    EXPECT_THROW(list.Exchange(0, 1), EListError);
    EXPECT_THROW(list.Insert(2, nullptr), EListError);
    try {
        list.SetObjects(7, nullptr);
        FAIL();
    } catch (const EListError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (7)"));
    }
    T2DElemList empty;
    EXPECT_THROW(empty.First(), EListError);
    EXPECT_THROW(empty.Last(), EListError);
    // Deleting what the list does not hold does nothing.
    T2DLine other;
    list.Delete(&other);
    EXPECT_EQ(list.Count(), 1);
}

TEST(ElemListOwnership, SetObjectsReplacesTheReferenceOnly)
{
    int freed = 0;
    T2DElemList list;
    auto *old = new TCountedLine(freed);
    list.Add(old);
    T2DLine replacement;
    list.SetObjects(0, &replacement);
    EXPECT_EQ(freed, 0);
    EXPECT_EQ(replacement.Owner(), nullptr);
    list.SetObjects(0, old);   // back, so the list frees its own element
}

TEST(ElemListOwnership, AssignCopiesOrSharesByTheSourceFlag)
{
    T2DElemList src;
    src.AddLine(0, 0, 1, 0);
    src.AddCircle(5, 5, 2);
    src.SetColor(0xFF);
    src.Tag = Variant(int32_t(7));

    T2DElemList copy;
    copy.AddLine(9, 9, 9, 8);
    copy.Assign(src);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_NE(copy.Objects(0), src.Objects(0));
    EXPECT_EQ(copy.Objects(0)->Owner(), &copy);
    EXPECT_EQ(copy.Color(), 0xFFu);
    EXPECT_EQ(copy.Tag, Variant(int32_t(7)));
    ExpectPoint(LineAt(copy, 0).Pos2, {1, 0});

    // A non-owning source: the target shares its references and its flag.
    T2DElemList view;
    view.SetOwnsObjects(false);
    view.AddList(src, false);
    T2DElemList shared;
    shared.Assign(view);
    EXPECT_FALSE(shared.OwnsObjects());
    EXPECT_EQ(shared.Objects(1), src.Objects(1));

    // Assigning from another kind or from itself changes nothing.
    T2DLine line;
    copy.Assign(line);
    copy.Assign(copy);
    EXPECT_EQ(copy.Count(), 2);
}

TEST(ElemListOwnership, AssignFromOwnChildKeepsItAliveUntilCopied)
{
    T2DElemList list;
    T2DElemList *child = list.AddNewList();
    child->AddLine(1, 2, 3, 4);
    list.AddLine(0, 0, 5, 5);
    list.Assign(*child);
    ASSERT_EQ(list.Count(), 1);
    ExpectPoint(LineAt(list, 0).Pos1, {1, 2});
}

TEST(ElemListOwnership, AddListCopiesOrReferences)
{
    T2DElemList a;
    a.AddLine(0, 0, 1, 0);
    a.AddLine(1, 0, 1, 1);
    T2DElemList b;
    b.AddList(a, true);
    EXPECT_EQ(b.Count(), 2);
    EXPECT_NE(b.Objects(0), a.Objects(0));

    T2DElemList refs;
    refs.SetOwnsObjects(false);
    refs.AddList(a, false);
    EXPECT_EQ(refs.Objects(1), a.Objects(1));
    EXPECT_EQ(a.Objects(1)->Owner(), &a);

    // A list appended to itself doubles.
    a.AddList(a, true);
    ASSERT_EQ(a.Count(), 4);
    ExpectPoint(LineAt(a, 3).Pos2, {1, 1});
}

// The bulk appends give what Add one by one gives: order, ownership and the
// index check of a range.
TEST(ElemListOwnership, RangeAppendsAsAddOneByOne)
{
    T2DElemList a;
    for (int i = 0; i < 4; ++i)
        a.AddLine(i, 0, i + 1, 0);
    T2DElemList refs;
    refs.SetOwnsObjects(false);
    refs.AddRange(a, 1, 3);
    ASSERT_EQ(refs.Count(), 2);
    EXPECT_EQ(refs.Objects(0), a.Objects(1));
    EXPECT_EQ(refs.Objects(1), a.Objects(2));
    EXPECT_EQ(a.Objects(1)->Owner(), &a);
    refs.AddRange(a, 4, 4);
    EXPECT_EQ(refs.Count(), 2);
    for (const auto &[first, last] : {std::pair{-1, 2}, std::pair{3, 2}, std::pair{0, 5}})
        EXPECT_THROW(refs.AddRange(a, first, last), EListError) << first << ".." << last;
    EXPECT_EQ(refs.Count(), 2);

    // A range of a list appended to the list itself, past its capacity.
    T2DElemList views;
    views.SetOwnsObjects(false);
    views.AddRange(a, 0, 4);
    views.AddRange(views, 0, 4);
    ASSERT_EQ(views.Count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(views.Objects(i), a.Objects(i % 4));

    // Elements held in an array, and pointers; an owning list adopts them.
    T2DLine lines[3];
    T2DElemList each;
    each.SetOwnsObjects(false);
    each.AddEach(lines, 3);
    T2DElement *const ptrs[] = {&lines[2], &lines[0]};
    each.AddRange(ptrs, 2);
    ASSERT_EQ(each.Count(), 5);
    EXPECT_EQ(each.Objects(2), &lines[2]);
    EXPECT_EQ(each.Objects(3), &lines[2]);
    EXPECT_EQ(each.Objects(4), &lines[0]);
    EXPECT_EQ(lines[0].Owner(), nullptr);

    auto owned = std::make_unique<T2DLine[]>(2);
    {
        T2DElemList owner;
        owner.AddEach(owned.get(), 2);
        EXPECT_EQ(owned[1].Owner(), &owner);
        owner.SetOwnsObjects(false);   // the array frees them, not the list
    }
}

TEST(ElemListOwnership, ManagementOrder)
{
    T2DElemList list;
    T2DLine *a = list.AddLine(0, 0, 1, 0);
    T2DLine *b = list.AddLine(1, 0, 2, 0);
    auto *c = new T2DLine({5, 5}, {6, 6});
    list.Insert(1, c);
    EXPECT_EQ(c->Owner(), &list);
    EXPECT_EQ(list.IndexOf(c), 1);
    EXPECT_EQ(list.IndexOf(nullptr), -1);
    list.Exchange(0, 2);
    EXPECT_EQ(list.First(), b);
    EXPECT_EQ(list.Last(), a);
    EXPECT_EQ(list.AddCopy(*c), 3);
    EXPECT_NE(list.Objects(3), c);
    T2DElemList *sub = list.AddNewList();
    EXPECT_TRUE(sub->OwnsObjects());
    EXPECT_EQ(sub->Owner(), &list);
    EXPECT_EQ(list.Count(), 5);
    // Reserving changes the capacity only.
    list.Reserve(100);
    list.Reserve(-1);
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.First(), b);
    EXPECT_EQ(list.Objects(4), sub);
}

// ---------------------------------------------------------------------------
// Builders and element operations

TEST(ElemListBuilders, RectangleRoundRectAndLineTo)
{
    T2DElemList r;
    r.AddRectangle(T2DPoint{1, 2}, T2DPoint{4, 6});
    ASSERT_EQ(r.Count(), 4);
    ExpectPoint(LineAt(r, 0).Pos1, {1, 2});
    ExpectPoint(LineAt(r, 0).Pos2, {4, 2});
    ExpectPoint(LineAt(r, 1).Pos2, {4, 6});
    ExpectPoint(LineAt(r, 2).Pos2, {1, 6});
    ExpectPoint(LineAt(r, 3).Pos2, {1, 2});
    EXPECT_TRUE(r.IsClosedContour());
    EXPECT_FALSE(r.IsClockOtherWise());

    T2DElemList wh;
    wh.AddRectangle(3.0, 2.0);
    ExpectPoint(LineAt(wh, 1).Pos2, {3, 2});

    T2DElemList rr;
    rr.AddRoundRect(0, 0, 10, 6, 1);
    ASSERT_EQ(rr.Count(), 8);
    EXPECT_TRUE(IsChained(rr, 0, 8));
    EXPECT_TRUE(rr.IsClosedContour());
    EXPECT_FALSE(rr.IsClockOtherWise());
    const T2DArc &corner = rr.Objects(1)->AsArc();
    EXPECT_TRUE(corner.ArcDir);
    ExpectPoint(corner.Center, {9, 1});
    EXPECT_NEAR(rr.ObjLength(), 2 * 8 + 2 * 4 + 2 * Pi, 1e-9);

    T2DElemList poly;
    poly.LineTo(3, 0);   // from the origin
    poly.LineTo(3, 4);
    ExpectPoint(LineAt(poly, 0).Pos1, {0, 0});
    ExpectPoint(LineAt(poly, 1).Pos1, {3, 0});
    EXPECT_NEAR(poly.ObjLength(), 7, 1e-12);
}

TEST(ElemListBuilders, Arc3AddsNothingWithoutACircle)
{
    T2DElemList list;
    EXPECT_EQ(list.AddArc3(0, 0, 1, 1, 2, 2), nullptr);
    EXPECT_EQ(list.AddArc3({0, 0}, {0, 0}, {1, 0}), nullptr);
    EXPECT_EQ(list.Count(), 0);
    T2DArc *a = list.AddArc3({1, 0}, {0, 1}, {-1, 0});
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->ArcDir);
    ExpectPoint(a->Center, {0, 0});
    EXPECT_EQ(list.Count(), 1);
}

TEST(ElemListBuilders, EmptyListBoundsAndClosestPoint)
{
    T2DElemList empty;
    T2DPoint mn, mx;
    empty.Gabarits(mn, mx);
    ExpectPoint(mn, {-1, -1});
    ExpectPoint(mx, {1, 1});
    ExpectPoint(empty.ClosestPoint({7, 8}), {7, 8});
    EXPECT_FALSE(empty.IsClosedContour());
    EXPECT_TRUE(empty.IsClockOtherWise());
    EXPECT_FALSE(empty.IsPointInside(0, 0));

    T2DElemList list;
    list.AddLine(0, 0, 10, 0);
    list.AddCircle(20, 5, 2);
    list.Gabarits(mn, mx);
    ExpectPoint(mn, {0, -0});
    ExpectPoint(mx, {22, 7});
    // Equally near: the first element wins.
    T2DElemList twins;
    twins.AddLine(0, 1, 10, 1);
    twins.AddLine(0, -1, 10, -1);
    ExpectPoint(twins.ClosestPoint({5, 0}), {5, 1});

    T2DElement *found = nullptr;
    double dist = 0.5;
    EXPECT_FALSE(twins.FindNearestObject({5, 0}, dist, found));
    dist = 3;
    EXPECT_TRUE(twins.FindNearestObject({5, 0.5}, dist, found));
    EXPECT_EQ(found, twins.Objects(0));
    EXPECT_NEAR(dist, 0.5, 1e-12);
}

TEST(ElemListBuilders, InvertDirectionReversesElementsAndOrder)
{
    T2DElemList list;
    T2DLine *ab = list.AddLine({0, 0}, {1, 0});
    T2DArc *bc = list.AddArc({1, 0}, {0, 1}, {0, 0}, true);
    list.InvertDirection();
    ASSERT_EQ(list.First(), bc);
    EXPECT_EQ(list.Last(), ab);
    ExpectPoint(bc->Pos1, {0, 1});
    ExpectPoint(bc->Pos2, {1, 0});
    EXPECT_FALSE(bc->ArcDir);
    ExpectPoint(ab->Pos1, {1, 0});
    ExpectPoint(ab->Pos2, {0, 0});
}

TEST(ElemListBuilders, MoveTransformAndRayOverAllElements)
{
    T2DElemList list;
    list.AddLine(0, 0, 2, 0);
    list.AddCircle(5, 0, 1);
    list.Move({1, 1});
    ExpectPoint(LineAt(list, 0).Pos1, {1, 1});
    ExpectPoint(list.Objects(1)->AsCircle().Center, {6, 1});
    list.Transform(Make2DScale(-1, 1));
    // The mirror turns the circle round.
    EXPECT_TRUE(list.Objects(1)->AsCircle().Dir);

    // Now the line runs from (-1, 1) to (-3, 1), the circle sits at (-6, 1).
    TDoubleList hits;
    EXPECT_TRUE(list.RayIntersect({-2, 0}, {0, 1}, hits));
    EXPECT_TRUE(list.RayIntersect({-6, -2}, {0, 1}, hits));
    EXPECT_FALSE(list.RayIntersect({-20, 0}, {0, 1}, hits));
    std::vector<double> t(hits.begin(), hits.end());
    ASSERT_EQ(t.size(), 3u);
    EXPECT_NEAR(t[0], 1, 1e-9);
    EXPECT_NEAR(t[1], 2, 1e-9);
    EXPECT_NEAR(t[2], 4, 1e-9);
}

// ---------------------------------------------------------------------------
// Contour queries

struct ClosedCase
{
    const char *name;
    void (*build)(T2DElemList &);
    bool closed;
};

TEST(ElemListContour, Closedness)
{
    const ClosedCase cases[] = {
        {"one circle", [](T2DElemList &l) { l.AddCircle(0, 0, 1); }, true},
        {"one ellipse", [](T2DElemList &l) { l.Add(std::make_unique<T2DEllipse>()); }, true},
        {"one arc whose ends meet", [](T2DElemList &l) { l.AddArc({1, 0}, {1, 0.0005}, {0, 0}, true); }, false},
        {"one line", [](T2DElemList &l) { l.AddLine(0, 0, 0, 0); }, false},
        {"square", [](T2DElemList &l) { l.AddRectangle(2.0, 2.0); }, true},
        {"ends within the tolerance", [](T2DElemList &l) { l.AddLine(0, 0, 1, 0); l.AddLine(1, 0, 0.0009, 0); }, true},
        {"ends just apart", [](T2DElemList &l) { l.AddLine(0, 0, 1, 0); l.AddLine(1, 0, 0.001, 0); }, false},
        {"circle first", [](T2DElemList &l) { l.AddCircle(0, 0, 1); l.AddLine(0, 0, 0, 0); }, false},
        {"empty entry last", [](T2DElemList &l) { l.AddLine(0, 0, 1, 0); l.Add(nullptr); }, false},
    };
    for (const ClosedCase &c : cases) {
        T2DElemList l;
        c.build(l);
        EXPECT_EQ(l.IsClosedContour(), c.closed) << c.name;
    }
}

TEST(ElemListContour, RectangleTestLooksAtLinesOnly)
{
    T2DElemList open;   // four axis-parallel lines, nowhere near closed
    open.AddLine(0, 0, 5, 0);
    open.AddLine(9, 9, 9, 20);
    open.AddLine(0, 3, 1, 3.0009);
    open.AddLine(-4, 0, -4, 1);
    EXPECT_TRUE(open.IsContourRectangle());

    T2DElemList skew;
    skew.AddRectangle(2.0, 2.0);
    skew.Objects(2)->AsLine().Pos2.y = 2.01;
    EXPECT_FALSE(skew.IsContourRectangle());

    T2DElemList rr;
    rr.AddRoundRect(0, 0, 4, 4, 1);
    EXPECT_FALSE(rr.IsContourRectangle());
    T2DElemList three;
    three.AddLine(0, 0, 1, 0);
    three.AddLine(1, 0, 1, 1);
    three.AddLine(1, 1, 0, 0);
    EXPECT_FALSE(three.IsContourRectangle());
}

struct InsideCase
{
    T2DPoint p;
    bool inside;
};

TEST(ElemListContour, PointInsidePolygonArcsAndCircles)
{
    // A 10 x 10 square with a round hole (a circle element) of radius 2 at (7, 7).
    T2DElemList holed;
    holed.AddRectangle(10.0, 10.0);
    holed.AddCircle(7, 7, 2);
    const InsideCase holedCases[] = {
        {{1, 1}, true},  {{7, 7}, false}, {{9.9, 0.1}, true}, {{-1, 5}, false},
        {{5, 11}, false}, {{11, 11}, false}, {{4.9, 7}, true}, {{0.5, 9.5}, true},
    };
    for (const InsideCase &c : holedCases)
        EXPECT_EQ(holed.IsPointInside(c.p), c.inside) << c.p.x << ", " << c.p.y;

    // A D-shape: the upper half disc of radius 5 (a counter-clockwise arc
    // and the closing diameter).
    T2DElemList d;
    d.AddArc({5, 0}, {-5, 0}, {0, 0}, true);
    d.AddLine(-5, 0, 5, 0);
    const InsideCase dCases[] = {
        {{0, 1}, true}, {{0, -1}, false}, {{4, 2.9}, true}, {{4, 3.1}, false},
        {{-4.9, 0.5}, true}, {{0, 5.1}, false}, {{-6, 1}, false},
    };
    for (const InsideCase &c : dCases)
        EXPECT_EQ(d.IsPointInside(c.p), c.inside) << c.p.x << ", " << c.p.y;

    // The complement arc (clockwise from (5, 0) to (-5, 0) is the lower half).
    T2DElemList low;
    low.AddArc({5, 0}, {-5, 0}, {0, 0}, false);
    low.AddLine(-5, 0, 5, 0);
    EXPECT_TRUE(low.IsPointInside(0, -1));
    EXPECT_FALSE(low.IsPointInside(0, 1));
}

TEST(ElemListContour, PointsJustInsideAnArcsExtremes)
{
    // A three-quarter pie: the arc runs counter-clockwise from the bottom
    // through the rightmost and topmost points to the left, and two radii
    // close it. Points a hair inside or outside the arc where the ray test's
    // quick rejection of arcs left of or below the point decides; the arc's
    // first end on an axis and on a diagonal.
    struct TPie
    {
        T2DPoint c;
        double r, from;   // from: the angle of the arc's first end
    };
    const TPie pies[] = {{{0, 0}, 5, -Pi / 2}, {{1000, -300}, 7, -Pi / 2}, {{-40, 25}, 3, -Pi / 4}};
    for (const TPie &pie : pies) {
        T2DElemList l;
        const T2DPoint p1 = PolarPoint2D(pie.c, pie.r, pie.from), p2{pie.c.x - pie.r, pie.c.y};
        l.AddArc(p1, p2, pie.c, true);
        l.AddLine(p2, pie.c);
        l.AddLine(pie.c, p1);
        const double h = 1e-7;
        const InsideCase cases[] = {
            {{pie.c.x + pie.r - h, pie.c.y + 2 * h}, true},  {{pie.c.x + pie.r + h, pie.c.y + 2 * h}, false},
            {{pie.c.x + 2 * h, pie.c.y + pie.r - h}, true},  {{pie.c.x + 2 * h, pie.c.y + pie.r + h}, false},
            {{pie.c.x + pie.r * 0.7, pie.c.y + pie.r * 0.7}, true}, {{pie.c.x + pie.r * 0.72, pie.c.y + pie.r * 0.72}, false},
        };
        for (const InsideCase &c : cases)
            for (int i = 0; i < 20; ++i)
                ASSERT_EQ(l.IsPointInside(c.p), c.inside) << c.p.x << ", " << c.p.y;
    }
}

TEST(ElemListContour, SingleClosedElements)
{
    T2DElemList c;
    c.AddCircle(1, 1, 2);
    EXPECT_TRUE(c.IsPointInside({1, 1}));
    EXPECT_TRUE(c.IsPointInside({2.99, 1}));
    EXPECT_FALSE(c.IsPointInside({3, 1}));   // strictly inside only
    EXPECT_EQ(c.IsClockOtherWise(), false);
    c.Objects(0)->AsCircle().Dir = true;
    EXPECT_EQ(c.IsClockOtherWise(), true);

    T2DElemList e;
    auto el = std::make_unique<T2DEllipse>();
    el->Center = {10, 0};
    el->MajorRadius = 4;
    el->MinorRadius = 1;
    el->MajorAxisAngle = Pi / 2;   // the major axis along y
    e.Add(std::move(el));
    EXPECT_TRUE(e.IsPointInside({10, 3.9}));
    EXPECT_FALSE(e.IsPointInside({13, 0}));

    T2DElemList line;
    line.AddLine(0, 0, 10, 10);
    EXPECT_FALSE(line.IsPointInside({1, 5}));
}

TEST(ElemListContour, RayTestDoesNotDependOnTheDrawnDirection)
{
    // Points off the outline keep their answer however often they are asked.
    T2DElemList rr;
    rr.AddRoundRect(0, 0, 10, 6, 2);
    for (int i = 0; i < 500; ++i) {
        ASSERT_TRUE(rr.IsPointInside({5, 3}));
        ASSERT_TRUE(rr.IsPointInside({0.8, 0.8}));    // inside the corner's square, inside the arc
        ASSERT_FALSE(rr.IsPointInside({0.3, 0.3}));   // in the cut-off corner
        ASSERT_FALSE(rr.IsPointInside({-1, 3}));
    }
}

TEST(ElemListContour, PointTestIsSafeOnSeveralThreads)
{
    T2DElemList rr;
    rr.AddRoundRect(0, 0, 10, 6, 2);
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i)
                if (!rr.IsPointInside({5, 3}) || rr.IsPointInside({0.3, 0.3}))
                    ++wrong[size_t(t)];
        });
    for (std::thread &th : threads)
        th.join();
    for (int w : wrong)
        EXPECT_EQ(w, 0);
}

// An outline offset inwards, its round side cut into arcs a millimetre and
// less long about one centre: asked over and over, a point well outside it
// stays outside, whatever the thread asked before (the inside test keeps no
// state from call to call).
TEST(ElemListContour, PointTestKeepsItsAnswerAfterAnyHistory)
{
    T2DElemList b;
    const T2DPoint c{-58.184172884566379, 64.247171996775279};
    b.AddLine(T2DPoint{-30.84061898662214, 57.154608094114529}, T2DPoint{8.7859499376968166, 30.465304899540996});
    b.AddLine(T2DPoint{8.7859499376968166, 30.465304899540996}, T2DPoint{31.62487991268701, 6.5586868483592085});
    b.AddLine(T2DPoint{31.62487991268701, 6.5586868483592085}, T2DPoint{118.73231552394685, 67.999604048382864});
    b.AddLine(T2DPoint{118.73231552394685, 67.999604048382864}, T2DPoint{113.93642237193643, 94.95494257120842});
    b.AddArc(T2DPoint{113.93642237193643, 94.95494257120842}, T2DPoint{113.93614135798134, 94.956517645152488}, c,
             true);
    b.AddArc(T2DPoint{113.93614135798134, 94.956517645152488}, T2DPoint{113.93585567973591, 94.958123300725447}, c,
             true);
    b.AddArc(T2DPoint{113.93585567973591, 94.958123300725447}, T2DPoint{103.20322410872403, 131.49726178730984}, c,
             true);
    b.AddLine(T2DPoint{103.20322410872403, 131.49726178730984}, T2DPoint{-30.84061898662214, 57.154608094114529});
    const T2DPoint p{-16.15413479649769, 40.695226728698898};
    int inside = 0;
    for (int i = 0; i < 20000; ++i)
        inside += b.IsPointInside(p);
    EXPECT_EQ(inside, 0);
    EXPECT_TRUE(b.IsPointInside({60, 60}));
}

// A circle with a run of arcs of 1.6 µm about its centre, their joints
// 1e-8 off the circle in and out in turn (the ends an offset's cut leaves):
// that is more than such an arc's sagitta, so the side of its chord cannot
// tell whether the ray meets the circle on the arc. Points on a fan of rays
// into the run, in and out of the circle, whatever the ray's direction.
TEST(ElemListContour, PointTestPastATinyArcWithItsEndsOff)
{
    const T2DPoint c{-58.184172884566379, 64.247171996775279};
    const double r = 181.6, step = 0.0016 / r, a0 = 0.17;
    const int n = 12;
    T2DElemList l;
    const auto joint = [&](int k) {
        const double off = k == 0 || k == n ? 0 : (k % 2 ? 1e-8 : -1e-8);
        return PolarPoint2D(c, r + off, a0 + k * step);
    };
    for (int k = 0; k < n; ++k)
        l.AddArc(joint(k), joint(k + 1), c, true);
    l.AddArc(joint(n), joint(0), c, true);
    const T2DPoint mid = PolarPoint2D(c, r, a0 + n * step / 2);
    int wrong = 0;
    for (int k = 0; k < 20000; ++k) {
        const double phi = 0.05 + k * 1.45 / 20000;
        for (const double t : {30.0, 140.0, 300.0}) {
            const T2DPoint p = PolarPoint2D(mid, t, phi + Pi);
            wrong += l.IsPointInside(p) != (Distance2D(p, c) < r);
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(ElemListContour, OrientationFromTheFirstElement)
{
    T2DElemList ccw;
    ccw.AddRectangle(4.0, 4.0);
    EXPECT_FALSE(ccw.IsClockOtherWise());
    ccw.InvertDirection();
    EXPECT_TRUE(ccw.IsClockOtherWise());

    // Arc first, both turns.
    T2DElemList d;
    d.AddArc({5, 0}, {-5, 0}, {0, 0}, true);
    d.AddLine(-5, 0, 5, 0);
    EXPECT_FALSE(d.IsClockOtherWise());
    d.InvertDirection();
    ASSERT_TRUE(d.First()->IsLine());
    EXPECT_TRUE(d.IsClockOtherWise());
    std::unique_ptr<T2DElement> line(d.Extract(0));
    d.Add(std::move(line));   // now the clockwise arc comes first
    ASSERT_TRUE(d.First()->IsArc());
    EXPECT_TRUE(d.IsClockOtherWise());

    T2DElemList sub;
    sub.AddNewList();
    EXPECT_TRUE(sub.IsClockOtherWise());
}

TEST(ElemListContour, ContourInContour)
{
    T2DElemList outer;
    outer.AddRectangle(T2DPoint{0, 0}, T2DPoint{10, 10});
    T2DElemList inner;
    inner.AddRectangle(T2DPoint{2, 2}, T2DPoint{4, 4});
    T2DElemList apart;
    apart.AddRectangle(T2DPoint{12, 2}, T2DPoint{14, 4});
    T2DElemList circle;
    circle.AddCircle(5, 5, 3);   // probe (8, 5)
    T2DElemList nothing;
    EXPECT_TRUE(inner.IsInContour(outer));
    EXPECT_FALSE(outer.IsInContour(inner));
    EXPECT_FALSE(apart.IsInContour(outer));
    EXPECT_TRUE(circle.IsInContour(outer));
    EXPECT_FALSE(nothing.IsInContour(outer));
    T2DElemList nested;
    nested.AddNewList();
    EXPECT_FALSE(nested.IsInContour(outer));
}

// ---------------------------------------------------------------------------
// Chaining

TEST(ElemListChaining, ScrambledSquareChainsAndCloses)
{
    T2DElemList work;
    work.AddLine(10, 10, 0, 10);   // top, forward
    work.AddLine(10, 0, 0, 0);     // bottom, reversed
    work.AddLine(0, 0, 0, 10);     // left, reversed
    work.AddLine(10, 10, 10, 0);   // right, reversed
    T2DLine *first = &work.Objects(0)->AsLine();
    T2DElemList dest;
    EXPECT_TRUE(work.FindContour(dest, true));
    EXPECT_TRUE(work.OwnsObjects());
    EXPECT_EQ(work.Count(), 0);
    ASSERT_EQ(dest.Count(), 4);
    EXPECT_EQ(dest.First(), first);
    EXPECT_TRUE(IsChained(dest, 0, 4));
    EXPECT_TRUE(dest.IsClosedContour());
    ExpectPoint(LineAt(dest, 1).Pos1, {0, 10});
    ExpectPoint(LineAt(dest, 1).Pos2, {0, 0});
    for (T2DElement *e : dest)
        EXPECT_EQ(e->Owner(), &dest);
}

TEST(ElemListChaining, OpenPolylineExtendsBackwardAndReportsOpen)
{
    // The polyline (0,0)-(1,0)-(2,0)-(3,0)-(4,0), given from the middle and
    // in mixed directions, with an arc among them.
    T2DElemList work;
    work.AddLine(2, 0, 3, 0);
    work.AddLine(1, 0, 0, 0);
    work.AddArc({4, 0}, {3, 0}, {3.5, 0}, true);
    work.AddLine(2, 0, 1, 0);
    work.AddCircle(50, 50, 1);   // not reached
    T2DElemList dest;
    EXPECT_FALSE(work.FindContour(dest, true));
    ASSERT_EQ(dest.Count(), 4);
    EXPECT_EQ(work.Count(), 1);
    EXPECT_TRUE(work.First()->IsCircle());
    EXPECT_TRUE(IsChained(dest, 0, 4));
    ExpectPoint(LineAt(dest, 0).Pos1, {0, 0});
    ExpectPoint(LineAt(dest, 1).Pos1, {1, 0});
    ExpectPoint(LineAt(dest, 2).Pos1, {2, 0});
    const T2DArc &arc = dest.Last()->AsArc();
    ExpectPoint(arc.Pos1, {3, 0});
    ExpectPoint(arc.Pos2, {4, 0});
    EXPECT_FALSE(arc.ArcDir);   // reversed: points swapped and turn toggled

    // Without Closet the same chain counts.
    T2DElemList again;
    again.AddLine(0, 0, 1, 0);
    again.AddLine(5, 5, 6, 6);
    T2DElemList d2;
    EXPECT_TRUE(again.FindContour(d2, false));
    EXPECT_EQ(d2.Count(), 1);
}

TEST(ElemListChaining, ClosedElementsAndEmptyLists)
{
    T2DElemList work;
    work.AddCircle(0, 0, 1);
    work.AddLine(0, 0, 1, 0);
    EXPECT_FALSE(work.FindContour(work, false));
    EXPECT_EQ(work.Count(), 2);
    T2DElemList dest;
    dest.AddLine(7, 7, 8, 8);
    EXPECT_TRUE(work.FindContour(dest, true));
    ASSERT_EQ(dest.Count(), 2);   // appended after what Dest held
    EXPECT_TRUE(dest.Last()->IsCircle());
    EXPECT_FALSE(work.FindContour(dest, true));   // one line does not close
    T2DElemList empty;
    EXPECT_FALSE(empty.FindContour(dest, false));
}

TEST(ElemListChaining, NonOwningSourceKeepsItsFlag)
{
    T2DElemList store;
    store.AddRectangle(1.0, 1.0);
    T2DElemList view;
    view.SetOwnsObjects(false);
    view.AddList(store, false);
    T2DElemList dest;
    dest.SetOwnsObjects(false);
    EXPECT_TRUE(view.FindContour(dest, true));
    EXPECT_FALSE(view.OwnsObjects());
    EXPECT_EQ(dest.Count(), 4);
    EXPECT_EQ(store.Objects(0)->Owner(), &store);
}

TEST(ElemListChaining, OrderContoursWithStrayLine)
{
    auto square = [](T2DElemList &l) {
        l.AddLine(0, 0, 0, 5);   // scrambled: left reversed, then top, bottom, right
        l.AddLine(5, 5, 0, 5);
        l.AddLine(0, 0, 5, 0);
        l.AddLine(5, 0, 5, 5);
    };
    {
        T2DElemList l;
        T2DLine *stray = l.AddLine(20, 20, 30, 20);
        square(l);
        std::vector<T2DElement *> before(l.begin() + 1, l.end());
        EXPECT_FALSE(l.OrderContours(true));
        ASSERT_EQ(l.Count(), 5);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(l.Objects(i), before[size_t(i)]);   // untouched, in front
        EXPECT_EQ(l.Last(), stray);
        EXPECT_TRUE(l.Objects(0)->Owner() == &l && stray->Owner() == &l);
    }
    {
        T2DElemList l;
        square(l);
        T2DLine *stray = l.AddLine(20, 20, 30, 20);
        EXPECT_TRUE(l.OrderContours(true));
        ASSERT_EQ(l.Count(), 5);
        EXPECT_TRUE(IsChained(l, 0, 4));
        EXPECT_TRUE(IsEqualPoints2D(LineAt(l, 0).Pos1, LineAt(l, 3).Pos2));
        EXPECT_EQ(l.Last(), stray);
    }
}

TEST(ElemListChaining, OrderContoursKeepsEveryOpenChainWhole)
{
    T2DElemList l;
    l.AddLine(0, 0, 1, 0);     // chain A: (0,0)-(1,0)-(2,0)
    l.AddLine(11, 0, 12, 0);   // chain B, from its middle: (10,0)-(11,0)-(12,0)
    l.AddLine(1, 0, 2, 0);
    l.AddLine(10, 0, 11, 0);
    EXPECT_TRUE(l.OrderContours(false));
    ASSERT_EQ(l.Count(), 4);
    EXPECT_TRUE(IsChained(l, 0, 2));
    EXPECT_TRUE(IsChained(l, 2, 4));
    ExpectPoint(LineAt(l, 0).Pos1, {0, 0});
    ExpectPoint(LineAt(l, 2).Pos1, {10, 0});
}

// The chaining rule applied literally (scan from the start of the list at
// every step), to hold the indexed chaining of large lists against.
struct RefSeg
{
    T2DPoint a, b;
    int id;
};

std::vector<std::vector<RefSeg>> ReferenceOrder(std::vector<RefSeg> items)
{
    std::vector<std::vector<RefSeg>> out;
    auto find = [&](const T2DPoint &p, bool &rev) -> int {
        for (size_t i = 0; i < items.size(); ++i) {
            if (IsEqualPoints2D(items[i].a, p)) {
                rev = false;
                return int(i);
            }
            if (IsEqualPoints2D(items[i].b, p)) {
                rev = true;
                return int(i);
            }
        }
        return -1;
    };
    while (!items.empty()) {
        std::vector<RefSeg> chain{items[0]};
        items.erase(items.begin());
        const T2DPoint start = chain[0].a;
        T2DPoint end = chain[0].b;
        bool rev = false;
        for (int i; (i = find(end, rev)) >= 0;) {
            RefSeg s = items[size_t(i)];
            items.erase(items.begin() + i);
            if (rev)
                std::swap(s.a, s.b);
            chain.push_back(s);
            end = s.b;
        }
        if (!IsEqualPoints2D(start, end)) {
            T2DPoint front = start;
            for (int i; (i = find(front, rev)) >= 0;) {
                RefSeg s = items[size_t(i)];
                items.erase(items.begin() + i);
                if (!rev)
                    std::swap(s.a, s.b);
                chain.insert(chain.begin(), s);
                front = s.a;
            }
        }
        out.push_back(std::move(chain));
    }
    return out;
}

TEST(ElemListChaining, LargeListsChainAsTheScanningRuleSays)
{
    // A grid of unit cells whose sides meet at shared corners (junctions of
    // four), plus points a little apart within the tolerance, shuffled and
    // randomly reversed: the first fit in list order must win at every step.
    std::mt19937 rng(12345);
    std::vector<RefSeg> segs;
    int id = 0;
    auto jitter = [&] { return std::uniform_real_distribution<double>(-0.0004, 0.0004)(rng); };
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 12; ++y) {
            if (x < 11)
                segs.push_back({{x + jitter(), y + jitter()}, {x + 1 + jitter(), y + jitter()}, id++});
            if (y < 11)
                segs.push_back({{x + jitter(), y + jitter()}, {x + jitter(), y + 1 + jitter()}, id++});
        }
    // Coordinates near a cell border of the index.
    for (int i = 0; i < 20; ++i) {
        const double x = 100 + i * 0.002 - 0.0001, y = -50 + 0.0019999 * i;
        segs.push_back({{x, y}, {x + 0.5, y + 0.0009}, id++});
        segs.push_back({{x + 0.5004, y + 0.0001}, {x + 0.0003, y - 0.0002}, id++});
    }
    // Ends 0.00099 apart in x and in y, on both sides of a cell corner.
    for (int i = 0; i < 20; ++i) {
        const double bx = (50000 + 7 * i) / 250.0, by = (-9000 + 5 * i) / 250.0;
        const T2DPoint m{bx - 0.00095, by + 0.00095}, m2{bx + 0.00004, by - 0.00004};
        segs.push_back({{m.x - 0.3, m.y - 0.1}, m, id++});
        segs.push_back({m2, {m2.x + 0.2, m2.y + 0.3}, id++});
    }
    std::shuffle(segs.begin(), segs.end(), rng);
    for (RefSeg &s : segs)
        if (rng() & 1)
            std::swap(s.a, s.b);
    ASSERT_GT(segs.size(), 64u);

    T2DElemList l;
    for (const RefSeg &s : segs)
        l.AddLine(s.a, s.b)->Tag = Variant(int32_t(s.id));
    EXPECT_TRUE(l.OrderContours(false));

    const auto want = ReferenceOrder(segs);
    int k = 0;
    for (const auto &chain : want)
        for (const RefSeg &s : chain) {
            ASSERT_LT(k, l.Count());
            const T2DLine &got = LineAt(l, k++);
            ASSERT_EQ(got.Tag, Variant(int32_t(s.id))) << "position " << k - 1;
            EXPECT_EQ(got.Pos1.x, s.a.x);
            EXPECT_EQ(got.Pos1.y, s.a.y);
        }
    EXPECT_EQ(k, l.Count());

    // FindContour alone takes the first chain the same way.
    T2DElemList l2;
    for (const RefSeg &s : segs)
        l2.AddLine(s.a, s.b)->Tag = Variant(int32_t(s.id));
    T2DElemList dest;
    l2.FindContour(dest, false);
    ASSERT_EQ(size_t(dest.Count()), want[0].size());
    for (int i = 0; i < dest.Count(); ++i)
        EXPECT_EQ(dest.Objects(i)->Tag, Variant(int32_t(want[0][size_t(i)].id)));
    EXPECT_EQ(size_t(l2.Count()), segs.size() - want[0].size());
}

TEST(ElemListChaining, ManyOpenChainsWithFewSharedEnds)
{
    // Bends of two segments far apart: most ends meet nothing, so the index
    // has to grow while it is built; every bend must still be found.
    std::mt19937 rng(99);
    std::vector<RefSeg> segs;
    int id = 0;
    for (int i = 0; i < 150; ++i) {
        const T2DPoint m{double(i % 15) * 7.3, double(i / 15) * 5.9};
        segs.push_back({{m.x - 1, m.y + 2}, m, id++});
        segs.push_back({{m.x + 0.0006, m.y - 0.0007}, {m.x + 2, m.y + 1}, id++});
    }
    std::shuffle(segs.begin(), segs.end(), rng);
    for (RefSeg &s : segs)
        if (rng() & 1)
            std::swap(s.a, s.b);
    T2DElemList l;
    for (const RefSeg &s : segs)
        l.AddLine(s.a, s.b)->Tag = Variant(int32_t(s.id));
    EXPECT_TRUE(l.OrderContours(false));
    int k = 0;
    for (const auto &chain : ReferenceOrder(segs)) {
        EXPECT_EQ(chain.size(), 2u);
        for (const RefSeg &s : chain)
            ASSERT_EQ(l.Objects(k++)->Tag, Variant(int32_t(s.id))) << "position " << k - 1;
    }
}

TEST(ElemListChaining, LongScrambledPolygonChainsInListOrder)
{
    // Long enough that the look-ups switch from scanning to the index midway.
    std::mt19937 rng(7);
    std::vector<RefSeg> segs;
    const int n = 500;
    auto at = [&](int i) {
        const double a = 2 * Pi * (i % n) / n;
        return T2DPoint{100 * std::cos(a), 100 * std::sin(a)};
    };
    for (int i = 0; i < n; ++i)
        segs.push_back({at(i), at(i + 1), i});
    // A spur at a vertex: a junction of three, resolved by list order.
    segs.push_back({at(10), T2DPoint{0, 0}, n});
    std::shuffle(segs.begin(), segs.end(), rng);
    for (RefSeg &s : segs)
        if (rng() & 1)
            std::swap(s.a, s.b);
    T2DElemList l;
    for (const RefSeg &s : segs)
        l.AddLine(s.a, s.b)->Tag = Variant(int32_t(s.id));
    const auto want = ReferenceOrder(segs);
    T2DElemList dest;
    l.FindContour(dest, true);
    ASSERT_EQ(size_t(dest.Count()), want[0].size());
    for (int i = 0; i < dest.Count(); ++i) {
        ASSERT_EQ(dest.Objects(i)->Tag, Variant(int32_t(want[0][size_t(i)].id))) << i;
        EXPECT_EQ(LineAt(dest, i).Pos1.x, want[0][size_t(i)].a.x);
    }
    EXPECT_TRUE(IsChained(dest, 0, dest.Count()));
}

TEST(ElemListChaining, ListInChainOrderWithJunctions)
{
    // Unit squares along a diagonal, each touching the next at a corner,
    // listed edge after edge from corner First, every Swap-th edge reversed
    // (0: none). The look-ups mostly hit the first free element, while at
    // every shared corner the list order has to pick between two squares.
    // Listed from corner 0 without reversals, no later square meets a
    // square's closing corner and the list stays as it is; from corner 2 the
    // next square does, and the chain runs on into it there.
    const struct
    {
        int Squares, First, Swap;
    } cases[] = {{60, 0, 3}, {40, 0, 0}, {40, 2, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.First) + " " + std::to_string(c.Swap));
        std::vector<RefSeg> segs;
        int id = 0;
        for (int i = 0; i < c.Squares; ++i) {
            const double x = i, y = i;
            const T2DPoint q[4] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}};
            for (int k = 0; k < 4; ++k) {
                RefSeg s{q[(c.First + k) % 4], q[(c.First + k + 1) % 4], id++};
                if (c.Swap > 0 && id % c.Swap == 0)
                    std::swap(s.a, s.b);
                segs.push_back(s);
            }
        }
        T2DElemList l;
        for (const RefSeg &s : segs)
            l.AddLine(s.a, s.b)->Tag = Variant(int32_t(s.id));
        EXPECT_TRUE(l.OrderContours(false));
        int k = 0;
        for (const auto &chain : ReferenceOrder(segs))
            for (const RefSeg &s : chain) {
                ASSERT_EQ(l.Objects(k)->Tag, Variant(int32_t(s.id))) << "position " << k;
                EXPECT_EQ(LineAt(l, k++).Pos1.x, s.a.x);
            }
        EXPECT_EQ(k, l.Count());
        if (c.First == 0 && c.Swap == 0) {
            for (int i = 0; i < l.Count(); ++i)
                EXPECT_EQ(l.Objects(i)->Tag, Variant(int32_t(i)));
        }
    }
}

TEST(ElemListChaining, RunsFarDownTheListAndEndsAcrossCellBorders)
{
    // Rings listed as a boolean's result lists its pieces: each ring cut in
    // two runs, all first runs in ring order, then the second runs in the
    // reverse order, every other one reversed whole (so that the chaining
    // meets it by its ends). Consecutive pieces meet within the tolerance
    // but not exactly, at vertices spread finely enough that many pairs
    // straddle a border of the index's cells; some rings lie millions of
    // units away, and every fifth ring shares a vertex with the ring before
    // (four ends there, which list order decides between).
    std::mt19937 rng(2024);
    std::uniform_real_distribution<double> off(-0.00045, 0.00045);
    std::vector<std::vector<RefSeg>> firstRuns, secondRuns;
    int id = 0;
    T2DPoint shared{};
    for (int r = 0; r < 60; ++r) {
        const int m = 8 + int(rng() % 23);
        const T2DPoint base = r % 3 == 0 ? T2DPoint{4e6, -3e6} : T2DPoint{0, 0};
        std::vector<T2DPoint> v;
        for (int k = 0; k < m; ++k) {
            const double a = 2 * Pi * k / m;
            v.push_back({base.x + r * 7.0137 + 4.5 * std::cos(a), base.y + 0.0137 * r + 4.5 * std::sin(a)});
        }
        if (r % 5 == 4)
            v[0] = shared;
        shared = v[size_t(m / 2)];
        // The end of the piece into vertex k and the start of the piece out.
        std::vector<std::pair<T2DPoint, T2DPoint>> at;
        for (const T2DPoint &p : v) {
            const double dx = off(rng), dy = off(rng);
            at.push_back({{p.x + dx, p.y + dy}, {p.x - dx, p.y - dy}});
        }
        const int cut = 1 + int(rng() % unsigned(m - 1));
        firstRuns.emplace_back();
        secondRuns.emplace_back();
        for (int k = 0; k < m; ++k)
            (k < cut ? firstRuns : secondRuns).back().push_back({at[size_t(k)].second, at[size_t((k + 1) % m)].first, id++});
    }
    std::vector<RefSeg> segs;
    for (const auto &run : firstRuns)
        segs.insert(segs.end(), run.begin(), run.end());
    for (size_t r = secondRuns.size(); r-- > 0;) {
        std::vector<RefSeg> run = secondRuns[r];
        if (r % 2) {
            std::reverse(run.begin(), run.end());
            for (RefSeg &s : run)
                std::swap(s.a, s.b);
        }
        segs.insert(segs.end(), run.begin(), run.end());
    }
    const auto want = ReferenceOrder(segs);
    const auto fill = [&](T2DElemList &L) {
        for (const RefSeg &s : segs)
            L.AddLine(s.a, s.b)->Tag = Variant(int32_t(s.id));
    };
    T2DElemList l;
    fill(l);
    EXPECT_TRUE(l.OrderContours(false));
    int k = 0;
    for (const auto &chain : want)
        for (const RefSeg &s : chain) {
            ASSERT_LT(k, l.Count());
            ASSERT_EQ(l.Objects(k)->Tag, Variant(int32_t(s.id))) << "position " << k;
            EXPECT_EQ(LineAt(l, k).Pos1.x, s.a.x);
            EXPECT_EQ(LineAt(l, k++).Pos1.y, s.a.y);
        }
    EXPECT_EQ(k, l.Count());
    T2DElemList l2, dest;
    fill(l2);
    EXPECT_TRUE(l2.FindContour(dest, true));
    ASSERT_EQ(size_t(dest.Count()), want[0].size());
    for (int i = 0; i < dest.Count(); ++i)
        EXPECT_EQ(dest.Objects(i)->Tag, Variant(int32_t(want[0][size_t(i)].id)));
}

TEST(ElemListChaining, AlreadyChainedOnlyWhereChainingKeepsTheList)
{
    // A unit square from (0, 0), listed edge after edge, so that its run
    // closes at (0, 0); then a square 2 wide from its corner Second, listed
    // from the corner across. Where the second square's corner lies on the
    // first one's close (even within the tolerance only) the chaining goes
    // on there; at another corner of the first square it does not.
    const auto square = [](T2DElemList &L, T2DPoint C, double Size) {
        const T2DPoint q[4] = {C, {C.x + Size, C.y}, {C.x + Size, C.y + Size}, {C.x, C.y + Size}};
        for (int k = 0; k < 4; ++k)
            L.AddLine(q[k], q[(k + 1) % 4]);
    };
    using TRuns = std::vector<std::pair<size_t, size_t>>;
    const struct
    {
        const char *What;
        T2DPoint Offset;   // of everything
        T2DPoint Second;   // the second square's corner C
        bool Circle;       // a circle between the squares
        bool Chained;
    } cases[] = {
        {"apart", {0, 0}, {5, 0}, false, true},
        {"a circle between", {0, 0}, {5, 0}, true, true},
        {"at another corner", {0, 0}, {1, 1}, false, true},
        {"at the close", {0, 0}, {0, 0}, false, false},
        {"near the close", {0, 0}, {0.0009, -0.0009}, false, false},
        {"near the close, far away", {5e6, -7e6}, {0.0009, -0.0009}, false, false},
        {"just beyond the close", {0, 0}, {0.0011, 0}, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.What);
        T2DElemList l;
        square(l, c.Offset, 1);
        if (c.Circle)
            l.AddCircle(c.Offset, 3);
        square(l, {c.Offset.x + c.Second.x, c.Offset.y + c.Second.y}, 2);
        for (int i = 0; i < 2; ++i)
            l.Exchange(l.Count() - 4 + i, l.Count() - 2 + i);
        TRuns runs;
        EXPECT_EQ(Elements2dDetail::AlreadyChained(l.begin(), size_t(l.Count()), &runs), c.Chained);
        if (c.Chained) {
            const size_t at = c.Circle ? 5 : 4;
            EXPECT_EQ(runs, (TRuns{{0, 4}, {at, at + 4}}));
        } else
            EXPECT_TRUE(runs.empty());
    }
}

TEST(ElemListChaining, ChainingOnSeveralThreadsAtOnce)
{
    // Each thread chains lists of changing sizes, long enough for the index,
    // over and over: the working arrays a thread keeps between calls must
    // neither leak one call's state into the next nor be shared.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            std::mt19937 rng{unsigned(t)};
            for (int round = 0; round < 12; ++round) {
                const int n = 60 + 90 * ((round + t) % 3);
                auto at = [&](int i) {
                    const double a = 2 * Pi * (i % n) / n;
                    return T2DPoint{50 * std::cos(a) + t, 50 * std::sin(a)};
                };
                std::vector<int> order(size_t(n), 0);
                for (int i = 0; i < n; ++i)
                    order[size_t(i)] = i;
                std::shuffle(order.begin(), order.end(), rng);
                T2DElemList l;
                for (int i : order) {
                    if (rng() & 1)
                        l.AddLine(at(i), at(i + 1));
                    else
                        l.AddLine(at(i + 1), at(i));
                }
                T2DElemList dest;
                if (!l.FindContour(dest, true) || dest.Count() != n || l.Count() != 0 || !IsChained(dest, 0, n))
                    ++wrong[size_t(t)];
            }
        });
    for (std::thread &th : threads)
        th.join();
    for (int w : wrong)
        EXPECT_EQ(w, 0);
}

TEST(ElemListChaining, FarAndNonFiniteCoordinatesDoNotBreakTheIndex)
{
    T2DElemList l;
    for (int i = 0; i < 40; ++i)
        l.AddLine(1e300, i, 1e300, i + 1);
    l.AddLine(std::nan(""), 0, 1, 1);
    l.AddLine(INFINITY, 0, 1, 1);
    EXPECT_TRUE(l.OrderContours(false));
    EXPECT_EQ(l.Count(), 42);
    EXPECT_TRUE(IsChained(l, 0, 40));

    // Coordinates where doubles lie about half a cell of the index apart,
    // scrambled so that the look-ups reach the index.
    T2DElemList far;
    const double x = 1e13;
    for (int i = 0; i < 40; ++i)
        far.AddLine(x + 0.125 * ((i * 17) % 40 + 1), -7e13, x + 0.125 * ((i * 17) % 40), -7e13);
    T2DElemList dest;
    EXPECT_TRUE(far.FindContour(dest, false));
    EXPECT_EQ(dest.Count(), 40);
    EXPECT_TRUE(IsChained(dest, 0, 40));
}

// ---------------------------------------------------------------------------
// T2DTransform and T2DPointList

TEST(Transform2D, LatestCallActsFirst)
{
    T2DTransform t;
    ExpectPoint(T2DPoint{3, 4} * t, {3, 4});
    t.Translate(10, 0);
    t.Scale(2);
    ExpectPoint(t.Transform({1, 1}), {12, 2});   // scaled, then moved
    t.LoadIdentity();
    t.Rotate(T2DPoint{1, 1}, Pi / 2);
    ExpectPoint(T2DPoint{2, 1} * t, {1, 2});
    t.Invert();
    ExpectPoint(T2DPoint{1, 2} * t, {2, 1});

    T2DTransform s;
    s.Scale(T2DPoint{1, 1}, 2, 3);
    ExpectPoint(s.Transform({2, 2}), {3, 4});
    s.Translate(T2DPoint{1, -1});
    s.Multiply(Make2DScale(0, 0));   // singular
    s.Invert();
    EXPECT_TRUE(s.Matrix() == Identity2DMatrix);
}

TEST(Transform2D, ElementsTakeTheTransformsMatrix)
{
    T2DElemList l;
    l.AddLine(0, 0, 1, 0);
    T2DTransform t;
    t.Rotate(Pi / 2);
    t.Scale(2);
    l.Transform(t);
    ExpectPoint(LineAt(l, 0).Pos2, {0, 2});
}

TEST(PointList2D, ClosestPointWithinTheBound)
{
    T2DPointList pts;
    pts.Add(5, 0);
    pts.Add(3, 0);
    pts.Add(T2DPoint{-3, 0});
    T2DPointList more;
    more.AddList(pts);
    more.Add(0, 2.5);
    EXPECT_EQ(more.Count(), 4);
    T2DPoint got{99, 99};
    EXPECT_FALSE(more.FindClosestPoint({0, 0}, 2.5, got));   // strictly closer only
    ExpectPoint(got, {99, 99});
    EXPECT_TRUE(more.FindClosestPoint({0, 0}, 10, got));
    ExpectPoint(got, {0, 2.5});
    EXPECT_TRUE(pts.FindClosestPoint({0, 0}, 10, got));
    ExpectPoint(got, {3, 0});   // the first of two equally near points
}

} // namespace
