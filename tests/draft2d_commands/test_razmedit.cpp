// The geometry of edited dimensions on the working state: the 15-degree
// snap, the angular arc between two lines (small and large, the brackets of
// the cut points, the arrow kind of short arcs, strokes for hidden extension
// lines), the text direction along the arc with its forbidden zone, the
// dimensions of a common line, the rebuild from a common base and the
// radius leader with and without its break.
#include "RazmFixtures.h"

#include "draft2d/commands/RazmEdit.h"
#include "draft2d/model/geom.h"

#include <cmath>
#include <numbers>

namespace {

Pnt RazmEdAt(double Deg, double R, const Pnt &C = {})
{
    const double a = Deg * std::numbers::pi / 180;
    return {C.xp + R * std::cos(a), C.yp + R * std::sin(a)};
}

bool RazmEdNear(const Pnt &A, const Pnt &B, double Eps = 1e-6)
{
    return std::fabs(A.xp - B.xp) <= Eps && std::fabs(A.yp - B.yp) <= Eps;
}

} // namespace

TEST(RazmEditGeometry, OrthoSnapTable)
{
    struct TCase
    {
        double Deg;
        bool SameX, SameY;
    };
    const TCase cases[] = {
        {80, true, false}, {74, false, false}, {10, false, true}, {-10, false, true},  {100, true, false},
        {170, false, true}, {255, false, false}, {266, true, false}, {345.6, false, true}, {345.4, false, false},
        {15, false, false}, {14.6, false, false},   // whole degrees: 15 is out of reach
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Deg);
        const Pnt p{10, 20};
        const Pnt q0 = RazmEdAt(c.Deg, 50, p);
        Pnt q = q0;
        RazmOrthoSnap(p, q);
        if (c.SameX)
            EXPECT_EQ(q.xp, p.xp);
        else
            EXPECT_EQ(q.xp, q0.xp);
        if (c.SameY)
            EXPECT_EQ(q.yp, p.yp);
        else
            EXPECT_EQ(q.yp, q0.yp);
    }
}

TEST(RazmEditGeometry, ParallelLinesDoNotCross)
{
    Pnt v;
    EXPECT_FALSE(RazmLinesCrossing({{0, 0}, {10, 0}}, {{0, 5}, {-10, 5}}, v));
    EXPECT_FALSE(RazmLinesCrossing({{0, 0}, {0, 0}}, {{0, 5}, {-10, 5}}, v));
    ASSERT_TRUE(RazmLinesCrossing({{10, 0}, {20, 0}}, {{0, 10}, {0, 20}}, v));
    EXPECT_TRUE(RazmEdNear(v, {0, 0}));
}

class RazmAngleArc : public RazmPlaceTest
{
protected:
    // Extension lines along +x and +y from 40 out towards the crossing at O.
    void SetLines(int Type1 = 2, int Type2 = 2)
    {
        Primitiv &x1 = RazmRecord(rrExt1), &x2 = RazmRecord(rrExt2);
        x1.L = {{40, 0}, {25, 0}};
        x1.tl = uint16_t(Type1);
        x2.L = {{0, 40}, {0, 25}};
        x2.tl = uint16_t(Type2);
        DraftState().KomPoints[4] = {0, 0};
    }
    DUGA Arc(const Pnt &C, bool Small)
    {
        SetLines();
        DraftState().KomPoints[3] = C;
        BuildAngleRazmArc(true, Small);
        return RazmRecord(rrLine).D;
    }
};

// Lines crossing at right angles, the cursor in the upper right quadrant:
// the small arc is the quarter there, the large one the other three.
TEST_F(RazmAngleArc, SmallAndLargeArc)
{
    const DUGA s = Arc(RazmEdAt(30, 20), true);
    EXPECT_NEAR(DugaAngle(s), std::numbers::pi / 2, 1e-9);
    EXPECT_NEAR(DugaMiddle(s).xp, DugaMiddle(s).yp, 1e-9);
    EXPECT_GT(DugaMiddle(s).xp, 0);
    Layer.AllClear();
    const DUGA l = Arc(RazmEdAt(30, 20), false);
    EXPECT_NEAR(DugaAngle(l), 3 * std::numbers::pi / 2, 1e-9);
    EXPECT_LT(DugaMiddle(l).xp, 0);
    // Both extension lines, then the arc, which holds the angle.
    ASSERT_EQ(Layer.Count(), 3);
    EXPECT_EQ(Layer.Items(2)->nom, ekDug);
    EXPECT_NEAR(RazmRecord(rrLine).max, 270, 1e-9);
}

