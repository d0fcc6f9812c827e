/*
 * Checks signs made of a leader, a bend and a shelf with up to four texts, along with their
 * read-back. Most tests go through Leader, which builds a sign from start, bend and shelf
 * direction; the expected places are worked out from SignTextWidth, a gap of 2 and a text height
 * of 3.5. Texts 1 and 2 belong to the shelf, 3 and 4 to the leader, and the leader's angle and the
 * sign's number decide whether the last two are drawn.
 */
#include "SignFixture.h"

#include "draft2d/model/geom.h"

namespace {

class LeaderSignTest : public SignTest
{
protected:
    // Sign Number with its leader P1-P2 and shelf towards P3.
    TSpecznak &Leader(int Number, const Pnt &P1, const Pnt &P2, const Pnt &P3, const QString &T1,
                      const QString &T2, const QString &T3 = {}, const QString &T4 = {})
    {
        return Make(Number, P1, [&] { BuildLeaderShelfSign(Number, P1, P2, P3, T1, T2, T3, T4, 1, 0); });
    }
    static Pnt At(const Pnt &P, double Degrees, double Dist)
    {
        Pnt q;
        PolarPnt(P, q, Degrees * M_PI / 180, Dist);
        return q;
    }
};

TEST_F(LeaderSignTest, SignTableCountsTheDialogFields)
{
    // The zone flag takes sign 5 from four fields to two, the pair along the leader, while signs
    // 30 and 42 keep all of theirs.
    struct
    {
        int Number;
        bool Zone;
        int Fields;
    } const cases[] = {{1, false, 4}, {5, false, 4}, {5, true, 2},   {11, true, 2},  {12, false, 2}, {18, false, 2},
                       {47, false, 2}, {23, false, 4}, {30, true, 4}, {35, false, 3}, {38, true, 2},  {41, false, 3},
                       {42, true, 3},  {43, false, 1}, {19, false, 1}, {20, false, 1}, {39, false, 1}, {52, false, 1}};
    for (const auto &c : cases)
        EXPECT_EQ(SignTextFieldCount(c.Number, c.Zone), c.Fields) << c.Number << " zone " << c.Zone;
    for (int n : {34, 48, 49, 0, 53})
        EXPECT_FALSE(SignEditable(n)) << n;
    for (int n : {1, 19, 22, 30, 33, 40, 46, 47, 51, 52})
        EXPECT_TRUE(SignEditable(n)) << n;
}

TEST_F(LeaderSignTest, ForbiddenZoneLiesStrictlyBetweenItsBounds)
{
    // The zones are 90 to 120 and 270 to 300 degrees with the bounds left out. Angles wrap round,
    // so -80 counts as 280 and lies inside. The bounds pass through radians here and must still
    // come out as outside.
    struct
    {
        double Degrees;
        bool In;
    } const cases[] = {{90, false}, {91, true},   {119, true},  {120, false}, {270, false},
                       {285, true}, {300, false}, {-80, true},  {200, false}, {0, false}};
    for (const auto &c : cases)
        EXPECT_EQ(InForbiddenZone(c.Degrees * M_PI / 180), c.In) << c.Degrees;
    EXPECT_TRUE(InForbiddenZoneDeg(100));
    EXPECT_FALSE(InForbiddenZoneDeg(120));
    EXPECT_TRUE(InForbiddenZoneDeg(-70));
}

TEST_F(LeaderSignTest, SignsTwelveToEighteenNeverShowLeaderTexts)
{
    // This leader leaves the bend at about 214 degrees, outside both zones, so it is the number
    // alone that drops texts 3 and 4. Sign 5 with the same points shows all four.
    for (int n : {12, 15, 18}) {
        TSpecznak &s = Leader(n, Pnt{-30, -20}, Pnt{0, 0}, Pnt{10, 0}, "A", "B", "C", "D");
        EXPECT_EQ(Kinds(s), "lltt") << n;
    }
    TSpecznak &s = Leader(5, Pnt{-30, -20}, Pnt{0, 0}, Pnt{10, 0}, "A", "B", "C", "D");
    EXPECT_EQ(Kinds(s), "lltttt");
}

TEST_F(LeaderSignTest, LeaderInTheForbiddenZoneDropsItsTexts)
{
    const Pnt P2{0, 0};
    const Pnt P1 = At(P2, 100, 30);
    TSpecznak &s = Leader(5, P1, P2, Pnt{10, 0}, "A", "B", "C", "D");
    EXPECT_EQ(Kinds(s), "lltt");
    // The dialog's field count must agree with what is drawn. The angle is taken from the bend
    // towards the leader's start; the opposite direction would give another angle.
    EXPECT_EQ(SignTextFieldCount(5, InForbiddenZone(PntAngle(P2, P1))), 2);
}

TEST_F(LeaderSignTest, LeaderTextsAtTwoHundredDegreesReadLeftToRight)
{
    const Pnt P2{0, 0};
    const Pnt P1 = At(P2, 200, 60);
    TSpecznak &s = Leader(5, P1, P2, Pnt{-10, 0}, "", "", "ABCDEF", "AB");
    ASSERT_EQ(Kinds(s), "lltt");
    // At 200 degrees a text would stand on its head, so it is turned by 180 to 20 and runs towards
    // the bend. That is why its end, not its start, lies at 60 / 3 = 20 from the bend.
    const StrTxtNew &t3 = Text(s, 2);
    const StrTxtNew &t4 = Text(s, 3);
    EXPECT_NEAR(t3.nakstr, 20 * M_PI / 180, 1e-9);
    EXPECT_NEAR(t4.nakstr, 20 * M_PI / 180, 1e-9);
    // Text 3 ends a third of the leader from the bend, 2 mm off the leader.
    const Pnt end = At(At(P2, 200, 20), 110, 2);
    EXPECT_TRUE(SignPntNear(t3.tk, end.xp, end.yp));
    // Text 4 starts where Text 3 does, on the other side.
    const Pnt q = At(P2, 200, 20 + t3.dlina);
    const Pnt start4 = At(q, 290, 3.5 + 2);
    EXPECT_TRUE(SignPntNear(t4.tp, start4.xp, start4.yp));
}

TEST_F(LeaderSignTest, ShelfTakesTheWiderTextAndCentresTheOther)
{
    const QString narrow = "12", wide = "1234567890";
    const double w1 = SignTextWidth(narrow), w2 = SignTextWidth(wide);
    ASSERT_GT(w2, w1);
    TSpecznak &s = Leader(1, Pnt{-30, -30}, Pnt{0, 0}, Pnt{5, 0}, narrow, wide);
    ASSERT_EQ(Kinds(s), "lltt");
    EXPECT_TRUE(SignPntNear(Line(s, 1).pl2, w2 + 2, 0));
    const StrTxtNew &t1 = Text(s, 2), &t2 = Text(s, 3);
    EXPECT_NEAR(t1.tp.xp + w1 / 2, t2.tp.xp + w2 / 2, 1e-9);
    EXPECT_NEAR(t1.tp.yp, 2, 1e-9);
    EXPECT_NEAR(t2.tp.yp, -(3.5 + 2), 1e-9);

    // A leader from the upper right crosses Text 1: both move on by the
    // crossing shift and the shelf grows by it.
    const double d1 = 2 + (w2 - w1) / 2;
    const Pnt from{d1 + 8, 4};   // crosses the gap before Text 1 at 2.4 / 8 of its rise
    TSpecznak &c = Leader(1, from, Pnt{0, 0}, Pnt{5, 0}, narrow, wide);
    const double theta = PntAngle(from, Pnt{0, 0});
    // 3.5 + 4 is the text height with a gap of 2 above and below. The quotient gives the x at
    // which the leader's line reaches that height, 7.5 * (d1 + 8) / 4, and the shift moves the
    // text's start from d1 to there. With d1 = 4 that would be 22.5 - 4 = 18.5.
    const double shift = std::fabs(std::fabs(std::cos(theta) * (3.5 + 4) / std::sin(theta)) - d1);
    EXPECT_TRUE(SignPntNear(Line(c, 1).pl2, w2 + 2 + shift, 0));
    EXPECT_NEAR(Text(c, 2).tp.xp, d1 + shift, 1e-9);
}

TEST_F(LeaderSignTest, ShelfToTheLeftEndsItsTextsAtTheBend)
{
    TSpecznak &s = Leader(1, Pnt{30, -30}, Pnt{0, 0}, Pnt{-5, 0}, "12", "");
    ASSERT_EQ(Kinds(s), "llt");
    const double w = SignTextWidth("12");
    EXPECT_TRUE(SignPntNear(Line(s, 1).pl2, -(w + 2), 0));
    EXPECT_NEAR(Text(s, 2).tk.xp, -2, 1e-9);
}

TEST_F(LeaderSignTest, UprightShelfPutsTextOneOnTheLeft)
{
    TSpecznak &s = Leader(1, Pnt{-20, -30}, Pnt{0, 0}, Pnt{1, 10}, "A", "B");
    ASSERT_EQ(Kinds(s), "lltt");
    // The direction {1, 10} is mostly upright, so the shelf is made exactly vertical. Text 1 has
    // its baseline 2 to the left; text 2 needs its height plus the gap, 5.5, to clear the shelf on
    // the right.
    EXPECT_NEAR(Line(s, 1).pl2.xp, 0, 1e-12);
    const StrTxtNew &t1 = Text(s, 2), &t2 = Text(s, 3);
    EXPECT_NEAR(t1.nakstr, M_PI / 2, 1e-12);
    EXPECT_NEAR(t2.nakstr, M_PI / 2, 1e-12);
    EXPECT_NEAR(t1.tp.xp, -2, 1e-9);
    EXPECT_NEAR(t2.tp.xp, 3.5 + 2, 1e-9);
}

TEST_F(LeaderSignTest, LeaderAlongItsShelfGetsNoCrossingShift)
{
    // The leader runs on the shelf's line through both texts' gaps.
    Pnt P3{10, 0};
    // P3 is changed by the call to the shelf's end: 30 + 2 = 32. Text 1 is centred over the wider
    // one at 2 + (30 - 10) / 2 = 12. The sine of the leader's angle is zero here, so the crossing
    // formula would divide by zero.
    const TShelfTexts t = PlaceShelfTexts(Pnt{40, 0}, Pnt{0, 0}, P3, 10, 30);
    ASSERT_TRUE(t.Placed);
    EXPECT_TRUE(std::isfinite(P3.xp));
    EXPECT_TRUE(SignPntNear(P3, 32, 0));
    EXPECT_TRUE(SignPntNear(t.T1, 12, 2));
}

TEST_F(LeaderSignTest, SizesFollowTheSheetScale)
{
    // At scale 2 the gap of 2 becomes 1 in drawing units, while hsim stays 3.5. The width below
    // must be measured after this line.
    s.mstb = 2;
    TSpecznak &sg = Leader(1, Pnt{-30, -30}, Pnt{0, 0}, Pnt{5, 0}, "12", "");
    const double w = SignTextWidth("12");
    EXPECT_TRUE(SignPntNear(Line(sg, 1).pl2, w + 1, 0));
    EXPECT_NEAR(Text(sg, 2).tp.yp, 1, 1e-9);
    EXPECT_NEAR(Text(sg, 2).hsim, 3.5, 1e-12);
}

TEST_F(LeaderSignTest, ShelfTextsReadBackByTheirPlaces)
{
    struct
    {
        int Number;
        Pnt P1, P3;
        std::array<QString, 4> Texts;
    } const cases[] = {
        {1, {-30, -30}, {5, 0}, {"up", "down", "", ""}},
        {5, {-30, -20}, {5, 0}, {"up", "down", "on", "under"}},
        {5, {30, -20}, {-5, 0}, {"", "down", "on", ""}},
        {3, {-60, -20}, {-5, 0}, {"up", "", "", "under"}},   // leader texts turned
        {12, {-30, 20}, {0, 10}, {"left", "right", "", ""}}, // upright shelf
        {7, {30, 5}, {0, -10}, {"left", "", "", ""}},
    };
    for (const auto &c : cases) {
        TSpecznak &sg = Leader(c.Number, c.P1, Pnt{0, 0}, c.P3, c.Texts[0], c.Texts[1], c.Texts[2], c.Texts[3]);
        std::array<QString, 4> back;
        EXPECT_TRUE(ReadBackShelfTexts(sg, back)) << c.Number;
        EXPECT_EQ(back, c.Texts) << c.Number << " " << c.Texts[0].toStdString();
    }
    TSpecznak &none = Leader(1, Pnt{-30, -30}, Pnt{0, 0}, Pnt{5, 0}, "", "");
    // Filled beforehand to show that the reader clears its output even when it finds no text and
    // returns false.
    std::array<QString, 4> back{"x", "x", "x", "x"};
    EXPECT_FALSE(ReadBackShelfTexts(none, back));
    EXPECT_EQ(back, (std::array<QString, 4>{}));
}

TEST_F(LeaderSignTest, TextListKeepsAnEmptyLineAsABlankWithItsShelf)
{
    const QStringList lines{"1", "", "3"};
    TSpecznak &s = Make(19, Pnt{-20, -20}, [&] { BuildLeaderTextList(true, Pnt{-20, -20}, Pnt{0, 0}, lines); });
    // The leader, a text and a shelf for each of three lines, then an upright line down to the
    // lowest shelf. Texts sit at heights 2, -7.5 and -17.
    ASSERT_EQ(Kinds(s), "ltltltll");
    EXPECT_EQ(El(s, 0).tipns, 4);
    EXPECT_EQ(Text(s, 3).txt, " ");
    const double W = std::max(SignTextWidth("1"), SignTextWidth("3")) + 2;
    // Baselines 2 mm above their shelves, shelves h + 6 apart.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(SignPntNear(Text(s, 1 + 2 * i).tp, 2, 2 - i * (3.5 + 6))) << i;
        const LIN &shelf = Line(s, 2 + 2 * i);
        EXPECT_TRUE(SignPntNear(shelf.pl1, 0, -i * (3.5 + 6))) << i;
        EXPECT_NEAR(shelf.pl2.xp, W, 1e-9) << i;
    }
    EXPECT_TRUE(SignPntNear(Line(s, 7).pl2, 0, -2 * (3.5 + 6)));
    // The empty line comes back as a blank, not as an empty string, so callers cannot compare it
    // with what they put in.
    EXPECT_EQ(ReadBackTextList(s), (QStringList{"1", " ", "3"}));

