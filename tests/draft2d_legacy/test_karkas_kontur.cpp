// Contours, arcs, prisms and their projection in the wireframe engine.
#include "draft2d/legacy/Karkas3D.h"

#include "draft2d/model/DraftHooks.h"
#include "draft2d/model/Typebuf.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typePrim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace legacy;
using namespace legacy::karkas;

namespace {

constexpr double Pi = std::numbers::pi;

// A closed polygon through Pts, of line type Tl.
TKontur Polygon(std::initializer_list<Pnt> Pts, int Tl = 1)
{
    // The last segment runs back to the first point, because (i + 1) wraps round to 0, so callers
    // list each corner once. The order of Pts is the direction of the segments, and -1 marks every
    // side as belonging to no arc.
    TKontur k;
    const std::vector<Pnt> p(Pts);
    for (size_t i = 0; i < p.size(); ++i)
        k.Add(LIN{p[i], p[(i + 1) % p.size()]}, Tl, -1, ekOtr, gdNaDuge);
    return k;
}

// The engine keeps its matrix, arc list, arc counter and drawing method in one state outside the
// fixture. Each test therefore gets its own empty arc list and a restarted numbering, and the
// state is put back afterwards.
class KarkasKontur : public testing::Test
{
protected:
    void SetUp() override
    {
        // The number is raised for each arc taken, so starting at -1 gives the first arc number 0,
        // equal to its index in the list.
        st.KarkasNomDug = -1;
        st.KarkasSpParDug = &arcs;
    }
    void TearDown() override
    {
        // The list is a member of the fixture and dies with it, while the state lives on, so the
        // pointer must not outlast the test.
        st.KarkasSpParDug = nullptr;
        st.KarkasMetodDraw = mdHideLine;
        // A test that leaves a pushed or changed matrix behind would shift the projections of the
        // tests after it, so the balance is checked after each one.
        EXPECT_EQ(st.KarkasMatrix.M44, IdentityMatrix44());
        EXPECT_EQ(st.KarkasMatrix.Depth(), 0);
    }

    TKarkasState &st = KarkasState();
    TSpParDug arcs;
};

} // namespace

TEST_F(KarkasKontur, RectangleBecomesOnePrism)
{
    // Clockwise, with a collinear neighbour and a stray segment.
    TKontur k;
    k.Add(LIN{{0, 0}, {0, 50}}, 1, -1, ekOtr, gdNaDuge);
    k.Add(LIN{{0, 50}, {100, 50}}, 1, -1, ekOtr, gdNaDuge);
    k.Add(LIN{{100, 50}, {100, 20}}, 1, -1, ekOtr, gdNaDuge);
    k.Add(LIN{{100, 20}, {100, 0}}, 1, -1, ekOtr, gdNaDuge);
    k.Add(LIN{{100, 0}, {0, 0}}, 1, -1, ekOtr, gdNaDuge);
    k.Add(LIN{{300, 300}, {400, 300}}, 1, -1, ekOtr, gdNaDuge);
    // The same segment once more (either way) and a point are dropped.
    k.Add(LIN{{0, 0}, {100, 0}}, 1, -1, ekOtr, gdNaDuge);
    k.Add(LIN{{7, 7}, {7, 7}}, 1, -1, ekOtr, gdNaDuge);
    // Five sides of the rectangle and the stray segment: of the eight segments added, the repeated
    // one and the point are gone.
    EXPECT_EQ(k.Count(), 6);
    TSpKonturov l;
    l.RazbitNaKontura(k);
    // Splitting uses up the contour it is given. The stray segment closes with nothing, so it is
    // lost and does not become a contour of its own.
    EXPECT_EQ(k.Count(), 0);
    ASSERT_EQ(l.Count(), 1);
    TKontur &c = l.Items[0];
    EXPECT_EQ(c.Count(), 4);   // the two segments at x = 100 merged
    EXPECT_EQ(c.NaprObhoda(), 1);
    EXPECT_TRUE(c.Vipukl);
    l.SetVlogenieKontura();
    l.Triangle();
    ASSERT_EQ(l.Count(), 1);   // convex: not cut
    TPrizma pr;
    pr.Add(l.Items[0], {0, 0}, 16);
    // One top, one side face for each segment and one bottom. The top is always first and the
    // bottom last, so the loop below looks only at what lies between.
    ASSERT_EQ(pr.Count(), 2 + l.Items[0].Count());
    EXPECT_EQ(pr.Items.front().Poverhn, tpVerh);
    EXPECT_EQ(pr.Items.back().Poverhn, tpNiz);
    for (int i = 1; i + 1 < pr.Count(); ++i) {
        EXPECT_EQ(pr.Items[size_t(i)].Poverhn, tpBok);
        EXPECT_EQ(pr.Items[size_t(i)].Count(), 4);
    }
}

