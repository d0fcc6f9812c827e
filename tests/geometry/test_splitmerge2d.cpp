#include "geometry/GeomAlgorithm2d.h"
#include "OddElement2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {


double Deg(double d)
{
    return d * Pi / 180;
}

T2DPoint Polar(double r, double deg, T2DPoint c = {0, 0})
{
    return PolarPoint2D(c, r, Deg(deg));
}

void ExpectPoint(const T2DPoint &got, const T2DPoint &want, double tol = 1e-9)
{
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
}

std::vector<T2DPoint> PointsOf(const T2DPointList &l)
{
    return std::vector<T2DPoint>(l.begin(), l.end());
}

// ---------------------------------------------------------------------------
// End points and tangents

TEST(ElemEnds, EndPointsOfEveryKind)
{
    T2DPoint p;
    GetElemEndPoint(T2DLine({1, 2}, {3, 4}), false, p);
    ExpectPoint(p, {3, 4});
    GetElemEndPoint(T2DArc({1, 0}, {0, 1}, {0, 0}, true), true, p);
    ExpectPoint(p, {1, 0});
    GetElemEndPoint(T2DCircle({1, 1}, 2), false, p);
    ExpectPoint(p, {3, 1});   // a circle starts and ends at its angle-0 point

    T2DElemList outer;
    T2DElemList *inner = outer.AddNewList();
    inner->AddLine(5, 5, 6, 6);
    outer.AddLine(6, 6, 7, 8);
    GetElemEndPoint(outer, true, p);
    ExpectPoint(p, {5, 5});
    GetElemEndPoint(outer, false, p);
    ExpectPoint(p, {7, 8});
    p = {9, 9};
    GetElemEndPoint(T2DElemList(), true, p);
    ExpectPoint(p, {0, 0});

    EXPECT_THROW(GetElemEndPoint(T2DEllipse(), true, p), E2DError);
    EXPECT_THROW(GetElemEndPoint(TOddElement(), true, p), E2DError);
}

TEST(ElemEnds, Tangents)
{
    T2DPoint d;
    GetElemTangent(T2DLine({1, 1}, {1, 5}), false, d);
    ExpectPoint(d, {0, 1});
    const T2DArc ccw({1, 0}, {0, 1}, {0, 0}, true);
    GetElemTangent(ccw, true, d);
    ExpectPoint(d, {0, 1});
    GetElemTangent(ccw, false, d);
    ExpectPoint(d, {-1, 0});
    const T2DArc cw({0, 1}, {1, 0}, {0, 0}, false);
    GetElemTangent(cw, true, d);
    ExpectPoint(d, {1, 0});
    GetElemTangent(cw, false, d);
    ExpectPoint(d, {0, -1});
    EXPECT_THROW(GetElemTangent(T2DCircle({0, 0}, 1), true, d), E2DError);
}

// ---------------------------------------------------------------------------
// Cut points

TEST(CollectSplitPoints, OrderedDistinctInteriorPoints)
{
    const T2DLine elem({0, 0}, {10, 0});
    T2DElemList others;
    others.AddLine(7, -1, 7, 1);
    others.AddLine(3, -1, 3, 1);
    others.AddLine(0, -1, 0, 1);            // on the start: dropped
    others.AddLine(5.0005, -1, 5.0005, 1);  // kept (the first offered of the pair)
    others.AddLine(5, -1, 5, 1);            // within 0.001 of the previous one
    others.AddLine(10.0005, -1, 10.0005, 1);  // on the end within the tolerance
    others.AddCircle(20, 0, 1);             // far away
    T2DPointList pts;
    CollectSplitPoints(elem, others, pts);
    const std::vector<T2DPoint> got = PointsOf(pts);
    ASSERT_EQ(got.size(), 3u);
    ExpectPoint(got[0], {3, 0});
    ExpectPoint(got[1], {5.0005, 0});
    ExpectPoint(got[2], {7, 0});
}

TEST(CollectSplitPoints, CirclesAndArcs)
{
    T2DElemList others;
    others.AddLine(0, -5, 0, 5);
    T2DPointList pts;
    // Counter-clockwise from the angle-0 point, whatever the circle's Dir.
    T2DCircle c({0, 0}, 1);
    c.Dir = true;
    CollectSplitPoints(c, others, pts);
    ASSERT_EQ(pts.Count(), 2);
    ExpectPoint(pts[0], {0, 1});
    ExpectPoint(pts[1], {0, -1});

    // A clockwise arc is measured along its own direction.
    pts.Clear();
    others.AddLine(-5, -0.5, 5, -0.5);
    const T2DArc cw(Polar(1, 135), Polar(1, 300), {0, 0}, false);   // through 90, 0, -30
    CollectSplitPoints(cw, others, pts);
    ASSERT_EQ(pts.Count(), 2);
    ExpectPoint(pts[0], {0, 1});
    ExpectPoint(pts[1], Polar(1, -30));

    // Arcs of one circle that overlap: the other arc's ends on this one cut it.
    T2DElemList same;
    same.AddArc(Polar(2, 90), Polar(2, 270), {0, 0}, true);
    const T2DArc upper(Polar(2, 0), Polar(2, 180), {0, 0}, true);
    pts.Clear();
    CollectSplitPoints(upper, same, pts);
    ASSERT_EQ(pts.Count(), 1);
    ExpectPoint(pts[0], {0, 2});
}

