/*
 * Builds section lines and roughness signs and checks the strokes, arrows, circles and texts they
 * consist of. A section line always begins with its strokes; arrows and letters follow only when a
 * letter is given, the end arrow before the start arrow. One test goes through the drawing
 * generator's entry point, which places the sign into the layer itself. Another runs a round trip,
 * building roughness signs and recovering their three texts from position alone, so builder and
 * reader have to agree on the layout.
 */
#include "SignFixture.h"

#include "draft2d/model/geom.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

class SectionSignTest : public SignTest
{
protected:
    // Path must not be empty, since its first vertex serves as the sign's insertion point.
    TSpecznak &Section(std::vector<Pnt> Path, const Pnt &Side, const QString &Letter)
    {
        return Make(40, Path.front(), [&] { BuildSectionLine(true, Path, Side, Letter); });
    }
    // The texts are handed to the builder in reverse order, T3 first. P1 to P2 gives the axis of
    // the sign, and Surface is an angle in radians.
    TSpecznak &Roughness(int Number, const Pnt &P1, const Pnt &P2, double Surface, const QString &T1,
                         const QString &T2 = {}, const QString &T3 = {})
    {
        return Make(Number, P1, [&] { BuildRoughnessSign(SignCode(Number), true, P1, T3, T2, T1, P2, Surface); });
    }
    static Pnt At(const Pnt &P, double Degrees, double Dist)
    {
        Pnt q;
        PolarPnt(P, q, Degrees * M_PI / 180, Dist);
        return q;
    }
};

TEST_F(SectionSignTest, StraightPathGivesTwoStrokesBeyondItsEnds)
{
    TSpecznak &s = Section({{0, 0}, {50, 0}}, Pnt{25, 20}, "");
    ASSERT_EQ(Kinds(s), "ll");
    // Each stroke is 10 long and starts 3 outside the path, so it covers -3 to 7 at one end and 53
    // back to 43 at the other.
    EXPECT_TRUE(SignPntNear(Line(s, 0).pl1, -3, 0));
    EXPECT_TRUE(SignPntNear(Line(s, 0).pl2, 7, 0));
    EXPECT_TRUE(SignPntNear(Line(s, 1).pl1, 53, 0));
    EXPECT_TRUE(SignPntNear(Line(s, 1).pl2, 43, 0));
    for (int i : {0, 1}) {
        EXPECT_EQ(El(s, i).tipl, 8);
        EXPECT_EQ(El(s, i).tolst, 1.5);
        EXPECT_EQ(El(s, i).ColorEl, DraftState().LineTypeColors[8]);
    }
}

TEST_F(SectionSignTest, BendAddsTwoShortStrokes)
{
    TSpecznak &s = Section({{0, 0}, {50, 0}, {50, 40}}, Pnt{60, 40}, "");
    ASSERT_EQ(Kinds(s), "llll");
    EXPECT_NEAR(Len(Line(s, 0)), 10, 1e-9);
    EXPECT_NEAR(Len(Line(s, 1)), 5, 1e-9);
    EXPECT_NEAR(Len(Line(s, 2)), 5, 1e-9);
    EXPECT_NEAR(Len(Line(s, 3)), 10, 1e-9);
    // Both short strokes start at the bend and run 5 along its two segments. The end stroke
    // follows the last segment, so it starts at 40 + 3 = 43.
    EXPECT_TRUE(SignPntNear(Line(s, 1).pl1, 50, 0));
    EXPECT_TRUE(SignPntNear(Line(s, 2).pl1, 50, 0));
    EXPECT_TRUE(SignPntNear(Line(s, 3).pl1, 50, 43));
}

TEST_F(SectionSignTest, ArrowsLieOnTheSideOfTheSidePointAndTurnWithTheLastSegment)
{
    TSpecznak &s = Section({{0, 0}, {50, 0}}, Pnt{25, 20}, "a");
    ASSERT_EQ(Kinds(s), "llltlt");
    // The end arrow first: from the last vertex, 15 mm up, end type 1 at it.
    EXPECT_TRUE(SignPntNear(Line(s, 2).pl1, 50, 0));
    EXPECT_TRUE(SignPntNear(Line(s, 2).pl2, 50, 15));
    EXPECT_EQ(El(s, 2).tipns, 1);
    EXPECT_EQ(El(s, 2).tipl, 1);
    EXPECT_TRUE(SignPntNear(Line(s, 4).pl2, 0, 15));
    // Letters beside the arrows, away from the path, at three quarters.
    EXPECT_EQ(Text(s, 3).txt, "a");
    // Three quarters of the 15 mm arrow is 11.25, less half the text height of 3.5 to centre the
    // letter on it. The gap to the arrow is 1 on both sides, so the start letter is also moved
    // left by its own width.
    EXPECT_TRUE(SignPntNear(Text(s, 3).tp, 51, 11.25 - 1.75));
    EXPECT_TRUE(SignPntNear(Text(s, 5).tp, -1 - SignTextWidth("a"), 11.25 - 1.75));

    // The last vertex moved up: the side point turns with the last segment.
    Pnt side{25, 20};
    // RotateAbout changes the point in place: (25, 20) becomes (-20, 25), which is left of the
    // upward path, so the arrows now point to negative x.
    RotateAbout(side, Pnt{0, 0}, M_PI / 2);
    EXPECT_TRUE(SignPntNear(side, -20, 25));
    TSpecznak &t = Section({{0, 0}, {0, 50}}, side, "a");
    EXPECT_TRUE(SignPntNear(Line(t, 2).pl2, -15, 50));
    EXPECT_TRUE(SignPntNear(Line(t, 4).pl2, -15, 0));
}