// The same rectangle without the extra point at (100, 20): four sides give 1 + 4 + 1 faces, with
// no merging needed.
TEST_F(KarkasKontur, PlainRectangleHasSixFaces)
{
    TKontur k = Polygon({{0, 0}, {0, 50}, {100, 50}, {100, 0}});
    TSpKonturov l;
    l.RazbitNaKontura(k);
    ASSERT_EQ(l.Count(), 1);
    EXPECT_EQ(l.Items[0].NaprObhoda(), 1);
    TPrizma pr;
    pr.Add(l.Items[0], {0, 0}, 16);
    ASSERT_EQ(pr.Count(), 6);
    const TTipPoverhn order[6] = {tpVerh, tpBok, tpBok, tpBok, tpBok, tpNiz};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(pr.Items[size_t(i)].Poverhn, order[i]);
}

// Each curve is cut into chords that remember its number, and is entered once in the shared arc
// list. The chord count grows more slowly than the radius: a circle of 10 gives 10 chords, one of
// 1000 gives 100.
TEST_F(KarkasKontur, ArcChords)
{
    struct Case
    {
        double R, Sweep;
        int Chords;
    };
    // The quarter arcs and the full circles.
    for (const Case c : {Case{100, Pi / 2, 8}, Case{1, Pi / 2, 7}, Case{10, 2 * Pi, 10}, Case{1000, 2 * Pi, 100}}) {
        TKontur k;
        // Only the quarter sweeps are below Pi, so this both picks the routine and, further down,
        // the expected kind of the chords.
        if (c.Sweep < Pi) {
            DUGA d;
            d.ORN = true;
            d.pl1 = {c.R, 0};
            d.pl2 = {0, c.R};
            d.pl3 = {0, 0};
            AddDugaToKontur(d, k);
        } else {
            AddOkrToKontur(OKR{{0, 0}, c.R}, k);
        }
        EXPECT_EQ(k.Count(), c.Chords) << c.R;
        const TElKont kind = c.Sweep < Pi ? ekDuga : legacy::ekOkr;
        for (const TLinKont &s : k.Items) {
            EXPECT_EQ(s.ElKont, kind);
            // The curve just added is the last in the list, and its chords must point to it and
            // not to an earlier one.
            EXPECT_EQ(s.NomDug, arcs.Items.back().NomDug);
        }
    }
    // Four curves make four entries, however many chords they have: the quarter arcs are 0 and 1,
    // the circles 2 and 3.
    ASSERT_EQ(arcs.Count(), 4);
    EXPECT_EQ(arcs.Items[0].NomDug, 0);
    EXPECT_EQ(arcs.Items[3].NomDug, 3);
    EXPECT_EQ(arcs.Items[0].Tip, ekDuga);
    EXPECT_EQ(arcs.Items[2].Tip, legacy::ekOkr);
    EXPECT_NEAR(arcs.Items[0].Fi2 - arcs.Items[0].Fi1, Pi / 2, 1e-12);

    // Clockwise (ORN False): the chords still run counter-clockwise, so the
    // first chord starts at the arc's end.
    TKontur k;
    DUGA d;
    d.ORN = false;
    d.pl1 = {0, 10};
    d.pl2 = {10, 0};
    d.pl3 = {0, 0};
    AddDugaToKontur(d, k);
    ASSERT_GE(k.Count(), 7);
    // The end marks follow the run of the chords, not the arc's own pl1 and pl2: gdBegin stands at
    // (10, 0), which is pl2 here.
    EXPECT_EQ(k.Items.front().GranDug, gdBegin);
    EXPECT_EQ(k.Items.back().GranDug, gdEnd);
    EXPECT_TRUE(PntEqual(k.Items.front().LL.Tli.pl1, Pnt{10, 0}));
    EXPECT_TRUE(PntEqual(k.Items.back().LL.Tli.pl2, Pnt{0, 10}));

    // Radii too small to be arcs add nothing and take no number.
    const int before = arcs.Count();
    TKontur none;
    AddOkrToKontur(OKR{{5, 5}, 1e-12}, none);
    DUGA p;
    p.pl1 = p.pl2 = p.pl3 = {3, 3};
    AddDugaToKontur(p, none);
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(arcs.Count(), before);
}

