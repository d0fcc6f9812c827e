// The window edits' geometry: clipping, point moves, the cuts of lines,
// circles and arcs, and the radial moves.
#include "draft2d/model/ElemEdit.h"
#include "draft2d/model/geom.h"
#include "draft2d/model/typeEl.h"

#include "platform/SysUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
const Pnt LL{0, 0};
const Pnt UR{10, 10};

void ExpectPnt(const Pnt &Actual, double X, double Y)
{
    EXPECT_NEAR(Actual.xp, X, 1e-9);
    EXPECT_NEAR(Actual.yp, Y, 1e-9);
}

void ExpectLin(const TEditPiece &P, double X1, double Y1, double X2, double Y2)
{
    ASSERT_EQ(P.Kind, ekLin);
    ExpectPnt(P.L.pl1, X1, Y1);
    ExpectPnt(P.L.pl2, X2, Y2);
}

} // namespace

TEST(ClipToWindow, KeepsRolesAndRejectsOutside)
{
    struct Case
    {
        Pnt a, b;
        bool visible;
        Pnt ca, cb;
    } cases[] = {
        {{2, 2}, {8, 8}, true, {2, 2}, {8, 8}},       // inside
        {{-5, 5}, {15, 5}, true, {0, 5}, {10, 5}},    // across
        {{15, 5}, {-5, 5}, true, {10, 5}, {0, 5}},    // across, reversed
        {{5, 5}, {5, 20}, true, {5, 5}, {5, 10}},     // out through the top
        {{-5, -5}, {15, 15}, true, {0, 0}, {10, 10}}, // through two corners
        {{0, 12}, {12, 0}, true, {2, 10}, {10, 2}},   // cuts a corner off
        {{-5, 12}, {12, 30}, false, {}, {}},          // beyond the top left
        {{20, -1}, {20, 11}, false, {}, {}},          // to the right
        {{10, -3}, {10, 13}, true, {10, 0}, {10, 10}} // on the right edge
    };
    for (const Case &c : cases) {
        Pnt a = c.a, b = c.b;
        ASSERT_EQ(ClipToWindow(LL, UR, a, b), c.visible) << c.a.xp << "," << c.a.yp;
        if (c.visible) {
            ExpectPnt(a, c.ca.xp, c.ca.yp);
            ExpectPnt(b, c.cb.xp, c.cb.yp);
        }
    }
}

TEST(EditPoints, WindowRotateRadialAndSimilarCentre)
{
    TDraftState &s = DraftState();
    const auto saved = s.KomPoints;
    s.KomPoints[1] = {10, 10}; // given the wrong way round
    s.KomPoints[2] = {0, 0};
    EXPECT_TRUE(InWindow(0, 10));
    EXPECT_TRUE(InWindow(Pnt{5, 5}));
    EXPECT_FALSE(InWindow(10.0001, 5));
    s.KomPoints = saved;

    Pnt q;
    RotatePnt({2, 0}, {1, 0}, q, Pi / 2);
    ExpectPnt(q, 1, 1);
    OffsetPnt({1, 2}, q, 3, -4);
    ExpectPnt(q, 4, -2);
    Pnt p{3, 4};
    RadialPnt({0, 0}, p, 5);
    ExpectPnt(p, 6, 8);

    // A quarter arc of radius 1 on a chord twice as long: radius 2, same sweep.
    const DUGA quarter{true, {1, 0}, {0, 1}, {0, 0}};
    Pnt c;
    SimilarArcCentre(quarter, {2, 0}, {0, 2}, c);
    ExpectPnt(c, 0, 0);
    // The major arc over the same chord takes the other centre.
    const DUGA major{false, {1, 0}, {0, 1}, {0, 0}};
    SimilarArcCentre(major, {3, 0}, {0, 3}, c);
    ExpectPnt(c, 0, 0);
    SimilarArcCentre(DUGA{true, {1, 0}, {1, 0}, {0, 0}}, {4, 1}, {4, 1}, c); // closed: no chord
    ExpectPnt(c, 3, 1);
}