// The cut order on arcs and circles is that of the measured lengths, also
// where the measure has its own rules: just behind the start (a short turn
// while the directions agree within GeomAccuracy, else nearly a full turn)
// and exactly opposite the start.
TEST(CollectSplitPoints, OrderFollowsTheLengthsAroundTheStart)
{
    const double r = 100;
    const std::vector<double> angles = {0.5, -0.0001, -0.01, Pi, 0.0002, -0.0009, 3.0, -0.0011};
    T2DElemList spokes;
    for (double a : angles)
        spokes.AddLine(PolarPoint2D({0, 0}, r - 5, a).x, PolarPoint2D({0, 0}, r - 5, a).y,
                       PolarPoint2D({0, 0}, r + 5, a).x, PolarPoint2D({0, 0}, r + 5, a).y);

    T2DCircle circle({0, 0}, r);
    T2DArc ccw(Polar(r, -45), Polar(r, -46), {0, 0}, true), cw(Polar(r, 1), Polar(r, 2), {0, 0}, false);
    for (const T2DElement *e : std::initializer_list<const T2DElement *>{&circle, &ccw, &cw}) {
        T2DPointList pts;
        CollectSplitPoints(*e, spokes, pts);
        ASSERT_EQ(pts.Count(), int(angles.size()));
        T2DPoint s;
        GetElemEndPoint(*e, true, s);
        const T2DPoint c = e->IsCircle() ? circle.Center : e->AsArc().Center;
        const bool dir = e->IsCircle() || e->AsArc().ArcDir;
        for (int i = 1; i < pts.Count(); ++i)
            EXPECT_LT(T2DArc(s, pts[i - 1], c, dir).ObjLength(), T2DArc(s, pts[i], c, dir).ObjLength()) << i;
    }
    // On the circle the points just below angle 0 come first, those further
    // below last.
    T2DPointList pts;
    CollectSplitPoints(circle, spokes, pts);
    EXPECT_LT(pts[0].y, 0);
    EXPECT_NEAR(pts[pts.Count() - 1].y, r * std::sin(-0.0011), 1e-9);
}

TEST(CollectSplitPoints, SkipsItselfAndRaisesForUnknownKinds)
{
    T2DElemList list;
    T2DLine *a = list.AddLine(0, 0, 10, 0);
    list.AddLine(4, -1, 4, 1);
    T2DPointList pts;
    CollectSplitPoints(*a, list, pts);
    ASSERT_EQ(pts.Count(), 1);
    ExpectPoint(pts[0], {4, 0});

    list.Add(std::make_unique<TOddElement>());
    pts.Clear();
    EXPECT_THROW(CollectSplitPoints(*a, list, pts), E2DError);
}

// ---------------------------------------------------------------------------
// Splitting

TEST(SplitElements, LinesAcrossASquare)
{
    T2DElemList square, diagonal, dest;
    square.AddRectangle(10, 10);
    TOddElement tag;
    for (T2DElement *e : square) {
        e->Data = &tag;
        e->SetColor(0x0000FF);
    }
    diagonal.AddLine(-1, 5, 11, 5);   // crosses the two vertical sides
    SplitElementsAtIntersections(square, diagonal, dest);
    ASSERT_EQ(dest.Count(), 6);
    // Bottom, right (two pieces), top, left (two pieces), in order and chained.
    const T2DPoint chain[] = {{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}, {0, 5}, {0, 0}};
    for (int i = 0; i < 6; ++i) {
        const T2DLine &l = dest.Objects(i)->AsLine();
        ExpectPoint(l.Pos1, chain[i]);
        ExpectPoint(l.Pos2, chain[i + 1]);
        EXPECT_EQ(l.Data, &tag);
        EXPECT_EQ(l.Color(), 0x0000FFu);
        EXPECT_EQ(l.Owner(), &dest);
    }

    // The other way round, and a list cut against itself.
    dest.Clear();
    SplitElementsAtIntersections(diagonal, square, dest);
    ASSERT_EQ(dest.Count(), 3);
    ExpectPoint(dest.Objects(1)->AsLine().Pos1, {0, 5});
    ExpectPoint(dest.Objects(1)->AsLine().Pos2, {10, 5});

    T2DElemList cross, pieces;
    cross.AddLine(0, 0, 10, 10);
    cross.AddLine(0, 10, 10, 0);
    SplitElementsAtIntersections(cross, cross, pieces);
    ASSERT_EQ(pieces.Count(), 4);
    ExpectPoint(pieces.Objects(0)->AsLine().Pos2, {5, 5});
    ExpectPoint(pieces.Objects(2)->AsLine().Pos2, {5, 5});
}