TEST_F(KarkasKontur, PointInKontur)
{
    const TKontur sq = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    EXPECT_EQ(sq.PointInKontur({5, 5}), gpVnutri);
    EXPECT_EQ(sq.PointInKontur({15, 5}), gpSnarugi);
    EXPECT_EQ(sq.PointInKontur({10, 5}), gpNaGranice);
    EXPECT_EQ(sq.PointInKontur({4, 0}), gpNaGranice);

    // The centre of a circle of 360 chords meets a vertex in every whole
    // degree: the test ends all the same.
    TKontur c;
    // The last chord ends at 10 * sin(2 * Pi), which is not exactly 0 in floating point, so the
    // ring closes only to within rounding.
    for (int i = 0; i < 360; ++i) {
        const double a = i * Pi / 180, b = (i + 1) * Pi / 180;
        c.Add(LIN{{10 * std::cos(a), 10 * std::sin(a)}, {10 * std::cos(b), 10 * std::sin(b)}}, 1, -1, ekOtr,
              gdNaDuge);
    }
    EXPECT_EQ(c.PointInKontur({0, 0}), gpVnutri);
    EXPECT_EQ(c.PointInKontur({20, 0}), gpSnarugi);
}

TEST_F(KarkasKontur, OutlineWithHoleIsTriangulated)
{
    // Line type 8 lets the outline's sides be told from the seams of type 10 and from the chords
    // of the hole when the triangles are counted.
    TKontur k = Polygon({{0, 0}, {100, 0}, {100, 60}, {0, 60}}, 8);
    AddOkrToKontur(OKR{{50, 30}, 10}, k);
    TSpKonturov l;
    l.RazbitNaKontura(k);
    ASSERT_EQ(l.Count(), 2);
    l.SetVlogenieKontura();
    // The outline has no contour around it, hence -1; the hole names the outline by its index 0.
    // Triangle relies on this nesting being set first to leave the hole open.
    EXPECT_EQ(l.Items[0].NomerVneshKont, -1);
    EXPECT_EQ(l.Items[1].NomerVneshKont, 0);
    l.Triangle();
    ASSERT_GT(l.Count(), 10);
    int seams = 0, bands = 0, chords = 0;
    for (const TKontur &t : l.Items) {
        EXPECT_EQ(t.Count(), 3);
        for (const TLinKont &s : t.Items) {
            // A seam is a cut made by the triangulation. It belongs to no arc, even where it ends
            // on the circle, and its type keeps it apart from real edges.
            if (s.LL.tipl == 10) {
                ++seams;
                EXPECT_EQ(s.ElKont, ekOtr);
                EXPECT_EQ(s.NomDug, -1);
            } else if (s.LL.tipl == 8) {
                ++bands;
            } else {
                EXPECT_EQ(s.ElKont, legacy::ekOkr);
                ++chords;
            }
        }
    }
    EXPECT_GT(seams, 0);
    // Every real edge lies in exactly one triangle, so the four sides and the ten chords are each
    // met once, neither split nor lost; a seam has a triangle on either side.
    EXPECT_EQ(bands, 4);
    EXPECT_EQ(chords, 10);
}