// A cursor exactly on a cut point's direction takes the first bracket that
// holds it; below the first and above the last cut the arc closes the circle.
TEST_F(RazmAngleArc, CursorOnACutDirectionTakesTheFirstBracket)
{
    struct TCase
    {
        double Deg, From, To;
    };
    const TCase cases[] = {{90, 0, 90}, {180, 90, 180}, {0, 270, 0}, {315, 270, 0}, {135, 90, 180}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Deg);
        Layer.AllClear();
        const DUGA d = Arc(RazmEdAt(c.Deg, 20), true);
        const double from = std::fmod(PntAngle(d.pl3, d.pl1) * 180 / std::numbers::pi + 360, 360);
        const double to = std::fmod(PntAngle(d.pl3, d.pl2) * 180 / std::numbers::pi + 360, 360);
        EXPECT_NEAR(from, c.From, 1e-9);
        EXPECT_NEAR(to, c.To, 1e-9);
    }
}

// An arc of 30 degrees whose chord is 10 mm takes arrow kind 2 for kind 1;
// a longer chord keeps kind 1.
TEST_F(RazmAngleArc, ShortArcTurnsItsArrows)
{
    DraftState().ParRazmer80.strraz = 1;
    for (double chord : {10.0, 20.0}) {
        SCOPED_TRACE(chord);
        Layer.AllClear();
        const double R = chord / (2 * std::sin(std::numbers::pi / 12));
        Primitiv &x1 = RazmRecord(rrExt1), &x2 = RazmRecord(rrExt2);
        x1.L = {RazmEdAt(0, R + 20), RazmEdAt(0, 5)};
        x1.tl = 2;
        x2.L = {RazmEdAt(30, R + 20), RazmEdAt(30, 5)};
        x2.tl = 2;
        DraftState().KomPoints[4] = {0, 0};
        DraftState().KomPoints[3] = RazmEdAt(15, R);
        BuildAngleRazmArc(true, true);
        ASSERT_EQ(Layer.Count(), 3);
        const TElement *arc = Layer.Items(2);
        EXPECT_EQ(arc->tipns, chord < 14 ? 2 : 1);
        EXPECT_EQ(arc->tipks, chord < 14 ? 2 : 1);
    }
}

// An extension line of line type 0 becomes a stroke across the arc, 2 x gap
// long; a drawn one runs from its start to the gap beyond the arc.
TEST_F(RazmAngleArc, HiddenExtensionLineBecomesAStroke)
{
    SetLines(0, 2);
    DraftState().KomPoints[3] = RazmEdAt(45, 20);
    BuildAngleRazmArc(true, true);
    ASSERT_EQ(Layer.Count(), 3);
    Primitiv a, b;
    Layer.Items(0)->DaiGeom(a);
    Layer.Items(1)->DaiGeom(b);
    EXPECT_NEAR(PntDistance(a.L.pl1, a.L.pl2), 4, 1e-9);
    EXPECT_TRUE(RazmEdNear(a.L.pl1, {18, 0}) && RazmEdNear(a.L.pl2, {22, 0}));
    EXPECT_TRUE(RazmEdNear(b.L.pl1, {0, 40}) && RazmEdNear(b.L.pl2, {0, 18}));
}

// The text direction along the arc and the forbidden zone: 100 and 280
// degrees are refused (the text goes onto a shelf), 45 is not.
TEST_F(RazmAngleArc, TextDirectionAndForbiddenZone)
{
    struct TCase
    {
        double TextAt;    // direction of the text point from the centre
        int Direction;
        bool Forbidden;
    };
    const TCase cases[] = {{10, 280, true}, {190, 280, true}, {-45, 45, false}, {45, 315, false}, {0, 90, false},
                           {30, 300, false}, {25, 295, true}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.TextAt);
        bool forbidden = false;
        EXPECT_EQ(AngleRazmTextDirection(c.TextAt * std::numbers::pi / 180, forbidden), c.Direction);
        EXPECT_EQ(forbidden, c.Forbidden);
    }
    Texts(QStringLiteral("90°"));
    const DUGA d = Arc(RazmEdAt(45, 20), true);
    (void)d;
    const int count = Layer.Count();
    DraftState().KomPoints[5] = RazmEdAt(10, 30);
    DraftState().RazmOnShelf = false;
    EXPECT_FALSE(PlaceAngleRazmText(true));
    EXPECT_TRUE(DraftState().RazmOnShelf);
    EXPECT_EQ(Layer.Count(), count);
    DraftState().RazmOnShelf = false;
    DraftState().KomPoints[5] = RazmEdAt(60, 30);
    EXPECT_TRUE(PlaceAngleRazmText(true));
    EXPECT_EQ(Layer.Count(), count + 1);
    EXPECT_EQ(Layer.Items(count)->nom, ekText);
}