TEST(SplitElements, CirclesAndArcs)
{
    T2DElemList src, others, dest;
    T2DCircle *c = src.AddCircle(0, 0, 2);
    c->Dir = true;
    c->Tag = Variant(int32_t(7));
    others.AddLine(1, -5, 1, 5);
    SplitElementsAtIntersections(src, others, dest);
    // Two counter-clockwise arcs that together make the circle.
    ASSERT_EQ(dest.Count(), 2);
    const T2DArc &a = dest.Objects(0)->AsArc(), &b = dest.Objects(1)->AsArc();
    EXPECT_TRUE(a.ArcDir);
    EXPECT_TRUE(b.ArcDir);
    ExpectPoint(a.Pos1, {1, std::sqrt(3.0)});
    ExpectPoint(a.Pos2, b.Pos1);
    ExpectPoint(b.Pos2, a.Pos1);
    EXPECT_NEAR(a.ObjLength() + b.ObjLength(), 4 * Pi, 1e-9);
    EXPECT_NEAR(a.ArcAngle(), Deg(240), 1e-9);

    // One cut point (a tangent): the circle is copied whole, tags included.
    others.Clear();
    others.AddLine(-5, 2, 5, 2);
    dest.Clear();
    SplitElementsAtIntersections(src, others, dest);
    ASSERT_EQ(dest.Count(), 1);
    ASSERT_TRUE(dest.Objects(0)->IsCircle());
    EXPECT_TRUE(dest.Objects(0)->AsCircle().Dir);
    EXPECT_EQ(dest.Objects(0)->Tag, Variant(int32_t(7)));

    // An arc keeps its centre and direction in every piece.
    T2DElemList arcs;
    arcs.AddArc({2, 0}, {-2, 0}, {0, 0}, false);   // lower half
    others.Clear();
    others.AddLine(0, -5, 0, 5);
    dest.Clear();
    SplitElementsAtIntersections(arcs, others, dest);
    ASSERT_EQ(dest.Count(), 2);
    EXPECT_FALSE(dest.Objects(0)->AsArc().ArcDir);
    ExpectPoint(dest.Objects(0)->AsArc().Pos2, {0, -2});
    ExpectPoint(dest.Objects(1)->AsArc().Center, {0, 0});
}

TEST(SplitElements, DropsEllipsesAndSubListsAndMayWriteIntoItsInput)
{
    T2DElemList src;
    auto ellipse = std::make_unique<T2DEllipse>();
    ellipse->Center = {100, 100};
    ellipse->MajorRadius = ellipse->MinorRadius = 1;
    src.Add(std::move(ellipse));
    src.AddNewList()->AddLine(0, 0, 1, 1);
    src.AddLine(0, 0, 10, 0);
    src.AddLine(5, -5, 5, 5);
    SplitElementsAtIntersections(src, src, src);
    ASSERT_EQ(src.Count(), 8);   // the four inputs, then 2 + 2 pieces
    ExpectPoint(src.Objects(4)->AsLine().Pos2, {5, 0});
    ExpectPoint(src.Objects(6)->AsLine().Pos2, {5, 0});
    EXPECT_EQ(src.Objects(7)->Owner(), &src);
}

TEST(SplitElements, CrossingsAtTheToleranceAreKept)
{
    // The vertical line stops 0.0009 above the horizontal one: still a cut.
    T2DElemList src, others, dest;
    src.AddLine(0, 0, 10, 0);
    others.AddLine(5, 0.0009, 5, 5);
    // Circles that touch from outside within the tolerance.
    src.AddCircle(0, 10, 1);
    others.AddCircle(2.0002, 10, 1);
    others.AddLine(0, 8, 0, 12);
    SplitElementsAtIntersections(src, others, dest);
    ASSERT_EQ(dest.Count(), 5);
    ExpectPoint(dest.Objects(0)->AsLine().Pos2, {5, 0});
    // The circle's cut points are the touch point (angle 0) and the two
    // crossings of the vertical line, three arcs in all.
    EXPECT_TRUE(dest.Objects(2)->IsArc());
    ExpectPoint(dest.Objects(2)->AsArc().Pos1, {1, 10});
}

// Splitting through the box grid must give what the plain per-element cut
// gives.
TEST(SplitElements, MatchesPlainCutsOnRandomSets)
{
    std::mt19937 gen(12345);
    std::uniform_real_distribution<double> u(0, 100), r(1, 15), ang(0, 360);
    T2DElemList a, b;
    for (int i = 0; i < 150; ++i) {
        for (T2DElemList *l : {&a, &b}) {
            const T2DPoint c{u(gen), u(gen)};
            switch (i % 3) {
            case 0:
                l->AddLine(c, {c.x + r(gen) * 2 - 15, c.y + r(gen) * 2 - 15});
                break;
            case 1: {
                const double rad = r(gen);
                l->AddArc(Polar(rad, ang(gen), c), Polar(rad, ang(gen), c), c, i % 2 == 0);
                break;
            }
            default:
                l->AddCircle(c, r(gen));
            }
        }
    }
    // Elements across the whole field, which the grid keeps aside.
    a.AddLine(-10, 50, 110, 50);
    b.AddCircle({50, 50}, 60);
    b.AddLine(0, 0, 100, 100);
    T2DElemList dest;
    SplitElementsAtIntersections(a, b, dest);
    int k = 0, cuts = 0;
    for (const T2DElement *e : a) {
        T2DPointList pts;
        CollectSplitPoints(*e, b, pts);
        cuts += pts.Count();
        const int pieces = e->IsCircle() ? (pts.Count() < 2 ? 1 : pts.Count()) : pts.Count() + 1;
        for (int i = 0; i < pieces; ++i, ++k) {
            ASSERT_LT(k, dest.Count());
            const T2DElement *p = dest.Objects(k);
            if (e->IsCircle() && pts.Count() < 2)
                continue;
            T2DPoint s;
            GetElemEndPoint(*p, true, s);
            if (e->IsCircle())
                ExpectPoint(s, pts[i]);
            else if (i > 0)
                ExpectPoint(s, pts[i - 1]);
        }
    }
    EXPECT_EQ(k, dest.Count());
    EXPECT_GT(cuts, 100);
}

