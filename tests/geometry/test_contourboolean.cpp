#include "geometry/ContourBoolean2d.h"

#include "geometry/ContourNesting2d.h"
#include "geometry/ContourOffset2d.h"
#include "geometry/GeomAlgorithm2d.h"

#include "ContourChecks2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {


// The winding number of directed pieces around P (P off the pieces).
int Winding(const std::vector<const T2DElement *> &Pieces, const std::vector<bool> &Reversed, const T2DPoint &P)
{
    double total = 0;
    for (size_t i = 0; i < Pieces.size(); ++i) {
        const T2DElement &e = *Pieces[i];
        double w = 0;
        if (e.IsCircle()) {
            const T2DCircle &c = e.AsCircle();
            if (Distance2D(c.Center, P) < c.CirRadius)
                w = c.Dir ? -2 * Pi : 2 * Pi;
        } else {
            const T2DPoint a = Sub2D(StartOf(e), P), b = Sub2D(EndOf(e), P);
            w = std::atan2(Cross2D(a, b), Dot2D(a, b));
            if (e.IsArc()) {
                // The arc and its chord back bound a segment of the circle:
                // inside it the arc turns once more round P.
                const T2DArc &arc = e.AsArc();
                const T2DPoint m = arc.ArcCenter();
                const double sideM = Orientation2D(arc.Pos1, arc.Pos2, m), sideP = Orientation2D(arc.Pos1, arc.Pos2, P);
                if (Distance2D(arc.Center, P) < arc.ArcRadius() && (sideM > 0) == (sideP > 0))
                    w += arc.ArcDir ? 2 * Pi : -2 * Pi;
            }
        }
        total += Reversed[i] ? -w : w;
    }
    return int(std::lround(total / (2 * Pi)));
}

// Whether every end point is met by exactly as many starts (within the
// tolerance, a little widened for the sums of cut points): directed pieces
// that do so fall into closed loops.
::testing::AssertionResult Balanced(const std::vector<const T2DElement *> &Pieces, const std::vector<bool> &Reversed)
{
    struct TEnd
    {
        T2DPoint P;
        int Delta;
    };
    std::vector<TEnd> ends;
    for (size_t i = 0; i < Pieces.size(); ++i) {
        if (Pieces[i]->IsCircle())
            continue;
        const T2DPoint s = StartOf(*Pieces[i]), e = EndOf(*Pieces[i]);
        ends.push_back({Reversed[i] ? e : s, +1});
        ends.push_back({Reversed[i] ? s : e, -1});
    }
    // Clusters of points closer than the tolerance (transitively).
    const double tol = 2 * GeomAccuracy;
    std::vector<int> parent(ends.size());
    for (size_t i = 0; i < parent.size(); ++i)
        parent[i] = int(i);
    const auto find = [&](int i) {
        while (parent[size_t(i)] != i)
            i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    };
    std::vector<size_t> order(ends.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return ends[a].P.x < ends[b].P.x; });
    for (size_t i = 0; i < order.size(); ++i)
        for (size_t j = i + 1; j < order.size() && ends[order[j]].P.x - ends[order[i]].P.x < tol; ++j)
            if (Distance2D(ends[order[i]].P, ends[order[j]].P) < tol)
                parent[size_t(find(int(order[i])))] = find(int(order[j]));
    std::map<int, int> sum;
    for (size_t i = 0; i < ends.size(); ++i)
        sum[find(int(i))] += ends[i].Delta;
    for (const auto &[root, s] : sum)
        if (s != 0)
            return ::testing::AssertionFailure()
                   << "open end near (" << ends[size_t(root)].P.x << ", " << ends[size_t(root)].P.y << ")";
    return ::testing::AssertionSuccess();
}

bool Near(const T2DElemList &l, const T2DPoint &P, double Dist)
{
    for (const T2DElement *e : l)
        if (e->DistanceToPoint(P) < Dist)
            return true;
    return false;
}

void AddPieces(const T2DElemList &l, bool Reversed, std::vector<const T2DElement *> &Pieces, std::vector<bool> &Rev)
{
    for (const T2DElement *e : l) {
        Pieces.push_back(e);
        Rev.push_back(Reversed);
    }
}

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
        for (uint8_t mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(int(mode));
            T2DElemList ra, rb, wa, wb;
            ASSERT_TRUE(ContoursBoolean(a, b, mode, ra, rb));
            ASSERT_TRUE(PieceByPiece(a, b, mode, wa, wb));
            EXPECT_TRUE(SamePieces(ra, wa));
            EXPECT_TRUE(SamePieces(rb, wb));
        }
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