// Dimensions on one common line: the first stores the run direction, the
// next ones start at the common base; one against the run is not built, nor
// one whose origin lies on its own extension direction.
TEST_F(RazmPlaceTest, CommonLineChain)
{
    TDraftState &s = DraftState();
    s.RazmSubKind = 3;
    s.KomPoints[1] = {0, 0};
    s.KomPoints[2] = {30, 0};
    s.KomPoints[3] = {30, 20};
    ASSERT_TRUE(BuildFastRazmLines(true, 4, 1));
    EXPECT_TRUE(RazmEdNear(RazmRecord(rrExt1).pl, {1, 0}));
    EXPECT_NEAR(RazmRecord(rrLine).max, 30, 1e-9);
    EXPECT_EQ(Layer.Count(), 3);
    for (double x : {50.0, 80.0}) {
        s.KomPoints[2] = {x, 0};
        s.KomPoints[3] = {x, 20};
        ASSERT_TRUE(BuildFastRazmLines(true, 4, 1));
        EXPECT_NEAR(RazmRecord(rrLine).max, x, 1e-9);
        EXPECT_TRUE(RazmEdNear(RazmRecord(rrText3).L.pl1, {0, 20}));
        EXPECT_TRUE(RazmEdNear(RazmRecord(rrText3).L.pl2, {x, 20}));
    }
    const int count = Layer.Count();
    EXPECT_EQ(count, 7);
    s.KomPoints[2] = {-10, 0};
    s.KomPoints[3] = {-10, 20};
    EXPECT_FALSE(BuildFastRazmLines(true, 4, 1));
    s.KomPoints[1] = {0, 0};
    s.KomPoints[2] = {0, 10};
    s.KomPoints[3] = {0, 20};
    EXPECT_FALSE(BuildFastRazmLines(true, 4, 1));
    EXPECT_EQ(Layer.Count(), count);
}

// A dimension from a common base moved: not aligned, the lines stay square
// to the old dimension line; its second origin on the dimension line gives a
// second extension line of length 0, drawn as a stub.
TEST_F(RazmPlaceTest, CommonBaseRebuild)
{
    TDraftState &s = DraftState();
    s.RazmSubKind = 4;
    Primitiv &line = RazmRecord(rrLine);
    line.npr = ekLin;
    line.L = {{40, 20}, {0, 20}};
    RazmRecord(rrExt1).L = {{0, 0}, {0, 20}};
    s.KomPoints[1] = {0, 0};
    s.KomPoints[2] = {50, 5};
    s.KomPoints[3] = {45, 30};
    MoveLinearRazmLine(true);
    ASSERT_EQ(Layer.Count(), 3);
    Primitiv d;
    Layer.Items(2)->DaiGeom(d);
    EXPECT_TRUE(RazmEdNear(d.L.pl1, {50, 30}) && RazmEdNear(d.L.pl2, {0, 30}));
    EXPECT_NEAR(line.max, 50, 1e-9);
    Layer.AllClear();
    line.L = {{40, 20}, {0, 20}};
    s.KomPoints[2] = {30, 20};
    s.KomPoints[3] = {30, 20};
    MoveLinearRazmLine(true);
    ASSERT_EQ(Layer.Count(), 3);
    EXPECT_EQ(Layer.Items(1)->tipl, 10);
    Primitiv e2;
    Layer.Items(1)->DaiGeom(e2);
    EXPECT_NEAR(PntDistance(e2.L.pl1, e2.L.pl2), 2, 1e-9);
}

// The leader of a radius with a break (kind 4): a leader shorter than one
// and a half text lengths gets none; a long one gets its first third, the
// 5 mm stroke and the parallel piece.
TEST_F(RazmPlaceTest, RadiusLeaderBreak)
{
    TDraftState &s = DraftState();
    s.RazmKind = 4;
    for (double len : {12.0, 60.0}) {
        SCOPED_TRACE(len);
        Layer.AllClear();
        Texts(QStringLiteral("R20"));   // 9 wide
        AddLin(&Layer, s.CurrentColor, 2, 1, 0, -1, LIN{{20, 0}, {0, 0}});
        Primitiv &line = RazmRecord(rrLine);
        line.pl = {20, 0};
        line.adres = 0;
        line.O = OKR{{0, 0}, 20};
        line.L = {{20, 0}, {20 + len, 0}};
        PlaceRadiusRazmStep(3);
        const bool broken = len / 3 + 9 <= len;
        int lines = 0;
        for (int i = 0; i < Layer.Count(); ++i)
            lines += Layer.Items(i)->nom == ekLin;
        EXPECT_EQ(lines, broken ? 3 : 1);
        Primitiv first;
        Layer.Items(0)->DaiGeom(first);
        EXPECT_NEAR(PntDistance(first.L.pl1, first.L.pl2), broken ? len / 3 : len, 1e-9);
    }
}