// The pieces of one element, exactly (the shared search and the crossings
// found once must change no bit).
void ExpectSamePieces(const T2DElemList &Got, const T2DElemList &Want)
{
    ASSERT_EQ(Got.Count(), Want.Count());
    for (int i = 0; i < Got.Count(); ++i) {
        const T2DElement &g = *Got.Objects(i), &w = *Want.Objects(i);
        ASSERT_EQ(g.ElType(), w.ElType()) << i;
        T2DPoint gs, ge, ws, we;
        GetElemEndPoint(g, true, gs);
        GetElemEndPoint(g, false, ge);
        GetElemEndPoint(w, true, ws);
        GetElemEndPoint(w, false, we);
        EXPECT_TRUE(gs.x == ws.x && gs.y == ws.y && ge.x == we.x && ge.y == we.y) << i;
        if (g.IsArc()) {
            const T2DArc &ga = g.AsArc(), &wa = w.AsArc();
            EXPECT_TRUE(ga.Center.x == wa.Center.x && ga.Center.y == wa.Center.y && ga.ArcDir == wa.ArcDir) << i;
        }
        if (g.IsCircle()) {
            EXPECT_EQ(g.AsCircle().CirRadius, w.AsCircle().CirRadius);
        }
        EXPECT_EQ(g.Data, w.Data);
        EXPECT_EQ(g.Owner(), &Got);
    }
}

// Cutting two lists against each other at once gives what the two separate
// cuts give, bit for bit: few and many elements (the box grid), pairs of
// every kind, shared elements, no crossing at all, and results written into
// the inputs themselves.
TEST(SplitElements, BothWaysAtOnceAsTwoCalls)
{
    std::mt19937 gen(777);
    std::uniform_real_distribution<double> u(0, 60), r(1, 12), ang(0, 360);
    for (const int n : {0, 5, 20, 120}) {
        T2DElemList a, b;
        for (int i = 0; i < n; ++i)
            for (T2DElemList *l : {&a, &b}) {
                // Coarse points too, for exact touches and shared ends.
                const double q = i % 4 == 0 ? 1 : 0;
                const T2DPoint c{q ? std::round(u(gen)) : u(gen), q ? std::round(u(gen)) : u(gen)};
                const double rad = q ? std::round(r(gen)) : r(gen);
                switch (i % 3) {
                case 0:
                    l->AddLine(c, {c.x + rad, c.y + (q ? rad : r(gen) - 6)});
                    break;
                case 1:
                    l->AddArc(Polar(rad, q ? 90 * (i % 4) : ang(gen), c), Polar(rad, ang(gen), c), c, i % 2 == 0);
                    break;
                default:
                    l->AddCircle(c, rad);
                }
            }
        if (n > 0) {
            b.AddList(a, true);           // equal circles, arcs and lines
            b.AddNewList()->AddLine(0, 0, 1, 1);
            a.AddLine(-10, 30, 70, 30);   // across the whole field
        }
        T2DElemList wantA, wantB, gotA, gotB;
        SplitElementsAtIntersections(a, b, wantA);
        SplitElementsAtIntersections(b, a, wantB);
        SplitBothAtIntersections(a, b, gotA, gotB);
        ExpectSamePieces(gotA, wantA);
        ExpectSamePieces(gotB, wantB);
        if (n == 20) {
            EXPECT_GT(wantA.Count(), a.Count() + 20);
            // Into the inputs: both cut first, the pieces then appended.
            const int na = a.Count(), nb = b.Count();
            SplitBothAtIntersections(a, b, a, b);
            ASSERT_EQ(a.Count(), na + wantA.Count());
            ASSERT_EQ(b.Count(), nb + wantB.Count());
            for (int i = 0; i < wantA.Count(); ++i)
                EXPECT_EQ(a.Objects(na + i)->Owner(), &a);
            T2DElemList tailA, tailB;
            for (int i = na; i < a.Count(); ++i)
                tailA.Add(a.Objects(i)->MakeCopy());
            for (int i = nb; i < b.Count(); ++i)
                tailB.Add(b.Objects(i)->MakeCopy());
            ExpectSamePieces(tailA, wantA);
            ExpectSamePieces(tailB, wantB);
        }
    }
}

// ---------------------------------------------------------------------------
// Merging