// ---------------------------------------------------------------------------
// Property test: random contours offset and combined. Every result must be
// closed, oriented by the system's rule and bound the expected region; no
// input may crash or hang the operations.

class TShapes
{
public:
    explicit TShapes(uint64_t Seed) : FRng(Seed) {}

    double U(double a, double b) { return std::uniform_real_distribution<double>(a, b)(FRng); }
    int I(int a, int b) { return std::uniform_int_distribution<int>(a, b)(FRng); }

    // Vertices joined by lines, or by arcs bulging out (positive) or in.
    static void AddPolygon(T2DElemList &L, const std::vector<T2DPoint> &Pts, const std::vector<double> &Bulge)
    {
        const size_t n = Pts.size();
        for (size_t i = 0; i < n; ++i) {
            const T2DPoint a = Pts[i], b = Pts[(i + 1) % n];
            if (Bulge[i] == 0 || Distance2D(a, b) < 0.01) {
                L.AddLine(a, b);
                continue;
            }
            const T2DPoint m = Middle2D(a, b), d = Sub2D(b, a);
            const T2DPoint right = Scale2D(T2DPoint{d.y, -d.x}, Bulge[i]);
            if (!L.AddArc3(a, Add2D(m, right), b))
                L.AddLine(a, b);
        }
    }

    // Whether two elements of a closed chain meet anywhere but at the vertex
    // that neighbours share.
    static bool SelfCrossing(const T2DElemList &L)
    {
        const int n = L.Count();
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j) {
                T2DPoint p[2];
                const int k = L.Objects(i)->Intersect(*L.Objects(j), p[0], p[1]);
                const bool next = j == i + 1, last = i == 0 && j == n - 1;
                for (int m = 0; m < k; ++m) {
                    if (next && Distance2D(p[m], EndOf(*L.Objects(i))) < GeomAccuracy)
                        continue;
                    if (last && Distance2D(p[m], StartOf(*L.Objects(i))) < GeomAccuracy)
                        continue;
                    return true;
                }
            }
        return false;
    }

    // A star-shaped polygon around C with radii in [0.6, 1] * R, some edges
    // arcs; with Tiny, some vertices split into two closer than or about the
    // tolerance. Drawn again while its edges cross.
    void Star(T2DElemList &L, const T2DPoint &C, double R, bool Arcs, bool Tiny)
    {
        T2DElemList star;
        do {
            star.Clear();
            DrawStar(star, C, R, Arcs, Tiny);
        } while (SelfCrossing(star));
        L.AddList(star, true);
    }

    void DrawStar(T2DElemList &L, const T2DPoint &C, double R, bool Arcs, bool Tiny)
    {
        const int n = I(5, 14);
        std::vector<T2DPoint> pts;
        std::vector<double> bulge;
        for (int i = 0; i < n; ++i) {
            const double a = 2 * Pi * (i + U(-0.3, 0.3)) / n;
            const T2DPoint p = PolarPoint2D(C, R * U(0.6, 1), a);
            pts.push_back(p);
            bulge.push_back(Arcs && I(0, 2) == 0 ? U(-0.25, 0.25) : 0);
            if (Tiny && I(0, 3) == 0) {
                // Just above or below the tolerance.
                const double len = I(0, 1) ? U(0.0011, 0.003) : U(0.0005, 0.0009);
                pts.push_back(PolarPoint2D(p, len, a + Pi / 2));
                bulge.push_back(0);
            }
        }
        AddPolygon(L, pts, bulge);
    }

    // A convex polygon: points on a circle, arcs bulging out a little.
    void Convex(T2DElemList &L, const T2DPoint &C, double R)
    {
        const int n = I(3, 10);
        std::vector<double> angles;
        for (int i = 0; i < n; ++i)
            angles.push_back(U(0, 2 * Pi));
        std::sort(angles.begin(), angles.end());
        std::vector<T2DPoint> pts;
        std::vector<double> bulge;
        for (int i = 0; i < n; ++i) {
            pts.push_back(PolarPoint2D(C, R, angles[size_t(i)]));
            bulge.push_back(I(0, 1) ? U(0, 0.05) : 0);
        }
        AddPolygon(L, pts, bulge);
    }

    void RoundRect(T2DElemList &L, const T2DPoint &C, double R)
    {
        const double w = R * U(0.5, 1), h = R * U(0.5, 1);
        L.AddRoundRect(C.x - w, C.y - h, C.x + w, C.y + h, std::min(w, h) * U(0.05, 0.9));
    }

    void Circle(T2DElemList &L, const T2DPoint &C, double R) { L.AddCircle(C, R * U(0.5, 1)); }

    // One contour of a random kind, counter-clockwise.
    void Any(T2DElemList &L, const T2DPoint &C, double R)
    {
        switch (I(0, 4)) {
        case 0:
            RoundRect(L, C, R);
            break;
        case 1:
            Circle(L, C, R);
            break;
        case 2:
            Convex(L, C, R);
            break;
        case 3:
            Star(L, C, R, true, false);
            break;
        default:
            Star(L, C, R, true, true);
            break;
        }
    }