    // From the right the stack turns left and the texts start at its end.
    TSpecznak &l = Make(19, Pnt{20, -20}, [&] { BuildLeaderTextList(true, Pnt{20, -20}, Pnt{0, 0}, {"12"}); });
    // With a single line there is no lower shelf to reach, so the upright line is missing.
    ASSERT_EQ(Kinds(l), "ltl");
    const double w = SignTextWidth("12") + 2;
    EXPECT_TRUE(SignPntNear(Text(l, 1).tp, -w, 2));
    EXPECT_NEAR(Line(l, 2).pl2.xp, -w, 1e-9);
}

TEST_F(LeaderSignTest, MultiLeaderShelfReadsBackItsTwoTexts)
{
    TSpecznak &s = Make(47, Pnt{-20, -20}, [&] {
        // Texts 3 and 4 are passed but not drawn for sign 47, and the extra leader after the texts
        // must not upset the reading.
        BuildLeaderShelfSign(47, Pnt{-20, -20}, Pnt{0, 0}, Pnt{10, 0}, "up", "down", "x", "y", 1, 0);
        AddLin(DraftState().OutBufer, DraftState().LineTypeColors[2], 2, 1, 0, -1, LIN{Pnt{-30, -5}, Pnt{0, 0}});
    });
    ASSERT_EQ(Kinds(s), "llttl");
    std::array<QString, 4> back;
    EXPECT_TRUE(ReadBackShelfTexts(s, back));
    EXPECT_EQ(back, (std::array<QString, 4>{"up", "down", "", ""}));
}