// A list cut against itself (the offset's case: pairs found once for all
// elements, or a scan) gives, bit for bit, the cuts of its elements one at a
// time: few elements, with and without elements that have no box, and
// enough for the grid.
TEST(SplitElements, ItselfAsElementByElement)
{
    std::mt19937 gen(4242);
    std::uniform_real_distribution<double> u(0, 40), r(1, 10), ang(0, 360);
    struct TCase
    {
        int Elements, Boxless;
    };
    for (const TCase &c : {TCase{12, 0}, TCase{20, 3}, TCase{50, 4}, TCase{22, 40}}) {
        T2DElemList l;
        for (int i = 0; i < c.Elements; ++i) {
            // Coarse points too, for exact touches and shared ends.
            const bool q = i % 3 == 0;
            const T2DPoint p{q ? std::round(u(gen)) : u(gen), q ? std::round(u(gen)) : u(gen)};
            const double rad = q ? std::round(r(gen)) : r(gen);
            switch (i % 3) {
            case 0:
                l.AddLine(p, {p.x + rad, p.y});
                // Across it just before its end, where the boxes barely meet.
                l.AddLine({p.x + rad - 0.25, p.y - 1}, {p.x + rad - 0.25, p.y + 1});
                break;
            case 1:
                l.AddArc(Polar(rad, ang(gen), p), Polar(rad, ang(gen), p), p, i % 2 == 0);
                break;
            default:
                l.AddCircle(p, rad);
            }
        }
        for (int i = 0; i < c.Boxless; ++i)
            l.Insert(int(gen() % unsigned(l.Count() + 1)), new T2DElemList);
        T2DElemList want, got;
        for (T2DElement *e : l) {
            T2DElemList one;
            one.SetOwnsObjects(false);
            one.Add(e);
            SplitElementsAtIntersections(one, l, want);
        }
        SplitElementsAtIntersections(l, l, got);
        EXPECT_GT(want.Count(), c.Elements + c.Elements / 2) << c.Elements;
        ExpectSamePieces(got, want);
    }
}

TEST(MergeCollinearLines, Table)
{
    struct Case
    {
        T2DLine l1, l2;
        bool merges;
        T2DPoint from, to;
    } cases[] = {
        {{{0, 0}, {10, 0}}, {{5, 0.0005}, {20, 0.0005}}, true, {0, 0.0005}, {20, 0.0005}},   // lies on L2
        {{{0, 0}, {10, 0}}, {{10.0005, 0}, {20, 0}}, true, {0, 0}, {20, 0}},                 // gap within 0.001
        {{{0, 0}, {10, 0}}, {{10.01, 0}, {20, 0}}, false, {}, {}},
        {{{10, 0}, {0, 0}}, {{20, 0}, {5, 0}}, true, {0, 0}, {20, 0}},        // runs towards increasing x
        {{{0, 0}, {0, 10}}, {{0, 20}, {0, 3}}, true, {0, 0}, {0, 20}},        // projected on y
        {{{0, 0}, {10, 10}}, {{5, 5}, {12, 12}}, true, {0, 0}, {12, 12}},     // diagonal: the y axis
        {{{0, 0}, {10, 0}}, {{0, 0.002}, {10, 0.002}}, false, {}, {}},        // parallel, apart
        {{{0, 0}, {10, 0}}, {{5, 0}, {15, 0.1}}, false, {}, {}},              // not parallel enough
        {{{3, 3}, {3, 3}}, {{0, 3}, {10, 3}}, false, {}, {}},                 // zero length
        {{{0, 0}, {10, 0}}, {{5, 5}, {5, 5}}, false, {}, {}},
    };
    for (const Case &c : cases) {
        T2DLine l1, l2;
        l1.Assign(c.l1);
        l1.SetColor(0x123456);
        TOddElement marker;
        l1.Data = &marker;
        l1.Tag = Variant(int32_t(1));
        const std::unique_ptr<T2DLine> m = MergeCollinearLines(l1, c.l2);
        ASSERT_EQ(m != nullptr, c.merges) << c.l1.Pos1.x << "," << c.l1.Pos1.y << " / " << c.l2.Pos1.x;
        if (!m)
            continue;
        ExpectPoint(m->Pos1, c.from);
        ExpectPoint(m->Pos2, c.to);
        EXPECT_EQ(m->Color(), 0x123456u);
        EXPECT_EQ(m->Data, nullptr);
        EXPECT_TRUE(m->Tag.IsEmpty());
    }
}