TEST_F(SectionSignTest, StraightCutOfTheDrawingGenerator)
{
    BuildSectionMarks(Layer(), Pnt{0, 0}, "Б", 0, 20);
    auto &s = static_cast<TSpecznak &>(*Layer().Items(Layer().Count() - 1));
    EXPECT_EQ(s.nomspc, 40);
    EXPECT_TRUE(SignPntNear(s.Tp, 0, -29));
    ASSERT_EQ(Kinds(s), "llltlt");
    // The end of the cut lies at y 29, that is 9 beyond the 20 passed in. Its stroke reaches 3
    // further out to 32 and 7 inwards to 22, again 10 long.
    EXPECT_TRUE(SignPntNear(Line(s, 0).pl1, 0, 22));
    EXPECT_TRUE(SignPntNear(Line(s, 0).pl2, 0, 32));
    EXPECT_TRUE(SignPntNear(Line(s, 2).pl1, 0, 29));
    EXPECT_TRUE(SignPntNear(Line(s, 2).pl2, -15, 29));
    EXPECT_EQ(El(s, 2).tipns, 1);
}

TEST_F(SectionSignTest, RoughnessVariantsDrawTheirBarsAndCircles)
{
    TSpecznak &s45 = Roughness(45, Pnt{0, 0}, Pnt{0, 10}, 0, "Ra");
    ASSERT_EQ(Kinds(s45), "lllct");
    // Short leg to the right of the axis at 5 mm height, long leg up to 10.
    EXPECT_NEAR(Line(s45, 0).pl2.yp, 5, 1e-3);
    EXPECT_NEAR(Line(s45, 1).pl2.yp, 10, 1e-3);
    // The bar is as long as the long leg's sideways run at height 10, which is 10 / 1.732 or about
    // 5.77.
    EXPECT_NEAR(Len(Line(s45, 2)), 10 / 1.732, 1e-9);
    EXPECT_TRUE(SignPntNear(Circle(s45, 3).pl1, Line(s45, 1).pl2.xp, Line(s45, 1).pl2.yp));

    TSpecznak &s43 = Roughness(43, Pnt{0, 0}, Pnt{0, 10}, 0, "");
    ASSERT_EQ(Kinds(s43), "llc");
    // Sign 43 has its circle between the legs, centred on the axis at height 4 with radius 2,
    // whereas sign 45 has it at the tip of the long leg.
    EXPECT_TRUE(SignPntNear(Circle(s43, 2).pl1, 0, 4));
    EXPECT_NEAR(Circle(s43, 2).RO, 2, 1e-12);

    TSpecznak &s41 = Roughness(41, Pnt{0, 0}, Pnt{0, 10}, 0, "", "", "");
    EXPECT_EQ(Kinds(s41), "ll");
    TSpecznak &s46 = Roughness(46, Pnt{0, 0}, Pnt{0, 10}, 0, "");
    EXPECT_EQ(Kinds(s46), "llcc");
}

TEST_F(SectionSignTest, RoughnessTextsReadBackByTheirPlaces)
{
    // The cases vary what moves the texts about: the sign number, the text height, a sign pointing
    // down, and a surface turned by 90 degrees.
    struct
    {
        int Number;
        double Height;
        Pnt P2;
        double Surface;
    } const cases[] = {{41, 3.5, {0, 10}, 0}, {42, 3.5, {0, 10}, 0}, {42, 5, {0, 10}, 0},
                       {42, 5, {0, -10}, 0},  {41, 2.5, {10, 0}, M_PI / 2}, {42, 1, {0, 10}, 0}};
    for (const auto &c : cases) {
        // The builder reads the height from the shared state, so it must be set before the sign is
        // built.
        s.ParRazmer80.htxtrn = c.Height;
        TSpecznak &sg = Roughness(c.Number, Pnt{0, 0}, c.P2, c.Surface, "1", "2", "3");
        const std::string kinds = Kinds(sg);
        ASSERT_EQ(std::count(kinds.begin(), kinds.end(), 't'), 3);
        QString t1, t2, t3;
        // The reader is given the tip of the first leg as its reference point and has to tell the
        // texts apart by where they stand around it.
        ReadBackRoughnessTexts(sg, Line(sg, 0).pl2, t1, t2, t3);
        EXPECT_EQ(t1, "1") << c.Number << " h " << c.Height << " " << c.P2.yp;
        EXPECT_EQ(t2, "2") << c.Number << " h " << c.Height << " " << c.P2.yp;
        EXPECT_EQ(t3, "3") << c.Number << " h " << c.Height << " " << c.P2.yp;
        // The texts run along the surface and read from left to right.
        const double slope = Text(sg, Count(sg) - 1).nakstr;
        // Readable angles are 0 to 90 and 270 to 360 degrees; the small margin lets exactly
        // vertical text pass in spite of rounding. The last element is a text in each of these
        // signs.
        EXPECT_TRUE(slope < M_PI / 2 + 1e-9 || slope > 3 * M_PI / 2 - 1e-9);
    }
}

} // namespace