private:
    std::mt19937_64 FRng;
};

bool IsConvexKind(const T2DElemList &L)
{
    // Round rectangles, circles and the convex polygons have no inward arc
    // and no reflex corner.
    for (int i = 0; i < L.Count(); ++i) {
        const T2DElement &e = *L.Objects(i), &f = *L.Objects((i + 1) % L.Count());
        if (e.IsCircle())
            continue;
        if (e.IsArc() && !e.AsArc().ArcDir)
            return false;
        T2DPoint t1, t2;
        GetElemTangent(e, false, t1);
        GetElemTangent(f, true, t2);
        if (Cross2D(t1, t2) < -1e-9)
            return false;
    }
    return true;
}

// Checks one offset result: closed, oriented as the source, every piece at
// the distance from the source or farther; for convex sources also the
// region it bounds. Empty only where the offset vanishes.
void CheckOffset(const T2DElemList &Src, const T2DElemList &Out, double Dist, bool Round, TShapes &Rnd,
                 const std::string &What)
{
    SCOPED_TRACE(What);
    T2DPoint mn, mx;
    Src.Gabarits(mn, mx);
    if (Out.Count() == 0) {
        // Only an inward offset may vanish, where no point of the source lies
        // deeper inside than the distance.
        ASSERT_GT(Dist, 0);
        for (int i = 0; i <= 30; ++i)
            for (int k = 0; k <= 30; ++k) {
                const T2DPoint p{mn.x + (mx.x - mn.x) * i / 30, mn.y + (mx.y - mn.y) * k / 30};
                if (Src.IsPointInside(p)) {
                    ASSERT_LT(MinElementsDistance(Src, T2DLine(p, p)), Dist + 0.01) << p.x << ", " << p.y;
                }
            }
        return;
    }
    const double srcArea = SignedArea(Src);
    if (Out.Count() == 1) {
        ASSERT_TRUE(Out.First()->IsCircle());
    } else {
        for (int i = 0; i < Out.Count(); ++i) {
            const T2DPoint e = EndOf(*Out.Objects(i)), s = StartOf(*Out.Objects((i + 1) % Out.Count()));
            // Closed by the library's own rule: ends equal to GeomAccuracy
            // in each coordinate.
            ASSERT_TRUE(IsEqualPoints2D(e, s))
                << "gap of " << Distance2D(e, s) << " after piece " << i << " of " << Out.Count();
        }
        // Offset contours keep the source's orientation.
        EXPECT_EQ(SignedArea(Out) > 0, srcArea > 0);
        // Sources with elements shorter than the tolerance are offset as if
        // those were points, which may move a corner by as much.
        for (const T2DElement *e : Out)
            EXPECT_GT(MinElementsDistance(Src, *e), std::abs(Dist) - GeomAccuracy);
    }
    // Sharp corners reach beyond the distance outwards.
    if (!IsConvexKind(Src) || Src.Count() == 1 || (Dist < 0 && !Round))
        return;
    // Inside the offset exactly where the point lies inside the source and
    // farther than the distance from it (inwards), or inside or within the
    // distance (outwards).
    std::vector<const T2DElement *> pieces;
    std::vector<bool> rev;
    AddPieces(Out, false, pieces, rev);
    for (int k = 0; k < 40; ++k) {
        const T2DPoint p{Rnd.U(mn.x - 2 * std::abs(Dist), mx.x + 2 * std::abs(Dist)),
                         Rnd.U(mn.y - 2 * std::abs(Dist), mx.y + 2 * std::abs(Dist))};
        double d = GeomInfinity;
        for (const T2DElement *e : Src)
            d = std::min(d, e->DistanceToPoint(p));
        if (std::abs(d - std::abs(Dist)) < 0.01 || d < 0.01 || Near(Out, p, 0.01))
            continue;
        const bool in = Src.IsPointInside(p);
        const bool want = Dist > 0 ? in && d > Dist : in || d < -Dist;
        EXPECT_EQ(Winding(pieces, rev, p), want ? 1 : 0) << "at (" << p.x << ", " << p.y << ")";
    }
}