TEST(MergeConcentricArcs, Table)
{
    const T2DPoint c{1, 1};
    const auto arc = [&](double from, double to, bool ccw) { return T2DArc(Polar(5, from, c), Polar(5, to, c), c, ccw); };
    enum Result { None, Circle, ArcResult };
    struct Case
    {
        T2DArc a1, a2;
        Result result;
        double from, to;   // the resulting arc's end angles
        bool ccw;
    } cases[] = {
        {arc(0, 200, true), arc(180, 360, true), Circle, 0, 0, false},
        {arc(0, 90, true), arc(90, 360, true), Circle, 0, 0, false},       // touching at both ends
        {arc(0, 90, true), arc(0, 90, true), ArcResult, 0, 90, true},      // the same arc
        {arc(0, 90, true), arc(90, 0, false), ArcResult, 0, 90, true},     // the same arc walked back
        {arc(10, 80, true), arc(0, 90, true), ArcResult, 0, 90, true},     // A1 inside A2
        {arc(0, 90, true), arc(10, 80, true), ArcResult, 0, 90, true},     // A2 inside A1
        {arc(0, 90, true), arc(45, 135, true), ArcResult, 0, 135, true},   // overlap: extended
        {arc(45, 135, true), arc(0, 90, true), ArcResult, 0, 135, true},
        {arc(0, 90, true), arc(135, 45, false), ArcResult, 0, 135, true},  // opposite directions
        {arc(90, 0, false), arc(45, 135, true), ArcResult, 135, 0, false},
        {arc(0, 90, true), arc(90, 180, true), ArcResult, 0, 180, true},   // touching end to start
        {arc(0, 90, true), arc(120, 180, true), None, 0, 0, false},        // apart
        {arc(0, 270, true), arc(180, 45, true), Circle, 0, 0, false},      // extended all round
    };
    for (const Case &t : cases) {
        const std::unique_ptr<T2DElement> m = MergeConcentricArcs(t.a1, t.a2);
        SCOPED_TRACE(testing::Message() << t.a1.Pos1Angle() << ".." << t.a1.Pos2Angle() << " + " << t.a2.Pos1Angle()
                                        << ".." << t.a2.Pos2Angle());
        switch (t.result) {
        case None:
            EXPECT_EQ(m, nullptr);
            break;
        case Circle:
            ASSERT_TRUE(m && m->IsCircle());
            ExpectPoint(m->AsCircle().Center, c);
            EXPECT_NEAR(m->AsCircle().CirRadius, 5, 1e-9);
            EXPECT_EQ(m->Color(), NoElementColor);
            break;
        case ArcResult:
            ASSERT_TRUE(m && m->IsArc());
            ExpectPoint(m->AsArc().Pos1, Polar(5, t.from, c));
            ExpectPoint(m->AsArc().Pos2, Polar(5, t.to, c));
            EXPECT_EQ(m->AsArc().ArcDir, t.ccw);
            break;
        }
    }
    // Another centre or radius: nothing.
    EXPECT_EQ(MergeConcentricArcs(arc(0, 90, true), T2DArc(Polar(5, 45, {1, 1.01}), Polar(5, 135, {1, 1.01}), {1, 1.01}, true)),
              nullptr);
    EXPECT_EQ(MergeConcentricArcs(arc(0, 90, true), T2DArc(Polar(5.01, 45, c), Polar(5.01, 135, c), c, true)), nullptr);
}

TEST(MergeOverlappingElements, InPlace)
{
    T2DElemList list;
    TOddElement d1, d2;
    T2DLine *first = list.AddLine(0, 0, 5, 0);
    first->Data = &d1;
    first->SetColor(0xAA);
    list.AddLine(10, 0, 15, 0);
    T2DArc *arc = list.AddArc(Polar(3, 0, {50, 0}), Polar(3, 90, {50, 0}), {50, 0}, true);
    arc->Data = &d2;
    list.AddLine(4, 0, 11, 0);   // bridges the first two: merging restarts the scan
    T2DCircle *circle = list.AddCircle(50, 0, 3);
    circle->SetColor(0xBB);
    list.AddLine(0, 5, 0, 9);    // apart from everything
    MergeOverlappingElements(list);

    ASSERT_EQ(list.Count(), 3);
    // The line keeps its place, object and Data, takes the merged geometry.
    EXPECT_EQ(list.Objects(0), first);
    ExpectPoint(first->Pos1, {0, 0});
    ExpectPoint(first->Pos2, {15, 0});
    EXPECT_EQ(first->Data, &d1);
    EXPECT_EQ(first->Color(), 0xAAu);
    // The arc is replaced by a copy of the circle, with the arc's Data.
    ASSERT_TRUE(list.Objects(1)->IsCircle());
    EXPECT_EQ(list.Objects(1)->Data, &d2);
    EXPECT_EQ(list.Objects(1)->Color(), 0xBBu);
    EXPECT_EQ(list.Objects(1)->Owner(), &list);
    ExpectPoint(list.Objects(2)->AsLine().Pos2, {0, 9});
}

TEST(MergeOverlappingElements, NonOwningListKeepsItsClasses)
{
    T2DElemList owner;
    T2DArc *arc = owner.AddArc(Polar(3, 0), Polar(3, 90), {0, 0}, true);
    T2DCircle *circle = owner.AddCircle(0, 0, 3);
    T2DLine *l1 = owner.AddLine(0, 10, 5, 10);
    T2DLine *l2 = owner.AddLine(5, 10, 9, 10);
    T2DElemList view;
    view.SetOwnsObjects(false);
    view.AddList(owner, false);
    MergeOverlappingElements(view);
    // Lines merge in place; an arc would need a new circle nobody owns.
    ASSERT_EQ(view.Count(), 3);
    EXPECT_EQ(view.Objects(0), arc);
    EXPECT_EQ(view.Objects(1), circle);
    EXPECT_EQ(view.Objects(2), l1);
    ExpectPoint(l1->Pos2, {9, 10});
    EXPECT_EQ(owner.IndexOf(l2), 3);   // removed from the view, not freed
}