TEST_F(LeaderSignTest, TwoTextLeaderOfTheDrawingGenerator)
{
    // Any value will do here: with a text present the call overwrites it with the shelf's end.
    double end = 99;
    BuildLeaderTwoTexts(Layer(), 3, 1, 0, "12", "", 1, 0, end, Pnt{0, 0}, Pnt{-10, 10}, 2);
    auto &s = static_cast<TSpecznak &>(*Layer().Items(Layer().Count() - 1));
    EXPECT_EQ(s.nomspc, 3);
    EXPECT_TRUE(SignPntNear(s.Tp, -10, 10));
    ASSERT_EQ(Kinds(s), "llt");
    const double w = SignTextWidth("12") * 1.0;
    const StrTxtNew &t = Text(s, 2);
    EXPECT_NEAR(t.hsim, 7, 1e-12);
    // A leader from above: the plain gap of 1.
    EXPECT_TRUE(SignPntNear(t.tp, 1, 2));
    EXPECT_GT(t.dlina, w);
    EXPECT_NEAR(end, 2 + t.dlina + 1, 1e-9);
    EXPECT_TRUE(SignPntNear(Line(s, 1).pl2, end, 0));
    EXPECT_EQ(El(s, 0).tipns, 1);

    // Without texts the shelf ends where the caller says.
    double given = -15;
    BuildLeaderTwoTexts(Layer(), 3, -1, 0, "", "", 1, 0, given, Pnt{0, 0}, Pnt{10, 10}, 1);
    auto &e = static_cast<TSpecznak &>(*Layer().Items(Layer().Count() - 1));
    ASSERT_EQ(Kinds(e), "ll");
    EXPECT_TRUE(SignPntNear(Line(e, 1).pl2, -15, 0));
}

} // namespace