TEST(EditPoints, SortOnDugaOrdersBySweepAndLimitsKeys)
{
    const DUGA d{true, {1, 0}, {1, 0}, {0, 0}};
    std::vector<Pnt> pts{{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    SortOnDuga(d, pts);
    ExpectPnt(pts[0], 1, 0);
    ExpectPnt(pts[1], 0, 1);
    ExpectPnt(pts[2], -1, 0);
    ExpectPnt(pts[3], 0, -1);
    std::vector<Pnt> many(10, Pnt{0, 1});
    EXPECT_THROW(SortOnDuga(d, many), ERangeError);
}

TEST(EditPoints, ExtendDimLinesFollowsMovedBases)
{
    LIN e1{{0, 0}, {0, 12}};
    LIN e2{{10, 0}, {10, 12}};
    LIN dim{{10, 10}, {0, 10}};
    e2.pl1 = {14, 3};
    ExtendDimLines(e1, e2, dim);
    ExpectPnt(e1.pl2, 0, 12);
    ExpectPnt(e2.pl2, 14, 12);
    ExpectPnt(dim.pl1, 14, 10);
    ExpectPnt(dim.pl2, 0, 10);
}

TEST(CutLin, StretchesMovesAndCuts)
{
    const TEditMove sideways = TEditMove::Shift(0, 3);
    // Wholly inside: moved, end types kept.
    TEditPieces r = CutLin(LIN{{2, 2}, {8, 2}}, 4, 5, sideways, LL, UR);
    ASSERT_EQ(r.size(), 1u);
    ExpectLin(r[0], 2, 5, 8, 5);
    EXPECT_EQ(r[0].tns, 4);
    EXPECT_EQ(r[0].tks, 5);
    // Only the end inside, stretched along itself: A -> B + d.
    r = CutLin(LIN{{-5, 5}, {5, 5}}, 0, 0, TEditMove::Shift(2, 0), LL, UR);
    ASSERT_EQ(r.size(), 1u);
    ExpectLin(r[0], -5, 5, 7, 5);
    // Only the start inside, along itself.
    r = CutLin(LIN{{5, 5}, {15, 5}}, 0, 0, TEditMove::Shift(-2, 0), LL, UR);
    ExpectLin(r[0], 3, 5, 15, 5);
    // Along itself through the middle: unchanged.
    r = CutLin(LIN{{-5, 5}, {15, 5}}, 1, 2, TEditMove::Shift(2, 0), LL, UR);
    ASSERT_EQ(r.size(), 1u);
    ExpectLin(r[0], -5, 5, 15, 5);
    // Crossing with a sideways shift: five pieces without end types.
    r = CutLin(LIN{{-5, 5}, {15, 5}}, 1, 2, sideways, LL, UR);
    ASSERT_EQ(r.size(), 5u);
    ExpectLin(r[0], -5, 5, 0, 5);
    ExpectLin(r[1], 0, 5, 0, 8);
    ExpectLin(r[2], 0, 8, 10, 8);
    ExpectLin(r[3], 10, 8, 10, 5);
    ExpectLin(r[4], 10, 5, 15, 5);
    for (const TEditPiece &p : r)
        EXPECT_EQ(p.tns + p.tks, 0);
    // Outside: unchanged with its end types.
    r = CutLin(LIN{{20, 20}, {30, 20}}, 3, 3, sideways, LL, UR);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].tns, 3);
}

TEST(CutLin, TurnJoinsWithLinesOrArcs)
{
    // The end (10, 5) is outside a window 0..8; the inside part turns about
    // the origin by 90 degrees.
    const Pnt ur{8, 8};
    TEditPieces r = CutLin(LIN{{2, 0}, {10, 0}}, 1, 1, TEditMove::Rotation({0, 0}, Pi / 2, true), LL, ur);
    ASSERT_EQ(r.size(), 3u);
    ExpectLin(r[0], 0, 2, 0, 8);
    ExpectLin(r[1], 0, 8, 8, 0);
    ExpectLin(r[2], 8, 0, 10, 0);
    r = CutLin(LIN{{2, 0}, {10, 0}}, 1, 1, TEditMove::Rotation({0, 0}, Pi / 2, false), LL, ur);
    ASSERT_EQ(r[1].Kind, ekDug);
    // From the image (0, 8) back to (8, 0): clockwise about the centre.
    EXPECT_FALSE(r[1].D.ORN);
    ExpectPnt(r[1].D.pl1, 0, 8);
    ExpectPnt(r[1].D.pl2, 8, 0);
    ExpectPnt(r[1].D.pl3, 0, 0);
}

TEST(CutOkr, MovesStaysOrSplits)
{
    const TEditMove d = TEditMove::Shift(1, 0);
    TEditPieces r = CutOkr(OKR{{5, 5}, 2}, d, LL, UR);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].Kind, ekOkr);
    ExpectPnt(r[0].O.pl1, 6, 5);
    // Enclosing the window without touching its edges: stays.
    r = CutOkr(OKR{{5, 5}, 20}, d, LL, UR);
    ASSERT_EQ(r.size(), 1u);
    ExpectPnt(r[0].O.pl1, 5, 5);
    EXPECT_DOUBLE_EQ(r[0].O.RO, 20);
    // Crossing the right edge: the part inside moves, joined to the rest.
    r = CutOkr(OKR{{10, 5}, 2}, d, LL, UR);
    ASSERT_EQ(r.size(), 4u);
    int moved = 0, lines = 0;
    for (const TEditPiece &p : r) {
        if (p.Kind == ekLin) {
            ++lines;
            EXPECT_NEAR(std::fabs(p.L.xl2() - p.L.xl1()), 1, 1e-9);
        } else if (p.D.XDC() > 10.5)
            ++moved;
    }
    EXPECT_EQ(lines, 2);
    EXPECT_EQ(moved, 1);
}