// ---------------------------------------------------------------------------
// Distances

TEST(ElementsDistance, Table)
{
    struct Case
    {
        const char *name;
        std::unique_ptr<T2DElement> e1, e2;
        double dist;
    };
    const auto line = [](double x1, double y1, double x2, double y2) {
        return std::make_unique<T2DLine>(T2DPoint{x1, y1}, T2DPoint{x2, y2});
    };
    const auto circle = [](double x, double y, double r) { return std::make_unique<T2DCircle>(T2DPoint{x, y}, r); };
    const auto arc = [](T2DPoint c, double r, double from, double to, bool ccw) {
        return std::make_unique<T2DArc>(Polar(r, from, c), Polar(r, to, c), c, ccw);
    };
    std::vector<Case> cases;
    cases.push_back({"concentric circles", circle(0, 0, 10), circle(0, 0, 4), 6});
    cases.push_back({"small circle first", circle(0, 0, 4), circle(0, 0, 10), 6});
    cases.push_back({"nested, off centre", circle(1, 0, 4), circle(0, 0, 10), 5});
    cases.push_back({"nested, off centre, big first", circle(0, 0, 10), circle(1, 0, 4), 5});
    cases.push_back({"circles apart", circle(0, 0, 1), circle(5, 0, 2), 2});
    cases.push_back({"crossing circles", circle(0, 0, 2), circle(3, 0, 2), 0});
    cases.push_back({"parallel lines", line(0, 0, 10, 0), line(2, 3, 8, 3), 3});
    cases.push_back({"lines end to side", line(0, 0, 10, 0), line(5, 2, 5, 9), 2});
    cases.push_back({"crossing lines", line(0, 0, 10, 10), line(0, 10, 10, 0), 0});
    cases.push_back({"line past an arc", line(-5, 3, 5, 3), arc({0, 0}, 2, 30, 150, true), 1});
    cases.push_back({"arc and line, swapped", arc({0, 0}, 2, 30, 150, true), line(-5, 3, 5, 3), 1});
    cases.push_back({"line near an arc end", line(5, -5, 5, 5), arc({0, 0}, 2, 90, 270, true), 5});
    cases.push_back({"concentric arcs", arc({0, 0}, 10, 0, 90, true), arc({0, 0}, 4, 30, 60, true), 6});
    // Closest points away from both middles, on the line through the centres.
    cases.push_back({"arcs side by side", arc({0, 0}, 1, -80, 20, true), arc({5, 0}, 1, 160, 260, true), 3});
    cases.push_back({"line outside a circle", line(-5, 5, 5, 5), circle(0, 0, 2), 3});
    cases.push_back({"circle and line, swapped", circle(0, 0, 2), line(-5, 5, 5, 5), 3});
    cases.push_back({"line inside a circle", line(-1, 0, 1, 0), circle(0, 0, 4), 3});
    cases.push_back({"arc outside a circle", arc({0, 0}, 2, 0, 180, true), circle(0, 5, 1), 2});
    cases.push_back({"arc inside a circle", circle(0, 0, 10), arc({1, 0}, 2, 0, 180, true), 7});   // farthest arc point (3, 0)
    cases.push_back({"arc around a circle", arc({0, 0}, 8, 200, 340, true), circle(0, 0, 3), 5});
    cases.push_back({"ellipse", std::make_unique<T2DEllipse>(), circle(20, 20, 1), 0});
    for (const Case &c : cases)
        EXPECT_NEAR(ElementsDistance(*c.e1, *c.e2), c.dist, 1e-9) << c.name;
}

TEST(ElementsDistance, MinOverAList)
{
    T2DElemList list;
    EXPECT_EQ(MinElementsDistance(list, T2DLine({0, 0}, {1, 0})), GeomInfinity);
    list.AddLine(0, 5, 10, 5);
    list.AddCircle(0, 0, 1);
    list.Add(std::unique_ptr<T2DElement>());   // an empty entry is passed over
    EXPECT_NEAR(MinElementsDistance(list, T2DLine({4, 2}, {8, 2})), 3, 1e-12);
    EXPECT_NEAR(MinElementsDistance(list, T2DLine({3, 0}, {3, 1})), 2, 1e-12);
}

// ---------------------------------------------------------------------------
// Snapping

