// Edge bands of a panel: handed to the contour edges near their points, and
// the contour trimmed or extended by them.
#include "draft2d/model/geom.h"

#include "LegacyFixtures.h"

#include <cmath>
#include <numbers>

namespace {

// A band is an ordinary fastener record: tp2 is the point that picks the edge, Dlina the
// thickness, and TipIz and Param1 steer how the trimming uses it.
std::unique_ptr<TKrepeg> KromkaBand(const Pnt &At, double Thickness, int TipIz = 0, double Param1 = 0)
{
    auto k = std::make_unique<TKrepeg>(0, 1);
    k->tp2 = At;
    k->Dlina = Thickness;
    k->TipIz = TipIz;
    k->Param1 = Param1;
    k->txt = QStringLiteral("Кромка");
    return k;
}

struct TKromkaBox
{
    double W = 0, H = 0;
    Pnt Min;
};

// Min is kept beside the size because a contour that was shifted as a whole would still have the
// right width and height.
TKromkaBox KromkaExtent(const TOblBufer &B)
{
    Pnt a, b;
    B.GabaritG(a, b);
    return {b.xp - a.xp, b.yp - a.yp, a};
}

class KromkaTest : public LegacyTest
{
protected:
    // A vertical panel 600 x 400 with the bands given.
    std::unique_ptr<TBlockM> Panel(std::vector<std::unique_ptr<TKrepeg>> Bands)
    {
        auto p = RectPanel(1, 1, 600, 400);
        for (auto &b : Bands)
            p->OblRasklad.Add(std::move(b));
        // NewKromka hands out the bands it finds in OblRasklad, so it runs after the last one is
        // added.
        p->NewKromka();
        return p;
    }
};

TEST_F(KromkaTest, BandsGoToTheEdgeWithinOneOfTheirPoint)
{
    struct Case
    {
        const char *Name;
        std::vector<Pnt> Points;
        std::vector<double> Thicknesses;
        int Banded;        // edges of line type 8
        double TopWidth;   // width of the top edge (-1: plain)
    };
    // The point must lie within 1 of an edge: 0.9 off still counts, 1.5 does not, whether inside
    // or outside the panel. Bands on the same edge add up, so 2 and 0.4 make a width of 2.4.
    const Case cases[] = {
        {"on the top edge", {{300, 400}}, {2}, 1, 2},
        {"0.9 off the top edge", {{300, 400.9}}, {2}, 1, 2},
        {"1.5 from every edge", {{1.5, 398.5}}, {2}, 0, -1},
        {"1.5 outside the top edge", {{300, 401.5}}, {2}, 0, -1},
        {"two bands on the top edge", {{300, 400}, {100, 400}}, {2, 0.4}, 1, 2.4},
        {"top and bottom", {{300, 400}, {300, 0}}, {2, 1}, 2, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::unique_ptr<TKrepeg>> bands;
        for (size_t i = 0; i < c.Points.size(); ++i)
            bands.push_back(KromkaBand(c.Points[i], c.Thicknesses[i]));
        auto p = Panel(std::move(bands));
        const TOblBufer &k = *p->KonturPaneli();
        int banded = 0;
        // No case expects 0, so a contour that has lost its edge at y = 400 fails as well.
        double top = 0;
        size_t items = 0;
        for (int i = 0; i < k.Count(); ++i) {
            const TLin &l = static_cast<const TLin &>(*k.Items(i));
            banded += l.tipl == ltOwnWidth;
            items += l.MasKromka.size();
            // The top edge is the one with both ends at y = 400; the side edges have only one end
            // there.
            if (RealEqual(l.Tli.yl1(), 400) && RealEqual(l.Tli.yl2(), 400))
                top = l.tipl == ltOwnWidth ? l.tolst : -1;
        }
        EXPECT_EQ(banded, c.Banded);
        EXPECT_NEAR(top, c.TopWidth, 1e-9);
        EXPECT_EQ(items, size_t(c.Banded == 0 ? 0 : c.Points.size()));
        // Collected back into the flat list, the bands come out as they went in.
        p->OldKromka();
        // A band that found no edge is not kept: in the two cases 1.5 away, the flat list is empty
        // after the round trip too.
        EXPECT_EQ(p->OblRasklad.Count(), int(items));
    }
}

TEST_F(KromkaTest, NewKromkaStartsFromAPlainContour)
{
    auto p = Panel({});
    // The first edge is made to look banded by hand while OblRasklad stays empty, so whatever
    // NewKromka leaves on it would be a remnant of the earlier state.
    TElement &e = *p->KonturPaneli()->Items(0);
    e.tipl = ltOwnWidth;
    e.tolst = 5;
    e.MasKromka.emplace_back(KromkaBand({0, 0}, 5).release());
    p->NewKromka();
    EXPECT_EQ(e.tipl, ltMain);
    // A width of -1 marks a plain edge, the same value the edges are created with elsewhere in
    // these tests.
    EXPECT_EQ(e.tolst, -1);
    EXPECT_TRUE(e.MasKromka.empty());
}

TEST_F(KromkaTest, TrimmedByTheTopBand)
{
    struct Case
    {
        const char *Name;
        int TipIz;
        double Param1;
        int Kak;
        double H;
    };
    // All cases start from a height of 400 and a band of 2. Inward gives 400 - 2 = 398; with
    // Param1 = 1 as the second allowance, mode 1 then goes back out to 398 + 1 = 399, while mode 3
    // stays at 398. With TipIz 2 the band lies outside: modes 0 and 2 give 402, and mode 1 leaves
    // 400.
    const Case cases[] = {
        {"inward", 0, 0, 1, 398},
        {"outward: the band takes no part", 0, 0, 0, 400},
        {"inward, then the second allowance outward", 0, 1, 1, 399},
        {"mode 3 makes no second pass", 0, 1, 3, 398},
        {"an outer band extends outward", 2, 0, 0, 402},
        {"an outer band inward", 2, 0, 1, 400},
        {"mode 2: outward without the second allowance", 2, 1, 2, 402},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::unique_ptr<TKrepeg>> bands;
        bands.push_back(KromkaBand({300, 400}, 2, c.TipIz, c.Param1));
        auto p = Panel(std::move(bands));
        TOblBufer out(TempLayerNumber);
        p->UrezaliNew(*p->KonturPaneli(), out, c.Kak);
        const TKromkaBox box = KromkaExtent(out);
        // Width and lower corner stay as they were, so the whole change in height comes from the
        // top edge alone.
        EXPECT_NEAR(box.W, 600, 1e-9);
        EXPECT_NEAR(box.H, c.H, 1e-9);
        EXPECT_NEAR(box.Min.yp, 0, 1e-9);
        EXPECT_EQ(out.Count(), 4);
        // The input keeps its geometry and its banding.
        const TKromkaBox in = KromkaExtent(*p->KonturPaneli());
        EXPECT_NEAR(in.H, 400, 1e-9);
        // UrezaliNew reads the panel's own contour and writes to out; exactly one edge of the
        // source must still be banded afterwards.
        int banded = 0;
        for (int i = 0; i < p->KonturPaneli()->Count(); ++i)
            banded += p->KonturPaneli()->Items(i)->tipl == ltOwnWidth;
        EXPECT_EQ(banded, 1);
    }
}

TEST_F(KromkaTest, CornersFollowTheMovedEdges)
{
    // Two neighbouring edges move here, the top by 2 and the right by 1, so their common corner
    // has to shift in both directions, from (600, 400) to (599, 398).
    std::vector<std::unique_ptr<TKrepeg>> bands;
    bands.push_back(KromkaBand({300, 400}, 2));
    bands.push_back(KromkaBand({600, 200}, 1));
    auto p = Panel(std::move(bands));
    TOblBufer out(TempLayerNumber);
    p->Urezali(*p->KonturPaneli(), out, true);
    // Every element starts where the one before it ends.
    for (int i = 0; i < out.Count(); ++i) {
        const LIN &a = static_cast<const TLin &>(*out.Items(i)).Tli;
        // The index wraps round, so the last element is also checked against the first and the
        // contour is known to be closed.
        const LIN &b = static_cast<const TLin &>(*out.Items((i + 1) % out.Count())).Tli;
        EXPECT_TRUE(PntEqual(a.pl2, b.pl1)) << i;
    }
    const TKromkaBox box = KromkaExtent(out);
    EXPECT_NEAR(box.W, 599, 1e-9);
    EXPECT_NEAR(box.H, 398, 1e-9);
}

TEST_F(KromkaTest, ABandedEdgeBesideItsStraightContinuationKeepsAGap)
{
    auto p = std::make_unique<TBlockM>(1, TPColor{0, false});
    TOblBufer &k = *p->KonturPaneli();
    const TPColor c{0, false};
    // The bottom side is split at x = 300. The band's point (150, 0) lies on the left half only,
    // so the right half stays plain.
    AddLin(&k, c, 1, 0, 0, -1, LIN{{0, 0}, {300, 0}});
    AddLin(&k, c, 1, 0, 0, -1, LIN{{300, 0}, {600, 0}});
    AddLin(&k, c, 1, 0, 0, -1, LIN{{600, 0}, {600, 400}});
    AddLin(&k, c, 1, 0, 0, -1, LIN{{600, 400}, {0, 400}});
    AddLin(&k, c, 1, 0, 0, -1, LIN{{0, 400}, {0, 0}});
    p->OblRasklad.Add(KromkaBand({150, 0}, 2));
    p->NewKromka();
    TOblBufer out(TempLayerNumber);
    // The banded half moves up to y = 2 while its continuation stays at y = 0. Parallel lines have
    // no crossing point, so the usual way of finding a new corner gives nothing at x = 300.
    p->UrezaliNew(k, out, 1);
    // Five edges in, five out: no short connecting piece is put into the gap.
    ASSERT_EQ(out.Count(), 5);
    const TLin *banded = nullptr, *next = nullptr;
    for (int i = 0; i < out.Count(); ++i) {
        const auto &l = static_cast<const TLin &>(*out.Items(i));
        // The two halves are told apart by height, since only the moved one lies at y = 2.
        if (RealEqual(l.Tli.yl1(), 2) && RealEqual(l.Tli.yl2(), 2))
            banded = &l;
        if (RealEqual(l.Tli.yl1(), 0) && RealEqual(l.Tli.yl2(), 0))
            next = &l;
    }
    ASSERT_TRUE(banded);
    ASSERT_TRUE(next);
    // The continuation stays on the old edge; the joint keeps its gap.
    EXPECT_NEAR(std::min(next->Tli.xl1(), next->Tli.xl2()), 300, 1e-9);
    // The minimum and maximum make the check independent of the direction of the line. The banded
    // half still spans 0 to 300: its left end slides up the side edge, and its right end stays
    // level with the joint.
    EXPECT_NEAR(std::max(banded->Tli.xl1(), banded->Tli.xl2()), 300, 1e-9);
    EXPECT_NEAR(std::min(banded->Tli.xl1(), banded->Tli.xl2()), 0, 1e-9);
}

TEST_F(KromkaTest, AnArcThatWouldVanishKeepsItsGeometry)
{
    // A strip 10 long with a round end of radius 1; the band on the round
    // end is thicker than the radius.
    auto p = std::make_unique<TBlockM>(1, TPColor{0, false});
    TOblBufer &k = *p->KonturPaneli();
    const TPColor c{0, false};
    AddLin(&k, c, 1, 0, 0, -1, LIN{{0, 0}, {10, 0}});
    // The arc runs counterclockwise from pl1 to pl2 about the centre pl3, that is from (10, 0)
    // through (11, 1) to (10, 2).
    DUGA d;
    d.ORN = true;
    d.pl1 = {10, 0};
    d.pl2 = {10, 2};
    d.pl3 = {10, 1};
    AddDug(&k, c, 1, 0, 0, -1, d);
    AddLin(&k, c, 1, 0, 0, -1, LIN{{10, 2}, {0, 2}});
    AddLin(&k, c, 1, 0, 0, -1, LIN{{0, 2}, {0, 0}});
    p->OblRasklad.Add(KromkaBand({11, 1}, 2));
    p->NewKromka();
    // The band must really sit on the arc; otherwise the unchanged radius below would prove
    // nothing.
    ASSERT_EQ(k.Items(1)->tipl, ltOwnWidth);
    TOblBufer out(TempLayerNumber);
    p->UrezaliNew(k, out, 1);
    const TDug *arc = nullptr;
    for (int i = 0; i < out.Count(); ++i)
        if (out.Items(i)->nom == ekDug)
            arc = static_cast<const TDug *>(out.Items(i));
    ASSERT_TRUE(arc);
    // Moving inward by 2 would give a radius of 1 - 2 = -1, so the arc keeps its radius of 1 and
    // its centre.
    EXPECT_NEAR(PntDistance(arc->Tdu.pl1, arc->Tdu.pl3), 1, 1e-9);
    EXPECT_NEAR(arc->Tdu.pl3.xp, 10, 1e-9);
    // A thinner band shrinks it.
    p->OblRasklad.AllClear();
    p->OblRasklad.Add(KromkaBand({11, 1}, 0.5));
    p->NewKromka();
    // The same out buffer is used again. An arc of radius 1 left over from the first call would
    // fail the loop below, which expects 1 - 0.5 = 0.5 for each arc it meets.
    p->UrezaliNew(k, out, 1);
    for (int i = 0; i < out.Count(); ++i) {
        if (out.Items(i)->nom == ekDug) {
            EXPECT_NEAR(PntDistance(static_cast<const TDug *>(out.Items(i))->Tdu.pl1,
                                    static_cast<const TDug *>(out.Items(i))->Tdu.pl3),
                        0.5, 1e-9);
        }
    }
}

TEST(KromkaOffset, OffsetsGoTowardsThePoint)
{
    struct Case
    {
        const char *Name;
        Primitiv Src;
        Pnt P;
        double D;
        double Expect;   // the line's y, the radius
    };
    Primitiv line;
    line.npr = ekLin;
    line.L = {{0, 0}, {10, 0}};
    Primitiv circle;
    circle.npr = ::ekOkr;
    circle.O = {{0, 0}, 5};
    Primitiv arc;
    // A quarter circle of radius 5 about the origin; the centre pl3 is left at its default.
    arc.npr = ekDug;
    arc.D.ORN = true;
    arc.D.pl1 = {5, 0};
    arc.D.pl2 = {0, 5};
    // The side of the point decides the sign: a radius of 5 becomes 7 for a point outside and 3
    // for one inside. A point exactly on the circle counts as outside. A distance of 0 succeeds
    // and returns the same geometry.
    const Case cases[] = {
        {"line, point above", line, {3, 7}, 2, 2},
        {"line, point below", line, {3, -7}, 2, -2},
        {"circle, point outside", circle, {9, 0}, 2, 7},
        {"circle, point inside", circle, {1, 0}, 2, 3},
        {"circle, point on it", circle, {5, 0}, 2, 7},
        {"arc, point outside", arc, {9, 9}, 2, 7},
        {"arc, point inside", arc, {1, 1}, 2, 3},
        {"no distance", line, {3, 7}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Primitiv d;
        ASSERT_TRUE(OffsetPrimitivToPoint(c.P, c.Src, d, c.D));
        if (c.Src.npr == ekLin) {
            EXPECT_NEAR(d.L.yl1(), c.Expect, 1e-9);
            EXPECT_NEAR(d.L.yl2(), c.Expect, 1e-9);
            EXPECT_NEAR(d.L.xl2() - d.L.xl1(), 10, 1e-9);
        } else if (c.Src.npr == ::ekOkr) {
            EXPECT_NEAR(d.O.RO, c.Expect, 1e-9);
        } else {
            EXPECT_NEAR(PntDistance(d.D.pl1, d.D.pl3), c.Expect, 1e-9);
            // The end of the arc must still be seen from the centre at a quarter turn, so the
            // offset changes the radius but not the sweep.
            EXPECT_NEAR(PntAngle(d.D.pl3, d.D.pl2), std::numbers::pi / 2, 1e-9);
        }
    }
    Primitiv d;
    // Going inward, the radius must stay above zero: 5 - 5 = 0 is refused here, and 5 - 6 = -1 on
    // the next line.
    EXPECT_FALSE(OffsetPrimitivToPoint({1, 1}, arc, d, 5));
    EXPECT_FALSE(OffsetPrimitivToPoint({1, 0}, circle, d, 6));
    // By side: the left of a counterclockwise arc is its centre's side.
    ASSERT_TRUE(OffsetPrimitivBySide(arc, true, d, 1));
    EXPECT_NEAR(PntDistance(d.D.pl1, d.D.pl3), 4, 1e-9);
    // The line runs towards positive x, so its right side lies below it and the offset of 1 gives
    // y = -1.
    ASSERT_TRUE(OffsetPrimitivBySide(line, false, d, 1));
    EXPECT_NEAR(d.L.yl1(), -1, 1e-9);
    LIN t;
    // With true the tangent is taken at the start, where a counterclockwise arc leaves (5, 0)
    // straight up; with false at the end, where it passes (0, 5) towards negative x.
    ArcEndTangent(arc.D, true, t);
    EXPECT_NEAR(PntAngle(t.pl1, t.pl2), std::numbers::pi / 2, 1e-9);
    ArcEndTangent(arc.D, false, t);
    EXPECT_NEAR(PntAngle(t.pl1, t.pl2), std::numbers::pi, 1e-9);
}

} // namespace

namespace {

TEST_F(KromkaTest, ManyEdgesStayChained)
{
    // A 200-gon of radius 1,000 with a band on every fifth edge.
    auto p = std::make_unique<TBlockM>(3, TPColor{0, false});
    const int n = 200;
    // at(n) differs from at(0) by rounding only, so the closing corner relies on the tolerance of
    // PntEqual.
    auto at = [&](int i) {
        const double a = 2 * std::numbers::pi * i / n;
        return Pnt{1000 * std::cos(a), 1000 * std::sin(a)};
    };
    for (int i = 0; i < n; ++i)
        AddLin(p->KonturPaneli(), TPColor{0, false}, 1, 0, 0, -1, LIN{at(i), at(i + 1)});
    for (int i = 0; i < n; i += 5)
        p->OblRasklad.Add(KromkaBand(LinMiddle(LIN{at(i), at(i + 1)}), 2));
    p->NewKromka();
    TOblBufer out(TempLayerNumber);
    p->UrezaliNew(*p->KonturPaneli(), out, 1);
    ASSERT_EQ(out.Count(), n);
    for (int i = 0; i < n; ++i) {
        const LIN &a = static_cast<const TLin *>(out.Items(i))->Tli;
        const LIN &b = static_cast<const TLin *>(out.Items((i + 1) % n))->Tli;
        EXPECT_TRUE(PntEqual(a.pl2, b.pl1)) << i;
    }
    // The banded edge through (1000, 0) moved inward by 2.
    const LIN &first = static_cast<const TLin *>(out.Items(0))->Tli;
    // The middle of an edge lies nearer the centre than its corners, at 1000 * cos(pi / 200),
    // about 999.877; less the band that is 997.877. Both neighbours of this edge are plain, so it
    // is shortened evenly and its middle stays on the same radius.
    EXPECT_NEAR(std::hypot(LinMiddle(first).xp, LinMiddle(first).yp),
                1000 * std::cos(std::numbers::pi / n) - 2, 1e-6);
}

} // namespace