// Checks one boolean result against the regions of A and B at sample points.
void CheckBoolean(const T2DElemList &A, const T2DElemList &B, uint8_t Mode, TShapes &Rnd, const std::string &What)
{
    SCOPED_TRACE(What + " mode " + std::to_string(Mode));
    T2DElemList ra, rb;
    ASSERT_TRUE(ContoursBoolean(A, B, Mode, ra, rb));
    std::vector<const T2DElement *> pieces;
    std::vector<bool> rev;
    AddPieces(ra, false, pieces, rev);
    AddPieces(rb, Mode == 0, pieces, rev);   // B's pieces bound a subtraction backwards
    EXPECT_TRUE(Balanced(pieces, rev));

    T2DPoint mn, mx, bmn, bmx;
    A.Gabarits(mn, mx);
    B.Gabarits(bmn, bmx);
    mn = Min2D(mn, bmn);
    mx = Max2D(mx, bmx);
    int tested = 0;
    for (int k = 0; k < 60 && tested < 30; ++k) {
        const T2DPoint p{Rnd.U(mn.x, mx.x), Rnd.U(mn.y, mx.y)};
        if (Near(A, p, 0.01) || Near(B, p, 0.01))
            continue;
        ++tested;
        const bool inA = A.IsPointInside(p), inB = B.IsPointInside(p);
        const bool want = Mode == 0 ? inA && !inB : Mode == 1 ? inA || inB : inA && inB;
        EXPECT_EQ(Winding(pieces, rev, p), want ? 1 : 0) << "at (" << p.x << ", " << p.y << ")";
    }
}

// TV_PROPERTY_SEEDS=first-last runs other seeds (a sweep goes on past
// failures and lists the seeds that failed).
TEST(ContourProperty, RandomOffsetsAndBooleans)
{
    uint64_t first = 1, last = 60;
    const char *range = std::getenv("TV_PROPERTY_SEEDS");
    const bool sweep = range && std::sscanf(range, "%lu-%lu", &first, &last) == 2;
    const ::testing::TestResult &result = *::testing::UnitTest::GetInstance()->current_test_info()->result();
    std::vector<uint64_t> failed;
    for (uint64_t seed = first; seed <= last; ++seed) {
        const int parts = result.total_part_count();
        TShapes rnd(seed);
        const std::string tag = "seed " + std::to_string(seed);

        // Offsets of one contour, both ways, both joints.
        T2DElemList src;
        const double R = rnd.U(5, 200);
        const T2DPoint C{rnd.U(-100, 100), rnd.U(-100, 100)};
        rnd.Any(src, C, R);
        const double dist = R * rnd.U(0.005, 0.12);
        for (uint8_t joint : {0, 1})
            for (double d : {dist, -dist}) {
                T2DElemList out;
                EquidistantContour(src, out, C, d, joint, 0);
                CheckOffset(src, out, d, joint == 0, rnd,
                            tag + " joint " + std::to_string(joint) + " dist " + std::to_string(d));
            }

        // Two contours: overlapping, touching along an edge, or near-tangent.
        T2DElemList a, b;
        a.AddList(src, true);
        switch (rnd.I(0, 3)) {
        case 0: {
            rnd.Any(b, Add2D(C, PolarPoint2D({0, 0}, R * rnd.U(0, 1.2), rnd.U(0, 2 * Pi))), R * rnd.U(0.3, 1));
            break;
        }
        case 1: {
            // The same contour shifted by its own width: edges coincide.
            T2DPoint mn, mx;
            src.Gabarits(mn, mx);
            b.AddList(src, true);
            b.Move(T2DPoint{mx.x - mn.x, rnd.I(0, 1) ? 0 : rnd.U(-R, R)});
            break;
        }
        case 2: {
            // A circle touching the bounding box's right side, just in or out.
            T2DPoint mn, mx;
            src.Gabarits(mn, mx);
            const double r = R * rnd.U(0.2, 0.6), gap = rnd.U(-0.002, 0.002);
            b.AddCircle(mx.x + r + gap, rnd.U(mn.y, mx.y), r);
            break;
        }
        default: {
            // The contour's own offset: the band between them, and nested
            // edges that meet only in round corners.
            EquidistantContour(src, b, C, dist, rnd.I(0, 1), 0);
            if (b.Count() == 0)
                rnd.Circle(b, C, R / 2);
            break;
        }
        }
        for (uint8_t mode : {0, 1, 2})
            CheckBoolean(a, b, mode, rnd, tag);
        if (result.total_part_count() != parts)
            failed.push_back(seed);
        if (HasFatalFailure() && !sweep)
            return;
    }
    if (sweep) {
        std::string list;
        for (const uint64_t s : failed)
            list += " " + std::to_string(s);
        std::printf("%zu of %lu seeds failed:%s\n", failed.size(), last - first + 1, list.c_str());
    }
}

} // namespace