TEST(FindNearestBindPoint, KindsAndOrder)
{
    T2DElemList contour;
    contour.AddLine(0, 0, 10, 0);
    contour.AddArc({10, 0}, {0, 10}, {0, 0}, true);
    contour.AddCircle(20, 20, 2);

    struct Case
    {
        T2DPoint pos;
        TBindPointTypes kinds;
        bool found;
        T2DPoint point;
        TBindPointType kind;
    } cases[] = {
        {{5, 0.5}, {bptEnd, bptMiddle, bptCenter}, true, {5, 0}, bptMiddle},
        {{9, 0.5}, {bptEnd, bptMiddle}, true, {10, 0}, bptEnd},
        {{7, 7.5}, {bptMiddle}, true, Polar(10, 45), bptMiddle},   // the arc's middle
        {{0.5, 0.5}, {bptCenter}, true, {0, 0}, bptCenter},        // only the arc's centre, never a line end
        {{5, 0.5}, {bptCenter}, false, {}, bptEnd},                // lines offer no centres
        {{21, 21}, {bptCenter}, true, {20, 20}, bptCenter},
        {{21, 21}, {bptEnd}, false, {}, bptEnd},
    };
    for (const Case &c : cases) {
        double dist = 3;
        T2DPoint p{-99, -99};
        TBindPointType kind = bptGrid;
        EXPECT_EQ(FindNearestBindPoint(contour, c.pos, dist, p, c.kinds, kind), c.found) << c.pos.x << "," << c.pos.y;
        if (c.found) {
            ExpectPoint(p, c.point);
            EXPECT_EQ(kind, c.kind);
            EXPECT_NEAR(dist, Distance2D(c.pos, c.point), 1e-12);
        } else {
            EXPECT_EQ(dist, 3);
            EXPECT_EQ(kind, bptGrid);
        }
    }
    // Strictly nearer than the bound.
    double dist = 0.5;
    T2DPoint p;
    TBindPointType kind;
    EXPECT_FALSE(FindNearestBindPoint(contour, {5, 0.5}, dist, p, {bptMiddle}, kind));
}

// ---------------------------------------------------------------------------
// Elastic move

TEST(ElasticMoveContour, StretchesWhatLiesInTheWindow)
{
    T2DElemList list;
    list.AddRectangle(10, 4);                                  // the right side lies in the window
    T2DArc *whole = list.AddArc({9, 6}, {9, 8}, {9, 7}, true);  // all of it inside
    T2DArc *start = list.AddArc({9, 10}, {5, 10}, {7, 10}, true);   // only Pos1 inside
    T2DCircle *c = list.AddCircle(9.5, -3, 1);
    T2DCircle *away = list.AddCircle(0, 0, 1);
    ElasticMoveContour(list, {5, 0}, {8, -5}, {12, 12});
    ExpectPoint(list.Objects(0)->AsLine().Pos2, {15, 0});
    ExpectPoint(list.Objects(1)->AsLine().Pos1, {15, 0});
    ExpectPoint(list.Objects(1)->AsLine().Pos2, {15, 4});
    ExpectPoint(list.Objects(2)->AsLine().Pos1, {15, 4});
    ExpectPoint(list.Objects(3)->AsLine().Pos1, {0, 4});
    ExpectPoint(whole->Center, {14, 7});
    ExpectPoint(whole->Pos1, {14, 6});
    // Rebuilt through Pos1 + Delta, the middle moved by half and Pos2.
    ExpectPoint(start->Pos1, {14, 10});
    ExpectPoint(start->Pos2, {5, 10});
    EXPECT_NEAR(start->DistanceToPoint({9.5, 12}), 0, 1e-9);
    ExpectPoint(c->Center, {14.5, -3});
    ExpectPoint(away->Center, {0, 0});
}

TEST(ElasticMoveContour, ArcCasesAndDegenerateLines)
{
    T2DElemList list;
    T2DArc *endIn = list.AddArc({0, 0}, {10, 0}, {5, 0}, false);      // upper half, clockwise; Pos2 inside
    T2DArc *midIn = list.AddArc({20, 0}, {30, 0}, {25, 0}, false);    // only the middle (25, 5) inside
    T2DArc *endsIn = list.AddArc({40, 0}, {50, 0}, {45, 0}, false);   // both ends inside, middle not
    T2DLine *squeezed = list.AddLine(60, 0, 60.0015, 0);
    const T2DPoint delta{0, -1};
    // Windows: around (10, 0), around (25, 5), around the ends of the third arc,
    // around the second end of the short line.
    ElasticMoveContour(list, delta, {9, -1}, {11, 1});
    EXPECT_NEAR(endIn->DistanceToPoint({5, 4.5}), 0, 1e-9);
    ExpectPoint(endIn->Pos2, {10, -1});
    ElasticMoveContour(list, delta, {24, 4}, {26, 6});
    EXPECT_NEAR(midIn->DistanceToPoint({25, 4}), 0, 1e-9);
    ExpectPoint(midIn->Pos1, {20, 0});
    ElasticMoveContour(list, delta, {39, -1}, {51, 1});
    ExpectPoint(endsIn->Pos1, {40, -1});
    ExpectPoint(endsIn->Pos2, {50, -1});
    EXPECT_NEAR(endsIn->DistanceToPoint({45, 5}), 0, 1e-9);   // the middle stays
    EXPECT_FALSE(endsIn->ArcDir);
    // Moving the end onto the start would leave 0.0005: the line stays.
    ElasticMoveContour(list, {-0.001, 0}, {60.0012, -1}, {61, 1});
    ExpectPoint(squeezed->Pos2, {60.0015, 0});
    ElasticMoveContour(list, {0.5, 0}, {60.0012, -1}, {61, 1});
    ExpectPoint(squeezed->Pos2, {60.5015, 0});
}

} // namespace