TEST_F(KarkasKontur, ProjectionByMethod)
{
    // A unit cube seen from the front (view along -z): top face z = 0 faces
    // away, the bottom z = 10 faces the viewer.
    auto cube = [] {
        TKontur k = Polygon({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
        TSpKonturov l;
        l.RazbitNaKontura(k);
        TPrizma pr;
        pr.Add(l.Items[0], {0, 0}, 10);
        return pr;
    };
    struct Case
    {
        TMetodDraw M;
        int Faces;       // faces with lines
        int Hidden;      // lines of type 2
    };
    // Dashed drawing turns the four lines of the far face into type 2, hiding drops that face
    // altogether, and all-dashed makes 4 + 4 = 8 lines of type 2. The side faces are seen edge-on
    // and add no drawn lines.
    for (const Case c : {Case{mdKarkasLine, 2, 0}, Case{mdShtrihLine, 2, 4}, Case{mdHideLine, 1, 0},
                         Case{mdVseStrih, 2, 8}}) {
        // The method is read from the shared state, not passed in, so it has to be set before the
        // lines are filled; a fresh cube keeps the cases apart.
        st.KarkasMetodDraw = c.M;
        TPrizma pr = cube();
        pr.ZapolniSpLine3D();
        pr.GetGabarit();
        int faces = 0, hidden = 0;
        for (const TPoligon &f : pr.Items) {
            bool drawn = false;
            for (const TLine3D &l : f.SpLine3D.Items)
                drawn |= l.L3D.TipL != 10;
            faces += drawn;
            for (const TLine3D &l : f.SpLine3D.Items)
                hidden += l.L3D.TipL == 2;
            if (c.M == mdHideLine && f.C <= 0) {
                EXPECT_EQ(f.SpLine3D.Count(), 0);
            }
        }
        EXPECT_EQ(faces, c.Faces) << int(c.M);
        EXPECT_EQ(hidden, c.Hidden) << int(c.M);
        // Under mdHideLine only the front face counts.
        EXPECT_EQ(pr.Gabarit.p1.z, c.M == mdHideLine ? 10 : 0);
    }

    // Two prisms with a common edge keep both copies.
    st.KarkasMetodDraw = mdKarkasLine;
    TPrizma a = cube();
    TKontur k2 = Polygon({{10, 0}, {20, 0}, {20, 10}, {10, 10}});
    TSpKonturov l2;
    l2.RazbitNaKontura(k2);
    TPrizma b;
    b.Add(l2.Items[0], {0, 0}, 10);
    a.ZapolniSpLine3D();
    b.ZapolniSpLine3D();
    // Either order of the ends is accepted, since neighbouring outlines run along their common
    // side in opposite directions: (10, 0) to (10, 10) in one, back again in the other.
    auto has = [](const TPrizma &P, const ZPoint3D &A, const ZPoint3D &B) {
        for (const TPoligon &f : P.Items)
            for (const TLine3D &l : f.SpLine3D.Items)
                if ((Point3DEqual(l.L3D.p1, A) && Point3DEqual(l.L3D.p2, B)) ||
                    (Point3DEqual(l.L3D.p1, B) && Point3DEqual(l.L3D.p2, A)))
                    return true;
        return false;
    };
    EXPECT_TRUE(has(a, {10, 0, 10}, {10, 10, 10}));
    EXPECT_TRUE(has(b, {10, 0, 10}, {10, 10, 10}));
}

TEST_F(KarkasKontur, SplittingOddInput)
{
    // Chains that close nowhere, a closed chain of two and an empty contour.
    TKontur k;
    k.Add(LIN{{0, 0}, {5, 0}}, 1, -1, ekOtr, gdNaDuge);
    k.Add(LIN{{5, 0}, {5, 5}}, 1, -1, ekOtr, gdNaDuge);
    k.Add(LIN{{50, 50}, {60, 60}}, 1, -1, ekOtr, gdNaDuge);
    TSpKonturov l;
    l.RazbitNaKontura(k);
    EXPECT_EQ(l.Count(), 0);
    TKontur empty;
    // The tolerance is shared by all the geometry, so a search for the closing segment must leave
    // it as it was, even when the contour is empty.
    const double tol = DraftState().DraftTolerance;
    EXPECT_EQ(empty.KolElemDoZamik(true), 0);
    EXPECT_EQ(DraftState().DraftTolerance, tol);
    l.RazbitNaKontura(empty);
    EXPECT_EQ(l.Count(), 0);
}