TEST(CutDuga, SplitsAlongTheArc)
{
    // The upper half of a circle about (10, 5) from (12, 5) to (8, 5), cut by
    // the right edge at (10, 7): the left sub-arc moves, the right stays.
    const DUGA half{true, {12, 5}, {8, 5}, {10, 5}};
    TEditPieces r = CutDuga(half, 2, 3, TEditMove::Shift(0, 1), LL, UR);
    ASSERT_EQ(r.size(), 3u);
    ASSERT_EQ(r[0].Kind, ekDug);
    ExpectPnt(r[0].D.pl1, 12, 5);
    ExpectPnt(r[0].D.pl2, 10, 7);
    EXPECT_EQ(r[0].tns, 2);
    EXPECT_EQ(r[0].tks, 0);
    ExpectLin(r[1], 10, 7, 10, 8);
    ASSERT_EQ(r[2].Kind, ekDug);
    ExpectPnt(r[2].D.pl1, 10, 8);
    ExpectPnt(r[2].D.pl3, 10, 6);
    EXPECT_EQ(r[2].tks, 3);
    // No crossing: whole when the start is inside, else unchanged.
    r = CutDuga(DUGA{true, {3, 2}, {1, 2}, {2, 2}}, 1, 1, TEditMove::Shift(0, 1), LL, UR);
    ASSERT_EQ(r.size(), 1u);
    ExpectPnt(r[0].D.pl3, 2, 3);
    EXPECT_EQ(r[0].tns, 1);
}

TEST(EditPoints, PointMovesAndRadialMoves)
{
    ExpectPnt(PntMoveLin(LIN{{1, 1}, {20, 1}}, 1, 1, LL, UR).pl1, 2, 2);
    ExpectPnt(PntMoveLin(LIN{{1, 1}, {20, 1}}, 1, 1, LL, UR).pl2, 20, 1);
    ExpectPnt(PntMoveOkr(OKR{{20, 20}, 1}, 1, 1, LL, UR).pl1, 20, 20);
    // Both arc ends inside: a translation; one end: a similar arc.
    DUGA a = PntMoveDuga(DUGA{true, {2, 1}, {1, 2}, {1, 1}}, 1, 0, LL, UR);
    ExpectPnt(a.pl3, 2, 1);
    a = PntMoveDuga(DUGA{true, {11, 0}, {10, 1}, {10, 0}}, -10, 0, {9, -1}, {20, 0.5});
    ExpectPnt(a.pl1, 1, 0);
    EXPECT_NEAR(std::hypot(a.XD1() - a.XDC(), a.YD1() - a.YDC()), std::hypot(a.XD2() - a.XDC(), a.YD2() - a.YDC()),
                1e-9);

    ExpectPnt(RadialLin(LIN{{1, 0}, {20, 0}}, {0, 0}, 2, LL, UR).pl1, 3, 0);
    ExpectPnt(RadialLin(LIN{{1, 0}, {20, 0}}, {0, 0}, 2, LL, UR).pl2, 20, 0);
    EXPECT_DOUBLE_EQ(RadialOkr(OKR{{0, 0}, 2}, {0, 0}, 3).RO, 5);
    ExpectPnt(RadialOkr(OKR{{3, 4}, 2}, {0, 0}, 5).pl1, 6, 8);
    bool concentric = false;
    a = RadialDuga(DUGA{true, {1, 0}, {0, 1}, {0, 0}}, {0, 0}, 1, concentric);
    EXPECT_TRUE(concentric);
    ExpectPnt(a.pl1, 2, 0);
    ExpectPnt(a.pl2, 0, 2);
    ExpectPnt(a.pl3, 0, 0);
    // Off-centre: radius scaled with the chord, centre on the old one's side.
    a = RadialDuga(DUGA{true, {1, 0}, {-1, 0}, {0, 0}}, {0, -10}, 1, concentric);
    EXPECT_FALSE(concentric);
    const double r1 = std::hypot(a.XD1() - a.XDC(), a.YD1() - a.YDC());
    const double chord = std::hypot(a.XD2() - a.XD1(), a.YD2() - a.YD1());
    EXPECT_NEAR(r1, chord / 2, 1e-9);
}
