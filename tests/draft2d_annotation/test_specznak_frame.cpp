/*
 * Checks the geometry of leader signs whose text sits in a box or in a run of bordered cells.
 * Framed and Note hand a builder to the fixture's Make; the tests then compare Kinds, a string
 * with l for a line and t for a text, before they pick elements by index. Widths follow the text
 * with 10 as the least, and the heights rest on a text height of 3.5, which makes a box 8.5 high.
 */
#include "SignFixture.h"

#include "draft2d/model/geom.h"

#include <vector>

namespace {

class FramedSignTest : public SignTest
{
protected:
    TSpecznak &Framed(int Number, std::vector<Pnt> Points, const QString &Text)
    {
        // The first point is the sign's anchor, so Points must not be empty.
        return Make(Number, Points.front(), [&] { BuildFramedLeader(true, Number, Points, Text); });
    }
    TSpecznak &Note(int Number, std::vector<Pnt> Points, const Pnt &Dir, const std::array<QString, 4> &Texts)
    {
        return Make(Number, Points.front(), [&] { BuildNoteLeader(true, Number, Points, Dir, Texts); });
    }
    // The lower left corner and size of the box of a framed sign (its last
    // four lines).
    static void Box(const TSpecznak &S, Pnt &Corner, double &W, double &H)
    {
        // Counting from the end makes the number of leader segments before the box irrelevant;
        // sign 22 has none.
        const int n = Count(S);
        const LIN &bottom = Line(S, n - 4), &right = Line(S, n - 3);
        Corner = bottom.pl1;
        W = bottom.pl2.xp - bottom.pl1.xp;
        H = right.pl2.yp - right.pl1.yp;
    }
};

TEST_F(FramedSignTest, NarrowTextGetsATenMillimetreBoxCentred)
{
    const QString text = "1";
    const double w = SignTextWidth(text);
    // A box is the text plus 2 on each side but at least 10 wide, so the minimum takes over below
    // a text width of 6 and the text is then centred.
    ASSERT_LT(w, 6);
    TSpecznak &s = Framed(20, {{-20, -10}, {0, 0}}, text);
    ASSERT_EQ(Kinds(s), "ltllll");
    EXPECT_EQ(El(s, 0).tipns, 13);
    Pnt c;
    double bw = 0, bh = 0;
    Box(s, c, bw, bh);
    EXPECT_NEAR(bw, 10, 1e-9);
    EXPECT_NEAR(bh, 3.5 + 5, 1e-9);
    EXPECT_TRUE(SignPntNear(c, 0, 0));   // up and right of the anchor
    EXPECT_TRUE(SignPntNear(Text(s, 1).tp, (10 - w) / 2, 2.5));

    const QString wide = "1234567890";
    TSpecznak &l = Framed(21, {{-20, -10}, {0, 0}}, wide);
    EXPECT_EQ(El(l, 0).tipns, 1);
    Box(l, c, bw, bh);
    EXPECT_NEAR(bw, SignTextWidth(wide) + 4, 1e-9);
    EXPECT_TRUE(SignPntNear(Text(l, 1).tp, 2, 2.5));
}

TEST_F(FramedSignTest, TheLastSegmentPlacesTheBox)
{
    struct
    {
        // The segment runs from here to the anchor at the origin. From {20, 20} it goes left and
        // down: Wk = -2 and Hk = -1 put the corner at (-10, -8.5) for a box of 10 by 8.5, so its
        // upper right corner meets the anchor.
        Pnt From;
        double X, Y;   // corner relative to the anchor (W box width, H box height)
        int Wk, Hk;    // multiples: X = Wk * W / 2 + X, Y = Hk * ...
    } const cases[] = {
        {{20, 20}, 0, 0, -2, -1},   // left and down: below left
        {{0, 20}, 0, 0, -1, -1},    // straight down: centred below
        {{0, -20}, 0, 0, -1, 0},    // straight up: centred above
        {{20, 0}, 0, -3.5, -2, 0},  // to the left: a text height down
        {{-20, 0}, 0, -3.5, 0, 0},  // to the right
        {{-20, 20}, 0, 0, 0, -1},   // right and down
    };
    for (const auto &c : cases) {
        TSpecznak &s = Framed(20, {c.From, {0, 0}}, "1");
        Pnt corner;
        double w = 0, h = 0;
        Box(s, corner, w, h);
        EXPECT_TRUE(SignPntNear(corner, c.X + c.Wk * w / 2, c.Y + c.Hk * h)) << c.From.xp << " " << c.From.yp;
    }
}

TEST_F(FramedSignTest, SignTwentyTwoHasNoLeader)
{
    TSpecznak &s = Framed(22, {{5, 5}}, "AB");
    ASSERT_EQ(Kinds(s), "tllll");
    EXPECT_TRUE(SignPntNear(Line(s, 1).pl1, 5, 5));
}

TEST_F(FramedSignTest, NoteFrameCellsAndTheirBorders)
{
    // The empty second text gets no cell, so three cells are drawn, not four. The text with &
    // marks is set at 0.7 of the height on the same baseline, yet NoteSignTextHeight must still
    // report the full 3.5.
    const std::array<QString, 4> texts{"1", "", "&3&2", "1234567890"};
    TSpecznak &s = Note(24, {{-20, -20}, {0, 0}}, {1, 1}, texts);
    // Leader, left border, then a text and a border per cell, lower and upper border.
    ASSERT_EQ(Kinds(s), "lltltltlll");
    EXPECT_EQ(El(s, 0).tipns, 13);
    const double c1 = 10, c3 = SignTextWidth("&3&2") < 6 ? 10 : SignTextWidth("&3&2") + 4;
    const double c4 = SignTextWidth("1234567890") + 4;
    const double L = c1 + c3 + c4;
    EXPECT_TRUE(SignPntNear(Line(s, 1).pl1, 0, 0));
    EXPECT_TRUE(SignPntNear(Line(s, 3).pl1, c1, 0));
    EXPECT_TRUE(SignPntNear(Line(s, 5).pl1, c1 + c3, 0));
    EXPECT_TRUE(SignPntNear(Line(s, 8).pl2, L, 0));
    EXPECT_TRUE(SignPntNear(Line(s, 9).pl1, L, 8.5));
    EXPECT_NEAR(Text(s, 2).hsim, 3.5, 1e-12);
    EXPECT_NEAR(Text(s, 4).hsim, 0.7 * 3.5, 1e-12);
    EXPECT_NEAR(Text(s, 4).tp.yp, 2.5, 1e-12);
    EXPECT_NEAR(Text(s, 6).tp.xp, c1 + c3 + 2, 1e-9);
    EXPECT_NEAR(NoteSignTextHeight(s), 3.5, 1e-12);
}

TEST_F(FramedSignTest, UprightNoteFrameTurnsItsTextsAndKeepsTheirHeight)
{
    // The cells now stack upwards from the anchor's level. Baselines lie 2.5 to the left of the
    // right border, at x = 6, and the text with & marks is not reduced here as it is in sign 24.
    const std::array<QString, 4> texts{"&3&2", "5", "", ""};
    TSpecznak &s = Note(28, {{-20, -20}, {0, 0}}, {1, 1}, texts);
    ASSERT_EQ(Kinds(s), "lltltlll");
    EXPECT_EQ(El(s, 0).tipns, 13);
    // Right and up: the lower right corner h + 5 right of the anchor.
    EXPECT_TRUE(SignPntNear(Line(s, 1).pl1, 8.5, 0));
    for (int i : {2, 4}) {
        EXPECT_NEAR(Text(s, i).nakstr, M_PI / 2, 1e-12);
        EXPECT_NEAR(Text(s, i).hsim, 3.5, 1e-12);
        EXPECT_NEAR(Text(s, i).tp.xp, 8.5 - 2.5, 1e-12);
    }
    const auto cell = [](const QString &t) { return SignTextWidth(t) < 6 ? 10 : SignTextWidth(t) + 4; };
    EXPECT_TRUE(SignPntNear(Line(s, 6).pl2, 8.5, cell("&3&2") + cell("5")));
}

TEST_F(FramedSignTest, NoteFrameDirections)
{
    struct
    {
        int Number;
        Pnt Dir;
        // One cell of "1" is 10 by 8.5. Sign 23 starts at its lower left corner, so left and down
        // gives (-10, -8.5); sign 27 is turned and starts at its lower right, so right and down
        // gives (8.5, -10). A zero direction counts as right and up.
        double X, Y;   // the frame's first border start
    } const cases[] = {
        {23, {1, 1}, 0, 0},      {23, {-1, 1}, -10, 0},   {23, {-1, -1}, -10, -8.5}, {23, {1, -1}, 0, -8.5},
        {27, {1, 1}, 8.5, 0},    {27, {-1, 1}, 0, 0},     {27, {-1, -1}, 0, -10},    {27, {1, -1}, 8.5, -10},
        {23, {0, 0}, 0, 0},
    };
    for (const auto &c : cases) {
        TSpecznak &s = Note(c.Number, {{0, 0}}, c.Dir, {"1", "", "", ""});
        ASSERT_EQ(Kinds(s), "ltlll") << c.Number;
        EXPECT_TRUE(SignPntNear(Line(s, 0).pl1, c.X, c.Y)) << c.Number << " " << c.Dir.xp << " " << c.Dir.yp;
    }
}

TEST_F(FramedSignTest, AllTextsEmptyGiveNoBorders)
{
    // With no cell to draw only the two leader segments remain, and just the outer one carries an
    // end mark value.
    TSpecznak &s = Note(25, {{-20, -20}, {-5, 0}, {0, 0}}, {1, 1}, {});
    EXPECT_EQ(Kinds(s), "ll");
    EXPECT_EQ(El(s, 0).tipns, 1);
    EXPECT_EQ(El(s, 1).tipns, 0);
}

} // namespace
